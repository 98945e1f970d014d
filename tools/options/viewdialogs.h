// Dialogs about views: the view parameters of the current window or of a named view
// (perspective 5046 and 5212, axonometric 5213 and 5214; the second of each pair keeps
// the name out of sight), Cone Of Vision Display Detail (5047), 2D Projection Type
// (5048, the projection tool's options) and Custom View Angles (2931).
#pragma once

#include <cstdint>

#include "model/operationsettings.h"
#include "model/points.h"
#include "platform/win32/userext.h"
#include "tools/options/optiondialogs.h"
#include "toolbox/types.h"

struct WindowRecord;

// A view's perspective block, as a window and every named view keep it (136 bytes).
struct PerspectiveParameters {
  double hither;
  double yon;
  double halfViewAngle;
  double spare;
  ModelPoint centerOfInterest;
  ModelPoint viewPoint;
  double kept[6];
  double spin;  // the view spin plus pi/2
};
static_assert(sizeof(PerspectiveParameters) == 136);

void GetPerspectiveParameters(const WindowRecord& window, PerspectiveParameters* block);
void SetPerspectiveParameters(WindowRecord& window, const PerspectiveParameters& block);

// Low four bits: the cone-of-vision window's projection views (0 Full Object Detail,
// 1 Bounding Box Per Object, 2 Bounding Box Per Layer); high four bits: its view
// preview (0 full detail, 1 bounding volume per object, 2 per layer).
extern std::uint8_t gConeOfVisionDetail;
extern std::uint8_t gUnfoldReposition;
extern std::uint8_t gUnfoldTriangulate;
extern std::uint8_t gUnfoldConnectors;
extern std::uint8_t gUnfoldSplitConnectors;  // 0 Continuous, 1 Split
extern std::uint8_t gUnfoldSkipOverlapping;
extern double gUnfoldMargin;          // a length
extern double gUnfoldConnectorWidth;  // a length

constexpr double kDefaultUnfoldMargin = 48.0;
constexpr double kDefaultUnfoldConnectorWidth = 12.0;

extern const OptionDialog kViewParametersDialog;
inline constexpr DialogProcPtr ViewParametersDialogProc = OptionDialogProc<kViewParametersDialog>;
extern const OptionDialog kConeOfVisionDetailDialog;
inline constexpr DialogProcPtr ConeOfVisionDetailDialogProc = OptionDialogProc<kConeOfVisionDetailDialog>;
extern const OptionDialog kProjectionTypeDialog;
inline constexpr DialogProcPtr ProjectionTypeDialogProc = OptionDialogProc<kProjectionTypeDialog>;
extern const OptionDialog kCustomViewAnglesDialog;
inline constexpr DialogProcPtr CustomViewAnglesDialogProc = OptionDialogProc<kCustomViewAnglesDialog>;
