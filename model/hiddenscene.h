// The hidden-surface scene's records (polygons, scene entries, the scene a window record
// owns) with their making and freeing: window records make and free scenes, so they sit in the model.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/points.h"

struct FacePlane {
  double a, b, c, d;  // a x + b y + c z + d = 0, (a, b, c) unit or zero
};

struct FaceShade {
  std::uint16_t red, green, blue;
  std::int16_t colour;  // the colour index the face is drawn in
};

// Where a ring vertex's point lives in its owner.
constexpr std::uint8_t kFromPoints = 0;
constexpr std::uint8_t kFromClipPoints = 1;
constexpr std::uint8_t kFromExtraPoints = 2;

struct RingVertex {
  std::int32_t point;
  std::int16_t previous;
  std::int16_t next;
  std::uint8_t source;  // kFromPoints, kFromClipPoints, kFromExtraPoints
  std::int8_t edge;     // flag of the edge ending here: nonzero drawn by hidden-line removal
  std::uint8_t corner;  // 0 on a straight run, 255 marked for removal
};

// Polygon flag bits.
constexpr std::int16_t kPolyDrawable = 1;
constexpr std::int16_t kPolyFace = 2;
constexpr std::int16_t kPolyHiddenByIntersection = 4;
constexpr std::int16_t kPolyIntersectionPiece = 8;
constexpr std::int16_t kPolyHiddenByPainter = 16;
constexpr std::int16_t kPolyPainterPiece = 32;
constexpr std::int16_t kPolyHiddenByClip = 64;
constexpr std::int16_t kPolyClippedCopy = 128;
constexpr std::int16_t kPolyOutside = 256;
constexpr std::int16_t kPolyTransparent = 1024;
constexpr std::int16_t kPolyShadow = 2048;
constexpr std::int16_t kPolyHiddenAny = kPolyHiddenByIntersection | kPolyHiddenByPainter | kPolyHiddenByClip | kPolyOutside;

struct SceneObject;

struct ScenePolygon {
  std::int32_t sequence = -1;
  std::int16_t flags = 0;
  std::int16_t visitedMark = -1;
  std::int16_t lastVertex = -1;  // -1: a free polygon
  std::int32_t face = 0;         // -2 hither cap, -3 shadow polygons
  std::int16_t shadowLink = -1;  // the first shadow polygon on it, in the shadow entry
  double bounds[6] = {};  // x min, y min, x max, y max, z min, z max
  std::int8_t facing = 0;     // 1 front, -1 back, 2 reversed back face, 0 unknown
  std::int8_t sunFacing = 1;
  std::int32_t faceSlot = 0;  // index into the owner's per-face arrays
  FacePlane plane{};
  std::vector<RingVertex> ring;
  // The depth list's links; in the shadow entry, the ring of the shadow polygons that
  // fall on one polygon.
  ScenePolygon* previous = nullptr;
  ScenePolygon* next = nullptr;
  SceneObject* owner = nullptr;
  // A painter's piece: the polygon its first split was made from, which outlives it.
  ScenePolygon* splitFrom = nullptr;
  std::int32_t slot = 0;  // its index in the owner's polygons
  // Work fields of the painter's sort and hidden-line removal.
  std::uint32_t stamp = 0;
  std::uint32_t visit = 0;
  double rank = 0;

  std::int16_t vertexCapacity() const { return static_cast<std::int16_t>(ring.capacity()); }
};

// The keys of the scene's own entries.
constexpr std::int32_t kHitherCapKey = -2;
constexpr std::int32_t kShadowEntryKey = -3;

struct SceneObject {
  std::vector<ModelPoint> points;
  std::vector<ModelPoint> savedExtraPoints;
  std::vector<ModelPoint> extraPoints;
  std::vector<ModelPoint> clipPoints;
  std::vector<ModelPoint> faceNormals;
  std::vector<FacePlane> facePlanes;
  std::vector<FaceShade> faceShades;
  std::vector<std::unique_ptr<ScenePolygon>> polygons;  // size is the capacity
  std::uint8_t changed = 0;
  std::uint8_t pointCountChanged = 0;
  std::uint8_t projection = 0;
  std::int32_t key = -1;  // model object; -1 free, -2 hither cap, -3 shadows
  std::int32_t lastPolygon = -1;
  std::int32_t freeHint = 0;  // no free polygon below this index
  std::int32_t lastFace = -1;
  double bounds[6] = {};  // x min, x max, y min, y max, z min, z max (world)
  double previousBounds[6] = {};
  std::int16_t savedLastExtraPoint = -1;
  // A symbol instance: a head entry (part 0, no polygons) and, along nextPart, one
  // entry per plain object of its level, numbered in walk order from 1.
  std::int32_t nextPart = -1;
  std::int32_t partNumber = -1;
  std::vector<ModelPoint> worldPoints;  // a part's points before projection
  std::int16_t openEdges = 0;
  std::uint8_t transparent = 0;  // the object's OATR transparency at the build
  std::uint8_t inView = 0;       // the points are projected, no longer world coordinates

  std::int32_t lastPoint() const { return static_cast<std::int32_t>(points.size()) - 1; }
  std::int32_t lastExtraPoint() const { return static_cast<std::int32_t>(extraPoints.size()) - 1; }
  std::int32_t lastClipPoint() const { return static_cast<std::int32_t>(clipPoints.size()) - 1; }
  std::int32_t polygonCapacity() const { return static_cast<std::int32_t>(polygons.size()); }
  ScenePolygon* polygon(std::int32_t i) const { return polygons[static_cast<std::size_t>(i)].get(); }
};

struct HiddenScene {
  std::int16_t window = -1;
  std::vector<std::unique_ptr<SceneObject>> objects;  // size is the capacity
  std::int16_t lastObject = -1;
  ScenePolygon* head = nullptr;
  ScenePolygon headSentinel;
  ScenePolygon* tail = nullptr;
  ScenePolygon tailSentinel;
  double sunPosition[3] = {};
  double sunTarget[3] = {};
  std::uint8_t composed = 0;
  std::uint8_t sortState = 0;
  std::uint8_t backFacesOfTransparent = 0;
  std::uint8_t composeKind = 0;
  std::uint8_t clipHitherYon = 0;
  std::uint8_t skipTransparent = 0;
  std::uint8_t hasShadows = 0;
  std::uint8_t shadowsNeedProjection = 0;
  double shadowIntensity = 0.5;
  std::uint8_t memoryBytes[3] = {};
  float minimumBrightness = -1.0f;
  // The view the scene was last projected for, and the compose's own counters.
  double viewSignature[24] = {};
  std::uint8_t viewSignatureSet = 0;
  double lastViewRect[4] = {};
  std::uint8_t twoSided = 2;
  std::int16_t capBuilds = 0;
  std::int32_t sequenceCounter = 0;
  std::int64_t createdAt = 0;  // calendar seconds when its window was made

  std::int16_t objectCapacity() const { return static_cast<std::int16_t>(objects.size()); }
  SceneObject* object(std::int32_t i) const { return objects[static_cast<std::size_t>(i)].get(); }
};

// The scene the scene operations work on.
extern HiddenScene* gScene;
// A new scene with the defaults of the window template, or a copy of the settings of
// another (intensity and memory bytes); the window record owns it.
HiddenScene* NewHiddenScene(const HiddenScene* settingsFrom);
// Frees the scene's contents and the scene itself.
void DisposeHiddenScene(HiddenScene* scene);

// The depth list's end sentinels lie at plus and minus this depth.
constexpr double kFarthest = 3.4028234663852886e38;
void InitSentinel(ScenePolygon& s, double depth);

// Freeing a scene's lists: the extra points (only those added since the build unless
// always), spare clip points, an entry's face arrays and polygons, a whole entry, a whole scene.
void FreeExtraPoints(SceneObject* entry, std::int16_t always);
void ReleaseSpareClipPoints(SceneObject* entry);
void FreeFaceArrays(SceneObject* entry);
void FreePolygons(SceneObject* entry);
void ClearSceneObject(SceneObject* entry);
void FreeHiddenScene(HiddenScene* scene);
