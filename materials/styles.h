// Default surface styles and the texture display code as the shell calls them, in
// their least form until the surface styles land: no styles; calls recorded.
#pragma once

#include "toolbox/types.h"

struct NamedList;

// The styles new projects copy; none in this form.
extern NamedList* gDefaultSurfaceStyleList;

void LoadDefaultSurfaceStyles();
void ResetTextureDrawPointers();
// Runs the surface styles dialog placed by the palette's rectangle; recorded in this form.
void ShowSurfaceStylesDialog(const Rect* paletteRect);
