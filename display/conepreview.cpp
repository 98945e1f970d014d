#include "display/conepreview.h"

#include "display/conedrawing.h"
#include "ui/busy.h"

#include "model/windows.h"
#include "toolbox/quickdraw.h"
#include "views/objectdraw.h"
#include "views/camera.h"
#include "views/viewstate.h"

std::int16_t DrawConePreview(std::int16_t slot, const CameraBlock* camera, const Rect* frame, std::uint8_t clip) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !camera || !frame) return 0;
  WindowRecord& w = gWindowRecords[slot];
  if (!w.window) return 0;
  SetCameraBlock(&w, camera);
  w.clipHitherYon = clip;
  w.drawingRect = *frame;
  // A parallel preview looks along the camera's sight line.
  if (w.projectionKind & kPerspective)
    BuildViewMatrices(&w);
  else
    SetViewFromEyeAndTarget(slot);
  ClipRect(frame);
  return DrawConeWireframe(slot, clip, 0, 0, 0) ? kUserAborted : 0;
}
