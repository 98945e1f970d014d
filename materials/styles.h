// Default surface styles and the texture display code as the shell calls them, in
// their least form until the surface styles land: no styles; calls recorded.
#pragma once

struct NamedList;

// The styles new projects copy; none in this form.
extern NamedList* gDefaultSurfaceStyleList;

void LoadDefaultSurfaceStyles();
void ResetTextureDrawPointers();
