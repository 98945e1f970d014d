// Render options 0-10: octree, ray-tracer and visible-line settings.
#include "kernel/shading.h"

namespace {
// Keeps the render settings in file-level variables that start at their defaults. The renderer
// reads them through typed accessors, while LiSetRenderOption and LiGetRenderOption reach the same
// variables by number through untyped pointers. Numbered writes go through the typed setters, so
// both routes apply the same limit: the octree depth is clamped and the other values are stored as
// given.
int gOctreeDepth = 8;
int gOctreeCellLimit = 8;
int gMaxRayDepth = 16;
float gRayWeightThreshold = 0.05f;
float gAntiAliasThreshold = 0.1f;
constexpr int kVisibleLineDefaults[6] = {6, 8, 14, 4, 4, 2};
int gVisibleLine[6] = {6, 8, 14, 4, 4, 2};
}  // namespace

// More than 16 levels would only make the split planes outgrow the budget.
void LwSetOctreeDepth(int value) { gOctreeDepth = value < 0 ? 0 : (value > 16 ? 16 : value); }
int LwGetOctreeDepth() { return gOctreeDepth; }
void LwSetOctreeCellLimit(int value) { gOctreeCellLimit = value; }
int LwGetOctreeCellLimit() { return gOctreeCellLimit; }
void LwSetMaxRayDepth(int value) { gMaxRayDepth = value; }
int LwGetMaxRayDepth() { return gMaxRayDepth; }
void LwSetRayWeightThreshold(float value) { gRayWeightThreshold = value; }
float LwGetRayWeightThreshold() { return gRayWeightThreshold; }
void LwSetAntiAliasThreshold(float value) { gAntiAliasThreshold = value; }
float LwGetAntiAliasThreshold() { return gAntiAliasThreshold; }

// Ids 5 to 10 map to slots 0 to 5, so id 7 reaches slot 2, whose default is 14. Other ids are
// ignored.
void LwSetVisibleLineOption(int id, int value) {
    if (id >= 5 && id <= 10) gVisibleLine[id - 5] = value;
}

int LwGetVisibleLineOption(int id) {
    return (id >= 5 && id <= 10) ? gVisibleLine[id - 5] : 0;
}

// The scalar defaults repeat the initialisers above, so a new default has to be entered in both
// places.
void LwResetRenderOptions() {
    gOctreeDepth = 8;
    gOctreeCellLimit = 8;
    gMaxRayDepth = 16;
    gRayWeightThreshold = 0.05f;
    gAntiAliasThreshold = 0.1f;
    for (int i = 0; i < 6; i++) gVisibleLine[i] = kVisibleLineDefaults[i];
}

// The id fixes the type behind the pointer: float for 3 and 4, int for the others. A null pointer
// or an unknown id changes nothing.
void LiSetRenderOption(int id, const void* value) {
    if (!value) return;
    switch (id) {
        case 0: LwSetOctreeDepth(*static_cast<const int*>(value)); break;
        case 1: LwSetOctreeCellLimit(*static_cast<const int*>(value)); break;
        case 2: LwSetMaxRayDepth(*static_cast<const int*>(value)); break;
        case 3: LwSetRayWeightThreshold(*static_cast<const float*>(value)); break;
        case 4: LwSetAntiAliasThreshold(*static_cast<const float*>(value)); break;
        default:
            if (id >= 5 && id <= 10) LwSetVisibleLineOption(id, *static_cast<const int*>(value));
            break;
    }
}

// An unknown id leaves the caller's variable unwritten. An octree depth set to 20 reads back as
// 16.
void LiGetRenderOption(int id, void* value) {
    if (!value) return;
    switch (id) {
        case 0: *static_cast<int*>(value) = gOctreeDepth; break;
        case 1: *static_cast<int*>(value) = gOctreeCellLimit; break;
        case 2: *static_cast<int*>(value) = gMaxRayDepth; break;
        case 3: *static_cast<float*>(value) = gRayWeightThreshold; break;
        case 4: *static_cast<float*>(value) = gAntiAliasThreshold; break;
        default:
            if (id >= 5 && id <= 10) *static_cast<int*>(value) = gVisibleLine[id - 5];
            break;
    }
}
