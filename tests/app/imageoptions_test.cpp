// Display > Image Options... in the started program: a custom size maximized in the
// screen gives the model window the image's proportions.
#include "display/imageoptions.h"
#include "shell/viewcommands.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"

namespace {

using apptest::ShellTest;

TEST_F(ShellTest, ACustomImageSizeMaximizedGivesTheWindowItsProportions) {
  dialogtest::Script script;
  script.Add(6504, [](win32::HWND d) { dialogtest::ClickItem(d, 5); });
  script.Add(6504, [](win32::HWND d) {
    win32::SetDlgItemTextA(d, 7, "800");
    dialogtest::ClickItem(d, 10);
  });
  std::string height;
  script.Add(6504, [&](win32::HWND d) {
    height = dialogtest::ItemText(d, 10);
    dialogtest::ClickItem(d, ok);
  });
  script.Install();
  DoDisplayMenu(18);
  host::headless::SetIdleHandler(nullptr);
  Pump();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(height, "600");
  ImageOptions o;
  ASSERT_TRUE(LoadImageOptions(2, &o));
  EXPECT_EQ(o.flags & (kImageUseCustomSize | kImageMaximizeWindow), kImageUseCustomSize | kImageMaximizeWindow);
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  const Rect& r = gWindowRecords[2].drawingRect;
  EXPECT_EQ(r.right - r.left, 800) << "the image fits the screen: the window takes its size";
  EXPECT_EQ(r.bottom - r.top, 600);
}

}  // namespace
