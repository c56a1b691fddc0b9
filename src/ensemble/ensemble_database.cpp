#include "ensemble/ensemble_database.h"

#include <set>

#include "ensemble/replicate_summary.h"
#include "ensemble/unit_run.h"

namespace {

// Columns of the stand table used here.
constexpr size_t kYear = 2, kSpecies = 3, kStems = 4, kBasalArea = 5;

double RealOf(const Value& v)
{
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return 0;
}

int IntOf(const Value& v)
{
    const auto* i = std::get_if<std::int64_t>(&v);
    return i != nullptr ? static_cast<int>(*i) : 0;
}

Value Optional(const std::optional<double>& v) { return v ? Value{*v} : Value{}; }

}  // namespace

EnsembleDatabase::EnsembleDatabase(RunExport& whole, int replicates) : whole_(&whole), replicates_(replicates)
{
}

void EnsembleDatabase::Write(size_t unit, const std::vector<BufferedRow>& rows, bool complete)
{
    const auto [record, replicate] = UnitPlace(unit, replicates_);
    const auto k = static_cast<std::int64_t>(record) + 1;
    if (k != record_) {
        SummariseRecord();
        record_ = k;
    }
    std::map<YearSpecies, Stand>* stand = nullptr;
    if (complete) stand = &gathered_.emplace_back();
    for (const BufferedRow& r : rows) {
        whole_->Pass(r.table, r.values);
        if (stand != nullptr && r.table == Table::stand) {
            Stand& s = (*stand)[{IntOf(r.values[kYear]), IntOf(r.values[kSpecies])}];
            s.basalArea = RealOf(r.values[kBasalArea]);
            s.stems = RealOf(r.values[kStems]);
        }
    }
    if (replicate + 1 == replicates_) SummariseRecord();
    whole_->CommitAll();
}

void EnsembleDatabase::SummariseRecord()
{
    if (gathered_.empty() || !whole_->Fills(Table::ensemble_stand)) {
        gathered_.clear();
        return;
    }
    // Every year and species any replicate has; a species missing from a replicate counts 0.
    std::set<YearSpecies> keys;
    std::set<int> years;
    for (const auto& rep : gathered_) {
        for (const auto& [key, s] : rep) {
            keys.insert(key);
            years.insert(key.first);
        }
    }
    const auto emit = [&](int year, int sp, const std::vector<double>& ba, const std::vector<double>& stems) {
        const Summary b = Summarise(ba);
        const Summary n = Summarise(stems);
        const Value row[] = {Value{record_},     Value{std::int64_t{year}}, Value{std::int64_t{sp}},
                             Value{static_cast<std::int64_t>(ba.size())},
                             Value{b.mean},      Optional(b.sd),            Value{b.p05},
                             Value{b.p50},       Value{b.p95},              Value{n.mean},
                             Optional(n.sd),     Value{n.p05},              Value{n.p50},
                             Value{n.p95}};
        whole_->Pass(Table::ensemble_stand, row);
    };
    for (int year : years) {
        // Species 0: the stand totals, each replicate's own total summarised.
        std::vector<double> totalBa, totalStems;
        for (const auto& rep : gathered_) {
            double ba = 0, stems = 0;
            for (auto it = rep.lower_bound({year, INT32_MIN}); it != rep.end() && it->first.first == year; ++it) {
                ba += it->second.basalArea;
                stems += it->second.stems;
            }
            totalBa.push_back(ba);
            totalStems.push_back(stems);
        }
        emit(year, 0, totalBa, totalStems);
        for (auto key = keys.lower_bound({year, INT32_MIN}); key != keys.end() && key->first == year; ++key) {
            std::vector<double> ba, stems;
            for (const auto& rep : gathered_) {
                const auto it = rep.find(*key);
                ba.push_back(it != rep.end() ? it->second.basalArea : 0);
                stems.push_back(it != rep.end() ? it->second.stems : 0);
            }
            emit(year, key->second, ba, stems);
        }
    }
    gathered_.clear();
}

void EnsembleDatabase::Close()
{
    SummariseRecord();
    whole_->CommitAll();
}
