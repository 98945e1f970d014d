/*
 * Maps the id of a rendering dialog to its dialog procedure and event filter through one switch,
 * in which ids that share a pair stand as grouped cases.
 */
#include "tools/views/dialogprocs.h"

#include "tools/materials/decaldialog.h"
#include "tools/materials/mapoptions.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/materials/texturemapdialog.h"
#include "render/kernelstart.h"
#include "tools/materials/optionsdialogs.h"
#include "tools/materials/stylelistdialogs.h"
#include "tools/views/lightdialogs.h"

// An unknown id writes a null procedure but leaves *filter as the caller set it, so the filter
// means something just when a procedure came back. Either pointer may be null when that part is
// not wanted.
void GetRenderDialogProcs(std::int32_t id, DialogProcPtr* procedure, DialogFilterProc* filter) {
  DialogProcPtr p = nullptr;
  DialogFilterProc f = nullptr;
  switch (id) {
    case 8003:
      p = SurfaceStylesDialogProc;
      f = SurfaceStylesDialogFilter;
      break;
    case 8047:
      p = SelectSurfaceStyleDialogProc;
      f = SelectSurfaceStyleFilter;
      break;
    case 8046:
      p = PredefinedMaterialDialogProc;
      f = MaterialDialogFilter;
      break;
    case 8053:
      p = StyleUpdateDialogProc;
      f = StyleUpdateDialogFilter;
      break;
    case 8007:
      p = EnvironmentMapsDialogProc;
      f = EnvironmentMapsFilter;
      break;
    case 8045:
      p = RaytraceOptionsDialogProc;
      f = RaytraceOptionsFilter;
      break;
    case 8048:
      p = SmoothingOptionsDialogProc;
      f = SmoothingOptionsFilter;
      break;
    case 8066:
      p = GlowOptionsDialogProc;
      f = GlowOptionsFilter;
      break;
    case 8052:
      p = LumenFieldOptionsDialogProc;
      f = LumenFieldOptionsFilter;
      break;
    case 8008:
      p = TextureMapDialogProc;
      f = TextureMapDialogFilter;
      break;
    case 8071:
      p = DecalsDialogProc;
      f = DecalsDialogEventFilter;
      break;
    case 8049:
      p = TextureMapOptionsProc;
      f = TextureMapOptionsFilter;
      break;
    case 8010:
      p = StyleDialogProc;
      f = StyleDialogFilter;
      break;
    case 8041:
    case 8042:
      p = FogDialogProc;
      f = FogDialogFilter;
      break;
    case 8001:
    case 8002:
    case 8028:
    case 8069:
    case 8082:
      p = ImageDialogProc;
      f = ImageDialogFilter;
      break;
    case 8068:
      // Shares the filter of the cases above but has a procedure of its own.
      p = ImageDialogCore;
      f = ImageDialogFilter;
      break;
    default:
      // Shader parameter dialogs are recognised by a test instead of being listed. Their state is
      // reset during the lookup, before the dialog runs, so asking for this procedure has a side
      // effect that the other ids do not have.
      if (IsShaderParameterDialog(id)) {
        ResetShaderDialogState();
        p = ShaderDialogProc;
        f = ShaderDialogFilter;
      }
      break;
  }
  if (procedure) *procedure = p;
  if (filter && p) *filter = f;
}
