// The blocks and records of the intervention file as the reader gives them: a block names a
// plot and a year, each record a species, a share of its basal area and how trees are chosen.
#pragma once

#include <cstddef>
#include <string>

// Longest label or species name a block may give, characters.
inline constexpr size_t kThinNameChars = 26;

struct ThinHeader {
    std::string label;  ///< printed only
    int plot = 0;       ///< plot number the block applies to
    int year = 0;       ///< simulation year the block applies to
    int line = 0;       ///< line of its year, for messages
};

struct ThinRecord {
    std::string name;  ///< species name in the report language
    int percent = 0;   ///< share of the species' basal area to remove, per cent
    int mode = 0;      ///< 0 smallest first, 1 largest first, 2 diameter window, other list order
    int order = 0;     ///< mode 2 only: 0 ascending, 1 descending, other list order
    float lower = 0;   ///< mode 2 only: lower diameter bound, cm (single precision)
    float upper = 0;   ///< mode 2 only: upper diameter bound, cm (single precision)
    int line = 0;      ///< line of its species name, for messages
};
