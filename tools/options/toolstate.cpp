#include "tools/options/toolstate.h"

#include "shell/errors.h"
#include "toolbox/quickdraw.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"

std::int16_t gProjectionToolMode = 0;
std::int16_t gBooleanSplitMode = 0;
std::int16_t gAttachEntireObject = 0;
std::int16_t gMeshMoveFamily = 0;
std::int16_t gRevolutionKind = 0;
std::int16_t gSectionKind = 0;
std::int16_t gSeparateKind = 0;
std::int16_t gColorClearFirst = 0;
std::int16_t gTransparencyOption = 0;
std::int16_t gSmoothingOption = 0;
std::int16_t gShadowCastingOption = 0;
std::int16_t gTextureMapOption = 0;
std::int16_t gDisturbanceKind = 0;
std::int16_t gDeformationKind = 0;
std::int16_t gTerrainModelKind = 0;
std::int16_t gRoundingFamily = 0;
std::int16_t gPlainRoundingTarget = 0;
std::int16_t gTrimSplitCode = 0;
std::int16_t gDirectionsKind = 0;
std::int16_t gLineEditKind = 0;
std::int16_t gGhostDeleteMode = 1;
std::int16_t gPrimitiveKind = 0;
std::uint8_t gMirrorMode = 0;
std::uint8_t gQueryMode = 0;
std::uint8_t gEditInstancesSimultaneously = 0;
std::uint8_t gViewToolRepeat = 0;
std::int16_t gSweepKind = 0;
std::int16_t gMoveMeshKind = 0;
std::int16_t gTextPlacementKind = 2;
std::uint8_t gParallelDouble = 1;
std::uint8_t gPolygonFromFirstPoint = 0;
std::uint8_t gMeshMovePush = 0;
std::int16_t gDefinitionMode = 0;
std::int16_t gInstancePlacementMode = 0;
std::int16_t gPrimitiveInputMode = 0;

std::int16_t gPerpendicularToSurface = 0;
std::uint8_t gSurfaceFromOpenShape = 0;
std::uint8_t gEnclosureJustification = 1;
double gEnclosureWallWidth = 12;
double gEnclosureTopThickness = 12;
double gEnclosureBaseThickness = 12;
std::uint8_t gEnclosureEnds = 1;
std::uint8_t gOperandStatusOption = 1;
std::uint8_t gNewObjectsStatus = 1;
std::uint8_t gDerivativeSurfaceSource = 0;
double gRevolutionAngle = 6.283185307179586;
std::int16_t gRevolutionSteps = 24;
std::uint8_t gRevolutionStepsPerAngle = 0;
std::uint8_t gTriangulateHelix = 0;
std::uint8_t gRevolutionSurfaceFromOpen = 0;
double gHelixAngle = 0.5235987755982988;
std::int16_t gGraphicHeightMode = 1;
double gKeyedHeight = 0;
std::uint8_t gAllowIntersectingLines = 0;
std::uint8_t gPrecheckContours = 0;
HeightList gHeightLists[2] = {{nullptr, -1, -1}, {nullptr, -1, -1}};
double gCurrentHeight = 0;
double gCustomHeight = 0;
std::int16_t gHeightInputMode = 0;

void CreateMessageLog() {
  if (gMessageLog) return;
  GrafPtr saved = CurrentPort();
  if (gFrameWindow) SetPort(gFrameWindow);
  Rect view{0, 0, 200, 200};
  gMessageLog = TENew(&view, &view);
  if (gMessageLog) TESetOwnerWindow(gMessageLog, kParkField);
  SetPort(saved);
}

double gCustomViewAngles[3] = {0, 0, 0};
double gDuplicationOffset[3] = {0, 0, 0};
std::int32_t gQueryObject = -1;
std::uint8_t gHelixShape = 0;
