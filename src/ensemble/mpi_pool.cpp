#include "ensemble/mpi_pool.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "ensemble/mpi_calls.h"
#include "ensemble/unit_bytes.h"
#include "state/stop_request.h"

namespace {
// A request for work carries the unit just finished (or kNone) and its bytes; the answer is the
// next unit, or kNone for "stop". A thread stopped by a signal says kStopped and the signal
// instead, and asks no more: rank 0 then stops as if the signal had come to it (mpirun sends
// it to every rank, but rank 0 may see it last).
constexpr std::uint64_t kNone = UINT64_MAX;
constexpr std::uint64_t kStopped = UINT64_MAX - 1;
// The answer "no unit yet, ask again" while rank 0's writer has no room.
constexpr std::uint64_t kWait = UINT64_MAX - 2;
constexpr int kRequestTag = 1;
constexpr int kAnswerTag = 2;
}  // namespace

bool MpiBuilt() { return LoadMpiCalls() != nullptr; }

namespace {
const QuarnMpiCalls& Mpi()
{
    const QuarnMpiCalls* calls = LoadMpiCalls();
    if (calls == nullptr) {
        throw std::runtime_error("this build of quarn has no MPI (no quarn_mpi.so beside the program): rebuild it "
                                 "where OpenMPI is installed");
    }
    return *calls;
}
}  // namespace

MpiSession::MpiSession()
{
    if (Mpi().init(&rank_, &size_) != 0) {
        throw std::runtime_error("the MPI library does not let worker threads share a process's messages");
    }
}

MpiSession::~MpiSession() { Mpi().finalize(); }

void MpiSession::Abort(int status)
{
    if (const QuarnMpiCalls* calls = LoadMpiCalls()) calls->abort(status);
    std::_Exit(status);
}

namespace {

void SendBytes(const std::string& bytes, int dest, int tag)
{
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        throw std::runtime_error("a unit's results exceed 2 GB: too large to send to rank 0");
    }
    Mpi().send(bytes.data(), static_cast<int>(bytes.size()), dest, tag);
}

// A message waiting to be received: its sender, tag and size.
struct Waiting {
    int from = 0;
    int tag = 0;
    int count = 0;
};

// How long rank 0 waits, after a stop, for the other ranks to ask again.
constexpr std::chrono::milliseconds kSilence{500};
// How long a rank told to wait waits before it asks again.
constexpr std::chrono::milliseconds kAskAgain{5};

// Waits for a message without spinning a core (the worker threads need them all): a tenth of a
// millisecond between looks, against units that take tens of milliseconds. source -1: any.
// Nothing when `until` comes first.
std::optional<Waiting> Wait(int source, int tag,
                            std::optional<std::chrono::steady_clock::time_point> until = std::nullopt)
{
    Waiting w;
    w.tag = tag;
    while (Mpi().probe(source, tag, &w.from, &w.count) == 0) {
        if (until && std::chrono::steady_clock::now() >= *until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return w;
}

std::string ReceiveBytes(const Waiting& probed)
{
    std::string bytes(static_cast<size_t>(probed.count), '\0');
    Mpi().receive(bytes.data(), probed.count, probed.from, probed.tag);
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

void RunMpiPool(const MpiSession& mpi, const UnitList& list, size_t first, int jobs, const ComputeUnit& compute,
                const DeliverUnit& deliver, const std::function<bool()>& stop, const std::function<bool()>& room)
{
    std::atomic<size_t> next{first};
    const auto take = [&]() -> std::uint64_t {
        if (stop()) return kNone;
        const size_t i = next.fetch_add(1);
        return i < list.Count() ? list.UnitAt(i) : kNone;
    };
    const int threads = jobs < 1 ? 1 : jobs;
    std::vector<std::thread> local;
    for (int w = 0; w < threads; ++w) {
        local.emplace_back([&, w] {
            for (std::uint64_t unit = take(); unit != kNone; unit = take()) {
                UnitOutput out = compute(unit, w);
                if (out.status < 128) deliver(unit, std::move(out), false);
            }
        });
    }
    // Every worker thread of every other rank asks until it is told to stop.
    int asking = (mpi.Size() - 1) * threads;
    std::optional<std::chrono::steady_clock::time_point> stopped;
    while (asking > 0) {
        if (!stopped && stop()) stopped = std::chrono::steady_clock::now();
        // Once stopped, the ranks that stay silent for kSilence are given up.
        const std::optional<Waiting> probed =
            stopped ? Wait(-1, kRequestTag, *stopped + kSilence) : Wait(-1, kRequestTag, std::nullopt);
        if (!probed) break;
        const std::string bytes = ReceiveBytes(*probed);
        const std::uint64_t done = HeaderOf(bytes);
        if (done == kStopped) {
            --asking;
            const std::uint64_t sig = HeaderOf(bytes.substr(sizeof done));
            if (!stop_request::Requested()) stop_request::Request(static_cast<int>(sig));
            continue;
        }
        if (done != kNone) deliver(done, DecodeUnit(bytes.substr(sizeof done)), true);
        // While the writer has no room, the thread asks again a little later: the units of the
        // other ranks wait there, not in memory here.
        if (room && !room() && !stop()) {
            SendBytes(Header(kWait), probed->from, kAnswerTag);
            continue;
        }
        const std::uint64_t unit = take();
        if (unit == kNone) --asking;
        SendBytes(Header(unit), probed->from, kAnswerTag);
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
                unit = HeaderOf(ReceiveBytes(*Wait(0, kAnswerTag)));
            }
            if (unit == kNone) break;
            if (unit == kWait) {
                request = Header(kNone);
                std::this_thread::sleep_for(kAskAgain);
                continue;
            }
            UnitOutput out = compute(unit, w);
            // An interrupted unit is left out, and the thread says it stopped.
            if (out.status >= 128) {
                std::lock_guard lock(talk);
                SendBytes(Header(kStopped) + Header(static_cast<std::uint64_t>(stop_request::signal.load())), 0,
                          kRequestTag);
                break;
            }
            request = Header(unit) + EncodeUnit(out);
        }
    };
    const int threads = jobs < 1 ? 1 : jobs;
    std::vector<std::thread> pool;
    for (int w = 1; w < threads; ++w) pool.emplace_back(work, w);
    work(0);
    for (std::thread& t : pool) t.join();
}
