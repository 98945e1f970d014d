#include "toolbox/menus.h"

namespace {

std::int16_t gMenuBarState = 1;

}  // namespace

void InitMenus() { gMenuBarState = 1; }

void ShutdownMenus() {}

void FreeInstalledMenus(void*) {}

bool TranslateMenuKey(const win32::MSG*) { return false; }

void SetMenuBarState(std::int16_t state, std::int16_t) { gMenuBarState = state; }

std::int16_t GetMenuBarState() { return gMenuBarState; }

std::int16_t GetItemMarkByCommand(win32::UINT) { return 0; }

win32::HBITMAP GetMarkBitmap(std::int16_t) { return nullptr; }
