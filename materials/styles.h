// Default surface styles and the texture display code as the shell calls them,
// and the style upgrades of the project reader, in their least form until the
// surface styles land: no styles are made, records of older files stay as read;
// calls recorded.
#pragma once

#include "toolbox/types.h"

struct NamedList;

// The styles new projects copy; none in this form.
extern NamedList* gDefaultSurfaceStyleList;

void LoadDefaultSurfaceStyles();
void ResetTextureDrawPointers();
// Runs the surface styles dialog placed by the palette's rectangle; recorded in this form.
void ShowSurfaceStylesDialog(const Rect* paletteRect);

#include <cstdint>

struct WindowColorTable;

// Bring a style (14776 bytes as stored) or a 606-byte shader layer of an older
// file up to date.
void UpgradeSurfaceStyle(void* style, std::int16_t version);
void UpgradeShaderLayer(void* layer);
// One surface style per colour of the table: 0 on success.
std::int16_t CreatePaletteSurfaceStyles(WindowColorTable* table, NamedList* styles);
// A new style linked to the next palette colour: its index, negative on failure. None
// is made in this form (-1).
std::int16_t AddSurfaceStyle(WindowColorTable* table, NamedList* styles);
struct RGBColor;
// Gives a style (an item of a style list) a colour definition and a name; recorded.
void SetStyleColorFromRGB(const RGBColor* color, void* style);
void NameSurfaceStyle(void* style, const char* name, std::int16_t flag);

// Brings the styles' colours from firstStyle on into the window's palette, restoring
// entries from table (or none); recorded in this form.
void SyncPaletteWithSurfaceStyles(std::int16_t slot, WindowColorTable* table, std::int16_t firstStyle);
// Relocates the texture files of the styles from firstStyle on relative to the
// folder; recorded in this form.
void LocateImportedStyleTextures(std::int16_t slot, std::int16_t folder, std::int16_t firstStyle);
