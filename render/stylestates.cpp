/*
 * Turns a window's surface styles and palette colours into kernel attribute states held in the
 * RenderSceneCache. A style build first marks the styles that rendered objects, faces, decals and
 * symbols name, then gives each occupied style slot a state and a texture space, and loads shaders
 * only for the marked ones. The handle arrays are indexed like the style list, so a later build
 * finds the same handles and sets them again. Failures go into the render error latch, whose fatal
 * value both builders return. The global gStyleUsedBySymbol is raised while a style's textures are
 * fetched and dropped once the style is applied.
 */
#include "render/stylestates.h"

#include <cstring>

#include "base/busy.h"
#include "base/errors.h"
#include "kernel/shaderlib.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "model/shaderlayer.h"
#include "materials/styles.h"
#include "materials/textures.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "base/errorlatch.h"
#include "render/kernelstart.h"
#include "render/modelgeometry.h"
#include "render/scenecache.h"
#include "symbols/instancedisplay.h"
#include "symbols/libraries.h"
#include "symbols/library/symboldata.h"
#include "toolbox/memory.h"
#include "views/redraw.h"

namespace {

constexpr std::int32_t kStateChunk = 10;
constexpr std::int16_t kTextureMemory = 1004;

// Grows a handle array with its i16 last index and capacity so that index fits; new entries null.
template <class T>
bool GrowHandles(T**& array, std::int16_t* last, std::int16_t* capacity, std::int32_t index) {
  if (index >= *capacity) {
    // Rounds up to a whole chunk above the index: index 9 gives 10 slots, index 10 gives 20, and
    // index 31 gives 40.
    const std::int32_t grown = (index / kStateChunk + 1) * kStateChunk;
    auto** fresh = reinterpret_cast<T**>(NewPtrClear(static_cast<std::uint32_t>(grown * sizeof(T*))));
    // The old array, last index and capacity are still untouched here, so a failed allocation
    // leaves the cache as it was.
    if (!fresh) return false;
    if (array) {
      std::memcpy(fresh, array, static_cast<std::size_t>(*capacity) * sizeof(T*));
      DisposePtr(reinterpret_cast<Ptr>(array));
    }
    array = fresh;
    *capacity = static_cast<std::int16_t>(grown);
  }
  // Runs even without a reallocation, because the capacity can already cover slots past the last
  // index. An index at or below the last one changes nothing, so existing handles are not wiped.
  for (std::int32_t k = *last + 1; k <= index; ++k) array[k] = nullptr;
  if (index > *last) *last = static_cast<std::int16_t>(index);
  return true;
}

using SetShader = void (*)(LiState*, const char*);
using SetParameter = void (*)(LiState*, const char*, const void*);

void SetColourParameter(LiState* s, const char* n, const void* v) { LiSetColourParameter(s, n, v); }
void SetTransparencyParameter(LiState* s, const char* n, const void* v) { LiSetTransparencyParameter(s, n, v); }

// One layer's shader and parameters; the image parameter (index 0) of an image kind
// gets its texture handle, or stays the kernel's when the texture cannot be had.
void ApplyLayer(ShaderLayer& layer, LiState* state, SetShader setShader, SetParameter setParameter, void** block,
                std::int16_t mapKind, std::uint8_t alpha, std::int16_t bytes, std::int16_t preview) {
  ShaderTableEntry* entry = nullptr;
  if (GetShaderEntry(layer.component, layer.kind, &entry) < 0 || !entry) return;
  // Cleared first, so that a shader which makes no parameter block hands the caller null and not
  // the block of the layer set before it.
  gLatestParameterBlock = nullptr;
  setShader(state, entry->name);
  if (block) *block = gLatestParameterBlock;
  std::int32_t offset = 0;
  // Parameters lie packed one after another, each found by adding up the sizes before it: sizes
  // 12, 4 and 4 put the third at offset 16. The loop stops before a parameter that would run past
  // kShaderParameterBlockSize.
  for (int i = 0; i < entry->count && offset + entry->sizes[i] <= kShaderParameterBlockSize; ++i) {
    const char* name = gShaderParameterNames[entry->nameIndex[i]];
    if (i == 0 && mapKind >= 0) {
      // The kernel takes the very texture the cache holds for this layer's alpha flag and
      // bytes per pixel: the purge keeps it while the style is used.
      void* pixels = nullptr;
      std::int32_t handle = 0, width = 0, height = 0;
      // The handle is passed on only when both calls answer 0. Either way the offset still moves
      // past the stored image reference, so the parameters after it are read from their right
      // places.
      if (GetStyleTexture(layer.parameters, &pixels, mapKind, 1, preview ? mapKind + 1 : 0, alpha, bytes, 1) == 0 &&
          TextureHandleOf(pixels, &handle, &width, &height) == 0)
        setParameter(state, name, &handle);
    } else {
      setParameter(state, name, layer.parameters + offset);
    }
    offset += entry->sizes[i];
  }
}

bool StyleUsesImages(const SurfaceStyle& s) {
  return s.colour.kind == 1 || s.transparency.kind == 2 || s.displacement.kind == 1;
}

// Takes a one-based colour number, so 3 marks list item 2. Zero, negative numbers and numbers past
// the list are ignored, which lets callers pass attribute values without checking them.
void MarkStyle(NamedList* styles, std::int32_t colourNumber) {
  const std::int32_t i = colourNumber - 1;
  if (i < 0 || i > styles->lastIndex) return;
  StyleAt(styles, static_cast<std::int16_t>(i))->flags |= kStyleUsedInRender;
}

}  // namespace

void MarkUsedSurfaceStyles(std::int16_t slot, NamedList* styles) {
  if (!styles || !styles->items) return;
  // This pass sets or clears the flag on the whole list from the symbols' use. The object pass
  // below only adds flags, so it has to come second or its marks would be lost.
  for (std::int16_t i = 0; i <= styles->lastIndex; ++i) {
    SurfaceStyle* s = StyleAt(styles, i);
    if (IsStyleUsedBySymbols(slot, 2, static_cast<std::int16_t>(i + 1)))
      s->flags |= kStyleUsedInRender;
    else
      s->flags &= ~kStyleUsedInRender;
  }
  const WindowRecord& w = gWindowRecords[slot];
  if (!w.project.lastObject || !w.project.objects) return;
  for (std::int32_t k = 0; k <= *w.project.lastObject; ++k) {
    const ObjectRecord& o = w.project.objects[k];
    if (!ObjectTakesPart(w, o)) continue;
    // An instance in its definition's colours marks through the symbols' levels above.
    if (o.symbol && (o.symbol->flags & kInstanceColorMask)) continue;
    MarkStyle(styles, GetObjectAttributeShort(&o, kTagColor));
    for (std::int32_t f = 0; f <= o.lastFace; ++f) MarkStyle(styles, GetFaceAttributeShort(&o, f, kTagColor, 1));
    // A style only a decal names still needs its state built for the render.
    DecalList decals;
    // A decal holds its style as a zero-based index; adding one makes it the colour number
    // MarkStyle expects.
    if (GetObjectDecals(&o, o.ring, &decals) == 0)
      for (int d = 0; d < decals.count; ++d) MarkStyle(styles, decals.decals[d].style + 1);
  }
}

// Finds the style by its address, so a copy with equal contents answers false, and so does a style
// that belongs to another window's list.
bool IsStyleUsedBySymbolDefinition(const SurfaceStyle* style) {
  if (!style || !gWindowRecords || gCurrentWindow < 0 || gCurrentWindow >= gWindowSlotCount) return false;
  const NamedList* list = gWindowRecords[gCurrentWindow].surfaceStyles;
  if (!list || !list->items) return false;
  for (std::int16_t i = 0; i <= list->lastIndex; ++i)
    if (StyleAt(list, i) == style) return IsStyleUsedBySymbols(gCurrentWindow, 1, static_cast<std::int16_t>(i + 1));
  return false;
}

std::uint8_t BumpMapAlpha(const SurfaceStyle& style) {
  std::int32_t word = 0;
  // Copied out with memcpy because the word sits inside a packed parameter block, which promises
  // no alignment for a direct 32-bit read.
  std::memcpy(&word, style.displacement.parameters + kImageMapReferenceSize + 16, 4);
  return (word & 0x10) ? 1 : 0;
}

void ApplySurfaceStyleToState(SurfaceStyle* style, LiState* state, std::int16_t preview, void** colourBlock,
                              void** reflectanceBlock, void** transparencyBlock, void** displacementBlock) {
  if (!style || !state) return;
  // Only raises the flag: a 1 that BuildSurfaceStyleStates set beforehand stays in force while the
  // layers below fetch their textures.
  if (IsStyleUsedBySymbolDefinition(style)) gStyleUsedBySymbol = 1;
  ApplyLayer(style->colour, state, LiSetColourShader, SetColourParameter, colourBlock,
             style->colour.kind == 1 ? kMapImage : -1, 0, 3, preview);
  ApplyLayer(style->reflectance, state, LiSetReflectanceShader, LiSetReflectanceParameter, reflectanceBlock, -1, 0, 3,
             preview);
  std::int32_t options = 0;
  std::memcpy(&options, style->transparency.parameters + kImageMapReferenceSize, 4);
  // The option word follows the image reference and is heeded only for an image layer (kind 2).
  // With bit 0x10 set the texture is requested at one byte per pixel, otherwise at three.
  const std::uint8_t transparencyAlpha = style->transparency.kind == 2 && (options & 0x10) ? 1 : 0;
  ApplyLayer(style->transparency, state, LiSetTransparencyShader, SetTransparencyParameter, transparencyBlock,
             style->transparency.kind == 2 ? kMapTransparency : -1, transparencyAlpha, transparencyAlpha ? 1 : 3, preview);
  // Kind 0 answers null whatever block its shader left behind; the displacement layer below does
  // the same.
  if (transparencyBlock && style->transparency.kind == 0) *transparencyBlock = nullptr;
  std::uint8_t bumpAlpha = 0;
  if (style->displacement.kind == 1) {
    // The crop's size goes first, the image's where the crop runs outside it.
    ImageMapReference r;
    ReadImageMapReference(style->displacement.parameters, &r);
    // Width is the fourth crop value less the second, height the third less the first. On an image
    // 256 wide, a crop from 0 to 300 falls back to 256, and so does an empty crop. Each side is
    // checked apart, so one may come from the crop and the other from the image.
    std::int32_t width = r.crop[3] - r.crop[1], height = r.crop[2] - r.crop[0];
    if (width <= 0 || width > r.width) width = r.width;
    if (height <= 0 || height > r.height) height = r.height;
    // Has to happen before ApplyLayer, which reads these two words as shader parameters. It writes
    // into the style itself, so applying a style can change it.
    std::memcpy(style->displacement.parameters + kImageMapReferenceSize, &width, 4);
    std::memcpy(style->displacement.parameters + kImageMapReferenceSize + 4, &height, 4);
    bumpAlpha = BumpMapAlpha(*style);
  }
  ApplyLayer(style->displacement, state, LiSetDisplacementShader, LiSetDisplacementParameter, displacementBlock,
             style->displacement.kind == 1 ? kMapBump : -1, bumpAlpha, 1, preview);
  if (displacementBlock && style->displacement.kind == 0) *displacementBlock = nullptr;
  gStyleUsedBySymbol = 0;
}

std::int16_t BuildSurfaceStyleStates(std::int16_t slot, NamedList* styles, RenderSceneCache* c) {
  if (!styles || !c) return RenderErrorLatch(kLatchFatal, 0, 0);
  MarkUsedSurfaceStyles(slot, styles);
  for (std::int16_t i = 0; styles->items && i <= styles->lastIndex; ++i) {
    if (UserAborted()) {
      RenderErrorLatch(kLatchSet, kRenderStopped, 1);
      break;
    }
    SurfaceStyle* style = StyleAt(styles, i);
    if (style->flags & kStyleFreeSlot) continue;
    SpinBusyCursor(1);
    if (i > c->styleStatesLast || i > c->styleSpacesLast) {
      const std::int16_t before = c->styleStatesLast;
      // The two arrays have their own last index and capacity. Both are grown when either falls
      // short, and the one already long enough is left alone.
      if (!GrowHandles(c->styleStates, &c->styleStatesLast, &c->styleStatesCapacity, i) ||
          !GrowHandles(c->styleSpaces, &c->styleSpacesLast, &c->styleSpacesCapacity, i)) {
        RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
        break;
      }
      (void)before;
    }
    if (!c->styleStates[i] && !(c->styleStates[i] = LiCreateState())) {
      RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
      break;
    }
    if (!c->styleSpaces[i] && !(c->styleSpaces[i] = LiCreateTextureSpace("auto axis"))) {
      RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
      break;
    }
    // The libraries' copy of a style with images follows the references its images
    // were found under.
    NamedList* libraryStyles = gWindowRecords[slot].symbolLibraries ? gWindowRecords[slot].symbolLibraries->styles
                                                                     : nullptr;
    std::int16_t libraryIndex = -1;
    SurfaceStyle before;
    // The equal library style is looked up before the style is applied, because applying can
    // change the style and the match would then fail.
    if (libraryStyles && StyleUsesImages(*style) && (libraryIndex = FindEqualSurfaceStyle(libraryStyles, style)) >= 0)
      std::memcpy(&before, style, sizeof before);
    if (style->flags & kStyleUsedInRender) {
      gStyleUsedBySymbol = IsStyleUsedBySymbols(slot, 1, static_cast<std::int16_t>(i + 1)) ? 1 : 0;
      ApplySurfaceStyleToState(style, c->styleStates[i], 0, nullptr, nullptr, nullptr, nullptr);
    }
    if (libraryIndex >= 0 && !SurfaceStylesEqual(style, &before))
      CopySurfaceStyle(style, StyleAt(libraryStyles, libraryIndex), 0);
    // The sizes are set for marked and unmarked styles alike, so a space is current even where no
    // shaders were loaded.
    const float sizes[3] = {static_cast<float>(style->textureSizeS), static_cast<float>(style->textureSizeT),
                            static_cast<float>(style->solidTextureSize)};
    LiSetTextureSpaceParameter(c->styleSpaces[i], "scale s", &sizes[0]);
    LiSetTextureSpaceParameter(c->styleSpaces[i], "scale t", &sizes[1]);
    LiSetTextureSpaceParameter(c->styleSpaces[i], "solid size", &sizes[2]);
  }
  // This one code is reported here and the drawing area invalidated; other codes are left in the
  // latch for the caller, who sees the fatal value.
  if (RenderErrorLatch(kLatchQuery, 0, 0) == kTextureMemory) {
    RenderErrorLatch(kLatchReport, 0, 0);
    const WindowRecord& w = gWindowRecords[slot];
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  }
  return RenderErrorLatch(kLatchFatal, 0, 0);
}

void SetPaletteColorState(const RGBColor* colour, LiState* state, std::int16_t transparent, float transparency) {
  // Scales 16-bit channels to the range 0 to 1, so 65535 becomes 1.0 and 13107 becomes 0.2.
  const float c[3] = {colour->red / 65535.0f, colour->green / 65535.0f, colour->blue / 65535.0f};
  LiSetColourShader(state, "plain");
  LiSetColourParameter(state, "colour", c);
  LiSetReflectanceShader(state, "matte2");
  if (transparent) {
    LiSetTransparencyShader(state, "simple");
    LiSetTransparencyParameter(state, "transp", &transparency);
  } else {
    LiSetTransparencyShader(state, "none");
  }
  LiSetDisplacementShader(state, "none");
}

std::int16_t BuildPaletteColorStates(std::int16_t slot, RenderSceneCache* c) {
  const WindowRecord& w = gWindowRecords[slot];
  const WindowColorTable* table = w.colorTable;
  if (!c || !table) return RenderErrorLatch(kLatchFatal, 0, 0);
  // In mode 240 the table's own count is used; in other modes the mode number is itself the number
  // of colours.
  const std::int32_t n = table->colorMode == 240 ? table->colorCount : table->colorMode;
  if (n <= 0) return RenderErrorLatch(kLatchFatal, 0, 0);
  if (!GrowHandles(c->paletteStates, &c->paletteStatesLast, &c->paletteStatesCapacity, 2 * n - 1)) {
    RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
    return RenderErrorLatch(kLatchFatal, 0, 0);
  }
  // States 0 to n - 1 are opaque, and n to 2n - 1 repeat the same colours with transparency. With
  // 16 colours, state 20 is colour 4 made transparent.
  for (std::int32_t i = 0; i < 2 * n; ++i) {
    LiState*& state = c->paletteStates[i];
    if (!state && !(state = LiCreateState())) {
      RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
      break;
    }
    const RGBColor& colour = table->colors[i % n];
    SetPaletteColorState(&colour, state, i >= n ? 1 : 0, w.shadedSettings.transparency);
  }
  return RenderErrorLatch(kLatchFatal, 0, 0);
}
