// Seeding of an ensemble unit's random stream. std::seed_seq and the seeding of
// std::mt19937_64 from it are laid down by the C++ standard, so the streams are the same with
// every compiler and library.
#include "random/mt_stream.h"

#include "state/model_state.h"

std::mt19937_64 MtStreamFor(std::uint64_t seed, std::uint32_t record, std::uint32_t replicate)
{
    std::seed_seq seq{static_cast<std::uint32_t>(seed & 0xffffffffu), static_cast<std::uint32_t>(seed >> 32), record,
                      replicate};
    return std::mt19937_64(seq);
}

void ModelState::SeedMtStream(std::uint64_t seed, std::uint32_t record, std::uint32_t replicate)
{
    mtStream = MtStreamFor(seed, record, replicate);
    useMt = true;
}
