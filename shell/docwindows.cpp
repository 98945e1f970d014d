/*
 * Opens, activates, switches, drags, zooms and closes the document windows, whose state lives in
 * the slots of gWindowRecords. A window carries its slot number as reference value, and
 * SlotOfWindow turns it back into a slot. Clicks and closing lead to MakeWindowCurrent, which
 * settles units, undo journal and the old window's strip before it changes gCurrentWindow and lets
 * SwitchWindowKind exchange tools, menus and palettes. Updates enter through DoUpdateEvent, which
 * cleans up when drawing runs out of memory. InstallWindowServices makes part of these functions
 * reachable from lower layers.
 */
#include "shell/docwindows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/strings.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "display/imageoptions.h"
#include "display/images.h"
#include "display/modes.h"
#include "files/underlay.h"
#include "input/snapping.h"
#include "input/toolinput.h"
#include "model/activetool.h"
#include "model/picks.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/hiddenscene.h"
#include "model/layers.h"
#include "model/snapsettings.h"
#include "model/picklist.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "shell/drawwindow.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "shell/progress.h"
#include "shell/startup.h"
#include "shell/tooldispatch.h"
#include "shell/viewcommands.h"
#include "shell/windowstrip.h"
#include "symbols/libraries.h"
#include "text/fontlists.h"
#include "toolbox/controls.h"
#include "toolbox/devices.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/resources.h"
#include "toolbox/windows.h"
#include "tools/edit/macros.h"
#include "tools/generate/profiles.h"
#include "tools/options/toolstate.h"
#include "tools/options/unitsystems.h"
#include "tools/symbols/symbolspalette.h"
#include "ui/colorpalette.h"
#include "ui/dialogkit.h"
#include "ui/layerlist.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "views/drawhelpers.h"
#include "views/extcursor.h"
#include "views/namedplanes.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

// SwitchWindowKind fills this on leaving the modeling kind and reads it on coming back. The
// meaning of an element is its index alone, so the saving and restoring lists there must keep the
// same order.
std::int32_t gSavedModelingToolState[7] = {};
// 1 between SuspendApplication and ResumeApplication. It keeps a repeated suspend or resume from
// rearranging the palettes a second time.
std::int16_t gApplicationSuspended = 0;

namespace {

// The widths of the strip with and without the free-memory figure.
constexpr std::int32_t kStripWidth = 168;
// The 51 pixels more than kStripWidth belong to the memory figure. ActivateDocumentWindow
// subtracts the same 51, so the numbers have to change together.
constexpr std::int32_t kStripWidthWithMemory = 219;

// Proves that the record may be addressed, not that the slot is in use: a record can pass this
// test with a null window, which callers check separately.
bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// 1 for metric, 0 for everything else, including a record without a unit format.
std::int16_t UnitSystemOf(const WindowRecord& w) { return w.unitFormat && w.unitFormat->unitType == kMetricUnits ? 1 : 0; }

// The comparisons are strict, so rectangles that just share an edge do not meet: a right edge at
// 100 and a left edge at 100 give false.
bool Meets(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}


// A negative index gives null, so the result of LowestPaletteWindow can be passed on without a
// test. The caller must keep the index below the number of palettes.
WindowPtr PaletteWindow(std::int16_t index) {
  if (index < 0 || !gFloatingPalettes) return nullptr;
  return gFloatingPalettes[index].window;
}

// The port is set first because ClipRect works on the current port. It stays set afterwards;
// callers that need the former port must save it themselves.
void ClipToDrawing(const WindowRecord& w) {
  SetPort(w.window);
  ClipRect(&w.drawingRect);
}

}  // namespace

// Gives -1 for null, for reference values outside the slots in use, such as those of palettes, and
// for a window that the record no longer points to.
std::int16_t SlotOfWindow(WindowPtr window) {
  if (!window || !gWindowRecords) return -1;
  std::int32_t r = GetWRefCon(window);
  if (r < 0 || r >= gWindowSlotCount || r > gHighestWindowSlot) return -1;
  // The check back through the record is what makes the number reliable: another kind of window
  // may carry a small reference value that happens to be a slot.
  return gWindowRecords[r].window == window ? static_cast<std::int16_t>(r) : -1;
}

// Shrinks and shifts a rectangle so that it ends at least 2 pixels before the desktop's right and
// bottom edges, keeping its proportions where the minimum side allows. With a desktop of 0,0 to
// 1000,800, a window from 100,100 to 1300,700 is cut to a width of 898; the height follows as 600
// * 898 / 1200 = 449, giving 100,100 to 998,549.
void FitBoundsToDesktop(Rect* bounds, const Rect& desktop) {
  Rect& r = *bounds;
  // An empty or inverted rectangle counts as 1 pixel, since both sides are used as divisors below.
  std::int32_t oldWidth = r.right - r.left > 0 ? r.right - r.left : 1;
  std::int32_t oldHeight = r.bottom - r.top > 0 ? r.bottom - r.top : 1;
  // The right and bottom edges alone decide. A rectangle that sticks out at the left or top but
  // ends inside is returned unchanged.
  if (r.right <= desktop.right - 2 && r.bottom <= desktop.bottom - 2) return;
  if (r.right > desktop.right - 2) r.right = desktop.right - 2;
  if (r.bottom > desktop.bottom - 2) r.bottom = desktop.bottom - 2;
  // The cut above can leave a tiny or even negative side when the window starts near or beyond the
  // limit, so the minimum is applied before the proportions are compared.
  std::int32_t width = r.right - r.left < kMinimumWindowSide ? kMinimumWindowSide : r.right - r.left;
  std::int32_t height = r.bottom - r.top < kMinimumWindowSide ? kMinimumWindowSide : r.bottom - r.top;
  // The side that shrank less is shortened to keep the aspect ratio.
  if (static_cast<double>(width) / oldWidth > static_cast<double>(height) / oldHeight)
    width = static_cast<std::int32_t>(static_cast<std::int64_t>(oldWidth) * height / oldHeight);
  else
    height = static_cast<std::int32_t>(static_cast<std::int64_t>(oldHeight) * width / oldWidth);
  // Raising one side to the minimum recomputes the other from the original proportions. If the
  // height then comes out too small, the next step raises it and widens the window again, so both
  // sides end at the minimum or more.
  if (width < kMinimumWindowSide) {
    width = kMinimumWindowSide;
    height = static_cast<std::int32_t>(static_cast<std::int64_t>(oldHeight) * kMinimumWindowSide / oldWidth);
  }
  if (height < kMinimumWindowSide) {
    height = kMinimumWindowSide;
    width = static_cast<std::int32_t>(static_cast<std::int64_t>(oldWidth) * kMinimumWindowSide / oldHeight);
  }
  // A very long or tall window cannot keep its shape at 63 pixels: it keeps to the desktop.
  std::int32_t maxWidth = desktop.right - 2 - desktop.left;
  std::int32_t maxHeight = desktop.bottom - 2 - desktop.top;
  // A desktop smaller than the minimum side does not limit the window, otherwise this would undo
  // the minimum just applied.
  if (maxWidth >= kMinimumWindowSide && width > maxWidth) width = maxWidth;
  if (maxHeight >= kMinimumWindowSide && height > maxHeight) height = maxHeight;
  r.right = r.left + width;
  r.bottom = r.top + height;
  // Back inside the desktop when an edge still lies outside.
  std::int32_t dx = r.right > desktop.right - 2 ? r.right - (desktop.right - 2) : 0;
  // Raising a side to the minimum can push the edge out again. A 200 by 200 window at left 980 on
  // a desktop 1000 wide becomes 63 wide and ends at 1043; it is shifted by 45 to 935, so that it
  // ends at 998.
  std::int32_t dy = r.bottom > desktop.bottom - 2 ? r.bottom - (desktop.bottom - 2) : 0;
  // The shift stops at the desktop's left edge. If the window already begins left of it, the
  // difference is negative and the test below skips the shift.
  if (r.left - dx < desktop.left) dx = r.left - desktop.left;
  if (r.top - dy < desktop.top) dy = r.top - desktop.top;
  if (dx > 0) {
    r.left -= dx;
    r.right -= dx;
  }
  if (dy > 0) {
    r.top -= dy;
    r.bottom -= dy;
  }
}

// Creates the window for a record that is already filled in, places it on the desktop and prepares
// its view, strip, scroll bars and buffers. Returns 0, or -1 for a bad slot or after a memory
// alert. It does not make the window current; that is left to MakeWindowCurrent.
std::int16_t OpenDocumentWindow(std::int16_t slot) {
  if (!ValidSlot(slot)) return -1;
  WindowRecord* w = &gWindowRecords[slot];
  // Zero-filled, so a record without a title gives a Pascal string of length 0.
  unsigned char title[256] = {0};
  if (w->title) CopyPascalString(title, TitleRecordOf(*w)->name);
  Rect bounds = w->defaultWindowRect;
  // The new window goes behind the lowest floating palette, which keeps the palettes above the
  // documents. Without a palette it goes to the front.
  std::int16_t front = LowestPaletteWindow();
  WindowPtr behind = front >= 0 && PaletteWindow(front) ? PaletteWindow(front) : kInFront;
  // The last argument is the reference value that SlotOfWindow later reads back, so it must be the
  // slot.
  WindowPtr window = NewWindow(nullptr, &bounds, title, 0, 8, behind, 1, slot);
  if (!window) {
    ReportMemoryError(-10, 1);
    return -1;
  }
  // The record is looked up again after the call, so that a table moved in the meantime would not
  // leave w pointing to old memory. The same is done further down.
  w = &gWindowRecords[slot];
  w->window = window;
  Rect desktop = DesktopBounds();
  // A window saved on a screen that is no longer there would open out of reach. It keeps its size
  // and goes near the main screen's corner: with that screen at 0,0, bounds of 3000,100 to
  // 3800,700 become 35,40 to 835,640.
  if (!Meets(bounds, desktop)) {
    Rect screen{};
    GetMainScreenRect(&screen);
    std::int32_t width = bounds.right - bounds.left;
    std::int32_t height = bounds.bottom - bounds.top;
    bounds = Rect{screen.left + 35, screen.top + 40, screen.left + 35 + width, screen.top + 40 + height};
    MoveWindow(window, static_cast<std::int16_t>(bounds.left), static_cast<std::int16_t>(bounds.top), 0);
  }
  // Also tests bounds that were just moved, since a large window can still be too big for the main
  // screen.
  if (bounds.right > desktop.right - 2 || bounds.bottom > desktop.bottom - 2) {
    FitBoundsToDesktop(&bounds, desktop);
    SizeWindow(window, static_cast<std::int16_t>(bounds.right - bounds.left),
               static_cast<std::int16_t>(bounds.bottom - bounds.top), 0);
    MoveWindow(window, static_cast<std::int16_t>(bounds.left), static_cast<std::int16_t>(bounds.top), 0);
    // The record has to follow the new size: the drawing area is the content without the scroll
    // bars, and the bars are placed by it below.
    w->defaultWindowRect = bounds;
    w->drawingRect = Rect{0, 0, bounds.right - bounds.left - kScrollBarWidth, bounds.bottom - bounds.top - kScrollBarWidth};
  }
  SetPort(window);
  Rect port{};
  GetPortRect(&port, window);
  ClipRect(&port);
  UpdateViewScale(w);
  BuildViewMatrices(w);
  w->slotState = kSlotShown;
  // Lies at the lower left, in the row of the horizontal scroll bar. It must be set before
  // CreateWindowScrollBars, which starts that bar at the strip's right edge, and after any
  // resizing, as it is taken from the port.
  w->stripRect = Rect{port.left, port.bottom - kScrollBarWidth,
                            port.left + (gShowFreeMemory ? kStripWidthWithMemory : kStripWidth), port.bottom};
  if (w->viewWords[kAxisFlagsWord] & kShowCursorPreview) InitCursorPreviewBuffer(slot);
  if (CreateWindowScrollBars(slot) != 0) {
    ReportMemoryError(-10, 2);
    return -1;
  }
  UpdateScrollBarValues(slot);
  w = &gWindowRecords[slot];
  // From here on drawing is kept off the strip and the scroll bars; the clip was the whole port
  // until now.
  ClipToDrawing(*w);
  SetWindowZoomRect(window);
  ActivatePalette(window);
  if (PaletteWindow(kColorsPalette)) ActivatePalette(PaletteWindow(kColorsPalette));
  if (slot == kScratchProjectSlot) gCurrentUnitTable = UnitSystemOf(*w) ? gMetricCoordinateChars : gEnglishCoordinateChars;
  // One plane is left switched on: the active plane's number is taken modulo 4, so plane 5 sets
  // element 1, and the flag chooses between the values 1 and 2.
  for (std::int16_t& f : w->planeDisplay) f = 0;
  w->planeDisplay[w->activePlane % 4] = (w->viewWords[kAxisFlagsWord] & kPlaneDisplayTwo) ? 2 : 1;
  if (w->colorTable && w->colorTable->palette) {
    RGBColor back = GetEntryColor(w->colorTable->palette, 4);
    RGBBackColor(&back);
  }
  GrowPickList(w->pickList, 1);
  w = &gWindowRecords[slot];
  // The clipboard and scratch slots get no redraw buffer here, even if their settings ask for one.
  if (slot > kScratchProjectSlot && w->redrawSettings && (w->redrawSettings->flags & kRedrawBuffersActive))
    OpenRedrawBuffer(w, w->redrawBuffer);
  UpdateViewScale(w);
  ApplyRulerLayout(slot, 0);
  InitViewHistory(slot);
  return 0;
}

// Needs drawingRect and stripRect to be set. The strip moves the horizontal bar's start just when
// more than 48 pixels remain for the bar; in a narrower window the bar takes the full width.
// Returns -1 if either control could not be made.
std::int16_t CreateWindowScrollBars(std::int16_t slot) {
  if (!ValidSlot(slot)) return -1;
  WindowRecord& w = gWindowRecords[slot];
  const Rect& d = w.drawingRect;
  // The horizontal bar starts right of the window strip, which shares its row, as the bars'
  // layout after a resize has it; over the strip it would hide the strip's icons.
  const std::int32_t left = w.stripRect.right > d.left && w.stripRect.right < d.right - 48 ? w.stripRect.right : d.left;
  // The bars overlap the drawing area's edge by one pixel, so their borders coincide with it. For
  // a drawing area of 0,0 to 600,400 and a strip 168 wide, the horizontal bar is 168,400 to
  // 601,416 and the vertical one 600,-1 to 616,401.
  Rect horizontal{left, d.bottom, d.right + 1, d.bottom + 16};
  Rect vertical{d.right, d.top - 1, d.right + 16, d.bottom + 1};
  static const unsigned char kNoTitle[1] = {0};
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  // The bars take their range at once: a new window's thumbs can be dragged before any resize.
  w.horizontalBar =
      NewControl(w.window, &horizontal, kNoTitle, true, 0, -kScrollBarLimit, kScrollBarLimit, scrollBarProc, 0);
  // The last argument, 0 for the horizontal and 1 for the vertical bar, is what tells the two
  // controls apart later.
  w.verticalBar =
      NewControl(w.window, &vertical, kNoTitle, true, 0, -kScrollBarLimit, kScrollBarLimit, scrollBarProc, 1);
  SetPort(saved);
  return w.horizontalBar && w.verticalBar ? 0 : -1;
}

// Changes the look of a window between active and inactive without touching gCurrentWindow.
// Controls, grow corner and strip are mostly invalidated here and drawn at the next update.
// Windows that are not documents are ignored.
void ActivateDocumentWindow(WindowPtr window, std::int16_t active) {
  if (!window) return;
  std::int32_t ref = GetWRefCon(window);
  if (ref >= 3999 || GetWindowKind(window) < 0) return;
  std::int16_t slot = SlotOfWindow(window);
  if (slot < 0) return;
  GrafPtr saved = CurrentPort();
  WindowRecord& w = gWindowRecords[slot];
  w.active = active ? 1 : 0;
  // InvalRect works on the current port, so the port must be this window's until the last of the
  // calls below.
  SetPort(window);
  for (ControlHandle bar : {w.horizontalBar, w.verticalBar}) {
    if (!bar) continue;
    // 255 is the toolbox's value for a control that is shown but does not respond; 0 makes it
    // usable again.
    HiliteControl(bar, static_cast<std::int16_t>(active ? 0 : 255));
    Rect r{};
    GetControlBounds(bar, &r);
    InvalRect(&r);
  }
  const Rect& d = w.drawingRect;
  Rect grow{d.right, d.bottom, d.right + 16, d.bottom + 16};
  InvalRect(&grow);
  Rect strip = w.stripRect;
  // The memory figure is left out, and the border line as well: a strip of 0,400 to 219,416 is
  // invalidated from 1,401 to 167,415.
  if (gShowFreeMemory) strip.right -= 51;
  strip.left += 1;
  strip.top += 1;
  strip.right -= 1;
  strip.bottom -= 1;
  InvalRect(&strip);
  if (active)
    CheckWindowScreenDepth(slot);
  else
    ClearPreHighlight(slot, 1);
  HiliteWindow(window, active);
  SetPort(saved);
}

// Makes a slot the current window; -1 means that none is left. Work that compares the old project
// with the new one comes first, while gCurrentWindow still names the old window. Then the old
// window is deactivated, the new one brought forward, and tools, menus and palettes follow.
// Calling it for the window already current does nothing, so it cannot serve as a refresh.
void MakeWindowCurrent(std::int16_t slot, std::int16_t unitChoice) {
  if (slot == gCurrentWindow) return;
  std::int16_t old = gCurrentWindow;
  bool projectChanged = true;
  if (slot >= 0 && ValidSlot(slot)) {
    // False just when both windows belong to the same project. Units, undo journal and list
    // palettes can then stay as they are.
    projectChanged = old < 0 || !IsWindowOfProject(old, slot);
    WindowRecord& w = gWindowRecords[slot];
    // Macros and profiles are global: their lengths follow the window the user works in.
    RescaleMacros(&gMacroTable, UnitSystemOf(w) ? 1 : 0);
    ConvertProfileUnits(&gProfileTable, UnitSystemOf(w) ? 1 : 0);
    if (projectChanged) {
      (void)unitChoice;  // the system in force is the one installed last
      // Worked out before the switch, which may change the unit system it is compared with.
      const bool switched = old < 0 || UnitSystemOf(w) != gUnitSystemInUse;
      SwitchUnitSystemForWindow(slot);
      if (switched) RebuildHeightsMenu();
      gCurrentUnitTable = UnitSystemOf(w) ? gMetricCoordinateChars : gEnglishCoordinateChars;
      WindowRecord& n = gWindowRecords[slot];
      std::int32_t flags = n.project.projectFlags ? *n.project.projectFlags : 0;
      if (n.kind == kModelWindowKind && (flags & 0x800) && n.displayMode != kDisplayWireFrame && old >= 0)
        ClearRenderingMemory(old, 0, 0);
      // The old project's journal is closed before the new one's is reopened. The redo steps are
      // dropped, as they belong to the project being left.
      if (old >= 0 && gWindowRecords[old].journal) CloseUndoJournal(old);
      ReopenUndoJournal(slot);
      ClearRedoJournal();
    }
    SetCurrentNamedView(slot, gWindowRecords[slot].namedViews ? gWindowRecords[slot].namedViews->currentItem : -1, projectChanged ? 0 : 1);
    if (ViewListHeader* planes = w.namedPlanes)
      SetCurrentNamedPlane(slot, planes->currentItem, projectChanged ? 0 : 1);
  }
  // When CloseDocumentWindow calls this, the old record exists but its window is already null,
  // hence the separate test before deactivating.
  if (old >= 0 && ValidSlot(old)) {
    InvalidateChangedStripPalettes(old, slot);
    // Must come before LoadWindowStripState below, which replaces the live strip settings with
    // those of the new window.
    SaveWindowStripState(old);
    if (gWindowRecords[old].window) ActivateDocumentWindow(gWindowRecords[old].window, 0);
  }
  // The extended cursor is released while the old window is still current and attached to the new
  // one after the switch.
  ReleaseExtendedCursor();
  if (slot >= 0 && ValidSlot(slot) && gWindowRecords[slot].window) {
    BringDocumentWindowForward(gWindowRecords[slot].window);
    ActivateDocumentWindow(gWindowRecords[slot].window, 1);
  }
  // Set before SwitchWindowKind, which reads the undo name and the port from the current window's
  // record.
  gCurrentWindow = slot;
  SwitchWindowKind(slot >= 0 && ValidSlot(slot) ? gWindowRecords[slot].kind : -1);
  UpdateColorsPalette();
  ApplyColorsToPaletteWindows(slot);
  AttachExtendedCursor(slot);
  // The drawing area left free by the palettes is the new current window's.
  UpdatePaletteClipRegion();
  if (gCurrentWindow >= 0 && ValidSlot(gCurrentWindow)) {
    WindowRecord& w = gWindowRecords[gCurrentWindow];
    if (!w.window) return;
    ActivatePalette(w.window);
    SetPort(w.window);
    InvalRect(&w.stripRect);
    ClipRect(&w.drawingRect);
    LoadWindowStripState(gCurrentWindow);
    // A tool waiting for input would otherwise go on with points from the window just left.
    if (gToolInputActive) gToolInputInterrupt = 1;
    UpdateViewMenuItems();
    RebuildWindowsMenu();
    UpdateDisplayScaleItems(gCurrentWindow);
    UpdateSelectionMenuItems();
    UpdatePasteItems();
    UpdateSaveRevertItems();
    if (projectChanged) RefreshAllListPalettes();
    UpdateEditMenuForObjects();
    // Makes the stored point differ from where the pointer was last seen, so the next comparison
    // counts as a movement even if the mouse rests.
    gLastCursorPoint.h += 1;
    VerifyOpenLibraries(gCurrentWindow);
  }
}

// A click in the title bar first makes the window current, then interrupts a tool waiting for
// input: 1 when the window changed, 2 when the current window itself is to be dragged.
void DoWindowDragClick(const EventRecord*, std::int32_t, std::int32_t, WindowPtr window) {
  // Input of this kind is just interrupted; the click does not change the current window.
  if (gToolInputActive && gToolInputKind == 200) {
    gToolInputInterrupt = 1;
    return;
  }
  std::int16_t slot = SlotOfWindow(window);
  if (slot >= 0 && slot != gCurrentWindow) {
    MakeWindowCurrent(slot, 0);
    if (gToolInputActive) gToolInputInterrupt = 1;
  } else if (slot >= 0 && gToolInputActive) {
    gToolInputInterrupt = 2;
  }
  UpdatePaletteClipRegion();
}

// Lets the user drag the window's outline and moves the window once at the end. h and v are the
// starting point of the drag, and front is passed on to MoveWindow.
void DragWindowOutline(WindowPtr window, std::int32_t h, std::int32_t v, std::int16_t front) {
  if (!window) return;
  win32::HRGN outline = win32::CreateRectRgn(0, 0, 0, 0);
  // A copy is dragged, because the structure region belongs to the window while this one is
  // deleted below.
  win32::CombineRgn(outline, GetWindowStructureRgn(window), nullptr, win32::RGN_COPY);
  // The outline goes on the desktop itself, where the window may be taken; a document
  // window's does not cross the current window, which stays in front of it.
  GrafPtr saved = CurrentPort();
  DesktopPort desktop{};
  OpenPort(&desktop);
  // If no desktop port could be opened, the drag still runs, without the special clip.
  if (desktop.window) {
    win32::HRGN clip = win32::CreateRectRgn(0, 0, 0, 0);
    win32::CombineRgn(clip, GetGrayRgn(), nullptr, win32::RGN_COPY);
    const std::int16_t slot = SlotOfWindow(window);
    if (slot >= 0 && slot != gCurrentWindow && ValidSlot(gCurrentWindow) && gWindowRecords[gCurrentWindow].window)
      win32::CombineRgn(clip, clip, GetWindowStructureRgn(gWindowRecords[gCurrentWindow].window), win32::RGN_DIFF);
    SetClip(clip);
    win32::DeleteObject(clip);
  }
  Rect limit{-10000, -10000, 10000, 10000};
  std::int32_t moved = DragGrayRgn(outline, Point{h, v}, &limit, &limit, 0, nullptr);
  win32::DeleteObject(outline);
  if (desktop.window) {
    ClosePort(&desktop);
    SetPort(saved);
  }
  // The movement comes packed, vertical in the high word and horizontal in the low one, both
  // signed: 0x0005FFF6 means 5 down and 10 to the left. The casts to 16 bits restore the sign.
  std::int16_t dv = static_cast<std::int16_t>(moved >> 16);
  std::int16_t dh = static_cast<std::int16_t>(moved & 0xFFFF);
  if (dh || dv) {
    // MoveWindow is given the content's corner, not the frame's, so the distance is added to the
    // content region's position.
    win32::RECT content{};
    win32::GetRgnBox(GetWindowContentRgn(window), &content);
    MoveWindow(window, static_cast<std::int16_t>(content.left + dh), static_cast<std::int16_t>(content.top + dv), front);
  }
  std::int32_t ref = GetWRefCon(window);
  if (ref >= 0 && ref <= 3998) {
    GrafPtr saved = CurrentPort();
    SetPort(window);
    std::int16_t slot = SlotOfWindow(window);
    // The window may have landed on a screen with another pixel depth.
    if (slot >= 0) CheckWindowScreenDepth(slot);
    SetPort(saved);
  }
  SetWindowZoomRect(window);
}

// To the front of the documents, but still behind the lowest palette. LowestPaletteWindow may
// answer a negative number, which PaletteWindow turns into null.
void BringDocumentWindowForward(WindowPtr window) {
  if (!window) return;
  std::int16_t front = LowestPaletteWindow();
  WindowPtr palette = PaletteWindow(front);
  SendBehind(window, palette ? palette : kInFront);
}

// Exchanges the tool state, menus and palettes when the current window's kind changes. Nothing
// happens for the same kind, so changing between two modeling windows keeps the active tool.
// gCurrentWindow must already be the new window.
void SwitchWindowKind(std::int16_t kind) {
  if (kind == gCurrentWindowKind) return;
  std::int16_t old = gCurrentWindowKind;
  // Saved before the palette calls below, which may change the active tool.
  if (old == kModelWindowKind) {
    gSavedModelingToolState[0] = gCurrentPickLevel;
    gSavedModelingToolState[1] = gShapeObjectType;
    gSavedModelingToolState[2] = gTransformCopyMode;
    gSavedModelingToolState[3] = gActiveToolId;
    gSavedModelingToolState[4] = gToolInputKind;
    gSavedModelingToolState[5] = gShapePointCount;
    gSavedModelingToolState[6] = gArcDirection;
  }
  ClearRedoJournal();
  // A kind without a tool set of its own gets -1, meaning no main tool palette.
  gMainToolPaletteIndex = kind == kModelWindowKind || kind == kDraftingToolSet ? kind : static_cast<std::int16_t>(-1);
  SwitchToolSetPalettes(old, kind);
  InvalidateToolPalettes();
  // Stays 0 when there is no window or no list of undo names.
  std::int16_t name = 0;
  // Undo names the step the journal ends with: a tool's name proposed for a step it has
  // not taken (pending) is no step.
  if (gCurrentWindow >= 0 && ValidSlot(gCurrentWindow) && gWindowRecords[gCurrentWindow].undoNames) {
    const std::uint8_t* names = gWindowRecords[gCurrentWindow].undoNames;
    name = names[kNamePending] ? names[kSavedUndoName] : names[kUndoName];
  }
  SetUndoMenuText(gCurrentWindow, name);
  gCurrentWindowKind = kind;
  if (kind == kModelWindowKind) {
    SetMenusForWindowState(1);
    // Also after a time with no window: the start-up's kind is the modeling one, so the
    // state was saved when its last window went.
    gCurrentPickLevel = static_cast<std::int16_t>(gSavedModelingToolState[0]);
    gShapeObjectType = static_cast<std::int16_t>(gSavedModelingToolState[1]);
    gTransformCopyMode = static_cast<std::int16_t>(gSavedModelingToolState[2]);
    gActiveToolId = static_cast<std::int16_t>(gSavedModelingToolState[3]);
    gToolInputKind = static_cast<std::int16_t>(gSavedModelingToolState[4]);
    gShapePointCount = static_cast<std::int16_t>(gSavedModelingToolState[5]);
    gArcDirection = static_cast<std::int16_t>(gSavedModelingToolState[6]);
    SetModelingMenuItems();
    ShowActiveToolTitle();
  } else if (kind == -2) {
    SetMenusForWindowState(1);
    SetMenusForOtherWindowKind();
  } else {
    // The remaining kinds, among them -1 for no window.
    SetMenusForWindowState(0);
  }
  if (gToolInputActive) gToolInputInterrupt = 1;
  FitToolsPalette();
  // The palette work above may have left another port current.
  if (gCurrentWindow >= 0 && ValidSlot(gCurrentWindow) && gWindowRecords[gCurrentWindow].window)
    SetPort(gWindowRecords[gCurrentWindow].window);
  SetActiveToolsFromPalette(kind);
  RearrangePalettes(kind, old, 1);
  UpdateViewsPaletteScrollBar();
  RedrawLayersPalette();
  RedrawSymbolsPalette();
}

// Returns 1 when the window is gone, 0 when the slot is bad, a view key tool is running or the
// user keeps the project. Anything needed from the window or its record is read before that part
// is disposed of.
std::int16_t CloseDocumentWindow(std::int16_t slot) {
  if (!ValidSlot(slot)) return 0;
  std::int16_t candidate = -1;
  // While a view key tool is at work the request just interrupts it and the window stays open.
  if (gViewKeyTool != -1) {
    gToolInputInterrupt = 1;
    return 0;
  }
  WindowRecord* w = &gWindowRecords[slot];
  // The windows of a project form a ring through nextWindow and previousWindow, so a window that
  // is its own successor is the last one and takes the project with it.
  bool last = w->nextWindow == slot;
  // The project is asked about before anything of the window is taken down.
  if (last && !ConfirmCloseProject(slot)) return 0;
  w = &gWindowRecords[slot];
  FreeUnderlay(slot);
  DeleteDisplayBufferFiles(slot, 0, gWindowRecords[slot].addedImageCount);
  w = &gWindowRecords[slot];
  // The successor is the next shown document in the stacking order behind this one. It has to be
  // found before DisposeWindow takes the window out of that order. Reaching the clipboard or
  // scratch window ends the search with no candidate.
  for (WindowPtr next = w->window ? GetNextWindow(w->window) : nullptr; next; next = GetNextWindow(next)) {
    std::int32_t ref = GetWRefCon(next);
    if (ref == kClipboardSlot || ref == kScratchProjectSlot) break;
    std::int16_t s = SlotOfWindow(next);
    if (s >= kFirstDocumentSlot && gWindowRecords[s].slotState == kSlotShown) {
      candidate = s;
      break;
    }
  }
  // The controls go before their window, which would otherwise destroy them with itself and leave
  // the handles stale.
  for (win32::HWND* bar : {&w->horizontalBar, &w->verticalBar}) {
    if (*bar) DisposeControl(*bar);
    *bar = nullptr;
  }
  InvalidateChangedStripPalettes(slot, candidate);
  if (w->window) DisposeWindow(w->window);
  w->window = nullptr;
  // Read now, as freeing the record below would lose the unit format.
  std::int16_t unitSystem = UnitSystemOf(*w);
  bool wasCurrent = slot == gCurrentWindow;
  if (last) {
    FreeWindowRecord(slot);
  } else {
    // Both neighbors are kept before the detaching. Closing 4 in the ring 3, 4, 5 links 3 and 5 to
    // each other; with just 3 and 4, the ring closes on 3, which thereby becomes the last window.
    std::int16_t previous = w->previousWindow;
    std::int16_t next = w->nextWindow;
    DetachProjectWindow(slot);
    if (ValidSlot(previous)) gWindowRecords[previous].nextWindow = next;
    if (ValidSlot(next)) gWindowRecords[next].previousWindow = previous;
  }
  // Cleared so that an unused slot does not look like a member of a ring.
  gWindowRecords[slot].previousWindow = -1;
  gWindowRecords[slot].nextWindow = -1;
  gWindowRecords[slot].window = nullptr;
  if (wasCurrent) {
    // A candidate of -1 leaves the program without a current window.
    MakeWindowCurrent(candidate, static_cast<std::int16_t>(unitSystem + 1));
  } else if (last && candidate >= kFirstDocumentSlot && candidate <= 9) {
    ReopenUndoJournal(candidate);
  }
  RebuildWindowsMenu();
  RefreshAllListPalettes();
  return 1;
}

namespace {

// Declared ahead so that DoUpdateEvent can wrap the drawing in its error handling.
void DrawUpdate(WindowPtr window);

}  // namespace

// Fills the table of functions that lower layers call without knowing the shell. The designated
// initializers must keep the order of the struct's members.
void InstallWindowServices() {
  gWindowServices.Install({.doUpdateEvent = DoUpdateEvent,
                           .setWindowZoomRect = SetWindowZoomRect,
                           .computeStandardWindowRect = ComputeStandardWindowRect,
                           .checkWindowScreenDepth = CheckWindowScreenDepth,
                           .dragWindowOutline = DragWindowOutline,
                           .updatePaletteClipRegion = UpdatePaletteClipRegion,
                           .doWindowStripIcon = DoWindowStripIcon,
                           .setStripIconState = SetStripIconState,
                           .showExtendedCursor = ShowExtendedCursor,
                           .objectSnapCursor = ObjectSnapCursor,
                           .coversComposedWindows = CoversComposedWindows});
}

void DoUpdateEvent(WindowPtr window) {
  if (!window) return;
  // Drawing that finds no memory ends the update here, never inside the system's loops
  // (a dialog's, a file dialog's) it may run under: the display-list alert says so, and
  // the window is drawn again at its next update.
  GrafPtr saved = CurrentPort();
  // Other exceptions are not caught and pass to the caller.
  try {
    DrawUpdate(window);
  } catch (const std::bad_alloc&) {
    // The update is ended even though the drawing broke off, because an open one would keep the
    // window's painting state unfinished.
    EndPendingWindowUpdate();
    EndUpdate(window);
    // The exception skipped DrawUpdate's own restoring of the port. The saved window is tested
    // because it may have been destroyed meanwhile.
    if (saved && win32::IsWindow(saved)) SetPort(saved);
    // What the drawing had begun to compose is not to be trusted: made afresh next time.
    const std::int16_t slot = SlotOfWindow(window);
    if (slot >= kFirstDocumentSlot && slot < gWindowSlotCount) {
      WindowRecord& w = gWindowRecords[slot];
      w.recomputeDisplay = 1;
      if (w.sceneState) FreeHiddenScene(w.sceneState);
    }
    // Reported last, when the update is closed and the port restored, since an alert can bring
    // further updates.
    ReportDisplayListMemory(-1);
  }
}

namespace {

// Sends an update to the palette, the document or the dialog it belongs to. Palettes are known by
// their reference range, documents by a shown slot; whatever remains is offered to the dialogs.
void DrawUpdate(WindowPtr window) {
  GrafPtr saved = CurrentPort();
  std::int32_t ref = GetWRefCon(window);
  std::int16_t slot = SlotOfWindow(window);
  if (ref >= kPaletteRefBase && ref < kPaletteRefBase + kFloatingPaletteCount) {
    const auto palette = static_cast<std::int16_t>(ref - kPaletteRefBase);
    DrawPaletteWindow(palette);
    // The profile grid is drawn here: the palette layer knows nothing of profiles.
    if (palette == kProfilesPalette) DrawProfilesPalette();
  } else if (slot >= kFirstDocumentSlot && gWindowRecords[slot].slotState == kSlotShown) {
    SetPort(window);
    DrawWindow(slot);
  } else if (const std::uint32_t begun = UpdatesBegun(window); !DeliverDialogUpdate(window)) {
    // Validated without drawing, so that the update does not come back.
    BeginUpdate(window);
    EndUpdate(window);
  } else {
    // A dialog's filter may take the update without drawing (one that only reads keys).
    ValidateUnpaintedUpdate(window, begun);
  }
  SetPort(saved);
}

}  // namespace

// Puts the palettes away and dims the current window when another application comes to the front.
// gCurrentWindow is kept, so ResumeApplication knows what to bring back.
void SuspendApplication() {
  SetCursorKind(0);
  if (gToolInputActive) gToolInputInterrupt = 1;
  if (!gApplicationSuspended) {
    RearrangePalettes(-1, gCurrentWindowKind, 0);
    if (gCurrentWindow >= 0 && ValidSlot(gCurrentWindow) && gWindowRecords[gCurrentWindow].window)
      ActivateDocumentWindow(gWindowRecords[gCurrentWindow].window, 0);
  }
  gApplicationSuspended = 1;
}

// Undoes SuspendApplication in reverse order, then checks what may have changed meanwhile: fonts,
// library files and the screens' pixel depth.
void ResumeApplication() {
  if (gApplicationSuspended) {
    if (gCurrentWindow >= 0 && ValidSlot(gCurrentWindow) && gWindowRecords[gCurrentWindow].window)
      ActivateDocumentWindow(gWindowRecords[gCurrentWindow].window, 1);
    RearrangePalettes(gCurrentWindowKind, -1, 0);
  }
  gApplicationSuspended = 0;
  InitClickTimes();
  if (FontMapChanged()) RebuildFontMap();
  if (gCurrentWindow >= 0) VerifyOpenLibraries(gCurrentWindow);
  // The table is tested in the loop condition, so without records the loop does not start. Slots
  // above the highest used one are skipped.
  for (std::int16_t s = kFirstDocumentSlot; gWindowRecords && s <= gHighestWindowSlot && s < gWindowSlotCount; ++s)
    if (gWindowRecords[s].slotState == kSlotShown) CheckWindowScreenDepth(s);
  LoadCachedPictures();
  for (std::int16_t s = kFirstDocumentSlot; gWindowRecords && s <= gHighestWindowSlot && s < gWindowSlotCount; ++s) {
    WindowRecord& w = gWindowRecords[s];
    if (w.slotState == kSlotShown) CheckRedrawBufferDepth(&w, w.redrawBuffer);
  }
}

// Works out the content rectangle a window takes when zoomed: the screen it is on, less the menu
// bar, a docked tools palette and the window's own frame.
void ComputeStandardWindowRect(WindowPtr window, Rect* out) {
  if (!window || !out) return;
  Rect port{};
  GetPortRect(&port, window);
  Point topLeft{port.left, port.top};
  Point bottomRight{port.right, port.bottom};
  GrafPtr saved = CurrentPort();
  // LocalToGlobal converts from the current port's coordinates, so the window's port must be set
  // for both corners.
  SetPort(window);
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  SetPort(saved);
  // 20 pixels are added above for the title bar, so that the screen is chosen by the window
  // including it.
  Rect r{topLeft.h, topLeft.v - 20, bottomRight.h, bottomRight.v};
  Rect screen{};
  std::int16_t isMain = 1;
  FindScreenForRect(&r, &screen, &isMain);
  r = screen;
  if (isMain) {
    // The menu bar is on this screen: the window's title bar goes below it.
    r.top += win32::GetSystemMetrics(win32::SM_CYMENU);
    WindowPtr tools = PaletteWindow(0);
    if (tools && win32::IsWindowVisible(tools)) {
      Rect p{};
      win32::GetRgnBox(GetWindowStructureRgn(tools), &p);
      // A palette parked 15000 pixels up and to the left is measured at its real place: a left
      // edge of -14990 counts as 10.
      if (p.left < -7500 && p.top < -7500) {
        p.left += 15000;
        p.top += 15000;
        p.right += 15000;
        p.bottom += 15000;
      }
      // A slim palette at the left edge moves the zoomed window beside it, one along the top moves
      // it below: a right edge at 36 gives a left edge of 37. A palette elsewhere takes no room.
      if (p.right <= 40)
        r.left = p.right + 1;
      else if (p.bottom <= 70)
        r.top = p.bottom + 1;
    }
  } else {
    r.top += 1;
  }
  // The rectangle is the content's: the window's frame round it stays on the screen,
  // its title bar whole.
  win32::RECT outer{}, client{};
  win32::GetWindowRect(window, &outer);
  win32::GetClientRect(window, &client);
  win32::POINT corner{0, 0};
  win32::ClientToScreen(window, &corner);
  // Frame widths are measured on the window itself, since they depend on its style and the system
  // settings. With the window at 100 and its content at 131, the top is 31.
  const int frameTop = corner.y - outer.top, frameLeft = corner.x - outer.left;
  const int frameRight = outer.right - (corner.x + client.right), frameBottom = outer.bottom - (corner.y + client.bottom);
  // The fixed numbers are lower limits, which also cover a window whose frame measures 0.
  r.top += std::max(20, frameTop);
  r.right -= std::max(3, frameRight);
  r.bottom -= std::max(3, frameBottom);
  r.left += std::max(2, frameLeft);
  *out = r;
}

// Renews the size the zoom box leads to. It is called again after opening and dragging, because
// the answer depends on the screen the window is on. Reference values outside 0 to 3998 are
// ignored.
void SetWindowZoomRect(WindowPtr window) {
  if (!window) return;
  std::int32_t ref = GetWRefCon(window);
  if (ref > 3998 || ref < 0) return;
  Rect r{};
  // A custom image size zooms the window to the image's proportions.
  if (UsesCustomImageSize(static_cast<std::int16_t>(ref)))
    ImageZoomRect(static_cast<std::int16_t>(ref), window, &r);
  else
    ComputeStandardWindowRect(window, &r);
  SetWindowStandardState(window, r.left, r.top, r.right, r.bottom);
}

// Makes the window draw afresh when it has come to a screen of another pixel depth. With an
// unchanged depth it returns at once, so it can be called freely on activation, dragging and
// resuming.
void CheckWindowScreenDepth(std::int16_t slot) {
  if (!ValidSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!w.window) return;
  std::int16_t depth = GetDevicePixelDepth(GetMaxDevice(&w.defaultWindowRect));
  if (depth == w.screenDepth) return;
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  SetPort(saved);
  // A value other than 0 is left as it is, so a request already set is not overwritten.
  if (!w.recomputeDisplay) w.recomputeDisplay = 1;
  MarkWindowRedraw(slot);
  w.screenDepth = depth;
}

// Builds the title from the project's name and the window's number: the name Plan and number 2
// give "Plan - 2 [Model]" with the built-in format.
void UpdateWindowTitle(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  const WindowRecord& w = gWindowRecords[slot];
  if (!w.window || !w.title) return;
  const WindowTitleRecord* title = TitleRecordOf(w);
  // Pascal strings keep their length in the first byte and have no end mark, so the text begins at
  // element 1 and the length is passed along.
  std::string text(reinterpret_cast<const char*>(title->name + 1), title->name[0]);
  unsigned char format[256];
  GetIndString(format, 2048, 56);
  std::string f(reinterpret_cast<const char*>(format + 1), format[0]);
  // Used when the string resource is missing or empty. A format from the resource must likewise
  // take exactly one int.
  if (f.empty()) f = " - %d [Model]";
  char suffix[300];
  std::snprintf(suffix, sizeof suffix, f.c_str(), static_cast<int>(w.windowNumber));
  text += suffix;
  unsigned char pascal[256];
  CToPascalString(text.c_str(), pascal);
  SetWTitle(w.window, pascal);
}
