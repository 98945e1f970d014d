// The Rendered preview of the Decals dialog: the edited decals (gEditDecals, on the faces
// gDecalFaceMasks names) attached to texture spaces of the object's mapping and its
// texture groups, rendered through the Texture Map Controls preview render, which also
// lets a stopped render go on from where it stopped.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct ObjectRecord;

// The dialog's start and end: the window's environment decomposition bit is off while
// the dialog runs; the end frees the preview's scene and decal blocks.
void OpenDecalPreview(std::int16_t window);
void CloseDecalPreview();

// rerender: the decals, their faces or the styles changed since the last render, so the
// scene is built again (also when the decals or faces differ from the ones it was built
// with). Without it a stopped render goes on. 0 finished, 1 stopped with its picture kept,
// -1 nothing rendered (no face, or a render error), -2 the style update was stopped.
std::int16_t RenderDecalPreview(std::int16_t window, ObjectRecord* object, bool rerender, const Rect& pane);
// Drops the built scene, so the next render builds it again.
void ReleaseDecalPreview();
