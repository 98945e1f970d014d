// State the Texture Map Controls dialog shares with the drawing and placement it calls
// (tile boundaries, glyphs, the parametric grid). One such dialog runs at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "model/planes.h"

struct ObjectRecord;

// gTextureDialogOptions bits.
constexpr std::int32_t kTextureShowObject = 0x1;
constexpr std::int32_t kTextureShowMappingType = 0x4;
constexpr std::int32_t kTextureAutoPreview = 0x8;
constexpr std::int32_t kTextureDragging = 0x10;
constexpr std::int32_t kTextureSnap = 0x20;

// gPreviewType.
constexpr std::int16_t kPreviewWireframe = 0;
constexpr std::int16_t kPreviewTiled = 1;
constexpr std::int16_t kPreviewRendered = 2;

// The object the dialog edits (null when none is open); its index is gTextureMapObject
// (materials/mappingtools.h).
extern ObjectRecord* gTextureDialogObject;
// Kept between uses of the dialog.
extern std::int32_t gTextureDialogOptions;
extern std::int16_t gPreviewType;
// 0 "X / YZ", 1 "Y / ZX", 2 "Z / XY".
extern std::int16_t gPreviewAxis;
// The object's bounds in the mapping's frame and in world coordinates: min x, y, z, max x, y, z.
extern double gMappingFrameBox[6];
extern double gMappingWorldBox[6];
// The repetitions (horizontal, vertical) of the decal the Decals dialog shows: the tiled
// preview and the parametric tile curves read them when the working mapping carries the
// decal's limited flag (0x10000).
extern std::int32_t gDecalRepeats[2];
// One plane per face, in face order; a symbol instance's definition objects follow one another.
extern std::vector<Plane> gPreviewFacePlanes;

struct LiPrimitive;
// The kernel primitives of the rendered preview (empty when it has none).
extern std::vector<LiPrimitive*> gTexturePreviewPrimitives;
