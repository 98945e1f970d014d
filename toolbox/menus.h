// Menu Manager, in the least form the window and event managers need until it
// lands: start-up and shutdown, the frame's installed menus, key equivalents, the
// menu bar's blocked state and the pop-up items the frame window draws.
#pragma once

#include <cstdint>

#include "platform/win32/user.h"

void InitMenus();
void ShutdownMenus();
// Frees the installed-menu records of the frame window's data.
void FreeInstalledMenus(void* installedMenus);
// Turns a key equivalent into a menu command; true when it did.
bool TranslateMenuKey(const win32::MSG* msg);
// 1 usable; 0 or -1 blocked (0 beeps on a click).
void SetMenuBarState(std::int16_t state, std::int16_t title);
std::int16_t GetMenuBarState();

// One item of a pop-up menu that the frame window draws.
struct PopUpDrawEntry {
  win32::HFONT font;
  std::int32_t tabStop;
  char text[51];
};
// The mark of the item with that command: 19 the filled diamond, 215 the hollow one,
// any other character the check mark.
std::int16_t GetItemMarkByCommand(win32::UINT command);
// The bitmap of a mark (white where unmarked), or null.
win32::HBITMAP GetMarkBitmap(std::int16_t mark);
