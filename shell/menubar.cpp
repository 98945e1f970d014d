/*
 * Builds the frame window's menu bar from menu resources and keeps item states, check marks and
 * texts in step with the current window, its selection, its scale and the palettes. SetUpMenuBar
 * has to run first, as the other functions work on the handles it stores in gMenuHandles. The
 * Windows, Heights and Palettes menus are refilled by loading a fresh copy and swapping it into
 * the bar, so a handle to one of them is stale after its rebuild. The state functions first switch
 * whole menus or ranges, then narrow single items, so the order of their calls decides the result.
 * Lower layers reach the update functions through the table that InstallMenuUpdates fills.
 */
#include "shell/menubar.h"

#include "display/scene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <new>
#include <string>

#include "base/busy.h"
#include "base/errors.h"
#include "base/menuupdates.h"
#include "base/strings.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "display/lights.h"
#include "model/picklist.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "render/kernelstart.h"
#include "render/renderscene.h"
#include "shell/docwindows.h"
#include "shell/startup.h"
#include "shell/viewcommands.h"
#include "toolbox/resources.h"
#include "toolbox/windows.h"
#include "tools/options/toolstate.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"
#include "views/extcursor.h"
#include "views/viewstate.h"

// Owns the menus: a rebuild disposes the handle it replaces, and FreeMenuBar disposes the rest.
// Entries 0 to 7 are the titles of the bar in their order from the left; submenus use other
// entries.
MenuHandle gMenuHandles[kMenuHandleCount] = {};
std::int16_t gPalettesMenuCount = 0;
// Entry i is the floating palette of menu item i + 1; entries from gPalettesMenuCount on are
// leftovers.
std::int16_t gPalettesMenuPalettes[kMaxMenuItems] = {};
std::int16_t gWindowsMenuCount = 0;
// Entry i is the window slot behind item kFirstWindowItem + i, valid below gWindowsMenuCount. It
// is sorted together with the titles, so slots do not stand in rising order.
std::int16_t gWindowsMenuSlots[kWindowsMenuSlotsSize] = {};
// Also selects the text of the Palettes menu's last item: string 19 of list 1024 while hidden, 18
// otherwise.
std::uint8_t gPalettesHidden = 0;

namespace {

void SetItemText(MenuHandle menu, std::int16_t item, const std::string& text) {
  // A Pascal string: one length byte, then at most 255 characters.
  unsigned char p[256];
  CToPascalString(text.c_str(), p);
  SetMenuItemText(menu, item, p);
}

std::string ListText(std::int16_t list, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, list, index);
  // The length comes from byte 0 and the characters start at byte 1, so no terminating zero is
  // relied on.
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Appends an item whose text is set afterwards, so that no character of the text is
// taken for a menu metacharacter (a window named "a;b" stays one item).
void AppendTextItem(MenuHandle menu, const std::string& text) {
  static const unsigned char kPlaceholder[] = {1, 'x'};
  AppendMenu(menu, kPlaceholder);
  // The item just appended is the last one, so the count is its number.
  SetItemText(menu, CountMItems(menu), text);
}

void AppendSeparator(MenuHandle menu) {
  // Passed straight to AppendMenu, unlike a text item, because here the hyphen is meant to be read
  // as the mark of a dividing line.
  static const unsigned char kSeparator[] = {1, '-'};
  AppendMenu(menu, kSeparator);
}

// Sets every listed item one way or the other, so a caller passes its condition and needs no
// second call for the opposite case.
void EnableItems(MenuHandle menu, std::initializer_list<std::int16_t> items, bool enable) {
  for (std::int16_t item : items) {
    if (enable)
      EnableItem(menu, item);
    else
      DisableItem(menu, item);
  }
}

// A menu disabled as a whole greys its title in the bar too, so that it does not open;
// enabling it as a whole lights the title again.
void EnableMenuTitle(MenuHandle menu, bool enable) {
  win32::HMENU bar = gFrameWindow ? win32::GetMenu(gFrameWindow) : nullptr;
  win32::HMENU list = MenuItemList(menu);
  if (!bar || !list) return;
  // The bar knows its titles by position only, so the right one is found by comparing popup
  // handles; a menu that is not in the bar changes nothing.
  for (int i = 0; i < win32::GetMenuItemCount(bar); ++i)
    if (win32::GetSubMenu(bar, i) == list)
      win32::EnableMenuItem(bar, static_cast<win32::UINT>(i),
                            win32::MF_BYPOSITION | (enable ? win32::MF_ENABLED : win32::MF_GRAYED));
}

// Commands that have no handler stay disabled whatever enables their menu: File > New
// [Draft], New Pictar Set, Revert to Saved, Import..., Page Setup..., Plot/Print Setup...,
// Page Preview..., Print... and Windows > New Draft Window.
void DisableUnhandledItems() {
  // Has to run after any step that enables File or Windows items, since those steps may include
  // the ones listed here.
  if (MenuHandle file = gMenuHandles[kFileMenuIndex])
    for (std::int16_t item : {2, 3, 9, 11, 14, 15, 16, 17}) DisableItem(file, item);
  if (MenuHandle windows = gMenuHandles[kWindowsMenuIndex]) DisableItem(windows, 2);
}

// Both ends are included; a range whose last is below its first does nothing.
void EnableRange(MenuHandle menu, std::int16_t first, std::int16_t last, bool enable) {
  for (std::int16_t item = first; item <= last; ++item) {
    if (enable)
      EnableItem(menu, item);
    else
      DisableItem(menu, item);
  }
}

// Null when there is no window table or the current slot lies outside it; callers have to test for
// that before they read the record.
WindowRecord* CurrentRecord() {
  if (!gWindowRecords || gCurrentWindow < 0 || gCurrentWindow >= gWindowSlotCount) return nullptr;
  return &gWindowRecords[gCurrentWindow];
}

// False also when no unit format is set, so English units are the fallback.
bool CurrentIsMetric() { return gCurrentUnitFormat && gCurrentUnitFormat->unitType == kMetricUnits; }

std::string TrimmedLength(double value) {
  char text[256];
  FormatLength(value, text, 0);
  TrimBlanks(text);
  return text;
}

// Hangs the submenu under the item: the hierarchical command character and the id as the mark.
void HangSubmenu(MenuHandle menu, std::int16_t item, std::int16_t submenu) {
  // With this command character the mark is read as a submenu id instead of a check mark. Setting
  // the command back to 0 undoes the link.
  SetItemCmd(menu, item, hMenuCmd);
  SetItemMark(menu, item, submenu);
}

// A bar menu loaded again from its resource and filled, made whole before the old one
// leaves the bar: memory refused on the way leaves the old one there and is told once.
// False then.
template <class Fill>
bool ReplaceBarMenu(int index, std::int16_t id, std::int16_t before, Fill fill) {
  MenuHandle old = gMenuHandles[index];
  // Relies on GetMenu giving a handle apart from the old one: after the swap the old handle is
  // disposed while the new one stays in use.
  MenuHandle menu = GetMenu(id);
  bool made = menu != nullptr;
  if (made) {
    try {
      fill(menu);
    } catch (const std::bad_alloc&) {
      made = false;
    }
  }
  if (made) {
    // Both menus carry the same id, so the old one has to leave the bar before the new one enters.
    // It is only taken out here, not disposed, so that it can still be put back.
    if (old) DeleteMenu(id);
    // Preset to a failure, so that an exception out of InsertMenu takes the same way back as an
    // error code.
    std::int16_t err = memFullErr;
    try {
      err = InsertMenu(menu, before);
    } catch (const std::bad_alloc&) {
      DeleteMenu(id);  // installed part-way: its record and title go
    }
    if (err == 0) {
      if (old) DisposeMenu(old);
      gMenuHandles[index] = menu;
      return true;
    }
    // The new one could not be installed: the old one goes back in its place.
    try {
      if (old) InsertMenu(old, before);
    } catch (const std::bad_alloc&) {
    }
  }
  // Reached by failures only. The menu is null if the resource could not be loaded, and partly
  // filled if memory ran out in fill.
  if (menu) DisposeMenu(menu);
  ReportMemoryError(-1, 0);
  return false;
}

// Start-up: a menu of the bar that cannot be installed ends the program, as one that
// cannot be loaded does.
void InstallAtStart(MenuHandle menu, std::int16_t before) {
  if (!menu || InsertMenu(menu, before) != 0) FatalError(-1, memFullErr);
}

}  // namespace

void SetUpMenuBar() {
  std::memset(gMenuHandles, 0, sizeof gMenuHandles);
  // The position in this table becomes the index in gMenuHandles, so the order has to agree with
  // the bar menus' index constants as well as with the order on screen.
  static constexpr std::int16_t kBarMenus[8] = {kFileMenu,     kEditMenuId,   kWindowsMenu, kHeightsMenu,
                                                kViewMenu,     kDisplayMenu,  kOptionsMenu, kPalettesMenu};
  for (int i = 0; i < 8; ++i) {
    gMenuHandles[i] = GetMenu(kBarMenus[i]);
    // 0 puts each menu after those already in the bar, which gives the table's order from left to
    // right.
    InstallAtStart(gMenuHandles[i], 0);
  }
  static constexpr struct {
    int index;
    std::int16_t id;
  } kSubmenus[5] = {{kProjectionsMenuIndex, kProjectionsMenu},
                    {kModelingOptionsMenuIndex, kModelingOptionsMenu},
                    {kTileWindowsMenuIndex, kTileWindowsMenu},
                    {kSymbolsMenuIndex, kSymbolsMenu},
                    {kAttributesMenuIndex, kAttributesMenu}};
  for (const auto& s : kSubmenus) {
    gMenuHandles[s.index] = GetMenu(s.id);
    // -1 installs the menu as a submenu, without a title in the bar.
    InstallAtStart(gMenuHandles[s.index], -1);
  }
  // FreeMenuBar clears these same item numbers, and RebuildWindowsMenu repeats the link at item 3
  // for each new Windows menu; a changed number has to be changed there too.
  HangSubmenu(gMenuHandles[kViewMenuIndex], 14, kProjectionsMenu);
  HangSubmenu(gMenuHandles[kOptionsMenuIndex], 14, kSymbolsMenu);
  HangSubmenu(gMenuHandles[kOptionsMenuIndex], 17, kModelingOptionsMenu);
  HangSubmenu(gMenuHandles[kOptionsMenuIndex], 18, kAttributesMenu);
  HangSubmenu(gMenuHandles[kWindowsMenuIndex], 3, kTileWindowsMenu);
  MenuHandle options = gMenuHandles[kOptionsMenuIndex];
  DisableItem(options, 19);
  char frameClass[256];
  BuildFrameClassName(frameClass);
  AppendTextItem(options, std::string("About ") + frameClass + "...");
  // Windows shows the text after the tab right-aligned as the shortcut.
  SetItemText(gMenuHandles[kFileMenuIndex], 19, "Exit\tCtrl+Q");
  MenuHandle palettes = gMenuHandles[kPalettesMenuIndex];
  if (palettes && CountMItems(palettes) > 0)
    SetItemText(palettes, CountMItems(palettes), ListText(1024, gPalettesHidden ? 19 : 18));
  RedrawFrameWindow();
}

void FreeMenuBar() {
  // The links are cut first, so that no item still refers to a submenu when the menus are taken
  // out and disposed.
  if (gMenuHandles[kViewMenuIndex]) SetItemCmd(gMenuHandles[kViewMenuIndex], 14, 0);
  if (MenuHandle options = gMenuHandles[kOptionsMenuIndex])
    for (std::int16_t item : {14, 17, 18, 27}) SetItemCmd(options, item, 0);
  if (gMenuHandles[kWindowsMenuIndex]) SetItemCmd(gMenuHandles[kWindowsMenuIndex], 3, 0);
  // Menus leave the menu list before the loop below disposes them, so the list does not hold a
  // disposed handle.
  for (std::int16_t id : {kAttributesMenu, kSymbolsMenu, kTileWindowsMenu, kModelingOptionsMenu, kProjectionsMenu,
                          kPalettesMenu, kOptionsMenu, kDisplayMenu, kViewMenu, kHeightsMenu, kWindowsMenu,
                          kEditMenuId, kFileMenu})
    DeleteMenu(id);
  for (MenuHandle& menu : gMenuHandles) {
    if (menu) DisposeMenu(menu);
    // Cleared so that later calls which test their handle do nothing, and a second FreeMenuBar has
    // nothing to dispose.
    menu = nullptr;
  }
}

void SetMenusForWindowState(std::int16_t windowOpen) {
  // Comes first because it replaces the Windows handle; the states set below then fall on the menu
  // that stays in the bar.
  RebuildWindowsMenu();
  if (windowOpen == 1) {
    for (int i = 0; i < 8; ++i)
      if (gMenuHandles[i]) {
        // Item 0 stands for the menu as a whole.
        EnableItem(gMenuHandles[i], 0);
        EnableMenuTitle(gMenuHandles[i], true);
      }
    MenuHandle edit = gMenuHandles[kEditMenuIndex];
    // Edit starts from off: SetModelingMenuItems turns 1 and 4 on again if the journal holds a
    // step, and UpdateSelectionMenuItems does so for 7, 8, 10 and 15.
    EnableRange(edit, 1, 4, false);
    EnableRange(edit, 7, 11, false);
    DisableItem(edit, 15);
    SetModelingMenuItems();
    // Every item was enabled above: the items of a pick and of ghosts follow the window
    // that is current now, not whatever the last one left.
    UpdateSelectionMenuItems();
    UpdateEditMenuForObjects();
  } else {
    for (int i = 0; i < 8; ++i)
      if (gMenuHandles[i]) DisableItem(gMenuHandles[i], 0);
    // Turned on again one by one after the whole menu was disabled. DisableUnhandledItems below
    // takes 2 and 3 away again, which leaves 1, 4, 12 and 19.
    EnableItems(gMenuHandles[kFileMenuIndex], {1, 2, 3, 4, 12, 19}, true);
    EnableItem(gMenuHandles[kEditMenuIndex], 26);
    EnableItems(gMenuHandles[kOptionsMenuIndex], {32, 33}, true);
    // File, Edit and Options are not in this list, because they have items that work without a
    // window and their titles must still open.
    for (int i : {kWindowsMenuIndex, kHeightsMenuIndex, kViewMenuIndex, kDisplayMenuIndex, kPalettesMenuIndex})
      EnableMenuTitle(gMenuHandles[i], false);
  }
  DisableUnhandledItems();
  RedrawFrameWindow();
}

// Leaves the Windows menu out of the disabling, so the user can still change to another window.
// The File items that remain are 1, 4 to 8, 12 and 19, once the items without a handler are off.
void SetMenusForOtherWindowKind() {
  RebuildWindowsMenu();
  MenuHandle file = gMenuHandles[kFileMenuIndex];
  DisableItem(file, 0);
  EnableItems(file, {1, 2, 3, 4, 5, 6, 7, 8, 12, 19}, true);
  DisableItem(gMenuHandles[kEditMenuIndex], 0);
  for (int i : {kHeightsMenuIndex, kViewMenuIndex, kDisplayMenuIndex, kOptionsMenuIndex, kPalettesMenuIndex})
    if (gMenuHandles[i]) DisableItem(gMenuHandles[i], 0);
  DisableUnhandledItems();
  RedrawFrameWindow();
}

// Puts texts and items into their state for a model window. It does not look at the selection or
// at ghosts, so SetMenusForWindowState calls the functions for those afterwards.
void SetModelingMenuItems() {
  EnableItem(gMenuHandles[kHeightsMenuIndex], 0);
  EnableItem(gMenuHandles[kViewMenuIndex], 0);
  MenuHandle edit = gMenuHandles[kEditMenuIndex];
  SetItemText(edit, 11, ListText(1024, 4));
  DisableItem(edit, 13);
  MenuHandle display = gMenuHandles[kDisplayMenuIndex];
  SetItemText(display, 6, ListText(1024, 5) + "\tCtrl+W");
  EnableRange(display, 7, 11, true);
  MenuHandle options = gMenuHandles[kOptionsMenuIndex];
  // This range includes item 19, which is disabled again further down; that later call has to stay
  // after this one.
  EnableRange(options, 17, 25, true);
  EnableRange(options, 27, 30, false);
  EnableItem(gMenuHandles[kWindowsMenuIndex], 3);
  const WindowRecord* w = CurrentRecord();
  // The value is an index, so 0 already means one step; a missing record or pointer or a negative
  // value means none.
  bool hasStep = w && w->journalNewest && *w->journalNewest >= 0;
  EnableItems(edit, {1, 4}, hasStep);
  RebuildPalettesMenu(kModelWindowKind);
  DisableItem(options, 19);
  RedrawFrameWindow();
  unsigned char name[256];
  GetIndString(name, 1024, 6);
  SetToolPaletteName(0, name);
}

void RebuildPalettesMenu(std::int16_t kind) {
  // Which floating palette each position shows, by window kind (-1 none).
  static constexpr std::int16_t kModel[15] = {-1, 1, -1, 6, 11, -1, -1, 4, 7, 9, 2, 12, 10, 8, -1};
  static constexpr std::int16_t kSecond[15] = {3, 1, 5, 6, -1, -1, -1, -1, -1, -1, 2, -1, 10, 8, -1};
  static constexpr std::int16_t kOther[15] = {-1, 1, -1, 6, -1, -1, -1, -1, -1, -1, 2, -1, 10, 8, -1};
  const std::int16_t* table = kind == kModelWindowKind ? kModel : kind == kSecondWindowKind ? kSecond : kOther;
  // Collected locally and copied to the globals only after the swap, so that a refused rebuild
  // leaves the list agreeing with the old menu.
  std::int16_t palettes[15];
  std::int16_t count = 0;
  const bool replaced = ReplaceBarMenu(kPalettesMenuIndex, kPalettesMenu, 0, [&](MenuHandle menu) {
    for (int position = 0; position < 15; ++position) {
      std::int16_t palette = table[position];
      if (palette < 0) continue;
      unsigned char name[256];
      GetFloatingPaletteName(palette, name);
      AppendTextItem(menu, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
      palettes[count++] = palette;
    }
    AppendSeparator(menu);
    AppendTextItem(menu, ListText(1024, gPalettesHidden ? 19 : 18));
  });
  // Refused, the menu in the bar keeps the palettes it lists.
  if (!replaced) return;
  std::copy(palettes, palettes + count, gPalettesMenuPalettes);
  gPalettesMenuCount = count;
  UpdatePalettesMenuChecks();
}

void InstallMenuUpdates() {
  // Designated initializers must stand in the order in which the members are declared.
  gMenuUpdates.Install({.updatePalettesMenuChecks = UpdatePalettesMenuChecks,
                        .rebuildHeightsMenu = RebuildHeightsMenu,
                        .updateDisplayScaleItems = UpdateDisplayScaleItems,
                        .updateRenderMenuItems = UpdateRenderMenuItems,
                        .updateSelectionMenuItems = UpdateSelectionMenuItems,
                        .updateViewMenuItems = UpdateViewMenuItems,
                        .updatePlaneMenus = UpdatePlaneMenus});
}

void UpdatePalettesMenuChecks() {
  MenuHandle menu = gMenuHandles[kPalettesMenuIndex];
  if (!menu) return;
  for (std::int16_t i = 0; i < gPalettesMenuCount; ++i) {
    std::int16_t palette = gPalettesMenuPalettes[i];
    // A palette whose window has not been made counts as not shown.
    bool shown = gFloatingPalettes && gFloatingPalettes[palette].window &&
                 win32::IsWindowVisible(gFloatingPalettes[palette].window);
    CheckItem(menu, static_cast<std::int16_t>(i + 1), shown);
  }
}

void RebuildWindowsMenu() {
  // The new menu is made whole before the old one leaves the bar: memory refused on the
  // way leaves the old one there, without its list of windows (whose slots may be gone),
  // and is told; the command that changed the windows is not undone for it.
  MenuHandle old = gMenuHandles[kWindowsMenuIndex];
  // Empties the list of windows in the old menu and sets the count to 0, so that no item leads to
  // a slot that may be gone. Items are deleted from the end, because deleting one renumbers those
  // after it.
  auto keepOld = [old] {
    gWindowsMenuCount = 0;
    if (old)
      for (std::int16_t i = CountMItems(old); i >= kFirstWindowItem; --i) DeleteMenuItem(old, i);
    ReportMemoryError(-1, 0);
  };
  MenuHandle menu = GetMenu(kWindowsMenu);
  if (!menu) {
    keepOld();
    return;
  }
  gWindowsMenuCount = 0;
  try {
    std::string titles[kWindowsMenuSlotsSize];
    for (std::int16_t slot = kFirstDocumentSlot; gWindowRecords && slot <= gHighestWindowSlot && slot < gWindowSlotCount;
         ++slot) {
      const WindowRecord& w = gWindowRecords[slot];
      // Slots below kFirstDocumentSlot are never listed, nor are free slots or records without a
      // window.
      if (w.slotState == kSlotFree || !w.window) continue;
      // Further windows are left out of the menu once the slot array is full.
      if (gWindowsMenuCount >= kWindowsMenuSlotsSize) break;
      unsigned char title[256];
      GetWTitle(w.window, title);
      titles[gWindowsMenuCount].assign(reinterpret_cast<const char*>(title + 1), title[0]);
      gWindowsMenuSlots[gWindowsMenuCount++] = slot;
    }
    // By title, byte by byte.
    for (std::int16_t i = 0; i + 1 < gWindowsMenuCount; ++i)
      for (std::int16_t j = 0; j + 1 < gWindowsMenuCount - i; ++j) {
        // Titles and slots are swapped together, or an item would open another window. Bytes are
        // compared, so "Zoo" comes before "apple"; equal titles keep the order of their slots.
        if (titles[j] > titles[j + 1]) {
          std::swap(titles[j], titles[j + 1]);
          std::swap(gWindowsMenuSlots[j], gWindowsMenuSlots[j + 1]);
        }
      }
    for (std::int16_t i = 0; i < gWindowsMenuCount; ++i) {
      AppendTextItem(menu, titles[i]);
      // Counts on the menu resource supplying the fixed items before kFirstWindowItem, so that
      // title i lands on item kFirstWindowItem + i.
      if (gWindowsMenuSlots[i] == gCurrentWindow) CheckItem(menu, static_cast<std::int16_t>(kFirstWindowItem + i), true);
    }
  } catch (const std::bad_alloc&) {
    DisposeMenu(menu);
    keepOld();
    return;
  }
  if (old) {
    // The tile submenu stays installed and moves to the new menu, so the old one gives up its link
    // before it leaves the bar.
    SetItemCmd(old, 3, 0);
    DeleteMenu(kWindowsMenu);
  }
  // Inserting before Heights keeps the place between Edit and Heights.
  if (InsertMenu(menu, kHeightsMenu) != 0) {
    // The new one could not be installed: the old one goes back in its place.
    DisposeMenu(menu);
    if (old) {
      InsertMenu(old, kHeightsMenu);
      HangSubmenu(old, 3, kTileWindowsMenu);
    }
    keepOld();
    return;
  }
  if (old) DisposeMenu(old);
  gMenuHandles[kWindowsMenuIndex] = menu;
  HangSubmenu(menu, 3, kTileWindowsMenu);
  if (gCurrentWindow < 0) {
    EnableRange(menu, 1, 15, false);
    // Inserted again, the menu keeps its title grey while no window is open.
    EnableMenuTitle(menu, false);
  } else {
    // The tile items live in the submenu, which is not rebuilt here, so their state is brought up
    // to date separately.
    UpdateTileWindowsItems();
  }
  // Base 9 puts the toggles at items 10 and 12 to 15. Without a window this only clears checks and
  // disables item 12, so the range disabled above stays off.
  UpdateWindowsToggleItems(gCurrentWindow, menu, 9);
  DisableUnhandledItems();
}

void UpdateTileWindowsItems() {
  if (gCurrentWindow < 0) return;
  MenuHandle tile = gMenuHandles[kTileWindowsMenuIndex];
  if (!tile) return;
  int tiles = 0;
  std::int16_t s = gCurrentWindow;
  // Follows the nextWindow links from the current window until they return to it or leave the
  // table; the slot count bounds the walk if the links never come back.
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    const WindowRecord& w = gWindowRecords[s];
    if (w.slotState == kSlotShown && w.tilePosition) ++tiles;
    s = w.nextWindow;
    if (s == gCurrentWindow || s < 0 || s >= gWindowSlotCount) break;
  }
  // Item 1 is open only while no shown window has a tile position, items 2 to 4 only while at
  // least one has.
  EnableItems(tile, {1}, tiles == 0);
  EnableItems(tile, {2, 3, 4}, tiles > 0);
}

// The caller gives the menu and the number before its first toggle, so the same checks can serve
// another menu. Without a valid window the flags stay 0 and the view checks are cleared; item base
// + 2 is not touched.
void UpdateWindowsToggleItems(std::int16_t window, MenuHandle menu, std::int16_t base) {
  if (!menu) return;
  std::int16_t flags = 0;
  bool secondKind = false;
  if (gWindowRecords && window >= 0 && window < gWindowSlotCount) {
    flags = gWindowRecords[window].viewWords[kAxisFlagsWord];
    secondKind = gWindowRecords[window].kind == kSecondWindowKind;
  }
  CheckItem(menu, static_cast<std::int16_t>(base + 4), (flags & kShowWorldAxes) != 0);
  CheckItem(menu, static_cast<std::int16_t>(base + 5), (flags & kShowGrid) != 0);
  CheckItem(menu, static_cast<std::int16_t>(base + 6), (flags & kShowRulers) != 0);
  CheckItem(menu, static_cast<std::int16_t>(base + 1), window >= 0 && (gExtendedCursorFlags & 1) != 0);
  if (window >= 0 && !secondKind) {
    EnableItem(menu, static_cast<std::int16_t>(base + 3));
    CheckItem(menu, static_cast<std::int16_t>(base + 3), (flags & kShowPlaneAxes) != 0);
  } else {
    DisableItem(menu, static_cast<std::int16_t>(base + 3));
    CheckItem(menu, static_cast<std::int16_t>(base + 3), false);
  }
}

// Gives an index, not a count: a result of 4 means five heights, and -1 means none. The limit
// applies to the menu only; the list keeps its further values.
std::int16_t ShownHeightsLast(const HeightList& list) {
  if (!list.values) return -1;
  return list.last < kMaxHeightsInMenu ? list.last : static_cast<std::int16_t>(kMaxHeightsInMenu - 1);
}

static void FillHeightsMenu(MenuHandle menu);

void RebuildHeightsMenu() {
  if (!gMenuHandles[kHeightsMenuIndex]) return;
  // Placed before the View menu, which has to be in the bar.
  if (!ReplaceBarMenu(kHeightsMenuIndex, kHeightsMenu, kViewMenu, FillHeightsMenu)) return;
  // The fresh menu comes without the disabled state of the one it replaced, so that state is set
  // again.
  if (gCurrentWindowKind == kSecondWindowKind) DisableItem(gMenuHandles[kHeightsMenuIndex], 0);
}

// The menu's heights of the current unit system, the current one checked.
static void FillHeightsMenu(MenuHandle menu) {
  const HeightList& list = gHeightLists[CurrentIsMetric() ? 1 : 0];
  const std::int16_t n = ShownHeightsLast(list);
  if (n >= 0) {
    AppendTextItem(menu, ListText(1024, 10));
    AppendSeparator(menu);
    for (std::int16_t i = 0; i <= n; ++i) AppendTextItem(menu, " " + TrimmedLength(list.values[i]));
    AppendSeparator(menu);
    AppendTextItem(menu, ListText(1024, 7));
    AppendTextItem(menu, ListText(1024, 11));
    if (gHeightInputMode == 1) {
      CheckItem(menu, 1, true);
    } else {
      std::int16_t checked = -1;
      for (std::int16_t i = 0; i <= n; ++i)
        if (std::fabs(list.values[i] - gCurrentHeight) < 1.1754944e-38) {
          checked = static_cast<std::int16_t>(i + 3);
          break;
        }
      if (checked < 0) {
        // A rebuild can therefore change the current height: when it is not among the heights
        // shown, as may happen after a change of units, the custom height takes over and its item
        // is checked.
        gCurrentHeight = gCustomHeight;
        checked = static_cast<std::int16_t>(n + 5);
      }
      CheckItem(menu, checked, true);
    }
  }
}

void UpdateDisplayScaleItems(std::int16_t window) {
  MenuHandle display = gMenuHandles[kDisplayMenuIndex];
  if (!display || !gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  const WindowRecord& w = gWindowRecords[window];
  double s = w.displayScale;
  bool metric = w.unitFormat && w.unitFormat->unitType == kMetricUnits;
  // A text left empty, as with a scale of 0 in English units, leaves the item's old text in place.
  std::string texts[3];
  if (metric) {
    std::string format = ListText(1024, 9);
    if (format.empty()) format = " 1 : %lg Scale ";
    // A scale of 100 gives 50, 100 and 200.
    const double scales[3] = {s / 2, s, 2 * s};
    for (int i = 0; i < 3; ++i) {
      char text[256];
      // The list text serves as the printf format, so it has to hold exactly one conversion, for a
      // double.
      std::snprintf(text, sizeof text, format.c_str(), scales[i]);
      texts[i] = text;
    }
  } else if (s != 0) {
    // Shown as they are: rounded to the working accuracy, a scale half the current one
    // would read like the current one.
    const double lengths[3] = {24 / s, 12 / s, 6 / s};
    const ExactLengths exact;
    for (int i = 0; i < 3; ++i) texts[i] = TrimmedLength(lengths[i]) + ListText(1024, 8);
  }
  for (std::int16_t i = 0; i < 3; ++i) {
    if (!texts[i].empty()) SetItemText(display, static_cast<std::int16_t>(i + 1), texts[i]);
    // The middle item is the current scale, so it is the one checked.
    CheckItem(display, static_cast<std::int16_t>(i + 1), i == 1);
  }
  UpdateRenderMenuItems();
}

void SetDisplayModeCheck(std::int16_t mode) {
  MenuHandle display = gMenuHandles[kDisplayMenuIndex];
  if (!display) return;
  const WindowRecord* w = CurrentRecord();
  if (w && w->kind == kModelWindowKind) {
    for (std::int16_t item = 6; item <= 11; ++item) CheckItem(display, item, false);
    // Modes do not follow the order of the items: mode 4 checks item 7, while modes 1 to 3 check
    // items 8 to 10. A mode outside 0 to 5 leaves all six unchecked.
    static constexpr std::int16_t kItemOfMode[6] = {6, 8, 9, 10, 7, 11};
    if (mode >= 0 && mode <= 5) CheckItem(display, kItemOfMode[mode], true);
    UpdateRenderMenuItems();
  } else {
    CheckItem(display, 6, false);
  }
}

void UpdateRenderMenuItems() {
  MenuHandle display = gMenuHandles[kDisplayMenuIndex];
  if (!display) return;
  const WindowRecord* w = CurrentRecord();
  if (!w || w->kind != kModelWindowKind) {
    EnableRange(display, 13, 15, false);
    return;
  }
  // Missing flags count as 0, which checks item 15 and leaves item 14 unchecked.
  std::int32_t flags = w->project.projectFlags ? *w->project.projectFlags : 0;
  EnableItem(display, 15);
  // This bit works in reverse: the item is checked while the bit is clear.
  CheckItem(display, 15, (flags & 0x10) == 0);
  // Item 11 is not offered in projection kinds 1 and 4.
  EnableItems(display, {11}, !(w->projectionKind == 1 || w->projectionKind == 4));
  bool sceneEntries = false;
  if (w->sceneState) sceneEntries = w->sceneState->lastObject >= 0;
  // Open when the scene state lists at least one object, index 0 included, or when render data
  // exists.
  EnableItems(display, {13}, sceneEntries || SceneHasRenderData(w));
  EnableItem(display, 14);
  CheckItem(display, 14, (flags & 0x800) != 0);
}

void UpdatePasteItems() {
  MenuHandle edit = gMenuHandles[kEditMenuIndex];
  if (!edit) return;
  bool holds = false;
  if (gWindowRecords && gWindowSlotCount > 0) {
    // The clipboard is a window record in a slot of its own, so its contents are tested as a
    // window's are; lights alone are enough to paste.
    const WindowRecord& clip = gWindowRecords[kClipboardSlot];
    holds = (clip.project.lastObject && *clip.project.lastObject >= 0) || (clip.lights && clip.lights->lastIndex >= 0);
  }
  EnableItems(edit, {9}, holds);
  DisableItem(edit, 11);
}

void UpdateSaveRevertItems() {
  const WindowRecord* w = CurrentRecord();
  MenuHandle file = gMenuHandles[kFileMenuIndex];
  if (!file) return;
  // The flag is reached through a pointer; without a window or a flag the document counts as
  // unmodified and item 7 is disabled.
  bool modified = w && w->modified && *w->modified;
  EnableItems(file, {7}, modified);
  DisableUnhandledItems();
}

void UpdateEditMenuForObjects() {
  const WindowRecord* w = CurrentRecord();
  MenuHandle edit = gMenuHandles[kEditMenuIndex];
  if (!w || !edit) return;
  CheckItem(edit, 22, w->hideGhosted != 0);
  if (w->hideGhosted) DisableItem(edit, 17);
  bool ghosted = false;
  bool unghosted = false;
  std::int32_t last = w->project.lastObject ? *w->project.lastObject : -1;
  // Stops as soon as one object of each sort is found, since more of them would not change the
  // items.
  for (std::int32_t i = 0; i <= last && !(ghosted && unghosted); ++i) {
    const ObjectRecord& o = w->project.objects[i];
    // An object without faces, text or symbol counts as neither ghosted nor unghosted.
    if (o.lastFace < 0 && !o.text && !o.symbol) continue;
    std::int16_t flags = 0;
    // An object whose flags cannot be read counts as unghosted.
    if (GetAttribute(o.ring, kTagObjectFlags, &o.attributes, w->attributeTable, &flags) != 0) flags = 0;
    if (flags & 1)
      ghosted = true;
    else
      unghosted = true;
  }
  // Items 16 and 20 need an unghosted object, 17, 21 and 22 a ghosted one, and 18 either. A
  // project with no countable object disables all six.
  EnableItems(edit, {16, 20}, unghosted);
  EnableItems(edit, {17, 21, 22}, ghosted);
  EnableItems(edit, {18}, ghosted || unghosted);
}

void UpdateSelectionMenuItems() {
  const WindowRecord* w = CurrentRecord();
  MenuHandle edit = gMenuHandles[kEditMenuIndex];
  if (!w || !edit) return;
  // A selected light counts as a pick even when the pick list is empty or missing.
  bool picked = (w->pickList && w->pickList->last >= 0) || AnyLightSelected(gCurrentWindow);
  EnableItems(edit, {7, 8, 10, 19}, picked);
  EnableItems(edit, {15}, w->previousPickList && w->previousPickList->last >= 0);
  bool ghostPicked = false;
  if (w->pickList) {
    std::int32_t last = w->project.lastObject ? *w->project.lastObject : -1;
    for (std::int16_t i = 0; i <= w->pickList->last && !ghostPicked; ++i) {
      std::int32_t object = w->pickList->entries[i].object;
      // Entries may name an object outside the project's present range; they are passed over
      // before the object array is indexed.
      if (object < 0 || object > last) continue;
      const ObjectRecord& o = w->project.objects[object];
      std::int16_t flags = 0;
      if (GetAttribute(o.ring, kTagObjectFlags, &o.attributes, w->attributeTable, &flags) == 0 && (flags & 1))
        ghostPicked = true;
    }
  }
  // UpdateEditMenuForObjects sets item 22 too, by another test, so whichever of the two runs last
  // decides.
  EnableItems(edit, {22}, !ghostPicked);
}

void ClearMenuMarks(MenuHandle menu) {
  if (!menu) return;
  std::int16_t n = CountMItems(menu);
  // A hung submenu's id is kept as the mark, so on a menu with submenus this would also remove the
  // ids set by HangSubmenu.
  for (std::int16_t item = 1; item <= n; ++item) SetItemMark(menu, item, noMark);
}
