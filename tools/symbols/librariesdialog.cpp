/*
 * Runs the Symbol Libraries dialog, with its list of open libraries beside a pane of the current
 * library's definitions, and the commands behind its buttons. The dialog procedure sends button
 * items to LibraryDialogItem, while the filter takes mouse clicks in the list and the pane. Both
 * work on the window's library table, whose current library and current definition decide what is
 * drawn and enabled. The rectangles and scroll bars are globals shared by layout, drawing and hit
 * testing, valid between OpenLibrariesDialog and CloseLibrariesDialog. After a change the After...
 * helpers bring scroll range, pane, current definition and buttons back into step.
 */
#include "tools/symbols/librariesdialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/appsettings.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "files/filedialogs.h"
#include "model/arrays.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "symbols/library/definitionwriter.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/symboldata.h"
#include "toolbox/dialogs.h"
#include "toolbox/fonts.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/stdfile.h"
#include "toolbox/windows.h"
#include "tools/options/optiondialogs.h"
#include "tools/symbols/definitiondialog.h"
#include "tools/symbols/overviewdialog.h"
#include "tools/symbols/symbolspalette.h"
#include "ui/dialogkit.h"
#include "ui/stylepalettes.h"
#include "views/drawhelpers.h"

// Bit 1 frees the levels not in use, bit 2 compacts the library file; 3 does both.
std::uint8_t gCompactOptions = 0;

// Fills a table indexed by dialog item number. Items not named below stay enabled, so commands
// that need no library remain available when none is open. A locked library keeps its edit button,
// and viewOnly tells the caller to title it differently.
void LibraryDialogButtonStates(std::int16_t window, bool enabled[20], bool* viewOnly) {
  for (int i = 0; i < 20; ++i) enabled[i] = true;
  SymbolLibraryTable* t = LibraryTableOf(window);
  SymbolLibrary* l = t ? OpenLibrary(window, t->currentLibrary) : nullptr;
  const bool library = l != nullptr;
  const bool locked = library && (l->flags & kLibraryLocked);
  // The library test comes first, as l is null without one.
  const bool definition = library && LiveDefinition(window, t->currentLibrary, l->currentDefinition);
  enabled[kLibrariesSorting] = library && !locked;
  for (std::int16_t item : {kLibrariesSaveAs, kLibrariesUnload, kLibrariesCompact, kLibrariesInfo})
    enabled[item] = library;
  enabled[kLibrariesDelete] = enabled[kLibrariesDuplicate] = definition && !locked;
  enabled[kLibrariesEdit] = enabled[kLibrariesOverview] = definition;
  *viewOnly = locked;
}

// Flips the name order of an unlocked current library. Turning it on rebuilds the definition order
// and writes the index, whose error is returned; turning it off only clears the flag and leaves
// the order as it stands. A return of 0 also covers the case where nothing could be done.
std::int16_t ToggleAlphabeticalSorting(std::int16_t window) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  SymbolLibrary* l = t ? OpenLibrary(window, t->currentLibrary) : nullptr;
  if (!l || (l->flags & kLibraryLocked)) return 0;
  l->flags ^= kLibraryNameOrder;
  if (!(l->flags & kLibraryNameOrder)) return 0;
  RebuildDefinitionOrder(window, t->currentLibrary);
  const std::int16_t err = WriteDefinitionIndex(window, t->currentLibrary);
  RedrawSymbolsPalette();
  return err;
}

// Carries out the steps chosen in options and returns the compaction's error or 0. The report is
// empty when no library is open, when only levels were freed and when compaction failed; otherwise
// it holds the text of the alert.
std::int16_t CompactCurrentLibrary(std::int16_t window, std::uint8_t options, char report[128]) {
  report[0] = 0;
  SymbolLibraryTable* t = LibraryTableOf(window);
  SymbolLibrary* l = t ? OpenLibrary(window, t->currentLibrary) : nullptr;
  if (!l) return 0;
  // Levels are freed before the dead records are looked at, so the test below sees the library's
  // flags as that step left them.
  if (options & 1) {
    std::int16_t freed = 0;
    FreeLevelsNotInUse(window, t->currentLibrary, &freed);
  }
  if (!(options & 2)) return 0;
  // Without dead records the file is not rewritten, and the report says so.
  if (!(l->flags & kLibraryDeadRecords)) {
    std::snprintf(report, 128, "%s", GetIndCString(1040, 226));
  } else {
    std::int32_t saved = 0;
    const std::int16_t err = CompactSymbolLibrary(window, t->currentLibrary, &saved);
    // A failure is the file's error, told by the compaction, never "nothing to clean".
    if (err) return err;
    char size[64];
    FormatMemorySize(saved < 0 ? 0 : saved, size);
    std::string text = GetIndCString(1040, 227);
    // The size is put in by search and replace, not by using the message as a format, so a message
    // without %s is simply reported unchanged.
    if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, size);
    std::snprintf(report, 128, "%s", text.c_str());
  }
  // Suppressing alerts silences only the alert; the caller still gets the report.
  if (!gSymbolAlertsSuppressed) {
    SetAlertText(report);
    ShowAlert(172, 1);
  }
  return 0;
}

std::int16_t DeleteCurrentDefinition(std::int16_t window) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  SymbolLibrary* l = t ? OpenLibrary(window, t->currentLibrary) : nullptr;
  if (!l || (l->flags & kLibraryLocked) || !LiveDefinition(window, t->currentLibrary, l->currentDefinition)) return 0;
  const std::int16_t err = DeleteSymbolDefinition(window, t->currentLibrary, l->currentDefinition, 1, true);
  // The current definition has just been deleted, so another must be made current before the
  // palette is drawn.
  EnsureCurrentDefinition(window, t->currentLibrary);
  RedrawSymbolsPalette();
  return err;
}

// Copies the current definition with the same library as source and target. A locked library or a
// missing definition gives 0 and changes nothing.
std::int16_t DuplicateCurrentDefinition(std::int16_t window) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  SymbolLibrary* l = t ? OpenLibrary(window, t->currentLibrary) : nullptr;
  if (!l || (l->flags & kLibraryLocked) || !LiveDefinition(window, t->currentLibrary, l->currentDefinition)) return 0;
  const std::int16_t err = CopySymbolDefinition(window, t->currentLibrary, t->currentLibrary, l->currentDefinition);
  RedrawSymbolsPalette();
  return err;
}

// The row counts from the top of the whole list, not from the first visible row, so callers add
// the scroll position. Returns 1 only when the current library really changed; a blank row or the
// library already current gives 0.
std::int16_t SelectLibraryAtRow(std::int16_t window, std::int16_t row) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t) return 0;
  std::int16_t index = -1;
  if (GetLibraryAtListPosition(window, row, &index) || index < 0 || index == t->currentLibrary) return 0;
  t->currentLibrary = index;
  // The newly current library may have no valid current definition yet; this is settled before the
  // palette draws it.
  EnsureCurrentDefinition(window, t->currentLibrary);
  RedrawSymbolsPalette();
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The dialog window (5081) and the compact options (5109)

Rect gLibraryListRect{};
ControlHandle gLibraryListScrollBar = nullptr;
// The rectangle given to the shared palette routines. It includes the palette's header strip,
// which this dialog does not show.
Rect gDefinitionPaneRect{};
// The part of the pane that is shown, below the header strip, with one pixel added around it.
// Clipping, clicks and the scroll bar go by this one.
Rect gDefinitionAreaRect{};
ControlHandle gDefinitionPaneScrollBar = nullptr;

namespace {

constexpr std::int16_t kLibraryFileRow = -6;
constexpr std::int16_t kLibraryDefaultName = 10;
constexpr std::int16_t kPaneHeader = 28;
constexpr std::int16_t kLockedMarkPicture = 1;  // picture 128 in the dialog kit's cache
constexpr std::int16_t kDefinitionsTitle = 13;
constexpr std::int16_t kModelingRadio = 17;
constexpr std::int16_t kDraftingRadio = 18;

// Set while the dialog is open; the scrolling, drop and view functions do nothing without it.
DialogPtr gLibrariesDialog = nullptr;

// Whole rows only: a strip at the bottom too low for a full row is not counted.
std::int16_t VisibleLibraryRows(const Rect& r) { return static_cast<std::int16_t>((r.bottom - r.top) / kLibraryRowHeight); }

// Creates missing bars and, for the pane, moves and resizes an existing one, as its area changes
// with the view. The list's bar lies outside the list, overlapping its right edge by one pixel;
// the pane's bar lies inside the area's last 16 pixels.
void PlaceLibraryScrollBars(DialogPtr d) {
  const Rect& r = gLibraryListRect;
  const Rect list{r.right - 1, r.top, r.right + 15, r.bottom};
  if (!gLibraryListScrollBar) gLibraryListScrollBar = NewControl(d, &list, nullptr, true, 0, 0, 0, scrollBarProc, 0);
  const Rect& a = gDefinitionAreaRect;
  const Rect pane{a.right - 16, a.top, a.right, a.bottom};
  if (!gDefinitionPaneScrollBar) {
    gDefinitionPaneScrollBar = NewControl(d, &pane, nullptr, true, 0, 0, 0, scrollBarProc, 0);
  } else {
    MoveControl(gDefinitionPaneScrollBar, static_cast<std::int16_t>(pane.left), static_cast<std::int16_t>(pane.top));
    SizeControl(gDefinitionPaneScrollBar, 16, static_cast<std::int16_t>(pane.bottom - pane.top));
  }
}

// Lays the definitions pane out for the shown view and the current library, with the
// palette's own figures so that drawing, clicks and scrolling agree.
void LayOutDefinitionPane() {
  LayoutGridPalette(&gDefinitionPaneRect, gDefinitionPaneScrollBar, -1, gSymbolsPaletteView,
                    kSymbolsPaletteExtraHeight, CountCurrentLibraryDefinitions);
}

// The pane's rectangles for the shown view: the whole cells that fit item 16.
void SizeDefinitionPane(DialogPtr d) {
  Rect item{};
  GetDialogItemRect(d, kLibrariesPane, &item);
  // The pane starts 28 pixels higher than the item so that the header falls above it. With the
  // item's top at 100 the pane's top is 73 and, if the sizing keeps it, the area below starts at
  // 73 + 28 - 1 = 100.
  Rect pane{item.left + 1, item.top + 1 - kPaneHeader, item.right - 1, item.bottom - 1};
  const GridSizeTable sizes = DefinitionPaneSizes(pane);
  SizeGridPalette(&pane, gSymbolsPaletteView, kSymbolsPaletteExtraHeight, &sizes);
  gDefinitionPaneRect = pane;
  gDefinitionAreaRect = Rect{pane.left - 1, pane.top + kPaneHeader - 1, pane.right + 1, pane.bottom + 1};
}

// InvalRect works on the current port, so the dialog is made current for the call and the former
// port put back.
void InvalidateDefinitionArea(DialogPtr d) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  InvalRect(&gDefinitionAreaRect);
  SetPort(saved);
}

void InvalidateWholeDialog(DialogPtr d) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  Rect all{};
  GetPortRect(&all, d);
  InvalRect(&all);
  SetPort(saved);
}

// After the set of open libraries changed: list range, pane, current definition, buttons.
void AfterLibrariesChanged(DialogPtr d) {
  // The range comes first, as fewer libraries may also pull the scroll position back.
  SetLibraryListScrollRange(gLibraryListScrollBar, LibraryListScrollRange(&gLibraryListRect));
  LayOutDefinitionPane();
  std::int16_t library = -1;
  CurrentSymbolLibrary(gCurrentWindow, &library);
  // Must come before the buttons are refreshed, since their states depend on whether a live
  // definition is current.
  EnsureCurrentDefinition(gCurrentWindow, library);
  RefreshLibraryDialogButtons(d);
  // Opening or closing a library marks the window's project as modified; AfterDefinitionsChanged
  // sets no such mark.
  if (gCurrentWindow >= 0) SetProjectModified(&gWindowRecords[gCurrentWindow]);
  InvalidateWholeDialog(d);
}

// After the current library's definitions changed: pane, current one shown, buttons.
void AfterDefinitionsChanged(DialogPtr d) {
  LayOutDefinitionPane();
  std::int16_t library = -1;
  CurrentSymbolLibrary(gCurrentWindow, &library);
  EnsureCurrentDefinition(gCurrentWindow, library);
  RefreshLibraryDialogButtons(d);
  // Needs the layout made above, as the bar's range has to fit the new number of definitions
  // before it is moved.
  ScrollToCurrentDefinition(gCurrentWindow, &gDefinitionPaneRect, d, gDefinitionPaneScrollBar);
  InvalidateWholeDialog(d);
}

void DrawLibraryListItem(DialogPtr d, std::int16_t) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  const Rect frame{gLibraryListRect.left, gLibraryListRect.top, gLibraryListRect.right, gLibraryListRect.bottom};
  PenNormal();
  FrameRect(&frame);
  DrawLibraryList(d, &gLibraryListRect, 1, gLibraryListScrollBar);
  SetPort(saved);
}

// The frame lies one pixel outside the visible area, so it is drawn before the clip is set. The
// clip then keeps the palette's header strip from being painted above the pane.
void DrawDefinitionPaneItem(DialogPtr d, std::int16_t) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  PenNormal();
  const Rect frame{gDefinitionAreaRect.left - 1, gDefinitionAreaRect.top - 1, gDefinitionAreaRect.right + 1,
                   gDefinitionAreaRect.bottom + 1};
  FrameRect(&frame);
  ClipRect(&gDefinitionAreaRect);
  DrawSymbolsPalette(d, &gDefinitionPaneRect, 1, gDefinitionPaneScrollBar);
  // The clip is opened wide again, not restored from a saved one, so later drawing in this port is
  // not cut to the pane.
  const Rect all{-32000, -32000, 32000, 32000};
  ClipRect(&all);
  SetPort(saved);
}

void OpenLibrariesDialog(DialogPtr d) {
  gLibrariesDialog = d;
  // PlaceLibraryScrollBars creates bars only where the handles are null, so both must be cleared
  // for a new dialog.
  gLibraryListScrollBar = gDefinitionPaneScrollBar = nullptr;
  // Before the current library is asked for, so that the choice rests on the checked list.
  VerifyOpenLibraries(gCurrentWindow);
  std::int16_t library = -1;
  CurrentSymbolLibrary(gCurrentWindow, &library);
  EnsureCurrentDefinition(gCurrentWindow, library);
  // Drafting definitions are not shown by this program: radio 18 stays off.
  SetDialogText(d, kDefinitionsTitle, GetIndCString(1040, 218));
  ShowRadioGroup(d, kModelingRadio, 2, 0);
  SetItemActive(d, kDraftingRadio, false);
  // The order matters from here: both rectangles must be known before the bars are placed, and the
  // bars must exist before their ranges are set.
  GetDialogItemRect(d, kLibrariesList, &gLibraryListRect);
  SizeDefinitionPane(d);
  PlaceLibraryScrollBars(d);
  SetLibraryListScrollRange(gLibraryListScrollBar, LibraryListScrollRange(&gLibraryListRect));
  LayOutDefinitionPane();
  SetDialogUserItem(d, kLibrariesList, DrawLibraryListItem);
  SetDialogUserItem(d, kLibrariesPane, DrawDefinitionPaneItem);
  RefreshLibraryDialogButtons(d);
  // Last, as it needs the pane, its bar and a current definition.
  ScrollToCurrentDefinition(gCurrentWindow, &gDefinitionPaneRect, d, gDefinitionPaneScrollBar);
}

// Clears the handles along with the controls, so a later ScrollLibraryList or LibraryDropTargetAt
// finds no dialog and returns.
void CloseLibrariesDialog() {
  if (gLibraryListScrollBar) DisposeControl(gLibraryListScrollBar);
  if (gDefinitionPaneScrollBar) DisposeControl(gDefinitionPaneScrollBar);
  gLibraryListScrollBar = gDefinitionPaneScrollBar = nullptr;
  gLibrariesDialog = nullptr;
}

// The reply holds a Pascal string: its first byte is the length and the characters follow, so 3,
// 'a', 'b', 'c' gives "abc".
std::string ReplyName(const SFReply& reply) {
  return std::string(reinterpret_cast<const char*>(reply.fName + 1), reply.fName[0]);
}

// Carries out one button. Library and index are looked up afresh for each command, as an earlier
// one may have changed the current library. Commands that open other dialogs repaint the whole
// window afterwards.
void LibraryDialogItem(DialogPtr d, std::int16_t item) {
  const std::int16_t window = gCurrentWindow;
  std::int16_t library = -1;
  SymbolLibrary* l = CurrentSymbolLibrary(window, &library);
  switch (item) {
    case kLibrariesSorting:
      if (!l || (l->flags & kLibraryLocked)) break;
      ToggleAlphabeticalSorting(window);
      // Shown from the flag after the toggle, so the box follows the library and not the click.
      ShowCheckBox(d, kLibrariesSorting, (l->flags & kLibraryNameOrder) != 0);
      InvalidateDefinitionArea(d);
      break;
    case kLibrariesNew: {
      SFReply reply{};
      AskSaveFileName(&reply, 0, nullptr, gSupportNameList, kLibraryDefaultName, nullptr, 2048, 78, kLibraryFileRow);
      if (reply.good) CreateLibraryFromDialog(d, reply.vRefNum, ReplyName(reply).c_str());
      break;
    }
    case kLibrariesSaveAs: {
      if (!l) break;
      SFReply reply{};
      AskSaveFileName(&reply, 0, l->name, 0, 0, nullptr, 2048, 79, kLibraryFileRow);
      if (reply.good) SaveLibraryAsFromDialog(d, reply.vRefNum, ReplyName(reply).c_str());
      break;
    }
    case kLibrariesLoad: {
      SFReply reply{};
      AskOpenFileOfType(&reply, 0, nullptr, gSupportNameList, kLibraryDefaultName, "", 0, 0, kLibraryFileRow, -4000);
      if (reply.good) LoadLibraryFromDialog(d, reply.vRefNum, ReplyName(reply).c_str());
      break;
    }
    case kLibrariesUnload:
      if (!l) break;
      UnloadSymbolLibrary(window, library, true);
      // Whether the library really went is seen by looking it up again; if it is still open,
      // nothing needs to be laid out anew.
      if (!OpenLibrary(window, library)) AfterLibrariesChanged(d);
      break;
    case kLibrariesCompact:
      // Dialog 5109 leaves its choice in gCompactOptions, which is then passed on.
      if (l && RunDialog(5109) == ok) {
        char report[128];
        CompactCurrentLibrary(window, gCompactOptions, report);
        // The report was set as alert text and would otherwise linger for the next alert.
        EmptyParamTexts();
        InvalidateWholeDialog(d);
      }
      break;
    case kLibrariesInfo:
      if (l) RunDialog(5093);
      break;
    case kLibrariesDelete:
      // 0 also means that nothing could be deleted; refreshing then just shows the same state.
      if (DeleteCurrentDefinition(window) == 0) AfterDefinitionsChanged(d);
      break;
    case kLibrariesEdit:
      EditCurrentDefinition(window);
      InvalidateWholeDialog(d);
      break;
    case kLibrariesDuplicate:
      if (DuplicateCurrentDefinition(window) == 0) AfterDefinitionsChanged(d);
      break;
    case kLibrariesOverview:
      ShowLibraryOverview(window);
      InvalidateWholeDialog(d);
      break;
    default:
      break;
  }
}

}  // namespace

// Closed libraries keep their place in the table, so the last index says nothing about how many
// are open. A table of entries 0 to 4 with one closed counts 4.
std::int16_t CountOpenLibraries(std::int16_t window) {
  const SymbolLibraryTable* t = window >= 0 ? LibraryTableOf(window) : nullptr;
  std::int16_t n = 0;
  for (std::int16_t i = 0; t && i <= t->lastLibrary; ++i)
    if (!(t->libraries[i].flags & kLibraryClosed)) ++n;
  return n;
}

// The number of rows that do not fit. 12 libraries in 9 rows give 3; 4 libraries give -5, which
// SetLibraryListScrollRange raises to 0.
std::int16_t LibraryListScrollRange(const Rect* rect) {
  if (!rect) return 0;
  return static_cast<std::int16_t>(CountOpenLibraries(gCurrentWindow) - VisibleLibraryRows(*rect));
}

void SetLibraryListScrollRange(ControlHandle bar, std::int16_t range) {
  if (!bar) return;
  range = std::max<std::int16_t>(range, 0);
  SetControlMaximum(bar, range);
  // When the list gets shorter the position is pulled back, or the list would stay scrolled past
  // its end.
  if (GetControlValue(bar) > range) SetControlValue(bar, range);
}

// Draws the visible rows, row k showing list position scroll + k, and stops at the first position
// without a library. It draws over what is there, so a caller that scrolls must erase first.
void DrawLibraryList(DialogPtr dialog, const Rect* rect, std::int16_t, ControlHandle bar) {
  const SymbolLibraryTable* t = gCurrentWindow >= 0 ? LibraryTableOf(gCurrentWindow) : nullptr;
  if (!dialog || !rect || !t) return;
  const Rect r = *rect;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  SetTextStyle(GetAppFont(), 0, GetDefFontSize());
  const std::int16_t scroll = bar ? GetControlValue(bar) : 0;
  const std::int16_t rows = VisibleLibraryRows(r);
  for (std::int16_t k = 0; k < rows; ++k) {
    std::int16_t index = -1;
    if (GetLibraryAtListPosition(gCurrentWindow, static_cast<std::int16_t>(scroll + k), &index) || index < 0) break;
    const SymbolLibrary* l = OpenLibrary(gCurrentWindow, index);
    if (!l) continue;
    const std::int32_t top = r.top + kLibraryRowHeight * k;
    // The name starts 4 pixels in and is fitted to 24 less than the list's width, which leaves 20
    // pixels at the right for the lock mark.
    DrawSymbolsText(r.left + 4, top + 10, FitSymbolName(l->name, r.right - r.left - 24));
    if (l->flags & kLibraryLocked)
      DrawCachedPicture(dialog, kLockedMarkPicture, static_cast<std::int16_t>(r.right - 8),
                        static_cast<std::int16_t>(top + 7));
    // The current row is marked by inverting it, so this must follow its text and picture.
    if (index == t->currentLibrary) {
      const Rect row{r.left + 1, top + 1, r.right - 1, top + 13};
      win32::InvertRect(gCurrentPortDC, &row);
    }
  }
  SetPort(saved);
}

// Action procedure for the list's scroll bar, called while the mouse button is held. It redraws at
// once instead of invalidating, so the list moves during the tracking.
void ScrollLibraryList(ControlHandle bar, std::int16_t part) {
  if (!bar || !gLibrariesDialog) return;
  const Rect& r = gLibraryListRect;
  const std::int16_t page = static_cast<std::int16_t>(std::max(1, (r.bottom - r.top - 28) / kLibraryRowHeight));
  // A negative result means there is nothing to redraw.
  if (StepListScrollBar(bar, part, page) < 0) return;
  GrafPtr saved = CurrentPort();
  SetPort(gLibrariesDialog);
  // One pixel in from each side, so the frame survives the erasing.
  const Rect inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  EraseRect(&inside);
  DrawLibraryList(gLibrariesDialog, &r, 0, bar);
  SetPort(saved);
}

// Returns -2 when the scroll bar took the click or there is nothing to work on, -1 for a point
// outside the list, and otherwise the visible row, even if that row is blank or already current.
std::int16_t ClickLibraryList(DialogPtr dialog, const Rect* rect, Point p, ControlHandle bar) {
  SymbolLibraryTable* t = gCurrentWindow >= 0 ? LibraryTableOf(gCurrentWindow) : nullptr;
  if (!t || !dialog || !rect) return -2;
  const Rect r = *rect;
  ControlHandle control = nullptr;
  const std::int16_t part = bar ? FindControl(p, dialog, &control) : 0;
  if (part && control == bar) {
    // The thumb is tracked without an action procedure, so the list is redrawn once at the end, if
    // the value changed. Arrows and page areas scroll through ScrollLibraryList as they are held.
    if (part == inThumb) {
      const std::int16_t before = GetControlValue(bar);
      TrackControl(bar, p, nullptr);
      if (GetControlValue(bar) != before) InvalidateDialogItem(dialog, kLibrariesList);
    } else {
      TrackControl(bar, p, ScrollLibraryList);
    }
    return -2;
  }
  if (p.h < r.left || p.h >= r.right || p.v < r.top || p.v >= r.bottom) return -1;
  const std::int16_t row = static_cast<std::int16_t>((p.v - r.top) / kLibraryRowHeight);
  const std::int16_t before = t->currentLibrary;
  std::int16_t oldRow = -1;
  // Taken before the selection changes, so the row losing the highlight can be repainted too.
  GetLibraryListPosition(gCurrentWindow, before, &oldRow);
  const std::int16_t scroll = bar ? GetControlValue(bar) : 0;
  if (SelectLibraryAtRow(gCurrentWindow, static_cast<std::int16_t>(scroll + row)) == 1) {
    GrafPtr saved = CurrentPort();
    SetPort(dialog);
    InvalidateLibraryRow(&r, row);
    // The old row may be scrolled out of view; InvalidateLibraryRow ignores rows outside the
    // visible range.
    if (oldRow >= 0) InvalidateLibraryRow(&r, static_cast<std::int16_t>(oldRow - scroll));
    SetPort(saved);
  }
  return row;
}

// Covers the same strip that DrawLibraryList inverts for the current row. The caller must have
// made the dialog the current port.
void InvalidateLibraryRow(const Rect* rect, std::int16_t row) {
  if (!rect || row < 0 || row >= VisibleLibraryRows(*rect)) return;
  const std::int32_t top = rect->top + kLibraryRowHeight * row;
  const Rect r{rect->left + 1, top + 1, rect->right - 1, top + 13};
  InvalRect(&r);
}

// Brings buttons, sorting box and edit title in line with the current library. Call it after
// anything that changes the current library, its lock or its current definition.
void RefreshLibraryDialogButtons(DialogPtr d) {
  if (!d) return;
  bool enabled[20];
  bool viewOnly = false;
  LibraryDialogButtonStates(gCurrentWindow, enabled, &viewOnly);
  for (std::int16_t item : {kLibrariesSorting, kLibrariesSaveAs, kLibrariesUnload, kLibrariesCompact, kLibrariesInfo,
                            kLibrariesDelete, kLibrariesEdit, kLibrariesDuplicate, kLibrariesOverview})
    SetItemActive(d, item, enabled[item]);
  const SymbolLibrary* l = CurrentSymbolLibrary(gCurrentWindow, nullptr);
  ShowCheckBox(d, kLibrariesSorting, l && (l->flags & kLibraryNameOrder));
  // A locked library gives the edit button title 15 instead of 14.
  SetDialogItemTitle(d, kLibrariesEdit, GetIndCString(1043, viewOnly ? 15 : 14));
}

// Works out, for each view, how many whole cells fit the pane once margins, the bar and the extra
// height are taken off. View 0 is a single column; views 1 and 2 are grids. A grid pane 300 wide
// with cells 64 wide gets (300 - 19) / 64 = 4 columns. At least one row and column remain, however
// small the pane.
GridSizeTable DefinitionPaneSizes(const Rect& pane) {
  const std::int32_t width = pane.right - pane.left, height = pane.bottom - pane.top;
  GridSizeTable t{};
  t.columns[0] = 1;
  t.rows[0] = static_cast<std::int16_t>(std::max(1, (height - kSymbolsPaletteExtraHeight - 15) / GridCellHeight(0)));
  for (std::int16_t view = 1; view <= 2; ++view) {
    t.columns[view] = static_cast<std::int16_t>(std::max(1, (width - 19) / GridCellWidth(view)));
    t.rows[view] = static_cast<std::int16_t>(std::max(1, (height - kSymbolsPaletteExtraHeight - 31) / GridCellHeight(view)));
  }
  return t;
}

// Refits the pane after the view changed. Returns false when d is not the open libraries dialog,
// so the caller knows that nothing was done here.
bool ChangeDefinitionPaneView(DialogPtr d) {
  if (!d || d != gLibrariesDialog) return false;
  GrafPtr saved = CurrentPort();
  SetPort(d);
  // The old frame goes with the old size.
  Rect old{gDefinitionAreaRect.left - 1, gDefinitionAreaRect.top - 1, gDefinitionAreaRect.right + 1,
           gDefinitionAreaRect.bottom + 1};
  InvalRect(&old);
  // The new area must be known before the bar is moved to it, and both before the cells are laid
  // out.
  SizeDefinitionPane(d);
  PlaceLibraryScrollBars(d);
  // A scroll position counted in the old view's rows means nothing in the new one, so the pane
  // starts at the top.
  if (gDefinitionPaneScrollBar) SetControlValue(gDefinitionPaneScrollBar, 0);
  LayOutDefinitionPane();
  Rect now{gDefinitionAreaRect.left - 1, gDefinitionAreaRect.top - 1, gDefinitionAreaRect.right + 1,
           gDefinitionAreaRect.bottom + 1};
  InvalRect(&now);
  SetPort(saved);
  return true;
}

// Gives the index of the library under the point, or -1 where a definition cannot be dropped:
// outside the list, on a blank or partly visible row, on a locked library or on the current one,
// which is the source.
std::int16_t LibraryDropTargetAt(Point p) {
  const Rect& r = gLibraryListRect;
  const SymbolLibraryTable* t = gCurrentWindow >= 0 ? LibraryTableOf(gCurrentWindow) : nullptr;
  if (!t || !gLibrariesDialog || p.h < r.left || p.h >= r.right || p.v < r.top || p.v >= r.bottom) return -1;
  const std::int16_t row = static_cast<std::int16_t>((p.v - r.top) / kLibraryRowHeight);
  if (row >= VisibleLibraryRows(r)) return -1;
  const std::int16_t scroll = gLibraryListScrollBar ? GetControlValue(gLibraryListScrollBar) : 0;
  std::int16_t index = -1;
  if (GetLibraryAtListPosition(gCurrentWindow, static_cast<std::int16_t>(scroll + row), &index) || index < 0) return -1;
  const SymbolLibrary* l = OpenLibrary(gCurrentWindow, index);
  if (!l || (l->flags & kLibraryLocked) || index == t->currentLibrary) return -1;
  return index;
}

// Repeats the checks on lock, source and live definition itself, so it does not depend on the
// target having come from LibraryDropTargetAt. Returns the copy's error, or 0 both for success and
// when there was nothing to copy.
std::int16_t CopyCurrentDefinitionToLibrary(std::int16_t window, std::int16_t target) {
  std::int16_t library = -1;
  const SymbolLibrary* l = CurrentSymbolLibrary(window, &library);
  const SymbolLibrary* to = OpenLibrary(window, target);
  if (!l || !to || target == library || (to->flags & kLibraryLocked) ||
      !LiveDefinition(window, library, l->currentDefinition))
    return 0;
  return CopySymbolDefinition(window, library, target, l->currentDefinition);
}

// The dialog is repainted after a failure as well; the lists and buttons are brought up to date
// only on success.
std::int16_t CreateLibraryFromDialog(DialogPtr d, std::int16_t folder, const char* name) {
  const std::int16_t err = WriteSymbolLibraryHeader(gCurrentWindow, folder, name);
  if (!err) AfterLibrariesChanged(d);
  InvalidateWholeDialog(d);
  return err;
}

std::int16_t SaveLibraryAsFromDialog(DialogPtr d, std::int16_t folder, const char* name) {
  std::int16_t library = -1;
  if (!CurrentSymbolLibrary(gCurrentWindow, &library)) return 0;
  const std::int16_t err = SaveSymbolLibraryAs(gCurrentWindow, library, folder, name);
  if (!err) {
    // The library is linked into the name order again before the dialog is brought up to date.
    LinkLibraryInNameOrder(gCurrentWindow, library, true);
    AfterLibrariesChanged(d);
  }
  InvalidateWholeDialog(d);
  return err;
}

std::int16_t LoadLibraryFromDialog(DialogPtr d, std::int16_t folder, const char* name) {
  const std::int16_t err = LoadSymbolLibrary(gCurrentWindow, folder, name, false, true);
  if (!err) AfterLibrariesChanged(d);
  InvalidateWholeDialog(d);
  return err;
}

win32::INT_PTR SymbolLibrariesDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  switch (m) {
    case win32::WM_INITDIALOG:
      // Comes first, so that the dialog's store exists before its controls and user items are set
      // up.
      InitDialogStore(d, static_cast<std::int32_t>(l), 1);
      OpenLibrariesDialog(d);
      PositionDialog(d);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      const auto item = static_cast<std::int16_t>(win32::LOWORD(w));
      // Escape comes as item 2 without a control: it closes, item 2 itself is the check box.
      if (item == ok || item == -2 || (item == kLibrariesSorting && l == 0)) {
        // The bars are disposed of while their window still exists. Every way of closing reports
        // ok, since the commands have already taken effect and there is nothing to cancel.
        CloseLibrariesDialog();
        EndDialogOnItem(d, ok);
      } else {
        LibraryDialogItem(d, item);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Takes mouse presses in the library list and the definitions pane and passes everything else to
// the default filter. For a press it took it returns 1 with item -1, which names no button.
std::int16_t SymbolLibrariesDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  // The dialog's own clicks count towards double clicks (a double click in the pane opens
  // the definition), as the main loop's do outside it.
  if (event && event->what == mouseUp) RecordMouseUp(event);
  if (event && event->what == mouseDown) RecordMouseDown(event);
  if (event && event->what == mouseDown && gCurrentWindow >= 0) {
    const Point p = DialogEventPoint(dialog, event);
    const Rect& r = gLibraryListRect;
    // The 15 pixels beyond the right edge take in the list's scroll bar, which ClickLibraryList
    // tracks as well.
    if (p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right + 15) {
      std::int16_t before = -1;
      CurrentSymbolLibrary(gCurrentWindow, &before);
      ClickLibraryList(dialog, &r, p, gLibraryListScrollBar);
      std::int16_t after = -1;
      CurrentSymbolLibrary(gCurrentWindow, &after);
      // Scrolling or clicking the current row leaves the library the same; only a real change
      // needs a new layout, definition and button states.
      if (after != before) {
        LayOutDefinitionPane();
        InvalidateDefinitionArea(dialog);
        EnsureCurrentDefinition(gCurrentWindow, after);
        RefreshLibraryDialogButtons(dialog);
      }
      if (item) *item = -1;
      return 1;
    }
    const Rect& a = gDefinitionAreaRect;
    if (p.v >= a.top && p.v < a.bottom && p.h >= a.left && p.h < a.right) {
      if (CurrentSymbolLibrary(gCurrentWindow, nullptr)) {
        std::int16_t change = 0;
        ClickSymbolsPalette(dialog, &gDefinitionPaneRect, event->where, gDefinitionPaneScrollBar, &change);
        // The click may have made another definition current, and the buttons depend on it.
        RefreshLibraryDialogButtons(dialog);
      }
      if (item) *item = -1;
      return 1;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}

win32::INT_PTR CompactOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  static constexpr std::int16_t kNoFields[] = {0};
  static constexpr OptionDialog kCompact = {
      [](DialogPtr dialog, std::int32_t) {
        // Saved before the bit is cleared below, so what is kept is the choice as it stood at
        // opening.
        SaveOption(dialog, gCompactOptions);
        const SymbolLibrary* lib = CurrentSymbolLibrary(gCurrentWindow, nullptr);
        // Nothing to clean in a file without dead records, nor in a locked one.
        if (!lib || !(lib->flags & kLibraryDeadRecords) || (lib->flags & kLibraryLocked)) {
          // The box is both cleared and disabled: options of 3 become 1, and CompactCurrentLibrary
          // then only frees levels.
          gCompactOptions &= static_cast<std::uint8_t>(~2);
          SetItemActive(dialog, 5, false);
        }
        ShowCheckBox(dialog, 4, gCompactOptions & 1);
        ShowCheckBox(dialog, 5, gCompactOptions & 2);
      },
      nullptr,
      [](DialogPtr dialog, std::int16_t item) {
        if (item != 4 && item != 5) return;
        gCompactOptions ^= static_cast<std::uint8_t>(item == 4 ? 1 : 2);
        ShowCheckBox(dialog, item, gCompactOptions & (item == 4 ? 1 : 2));
      },
      [](DialogPtr dialog, std::int16_t accepted) -> std::int16_t {
        // The caller compares the result of RunDialog with ok, so cancelling must be reported as
        // something else.
        SetDialogResult(GetDialogLevel(dialog), accepted ? ok : cancel);
        return 0;
      },
      kNoFields};
  return RunOptionDialog(kCompact, d, m, w, l);
}
