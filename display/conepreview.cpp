#include "display/conepreview.h"

#include "base/busy.h"
#include "display/conedrawing.h"
#include "files/underlay.h"
#include "views/underlaydraw.h"
#include "model/windows.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "views/camera.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewstate.h"

std::int16_t DrawConePreview(std::int16_t slot, const CameraBlock* camera, const Rect* frame, std::uint8_t clip,
                             std::int16_t track, std::int32_t mouseX, std::int32_t mouseY) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !camera || !frame) return 0;
  WindowRecord& w = gWindowRecords[slot];
  if (!w.window) return 0;
  // While dragging the keys are left to the drag (Esc puts the camera back): the mouse
  // alone stops the drawing.
  SetCameraBlock(&w, camera);
  w.clipHitherYon = clip;
  w.drawingRect = *frame;
  if (w.projectionKind & kPerspective)
    CenterViewOnTarget(slot);
  else
    SetViewFromEyeAndTarget(slot);
  ClipRect(frame);
  // The buffer is addressed in the window's coordinates: the mouse needs no conversion.
  const bool buffered = w.redrawBuffer && BeginRedrawBufferDrawing(&w, w.redrawBuffer) == 0;
  if (buffered) {
    ClipRect(frame);
    AddRedrawBufferDirtyRect(w.redrawBuffer, frame);
  }
  if (!DrawWindowUnderlay(slot)) {
    PmBackColor(4);
    EraseRect(frame);
  }
  const std::int16_t stopped = DrawConeWireframe(slot, clip, track, mouseX, mouseY);
  if (buffered) EndRedrawBufferDrawing(&w, w.redrawBuffer);
  SpinBusyCursor(2);
  return stopped ? kUserAborted : 0;
}
