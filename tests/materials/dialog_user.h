// A scripted user for the material dialogs run headless: steps for the dialogs in the
// order they come up; any alert on the way is answered with Return (Escape while
// answerNo is set) and its texts kept.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/headless.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/user.h"
#include "shell/dialogrunner.h"
#include "toolbox/dialogs.h"

struct MaterialDialogUser {
  std::vector<std::pair<std::int32_t, std::function<void(win32::HWND)>>> steps;
  std::size_t next = 0;
  std::vector<std::string> alerts;
  std::vector<std::string> failures;
  bool answerNo = false;

  void Add(std::int32_t id, std::function<void(win32::HWND)> act) { steps.emplace_back(id, std::move(act)); }
  bool Idle() {
    if (gDialogDepth < 0) return false;
    win32::HWND top = gDialogWindows[gDialogDepth];
    const std::int32_t id = gDialogLevels[gDialogDepth].dialogId;
    if (!top) return false;
    if (next < steps.size() && steps[next].first == id) {
      steps[next++].second(top);
      return true;
    }
    if (id < 8000 && id != 6501) {
      std::string text;
      for (int item = 1; item <= 6; ++item) {
        char buffer[512] = {};
        win32::GetDlgItemTextA(top, item, buffer, sizeof buffer);
        text += buffer;
        text += '|';
      }
      alerts.push_back(text);
      host::headless::PressKey(answerNo ? win32::VK_ESCAPE : win32::VK_RETURN);
      return true;
    }
    failures.push_back("dialog " + std::to_string(id) + " at step " + std::to_string(next));
    win32::PostMessageA(top, win32::WM_COMMAND, cancel, 0);
    return true;
  }
  bool AlertNamed(const char* word) const {
    for (const std::string& a : alerts)
      if (a.find(word) != std::string::npos) return true;
    return false;
  }
};

// Runs dialog id with the user answering it; every step the user missed or found no
// dialog for fails the test. The dialog's result.
inline std::int32_t RunDialogWithUser(MaterialDialogUser& user, std::int32_t id) {
  host::headless::SetIdleHandler([&user] { return user.Idle(); });
  const std::int32_t result = RunDialog(id);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : user.failures) ADD_FAILURE() << f;
  EXPECT_EQ(user.next, user.steps.size());
  return result;
}
