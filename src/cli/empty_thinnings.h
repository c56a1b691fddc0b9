// The lines `quarn run` prints after a run for the intervention records that removed nothing.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "state/thin_outcome.h"

// One line per record, in run order: "Thinning of plot 2, year 60: Red_maple 30 % from the
// largest removed nothing: no tree in 20-80 cm".
std::string EmptyThinningLines(const std::vector<EmptyThinning>& records);

// The records that removed nothing as bytes and back, for a unit computed by another process.
std::string EncodeEmptyThinnings(const std::vector<EmptyThinning>& records);
std::vector<EmptyThinning> DecodeEmptyThinnings(const std::string& bytes);

// What the units of an ensemble noted, gathered as they are written (in unit order): the months
// of the weather series they used, and record by record the intervention records that removed
// nothing, each with the number of units in which it did.
class EnsembleNotes {
public:
    void Add(size_t record, long long seriesMonthsUsed, const std::vector<EmptyThinning>& empty);
    long long SeriesMonthsUsed() const { return seriesMonthsUsed_; }
    // With one replicate, the lines of EmptyThinningLines; with more, every line names its
    // record (from 1) and ends with the replicates in which it removed nothing:
    // "Record 2: Thinning of plot 2, year 60: ... removed nothing: no tree in 20-80 cm (in 12 of
    // 50 replicates)". In record order, then year order.
    std::string EmptyThinningLines(int replicates) const;

private:
    struct Seen {
        size_t record;
        int year;
        std::string line;
        int units;
    };
    long long seriesMonthsUsed_ = 0;
    std::vector<Seen> seen_;                                   ///< in the order first seen
    std::map<std::pair<size_t, std::string>, size_t> index_;  ///< (record, line) -> its place in seen_
};
