/*
 * Owns the growable global tables the Boolean engine works in and the heap blocks of an
 * ObjectWorkCopy. The global tables go through one template, growTable, which compares the index
 * and room a caller passes with the capacity and enlarges the array when needed; the Alloc
 * routines call it with index -1 to secure a starting size, and the Free routines return a table
 * to null with capacity 0. A work copy is made in one go, then each kind of record is grown just
 * before an append. The routines that can run short of memory answer 1 or 0, and nearly all report
 * the shortage themselves. Two topology checks, on face planarity and segment links, close the
 * code.
 */
#include "solids/worktables.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/busy.h"
#include "base/errors.h"
#include "model/arrays.h"
#include "model/objects.h"
#include "toolbox/memory.h"

// Tables come as pointer, last used index and capacity. The capacity belongs to the growth and
// free routines; the last index is advanced by whoever appends, so growth must be asked for before
// the new record is written.
ContourLoop* gContourLoops = nullptr;
std::int32_t gContourLoopLast = -1;
std::int32_t gContourLoopCapacity = 0;
ContourNode* gContourNodes = nullptr;
std::int32_t gContourNodeLast = -1;
std::int32_t gContourNodeCapacity = 0;
ContourPoint* gContourPoints = nullptr;
// Empty is 0 here rather than -1, and AllocContourTables restores that same value, so record 0 is
// put back to its initial value on every reuse.
std::int32_t gContourPointLast = 0;
std::int32_t gContourPointCapacity = 0;
// The pair -1, -1 marks an empty list. AllocContourTables restores it, since heads left from an
// earlier run would index nodes that have been reset.
ContourListHead gContourLists[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
ContourPlane gContourPlane = {0, 0, 0, 0, 0};

ContourNode* gSavedContourNodes = nullptr;
std::int32_t gSavedContourNodeLast = -1;
std::int32_t gSavedContourNodeCapacity = 0;
std::int32_t gSavedContourLoopLast = -1;

// From here on no routine below sets the last indexes: neither allocating nor freeing returns them
// to -1, so the code that starts a run has to do it.
PolygonVertex* gPolygonVertices = nullptr;
std::int32_t gPolygonVertexLast = -1;
std::int32_t gPolygonVertexCapacity = 0;
CrossingPoint* gCrossingPoints = nullptr;
std::int32_t gCrossingPointLast = -1;
std::int32_t gCrossingPointCapacity = 0;

LoopRecord* gLoopRecords = nullptr;
std::int32_t gLoopRecordLast = -1;
std::int32_t gLoopRecordCapacity = 0;
std::int32_t* gLoopIndexList = nullptr;
std::int32_t gLoopIndexLast = -1;
std::int32_t gLoopIndexCapacity = 0;

EnginePair* gEnginePairTable = nullptr;
std::int32_t gEnginePairLast = -1;
std::int32_t gEnginePairCapacity = 0;
HitRecord* gHitRecords = nullptr;
std::int32_t gHitRecordLast = -1;
std::int32_t gHitRecordCapacity = 0;
CutRecord* gCutRecords = nullptr;
std::int32_t gCutRecordLast = -1;
std::int32_t gCutRecordCapacity = 0;
CutLine* gCutLines = nullptr;
std::int32_t gCutLineLast = -1;
std::int32_t gCutLineCapacity = 0;
CutRange* gCutRanges = nullptr;
std::int32_t gCutRangeLast = -1;
std::int32_t gCutRangeCapacity = 0;
EdgeTriple* gEdgeTriples = nullptr;
std::int32_t gEdgeTripleLast = -1;
std::int32_t gEdgeTripleCapacity = 0;

// Plane arrays keep no capacity: each is made for a given number of planes and replaced as a
// whole, so the caller must remember how many it asked for.
Plane* gFacePlanes1 = nullptr;
Plane* gFacePlanes2 = nullptr;
Plane* gFacePlanes3 = nullptr;

namespace {

constexpr ContourLoop kNewLoop = {-1, -1, -1, 3, -1};
constexpr ContourNode kNewNode = {-1, -1, -1, -1, -1, -1, -1};
constexpr ContourPoint kNewPoint = {0, 0, 0};

// While an allocating routine makes its group, its own report is the one the user sees:
// the growths it calls stay quiet, so that one refusal shows one memory alert.
bool gQuietGrowth = false;
struct QuietGrowth {
  QuietGrowth() { gQuietGrowth = true; }
  // The flag is cleared, not put back to its former value, so an inner QuietGrowth would end the
  // silence of an outer one. Do not nest them.
  ~QuietGrowth() { gQuietGrowth = false; }
};

// The growth rule every global table follows; initial is null for tables whose
// new records are left as they come.
template <typename T>
std::int16_t growTable(T** records, std::int32_t* capacity, std::int32_t index, std::int32_t n, std::int32_t step,
                       std::int32_t id, const T* initial) {
  // index is the last record in use and n the number wanted after it; zero or less asks for one
  // step.
  if (n <= 0) n = step;
  // The sum is taken in 64 bits because the 32-bit sum below would overflow. This refusal raises
  // the limit flag and shows no memory alert, quiet or not.
  if (static_cast<std::int64_t>(index) + n > std::numeric_limits<std::int32_t>::max()) {
    gInternalLimitFlag = 1;
    return 0;
  }
  // The highest index wanted must lie below the capacity. With capacity 200 and one record wanted,
  // index 198 gives 199 and fits; index 199 gives 200, so the table grows.
  if (index + n < *capacity) return 1;
  // Growing by at least n is enough as long as index lies inside the present table: for step 20
  // and n 1, capacity 200 becomes 220. An index beyond the capacity could still end up without
  // room.
  std::int32_t chunk = RoundUpToMultiple(n, step);
  if (GrowArray(records, capacity, static_cast<std::int32_t>(sizeof(T)), chunk)) {
    if (!gQuietGrowth) ReportMemoryError(kWorkTableReport, id);
    return 0;
  }
  // Filling starts right after index, not at the old capacity, so older unused records are
  // initialised again too. An index lower than the true last record would therefore wipe live
  // ones. Index -1 fills the whole table.
  if (initial)
    for (std::int32_t i = index + 1 < 0 ? 0 : index + 1; i < *capacity; ++i) (*records)[i] = *initial;
  return 1;
}

template <typename T>
void freeTable(T** records, std::int32_t* capacity) {
  // Only the pointer and capacity are cleared. The last index keeps its old value, which is why
  // resetUsed has to cope with a null table and with an index past the end.
  if (*records) DisposePtr(reinterpret_cast<Ptr>(*records));
  *records = nullptr;
  *capacity = 0;
}

void freePlanes(Plane** planes) {
  if (*planes) DisposePtr(reinterpret_cast<Ptr>(*planes));
  *planes = nullptr;
}

std::int16_t allocPlanes(Plane** planes, std::int32_t n, std::int32_t id) {
  // The old planes go first, so they are lost even when the new block cannot be had; the pointer
  // is then null. Nothing is carried over from one allocation to the next.
  freePlanes(planes);
  // At least one plane is requested, so an object without faces still gets a non-null array and
  // null keeps meaning failure. The 64-bit product is checked before it is narrowed for NewPtr.
  std::int64_t bytes = static_cast<std::int64_t>(n < 1 ? 1 : n) * static_cast<std::int64_t>(sizeof(Plane));
  Ptr p = bytes <= std::numeric_limits<std::int32_t>::max() ? NewPtr(static_cast<std::uint32_t>(bytes)) : nullptr;
  if (!p) {
    MemError();
    ReportMemoryError(kWorkTableReport, id);
    return 0;
  }
  *planes = reinterpret_cast<Plane*>(p);
  return 1;
}

// Records handed out by an earlier run get their initial values back, so a
// reused table looks as a freshly grown one does.
template <typename T>
void resetUsed(T* records, std::int32_t last, std::int32_t capacity, const T& initial) {
  if (!records) return;
  // The last index may be stale after the table was freed and grown again smaller, so it is cut to
  // the records that exist.
  if (last >= capacity) last = capacity - 1;
  for (std::int32_t i = 0; i <= last; ++i) records[i] = initial;
}

}  // namespace

std::int16_t GrowContourLoops(std::int32_t index, std::int32_t n) {
  return growTable(&gContourLoops, &gContourLoopCapacity, index, n, 10, kTableContourLoops, &kNewLoop);
}

std::int16_t GrowContourNodes(std::int32_t index, std::int32_t n) {
  return growTable(&gContourNodes, &gContourNodeCapacity, index, n, 20, kTableContourNodes, &kNewNode);
}

std::int16_t GrowContourPoints(std::int32_t index, std::int32_t n) {
  return growTable(&gContourPoints, &gContourPointCapacity, index, n, 20, kTableContourPoints, &kNewPoint);
}

std::int16_t GrowSavedContourNodes(std::int32_t index, std::int32_t n) {
  // Without initial values the new records hold whatever the memory held, so an appender must set
  // every field. The template argument is spelled out because T cannot be deduced from a null
  // pointer.
  return growTable<ContourNode>(&gSavedContourNodes, &gSavedContourNodeCapacity, index, n, 20, kTableContourNodes,
                                nullptr);
}

std::int16_t GrowLoopRecords(std::int32_t index, std::int32_t n) {
  return growTable<LoopRecord>(&gLoopRecords, &gLoopRecordCapacity, index, n, 25, kTableLoopRecords, nullptr);
}

std::int16_t GrowLoopIndexList(std::int32_t index, std::int32_t n) {
  return growTable<std::int32_t>(&gLoopIndexList, &gLoopIndexCapacity, index, n, 25, kTableLoopIndexList, nullptr);
}

std::int16_t GrowEnginePairTable(std::int32_t index, std::int32_t n) {
  static constexpr EnginePair zero = {0, 0};
  return growTable(&gEnginePairTable, &gEnginePairCapacity, index, n, 10, kTableEnginePairs, &zero);
}

std::int16_t GrowPolygonVertexBuffer(std::int32_t index, std::int32_t n) {
  return growTable<PolygonVertex>(&gPolygonVertices, &gPolygonVertexCapacity, index, n, 20, kTablePolygonBuffers,
                                  nullptr);
}

std::int16_t GrowCrossingPoints(std::int32_t index, std::int32_t n) {
  static constexpr CrossingPoint zero = {0, 0};
  return growTable(&gCrossingPoints, &gCrossingPointCapacity, index, n, 10, kTablePolygonBuffers, &zero);
}

std::int16_t GrowHitRecords(std::int32_t index, std::int32_t n) {
  return growTable<HitRecord>(&gHitRecords, &gHitRecordCapacity, index, n, 10, kTableHitRecords, nullptr);
}

std::int16_t GrowCutRecords(std::int32_t index, std::int32_t n) {
  return growTable<CutRecord>(&gCutRecords, &gCutRecordCapacity, index, n, 10, kTableCutRecords, nullptr);
}

std::int16_t GrowCutLines(std::int32_t index, std::int32_t n) {
  return growTable<CutLine>(&gCutLines, &gCutLineCapacity, index, n, 20, kTableCutLines, nullptr);
}

std::int16_t GrowCutRanges(std::int32_t index, std::int32_t n) {
  return growTable<CutRange>(&gCutRanges, &gCutRangeCapacity, index, n, 25, kTableCutRanges, nullptr);
}

std::int16_t GrowEdgeTriples(std::int32_t index, std::int32_t n) {
  return growTable<EdgeTriple>(&gEdgeTriples, &gEdgeTripleCapacity, index, n, 20, kTableEdgeTriples, nullptr);
}

// Applies the same growth rule to an array the caller owns. The pointer and its capacity must be
// kept together, and may start as null and 0 just as the global tables do.
std::int16_t GrorUzeriArray(std::int32_t** array, std::int32_t index, std::int32_t n, std::int32_t* capacity) {
  return growTable<std::int32_t>(array, capacity, index, n, 10, kTableCallerArray, nullptr);
}

std::int16_t AllocContourTables() {
  // A table kept from an earlier run is reused; its used records start over.
  resetUsed(gContourLoops, gContourLoopLast, gContourLoopCapacity, kNewLoop);
  // These resets read the last indexes of the previous run, so they must come before those are set
  // back below. Growth alone would not do: a table that is already large enough returns at once
  // with its old records.
  resetUsed(gContourNodes, gContourNodeLast, gContourNodeCapacity, kNewNode);
  resetUsed(gContourPoints, gContourPointLast, gContourPointCapacity, kNewPoint);
  // No QuietGrowth is used here, so growTable itself reports a shortage. A failure in a later
  // table frees all three, including any kept from an earlier run.
  if (!GrowContourLoops(-1, 40)) return 0;
  if (!GrowContourNodes(-1, 200)) {
    FreeContourTables();
    return 0;
  }
  if (!GrowContourPoints(-1, 100)) {
    FreeContourTables();
    return 0;
  }
  gContourLoopLast = -1;
  gContourNodeLast = -1;
  gContourPointLast = 0;
  for (ContourListHead& head : gContourLists) head = {-1, -1};
  return 1;
}

std::int16_t AllocSavedContourNodes() {
  if (!GrowSavedContourNodes(-1, 200)) return 0;
  gSavedContourNodeLast = -1;
  return 1;
}

std::int16_t AllocLoopTables() {
  // Lives until the function returns, which also covers the direct ReportMemoryError calls below;
  // those are not muted, as the flag is only consulted inside growTable.
  const QuietGrowth quiet;
  if (!GrowLoopRecords(-1, 25)) {
    ReportMemoryError(kWorkTableReport, kTableLoopRecordsAlloc);
    return 0;
  }
  if (!GrowLoopIndexList(-1, 50)) {
    FreeLoopTables();
    ReportMemoryError(kWorkTableReport, kTableLoopIndexAlloc);
    return 0;
  }
  return 1;
}

std::int16_t AllocPolygonBuffers() {
  const QuietGrowth quiet;
  if (!GrowPolygonVertexBuffer(-1, 100)) {
    ReportMemoryError(kWorkTableReport, kTablePolygonVerticesAlloc);
    return 0;
  }
  if (!GrowCrossingPoints(-1, 20)) {
    // Gives back the vertex buffer too, so that after a failure neither polygon table is left half
    // prepared.
    FreePolygonBuffers();
    ReportMemoryError(kWorkTableReport, kTableCrossingPointsAlloc);
    return 0;
  }
  return 1;
}

std::int16_t AllocHitRecords() {
  const QuietGrowth quiet;
  if (!GrowHitRecords(-1, 20)) {
    ReportMemoryError(kWorkTableReport, kTableHitRecordsAlloc);
    return 0;
  }
  return 1;
}

std::int16_t AllocCutTables() {
  const QuietGrowth quiet;
  // The chain stops at the first table that fails, and the cleanup copes with tables not yet made
  // because freeing a null table does nothing but clear it.
  if (GrowCutRecords(-1, 20) && GrowCutLines(-1, 40) && GrowCutRanges(-1, 10)) return 1;
  FreeCutTables();
  ReportMemoryError(kWorkTableReport, kTableCutTablesAlloc);
  return 0;
}

std::int16_t AllocFacePlanes1(std::int32_t n) { return allocPlanes(&gFacePlanes1, n, kTableFacePlanes1); }
std::int16_t AllocFacePlanes2(std::int32_t n) { return allocPlanes(&gFacePlanes2, n, kTableFacePlanes2); }
std::int16_t AllocFacePlanes3(std::int32_t n) { return allocPlanes(&gFacePlanes3, n, kTableFacePlanes3); }

void FreeContourTables() {
  freeTable(&gContourLoops, &gContourLoopCapacity);
  freeTable(&gContourNodes, &gContourNodeCapacity);
  freeTable(&gContourPoints, &gContourPointCapacity);
}

void FreeSavedContourNodes() { freeTable(&gSavedContourNodes, &gSavedContourNodeCapacity); }

void FreeLoopTables() {
  freeTable(&gLoopRecords, &gLoopRecordCapacity);
  freeTable(&gLoopIndexList, &gLoopIndexCapacity);
}

void FreePolygonBuffers() {
  freeTable(&gPolygonVertices, &gPolygonVertexCapacity);
  // Crossing points can also be freed alone, while the vertex buffer stays in use.
  FreeCrossingPoints();
}

void FreeCrossingPoints() { freeTable(&gCrossingPoints, &gCrossingPointCapacity); }
void FreeHitRecords() { freeTable(&gHitRecords, &gHitRecordCapacity); }

void FreeCutTables() {
  freeTable(&gCutRecords, &gCutRecordCapacity);
  freeTable(&gCutLines, &gCutLineCapacity);
  freeTable(&gCutRanges, &gCutRangeCapacity);
}

void FreeEdgeTriples() { freeTable(&gEdgeTriples, &gEdgeTripleCapacity); }
void FreeEnginePairTable() { freeTable(&gEnginePairTable, &gEnginePairCapacity); }
void FreeFacePlanes1() { freePlanes(&gFacePlanes1); }
void FreeFacePlanes2() { freePlanes(&gFacePlanes2); }
void FreeFacePlanes3() { freePlanes(&gFacePlanes3); }

namespace {

// A block of count records of size bytes for the work copy; null when memory is short.
void* workBlock(std::int64_t count, std::size_t size) {
  // count arrives in 64 bits with the spare already added, so a huge request is refused here
  // instead of wrapping to a small block.
  std::int64_t bytes = count * static_cast<std::int64_t>(size);
  if (count < 0 || bytes > std::numeric_limits<std::int32_t>::max()) return nullptr;
  Ptr p = NewPtr(static_cast<std::uint32_t>(bytes));
  if (!p) MemError();
  return p;
}

template <typename T>
void disposeBlock(T** block) {
  if (*block) DisposePtr(reinterpret_cast<Ptr>(*block));
  *block = nullptr;
}

// Enlarges one array of the work copy from capacity to capacity + chunk records.
template <typename T>
bool resizeWork(T** block, std::int32_t capacity, std::int32_t chunk) {
  // The capacity is passed as a local copy, so the work copy's own field stays unchanged until the
  // caller raises it. The block's address may change, so pointers or references to its records
  // must be fetched again after growth.
  std::int32_t c = capacity;
  return GrowArray(block, &c, static_cast<std::int32_t>(sizeof(T)), chunk) == 0;
}

}  // namespace

// Each size argument also becomes the last index, and the capacity is 40 more: with faces 6 the
// block holds 46 records, lastFace is 6 and indexes up to 45 fit. The record contents are left for
// the caller to fill.
std::int16_t AllocObjectWorkCopy(ObjectWorkCopy** copy, std::int32_t faces, std::int32_t outlines,
                                 std::int32_t segments, std::int32_t points) {
  // The record must start zeroed: if a later block fails, the block pointers not yet set are null,
  // and FreeObjectWorkCopy can dispose of just those that were made.
  auto* c = reinterpret_cast<ObjectWorkCopy*>(NewPtrClear(sizeof(ObjectWorkCopy)));
  if (!c) {
    MemError();
    ReportMemoryError(kWorkTableReport, kTableWorkCopy);
    return 0;
  }
  *copy = c;
  const std::int64_t spare = 40;
  // Once one block fails, ok stays false and the remaining requests and cursor turns are skipped.
  bool ok = (c->faces = static_cast<WorkFace*>(workBlock(faces + spare, sizeof(WorkFace)))) != nullptr;
  if (ok) SpinBusyCursor(1);
  ok = ok && (c->outlines = static_cast<WorkOutline*>(workBlock(outlines + spare, sizeof(WorkOutline)))) != nullptr;
  if (ok) SpinBusyCursor(1);
  ok = ok && (c->segments = static_cast<WorkSegment*>(workBlock(segments + spare, sizeof(WorkSegment)))) != nullptr;
  if (ok) SpinBusyCursor(1);
  ok = ok && (c->points = static_cast<ModelPoint*>(workBlock(points + spare, sizeof(ModelPoint)))) != nullptr;
  if (ok) SpinBusyCursor(1);
  ok = ok && (c->pointStates = static_cast<std::int32_t*>(workBlock(points + spare, sizeof(std::int32_t)))) != nullptr;
  if (ok) SpinBusyCursor(1);
  ok = ok &&
       (c->pointPartners = static_cast<std::int32_t*>(workBlock(points + spare, sizeof(std::int32_t)))) != nullptr;
  if (ok) SpinBusyCursor(1);
  if (!ok) {
    FreeObjectWorkCopy(copy);
    ReportMemoryError(kWorkTableReport, kTableWorkCopy);
    return 0;
  }
  c->lastFace = faces;
  c->lastOutline = outlines;
  c->lastSegment = segments;
  c->lastPoint = points;
  // These 32-bit sums cannot overflow, because workBlock has already refused any count whose bytes
  // exceed the 32-bit range.
  c->faceCapacity = faces + 40;
  c->outlineCapacity = outlines + 40;
  c->segmentCapacity = segments + 40;
  c->pointCapacity = points + 40;
  return 1;
}

void FreeObjectWorkCopy(ObjectWorkCopy** copy) {
  ObjectWorkCopy* c = *copy;
  if (!c) return;
  disposeBlock(&c->faces);
  disposeBlock(&c->outlines);
  disposeBlock(&c->segments);
  disposeBlock(&c->points);
  disposeBlock(&c->pointStates);
  disposeBlock(&c->pointPartners);
  DisposePtr(reinterpret_cast<Ptr>(c));
  *copy = nullptr;
}

// One spare record is always kept: growth starts when the last index reaches capacity - 1.
// The capacity is raised only once every block has grown, so a failure leaves the copy consistent.
std::int16_t GrowWorkFaces(ObjectWorkCopy* copy) {
  // Guarantees room for one more face only, so call it before each append. With capacity 46,
  // lastFace 44 returns at once and index 45 may be used; lastFace 45 raises the capacity to 56.
  if (copy->lastFace < copy->faceCapacity - 1) return 1;
  if (!resizeWork(&copy->faces, copy->faceCapacity, 10)) {
    ReportMemoryError(kWorkTableReport, kTableCallerArray);
    return 0;
  }
  copy->faceCapacity += 10;
  return 1;
}

std::int16_t GrowWorkOutlines(ObjectWorkCopy* copy) {
  if (copy->lastOutline < copy->outlineCapacity - 1) return 1;
  if (!resizeWork(&copy->outlines, copy->outlineCapacity, 10)) {
    ReportMemoryError(kWorkTableReport, kTableWorkOutlines);
    return 0;
  }
  copy->outlineCapacity += 10;
  return 1;
}

std::int16_t GrowWorkSegments(ObjectWorkCopy* copy) {
  if (copy->lastSegment < copy->segmentCapacity - 1) return 1;
  if (!resizeWork(&copy->segments, copy->segmentCapacity, 20)) {
    ReportMemoryError(kWorkTableReport, kTableWorkSegments);
    return 0;
  }
  copy->segmentCapacity += 20;
  return 1;
}

// Points, states and partners are parallel arrays under one index and one capacity, so all three
// must grow by the same chunk before the capacity moves.
std::int16_t GrowWorkPoints(ObjectWorkCopy* copy) {
  if (copy->lastPoint < copy->pointCapacity - 1) return 1;
  if (!resizeWork(&copy->points, copy->pointCapacity, 20)) {
    ReportMemoryError(kWorkTableReport, kTableWorkPoints);
    return 0;
  }
  if (!resizeWork(&copy->pointStates, copy->pointCapacity, 20)) {
    ReportMemoryError(kWorkTableReport, kTableWorkStates);
    return 0;
  }
  if (!resizeWork(&copy->pointPartners, copy->pointCapacity, 20)) {
    ReportMemoryError(kWorkTableReport, kTableWorkPartners);
    return 0;
  }
  copy->pointCapacity += 20;
  return 1;
}

// Puts every corner of every outline into the face's plane equation a x + b y + c z = d. Looking
// at start points is enough, since each corner of a closed ring starts one segment. A face without
// outlines counts as planar.
std::int16_t WorkFaceIsPlanar(const ObjectWorkCopy* copy, std::int32_t face) {
  const Plane& p = copy->faces[face].plane;
  std::int32_t first = copy->faces[face].firstOutline;
  if (first < 0) return 1;
  // Rings are followed at most as many steps as there are records, so a damaged ring ends.
  std::int32_t outline = first;
  for (std::int32_t o = 0; o <= copy->lastOutline; ++o) {
    std::int32_t start = copy->outlines[outline].firstSegment;
    std::int32_t s = start;
    for (std::int32_t k = 0; s >= 0 && k <= copy->lastSegment; ++k) {
      const ModelPoint& q = copy->points[copy->segments[s].startPoint];
      // The remainder is a distance only when the normal has unit length. For the plane z = 10, a
      // corner at z 10.25 still passes and one at 10.3 makes the face not planar.
      if (std::fabs(p.a * q.x + p.b * q.y + p.c * q.z - p.d) > 0.25) return 0;
      s = copy->segments[s].next;
      if (s == start) break;
    }
    outline = copy->outlines[outline].next;
    if (outline < 0 || outline == first) break;
  }
  return 1;
}

// Answers 0 when all links hold, otherwise the code of the first segment that fails; an object
// without segments gives 0.
std::int16_t CheckSegmentLinks(const ObjectRecord* object) {
  for (std::int32_t s = 0; s <= object->lastSegment; ++s) {
    const SegmentRecord& g = object->segments[s];
    // Tested first, so a segment lacking both mate and successor yields 6, not 7.
    if (g.mate == -1) return 6;
    // A mate that is also the successor means the outline runs along an edge and straight back,
    // which bounds no area there. Such a segment is refused like one with a missing neighbour.
    if (g.mate == g.next || g.previous == -1 || g.next < 0) return 7;
  }
  return 0;
}
