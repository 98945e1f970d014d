// Edit Text Controls (tool 362): the paths of a text placed along paths are shown
// as control lines; dragging a vertex, a segment or a whole line (Shift) moves the
// path and the text is placed along it again. A smoothed path goes to the
// quick-curve editor instead: its control points are edited, and the text follows
// the curve smoothed again when the editor is left with a double click. Return or a click away from the
// lines keeps the result; Escape takes it back through the undo journal.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

// 1 when the edit was kept.
std::int16_t EditTextControlsTool(std::int16_t window, std::int32_t h, std::int32_t v);
// The pixel points of every control record's placement polyline: 1, or 0 after the alert.
std::int16_t LoadTextControlLines(std::int16_t window, std::int32_t object, std::int16_t* closed);
void DrawTextControlLines(std::int16_t window, std::int16_t first, std::int16_t last, std::int16_t skip,
                          std::int16_t closed);
// Line hit by a window point: part 0 a vertex, 1 a segment, 2 the whole line (Shift);
// the answer is the line, -1 none.
std::int16_t HitTestTextControlLineParts(std::int16_t closed, Point where, bool shift, std::int16_t* part,
                                         std::int32_t* index);
// The cursor resource of a hit part: vertex 3001, segment 3004, whole line 3023,
// another line 3022; 0 the tool's own cursor.
std::int16_t TextControlCursorOf(std::int16_t part);
// Sets the cursor for a window point: the part's cursor, the tool's (0) off the
// lines, the arrow (-1) outside the drawing area. Answers what it shows.
std::int16_t ShowTextControlCursor(std::int16_t window, std::int16_t closed, Point where, bool shift);
// Puts the saved glyph geometry back and places the text again along the paths.
std::int16_t RePlaceTextAlongControls(std::int16_t window, std::int32_t object, const double* advances,
                                      const std::uint8_t* blank, double W, const ModelPoint* savedPoints,
                                      std::int32_t lastPoint, const struct SegmentRecord* savedSegments,
                                      std::int32_t lastSegment);
std::int32_t FinishTextAfterControls(std::int16_t window, std::int32_t object);

// The control lines in window pixels, shared with the drawing.
struct TextControlLine {
  Point* pixels;
  std::int32_t last;
};
extern TextControlLine* gTextControlLines;
extern std::int16_t gTextControlLastLine;
