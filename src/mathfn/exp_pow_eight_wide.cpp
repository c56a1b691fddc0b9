// PowEach and ExpEach eight arguments at a time with AVX-512, for CPUs that have it: the
// operations of the four-wide path (exp_pow_four_wide.cpp), and so of the one-at-a-time bodies
// (exp_pow_kernels.h), in the same order, lane by lane, so the same bits. A group of eight with
// an argument off the common path is finished one at a time for that argument.
#include "mathfn/exp_pow.h"
#include "mathfn/exp_pow_kernels.h"

#if defined(__x86_64__)
// g++ 12 takes the undefined lanes that its AVX-512 intrinsics start from for uninitialised
// reads; every lane they leave is written.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace mathfn::detail {
namespace {

#define QUARN_AVX512 [[gnu::target("avx512f"), gnu::always_inline]] inline

QUARN_AVX512 __m512d Set(double v) { return _mm512_set1_pd(v); }
QUARN_AVX512 __m512i Set64(std::uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }

// Lanes whose 12-bit field t (0..4095 in each 64-bit lane) lies outside [lo, hi].
QUARN_AVX512 __mmask8 Outside(__m512i t, long long lo, long long hi)
{
    return static_cast<__mmask8>(_mm512_cmpgt_epi64_mask(_mm512_set1_epi64(lo), t) |
                                 _mm512_cmpgt_epi64_mask(t, _mm512_set1_epi64(hi)));
}

// Two 16-byte table entries, a and b, as one 32-byte pair.
QUARN_AVX512 __m256d Pair(const double* a, const double* b)
{
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(a)), _mm_load_pd(b), 1);
}

// The pow log table's entries index[j] and index[j + 4], the first in the low half.
QUARN_AVX512 __m512d Entries(const std::uint64_t* index, int j)
{
    return _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_load_pd(&kPowLogTable[index[j]].invc)),
                              _mm256_load_pd(&kPowLogTable[index[j + 4]].invc), 1);
}

// exp(x + xtail) for eight lanes with positive results, and in *edge the lanes for which it
// must be done one at a time (|x| below 2^-54 or from 512).
template <bool kWithTail>
QUARN_AVX512 __m512d Exp8(__m512d x, __m512d xtail, __mmask8* edge)
{
    const __m512i abstop = _mm512_and_si512(_mm512_srli_epi64(_mm512_castpd_si512(x), 52), Set64(0x7ff));
    *edge = static_cast<__mmask8>(*edge | Outside(abstop, kTop12Tiny, kTop12Large - 1));

    __m512d kd = _mm512_fmadd_pd(x, Set(kInvLn2N), Set(kShift));
    const __m512i ki = _mm512_castpd_si512(kd);
    kd = _mm512_sub_pd(kd, Set(kShift));
    __m512d r = _mm512_fmadd_pd(kd, Set(kNegLn2HiN), x);
    r = _mm512_fmadd_pd(kd, Set(kNegLn2LoN), r);
    if constexpr (kWithTail) r = _mm512_add_pd(xtail, r);
    // The table's pairs (tail, scale) by eight loads rather than gathers, slow on some CPUs:
    // even lanes' pairs in one register, odd lanes' in the other, then split into tails and scales.
    alignas(64) std::uint64_t idx[8];
    _mm512_store_si512(idx, _mm512_and_si512(ki, Set64(kExpN - 1)));
    const auto* table = reinterpret_cast<const double*>(kExpTable);
    const __m512d even =
        _mm512_insertf64x4(_mm512_castpd256_pd512(Pair(table + 2 * idx[0], table + 2 * idx[2])),
                           Pair(table + 2 * idx[4], table + 2 * idx[6]), 1);
    const __m512d odd =
        _mm512_insertf64x4(_mm512_castpd256_pd512(Pair(table + 2 * idx[1], table + 2 * idx[3])),
                           Pair(table + 2 * idx[5], table + 2 * idx[7]), 1);
    const __m512d tail = _mm512_unpacklo_pd(even, odd);
    const __m512i top = _mm512_slli_epi64(ki, 52 - kExpTableBits);
    const __m512i sbits = _mm512_add_epi64(_mm512_castpd_si512(_mm512_unpackhi_pd(even, odd)), top);
    const __m512d r2 = _mm512_mul_pd(r, r);
    const __m512d tmp =
        _mm512_fmadd_pd(_mm512_mul_pd(r2, r2), _mm512_fmadd_pd(r, Set(kC5), Set(kC4)),
                        _mm512_fmadd_pd(r2, _mm512_fmadd_pd(r, Set(kC3), Set(kC2)), _mm512_add_pd(tail, r)));
    const __m512d scale = _mm512_castsi512_pd(sbits);
    return _mm512_fmadd_pd(scale, tmp, scale);
}

// pow(x, y) for eight lanes of x, y on the common path, and in *edge the lanes to be done one
// at a time (x not positive and normal, or the exp of the product off its common path).
QUARN_AVX512 __m512d Pow8(__m512d x, __m512d y, __mmask8* edge)
{
    const __m512i ix = _mm512_castpd_si512(x);
    *edge = Outside(_mm512_srli_epi64(ix, 52), 1, 0x7fe);

    const __m512i tmp = _mm512_sub_epi64(ix, Set64(kPowLogOff));
    const __m512i i = _mm512_and_si512(_mm512_srli_epi64(tmp, 52 - kPowLogTableBits), Set64(kPowLogN - 1));
    // k = tmp >> 52, arithmetic, a small integer: exact in 32 bits and as a double.
    const __m512d kd = _mm512_cvtepi32_pd(_mm512_cvtepi64_epi32(_mm512_srai_epi64(tmp, 52)));
    const __m512i iz = _mm512_sub_epi64(ix, _mm512_and_si512(tmp, Set64(std::uint64_t{0xfff} << 52)));
    const __m512d z = _mm512_castsi512_pd(iz);
    // The eight entries (invc, logc, logctail, unused) by eight loads, transposed: entries j and
    // j + 4 share a register, and the unpacks pair entries 0 1 (4 5) and 2 3 (6 7).
    alignas(64) std::uint64_t index[8];
    _mm512_store_si512(index, i);
    static_assert(sizeof(PowLogEntry) == 4 * sizeof(double));
    const __m512d e0 = Entries(index, 0), e1 = Entries(index, 1), e2 = Entries(index, 2),
                  e3 = Entries(index, 3);
    const __m512d lo01 = _mm512_unpacklo_pd(e0, e1);  // invc 0 1, logctail 0 1, invc 4 5, logctail 4 5
    const __m512d hi01 = _mm512_unpackhi_pd(e0, e1);  // logc 0 1, unused, logc 4 5, unused
    const __m512d lo23 = _mm512_unpacklo_pd(e2, e3);
    const __m512d hi23 = _mm512_unpackhi_pd(e2, e3);
    const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13);
    const __m512i second = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
    const __m512d invc = _mm512_permutex2var_pd(lo01, first, lo23);
    const __m512d logctail = _mm512_permutex2var_pd(lo01, second, lo23);
    const __m512d logc = _mm512_permutex2var_pd(hi01, first, hi23);

    const __m512d r = _mm512_fmadd_pd(z, invc, Set(-1.0));
    const __m512d t1 = _mm512_fmadd_pd(kd, Set(kLn2Hi), logc);
    const __m512d t2 = _mm512_add_pd(t1, r);
    const __m512d lo1 = _mm512_fmadd_pd(kd, Set(kLn2Lo), logctail);
    const __m512d lo2 = _mm512_add_pd(_mm512_sub_pd(t1, t2), r);
    const __m512d ar = _mm512_mul_pd(Set(kA0), r);
    const __m512d ar2 = _mm512_mul_pd(r, ar);
    const __m512d ar3 = _mm512_mul_pd(r, ar2);
    const __m512d hi = _mm512_add_pd(t2, ar2);
    const __m512d lo3 = _mm512_fmsub_pd(ar, r, ar2);
    const __m512d lo4 = _mm512_add_pd(_mm512_sub_pd(t2, hi), ar2);
    const __m512d q = _mm512_fmadd_pd(
        ar2,
        _mm512_fmadd_pd(ar2, _mm512_fmadd_pd(r, Set(kA6), Set(kA5)), _mm512_fmadd_pd(r, Set(kA4), Set(kA3))),
        _mm512_fmadd_pd(r, Set(kA2), Set(kA1)));
    const __m512d l =
        _mm512_fmadd_pd(ar3, q, _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(lo1, lo2), lo3), lo4));
    const __m512d logx = _mm512_add_pd(hi, l);
    const __m512d lo = _mm512_add_pd(_mm512_sub_pd(hi, logx), l);

    const __m512d ehi = _mm512_mul_pd(y, logx);
    const __m512d elo = _mm512_fmadd_pd(y, lo, _mm512_fmsub_pd(y, logx, ehi));
    return Exp8<true>(ehi, elo, edge);
}

// Stores the eight results, then redoes one at a time the lanes marked in edge: a whole group
// with none marked in one store.
template <class One>
QUARN_AVX512 void Store(double* out, const double* x, __m512d v, __mmask8 edge, int count, One one)
{
    if (edge == 0 && count == 8) {
        _mm512_storeu_pd(out, v);
        return;
    }
    alignas(64) double lanes[8];
    _mm512_store_pd(lanes, v);
    for (int j = 0; j < count; ++j) out[j] = (edge >> j & 1) ? one(x[j]) : lanes[j];
}

// Stores the results of the lanes marked in `lanes` (the first few) but not in edge, then
// does one at a time those marked in edge, a subset of them, whose arguments the store left
// as they were where out is x.
template <class One>
QUARN_AVX512 void StoreSome(double* out, const double* x, __m512d v, __mmask8 edge, __mmask8 lanes, One one)
{
    _mm512_mask_storeu_pd(out, static_cast<__mmask8>(lanes & ~edge), v);
    for (; edge != 0; edge = static_cast<__mmask8>(edge & (edge - 1))) {
        const int j = __builtin_ctz(edge);
        out[j] = one(x[j]);
    }
}

}  // namespace

[[gnu::target("avx512f")]] void PowEachEightWide(const double* x, double y, double* out, int n)
{
    if ((Top12(y) & 0x7ff) - 0x3be >= 0x43e - 0x3be) {  // y off the common path
        PowEachOneByOne(x, y, out, n);
        return;
    }
    const __m512d vy = Set(y);
    const auto one = [y](double a) { return PowOne(a, y); };
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        __mmask8 edge;
        const __m512d v = Pow8(_mm512_loadu_pd(x + k), vy, &edge);
        Store(out + k, x + k, v, edge, 8, one);
    }
    if (k < n) {  // the last one to seven, with 1 in the lanes beyond
        const __mmask8 lanes = static_cast<__mmask8>((1u << (n - k)) - 1);
        __mmask8 edge;
        const __m512d v = Pow8(_mm512_mask_loadu_pd(Set(1.0), lanes, x + k), vy, &edge);
        StoreSome(out + k, x + k, v, static_cast<__mmask8>(edge & lanes), lanes, one);
    }
}

[[gnu::target("avx512f")]] void ExpEachEightWide(const double* x, double* out, int n)
{
    const auto one = [](double a) { return ExpOne(a); };
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        __mmask8 edge = 0;
        const __m512d v = Exp8<false>(_mm512_loadu_pd(x + k), _mm512_setzero_pd(), &edge);
        Store(out + k, x + k, v, edge, 8, one);
    }
    if (k < n) {  // the last one to seven, with 0 in the lanes beyond
        const __mmask8 lanes = static_cast<__mmask8>((1u << (n - k)) - 1);
        __mmask8 edge = 0;
        const __m512d v = Exp8<false>(_mm512_maskz_loadu_pd(lanes, x + k), _mm512_setzero_pd(), &edge);
        StoreSome(out + k, x + k, v, static_cast<__mmask8>(edge & lanes), lanes, one);
    }
}

}  // namespace mathfn::detail

#else  // no eight-wide path on this architecture: EightWide() is false

namespace mathfn::detail {
void PowEachEightWide(const double* x, double y, double* out, int n) { PowEachOneByOne(x, y, out, n); }
void ExpEachEightWide(const double* x, double* out, int n) { ExpEachOneByOne(x, out, n); }
}  // namespace mathfn::detail

#endif
