// Texture coordinates of points under a mapping, the extent of faces and of texture
// groups in those coordinates (with the seam of the angular coordinates handled),
// and the fitting of tile sizes to tile counts and back; the bounding boxes the
// previews and placement use.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

struct ObjectRecord;
struct Matrix4;
struct Plane;
struct TextureMapping;

// The reusable point buffer the fitting routines measure on.
extern std::vector<ModelPoint> gMappingPointBuffer;
// Makes the point buffer hold n points (chunks of 10); false after the memory alert.
bool ReserveMappingPoints(std::int32_t n);
void FreeMappingPoints();

// u and v of a point; faceAxis 1-3 names the cube face for the cubic kind (other values
// write nothing there). Parametric: nothing written.
void MapPointToTexture(const TextureMapping* mapping, const Matrix4* matrix, std::int16_t faceAxis,
                       const ModelPoint* point, double* u, double* v);
// Range of u (which 0) or v (which 1) over the face's first outline, the object's points
// already in the mapping's frame. status 2: the face surrounds the axis (0 to 2 pi).
void FaceMappingRange(const ObjectRecord* object, const TextureMapping* mapping, std::int32_t face,
                      std::int16_t which, double* min, double* max, std::int16_t* status);
// Range over the closed faces of the current texture group (every face without a group table).
void ObjectMappingRange(const ObjectRecord* object, const TextureMapping* mapping, std::int16_t which, double* min,
                        double* max);
// which: bit 0 horizontal, bit 1 vertical. Both work on gCurrentMapping; false when the
// point buffer was refused (the memory alert shown, the mapping as it was).
bool FitSizeToTiles(ObjectRecord* object, const Matrix4* inverseFrame, double uTiles, double vTiles,
                    std::int16_t which);
bool FitTilesToSize(ObjectRecord* object, const Matrix4* inverseFrame, std::int16_t which);
// min x, y, z, max x, y, z of the object's points (text frame or instance box corners).
void ObjectBoundingBox(std::int16_t window, const ObjectRecord* object, double box[6]);
void ComputeMappingBounds(std::int16_t window, const ObjectRecord* object, const TextureMapping* mapping,
                          const Matrix4* matrix, double box[6]);
void ProjectPointAlongDirection(const ModelPoint* point, const double direction[3], const Plane* plane,
                                ModelPoint* out);
