// The About splash, the rename prompt for a file without its extension and Query
// Options, run in the started program with scripted input.
#include "display/quickpaint.h"
#include "display/smalldialogs.h"
#include "tests/options/options_fixture.h"
#include "toolbox/resources.h"
#include "tools/options/toolstate.h"

namespace optionstest {
namespace {

class DisplayDialogs : public OptionsTest {};

TEST_F(DisplayDialogs, QueryOptionsSetsTheModeAndCancelRestoresIt) {
  gQueryMode = 0;
  Run(5215, {Do(5215, [](win32::HWND d) { EXPECT_TRUE(Checked(d, 4)); }), Click(5215, 7), Ok(5215)});
  EXPECT_EQ(gQueryMode, 3);
  Run(5215, {Do(5215, [](win32::HWND d) { EXPECT_TRUE(Checked(d, 7)); }), Click(5215, 10),
             Do(5215, [](win32::HWND d) { EXPECT_FALSE(Checked(d, 7)); }), Cancel(5215)});
  EXPECT_EQ(gQueryMode, 3);
  gQueryMode = 0;
}

TEST_F(DisplayDialogs, QuickPaintOptionsSetTheByteAndRecomputeOnlyWhenItChanged) {
  const std::uint8_t saved = window().quickPaintOptions;
  window().quickPaintOptions = 0;
  window().recomputeDisplay = 0;
  Run(5065, {Do(5065,
                [](win32::HWND d) {
                  EXPECT_FALSE(Enabled(d, 6)) << "Show Edges waits for Show Color";
                  EXPECT_FALSE(Enabled(d, 11)) << "no other window";
                  EXPECT_TRUE(Checked(d, 8));
                }),
             Click(5065, 4), Do(5065, [](win32::HWND d) { EXPECT_TRUE(Enabled(d, 6)); }), Click(5065, 6),
             Click(5065, 9), Click(5065, 10), Ok(5065)});
  EXPECT_EQ(window().quickPaintOptions, kQuickShowColor | kQuickShowEdges | kQuickBetter | kQuickShadows);
  EXPECT_EQ(window().recomputeDisplay, 1);
  window().recomputeDisplay = 0;
  Run(5065, {Click(5065, 5), Cancel(5065)});
  EXPECT_EQ(window().quickPaintOptions, kQuickShowColor | kQuickShowEdges | kQuickBetter | kQuickShadows) << "Cancel restores";
  Run(5065, {Click(5065, 5), Click(5065, 5), Ok(5065)});
  EXPECT_EQ(window().recomputeDisplay, 0) << "unchanged";
  window().quickPaintOptions = saved;
}

TEST_F(DisplayDialogs, RenamePromptSetsBit15WithApplyToAll) {
  struct Case {
    std::vector<int> clicks;
    std::int32_t result;
  };
  const Case cases[] = {{{1}, 1}, {{2}, 2}, {{3, 2}, 32770}, {{3, 1}, 32769}, {{3, 3, 2}, 2}};
  for (const Case& c : cases) {
    std::vector<Step> steps;
    for (int item : c.clicks) steps.push_back(Click(6102, item));
    EXPECT_EQ(Run(6102, steps), c.result);
  }
}

TEST_F(DisplayDialogs, SplashTakesThePicturesSizeAndEndsOnAClickOrKey) {
  for (int byKey = 0; byKey < 2; ++byKey) {
    const std::int32_t result = Run(2900, {Do(2900, [byKey](win32::HWND d) {
                                       win32::RECT r{};
                                       win32::GetClientRect(d, &r);
                                       PicHandle picture = GetPicture(30617);
                                       ASSERT_NE(picture, nullptr);
                                       EXPECT_EQ(r.right - r.left, (*picture)->picFrame.right);
                                       EXPECT_EQ(r.bottom - r.top, (*picture)->picFrame.bottom);
                                       KillPicture(picture);
                                       win32::RECT w{};
                                       win32::GetWindowRect(d, &w);
                                       if (byKey)
                                         host::headless::Type("x");
                                       else
                                         host::headless::Click((w.left + w.right) / 2, (w.top + w.bottom) / 2);
                                     })});
    EXPECT_EQ(result, 1) << (byKey ? "key" : "click");
  }
}

TEST_F(DisplayDialogs, SplashPictureByScreenDepth) {
  PicHandle mono = LoadSplashPicture(1);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ((*mono)->resourceId, 30618);
  KillPicture(mono);
  PicHandle colour = LoadSplashPicture(32);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ((*colour)->resourceId, 30617);
  UseSplashPalette(colour, 32);
  EXPECT_EQ((*colour)->palette, nullptr) << "no palette on a deep screen";
  KillPicture(colour);
}

}  // namespace
}  // namespace optionstest
