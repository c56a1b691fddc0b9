// The MPI module: the few MPI calls an ensemble's MPI run makes, over MPI_COMM_WORLD.
#include <mpi.h>

#include "ensemble/mpi_calls.h"

namespace {
int Init(int* rank, int* size)
{
    int provided = 0;
    // Serialized means that any thread may call MPI, but never two at once; the callers have to
    // keep their calls apart.
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_SERIALIZED, &provided);
    if (provided < MPI_THREAD_SERIALIZED) {
        MPI_Finalize();
        return 1;
    }
    MPI_Comm_rank(MPI_COMM_WORLD, rank);
    MPI_Comm_size(MPI_COMM_WORLD, size);
    return 0;
}

void Finalize() { MPI_Finalize(); }

void Abort(int status) { MPI_Abort(MPI_COMM_WORLD, status); }

void Send(const char* bytes, int count, int dest, int tag)
{
    MPI_Send(bytes, count, MPI_BYTE, dest, tag, MPI_COMM_WORLD);
}

int Probe(int source, int tag, int* from, int* count)
{
    MPI_Status status{};
    int flag = 0;
    // Returns at once and leaves the message queued, so the caller can size its buffer from count
    // before Receive takes it.
    MPI_Iprobe(source < 0 ? MPI_ANY_SOURCE : source, tag, MPI_COMM_WORLD, &flag, &status);
    if (!flag) return 0;
    *from = status.MPI_SOURCE;
    MPI_Get_count(&status, MPI_BYTE, count);
    return 1;
}

void Receive(char* bytes, int count, int from, int tag)
{
    MPI_Recv(bytes, count, MPI_BYTE, from, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
}

// Filled by position, so the order must match the fields of QuarnMpiCalls.
const QuarnMpiCalls kCalls = {Init, Finalize, Abort, Send, Probe, Receive};
}  // namespace

// C linkage and default visibility keep the plain name that dlsym looks up.
extern "C" __attribute__((visibility("default"))) const QuarnMpiCalls* quarn_mpi_calls() { return &kCalls; }
