// The shadows the sun casts in Quick Paint and Surface Render: the faces are looked at along the sun
// direction and swept from the one nearest the sun to the farthest, keeping the
// union of everything passed; the part of each face that union covers is its
// shadow. Quick Paint's table keeps those parts in model coordinates, so it serves every
// window of the project until the model or the sun changes; Surface Render keeps them in
// the window's scene.
#pragma once

#include <cstdint>

struct ObjectRecord;

struct ShadowPoint {
  double x, y, z;        // model coordinates
  std::uint8_t contour;  // 0 the first point of a contour, 1 the others
};

// One outer contour followed by its holes.
struct ShadowPolygon {
  ShadowPoint* points;
  std::int32_t lastPoint;  // -1 none
  std::int32_t pointCapacity;
};

struct ShadowEntry {
  ShadowPolygon* polygons;
  std::int32_t lastPolygon;  // -1 none
  std::int32_t polygonCapacity;
  std::int32_t object;
  std::int32_t face;
};

struct ShadowTable {
  ShadowEntry* entries = nullptr;
  std::int32_t last = -1;
  std::int32_t capacity = 0;
  bool computed = false;  // an empty table computed for the sun below still counts
  bool includeTransparent = false;
  // The cache: the window it was computed for (-1 none) and its sun.
  std::int16_t window = -1;
  double sunPosition[3] = {0, 0, 0};
  double sunTarget[3] = {0, 0, 0};
};

extern ShadowTable gShadowTable;
// The faces swept so far, the counter of the "Calculating Shadows..." phase, whose range
// a calculation sets to the faces turned to the sun.
extern std::int32_t gShadowSweepCount;

// Error codes of a calculation.
constexpr std::int16_t kShadowKernelFailed = -1;
constexpr std::int16_t kShadowTablesFailed = 1;
constexpr std::int16_t kShadowAborted = -999;

// A face's normal from its first outline (Newell's sums, not normalised; zero for a face
// without an outline).
void FaceNewellNormal(const ObjectRecord& o, std::int32_t face, double n[3]);

// 0, or an error code; on failure the caller frees the table. A sun on its target
// gives no shadows (0).
std::int16_t CalculateQuickPaintShadows(std::int16_t window, bool includeTransparent, const double viewRect[4]);
// Surface Render: the scene looked at from its sun, sorted exactly there and swept; the
// shadows become polygons of the scene's shadow entry (key -3) in world coordinates, each
// linked into the ring of the polygon it falls on, and every polygon keeps its facing
// towards the sun. The entries are left in the sun's view for the compose to project
// again. 0, or an error code (the shadow entry is then removed).
std::int16_t CalculateSceneShadows(std::int16_t window);
// Whether a Quick Paint shadow table is held (even an empty one).
bool ShadowPolygonsExist();
// The entry of a face, or null.
const ShadowEntry* FindShadowEntry(std::int32_t object, std::int32_t face);
// A closing window takes a table computed for it along, and its quick paint sun and
// no-sun alert: another project could take its slot under the same sun.
void ReleaseShadowCacheWindow(std::int16_t window);
// Frees the table unless it still fits this window of its project and its sun;
// then remembers the window and sun as the cache.
void CheckQuickPaintShadowCache(std::int16_t window, const double sunPosition[3], const double sunTarget[3],
                                bool includeTransparent);
