// The work tables every solid algorithm shares: the polygon tables on which
// planar contours are combined, the 2D polygon buffer of the point-in-polygon
// test, the loop tables that regroup cut outlines into faces, the object work
// copy of the 3D engine, the operands' face planes and a few record tables.
//
// Each table is one global instance (one operation at a time): a record
// pointer, a last index (-1 empty) and a capacity. A user allocates the tables
// it needs, appends by advancing the last index after a grow call, and frees
// them on every exit. Blocks move only when they grow, so callers re-read the
// table pointer after every grow call and never keep record addresses across
// one. Growth failures are reported as (1060, table id).
#pragma once

#include <cstdint>

#include "model/planes.h"
#include "model/points.h"

struct ObjectRecord;

// Polygon tables.

struct ContourLoop {
  std::int32_t listId;     // 0 first operand, 1 second operand, 2 result
  std::int32_t firstNode;
  std::int32_t nodeCount;  // the loop is a ring of that many nodes
  std::int32_t kind;       // 3 when made by growth, 0 when rebuilt by the polygon Boolean
  std::int32_t next;       // next loop of the same list, -1 ends it
};

// Contact states of a node.
constexpr std::int32_t kContactNone = -1;
constexpr std::int32_t kContactSelfJunction = 0;   // partner: a junction of the same operand
constexpr std::int32_t kContactJunction = 1;       // partner: a junction shared by both operands
constexpr std::int32_t kContactCrossing = 2;       // partner: the other operand's node at the point
constexpr std::int32_t kContactVertex = 3;         // on a vertex of the other operand (partner)
constexpr std::int32_t kContactOnEdge = 4;         // on an edge of the other operand, split there

// Sides of the edge that starts at a node.
constexpr std::int32_t kSideUnknown = -1;
constexpr std::int32_t kSideOutside = 0;
constexpr std::int32_t kSideInside = 1;
constexpr std::int32_t kSideBoundary = 3;

// A node stands for the edge from its point to its next node's point.
struct ContourNode {
  std::int32_t loop;
  std::int32_t point;  // into gContourPoints, > 0; negated while a walk has visited it
  std::int32_t previous;
  std::int32_t next;
  std::int32_t state;    // contact state
  std::int32_t partner;  // node of the other operand, or a junction for states 0 and 1; -1 none
  std::int32_t side;
};

struct ContourPoint {
  double u;
  double v;
  double w;
};

struct ContourListHead {
  std::int32_t code;  // result entry: -1 empty, 0 built, 2 the second operand unchanged
  std::int32_t firstLoop;
};

// The operands' plane in projected coordinates: cu u + cv v + cw w = d.
struct ContourPlane {
  std::int32_t axis;
  double cv;
  double cw;
  double d;
  double cu;
};

extern ContourLoop* gContourLoops;
extern std::int32_t gContourLoopLast;
extern std::int32_t gContourLoopCapacity;
extern ContourNode* gContourNodes;
extern std::int32_t gContourNodeLast;
extern std::int32_t gContourNodeCapacity;
extern ContourPoint* gContourPoints;  // index 0 is never a point
extern std::int32_t gContourPointLast;
extern std::int32_t gContourPointCapacity;
extern ContourListHead gContourLists[3];
extern ContourPlane gContourPlane;

// The node table as the polygon Boolean left it, for the shadow calculation.
extern ContourNode* gSavedContourNodes;
extern std::int32_t gSavedContourNodeLast;
extern std::int32_t gSavedContourNodeCapacity;
extern std::int32_t gSavedContourLoopLast;

// 2D polygon buffer: rings stored with their first vertex repeated at the end.

struct PolygonVertex {
  double u;
  double v;
  std::int32_t edge;  // 1 the edge from the previous vertex belongs to the polygon, 0 a ring starts here
};

struct CrossingPoint {
  double u;
  double v;
};

extern PolygonVertex* gPolygonVertices;
extern std::int32_t gPolygonVertexLast;
extern std::int32_t gPolygonVertexCapacity;
extern CrossingPoint* gCrossingPoints;
extern std::int32_t gCrossingPointLast;
extern std::int32_t gCrossingPointCapacity;

// Loop tables.

struct LoopRecord {
  std::int32_t outline;      // or a ContourLoop index in the 2D Boolean
  std::int32_t orientation;  // +1 turning as the face's outer outline, -1 the other way
  std::int32_t first;        // into gLoopIndexList, -1 none
  std::int32_t last;
};

extern LoopRecord* gLoopRecords;
extern std::int32_t gLoopRecordLast;
extern std::int32_t gLoopRecordCapacity;
extern std::int32_t* gLoopIndexList;
extern std::int32_t gLoopIndexLast;
extern std::int32_t gLoopIndexCapacity;

// Record tables of the 3D engine, the section and trim code and edge-chain picking.

struct EnginePair {
  double u;
  double v;
};

struct HitRecord {
  double x;
  double y;
  double z;
  std::int32_t face;
};

struct CutRecord {
  double x;
  double y;
  double z;
  std::int32_t firstSegment;   // of the first work copy starting here, -1 none
  std::int32_t secondSegment;  // of the second work copy, -1 none
};

struct CutLine {
  std::int32_t start;  // cut records
  std::int32_t end;
  std::int32_t type;
  std::int32_t firstFace;
  std::int32_t secondFace;
  std::int32_t chainOrder;  // -1 free
};

struct CutRange {
  std::int32_t words[4];
};

struct EdgeTriple {
  std::int32_t words[3];
};

extern EnginePair* gEnginePairTable;
extern std::int32_t gEnginePairLast;
extern std::int32_t gEnginePairCapacity;
extern HitRecord* gHitRecords;
extern std::int32_t gHitRecordLast;
extern std::int32_t gHitRecordCapacity;
extern CutRecord* gCutRecords;
extern std::int32_t gCutRecordLast;
extern std::int32_t gCutRecordCapacity;
extern CutLine* gCutLines;
extern std::int32_t gCutLineLast;
extern std::int32_t gCutLineCapacity;
extern CutRange* gCutRanges;
extern std::int32_t gCutRangeLast;
extern std::int32_t gCutRangeCapacity;
extern EdgeTriple* gEdgeTriples;
extern std::int32_t gEdgeTripleLast;
extern std::int32_t gEdgeTripleCapacity;

// Face planes of the operands, one per face, sized by the caller.
extern Plane* gFacePlanes1;
extern Plane* gFacePlanes2;
extern Plane* gFacePlanes3;

// Object work copy: the topology of one object as the 3D engine edits it.
// Points are shared by index; the two index arrays run beside the points.

struct WorkFace {
  std::int32_t firstOutline;  // -1 deleted
  std::int32_t group;
  std::int32_t source;
  std::int32_t faceClass;
  std::int32_t turning;
  Plane plane;
};

struct WorkOutline {
  std::int32_t firstSegment;  // -1 deleted
  std::int32_t mark;
  std::int32_t previous;  // ring of the face's outlines
  std::int32_t next;
  std::int32_t face;
};

struct WorkSegment {
  std::int32_t startPoint;  // -1 deleted
  std::int32_t mark;
  std::int32_t mate;
  std::int32_t previous;
  std::int32_t next;
  std::int32_t outline;
};

struct ObjectWorkCopy {
  std::int32_t lastFace;
  std::int32_t lastOutline;
  std::int32_t lastSegment;
  std::int32_t lastPoint;
  std::int32_t faceCapacity;
  std::int32_t outlineCapacity;
  std::int32_t segmentCapacity;
  std::int32_t pointCapacity;  // of the points and both index arrays
  std::int32_t userWords[3];
  WorkFace* faces;
  WorkOutline* outlines;
  WorkSegment* segments;
  ModelPoint* points;
  std::int32_t* pointStates;    // contact state of each point
  std::int32_t* pointPartners;  // its partner point or face
};

// Ids of the tables in the memory report (1060, id).
enum WorkTableId : std::int32_t {
  kTableContourLoops = 1,
  kTableContourNodes = 2,
  kTableContourPoints = 3,
  kTableLoopRecords = 11,
  kTableLoopIndexList = 12,
  kTableEnginePairs = 15,
  kTablePolygonBuffers = 31,
  kTableHitRecords = 41,
  kTableCutTablesAlloc = 42,
  kTableCutRecords = 51,
  kTableCutLines = 52,
  kTableCutRanges = 53,
  kTableEdgeTriples = 61,
  kTableWorkCopy = 70,
  kTableCallerArray = 71,  // also the work copy's faces
  kTableWorkOutlines = 72,
  kTableWorkSegments = 73,
  kTableWorkPoints = 74,
  kTableWorkStates = 75,
  kTableWorkPartners = 76,
  kTableFacePlanes1 = 81,
  kTableFacePlanes2 = 82,
  kTableFacePlanes3 = 83,
  kTableLoopRecordsAlloc = 84,
  kTableLoopIndexAlloc = 85,
  kTablePolygonVerticesAlloc = 86,
  kTableCrossingPointsAlloc = 87,
  kTableHitRecordsAlloc = 88,
};
constexpr std::int32_t kWorkTableReport = 1060;

// Grow routines: room for n records after index (n <= 0: the table's step);
// 1 room made or already there, 0 failure (reported).
std::int16_t GrowContourLoops(std::int32_t index, std::int32_t n);
std::int16_t GrowContourNodes(std::int32_t index, std::int32_t n);
std::int16_t GrowContourPoints(std::int32_t index, std::int32_t n);
std::int16_t GrowSavedContourNodes(std::int32_t index, std::int32_t n);
std::int16_t GrowLoopRecords(std::int32_t index, std::int32_t n);
std::int16_t GrowLoopIndexList(std::int32_t index, std::int32_t n);
std::int16_t GrowEnginePairTable(std::int32_t index, std::int32_t n);
std::int16_t GrowPolygonVertexBuffer(std::int32_t index, std::int32_t n);
std::int16_t GrowCrossingPoints(std::int32_t index, std::int32_t n);
std::int16_t GrowHitRecords(std::int32_t index, std::int32_t n);
std::int16_t GrowCutRecords(std::int32_t index, std::int32_t n);
std::int16_t GrowCutLines(std::int32_t index, std::int32_t n);
std::int16_t GrowCutRanges(std::int32_t index, std::int32_t n);
std::int16_t GrowEdgeTriples(std::int32_t index, std::int32_t n);
// The same for an array of 32-bit values that the caller owns.
std::int16_t GrorUzeriArray(std::int32_t** array, std::int32_t index, std::int32_t n, std::int32_t* capacity);

// Allocation: 1, or 0 with what the group had obtained freed again.
std::int16_t AllocContourTables();
std::int16_t AllocSavedContourNodes();
std::int16_t AllocLoopTables();
std::int16_t AllocPolygonBuffers();
std::int16_t AllocHitRecords();
std::int16_t AllocCutTables();
std::int16_t AllocFacePlanes1(std::int32_t n);
std::int16_t AllocFacePlanes2(std::int32_t n);
std::int16_t AllocFacePlanes3(std::int32_t n);
std::int16_t AllocObjectWorkCopy(ObjectWorkCopy** copy, std::int32_t faces, std::int32_t outlines,
                                 std::int32_t segments, std::int32_t points);

// Freeing a table that is not allocated does nothing; last indices stay.
void FreeContourTables();
void FreeSavedContourNodes();
void FreeLoopTables();
void FreePolygonBuffers();
void FreeCrossingPoints();
void FreeHitRecords();
void FreeCutTables();
void FreeEdgeTriples();
void FreeEnginePairTable();
void FreeFacePlanes1();
void FreeFacePlanes2();
void FreeFacePlanes3();
void FreeObjectWorkCopy(ObjectWorkCopy** copy);

// Room for one more record of a work copy: 1, or 0 (reported) and the copy must be abandoned.
std::int16_t GrowWorkFaces(ObjectWorkCopy* copy);
std::int16_t GrowWorkOutlines(ObjectWorkCopy* copy);
std::int16_t GrowWorkSegments(ObjectWorkCopy* copy);
std::int16_t GrowWorkPoints(ObjectWorkCopy* copy);

// 1 when every point of every outline of the face lies within 0.25 of its plane.
std::int16_t WorkFaceIsPlanar(const ObjectWorkCopy* copy, std::int32_t face);
// 0 well formed, 6 a segment without a mate, 7 a segment badly linked.
std::int16_t CheckSegmentLinks(const ObjectRecord* object);
