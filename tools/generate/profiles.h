// Profiles: named cross-sections, kept normalised to the unit square with the width
// and height they were drawn at, in one program-wide table that the extensions file
// keeps. The Define Profile tool makes them from picked open lines; the Profiles
// palette and dialog show them as a grid of thumbnails.
#pragma once

#include <cstdint>

#include "model/profiletable.h"
#include "platform/win32/userext.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

// Recomputes the palette's grid and invalidates its body.
void RedrawProfilesPalette();

// The tool 341 handler: picked open lines become profiles.
void DoDefineProfileTool(std::int16_t window, std::int32_t h, std::int32_t v);

// The profile drawn into a rectangle (its left edge dashed).
void ProfilePointToRect(const Rect& bounds, const ProfilePoint& point, Point* pixel);
void DrawProfileInRect(const ProfileRecord* profile, const Rect& rect);

// The thumbnail grid of a rectangle: 36-pixel cells from (left + 3, top + 15).
struct ProfileGrid {
  std::int16_t columns;
  std::int16_t rows;
  std::int16_t scroll;  // the first row shown
};
ProfileGrid ProfileGridOf(const Rect& rect, std::int16_t scroll);
// The scroll bar's maximum for the grid.
std::int16_t ProfileGridScrollMaximum(const ProfileTable* table, const ProfileGrid& grid);
Rect ProfileGridCell(const Rect& rect, std::int16_t row, std::int16_t column);
// Selects the profile under the point: 1 when the selection changed.
std::int16_t SelectProfileAtPoint(ProfileTable* table, const Rect& rect, const ProfileGrid& grid, Point point);
void DrawProfileGrid(const ProfileTable* table, const Rect& rect, const ProfileGrid& grid);

// Maintain Proportions of the Profiles dialog.
extern std::uint8_t gProfileMaintainProportions;

struct EventRecord;
// The grid of a rectangle with the scroll bar's range fitted to the table; the bar's
// value (held within the range) is the first row shown.
ProfileGrid SetProfileGridScroll(const Rect& rect, ControlHandle bar);
// Invalidates the cell of a profile when it is shown (grown by 2 for the selection frame).
void InvalidateProfileCell(const Rect& rect, const ProfileGrid& grid, std::int16_t index);
// A click at a local point of a grid drawn in the window: the scroll bar is tracked,
// elsewhere the profile under the point is selected. 1 when the selection changed.
std::int16_t ClickProfileList(WindowPtr window, const Rect& rect, Point local, ControlHandle bar);
// The Profiles palette's body and a click in it (with Option: the Profiles dialog).
void DrawProfilesPalette();
void ClickProfilesPalette(const EventRecord* event);

// The Profiles dialog (2938): renames, resizes and deletes profiles; Cancel puts the
// table back as it was.
win32::INT_PTR ProfilesDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                  win32::LPARAM lParam);
std::int16_t ProfilesDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
