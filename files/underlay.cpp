/*
 * Creates, resets and frees a window's underlay record, places its image in model units and checks
 * stored values. InitUnderlay gives a record its starting state, with no image loaded;
 * ComputeUnderlayExtent does nothing until an image is present and marked as loaded. FreeUnderlay
 * releases the image before the record that points to it.
 */
#include "files/underlay.h"

#include <cmath>
#include <cstring>

#include "base/units.h"
#include "files/supportfiles.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/memory.h"
#include "toolbox/windows.h"

std::int16_t InitUnderlay(void** record) {
  if (!record) return 0;
  if (!*record) *record = NewPtrClear(sizeof(UnderlayRecord));
  auto* u = WindowUnderlay(*record);
  if (!u) return 0;
  std::memset(u, 0, sizeof *u);
  u->centred = 1;
  u->spareWord = -1;
  const bool metric = gCurrentUnitFormat && gCurrentUnitFormat->unitType == 1;
  u->scale = metric ? 1.0 : 192.0;
  u->folder = gSupportFolder;
  InitFileRef(&u->file);
  u->type = FourCC("????");
  u->views = kUnderlayIn3D;
  return 1;
}

void CreateUnderlayRecord(void** place) {
  if (!place) return;
  *place = nullptr;
  InitUnderlay(place);
}

void UnloadUnderlayImage(UnderlayRecord* record) {
  if (!record || !record->image) return;
  DisposeGWorld(record->image);
  record->image = nullptr;
  record->state = 0;
}

void FreeUnderlay(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  // A reference, so that clearing it at the end empties the window's own field and no freed
  // pointer stays there.
  void*& cell = gWindowRecords[slot].underlay;
  if (!cell) return;
  UnloadUnderlayImage(WindowUnderlay(cell));
  DisposePtr(static_cast<Ptr>(cell));
  cell = nullptr;
}

void ComputeUnderlayExtent(const WindowRecord* window, UnderlayRecord* u) {
  if (!window || !u || u->state != kUnderlayLoaded || !u->image) return;
  Rect bounds{};
  GetPortRect(&bounds, u->image);
  const double pixelsH = bounds.right - bounds.left;
  const double pixelsV = bounds.bottom - bounds.top;
  // A resolution of 0 (or none) counts as the screen's 72 dots an inch rather
  // than giving an infinite extent.
  double dots = window->pixelsPerInch ? *window->pixelsPerInch : 0;
  if (!(dots > 0)) dots = 72;
  // Whole model units in 32 bits; a size beyond that range stays at its limit.
  auto whole = [](double v) {
    // The comparisons are negated so that a NaN also ends at the upper limit instead of reaching
    // the conversion.
    if (!(v < 2147483647.0)) return 2147483647.0;
    if (!(v > -2147483648.0)) return -2147483648.0;
    return static_cast<double>(ClampToInteger<std::int32_t>(v));
  };
  // An image 720 pixels wide at 72 dots and a scale of 192 gives 720 / 72 * 192 = 1920 units.
  // Centred on 0, it reaches from -960 to 960.
  const double width = whole(pixelsH / dots * u->scale);
  const double height = whole(pixelsV / dots * u->scale);
  if (u->centred) {
    u->extent[0] = u->originH - width / 2;
    u->extent[2] = u->originH + width / 2;
    u->extent[1] = u->originV - height / 2;
    u->extent[3] = u->originV + height / 2;
  } else {
    u->extent[0] = u->originH;
    u->extent[2] = u->originH + width;
    u->extent[3] = u->originV;
    // Vertical values grow upwards, so the bottom lies below the origin by the height.
    u->extent[1] = u->originV - height;
  }
}

bool UnderlayValuesSound(const UnderlayRecord* u) {
  // Infinite and NaN values fail here, as do zero and negative scales.
  if (!u || !std::isfinite(u->scale) || !(u->scale > 0) || u->scale > kUnderlayValueLimit) return false;
  for (double v : {u->originH, u->originV})
    if (!std::isfinite(v) || std::fabs(v) > kUnderlayValueLimit) return false;
  for (double v : u->extent)
    if (!std::isfinite(v) || std::fabs(v) > kUnderlayExtentLimit) return false;
  return true;
}
