// The extended cursor: a cross of lines through the cursor point in one document
// window, along the active reference plane's three axes, drawn across the whole
// view or as a short cross, with an optional box around the point. It is drawn in
// exclusive-or, so drawing it twice erases it, and it keeps two line sets so that a
// move erases the old cross and draws the new one.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

// Bit 0 the extended cursor is on; bit 1 it follows the snapped point (else the raw
// cursor point); bit 2 a short cross of gExtendedCursorSize (else lines across the
// view); bit 3 the box.
extern std::uint8_t gExtendedCursorFlags;
extern std::int16_t gExtendedCursorSize;  // pixels

// One line set: three lines (start and end window points; both (-1, -1) is no line),
// then the box's four corners and the first one again.
struct CursorLineSet {
  Point lines[3][2];
  Point box[5];
};

// Draws the current line set in exclusive-or: nothing when the cursor is off, hidden,
// shown in another window, or the window is missing.
void DrawExtendedCursor(std::int16_t slot);
// Moves the cross to a world point (null: again to the last point).
void MoveExtendedCursor(std::int16_t slot, const ModelPoint* point);
// 1 erases the cross and shows the system cursor; 0 hides the system cursor again
// and lets the next move draw the cross. 1 when the state changed.
std::int16_t ShowExtendedCursor(std::int16_t hide);
// Erases the cross and detaches it from its window; 1 when a cross was erased.
std::int16_t ReleaseExtendedCursor();
// Attaches it to a window (-1 none); nothing is drawn until the next move.
void AttachExtendedCursor(std::int16_t slot);
// Attaches it again to the window that shows it (erased now, drawn at the next move).
void ReattachExtendedCursor(std::int16_t slot);
// The window that shows it, -1 none.
std::int16_t ExtendedCursorWindow();

// The line set of a world point in a window: along the plane axes in a model window,
// horizontal and vertical in a window of kind 18.
void ComputeCursorLines(std::int16_t slot, const ModelPoint* point, CursorLineSet* set);
