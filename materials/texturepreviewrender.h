// The Rendered preview of Texture Map Controls: the dialog's object as kernel
// polygons, each face with its surface style's state and the texture space of the
// working mapping of its texture group (so edits show before OK), rendered by the
// kernel's preview scene into the pane in coarse-to-fine passes.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct ObjectRecord;
struct TextureMapping;

// Fills gTexturePreviewPrimitives (one polygon per face outline) with their states and
// spaces; 0, or -1 when the kernel made nothing (no face, or no state).
std::int16_t PrepareTexturePreview(std::int16_t window, const ObjectRecord* object,
                                   const TextureMapping* objectMapping);
// Renders the prepared primitives into the pane of the current port, seen from the
// direction of the preview's view; 0, or -1 after a render error (latched and cleared).
std::int16_t RenderTexturePreview(std::int16_t window, const Rect& pane);
// Deletes the primitives, states and spaces of the preview.
void ReleaseTexturePreview();
