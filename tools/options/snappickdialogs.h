// Pick Options and the options of the editing tools that take a choice: Object
// Directions, Delete Options and Point Type (dialogs 5052, 5061, 5067, 5057).
#pragma once

#include <cstdint>

#include "model/generationsettings.h"
#include "model/toolsettings.h"
#include "platform/win32/userext.h"
#include "solids/directions.h"  // gObjectDirectionsMode
#include "solids/roundrecord.h"  // gStitchRoundOption, gStitchRoundDistance, gStitchRoundPoints
#include "solids/solidoptions.h"  // gTrimSplitStitchMode


// The deletion modes of segments, outlines and faces: 0 Geometry (Points), 1 Topology (Edges).
extern std::uint8_t gDeleteModes[3];
// The choice the Point Type dialog edits.
extern std::int16_t gPointTypeChoice;

// The Move Mesh options by the dialog's names (model/generationsettings.h).
inline std::uint8_t& gMoveMeshInterface = gMeshMoveInterface;
inline std::uint8_t& gMoveMeshRelativeTo = gMeshMoveRelativeTo;
inline std::uint8_t& gMoveMeshType = gMeshMovePush;
inline std::int16_t& gMoveMeshShape = gMoveMeshKind;
inline std::uint8_t& gMoveMeshPoints = gMeshMovePoints;
inline std::uint8_t& gMoveMeshDisturbance = gMeshMoveRandom;  // bit 0 random disturbance, bit 1 moved points only
inline std::int16_t& gMoveMeshSides = gMeshMoveSides;
inline std::uint8_t& gMoveMeshAllFaces = gMeshMoveAllFaces;  // 0: front faces only
inline double& gMoveMeshDisturbMin = gMeshMoveRandomMin;
inline double& gMoveMeshDisturbMax = gMeshMoveRandomMax;
extern std::uint8_t gMoveMeshSpare;       // the check box outside the dialog's visible part

win32::INT_PTR PickOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR ObjectDirectionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR DeleteOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR MoveMeshOptionsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR TrimSplitStitchDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR PointTypeDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
