/*
 * Combines two solid objects of a window into new ones: their union, intersection or difference,
 * or a split into several of these. BooleanSolidObjects is the driver. It loads both operands into
 * work copies, IntersectAndSelectFaces cuts the copies against each other and gathers the wanted
 * faces in a result copy, and faces far from the other operand are added uncut. finishResult then
 * cleans the result copy, pairs its mates, numbers its connected volumes and turns them into
 * project objects, where nested volumes are merged into their container. The copies, planes, boxes
 * and marks are globals shared by these steps, so one run must end in FreeBooleanTables before the
 * next begins. The order of steps matters, because later ones read the marks, classes and mates
 * left by earlier ones.
 */
#include "solids/solidbool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/errors.h"
#include "model/attributes.h"
#include "model/duplicate.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/celltable.h"
#include "solids/classify.h"
#include "solids/coplanar.h"
#include "solids/cutfaces.h"
#include "solids/polygonbool.h"
#include "solids/solidoptions.h"
#include "solids/surfacebool.h"
#include "solids/workcopies.h"
#include "toolbox/dialogs.h"
#include "toolbox/memory.h"

// Nonzero puts all volumes in one object even when gNewObjectsStatus asks for an object per
// volume.
std::uint8_t gSingleResultObject = 0;

// Allocated by BooleanSolidObjects and released by FreeBooleanTables. BuildSplitPart uses the two
// operand copies again after the main result is built, so they must outlive it.
ObjectWorkCopy* gBooleanCopy1 = nullptr;
ObjectWorkCopy* gBooleanCopy2 = nullptr;
ObjectWorkCopy* gBooleanResult = nullptr;
// One box per face, indexed by face number. They are lent out during a run through
// LendSolidFaceBoxes, so that loan has to end when they are disposed.
SolidBox* gFaceBoxes1 = nullptr;
SolidBox* gFaceBoxes2 = nullptr;
SolidBox gObjectBox1 = {0, 0, 0, 0, 0, 0};
SolidBox gObjectBox2 = {0, 0, 0, 0, 0, 0};
// One mark per face: -1 when its box is near the other object's box, -2 when it is far and can be
// taken or dropped uncut.
std::int32_t* gFaceMarks1 = nullptr;
std::int32_t* gFaceMarks2 = nullptr;

namespace {

// Errors of list 132 raised here.
constexpr std::int16_t kIncompleteObject = 6;
constexpr std::int16_t kIncompleteFace = 7;
constexpr std::int16_t kUnableMatch = 16;
constexpr std::int16_t kUnablePlace = 17;
constexpr std::int16_t kUnableEdges = 18;
constexpr std::int16_t kUnableLines = 19;
constexpr std::int16_t kUnableCut = 20;
constexpr std::int16_t kUnableRegroup = 21;
constexpr std::int16_t kUnableClassify = 22;
constexpr std::int16_t kUnableSelect = 24;
constexpr std::int16_t kUnableStraighten = 25;
constexpr std::int16_t kUnableVolumes = 26;

// Entry of string list 142 asking whether to keep a malformed result.
constexpr std::int16_t kDubiousBoolean = 1;

// The pointer goes into the project's object array, so fetch it again after the array has grown,
// as BuildSolidResultObjects does.
ObjectRecord* objectAt(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// Gives null when the size passes the limit or memory is short. A count below one still gets one
// element, so null always means failure. NewPtr does not clear the block, so the caller must fill
// the elements.
template <typename T>
T* newArray(std::int32_t count) {
  // Multiplied in 64 bits, so that a huge count is caught by the limit below instead of wrapping
  // to a small size.
  std::int64_t bytes = static_cast<std::int64_t>(count < 1 ? 1 : count) * static_cast<std::int64_t>(sizeof(T));
  if (bytes > 0x7fffffff) return nullptr;
  Ptr p = NewPtr(static_cast<std::uint32_t>(bytes));
  if (!p) MemError();
  return reinterpret_cast<T*>(p);
}

// Leaves the pointer null, so disposing the same table twice, or one that was not allocated, does
// nothing.
template <typename T>
void disposeArray(T** p) {
  if (*p) DisposePtr(reinterpret_cast<Ptr>(*p));
  *p = nullptr;
}

// The point index belongs to this copy and has to be forgotten while the copy still exists to name
// it.
void freeCopy(ObjectWorkCopy** copy) {
  if (*copy) ForgetWorkPointIndex(*copy);
  FreeObjectWorkCopy(copy);
}

// Empties the copy but keeps its arrays for refilling. The point index must go as well, or
// searches could return points that are no longer in the copy.
void emptyCopy(ObjectWorkCopy* copy) {
  copy->lastFace = copy->lastOutline = copy->lastSegment = copy->lastPoint = -1;
  ForgetWorkPointIndex(copy);
}

// Turns the busy cursor as well as polling, so calling it between steps also shows progress.
bool aborted() {
  SpinBusyCursor(1);
  return UserAborted() != 0;
}

std::int32_t faceOfSegment(const ObjectWorkCopy* copy, std::int32_t s) {
  std::int32_t o = copy->segments[s].outline;
  return o < 0 ? -1 : copy->outlines[o].face;
}

// The points of the object being filled, by tolerance cell.
struct ObjectPointLookup {
  // The lookup is tied to the object's address. Points up to indexedLast are already in the cells;
  // AddUniquePoint enters later ones when next called.
  const ObjectRecord* object = nullptr;
  std::int32_t indexedLast = -1;
  CellChains cells;
} gObjectPoints;

// Side of a lookup cell. The search visits each cell the tolerance box touches, so this value
// affects speed and not which points match.
constexpr double kObjectCell = 1e-5;

std::int64_t objectCell(double x) { return FloorToCell(x / kObjectCell); }

}  // namespace

// ---- Face boxes ----

void ComputeFaceBoxes(const ObjectRecord* object, SolidBox* boxes, SolidBox* objectBox) {
  *objectBox = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
  // A face without outlines keeps the inverted box (low 1e300, high -1e300). Such a box leaves the
  // object box unchanged and fails the test in MarkFacesNearBox, so the face is marked far.
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    SolidBox b = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
    std::int32_t firstOutline = object->faces[f].firstOutline;
    std::int32_t o = firstOutline;
    // The counters here and in the segment walk bound the steps by the number of records, so links
    // that never return to their start still end the loop.
    for (std::int32_t ko = 0; o >= 0 && ko <= object->lastOutline; ++ko) {
      std::int32_t first = object->outlines[o].firstSegment;
      std::int32_t s = first;
      for (std::int32_t k = 0; s >= 0 && k <= object->lastSegment; ++k) {
        const ModelPoint& p = object->points[object->segments[s].startPoint];
        b = {std::min(b.x0, p.x), std::max(b.x1, p.x), std::min(b.y0, p.y),
             std::max(b.y1, p.y), std::min(b.z0, p.z), std::max(b.z1, p.z)};
        s = object->segments[s].next;
        if (s == first) break;
      }
      o = object->outlines[o].next;
      if (o == firstOutline) break;
    }
    boxes[f] = b;
    *objectBox = {std::min(objectBox->x0, b.x0), std::max(objectBox->x1, b.x1), std::min(objectBox->y0, b.y0),
                  std::max(objectBox->y1, b.y1), std::min(objectBox->z0, b.z0), std::max(objectBox->z1, b.z1)};
  }
}

// Compares each face's box with the box of the whole other object, widened by 0.1 on each side.
// With the other object at x 0 to 10, a face starting at x 10.05 is still near, since 10.05 <=
// 10.1, while one starting at 10.2 is far. A face must be near on all three axes to get -1.
void MarkFacesNearBox(const SolidBox* boxes, const SolidBox* other, std::int32_t* marks, std::int32_t lastFace) {
  for (std::int32_t f = 0; f <= lastFace; ++f) {
    const SolidBox& b = boxes[f];
    bool near = other->x0 - 0.1 <= b.x1 && b.x0 <= other->x1 + 0.1 && other->y0 - 0.1 <= b.y1 &&
                b.y0 <= other->y1 + 0.1 && other->z0 - 0.1 <= b.z1 && b.z0 <= other->z1 + 0.1;
    marks[f] = near ? -1 : -2;
  }
}

// On failure the tables already allocated stay in the globals; the caller releases them through
// FreeBooleanTables.
std::int16_t PrepareFaceBoxes(std::int16_t window, std::int32_t first, std::int32_t second) {
  const ObjectRecord* a = objectAt(window, first);
  const ObjectRecord* b = objectAt(window, second);
  gFaceBoxes1 = newArray<SolidBox>(a->lastFace + 2);
  gFaceBoxes2 = newArray<SolidBox>(b->lastFace + 2);
  gFaceMarks1 = newArray<std::int32_t>(a->lastFace + 2);
  gFaceMarks2 = newArray<std::int32_t>(b->lastFace + 2);
  if (!gFaceBoxes1 || !gFaceBoxes2 || !gFaceMarks1 || !gFaceMarks2) {
    ReportMemoryError(kWorkTableReport, kTableFacePlanes2);
    return 0;
  }
  // Both object boxes have to be known before either set of marks, because each operand's faces
  // are tested against the other operand's box.
  ComputeFaceBoxes(a, gFaceBoxes1, &gObjectBox1);
  ComputeFaceBoxes(b, gFaceBoxes2, &gObjectBox2);
  MarkFacesNearBox(gFaceBoxes1, &gObjectBox2, gFaceMarks1, a->lastFace);
  MarkFacesNearBox(gFaceBoxes2, &gObjectBox1, gFaceMarks2, b->lastFace);
  return 1;
}

// Frees from the given stage through 6, so 0 releases everything, while 3 spares the planes and
// the result copy. The boxes, marks and pair table go whatever the stage.
void FreeBooleanTables(std::int16_t stage) {
  for (std::int16_t s = stage; s <= 6; ++s) {
    switch (s) {
      case 0:
        FreeFacePlanes2();
        break;
      case 1:
        FreeFacePlanes1();
        break;
      case 2:
        freeCopy(&gBooleanResult);
        break;
      case 3:
        freeCopy(&gBooleanCopy2);
        break;
      case 4:
        freeCopy(&gBooleanCopy1);
        break;
      case 5:
        FreePolygonBuffers();
        break;
      default:
        FreeCutTables();
        break;
    }
  }
  disposeArray(&gFaceBoxes1);
  disposeArray(&gFaceBoxes2);
  disposeArray(&gFaceMarks1);
  disposeArray(&gFaceMarks2);
  FreeEnginePairTable();
  // The lent boxes were disposed above, so the lender's record of them must not survive this call.
  ForgetSolidFaceBoxes();
}

// ---- Building the result copy ----

std::int16_t CopyOutlineIntoResult(ObjectWorkCopy* copy, std::int32_t outline, ObjectWorkCopy* result,
                                   std::int32_t face, std::int16_t forwards, std::vector<std::int32_t>* pointMap) {
  // Copies one ring by start points alone, so walking the links backwards is enough to reverse it:
  // a ring starting at A, B, C comes out as A, C, B. On failure a partial outline stays in the
  // result, and the caller has to give up the whole result.
  std::int32_t o = AppendWorkOutline(result, -1, face);
  if (o < 0) return 0;
  result->outlines[o].mark = -1;
  const std::int32_t start = copy->outlines[outline].firstSegment;
  std::int32_t first = -1, previous = -1;
  std::int32_t s = start;
  for (std::int32_t k = 0; k <= copy->lastSegment; ++k) {
    // A broken link fails the copy; an open ring could not be closed below.
    if (s < 0) return 0;
    const std::int32_t from = copy->segments[s].startPoint;
    // The map remembers the result point of each point of the copy, so outlines that share a
    // corner share its result point without a new search.
    std::int32_t p = FindOrAddMappedWorkPoint(result, copy->points[from], from, pointMap);
    if (p < 0) return 0;
    std::int32_t n = AppendWorkSegment(result, p, -1, o);
    if (n < 0) return 0;
    result->segments[n].previous = previous;
    if (previous >= 0) result->segments[previous].next = n;
    if (first < 0) first = n;
    previous = n;
    s = forwards ? copy->segments[s].next : copy->segments[s].previous;
    if (s == start) break;
  }
  // Closes the ring: the last segment made is followed by the first.
  result->segments[first].previous = previous;
  result->segments[previous].next = first;
  result->outlines[o].firstSegment = first;
  return 1;
}

std::int16_t SelectFacesIntoResult(std::int16_t operation, ObjectWorkCopy* result, ObjectWorkCopy* copy,
                                   std::int16_t which) {
  // Operation 1 takes the inside faces of both operands, which bound the common part. Operation 2
  // takes the first's outside faces and the second's inside faces, giving first minus second; 3 is
  // the mirror of that. Anything else takes the outside faces of both, the union. The subtracted
  // operand's faces are reversed because they become walls of the remaining solid and must face
  // the other way.
  std::int32_t wanted;
  bool reversed = false;
  switch (operation) {
    case 1:
      wanted = kClassInside;
      break;
    case 2:
      wanted = which == 1 ? kClassOutside : kClassInside;
      reversed = which == 2;
      break;
    case 3:
      wanted = which == 1 ? kClassInside : kClassOutside;
      reversed = which == 1;
      break;
    default:
      wanted = kClassOutside;
      break;
  }
  std::vector<std::int32_t> outlines;
  // Made afresh for each call, since its indexes are points of this operand's copy and mean
  // nothing for the other one.
  std::vector<std::int32_t> pointMap(static_cast<std::size_t>(std::max(copy->lastPoint + 1, 0)), -1);
  for (std::int32_t f = 0; f <= copy->lastFace; ++f) {
    const WorkFace face = copy->faces[f];
    if (face.firstOutline < 0 || face.faceClass != wanted) continue;
    std::int32_t n = AppendWorkFace(result, -1, face.source, 0, face.plane);
    if (n < 0) return 0;
    outlines.clear();
    bool ok = true;
    ForEachFaceOutline(copy, f, [&](std::int32_t o) {
      std::int32_t s = copy->outlines[o].firstSegment;
      // A ring of one segment bounds nothing and is passed over without failing the face.
      if (s < 0 || copy->segments[s].next == s) return true;  // a one-segment ring
      if (!CopyOutlineIntoResult(copy, o, result, n, reversed ? 0 : 1, &pointMap)) return ok = false;
      // The outline just copied is the last one in the result.
      outlines.push_back(result->lastOutline);
      return true;
    });
    if (!ok) return 0;
    if (outlines.empty()) {
      // The face was appended before it was known whether any outline would be kept. As it is
      // still the last face, lowering the count removes it.
      --result->lastFace;
      continue;
    }
    result->faces[n].firstOutline = outlines.front();
    for (std::size_t i = 0; i < outlines.size(); ++i) {
      // Links the kept outlines in a ring by index. With three outlines, the first gets the third
      // as previous and the second as next; a single outline links to itself.
      result->outlines[outlines[i]].previous = outlines[(i + outlines.size() - 1) % outlines.size()];
      result->outlines[outlines[i]].next = outlines[(i + 1) % outlines.size()];
    }
    // The plane taken from the copy faces the old way, so it is computed again from the reversed
    // outline.
    if (reversed) WorkOutlinePlane(result, outlines.front(), &result->faces[n].plane);
  }
  return 1;
}

// Adds the faces marked -2, whose boxes are clear of the other object and so need no cutting.
// Faces with a degenerate plane are left out. The sign goes into the face's source: 1 for the
// first operand and -1 for the second, which later tells AppendWorkFaceToObject whose attributes
// to read.
std::int16_t CopyFarFaces(const ObjectRecord* object, const Plane* planes, ObjectWorkCopy* result,
                          const std::int32_t* marks, std::int16_t sign) {
  std::vector<std::int32_t> pointMap(static_cast<std::size_t>(std::max(object->lastPoint + 1, 0)), -1);
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    if (marks[f] != -2 || PlaneDegenerate(planes[f])) continue;
    std::int32_t face = AppendWorkFace(result, -1, OperandFaceSource(object, f, sign), 0, planes[f]);
    if (face < 0) return 0;
    // An outline that keeps fewer than three corners bounds nothing.
    if (!CopyFaceOutlines(object, f, result, face, 3, &pointMap)) return 0;
  }
  return 1;
}

// Takes a segment out of its ring by joining its neighbours: in a ring a, b, c, removing b links a
// to c. If it was the outline's first segment, the previous one takes over, or -1 when the ring
// held only this segment. The slot is blanked rather than moved, so other segment indexes stay
// valid until the compaction.
void UnlinkWorkSegment(ObjectWorkCopy* copy, std::int32_t segment) {
  WorkSegment* g = copy->segments;
  // A copy, because in a ring of one the writes to the neighbours hit this same segment.
  const WorkSegment s = g[segment];
  if (s.previous >= 0) g[s.previous].next = s.next;
  if (s.next >= 0) g[s.next].previous = s.previous;
  if (s.outline >= 0 && copy->outlines[s.outline].firstSegment == segment)
    copy->outlines[s.outline].firstSegment = s.previous != segment ? s.previous : -1;
  g[segment] = {-1, 0, -1, -1, -1, -1};
}

// Removes points that lie on a straight line in each ring passing through them, then drops rings,
// outlines and faces that have nothing left. A point goes from all its rings or from none: taken
// from one face only, it would leave a long edge facing two short ones, which could not be mates.
// Returns 0 when more than 20 segments start at a point being considered.
std::int16_t RemoveStraightVertices(ObjectWorkCopy* result) {
  WorkSegment* g = result->segments;
  const std::int32_t last = result->lastSegment;
  // The segments that start at each point.
  std::vector<std::int32_t> start(static_cast<std::size_t>(result->lastPoint) + 2, 0);
  // Counts are stored one place up, so the running sum turns them into list starts. Segments
  // starting at points 0, 2, 2 with last point 2 give 0, 1, 0, 2 and then 0, 1, 1, 3: the segments
  // of point 2 are at places 1 and 2.
  for (std::int32_t s = 0; s <= last; ++s)
    if (g[s].startPoint >= 0) ++start[static_cast<std::size_t>(g[s].startPoint) + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<std::int32_t> at(static_cast<std::size_t>(start.back()));
  {
    // A moving write position for each point; start itself must stay as it is to bound the lists
    // later.
    std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
    for (std::int32_t s = 0; s <= last; ++s)
      if (g[s].startPoint >= 0) at[static_cast<std::size_t>(fill[static_cast<std::size_t>(g[s].startPoint)]++)] = s;
  }
  // Tests the corner where s starts: the start points of the previous, this and the next segment
  // have zero orientation in the coordinate plane picked for the face. A segment without
  // neighbours or a face counts as not straight, which keeps its point.
  auto straight = [&](std::int32_t s) {
    std::int32_t p = g[s].previous, n = g[s].next;
    if (p < 0 || n < 0) return false;
    std::int32_t f = faceOfSegment(result, s);
    if (f < 0) return false;
    return OrientationInCoordinatePlane(WorkFaceAxis(result, f), &result->points[g[p].startPoint],
                                        &result->points[g[s].startPoint], &result->points[g[n].startPoint]) == 0;
  };
  std::vector<std::int32_t> here;
  for (std::int32_t s = 0; s <= last; ++s) {
    if (g[s].startPoint < 0 || !straight(s)) continue;
    const std::int32_t point = g[s].startPoint;
    here.clear();
    // The lists are not updated when segments are unlinked, so entries whose start point was
    // blanked are skipped here.
    for (std::int32_t k = start[static_cast<std::size_t>(point)]; k < start[static_cast<std::size_t>(point) + 1]; ++k)
      if (g[at[static_cast<std::size_t>(k)]].startPoint == point) here.push_back(at[static_cast<std::size_t>(k)]);
    if (here.size() > 20) return 0;
    bool all = true;
    for (std::int32_t t : here)
      if (!straight(t)) all = false;
    // One ring that really turns at this point keeps it in the others too.
    if (!all) continue;
    for (std::int32_t t : here) UnlinkWorkSegment(result, t);
  }
  // A ring of two segments runs out and back and encloses nothing. Unlinking the first leaves the
  // second linked to itself, so unlinking that one sets the outline's firstSegment to -1, which
  // the pass over the faces looks for.
  for (std::int32_t s = 0; s <= last; ++s) {
    if (g[s].startPoint < 0 || g[s].next < 0 || g[s].next != g[s].previous) continue;
    std::int32_t other = g[s].next;
    UnlinkWorkSegment(result, s);
    // In a ring of one, the other segment is s itself and is already gone.
    if (other != s && g[other].startPoint >= 0) UnlinkWorkSegment(result, other);
  }
  // Outlines whose ring went with their segments leave their face's ring;
  // a face left without outlines is gone.
  std::vector<std::int32_t> keep;
  for (std::int32_t f = 0; f <= result->lastFace; ++f) {
    WorkFace& face = result->faces[f];
    if (face.firstOutline < 0) continue;
    keep.clear();
    ForEachFaceOutline(result, f, [&](std::int32_t o) {
      std::int32_t s = result->outlines[o].firstSegment;
      if (s >= 0 && g[s].startPoint >= 0)
        keep.push_back(o);
      else
        result->outlines[o] = {-1, 0, -1, -1, -1};
      return true;
    });
    if (keep.empty()) {
      // The face keeps its slot, so face numbers do not shift; a negative firstOutline marks it as
      // empty for the later loops.
      face.firstOutline = -1;
      continue;
    }
    face.firstOutline = keep.front();
    for (std::size_t i = 0; i < keep.size(); ++i) {
      result->outlines[keep[i]].previous = keep[(i + keep.size() - 1) % keep.size()];
      result->outlines[keep[i]].next = keep[(i + 1) % keep.size()];
    }
  }
  // Compaction waits until here because the lists above hold segment indexes.
  CompactWorkSegments(result);
  return 1;
}

// Floods from face to face across mates and gives each connected set of faces a number in group,
// counted from 0 in the order of their lowest face. Two separate cubes with faces 0 to 5 and 6 to
// 11 get volumes 0 and 1, and lastVolume is 1. It is -1 when no face has an outline. Mates must be
// paired first.
std::int16_t NumberVolumes(ObjectWorkCopy* result, std::int32_t* lastVolume) {
  std::int32_t volume = -1;
  for (std::int32_t f = 0; f <= result->lastFace; ++f) result->faces[f].group = -1;
  std::vector<std::int32_t> stack;
  for (std::int32_t f = 0; f <= result->lastFace; ++f) {
    if (result->faces[f].firstOutline < 0 || result->faces[f].group >= 0) continue;
    ++volume;
    result->faces[f].group = volume;
    // An explicit stack instead of recursion, so a volume of many faces cannot exhaust the call
    // stack.
    stack.assign(1, f);
    while (!stack.empty()) {
      std::int32_t g = stack.back();
      stack.pop_back();
      ForEachFaceOutline(result, g, [&](std::int32_t o) {
        ForEachRingSegment(result, o, [&](std::int32_t s) {
          std::int32_t m = result->segments[s].mate;
          // An edge without a mate is not crossed, so a result kept with unpaired edges may come
          // apart into more volumes.
          if (m < 0) return true;
          std::int32_t n = faceOfSegment(result, m);
          if (n >= 0 && result->faces[n].group < 0 && result->faces[n].firstOutline >= 0) {
            // Numbered when pushed, not when popped, so a face reached over several edges is
            // stacked once.
            result->faces[n].group = volume;
            stack.push_back(n);
          }
          return true;
        });
        return true;
      });
    }
  }
  *lastVolume = volume;
  return 1;
}

// Sizes for one volume's object, each count starting at one. A cube with 6 faces, 24 segments and
// 8 points gives 7 faces, 7 outlines, 25 segments and 9 points. As a side effect, the volume
// number is written into the mark of each segment counted.
void CountVolumeRecords(ObjectWorkCopy* result, std::int32_t volume, std::int32_t* faces, std::int32_t* outlines,
                        std::int32_t* segments, std::int32_t* points) {
  *faces = *outlines = *segments = *points = 1;
  // The distinct points, counted by a flag per point rather than by sorting.
  std::vector<unsigned char> used(static_cast<std::size_t>(std::max(result->lastPoint + 1, 0)), 0);
  for (std::int32_t f = 0; f <= result->lastFace; ++f) {
    if (result->faces[f].firstOutline < 0 || result->faces[f].group != volume) continue;
    ++*faces;
    ForEachFaceOutline(result, f, [&](std::int32_t o) {
      ++*outlines;
      ForEachRingSegment(result, o, [&](std::int32_t s) {
        ++*segments;
        result->segments[s].mark = volume;
        unsigned char& seen = used[static_cast<std::size_t>(result->segments[s].startPoint)];
        *points += seen ? 0 : 1;
        seen = 1;
        return true;
      });
      return true;
    });
  }
}

// Returns the lowest-numbered point of the object equal to the given one, or adds it. The cells
// are kept between calls and only rebuilt for another object, or when the object has fewer points
// than were indexed. As the object is known by its address alone, code that finishes or deletes an
// object must clear gObjectPoints.object. A negative answer is a failed addition.
std::int32_t AddUniquePoint(ObjectRecord* object, const ModelPoint* point) {
  ObjectPointLookup& l = gObjectPoints;
  if (l.object != object || l.indexedLast > object->lastPoint || l.cells.empty()) {
    l.object = object;
    // The next object is of the last one's size, as a rule: room for as many points.
    l.cells.Clear(static_cast<std::size_t>(std::max({l.indexedLast, object->lastPoint, 0}) + 1));
    l.indexedLast = -1;
  }
  // Catches up with points added since the last call, among them the one that call may have
  // appended.
  for (; l.indexedLast < object->lastPoint;) {
    std::int32_t p = ++l.indexedLast;
    const ModelPoint& q = object->points[p];
    l.cells.Add(CellKey(objectCell(q.x), objectCell(q.y), objectCell(q.z)), p);
  }
  std::int32_t best = -1;
  // Covers each cell the tolerance box reaches, since two equal points can lie on either side of a
  // cell border.
  for (std::int64_t i = objectCell(point->x - kPointTolerance); i <= objectCell(point->x + kPointTolerance); ++i)
    for (std::int64_t j = objectCell(point->y - kPointTolerance); j <= objectCell(point->y + kPointTolerance); ++j)
      for (std::int64_t k = objectCell(point->z - kPointTolerance); k <= objectCell(point->z + kPointTolerance);
           ++k) {
        // The cells only propose candidates; WorkPointsEqual decides. Keeping the lowest index
        // makes the answer independent of the order in the chain.
        for (std::int32_t p = l.cells.First(CellKey(i, j, k)); p >= 0; p = l.cells.Next(p))
          if ((best < 0 || p < best) && WorkPointsEqual(object->points[p], *point)) best = p;
      }
  if (best >= 0) return best;
  return AddObjectPoint(object, point);
}

// ---- Result objects ----

namespace {

// Deletes the objects this call made and drops their steps, so that no object outlives its step.
void dropMadeObjects(std::int16_t window, std::int32_t firstNew, std::int32_t made) {
  ProjectModel& project = gWindowRecords[window].project;
  // Runs from the last object down to the first one this call made.
  for (std::int32_t i = *project.lastObject; i >= firstNew; --i) {
    ObjectRecord& o = project.objects[i];
    // An object whose filling failed was not yet put in the group tree, so it may have no node to
    // remove.
    if (o.groupNode >= 0) RemoveGroupNode(project.groupNodes, o.groupNode);
    DeleteObject(window, i, 0);
  }
  *project.lastObject = firstNew - 1;
  // One step was recorded for each object made, so exactly that many are discarded and the step
  // count goes back to its old value.
  for (std::int32_t k = 0; k < made; ++k) {
    DiscardLastUndoStep(window);
    --gUndoStepCount;
  }
  // A later object could be placed at the same address and would otherwise be searched with the
  // deleted object's points.
  gObjectPoints.object = nullptr;
}

// Room for the counts in a new object; false after the report.
bool reserveObject(ObjectRecord* o, std::int32_t faces, std::int32_t outlines, std::int32_t segments,
                   std::int32_t points) {
  // The Grow calls return nonzero on failure.
  if (GrowObjectFaces(o, faces)) {
    ReportMemoryError(kPartFaces, o->lastFace);
    return false;
  }
  if (GrowObjectOutlines(o, outlines)) {
    ReportMemoryError(kPartOutlines, o->lastOutline);
    return false;
  }
  if (GrowObjectSegments(o, segments)) {
    ReportMemoryError(kPartSegments, o->lastSegment);
    return false;
  }
  if (GrowObjectPoints(o, points)) {
    ReportMemoryError(kPartPoints, o->lastPoint);
    return false;
  }
  return true;
}

}  // namespace

std::int16_t AppendWorkFaceToObject(std::int16_t window, ObjectRecord* o, const ObjectWorkCopy* r, std::int32_t f,
                                    std::int32_t first, std::int32_t second, std::int16_t colour, bool hasColour,
                                    std::vector<std::int32_t>* pointMap, std::vector<std::int32_t>* segments) {
  // Appends face f of the work copy with its attributes, outlines and segments. Mates are left at
  // -1 for the caller to link. A null pointMap makes each corner be searched for afresh. When
  // segments is given, it receives the work segment behind each new segment, in order. On failure
  // the half-built face stays in the object, so the caller must drop the object.
  const AttributeTagTable* table = gWindowRecords[window].attributeTable;
  if (GrowObjectFaces(o, 1)) {
    ReportMemoryError(kPartFaces, o->lastFace);
    return 0;
  }
  const std::int32_t face = ++o->lastFace;
  o->faces[face] = {-1, 0, 0};
  const std::int32_t source = r->faces[f].source;
  // The sign of source names the operand and its size is the attribute ring to copy from it:
  // positive for the first, negative for the second. A face with source 0 takes the given colour,
  // if there is one.
  if (source != 0) {
    const ObjectRecord* operand = objectAt(window, source > 0 ? first : second);
    AttributeRing ring = 0;
    if (CopyAttributes(std::abs(source), &operand->attributes, table, &ring, &o->attributes, table, kTagAll)) {
      ReportMemoryError(-1, -1);
      return 0;
    }
    o->faces[face].ring = ring;
  } else if (hasColour) {
    AttributeRing ring = 0;
    if (SetAttribute(&ring, kTagColor, &o->attributes, table, &colour)) {
      ReportMemoryError(-1, -1);
      return 0;
    }
    o->faces[face].ring = ring;
  }
  // Kept between faces: one face at a time is copied.
  static std::vector<std::int32_t> outlines;
  outlines.clear();
  bool ok = true;
  ForEachFaceOutline(r, f, [&](std::int32_t wo) {
    if (GrowObjectOutlines(o, 1)) {
      ReportMemoryError(kPartOutlines, o->lastOutline);
      return (ok = false);
    }
    const std::int32_t outline = ++o->lastOutline;
    // The outline first links to itself; the ring of outlines is made below, once the number of
    // them is known.
    o->outlines[outline] = {-1, 0, outline, outline, face};
    std::int32_t firstSeg = -1, previous = -1;
    ForEachRingSegment(r, wo, [&](std::int32_t s) {
      const std::int32_t from = r->segments[s].startPoint;
      std::int32_t p;
      if (!pointMap) {
        p = AddUniquePoint(o, &r->points[from]);
      } else {
        // The lowest point within the tolerance found once stays the answer while o only gains points.
        std::int32_t& mapped = (*pointMap)[static_cast<std::size_t>(from)];
        if (mapped < 0) mapped = AddUniquePoint(o, &r->points[from]);
        p = mapped;
      }
      if (p < 0 || GrowObjectSegments(o, 1)) {
        // When the point could not be added p is negative, and no segment error is reported for
        // it.
        if (p >= 0) ReportMemoryError(kPartSegments, o->lastSegment);
        return (ok = false);
      }
      const std::int32_t n = ++o->lastSegment;
      o->segments[n] = {p, 0, -1, previous, -1, outline};
      if (segments) segments->push_back(s);
      if (previous >= 0) o->segments[previous].next = n;
      if (firstSeg < 0) firstSeg = n;
      previous = n;
      return true;
    });
    if (!ok) return false;
    o->segments[firstSeg].previous = previous;
    o->segments[previous].next = firstSeg;
    o->outlines[outline].firstSegment = firstSeg;
    outlines.push_back(outline);
    return true;
  });
  if (!ok) return 0;
  o->faces[face].firstOutline = outlines.empty() ? -1 : outlines.front();
  for (std::size_t i = 0; i < outlines.size(); ++i) {
    o->outlines[outlines[i]].previous = outlines[(i + outlines.size() - 1) % outlines.size()];
    o->outlines[outlines[i]].next = outlines[(i + 1) % outlines.size()];
  }
  return 1;
}

namespace {

bool appendResultFace(std::int16_t window, ObjectRecord* o, std::int32_t f, std::int32_t first, std::int32_t second,
                      std::int16_t colour, bool hasColour, std::vector<std::int32_t>* pointMap,
                      std::vector<std::int32_t>* segments) {
  return AppendWorkFaceToObject(window, o, gBooleanResult, f, first, second, colour, hasColour, pointMap, segments) != 0;
}

// The result copy's mates on the segments the object gained from `from` on
// (sources[n] the copy's segment of the object's segment n). They are the ones
// LinkMateSegments would pair when each is its edge's only reverse (matesOnce)
// and no two points of the copy became one point of the object: the pairing is
// then forced. False, with nothing changed, when that does not hold.
// pointSource keeps the copy's point of each object point, -1 not yet met.
bool takeResultMates(ObjectRecord* o, std::int32_t from, const std::vector<std::int32_t>& sources,
                     std::vector<std::int32_t>* pointSource, std::vector<std::int32_t>* objectSegment) {
  // Segment n of the object is looked up as sources[n], which holds only if a source was noted for
  // each segment since the object was empty.
  if (static_cast<std::int32_t>(sources.size()) != o->lastSegment + 1) return false;
  const WorkSegment* g = gBooleanResult->segments;
  auto source = [&](std::int32_t n) { return static_cast<std::size_t>(sources[static_cast<std::size_t>(n)]); };
  // Every object point is some segment's start: the points are told apart if no
  // object point starts segments from two points of the copy.
  bool ok = true;
  // Grows without losing the entries of earlier volumes, which may share points with this one in a
  // single object.
  if (pointSource->size() < static_cast<std::size_t>(o->lastPoint + 1))
    pointSource->resize(static_cast<std::size_t>(o->lastPoint + 1), -1);
  for (std::int32_t n = from; n <= o->lastSegment; ++n) {
    // The first segment met records the copy's point and later ones must agree. If points 4 and 9
    // of the copy both became object point 2, the entry holds 4, the comparison with 9 fails, and
    // the caller pairs the mates by LinkMateSegments instead.
    std::int32_t& p = (*pointSource)[static_cast<std::size_t>(o->segments[n].startPoint)];
    const std::int32_t q = g[source(n)].startPoint;
    if (p < 0) p = q;
    ok &= p == q;
  }
  if (!ok) return false;
  std::vector<std::int32_t>& at = *objectSegment;  // the copy's segment -> the object's, -1 for none taken
  for (std::int32_t n = from; n <= o->lastSegment; ++n) at[source(n)] = n;
  // Each mate has to be among the segments just added. All are checked before any is written, so a
  // failure leaves the object's mates untouched.
  for (std::int32_t n = from; n <= o->lastSegment && ok; ++n) {
    const std::int32_t m = g[source(n)].mate;
    ok = m >= 0 && at[static_cast<std::size_t>(m)] >= 0;
  }
  if (ok)
    for (std::int32_t n = from; n <= o->lastSegment; ++n)
      o->segments[n].mate = at[static_cast<std::size_t>(g[source(n)].mate)];
  // Clears only the entries set above, which returns the table to all -1 for the next volume
  // without refilling it.
  for (std::int32_t n = from; n <= o->lastSegment; ++n) at[source(n)] = -1;
  return ok;
}

}  // namespace

std::int32_t BuildSolidResultObjects(std::int16_t window, std::int32_t lastVolume, std::int16_t origin,
                                     std::int32_t first, std::int32_t second, bool matesOnce) {
  // Makes one object per volume when perVolume holds; otherwise the object made for volume 0
  // receives the rest as well. Returns the last object in use, or -1 after removing whatever it
  // had made. lastVolume must be at least 0, or nothing would be made.
  ProjectModel& project = gWindowRecords[window].project;
  const AttributeTagTable* table = gWindowRecords[window].attributeTable;
  const std::int32_t firstNew = *project.lastObject + 1;
  const bool perVolume = gNewObjectsStatus == 1 && gSingleResultObject == 0;
  std::int16_t colour = 0;
  bool hasColour;
  {
    const ObjectRecord* a = objectAt(window, first);
    // The first operand's colour serves the faces that have no source of their own.
    hasColour = GetAttribute(a->ring, kTagColor, &a->attributes, table, &colour) == 0;
  }
  std::int32_t made = 0, index = -1;
  std::vector<std::int32_t> pointMap;  // result point -> point of the object being made
  // With matesOnce: the result segment of each segment of the object being made,
  // the other way, and the result point of each of its points.
  std::vector<std::int32_t> sources, objectSegment, pointSource;
  if (matesOnce) objectSegment.assign(static_cast<std::size_t>(gBooleanResult->lastSegment + 1), -1);
  auto fail = [&]() {
    dropMadeObjects(window, firstNew, made);
    return -1;
  };
  for (std::int32_t v = 0; v <= lastVolume; ++v) {
    if (v == 0 || perVolume) {
      if (GrowObjectArray(window, 1)) {
        ReportMemoryError(kPartObjects, *project.lastObject);
        return fail();
      }
      index = ++*project.lastObject;
      // The step, the global count and made go up together, because dropMadeObjects undoes them in
      // equal numbers.
      RecordUndoStep(window, kStepCreated, index);
      ++gUndoStepCount;
      ++made;
      SetToActiveLayer(window, index);
      std::int32_t faces, outlines, segments, points;
      if (perVolume) {
        CountVolumeRecords(gBooleanResult, v, &faces, &outlines, &segments, &points);
      } else {
        // A single object takes all volumes, so the totals of the result copy are reserved at
        // once.
        faces = gBooleanResult->lastFace + 1;
        outlines = gBooleanResult->lastOutline + 1;
        segments = gBooleanResult->lastSegment + 1;
        points = gBooleanResult->lastPoint + 1;
      }
      ObjectRecord* o = objectAt(window, index);
      if (!reserveObject(o, faces, outlines, segments, points)) return fail();
      // Fetched only now, after the object array has grown for the new object.
      const ObjectRecord* a = objectAt(window, first);
      if (CopyAttributes(a->ring, &a->attributes, table, &o->ring, &o->attributes, table, kTagAll)) {
        ReportMemoryError(-1, -1);
        return fail();
      }
      o->flagsWord = origin;
      // These tables hold indexes into the object being filled, so each new object starts them
      // afresh.
      pointMap.assign(static_cast<std::size_t>(gBooleanResult->lastPoint + 1), -1);
      sources.clear(), pointSource.clear();
    }
    ObjectRecord* o = objectAt(window, index);
    // Where this volume's segments begin: 0 for a new object, higher when a single object already
    // holds earlier volumes.
    const std::int32_t firstSegment = o->lastSegment + 1;
    for (std::int32_t f = 0; f <= gBooleanResult->lastFace; ++f) {
      if (gBooleanResult->faces[f].firstOutline < 0 || gBooleanResult->faces[f].group != v) continue;
      if (!appendResultFace(window, o, f, first, second, colour, hasColour, &pointMap, matesOnce ? &sources : nullptr))
        return fail();
    }
    // The new segments' mates as pairing them afresh would give (the earlier ones
    // are all mated), taken from the copy when that is sure.
    if (matesOnce && takeResultMates(o, firstSegment, sources, &pointSource, &objectSegment))
      ResolveFoldedMates(o);
    else
      LinkMateSegments(o);
    // An object enters the group tree once it is complete: after its own volume, or after the last
    // one when a single object holds them all.
    if (perVolume || v == lastVolume) {
      if (GrowGroupNodes(window, 2)) {
        ReportMemoryError(kPartGroupNodes, 2);
        return fail();
      }
      AddNewObjectToGroupTree(window);
    }
    SpinBusyCursor(1);
  }
  // The merging below alters and deletes these objects, so the point lookup must not keep one of
  // them.
  gObjectPoints.object = nullptr;
  if (made > 1 && !MergeNestedObjects(window, firstNew, *project.lastObject)) return fail();
  // Objects merged into their shell leave empty slots; the answer is the last one that holds an object.
  std::int32_t last = *project.lastObject;
  while (last > firstNew && !ObjectSlotInUse(objectAt(window, last))) --last;
  return last;
}

std::int16_t MergeNestedObjects(std::int16_t window, std::int32_t firstObject, std::int32_t lastObject) {
  // Joins objects lying inside another of the range to their container, so that a cavity, whose
  // faces share no edge with the outer shell, ends up in the same object as that shell. Each loop
  // record holds an object index in outline and, in first to last, the stretch of gLoopIndexList
  // naming the records inside it. Returns 0 on failure, possibly after some merges, so the caller
  // drops the objects.
  ProjectModel& project = gWindowRecords[window].project;
  if (!AllocLoopTables()) return 0;
  // Hit records already set up elsewhere are used as they are and left allocated; only those made
  // here are freed.
  const bool ownHits = gHitRecords == nullptr;
  if (ownHits && !AllocHitRecords()) {
    FreeLoopTables();
    return 0;
  }
  auto finish = [&](std::int16_t result) {
    FreeLoopTables();
    if (ownHits) FreeHitRecords();
    ForgetSolidFaceBoxes();
    return result;
  };
  gLoopRecordLast = -1;
  gLoopIndexLast = -1;
  for (std::int32_t o = firstObject; o <= lastObject; ++o) {
    if (!GrowLoopRecords(gLoopRecordLast, 1)) return finish(0);
    gLoopRecords[++gLoopRecordLast] = {o, 0, -1, -1};
  }
  for (std::int32_t r = 0; r <= gLoopRecordLast; ++r) {
    const ObjectRecord* o = objectAt(window, gLoopRecords[r].outline);
    if (!AllocFacePlanes3(o->lastFace + 5)) return finish(0);
    for (std::int32_t f = 0; f <= o->lastFace; ++f) {
      // A zero plane stands in for faces without outlines, so that planes and faces keep the same
      // numbers.
      gFacePlanes3[f] = {0, 0, 0, 0};
      if (o->faces[f].firstOutline >= 0) OutlinePlaneChecked(o, o->faces[f].firstOutline, &gFacePlanes3[f]);
    }
    // Boxes remembered for the previous container must not be used for this one.
    ForgetSolidFaceBoxes();
    for (std::int32_t k = 0; k <= gLoopRecordLast; ++k) {
      if (k == r) continue;
      const ObjectRecord* j = objectAt(window, gLoopRecords[k].outline);
      if (j->lastPoint < 0) continue;
      // One point stands for the whole object, which relies on the volumes not crossing each
      // other. Here 0 means inside and a negative answer is a failure.
      std::int16_t in = PointInSolid(o, gFacePlanes3, &j->points[0]);
      if (in < 0) {
        FreeFacePlanes3();
        return finish(0);
      }
      if (in != 0) continue;
      if (!GrowLoopIndexList(gLoopIndexLast, 1)) {
        FreeFacePlanes3();
        return finish(0);
      }
      // The entries for r are appended without a break, which is why first and last are enough to
      // describe them.
      gLoopIndexList[++gLoopIndexLast] = k;
      if (gLoopRecords[r].first < 0) gLoopRecords[r].first = gLoopIndexLast;
      gLoopRecords[r].last = gLoopIndexLast;
    }
    FreeFacePlanes3();
  }
  // The merging below needs direct containment only. With A around B around C, the lists must be
  // A: B and B: C. Then B joins A as its cavity, while C, a solid standing in that cavity, stays
  // an object of its own.
  KeepDirectContainment();
  std::vector<bool> out(static_cast<std::size_t>(gLoopRecordLast) + 1, false);
  // Passes repeat because a container may come later than its contents. If C holds D and is listed
  // in B, it has to wait until B has been merged into A; B then no longer counts, and C can take
  // in D.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::int32_t k = 0; k <= gLoopRecordLast; ++k) {
      const LoopRecord rec = gLoopRecords[k];
      if (out[static_cast<std::size_t>(k)] || rec.first < 0) continue;
      bool listed = false;
      for (std::int32_t r = 0; r <= gLoopRecordLast && !listed; ++r) {
        if (r == k || out[static_cast<std::size_t>(r)] || gLoopRecords[r].first < 0) continue;
        for (std::int32_t x = gLoopRecords[r].first; x <= gLoopRecords[r].last; ++x)
          if (gLoopIndexList[x] == k) listed = true;
      }
      // Still inside a container that has not been dealt with, so it may turn out to be a cavity
      // and must not gather contents yet.
      if (listed) continue;
      for (std::int32_t x = rec.first; x <= rec.last; ++x) {
        std::int32_t inner = gLoopIndexList[x];
        if (out[static_cast<std::size_t>(inner)]) continue;
        std::int32_t object = gLoopRecords[inner].outline;
        if (MergeObjectInto(window, rec.outline, object) < 0) return finish(0);
        ObjectRecord* gone = objectAt(window, object);
        // The faces now live in the container; the emptied slot stays in the array, which is why
        // the caller looks back for the last one in use.
        if (gone->groupNode >= 0) RemoveGroupNode(project.groupNodes, gone->groupNode);
        DeleteObject(window, object, 0);
        out[static_cast<std::size_t>(inner)] = true;
      }
      out[static_cast<std::size_t>(k)] = true;
      changed = true;
    }
  }
  // The merged shells' mates pair within each object again.
  for (std::int32_t o = firstObject; o <= lastObject; ++o) {
    ObjectRecord* object = objectAt(window, o);
    if (object->lastFace >= 0) LinkMateSegments(object);
  }
  return finish(1);
}

// ---- The engine ----

namespace {

bool anyTouching(const ObjectWorkCopy* copy) {
  for (std::int32_t p = 0; p <= copy->lastPoint; ++p)
    if (copy->pointStates[p] != kPointFree) return true;
  return false;
}

// Steps 7 to 9 of the engine on the result copy: straight vertices, mates,
// volumes and the objects. -1, -3 for no face, or the last object made.
std::int32_t finishResult(std::int16_t window, std::int16_t origin, std::int32_t first, std::int32_t second) {
  if (!RemoveStraightVertices(gBooleanResult)) {
    ShowError(kBooleanErrorList, kUnableStraighten);
    return -1;
  }
  // Mates are paired after the straight vertices are gone, since removing those changes which
  // segments face each other. If some edges stay unpaired, the user decides, and refusing ends
  // with -1.
  bool edgesOnce = false;
  const bool paired = PairWorkMates(gBooleanResult, &edgesOnce) != 0;
  if (!paired && AskKeepDubiousResult(kDubiousBoolean) != ok) return -1;
  std::int32_t lastVolume;
  if (!NumberVolumes(gBooleanResult, &lastVolume)) {
    ShowError(kBooleanErrorList, kUnableVolumes);
    return -1;
  }
  // No faces were left, for instance when a solid is subtracted from one lying wholly inside it.
  // The separate code lets the caller go on with the other parts of a split.
  if (lastVolume < 0) return -3;
  return BuildSolidResultObjects(window, lastVolume, origin, first, second, paired && edgesOnce);
}

}  // namespace

std::int16_t IntersectAndSelectFaces(std::int16_t window, std::int16_t operation, std::int32_t first,
                                     const Plane* planes1, std::int32_t second, const Plane* planes2) {
  ObjectWorkCopy* c1 = gBooleanCopy1;
  ObjectWorkCopy* c2 = gBooleanCopy2;
  // Noted before any cutting, so that classification can tell the points and segments added by the
  // cuts from the operand's own.
  const std::int32_t newPoint1 = c1->lastPoint + 1, newSegment1 = c1->lastSegment + 1;
  const std::int32_t newPoint2 = c2->lastPoint + 1, newSegment2 = c2->lastSegment + 1;
  // Both a failed step and a user abort give false, but only the failure shows an alert.
  auto step = [&](bool done, std::int16_t error) {
    if (!done) {
      ShowError(kBooleanErrorList, error);
      return false;
    }
    return !aborted();
  };
  if (!step(MatchCoincidentPoints(c1, c2), kUnableMatch)) return 0;
  if (!step(PlacePointsOnFaces(c1, c2) && PlacePointsOnFaces(c2, c1), kUnablePlace)) return 0;
  // Read once the points are placed on faces and before the edges are cut; handed on to the
  // classification.
  const std::int16_t touching1 = anyTouching(c1), touching2 = anyTouching(c2);
  if (!step(CutEdgesThroughFaces(c1, c2) && CutEdgesThroughFaces(c2, c1), kUnableEdges)) return 0;
  if (!step(CollectCutLines(c1, c2), kUnableLines)) return 0;
  if (!step(CutFacesAlongLines(c1, 1) && CutFacesAlongLines(c2, 2), kUnableCut)) return 0;
  if (!step(RegroupFaceOutlines(c1) && RegroupFaceOutlines(c2), kUnableRegroup)) return 0;
  const ObjectRecord* a = objectAt(window, first);
  const ObjectRecord* b = objectAt(window, second);
  // Each copy is classified against the other operand's original object and planes, not against
  // its cut copy.
  if (!step(ClassifyWorkFaces(c1, b, planes2, newPoint1, newSegment1, touching1) &&
                ClassifyWorkFaces(c2, a, planes1, newPoint2, newSegment2, touching2),
            kUnableClassify))
    return 0;
  // Has to come between classification and selection, because the selection goes by faceClass
  // alone.
  ResolveOnFaces(operation, c1, c2);
  if (aborted()) return 0;
  std::int16_t united = 0;
  bool selected = SelectFacesIntoResult(operation, gBooleanResult, c1, 1) &&
                  SelectFacesIntoResult(operation, gBooleanResult, c2, 2);
  if (selected) united = UniteCoplanarFaces(window, gBooleanResult, first, second);
  // Selection and uniting share one error; uniting must return more than 0 to count as done.
  if (!step(selected && united > 0, kUnableSelect)) return 0;
  return 1;
}

std::int32_t BuildSplitPart(std::int16_t window, std::int16_t operation, std::int16_t origin,
                            std::int32_t operandObject, std::int16_t sign, std::int32_t first, std::int32_t second) {
  // Builds a further part from the operand copies already cut and classified for the main result:
  // operation 1 for the common part, 3 for second minus first. operandObject and sign matter only
  // for 3, where the object must be the second operand, because its planes and marks are used.
  for (ObjectWorkCopy* c : {gBooleanCopy1, gBooleanCopy2}) {
    // For operation 3, faces of group 2 have classes 0 and 1 exchanged: a 1 becomes 0 and a 0
    // becomes 1. This alters the copies for good, so the part for operation 1 has to be built
    // before this one.
    if (operation == 3)
      for (std::int32_t f = 0; f <= c->lastFace; ++f)
        if (c->faces[f].group == 2 && (c->faces[f].faceClass == 0 || c->faces[f].faceClass == 1))
          c->faces[f].faceClass = 1 - c->faces[f].faceClass;
    for (std::int32_t o = 0; o <= c->lastOutline; ++o) c->outlines[o].mark = 0;
  }
  // The earlier result is already held in project objects, so its copy can be filled again.
  emptyCopy(gBooleanResult);
  bool ok = SelectFacesIntoResult(operation, gBooleanResult, gBooleanCopy1, 1) &&
            SelectFacesIntoResult(operation, gBooleanResult, gBooleanCopy2, 2) &&
            UniteCoplanarFaces(window, gBooleanResult, first, second) > 0;
  if (!ok) {
    ShowError(kBooleanErrorList, kUnableSelect);
    return -1;
  }
  // Only a difference keeps far faces; a face clear of the other solid's box cannot bound the
  // common part.
  if (operation == 3 &&
      !CopyFarFaces(objectAt(window, operandObject), gFacePlanes2, gBooleanResult, gFaceMarks2, sign))
    return -1;
  return finishResult(window, origin, first, second);
}

std::int32_t BooleanSolidObjects(std::int16_t window, std::int16_t operation, std::int32_t first,
                                 std::int32_t second, std::int16_t origin, std::int32_t* extra1,
                                 std::int32_t* extra2) {
  // Set before anything can fail, so each early return leaves them saying that no part was made.
  if (extra1) *extra1 = -1;
  if (extra2) *extra2 = -1;
  // Operations 3 and 4 are splits whose main result is first minus second. 3 adds the common part
  // as extra1, and 4 also adds second minus first as extra2.
  const std::int16_t core = operation == 3 || operation == 4 ? 2 : operation;
  // The links of both operands are checked before any table is allocated, so this failure needs no
  // cleaning up.
  for (std::int32_t operand : {first, second}) {
    std::int16_t check = CheckSegmentLinks(objectAt(window, operand));
    if (check) {
      ShowError(kBooleanErrorList, check == 6 ? kIncompleteObject : kIncompleteFace);
      return -1;
    }
  }
  ForgetSolidFaceBoxes();
  // FreeBooleanTables copes with tables not yet allocated, so one exit serves the failures at each
  // stage.
  auto quit = [&]() {
    FreeBooleanTables(0);
    return -1;
  };
  const ObjectRecord* a = objectAt(window, first);
  const ObjectRecord* b = objectAt(window, second);
  if (!AllocCutTables()) return quit();
  if (!AllocPolygonBuffers()) return quit();
  if (!AllocObjectWorkCopy(&gBooleanCopy1, a->lastFace, a->lastOutline, a->lastSegment, a->lastPoint)) return quit();
  if (!AllocObjectWorkCopy(&gBooleanCopy2, b->lastFace, b->lastOutline, b->lastSegment, b->lastPoint)) return quit();
  // Room for the faces of both operands together, as a union of solids that hardly touch keeps
  // nearly all of them.
  if (!AllocObjectWorkCopy(&gBooleanResult, a->lastFace + b->lastFace + 2, a->lastOutline + b->lastOutline + 2,
                           a->lastSegment + b->lastSegment + 2, a->lastPoint + b->lastPoint + 2))
    return quit();
  emptyCopy(gBooleanResult);
  if (!AllocFacePlanes1(a->lastFace + 5)) return quit();
  if (aborted()) return quit();
  // Needed before the work copies, which are built with the marks made here.
  if (!PrepareFaceBoxes(window, first, second)) return quit();
  LendSolidFaceBoxes(a, gFaceBoxes1);
  LendSolidFaceBoxes(b, gFaceBoxes2);
  if (!BuildOperandWorkCopy(objectAt(window, first), gFacePlanes1, gBooleanCopy1, gFaceMarks1, 1, 1)) return quit();
  if (!AllocFacePlanes2(objectAt(window, second)->lastFace + 5)) return quit();
  if (!BuildOperandWorkCopy(objectAt(window, second), gFacePlanes2, gBooleanCopy2, gFaceMarks2, 1, -1))
    return quit();
  if (aborted()) return quit();
  if (!IntersectAndSelectFaces(window, core, first, gFacePlanes1, second, gFacePlanes2)) return quit();
  // An intersection needs no far faces. A difference needs the first operand's, but not the
  // second's, since they lie outside the first and bound nothing of what remains. A union needs
  // both.
  if (core != 1 && !CopyFarFaces(objectAt(window, first), gFacePlanes1, gBooleanResult, gFaceMarks1, 1))
    return quit();
  if (core == 0 && !CopyFarFaces(objectAt(window, second), gFacePlanes2, gBooleanResult, gFaceMarks2, -1))
    return quit();
  if (aborted()) return quit();
  std::int32_t result = finishResult(window, origin, first, second);
  // Only -1 ends the run. With -3 the main part is empty, yet a split can still yield its other
  // parts.
  if (result == -1) return quit();
  if (operation == 3 || operation == 4) {
    // A part that fails leaves a negative number in its extra, while the main result stands and is
    // still returned.
    std::int32_t part = BuildSplitPart(window, 1, origin, first, 1, first, second);
    if (extra1) *extra1 = part;
    if (operation == 4) {
      part = BuildSplitPart(window, 3, origin, second, -1, first, second);
      if (extra2) *extra2 = part;
    }
  }
  FreeBooleanTables(0);
  return result;
}
