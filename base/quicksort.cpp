#include "base/quicksort.h"

#include "toolbox/memory.h"

namespace {

constexpr std::int32_t kLowMemory = 128;

// One sort driver: its own give-up flag, so that the two drivers can nest.
struct SortDriver {
  bool gaveUp = false;

  // Recurses into the smaller part and loops on the larger, so the depth stays within
  // log2 of the range even on sorted input.
  void Sort(std::int32_t low, std::int32_t high, PartitionOperation partition) {
    while (low < high && !gaveUp) {
      if (FreeMem() < kLowMemory) {
        gaveUp = true;
        return;
      }
      std::int32_t split = low;
      partition(low, high, &split);
      if (split - low < high - split) {
        Sort(low, split - 1, partition);
        low = split + 1;
      } else {
        Sort(split + 1, high, partition);
        high = split - 1;
      }
    }
  }

  std::int16_t Run(std::int32_t low, std::int32_t high, PartitionOperation partition) {
    if (low >= high) return 1;
    gaveUp = false;
    Sort(low, high, partition);
    return gaveUp ? 0 : 1;
  }
};

SortDriver gSortDriver;
SortDriver gSortDriver2;

}  // namespace

std::int16_t QuickSortRange(std::int32_t low, std::int32_t high, PartitionOperation partition) {
  return gSortDriver.Run(low, high, partition);
}

std::int16_t QuickSortRange2(std::int32_t low, std::int32_t high, PartitionOperation partition) {
  return gSortDriver2.Run(low, high, partition);
}
