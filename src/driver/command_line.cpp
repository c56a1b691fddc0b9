// The program's command line. With no arguments the seven-line protocol runs.
#include "driver/run_driver.h"

int RunCommandLine(int, char**, std::istream& in, std::ostream& out, std::ostream&)
{
    return RunProgram(in, out);
}
