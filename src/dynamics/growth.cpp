// Diameter growth of every tree for one year: the potential increment on the species' height
// curve times light (averaged over the crown from last year's light profile), the degree-day
// factor and the scarcer of water and nutrients. Also sets each tree's chance of natural death
// for next year's Mortality and its slow-growth counter, and keeps the growth trace rows of
// trace years in the year's facts.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "canopy/crown.h"
#include "canopy/layer_grid.h"
#include "mathfn/exp_pow.h"
#include "state/input_error.h"
#include "canopy/light_response.h"
#include "dynamics/survival.h"
#include "state/model_state.h"
#include "state/tree_measures.h"
#include "threads/tree_pool.h"

namespace {
// Response of light class lc to light L, clamped to the class's minimum and to full sun.
double LightResponse(int lc, double L)
{
    if (L < LightMin[lc]) {
        L = LightMin[lc];
    } else if (L > 1) {
        L = 1;
    }
    double r = LightScale[lc] * (1 - mathfn::Exp(-((L - LightMin[lc]) * LightSlope[lc])));
    if (r < 0) r = 0;
    return r;
}

// The light response of each light class in each layer of last year's profile, computed when a
// sample first reads it. Besides a flag per class and layer, each class keeps a run of layers
// lo..hi all computed, so that a crown inside the run needs no flag read per sample.
class ResponseCache {
public:
    explicit ResponseCache(const LayerReals& AvailLight) : light_(AvailLight)
    {
        lo_.fill(kLayerSlots);  // no run yet: 226..225
        hi_.fill(kLayers);
    }

    const double* Row(int lc) const { return response_[lc].data(); }

    // The response of class lc in layer k, computed if it was not yet.
    double At(int lc, int k)
    {
        if (!known_[lc][k]) Compute(lc, k);
        return response_[lc][k];
    }

    // For a crown whose layers from k0 to `top` are computed (top = k0 - 1: none yet): computes
    // those above up to k > top, and returns the highest layer up to which the layers from k0
    // on are computed, reaching into the class's run where they meet it.
    int Extend(int lc, int top, int k)
    {
        for (int j = top + 1; j <= k; ++j) {
            if (!known_[lc][j]) Compute(lc, j);
        }
        return k + 1 >= lo_[lc] && k < hi_[lc] ? hi_[lc] : k;
    }

    // The layers k0..top of a crown are computed: the run takes them in where they meet it, or
    // is replaced by them where they are longer.
    void Keep(int lc, int k0, int top)
    {
        if (k0 <= hi_[lc] + 1 && top + 1 >= lo_[lc]) {
            lo_[lc] = std::min(lo_[lc], k0);
            hi_[lc] = std::max(hi_[lc], top);
        } else if (top - k0 > hi_[lc] - lo_[lc]) {
            lo_[lc] = k0;
            hi_[lc] = top;
        }
    }

private:
    void Compute(int lc, int k)
    {
        response_[lc][k] = LightResponse(lc, light_[k]);
        known_[lc][k] = true;
    }

    const LayerReals& light_;
    std::array<std::array<double, kLayerSlots>, LightMin.size()> response_;  // read only where known
    std::array<std::array<bool, kLayerSlots>, LightMin.size()> known_{};
    std::array<int, LightMin.size()> lo_, hi_;  // the run of each class
};

// The line that stops the run when a tree's next diameter would be no number, infinite or not
// above 0, naming the cause found: the light over its crown, its potential growth or its growth
// factor not a number (the light of a crown of no length once was), or a tree so far above
// DbhMax that its potential growth has no meaning. Whole, however long its numbers.
std::string GrowthStopMessage(const ModelState& st, int it, double H, double algf, double dm, double dinc)
{
    const int s = st.TreeSpec[it];
    const double D = st.dbh[it];
    const std::string tree = FormatText("\n Error in year %d of plot %d: tree %d (%s, %.2f cm) ", st.kyr, st.plotnum,
                                        st.TreeID[it], ShownToken(st.SpecCode[s]).c_str(), D);
    if (std::isnan(algf)) {
        return tree + FormatText("would get a diameter that is not a number: the light over its crown is not a "
                                 "number (crown from %g m to %g m, length %g m)",
                                 st.CrownBase[it], H, st.CrownLength[it]);
    }
    if (std::isnan(dm)) return tree + "would get a diameter that is not a number: its potential growth is not a number";
    if (std::isnan(dinc)) return tree + "would get a diameter that is not a number: its growth factor is not a number";
    return tree + FormatText("would reach a diameter of %g cm; the potential growth of its species has no meaning "
                             "this far above DbhMax (%.1f cm): give the tree a smaller dbh or the species a larger "
                             "DbhMax",
                             D + dinc, st.DbhMax[s]);
}

// What the light samples of a crown read: last year's profile, fixed for the call.
struct LightSetting {
    const NearestLayerFinder& layers;
    bool onGrid;
};

// The light response summed over the samples of tree it's crown, every layer step from the
// crown base up to its top H, and their count (at least 1).
struct CrownSamples {
    double sum = 0;
    int n = 0;
};

// The samples of a crown whose base has a layer within reach on the grid Canopy built: true,
// with knear set to the layer of its last sample, whatever knear was before. false, and nothing
// changed, for any other crown: its samples need SearchSamples.
bool GridSamples(const ModelState& st, int it, double H, const LightSetting& set, ResponseCache& responses,
                 int& knear, CrownSamples& out)
{
    const NearestLayerFinder& layers = set.layers;
    double z = st.CrownBase[it];
    if (!set.onGrid || !std::isfinite(z)) return false;
    int c = layers.Crossing(z);
    const NearestLayerFinder::Nearest first = layers.Around(z, c);
    if (!(first.dist < kLayerReach)) return false;
    // The samples rise, so their layers never fall: each crossing is walked up from the one
    // before, and only a sample above the layers computed for the crown computes more.
    const int lc = st.LightClass[st.TreeSpec[it]];
    knear = first.layer;
    const int k0 = knear;
    int top = responses.Extend(lc, k0 - 1, k0);
    const double* response = responses.Row(lc);
    const double step = st.LayerStep;
    double sum = 0;
    int n = 0;
    for (;;) {
        sum = sum + response[knear];
        z = z + step;
        n = n + 1;
        if (!(z <= H)) break;
        layers.WalkUp(z, c);
        const NearestLayerFinder::Nearest near = layers.Around(z, c);
        knear = near.dist < kLayerReach ? near.layer : knear;
        if (knear > top) top = responses.Extend(lc, top, knear);
    }
    responses.Keep(lc, k0, top);
    out = {sum, n};
    return true;
}

// The samples of any other crown (a grid Canopy did not build, a base that is no finite number
// or no layer within reach of the base): each sample searched on its own; a sample with no
// layer within reach reads knear, the layer of the sample before it, also across trees.
CrownSamples SearchSamples(const ModelState& st, int it, double H, const LightSetting& set,
                           ResponseCache& responses, int& knear)
{
    const int lc = st.LightClass[st.TreeSpec[it]];
    double z = st.CrownBase[it];
    CrownSamples out;
    do {
        knear = set.layers.Find(z, knear);
        out.sum = out.sum + responses.At(lc, knear);
        z = z + st.LayerStep;
        out.n = out.n + 1;
    } while (z <= H);
    return out;
}

// One tree's growth from its crown's light samples, before anything of the tree changes.
struct TreeGrowth {
    double H, algf, dm, gf, dinc;
    double survival;  ///< TreeSurvival at the new diameter
};

TreeGrowth GrowthOf(const ModelState& st, int it, double H, const CrownSamples& light)
{
    const int s = st.TreeSpec[it];
    const double D = st.dbh[it];
    TreeGrowth g;
    g.H = H;
    g.algf = light.sum / light.n;
    // Species 17 averages over the crown length in metres; a crown with no length left
    // below the top keeps the mean of its samples.
    if (s == 17 && st.CrownBase[it] < H) g.algf = light.sum / (H - st.CrownBase[it]);
    if (g.algf > 1) g.algf = 1;

    g.gf = std::min(st.DroughtFact[s], st.NutriFact[st.NutriClass[s]]) * g.algf * st.DegdFact[s];
    g.dm = PotentialGrowth(st.GrowthRate[s], st.HtB2[s], st.HtB3[s], D);
    g.dinc = g.dm * g.gf;
    g.survival = TreeSurvival(s, D + g.dinc, g.dinc * 10);
    return g;
}

double TreeHeightOf(const ModelState& st, int it) { return TreeHeight(st, st.TreeSpec[it], st.dbh[it]); }
}  // namespace

void ModelState::Growth()
{
    const bool trace = kyr % logint == 0;
    GrowthFacts& f = facts.growth;
    f.Reset();
    f.trees = ntrees;
    if (ntrees == 0) return;

    // Layer nearest to the last light sample; a sample with no layer within reach reads the
    // layer of the sample before it, also across trees.
    int knear = 1;
    const NearestLayerFinder layers(LayerHt, LayerStep);
    const LightSetting set{layers, layers.OnGrid()};

    // The tree's new diameter, its chance of death and slow-growth count, and its trace row: in
    // tree order, so that a run stopped at a tree has the rows of those before it.
    const auto grow = [&](int it, const TreeGrowth& g) {
        const int s = TreeSpec[it];
        const double D = dbh[it];
        const double dinc = g.dinc;
        if (!(D + dinc > 0) || std::isinf(D + dinc)) throw RunFailure{GrowthStopMessage(*this, it, g.H, g.algf, g.dm, dinc)};
        dbh[it] = D + dinc;

        NatMortFact[it] = 1 - g.survival;
        if (NatMortFact[it] < 0) NatMortFact[it] = 0;

        // nogro counts the slow years in a row, negatively: Mortality tests a tree for stress
        // death from its second slow year in a row.
        if (g.gf < 0.1 || dinc < 0.1 * DbhMax[s] / AgeMax[s]) {
            nogro[it] = nogro[it] - 1;
        } else {
            nogro[it] = 0;
        }

        if (trace) {
            f.rows.push_back({TreeID[it], s, D, g.H, CrownBase[it], g.algf, g.dm, g.gf, dinc, dbh[it], NatMortFact[it],
                              nogro[it]});
        }
    };

    const int ranges = pool ? pool->RangesFor(ntrees) : 1;
    if (ranges == 1) {
        // The light response depends only on the light class and the layer read: each is
        // computed once per call, when first needed.
        ResponseCache responses(AvailLight);
        for (int it = 1; it <= ntrees; ++it) {
            const double H = TreeHeightOf(*this, it);
            CrownSamples light;
            if (!GridSamples(*this, it, H, set, responses, knear, light)) {
                light = SearchSamples(*this, it, H, set, responses, knear);
            }
            grow(it, GrowthOf(*this, it, H, light));
        }
        return;
    }

    // Split: each range of trees samples the crowns on the grid with a cache of its own (the
    // cached responses are the same values), leaving the crowns that read the layer of the
    // sample before them to the loop in tree order, which follows that layer from tree to tree.
    struct Grown {
        TreeGrowth g;
        int knear;      ///< layer of the crown's last sample
        bool searched;  ///< left to the loop in tree order
    };
    std::vector<Grown> grown(static_cast<size_t>(ntrees) + 1);
    pool->Run(ranges, [&](int r) {
        ResponseCache responses(AvailLight);
        const auto [first, last] = TreeRange(ntrees, ranges, r);
        for (int it = first; it <= last; ++it) {
            Grown& t = grown[static_cast<size_t>(it)];
            const double H = TreeHeightOf(*this, it);
            CrownSamples light;
            t.searched = !GridSamples(*this, it, H, set, responses, t.knear, light);
            t.g = t.searched ? TreeGrowth{H, 0, 0, 0, 0, 0} : GrowthOf(*this, it, H, light);
        }
    });
    ResponseCache responses(AvailLight);
    for (int it = 1; it <= ntrees; ++it) {
        Grown& t = grown[static_cast<size_t>(it)];
        if (t.searched) {
            t.g = GrowthOf(*this, it, t.g.H, SearchSamples(*this, it, t.g.H, set, responses, knear));
        } else {
            knear = t.knear;
        }
        grow(it, t.g);
    }
}
