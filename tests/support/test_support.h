// Helpers shared by the unit tests: a heap-allocated record with every report open on a
// scratch file, and the text written to a report so far.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/year_run.h"
#include "state/model_state.h"
#include "text_reports/text_reports.h"

// A zeroed record with the driver's constants set (LayerStep 0.2, ExtCoef 0.4, SpecEndCode
// -999, lang 1), every report open on its own anonymous scratch file, and the
// console captured in the returned holder.
struct TestPlot {
    std::unique_ptr<ModelState> state;
    std::ostringstream console;
    TextReports reports;              ///< every report on a scratch file, the console above
    std::istream* input = nullptr;    ///< what answers the prompt for an intervention file
    InterventionSource interventions; ///< none until a test names a file
    ModelState& operator*() { return *state; }
    ModelState* operator->() { return state.get(); }
    ~TestPlot();
};
std::unique_ptr<TestPlot> MakeTestPlot();

// The reports and the outputs of the steps of the test plot that holds `st`.
TextReports& Reports(const ModelState& st);
YearOutputs Outputs(const ModelState& st);
InterventionSource& Interventions(const ModelState& st);

// A 100 m2 plot in year 1 of 10 under full light. Species 1..5 share one height curve on which a
// tree of 8 cm is 10 m tall, and species s has light class s.
std::unique_ptr<TestPlot> MakeCanopyPlot();

// Adds a tree of species s, diameter D (cm), crown base (m) and crown width (m); its number.
int AddCanopyTree(ModelState& st, int s, double D, double base, double width);

// The slices of tree t from the last canopy pass, its first (top) slice first.
std::vector<CrownSlice> SlicesOfTree(const ModelState& st, int t);

// Everything written to `file` so far (the file position is left at the end).
std::string FileText(std::FILE* file);

// Writes `text` to a new file in a fresh scratch directory and returns its path.
std::string WriteScratchFile(const std::string& name, const std::string& text);

// A fresh empty scratch directory (removed with its content when the test program ends).
std::string MakeScratchDir();

// Reads a whole file by name ("" when it does not exist).
std::string ReadFileText(const std::string& path);

// Starts the program in the work directory `dir` (standard input from dir/stdin.txt, the console
// to dir/console.txt) and returns its process id. With `args` (e.g. {"run", "x.run"}) the
// program gets them and its standard output goes to dir/stdout.txt, its errors to dir/stderr.txt.
pid_t StartProgramIn(const std::string& dir, const std::vector<std::string>& args = {});

// Waits for a started program: its exit status, or 1000 + the signal that ended it.
int WaitForProgram(pid_t pid);
// The same, giving up after `seconds`: then the program is killed and -1 returned.
int WaitForProgramWithin(pid_t pid, double seconds);

// Waits, for at most `seconds`, until `ready` holds; returns whether it did.
bool WaitUntil(const std::function<bool()>& ready, double seconds);
