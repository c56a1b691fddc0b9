// Writing units in unit order: units finishing in any order on many threads are written in
// order, their rows as they come, whatever the bound on the waiting units; a unit that will
// not end stops the writer there, its rows taken back; a failing write stops it too, and the
// workers waiting for room are let go.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ensemble/unit_stream.h"
#include "state/input_error.h"

namespace {

// An event's letter as a string, so that the number is appended to it.
std::string Tag(char letter) { return std::string(1, letter); }

RowChunk ChunkOf(size_t unit, size_t part)
{
    RowChunk c;
    c.binary[static_cast<size_t>(Table::stand)] = std::string(50 + part, 'b') + std::to_string(unit);
    c.csv[static_cast<size_t>(Table::tree)] = std::to_string(unit) + "," + std::to_string(part) + "\r\n";
    return c;
}

UnitOutput OutputOf(size_t unit)
{
    UnitOutput out;
    out.files = {{"a.txt", std::string(100 + unit, 'a') + std::to_string(unit)}, {"b.txt", ""}};
    out.console = "console " + std::to_string(unit);
    out.errors = unit % 3 == 0 ? "error " + std::to_string(unit) : "";
    out.chunks.push_back(ChunkOf(unit, 99));
    return out;
}

// What the writer saw, as text: "s3" start of unit 3, "r3.1" its chunk 1, "f3" its end, "x3"
// it was abandoned.
struct Log {
    std::vector<std::string> events;
    UnitStream::Writer Writer()
    {
        UnitStream::Writer w;
        w.start = [this](size_t at) { events.push_back(Tag('s') + std::to_string(at)); };
        w.rows = [this](size_t at, RowChunk& rows) {
            const std::string& csv = rows.csv[static_cast<size_t>(Table::tree)];
            EXPECT_EQ(csv.substr(0, csv.find(',')), std::to_string(at));
            events.push_back(Tag('r') + std::to_string(at) + "." + csv.substr(csv.find(',') + 1, csv.size() - csv.find(',') - 3));
        };
        w.finish = [this](size_t at, UnitOutput& out) {
            const UnitOutput expected = OutputOf(at);
            EXPECT_EQ(out.files, expected.files);
            EXPECT_EQ(out.console, expected.console);
            EXPECT_EQ(out.errors, expected.errors);
            events.push_back(Tag('f') + std::to_string(at));
        };
        w.abandon = [this](size_t at) { events.push_back(Tag('x') + std::to_string(at)); };
        return w;
    }
};

std::vector<std::string> Expected(size_t units, size_t parts)
{
    std::vector<std::string> events;
    for (size_t u = 0; u < units; ++u) {
        events.push_back(Tag('s') + std::to_string(u));
        for (size_t p = 0; p < parts; ++p) {
            std::string part = Tag('r');
            part.append(std::to_string(u)).append(".").append(std::to_string(p));
            events.push_back(std::move(part));
        }
        events.push_back(Tag('f') + std::to_string(u));
    }
    return events;
}

}  // namespace

TEST(UnitStream, WritesInUnitOrderWhateverOrderTheyFinishIn)
{
    const size_t units = 120, parts = 3;
    for (size_t bound : {size_t{0}, size_t{2000}, UnitStream::kDefaultBound}) {
        std::vector<size_t> order(units);
        for (size_t u = 0; u < units; ++u) order[u] = u;
        // Each thread takes its units in increasing order, as the workers do.
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        Log log;
        size_t end = 0;
        size_t peak = 0;
        {
            UnitStream stream(0, units, log.Writer(), bound);
            std::atomic<size_t> next{0};
            std::vector<std::thread> threads;
            for (size_t t = 0; t < 4; ++t) {
                threads.emplace_back([&] {
                    for (size_t u = next++; u < units; u = next++) {
                        for (size_t p = 0; p < parts; ++p) stream.Rows(u, ChunkOf(u, p));
                        stream.Finished(u, OutputOf(u));
                    }
                });
            }
            for (std::thread& t : threads) t.join();
            end = stream.Close();
            peak = stream.PeakHeldBytes();
            EXPECT_EQ(stream.Failure(), "");
        }
        EXPECT_EQ(end, units) << bound;
        EXPECT_EQ(log.events, Expected(units, parts)) << bound;
        // Beyond the bound only the unit next in order is let in.
        EXPECT_LE(peak, std::max(bound, UnitStream::kHeadBound) + 2 * OutputOf(units).Bytes()) << bound;
    }
}

// A unit that will not end (interrupted) and a stop: the writer writes up to it, takes its
// rows back and leaves out every later unit, finished or not.
TEST(UnitStream, StopsAtAUnitThatWillNotEnd)
{
    struct Case {
        const char* name;
        bool dropSecond;  // unit 1 is dropped after one chunk, else the run stops
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"dropped", true, {"s0", "r0.0", "f0", "s1", "r1.0", "x1"}},
        {"stopped", false, {"s0", "r0.0", "f0", "s1", "r1.0", "x1"}},
    };
    for (const Case& c : cases) {
        Log log;
        UnitStream stream(0, 5, log.Writer(), 0);
        stream.Rows(0, ChunkOf(0, 0));
        stream.Finished(0, OutputOf(0));
        stream.Rows(1, ChunkOf(1, 0));
        stream.Finished(3, OutputOf(3), false);
        while (log.events.size() < 5) std::this_thread::yield();
        if (c.dropSecond) {
            stream.Dropped(1);
        } else {
            stream.Stop();
        }
        EXPECT_EQ(stream.Close(), 1u) << c.name;
        EXPECT_EQ(log.events, c.expected) << c.name;
        // A unit coming after the writer stopped is dropped without waiting.
        stream.Finished(2, OutputOf(2));
        stream.Rows(4, ChunkOf(4, 0));
    }
    // A unit missing when the last unit has come: the writer stops there.
    Log log;
    UnitStream stream(2, 6, log.Writer(), 0);
    stream.Finished(2, OutputOf(2));
    stream.Finished(4, OutputOf(4), false);
    EXPECT_EQ(stream.Close(), 3u);
    EXPECT_EQ(log.events, (std::vector<std::string>{"s2", "f2"}));
}

// A write that fails stops the writer with its message; the unit it wrote is taken back and
// a worker waiting for room goes on at once.
TEST(UnitStream, AFailingWriteStopsTheWriter)
{
    Log log;
    UnitStream::Writer w = log.Writer();
    w.rows = [&](size_t at, RowChunk&) {
        if (at == 1) throw RunFailure{"\n Problem to write the database x.db (insert): disk full \n"};
        log.events.push_back(Tag('r') + std::to_string(at));
    };
    UnitStream stream(0, 4, w, 0);
    stream.Finished(0, OutputOf(0));
    std::thread late([&] {
        stream.Finished(3, OutputOf(3));  // waits for room until the writer stops
    });
    stream.Rows(1, ChunkOf(1, 0));
    late.join();
    EXPECT_TRUE(stream.Halted());
    EXPECT_EQ(stream.Close(), 1u);
    EXPECT_NE(stream.Failure().find("disk full"), std::string::npos);
    EXPECT_EQ(log.events, (std::vector<std::string>{"s0", "f0", "s1", "x1"}));
}
