#include "views/awaiting.h"

#include "model/windows.h"
#include "toolbox/memory.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

namespace {

constexpr std::int32_t kViewWorkTableSize = 256;
Ptr gViewWorkTable = nullptr;

// The standard view each of the first three tiles opens with (standard view, seen
// from the negative side): Top, Front, Right Side.
struct TileSide {
  std::int16_t standardView;
  std::uint8_t negativeSide;
};
constexpr TileSide kTileSides[3] = {{0, 0}, {2, 1}, {1, 0}};

bool TileSlotUsable(std::int16_t slot) {
  return gWindowRecords && slot >= 0 && slot < gWindowSlotCount && gWindowRecords[slot].slotState != kSlotFree;
}

// A tile takes part in the lining up only while it shows its own side in parallel.
std::int16_t TileOnItsSide(const std::int16_t tiles[4], int t) {
  const std::int16_t slot = tiles[t];
  if (!TileSlotUsable(slot)) return -1;
  const WindowRecord& w = gWindowRecords[slot];
  if (w.projectionKind & kPerspective) return -1;
  if (w.standardView != kTileSides[t].standardView || w.negativeSide != kTileSides[t].negativeSide) return -1;
  return slot;
}

}  // namespace

void InitViewWorkTable() {
  if (!gViewWorkTable) gViewWorkTable = NewPtrClear(kViewWorkTableSize);
}
void FreeViewWorkTable() {
  if (gViewWorkTable) DisposePtr(gViewWorkTable);
  gViewWorkTable = nullptr;
}
void MarkWindowRedraw(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  for (std::int16_t& changed : gWindowRecords[slot].viewChanged) changed = 1;
}

void AlignTileViews(const std::int16_t tiles[4]) {
  if (!tiles) return;
  for (int t = 0; t < 4; ++t)
    if (TileSlotUsable(tiles[t])) ZoomToExtents(tiles[t]);
  LineUpOrthographicViews(TileOnItsSide(tiles, 0), TileOnItsSide(tiles, 1), TileOnItsSide(tiles, 2));
  for (int t = 0; t < 4; ++t) {
    if (!TileSlotUsable(tiles[t])) continue;
    WindowRecord& w = gWindowRecords[tiles[t]];
    LayoutScrollBars(&w);
    UpdateScrollBarValues(tiles[t]);
    MarkWindowRedraw(tiles[t]);
    w.recomputeDisplay = 1;
    InvalidateWindowDrawing(tiles[t]);
  }
}
