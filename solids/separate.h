// The Separate tool: splits an object into objects along edges. The mode says
// which edges are cut first (none, a stitch, picked segments, the boundary of
// picked faces); cutting clears the mate links of an edge's two segments, and the
// object then becomes one object per edge-connected set of faces.
#pragma once

#include <cstdint>
#include <vector>

struct ObjectRecord;

// One label per face of the operand being split; 32-bit so that any number of
// parts can be told apart. Grown by the tool (or by SeparateObjectIntoParts when
// another tool calls it), freed at the tool's end.
extern std::vector<std::int32_t> gFaceLabels;
constexpr std::int32_t kUnlabelledFace = -1;

// The tool's click (global). 1 when the mode ran, 0 when it stopped on an error.
std::int16_t SeparateTool(std::int16_t window, std::int32_t h, std::int32_t v);

// The four modes; each adds the number of operands split to count.
void SeparateVolumes(std::int16_t window, std::int32_t* count);
void SeparateAlongStitch(std::int16_t window, std::int32_t* count);
void SeparateAlongSelectedSegments(std::int16_t window, std::int32_t* count);
void SeparateAtFaceBoundary(std::int16_t window, std::int32_t* count);

// Splits one object into its connected parts (made as new objects, the operand
// then kept, ghosted or deleted by the operand status option). 0 when making the
// parts failed; the operand's mates are relinked on every path.
std::int16_t SeparateObjectIntoParts(std::int16_t window, std::int32_t object, std::int32_t* count);
// Labels the faces in gFaceLabels by part, parts numbered in the order of their
// lowest face: the last part number (0 for one part).
std::int32_t LabelConnectedFaces(const ObjectRecord* object);
// 1 when a segment of face a has its mate in face b.
std::int16_t FacesAreAdjacent(const ObjectRecord* object, std::int32_t a, std::int32_t b);
// The project's last object index, or -1 after a memory alert.
std::int32_t BuildPartObjects(std::int16_t window, std::int32_t lastPart, std::int32_t object);

struct PartElementCounts {
  std::int32_t faces, outlines, segments, points;
};
// The faces, outlines, segments and distinct start points of one part, each plus one.
PartElementCounts CountPartElements(const ObjectRecord* object, std::int32_t part);
