/*
 * Two option dialogs edit the current window's render settings in place, so a value counts as soon
 * as its field, check box or pop-up accepts it. On opening, each dialog procedure saves the
 * settings in an edit record; Cancel writes them back, and OK closes only once the numeric fields
 * in use validate. The record's slot is -1 while its dialog is closed, and the validators and
 * command handlers turn away on that. In the LumenField dialog, toggles and pop-up choices pass
 * through EnableLumenFieldOptions, which works out from the settings which items are usable and
 * redraws the pop-ups.
 */
#include "render/optionsdialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "model/windows.h"
#include "render/kernelstart.h"
#include "render/rendersettings.h"
#include "shell/dialogrunner.h"
#include "shell/docwindows.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"

namespace {

// Raytrace Options items.
constexpr std::int16_t kRaytraceRays = 4;
constexpr std::int16_t kRaytracePolygons = 5;
constexpr std::int16_t kRaytraceDepth = 6;
constexpr std::int16_t kRaytraceContribution = 7;
// The field items must stay consecutive from 4 to 8: OK loops over that range, and the dialog
// procedure tests against it to recognise focus messages from a field.
constexpr std::int16_t kRaytraceThreshold = 8;

struct RaytraceEdit {
  std::int16_t slot = -1;
  std::int16_t focus = kRaytraceRays;
  // The five members as the dialog found them, for Cancel.
  std::int16_t rays = 0, polygons = 0, depth = 0;
  float contribution = 0, threshold = 0;
};
RaytraceEdit gRaytraceEdit;

// Indexes the window table without a check, so callers must first know that gRaytraceEdit.slot is
// not negative.
RenderSettings& RaytraceSettings() { return gWindowRecords[gRaytraceEdit.slot].renderSettings; }

void ShowRaytraceValues(DialogPtr dialog) {
  const RenderSettings& r = RaytraceSettings();
  SetDialogNumber(dialog, kRaytraceRays, &r.maxRecursiveRays, kValueShort);
  SetDialogNumber(dialog, kRaytracePolygons, &r.maxPolygonsPerVolume, kValueShort);
  SetDialogNumber(dialog, kRaytraceDepth, &r.maxVolumeDepth, kValueShort);
  // The two fractions are shown as whole percents, rounded to the nearest: 0.125 appears as 13,
  // and since OK reads back every field, it is then stored as 0.13.
  const std::int16_t contribution = static_cast<std::int16_t>(std::lround(r.minRayContribution * 100));
  const std::int16_t threshold = static_cast<std::int16_t>(std::lround(r.antialiasThreshold * 100));
  SetDialogNumber(dialog, kRaytraceContribution, &contribution, kValueShort);
  SetDialogNumber(dialog, kRaytraceThreshold, &threshold, kValueShort);
}

// Clears the slot before ending the dialog, so that a focus message sent while the controls are
// torn down finds no window and is ignored.
void FinishRaytraceOptions(DialogPtr dialog, std::int16_t item, std::int32_t result) {
  SetDialogResult(FindDialogLevel(dialog), result);
  gRaytraceEdit.slot = -1;
  EndDialogOnItem(dialog, item);
}

}  // namespace

// Writes an accepted value straight into the window's settings. Returns the field routine's own
// result, or 0 when no dialog is open or the item is not one of the five fields.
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
      // The field holds a percent and the setting a fraction, so the reading goes through a
      // temporary: an entry of 25 is stored as 0.25. A refused entry returns before the assignment
      // and leaves the old fraction in place.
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
      // The slot has to be set before RaytraceSettings is called, because that is where it finds
      // the window; the reset record still holds -1.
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
      // Filling the fields during opening sends commands too, and after the finish the slot is -1,
      // which RaytraceSettings would use as an index. Both cases stop here.
      if (gDialogOpening || gRaytraceEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      switch (item) {
        case ok:
          // Stops at the first refused field, selects its text and keeps the dialog open. Fields
          // before it are already stored by then, which Cancel can still undo.
          for (std::int16_t field = kRaytraceRays; field <= kRaytraceThreshold; ++field)
            if (ValidateRaytraceField(dialog, field) != kFieldStored) {
              SelIText(dialog, field, 0, 32767);
              return win32::TRUE;
            }
          FinishRaytraceOptions(dialog, ok, 1);
          return win32::TRUE;
        case cancel: {
          // Leaving a field has already changed the live settings, so Cancel must put all five
          // members back before the slot is cleared.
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
            // A field is stored as the focus leaves it; when the value is refused, its text is
            // selected again for correction.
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

// ---- LumenField Options ----

namespace {

constexpr std::int16_t kLumenType = 4;
constexpr std::int16_t kLumenTransparencies = 5;
constexpr std::int16_t kLumenBumps = 6;
constexpr std::int16_t kLumenEnvironmentOptions = 7;
constexpr std::int16_t kLumenShadows = 8;
constexpr std::int16_t kLumenDepthOptions = 9;
constexpr std::int16_t kLumenBackgroundOptions = 10;
constexpr std::int16_t kLumenReflections = 11;
constexpr std::int16_t kLumenSmoothing = 12;
constexpr std::int16_t kLumenDepthEffects = 13;
constexpr std::int16_t kLumenBackgroundTitle = 14;
constexpr std::int16_t kLumenRaytrace = 15;
constexpr std::int16_t kLumenResolution = 16;
constexpr std::int16_t kLumenSetImageSize = 18;
constexpr std::int16_t kLumenDecompose = 19;
constexpr std::int16_t kLumenAllWindows = 26;
constexpr std::int16_t kLumenEnvironmentTitle = 27;
constexpr std::int16_t kLumenShowEstimate = 28;

// The pop-ups have a number series of their own, apart from the dialog items. WM_INITDIALOG ties
// the two together, for example pop-up 13 to item 27.
constexpr std::int16_t kTypeSlot = 1, kDepthSlot = 2, kBackgroundSlot = 3, kReflectionSlot = 4, kEnvironmentSlot = 13;

// Holds full copies of both settings blocks for Cancel. resolutionFocused tells
// EnableLumenFieldOptions that the resolution field is in use, so that its text is selected once
// and its value is checked before the field is disabled.
struct LumenEdit {
  std::int16_t slot = -1;
  RenderSettings savedRender{};
  EnvironmentSettings savedEnvironment{};
  bool resolutionFocused = false;
};
LumenEdit gLumenEdit;

RenderSettings& LumenRender() { return gWindowRecords[gLumenEdit.slot].renderSettings; }
// Dereferences the window's environment unchecked; WM_INITDIALOG refuses a window that has none,
// so the slot is only set when there is one.
EnvironmentSettings& LumenEnvironment() { return *WindowEnvironment(gLumenEdit.slot); }

// These two wrappers split SetDialogControl's arguments: one gives a value and passes -1 for the
// highlight, the other does the reverse. 255 is the Toolbox highlight of an inactive control.
void LumenCheck(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, on ? 1 : 0, -1); }
void LumenEnable(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, -1, on ? 0 : 255); }

// The shader of a layer has parameters to edit.
bool LayerHasParameters(const ShaderLayer& layer) {
  // The component indexes the shader tables, so its range is tested first, and a type without an
  // entry index counts as having no parameters.
  if (layer.component < 0 || layer.component >= kShaderTypeCount || !gShaderEntryIndex[layer.component]) return false;
  ShaderTableEntry* entry = nullptr;
  return GetShaderEntry(layer.component, layer.kind, &entry) >= 0 && entry && entry->count > 0;
}

// The boxes are set from the flag bits and never read back, so a click must change the flag first
// and then call this.
void ShowLumenChecks(DialogPtr d) {
  const RenderSettings& r = LumenRender();
  const EnvironmentSettings& e = LumenEnvironment();
  LumenCheck(d, kLumenSetImageSize, r.flags & kRenderSetImageSize);
  LumenCheck(d, kLumenTransparencies, r.flags & kRenderTransparencies);
  LumenCheck(d, kLumenBumps, r.flags & kRenderBumpMapping);
  LumenCheck(d, kLumenShadows, r.flags & kRenderShadows);
  LumenCheck(d, kLumenReflections, r.flags & kRenderReflections);
  LumenCheck(d, kLumenDepthEffects, r.flags & kRenderDepthEffects);
  LumenCheck(d, kLumenDecompose, e.flags & kEnvironmentDecompose);
  LumenCheck(d, kLumenAllWindows, e.flags & kEnvironmentAllWindows);
  LumenCheck(d, kLumenShowEstimate, e.flags & kEnvironmentShowEstimate);
}

// Two windows show the same project when their project.objects compare equal. The window itself
// and slots without an open window are passed over.
bool OtherWindowShowsProject(std::int16_t slot) {
  const WindowRecord& w = gWindowRecords[slot];
  for (std::int16_t s = 0; s < gWindowSlotCount; ++s)
    if (s != slot && gWindowRecords[s].window && gWindowRecords[s].project.objects == w.project.objects) return true;
  return false;
}

// The conditions nest: most pop-ups need type 3 or higher, reflections also need their flag, and
// the environment also needs reflection mode 1 or 3. RaiseLumen clicks are judged by the same
// conditions in LumenFieldOptionsFilter, so change both together.
void DrawLumenPopups(DialogPtr d) {
  const RenderSettings& r = LumenRender();
  const EnvironmentSettings& e = LumenEnvironment();
  const bool effects = r.lumenFieldType >= 3;
  const bool reflections = effects && (r.flags & kRenderReflections);
  DrawDialogPopup(d, kTypeSlot, static_cast<std::int16_t>(r.lumenFieldType + 1), 0);
  DrawDialogPopup(d, kReflectionSlot, ReflectionItemOfMode(r.reflectionMode), reflections ? 0 : -1);
  // Falls back to item 1 when the component is out of range, its type has no menu table, or the
  // kind has no position in the menu.
  auto menuItem = [](const ShaderLayer& layer) -> std::int16_t {
    if (layer.component < 0 || layer.component >= kShaderTypeCount || !gShaderMenuPosition[layer.component]) return 1;
    return std::max<std::int16_t>(1, gShaderMenuPosition[layer.component][layer.kind]);
  };
  // The depth pop-up counts from one less than the shader menu table: position 3 is drawn as item
  // 2, and ChooseLumenFieldPopup adds the one back.
  DrawDialogPopup(d, kDepthSlot, static_cast<std::int16_t>(menuItem(r.depthEffect) - 1),
                  effects && (r.flags & kRenderDepthEffects) ? 0 : -1);
  DrawDialogPopup(d, kBackgroundSlot, menuItem(e.background), effects ? 0 : -1);
  DrawDialogPopup(d, kEnvironmentSlot, menuItem(e.environment),
                  reflections && (r.reflectionMode == 1 || r.reflectionMode == 3) ? 0 : -1);
}

void FinishLumenFieldOptions(DialogPtr dialog, std::int16_t item, std::int32_t result) {
  RemoveDialogPopups(dialog);
  SetDialogResult(FindDialogLevel(dialog), result);
  gLumenEdit.slot = -1;
  EndDialogOnItem(dialog, item);
}

}  // namespace

// The menu order differs from the mode numbers: item 3 is mode 3 and item 4 is mode 2. An item
// outside 1 to 4 gives mode 0.
std::int16_t ReflectionModeOfItem(std::int16_t item) {
  static constexpr std::int16_t kModes[4] = {0, 1, 3, 2};
  return item >= 1 && item <= 4 ? kModes[item - 1] : 0;
}

// The inverse of ReflectionModeOfItem, so the two tables must be changed together: mode 2 gives
// item 4, which leads back to mode 2. An unknown mode shows item 1.
std::int16_t ReflectionItemOfMode(std::int16_t mode) {
  static constexpr std::int16_t kItems[4] = {1, 2, 4, 3};
  return mode >= 0 && mode <= 3 ? kItems[mode] : 1;
}

std::int16_t ValidateEnvironmentResolution(DialogPtr dialog) {
  if (gLumenEdit.slot < 0) return 0;
  return GetDialogInteger(dialog, kLumenResolution, &LumenEnvironment().resolution, "Value", 32, 32767);
}

// Returns -1 when the resolution field should be disabled but holds a refused value, else 0.
// ChooseLumenFieldPopup relies on this to take back a change of type.
std::int16_t EnableLumenFieldOptions(DialogPtr d) {
  if (gLumenEdit.slot < 0) return 0;
  const RenderSettings& r = LumenRender();
  const EnvironmentSettings& e = LumenEnvironment();
  const bool effects = r.lumenFieldType >= 3;
  const bool reflections = effects && (r.flags & kRenderReflections);
  if (reflections && r.reflectionMode == 2) {
    EnableDialogField(d, kLumenResolution);
    // This routine runs after every toggle and choice, so the text is selected only when the field
    // comes into use, not each time.
    if (!gLumenEdit.resolutionFocused) {
      gLumenEdit.resolutionFocused = true;
      SelIText(d, kLumenResolution, 0, 32767);
    }
  } else {
    if (gLumenEdit.resolutionFocused) {
      // The value must be stored before the field is disabled. If it is refused, the field stays
      // enabled with its text selected, and the return comes before any other item or pop-up is
      // updated.
      if (ValidateEnvironmentResolution(d) != kFieldStored) {
        EnableDialogField(d, kLumenResolution);
        SelIText(d, kLumenResolution, 0, 32767);
        return -1;
      }
      gLumenEdit.resolutionFocused = false;
    }
    DisableDialogField(d, kLumenResolution);
  }
  for (std::int16_t item : {kLumenTransparencies, kLumenBumps, kLumenShadows, kLumenReflections, kLumenDepthEffects,
                            kLumenRaytrace})
    LumenEnable(d, item, effects);
  LumenEnable(d, kLumenSmoothing, r.lumenFieldType >= 1);
  LumenEnable(d, kLumenEnvironmentOptions, reflections && (r.reflectionMode == 1 || r.reflectionMode == 3));
  LumenEnable(d, kLumenDepthOptions,
              effects && (r.flags & kRenderDepthEffects) && LayerHasParameters(r.depthEffect));
  LumenEnable(d, kLumenBackgroundOptions, effects && LayerHasParameters(e.background));
  // The estimate can be chosen only while the image size is not set, and the all-windows box only
  // while another window shows the same project.
  LumenEnable(d, kLumenShowEstimate, !(r.flags & kRenderSetImageSize));
  LumenEnable(d, kLumenAllWindows, OtherWindowShowsProject(gLumenEdit.slot));
  DrawLumenPopups(d);
  return 0;
}

// Items count from 1, and 0 or less means nothing was chosen. Apart from a refused type change,
// each handled choice ends in EnableLumenFieldOptions, since it can change which other items are
// usable.
void ChooseLumenFieldPopup(DialogPtr dialog, std::int16_t slot, std::int16_t item) {
  if (gLumenEdit.slot < 0 || item < 1) return;
  RenderSettings& r = LumenRender();
  EnvironmentSettings& e = LumenEnvironment();
  auto chooseShader = [](ShaderLayer& layer, std::int16_t type, std::int16_t position) {
    if (!gShaderMenuKind[type]) return;
    // The menu table turns a position into a shader kind. A negative entry is not a shader, and
    // choosing the present kind again must not reset its parameters.
    const std::int16_t kind = gShaderMenuKind[type][position - 1];
    if (kind < 0 || kind == layer.kind) return;
    std::int16_t version = 0;
    GetShaderParameterVersion(type, kind, &version);
    // The new layer is built aside, so a failed InitShaderLayer leaves the old one untouched.
    // Parameters held in the table entry's layers[1] then replace the initial ones, and the
    // component number is carried over.
    ShaderLayer fresh{};
    if (InitShaderLayer(&fresh, type, kind, version) != 0) return;
    ShaderTableEntry* entry = nullptr;
    if (GetShaderEntry(type, kind, &entry) >= 0 && entry)
      std::memcpy(fresh.parameters, entry->layers[1].parameters, sizeof fresh.parameters);
    fresh.component = layer.component;
    layer = fresh;
  };
  switch (slot) {
    case kTypeSlot: {
      // The type is changed first because EnableLumenFieldOptions reads it from the settings. If
      // the resolution field refuses to be left, the old type comes back and the pop-ups keep
      // showing it.
      const std::int16_t old = r.lumenFieldType;
      r.lumenFieldType = static_cast<std::int16_t>(item - 1);
      if (EnableLumenFieldOptions(dialog) != 0) {
        r.lumenFieldType = old;
        return;
      }
      break;
    }
    case kDepthSlot:
      chooseShader(r.depthEffect, kShaderForeground, static_cast<std::int16_t>(item + 1));
      break;
    case kBackgroundSlot:
      chooseShader(e.background, kShaderBackground, item);
      break;
    case kReflectionSlot:
      r.reflectionMode = ReflectionModeOfItem(item);
      break;
    case kEnvironmentSlot:
      chooseShader(e.environment, kShaderEnvironment, item);
      break;
    default:
      return;
  }
  EnableLumenFieldOptions(dialog);
}

win32::INT_PTR LumenFieldOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                           win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t slot = gCurrentWindow;
      if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !WindowEnvironment(slot)) {
        FinishLumenFieldOptions(dialog, cancel, 0);
        return win32::TRUE;
      }
      gLumenEdit = LumenEdit{};
      gLumenEdit.slot = slot;
      gLumenEdit.savedRender = LumenRender();
      CopyEnvironmentSettings(&LumenEnvironment(), &gLumenEdit.savedEnvironment);
      // Switching a pop-up away and back brings the parameters back.
      for (const ShaderLayer* layer : {&LumenRender().depthEffect, &LumenEnvironment().background,
                                       &LumenEnvironment().environment}) {
        // Puts the window's current parameters into layers[1] of each shader's table entry, the
        // place chooseShader reads when a kind is picked.
        ShaderTableEntry* entry = nullptr;
        if (GetShaderEntry(layer->component, layer->kind, &entry) >= 0 && entry)
          std::memcpy(entry->layers[1].parameters, layer->parameters, sizeof layer->parameters);
      }
      InstallDialogPopup(dialog, 819, kLumenType, kTypeSlot);
      InstallDialogPopup(dialog, 805, kLumenDepthEffects, kDepthSlot);
      InstallDialogPopup(dialog, 806, kLumenBackgroundTitle, kBackgroundSlot);
      InstallDialogPopup(dialog, 820, kLumenReflections, kReflectionSlot);
      InstallDialogPopup(dialog, 822, kLumenEnvironmentTitle, kEnvironmentSlot);
      for (std::int16_t s : {kTypeSlot, kDepthSlot, kBackgroundSlot, kReflectionSlot, kEnvironmentSlot})
        FitDialogPopupWidth(dialog, s);
      SetDialogNumber(dialog, kLumenResolution, &LumenEnvironment().resolution, kValueShort);
      ShowLumenChecks(dialog);
      const RenderSettings& r = LumenRender();
      // Marks the field as in use before EnableLumenFieldOptions runs, so that call finds it
      // active and does not select the text a second time.
      if (r.reflectionMode == 2 && r.lumenFieldType >= 3 && (r.flags & kRenderReflections)) {
        gLumenEdit.resolutionFocused = true;
        EnableDialogField(dialog, kLumenResolution);
        SelIText(dialog, kLumenResolution, 0, 32767);
      }
      EnableLumenFieldOptions(dialog);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_COMMAND: {
      if (gDialogOpening || gLumenEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      RenderSettings& r = LumenRender();
      EnvironmentSettings& e = LumenEnvironment();
      // Flips the bit in the settings, then rebuilds the boxes and the usable items from it, so
      // the controls cannot drift from the flags.
      auto toggle = [&](std::int32_t& flags, std::int32_t bit) {
        flags ^= bit;
        ShowLumenChecks(dialog);
        EnableLumenFieldOptions(dialog);
      };
      switch (item) {
        case ok: {
          std::int16_t kind = 0;
          // The resolution is checked only while its item is an edit field; when it is disabled,
          // its text must not keep the dialog from closing.
          GetDialogItemKind(dialog, kLumenResolution, &kind);
          if (kind == editText && ValidateEnvironmentResolution(dialog) != kFieldStored) {
            SelIText(dialog, kLumenResolution, 0, 32767);
            return win32::TRUE;
          }
          WindowRecord& w = gWindowRecords[gLumenEdit.slot];
          // The flag can still be set while its box is disabled, so the other window is looked for
          // again. The setting is handed over as a byte offset and size within WindowRecord, which
          // covers renderSettings alone.
          if ((e.flags & kEnvironmentAllWindows) && OtherWindowShowsProject(gLumenEdit.slot)) {
            const auto base = reinterpret_cast<std::uintptr_t>(&w);
            PropagateWindowSetting(gLumenEdit.slot,
                                   static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&w.renderSettings) - base),
                                   sizeof(RenderSettings), 3);
          }
          SetProjectModified(&w);
          FinishLumenFieldOptions(dialog, ok, 1);
          return win32::TRUE;
        }
        case cancel:
          // savedRender is the whole block, ray-tracing limits included, so Cancel here also
          // undoes what was accepted in Raytrace Options opened from this dialog for the same
          // window.
          r = gLumenEdit.savedRender;
          CopyEnvironmentSettings(&gLumenEdit.savedEnvironment, &e);
          FinishLumenFieldOptions(dialog, cancel, 0);
          return win32::TRUE;
        case kLumenTransparencies: toggle(r.flags, kRenderTransparencies); break;
        case kLumenBumps: toggle(r.flags, kRenderBumpMapping); break;
        case kLumenShadows: toggle(r.flags, kRenderShadows); break;
        case kLumenReflections: toggle(r.flags, kRenderReflections); break;
        case kLumenDepthEffects: toggle(r.flags, kRenderDepthEffects); break;
        case kLumenSetImageSize: toggle(r.flags, kRenderSetImageSize); break;
        case kLumenDecompose: toggle(e.flags, kEnvironmentDecompose); break;
        case kLumenAllWindows: toggle(e.flags, kEnvironmentAllWindows); break;
        case kLumenShowEstimate: toggle(e.flags, kEnvironmentShowEstimate); break;
        case kLumenRaytrace: RunDialog(8045); break;
        case kLumenSmoothing: RunDialog(8048); break;
        case kLumenResolution:
          if (code == win32::EN_SETFOCUS) gLumenEdit.resolutionFocused = true;
          // Leaving the field clears the mark only when the value was stored; after a refusal it
          // stays set, so EnableLumenFieldOptions will check the value again.
          if (code == win32::EN_KILLFOCUS) {
            if (ValidateEnvironmentResolution(dialog) != kFieldStored)
              SelIText(dialog, kLumenResolution, 0, 32767);
            else
              gLumenEdit.resolutionFocused = false;
          }
          break;
        default:
          break;
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Returns 1 for a click it has dealt with and 0 for events left to the normal handling; keys and
// updates take the result of the shared filters.
std::int16_t LumenFieldOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt)
    return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      DrawDialogTitleRule(d);
      DrawDialogGroupBox(d, 20, 23);
      DrawDialogGroupBox(d, 21, 22);
      if (gLumenEdit.slot >= 0) DrawLumenPopups(d);
    });
  if (event->what != mouseDown || gLumenEdit.slot < 0) return 0;
  WindowPtr hit = EventWindow(*event);
  // A click may land on one of the dialog's child controls, so the parent is accepted as well as
  // the dialog itself.
  if (hit != dialog && win32::GetParent(hit) != dialog) return 0;
  Point p = event->where;
  GrafPtr saved = CurrentPort();
  // GlobalToLocal converts for the current port, so the dialog is made current for the call and
  // the earlier port is put back.
  SetPort(dialog);
  GlobalToLocal(&p);
  SetPort(saved);
  const RenderSettings& r = LumenRender();
  const bool effects = r.lumenFieldType >= 3;
  const bool reflections = effects && (r.flags & kRenderReflections);
  struct PopupState {
    std::int16_t slot;
    bool enabled;
    std::int16_t current;
  };
  const PopupState popups[] = {
      {kTypeSlot, true, static_cast<std::int16_t>(r.lumenFieldType + 1)},
      {kReflectionSlot, reflections, ReflectionItemOfMode(r.reflectionMode)},
      {kDepthSlot, effects && (r.flags & kRenderDepthEffects), 1},
      {kBackgroundSlot, effects, 1},
      {kEnvironmentSlot, reflections && (r.reflectionMode == 1 || r.reflectionMode == 3), 1},
  };
  for (const PopupState& s : popups) {
    Rect box{};
    if (!GetDialogPopupBox(dialog, s.slot, &box) || p.h < box.left || p.h >= box.right || p.v < box.top ||
        p.v >= box.bottom)
      continue;
    // A click on a disabled pop-up is used up without tracking, and the item is left as it was.
    if (!s.enabled) return 1;
    std::int16_t chosen = 0;
    if (TrackDialogPopup(dialog, s.slot, s.current, p, 0, 1, &chosen) && chosen)
      ChooseLumenFieldPopup(dialog, s.slot, chosen);
    if (item) *item = -1;
    return 1;
  }
  return 0;
}
