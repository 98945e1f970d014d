// A scripted user for the material dialogs run headless: steps for the dialogs in the
// order they come up; any alert on the way is answered with Return (Escape while
// answerNo is set) and its texts kept.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/dialogrunner.h"
#include "materials_fixture.h"
#include "platform/host/headless.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/user.h"
#include "render/displaydriver.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/dialogs.h"
#include "toolbox/quickdraw.h"
#include "ui/popups.h"
#include "views/previewpanes.h"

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

// Presses in a dialog pop-up's box (the menu opens with the current item under the
// mouse); the screen point pressed and, in pitch, the height of one item of the menu
// (the dialog port's font).
inline win32::POINT PressDialogPopupBox(win32::HWND d, std::int16_t slot, int* pitch) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  win32::SIZE size{};
  win32::GetTextExtentPointA(gCurrentPortDC, "X", 1, &size);
  SetPort(saved);
  *pitch = size.cy;
  Rect box{};
  GetDialogPopupBox(d, slot, &box);
  win32::POINT at{box.left + 6, (box.top + box.bottom) / 2};
  win32::ClientToScreen(d, &at);
  host::headless::MoveMouse(at.x, at.y);
  host::headless::PressButton();
  return at;
}

// Lets go of the open menu the given number of items below the one it opened on.
inline void ReleasePopupItemsBelow(const win32::POINT& at, int pitch, int items) {
  host::headless::MoveMouse(at.x, at.y + pitch * items);
  host::headless::ReleaseButton();
}

// A key pressed with Ctrl held.
inline void PressCtrlKey(win32::UINT key) {
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey(key);
  host::headless::KeyUp(win32::VK_CONTROL);
}

// Ctrl+'.' typed while a rendered preview runs, taken by the preview's poll as it would
// between rows: the poll's answer (nonzero stops the render).
inline int CtrlPeriodThroughPreviewPoll() {
  PressCtrlKey(win32::VK_OEM_PERIOD);
  int stopped = 0;
  for (int poll = 0; poll < 8 && !stopped; ++poll) stopped = PreviewPoll();
  return stopped;
}

// A click on a dialog item during the rendered preview that Start asks for (Ctrl+R), taken
// by the render's poll after row 10 of the fine pass; the rows the render delivers are counted.
struct ClickDuringRender {
  PreviewRowCounter counter;
  win32::HWND dialog = nullptr;
  std::size_t allRows = 0;  // the rows of both passes over the pane

  explicit ClickDuringRender(int item) {
    counter.stopBlock = 1;
    counter.stopAfterRow = 10;
    counter.stop = [this, item] {
      dialogtest::ClickItem(dialog, item);
      int stopped = 0;
      for (int poll = 0; poll < 8 && !stopped; ++poll) stopped = PreviewPoll();
      return stopped;
    };
  }
  ~ClickDuringRender() { counter.stop = nullptr; }
  void Start(win32::HWND d) {
    dialog = d;
    const int size = std::min(gPreviewPaneRects[1].right - gPreviewPaneRects[1].left,
                              gPreviewPaneRects[1].bottom - gPreviewPaneRects[1].top);
    allRows = static_cast<std::size_t>(size / 2 + size);
    PressCtrlKey('R');
  }
  bool Finished() const { return counter.rows.size() == allRows; }
  bool SomeRowTwice() const {
    for (const auto& [row, times] : counter.rows)
      if (times > 1) return true;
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

// Pick Options (dialog 5052) answered as a user does: "Clicking On Edges" (item 5) or
// "Clicking Inside Boundaries" (item 6), then OK.
inline void ChooseFacePickMethod(bool inside) {
  MaterialDialogUser user;
  user.Add(5052, [inside](win32::HWND d) { dialogtest::ClickItem(d, inside ? 6 : 5); });
  user.Add(5052, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  EXPECT_EQ(RunDialogWithUser(user, 5052), 1);
}
