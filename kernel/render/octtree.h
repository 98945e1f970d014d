// The ray tracer's octree over the scene's polygons: built on the first ray
// query of a render, refined lazily as rays pass through its cells, held
// within a fixed memory budget and freed when the render ends.
#pragma once

#include <cstdint>

#include "kernel/geometry.h"

// What the ray tests read of a polygon, packed when the octree gathers the
// scene so that they neither walk its vertex chain nor read its primitive:
// its plane and switches, the two axes it is projected on (the dominant
// normal axis dropped), its outline on them with that outline's box, and its
// vertices. Lists hold these in place of the polygons.
// One cache line each, with the number of the last walk that found the ray to
// miss the polygon for good, so that the test that reads the record finds it
// there.
struct alignas(64) LwRayPolygon {
    LwPolygon* polygon;
    float plane[4];
    float lo_a, hi_a, lo_b, hi_b;
    int32_t count;
    int8_t axis_a, axis_b;
    uint8_t two_sided, no_shadow;
    // count coordinates on axis_a, then count on axis_b, then count vertices
    const float* coordinates;
    uint32_t stamp;
    const float* A() const { return coordinates; }
    const float* B() const { return coordinates + count; }
    const float* Xyz() const { return coordinates + 2 * count; }
};

// The content of a cell that is not subdivided, shared by reference count
// between the cells that hold the same polygons.
struct LwOccupancy {
    LwRayPolygon** polygons;  // never null; the empty list holds the marker -1
    int32_t count;
    int32_t references;
};

struct LwOctreeNode;
struct LwLeafCell;

// Where a node sits: its parent (null for the root), its corner in grid units
// and its depth below the root (which gives its edges), and across each face
// the neighbouring node of the same depth (null while that cell is not
// subdivided, or outside the bound). Face 2 * axis is the lower side,
// 2 * axis + 1 the upper. A ray steps from node to node along these instead
// of climbing to a common ancestor and down again.
// `leaf` holds the records of the children that are leaves, made when a
// linked walk first passes through them (null before, or when refused).
struct LwOctreeLinks {
    LwOctreeNode* parent;
    LwOctreeNode* next[6];
    LwLeafCell* leaf[8];
    int32_t corner[3];
    int32_t depth;
};

// A leaf a linked walk has passed through: a child that is never subdivided,
// so its list stays. It holds that list's records, its node and slot there,
// its faces' planes and grid lines (face 2 * axis lower, 2 * axis + 1 upper),
// and across each face the leaf a walk leaving by that face enters, once a
// walk has found one that covers the whole face (null before, and where the
// cells across are smaller). A walk steps from leaf to leaf along these.
struct LwLeafCell {
    LwRayPolygon* const* polygons;
    int32_t count;
    int32_t slot;
    LwOctreeNode* node;
    LwLeafCell* next[6];
    float plane[6];
    int32_t line[6];
};

// An interior cell: `marker` is always null, which tells a node from an
// occupancy list in a slot. Child index bits: 1 upper half in x, 2 in y, 4 in z.
// A cell less than half as long on one axis as on another is not halved on
// that axis until the others come near it: its children then span it on that
// axis, the slots whose bit for it is set hold the empty list, and walks
// never enter them.
// `links` is null when memory for them was refused: rays then walk down from
// the root as before.
struct LwOctreeNode {
    void* marker;
    void* children[8];
    LwOctreeLinks* links;
};

constexpr int64_t kLwOctreeBudget = 4194304;

// Start and stop: the free lists "occupancy", "octtree", "octree links" and
// "octree leaves";
// stopping frees whatever is still built.
void LwInitialiseOctree();
void LwTerminateOctree();
// 1 when the root was made within the budget.
int LwBuildOctree();
// Frees the cells, the split planes and the primitives made for the octree.
void LwFreeOctree();
// Releases the cells only.
void LwFreeOctreeCells();
void LwReleaseOctreeSlot(void* slot);
// The list for the cell with lower corner (x, y, z) in grid units and edge
// `size`, refined from its parent's list; null past the budget.
LwOccupancy* LwRefineOccupancy(LwOccupancy* parent, int x, int y, int z, int size);
// 0 when the polygon touches box (xmin, xmax, ymin, ymax, zmin, zmax).
int LwPolygonMissesBox(const float box[6], const LwPolygon* polygon);
// 1 when the box lies wholly on one side of the plane through p and q that
// holds the direction n.
int LwEdgePlaneSeparatesBox(const float box[6], const float n[3], const float p[3],
                            const float q[3]);
// 1 when a point on the polygon's plane lies inside it or on its boundary.
int LwOctreePointInPolygon(const float point[3], const LwPolygon* polygon);

// 1 when some polygon lies on the ray between the distances (the surface
// `excluded` skipped): what LwIntersectScene would find, without looking
// past the first hit for a nearer one. Leaves that hit as the query's hit.
int LwSceneBlocksRay(const float origin[3], const float direction[3], double tmin, double tmax,
                     void* excluded);

// For tests and the benchmark: the bytes the octree counts as held (its
// nodes' links not among them), whether the root is built, the number of
// polygons gathered into it, and the number of builds since start-up.
int64_t LwOctreeMemoryUsed();
int LwOctreeBuilt();
int LwOctreePolygonCount();
int LwOctreeBuildCount();
// The built octree's bound: xmin, ymin, zmin, xmax, ymax, zmax.
void LwGetOctreeBound(float box[6]);
// 1 when the built octree's nodes carry their links (none refused).
int LwOctreeLinked();
// For tests: the link records asked for after the next `after` are refused as
// if memory were, until the octree is freed; -1 (as at start-up) refuses none.
void LwRefuseOctreeLinks(int after);
// For tests: the same for the leaf records (a walk refused one goes on from
// node to node there), and the number of leaf records held.
void LwRefuseOctreeLeaves(int after);
int LwOctreeLeafCount();

static_assert(sizeof(LwRayPolygon) == 64, "a ray-test record fills one cache line");
