// The quick-curve control-point editor: the user drags control points, control
// segments, knots or the curve, turns a point about its knot, inserts and deletes
// points, changes a knot's point type and moves the whole curve. It works on the
// curve work area (quickcurves.h) that the caller loaded and evaluated, draws only
// XOR feedback (curvedraw.h) and records no undo step: the caller stores the result.
//
// Part codes (the part under the cursor with the modifier keys): -1 nothing, 0 control
// point, 1 control segment, 2 curve, 3 knot, 4-6 their Rotate & Move forms (Control),
// 8 delete a point (Shift), 9 and 10 move the whole curve (Shift), 11 another text
// control line, 12 and 13 insert a point (Option), 15 the point type (Command or
// Option on a knot).
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/events.h"
#include "toolbox/types.h"
#include "tools/options/snappickdialogs.h"

struct QuickCurveEdit {
  std::int16_t window;
  std::int32_t object;
  bool closed;
  std::int16_t curveType;  // 6-10
  bool hasStoredControls;
  std::int16_t context;  // 0, 1 mesh control lines, 2 a C-curve, 3 a text control line
  // Context 3: the text's other control line under a window point, -1 none (the text
  // tool knows its lines; the line being edited is not one of them).
  std::int16_t (*otherLineAt)(Point where) = nullptr;
};

// The text control line whose pick (part 11) ended the last edit, -1 none.
extern std::int16_t gCurveEditPickedLine;

// The part code under the cursor, read by the prompt line (also gEditAction).
extern std::int16_t& gCurveEditPart;
// The window's snap aperture in pixels for the controls.
constexpr std::int32_t kCurveSnapAperture = 10;

// 1 when ended by a double click (or another text control line was picked), 0 when
// cancelled or memory ran out.
std::int16_t EditQuickCurveControls(const QuickCurveEdit& edit);

// h, v: the cursor in window pixels; keys from GetKeys.
std::int16_t HitTestCurvePart(std::int16_t window, std::int16_t curveType, bool closed, std::int32_t* hitIndex,
                              std::int16_t context, std::int32_t h, std::int32_t v, const KeyMap keys,
                              std::int16_t previousCode);
// Snaps a moved control point to its neighbours' stored marks: 1 when it snapped.
std::int16_t SnapControlPoint(ModelPoint* result, std::int16_t window, std::int32_t index, bool closed,
                              std::int16_t curveType);
// Snaps a knot to the ends of its segment: 1 when it snapped, whichEnd 0 or 1 (else -1).
std::int16_t SnapKnotToEnds(ModelPoint* result, std::int16_t window, std::int32_t knotIndex, std::int16_t* whichEnd);
// The Point Type dialog for the knot, then its choice applied.
void ChangePointType(std::int32_t knotIndex, std::int16_t curveType);
// The point type of the knot (0 Corner, 1 Flat->Curve, 2 Curve->Flat, 3 Curve).
std::int16_t KnotPointType(std::int32_t knotIndex);
// The change from the current type to another, as the dialog's choice does.
void ApplyPointType(std::int32_t knotIndex, std::int16_t curveType, std::int16_t from, std::int16_t to);
void ReshapeAroundKnot(std::int32_t knotIndex, std::int16_t currentCode, std::int16_t kind, std::int16_t curveType);
// The update callback's drawing for the edited window.
void RedrawCurveEditFeedback(std::int16_t window, bool project);
