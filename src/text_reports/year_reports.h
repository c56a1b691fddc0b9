// The text reports of a year, written from the state and the year's facts by the run control
// after each step: each writer writes what the step's part of the year gives to its files, in
// their formats. A step stopped part way has left the facts of what it had done, and its
// writer writes exactly those lines.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <vector>

#include "state/model_state.h"

// The header lines of the three result files, once at the start of a run; their rows come
// from WriteStandOutput. No header ends with a line feed: every row starts with one.
void WriteResultHeaders(std::FILE* treeList, std::FILE* basalArea, std::FILE* sizeClass, int lang);
// The header lines of LogExcel.txt and Regen.txt, before every plot's first year.
void WritePlotTraceHeaders(std::FILE* logExcel, std::FILE* regen);

// Log.txt in log years: the season, the monthly water balance and the year's sums.
void WriteClimateLog(std::FILE* log, const ModelState& st, const ClimateFacts& f);
// Log.txt in log years: the trees alive and dead by 10-cm classes; Ndead_Trees.txt: the
// chance deaths by class.
void WriteMortalityLog(std::FILE* log, std::FILE* ndead, const ModelState& st, const MortalityFacts& f);
// Log.txt and LogExcel.txt in trace years: the growth of every tree.
void WriteGrowthTrace(std::FILE* log, std::FILE* excel, const ModelState& st, const GrowthFacts& f);
// Echo.txt: the light figures of every species; Log.txt (log years) and Regen.txt: the stems
// drawn per species.
void WriteRegenerationLines(std::FILE* echo, std::FILE* log, std::FILE* regen, const ModelState& st,
                            const RegenerationFacts& f);
// Echo.txt (output years): the year; Tracer.txt: the stand per ha and the basal area per
// species; Profile.txt (last year): the leaf-area profile; LogLeafArea.txt (log years): the
// leaf-area and light profile.
void WriteCanopyReports(std::FILE* echo, std::FILE* tracer, std::FILE* profile, std::FILE* leafArea,
                        const ModelState& st, const CanopyFacts& f);
// The stand of an output year: its trees to the tree list, each species' classes to the
// size-class file and basal area to the basal-area file (rows in output years only), and the
// year's table to Print.txt. Reads the tree list, the species table and the canopy totals.
void WriteStandOutput(std::FILE* print, std::FILE* treeList, std::FILE* sizeClass, std::FILE* basalArea, int lang,
                      const ModelState& st);
// The stand summary of an output year in Punch.txt.
void WriteStandSummary(std::FILE* punch, const ModelState& st);
// Console lines of the year's interventions: each block that applies, the running sums of the
// trees it takes and the removals; and the candidates traced to TempOut.txt.
void WriteThinningLines(std::ostream* console, std::FILE* tempOut, const ThinningFacts& f);
// Console line of each management rule that applied.
void WriteManagementLines(std::ostream* console, const ModelState& st, const std::vector<RuleFacts>& rules);
