// The Texture Map tool and the upkeep of texture mappings while the model changes:
// texture groups (named mappings shared by sets of faces) and their working list,
// the name dialog for new groups and decals, mappings and decals following their
// objects through transformations and mirrors, and the rules that tie object and
// face mappings together.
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

// The tool handlers the dispatcher runs.
void DoTextureMapTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag);
void DoDecalTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag);
void TextureMapTool(std::int16_t window, std::int32_t h, std::int32_t v);

// 0, or -1 after the memory alert.
std::int16_t CollectTextureGroups(ObjectRecord* object, bool collect, bool sort, bool points);
void SortTextureGroups(std::int32_t faceCount);
void FreeTextureGroups();

// What AskUniqueItemName names: texture groups (items are TextureMapping records)
// or decals (DecalRecord records).
constexpr std::int16_t kNameTextureGroups = 0;
constexpr std::int16_t kNameDecals = 1;
constexpr std::int16_t kNameRename = 0x1;
constexpr std::int16_t kNameRefuseObject = 0x2;
// 0 with the new name in name (32 bytes), 1 when cancelled or refused.
std::int16_t AskUniqueItemName(const void* items, std::int32_t count, std::int16_t itemKind, char* name,
                               std::int16_t flags);

// TransformTextureMappings for an object that need not be in the window's project.
void TransformObjectTextureMappings(std::int16_t window, ObjectRecord* object, const Matrix4* matrix,
                                    std::int16_t scaleMode);
// The mirror tool's reflection of an object's mappings and decals; the element's
// point routine moves only origins when the mirror is about a line or a plane
// relative to the reference plane.
void MirrorTextureMappings(std::int16_t window, std::int32_t object, const TextureMapping* mapping,
                           const ReferencePlane* plane, const MirrorElement* element);
