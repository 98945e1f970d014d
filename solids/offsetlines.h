// Offset lines of a stitch inside its faces: the line at the rounding distance from
// one side of a stitch. In the plane of a face each stitch edge is moved sideways by
// the distance, neighbouring moved edges are intersected to give the offset points
// (a nearly straight vertex takes the perpendicular through it, and straight rows
// whose offset points fold back are dropped), the offset polyline is clipped by the
// face's outlines, and where it leaves the face the construction goes on in the face
// across that edge until it is back in the face it started in. When the whole stitch
// runs round one outline and the offset polyline stays inside that face, the polyline
// itself is the line.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"
#include "solids/seamcut.h"

struct ObjectRecord;

// One stitch row of one side.
struct StitchLoopItem {
  std::int32_t point = -1;    // the vertex
  std::int32_t segment = -1;  // the stitch segment leaving the vertex on this side
  std::int32_t outline = -1;  // that segment's outline
  std::uint8_t turned = 0;    // other edges meet at the segment's end
  std::uint8_t straight = 0;  // nearly collinear with its neighbours
  ModelPoint at{};            // the vertex (in plane coordinates while offsets are computed)
  ModelPoint offset{};        // its offset point
  double slope = 0, intercept = 0;  // the segment's offset line (vertical: slope 1e6, x)
  std::int32_t row = -1;      // while a face is worked: the row of the side this copy stands for
};

// The three tables of the construction. Clip table: where the offset polyline crosses
// the face's edges. Offset-loop table: the line as it is built. Face-outline table:
// the edges of the face being worked (each entry's next closes its own outline).
struct OffsetClipEntry {
  std::int32_t edge;   // the face edge (segment of the object)
  std::int32_t row;    // the crossing offset edge runs from this row to the next
  std::int32_t entry;  // the face-outline entry
  ModelPoint point;
  double distance;
};
struct OffsetLoopEntry {
  std::int32_t link;  // the object's edge the point lies on, -1 inside a face
  std::int32_t row;
  ModelPoint point;
};
struct FaceOutlineEntry {
  std::int32_t segment;
  ModelPoint point;
  std::int32_t next;  // the entry after it round its outline
};
extern std::vector<OffsetClipEntry> gOffsetClipTable;
extern std::vector<OffsetLoopEntry> gOffsetLoopTable;
extern std::vector<FaceOutlineEntry> gFaceOutlineTable;
// Room for the three tables (emptied); 0 after the memory alert (9090, 1 to 3).
std::int16_t AllocOffsetTables(std::int32_t clip, std::int32_t loop, std::int32_t outline);
void FreeOffsetTables();

// A temporary plane in a face: x and y in the plane, z the height above it. Seen from
// its positive side the face's outer outline runs clockwise, so that a face lies to the
// right of its outlines' segments (side +1 of ParallelLine2D).
struct StitchFacePlane {
  ModelPoint origin{}, u{}, v{}, w{};
  // False when the face has no plane (a degenerate outline).
  bool Set(const ObjectRecord* object, std::int32_t face);
  void ToPlane(ModelPoint* p) const;
  void ToWorld(ModelPoint* p) const;
};

// The unit normal of an outline by Newell's rule: the outline runs anticlockwise round it.
ModelPoint OutlineNormal(const ObjectRecord* object, std::int32_t outline);
// Whether a point in a face's plane lies inside the face (all its outlines): 1
// inside, 0 outside, -1 on an edge (within 1e-6).
std::int16_t PointInObjectFace(const ObjectRecord* object, std::int32_t face, const ModelPoint& point);

// The side line: 1 with the line (its points linked to the object's edges they lie
// on); -1 when no line was found; -2 when the tables could not be made. closed is 1
// when every row lies in one outline and the line is the offset polyline itself, 0
// when it was built face by face. The rows are in world coordinates.
std::int16_t OffsetLineObject(const ObjectRecord* object, const std::vector<StitchLoopItem>& rows, double distance,
                              std::int16_t* closed, RoundingLine* line);
// The first piece of the line: 1 and the starting row's outline when the offset
// polyline of some row (row 0 alone when closed) leaves that row's face; 0 otherwise.
std::int16_t FindOffsetLoopStart(const ObjectRecord* object, const std::vector<StitchLoopItem>& rows, double distance,
                                 std::int32_t* outline, std::int16_t closed);
// On rows in plane coordinates: the straight flags, the offset lines and points, and
// straight rows that fold back removed. 1, or 0 when neighbouring offset lines are parallel.
std::int16_t ComputeOffsetPoints(std::vector<StitchLoopItem>* rows, double distance);
// The outline's segments with their start points into the face-outline table (one
// closed ring); LoadFaceOutlines every outline of the face. 1, or 0 after the memory alert.
std::int16_t LoadFaceOutline(const ObjectRecord* object, std::int32_t outline);
std::int16_t LoadFaceOutlines(const ObjectRecord* object, std::int32_t face);
// Where the offset polyline of the rows, walked from row a, crosses the face-outline
// table: 1 with two crossings in the clip table, the one where it enters first; 0
// otherwise. pastEntry: from a row outside the face the walk goes on past where it
// enters the face to where it leaves it.
std::int16_t ClipOffsetToFace(const std::vector<StitchLoopItem>& rows, std::int32_t a, bool pastEntry = false);
// Against the face-outline table: 1 inside, 0 outside, -1 on an edge or undecided.
std::int16_t PointInFaceOutline(double x, double y);
// The line through the offset-loop table (fromRows 0; the last entry closes it on the
// first) or through the rows' offset points (fromRows 1, linked to the rows'
// segments). 1, or -1 when two points coincide.
std::int16_t PolylineFromTables(const std::vector<StitchLoopItem>& rows, std::int16_t fromRows, RoundingLine* line);
