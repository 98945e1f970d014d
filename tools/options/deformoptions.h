// The options of the Deformation tool and of point disturbance, and their dialogs:
// Deformation Options (5120) and Disturb Point Options (5122). The mode, the kind and
// the disturbance type the tool dispatcher reads are gDeformMode, gDeformKind and
// gDisturbWave (toolstate.h).
#pragma once

#include <cstdint>

#include "tools/options/toolstate.h"

extern std::uint8_t gDeformThroughCenter;  // kinds 0 to 5
extern std::uint8_t gBezierBendParallel;   // kind 6
extern std::int16_t gDeformBasePlane;      // 0 active plane, 1 XY, 2 YZ, 3 ZX
extern std::uint8_t gDeformAllAtOnce;
extern std::uint8_t gDeformMeshObject;
extern std::uint8_t gDeformTriangulate;
// Fractions of the objects' height; the Bezier controls of the height between the limits.
extern double gDeformLowerLimit;
extern double gDeformUpperLimit;
extern double gDeformLowerBezier;
extern double gDeformUpperBezier;

extern std::uint8_t gDisturbAlongNormals;  // random only: 0 relative to the plane, 1 along point normals
extern std::uint8_t gDisturbAxes[3];
extern double gDisturbMin[4];  // x, y, z, along the normal
extern double gDisturbMax[4];
extern std::uint8_t gDisturbLock;
extern std::uint8_t gWaveCircular;
extern std::uint8_t gWaveCosine;
extern std::uint8_t gWaveInverse;
extern std::uint8_t gWaveThroughCentroid;
extern double gWaveHeight;
extern double gWaveWidth;  // one full period; a width not above 0 moves nothing

// The picture of a deformation kind in the Deformation Options dialog.
std::int16_t DeformKindPicture(std::int16_t kind, std::uint8_t throughCenter, std::uint8_t parallel);

#include "tools/options/optiondialogs.h"

extern const OptionDialog kDeformationOptionsDialog;
inline constexpr DialogProcPtr DeformationOptionsDialogProc = OptionDialogProc<kDeformationOptionsDialog>;
extern const OptionDialog kDisturbOptionsDialog;
inline constexpr DialogProcPtr DisturbOptionsDialogProc = OptionDialogProc<kDisturbOptionsDialog>;
