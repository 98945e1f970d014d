/*
 * Lets the user drag the lines that text is laid along, placing the text again as they move.
 * EditTextControlsTool runs the session: it picks a text object, records an undo step, builds the
 * characters without the editor, then loops over events until the user accepts or cancels.
 * LoadTextControlLines turns the object's curves into window pixels in gTextControlLines, which
 * drawing and hit testing share. The lines are drawn in exclusive-or, so they must be wiped before
 * their pixels are reloaded. RePlaceTextAlongControls starts from saved points at every call, and
 * FinishTextAfterControls completes the object at the end.
 */
#include "text/textcontrolstool.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "input/picklist.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "platform/win32/user.h"
#include "shell/drawwindow.h"
#include "shell/errors.h"
#include "shell/toolinput.h"
#include "text/fontlists.h"
#include "text/pathcontrols.h"
#include "text/pathtext.h"
#include "text/solidtext.h"
#include "text/textbuilder.h"
#include "text/textlayout.h"
#include "toolbox/events.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "ui/busy.h"
#include "ui/toolpalettes.h"
#include "ui/toolprompts.h"
#include "tools/edit/operandpicks.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

TextControlLine* gTextControlLines = nullptr;
// Index of the last entry, not a count: -1 means no lines, so loops over the lines run with <=.
std::int16_t gTextControlLastLine = -1;

namespace {

constexpr std::int16_t kTextMessages = 147;
constexpr std::int32_t kTextPlacementMemory = 2222;
// In window pixels and exclusive: a vertex or segment exactly 5 away is not hit.
constexpr double kHitTolerance = 5.0;

// Resets both globals, so a second call returns at once. A null pixel array is skipped because a
// load that ran out of memory leaves one behind.
void FreeControlLines() {
  if (!gTextControlLines) return;
  for (std::int16_t i = 0; i <= gTextControlLastLine; ++i)
    if (gTextControlLines[i].pixels) DisposePtr(reinterpret_cast<Ptr>(gTextControlLines[i].pixels));
  DisposePtr(reinterpret_cast<Ptr>(gTextControlLines));
  gTextControlLines = nullptr;
  gTextControlLastLine = -1;
}

// The tool calls this again after steps that rebuild or re-place the object, instead of relying on
// a pointer taken earlier.
ObjectRecord* ObjectAt(std::int16_t window, std::int32_t i) { return &gWindowRecords[window].project.objects[i]; }

// The line being dragged (-1 none): its vertices are marked while the lines are shown.
std::int16_t gDraggedControlLine = -1;

// A diamond of half-size 4 at each vertex of the line, with a 2 x 2 pen.
void DrawDraggedLineMarks(std::int16_t line) {
  if (line < 0 || !gTextControlLines || line > gTextControlLastLine) return;
  const TextControlLine& l = gTextControlLines[line];
  PenSize(2, 2);
  for (std::int32_t k = 0; k <= l.last; ++k) {
    const Point p = l.pixels[k];
    HookMoveTo(p.h, p.v - 4);
    HookLineTo(p.h + 4, p.v);
    HookLineTo(p.h, p.v + 4);
    HookLineTo(p.h - 4, p.v);
    HookLineTo(p.h, p.v - 4);
  }
  PenSize(1, 1);
}

// Drawing the same picture twice restores the screen. The marks belong to that picture, so
// gDraggedControlLine, the pixels and closed must be the same when wiping as when drawing.
void DrawLinesXor(std::int16_t window, std::int16_t closed) {
  PenMode(patXor);
  DrawTextControlLines(window, 0, gTextControlLastLine, -1, closed);
  DrawDraggedLineMarks(gDraggedControlLine);
  PenMode(patCopy);
}

constexpr std::int16_t kEditTextControlsToolId = 362;
// Bit 32 is byte 32 >> 3 = 4 of the key map, bit 32 & 7 = 0 within it.
constexpr int kShiftKeyBit = 32;  // in the key map
constexpr std::int16_t kMainToolPalette = 0;

// What the redraw hook draws again: the edited window's lines, while they are shown.
std::int16_t gControlsWindow = -1;
std::int16_t gControlsClosed = 0;
bool gControlLinesShown = false;
std::int16_t gShownControlCursor = -2;  // none shown yet

// A redraw wipes the exclusive-or lines: they are drawn again over the new picture.
void RedrawTextControlLinesHook(std::int16_t slot, std::int16_t) {
  // While the tool has the lines off, a redraw must not bring them back, or the next toggle would
  // wipe them instead of showing them.
  if (slot != gControlsWindow || !gControlLinesShown) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(gWindowRecords[slot].window);
  // The shown flag stays as it is: the redraw removed the lines, and this puts back what the flag
  // already says is there.
  DrawLinesXor(slot, gControlsClosed);
  SetPort(saved);
}

// The lines shown or wiped in the window, with the hook told.
void ToggleControlLines(std::int16_t window, std::int16_t closed) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(gWindowRecords[window].window);
  DrawLinesXor(window, closed);
  SetPort(saved);
  // The flag has to flip with each exclusive-or pass; callers test it to know whether a toggle
  // will show or wipe.
  gControlLinesShown = !gControlLinesShown;
  gControlsClosed = closed;
}

}  // namespace

// Parts 0, 1 and 2 are what the hit test reports: a vertex, a segment, and the whole line with
// Shift held. It does not report 3.
std::int16_t TextControlCursorOf(std::int16_t part) {
  switch (part) {
    case 0:
      return 3001;
    case 1:
      return 3004;
    case 2:
      return 3023;
    case 3:
      return 3022;
    default:
      return 0;
  }
}

// Returns -1 outside the drawing area, 0 inside it but off the lines, otherwise the cursor's
// resource number. Over a segment that is 3004, or 3023 with Shift.
std::int16_t ShowTextControlCursor(std::int16_t window, std::int16_t closed, Point where, bool shift) {
  const win32::RECT& r = gWindowRecords[window].drawingRect;
  std::int16_t shown = -1;
  if (where.h >= r.left && where.h < r.right && where.v >= r.top && where.v < r.bottom) {
    std::int16_t part = -1;
    std::int32_t index = -1;
    shown = HitTestTextControlLineParts(closed, where, shift, &part, &index) >= 0 ? TextControlCursorOf(part) : 0;
  }
  // Hovering calls this over and over, so the prompt and cursor are touched only on a change. The
  // starting value -2 equals no result, which makes the first call of a session take effect.
  if (shown == gShownControlCursor) return shown;
  gShownControlCursor = shown;
  // A new part under the cursor: the step's prompt is shown again.
  ShowToolPrompt(-2, -2);
  if (shown < 0) {
    SetCursorKind(kArrowCursorKind);
  } else {
    SetCursorKind(-1);
    SetCursorKind(kToolCursorKind);
    // Comes after the general tool cursor so that the part's own cursor is the one left showing.
    if (shown > 0) ::SetCursor(GetCursor(shown));
  }
  return shown;
}

// Replaces the cached lines with the object's present curves in window pixels. Wipe the shown
// lines first, since their old pixels are freed here. On 0 the cache may be partly filled and must
// not be drawn. The closed flag is taken from the first control and applied to all the lines.
std::int16_t LoadTextControlLines(std::int16_t window, std::int32_t object, std::int16_t* closed) {
  FreeControlLines();
  const ObjectRecord* o = ObjectAt(window, object);
  gTextControlLines = reinterpret_cast<TextControlLine*>(
      NewPtrClear(static_cast<std::uint32_t>(o->lastControl + 2) * sizeof(TextControlLine)));
  if (!gTextControlLines) {
    ReportMemoryError(kTextPlacementMemory, 17);
    return 0;
  }
  for (std::int32_t i = 0; i <= o->lastControl; ++i) {
    const ControlRecord& c = o->controls[i];
    TextControlLine& line = gTextControlLines[i];
    line.pixels = reinterpret_cast<Point*>(NewPtrClear(static_cast<std::uint32_t>(c.lastCurvePoint + 3) * sizeof(Point)));
    // Advanced before the allocation is checked, so that FreeControlLines reaches the lines loaded
    // so far when this one fails.
    gTextControlLastLine = static_cast<std::int16_t>(i);
    if (!line.pixels) {
      ReportMemoryError(kTextPlacementMemory, 18);
      return 0;
    }
    for (std::int16_t k = 0; k <= c.lastCurvePoint; ++k) WorldToWindowPoint(window, &c.curvePoints[k], &line.pixels[k]);
    line.last = c.lastCurvePoint;
  }
  gTextControlLastLine = static_cast<std::int16_t>(o->lastControl);
  *closed = o->lastControl >= 0 && o->controls[0].closedFlag == 1 ? 1 : 0;
  return 1;
}

// Draws into the current port with the current pen mode, which the caller sets. The range must lie
// within the loaded lines; a skip of -1 leaves none out.
void DrawTextControlLines(std::int16_t, std::int16_t first, std::int16_t last, std::int16_t skip,
                          std::int16_t closed) {
  if (!gTextControlLines) return;
  for (std::int16_t i = first; i <= last; ++i) {
    if (i == skip) continue;
    const TextControlLine& line = gTextControlLines[i];
    if (line.last < 0) continue;
    HookMoveTo(line.pixels[0].h, line.pixels[0].v);
    for (std::int32_t k = 1; k <= line.last; ++k) HookLineTo(line.pixels[k].h, line.pixels[k].v);
    if (closed) HookLineTo(line.pixels[0].h, line.pixels[0].v);
  }
}

// Finds the line under a window point, or returns -1 and leaves part and index untouched. Vertices
// are tried before segments, so a corner can be grabbed although its segments pass just as near.
std::int16_t HitTestTextControlLineParts(std::int16_t closed, Point where, bool shift, std::int16_t* part,
                                         std::int32_t* index) {
  double t = kHitTolerance;
  std::int16_t hit = -1;
  for (std::int16_t i = 0; gTextControlLines && i <= gTextControlLastLine; ++i) {
    const TextControlLine& line = gTextControlLines[i];
    bool vertexHit = false;
    for (std::int32_t k = 0; k <= line.last; ++k) {
      const double dx = std::abs(where.h - line.pixels[k].h), dy = std::abs(where.v - line.pixels[k].v);
      if (dx < t && dy < t) {
        // The tolerance shrinks to the distance found, so a later vertex must be nearer to win. A
        // click 3 across and 2 down from a vertex sets it to 3.
        t = std::max(dx, dy);
        hit = i;
        *part = 0;
        *index = k;
        vertexHit = true;
      }
    }
    // Segments are tried only while nothing has been hit, on this line or an earlier one.
    if (vertexHit || hit >= 0) continue;
    // A closed line has one more segment, from the last vertex back to vertex 0: with last = 3
    // there are 4 segments instead of 3.
    const std::int32_t segments = closed ? line.last + 1 : line.last;
    for (std::int32_t k = 0; k < segments; ++k) {
      const Point a = line.pixels[k], b = line.pixels[k + 1 > line.last ? 0 : k + 1];
      const double ux = b.h - a.h, uy = b.v - a.v, len2 = ux * ux + uy * uy;
      // Two vertices on the same pixel give no direction, and the division below would be by zero.
      if (len2 <= 0) continue;
      // The position of the perpendicular foot along the segment, 0 at a and 1 at b. For a =
      // (0,0), b = (10,0) and a click at (4,3), s is 0.4, the foot is (4,0) and the distance 3.
      const double s = ((where.h - a.h) * ux + (where.v - a.v) * uy) / len2;
      if (s < 0 || s > 1) continue;
      const double fx = a.h + s * ux - where.h, fy = a.v + s * uy - where.v;
      const double d = std::sqrt(fx * fx + fy * fy);
      if (d < t) {
        t = d;
        hit = i;
        *part = 1;
        *index = k;
      }
    }
  }
  // Shift changes what is dragged, not what is hit: index still names the vertex or segment found.
  if (hit >= 0 && shift) *part = 2;
  return hit;
}

std::int16_t RePlaceTextAlongControls(std::int16_t window, std::int32_t object, const double* advances,
                                      const std::uint8_t* blank, double W, const ModelPoint* savedPoints,
                                      std::int32_t lastPoint, const SegmentRecord* savedSegments,
                                      std::int32_t lastSegment) {
  FreePathPositions();
  ObjectRecord* o = ObjectAt(window, object);
  // Placement moves the points themselves, so each run starts again from the unplaced copy;
  // otherwise successive drag steps would add up.
  for (std::int32_t i = 0; i <= lastPoint; ++i) o->points[i] = savedPoints[i];
  o->lastPoint = lastPoint;
  // A null pointer means the segments are left as they are; the tool saves them just for the
  // adjusted forms of kinds 5 and 6.
  if (savedSegments) {
    for (std::int32_t i = 0; i <= lastSegment; ++i) o->segments[i] = savedSegments[i];
    o->lastSegment = lastSegment;
  }
  const TextLayoutState& s = gTextLayout;
  switch (s.kind) {
    case 4:
      PlaceTextOnPath(window, object, advances, blank, W, s.scaleMode, s.height);
      break;
    case 5:
      if (s.adjusted)
        PlaceTextBetweenParallelLinesAdjusted(window, object, advances, blank, W, s.height);
      else
        PlaceTextBetweenParallelLines(window, object, advances, blank, W, s.height);
      break;
    case 6:
      if (s.adjusted)
        PlaceTextBetweenLinesAdjusted(window, object, advances, blank, W, s.height);
      else
        PlaceTextBetweenLines(window, object, advances, blank, W, s.height);
      break;
    default:
      break;
  }
  RedrawObjectInViews(window, object, 2);
  return 1;
}

// Works from gTextLayout, so it must run before FreeTextLayout. Object types 0 and 1 finish as
// plain text, higher ones as solid text; either is split per character when both text flags are
// set.
std::int32_t FinishTextAfterControls(std::int16_t window, std::int32_t object) {
  const std::uint8_t type = gTextLayout.objectType;
  const bool split = gTextPlainObject && gTextPerCharacter;
  if (type <= 1) return split ? SplitTextPerCharacter(window, object, type) : FinishTextObject(window, object, type, 1);
  return split ? BuildSolidTextPerCharacter(window, object, gTextLayout.kind)
               : BuildSolidText(window, object, gTextLayout.kind, 1);
}

// Returns 1 when the edit is kept, and 0 when nothing suitable was picked, a step failed or the
// user cancelled. Once the undo step is recorded, failures go through the common cleanup at the
// end instead of returning early.
std::int16_t EditTextControlsTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  if (EnsureFontTables(window)) return 0;
  PickList* picks = gWindowRecords[window].pickList;
  bool picked = false;
  if (picks->last < 0) {
    PickEntitiesFromClick(window, h, v, 1, 1, -1);
    picked = true;
  }
  auto clearPicks = [&] {
    // A selection that existed before the tool started is left alone.
    if (picked) ClearPickList(window, picks, 1);
  };
  if (picks->last < 0 || picks->entries[0].object < 0) {
    ShowError(kTextMessages, 8);
    clearPicks();
    return 0;
  }
  const std::int32_t object = picks->entries[0].object;
  ObjectRecord* o = ObjectAt(window, object);
  // The low six bits of kind hold the placement; those below 4 do not follow control lines.
  if (!o->text || o->lastControl < 0 || (o->text->kind & 0x3F) < 4) {
    ShowError(kTextMessages, 9);
    clearPicks();
    return 0;
  }
  // The window's origin on the screen as the tool began: glyph fetching may leave the
  // port's mapping moved while the tool runs.
  Point origin{0, 0};
  {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(gWindowRecords[window].window);
    LocalToGlobal(&origin);
    SetPort(saved);
  }
  // Recorded before the first change, because cancelling and failing both rely on undoing this
  // step.
  RecordUndoStep(window, kStepObjectChanged, object);
  // Every other tool is dimmed while the lines are up; a redraw puts the lines back.
  DimPaletteTool(kMainToolPalette, -1, 1, 1);
  DimPaletteTool(kMainToolPalette, kEditTextControlsToolId, -1, 1);
  const AfterDrawHook previousHook = gAfterDrawHook;
  gAfterDrawHook = RedrawTextControlLinesHook;
  gControlsWindow = window;
  gControlLinesShown = false;
  gShownControlCursor = -2;
  std::int16_t closed = 0;
  bool ok = LoadTextControlLines(window, object, &closed) != 0;
  if (ok) ToggleControlLines(window, closed);
  TextCharacterArrays arrays;
  ok = ok && BuildTextObject(window, object, &arrays.advances, &arrays.bearings, &arrays.blank, 0) >= 0 &&
       ObjectAt(window, object)->text->characterCount > 0;
  std::vector<ModelPoint> savedPoints;
  std::vector<SegmentRecord> savedSegments;
  double W = 0;
  bool cancelled = false;
  if (ok) {
    gCurrentTextRecord = ObjectAt(window, object)->text;
    ok = PrepareTextLayout(window, object, arrays.advances, &W) != 0;
  }
  if (ok) {
    o = ObjectAt(window, object);
    const TextLayoutState& s = gTextLayout;
    if ((s.kind == 5 || s.kind == 6) && s.adjusted)
      FitAdvancesToGlyphs(window, object, arrays.advances, arrays.bearings, arrays.blank);
    // The advances are summed after they were widened.
    W = 0;
    // Only characterCount entries are summed, although the arrays hold one more. Advances of 10,
    // 12 and 8 give W = 30.
    for (std::int32_t k = 0; k < gCurrentTextRecord->characterCount; ++k) W += arrays.advances[k];
    o = ObjectAt(window, object);
    // Taken after the advances are fitted and before any placement: this is the state each
    // re-placement returns to.
    savedPoints.assign(o->points, o->points + o->lastPoint + 1);
    if ((s.kind == 5 || s.kind == 6) && s.adjusted) savedSegments.assign(o->segments, o->segments + o->lastSegment + 1);
    // The steps below that receive just the window and object can find the character data here.
    gTextLayout.blank = arrays.blank;
    gTextLayout.characterCount = gCurrentTextRecord->characterCount;
  }
  auto replace = [&] {
    RePlaceTextAlongControls(window, object, arrays.advances, arrays.blank, W, savedPoints.data(),
                             static_cast<std::int32_t>(savedPoints.size()) - 1,
                             savedSegments.empty() ? nullptr : savedSegments.data(),
                             static_cast<std::int32_t>(savedSegments.size()) - 1);
  };
  while (ok) {
    EventRecord e{};
    if (!GetNextEvent(everyEvent, &e)) {
      // Hovering: the cursor tells what a press would drag.
      Point at;
      GrafPtr port = nullptr;
      GetPort(&port);
      SetPort(gWindowRecords[window].window);
      GetMouse(&at);
      SetPort(port);
      KeyMap keys;
      GetKeys(keys);
      ShowTextControlCursor(window, closed, at, ((keys[kShiftKeyBit >> 3] >> (kShiftKeyBit & 7)) & 1) != 0);
      IdleWait();
      continue;
    }
    if (e.what == keyDown) {
      const char c = static_cast<char>(e.message & 0xFF);
      if (c == 27) {
        cancelled = true;
        break;
      }
      // Return or Enter accepts the result, Escape above cancels it, and other keys are ignored.
      if (c == 13 || c == 3) break;
      continue;
    }
    if (e.what != mouseDown) continue;
    GrafPtr saved = nullptr;
    // Event positions are in screen coordinates while the cached lines are in window coordinates.
    const Point local{e.where.h - origin.h, e.where.v - origin.v};
    std::int16_t part = -1;
    std::int32_t index = -1;
    const std::int16_t line = HitTestTextControlLineParts(closed, local, (e.modifiers & shiftKey) != 0, &part, &index);
    if (line < 0) break;  // a click away from the lines keeps the result
    ControlRecord* c = &ObjectAt(window, object)->controls[line];
    // lastControlPoint is an index, so above 1 means at least three control points.
    if (c->curveType != kTextPathPlain && c->lastControlPoint > 1) {
      // A smoothed path: its control points are edited and the curve smoothed again;
      // the lines are off while the curve editor shows its own feedback.
      if (gControlLinesShown) ToggleControlLines(window, closed);
      const std::int16_t edited = EditSmoothedTextPath(window, object, line);
      if (edited < 0) {
        ok = false;
        break;
      }
      // Zero means the curve editor changed nothing, so the text need not be placed again; the
      // lines are still reloaded and shown, having been wiped above.
      if (edited > 0) {
        replace();
        win32::UpdateWindow(gWindowRecords[window].window);
      }
      ok = LoadTextControlLines(window, object, &closed) != 0;
      if (ok) ToggleControlLines(window, closed);
      continue;
    }
    // A plain line (or a two-vertex path) is dragged as the polyline of its placement points.
    c->curveType = kTextPathPlain;
    // Each step moves the vertices from these starting positions, not from the previous step. With
    // start x 10, from x 4 and to x 7 the vertex is at 13, and returning the cursor to 4 gives 10
    // again.
    const std::vector<ModelPoint> start(c->curvePoints, c->curvePoints + c->lastCurvePoint + 1);
    ModelPoint from{0, 0, 0};
    TrackCursorPoint(window, e.where.h, e.where.v, 0, nullptr, nullptr, &from);
    Point last = e.where;
    // The lines stay up during the drag, the dragged one's vertices marked.
    if (gControlLinesShown) ToggleControlLines(window, closed);
    // Set between the two toggles: the first wipes the lines without marks, the second draws them
    // with marks.
    gDraggedControlLine = line;
    ToggleControlLines(window, closed);
    while (StillDown()) {
      Point now;
      GetPort(&saved);
      SetPort(gWindowRecords[window].window);
      GetMouse(&now);
      // Kept in screen coordinates, like the press position it is compared with.
      LocalToGlobal(&now);
      SetPort(saved);
      if (now.h == last.h && now.v == last.v) {
        IdleWait();
        continue;
      }
      last = now;
      ModelPoint to{0, 0, 0};
      TrackCursorPoint(window, now.h, now.v, 0, nullptr, nullptr, &to);
      c = &ObjectAt(window, object)->controls[line];
      const std::int32_t n = c->lastCurvePoint + 1;
      for (std::int32_t k = 0; k < n; ++k) {
        // A segment moves both its ends. The remainder handles the closing segment: with n = 4 and
        // index 3, vertices 3 and 0 move.
        const bool moves = part == 2 || (part == 0 && k == index) ||
                           (part == 1 && (k == index || k == (index + 1) % n));
        if (!moves) continue;
        c->curvePoints[k] = {start[k].x + to.x - from.x, start[k].y + to.y - from.y, start[k].z + to.z - from.z};
      }
      // Wiped while the cache still holds the pixels that were drawn, before the reload replaces
      // them.
      if (gControlLinesShown) ToggleControlLines(window, closed);
      replace();
      // The window is brought up to date while the lines are off, then they are drawn anew.
      win32::UpdateWindow(gWindowRecords[window].window);
      if (!LoadTextControlLines(window, object, &closed)) {
        ok = false;
        break;
      }
      ToggleControlLines(window, closed);
    }
    // The marks are wiped with the lines, so the dragged line is reset only afterwards. This also
    // runs when a reload failed inside the drag.
    if (gControlLinesShown) ToggleControlLines(window, closed);
    gDraggedControlLine = -1;
    if (!ok) break;
    c = &ObjectAt(window, object)->controls[line];
    // A dragged line's control points become a copy of its placement points, so both lists agree.
    // The count is emptied first and set again only after the copy is complete.
    c->lastControlPoint = -1;
    if (GrowControlPoints(c, static_cast<std::int16_t>(c->lastCurvePoint + 1))) {
      ReportMemoryError(kTextPlacementMemory, 19);
      ok = false;
      break;
    }
    for (std::int16_t k = 0; k <= c->lastCurvePoint; ++k) c->controlPoints[k] = c->curvePoints[k];
    c->lastControlPoint = c->lastCurvePoint;
    ok = LoadTextControlLines(window, object, &closed) != 0;
    if (ok) ToggleControlLines(window, closed);
  }
  if (gTextControlLines && gControlLinesShown) ToggleControlLines(window, closed);
  // The hook is put back on every way out of the loop, before the final placement redraws the
  // object.
  gAfterDrawHook = previousHook;
  gControlsWindow = -1;
  gControlLinesShown = false;
  // Undoes the two dimming calls made at the start, in reverse order.
  DimPaletteTool(kMainToolPalette, kEditTextControlsToolId, 1, 1);
  DimPaletteTool(kMainToolPalette, -1, -1, 1);
  SetCursorKind(kToolCursorKind);
  if (ok && !cancelled) {
    // Places the text once more from the saved points, so the finished object matches the final
    // lines even if nothing was dragged.
    replace();
    ok = FinishTextAfterControls(window, object) >= 0;
  }
  FreeControlLines();
  // Freed after finishing, which still reads the layout.
  FreeTextLayout();
  FreePathPositions();
  clearPicks();
  if (!ok || cancelled) {
    WindowRecord& w = gWindowRecords[window];
    // Takes back the step recorded at the start, and with it the changes to lines and text; the
    // redo journal is then cleared so the abandoned edit is not offered again.
    UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
    SetUndoMenuText(window, 0);
    ClearRedoJournal();
    return 0;
  }
  return 1;
}
