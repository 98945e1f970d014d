// Items by cell: an open-addressed table of chain heads (an empty slot's head
// is -1) with one chain link per item, so that adding an item allocates
// nothing but the occasional doubling. Used for points by tolerance cell and
// planes by coefficient cell.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/checkedcasts.h"

// static_cast<std::int64_t>(std::floor(x)) without the library call the
// build makes for floor: the same answer for every x.
inline std::int64_t FloorToCell(double x) {
  if (!(std::fabs(x) < 4.0e15)) return ClampToInteger<std::int64_t>(std::floor(x));
  const auto t = static_cast<std::int64_t>(x);  // |x| < 4e15 fits; rounds toward zero
  return static_cast<double>(t) > x ? t - 1 : t;
}

class CellChains {
 public:
  // Empty, with room for about items keys, so that adding them never regrows the table.
  void Clear(std::size_t items = 0) {
    std::size_t size = 1024;
    while (size < 2 * items + 2) size <<= 1;
    keys_.assign(size, 0);
    heads_.assign(size, -1);
    chain_.clear();
    chain_.reserve(items);
    used_ = 0;
  }
  // As Clear(items) when nothing was added yet.
  void Reserve(std::size_t items) {
    if (keys_.empty()) Clear(items);
  }
  bool empty() const { return keys_.empty(); }
  void Add(std::uint64_t key, std::int32_t item) {
    if (keys_.empty()) Clear();
    if (2 * (used_ + 1) > keys_.size()) {
      std::vector<std::uint64_t> oldKeys(keys_.size() * 2, 0);
      std::vector<std::int32_t> oldHeads(keys_.size() * 2, -1);
      oldKeys.swap(keys_);
      oldHeads.swap(heads_);
      for (std::size_t i = 0; i < oldKeys.size(); ++i) {
        if (oldHeads[i] < 0) continue;
        const std::size_t j = SlotOf(oldKeys[i]);
        keys_[j] = oldKeys[i];
        heads_[j] = oldHeads[i];
      }
    }
    if (chain_.size() <= static_cast<std::size_t>(item))
      chain_.resize(std::max(static_cast<std::size_t>(item) + 1, 2 * chain_.size()), -1);
    const std::size_t i = SlotOf(key);
    if (heads_[i] < 0) {
      keys_[i] = key;
      ++used_;
    }
    chain_[static_cast<std::size_t>(item)] = heads_[i];
    heads_[i] = item;
  }
  // The last item added under the key, -1 none; Next goes on to the one before.
  std::int32_t First(std::uint64_t key) const { return keys_.empty() ? -1 : heads_[SlotOf(key)]; }
  std::int32_t Next(std::int32_t item) const { return chain_[static_cast<std::size_t>(item)]; }

 private:
  std::size_t SlotOf(std::uint64_t key) const {
    // Keys are mixed again: plane keys are not spread evenly over their bits.
    const std::size_t mask = keys_.size() - 1;
    std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
    while (heads_[i] >= 0 && keys_[i] != key) i = (i + 1) & mask;
    return i;
  }
  std::vector<std::uint64_t> keys_;
  std::vector<std::int32_t> heads_;
  std::vector<std::int32_t> chain_;  // the item added before under the same key, -1 none
  std::size_t used_ = 0;
};

// A cell key of three cell numbers.
inline std::uint64_t CellKey(std::int64_t i, std::int64_t j, std::int64_t k) {
  std::uint64_t h = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  h ^= static_cast<std::uint64_t>(k) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
  return h;
}
