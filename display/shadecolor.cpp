/*
 * Turns a colour index and a brightness into an RGB colour, from the window's colour table or else
 * the default one, with a mid grey when there is neither. Shallow screens look the shade up in the
 * palette; deeper ones compute it.
 */
#include "display/shadecolor.h"

#include <algorithm>
#include <cmath>

#include "model/colors.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/palettes.h"

RGBColor ShadeColorAtBrightness(std::int16_t window, double brightness, std::int16_t colour) {
  const WindowColorTable* table =
      gWindowRecords && window >= 0 && window < gWindowSlotCount ? gWindowRecords[window].colorTable : nullptr;
  if (!table) table = gDefaultColorTable;
  if (!table) return RGBColor{32768, 32768, 32768};
  const std::int16_t count = table->colorMode == 240 ? table->colorCount : table->colorMode;
  // Colours count from 1, and an index out of range takes the nearest valid one.
  const std::int16_t index = static_cast<std::int16_t>(std::clamp<int>(colour, 1, std::max<int>(1, count)));
  if (gWindowScreenDepth > 0 && gWindowScreenDepth < 9 && table->palette) {
    const int ramp = std::max<int>(1, table->shades);
    // Ramps follow each other from entry 16. Colour 3 with 8 shades at brightness 1 gives 2 * 8 +
    // 16 + 7 = 39.
    const int slot = (index - 1) * ramp + 16 + static_cast<int>(RoundToInteger<long>(std::clamp(brightness, 0.0, 1.0) * (ramp - 1)));
    return GetEntryColor(table->palette, static_cast<std::int16_t>(std::clamp(slot, 0, 255)));
  }
  const RGBColor base = table->colors[index - 1];
  const double r = base.red, g = base.green, b = base.blue;
  const double value = std::max({r, g, b});
  const double shifted = std::clamp(value + (brightness - 0.5) * table->shadeSpan, 0.0, 65535.0);
  RGBColor out;
  if (value <= 0) {
    out = RGBColor{ClampToInteger<std::uint16_t>(shifted), ClampToInteger<std::uint16_t>(shifted),
                   ClampToInteger<std::uint16_t>(shifted)};
  } else {
    // Hue and saturation stay: every component scales with the value.
    const double k = shifted / value;
    out = RGBColor{static_cast<std::uint16_t>(RoundToInteger<long>(r * k)), static_cast<std::uint16_t>(RoundToInteger<long>(g * k)),
                   static_cast<std::uint16_t>(RoundToInteger<long>(b * k))};
  }
  if (out.red == 0 && out.green == 0 && out.blue == 0) out.blue = 1;
  return out;
}
