/*
 * Keeps tagged values for their holders as rings of links in a shared store. A ring number is 1
 * plus the index of its first link, below 1 when empty; a link names a value, and the value names
 * a tag position and an offset into a byte pool. Positions turn into codes and sizes through the
 * built-in tags or a caller's table. Setting overwrites a value or appends one, sharing adds a
 * link to the same value, and removing only unlinks, so the arrays do not shrink. A ring makes
 * sense only with its own store and tag table.
 */
#include "model/attributes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "model/arrays.h"
#include "model/objects.h"
#include "toolbox/memory.h"

AttributeTag* gAttributeTags = nullptr;

namespace {

// A stored value keeps its tag's position in this list, not its code, so reordering or inserting
// entries would change what existing values mean. The sizes are the bytes that setting and getting
// copy.
constexpr AttributeTag kBuiltInTags[kBuiltInTagCount] = {
    {kTagName, 32},        {kTagGhost, 1},         {kTagTransparent, 1}, {kTagColor, 2},
    {kTagSmoothing, 12},   {kTagTextureMap, 106},  {kTagLineWeight, 1},  {kTagLineStyle, 1},
    {kTagFaceSmoothing, 1}, {kTagShadow, 1},       {kTagTextureMapping, 82}, {kTagObjectFlags, 2},
    {kTagDecals, 2946},    {kTagFaceDecal, 4},
};

constexpr std::int32_t kLinkChunk = 10;
constexpr std::int32_t kValueChunk = 10;
constexpr std::int32_t kDataChunk = 128;

// Counts and rings may come from files and journals: every index is checked
// against what the arrays really hold before it is used.
std::int32_t linkCount(const AttributeStore* s) {
  return s->links ? std::max(0, std::min(s->lastLink + 1, s->linkCapacity)) : 0;
}
std::int32_t valueCount(const AttributeStore* s) {
  return s->values ? std::max(0, std::min(s->lastValue + 1, s->valueCapacity)) : 0;
}
std::int32_t dataCount(const AttributeStore* s) {
  return s->data ? std::max(0, std::min(s->lastData + 1, s->dataCapacity)) : 0;
}

bool validLink(const AttributeStore* s, std::int32_t i) { return i >= 0 && i < linkCount(s); }

// Whether appending after the last index stays inside each array.
bool countsSane(const AttributeStore* s) {
  auto sane = [](std::int32_t last, std::int32_t capacity) { return last == -1 || (last >= 0 && last < capacity); };
  return sane(s->lastLink, s->linkCapacity) && sane(s->lastValue, s->valueCapacity) &&
         sane(s->lastData, s->dataCapacity);
}

// Walks the links of a ring in order: at most as many as the store holds, stopping at a
// next link out of range; visit answers false to stop. Reading an attribute needs no
// memory, so that it can never fail for want of it.
template <class F>
void walkRing(AttributeRing ring, const AttributeStore* s, F visit) {
  const std::int32_t start = ring - 1;
  if (ring < 1 || !validLink(s, start)) return;
  // A damaged ring may circle without coming back to its start; this count ends the walk after as
  // many visits as there are links.
  const std::int32_t limit = linkCount(s);
  std::int32_t i = start, visited = 0;
  do {
    if (!visit(i)) return;
    // next is read after the visit and through s, so a visitor may grow the arrays even if they
    // move. A visitor that unlinks its own link would end the walk here, as next is then -1.
    const std::int32_t next = s->links[i].next;
    if (!validLink(s, next)) return;
    i = next;
  } while (i != start && ++visited < limit);
}

// The tag code of a link's value and the value's bytes; false when the link
// names no usable value (out of range, unknown tag, bytes beyond the pool).
bool linkValue(const AttributeStore* s, const AttributeTagTable* table, std::int32_t link, std::int32_t* tag,
               std::int16_t* size, std::int32_t* valueIndex) {
  std::int32_t v = s->links[link].value;
  if (v < 0 || v >= valueCount(s)) return false;
  const AttributeValue& value = s->values[v];
  std::int16_t sz = 0;
  std::int32_t code = TagAtPosition(table, value.tagPosition, &sz);
  if (code == 0 || sz < 0) return false;
  // The 64-bit sum keeps a huge offset from wrapping round to a small one that would pass.
  if (value.offset < 0 || static_cast<std::int64_t>(value.offset) + sz > dataCount(s)) return false;
  *tag = code;
  *size = sz;
  *valueIndex = v;
  return true;
}

// The first link of the ring whose value has the tag; -1 none.
std::int32_t findLink(AttributeRing ring, std::int32_t tag, const AttributeStore* s, const AttributeTagTable* table,
                      std::int32_t* valueIndex = nullptr, std::int16_t* size = nullptr) {
  // The first match in ring order wins. Links without a usable value are passed over, and
  // valueIndex and size stay unwritten when the answer is -1.
  std::int32_t found = -1;
  walkRing(ring, s, [&](std::int32_t link) {
    std::int32_t code;
    std::int16_t sz;
    std::int32_t v;
    if (!linkValue(s, table, link, &code, &sz, &v) || code != tag) return true;
    if (valueIndex) *valueIndex = v;
    if (size) *size = sz;
    found = link;
    return false;
  });
  return found;
}

std::int16_t growStore(void* pointer, std::int32_t last, std::int32_t* capacity, std::int32_t elementSize,
                       std::int32_t chunk, std::int32_t n) {
  // n comes back rounded to the chunk: 106 bytes after last 99 in a pool of 128 reach 205, so the
  // pool grows by 128 to 256.
  if (ChunkGrowthNeeded(last, *capacity, chunk, &n) == 0) return 0;
  if (n < 0) return 1;
  return GrowArray(pointer, capacity, elementSize, n);
}

}  // namespace

void BuildAttributeTagTable() {
  if (gAttributeTags) return;
  auto* table = reinterpret_cast<AttributeTag*>(NewPtr(sizeof kBuiltInTags));
  OSErr err = MemError();
  if (!table) FatalError(err, 245);
  std::memcpy(table, kBuiltInTags, sizeof kBuiltInTags);
  gAttributeTags = table;
}

std::int16_t LookupBuiltInTag(std::int32_t tag, std::int16_t* position) {
  for (std::int16_t i = 0; i < kBuiltInTagCount; ++i) {
    if (kBuiltInTags[i].tag == tag) {
      if (position) *position = i;
      return kBuiltInTags[i].size;
    }
  }
  if (position) *position = kBuiltInTagCount;
  return 0;
}

std::int16_t NewAttributeTagTable(AttributeTagTable** table) {
  auto* t = reinterpret_cast<AttributeTagTable*>(NewPtr(sizeof(AttributeTagTable)));
  if (!t || MemError() != noErr) return -1;
  t->last = -1;
  t->capacity = 0;
  t->entries = nullptr;
  *table = t;
  return 0;
}

std::int16_t InitAttributeTagTable(AttributeTagTable** table) { return NewAttributeTagTable(table); }

void FreeAttributeTagTable(AttributeTagTable** table) {
  if (!table || !*table) return;
  if ((*table)->entries) DisposePtr(reinterpret_cast<Ptr>((*table)->entries));
  DisposePtr(reinterpret_cast<Ptr>(*table));
  *table = nullptr;
}

// Built-in tags come first, so an entry of the same code in the table is never reached. They get
// negative positions and table entries count from 0: kTagColor, at index 3, becomes -1 - 3 = -4.
// Without a match the answer is 0 and position stays unwritten.
std::int16_t FindAttributeTag(const AttributeTagTable* table, std::int32_t tag, std::int16_t* position) {
  std::int16_t p;
  LookupBuiltInTag(tag, &p);
  if (p < kBuiltInTagCount) {
    *position = static_cast<std::int16_t>(-1 - p);
    return 1;
  }
  if (table && table->entries) {
    std::int16_t n = std::min(table->last, static_cast<std::int16_t>(table->capacity - 1));
    for (std::int16_t i = 0; i <= n; ++i) {
      if (table->entries[i].tag == tag) {
        *position = i;
        return 1;
      }
    }
  }
  return 0;
}

// Undoes the numbering of FindAttributeTag: -4 gives -1 + 4 = 3, kTagColor with size 2. A code of
// 0 stands for an unknown position, and size is then unwritten.
std::int32_t TagAtPosition(const AttributeTagTable* table, std::int16_t position, std::int16_t* size) {
  if (position < 0) {
    int p = -1 - position;
    if (p >= kBuiltInTagCount) return 0;
    *size = kBuiltInTags[p].size;
    return kBuiltInTags[p].tag;
  }
  if (!table || !table->entries || position > table->last || position >= table->capacity) return 0;
  *size = table->entries[position].size;
  return table->entries[position].tag;
}

// Frees nothing, so a store that already holds blocks has to go through FreeAttributeStore
// instead.
void InitAttributeStore(AttributeStore* store) {
  store->lastLink = -1;
  store->linkCapacity = 0;
  store->links = nullptr;
  store->lastValue = -1;
  store->valueCapacity = 0;
  store->values = nullptr;
  store->lastData = -1;
  store->dataCapacity = 0;
  store->data = nullptr;
}

void FreeAttributeStore(AttributeStore* store) {
  if (store->links) DisposePtr(reinterpret_cast<Ptr>(store->links));
  if (store->values) DisposePtr(reinterpret_cast<Ptr>(store->values));
  if (store->data) DisposePtr(reinterpret_cast<Ptr>(store->data));
  // Rings held elsewhere keep their numbers. Walks over the emptied store stop at once, but the
  // numbers would match again once new links take those indices, so holders need resetting.
  InitAttributeStore(store);
}

std::int16_t GrowAttributeLinks(AttributeStore* store, std::int32_t n) {
  return growStore(&store->links, store->lastLink, &store->linkCapacity, sizeof(AttributeLink), kLinkChunk, n);
}

std::int16_t GrowAttributeValues(AttributeStore* store, std::int32_t n) {
  return growStore(&store->values, store->lastValue, &store->valueCapacity, sizeof(AttributeValue), kValueChunk, n);
}

std::int16_t GrowAttributeData(AttributeStore* store, std::int32_t n) {
  return growStore(&store->data, store->lastData, &store->dataCapacity, 1, kDataChunk, n);
}

std::int16_t AppendAttributeLink(std::int32_t* head, AttributeStore* store) {
  std::int32_t h = *head;
  // head is a link index or -1, not a ring number. The head's previous link is checked too,
  // because it is written below.
  if (h != -1 && (!validLink(store, h) || !validLink(store, store->links[h].previous))) return -1;
  if (!countsSane(store)) return -1;  // a damaged count: never write past an array
  if (GrowAttributeLinks(store, 1)) return -1;
  std::int32_t i = ++store->lastLink;
  AttributeLink& link = store->links[i];
  // The link names no value until the caller fills it in; linkValue passes over it meanwhile.
  link.value = -1;
  if (h == -1) {
    link.previous = link.next = i;
    *head = i;
    return 0;
  }
  // The new link goes between the last link and the head, so the head stays first. With links 4
  // and 7 in the ring and 9 new, 7 gets next 9, 9 gets previous 7 and next 4, and 4 gets previous
  // 9.
  std::int32_t last = store->links[h].previous;
  link.previous = last;
  link.next = h;
  store->links[last].next = i;
  store->links[h].previous = i;
  return 0;
}

std::int16_t SetAttribute(AttributeRing* ring, std::int32_t tag, AttributeStore* store,
                          const AttributeTagTable* tagTable, const void* data) {
  std::int32_t v;
  std::int16_t size;
  if (findLink(*ring, tag, store, tagTable, &v, &size) >= 0) {
    // The bytes change in place, so every holder that shares this value sees the new ones. For a
    // tag not yet set, data must not point into this store's pool, since growing may move the pool
    // before the copy.
    std::memmove(store->data + store->values[v].offset, data, static_cast<std::size_t>(size));
    return 0;
  }
  std::int16_t position;
  if (!FindAttributeTag(tagTable, tag, &position)) return attrUnknownTag;
  TagAtPosition(tagTable, position, &size);
  if (size < 0) return attrUnknownTag;
  if (!countsSane(store)) return attrNoMemory;
  // Room for the value, its bytes and its link first, so a failure changes nothing.
  if (GrowAttributeValues(store, 1) || GrowAttributeData(store, size) || GrowAttributeLinks(store, 1))
    return attrNoMemory;
  std::int32_t head = *ring - 1;
  if (*ring < 1) head = -1;
  // Room for the link is already there, so this fails only when the ring's head or its previous
  // link is out of range, and nothing has been added by then.
  if (AppendAttributeLink(&head, store)) return attrNoMemory;
  std::int32_t value = ++store->lastValue;
  // The bytes start just past the last used one: with lastData 31, a 2-byte value gets offset 32
  // and lastData becomes 33.
  store->values[value] = {1, position, store->lastData + 1};
  if (size > 0) std::memcpy(store->data + store->lastData + 1, data, static_cast<std::size_t>(size));
  store->lastData += size;
  store->links[store->lastLink].value = value;
  if (*ring < 1) *ring = head + 1;
  return 0;
}

std::int16_t GetAttribute(AttributeRing ring, std::int32_t tag, const AttributeStore* store,
                          const AttributeTagTable* tagTable, void* out) {
  std::int32_t v;
  std::int16_t size;
  if (findLink(ring, tag, store, tagTable, &v, &size) < 0) return attrTagNotSet;
  // out needs room for the tag's full size; it stays unwritten when the tag is not set.
  std::memcpy(out, store->data + store->values[v].offset, static_cast<std::size_t>(size));
  return 0;
}

std::int16_t RemoveAttribute(AttributeRing* ring, std::int32_t tag, AttributeStore* store,
                             const AttributeTagTable* tagTable) {
  if (*ring < 1) return attrUnknownTag;
  // One matching link unlinked at a time, the ring walked afresh each time: removing
  // needs no memory either.
  for (std::int32_t round = linkCount(store); round >= 0; --round) {
    std::int32_t i = -1;
    walkRing(*ring, store, [&](std::int32_t link) {
      std::int32_t code, v;
      std::int16_t size;
      if (!linkValue(store, tagTable, link, &code, &size, &v) || code != tag) return true;
      i = link;
      return false;
    });
    if (i < 0) break;
    AttributeLink& link = store->links[i];
    if (link.next == i && link.previous == i) {
      *ring = 0;
    } else {
      // A ring that starts at the removed link has to move on: with links 2, 5 and 8 and ring 3,
      // removing link 2 leaves ring 6.
      if (*ring - 1 == i) *ring = link.next + 1;
      if (validLink(store, link.previous)) store->links[link.previous].next = link.next;
      if (validLink(store, link.next)) store->links[link.next].previous = link.previous;
    }
    // Both ends at -1 mark the link as removed, which AttributeShareState tests for. Its value
    // index stays, and so do the value and its bytes, even when the count falls to 0.
    link.previous = link.next = -1;
    store->values[link.value].refCount -= 1;
  }
  return 0;
}

// Adds a link to the source's value at the end of the target's ring, so both rings must lie in
// this store. A value of the same tag that the target already has is not replaced: its link comes
// first, and findLink goes on finding it.
std::int16_t ShareAttribute(AttributeRing sourceRing, AttributeRing* targetRing, std::int32_t tag,
                            AttributeStore* store, const AttributeTagTable* tagTable) {
  if (sourceRing < 1) return attrDiffers;
  std::int32_t v;
  if (findLink(sourceRing, tag, store, tagTable, &v) < 0) return attrTagNotSet;
  std::int16_t position;
  if (!FindAttributeTag(tagTable, tag, &position)) return attrUnknownTag;
  std::int32_t head = *targetRing < 1 ? -1 : *targetRing - 1;
  if (AppendAttributeLink(&head, store)) return attrNoMemory;
  store->links[store->lastLink].value = v;
  store->values[v].refCount += 1;
  if (*targetRing < 1) *targetRing = head + 1;
  return 0;
}

std::int16_t AttributeShareState(AttributeRing ring, std::int32_t tag, const AttributeStore* store,
                                 const AttributeTagTable* tagTable) {
  std::int32_t v;
  std::int32_t link = findLink(ring, tag, store, tagTable, &v);
  if (link < 0 || store->values[v].refCount < 2) return 0;
  // A lower live link to the same value gives 2, otherwise this link is the first one and gives 1.
  // With a value held by links 2 and 6, the ring through 2 answers 1 and the ring through 6
  // answers 2.
  for (std::int32_t i = 0; i < link; ++i) {
    const AttributeLink& l = store->links[i];
    bool removed = l.previous == -1 && l.next == -1;
    if (!removed && l.value == v) return 2;
  }
  return 1;
}

// Value indices are compared, not bytes: two equal values stored separately do not count as
// shared.
std::int16_t HoldersShareAttribute(AttributeRing ringA, AttributeRing ringB, std::int32_t tag,
                                   const AttributeStore* store, const AttributeTagTable* tagTable) {
  std::int32_t v;
  if (findLink(ringA, tag, store, tagTable, &v) < 0) return 0;
  bool shared = false;
  walkRing(ringB, store, [&](std::int32_t link) {
    shared = store->links[link].value == v;
    return !shared;
  });
  return shared ? 1 : 0;
}

// The target gets values of its own, not shared ones, and its value of a copied tag is
// overwritten. The first error ends the walk, and what was set before it stays.
std::int16_t CopyAttributes(AttributeRing sourceRing, const AttributeStore* sourceStore,
                            const AttributeTagTable* sourceTable, AttributeRing* targetRing,
                            AttributeStore* targetStore, const AttributeTagTable* targetTable, std::int32_t tag) {
  // The source's links are walked by index and each value read into a buffer of the
  // call's own: setting may move the arrays when both stores are one (the source's ring
  // is not touched), and nothing but the setting itself may need memory.
  static std::uint8_t bytes[1 << 15];
  std::int16_t err = 0;
  walkRing(sourceRing, sourceStore, [&](std::int32_t link) {
    std::int32_t code, v;
    std::int16_t size;
    if (!linkValue(sourceStore, sourceTable, link, &code, &size, &v)) return true;
    if (tag != kTagAll && code != tag) return true;
    // A 16-bit size is at most 32767, so the value fits the 32768 bytes of the buffer.
    std::memcpy(bytes, sourceStore->data + sourceStore->values[v].offset, static_cast<std::size_t>(size));
    err = SetAttribute(targetRing, code, targetStore, targetTable, bytes);
    return err == 0;
  });
  return err;
}

// Picks the first usable value of ring A that passes tag, then holds its bytes against the values
// of ring B with the same code and size. 0 means that no difference was found, also when either
// ring has no such value.
std::int16_t CompareAttributes(AttributeRing ringA, const AttributeStore* storeA, const AttributeTagTable* tableA,
                               AttributeRing ringB, const AttributeStore* storeB, const AttributeTagTable* tableB,
                               std::int32_t tag) {
  std::int32_t codeA = 0, valueA = -1;
  std::int16_t sizeA = 0;
  std::int16_t answer = 0;
  walkRing(ringA, storeA, [&](std::int32_t link) {
    std::int32_t v = storeA->links[link].value;
    // A position from 0 up can be read only through a table, so without one the answer is
    // attrUnknownTag. Built-in positions are negative and need no table.
    if (v >= 0 && v < valueCount(storeA) && storeA->values[v].tagPosition >= 0 && !tableA) {
      answer = attrUnknownTag;
      return false;
    }
    std::int32_t code;
    std::int16_t size;
    if (!linkValue(storeA, tableA, link, &code, &size, &v) || (tag != kTagAll && code != tag)) return true;
    codeA = code;
    sizeA = size;
    valueA = v;
    return false;
  });
  if (answer || valueA < 0) return answer;
  const std::uint8_t* bytesA = storeA->data + storeA->values[valueA].offset;
  walkRing(ringB, storeB, [&](std::int32_t link) {
    std::int32_t v = storeB->links[link].value;
    if (v >= 0 && v < valueCount(storeB) && storeB->values[v].tagPosition >= 0 && !tableB) {
      answer = attrUnknownTag;
      return false;
    }
    std::int32_t code;
    std::int16_t size;
    if (!linkValue(storeB, tableB, link, &code, &size, &v)) return true;
    if (code != codeA || size != sizeA) return true;
    if (std::memcmp(bytesA, storeB->data + storeB->values[v].offset, static_cast<std::size_t>(size)) != 0) {
      answer = attrDiffers;
      return false;
    }
    return true;
  });
  return answer;
}

// The lowest face keeps the ring: rings 4, 4 and 7 become 4, 0 and 7, and the answer is 1. Two
// faces on one ring number would disturb each other, since removing the first link moves only one
// face's number on. The links and the values' counts are not touched.
std::int32_t ClearDuplicateFaceRings(ObjectRecord* object) {
  std::int32_t cleared = 0;
  std::int32_t faces = std::min(object->lastFace + 1, object->faceCapacity);
  for (std::int32_t i = 0; i < faces; ++i) {
    AttributeRing r = object->faces[i].ring;
    if (r == 0) continue;
    for (std::int32_t j = i + 1; j < faces; ++j) {
      if (object->faces[j].ring == r) {
        object->faces[j].ring = 0;
        ++cleared;
      }
    }
  }
  return cleared;
}
