// The Surface Styles and Lights palettes, the default lights and the default surface
// styles, in their least form until those palettes land: their bodies stay empty (the
// calls are recorded, shell/leastcalls.h), no default light or style is built, the
// Surface Styles dialog is not shown and copying a light list only records the call.
#pragma once

#include <cstdint>

#include "toolbox/controls.h"
#include "toolbox/types.h"

// Lays out and redraws the Surface Styles palette for the current window.
void RefreshSurfaceStylePalette();

// The Lights palette's rows (the column header with the flag) from the scroll bar's
// value on; nothing is drawn in this form (the call is recorded).
void DrawLightsPaletteRows(WindowPtr palette, const Rect* list, std::int16_t withHeader, ControlHandle scrollBar);
// Scrolls the Surface Styles palette so that the current style's row shows; 1 when
// it scrolled. It never does in this form.
std::int16_t ScrollStylesPaletteToCurrent(std::int16_t slot, const Rect* list, WindowPtr palette,
                                          ControlHandle scrollBar);

struct NamedList;

// The lights that new projects copy; none in this form.
extern NamedList* gDefaultLightList;
void InitDefaultLights();
// Copies a light list with its settings into another; 0 or an error.
std::int16_t CopyLightList(const NamedList* source, NamedList* destination);

// The styles new projects copy; none in this form.
extern NamedList* gDefaultSurfaceStyleList;
void LoadDefaultSurfaceStyles();
// Runs the surface styles dialog placed by the palette's rectangle; recorded in this form.
void ShowSurfaceStylesDialog(const Rect* paletteRect);
