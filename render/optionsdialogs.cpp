#include "render/optionsdialogs.h"

#include <cmath>

#include "model/windows.h"
#include "render/rendersettings.h"
#include "shell/dialogrunner.h"
#include "toolbox/dialogs.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"

namespace {

// Raytrace Options items.
constexpr std::int16_t kRaytraceRays = 4;
constexpr std::int16_t kRaytracePolygons = 5;
constexpr std::int16_t kRaytraceDepth = 6;
constexpr std::int16_t kRaytraceContribution = 7;
constexpr std::int16_t kRaytraceThreshold = 8;

struct RaytraceEdit {
  std::int16_t slot = -1;
  std::int16_t focus = kRaytraceRays;
  // The five members as the dialog found them, for Cancel.
  std::int16_t rays = 0, polygons = 0, depth = 0;
  float contribution = 0, threshold = 0;
};
RaytraceEdit gRaytraceEdit;

RenderSettings& RaytraceSettings() { return gWindowRecords[gRaytraceEdit.slot].renderSettings; }

void ShowRaytraceValues(DialogPtr dialog) {
  const RenderSettings& r = RaytraceSettings();
  SetDialogNumber(dialog, kRaytraceRays, &r.maxRecursiveRays, kValueShort);
  SetDialogNumber(dialog, kRaytracePolygons, &r.maxPolygonsPerVolume, kValueShort);
  SetDialogNumber(dialog, kRaytraceDepth, &r.maxVolumeDepth, kValueShort);
  const std::int16_t contribution = static_cast<std::int16_t>(std::lround(r.minRayContribution * 100));
  const std::int16_t threshold = static_cast<std::int16_t>(std::lround(r.antialiasThreshold * 100));
  SetDialogNumber(dialog, kRaytraceContribution, &contribution, kValueShort);
  SetDialogNumber(dialog, kRaytraceThreshold, &threshold, kValueShort);
}

void FinishRaytraceOptions(DialogPtr dialog, std::int16_t item, std::int32_t result) {
  SetDialogResult(FindDialogLevel(dialog), result);
  gRaytraceEdit.slot = -1;
  EndDialogOnItem(dialog, item);
}

}  // namespace

std::int16_t ValidateRaytraceField(DialogPtr dialog, std::int16_t item) {
  if (gRaytraceEdit.slot < 0) return 0;
  RenderSettings& r = RaytraceSettings();
  std::int16_t value = 0;
  switch (item) {
    case kRaytraceRays:
      return GetDialogInteger(dialog, item, &r.maxRecursiveRays, "Value", 1, 64);
    case kRaytracePolygons:
      return GetDialogInteger(dialog, item, &r.maxPolygonsPerVolume, "Value", 1, 32767);
    case kRaytraceDepth:
      return GetDialogInteger(dialog, item, &r.maxVolumeDepth, "Value", 1, 16);
    case kRaytraceContribution:
    case kRaytraceThreshold: {
      value = static_cast<std::int16_t>(
          std::lround((item == kRaytraceContribution ? r.minRayContribution : r.antialiasThreshold) * 100));
      const std::int16_t read = GetDialogInteger(dialog, item, &value, "Value", 1, 100);
      if (read != kFieldStored) return read;
      (item == kRaytraceContribution ? r.minRayContribution : r.antialiasThreshold) = static_cast<float>(value) / 100;
      return kFieldStored;
    }
    default:
      return 0;
  }
}

win32::INT_PTR RaytraceOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t slot = gCurrentWindow;
      if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) {
        FinishRaytraceOptions(dialog, cancel, 0);
        return win32::TRUE;
      }
      gRaytraceEdit = RaytraceEdit{};
      gRaytraceEdit.slot = slot;
      const RenderSettings& r = RaytraceSettings();
      gRaytraceEdit.rays = r.maxRecursiveRays;
      gRaytraceEdit.polygons = r.maxPolygonsPerVolume;
      gRaytraceEdit.depth = r.maxVolumeDepth;
      gRaytraceEdit.contribution = r.minRayContribution;
      gRaytraceEdit.threshold = r.antialiasThreshold;
      ShowRaytraceValues(dialog);
      SelIText(dialog, kRaytraceRays, 0, 32767);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_COMMAND: {
      if (gDialogOpening || gRaytraceEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      switch (item) {
        case ok:
          for (std::int16_t field = kRaytraceRays; field <= kRaytraceThreshold; ++field)
            if (ValidateRaytraceField(dialog, field) != kFieldStored) {
              SelIText(dialog, field, 0, 32767);
              return win32::TRUE;
            }
          FinishRaytraceOptions(dialog, ok, 1);
          return win32::TRUE;
        case cancel: {
          RenderSettings& r = RaytraceSettings();
          r.maxRecursiveRays = gRaytraceEdit.rays;
          r.maxPolygonsPerVolume = gRaytraceEdit.polygons;
          r.maxVolumeDepth = gRaytraceEdit.depth;
          r.minRayContribution = gRaytraceEdit.contribution;
          r.antialiasThreshold = gRaytraceEdit.threshold;
          FinishRaytraceOptions(dialog, cancel, 0);
          return win32::TRUE;
        }
        default:
          if (item >= kRaytraceRays && item <= kRaytraceThreshold) {
            if (code == win32::EN_SETFOCUS) gRaytraceEdit.focus = item;
            if (code == win32::EN_KILLFOCUS && ValidateRaytraceField(dialog, item) != kFieldStored)
              SelIText(dialog, item, 0, 32767);
          }
          return win32::TRUE;
      }
    }
    default:
      return win32::FALSE;
  }
}

std::int16_t RaytraceOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) { DrawDialogTitleRule(d); });
}
