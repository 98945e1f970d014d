// The font runs of a 3D text: run entries (first character, style index; the last
// entry an end marker whose first character is the character count) and style
// entries (font reference, style byte, size in points). In a stored text a style's
// font reference is an entry of the project font table and its style byte 255;
// while the editor or the builder works on it, a toolbox font number and style bits.
#pragma once

#include <cstdint>

struct TextRun {
  std::int16_t first;
  std::int16_t style;
};

struct TextStyleEntry {
  std::int16_t font;
  std::uint8_t style;
  std::int16_t size;
};

struct TextStyleRuns {
  std::int16_t lastRun;  // -1 empty
  std::int16_t runCapacity;
  TextRun* runs;
  std::int16_t lastStyle;  // -1 empty
  std::int16_t styleCapacity;
  TextStyleEntry* styles;
};

// A zeroed record with both last indices -1 and no arrays; null when memory runs out.
void NewTextStyleRuns(TextStyleRuns** runs);
// Frees both arrays and the record; null is ignored.
void FreeTextStyleRuns(TextStyleRuns** runs);
// A deep copy, or null on failure.
TextStyleRuns* CopyTextStyleRuns(const TextStyleRuns* runs);
// The runs become one run over the whole text in one style, then the end marker:
// 0, or -1 when memory ran short (the runs are then empty).
std::int16_t SetOneStyleRun(TextStyleRuns* runs, std::int16_t length, std::int16_t font, std::uint8_t style,
                            std::int16_t size);
// The largest size among the styles, -1 without styles.
std::int16_t MaxStyleSize(const TextStyleRuns* runs);
