#include "tools/text/textcontrolstool.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/busy.h"
#include "base/drawstate.h"
#include "base/errors.h"
#include "input/operandpicks.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "platform/win32/user.h"
#include "text/fontlists.h"
#include "text/textbuilder.h"
#include "text/textlayout.h"
#include "toolbox/events.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "tools/text/pathcontrols.h"
#include "tools/text/pathtext.h"
#include "tools/text/solidtext.h"
#include "ui/toolpalettes.h"
#include "ui/toolprompts.h"
#include "views/drawhelpers.h"
#include "views/viewstate.h"

TextControlLine* gTextControlLines = nullptr;
std::int16_t gTextControlLastLine = -1;

namespace {

constexpr std::int16_t kTextMessages = 147;
constexpr std::int32_t kTextPlacementMemory = 2222;
constexpr double kHitTolerance = 5.0;
constexpr std::int16_t kMarkHalfSize = 4;

void FreeControlLines() {
  if (!gTextControlLines) return;
  for (std::int16_t i = 0; i <= gTextControlLastLine; ++i)
    if (gTextControlLines[i].pixels) DisposePtr(reinterpret_cast<Ptr>(gTextControlLines[i].pixels));
  DisposePtr(reinterpret_cast<Ptr>(gTextControlLines));
  gTextControlLines = nullptr;
  gTextControlLastLine = -1;
}

ObjectRecord* ObjectAt(std::int16_t window, std::int32_t i) { return &gWindowRecords[window].project.objects[i]; }

constexpr std::int16_t kEditTextControlsToolId = 362;
constexpr int kShiftKeyBit = 32;  // in the key map
constexpr std::int16_t kMainToolPalette = 0;

// What one run of the tool works on: the text, its saved glyph geometry and the
// character arrays the placement needs again after every change.
struct ControlsSession {
  std::int16_t window = -1;
  std::int32_t object = -1;
  std::int16_t closed = 0;
  const double* advances = nullptr;
  const std::uint8_t* blank = nullptr;
  double W = 0;
  std::vector<ModelPoint> savedPoints;
  std::vector<SegmentRecord> savedSegments;
  Point origin{0, 0};  // the window's origin on the screen as the tool began
};
ControlsSession* gSession = nullptr;

// What the redraw hooks draw again: the edited window's lines while they are shown,
// without the line the curve editor shows itself, and the dragged line's vertex marks.
bool gControlLinesShown = false;
std::int16_t gSkippedControlLine = -1;
std::int16_t gDraggedControlLine = -1;
std::int16_t gShownControlCursor = -2;  // none shown yet

std::int16_t SessionWindow() { return gSession ? gSession->window : -1; }

void DrawLinesXor(std::int16_t window, std::int16_t closed) {
  PenMode(patXor);
  DrawTextControlLines(window, 0, gTextControlLastLine, gSkippedControlLine, closed);
  PenMode(patCopy);
}

void InPort(std::int16_t window, void (*draw)(std::int16_t)) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(gWindowRecords[window].window);
  draw(window);
  SetPort(saved);
}

// A redraw wipes the exclusive-or lines: they are drawn again over the new picture.
void RedrawTextControlLinesHook(std::int16_t slot, std::int16_t) {
  if (slot != SessionWindow() || !gControlLinesShown) return;
  InPort(slot, [](std::int16_t w) { DrawLinesXor(w, gSession->closed); });
}

// While a line is dragged its vertices are marked too.
void RedrawDraggedControlLineHook(std::int16_t slot, std::int16_t) {
  if (slot != SessionWindow() || !gControlLinesShown) return;
  InPort(slot, [](std::int16_t w) {
    DrawLinesXor(w, gSession->closed);
    HighlightTextControlLine(gDraggedControlLine);
  });
}

// The lines shown or wiped in the window (the marks of a dragged line drawn with them).
void ToggleControlLines(std::int16_t window) {
  InPort(window, [](std::int16_t w) {
    DrawLinesXor(w, gSession->closed);
    if (!gControlLinesShown) HighlightTextControlLine(gDraggedControlLine);
  });
  gControlLinesShown = !gControlLinesShown;
}

void HideControlLines(std::int16_t window) {
  if (gControlLinesShown) ToggleControlLines(window);
}
void ShowControlLines(std::int16_t window) {
  if (!gControlLinesShown) ToggleControlLines(window);
}

// The marks are drawn over the picture: with the lines hidden, the window is brought
// up to date where they were.
void EraseVertexMarks(std::int16_t window, std::int16_t line) {
  if (line < 0 || !gTextControlLines || line > gTextControlLastLine) return;
  const TextControlLine& l = gTextControlLines[line];
  WindowPtr w = gWindowRecords[window].window;
  constexpr std::int32_t reach = kMarkHalfSize + 3;
  for (std::int32_t k = 0; k <= l.last; ++k) {
    const win32::RECT r{l.pixels[k].h - reach, l.pixels[k].v - reach, l.pixels[k].h + reach, l.pixels[k].v + reach};
    win32::InvalidateRect(w, &r, win32::FALSE);
  }
  win32::UpdateWindow(w);
}

bool ShiftDown() {
  KeyMap keys;
  GetKeys(keys);
  return ((keys[kShiftKeyBit >> 3] >> (kShiftKeyBit & 7)) & 1) != 0;
}

// The cursor in the window's pixels.
Point MouseInWindow(std::int16_t window) {
  Point at;
  GrafPtr port = nullptr;
  GetPort(&port);
  SetPort(gWindowRecords[window].window);
  GetMouse(&at);
  SetPort(port);
  return at;
}

Point EventInWindow(const EventRecord& e) {
  return Point{e.where.h - gSession->origin.h, e.where.v - gSession->origin.v};
}

bool InDrawingArea(std::int16_t window, Point where) {
  const win32::RECT& r = gWindowRecords[window].drawingRect;
  return where.h >= r.left && where.h < r.right && where.v >= r.top && where.v < r.bottom;
}

// The cursor of a hit: -1 the arrow (outside the drawing area), 0 the tool's own,
// else the cursor resource. A change shows the step's prompt again.
std::int16_t SetControlCursor(std::int16_t shown) {
  if (shown == gShownControlCursor) return shown;
  gShownControlCursor = shown;
  ShowToolPrompt(-2, -2);
  if (shown < 0) {
    SetCursorKind(kArrowCursorKind);
  } else {
    SetCursorKind(-1);
    SetCursorKind(kToolCursorKind);
    if (shown > 0) ::SetCursor(GetCursor(shown));
  }
  return shown;
}

// The vertex or segment of any line nearest the point within the tolerance: the line,
// part 0 or 1 and the index; -1 none. A vertex hit keeps its line's segments out.
std::int16_t NearestControlLinePart(std::int16_t closed, Point where, std::int16_t* part, std::int32_t* index) {
  double t = kHitTolerance;
  std::int16_t hit = -1;
  for (std::int16_t i = 0; gTextControlLines && i <= gTextControlLastLine; ++i) {
    // The line the curve editor shows itself is not among them.
    if (i == gSkippedControlLine) continue;
    const TextControlLine& line = gTextControlLines[i];
    bool vertexHit = false;
    for (std::int32_t k = 0; k <= line.last; ++k) {
      const double dx = std::abs(where.h - line.pixels[k].h), dy = std::abs(where.v - line.pixels[k].v);
      if (dx < t && dy < t) {
        t = std::max(dx, dy);
        hit = i;
        *part = 0;
        *index = k;
        vertexHit = true;
      }
    }
    if (vertexHit || hit >= 0) continue;
    const std::int32_t segments = closed ? line.last + 1 : line.last;
    for (std::int32_t k = 0; k < segments; ++k) {
      const Point a = line.pixels[k], b = line.pixels[k + 1 > line.last ? 0 : k + 1];
      const double ux = b.h - a.h, uy = b.v - a.v, len2 = ux * ux + uy * uy;
      if (len2 <= 0) continue;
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
  return hit;
}

// The other line under a window point while the curve editor has one of them.
std::int16_t OtherControlLineAt(Point where) {
  std::int16_t part = -1;
  std::int32_t index = -1;
  return NearestControlLinePart(gSession ? gSession->closed : 0, where, &part, &index);
}

}  // namespace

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

std::int16_t HitTestTextControlLines(std::int16_t closed, std::int16_t* line, Point where, bool shift) {
  std::int16_t part = -1;
  std::int32_t index = -1;
  *line = NearestControlLinePart(closed, where, &part, &index);
  if (*line < 0) return -1;
  return shift ? 1 : 0;
}

std::int16_t HitTestTextControlLineParts(std::int16_t closed, std::int16_t current, std::int16_t* line, Point where,
                                         bool shift, std::int16_t* part, std::int32_t* index) {
  *line = NearestControlLinePart(closed, where, part, index);
  if (*line < 0) return -1;
  if (current >= 0 && *line != current) return *part = 3;
  if (shift) *part = 2;
  return *part;
}

std::int16_t ShowTextControlCursor(std::int16_t window, std::int16_t closed, std::int16_t current, Point where,
                                   bool shift) {
  if (!InDrawingArea(window, where)) return SetControlCursor(-1);
  std::int16_t line = -1;
  if (current < 0) return SetControlCursor(HitTestTextControlLines(closed, &line, where, shift) >= 0 ? 3022 : 0);
  std::int16_t part = -1;
  std::int32_t index = -1;
  const std::int16_t hit = HitTestTextControlLineParts(closed, current, &line, where, shift, &part, &index);
  return SetControlCursor(hit >= 0 ? TextControlCursorOf(hit) : 0);
}

void HighlightTextControlLine(std::int16_t line) {
  if (line < 0 || !gTextControlLines || line > gTextControlLastLine) return;
  const TextControlLine& l = gTextControlLines[line];
  PenMode(patCopy);
  ForeColor(greenColor);
  PenSize(2, 2);
  for (std::int32_t k = 0; k <= l.last; ++k) DrawVertexMarker(l.pixels[k].h, l.pixels[k].v, kMarkHalfSize);
  PenSize(1, 1);
  ForeColor(blackColor);
}

void DrawVertexMarker(std::int32_t h, std::int32_t v, std::int32_t halfSize) {
  HookMoveTo(h, v - halfSize);
  HookLineTo(h + halfSize, v);
  HookLineTo(h, v + halfSize);
  HookLineTo(h - halfSize, v);
  HookLineTo(h, v - halfSize);
}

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

std::int16_t RePlaceTextAlongControls(std::int16_t window, std::int32_t object, const double* advances,
                                      const std::uint8_t* blank, double W, const ModelPoint* savedPoints,
                                      std::int32_t lastPoint, const SegmentRecord* savedSegments,
                                      std::int32_t lastSegment) {
  FreePathPositions();
  ObjectRecord* o = ObjectAt(window, object);
  for (std::int32_t i = 0; i <= lastPoint; ++i) o->points[i] = savedPoints[i];
  o->lastPoint = lastPoint;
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
  if (auto f = gModelViewNotices->redrawObject) f(window, object, 2);
  return 1;
}

std::int32_t FinishTextAfterControls(std::int16_t window, std::int32_t object) {
  const std::uint8_t type = gTextLayout.objectType;
  const bool split = gTextPlainObject && gTextPerCharacter;
  if (type <= 1) return split ? SplitTextPerCharacter(window, object, type) : FinishTextObject(window, object, type, 1);
  return split ? BuildSolidTextPerCharacter(window, object, gTextLayout.kind)
               : BuildSolidText(window, object, gTextLayout.kind, 1);
}

namespace {

void RePlaceFromSession() {
  ControlsSession& s = *gSession;
  RePlaceTextAlongControls(s.window, s.object, s.advances, s.blank, s.W, s.savedPoints.data(),
                           static_cast<std::int32_t>(s.savedPoints.size()) - 1,
                           s.savedSegments.empty() ? nullptr : s.savedSegments.data(),
                           static_cast<std::int32_t>(s.savedSegments.size()) - 1);
}

// Drags the points of one part of the line while the button stays down: 1, or 0 when
// the lines could not be loaded again.
std::int16_t DragLinePart(std::int16_t line, std::int16_t part, std::int32_t index, Point pressed) {
  ControlsSession& s = *gSession;
  const std::int16_t window = s.window;
  ControlRecord* c = &ObjectAt(window, s.object)->controls[line];
  const std::vector<ModelPoint> start(c->curvePoints, c->curvePoints + c->lastCurvePoint + 1);
  ModelPoint from{0, 0, 0};
  TrackCursorPoint(window, pressed.h, pressed.v, 0, nullptr, nullptr, &from);
  Point last = pressed;
  while (StillDown()) {
    Point now = MouseInWindow(window);
    {
      GrafPtr saved = nullptr;
      GetPort(&saved);
      SetPort(gWindowRecords[window].window);
      LocalToGlobal(&now);
      SetPort(saved);
    }
    if (now.h == last.h && now.v == last.v) {
      IdleWait();
      continue;
    }
    last = now;
    ModelPoint to{0, 0, 0};
    TrackCursorPoint(window, now.h, now.v, 0, nullptr, nullptr, &to);
    c = &ObjectAt(window, s.object)->controls[line];
    const std::int32_t n = c->lastCurvePoint + 1;
    for (std::int32_t k = 0; k < n; ++k) {
      const bool moves = part == 2 || (part == 0 && k == index) || (part == 1 && (k == index || k == (index + 1) % n));
      if (moves) c->curvePoints[k] = {start[k].x + to.x - from.x, start[k].y + to.y - from.y, start[k].z + to.z - from.z};
    }
    // The window is brought up to date while the lines are off, then they are drawn anew.
    HideControlLines(window);
    EraseVertexMarks(window, line);
    RePlaceFromSession();
    win32::UpdateWindow(gWindowRecords[window].window);
    if (!LoadTextControlLines(window, s.object, &s.closed)) return 0;
    ShowControlLines(window);
  }
  return 1;
}

}  // namespace

std::int16_t DragTextControlLine(std::int16_t window, std::int32_t, std::int16_t line, std::int16_t,
                                 std::int16_t* next) {
  ControlsSession& s = *gSession;
  *next = -1;
  const AfterDrawHook previousHook = SetAfterDrawHook(RedrawDraggedControlLineHook);
  HideControlLines(window);
  gDraggedControlLine = line;
  ShowControlLines(window);
  std::int16_t result = 1;
  bool pressed = StillDown() != 0;  // the press that chose the line drags at once
  Point at = MouseInWindow(window);
  for (;;) {
    if (pressed) {
      pressed = false;
      std::int16_t hitLine = -1, part = -1;
      std::int32_t index = -1;
      const std::int16_t hit = HitTestTextControlLineParts(s.closed, line, &hitLine, at, ShiftDown(), &part, &index);
      if (hit == 3) {
        // Another line: it becomes the one edited.
        *next = hitLine;
        break;
      }
      if (hit < 0) break;  // a click away from the lines ends the edit
      Point global = at;
      GrafPtr saved = nullptr;
      GetPort(&saved);
      SetPort(gWindowRecords[window].window);
      LocalToGlobal(&global);
      SetPort(saved);
      if (!DragLinePart(line, part, index, global)) {
        result = 0;
        break;
      }
      continue;
    }
    EventRecord e{};
    if (!GetNextEvent(everyEvent, &e)) {
      // Hovering: the cursor tells what a press would drag.
      ShowTextControlCursor(window, s.closed, line, MouseInWindow(window), ShiftDown());
      IdleWait();
      continue;
    }
    if (e.what == keyDown) {
      const char c = static_cast<char>(e.message & 0xFF);
      if (c == 27) {
        SysBeep(1);
        result = 0;
        break;
      }
      if (c == 13 || c == 3) break;
      continue;
    }
    if (e.what != mouseDown) continue;
    pressed = true;
    at = EventInWindow(e);
  }
  HideControlLines(window);
  EraseVertexMarks(window, line);
  gDraggedControlLine = -1;
  SetAfterDrawHook(previousHook);
  if (result) ShowControlLines(window);
  return result;
}

std::int16_t EditOneTextControlLine(std::int16_t window, std::int32_t object, std::int16_t line, std::int16_t closed,
                                    std::int16_t* next) {
  *next = -1;
  ControlRecord* c = &ObjectAt(window, object)->controls[line];
  if (c->curveType != kTextPathPlain && c->lastControlPoint > 1) {
    // A smoothed path: its control points are edited and the curve smoothed again; the
    // other lines stay up (the redraws draw them again), the edited one is the editor's.
    HideControlLines(window);
    gSkippedControlLine = line;
    ShowControlLines(window);
    std::int16_t picked = -1;
    const std::int16_t edited = EditSmoothedTextPath(window, object, line, OtherControlLineAt, &picked);
    HideControlLines(window);
    gSkippedControlLine = -1;
    if (edited < 0) return -1;
    // A pick on another line passes the edit on to it.
    if (edited > 0) *next = picked;
    if (edited > 0) {
      RePlaceFromSession();
      win32::UpdateWindow(gWindowRecords[window].window);
    }
    if (!LoadTextControlLines(window, object, &gSession->closed)) return -1;
    ShowControlLines(window);
    return 1;
  }
  // A plain line (or a two-vertex path) is dragged as the polyline of its placement points.
  c->curveType = kTextPathPlain;
  const std::int16_t dragged = DragTextControlLine(window, object, line, closed, next);
  if (!dragged) return 0;
  c = &ObjectAt(window, object)->controls[line];
  c->lastControlPoint = -1;
  if (GrowControlPoints(c, static_cast<std::int16_t>(c->lastCurvePoint + 1))) {
    ReportMemoryError(kTextPlacementMemory, 19);
    return -1;
  }
  for (std::int16_t k = 0; k <= c->lastCurvePoint; ++k) c->controlPoints[k] = c->curvePoints[k];
  c->lastControlPoint = c->lastCurvePoint;
  return 1;
}

std::int16_t EditTextControlsTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  if (EnsureFontTables(window)) return 0;
  PickList* picks = gWindowRecords[window].pickList;
  bool picked = false;
  if (picks->last < 0) {
    PickEntitiesFromClick(window, h, v, 0, 1, -1);
    picked = true;
  }
  auto clearPicks = [&] {
    if (picked) ClearPickList(window, picks, 1);
  };
  if (picks->last < 0 || picks->entries[0].object < 0) {
    ShowError(kTextMessages, 8);
    clearPicks();
    return 0;
  }
  const std::int32_t object = picks->entries[0].object;
  ObjectRecord* o = ObjectAt(window, object);
  if (!o->text || o->lastControl < 0 || (o->text->kind & 0x3F) < 4) {
    ShowError(kTextMessages, 9);
    clearPicks();
    return 0;
  }
  ControlsSession session;
  session.window = window;
  session.object = object;
  // Glyph fetching may leave the port's mapping moved while the tool runs.
  {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(gWindowRecords[window].window);
    LocalToGlobal(&session.origin);
    SetPort(saved);
  }
  // The step that Cancel and a failure undo: without it (the journal's alert told why) the
  // text is not touched, or Cancel would take back the step before. Refused its memory,
  // the tool step is given up with the memory alert, the journal kept.
  if (!JournalStepWithinMemory(window, kStepObjectChanged, object)) {
    clearPicks();
    return 0;
  }
  gSession = &session;
  // Every other tool is dimmed while the lines are up; a redraw puts the lines back.
  DimPaletteTool(kMainToolPalette, -1, 1, 1);
  DimPaletteTool(kMainToolPalette, kEditTextControlsToolId, -1, 1);
  const AfterDrawHook previousHook = SetAfterDrawHook(RedrawTextControlLinesHook);
  gControlLinesShown = false;
  gSkippedControlLine = gDraggedControlLine = -1;
  gShownControlCursor = -2;
  bool ok = LoadTextControlLines(window, object, &session.closed) != 0;
  TextCharacterArrays arrays;
  ok = ok && BuildTextObject(window, object, &arrays.advances, &arrays.bearings, &arrays.blank, 0) >= 0 &&
       ObjectAt(window, object)->text->characterCount > 0;
  bool cancelled = false;
  if (ok) {
    gCurrentTextRecord = ObjectAt(window, object)->text;
    double width = 0;
    ok = PrepareTextLayout(window, object, arrays.advances, &width) != 0;
  }
  if (ok) {
    const TextLayoutState& s = gTextLayout;
    if ((s.kind == 5 || s.kind == 6) && s.adjusted)
      FitAdvancesToGlyphs(window, object, arrays.advances, arrays.bearings, arrays.blank);
    // The advances are summed after they were widened.
    for (std::int32_t k = 0; k < gCurrentTextRecord->characterCount; ++k) session.W += arrays.advances[k];
    o = ObjectAt(window, object);
    session.savedPoints.assign(o->points, o->points + o->lastPoint + 1);
    if ((s.kind == 5 || s.kind == 6) && s.adjusted)
      session.savedSegments.assign(o->segments, o->segments + o->lastSegment + 1);
    session.advances = arrays.advances;
    session.blank = arrays.blank;
    gTextLayout.blank = arrays.blank;
    gTextLayout.characterCount = gCurrentTextRecord->characterCount;
  }
  if (ok) {
    // The window is brought up to date (the pick, the text made again) before the
    // lines are drawn over it.
    win32::UpdateWindow(gWindowRecords[window].window);
    ShowControlLines(window);
  }
  bool done = false;
  while (ok && !done && !cancelled) {
    EventRecord e{};
    if (!GetNextEvent(everyEvent, &e)) {
      // Hovering: any line under the cursor can be taken.
      ShowTextControlCursor(window, session.closed, -1, MouseInWindow(window), ShiftDown());
      IdleWait();
      continue;
    }
    if (e.what == keyDown) {
      const char c = static_cast<char>(e.message & 0xFF);
      if (c == 27) cancelled = true;
      if (c == 13 || c == 3) done = true;
      continue;
    }
    if (e.what != mouseDown) continue;
    std::int16_t line = -1;
    if (HitTestTextControlLines(session.closed, &line, EventInWindow(e), (e.modifiers & shiftKey) != 0) < 0) {
      done = true;  // a click away from the lines keeps the result
      break;
    }
    // The line is edited; a press on another line inside passes the edit on to it.
    while (line >= 0) {
      std::int16_t next = -1;
      const std::int16_t edited = EditOneTextControlLine(window, object, line, session.closed, &next);
      if (edited < 0) ok = false;
      if (edited == 0) cancelled = true;
      if (edited <= 0) break;
      if (next < 0 && ObjectAt(window, object)->controls[line].curveType == kTextPathPlain) done = true;
      line = next;
    }
  }
  HideControlLines(window);
  SetAfterDrawHook(previousHook);
  gControlLinesShown = false;
  DimPaletteTool(kMainToolPalette, kEditTextControlsToolId, 1, 1);
  DimPaletteTool(kMainToolPalette, -1, -1, 1);
  SetCursorKind(kToolCursorKind);
  gShownControlCursor = -2;  // the tool's own cursor is back: no part's cursor is shown
  if (ok && !cancelled) {
    RePlaceFromSession();
    ok = FinishTextAfterControls(window, object) >= 0;
  }
  gSession = nullptr;
  FreeControlLines();
  FreeTextLayout();
  FreePathPositions();
  clearPicks();
  if (!ok || cancelled) {
    WindowRecord& w = gWindowRecords[window];
    UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
    SetUndoMenuText(window, 0);
    ClearRedoJournal();
    return 0;
  }
  return 1;
}
