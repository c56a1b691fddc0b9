// QUARN: tree-by-tree, year-by-year simulation of forest plots.
#include <iostream>

#include "cli/command_line.h"

int main(int argc, char** argv)
{
    return RunCommandLine(argc, argv, std::cin, std::cout, std::cerr);
}
