// The Query tool (tool 345 in mode 0) and its entity dialogs: Query Point (6001), Query
// Segment (6002), Query Outline (6003) and Query Face (6004); with the area and
// perimeter of outlines and faces that Query Object uses for whole objects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/toolsettings.h"
#include "platform/win32/userext.h"
#include "toolbox/types.h"

struct EventRecord;

struct ObjectRecord;
struct ReferencePlane;

// Strict Planarity, shared with Query Object.
extern std::uint8_t gStrictPlanarity;
// Area units: 1 square inches or centimetres, 2 square feet or metres.
extern std::uint8_t gOutlineAreaUnit, gFaceAreaUnit, gHoleAreaUnit;
extern double gQueryArea, gQueryHoleArea;

// One row of values a query dialog shows.
struct QueryRow {
  std::int16_t item;
  std::int16_t color;  // palette index: 1 plain, 12 a warning
  char text[128];
};
extern QueryRow* gQueryRows;
extern std::int16_t gQueryRowLast;  // -1 no table

// h, v: the click (global).
void RunQueryTool(std::int16_t window, std::int32_t h, std::int32_t v);

// Half the shoelace sum of the outline in the plane's coordinates (0 for an open
// outline); edges and perimeter as far as the walk went.
double OutlineAreaInPlane(const ObjectRecord* object, std::int32_t outline, const ReferencePlane* plane,
                          std::int32_t* edges, double* perimeter);
// The face's area (outline -1: all its outlines) or the one outline's, made positive,
// in the plane of its first three distinct corners; all 0 when there is none.
double FaceAreaInOwnPlane(std::int16_t window, const ObjectRecord* object, std::int32_t face, std::int32_t* edges,
                          std::int32_t* holes, double* holeArea, double* perimeter, std::int32_t outline);

// Whether a face passes the planarity test (strict: the first corners' plane and the
// number format's accuracy x 0.0001; else the outline's plane and 0.25).
bool QueryFacePlanar(const ObjectRecord* object, std::int32_t face, bool strict);
// The plane through the outline's first three corners: the first three consecutive
// points that are distinct and not on one line (a flat face whose first points run
// straight still has its own plane); 0 when the outline has no such corners.
struct Plane;
std::int16_t CornerPlaneOfOutline(const ObjectRecord* object, std::int32_t outline, Plane* out);
// The distance from the corner plane that Strict Planarity allows.
double StrictPlanarityTolerance();
// An area or volume value in a row: decimals of the number format, trailing zeros
// trimmed unless kept, thousands separators, exponent form when it does not fit.
void FormatQueryNumber(double value, char* text, std::size_t size);
// Counts with thousands separators.
void FormatQueryCount(long value, char* text, std::size_t size);

// The query dialogs' journal position, to count the steps recorded meanwhile.
std::int32_t QueryJournalPosition(std::int16_t window);
// A private copy of a window's surface styles, kept by Query Object and Object
// Attributes for Cancel: the texture and decal dialogs they open can change styles.
struct NamedList;
struct QueryStyleCopy {
  std::int16_t window = -1;
  NamedList* styles = nullptr;
};
// False when the copy could not be made (the dialog then ends with result 0).
bool KeepQueryStyles(QueryStyleCopy* copy, std::int16_t window);
// Puts the styles back when restore is set; frees the copy and refreshes the Surface
// Styles palette.
void EndQueryStyles(QueryStyleCopy* copy, bool restore);

// The area or volume unit pop-up of a query dialog, its items named for the unit system.
void InstallQueryUnitPopup(DialogPtr dialog, std::int16_t menuId, std::int16_t titleItem, std::int16_t slot,
                           bool volume);
// A mouse-down on a pop-up's box: 1 with the item chosen (0 none).
std::int16_t TrackQueryPopup(DialogPtr dialog, const EventRecord* event, std::int16_t slot, std::int16_t current,
                             std::int16_t* chosen);
// The filter of Query Outline and Query Face: their pop-ups act at once.
std::int16_t QuerySurfaceFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);

win32::INT_PTR QueryPointDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::INT_PTR QuerySegmentDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam);
win32::INT_PTR QueryOutlineDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam);
win32::INT_PTR QueryFaceDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
// The text colour of a Query Outline or Query Face row: the row's palette colour.
win32::INT_PTR QueryRowTextColor(win32::HWND dialog, win32::WPARAM dc, win32::LPARAM item);
// The same for any rows, with the colours of the window's table.
win32::INT_PTR RowsTextColor(win32::HWND dialog, win32::WPARAM dc, win32::LPARAM item, const QueryRow* rows,
                             int count, std::int16_t window);
