// Wording of the intervention records that removed nothing.
#include "cli/empty_thinnings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "state/input_error.h"

namespace {

// The order in which the record takes its trees.
std::string OrderWords(const EmptyThinning& e)
{
    // Mode 2 takes its direction from `order`; in other modes the mode is itself the direction.
    // Mode 1 therefore reads "from the largest", as does mode 2 with order 1, and values other
    // than 0 and 1 mean list order.
    const int order = e.mode == 2 ? e.order : e.mode;
    if (order == 0) return "from the smallest";
    if (order == 1) return "from the largest";
    return "in list order";
}

std::string Window(const EmptyThinning& e)
{
    // %g drops trailing zeros, so 20.0 and 12.5 print as "20-12.5" would: without padding.
    return FormatText("%g-%g cm", static_cast<double>(e.lower), static_cast<double>(e.upper));
}

std::string Cause(const EmptyThinning& e)
{
    switch (e.cause) {
    case EmptyThinning::Cause::kNoTreeOfSpecies:
        return "no tree of the species on the plot";
    case EmptyThinning::Cause::kNoTreeInWindow:
        return "no tree in " + Window(e);
    case EmptyThinning::Cause::kNoShare:
        return "a share of " + std::to_string(e.percent) + " % takes no tree";
    case EmptyThinning::Cause::kFirstTreeTooLarge:
        // The diameter window is named in mode 2 alone.
        return "its first tree" + (e.mode == 2 ? " in " + Window(e) : std::string()) +
               FormatText(" (%g cm) holds more than %d %% of the species' basal area",
                          static_cast<double>(e.firstDbh), e.percent);
    }
    // Reached when the cause is none of the listed values, which can happen since decoding casts a
    // plain int to it.
    return "";
}

}  // namespace

std::string EmptyThinningLines(const std::vector<EmptyThinning>& records)
{
    std::string text;
    for (const EmptyThinning& e : records) {
        text += "Thinning of plot " + std::to_string(e.plot) + ", year " + std::to_string(e.year) + ": " + e.name +
                " " + std::to_string(e.percent) + " % " + OrderWords(e) +
                " removed nothing: " + Cause(e) + "\n";
    }
    return text;
}

namespace {

template <typename T>
void Put(std::string& bytes, T v)
{
    // Copies the value's bytes as they lie in memory, so writer and reader must agree on type
    // sizes and byte order.
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <typename T>
T Take(const std::string& bytes, size_t& at)
{
    T v{};
    // Comparing with what is left avoids an overflowing sum, and `at` never passes the end because
    // it advances after a check.
    if (sizeof v > bytes.size() - at) throw std::runtime_error("a unit's notes end too early");
    std::memcpy(&v, bytes.data() + at, sizeof v);
    at += sizeof v;
    return v;
}

}  // namespace

std::string EncodeEmptyThinnings(const std::vector<EmptyThinning>& records)
{
    std::string bytes;
    // The record count comes first, then the fields in a fixed order with no tags.
    // DecodeEmptyThinnings reads the same order and types, so a change here needs the same change
    // there.
    Put<std::uint64_t>(bytes, records.size());
    for (const EmptyThinning& e : records) {
        Put(bytes, e.plot);
        Put(bytes, e.year);
        Put<std::uint64_t>(bytes, e.name.size());
        bytes += e.name;
        Put(bytes, e.percent);
        Put(bytes, e.mode);
        Put(bytes, e.order);
        Put(bytes, e.lower);
        Put(bytes, e.upper);
        Put(bytes, static_cast<int>(e.cause));
        Put(bytes, e.firstDbh);
    }
    return bytes;
}

std::vector<EmptyThinning> DecodeEmptyThinnings(const std::string& bytes)
{
    size_t at = 0;
    std::vector<EmptyThinning> records(Take<std::uint64_t>(bytes, at));
    for (EmptyThinning& e : records) {
        e.plot = Take<int>(bytes, at);
        e.year = Take<int>(bytes, at);
        const auto chars = Take<std::uint64_t>(bytes, at);
        // substr would quietly return a shorter name, so a length beyond the remaining bytes is
        // refused first.
        if (chars > bytes.size() - at) throw std::runtime_error("a unit's notes end too early");
        e.name = bytes.substr(at, chars);
        at += chars;
        e.percent = Take<int>(bytes, at);
        e.mode = Take<int>(bytes, at);
        e.order = Take<int>(bytes, at);
        e.lower = Take<float>(bytes, at);
        e.upper = Take<float>(bytes, at);
        e.cause = static_cast<EmptyThinning::Cause>(Take<int>(bytes, at));
        e.firstDbh = Take<float>(bytes, at);
    }
    return records;
}

void EnsembleNotes::Add(size_t record, long long seriesMonthsUsed, const std::vector<EmptyThinning>& empty)
{
    seriesMonthsUsed_ += seriesMonthsUsed;
    for (const EmptyThinning& e : empty) {
        // The leading :: is needed because the member function of the same name hides the free
        // one.
        std::string line = ::EmptyThinningLines({e});
        line.pop_back();  // the line feed
        // The size of seen_ is the place the new line is about to take, so the push must follow at
        // once for index_ to stay right. The record is part of the key: the same wording under two
        // records gives two entries.
        const auto [at, added] = index_.try_emplace({record, line}, seen_.size());
        if (added) {
            seen_.push_back({record, e.year, std::move(line), 1});
        } else {
            ++seen_[at->second].units;
        }
    }
}

std::string EnsembleNotes::EmptyThinningLines(int replicates) const
{
    // Sorts a copy, since index_ holds places in seen_ that reordering would spoil.
    std::vector<Seen> lines = seen_;
    // Being stable, the sort leaves lines of the same record and year in the order first seen.
    std::stable_sort(lines.begin(), lines.end(), [](const Seen& a, const Seen& b) {
        return a.record != b.record ? a.record < b.record : a.year < b.year;
    });
    std::string text;
    for (const Seen& s : lines) {
        if (replicates == 1) {
            text += s.line + "\n";
            continue;
        }
        // Records are counted from 0 inside and from 1 in print: record 1, seen in 12 units of 50,
        // reads "Record 2: ... (in 12 of 50 replicates)".
        text += "Record " + std::to_string(s.record + 1) + ": " + s.line + " (in " + std::to_string(s.units) + " of " +
                std::to_string(replicates) + " replicates)\n";
    }
    return text;
}
