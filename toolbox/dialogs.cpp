#include "toolbox/dialogs.h"

#include "platform/win32/rect.h"
#include "toolbox/windows.h"

std::int16_t gDialogDepth = -1;
WindowPtr gDialogWindows[kDialogLevels] = {};
DialogLevel gDialogLevels[kDialogLevels] = {};
std::int16_t gClickAnswered = 0;

std::int16_t GetDialogLevel(WindowPtr window) {
  if (!window) return -1;
  for (std::int16_t level = 0; level <= gDialogDepth && level < kDialogLevels; ++level)
    if (gDialogWindows[level] == window) return level;
  return -1;
}

std::int16_t IsStackedDialog(WindowPtr window) { return GetDialogLevel(window) >= 0 ? 1 : 0; }

std::int16_t IsDialogItemWindow(WindowPtr window) {
  return window && !IsStackedDialog(window) && IsStackedDialog(win32::GetParent(window)) ? 1 : 0;
}

std::int16_t QualifiesForDialogEvents(WindowPtr window) {
  if (!window || window == gFrameWindow) return 0;
  if (IsStackedDialog(window)) return 1;
  std::int32_t kind = GetWindowKind(window);
  return !IsDialogItemWindow(window) && kind >= 0 && kind < kFirstChildKind ? 1 : 0;
}

std::int16_t FindFilterLevel(WindowPtr window) {
  std::int16_t own = -1;
  std::int16_t topFilter = -1;
  for (std::int16_t level = gDialogDepth; level >= 0; --level) {
    if (level >= kDialogLevels) continue;
    if (own < 0 && gDialogWindows[level] == window) own = level;
    if (topFilter < 0 && gDialogLevels[level].filterProc) topFilter = level;
  }
  if (own < 0) return topFilter;
  if (gDialogLevels[own].defaultFilter) return own;
  if (topFilter > own) return topFilter;
  if (gDialogLevels[own].filterProc) return own;
  return -1;
}

void InstallDialogHook() {}
void RemoveDialogHook() {}
void ClearItemSlots(DialogPtr) {}
void SubclassEditItems(DialogPtr) {}
void ReplacePlaceholders(DialogPtr) {}
void FocusDefaultItem(DialogPtr) {}

void CenterOverFrame(WindowPtr window) {
  if (!window || !gFrameWindow) return;
  win32::RECT frame;
  win32::RECT r;
  win32::GetWindowRect(gFrameWindow, &frame);
  win32::GetWindowRect(window, &r);
  int x = frame.left + ((frame.right - frame.left) - (r.right - r.left)) / 2;
  int y = frame.top + ((frame.bottom - frame.top) - (r.bottom - r.top)) / 2;
  win32::SetWindowPos(window, nullptr, x, y, 0, 0, win32::SWP_NOSIZE | win32::SWP_NOZORDER | win32::SWP_NOACTIVATE);
}

void RegisterDialogClasses() {}
void UnregisterDialogClasses() {}

win32::INT_PTR MessageBoxDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM) { return 0; }

win32::LRESULT DefaultDialogProcessing(win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                                       win32::LPARAM lParam) {
  return win32::DefWindowProcA(window, message, wParam, lParam);
}
