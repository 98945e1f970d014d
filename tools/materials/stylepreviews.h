// Rendered previews of surface styles: the kernel's small preview scene set up for
// a style (its preview object on the ground, in perspective) or for one layer (the
// flat square), the preview object's texture space scaled by the style's texture
// sizes, the style rendered in up to four coarse-to-fine passes that resume where an
// interruption left them, the layer and background previews, and the 64 x 64
// swatch of a style.
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"

struct SurfaceStyle;
struct ShaderLayer;
struct LiState;

// The shared pass state of the style previews.
struct PreviewPassState {
  std::int16_t passes;       // 1 to 4, the "Passes :" setting
  std::int16_t passesLeft;   // -1 until the first render of the dialog
  std::uint8_t multiPass;    // passes is not 1
  std::uint8_t stale;        // bit 0 the style preview, bit 1 the layer or background preview
  std::uint8_t rebuild;      // the style-preview state is rebuilt before the next render
  std::uint8_t styleGuard;
  std::uint8_t backgroundGuard;
  std::uint8_t layerGuard;
};
extern PreviewPassState gPreviewPass;

// The layer being edited (Surface Style Parameters' current layer), null when none.
extern ShaderLayer* gEditedShaderLayer;

// Mode 0 or 3 the style scene, other modes the flat layer scene. Image size x size.
void SetUpPreviewScene(std::int16_t size, std::int16_t left, std::int16_t top, std::int16_t mode);
// Texture sizes are shown relative to the style's largest size.
void ScalePreviewTextureSpace(const SurfaceStyle* style, LiState* state);
void RenderStylePreviewPasses(std::int16_t left, std::int16_t top, SurfaceStyle* style, std::int16_t useCache,
                              std::int16_t beginMode, std::int16_t rebuild, std::int16_t size);
void RenderLayerPreview(std::int16_t component, std::int16_t beginMode);
void RenderBackgroundPreview(std::int16_t beginMode);
// True while a style, layer or background preview renders (nested calls then wait).
bool StylePreviewRendering();
// The style rendered at 64 x 64 into the world, in one pass that looks at no events;
// false, with nothing touched, while another preview renders.
bool RenderStyleSwatch(SurfaceStyle* style, GWorldPtr world);
// Renders the style at 64 x 64 (or copies source) into preview and marks it valid; 0,
// the failure of making a world, or kSwatchNotRendered (preview and flags left as they
// were) while another preview renders.
constexpr std::int16_t kSwatchNotRendered = 1;
std::int16_t RenderStylePreview(SurfaceStyle* style, std::uint8_t* preview, GWorldPtr source);
// The preview environment map, made on the first preview of an "environment" style.
extern std::int32_t gPreviewEnvironmentMapsMade;
