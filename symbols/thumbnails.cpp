/*
 * Turns a symbol level into a small indexed picture kept with the level, and paints such pictures
 * into cells. Rendering collects the level's edges as view-space strokes, fits them to the square,
 * draws them in a temporary world and packs that world's colour table and pixels into one block.
 * Drawing goes the other way: it checks the block, loads its colours and pixels into
 * gThumbnailWorld and scales that onto the current port. The shared world is made on the first
 * draw that needs it and refilled for each block, so nothing in it outlasts the next draw.
 */
#include "symbols/thumbnails.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "model/attributes.h"
#include "model/colors.h"
#include "model/matrix.h"
#include "model/objectattributes.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "symbols/instancewalk.h"
#include "symbols/palettehooks.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"

GWorldPtr gThumbnailWorld = nullptr;

namespace {

constexpr double kThumbnailMargin = 0.05;
constexpr std::int16_t kThumbnailMemoryError = -108;
constexpr std::int16_t kThumbnailBackground = 4;

// A segment of the picture in view coordinates and its palette slot.
struct ThumbnailStroke {
  double x0, y0, x1, y1;
  std::int16_t color;
};

// The level's edges (nested instances placed) turned by the view angles; a 3D text is
// drawn by its faces and a plain text by its letters' outlines, as the wire frame draws
// them. Colour display 0 draws everything in the instance's colour, the window's current
// one; 1 and 2 in the level's colours.
void CollectThumbnailStrokes(std::int16_t window, SymbolLevel* level, const Matrix4* view, std::int16_t colorDisplay,
                             std::vector<ThumbnailStroke>* strokes) {
  // Either table may be null; the instance's slot then falls back to black.
  const WindowColorTable* table = gWindowRecords[window].colorTable ? gWindowRecords[window].colorTable
                                                                     : gDefaultColorTable;
  const std::int16_t instanceSlot =
      table && table->currentColor > 0 ? ColorSlotOfColor(table, table->currentColor) : kSlotBlack;
  auto take = [&](ObjectRecord& o, const SymbolLevel* own) {
    const std::int16_t colr = GetObjectAttributeShort(&o, kTagColor);
    // The colour attribute is passed one lower than stored, so an attribute of 5 asks for colour 4
    // of the owning level.
    const std::int16_t slot =
        MapDefinitionColor(window, instanceSlot, colorDisplay, own, static_cast<std::int16_t>(colr - 1));
    // Only the low six bits choose the kind: 0 and 1 go through the letter outlines, anything
    // higher falls through to the edges below. Without the hook a plain text is left out of the
    // picture.
    if (o.text && (o.text->kind & 0x3F) <= 1) {
      const auto plainText = gSymbolLevelDisplay->thumbnailPlainText;
      if (!plainText) return;
      ModelPoint last{};
      // The outline arrives as a chain of points. A point with stroke false only moves the pen,
      // and last is updated either way so the next stroke starts where this point lies.
      plainText(window, &o, [&](const ModelPoint& world, bool stroke) {
        ModelPoint p = world;
        TransformPoint(view, &p);
        if (stroke) strokes->push_back(ThumbnailStroke{last.x, last.y, p.x, p.y, slot});
        last = p;
      });
      return;
    }
    if (!o.points || !o.segments) return;
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const SegmentRecord& g = o.segments[s];
      // The end of an open line has next -1 and so gives no edge; indices outside the object's
      // arrays are skipped the same way.
      if (g.next < 0 || g.next > o.lastSegment || g.startPoint < 0 || g.startPoint > o.lastPoint) continue;
      // Each edge once: the lower-numbered of a segment and its mate.
      if (g.mate >= 0 && g.mate < s) continue;
      // A segment stores only its start, so its end is the start point of the segment after it.
      const std::int32_t b = o.segments[g.next].startPoint;
      if (b < 0 || b > o.lastPoint) continue;
      ModelPoint p = o.points[g.startPoint], q = o.points[b];
      TransformPoint(view, &p);
      TransformPoint(view, &q);
      strokes->push_back(ThumbnailStroke{p.x, p.y, q.x, q.y, slot});
    }
  };
  for (std::int32_t i = 0; i < level->objectCount && level->objects; ++i) {
    ObjectRecord* o = &level->objects[i];
    if (!o->symbol) {
      take(*o, level);
      continue;
    }
    // Asks the walk for objects already placed by the instance. Each item brings its own level,
    // because a nested object's colours are mapped through the level that holds it, not the outer
    // one.
    InstanceWalkOptions options;
    options.transform = true;
    WalkInstanceObjects(window, o, options, [&](const InstanceWalkItem& item) {
      take(*item.object, item.level);
      return std::int16_t{0};
    });
  }
}

}  // namespace

std::int16_t LoadColorTable(const Rect* bounds) {
  // An existing world is kept as it is, and bounds then has no effect.
  if (gThumbnailWorld) return 0;
  Handle data = nullptr;
  std::int32_t size = 0;
  if (LoadResourceCopy(FourCC("CLUT"), kThumbnailClut, &data, &size) != 0 || !data) return -1;
  // The first test must come first: it proves the header is there before ctSize is read to find
  // the table's full length.
  if (size < CTabBytes(1) || size < CTabBytes(reinterpret_cast<ColorTable*>(*data)->ctSize + 1)) {
    DisposeHandle(data);
    return -1;
  }
  const std::int16_t err =
      NewGWorld(&gThumbnailWorld, 8, bounds, reinterpret_cast<CTabHandle>(data), nullptr, 0);
  DisposeHandle(data);
  return err;
}

void DisposeThumbnailWorld() {
  if (gThumbnailWorld) DisposeGWorld(gThumbnailWorld);
  // Cleared so that a second call does nothing and a later LoadColorTable makes a new world.
  gThumbnailWorld = nullptr;
}

void CopyThumbnailPixels(std::uint8_t* pixels, std::int32_t rowBytes, GWorldPtr world, std::int16_t toWorld) {
  std::uint8_t* base = nullptr;
  std::int32_t worldRow = 0;
  if (!world || !DIBSectionWorldPixels(world, &base, &worldRow) || !base) return;
  // Each side advances by its own row length, since a world's rows may be wider than 64 bytes. In
  // a block with rowBytes 64, row 3 starts at byte 192.
  for (std::int32_t y = 0; y < kThumbnailSide; ++y) {
    std::uint8_t* w = base + static_cast<std::ptrdiff_t>(y) * worldRow;
    std::uint8_t* b = pixels + static_cast<std::ptrdiff_t>(y) * rowBytes;
    if (toWorld)
      std::memcpy(w, b, kThumbnailSide);
    else
      std::memcpy(b, w, kThumbnailSide);
  }
}

void ThumbnailViewAngles(std::int16_t window, double angles[3]) {
  const WindowRecord& w = gWindowRecords[window];
  if (w.projectionKind == 0) {
    for (int i = 0; i < 3; ++i) angles[i] = w.viewAngles[i];
    return;
  }
  angles[0] = 1.0471975511965976;
  angles[1] = 0;
  angles[2] = 0.5235987755982988;
}

std::int16_t RenderDefinitionThumbnail(std::int16_t window, std::int16_t library, std::int16_t definition,
                                       std::int16_t levelIndex, std::int16_t colorChoice, const double viewAngles[3]) {
  SymbolDefinition* d = LiveDefinition(window, library, definition);
  // A definition has three levels, 0 to 2; a missing definition or another index gives -1 before
  // anything is allocated.
  if (!d || levelIndex < 0 || levelIndex > 2) return -1;
  SymbolLevel* level = &d->levels[levelIndex];
  const WindowRecord& w = gWindowRecords[window];
  const WindowColorTable* colors = w.colorTable ? w.colorTable : gDefaultColorTable;
  // 1. The window's palette as a colour table of its own.
  CTabHandle table = reinterpret_cast<CTabHandle>(NewHandleClear(static_cast<std::uint32_t>(CTabBytes(256))));
  if (!table) return kThumbnailMemoryError;
  (*table)->ctSize = 255;
  if (colors) Palette2CTab(colors->palette, table);
  ColorSpec* entries = CTabEntries(*table);
  for (std::int16_t i = 0; i <= (*table)->ctSize; ++i) entries[i].value = i;
  // Static, so successive pictures in one run get successive seeds, while the sequence is the same
  // in every run.
  static std::minstd_rand seeds(12345);
  (*table)->ctSeed = static_cast<std::int32_t>(seeds());
  (*table)->ctFlags = static_cast<std::int16_t>(0x8000);
  // 2. The 8-bit world, erased in the palette's background.
  const Rect bounds{0, 0, kThumbnailSide, kThumbnailSide};
  GWorldPtr world = nullptr;
  const std::int16_t made = NewGWorld(&world, 8, &bounds, table, nullptr, 0);
  if (made != 0 || !world) {
    DisposeHandle(reinterpret_cast<Handle>(table));
    // A null world with a zero result still has to be reported as a failure, hence the -1.
    return made ? made : -1;
  }
  CGrafPtr savedPort = nullptr;
  win32::HDC savedDC = nullptr;
  // From here on there is no early return, so the caller's port is put back at the end even when
  // the block cannot be allocated.
  GetGWorld(&savedPort, &savedDC);
  SetGWorld(world, nullptr);
  PenNormal();
  ForeColor(blackColor);
  BackColor(whiteColor);
  if (colors) {
    const RGBColor background = colors->fixedColors[kThumbnailBackground];
    RGBBackColor(&background);
  }
  EraseRect(&bounds);
  // 3. The level turned by the view angles as a window's view turns (about z, then x,
  // then y), fitted with a margin of 5 percent.
  Matrix4 view, x, y, z, t;
  MakeAxisRotationMatrix(&z, viewAngles[2], 2);
  MakeAxisRotationMatrix(&x, viewAngles[0], 0);
  MakeAxisRotationMatrix(&y, viewAngles[1], 1);
  MultiplyMatrices(&z, &x, &t);
  MultiplyMatrices(&t, &y, &view);
  std::vector<ThumbnailStroke> strokes;
  if (level->objectCount > 0) CollectThumbnailStrokes(window, level, &view, colorChoice, &strokes);
  // With no strokes the bare background is still stored as the picture.
  if (!strokes.empty()) {
    double lo[2] = {strokes[0].x0, strokes[0].y0}, hi[2] = {lo[0], lo[1]};
    for (const ThumbnailStroke& s : strokes) {
      lo[0] = std::min({lo[0], s.x0, s.x1}), hi[0] = std::max({hi[0], s.x0, s.x1});
      lo[1] = std::min({lo[1], s.y0, s.y1}), hi[1] = std::max({hi[1], s.y0, s.y1});
    }
    // The floor of 1e-9 keeps the division finite when all strokes fall on one point.
    const double span = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-9});
    const double usable = (kThumbnailSide - 1) * (1 - 2 * kThumbnailMargin);
    const double scale = usable / span;
    const double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
    // The middle of the extent lands on 31.5, the middle of pixels 0 to 63. For a span of 10 the
    // scale is 56.7 / 10 = 5.67, so the ends lie 28.35 either side, at 3.15 and 59.85, inside the
    // margin.
    auto px = [&](double vx) { return static_cast<std::int32_t>(RoundToInteger<long>((kThumbnailSide - 1) / 2.0 + (vx - cx) * scale)); };
    // The sign is reversed because view y grows upwards and pixel rows grow downwards.
    auto py = [&](double vy) { return static_cast<std::int32_t>(RoundToInteger<long>((kThumbnailSide - 1) / 2.0 - (vy - cy) * scale)); };
    for (const ThumbnailStroke& s : strokes) {
      // Without a colour table the strokes keep the black set before erasing.
      if (colors) {
        const RGBColor c = GetEntryColor(colors->palette, s.color);
        RGBForeColor(&c);
      }
      HookMoveTo(px(s.x0), py(s.y0));
      HookLineTo(px(s.x1), py(s.y1));
    }
  }
  // 4. The block: the world's colour table, then its pixels.
  const std::int32_t size = ThumbnailBlockSize((*table)->ctSize + 1);
  auto* block = reinterpret_cast<std::uint8_t*>(NewPtr(static_cast<std::uint32_t>(size)));
  std::int16_t result = 0;
  if (block) {
    std::memcpy(block, *table, static_cast<std::size_t>(CTabBytes((*table)->ctSize + 1)));
    CopyThumbnailPixels(block + CTabBytes((*table)->ctSize + 1), kThumbnailSide, world, 0);
    // The level takes over the block, so it is not freed here; if the allocation fails, the
    // level's fields stay untouched.
    level->thumbnail = block;
    level->thumbnailSize = static_cast<std::int16_t>(size);
  } else {
    result = kThumbnailMemoryError;
  }
  // The port is restored before the world is disposed of, so the current port never refers to a
  // freed world.
  SetGWorld(savedPort, nullptr);
  DisposeGWorld(world);
  DisposeHandle(reinterpret_cast<Handle>(table));
  return result;
}

void DrawDefinitionThumbnail(const std::uint8_t* block, std::int32_t size, const Rect* rect) {
  // Only what the block holds is read: its own table's length, then its pixels.
  std::int32_t tableBytes = 0;
  if (block && size >= CTabBytes(1)) {
    const std::int16_t ctSize = reinterpret_cast<const ColorTable*>(block)->ctSize;
    // A ctSize outside 0 to 255 leaves tableBytes at 0, which the next test treats as a malformed
    // block.
    if (ctSize >= 0 && ctSize <= 255) tableBytes = CTabBytes(ctSize + 1);
  }
  if (!block || tableBytes == 0 || size < tableBytes + kThumbnailPixels) {
    FillRect(rect, &qd.gray);
    return;
  }
  // A cell outside what is being painted is not worth the world and the copy.
  GrafPtr current = nullptr;
  GetPort(&current);
  // The gray fill stands in for the picture when the cell misses the port's visible region.
  if (current && !win32::RectInRegion(GetPortVisRgn(current), rect)) {
    FillRect(rect, &qd.gray);
    return;
  }
  CGrafPtr port = nullptr;
  win32::HDC dc = nullptr;
  GetGWorld(&port, &dc);
  const Rect bounds{0, 0, kThumbnailSide, kThumbnailSide};
  if (LoadColorTable(&bounds) != 0 || !gThumbnailWorld) {
    SetGWorld(port, nullptr);
    return;
  }
  // The world keeps its 256 entries; a smaller table only replaces its first ones.
  CTabHandle table = reinterpret_cast<CTabHandle>(NewHandleClear(static_cast<std::uint32_t>(CTabBytes(256))));
  if (!table) return;
  std::memcpy(*table, block, static_cast<std::size_t>(tableBytes));
  // The colours must be replaced on each draw, since the shared world still holds those of the
  // block drawn before.
  SetGWorldColors(gThumbnailWorld, table);
  DisposeHandle(reinterpret_cast<Handle>(table));
  // The const_cast is sound because toWorld 1 only reads from the block.
  CopyThumbnailPixels(const_cast<std::uint8_t*>(block) + tableBytes, kThumbnailSide, gThumbnailWorld, 1);
  SetGWorld(port, nullptr);
  // CopyBits tints its result by the port's foreground and background colours, so black on white
  // is needed to keep the picture's own colours.
  ForeColor(blackColor);
  BackColor(whiteColor);
  CopyBits(GetGWorldPixMap(gThumbnailWorld), GetPortBitMap(port), &bounds, rect, ditherCopy, nullptr);
}
