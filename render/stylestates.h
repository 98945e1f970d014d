// Surface styles as kernel attribute states: each style's four shaders with their
// parameters (image shaders given their texture maps) and an "auto axis" texture
// space sized by the style's texture sizes; and the plain states of the palette
// colours for the shaded render.
#pragma once

#include <cstdint>

#include "kernel/kernel.h"

struct NamedList;
struct RenderSceneCache;
struct SurfaceStyle;
struct RGBColor;

// The render error latch's fatal value.
std::int16_t BuildSurfaceStyleStates(std::int16_t slot, NamedList* styles, RenderSceneCache* cache);
std::int16_t BuildPaletteColorStates(std::int16_t slot, RenderSceneCache* cache);
// Flags 0x400 on the styles the window's rendered objects use.
void MarkUsedSurfaceStyles(std::int16_t slot, NamedList* styles);
// Whether the style is an item of the current window's list whose colour number a loaded
// symbol definition uses (the image search then looks in the libraries' folders too).
bool IsStyleUsedBySymbolDefinition(const SurfaceStyle* style);
// The "Use Alpha Channel" bit of the style's bump map (the fifth word after its image:
// crop, scale and amplitude come first); the texture cache keeps the map under it.
std::uint8_t BumpMapAlpha(const SurfaceStyle& style);
// Each block out (or null) receives the parameter block the library made for that layer's shader.
void ApplySurfaceStyleToState(SurfaceStyle* style, LiState* state, std::int16_t preview, void** colourBlock,
                              void** reflectanceBlock, void** transparencyBlock, void** displacementBlock);
void SetPaletteColorState(const RGBColor* colour, LiState* state, std::int16_t transparent, float transparency);
