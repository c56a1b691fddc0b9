/*
 * Builds the summary rows of one record from the stands of its replicates. It collects the years
 * and species found in any replicate, then for each year gathers one value per replicate, zeros
 * included, and hands these lists to Summarise. Every list is as long as the number of replicates,
 * so the figures of different species rest on the same count.
 */
#include "ensemble/ensemble_stand_rows.h"

#include <climits>
#include <optional>
#include <set>

#include "ensemble/replicate_summary.h"

namespace {
// An sd that Summarise leaves empty becomes an empty Value in the row, not a 0.
Value Optional(const std::optional<double>& v) { return v ? Value{*v} : Value{}; }
}  // namespace

std::vector<std::vector<Value>> EnsembleStandRows(std::int64_t designRow, std::int64_t record,
                                                  const std::vector<ReplicateStand>& replicates)
{
    std::vector<std::vector<Value>> rows;
    // Every year and species any replicate has.
    std::set<std::pair<int, int>> keys;
    std::set<int> years;
    for (const auto& rep : replicates) {
        for (const auto& [key, s] : rep) {
            keys.insert(key);
            years.insert(key.first);
        }
    }
    const auto emit = [&](int year, int sp, const std::vector<double>& ba, const std::vector<double>& stems) {
        const Summary b = Summarise(ba);
        const Summary n = Summarise(stems);
        rows.push_back({Value{designRow}, Value{record}, Value{std::int64_t{year}}, Value{std::int64_t{sp}},
                        Value{static_cast<std::int64_t>(ba.size())}, Value{b.mean}, Optional(b.sd), Value{b.p05},
                        Value{b.p50}, Value{b.p95}, Value{n.mean}, Optional(n.sd), Value{n.p05}, Value{n.p50},
                        Value{n.p95}});
    };
    for (int year : years) {
        std::vector<double> totalBa, totalStems;
        for (const auto& rep : replicates) {
            double ba = 0, stems = 0;
            // INT_MIN sorts before every other species number, so lower_bound lands on the year's
            // first entry.
            for (auto it = rep.lower_bound({year, INT_MIN}); it != rep.end() && it->first.first == year; ++it) {
                ba += it->second.basalArea;
                stems += it->second.stems;
            }
            totalBa.push_back(ba);
            totalStems.push_back(stems);
        }
        emit(year, 0, totalBa, totalStems);
        for (auto key = keys.lower_bound({year, INT_MIN}); key != keys.end() && key->first == year; ++key) {
            std::vector<double> ba, stems;
            for (const auto& rep : replicates) {
                // With a basal area of 10 in one replicate and the species absent from a second,
                // the list is {10, 0}: it is averaged over both.
                const auto it = rep.find(*key);
                ba.push_back(it != rep.end() ? it->second.basalArea : 0);
                stems.push_back(it != rep.end() ? it->second.stems : 0);
            }
            emit(year, key->second, ba, stems);
        }
    }
    return rows;
}
