// The MPI calls of an ensemble's MPI run. They live in a module of their own (mpi_module/,
// built where OpenMPI is installed) that links the MPI library, and the program loads it only
// when a run asks for MPI: every other run starts without loading MPI and its libraries.
#pragma once

extern "C" {
struct QuarnMpiCalls {
    // Starts MPI with worker threads allowed and gives this process's rank and the number of
    // processes: 0; or 1 when the library cannot let threads share a process's messages (MPI
    // is then finalised again).
    int (*init)(int* rank, int* size);
    void (*finalize)();
    void (*abort)(int status);
    void (*send)(const char* bytes, int count, int dest, int tag);
    // Whether a message with `tag` from `source` (-1: any process) is waiting, and then its
    // sender and its size in bytes.
    int (*probe)(int source, int tag, int* from, int* count);
    void (*receive)(char* bytes, int count, int from, int tag);
};

// The module's one entry point.
const QuarnMpiCalls* quarn_mpi_calls();
}

// The calls of the module beside the program (or in ../lib/quarn/ of an installed one), loaded
// on the first call; nullptr when there is none.
const QuarnMpiCalls* LoadMpiCalls();
