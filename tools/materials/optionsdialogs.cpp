/*
 * Runs the dialogs that edit a window's rendering options: raytracing, the LumenField renderer,
 * smoothing and the six cube faces, and opens the editor of a single shader layer. Each dialog
 * writes straight into the current window's record and keeps a snapshot in a file-level edit
 * record, whose slot is -1 while the dialog is closed. The dialog procedures set up, validate and
 * end; the filters beside them track the mouse and draw. Cancel, or destruction without OK, copies
 * the snapshot back. The LumenField dialog starts the others, and cube faces are loaded before
 * their dialog opens.
 */
#include "tools/materials/optionsdialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "files/images.h"
#include "materials/textures.h"
#include "model/colors.h"
#include "model/shaderlayer.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "render/kernelstart.h"
#include "render/rendersettings.h"
#include "toolbox/dialogending.h"
#include "toolbox/colorpicker.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/gworlds.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/materials/stylepreviews.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"
#include "ui/slider.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"
#include "views/viewcontrol.h"

namespace {

// Raytrace Options items.
constexpr std::int16_t kRaytraceRays = 4;
constexpr std::int16_t kRaytracePolygons = 5;
constexpr std::int16_t kRaytraceDepth = 6;
constexpr std::int16_t kRaytraceContribution = 7;
constexpr std::int16_t kRaytraceThreshold = 8;
// The sliders of the two percentages, beside their fields.
constexpr std::int16_t kRaytraceContributionSlider = 9;
constexpr std::int16_t kRaytraceThresholdSlider = 10;

// The snapshot and state of one run of the dialog. The values being edited live in the window's
// render settings, not here; a slot of -1 tells the callbacks, the validator and the filter that
// there is no window to touch.
struct RaytraceEdit {
  std::int16_t slot = -1;
  std::int16_t focus = kRaytraceRays;
  // The five members as the dialog found them, for Cancel.
  std::int16_t rays = 0, polygons = 0, depth = 0;
  float contribution = 0, threshold = 0;
  // Owned by this record from WM_INITDIALOG until FinishRaytraceOptions disposes them. The
  // position carries meaning: the slider callback, the validator and OK each tell the two settings
  // apart by index 0 or 1.
  SliderControl* sliders[2] = {};  // minimum ray contribution, antialias threshold
};
RaytraceEdit gRaytraceEdit;

// Gives a live reference into the window's record, so a write through it takes effect at once. It
// indexes without a check: callers must have made sure that the slot is not negative.
RenderSettings& RaytraceSettings() { return gWindowRecords[gRaytraceEdit.slot].renderSettings; }

// A threshold as its whole percentage, 1 to 100.
std::int32_t RaytracePercent(float fraction) {
  // The lower bound matters for tiny fractions: 0.004 gives 0.4, which rounds to 0 and is raised
  // to 1, the least value the sliders are created with.
  return std::clamp(static_cast<std::int32_t>(RoundToInteger<long>(fraction * 100)), std::int32_t{1}, std::int32_t{100});
}

// The slider's percentage goes into its field, the focus staying where it is, and into
// the member it stands for.
void RaytraceSliderChanged(DialogPtr dialog, SliderControl* slider) {
  if (gRaytraceEdit.slot < 0) return;
  const bool contribution = slider == gRaytraceEdit.sliders[0];
  // A slider that is neither of the two recorded ones is ignored, so no setting is written for a
  // control this dialog does not know.
  if (!contribution && slider != gRaytraceEdit.sliders[1]) return;
  // Field and setting are both made from the rounded number, so they agree: a slider at 25.4 would
  // show 25 and store 0.25, not 0.254.
  const auto percent = static_cast<std::int16_t>(RoundToInteger<long>(SliderValue(slider)));
  SetDialogNumber(dialog, contribution ? kRaytraceContribution : kRaytraceThreshold, &percent, kValueShort);
  RenderSettings& r = RaytraceSettings();
  (contribution ? r.minRayContribution : r.antialiasThreshold) = static_cast<float>(percent) / 100;
}

// Fills the fields from the record. The two fractions are first turned into short percentages,
// because kValueShort goes with a pointer to a 16-bit integer and the record holds floats: 0.25 is
// shown as 25.
void ShowRaytraceValues(DialogPtr dialog) {
  const RenderSettings& r = RaytraceSettings();
  SetDialogNumber(dialog, kRaytraceRays, &r.maxRecursiveRays, kValueShort);
  SetDialogNumber(dialog, kRaytracePolygons, &r.maxPolygonsPerVolume, kValueShort);
  SetDialogNumber(dialog, kRaytraceDepth, &r.maxVolumeDepth, kValueShort);
  const std::int16_t contribution = static_cast<std::int16_t>(RoundToInteger<long>(r.minRayContribution * 100));
  const std::int16_t threshold = static_cast<std::int16_t>(RoundToInteger<long>(r.antialiasThreshold * 100));
  SetDialogNumber(dialog, kRaytraceContribution, &contribution, kValueShort);
  SetDialogNumber(dialog, kRaytraceThreshold, &threshold, kValueShort);
}

// The common way out for OK, Cancel and a failed start. The result is set while the dialog still
// exists, and the slot is cleared before EndDialogOnItem, so that messages sent while the window
// goes down, WM_DESTROY among them, find nothing left to restore or validate.
void FinishRaytraceOptions(DialogPtr dialog, std::int16_t item, std::int32_t result) {
  for (SliderControl*& slider : gRaytraceEdit.sliders) DisposeSliderControl(&slider);
  SetDialogResult(FindDialogLevel(dialog), result);
  gRaytraceEdit.slot = -1;
  EndDialogOnItem(dialog, item);
}

// Cancel: the five settings as the dialog found them.
void CancelRaytraceOptions(DialogPtr dialog) {
  // The restore must come before FinishRaytraceOptions, which clears the slot that
  // RaytraceSettings depends on.
  RenderSettings& r = RaytraceSettings();
  r.maxRecursiveRays = gRaytraceEdit.rays;
  r.maxPolygonsPerVolume = gRaytraceEdit.polygons;
  r.maxVolumeDepth = gRaytraceEdit.depth;
  r.minRayContribution = gRaytraceEdit.contribution;
  r.antialiasThreshold = gRaytraceEdit.threshold;
  FinishRaytraceOptions(dialog, cancel, 0);
}

}  // namespace

// Reads one field into its setting, within the range given for it, and returns the field code of
// the read; 0 for a closed dialog or an item that is no field. The first three read directly into
// the record, the percentages go through a local short.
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
      // The local starts from the stored fraction as a percentage, so the read begins with the
      // present value, just as the other three fields begin with their members. The fraction is
      // replaced only after the read reports kFieldStored.
      value = static_cast<std::int16_t>(
          RoundToInteger<long>((item == kRaytraceContribution ? r.minRayContribution : r.antialiasThreshold) * 100));
      const std::int16_t read = GetDialogInteger(dialog, item, &value, "Value", 1, 100);
      if (read != kFieldStored) return read;
      (item == kRaytraceContribution ? r.minRayContribution : r.antialiasThreshold) = static_cast<float>(value) / 100;
      // A typed percentage moves the matching slider too. OK takes its final values from the
      // sliders, so without this step a typed number would be overwritten there by the old slider
      // position. An unchanged value causes no redraw.
      if (SliderControl* slider = gRaytraceEdit.sliders[item == kRaytraceContribution ? 0 : 1];
          slider && slider->intValue != value) {
        slider->intValue = value;
        DrawSliderControl(dialog, slider);
      }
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
      // Without a valid current window there is nothing to edit, and the dialog ends at once as
      // cancelled. Nothing has been saved or changed yet, so the plain finish is enough.
      if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) {
        FinishRaytraceOptions(dialog, cancel, 0);
        return win32::TRUE;
      }
      // A fresh record drops what the previous run left. The snapshot below must be complete
      // before the fields and sliders can write to the settings.
      gRaytraceEdit = RaytraceEdit{};
      gRaytraceEdit.slot = slot;
      const RenderSettings& r = RaytraceSettings();
      gRaytraceEdit.rays = r.maxRecursiveRays;
      gRaytraceEdit.polygons = r.maxPolygonsPerVolume;
      gRaytraceEdit.depth = r.maxVolumeDepth;
      gRaytraceEdit.contribution = r.minRayContribution;
      gRaytraceEdit.threshold = r.antialiasThreshold;
      ShowRaytraceValues(dialog);
      const std::int32_t least = 1, most = 100;
      // The sliders get their starting values clamped to 1 to 100, which keeps them inside the
      // limits passed beside them.
      const std::int32_t percents[2] = {RaytracePercent(r.minRayContribution), RaytracePercent(r.antialiasThreshold)};
      const std::int16_t items[2] = {kRaytraceContributionSlider, kRaytraceThresholdSlider};
      for (int k = 0; k < 2; ++k) {
        gRaytraceEdit.sliders[k] = NewSliderControl(dialog, items[k], kSliderInteger, &least, &most, &percents[k],
                                                    nullptr, nullptr, nullptr, RaytraceSliderChanged, 1);
        // A slider that cannot be made ends the dialog. Since no edit has taken place, the
        // settings need no restoring, and the finish disposes the slider that may already exist.
        if (!gRaytraceEdit.sliders[k]) {
          FinishRaytraceOptions(dialog, cancel, 0);
          return win32::TRUE;
        }
      }
      // The range 0 to 32767 stands for the whole text, here and in the other dialogs, so that
      // typing replaces the old number.
      SelIText(dialog, kRaytraceRays, 0, 32767);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (gRaytraceEdit.slot >= 0 && !DialogEndingOnOk(dialog)) CancelRaytraceOptions(dialog);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      // Notifications that arrive while the dialog is still being set up, or after the finish has
      // cleared the slot, are swallowed. Otherwise they could validate half-filled fields or index
      // the window table with -1.
      if (gDialogOpening || gRaytraceEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      switch (item) {
        case ok:
          // Runs through items 4 to 8, which relies on the five field constants being consecutive.
          // The first refused field is selected and the dialog stays open; fields accepted before
          // it are already stored, and Cancel can still undo them.
          for (std::int16_t field = kRaytraceRays; field <= kRaytraceThreshold; ++field)
            if (ValidateRaytraceField(dialog, field) != kFieldStored) {
              SelIText(dialog, field, 0, 32767);
              return win32::TRUE;
            }
          {
            // The validation above has pushed typed percentages into the sliders, so reading them
            // back agrees with the fields: a typed 25 gives a slider value of 25 and a stored
            // 0.25.
            RenderSettings& r = RaytraceSettings();
            r.minRayContribution = static_cast<float>(SliderValue(gRaytraceEdit.sliders[0])) / 100;
            r.antialiasThreshold = static_cast<float>(SliderValue(gRaytraceEdit.sliders[1])) / 100;
          }
          FinishRaytraceOptions(dialog, ok, 1);
          return win32::TRUE;
        case cancel:
          CancelRaytraceOptions(dialog);
          return win32::TRUE;
        default:
          if (item >= kRaytraceRays && item <= kRaytraceThreshold) {
            if (code == win32::EN_SETFOCUS) gRaytraceEdit.focus = item;
            // Leaving a field stores it; refused text is selected again, which brings the user
            // back to it.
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

// Gives the sliders the first look at a mouse press and adds the title rule and the sliders to the
// normal drawing. Return 1 means that the event has been used up here.
std::int16_t RaytraceOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == mouseDown && gRaytraceEdit.slot >= 0) {
    const Point p = DialogEventPoint(dialog, event);
    for (SliderControl* slider : gRaytraceEdit.sliders)
      if (TrackSliderControl(dialog, slider, p)) {
        // Set to -1 because the drag has already done its work through RaytraceSliderChanged, and
        // no dialog item is to be acted on for it.
        if (item) *item = -1;
        return 1;
      }
    return 0;
  }
  // The lambda is the drawing added by this dialog. It checks each slider pointer, since it may
  // run before the sliders are made or after they are gone.
  return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
    DrawDialogTitleRule(d);
    for (SliderControl* slider : gRaytraceEdit.sliders)
      if (slider) DrawSliderControl(d, slider);
  });
}

// ---- LumenField Options ----

namespace {

constexpr std::int16_t kLumenType = 4;
constexpr std::int16_t kLumenTransparencies = 5;
constexpr std::int16_t kLumenBumps = 6;
constexpr std::int16_t kLumenEnvironmentOptions = 7;
constexpr std::int16_t kLumenImageKind = 3;  // the image shader of backgrounds and environments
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

// Numbers of the pop-ups within the dialog, a series apart from the item numbers above;
// InstallDialogPopup links each with an item. ChooseLumenFieldPopup and the filter work with
// these, WM_COMMAND with the item numbers.
constexpr std::int16_t kTypeSlot = 1, kDepthSlot = 2, kBackgroundSlot = 3, kReflectionSlot = 4, kEnvironmentSlot = 13;

constexpr std::int16_t kLumenProjectColourKind = 13;  // the background that is the window's own colour

// The state of one run of the dialog. Both settings blocks are saved whole, since the pop-ups
// replace entire shader layers and not just single values.
struct LumenEdit {
  std::int16_t slot = -1;
  // A copy of the complete render settings, which include the raytrace members and the smoothing
  // options. Cancelling this dialog therefore also undoes changes accepted in the Raytrace and
  // Smoothing dialogs opened from it.
  RenderSettings savedRender{};
  EnvironmentSettings savedEnvironment{};
  // True while the resolution field is in use and may hold text that is not stored yet.
  // EnableLumenFieldOptions reads it to decide whether to validate before disabling the field, and
  // to avoid selecting the text again on each call.
  bool resolutionFocused = false;
  // The saved colour below means something only when this is true; Cancel tests it before putting
  // the colour back.
  bool projectColourChanged = false;
  RGBColor savedProjectColour{};  // the palette's background before the first change
};
LumenEdit gLumenEdit;

RenderSettings& LumenRender() { return gWindowRecords[gLumenEdit.slot].renderSettings; }
// Dereferences without a check. WM_INITDIALOG refuses a window without environment settings before
// it sets the slot, which is what this relies on.
EnvironmentSettings& LumenEnvironment() { return *WindowEnvironment(gLumenEdit.slot); }

// The colour is kept in two places, the table's fixed colours and the palette entry. Both must
// change together, since the editor reads the palette while the saved colour is taken from the
// fixed one.
void SetLumenProjectColour(WindowColorTable* table, const RGBColor& colour) {
  table->fixedColors[kSlotBackground] = colour;
  SetEntryColor(table->palette, kSlotBackground, &colour);
}

// The Project Color background is the window's own background colour (palette
// entry 4): its Options... edit that colour, which the background's parameters
// follow. Cancel of the dialog puts the colour back.
void EditLumenProjectColour() {
  WindowRecord& w = gWindowRecords[gLumenEdit.slot];
  WindowColorTable* table = w.colorTable;
  // A window without a colour table or palette has no colour to edit, and the button does nothing.
  if (!table || !table->palette) return;
  // The layer's colour is the window's, edited as the layer's own: the shader's
  // remembered layer and the previews follow an accepted one.
  const RGBColor in = GetEntryColor(table->palette, kSlotBackground);
  // Palette components run from 0 to 65535 and shader parameters from 0 to 1, so 65535 becomes
  // 1.0. The first three floats of the background's parameters hold the colour, and they are
  // loaded before the editor opens so that it starts from the window's present colour.
  const float before[3] = {in.red / 65535.0f, in.green / 65535.0f, in.blue / 65535.0f};
  std::memcpy(LumenEnvironment().background.parameters, before, sizeof before);
  // Any result but 1 means the colour was not accepted, and window and palette stay as they are.
  if (RunShaderLayerDialog(gLumenEdit.slot, nullptr, 5) != 1) return;
  float colour[3];
  std::memcpy(colour, LumenEnvironment().background.parameters, sizeof colour);
  // Clamped before scaling, because a parameter outside 0 to 1 has no palette value: 1.2 is taken
  // as 1.0 and becomes 65535.
  const RGBColor out{ClampToInteger<std::uint16_t>(std::clamp(colour[0], 0.0f, 1.0f) * 65535.0f),
                     ClampToInteger<std::uint16_t>(std::clamp(colour[1], 0.0f, 1.0f) * 65535.0f),
                     ClampToInteger<std::uint16_t>(std::clamp(colour[2], 0.0f, 1.0f) * 65535.0f)};
  // Saved at the first accepted change only. After white to red and then red to blue, Cancel has
  // to return to white; saving each time would leave it red.
  if (!gLumenEdit.projectColourChanged) gLumenEdit.savedProjectColour = table->fixedColors[kSlotBackground];
  gLumenEdit.projectColourChanged = true;
  SetLumenProjectColour(table, out);
  // The colour has changed in the window itself while the dialog is still open, so the project's
  // windows are redrawn now and again if Cancel takes it back.
  InvalidateProjectWindows(gLumenEdit.slot, 1, 0, 0);
}

// In both helpers -1 leaves that side of the control alone: this one sets the value without
// touching the enabled state, the next one the reverse. A highlight of 255 is the Toolbox's way of
// showing a control as inactive.
void LumenCheck(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, on ? 1 : 0, -1); }
void LumenEnable(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, -1, on ? 0 : 255); }

// The shader of a layer has parameters to edit.
bool LayerHasParameters(const ShaderLayer& layer) {
  // The component is an index into gShaderEntryIndex, so its range is tested first. An unknown
  // component or kind counts as having no parameters, and its Options button stays disabled.
  if (layer.component < 0 || layer.component >= kShaderTypeCount || !gShaderEntryIndex[layer.component]) return false;
  ShaderTableEntry* entry = nullptr;
  return GetShaderEntry(layer.component, layer.kind, &entry) >= 0 && entry && entry->count > 0;
}

// Draws the check boxes from the flag words alone. A click flips the flag and calls this, so box
// and setting cannot drift apart.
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

// Two windows show the same project when they share the same objects. Slots without a window are
// skipped, as their records may hold old values.
bool OtherWindowShowsProject(std::int16_t slot) {
  const WindowRecord& w = gWindowRecords[slot];
  for (std::int16_t s = 0; s < gWindowSlotCount; ++s)
    if (s != slot && gWindowRecords[s].window && gWindowRecords[s].project.objects == w.project.objects) return true;
  return false;
}

// The menu item a layer's pop-up shows: its shader's menu position.
std::int16_t LayerMenuItem(const ShaderLayer& layer) {
  // Falls back to item 1 when the component is out of range or has no menu table; the maximum on
  // the next line also lifts a position of 0 to 1.
  if (layer.component < 0 || layer.component >= kShaderTypeCount || !gShaderMenuPosition[layer.component]) return 1;
  return std::max<std::int16_t>(1, gShaderMenuPosition[layer.component][layer.kind]);
}

// The item each pop-up shows now (the depth effect's menu has no entry for "none").
std::int16_t LumenPopupItem(std::int16_t slot) {
  const RenderSettings& r = LumenRender();
  const EnvironmentSettings& e = LumenEnvironment();
  switch (slot) {
    // Types count from 0 and menu items from 1.
    case kTypeSlot: return static_cast<std::int16_t>(r.lumenFieldType + 1);
    case kReflectionSlot: return ReflectionItemOfMode(r.reflectionMode);
    // The depth menu lacks the first position, so its items lie one lower: a shader at position 3
    // is shown as item 2. ChooseLumenFieldPopup adds the one back when item 2 is chosen.
    case kDepthSlot: return static_cast<std::int16_t>(LayerMenuItem(r.depthEffect) - 1);
    case kBackgroundSlot: return LayerMenuItem(e.background);
    default: return LayerMenuItem(e.environment);
  }
}

// Draws the five pop-ups, passing 0 for a usable one and -1 for a dimmed one. The conditions are
// those by which LumenFieldOptionsFilter accepts clicks; change them in both places, or a dimmed
// menu would open.
void DrawLumenPopups(DialogPtr d) {
  const RenderSettings& r = LumenRender();
  const bool effects = r.lumenFieldType >= 3;
  const bool reflections = effects && (r.flags & kRenderReflections);
  DrawDialogPopup(d, kTypeSlot, LumenPopupItem(kTypeSlot), 0);
  DrawDialogPopup(d, kReflectionSlot, LumenPopupItem(kReflectionSlot), reflections ? 0 : -1);
  DrawDialogPopup(d, kDepthSlot, LumenPopupItem(kDepthSlot), effects && (r.flags & kRenderDepthEffects) ? 0 : -1);
  DrawDialogPopup(d, kBackgroundSlot, LumenPopupItem(kBackgroundSlot), effects ? 0 : -1);
  // The environment shader counts only in reflection modes 1 and 3; mode 2 uses the resolution
  // field instead.
  DrawDialogPopup(d, kEnvironmentSlot, LumenPopupItem(kEnvironmentSlot),
                  reflections && (r.reflectionMode == 1 || r.reflectionMode == 3) ? 0 : -1);
}

// As with the raytrace dialog, the slot is cleared before the dialog is ended, so that the
// WM_DESTROY that follows does not restore the settings after OK.
void FinishLumenFieldOptions(DialogPtr dialog, std::int16_t item, std::int32_t result) {
  RemoveDialogPopups(dialog);
  SetDialogResult(FindDialogLevel(dialog), result);
  gLumenEdit.slot = -1;
  EndDialogOnItem(dialog, item);
}

// Cancel: the render and environment settings and the window's colour as the dialog found them.
void CancelLumenFieldOptions(DialogPtr dialog) {
  // Everything is put back while the slot is still valid. The project colour lies in the window's
  // colour table, outside both saved blocks, and so needs its own restore.
  LumenRender() = gLumenEdit.savedRender;
  CopyEnvironmentSettings(&gLumenEdit.savedEnvironment, &LumenEnvironment());
  if (gLumenEdit.projectColourChanged && gWindowRecords[gLumenEdit.slot].colorTable) {
    SetLumenProjectColour(gWindowRecords[gLumenEdit.slot].colorTable, gLumenEdit.savedProjectColour);
    InvalidateProjectWindows(gLumenEdit.slot, 1, 0, 0);
  }
  FinishLumenFieldOptions(dialog, cancel, 0);
}

}  // namespace

// The menu lists the modes in another order than their numbers: item 3 is mode 3 and item 4 is
// mode 2. ReflectionItemOfMode is the exact inverse, and the two tables must be changed together.
// An item outside 1 to 4 gives mode 0.
std::int16_t ReflectionModeOfItem(std::int16_t item) {
  static constexpr std::int16_t kModes[4] = {0, 1, 3, 2};
  return item >= 1 && item <= 4 ? kModes[item - 1] : 0;
}

std::int16_t ReflectionItemOfMode(std::int16_t mode) {
  static constexpr std::int16_t kItems[4] = {1, 2, 4, 3};
  return mode >= 0 && mode <= 3 ? kItems[mode] : 1;
}

// Stores the typed resolution straight into the environment settings, limited to 32 to 32767, the
// upper end being the largest value of its 16-bit member.
std::int16_t ValidateEnvironmentResolution(DialogPtr dialog) {
  if (gLumenEdit.slot < 0) return 0;
  return GetDialogInteger(dialog, kLumenResolution, &LumenEnvironment().resolution, "Value", 32, 32767);
}

// Brings the enabled state of the items into line with the settings, and is called after each
// change. Returns -1, with the remaining items untouched, when the resolution field would have to
// be disabled but holds text that is refused; the type pop-up uses this to take its change back.
std::int16_t EnableLumenFieldOptions(DialogPtr d) {
  if (gLumenEdit.slot < 0) return 0;
  const RenderSettings& r = LumenRender();
  const EnvironmentSettings& e = LumenEnvironment();
  const bool effects = r.lumenFieldType >= 3;
  const bool reflections = effects && (r.flags & kRenderReflections);
  if (reflections && r.reflectionMode == 2) {
    EnableDialogField(d, kLumenResolution);
    // The text is selected only when the field comes into use. Doing it on each call would pull
    // the focus away from the item the user has just clicked.
    if (!gLumenEdit.resolutionFocused) {
      gLumenEdit.resolutionFocused = true;
      SelIText(d, kLumenResolution, 0, 32767);
    }
  } else {
    if (gLumenEdit.resolutionFocused) {
      // Text still being edited is stored before the field is disabled. If it is refused, the
      // field stays enabled and selected, so that the user can correct it.
      if (ValidateEnvironmentResolution(d) != kFieldStored) {
        EnableDialogField(d, kLumenResolution);
        SelIText(d, kLumenResolution, 0, 32767);
        return -1;
      }
      gLumenEdit.resolutionFocused = false;
    }
    DisableDialogField(d, kLumenResolution);
  }
  // These items need a renderer type of 3 or higher, the same limit as for the pop-ups; smoothing
  // below is available from type 1.
  for (std::int16_t item : {kLumenTransparencies, kLumenBumps, kLumenShadows, kLumenReflections, kLumenDepthEffects,
                            kLumenRaytrace})
    LumenEnable(d, item, effects);
  LumenEnable(d, kLumenSmoothing, r.lumenFieldType >= 1);
  LumenEnable(d, kLumenEnvironmentOptions, reflections && (r.reflectionMode == 1 || r.reflectionMode == 3));
  LumenEnable(d, kLumenDepthOptions,
              effects && (r.flags & kRenderDepthEffects) && LayerHasParameters(r.depthEffect));
  // The project colour kind is let through without asking for shader parameters, since its Options
  // button edits the window's own colour.
  LumenEnable(d, kLumenBackgroundOptions,
              effects && (e.background.kind == kLumenProjectColourKind || LayerHasParameters(e.background)));
  // Applying to all windows makes sense only when another window shows the same project; OK asks
  // the same question again before it copies anything.
  LumenEnable(d, kLumenAllWindows, OtherWindowShowsProject(gLumenEdit.slot));
  DrawLumenPopups(d);
  return 0;
}

void ChooseLumenFieldPopup(DialogPtr dialog, std::int16_t slot, std::int16_t item) {
  if (gLumenEdit.slot < 0 || item < 1) return;
  RenderSettings& r = LumenRender();
  EnvironmentSettings& e = LumenEnvironment();
  // Puts another shader into a layer. The menu position is turned into a kind through the menu
  // table; choosing the kind already in place returns early and so keeps its parameters.
  auto chooseShader = [](ShaderLayer& layer, std::int16_t type, std::int16_t position) {
    if (!gShaderMenuKind[type]) return;
    const std::int16_t kind = gShaderMenuKind[type][position - 1];
    if (kind < 0 || kind == layer.kind) return;
    std::int16_t version = 0;
    GetShaderParameterVersion(type, kind, &version);
    // The new layer is built aside and assigned at the end, so that a failed initialisation leaves
    // the old layer in place.
    ShaderLayer fresh{};
    if (InitShaderLayer(&fresh, type, kind, version) != 0) return;
    ShaderTableEntry* entry = nullptr;
    // The second stored layer of a shader's entry holds the parameters last remembered for it, and
    // these replace the initial ones. It is filled when this dialog opens and whenever a shader
    // dialog is accepted.
    if (GetShaderEntry(type, kind, &entry) >= 0 && entry)
      std::memcpy(fresh.parameters, entry->layers[1].parameters, sizeof fresh.parameters);
    // The component is carried over from the old layer, whatever the initialisation put there.
    fresh.component = layer.component;
    layer = fresh;
  };
  switch (slot) {
    case kTypeSlot: {
      const std::int16_t old = r.lumenFieldType;
      r.lumenFieldType = static_cast<std::int16_t>(item - 1);
      // The new type is already stored, because EnableLumenFieldOptions works from the record.
      // Example: with a resolution of 10 typed, going from type 3 to type 1 must disable that
      // field, but 10 is below 32, so the old type is put back.
      if (EnableLumenFieldOptions(dialog) != 0) {
        // The pop-up shows the type that stays, not the one refused.
        r.lumenFieldType = old;
        DrawLumenPopups(dialog);
        return;
      }
      break;
    }
    case kDepthSlot:
      // Undoes the shift of the depth menu: item 1 is menu position 2.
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
      // Besides a valid window this dialog needs its environment settings, which LumenEnvironment
      // dereferences from here on.
      if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !WindowEnvironment(slot)) {
        FinishLumenFieldOptions(dialog, cancel, 0);
        return win32::TRUE;
      }
      gLumenEdit = LumenEdit{};
      gLumenEdit.slot = slot;
      // The snapshot comes before the estimate flag is cleared further down, so Cancel brings that
      // flag back as it was.
      gLumenEdit.savedRender = LumenRender();
      CopyEnvironmentSettings(&LumenEnvironment(), &gLumenEdit.savedEnvironment);
      // Switching a pop-up away and back brings the parameters back.
      for (const ShaderLayer* layer : {&LumenRender().depthEffect, &LumenEnvironment().background,
                                       &LumenEnvironment().environment}) {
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
      // The memory estimate is asked for afresh each time: its box starts unchecked, and
      // the setting with it so that box and setting agree; it waits for Set Image Size
      // to be switched off. Cancel brings the setting back.
      LumenEnvironment().flags &= ~kEnvironmentShowEstimate;
      ShowLumenChecks(dialog);
      LumenEnable(dialog, kLumenShowEstimate, false);
      const RenderSettings& r = LumenRender();
      // When the resolution applies from the start, the field is enabled and selected here and
      // marked as in use, so the call below finds it ready and does not select it again.
      if (r.reflectionMode == 2 && r.lumenFieldType >= 3 && (r.flags & kRenderReflections)) {
        gLumenEdit.resolutionFocused = true;
        EnableDialogField(dialog, kLumenResolution);
        SelIText(dialog, kLumenResolution, 0, 32767);
      }
      EnableLumenFieldOptions(dialog);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (gLumenEdit.slot >= 0 && !DialogEndingOnOk(dialog)) CancelLumenFieldOptions(dialog);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gDialogOpening || gLumenEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      RenderSettings& r = LumenRender();
      EnvironmentSettings& e = LumenEnvironment();
      // Flips one bit, then redraws the boxes and the enabled states from the record, so that the
      // items that depend on it follow at once.
      auto toggle = [&](std::int32_t& flags, std::int32_t bit) {
        flags ^= bit;
        ShowLumenChecks(dialog);
        EnableLumenFieldOptions(dialog);
      };
      switch (item) {
        case ok: {
          std::int16_t kind = 0;
          // The resolution is checked only while its item is an edit field. A disabled one takes
          // no part, so its text cannot keep the dialog open.
          GetDialogItemKind(dialog, kLumenResolution, &kind);
          if (kind == editText && ValidateEnvironmentResolution(dialog) != kFieldStored) {
            SelIText(dialog, kLumenResolution, 0, 32767);
            return win32::TRUE;
          }
          WindowRecord& w = gWindowRecords[gLumenEdit.slot];
          // With other windows on the same project and the box checked, the render settings are
          // copied to them. The bytes are described by their offset within the window record,
          // found by subtracting addresses, and by their size; the environment settings are not
          // part of this block.
          if ((e.flags & kEnvironmentAllWindows) && OtherWindowShowsProject(gLumenEdit.slot)) {
            const auto base = reinterpret_cast<std::uintptr_t>(&w);
            PropagateWindowSetting(gLumenEdit.slot,
                                   static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&w.renderSettings) - base),
                                   sizeof(RenderSettings), 3);
          }
          // OK marks the project as modified whether or not a setting differs from the snapshot.
          SetProjectModified(&w);
          FinishLumenFieldOptions(dialog, ok, 1);
          return win32::TRUE;
        }
        case cancel:
          CancelLumenFieldOptions(dialog);
          return win32::TRUE;
        case kLumenTransparencies: toggle(r.flags, kRenderTransparencies); break;
        case kLumenBumps: toggle(r.flags, kRenderBumpMapping); break;
        case kLumenShadows: toggle(r.flags, kRenderShadows); break;
        case kLumenReflections: toggle(r.flags, kRenderReflections); break;
        case kLumenDepthEffects: toggle(r.flags, kRenderDepthEffects); break;
        case kLumenSetImageSize:
          toggle(r.flags, kRenderSetImageSize);
          // Read after the toggle, so it sees the new state: the estimate box can be used only
          // while Set Image Size is off.
          LumenEnable(dialog, kLumenShowEstimate, !(r.flags & kRenderSetImageSize));
          break;
        case kLumenDecompose: toggle(e.flags, kEnvironmentDecompose); break;
        case kLumenAllWindows: toggle(e.flags, kEnvironmentAllWindows); break;
        case kLumenShowEstimate: toggle(e.flags, kEnvironmentShowEstimate); break;
        case kLumenRaytrace: RunDialog(8045); break;
        case kLumenEnvironmentOptions:
          // Cubic image environments edit their six faces, found and loaded first;
          // a spherical image must be found. A file the user gives up on ends it.
          if (r.reflectionMode == 1 && e.environment.kind == kLumenImageKind) {
            // The cube face dialog opens only when all six pictures were found and loaded; any
            // other answer means that a file was given up on or that no settings exist.
            if (PreloadCubeFaceThumbnails(gLumenEdit.slot) == 0) RunDialog(8007);
          } else if (r.reflectionMode == 3 && e.environment.kind == kLumenImageKind) {
            if (ResolveImageFile(e.environment.parameters, kMapBackgroundImage) == 0)
              RunShaderLayerDialog(gLumenEdit.slot, nullptr, 7);
          } else {
            RunShaderLayerDialog(gLumenEdit.slot, nullptr, 7);
          }
          break;
        case kLumenDepthOptions:
          RunShaderLayerDialog(gLumenEdit.slot, nullptr, 4);
          break;
        case kLumenBackgroundOptions:
          if (e.background.kind == kLumenProjectColourKind) {
            EditLumenProjectColour();
          } else if (e.background.kind == kLumenImageKind) {
            // The picture is found first (searched for, else asked for); one the user
            // gives up on ends it.
            if (ResolveImageFile(e.background.parameters, kMapBackgroundImage) == 0)
              RunShaderLayerDialog(gLumenEdit.slot, nullptr, 5);
          } else {
            RunShaderLayerDialog(gLumenEdit.slot, nullptr, 5);
          }
          break;
        case kLumenSmoothing: RunDialog(8048); break;
        case kLumenResolution:
          if (code == win32::EN_SETFOCUS) gLumenEdit.resolutionFocused = true;
          if (code == win32::EN_KILLFOCUS) {
            // The field keeps counting as in use until its text has been stored; refused text is
            // selected again.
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

// Handles keys, drawing and mouse presses on the pop-ups; other events return 0 and are left to
// the caller.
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
  // A press counts when it falls on the dialog or on one of its direct child controls, since the
  // pop-ups may lie under a child window.
  if (hit != dialog && win32::GetParent(hit) != dialog) return 0;
  const Point p = DialogEventPoint(dialog, event);
  const RenderSettings& r = LumenRender();
  const bool effects = r.lumenFieldType >= 3;
  const bool reflections = effects && (r.flags & kRenderReflections);
  struct PopupState {
    std::int16_t slot;
    bool enabled;
    std::int16_t current;
  };
  // Each menu opens on the item its box shows, which a dismissed menu leaves there.
  const PopupState popups[] = {
      {kTypeSlot, true, LumenPopupItem(kTypeSlot)},
      {kReflectionSlot, reflections, LumenPopupItem(kReflectionSlot)},
      {kDepthSlot, effects && (r.flags & kRenderDepthEffects), LumenPopupItem(kDepthSlot)},
      {kBackgroundSlot, effects, LumenPopupItem(kBackgroundSlot)},
      {kEnvironmentSlot, reflections && (r.reflectionMode == 1 || r.reflectionMode == 3),
       LumenPopupItem(kEnvironmentSlot)},
  };
  for (const PopupState& s : popups) {
    if (!DialogPopupHit(dialog, s.slot, p)) continue;
    // A press on a dimmed pop-up is used up without opening the menu, so that nothing beneath it
    // reacts.
    if (!s.enabled) return 1;
    std::int16_t chosen = 0;
    // Both tests are needed: a menu dismissed without a choice must leave the setting alone.
    if (TrackDialogPopup(dialog, s.slot, s.current, p, 0, 1, &chosen) && chosen)
      ChooseLumenFieldPopup(dialog, s.slot, chosen);
    if (item) *item = -1;
    return 1;
  }
  return 0;
}

// ---- Smoothing Options ----

namespace {

constexpr std::int16_t kSmoothOn = 4;
constexpr std::int16_t kSmoothOnlyAssigned = 5;
constexpr std::int16_t kSmoothWithout = 8;
constexpr std::int16_t kSmoothGouraud = 10;
constexpr std::int16_t kSmoothPhongItem = 11;
constexpr std::int16_t kSmoothAll = 13;
constexpr std::int16_t kSmoothChosen = 14;
constexpr std::int16_t kSmoothEdges = 15;
constexpr std::int16_t kSmoothSpecified = 16;
constexpr std::int16_t kSmoothCrease = 17;
constexpr std::int16_t kSmoothSides = 19;
constexpr std::int16_t kSmoothMinimum = 20;
constexpr std::int16_t kSmoothMaximum = 23;
constexpr std::int16_t kSmoothPopupTitle = 33;
constexpr std::int16_t kSmoothPopupSlot = 1;

constexpr std::uint32_t kSmoothBitOn = 0x80000000u;
constexpr std::uint32_t kSmoothBitAssigned = 0x40000000u;
// The four mode bits together, 0x40000000 down to 0x08000000. They belong to items 5 to 8 in that
// order, so a mode's bit is the first one shifted right by the item's distance from item 5.
constexpr std::uint32_t kSmoothModeBits = 0x78000000u;
constexpr std::uint32_t kSmoothBitPhong = 0x04000000u;
constexpr std::uint32_t kSmoothBitPerMesh = 0x02000000u;
constexpr std::uint32_t kSmoothBitMeshSelection = 0x40;
constexpr std::uint32_t kSmoothBitSides = 0x20;
constexpr std::uint32_t kSmoothBitSpecified = 0x10;
constexpr std::uint32_t kSmoothBitEdges = 0x8;
constexpr std::uint32_t kSmoothBitAll = 0x4;
constexpr std::uint32_t kSmoothBitGroup = 0x2;

constexpr double kSmoothPi = 3.14159265358979323846;

// Smoothing is saved as a whole, flags included, which makes Cancel a single assignment.
struct SmoothingEdit {
  std::int16_t slot = -1;
  SmoothingOptions saved{};
  ShownFieldTexts shown;  // an untouched field keeps its value
};
SmoothingEdit gSmoothingEdit;

SmoothingOptions& Smoothing() { return gWindowRecords[gSmoothingEdit.slot].renderSettings.smoothing; }
// The flags are stored as a signed integer but handled as unsigned here, because the on switch is
// the top bit. SetSmoothFlags converts back.
std::uint32_t SmoothFlags() { return static_cast<std::uint32_t>(Smoothing().flags); }
void SetSmoothFlags(std::uint32_t f) { Smoothing().flags = static_cast<std::int32_t>(f); }

void SmoothCheck(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, on ? 1 : 0, -1); }
void SmoothEnable(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, -1, on ? 0 : 255); }
void SmoothField(DialogPtr d, std::int16_t item, bool on) {
  if (on)
    EnableDialogField(d, item);
  else
    DisableDialogField(d, item);
}

// Tells whether a number field matters under the present flags: smoothing on, group bit set, "all"
// clear, and the field's own check box set. Enabling and validation both use this, so text in a
// disabled field is not checked against a range.
bool SmoothFieldActive(std::int16_t item) {
  const std::uint32_t f = SmoothFlags();
  const bool group = (f & kSmoothBitOn) && (f & kSmoothBitGroup);
  const bool choices = group && !(f & kSmoothBitAll);
  if (item == kSmoothCrease) return choices && (f & kSmoothBitEdges);
  if (item == kSmoothMinimum || item == kSmoothMaximum) return choices && (f & kSmoothBitSides);
  return false;
}

// Shows the flag word in the boxes and buttons, and enables each level only when the one above
// allows it: the mode items need smoothing on, the All and Chosen pair needs the group bit, and
// the criteria also need "all" to be clear.
void ShowSmoothingItems(DialogPtr d) {
  const std::uint32_t f = SmoothFlags();
  const bool on = (f & kSmoothBitOn) != 0;
  SmoothCheck(d, kSmoothOn, on);
  for (std::int16_t item = kSmoothOnlyAssigned; item <= kSmoothWithout; ++item) {
    SmoothCheck(d, item, f & (kSmoothBitAssigned >> (item - kSmoothOnlyAssigned)));
    SmoothEnable(d, item, on);
  }
  // One bit serves both buttons, so exactly one of the pair is marked.
  SmoothCheck(d, kSmoothGouraud, !(f & kSmoothBitPhong));
  SmoothCheck(d, kSmoothPhongItem, f & kSmoothBitPhong);
  const bool group = on && (f & kSmoothBitGroup);
  const bool choices = group && !(f & kSmoothBitAll);
  SmoothCheck(d, kSmoothAll, f & kSmoothBitAll);
  SmoothCheck(d, kSmoothChosen, !(f & kSmoothBitAll));
  SmoothEnable(d, kSmoothAll, group);
  SmoothEnable(d, kSmoothChosen, group);
  SmoothCheck(d, kSmoothEdges, f & kSmoothBitEdges);
  SmoothCheck(d, kSmoothSpecified, f & kSmoothBitSpecified);
  SmoothCheck(d, kSmoothSides, f & kSmoothBitSides);
  for (std::int16_t item : {kSmoothEdges, kSmoothSpecified, kSmoothSides}) SmoothEnable(d, item, choices);
  for (std::int16_t item : {kSmoothCrease, kSmoothMinimum, kSmoothMaximum}) SmoothField(d, item, SmoothFieldActive(item));
}

void ShowSmoothingFields(DialogPtr d) {
  const SmoothingOptions& s = Smoothing();
  // The stored angle is a float, while the angle kind is given a double here, hence the copy.
  const double angle = s.creaseAngle;
  SetDialogNumber(d, kSmoothCrease, &angle, kValueAngle);
  SetDialogNumber(d, kSmoothMinimum, &s.minimumSides, kValueShort);
  SetDialogNumber(d, kSmoothMaximum, &s.maximumSides, kValueShort);
  // Remembered after the fields are filled, so that a later comparison can tell typed text from
  // text the dialog wrote itself.
  for (std::int16_t item : {kSmoothCrease, kSmoothMinimum, kSmoothMaximum})
    RememberFieldText(d, item, &gSmoothingEdit.shown);
}

// The mesh selection bit is tested first: with both bits set the menu shows item 1, with neither
// item 2.
std::int16_t SmoothingPopupItem() {
  const std::uint32_t f = SmoothFlags();
  return (f & kSmoothBitMeshSelection) ? 1 : (f & kSmoothBitPerMesh) ? 3 : 2;
}

void FinishSmoothingOptions(DialogPtr dialog, std::int16_t item, std::int32_t result) {
  RemoveDialogPopups(dialog);
  SetDialogResult(FindDialogLevel(dialog), result);
  gSmoothingEdit.slot = -1;
  EndDialogOnItem(dialog, item);
}

}  // namespace

// Stores a field that is in use and returns its field code, or 0 when the dialog is closed or the
// field does not apply. A refused value leaves the smoothing settings for that field as they were
// only as far as the read itself keeps them; the angle is read into a local.
std::int16_t ValidateSmoothShadeField(DialogPtr dialog, std::int16_t item) {
  if (gSmoothingEdit.slot < 0 || !SmoothFieldActive(item)) return 0;
  // Read back at its display precision an untouched angle would move.
  if (FieldTextAsShown(dialog, item, gSmoothingEdit.shown)) return kFieldStored;
  SmoothingOptions& s = Smoothing();
  if (item == kSmoothCrease) {
    char label[256] = {};
    // Copying one byte less than the zeroed buffer holds keeps the label terminated even when the
    // string is long.
    std::strncpy(label, GetIndCString(1040, 58), sizeof label - 1);
    double angle = s.creaseAngle;
    const std::int16_t read = GetDialogAngleAbove(dialog, item, &angle, label, 0, 0);
    if (read != kFieldStored) return read;
    // Angles are in radians and may go up to half a turn. The small margin lets 180 degrees
    // through when its conversion lands a hair above pi.
    if (angle > kSmoothPi + 1e-9) {
      AlertAngleOutOfRange(dialog, label, kSmoothPi, 0);
      SelIText(dialog, item, 0, 32767);
      return kFieldOutOfRange;
    }
    s.creaseAngle = static_cast<float>(angle);
    // The new text becomes the shown one, so that a second validation, such as that of OK, does
    // not read the rounded display back into the setting.
    RememberFieldText(dialog, item, &gSmoothingEdit.shown);
    return kFieldStored;
  }
  char label[256] = {};
  std::strncpy(label, GetIndCString(1040, 62), sizeof label - 1);
  std::int16_t& value = item == kSmoothMinimum ? s.minimumSides : s.maximumSides;
  const std::int16_t read = GetDialogInteger(dialog, item, &value, label, 3, 32767);
  if (read != kFieldStored) return read;
  // The bounds are kept in order by swapping, not by refusing: with a maximum of 20, a minimum
  // typed as 30 becomes 20 to 30. Both fields are then shown and remembered anew.
  if (s.maximumSides < s.minimumSides) {
    std::swap(s.minimumSides, s.maximumSides);
    ShowSmoothingFields(dialog);
  }
  return kFieldStored;
}

void ChooseSmoothingPopup(DialogPtr dialog, std::int16_t item) {
  if (gSmoothingEdit.slot < 0) return;
  std::uint32_t f = SmoothFlags();
  // Choosing item 1 leaves the per-mesh bit as it is, since the mesh selection bit wins when the
  // menu item is worked out. Items 2 and 3 have to clear that winning bit, or the menu would stay
  // on item 1.
  if (item == 1) f |= kSmoothBitMeshSelection;
  if (item == 2) f &= ~(kSmoothBitMeshSelection | kSmoothBitPerMesh);
  if (item == 3) f = (f & ~kSmoothBitMeshSelection) | kSmoothBitPerMesh;
  SetSmoothFlags(f);
  DrawDialogPopup(dialog, kSmoothPopupSlot, SmoothingPopupItem(), 0);
}

win32::INT_PTR SmoothingOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                          win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t slot = gCurrentWindow;
      if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) {
        FinishSmoothingOptions(dialog, cancel, 0);
        return win32::TRUE;
      }
      gSmoothingEdit = SmoothingEdit{};
      gSmoothingEdit.slot = slot;
      gSmoothingEdit.saved = Smoothing();
      std::uint32_t f = SmoothFlags();
      // The group bit follows from the mode: clear for the assigned mode, set for the others.
      // Deriving it on opening makes old flags consistent with the items; the snapshot was taken
      // before, so Cancel returns the flags as they were found.
      f = (f & kSmoothBitAssigned) ? (f & ~kSmoothBitGroup) : (f | kSmoothBitGroup);
      SetSmoothFlags(f);
      ShowSmoothingFields(dialog);
      ShowSmoothingItems(dialog);
      InstallDialogPopup(dialog, 307, kSmoothPopupTitle, kSmoothPopupSlot);
      FitDialogPopupWidth(dialog, kSmoothPopupSlot);
      if (SmoothFieldActive(kSmoothCrease)) SelIText(dialog, kSmoothCrease, 0, 32767);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (gSmoothingEdit.slot >= 0 && !DialogEndingOnOk(dialog)) {
        Smoothing() = gSmoothingEdit.saved;
        FinishSmoothingOptions(dialog, cancel, 0);
      }
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gDialogOpening || gSmoothingEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      // Works on a copy of the flags. The cases that change a flag fall through to the common
      // store and redraw at the end, while OK, Cancel and the number fields return before it.
      std::uint32_t f = SmoothFlags();
      switch (item) {
        case ok:
          for (std::int16_t field : {kSmoothCrease, kSmoothMinimum, kSmoothMaximum})
            if (ValidateSmoothShadeField(dialog, field) != kFieldStored) {
              SelIText(dialog, field, 0, 32767);
              return win32::TRUE;
            }
          FinishSmoothingOptions(dialog, ok, 1);
          return win32::TRUE;
        case cancel:
          Smoothing() = gSmoothingEdit.saved;
          FinishSmoothingOptions(dialog, cancel, 0);
          return win32::TRUE;
        case kSmoothOn:
          f ^= kSmoothBitOn;
          break;
        case kSmoothOnlyAssigned:
        case kSmoothOnlyAssigned + 1:
        case kSmoothOnlyAssigned + 2:
        case kSmoothWithout: {
          // The modes exclude each other: all four bits are cleared and one is set. For item 7 the
          // shift is 2, which gives 0x10000000. The group bit is then derived again, as on
          // opening.
          f = (f & ~kSmoothModeBits) | (kSmoothBitAssigned >> (item - kSmoothOnlyAssigned));
          f = (f & kSmoothBitAssigned) ? (f & ~kSmoothBitGroup) : (f | kSmoothBitGroup);
          break;
        }
        case kSmoothGouraud: f &= ~kSmoothBitPhong; break;
        case kSmoothPhongItem: f |= kSmoothBitPhong; break;
        case kSmoothAll: f |= kSmoothBitAll; break;
        case kSmoothChosen: f &= ~kSmoothBitAll; break;
        case kSmoothEdges: f ^= kSmoothBitEdges; break;
        case kSmoothSpecified: f ^= kSmoothBitSpecified; break;
        case kSmoothSides: f ^= kSmoothBitSides; break;
        case kSmoothCrease:
        case kSmoothMinimum:
        case kSmoothMaximum:
          if (code == win32::EN_KILLFOCUS && ValidateSmoothShadeField(dialog, item) != kFieldStored)
            SelIText(dialog, item, 0, 32767);
          return win32::TRUE;
        default:
          return win32::TRUE;
      }
      SetSmoothFlags(f);
      ShowSmoothingItems(dialog);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Passes keys on, adds the group boxes and the pop-up to the drawing, and lets a press on the
// pop-up choose at once. An event it has used up returns 1 with item -1.
std::int16_t SmoothingOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt)
    return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      DrawDialogTitleRule(d);
      DrawDialogGroupBox(d, 26, 12);
      DrawDialogGroupBox(d, 27, 4);
      if (gSmoothingEdit.slot >= 0) DrawDialogPopup(d, kSmoothPopupSlot, SmoothingPopupItem(), 0);
    });
  if (event->what != mouseDown || gSmoothingEdit.slot < 0) return 0;
  const Point p = DialogEventPoint(dialog, event);
  if (!DialogPopupHit(dialog, kSmoothPopupSlot, p)) return 0;
  std::int16_t chosen = 0;
  if (TrackDialogPopup(dialog, kSmoothPopupSlot, SmoothingPopupItem(), p, 0, 1, &chosen) && chosen)
    ChooseSmoothingPopup(dialog, chosen);
  if (item) *item = -1;
  return 1;
}

// ---- Environment Maps ----

std::uint8_t* gEditedImageMapReference = nullptr;

namespace {

constexpr std::int16_t kFirstCubeFace = 4;
constexpr std::int16_t kCubeImageOptionsDialog = 8068;

// The item is sized with this, while the pictures are 70 pixels square; drawing scales the picture
// to whatever box the item reports.
constexpr std::int16_t kCubeFaceSide = 69;
constexpr std::int16_t kCubeThumbnailSide = 70;
// Thumbnails are compared by this leading part alone, so a change in the bytes after it does not
// cause a picture to be made again.
constexpr int kCubeThumbnailKey = 534;  // the reference up to its loaded-image field

// A face's 70 x 70 thumbnail, made from the reference it shows. The dialog keeps
// them itself, not in the references, so restoring references never hands back a
// freed picture: a face whose reference no longer matches gets a new one.
struct CubeThumbnail {
  std::uint8_t key[kCubeThumbnailKey] = {};
  GWorldPtr world = nullptr;
  bool made = false;  // tried for this key (a failure draws the empty face)
};

// Holds the references and intensities for Cancel, and owns the six thumbnails while the dialog is
// open.
struct EnvironmentMapsEdit {
  std::int16_t slot = -1;
  std::uint8_t saved[6][kImageMapReferenceSize] = {};
  float savedIntensities[6] = {};
  CubeThumbnail thumbnails[6];
};
EnvironmentMapsEdit gCubeEdit;
// Made by LumenField Options before the dialog opens; the dialog takes them over.
CubeThumbnail gPreloadedCubeFaces[6];

// Also resets the key and the made mark, so the face counts as not tried yet and a second call
// finds no picture to free.
void DisposeCubeThumbnail(CubeThumbnail* t) {
  if (t->world) DisposeGWorld(t->world);
  *t = CubeThumbnail{};
}

void DisposePreloadedCubeFaces() {
  for (CubeThumbnail& t : gPreloadedCubeFaces) DisposeCubeThumbnail(&t);
}

void FinishEnvironmentMaps(DialogPtr dialog, std::int16_t item, std::int32_t result) {
  // The pictures belong to the dialog and are freed on each way out, whether the edits are kept or
  // not.
  for (CubeThumbnail& t : gCubeEdit.thumbnails) DisposeCubeThumbnail(&t);
  SetDialogResult(FindDialogLevel(dialog), result);
  gCubeEdit.slot = -1;
  EndDialogOnItem(dialog, item);
}

// The face's image, cropped, reduced to 70 x 70; null when it cannot be read (the
// dialog never asks for files while drawing).
GWorldPtr MakeCubeThumbnail(const std::uint8_t* reference) {
  ImageMapReference r{};
  ReadImageMapReference(reference, &r);
  std::int16_t folder = -1;
  // The folder recorded with the file is preferred; when it cannot be had, the folder number in
  // the reference is used.
  if (CheckFileRefFolder(&r.file, &folder) != 0 || folder < 0) folder = r.folder;
  char name[kFileRefBufferSize + 1] = {};
  if (GetFileRefName(&r.file, name) != 0 || name[0] == 0) return nullptr;
  GWorldPtr image = nullptr;
  if (LoadImageFile(&image, nullptr, name, folder, r.type, 0) != 0 || !image) return nullptr;
  Rect whole{};
  GetPortRect(&whole, image);
  Rect source{r.crop[1], r.crop[0], r.crop[3], r.crop[2]};
  // A crop that is empty or reaches outside the picture is dropped for the whole picture. A crop
  // of four zeros, for instance, is empty and shows the full image.
  if (source.right <= source.left || source.bottom <= source.top || source.left < whole.left ||
      source.top < whole.top || source.right > whole.right || source.bottom > whole.bottom)
    source = whole;
  GWorldPtr thumbnail = nullptr;
  const Rect bounds{0, 0, kCubeThumbnailSide, kCubeThumbnailSide};
  // If the small picture cannot be made, null is returned; the full image is released in either
  // case.
  if (NewGWorld(&thumbnail, 24, &bounds, nullptr, nullptr, 0) == 0 && thumbnail)
    CopyBits(GetPortBitMap(image), GetPortBitMap(thumbnail), &source, &bounds, ditherCopy, nullptr);
  DisposeGWorld(image);
  return thumbnail;
}

// The face's thumbnail: a copy of another face's made from the same reference (faces often
// share one picture, and a large one takes long to read), else made from its file.
GWorldPtr CubeThumbnailFor(const std::uint8_t* reference, const CubeThumbnail* others, std::int16_t count) {
  for (std::int16_t i = 0; i < count; ++i) {
    const CubeThumbnail& o = others[i];
    // An entry without a picture is no use as a source, even when its key matches: the search goes
    // on and may end in reading the file.
    if (!o.made || !o.world || std::memcmp(o.key, reference, kCubeThumbnailKey) != 0) continue;
    // Each face gets a copy of its own, because each is disposed separately; a shared pointer
    // would be freed more than once.
    GWorldPtr copy = nullptr;
    const Rect bounds{0, 0, kCubeThumbnailSide, kCubeThumbnailSide};
    if (NewGWorld(&copy, 24, &bounds, nullptr, nullptr, 0) != 0 || !copy) return nullptr;
    CopyBits(GetPortBitMap(o.world), GetPortBitMap(copy), &bounds, &bounds, srcCopy, nullptr);
    return copy;
  }
  return MakeCubeThumbnail(reference);
}

}  // namespace

// Finds and loads the six face pictures ahead of the dialog. Returns 0 when all were found, 1 when
// a file could not be resolved, and -1 without a window or its settings. On failure no preloaded
// picture is kept.
std::int16_t PreloadCubeFaceThumbnails(std::int16_t slot) {
  // Pictures left from an earlier call are freed first, as the loop overwrites their pointers.
  DisposePreloadedCubeFaces();
  EnvironmentSettings* e = gWindowRecords && slot >= 0 && slot < gWindowSlotCount ? WindowEnvironment(slot) : nullptr;
  if (!e) return -1;
  for (std::int16_t face = 0; face < 6; ++face) {
    SpinBusyCursor(0);
    if (ResolveImageFile(e->cubeFaces[face], kMapEnvironment) != 0) {
      DisposePreloadedCubeFaces();
      SpinBusyCursor(2);
      return 1;
    }
    CubeThumbnail& t = gPreloadedCubeFaces[face];
    // The key is taken after ResolveImageFile has worked on the reference, so that it matches what
    // DrawCubeFace compares later and the picture need not be made again.
    std::memcpy(t.key, e->cubeFaces[face], kCubeThumbnailKey);
    // Only the faces before this one are offered as sources, since the later ones are still empty.
    t.world = CubeThumbnailFor(e->cubeFaces[face], gPreloadedCubeFaces, face);
    // Set even when no picture could be made, so that the file is not tried again at each redraw.
    t.made = true;
  }
  SpinBusyCursor(2);
  return 0;
}

namespace {

// Asks the dialog for the box each time. Drawing, labels and mouse hits all use this, so they
// agree on where a face lies.
Rect CubeFaceBox(DialogPtr d, std::int16_t face) {
  Rect box{};
  GetDialogItemRect(d, static_cast<std::int16_t>(kFirstCubeFace + face), &box);
  return box;
}

// A face: its thumbnail (made again when its reference changed), or a crossed box
// without one, framed; its name centred 12 pixels below.
void DrawCubeFace(DialogPtr d, std::int16_t item) {
  if (gCubeEdit.slot < 0 || item < kFirstCubeFace || item >= kFirstCubeFace + 6) return;
  const auto face = static_cast<std::int16_t>(item - kFirstCubeFace);
  EnvironmentSettings* e = WindowEnvironment(gCubeEdit.slot);
  if (!e) return;
  CubeThumbnail& t = gCubeEdit.thumbnails[face];
  // The picture is checked when it is drawn, so a changed, copied or restored reference needs no
  // more than a redraw of its item.
  if (!t.made || std::memcmp(t.key, e->cubeFaces[face], kCubeThumbnailKey) != 0) {
    DisposeCubeThumbnail(&t);
    std::memcpy(t.key, e->cubeFaces[face], kCubeThumbnailKey);
    // All six entries may serve as a source. This face cannot pick itself, because the disposal
    // above cleared its made mark, which is set again only afterwards.
    t.world = CubeThumbnailFor(e->cubeFaces[face], gCubeEdit.thumbnails, 6);
    t.made = true;
  }
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  const Rect box = CubeFaceBox(d, face);
  if (t.world) {
    const Rect source{0, 0, kCubeThumbnailSide, kCubeThumbnailSide};
    CopyBits(GetPortBitMap(t.world), GetPortBitMap(d), &source, &box, ditherCopy, nullptr);
  } else {
    EraseRect(&box);
    // Both diagonals stop one pixel short, because the right and bottom edges of a rectangle lie
    // just outside its area.
    HookMoveTo(box.left, box.top);
    HookLineTo(box.right - 1, box.bottom - 1);
    HookMoveTo(box.right - 1, box.top);
    HookLineTo(box.left, box.bottom - 1);
  }
  FrameRect(&box);
  SetPort(saved);
}

// The faces' names are their items' texts too.
void LabelCubeFaces(DialogPtr d) {
  for (std::int16_t face = 0; face < 6; ++face)
    win32::SetDlgItemTextA(d, kFirstCubeFace + face, GetIndCString(8040, static_cast<std::int16_t>(face + 1)));
}

void DrawCubeFaceLabels(DialogPtr d) {
  for (std::int16_t face = 0; face < 6; ++face) {
    const Rect box = CubeFaceBox(d, face);
    const char* label = GetIndCString(8040, static_cast<std::int16_t>(face + 1));
    // DrawString and StringWidth take a Pascal string: a length byte, then the characters. The
    // length is therefore cut to 255.
    unsigned char text[256];
    const std::size_t n = std::min<std::size_t>(std::strlen(label), 255);
    text[0] = static_cast<unsigned char>(n);
    std::memcpy(text + 1, label, n);
    const std::int16_t width = StringWidth(text);
    // Centres the text on the box: for a box from 10 to 79 and a text 40 wide it starts at (10 +
    // 79 - 40) / 2 = 24.
    HookMoveTo((box.left + box.right - width) / 2, box.bottom + 12);
    DrawString(text);
  }
}

}  // namespace

// Follows up on the image dialog of one face. An answer below 1 changes nothing, 2 copies the
// face's reference and intensity to the other five, and any answer from 1 up marks the cube as
// stale and redraws all six faces.
void ApplyCubeFaceChoice(DialogPtr dialog, std::int16_t face, std::int16_t answer) {
  if (gCubeEdit.slot < 0 || face < 0 || face > 5 || answer < 1) return;
  EnvironmentSettings& e = *WindowEnvironment(gCubeEdit.slot);
  e.flags |= kEnvironmentCubeStale;
  if (answer == 2)
    for (int k = 0; k < 6; ++k) {
      if (k == face) continue;
      std::memcpy(e.cubeFaces[k], e.cubeFaces[face], kImageMapReferenceSize);
      e.faceIntensities[k] = e.faceIntensities[face];
    }
  for (std::int16_t k = 0; k < 6; ++k) InvalidateDialogItem(dialog, static_cast<std::int16_t>(kFirstCubeFace + k));
}

win32::INT_PTR EnvironmentMapsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t slot = gCurrentWindow;
      if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !WindowEnvironment(slot)) {
        // The preloaded pictures would normally pass to the dialog; as it does not open, they are
        // freed here.
        DisposePreloadedCubeFaces();
        FinishEnvironmentMaps(dialog, cancel, 0);
        return win32::TRUE;
      }
      gCubeEdit = EnvironmentMapsEdit{};
      gCubeEdit.slot = slot;
      for (std::int16_t face = 0; face < 6; ++face) {
        // The pictures change owner: the pointer is taken over and the preloaded entry emptied, so
        // that each picture is freed once.
        gCubeEdit.thumbnails[face] = gPreloadedCubeFaces[face];
        gPreloadedCubeFaces[face] = CubeThumbnail{};
      }
      const EnvironmentSettings& e = *WindowEnvironment(slot);
      // Taken after the preloading, so whatever resolving the files wrote into the references is
      // part of the state that Cancel returns to.
      std::memcpy(gCubeEdit.saved, e.cubeFaces, sizeof gCubeEdit.saved);
      std::memcpy(gCubeEdit.savedIntensities, e.faceIntensities, sizeof gCubeEdit.savedIntensities);
      for (std::int16_t face = 0; face < 6; ++face) {
        const auto item = static_cast<std::int16_t>(kFirstCubeFace + face);
        ResizeShaderDialogItem(dialog, item, kCubeFaceSide, kCubeFaceSide);
        SetDialogUserItem(dialog, item, DrawCubeFace);
      }
      LabelCubeFaces(dialog);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (gCubeEdit.slot >= 0 && !DialogEndingOnOk(dialog)) {
        EnvironmentSettings& e = *WindowEnvironment(gCubeEdit.slot);
        // Only the references and intensities are put back. The thumbnails need no restoring, as
        // they are freed by the finish that follows.
        std::memcpy(e.cubeFaces, gCubeEdit.saved, sizeof gCubeEdit.saved);
        std::memcpy(e.faceIntensities, gCubeEdit.savedIntensities, sizeof gCubeEdit.savedIntensities);
        FinishEnvironmentMaps(dialog, cancel, 0);
      }
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gDialogOpening || gCubeEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      EnvironmentSettings& e = *WindowEnvironment(gCubeEdit.slot);
      if (item == ok) {
        FinishEnvironmentMaps(dialog, ok, 1);
      } else if (item == cancel) {
        std::memcpy(e.cubeFaces, gCubeEdit.saved, sizeof gCubeEdit.saved);
        std::memcpy(e.faceIntensities, gCubeEdit.savedIntensities, sizeof gCubeEdit.savedIntensities);
        FinishEnvironmentMaps(dialog, cancel, 0);
      } else if (item >= kFirstCubeFace && item < kFirstCubeFace + 6) {
        const std::int16_t face = static_cast<std::int16_t>(item - kFirstCubeFace);
        // The image dialog finds the face it edits through these two globals. They point into the
        // environment settings and are cleared right after it returns, before the choice is
        // applied.
        gEditedImageMapReference = e.cubeFaces[face];
        gEditedImageFaceScale = &e.faceIntensities[face];
        std::int16_t answer = 0;
        // If the picture cannot be resolved, the answer stays 0 and ApplyCubeFaceChoice leaves the
        // faces alone.
        if (ResolveImageFile(e.cubeFaces[face], kMapEnvironment) == 0)
          answer = static_cast<std::int16_t>(RunDialog(kCubeImageOptionsDialog));
        gEditedImageMapReference = nullptr;
        gEditedImageFaceScale = nullptr;
        ApplyCubeFaceChoice(dialog, face, answer);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Turns a press inside a face into that face's item number, and adds the title rule and the names
// to the drawing.
std::int16_t EnvironmentMapsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt)
    return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      DrawDialogTitleRule(d);
      if (gCubeEdit.slot >= 0) DrawCubeFaceLabels(d);
    });
  if (event->what != mouseDown || gCubeEdit.slot < 0) return 0;
  // A click on a face is that face's item.
  const Point p = DialogEventPoint(dialog, event);
  for (std::int16_t face = 0; face < 6; ++face) {
    const Rect box = CubeFaceBox(dialog, face);
    // The right and bottom edges are left out, so neighbouring boxes that touch do not both claim
    // a point.
    if (p.h < box.left || p.h >= box.right || p.v < box.top || p.v >= box.bottom) continue;
    if (item) *item = static_cast<std::int16_t>(kFirstCubeFace + face);
    return 1;
  }
  return 0;
}

// Edits one shader layer in place and returns 1 when the change was accepted. Kinds 0 to 3 choose
// a layer of the given style; 4, 5 and 7 choose the window's depth effect, background and
// environment. A missing style, window, layer or shader entry gives 0.
std::int32_t RunShaderLayerDialog(std::int16_t window, SurfaceStyle* style, std::int16_t kind) {
  ShaderLayer* layer = nullptr;
  if (kind >= 0 && kind <= 3) {
    if (!style) return 0;
    ShaderLayer* layers[4] = {&style->colour, &style->reflectance, &style->transparency, &style->displacement};
    layer = layers[kind];
  } else if (gWindowRecords && window >= 0 && window < gWindowSlotCount) {
    if (kind == 4) layer = &gWindowRecords[window].renderSettings.depthEffect;
    EnvironmentSettings* e = WindowEnvironment(window);
    if (kind == 5 && e) layer = &e->background;
    if (kind == 7 && e) layer = &e->environment;
  }
  if (!layer) return 0;
  ShaderTableEntry* entry = nullptr;
  if (GetShaderEntry(layer->component, layer->kind, &entry) < 0 || !entry) return 0;
  // The previous layer is kept and put back at the end, so one layer's dialog may be opened from
  // within another's.
  ShaderLayer* previous = gEditedShaderLayer;
  gEditedShaderLayer = layer;
  std::int32_t result = 0;
  DialogProcPtr plainColour = EditShaderColor;
  // A negative dialog number means that the shader has no dialog of its own. The plain colour
  // shader then goes to the colour picker; any other is left unedited with result 0.
  if (entry->dialogId < 0) {
    if (entry->dialogProc == plainColour) {
      gShaderColor = (layer->parameters);
      result = EditShaderColor();
    }
  } else {
    ResetShaderDialogState();
    result = RunDialog(entry->dialogId);
  }
  if (result == 1) {
    // Accepted parameters are remembered in the shader's entry, from where choosing this shader
    // again in a pop-up takes them, and the previews are marked for rebuilding.
    std::memcpy(entry->layers[1].parameters, layer->parameters, sizeof layer->parameters);
    gPreviewPass.rebuild = 1;
  }
  gEditedShaderLayer = previous;
  return result;
}

// Paints an item's rectangle in a colour given as three floats from 0 to 1, with a black frame
// and, if asked for, a second frame outside it. Missing arguments draw nothing.
void DrawColourSwatch(DialogPtr dialog, const void* rgb, std::int16_t item, std::int16_t framed) {
  if (!dialog || !rgb) return;
  float colour[3];
  // Copied byte by byte, so the source may be a raw parameter block without the alignment of a
  // float.
  std::memcpy(colour, rgb, sizeof colour);
  Rect r{};
  GetDialogItemRect(dialog, item, &r);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(dialog);
  RGBColor c{};
  // Clamped before scaling to the 16-bit range: 1.5 is painted as full intensity and a negative
  // value as none.
  c.red = ClampToInteger<std::uint16_t>(std::clamp(colour[0], 0.0f, 1.0f) * 65535.0f);
  c.green = ClampToInteger<std::uint16_t>(std::clamp(colour[1], 0.0f, 1.0f) * 65535.0f);
  c.blue = ClampToInteger<std::uint16_t>(std::clamp(colour[2], 0.0f, 1.0f) * 65535.0f);
  RGBForeColor(&c);
  PaintRect(&r);
  // The frames need black; without this they would be drawn in the swatch's own colour and not be
  // seen.
  ForeColor(blackColor);
  FrameRect(&r);
  if (framed) {
    Rect outer{static_cast<std::int16_t>(r.left - 2), static_cast<std::int16_t>(r.top - 2),
               static_cast<std::int16_t>(r.right + 2), static_cast<std::int16_t>(r.bottom + 2)};
    FrameRect(&outer);
  }
  SetPort(saved);
}
