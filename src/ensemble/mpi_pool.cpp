#include "ensemble/mpi_pool.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ensemble/unit_bytes.h"

#ifdef QUARN_MPI
#include <mpi.h>
#endif

namespace {
// A request for work carries the unit just finished (or kNone) and its bytes; the answer is the
// next unit, or kNone for "stop".
constexpr std::uint64_t kNone = UINT64_MAX;
constexpr int kRequestTag = 1;
constexpr int kAnswerTag = 2;
}  // namespace

#ifdef QUARN_MPI

bool MpiBuilt() { return true; }

MpiSession::MpiSession()
{
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_SERIALIZED, &provided);
    if (provided < MPI_THREAD_SERIALIZED) {
        MPI_Finalize();
        throw std::runtime_error("the MPI library does not let worker threads share a process's messages");
    }
    MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &size_);
}

MpiSession::~MpiSession() { MPI_Finalize(); }

void MpiSession::Abort(int status)
{
    MPI_Abort(MPI_COMM_WORLD, status);
    std::_Exit(status);
}

namespace {

void SendBytes(const std::string& bytes, int dest, int tag)
{
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        throw std::runtime_error("a unit's results exceed 2 GB: too large to send to rank 0");
    }
    MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, dest, tag, MPI_COMM_WORLD);
}

// Waits for a message without spinning a core (the worker threads need them all): a tenth of a
// millisecond between looks, against units that take tens of milliseconds.
MPI_Status Wait(int source, int tag)
{
    MPI_Status status{};
    int flag = 0;
    while (true) {
        MPI_Iprobe(source, tag, MPI_COMM_WORLD, &flag, &status);
        if (flag) return status;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

std::string ReceiveBytes(const MPI_Status& probed)
{
    int count = 0;
    MPI_Get_count(&probed, MPI_BYTE, &count);
    std::string bytes(static_cast<size_t>(count), '\0');
    MPI_Recv(bytes.data(), count, MPI_BYTE, probed.MPI_SOURCE, probed.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    return bytes;
}

std::string Header(std::uint64_t unit)
{
    std::string bytes(sizeof unit, '\0');
    std::memcpy(bytes.data(), &unit, sizeof unit);
    return bytes;
}

std::uint64_t HeaderOf(const std::string& bytes)
{
    std::uint64_t unit = kNone;
    if (bytes.size() < sizeof unit) throw std::runtime_error("a message between ranks ends too early");
    std::memcpy(&unit, bytes.data(), sizeof unit);
    return unit;
}

}  // namespace

void RunMpiPool(const MpiSession& mpi, const std::vector<size_t>& units, int jobs, const ComputeUnit& compute,
                const DeliverUnit& deliver, const std::function<bool()>& stop)
{
    std::atomic<size_t> next{0};
    const auto take = [&]() -> std::uint64_t {
        if (stop()) return kNone;
        const size_t i = next.fetch_add(1);
        return i < units.size() ? units[i] : kNone;
    };
    const int threads = jobs < 1 ? 1 : jobs;
    std::vector<std::thread> local;
    for (int w = 0; w < threads; ++w) {
        local.emplace_back([&, w] {
            for (std::uint64_t unit = take(); unit != kNone; unit = take()) {
                UnitOutput out = compute(unit, w);
                if (out.status < 128) deliver(unit, std::move(out));
            }
        });
    }
    // Every worker thread of every other rank asks until it is told to stop.
    int asking = (mpi.Size() - 1) * threads;
    while (asking > 0) {
        const MPI_Status probed = Wait(MPI_ANY_SOURCE, kRequestTag);
        const std::string bytes = ReceiveBytes(probed);
        const std::uint64_t done = HeaderOf(bytes);
        if (done != kNone) deliver(done, DecodeUnit(bytes.substr(sizeof done)));
        const std::uint64_t unit = take();
        if (unit == kNone) --asking;
        SendBytes(Header(unit), probed.MPI_SOURCE, kAnswerTag);
    }
    for (std::thread& t : local) t.join();
}

void ServeMpiUnits(const MpiSession& /*mpi*/, int jobs, const ComputeUnit& compute)
{
    std::mutex talk;  // one thread at a time exchanges messages with rank 0
    const auto work = [&](int w) {
        std::string request = Header(kNone);
        while (true) {
            std::uint64_t unit = kNone;
            {
                std::lock_guard lock(talk);
                SendBytes(request, 0, kRequestTag);
                unit = HeaderOf(ReceiveBytes(Wait(0, kAnswerTag)));
            }
            if (unit == kNone) break;
            UnitOutput out = compute(unit, w);
            // An interrupted unit is left out; the next request then only asks.
            request = out.status >= 128 ? Header(kNone) : Header(unit) + EncodeUnit(out);
        }
    };
    const int threads = jobs < 1 ? 1 : jobs;
    std::vector<std::thread> pool;
    for (int w = 1; w < threads; ++w) pool.emplace_back(work, w);
    work(0);
    for (std::thread& t : pool) t.join();
}

#else

bool MpiBuilt() { return false; }

MpiSession::MpiSession() { throw std::runtime_error("this build of quarn has no MPI: rebuild it where OpenMPI is installed"); }
MpiSession::~MpiSession() = default;
void MpiSession::Abort(int status) { std::_Exit(status); }

void RunMpiPool(const MpiSession&, const std::vector<size_t>&, int, const ComputeUnit&, const DeliverUnit&,
                const std::function<bool()>&)
{
}
void ServeMpiUnits(const MpiSession&, int, const ComputeUnit&) {}

#endif
