/*
 * Runs the list of a window's named planes, in its palette and wherever else the list is drawn:
 * rows, clicks, dragging to a new place, renaming in place and the scroll bar. ClickPlanesList
 * hands a table of routes to the shared row list code, which leads back to ClickPlaneListRow, and
 * that acts by zone. One name edit can be open at a time, described by gPlaneNameField and the
 * variables beside it. Code that changes or redraws the list as a whole ends that edit first
 * through CommitPlaneNameEdit. List functions work on the current window's planes, while the edit
 * remembers the window it began in.
 */
#include "views/planespalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/alerts.h"
#include "base/appsettings.h"
#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/eventstate.h"
#include "base/listpalettes.h"
#include "base/nameprompt.h"
#include "base/stringlists.h"
#include "base/strings.h"
#include "base/windowservices.h"
#include "files/openproject.h"
#include "model/layers.h"
#include "model/paletterefreshes.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "platform/win32/rect.h"
#include "platform/win32/strings.h"
#include "platform/win32/user.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "views/drawhelpers.h"
#include "views/namedplanes.h"
#include "views/namedrowlist.h"
#include "views/planes.h"

// Null means no edit is open; the edit's item, slot, port and rectangle count only while this is
// set.
TERec** gPlaneNameField = nullptr;
// Index of the item being renamed, -2 for a plane about to be created, -1 for none.
std::int16_t gPlaneEditItem = -1;
// Where the last drag put its row; -1 from the start of a drag until a move has been made.
std::int16_t gPlaneDraggedTo = -1;

namespace planeslist {

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Null for a bad slot or a window that isn't a model window, so callers need only this one test.
ViewListHeader* PlanesOf(std::int16_t slot) {
  return ValidSlot(slot) && gWindowRecords[slot].kind == kModelWindowKind ? gWindowRecords[slot].namedPlanes : nullptr;
}

ViewListHeader* CurrentPlanes() { return PlanesOf(gCurrentWindow); }

// 301 becomes 300. Drawing, cells and the edit field all measure from this edge, so columns and
// click areas stay in line.
std::int32_t EvenRight(std::int32_t right) { return (right & 1) ? right - 1 : right; }

std::int16_t FirstShown(ControlHandle bar) { return bar ? GetControlValue(bar) : 0; }

// Counts whole rows only. A very low list can give zero or less, which ScrollPlanesList raises to
// 1 for its page.
std::int32_t VisibleRows(const Rect& list) { return (list.bottom - list.top - 26) / kRowHeight; }

}  // namespace planeslist

namespace {

constexpr std::int16_t kPlanesKeyFocus = 7;
constexpr std::int16_t kCheckPicture = 2;
constexpr std::int16_t kTitles = 2048;
constexpr std::int16_t kPlaneNameTitle = 72;
// The source plane code 0 to 3 is added to this, giving strings 73 to 76.
constexpr std::int16_t kFirstTypeLabel = 73;
constexpr std::int16_t kDefaultName = 77;
constexpr std::int16_t kMessages = 1041;
constexpr std::int16_t kAlreadyExists = 24;
constexpr std::int16_t kThePlane = 27;
constexpr std::int32_t kMessageAlert = 2000;
// Distance from the list's top to the top of row 0.
constexpr std::int32_t kHeader = 24;
// The text rectangle reaches this far beyond the visible field, so a long name runs on to the
// right instead of wrapping at the field's edge.
constexpr std::int32_t kFieldOverhang = 500;
constexpr std::int64_t kScrollTicks = 4;

// The palette's name edit.
std::int16_t gEditSlot = -1;
WindowPtr gEditPort = nullptr;
// The text field itself; its frame lies 2 pixels outside, so erasing and invalidating use the
// rectangle grown by 2.
Rect gEditRect{};

// What the scroll action redraws.
struct ScrollTarget {
  WindowPtr port = nullptr;
  Rect area{};
};
// The scroll action receives only the bar and the part, so it finds the port and area here.
// ClickPlanesList passes the addresses of both fields along with its routes.
ScrollTarget gScroll;

bool IsPalette(WindowPtr port) { return port && port == ListPaletteWindow(kPlanesListPalette); }

std::int32_t TextWidth(const std::string& text) {
  unsigned char p[256];
  CToPascalString(text.c_str(), p);
  return StringWidth(p);
}

// The pen inverts, so a second call with the same rectangle removes the frame. Each drawn frame
// must be toggled off before the row changes or the list is redrawn.
void ToggleRowFrame(const Rect& r) {
  PenNormal();
  PenMode(patXor);
  PenPat(&qd.gray);
  FrameRect(&r);
  PenNormal();
}

// Ends the field without storing anything.
void CloseField() {
  if (gPlaneNameField) {
    TEDeactivate(gPlaneNameField);
    TEDispose(gPlaneNameField);
    gPlaneNameField = nullptr;
    // The frame's area is invalidated while gEditPort still names the window; the port is cleared
    // only afterwards.
    Rect r = gEditRect;
    win32::InflateRect(&r, 2, 2);
    InvalidateInWindow(gEditPort, r);
  }
  gPlaneEditItem = -1;
  gEditSlot = -1;
  gEditPort = nullptr;
  // Focus that has already passed to something else is left there.
  if (gKeyFocus == kPlanesKeyFocus) gKeyFocus = -1;
}

void RedrawRows(WindowPtr port, const Rect& area, ControlHandle bar) {
  if (!port) return;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  // Leaves out the header and the 16 pixels of the scroll bar, which the redraw without header
  // doesn't paint again.
  Rect rows{area.left, area.top + 26, planeslist::EvenRight(area.right) - 16, area.bottom};
  EraseRect(&rows);
  DrawPlanesList(port, area.left, area.top, area.right, area.bottom, 0, bar);
  if (saved) SetPort(saved);
}

}  // namespace

// Moves item from to index to, the items between shifting by one place; the current
// item keeps pointing at its plane.
void MoveNamedPlane(ViewListHeader* list, std::int16_t from, std::int16_t to) {
  if (!list || from == to || from < 0 || to < 0 || from > list->lastIndex || to > list->lastIndex) return;
  // A copy is needed because the shift below overwrites the item's old place.
  NamedPlane moving = *NamedPlaneAt(list, from);
  if (from < to)
    std::memmove(NamedPlaneAt(list, from), NamedPlaneAt(list, from + 1), sizeof(NamedPlane) * (to - from));
  else
    std::memmove(NamedPlaneAt(list, to + 1), NamedPlaneAt(list, to), sizeof(NamedPlane) * (from - to));
  *NamedPlaneAt(list, to) = moving;
  // With the current item at 2, moving item 0 to 3 shifts it to 1; moving the current item itself
  // takes the index along.
  std::int16_t& current = list->currentItem;
  if (current == from)
    current = to;
  else if (from < to && current > from && current <= to)
    --current;
  else if (from > to && current >= to && current < from)
    ++current;
}

// Removes an item; a current item after it keeps pointing at its plane.
void RemoveNamedPlane(ViewListHeader* list, std::int16_t item) {
  if (!list || item < 0 || item > list->lastIndex) return;
  if (item < list->lastIndex)
    std::memmove(NamedPlaneAt(list, item), NamedPlaneAt(list, item + 1), sizeof(NamedPlane) * (list->lastIndex - item));
  --list->lastIndex;
  // Removing the current item leaves none current; removing item 2 while 4 is current makes it 3.
  if (list->currentItem == item)
    list->currentItem = -1;
  else if (list->currentItem > item)
    --list->currentItem;
}

// The first other item named name (exact), -1 none.
std::int16_t FindNamedPlaneName(ViewListHeader* list, const char* name, std::int16_t except) {
  // A null list finds nothing. The comparison is by bytes, so case matters, and it stops at the
  // field's size because a stored name may fill the field without a closing zero.
  for (std::int16_t i = 0; list && i <= list->lastIndex; ++i)
    if (i != except && std::strncmp(NamedPlaneAt(list, i)->name, name, kNamedPlaneNameSize) == 0) return i;
  return -1;
}

void DuplicatePlaneNameAlert(const char* name) {
  const std::string text = std::string(GetIndCString(kMessages, kThePlane)) + name + GetIndCString(kMessages, kAlreadyExists);
  SetAlertText(text.c_str());
  RunDialog(kMessageAlert);
  EmptyParamTexts();
}

// Sorts by the user's locale, unlike the byte comparison in FindNamedPlaneName.
int ComparePlaneNames(const char* a, const char* b) { return win32::lstrcmpA(a, b); }

void DrawPlanesList(WindowPtr port, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                    std::int16_t withHeader, ControlHandle scrollBar) {
  if (!port) return;
  // Port and text style are put back at the end, since the list is also drawn in the middle of a
  // drag or a scroll.
  GrafPtr saved = CurrentPort();
  SetPort(port);
  SavedTextStyle style;
  SavePortTextStyle(port, &style);
  right = planeslist::EvenRight(right);
  if (withHeader) {
    DrawCachedPicture(port, kCheckPicture, static_cast<std::int16_t>(left + 6), static_cast<std::int16_t>(top + 18));
    DrawListLabel(left + 15, top + 21, GetIndCString(kTitles, kPlaneNameTitle));
    DrawingHooks.MoveTo(gCurrentPortDC, left, top + 23, nullptr);
    DrawingHooks.LineTo(gCurrentPortDC, right - 16, top + 23);
  }
  if (const ViewListHeader* list = planeslist::CurrentPlanes()) {
    const std::int16_t first = planeslist::FirstShown(scrollBar);
    // As rows count from 0, this also admits the one cut off at the bottom: with room for 5 whole
    // rows, rows 0 to 5 are drawn.
    const std::int32_t lastRow = (bottom - top - 26) / planeslist::kRowHeight;
    for (std::int16_t j = first; j <= list->lastIndex; ++j) {
      const std::int32_t row = j - first;
      if (row > lastRow) break;
      const NamedPlane* item = NamedPlaneAt(const_cast<ViewListHeader*>(list), j);
      if (j == list->currentItem)
        DrawCachedPicture(port, kCheckPicture, static_cast<std::int16_t>(left + 6),
                          static_cast<std::int16_t>(top + 30 + planeslist::kRowHeight * row));
      // Works on a terminated copy, so shortening the text below doesn't touch the stored name.
      char buffer[kNamedPlaneNameSize];
      std::memcpy(buffer, item->name, sizeof buffer);
      buffer[kNamedPlaneNameSize - 1] = 0;
      std::string name = buffer;
      // A name too wide ends in one full stop.
      while (name.size() > 1 && left + 15 + TextWidth(name) > right - 36) {
        // Each round loses one character: "Section" becomes "Secti.", then "Sect.". The loop stops
        // at a single character, so back() has something to change.
        name.pop_back();
        name.back() = '.';
      }
      DrawListLabel(left + 15, top + 33 + planeslist::kRowHeight * row, name);
      // Codes above 3 are labelled as the arbitrary plane, whose label starts 4 pixels further
      // left.
      const std::int16_t source = item->sourcePlane <= 3 ? item->sourcePlane : 3;
      DrawListLabel(source == 3 ? right - 34 : right - 30, top + 33 + planeslist::kRowHeight * row,
                GetIndCString(kTitles, static_cast<std::int16_t>(kFirstTypeLabel + source)));
    }
  }
  PenPat(&qd.gray);
  // The two column lines, at the same places where InvalidatePlaneListCell ends the check and name
  // zones.
  for (std::int32_t x : {left + 12, right - 36}) {
    DrawingHooks.MoveTo(gCurrentPortDC, x, top + 11, nullptr);
    DrawingHooks.LineTo(gCurrentPortDC, x, bottom);
  }
  PenNormal();
  // Comes last, as the rows just drawn would cover the field, and only in the edit's own port,
  // since the same list can be shown in another window.
  if (gPlaneNameField && gEditPort == port) {
    TEUpdate(&gEditRect, gPlaneNameField);
    Rect r = gEditRect;
    win32::InflateRect(&r, 2, 2);
    FrameRect(&r);
  }
  RestorePortTextStyle(&style);
  if (saved) SetPort(saved);
}

void ScrollPlanesList(ControlHandle scrollBar, std::int16_t part) {
  if (!scrollBar || !gScroll.port) return;
  const std::int32_t page = std::max<std::int32_t>(1, planeslist::VisibleRows(gScroll.area));
  // A negative result means there is nothing to redraw.
  if (StepListScrollBar(scrollBar, part, page) < 0) return;
  RedrawRows(gScroll.port, gScroll.area, scrollBar);
}

// The row counts from the first one shown, so an item scrolled off above is negative and is
// ignored.
void InvalidatePlaneListCell(const Rect* list, std::int16_t row, std::int16_t zone) {
  if (!list || row < 0) return;
  const std::int32_t top = list->top + kHeader + planeslist::kRowHeight * row;
  if (top >= list->bottom) return;
  // With a right edge of 300 this is 284: the name zone ends at 264, the column line, and the type
  // zone runs from 265 to 284.
  const std::int32_t r = planeslist::EvenRight(list->right) - 16;
  Rect cell{0, top, 0, top + planeslist::kRowHeight};
  switch (zone) {
    case kPlaneZoneCheck:
      cell.left = list->left, cell.right = list->left + 12;
      break;
    case kPlaneZoneName:
      cell.left = list->left + 13, cell.right = r - 20;
      break;
    case kPlaneZoneType:
      cell.left = r - 19, cell.right = r;
      break;
    default:
      return;
  }
  // Acts on the current port, so the caller has to set the list's port first.
  InvalRect(&cell);
}

std::int16_t ClickPlanesList(WindowPtr port, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom, Point click, ControlHandle scrollBar, std::int16_t* zone) {
  NamedRowListRoutes routes;
  routes.list = planeslist::CurrentPlanes();
  routes.palette = IsPalette(port);
  routes.scrollPort = &gScroll.port;
  routes.scrollArea = &gScroll.area;
  routes.scrollAction = ScrollPlanesList;
  routes.commitEdit = [] { CommitPlaneNameEdit(); };
  routes.openDialog = [] { OpenReferencePlanesDialog(); };
  routes.clickRow = ClickPlaneListRow;
  routes.invalidateCell = InvalidatePlaneListCell;
  return ClickNamedRowList(routes, port, left, top, right, bottom, click, scrollBar, zone);
}

// Returns 1 when the click was used and 0 when it wasn't. Item -2, the place for a new plane, is
// accepted only in the name zone.
std::int16_t ClickPlaneListRow(WindowPtr port, const Rect* list, ViewListHeader* planes, std::int16_t item,
                               std::int16_t zone, std::int16_t first, Point click, ControlHandle scrollBar) {
  if (!planes || !list) return 0;
  const bool newPlane = item == -2 && zone == kPlaneZoneName;
  if (!newPlane && (item < 0 || item > planes->lastIndex)) return 0;
  switch (zone) {
    case kPlaneZoneCheck: {
      GrafPtr saved = CurrentPort();
      SetPort(port);
      // The old mark's cell is worked out before currentItem changes; with none current the row is
      // negative and nothing happens.
      InvalidatePlaneListCell(list, static_cast<std::int16_t>(planes->currentItem - first), kPlaneZoneCheck);
      if (saved) SetPort(saved);
      planes->currentItem = item;
      ActivateNamedPlane(gCurrentWindow, item);
      return 1;
    }
    case kPlaneZoneName:
      // While a field is open, a click inside it moves the caret and a click elsewhere only
      // commits; it takes another click to open the next name.
      if (gPlaneNameField) {
        if (gEditPort == port && click.h >= gEditRect.left && click.h < gEditRect.right && click.v >= gEditRect.top &&
            click.v < gEditRect.bottom) {
          GrafPtr saved = CurrentPort();
          SetPort(port);
          TEClick(click, false, gPlaneNameField);
          if (saved) SetPort(saved);
        } else {
          CommitPlaneNameEdit();
        }
        return 1;
      }
      // Dragging is tried first. It returns 0 when the button came up without a real move, and the
      // same click then opens the name for editing.
      if (!newPlane && StillDown() && DragPlaneListRow(list, planes, item, first, click, port, scrollBar)) return 1;
      BeginPlaneNameEdit(port, list, item, first);
      return 1;
    case kPlaneZoneType:
      return 1;
    default:
      return 0;
  }
}

// Returns 0 when the field was opened and 1 when it wasn't. Edits in the other palettes are
// committed first, as they share the key focus.
std::int16_t BeginPlaneNameEdit(WindowPtr port, const Rect* list, std::int16_t item, std::int16_t first) {
  CommitPaletteNameEdit(-1);
  if (auto f = gModelPaletteRefreshes->commitLayerNameEdit) f();
  ViewListHeader* planes = planeslist::CurrentPlanes();
  if (gPlaneNameField || !planes || !port || !list) return 1;
  // A new plane is edited in the row after the last: with lastIndex 4 and the first row showing
  // item 2, that is row 3.
  const std::int32_t row = item == -2 ? planes->lastIndex - first + 1 : item - first;
  const std::int32_t right = planeslist::EvenRight(list->right);
  const Rect field{list->left + 14, list->top + 25 + planeslist::kRowHeight * row, right - 21, list->top + 36 + planeslist::kRowHeight * row};
  Rect destination = field;
  destination.right += kFieldOverhang;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  // The edit's globals are filled in only after this succeeds, so a failure leaves no half-open
  // edit behind.
  TEHandle edit = TENew(&destination, &field);
  if (!edit) {
    if (saved) SetPort(saved);
    SysBeep(2);
    return 1;
  }
  SetFieldTextStyle(edit, gPaletteFont, 0, gPaletteTextSize);
  std::string text;
  if (item == -2) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, GetIndCString(kTitles, kDefaultName), planes->word);
    text = buffer;
  } else {
    char buffer[kNamedPlaneNameSize];
    std::memcpy(buffer, NamedPlaneAt(planes, item)->name, sizeof buffer);
    buffer[kNamedPlaneNameSize - 1] = 0;
    text = buffer;
  }
  TESetText(text.data(), static_cast<std::int32_t>(text.size()), edit);
  gPlaneNameField = edit;
  gPlaneEditItem = item;
  gEditSlot = gCurrentWindow;
  gEditPort = port;
  gEditRect = field;
  Rect outline = field;
  win32::InflateRect(&outline, 2, 2);
  EraseRect(&outline);
  FrameRect(&outline);
  TEActivate(edit);
  // Selects the whole text, so typing replaces the proposed or old name.
  TESetSelect(0, 32767, edit);
  TEUpdate(&field, edit);
  gKeyFocus = kPlanesKeyFocus;
  if (saved) SetPort(saved);
  return 0;
}

void CommitPlaneNameEdit() {
  if (!gPlaneNameField) return;
  char name[256] = {};
  GetFieldText(gPlaneNameField, name, kPlaneNameLength, nullptr);
  // Slot, item and port are read before CloseField resets them.
  const std::int16_t slot = gEditSlot, item = gPlaneEditItem;
  const bool palette = IsPalette(gEditPort);
  // Closing comes before the alert and the scroll bar update. UpdatePlanesPaletteScrollBar calls
  // back into this function, which then returns at once because the field is gone.
  CloseField();
  ViewListHeader* list = planeslist::PlanesOf(slot);
  // An empty name, or a change of window since the edit began, drops the edit without storing it.
  if (slot != gCurrentWindow || !list || !name[0]) return;
  // The item itself is left out, so confirming an unchanged name isn't reported as a duplicate.
  if (FindNamedPlaneName(list, name, item) >= 0) {
    DuplicatePlaneNameAlert(name);
    return;
  }
  if (item == -2) {
    // The mask folds active codes 4 to 7 onto the four planes 0 to 3.
    if (WriteNamedPlane(slot, -1, static_cast<std::int16_t>(gWindowRecords[slot].activePlane & 3), name)) {
      SetProjectModified(&gWindowRecords[slot]);
      if (palette) {
        UpdatePlanesPaletteScrollBar();
        // Scrolls to the end so that the new plane shows; the maximum has to be updated first, as
        // the line above does.
        if (ControlHandle bar = ListPaletteScrollBar(kPlanesListPalette)) SetControlValue(bar, GetControlMaximum(bar));
      }
    } else {
      SysBeep(2);
    }
  } else if (item >= 0 && item <= list->lastIndex) {
    NamedPlane* plane = NamedPlaneAt(list, item);
    // Cleared in full first, so nothing of a longer old name remains behind the new one.
    std::memset(plane->name, 0, sizeof plane->name);
    std::memcpy(plane->name, name, strnlen(name, kPlaneNameLength));
  }
  if (palette) UpdatePlanesPaletteScrollBar();
}

void DeleteEditedPlane(std::int16_t slot) {
  if (!gPlaneNameField) return;
  // Read before CloseField, which discards the typed text. For a plane not yet created the item is
  // -2 and nothing is removed.
  const std::int16_t item = gPlaneEditItem;
  const bool ours = gEditSlot == slot;
  CloseField();
  ViewListHeader* list = planeslist::PlanesOf(slot);
  if (ours && list && item >= 0 && item <= list->lastIndex) {
    RemoveNamedPlane(list, item);
    SetProjectModified(&gWindowRecords[slot]);
  }
  UpdatePlanesPaletteScrollBar();
}

// Moves a row with the mouse and returns 1 only if the order changed. On 0 the caller treats the
// click as a plain one.
std::int16_t DragPlaneListRow(const Rect* list, ViewListHeader* planes, std::int16_t item, std::int16_t first,
                              Point click, WindowPtr port, ControlHandle scrollBar) {
  gPlaneDraggedTo = -1;
  if (!list || !planes || !port || item < 0 || item > planes->lastIndex) return 0;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  bool dragging = false;
  while (StillDown()) {
    Point m{};
    GetMouse(&m);
    // Only vertical movement of 2 pixels or more starts a drag, so a slightly unsteady click still
    // opens the name.
    if (std::abs(m.v - click.v) >= 2) {
      dragging = true;
      break;
    }
    AwaitTrackingInput();
  }
  if (!dragging) {
    if (saved) SetPort(saved);
    return 0;
  }
  const bool palette = IsPalette(port);
  Rect portRect{};
  GetPortRect(&portRect, port);
  const std::int32_t frameLeft = palette ? list->left : list->left + 1;
  const std::int32_t frameRight = palette ? portRect.right - 15 : planeslist::EvenRight(list->right) - 16;
  auto frameAt = [&](std::int32_t row) {
    return Rect{frameLeft, list->top + kHeader + planeslist::kRowHeight * row, frameRight, list->top + 37 + planeslist::kRowHeight * row};
  };
  // Index of the last row that lies wholly inside the list.
  const std::int32_t n = (list->bottom - list->top - kHeader) / planeslist::kRowHeight - 1;
  const std::int16_t minimum = scrollBar ? GetControlMinimum(scrollBar) : 0;
  const std::int16_t maximum = scrollBar ? GetControlMaximum(scrollBar) : 0;
  std::int32_t row = item - first;
  const std::int32_t startRow = row;
  Rect frame = frameAt(row);
  ToggleRowFrame(frame);
  std::int64_t lastScroll = TickCount64();
  while (StillDown()) {
    Point m{};
    GetMouse(&m);
    // Rounds down rather than towards zero: 5 pixels above row 0 gives -1, not 0, so the pointer
    // counts as above the list.
    const std::int32_t under = ClampToInteger<std::int32_t>(std::floor((m.v - list->top - kHeader) / 12.0));
    // In a short list the drag ends at the last item, not at the last visible row.
    const std::int32_t highest = std::min<std::int32_t>(n, planes->lastIndex - first);
    if (under >= 0 && under <= highest) {
      if (under != row) {
        ToggleRowFrame(frame);
        row = under;
        frame = frameAt(row);
        ToggleRowFrame(frame);
      }
      AwaitTrackingInput();
      continue;
    }
    // Scrolling needs a bar and room left in that direction; otherwise the frame waits at its last
    // row.
    const bool up = under < 0 && scrollBar && first > minimum;
    const bool down = under > highest && scrollBar && first < maximum;
    if (!up && !down) {
      AwaitTrackingInput();
      continue;
    }
    // The frame must go before the redraw wipes it, or the next toggle would draw it instead of
    // removing it.
    ToggleRowFrame(frame);
    // The frame keeps its row on screen while the list moves under it, so each step shifts the
    // target by one item.
    first = static_cast<std::int16_t>(first + (up ? -1 : 1));
    SetControlValue(scrollBar, first);
    Rect erase{frameLeft, list->top + kHeader, frameRight, list->bottom};
    EraseRect(&erase);
    DrawPlanesList(port, list->left, list->top, list->right, list->bottom, 0, scrollBar);
    SetPort(port);
    // After scrolling, fewer items may follow than the frame's row needs, so it moves up to stay
    // on one.
    if (planes->lastIndex - first < n && row > 0 && row > planes->lastIndex - first) --row;
    frame = frameAt(row);
    ToggleRowFrame(frame);
    // Paces the scrolling, which would otherwise run as fast as the loop.
    AwaitTicksSince(&lastScroll, kScrollTicks);
  }
  ToggleRowFrame(frame);
  PenNormal();
  if (saved) SetPort(saved);
  // item - startRow is the first item shown when the drag began, so this means neither the row nor
  // the scroll position changed.
  if (row == startRow && first == item - startRow) return 0;
  std::int32_t target = row < 0 ? first : first + row;
  target = std::min<std::int32_t>(target, planes->lastIndex);
  // Scrolling and moving can cancel out: one step down with the frame one row higher lands on the
  // same item.
  if (target == item) return 0;
  MoveNamedPlane(planes, item, static_cast<std::int16_t>(target));
  gPlaneDraggedTo = static_cast<std::int16_t>(target);
  InvalidateInWindow(port, *list);
  return 1;
}

// 10 planes with room for 6 rows give 4. The result is negative when rows are left over, and
// SetPlanesScrollRange turns that into 0.
std::int16_t PlanesListScrollMaximum(const Rect* list) {
  const ViewListHeader* planes = planeslist::CurrentPlanes();
  if (!planes || !list) return -1;
  return static_cast<std::int16_t>(planes->lastIndex + 1 - planeslist::VisibleRows(*list));
}

void SetPlanesScrollRange(const Rect* list, ControlHandle scrollBar) {
  if (!scrollBar) return;
  const std::int16_t maximum = std::max<std::int16_t>(0, PlanesListScrollMaximum(list));
  // The range is set before the value is checked, so a list that got shorter pulls the position
  // back to its new end.
  SetControlMaximum(scrollBar, maximum);
  if (GetControlValue(scrollBar) > maximum) SetControlValue(scrollBar, maximum);
}

void UpdatePlanesPaletteScrollBar() {
  // An open edit may still add a plane, so it is settled before the range is computed.
  CommitPlaneNameEdit();
  WindowPtr palette = ListPaletteWindow(kPlanesListPalette);
  if (!palette) return;
  Rect port{};
  GetPortRect(&port, palette);
  ControlHandle bar = ListPaletteScrollBar(kPlanesListPalette);
  if (bar) {
    if (planeslist::CurrentPlanes())
      SetPlanesScrollRange(&port, bar);
    else
      SetControlMaximum(bar, 0);
  }
  // The title strip doesn't depend on the list and is left out of the redraw.
  port.top += kPaletteTitleHeight;
  InvalidateInWindow(palette, port);
}

void InvalidatePlanesPaletteCheck(std::int16_t item) {
  WindowPtr palette = ListPaletteWindow(kPlanesListPalette);
  if (!palette || item < 0) return;
  Rect port{};
  GetPortRect(&port, palette);
  GrafPtr saved = CurrentPort();
  SetPort(palette);
  // Turns the item index into a row by taking off the first item shown.
  InvalidatePlaneListCell(&port, static_cast<std::int16_t>(item - planeslist::FirstShown(ListPaletteScrollBar(kPlanesListPalette))),
                          kPlaneZoneCheck);
  if (saved) SetPort(saved);
}

void OpenReferencePlanesDialog() {
  if (!planeslist::ValidSlot(gCurrentWindow)) return;
  WindowPtr palette = ListPaletteWindow(kPlanesListPalette);
  const bool shown = palette && win32::IsWindowVisible(palette);
  // The edit is stored before the dialog opens, so the dialog sees the finished name.
  if (shown) CommitPlaneNameEdit();
  RunPaletteDialog(kPlanesListPalette, shown ? 1 : 0, kReferencePlanesDialog);
  // The dialog may have changed the list, so the range and the rows are brought up to date.
  if (shown) UpdatePlanesPaletteScrollBar();
}
