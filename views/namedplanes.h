// Named planes and plane switching: storing, naming and activating the named planes
// of a window and the marker of the current one; the active plane kept while a
// standard view is shown and given back by a free view; the arbitrary plane seen from
// one of its six sides (the Projections menu) or rebuilt upright on an axis of another
// plane; and the Define Arbitrary Reference Perpendicular tool (326).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/nameprompt.h"

struct WindowRecord;

constexpr std::int16_t kPlaneNameLength = 47;

// Index -1 appends a plane named name (the default-name counter goes up), else
// overwrites that item keeping its name; either way the item takes plane p's axes,
// grid extents and code and becomes the current named plane. 1, or 0 when the list
// cannot grow.
std::int16_t WriteNamedPlane(std::int16_t slot, std::int16_t index, std::int16_t plane, const char* name);
// The dialog's Save: asks a name (replacing a plane of that name when confirmed) and
// stores the active plane; the item's index, or -1 when cancelled.
std::int16_t NameReferencePlane(std::int16_t slot);
// The item's axes and grid into its source plane, made active (the code stays while the
// plane-change lock is set).
void ActivateNamedPlane(std::int16_t slot, std::int16_t index);
void ClearCurrentNamedPlane(std::int16_t slot);
// The OK/Cancel question (2922) with the text; true on OK.
bool ConfirmNameQuestion(const std::string& text);
void SetCurrentNamedPlane(std::int16_t slot, std::int16_t index, std::int16_t redraw);

// Before a standard view: the active plane (and the arbitrary one in the window's
// fifth slot) is kept, once.
void SavePlaneBeforeStandardView(std::int16_t slot);
// After it: the kept plane back and active; -1 when nothing was kept.
std::int16_t RestorePlaneAfterStandardView(std::int16_t slot);
// The view of plane p from side 1-6 (top, bottom, right, left, back, front).
void ViewPlaneFromSide(std::int16_t slot, std::int16_t plane, std::int16_t side);
// The arbitrary plane through plane p's x axis (y with useYAxis) and its normal.
void RebuildArbitraryPlaneFromPlane(std::int16_t slot, std::int16_t plane, std::int16_t useYAxis);
// Only plane p's display flag set, to the kind the window's axis flags ask for.
void SetPlaneDisplayFlags(WindowRecord& window, std::int16_t plane);
// The window's drawing rectangle invalidated, on screen and in its redraw buffer.
void InvalidateDrawingRect(WindowRecord& window);
