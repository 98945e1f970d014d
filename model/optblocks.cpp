/*
 * Allocates, grows, copies and frees the optional blocks hanging from an object, and moves
 * controlled mesh settings between globals and the object's parameter block. Each New routine
 * frees the block already present before allocating, so after a failure the object has none. Owned
 * buffers are released before the record that points to them. Free routines for a rounding record
 * and for object data call each other, which clears a kept shape with its own blocks.
 */
#include "model/optblocks.h"

#include <cstring>

#include "base/errors.h"
#include "model/arrays.h"
#include "model/cmesh.h"
#include "model/objects.h"
#include "model/styleruns.h"
#include "toolbox/memory.h"

namespace {

void dispose(void* p) {
  if (p) DisposePtr(static_cast<Ptr>(p));
}

// A 16-bit array of a control record: chunks of 5, refused at 32768 elements.
template <class T>
std::int16_t growControlArray(T** array, std::int16_t last, std::int16_t* capacity, std::int16_t n) {
  // Promoted to 32 bits, so the sums below can pass the 16-bit range without wrapping before they
  // are tested.
  std::int32_t want = n <= 0 ? kTopologyChunk : n;
  // The flag is raised only for the size limit, which lets it be told apart from a refused
  // allocation; both answer 1.
  if (last + want >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  if (last + want < *capacity) return 0;
  std::int32_t grow = RoundUpToMultiple(want, kTopologyChunk);
  // Rounding up may cross the limit although the request itself fits: with last 32763, capacity
  // 32765 and n 3, the last index would be 32766, but a growth of 5 gives 32770 and is refused.
  if (*capacity + grow >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  return GrowArray16(array, capacity, sizeof(T), static_cast<std::int16_t>(grow));
}

template <class T>
void freeControlArray(T** array, std::int16_t* last, std::int16_t* capacity) {
  dispose(*array);
  *array = nullptr;
  *capacity = 0;
  *last = -1;
}

// The null pointers matter even for records never used, because FreeControlRecords visits the
// whole capacity.
void initControlRecord(ControlRecord& r) {
  r.curveType = -1;
  r.degree = 2;
  r.pointCount = 0;
  r.lastKnot = -1;
  r.knotCapacity = 0;
  r.lastWeight = -1;
  r.weightCapacity = 0;
  r.knots = nullptr;
  r.weights = nullptr;
  r.smoothInterval = 0;
  r.lastControlPoint = -1;
  r.controlPointCapacity = 0;
  r.lastCurvePoint = -1;
  r.curvePointCapacity = 0;
  r.meshWord = -1;
  r.closedFlag = -1;
  r.controlPoints = nullptr;
  r.curvePoints = nullptr;
}

}  // namespace

// True if at least one of the flagged blocks is present; the control flag is met by either the
// records or the parameters.
bool HasObjectBlocks(const ObjectRecord* object, std::uint8_t flags) {
  return ((flags & kBlockControl) && (object->controls || object->controlParameters)) ||
         ((flags & kBlockText) && object->text) || ((flags & kBlockRounding) && object->rounding) ||
         ((flags & kBlockSymbol) && object->symbol);
}

void FreeObjectBlocks(ObjectRecord* object, std::uint8_t flags) {
  if (flags & kBlockControl) FreeControlRecords(object);
  if (flags & kBlockText) FreeTextObjectRecord(object);
  if (flags & kBlockRounding) FreeRoundingRecord(object);
  if (flags & kBlockSymbol) FreeSymbolInstanceRecord(object);
}

std::int16_t GrowControlRecords(ObjectRecord* object, std::int32_t n) {
  if (n <= 0) n = kTopologyChunk;
  if (static_cast<std::int64_t>(object->lastControl) + n < object->controlCapacity) return 0;
  // Kept because GrowArray changes the capacity: records from the old capacity on are new and hold
  // no valid pointers until initialised.
  std::int32_t old = object->controlCapacity;
  if (GrowArray(&object->controls, &object->controlCapacity, sizeof(ControlRecord),
                RoundUpToMultiple(n, kTopologyChunk)))
    return 1;
  for (std::int32_t i = old; i < object->controlCapacity; ++i) initControlRecord(object->controls[i]);
  return 0;
}

std::int16_t GrowControlKnots(ControlRecord* record, std::int16_t n) {
  return growControlArray(&record->knots, record->lastKnot, &record->knotCapacity, n);
}

std::int16_t GrowControlWeights(ControlRecord* record, std::int16_t n) {
  return growControlArray(&record->weights, record->lastWeight, &record->weightCapacity, n);
}

std::int16_t GrowControlPoints(ControlRecord* record, std::int16_t n) {
  return growControlArray(&record->controlPoints, record->lastControlPoint, &record->controlPointCapacity, n);
}

std::int16_t GrowControlAuxPoints(ControlRecord* record, std::int16_t n) {
  return growControlArray(&record->curvePoints, record->lastCurvePoint, &record->curvePointCapacity, n);
}

void FreeControlKnots(ControlRecord* record) {
  freeControlArray(&record->knots, &record->lastKnot, &record->knotCapacity);
}

void FreeControlWeights(ControlRecord* record) {
  freeControlArray(&record->weights, &record->lastWeight, &record->weightCapacity);
}

void FreeControlPoints(ControlRecord* record) {
  freeControlArray(&record->controlPoints, &record->lastControlPoint, &record->controlPointCapacity);
}

void FreeControlAuxPoints(ControlRecord* record) {
  freeControlArray(&record->curvePoints, &record->lastCurvePoint, &record->curvePointCapacity);
}

void FreeControlRecords(ObjectRecord* object) {
  // Records past the last one may still own arrays: every allocated record is visited.
  if (object->controls) {
    for (std::int32_t i = 0; i < object->controlCapacity; ++i) {
      ControlRecord* r = &object->controls[i];
      FreeControlKnots(r);
      FreeControlWeights(r);
      FreeControlPoints(r);
      FreeControlAuxPoints(r);
    }
  }
  dispose(object->controls);
  object->controls = nullptr;
  object->lastControl = -1;
  object->controlCapacity = 0;
  // The parameters go with the records, so freeing the control data leaves neither behind.
  FreeControlParameters(object);
}

std::int16_t NewControlParameters(ObjectRecord* object) {
  FreeControlParameters(object);
  auto* p = reinterpret_cast<ControlParameters*>(NewPtrClear(sizeof(ControlParameters)));
  if (!p) {
    MemError();
    return 1;
  }
  // Fields not set here stay at the zero NewPtrClear gave them. These are starting marks, replaced
  // when StoreControlParameters writes the settings.
  p->curveOption1 = -1;
  p->meshOption1 = -1;
  p->curveOption2 = 0xFF;
  p->curveOption3 = 0xFF;
  p->packedMeshOptions = 0xFF;
  p->combinedMeshOptions = 0xFF;
  p->meshValue1 = 0;
  p->meshValue3 = 0;
  object->controlParameters = p;
  return 0;
}

void FreeControlParameters(ObjectRecord* object) {
  dispose(object->controlParameters);
  object->controlParameters = nullptr;
}

// Bits 0 to 2 hold the object type, 3 triangulation, 4 two-sidedness, 5 and 6 the rounded ends;
// bit 7 is always set. Type 2, triangulated, one-sided, with ends 1 gives 2 + 8 + 32 + 128 = 170.
std::uint8_t PackCMeshOptionBits() {
  return static_cast<std::uint8_t>((gCMeshObjectType & 7) | (gCMeshTriangulate ? 8 : 0) | (gCMeshTwoSided ? 16 : 0) |
                                   ((gCMeshRoundedEnds & 3) << 5) | 128);
}

void UnpackCMeshOptionBits(std::uint8_t bits) {
  gCMeshObjectType = bits & 7;
  gCMeshTriangulate = (bits >> 3) & 1;
  gCMeshTwoSided = (bits >> 4) & 1;
  gCMeshRoundedEnds = (bits >> 5) & 3;
  gCMeshInterpolatedRows = (bits >> 7) & 1;
}

void StoreControlParameters(ObjectRecord* object, bool onlyChanged) {
  ControlParameters* p = object->controlParameters;
  if (!p) return;
  // Only the halves whose Adjust To New Parameters is on: the mesh depth curve, the mesh.
  if (!onlyChanged || gCurveAdjustToNewParameters[1]) {
    p->curveOption1 = gDepthSampleCount;
    p->curveOption2 = gDepthSmoothingType;
    p->curveOption3 = gDepthDegree;
    p->curveValue = gDepthSmoothInterval;
  }
  if (!onlyChanged || gCMeshAdjustToNewParameters) {
    p->packedMeshOptions = PackCMeshOptionBits();
    p->meshValue3 = gCMeshRoundRatio;
    // Three settings share one byte as decimal digits: 1, 1 and 2 become 112. The last two must
    // stay below 10 and the total within 255, or LoadControlParameters would split it differently.
    p->combinedMeshOptions =
        static_cast<std::uint8_t>(gCMeshInterpolatedRows * 100 + gCMeshPerSegment * 10 + gCMeshDepthMethod);
    p->meshOption1 = gMeshDepthSegments;
    p->meshValue1 = gCMeshDepthInterval;
    p->meshOption2 = gMeshLengthSegments;
    p->meshValue2 = gCMeshLengthValue;
    p->meshOption3 = gCMeshLengthMethod;
  }
}

void LoadControlParameters(ObjectRecord* object) {
  const ControlParameters* p = object->controlParameters;
  if (!p) return;
  UnpackCMeshOptionBits(p->packedMeshOptions);
  gCMeshRoundRatio = p->meshValue3;
  // Replaces the value UnpackCMeshOptionBits has just taken from bit 7, so the hundreds digit
  // decides; this line must stay after that call.
  gCMeshInterpolatedRows = p->combinedMeshOptions / 100;
  gCMeshPerSegment = (p->combinedMeshOptions / 10) % 10;
  gCMeshDepthMethod = p->combinedMeshOptions % 10;
  gCMeshLengthMethodOption = p->meshOption3;
  gMeshDepthSegments = p->meshOption1;
  gCMeshDepthInterval = p->meshValue1;
}

void SetControlRecordsWord(ObjectRecord* object, std::int16_t value) {
  for (std::int32_t i = 0; i <= object->lastControl && i < object->controlCapacity; ++i)
    object->controls[i].meshWord = value;
}

// The record is attached only once every allocation has succeeded. Cleared memory gives it null
// buffers, so FreeTextObjectRecord can take it before any text is set.
std::int16_t NewTextObjectRecord(ObjectRecord* object, bool withExtra) {
  FreeTextObjectRecord(object);
  auto* t = reinterpret_cast<TextObjectRecord*>(NewPtrClear(sizeof(TextObjectRecord)));
  if (!t) {
    MemError();
    return 1;
  }
  if (withExtra) {
    t->placement = reinterpret_cast<TextPlacementBlock*>(NewPtrClear(sizeof(TextPlacementBlock)));
    if (!t->placement) {
      MemError();
      DisposePtr(reinterpret_cast<Ptr>(t));
      return 1;
    }
  }
  object->text = t;
  return 0;
}

void FreeTextObjectRecord(ObjectRecord* object) {
  TextObjectRecord* t = object->text;
  if (!t) return;
  dispose(t->placement);
  FreeTextStyleRuns(&t->styleRuns);
  dispose(t->characters);
  dispose(t);
  object->text = nullptr;
}

// The record itself is disposed as well, so the caller's pointer is no longer valid afterwards.
void DisposeTextStyleHandles(OldTextStyleRecord* style) {
  if (!style) return;
  if (style->runTable) DisposeHandle(style->runTable);
  if (style->styleTable) DisposeHandle(style->styleTable);
  DisposePtr(reinterpret_cast<Ptr>(style));
}

// n is the number of points in the shape, each getting an entry of -1; a negative n counts as 0.
std::int16_t NewRoundingRecord(ObjectRecord* object, std::int32_t n) {
  FreeRoundingRecord(object);
  if (n < 0) n = 0;
  auto* r = reinterpret_cast<RoundingRecord*>(NewPtrClear(sizeof(RoundingRecord)));
  if (!r) {
    MemError();
    return 1;
  }
  r->lastItem = -1;
  r->itemCapacity = 0;
  r->shape = reinterpret_cast<ObjectRecord*>(NewPtr(sizeof(ObjectRecord)));
  // NewPtr doesn't clear the block, so the shape needs its null pointers and empty counts before
  // anything grows or frees it.
  if (r->shape) InitObjectRecord(r->shape);
  // The byte count must fit in 31 bits: 536870911 entries pass, one more does not. When the test
  // fails, pointItems keeps its cleared null and the failure branch below takes over.
  if (static_cast<std::uint64_t>(n) * sizeof(std::int32_t) <= 0x7fffffffu)
    r->pointItems = reinterpret_cast<std::int32_t*>(NewPtr(static_cast<std::uint32_t>(n * sizeof(std::int32_t))));
  if (!r->shape || !r->pointItems) {
    MemError();
    dispose(r->shape);
    dispose(r->pointItems);
    dispose(r);
    return 1;
  }
  for (std::int32_t i = 0; i < n; ++i) r->pointItems[i] = -1;
  object->rounding = r;
  return 0;
}

std::int16_t GrowRoundingItems(ObjectRecord* object, std::int32_t n) {
  RoundingRecord* r = object->rounding;
  if (!r) return 1;
  return GrowArrayByChunk(&r->items, sizeof(RoundingItem), r->lastItem, &r->itemCapacity, n);
}

void FreeRoundingRecord(ObjectRecord* object) {
  RoundingRecord* r = object->rounding;
  if (!r) return;
  if (r->shape) {
    // Empties the arrays the shape owns; disposing the shape alone would leak them.
    FreeObjectData(r->shape);
    dispose(r->shape);
  }
  dispose(r->pointItems);
  dispose(r->items);
  dispose(r);
  object->rounding = nullptr;
}

// Pointers are overwritten, not freed, so a record that owns texts must go through
// FreeSymbolInstanceEntries first.
void InitSymbolInstanceRecord(SymbolInstanceRecord* record) {
  record->reference = -1;
  record->offset = {0, 0, 0};
  record->scale = {1.0, 1.0, 1.0};
  record->rotation = {0, 0, 0};
  record->boxMinimum = {0, 0, 0};
  record->boxMaximum = {0, 0, 0};
  record->flags = 0;
  record->lastText = -1;
  record->textCapacity = 0;
  record->texts = nullptr;
}

// Frees the texts but keeps the record, whose reference and placement stay usable.
void FreeSymbolInstanceEntries(SymbolInstanceRecord* record) {
  if (record->texts) {
    for (std::int16_t i = 0; i <= record->lastText && i < record->textCapacity; ++i) {
      dispose(record->texts[i].text);
      record->texts[i].text = nullptr;
    }
    if (record->textCapacity > 0) dispose(record->texts);
  }
  record->texts = nullptr;
  record->textCapacity = 0;
  record->lastText = -1;
}

std::int16_t CopyInstanceTexts(const SymbolInstanceRecord* source, SymbolInstanceRecord* target) {
  // The target's old pointer is dropped without being freed. That suits a target copied as a whole
  // from the source, whose buffers it must not dispose.
  target->lastText = -1;
  target->textCapacity = 0;
  target->texts = nullptr;
  if (!source || !source->texts || source->textCapacity <= 0 || source->lastText < 0) return 0;
  const std::int16_t capacity = source->textCapacity;
  auto* texts = reinterpret_cast<InstanceTextEntry*>(
      NewPtrClear(static_cast<std::uint32_t>(sizeof(InstanceTextEntry) * static_cast<std::size_t>(capacity))));
  if (!texts) {
    ReportMemoryError(1604, 1);
    return -1;
  }
  // Cleared memory would leave key 0, while a free slot is marked by -1.
  for (std::int16_t i = 0; i < capacity; ++i) texts[i] = InstanceTextEntry{-1, nullptr, 0};
  target->texts = texts;
  target->textCapacity = capacity;
  // Keeps the copy within the allocated entries: a last index of 7 with capacity 5 becomes 4.
  const std::int16_t last = source->lastText < capacity ? source->lastText : static_cast<std::int16_t>(capacity - 1);
  for (std::int16_t i = 0; i <= last; ++i) {
    const InstanceTextEntry& from = source->texts[i];
    // Raised before the text is allocated, so after a failure FreeSymbolInstanceEntries still
    // reaches the copies already made; the entry that failed has a null text.
    target->lastText = i;
    if (!from.text) continue;
    const std::size_t length = std::strlen(from.text);
    Ptr p = NewPtr(static_cast<std::uint32_t>(length + 1));
    if (!p) {
      ReportMemoryError(1604, 1);
      return -1;
    }
    std::memcpy(p, from.text, length + 1);
    // The capacity recorded is that of the new buffer, not the source's: a text of 4 characters
    // gets 5 bytes with its terminator.
    texts[i] = InstanceTextEntry{from.key, p, static_cast<std::int32_t>(length + 1)};
  }
  return 0;
}

void FreeSymbolInstanceRecord(ObjectRecord* object) {
  if (!object->symbol) return;
  FreeSymbolInstanceEntries(object->symbol);
  dispose(object->symbol);
  object->symbol = nullptr;
}
