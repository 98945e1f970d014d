// The upkeep of texture mappings while the model changes: the Texture Map tool's
// options, texture groups (named mappings shared by sets of faces) and their working
// list, mappings and decals following their objects through transformations and
// mirrors, and the rules that tie object and face mappings together. The tools and
// the name dialog are in tools/materials/texturemaptool.h.
#pragma once

#include <cstdint>
#include <vector>

#include "materials/mapping.h"
#include "model/operationsettings.h"

struct ObjectRecord;
struct Matrix4;
struct MirrorElement;
struct ReferencePlane;

// Tool options (kTextureToolAdjust, kTextureToolEdit, gTextureMapToolFlags): model/operationsettings.h.

// The working texture groups: copies of the distinct face mappings, the group of
// each face (-2 not yet assigned, -1 none) and the group being edited (-1 the
// object mapping). Empty when not collected.
extern std::vector<TextureMapping> gTextureGroups;
extern std::vector<std::int32_t> gFaceGroupTable;
extern std::int32_t gCurrentGroup;
// The index of the object the mapping and decal dialogs edit (its record: gTextureDialogObject).
extern std::int32_t gTextureMapObject;

// 0, or -1 after the memory alert.
std::int16_t CollectTextureGroups(ObjectRecord* object, bool collect, bool sort, bool points);
void SortTextureGroups(std::int32_t faceCount);
void FreeTextureGroups();

// TransformTextureMappings for an object that need not be in the window's project.
void TransformObjectTextureMappings(std::int16_t window, ObjectRecord* object, const Matrix4* matrix,
                                    std::int16_t scaleMode);
// The mirror tool's reflection of an object's mappings and decals; the element's
// point routine moves only origins when the mirror is about a line or a plane
// relative to the reference plane.
void MirrorTextureMappings(std::int16_t window, std::int32_t object, const TextureMapping* mapping,
                           const ReferencePlane* plane, const MirrorElement* element);
