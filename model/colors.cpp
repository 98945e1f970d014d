/*
 * Fills palettes in which the fixed colours are followed by one ramp of shades per base colour,
 * and answers which slot or colour to draw with. A table's counts, span and colours are set first,
 * from the resource or from another table; LoadBaseColors and BuildColorShades then write them to
 * its palette, which must exist by then. ColorSlotOfColor relies on the ramp layout of
 * BuildColorShades, so the two must change together. The screen depths are kept in two globals,
 * and the desktop's decides the mode of the default table.
 */
#include "model/colors.h"

#include <cstring>

#include "base/errors.h"
#include "model/attributes.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/colorpicker.h"
#include "toolbox/devices.h"
#include "toolbox/memory.h"
#include "toolbox/resources.h"
#include "toolbox/windows.h"

WindowColorTable* gDefaultColorTable = nullptr;
std::int16_t gWindowScreenDepth = 32;
std::int16_t gDesktopScreenDepth = 32;

namespace {

constexpr std::int16_t kDefaultColorsId = 128;
constexpr std::int32_t kDefaultColorsBytes = 256 * 6;
constexpr std::uint16_t kDarkLightness = 16250;
// Screens here draw in true colour; without one the depth is taken as such.
constexpr std::int16_t kNoScreenDepth = 32;

// In the extended mode colorMode is only a marker and colorCount holds the number; in the other
// modes the mode is itself the number.
std::int16_t ColorsInUse(const WindowColorTable* table) {
  return table->colorMode == kExtendedColorMode ? table->colorCount : table->colorMode;
}

std::int16_t DepthUnder(const Rect* globalRect) {
  GDHandle device = GetMaxDevice(globalRect);
  return device ? GetDevicePixelDepth(device) : kNoScreenDepth;
}

// The resource stores each component high byte first, so it is put together by hand, whatever the
// host's byte order.
std::uint16_t BigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

// Must land where BuildColorShades writes offset 0, the unshaded colour. With 15 shades colour 2
// gives 16 + 15 + 7 + 1 = 39: its ramp starts at slot 31 with offset -8. With one shade the
// colours sit one per slot from 16.
std::int16_t ColorSlotOfColor(const WindowColorTable* table, std::int16_t color) {
  std::int16_t s = table->shades;
  if (s <= 1) return static_cast<std::int16_t>(16 + (color - 1));
  return static_cast<std::int16_t>(16 + (color - 1) * s + s / 2 + s % 2);
}

std::int16_t ObjectColorSlot(const WindowColorTable* table, const ObjectRecord* object, std::int32_t face) {
  if (GetObjectAttributeShort(object, kTagObjectFlags) & 1) return kSlotGhosted;
  std::int16_t color = face < 0 ? GetObjectAttributeShort(object, kTagColor)
                                : GetFaceAttributeShort(object, face, kTagColor, 1);
  // An object without a colour, or one beyond the table, is drawn in the first colour.
  if (color < 1 || color > kMaxColors) color = 1;
  return ColorSlotOfColor(table, color);
}

bool IsDarkLightness(std::uint16_t lightness) { return lightness <= kDarkLightness; }

// A window without a table falls back to the default one, and with no table at all the background
// counts as white. A nonzero flag is taken as 1, so flag 5 gives 1 on black and 0 on white.
std::int16_t PickByBackgroundLightness(std::int16_t window, std::int16_t flag) {
  const WindowColorTable* table = gDefaultColorTable;
  if (window >= 0 && gWindowRecords && window < gWindowSlotCount && gWindowRecords[window].colorTable)
    table = gWindowRecords[window].colorTable;
  RGBColor background{0xFFFF, 0xFFFF, 0xFFFF};
  if (table) background = GetEntryColor(table->palette, kSlotBackground);
  HSLColor hsl;
  RGB2HSL(&background, &hsl);
  std::int16_t f = flag ? 1 : 0;
  return IsDarkLightness(hsl.lightness) ? f : static_cast<std::int16_t>(1 - f);
}

void LoadBaseColors(WindowColorTable* table) {
  for (std::int16_t i = 0; i < kFixedColorCount; ++i) SetEntryColor(table->palette, i, &table->fixedColors[i]);
}

// With 16 colours each gets 240 / 16 = 15 shades at offsets -8 to 6; a span of 32767 puts them
// about 2184 apart in lightness. A count that does not divide 240 leaves the last slots unwritten:
// 7 colours take 34 each, 238 in all. A count outside 1 to 240 changes nothing.
void BuildColorShades(WindowColorTable* table) {
  std::int16_t n = ColorsInUse(table);
  if (n < 1 || n > kMaxColors) return;
  std::int16_t s = static_cast<std::int16_t>(kMaxColors / n);
  table->shades = s;
  double step = table->shadeSpan / s;
  std::int16_t slot = kFixedColorCount;
  std::int32_t low = -(s / 2) - (s % 2);
  std::int32_t high = s - (s / 2) - (s % 2) - 1;
  // For one shade the formulas above give -1 at both ends, which would paint each colour a step
  // darker than it is defined.
  if (s == 1) low = high = 0;
  for (std::int16_t c = 0; c < n; ++c) {
    HSLColor hsl;
    RGB2HSL(&table->colors[c], &hsl);
    for (std::int32_t i = low; i <= high; ++i) {
      // Summed in 64 bits so that the clamp below still sees a result under 0 or over 65535
      // instead of a wrapped one.
      std::int64_t l = hsl.lightness + ClampToInteger<std::int64_t>(i * step);
      HSLColor shade = hsl;
      shade.lightness = static_cast<SmallFract>(l < 0 ? 0 : (l > 65535 ? 65535 : l));
      RGBColor rgb;
      HSL2RGB(&shade, &rgb);
      SetEntryColor(table->palette, slot++, &rgb);
    }
  }
}

void LoadDefaultColorPalette(WindowColorTable* table) {
  table->colorMode = gDesktopScreenDepth > 8 ? kExtendedColorMode : 16;
  table->currentColor = 1;
  table->shadeSpan = 32767;
  table->shades = 15;
  table->colorCount = 16;
  Handle data = nullptr;
  std::int32_t size = 0;
  if (LoadResourceCopy(FourCC("QCOL"), kDefaultColorsId, &data, &size) != 0 || !data) FatalError(0, 752);
  if (size < kDefaultColorsBytes) {
    DisposeHandle(data);
    FatalError(0, 752);
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(*data);
  for (int i = 0; i < 256; ++i) {
    RGBColor c{BigEndian16(bytes + 6 * i), BigEndian16(bytes + 6 * i + 2), BigEndian16(bytes + 6 * i + 4)};
    // Entries 0 to 15 are the fixed colours, the other 240 fill colors whole, although only 16 are
    // in use at first. Entry 17, at byte 102, becomes colour 2.
    if (i < kFixedColorCount)
      table->fixedColors[i] = c;
    else
      table->colors[i - kFixedColorCount] = c;
  }
  DisposeHandle(data);
  GDHandle main = GetMainDevice();
  if (main && GetDevicePixelDepth(main) < 8) table->fixedColors[kSlotSelection] = RGBColor{0, 0, 0};
}

void NewDefaultColorTable() {
  auto* table = reinterpret_cast<WindowColorTable*>(NewPtrClear(sizeof(WindowColorTable)));
  if (!table) FatalError(-1, -1);
  // Comes first because LoadDefaultColorPalette chooses the mode by the desktop depth.
  NoteDesktopDepth();
  table->palette = NewPalette(256, nullptr, 0, 0);
  if (!table->palette) FatalError(-1, -1);
  LoadDefaultColorPalette(table);
  LoadBaseColors(table);
  BuildColorShades(table);
  gDefaultColorTable = table;
}

std::int16_t CopyColorTable(const WindowColorTable* from, WindowColorTable* to) {
  if (!from || !to || !to->palette) return -1;
  to->currentColor = from->currentColor;
  to->colorMode = from->colorMode;
  to->colorCount = from->colorCount;
  to->shades = from->shades;
  to->shadeSpan = from->shadeSpan;
  std::memcpy(to->fixedColors, from->fixedColors, sizeof to->fixedColors);
  std::memcpy(to->colors, from->colors, sizeof to->colors);
  // Both read the fields copied above, so they run last; the palette handle itself is not copied.
  LoadBaseColors(to);
  BuildColorShades(to);
  return 0;
}

std::int16_t NoteScreenDepth(std::int16_t window) {
  Rect r{0, 0, 0, 0};
  if (window >= 0 && gWindowRecords && window < gWindowSlotCount) {
    const WindowRecord& w = gWindowRecords[window];
    r = w.drawingRect;
    if (w.window) {
      Point a{r.left, r.top}, b{r.right, r.bottom};
      GrafPtr saved;
      // LocalToGlobal works in the current port, so the window's is set for the two calls and the
      // caller's put back.
      GetPort(&saved);
      SetPort(w.window);
      LocalToGlobal(&a);
      LocalToGlobal(&b);
      SetPort(saved);
      r = Rect{a.h, a.v, b.h, b.v};
    }
  }
  gWindowScreenDepth = DepthUnder(&r);
  return gWindowScreenDepth;
}

std::int16_t NoteDesktopDepth() {
  Rect r = qd.screenBits.bounds;
  gDesktopScreenDepth = DepthUnder(&r);
  return gDesktopScreenDepth;
}

namespace {

// Needs 64 bits: the largest component difference squared, 65535 x 65535 = 4294836225, does not
// fit a signed 32-bit value.
std::int64_t Squared(std::int64_t d) { return d * d; }

}  // namespace

std::int16_t ColorsOfTable(const WindowColorTable* table) {
  if (!table) return 0;
  return table->colorMode == kExtendedColorMode ? table->colorCount : table->colorMode;
}

// The colour may lie above the table's count: colour 20 in a table of 16 is compared with all 16.
std::int16_t FindNearestColor(const WindowColorTable* table, std::int16_t color) {
  std::int16_t n = ColorsOfTable(table);
  if (!table || color < 1 || color > kMaxColors) return 1;
  const RGBColor& c = table->colors[color - 1];
  std::int16_t best = 0;
  std::int64_t bestDistance = 0;
  for (std::int16_t i = 1; i <= n; ++i) {
    if (i == color) continue;
    const RGBColor& d = table->colors[i - 1];
    std::int64_t distance = Squared(std::int64_t{c.red} - d.red) + Squared(std::int64_t{c.green} - d.green) +
                            Squared(std::int64_t{c.blue} - d.blue);
    if (best == 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best ? best : 1;
}
