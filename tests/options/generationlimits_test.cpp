// Generation option dialogs opened from Options > Modeling Options in the started
// program: the Sweep Along Path Options start with the scales locked, and the Spherical
// Solid Options refuse an edge size the working units cannot show.
#include "tests/options/options_fixture.h"
#include "tools/options/sphereoptions.h"

namespace optionstest {
namespace {

class GenerationLimits : public OptionsTest {
 protected:
  // The dialog of a Modeling Options item (separators counted), as the menu opens it.
  void FromMenu(int item, std::vector<Step> steps) {
    RunWith([item] {
      ASSERT_TRUE(apptest::QueueMenuChoice("Options", {17, item}));
      Pump();
    }, std::move(steps));
  }
};

constexpr std::int32_t kSweepOptions = 5005, kSphereOptions = 5114;
constexpr int kSweepItem = 29, kSphereItem = 26;

TEST_F(GenerationLimits, TheSweepScalesStartLocked) {
  bool locked = false;
  FromMenu(kSweepItem, {Do(kSweepOptions, [&](win32::HWND d) { locked = Checked(d, 31); }), Cancel(kSweepOptions)});
  EXPECT_TRUE(locked);
  EXPECT_EQ(gSweepOptions.scaleLock, 1);
}

TEST_F(GenerationLimits, AnEdgeSizeBelowTheWorkingUnitsStepIsRefused) {
  // The geodesic sphere by edge size: a length shorter than the units show is refused
  // with the range message and keeps the focus; a length of 1 is taken.
  FromMenu(kSphereItem, Steps({{Click(kSphereOptions, 16), Click(kSphereOptions, 24)},
                               Fill(kSphereOptions, 27, "0.001"),
                               {Ok(kSphereOptions)},
                               {Do(kSphereOptions, [](win32::HWND d) { EXPECT_TRUE(Focused(d, 27)); })},
                               Fill(kSphereOptions, 27, "1"),
                               {Ok(kSphereOptions)}}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Edge Size"), std::string::npos) << messages_[0];
  EXPECT_EQ(gSphericalOptions.type, 7);
  EXPECT_EQ(gSphericalOptions.geodesicMode, 1);
  EXPECT_DOUBLE_EQ(gSphericalOptions.edgeSize, 1);
}

}  // namespace
}  // namespace optionstest
