/*
 * Tracks the pointer while the user draws a chain of straight, streamed, smooth or circular
 * pieces, and leaves the chain's points in the caller's list. TrackShapeInput runs one pass per
 * piece: it shows a preview of the piece from the chain's end to the cursor, then takes the step
 * back, changes shape or commits the piece to the list. LineInput holds the state shared by these
 * passes, and two preview buffers take turns so that a piece is erased before its successor is
 * drawn. Smooth pieces are quadratic curves round control points, sampled by SmoothPiecePoints
 * both for the preview and for the list. Screen drawing is XOR, so whatever was drawn must be
 * drawn again unchanged before its points are altered.
 */
#include "input/lineinput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "input/inputline.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "input/preview.h"
#include "input/shapeinput.h"
#include "input/snapping.h"
#include "input/symboldrag.h"
#include "model/activetool.h"
#include "model/arrays.h"
#include "model/planes.h"
#include "model/projection.h"
#include "model/readout.h"
#include "model/toolinput.h"
#include "model/toolsettings.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/events.h"
#include "toolbox/sound.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "ui/toolprompts.h"
#include "views/feedback.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kShapeMessages = 128;
constexpr std::int16_t kMoreArcSides = 32;
constexpr std::int16_t kEndsWithCircle = 36;
constexpr std::int16_t kQueryTool = 345;
constexpr std::int32_t kLargestPiece = 32700;  // samples of one smooth piece, within 16-bit buffers

constexpr std::int16_t kVector = 4, kSmooth = 5, kStream = 6, kArc = 7;

// Must hold before gWindowRecords is indexed, as Buffer and the LineInput methods index it without
// a check.
bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

ModelPoint Mid(const ModelPoint& a, const ModelPoint& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

double Distance(const ModelPoint& a, const ModelPoint& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Index 0 is the window's drag preview and any other index its shared preview; LineInput::current
// flips between 0 and 1 to pick one.
PreviewBuffer& Buffer(std::int16_t window, std::int16_t index) {
  WindowRecord& w = gWindowRecords[window];
  return index == 0 ? w.dragPreview : w.sharedPreview;
}

// False while the window has no preview arrays; the drawing and filling helpers then do nothing
// instead of following null pointers.
bool BufferReady(const PreviewBuffer& b) { return b.lastPoint && b.pointCapacity && b.worldPoints; }

// Fills the buffer with the line p to q as two points and two segment entries, and leaves it
// untouched when there is no room for both.
void SetTwoPointLine(PreviewBuffer& b, const ModelPoint& p, const ModelPoint& q) {
  if (!BufferReady(b) || *b.pointCapacity < 2 || *b.segmentCapacity < 2) return;
  b.worldPoints[0] = p;
  b.worldPoints[1] = q;
  *b.lastPoint = 1;
  b.segmentStarts[0] = 0, b.segmentEnds[0] = 0;
  b.segmentStarts[1] = 1, b.segmentEnds[1] = 1;
  *b.lastSegment = 1;
}

// Samples of the quadratic Bezier piece, without the list end.
std::int32_t PieceSamples(const ModelPoint& p0, const ModelPoint& b, const ModelPoint& p2, const ModelPoint& pe,
                          double interval) {
  // A zero, negative or non-finite interval gives 1, which SmoothPiecePoints turns into a plain
  // two-point line.
  if (!(interval > 0) || !std::isfinite(interval)) return 1;
  // The two legs of the control polygon stand in for the curve's length, rounded to the nearest
  // count: legs of 30 and 20 at interval 5 give floor(10.5) = 10 samples.
  const double w = std::floor((Distance(p0, b) + Distance(p2, b)) / interval + 0.5);
  if (!std::isfinite(w)) return kLargestPiece;
  return ClampToInteger<std::int32_t>(std::min<double>(w, kLargestPiece));
  (void)pe;
}

// The state before one committed step, so that taking the step back can cut the list, the control
// points and the marker queue to their former lengths and put the click points back.
struct StepRecord {
  std::int32_t count;    // the list's last index before the step
  std::int32_t smooth;   // control points of the smooth run before the step
  std::int32_t firstPiece;
  std::int32_t markers;  // queued markers before the step
  std::int16_t kind;
  ModelPoint point;
  ModelPoint previousInput;
  ModelPoint lastInput;
};

// State of one run of TrackShapeInput. The list belongs to the caller, its last is the index of
// the final point, and -1 means empty.
struct LineInput {
  std::int16_t window = -1;
  PointPairList* list = nullptr;
  std::int16_t kind = -1;
  // The buffer holding the piece now on the screen; it flips on each cursor move.
  std::int16_t current = 0;
  std::int16_t madeFor = 0;  // the segment count the buffers were made for
  // 0 while the arc waits for its centre, 1 while it waits for its end. In stage 1 the centre sits
  // provisionally as the list's last point.
  std::int16_t arcStage = 0;
  // True while the current piece is on the screen, so that EraseCurrent never draws a piece that
  // is not there.
  bool drawn = false;
  // The start of the piece, the cursor point and the centre of the arc.
  ModelPoint e0{}, c{}, mc{};
  // The smooth run: its control points and where it starts in the list.
  std::vector<ModelPoint> controls;
  std::int32_t runStart = -1;  // list index of the run's first point, -1 empty
  // The run follows earlier points of the chain. Its first control point is then kept as the start
  // even without Smooth Ends, or the join to those points would shift.
  bool continuesChain = false;
  bool beganSmooth = false;   // the chain began as a smooth curve
  bool lastStreamed = false;  // the last step was a streamed point
  std::vector<StepRecord> history;

  WindowRecord& W() const { return gWindowRecords[window]; }
  PreviewBuffer& Cur() const { return Buffer(window, current); }

  // Copies the state to the globals. It has to follow each change of current, arcStage or the
  // control points, or they would name the wrong buffer or stage. Three control points are
  // published as 2, since the start is not counted.
  void Publish() {
    gArcInputStarted = static_cast<std::uint8_t>(arcStage);
    gSmoothCurvePoints = static_cast<std::int16_t>(kind == kSmooth ? static_cast<std::int16_t>(controls.size()) - 1 : 0);
    gPreviewInput.bufferIndex = current;
  }

  const ModelPoint* ListEnd() const { return list->last >= 0 ? &list->points[list->last] : nullptr; }

  // The piece under construction for the cursor point c.
  void BuildPiece() {
    PreviewBuffer& b = Cur();
    if (!BufferReady(b)) return;
    if (kind == kArc) {
      std::int16_t n = 0;
      // Waiting for the centre, the arc is given its start as its end too, which makes a full
      // circle round the cursor.
      if (arcStage == 0)
        BuildCircularShape(window, &e0, &c, &e0, gArcDirection, 0, 0, &b, &n);
      else
        BuildCircularShape(window, &e0, &mc, &c, gArcDirection, 0, 0, &b, &n);
      SetPolylineSegments(&b, n, 0);
      return;
    }
    // With two or more control points the preview bends round the last one, from the midpoint of
    // the leg before it to the midpoint of the leg to the cursor. It begins with the list's end,
    // so no gap shows.
    if (kind == kSmooth && controls.size() >= 2) {
      const std::size_t n = controls.size();
      BuildSmoothPiece(window, &controls[n - 2], &controls[n - 1], &c, ListEnd(), current, gSmoothLineInterval, 1, 1, 1);
      return;
    }
    // A smooth run with only its first control point keeps e0 as set; the other kinds start from
    // the list's end.
    if (list->last >= 0 && kind != kSmooth) e0 = list->points[list->last];
    SetTwoPointLine(b, e0, c);
  }

  void DrawCurrent() {
    if (!BufferReady(Cur())) return;
    *Cur().active = 1;
    DrawDynamicPreview(window, current, 2);
    drawn = true;
  }

  // Drawing the same buffer a second time removes the piece, so the buffer must not be refilled
  // between DrawCurrent and this call.
  void EraseCurrent() {
    if (!drawn || !BufferReady(Cur())) return;
    *Cur().active = 0;
    DrawDynamicPreview(window, current, 2);
    drawn = false;
  }

  // The chain between two indexes of the list, in XOR.
  void DrawChain(std::int32_t first, std::int32_t last) const {
    if (first < 0) first = 0;
    // An empty or out-of-range span draws nothing, so callers may pass a list that has just been
    // cut.
    if (last < first || last > list->last) return;
    DrawPointListPolyline(window, list->last, list->points, list->windowPoints, 0, static_cast<std::int16_t>(first),
                          static_cast<std::int16_t>(last));
  }

  bool Append(const ModelPoint& p) { return AppendInputPoint(window, list, &p) != 0; }

  // The smooth run as a curve of its control points; finishing ends it at the last
  // control point (or its last leg's midpoint without Smooth Ends), otherwise it stops
  // at the last leg's midpoint where the piece under construction takes over.
  std::vector<ModelPoint> SmoothSection(bool finishing) const {
    std::vector<ModelPoint> out;
    const std::size_t n = controls.size();
    if (n == 0) return out;
    // Without Smooth Ends a run that opens the chain starts at the middle of its first leg.
    const bool startAtFirst = gSmoothLineEnds || continuesChain;
    if (n == 1) {
      out.push_back(controls[0]);
      return out;
    }
    out.push_back(startAtFirst ? controls[0] : Mid(controls[0], controls[1]));
    std::vector<ModelPoint> scratch(kLargestPiece + 8);
    // One piece per inner control point, each starting where the last one ended. With controls A,
    // B, C, D the unfinished pieces are A to mid(B, C) round B, then on to mid(C, D) round C.
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const ModelPoint start = out.back();
      const bool lastPiece = i + 2 == n;
      ModelPoint end = Mid(controls[i], controls[i + 1]);
      if (finishing && lastPiece && gSmoothLineEnds) end = controls[i + 1];
      const std::int32_t k = SmoothPiecePoints(&start, &controls[i], &end, nullptr, gSmoothLineInterval, 0, 0,
                                               scratch.data(), static_cast<std::int32_t>(scratch.size()));
      // Sample 0 is the start already in the output, so it is skipped to avoid a doubled point.
      for (std::int32_t j = 1; j < k; ++j) out.push_back(scratch[j]);
    }
    // Two control points have no inner one and the loop adds nothing, so a finished run gets its
    // end here.
    if (finishing && n == 2) out.push_back(gSmoothLineEnds || continuesChain ? controls[1] : Mid(controls[0], controls[1]));
    return out;
  }

  // Puts the run's section into the list again, erasing the old one on the screen.
  bool RebuildSmoothSection(bool finishing, bool draw) {
    // runStart is the index of the run's first point itself, so the section overwrites that point
    // instead of repeating it; points before it stay.
    const std::int32_t from = runStart < 0 ? 0 : runStart;
    // The old section must be drawn off before the list is cut, while its points are still there.
    // On failure the list is left with only part of the new section.
    if (draw && list->last >= from) DrawChain(from, list->last);
    list->last = static_cast<std::int16_t>(from - 1);
    for (const ModelPoint& p : SmoothSection(finishing))
      if (!Append(p)) return false;
    if (draw) DrawChain(from, list->last);
    return true;
  }
};

}  // namespace

// Adds the world point and its pixel position under the same index. last moves only once the
// arrays have room, so a failed growth returns 0 with the list as it was.
std::int16_t AppendInputPoint(std::int16_t window, PointPairList* list, const ModelPoint* p) {
  if (GrowPointPairArrays(&list->points, &list->windowPoints, list->last, &list->capacity, 1) != 0) return 0;
  list->points[++list->last] = *p;
  Point px{};
  WorldToWindowPoint(window, p, &px);
  const std::int32_t pair[2] = {px.h, px.v};
  std::memcpy(&list->windowPoints[list->last], pair, sizeof pair);
  return 1;
}

std::int32_t SmoothPiecePoints(const ModelPoint* a, const ModelPoint* b, const ModelPoint* c,
                               const ModelPoint* listEnd, double interval, std::int16_t startAtMiddle,
                               std::int16_t endAtMiddle, ModelPoint* out, std::int32_t capacity) {
  const ModelPoint p0 = startAtMiddle ? Mid(*a, *b) : *a;
  const ModelPoint p2 = endAtMiddle ? Mid(*b, *c) : *c;
  // With Smooth Ends, a piece that ends at the middle still closes with c itself, so its last
  // stretch runs on past the midpoint to c.
  const ModelPoint pe = gSmoothLineEnds ? *c : p2;
  std::int32_t k = 0;
  auto put = [&](const ModelPoint& p) {
    // Points beyond the capacity are dropped, and the count returned covers only what was stored.
    if (k < capacity) out[k++] = p;
  };
  if (listEnd) put(*listEnd);
  const std::int32_t w = PieceSamples(p0, *b, p2, pe, interval);
  if (w < 2) {
    put(p0);
    put(endAtMiddle ? pe : p2);
    return k;
  }
  // The loop stops one step short of t = 1 and the end is put exactly afterwards. With w = 5 it
  // gives t = 0, 0.25, 0.5 and 0.75, then the end: five points, plus the list end if one was
  // given.
  for (std::int32_t i = 0; i <= w - 2; ++i) {
    const double t = static_cast<double>(i) / (w - 1), u = 1 - t;
    put({u * u * p0.x + 2 * u * t * b->x + t * t * p2.x, u * u * p0.y + 2 * u * t * b->y + t * t * p2.y,
         u * u * p0.z + 2 * u * t * b->z + t * t * p2.z});
  }
  put(endAtMiddle ? pe : p2);
  return k;
}

void BuildSmoothPiece(std::int16_t window, const ModelPoint* a, const ModelPoint* b, const ModelPoint* c,
                      const ModelPoint* listEnd, std::int16_t bufferIndex, double interval, std::int16_t withListEnd,
                      std::int16_t startAtMiddle, std::int16_t endAtMiddle) {
  if (!ValidSlot(window)) return;
  const ModelPoint p0 = startAtMiddle ? Mid(*a, *b) : *a;
  const ModelPoint p2 = endAtMiddle ? Mid(*b, *c) : *c;
  std::int32_t w = PieceSamples(p0, *b, p2, p2, interval);
  PreviewBuffer* buffer = &Buffer(window, bufferIndex);
  // The buffers grow for a longer piece; a failure tries a quarter of the samples.
  while (!BufferReady(*buffer) || w + 5 > *buffer->pointCapacity || w + 5 > *buffer->segmentCapacity) {
    EndDynamicPreview(window);
    // A result of 0 means the buffers were made. The request leaves five places beyond the samples
    // for the list end and the piece's end.
    if (BeginDynamicPreview(window, static_cast<std::int16_t>(w + 5), 0) == 0) break;
    if (w < 4) return;
    w /= 4;
    // The interval is widened to match the smaller count, or SmoothPiecePoints would again work
    // out the long one: legs totalling 100 cut from 1000 samples to 250 get interval 0.4.
    interval = (Distance(p0, *b) + Distance(p2, *b)) / std::max(w, 1);
  }
  buffer = &Buffer(window, bufferIndex);
  const std::int32_t k = SmoothPiecePoints(a, b, c, withListEnd ? listEnd : nullptr, interval, startAtMiddle,
                                           endAtMiddle, buffer->worldPoints, *buffer->pointCapacity);
  *buffer->lastPoint = static_cast<std::int16_t>(k - 1);
  // One segment entry per point, the first marked 0 and the rest 1, as SetTwoPointLine does.
  for (std::int32_t i = 0; i < k && i < *buffer->segmentCapacity; ++i) {
    buffer->segmentStarts[i] = static_cast<std::int16_t>(i);
    buffer->segmentEnds[i] = i == 0 ? 0 : 1;
  }
  *buffer->lastSegment = static_cast<std::int16_t>(std::min<std::int32_t>(k, *buffer->segmentCapacity) - 1);
}

// Returns 1 with the chain in the list, or 0 when the input was cancelled or left no points. After
// a cancel the list may still hold points, so the caller must go by the result. Both outputs are
// optional and are zeroed before any early return.
std::int16_t TrackShapeInput(std::int16_t window, std::int32_t h, std::int32_t v, PointPairList* list,
                             std::int32_t* startDoubleOut, std::int32_t* closedOut, std::int16_t singleSegment,
                             std::int16_t keepPlaneTools) {
  if (closedOut) *closedOut = 0;
  if (startDoubleOut) *startDoubleOut = 0;
  if (!ValidSlot(window) || !list) return 0;
  if (startDoubleOut) *startDoubleOut = gClickCount == 2 ? 1 : 0;
  if (gToolInputKind == kTwoPointPlacement || gToolInputKind == kFourPointPlacement)
    return TrackSymbolPlacement(window, h, v, list, keepPlaneTools);
  LineInput in;
  in.window = window;
  in.list = list;
  WindowRecord* w = &gWindowRecords[window];
  const bool model = w->kind == kModelWindowKind;
  const std::int16_t entryCode = w->activePlane;
  w->shapeInput = keepPlaneTools ? 2 : 1;
  // Plane codes 4 to 7 are worked as 0 to 3 during the input, and the view matrices must be
  // rebuilt to match before the first point is read. The end of the function puts the code back.
  if (entryCode >= 4 && entryCode <= 7) {
    w->activePlane = static_cast<std::int16_t>(entryCode - 4);
    gLastCursorPoint = Point{h + 1, v + 1};
    BuildViewMatrices(w);
  }
  if (model) {
    if (!keepPlaneTools) {
      DimPaletteTool(1, -1, 1, 1);
      DimPaletteTool(1, static_cast<std::int16_t>(70 + w->activePlane), -1, 1);
    }
    DimPaletteTool(0, 79, 1, 1);
  }
  in.e0 = FirstInputPoint(window, h, v);
  ++gPromptPointNumber;
  // Markers drawn from here on are queued, so that a step back can remove its own and the end can
  // go over those left.
  gMarkerQueue.on = 1;
  RecordSnapHistory(w, 1);
  DrawPointMarker(window, nullptr, &in.e0, 5, 4, 2, 0);
  InstallPreviewRedrawHook(window, 0, list);
  in.c = in.e0;
  bool cancelled = false, finishing = false, closed = false;
  std::int16_t previousKind = -1;
  bool haveBuffers = false;
  while (!cancelled && !finishing) {
    // Held for the whole pass, as tracking may change gToolInputKind; the difference between the
    // two is how a switch of shape is recognised.
    const std::int16_t kind = gToolInputKind;
    in.kind = kind;
    if (kind != previousKind) {
      if (haveBuffers) EndDynamicPreview(window);
      const std::int16_t k = (kind == kArc) ? 4 : 2;
      if (kind != kArc) in.arcStage = 0;
      // The buffers depend on the kind and on gShapePointCount, so they are made anew at each
      // change of kind. A nonzero result is a failure and cancels the input.
      if (BeginDynamicPreview(window, static_cast<std::int16_t>(k + gShapePointCount), 0) != 0) {
        EndDynamicPreview(window);
        haveBuffers = false;
        ReportMemoryError(30, 1);
        cancelled = true;
        break;
      }
      haveBuffers = true;
      in.current = 0;
      in.drawn = false;
      in.madeFor = gShapePointCount;
      if (previousKind != -1 && list->last >= 0) {
        in.e0 = list->points[list->last];
        ShowCursorCoordinates(&in.e0, nullptr, 1);
      }
      // The run starts with the chain's end as its only control point, and runStart names that
      // same point in the list, or -1 when the list is empty.
      if (kind == kSmooth && previousKind != kSmooth) {
        in.controls.assign(1, in.e0);
        in.runStart = list->last < 0 ? -1 : list->last;
        in.continuesChain = list->last >= 1;
        if (previousKind == -1) in.beganSmooth = true;
      }
    } else {
      ++gPromptPointNumber;
    }
    previousKind = kind;
    in.Publish();
    // The piece at the chain's end.
    if (kind == kArc)
      ShowToolPrompt(in.arcStage == 0 ? 2 : 3, -1);
    else
      ShowToolPrompt(gActiveToolId == kQueryTool ? -1 : -2, -1);
    // The piece starts with no length, a circle round its own start or a line at the chain's end,
    // until the cursor moves.
    in.c = kind == kArc && in.arcStage == 0 ? in.e0 : in.c;
    if (list->last >= 0 && kind != kSmooth && kind != kArc) in.c = list->points[list->last];
    in.BuildPiece();
    in.DrawCurrent();
    SetRelativeOrigin(&gLastClickPoint);
    // Tracking.
    bool switched = false, stepBack = false, streamed = false;
    std::int16_t result = kInputPoint;
    for (;;) {
      result = TrackToolInput(window, 3, 1, kind, nullptr, nullptr, &in.c);
      if (result == kInputCancelled) {
        SysBeep(1);
        cancelled = true;
        break;
      }
      if (result == kInputOtherShape && gToolInputKind != kind) {
        switched = true;
        break;
      }
      if (result == kInputTakeBack) {
        stepBack = true;
        break;
      }
      if (result == kInputViewChanged) continue;
      // The side count was raised during tracking beyond what the buffers were made for, so the
      // arc cannot be built in them and the input is cancelled.
      if (kind == kArc && gShapePointCount > in.madeFor) {
        in.EraseCurrent();
        ShowError(kShapeMessages, kMoreArcSides);
        EndDynamicPreview(window);
        haveBuffers = false;
        cancelled = true;
        break;
      }
      // The order matters: draw the old piece off, flip, publish the new index, and only then fill
      // and draw the other buffer.
      in.EraseCurrent();
      in.current = static_cast<std::int16_t>(1 - in.current);
      in.Publish();
      in.BuildPiece();
      if (kind == kVector || kind == kStream) {
        if (gActiveToolId == kQueryTool)
          ShowReadoutLength(Distance(in.c, in.e0));
        else
          ShowCursorCoordinates(&in.c, nullptr, 1);
      }
      in.DrawCurrent();
      if (gClickCount != 0 || result == kInputTyped) break;
      // While the button is held, a point is committed without a click once the cursor is at least
      // gStreamDistance from the chain's end.
      if (kind == kStream && StillDown()) {
        const ModelPoint from = list->last >= 0 ? list->points[list->last] : in.e0;
        if (Distance(in.c, from) >= gStreamDistance) {
          streamed = true;
          break;
        }
      }
    }
    if (cancelled) {
      in.EraseCurrent();
      break;
    }
    if (stepBack) {
      in.EraseCurrent();
      // Nothing to take back. The count goes down here because the next pass, with the kind
      // unchanged, raises it again.
      if (in.history.empty()) {
        --gPromptPointNumber;
        previousKind = kind;
        continue;
      }
      const StepRecord r = in.history.back();
      in.history.pop_back();
      // Draws the markers made since the step a second time, newest first, with queueing off so
      // that this does not queue them again. With r.markers 3 and last 4, entries 4 and 3 go.
      while (gMarkerQueue.last + 1 > r.markers && gMarkerQueue.last >= 0) {
        const ModelPoint p = gMarkerQueue.entries[gMarkerQueue.last].point;
        --gMarkerQueue.last;
        const std::int32_t on = gMarkerQueue.on;
        gMarkerQueue.on = 0;
        DrawPointMarker(window, nullptr, &p, 5, 4, 2, 0);
        gMarkerQueue.on = on;
      }
      if (kind == kArc && r.kind == kArc && in.arcStage == 1) {
        // Back to waiting for the centre; the provisional centre point goes.
        in.arcStage = 0;
        // No chain is drawn off here, because the centre was appended without being drawn.
        list->last = static_cast<std::int16_t>(r.count);
      } else {
        in.DrawChain(r.count < 0 ? 0 : r.count, list->last);
        list->last = static_cast<std::int16_t>(r.count);
        if (r.kind == kSmooth && kind == kSmooth) {
          // From two control points on, an unfinished section only grows at its end, so cutting
          // the list to r.count already gives the section of the fewer control points. The first
          // control point is always kept.
          in.controls.resize(static_cast<std::size_t>(std::max(r.smooth, 1)));
        } else if (kind == kSmooth) {
          in.controls.assign(1, r.point);
        }
        // A finished arc took two clicks but has one history entry, so it counts one more. At
        // prompt 5 this and the 2 below leave 2, and the next pass raises it to 3.
        if (r.kind == kArc) --gPromptPointNumber;
        in.arcStage = 0;
      }
      in.e0 = list->last >= 0 ? list->points[list->last] : r.point;
      gPreviousClickPoint = r.previousInput;
      gLastClickPoint = r.lastInput;
      InvalidateRulers(window, 2);
      gPromptPointNumber = static_cast<std::int16_t>(gPromptPointNumber - 2);
      if (!in.history.empty()) {
        const std::int16_t k = in.history.back().kind;
        SetUndoMenuTextForLine(window, static_cast<std::int16_t>(k == kArc ? 4 : k == kSmooth ? 2 : k == kStream ? 3 : 1));
      } else {
        EnableEditItem(kEditUndo, false);
        RefreshUndoMenuText(window);
      }
      previousKind = kind;
      in.c = in.e0;
      continue;
    }
    if (switched) {
      in.EraseCurrent();
      // Ends the smooth run properly before the next kind carries on from the list's end.
      if (kind == kSmooth) in.RebuildSmoothSection(true, true);
      continue;
    }
    // A bare "c" or "e" ends the chain where it stands, adding no point.
    const bool endOnly = result == kInputTyped && TypedEndOnly();
    if (endOnly) TakeTypedCoordinates(nullptr);
    // An arc is finished by its second click only; in single-segment mode the centre click
    // therefore does not end the input.
    const bool arcEnd = kind == kArc && in.arcStage == 1 && !endOnly;
    const bool isLine = kind == kVector || kind == kStream || kind == kSmooth;
    finishing = gClickCount >= 2 || (singleSegment && (isLine || arcEnd));
    RecordSnapHistory(&gWindowRecords[window], 0);
    // A double click on the centre asks for a full circle, which is allowed only when the list is
    // still empty.
    if (kind == kArc && in.arcStage == 0 && gClickCount >= 2 && list->last >= 0) {
      in.EraseCurrent();
      ShowError(kShapeMessages, kEndsWithCircle);
      cancelled = true;
      break;
    }
    // The step history.
    const bool recordIt = !finishing && !arcEnd && (!streamed || !in.lastStreamed) &&
                          (in.history.empty() || in.history.back().count != list->last);
    // Streamed points that follow one another share the history entry of the first, so one step
    // back removes the whole stroke.
    in.lastStreamed = streamed;
    if (recordIt) {
      // Taken before the commit and before this step's marker is drawn, so both are undone when
      // the entry is taken back.
      StepRecord r{list->last, static_cast<std::int32_t>(in.controls.size()), 0, gMarkerQueue.last + 1, kind,
                   in.e0, gPreviousClickPoint, gLastClickPoint};
      in.history.push_back(r);
      const bool centre = kind == kArc && in.arcStage == 0;
      SetUndoMenuTextForLine(window, static_cast<std::int16_t>(centre ? 5 : kind == kArc ? 4 : kind == kSmooth ? 2
                                                                         : kind == kStream ? 3 : 1));
      if (in.history.size() == 1) EnableEditItem(kEditUndo, true);
    }
    // Commit.
    in.EraseCurrent();
    const std::int32_t before = list->last;
    // A smooth curve closed by "c" closes at its first control point, as a triple click there does.
    const bool closeSmooth = endOnly && kind == kSmooth && gClickCount >= 3 && in.controls.size() >= 3;
    // Three control points become four with this one, which passes the "more than 3" test below,
    // and the distance to the first is zero. A run that did not open the chain merely ends at that
    // point.
    if (closeSmooth) in.c = in.controls[0];
    if (endOnly && !closeSmooth) {
      if (kind == kArc && in.arcStage == 1 && list->last >= 0) --list->last;  // the provisional centre goes
      if (kind == kSmooth && list->last >= 0 && !in.RebuildSmoothSection(true, true)) {
        ReportMemoryError(25, 2);
        cancelled = true;
        break;
      }
    } else if (kind == kVector || kind == kStream) {
      // The first piece also adds its start, so an empty list gains two points and later pieces
      // add one.
      const bool ok = (list->last >= 0 || in.Append(in.e0)) && in.Append(in.c);
      if (!ok) {
        ReportMemoryError(25, 3);
        cancelled = true;
        break;
      }
      gLastClickPoint = in.c;
      InvalidateRulers(window, 2);
      in.DrawChain(before < 0 ? 0 : before, list->last);
      in.e0 = in.c;
    } else if (kind == kSmooth) {
      in.controls.push_back(in.c);
      // Only a run that opened the chain can close on itself: the last click must lie within 3
      // pixels of the first control point, with at least three others counted besides that click.
      const bool closes = finishing && in.beganSmooth && in.controls.size() > 3 &&
                          PointsWithinPixels(&in.c, &in.controls[0], window, 3);
      if (closes) {
        // A closed curve: the pieces run round every control point.
        in.DrawChain(0, list->last);
        // The closing click repeats the first control point and would put a piece of almost no
        // length into the ring.
        in.controls.pop_back();
        std::vector<ModelPoint> ring = in.controls;
        list->last = -1;
        std::vector<ModelPoint> scratch(kLargestPiece + 8);
        const std::size_t n = ring.size();
        // A ring that no longer fits the list is no closed curve: the input ends cancelled.
        bool fits = true;
        for (std::size_t i = 0; i < n && fits; ++i) {
          // Each piece runs from the middle of the leg before its control point to the middle of
          // the leg after it, with indexes wrapping round: for n = 4 and i = 0 it starts at
          // mid(ring[3], ring[0]).
          const ModelPoint s = Mid(ring[(i + n - 1) % n], ring[i]), e = Mid(ring[i], ring[(i + 1) % n]);
          const std::int32_t k = SmoothPiecePoints(&s, &ring[i], &e, nullptr, gSmoothLineInterval, 0, 0, scratch.data(),
                                                   static_cast<std::int32_t>(scratch.size()));
          // Only the first piece keeps its start; the others begin where their predecessor ended.
          for (std::int32_t j = (i == 0 ? 0 : 1); j < k && fits; ++j) fits = in.Append(scratch[j]);
        }
        if (fits && list->last >= 0) fits = in.Append(list->points[0]);
        if (!fits) {
          ReportMemoryError(25, 2);
          // Emptied so that no part of a ring is left for the caller.
          list->last = -1;
          cancelled = true;
          break;
        }
        in.DrawChain(0, list->last);
        closed = true;
      } else if (!in.RebuildSmoothSection(finishing, true)) {
        ReportMemoryError(25, 2);
        cancelled = true;
        break;
      }
      gLastClickPoint = in.c;
      InvalidateRulers(window, 2);
      if (list->last >= 0) in.e0 = list->points[list->last];
    } else if (in.arcStage == 0) {
      if (finishing) {
        // A lone arc finished at its centre: a closed circle.
        std::int16_t n = 0;
        PreviewBuffer& b = in.Cur();
        // Refills the current buffer, which is possible because its piece has already been erased
        // from the screen.
        BuildCircularShape(window, &in.e0, &in.c, &in.e0, gArcDirection, 0, 0, &b, &n);
        for (std::int32_t i = 1; i <= n; ++i) in.Append(b.worldPoints[i]);
        if (list->last >= 0) in.Append(list->points[0]);
        in.DrawChain(0, list->last);
        closed = true;
      } else {
        const bool ok = (list->last >= 0 || in.Append(in.e0)) && in.Append(in.c);
        if (!ok) {
          ReportMemoryError(25, 3);
          cancelled = true;
          break;
        }
        in.mc = in.c;
        in.arcStage = 1;
      }
    } else {
      std::int16_t n = 0;
      PreviewBuffer& b = in.Cur();
      BuildCircularShape(window, &in.e0, &in.mc, &in.c, gArcDirection, 0, 0, &b, &n);
      // The arc's points replace the provisional centre point.
      const std::int32_t start = list->last;
      // Steps back over the centre to the arc's start. With the centre at index 4, last becomes 3
      // and the arc's points are written from 4 on.
      list->last = static_cast<std::int16_t>(start - 1);
      // The first two and last two points of the buffer are left out: with lastPoint 10, points 2
      // to 8 are added.
      for (std::int32_t i = 2; i <= *b.lastPoint - 2; ++i) {
        if (!in.Append(b.worldPoints[i])) {
          ReportMemoryError(25, 2);
          cancelled = true;
          break;
        }
      }
      if (cancelled) break;
      in.DrawChain(start - 1, list->last);
      // The chain goes on from the last point actually stored, not from the cursor.
      in.e0 = list->points[list->last];
      gLastClickPoint = in.e0;
      in.arcStage = 0;
    }
    if (gClickCount >= 3 && list->last >= 2) closed = true;
    if (!finishing) DrawPointMarker(window, nullptr, &in.c, 5, 4, 2, 0);
    in.Publish();
  }
  // End.
  if (haveBuffers) EndDynamicPreview(window);
  // The second XOR drawing takes the whole chain off the screen, whether it was finished or
  // cancelled.
  if (list->last >= 0 && (finishing || cancelled)) in.DrawChain(0, list->last);
  w = &gWindowRecords[window];
  if (w->activePlane != entryCode && !keepPlaneTools) {
    w->activePlane = entryCode;
    // Without keepPlaneTools the plane of entry returns. With it, a change made during the input
    // is kept and only the offset of 4 is put back: entered as 5 and now 2, the plane becomes 6
    // here but 5 above.
    BuildViewMatrices(w);
  } else if (keepPlaneTools && entryCode >= 4 && w->activePlane < 4) {
    w->activePlane = static_cast<std::int16_t>(w->activePlane + 4);
    BuildViewMatrices(w);
  }
  w->shapeInput = 0;
  gArcInputStarted = 0;
  gSmoothCurvePoints = 0;
  gMarkerQueue.on = 0;
  DrawQueuedMarkers(5, 4, 2);
  RemovePreviewRedrawHook();
  RecordSnapHistory(w, -1);
  // Fewer than three points never count as closed, whatever was clicked.
  if (list->last < 2) {
    closed = false;
  } else if (!closed && PointsWithinPixels(&list->points[list->last], &list->points[0], window, 3)) {
    closed = true;
    --list->last;
  }
  if (closedOut) *closedOut = closed ? 1 : 0;
  if (model) {
    if (!keepPlaneTools) DimPaletteTool(1, -1, -1, 1);
    DimPaletteTool(0, 79, -1, 1);
  }
  // The step history is over, so the undo item goes back to following the window's journal.
  EnableEditItem(kEditUndo, w->journalNewest && *w->journalNewest >= 0);
  RefreshUndoMenuText(window);
  return cancelled || list->last < 0 ? 0 : 1;
}
