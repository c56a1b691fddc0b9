#include "ensemble/ensemble_database.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ensemble/ensemble_stand_rows.h"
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
    ReplicateStand* stand = nullptr;
    if (complete) stand = &gathered_.emplace_back();
    for (const BufferedRow& r : rows) {
        whole_->Pass(r.table, r.values);
        if (stand != nullptr && r.table == Table::stand) {
            StandValue& s = (*stand)[{IntOf(r.values[kYear]), IntOf(r.values[kSpecies])}];
            s.basalArea = RealOf(r.values[kBasalArea]);
            s.stems = RealOf(r.values[kStems]);
        }
    }
    if (replicate + 1 == replicates_) SummariseRecord();
    whole_->CommitAll();
}

void EnsembleDatabase::SummariseRecord()
{
    if (!gathered_.empty() && whole_->Fills(Table::ensemble_stand)) {
        for (const std::vector<Value>& row : EnsembleStandRows(record_, gathered_)) whole_->Pass(Table::ensemble_stand, row);
    }
    gathered_.clear();
}

void EnsembleDatabase::Failed(size_t unit, const std::string& message) { failed_.emplace_back(unit, message); }

void EnsembleDatabase::Close()
{
    SummariseRecord();
    std::sort(failed_.begin(), failed_.end());
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [unit, message] : failed_) {
        const auto [record, replicate] = UnitPlace(unit, replicates_);
        const size_t first = message.find_first_not_of(" \n");
        const size_t last = message.find_last_not_of(" \n");
        list.push_back({{"record", record + 1},
                        {"replicate", replicate + 1},
                        {"message", first == std::string::npos ? "" : message.substr(first, last - first + 1)}});
    }
    // A message may hold bytes of the protocol's 8-bit text: replaced, never a throw.
    whole_->NoteFailedUnits(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    whole_->CommitAll();
}
