#include "display/conepreview.h"

#include "display/conedrawing.h"
#include "ui/busy.h"

#include "model/windows.h"
#include "toolbox/quickdraw.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

std::int16_t DrawConePreview(std::int16_t slot, const CameraBlock* camera, const Rect* frame, std::uint8_t clip) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !camera || !frame) return 0;
  WindowRecord& w = gWindowRecords[slot];
  if (!w.window) return 0;
  SetCameraBlock(&w, camera);
  w.clipHitherYon = clip;
  w.projectionKind |= kPerspective;
  w.drawingRect = *frame;
  BuildViewMatrices(&w);
  ClipRect(frame);
  return DrawConeWireframe(slot, clip, 0, 0, 0) ? kUserAborted : 0;
}
