/*
 * Turns a click in a list of named rows into a scroll, a dialog, a row action or nothing, and
 * reports where it fell. NamedRowZoneAt finds the column; ClickNamedRowList tries the scroll bar
 * first, then Option in a palette, then the rows, and leaves what a click means to the routines in
 * the routes. Each path after the port switch ends in done, which restores the earlier port.
 */
#include "views/namedrowlist.h"

#include "base/listpalettes.h"
#include "model/windows.h"
#include "toolbox/windows.h"
#include "views/planespalette.h"

// The zone goes to both lists' callbacks untranslated, so the numbers must agree.
static_assert(kViewZoneCheck == kRowZoneCheck && kViewZoneName == kRowZoneName && kViewZoneType == kRowZoneType);
static_assert(kPlaneZoneCheck == kRowZoneCheck && kPlaneZoneName == kRowZoneName && kPlaneZoneType == kRowZoneType);

namespace {

constexpr std::int32_t kRowHeight = 12;
constexpr std::int32_t kHeader = 24;

std::int32_t EvenRight(std::int32_t right) { return (right & 1) ? right - 1 : right; }

}  // namespace

std::int16_t NamedRowZoneAt(std::int32_t left, std::int32_t right, std::int32_t x) {
  // With left 0 and right 201, r is 184: x up to 11 is the check, 12 to 163 the name, 164 to 183
  // the type.
  const std::int32_t r = EvenRight(right) - 16;
  if (x - left <= 11) return kRowZoneCheck;
  if (x < r - 20) return kRowZoneName;
  if (x < r) return kRowZoneType;
  return kRowZoneNone;
}

std::int16_t ClickNamedRowList(const NamedRowListRoutes& routes, WindowPtr port, std::int32_t left, std::int32_t top,
                               std::int32_t right, std::int32_t bottom, Point click, ControlHandle scrollBar,
                               std::int16_t* zone) {
  if (zone) *zone = kRowZoneNone;
  ViewListHeader* list = routes.list;
  if (!port || !list) return -2;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  Point local = click;
  GlobalToLocal(&local);
  const Rect area{left, top, right, bottom};
  auto done = [&](std::int16_t result) {
    if (saved) SetPort(saved);
    return result;
  };
  ControlHandle control = nullptr;
  const std::int16_t part = FindControl(local, port, &control);
  if (part && control && control == scrollBar) {
    if (routes.commitEdit) routes.commitEdit();
    if (routes.scrollPort) *routes.scrollPort = port;
    if (routes.scrollArea) *routes.scrollArea = area;
    // The thumb is tracked without an action, so the rows are invalidated once, after it is let
    // go.
    if (part == inThumb) {
      const std::int16_t before = GetControlValue(control);
      TrackControl(control, local, nullptr);
      if (GetControlValue(control) != before)
        InvalidateInWindow(port, Rect{left, top + 26, EvenRight(right) - 16, bottom});
    } else {
      TrackControl(control, local, routes.scrollAction);
    }
    return done(-2);
  }
  if (routes.palette && KeyMapShows(kKeyMapOption)) {
    if (routes.openDialog) routes.openDialog();
    return done(-1);
  }
  const std::int16_t first = scrollBar ? GetControlValue(scrollBar) : 0;
  std::int16_t item = -1;
  if (local.v - top > kHeader) {
    // With row 3 first, a click 49 below top gives 3 + 25 / 12 = item 5, which is row 2 on screen.
    const std::int32_t at = first + (local.v - top - kHeader) / kRowHeight;
    if (at <= list->lastIndex) item = static_cast<std::int16_t>(at);
  }
  const std::int16_t z = NamedRowZoneAt(left, right, local.h);
  if (zone) *zone = z;
  if (item >= 0) {
    const std::int16_t row = static_cast<std::int16_t>(item - first);
    if (routes.palette || z == kRowZoneCheck || z == kRowZoneType) {
      if (routes.clickRow(port, &area, list, item, z, first, local, scrollBar) && z != kRowZoneName) {
        SetPort(port);
        routes.invalidateCell(&area, row, z);
      }
    }
    return done(row);
  }
  if (routes.palette && z == kRowZoneName) {
    if (local.v - top > kHeader) {
      // Below the last row; -2 is also StoreViewFromPalette's code for a new view.
      routes.clickRow(port, &area, list, -2, z, first, local, scrollBar);
      return done(-2);
    }
    if (routes.openDialog) routes.openDialog();
    return done(-1);
  }
  return done(static_cast<std::int16_t>(-1 - first));
}
