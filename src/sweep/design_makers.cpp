// The design makers: Morris trajectories, the Saltelli design on a Sobol sequence, a Latin
// hypercube; and a design written as CSV. Every random choice draws from one mt19937_64 seeded
// with the seed, through MtUniform, so that every platform makes the same design.
#include <array>
#include <charconv>
#include <cmath>
#include <random>

#include "random/mt_stream.h"
#include "taxon_library/taxon_parameters.h"
#include "sweep/design.h"
#include "sweep/sweep_parameters.h"

namespace {

// A whole number in [0, n), n > 0.
int Below(std::mt19937_64& gen, int n) { return static_cast<int>(MtUniform(gen) * n); }

// Fisher-Yates shuffle of 0..n-1.
std::vector<int> Permutation(std::mt19937_64& gen, int n)
{
    std::vector<int> p(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) p[k] = k;
    for (int k = n - 1; k > 0; --k) std::swap(p[k], p[Below(gen, k + 1)]);
    return p;
}

// Direction numbers of Joe and Kuo (2008), file new-joe-kuo-6.21201, dimensions 2 to 31: the
// degree s of the primitive polynomial, its coefficients a, and the initial numbers m_1..m_s.
struct Direction {
    int s;
    unsigned a;
    std::array<unsigned, 7> m;
};
constexpr std::array<Direction, kSobolDimensions - 1> kDirections = {{
    {1, 0, {1}},
    {2, 1, {1, 3}},
    {3, 1, {1, 3, 1}},
    {3, 2, {1, 1, 1}},
    {4, 1, {1, 1, 3, 3}},
    {4, 4, {1, 3, 5, 13}},
    {5, 2, {1, 1, 5, 5, 17}},
    {5, 4, {1, 1, 5, 5, 5}},
    {5, 7, {1, 1, 7, 11, 19}},
    {5, 11, {1, 1, 5, 1, 1}},
    {5, 13, {1, 1, 1, 3, 11}},
    {5, 14, {1, 3, 5, 5, 31}},
    {6, 1, {1, 3, 3, 9, 7, 49}},
    {6, 13, {1, 1, 1, 15, 21, 21}},
    {6, 16, {1, 3, 1, 13, 27, 49}},
    {6, 19, {1, 1, 1, 15, 7, 5}},
    {6, 22, {1, 3, 1, 15, 13, 25}},
    {6, 25, {1, 1, 5, 5, 19, 61}},
    {7, 1, {1, 3, 7, 11, 23, 15, 103}},
    {7, 4, {1, 3, 7, 13, 13, 15, 69}},
    {7, 7, {1, 1, 3, 13, 7, 35, 63}},
    {7, 8, {1, 3, 5, 9, 1, 25, 53}},
    {7, 14, {1, 3, 1, 13, 9, 35, 107}},
    {7, 19, {1, 3, 1, 5, 27, 61, 31}},
    {7, 21, {1, 1, 5, 11, 19, 41, 61}},
    {7, 28, {1, 3, 5, 3, 3, 13, 69}},
    {7, 31, {1, 1, 7, 13, 1, 19, 1}},
    {7, 32, {1, 3, 7, 5, 13, 19, 59}},
    {7, 37, {1, 1, 3, 9, 25, 29, 41}},
    {7, 41, {1, 3, 5, 13, 23, 1, 55}},
}};

constexpr int kBits = 32;

// The direction numbers v_1..v_32 of dimension `dim` (0 = the first), scaled by 2^32.
std::array<std::uint32_t, kBits + 1> DirectionNumbers(int dim)
{
    std::array<std::uint32_t, kBits + 1> v{};
    if (dim == 0) {
        for (int i = 1; i <= kBits; ++i) v[i] = std::uint32_t{1} << (kBits - i);
        return v;
    }
    const Direction& d = kDirections[dim - 1];
    for (int i = 1; i <= d.s; ++i) v[i] = d.m[i - 1] << (kBits - i);
    for (int i = d.s + 1; i <= kBits; ++i) {
        v[i] = v[i - d.s] ^ (v[i - d.s] >> d.s);
        for (int k = 1; k < d.s; ++k) {
            if ((d.a >> (d.s - 1 - k)) & 1U) v[i] ^= v[i - k];
        }
    }
    return v;
}

}  // namespace

std::vector<std::vector<double>> MorrisPoints(int factors, int trajectories, int levels, std::uint64_t seed)
{
    std::mt19937_64 gen(seed);
    // On the grid of levels l / (levels - 1), l = 0 .. levels - 1, a step of Delta is levels / 2
    // levels; a base level below levels / 2 leaves room for a step up. The levels are counted in
    // whole numbers, so that a level is always the same value.
    const int step = levels / 2;
    const auto value = [&](int level) { return static_cast<double>(level) / (levels - 1); };
    std::vector<std::vector<double>> rows;
    for (int t = 0; t < trajectories; ++t) {
        std::vector<int> x(static_cast<size_t>(factors));
        for (int& l : x) l = Below(gen, step);
        // A factor going down starts a step up.
        std::vector<bool> down(static_cast<size_t>(factors));
        for (int i = 0; i < factors; ++i) {
            down[i] = MtUniform(gen) < 0.5;
            if (down[i]) x[i] += step;
        }
        const std::vector<int> order = Permutation(gen, factors);
        const auto point = [&] {
            std::vector<double> p;
            for (const int l : x) p.push_back(value(l));
            return p;
        };
        rows.push_back(point());
        for (const int i : order) {
            x[i] += down[i] ? -step : step;
            rows.push_back(point());
        }
    }
    return rows;
}

std::vector<std::vector<double>> SobolPoints(int dimensions, int n)
{
    std::vector<std::vector<double>> rows(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(dimensions)));
    for (int dim = 0; dim < dimensions; ++dim) {
        const auto v = DirectionNumbers(dim);
        std::uint32_t x = 0;
        for (int i = 1; i <= n; ++i) {
            // Gray code: point i differs from point i - 1 by the direction number of the
            // position of the lowest zero bit of i - 1 (1 = the lowest bit).
            int c = 1;
            for (std::uint32_t value = static_cast<std::uint32_t>(i - 1); value & 1U; value >>= 1) ++c;
            x ^= v[c];
            rows[i - 1][dim] = static_cast<double>(x) * 0x1.0p-32;
        }
    }
    return rows;
}

std::vector<std::vector<double>> SaltelliPoints(int factors, int samples, std::uint64_t seed)
{
    std::vector<std::vector<double>> base = SobolPoints(2 * factors, samples);
    if (seed != 0) {
        std::mt19937_64 gen(seed);
        std::vector<double> shift(static_cast<size_t>(2 * factors));
        for (double& s : shift) s = MtUniform(gen);
        for (auto& p : base) {
            for (size_t k = 0; k < p.size(); ++k) {
                p[k] += shift[k];
                if (p[k] >= 1) p[k] -= 1;
            }
        }
    }
    std::vector<std::vector<double>> rows;
    const size_t k = static_cast<size_t>(factors);
    for (const auto& p : base) {
        const std::vector<double> a(p.begin(), p.begin() + factors);
        const std::vector<double> b(p.begin() + factors, p.end());
        rows.push_back(a);
        for (size_t i = 0; i < k; ++i) {
            std::vector<double> ab = a;
            ab[i] = b[i];
            rows.push_back(ab);
        }
        for (size_t i = 0; i < k; ++i) {
            std::vector<double> ba = b;
            ba[i] = a[i];
            rows.push_back(ba);
        }
        rows.push_back(b);
    }
    return rows;
}

std::vector<std::vector<double>> LatinHypercubePoints(int factors, int samples, std::uint64_t seed)
{
    std::mt19937_64 gen(seed);
    std::vector<std::vector<double>> rows(static_cast<size_t>(samples), std::vector<double>(static_cast<size_t>(factors)));
    for (int f = 0; f < factors; ++f) {
        const std::vector<int> strata = Permutation(gen, samples);
        for (int s = 0; s < samples; ++s) {
            rows[s][f] = (strata[s] + MtUniform(gen)) / samples;
        }
    }
    return rows;
}

std::vector<std::string> MakerRowNames(const std::string& design, int factors, int samples)
{
    std::vector<std::string> names;
    for (int j = 1; j <= samples; ++j) {
        const std::string s = std::to_string(j);
        if (design == "morris") {
            for (int i = 0; i <= factors; ++i) names.push_back("t" + s + "." + std::to_string(i));
        } else if (design == "sobol") {
            names.push_back("s" + s + ".A");
            for (int i = 1; i <= factors; ++i) names.push_back("s" + s + ".AB" + std::to_string(i));
            for (int i = 1; i <= factors; ++i) names.push_back("s" + s + ".BA" + std::to_string(i));
            names.push_back("s" + s + ".B");
        } else {
            names.push_back(s);
        }
    }
    return names;
}

std::string ShortestDecimal(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string WriteDesignCsv(const DesignBounds& bounds, const std::vector<std::vector<double>>& points,
                           const std::vector<std::string>& rowNames, const std::string& comment)
{
    // Integer parameters: the resolved columns' types, found by reading the header back.
    Design header;
    for (const std::string& name : bounds.names) header.columns.push_back({name, DesignTarget::site, 0, 0, 0, ""});
    CheckDesignValues(header);
    std::vector<bool> whole(bounds.names.size(), false);
    for (size_t c = 0; c < header.columns.size(); ++c) {
        const DesignColumn& col = header.columns[c];
        const ParameterType t = col.target == DesignTarget::species ? kSpeciesParameters[col.parameter].type
                                : col.target == DesignTarget::site  ? kSiteParameters[col.parameter].type
                                                                    : kClimateParameters[col.parameter].type;
        whole[c] = t == ParameterType::integer;
    }

    std::string out;
    size_t start = 0;
    while (start < comment.size()) {
        size_t end = comment.find('\n', start);
        if (end == std::string::npos) end = comment.size();
        out += "# " + comment.substr(start, end - start) + "\n";
        start = end + 1;
    }
    out += "row";
    for (const std::string& name : bounds.names) {
        out += ',';
        out += name;
    }
    out += "\n";
    for (size_t r = 0; r < points.size(); ++r) {
        out += rowNames[r];
        for (size_t c = 0; c < points[r].size(); ++c) {
            double v = bounds.lower[c] + points[r][c] * (bounds.upper[c] - bounds.lower[c]);
            if (whole[c]) v = std::floor(v + 0.5);
            out += ',';
            out += ShortestDecimal(v);
        }
        out += "\n";
    }
    return out;
}
