// Placeholder until the driver is written.
#include "driver/run_driver.h"

int RunProgram(std::istream&, std::ostream&) { return 0; }
int RunCommandLine(int, char**, std::istream& in, std::ostream& out, std::ostream&) { return RunProgram(in, out); }
