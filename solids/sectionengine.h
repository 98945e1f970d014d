// The plane section engine: one object cut by one plane. The crossing points of
// each face are paired into edges, the edges ordered into chains and the closed
// chains nested into outer loops and holes; the chains then become the faces,
// holes and open lines of a new object.
#pragma once

#include <cstdint>
#include <vector>

#include "model/planes.h"
#include "model/points.h"

struct ObjectRecord;
struct ReferencePlane;

struct SectionEdge {
  ModelPoint a;
  ModelPoint b;
  std::int32_t chainPosition;  // -1 outside a chain, then 0, 1, ... along it
};

struct SectionChain {
  std::int32_t parent;  // -1 an outer loop or open line, else the chain directly containing it
  std::int32_t closed;
  std::int32_t firstEdge;
  std::int32_t lastEdge;
};

// The section in hand, from SectionObjectByPlane to the build that consumes it.
extern std::vector<SectionEdge> gSectionEdges;
extern std::vector<SectionChain> gSectionChains;

// Coordinate plane codes 1 xy, 2 yz, 3 zx; wanted orientation +1 or -1. Always 1.
std::int16_t SectionObjectByPlane(const ObjectRecord* object, const Plane* plane, std::int16_t axis,
                                  std::int16_t orientation);
// Orders the edges in place into chains.
void ChainSectionSegments();
// Builds the chain table, nests the closed chains and orients them.
void FormSectionLoops(std::int16_t axis, std::int16_t orientation);
// +1 or -1 by the chain's signed area in the coordinate plane.
std::int16_t SectionChainOrientation(std::int16_t axis, std::int32_t first, std::int32_t last);
void ReverseSectionChain(std::int32_t first, std::int32_t last);

// The chains as a new object (or added to the project's newest object with
// newObject 0). kind 0 a 2D section, 1 contours, 3 internal (no undo, no step
// count, no transformation to world). The object's index, or -1.
// Appends the chain's points and one outline of the face through them (a ring when the
// chain is closed, else an open line): the outline's index, -1 after a memory alert.
std::int32_t AppendSectionOutline(ObjectRecord* object, std::int32_t face, const SectionChain& chain);
// +1 when the open outline runs from its first to its last point towards growing
// coordinates of the plane's first axis (the second when that spreads more), else -1.
std::int16_t OpenOutlineDirection(std::int16_t axis, const ObjectRecord* object, std::int32_t outline);

std::int32_t BuildSectionObject(std::int16_t window, std::int16_t planeIndex, const ReferencePlane* plane,
                                std::int16_t shiftCount, std::int16_t newObject, std::int16_t draw, std::int16_t kind);
// One object per chain; the last one's index (0 when there was no chain), or -1.
std::int32_t BuildSectionObjectPerLoop(std::int16_t window, std::int16_t planeIndex, const ReferencePlane* plane,
                                       std::int16_t shiftCount);
