// The system's one quicksort, driven by a caller's partition: the pick lists, the
// depth sort of the quick paint and the face picking all sort through it, so it sits below them.
#pragma once

#include <cstdint>

// (low, high, out split): rearranges the range around a split element and answers its
// index; keys left of it are not greater, keys right of it not smaller.
using PartitionOperation = std::int32_t (*)(std::int32_t low, std::int32_t high, std::int32_t* split);
// 1 sorted, 0 given up (never here: the free-memory guard cannot fire). The two drivers
// keep their state apart, so a sort through one may run inside a sort through the other.
std::int16_t QuickSortRange(std::int32_t low, std::int32_t high, PartitionOperation partition);
std::int16_t QuickSortRange2(std::int32_t low, std::int32_t high, PartitionOperation partition);
