// The family of shader parameter dialogs built from one table: for each dialog its
// title, the number of parameters of its shaders, which of them are colours (shown
// as swatches) or have no field, its sliders with their scale and range, and where
// its preview, preset pop-up and extra buttons sit. The dialog procedure reads it at
// run time and buildtools/shaderfamily writes the dialog templates from it, so that
// the two cannot differ. Standard library only.
#pragma once

#include <cstdint>

// The most sliders a member has (the dialogs hold no more).
constexpr int kMaxShaderFamilySliders = 6;

// One slider, tied to one shader parameter. The slider moves in its own units and the parameter is
// the position times the factor, so at 0.01 a position of 50 stands for 0.5.
struct ShaderFamilySlider {
  // Counted from 0, in the same numbering as the bits of the two masks. The count tests for any
  // negative value, not for -1 alone.
  std::int8_t parameter;  // -1 ends the list
  double factor;          // the parameter is the slider's value times this
  // Both are in slider units, before the factor: a low of -100 at 0.01 lets the parameter go down
  // to -1.
  double low, high;       // the slider's range
  bool squareRoot;
};

// One dialog's row. The table fills it by position, so adding or moving a field here shifts the
// meaning of the values in the rows below. The dialog number is the lookup key and has to stay
// unique, because the search returns the first match.
struct ShaderFamilyMember {
  std::int16_t dialog;
  const char* title;
  // Slider indexes and mask bits have to stay below this. In row 8019 it is 5: the sliders take
  // parameters 0 to 3 and the mask 0x10 takes parameter 4.
  std::int16_t count;        // parameters
  // 0x30 marks parameters 4 and 5. A parameter may have neither a bit nor a slider, as parameter 0
  // of row 8021 does; it is then no swatch and is not skipped either.
  std::uint16_t colourMask;  // bit i: parameter i is a colour swatch
  // Used together with a pop-up: row 8065 has 0x2, which leaves parameter 1 to its pop-up, and row
  // 8067 has 0x4 for parameter 2.
  std::uint16_t skipMask;    // bit i: parameter i has no field (a pop-up shows it)
  // One slot more than the most sliders, so that a full list still has room for its end mark.
  // Slots not written in a row are zeroed, and a zero reads as parameter 0, not as an end. A row
  // with S(0) and no kEnd would therefore count six sliders instead of one.
  ShaderFamilySlider sliders[kMaxShaderFamilySliders + 1];  // ended by kEnd
  std::int16_t preview;      // the preview item
  // Rows with -1 here give 0 as the menu, so test this field before using popupMenu.
  std::int16_t popupItem;    // the preset or falloff pop-up's item, -1 none
  std::int16_t popupMenu;
  bool match;                // "Match Color Shader" after the sliders
  // In the table this goes together with kAngle: the rows that set it are the ones whose slider
  // list holds the angle.
  bool stripes;              // the angle in item 11, buttons 22 and 23
};

namespace shaderfamily {
constexpr double kPi = 3.14159265358979323846;
// The defaults run from 0 to 100 at 0.01, a parameter from 0 to 1. S(1, 0.01, -100) keeps the high
// end and spans -1 to 1, S(5, 0.02) spans 0 to 2 and S(2, 0.1) spans 0 to 10. It is constexpr so
// that the table can be checked while compiling.
constexpr ShaderFamilySlider S(int p, double factor = 0.01, double low = 0, double high = 100, bool root = false) {
  return {static_cast<std::int8_t>(p), factor, low, high, root};
}
// The range is spelled out only to reach the last argument; it equals the defaults of S, so the
// squareRoot flag is the sole difference.
constexpr ShaderFamilySlider R(int p) { return S(p, 0.01, 0, 100, true); }
// Closes every slider list, an empty one too: row 8031 holds kEnd alone and so has no sliders.
constexpr ShaderFamilySlider kEnd{-1, 0, 0, 0, false};
// The slider shows degrees and the parameter holds radians: 90 becomes about 1.571. It is bound to
// parameter 5, so a dialog that keeps its angle elsewhere needs its own S entry.
constexpr ShaderFamilySlider kAngle = S(5, kPi / 180, -90, 90);
}  // namespace shaderfamily

// clang-format off
inline constexpr ShaderFamilyMember kShaderFamily[] = {
  {8011, "Accurate Metal Options", 11, 0, 0, {shaderfamily::S(0), shaderfamily::S(1), shaderfamily::S(2), shaderfamily::S(3), shaderfamily::R(4), shaderfamily::kEnd}, 42, 43, 809, false, false},
  {8012, "Chrome Options", 5, 0, 0, {shaderfamily::S(0), shaderfamily::S(1), shaderfamily::S(2), shaderfamily::S(3), shaderfamily::R(4), shaderfamily::kEnd}, 25, -1, 0, false, false},
  {8013, "Accurate Glass Options", 7, 0, 0, {shaderfamily::S(0), shaderfamily::S(1), shaderfamily::S(2), shaderfamily::S(3), shaderfamily::S(4), shaderfamily::R(5), shaderfamily::kEnd}, 32, 33, 808, false, false},
  {8014, "Environment Reflection Options", 6, 0, 0, {shaderfamily::S(0), shaderfamily::S(1), shaderfamily::S(2), shaderfamily::S(3), shaderfamily::R(4), shaderfamily::S(5, 0.02), shaderfamily::kEnd}, 28, -1, 0, false, false},
  {8015, "Simple Glass Options", 5, 0, 0, {shaderfamily::S(0), shaderfamily::S(1), shaderfamily::S(2), shaderfamily::R(3), shaderfamily::kEnd}, 24, 25, 808, false, false},
  {8016, "Matte Options", 2, 0, 0, {shaderfamily::S(0), shaderfamily::S(1), shaderfamily::kEnd}, 14, -1, 0, false, false},
  {8017, "Simple Metal Options", 3, 0, 0, {shaderfamily::S(0), shaderfamily::S(1), shaderfamily::R(2), shaderfamily::kEnd}, 17, -1, 0, false, false},
  {8018, "Mirror Options", 5, 0, 0, {shaderfamily::S(0), shaderfamily::S(1), shaderfamily::S(2), shaderfamily::S(3), shaderfamily::R(4), shaderfamily::kEnd}, 25, -1, 0, false, false},
  {8019, "Phong Options", 5, 0x10, 0, {shaderfamily::S(0), shaderfamily::S(1), shaderfamily::S(2), shaderfamily::R(3), shaderfamily::kEnd}, 23, -1, 0, false, false},
  {8020, "Plastic Options", 5, 0x10, 0, {shaderfamily::S(0), shaderfamily::S(1), shaderfamily::S(2), shaderfamily::R(3), shaderfamily::kEnd}, 23, -1, 0, false, false},
  {8021, "Eroded Options", 3, 0, 0, {shaderfamily::S(1), shaderfamily::S(2), shaderfamily::kEnd}, 16, -1, 0, false, false},
  {8022, "Grid Transparency Options", 6, 0, 0, {shaderfamily::S(4), shaderfamily::S(5), shaderfamily::kEnd}, 15, -1, 0, true, false},
  {8023, "Casting Options", 6, 0, 0, {shaderfamily::S(1, 0.01, -100), shaderfamily::S(2, 0.01, -100), shaderfamily::S(4), shaderfamily::S(5, 0.1), shaderfamily::kEnd}, 19, -1, 0, false, false},
  {8024, "Rough Options", 4, 0, 0, {shaderfamily::S(1, 0.01, -100), shaderfamily::S(2, 0.1), shaderfamily::S(3, 0.1), shaderfamily::kEnd}, 16, -1, 0, false, false},
  {8025, "Dimple Options", 5, 0, 0, {shaderfamily::S(4), shaderfamily::kEnd}, 13, -1, 0, false, false},
  {8026, "Knurl Options", 3, 0, 0, {shaderfamily::S(1), shaderfamily::S(2, 0.01, -100), shaderfamily::kEnd}, 12, -1, 0, false, false},
  {8027, "Tread Plate Options", 4, 0, 0, {shaderfamily::S(1), shaderfamily::S(2, 0.01, -100), shaderfamily::S(3), shaderfamily::kEnd}, 14, -1, 0, false, false},
  {8029, "Simple Marble Options", 3, 0x4, 0, {shaderfamily::S(1, 0.1), shaderfamily::kEnd}, 11, -1, 0, false, false},
  {8030, "Streaks Options", 2, 0x1, 0, {shaderfamily::S(1), shaderfamily::kEnd}, 9, -1, 0, false, false},
  {8031, "Cubes Options", 3, 0x6, 0, {shaderfamily::kEnd}, 9, -1, 0, false, false},
  {8032, "Textured Marble Options", 7, 0xC, 0, {shaderfamily::S(1, 0.1), shaderfamily::S(4, 0.02), shaderfamily::S(5, 0.02), shaderfamily::kEnd}, 16, -1, 0, false, false},
  {8033, "Wood Options", 4, 0x6, 0, {shaderfamily::S(3), shaderfamily::kEnd}, 11, -1, 0, false, false},
  {8034, "Mist Options", 4, 0x6, 0, {shaderfamily::S(3, 0.1), shaderfamily::kEnd}, 11, -1, 0, false, false},
  {8035, "Polka Dots Options", 6, 0x30, 0, {shaderfamily::S(3), shaderfamily::kEnd}, 13, -1, 0, false, false},
  {8036, "Simple Brick Options", 6, 0x30, 0, {shaderfamily::kEnd}, 12, -1, 0, false, false},
  {8037, "Checker Options", 3, 0x6, 0, {shaderfamily::kEnd}, 9, -1, 0, false, false},
  {8038, "Stripes Options", 6, 0xC, 0, {shaderfamily::S(4), shaderfamily::kAngle, shaderfamily::kEnd}, 14, -1, 0, false, true},
  {8039, "Grid Options", 6, 0x30, 0, {shaderfamily::kEnd}, 12, -1, 0, false, false},
  {8040, "Textured Brick Options", 9, 0x70, 0, {shaderfamily::S(7, 0.02), shaderfamily::S(8, 0.02), shaderfamily::kEnd}, 17, -1, 0, false, false},
  {8043, "Sky Options", 4, 0x6, 0, {shaderfamily::S(3, 0.1), shaderfamily::kEnd}, 11, -1, 0, false, false},
  {8044, "Graduated Options", 2, 0x3, 0, {shaderfamily::kEnd}, 8, -1, 0, false, false},
  {8050, "Horizon Options", 5, 0xF, 0, {shaderfamily::S(4), shaderfamily::kEnd}, 12, -1, 0, false, false},
  {8054, "Simple Brick Bump Options", 6, 0, 0, {shaderfamily::S(4), shaderfamily::S(5), shaderfamily::kEnd}, 15, -1, 0, true, false},
  {8055, "Simple Marble Bump Options", 3, 0, 0, {shaderfamily::S(1, 0.1), shaderfamily::S(2, 0.01, -100), shaderfamily::kEnd}, 13, -1, 0, true, false},
  {8056, "Textured Marble Bump Options", 7, 0, 0, {shaderfamily::S(1, 0.1), shaderfamily::S(2), shaderfamily::S(3), shaderfamily::S(4, 0.02), shaderfamily::S(5, 0.02), shaderfamily::kEnd}, 19, -1, 0, true, false},
  {8057, "Wood Bump Options", 4, 0, 0, {shaderfamily::S(1), shaderfamily::S(2), shaderfamily::S(3), shaderfamily::kEnd}, 14, -1, 0, true, false},
  {8058, "Textured Brick Bump Options", 9, 0, 0, {shaderfamily::S(4), shaderfamily::S(5), shaderfamily::S(6), shaderfamily::S(7, 0.02), shaderfamily::S(8, 0.02), shaderfamily::kEnd}, 21, -1, 0, true, false},
  {8060, "Checker Bump Options", 3, 0, 0, {shaderfamily::S(1), shaderfamily::S(2), shaderfamily::kEnd}, 12, -1, 0, true, false},
  {8061, "Mist Bump Options", 4, 0, 0, {shaderfamily::S(1), shaderfamily::S(2), shaderfamily::S(3, 0.1), shaderfamily::kEnd}, 14, -1, 0, true, false},
  {8062, "Polka Dots Bump Options", 6, 0, 0, {shaderfamily::S(3), shaderfamily::S(4), shaderfamily::S(5), shaderfamily::kEnd}, 16, -1, 0, true, false},
  {8063, "Grid Bump Options", 6, 0, 0, {shaderfamily::S(4), shaderfamily::S(5), shaderfamily::kEnd}, 15, -1, 0, true, false},
  {8064, "Stripes Bump Options", 6, 0, 0, {shaderfamily::S(2), shaderfamily::S(3), shaderfamily::S(4), shaderfamily::kAngle, shaderfamily::kEnd}, 17, -1, 0, true, true},
  {8065, "Neon Options", 2, 0, 0x2, {shaderfamily::S(0), shaderfamily::kEnd}, 11, 9, 406, false, false},
  {8067, "Center-Edge Options", 3, 0, 0x4, {shaderfamily::S(0), shaderfamily::S(1), shaderfamily::kEnd}, 11, 12, 406, false, false},
  {8072, "Simple Transparency Options", 1, 0, 0, {shaderfamily::S(0), shaderfamily::kEnd}, 10, -1, 0, false, false},
  {8073, "Simple Marble Transparency Options", 4, 0, 0, {shaderfamily::S(1, 0.1), shaderfamily::S(2), shaderfamily::S(3), shaderfamily::kEnd}, 14, -1, 0, true, false},
  {8074, "Textured Marble Transparency Options", 7, 0, 0, {shaderfamily::S(1, 0.1), shaderfamily::S(2), shaderfamily::S(3), shaderfamily::S(4, 0.02), shaderfamily::S(5, 0.02), shaderfamily::kEnd}, 19, -1, 0, true, false},
  {8075, "Wood Transparency Options", 4, 0, 0, {shaderfamily::S(1), shaderfamily::S(2), shaderfamily::S(3), shaderfamily::kEnd}, 14, -1, 0, true, false},
  {8076, "Simple Brick Transparency Options", 6, 0, 0, {shaderfamily::S(4), shaderfamily::S(5), shaderfamily::kEnd}, 15, -1, 0, true, false},
  {8077, "Textured Brick Transparency Options", 9, 0, 0, {shaderfamily::S(4), shaderfamily::S(5), shaderfamily::S(6), shaderfamily::S(7, 0.02), shaderfamily::S(8, 0.02), shaderfamily::kEnd}, 21, -1, 0, true, false},
  {8078, "Checker Transparency Options", 3, 0, 0, {shaderfamily::S(1), shaderfamily::S(2), shaderfamily::kEnd}, 12, -1, 0, true, false},
  {8079, "Mist Transparency Options", 4, 0, 0, {shaderfamily::S(1), shaderfamily::S(2), shaderfamily::S(3, 0.1), shaderfamily::kEnd}, 14, -1, 0, true, false},
  {8080, "Polka Dots Transparency Options", 6, 0, 0, {shaderfamily::S(3), shaderfamily::S(4), shaderfamily::S(5), shaderfamily::kEnd}, 16, -1, 0, true, false},
  {8081, "Stripes Transparency Options", 6, 0, 0, {shaderfamily::S(2), shaderfamily::S(3), shaderfamily::S(4), shaderfamily::kAngle, shaderfamily::kEnd}, 17, -1, 0, true, true},
};
// clang-format on

inline const ShaderFamilyMember* FindShaderFamilyMember(std::int32_t dialog) {
  // The dialog numbers have gaps, so they cannot index the table and are searched for. The
  // comparison is made in 32 bits: a larger number is not cut down to 16 bits and matched by
  // accident.
  for (const ShaderFamilyMember& m : kShaderFamily)
    if (m.dialog == dialog) return &m;
  // A number without a row, such as 8028, ends here, so callers have to test for null.
  return nullptr;
}

// Counts the entries before the first negative parameter. Row 8038 holds S(4), kAngle and kEnd,
// which gives 2.
inline constexpr int ShaderFamilySliderCount(const ShaderFamilyMember& m) {
  int k = 0;
  while (k < kMaxShaderFamilySliders && m.sliders[k].parameter >= 0) ++k;
  // In a properly ended list this is also the index of the end mark, which the check below relies
  // on.
  return k;
}

// Every member's slider list ends within the sliders a dialog holds.
inline constexpr bool ShaderFamilySlidersEnd() {
  // The count is at most 6 and the array has seven slots, so using it as an index stays inside. If
  // the entry found there is not negative, the scan stopped at its limit and not at an end mark.
  for (const ShaderFamilyMember& m : kShaderFamily)
    if (m.sliders[ShaderFamilySliderCount(m)].parameter >= 0) return false;
  return true;
}
// A row that lacks its kEnd stops the build here, before any reader of the table could run past
// the sliders it meant to have.
static_assert(ShaderFamilySlidersEnd());
