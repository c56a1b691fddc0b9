// The uniform numbers of an ensemble's random streams: std::mt19937_64 with its output cut to
// the 53 bits of a double, so that every platform draws the same numbers (no std::
// distribution, whose results each library chooses).
#pragma once

#include <cstdint>
#include <random>

// A uniform number in [0, 1): the top 53 bits of the next output, times 2^-53.
inline double MtUniform(std::mt19937_64& gen) { return static_cast<double>(gen() >> 11) * 0x1.0p-53; }

// The generator of replicate `replicate` (from 1) of record `record` (from 1) for the run's
// seed: seeded by std::seed_seq{seed mod 2^32, seed div 2^32, record, replicate}.
std::mt19937_64 MtStreamFor(std::uint64_t seed, std::uint32_t record, std::uint32_t replicate);
