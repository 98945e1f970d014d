// The profile grid as the Profiles palette and the Profiles dialog show it: scrolling,
// selecting by a click, and the dialog that renames, resizes and deletes profiles.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/windowservices.h"
#include "toolbox/events.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/windows.h"
#include "tools/generate/profiles.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"

// While this is on, CheckProfileField derives the second dimension from the record's aspect after
// an edit of the first.
std::uint8_t gProfileMaintainProportions = 1;

namespace {

constexpr std::int32_t kProfilePitch = 36;

// The grid being scrolled by the scroll bar's arrows and page parts.
struct ProfileScrollState {
  WindowPtr window;
  Rect rect;
};
// Filled by ClickProfileList for the length of one tracking call, because TrackControl passes the
// action no more than the bar and the part.
ProfileScrollState gProfileScroll{};

// The cells' area: the grid less the scroll bar and the strip above the cells.
Rect ProfileCellsArea(const Rect& rect) { return Rect{rect.left, rect.top + 14, rect.right - 16, rect.bottom}; }

// TrackControl calls this repeatedly while the button is held down. It therefore draws the new
// rows directly instead of invalidating them and waiting for an update.
void ProfileListScrollAction(ControlHandle bar, std::int16_t part) {
  if (!bar || !gProfileScroll.window) return;
  // The page is held to at least 1, so a page click in a very low grid still has a step to make.
  const std::int32_t page = std::max<std::int32_t>(1, (gProfileScroll.rect.bottom - gProfileScroll.rect.top - 14) / 38);
  if (StepListScrollBar(bar, part, page) < 0) return;
  GrafPtr saved = CurrentPort();
  SetPort(gProfileScroll.window);
  const Rect area = ProfileCellsArea(gProfileScroll.rect);
  // DrawProfileGrid paints no background, so without the erase the old thumbnails would show
  // through and stay in cells that are now empty.
  EraseRect(&area);
  DrawProfileGrid(&gProfileTable, gProfileScroll.rect, ProfileGridOf(gProfileScroll.rect, GetControlValue(bar)));
  SetPort(saved);
}

bool ProfilesAvailable() { return gCurrentWindowKind == kModelingToolSet; }

}  // namespace

// The maximum depends on rows and columns alone, so the grid is first built at row 0. After
// profiles are deleted, a value above the new maximum is pulled down to it. Without a bar the grid
// stays at row 0.
ProfileGrid SetProfileGridScroll(const Rect& rect, ControlHandle bar) {
  ProfileGrid grid = ProfileGridOf(rect, 0);
  if (!bar) return grid;
  const std::int16_t maximum = ProfileGridScrollMaximum(&gProfileTable, grid);
  SetControlMaximum(bar, maximum);
  if (GetControlValue(bar) > maximum) SetControlValue(bar, maximum);
  grid.scroll = GetControlValue(bar);
  return grid;
}

void InvalidateProfileCell(const Rect& rect, const ProfileGrid& grid, std::int16_t index) {
  if (index < 0 || grid.columns <= 0) return;
  // With 3 columns and scroll 1, index 7 is in row 7 / 3 - 1 = 1 and column 1, while index 2 gives
  // row -1 and is not shown.
  const std::int32_t row = index / grid.columns - grid.scroll, column = index % grid.columns;
  if (row < 0 || row >= grid.rows) return;
  Rect cell = ProfileGridCell(rect, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
  cell = Rect{cell.left - 2, cell.top - 2, cell.right + 2, cell.bottom + 2};
  // The rectangle is in local coordinates, so the caller must already have made the grid's window
  // the current port.
  InvalRect(&cell);
}

std::int16_t ClickProfileList(WindowPtr window, const Rect& rect, Point local, ControlHandle bar) {
  if (!window || !ProfilesAvailable()) return 0;
  GrafPtr saved = CurrentPort();
  SetPort(window);
  std::int16_t changed = 0;
  ControlHandle control = nullptr;
  // FindControl and the drawing below expect local coordinates of the window set as port above.
  const std::int16_t part = FindControl(local, window, &control);
  if (part && control && control == bar) {
    gProfileScroll = {window, rect};
    // The thumb is tracked without an action, so the grid is redrawn once, after release, and only
    // if the value moved.
    if (part == inThumb) {
      const std::int16_t before = GetControlValue(bar);
      TrackControl(bar, local, nullptr);
      if (GetControlValue(bar) != before) {
        const Rect area = ProfileCellsArea(rect);
        EraseRect(&area);
        DrawProfileGrid(&gProfileTable, rect, ProfileGridOf(rect, GetControlValue(bar)));
      }
    } else {
      // Arrows and page parts redraw through the action at each step, so nothing is left to draw
      // afterwards.
      TrackControl(bar, local, ProfileListScrollAction);
    }
    // Clearing the window turns the action into a no-op outside tracking.
    gProfileScroll = {};
  } else {
    const ProfileGrid grid = ProfileGridOf(rect, bar ? GetControlValue(bar) : 0);
    // The old selection is remembered because two cells change: one loses the thick frame and the
    // other gains it.
    const std::int16_t old = gProfileTable.current;
    changed = SelectProfileAtPoint(&gProfileTable, rect, grid, local);
    if (changed) {
      InvalidateProfileCell(rect, grid, old);
      InvalidateProfileCell(rect, grid, gProfileTable.current);
    }
  }
  SetPort(saved);
  return changed;
}

void DrawProfilesPalette() {
  FloatingPalette* f = FloatingPaletteAt(kProfilesPalette);
  if (!f || !f->window || f->collapsed || !ProfilesAvailable()) return;
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  Rect port{};
  GetPortRect(&port, f->window);
  // The range is refitted at each draw, so a resized palette or a changed table is picked up here.
  const ProfileGrid grid = SetProfileGridScroll(port, f->scrollBar);
  // Packs the grid size into one value, columns in the low byte and rows above it: 3 columns and 4
  // rows give 3 + 1024 = 1027.
  f->contentIndex = static_cast<std::int16_t>(grid.columns + 256 * grid.rows);
  Rect clip{port.left, port.top + 12, port.right - 15, port.bottom};
  ClipRect(&clip);
  DrawProfileGrid(&gProfileTable, port, grid);
  // The clip is widened to the whole port again, or later drawing in this window would stay cut to
  // the cells.
  ClipRect(&port);
  SetPort(saved);
}

void ClickProfilesPalette(const EventRecord* event) {
  FloatingPalette* f = FloatingPaletteAt(kProfilesPalette);
  if (!f || !f->window || !event) return;
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  Point local = event->where;
  // GlobalToLocal converts for the current port, so it has to follow SetPort.
  GlobalToLocal(&local);
  Rect port{};
  GetPortRect(&port, f->window);
  ClickProfileList(f->window, port, local, f->scrollBar);
  SetPort(saved);
  // The click has already selected a profile, so with Option the dialog opens on the one under the
  // pointer. Its body is redrawn afterwards, since the dialog can change the table.
  if ((event->modifiers & optionKey) && ProfilesAvailable()) {
    ClearPaletteBody(kProfilesPalette);
    RunDialog(2938);
    RedrawProfilesPalette();
  }
}

// ---------------------------------------------------------------------------------------------
// The Profiles dialog

namespace {

constexpr std::int16_t kProfileDelete = 4, kProfileWidth = 7, kProfileHeight = 8, kProfileName = 10;
constexpr std::int16_t kProfileProportions = 11, kProfilePreview = 12, kProfileGridItem = 13;
constexpr std::int16_t kProfileFields[] = {kProfileWidth, kProfileHeight, kProfileName, 0};
constexpr Rect kProfilePreviewRect{16, 32, 164, 180};
// The grid area with its scroll bar on the right.
constexpr Rect kProfileGridRect{180, 32, 308, 180};

// Holds the state of one run of the dialog, from OpenProfilesDialog to FinishProfilesDialog. The
// backup owns its own records and points until the finish either frees them or hands them to
// gProfileTable.
struct ProfilesDialogState {
  DialogPtr dialog;
  ControlHandle bar;
  ProfileTable backup;  // the table as it was at opening, restored by Cancel
  // Stays false when the copy failed, and then FinishProfilesDialog neither frees nor restores
  // anything.
  bool backedUp;
};
ProfilesDialogState gProfilesDialog{};

void FreeProfileRecords(ProfileTable* table) {
  if (table->profiles) FreeProfileTable(table);
}

// A deep copy of the table: 0, or 1 when memory failed (nothing kept).
std::int16_t CopyProfileTable(const ProfileTable& from, ProfileTable* to) {
  *to = from;
  // The assignment above also copied the array pointer. It is cleared so that an early return
  // never leaves both tables sharing one array.
  to->profiles = nullptr;
  if (from.capacity <= 0 || !from.profiles) return 0;
  to->profiles = reinterpret_cast<ProfileRecord*>(NewPtr(static_cast<std::int32_t>(sizeof(ProfileRecord) * from.capacity)));
  if (!to->profiles) return 1;
  std::memcpy(to->profiles, from.profiles, sizeof(ProfileRecord) * static_cast<std::size_t>(from.capacity));
  // The copied records still point at the source's points. They are all cleared before the first
  // allocation, because FreeProfileRecords on a failure would otherwise free blocks that the live
  // table owns.
  for (std::int16_t i = 0; i < from.capacity; ++i) to->profiles[i].points = nullptr;
  // Runs to capacity and not to last, so points held by slots past the end are copied as well.
  for (std::int16_t i = 0; i < from.capacity; ++i) {
    const ProfileRecord& r = from.profiles[i];
    if (!r.points || r.lastPoint < 0) continue;
    const auto bytes = static_cast<std::int32_t>(sizeof(ProfilePoint) * (r.lastPoint + 1));
    to->profiles[i].points = reinterpret_cast<ProfilePoint*>(NewPtr(bytes));
    if (!to->profiles[i].points) {
      FreeProfileRecords(to);
      return 1;
    }
    std::memcpy(to->profiles[i].points, r.points, static_cast<std::size_t>(bytes));
  }
  return 0;
}

// Returns null for an empty table or an index out of range. The pointer goes straight into the
// live array, so it should not be kept across a change to the table.
ProfileRecord* SelectedProfile() {
  const std::int16_t i = gProfileTable.current;
  return i >= 0 && i <= gProfileTable.last ? &gProfileTable.profiles[i] : nullptr;
}

void ShowSelectedProfile(DialogPtr d, std::int16_t field) {
  const ProfileRecord* p = SelectedProfile();
  if (!p) {
    // With no selection the fields are emptied and Delete is disabled, so nothing from a deleted
    // profile stays on show.
    for (std::int16_t item : {kProfileName, kProfileWidth, kProfileHeight}) SetDialogText(d, item, "");
    SetItemActive(d, kProfileDelete, false);
    return;
  }
  SetDialogText(d, kProfileName, p->name);
  ShowLength(d, kProfileWidth, p->width);
  ShowLength(d, kProfileHeight, p->height);
  SetItemActive(d, kProfileDelete, true);
  SetFocusedField(d, field);
  FocusField(d, field);
}

// Stores a field into the live record at once, which is why Cancel needs the backup. A result of 1
// means the input was refused and the record is unchanged. With no profile selected there is
// nothing to check.
std::int16_t CheckProfileField(DialogPtr d, std::int16_t field) {
  ProfileRecord* p = SelectedProfile();
  if (!p) return 0;
  if (field == kProfileName) {
    char text[256] = {};
    GetDialogText(d, kProfileName, text);
    std::snprintf(p->name, sizeof p->name, "%.47s", text);
    return 0;
  }
  const bool width = field == kProfileWidth;
  if (!width && field != kProfileHeight) return 0;
  double value = width ? p->width : p->height;
  if (ReadLengthField(d, field, &value, width ? "Profile Width" : "Profile Height", true)) return 1;
  if (width) {
    p->width = value;
    // aspect is width over height: with aspect 2, a width of 10 sets the height to 5, and a height
    // of 5 sets the width to 10. A zero or negative aspect leaves the other dimension alone. Edits
    // with the option off do not change aspect, so the old ratio returns once it is on again.
    if (gProfileMaintainProportions && p->aspect > 0) p->height = value / p->aspect, ShowLength(d, kProfileHeight, p->height);
  } else {
    p->height = value;
    if (gProfileMaintainProportions && p->aspect > 0) p->width = p->aspect * value, ShowLength(d, kProfileWidth, p->width);
  }
  return 0;
}

void DrawProfilePreview(DialogPtr, std::int16_t) {
  const Rect area = kProfilePreviewRect;
  EraseRect(&area);
  if (const ProfileRecord* p = SelectedProfile()) {
    const Rect inner{area.left + 3, area.top + 3, area.right - 3, area.bottom - 3};
    DrawProfileInRect(p, inner);
  }
  PenSize(2, 2);
  const Rect frame{area.left - 2, area.top - 2, area.right + 2, area.bottom + 2};
  FrameRect(&frame);
  PenNormal();
}

void DrawProfilesDialogGrid(DialogPtr, std::int16_t) {
  const Rect cells{kProfileGridRect.left, kProfileGridRect.top, kProfileGridRect.right - 16, kProfileGridRect.bottom};
  EraseRect(&cells);
  // SetProfileGridScroll both fits the bar to the table and supplies the first row to draw.
  DrawProfileGrid(&gProfileTable, kProfileGridRect, SetProfileGridScroll(kProfileGridRect, gProfilesDialog.bar));
  const Rect frame{cells.left - 1, cells.top - 1, cells.right + 1, cells.bottom + 1};
  FrameRect(&frame);
}

void RedrawProfilesDialog(DialogPtr d, bool preview) {
  // The bar is fitted before the items are redrawn, since a deletion may have shortened the range.
  SetProfileGridScroll(kProfileGridRect, gProfilesDialog.bar);
  RedrawUserItem(d, kProfileGridItem);
  if (preview) RedrawUserItem(d, kProfilePreview);
}

void EndProfilesDialogAtOnce(DialogPtr d) {
  SetDialogResult(gDialogDepth, 2);
  // Command 2 is the Cancel button. It is posted, not sent, so the dialog finishes opening before
  // it is told to close.
  win32::PostMessageA(d, win32::WM_COMMAND, 2, 0);
}

void OpenProfilesDialog(DialogPtr d, std::int32_t) {
  gProfilesDialog = {};
  gProfilesDialog.dialog = d;
  // The copy comes before anything can be edited. If it fails, the dialog closes, because Cancel
  // could not undo its changes.
  if (CopyProfileTable(gProfileTable, &gProfilesDialog.backup)) {
    SysBeep(1);
    ReportMemoryError(-1, -1);
    EndProfilesDialogAtOnce(d);
    return;
  }
  gProfilesDialog.backedUp = true;
  SaveOption(d, gProfileMaintainProportions);
  SetDialogItemRect(d, kProfilePreview, &kProfilePreviewRect);
  const Rect cells{kProfileGridRect.left, kProfileGridRect.top, kProfileGridRect.right - 16, kProfileGridRect.bottom};
  SetDialogItemRect(d, kProfileGridItem, &cells);
  Rect bar{kProfileGridRect.right - 16, kProfileGridRect.top, kProfileGridRect.right, kProfileGridRect.bottom};
  gProfilesDialog.bar = NewControl(d, &bar, nullptr, true, 0, 0, 0, scrollBarProc, 0);
  SetDialogUserItem(d, kProfilePreview, DrawProfilePreview);
  SetDialogUserItem(d, kProfileGridItem, DrawProfilesDialogGrid);
  // The bar was created with an empty range and gets its real one here.
  SetProfileGridScroll(kProfileGridRect, gProfilesDialog.bar);
  ShowCheckBox(d, kProfileProportions, gProfileMaintainProportions);
  ShowSelectedProfile(d, kProfileWidth);
  SetFocusedField(d, SelectedProfile() ? kProfileWidth : 0);
}

void DeleteSelectedProfile(DialogPtr d) {
  ProfileTable& t = gProfileTable;
  const std::int16_t i = t.current;
  if (i < 0 || i > t.last) return;
  // The points go first, because the move below overwrites the only pointer to them.
  if (t.profiles[i].points) DisposePtr(reinterpret_cast<Ptr>(t.profiles[i].points));
  // With last = 4 and i = 1, three records move down, from 2..4 to 1..3. For the last record the
  // count is 0 and nothing moves.
  std::memmove(&t.profiles[i], &t.profiles[i + 1], sizeof(ProfileRecord) * static_cast<std::size_t>(t.last - i));
  ProfileRecord& freed = t.profiles[t.last];
  // After the move this slot still holds the same points pointer as the record before it, or the
  // block just freed if the last record was deleted. Clearing it prevents a second free.
  freed.points = nullptr;
  freed.lastPoint = -1;
  --t.last;
  // current keeps its index, so the profile that followed becomes selected. After the last one it
  // steps back, reaching -1 when the table is empty.
  if (t.current > t.last) t.current = t.last;
  RedrawProfilesDialog(d, true);
  const std::int16_t focused = FocusedField(d);
  ShowSelectedProfile(d, focused ? focused : kProfileWidth);
  if (!SelectedProfile()) SetFocusedField(d, 0);
}

void ClickProfilesDialog(DialogPtr d, std::int16_t item) {
  if (item == kProfileDelete) DeleteSelectedProfile(d);
  else if (item == kProfileProportions) ToggleOption(d, item, gProfileMaintainProportions);
}

std::int16_t FinishProfilesDialog(DialogPtr, std::int16_t accepted) {
  if (gProfilesDialog.backedUp) {
    if (accepted) {
      FreeProfileRecords(&gProfilesDialog.backup);
    } else {
      // Cancel frees the edited records first and then takes over the backup by plain assignment,
      // so ownership moves without another copy.
      FreeProfileRecords(&gProfileTable);
      gProfileTable = gProfilesDialog.backup;
    }
  }
  // Only the pointers are dropped here. The backup's memory has already been freed or now belongs
  // to gProfileTable.
  gProfilesDialog = {};
  return 0;
}

constexpr OptionDialog kProfilesOptions = {OpenProfilesDialog, CheckProfileField, ClickProfilesDialog,
                                           FinishProfilesDialog, kProfileFields};

}  // namespace

win32::INT_PTR ProfilesDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                  win32::LPARAM lParam) {
  return RunOptionDialog(kProfilesOptions, dialog, message, wParam, lParam);
}

// Takes over mouse presses inside the grid and leaves other events to DefaultDialogFilter. A
// result of 1 tells the caller that the event is used up.
std::int16_t ProfilesDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event || event->what != mouseDown || dialog != gProfilesDialog.dialog)
    return DefaultDialogFilter(dialog, event, item);
  const Point local = DialogEventPoint(dialog, event);
  const Rect& g = kProfileGridRect;
  if (local.h < g.left || local.h >= g.right || local.v < g.top || local.v >= g.bottom)
    return DefaultDialogFilter(dialog, event, item);
  if (item) *item = -1;
  // The filter runs outside the dialog procedure: the field is checked here.
  if (const std::int16_t focused = FocusedField(dialog); focused && CheckProfileField(dialog, focused)) return 1;
  // The focused field has already been stored, which must happen while its own profile is still
  // current, since this click can select another. After a refused entry the click is not reached
  // and the selection stays.
  if (ClickProfileList(dialog, g, local, gProfilesDialog.bar)) {
    RedrawProfilesDialog(dialog, true);
    const std::int16_t focused = FocusedField(dialog);
    ShowSelectedProfile(dialog, focused ? focused : kProfileWidth);
  } else {
    // The selection is unchanged, perhaps after scrolling, so the fields and the preview still
    // hold and the grid alone is redrawn.
    RedrawUserItem(dialog, kProfileGridItem);
  }
  return 1;
}
