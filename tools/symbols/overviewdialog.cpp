/*
 * Shows the definitions of the current symbol library as a scrolling grid of small pictures, and
 * lets the user set layout, detail level and display scale. RunOptionDialog drives it through
 * tables of callbacks: Open loads the symbol levels and appends one scratch instance to the
 * project, and Finish undoes both. Drawing and clicks share that instance: it is pointed at a
 * definition, preview pane 1 is set to the cell's picture, and the view is then sized from the
 * common scale. gState holds what lives from Open to Finish, while the globals hold the options.
 * The event filter takes popups, cells, view buttons and scroll bar first and leaves the rest to
 * the default filter.
 */
#include "tools/symbols/overviewdialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/progress.h"
#include "base/stringlists.h"
#include "base/units.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/project.h"
#include "model/windows.h"
#include "symbols/instances.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/fonts.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/windows.h"
#include "tools/edit/macrodialogs.h"
#include "tools/options/optiondialogs.h"
#include "tools/symbols/instancedialog.h"
#include "tools/symbols/previewdraw.h"
#include "tools/symbols/symboltools.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"
#include "views/previewpanes.h"

// Stored in bits 8 and up of the scratch instance's flags, so a change here has to be written into
// the instance too, as Click does.
std::uint8_t gPreviewColourChoice = 1;
// Bit 0 shows the origin, bit 1 the handle; 3 shows both.
std::uint8_t gOverviewShowFlags = 3;
// Cells across and also rows in view, 1 to 5: a layout of 3 shows 9 cells.
std::int16_t gOverviewLayout = 2;
std::uint8_t gOverviewKeepInMemory = 0;
// Model units per inch of screen. At 96 pixels per inch a scale of 48 gives 48 / 96 = 0.5 units
// per pixel. All cells share it, so the pictures can be compared in size.
double gOverviewScale = 1.0;
// The row pitch in pixels. The column pitch is kNameStrip less, which keeps the picture above the
// name square.
std::int16_t gOverviewCellSize = 0;
ControlHandle gOverviewScrollBar = nullptr;

namespace {

namespace overview {

constexpr std::int16_t kActiveRadio = 4;
constexpr std::int16_t kGridItem = 7;
constexpr std::int16_t kButtonRowHeight = 19;  // the view buttons under the grid
constexpr std::int16_t kLayoutTitle = 9;
constexpr std::int16_t kScaleButton = 10;
constexpr std::int16_t kShowOrigin = 11;
constexpr std::int16_t kShowHandle = 12;
constexpr std::int16_t kScaleText = 15;
constexpr std::int16_t kDetailTitle = 18;
constexpr std::int16_t kKeepInMemory = 19;
constexpr std::int16_t kLayoutSlot = 0, kDetailSlot = 1;
constexpr std::int16_t kNameStrip = 13;
constexpr std::int16_t kScrollWidth = 16;
// Holds just the closing 0, since the overview has no number fields; kScaleFields ends the same
// way.
constexpr std::int16_t kNoFields[] = {0};

// Everything that belongs to one run of the dialog. Open resets it as a whole, and an object index
// of 0 or more marks that the scratch instance exists, which the event filter takes as leave to
// act.
struct State {
  DialogPtr dialog = nullptr;
  std::int16_t window = -1;
  std::int16_t library = -1;
  // The detail level at opening. The dialog changes the global gSymbolsDetailLevel while it runs,
  // and Finish puts this value back.
  std::int16_t paletteLevel = 0;
  Rect fullGrid{};  // item 7 as the dialog has it
  // The part of fullGrid that whole cells fill in the present layout, without the scroll bar and
  // the button row.
  Rect grid{};
  // An index, not a pointer: Scratch looks the record up again for each use and answers null when
  // the index no longer fits the project's objects.
  std::int32_t object = -1;
  // gLevelOrigins points here while the dialog is open, so Finish has to clear that pointer.
  ModelPoint origins[3]{};
  // True when both popups were installed; drawing and clicking them depend on it.
  bool popups = false;
  bool failed = false;  // the opening failed: the dialog ends with -2
  bool cellRefused = false;  // the last cell drawn ran out of memory (told)
};
State gState;

ObjectRecord* Scratch() {
  ProjectModel& p = gWindowRecords[gState.window].project;
  return gState.object >= 0 && p.lastObject && gState.object <= *p.lastObject ? &p.objects[gState.object] : nullptr;
}

// Falls back to 96 when the window has no resolution or one that is not positive, so the scale
// formulas can divide by it.
double PixelsPerInch() {
  const WindowRecord& w = gWindowRecords[gState.window];
  return w.pixelsPerInch && *w.pixelsPerInch > 0 ? *w.pixelsPerInch : 96.0;
}

std::int16_t LiveCount() { return CountLiveDefinitions(gState.window, gState.library); }

// The definition at a display position, or -1.
std::int16_t DefinitionAt(std::int32_t position) {
  // Positions count through the whole list, not the visible cells. One past the end, or one whose
  // definition is not live, gives -1, and the cell stays blank.
  std::int16_t index = -1;
  if (position < 0 || GetDefinitionAtListPosition(gState.window, gState.library, static_cast<std::int16_t>(position), &index) != 0)
    return -1;
  return LiveDefinition(gState.window, gState.library, index) ? index : -1;
}

// Bit k of the flags says that the definition has level k. A null definition gives false, so the
// result of LiveDefinition can be passed unchecked.
bool HasShownLevel(const SymbolDefinition* d) { return d && (d->flags & (1 << gSymbolsDetailLevel)); }

// The grid made for n cells across: its bottom and right edges follow the pitch.
void FitOverviewGrid(DialogPtr d, const Rect& from, std::int16_t n) {
  // Callers pass fullGrid, not the last fitted grid, or the grid would shrink with each change of
  // layout. With an item 420 wide and 400 high and n = 2, the width less the scroll bar is 404,
  // the side 400 and the cell 200; the grid becomes 2 * 187 + 3 = 377 wide and 403 high.
  Rect r = from;
  const std::int32_t width = r.right - r.left - kScrollWidth;
  const std::int32_t height = r.bottom - r.top;
  const std::int32_t side = std::min(width, height);
  // The lower bound keeps a cell taller than its name strip, so the column pitch, this size less
  // kNameStrip, stays positive where clicks and layout changes divide by it.
  gOverviewCellSize = static_cast<std::int16_t>(std::max<std::int32_t>(side / n, kNameStrip + 8));
  r.bottom = r.top + n * gOverviewCellSize + 3;
  r.right = r.left + n * (gOverviewCellSize - kNameStrip) + 3;
  gState.grid = r;
  // The item takes in the row of view buttons under the grid: a button that has acted
  // invalidates only that row, which its drawing must then reach.
  Rect item = r;
  item.bottom = static_cast<std::int16_t>(r.bottom + kButtonRowHeight);
  SetDialogItemRect(d, kGridItem, &item);
  // The pane's cursor follows the mouse over the whole grid.
  gPreviewPaneRects[1] = Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

// The picture square of a cell (row and column of the visible grid).
Rect CellPicture(std::int16_t row, std::int16_t column) {
  // For a cell size of 200 and a grid starting at 10, column 1 starts at 10 + 2 + 187 = 199 and
  // ends at 199 + 186 = 385. The hit test in FilterOverviewEvent uses the same pitches and has to
  // change along with these.
  const std::int16_t s = gOverviewCellSize;
  const std::int32_t left = gState.grid.left + 2 + column * (s - kNameStrip);
  const std::int32_t top = gState.grid.top + 2 + row * s;
  return Rect{left, top, left + s - 14, top + s - 14};
}

// Gives pane 1 the common scale. The pane rectangle must already be the cell's picture and the
// scratch instance must already carry the definition's box, as both are read here.
void SetOverviewCellView(bool centre) {
  ObjectRecord* o = Scratch();
  if (!o) return;
  if (centre) {
    ModelPoint c[8];
    InstanceBoxCorners(gState.window, o->symbol, c);
    ModelPoint m{0, 0, 0};
    // The mean of the eight box corners is the middle of the box, whichever way the box is turned.
    for (const ModelPoint& p : c) m.x += p.x / 8, m.y += p.y / 8, m.z += p.z / 8;
    SetPreviewCenter(&m);
  }
  const Rect& r = gPreviewPaneRects[1];
  const double factor = gOverviewScale / PixelsPerInch();
  double* v = gPreviewViewRects[1];
  // The view is resized about its present middle. At a scale of 48 and 96 pixels per inch, a
  // picture 186 pixels wide comes to show 93 units.
  const double cx = (v[0] + v[2]) / 2, cy = (v[1] + v[3]) / 2;
  const double w = factor * (r.right - r.left), h = factor * (r.bottom - r.top);
  v[0] = cx - w / 2, v[2] = cx + w / 2, v[1] = cy - h / 2, v[3] = cy + h / 2;
  SelectPreviewPane(1);
}

// Points the scratch instance at the definition's shown level.
void PointScratchAt(std::int16_t definition) {
  ObjectRecord* o = Scratch();
  SymbolDefinition* d = LiveDefinition(gState.window, gState.library, definition);
  if (!o || !d) return;
  std::int16_t entry = -1;
  if (FindOrAddReferenceByIndex(gState.window, gState.library, definition, &entry) == 0) o->symbol->reference = entry;
  const SymbolLevel& level = d->levels[gSymbolsDetailLevel];
  // Replaces the level bits and leaves the others, among them the colour choice, as they are.
  o->symbol->flags = (o->symbol->flags & ~kInstanceLevelMask) | gSymbolsDetailLevel;
  o->symbol->boxMinimum = level.boxMinimum;
  o->symbol->boxMaximum = level.boxMaximum;
  gState.origins[gSymbolsDetailLevel] = level.origin;
}

// Each round drops a character and turns the new last one into a dot, so the name ends in a single
// dot: "Window" becomes "Wind.", then "Win.". It stops at one character even if that is still too
// wide.
void ShortenToWidth(std::string* name, std::int32_t width) {
  const auto measure = [](const std::string& t) {
    // StringWidth takes a Pascal string, whose length byte cannot count past 255.
    unsigned char p[256];
    const std::size_t n = std::min<std::size_t>(t.size(), 255);
    p[0] = static_cast<unsigned char>(n);
    std::memcpy(p + 1, t.data(), n);
    return StringWidth(p);
  };
  while (name->size() > 1 && measure(*name) + 4 > width) {
    name->pop_back();
    name->back() = '.';
  }
}

void DrawDisplayScaleText(DialogPtr d, std::int16_t) {
  // OverviewScaleText may write up to 2 * kUnitTextSize + 4 bytes, so the buffer must not become
  // smaller than that.
  char text[2 * kUnitTextSize + 8] = {};
  OverviewScaleText(gState.window, text);
  Rect r{};
  GetDialogItemRect(d, kScaleText, &r);
  DrawDialogTextBox(d, &r, kScaleText, text, GetAppFont(), 0, GetDefFontSize(), 1, 0);
}

void DrawGridItem(DialogPtr d, std::int16_t) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  DrawOverviewGrid(d, gState.window, -1);
  ForeColor(blackColor);
  FrameRect(&gState.grid);
  // The mask leaves out button 6. The click test in FilterOverviewEvent passes the same mask, and
  // the two must agree, or a button could be drawn that does not answer.
  DrawPreviewViewButtons(d, &gState.grid, static_cast<std::int16_t>(0x1FF & ~(1 << 6)));
  ClearPreviewViewButton(&gState.grid);
  SetPort(saved);
}

void DrawPopups(DialogPtr d, std::int16_t) {
  if (!gState.popups) return;
  DrawDialogPopup(d, kLayoutSlot, gOverviewLayout, 1);
  // Popup entries count from 1 and detail levels from 0, hence the 1 added here and taken off
  // again when an entry is chosen.
  DrawDialogPopup(d, kDetailSlot, static_cast<std::int16_t>(gSymbolsDetailLevel + 1), 1);
}

// Fits the bar to the grid's right edge and its range to the layout. The value is pulled back when
// the new range is shorter, since the grid would otherwise start at rows past the end.
void UpdateScrollBar() {
  if (!gOverviewScrollBar) return;
  MoveControl(gOverviewScrollBar, static_cast<std::int16_t>(gState.grid.right),
              static_cast<std::int16_t>(gState.grid.top));
  SizeControl(gOverviewScrollBar, kScrollWidth, static_cast<std::int16_t>(gState.grid.bottom - gState.grid.top));
  const std::int16_t maximum = OverviewScrollMaximum(LiveCount(), gOverviewLayout);
  SetControlMaximum(gOverviewScrollBar, maximum);
  if (GetControlValue(gOverviewScrollBar) > maximum) SetControlValue(gOverviewScrollBar, maximum);
}

void InvalidateGrid(DialogPtr d) { InvalidateDialogItem(d, kGridItem); }

void FitProc(WindowRecord* w, std::int16_t flag) { FitOverviewDisplayScale(w, flag); }

// Draws the scratch instance as it stands into pane 1. It serves the grid drawing and is also the
// redraw callback for mouse and key handling in the pane. Failure is left in cellRefused, because
// the callback's type returns nothing, and the origin and handle marks are then skipped.
void RedrawOverviewCell(DialogPtr d, std::int16_t, std::int16_t) {
  ObjectRecord* o = Scratch();
  if (!o) return;
  ResetPreviewGeometry(DrawPreviewSegment);
  SelectPreviewPane(1);
  gState.cellRefused = DrawInstancePreview(gState.window, o, d) != 0;
  if (!gState.cellRefused) DrawOriginAndHandle(gState.window, o, d, gOverviewShowFlags);
}

void CreateOverviewScrollBar(DialogPtr d);

// The order matters: the grid is fitted before the scroll bar takes its place from it, and the
// levels are loaded before the instance is appended. The scale is fitted last, as that needs the
// instance.
void Open(DialogPtr d, std::int32_t) {
  State& s = gState;
  s = State{};
  s.dialog = d;
  s.window = gCurrentWindow;
  s.paletteLevel = gSymbolsDetailLevel;
  const SymbolLibraryTable* table = s.window >= 0 ? LibraryTableOf(s.window) : nullptr;
  s.library = table ? table->currentLibrary : -1;
  const SymbolLibrary* lib = OpenLibrary(s.window, s.library);
  // Posts a cancel instead of ending the dialog from inside its own opening. The normal close then
  // runs, and Finish turns the failed flag into the result -2 and cleans up what had been made so
  // far.
  const auto fail = [d] {
    SysBeep(2);
    gState.failed = true;
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
  };
  if (!lib) return fail();
  FitDialogToScreen(d, kGridItem, 19, 0);
  gLevelOrigins = s.origins;
  ShowRadioGroup(d, kActiveRadio, 2, gPreviewColourChoice);
  ShowCheckBox(d, kShowOrigin, gOverviewShowFlags & 1);
  ShowCheckBox(d, kShowHandle, gOverviewShowFlags & 2);
  ShowCheckBox(d, kKeepInMemory, gOverviewKeepInMemory);
  char title[320];
  std::snprintf(title, sizeof title, "Overview Symbol Library \"%s\"", lib->name);
  SetDialogText(d, 3, title);
  Rect scale{};
  GetDialogItemRect(d, kScaleText, &scale);
  ResizeRectAroundCenter(&scale, scale.right - scale.left, 20);
  SetDialogItemRect(d, kScaleText, &scale);
  WindowRecord* w = &gWindowRecords[s.window];
  ResetPreviewView(w);
  gPreviewTool = w->kind == kModelWindowKind ? 8 : 6;
  // Taken after the dialog was fitted to the screen; later layouts all start from this rectangle.
  GetDialogItemRect(d, kGridItem, &s.fullGrid);
  FitOverviewGrid(d, s.fullGrid, gOverviewLayout);
  SaveOption(d, gPreviewColourChoice);
  SaveOption(d, gOverviewShowFlags);
  SaveOption(d, gOverviewLayout);
  SaveOption(d, gOverviewKeepInMemory);
  if (LoadOverviewLevels(s.window, s.library, gSymbolsDetailLevel, 0) != 0) return fail();
  SymbolInstanceRecord record{};
  InitSymbolInstanceRecord(&record);
  // The level sits in the low bits and the colour choice from bit 8 up; level 2 with choice 1
  // gives 2 | 256 = 258.
  record.flags = gSymbolsDetailLevel | (gPreviewColourChoice << 8);
  s.object = AppendPreviewInstance(s.window, &record);
  if (s.object < 0) return fail();
  if (w->colorTable) SetObjectAttributeShort(Scratch(), w->colorTable->currentColor, kTagColor);
  CreateOverviewScrollBar(d);
  if (w->colorTable && w->colorTable->palette) SetPalette(d, w->colorTable->palette, 0);
  s.popups = InstallDialogPopup(d, 292, kLayoutTitle, kLayoutSlot) == 0 &&
             InstallDialogPopup(d, 290, kDetailTitle, kDetailSlot) == 0;
  SetDialogUserItem(d, kGridItem, DrawGridItem);
  SetDialogUserItem(d, kScaleText, DrawDisplayScaleText);
  SetDialogUserItem(d, 13, DrawPopups);
  // FitOverviewDisplayScale does nothing unless button 5 is the current one, so it is set for this
  // one call and cleared again, leaving no button chosen.
  gPreviewViewButton = 5;
  FitOverviewDisplayScale(w, 0);
  gPreviewViewButton = 0;
  SetFocusedField(d, 0);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item == kActiveRadio || item == kActiveRadio + 1) {
    if (ClickRadio(d, kActiveRadio, item, gPreviewColourChoice)) {
      // The instance carries its own copy of the colour choice, which has to follow the option
      // before the grid is redrawn.
      if (ObjectRecord* o = Scratch())
        o->symbol->flags = (o->symbol->flags & ~kInstanceColorMask) | (gPreviewColourChoice << 8);
      InvalidateGrid(d);
    }
  } else if (item == kShowOrigin || item == kShowHandle) {
    gOverviewShowFlags ^= item == kShowOrigin ? 1 : 2;
    ShowCheckBox(d, item, gOverviewShowFlags & (item == kShowOrigin ? 1 : 2));
    InvalidateGrid(d);
  } else if (item == kKeepInMemory) {
    ToggleOption(d, kKeepInMemory, gOverviewKeepInMemory);
  } else if (item == kScaleButton) {
    const double before = gOverviewScale;
    // The scale dialog writes gOverviewScale itself. The redraw is skipped on Cancel and when the
    // scale came back unchanged.
    if (RunDialog(5110) == ok && gOverviewScale != before) {
      InvalidateDialogItem(d, kScaleText);
      InvalidateGrid(d);
    }
  }
}

// Also runs after an opening that failed halfway, so each part is tested before it is removed. The
// scratch instance goes before the levels it may refer to are released.
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  State& s = gState;
  gSymbolsDetailLevel = s.paletteLevel;
  if (s.popups) RemoveDialogPopups(d);
  s.popups = false;
  if (gOverviewScrollBar) DisposeControl(gOverviewScrollBar);
  gOverviewScrollBar = nullptr;
  if (s.object >= 0) DropPreviewInstance(s.window, s.object);
  s.object = -1;
  gLevelOrigins = nullptr;
  // All three levels are gone through, since ChooseOverviewDetail may have loaded others than the
  // first. Mode 2 keeps the objects in memory, mode 1 frees them.
  for (std::int16_t level = 0; level < 3; ++level)
    LoadOverviewLevels(s.window, s.library, level, gOverviewKeepInMemory ? 2 : 1);
  FreePreviewGeometry();
  SetDialogResult(GetDialogLevel(d), accepted ? ok : s.failed ? -2 : cancel);
  return 0;
}

constexpr OptionDialog kDialog = {Open, nullptr, Click, Finish, kNoFields};

// Custom Display Scale (5110).
constexpr std::int16_t kScaleFields[] = {5, 0};
// The value put in the field at opening; when the typed value still equals it on OK, the scale is
// left untouched. In a metric project both hold the scale itself, otherwise 12 divided by the
// scale.
double gShownScaleValue = 0;
double gTypedScaleValue = 0;

bool Metric() { return IsMetricProject(gCurrentWindow); }

constexpr OptionDialog kCustomScale = {
    [](DialogPtr d, std::int32_t) {
      if (Metric()) {
        SetDialogText(d, 7, GetIndCString(1040, 44));
        gShownScaleValue = gOverviewScale;
        ShowReal(d, 5, gShownScaleValue);
      } else {
        SetDialogText(d, 6, GetIndCString(1040, 43));
        // The field holds the drawn length that stands for 12 units: a scale of 48 shows as 0.25,
        // and the closing turns 0.25 back into 12 / 0.25 = 48.
        gShownScaleValue = 12 / gOverviewScale;
        const ExactLengths exact;
        ShowLength(d, 5, gShownScaleValue);
      }
      gTypedScaleValue = gShownScaleValue;
      SetFocusedField(d, 5);
    },
    [](DialogPtr d, std::int16_t field) -> std::int16_t {
      if (field != 5) return 0;
      double v = gTypedScaleValue;
      const ExactLengths exact;
      // A refused entry answers 1 and leaves the last accepted value in place.
      if (ReadLengthField(d, field, &v, FieldName(45), true)) return 1;
      gTypedScaleValue = v;
      return 0;
    },
    nullptr,
    [](DialogPtr d, std::int16_t accepted) -> std::int16_t {
      if (accepted && gTypedScaleValue != gShownScaleValue)
        gOverviewScale = Metric() ? gTypedScaleValue : 12 / gTypedScaleValue;
      EmptyParamTexts();
      SetDialogResult(GetDialogLevel(d), accepted ? ok : cancel);
      return 0;
    },
    kScaleFields};

// Called again and again while an arrow or page area is held. The value counts rows of cells, so a
// page is as many rows as the layout shows.
void ScrollOverviewGrid(ControlHandle control, std::int16_t part) {
  std::int16_t step = 0;
  if (part == inUpButton) step = -1;
  else if (part == inDownButton) step = 1;
  else if (part == inPageUp) step = static_cast<std::int16_t>(-gOverviewLayout);
  else if (part == inPageDown) step = gOverviewLayout;
  const std::int16_t value = GetControlValue(control);
  SetControlValue(control, static_cast<std::int16_t>(std::clamp<std::int32_t>(value + step, 0, GetControlMaximum(control))));
  // Measured after the clamp: at either end nothing has moved and nothing is drawn.
  const std::int16_t moved = static_cast<std::int16_t>(GetControlValue(control) - value);
  if (!moved) return;
  if (moved != 1 && moved != -1) {
    InvalidateGrid(gState.dialog);
    return;
  }
  // One row: the rest of the grid moves by a cell pitch and only the row that came in is drawn.
  GrafPtr saved = CurrentPort();
  SetPort(gState.dialog);
  DrawOverviewGrid(gState.dialog, gState.window, static_cast<std::int16_t>(moved < 0 ? 0 : gOverviewLayout - 1));
  SetPort(saved);
}

// A press on the scroll bar: the thumb is tracked and the grid drawn again; arrows and
// page areas scroll as they are held. 1 when the press was on the bar.
bool ClickOverviewScrollBar(DialogPtr dialog, Point p) {
  ControlHandle control = nullptr;
  const std::int16_t part = FindControl(p, dialog, &control);
  // Presses on the dialog's other controls are left to the caller.
  if (!part || !control || control != gOverviewScrollBar) return false;
  if (part == inThumb) {
    TrackControl(control, p, nullptr);
    InvalidateGrid(dialog);
  } else {
    TrackControl(control, p, ScrollOverviewGrid);
  }
  return true;
}

void CreateOverviewScrollBar(DialogPtr d) {
  const Rect& g = gState.grid;
  Rect bar{g.right, g.top, g.right + kScrollWidth, g.bottom};
  // Starts with an empty range; UpdateScrollBar sets the real one from the number of live
  // definitions.
  gOverviewScrollBar = NewControl(d, &bar, nullptr, true, 0, 0, 0, scrollBarProc, 512);
  UpdateScrollBar();
}

}  // namespace overview

}  // namespace

// Rows needed, rounded up, less the n rows in view. With 10 definitions and n = 3 there are 4 rows
// and the maximum is 1; with 4 and n = 2 everything fits and it is 0.
std::int16_t OverviewScrollMaximum(std::int16_t live, std::int16_t n) {
  if (n <= 0) return 0;
  return static_cast<std::int16_t>(std::max(0, (live + n - 1) / n - n));
}

// The buffer must hold 2 * kUnitTextSize + 4 bytes. Metric projects read "1 : 50"; the others set
// the drawn length against 12 units, so a scale of 48 gives the lengths 0.25 and 12.
void OverviewScaleText(std::int16_t window, char* text) {
  if (IsMetricProject(window)) {
    char value[kUnitTextSize];
    FormatPlainNumber(gOverviewScale, value, 0);
    // Trailing zeros say nothing in a ratio.
    std::string trimmed = value;
    // Zeros are cut only after a decimal point: "2.50" becomes "2.5" and "50.00" becomes "50",
    // while "100" keeps its zeros.
    if (trimmed.find('.') != std::string::npos) {
      while (!trimmed.empty() && trimmed.back() == '0') trimmed.pop_back();
      if (!trimmed.empty() && trimmed.back() == '.') trimmed.pop_back();
    }
    std::snprintf(value, sizeof value, "%s", trimmed.c_str());
    std::snprintf(text, 2 * kUnitTextSize, "1 : %s", value);
  } else {
    // As it is: rounded to the working accuracy, a large definition's scale reads 0'-0".
    const ExactLengths exact;
    char a[kUnitTextSize], b[kUnitTextSize];
    FormatLength(12 / gOverviewScale, a, 0);
    FormatLength(12, b, 0);
    std::snprintf(text, 2 * kUnitTextSize + 4, "%s = %s", a, b);
  }
}

// Mode 0 loads the level for the definitions that have it and marks what it loaded; mode 1 takes
// the marks off and frees those levels; mode 2 takes the marks off and keeps them. A library that
// is not open gives 0. After a failed load the levels already marked stay loaded until Finish
// releases them.
std::int16_t LoadOverviewLevels(std::int16_t window, std::int16_t library, std::int16_t level, std::int16_t mode) {
  SymbolLibrary* lib = OpenLibrary(window, library);
  if (!lib) return 0;
  if (mode == 0) {
    // One window counts the definitions of the whole load.
    static std::int32_t counted;
    // The progress window reads the count through its address, and being static it still holds the
    // total of the last load.
    counted = 0;
    OpenProgressWindow(1, 0, 1);
    SetProgressCountLabel(GetIndCString(1070, 59), &counted, nullptr);
    BeginProgressPhase(0, lib->lastDefinition + 1, &counted, GetIndPString(1070, 57));
    std::int16_t result = 0;
    // The library is looked up anew on each round instead of through lib, so the loop ends if it
    // is no longer open after a load.
    for (std::int16_t k = 0; !result && OpenLibrary(window, library) && k <= OpenLibrary(window, library)->lastDefinition;
         ++k) {
      ++counted;
      SpinBusyCursor(1);
      SymbolDefinition* d = LiveDefinition(window, library, k);
      // A level that already has objects is passed over without a mark, so the release later does
      // not free what was in memory before the overview came.
      if (!d || !(d->flags & (1 << level)) || d->levels[level].objectCount > 0) continue;
      if (d->levels[level].objectCount < 0) d->levels[level].objectCount = 0;
      result = LoadSymbolLevelObjects(window, library, k, level, 0, false, false);
      if (!result && UserAborted()) result = kUserAborted;
      if (result) break;
      // Fetched again, as the pointer from before the load may not be relied on afterwards.
      d = LiveDefinition(window, library, k);
      d->levels[level].flags |= kLevelInUse;
      std::int16_t entry = -1;
      FindOrAddReferenceByIndex(window, library, k, &entry);
    }
    CloseProgressWindow(0);
    return result;
  }
  for (std::int16_t k = 0; k <= lib->lastDefinition; ++k) {
    SymbolDefinition* d = LiveDefinition(window, library, k);
    if (!d) continue;
    SymbolLevel& l = d->levels[level];
    // The mark tells which levels the overview loaded itself; the others are left alone.
    if (!(l.flags & kLevelInUse)) continue;
    l.flags &= ~kLevelInUse;
    if (mode == 1) FreeSymbolLevel(window, &l);
  }
  return 0;
}

// Picks the scale at which the largest definition, as projected in the present view, fits a cell.
// It acts just for view button 5, and when there is nothing to measure the old scale stays.
void FitOverviewDisplayScale(WindowRecord* window, std::int16_t) {
  using namespace overview;
  if (gPreviewViewButton != 5 || !Scratch()) return;
  const std::int16_t slot = static_cast<std::int16_t>(window - gWindowRecords);
  // The scratch instance lends its box for the measuring and gets its whole record back after the
  // loop.
  const SymbolInstanceRecord saved = *Scratch()->symbol;
  double largest = 0;
  const SymbolLibrary* lib = OpenLibrary(slot, gState.library);
  for (std::int16_t k = 0; lib && k <= lib->lastDefinition; ++k) {
    const SymbolDefinition* d = LiveDefinition(slot, gState.library, k);
    if (!HasShownLevel(d)) continue;
    Scratch()->symbol->boxMinimum = d->levels[gSymbolsDetailLevel].boxMinimum;
    Scratch()->symbol->boxMaximum = d->levels[gSymbolsDetailLevel].boxMaximum;
    ModelPoint c[8];
    InstanceBoxCorners(slot, Scratch()->symbol, c);
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (ModelPoint p : c) {
      ProjectPreviewPoint(&p);
      lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
      lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
    }
    largest = std::max({largest, hi[0] - lo[0], hi[1] - lo[1]});
  }
  *Scratch()->symbol = saved;
  const double paneWidth = gState.grid.right - gState.grid.left;
  // With 96 pixels per inch, a largest extent of 100 units, a pane 400 wide and 2 cells across,
  // the scale is 96 * 100 / 200 * 1.15 = 55.2. A cell width of 200 pixels then spans 115 units,
  // which leaves 15 percent of margin.
  if (largest > 0 && paneWidth > 0) gOverviewScale = PixelsPerInch() * largest / (paneWidth / gOverviewLayout) * 1.15;
  if (gState.dialog) InvalidateDialogItem(gState.dialog, kScaleText);
}

// A row of 0 or n - 1 scrolls the grid by one cell and draws that row alone; another value, such
// as -1, draws all of it. The scroll bar must already have its new value, since the first position
// is worked out from it.
void DrawOverviewGrid(DialogPtr dialog, std::int16_t window, std::int16_t row) {
  using namespace overview;
  if (!Scratch() || window != gState.window) return;
  const std::int16_t n = gOverviewLayout;
  const std::int16_t s = gOverviewCellSize;
  const std::int16_t first = static_cast<std::int16_t>((gOverviewScrollBar ? GetControlValue(gOverviewScrollBar) : 0) * n);
  const Rect inner{gState.grid.left + 1, gState.grid.top + 1, gState.grid.right - 1, gState.grid.bottom - 1};
  // Row 0 comes in at the top after a scroll down by one row, row n - 1 at the bottom after
  // a scroll up; the other rows are moved, not drawn.
  const bool single = n > 1 && (row == 0 || row == n - 1);
  std::int16_t fromRow = 0, toRow = static_cast<std::int16_t>(n - 1);
  Rect band = inner;
  if (single) {
    ScrollRect(&inner, 0, static_cast<std::int16_t>(row == 0 ? s : -s), nullptr);
    fromRow = toRow = row;
    // The strip the scroll uncovered, kept inside the frame. For a cell size of 200 and row 1 it
    // runs from 201 to 401 pixels below the grid's top.
    band.top = std::max<std::int32_t>(inner.top, gState.grid.top + 1 + row * s);
    band.bottom = std::min<std::int32_t>(inner.bottom, gState.grid.top + 1 + (row + 1) * s);
  }
  EraseRect(&band);
  // Pane 1 is set to one picture after another below; the mouse tracking needs the whole grid back
  // afterwards.
  const Rect savedPane = gPreviewPaneRects[1];
  // Each cell is clipped on its own; the port's clip is given back afterwards.
  RgnHandle savedClip = NewRgn();
  if (savedClip) GetClip(savedClip);
  const Rect all{-32000, -32000, 32000, 32000};
  const auto restoreClip = [&] {
    if (savedClip)
      SetClip(savedClip);
    else
      ClipRect(&all);
  };
  // A cell that ran out of memory ends the pictures: the next would only be told again.
  bool refused = false;
  // Frames and names for all cells come first, the pictures second. The names thus appear before
  // the slower drawing, and a picture that runs out of memory does not cost the remaining cells
  // their names.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int16_t row = fromRow; row <= toRow && !refused; ++row) {
      for (std::int16_t column = 0; column < n && !refused; ++column) {
        const std::int16_t definition = DefinitionAt(first + row * n + column);
        if (definition < 0) continue;
        const SymbolDefinition* d = LiveDefinition(window, gState.library, definition);
        const Rect picture = CellPicture(row, column);
        if (pass == 0) {
          // Confines a frame and its name to the strip being drawn, so that rows which were merely
          // moved are not painted over.
          ClipRect(&band);
          PmBackColor(4);
          EraseRect(&picture);
          BackColor(whiteColor);
          const Rect frame{picture.left - 1, picture.top - 1, picture.right + 1, picture.bottom + kNameStrip};
          ForeColor(blackColor);
          FrameRect(&frame);
          std::string name = d->name;
          ShortenToWidth(&name, frame.right - frame.left);
          // A definition without the shown level keeps its place in the grid, with an italic name
          // and, in the second pass, a gray square for a picture.
          SetTextStyle(GetAppFont(), HasShownLevel(d) ? 0 : italic, GetDefFontSize());
          unsigned char p[256];
          p[0] = static_cast<unsigned char>(std::min<std::size_t>(name.size(), 255));
          std::memcpy(p + 1, name.data(), p[0]);
          const std::int32_t width = StringWidth(p);
          HookMoveTo((frame.left + frame.right - width) / 2, frame.bottom - 4);
          DrawString(p);
          restoreClip();
          continue;
        }
        if (!HasShownLevel(d)) {
          FillRect(&picture, &qd.gray);
          continue;
        }
        // The order is fixed: SetOverviewCellView reads the box set by PointScratchAt and the pane
        // rectangle set after it.
        PointScratchAt(definition);
        gPreviewPaneRects[1] = picture;
        SetOverviewCellView(true);
        // One pixel in on each side, so the drawing does not touch the cell's frame.
        const Rect clip{picture.left + 1, picture.top + 1, picture.right - 1, picture.bottom - 1};
        ClipRect(&clip);
        RedrawOverviewCell(dialog, window, 0);
        refused = gState.cellRefused;
        restoreClip();
      }
    }
  }
  UseBoldDialogFont();
  gPreviewPaneRects[1] = savedPane;
  restoreClip();
  // The region is deleted last, as restoreClip still reads it.
  if (savedClip) win32::DeleteObject(savedClip);
  ::SetCursor(gArrowCursor);
}

// Changes the number of cells across. A number outside 1 to 5, or the present one, does nothing.
void ChooseOverviewLayout(DialogPtr dialog, std::int16_t n) {
  using namespace overview;
  if (n < 1 || n > 5 || n == gOverviewLayout) return;
  // Kept before FitOverviewGrid overwrites it; the scale below needs both pitches.
  const std::int16_t oldPitch = gOverviewCellSize;
  // The old grid goes first, with its scroll bar column and the view buttons under it:
  // the new one may be narrower or shorter and would leave a strip of old cells.
  {
    GrafPtr saved = CurrentPort();
    SetPort(dialog);
    const Rect& g = gState.grid;
    const Rect old{g.left, g.top,
                   std::max<std::int32_t>(g.right + kScrollWidth, g.left + kPreviewButtonCount * kPreviewButtonPitch),
                   g.bottom + kPreviewButtonPitch};
    EraseRect(&old);
    InvalRect(&old);
    SetPort(saved);
  }
  gOverviewLayout = n;
  FitOverviewGrid(dialog, gState.fullGrid, n);
  // Every cell keeps showing the same extent of the model.
  if (gOverviewCellSize > kNameStrip) gOverviewScale *= static_cast<double>(oldPitch - kNameStrip) / (gOverviewCellSize - kNameStrip);
  UpdateScrollBar();
  InvalidateDialogItem(dialog, kScaleText);
  InvalidateDialogItem(dialog, kGridItem);
}

// The new level is loaded before anything switches, so a failed or aborted load leaves the old
// level on show. Levels loaded earlier stay in memory until Finish, which makes switching back
// quick.
void ChooseOverviewDetail(DialogPtr dialog, std::int16_t level) {
  using namespace overview;
  if (level < 0 || level > 2 || level == gSymbolsDetailLevel) return;
  if (LoadOverviewLevels(gState.window, gState.library, level, 0) != 0) {
    SysBeep(2);
    return;
  }
  gSymbolsDetailLevel = level;
  if (ObjectRecord* o = Scratch()) o->symbol->flags = (o->symbol->flags & ~kInstanceLevelMask) | level;
  InvalidateDialogItem(dialog, kGridItem);
}

win32::INT_PTR OverviewDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(overview::kDialog, d, m, w, l);
}

win32::INT_PTR CustomDisplayScaleDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(overview::kCustomScale, d, m, w, l);
}

namespace {

// The pane's hover and cursor follow the mouse over the grid.
void TrackOverviewPane(DialogPtr dialog) {
  using namespace overview;
  // The filter may also run before Open has made the instance or after Finish has dropped it;
  // there is nothing to track then.
  if (!dialog || gState.object < 0 || dialog != gState.dialog) return;
  const Point p = TrackPreviewPaneMouse(dialog);
  TrackPreviewCursor(&gWindowRecords[gState.window], p.h, p.v, &gState.grid);
}

std::int16_t FilterOverviewEvent(DialogPtr dialog, EventRecord* event, std::int16_t* item);

}  // namespace

// The tracking runs after the event is handled, whatever the result, so the cursor goes by the
// grid and scale the event left behind.
std::int16_t OverviewDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  const std::int16_t result = FilterOverviewEvent(dialog, event, item);
  TrackOverviewPane(dialog);
  return result;
}

namespace {

// A handled event sets the item to -1 and answers 1, which keeps it from the default filter. A
// press that none of the tests claims falls through to the default filter at the end.
std::int16_t FilterOverviewEvent(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  using namespace overview;
  State& s = gState;
  if (event && event->what == mouseDown && s.object >= 0) {
    std::int16_t chosen = 0;
    if (s.popups && ClickDialogPopup(dialog, event, kLayoutSlot, gOverviewLayout, &chosen)) {
      if (chosen > 0) ChooseOverviewLayout(dialog, chosen);
      // Redrawn even if nothing was chosen, so the popup shows the value in force, also after a
      // refused load.
      DrawPopups(dialog, 0);
      if (item) *item = -1;
      return 1;
    }
    if (s.popups && ClickDialogPopup(dialog, event, kDetailSlot, static_cast<std::int16_t>(gSymbolsDetailLevel + 1),
                                     &chosen)) {
      if (chosen > 0) ChooseOverviewDetail(dialog, static_cast<std::int16_t>(chosen - 1));
      DrawPopups(dialog, 0);
      if (item) *item = -1;
      return 1;
    }
    const Point p = DialogEventPoint(dialog, event);
    const Rect& g = s.grid;
    if (p.h >= g.left && p.h < g.right && p.v >= g.top && p.v < g.bottom && gOverviewCellSize > kNameStrip) {
      const std::int16_t n = gOverviewLayout;
      // The grid is 3 pixels larger than its cells, so a press at the edge would count one row too
      // many: at 401 pixels with a cell size of 200 the division gives 2, and the limit makes it
      // row 1.
      const auto row = static_cast<std::int16_t>(std::min<std::int32_t>((p.v - g.top) / gOverviewCellSize, n - 1));
      const auto column =
          static_cast<std::int16_t>(std::min<std::int32_t>((p.h - g.left) / (gOverviewCellSize - kNameStrip), n - 1));
      const std::int16_t first = static_cast<std::int16_t>((gOverviewScrollBar ? GetControlValue(gOverviewScrollBar) : 0) * n);
      const std::int16_t definition = DefinitionAt(first + row * n + column);
      // A press on a blank or gray cell is still taken, but does nothing.
      if (HasShownLevel(LiveDefinition(s.window, s.library, definition))) {
        const Rect saved = gPreviewPaneRects[1];
        // The pressed cell is set up just as for drawing, and the pane tool then works inside that
        // picture alone.
        gPreviewPaneRects[1] = CellPicture(row, column);
        PointScratchAt(definition);
        SetOverviewCellView(true);
        ClickPreviewPane(dialog, p.h, p.v, &gPreviewPaneRects[1], RedrawOverviewCell);
        if (std::abs(gPreviewTool) == 6) {
          const Rect& c = gPreviewPaneRects[1];
          // The reverse of SetOverviewCellView: a view 93 units wide over 186 pixels at 96 pixels
          // per inch gives 93 * 96 / 186 = 48. All the cells then take over the scale reached in
          // this one.
          gOverviewScale = (gPreviewViewRects[1][2] - gPreviewViewRects[1][0]) * PixelsPerInch() / (c.right - c.left);
          InvalidateDialogItem(dialog, kScaleText);
        }
        gPreviewPaneRects[1] = saved;
        InvalidateGrid(dialog);
      }
      if (item) *item = -1;
      return 1;
    }
    if (ClickPreviewViewButton(p.h, p.v, &s.grid, static_cast<std::int16_t>(0x1FF & ~(1 << 6)))) {
      if (gPreviewViewButton) {
        ApplyPreviewViewButton(&s.grid, FitProc);
        if (gPreviewViewButton == 5) InvalidateDialogItem(dialog, kScaleText);
      }
      InvalidateGrid(dialog);
      if (item) *item = -1;
      return 1;
    }
    if (ClickOverviewScrollBar(dialog, p)) {
      if (item) *item = -1;
      return 1;
    }
  }
  if (event && event->what == keyDown && s.object >= 0) {
    if (HandlePreviewKey(dialog, event, &s.grid, FitProc, RedrawOverviewCell)) {
      const char c = static_cast<char>(event->message & 0xFF);
      // The two factors cancel out: a scale of 50 goes to 40 with "[" and back to 50 with "]". A
      // smaller scale draws larger.
      if (c == '[') gOverviewScale *= 0.8;
      if (c == ']') gOverviewScale *= 1.25;
      InvalidateDialogItem(dialog, kScaleText);
      InvalidateGrid(dialog);
      if (item) *item = -1;
      return 1;
    }
    const std::int16_t taken = DefaultDialogFilter(dialog, event, item);
    if (!taken) ClearPreviewViewButton(&s.grid);
    return taken;
  }
  return DefaultDialogFilter(dialog, event, item);
}

}  // namespace

// Answers 0 without a dialog when the window has no open current library; otherwise the dialog's
// result, which is -2 if its opening failed. The dialog works on gCurrentWindow, so the window
// passed here has to be the current one.
std::int32_t ShowLibraryOverview(std::int16_t window) {
  const SymbolLibraryTable* table = window >= 0 ? LibraryTableOf(window) : nullptr;
  if (!table || !OpenLibrary(window, table->currentLibrary)) return 0;
  return RunDialog(5108);
}
