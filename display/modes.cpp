#include "display/modes.h"

#include "display/imageoptions.h"
#include "model/objects.h"
#include "model/windows.h"
#include "views/objectdraw.h"
#include "shell/leastcalls.h"

std::int32_t gShadowPolygonFrees = 0;

void FreeShadowPolygons() { ++gShadowPolygonFrees; }

bool ObjectHasOpenEdges(const ObjectRecord* object) {
  for (std::int32_t s = 0; s <= object->lastSegment; ++s)
    if (object->segments[s].mate < 0) return true;
  return false;
}

std::int16_t ClipHomogeneousSegment(double p0[4], double p1[4], std::int16_t mask) {
  auto value = [](const double p[4], int plane) {
    switch (plane) {
      case 0: return p[3] - p[0];
      case 1: return p[3] + p[0];
      case 2: return p[3] + p[1];
      case 3: return p[3] - p[1];
      case 4: return p[3] + p[2];
      default: return -p[2];
    }
  };
  std::int16_t result = 3;
  for (int plane = 0; plane < 6; ++plane) {
    if (!(mask & (1 << plane))) continue;
    double a = value(p0, plane), b = value(p1, plane);
    if (a < 0 && b < 0) return 0;
    if (a >= 0 && b >= 0) continue;
    double t = a / (a - b);
    double* end = a < 0 ? p0 : p1;
    double cut[4];
    for (int c = 0; c < 4; ++c) cut[c] = p0[c] + (p1[c] - p0[c]) * t;
    for (int c = 0; c < 4; ++c) end[c] = cut[c];
    result = a < 0 ? 1 : 2;
  }
  return result;
}

std::int16_t ComposeHiddenScene(std::int16_t) {
  RecordLeastCall("ComposeHiddenScene");
  return 1;
}
void ComposeQuickPaintScene(std::int16_t) { RecordLeastCall("ComposeQuickPaintScene"); }
void DrawQuickPaint(std::int16_t) { RecordLeastCall("DrawQuickPaint"); }
void DrawHiddenDisplay(std::int16_t) { RecordLeastCall("DrawHiddenDisplay"); }
void FreeQuickPaintScene(std::int16_t) { RecordLeastCall("FreeQuickPaintScene"); }
void InitImageDefaults(WindowRecord* window) { InitImageOptions(window); }
void AllocateLightSymbols() { RecordLeastCall("AllocateLightSymbols"); }

void ToggleDoubleSidedSurfaces(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  std::int32_t* flags = gWindowRecords[slot].project.projectFlags;
  if (!flags) return;
  *flags ^= 0x10;
  InvalidateProjectWindows(slot, 1, 0, kModelWindowKind);
}

std::vector<std::int16_t>& RecordedRenderingClears() {
  static std::vector<std::int16_t> calls;
  return calls;
}

void ClearRenderingMemory(std::int16_t window, std::int16_t, std::int16_t) {
  RecordLeastCall("ClearRenderingMemory");
  RecordedRenderingClears().push_back(window);
}
