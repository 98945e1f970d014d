// Dividing an object's faces into simpler faces inside the process-wide scratch
// object: repeated and collinear points go, self-crossing outlines split into
// faces, holes are joined to their outer outline by bridge edges, and the result
// is optionally cut into convex pieces and into triangles.
//
// Display use only needs drawable pieces: every segment's attribute word says
// whether the edge arriving at its start point is an edge of the object (1) or
// one the operation added (0), and the mate word marks corners. Model use makes
// real faces that the caller copies back into the object.
#pragma once

#include <cstdint>

#include "model/planes.h"
#include "model/points.h"

struct ObjectRecord;
struct SegmentRecord;

// The working object of triangulation; start-up makes it empty.
extern ObjectRecord gScratchObject;

// Option bits of TriangulateFaces.
constexpr std::uint8_t kTriangulateConvex = 0x02;
constexpr std::uint8_t kTriangulateTriangles = 0x04;
constexpr std::uint8_t kTriangulatePlanarToo = 0x08;
constexpr std::uint8_t kTriangulateEdgeMarks = 0x10;
constexpr std::uint8_t kTriangulateQuadDiagonal = 0x20;
constexpr std::uint8_t kTriangulateSourceFace = 0x40;
constexpr std::uint8_t kTriangulateTwoSided = 0x80;

// 0 done (*out names gScratchObject), 1 aborted by the user (display use), -1 failure.
// face -1 for all faces; mask (one byte per face, 0 leaves it) may be null, so may
// lastPoint. With copy 0 the caller has filled gScratchObject and passes it.
std::int16_t TriangulateFaces(std::int16_t window, const ObjectRecord* object, std::int16_t displayUse,
                              ObjectRecord** out, std::int32_t face, std::uint8_t allFaces, std::uint8_t method,
                              std::int16_t copy, std::uint8_t options, std::int32_t* lastPoint,
                              const std::uint8_t* mask);
// Frees the scratch object's arrays and attributes; every last index -1.
void FreeScratchObject();
// A hash of the scratch object's points, faces, outlines and segments (attributes
// left out): equal results give equal digests.
std::uint64_t ScratchObjectDigest();
// A deep copy of the object into the scratch object: 1, or 0 after the memory
// alert (the scratch object is freed).
std::int16_t CopyObjectToScratch(const ObjectRecord* object);

// The projected cross products of b - a and c - a are each at most the tolerance.
std::int16_t PointsCollinearWithin(const ModelPoint* a, const ModelPoint* b, const ModelPoint* c, double tolerance);
