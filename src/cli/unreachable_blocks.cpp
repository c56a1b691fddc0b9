/*
 * Reduces each record's model state to its plot number, its span of years and the species it can
 * hold, then tests an intervention file against these. ReachOf makes one such summary from a state
 * that has read its record, and the caller collects them for UnreachableBlockLines. That function
 * walks the file block by block, first matching plot and year, then, for blocks that some record
 * reaches, the species named. It only gathers text and changes neither the records nor the file.
 */
#include "cli/unreachable_blocks.h"

#include <cstdio>
#include <memory>

#include "management/intervention_file.h"
#include "management/name_lookup.h"
#include "state/catalogue.h"
#include "state/input_error.h"
#include "state/model_state.h"

std::vector<RecordScope> ScopesOf(const std::vector<RecordReach>& records)
{
    std::vector<RecordScope> scopes;
    for (const RecordReach& r : records) scopes.push_back(r.stand);
    return scopes;
}

RecordReach ReachOf(const ModelState& st)
{
    RecordReach reach;
    reach.plot = st.plotnum;
    reach.firstYear = st.initmode == 0 ? 1 : 0;
    reach.years = st.nyears;
    // One slot more than there are species, so that numbers from 1 index it directly and slot 0
    // stays false.
    reach.species.assign(kCatalogueSpecies + 1, false);
    for (int k = 1; k <= st.nspec && k <= kCatalogueSpecies; ++k) reach.species[k] = st.Seeds[k] > 0;
    // A tree belongs to the last species whose code equals its own.
    for (int i = 1; i <= st.ntrees; ++i) {
        // Stays 0 when no species line has the tree's code, and the tree then marks nothing. With
        // codes 7, 4, 7 a tree of code 7 counts for species 3.
        int s = 0;
        for (int k = 1; k <= st.nspec; ++k) {
            if (st.TreeCode[i] == st.SpecCode[k]) s = k;
        }
        if (s >= 1 && s <= kCatalogueSpecies) reach.species[s] = true;
    }
    reach.stand.plot = reach.plot;
    reach.stand.years = reach.years;
    reach.stand.species = reach.species;
    StandLimits(st, reach.stand);
    return reach;
}

std::string UnreachableBlockLines(const std::string& name, const std::string& text,
                                  const std::vector<RecordReach>& records, int lang)
{
    std::string lines;
    // fmemopen wants a writable buffer, hence the copy, which must outlive `file`. It may refuse a
    // size of zero, so empty text is read from /dev/null instead.
    std::string bytes = text;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        bytes.empty() ? std::fopen("/dev/null", "r") : fmemopen(bytes.data(), bytes.size(), "r"), &std::fclose);
    if (!file) return "";
    try {
        InterventionFile in(file.get(), name, true);
        while (std::optional<ThinHeader> head = in.NextHeader()) {
            const std::string block = name + ", line " + std::to_string(head->line) + ": the block of plot " +
                                      std::to_string(head->plot) + ", year " + std::to_string(head->year);
            bool plotSeen = false;
            // Starts as an empty span that each record of the plot widens: records covering 0 to
            // 50 and 1 to 80 are reported as years 0 to 80, though a block in year 0 reaches only
            // the first.
            int firstYear = 1;
            int lastYear = -1;
            std::vector<const RecordReach*> reached;
            for (const RecordReach& r : records) {
                if (r.plot != head->plot) continue;
                plotSeen = true;
                if (r.firstYear < firstYear) firstYear = r.firstYear;
                if (r.years > lastYear) lastYear = r.years;
                if (head->year >= r.firstYear && head->year <= r.years) reached.push_back(&r);
            }
            if (!plotSeen) {
                lines += block + " never applies: no record of the run file has plot number " +
                         std::to_string(head->plot) + "\n";
            } else if (reached.empty()) {
                // Year 0 is the set-up of a record with initial trees.
                lines += block + " never applies: the records of plot " + std::to_string(head->plot) +
                         " take interventions in years " + std::to_string(firstYear) + " to " +
                         std::to_string(lastYear) + " only\n";
            }
            // The records of an unreached block are still read, to bring the reader to the next
            // header, but add no lines: the block has already been reported as a whole.
            while (std::optional<ThinRecord> rec = in.NextRecord(*head)) {
                if (reached.empty()) continue;
                // Language 0 tries the names of language 1 first and those of language 2 only if
                // that finds nothing.
                int sp = SpeciesByNameOrUtf8(rec->name, lang == 0 ? 1 : lang);
                if (sp == 0 && lang == 0) sp = SpeciesByNameOrUtf8(rec->name, 2);
                if (sp < 1 || sp > kCatalogueSpecies) continue;  // not a species of this run's language
                bool held = false;
                // One reached record holding the species is enough to keep the line out.
                for (const RecordReach* r : reached) held = held || r->species[static_cast<size_t>(sp)];
                if (!held) {
                    lines += name + ", line " + std::to_string(rec->line) + ": " + rec->name + " (block of plot " +
                             std::to_string(head->plot) + ", year " + std::to_string(head->year) +
                             ") never removes a tree: no record of plot " + std::to_string(head->plot) +
                             " holds the species\n";
                }
            }
        }
    } catch (const RunFailure&) {
        // A malformed file is reported by its own check.
    }
    return lines;
}
