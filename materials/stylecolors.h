// Surface styles and the colour palette kept in step: style i is colour number
// i + 1 and extended palette entry i. A style's entry holds a representative
// colour computed from it; styles made from palette colours; the palette brought
// up to date after styles were imported; colour references repaired after a
// project was read; and each style's 64 x 64 preview, quick or rendered.
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"

struct NamedList;
struct ObjectRecord;
struct RGBColor;
struct SurfaceStyle;
struct WindowColorTable;

// 0, or -1 when 240 colours are already in use or the index lies beyond the palette.
std::int16_t LinkStyleToPaletteColor(WindowColorTable* palette, std::int16_t index);
// 0x7FFF a channel when the colour layer names no colour (or its image is not cached).
void ComputeStyleColor(const SurfaceStyle* style, RGBColor* rgb);
void SetPaletteColorFromStyle(WindowColorTable* palette, std::int16_t index, const SurfaceStyle* style);
// The default layers with the plain colour from the 16-bit colour; the rest left as it is.
void InitStyleFromColor(const RGBColor* rgb, SurfaceStyle* style);
// Each layer takes the running kernel's default parameters for the shader it names; a
// plain colour keeps its colour, and a shader the kernel lacks keeps its stored block.
void RenewStyleLayerDefaults(SurfaceStyle* style);
// One style per colour in use; 0 or the first failure.
std::int16_t CreatePaletteSurfaceStyles(WindowColorTable* palette, NamedList* styles);
// With saved, styles from first on take its entries from 0; without, every style's
// entry is computed. 0, or -1 (RW.10) beyond 240 styles.
std::int16_t SyncPaletteWithSurfaceStyles(std::int16_t window, const WindowColorTable* saved, std::int16_t first);
// After a project was read: palette count = style count, and object, face and decal
// references inside the list.
void RepairStyleReferences(std::int16_t window);

std::int16_t DrawQuickStylePreview(SurfaceStyle* style, std::uint8_t* preview);
// direction 0: preview bytes into the world; 1: world into the preview bytes.
void CopyPreviewPixels(std::uint8_t* preview, std::int32_t previewRowBytes, GWorldPtr world, std::int16_t direction);

// The colour matching the components' high bytes, else a new one when add is set and
// room is left, else the nearest; 0 when no colour is a candidate.
std::int16_t FindOrAddColor(std::int16_t window, std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                            std::int16_t add);
// A fixed-mode table becomes extended with its colours kept.
void SwitchToExtendedColors(WindowColorTable* table, std::int16_t keep);

// Names kept for the callers (materials/README.md pairs them).
void SetStyleColorFromRGB(const RGBColor* color, void* style);
void ValidateColorAttributes(std::int16_t slot);
