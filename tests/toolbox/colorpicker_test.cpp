// Colour Picker: the RGB and HSL conversions and the colour dialog's result rule.
#include <cstring>

#include "toolbox/colorpicker.h"
#include "toolbox/dialogs.h"
#include "toolbox_fixture.h"

namespace {

using toolboxtest::ToolboxTest;

// Equal components give hue and saturation 0. Otherwise hue is a fraction of the colour circle:
// green at 1/3 gives 65536 / 3 = 21845, yellow at 1/6 gives 10922. Lightness is the mean of the
// largest and smallest component, rounded down: (65535 + 0) / 2 = 32767.
TEST(ColorModels, RGBToHSL) {
  struct Case {
    RGBColor rgb;
    HSLColor hsl;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{32768, 32768, 32768}, {0, 0, 32768}},
      {{65535, 0, 0}, {65535, 65535, 32767}},  // (5 + 1) / 6 clamps to 65535
      {{0, 65535, 0}, {21845, 65535, 32767}},
      {{0, 0, 65535}, {43690, 65535, 32767}},
      {{65535, 65535, 0}, {10922, 65535, 32767}},
      {{65535, 65535, 65535}, {0, 0, 65535}},
  };
  for (const Case& c : cases) {
    // Seeded with ones so that the expected zeros must really be written.
    HSLColor hsl{1, 1, 1};
    RGB2HSL(&c.rgb, &hsl);
    EXPECT_EQ(hsl.hue, c.hsl.hue) << c.rgb.red << " " << c.rgb.green << " " << c.rgb.blue;
    EXPECT_EQ(hsl.saturation, c.hsl.saturation);
    EXPECT_EQ(hsl.lightness, c.hsl.lightness);
  }
}

TEST(ColorModels, HSLToRGB) {
  struct Case {
    HSLColor hsl;
    RGBColor rgb;
  } cases[] = {
      {{0, 65535, 32768}, {65535, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 0, 32768}, {32768, 32768, 32768}},
      {{21845, 65535, 32768}, {0, 65535, 0}},
      {{43690, 65535, 32768}, {0, 0, 65535}},
  };
  for (const Case& c : cases) {
    RGBColor rgb{1, 1, 1};
    HSL2RGB(&c.hsl, &rgb);
    // Hues are fractions of 1/65536: a sextant's edge lands a few units off.
    EXPECT_NEAR(rgb.red, c.rgb.red, 8) << c.hsl.hue;
    EXPECT_NEAR(rgb.green, c.rgb.green, 8) << c.hsl.hue;
    EXPECT_NEAR(rgb.blue, c.rgb.blue, 8) << c.hsl.hue;
  }
  // A round trip keeps a colour within the fractions' resolution.
  RGBColor orange{60000, 30000, 5000};
  // Unlike the table's colours, orange has three different components, so the hue falls inside a
  // sextant instead of on its edge.
  HSLColor hsl{};
  RGB2HSL(&orange, &hsl);
  RGBColor back{};
  HSL2RGB(&hsl, &back);
  EXPECT_NEAR(back.red, orange.red, 8);
  EXPECT_NEAR(back.green, orange.green, 8);
  EXPECT_NEAR(back.blue, orange.blue, 8);
}

TEST(ColorModels, FractionsAndComponents) {
  EXPECT_EQ(Fix2SmallFract(0x8000), 0x8000);
  EXPECT_EQ(Fix2SmallFract(65535), 65535);
  // 0x10000 is 1.0 in 16.16 fixed point, one more than 16 bits can hold, so it saturates at 65535.
  EXPECT_EQ(Fix2SmallFract(0x10000), 65535);
  EXPECT_EQ(SmallFract2Fix(0x1234), 0x1234);
  // Reduction to eight bits rounds to nearest: 0x1280 is exactly half way and goes up to 0x13,
  // while 0x127F stays at 0x12.
  EXPECT_EQ(ReduceComponent(0x1280), 0x13);
  EXPECT_EQ(ReduceComponent(0x127F), 0x12);
  // Rounding up here would give 0x100, so the result is held at 0xFF.
  EXPECT_EQ(ReduceComponent(0xFF80), 0xFF);
  EXPECT_EQ(ReduceComponent(0xFFFF), 0xFF);
}

class ColorDialogTest : public ToolboxTest {
 protected:
  // The idle handler belongs to the host and not to the fixture, so it is removed before the base
  // class tears down and cannot reach a later test.
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    ToolboxTest::TearDown();
  }
};

TEST_F(ColorDialogTest, ACancelledDialogAnswersFalseAndTheColourGiven) {
  gCustomColors[3] = win32::RGB(1, 2, 3);
  // The first idle call presses Escape and answers true; later calls answer false. The key has to
  // come from here because GetColor does not return until the dialog ends.
  host::headless::SetIdleHandler([step = 0]() mutable {
    if (step++ > 0) return false;
    host::headless::PressKey(win32::VK_ESCAPE);
    return true;
  });
  RGBColor in{0x1280, 0x4000, 0xFFFF};
  RGBColor out{0, 0, 0};
  // The literal is split after the length byte because C is a hex digit and would otherwise be
  // read as part of the escape.
  const unsigned char prompt[] = "\x06" "Colour";
  EXPECT_FALSE(GetColor(Point{0, 0}, prompt, &in, &out));
  EXPECT_EQ(out.red, in.red);
  EXPECT_EQ(out.green, in.green);
  EXPECT_EQ(out.blue, in.blue);
  EXPECT_EQ(gCustomColors[3], win32::RGB(1, 2, 3));
  EXPECT_EQ(gDialogDepth, -1);
}

TEST_F(ColorDialogTest, AConfirmedDialogAnswersTheEightBitColourShifted) {
  host::headless::SetIdleHandler([step = 0]() mutable {
    if (step++ > 0) return false;
    host::headless::PressKey(win32::VK_RETURN);
    return true;
  });
  RGBColor in{0x1280, 0, 0};
  RGBColor out{};
  const unsigned char prompt[] = "\x00";
  EXPECT_TRUE(GetColor(Point{0, 0}, prompt, &in, &out));
  // The chosen colour passes through eight bits: 0x1280 rounds to 0x13 and is shifted back up as
  // 0x1300, so even an untouched colour can change on confirmation.
  EXPECT_EQ(out.red, 0x1300);
  EXPECT_EQ(out.green, 0);
  EXPECT_EQ(out.blue, 0);
}

}  // namespace
