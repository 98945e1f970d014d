/*
 * Keeps each window's drag-preview buffers and its cache of projected objects. A drag starts with
 * BeginDynamicPreview, which gives the slot's window a full buffer and lets the other windows of
 * the same kind in its ring hold views of it; StorePreviewGeometry then fills the arrays they
 * share, and EndDynamicPreview takes it all down. The arrays must reach their full size before a
 * view is made, since a view copies their addresses. The projection side grows and frees one
 * record per object, with separate arrays for points and face bits. Growers return 0 on success
 * and 1 on failure.
 */
#include "model/projection.h"

#include <cstring>
#include <limits>

#include "model/arrays.h"
#include "model/objects.h"
#include "model/picks.h"
#include "model/windows.h"
#include "toolbox/memory.h"

namespace {

// Counts and last indices sit in 16-bit cells, so no capacity may pass this.
constexpr std::int32_t kPreviewLimit = 32767;

// Nulling the pointer makes a second release do nothing, which lets half-built buffers go through
// the same freeing path.
template <class T>
void Release(T*& p) {
  if (p) DisposePtr(reinterpret_cast<Ptr>(p));
  p = nullptr;
}

std::int16_t* NewShortCell(std::int16_t value) {
  auto* cell = reinterpret_cast<std::int16_t*>(NewPtr(sizeof(std::int16_t)));
  MemError();
  if (cell) *cell = value;
  return cell;
}

// Resizes (or makes) an array of elements to a new element count; false leaves it as it was.
template <class T>
bool ResizeArray(T** array, std::int32_t count, std::int32_t elementSize = sizeof(T)) {
  // Multiplied in 64 bits so a large count cannot wrap before the range test. A count of zero or
  // less is refused, not treated as a request to free.
  std::int64_t bytes = static_cast<std::int64_t>(count) * elementSize;
  if (bytes <= 0 || bytes > std::numeric_limits<std::int32_t>::max()) return false;
  if (!*array) {
    Ptr p = NewPtr(static_cast<std::uint32_t>(bytes));
    if (!p || MemError() != noErr) return false;
    *array = reinterpret_cast<T*>(p);
    return true;
  }
  // The resize works on a copy of the address, and the caller's pointer changes only on success.
  auto p = reinterpret_cast<Ptr>(*array);
  if (ResizePtr(&p, static_cast<std::int32_t>(bytes)) != noErr) {
    MemError();
    return false;
  }
  *array = reinterpret_cast<T*>(p);
  return true;
}

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Visits every window of the slot's ring that has the slot's kind, the slot first.
template <class Visit>
bool ForRingOfKind(std::int16_t slot, Visit visit) {
  const std::int16_t kind = gWindowRecords[slot].kind;
  std::int16_t w = slot;
  // At most one step per window slot, so a ring that never leads back to the slot still ends. An
  // invalid next link also ends the walk, and that counts as success.
  for (std::int16_t k = 0; k < gWindowSlotCount; ++k) {
    if (gWindowRecords[w].kind == kind && !visit(w)) return false;
    w = gWindowRecords[w].nextWindow;
    if (w == slot || !ValidSlot(w)) break;
  }
  return true;
}

}  // namespace

void ClearPreviewBuffer(PreviewBuffer* buffer) { std::memset(buffer, 0, sizeof *buffer); }

// Clears without freeing, so a buffer that still owns memory must be freed first.
std::int16_t InitPreviewBuffer(PreviewBuffer* buffer) {
  ClearPreviewBuffer(buffer);
  std::int16_t** cells[8] = {&buffer->lastPoint, &buffer->lastSegment, &buffer->pointCapacity,
                             &buffer->segmentCapacity, &buffer->flagCell, &buffer->active,
                             &buffer->previewMode, &buffer->lastCell};
  const std::int16_t values[8] = {-1, -1, 0, 0, 1, 0, -1, -1};
  // When a cell cannot be made, the later ones are still null from the clear, so FreePreviewBuffer
  // releases just those already allocated.
  for (int i = 0; i < 8; ++i) {
    if (!(*cells[i] = NewShortCell(values[i]))) {
      FreePreviewBuffer(buffer);
      return 1;
    }
  }
  return 0;
}

std::int16_t GrowPreviewBuffer(PreviewBuffer* buffer, std::int16_t n) {
  if (!buffer->lastPoint || !buffer->lastSegment || !buffer->pointCapacity || !buffer->segmentCapacity) return 1;
  std::int32_t grow = n <= 0 ? kPreviewChunk : n;
  // Rounds up to whole chunks of 10: 1 gives 10, 12 gives (12 + 9) / 10 * 10 = 20.
  grow = (grow + kPreviewChunk - 1) / kPreviewChunk * kPreviewChunk;
  // Tested after rounding: the last index after growing must stay a 16-bit index.
  if (grow + *buffer->lastSegment >= kPreviewLimit || grow + *buffer->lastPoint >= kPreviewLimit) return 1;
  // In a new buffer the last index is -1 and the capacity 0, so a growth of 10 gives 9 >= 0 and
  // room for 10 segments is made. Asking again before anything is stored gives 9 >= 10, and
  // nothing is allocated.
  if (*buffer->lastSegment + grow >= *buffer->segmentCapacity) {
    std::int32_t capacity = *buffer->segmentCapacity + grow;
    if (capacity > kPreviewLimit) capacity = kPreviewLimit;
    // The capacity cell is written after both arrays have grown. If the second fails, the first is
    // merely longer than the count says and the old capacity stays in force.
    if (!ResizeArray(&buffer->segmentStarts, capacity) || !ResizeArray(&buffer->segmentEnds, capacity)) return 1;
    *buffer->segmentCapacity = static_cast<std::int16_t>(capacity);
  }
  if (*buffer->lastPoint + grow >= *buffer->pointCapacity) {
    std::int32_t old = *buffer->pointCapacity;
    std::int32_t capacity = old + grow;
    // Capacity can run ahead of the points in use, so this sum may pass the limit although the
    // index test above did not: 32760 + 20 is cut to 32767.
    if (capacity > kPreviewLimit) capacity = kPreviewLimit;
    if (!ResizeArray(&buffer->screenPoints, capacity, 2 * sizeof(std::int32_t)) ||
        !ResizeArray(&buffer->worldPoints, capacity) || !ResizeArray(&buffer->pointLinks, capacity))
      return 1;
    for (std::int32_t i = old; i < capacity; ++i) buffer->pointLinks[i] = -1;
    *buffer->pointCapacity = static_cast<std::int16_t>(capacity);
  }
  return 0;
}

// Makes target a view of source: the geometry arrays and most cells are the same memory, while the
// screen points and lastCell are its own. The view is built in a local copy, so on failure target
// is untouched.
std::int16_t SharePreviewBuffer(PreviewBuffer* target, const PreviewBuffer* source) {
  if (!source->pointCapacity) return 1;
  PreviewBuffer shared = *source;
  // Without this, ResizeArray would resize the source's own screen points instead of allocating
  // new ones.
  shared.screenPoints = nullptr;
  shared.lastCell = NewShortCell(source->lastCell ? *source->lastCell : -1);
  if (!shared.lastCell) return 1;
  if (*source->pointCapacity > 0 && !ResizeArray(&shared.screenPoints, *source->pointCapacity, 2 * sizeof(std::int32_t))) {
    Release(shared.lastCell);
    return 1;
  }
  *target = shared;
  return 0;
}

// For views only. It frees the two parts a view owns and forgets the rest, which belong to the
// source buffer; on the owning buffer it would leak them.
void ReleaseSharedPreviewBuffer(PreviewBuffer* buffer) {
  Release(buffer->screenPoints);
  Release(buffer->lastCell);
  ClearPreviewBuffer(buffer);
}

// For the owning buffer only: the arrays and cells freed here are also the ones its views point
// to.
void FreePreviewBuffer(PreviewBuffer* buffer) {
  Release(buffer->screenPoints);
  Release(buffer->worldPoints);
  Release(buffer->pointLinks);
  Release(buffer->segmentStarts);
  Release(buffer->segmentEnds);
  Release(buffer->lastPoint);
  Release(buffer->lastSegment);
  Release(buffer->pointCapacity);
  Release(buffer->segmentCapacity);
  Release(buffer->flagCell);
  Release(buffer->active);
  Release(buffer->previewMode);
  Release(buffer->lastCell);
}

std::int16_t BeginDynamicPreview(std::int16_t slot, std::int16_t n, std::int16_t mode) {
  if (!ValidSlot(slot)) return 1;
  if (InitPreviewBuffer(&gWindowRecords[slot].dragPreview) != 0) return 1;
  // The ring walk visits the slot first, so its arrays are grown before another window copies
  // their addresses.
  bool ok = ForRingOfKind(slot, [&](std::int16_t w) {
    WindowRecord& win = gWindowRecords[w];
    PreviewBuffer& own = gWindowRecords[slot].dragPreview;
    if (w == slot) {
      if (GrowPreviewBuffer(&own, n) != 0) return false;
      *own.active = 1;
      *own.previewMode = mode;
    } else if (SharePreviewBuffer(&win.dragPreview, &own) != 0) {
      return false;
    }
    // Each visited window, the slot's own included, also gets a second view in sharedPreview.
    return SharePreviewBuffer(&win.sharedPreview, &own) == 0;
  });
  return ok ? 0 : 1;
}

// Copies into memory the views share, so one call updates every window of the preview. Growing
// here instead of refusing could move the arrays and leave the views with old addresses. Screen
// points are not copied.
void StorePreviewGeometry(std::int16_t slot, const PreviewBuffer* source) {
  if (!ValidSlot(slot) || !source->lastPoint || !source->lastSegment) return;
  PreviewBuffer& d = gWindowRecords[slot].dragPreview;
  if (!d.lastPoint || !d.pointCapacity || !d.segmentCapacity) return;
  // Last indices become counts: -1 gives 0, which skips the copying and stores an empty preview.
  std::int32_t points = *source->lastPoint + 1, segments = *source->lastSegment + 1;
  // The capacities must already hold the geometry; anything larger is refused.
  if (points < 0 || segments < 0 || points > *d.pointCapacity || segments > *d.segmentCapacity) return;
  if (segments > 0) {
    std::memcpy(d.segmentStarts, source->segmentStarts, sizeof(std::int16_t) * segments);
    std::memcpy(d.segmentEnds, source->segmentEnds, sizeof(std::int16_t) * segments);
  }
  if (points > 0) {
    std::memcpy(d.worldPoints, source->worldPoints, sizeof(ModelPoint) * points);
    std::memcpy(d.pointLinks, source->pointLinks, sizeof(std::int16_t) * points);
  }
  *d.lastPoint = *source->lastPoint;
  *d.lastSegment = *source->lastSegment;
}

// The visits must match those of BeginDynamicPreview: the slot's buffer is freed whole, while the
// other windows' buffers and each sharedPreview give up only their own parts.
void EndDynamicPreview(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  ForRingOfKind(slot, [&](std::int16_t w) {
    WindowRecord& win = gWindowRecords[w];
    if (w == slot)
      FreePreviewBuffer(&win.dragPreview);
    else
      ReleaseSharedPreviewBuffer(&win.dragPreview);
    ReleaseSharedPreviewBuffer(&win.sharedPreview);
    return true;
  });
}

// Overwrites the array pointers without freeing them, so it suits fresh memory; a record in use
// goes through FreeProjectionRecord.
void InitProjectionRecord(ProjectionRecord* record) {
  record->lastPoint = -1;
  record->pointCapacity = 0;
  record->lastFaceBit = -1;
  record->faceBitCapacity = 0;
  record->clipState = 0;
  record->bounds = {0, 0, 0, 0};
  record->points = nullptr;
  record->faceBits = nullptr;
}

std::int16_t GrowProjectionCache(std::int16_t window, std::int32_t n) {
  if (!ValidSlot(window)) return 1;
  WindowRecord& w = gWindowRecords[window];
  if (n <= 0) n = kProjectionChunk;
  // Nothing to do while the index n past the last one still fits.
  if (static_cast<std::int64_t>(w.lastProjection) + n < w.projectionCapacity) return 0;
  std::int32_t old = w.projectionCapacity;
  std::int32_t capacity = old;
  if (GrowArray(&w.projections, &capacity, sizeof(ProjectionRecord), RoundUpToMultiple(n, kProjectionChunk)))
    return 1;
  // Records the growth added get empty values before the new capacity is published; existing ones
  // keep their arrays.
  for (std::int32_t i = old; i < capacity; ++i) InitProjectionRecord(&w.projections[i]);
  w.projectionCapacity = capacity;
  return 0;
}

std::int16_t GrowProjectedPoints(ProjectionRecord* record, std::int32_t n) {
  if (n <= 0) n = 1;
  if (static_cast<std::int64_t>(record->lastPoint) + n < record->pointCapacity) return 0;
  std::int64_t capacity = static_cast<std::int64_t>(record->pointCapacity) + n;
  // A point takes two 32-bit values, 8 bytes, so this keeps the byte size within 32 bits.
  if (capacity > std::numeric_limits<std::int32_t>::max() / 8) return 1;
  if (!ResizeArray(&record->points, static_cast<std::int32_t>(capacity), 2 * sizeof(std::int32_t))) return 1;
  record->pointCapacity = static_cast<std::int32_t>(capacity);
  return 0;
}

std::int16_t GrowProjectedFaceBits(ProjectionRecord* record, std::int32_t n) {
  if (n <= 0) n = 1;
  if (static_cast<std::int64_t>(record->lastFaceBit) + n < record->faceBitCapacity) return 0;
  std::int64_t capacity = static_cast<std::int64_t>(record->faceBitCapacity) + n;
  if (capacity > std::numeric_limits<std::int32_t>::max()) return 1;
  if (!ResizeArray(&record->faceBits, static_cast<std::int32_t>(capacity))) return 1;
  // n counts bytes, not faces. The new bytes are zeroed so that added faces read as not set.
  std::memset(record->faceBits + record->faceBitCapacity, 0, static_cast<std::size_t>(n));
  record->faceBitCapacity = static_cast<std::int32_t>(capacity);
  return 0;
}

void FreeProjectionRecord(ProjectionRecord* record) {
  record->clipState = 0;
  record->lastPoint = -1;
  record->lastFaceBit = -1;
  Release(record->points);
  Release(record->faceBits);
  record->pointCapacity = 0;
  record->faceBitCapacity = 0;
}

void FreeProjectionRecord(std::int16_t slot, std::int32_t object) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!w.projections || object < 0 || object >= w.projectionCapacity) return;
  FreeProjectionRecord(&w.projections[object]);
}

void FreeProjectionCache(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (w.projections) {
    // Stops at the last record in use, or at the capacity if that is smaller.
    std::int32_t end = w.lastProjection + 1 < w.projectionCapacity ? w.lastProjection + 1 : w.projectionCapacity;
    for (std::int32_t i = 0; i < end; ++i)
      if (w.projections[i].points || w.projections[i].faceBits) FreeProjectionRecord(&w.projections[i]);
    Release(w.projections);
  }
  w.projectionCapacity = 0;
  w.lastProjection = -1;
}

// Adds room for 20 more entries on every call, without testing whether they are needed. Reaching
// the 16-bit limit sets gInternalLimitFlag; running out of memory returns 1 without it.
std::int16_t GrorUzeriList(ShortList* list) {
  std::int32_t capacity = list->capacity + 20;
  if (capacity >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  // Four bytes are reserved per entry.
  if (!ResizeArray(&list->values, capacity, 4)) return 1;
  list->capacity = static_cast<std::int16_t>(capacity);
  return 0;
}

bool FaceBitSet(const ProjectionRecord* record, std::int32_t face) {
  // Bits are shifted by one, so face -1 has bit 0 and face 7 has bit 8, the lowest bit of byte 1.
  // A face beyond the stored bytes reads as not set.
  std::int32_t bit = face + 1;
  if (!record->faceBits || bit / 8 >= record->faceBitCapacity) return false;
  return (record->faceBits[bit / 8] >> (bit % 8)) & 1;
}
