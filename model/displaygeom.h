// Small geometry the display modes share with picking, triangulation and other
// subsystems: a vector normalised with a zero fallback, whether an object has a
// free edge, and the signed area of an outline's loop in the XY plane. No state.
#pragma once

#include <cstdint>

struct ObjectRecord;
struct SegmentRecord;
struct ModelPoint;

// Divides the three doubles by their length; a length of 1e-9 or less gives zero.
void NormalizeVectorOrZero(double vector[3]);
// Whether some segment (0 .. last) has no mate. Such an object is an open surface,
// whose faces the display modes and the back-face tests treat as two-sided.
bool ObjectHasOpenEdges(const ObjectRecord* object);
// Twice the signed XY area of the closed loop starting at the segment, following the
// next links (positive anticlockwise with y up). lastSegment bounds the walk: it
// stops at a missing successor and after that many steps.
double OutlineSignedArea2D(const SegmentRecord* segments, std::int32_t segment, const ModelPoint* points,
                           std::int32_t lastSegment);
