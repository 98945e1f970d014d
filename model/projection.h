// Per-window display caches: drag-preview buffers, which the windows of one
// project share so that every window showing the same kind of view draws the
// geometry a tool drags, and the projection cache, one record per object slot
// with its points projected to the window's pixels and its bounding rectangle.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "platform/win32/types.h"

// Every count lives in a cell of its own so that shared views see one value.
struct PreviewBuffer {
  std::int32_t* screenPoints;  // two per point; always the buffer's own
  ModelPoint* worldPoints;
  std::int16_t* pointLinks;     // -1 for a new point
  std::int16_t* segmentStarts;  // point indices, one per segment
  std::int16_t* segmentEnds;
  std::int16_t* lastPoint;  // -1 empty
  std::int16_t* lastSegment;
  std::int16_t* pointCapacity;
  std::int16_t* segmentCapacity;
  std::int16_t* flagCell;     // 1 when new
  std::int16_t* active;       // 1 while a preview runs
  std::int16_t* previewMode;  // -1 when new
  std::int16_t* lastCell;     // -1 when new; a shared view has its own
};

constexpr std::int16_t kPreviewChunk = 10;
constexpr std::int32_t kProjectionChunk = 40;

struct ProjectionRecord {
  std::int32_t lastPoint;  // -1 never projected
  std::int32_t pointCapacity;
  std::int32_t lastFaceBit;  // last face-bit byte, -1 none
  std::int32_t faceBitCapacity;
  std::int16_t clipState;
  win32::RECT bounds;
  std::int32_t* points;  // two per point: x, y
  std::uint8_t* faceBits;
};

void ClearPreviewBuffer(PreviewBuffer* buffer);
std::int16_t InitPreviewBuffer(PreviewBuffer* buffer);
std::int16_t GrowPreviewBuffer(PreviewBuffer* buffer, std::int16_t n);
std::int16_t SharePreviewBuffer(PreviewBuffer* target, const PreviewBuffer* source);
void ReleaseSharedPreviewBuffer(PreviewBuffer* buffer);
void FreePreviewBuffer(PreviewBuffer* buffer);
std::int16_t BeginDynamicPreview(std::int16_t slot, std::int16_t n, std::int16_t mode);
void StorePreviewGeometry(std::int16_t slot, const PreviewBuffer* source);
void EndDynamicPreview(std::int16_t slot);

void InitProjectionRecord(ProjectionRecord* record);
std::int16_t GrowProjectionCache(std::int16_t window, std::int32_t n);
std::int16_t GrowProjectedPoints(ProjectionRecord* record, std::int32_t n);
std::int16_t GrowProjectedFaceBits(ProjectionRecord* record, std::int32_t n);
// Whether the face's bit is set in the record.
bool FaceBitSet(const ProjectionRecord* record, std::int32_t face);
void FreeProjectionRecord(ProjectionRecord* record);
// Frees the window's projection record of the object (its arrays; the record stays).
void FreeProjectionRecord(std::int16_t slot, std::int32_t object);
void FreeProjectionCache(std::int16_t slot);

struct ShortList;
std::int16_t GrorUzeriList(ShortList* list);
