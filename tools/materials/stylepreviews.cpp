/*
 * Renders the small previews a style or shader dialog shows, and the 64 by 64 swatches kept with a
 * style. SetUpPreviewScene comes first: it picks the driver, camera, lights and background that a
 * following Render call draws with. The style then goes into a kernel state, its sizes are
 * normalised to fit the fixed preview objects, and the image is rendered through the current
 * display driver. Progress lives in globals: gPreviewPass holds stale bits, re-entry guards and
 * remaining passes, while gPreviewStopRow and gPreviewInterrupt tell how far the last render came.
 * An interrupted preview stays stale, so a later call takes it up again. Swatches borrow the same
 * globals and put back the pass state, stop row and driver when done.
 */
#include "tools/materials/stylepreviews.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errorlatch.h"
#include "kernel/kernel.h"
#include "materials/stylecolors.h"
#include "materials/styles.h"
#include "materials/textures.h"
#include "model/shaderlayer.h"
#include "model/windows.h"
#include "render/defaultscene.h"
#include "render/displaydriver.h"
#include "render/kernelstart.h"
#include "render/rendersettings.h"
#include "render/stylestates.h"
#include "symbols/libraries.h"
#include "toolbox/dialogs.h"
#include "toolbox/gworlds.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/materials/shaderdialogs.h"
#include "ui/dialogkit.h"

// In stale, bit 1 belongs to the whole-style preview and bit 2 is shared by the layer and
// background previews. A set bit means the picture must be rendered; a clear one lets the stored
// preview world be shown again. The guards are set while their renderer runs.
PreviewPassState gPreviewPass = {1, -1, 0, 0, 1, 0, 0, 0};
// May be null, so readers test it first. Its component and kind choose the camera and driver in
// SetUpPreviewScene and the shaders kept in RenderLayerPreview.
ShaderLayer* gEditedShaderLayer = nullptr;
// Goes up only when the kernel really returned a map, so a failed creation is not counted.
std::int32_t gPreviewEnvironmentMapsMade = 0;

namespace {

constexpr float kDegrees = 57.29577951308232f;
constexpr std::int32_t kPreviewStyleUpdatePanel = 8053;  // makes missing textures with progress texts

void SetColour(LiBackground* b, float r, float g, float bl) {
  const float c[3] = {r, g, bl};
  LiSetBackgroundParameter(b, "colour", c);
}

void SetLightPoint(LiLight* light, const char* name, float x, float y, float z) {
  const float p[3] = {x, y, z};
  LiSetLightParameter(light, name, p);
}

bool NamedScaleOrSize(const char* name) {
  return name && (std::strcmp(name, "scale") == 0 || std::strcmp(name, "size") == 0);
}

using TableGetter = void (*)(LiState*, const char**, int*, const char***, int**, void***);
using ParameterSetter = void (*)(LiState*, const char*, const void*);

// These three wrappers give the kernel's setters one signature, so that a layer can carry its
// setter as a plain function pointer.
void SetColourParam(LiState* s, const char* n, const void* v) { LiSetColourParameter(s, n, v); }
void SetTransparencyParam(LiState* s, const char* n, const void* v) { LiSetTransparencyParameter(s, n, v); }
void SetDisplacementParam(LiState* s, const char* n, const void* v) { LiSetDisplacementParameter(s, n, v); }

// Sets a first parameter named "scale" or "size" of the state's shader to 1.
void UnitScale(LiState* state, TableGetter table, ParameterSetter set) {
  const char* component = nullptr;
  // The count starts at 0, so a shader without parameters leaves names[0] unread.
  int count = 0;
  const char** names = nullptr;
  int* types = nullptr;
  void** values = nullptr;
  table(state, &component, &count, &names, &types, &values);
  if (count > 0 && NamedScaleOrSize(names[0])) {
    const float one = 1.0f;
    set(state, names[0], &one);
  }
}

bool StyleHasTransparency(const SurfaceStyle* s) { return s->transparency.kind != 0; }

}  // namespace

void SetUpPreviewScene(std::int16_t size, std::int16_t left, std::int16_t top, std::int16_t mode) {
  LiSetForeground(gEmptyForeground);
  const float antialias = 0.1f, contribution = 0.1f;
  const int rays = 3, depth = 8, polygons = 8;
  LiSetRenderOption(4, &antialias);
  LiSetRenderOption(3, &contribution);
  LiSetRenderOption(2, &rays);
  LiSetRenderOption(0, &depth);
  LiSetRenderOption(1, &polygons);
  const float ambientLow = 0.1f, ambientHigh = 0.3f;
  // Modes 0 and 3 show the object standing on the floor, seen from a corner; any other mode looks
  // straight down the z axis at the origin, as the layer and background previews need.
  if (mode != 0 && mode != 3) {
    const bool reflectance = gEditedShaderLayer && gEditedShaderLayer->component == 1;
    gDisplayDriver = reflectance ? &gPreviewResumeDriver : &gPreviewDriver;
    // A stop row of -2 means that no render is waiting to be resumed, so the next one starts at
    // row 0.
    gPreviewStopRow = -2;
    if (gPlainBackground) {
      SetColour(gPlainBackground, 0, 0, 0);
      LiSetBackground(gPlainBackground);
    }
    const float eye[3] = {0, 0, 1}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    const bool chrome = gEditedShaderLayer && gEditedShaderLayer->component == 0 && gEditedShaderLayer->kind == 7;
    if (chrome)
      LiSetCamera(eye, target, up, 1, 50.0);
    else
      LiSetCamera(eye, target, up, 0, 1.0);
    // Light 0 serves both scenes, so its intensity is set in each branch: 0.1 here and 0.3 on the
    // floor. Leaving one out would keep the value of the scene before.
    LiSetLightParameter(gPreviewLights[0], "intensity", &ambientLow);
    LiLight* lights[2] = {gPreviewLights[0], gPreviewLights[2]};
    LiSetLights(2, lights);
    LiSetRenderMode(3);
  } else {
    if (gPlainBackground) {
      SetColour(gPlainBackground, 0.5f, 0.5f, 0.7f);
      LiSetBackground(gPlainBackground);
    }
    gDisplayDriver = &gPreviewResumeDriver;
    const float eye[3] = {17.85f, 8, 12}, target[3] = {4, 0, 3}, up[3] = {0, 0, 1};
    LiSetCamera(eye, target, up, 1, 30.0);
    LiSetLightParameter(gPreviewLights[0], "intensity", &ambientHigh);
    SetLightPoint(gPreviewLights[1], "location", 15, -2, 6);
    SetLightPoint(gPreviewLights[1], "to", 10, 0, 3);
    LiLight* lights[2] = {gPreviewLights[0], gPreviewLights[1]};
    LiSetLights(2, lights);
    LiSetRenderMode(4);
    // Mode 0 leaves the stop row alone, so an interrupted preview can go on where it stopped; mode
    // 3 uses the same scene but starts from the top.
    if (mode == 3) gPreviewStopRow = -2;
  }
  LiSetImageSize(size, size, 1.0, 1.0);
  gImageOriginX = left;
  gImageOriginY = top;
  (void)kDegrees;
}

namespace {

double LargestTextureSize(const SurfaceStyle* style) {
  return std::max({style->textureSizeS, style->textureSizeT, style->solidTextureSize});
}

// The named real parameter of the layer's shader as the kernel defaults it; 0 when the
// shader has none.
float DefaultRealParameter(const ShaderLayer& layer, const char* name) {
  ShaderTableEntry* entry = nullptr;
  if (!name || GetShaderEntry(layer.component, layer.kind, &entry) < 0 || !entry) return 0;
  // The defaults lie packed one after another, so a parameter's offset is the sum of the sizes
  // before it: after parameters of 4 and 12 bytes the third starts at 16. A match that is not four
  // bytes long, or would reach past the block, gives 0.
  std::int32_t offset = 0;
  for (int i = 0; i < entry->count && i < kMaxShaderParameters; ++i) {
    if (std::strcmp(gShaderParameterNames[entry->nameIndex[i]], name) == 0) {
      if (entry->sizes[i] != 4 || offset + 4 > kShaderParameterBlockSize) return 0;
      float v = 0;
      std::memcpy(&v, entry->layers[0].parameters + offset, 4);
      return std::isfinite(v) ? v : 0;
    }
    offset += entry->sizes[i];
  }
  return 0;
}

}  // namespace

// Changes the kernel's texture space and the given state only; the style keeps its real sizes. It
// runs after the style was applied to the state, because it reads the current scales back from
// there and writes them divided.
void ScalePreviewTextureSpace(const SurfaceStyle* style, LiState* state) {
  struct Layer {
    const ShaderLayer* layer;
    TableGetter table;
    ParameterSetter set;
    std::int16_t imageKind;
    int percentAt;  // parameter index of the image's scale percentage
    int flagsAt;    // bytes past the image reference to the image's flags
  };
  // The bump map keeps its crop's width, height, scale and amplitude before its flags.
  const Layer layers[3] = {{&style->colour, LiGetColourParameterTable, SetColourParam, 1, 5, 0},
                           {&style->transparency, LiGetTransparencyParameterTable, SetTransparencyParam, 2, 5, 0},
                           {&style->displacement, LiGetDisplacementParameterTable, SetDisplacementParam, 1, 3, 16}};
  struct Taking {
    const char* name;
    float value;
    float standard;  // the shader's default
    const Layer* layer;
    bool image;
  };
  Taking taking[3];
  // Each layer adds at most one entry, so three places are enough. All scales are gathered before
  // one is written, since the divisor depends on all of them.
  int n = 0;
  for (const Layer& l : layers) {
    const char* component = nullptr;
    int count = 0;
    const char** names = nullptr;
    int* types = nullptr;
    void** values = nullptr;
    // Without a state the texture space below is still set; only the layer scales are passed over.
    if (!state) break;
    l.table(state, &component, &count, &names, &types, &values);
    if (count <= 0 || !names || !values) continue;
    // A leading scale or size parameter wins. Otherwise only a layer of its image kind is taken,
    // by its percentage, and the count is checked before that index is read.
    if (NamedScaleOrSize(names[0]) && values[0]) {
      taking[n++] = {names[0], *static_cast<const float*>(values[0]), DefaultRealParameter(*l.layer, names[0]), &l, false};
    } else if (l.layer->kind == l.imageKind && count > l.percentAt && values[l.percentAt]) {
      taking[n++] = {names[l.percentAt], *static_cast<const float*>(values[l.percentAt]),
                     DefaultRealParameter(*l.layer, names[l.percentAt]), &l, true};
    }
  }
  const double s = style->textureSizeS, t = style->textureSizeT, solid = style->solidTextureSize;
  // Sizes are shown relative to the style's largest one as it stands.
  double m = LargestTextureSize(style);
  // A vanishing size would divide by nothing: it counts as 1.
  if (m < 1e-9) m = 1;
  const double sSafe = s < 1e-9 ? 1 : s;
  // The low byte of the flags names the preview object. Values of 4 and above have no texture
  // space here, so none is changed, though the renderers then fall back to object 2.
  const std::int16_t object = static_cast<std::int16_t>(style->flags & 0xFF);
  if (object >= 0 && object < 4) {
    LiTextureSpace* space = gPreviewTextureSpaces[object];
    auto set = [&](const char* name, double v) {
      const auto f = static_cast<float>(v);
      if (space) LiSetTextureSpaceParameter(space, name, &f);
    };
    // Sizes become shares of the largest, times a factor fitted to each object. With s 2, t 1 and
    // solid 4 the largest is 4, so object 0 gets a latitude scale of 0.125, a longitude scale of
    // 0.0625 and a solid size of 7.
    switch (object) {
      case 0:
        set("latitude scale", s / m * 0.25), set("longitude scale", t / m * 0.25), set("solid size", solid / m * 7);
        break;
      case 1:
        set("scale around axis", s / m * 0.25), set("scale along axis", t / m * 6), set("solid size", solid / m * 7);
        break;
      case 2:
        set("scale s", s / m * 6), set("scale t", t / m * 6), set("solid size", solid / m * 6.1);
        break;
      default:
        set("scale", s / m * 7), set("aspect ratio", t / sSafe), set("solid size", solid / m * 7);
        break;
    }
  }
  // The layers' scales are shown against the largest of their defaults, so that a scale
  // the user changed shows even on a layer alone; without defaults, against the largest
  // scale.
  float largest = 0;
  // With defaults 1 and 4 and values 2 and 4 the divisor is 4, giving 0.5 and 1. A layer alone
  // with default 1 and value 2 is shown at 2; dividing by its own value would always give 1 and
  // hide the change.
  for (int i = 0; i < n; ++i) largest = std::max(largest, taking[i].standard);
  if (!(largest > 0))
    for (int i = 0; i < n; ++i) largest = std::max(largest, taking[i].value);
  // Reached when no default and no scale is above zero; 1 then leaves the values as they are and
  // keeps the division defined.
  if (!(largest > 0)) largest = 1;
  for (int i = 0; i < n; ++i) {
    const float v = taking[i].value / largest;
    taking[i].layer->set(state, taking[i].name, &v);
    if (taking[i].image) {
      // The flags are read from the style's own parameter block and copied out bytewise, as that
      // block is raw bytes. The two added bits go to the state alone, so the style's flags stay as
      // the user set them.
      std::int32_t flags = 0;
      std::memcpy(&flags, taking[i].layer->layer->parameters + kImageMapReferenceSize + taking[i].layer->flagsAt, 4);
      flags |= 2 | 4;
      taking[i].layer->set(state, "flags", &flags);
    }
  }
}

// Draws the whole style on its object above the floor. Rendering may run from coarse to fine over
// several passes and can be broken off by the driver; passesLeft and gPreviewStopRow then carry
// the place to the next call. The stale bit is cleared only when a render ends with interrupt 0 or
// 3.
void RenderStylePreviewPasses(std::int16_t left, std::int16_t top, SurfaceStyle* style, std::int16_t useCache,
                              std::int16_t beginMode, std::int16_t rebuild, std::int16_t size) {
  PreviewPassState& p = gPreviewPass;
  if (useCache && !(p.stale & 1)) {
    // The stored picture is shown at the asked place from the bottom preview level. Origin and
    // level are borrowed for this and put back, since an outer dialog may still be using them.
    const std::int16_t x = gImageOriginX, y = gImageOriginY, level = gPreviewWorldTop;
    gImageOriginX = left, gImageOriginY = top, gPreviewWorldTop = 0;
    ShowPreviewWorld(nullptr);
    gImageOriginX = x, gImageOriginY = y, gPreviewWorldTop = level;
    return;
  }
  // The update panel and the driver's poll can lead back here while a render runs; such a call
  // returns at once. Each exit after the guard is set must clear it, or the preview would never
  // render again.
  if (p.styleGuard) return;
  // The kernel a failed Clear Rendering Memory left down starts again first.
  if (EnsureRenderKernel() != 0) {
    RenderErrorLatch(kLatchReport, 0, 0);
    return;
  }
  p.styleGuard = 1;
  // Both flags must agree: the caller's asks for a rebuild, while the one in the pass state is 0
  // for one call after textures were made or an error was reported, so that call renders the state
  // already filled.
  if (p.rebuild && rebuild) {
    struct Check {
      ShaderLayer* layer;
      std::int16_t map;
      std::uint8_t alpha;
      std::int16_t bytes;
    };
    // The "Use Alpha Channel" bit of the layer's flags, the word-th word after its image:
    // the transparency map's first, the bump map's fifth (after crop, scale and amplitude).
    auto optionBit = [](const ShaderLayer& l, int word) {
      // Word 4 lies 16 bytes past the image reference, the same place ScalePreviewTextureSpace
      // uses for the displacement layer's flags.
      std::int32_t v = 0;
      std::memcpy(&v, l.parameters + kImageMapReferenceSize + 4 * word, 4);
      return static_cast<std::uint8_t>((v & 0x10) ? 1 : 0);
    };
    const std::uint8_t transparencyAlpha = optionBit(style->transparency, 0);
    // Each row gives the layer, its map number, its alpha choice and the bytes per pixel to ask
    // for. A transparency map read from the alpha channel needs one byte, from colour three;
    // displacement asks for one either way.
    const Check checks[3] = {{&style->colour, 1, 0, 3},
                             {&style->transparency, 2, transparencyAlpha, static_cast<std::int16_t>(transparencyAlpha ? 1 : 3)},
                             {&style->displacement, 3, optionBit(style->displacement, 4), 1}};
    bool missing = false;
    for (const Check& c : checks) {
      ShaderTableEntry* entry = nullptr;
      // A layer whose shader is unknown or uses no image cannot lack a texture, so it is skipped.
      if (GetShaderEntry(c.layer->component, c.layer->kind, &entry) < 0 || !entry || !(entry->flags & kShaderImage))
        continue;
      gStyleUsedBySymbol = IsStyleUsedBySymbolDefinition(style) ? 1 : 0;
      if (GetStyleTexture(c.layer->parameters, nullptr, static_cast<std::int16_t>(c.map | 0x8000), 0, 0, c.alpha,
                          c.bytes, 0) != 1) {
        missing = true;
        break;
      }
    }
    // A missing texture is made by the style update panel, which shows its
    // progress and fills the preview state (should it not answer, the style is
    // applied as it stands); either way the render waits for the next update, when
    // the dialog is drawn again over where the panel stood.
    bool applied = false;
    if (missing) {
      // The panel takes its style from gEditedSurfaceStyle, so the style is lent to it there and
      // the former pointer put back afterwards.
      SurfaceStyle* edited = gEditedSurfaceStyle;
      gEditedSurfaceStyle = style;
      applied = RunDialog(kPreviewStyleUpdatePanel) == 1;
      gEditedSurfaceStyle = edited;
    }
    if (!applied) ApplySurfaceStyleToState(style, gPreviewObjectState, 0, nullptr, nullptr, nullptr, nullptr);
    SpinBusyCursor(2);
    ScalePreviewTextureSpace(style, gPreviewObjectState);
    // The error latch is emptied here, so an old error does not stop the next try. The picture
    // stays stale, and redrawing item 10 brings the next call, which skips the rebuild because
    // p.rebuild is now 0.
    if (RenderErrorLatch(kLatchQuery, 0, 0) != 0 || missing) {
      RenderErrorLatch(kLatchReport, 0, 0);
      RenderErrorLatch(kLatchClear, 0, 0);
      GrafPtr port = nullptr;
      GetPort(&port);
      // The current port need not be a dialog; only one found among the open dialogs has its item
      // redrawn.
      if (port && FindDialogLevel(port) >= 0) InvalidateDialogItem(port, 10);
      p.rebuild = 0;
      p.styleGuard = 0;
      p.stale |= 1;
      return;
    }
  }
  const std::int16_t object = static_cast<std::int16_t>(style->flags & 0xFF);
  LiPrimitive* shown = object >= 0 && object < 4 ? gPreviewObjects[object] : gPreviewObjects[2];
  // States are assigned on each call, because RenderLayerPreview puts its swatch state on the same
  // objects.
  LiSetPrimitiveState(gPreviewObjects[4], gPreviewFloorState);
  LiSetPrimitiveState(shown, gPreviewObjectState);
  const bool twoSided =
      StyleHasTransparency(style) || style->reflectance.kind == 6 || style->reflectance.kind == 7;
  LiSetPrimitiveTwoSided(shown, twoSided ? 1 : 0);
  if (style->reflectance.kind == 9) {
    // The map is made once and kept for later calls. Only the floor is in the scene while it is
    // made, so the shown object does not appear in its own reflection, and the quiet driver stands
    // in for the preview's.
    if (!gPreviewEnvironmentMap) {
      LiDisplayDriver* driver = gDisplayDriver;
      gDisplayDriver = &gQuietPreviewDriver;
      LiPrimitive* ground[1] = {gPreviewObjects[4]};
      LiSetRenderPrimitives(ground, 1);
      const float centre[3] = {4, 0, 3.5f};
      gPreviewEnvironmentMap = LiCreateEnvironmentMap(64, centre);
      if (gPreviewEnvironmentMap) ++gPreviewEnvironmentMapsMade;
      SpinBusyCursor(2);
      // Back to the driver of the preview: a swatch's stays quiet.
      gDisplayDriver = driver;
    }
    LiSetEnvironmentMap(gPreviewEnvironmentMap);
  }
  LiPrimitive* list[2] = {gPreviewObjects[4], shown};
  LiSetRenderPrimitives(list, 2);
  LiFitHitherYon();
  const std::int16_t passes = p.multiPass ? p.passes : 1;
  if (!p.multiPass) p.passesLeft = 1;
  // Fewer passes left than the full number makes sense only with a row to resume from. Without one
  // the sequence starts over at its coarsest pass.
  if (p.multiPass && p.passesLeft < passes && gPreviewStopRow == -2) p.passesLeft = passes;
  if (p.passesLeft < 1) p.passesLeft = 1;
  std::int16_t n = static_cast<std::int16_t>(p.passesLeft - 1);
  bool first = true;
  gPreviewInterrupt = 0;
  for (; n >= 0; --n) {
    // The pass number is the power of two of the block size. With three passes and size 64 the
    // blocks are 4, 2 and 1 and the images 16, 32 and 64 wide.
    gPreviewBlockSize = static_cast<std::int16_t>(1 << n);
    const int s = size / (1 << n);
    LiSetImageSize(s, s, 1.0, 1.0);
    // Stop row 20 resumes at 21, while -1 and -2 both start at 0. The minimum below keeps at least
    // one row in the region when the stop was at the last one.
    const int row = gPreviewStopRow >= -1 ? gPreviewStopRow + 1 : 0;
    LiSetRenderRegion(0, s - 1, std::min(row, s - 1), s - 1);
    // Only the first pass of a sequence uses the caller's begin mode; the finer ones that follow
    // it use 0.
    LiRenderImage(first || !p.multiPass ? beginMode : 0);
    first = false;
    if (gPreviewInterrupt != 0) break;
    gPreviewStopRow = -2;
  }
  p.rebuild = 1;
  // Interrupt 2 means to be continued: stopped in pass n = 1, two passes are left, so the next
  // call begins with n = 1 again. After any other end the full number is set for the next change.
  if (p.multiPass) p.passesLeft = gPreviewInterrupt == 2 ? static_cast<std::int16_t>(n + 1) : passes;
  if (gPreviewInterrupt == 0 || gPreviewInterrupt == 3) p.stale &= static_cast<std::uint8_t>(~1);
  if (gPreviewInterrupt != 2) gPreviewStopRow = -2;
  PmForeColor(1);
  p.styleGuard = 0;
}

// Shows one layer by itself. The style is applied afresh to the swatch state, then the other
// components are replaced with neutral shaders, so gPreviewObjectState keeps the complete style.
void RenderLayerPreview(std::int16_t component, std::int16_t beginMode) {
  PreviewPassState& p = gPreviewPass;
  if (!(p.stale & 2)) {
    ShowPreviewWorld(nullptr);
    return;
  }
  if (p.layerGuard) return;
  // The kernel a failed Clear Rendering Memory left down starts again first.
  if (EnsureRenderKernel() != 0) {
    RenderErrorLatch(kLatchReport, 0, 0);
    return;
  }
  p.layerGuard = 1;
  SurfaceStyle* style = gEditedSurfaceStyle;
  if (style) ApplySurfaceStyleToState(style, gSwatchState, 0, nullptr, nullptr, nullptr, nullptr);
  SpinBusyCursor(2);
  // The resume row is taken before the stop row is reset, so that a stop left after this render
  // comes from this render.
  const int row = gPreviewStopRow == -2 ? 0 : gPreviewStopRow + 1;
  LiSetRenderRegion(0, 74, row, 74);
  gPreviewStopRow = -2;
  const std::int16_t kind = gEditedShaderLayer ? gEditedShaderLayer->kind : 0;
  const float one = 1.0f;
  (void)one;
  // Colour and transparency mostly use constant reflectance, so shading does not alter them.
  // Reflectance keeps the style's colour, and displacement gets a matte surface because relief
  // shows only through shading.
  switch (component) {
    case 0:
      LiSetTransparencyShader(gSwatchState, "none");
      LiSetDisplacementShader(gSwatchState, "none");
      LiSetReflectanceShader(gSwatchState, "constant2");
      UnitScale(gSwatchState, LiGetColourParameterTable, SetColourParam);
      break;
    case 1:
      LiSetTransparencyShader(gSwatchState, "none");
      LiSetDisplacementShader(gSwatchState, "none");
      if (style) ScalePreviewTextureSpace(style, gSwatchState);
      break;
    case 2:
      if (kind < 5 || kind > 7) LiSetColourShader(gSwatchState, "plain");
      LiSetDisplacementShader(gSwatchState, "none");
      LiSetReflectanceShader(gSwatchState, kind == 6 || kind == 7 ? "matte2" : "constant2");
      UnitScale(gSwatchState, LiGetTransparencyParameterTable, SetTransparencyParam);
      break;
    default:
      LiSetColourShader(gSwatchState, "plain");
      LiSetTransparencyShader(gSwatchState, "none");
      LiSetReflectanceShader(gSwatchState, "matte");
      UnitScale(gSwatchState, LiGetDisplacementParameterTable, SetDisplacementParam);
      break;
  }
  // Reflectance and transparency kinds 5 to 7 are judged on the real object above the floor; the
  // rest are drawn on the swatch primitive. Without an edited style there is no object to choose,
  // so the swatch primitive serves too.
  const bool onGround = component == 1 || (component == 2 && kind >= 5 && kind <= 7);
  if (onGround && style) {
    const std::int16_t object = static_cast<std::int16_t>(style->flags & 0xFF);
    LiPrimitive* shown = object >= 0 && object < 4 ? gPreviewObjects[object] : gPreviewObjects[2];
    LiSetPrimitiveState(gPreviewObjects[4], gPreviewFloorState);
    LiSetPrimitiveState(shown, gSwatchState);
    LiPrimitive* list[2] = {gPreviewObjects[4], shown};
    LiSetRenderPrimitives(list, 2);
  } else {
    LiPrimitive* list[1] = {gSwatchPrimitive};
    LiSetRenderPrimitives(list, 1);
  }
  LiFitHitherYon();
  gPreviewInterrupt = 0;
  LiRenderImage(beginMode);
  // Only an undisturbed end clears the bit; interrupt 3, which the style preview accepts as
  // finished, leaves this one stale.
  if (gPreviewInterrupt == 0) p.stale &= static_cast<std::uint8_t>(~2);
  if (gPreviewInterrupt != 2) gPreviewStopRow = -2;
  PmForeColor(1);
  p.layerGuard = 0;
}

void RenderBackgroundPreview(std::int16_t beginMode) {
  PreviewPassState& p = gPreviewPass;
  if (!(p.stale & 2)) {
    ShowPreviewWorld(nullptr);
    return;
  }
  if (p.backgroundGuard) return;
  p.backgroundGuard = 1;
  // The render set-up's slot: a restart of the kernel (Clear Rendering Memory) deletes it
  // with everything else the kernel holds.
  LiShaderInstance*& instance = gPreviewBackground;
  // The instance is bound by reference, so what SetKernelLayerInstance stores stays in
  // gPreviewBackground for the next call.
  if (gEditedShaderLayer) SetKernelLayerInstance(gEditedShaderLayer, &instance);
  if (instance) {
    auto* background = reinterpret_cast<LiBackground*>(instance);
    const char* component = nullptr;
    int count = 0;
    const char** names = nullptr;
    int* types = nullptr;
    void** values = nullptr;
    LiGetBackgroundParameterTable(background, &component, &count, &names, &types, &values);
    const float one = 1.0f;
    if (count > 0 && NamedScaleOrSize(names[0])) LiSetBackgroundParameter(background, names[0], &one);
    LiSetBackground(background);
  }
  // An empty primitive list leaves nothing but the background in the picture.
  LiSetRenderPrimitives(nullptr, 0);
  gPreviewInterrupt = 0;
  LiRenderImage(beginMode);
  PmForeColor(1);
  if (gPreviewInterrupt == 0) p.stale &= static_cast<std::uint8_t>(~2);
  if (gPreviewInterrupt != 2) gPreviewStopRow = -2;
  p.backgroundGuard = 0;
}

// True from the moment a renderer sets its guard until it clears it, including while the update
// panel is open.
bool StylePreviewRendering() {
  const PreviewPassState& p = gPreviewPass;
  return p.styleGuard || p.layerGuard || p.backgroundGuard;
}

// Renders a style into the caller's world and returns true only if the picture was finished. The
// world stays the caller's, and the preview level, port, pass state, stop row and driver are put
// back before returning.
bool RenderStyleSwatch(SurfaceStyle* style, GWorldPtr world) {
  if (!style || !world || !gPreviewObjectState) return false;
  // Asked for from inside a running preview (a click or a scroll taken by its poll), the
  // scene and states it renders with must stay as they are.
  if (StylePreviewRendering()) return false;
  // The world stands in for the current preview level while the swatch renders.
  const std::int16_t level = ++gPreviewWorldTop;
  // The level is counted up even past the last slot, so the array is touched only when the level
  // fits, both here and when it is restored.
  GWorldPtr saved = level < kPreviewLevels ? gPreviewWorlds[level] : nullptr;
  if (level < kPreviewLevels) gPreviewWorlds[level] = world;
  CGrafPtr port = nullptr;
  win32::HDC device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  const PreviewPassState kept = gPreviewPass;
  const std::int16_t stopRow = gPreviewStopRow;
  LiDisplayDriver* driver = gDisplayDriver;
  // This call chooses a driver itself, so the quiet one must be set after it.
  SetUpPreviewScene(64, 0, 0, 0);
  // A swatch is made whole at once: a click waits for it rather than stopping it part way.
  gDisplayDriver = &gQuietPreviewDriver;
  ApplySurfaceStyleToState(style, gPreviewObjectState, 1, nullptr, nullptr, nullptr, nullptr);
  ScalePreviewTextureSpace(style, gPreviewObjectState);
  // One full-size pass with the stale bit set beforehand: the renderer clears that bit on success,
  // which is how the result is learned. It must be read before the kept pass state is copied back.
  gPreviewPass.multiPass = 0;
  gPreviewPass.stale = 1;
  gPreviewStopRow = -2;
  // Rebuild is 0 because the state was filled just above; so a swatch neither checks for missing
  // textures nor opens the update panel.
  RenderStylePreviewPasses(0, 0, style, 0, 0, 0, 64);
  const bool finished = !(gPreviewPass.stale & 1);
  gDisplayDriver = driver;
  gPreviewPass = kept;
  gPreviewStopRow = stopRow;
  SetGWorld(port, nullptr);
  if (level < kPreviewLevels) gPreviewWorlds[level] = saved;
  --gPreviewWorldTop;
  return finished;
}

// Fills the style's stored picture, from source when given, else from a swatch rendered here.
// Returns 0, the error of NewGWorld, or kSwatchNotRendered; the style is marked valid only on
// success.
std::int16_t RenderStylePreview(SurfaceStyle* style, std::uint8_t* preview, GWorldPtr source) {
  if (!source && StylePreviewRendering()) return kSwatchNotRendered;
  GWorldPtr target = nullptr;
  const Rect bounds{0, 0, 64, 64};
  if (std::int16_t err = NewGWorld(&target, 24, &bounds, nullptr, nullptr, 0)) return err;
  GWorldPtr rendered = source;
  if (!rendered) {
    if (std::int16_t err = NewGWorld(&rendered, 24, &bounds, nullptr, nullptr, 0)) {
      DisposeGWorld(target);
      return err;
    }
    if (!RenderStyleSwatch(style, rendered)) {
      DisposeGWorld(rendered);
      DisposeGWorld(target);
      return kSwatchNotRendered;
    }
  }
  // The whole port of the source is copied into the 64 by 64 target, so a source of another size
  // is scaled to fit.
  Rect from{};
  GetPortRect(&from, rendered);
  CopyBits(GetGWorldPixMap(rendered), GetGWorldPixMap(target), &from, &bounds, 0, nullptr);
  // A row of 64 pixels at three bytes takes 192 bytes, so the buffer must hold 64 such rows, 12288
  // bytes.
  CopyPreviewPixels(preview, 192, target, 1);
  style->flags |= kStylePreviewValid;
  // Only a world made here is disposed of; a given source still belongs to the caller.
  if (!source) DisposeGWorld(rendered);
  DisposeGWorld(target);
  return 0;
}
