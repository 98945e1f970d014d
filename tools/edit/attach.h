// The Attach tool: a source entity moved onto a destination of the same level (point
// onto point, segment onto segment, face or outline against face or outline, an
// object onto every face of another), either the picked part alone (the rest of its
// object follows along) or the whole source object, matched by the Adjust To choice.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

// A work record: a point relative to the alignment frame and the point it stands for.
struct AttachWorkRecord {
  double x, y, z;
  std::int32_t point;
};

// The alignment rotations: axis 1 about z, 2 about y, 3 about x, 0 disabled.
struct AttachRotationList {
  std::int16_t last = -1;
  double angles[10] = {};
  std::int32_t axes[10] = {};
};

// type 1 the picked part, 2 the entire object. -1 after an error, else 0 or more.
std::int16_t DoAttachTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t type);

void RotateWorkPoints(std::vector<AttachWorkRecord>& records, std::int32_t first, std::int32_t last,
                      std::int32_t axis, double angle);
void RotateVectorAboutAxis(double* x, double* y, double* z, std::int32_t axis, double angle);
// Three rotations appended and applied to records first to last: record k - 1 onto
// the +x axis, record k + 1 into the xy plane on the y >= 0 side.
void AlignWorkFrame(std::vector<AttachWorkRecord>& records, AttachRotationList& list, std::int32_t k,
                    std::int32_t first, std::int32_t last);
// The source segment's picked part (type 1) or whole object (type 2) laid on the
// destination segment; the two segments' ends ordered by the clicks first.
std::int16_t AttachSegment(std::int16_t window, std::int32_t source, std::int32_t sourceSegment,
                           std::int32_t destination, std::int32_t destinationSegment, const std::int32_t sourceClick[2],
                           const std::int32_t destinationClick[2], std::int16_t type);
// The source loop (an outline) laid against the destination loop; with clicks the
// reference segments are the ones nearest to them, else the loops' first segments.
std::int16_t AttachLoops(std::int16_t window, std::int32_t source, std::int32_t sourceOutline,
                         std::int32_t destination, std::int32_t destinationOutline, const std::int32_t* sourceClick,
                         const std::int32_t* destinationClick, std::int16_t type);
// A copy of the source on every face of the destination; the steps counted.
std::int16_t AttachObjectToFaces(std::int16_t window, std::int32_t source, std::int32_t destination,
                                 std::int16_t type);
