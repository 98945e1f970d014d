// Perspective camera conversions: a window enters and leaves perspective without a
// jump in what it shows, a perspective window's view rectangle is centred on its
// target, and a camera is fitted to the model.
#pragma once

#include <cstdint>

#include "model/points.h"

struct WindowRecord;

// The window's perspective block, in its stored order (136 bytes).
struct CameraBlock {
  double hither;
  double yon;
  double viewAngle;
  double verticalAngle;
  ModelPoint centreOfInterest;
  ModelPoint viewPoint;
  ModelPoint further[2];
  double spin;
};

// Angles so that the parallel view looks from the eye to the target with the
// camera's spin, then the view centred on the target. A perspective window takes them
// whenever its camera is given: scrolls and zooms rebuild the camera from the angles and
// step by the view's rectangle.
void SetViewFromEyeAndTarget(std::int16_t slot);
// Eye, target and spin from the current parallel view.
void SetEyeAndTargetFromView(std::int16_t slot);
// viewRect centred on the projected target, its larger side the eye-target distance.
void CenterViewOnTarget(std::int16_t slot);
// A perspective window's eye and target again from its angles, the view centred.
void PlaceEyeFromAngles(std::int16_t slot);
// Moves the camera so that the model fits the view cone and sets hither and yon;
// flags: 1 lights too, 2 the picked entities only.
void FitPerspectiveToExtents(std::int16_t slot, double border, std::int16_t flags);
// axis 1 turns (x, y), 2 turns (x, z), 3 turns (z, y); any other leaves the point.
void RotateAboutAxis(std::int16_t axis, double angle, ModelPoint* point);
void CopyCameraBlock(const CameraBlock* source, CameraBlock* destination);
// The window's own block, in and out.
void GetCameraBlock(const WindowRecord* window, CameraBlock* block);
void SetCameraBlock(WindowRecord* window, const CameraBlock* block);

// Every point a fit takes, in turn: the picked entities when flags has 2 and the
// picks make a selection (more than one entry, one that is not a point, or a selected
// light), else every visible object that is not ghosted; lights' positions with flags 1.
using ExtentPointFn = void (*)(void* data, const ModelPoint& point);
// The number of points offered.
std::int32_t WalkExtentPoints(std::int16_t slot, std::int16_t flags, ExtentPointFn fn, void* data);
// Whether the window's picks make a selection for a fit.
bool PicksMakeSelection(std::int16_t slot);
