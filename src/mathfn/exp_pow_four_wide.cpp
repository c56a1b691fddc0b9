// PowEach and ExpEach four arguments at a time with AVX2 and FMA, for CPUs that have them: the
// operations of the one-at-a-time bodies (exp_pow_kernels.h) in the same order, lane by lane,
// so the same bits. A group of four with an argument off the common path is finished one at a
// time for that argument.
#include "mathfn/exp_pow.h"
#include "mathfn/exp_pow_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace mathfn::detail {
namespace {

#define QUARN_AVX2 [[gnu::target("avx2,fma"), gnu::always_inline]] inline

QUARN_AVX2 __m256d Set(double v) { return _mm256_set1_pd(v); }
QUARN_AVX2 __m256i Set64(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }

// Lanes whose 12-bit field t (0..4095 in each 64-bit lane) lies outside [lo, hi].
QUARN_AVX2 __m256i Outside(__m256i t, long long lo, long long hi)
{
    return _mm256_or_si256(_mm256_cmpgt_epi64(_mm256_set1_epi64x(lo), t),
                           _mm256_cmpgt_epi64(t, _mm256_set1_epi64x(hi)));
}

// exp(x + xtail) for four lanes with positive results, and in *edge the lanes for which it must
// be done one at a time (|x| below 2^-54 or from 512).
template <bool kWithTail>
QUARN_AVX2 __m256d Exp4(__m256d x, __m256d xtail, __m256i* edge)
{
    const __m256i abstop = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(x), 52), Set64(0x7ff));
    *edge = _mm256_or_si256(*edge, Outside(abstop, kTop12Tiny, kTop12Large - 1));

    __m256d kd = _mm256_fmadd_pd(x, Set(kInvLn2N), Set(kShift));
    const __m256i ki = _mm256_castpd_si256(kd);
    kd = _mm256_sub_pd(kd, Set(kShift));
    __m256d r = _mm256_fmadd_pd(kd, Set(kNegLn2HiN), x);
    r = _mm256_fmadd_pd(kd, Set(kNegLn2LoN), r);
    if constexpr (kWithTail) r = _mm256_add_pd(xtail, r);
    // The table's pairs (tail, scale) by four loads rather than gathers, slow on some CPUs.
    alignas(32) std::uint64_t idx[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(idx), _mm256_and_si256(ki, Set64(kExpN - 1)));
    const auto* table = reinterpret_cast<const double*>(kExpTable);
    const __m256d p02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(table + 2 * idx[0])),
                                             _mm_load_pd(table + 2 * idx[2]), 1);
    const __m256d p13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(table + 2 * idx[1])),
                                             _mm_load_pd(table + 2 * idx[3]), 1);
    const __m256d tail = _mm256_unpacklo_pd(p02, p13);
    const __m256i top = _mm256_slli_epi64(ki, 52 - kExpTableBits);
    const __m256i sbits = _mm256_add_epi64(_mm256_castpd_si256(_mm256_unpackhi_pd(p02, p13)), top);
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d tmp =
        _mm256_fmadd_pd(_mm256_mul_pd(r2, r2), _mm256_fmadd_pd(r, Set(kC5), Set(kC4)),
                        _mm256_fmadd_pd(r2, _mm256_fmadd_pd(r, Set(kC3), Set(kC2)), _mm256_add_pd(tail, r)));
    const __m256d scale = _mm256_castsi256_pd(sbits);
    return _mm256_fmadd_pd(scale, tmp, scale);
}

// pow(x, y) for four lanes of x, y on the common path, and in *edge the lanes to be done one
// at a time (x not positive and normal, or the exp of the product off its common path).
QUARN_AVX2 __m256d Pow4(__m256d x, __m256d y, __m256i* edge)
{
    const __m256i ix = _mm256_castpd_si256(x);
    *edge = Outside(_mm256_srli_epi64(ix, 52), 1, 0x7fe);

    const __m256i tmp = _mm256_sub_epi64(ix, Set64(kPowLogOff));
    const __m256i i = _mm256_and_si256(_mm256_srli_epi64(tmp, 52 - kPowLogTableBits), Set64(kPowLogN - 1));
    // k = tmp >> 52, arithmetic: the high half of each lane shifted by 20, as four 32-bit integers.
    const __m256i khalves = _mm256_srai_epi32(tmp, 20);
    const __m128i k = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(khalves, _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7)));
    const __m256d kd = _mm256_cvtepi32_pd(k);
    const __m256i iz = _mm256_sub_epi64(ix, _mm256_and_si256(tmp, Set64(std::uint64_t{0xfff} << 52)));
    const __m256d z = _mm256_castsi256_pd(iz);
    // The four entries by four loads, transposed (gathers are slow on some CPUs).
    alignas(32) std::uint64_t index[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), i);
    static_assert(sizeof(PowLogEntry) == 4 * sizeof(double));
    const __m256d e0 = _mm256_load_pd(&kPowLogTable[index[0]].invc);
    const __m256d e1 = _mm256_load_pd(&kPowLogTable[index[1]].invc);
    const __m256d e2 = _mm256_load_pd(&kPowLogTable[index[2]].invc);
    const __m256d e3 = _mm256_load_pd(&kPowLogTable[index[3]].invc);
    const __m256d lo01 = _mm256_unpacklo_pd(e0, e1);  // invc, invc, logctail, logctail
    const __m256d hi01 = _mm256_unpackhi_pd(e0, e1);  // logc, logc, unused, unused
    const __m256d lo23 = _mm256_unpacklo_pd(e2, e3);
    const __m256d hi23 = _mm256_unpackhi_pd(e2, e3);
    const __m256d invc = _mm256_permute2f128_pd(lo01, lo23, 0x20);
    const __m256d logctail = _mm256_permute2f128_pd(lo01, lo23, 0x31);
    const __m256d logc = _mm256_permute2f128_pd(hi01, hi23, 0x20);

    const __m256d r = _mm256_fmadd_pd(z, invc, Set(-1.0));
    const __m256d t1 = _mm256_fmadd_pd(kd, Set(kLn2Hi), logc);
    const __m256d t2 = _mm256_add_pd(t1, r);
    const __m256d lo1 = _mm256_fmadd_pd(kd, Set(kLn2Lo), logctail);
    const __m256d lo2 = _mm256_add_pd(_mm256_sub_pd(t1, t2), r);
    const __m256d ar = _mm256_mul_pd(Set(kA0), r);
    const __m256d ar2 = _mm256_mul_pd(r, ar);
    const __m256d ar3 = _mm256_mul_pd(r, ar2);
    const __m256d hi = _mm256_add_pd(t2, ar2);
    const __m256d lo3 = _mm256_fmsub_pd(ar, r, ar2);
    const __m256d lo4 = _mm256_add_pd(_mm256_sub_pd(t2, hi), ar2);
    const __m256d q = _mm256_fmadd_pd(
        ar2,
        _mm256_fmadd_pd(ar2, _mm256_fmadd_pd(r, Set(kA6), Set(kA5)), _mm256_fmadd_pd(r, Set(kA4), Set(kA3))),
        _mm256_fmadd_pd(r, Set(kA2), Set(kA1)));
    const __m256d l =
        _mm256_fmadd_pd(ar3, q, _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(lo1, lo2), lo3), lo4));
    const __m256d logx = _mm256_add_pd(hi, l);
    const __m256d lo = _mm256_add_pd(_mm256_sub_pd(hi, logx), l);

    const __m256d ehi = _mm256_mul_pd(y, logx);
    const __m256d elo = _mm256_fmadd_pd(y, lo, _mm256_fmsub_pd(y, logx, ehi));
    return Exp4<true>(ehi, elo, edge);
}

// Stores the four results, then redoes one at a time the lanes marked in edge: a whole group
// with none marked in one store.
template <class One>
QUARN_AVX2 void Store(double* out, const double* x, __m256d v, __m256i edge, int count, One one)
{
    const int mask = _mm256_movemask_pd(_mm256_castsi256_pd(edge));
    if (mask == 0 && count == 4) {
        _mm256_storeu_pd(out, v);
        return;
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, v);
    for (int j = 0; j < count; ++j) out[j] = (mask >> j & 1) ? one(x[j]) : lanes[j];
}

}  // namespace

[[gnu::target("avx2,fma")]] void PowEachFourWide(const double* x, double y, double* out, int n)
{
    if ((Top12(y) & 0x7ff) - 0x3be >= 0x43e - 0x3be) {  // y off the common path
        PowEachOneByOne(x, y, out, n);
        return;
    }
    const __m256d vy = Set(y);
    const auto one = [y](double a) { return PowOne(a, y); };
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m256i edge;
        const __m256d v = Pow4(_mm256_loadu_pd(x + k), vy, &edge);
        Store(out + k, x + k, v, edge, 4, one);
    }
    if (k < n) {  // the last one to three, with 1 in the lanes beyond
        alignas(32) double rest[4] = {1, 1, 1, 1};
        for (int j = 0; k + j < n; ++j) rest[j] = x[k + j];
        __m256i edge;
        const __m256d v = Pow4(_mm256_load_pd(rest), vy, &edge);
        Store(out + k, rest, v, edge, n - k, one);
    }
}

[[gnu::target("avx2,fma")]] void ExpEachFourWide(const double* x, double* out, int n)
{
    const auto one = [](double a) { return ExpOne(a); };
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m256i edge = _mm256_setzero_si256();
        const __m256d v = Exp4<false>(_mm256_loadu_pd(x + k), _mm256_setzero_pd(), &edge);
        Store(out + k, x + k, v, edge, 4, one);
    }
    if (k < n) {  // the last one to three, with 0 in the lanes beyond
        alignas(32) double rest[4] = {0, 0, 0, 0};
        for (int j = 0; k + j < n; ++j) rest[j] = x[k + j];
        __m256i edge = _mm256_setzero_si256();
        const __m256d v = Exp4<false>(_mm256_load_pd(rest), _mm256_setzero_pd(), &edge);
        Store(out + k, rest, v, edge, n - k, one);
    }
}

}  // namespace mathfn::detail

#else  // no four-wide path on this architecture: FourWide() is false

namespace mathfn::detail {
void PowEachFourWide(const double* x, double y, double* out, int n) { PowEachOneByOne(x, y, out, n); }
void ExpEachFourWide(const double* x, double* out, int n) { ExpEachOneByOne(x, out, n); }
}  // namespace mathfn::detail

#endif
