// The Rendered preview of Texture Map Controls and Decals: the dialog's object as kernel
// primitives, each face with its surface style's state and the texture space of the
// working mapping of its texture group (so edits show before OK), or of the decal block
// its decals use; Texture Map Controls shows a curved mesh as its one surface and a symbol
// instance by its definition's objects, both with the object mapping's space, rendered by the kernel's preview scene into the pane in coarse-to-fine
// passes. A pass stopped to keep its image goes on from the row after the last finished
// one at the next render.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct ObjectRecord;
struct TextureMapping;
struct TextureSpaceEntry;

// The decals the preview shows: per face, the entry serving it (an index into entries
// and entryMappings) and the set of decals it carries; a face whose set has a block in
// its entry gets the block's space, else a space of its entry's mapping.
struct TexturePreviewDecals {
  const TextureSpaceEntry* entries = nullptr;
  const TextureMapping* entryMappings = nullptr;
  std::int32_t entryCount = 0;
  const std::int32_t* faceEntry = nullptr;
  const std::int32_t* faceMasks = nullptr;
  std::int32_t faceCount = 0;
};

// Fills gTexturePreviewPrimitives with their states and spaces: without decals as a render
// converts the object (one curved surface for a uniform controlled mesh rendered curved, an
// instance's members), else one polygon per face outline; 0, or -1 when the kernel made
// nothing (no face, or no state), a conversion error reported. A new scene
// drops a kept continuation.
std::int16_t PrepareTexturePreview(std::int16_t window, const ObjectRecord* object,
                                   const TextureMapping* objectMapping, const TexturePreviewDecals* decals = nullptr);
// Renders the prepared primitives into the pane of the current port, seen from the
// direction of the preview's view. With continuing, a pass stopped earlier (interrupt 2)
// goes on from the row after its last finished one when the pane and the view are the
// same; else the render starts afresh. 0 finished, 1 stopped with its image kept for
// continuing, -1 after a render error (latched and cleared).
std::int16_t RenderTexturePreview(std::int16_t window, const Rect& pane, bool continuing = false);
// Whether a stopped render waits to be continued.
bool TexturePreviewPending();
// Asks for the pane to be drawn again once the current update is over, so a stopped
// render goes on (an invalidation made while an update is drawn is dropped with it).
void ContinueTexturePreviewLater(DialogPtr dialog);
// Asks for the pane to be drawn again once the current update is over.
void RedrawTexturePreviewLater(DialogPtr dialog, const Rect& pane);
// Forgets the stopped render: the next one starts afresh.
void DropTexturePreviewContinuation();
// Copies the kept picture of a stopped render into the pane (a preview pane's drawing
// routine: it stands in for the wire frame while the render waits to go on).
void ShowKeptTexturePreview(DialogPtr dialog, std::int16_t window, std::int16_t unused);
// Deletes the primitives, states and spaces of the preview, and its kept picture.
void ReleaseTexturePreview();
