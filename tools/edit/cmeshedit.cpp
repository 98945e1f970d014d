/*
 * Rebuilds a controlled mesh from its net and lets the user drag the net in the window.
 * EditCMeshTool checks the pick, RebuildCMesh chooses the parameters, derives the mesh and stores
 * what was used, and EditCMeshInteractively then loops over hit test, drag and a new derivation of
 * the touched rows. Drawing and hit testing of the net work from gNetScreenGrid, so
 * ProjectControlNet must follow each change of the control points. The net is drawn in XOR mode:
 * it is erased by drawing it again from the same window points, so erasing comes before
 * projecting.
 */
#include "tools/edit/cmeshedit.h"

#include "input/toolinput.h"
#include "tools/edit/ccurveedit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/cmesh.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/readout.h"
#include "model/snapsettings.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/windows.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "toolbox/windows.h"
#include "tools/edit/cmeshcreate.h"
#include "tools/edit/cmeshderive.h"
#include "tools/edit/curvedraw.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "ui/toolprompts.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kEditMeshMessages = 140;
// In window pixels and compared with a strict less-than: a point 4 away is hit, one 5 away is not.
constexpr std::int32_t kNetAperture = 5;
constexpr std::int16_t kNetDragStep = 13;
// Bit numbers in the key map. The watched key mask takes them less 32, which makes them bits 0, 2
// and 3.
constexpr int kNetShiftKey = 32, kNetOptionKey = 34, kNetControlKey = 35;

// Eight keys to a byte, lowest bit first: key 35 is bit 3 of byte 4.
bool NetKeyDown(const KeyMap keys, int bit) { return (keys[bit >> 3] >> (bit & 7)) & 1; }

ObjectRecord* EditObjectAt(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// One row of window points per control record.
std::vector<std::vector<Point>> gNetScreenGrid;

// Projects a copy, because the conversion takes a pointer it could write through.
Point NetProject(std::int16_t window, const ModelPoint& p) {
  ModelPoint q = p;
  Point w{};
  WorldToWindowPoint(window, &q, &w);
  return w;
}

// The states run through the whole editor: 0 a control point, 1 a row segment, 2 a column segment,
// 3 a whole row, 4 a whole column, 5 the inner points of all rows, 6 a row to be smoothed again, 7
// and 8 a point or segment of the mesh itself. Outside that range there is no cursor.
std::int16_t NetCursor(std::int16_t state) {
  static const std::int16_t cursors[] = {1, 20, 21, 18, 19, 16, 17, 17, 17};
  return state >= 0 && state <= 8 ? static_cast<std::int16_t>(3000 + cursors[state]) : 0;
}

void DrawNetPolyline(const std::vector<Point>& pts, bool closed) {
  if (pts.empty()) return;
  HookMoveTo(pts[0].h, pts[0].v);
  for (std::size_t i = 1; i < pts.size(); ++i) HookLineTo(pts[i].h, pts[i].v);
  // With two points the closing line would retrace the only segment, and in XOR mode that would
  // wipe it out.
  if (closed && pts.size() > 2) HookLineTo(pts[0].h, pts[0].v);
}

// Every row and column of the net from the stored window points.
void DrawControlNet(std::int16_t window, bool closed, bool ring) {
  // Since nothing is drawn while the controls are hidden, the erasing calls must be skipped as
  // well, and this one test does both.
  if (gMeshHideControls) return;
  BeginFeedbackDrawing(window);
  PenSize(2, 2);
  for (const std::vector<Point>& row : gNetScreenGrid) DrawNetPolyline(row, closed);
  // The first row sets the number of columns; a shorter row is left out of the columns it does not
  // reach.
  const std::size_t columns = gNetScreenGrid.empty() ? 0 : gNetScreenGrid[0].size();
  for (std::size_t c = 0; c < columns; ++c) {
    std::vector<Point> column;
    for (const std::vector<Point>& row : gNetScreenGrid)
      if (c < row.size()) column.push_back(row[c]);
    DrawNetPolyline(column, ring);
  }
  EndFeedbackDrawing();
}

// The rows and columns of the net that meet the range of rows and of columns (a range
// whose last is below its first wraps round), each with the segments leading into it,
// so that a drag erases and draws again only what it moves. Every segment is one of
// DrawControlNet's, drawn once.
void DrawControlNetPart(std::int16_t window, bool closed, bool ring, std::int32_t firstRow, std::int32_t lastRow,
                        std::int32_t firstColumn, std::int32_t lastColumn) {
  if (gMeshHideControls) return;
  // Segment 5 to 0 of a closed row of six arrives as first 5, last 0, and then 5 and 0 are inside
  // while 1 to 4 are not.
  auto within = [](std::int32_t x, std::int32_t first, std::int32_t last) {
    return first <= last ? x >= first && x <= last : x >= first || x <= last;
  };
  auto touched = [&](std::int32_t r, std::int32_t c) {
    return within(r, firstRow, lastRow) && within(c, firstColumn, lastColumn);
  };
  auto segment = [](const Point& a, const Point& b) {
    HookMoveTo(a.h, a.v);
    HookLineTo(b.h, b.v);
  };
  BeginFeedbackDrawing(window);
  PenSize(2, 2);
  const auto rows = static_cast<std::int32_t>(gNetScreenGrid.size());
  for (std::int32_t r = 0; r < rows; ++r) {
    const std::vector<Point>& row = gNetScreenGrid[static_cast<std::size_t>(r)];
    const auto n = static_cast<std::int32_t>(row.size());
    for (std::int32_t c = 0; c < n; ++c) {
      const std::int32_t next = c + 1 < n ? c + 1 : (closed && n > 2 ? 0 : -1);
      // One moving end is enough to move the segment. The same ranges must be passed for erasing
      // and for drawing, or some segments would be left behind.
      if (next >= 0 && (touched(r, c) || touched(r, next)))
        segment(row[static_cast<std::size_t>(c)], row[static_cast<std::size_t>(next)]);
    }
  }
  const std::size_t columns = gNetScreenGrid.empty() ? 0 : gNetScreenGrid[0].size();
  for (std::size_t c = 0; c < columns; ++c) {
    // A column runs through the rows that have its point, as DrawControlNet joins them.
    std::vector<std::int32_t> through;
    for (std::int32_t r = 0; r < rows; ++r)
      if (c < gNetScreenGrid[static_cast<std::size_t>(r)].size()) through.push_back(r);
    const auto k = static_cast<std::int32_t>(through.size());
    const auto column = static_cast<std::int32_t>(c);
    for (std::int32_t i = 0; i < k; ++i) {
      // The same condition as for the rows: two rows in a ring get no closing segment, which would
      // cancel the first.
      const std::int32_t j = i + 1 < k ? i + 1 : (ring && k > 2 ? 0 : -1);
      if (j < 0) continue;
      const std::int32_t a = through[static_cast<std::size_t>(i)], b = through[static_cast<std::size_t>(j)];
      if (touched(a, column) || touched(b, column))
        segment(gNetScreenGrid[static_cast<std::size_t>(a)][c], gNetScreenGrid[static_cast<std::size_t>(b)][c]);
    }
  }
  EndFeedbackDrawing();
}

UpdateCallback gNetPreviousUpdate = nullptr;
// Points to the caller's structure, so it may be set only while the interactive edit runs.
const CMeshEdit* gNetEdit = nullptr;

// Without an edit under way the redraw goes to the earlier callback unchanged.
void CMeshEditRedrawHook(WindowPtr window) {
  if (!gNetEdit) {
    if (gNetPreviousUpdate) gNetPreviousUpdate(window);
    return;
  }
  // The drawing function captures nothing and therefore reads the edit from the global. It
  // projects the net anew, so that the lines fit the view as it now stands.
  UpdateWithFeedback(window, gNetPreviousUpdate, gNetEdit->window, [] {
    if (!gNetEdit) return;
    ProjectControlNet(gNetEdit->window, gNetEdit->object);
    DrawControlNet(gNetEdit->window, gNetEdit->closed, gNetEdit->ring);
  });
}

// A miss returns a distance beyond the aperture, so callers can simply compare it with the best so
// far.
double NetSegmentDistance(std::int32_t h, std::int32_t v, const Point& a, const Point& b) {
  double fx, fy, d;
  if (!ProjectPointOnSegment2D(h, v, a.h, a.v, b.h, b.v, kNetAperture, &fx, &fy, &d)) return 1e9;
  return d;
}

// With the controls hidden: a point of the mesh under the cursor (state 7, the first one
// found), else the nearest segment along a mesh row (state 8); `point` gets the mesh point
// (the segment's first). The rows are laid out as the derivation lays them: each has the
// length segment count + 1 points, one fewer when the rows are closed (the closing segment
// runs back to the first).
std::int16_t HitTestMeshItself(std::int16_t window, std::int32_t object, bool closed, std::int32_t h, std::int32_t v,
                               std::int32_t* point) {
  const ObjectRecord* o = EditObjectAt(window, object);
  const ProjectionRecord* projection = CachedProjection(window, object);
  // Without a cached projection there are no window points to test against, and nothing is hit.
  if (!projection || !projection->points || !o->controls || o->lastControl < 0) return -1;
  // The projection and the object are indexed together, so the smaller of the two ends bounds
  // both.
  const std::int32_t last = std::min(o->lastPoint, projection->lastPoint);
  // Window coordinates lie in pairs: point p has h at 2p and v at 2p + 1.
  auto at = [&](std::int32_t p) { return Point{static_cast<std::int16_t>(projection->points[2 * p]),
                                               static_cast<std::int16_t>(projection->points[2 * p + 1])}; };
  for (std::int32_t p = 0; p <= last; ++p) {
    const Point q = at(p);
    if (std::abs(h - q.h) < kNetAperture && std::abs(v - q.v) < kNetAperture) {
      *point = p;
      return 7;
    }
  }
  // Must agree with the row width of the derivation: 10 length segments give 11 points in an open
  // row and 10 in a closed one.
  const std::int32_t width = o->controls[0].meshWord + (closed ? 0 : 1);
  if (width < 2) return -1;
  double best = kNetAperture;
  std::int16_t state = -1;
  // Only complete rows are tested, so no segment reaches past the last projected point.
  for (std::int32_t first = 0; first + width - 1 <= last; first += width)
    for (std::int32_t c = 0; c < (closed ? width : width - 1); ++c) {
      const std::int32_t a = first + c, b = first + (c + 1) % width;
      const double d = NetSegmentDistance(h, v, at(a), at(b));
      if (d < best) best = d, state = 8, *point = a;
    }
  return state;
}

}  // namespace

// Builds the whole grid afresh from the control points. A memory failure is returned as -2, and
// the editor does not start without a grid.
std::int16_t ProjectControlNet(std::int16_t window, std::int32_t object) {
  const ObjectRecord* o = EditObjectAt(window, object);
  try {
    gNetScreenGrid.assign(static_cast<std::size_t>(std::max<std::int32_t>(o->lastControl + 1, 0)), {});
    for (std::int32_t r = 0; r <= o->lastControl; ++r) {
      const ControlRecord& rec = o->controls[r];
      for (std::int32_t c = 0; c <= rec.lastControlPoint && c < rec.controlPointCapacity; ++c)
        gNetScreenGrid[r].push_back(NetProject(window, rec.controlPoints[c]));
    }
  } catch (const std::bad_alloc&) {
    return -2;
  }
  return 0;
}

// The swap gives the memory back, which clearing the vector would not.
void FreeNetScreenGrid() { std::vector<std::vector<Point>>().swap(gNetScreenGrid); }

// A place outside the grid answers with a point far outside the window, so it cannot be mistaken
// for a handle.
Point NetScreenPoint(std::int32_t row, std::int32_t column) {
  if (row < 0 || row >= static_cast<std::int32_t>(gNetScreenGrid.size()) || column < 0 ||
      column >= static_cast<std::int32_t>(gNetScreenGrid[row].size()))
    return Point{-10000, -10000};
  return gNetScreenGrid[row][column];
}

// Points win over row segments and those over column segments, so a handle stays reachable where
// lines cross it. The modifier keys then turn the hit into a wider action. Both indexes are -1
// when nothing is hit.
std::int16_t HitTestControlNet(std::int16_t window, std::int32_t object, std::int32_t lastRow, std::int32_t,
                               bool closed, bool ring, std::int32_t* row, std::int32_t* column, std::int32_t h,
                               std::int32_t v, const KeyMap keys, std::int16_t previous) {
  const win32::RECT& rect = gWindowRecords[window].drawingRect;
  std::int16_t state = -1;
  *row = *column = -1;
  // The arrow comes back only when the cursor leaves a handle, not on each move outside the
  // drawing area.
  if (h < rect.left || h >= rect.right || v < rect.top || v >= rect.bottom) {
    if (previous != -1) SetCursorKind(kArrowCursorKind);
    return -1;
  }
  // In this mode the column receives the index of a mesh point and the row stays -1; the editor
  // finds the row from it later.
  if (gMeshHideControls) {
    // The net is not shown: the mesh's own points, then its row segments, are the handles.
    state = HitTestMeshItself(window, object, closed, h, v, column);
    if (state != previous) ShowEditActionState(state, state >= 0 ? NetCursor(state) : 0);
    return state;
  }
  const std::int32_t rows = std::min<std::int32_t>(lastRow + 1, static_cast<std::int32_t>(gNetScreenGrid.size()));
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t c = 0; c < static_cast<std::int32_t>(gNetScreenGrid[r].size()); ++c) {
      const Point& p = gNetScreenGrid[r][c];
      if (std::abs(h - p.h) < kNetAperture && std::abs(v - p.v) < kNetAperture) {
        state = 0, *row = r, *column = c;
        break;  // first in the row, last over the rows
      }
    }
  if (state < 0) {
    double best = kNetAperture;
    for (std::int32_t r = 0; r < rows; ++r) {
      const std::int32_t n = static_cast<std::int32_t>(gNetScreenGrid[r].size());
      // A closed row has one more segment, from its last point to its first, and column n - 1
      // stands for it.
      for (std::int32_t c = 0; c < (closed ? n : n - 1); ++c) {
        const double d = NetSegmentDistance(h, v, gNetScreenGrid[r][c], gNetScreenGrid[r][(c + 1) % n]);
        if (d < best) best = d, state = 1, *row = r, *column = c;
      }
    }
    if (state < 0) {
      for (std::int32_t r = 0; r < (ring ? rows : rows - 1); ++r) {
        const std::int32_t next = (r + 1) % rows;
        // Two neighbouring rows are compared only over the columns both have.
        const std::int32_t n = std::min(gNetScreenGrid[r].size(), gNetScreenGrid[next].size());
        for (std::int32_t c = 0; c < n; ++c) {
          const double d = NetSegmentDistance(h, v, gNetScreenGrid[r][c], gNetScreenGrid[next][c]);
          if (d < best) best = d, state = 2, *row = r, *column = c;
        }
      }
    }
  }
  const bool ctrl = NetKeyDown(keys, kNetControlKey);
  const bool option = NetKeyDown(keys, kNetOptionKey);
  const bool shift = NetKeyDown(keys, kNetShiftKey);
  if (state >= 0) {
    // Control comes before option and option before shift. Control on a column segment takes the
    // whole column, on a point or row segment the whole row; shift does nothing on a column
    // segment.
    if (ctrl) state = state == 2 ? 4 : 3;
    else if (option) state = 5;
    else if (shift && state <= 1) state = 6;
  }
  // Prompt and cursor are touched only when the state changes.
  if (state != previous) ShowEditActionState(state, state >= 0 ? NetCursor(state) : 0);
  return state;
}

// Compares squared distances in model space, which order the rows just as the distances would. On
// a tie the earlier row stays.
std::int32_t NearestControlLine(std::int16_t window, std::int32_t object, std::int32_t meshPoint) {
  const ObjectRecord* o = EditObjectAt(window, object);
  if (meshPoint < 0 || meshPoint > o->lastPoint || o->lastControl < 0) return -1;
  const ModelPoint& m = o->points[meshPoint];
  double best = 1e300;
  std::int32_t row = -1;
  for (std::int32_t r = 0; r <= o->lastControl; ++r)
    for (std::int32_t c = 0; c <= o->controls[r].lastControlPoint; ++c) {
      const ModelPoint& p = o->controls[r].controlPoints[c];
      const double d = (p.x - m.x) * (p.x - m.x) + (p.y - m.y) * (p.y - m.y) + (p.z - m.z) * (p.z - m.z);
      if (d < best) best = d, row = r;
    }
  return row;
}

std::int16_t SnapToNeighbourControlPoint(ModelPoint* point, std::int16_t window, std::int32_t object,
                                         std::int32_t row, std::int32_t column, bool ring, bool closed) {
  const ObjectRecord* o = EditObjectAt(window, object);
  const std::int32_t rows = o->lastControl + 1;
  // The tolerance is applied to window distances, so what counts as near depends on the view.
  const double tolerance = ObjectSnapTolerance(gWindowRecords[window]);
  const Point at = NetProject(window, *point);
  auto tryPoint = [&](std::int32_t r, std::int32_t c) {
    if (r < 0 || r >= rows) return false;
    const ControlRecord& rec = o->controls[r];
    // In a ring or closed row with few points the wrapped neighbour can be the dragged point
    // itself, which must not attract itself.
    if (c < 0 || c > rec.lastControlPoint || (r == row && c == column)) return false;
    const Point q = NetProject(window, rec.controlPoints[c]);
    if (std::hypot(double(q.h - at.h), double(q.v - at.v)) > tolerance) return false;
    *point = rec.controlPoints[c];
    return true;
  };
  const std::int32_t n = o->controls[row].lastControlPoint + 1;
  // In a ring of 4 rows the neighbour above row 0 is (0 - 1 + 4) % 4 = 3. Without a ring it is -1,
  // which tryPoint refuses.
  const std::int32_t up = ring ? (row - 1 + rows) % rows : row - 1, down = ring ? (row + 1) % rows : row + 1;
  const std::int32_t left = closed ? (column - 1 + n) % n : column - 1, right = closed ? (column + 1) % n : column + 1;
  // Takes the first neighbour within the tolerance, in this order, not the nearest. The point
  // receives the neighbour's full model position, depth included.
  return tryPoint(up, column) || tryPoint(down, column) || tryPoint(row, left) || tryPoint(row, right) ? 1 : 0;
}

// Returns 1 only when a double click ends the editing; a cancelled input or a failed derivation
// gives 0.
std::int16_t EditCMeshInteractively(const CMeshEdit& edit) {
  const std::int16_t window = edit.window;
  if (!gWindowRecords || window < 0 || !gWindowRecords[window].window) return 0;
  WindowPtr port = gWindowRecords[window].window;
  // The grid must exist before the first drawing, and a failure here leaves no callback or option
  // to put back.
  if (ProjectControlNet(window, edit.object)) return 0;
  const CMeshEdit* outer = gNetEdit;
  // Set before the redraw hook is installed, so that the hook finds the edit at its first call.
  gNetEdit = &edit;
  gNetPreviousUpdate = GetUpdateCallback();
  SetUpdateCallback(CMeshEditRedrawHook);
  DimPaletteTool(5, -1, 1, 1);
  SetPort(port);
  PenMode(patXor);
  // The first of the XOR drawings; the one after the loop takes the net off again.
  DrawControlNet(window, edit.closed, edit.ring);

  const std::int16_t savedKind = gToolInputKind;
  const std::uint32_t savedMask = gWatchedKeyMask;
  gToolInputKind = 16;
  gWatchedKeyMask = (1u << (kNetShiftKey - 32)) | (1u << (kNetOptionKey - 32)) | (1u << (kNetControlKey - 32));
  // The input tracking runs with the copy pen and the net needs XOR, so the pen mode is switched
  // around each wait.
  auto wait = [&](std::int16_t step, Point* local, ModelPoint* world) {
    SetPort(port);
    PenMode(patCopy);
    ModelPoint view{};
    const std::int16_t input = TrackToolInput(window, 0, 1, step, local, &view, world);
    SetPort(port);
    PenMode(patXor);
    return input;
  };
  std::int16_t result = 0, state = -1;
  std::int32_t row = -1, column = -1;
  // A position no event can match, so that the first input is hit tested.
  Point cursor{-10000, -10000};
  for (;;) {
    Point local{};
    ModelPoint world{};
    const std::int16_t input = wait(0, &local, &world);
    if (input == kInputCancelled) {
      SysBeep(1);
      break;
    }
    if (input != kInputPoint) continue;
    KeyMap keys;
    GetKeys(keys);
    // A click is tested even when the cursor has not moved, because the modifier keys may have
    // changed since.
    if (local.h != cursor.h || local.v != cursor.v || gClickCount > 0) {
      cursor = local;
      state = HitTestControlNet(window, edit.object, edit.lastRow, edit.lastControl, edit.closed, edit.ring, &row,
                                &column, local.h, local.v, keys, state);
    }
    if (gClickCount >= 2) {
      result = 1;
      break;
    }
    if (gClickCount != 1 || state == -1) continue;
    bool cancelled = false, changed = false;
    ModelPoint last = world;
    // States up to 5 move control points with the cursor. The higher ones act on the click alone
    // and only have a row derived again.
    if (state <= 5) {
      for (;;) {
        Point dragLocal{};
        ModelPoint dragWorld{};
        const std::int16_t r = wait(kNetDragStep, &dragLocal, &dragWorld);
        if (r >= 1 && r <= 4) {
          SysBeep(1);
          cancelled = true;
          break;
        }
        if (r != kInputPoint) continue;
        // The drag ends where the button came up; a move after that is not the drag's.
        if (!Button()) break;
        // Without movement there is nothing to redraw, and drawing the same part twice would only
        // flicker.
        if (dragLocal.h != cursor.h || dragLocal.v != cursor.v) {
          cursor = dragLocal;
          ObjectRecord* o = EditObjectAt(window, edit.object);
          const std::int32_t rows = o->lastControl + 1;
          const std::int32_t n = o->controls[row].lastControlPoint + 1;
          // The part of the net the drag moves: its rows and columns.
          std::int32_t part[4] = {row, row, column, column};  // first and last row, first and last column
          // For a wrapping segment the last index falls below the first: column 5 of 6 gives the
          // range 5 to 0, which DrawControlNetPart reads as going round.
          switch (state) {
            case 1: part[3] = (column + 1) % n; break;
            case 2: part[1] = (row + 1) % rows; break;
            case 3: part[2] = 0, part[3] = n - 1; break;
            case 4: part[0] = 0, part[1] = rows - 1; break;
            case 5: part[0] = 0, part[1] = rows - 1, part[2] = 0, part[3] = n - 1; break;
            default: break;
          }
          // Erases from the window points still held in the grid; it must come before the
          // projection replaces them.
          DrawControlNetPart(window, edit.closed, edit.ring, part[0], part[1], part[2], part[3]);
          // Moves go from event to event, not from the start of the drag, because the control
          // points already contain the earlier steps.
          const ModelPoint move{dragWorld.x - last.x, dragWorld.y - last.y, dragWorld.z - last.z};
          last = dragWorld;
          auto shift = [&](std::int32_t r, std::int32_t c) {
            ControlRecord& rec = o->controls[r];
            // Rows may differ in length, so a column or segment move skips rows that lack the
            // point.
            if (c < 0 || c > rec.lastControlPoint) return;
            rec.controlPoints[c] = {rec.controlPoints[c].x + move.x, rec.controlPoints[c].y + move.y,
                                    rec.controlPoints[c].z + move.z};
          };
          switch (state) {
            case 0:
              shift(row, column);
              // Snapping works on the already moved point, and only a single dragged point snaps.
              if (gCMeshSnapToControls) {
                ModelPoint p = o->controls[row].controlPoints[column];
                if (SnapToNeighbourControlPoint(&p, window, edit.object, row, column, edit.ring, edit.closed))
                  o->controls[row].controlPoints[column] = p;
              }
              break;
            case 1: shift(row, column), shift(row, (column + 1) % n); break;
            case 2: shift(row, column), shift((row + 1) % rows, column); break;
            case 3: for (std::int32_t c = 0; c < n; ++c) shift(row, c); break;
            case 4: for (std::int32_t r = 0; r < rows; ++r) shift(r, column); break;
            // Moves the inner points and leaves both ends of each row: of five points, 1, 2 and 3
            // move.
            case 5:
              for (std::int32_t r = 0; r < rows; ++r)
                for (std::int32_t c = 1; c < o->controls[r].lastControlPoint; ++c) shift(r, c);
              break;
            default: break;
          }
          ProjectControlNet(window, edit.object);
          DrawControlNetPart(window, edit.closed, edit.ring, part[0], part[1], part[2], part[3]);
          changed = true;
        }
        if (gClickCount >= 1) break;
      }
    } else {
      changed = true;
      // For hits on the mesh itself the column holds a mesh point, from which the nearest control
      // row is found.
      if (state >= 7) row = NearestControlLine(window, edit.object, column);
      if (row < 0) break;
    }
    if (cancelled) break;
    if (!changed) continue;
    // The touched rows again; a failure leaves the mesh as it was before this drag.
    std::int32_t first = row, lastSmooth = row;
    // A column segment touches two rows. In a ring of rows 0 to 3 the segment from 3 runs to 0,
    // and as a range cannot wrap, all rows are smoothed.
    if (state == 2) lastSmooth = row + 1 > edit.lastRow ? (first = 0, edit.lastRow) : row + 1;
    if (state == 4 || state == 5) first = 0, lastSmooth = edit.lastRow;
    // Takes the net off before the mesh is redrawn, so that the XOR lines do not mix with the new
    // picture.
    DrawControlNet(window, edit.closed, edit.ring);
    // Kept across the derivation, so that building the row curves cannot change the user's
    // setting.
    const std::uint8_t savedHide = gCurveHideControls;
    const bool ok = DeriveCMesh(window, edit.object, edit.lastRow, edit.ring, edit.lastControl, edit.closed,
                                edit.lengthSegments, true, first, lastSmooth, state >= 6, false);
    gCurveHideControls = savedHide;
    RedrawObjectInViews(window, edit.object, 2);
    // After a failure the object has been restored from its backup, so the net is projected again
    // in either case.
    ProjectControlNet(window, edit.object);
    DrawControlNet(window, edit.closed, edit.ring);
    if (!ok) break;
    // Forgets the cursor position, since the net may have moved under a cursor that stands still.
    cursor = Point{-10000, -10000};
  }
  gToolInputKind = savedKind;
  gWatchedKeyMask = savedMask;
  // Erases the net while the grid still holds the points it was drawn with; freeing the grid first
  // would leave it on the screen.
  DrawControlNet(window, edit.closed, edit.ring);
  FreeNetScreenGrid();
  RedrawObjectInViews(window, edit.object, 2);
  PenNormal();
  // The earlier callback goes back before its pointer is cleared.
  SetUpdateCallback(gNetPreviousUpdate);
  gNetPreviousUpdate = nullptr;
  gNetEdit = outer;
  DimPaletteTool(5, -1, -1, 1);
  gEditAction = -1;
  return result;
}

// Returns the object index, or -1 when the mesh could not be rebuilt. The order matters:
// parameters first, then the undo step, the derivation, the finishing and the storing, and only
// then the interactive edit.
std::int32_t RebuildCMesh(std::int16_t window, std::int32_t object, bool fromQuery) {
  ObjectRecord* o = EditObjectAt(window, object);
  if (!o->controls || o->lastControl < 1) {
    ShowError(kEditMeshMessages, 26);
    return -1;
  }
  const bool adjust = gCMeshAdjustToNewParameters != 0;
  if (!adjust && o->controlParameters) {
    // The stored parameters rule; the options come back afterwards.
    const std::uint8_t type = gCMeshObjectType, ends = gCMeshRoundEnds, two = gCMeshTwoSided, tri = gCMeshTriangulate,
                       rows = gCMeshInterpolatedRows, per = gCMeshPerSegment, depth = gCMeshDepthMethod,
                       length = gCMeshLengthMethod;
    const double ratio = gCMeshRoundRatio, interval = gCMeshDepthInterval;
    const std::int16_t segments = gCMeshDepthSegments;
    // The stored values pass through the options into gCMeshParameters, and then the user's
    // options are put back. The interpolated rows flag is left as loaded, because the derivation
    // reads that global directly.
    LoadControlParameters(o);
    FillCMeshParametersFromOptions();
    gCMeshObjectType = type, gCMeshRoundEnds = ends, gCMeshTwoSided = two, gCMeshTriangulate = tri;
    gCMeshPerSegment = per, gCMeshDepthMethod = depth, gCMeshLengthMethod = length;
    gCMeshRoundRatio = ratio, gCMeshDepthInterval = interval, gCMeshDepthSegments = segments;
    (void)rows;
  } else {
    FillCMeshParametersFromOptions();
    if (o->controlParameters) gCMeshInterpolatedRows = o->controlParameters->combinedMeshOptions / 100 ? 1 : 0;
  }
  // Both intervals are divisors for segment counts; the negated comparison refuses NaN as well.
  if (!(gCMeshLengthInterval >= 0.0001) || !(gCMeshDepthInterval >= 0.0001)) {
    ShowError(kEditMeshMessages, 28);
    return -1;
  }
  const std::int32_t lastRow = o->lastControl;
  // Row 0 stands for all rows, in point count as in being closed.
  const std::int32_t lastControl = o->controls[0].lastControlPoint;
  const bool closed = o->controls[0].closedFlag == 1;
  const bool ring = gCMeshParameters.objectType == 3;
  // True only when there are faces and each one is smooth, so that new faces can be given the same
  // look.
  bool allSmooth = o->lastFace >= 0;
  for (std::int32_t f = 0; f <= o->lastFace && allSmooth; ++f)
    if (!GetFaceAttributeByte(o, f, kTagFaceSmoothing, 0)) allSmooth = false;
  const std::int32_t facesBefore = o->lastFace;
  // Without adjusting, the count held in the first control record is used again.
  std::int32_t lengthSegments = o->controls[0].meshWord;
  if (adjust) {
    if (gCMeshLengthMethod == 0) {
      double total = 0;
      // These lengths come from the curve points of the last derivation, before the rows are
      // smoothed again.
      for (std::int32_t r = 0; r <= lastRow; ++r) total += ControlLineLength(o, r, closed);
      lengthSegments = CMeshLengthSegmentsAtIntervals(total / (lastRow + 1));
      if (lengthSegments < 0) return -1;
    } else if (gCMeshLengthMethod == 1) {
      lengthSegments = gCMeshLengthSegments;
    } else {
      // One segment per control point gap: six points give 5 segments open and 6 closed.
      lengthSegments = lastControl + (closed ? 1 : 0);
    }
  }
  if (lengthSegments < 1) lengthSegments = 1;
  // The mesh itself is journalled; a failed derivation restores it from its backup.
  RecordUndoStep(window, 12, object);
  if (!DeriveCMesh(window, object, lastRow, ring, lastControl, closed, lengthSegments, true, 0, lastRow, false,
                   fromQuery)) {
    DiscardLastUndoStep(window);
    ShowError(kEditMeshMessages, 21);
    return -1;
  }
  // When an interactive edit follows, the sides are finished after it instead.
  if ((fromQuery || (gCMeshInterface == 1 && adjust)) && !FinishCMeshSides(window, object, closed)) return -1;
  o = EditObjectAt(window, object);
  // With another number of faces the per-face values no longer belong to the same faces, so they
  // are set anew.
  if (o->lastFace != facesBefore)
    for (std::int32_t f = 0; f <= o->lastFace; ++f) {
      o->faces[f].ring = 0;
      if (allSmooth) SetFaceAttributeByte(o, f, 1, kTagFaceSmoothing);
    }
  // The parts whose Adjust To New Parameters is on, the mesh's and the depth smoothing's
  // each by its own: a part the rebuild took from the mesh stays as stored.
  StoreControlParameters(o, true);
  if (o->controlParameters) o->controlParameters->meshOption1 = gCMeshParameters.depthSegments;
  SetControlRecordsWord(o, static_cast<std::int16_t>(std::min<std::int32_t>(lengthSegments, 32767)));
  RedrawObjectInViews(window, object, 2);
  ClearPickList(window, gWindowRecords[window].pickList, 1);
  if (!fromQuery && gCMeshInterface == 0) {
    gControlMeshEditActive = 1;
    ShowActiveToolTitle();
    // The structure lives on this stack frame for the whole edit, as the redraw hook reads it
    // through a pointer.
    const CMeshEdit edit{window, object, lastRow, ring, lastControl, closed, lengthSegments};
    if (!EditCMeshInteractively(edit)) ShowError(kEditMeshMessages, 23);
    gControlMeshEditActive = 0;
    ShowActiveToolTitle();
    if (adjust) FinishCMeshSides(window, object, closed);
  }
  // Without its control records the mesh is an ordinary object, which this tool will then refuse;
  // hence this is the last step.
  if (!fromQuery && gCMeshPlain) FreeControlRecords(EditObjectAt(window, object));
  return object;
}

// Works on exactly one picked object. With nothing picked yet, the click itself picks first.
std::int32_t EditCMeshTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  PickList* list = w.pickList;
  if (w.window) SetPort(w.window);
  if (list->last < 0) {
    Point local{};
    local.h = h;
    local.v = v;
    // The click comes in screen coordinates, while picking expects those of the window whose port
    // was set above.
    GlobalToLocal(&local);
    PickEntityAtPoint(window, gCurrentPickLevel, &local, 0);
  }
  std::int16_t message = 0;
  std::int32_t result = -1;
  // A last index of 0 means one entry; none or several get the message.
  if (list->last != 0) {
    message = 24;
  } else if (!IsObjectPick(list->entries[0].kind) || list->entries[0].object < 0 ||
             list->entries[0].object > *w.project.lastObject) {
    message = 25;
  } else {
    const std::int32_t object = list->entries[0].object;
    ObjectRecord* o = EditObjectAt(window, object);
    // A mesh needs its stored parameters and at least two control rows to be derived again.
    if (!o->controlParameters || !o->controls || o->lastControl < 1) {
      message = 26;
    } else if (gCMeshPlain && gCMeshInterface == 1 && !gCMeshAdjustToNewParameters && !gCurveAdjustToNewParameters[0] &&
               !gCurveAdjustToNewParameters[1]) {
      // With nothing to adjust and no interactive edit, making the mesh plain needs no derivation:
      // the net is dropped and the points and faces stay as they are.
      RecordUndoStep(window, 12, object);
      FreeControlRecords(o);
      result = object;
    } else {
      SpinBusyCursor(0);
      result = RebuildCMesh(window, object, false);
    }
  }
  if (message) ShowError(kEditMeshMessages, message);
  // The pick is cleared after a refusal too, so the next click starts afresh.
  if (list->last >= 0) ClearPickList(window, list, 1);
  SpinBusyCursor(2);
  return result;
}
