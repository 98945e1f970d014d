// Styles and the palette in step: linking, the representative colour of every colour
// kind, the quick preview, styles from palette colours and the repair after reading.
#include <cstring>

#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/styles.h"
#include "materials/stylecolors.h"
#include "materials/textures.h"
#include "materials_fixture.h"
#include "model/colors.h"
#include "symbols/instancestyles.h"

namespace {

using StyleColorsTest = MaterialsTest;

// The position `at` counts bytes, not floats, so a second colour directly after one at 8 starts at
// 20. Copying with memcpy asks no alignment of the parameter block; the caller must leave 12 bytes
// from `at`.
void PutColour(ShaderLayer* l, int at, float r, float g, float b) {
  const float c[3] = {r, g, b};
  std::memcpy(l->parameters + at, c, sizeof c);
}

TEST_F(StyleColorsTest, LinkingGrowsThePalette) {
  WindowColorTable* p = W().colorTable;
  p->colorMode = 16;
  p->colorCount = 0;
  EXPECT_EQ(LinkStyleToPaletteColor(p, 3), 0);
  EXPECT_EQ(p->colorMode, 16) << "an index within the colours changes nothing";
  // Index 16 is the first past the sixteen entries 0 to 15, so linking it switches the palette to
  // extended mode and sets the count to index + 1, here 17.
  EXPECT_EQ(LinkStyleToPaletteColor(p, 16), 0);
  EXPECT_EQ(p->colorMode, kExtendedColorMode);
  EXPECT_EQ(p->colorCount, 17);
  p->colorCount = 240;
  EXPECT_EQ(LinkStyleToPaletteColor(p, 240), -1);
  // One free entry is left, yet index 240 still fails: the limit is on the index, not only on the
  // count. Index 239 then fits and brings the count to 240.
  p->colorCount = 239;
  EXPECT_EQ(LinkStyleToPaletteColor(p, 240), -1) << "no entry at 240 or above";
  EXPECT_EQ(LinkStyleToPaletteColor(p, 239), 0);
  EXPECT_EQ(p->colorCount, 240);
}

TEST_F(StyleColorsTest, RepresentativeColourOfEveryKind) {
  struct Case {
    std::int16_t kind;
    int first, second;  // byte positions, -1 none
  };
  // Kinds 1 and 15 are left out because they have no colour to read here; the loop after this one
  // covers them.
  const Case cases[] = {{0, 0, -1},  {2, 8, -1},  {3, 8, 20},   {4, 4, 16},  {5, 16, -1}, {6, 16, 28},
                        {7, 0, -1},  {8, 4, 16},  {9, 4, 16},   {10, 16, 28}, {11, 16, 28}, {12, 4, 16},
                        {13, 28, 16}, {14, 8, 20}};
  for (const Case& c : cases) {
    SurfaceStyle s{};
    InitSurfaceStyle(&s);
    s.colour.kind = c.kind;
    // Clears what InitSurfaceStyle put there, so a colour read from a wrong position shows up as
    // black instead of a plausible default.
    std::memset(s.colour.parameters, 0, sizeof s.colour.parameters);
    PutColour(&s.colour, c.first, 1.0f, 0.5f, 2.0f);  // blue beyond 1 is clamped
    if (c.second >= 0) PutColour(&s.colour, c.second, 0.0f, 0.5f, 0.0f);
    RGBColor rgb{};
    ComputeStyleColor(&s, &rgb);
    // With two colours the result is their mean, taken before clamping: blue is (2 + 0) / 2 = 1,
    // where clamping first would give 0.5. Red is (1 + 0) / 2 = 0.5. A single colour keeps red 1
    // and has its blue 2 clamped to 1.
    const double r = c.second >= 0 ? 0.5 : 1.0, b = c.second >= 0 ? 1.0 : 1.0;
    EXPECT_EQ(rgb.red, static_cast<std::uint16_t>(r * 65535)) << c.kind;
    EXPECT_EQ(rgb.green, static_cast<std::uint16_t>(0.5 * 65535)) << c.kind;
    EXPECT_EQ(rgb.blue, static_cast<std::uint16_t>(b * 65535)) << c.kind;
  }
  // No colour named: an uncached image, and kinds past the table.
  for (std::int16_t kind : {std::int16_t(1), std::int16_t(15)}) {
    SurfaceStyle s{};
    InitSurfaceStyle(&s);
    s.colour.kind = kind;
    RGBColor rgb{};
    ComputeStyleColor(&s, &rgb);
    // The fallback is mid grey, 0x7FFF = 32767, the same value that 0.5 * 65535 truncates to.
    EXPECT_EQ(rgb.red, 0x7FFF);
    EXPECT_EQ(rgb.green, 0x7FFF);
    EXPECT_EQ(rgb.blue, 0x7FFF);
  }
}

TEST_F(StyleColorsTest, QuickPreviewPaintsThreeFaces) {
  SurfaceStyle s{};
  InitSurfaceStyle(&s);
  // Cleared first so that the check after drawing proves the drawing itself sets the flag.
  s.flags &= ~kStylePreviewValid;
  const RGBColor nearWhite{65000, 60000, 20000};
  InitStyleFromColor(&nearWhite, &s);
  ASSERT_EQ(DrawQuickStylePreview(&s, s.preview), 0);
  EXPECT_TRUE(s.flags & kStylePreviewValid);
  // A row is 192 bytes, 64 pixels of 3 bytes in the order red, green, blue. One pixel spans two
  // world units, so world (40, 70) is pixel (20, 35).
  auto pixel = [&](int x, int y) { return s.preview + 192 * y + 3 * x; };
  // Inside the left face (world (40, 70)): 1.1 times, a channel near white kept at full.
  const std::uint8_t* left = pixel(20, 35);
  // 65000 * 1.1 = 71500 and 60000 * 1.1 = 66000 both exceed 65535, so they must saturate before
  // the shift to 8 bits; otherwise they would wrap to dark values. Blue stays in range: 22000 >> 8
  // = 85.
  EXPECT_EQ(left[0], 255);
  EXPECT_EQ(left[1], 255);
  EXPECT_EQ(left[2], static_cast<std::uint8_t>(static_cast<int>(20000 * 1.1) >> 8));
  // The top face at 0.78 and the right face at 0.26.
  const std::uint8_t* top = pixel(33, 12);
  EXPECT_EQ(top[0], static_cast<std::uint8_t>(static_cast<int>(65000 * 0.78) >> 8));
  const std::uint8_t* right = pixel(52, 35);
  EXPECT_EQ(right[1], static_cast<std::uint8_t>(static_cast<int>(60000 * 0.26) >> 8));
}

TEST_F(StyleColorsTest, StylesFromThePaletteAndBack) {
  WindowColorTable* p = W().colorTable;
  p->colorMode = kExtendedColorMode;
  p->colorCount = 3;
  p->colors[0] = RGBColor{65535, 0, 0};
  p->colors[1] = RGBColor{0, 65535, 0};
  p->colors[2] = RGBColor{0, 0, 65535};
  NamedList* list = W().surfaceStyles;
  ASSERT_EQ(CreatePaletteSurfaceStyles(p, list), 0);
  ASSERT_EQ(list->lastIndex, 2);
  float green = 0;
  // Green is the second float of the colour, hence byte 4; the palette's 65535 becomes exactly
  // 1.0.
  std::memcpy(&green, StyleAt(list, 1)->colour.parameters + 4, 4);
  EXPECT_EQ(green, 1.0f);
  EXPECT_TRUE(StyleAt(list, 2)->flags & kStylePreviewValid);
  // Without a saved palette the entries are computed from the styles.
  p->colors[1] = RGBColor{1, 2, 3};
  ASSERT_EQ(SyncPaletteWithSurfaceStyles(kSlot, nullptr, 0), 0);
  EXPECT_EQ(p->colors[1].green, 65535);
  // With one, styles from first on take its entries from 0.
  WindowColorTable saved = *p;
  saved.colors[0] = RGBColor{7, 8, 9};
  // Style i takes saved entry i - first, so with first = 2 style 2 receives saved entry 0. Entry 1
  // lies below first and keeps its green.
  ASSERT_EQ(SyncPaletteWithSurfaceStyles(kSlot, &saved, 2), 0);
  EXPECT_EQ(p->colors[2].red, 7);
  EXPECT_EQ(p->colors[1].green, 65535);
}

TEST_F(StyleColorsTest, ReadProjectsAreRepaired) {
  AddStyles(3);
  NamedList* list = W().surfaceStyles;
  // The current style is the replacement for bad references. Colour attributes hold style index +
  // 1, so it appears there as 2, while decals hold the plain index and get 1.
  list->currentItem = 1;
  WindowColorTable* p = W().colorTable;
  p->colorMode = 16;
  p->currentColor = 12;
  const std::int32_t i = NewObject(3);
  // Only three styles exist, so colours run from 1 to 3 and 300 names none. Face 1 gets 3, the
  // highest valid value, to show that the limit itself is kept.
  SetObjectAttributeShort(&O(i), 300, kTagColor);
  SetFaceAttributeShort(&O(i), 0, 300, kTagColor);
  SetFaceAttributeShort(&O(i), 1, 3, kTagColor);
  DecalList decals{};
  decals.count = 2;
  decals.decals[0].style = 77;
  decals.decals[1].style = 2;
  SetObjectDecals(&O(i), &O(i).ring, &decals);
  ValidateColorAttributes(kSlot);
  EXPECT_EQ(p->colorMode, kExtendedColorMode);
  EXPECT_EQ(p->colorCount, 3);
  EXPECT_EQ(p->currentColor, 2);
  EXPECT_EQ(GetObjectAttributeShort(&O(i), kTagColor), 2);
  // A bad face colour is reset to 0, unlike the object's own colour, which falls back to the
  // current style.
  EXPECT_EQ(GetFaceAttributeShort(&O(i), 0, kTagColor, 0), 0);
  EXPECT_EQ(GetFaceAttributeShort(&O(i), 1, kTagColor, 0), 3);
  // Reads into the same struct that was stored, so a failed read would leave the old values; the
  // assertion stops the test before they are compared.
  ASSERT_EQ(GetObjectDecals(&O(i), O(i).ring, &decals), 0);
  EXPECT_EQ(decals.decals[0].style, 1);
  EXPECT_EQ(decals.decals[1].style, 2);
}

// A colour change must ask for a new render exactly when a transparent or displaced
// style comes or goes: the object's own colour and a face's colour both count.
TEST_F(StyleColorsTest, SpecialStylesAreTransparentOrDisplacedOnesInUse) {
  const std::vector<std::int16_t> styles = AddStyles(3);
  ASSERT_EQ(styles.size(), 3u);
  StyleAt(W().surfaceStyles, styles[1])->transparency.kind = 1;
  StyleAt(W().surfaceStyles, styles[2])->displacement.kind = 1;
  const std::int32_t object = NewObject(2);
  // The object starts with the plain style, so the later change to 1 can only come from the face.
  SetObjectAttributeShort(&O(object), static_cast<std::int16_t>(styles[0] + 1), kTagColor);
  EXPECT_EQ(ObjectUsesSpecialStyles(kSlot, object), 0);
  SetFaceAttributeShort(&O(object), 1, static_cast<std::int16_t>(styles[1] + 1), kTagColor);
  EXPECT_EQ(ObjectUsesSpecialStyles(kSlot, object), 1) << "a transparent face";
  // Takes the transparent style out of use again, so that the next result depends on the object's
  // displaced colour alone.
  SetFaceAttributeShort(&O(object), 1, 0, kTagColor);
  SetObjectAttributeShort(&O(object), static_cast<std::int16_t>(styles[2] + 1), kTagColor);
  EXPECT_EQ(ObjectUsesSpecialStyles(kSlot, object), 1) << "a displaced object colour";
  EXPECT_EQ(ObjectUsesSpecialStyles(kSlot, object + 1), 0) << "no such object";
}

}  // namespace
