/*
 * Builds a controlled mesh from two or more picked lines. The tool sorts and checks the picks,
 * copies the options into gCMeshParameters, builds a net object whose control records are the
 * rows, and has the mesh derived from those rows. Lines with too few points are replaced by
 * temporary copies stacked above the net object, which are dropped once their points are in the
 * rows. Rows are the lines themselves, the lines with interpolated rows between them, or cuts at
 * even lengths across them. The last row index travels in and out through one pointer: last pick
 * in, last row out.
 */
#include "tools/edit/cmeshcreate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/operands.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/cmesh.h"
#include "model/colors.h"
#include "model/contours.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/operandstatus.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/readout.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "solids/directions.h"
#include "solids/weld.h"
#include "toolbox/quickdraw.h"
#include "tools/edit/cmeshderive.h"
#include "tools/edit/cmeshedit.h"
#include "tools/edit/objectcopy.h"
#include "ui/prompts.h"
#include "views/objectdraw.h"

namespace {

constexpr std::int16_t kNetMessages = 140;

ModelPoint NetLerp(const ModelPoint& a, const ModelPoint& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Row i of the new object from the points (a plain row).
std::int16_t SetNetRow(ControlRecord* r, const std::vector<ModelPoint>& pts, bool closed, std::int32_t lengthSegments) {
  // The old points go first, so an empty list leaves the row with no points and a last index of
  // -1.
  FreeControlPoints(r);
  const std::int32_t n = static_cast<std::int32_t>(pts.size());
  // The last index is 16 bits wide, so the size is tested before the cast in the grow call can cut
  // it short.
  if (n > 0 && (n >= 32767 || GrowControlPoints(r, static_cast<std::int16_t>(n)))) {
    ReportMemoryError(1119, n);
    return 0;
  }
  for (std::int32_t i = 0; i < n; ++i) r->controlPoints[i] = pts[i];
  r->lastControlPoint = static_cast<std::int16_t>(n - 1);
  // -1 marks a row of bare points without curve data. BuildControlNet makes the same distinction
  // when it copies a line's full curve only for types of 0 and up.
  r->curveType = -1;
  r->closedFlag = closed ? 1 : 0;
  r->meshWord = static_cast<std::int16_t>(std::min<std::int32_t>(lengthSegments, 32767));
  return 1;
}

// Copies one array of a control record into r through the matching grow function. The target is
// passed as the address of r's own pointer, so the copy loop uses whatever array the grow call
// left there. The target's last index stays -1 until all elements are in, so a failed grow leaves
// the array marked empty.
template <class T>
bool CopyNetArray(T** to, std::int16_t* toLast, const T* from, std::int16_t fromLast, std::int16_t fromCapacity,
                  std::int16_t (*grow)(ControlRecord*, std::int16_t), ControlRecord* r, std::int16_t code) {
  *toLast = -1;
  // The source's last index is held within its capacity: a last index of 9 with capacity 8 copies
  // elements 0 to 7. A null or empty source counts as success with nothing copied.
  const std::int32_t last = from ? std::min<std::int32_t>(fromLast, fromCapacity - 1) : -1;
  if (last < 0) return true;
  if (grow(r, static_cast<std::int16_t>(last + 1))) {
    ReportMemoryError(1090, code);
    return false;
  }
  for (std::int32_t i = 0; i <= last; ++i) (*to)[i] = from[i];
  *toLast = static_cast<std::int16_t>(last);
  return true;
}

// Deletes objects from the end of the array down to keepLast, so no remaining index shifts. The
// group node is removed while the object record can still name it.
void DropNetTemporaries(std::int16_t window, std::int32_t keepLast) {
  WindowRecord& w = gWindowRecords[window];
  while (*w.project.lastObject > keepLast) {
    const std::int32_t i = *w.project.lastObject;
    if (w.project.objects[i].groupNode >= 0) RemoveGroupNode(w.project.groupNodes, w.project.objects[i].groupNode);
    DeleteObject(window, i, 0);
    --*w.project.lastObject;
  }
}

std::int32_t NetPointCount(const ObjectRecord* o) {
  return controllines::NetLineControlled(o) ? o->controls[0].lastControlPoint + 1 : static_cast<std::int32_t>(LineObjectPoints(o).size());
}

// Lays rows across the lines at even spacing. Cross line c joins point c of each line in pick
// order; each is cut into s equal parts by its own length, and cut r of all the cross lines forms
// row r. Returns the object, or -1 after reporting the failure.
std::int32_t BuildControlNetAtIntervals(std::int16_t window, std::int32_t object, std::int32_t lastControl,
                                        std::int32_t* lastRow, bool closed, bool ring, std::int32_t lengthSegments,
                                        const std::vector<std::int32_t>& lines) {
  const std::int32_t n = lastControl + 1;
  std::vector<std::vector<ModelPoint>> cross(n);
  double total = 0;
  for (std::int32_t c = 0; c < n; ++c) {
    for (std::int32_t line : lines) {
      const std::vector<ModelPoint> pts = ControlLinePoints(controllines::NetObjectAt(window, line));
      // A line with fewer points than the net is wide repeats its last point.
      cross[c].push_back(pts[std::min<std::int32_t>(c, static_cast<std::int32_t>(pts.size()) - 1)]);
    }
    total += PolylineLength(cross[c].data(), static_cast<std::int32_t>(cross[c].size()), ring);
  }
  std::int32_t s = gCMeshDepthSegments;
  if (gCMeshParameters.depthMethod == 0) {
    // The mean cross length sets the number of parts: four cross lines totalling 1000 average 250,
    // and an interval of 30 gives 8.33, cut to 8. The negated test below also refuses a count that
    // is not a number.
    const double count = std::trunc(std::trunc(total / n) / gCMeshParameters.depthInterval);
    if (!(count <= 32500)) {
      ShowError(kNetMessages, 28);
      return -1;
    }
    s = count < 1 ? 1 : ClampToInteger<std::int32_t>(count);
  }
  if (s < 1) s = 1;
  // Limits the grid size, computed in double so that the product cannot overflow. With n = 100, s
  // = 319 gives 32426 and passes, while s = 320 gives 32527 and is refused.
  if (static_cast<double>(n + 1) * (s + 2) + 5 >= 32500) {
    ShowError(kNetMessages, 28);
    return -1;
  }
  // In a ring, row s would fall on row 0 again, so it is left out; an open net needs it as its far
  // edge.
  const std::int32_t rows = ring ? s : s + 1;
  std::vector<std::vector<ModelPoint>> grid(rows, std::vector<ModelPoint>(n));
  for (std::int32_t c = 0; c < n; ++c) {
    const std::vector<ModelPoint>& line = cross[c];
    const std::int32_t count = static_cast<std::int32_t>(line.size());
    const double length = PolylineLength(line.data(), count, ring);
    for (std::int32_t r = 0; r < rows; ++r) {
      // A cross line of almost no length puts its first point in every row. The last row of an
      // open net takes the end point itself instead of a computed one, so the edge meets the last
      // line exactly.
      ModelPoint p = line[0];
      if (length >= 0.0001)
        p = (!ring && r == s) ? line[count - 1] : PolylinePointAtLength(line.data(), count, ring, length * r / s);
      grid[r][c] = p;
    }
  }
  ObjectRecord* o = controllines::NetObjectAt(window, object);
  if (NewControlParameters(o) || GrowControlRecords(o, rows)) {
    ReportMemoryError(1090, 106);
    return -1;
  }
  for (std::int32_t r = 0; r < rows; ++r)
    if (!SetNetRow(&o->controls[r], grid[r], closed, lengthSegments)) return -1;
  o->lastControl = rows - 1;
  *lastRow = rows - 1;
  gCMeshInterpolatedRows = 1;
  return object;
}

}  // namespace

// Copies the first control record of source into a row of object, keeping its curve. Knots go
// along for types 1, 2 and 6 to 10, weights for 1 and 2 only, curve and control points for every
// type. On 0 the row may be partly filled, and BuildControlNet then discards the whole object.
std::int16_t CopyControlRecord(std::int16_t window, std::int32_t object, std::int32_t row, std::int16_t type,
                               std::int32_t source, std::int32_t lengthSegments) {
  const ControlRecord& from = controllines::NetObjectAt(window, source)->controls[0];
  ControlRecord* r = &controllines::NetObjectAt(window, object)->controls[row];
  if ((type == 1 || type == 2 || (type >= 6 && type <= 10)) &&
      !CopyNetArray(&r->knots, &r->lastKnot, from.knots, from.lastKnot, from.knotCapacity, GrowControlKnots, r, 109))
    return 0;
  if ((type == 1 || type == 2) && !CopyNetArray(&r->weights, &r->lastWeight, from.weights, from.lastWeight,
                                                from.weightCapacity, GrowControlWeights, r, 110))
    return 0;
  if (!CopyNetArray(&r->curvePoints, &r->lastCurvePoint, from.curvePoints, from.lastCurvePoint,
                    from.curvePointCapacity, GrowControlAuxPoints, r, 111) ||
      !CopyNetArray(&r->controlPoints, &r->lastControlPoint, from.controlPoints, from.lastControlPoint,
                    from.controlPointCapacity, GrowControlPoints, r, 112))
    return 0;
  r->curveType = type;
  r->closedFlag = from.closedFlag;
  r->degree = from.degree;
  r->pointCount = from.pointCount;
  r->smoothInterval = from.smoothInterval;
  r->meshWord = static_cast<std::int16_t>(std::min<std::int32_t>(lengthSegments, 32767));
  return 1;
}

// Creates the net object and fills its rows. Returns its index, -2 when no object could be set up,
// or -1 when a later step failed and the object was removed again. On entry lastRow holds the last
// pick index; on success it holds the last row.
std::int32_t BuildControlNet(std::int16_t window, std::int32_t lastControl, std::int32_t* lastRow, bool closed,
                             bool ring, std::int32_t lengthSegments, std::int32_t pointCount,
                             std::int32_t referencePick) {
  WindowRecord& w = gWindowRecords[window];
  PickList* list = w.pickList;
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(4, *w.project.lastObject);
    return -2;
  }
  const std::int32_t object = ++*w.project.lastObject;
  // A failed reservation has given the slot back itself.
  if (ReserveNewObjectArrays(window, object, 10, 10, 40, 20)) return -2;
  AddNewObjectToGroupTree(window);
  // Mode 1 gives one row per line, mode 0 cuts rows at even lengths across the lines, and mode 2
  // adds interpolated rows between neighbouring lines.
  std::int16_t rowMode = 1;
  if (gCMeshDepthOfNet == 1) {
    if (gCMeshDepthMethod == 0 || (gCMeshDepthMethod == 1 && !gCMeshPerSegment)) rowMode = 0;
    else if (gCMeshDepthMethod == 1) rowMode = 2;
  }
  const std::int32_t lastPick = *lastRow;
  std::vector<std::int32_t> lines;
  bool failed = false;
  for (std::int32_t i = 0; i <= lastPick && !failed; ++i) {
    std::int32_t line = list->entries[i].object;
    const std::int32_t count = NetPointCount(controllines::NetObjectAt(window, line));
    if (count < pointCount) {
      // Under option 0 a shorter line fails the build. The tool's own check catches only a later
      // line that is longer than those before it, so a later, shorter one gets as far as this
      // test.
      if (gCMeshLengthOfNet == 0) {
        failed = true;
        break;
      }
      const std::int32_t copy = DuplicateObject(window, line);
      if (copy < 0) {
        failed = true;
        break;
      }
      const bool controlled = controllines::NetLineControlled(controllines::NetObjectAt(window, copy));
      std::int32_t done = -1;
      if (gCMeshLengthOfNet == 1) done = PadLineWithExistingPoints(window, copy, count, pointCount, controlled);
      else if (gCMeshLengthOfNet == 2) done = ResampleLineEvenly(window, copy, count, pointCount, controlled);
      else done = ResampleLineLikeReference(window, copy, count, pointCount, list->entries[referencePick].object, true);
      if (done < 0) failed = true;
      // From here the copy stands in for the picked line, which keeps its own points.
      line = copy;
    }
    lines.push_back(line);
  }
  std::int32_t result = object;
  if (failed) {
    result = -1;
  } else if (rowMode == 0) {
    result = BuildControlNetAtIntervals(window, object, lastControl, lastRow, closed, ring, lengthSegments, lines);
  } else {
    const std::int32_t k = rowMode == 2 ? std::max<std::int16_t>(gCMeshDepthSegments, 1) : 1;
    // Each gap between lines holds k steps. Three lines with k = 4 give 4 * 2 + 1 = 9 rows when
    // open, and 4 * 3 = 12 in a ring, where the last gap leads back to row 0.
    const std::int32_t rows = k * (lastPick + (ring ? 1 : 0)) - (ring ? 1 : 0) + 1;
    ObjectRecord* o = controllines::NetObjectAt(window, object);
    if (NewControlParameters(o) || GrowControlRecords(o, rows)) {
      ReportMemoryError(1118, rows);
      result = -1;
    } else {
      o->lastControl = rows - 1;
      *lastRow = rows - 1;
      for (std::int32_t i = 0; i <= lastPick && result >= 0; ++i) {
        const ObjectRecord* line = controllines::NetObjectAt(window, lines[i]);
        ControlRecord* r = &controllines::NetObjectAt(window, object)->controls[i * k];
        if (controllines::NetLineControlled(line) && line->controls[0].curveType >= 0) {
          if (!CopyControlRecord(window, object, i * k, line->controls[0].curveType, lines[i], lengthSegments))
            result = -1;
        } else if (!SetNetRow(r, ControlLinePoints(line), closed, lengthSegments)) {
          result = -1;
        }
      }
      if (result >= 0 && rowMode == 2) {
        const std::int32_t gaps = lastPick + (ring ? 1 : 0);
        for (std::int32_t g = 0; g < gaps && result >= 0; ++g) {
          const ControlRecord& a = controllines::NetObjectAt(window, object)->controls[g * k];
          // The remainder closes the ring: with 12 rows and k = 4 the last gap runs from row 8 to
          // row 12 % 12 = 0. In an open net the index stays below rows and is unchanged.
          const ControlRecord& b = controllines::NetObjectAt(window, object)->controls[((g + 1) * k) % rows];
          // Only points that both rows have are interpolated. Rows a and b stay fixed while the
          // rows between them are written.
          const std::int32_t n = std::min(a.lastControlPoint, b.lastControlPoint) + 1;
          for (std::int32_t j = 1; j < k && result >= 0; ++j) {
            std::vector<ModelPoint> pts;
            for (std::int32_t c = 0; c < n; ++c) pts.push_back(NetLerp(a.controlPoints[c], b.controlPoints[c], double(j) / k));
            if (!SetNetRow(&controllines::NetObjectAt(window, object)->controls[g * k + j], pts, closed, lengthSegments)) result = -1;
          }
        }
        gCMeshInterpolatedRows = 1;
      }
    }
  }
  // The rows now own their points, so the copies can go. They must go before the cleanup below,
  // which gives back the net's slot only when it is the last object.
  DropNetTemporaries(window, object);
  if (result < 0) {
    ObjectRecord* o = controllines::NetObjectAt(window, object);
    RemoveGroupNode(w.project.groupNodes, o->groupNode);
    DeleteObject(window, object, 0);
    if (*w.project.lastObject == object) --*w.project.lastObject;
  }
  return result;
}

// Must run before the net is built: the interval build and FinishCMeshSides read these parameters,
// not the options.
void FillCMeshParametersFromOptions() {
  gCMeshParameters.adjust = gCMeshParameters.adjustCopy = gCMeshAdjustToNewParameters;
  gCMeshParameters.depthMethod = gCMeshDepthMethod;
  gCMeshParameters.depthSegments = gCMeshDepthSegments;
  gCMeshParameters.perSegment = gCMeshPerSegment;
  gCMeshParameters.roundRatio = gCMeshRoundRatio;
  gCMeshParameters.lengthMethod = gCMeshLengthMethod;
  gCMeshParameters.depthInterval = gCMeshDepthInterval;
  gCMeshParameters.roundedEnds = gCMeshRoundEnds;
  gCMeshParameters.twoSided = gCMeshTwoSided;
  gCMeshParameters.triangulate = gCMeshTriangulate;
  gCMeshParameters.objectType = gCMeshObjectType;
}

// Turns a mean line length into a segment count of at least 1: length 100 at interval 30 gives 3,
// length 10 gives 1. Returns -1 once the message is shown. The caller has already refused
// intervals below 0.0001, so the division is sound.
std::int32_t CMeshLengthSegmentsAtIntervals(double meanLength) {
  const double count = std::trunc(meanLength / gCMeshLengthInterval);
  if (!(count <= 32500)) {
    ShowError(kNetMessages, 28);
    return -1;
  }
  return count < 1 ? 1 : ClampToInteger<std::int32_t>(count);
}

// Treats the mesh as a solid for type 2, and for types 1 and 3 when the lines are closed. A solid
// has its faces oriented if that option is on; any other mesh gets reversed faces when two-sided
// is set. On 0 the flags word is left as it was.
std::int16_t FinishCMeshSides(std::int16_t window, std::int32_t object, bool closed) {
  const std::uint8_t type = gCMeshParameters.objectType;
  const bool solid = type == 2 || (closed && (type == 1 || type == 3));
  ObjectRecord* o = controllines::NetObjectAt(window, object);
  if (solid) {
    if (gCMeshAdjustDirection && OrientSolidFaces(window, o) == 1) ReverseObjectDirection(object, o);
  } else if (gCMeshParameters.twoSided && AddReversedFaces(o) < 0) {
    ShowError(kNetMessages, 22);
    return 0;
  }
  o->flagsWord = solid ? 201 : 1;
  return 1;
}

// Runs the whole command inside a loop that executes once, so each break reaches the shared
// cleanup at the end. Returns the new object, or -1 on failure. Two or more existing picks are
// used as they are; with fewer, the list is cleared and two are asked for.
std::int32_t CreateCMeshTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t) {
  WindowRecord& w = gWindowRecords[window];
  PickList* list = w.pickList;
  const bool prePicked = list->last >= 1;
  if (w.window) SetPort(w.window);
  std::int16_t message = 0;
  std::int32_t object = -1;
  do {
    if (!prePicked) {
      if (list->last >= 0) ClearPickList(window, list, 1);
      if (PickTwoOperands(window, h, v, kPickObject) != 1 || list->last < 1) {
        message = 7;
        break;
      }
    }
    // The sort's callback takes no list, so it finds it through this global, which is set only for
    // the sort. The sorted order becomes the order of the rows.
    gPartitionPickList = list;
    QuickSortRange(0, list->last, PartitionPickListByOrder);
    gPartitionPickList = nullptr;
    bool closed = false;
    std::int32_t largest = 0, reference = 0;
    for (std::int32_t i = 0; i <= list->last && !message; ++i) {
      const PickEntry& e = list->entries[i];
      if (!IsObjectPick(e.kind) || e.object < 0 || e.object > *w.project.lastObject) {
        message = 8;
        break;
      }
      const ObjectRecord* o = controllines::NetObjectAt(window, e.object);
      if (o->lastFace != 0 || o->lastOutline != 0 || SegmentMateState(o) != 0 || o->lastSegment != o->lastPoint) {
        message = 9;
        break;
      }
      const bool c = controllines::NetLineClosed(o);
      if (i == 0) closed = c;
      else if (c != closed) message = 11;
      const std::int32_t count = NetPointCount(o);
      if (i == 0) {
        largest = count;
      } else if (count > largest) {
        if (gCMeshLengthOfNet == 0) message = 10;
        largest = count, reference = i;
      }
    }
    if (message) break;
    // Both intervals are checked whichever methods are chosen. Written as negated tests, they also
    // refuse a value that is not a number.
    if (!(gCMeshLengthInterval >= 0.0001) || !(gCMeshDepthInterval >= 0.0001)) {
      message = 28;
      break;
    }
    FillCMeshParametersFromOptions();
    // Cleared for each run, because the net builders only ever set this flag to 1.
    gCMeshInterpolatedRows = 0;
    gCMeshRowsAtControlLines = 0;
    SpinBusyCursor(0);
    std::int32_t lengthSegments = gCMeshLengthSegments;
    if (gCMeshLengthMethod == 0) {
      double total = 0;
      for (std::int32_t i = 0; i <= list->last; ++i) total += LineLength(controllines::NetObjectAt(window, list->entries[i].object));
      lengthSegments = CMeshLengthSegmentsAtIntervals(total / (list->last + 1));
      // The message was already shown, so message stays 0 and the -1 in object is returned.
      if (lengthSegments < 0) break;
    } else if (gCMeshLengthMethod == 2) {
      // One segment per gap between points: five points give 5 segments when closed and 4 when
      // open.
      lengthSegments = closed ? largest : largest - 1;
    }
    const bool ring = gCMeshObjectType == 3;
    std::int32_t lastRow = list->last;
    object = BuildControlNet(window, largest - 1, &lastRow, closed, ring, lengthSegments, largest, reference);
    if (object < 0) {
      message = 20;
      break;
    }
    if (!DeriveCMesh(window, object, lastRow, ring, largest - 1, closed, lengthSegments, false, 0, lastRow, false,
                     false)) {
      object = -1;
      message = 21;
      break;
    }
    if (gCMeshInterface == 1 && !FinishCMeshSides(window, object, closed)) {
      // The message was shown; the mesh stays one-sided.
    }
    ObjectRecord* o = controllines::NetObjectAt(window, object);
    if (gCMeshInterface != 1) o->flagsWord = 1;
    SetObjectAttributeShort(o, w.colorTable ? w.colorTable->currentColor : 1, kTagColor);
    SetToActiveLayer(window, object);
    StoreControlParameters(o, false);
    o->controlParameters->meshOption1 = gCMeshParameters.depthSegments;
    SetControlRecordsWord(o, static_cast<std::int16_t>(std::min<std::int32_t>(lengthSegments, 32767)));
    DrawNewObjectInViews(window, object);
    RecordUndoStep(window, 0, object);
    // The operands are reached through the pick list, so this has to come before the list is
    // cleared.
    for (std::int32_t i = 0; i <= list->last; ++i) ApplyOperandStatus(window, list->entries[i].object);
    if (prePicked) RecordSelectionIntoLastStep(window);
    ClearPickList(window, list, 1);
    // With interface 0 the user edits the mesh first, and its sides are finished only afterwards;
    // interface 1 finished them above.
    if (gCMeshInterface == 0) {
      gControlMeshEditActive = 1;
      ShowActiveToolTitle();
      const CMeshEdit edit{window, object, lastRow, ring, largest - 1, closed, lengthSegments};
      if (!EditCMeshInteractively(edit)) ShowError(kNetMessages, 23);
      gControlMeshEditActive = 0;
      ShowActiveToolTitle();
      FinishCMeshSides(window, object, closed);
    }
    // Comes last because the control records are the rows that the steps above work on.
    if (gCMeshPlain) FreeControlRecords(controllines::NetObjectAt(window, object));
  } while (false);
  if (message) ShowError(kNetMessages, message);
  // Failed runs arrive here with their picks still listed, including those made before the tool
  // started.
  if (list->last >= 0) ClearPickList(window, list, 1);
  SpinBusyCursor(2);
  return message ? -1 : object;
}
