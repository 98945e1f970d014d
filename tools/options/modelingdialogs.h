// The modeling options and their dialogs: Triangulation Options (5029), Split
// Options (5008), Mesh Options (5010), Extrusion/Convergence Options (5045, and 5072
// without its Status Of Objects button) and the two Status Of Objects dialogs (5051,
// and 5071 for the operands only), which say what happens to the operands of an
// operation and how many objects its result makes.
#pragma once

#include <cstdint>

#include "model/operationsettings.h"
#include "platform/win32/userext.h"
#include "solids/solidoptions.h"
#include "toolbox/types.h"
#include "tools/options/optiondialogs.h"

extern std::uint8_t gTriangulateAllFaces;         // 0 non planar faces only, 1 all faces
extern std::uint8_t gTriangulateStrictPlanarity;  // used only with non planar faces
extern std::uint8_t gTriangulationMethod;         // 0, 1 or 2
extern double gMeshDimensions[3];                 // increments along x, y, z (a length)
extern std::uint8_t gMeshAxes[3];                 // mesh along x, y, z
extern std::uint8_t gMeshAlignment;  // 0 Normal, 1 Center On Line, 2 Center Between Lines, 3 Fit Increment
extern std::uint8_t gMeshXYZLock;
extern std::uint8_t gMeshTriangulate;
extern std::uint8_t gMeshDirection;  // 0 From Picked Segment, 1 From Angle
extern double gMeshAltitude;         // radians, the x-z angle of the mesh direction
extern double gMeshAzimuth;          // radians, the x-y angle
extern std::int16_t gExtrusionDirection;        // 0 perpendicular to the reference plane, 1 to the surface
extern std::uint8_t gOpenSourceSurfaceOption;   // Make Surface Object From Open Source Shape
extern std::uint8_t gOperandStatusOption;       // 0 Keep, 1 Ghost, 2 Delete

// The English mesh increment at load (the unit defaults give the metric one).
constexpr double kDefaultMeshDimension = 96.0;

extern const OptionDialog kTriangulationOptionsDialog;
inline constexpr DialogProcPtr TriangulationOptionsDialogProc = OptionDialogProc<kTriangulationOptionsDialog>;
extern const OptionDialog kSplitOptionsDialog;
inline constexpr DialogProcPtr SplitOptionsDialogProc = OptionDialogProc<kSplitOptionsDialog>;
extern const OptionDialog kMeshOptionsDialog;
inline constexpr DialogProcPtr MeshOptionsDialogProc = OptionDialogProc<kMeshOptionsDialog>;
// 5045 and 5072.
extern const OptionDialog kExtrusionOptionsDialog;
inline constexpr DialogProcPtr ExtrusionOptionsDialogProc = OptionDialogProc<kExtrusionOptionsDialog>;
// 5051 and 5071.
extern const OptionDialog kObjectStatusDialog;
inline constexpr DialogProcPtr ObjectStatusDialogProc = OptionDialogProc<kObjectStatusDialog>;
