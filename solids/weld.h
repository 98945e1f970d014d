// Small geometry services on one object: merging points that lie at one
// place, turning a closed object outward, and unit normals per face and per
// point.
#pragma once

#include <cstdint>

struct ObjectRecord;

// A node of the point tree: one per point, in point order, in one block. A
// search goes left at a node whose x is greater than the point's, else right,
// so every node of equal x lies on the search path. The index is -1 once the
// point was merged into another.
struct PointTreeNode {
  double x;
  std::int32_t index;
  std::int32_t left;   // node position, -1 none
  std::int32_t right;
};

// Merges points within a hundred-thousandth of the object's mean extent of
// each other (compared along one search path per point) and removes points no
// segment uses: 1 when points were removed, else 0.
std::int16_t WeldCoincidentPoints(ObjectRecord* object);
// The fallback without memory: every point against every later point; points
// no segment uses stay. 1 when points were removed.
std::int16_t WeldPointsPairwise(ObjectRecord* object, double tolerance);
// The nodes of points first to last, inserted median first so that input
// sorted in x gives a shallow tree; the root's position goes to root. Null
// without memory. Free with DisposePtr.
PointTreeNode* BuildPointTree(const ObjectRecord* object, std::int32_t first, std::int32_t* root);
// 1 when the direction could not be decided, else 0 (also after turning the object outward).
std::int16_t OrientSolidFaces(std::int16_t window, ObjectRecord* object);
// Unit normals (three doubles each) per face and per point, in new blocks the
// caller frees with DisposePtr; null without memory.
double* ComputeFaceNormals(const ObjectRecord* object);
double* ComputePointNormals(const ObjectRecord* object, const double* faceNormals);
// Every face of the object turned round and its mates paired again, so that a
// reflected object stays outward-facing.
void ReverseAllFaces(ObjectRecord* object);
