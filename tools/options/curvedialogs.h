// The controlled curve and controlled mesh option dialogs: Controlled Curve Options
// (5053), Query: C-Curve Options (5062), Controlled Mesh Options (5049), Controlled Mesh
// Smoothing Options (5054), Query: C-Mesh Options (5063), Query: C-Mesh Smooth Options
// (5064) and Type Of Controlled Mesh Object (5058). Their settings are in
// model/cmesh.h. The query dialogs answer 1 when the object is to be rebuilt.
#pragma once

#include "tools/options/optiondialogs.h"

extern const OptionDialog kCurveOptionsDialog;
inline constexpr DialogProcPtr CurveOptionsDialogProc = OptionDialogProc<kCurveOptionsDialog>;
extern const OptionDialog kQueryCurveOptionsDialog;
inline constexpr DialogProcPtr QueryCurveOptionsDialogProc = OptionDialogProc<kQueryCurveOptionsDialog>;
extern const OptionDialog kMeshCurveOptionsDialog;
inline constexpr DialogProcPtr MeshCurveOptionsDialogProc = OptionDialogProc<kMeshCurveOptionsDialog>;
extern const OptionDialog kMeshSmoothingDialog;
inline constexpr DialogProcPtr MeshSmoothingDialogProc = OptionDialogProc<kMeshSmoothingDialog>;
extern const OptionDialog kQueryMeshOptionsDialog;
inline constexpr DialogProcPtr QueryMeshOptionsDialogProc = OptionDialogProc<kQueryMeshOptionsDialog>;
extern const OptionDialog kQueryMeshSmoothingDialog;
inline constexpr DialogProcPtr QueryMeshSmoothingDialogProc = OptionDialogProc<kQueryMeshSmoothingDialog>;
extern const OptionDialog kMeshObjectTypeDialog;
inline constexpr DialogProcPtr MeshObjectTypeDialogProc = OptionDialogProc<kMeshObjectTypeDialog>;

// Which of a curve type's fields can be edited: Degree, # Of Points, Interval.
bool CurveDegreeApplies(int type);
bool CurvePointCountApplies(int type);
bool CurveIntervalApplies(int type);
