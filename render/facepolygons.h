// One object as kernel primitives: a polygon per face (a face's holes joined to
// its outer outline), with shared vertex normals where the object is smoothed, or
// one rational B-spline surface for a uniform controlled mesh.
#pragma once

#include <cstdint>
#include <vector>

struct ObjectRecord;
struct WindowRecord;
struct RenderGeometryWalk;
struct SmoothingOptions;

// Smoothing mode bits.
constexpr std::int16_t kSmoothAllFaces = 1;
constexpr std::int16_t kSmoothMarkedFaces = 2;
constexpr std::int16_t kSmoothCreaseAngle = 4;
constexpr std::int16_t kSmoothSideRange = 8;

// Appends one entry per face of the source to the walk's primitives (null for a face
// that gives none); faceMap gives a decomposed source's faces their object faces.
// The latch's fatal flag.
std::int16_t AddFacePolygonsToKernel(RenderGeometryWalk* walk, std::int32_t objectIndex, std::int32_t member,
                                     const ObjectRecord* object, const ObjectRecord* source, bool smoothed,
                                     const std::vector<std::int32_t>* faceMap);
// Fills the walk's face normals and corner map; smoothed 0 when the object is not smoothed.
std::int16_t ComputeSmoothNormals(RenderGeometryWalk* walk, const ObjectRecord* object, const ObjectRecord* source,
                                  std::int16_t* smoothed);
// One primitive for the whole mesh, or none; the latch's fatal flag.
std::int16_t AddCurvedMeshToKernel(RenderGeometryWalk* walk, std::int32_t objectIndex, std::int32_t member,
                                   const ObjectRecord* object);

std::int16_t GetSmoothingSettings(const WindowRecord& window, const ObjectRecord* object, float* angle,
                                  std::int16_t* fewest, std::int16_t* most);
std::int16_t ReadSmoothingRecord(const SmoothingOptions& record, float* angle, std::int16_t* fewest,
                                 std::int16_t* most, bool force);
// Turns a point as isometric and oblique views turn their geometry.
void RotateForObliqueNormals(const WindowRecord* window, double point[3]);
