/*
 * Turns a drawn line into the object the generation mode asks for, or inserts it into an existing
 * object. GenerateFromShape readies the picked face for the insert modes, tracks the drawing and
 * hands the points to GenerateFromInputLine, which builds the result and draws it. Where the
 * drawing belongs on a face or on a plane through its own points, plane 3 of the window is swapped
 * for the time of the build and put back afterwards. Object indexes are the results, and a
 * negative one means that nothing was made.
 */
#include "tools/generate/shapegeneration.h"

#include "base/busy.h"
#include "base/errors.h"
#include "input/lineinput.h"
#include "input/picking.h"
#include "input/shapeinput.h"
#include "input/snapping.h"
#include "input/toolinput.h"
#include "model/compaction.h"
#include "model/groups.h"
#include "model/heights.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/windows.h"
#include "tools/generate/derivatives.h"
#include "tools/generate/graphicheight.h"
#include "tools/generate/insertsegment.h"
#include "tools/generate/openings.h"
#include "tools/generate/sourceshapes.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "views/objectdraw.h"
#include "views/planepoint.h"
#include "views/planes.h"
#include "views/viewstate.h"

std::int32_t gInsertToolSegment = -1;

namespace {

// Mode 208 is not among them: it inserts too, but runs without the picked face, the plane change
// and the object backup tied to this test.
bool GenerationInsertsIntoFace(std::int16_t mode) { return mode == 203 || mode == 204 || mode == 207 || mode == 209; }

// The node number is read from the object's own record, so the group node has to go before the
// object is deleted.
void GenerationRemove(std::int16_t window, std::int32_t index, std::int16_t erase) {
  ProjectModel& project = gWindowRecords[window].project;
  RemoveGroupNode(project.groupNodes, project.objects[index].groupNode);
  DeleteObject(window, index, erase);
}

}  // namespace

// Each save needs one RestoreArbitraryPlane with the same buffer and code. A second save into that
// buffer would replace the kept plane by the face plane. The active plane is only noted here; the
// caller switches it.
void SaveArbitraryPlaneForFaceInput(WindowRecord* w, ReferencePlane* buffer, std::int16_t* activeCode) {
  *buffer = w->planes[3];
  w->planes[3] = gSnapFacePlane;
  *activeCode = w->activePlane;
}

// The plane and the active code come back first, then the axis lines, frame and view matrices that
// still stem from the temporary plane are rebuilt.
void RestoreArbitraryPlane(std::int16_t window, const ReferencePlane* buffer, std::int16_t activeCode) {
  WindowRecord& w = gWindowRecords[window];
  w.planes[3] = *buffer;
  w.activePlane = activeCode;
  ProjectAxisLines(window, w.planes[3].axes);
  ComputePlaneFrame(&w.planes[3]);
  BuildViewMatrices(&w);
}

// The undo count is raised here but not reset at the start, so the caller zeroes it first, as
// GenerateFromShape does. A failed build still returns 1, with made negative.
std::int16_t GenerateFromInputLine(std::int16_t window, PointPairList* linePtr, std::int32_t closed, std::int32_t h,
                                   std::int32_t v, std::int16_t faceKind, std::int16_t wellFormed,
                                   std::int16_t prepicked, std::int32_t* made) {
  PointPairList& line = *linePtr;
  const std::int16_t mode = gShapeGenerationMode;
  const bool insert = GenerationInsertsIntoFace(mode);
  WindowRecord* w = &gWindowRecords[window];
  std::int16_t answer = 1;
  std::int32_t result = -1;
  {
    // Nonzero when the height is to be dragged once the object exists; modes 200, 205 and 209 are
    // excluded.
    const std::int16_t pending =
        gHeightInputMode == 1 && mode != 200 && mode != 205 && mode != 209 ? mode : 0;
    // A dragged height needs a starting value: thicknesses of 20 and 30 give 2 * (20 + 30) = 100.
    // Otherwise the current height is final.
    const double height = pending ? 2 * (gEnclosureTopThickness + gEnclosureBaseThickness) : gCurrentHeight;
    bool facePlane = false, nestedPlane = false;
    ReferencePlane savedArbitrary{};
    std::int16_t savedActive = w->activePlane;
    if (mode == 200 || mode == 201 || mode == 202 || mode == 205 || mode == 206) {
      // The plane of a snapped face wins over a plane through the drawn points, which needs three
      // of them, hence last >= 2.
      if (gSnapFacePlaneSet) {
        SaveArbitraryPlaneForFaceInput(w, &savedArbitrary, &savedActive);
        facePlane = true;
      } else if (gExtrusionDirection == 1 && line.last >= 2) {
        SaveReferencePlanesNested(window);
        AxisLineRecord axes[3]{};
        BuildPlaneAxes(axes, &line.points[1], &line.points[0], &line.points[2]);
        for (int i = 0; i < 3; ++i) w->planes[3].axes[i] = axes[i];
        ComputePlaneFrame(&w->planes[3]);
        nestedPlane = true;
      }
      if (facePlane || nestedPlane) {
        w->inputPlane = w->activePlane = 3;
        w->arbitraryPlaneFlag = 1;
        BuildViewMatrices(w);
      }
    }
    // Clearing both flags makes a second call do nothing. The default case may restore early, and
    // the common exit calls this again.
    auto restorePlanes = [&] {
      if (facePlane) RestoreArbitraryPlane(window, &savedArbitrary, savedActive);
      if (nestedPlane) RestoreReferencePlanesNested(window);
      facePlane = nestedPlane = false;
    };
    const std::int32_t closedFlag = closed;
    if (insert) ClearPreHighlight(window, 1);
    switch (mode) {
      case 200:
        result = BuildShapeFromInputLine(window, &line, &closedFlag, 1);
        if (result >= 0) ++gUndoStepCount;
        break;
      case 205:
        result = BuildEnclosureShapeFromInputLine(window, &line, &closedFlag, 1);
        if (result >= 0) ++gUndoStepCount;
        break;
      case 208:
        result = InsertPointOrSegment(window, line.points, line.last, static_cast<std::int16_t>(closed));
        break;
      case 203:
      case 204:
      case 207:
      case 209:
        result = InsertShapeIntoFace(window, line.points, line.last, static_cast<std::int16_t>(closed), faceKind,
                                     wellFormed, static_cast<std::int16_t>(mode == 203 ? 0 : mode == 204 ? 1 : mode == 207 ? 2 : 3),
                                     prepicked);
        break;
      default: {
        // The drawn shape is only a base here: it is built without an undo step, handed to
        // BuildDerivativeObject and then removed, whether or not that call succeeded.
        const std::int32_t shape = mode == 206 ? BuildEnclosureShapeFromInputLine(window, &line, &closedFlag, 0)
                                               : BuildShapeFromInputLine(window, &line, &closedFlag, 0);
        if (shape < 0) break;
        // Drawn on a face but rising along the reference plane's normal.
        if (facePlane && gExtrusionDirection == 0) restorePlanes();
        result = BuildDerivativeObject(window, mode, shape, height, 0, 1, mode == 206 ? 1 : 0, 1, 1);
        GenerationRemove(window, shape, 1);
        if (result >= 0) ++gUndoStepCount;
        if (result >= 0 && pending) {
          double dragged = height;
          // A cancelled drag takes back the object, its undo step and the count, and is the one
          // case in which this function returns 0.
          if (AdjustGeneratedHeight(window, result, h, v, &dragged, mode) != 0) {
            GenerationRemove(window, result, 1);
            DiscardLastUndoStep(window);
            gUndoStepCount = 0;
            result = -1;
            answer = 0;
          }
        }
        break;
      }
    }
    restorePlanes();
    w = &gWindowRecords[window];
    if (result >= 0) {
      if (insert || mode == 208)
        RedrawObjectInViews(window, result, 2);
      else
        DrawNewObjectInViews(window, result);
      *w->modified = 1;
    }
    // The backup goes whether or not the insertion worked, so nothing after this point can rely on
    // it.
    if (insert) DiscardObjectBackup();
  }
  *made = result;
  return answer;
}

std::int16_t GenerateFromShape(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t toolId) {
  WindowRecord* w = &gWindowRecords[window];
  const std::int16_t mode = gShapeGenerationMode;
  const bool insert = GenerationInsertsIntoFace(mode);
  std::int16_t prepicked = 1, savedCode = w->activePlane, faceKind = 1, wellFormed = 0;
  gUndoStepCount = 0;
  if (insert) {
    // An insertion needs exactly one picked entity, and it must be a face (kind 3). With none
    // picked, the click may pick the face itself; prepicked = 0 then marks a pick that has to be
    // cleared again at the end.
    PickList* list = w->pickList;
    if (list->last < 0) {
      if (gPickFaceMethod == 0) {
        ShowError(kInsertMessages, 1);
        return 0;
      }
      Point local = WindowLocalPoint(window, h, v);
      if (!PickEntityAtPoint(window, 3, &local, -1) || w->pickList->last < 0) return 0;
      prepicked = 0;
      list = w->pickList;
    }
    if (list->last > 0) {
      ShowError(kInsertMessages, 2);
      return 0;
    }
    if (list->entries[0].kind != 3) {
      ShowError(kInsertMessages, 3);
      return 0;
    }
    const ObjectRecord& o = w->project.objects[list->entries[0].object];
    if (!SetPlaneToPickedFace(window, list->entries[0].object, o.faces[list->entries[0].subEntity].firstOutline, mode,
                              &savedCode, &faceKind, &wellFormed)) {
      if (!prepicked) ClearPickList(window, w->pickList, 1);
      return 0;
    }
    // The click once more, now on the face's plane.
    gLastCursorPoint = Point{h + 1, v + 1};
    TrackCursorPoint(window, h, v, 1, nullptr, nullptr, nullptr);
  }
  PointPairList line{-1, 0, nullptr, nullptr};
  std::int32_t startDouble = 0, closed = 0;
  std::int16_t done = 0;
  // Tools 250 to 254 report themselves whether the line is closed; the line of any other tool
  // counts as closed.
  if (toolId >= 250 && toolId <= 254) {
    done = TrackShapeInput(window, h, v, &line, &startDouble, &closed, 0, 1);
  } else {
    done = TrackClosedShapeInput(window, h, v, &line, nullptr, nullptr);
    closed = 1;
  }
  w = &gWindowRecords[window];
  std::int16_t answer = 1;
  std::int32_t result = -1;
  // Finished input without a point still returns 1 with nothing made.
  if (done && line.last >= 0)
    answer = GenerateFromInputLine(window, &line, closed, h, v, faceKind, wellFormed, prepicked, &result);
  else if (!done)
    answer = 0;
  // The planes were changed before the drawing began, so they go back after cancelled input as
  // well. The last argument of ClearPickList is 1 only when no object resulted.
  if (insert) {
    RestoreReferencePlanes(window, savedCode);
    if (!prepicked) ClearPickList(window, w->pickList, !(done && result >= 0));
  }
  FreePointPairArrays(&line);
  return answer;
}
