/*
 * Feeds the encoded rows of one unit after another into a single export and, record by record,
 * turns the stand values of the completed replicates into ensemble_stand rows. The caller brackets
 * each unit with Start and either End or Abandon, with Rows in between. Stand values collect in
 * current_; End moves them to gathered_, and the End of a record's last replicate has
 * SummariseRecord pass the summary on and empty it. Commits happen only in End and Close, thus
 * between units. Failed units collect separately until Close writes them out as JSON.
 */
#include "ensemble/ensemble_database.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "ensemble/ensemble_stand_rows.h"
#include "ensemble/sweep_units.h"
#include "ensemble/unit_run.h"
#include "export/encoded_rows.h"

namespace {

// Columns of the stand table used here.
constexpr size_t kYear = 3, kSpecies = 4, kStems = 5, kBasalArea = 6;  // after design_row, record, replicate

// A whole number may arrive with the integer tag, so both tags are accepted. A value with another
// tag counts as 0, but is still skipped so that the reader stands at the next tag.
double RealOf(encoded::Reader& in, encoded::Tag tag)
{
    if (tag == encoded::kReal) return in.Real();
    if (tag == encoded::kInt) return static_cast<double>(in.Int());
    in.Skip(tag);
    return 0;
}

int IntOf(encoded::Reader& in, encoded::Tag tag)
{
    if (tag == encoded::kInt) return static_cast<int>(in.Int());
    in.Skip(tag);
    return 0;
}

}  // namespace

// The stand values of encoded stand rows.
void EnsembleDatabase::GatherStand(std::string_view rows, std::vector<StandEntry>& stand)
{
    const size_t columns = RowWidth(SchemaOf(Table::stand));
    encoded::Reader in(rows);
    while (!in.Done()) {
        int year = 0, species = 0;
        StandValue value;
        // Nothing marks the end of a row except the count of its values. Each value must therefore
        // be read or skipped, used or not, or all later rows would be read out of step.
        for (size_t c = 0; c < columns; ++c) {
            const encoded::Tag tag = in.Next();
            if (c == kYear) {
                year = IntOf(in, tag);
            } else if (c == kSpecies) {
                species = IntOf(in, tag);
            } else if (c == kStems) {
                value.stems = RealOf(in, tag);
            } else if (c == kBasalArea) {
                value.basalArea = RealOf(in, tag);
            } else {
                in.Skip(tag);
            }
        }
        stand.push_back({year, species, value.basalArea, value.stems});
    }
}

EnsembleDatabase::EnsembleDatabase(RunExport& whole, int replicates)
    : whole_(&whole), replicates_(replicates), lastCommit_(std::chrono::steady_clock::now())
{
}

void EnsembleDatabase::Start(size_t unit)
{
    const auto k = static_cast<std::int64_t>(UnitPlace(unit, replicates_).first) + 1;
    // record_ starts at 0 while k counts from 1, so the first unit always opens a new record.
    if (k != record_) {
        gathered_.clear();  // a record whose last replicate is not written here has no summary
        record_ = k;
    }
    current_.clear();
    whole_->MarkAll();
}

void EnsembleDatabase::Rows(const RowChunk& rows)
{
    // Stand values are kept only when the export fills ensemble_stand; otherwise they would take
    // up memory for nothing.
    const bool gather = whole_->Fills(Table::ensemble_stand);
    for (size_t t = 0; t < kTableCount; ++t) {
        if (rows.binary[t].empty() && rows.csv[t].empty()) continue;
        const auto table = static_cast<Table>(t);
        whole_->PassEncoded(table, rows.binary[t], rows.csv[t], rows.csvWithRunId);
        if (gather && table == Table::stand) GatherStand(rows.binary[t], current_);
    }
}

void EnsembleDatabase::End(size_t unit, bool complete)
{
    // A complete unit without stand rows still adds an empty entry, so that its replicate counts
    // as zeros; an incomplete unit adds none. The sort matters because SummariseRecord walks each
    // replicate by year with a cursor that never goes back.
    if (complete) {
        std::stable_sort(current_.begin(), current_.end(), [](const StandEntry& a, const StandEntry& b) {
            return a.year != b.year ? a.year < b.year : a.species < b.species;
        });
        gathered_.push_back(std::move(current_));
    }
    current_.clear();
    // Replicates count from 0 here: of 5, the one with index 4 closes the record. An incomplete
    // last replicate closes it too, and the summary then covers those that completed.
    if (UnitPlace(unit, replicates_).second + 1 == replicates_) SummariseRecord();
    ++ended_;
    if (std::chrono::steady_clock::now() - lastCommit_ >= kCommitInterval) Commit();
}

void EnsembleDatabase::Commit()
{
    whole_->CommitAll();
    // Set before the callback, so that onCommit_ already sees the new CommittedUnits.
    committed_ = ended_;
    lastCommit_ = std::chrono::steady_clock::now();
    if (onCommit_) onCommit_();
}

void EnsembleDatabase::Abandon()
{
    current_.clear();
    whole_->AbandonAll();
}

// A few years at a time (the years are summarised each on its own), so that the summary
// holds no more than the compact values of the replicates.
void EnsembleDatabase::SummariseRecord()
{
    if (!gathered_.empty() && whole_->Fills(Table::ensemble_stand)) {
        constexpr size_t kYearsAtOnce = 16;
        std::set<int> years;
        for (const auto& rep : gathered_) {
            for (const StandEntry& e : rep) years.insert(e.year);
        }
        std::vector<size_t> at(gathered_.size(), 0);
        std::vector<ReplicateStand> block(gathered_.size());
        // Each pass takes up to 16 distinct years, `last` being the final one included: 40 years
        // go as 16, 16 and 8. The cursor at[r] stays where the previous pass stopped in replicate
        // r. A replicate with nothing in these years keeps an empty block, which counts as zeros.
        for (auto y = years.begin(); y != years.end();) {
            auto last = y;
            for (size_t n = 1; n < kYearsAtOnce && std::next(last) != years.end(); ++n) ++last;
            for (size_t r = 0; r < gathered_.size(); ++r) {
                block[r].clear();
                const std::vector<StandEntry>& rep = gathered_[r];
                for (; at[r] < rep.size() && rep[at[r]].year <= *last; ++at[r]) {
                    const StandEntry& e = rep[at[r]];
                    block[r][{e.year, e.species}] = StandValue{e.basalArea, e.stems};
                }
            }
            const SweepRecord place = SweepRecordOf(static_cast<size_t>(record_ - 1), sweepRecords_);
            for (const std::vector<Value>& row : EnsembleStandRows(static_cast<std::int64_t>(place.row + 1),
                                                                   static_cast<std::int64_t>(place.record + 1), block)) {
                whole_->Pass(Table::ensemble_stand, row);
            }
            y = std::next(last);
        }
    }
    gathered_.clear();
    gathered_.shrink_to_fit();
}

void EnsembleDatabase::Failed(size_t unit, const std::string& message) { failed_.emplace_back(unit, message); }

void EnsembleDatabase::FailedBefore(const std::string& json, size_t firstUnit)
{
    // Parsing with exceptions off: empty or malformed text gives a value that is not an array, and
    // no failure is carried over.
    const nlohmann::json list = nlohmann::json::parse(json, nullptr, false);
    if (!list.is_array()) return;
    for (const auto& u : list) {
        if (!u.is_object() || !u.value("record", nlohmann::json()).is_number_unsigned() ||
            !u.value("replicate", nlohmann::json()).is_number_unsigned()) {
            continue;
        }
        const size_t unit = (u["record"].get<size_t>() - 1) * static_cast<size_t>(replicates_) + u["replicate"].get<size_t>() - 1;
        if (unit < firstUnit) failed_.emplace_back(unit, u.value("message", ""));
    }
}

// The summary of a record whose replicates were not all written is left for a resumed run.
void EnsembleDatabase::Close()
{
    // Brings the failures taken over from the earlier run and those of this one into one order by
    // unit.
    std::sort(failed_.begin(), failed_.end());
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [unit, message] : failed_) {
        const auto [flat, replicate] = UnitPlace(unit, replicates_);
        const SweepRecord at = SweepRecordOf(flat, sweepRecords_);
        const size_t first = message.find_first_not_of(" \n");
        const size_t last = message.find_last_not_of(" \n");
        nlohmann::json entry = {{"record", at.record + 1},
                                {"replicate", replicate + 1},
                                {"message", first == std::string::npos ? "" : message.substr(first, last - first + 1)}};
        if (sweepRecords_ != 0) entry["design_row"] = at.row + 1;
        list.push_back(std::move(entry));
    }
    // A message may hold bytes of the protocol's 8-bit text: replaced, never a throw.
    whole_->NoteFailedUnits(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    Commit();
}
