// The units a run computes, by position: every shardCount-th unit of the whole run from
// shardIndex. Nothing is held per unit, whatever their number.
#pragma once

#include <cstddef>

struct UnitList {
    size_t units = 0;  ///< units of the whole run
    size_t shardIndex = 0;
    size_t shardCount = 1;

    size_t Count() const { return units > shardIndex ? (units - shardIndex + shardCount - 1) / shardCount : 0; }
    size_t UnitAt(size_t at) const { return shardIndex + at * shardCount; }
    size_t PositionOf(size_t unit) const { return (unit - shardIndex) / shardCount; }
};
