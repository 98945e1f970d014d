// Edit Text Controls (tool 362): the paths of a text placed along paths are shown
// as control lines; a press on a line takes it (the cursor shows 3022 over any line):
// a plain line is then dragged by a vertex, a segment or whole (Shift), its vertices
// marked, and the text is placed along it again; the line stays taken until a press on
// another line takes that one. A smoothed path goes to the quick-curve editor instead:
// its control points are edited, and the text follows the curve smoothed again when
// the editor is left with a double click, the other lines staying up meanwhile. Return
// or a click away from the lines keeps the result; Escape takes it back through the
// undo journal.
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
// The line under a window point (any vertex or segment within 5 pixels): 0, or 1 with
// Shift held; -1 none. The line is answered.
std::int16_t HitTestTextControlLines(std::int16_t closed, std::int16_t* line, Point where, bool shift);
// The part of the taken line (current) under a window point: 0 a vertex, 1 a segment, 2
// the whole line (a vertex or segment with Shift), 3 a vertex or segment of another
// line; -1 none. The line, the part and its index are answered.
std::int16_t HitTestTextControlLineParts(std::int16_t closed, std::int16_t current, std::int16_t* line, Point where,
                                         bool shift, std::int16_t* part, std::int32_t* index);
// The cursor resource of a hit part: vertex 3001, segment 3004, whole line 3023,
// another line 3022; 0 the tool's own cursor.
std::int16_t TextControlCursorOf(std::int16_t part);
// Sets the cursor for a window point, with no line taken (current -1: 3022 over any
// line) or with one: the part's cursor; the tool's (0) off the lines, the arrow (-1)
// outside the drawing area. A change shows the step's prompt again. Answers what it shows.
std::int16_t ShowTextControlCursor(std::int16_t window, std::int16_t closed, std::int16_t current, Point where,
                                   bool shift);
// Marks every vertex of a line in green by a diamond of half-size 4 with a 2 x 2 pen.
void HighlightTextControlLine(std::int16_t line);
void DrawVertexMarker(std::int32_t h, std::int32_t v, std::int32_t halfSize);
// The taken plain line dragged by its parts until the edit moves on: 1, and next the
// line a press took (-1 when a click away or Return ended the edit); 0 when cancelled.
std::int16_t DragTextControlLine(std::int16_t window, std::int32_t object, std::int16_t line, std::int16_t closed,
                                 std::int16_t* next);
// One line edited: a smoothed path in the curve editor, a plain one dragged. 1, 0 when
// cancelled, -1 after a memory alert; next as DragTextControlLine's.
std::int16_t EditOneTextControlLine(std::int16_t window, std::int32_t object, std::int16_t line, std::int16_t closed,
                                    std::int16_t* next);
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
