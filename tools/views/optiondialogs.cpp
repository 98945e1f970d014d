/*
 * Runs the modal option dialogs of the window display modes. Each dialog is a table of open,
 * field-check, click and finish handlers passed to RunOptionDialog, plus one static edit record
 * holding the window slot and the values found at opening. Open fills that record and hands the
 * options to SaveOption; clicks and field checks then write straight into the live WindowRecord
 * and redraw the controls from it. Finish compares the live values with the record, invalidates or
 * marks what changed and copies settings to the project's other windows when asked. Filters add
 * drawing and tracking for swatches, pop-ups and the slider.
 */
#include "tools/views/optiondialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/dialogrunner.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "display/quickpaint.h"
#include "display/scene.h"
#include "model/colors.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "text/plaintext.h"
#include "toolbox/colorpicker.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "tools/options/attributedialogs.h"
#include "ui/colorpalette.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"
#include "ui/slider.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"

namespace {

constexpr std::int16_t kQuickColourItem = 4;
constexpr std::int16_t kQuickTransparentItem = 5;
constexpr std::int16_t kQuickEdgesItem = 6;
// Items 8 and 9 form one radio group: ShowRadioGroup gets the first item, a count of 2 and a
// zero-based choice, so the two numbers must stay adjacent and in this order.
constexpr std::int16_t kQuickNormalItem = 8;
constexpr std::int16_t kQuickBetterItem = 9;
constexpr std::int16_t kQuickShadowsItem = 10;
constexpr std::int16_t kQuickAllWindowsItem = 11;

// The window is a slot in gWindowRecords, fixed at opening so that later handlers do not depend on
// gCurrentWindow. The option byte found then is what Finish compares against.
struct QuickPaintOptionsEdit {
  std::int16_t window = -1;
  std::uint8_t before = 0;
};
QuickPaintOptionsEdit gQuickPaintEdit;

// RunDialog answers 1 after OK, 0 after Cancel: the display mode commands run with
// Option held go on only after OK.
void AnswerDisplayOptionDialog(DialogPtr d, std::int16_t accepted) {
  // A negative level means the dialog has no level of its own on record, and the current depth is
  // used instead. The finish handlers call this before they test for Cancel, so both answers are
  // posted.
  const std::int16_t level = GetDialogLevel(d);
  SetDialogResult(level >= 0 ? level : gDialogDepth, accepted ? 1 : 0);
}

// The windows of a project are linked in a ring through nextWindow, so a window that links to
// itself is alone.
bool QuickPaintHasOtherWindows(std::int16_t slot) { return gWindowRecords[slot].nextWindow != slot; }

// Redraws the controls from the live window record instead of from separate dialog state. Open and
// the click handler both end here, so dependent items follow a change at once.
void ShowQuickPaintOptions(DialogPtr d) {
  const WindowRecord& w = gWindowRecords[gQuickPaintEdit.window];
  const std::uint8_t b = w.quickPaintOptions;
  ShowCheckBox(d, kQuickColourItem, b & kQuickShowColor);
  ShowCheckBox(d, kQuickTransparentItem, b & kQuickTransparentSolid);
  ShowCheckBox(d, kQuickEdgesItem, b & kQuickShowEdges);
  ShowCheckBox(d, kQuickShadowsItem, b & kQuickShadows);
  ShowRadioGroup(d, kQuickNormalItem, 2, (b & kQuickBetter) ? 1 : 0);
  // Edges can be switched off only while colour is shown. The edges bit itself is left as it is
  // when the item goes inactive.
  SetItemActive(d, kQuickEdgesItem, (b & kQuickShowColor) != 0);
  // A window may have no project flags; the box then shows unchecked, and a click on it changes
  // nothing.
  const std::int32_t flags = w.project.projectFlags ? *w.project.projectFlags : 0;
  ShowCheckBox(d, kQuickAllWindowsItem, flags & kQuickPaintAllWindows);
  SetItemActive(d, kQuickAllWindowsItem, QuickPaintHasOtherWindows(gQuickPaintEdit.window));
}

// The old byte must be copied before the first click, because clicks edit the window record
// directly. The project flags are saved as well, since the all-windows box toggles a bit there.
void OpenQuickPaintOptions(DialogPtr d, std::int32_t) {
  gQuickPaintEdit.window = gCurrentWindow;
  WindowRecord& w = gWindowRecords[gCurrentWindow];
  gQuickPaintEdit.before = w.quickPaintOptions;
  SaveOption(d, w.quickPaintOptions);
  if (w.project.projectFlags) SaveOption(d, *w.project.projectFlags);
  ShowQuickPaintOptions(d);
}

// Check boxes toggle their bit with exclusive or, while the two radio buttons clear or set one
// shared bit, so clicking the chosen radio button again has no effect. An unknown item returns
// before the redraw.
void ClickQuickPaintOptions(DialogPtr d, std::int16_t item) {
  WindowRecord& w = gWindowRecords[gQuickPaintEdit.window];
  std::uint8_t& b = w.quickPaintOptions;
  switch (item) {
    case kQuickColourItem: b ^= kQuickShowColor; break;
    case kQuickTransparentItem: b ^= kQuickTransparentSolid; break;
    case kQuickEdgesItem: b ^= kQuickShowEdges; break;
    case kQuickShadowsItem: b ^= kQuickShadows; break;
    case kQuickNormalItem: b = static_cast<std::uint8_t>(b & ~kQuickBetter); break;
    case kQuickBetterItem: b |= kQuickBetter; break;
    case kQuickAllWindowsItem:
      if (w.project.projectFlags) *w.project.projectFlags ^= kQuickPaintAllWindows;
      break;
    default: return;
  }
  ShowQuickPaintOptions(d);
}

std::int16_t FinishQuickPaintOptions(DialogPtr d, std::int16_t accepted) {
  AnswerDisplayOptionDialog(d, accepted);
  if (!accepted) return 0;
  const std::int16_t slot = gQuickPaintEdit.window;
  WindowRecord& w = gWindowRecords[slot];
  // Clicking a box twice brings the byte back to its old value, and then neither a recompute nor a
  // modified mark follows.
  if (w.quickPaintOptions != gQuickPaintEdit.before) {
    w.recomputeDisplay = 1;
    if (w.window) InvalidateWindowDrawing(slot);
    SetProjectModified(&w);
  }
  // This stands outside the change test on purpose: ticking the all-windows box alone must still
  // bring the other windows into line with this one.
  if (w.project.projectFlags && (*w.project.projectFlags & kQuickPaintAllWindows) && QuickPaintHasOtherWindows(slot)) {
    // The setting is passed on as a byte offset within WindowRecord and a size. This works only
    // for members stored in the record itself, not for data reached through one of its pointers.
    const auto base = reinterpret_cast<std::uintptr_t>(&w);
    PropagateWindowSetting(slot, static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&w.quickPaintOptions) - base),
                           sizeof w.quickPaintOptions, 1);
  }
  return 0;
}

// The entries are the open, field-check, click and finish handlers, then the list of editable
// fields. This dialog has no editable fields, so both the check handler and the list are null.
constexpr OptionDialog kQuickPaintOptions = {OpenQuickPaintOptions, nullptr, ClickQuickPaintOptions,
                                             FinishQuickPaintOptions, nullptr};

// ---------------------------------------------------------------------------------------------
// What the other display dialogs share.

constexpr std::int16_t kDisplayNameList = 1040;
constexpr std::int16_t kDisplayMessageList = 1041;
constexpr int kDisplayWireFrameByte = 0;

bool DisplayHasOtherWindows(std::int16_t slot) { return gWindowRecords[slot].nextWindow != slot; }

// Returns a reference so that callers can test and toggle bits without a null check. For a window
// without project flags it refers to one static word shared by such windows, so callers that need
// the real flags, such as the SaveOption calls, test the pointer themselves.
std::int32_t& DisplayProjectFlags(WindowRecord& w) {
  static std::int32_t none = 0;
  return w.project.projectFlags ? *w.project.projectFlags : none;
}

// Propagates one byte of the window record to the project's other windows.
void PropagateDisplayByte(std::int16_t slot, const std::uint8_t* byte) {
  // The byte must lie inside the record of this slot, since the difference of the two addresses is
  // used as the offset in the other windows' records.
  const auto base = reinterpret_cast<std::uintptr_t>(&gWindowRecords[slot]);
  PropagateWindowSetting(slot, static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(byte) - base), 1, 1);
}

// A mode dialog opened from Modeling Display Options judges its change by the mode the
// window shows; opened alone, by its own mode.
std::uint8_t DisplayDialogMode(const WindowRecord& w, std::uint8_t own) { return gDialogDepth > 0 ? w.displayMode : own; }

// Shows one decimal, so 33.333 appears as 33.3. CheckShadingField formats the stored value in the
// same way to recognise an untouched field; the two formats must stay identical.
void ShowPercentField(DialogPtr d, std::int16_t item, double percent) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.1lf", percent);
  SetDialogText(d, item, text);
}

// ---------------------------------------------------------------------------------------------
// Modeling Display Options (5021).

constexpr std::int16_t kModelingWireFrame = 4, kModelingPlainText = 5, kModelingQuickPaint = 6;
constexpr std::int16_t kModelingHiddenLine = 7, kModelingSurface = 8, kModelingShaded = 26, kModelingRendering = 33;
constexpr std::int16_t kModelingRange = 10, kModelingAmbient = 13, kModelingIntensity = 14, kModelingIntensityField = 15;
constexpr std::int16_t kModelingInMemory = 18, kModelingSaveBetween = 20, kModelingAutoLoad = 21, kModelingAlert = 22;
constexpr std::int16_t kModelingPreresolve = 24, kModelingPerView = 25;
// The list of editable fields ends with 0.
constexpr std::int16_t kModelingFields[] = {kModelingRange, kModelingIntensityField, 0};
// These two are bits of the project flags word, which also holds the all-windows bits of the mode
// dialogs. A new bit must not collide with any of them.
constexpr std::int32_t kAlertBeforeRegeneration = 1;
constexpr std::int32_t kShadowUsesIntensity = 8;

// Values at opening, in stored units: the range is a part of 65536 and the intensity a fraction of
// 1, while the fields show both as percentages.
struct ModelingDisplayEdit {
  std::int16_t window = -1;
  std::int32_t flags = 0;
  double range = 0;
  double intensity = 0;
  std::uint8_t surface = 0;
};
ModelingDisplayEdit gModelingDisplayEdit;

// Without scene state the intensity reads as 0.5, shown as 50.0. The same default is read at
// opening and at the end, so it cannot look like a change.
double ModelingIntensity(const WindowRecord& w) { return w.sceneState ? w.sceneState->shadowIntensity : 0.5; }

void ShowModelingDisplayOptions(DialogPtr d) {
  WindowRecord& w = gWindowRecords[gModelingDisplayEdit.window];
  const std::int32_t flags = DisplayProjectFlags(w);
  ShowCheckBox(d, kModelingAlert, flags & kAlertBeforeRegeneration);
  // Without scene state the pointer is null and the group falls back to its first button, with the
  // dependent boxes unchecked.
  const std::uint8_t* memory = w.sceneState ? w.sceneState->memoryBytes : nullptr;
  ShowRadioGroup(d, kModelingInMemory, 2, memory && memory[0] ? 1 : 0);
  ShowCheckBox(d, kModelingSaveBetween, memory && memory[1]);
  // Automatic loading is of an image kept in memory: with Keep On Disk it shows off.
  ShowCheckBox(d, kModelingAutoLoad, memory && !memory[0] && memory[2]);
  // Items 18 to 22 display their state but are inactive, and the click handler has no case for
  // them. The loop relies on these item numbers being contiguous.
  for (std::int16_t item = kModelingInMemory; item <= kModelingAlert; ++item) SetItemActive(d, item, false);
  // The group starts at the preresolve button, so the set bit maps to choice 0 and the clear bit
  // to choice 1, item 25.
  ShowRadioGroup(d, kModelingPreresolve, 2, (w.surfaceRenderOptions & kSurfacePreresolve) ? 0 : 1);
  ShowRadioGroup(d, kModelingAmbient, 2, (flags & kShadowUsesIntensity) ? 1 : 0);
  SetFieldEditable(d, kModelingIntensityField, (flags & kShadowUsesIntensity) != 0);
}

// The comparison values are taken before anything can be edited. Scene state, project flags and
// colour table are each optional, and their options are saved only where they exist.
void OpenModelingDisplayOptions(DialogPtr d, std::int32_t) {
  gModelingDisplayEdit.window = gCurrentWindow;
  WindowRecord& w = gWindowRecords[gCurrentWindow];
  gModelingDisplayEdit.flags = DisplayProjectFlags(w);
  gModelingDisplayEdit.range = w.colorTable ? w.colorTable->shadeSpan : 0;
  gModelingDisplayEdit.intensity = ModelingIntensity(w);
  gModelingDisplayEdit.surface = w.surfaceRenderOptions;
  if (w.sceneState) {
    SaveOption(d, w.sceneState->memoryBytes);
    SaveOption(d, w.sceneState->shadowIntensity);
  }
  SaveOption(d, w.surfaceRenderOptions);
  if (w.project.projectFlags) SaveOption(d, *w.project.projectFlags);
  if (w.colorTable) SaveOption(d, w.colorTable->shadeSpan);
  ShowModelingDisplayOptions(d);
  ShowPercentField(d, kModelingIntensityField, ModelingIntensity(w) * 100);
  // The range is stored as a part of 65536: a shadeSpan of 32768 is shown as 50.0.
  ShowPercentField(d, kModelingRange, gModelingDisplayEdit.range / 65536 * 100);
  SetFocusedField(d, kModelingRange);
}

std::int16_t CheckModelingDisplayField(DialogPtr d, std::int16_t field) {
  return CheckShadingField(d, gModelingDisplayEdit.window, field);
}

// The mode buttons open further dialogs on top of this one. These edit the same window record and
// project flags, so this dialog's finish handler can see bits that they changed.
void ClickModelingDisplayOptions(DialogPtr d, std::int16_t item) {
  WindowRecord& w = gWindowRecords[gModelingDisplayEdit.window];
  std::int32_t& flags = DisplayProjectFlags(w);
  switch (item) {
    case kModelingWireFrame: RunDialog(5020); break;
    case kModelingPlainText: RunDialog(5075); break;
    case kModelingQuickPaint: RunDialog(5065); break;
    case kModelingHiddenLine: RunDialog(5025); break;
    case kModelingSurface: RunDialog(5019); break;
    case kModelingShaded: RunDialog(5200); break;
    case kModelingRendering: RunDialog(8052); break;
    case kModelingAmbient:
      // The intensity field stops being editable once this bit is clear, so the focus is moved to
      // the range field, which stays available.
      flags &= ~kShadowUsesIntensity;
      ShowModelingDisplayOptions(d);
      FocusField(d, kModelingRange);
      break;
    case kModelingIntensity:
      // The warning is asked only when the option is about to be switched on. Any answer but 1
      // leaves the flag and the buttons as they were.
      if (flags & kShadowUsesIntensity) break;
      if (WarnLowColorDepth(FieldName(55)) != 1) break;
      flags |= kShadowUsesIntensity;
      ShowModelingDisplayOptions(d);
      break;
    case kModelingPerView:
      // Surface shadows require preresolved intersections, so this choice is refused while they
      // are on. ClickSurfaceRenderOptions guards the other side of the rule by refusing the
      // shadows box while the preresolve bit is clear.
      if (w.surfaceRenderOptions & kSurfaceShadows) {
        ShowMessageAlert(d, kDisplayMessageList, 4);
        break;
      }
      w.surfaceRenderOptions &= static_cast<std::uint8_t>(~kSurfacePreresolve);
      ShowModelingDisplayOptions(d);
      break;
    case kModelingPreresolve:
      w.surfaceRenderOptions |= kSurfacePreresolve;
      ShowModelingDisplayOptions(d);
      break;
    default: break;
  }
}

// Shaded rendering counts as showing shadows whatever its own shadow option says; surface
// rendering and Quick Paint count only with their shadow bit set.
bool WindowShowsShadows(const WindowRecord& w) {
  return (w.displayMode == kDisplaySurfaceRender && (w.surfaceRenderOptions & kSurfaceShadows)) ||
         w.displayMode == kDisplayShadedRender ||
         (w.displayMode == kDisplayQuickPaint && (w.quickPaintOptions & kQuickShadows));
}

// Collects the kind of change first and acts afterwards. Bit 1 stands for a new shading range and
// bit 4 for a changed shadow setting; both redraw the project's windows, but only bit 1 also marks
// the objects' shading.
std::int16_t FinishModelingDisplayOptions(DialogPtr d, std::int16_t accepted) {
  AnswerDisplayOptionDialog(d, accepted);
  if (!accepted) return 0;
  const std::int16_t slot = gModelingDisplayEdit.window;
  WindowRecord& w = gWindowRecords[slot];
  const std::int32_t flags = DisplayProjectFlags(w);
  int change = 0;
  if (w.colorTable && std::fabs(w.colorTable->shadeSpan - gModelingDisplayEdit.range) > 0.001) change |= 1;
  // An edited intensity matters only while shadows use it. The factor of 100 puts the tolerance at
  // 0.001 of a percentage point, which ignores floating-point noise.
  const bool intensityMoved = (flags & kShadowUsesIntensity) && std::fabs(ModelingIntensity(w) - gModelingDisplayEdit.intensity) * 100 > 0.001;
  if ((flags != gModelingDisplayEdit.flags || intensityMoved) && WindowShowsShadows(w)) change |= 4;
  // Another way of resolving intersecting objects is another scene.
  if ((w.surfaceRenderOptions ^ gModelingDisplayEdit.surface) & kSurfacePreresolve) {
    // Here only this window is affected, and the recompute is limited to the two modes tested
    // below. In another mode the project is still marked modified.
    SetProjectModified(&w);
    if (w.displayMode == kDisplayHiddenLine || w.displayMode == kDisplaySurfaceRender) {
      w.recomputeDisplay = 1;
      if (w.window) InvalidateWindowDrawing(slot);
    }
  }
  if (!change) return 0;
  // Walks the ring of the project's windows, starting with this one. The loop tests at its end, so
  // a lone window is handled once, and a negative link stops it as well as the return to the
  // start.
  std::int16_t other = slot;
  do {
    WindowRecord& ow = gWindowRecords[other];
    if (ow.window) InvalidateWindowDrawing(other);
    other = ow.nextWindow;
  } while (other >= 0 && other != slot);
  if (change & 1) MarkAllObjectsShadingChanged(slot);
  return 0;
}

constexpr OptionDialog kModelingDisplayOptions = {OpenModelingDisplayOptions, CheckModelingDisplayField,
                                                  ClickModelingDisplayOptions, FinishModelingDisplayOptions, kModelingFields};

// ---------------------------------------------------------------------------------------------
// Wire Frame Options (5020).

constexpr std::int16_t kWireColorItem = 4, kWireBackfacesItem = 5, kWireTransparentItem = 6, kWireSmoothItem = 7;
constexpr std::int16_t kWireFirstPointItem = 8, kWireDirectionItem = 9, kWirePointsItem = 10, kWireBoxesItem = 11;
constexpr std::int16_t kWireOutlineTitle = 13, kWireFillTitle = 14, kWireAllWindowsItem = 17;
constexpr std::int16_t kWireOutlineSlot = 1;
constexpr std::int32_t kWireFrameAllWindows = 0x40;
constexpr std::int16_t kWireSwatchWidth = 48;

// A window of -1 means that the dialog is not open, and the filter then leaves events to the
// default handling. The two entries keep the palette colours, which Cancel must put back
// separately.
struct WireFrameEdit {
  std::int16_t window = -1;
  std::uint8_t mode = kDisplayWireFrame;
  std::uint8_t wire = 0, flags = 0;
  RGBColor entries[2] = {};
};
WireFrameEdit gWireFrameEdit;


// The swatch beside item 6 or 7: 48 pixels, 6 right of the wider of the two.
Rect WireFrameSwatch(DialogPtr d, std::int16_t item) {
  Rect a{}, b{}, r{};
  GetDialogItemRect(d, kWireTransparentItem, &a);
  GetDialogItemRect(d, kWireSmoothItem, &b);
  GetDialogItemRect(d, item, &r);
  // Both swatches start from the wider label so that they line up. With right edges of 150 and
  // 170, each swatch runs from 176 to 224.
  const std::int32_t left = std::max(a.right, b.right) + 6;
  return Rect{left, r.top, left + kWireSwatchWidth, r.bottom};
}

void DrawWireFrameSwatches(DialogPtr d) {
  const WindowRecord& w = gWindowRecords[gWireFrameEdit.window];
  if (!w.colorTable) return;
  for (std::int16_t k = 0; k < 2; ++k) {
    Rect r = WireFrameSwatch(d, static_cast<std::int16_t>(kWireTransparentItem + k));
    // Item and palette entry advance together: item 6 goes with kSlotTransparent and item 7 with
    // the entry after it, which the dialog also saves under the name kSlotSmoothFaces. The two
    // slots must therefore stay consecutive.
    const RGBColor c = GetEntryColor(w.colorTable->palette, static_cast<std::int16_t>(kSlotTransparent + k));
    RGBForeColor(&c);
    PaintRect(&r);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    FrameRect(&r);
  }
}

void ShowWireFrameOptions(DialogPtr d) {
  WindowRecord& w = gWindowRecords[gWireFrameEdit.window];
  const std::uint8_t b = w.modeOptions[kDisplayWireFrameByte];
  ShowCheckBox(d, kWireColorItem, b & 1);
  ShowCheckBox(d, kWireTransparentItem, b & 2);
  ShowCheckBox(d, kWireSmoothItem, b & 4);
  ShowCheckBox(d, kWireFirstPointItem, b & 8);
  ShowCheckBox(d, kWireDirectionItem, b & 16);
  ShowCheckBox(d, kWirePointsItem, b & 32);
  ShowCheckBox(d, kWireBoxesItem, b & 64);
  // Backfaces live in the display flags byte, not in the wire frame byte. Surface Rendering
  // Options keeps its edges flag in that same byte, so this code must touch no other bit of it.
  ShowCheckBox(d, kWireBackfacesItem, w.modeOptions[kDisplayFlagsByte] & 1);
  ShowCheckBox(d, kWireAllWindowsItem, DisplayProjectFlags(w) & kWireFrameAllWindows);
  SetItemActive(d, kWireAllWindowsItem, DisplayHasOtherWindows(gWireFrameEdit.window));
}

void OpenWireFrameOptions(DialogPtr d, std::int32_t) {
  gWireFrameEdit.window = gCurrentWindow;
  WindowRecord& w = gWindowRecords[gCurrentWindow];
  // From Modeling Display Options this yields the mode on screen. If the window then shows Quick
  // Paint, for example, no mode test in ApplyDisplayOptionChange matches, and a wire frame change
  // asks for a redraw without a recompute.
  gWireFrameEdit.mode = DisplayDialogMode(w, kDisplayWireFrame);
  gWireFrameEdit.wire = w.modeOptions[kDisplayWireFrameByte];
  gWireFrameEdit.flags = w.modeOptions[kDisplayFlagsByte];
  if (w.colorTable)
    for (std::int16_t k = 0; k < 2; ++k)
      gWireFrameEdit.entries[k] = GetEntryColor(w.colorTable->palette, static_cast<std::int16_t>(kSlotTransparent + k));
  SaveOption(d, w.modeOptions[kDisplayWireFrameByte]);
  SaveOption(d, w.modeOptions[kDisplayFlagsByte]);
  // The two pop-ups of this dialog write into the plain text colour byte as soon as a choice is
  // made, so it is saved along with the wire frame options.
  SaveOption(d, w.modeOptions[kPlainTextColorByte]);
  if (w.project.projectFlags) SaveOption(d, *w.project.projectFlags);
  if (w.colorTable) {
    SaveOption(d, w.colorTable->fixedColors[kSlotTransparent]);
    SaveOption(d, w.colorTable->fixedColors[kSlotSmoothFaces]);
  }
  ShowWireFrameOptions(d);
  // Titles 13 and 14 get pop-up slots 1 and 2. FinishWireFrameOptions removes them for both OK and
  // Cancel.
  InstallOptionPopups(d, kWireOutlineTitle, kWireOutlineSlot);
}

void ClickWireFrameOptions(DialogPtr d, std::int16_t item) {
  WindowRecord& w = gWindowRecords[gWireFrameEdit.window];
  std::uint8_t& b = w.modeOptions[kDisplayWireFrameByte];
  switch (item) {
    case kWireColorItem: b ^= 1; break;
    case kWireTransparentItem: b ^= 2; break;
    case kWireSmoothItem: b ^= 4; break;
    case kWireFirstPointItem: b ^= 8; break;
    case kWireDirectionItem: b ^= 16; break;
    case kWirePointsItem: b ^= 32; break;
    case kWireBoxesItem: b ^= 64; break;
    case kWireBackfacesItem: w.modeOptions[kDisplayFlagsByte] ^= 1; break;
    case kWireAllWindowsItem: DisplayProjectFlags(w) ^= kWireFrameAllWindows; break;
    default: return;
  }
  ShowWireFrameOptions(d);
}

// Cancel puts palette entries 13 and 14 back with their colour-table copies.
void RestoreWireFramePalette(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  if (!w.colorTable) return;
  for (std::int16_t k = 0; k < 2; ++k)
    SetEntryColor(w.colorTable->palette, static_cast<std::int16_t>(kSlotTransparent + k), &gWireFrameEdit.entries[k]);
  // Changing the entries alone does not bring the restored colours to the window; its palette has
  // to be activated again.
  if (w.window) ActivatePalette(w.window);
}

// The pop-ups go first, whatever the answer. The window slot is reset on both paths, which stops
// the filter from drawing or tracking for a dialog that has finished.
std::int16_t FinishWireFrameOptions(DialogPtr d, std::int16_t accepted) {
  AnswerDisplayOptionDialog(d, accepted);
  RemoveDialogPopups(d);
  const std::int16_t slot = gWireFrameEdit.window;
  WindowRecord& w = gWindowRecords[slot];
  if (!accepted) {
    RestoreWireFramePalette(slot);
    gWireFrameEdit.window = -1;
    return 0;
  }
  // The hidden line and surface bytes are passed with their current values as the old ones,
  // because this dialog does not edit them and they must not register as a change.
  ApplyDisplayOptionChange(slot, gWireFrameEdit.mode, gWireFrameEdit.wire, w.modeOptions[kHiddenLineOptionsByte],
                           w.surfaceRenderOptions, gWireFrameEdit.flags);
  if ((DisplayProjectFlags(w) & kWireFrameAllWindows) && DisplayHasOtherWindows(slot)) {
    PropagateDisplayByte(slot, &w.modeOptions[kDisplayWireFrameByte]);
    PropagateDisplayByte(slot, &w.modeOptions[kDisplayFlagsByte]);
  }
  gWireFrameEdit.window = -1;
  return 0;
}

constexpr OptionDialog kWireFrameOptions = {OpenWireFrameOptions, nullptr, ClickWireFrameOptions, FinishWireFrameOptions,
                                            nullptr};

// A click on a swatch asks for its colour.
bool ClickWireFrameSwatch(DialogPtr d, Point where) {
  WindowRecord& w = gWindowRecords[gWireFrameEdit.window];
  if (!w.colorTable) return false;
  for (std::int16_t k = 0; k < 2; ++k) {
    const Rect r = WireFrameSwatch(d, static_cast<std::int16_t>(kWireTransparentItem + k));
    // The bounds are half open: the left and top edges belong to the swatch, the right and bottom
    // ones do not.
    if (where.h < r.left || where.h >= r.right || where.v < r.top || where.v >= r.bottom) continue;
    const std::int16_t slot = static_cast<std::int16_t>(kSlotTransparent + k);
    const RGBColor in = GetEntryColor(w.colorTable->palette, slot);
    unsigned char prompt[256];
    GetIndString(prompt, kDisplayNameList, static_cast<std::int16_t>(56 + k));
    RGBColor out{};
    if (GetColor(Point{-1, -1}, prompt, &in, &out)) {
      // The palette entry and the colour table's copy must be set together. Both palettes are then
      // activated, the window's for its drawing and the dialog's for the swatches redrawn below.
      SetEntryColor(w.colorTable->palette, slot, &out);
      w.colorTable->fixedColors[slot] = out;
      if (w.window) ActivatePalette(w.window);
      ActivatePalette(d);
      DrawWireFrameSwatches(d);
    }
    // The click counts as handled even when the colour picker was cancelled, so the filter does
    // not pass it on.
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Hidden Line Options (5025).

constexpr std::int16_t kHiddenFirstItem = 4, kHiddenAngleField = 8, kHiddenAllWindowsItem = 9;
constexpr std::int16_t kHiddenFields[] = {kHiddenAngleField, 0};
constexpr std::int32_t kHiddenLineAllWindows = 0x100;

// The byte at opening is kept together with the mode used to judge the change, as in the wire
// frame dialog. The edge angle is not kept here; it is only handed to SaveOption.
struct HiddenLineEdit {
  std::int16_t window = -1;
  std::uint8_t mode = kDisplayHiddenLine;
  std::uint8_t before = 0;
};
HiddenLineEdit gHiddenLineEdit;

void ShowHiddenLineOptions(DialogPtr d) {
  WindowRecord& w = gWindowRecords[gHiddenLineEdit.window];
  const std::uint8_t b = w.modeOptions[kHiddenLineOptionsByte];
  // Items 4 to 7 stand for bits 0 to 3 in order, so item 6 shows the bit with value 4.
  // ClickHiddenLineOptions uses the same mapping backwards.
  for (std::int16_t k = 0; k < 4; ++k) ShowCheckBox(d, static_cast<std::int16_t>(kHiddenFirstItem + k), b & (1 << k));
  ShowCheckBox(d, kHiddenAllWindowsItem, DisplayProjectFlags(w) & kHiddenLineAllWindows);
  SetItemActive(d, kHiddenAllWindowsItem, DisplayHasOtherWindows(gHiddenLineEdit.window));
}

void OpenHiddenLineOptions(DialogPtr d, std::int32_t) {
  gHiddenLineEdit.window = gCurrentWindow;
  WindowRecord& w = gWindowRecords[gCurrentWindow];
  gHiddenLineEdit.mode = DisplayDialogMode(w, kDisplayHiddenLine);
  gHiddenLineEdit.before = w.modeOptions[kHiddenLineOptionsByte];
  SaveOption(d, w.modeOptions[kHiddenLineOptionsByte]);
  SaveOption(d, HiddenLineEdgeAngle(w));
  if (w.project.projectFlags) SaveOption(d, *w.project.projectFlags);
  ShowHiddenLineOptions(d);
  ShowAngle(d, kHiddenAngleField, HiddenLineEdgeAngle(w));
  SetFocusedField(d, kHiddenAngleField);
}

// Returns 1 when the text is refused and 0 when it was stored or the field is not the angle. The
// angle goes into a local copy first, so a refused entry leaves the window's value untouched.
std::int16_t CheckHiddenLineField(DialogPtr d, std::int16_t field) {
  if (field != kHiddenAngleField) return 0;
  WindowRecord& w = gWindowRecords[gHiddenLineEdit.window];
  char name[256];
  std::snprintf(name, sizeof name, "%s", FieldName(58));
  double angle = HiddenLineEdgeAngle(w);
  if (ReadAngleField(d, field, &angle, name, 0.0)) return 1;
  // Angles are held in radians, so the limit is 180 degrees. The small tolerance lets a typed 180
  // through when its conversion lands just above the constant. A larger value is reported and the
  // whole text selected for retyping.
  if (angle > M_PI + 1e-12) {
    AlertAngleOutOfRange(d, name, M_PI, 0);
    SelIText(d, field, 0, 32767);
    return 1;
  }
  HiddenLineEdgeAngle(w) = angle;
  return 0;
}

void ClickHiddenLineOptions(DialogPtr d, std::int16_t item) {
  WindowRecord& w = gWindowRecords[gHiddenLineEdit.window];
  if (item >= kHiddenFirstItem && item < kHiddenFirstItem + 4)
    w.modeOptions[kHiddenLineOptionsByte] ^= static_cast<std::uint8_t>(1 << (item - kHiddenFirstItem));
  else if (item == kHiddenAllWindowsItem)
    DisplayProjectFlags(w) ^= kHiddenLineAllWindows;
  else
    return;
  ShowHiddenLineOptions(d);
}

std::int16_t FinishHiddenLineOptions(DialogPtr d, std::int16_t accepted) {
  AnswerDisplayOptionDialog(d, accepted);
  if (!accepted) return 0;
  const std::int16_t slot = gHiddenLineEdit.window;
  WindowRecord& w = gWindowRecords[slot];
  ApplyDisplayOptionChange(slot, gHiddenLineEdit.mode, w.modeOptions[kDisplayWireFrameByte], gHiddenLineEdit.before,
                           w.surfaceRenderOptions, w.modeOptions[kDisplayFlagsByte]);
  if ((DisplayProjectFlags(w) & kHiddenLineAllWindows) && DisplayHasOtherWindows(slot))
    PropagateDisplayByte(slot, &w.modeOptions[kHiddenLineOptionsByte]);
  return 0;
}

constexpr OptionDialog kHiddenLineOptions = {OpenHiddenLineOptions, CheckHiddenLineField, ClickHiddenLineOptions,
                                             FinishHiddenLineOptions, kHiddenFields};

// ---------------------------------------------------------------------------------------------
// Surface Rendering Options (5019).

constexpr std::int16_t kSurfaceAllWindowsItem = 5, kSurfaceEdgesItem = 6, kSurfaceShadowsItem = 7;
constexpr std::int16_t kSurfaceTransparentItem = 8, kSurfaceQuickItem = 9, kSurfaceColorItem = 11;
constexpr std::int32_t kSurfaceAllWindows = 0x200;

// Two bytes are kept because this dialog edits both: the surface options and, through the edges
// box, the shared display flags.
struct SurfaceRenderEdit {
  std::int16_t window = -1;
  std::uint8_t mode = kDisplaySurfaceRender;
  std::uint8_t surface = 0, flags = 0;
};
SurfaceRenderEdit gSurfaceRenderEdit;

void ShowSurfaceRenderOptions(DialogPtr d) {
  WindowRecord& w = gWindowRecords[gSurfaceRenderEdit.window];
  const std::uint8_t s = w.surfaceRenderOptions;
  // The stored bit means no colour, so the check box shows its inverse.
  const bool color = !(s & kSurfaceNoColor);
  const bool edges = (w.modeOptions[kDisplayFlagsByte] & kShowEdgesFlag) != 0;
  ShowCheckBox(d, kSurfaceColorItem, color);
  ShowCheckBox(d, kSurfaceEdgesItem, edges);
  SetItemActive(d, kSurfaceEdgesItem, color);
  ShowRadioGroup(d, kSurfaceQuickItem, 2, (s & kSurfaceAccurate) ? 1 : 0);
  // The quick and accurate choice concerns the edges, so both buttons are active only while edges
  // are shown.
  SetItemActive(d, kSurfaceQuickItem, edges);
  SetItemActive(d, kSurfaceQuickItem + 1, edges);
  ShowCheckBox(d, kSurfaceShadowsItem, s & kSurfaceShadows);
  ShowCheckBox(d, kSurfaceTransparentItem, s & kSurfaceTransparentSolid);
  ShowCheckBox(d, kSurfaceAllWindowsItem, DisplayProjectFlags(w) & kSurfaceAllWindows);
  SetItemActive(d, kSurfaceAllWindowsItem, DisplayHasOtherWindows(gSurfaceRenderEdit.window));
}

void OpenSurfaceRenderOptions(DialogPtr d, std::int32_t) {
  gSurfaceRenderEdit.window = gCurrentWindow;
  WindowRecord& w = gWindowRecords[gCurrentWindow];
  gSurfaceRenderEdit.mode = DisplayDialogMode(w, kDisplaySurfaceRender);
  gSurfaceRenderEdit.surface = w.surfaceRenderOptions;
  gSurfaceRenderEdit.flags = w.modeOptions[kDisplayFlagsByte];
  SaveOption(d, w.surfaceRenderOptions);
  SaveOption(d, w.modeOptions[kDisplayFlagsByte]);
  if (w.project.projectFlags) SaveOption(d, *w.project.projectFlags);
  ShowSurfaceRenderOptions(d);
}

void ClickSurfaceRenderOptions(DialogPtr d, std::int16_t item) {
  WindowRecord& w = gWindowRecords[gSurfaceRenderEdit.window];
  std::uint8_t& s = w.surfaceRenderOptions;
  switch (item) {
    case kSurfaceEdgesItem: w.modeOptions[kDisplayFlagsByte] ^= kShowEdgesFlag; break;
    case kSurfaceShadowsItem:
      // A shadow toggle needs preresolved intersections. The message is shown and the option left
      // alone; returning here also skips the redraw, as nothing has changed.
      if (!(s & kSurfacePreresolve)) {
        ShowMessageAlert(d, kDisplayMessageList, 5);
        return;
      }
      s ^= kSurfaceShadows;
      break;
    case kSurfaceTransparentItem: s ^= kSurfaceTransparentSolid; break;
    case kSurfaceQuickItem: s &= static_cast<std::uint8_t>(~kSurfaceAccurate); break;
    case kSurfaceQuickItem + 1: s |= kSurfaceAccurate; break;
    case kSurfaceColorItem:
      s ^= kSurfaceNoColor;
      // Without colour the faces are told apart only by their edges.
      if (s & kSurfaceNoColor) w.modeOptions[kDisplayFlagsByte] |= kShowEdgesFlag;
      // Turning colour off also sets the edges flag, and the redraw below leaves the edges box
      // checked but inactive. Turning colour on again makes the box active but does not clear the
      // flag.
      break;
    case kSurfaceAllWindowsItem: DisplayProjectFlags(w) ^= kSurfaceAllWindows; break;
    default: return;
  }
  ShowSurfaceRenderOptions(d);
}

std::int16_t FinishSurfaceRenderOptions(DialogPtr d, std::int16_t accepted) {
  AnswerDisplayOptionDialog(d, accepted);
  if (!accepted) return 0;
  const std::int16_t slot = gSurfaceRenderEdit.window;
  WindowRecord& w = gWindowRecords[slot];
  ApplyDisplayOptionChange(slot, gSurfaceRenderEdit.mode, w.modeOptions[kDisplayWireFrameByte],
                           w.modeOptions[kHiddenLineOptionsByte], gSurfaceRenderEdit.surface, gSurfaceRenderEdit.flags);
  // Both edited bytes have to travel. Copying the display flags byte also carries its other bits,
  // such as the backfaces bit of the wire frame dialog, to the other windows.
  if ((DisplayProjectFlags(w) & kSurfaceAllWindows) && DisplayHasOtherWindows(slot)) {
    PropagateDisplayByte(slot, &w.modeOptions[kDisplayFlagsByte]);
    PropagateDisplayByte(slot, &w.surfaceRenderOptions);
  }
  return 0;
}

constexpr OptionDialog kSurfaceRenderOptions = {OpenSurfaceRenderOptions, nullptr, ClickSurfaceRenderOptions,
                                                FinishSurfaceRenderOptions, nullptr};

// ---------------------------------------------------------------------------------------------
// Shaded Rendering Options (5200).

constexpr std::int16_t kShadedAntialiasItem = 4, kShadedTransparentItem = 5, kShadedSliderItem = 7, kShadedPercentField = 8;
constexpr std::int16_t kShadedShadowsItem = 12, kShadedDecomposeItem = 13, kShadedSmoothItem = 14, kShadedModeFirst = 15;
constexpr std::int16_t kShadedGouraudItem = 20, kShadedPhongItem = 21, kShadedGroupBase = 18;
constexpr std::int16_t kShadedAllWindowsItem = 38, kShadedImageSizeItem = 39, kShadedMeshTitle = 43, kShadedMeshSlot = 1;
constexpr std::int16_t kShadedFields[] = {kShadedPercentField, 27, 30, 33, 0};
constexpr std::int32_t kShadedAllWindows = 0x400;
// The mode mask is the union of 0x40000000 shifted right by 0 to 3, one bit for each of items 15
// to 18. The top bit above them switches smooth shading as a whole.
constexpr std::uint32_t kShadedSmoothOn = 0x80000000u, kShadedModeBits = 0x78000000u, kShadedOnlyAssigned = 0x40000000u;
constexpr std::uint32_t kShadedPhongBit = 0x04000000u, kShadedPerMesh = 0x02000000u, kShadedMeshSelection = 0x40;
constexpr std::uint32_t kShadedGroupBit = 0x2;

// Holds a full copy of the settings for the comparison at the end, and the slider, which this
// dialog creates at opening and disposes of at closing.
struct ShadedRenderEdit {
  std::int16_t window = -1;
  ShadedRenderSettings before{};
  SliderControl* slider = nullptr;
};
ShadedRenderEdit gShadedRenderEdit;

ShadedRenderSettings& ShadedBlock() { return gWindowRecords[gShadedRenderEdit.window].shadedSettings; }
// The flags are stored signed, but their top bit is in use. They are handled as unsigned here, so
// that masks and shifts do not run into the sign.
std::uint32_t ShadedSmoothFlags() { return static_cast<std::uint32_t>(ShadedBlock().smoothing.flags); }
void SetShadedSmoothFlags(std::uint32_t f) { ShadedBlock().smoothing.flags = static_cast<std::int32_t>(f); }
// Transparency takes effect only together with antialiasing. Slider, percent field and focus all
// follow this one test, so they cannot disagree.
bool ShadedTransparencyLive() {
  const std::int32_t f = ShadedBlock().flags;
  return (f & kShadedAntialias) && (f & kShadedTransparent);
}
// Turns two bits into the menu's 1-based item. The selection bit wins over the per-mesh bit, and
// with neither set the result is item 2.
std::int16_t ShadedMeshItem() {
  const std::uint32_t f = ShadedSmoothFlags();
  return (f & kShadedMeshSelection) ? 1 : (f & kShadedPerMesh) ? 3 : 2;
}

void ShowShadedRenderOptions(DialogPtr d) {
  WindowRecord& w = gWindowRecords[gShadedRenderEdit.window];
  const ShadedRenderSettings& s = w.shadedSettings;
  ShowCheckBox(d, kShadedAntialiasItem, s.flags & kShadedAntialias);
  ShowCheckBox(d, kShadedTransparentItem, s.flags & kShadedTransparent);
  SetItemActive(d, kShadedTransparentItem, (s.flags & kShadedAntialias) != 0);
  ShowCheckBox(d, kShadedShadowsItem, s.flags & kShadedShadows);
  ShowCheckBox(d, kShadedDecomposeItem, s.flags & kShadedDecompose);
  ShowCheckBox(d, kShadedImageSizeItem, s.flags & kShadedSetImageSize);
  const bool live = ShadedTransparencyLive();
  SetFieldEditable(d, kShadedPercentField, live);
  // The slider is redrawn only when its enabled state changes, which avoids needless drawing on
  // unrelated clicks.
  if (gShadedRenderEdit.slider && gShadedRenderEdit.slider->enabled != (live ? 1 : 0)) {
    gShadedRenderEdit.slider->enabled = live ? 1 : 0;
    DrawSliderControl(d, gShadedRenderEdit.slider);
  }
  const std::uint32_t f = ShadedSmoothFlags();
  const bool smooth = (f & kShadedSmoothOn) != 0;
  ShowCheckBox(d, kShadedSmoothItem, smooth);
  for (std::int16_t k = 0; k < 4; ++k) {
    ShowCheckBox(d, static_cast<std::int16_t>(kShadedModeFirst + k), (f & (kShadedOnlyAssigned >> k)) != 0);
    SetItemActive(d, static_cast<std::int16_t>(kShadedModeFirst + k), smooth);
  }
  ShowRadioGroup(d, kShadedGouraudItem, 2, (f & kShadedPhongBit) ? 1 : 0);
  SetItemActive(d, kShadedGouraudItem, smooth);
  SetItemActive(d, kShadedPhongItem, smooth);
  ShowCheckBox(d, kShadedAllWindowsItem, DisplayProjectFlags(w) & kShadedAllWindows);
  SetItemActive(d, kShadedAllWindowsItem, DisplayHasOtherWindows(gShadedRenderEdit.window));
}

// The detailed smoothing controls apply when smooth shading is on and is not limited to objects
// assigned as smooth.
bool ShadedGroupEnabled() {
  const std::uint32_t f = ShadedSmoothFlags();
  return (f & kShadedSmoothOn) && !(f & kShadedOnlyAssigned);
}

void OpenShadedRenderOptions(DialogPtr d, std::int32_t) {
  WindowRecord* w = CurrentWindowRecord();
  // Without a usable window the dialog ends itself as cancelled. The edit record then still holds
  // -1, which makes the finish handler leave before it touches any window record.
  if (!w || !w->window) {
    EndDialogOnItem(d, cancel);
    return;
  }
  gShadedRenderEdit.window = gCurrentWindow;
  // The comparison copy is taken before the smoothing bit is adjusted below, so that adjustment
  // counts as part of the edit.
  gShadedRenderEdit.before = w->shadedSettings;
  SaveOption(d, w->shadedSettings);
  if (w->project.projectFlags) SaveOption(d, *w->project.projectFlags);
  // Bit 1 follows the inverse of "Only Smooth Objects/Faces Assigned As Smooth".
  std::uint32_t f = ShadedSmoothFlags();
  f = (f & kShadedOnlyAssigned) ? (f & ~kShadedGroupBit) : (f | kShadedGroupBit);
  SetShadedSmoothFlags(f);
  const std::int32_t low = 0, high = 100;
  // The slider and the field start from a whole percentage: a transparency of 0.25 gives 25. The
  // stored fraction itself is not changed by this rounding.
  const std::int32_t value = static_cast<std::int32_t>(RoundToInteger<long>(w->shadedSettings.transparency * 100));
  gShadedRenderEdit.slider = NewSliderControl(d, kShadedSliderItem, kSliderInteger, &low, &high, &value, nullptr, nullptr,
                                              nullptr, nullptr, ShadedTransparencyLive() ? 1 : 0);
  ShowReal(d, kShadedPercentField, value);
  ShowShadedRenderOptions(d);
  // The detailed smoothing controls are set up after the general redraw, from flags that were
  // already adjusted above.
  InitSmoothingControls(d, &w->shadedSettings.smoothing, kShadedGroupBase, nullptr, ShadedGroupEnabled());
  InstallDialogPopup(d, 307, kShadedMeshTitle, kShadedMeshSlot);
  FitDialogPopupWidth(d, kShadedMeshSlot);
  if (ShadedTransparencyLive()) SetFocusedField(d, kShadedPercentField);
}

// Fields other than the percentage belong to the smoothing group and go to its own reader, with
// the item base that places the group in this dialog.
std::int16_t CheckShadedRenderField(DialogPtr d, std::int16_t field) {
  if (field != kShadedPercentField)
    return ReadSmoothingField(d, &ShadedBlock().smoothing, field, kShadedGroupBase);
  double percent = ShadedBlock().transparency * 100;
  if (ReadRealField(d, field, &percent, FieldName(59), kAnyValue)) return 1;
  ShadedBlock().transparency = static_cast<float>(percent * 0.01);
  // The field may hold a fraction while the slider works in whole percent: 33.6 is stored as 0.336
  // and puts the slider at 34. The clamp keeps the slider within its own limits.
  if (SliderControl* slider = gShadedRenderEdit.slider) {
    slider->intValue = std::clamp(static_cast<std::int32_t>(RoundToInteger<long>(percent)), slider->intMinimum, slider->intMaximum);
    DrawSliderControl(d, slider);
  }
  return 0;
}

void ClickShadedRenderOptions(DialogPtr d, std::int16_t item) {
  ShadedRenderSettings& s = ShadedBlock();
  std::uint32_t f = ShadedSmoothFlags();
  switch (item) {
    case kShadedAntialiasItem: s.flags ^= kShadedAntialias; break;
    case kShadedTransparentItem: s.flags ^= kShadedTransparent; break;
    case kShadedShadowsItem: s.flags ^= kShadedShadows; break;
    case kShadedDecomposeItem: s.flags ^= kShadedDecompose; break;
    case kShadedImageSizeItem: s.flags ^= kShadedSetImageSize; break;
    case kShadedSmoothItem: SetShadedSmoothFlags(f ^ kShadedSmoothOn); break;
    case kShadedModeFirst:
    case kShadedModeFirst + 1:
    case kShadedModeFirst + 2:
    case kShadedModeFirst + 3:
      // Clears the four mode bits and sets one, so the boxes behave as a radio group. Item 17
      // gives 0x40000000 shifted by 2, that is 0x10000000. The group bit is then kept as the
      // inverse of the first mode, as at opening.
      f = (f & ~kShadedModeBits) | (kShadedOnlyAssigned >> (item - kShadedModeFirst));
      SetShadedSmoothFlags((f & kShadedOnlyAssigned) ? (f & ~kShadedGroupBit) : (f | kShadedGroupBit));
      break;
    case kShadedGouraudItem: SetShadedSmoothFlags(f & ~kShadedPhongBit); break;
    case kShadedPhongItem: SetShadedSmoothFlags(f | kShadedPhongBit); break;
    case kShadedAllWindowsItem: DisplayProjectFlags(gWindowRecords[gShadedRenderEdit.window]) ^= kShadedAllWindows; break;
    default:
      // Whatever is left may belong to the smoothing group, whose handler does its own work; the
      // items are ignored while the group is disabled.
      if (IsSmoothingItem(item, kShadedGroupBase) && ShadedGroupEnabled())
        HandleSmoothingItem(d, &s.smoothing, item, kShadedGroupBase, nullptr);
      return;
  }
  ShowShadedRenderOptions(d);
  // These items can change whether the smoothing group is enabled, so its controls are set up
  // again with the new state.
  if (item == kShadedSmoothItem || (item >= kShadedModeFirst && item < kShadedModeFirst + 4))
    InitSmoothingControls(d, &s.smoothing, kShadedGroupBase, nullptr, ShadedGroupEnabled());
  // When the click has just made the percentage usable, the focus goes there so that a value can
  // be typed at once.
  if ((item == kShadedAntialiasItem || item == kShadedTransparentItem) && ShadedTransparencyLive())
    FocusField(d, kShadedPercentField);
}

// Pop-ups and slider are released on every path before the early return. The slot is copied out
// before it is reset, because the work below still needs it.
std::int16_t FinishShadedRenderOptions(DialogPtr d, std::int16_t accepted) {
  AnswerDisplayOptionDialog(d, accepted);
  RemoveDialogPopups(d);
  DisposeSliderControl(&gShadedRenderEdit.slider);
  const std::int16_t slot = gShadedRenderEdit.window;
  gShadedRenderEdit.window = -1;
  if (!accepted || slot < 0) return 0;
  WindowRecord& w = gWindowRecords[slot];
  if ((DisplayProjectFlags(w) & kShadedAllWindows) && DisplayHasOtherWindows(slot)) {
    const auto base = reinterpret_cast<std::uintptr_t>(&w);
    PropagateWindowSetting(slot, static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&w.shadedSettings) - base),
                           sizeof w.shadedSettings, 1);
  }
  // Compares the settings byte by byte with the copy from opening, so options switched on and off
  // again do not mark the project.
  if (std::memcmp(&w.shadedSettings, &gShadedRenderEdit.before, sizeof w.shadedSettings) != 0) SetProjectModified(&w);
  return 0;
}

constexpr OptionDialog kShadedRenderOptions = {OpenShadedRenderOptions, CheckShadedRenderField, ClickShadedRenderOptions,
                                               FinishShadedRenderOptions, kShadedFields};

}  // namespace

win32::INT_PTR QuickPaintOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  return RunOptionDialog(kQuickPaintOptions, dialog, message, wParam, lParam);
}

// Returns 0 when the slot has no window, 1 when a redraw is enough and 2 when the display must be
// computed anew. Callers pass the current value as the old one for bytes they did not edit.
std::int16_t ApplyDisplayOptionChange(std::int16_t window, std::uint8_t mode, std::uint8_t oldWireFrame,
                                      std::uint8_t oldHiddenLine, std::uint8_t oldSurfaceRender, std::uint8_t oldDisplayFlags) {
  WindowRecord& w = gWindowRecords[window];
  if (!w.window) return 0;
  (void)oldHiddenLine;
  std::int16_t level = 1;
  if (mode == kDisplayWireFrame &&
      ((w.modeOptions[kDisplayFlagsByte] ^ oldDisplayFlags) & 1 || w.modeOptions[kDisplayWireFrameByte] != oldWireFrame))
    level = 2;
  else if (mode == kDisplayHiddenLine && (w.modeOptions[kHiddenLineOptionsByte] & 0x0F))
    level = 2;
  else if (mode == kDisplaySurfaceRender && ((w.surfaceRenderOptions ^ oldSurfaceRender) & kSurfaceShadows))
    level = 2;
  // The recompute flag is set before the invalidation, so that the drawing it causes already finds
  // it. Level 1 leaves the computed display in use.
  if (level == 2) w.recomputeDisplay = 1;
  InvalidateWindowDrawing(window);
  SetProjectModified(&w);
  return level;
}

// Checks the range or intensity field, stores an accepted value and shows it again in the standard
// format. It returns 1 when the entry was refused and 0 otherwise, which includes items that are
// neither field.
std::int16_t CheckShadingField(DialogPtr dialog, std::int16_t window, std::int16_t item) {
  WindowRecord& w = gWindowRecords[window];
  const bool range = item == kModelingRange;
  if (!range && item != kModelingIntensityField) return 0;
  char name[256];
  std::snprintf(name, sizeof name, "%s", FieldName(range ? 54 : 55));
  double value = range ? (w.colorTable ? w.colorTable->shadeSpan / 65536 * 100 : 0) : ModelingIntensity(w) * 100;
  char shown[256];
  GetDialogText(dialog, item, shown);
  double typed = 0;
  if (GetDialogRealAbove(dialog, item, &typed, name, 0.0) != kFieldStored) return 1;
  // Exactly 100 is accepted. A larger value leaves the stored one unchanged and selects the text
  // for correction.
  if (typed > 100) {
    AlertValueTooLarge(dialog, name, 100);
    SelIText(dialog, item, 0, 32767);
    return 1;
  }
  // An untouched field keeps its value exactly.
  char own[64];
  // The text shows one decimal, so rereading it would lose precision. A span of 21845 is shown as
  // 33.3; taking 33.3 back would store about 21823.5. If the text still equals the formatted
  // value, the stored one is kept.
  std::snprintf(own, sizeof own, "%0.1lf", value);
  if (std::string_view(own) != shown) value = typed;
  if (range) {
    if (w.colorTable) w.colorTable->shadeSpan = value * 0.01 * 65536;
  } else if (w.sceneState) {
    w.sceneState->shadowIntensity = value * 0.01;
  }
  ShowPercentField(dialog, item, value);
  return 0;
}

win32::INT_PTR ModelingDisplayOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  return RunOptionDialog(kModelingDisplayOptions, dialog, message, wParam, lParam);
}

win32::INT_PTR WireFrameOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  return RunOptionDialog(kWireFrameOptions, dialog, message, wParam, lParam);
}

// Adds the swatches and the two pop-ups to the dialog's standard event handling. Other events, and
// clicks that hit none of them, go to the default filter.
std::int16_t WireFrameOptionsItems(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (event && event->what == updateEvt && gWireFrameEdit.window >= 0)
    return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      DrawWireFrameSwatches(d);
      DrawOptionPopups(d, kWireOutlineSlot, gWindowRecords[gWireFrameEdit.window].modeOptions[kPlainTextColorByte]);
    });
  if (event && event->what == mouseDown && gWireFrameEdit.window >= 0) {
    const Point where = DialogEventPoint(dialog, event);
    // The swatches are tried first, and the pop-ups only if none was hit. The colour byte is
    // passed by reference, so a choice lands in the window record at once. A handled click is
    // turned into a null event so that it is not acted on again.
    if (ClickWireFrameSwatch(dialog, where) || TrackOptionPopups(dialog, kWireOutlineSlot, where, gWindowRecords[gWireFrameEdit.window].modeOptions[kPlainTextColorByte])) {
      event->what = nullEvent;
      return 0;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}

win32::INT_PTR HiddenLineOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  return RunOptionDialog(kHiddenLineOptions, dialog, message, wParam, lParam);
}

win32::INT_PTR SurfaceRenderOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  return RunOptionDialog(kSurfaceRenderOptions, dialog, message, wParam, lParam);
}

// Installs a pair on two consecutive title items and two consecutive slots, and returns 0 or -1.
// If the second fails, the first is removed again, so a caller never has half a pair to clean up.
std::int16_t InstallOptionPopups(DialogPtr dialog, std::int16_t item, std::int16_t firstSlot) {
  if (InstallDialogPopup(dialog, 302, item, firstSlot) != 0) return -1;
  if (InstallDialogPopup(dialog, 303, static_cast<std::int16_t>(item + 1), static_cast<std::int16_t>(firstSlot + 1)) != 0) {
    RemoveDialogPopup(dialog, firstSlot);
    return -1;
  }
  FitDialogPopupWidth(dialog, firstSlot);
  FitDialogPopupWidth(dialog, static_cast<std::int16_t>(firstSlot + 1));
  return 0;
}

// One byte holds both choices, zero based: the low four bits for the first pop-up and the high
// four for the second. Menus count from 1, so 0x23 shows item 4 in the first and item 3 in the
// second.
void DrawOptionPopups(DialogPtr dialog, std::int16_t firstSlot, std::uint8_t byte) {
  DrawDialogPopup(dialog, firstSlot, static_cast<std::int16_t>((byte & 0x0F) + 1), 0);
  DrawDialogPopup(dialog, static_cast<std::int16_t>(firstSlot + 1), static_cast<std::int16_t>((byte >> 4) + 1), 0);
}

bool TrackOptionPopups(DialogPtr dialog, std::int16_t firstSlot, Point where, std::uint8_t& byte) {
  for (std::int16_t k = 0; k < 2; ++k) {
    const auto slot = static_cast<std::int16_t>(firstSlot + k);
    if (!DialogPopupHit(dialog, slot, where)) continue;
    const int shift = k ? 4 : 0;
    const auto current = static_cast<std::int16_t>(((byte >> shift) & 0x0F) + 1);
    std::int16_t chosen = 0;
    // Only the four bits of the hit pop-up are replaced. With 0x23, choosing item 6 in the second
    // one gives 0x53. Four bits hold 0 to 15, so these menus must not exceed 16 items.
    if (TrackDialogPopup(dialog, slot, current, where, 0, 1, &chosen) && chosen > 0)
      byte = static_cast<std::uint8_t>((byte & ~(0x0F << shift)) | ((chosen - 1) << shift));
    // A hit is reported even when no choice was made, since the click was used up by the menu.
    return true;
  }
  return false;
}

// The groups headed by Antialiasing, Smooth Shading and Smooth Shade: each check box
// titles a frame round the items it governs.
void DrawShadedGroupBoxes(DialogPtr d) {
  struct Group {
    std::int16_t title, last;
  };
  static constexpr Group kGroups[] = {{4, 9}, {14, 21}, {22, 33}};
  // Grows a rectangle from the title over the items of its group. The item ranges must follow the
  // dialog's numbering, and numbers without a control are skipped.
  for (const Group& g : kGroups) {
    Rect title{}, all{};
    GetDialogItemRect(d, g.title, &title);
    all = title;
    for (std::int16_t item = g.title; item <= g.last; ++item) {
      Rect r{};
      if (!win32::GetDlgItem(d, item)) continue;
      GetDialogItemRect(d, item, &r);
      all.left = std::min(all.left, r.left), all.right = std::max(all.right, r.right);
      all.bottom = std::max(all.bottom, r.bottom);
    }
    // The top line runs through the middle of the title: a title from 20 to 36 puts it at 28. The
    // other sides leave a small margin round the items.
    const Rect frame{all.left - 6, (title.top + title.bottom) / 2, all.right + 6, all.bottom + 5};
    // The frame is drawn in the dialog's port, and the previous port is put back so that later
    // drawing is not diverted.
    GrafPtr saved = CurrentPort();
    SetPort(d);
    DrawGroupFrame(&frame, &title);
    SetPort(saved);
  }
}

win32::INT_PTR ShadedRenderOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  return RunOptionDialog(kShadedRenderOptions, dialog, message, wParam, lParam);
}

std::int16_t ShadedRenderOptionsItems(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (event && event->what == updateEvt && gShadedRenderEdit.window >= 0)
    return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      DrawDialogTitleRule(d);
      DrawShadedGroupBoxes(d);
      if (gShadedRenderEdit.slider) DrawSliderControl(d, gShadedRenderEdit.slider);
      DrawDialogPopup(d, kShadedMeshSlot, ShadedMeshItem(), 0);
    });
  if (event && event->what == mouseDown && gShadedRenderEdit.window >= 0) {
    const Point where = DialogEventPoint(dialog, event);
    // The slider takes clicks only while transparency is in effect, matching its disabled look
    // otherwise.
    if (gShadedRenderEdit.slider && ShadedTransparencyLive()) {
      const std::int16_t moved = TrackSliderControl(dialog, gShadedRenderEdit.slider, where);
      if (moved) {
        // Any nonzero result means the click belonged to the slider, but only 1 brings a new
        // value. It is rounded to a whole percent, so 37.4 becomes 37 and is stored as 0.37, and
        // the field is updated to agree.
        if (moved == 1) {
          const double percent = std::round(SliderValue(gShadedRenderEdit.slider));
          ShadedBlock().transparency = static_cast<float>(percent * 0.01);
          ShowReal(dialog, kShadedPercentField, percent);
          FocusField(dialog, kShadedPercentField);
        }
        event->what = nullEvent;
        return 0;
      }
    }
    if (DialogPopupHit(dialog, kShadedMeshSlot, where)) {
      std::int16_t chosen = 0;
      if (TrackDialogPopup(dialog, kShadedMeshSlot, ShadedMeshItem(), where, 0, 1, &chosen) && chosen) {
        std::uint32_t f = ShadedSmoothFlags();
        // The reverse of ShadedMeshItem. Item 1 can leave the per-mesh bit alone because the
        // selection bit takes precedence; items 2 and 3 must clear the selection bit, or it would
        // still win.
        if (chosen == 1) f |= kShadedMeshSelection;
        if (chosen == 2) f &= ~(kShadedMeshSelection | kShadedPerMesh);
        if (chosen == 3) f = (f & ~kShadedMeshSelection) | kShadedPerMesh;
        SetShadedSmoothFlags(f);
        DrawDialogPopup(dialog, kShadedMeshSlot, ShadedMeshItem(), 0);
      }
      event->what = nullEvent;
      return 0;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}
