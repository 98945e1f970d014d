/*
 * Keeps lists of named records in which a record's slot never changes while its place in the user
 * order can. Appending copies records into new slots at the end. Nearly every other operation goes
 * through one relinking routine and one bounded chain walk, so removed slots drop out of searches,
 * counts and sorting. The owner's callbacks do what depends on the record type: growing,
 * disposing, copying, comparing, and rewriting the references objects hold. A paste appends first
 * and merges afterwards: the merge needs the last item and object indexes from before the append,
 * and settles each clash by dropping, replacing or renaming.
 */
#include "model/namedlists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "model/arrays.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/win32/strings.h"
#include "toolbox/dialogs.h"
#include "toolbox/memory.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"

// Idle state. AskNameConflict fills it just for the time its dialog runs, so a null list means
// that no question is open.
NameConflictRequest gNameConflict = {nullptr, -1, -1, 0, 0};

namespace {

constexpr std::int16_t kCommonStrings = 2048;
constexpr std::int16_t kCopyWordIndex = 95;
constexpr std::int16_t kUnnamedIndex = 96;

// GetIndString delivers a Pascal string: byte 0 holds the length and the characters start at byte
// 1, with no closing zero to rely on.
std::string ListString(std::int16_t listId, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, listId, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The bound is lastIndex, not capacity: a slot that has been allocated but not yet counted is out
// of range, so lastIndex must be raised before the slot can be linked.
bool InRange(const NamedList* list, std::int16_t index) { return index >= 0 && index <= list->lastIndex; }

// Walks the user order from the first item; visit answers false to stop. The
// walk is bounded by the number of items, so a damaged chain cannot loop.
template <class Visit>
void WalkChain(const NamedList* list, Visit visit) {
  if (!list || !list->items) return;
  std::int16_t i = list->firstItem;
  for (std::int32_t steps = 0; InRange(list, i) && steps <= list->lastIndex; ++steps) {
    // The link is read before the visit, so the walk goes on correctly even if the visitor changes
    // this item's links.
    std::int16_t next = NamedItemAt(list, i)->next;
    if (!visit(i)) return;
    i = next;
  }
}

// Cuts the name at 31 characters and always writes the closing zero, so the destination needs 32
// bytes.
void SetName(char* destination, const char* name) {
  std::size_t n = strnlen(name, kNamedItemNameLimit);
  std::memcpy(destination, name, n);
  destination[n] = 0;
}

// A live item other than skip with exactly this name, from index lowest up to highest; -1 none.
std::int16_t FindName(const NamedList* list, const char* name, std::int16_t lowest, std::int16_t highest,
                      std::int16_t skip) {
  std::int16_t found = -1;
  // Going through the chain rather than the array keeps the name left in a removed slot from
  // blocking its reuse. With several matches the first in user order wins, not the lowest index.
  // The comparison is case-sensitive.
  WalkChain(list, [&](std::int16_t i) {
    if (i < lowest || i > highest || i == skip) return true;
    if (win32::lstrcmpA(NamedItemAt(list, i)->name, name) == 0) {
      found = i;
      return false;
    }
    return true;
  });
  return found;
}

// Releases what the item owns through the callback. The slot and its links are not touched here,
// so unlinking is a separate step for the caller.
void Dispose(NamedList* list, std::int16_t i) {
  if (list->callbacks.dispose) list->callbacks.dispose(NamedItemAt(list, i));
}

// Copies a source item over a destination item (deep when the list has a copy callback).
std::int16_t CopyItem(const NamedList* source, std::int16_t from, NamedList* destination, std::int16_t to) {
  const void* s = NamedItemAt(source, from);
  void* d = NamedItemAt(destination, to);
  if (source->callbacks.copy) return source->callbacks.copy(s, d);
  // The plain copy takes the whole record, header included, so the destination ends up with the
  // source's links. A caller that places the item in another chain has to reset them.
  std::memcpy(d, s, static_cast<std::size_t>(source->itemSize));
  return 0;
}

// The grow callback comes from owner, which may be a different list from the one that grows. Zero
// or a negative n is a success with nothing to do, so callers can pass a plain difference of
// sizes.
std::int16_t Grow(const NamedList* owner, NamedList* list, std::int16_t n) {
  if (n <= 0) return 0;
  NamedListGrowProc grow = owner->callbacks.grow ? owner->callbacks.grow : GrowNamedListStorage;
  return grow(list, n, 1);
}

// The length has to fit in one byte, hence the cut at 255 characters.
std::string ToPascal(const std::string& text) {
  std::string p = text.size() > 255 ? text.substr(0, 255) : text;
  return std::string(1, static_cast<char>(p.size())) + p;
}

// Replaces each "%s" of the format in turn with the arguments given; the
// format is program text, but the arguments may be the user's names, so they
// are never read as a format themselves.
std::string FormatMessage(const std::string& format, const char* a0, const char* a1, const char* a2) {
  const char* args[3] = {a0, a1, a2};
  std::string out;
  int next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      // A null argument inserts nothing but still uses up its place, so later arguments keep their
      // positions. A fourth "%s" disappears from the text.
      if (next < 3 && args[next]) out += args[next];
      ++next;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// Calls replace for the objects first to last, both inclusive. The range is clipped to the objects
// the window has, so INT32_MAX serves as "to the end". A missing callback, window or object array
// means nothing is done.
void ForEachObject(std::int16_t window, std::int32_t first, std::int32_t last, void (*replace)(ObjectRecord*, std::int16_t, std::int16_t, std::int16_t),
                   std::int16_t a, std::int16_t b, std::int16_t mode) {
  if (!replace || window < 0 || !gWindowRecords || window >= gWindowSlotCount) return;
  ProjectModel& project = gWindowRecords[window].project;
  if (!project.objects || !project.lastObject) return;
  std::int32_t lastObject = *project.lastObject;
  if (project.objectCapacity && lastObject >= *project.objectCapacity) lastObject = *project.objectCapacity - 1;
  for (std::int32_t o = first < 0 ? 0 : first; o <= last && o <= lastObject; ++o) replace(&project.objects[o], a, b, mode);
}

}  // namespace

bool NamedItemIsLive(const NamedList* list, std::int16_t index) {
  if (!list || !list->items || !InRange(list, index)) return false;
  const NamedItemHeader* item = NamedItemAt(list, index);
  // A sole item has both links -1, exactly like a removed one. Only firstItem tells the two apart.
  return item->previous != -1 || item->next != -1 || index == list->firstItem;
}

// Overwrites the fields without releasing anything, so a list that already owns items must go
// through DisposeNamedList instead.
void InitNamedList(NamedList* list, std::int32_t itemSize, const NamedListCallbacks* callbacks) {
  list->lastIndex = -1;
  list->capacity = 0;
  list->firstItem = -1;
  list->lastItem = -1;
  list->items = nullptr;
  list->currentItem = -1;
  list->itemSize = itemSize;
  if (callbacks)
    list->callbacks = *callbacks;
  else
    list->callbacks = NamedListCallbacks{};
}

void DisposeNamedList(NamedList* list) {
  if (list->items) {
    // Removed slots are passed to the callback as well, although DeleteNamedItem has already
    // disposed them, so a dispose callback must tolerate a second call on the same item.
    for (std::int16_t i = 0; i <= list->lastIndex && i < list->capacity; ++i) Dispose(list, i);
    DisposePtr(reinterpret_cast<Ptr>(list->items));
  }
  // The callbacks and item size outlive the reset, so the emptied list can be filled again without
  // being set up anew.
  NamedListCallbacks callbacks = list->callbacks;
  InitNamedList(list, list->itemSize, &callbacks);
}

// Makes room for n more items and returns 0, or reports a memory error and returns -1 with
// lastIndex and capacity unchanged. The array may move, so pointers obtained from NamedItemAt must
// be fetched again after a growth.
std::int16_t GrowNamedListStorage(NamedList* list, std::int16_t n, std::int16_t chunk) {
  std::int16_t grow = n;
  if (!ChunkGrowthNeeded16(list->lastIndex, list->capacity, chunk, &grow)) return 0;
  if (grow <= 0) {  // the 16-bit limit: gInternalLimitFlag is set
    ReportMemoryError(-1, n);
    return -1;
  }
  // The sum is formed in 32 bits because capacity is a 16-bit field: the limit has to be tested
  // before the value is narrowed back.
  std::int32_t capacity = list->capacity;
  std::int32_t wanted = capacity + grow;
  if (wanted >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    ReportMemoryError(-1, n);
    return -1;
  }
  if (EnsureArrayCapacity(&list->items, &capacity, list->itemSize, wanted, 1) != 0 || capacity < wanted) {
    ReportMemoryError(-1, n);
    return -1;
  }
  // Only the added slots are cleared, from the old capacity on, which is why list->capacity is
  // updated after this step. A copy callback thus finds zeros in a slot that has never been used.
  std::memset(list->items + static_cast<std::int64_t>(list->capacity) * list->itemSize, 0,
              static_cast<std::size_t>(capacity - list->capacity) * static_cast<std::size_t>(list->itemSize));
  list->capacity = static_cast<std::int16_t>(capacity);
  return 0;
}

// Makes destination a slot-for-slot copy, so an index means the same item in both lists. Copying
// and growing use the source's callbacks, disposing uses the destination's, so both lists must
// hold the same kind of record.
std::int16_t CopyNamedList(const NamedList* source, NamedList* destination) {
  std::int16_t oldLast = destination->lastIndex;
  // Growth comes first, so running out of memory leaves the destination's items alone. With source
  // lastIndex 4 and destination lastIndex 1 it asks for 3 slots; a shorter source gives a negative
  // number and no growth.
  if (Grow(source, destination, static_cast<std::int16_t>(source->lastIndex - destination->lastIndex)) != 0)
    return -1;
  // Surplus items go while lastIndex still covers them, because RelinkNamedItem ignores an index
  // beyond it.
  for (std::int16_t i = static_cast<std::int16_t>(source->lastIndex + 1); i <= oldLast; ++i) {
    RelinkNamedItem(destination, i, -1, kRelinkUnlinkFirst);
    Dispose(destination, i);
  }
  for (std::int16_t i = 0; i <= source->lastIndex; ++i) {
    if (i <= oldLast) Dispose(destination, i);
    // A removed source item is copied as plain bytes, which keeps its slot without running the
    // copy callback on disposed contents. For live items the callback must carry the links over
    // too, since the source's firstItem and lastItem are taken as they are below.
    if (!NamedItemIsLive(source, i) || !source->callbacks.copy) {
      std::memcpy(NamedItemAt(destination, i), NamedItemAt(source, i), static_cast<std::size_t>(source->itemSize));
    } else {
      std::int16_t err = source->callbacks.copy(NamedItemAt(source, i), NamedItemAt(destination, i));
      if (err != 0) {
        // What was copied so far stays, with the chain of the source's first items.
        destination->lastIndex = i > oldLast ? static_cast<std::int16_t>(i - 1) : oldLast;
        return err;
      }
    }
  }
  destination->lastIndex = source->lastIndex;
  destination->firstItem = source->firstItem;
  destination->lastItem = source->lastItem;
  destination->currentItem = source->currentItem;
  return 0;
}

std::int16_t AppendNamedListItems(const NamedList* source, NamedList* destination, const std::uint8_t* mask) {
  // Counting first allows a single growth for the whole batch, before anything is copied.
  std::int16_t count = 0;
  for (std::int16_t i = 0; i <= source->lastIndex; ++i)
    if (!mask || mask[i]) ++count;
  if (count == 0) return 0;
  if (Grow(source, destination, count) != 0) return -1;
  for (std::int16_t i = 0; i <= source->lastIndex; ++i) {
    if (mask && !mask[i]) continue;
    auto to = static_cast<std::int16_t>(destination->lastIndex + 1);
    std::int16_t err = CopyItem(source, i, destination, to);
    // lastIndex is raised only after a successful copy, so the failed slot stays outside the list.
    // Items appended earlier remain; DropNamedItemsAfter with the old lastIndex takes them out
    // again.
    if (err != 0) return err;
    destination->lastIndex = to;
    NamedItemHeader* item = NamedItemAt(destination, to);
    // The copied links are indexes into the source's chain and would point at unrelated items
    // here. In an empty destination lastItem is -1, and the relink then makes this item the whole
    // chain.
    item->previous = -1;
    item->next = -1;
    // A removed item keeps its slot, so that references shifted by the merge
    // still line up, but it does not come back into the user order.
    if (NamedItemIsLive(source, i)) RelinkNamedItem(destination, to, destination->lastItem, kRelinkAfter);
  }
  return 0;
}

// Unlinks before disposing, and moves currentItem to a neighbour if it was among those dropped.
// Capacity stays, so the slots are used again by the next append. Any last below -1 empties the
// list.
void DropNamedItemsAfter(NamedList* list, std::int16_t last) {
  if (!list || !list->items) return;
  for (std::int16_t i = list->lastIndex; i > last && i >= 0; --i) {
    if (NamedItemIsLive(list, i)) RelinkNamedItem(list, i, -1, kRelinkUnlinkFirst);
    Dispose(list, i);
  }
  if (list->lastIndex > last) list->lastIndex = last < -1 ? -1 : last;
}

// Does all chain surgery: unlink alone, insert alone, or both as a move. Of the three places,
// Before wins over After and After over ByName; other counts for the first two only. Inserting
// without kRelinkUnlinkFirst expects an item that is not in the chain, since its old neighbours
// are not repaired.
void RelinkNamedItem(NamedList* list, std::int16_t item, std::int16_t other, std::int16_t flags) {
  if (!list || !list->items || item < 0 || item == other || item > list->lastIndex) return;
  const bool inserting = (flags & (kRelinkBefore | kRelinkAfter | kRelinkByName)) != 0;
  std::int16_t savedCurrent = list->currentItem;
  NamedItemHeader* it = NamedItemAt(list, item);
  if (flags & kRelinkUnlinkFirst) {
    std::int16_t previous = it->previous, next = it->next;
    if (item == list->firstItem) list->firstItem = next;
    if (item == list->lastItem) list->lastItem = previous;
    // A removed current item hands over to the next one, or to the previous one at the tail. The
    // restore at the end undoes this for a move, so a moved item stays current.
    if (item == list->currentItem) list->currentItem = next != -1 ? next : previous;
    if (InRange(list, previous)) NamedItemAt(list, previous)->next = next;
    if (InRange(list, next)) NamedItemAt(list, next)->previous = previous;
    it->previous = -1;
    it->next = -1;
  }
  if (!inserting) return;

  std::int16_t place = -1;
  bool before = true;
  if (flags & kRelinkBefore) {
    place = other;
  } else if (flags & kRelinkAfter) {
    place = other;
    before = false;
  } else {
    // Names are compared in lower case, with only A to Z folded. The item goes before the first
    // name that is greater: "bolt" put into "Anchor", "Cable" lands before "Cable". An equal name
    // is not greater, so the item goes behind its equals.
    char key[kNamedItemNameSize];
    SetName(key, it->name);
    for (char* c = key; *c; ++c)
      if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    std::int16_t walked = -1;
    WalkChain(list, [&](std::int16_t i) {
      if (i == item) return true;
      char name[kNamedItemNameSize];
      SetName(name, NamedItemAt(list, i)->name);
      for (char* c = name; *c; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
      walked = i;
      if (win32::lstrcmpA(name, key) > 0) {
        place = i;
        return false;
      }
      return true;
    });
    // No name was greater, so the item follows the last one walked. If nothing was walked either,
    // place stays -1 and the item becomes the only one.
    if (place == -1 && walked != -1) {
      place = walked;
      before = false;
    }
  }

  // This replaces both ends of the chain, so Before or After with other -1 is meant for an empty
  // chain; otherwise the items already linked would lose their head.
  if (!InRange(list, place)) {
    list->firstItem = item;
    list->lastItem = item;
    it->previous = -1;
    it->next = -1;
  } else if (before) {
    NamedItemHeader* p = NamedItemAt(list, place);
    // The old neighbour is read from p and pointed at the item before p->previous is overwritten;
    // the other way round that neighbour would be lost.
    it->previous = p->previous;
    if (InRange(list, p->previous)) NamedItemAt(list, p->previous)->next = item;
    p->previous = item;
    it->next = place;
    if (place == list->firstItem) list->firstItem = item;
  } else {
    NamedItemHeader* p = NamedItemAt(list, place);
    it->next = p->next;
    if (InRange(list, p->next)) NamedItemAt(list, p->next)->previous = item;
    p->next = item;
    it->previous = place;
    if (place == list->lastItem) list->lastItem = item;
  }
  if (flags & kRelinkUnlinkFirst) list->currentItem = savedCurrent;
}

// Turns a slot index into a zero-based place in the user order, or -1 for an item that is not in
// the chain. NamedItemAtPosition is the inverse.
std::int16_t FindNamedItemPosition(const NamedList* list, std::int16_t item) {
  std::int16_t position = 0, found = -1;
  WalkChain(list, [&](std::int16_t i) {
    if (i == item) {
      found = position;
      return false;
    }
    ++position;
    return true;
  });
  return found;
}

std::int16_t NamedItemAtPosition(const NamedList* list, std::int16_t position) {
  std::int16_t at = 0, found = -1;
  WalkChain(list, [&](std::int16_t i) {
    if (at++ == position) {
      found = i;
      return false;
    }
    return true;
  });
  return found;
}

// Counts chained items only, so the result falls below lastIndex + 1 once something has been
// removed.
std::int16_t CountNamedItems(const NamedList* list) {
  std::int16_t n = 0;
  WalkChain(list, [&](std::int16_t) {
    ++n;
    return true;
  });
  return n;
}

void SortNamedList(NamedList* list) {
  std::int16_t current = list->currentItem;
  // One pass is enough. After its turn an item has nothing greater in front of it, and later
  // insertions keep that true because each goes before the first greater name. The loop runs over
  // slots, which do not move, rather than over the chain it is changing.
  for (std::int16_t i = 0; i <= list->lastIndex; ++i)
    if (NamedItemIsLive(list, i)) RelinkNamedItem(list, i, -1, kRelinkUnlinkFirst | kRelinkByName);
  list->currentItem = current;
}

std::int16_t NamedItemExists(const NamedList* list, const char* name) {
  return FindName(list, name, 0, list->lastIndex, -1) != -1 ? 1 : 0;
}

std::int16_t FindNamedItemConflict(const NamedList* list, const void* candidate, std::int16_t lowest,
                                   std::int16_t highest, std::int16_t skip, std::int16_t checkParameters,
                                   std::int16_t* status) {
  // status is input as well as output. A non-zero value on entry asks for the item with equal
  // parameters to be preferred over the one with the equal name, so it has to be read before the
  // reset.
  const bool prefer = *status != 0;
  *status = kNoConflict;
  // A highest below lowest, or beyond the end, means up to the last item.
  if (highest < lowest || highest > list->lastIndex) highest = list->lastIndex;
  const char* name = static_cast<const NamedItemHeader*>(candidate)->name;
  std::int16_t parameterMatch = -1, nameMatch = -1;
  WalkChain(list, [&](std::int16_t i) {
    if (i < lowest || i > highest || i == skip) return true;
    const NamedItemHeader* item = NamedItemAt(list, i);
    if (checkParameters && list->callbacks.equal && list->callbacks.equal(item, candidate)) {
      parameterMatch = i;
      if (*status == kNoConflict) *status = kSameParameters;
    }
    // A name match outranks an earlier parameter match. The walk goes on after either and stops
    // early only at an item that matches both ways.
    if (win32::lstrcmpA(item->name, name) == 0) {
      nameMatch = i;
      *status = parameterMatch == i ? kSameNameAndParameters : kSameName;
    }
    return *status != kSameNameAndParameters;
  });
  if (*status == kSameParameters) return parameterMatch;
  // Suppose item 2 has the parameters and item 5 the name. Normally the answer is 5 with
  // kSameName; with the preference it is 2, reported as kSameNameAndParameters although its name
  // differs.
  if (*status == kSameName && prefer && parameterMatch != -1) {
    *status = kSameNameAndParameters;
    return parameterMatch;
  }
  return nameMatch;
}

std::int16_t FindNamedItemConflictFrom(const NamedList* list, const void* candidate, std::int16_t lowest,
                                       std::int16_t skip, std::int16_t checkParameters, std::int16_t* status) {
  return FindNamedItemConflict(list, candidate, lowest, list->lastIndex, skip, checkParameters, status);
}

// With the word "Copy", "Door" becomes "Door Copy", then "Door Copy 2", then "Door Copy 3". The
// name is rewritten in place and not checked against any list.
void MakeCopyName(char* name) {
  std::string word = ListString(kCommonStrings, kCopyWordIndex);
  if (word.empty()) word = "Copy";
  const std::string marker = " " + word;
  std::string text = name;
  std::size_t at = text.find(marker);
  std::string result;
  if (at == std::string::npos) {
    if (text.size() + marker.size() > static_cast<std::size_t>(kNamedItemNameLimit))
      text.resize(kNamedItemNameLimit > marker.size() ? kNamedItemNameLimit - marker.size() : 0);
    result = text + marker;
  } else {
    std::size_t behind = at + marker.size();
    // A bare marker counts as copy 1, so the next is 2. The same holds when no usable number
    // follows: "Door Copy of X" becomes "Door Copy 2", and the text behind the marker is dropped.
    long number = 1;
    std::string head;
    if (behind < text.size()) {
      head = text.substr(0, behind + 1);  // through the character skipped (the blank)
      const char* digits = text.c_str() + behind + 1;
      char* end = nullptr;
      long n = std::strtol(digits, &end, 10);
      if (end != digits && n > 0 && n < 32767) number = n;
    } else {
      head = text + " ";
    }
    std::string tail = std::to_string(number + 1);
    // Keep the whole within the name's size: the text before the marker gives way.
    std::size_t keep = head.size() - at;  // marker and the character after it
    // For 24 characters followed by " Copy 9" the marker starts at 24, head has 30 characters and
    // the tail is "10", making 32. With keep 6 the room is 31 - 6 - 2 = 23, so one character of
    // the text goes and the result is exactly 31 long.
    if (head.size() + tail.size() > static_cast<std::size_t>(kNamedItemNameLimit)) {
      std::size_t room = kNamedItemNameLimit > keep + tail.size() ? kNamedItemNameLimit - keep - tail.size() : 0;
      head = head.substr(0, room) + head.substr(at);
    }
    result = head + tail;
  }
  if (result.size() > static_cast<std::size_t>(kNamedItemNameLimit)) result.resize(kNamedItemNameLimit);
  std::memcpy(name, result.c_str(), result.size() + 1);
}

// Mode 2 numbers a base name from the string list, mode 3 numbers the name passed in, and both do
// so even if that name was free. Any other mode leaves a free name alone and otherwise applies
// MakeCopyName until it is. skip is the item being named; name may be that item's own field, which
// must not count as a clash.
void MakeUniqueName(const NamedList* list, char* name, std::int16_t skip, std::int16_t nameListId,
                    std::int16_t nameIndex, std::int16_t mode) {
  std::string base;
  std::int32_t count = 0;
  if (mode == 2) {
    base = nameListId > 0 && nameIndex > 0 ? ListString(nameListId, nameIndex)
                                           : ListString(kCommonStrings, kUnnamedIndex);
    // Numbering starts after the number of live items: with four of them the first try is 5, which
    // avoids testing the low numbers that are probably taken.
    count = CountNamedItems(list);
  } else if (mode == 3) {
    base = name;
  } else {
    for (int guard = 0; guard < 32768 && FindName(list, name, 0, list->lastIndex, skip) != -1; ++guard)
      MakeCopyName(name);
    return;
  }
  do {
    ++count;
    int digits = static_cast<int>(std::to_string(count).size());
    // Base, blank and digits together must stay within 31 characters: with a two-digit number the
    // base is cut to 28, and 28 + 1 + 2 = 31.
    if (static_cast<int>(base.size()) > 30 - digits) base.resize(static_cast<std::size_t>(30 - digits));
    std::string candidate = base + " " + std::to_string(count);
    std::memcpy(name, candidate.c_str(), candidate.size() + 1);
  } while (count < 32767 && FindName(list, name, 0, list->lastIndex, skip) != -1);
}

std::int16_t CheckNewItemName(const NamedList* list, std::int16_t nameListId, std::int16_t nameIndex,
                              std::int16_t item, const char* name) {
  // A null name means checking the name the item already has. The item itself is left out of the
  // duplicate search below, so keeping its own name passes.
  if (!name && InRange(list, item) && list->items) name = NamedItemAt(list, item)->name;
  if (!name) return -1;
  std::size_t length = std::strlen(name);
  if (length > static_cast<std::size_t>(kNamedItemNameLimit)) {
    ShowNamedListMessage(0, kNamedListMessages, 1, nameListId, nameIndex, "31", nullptr);
    return -1;
  }
  // An empty name is refused without a message, unlike one that is too long or taken.
  if (length == 0) return -1;
  if (FindName(list, name, 0, list->lastIndex, item) != -1) {
    ShowNamedListMessage(0, kNamedListMessages, 2, nameListId, nameIndex, name, nullptr);
    return -1;
  }
  return 0;
}

// Returns 0 when an unused item was deleted, 1 when it was in use and a substitute was settled on,
// and -1 when nothing was deleted.
std::int16_t DeleteNamedItem(std::int16_t window, NamedList* list, std::int16_t item, std::int16_t nameListId,
                             std::int16_t nameIndex, std::int16_t replacementDialog) {
  if (!list || !list->items || !InRange(list, item)) return -1;
  std::int16_t answer = 1;
  if (list->callbacks.mayDelete) {
    // Only lists with a mayDelete callback insist on keeping one item; equal ends mean this is the
    // last. Without the callback, answer stays 1 and a list can be emptied completely.
    if (list->firstItem == list->lastItem) {
      std::string kind = ListString(nameListId, nameIndex);
      ShowNamedListMessage(0, kNamedListMessages, 3, nameListId, nameIndex, kind.c_str(), nullptr);
      return -1;
    }
    answer = list->callbacks.mayDelete(window, item);
  }
  NamedItemHeader* it = NamedItemAt(list, item);
  // The neighbour must be noted while the item is still linked. The previous item is the default
  // substitute, the next one when the item is the head.
  std::int16_t substitute = it->previous != -1 ? it->previous : it->next;
  if (answer == -1) {
    ShowNamedListMessage(0, kNamedListMessages, 7, nameListId, nameIndex, it->name, nullptr);
    return -1;
  }
  if (answer == 0) {
    if (replacementDialog == -1) {
      const char* substituteName = InRange(list, substitute) ? NamedItemAt(list, substitute)->name : "";
      if (ShowNamedListMessage(1, kNamedListMessages, 6, nameListId, nameIndex, it->name, substituteName) != 1)
        return -1;
    } else {
      std::int16_t current = list->currentItem;
      std::int16_t predecessor = it->previous;
      // The item is out of the chain while the dialog runs, so it is not among the linked items
      // then, and the substitute is the current item. Setting currentItem before unlinking keeps
      // the unlink from moving it.
      list->currentItem = substitute;
      RelinkNamedItem(list, item, -1, kRelinkUnlinkFirst);
      std::int32_t chosen = RunDialog(replacementDialog);
      list->currentItem = current;
      // The item goes back to its old place before the answer is examined, so a cancelled dialog
      // leaves order and current item as they were. A former head has no predecessor and returns
      // in front of the present head.
      if (InRange(list, predecessor))
        RelinkNamedItem(list, item, predecessor, kRelinkAfter);
      else
        RelinkNamedItem(list, item, list->firstItem, kRelinkBefore);
      if (chosen == -1 || !InRange(list, static_cast<std::int16_t>(chosen)) || chosen == item) return -1;
      substitute = static_cast<std::int16_t>(chosen);
    }
    // With a negative window no object references are rewritten.
    if (window >= 0)
      ForEachObject(window, 0, INT32_MAX, list->callbacks.replace, substitute, item, kNamedItemReplaceReferences);
  }
  // The links are read by the unlink that follows, so a dispose callback must leave the header's
  // links intact.
  Dispose(list, item);
  RelinkNamedItem(list, item, -1, kRelinkUnlinkFirst);
  return answer == 1 ? 0 : 1;
}

std::int32_t AskNameConflict(NamedList* list, std::int16_t newItem, std::int16_t existingItem,
                             std::int16_t nameListId, std::int16_t nameIndex, std::int16_t status) {
  if (!list || !list->items || nameListId <= 0 || nameIndex <= 0) return -1;
  if (!InRange(list, newItem) || !InRange(list, existingItem)) return -1;
  // ParamText takes Pascal strings, so the names are converted first. The dialog text can refer to
  // the kind, the existing name and the new name in that order.
  std::string kind = ToPascal(ListString(nameListId, nameIndex));
  std::string existing = ToPascal(NamedItemAt(list, existingItem)->name);
  std::string added = ToPascal(NamedItemAt(list, newItem)->name);
  std::string empty(1, '\0');
  auto p = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
  ParamText(p(kind), p(existing), p(added), p(empty));
  gNameConflict = {list, newItem, existingItem, nameListId, nameIndex};
  std::int32_t choice = RunDialog(status == kSameName ? kSameNameDialog : kSameParametersDialog);
  // Cleared as soon as the dialog closes, so that no later code finds a pointer to a list that may
  // be gone. The choice is returned raw, with kChoiceApplyToAll still added in.
  gNameConflict = {nullptr, -1, -1, 0, 0};
  return choice;
}

// Compares each live item after lastItemBefore with the older ones and returns the kMerge bits for
// what happened. Objects after lastObjectBefore are taken to be the ones pasted along with the
// items, and only their references are rewritten.
std::int16_t MergeNamedListItems(std::int16_t window, NamedList* list, std::int32_t lastObjectBefore,
                                 std::int16_t lastItemBefore, std::int16_t nameListId, std::int16_t nameIndex,
                                 std::int16_t kind) {
  // With no items from before, or none added since, there is nothing to compare.
  if (!list || !list->items || lastItemBefore < 0 || lastItemBefore >= list->lastIndex) return 0;
  const auto first = static_cast<std::int16_t>(lastItemBefore + 1);
  // One mark per existing item: set once it took a new item's contents.
  const std::uint8_t* marks = FillScratchBuffer(first, 0) == 0 ? gScratchBuffer : nullptr;
  std::int32_t lastObject = -1;
  if (kind == kModelWindowKind && window >= 0 && gWindowRecords && window < gWindowSlotCount &&
      gWindowRecords[window].project.lastObject)
    lastObject = *gWindowRecords[window].project.lastObject;
  const bool copiedObjects = lastObject > lastObjectBefore;
  auto replace = list->callbacks.replace;
  // Pasted objects still hold the source's indexes. With three older items first is 3, so a
  // reference to source item 1 becomes slot 4. This has to precede the loop, which redirects
  // references by their new slot numbers.
  if (copiedObjects) ForEachObject(window, lastObjectBefore + 1, lastObject, replace, first, 0, kNamedItemShiftReferences);

  std::int16_t result = 0;
  std::int16_t nameChoice = 0, parameterChoice = 0;  // remembered Apply To All choices
  bool replacedOnce = false;
  std::int16_t keptTo = lastItemBefore;  // the last slot not merged away
  for (std::int16_t i = first; i <= list->lastIndex; ++i) {
    // Say the older items end at 2 and slots 3 to 5 are new. If 3 and 5 are merged away and 4 is
    // kept, keptTo ends at 4: slot 5 is given back, while 3 stays as a dead slot because 4 must
    // not move.
    const std::int16_t keptBefore = keptTo;
    keptTo = i;
    if (!NamedItemIsLive(list, i)) continue;
    std::int16_t status = 0;
    // Only the items that were there before the merge are candidates.
    std::int16_t c = FindNamedItemConflict(list, NamedItemAt(list, i), 0, lastItemBefore, i, 1, &status);
    // An existing item that already took over a pasted item's contents is not offered again for
    // equal parameters. Without the marks that cannot be known, so equal parameters alone then
    // never cause a merge.
    if (c < 0 || status == kNoConflict || (status == kSameParameters && (!marks || marks[c]))) {
      result |= kMergeKeptNew;
      continue;
    }
    // Without an equal callback the parameters cannot be compared, so an equal name alone is
    // enough to use the existing item without asking.
    if (status == kSameName && !list->callbacks.equal) status = kSameNameAndParameters;
    const bool nameConflict = status == kSameName || status == kSameNameAndParameters;
    std::int32_t choice;
    bool applyAll = false;
    if (status == kSameNameAndParameters) {
      choice = kChoiceUseExisting;
    } else {
      // The two kinds of conflict are remembered separately: Apply To All for equal names does not
      // answer a later question about equal parameters.
      std::int16_t& remembered = status == kSameName ? nameChoice : parameterChoice;
      if (remembered) {
        choice = remembered;
        applyAll = true;
      } else {
        choice = AskNameConflict(list, i, c, nameListId, nameIndex, status);
        // The dialog adds 8 for Apply To All: 10 means use existing, now and for later conflicts
        // of this kind.
        if (choice > kChoiceApplyToAll) {
          choice -= kChoiceApplyToAll;
          applyAll = true;
          remembered = static_cast<std::int16_t>(choice);
        }
      }
    }
    if (choice == kChoiceUseNew) {
      // The copy is made aside first, so that a failed copy leaves the existing item whole.
      std::vector<std::uint8_t> copy(static_cast<std::size_t>(list->itemSize));
      std::int16_t err = 0;
      if (list->callbacks.copy)
        err = list->callbacks.copy(NamedItemAt(list, i), copy.data());
      else
        std::memcpy(copy.data(), NamedItemAt(list, i), copy.size());
      if (err != 0) continue;
      NamedItemHeader* existing = NamedItemAt(list, c);
      // The copied bytes hold the new item's links. Restoring the old ones keeps the existing item
      // at its slot and place, so references to it now find the new contents.
      std::int16_t previous = existing->previous, next = existing->next;
      Dispose(list, c);
      std::memcpy(existing, copy.data(), copy.size());
      existing->previous = previous;
      existing->next = next;
      if (!replacedOnce) {
        replacedOnce = true;
        result |= kMergeReplacedExisting;
        if (nameConflict && kind == kModelWindowKind && copiedObjects) result |= kMergeRedrawObjects;
        if (nameConflict && kind == kSecondWindowKind) result |= kMergeRedrawSecondKind;
      }
      if (marks && c < first) gScratchBuffer[c] = 1;
      // The contents now live in slot c, so the new item is dropped and its references are
      // redirected just as if the existing one had been chosen.
      choice = kChoiceUseExisting;
    }
    if (choice == kChoiceUseExisting) {
      keptTo = keptBefore;
      Dispose(list, i);
      RelinkNamedItem(list, i, -1, kRelinkUnlinkFirst);
      if (copiedObjects)
        ForEachObject(window, lastObjectBefore + 1, lastObject, replace, c, i, kNamedItemReplaceReferences);
      if (nameConflict) result |= kMergeRedirected;
    } else if (choice == kChoiceRenameNew) {
      result |= kMergeKeptNew;
      // When asked singly, the dialog has already renamed the item in place. With Apply To All
      // there is no dialog for later items, so a numbered name is made from the kind's name.
      if (nameConflict && applyAll) MakeUniqueName(list, NamedItemAt(list, i)->name, i, nameListId, nameIndex, 2);
    } else {
      // Reached by any other answer, including the -1 of AskNameConflict for unusable arguments.
      // The item is kept.
      SysBeep(2);
      result |= kMergeKeptNew;
      // A kept item must not share its name: a cancelled rename gives it a numbered one.
      if (nameConflict) MakeUniqueName(list, NamedItemAt(list, i)->name, i, nameListId, nameIndex, 3);
    }
  }
  // New items merged away at the list's end give their slots back (nothing refers to them
  // now): a paste of what the window already holds would otherwise leave a dead slot each
  // time, until the list is full.
  if (keptTo < list->lastIndex) list->lastIndex = keptTo;
  return result;
}

// The message's "%s" places receive the kind, text1 and text2 in that order. With ask set the
// result is 1 only if item 1 of the alert was chosen; without it the result is always 0.
std::int16_t ShowNamedListMessage(std::int16_t ask, std::int16_t messageListId, std::int16_t messageIndex,
                                  std::int16_t nameListId, std::int16_t nameIndex, const char* text1,
                                  const char* text2) {
  std::string kind = ListString(nameListId, nameIndex);
  std::string text = FormatMessage(ListString(messageListId, messageIndex), kind.c_str(), text1, text2);
  std::string p0 = ToPascal(text), empty(1, '\0');
  auto p = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
  ParamText(p(p0), p(empty), p(empty), p(empty));
  std::int16_t item = RunAlert(ask ? 2001 : 2000, nullptr, 0);
  return ask ? (item == 1 ? 1 : 0) : 0;
}
