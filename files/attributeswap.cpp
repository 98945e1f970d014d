/*
 * Swaps attribute values in place in the store's byte pool; each descriptor's tag picks the size
 * checked and the routine run. Tags and offsets are read as numbers, so descriptors must already
 * be in machine order.
 */
#include "files/attributeswap.h"

#include <algorithm>

#include "model/attributes.h"

void SwapAttributeValues(AttributeStore* store, std::int32_t first, std::int32_t n) {
  if (!store || !store->values || first < 0 || n <= 0) return;
  const std::int64_t poolLength = store->data ? static_cast<std::int64_t>(store->lastData) + 1 : 0;
  // Added in 64 bits, so a large first plus n cannot overflow before the clamp.
  const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(first) + n,
                                                  static_cast<std::int64_t>(store->lastValue) + 1);
  for (std::int64_t i = first; i < end; ++i) {
    const AttributeValue& v = store->values[i];
    if (v.tagPosition < -14 || v.tagPosition > -2) continue;
    std::int32_t size = 0;
    void (*swap)(void*) = nullptr;
    // Tag position -4 gives 3, a two-byte swap.
    switch (-v.tagPosition - 1) {
      case 3:   // COLR
      case 11:  // OATR
        size = 2;
        swap = SwapInt16;
        break;
      case 13:  // FDCL
        size = 4;
        swap = SwapInt32;
        break;
      case 4:  // SMTH
        size = kStoredSmoothingValueSize;
        swap = SwapSmoothingValue;
        break;
      case 10:  // TXMP
        size = kStoredTextureMappingSize;
        swap = SwapTextureMappingValue;
        break;
      case 12:  // DCAL
        size = kStoredDecalsSize;
        swap = SwapDecalsValue;
        break;
      default:
        break;
    }
    // In a 12-byte pool, a 4-byte value at offset 8 fits; at 9 it is skipped.
    if (!swap || v.offset < 0 || static_cast<std::int64_t>(v.offset) + size > poolLength) continue;
    swap(store->data + v.offset);
  }
}
