/*
 * Estimates the bytes a render of a window will need and lets the user decline it.
 * EstimateRenderMemory starts from a fixed base and adds polygons, textures, shadow maps,
 * background and environment as the window's settings call for them; ConfirmRenderMemory shows the
 * sum and asks. The parts share one EstimateCacheMarks, which enters counted images in the real
 * texture cache, so Release must follow the last part. Shadow and environment maps that the
 * window's scene cache can still use add nothing.
 */
#include "render/memoryestimate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/alerts.h"
#include "base/stringlists.h"
#include "kernel/kernel.h"
#include "materials/attributes.h"
#include "model/shaderlayer.h"
#include "materials/textures.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/windows.h"
#include "model/lightlist.h"
#include "platform/checkedcasts.h"
#include "render/kernellights.h"
#include "render/modelgeometry.h"
#include "render/renderscene.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "render/stylestates.h"
#include "toolbox/dialogs.h"

namespace {

bool EstimateSlotValid(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

constexpr std::int32_t kEstimateBase = 300072;

// The smallest power of two at least (or, strictly, above) a side, and at least 32.
std::int64_t EstimateSide(std::int32_t side, bool strictly) {
  // Side 100 gives 128; side 128 gives 128, or 256 when strict; 0 gives 32. With 64 bits the
  // doubling cannot overflow for a 32-bit side.
  std::int64_t s = 32;
  while (strictly ? s <= side : s < side) s <<= 1;
  return s;
}

// An inverted crop counts as 0 and not as a negative size.
std::int32_t CropWidth(const ImageMapReference& r) { return std::max(0, r.crop[3] - r.crop[1]); }
std::int32_t CropHeight(const ImageMapReference& r) { return std::max(0, r.crop[2] - r.crop[0]); }

// Counting enters images into the texture cache without pixels so that a
// shared image counts once; the entries are taken out again afterwards.
struct EstimateCacheMarks {
  // Taken when the object is made, so it must exist before the first Enter.
  std::int16_t lastBefore = gTextureCacheLast;
  std::vector<std::int16_t> added;

  // True for an image left by an earlier render as well as for one entered by this count; either
  // way it costs nothing more.
  bool Cached(const std::uint8_t* reference, std::int16_t useClass, std::uint8_t alpha, std::int16_t bytes) {
    std::int16_t entry = -1, free = -1;
    return FindCachedTexture(reference, useClass, &entry, &free, alpha, bytes) == 1;
  }
  void Enter(const std::uint8_t* reference, std::int16_t useClass, std::uint8_t alpha, std::int16_t bytes) {
    AddTextureCacheEntry(reference, useClass, alpha, bytes);
    // The entry is looked up again to learn its index. If the adding failed, nothing is noted and
    // Release has nothing to free.
    std::int16_t entry = -1, free = -1;
    if (FindCachedTexture(reference, useClass, &entry, &free, alpha, bytes) == 1 && entry >= 0) added.push_back(entry);
  }
  // A counting entry reused a free slot inside the cache too: free each one, not only the tail.
  void Release() {
    // Only entries still without pixels are freed, so one that holds a loaded image stays.
    for (std::int16_t i : added)
      if (gTextureCache && i <= gTextureCacheLast && !gTextureCache[i].pixels) gTextureCache[i].useClass = -1;
    // If the last index was 5 and counting took it to 7, it returns to 5; it is never raised.
    gTextureCacheLast = std::min(gTextureCacheLast, lastBefore);
  }
};

std::int64_t StyleTextureBytes(std::int16_t slot, NamedList* styles, EstimateCacheMarks& marks) {
  if (!styles || !styles->items) return 0;
  // Sets the used marks that the loop tests, so it must run first.
  MarkUsedSurfaceStyles(slot, styles);
  std::int64_t total = 0;
  for (std::int16_t i = 0; i <= styles->lastIndex; ++i) {
    auto* s = reinterpret_cast<SurfaceStyle*>(NamedItemAt(styles, i));
    if (!s || (s->flags & kStyleFreeSlot) || !(s->flags & kStyleUsedInRender)) continue;
    struct Layer {
      const ShaderLayer* layer;
      bool counts;
      std::int16_t bytes;
      std::uint8_t alpha;  // as the render keys the map in the cache
    };
    std::int32_t options = 0;
    // The options lie directly behind the image reference in the parameter block; copying them out
    // avoids relying on their alignment. Bit 0x10 makes the transparency map a one-byte alpha map
    // instead of a three-byte one.
    std::memcpy(&options, s->transparency.parameters + kImageMapReferenceSize, 4);
    const std::uint8_t transparencyAlpha = (options & 0x10) ? 1 : 0;
    // The kind that stands for an image map differs by shader type: 1 for colour and displacement,
    // 2 for transparency.
    const Layer layers[3] = {
        {&s->colour, s->colour.kind == 1, 3, 0},
        {&s->transparency, s->transparency.kind == 2, static_cast<std::int16_t>(transparencyAlpha ? 1 : 3), transparencyAlpha},
        {&s->displacement, s->displacement.kind == 1, 1, BumpMapAlpha(*s)}};
    for (const Layer& l : layers) {
      if (!l.counts) continue;
      const std::uint8_t alpha = l.alpha;
      if (marks.Cached(l.layer->parameters, 0, alpha, l.bytes)) continue;
      ImageMapReference r;
      ReadImageMapReference(l.layer->parameters, &r);
      // The map is counted as a square on the longer side: a 200 by 100 crop becomes 256 by 256,
      // which is 262,144 bytes at four a pixel, or about 87,000 for a one-byte map.
      const std::int64_t side = EstimateSide(std::max(CropWidth(r), CropHeight(r)), false);
      if (l.bytes == 1)
        total = ClampToInteger<std::int64_t>(static_cast<double>(side * side) * 1.33 + static_cast<double>(total));
      else
        total += 4 * side * side;
      // Entered after counting, so that the next layer or style with the same map skips it.
      marks.Enter(l.layer->parameters, 0, alpha, l.bytes);
    }
  }
  return total;
}

std::int64_t ShadowBytes(WindowRecord& w, const RenderSceneCache* c, std::int32_t width, std::int32_t height) {
  NamedList* list = w.lights;
  if (!list || !list->items) return 0;
  const std::int16_t slots = static_cast<std::int16_t>(list->lastIndex + 1);
  // Cached lights are matched to the list by index, which works only with one entry for each slot.
  // Otherwise every shadow light counts as new.
  const bool oneEach = c && c->lights && c->lightsLast + 1 == slots;
  std::int64_t total = 0;
  for (std::int16_t i = 0; i < slots; ++i) {
    const LightRecord* l = LightAt(list, i);
    // One masked comparison asks for shining and shadows set and deleted clear.
    if ((l->flags & (kLightDeleted | kLightShining | kLightShadows)) != (kLightShining | kLightShadows)) continue;
    std::int64_t resolution = ShadowMapSide(std::max(width, height), l->mapResolution);
    if (resolution < 128) resolution = 128;
    std::int64_t old = 0;
    bool counts = !oneEach || !(l->flags & (kLightShadowValid | kLightShadowComputed));
    // A computed map costs nothing unless its size changes, and then only the difference counts:
    // from 512 to 1024 that is 4,194,304 - 1,048,576 = 3,145,728 bytes. A smaller new map gives a
    // negative amount and lowers the total.
    if (!counts && c->lights[i] && c->lights[i]->shadow_resolution != resolution) {
      counts = true;
      old = 4 * static_cast<std::int64_t>(c->lights[i]->shadow_resolution) * c->lights[i]->shadow_resolution;
    }
    if (!counts || (l->flags & kLightHardShadows)) continue;
    const std::int64_t bytes = 4 * resolution * resolution - old;
    // A point light counts six maps: at 128 a side, 6 * 65,536 = 393,216 bytes.
    total += l->type == kPointLight ? 6 * bytes : bytes;
  }
  return total;
}

std::int64_t EnvironmentBytes(std::int16_t slot, WindowRecord& w, EnvironmentSettings& e, const RenderSceneCache* c,
                              EstimateCacheMarks& marks) {
  std::int64_t total = 0;
  const std::int16_t mode = w.renderSettings.reflectionMode;
  if (mode == 3 && e.environment.kind == 3) {
    if (!marks.Cached(e.environment.parameters, 0, 0, 3)) {
      ImageMapReference r;
      ReadImageMapReference(e.environment.parameters, &r);
      total += 3 * static_cast<std::int64_t>(CropWidth(r)) * CropHeight(r);
      marks.Enter(e.environment.parameters, 0, 0, 3);
    }
  } else if (mode == 1 && e.environment.kind == 3) {
    LiEnvironmentMap* current = nullptr;
    LiGetEnvironmentMap(&current);
    // The cube is counted again when the window has no map, when its faces are stale, or when the
    // kernel's current map is not this window's.
    const bool make = !c || !c->environmentMap || (e.flags & kEnvironmentCubeStale) || current != c->environmentMap;
    for (int k = 0; make && k < 6; ++k) {
      ImageMapReference r;
      ReadImageMapReference(e.cubeFaces[k], &r);
      // The strict form takes a face of 256 up to 512, or 1,048,576 bytes. This is added for each
      // of the six faces, while a source image shared between faces is added once.
      const std::int64_t side = EstimateSide(std::max(CropWidth(r), CropHeight(r)), true);
      total += 4 * side * side;
      if (!marks.Cached(e.cubeFaces[k], 1, 0, 3)) {
        total += 3 * static_cast<std::int64_t>(CropWidth(r)) * CropHeight(r);
        marks.Enter(e.cubeFaces[k], 1, 0, 3);
      }
    }
  } else if (mode == 2) {
    std::int32_t reflecting = 0;
    std::int16_t changed = 0;
    FindEnvironmentReflectors(slot, &reflecting, nullptr, &changed);
    // Nothing is added without a reflecting object, nor when the existing map still fits the scene
    // and the resolution.
    if (reflecting > 0 && (changed || !c || !c->environmentMap || e.resolution != e.lastResolution)) {
      const std::int64_t side = EstimateSide(e.resolution, true);
      total += 4 * side * side;
    }
  }
  return total;
}

}  // namespace

std::int32_t EstimateRenderMemory(std::int16_t slot, std::int32_t faces, std::int32_t vertices) {
  if (!EstimateSlotValid(slot)) return 0;
  WindowRecord& w = gWindowRecords[slot];
  EnvironmentSettings* environment = WindowEnvironment(slot);
  const RenderSceneCache* cache = WindowRenderSceneCache(slot);
  const bool lumen = w.renderSettings.renderMode == kRenderModeLumenField;
  const SmoothingOptions& smoothing = lumen ? w.renderSettings.smoothing : w.shadedSettings.smoothing;
  std::int64_t total = kEstimateBase;
  std::int64_t polygons = faces;
  // Smoothing adds a third of the vertices beyond the face count: 100 faces and 400 vertices count
  // as 200 polygons, or 50,000 bytes.
  if (smoothing.flags & kSmoothShading) polygons = faces + (vertices - faces) / 3;
  total += 250 * polygons;
  const bool decompose = lumen ? environment && (environment->flags & kEnvironmentDecompose)
                               : (w.shadedSettings.flags & kShadedDecompose) != 0;
  if (decompose) total += 72;
  const std::int16_t type = lumen ? w.renderSettings.lumenFieldType : w.renderSettings.shadedType;
  EstimateCacheMarks marks;
  if (lumen) total += StyleTextureBytes(slot, w.surfaceStyles, marks);
  const bool shadows = lumen ? (w.renderSettings.flags & kRenderShadows) : (w.shadedSettings.flags & kShadedShadows);
  if (type >= 3 && shadows)
    total += ShadowBytes(w, cache, w.drawingRect.right - w.drawingRect.left, w.drawingRect.bottom - w.drawingRect.top);
  if (lumen && environment) {
    // Counted before the environment, so a cube face with the same image, entered under the same
    // class, finds it cached.
    if (environment->background.kind == 3 && !marks.Cached(environment->background.parameters, 1, 0, 3)) {
      ImageMapReference r;
      ReadImageMapReference(environment->background.parameters, &r);
      total += 3 * static_cast<std::int64_t>(CropWidth(r)) * CropHeight(r);
      marks.Enter(environment->background.parameters, 1, 0, 3);
    }
    if (w.renderSettings.flags & kRenderReflections) total += EnvironmentBytes(slot, w, *environment, cache, marks);
  }
  // Without this the cache would keep entries that have no pixels.
  marks.Release();
  // The sum is kept in 64 bits and capped here, so a huge estimate does not wrap to a negative
  // figure.
  return static_cast<std::int32_t>(std::min<std::int64_t>(total, 0x7FFFFFFF));
}

std::int16_t ConfirmRenderMemory(std::int16_t slot, std::int32_t faces, std::int32_t vertices) {
  const std::int32_t bytes = EstimateRenderMemory(slot, faces, vertices);
  char figure[64];
  FormatMemorySize(bytes, figure);
  // Runs even when no question follows.
  DrawFreeMemoryIndicator(slot);
  const EnvironmentSettings* environment = EstimateSlotValid(slot) ? WindowEnvironment(slot) : nullptr;
  // With no environment, or with the estimate switched off, the render goes ahead unasked.
  if (!environment || !(environment->flags & kEnvironmentShowEstimate)) return 1;
  char text[512];
  std::snprintf(text, sizeof text, GetIndCString(8042, 11), figure);
  SetAlertText(text);
  // Only item 2 declines; any other answer lets the render go on.
  return ShowAlert(173, 2) == 2 ? 0 : 1;
}
