// The checks and version fix-ups around the project reader: what the reader calls
// while it reads (attribute words and lights of older files, a window's plane and
// snap codes), the checks of the group tree and the objects that every read
// appending to a project runs over what it appended, and the steps that fit an
// imported tree, imported layers, views and planes into the project.
#pragma once

#include <cstdint>

struct LayerList;
struct ObjectRecord;
struct ViewListHeader;
struct WindowRecord;

// The objects from firstObject on, after a read of a file of this version: below
// 51 the old attribute words become flags, smoothing and colours; 51 to 60 the
// byte attributes GHST, TRAN and SHAD become flags. 0 or the store's error.
std::int16_t ConvertOldObjectAttributes(std::int16_t slot, std::int16_t version, std::int32_t firstObject);
// Files before version 51: lights from the further points of the window or of the
// named views from firstView on, when lights are read; 0 or -41.
std::int16_t CreateLightsFromViewSuns(WindowRecord* window, std::int16_t firstView);
// After each window set-up record: an active plane code outside 0-7 becomes 0 with
// its display flag, a constraint outside 0-4 and an object snap outside 0-8 become 0.
void ValidateWindowViewSettings(WindowRecord* window);

// The nodes after lastNodeBefore: a bad one (kind, indices out of range, a child
// ring that does not close, a parent chain that reaches no root) rebuilds the
// whole tree with every object under one root, after alert 134 when the project
// has objects. Groups read without a name get one. False when the tree had to be rebuilt
// and memory for it was refused (after the memory alert): the read fails.
[[nodiscard]] bool ValidateGroupTree(std::int32_t lastNodeBefore, std::int16_t slot);
// The objects after lastObjectBefore: corrupt ones are deleted, unsound texture
// mappings and shared face rings cleared, each kind of damage reported once.
void ValidateReadObjects(std::int32_t lastObjectBefore, std::int16_t slot);
// Whether every index of an appended tree (and of the appended objects' nodes) stays
// within 32 bits once rebased; a tree that does not is damage.
bool ImportedGroupTreeRebases(std::int16_t slot, std::int32_t oldLastNode, std::int32_t oldLastObject,
                              std::int32_t oldLastGroupAttribute);
// An imported tree appended with indices of its own: rebased onto the project and
// its top children moved under the old current group. The caller has checked it
// with ImportedGroupTreeRebases.
void RebaseImportedGroupTree(std::int16_t slot, std::int32_t oldLastNode, std::int32_t oldLastObject,
                             std::int32_t oldCurrentGroup, std::int32_t oldSecondGroup,
                             std::int32_t oldLastGroupAttribute);
// Layers appended after oldLastLayer: mode 5 shifts the new objects' layers onto
// them; a new layer named exactly like an old one is merged into it.
void MergeImportedLayers(WindowRecord* window, LayerList* layers, std::int32_t firstObject,
                         std::int16_t oldLastLayer, std::int16_t mode);
// New views (planes) named like an old one: alert 175 (176) asks to replace the old
// one; either way the new one leaves the list.
void ResolveImportedViews(std::int16_t firstNew, ViewListHeader* views, const char* sourceName);
void ResolveImportedPlanes(std::int16_t firstNew, ViewListHeader* planes, const char* sourceName);
// The default-name counter becomes the first number no item's default name uses.
void NextDefaultViewNumber(ViewListHeader* views);
void NextDefaultPlaneNumber(ViewListHeader* planes);

constexpr std::int16_t kReadDamageAlert = 134;
constexpr std::int16_t kViewExistsAlert = 175;
constexpr std::int16_t kPlaneExistsAlert = 176;
