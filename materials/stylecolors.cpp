/*
 * Keeps a window's colour table and its surface styles in step: colour n belongs to the style at
 * index n - 1. In one direction a style's colour parameters are averaged into the table, in the
 * other a plain style is built from a table colour. When the number of styles changes, the table's
 * mode and count follow, and object, face and decal references outside the list are reset.
 * Routines that write table colours rebuild the shades afterwards. The state lives in the window
 * records; several routines index them unchecked, so the caller must pass a valid window.
 */
#include "materials/stylecolors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/styles.h"
#include "materials/textures.h"
#include "model/colors.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/gworlds.h"
#include "toolbox/pictures.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"

namespace {

using Byte = std::uint8_t;

constexpr std::int16_t kRenderErrors = 8099;
// A style that is more than a plain colour: bit 0 of the flags' first stored byte.
constexpr std::uint32_t kStyleNotPlainColor = 0x01000000;
constexpr std::int16_t kTooManyStyles = 10;
constexpr int kQuickSize = 128;
constexpr std::int16_t kQuickBackdrop = 8999;

// Outside the extended mode the mode value is itself the number of colours; colorCount counts only
// in the extended mode. Whoever switches the mode must therefore set colorCount too.
std::int16_t ColoursInUse(const WindowColorTable* p) {
  return p->colorMode == kExtendedColorMode ? p->colorCount : p->colorMode;
}

// The parameters are raw bytes, so the copy reads a float at any offset without depending on
// alignment.
float F(const Byte* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// Byte positions of the colour parameters the representative colour averages, by
// colour kind; -1 ends.
constexpr int kColourAt[15][2] = {{0, -1},  {-1, -1}, {8, -1},  {8, 20},  {4, 16},
                                  {16, -1}, {16, 28}, {0, -1},  {4, 16},  {4, 16},
                                  {16, 28}, {16, 28}, {4, 16},  {28, 16}, {8, 20}};

std::uint16_t Channel(double v) {
  v = std::clamp(v, 0.0, 1.0);
  return ClampToInteger<std::uint16_t>(v * 65535.0);  // NaN, which clamp passes on, is black
}

// An even-odd fill of a polygon into 24-bit rows (red, green, blue).
void FillPolygon(std::vector<Byte>& pixels, int size, const int (*points)[2], int n, const RGBColor& c) {
  for (int y = 0; y < size; ++y) {
    // The corners are whole numbers, so a line at y + 0.5 never passes through one and no crossing
    // is counted twice.
    const double sy = y + 0.5;
    std::vector<double> xs;
    for (int i = 0; i < n; ++i) {
      const int* a = points[i];
      const int* b = points[(i + 1) % n];
      // An edge with both ends on the same side does not cross this row. That also drops level
      // edges, which keeps the division below from being by zero.
      if ((a[1] <= sy) == (b[1] <= sy)) continue;
      xs.push_back(a[0] + (sy - a[1]) * (b[0] - a[0]) / static_cast<double>(b[1] - a[1]));
    }
    std::sort(xs.begin(), xs.end());
    // Crossings are filled in pairs, from the first up to but not including the second, so a face
    // that shares the edge can begin there. The limits keep x within the row even if the polygon
    // reaches outside.
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
      for (int x = std::max(0, ClampToInteger<int>(xs[k] + 0.5)); x < std::min(size, ClampToInteger<int>(xs[k + 1] + 0.5));
           ++x) {
        Byte* p = &pixels[static_cast<std::size_t>(3 * (y * size + x))];
        p[0] = static_cast<Byte>(c.red >> 8), p[1] = static_cast<Byte>(c.green >> 8), p[2] = static_cast<Byte>(c.blue >> 8);
      }
  }
}

// A world's pixels as red, green, blue rows (it must be a 24-bit DIB world).
bool ReadWorld(GWorldPtr world, int size, std::vector<Byte>& out) {
  Byte* base = nullptr;
  std::int32_t rowBytes = 0;
  // On failure out is left as it was, so the preview goes on with the white canvas it prepared.
  if (!DIBSectionWorldPixels(world, &base, &rowBytes)) return false;
  out.assign(static_cast<std::size_t>(3 * size * size), 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Rows are stepped by rowBytes, since a DIB pads its rows to four bytes and they can be
      // longer than 3 * size. The pixel is stored blue first, hence the swap.
      const Byte* p = base + y * rowBytes + 3 * x;
      Byte* q = &out[static_cast<std::size_t>(3 * (y * size + x))];
      q[0] = p[2], q[1] = p[1], q[2] = p[0];
    }
  return true;
}

RGBColor Scaled(const RGBColor& c, double f, bool clampHigh) {
  auto one = [&](std::uint16_t v) -> std::uint16_t {
    double s = v * f;
    // 59578 times 1.1 is 65535.8, the first value to pass 65535, so this threshold fits the factor
    // 1.1 that clampHigh is used with. Another factor would need another threshold.
    if (clampHigh && v >= 59578) return 65535;
    return ClampToInteger<std::uint16_t>(std::min(s, 65535.0));
  };
  return RGBColor{one(c.red), one(c.green), one(c.blue)};
}

// Visits the used object slots that have a face, a text or a symbol. The visitor is a plain
// function pointer and cannot capture anything, so the list it needs is passed through. lastObject
// holds an index, not a count, hence the <= in the loop.
void ForLiveObjects(std::int16_t window, void (*visit)(ObjectRecord&, NamedList*), NamedList* list) {
  ProjectModel& p = gWindowRecords[window].project;
  if (!p.lastObject || !p.objects) return;
  for (std::int32_t i = 0; i <= *p.lastObject; ++i) {
    ObjectRecord& o = p.objects[i];
    if (!ObjectSlotInUse(&o) || (o.lastFace < 0 && !o.text && !o.symbol)) continue;
    visit(o, list);
  }
}

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// An invalid slot or a window without a table gets the default table. That can be null as well, so
// FindOrAddColor tests the result.
WindowColorTable* TableOf(std::int16_t window) {
  if (ValidSlot(window) && gWindowRecords[window].colorTable) return gWindowRecords[window].colorTable;
  return gDefaultColorTable;
}

std::int64_t Squared(std::int64_t d) { return d * d; }

SurfaceStyle* StyleOfColor(std::int16_t window, std::int16_t color) {
  NamedList* styles = gWindowRecords[window].surfaceStyles;
  // Colour 1 is the style at index 0; colour 0, meaning none, becomes -1 and gives null.
  std::int16_t index = static_cast<std::int16_t>(color - 1);
  if (!styles || !styles->items || index < 0 || index > styles->lastIndex) return nullptr;
  // The cast below is valid only when the list's items have exactly this size.
  if (styles->itemSize != static_cast<std::int32_t>(sizeof(SurfaceStyle))) return nullptr;
  auto* style = reinterpret_cast<SurfaceStyle*>(NamedItemAt(styles, index));
  return (style->flags & kStyleFreeSlot) ? nullptr : style;
}

// In a modeling window only colours whose style is a plain colour take part.
bool IsCandidate(std::int16_t window, bool modeling, std::int16_t color) {
  if (!modeling) return true;
  const SurfaceStyle* style = StyleOfColor(window, color);
  return style && !(style->flags & kStyleNotPlainColor);
}

}  // namespace

// Makes the palette long enough to count the colour at index, and returns 0, or -1 without a
// palette or for an index out of range. With 8 colours in use, index 8 makes the count 9 and index
// 11 makes it 12. The colour itself is not set here; SetPaletteColorFromStyle does that.
std::int16_t LinkStyleToPaletteColor(WindowColorTable* palette, std::int16_t index) {
  if (!palette) return -1;
  const std::int16_t n = ColoursInUse(palette);
  if (index < 0 || index >= kMaxColors) return -1;
  if (index < n) return 0;
  if (n >= kMaxColors) return -1;
  if (palette->colorMode != kExtendedColorMode) {
    palette->colorCount = palette->colorMode;
    palette->colorMode = kExtendedColorMode;
  }
  palette->colorCount = static_cast<std::int16_t>(std::max<int>(palette->colorCount + 1, index + 1));
  return 0;
}

void ComputeStyleColor(const SurfaceStyle* style, RGBColor* rgb) {
  const ShaderLayer& layer = style->colour;
  double sum[3] = {0, 0, 0};
  int count = 0;
  if (layer.kind == 1) {
    std::int16_t entry = -1, free = -1;
    // An image has no colour parameter, so its average comes from the texture cache. If it is not
    // cached, count stays 0 and the style gets the grey below.
    if (FindCachedTexture(layer.parameters, 0, &entry, &free, 0, 3) == 1 && entry >= 0) {
      for (int c = 0; c < 3; ++c) sum[c] = gTextureCache[entry].average[c];
      count = 1;
    }
  } else if (layer.kind >= 0 && layer.kind < 15) {
    // Each offset is the start of three floats. Kind 3 has offsets 8 and 20, so reds of 0.2 and
    // 0.6 average to 0.4.
    for (int at : kColourAt[layer.kind]) {
      if (at < 0) continue;
      for (int c = 0; c < 3; ++c) sum[c] += F(layer.parameters + at + 4 * c);
      ++count;
    }
  }
  // Reached for an image that is not cached and for kinds outside the table; it also keeps the
  // division below from being by zero.
  if (count == 0) {
    *rgb = RGBColor{0x7FFF, 0x7FFF, 0x7FFF};
    return;
  }
  *rgb = RGBColor{Channel(sum[0] / count), Channel(sum[1] / count), Channel(sum[2] / count)};
}

// Writes the colour but leaves the count alone, so an index past the colours in use must first go
// through LinkStyleToPaletteColor to be counted.
void SetPaletteColorFromStyle(WindowColorTable* palette, std::int16_t index, const SurfaceStyle* style) {
  if (!palette || !style || index < 0 || index >= kMaxColors) return;
  ComputeStyleColor(style, &palette->colors[index]);
  BuildColorShades(palette);
}

void InitStyleFromColor(const RGBColor* rgb, SurfaceStyle* style) {
  // The position in this array is the component number passed on below. The reflectance layer
  // starts as kind 1, the others as kind 0.
  const std::int16_t kinds[4] = {0, 1, 0, 0};
  ShaderLayer* layers[4] = {&style->colour, &style->reflectance, &style->transparency, &style->displacement};
  for (int i = 0; i < 4; ++i) {
    std::int16_t version = 0;
    GetShaderParameterVersion(static_cast<std::int16_t>(i), kinds[i], &version);
    InitShaderLayer(layers[i], static_cast<std::int16_t>(i), kinds[i], version);
  }
  // Colour kind 0 keeps its colour in the first three floats, as 0 to 1, so this overwrites the
  // default just set. It must come after the loop.
  const float c[3] = {rgb->red / 65535.0f, rgb->green / 65535.0f, rgb->blue / 65535.0f};
  std::memcpy(style->colour.parameters, c, sizeof c);
}

void RenewStyleLayerDefaults(SurfaceStyle* style) {
  ShaderLayer* layers[4] = {&style->colour, &style->reflectance, &style->transparency, &style->displacement};
  for (ShaderLayer* layer : layers) {
    // Copied first because the initialising call rewrites the layer, and its kind and colour are
    // still needed afterwards.
    const ShaderLayer stored = *layer;
    std::int16_t version = 0;
    GetShaderParameterVersion(stored.component, stored.kind, &version);
    if (InitShaderLayer(layer, stored.component, stored.kind, version) != 0) continue;
    // Only a plain colour gets its own colour back; the other kinds keep the fresh defaults.
    if (layer == &style->colour && stored.kind == 0) std::memcpy(layer->parameters, stored.parameters, 3 * sizeof(float));
  }
}

void SetStyleColorFromRGB(const RGBColor* color, void* style) {
  InitStyleFromColor(color, static_cast<SurfaceStyle*>(style));
}

std::int16_t CreatePaletteSurfaceStyles(WindowColorTable* palette, NamedList* styles) {
  if (!palette || !styles) return -1;
  const std::int16_t n = ColoursInUse(palette);
  std::int16_t result = 0;
  for (std::int16_t i = 0; i < n; ++i) {
    const std::int16_t index = AddSurfaceStyle(nullptr, styles);
    // Stops at the first failure and returns that negative index. The styles added so far stay in
    // the list.
    if (index < 0) {
      result = index;
      break;
    }
    SurfaceStyle* style = StyleAt(styles, index);
    InitStyleFromColor(&palette->colors[i], style);
    DrawQuickStylePreview(style, style->preview);
    SpinBusyCursor(1);
  }
  SpinBusyCursor(2);
  return result;
}

// Without saved, each style's colour is computed. With it, styles from first on take the saved
// colours in order: with first 10, style 12 gets saved colour 2, and styles below 10 keep theirs.
std::int16_t SyncPaletteWithSurfaceStyles(std::int16_t window, const WindowColorTable* saved, std::int16_t first) {
  WindowRecord& w = gWindowRecords[window];
  WindowColorTable* palette = w.colorTable;
  NamedList* list = w.surfaceStyles;
  const std::int32_t e = list ? list->lastIndex + 1 : -1;
  // Tested before the loop, which writes the palette at each style's index. Without a list e is
  // -1, which passes here and returns 0 below.
  if (e > kMaxColors) {
    ShowError(kRenderErrors, kTooManyStyles);
    return -1;
  }
  if (!palette || !list || !list->items) return 0;
  for (std::int16_t i = list->firstItem, guard = 0; i >= 0 && i <= list->lastIndex && guard <= list->lastIndex;
       i = NamedItemAt(list, i)->next, ++guard) {
    if (!saved)
      ComputeStyleColor(StyleAt(list, i), &palette->colors[i]);
    else if (i >= first && i - first < kMaxColors)
      palette->colors[i] = saved->colors[i - first];
  }
  // The table is only lengthened here; colours beyond the last style stay in use.
  if (ColoursInUse(palette) < e) {
    palette->colorMode = kExtendedColorMode;
    palette->colorCount = static_cast<std::int16_t>(e);
  }
  LoadBaseColors(palette);
  BuildColorShades(palette);
  return 0;
}

void RepairStyleReferences(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  WindowColorTable* palette = w.colorTable;
  NamedList* list = w.surfaceStyles;
  // Without styles there is nothing to bring references into: the colours stay.
  if (!list || list->lastIndex < 0) return;
  const std::int16_t count = static_cast<std::int16_t>(list->lastIndex + 1);
  // Unlike SyncPaletteWithSurfaceStyles, this also shortens the table, since any difference in the
  // count sets it to the number of styles.
  if (palette && count > 0 && count <= kMaxColors && ColoursInUse(palette) != count) {
    palette->colorMode = kExtendedColorMode;
    palette->colorCount = count;
    if (count < palette->currentColor) palette->currentColor = static_cast<std::int16_t>(list->currentItem + 1);
    BuildColorShades(palette);
  }
  ForLiveObjects(
      window,
      [](ObjectRecord& o, NamedList* l) {
        const std::int16_t current = static_cast<std::int16_t>(l->currentItem + 1);
        const std::int16_t own = GetObjectAttributeShort(&o, kTagColor);
        // An object must have a colour of its own, so 0 is replaced by the current style's colour
        // as well as numbers past the list.
        if (own - 1 < 0 || own - 1 > l->lastIndex) SetObjectAttributeShort(&o, current, kTagColor);
        for (std::int32_t f = 0; f <= o.lastFace; ++f) {
          const std::int16_t c = GetFaceAttributeShort(&o, f, kTagColor, 0);
          // For a face 0 is allowed and is also what a bad number becomes. With three styles, 3
          // stays and 4 turns into 0.
          if (c - 1 < -1 || c - 1 > l->lastIndex) SetFaceAttributeShort(&o, f, 0, kTagColor);
        }
        DecalList decals;
        if (GetObjectDecals(&o, o.ring, &decals) == 0) {
          bool changed = false;
          for (int i = 0; i < decals.count; ++i)
            if (decals.decals[i].style < 0 || decals.decals[i].style > l->lastIndex) {
              // Decals hold style indexes counted from 0, not colour numbers, so nothing is added.
              // The max covers a list whose current item is -1.
              decals.decals[i].style = static_cast<std::int16_t>(std::max<std::int16_t>(l->currentItem, 0));
              changed = true;
            }
          if (changed) SetObjectDecals(&o, &o.ring, &decals);
        }
      },
      list);
}

void ValidateColorAttributes(std::int16_t slot) { RepairStyleReferences(slot); }

// The caller's buffer needs 64 rows of 192 bytes, 12288 in all, which are filled red first.
std::int16_t DrawQuickStylePreview(SurfaceStyle* style, std::uint8_t* preview) {
  style->flags |= kStylePreviewValid;
  std::vector<Byte> pixels(static_cast<std::size_t>(3 * kQuickSize * kQuickSize), 255);
  GWorldPtr world = nullptr;
  const Rect bounds{0, 0, kQuickSize, kQuickSize};
  if (NewGWorld(&world, 24, &bounds, nullptr, nullptr, 0) != 0 || !world) return 0;
  CGrafPtr savedPort = nullptr;
  win32::HDC savedDevice = nullptr;
  // Drawing goes to the current port, so the caller's port is kept and put back before the world
  // is read and disposed of.
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  if (PicHandle picture = GetPicture(kQuickBackdrop)) DrawPicture(picture, &bounds);
  SetGWorld(savedPort, nullptr);
  ReadWorld(world, kQuickSize, pixels);
  DisposeGWorld(world);
  // Read from the first three floats of the colour layer, the place InitStyleFromColor fills.
  const RGBColor c{Channel(F(style->colour.parameters)), Channel(F(style->colour.parameters + 4)),
                   Channel(F(style->colour.parameters + 8))};
  // The three visible faces of a cube, meeting at (91, 44) on the 128-pixel canvas. The left one
  // is the brightest at 1.1 times the colour, the top has 0.78 and the right 0.26.
  static const int top[][2] = {{55, 6}, {121, 18}, {91, 44}, {13, 28}, {57, 6}};
  static const int left[][2] = {{13, 28}, {91, 44}, {87, 122}, {21, 96}, {13, 28}};
  static const int right[][2] = {{91, 44}, {121, 18}, {117, 78}, {87, 122}, {91, 44}};
  FillPolygon(pixels, kQuickSize, top, 5, Scaled(c, 0.78, false));
  FillPolygon(pixels, kQuickSize, left, 5, Scaled(c, 1.1, true));
  FillPolygon(pixels, kQuickSize, right, 5, Scaled(c, 0.26, false));
  // Down to 64 x 64 by every other pixel.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      std::memcpy(preview + 192 * y + 3 * x, &pixels[static_cast<std::size_t>(3 * (2 * y * kQuickSize + 2 * x))], 3);
  return 0;
}

// Direction 0 copies the preview into the world, any other value copies back. The preview is red
// first and the world blue first, so both ways swap. At most 64 by 64 pixels are copied, fewer for
// a smaller world.
void CopyPreviewPixels(std::uint8_t* preview, std::int32_t previewRowBytes, GWorldPtr world, std::int16_t direction) {
  Byte* base = nullptr;
  std::int32_t rowBytes = 0;
  if (!world || !DIBSectionWorldPixels(world, &base, &rowBytes)) return;
  Rect r{};
  GetPortRect(&r, world);
  const int width = std::min(64, r.right - r.left), height = std::min(64, r.bottom - r.top);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Byte* w = base + y * rowBytes + 3 * x;
      Byte* p = preview + previewRowBytes * y + 3 * x;
      if (direction == 0)
        w[0] = p[2], w[1] = p[1], w[2] = p[0];
      else
        p[0] = w[2], p[1] = w[1], p[2] = w[0];
    }
}

void SwitchToExtendedColors(WindowColorTable* table, std::int16_t keep) {
  if (!table || table->colorMode == kExtendedColorMode) return;
  // Every caller keeps the colours: a table without colours is never made.
  (void)keep;
  // The count has to be taken before the next line overwrites the mode it comes from.
  table->colorCount = table->colorMode;
  table->colorMode = kExtendedColorMode;
}

// Returns a colour number counted from 1: a match, else a new colour if add is set and there is
// room, else the nearest one. 0 means that there is no table or no colour that may take part.
std::int16_t FindOrAddColor(std::int16_t window, std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                            std::int16_t add) {
  WindowColorTable* table = TableOf(window);
  if (!table) return 0;
  const bool modeling = ValidSlot(window) && gWindowRecords[window].kind == kModelWindowKind;
  const std::int16_t n = ColorsOfTable(table);
  // Only the high bytes are compared, so 0x12FF and 0x1200 count as the same red.
  const int r = red >> 8, g = green >> 8, b = blue >> 8;
  for (std::int16_t i = 1; i <= n; ++i) {
    const RGBColor& d = table->colors[i - 1];
    if (IsCandidate(window, modeling, i) && d.red >> 8 == r && d.green >> 8 == g && d.blue >> 8 == b) return i;
  }
  if (add && n < kMaxColors) {
    SwitchToExtendedColors(table, 1);
    std::int16_t number = static_cast<std::int16_t>(table->colorCount + 1);
    table->colors[number - 1] = RGBColor{red, green, blue};
    table->colorCount = number;
    BuildColorShades(table);
    if (modeling) {
      NamedList* styles = gWindowRecords[window].surfaceStyles;
      // Starts at colour 1 and not at the new one, because the table may already be ahead of the
      // list: with 5 styles and a new ninth colour, colours 6 to 9 each need one.
      for (std::int16_t c = 1; c <= number; ++c) {
        if (StyleOfColor(window, c)) continue;
        std::int16_t index = AddSurfaceStyle(table, styles);
        if (index < 0 || !styles || !styles->items) return table->currentColor;
        void* style = NamedItemAt(styles, index);
        SetStyleColorFromRGB(&table->colors[c - 1], style);
        char name[32];
        std::snprintf(name, sizeof name, "Color %d", c);
        NameSurfaceStyle(style, name, 0);
      }
    }
    return number;
  }
  std::int16_t best = 0;
  std::int64_t bestDistance = 0;
  for (std::int16_t i = 1; i <= n; ++i) {
    if (!IsCandidate(window, modeling, i)) continue;
    const RGBColor& d = table->colors[i - 1];
    std::int64_t distance = Squared(r - (d.red >> 8)) + Squared(g - (d.green >> 8)) + Squared(b - (d.blue >> 8));
    // The strict comparison keeps the lowest number when two colours are equally near.
    if (best == 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
      SpinBusyCursor(1);
    }
  }
  return best;
}
