/*
 * Turns the module's exported entry point into a table of function pointers at run time: of two
 * candidate paths under the program's directory, the first that loads and has the entry point
 * supplies it.
 */
#include "ensemble/mpi_calls.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace {
// The directory of the running program.
std::string ProgramDir()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

const QuarnMpiCalls* Load()
{
    const std::string dir = ProgramDir();
    for (const std::string& module : {dir + "/quarn_mpi.so", dir + "/../lib/quarn/quarn_mpi.so"}) {
        // Global: the MPI library loads components of its own that look for its symbols.
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (handle == nullptr) continue;
        using Entry = const QuarnMpiCalls* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(handle, "quarn_mpi_calls"));
        if (entry != nullptr) return entry();
        dlclose(handle);
    }
    return nullptr;
}
}  // namespace

const QuarnMpiCalls* LoadMpiCalls()
{
    // Initialised once even when threads call together; a failed search is remembered as nullptr
    // and not repeated.
    static const QuarnMpiCalls* const calls = Load();
    return calls;
}
