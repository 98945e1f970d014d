/*
 * Grows blocks that belong to callers in two steps: a sum over the last index, the capacity and
 * the chunk gives the number of elements to add, then the block is resized through the address of
 * the owner's pointer. The pointer and the capacity change only after the resize has worked. The
 * remaining code serves low memory: a reserve block is given up and taken back, its released size
 * is subtracted from the free-memory figure, and that figure is drawn in a window's strip.
 */
#include "model/arrays.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/blocks.h"
#include "base/errors.h"
#include "model/picks.h"
#include "model/windows.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"

char* gMemoryCushion = nullptr;
std::int32_t gMemoryCushionSize = 0;
std::int32_t gCushionReleased = 0;
std::uint8_t* gScratchBuffer = nullptr;
std::int32_t gScratchBufferSize = 0;
std::uint8_t gShowFreeMemory = 0;

namespace {

// With 32-bit inputs the 64-bit sum cannot overflow. 11 in chunks of 10 gives 20 / 10 * 10 = 20,
// and 20 gives 29 / 10 * 10 = 20.
std::int64_t roundUp(std::int64_t n, std::int64_t chunk) {
  if (chunk <= 0) return n;
  if (n <= 0) return 0;
  return (n + chunk - 1) / chunk * chunk;
}

// The owner's pointer is read and written through its address, whatever it points to.
void* loadPointer(const void* pointer) {
  void* p;
  std::memcpy(&p, pointer, sizeof p);
  return p;
}

void storePointer(void* pointer, void* value) { std::memcpy(pointer, &value, sizeof value); }

// Allocates or resizes the owner's block to bytes; false leaves it as it was.
bool resizeBlock(void* pointer, bool fresh, std::int64_t bytes) {
  if (bytes < 0 || bytes > std::numeric_limits<std::int32_t>::max()) return false;
  // A fresh block ignores what the owner's pointer holds, so a capacity of 0 must mean that no
  // block is owned; otherwise that block would be lost.
  if (fresh) {
    Ptr p = NewPtr(static_cast<std::uint32_t>(bytes));
    if (!p || MemError() != noErr) return false;
    storePointer(pointer, p);
    return true;
  }
  auto p = static_cast<Ptr>(loadPointer(pointer));
  if (!p) return false;
  // ResizePtr works on the local copy, so after a failure the owner still has its old pointer.
  if (ResizePtr(&p, static_cast<std::int32_t>(bytes)) != noErr) {
    MemError();
    return false;
  }
  storePointer(pointer, p);
  return true;
}

}  // namespace

std::int32_t RoundUpToMultiple(std::int32_t n, std::int32_t chunk) {
  std::int64_t r = roundUp(n, chunk);
  // A multiple past the 32-bit range gives n back unrounded: 2147483645 in tens would be
  // 2147483650.
  return r > std::numeric_limits<std::int32_t>::max() ? n : static_cast<std::int32_t>(r);
}

std::int32_t RoundUpToMultipleAlt(std::int32_t n, std::int32_t chunk) { return RoundUpToMultiple(n, chunk); }

std::int16_t RoundUpToMultiple16(std::int16_t n, std::int16_t chunk) {
  std::int64_t r = roundUp(n, chunk);
  return r > std::numeric_limits<std::int16_t>::max() ? n : static_cast<std::int16_t>(r);
}

void ClearMemoryBlock(void* buffer, std::int32_t n) {
  if (buffer && n > 0) std::memset(buffer, 0, static_cast<std::size_t>(n));
}

std::int16_t ChunkGrowthNeeded(std::int32_t last, std::int32_t capacity, std::int32_t chunk, std::int32_t* n) {
  if (*n <= 0) *n = chunk;
  // last + n is the index of the last new element and must stay below capacity: with last 9,
  // capacity 10 and n 1, 10 < 10 fails and n becomes 10.
  if (static_cast<std::int64_t>(last) + *n < capacity) return 0;
  *n = RoundUpToMultiple(*n, chunk);
  return 1;
}

std::int16_t ChunkGrowthNeededRecord(std::int32_t last, std::int32_t capacity, std::int32_t chunk,
                                     GrowthRequest* request) {
  return ChunkGrowthNeeded(last, capacity, chunk, &request->n);
}

std::int16_t ChunkGrowthNeeded16(std::int16_t last, std::int16_t capacity, std::int16_t chunk, std::int16_t* n) {
  std::int32_t want = *n <= 0 ? chunk : *n;
  if (last + want < capacity) {
    *n = static_cast<std::int16_t>(want);
    return 0;
  }
  // The limit is tested on the capacity the growth would give.
  std::int64_t rounded = roundUp(want, chunk);
  // At last 32759, capacity 32760 and one more element, the growth rounds to 10 and 32770 passes
  // the limit. The answer is still 1, so a caller has to look for n = -1 before it grows.
  if (rounded + capacity >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    *n = -1;
    return 1;
  }
  *n = static_cast<std::int16_t>(rounded);
  return 1;
}

// n is the number of elements to add, not the new total, and the added elements are not filled
// here.
std::int16_t GrowArray(void* pointer, std::int32_t* capacity, std::int32_t elementSize, std::int32_t n) {
  if (n < 0 || elementSize <= 0 || *capacity < 0) return 1;
  std::int64_t bytes = static_cast<std::int64_t>(elementSize) * (static_cast<std::int64_t>(*capacity) + n);
  if (static_cast<std::int64_t>(*capacity) + n > std::numeric_limits<std::int32_t>::max()) return 1;
  if (!resizeBlock(pointer, *capacity == 0, bytes)) return 1;
  *capacity += n;
  return 0;
}

std::int16_t GrowHeapArray(void* pointer, std::int32_t* capacity, std::int32_t elementSize, std::int32_t n) {
  return GrowArray(pointer, capacity, elementSize, n);
}

std::int16_t GrowArray16(void* pointer, std::int16_t* capacity, std::int32_t elementSize, std::int16_t n) {
  if (n < 0 || elementSize <= 0 || *capacity < 0) return 1;
  std::int32_t total = *capacity + n;
  if (total >= kSixteenBitLimit) return 1;
  if (!resizeBlock(pointer, *capacity == 0, static_cast<std::int64_t>(elementSize) * total))
    return 1;
  *capacity = static_cast<std::int16_t>(total);
  return 0;
}

// Here n is the total wanted: capacity 10, n 25 and chunk 10 give a growth of 15, rounded to 20,
// and a capacity of 30. Failure is -2, not 1.
std::int16_t EnsureArrayCapacity(void* pointer, std::int32_t* capacity, std::int32_t elementSize, std::int32_t n,
                                 std::int32_t chunk) {
  if (n <= 0) n = chunk;
  if (*capacity >= n) return 0;
  std::int32_t grow = RoundUpToMultiple(n - *capacity, chunk);
  if (grow < chunk) grow = chunk;
  return GrowArray(pointer, capacity, elementSize, grow) ? -2 : 0;
}

std::int16_t GrowArrayByChunk(void* pointer, std::int32_t elementSize, std::int32_t last, std::int32_t* capacity,
                              std::int32_t n) {
  if (n <= 0) n = 10;
  if (static_cast<std::int64_t>(last) + n < *capacity) return 0;
  return GrowArray(pointer, capacity, elementSize, RoundUpToMultiple(n, 10));
}

std::int16_t GrowPointPairArrays(ModelPoint** points, double** values, std::int16_t last, std::int16_t* capacity,
                                 std::int16_t n) {
  std::int32_t want = n <= 0 ? 10 : n;
  if (last + want >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  if (last + want < *capacity) return 0;
  auto grow = static_cast<std::int16_t>(RoundUpToMultiple(want, 10));
  // Each growth raises its own copy of the count, so the shared capacity never promises room that
  // one of the two blocks lacks.
  std::int16_t pointCapacity = *capacity;
  std::int16_t valueCapacity = *capacity;
  if (GrowArray16(points, &pointCapacity, sizeof(ModelPoint), grow)) return 1;
  if (GrowArray16(values, &valueCapacity, sizeof(double), grow)) return 1;
  if (pointCapacity != valueCapacity) return 1;
  *capacity = pointCapacity;
  return 0;
}

std::int32_t SixteenBitGrowth(std::int32_t last, std::int32_t capacity, std::int16_t n, std::int32_t chunk) {
  std::int32_t want = n <= 0 ? chunk : n;
  if (last + want >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return -1;
  }
  if (last + want < capacity) return 0;
  std::int32_t grow = RoundUpToMultiple(want, chunk);
  // Rounding can pass the limit although the elements do not: last 32755, capacity 32760 and n 5
  // reach 32760, but growing by 10 would give 32770.
  if (capacity + grow >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return -1;
  }
  return grow;
}

std::int16_t GrowPickList(PickList* list, std::int16_t n) {
  std::int32_t grow = SixteenBitGrowth(list->last, list->capacity, n, 10);
  if (grow <= 0) return grow < 0 ? 1 : 0;
  return GrowArray16(&list->entries, &list->capacity, sizeof(PickEntry), static_cast<std::int16_t>(grow));
}

void TakeMemoryCushion() {
  gCushionReleased = 0;
  if (gMemoryCushion) return;
  // A smaller cushion is better than none, so each refusal lowers the request by 512 bytes: 30720,
  // 30208 and so on down to 512.
  for (std::int32_t size = kMemoryCushionSize; size > 0; size -= 512) {
    Ptr p = NewPtr(static_cast<std::uint32_t>(size));
    if (p) {
      gMemoryCushion = p;
      gMemoryCushionSize = size;
      return;
    }
  }
  MemError();
  gMemoryCushionSize = 0;
}

void ReleaseMemoryCushion() {
  // The size is noted before it is cleared, because FreeMemoryIndicatorBytes subtracts it to keep
  // the freed cushion out of the figure.
  gCushionReleased = gMemoryCushionSize;
  if (gMemoryCushion) DisposePtr(gMemoryCushion);
  gMemoryCushion = nullptr;
  gMemoryCushionSize = 0;
  // The compressed-block reader's scratch is memory too, and it is made again when needed.
  FreeBlockScratch();
}

void FormatMemorySize(std::int32_t bytes, char* text) {
  long b = bytes < 0 ? 0 : bytes;
  long k = b / 1024;
  // 1536 bytes give k 1 and a tenth of 512 * 10 / 1024 = 5, so 1.5 K. From 10000 K on the
  // thousands are split off: 20480000 bytes give k 20000, m 20 and a remainder of 0, so 20,000 K.
  if (k <= 9999) {
    std::snprintf(text, 16, "%4ld.%1d K", k, static_cast<int>((b % 1024) * 10 / 1024));
  } else {
    long m = b / 1024000;
    std::snprintf(text, 16, "%2ld,%03ld K", m, k - 1000 * m);
  }
}

// Unlike the growers, this reports a failure itself. The buffer is shared, so a call overwrites
// the first n bytes an earlier user left.
std::int16_t FillScratchBuffer(std::int32_t n, std::uint8_t value) {
  if (n < 0) n = 0;
  bool ok = true;
  if (!gScratchBuffer) {
    gScratchBuffer = reinterpret_cast<std::uint8_t*>(NewPtr(static_cast<std::uint32_t>(n)));
    ok = gScratchBuffer && MemError() == noErr;
  } else if (gScratchBufferSize < n) {
    auto p = reinterpret_cast<Ptr>(gScratchBuffer);
    ok = ResizePtr(&p, n) == noErr;
    MemError();
    if (ok) gScratchBuffer = reinterpret_cast<std::uint8_t*>(p);
  }
  if (!ok) {
    ReportMemoryError(-1, -1);
    return 1;
  }
  std::memset(gScratchBuffer, value, static_cast<std::size_t>(n));
  gScratchBufferSize = n;
  return 0;
}

std::int32_t gFreeMemoryDraws = 0;  // calls, for tests

bool FreeMemoryIndicatorBox(std::int16_t window, Rect* box) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return false;
  const WindowRecord& w = gWindowRecords[window];
  if (!w.window) return false;
  Rect port;
  GetPortRect(&port, w.window);
  // A port 233 wide is refused, since 168 >= 233 - 65, and one 234 wide is accepted.
  if (port.left + 168 >= port.right - 65) return false;
  const win32::RECT& strip = w.stripRect;
  box->left = std::min<std::int32_t>(strip.right - 51, port.right - 64);
  box->right = strip.right;
  box->top = strip.top + 1;
  box->bottom = strip.top + 15;
  return box->left < box->right;
}

std::int32_t FreeMemoryIndicatorBytes() {
  const std::int64_t bytes = static_cast<std::int64_t>(GetFreeMemoryFigure()) - gCushionReleased;
  return bytes < 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(bytes, 0x7FFFFFFF));
}

void DrawFreeMemoryFigure(const Rect* box, std::int32_t bytes) {
  EraseRect(box);
  char text[32];
  FormatMemorySize(bytes < 0 ? 0 : bytes, text);
  unsigned char pascal[32];
  const std::size_t n = std::strlen(text);
  // DrawString takes the length from the first byte, so the text goes behind it without its
  // closing zero.
  pascal[0] = static_cast<unsigned char>(n);
  std::memcpy(pascal + 1, text, n);
  TextFont(0);
  TextFace(0);
  TextSize(9);
  PmForeColor(5);
  DrawingHooks.MoveTo(gCurrentPortDC, box->left + 2, box->bottom - 3, nullptr);
  DrawString(pascal);
}

void DrawFreeMemoryIndicator(std::int16_t window) {
  ++gFreeMemoryDraws;
  Rect box;
  // The box test also proves that the window slot exists and has a window, which the SetPort below
  // relies on.
  if (!gShowFreeMemory || !FreeMemoryIndicatorBox(window, &box)) return;
  GrafPtr saved = CurrentPort();
  SetPort(gWindowRecords[window].window);
  RgnHandle clip = NewRgn();
  if (clip) GetClip(clip);
  PenState pen;
  // The state is read after the switch to this window's port and put back before the switch away,
  // so that the same port is saved and restored.
  GetPenState(&pen);
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  SaveCurrentFont();
  ClipRect(&box);
  PenNormal();
  if (window == gCurrentWindow) {
    DrawFreeMemoryFigure(&box, FreeMemoryIndicatorBytes());
  } else {
    EraseRect(&box);
  }
  RestoreSavedFont();
  RGBForeColor(&fore);
  RGBBackColor(&back);
  SetPenState(&pen);
  if (clip) {
    SetClip(clip);
    DisposeDrawingObject(clip);
  }
  if (saved) SetPort(saved);
}
