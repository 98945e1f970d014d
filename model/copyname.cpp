/*
 * Copies objects and group subtrees within a project or into another one, names the results, and
 * repairs and reorders group nodes. CopyGroupSubtree records the tree's shape first, then has
 * CopyGroupNodeTo make one node at a time. For an object that runs CopyObject, then attributes,
 * name, node, layer, symbol and styles, and takes the object out again if one of the copying or
 * mapping steps fails. Names come from counters held by the window or from a Copy suffix.
 * CopyObject answers 1 for success, while CopyControlData, CopyTextObjectRecord and
 * CopyRoundingRecord answer 0.
 */
#include "model/copyname.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/arrays.h"
#include "model/attributeservices.h"
#include "model/clipboard.h"
#include "model/groups.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/styleruns.h"
#include "model/windows.h"
#include "toolbox/memory.h"

char gDefaultObjectName[kNameSize] = "Object";
char gDefaultGroupName[kNameSize] = "Group";

namespace {

constexpr const char* kCopyWord = "Copy";
// Bounds the walks along links at 16777216 steps, so that a damaged ring ends a walk instead of
// hanging it.
constexpr std::int32_t kWalkLimit = 1 << 24;

bool isGroup(const GroupNode& n) { return n.kind == kNodeGroup || n.kind == kNodeGroup2; }

// A group's item is its first child, and the children form a ring through next that ends where it
// meets the first again. The answer is a separate list, so a caller may relink nodes while going
// through it. Anything but a group gives an empty list.
std::vector<std::int32_t> childrenOf(std::int16_t window, std::int32_t group) {
  std::vector<std::int32_t> out;
  const GroupNode* nodes = gWindowRecords[window].project.groupNodes;
  if (group < 0 || !isGroup(nodes[group])) return out;
  std::int32_t first = nodes[group].item;
  for (std::int32_t c = first; c >= 0 && nodes[c].kind != kNodeFree;) {
    out.push_back(c);
    c = nodes[c].next;
    if (c == first || static_cast<std::int32_t>(out.size()) >= kWalkLimit) break;
  }
  return out;
}

template <class T>
bool copyElements(T* to, const T* from, std::int32_t last) {
  // last is an index, so -1 means no elements and succeeds even with null arrays. The bytes are
  // copied as they stand: a pointer inside an element would be shared, not duplicated.
  if (last < 0) return true;
  if (!to || !from) return false;
  std::memcpy(to, from, sizeof(T) * static_cast<std::size_t>(last + 1));
  return true;
}

// The name with " Copy" or " Copy n" after base, cut so that it keeps at most
// 31 characters.
void composeCopyName(const char* base, std::int32_t n, char* out) {
  char suffix[24];
  if (n == 1)
    std::snprintf(suffix, sizeof suffix, " %s", kCopyWord);
  else
    std::snprintf(suffix, sizeof suffix, " %s %d", kCopyWord, n);
  // The suffix is kept whole and the base gives way: " Copy 12" takes 8 of the 31 characters and
  // leaves 23 for the base.
  std::size_t room = kNameSize - 1 - std::strlen(suffix);
  std::size_t len = std::strlen(base);
  if (len > room) len = room;
  std::memcpy(out, base, len);
  std::strcpy(out + len, suffix);
}

// "%s %ld" of the base name and the counter, cut to the 31 characters a name holds.
void defaultName(const char* base, std::int32_t number, char* out) {
  char text[kNameSize + 16];
  // A long base pushes the digits out: with 30 characters only the blank still fits, and different
  // numbers then give the same name.
  std::snprintf(text, sizeof text, "%.31s %ld", base, static_cast<long>(number));
  std::memcpy(out, text, kNameSize - 1);
  out[kNameSize - 1] = 0;
}

// Compares with case, and skips the holder itself so that its present name does not block it.
// Objects are compared with objects and groups with groups, so one of each may share a name.
bool objectNameTaken(std::int16_t window, std::int32_t self, const char* name) {
  const ProjectModel& p = gWindowRecords[window].project;
  char other[kNameSize];
  for (std::int32_t i = 0; i <= *p.lastObject; ++i) {
    const ObjectRecord* o = &p.objects[i];
    if (i == self || !ObjectSlotInUse(o)) continue;
    if (GetObjectName(o, o->ring, kTagName, other) == 0 && std::strcmp(other, name) == 0) return true;
  }
  return false;
}

bool groupNameTaken(std::int16_t window, std::int32_t self, const char* name) {
  const ProjectModel& p = gWindowRecords[window].project;
  char other[kNameSize];
  for (std::int32_t i = 0; i <= *p.lastGroupNode; ++i) {
    if (i == self || !isGroup(p.groupNodes[i])) continue;
    if (GetGroupName(window, i, kTagName, other) == 0 && std::strcmp(other, name) == 0) return true;
  }
  return false;
}

// The number after the base in a default name ("Object 12": 12); 0 for any other name.
std::int32_t defaultNumber(const char* base, const char* name) {
  char shown[kNameSize];
  // Building a sample name and dropping its final digit gives the prefix exactly as defaultName
  // would cut it: "Object 1" gives "Object " with length 7.
  defaultName(base, 1, shown);
  const std::size_t length = std::strlen(shown) - 1;  // the base as a default name shows it, and the blank
  if (std::strncmp(name, shown, length) != 0 || !name[length]) return 0;
  std::int64_t n = 0;
  for (const char* c = name + length; *c; ++c) {
    // Checking before the next digit is added limits the number to nine digits, 999999999 at most,
    // which fits the 32-bit result. "Object 12a" answers 0.
    if (!std::isdigit(static_cast<unsigned char>(*c)) || n > 99999999) return 0;
    n = n * 10 + (*c - '0');
  }
  return static_cast<std::int32_t>(n);
}

// The next default number of the counter that no other holder's name already has: a project
// read from a file, or named in another window of it, may hold names past the counter.
template <class Taken>
std::int32_t nextDefaultNumber(const char* base, std::int32_t counter, Taken taken) {
  char text[kNameSize];
  std::int32_t n = counter + 1;
  // The bound is needed for a long base whose digits are cut off, where a taken name would stay
  // taken for any n. After 100000 tries the number is returned although its name is still taken.
  for (int guard = 0; guard < 100000; ++guard, ++n) {
    defaultName(base, n, text);
    if (!taken(text)) break;
  }
  return n;
}

// Rule 3 of naming: base, " Copy", " Copy 2" ... until no other holder has it.
template <class Taken>
void uniqueName(const char* name, char* out, Taken taken) {
  char base[kNameSize];
  std::strncpy(base, name, kNameSize - 1);
  base[kNameSize - 1] = 0;
  std::int32_t n;
  // An existing suffix is taken off first, so copies do not pile up suffixes: "Wall" starts at
  // "Wall Copy", and "Wall Copy 7" starts at "Wall Copy 8". The bare base is not tried, even if it
  // is free.
  SplitCopySuffix(base, &n);
  for (;; ++n) {
    composeCopyName(base, n, out);
    if (!taken(out)) return;
  }
}

// lstrcmpA order: letters compare without case first, lower case before upper on a tie.
int compareNames(const char* a, const char* b) {
  for (std::size_t i = 0;; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    // The ending zero is compared like a letter, so a name that is the start of another comes
    // first: "Wall" before "Wall 2".
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) break;
  }
  for (std::size_t i = 0;; ++i) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    // Here the names differ in nothing but case, so at the first difference one letter is lower
    // case and its name goes first: "wall" before "Wall".
    if (ca != cb) return std::islower(ca) ? -1 : 1;
    if (!ca) return 0;
  }
}

void nodeName(std::int16_t window, std::int32_t node, char* out) {
  const ProjectModel& p = gWindowRecords[window].project;
  const GroupNode& n = p.groupNodes[node];
  if (n.kind == kNodeObject) {
    const ObjectRecord* o = &p.objects[n.item];
    GetObjectName(o, o->ring, kTagName, out);
  } else {
    GetGroupName(window, node, kTagName, out);
  }
}

bool sameRing(std::int16_t a, std::int16_t b) {
  std::int16_t w = a;
  // The windows linked through nextWindow form a ring. The walk starts at a and ends at b, back at
  // a, or after as many steps as there are window slots.
  for (std::int16_t k = 0; k < gWindowSlotCount; ++k) {
    if (w == b) return true;
    w = gWindowRecords[w].nextWindow;
    if (w == a) break;
  }
  return false;
}

// Takes a copied object out of the target again: its data, its node and its slot.
void dropCopiedObject(std::int16_t slot, std::int32_t object, std::int32_t node) {
  ProjectModel& p = gWindowRecords[slot].project;
  // A node of -1 means that the copy failed before its node was made.
  if (node >= 0) {
    UnlinkGroupNode(p.groupNodes, node);
    if (node == *p.lastGroupNode) --*p.lastGroupNode;
  }
  DeleteObject(slot, object, 0);
  // The last index goes back only when the object is the newest one; lowering it for an older
  // object would cut off the one behind it.
  if (object == *p.lastObject) --*p.lastObject;
}

// Adds under *parent a group node of the given kind named after the source
// window's node (keeping the name exactly when keepName), and makes it the
// parent of what follows. 0 when memory runs out.
std::int16_t AddGroupLike(std::int16_t sourceWindow, std::int32_t node, std::uint8_t kind, std::int16_t targetSlot,
                          std::int16_t targetWindow, std::int32_t* parent, bool keepName) {
  // Room is made before the node array is read below, because growing may move it.
  if (GrowGroupNodes(targetWindow, 1)) {
    ReportMemoryError(kPartGroupNodes, *gWindowRecords[targetWindow].project.lastGroupNode);
    return 0;
  }
  ProjectModel& tp = gWindowRecords[targetWindow].project;
  std::int32_t group = ++*tp.lastGroupNode;
  InsertGroupNode(targetSlot, tp.groupNodes, group, kind, *parent, -1, -1, 0);
  *parent = group;
  char name[kNameSize];
  bool named = GetGroupName(sourceWindow, node, kTagName, name) == 0;
  // The last argument asks for a unique name. With keepName set, "Walls" becomes "Walls Copy" or
  // the next free number; with it clear, the source's name is taken as it stands, even if another
  // group has it. A source group without a name gets a default one.
  NameGroupNode(targetWindow, group, named ? name : nullptr, keepName && named);
  return 1;
}

}  // namespace

// Makes room in the target for everything first, then sets the counts and copies the records, then
// the parts with memory of their own. A failure answers 0 and leaves the target partly built, so
// the caller has to dispose of it. With report off, the failures that go through fail show no
// message from here.
std::int16_t CopyObject(const ObjectRecord* source, ObjectRecord* target, bool report) {
  auto fail = [report](std::int32_t part, std::int32_t count) {
    if (report) ReportMemoryError(part, count);
    return std::int16_t{0};
  };
  SpinBusyCursor(1);
  if (CopyRoundingRecord(source, target)) return fail(kPartRounding, -1);
  SpinBusyCursor(1);
  if (source->lastFace >= 0 && GrowObjectFaces(target, source->lastFace + 1)) return fail(kPartFaces, source->lastFace);
  if (source->lastOutline >= 0 && GrowObjectOutlines(target, source->lastOutline + 1))
    return fail(kPartOutlines, source->lastOutline);
  if (source->lastSegment >= 0 && GrowObjectSegments(target, source->lastSegment + 1))
    return fail(kPartSegments, source->lastSegment);
  if (source->lastPoint >= 0 && GrowObjectPoints(target, source->lastPoint + 1))
    return fail(kPartPoints, source->lastPoint);
  SpinBusyCursor(1);
  if (source->controlParameters && NewControlParameters(target)) return fail(kPartControlParameters, -1);
  if (source->lastControl >= 0 && source->controls) {
    if (GrowControlRecords(target, source->lastControl + 1)) return fail(kPartControlRecords, -1);
    for (std::int32_t i = 0; i <= source->lastControl; ++i) {
      const ControlRecord& s = source->controls[i];
      ControlRecord* t = &target->controls[i];
      if (s.lastWeight >= 0 && GrowControlWeights(t, static_cast<std::int16_t>(s.lastWeight + 1)))
        return fail(kPartWeights, -1);
      if (s.lastKnot >= 0 && GrowControlKnots(t, static_cast<std::int16_t>(s.lastKnot + 1)))
        return fail(kPartKnots, -1);
      if (s.lastControlPoint >= 0 && GrowControlPoints(t, static_cast<std::int16_t>(s.lastControlPoint + 1)))
        return fail(kPartControlPoints, -1);
      if (s.lastCurvePoint >= 0 && GrowControlAuxPoints(t, static_cast<std::int16_t>(s.lastCurvePoint + 1)))
        return fail(kPartCurvePoints, -1);
    }
  }
  SpinBusyCursor(1);
  // The counts are set after these arrays have grown, so they do not announce records for which
  // there is no room yet.
  target->lastFace = source->lastFace;
  target->lastOutline = source->lastOutline;
  target->lastSegment = source->lastSegment;
  target->lastPoint = source->lastPoint;
  target->lastControl = source->controls ? source->lastControl : -1;
  // Records refer to each other by index and land at the same index in the target, so the links
  // stay right without renumbering.
  copyElements(target->points, source->points, source->lastPoint);
  copyElements(target->segments, source->segments, source->lastSegment);
  copyElements(target->outlines, source->outlines, source->lastOutline);
  copyElements(target->faces, source->faces, source->lastFace);
  // Attributes are copied separately, into the copy's own store.
  for (std::int32_t i = 0; i <= target->lastFace; ++i) target->faces[i].ring = 0;
  // A ring word left over from the source would refer to attributes in the source's store.
  for (std::int32_t i = 0; i <= target->lastOutline; ++i) target->outlines[i].ring = 0;
  for (std::int32_t i = 0; i <= target->lastSegment; ++i) target->segments[i].ring = 0;
  if (CopyControlData(source, target)) return fail(kPartControlRecords, -1);
  SpinBusyCursor(1);
  if (CopyTextObjectRecord(source, target)) return fail(kPartTextOrSymbol, -1);
  if (source->symbol) {
    if (!target->symbol) {
      target->symbol = reinterpret_cast<SymbolInstanceRecord*>(NewPtrClear(sizeof(SymbolInstanceRecord)));
      if (!target->symbol) {
        MemError();
        return fail(kPartTextOrSymbol, -1);
      }
      InitSymbolInstanceRecord(target->symbol);
    }
    // The assignment below overwrites the pointers in the target, so what they hold has to be
    // freed first. It also brings in the source's pointers, and CopyInstanceTexts then has to give
    // the copy texts of its own.
    FreeSymbolInstanceEntries(target->symbol);
    *target->symbol = *source->symbol;
    if (CopyInstanceTexts(source->symbol, target->symbol)) {
      // The texts copied before memory ran out are the copy's own: freed with it.
      FreeSymbolInstanceRecord(target);
      return 0;
    }
  }
  target->flagsWord = source->flagsWord;
  // This is still the layer number of the source's project; CopyGroupNodeTo replaces it with the
  // target's.
  target->layer = source->layer;
  return 1;
}

// Answers 0 when done, also when the source has no control data, and 1 when memory runs out. It
// can be used on a target that already has control records: arrays that are large enough are used
// again.
std::int16_t CopyControlData(const ObjectRecord* source, ObjectRecord* target) {
  if (source->controlParameters) {
    if (!target->controlParameters && NewControlParameters(target)) return 1;
    *target->controlParameters = *source->controlParameters;
  }
  if (!source->controls || source->lastControl < 0) return 0;
  if (target->controlCapacity < source->lastControl + 1 &&
      GrowControlRecords(target, source->lastControl - target->lastControl))
    return 1;
  // Grows a target array only when it is too small for the source's elements.
  auto ensure = [](ControlRecord* t, std::int16_t capacity, std::int16_t last, std::int16_t needed,
                   std::int16_t (*grow)(ControlRecord*, std::int16_t)) {
    // The amount to grow is counted from the elements in use, not from the capacity. With capacity
    // 8, last 3 and 10 needed, it asks for 10 - 4 = 6 more.
    return needed <= capacity || grow(t, static_cast<std::int16_t>(needed - (last + 1))) == 0;
  };
  for (std::int32_t i = 0; i <= source->lastControl; ++i) {
    const ControlRecord& s = source->controls[i];
    ControlRecord* t = &target->controls[i];
    if (!ensure(t, t->weightCapacity, t->lastWeight, static_cast<std::int16_t>(s.lastWeight + 1), GrowControlWeights) ||
        !ensure(t, t->knotCapacity, t->lastKnot, static_cast<std::int16_t>(s.lastKnot + 1), GrowControlKnots) ||
        !ensure(t, t->controlPointCapacity, t->lastControlPoint, static_cast<std::int16_t>(s.lastControlPoint + 1),
                GrowControlPoints) ||
        !ensure(t, t->curvePointCapacity, t->lastCurvePoint, static_cast<std::int16_t>(s.lastCurvePoint + 1),
                GrowControlAuxPoints))
      return 1;
    copyElements(t->weights, s.weights, s.lastWeight);
    copyElements(t->knots, s.knots, s.lastKnot);
    copyElements(t->controlPoints, s.controlPoints, s.lastControlPoint);
    copyElements(t->curvePoints, s.curvePoints, s.lastCurvePoint);
    t->curveType = s.curveType;
    t->degree = s.degree;
    t->pointCount = s.pointCount;
    // The last indexes change after the arrays are ready, because ensure works out the growth from
    // the target's old ones.
    t->lastKnot = s.lastKnot;
    t->lastWeight = s.lastWeight;
    t->lastControlPoint = s.lastControlPoint;
    t->lastCurvePoint = s.lastCurvePoint;
    t->smoothInterval = s.smoothInterval;
    t->meshWord = s.meshWord;
    t->closedFlag = s.closedFlag;
  }
  target->lastControl = source->lastControl;
  return 0;
}

// Answers 0 when done or when the source has no text, 1 when memory runs out.
std::int16_t CopyTextObjectRecord(const ObjectRecord* source, ObjectRecord* target) {
  const TextObjectRecord* s = source->text;
  if (!s) return 0;
  if (NewTextObjectRecord(target, s->placement != nullptr)) return 1;
  TextObjectRecord* t = target->text;
  // The target's own placement block is remembered here, since the assignment of the whole record
  // overwrites the pointer to it.
  TextPlacementBlock* placement = t->placement;
  *t = *s;  // the settings; the pointers are made anew below
  // Both pointers are cleared before anything else can fail. If an allocation below fails, the
  // copy then holds no pointer to the source's text or styles, and freeing the copy leaves the
  // source intact.
  t->characters = nullptr;
  t->styleRuns = nullptr;
  t->placement = placement;
  if (placement) *placement = *s->placement;
  if (s->characters && s->characterCount > 0) {
    // One byte more than the text, for the zero set behind it. An empty text keeps a null pointer.
    t->characters = NewPtr(static_cast<std::uint32_t>(s->characterCount) + 1);
    if (!t->characters) {
      MemError();
      return 1;
    }
    std::memcpy(t->characters, s->characters, static_cast<std::size_t>(s->characterCount));
    t->characters[s->characterCount] = 0;
  }
  if (s->styleRuns) {
    t->styleRuns = CopyTextStyleRuns(s->styleRuns);
    if (!t->styleRuns) return 1;
  }
  return 0;
}

std::int16_t CopyRoundingRecord(const ObjectRecord* source, ObjectRecord* target) {
  const RoundingRecord* s = source->rounding;
  // A rounding record without a shape, or whose shape has no faces, is not copied; that counts as
  // success and the target simply gets none.
  if (!s || !s->shape || s->shape->lastFace < 0) return 0;
  if (NewRoundingRecord(target, s->shape->lastPoint + 1)) return 1;
  if (GrowRoundingItems(target, s->lastItem + 1)) return 1;
  RoundingRecord* t = target->rounding;
  // The shape is an object itself, so CopyObject and this function call each other until a shape
  // has no rounding of its own. CopyObject clears the ring words of the segments, which is why
  // they are put back right after it.
  if (!CopyObject(s->shape, t->shape)) return 1;
  // In the shape before rounding a segment's ring word holds its rounding item.
  for (std::int32_t i = 0; i <= t->shape->lastSegment; ++i) t->shape->segments[i].ring = s->shape->segments[i].ring;
  // There is one point item for each point of the shape, so the shape's last point gives the
  // length here, not lastItem.
  copyElements(t->pointItems, s->pointItems, s->shape->lastPoint);
  copyElements(t->items, s->items, s->lastItem);
  t->lastItem = s->lastItem;
  std::memcpy(t->options, s->options, sizeof t->options);
  return 0;
}

// Copies one node without its children. For a group, *parent becomes the new group, so that the
// caller can put the children under it; for an object it stays as it was.
std::int16_t CopyGroupNodeTo(std::int16_t sourceWindow, std::int32_t node, std::int16_t targetSlot,
                             std::int16_t targetWindow, std::int32_t* parent, std::int16_t styleFlag) {
  // Taken by value, because growing the node array may move it when source and target are the same
  // window.
  const GroupNode sourceNode = gWindowRecords[sourceWindow].project.groupNodes[node];
  bool sameWindow = sourceWindow == targetWindow;
  if (sourceNode.kind == kNodeObject) {
    if (GrowObjectArray(targetWindow, 1)) {
      ReportMemoryError(kPartObjects, *gWindowRecords[targetWindow].project.lastObject);
      return 0;
    }
    if (GrowGroupNodes(targetWindow, 1)) {
      ReportMemoryError(kPartGroupNodes, *gWindowRecords[targetWindow].project.lastGroupNode);
      return 0;
    }
    ProjectModel& tp = gWindowRecords[targetWindow].project;
    std::int32_t object = ++*tp.lastObject;
    // Fetched after the object array has grown, since within one window that is the array that may
    // have moved.
    const ObjectRecord* from = &gWindowRecords[sourceWindow].project.objects[sourceNode.item];
    if (!CopyObject(from, &tp.objects[object]) ||
        CopyObjectAttributes(sourceWindow, sourceNode.item, targetWindow, object, 1) != 0) {
      // No node exists yet, hence -1; the failures further down pass newNode so that the node is
      // unlinked too.
      dropCopiedObject(targetSlot, object, -1);
      return 0;
    }
    char name[kNameSize];
    bool named = GetObjectName(from, from->ring, kTagName, name) == 0;
    // Within one window "Wall" is copied as "Wall Copy"; into another window it stays "Wall", even
    // if an object there has that name already.
    NameObject(targetWindow, object, named ? name : nullptr, sameWindow && named);
    std::int32_t newNode = ++*tp.lastGroupNode;
    InsertGroupNode(targetSlot, tp.groupNodes, newNode, kNodeObject, *parent, object, -1, 0);
    ObjectRecord* copy = &tp.objects[object];
    std::int16_t layer;
    // Layer numbers belong to a project, so the source's number has to be translated into the
    // target's.
    if (MapLayerToProject(gWindowRecords[sourceWindow].layers, from->layer, gWindowRecords[targetWindow].layers,
                          &layer)) {
      dropCopiedObject(targetSlot, object, newNode);
      return 0;
    }
    copy->layer = layer;
    if (copy->symbol &&
        MapSymbolToProject(sourceWindow, copy->symbol->reference, targetWindow, targetSlot, copy->symbol)) {
      dropCopiedObject(targetSlot, object, newNode);
      return 0;
    }
    // The styles the copy brings, then its text's fonts (model/attributeservices.h).
    const ObjectAttributeServices& engines = gObjectAttributeServices.Get();
    // A styleFlag of -1 leaves the styles out, and so does a source window numbered 0 or 1. The
    // services are function pointers that may be unset, in which case the step is skipped.
    if (styleFlag != -1 && sourceWindow > 1 && engines.copySurfaceStylesOfObject &&
        engines.copySurfaceStylesOfObject(sourceWindow, sourceNode.item, targetWindow, object)) {
      dropCopiedObject(targetSlot, object, newNode);
      return 0;
    }
    // Windows of one ring need no fonts carried across, so this runs only between different rings.
    if (copy->text && !sameRing(sourceWindow, targetWindow) && engines.copyTextFonts)
      engines.copyTextFonts(sourceWindow, targetWindow, copy->text);
    return 1;
  }
  // A free node or one of an unknown kind answers 0, which callers take as a failure.
  if (!isGroup(sourceNode)) return 0;
  return AddGroupLike(sourceWindow, node, sourceNode.kind, targetSlot, targetWindow, parent, sameWindow);
}

namespace {

// A subtree as it stands before anything is copied: the copies, made within the project
// (perhaps under a group of the subtree itself), are never visited.
struct SubtreeShape {
  std::int32_t node;
  std::vector<SubtreeShape> children;
};

SubtreeShape ShapeOf(std::int16_t window, std::int32_t node, std::int32_t* budget) {
  SubtreeShape shape{node, {}};
  // The budget starts at the number of nodes and each visit uses one, so a tree damaged into a
  // loop still ends. A visit past the budget returns its node without children.
  if (--*budget < 0) return shape;
  for (std::int32_t child : childrenOf(window, node)) shape.children.push_back(ShapeOf(window, child, budget));
  return shape;
}

// parent is a value of this call's own: CopyGroupNodeTo changes it to the new group for the
// children below, while the siblings in the caller keep the old one. After a failure the nodes
// copied so far stay in the target.
std::int16_t CopyShape(std::int16_t sourceWindow, const SubtreeShape& shape, std::int16_t targetSlot,
                       std::int16_t targetWindow, std::int32_t parent, std::int16_t styleFlag) {
  const GroupNode sourceNode = gWindowRecords[sourceWindow].project.groupNodes[shape.node];
  if (sourceNode.kind == kNodeObject)
    return CopyGroupNodeTo(sourceWindow, shape.node, targetSlot, targetWindow, &parent, styleFlag);
  if (!isGroup(sourceNode)) return 0;
  // A group without a parent is the root of its project and is not copied; its children go
  // straight under the given parent.
  if (sourceNode.parent >= 0 && !CopyGroupNodeTo(sourceWindow, shape.node, targetSlot, targetWindow, &parent, styleFlag))
    return 0;
  for (const SubtreeShape& child : shape.children)
    if (!CopyShape(sourceWindow, child, targetSlot, targetWindow, parent, styleFlag)) return 0;
  return 1;
}

}  // namespace

std::int16_t CopyGroupSubtree(std::int16_t sourceWindow, std::int32_t node, std::int16_t targetSlot,
                              std::int16_t targetWindow, std::int32_t parent, std::int16_t styleFlag) {
  // The shape is complete before the first copy is made. Otherwise copying a group into itself
  // would find its own copies among the children and go on copying them.
  std::int32_t budget = *gWindowRecords[sourceWindow].project.lastGroupNode + 1;
  const SubtreeShape shape = ShapeOf(sourceWindow, node, &budget);
  return CopyShape(sourceWindow, shape, targetSlot, targetWindow, parent, styleFlag);
}

// Does for a tree within one slot what CopyGroupNodeTo does for a copy, but makes no objects: an
// existing object's node is moved under *parent, and a group gets a new group like it.
std::int16_t RegroupNode(std::int16_t slot, std::int32_t node, std::int32_t* parent, const std::int32_t* objectMap) {
  const GroupNode sourceNode = gWindowRecords[slot].project.groupNodes[node];
  if (sourceNode.kind == kNodeObject) {
    ProjectModel& p = gWindowRecords[slot].project;
    // The tree names objects by old numbers, and objectMap gives the present number of each; it
    // must have an entry for any item the tree uses. A negative or too large result answers 0.
    std::int32_t object = objectMap[sourceNode.item];
    if (object < 0 || object > *p.lastObject) return 0;
    std::int32_t own = p.objects[object].groupNode;
    if (own < 0) return 0;
    // The same node is used again, so it has to leave its old ring before it is inserted in the
    // new one.
    UnlinkGroupNode(p.groupNodes, own);
    InsertGroupNode(slot, p.groupNodes, own, kNodeObject, *parent, object, -1, 0);
    return 1;
  }
  if (!isGroup(sourceNode)) return 0;
  // As the last argument is true, the new group gets a free Copy name next to the original, which
  // is still there.
  return AddGroupLike(slot, node, sourceNode.kind, slot, slot, parent, true);
}

// newNode receives what the whole subtree became: the object's node, the new group, or the given
// parent itself when the node is a root. It may be null, as it is for the children.
std::int16_t RegroupSubtree(std::int16_t slot, std::int32_t node, std::int32_t parent, const std::int32_t* objectMap,
                            std::int32_t* newNode) {
  const GroupNode sourceNode = gWindowRecords[slot].project.groupNodes[node];
  if (sourceNode.kind == kNodeObject) {
    if (!RegroupNode(slot, node, &parent, objectMap)) return 0;
    // objectMap can be read without a test here, because RegroupNode has just accepted this entry.
    if (newNode) *newNode = gWindowRecords[slot].project.objects[objectMap[sourceNode.item]].groupNode;
    return 1;
  }
  if (!isGroup(sourceNode)) return 0;
  // Listed before anything is moved: regrouping takes object nodes out of their rings, and a walk
  // along next would then go astray.
  std::vector<std::int32_t> children = childrenOf(slot, node);
  if (sourceNode.parent >= 0 && !RegroupNode(slot, node, &parent, objectMap)) return 0;
  if (newNode) *newNode = parent;
  for (std::int32_t child : children) {
    if (!RegroupSubtree(slot, child, parent, objectMap, nullptr)) return 0;
  }
  return 1;
}

// "Wall Copy 3" becomes "Wall" with next 4, "Wall Copy" becomes "Wall" with next 2, and "Wall"
// stays as it is with next 1. The name is cut in place.
std::int16_t SplitCopySuffix(char* name, std::int32_t* next) {
  std::size_t len = std::strlen(name);
  std::size_t word = std::strlen(kCopyWord);
  // Starting at 1 keeps at least one character as the base, so " Copy" alone is no suffix.
  for (std::size_t pos = 1; pos + 1 + word <= len; ++pos) {
    if (name[pos] != ' ' || std::strncmp(name + pos + 1, kCopyWord, word) != 0) continue;
    std::size_t i = pos + 1 + word;
    if (i < len && name[i] == ' ') ++i;
    std::size_t digits = i;
    while (i < len && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
    // The suffix has to reach the end of the name. "Wall Copyist" is left alone, and "Wall Copy
    // Copy 3" fails at the first word and is split at the second, into "Wall Copy" and 4.
    if (i != len) continue;
    std::int64_t number = 0;
    // Up to nine digits are read, so that number + 1 fits 32 bits. A longer number, or none,
    // counts as a first copy and gives 2.
    bool parsed = digits < len && len - digits <= 9;
    for (std::size_t d = digits; parsed && d < len; ++d) number = number * 10 + (name[d] - '0');
    *next = parsed ? static_cast<std::int32_t>(number + 1) : 2;
    name[pos] = 0;
    return 1;
  }
  *next = 1;
  return 0;
}

// A null name means a default one, but only for an object that has no name yet. A given name is
// used as it stands, or made into a free Copy name when unique is set.
void NameObject(std::int16_t window, std::int32_t object, const char* name, std::int16_t unique) {
  char text[kNameSize];
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  if (!name) {
    if (GetObjectName(o, o->ring, kTagName, text) == 0) return;
    // The number found is stored in the counter, so the numbers skipped over are not tried again
    // next time.
    std::int32_t* counter = gWindowRecords[window].objectNameCounter;
    *counter = nextDefaultNumber(gDefaultObjectName, *counter,
                                 [&](const char* candidate) { return objectNameTaken(window, object, candidate); });
    defaultName(gDefaultObjectName, *counter, text);
  } else if (!unique) {
    // strncpy sets no ending zero when the name fills the buffer, so the next line sets it.
    std::strncpy(text, name, kNameSize - 1);
    text[kNameSize - 1] = 0;
  } else {
    uniqueName(name, text, [&](const char* candidate) { return objectNameTaken(window, object, candidate); });
  }
  o = &gWindowRecords[window].project.objects[object];
  SetObjectName(o, &o->ring, kTagName, text);
}

// Tells where the counter would stand had this object not taken its default name: with counter 12
// and "Object 12" the answer is 11, and with any other name it is 12. The counter itself is not
// changed.
std::int32_t ObjectNameCounterBefore(std::int16_t window, std::int32_t object) {
  const WindowRecord& w = gWindowRecords[window];
  const std::int32_t counter = w.objectNameCounter ? *w.objectNameCounter : 0;
  if (counter <= 0 || object < 0 || !w.project.lastObject || object > *w.project.lastObject) return counter;
  const ObjectRecord* o = &w.project.objects[object];
  char name[kNameSize];
  if (GetObjectName(o, o->ring, kTagName, name) != 0) return counter;
  return defaultNumber(gDefaultObjectName, name) == counter ? counter - 1 : counter;
}

void NameGroupNode(std::int16_t window, std::int32_t node, const char* name, std::int16_t unique) {
  char text[kNameSize];
  if (!name) {
    // A group that already has a name keeps it, and the counter does not move.
    if (GetGroupName(window, node, kTagName, text) == 0) return;
    std::int32_t* counter = gWindowRecords[window].groupNameCounter;
    *counter = nextDefaultNumber(gDefaultGroupName, *counter,
                                 [&](const char* candidate) { return groupNameTaken(window, node, candidate); });
    defaultName(gDefaultGroupName, *counter, text);
  } else if (!unique) {
    std::strncpy(text, name, kNameSize - 1);
    text[kNameSize - 1] = 0;
  } else {
    uniqueName(name, text, [&](const char* candidate) { return groupNameTaken(window, node, candidate); });
  }
  SetGroupName(window, node, kTagName, text);
}

// Looks ahead without using the number up: the counter stays as it is. The -1 stands for no group,
// so none is left out of the comparison.
std::int32_t NextDefaultGroupNumber(std::int16_t window) {
  const std::int32_t* counter = gWindowRecords[window].groupNameCounter;
  return nextDefaultNumber(gDefaultGroupName, counter ? *counter : 0,
                           [&](const char* candidate) { return groupNameTaken(window, -1, candidate); });
}

// With "Object 4" and "Object 9" present and the counter at 2, the counter becomes 9 and the next
// default is "Object 10". The free numbers below 9 are not filled.
void StartNameCountersPastDefaults(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  const ProjectModel& p = w.project;
  if (!p.lastObject || !p.lastGroupNode) return;
  char name[kNameSize];
  std::int32_t objects = 0, groups = 0;
  for (std::int32_t i = 0; i <= *p.lastObject; ++i) {
    const ObjectRecord* o = &p.objects[i];
    if (ObjectSlotInUse(o) && GetObjectName(o, o->ring, kTagName, name) == 0)
      objects = std::max(objects, defaultNumber(gDefaultObjectName, name));
  }
  for (std::int32_t i = 0; i <= *p.lastGroupNode; ++i)
    if (isGroup(p.groupNodes[i]) && GetGroupName(window, i, kTagName, name) == 0)
      groups = std::max(groups, defaultNumber(gDefaultGroupName, name));
  // Taking the larger value means that a counter already further on is not set back.
  if (w.objectNameCounter) *w.objectNameCounter = std::max(*w.objectNameCounter, objects);
  if (w.groupNameCounter) *w.groupNameCounter = std::max(*w.groupNameCounter, groups);
}

void NameUnnamedNodes(std::int16_t slot, std::int32_t firstNode, std::int32_t objectOffset) {
  for (std::int32_t i = firstNode; i <= *gWindowRecords[slot].project.lastGroupNode; ++i) {
    const GroupNode& n = gWindowRecords[slot].project.groupNodes[i];
    if (n.kind == kNodeObject) {
      // The items of these nodes count from the first loaded object, so objectOffset has to be
      // added. Objects and groups that have a name are left alone, because the name passed is
      // null.
      std::int32_t object = objectOffset + n.item;
      if (object >= 0 && object <= *gWindowRecords[slot].project.lastObject) NameObject(slot, object, nullptr, 0);
    } else if (isGroup(n)) {
      NameGroupNode(slot, i, nullptr, 0);
    }
  }
}

void FixUpLoadedGroupNodes(std::int16_t slot, std::int32_t firstNode, std::int32_t objectOffset,
                           std::int16_t shiftRings) {
  ProjectModel& p = gWindowRecords[slot].project;
  AttributeStore* store = gWindowRecords[slot].groupAttributes;
  // Read before NameUnnamedNodes runs, so the shift rests on the links the store held on entry.
  std::int32_t ringShift = store ? store->lastLink + 1 : 0;
  std::int32_t last = *p.lastGroupNode;
  struct Move {
    std::int32_t entry, node, object;
  };
  // The moves are gathered first and applied afterwards. Changing a target to kNodeObject during
  // the scan would make the scan take it for an entry when it got there.
  std::vector<Move> moves;
  for (std::int32_t i = firstNode; i <= last; ++i) {
    const GroupNode& e = p.groupNodes[i];
    if (e.kind != kNodeObject) continue;
    // Added in 64 bits, because a wild value from a file could overflow 32 bits and land inside
    // the valid range.
    std::int64_t node = static_cast<std::int64_t>(firstNode) + e.parent;
    std::int64_t object = static_cast<std::int64_t>(objectOffset) + e.item;
    // Entries come from files and journals: only those naming a node and an object that exist.
    if (node < firstNode || node > last || object < 0 || object > *p.lastObject) continue;
    moves.push_back({i, static_cast<std::int32_t>(node), e.item});
  }
  // With firstNode 10 and objectOffset 50, an entry at 14 with parent 2 and item 3 turns node 12
  // into the node of object 53. Its item stays 3, still counted from the offset, as
  // NameUnnamedNodes expects.
  for (const Move& m : moves) {
    GroupNode& target = p.groupNodes[m.node];
    target.kind = kNodeObject;
    target.item = m.object;
    p.objects[objectOffset + m.object].groupNode = m.node;
  }
  for (const Move& m : moves) {
    bool alsoTarget = false;
    // An entry may itself be the target of another one and by now hold that object, so it must not
    // be freed.
    for (const Move& other : moves) alsoTarget = alsoTarget || other.node == m.entry;
    if (!alsoTarget) FreeGroupNode(&p.groupNodes[m.entry]);
  }
  NameUnnamedNodes(slot, firstNode, objectOffset);
  if (shiftRings) {
    for (std::int32_t i = firstNode; i <= *p.lastGroupNode; ++i) {
      GroupNode& n = p.groupNodes[i];
      // If the store's last link was 9, the shift is 10 and a ring word of -3 becomes -13. Zero is
      // left as it is.
      if (n.kind != kNodeFree && n.ring != 0) n.ring -= ringShift;
    }
  }
  // Done only when the loaded nodes are the whole array.
  if (firstNode == 0)
    CompactGroupNodes(p.groupNodes, p.objects, 0, p.lastGroupNode, p.workingGroup, p.currentGroup);
}

// Exchanges two nodes in their child rings, also between different parents. The order is listed,
// changed and linked anew, so neighbours, a ring of two and the first child need no special
// treatment. Neither node may lie inside the other, or a group would end up within itself. Roots
// are left alone.
void SwapSiblingNodes(GroupNode* nodes, std::int32_t a, std::int32_t b) {
  if (a == b || a < 0 || b < 0) return;
  std::int32_t pa = nodes[a].parent, pb = nodes[b].parent;
  if (pa < 0 || pb < 0) return;
  auto ringOf = [&](std::int32_t parent) {
    std::vector<std::int32_t> out;
    std::int32_t first = nodes[parent].item;
    for (std::int32_t c = first; c >= 0;) {
      out.push_back(c);
      c = nodes[c].next;
      if (c == first || static_cast<std::int32_t>(out.size()) >= kWalkLimit) break;
    }
    return out;
  };
  auto relink = [&](std::int32_t parent, const std::vector<std::int32_t>& order) {
    std::size_t n = order.size();
    for (std::size_t i = 0; i < n; ++i) {
      nodes[order[i]].next = order[(i + 1) % n];
      // Adding n before taking 1 away keeps the unsigned index from wrapping at i = 0. A single
      // child becomes its own next and previous.
      nodes[order[i]].previous = order[(i + n - 1) % n];
      nodes[order[i]].parent = parent;
    }
    nodes[parent].item = n ? order[0] : -1;
  };
  std::vector<std::int32_t> ringA = ringOf(pa);
  if (pa == pb) {
    // Both replacements are made in one pass: a, x, b becomes b, x, a. Doing one after the other
    // would turn the first result back.
    for (std::int32_t& c : ringA) c = c == a ? b : (c == b ? a : c);
    relink(pa, ringA);
    return;
  }
  std::vector<std::int32_t> ringB = ringOf(pb);
  for (std::int32_t& c : ringA)
    if (c == a) c = b;
  for (std::int32_t& c : ringB)
    if (c == b) c = a;
  relink(pa, ringA);
  relink(pb, ringB);
}

// nodes has to be the window's own node array, since the children and their names are read through
// the window while the swaps are written through nodes.
void SortGroupByName(std::int16_t window, GroupNode* nodes, std::int32_t group) {
  std::vector<std::int32_t> order = childrenOf(window, group);
  std::vector<std::array<char, kNameSize>> names(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) nodeName(window, order[i], names[i].data());
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      if (compareNames(names[j].data(), names[i].data()) < 0) {
        // Nodes, order and names are exchanged together. If one of them fell behind, the next
        // comparison would use the name of a different node.
        SwapSiblingNodes(nodes, order[i], order[j]);
        std::swap(order[i], order[j]);
        std::swap(names[i], names[j]);
      }
    }
  }
  for (std::int32_t child : order)
    if (isGroup(nodes[child])) SortGroupByName(window, nodes, child);
}

// Climbs from the node's parent upwards, so a node is not its own descendant: a caller that must
// not put a group into itself has to compare the two numbers as well.
std::int16_t IsDescendantOf(const GroupNode* nodes, std::int32_t node, std::int32_t group) {
  if (node < 0) return 0;
  std::int32_t p = nodes[node].parent;
  for (std::int32_t steps = 0; p >= 0 && steps < kWalkLimit; ++steps) {
    if (p == group) return 1;
    p = nodes[p].parent;
  }
  return 0;
}
