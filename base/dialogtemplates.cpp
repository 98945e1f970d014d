/*
 * Measures a dialog template straight from its resource, without opening the dialog, and uses the
 * width to centre a file dialog across the screen with its top at 80.
 */
#include "base/dialogtemplates.h"

#include "platform/win32/dialogs.h"
#include "platform/win32/resources.h"
#include "platform/win32/restemplates.h"
#include "toolbox/dialogs.h"
#include "toolbox/quickdraw.h"

bool TemplateSize(std::int32_t id, int* width, int* height) {
  win32::HRSRC found = FindDialogTemplate(id);
  if (!found) return false;
  win32::HGLOBAL data = win32::LoadResource(nullptr, found);
  const void* bytes = data ? win32::LockResource(data) : nullptr;
  win32::DialogTemplate parsed;
  if (!bytes || !win32::ParseDialogTemplate(bytes, win32::SizeofResource(nullptr, found), parsed)) return false;
  win32::LONG units = win32::GetDialogBaseUnits();
  // Horizontal dialog units are quarters of the base width and vertical ones eighths of the base
  // height: with base units of 8 by 16, a 200 by 100 template measures 400 by 200 pixels.
  int baseX = win32::LOWORD(static_cast<win32::DWORD>(units)), baseY = win32::HIWORD(static_cast<win32::DWORD>(units));
  *width = parsed.cx * baseX / 4;
  *height = parsed.cy * baseY / 8;
  return true;
}

std::int16_t GetFileDialogOrigin(std::int32_t id, Point* point) {
  int width = 0, height = 0;
  if (!TemplateSize(id, &width, &height)) return 0;
  Rect screen = qd.screenBits.bounds;
  if (point) *point = Point{static_cast<std::int16_t>((screen.left + screen.right) / 2 - width / 2), 80};
  return 1;
}

void AfterFileDialog() {}
