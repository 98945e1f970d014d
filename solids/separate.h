// Splitting an object into objects along edges whose mates were cut: the faces
// labelled by edge-connected part, one new object per part. The Separate tool
// (tools/edit/separatetool.h), unfolding and derivative surfaces share it.
#pragma once

#include <cstdint>
#include <vector>

struct ObjectRecord;

// One label per face of the operand being split; 32-bit so that any number of
// parts can be told apart. Grown by the tool (or by SeparateObjectIntoParts when
// another tool calls it), freed at the tool's end.
extern std::vector<std::int32_t> gFaceLabels;
constexpr std::int32_t kUnlabelledFace = -1;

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
