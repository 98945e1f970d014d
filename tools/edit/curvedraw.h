// The quick-curve editor's feedback: knot marks (filled diamonds), control marks
// (framed, with a 2 x 2 pen), the dotted control polygon or a Cubic's pair lines,
// the polyline and the re-evaluated section, all drawn in the inverting pen mode so
// that drawing the same thing twice erases it. Erasing uses the window positions
// stored when a thing was last drawn; drawing anew projects first.
#pragma once

#include <cstdint>
#include <functional>

#include "toolbox/windows.h"

// curveMode: 1 the polyline before the controls, 2 after, 0 not at all.
void DrawCurveControls(std::int16_t window, bool closed, bool project, bool withControls, std::int16_t curveMode,
                       std::int16_t curveType, std::int16_t context);
void DrawCurveControlsRange(std::int16_t window, bool closed, bool project, bool withControls, std::int16_t curveMode,
                            std::int16_t curveType, std::int32_t first, std::int32_t last, std::int16_t context);
void ProjectControlMarks(std::int16_t window, std::int16_t curveType);
void DrawKnotMarks(bool closed, std::int32_t step);
void DrawControlMarks(bool closed, std::int16_t curveType);
void DrawControlPolygon(bool closed);
void DrawControlPairs();
void DrawKnotMarksRange(bool closed, std::int32_t step, std::int32_t first, std::int32_t last);
void DrawControlMarksRange(bool closed, std::int32_t step, std::int32_t first, std::int32_t last,
                           std::int16_t curveType);
void DrawControlPolygonRange(bool closed, std::int32_t step, std::int32_t first, std::int32_t last);
void DrawControlPairsRange(bool closed, std::int32_t step, std::int32_t first, std::int32_t last);
void DrawSectionPolyline(std::int16_t window);
void RedrawStoredSectionPolyline(std::int32_t lastIndex);
// Whether the controls are shown in the context.
bool CurveControlsShown(std::int16_t context);

// Feedback drawing in a window: the port set to it, the pen inverting.
void BeginFeedbackDrawing(std::int16_t window);
// The update of a window by the previous update callback; when it is the edited window
// (slot), the feedback drawn again clipped to what the update repainted: elsewhere it
// is still on the screen, and drawing it there would turn it off.
void UpdateWithFeedback(WindowPtr window, UpdateCallback previous, std::int16_t slot,
                        const std::function<void()>& drawFeedback);
void EndFeedbackDrawing();
// A dotted line between window positions, in the inverting mode.
void DrawDottedFeedbackLine(std::int32_t h0, std::int32_t v0, std::int32_t h1, std::int32_t v1);
