/*
 * Stores and reloads named lists: three header words, then the items in index order, each through
 * an item routine that serves both directions. A read appends to the live list. It fills a scratch
 * copy, checks or rebuilds the chain of links there, shifts the links to the new indices and only
 * then touches the list. The two item routines given here, for surface styles and lights, bring
 * older versions up to the present record: they fill in absent parts and swap big-endian data
 * before any step that works on the values.
 */
#include "files/namedlistrecords.h"

#include <cstring>
#include <vector>

#include "base/busy.h"
#include "model/lightlist.h"
#include "model/sun.h"
#include "base/blocks.h"
#include "base/byteorder.h"
#include "files/fieldtransfer.h"
#include "files/storedstyles.h"
#include "model/namedlists.h"
#include "model/windows.h"

namespace {

using Byte = std::uint8_t;

constexpr std::int32_t kLightBlockBytes = 82;
constexpr std::int32_t kLightPointsAt = 82;
constexpr std::int32_t kLightSunAt = 130;
constexpr std::int32_t kLightTailAt = 252;
constexpr std::int32_t kStyleBlockBytes = kStoredSurfaceStyleHeadSize;  // 14752

// A link is -1 for none or an index below count: with 3 items, -1 to 2 pass.
bool Among(std::int32_t link, std::int32_t count) { return link >= -1 && link < count; }

// Copied byte by byte because record fields need not be aligned; the light's tail, for one, puts a
// float at offset 254.
inline void Put16(Byte* p, std::int16_t v) { std::memcpy(p, &v, 2); }
inline void PutF32(Byte* p, float v) { std::memcpy(p, &v, 4); }
inline float GetF32(const Byte* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// Relies on each item starting with its NamedItemHeader; the pointer holds only while the vector
// keeps its size.
NamedItemHeader* ItemIn(std::vector<Byte>& items, std::int32_t size, std::int32_t i) {
  return reinterpret_cast<NamedItemHeader*>(items.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(size));
}

// Whether the items' chain runs from first to last through links among them,
// each item once, every link answered by its partner.
bool ChainIsSound(std::vector<Byte>& items, std::int32_t size, std::int32_t count, std::int16_t first,
                  std::int16_t last) {
  // Either both ends are -1, for an empty chain, or neither is.
  if (!Among(first, count) || !Among(last, count) || (first == -1) != (last == -1)) return false;
  // All links are checked before the walk below uses any of them as an index.
  for (std::int32_t i = 0; i < count; ++i) {
    const NamedItemHeader* h = ItemIn(items, size, i);
    if (!Among(h->previous, count) || !Among(h->next, count)) return false;
  }
  if (first == -1) return true;
  std::vector<Byte> seen(static_cast<std::size_t>(count), 0);
  std::int16_t previous = -1;
  for (std::int16_t i = first; i != -1; i = ItemIn(items, size, i)->next) {
    if (seen[static_cast<std::size_t>(i)]) return false;
    seen[static_cast<std::size_t>(i)] = 1;
    if (ItemIn(items, size, i)->previous != previous) return false;
    previous = i;
  }
  return previous == last;
}

// Every item read, in index order.
void RelinkInIndexOrder(std::vector<Byte>& items, std::int32_t size, std::int32_t count, NamedListHeaderWords* h) {
  for (std::int32_t i = 0; i < count; ++i) {
    NamedItemHeader* item = ItemIn(items, size, i);
    item->previous = static_cast<std::int16_t>(i - 1);
    item->next = static_cast<std::int16_t>(i + 1 < count ? i + 1 : -1);
  }
  // Three items get previous -1, 0, 1 and next 1, 2, -1, with first 0 and last 2; no items give -1
  // for both ends.
  h->first = static_cast<std::int16_t>(count > 0 ? 0 : -1);
  h->last = static_cast<std::int16_t>(count - 1);
  if (!Among(h->current, count)) h->current = h->first;
}

}  // namespace

std::int16_t TransferNamedListHeader(NamedListHeaderWords* header, StreamOperation op, std::FILE* stream,
                                     std::int16_t version) {
  FieldTransfer t(op, stream);
  std::int16_t err = t.I16(&header->first);
  if (!err) err = t.I16(&header->last);
  if (!err) err = t.I16(&header->current);
  // Only a read takes the fourth word; a write puts out three words whatever the version.
  if (!err && version < 54 && t.reading) {
    std::int16_t unused = 0;
    err = t.I16(&unused);
  }
  return err;
}

std::int16_t WriteNamedList(NamedList* list, std::int16_t version, std::int16_t method, std::FILE* stream,
                            NamedItemRoutine item) {
  NamedListHeaderWords header{list->firstItem, list->lastItem, list->currentItem};
  std::int16_t err = TransferNamedListHeader(&header, WriteStream, stream, version);
  // Items go out by index and not along the chain; the user order travels in the links the items
  // carry.
  for (std::int16_t i = 0; !err && i <= list->lastIndex; ++i) {
    err = item(NamedItemAt(list, i), version, method, stream, WriteStream);
    SpinBusyCursor(0);
  }
  return err;
}

bool NamedListFits(std::FILE* stream, std::int32_t count) {
  if (count < 0) return false;
  // The header words are left to their read: a file that ends there is cut short.
  const std::int64_t remaining = StreamBytesRemaining(stream);
  // A negative remainder means the size is not known. The product is made in 64 bits, so a large
  // count cannot wrap round and pass.
  return remaining < 0 || static_cast<std::int64_t>(count) * kBlockHeaderSize <= remaining;
}

std::int16_t ReadNamedList(NamedList* list, std::int16_t version, std::int16_t count, std::int16_t method,
                           std::FILE* stream, NamedItemRoutine item) {
  // The new last index must stay below the capacity: with last index 4 and capacity 8, three items
  // fit as 5 to 7 and a fourth is refused.
  if (count < 0 || list->lastIndex + count >= list->capacity || !NamedListFits(stream, count))
    return kDamagedDataCode;
  NamedListHeaderWords header{};
  if (std::int16_t err = TransferNamedListHeader(&header, ReadStream, stream, version)) return err;
  // The items are read into a scratch copy first, so that a damaged list leaves the live one alone.
  const std::int32_t size = list->itemSize;
  // The index the first new item gets, and so the amount each stored link moves by: with last
  // index 4, d is 5 and a stored link of 2 becomes 7.
  const auto d = static_cast<std::int16_t>(list->lastIndex + 1);
  std::vector<Byte> items(static_cast<std::size_t>(count) * static_cast<std::size_t>(size));
  for (std::int16_t i = 0; i < count; ++i) {
    Byte* at = items.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(size);
    // Starts from what the live slot holds, so that bytes the item routine does not read for this
    // version keep the slot's values.
    std::memcpy(at, NamedItemAt(list, static_cast<std::int16_t>(d + i)), static_cast<std::size_t>(size));
    if (std::int16_t err = item(at, version, method, stream, ReadStream)) return err;
    reinterpret_cast<NamedItemHeader*>(at)->name[kNamedItemNameLimit] = 0;
    SpinBusyCursor(0);
  }
  if (!ChainIsSound(items, size, count, header.first, header.last)) RelinkInIndexOrder(items, size, count, &header);
  // Also needed for a sound chain, whose check does not look at the current item.
  if (!Among(header.current, count)) header.current = header.first;
  for (std::int16_t i = 0; i < count; ++i) {
    NamedItemHeader* h = ItemIn(items, size, i);
    // -1 means no neighbour and must not be shifted into an index.
    if (h->previous != -1) h->previous = static_cast<std::int16_t>(h->previous + d);
    if (h->next != -1) h->next = static_cast<std::int16_t>(h->next + d);
  }
  if (count > 0) std::memcpy(NamedItemAt(list, d), items.data(), items.size());
  list->lastIndex = static_cast<std::int16_t>(list->lastIndex + count);
  if (header.first != -1) {
    // Noted before the ends change below. The old last item is needed twice, for the new head's
    // previous link and for its own next link, so lastItem is replaced only after both.
    const bool wasEmpty = list->firstItem == -1;
    NamedItemAt(list, static_cast<std::int16_t>(header.first + d))->previous = wasEmpty ? -1 : list->lastItem;
    if (!wasEmpty && list->lastItem != -1)
      NamedItemAt(list, list->lastItem)->next = static_cast<std::int16_t>(header.first + d);
    list->lastItem = static_cast<std::int16_t>(header.last + d);
    // A list that already had items keeps its own first and current item; the stored current item
    // counts only for an empty list.
    if (wasEmpty) {
      list->currentItem = header.current == -1 ? -1 : static_cast<std::int16_t>(header.current + d);
      list->firstItem = static_cast<std::int16_t>(header.first + d);
    }
  }
  return 0;
}

std::int16_t TransferSurfaceStyle(void* item, std::int16_t version, std::int16_t method, std::FILE* stream,
                                  StreamOperation op) {
  auto* style = static_cast<Byte*>(item);
  FieldTransfer t(op, stream);
  double tail[3];
  if (!t.reading) {
    // The image slots are cleared in a copy, so that the live style keeps its own.
    std::vector<Byte> block(style, style + kStyleBlockBytes);
    ClearLoadedImageSlots(block.data());
    std::int16_t err = WriteCompressedBlock(method, 1, kStyleBlockBytes, block.data(), stream);
    std::memcpy(tail, style + kStyleBlockBytes, sizeof tail);
    return err ? err : t.Reals(tail, 3);
  }
  std::int32_t elementSize = 0, length = 0;
  void* buffer = nullptr;
  if (std::int16_t err = ReadCompressedBlock(&elementSize, &length, &buffer, stream, gFileByteOrder)) return err;
  // A record body fills at most the record; one of no known layout is refused.
  if (std::int16_t err = ConvertStoredStyleBody(static_cast<const Byte*>(buffer), length, version, style,
                                                FieldTransfer::BigEndian()))
    return err;
  // Filled from the item first: files before version 56 hold two of the three doubles, and the
  // third then keeps the value it had.
  std::memcpy(tail, style + kStyleBlockBytes, sizeof tail);
  if (std::int16_t err = t.Reals(tail, version >= 56 ? 3 : 2)) return err;
  std::memcpy(style + kStyleBlockBytes, tail, sizeof tail);
  // Swapping comes before the upgrade, which works on the style's values and so needs them in
  // native order.
  if (FieldTransfer::BigEndian()) SwapSurfaceStyle(style, 0);
  UpgradeSurfaceStyle(style, version);
  return 0;
}

std::int16_t TransferLightRecord(void* item, std::int16_t version, std::int16_t method, std::FILE* stream,
                                 StreamOperation op) {
  (void)method;  // a light's block is always byte-plane packed
  auto* light = static_cast<Byte*>(item);
  FieldTransfer t(op, stream);
  if (!t.reading) {
    std::int16_t err = WriteCompressedBlock(kPackBytePlanes, 1, kLightBlockBytes, light, stream);
    if (!err) err = t.Bytes(light + kLightBlockBytes, kLightItemSize - kLightBlockBytes);
    return err;
  }
  std::int32_t elementSize = 0, length = 0;
  void* buffer = nullptr;
  if (std::int16_t err = ReadCompressedBlock(&elementSize, &length, &buffer, stream, gFileByteOrder)) return err;
  if (length < 0) return kDamagedDataCode;
  // A longer block is cut at 82 bytes; a shorter one leaves the rest of the light as it was.
  if (length > 0) std::memcpy(light, buffer, static_cast<std::size_t>(length < kLightBlockBytes ? length : kLightBlockBytes));
  light[4 + kNamedItemNameLimit] = 0;  // a name always ends within its 32 bytes
  if (std::int16_t err = t.RealsAsStored(light + kLightPointsAt, 6)) return err;
  const bool sun = version >= 55, tail = version >= 60;
  if (sun) {
    // The sun record fills offsets 130 to 251: 8 bytes, three reals of 8 bytes and 90 more bytes,
    // 122 in all.
    Byte* s = light + kLightSunAt;
    std::int16_t err = t.Bytes(s, 8);
    if (!err) err = t.RealsAsStored(s + 8, 3);
    if (!err) err = t.Bytes(s + 32, 14 + 64 + 12);
    if (err) return err;
  }
  if (tail) {
    if (std::int16_t err = t.Bytes(light + kLightTailAt, 10)) return err;
  }
  if (FieldTransfer::BigEndian()) {
    // The record whole; a sun the version did not store keeps the bytes it had, and a
    // tail it did not store is made anew below.
    Byte kept[kLightTailAt - kLightSunAt];
    if (!sun) std::memcpy(kept, light + kLightSunAt, sizeof kept);
    SwapLightRecord(light);
    if (!sun) std::memcpy(light + kLightSunAt, kept, sizeof kept);
  }
  if (!sun) InitSunRecord(light + kLightSunAt);
  if (!tail) {
    // The ten bytes of the tail: a 16-bit word, then floats at 2 and 6.
    Put16(light + kLightTailAt, 1);
    PutF32(light + kLightTailAt + 2, 0.5f);
    PutF32(light + kLightTailAt + 6, 120.0f);
  }
  if (version <= 60) {
    // Done after the swap, since it compares values. The float at 58 is raised to at least half of
    // the one at 62: with 45 at 62, a stored 10 becomes 22.5 and a stored 30 stays.
    const float half = GetF32(light + 62) / 2;
    if (GetF32(light + 58) < half) PutF32(light + 58, half);
    PutF32(light + 66, 120.0f);
  }
  return 0;
}
