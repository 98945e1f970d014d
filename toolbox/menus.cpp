#include "toolbox/menus.h"

#include <cstring>
#include <map>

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

struct MenuRecord {
  std::int16_t id;
  std::map<std::int16_t, std::string> texts;
  std::map<std::int16_t, bool> disabled;
  bool allDisabled = false;
};

namespace {

std::map<std::int16_t, MenuRecord>& Menus() {
  static std::map<std::int16_t, MenuRecord> menus;
  return menus;
}

}  // namespace

std::vector<MenuTextCall>& RecordedMenuTexts() {
  static std::vector<MenuTextCall> calls;
  return calls;
}

MenuHandle GetMenuHandle(std::int16_t menuId) {
  MenuRecord& m = Menus()[menuId];
  m.id = menuId;
  return &m;
}

void SetMenuItemText(MenuHandle menu, std::int16_t item, const unsigned char* text) {
  if (!menu) return;
  std::string t(reinterpret_cast<const char*>(text + 1), text[0]);
  menu->texts[item] = t;
  RecordedMenuTexts().push_back({menu->id, item, t});
}

void GetMenuItemText(MenuHandle menu, std::int16_t item, unsigned char* text) {
  text[0] = 0;
  if (!menu) return;
  auto found = menu->texts.find(item);
  if (found == menu->texts.end()) return;
  std::string t = found->second.substr(0, found->second.find('\t'));
  if (t.size() > 254) t.resize(254);
  text[0] = static_cast<unsigned char>(t.size());
  std::memcpy(text + 1, t.data(), t.size());
}

void EnableItem(MenuHandle menu, std::int16_t item) {
  if (!menu) return;
  if (item == 0) {
    menu->allDisabled = false;
    menu->disabled.clear();
  } else {
    menu->disabled[item] = false;
  }
}

void DisableItem(MenuHandle menu, std::int16_t item) {
  if (!menu) return;
  if (item == 0) {
    menu->allDisabled = true;
    menu->disabled.clear();
  } else {
    menu->disabled[item] = true;
  }
}

bool IsMenuItemEnabled(MenuHandle menu, std::int16_t item) {
  if (!menu) return false;
  auto found = menu->disabled.find(item);
  if (found != menu->disabled.end()) return !found->second;
  return !menu->allDisabled;
}

std::string StandInMenuItemText(std::int16_t menuId, std::int16_t item) {
  auto found = Menus()[menuId].texts.find(item);
  return found == Menus()[menuId].texts.end() ? std::string() : found->second;
}
