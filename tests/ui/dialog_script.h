// A scripted user for dialogs run headless: each step runs when a dialog waits for
// input and the expected dialog is on top; a dialog that nobody expects is cancelled
// and reported.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/host/headless.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/user.h"
#include "toolbox/dialogs.h"

namespace dialogtest {

struct Script {
  struct Step {
    std::int32_t dialog;
    std::function<void(win32::HWND)> act;
  };
  std::vector<Step> steps;
  std::size_t next = 0;
  std::vector<std::string> failures;

  void Add(std::int32_t dialog, std::function<void(win32::HWND)> act) { steps.push_back({dialog, std::move(act)}); }
  bool Idle() {
    if (gDialogDepth < 0) return false;
    win32::HWND top = gDialogWindows[gDialogDepth];
    std::int32_t id = gDialogLevels[gDialogDepth].dialogId;
    if (!top) return false;
    if (next < steps.size() && steps[next].dialog == id) {
      steps[next++].act(top);
      return true;
    }
    failures.push_back("dialog " + std::to_string(id) + " at step " + std::to_string(next));
    win32::PostMessageA(top, win32::WM_COMMAND, cancel, 0);
    return true;
  }
  void Install() {
    host::headless::SetIdleHandler([this] { return Idle(); });
  }
  bool Done() const { return next == steps.size() && failures.empty(); }
};

inline std::string ItemText(win32::HWND dialog, int item) {
  char text[512] = {};
  win32::GetDlgItemTextA(dialog, item, text, sizeof text);
  return text;
}

inline void ClickItem(win32::HWND dialog, int item) {
  win32::RECT r{};
  win32::GetWindowRect(win32::GetDlgItem(dialog, item), &r);
  host::headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace dialogtest
