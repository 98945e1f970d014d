// How a user leaves a dialog that has a frame of its own: its close box, its system menu's
// Close, Alt+F4 and Escape all cancel it, as its Cancel button does; the image viewer,
// opened from the File menu, is left each of those ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "platform/win32/resources.h"
#include "platform/win32/restemplates.h"
#include "shell/dialogtable.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/frame_road.h"
#include "tests/ui/dialog_script.h"
#include "tools/materials/imageviewer.h"

namespace {

enum class Way { closeBox, systemMenu, altF4, escape };
constexpr Way kWays[] = {Way::closeBox, Way::systemMenu, Way::altF4, Way::escape};

const char* NameOf(Way w) {
  switch (w) {
    case Way::closeBox: return "the close box";
    case Way::systemMenu: return "the system menu's Close";
    case Way::altF4: return "Alt+F4";
    case Way::escape: return "Escape";
  }
  return "";
}

// Leaves the dialog one way, a step each time the program waits; `forced` tells that it
// was still open when the user was done and had to be ended by a Cancel command.
class Leaver {
 public:
  explicit Leaver(Way way) : way_(way) {}
  // Answers whether the program has more to do.
  bool Step(win32::HWND dialog) {
    if (done_) {
      if (++after_ > 20) return false;  // nothing ends it: the run stops here
      if (dialogtest::ShownMenuWindow()) {
        host::headless::PressKey(win32::VK_ESCAPE);
        return true;
      }
      forced = true;
      win32::PostMessageA(dialog, win32::WM_COMMAND, cancel, 0);
      return true;
    }
    win32::POINT p{};
    switch (way_) {
      case Way::closeBox:
        missing = !dialogtest::CaptionPart(dialog, win32::HTCLOSE, &p);
        dialogtest::ClickAt(p);
        done_ = true;
        break;
      case Way::systemMenu:
        if (!opened_) {
          missing = !dialogtest::CaptionPart(dialog, win32::HTSYSMENU, &p);
          dialogtest::ClickAt(p);
          opened_ = true;
          done_ = missing;
          break;
        }
        ClickClose(dialog);
        done_ = true;
        break;
      case Way::altF4:
        host::headless::KeyDown(win32::VK_MENU);
        host::headless::PressKey(win32::VK_F4);
        host::headless::KeyUp(win32::VK_MENU);
        done_ = true;
        break;
      case Way::escape:
        host::headless::PressKey(win32::VK_ESCAPE);
        done_ = true;
        break;
    }
    return true;
  }
  bool forced = false;
  bool missing = false;

 private:
  void ClickClose(win32::HWND dialog) {
    win32::HMENU sys = win32::GetSystemMenu(dialog, win32::FALSE);
    for (int i = 0; sys && i < win32::GetMenuItemCount(sys); ++i) {
      win32::RECT r{};
      if (win32::GetMenuItemID(sys, i) == win32::SC_CLOSE &&
          win32::GetMenuItemRect(nullptr, sys, static_cast<win32::UINT>(i), &r)) {
        dialogtest::ClickAt(dialogtest::CenterOf(r));
        return;
      }
    }
    missing = true;
  }
  Way way_;
  bool done_ = false, opened_ = false;
  int after_ = 0;
};

class DialogEnds : public apptest::ShellWindowTest {
 protected:
  static std::int32_t TopId() { return gDialogDepth >= 0 ? gDialogLevels[gDialogDepth].dialogId : 0; }
  static win32::HWND Top() { return gDialogDepth >= 0 ? gDialogWindows[gDialogDepth] : nullptr; }
};

// File > View Image File..., a BMP typed into the Open dialog: the viewer comes up, and
// each way of leaving it closes it and frees its record. The Open dialog's own close box
// cancels it, and no viewer opens.
TEST_F(DialogEnds, TheImageViewerIsLeftByItsCloseBoxSystemMenuAltF4AndEscape) {
  apptest::TempFolder folder;
  const std::string image = folder.path() + "/Plan.bmp";
  dialogtest::WriteBmp(image);
  for (Way way : kWays) {
    Leaver leaver(way);
    bool typed = false, viewed = false;
    dialogtest::Script menu;
    host::headless::SetIdleHandler([&] {
      if (menu.next < menu.steps.size()) return menu.Idle();
      if (gDialogDepth < 0) return false;
      if (TopId() == kOpenDialogId && !typed) {
        typed = true;
        dialogtest::ClickItem(Top(), win32::edt1);
        dialogtest::TypeOverField(win32::WindowsPath(image));
        host::headless::PressKey(win32::VK_RETURN);
        return true;
      }
      if (TopId() != 6501) return false;
      viewed = true;
      return leaver.Step(Top());
    });
    menu.ChooseFromMenuBar(kFileMenu, 12);
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(viewed) << NameOf(way);
    EXPECT_FALSE(leaver.missing) << NameOf(way);
    EXPECT_FALSE(leaver.forced) << NameOf(way) << " left the viewer open";
    EXPECT_EQ(gImageViewer, nullptr) << NameOf(way) << ": closing frees the viewer's record";
    EXPECT_EQ(gDialogDepth, -1);
  }
  // The Open dialog alone.
  Leaver leaver(Way::closeBox);
  dialogtest::Script menu;
  bool asked = false;
  host::headless::SetIdleHandler([&] {
    if (menu.next < menu.steps.size()) return menu.Idle();
    if (TopId() != kOpenDialogId) return false;
    asked = true;
    return leaver.Step(Top());
  });
  menu.ChooseFromMenuBar(kFileMenu, 12);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(leaver.forced) << "the Open dialog's close box";
  EXPECT_EQ(gImageViewer, nullptr);
}

// The served dialogs whose frame has a system menu and a close box.
std::vector<std::int32_t> DialogsWithACloseBox() {
  std::vector<std::int32_t> ids;
  std::int32_t count = 0;
  const DialogProcEntry* entries = DialogTableEntries(&count);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t id = entries[i].id;
    win32::HRSRC found = entries[i].procedure ? FindDialogTemplate(id) : nullptr;
    win32::DialogTemplate t;
    if (!found || !win32::ParseDialogTemplate(win32::LockResource(win32::LoadResource(nullptr, found)),
                                              win32::SizeofResource(nullptr, found), t))
      continue;
    if ((t.style & win32::WS_SYSMENU) && (t.style & win32::WS_CAPTION) == win32::WS_CAPTION) ids.push_back(id);
  }
  return ids;
}

// Every dialog with a close box, opened where the user opens it: its close box, its system
// menu's Close, Alt+F4 and Escape each bring its procedure the Cancel command at once (the
// close box's own item where its filter answers it), and a dialog run alone answers
// what its Cancel button answers.
TEST_F(DialogEnds, EveryDialogWithACloseBoxIsCancelledByItSystemMenuAltF4AndEscape) {
  using Steps = std::vector<std::function<void(win32::HWND)>>;
  auto click = [](int item) { return [item](win32::HWND d) { dialogtest::ClickItem(d, item); }; };
  struct Case {
    std::int32_t id;
    std::function<std::int32_t()> open;  // answers RunDialog's answer when it runs the dialog itself
    std::map<std::int32_t, Steps> chain;  // the clicks in the dialogs on the way
  };
  auto sun = [] {
    DoMenuCommand(kViewMenu, 22);
    return -1000;
  };
  const std::vector<Case> cases = {
      {2920, [] { return RunDialog(2920); }, {}},
      {6504, [] { return RunDialog(6504); }, {}},
      {2950, sun, {}},
      {2949, sun, {{2950, {click(7)}}}},
      {2951, sun, {{2950, {click(7)}}, {2949, {click(13)}}}},
      {3020, sun, {{2950, {click(7)}}, {2949, {click(13)}}, {2951, {click(14)}}}},
  };
  std::vector<std::int32_t> covered{6501};  // the viewer: the test above
  for (const Case& c : cases) covered.push_back(c.id);
  for (std::int32_t id : DialogsWithACloseBox())
    EXPECT_NE(std::find(covered.begin(), covered.end(), id), covered.end()) << "dialog " << id << " has a close box";

  for (const Case& c : cases) {
    std::int32_t cancelAnswer = 0;
    for (int run = 0; run <= 4; ++run) {
      const bool byButton = run == 0;
      const Way way = byButton ? Way::closeBox : kWays[run - 1];
      const std::string what = "dialog " + std::to_string(c.id) + ", " + (byButton ? "Cancel" : NameOf(way));
      Leaver leaver(way);
      std::map<std::int32_t, std::size_t> next;
      bool seen = false, gone = false;
      int strays = 0;
      dialogtest::CommandLog::Commands().clear();
      host::headless::SetIdleHandler([&] {
        if (gDialogDepth < 0) return false;
        win32::HWND top = Top();
        const std::int32_t id = TopId();
        if (!top) return false;
        if (id == c.id && !gone) {
          if (!seen) dialogtest::CommandLog::Watch(top);
          seen = true;
          if (byButton) {
            gone = true;
            dialogtest::ClickItem(top, cancel);
            return true;
          }
          return leaver.Step(top);
        }
        if (seen) gone = true;
        if (dialogtest::ShownMenuWindow()) {
          host::headless::PressKey(win32::VK_ESCAPE);
          return true;
        }
        if (++strays > 40) return false;
        auto steps = c.chain.find(id);
        if (!seen && steps != c.chain.end() && next[id] < steps->second.size()) {
          steps->second[next[id]++](top);
          return true;
        }
        // On the way back, or a dialog nobody expects: Cancel.
        if (!seen) ADD_FAILURE() << what << ": dialog " << id << " came up";
        win32::PostMessageA(top, win32::WM_COMMAND, cancel, 0);
        return true;
      });
      const std::int32_t answer = c.open();
      host::headless::SetIdleHandler(nullptr);
      Pump();
      ASSERT_TRUE(seen) << what << ": did not open";
      EXPECT_EQ(gDialogDepth, -1) << what;
      if (byButton) {
        cancelAnswer = answer;
        continue;
      }
      EXPECT_FALSE(leaver.missing) << what << ": not there to use";
      EXPECT_FALSE(leaver.forced) << what << " left the dialog open";
      EXPECT_TRUE(dialogtest::CommandLog::Reached(cancel) || dialogtest::CommandLog::Reached(-2))
          << what << ": the procedure was not given Cancel";
      if (answer != -1000) {
        EXPECT_EQ(answer, cancelAnswer) << what;
      }
    }
  }
}

}  // namespace
