/*
 * Turns a mouse drag in a view window into a zoom centre and factor, or into an end point. Both
 * trackers wait for the button to go up and then read the mouse once.
 */
#include "input/dragtrackers.h"

#include <algorithm>
#include <cstdlib>

#include "model/windows.h"
#include "toolbox/events.h"
#include "toolbox/types.h"
#include "views/viewstate.h"

namespace {

// The window's port is set first because GetMouse answers in the current port's local coordinates;
// the caller's port is put back afterwards.
Point MouseWhenUp(std::int16_t slot) {
  GrafPtr saved = CurrentPort();
  SetPort(gWindowRecords[slot].window);
  while (StillDown()) {
  }
  Point where{};
  GetMouse(&where);
  SetPort(saved);
  return where;
}

}  // namespace

void ZoomRectFromDrag(std::int16_t slot, std::int32_t x, std::int32_t y, std::int32_t mx, std::int32_t my,
                      std::int16_t byCorners, ModelPoint* centre, double* factor) {
  const WindowRecord& w = gWindowRecords[slot];
  // At least 1, so an empty drawing rectangle cannot cause a division by zero.
  const double width = std::max(1, w.drawingRect.right - w.drawingRect.left);
  const double height = std::max(1, w.drawingRect.bottom - w.drawingRect.top);
  if (byCorners) {
    WindowToViewPoint(slot, (x + mx) / 2, (y + my) / 2, centre);
    *factor = std::max(std::abs(mx - x) / width, std::abs(my - y) / height);
  } else {
    // A drag of 100 by 20 pixels in a 400 by 200 rectangle gives half 0.25 and factor 0.5; by
    // corners the factor would be 0.25.
    WindowToViewPoint(slot, x, y, centre);
    // The rectangle keeps the view's proportions: the larger of the two spans sets it.
    const double half = std::max(std::abs(mx - x) / width, std::abs(my - y) / height);
    *factor = 2 * half;
  }
  centre->z = 0;
}

std::int16_t TrackZoomRect(std::int16_t slot, std::int32_t x, std::int32_t y, ModelPoint* centre, double* factor,
                           std::int16_t byCorners, std::int16_t) {
  const Point end = MouseWhenUp(slot);
  ZoomRectFromDrag(slot, x, y, end.h, end.v, byCorners, centre, factor);
  return std::abs(end.h - x) >= 3 || std::abs(end.v - y) >= 3 ? 1 : 0;
}

std::int16_t TrackDragLine(std::int16_t slot, std::int32_t, std::int32_t, Point* end, std::int16_t) {
  *end = MouseWhenUp(slot);
  return 1;
}
