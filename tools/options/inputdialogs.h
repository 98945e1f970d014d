// How shapes are input and placed: segment counts, circle input, streamed and smooth
// lines, enclosures, attaching, multi-copies, duplication, placement and terrain models,
// with their option dialogs 5066, 5001, 5002, 5003, 5041-5044, 5007, 5000, 5038, 2953
// and 5012. Lengths are in the project's base unit; the defaults are the English ones.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "model/operationsettings.h"
#include "model/toolsettings.h"
#include "toolbox/dialogs.h"

// Shape input.

// Enclosures.
extern std::uint8_t gEnclosureJustification;  // 0 Left, 1 Center, 2 Right
// 1 top and base open, 2 base closed, 3 top closed, 4 both closed.
extern std::uint8_t gEnclosureEnds;
extern double gEnclosureThickness[3];  // wall width, top thickness, base thickness
inline double& gEnclosureWallWidth = gEnclosureThickness[0];
inline double& gEnclosureTopThickness = gEnclosureThickness[1];
inline double& gEnclosureBaseThickness = gEnclosureThickness[2];

// Attaching.
extern std::int16_t gAttachSegmentAdjust;  // 1 endpoint, 2 midpoint, 3 all points, 4 scale
extern std::int16_t gAttachFaceAdjust;     // 0 endpoint, 1 midpoint, 2 centre of face, 3 all points, 4 scale

// Transformation multi-copies and duplication.
extern std::int16_t gMultiCopyDivide;  // 0 Even Increment, 1 Divide Distance
extern std::int16_t gMultiCopyCount;
extern std::int16_t gBigAngleRotation;
extern double gDuplicationOffset[3];
extern std::uint8_t gDuplicationOffsetLock;

// Placing on segments and points (the macro index and its flag are the place tool's,
// tools/edit/macros.h).
extern std::uint8_t gPlaceAlignment;  // 0 Origin, 1 Centroid, 2 First Point, 3 Middle Of Open Ends
extern std::uint8_t gPlaceSnapToPoints;
extern double gPlaceSnapDistance;
extern std::uint8_t gPlaceTransformFirstCopy;
extern std::uint8_t gPlaceGenerateCMesh;
extern std::uint8_t gPlaceMultiMode;        // 0 Between Selected Points, 1 End-To-End
extern std::uint8_t gPlaceBetweenMethod;    // 0 Even Increment, 1 Divide Distance
extern std::uint8_t gPlaceEndToEndMethod;   // 0 increment, 1 # of placements, 2 bisectors, 3 midpoints
extern std::int16_t gPlaceCount;

// Terrain models.
extern std::uint8_t gTerrainInterpolation;  // 0 X, 1 Y, 2 X & Y, 3 Fall Lines
extern std::uint8_t gTerrainTriangulateFlat;
extern std::uint8_t gTerrainContourHeights;  // 0 contour heights, 1 adjusted at intervals
extern std::uint8_t gTerrainSmoothContours;
extern std::uint8_t gTerrainPrecheck;
extern double gTerrainHeights[3];  // site height, adjustment interval, smoothing distance
// Older name the tools use (gTerrainModelKind is the model's).
inline std::uint8_t& gPrecheckContours = gTerrainPrecheck;

// Every setting above back to its default (the English lengths).
void ResetInputSettings();
// After a dialog that changed a segment count: the shape tool in use takes it, unless a
// tool's input is in progress.
void UpdateShapeSegments();

win32::INT_PTR SmoothResolutionDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR CircleResolutionDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR StreamResolutionDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR PolygonOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR EnclosureOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR AttachOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR MultiCopyDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR DuplicationOffsetDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR PlaceOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
// The macro pop-up of 2953 takes its clicks here.
std::int16_t PlaceOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR TerrainOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
