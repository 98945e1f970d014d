// The cone of vision: the perspective camera of a model window edited as a cone of
// lines with handles. This holds the camera's working copy, its handles, the drag
// steps with their limits, the 40-step undo history and the standard view a window
// keeps afterwards.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

#include "views/camera.h"

// Set while the cone of vision is edited: palettes take nothing out of the drawing area
// and nothing can be torn off.
extern std::uint8_t gConeModeActive;
// The cone's handles are set up and drawn.
extern std::uint8_t gConeShown;
// The working copy of the camera being edited.
extern CameraBlock gConeCamera;
// (height + pixel) / (width + pixel) of the preview; verticalAngle = viewAngle x this.
extern double gConeAspect;
// Handles: 0 eye, 1 target, 2-5 hither corners, 6-9 yon corners, 10 and 11 the
// second and first further point.
constexpr int kConeHandleCount = 12;
extern ModelPoint gConeHandles[kConeHandleCount];
// Drawn lines: handle index and whether it joins the previous entry.
struct ConeLineEntry {
  std::int16_t handle;
  std::int16_t joined;
};
constexpr int kConeLineCount = 22;
extern const ConeLineEntry gConeLines[kConeLineCount];

constexpr int kConeUndoDepth = 40;
extern CameraBlock gConeUndoStack[kConeUndoDepth];
extern std::int16_t gConeUndoIndex;
extern std::int16_t gConeUndoTop;

constexpr double kConePi = 3.14159265358979323846;
// Whether the eye stands straight above or below the target (x and y within 1e-7).
bool ConeEyeAboveTarget(const CameraBlock& c);

// The view angle's limits: 0.5 and 89 degrees.
constexpr double kConeMinAngle = 0.008726646259971648;
constexpr double kConeMaxAngle = 1.5533430342749532;

// The cone window: the quadrant slots Top, Front, Right Side and preview (-1 none),
// the current one, the preview's and the model window's slots.
extern std::int16_t gConeQuadrants[4];
extern std::int16_t gConeCurrentQuadrant;
extern std::int16_t gConePreviewSlot;
extern std::int16_t gConeModelSlot;
// The handles as window points of each orthographic quadrant: the array on the screen
// and the next one; gConeBufferIndex tells which is on the screen.
extern Point gConeProjected[3][2][kConeHandleCount];
extern std::int16_t gConeBufferIndex;
extern std::uint8_t gConePreviewComposed;
// The camera frame inside the preview quadrant.
extern Rect gConeFrame;
// Low nibble the views, high nibble the preview: 0 full detail, 1 boxes, 2 per layer.
extern std::uint8_t gConeDetail;

// Hither 100, yon 400, view angle 30 degrees, target 0, eye (0, 0, 750), spin pi/2.
void InitConeOfVisionDefaults();
// Grows a zoom-to-fit's extents (xmin, ymin, xmax, ymax) by the handles in a cone
// quadrant; other windows are left.
void AddConeHandlesToExtents(std::int16_t slot, double rect[4], std::int16_t* first);

// The 12 handles of a camera in world coordinates.
void ComputeConeHandles(const CameraBlock* camera, ModelPoint handles[kConeHandleCount]);
// Which entries a drag of a kind draws: first..last, less skipFirst..skipLast (-1 none).
struct ConeDragDetail {
  std::int16_t first, last, skipFirst, skipLast;
};
ConeDragDetail ConeDetailForKind(std::int16_t kind);
// The handle kind at a window point among the projected handles (first match): 0 eye,
// 1 target, 8 a yon corner (its index in *corner), 2 sight line, 3 cone edge, 4 hither
// side, 5 yon side, -1 nothing.
std::int16_t HitTestConeHandle(Point point, const Point projected[kConeHandleCount], std::int16_t* corner);
// Starts a drag of the kind: the spin drag takes the grabbed corner's angle now.
void BeginConeDrag(std::int16_t kind, std::int16_t corner);
// One drag step from one world point to another, within the camera's limits.
void ApplyConeDrag(const ModelPoint* from, const ModelPoint* to, std::int16_t kind);

void ResetConeUndo();
void PushConeUndo();
// 0 when there is nothing to move to.
std::int16_t ConeUndo();
std::int16_t ConeRedo();

// The standard view a window keeps after the cone edit from the one it had (s) and
// the camera before and after; -1 none. negativeSide gets the side for codes 0-2.
std::int16_t ConeStandardViewAfter(std::int16_t s, const CameraBlock* before, const CameraBlock* after,
                                   std::uint8_t* negativeSide);
