// Splitting an object into objects along edges whose mates were cut: the faces
// labelled by edge-connected part, one new object per part. The Separate tool
// (tools/edit/separatetool.h), unfolding and derivative surfaces share it.
#pragma once

#include <cstdint>
#include <vector>

#include "model/objects.h"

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

// Walks shared by the Separate engine and tool.
namespace separate {
// Calls f(segment) for every segment of every outline of the face, in ring order.
template <typename F>
void forEachFaceSegment(const ObjectRecord* o, std::int32_t face, F f) {
  const std::int32_t first = o->faces[face].firstOutline;
  if (first < 0) return;
  std::int32_t k = first;
  for (std::int32_t g1 = 0; g1 <= o->lastOutline; ++g1) {
    const std::int32_t s0 = o->outlines[k].firstSegment;
    std::int32_t s = s0;
    for (std::int32_t g2 = 0; s >= 0 && g2 <= o->lastSegment; ++g2) {
      f(s);
      s = o->segments[s].next;
      if (s == s0) break;
    }
    k = o->outlines[k].next;
    if (k < 0 || k == first) break;
  }
}
// The face a segment's outline belongs to, -1 when the links are broken.
std::int32_t segmentFace(const ObjectRecord* o, std::int32_t s);
}  // namespace separate
