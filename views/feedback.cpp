#include "views/feedback.h"

#include "model/windows.h"
#include "toolbox/pens.h"
#include "views/objectdraw.h"
#include "views/redraw.h"

void DrawWindowAxes(std::int16_t, std::int16_t) {}

void DrawPointInViews(std::int16_t, std::int32_t, std::int32_t, std::int16_t, std::int16_t, std::int16_t) {}

void DrawSegmentInViews(std::int16_t, std::int32_t, std::int32_t, std::int16_t, std::int16_t, std::int16_t) {}

void DrawOutlineInViews(std::int16_t, std::int32_t, std::int32_t, std::int16_t, std::int16_t, std::int16_t,
                        std::int16_t) {}

void DrawObjectInViews(std::int16_t slot, std::int32_t object, std::int16_t color, std::int16_t penMode,
                       std::int16_t oneWindow) {
  GrafPtr saved;
  GetPort(&saved);
  const std::int16_t kind = gWindowRecords[slot].kind;
  std::int16_t w = slot;
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    WindowRecord& win = gWindowRecords[w];
    if (win.kind == kind && win.window && object <= win.lastProjection) {
      if (!oneWindow) SetPort(win.window);
      bool redirected = BeginRedrawBufferDrawing(&win, win.redrawBuffer) == 0;
      PenMode(penMode);
      DrawObjectWireframe(w, object, color, 1);
      PenNormal();
      if (redirected) EndRedrawBufferDrawing(&win, win.redrawBuffer);
    }
    if (oneWindow) break;
    w = win.nextWindow;
    if (w == slot || w < 0 || w >= gWindowSlotCount) break;
  }
  if (!oneWindow && saved) SetPort(saved);
}

std::vector<AxisLineDraw>& RecordedAxisLineDraws() {
  static std::vector<AxisLineDraw> draws;
  return draws;
}

void DrawAxisLine(std::int16_t window, std::int16_t axis, std::int16_t penMode, std::int16_t plane) {
  RecordedAxisLineDraws().push_back({window, axis, penMode, plane});
}
