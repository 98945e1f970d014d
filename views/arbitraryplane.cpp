/*
 * Draws preview line work in one window or along a chain of linked windows, and builds the marker
 * that shows where the cursor lies on the window's active plane. The marker is computed in plane
 * coordinates, turned into world points and stored in the window's own preview buffer, which the
 * general preview routines then draw. It is drawn in XOR mode, so drawing the stored marker again
 * erases it; the buffer must therefore keep the old shape until that has happened.
 */
#include "views/arbitraryplane.h"

#include <cmath>

#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/menuupdates.h"
#include "base/stripicons.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "base/windowservices.h"
#include "model/colors.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/projection.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "views/drawhelpers.h"
#include "views/namedplanes.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace {

constexpr double kMarkerPixels = 40;

// Plane coordinates of the marker shapes, in marker sizes.
constexpr double kArrow[3][2] = {{0, 0}, {0.15, 0.5}, {-0.15, 0.5}};
// Two closed runs of five points, each ending on its first point; the second is the first with its
// coordinates swapped.
constexpr double kZCross[10][2] = {{0.12, 0.35},  {-0.12, 0.35},  {0.12, -0.35}, {-0.12, -0.35}, {0.12, 0.35},
                                   {0.35, 0.12},  {0.35, -0.12},  {-0.35, 0.12}, {-0.35, -0.12}, {0.35, 0.12}};

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }


}  // namespace

// Leaves the port set to this window; DrawPreviewOutline puts the caller's port back. The
// last-point and last-segment values are inclusive indices, so -1 means empty.
void DrawPreviewInWindow(std::int16_t slot, PreviewBuffer* buffer, std::int16_t penMode) {
  if (!ValidSlot(slot) || !buffer || !buffer->lastPoint || !buffer->lastSegment) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!w.window) return;
  SetPort(w.window);
  PenColor(w, kSlotBlack);
  PenMode(penMode);
  PenSize(1, 1);
  const std::int32_t lastPoint = *buffer->lastPoint;
  const std::int32_t capacity = buffer->pointCapacity ? *buffer->pointCapacity : 0;
  // An active buffer is projected afresh for each window, overwriting the screen points, because
  // linked windows share one buffer but can have different views.
  if (buffer->active && *buffer->active && buffer->screenPoints && buffer->worldPoints) {
    for (std::int32_t i = 0; i <= lastPoint && i < capacity; ++i) {
      Point p{};
      WorldToWindowPoint(slot, &buffer->worldPoints[i], &p);
      buffer->screenPoints[2 * i] = p.h;
      buffer->screenPoints[2 * i + 1] = p.v;
    }
  }
  if (buffer->screenPoints && buffer->segmentStarts && buffer->segmentEnds) {
    for (std::int32_t i = 0; i <= *buffer->lastSegment; ++i) {
      const std::int16_t point = buffer->segmentStarts[i];
      if (point < 0 || point > lastPoint || point >= capacity) continue;
      const std::int32_t h = buffer->screenPoints[2 * point], v = buffer->screenPoints[2 * point + 1];
      // Bit 0 draws a line from the previous point; without it the pen only moves, which starts a
      // new run.
      if (buffer->segmentEnds[i] & 1)
        HookLineTo(h, v);
      else
        HookMoveTo(h, v);
    }
  }
  PenNormal();
}

void DrawPreviewOutline(std::int16_t slot, PreviewBuffer* buffer, std::int16_t penMode) {
  if (!ValidSlot(slot) || !buffer) return;
  GrafPtr saved = CurrentPort();
  std::int16_t s = slot;
  // The count bounds the walk, so a chain that never comes back to the starting slot still ends.
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    DrawPreviewInWindow(s, buffer, penMode);
    // A missing or zero flag keeps the drawing to the first window.
    if (!buffer->flagCell || !*buffer->flagCell) break;
    s = gWindowRecords[s].nextWindow;
    if (s == slot || !ValidSlot(s)) break;
  }
  if (saved) SetPort(saved);
}

void DrawPlaneCursorMarker(std::int16_t slot, ModelPoint cursor) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  PreviewBuffer& marker = w.cursorPreview;
  if (!marker.lastPoint || !marker.pointCapacity || *marker.pointCapacity < 10 || !marker.segmentCapacity ||
      *marker.segmentCapacity < 10)
    return;
  const double width = w.drawingRect.right - w.drawingRect.left;
  if (!(width > 0)) return;
  // World length of 40 pixels: a view 20 units wide across 800 pixels gives 1.
  const double s = (w.viewRect[2] - w.viewRect[0]) / width * kMarkerPixels;
  // The low two bits pick the plane; values from 4 up select the cross form, so 6 means plane 2
  // with the cross.
  const std::int16_t q = static_cast<std::int16_t>(w.activePlane & 3);
  const bool alongNormal = w.activePlane >= 4;
  const ReferencePlane& plane = w.planes[q];
  ModelPoint p = cursor;
  WorldToPlane(&plane, &p, !alongNormal);
  // Erase the old marker before its points and segments are overwritten below.
  if (*marker.lastSegment >= 0) DrawPreviewOutline(slot, &marker, srcXor);
  std::int16_t points = 0, entries = 0;
  auto entry = [&](std::int16_t point, bool draw) {
    marker.segmentStarts[entries] = point;
    marker.segmentEnds[entries] = draw ? 1 : 0;
    ++entries;
  };
  if (alongNormal) {
    for (std::int16_t i = 0; i < 10; ++i) {
      marker.worldPoints[points++] = ModelPoint{p.x + kZCross[i][0] * s, p.y + kZCross[i][1] * s, p.z};
      // Entries 0 and 5 move the pen, so the two runs are not joined by a line.
      entry(i, i != 0 && i != 5);
    }
  } else {
    // The tip sits on the plane's y axis level with the cursor, and the arrow opens towards the
    // cursor's side. With s = 1 and a cursor at (-3, 2), the tip is (0, 2) and the base corners
    // are (-0.5, 2.15) and (-0.5, 1.85). The next loop does the same on the x axis.
    for (int i = 0; i < 3; ++i) {
      const double x = kArrow[i][1] * s;
      marker.worldPoints[points++] = ModelPoint{p.x < 0 ? -x : x, p.y + kArrow[i][0] * s, 0};
    }
    for (int i = 0; i < 3; ++i) {
      const double y = kArrow[i][1] * s;
      marker.worldPoints[points++] = ModelPoint{p.x + kArrow[i][0] * s, p.y < 0 ? -y : y, 0};
    }
    // Four entries close each triangle by returning to its first point: 0, 1, 2, 0, then 3, 4, 5,
    // 3.
    for (std::int16_t t = 0; t < 2; ++t) {
      entry(static_cast<std::int16_t>(3 * t), false);
      entry(static_cast<std::int16_t>(3 * t + 1), true);
      entry(static_cast<std::int16_t>(3 * t + 2), true);
      entry(static_cast<std::int16_t>(3 * t), true);
    }
  }
  for (std::int16_t i = 0; i < points; ++i) {
    PlaneToWorld(&plane, &marker.worldPoints[i]);
    Point at{};
    WorldToWindowPoint(slot, &marker.worldPoints[i], &at);
    marker.screenPoints[2 * i] = at.h;
    marker.screenPoints[2 * i + 1] = at.v;
  }
  *marker.lastPoint = static_cast<std::int16_t>(points - 1);
  *marker.lastSegment = static_cast<std::int16_t>(entries - 1);
  DrawPreviewOutline(slot, &marker, srcXor);
}
