/*
 * Checks and repairs what was read from a project file and fits merged parts into what the window
 * already held. Callers pass the last index that stood before the read, and in most routines work
 * starts just above it. The group tree has to be settled before the objects are checked, because
 * the object check measures each group link against the tree's last node and unlinks the nodes of
 * objects it deletes. For a merge, the trial of the index sums comes before the rebase, which adds
 * in 32 bits without testing. Damage is repaired in place, reported by an alert, and marks the
 * project as modified.
 */
#include "files/readchecks.h"

#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "files/projectfile.h"
#include "files/projectmaterials.h"
#include "base/stringlists.h"
#include "model/attributes.h"
#include "model/mappingvalidity.h"
#include "model/objectattributes.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/lines2d.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "model/lightlist.h"
#include "toolbox/dialogs.h"
#include "toolbox/sound.h"
#include "base/alerts.h"
#include "model/namedviewitems.h"

namespace {

using Byte = std::uint8_t;

// The text numbers below are entries of this list, except kDefaultPlaneName and kLightWord, which
// are entries of kWordList.
constexpr std::int16_t kMessages = 1040;
constexpr std::int16_t kDamagedText = 136;
constexpr std::int16_t kUngroupedText = 139;
constexpr std::int16_t kCorruptObjectsText = 135;
constexpr std::int16_t kTextureMapsText = 272;
constexpr std::int16_t kFaceColorsText = 273;
constexpr std::int16_t kDefaultViewName = 138;
constexpr std::int16_t kWordList = 2048;
constexpr std::int16_t kDefaultPlaneName = 77;
constexpr std::int16_t kLightWord = 92;

// Where a named view keeps the perspective block's two further points.
constexpr int kViewFurtherPoints = 108 + 80;
// Where a light keeps its location and its centre of interest.
constexpr int kLightLocation = 82;
// Three doubles of 8 bytes past the location: 82 + 24 = 106.
constexpr int kLightCentre = 106;

// Makes a length-prefixed string: the first byte holds the count, so text beyond 255 bytes is cut.
// No terminator is written and the bytes after the text stay unset.
void Pascal(const char* text, unsigned char out[256]) {
  const std::size_t n = std::strlen(text) > 255 ? 255 : std::strlen(text);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

// Alert 134 after the arrow cursor and a beep; the project is marked modified.
void ReportDamage(WindowRecord& w, const char* text, const char* id) {
  // The texts fill the alert's four parameters in order: the message, the fixed damage text, the
  // identifier and an empty string. They are emptied again after the alert so that a later one
  // does not show them.
  unsigned char t0[256], t1[256], t2[256], t3[256];
  Pascal(text, t0);
  Pascal(GetIndCString(kMessages, kDamagedText), t1);
  Pascal(id, t2);
  t3[0] = 0;
  SetCursorKind(0);
  SysBeep(1);
  ParamText(t0, t1, t2, t3);
  ShowAlert(kReadDamageAlert, 0);
  EmptyParamTexts();
  if (w.modified) *w.modified = 1;
}

// Both ends belong to the range, so a low of -1 admits the "no link" value while 0 demands a real
// index.
bool Within(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// A NaN fails the first two comparisons and infinities lie outside them, so both are refused. The
// last test is an exact match with the smallest normal double; zero and other tiny values pass.
bool SoundCoordinate(double c) { return c > -1e64 && c < 1e64 && c != 2.2250738585072014e-308; }

// Ring values count from one, with 0 for no ring, hence the + 1: with lastLink 4, the values 0 to
// 5 pass. Only the range is tested, not the links of the ring.
bool RingInStore(AttributeRing ring, const AttributeStore& store) { return ring >= 0 && ring <= store.lastLink + 1; }

// Whether the chain from first comes back to it (or ends, where open chains are allowed)
// within limit steps.
template <class Next>
bool ChainCloses(std::int32_t first, std::int32_t limit, bool openAllowed, Next next) {
  // The callers must have range-checked the first index and the links beforehand, since next
  // indexes arrays with them. Three linked segments return to the first on step 3, which a limit
  // of 3 allows; a loop that bypasses the first one runs past the limit and fails. An open end of
  // -1 stops the walk before next is called with it.
  std::int32_t at = first;
  std::int32_t steps = 0;
  do {
    if (++steps > limit) return false;
    at = next(at);
  } while (at != first && !(openAllowed && at == -1));
  return true;
}

// Whether the node is sound as a member of the tree of last + 1 nodes.
bool NodeIsSound(const GroupNode* nodes, std::int32_t i, std::int32_t last, std::int32_t lastObject) {
  const GroupNode& n = nodes[i];
  // A free node passes whatever its other fields hold, so later code must test the kind before
  // using its links.
  if (n.kind == kNodeFree) return true;
  if (n.kind > kNodeGroup2) return false;
  const bool group = n.kind != kNodeObject;
  // The item of an object node is an object index, while that of a group is its first child's node
  // index, or -1 when the group is empty.
  if (!group && !Within(n.item, 0, lastObject)) return false;
  if (group && !Within(n.item, -1, last)) return false;
  if (!Within(n.previous, 0, last) || !Within(n.next, 0, last) || !Within(n.parent, -1, last)) return false;
  if (group && n.item >= 0) {
    // The children's ring closes on the first child within the node count, each
    // child naming this group.
    std::int32_t at = n.item;
    std::int32_t steps = 0;
    do {
      // The range test comes first because the parent test already indexes with the value. The
      // step count ends a ring that loops without coming back to the first child.
      if (!Within(at, 0, last) || nodes[at].parent != i || ++steps > last + 1) return false;
      at = nodes[at].next;
    } while (at != n.item);
  }
  // The parent chain reaches a root within the node count.
  std::int32_t at = n.parent;
  // With last = 4 there are five nodes, so a sixth step upward can only mean that the parents form
  // a loop.
  for (std::int32_t steps = 0; at != -1; ++steps) {
    if (!Within(at, 0, last) || steps > last) return false;
    at = nodes[at].parent;
  }
  return true;
}

// False when the nodes cannot be had: the tree is left as it was read.
bool RebuildGroupTree(std::int16_t slot) {
  // Throws all grouping away, old groups included, and builds a flat tree: node 0 is the root
  // group and each object in use gets one node directly under it.
  WindowRecord& w = gWindowRecords[slot];
  ProjectModel& p = w.project;
  const std::int32_t lastObject = *p.lastObject;
  const std::int32_t lastNode = *p.lastGroupNode;
  *p.lastGroupNode = -1;
  // Room for the root and one node per object slot: lastObject 9 means ten slots and eleven nodes.
  // The last node is set to -1 beforehand, so a failure has to put the old value back.
  if (GrowGroupNodes(slot, lastObject + 2) != 0) {
    *p.lastGroupNode = lastNode;
    return false;
  }
  *p.lastGroupNode = 0;
  *p.currentGroup = *p.workingGroup = 0;
  InsertGroupNode(slot, p.groupNodes, 0, kNodeGroup, -1, -1, -1, 0);
  // Ring 0 marks the root as unnamed, which makes ValidateGroupTree give it a name afterwards.
  p.groupNodes[0].ring = 0;
  for (std::int32_t i = 0; i <= lastObject; ++i) {
    ObjectRecord& o = p.objects[i];
    // An unused slot gets no node, so node numbers can fall behind object numbers: with slot 1
    // unused, object 0 has node 1 and object 2 has node 2.
    if (!ObjectSlotInUse(&o)) {
      o.groupNode = -1;
      continue;
    }
    const std::int32_t node = ++*p.lastGroupNode;
    InsertGroupNode(slot, p.groupNodes, node, kNodeObject, 0, i, -1, 0);
    p.groupNodes[node].ring = 0;
  }
  if (w.modified) *w.modified = 1;
  return true;
}

// Whether every index of the object lies where its arrays reach.
bool ObjectIsSound(const ObjectRecord& o, std::int32_t lastNode) {
  // Plain text and symbols may lack faces, outlines, segments or points; any other object needs at
  // least one of each.
  const bool plainText = o.text && (o.text->kind & 0x3F) < 2;
  if (!plainText && !o.symbol && (o.lastFace < 0 || o.lastOutline < 0 || o.lastSegment < 0 || o.lastPoint < 0))
    return false;
  // -1 means that the object belongs to no node.
  if (o.groupNode < -1 || o.groupNode > lastNode) return false;
  // A last index of 0 or more promises an array. Settling this here lets the loops below index
  // without testing for null.
  if ((o.lastFace >= 0 && !o.faces) || (o.lastOutline >= 0 && !o.outlines) || (o.lastSegment >= 0 && !o.segments) ||
      (o.lastPoint >= 0 && !o.points))
    return false;
  const AttributeStore& store = o.attributes;
  if (!RingInStore(o.ring, store)) return false;
  for (std::int32_t f = 0; f <= o.lastFace; ++f)
    if (!Within(o.faces[f].firstOutline, 0, o.lastOutline) || !RingInStore(o.faces[f].ring, store)) return false;
  // The outline and segment links are ranged in full before the chain walks further down, which
  // follow them unchecked.
  for (std::int32_t k = 0; k <= o.lastOutline; ++k) {
    const OutlineRecord& r = o.outlines[k];
    if (!Within(r.firstSegment, 0, o.lastSegment) || !Within(r.previous, 0, o.lastOutline) ||
        !Within(r.next, 0, o.lastOutline) || !Within(r.face, 0, o.lastFace) || !RingInStore(r.ring, store))
      return false;
  }
  // Unlike outline links, a segment's previous, next and mate may be -1, for the ends of an open
  // chain and for a segment without a mate.
  for (std::int32_t k = 0; k <= o.lastSegment; ++k) {
    const SegmentRecord& s = o.segments[k];
    if (!Within(s.startPoint, 0, o.lastPoint) || !Within(s.previous, -1, o.lastSegment) ||
        !Within(s.next, -1, o.lastSegment) || !Within(s.outline, 0, o.lastOutline) ||
        !Within(s.mate, -1, o.lastSegment) || !RingInStore(s.ring, store))
      return false;
  }
  // Each outline's chain comes back to its first segment (or ends, when open)
  // within the segment count.
  for (std::int32_t k = 0; k <= o.lastOutline; ++k)
    if (!ChainCloses(o.outlines[k].firstSegment, o.lastSegment + 1, true,
                     [&](std::int32_t at) { return o.segments[at].next; }))
      return false;
  // Each face's ring of outlines comes back to its first outline within the outline
  // count: the face's holes are walked round that ring.
  for (std::int32_t f = 0; f <= o.lastFace; ++f)
    if (!ChainCloses(o.faces[f].firstOutline, o.lastOutline + 1, false,
                     [&](std::int32_t at) { return o.outlines[at].next; }))
      return false;
  for (std::int32_t k = 0; k <= o.lastPoint; ++k) {
    const ModelPoint& q = o.points[k];
    if (!SoundCoordinate(q.x) || !SoundCoordinate(q.y) || !SoundCoordinate(q.z)) return false;
  }
  return true;
}

// The mapping buffer is meaningful only when this returns true. Ring 0 is answered without asking
// the store.
bool HasTextureMapping(const ObjectRecord& o, AttributeRing ring, Byte* mapping) {
  return ring > 0 && GetAttribute(ring, kTagTextureMapping, &o.attributes, nullptr, mapping) == 0;
}

// Light names: the name, a blank and "Light", cut to 31 characters.
void LightName(const char* name, char out[kNamedItemNameSize]) {
  // The name part is cut to 64 characters, so the blank and the word still fit into the buffer.
  // Clearing the whole result first supplies the terminator and leaves no stray bytes in the
  // record.
  char text[128];
  std::snprintf(text, sizeof text, "%.64s %s", name, GetIndCString(kWordList, kLightWord));
  std::memset(out, 0, kNamedItemNameSize);
  std::memcpy(out, text, strnlen(text, kNamedItemNameLimit));
}

// Follows the list's links from its first item and gives up after as many steps as there are
// items, so a looping list still ends. A light matches only if both its location and its centre
// coincide with those given.
bool LightMatches(NamedList* lights, const ModelPoint& location, const ModelPoint& centre) {
  std::int16_t i = lights->firstItem;
  for (std::int16_t steps = 0; i >= 0 && i <= lights->lastIndex && steps <= lights->lastIndex; ++steps) {
    const auto* item = reinterpret_cast<const Byte*>(NamedItemAt(lights, i));
    double l[3], c[3];
    // Copied out rather than read through a pointer, as offset 82 is not a multiple of 8 and the
    // doubles may lie unaligned.
    std::memcpy(l, item + kLightLocation, sizeof l);
    std::memcpy(c, item + kLightCentre, sizeof c);
    const double p[3] = {location.x, location.y, location.z};
    const double q[3] = {centre.x, centre.y, centre.z};
    if (PointsCoincide(l, p) && PointsCoincide(c, q)) return true;
    i = NamedItemAt(lights, i)->next;
  }
  return false;
}

// Overwrites just the two points of the new record; its other fields stay as AddLightRecord left
// them. A negative index from there becomes error -41.
std::int16_t AddViewLight(WindowRecord* w, const char* name, const ModelPoint& location, const ModelPoint& centre) {
  char text[kNamedItemNameSize];
  LightName(name, text);
  const std::int16_t index = AddLightRecord(w->lights, text);
  if (index < 0) return -41;
  auto* item = reinterpret_cast<Byte*>(NamedItemAt(w->lights, index));
  const double l[3] = {location.x, location.y, location.z}, c[3] = {centre.x, centre.y, centre.z};
  std::memcpy(item + kLightLocation, l, sizeof l);
  std::memcpy(item + kLightCentre, c, sizeof c);
  return 0;
}

// The items of a views or planes list by kind.
struct NamedItems {
  // The bytes from one item to the next, by which ItemOf finds an item; the other two fields are
  // the name's offset within the item and its width.
  std::int32_t size;
  int nameAt;
  int nameSize;
};
constexpr NamedItems kViews{kNamedViewSize, kNamedViewNameOffset, kNamedViewNameSize};
constexpr NamedItems kPlanes{static_cast<std::int32_t>(sizeof(NamedPlane)),
                             static_cast<int>(offsetof(NamedPlane, name)), kNamedPlaneNameSize};

// The product is taken in 64 bits. The index is not checked, so callers keep it within 0 to
// lastIndex.
Byte* ItemOf(ViewListHeader* list, const NamedItems& kind, std::int16_t i) {
  return static_cast<Byte*>(list->items) + static_cast<std::int64_t>(kind.size) * i;
}

// The comparison ends at a terminator or at the field's width, so a name that fills its field
// needs no terminator.
bool SameName(const Byte* a, const Byte* b, const NamedItems& kind) {
  return std::strncmp(reinterpret_cast<const char*>(a + kind.nameAt), reinterpret_cast<const char*>(b + kind.nameAt),
                      static_cast<std::size_t>(kind.nameSize)) == 0;
}

void ResolveImported(std::int16_t firstNew, ViewListHeader* list, const char* sourceName, const NamedItems& kind,
                     std::int16_t alert) {
  // Items below firstNew were there before the import and the rest came with it. A negative
  // firstNew or a missing list leaves nothing to do.
  if (!list || firstNew < 0) return;
  std::int16_t i = firstNew;
  while (i <= list->lastIndex) {
    Byte* item = ItemOf(list, kind, i);
    std::int16_t match = -1;
    // Compares with the old items only; two imported ones that share a name both stay if no old
    // item has it.
    for (std::int16_t j = 0; j < firstNew && match < 0; ++j)
      if (SameName(ItemOf(list, kind, j), item, kind)) match = j;
    if (match < 0) {
      ++i;
      continue;
    }
    char name[64] = {};
    std::memcpy(name, item + kind.nameAt, static_cast<std::size_t>(kind.nameSize < 63 ? kind.nameSize : 63));
    unsigned char t0[256], t1[256], none[1] = {0};
    Pascal(name, t0);
    Pascal(sourceName ? sourceName : "", t1);
    ParamText(t0, t1, none, none);
    // Answer 1 copies the imported record over the old one, which keeps its index; any other
    // answer keeps the old record. The imported copy is removed either way.
    if (ShowAlert(alert, 1) == 1) std::memcpy(ItemOf(list, kind, match), item, static_cast<std::size_t>(kind.size));
    EmptyParamTexts();
    // The imported one leaves the list; the next comes to this place.
    const std::int16_t after = static_cast<std::int16_t>(list->lastIndex - i);
    // The index i does not advance after a removal. With firstNew 3 and lastIndex 5, a match at 3
    // moves items 4 and 5 down to 3 and 4, and the loop looks at 3 again.
    if (after > 0) std::memmove(item, item + kind.size, static_cast<std::size_t>(after) * static_cast<std::size_t>(kind.size));
    --list->lastIndex;
    if (list->currentItem > list->lastIndex) list->currentItem = list->lastIndex;
  }
}

void NextDefaultNumber(ViewListHeader* list, const NamedItems& kind, std::int16_t listId, std::int16_t index) {
  if (!list) return;
  // Leaves in word the lowest number from 1 up whose default name is not taken: with the names for
  // 1 and 3 in use it stops at 2. At 32767 it gives up, used or not, because the 16-bit word
  // cannot count further.
  list->word = 0;
  for (;;) {
    ++list->word;
    char name[64];
    std::snprintf(name, sizeof name, GetIndCString(listId, index), static_cast<int>(list->word));
    bool used = false;
    for (std::int16_t i = 0; i <= list->lastIndex && !used; ++i)
      used = std::strncmp(reinterpret_cast<const char*>(ItemOf(list, kind, i) + kind.nameAt), name,
                          static_cast<std::size_t>(kind.nameSize)) == 0;
    if (!used || list->word >= 32767) return;
  }
}

}  // namespace

// Works in place by file version: below 51 the ring fields still hold attribute words, from 51 to
// 60 some byte attributes have to become flags, and from 61 nothing changes. The first error ends
// the work, with the objects before it already converted.
std::int16_t ConvertOldObjectAttributes(std::int16_t slot, std::int16_t version, std::int32_t firstObject) {
  if (version >= 61) return 0;
  ProjectModel& p = gWindowRecords[slot].project;
  for (std::int32_t i = firstObject < 0 ? 0 : firstObject; i <= *p.lastObject; ++i) {
    ObjectRecord& o = p.objects[i];
    if (!ObjectSlotInUse(&o)) continue;
    std::int16_t err = 0;
    if (version < 51) {
      if (version < 13) {
        // Has to come before ConvertAttributeWord, since both work on the same field and the
        // second expects the later form of the number.
        ConvertSignedColorNumber(&o.ring);
        for (std::int32_t f = 0; o.faces && f <= o.lastFace; ++f) ConvertSignedColorNumber(&o.faces[f].ring);
      }
      // Index -1 stands for the object itself; the faces follow by their own index until one
      // fails.
      err = ConvertAttributeWord(&o, -1);
      for (std::int32_t f = 0; !err && o.faces && f <= o.lastFace; ++f) err = ConvertAttributeWord(&o, f);
      // Outline and segment fields held no words: no ring of the store either.
      for (std::int32_t k = 0; o.outlines && k <= o.lastOutline; ++k) o.outlines[k].ring = 0;
      for (std::int32_t k = 0; o.segments && k <= o.lastSegment; ++k) o.segments[k].ring = 0;
    } else {
      // Byte attributes of these versions become the object's flags.
      struct Old {
        std::int32_t tag;
        std::int16_t flag;
      } const olds[] = {{kTagGhost, kObjectGhosted}, {kTagTransparent, 2}, {kTagShadow, 4}};
      for (const Old& old : olds) {
        // The ring is tested again for each tag because RemoveAttribute is given its address and
        // may change it.
        if (err || o.ring < 1 || !RingInStore(o.ring, o.attributes)) break;
        Byte value[16] = {};
        if (GetAttribute(o.ring, old.tag, &o.attributes, nullptr, value) != 0) continue;
        err = RemoveAttribute(&o.ring, old.tag, &o.attributes, nullptr);
        // The attribute goes whether or not its value was set, but only a nonzero value raises the
        // flag.
        if (!err && value[0]) err = SetObjectFlags(&o, 1, old.flag);
      }
    }
    if (err) return err;
  }
  return 0;
}

// Does nothing unless the lights bit is set in the section mask and the window has a light list.
// On an error the lights already added stay and sunLight is not touched.
std::int16_t CreateLightsFromViewSuns(WindowRecord* w, std::int16_t firstView) {
  if (!(gProjectSectionMask & (1u << kSectionLights)) || !w->lights) return 0;
  ViewListHeader* views = w->namedViews;
  if (!views || views->lastIndex < 0) {
    // Without named views the window's own perspective points make a single light, named after the
    // title. The title begins with its length byte, and the cleared 256-byte buffer leaves a
    // terminator even after 255 characters.
    const auto* title = TitleRecordOf(*w);
    char name[256] = {};
    if (title) std::memcpy(name, title->name + 1, title->name[0]);
    if (std::int16_t err = AddViewLight(w, name, w->perspectivePoints[1], w->perspectivePoints[0])) return err;
  } else {
    for (std::int16_t v = firstView < 0 ? 0 : firstView; v <= views->lastIndex; ++v) {
      const Byte* view = ItemOf(views, kViews, v);
      ModelPoint further[2];
      std::memcpy(further, view + kViewFurtherPoints, sizeof further);
      // Lights added earlier in this loop count too, so two views with the same pair of points
      // yield one light. The second further point is the location and the first the centre.
      if (LightMatches(w->lights, further[1], further[0])) continue;
      char name[kNamedViewNameSize + 1] = {};
      std::memcpy(name, view + kNamedViewNameOffset, kNamedViewNameSize);
      if (std::int16_t err = AddViewLight(w, name, further[1], further[0])) return err;
    }
  }
  // This is the list's first light, which need not be one added here.
  if (w->lightSettings) w->lightSettings->sunLight = w->lights->firstItem;
  return 0;
}

// A bad active plane puts the plane display into doubt as well, so all its flags are cleared and
// plane 0 alone is shown, as 2 or 1 according to the view word. The two snap settings are reset
// independently.
void ValidateWindowViewSettings(WindowRecord* w) {
  if (w->activePlane < 0 || w->activePlane > 7) {
    w->activePlane = 0;
    for (std::int16_t& flag : w->planeDisplay) flag = 0;
    w->planeDisplay[0] = (w->viewWords[0] & kPlaneDisplayTwo) ? 2 : 1;
  }
  if (w->directionSnap < 0 || w->directionSnap > 4) w->directionSnap = 0;
  if (w->objectSnap < 0 || w->objectSnap > 8) w->objectSnap = 0;
}

// Checks only the nodes above lastNodeBefore and stops at the first bad one, but the repair
// rebuilds the entire tree. False is returned solely when that rebuild finds no memory.
bool ValidateGroupTree(std::int32_t lastNodeBefore, std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  ProjectModel& p = w.project;
  const std::int32_t last = *p.lastGroupNode;
  std::int32_t bad = -1;
  for (std::int32_t i = lastNodeBefore + 1 < 0 ? 0 : lastNodeBefore + 1; i <= last && bad < 0; ++i)
    if (!NodeIsSound(p.groupNodes, i, last, *p.lastObject)) bad = i;
  if (bad >= 0) {
    // With no objects there is no grouping to lose, so the rebuild then happens without an alert.
    if (*p.lastObject >= 0) {
      // The node's index, cut to five characters.
      char id[16];
      // The blanks pad short numbers to the same five characters: 42 becomes "42" and three
      // blanks, while 1234567 becomes "12345".
      std::snprintf(id, sizeof id, "%d     ", static_cast<int>(bad));
      id[5] = 0;
      ReportDamage(w, GetIndCString(kMessages, kUngroupedText), id);
    }
    // Without memory for the new tree every object would be left pointing into the
    // damaged one and be taken for damaged in turn: the read fails, and says why.
    if (!RebuildGroupTree(slot)) {
      ReportMemoryError(-1, lastNodeBefore < 0 ? 0 : lastNodeBefore);
      return false;
    }
  }
  // Group rings beyond the store go; groups without a name get one (a rebuilt tree
  // is named from its root).
  const std::int32_t from = bad >= 0 ? 0 : (lastNodeBefore + 1 < 0 ? 0 : lastNodeBefore + 1);
  for (std::int32_t i = from; i <= *p.lastGroupNode; ++i) {
    GroupNode& n = p.groupNodes[i];
    if (n.kind != kNodeGroup && n.kind != kNodeGroup2) continue;
    // Clearing a ring here also sends the group into the next test, which names it.
    if (!RingInStore(n.ring, *w.groupAttributes)) n.ring = 0;
    if (n.ring == 0) NameGroupNode(slot, i, nullptr, 0);
  }
  // The current group is made a root, whatever parent was read for it.
  if (Within(*p.currentGroup, 0, *p.lastGroupNode)) p.groupNodes[*p.currentGroup].parent = -1;
  return true;
}

// Deletes unsound objects and strips texture mappings and face rings that cannot stay, counting as
// it goes. Each sort of damage is reported once after the loop, however many objects it touched.
void ValidateReadObjects(std::int32_t lastObjectBefore, std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  ProjectModel& p = w.project;
  std::int32_t corrupt = 0, firstCorrupt = -1, mappings = 0, faceColors = 0, colorObjects = 0;
  for (std::int32_t i = lastObjectBefore + 1 < 0 ? 0 : lastObjectBefore + 1; i <= *p.lastObject; ++i) {
    ObjectRecord& o = p.objects[i];
    if (!ObjectSlotInUse(&o)) continue;
    MarkObjectChanged(&o.changeWord, 4, -1);
    if (!ObjectIsSound(o, *p.lastGroupNode)) {
      // The increment after the test keeps the index of the first corrupt object, which the alert
      // shows.
      if (!corrupt++) firstCorrupt = i;
      const std::int32_t node = o.groupNode;
      // Only the node that holds this object leaves the tree.
      if (node >= 0 && node <= *p.lastGroupNode && p.groupNodes[node].kind == kNodeObject && p.groupNodes[node].item == i)
        RemoveGroupNode(p.groupNodes, node);
      DeleteObject(slot, i, 0);
      continue;
    }
    Byte mapping[128];
    bool own = HasTextureMapping(o, o.ring, mapping);
    if (own && !ValidateTextureMapping(mapping)) {
      RemoveAttribute(&o.ring, kTagTextureMapping, &o.attributes, nullptr);
      // Once the object's own mapping has gone, the face loop below drops the face mappings too. A
      // bad own mapping with two mapped faces therefore counts as 3.
      own = false;
      ++mappings;
    }
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      if (!HasTextureMapping(o, o.faces[f].ring, mapping)) continue;
      // A face mapping stays only if it is valid itself and the object still has a valid one of
      // its own.
      if (!own || !ValidateTextureMapping(mapping)) {
        RemoveAttribute(&o.faces[f].ring, kTagTextureMapping, &o.attributes, nullptr);
        ++mappings;
      }
    }
    // This hook is optional, hence the test for null.
    if (auto consolidate = gProjectFileMaterials->consolidateTextureMappings) consolidate(&o);
    if (const std::int32_t cleared = ClearDuplicateFaceRings(&o)) {
      faceColors += cleared;
      ++colorObjects;
    }
  }
  char text[512], id[16];
  if (corrupt) {
    std::snprintf(text, sizeof text, GetIndCString(kMessages, kCorruptObjectsText), static_cast<int>(corrupt));
    std::snprintf(id, sizeof id, "%d", static_cast<int>(firstCorrupt));
    ReportDamage(w, text, id);
  }
  if (mappings) {
    std::snprintf(text, sizeof text, GetIndCString(kMessages, kTextureMapsText), static_cast<int>(mappings));
    ReportDamage(w, text, "");
  }
  if (faceColors >= 1) {
    std::snprintf(text, sizeof text, GetIndCString(kMessages, kFaceColorsText), static_cast<long>(faceColors),
                  static_cast<long>(colorObjects));
    ReportDamage(w, text, "");
  }
}

// A trial run of RebaseImportedGroupTree that changes nothing. False means that some shifted index
// would leave the 32-bit range, so the rebase must not be made.
bool ImportedGroupTreeRebases(std::int16_t slot, std::int32_t oldLastNode, std::int32_t oldLastObject,
                              std::int32_t oldLastGroupAttribute) {
  const ProjectModel& p = gWindowRecords[slot].project;
  const GroupNode* nodes = p.groupNodes;
  // Every sum the rebase makes, taken in 64 bits: the file's indices may be anything.
  const std::int64_t f = std::int64_t{oldLastNode} + 1, g = std::int64_t{oldLastObject} + 1;
  const std::int64_t rings = oldLastGroupAttribute >= 0 ? std::int64_t{oldLastGroupAttribute} + 1 : 0;
  const auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  const std::int32_t last = *p.lastGroupNode;
  for (std::int32_t i = oldLastNode + 1; i <= last; ++i) {
    const GroupNode& n = nodes[i];
    // Tested before free nodes are skipped, because the rebase shifts their rings as well.
    if (n.ring != 0 && !fits(n.ring + rings)) return false;
    if (n.kind == kNodeFree) continue;
    if (!fits(n.item + (n.kind == kNodeObject ? g : f)) || !fits(n.previous + f) || !fits(n.next + f) ||
        !fits(n.parent + f))
      return false;
  }
  if (!fits(*p.currentGroup + f) || !fits(*p.workingGroup + f)) return false;
  for (std::int32_t i = oldLastObject + 1; i <= *p.lastObject; ++i)
    if (!fits(p.objects[i].groupNode + f)) return false;
  return true;
}

void RebaseImportedGroupTree(std::int16_t slot, std::int32_t oldLastNode, std::int32_t oldLastObject,
                             std::int32_t oldCurrentGroup, std::int32_t oldSecondGroup,
                             std::int32_t oldLastGroupAttribute) {
  // On entry the model's current and working groups still hold the file's own numbers, while the
  // window's earlier ones come as arguments and are put back at the end.
  ProjectModel& p = gWindowRecords[slot].project;
  GroupNode* nodes = p.groupNodes;
  // The shifts for nodes and objects. With oldLastNode 4 and oldLastObject 9, f is 5 and g is 10:
  // an imported node with object 2 and parent 0 then names object 12 and parent 5.
  const std::int32_t f = oldLastNode + 1, g = oldLastObject + 1, last = *p.lastGroupNode;
  for (std::int32_t i = f; i <= last; ++i) {
    GroupNode& n = nodes[i];
    // Ring 0 means no ring and must stay 0. Other rings move past the attributes that the window's
    // store held before.
    if (oldLastGroupAttribute >= 0 && n.ring != 0) n.ring += oldLastGroupAttribute + 1;
    if (n.kind == kNodeFree) continue;
    if (n.kind == kNodeObject)
      n.item += g;
    else if (n.item >= 0)
      n.item += f;
    n.previous += f;
    n.next += f;
    // A parent of -1 marks a root and is not shifted; the item of an empty group is spared in the
    // same way above.
    if (n.parent >= 0) n.parent += f;
  }
  const std::int32_t root = *p.currentGroup + f;
  *p.currentGroup = root;
  *p.workingGroup += f;
  // The imported root's children join the old current group.
  if (Within(root, f, last) && Within(oldCurrentGroup, 0, oldLastNode) && nodes[root].item >= 0 &&
      Within(nodes[root].item, f, last)) {
    GroupNode& target = nodes[oldCurrentGroup];
    const std::int32_t firstChild = nodes[root].item;
    // An empty target takes over the imported ring as it stands, so only the children's parent
    // links need changing.
    if (target.item < 0) {
      target.item = firstChild;
      std::int32_t at = firstChild;
      // The bound on steps ends the walk even if the ring does not return to its first child.
      for (std::int32_t steps = 0; steps <= last; ++steps) {
        nodes[at].parent = oldCurrentGroup;
        at = nodes[at].next;
        if (at == firstChild || !Within(at, f, last)) break;
      }
    } else {
      // Each child in ring order goes right after the old first child.
      std::vector<std::int32_t> children;
      // The children are collected before any splicing, since the splice rewrites the next links
      // this walk depends on.
      std::int32_t at = firstChild;
      for (std::int32_t steps = 0; steps <= last; ++steps) {
        children.push_back(at);
        at = nodes[at].next;
        if (at == firstChild || !Within(at, f, last)) break;
      }
      const std::int32_t anchor = target.item;
      // The anchor stays put, so the children come out in reverse. With the ring A, B and children
      // X, Y, the first pass gives A, X, B and the second A, Y, X, B.
      for (std::int32_t child : children) {
        const std::int32_t next = nodes[anchor].next;
        nodes[child].previous = anchor;
        nodes[child].next = next;
        nodes[next].previous = child;
        nodes[anchor].next = child;
        nodes[child].parent = oldCurrentGroup;
      }
    }
  }
  *p.currentGroup = oldCurrentGroup;
  *p.workingGroup = oldSecondGroup;
  // The imported root is no longer needed as a group, as the old current group stands in its
  // place.
  if (Within(root, f, last)) {
    nodes[root].kind = kNodeFree;
    nodes[root].item = -1;
  }
  for (std::int32_t i = g; i <= *p.lastObject; ++i)
    if (p.objects[i].groupNode >= 0) p.objects[i].groupNode += f;
}

// firstObject is the last object index from before the import, as the loops start one above it.
// Object layer numbers are touched only in mode 5.
void MergeImportedLayers(WindowRecord* window, LayerList* layers, std::int32_t firstObject,
                         std::int16_t oldLastLayer, std::int16_t mode) {
  if (!layers || layers->lastLayer <= oldLastLayer) return;
  ProjectModel* p = window && window->project.lastObject ? &window->project : nullptr;
  // With oldLastLayer 3 the shift is 4, so the file's layer 0 is now layer 4.
  const auto shift = static_cast<std::int16_t>(oldLastLayer + 1);
  if (mode == 5 && p)
    for (std::int32_t i = firstObject + 1; i <= *p->lastObject; ++i)
      if (ObjectSlotInUse(&p->objects[i])) p->objects[i].layer = static_cast<std::int16_t>(p->objects[i].layer + shift);
  // All imported links are shifted before any layer is dropped, because unlinking a layer passes
  // its link on to its predecessor.
  for (std::int16_t l = shift; l <= layers->lastLayer; ++l)
    if (layers->layers[l].next != -1) layers->layers[l].next = static_cast<std::int16_t>(layers->layers[l].next + shift);
  for (std::int16_t l = shift; l <= layers->lastLayer; ++l) {
    LayerRecord& layer = layers->layers[l];
    // Flags of -1 mark an entry that is not in use, here and among the old layers below.
    if (layer.flags == -1) continue;
    std::int16_t old = -1;
    for (std::int16_t k = 0; k < shift && old < 0; ++k)
      if (layers->layers[k].flags != -1 &&
          std::strncmp(layers->layers[k].name, layer.name, sizeof layer.name) == 0)
        old = k;
    if (old < 0) continue;
    // The objects already carry shifted numbers, so they can be compared with l directly and moved
    // to the old layer of the same name.
    if (mode == 5 && p)
      for (std::int32_t i = firstObject + 1; i <= *p->lastObject; ++i)
        if (p->objects[i].layer == l) p->objects[i].layer = old;
    // Out of the display order: its predecessor (or the list's head) takes its link.
    std::int16_t previous = -1;
    // The order is singly linked, so the predecessor has to be found from the head; the step count
    // ends a looping order.
    for (std::int16_t at = layers->firstInOrder, steps = 0; at >= 0 && at <= layers->lastLayer && steps <= layers->lastLayer;
         at = layers->layers[at].next, ++steps) {
      if (at == l) break;
      previous = at;
    }
    if (previous < 0)
      layers->firstInOrder = layer.next;
    else
      layers->layers[previous].next = layer.next;
    if (layers->activeLayer == l) layers->activeLayer = old;
    // The entry stays in the array, marked unused, so that higher layers keep their numbers and
    // the objects on them need no change.
    layer.flags = -1;
    layer.next = -1;
  }
}

void ResolveImportedViews(std::int16_t firstNew, ViewListHeader* views, const char* sourceName) {
  ResolveImported(firstNew, views, sourceName, kViews, kViewExistsAlert);
}

void ResolveImportedPlanes(std::int16_t firstNew, ViewListHeader* planes, const char* sourceName) {
  ResolveImported(firstNew, planes, sourceName, kPlanes, kPlaneExistsAlert);
}

// The result is left in the list's word field, not returned.
void NextDefaultViewNumber(ViewListHeader* views) { NextDefaultNumber(views, kViews, kMessages, kDefaultViewName); }

void NextDefaultPlaneNumber(ViewListHeader* planes) {
  NextDefaultNumber(planes, kPlanes, kWordList, kDefaultPlaneName);
}
