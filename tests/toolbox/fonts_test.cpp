// The Font Manager table, font numbers and names, and the application font.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolbox/qd_fixture.h"
#include "toolbox/fonts.h"

using namespace qdtest;

namespace {

// Turns a Pascal string into a std::string: byte 0 is the length and the text starts at byte 1,
// with no terminator needed.
std::string Name(const unsigned char* pascal) { return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]); }

// The layer's start-up builds the table.
using FontManager = WorldTest;

}  // namespace

TEST_F(FontManager, FamilyNamesMatchInAnyLetterCase) {
  std::int16_t arial = -1;
  // The length byte is a literal of its own because a hex escape swallows every hex digit after
  // it, and the A of Arial is one.
  GetFNum(reinterpret_cast<const unsigned char*>("\x05" "Arial"), &arial);
  ASSERT_GE(arial, 0);
  for (const char* spelling : {"\x05" "arial", "\x05" "ARIAL", "\x05" "aRiAl"}) {
    std::int16_t n = -1;
    GetFNum(reinterpret_cast<const unsigned char*>(spelling), &n);
    EXPECT_EQ(n, arial) << spelling + 1;
  }
  unsigned char name[256];
  GetFontName(arial, name);
  EXPECT_EQ(Name(name), "Arial");
  std::int16_t unknown = -1;
  GetFNum(reinterpret_cast<const unsigned char*>("\x0B" "No Such Font"), &unknown);
  // An unknown name yields the application font, not the -1 that FindFontNumber gives below.
  EXPECT_EQ(unknown, GetAppFont());
  GetFontName(30000, name);
  // An unknown number gives an empty Pascal string.
  EXPECT_EQ(name[0], 0);
}

TEST_F(FontManager, ArialIsTheApplicationFont) {
  unsigned char name[256];
  GetFontName(GetAppFont(), name);
  EXPECT_EQ(Name(name), "Arial");
  EXPECT_EQ(std::string(GetApplicationFontFace()), "Arial");
  EXPECT_EQ(FindFontNumber("System"), -1);
}

TEST_F(FontManager, DescriptionsFollowTheOutlineFlag) {
  win32::LOGFONTA lf{};
  EXPECT_EQ(GetFontDescription(GetAppFont(), &lf), 1);
  EXPECT_EQ(lf.lfOutPrecision, win32::OUT_STRING_PRECIS);
  SetOutlinePreferred(1);
  EXPECT_EQ(GetOutlinePreferred(), 1);
  GetFontDescription(GetAppFont(), &lf);
  EXPECT_EQ(lf.lfOutPrecision, win32::OUT_TT_PRECIS);
  // Puts the flag back after the check.
  SetOutlinePreferred(0);
  win32::LOGFONTA untouched{};
  // A marker value: an unknown font number must answer 0 and leave the caller's structure alone.
  untouched.lfHeight = 77;
  EXPECT_EQ(GetFontDescription(32000, &untouched), 0);
  EXPECT_EQ(untouched.lfHeight, 77);
  EXPECT_EQ(GetDefFontSize(), 10);
}

TEST_F(FontManager, FamiliesAndTheirStyles) {
  std::int32_t outline = 0;
  CountFontFamilies(2, &outline);
  EXPECT_GT(outline, 0);
  unsigned char name[256];
  std::uint8_t pitch = 0;
  GetFontFamilyNameAndPitch(2, 1, name, &pitch);
  EXPECT_GT(name[0], 0);
  std::int32_t styles = 0;
  const unsigned char* arial = reinterpret_cast<const unsigned char*>("\x05" "Arial");
  CountFamilyStyles(arial, &styles);
  EXPECT_GE(styles, 2);
  bool sawBold = false;
  // Styles are numbered from 1, so the last index is the count itself.
  for (std::int32_t i = 1; i <= styles; ++i) {
    std::int16_t bits = -1;
    GetFamilyStyle(arial, i, name, &bits);
    sawBold = sawBold || bits == 1;
  }
  EXPECT_TRUE(sawBold);
}

TEST_F(FontManager, OutlineMetricsMeasureEachGlyph) {
  TextSize(40);
  const char text[] = "Il";
  std::int32_t advances[2] = {}, bearings[2] = {};
  Rect bounds[2] = {};
  EXPECT_EQ(OutlineMetrics(2, text, Point{1, 1}, Point{1, 1}, nullptr, nullptr, advances, bearings, bounds), 0);
  EXPECT_GT(advances[0], 0);
  // Advances are 16.16 fixed point. A multiple of 65536 means whole pixels: 9 pixels would be
  // 589824.
  EXPECT_EQ(advances[0] % 65536, 0);
  // Heights grow upwards here, so top exceeds bottom, the reverse of a drawing rectangle.
  EXPECT_GT(bounds[0].top, bounds[0].bottom);
  // The box is centred on zero with integer division: a width of 5 gives a left of -2.
  EXPECT_EQ(bounds[0].left, -((bounds[0].right - bounds[0].left) / 2));
}
