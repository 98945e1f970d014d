#include "views/objectdraw.h"

#include "model/windows.h"
#include "shell/leastcalls.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

std::vector<ObjectDrawCall>& RecordedObjectDraws() {
  static std::vector<ObjectDrawCall> calls;
  return calls;
}

void DrawRestoredObjectInViews(std::int16_t window, std::int32_t object, std::int16_t) {
  RecordedObjectDraws().push_back({window, object, true});
}

void RedrawObjectInViews(std::int16_t window, std::int32_t object, std::int16_t) {
  RecordedObjectDraws().push_back({window, object, false});
}

std::int16_t DrawModelWireframe(std::int16_t) {
  RecordLeastCall("DrawModelWireframe");
  return 0;
}
void DrawModelFromCacheWithBackground(std::int16_t) { RecordLeastCall("DrawModelFromCacheWithBackground"); }
void DrawWindowBackground(std::int16_t) { RecordLeastCall("DrawWindowBackground"); }
std::int16_t ReprojectAndDrawObject(std::int16_t, std::int32_t, std::int16_t) {
  RecordLeastCall("ReprojectAndDrawObject");
  return 0;
}

void InvalidateProjectWindows(std::int16_t slot, std::int16_t, std::int16_t, std::int16_t) {
  RecordLeastCall("InvalidateProjectWindows");
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  GrafPtr saved = CurrentPort();
  std::int16_t s = slot;
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    WindowRecord& w = gWindowRecords[s];
    w.recompute = 1;
    if (w.window && w.slotState == kSlotShown) {
      SetPort(w.window);
      InvalRect(&w.drawingRect);
    }
    s = w.nextWindow;
    if (s == slot || s < 0 || s >= gWindowSlotCount) break;
  }
  SetPort(saved);
}

std::int16_t IsWindowOfProject(std::int16_t a, std::int16_t b) {
  if (!gWindowRecords || a < 0 || b < 0 || a >= gWindowSlotCount || b >= gWindowSlotCount) return 0;
  std::int16_t s = a;
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    if (s == b) return 1;
    s = gWindowRecords[s].nextWindow;
    if (s == a || s < 0 || s >= gWindowSlotCount) break;
  }
  return 0;
}
