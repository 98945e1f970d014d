/*
 * Carries out menu choices and the opening, saving and closing of projects behind them. A choice
 * enters through DoMenuCommand, which runs RunMenuCommand inside a memory guard, and from there
 * goes by menu id to one handler per menu. The handlers share gWindowRecords and gCurrentWindow,
 * and a running tool is told to stop through gToolInputInterrupt while the choice is dropped in
 * many cases. Windows of one project form a ring through nextWindow and previousWindow, so code
 * that closes or opens them reads the next link before it acts. ConfirmCloseProject must agree
 * before a modified project is closed.
 */
#include "shell/menucommands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/filetypes.h"
#include "base/listpalettes.h"
#include "base/strings.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "display/lights.h"
#include "display/modes.h"
#include "files/filedialogs.h"
#include "files/projectfile.h"
#include "files/underlay.h"
#include "input/pickqueries.h"
#include "input/selectby.h"
#include "input/toolinput.h"
#include "materials/styles.h"
#include "model/clipboard.h"
#include "model/colors.h"
#include "model/grouptools.h"
#include "model/namedlists.h"
#include "model/picklist.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "render/kernelstart.h"
#include "render/renderscene.h"
#include "shell/clipboardcommands.h"
#include "shell/docwindows.h"
#include "shell/menubar.h"
#include "shell/opendocument.h"
#include "shell/startup.h"
#include "shell/tooldispatch.h"
#include "shell/viewcommands.h"
#include "shell/windowstrip.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/stdfile.h"
#include "toolbox/windows.h"
#include "tools/edit/joinclear.h"
#include "tools/materials/imageviewer.h"
#include "tools/options/namedialogs.h"
#include "ui/colorpalette.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/stylepalettes.h"
#include "ui/toolpalettes.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

namespace {

// Tests the table and the range but not slotState, so a free slot inside the table passes too.
bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// The first byte is the length and the text follows without a terminator: the bytes 3, 'a', 'b',
// 'c' give "abc".
std::string PascalText(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::string ListText(std::int16_t list, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, list, index);
  return PascalText(text);
}

// ParamText takes four texts together. The last two are sent empty so that a dialog does not show
// what an earlier one left there.
void SetTexts(const std::string& a, const std::string& b) {
  unsigned char t[4][256];
  CToPascalString(a.c_str(), t[0]);
  CToPascalString(b.c_str(), t[1]);
  t[2][0] = 0;
  t[3][0] = 0;
  ParamText(t[0], t[1], t[2], t[3]);
}

// Whether the option modifier (Ctrl and Shift) is held, from the key map.
bool OptionKeyHeld() {
  // GetKeyState reports a key that is down in the high bit. The low bit is the toggle state, which
  // the mask leaves out.
  return (win32::GetKeyState(win32::VK_CONTROL) & 0x8000) && (win32::GetKeyState(win32::VK_SHIFT) & 0x8000);
}

// gCurrentUnitFormat may point at the format of a window's record, as OpenDocument sets it. After
// the last window closes, the pointer goes back to the default so that it does not outlive that
// record's use.
void ResetUnitFormatWithoutWindow() {
  if (gCurrentWindow < 0) gCurrentUnitFormat = &gDefaultUnitFormat;
}

// A window of the project shown in every window of its ring gets its title again.
void RetitleProject(std::int16_t slot) {
  std::int16_t s = slot;
  // The walk ends when the links come back to the starting slot, so a lone window linked to itself
  // is retitled once. The count stops the loop after gWindowSlotCount steps if the links do not
  // lead back.
  for (std::int16_t n = 0; n < gWindowSlotCount && ValidSlot(s); ++n) {
    UpdateWindowTitle(s);
    s = gWindowRecords[s].nextWindow;
    if (s == slot) break;
  }
  RebuildWindowsMenu();
}

// The extension must be given in lower case, since letters of the name alone are lowered. With
// ".kvq", "Plan.KVQ" has 8 characters, and characters 4 to 7 are compared and match. A name that
// is nothing but the extension gives false.
bool HasExtension(const unsigned char* name, const char* extension) {
  std::string text = PascalText(name);
  std::size_t n = std::strlen(extension);
  if (text.size() <= n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = text[text.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != extension[i]) return false;
  }
  return true;
}

void CloseProjectOfCurrentWindow() {
  if (gCurrentWindow < 0) return;
  std::int16_t slot = gCurrentWindow;
  // The project's last window asks first; the others close only once it agreed.
  if (!ConfirmCloseProject(slot)) return;
  // The flag is reached through a pointer and is cleared because the user has already answered: at
  // zero, ConfirmCloseProject returns 1 without asking.
  if (ValidSlot(slot) && gWindowRecords[slot].modified) *gWindowRecords[slot].modified = 0;
  for (std::int16_t n = 0; n < gWindowSlotCount && ValidSlot(slot) && gWindowRecords[slot].window; ++n) {
    // The link is read while the record is still in use. A window whose next link is itself is the
    // last of its ring, and the loop ends after closing it; a refused close also ends it.
    std::int16_t next = gWindowRecords[slot].nextWindow;
    bool last = next == slot;
    if (!CloseDocumentWindow(slot)) break;
    if (last) break;
    slot = next;
  }
  UpdateColorsPalette();
  InvalidateChangedStripPalettes(-1, -1);
  ResetUnitFormatWithoutWindow();
}

void OpenWithDialog() {
  // A free slot is checked before the dialog so that the user does not pick a file that has no
  // window to go to.
  if (!HasFreeWindowSlots(1)) {
    ReportMemoryError(-100, 1);
    return;
  }
  SetCursorKind(0);
  SetFileDialogTypes(gCurrentWindow, 1, 0, 0, 1);
  Point origin{0, 80};
  GetFileDialogOrigin(4000, &origin);
  SFReply reply{};
  static const unsigned char kNoPrompt[1] = {0};
  SFPGetFile(origin, kNoPrompt, nullptr, -1, nullptr, FileDialogHook, &reply, 4000, nullptr);
  if (!reply.good) return;
  const std::int16_t row = FindRowOfFile(reply.fName, reply.vRefNum, 0);
  // A file with no matching row is passed as a project. OpenDocument reads just kProjectFileKind,
  // so a row with another id ends with its new slot discarded.
  OpenDocument(reply.vRefNum, reply.fName, row > 0 ? GetRowId(row) : kProjectFileKind);
}

// Another window on the current project (Windows > New Model Window); its slot or -1.
std::int16_t NewWindowOnProject() {
  if (gCurrentWindow < 0) return -1;
  std::int16_t source = gCurrentWindow;
  SaveWindowStripState(source);
  // The new window opens beside the source where the user has it now: its remembered
  // rectangle becomes its port rectangle on the screen.
  if (WindowPtr window = gWindowRecords[source].window) {
    // LocalToGlobal converts through the current port, so the source window's port is set for the
    // two corners and the caller's port is put back. Point is filled as h, v and Rect as left,
    // top, right, bottom.
    GrafPtr saved = CurrentPort();
    Rect port{};
    GetPortRect(&port, window);
    SetPort(window);
    Point a{port.left, port.top}, b{port.right, port.bottom};
    LocalToGlobal(&a);
    LocalToGlobal(&b);
    SetPort(saved);
    gWindowRecords[source].defaultWindowRect = Rect{a.h, a.v, b.h, b.v};
  }
  std::int16_t slot = FindFreeWindowSlot();
  if (slot < 0) {
    ReportMemoryError(-100, 1);
    return -1;
  }
  if (InitSharedWindowRecord(source, slot) != 0) {
    ReportMemoryError(-11, 3);
    DetachProjectWindow(slot);
    return -1;
  }
  WindowRecord& w = gWindowRecords[slot];
  // The new window takes the kind of the current one, except that kSecondWindowKind becomes
  // kModelWindowKind.
  w.kind = gCurrentWindowKind == kSecondWindowKind ? kModelWindowKind : gCurrentWindowKind;
  if (OpenDocumentWindow(slot) != 0) {
    // Both neighbours are read before the slot is detached and joined to each other afterwards, so
    // the ring no longer leads to the failed slot. If both are the same window A, A ends up linked
    // to itself.
    std::int16_t previous = gWindowRecords[slot].previousWindow;
    std::int16_t next = gWindowRecords[slot].nextWindow;
    if (gWindowRecords[slot].window) DisposeWindow(gWindowRecords[slot].window);
    DetachProjectWindow(slot);
    if (ValidSlot(previous)) gWindowRecords[previous].nextWindow = next;
    if (ValidSlot(next)) gWindowRecords[next].previousWindow = previous;
    gWindowRecords[slot].window = nullptr;
    return -1;
  }
  WindowRecord& opened = gWindowRecords[slot];
  BuildViewMatrices(&opened);
  SetPort(opened.window);
  ClipRect(&opened.drawingRect);
  opened.recomputeDisplay = 1;
  UpdateWindowTitle(slot);
  ShowWindow(opened.window);
  InitWindowStripState(slot);
  // The window is opened, shown and given its strip state before it becomes current.
  // gCurrentWindow is still the source up to here, which is why the kind can be taken from
  // gCurrentWindowKind above.
  MakeWindowCurrent(slot, 0);
  UpdatePaletteClipRegion();
  return slot;
}

// The four quadrants of the current window's screen, as Tile Windows uses them.
void TileQuadrants(Rect quadrants[4]) {
  Rect screen{};
  // Stays 1 when no window is open, because that branch takes the main screen; otherwise
  // FindScreenForRect sets it.
  std::int16_t isMain = 1;
  if (gCurrentWindow >= 0 && gWindowRecords[gCurrentWindow].window) {
    // The screen is found by the drawing area in global coordinates.
    const WindowRecord& w = gWindowRecords[gCurrentWindow];
    Point topLeft{static_cast<std::int16_t>(w.drawingRect.left), static_cast<std::int16_t>(w.drawingRect.top)};
    Point bottomRight{static_cast<std::int16_t>(w.drawingRect.right), static_cast<std::int16_t>(w.drawingRect.bottom)};
    GrafPtr saved = CurrentPort();
    SetPort(w.window);
    LocalToGlobal(&topLeft);
    LocalToGlobal(&bottomRight);
    SetPort(saved);
    const Rect global{topLeft.h, topLeft.v, bottomRight.h, bottomRight.v};
    FindScreenForRect(&global, &screen, &isMain);
  } else {
    GetMainScreenRect(&screen);
  }
  screen.top += 20;
  // The menu bar's screen also keeps the tools palette's strip and the menu bar free.
  if (isMain) {
    screen.left += 34;
    screen.top += win32::GetSystemMetrics(win32::SM_CYMENU) - 1;
  }
  screen.left += 1;
  screen.top += 1;
  screen.right -= 1;
  screen.bottom -= 1;
  // With a main screen of 0, 0, 1920, 1080 and a menu height of 20, the area is now 35, 40, 1919,
  // 1079, so midH is 977 and midV is 559. With a frame of 3, the top-left tile becomes 35, 60,
  // 974, 556 and the bottom-right one 977, 579, 1919, 1079.
  std::int32_t midH = (screen.left + screen.right) / 2;
  std::int32_t midV = (screen.top + screen.bottom) / 2;
  std::int32_t frame = win32::GetSystemMetrics(win32::SM_CYDLGFRAME);
  // 1 top-left, 2 bottom-left, 3 bottom-right, 4 top-right; the title bar counts 20 pixels.
  quadrants[0] = Rect{screen.left, screen.top + 20, midH - frame, midV - frame};
  quadrants[1] = Rect{screen.left, midV + 20, midH - frame, screen.bottom};
  quadrants[2] = Rect{midH, midV + 20, screen.right, screen.bottom};
  quadrants[3] = Rect{midH, screen.top + 20, screen.right, midV - frame};
}

// Moves the window and brings its record in step, so defaultWindowRect and drawingRect match what
// is on the screen. The drawing area starts at 0, 0 in window coordinates and leaves 15 pixels at
// the right and bottom: a quadrant of 939 by 496 gives 924 by 481. A slot without a window is left
// untouched.
void SizeTileWindow(std::int16_t slot, const Rect& quadrant) {
  WindowRecord& w = gWindowRecords[slot];
  if (!w.window) return;
  MoveWindow(w.window, static_cast<std::int16_t>(quadrant.left), static_cast<std::int16_t>(quadrant.top), 0);
  SizeWindow(w.window, static_cast<std::int16_t>(quadrant.right - quadrant.left),
             static_cast<std::int16_t>(quadrant.bottom - quadrant.top), 1);
  w.defaultWindowRect = quadrant;
  w.drawingRect = Rect{0, 0, quadrant.right - quadrant.left - 15, quadrant.bottom - quadrant.top - 15};
}

}  // namespace

static void RunMenuCommand(std::int16_t menu, std::int16_t item) {
  // While gViewKeyTool is set, the choice is dropped, not kept for later: the tool is interrupted
  // and the menu title loses its highlight, as it does after a command that ran.
  if (gViewKeyTool != -1) {
    gToolInputInterrupt = 1;
    HiliteMenu(0);
    return;
  }
  switch (menu) {
    case kFileMenu:
      DoFileMenu(item);
      break;
    case kEditMenuId:
      DoEditMenu(item);
      break;
    case kDisplayMenu:
      DoDisplayMenu(item);
      break;
    case kWindowsMenu:
      DoWindowsMenu(item);
      break;
    case kHeightsMenu:
      DoHeightsMenu(item);
      break;
    case kViewMenu:
      DoViewMenu(item);
      break;
    case kOptionsMenu:
      DoOptionsMenu(item);
      break;
    case kPalettesMenu:
      DoPalettesMenu(item);
      break;
    case kModelingOptionsMenu:
      DoModelingOptionsMenu(item);
      break;
    case kProjectionsMenu:
      DoProjectionsMenu(item);
      break;
    case kTileWindowsMenu:
      DoTileWindowsMenu(item);
      break;
    case kSymbolsMenu:
      DoSymbolsMenu(item);
      break;
    case kAttributesMenu:
      DoAttributesMenu(item);
      break;
    default:
      break;
  }
  HiliteMenu(0);
}

void DoMenuCommand(std::int16_t menu, std::int16_t item) {
  // Menu and item are joined in one number: item 7 of menu 129 gives 12907. A std::bad_alloc that
  // OpenDocument throws again passes up through DoFileMenu to this call.
  RunStepWithinMemory(gCurrentWindow, menu * 100 + item, [&] { RunMenuCommand(menu, item); });
}

// The first gPalettesMenuCount items each toggle the palette listed at the same position, so item
// 1 is entry 0. The menu's last item hides the shown palettes together or brings them back,
// depending on gPalettesHidden.
void DoPalettesMenu(std::int16_t item) {
  std::int16_t index = static_cast<std::int16_t>(item - 1);
  MenuHandle menu = gMenuHandles[kPalettesMenuIndex];
  if (index >= 0 && index < gPalettesMenuCount) {
    std::int16_t p = gPalettesMenuPalettes[index];
    // A name still being edited in the palette is committed before the palette can be hidden.
    CommitPaletteNameEdit(p, -1);
    bool shown = gFloatingPalettes && gFloatingPalettes[p].window && win32::IsWindowVisible(gFloatingPalettes[p].window);
    std::int16_t* setting = PaletteShownFlag(p);
    if (!shown) {
      ShowHidePalette(p, 1, 0);
      // A collapsed palette is shown without setting its flag.
      if (setting && !(gFloatingPalettes && gFloatingPalettes[p].collapsed)) *setting = 1;
    } else {
      ShowHidePalette(p, 0, 0);
      if (setting) *setting = 0;
    }
    if (menu) CheckItem(menu, item, !shown);
  } else if (menu && item == CountMItems(menu)) {
    if (!gPalettesHidden) {
      for (std::int16_t i = 0; i < gPalettesMenuCount; ++i) {
        std::int16_t p = gPalettesMenuPalettes[i];
        bool shown = gFloatingPalettes && gFloatingPalettes[p].window && win32::IsWindowVisible(gFloatingPalettes[p].window);
        if (!shown) continue;
        ShowHidePalette(p, 0, 0);
        if (std::int16_t* setting = PaletteShownFlag(p)) *setting = 0;
        // Marks which palettes this command hid, so that the next choice of the item brings back
        // those and not the ones that were already hidden. The table has entries for the first
        // kFixedPaletteCount palettes, hence the bound.
        if (gPaletteVisibility && p < kFixedPaletteCount) gPaletteVisibility[p] = 1;
      }
      gPalettesHidden = 1;
    } else {
      for (std::int16_t p = 0; gPaletteVisibility && p < kFixedPaletteCount; ++p) {
        if (!gPaletteVisibility[p]) continue;
        ShowHidePalette(p, 1, 0);
        std::int16_t* setting = PaletteShownFlag(p);
        if (setting && !(gFloatingPalettes && gFloatingPalettes[p].collapsed)) *setting = 1;
        // The mark is used up once the palette is shown again, so it does not carry over to a
        // later hide and show.
        gPaletteVisibility[p] = 0;
      }
      gPalettesHidden = 0;
    }
  }
  UpdatePaletteClipRegion();
  UpdatePalettesMenuEnable();
}

std::int16_t NewModelWindow() {
  std::int16_t slot = FindFreeWindowSlot();
  if (slot < 0) {
    ReportMemoryError(-100, 1);
    return -1;
  }
  // From here on, a failure has to give the slot back. A failure of InitWindowRecord itself
  // returns without further steps.
  if (InitWindowRecord(slot, kModelWindowKind) != 0) return -1;
  WindowRecord* w = &gWindowRecords[slot];
  if ((gDefaultSurfaceStyleList && CopyNamedList(gDefaultSurfaceStyleList, w->surfaceStyles) != 0) ||
      (gDefaultLightList &&
       CopyLightList(gDefaultLightList, &gDefaultLightSettings, w->lights, w->lightSettings) != 0)) {
    CloseDocumentWindow(slot);
    return -1;
  }
  // The number is taken before the window is opened, so an opening that fails leaves a gap in the
  // numbering. With the built-in text and a counter of 3, the title is "Untitled3".
  ++gUntitledCounter;
  unsigned char format[256];
  GetIndString(format, gSupportNameList, 9);
  std::string f = PascalText(format);
  if (f.empty()) f = "Untitled%hd";
  char title[256];
  std::snprintf(title, sizeof title, f.c_str(), gUntitledCounter);
  w = &gWindowRecords[slot];
  if (w->title) CToPascalString(title, TitleRecordOf(*w)->name);
  if (OpenDocumentWindow(slot) != 0) {
    CloseDocumentWindow(slot);
    // The record is freed directly if the close above left the slot in use, since otherwise the
    // slot could not be given out again.
    if (ValidSlot(slot) && gWindowRecords[slot].slotState != kSlotFree) FreeWindowRecord(slot);
    return -1;
  }
  // Read before MakeWindowCurrent changes gCurrentWindow. The menus are switched to their window
  // state just when there was no window before.
  bool hadWindow = gCurrentWindow >= 0;
  w = &gWindowRecords[slot];
  InitImageDefaults(w);
  BuildViewMatrices(w);
  SetPort(w->window);
  ClipRect(&w->drawingRect);
  w->recomputeDisplay = 1;
  UpdateWindowTitle(slot);
  ShowWindow(w->window);
  if (!hadWindow) SetMenusForWindowState(1);
  InitWindowStripState(slot);
  MakeWindowCurrent(slot, 0);
  if (gWindowRecords[slot].kind == kSecondWindowKind) {
    SetStandardProjection(1);
  } else {
    RefreshSurfaceStylePalette();
    RefreshListPalette(kLightsListPalette);
    RefreshListPalette(kGroupsListPalette);
  }
  return slot;
}

// While a tool takes input, a File item interrupts the tool and does nothing else, Quit included;
// the user has to choose the item again.
void DoFileMenu(std::int16_t item) {
  if (gToolInputActive) {
    gToolInputInterrupt = 1;
    return;
  }
  switch (item) {
    case 1:
      NewModelWindow();
      break;
    case 4:
      OpenWithDialog();
      break;
    case 6:
      CloseProjectOfCurrentWindow();
      break;
    case 7:
      if (gCurrentWindow >= 0) SaveProject(gCurrentWindow, false);
      break;
    case 8:
      if (gCurrentWindow >= 0) SaveProject(gCurrentWindow, true);
      break;
    case 12:
      if (NewImageViewer(nullptr, nullptr, 0, nullptr, nullptr, -1) == 0) RunDialog(6501);
      break;
    case 19:
      QuitApplication();
      break;
    default:
      break;
  }
}

void DoEditMenu(std::int16_t item) {
  std::int16_t window = gCurrentWindow;
  // Undo during input kinds 4 to 7 goes to the tool as interrupt 6 and does not touch the window's
  // journal.
  if (gToolInputActive && gToolInputKind >= 4 && gToolInputKind <= 7 && item == kEditUndo) {
    gToolInputInterrupt = 6;
    return;
  }
  // A tool that waits on a step it has journalled (a shape at its height prompt) is left
  // first, as Escape leaves it, taking its own step: the undo and redo steps stay whole.
  if (item >= kEditUndo && item <= 4 && ToolWaitsOnItsOwnStep(gCurrentWindow)) {
    gToolInputInterrupt = 1;
    return;
  }
  WindowRecord* w = ValidSlot(window) ? &gWindowRecords[window] : nullptr;
  switch (item) {
    case 1:
      if (!w) break;
      // The selection is written into the last step before ClearPickList empties the list; the
      // other way round there would be nothing left to record. A last index below 0 means an empty
      // list.
      if (w->pickList && w->pickList->last >= 0) RecordSelectionIntoLastStep(window);
      if (w->pickList) ClearPickList(window, w->pickList, 1);
      UndoLastStep(window, gWindowRecords[window].journal, gWindowRecords[window].journalEnd,
                   gWindowRecords[window].journalNewest, 1);
      break;
    case 2:
      if (w) RedoLastStep(window);
      break;
    case 3:
      if (w) RedoAllSteps(window);
      break;
    case 4:
      if (w) ReplayJournal(window);
      break;
    case 5:
      ResetUndoRedo();
      break;
    case 7:
      if (w) CutSelection(window);
      break;
    case 8:
      if (w) CopySelectionToClipboard(window);
      break;
    case 9:
      if (w) {
        PasteClipboard(window);
        UpdateSelectionMenuItems();
      }
      break;
    case 10:
      if (!w) break;
      // The dialog comes up just with the option modifier held, and Cancel there leaves without
      // duplicating. The dialog number depends on the window's kind.
      if (OptionKeyHeld() && RunDialog(w->kind == kModelWindowKind ? 5038 : 5039) == cancel) break;
      DuplicateSelection(window);
      UpdateSelectionMenuItems();
      break;
    case 12:
      if (w) GrabWindowImage(window);
      break;
    case 15:
      if (w) {
        SelectPrevious(window);
        UpdateSelectionMenuItems();
      }
      break;
    case 16:
    case 17:
      if (!w) break;
      // Remembered while the old pick still stands; after SelectAllObjects the old pick would be
      // gone. Items 16 and 17 differ in the third argument alone.
      RememberSelection(window);
      SelectAllObjects(window, 1, item == 17 ? 1 : 0, 4);
      ShowActiveToolTitle();
      UpdateSelectionMenuItems();
      break;
    case 18:
      if (w) {
        SelectByCriteria(window);
        UpdateSelectionMenuItems();
      }
      break;
    case 19:
      if (!w) break;
      RememberSelection(window);
      if (w->kind == kModelWindowKind) {
        ClearPickList(window, gWindowRecords[window].pickList, 1);
        DeselectAllLights(window, 1);
        if (!gToolInputActive) ShowToolPrompt(1, -2);
      }
      UpdateSelectionMenuItems();
      break;
    case 20:
    case 21: {
      if (!w) break;
      SetUndoNameForTool(window, static_cast<std::int16_t>(item == 20 ? -20 : -21));
      RememberSelection(window);
      // The project is marked modified and the redo journal cleared just when something was
      // cleared, so a choice without effect keeps the steps that could be redone.
      if (ClearObjectsByGhosting(window, 1, item == 21 ? 1 : 0, 1)) {
        WindowRecord& r = gWindowRecords[window];
        SetProjectModified(&r);
        ClearPickList(window, r.pickList, 0);
        if (gToolInputActive) gToolInputInterrupt = 1;
        UpdateSelectionMenuItems();
        ClearRedoJournal();
        ShowActiveToolTitle();
        RefreshListPalette(kGroupsListPalette);
      }
      break;
    }
    case 22:
      if (!w) break;
      w->hideGhosted = w->hideGhosted ? 0 : 1;
      if (w->window) {
        GrafPtr saved = CurrentPort();
        // The window's port is made current for the invalidation and the earlier port restored, so
        // code that runs after the command draws where it did before.
        SetPort(w->window);
        InvalidateViewRect(w->redrawBuffer, &w->drawingRect);
        SetPort(saved);
      }
      break;
    case 24:
      RunDialog(2930);
      UpdatePasteItems();
      break;
    case 25:
      RunDialog(2926);
      break;
    case 26:
      RunDialog(2940);
      break;
    default:
      break;
  }
  // After undo, redo, redo all and replay, the Undo and Redo item texts are taken from the names
  // the step left in undoNames. The record is reached again through the slot, not through w.
  if (item >= 1 && item <= 4 && ValidSlot(window) && gWindowRecords[window].undoNames) {
    const std::uint8_t* names = gWindowRecords[window].undoNames;
    SetUndoMenuText(window, names[kUndoName]);
    SetRedoMenuText(window, names[kRedoName]);
    RefreshListPalette(kGroupsListPalette);
    MarkPickedGroupNodes(window);
    // A tool waiting for its operands asks again from its first step: the step may have
    // taken or given back what was picked.
    ShowToolPrompt(gToolInputActive ? -2 : 1, -2);
    SpinBusyCursor(2);
  }
  // The pick changed under a tool waiting for its operands: it asks again from its first
  // step, as after Deselect.
  const bool pickChanged = item == 7 || item == 9 || item == 10 || item == 15 || item == 18;
  if (pickChanged && w && !gToolInputActive) ShowToolPrompt(1, -2);
  UpdateEditMenuForObjects();
  if (item >= 7 && item <= 10) SpinBusyCursor(2);
}

// Returns 0 just when closing all windows was refused or failed part-way, and 1 in the other
// cases, also when a running tool turned the command away. A caller can therefore tell whether it
// may go on.
std::int16_t DoWindowsMenu(std::int16_t item) {
  // The toggle items 10 to 15 run even while a tool takes input; the others interrupt it.
  if (gToolInputActive && !(item >= 10 && item <= 15)) {
    gToolInputInterrupt = 1;
    return 1;
  }
  switch (item) {
    case 1:
      NewWindowOnProject();
      break;
    case 4:
      if (gCurrentWindow >= 0) {
        CloseDocumentWindow(gCurrentWindow);
        UpdateColorsPalette();
        InvalidateChangedStripPalettes(-1, -1);
        if (gToolInputActive) gToolInputInterrupt = 1;
        ResetUnitFormatWithoutWindow();
      }
      break;
    case 5:
      // The loop depends on CloseDocumentWindow moving gCurrentWindow on to another window, and to
      // a negative value after the last one. Windows closed before a refusal stay closed.
      while (gCurrentWindow >= 0) {
        std::int16_t slot = gCurrentWindow;
        if (!ConfirmCloseProject(slot)) return 0;
        // The project's answer holds for each of its windows.
        if (gWindowRecords[slot].modified) *gWindowRecords[slot].modified = 0;
        if (!CloseDocumentWindow(slot)) return 0;
      }
      UpdateColorsPalette();
      InvalidateChangedStripPalettes(-1, -1);
      ResetUnitFormatWithoutWindow();
      return 1;
    case 7:
      if (gCurrentWindow >= 0) SaveNamedView(gCurrentWindow);
      break;
    case 8:
      OpenViewsDialog();
      break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      DoWindowsToggleItem(gCurrentWindow, kWindowsMenu, 9, item);
      break;
    default:
      // The window names start at item 17, so item 20 stands for gWindowsMenuSlots[3]. Items past
      // gWindowsMenuCount are ignored.
      if (item >= kFirstWindowItem && item - kFirstWindowItem < gWindowsMenuCount) {
        std::int16_t slot = gWindowsMenuSlots[item - kFirstWindowItem];
        if (slot != gCurrentWindow) MakeWindowCurrent(slot, 0);
      }
      break;
  }
  return 1;
}

void DoTileWindowsMenu(std::int16_t item) {
  if (gCurrentWindow < 0) return;
  if (gToolInputActive) {
    gToolInputInterrupt = 1;
    return;
  }
  // Kept because MakeWindowCurrent and NewWindowOnProject change gCurrentWindow during the
  // command.
  std::int16_t current = gCurrentWindow;
  switch (item) {
    case 1: {
      // Four free slots are asked for at the start, so a shortage is told before the first tile is
      // made.
      if (!HasFreeWindowSlots(4)) {
        ReportMemoryError(-100, 4);
        return;
      }
      Rect quadrants[4];
      TileQuadrants(quadrants);
      double scale = gWindowRecords[current].displayScale;
      std::vector<std::int16_t> tiles;
      for (std::int16_t t = 1; t <= 4; ++t) {
        // Each tile is made from the window the command came from, which this brings forward.
        MakeWindowCurrent(current, 0);
        // A window that could not be made was told by NewWindowOnProject, once.
        std::int16_t slot = NewWindowOnProject();
        if (slot < 0) break;
        tiles.push_back(slot);
        WindowRecord& w = gWindowRecords[slot];
        w.tilePosition = t;
        w.displayScale = scale;
        w.projectionKind = 0;
        SizeTileWindow(slot, quadrants[t - 1]);
        CentreViewRectOnDrawingRect(&gWindowRecords[slot]);
        if (t <= 3) {
          // Tile 1 gets standard projection 1, tile 2 gets 6 and tile 3 gets 3.
          // SetStandardProjection takes no slot; NewWindowOnProject has just made the new tile the
          // current window.
          SetStandardProjection(t == 1 ? 1 : t == 2 ? 6 : 3);
        } else if (gWindowRecords[current].standardView >= 0) {
          // Tile 4 shares the current window's view unless that is a standard one.
          DoViewMenu(1);
        }
        // Built after the scale, size and projection are set, since the matrices have to match
        // their final values.
        BuildViewMatrices(&gWindowRecords[slot]);
        gWindowRecords[slot].recomputeDisplay = 1;
      }
      // The tiles in front of that window, in their order; the last made stays current.
      for (std::int16_t slot : tiles) {
        MakeWindowCurrent(slot, 0);
        if (gWindowRecords[slot].window) BringDocumentWindowForward(gWindowRecords[slot].window);
      }
      RebuildWindowsMenu();
      InvalidateChangedStripPalettes(-1, -1);
      break;
    }
    case 2: {
      // The tiles are listed first: the current window may be one of them, and once it is
      // closed it no longer tells which project the others belong to.
      std::vector<std::int16_t> tiles;
      for (std::int16_t s = kFirstDocumentSlot; s <= gHighestWindowSlot && s < gWindowSlotCount; ++s)
        if (gWindowRecords[s].slotState == kSlotShown && gWindowRecords[s].tilePosition && IsWindowOfProject(current, s))
          tiles.push_back(s);
      for (std::int16_t s : tiles) {
        // The list was made before the first close, so the state is tested again for each tile.
        if (gWindowRecords[s].slotState != kSlotShown) continue;
        MakeWindowCurrent(s, 0);
        CloseDocumentWindow(s);
      }
      // With no tile to close, the command becomes File item 6 and closes the whole project,
      // asking first if it is modified. That path refreshes the palettes itself, hence the return.
      if (tiles.empty()) {
        DoFileMenu(6);
        return;
      }
      UpdateColorsPalette();
      InvalidateChangedStripPalettes(-1, -1);
      if (gToolInputActive) gToolInputInterrupt = 1;
      break;
    }
    case 3: {
      Rect quadrants[4];
      // Worked out once from the window that is current now, so the tiles line up on that window's
      // screen.
      TileQuadrants(quadrants);
      GrafPtr saved = CurrentPort();
      for (std::int16_t s = kFirstDocumentSlot; s <= gHighestWindowSlot && s < gWindowSlotCount; ++s) {
        WindowRecord& w = gWindowRecords[s];
        if (w.slotState != kSlotShown || w.tilePosition < 1 || w.tilePosition > 4 || !IsWindowOfProject(current, s))
          continue;
        // The view is stored under a scratch name before the window changes size, applied again at
        // the new size and then deleted, so the tile keeps what it showed. A negative result means
        // it was not stored, and the tile is just resized.
        const std::int16_t scratch = WriteNamedView(s, w.namedViews, -1, "$$$ScratchVIEW$$$");
        SizeTileWindow(s, quadrants[w.tilePosition - 1]);
        if (scratch >= 0) {
          // This is the selected entry of the view list, put back after the scratch entry is gone.
          // Inside the block it hides the slot variable of the same name.
          const std::int16_t current = w.namedViews->currentItem;
          ApplyNamedView(s, w.namedViews, scratch);
          DeleteNamedView(s, scratch);
          w.namedViews->currentItem = current;
        }
        BuildViewMatrices(&gWindowRecords[s]);
        MarkWindowRedraw(s);
        gWindowRecords[s].recomputeDisplay = 1;
        if (gWindowRecords[s].window) {
          SetPort(gWindowRecords[s].window);
          InvalidateViewRect(gWindowRecords[s].redrawBuffer, &gWindowRecords[s].drawingRect);
        }
      }
      MakeWindowCurrent(current, 0);
      SetPort(saved);
      break;
    }
    case 4: {
      // Indexed by tile position less one, with -1 for a missing tile. If two windows have the
      // same position, the higher slot wins.
      std::int16_t tiles[4] = {-1, -1, -1, -1};
      for (std::int16_t s = kFirstDocumentSlot; s <= gHighestWindowSlot && s < gWindowSlotCount; ++s) {
        const WindowRecord& w = gWindowRecords[s];
        if (w.slotState == kSlotShown && w.tilePosition >= 1 && w.tilePosition <= 4 && IsWindowOfProject(current, s))
          tiles[w.tilePosition - 1] = s;
      }
      int present = (tiles[0] >= 0) + (tiles[1] >= 0) + (tiles[2] >= 0) + (tiles[3] >= 0);
      // Needs all four tiles, or three with the bottom-left one missing. Positions 1, 3 and 4 are
      // aligned; positions 1, 2 and 3 are not.
      if (present == 4 || (present == 3 && tiles[1] < 0)) AlignTileViews(tiles);
      break;
    }
    default:
      break;
  }
}

// Returns 0 to give up, 1 to open the file under its own name and 2 to open it under the title
// written to newName, which is left alone in the other cases. Just the first matching window is
// asked about.
std::int16_t CheckProjectAlreadyOpen(std::int16_t folder, const unsigned char* name, unsigned char* newName) {
  for (std::int16_t s = kFirstDocumentSlot; gWindowRecords && s <= gHighestWindowSlot && s < gWindowSlotCount; ++s) {
    const WindowRecord& w = gWindowRecords[s];
    if (w.slotState != kSlotShown || !w.hasFile || !*w.hasFile || !w.title) continue;
    const WindowTitleRecord* t = TitleRecordOf(w);
    // The length byte is compared first, so memcmp runs over names of equal length. The match is
    // exact, upper and lower case included.
    if (t->folder != folder || t->name[0] != name[0] || std::memcmp(t->name + 1, name + 1, name[0]) != 0) continue;
    char path[kFullPathLimit + 1] = {};
    GetWorkingDirPath(path, folder);
    SetTexts(PascalText(name), path);
    std::int16_t answer = ShowAlert(kProjectOpenAlert, 1);
    if (answer == 2) return 1;
    if (answer != 4) return 0;
    std::string text = PascalText(name);
    std::string format = ListText(2048, 10);
    char prompt[512];
    std::snprintf(prompt, sizeof prompt, format.empty() ? "Open \"%s\" As :" : format.c_str(), text.c_str());
    std::size_t dot = text.rfind('.');
    // The added text goes in front of the extension: "House.kvq" with a list text of "B" becomes
    // "House B.kvq", and "House" becomes "House B".
    std::string proposal = (dot == std::string::npos ? text : text.substr(0, dot)) + " " + ListText(2048, 95) +
                           (dot == std::string::npos ? "" : text.substr(dot));
    SetTexts(prompt, "");
    // The name dialog shows the proposal and leaves what the user typed in the prompted name.
    CToPascalString(proposal.c_str(), gPromptedName);
    const std::int32_t result = RunDialog(2919);
    EmptyParamTexts();
    char typed[256];
    PascalToCString(gPromptedName, typed);
    TrimBlanks(typed);
    // Cancel, or a name that is empty once its blanks are trimmed, gives up the opening.
    if (result != ok || typed[0] == 0) return 0;
    // A title typed without an extension keeps the file's, as the proposal did.
    std::string title = typed;
    if (title.find('.') == std::string::npos && dot != std::string::npos) title += text.substr(dot);
    // The cut follows the added extension, so the extension counts toward the 31 characters.
    // "Barn" typed for "House.kvq" becomes "Barn.kvq".
    if (title.size() > 31) title.resize(31);
    CToPascalString(title.c_str(), newName);
    return 2;
  }
  return 1;
}

namespace {

// A project whose windows could not all be opened: every window of its ring is closed
// as the user would close it, and the window current before the open is current again
// (or none, with the menus of that state).
void CloseNewProjectRing(std::int16_t first, std::int16_t previous) {
  // The slots are collected first because closing a window changes the links the walk follows.
  // They are then closed from the last to the first.
  std::vector<std::int16_t> ring;
  std::int16_t s = first;
  for (std::int16_t n = 0; n < gWindowSlotCount && ValidSlot(s); ++n) {
    ring.push_back(s);
    s = gWindowRecords[s].nextWindow;
    if (s == first) break;
  }
  // Nothing of it was changed by the user: closing asks nothing.
  if (gWindowRecords[first].modified) *gWindowRecords[first].modified = 0;
  for (auto it = ring.rbegin(); it != ring.rend(); ++it) CloseDocumentWindow(*it);
  if (ValidSlot(previous) && previous != first && gWindowRecords[previous].slotState == kSlotShown &&
      gWindowRecords[previous].window) {
    if (gCurrentWindow != previous) MakeWindowCurrent(previous, 0);
  } else {
    if (gCurrentWindow >= 0) MakeWindowCurrent(-1, 0);
    gCurrentWindow = -1;
    SetMenusForWindowState(0);
  }
  RebuildWindowsMenu();
}

}  // namespace

// Returns -1 when no window could be made. A file that was declined or not read gives 0 as long as
// another window is current, and -1 with no window open, so 0 does not prove that the project was
// opened.
std::int16_t OpenDocument(std::int16_t folder, const unsigned char* name, std::int16_t kind) {
  std::int16_t hadCurrent = gCurrentWindow;
  SetCurrentFolder(folder);
  std::int16_t slot = FindFreeWindowSlot();
  if (slot < 0) {
    ReportMemoryError(-100, 1);
    return -1;
  }
  // The kind -1 stands for a kind not yet known. If reading leaves it so, the window becomes a
  // model window below.
  if (InitWindowRecord(slot, -1) != 0) return -1;
  // The record and the windows the reader linked into the ring go, the slot last.
  auto discard = [slot] {
    WindowRecord& w = gWindowRecords[slot];
    // The other windows of the ring are detached first, each next link being read before its
    // detach. The slot is then linked to itself, so FreeWindowRecord meets a ring of one, and its
    // links are set to -1 at the end.
    std::int16_t s = w.nextWindow;
    for (std::int16_t n = 0; n < gWindowSlotCount && ValidSlot(s) && s != slot; ++n) {
      std::int16_t next = gWindowRecords[s].nextWindow;
      DetachProjectWindow(s);
      s = next;
    }
    gWindowRecords[slot].nextWindow = gWindowRecords[slot].previousWindow = slot;
    FreeWindowRecord(slot);
    gWindowRecords[slot].nextWindow = gWindowRecords[slot].previousWindow = -1;
  };
  unsigned char newTitle[256] = {0};
  std::int16_t allow = 0;
  bool read = false;
  // Memory refused part-way through the read or the opening of the windows leaves none
  // of the project behind; the refusal is told where the command runs.
  try {
    allow = CheckProjectAlreadyOpen(folder, name, newTitle);
    if (allow) {
      WindowRecord& w = gWindowRecords[slot];
      WindowTitleRecord* title = TitleRecordOf(w);
      title->folder = folder;
      CopyPascalString(title->name, name);
      w.slotState = kSlotHidden;
      if (kind == kProjectFileKind) {
        *w.hasFile = 1;
        read = ReadProjectFile(slot, title, 2, 0) != 0;
      }
    }
  } catch (const std::bad_alloc&) {
    discard();
    RebuildWindowsMenu();
    throw;
  }
  // Reached when the user declined, when the kind is not a project and when reading failed; in
  // each case the slot and its linked windows are given back.
  if (!read) {
    discard();
    RebuildWindowsMenu();
    if (gCurrentWindow < 0) {
      SetMenusForWindowState(0);
      return -1;
    }
    return 0;
  }
  try {
    WindowRecord& first = gWindowRecords[slot];
    // The new title goes in after the read, because ReadProjectFile was handed this title record
    // with the file's own name in it.
    if (allow == 2) CopyPascalString(TitleRecordOf(first)->name, newTitle);
    bool defaulted = first.kind == -1;
    if (defaulted) first.kind = kModelWindowKind;
    std::int16_t s = slot;
    for (std::int16_t n = 0; n < gWindowSlotCount && ValidSlot(s); ++n) {
      // Read before the window is opened. The walk ends when the next link is the first slot or
      // the window itself, or when it is no valid slot.
      std::int16_t next = gWindowRecords[s].nextWindow;
      if (OpenDocumentWindow(s) != 0) {
        CloseNewProjectRing(slot, hadCurrent);
        return -1;
      }
      WindowRecord& w = gWindowRecords[s];
      UpdateWindowTitle(s);
      w.recomputeDisplay = 2;
      ShowWindow(w.window);
      InitWindowStripState(s);
      MakeWindowCurrent(s, 0);
      ReportUnderlayLoadError(WindowUnderlay(gWindowRecords[s].underlay),
                              LoadUnderlay(&gWindowRecords[s], gWindowRecords[s].underlay, 0));
      if (next == slot || next == s) break;
      s = next;
    }
    SetPort(gWindowRecords[slot].window);
    UpdatePaletteClipRegion();
    // hadCurrent was taken before the loop made the new windows current, so it still tells whether
    // the menus were in their no-window state.
    if (hadCurrent < 0) SetMenusForWindowState(1);
    gCurrentUnitFormat = gWindowRecords[slot].unitFormat ? gWindowRecords[slot].unitFormat : &gDefaultUnitFormat;
    if (defaulted && gWindowRecords[slot].kind == kSecondWindowKind) SetStandardProjection(1);
  } catch (const std::bad_alloc&) {
    CloseNewProjectRing(slot, hadCurrent);
    throw;
  }
  SpinBusyCursor(2);
  return 0;
}

// Returns 0 when saved, 1 when the user cancelled the dialog, -1 for a slot without a project
// title, and otherwise the error of SaveProjectToFile. Callers that go on to close must accept
// just 0. The dialog comes up for Save As and for a project that has no file yet.
std::int16_t SaveProject(std::int16_t slot, bool askName) {
  if (!ValidSlot(slot) || !gWindowRecords[slot].title) return -1;
  WindowRecord* w = &gWindowRecords[slot];
  WindowTitleRecord* title = TitleRecordOf(*w);
  std::int16_t folder = title->folder;
  unsigned char name[256];
  CopyPascalString(name, title->name);
  if (askName || !w->hasFile || !*w->hasFile) {
    std::string proposal = PascalText(name);
    if (!HasExtension(name, ".kvq")) proposal += ".kvq";
    unsigned char defaultName[256];
    CToPascalString(proposal.c_str(), defaultName);
    unsigned char prompt[256];
    CToPascalString("Save Project As:", prompt);
    SFReply reply{};
    SetCursorKind(0);
    // The dialog offers the project type, whatever an earlier dialog offered.
    gCurrentFileTypeRow = FindRowById(kProjectFileTypeId);
    BuildFileDialogFilter(0, gCurrentFileTypeRow);
    SFPPutFile(Point{80, 80}, prompt, defaultName, nullptr, &reply);
    if (!reply.good || reply.fName[0] == 0) return 1;
    folder = reply.vRefNum;
    CopyPascalString(name, reply.fName);
    // The extension is added just while the length stays within a byte: 251 and 4 make 255, the
    // longest Pascal string. No terminator is written, since the length byte marks the end.
    if (!HasExtension(name, ".kvq") && name[0] <= 251) {
      std::memcpy(name + 1 + name[0], ".kvq", 4);
      name[0] = static_cast<unsigned char>(name[0] + 4);
    }
  }
  // The save reports its own failures; the old file stays as it was.
  std::int16_t err = SaveProjectToFile(slot, folder, name);
  if (err != 0) return err;
  // Folder and name are taken over after a successful save, so a failed Save As leaves the project
  // tied to its earlier file.
  w = &gWindowRecords[slot];
  title = TitleRecordOf(*w);
  title->folder = folder;
  CopyPascalString(title->name, name);
  *w->hasFile = 1;
  ClearProjectModified(w);
  // The name appears in the title of each window of the ring and in the Windows menu, so these are
  // refreshed together.
  RetitleProject(slot);
  return 0;
}

// Returns 1 when the project may be closed and 0 when it must stay open. An unmodified project, or
// a slot that is not valid, agrees without asking. After Discard the modified flag is still set,
// which is why the callers clear it themselves.
std::int16_t ConfirmCloseProject(std::int16_t slot) {
  if (!ValidSlot(slot)) return 1;
  const WindowRecord& w = gWindowRecords[slot];
  if (!w.modified || !*w.modified) return 1;
  std::string name = w.title ? PascalText(TitleRecordOf(w)->name) : "";
  SetTexts(name, "");
  SetCursorKind(0);
  switch (ShowAlert(kSaveChangesAlert, 1)) {
    case kSaveChangesSave:
      // A save that failed or was cancelled in its dialog counts as a refusal, so the changes are
      // not lost with the window.
      return SaveProject(slot, false) == 0 ? 1 : 0;
    case kSaveChangesDiscard:
      return 1;
    // An answer other than Save or Discard keeps the project open.
    default:
      return 0;
  }
}
