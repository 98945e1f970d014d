/*
 * Saves a window's view as a named item, puts such items back, and edits and draws the list that
 * holds them. An item is a raw byte record: WriteNamedView and ApplyNamedView pack and unpack the
 * same offsets and have to change together. ApplyNamedView fills the window record but does not
 * build the matrices; ApplyNamedViewToWindow adds the marker, the matrices and the redraw. New
 * views come in through SaveNamedView, which prompts, or StoreViewFromPalette, which is handed the
 * name. MoveNamedView and DeleteNamedView shift whole items and correct currentItem, which is an
 * index.
 */
#include "views/namedviews.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/dialogrunner.h"
#include "base/listpalettes.h"
#include "base/menuupdates.h"
#include "base/stringlists.h"
#include "base/strings.h"
#include "base/stripicons.h"
#include "base/windowservices.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "toolbox/dialogs.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"
#include "views/camera.h"
#include "views/cone.h"
#include "views/drawhelpers.h"
#include "views/extcursor.h"
#include "views/namedplanes.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/rulers.h"
#include "views/viewnames.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kTitles = 2048;
constexpr std::int16_t kDefaultViewName = 70;
constexpr std::int16_t kViewNameTitle = 60;
constexpr std::int16_t kTypeTitle = 61;
constexpr std::int16_t kPrompts = 1043;
constexpr std::int16_t kNameView = 8;
constexpr std::int16_t kViewMessages = 1042;
constexpr std::int16_t kReplaceView = 12;
constexpr std::int16_t kInvalidViewName = 13;
constexpr std::int16_t kFirstPlaneIcon = 70;
constexpr std::int16_t kOtherOrientationIcon = 79;
constexpr std::int32_t kRowHeight = 12;
constexpr std::int16_t kCheckPicture = 2;

bool Valid(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Copied as bytes because an item is a plain byte buffer, so a field's offset need not suit the
// alignment of its type.
template <class T>
void Put(std::uint8_t* item, int at, const T& v) {
  std::memcpy(item + at, &v, sizeof v);
}
template <class T>
T Get(const std::uint8_t* item, int at) {
  T v;
  std::memcpy(&v, item + at, sizeof v);
  return v;
}

// Seventeen doubles in a fixed order: 0 to 3 hither, yon and the two angles, 4 to 6 the centre of
// interest, 7 to 9 the view point, 10 to 15 the further points, 16 the spin. GetCamera depends on
// this order.
void PutCamera(std::uint8_t* item, const WindowRecord& w) {
  CameraBlock b;
  GetCameraBlock(&w, &b);
  const double d[17] = {b.hither, b.yon, b.viewAngle, b.verticalAngle, b.centreOfInterest.x, b.centreOfInterest.y,
                        b.centreOfInterest.z, b.viewPoint.x, b.viewPoint.y, b.viewPoint.z, b.further[0].x,
                        b.further[0].y, b.further[0].z, b.further[1].x, b.further[1].y, b.further[1].z, b.spin};
  std::memcpy(item + kNamedViewCameraOffset, d, sizeof d);
}

void GetCamera(const std::uint8_t* item, WindowRecord& w) {
  double d[17];
  std::memcpy(d, item + kNamedViewCameraOffset, sizeof d);
  // The braces fill CameraBlock by position, so reordering its members would silently scramble
  // stored cameras.
  CameraBlock b{d[0], d[1], d[2], d[3], {d[4], d[5], d[6]}, {d[7], d[8], d[9]}, {{d[10], d[11], d[12]}, {d[13], d[14], d[15]}},
                d[16]};
  SetCameraBlock(&w, &b);
}

std::string DefaultViewName(const ViewListHeader* list) {
  char text[256];
  std::snprintf(text, sizeof text, GetIndCString(kTitles, kDefaultViewName), list ? list->word : 1);
  TrimBlanks(text);
  return text;
}

std::string AskViewName(const std::string& proposal) {
  return AskItemName(kPrompts, kNameView, proposal, kNamedViewNameSize - 1);
}

bool Ask(const std::string& text) { return ConfirmNameQuestion(text); }

// The last byte is forced to zero, so a stored name that fills its field still ends.
std::string ItemName(const std::uint8_t* item) {
  char buffer[kNamedViewNameSize];
  std::memcpy(buffer, item + kNamedViewNameOffset, sizeof buffer);
  buffer[kNamedViewNameSize - 1] = 0;
  return buffer;
}

void SetDisplayFlags(WindowRecord& w, std::int16_t plane) {
  for (std::int16_t& flag : w.planeDisplay) flag = 0;
  w.planeDisplay[plane & 3] = (w.viewWords[kAxisFlagsWord] & kPlaneDisplayTwo) ? 2 : 1;
}

std::int32_t Width(const std::string& text) {
  unsigned char p[256];
  CToPascalString(text.c_str(), p);
  return StringWidth(p);
}

}  // namespace

// Index -1 appends, another index overwrites, and a null name keeps the stored one. Unlike
// WriteNamedPlane it touches neither the default-name counter nor currentItem; those are left to
// the callers. Returns the item's index, or -1.
std::int16_t WriteNamedView(std::int16_t slot, ViewListHeader* list, std::int16_t index, const char* name) {
  if (!Valid(slot) || !list) return -1;
  if (index == -1) {
    if (GrowNamedViewList(list, 1) != 0) return -1;
    index = ++list->lastIndex;
    // Zeroed because not every branch below writes every byte: an oblique view skips the third
    // angle.
    std::memset(NamedViewAt(list, index), 0, kNamedViewSize);
  }
  std::uint8_t* item = NamedViewAt(list, index);
  if (!item) return -1;
  const WindowRecord& w = gWindowRecords[slot];
  std::memcpy(item + kNamedViewRectOffset, w.viewRect, sizeof w.viewRect);
  Put<std::int16_t>(item, kNamedViewKindOffset, w.projectionKind);
  if (w.projectionKind == kIsometric) {
    const double a[3] = {w.inclinationX, w.inclinationY, w.viewRotation};
    const double s[3] = {w.isoScaleX, w.isoScaleY, w.isoScaleZ};
    std::memcpy(item + kNamedViewAnglesOffset, a, sizeof a);
    std::memcpy(item + kNamedViewScalesOffset, s, sizeof s);
  } else if (w.projectionKind == kOblique) {
    // Bytes 100-107 are left as they were.
    Put(item, kNamedViewAnglesOffset, w.obliqueInclination);
    Put(item, kNamedViewAnglesOffset + 8, w.obliqueRotation);
    const double s[3] = {w.obliqueScale, 1.0, 1.0};
    std::memcpy(item + kNamedViewScalesOffset, s, sizeof s);
  } else {
    std::memcpy(item + kNamedViewAnglesOffset, w.viewAngles, sizeof w.viewAngles);
    const double s[3] = {1.0, 1.0, 1.0};
    std::memcpy(item + kNamedViewScalesOffset, s, sizeof s);
  }
  if (name) {
    std::memset(item + kNamedViewNameOffset, 0, kNamedViewNameSize);
    std::strncpy(reinterpret_cast<char*>(item + kNamedViewNameOffset), name, kNamedViewNameSize - 1);
  }
  PutCamera(item, w);
  Put<std::int16_t>(item, kNamedViewClipOffset, static_cast<std::int16_t>(static_cast<std::int8_t>(w.clipHitherYon)));
  // Minus one, a free view, goes in as 255; reading the byte as signed turns it back into -1.
  item[0] = static_cast<std::uint8_t>(w.standardView & 0xFF);
  item[1] = w.negativeSide;
  return index;
}

// Puts the item's view into the window record and, with a window open, also switches the plane.
// The view matrices are not rebuilt here, so the caller must see to that, as
// ApplyNamedViewToWindow does.
void ApplyNamedView(std::int16_t slot, ViewListHeader* list, std::int16_t index) {
  const std::uint8_t* item = NamedViewAt(list, index);
  if (!Valid(slot) || !item) return;
  WindowRecord& w = gWindowRecords[slot];
  double r[4];
  std::memcpy(r, item + kNamedViewRectOffset, sizeof r);
  const std::int16_t kind = Get<std::int16_t>(item, kNamedViewKindOffset);
  // An unknown kind leaves the window's projection as it is, and the angles are then read the way
  // that projection lays them out.
  if (kind == 0 || kind == kIsometric || kind == kPerspective || kind == kOblique) w.projectionKind = kind;
  if (w.projectionKind == kIsometric) {
    w.inclinationX = Get<double>(item, kNamedViewAnglesOffset);
    w.inclinationY = Get<double>(item, kNamedViewAnglesOffset + 8);
    w.viewRotation = Get<double>(item, kNamedViewAnglesOffset + 16);
    w.isoScaleX = Get<double>(item, kNamedViewScalesOffset);
    w.isoScaleY = Get<double>(item, kNamedViewScalesOffset + 8);
    w.isoScaleZ = Get<double>(item, kNamedViewScalesOffset + 16);
  } else if (w.projectionKind == kOblique) {
    w.obliqueInclination = Get<double>(item, kNamedViewAnglesOffset);
    w.obliqueRotation = Get<double>(item, kNamedViewAnglesOffset + 8);
    w.obliqueScale = Get<double>(item, kNamedViewScalesOffset);
  } else {
    std::memcpy(w.viewAngles, item + kNamedViewAnglesOffset, sizeof w.viewAngles);
  }
  // Before the rectangle, because the perspective step below measures from the restored view point
  // to the restored centre of interest.
  GetCamera(item, w);
  w.clipHitherYon = static_cast<std::uint8_t>(Get<std::int16_t>(item, kNamedViewClipOffset) != 0);
  // Fitted to the drawing rectangle about the centre; a rectangle that is not finite and
  // positive, or an empty drawing area, keeps the window's size.
  const double W = w.drawingRect.right - w.drawingRect.left, H = w.drawingRect.bottom - w.drawingRect.top;
  double cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2, rw = r[2] - r[0], rh = r[3] - r[1];
  const bool sound = std::isfinite(cx) && std::isfinite(cy) && std::isfinite(rw) && std::isfinite(rh) && rw > 0 && rh > 0;
  if (!sound) {
    cx = (w.viewRect[0] + w.viewRect[2]) / 2, cy = (w.viewRect[1] + w.viewRect[3]) / 2;
    rw = w.viewRect[2] - w.viewRect[0], rh = w.viewRect[3] - w.viewRect[1];
    if (!std::isfinite(cx) || !std::isfinite(cy)) cx = cy = 0;
  } else if (W > 0 && H > 0) {
    // The side that is short for the window's shape grows, so the whole stored rectangle stays in
    // view. A 100 by 100 rectangle in a 400 by 200 window: 0.5 is not below 0.25, so rw becomes
    // 400 * 100 / 200 = 200 and rh stays 100.
    if (rh / H < rw / W)
      rh = H * rw / W;
    else
      rw = W * rh / H;
  }
  // In perspective the longer side is set to the distance from view point to centre of interest
  // and the other follows in proportion: 200 by 100 at distance 50 becomes 50 by 25.
  if (w.projectionKind & kPerspective) {
    const double dx = w.viewPoint.x - w.centreOfInterest.x, dy = w.viewPoint.y - w.centreOfInterest.y,
                 dz = w.viewPoint.z - w.centreOfInterest.z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > 0 && std::isfinite(d) && rw > 0 && rh > 0) {
      if (rw < rh)
        rw = d * rw / rh, rh = d;
      else
        rh = d * rh / rw, rw = d;
    }
  }
  if (rw > 0 && rh > 0 && std::isfinite(rw) && std::isfinite(rh)) {
    w.viewRect[0] = cx - rw / 2, w.viewRect[1] = cy - rh / 2, w.viewRect[2] = cx + rw / 2, w.viewRect[3] = cy + rh / 2;
  }
  const std::int16_t code = static_cast<std::int8_t>(item[0]);
  if (w.window) {
    // A free view gives back the plane kept when the standard view began; with nothing kept, the
    // call changes nothing.
    if (code < 0) {
      RestorePlaneAfterStandardView(slot);
    } else if (code != w.standardView && code <= 3) {
      // Has to come before standardView is overwritten below, since the plane is kept only while
      // it is -1.
      if (w.standardView < 0) SavePlaneBeforeStandardView(slot);
      if (w.activePlane != code && w.activePlane != code + 4)
        if (auto fn = gWindowServices->setStripIconState) fn(slot, static_cast<std::int16_t>(kFirstPlaneIcon + code), 1);
      // Looks at the plane still active, so it must stay above the assignment, which leaves a
      // plane number below 4.
      if ((w.activePlane >= 4 && w.activePlane <= 7) && gWindowServices->setStripIconState) gWindowServices->setStripIconState(slot, kOtherOrientationIcon, 1);
      w.activePlane = w.inputPlane = code;
      SetDisplayFlags(w, code);
    }
    if (auto fn = gMenuUpdates->updateViewMenuItems) fn();
  }
  w.standardView = code >= -1 && code <= 3 ? code : -1;
  w.negativeSide = item[1];
  GetCameraBlock(&w, &gConeCamera);
}

void ApplyNamedViewToWindow(std::int16_t slot, std::int16_t index) {
  if (!Valid(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!NamedViewAt(w.namedViews, index)) return;
  ApplyNamedView(slot, w.namedViews, index);
  w.namedViews->currentItem = index;
  BuildViewMatrices(&w);
  w.recomputeDisplay = 1;
  if (w.window) {
    GrafPtr saved = CurrentPort();
    SetPort(w.window);
    if (auto fn = gMenuUpdates->updateViewMenuItems) fn();
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    InvalidateRulers(slot, 0);
    ReattachExtendedCursor(slot);
    SetPort(saved);
  }
  SetProjectModified(&w);
  w.sceneChanged = 1;
}

// Asks until the name is usable or empty, empty meaning cancel. The saved view does not become
// current, unlike one added by StoreViewFromPalette or a plane named by NameReferencePlane.
std::int16_t SaveNamedView(std::int16_t slot) {
  if (!Valid(slot)) return -1;
  WindowRecord& w = gWindowRecords[slot];
  ViewListHeader* list = w.namedViews;
  if (!list) return -1;
  // The counter advances whenever the prompt is offered.
  std::string proposal = DefaultViewName(list);
  ++list->word;
  for (;;) {
    const std::string name = AskViewName(proposal);
    if (name.empty()) return -1;
    proposal = name;
    if (name.find_first_not_of(' ') == std::string::npos) {
      Ask(GetIndCString(kViewMessages, kInvalidViewName));
      continue;
    }
    // Reset on each round, so a declined replacement does not carry over to the next name; -1
    // makes WriteNamedView append.
    std::int16_t replace = -1;
    for (std::int16_t i = 0; i <= list->lastIndex; ++i)
      if (ItemName(NamedViewAt(list, i)) == name) {
        replace = i;
        break;
      }
    if (replace >= 0) {
      char text[512];
      std::snprintf(text, sizeof text, GetIndCString(kViewMessages, kReplaceView), name.c_str());
      if (!Ask(text)) continue;
    }
    const std::int16_t index = WriteNamedView(slot, list, replace, name.c_str());
    if (index < 0) return -1;
    SetProjectModified(&w);
    UpdateViewsPaletteScrollBar();
    return index;
  }
}

void ClearCurrentNamedView(std::int16_t slot) {
  if (!Valid(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (w.namedViews && w.namedViews->currentItem != -1) {
    const std::int16_t old = w.namedViews->currentItem;
    w.namedViews->currentItem = -1;
    if (slot == gCurrentWindow) InvalidateViewsPaletteCheck(old);
  }
}

void SetCurrentNamedView(std::int16_t slot, std::int16_t view, std::int16_t redraw) {
  if (!Valid(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!w.namedViews || view < -1 || view > w.namedViews->lastIndex) return;
  const std::int16_t old = w.namedViews->currentItem;
  w.namedViews->currentItem = view;
  if (redraw && slot == gCurrentWindow) {
    InvalidateViewsPaletteCheck(old);
    InvalidateViewsPaletteCheck(view);
  }
}

// A negative item returns at once, so callers may pass the old marker without checking that one
// was set.
void InvalidateViewsPaletteCheck(std::int16_t item) {
  WindowPtr palette = ListPaletteWindow(kViewsListPalette);
  if (!palette || item < 0) return;
  Rect port{};
  GetPortRect(&port, palette);
  GrafPtr saved = CurrentPort();
  SetPort(palette);
  ControlHandle bar = ListPaletteScrollBar(kViewsListPalette);
  // Rows count from the first one shown: item 7 with the bar at 5 is row 2.
  InvalidateViewListCell(&port, static_cast<std::int16_t>(item - (bar ? GetControlValue(bar) : 0)), kViewZoneCheck);
  if (saved) SetPort(saved);
}

// An index that names no item gives the row after the last and the next default name, without
// advancing the counter. The name buffer must hold kNamedViewNameSize bytes.
void ViewNameOrDefault(const WindowRecord* window, std::int16_t view, std::int16_t* row, char* name) {
  ViewListHeader* list = window ? window->namedViews : nullptr;
  if (const std::uint8_t* item = NamedViewAt(list, view)) {
    if (row) *row = view;
    if (name) std::snprintf(name, kNamedViewNameSize, "%s", ItemName(item).c_str());
    return;
  }
  if (row) *row = static_cast<std::int16_t>(list ? list->lastIndex + 1 : 0);
  if (name) std::snprintf(name, kNamedViewNameSize, "%s", DefaultViewName(list).c_str());
}

// View -2 adds the window's present view under the name and makes it current; another index only
// renames, leaving the stored view alone. Gives -2 when the uniqueness check fails, and -1 when
// the slot or list is missing or a new item cannot be written.
std::int16_t StoreViewFromPalette(std::int16_t slot, std::int16_t view, const char* name) {
  if (!Valid(slot)) return -1;
  WindowRecord& w = gWindowRecords[slot];
  ViewListHeader* list = w.namedViews;
  if (!list) return -1;
  char text[kNamedViewNameSize + 1] = {};
  std::snprintf(text, sizeof text, "%s", name ? name : "");
  if (!CheckViewNameUnique(list, text, view)) return -2;
  if (view == -2) {
    const std::int16_t index = WriteNamedView(slot, list, -1, text);
    if (index < 0) return -1;
    ++list->word;
    list->currentItem = index;
    // The new row stays in sight when the list outgrows the palette.
    ScrollViewsPaletteToEnd();
    SetProjectModified(&w);
    return 0;
  }
  if (std::uint8_t* item = NamedViewAt(list, view)) {
    std::memset(item + kNamedViewNameOffset, 0, kNamedViewNameSize);
    std::memcpy(item + kNamedViewNameOffset, text, strnlen(text, kNamedViewNameSize - 1));
  }
  return 0;
}

void MoveNamedView(WindowRecord* window, std::int16_t from, std::int16_t to) {
  ViewListHeader* list = window ? window->namedViews : nullptr;
  if (!NamedViewAt(list, from)) return;
  to = std::clamp<std::int16_t>(to, 0, list->lastIndex);
  if (to == from) return;
  std::uint8_t keep[kNamedViewSize];
  // The shift overwrites the item's own place, so it is set aside first. Moving 1 to 3 shifts
  // items 2 and 3 down to 1 and 2, then puts the kept one at 3.
  std::memcpy(keep, NamedViewAt(list, from), kNamedViewSize);
  auto* base = static_cast<std::uint8_t*>(list->items);
  if (from < to)
    std::memmove(base + from * kNamedViewSize, base + (from + 1) * kNamedViewSize, (to - from) * kNamedViewSize);
  else
    std::memmove(base + (to + 1) * kNamedViewSize, base + to * kNamedViewSize, (from - to) * kNamedViewSize);
  std::memcpy(base + to * kNamedViewSize, keep, kNamedViewSize);
  // The marker follows its view: after moving 1 to 3, a marker on 1 becomes 3, one on 2 becomes 1,
  // and one on 4 stays.
  std::int16_t& c = list->currentItem;
  if (c == from)
    c = to;
  else if (from < to && c > from && c <= to)
    --c;
  else if (to < from && c >= to && c < from)
    ++c;
}

// Removes the item by closing the gap; the default-name counter is not lowered, so later proposals
// go on counting.
void DeleteNamedView(std::int16_t slot, std::int16_t view, const Rect* listRect, WindowPtr, ControlHandle scrollBar) {
  if (!Valid(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  ViewListHeader* list = w.namedViews;
  if (!NamedViewAt(list, view)) return;
  auto* base = static_cast<std::uint8_t*>(list->items);
  std::memmove(base + view * kNamedViewSize, base + (view + 1) * kNamedViewSize,
               static_cast<std::size_t>(list->lastIndex - view) * kNamedViewSize);
  --list->lastIndex;
  // Deleting 2 clears a marker on 2, turns 5 into 4 and leaves 1 alone.
  if (list->currentItem == view)
    list->currentItem = -1;
  else if (list->currentItem > view)
    --list->currentItem;
  if (listRect && scrollBar && slot == gCurrentWindow) SetViewsScrollRange(listRect, scrollBar);
  SetProjectModified(&w);
}

// Planes 0 to 2 have a label for each side, so code 1 with the negative side gives 65. Plane 3 and
// free views are labelled by their projection instead.
const char* NamedViewTypeLabel(const std::uint8_t* item) {
  const std::int16_t code = static_cast<std::int8_t>(item[0]);
  const std::int16_t negative = item[1] ? 1 : 0;
  std::int16_t index;
  if (code >= 0 && code <= 2) {
    static constexpr std::int16_t kLabels[3][2] = {{62, 63}, {64, 65}, {66, 67}};
    index = kLabels[code][negative];
  } else {
    const std::int16_t kind = Get<std::int16_t>(item, kNamedViewKindOffset);
    index = kind == kIsometric ? 68 : kind == kOblique ? 69 : (kind & kPerspective) ? 103 : 104;
  }
  return GetIndCString(kTitles, index);
}

void DrawViewsList(WindowPtr port, const Rect* area, std::int16_t withHeader, ControlHandle scrollBar) {
  if (!port || !area) return;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  const std::int32_t left = area->left, top = area->top, bottom = area->bottom;
  // Rounded down to even as EvenRight does for clicks, so drawing and hit testing share one right
  // edge.
  const std::int32_t right = (area->right & 1) ? area->right - 1 : area->right;
  if (withHeader) {
    DrawCachedPicture(port, kCheckPicture, static_cast<std::int16_t>(left + 6), static_cast<std::int16_t>(top + 18));
    DrawListLabel(left + 15, top + 21, GetIndCString(kTitles, kViewNameTitle));
    DrawListLabel(right - 40, top + 21, GetIndCString(kTitles, kTypeTitle));
    DrawingHooks.MoveTo(gCurrentPortDC, left, top + 23, nullptr);
    DrawingHooks.LineTo(gCurrentPortDC, right - 16, top + 23);
  }
  ViewListHeader* list = Valid(gCurrentWindow) ? gWindowRecords[gCurrentWindow].namedViews : nullptr;
  if (list) {
    const std::int16_t first = scrollBar ? GetControlValue(scrollBar) : 0;
    // Takes in a partly visible last row: a height of 146 gives 10, so rows 0 to 10 are drawn.
    const std::int32_t lastRow = (bottom - top - 26) / kRowHeight;
    for (std::int16_t j = first; j <= list->lastIndex; ++j) {
      const std::int32_t row = j - first;
      if (row > lastRow) break;
      const std::uint8_t* item = NamedViewAt(list, j);
      if (j == list->currentItem)
        DrawCachedPicture(port, kCheckPicture, static_cast<std::int16_t>(left + 6),
                          static_cast<std::int16_t>(top + 30 + kRowHeight * row));
      std::string name = ItemName(item);
      // Each round takes off one character and turns the new last one into a dot: Section becomes
      // Secti. and then Sect., until the name clears the type column or one character is left.
      while (name.size() > 1 && left + 15 + Width(name) > right - 42) {
        name.pop_back();
        name.back() = '.';
      }
      DrawListLabel(left + 15, top + 33 + kRowHeight * row, name);
      DrawListLabel(right - 40, top + 33 + kRowHeight * row, NamedViewTypeLabel(item));
    }
  }
  PenPat(&qd.gray);
  for (std::int32_t x : {left + 12, right - 42}) {
    DrawingHooks.MoveTo(gCurrentPortDC, x, top + 11, nullptr);
    DrawingHooks.LineTo(gCurrentPortDC, x, bottom);
  }
  PenNormal();
  // An open name edit stays on top of the redrawn rows.
  if (port == ListPaletteWindow(kViewsListPalette)) UpdatePaletteNameField(kViewsListPalette);
  SetPort(saved);
}

// The palette lists the current window's views, so a change in another window needs no update.
void RefreshViewsPalette(std::int16_t slot) {
  if (slot == gCurrentWindow) UpdateViewsPaletteScrollBar();
}
