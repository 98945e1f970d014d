// The Underlay dialog chosen from the Edit menu, its fields typed, the project saved, closed
// and opened again through the File menu: what the dialog takes is what the file gives back.
#include <cmath>
#include <string>
#include <vector>

#include "base/appsettings.h"
#include "files/underlay.h"
#include "platform/win32/commdlg.h"
#include "tests/options/options_fixture.h"
#include "tests/ui/frame_road.h"

namespace {

using optionstest::OptionsTest;

constexpr int kShow = 4, kInProjection = 5, kScale = 10, kOriginH = 14, kOriginV = 17, kSelectFile = 21;

class UnderlayRoadTest : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    image_ = folder_.path() + "/plan.bmp";
    dialogtest::WriteBmp(image_);
  }
  void Menu(const std::string& menu, std::initializer_list<int> path, std::vector<Step> steps) {
    RunWith(
        [&] {
          ASSERT_TRUE(apptest::QueueMenuChoice(menu, path)) << menu;
          Pump();
        },
        std::move(steps));
  }
  // The path typed into a file dialog's name field, and Return.
  static Step TypePath(std::int32_t dialog, const std::string& path) {
    return Do(dialog, [path](win32::HWND d) {
      win32::SetFocus(win32::GetDlgItem(d, win32::edt1));
      win32::SendDlgItemMessageA(d, win32::edt1, win32::EM_SETSEL, 0, -1);
      host::headless::Type(path);
      host::headless::PressKey(win32::VK_RETURN);
    });
  }
  // Edit > Underlay...: shown in projection views, the image chosen, one field typed, OK.
  // The messages the dialog gave; when it refused the text, Cancel closes it.
  std::vector<std::string> SetUnderlay(int field, const std::string& text) {
    std::vector<Step> steps = {Do(2926,
                                  [](win32::HWND d) {
                                    if (!Checked(d, kShow)) ClickItem(d, kShow);
                                  }),
                               Click(2926, kInProjection), Click(2926, kSelectFile),
                               TypePath(kOpenDialogId, image_)};
    for (const Step& s : Fill(2926, field, text)) steps.push_back(s);
    // Leaving the field checks it; when refused the focus stays and Cancel ends the dialog.
    steps.push_back(Click(2926, field == kOriginH ? kOriginV : kOriginH));
    steps.push_back(Do(2926, [field](win32::HWND d) {
      dialogtest::ClickItem(d, win32::GetFocus() == win32::GetDlgItem(d, field) ? cancel : ok);
    }));
    Menu("Edit", {25}, std::move(steps));
    return messages_;
  }
  static const UnderlayRecord* Current() { return WindowUnderlay(gWindowRecords[gCurrentWindow].underlay); }
  // File > Save As..., File > Close, File > Open...: the same project in a window again.
  void SaveCloseOpen() {
    // A name of its own each time: no question about a file already there.
    const std::string path = folder_.path() + "/traced" + std::to_string(++saves_) + ".kvq";
    Menu("File", {8}, {TypePath(kSaveDialogId, path)});
    Menu("File", {6}, {});
    Menu("File", {4}, {TypePath(kOpenDialogId, path)});
  }

  apptest::TempFolder folder_;
  std::string image_;
  int saves_ = 0;
};

// Whatever the dialog takes comes back from the file; what the file could not give back
// the dialog refuses, with its range message.
TEST_F(UnderlayRoadTest, WhatTheDialogAcceptsSurvivesSaveAndReopen) {
  struct Case {
    const char* what;
    bool metric;
    int field;
    const char* typed;
    bool refused;
  } cases[] = {
      {"an origin", false, kOriginH, "250", false},
      {"a far origin", false, kOriginH, "99999999999999999999", true},
      {"a far negative origin", false, kOriginV, "-99999999999999999999", true},
      {"a tiny English scale", false, kScale, "0.0000001", false},
      {"a metric scale", true, kScale, "50", false},
      {"a huge metric scale", true, kScale, "99999999999999999999", true},
  };
  bool metric = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.metric != metric) {
      // Options > Working Units...: the unit type, its default values.
      Menu("Options", {2}, {Click(5022, c.metric ? 6 : 5), Click(2935, 5), Ok(2935), Ok(5022)});
      metric = c.metric;
    }
    const std::vector<std::string> messages = SetUnderlay(c.field, c.typed);
    if (c.refused) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find("Invalid Value."), std::string::npos) << messages[0];
      continue;
    }
    ASSERT_TRUE(messages.empty()) << messages[0];
    const UnderlayRecord* before = Current();
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(before->show);
    const UnderlayRecord kept = *before;
    SaveCloseOpen();
    ASSERT_GE(gCurrentWindow, 2);
    const UnderlayRecord* after = Current();
    ASSERT_NE(after, nullptr) << "the underlay came back";
    EXPECT_TRUE(after->show);
    EXPECT_EQ(after->scale, kept.scale);
    EXPECT_EQ(after->originH, kept.originH);
    EXPECT_EQ(after->originV, kept.originV);
  }
}

// Project options taken from the defaults again (Edit > Preferences...) make the defaults'
// underlay anew: what a preferences file put there is gone.
TEST_F(UnderlayRoadTest, ProjectOptionsFromDefaultsMakeTheDefaultUnderlayAnew) {
  UnderlayRecord* global = WindowUnderlay(gGlobalUnderlay);
  ASSERT_NE(global, nullptr);
  const double initialScale = global->scale;
  // The defaults' underlay as a user left it, kept in a preferences file that is then used.
  global->show = 1;
  global->scale = 7;
  const std::string prefs = folder_.path() + "/mine.qpf";
  Menu("Edit", {26}, {Click(2940, 4), TypePath(kSaveDialogId, prefs), Click(2940, 20), Ok(2940)});
  ASSERT_EQ(global, WindowUnderlay(gGlobalUnderlay));
  ASSERT_EQ(global->scale, 7) << "read back from the preferences file";
  Menu("Edit", {26}, {Click(2940, 21), Ok(2940)});
  global = WindowUnderlay(gGlobalUnderlay);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->show, 0);
  EXPECT_EQ(global->scale, initialScale);
}

}  // namespace
