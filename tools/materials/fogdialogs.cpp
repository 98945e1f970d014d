/*
 * Runs the fog and depth cue parameter dialogs with one set of routines, each dialog described by
 * a table of its fields, sliders and mode buttons. Edits go straight into the edited layer's
 * parameter block; WM_INITDIALOG copies the block beforehand, and Cancel or a destroy without OK
 * copies it back. A depth can be typed as a percentage or as a distance between hither and yon,
 * and CheckFogField stores what was typed and recomputes the other form. The routines share
 * gFogDialog, which WM_INITDIALOG has to fill before its layout, layer and entry are used, so it
 * serves one open dialog at a time.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/dialogrunner.h"
#include "base/stringlists.h"
#include "model/shaderlayer.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "render/kernelstart.h"
#include "toolbox/dialogending.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/windows.h"
#include "tools/materials/optionsdialogs.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/materials/stylepreviews.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/slider.h"

namespace {

constexpr std::int16_t kFogRevert = 4;
constexpr std::int16_t kFogDefault = 5;
// The two limits size the arrays in FogLayout and FogDialogState; the depth cue table fills both
// completely.
constexpr std::int16_t kFogMaxFields = 6;
constexpr std::int16_t kFogMaxSliders = 3;

// A percent field is stored as a fraction (25 is kept as 0.25), a distance as the number itself. A
// colour has no text, only a swatch.
enum FogFieldKind : std::uint8_t { kFogPercent, kFogDistance, kFogColour };

struct FogField {
  std::int16_t item;
  // Index into the shader entry's parameter list, not a byte offset; FogParameter turns it into an
  // address.
  std::int16_t parameter;
  FogFieldKind kind;
  std::int16_t partner;  // the other form of the same distance, 0 none
  std::int16_t slider;   // -1 none
};

struct FogLayout {
  std::int16_t fieldCount;
  FogField fields[kFogMaxFields];
  std::int16_t sliderCount;
  std::int16_t sliderItems[kFogMaxSliders];
  // Parameter holding the active form as a 32-bit integer: 1 for distances, while SetFogMode
  // writes 0 for percentages.
  std::int16_t modeParameter;
  std::int16_t percentButton, distanceButton;
};

// Item 6 and item 8 are the two forms of one depth. Item 9 has no partner, so it stays editable in
// both modes.
constexpr FogLayout kFogLayout{4,
                               {{6, 0, kFogPercent, 8, 0},
                                {7, 1, kFogColour, 0, -1},
                                {8, 2, kFogDistance, 6, -1},
                                {9, 6, kFogPercent, 0, 1}},
                               2,
                               {10, 11, 0},
                               3,
                               14,
                               15};
// Two pairs here, 6 with 9 and 7 with 10. Partners must name each other, because CheckFogField
// follows the link in both directions.
constexpr FogLayout kDepthCueLayout{6,
                                    {{6, 0, kFogPercent, 9, 0},
                                     {7, 1, kFogPercent, 10, 1},
                                     {8, 2, kFogColour, 0, -1},
                                     {9, 3, kFogDistance, 6, -1},
                                     {10, 4, kFogDistance, 7, -1},
                                     {11, 8, kFogPercent, 0, 2}},
                                    3,
                                    {12, 13, 14},
                                    5,
                                    20,
                                    24};

struct FogDialogState {
  bool open = false;
  const FogLayout* layout = nullptr;
  ShaderLayer* layer = nullptr;
  ShaderTableEntry* entry = nullptr;
  // The layer's parameters as they were when the dialog opened, for Cancel.
  std::uint8_t saved[kShaderParameterBlockSize] = {};
  SliderControl* sliders[kFogMaxSliders] = {};
  // Used when there is no current window to take the depths from.
  double hither = 1, yon = 101;
  // Item whose text may not have been stored yet; 0 means no field, which CheckFogField accepts.
  std::int16_t currentField = 0;
  // Set once the sliders exist, so that a later fill moves them instead of creating them again.
  bool filled = false;
};
FogDialogState gFogDialog;

// The parameters lie one after another without gaps, so the address is the sum of the sizes before
// index i. With sizes 4, 12 and 4, parameter 2 starts at byte 16.
std::uint8_t* FogParameter(std::int16_t i) {
  std::int32_t offset = 0;
  for (std::int16_t k = 0; k < i && k < gFogDialog.entry->count; ++k) offset += gFogDialog.entry->sizes[k];
  return gFogDialog.layer->parameters + offset;
}
float FogReal(std::int16_t i) {
  float f = 0;
  // Copied bytewise because the packed offset need not be aligned for a float.
  std::memcpy(&f, FogParameter(i), sizeof f);
  return f;
}
void SetFogReal(std::int16_t i, double v) {
  const auto f = static_cast<float>(v);
  std::memcpy(FogParameter(i), &f, sizeof f);
}
std::int32_t FogMode() {
  std::int32_t m = 0;
  std::memcpy(&m, FogParameter(gFogDialog.layout->modeParameter), sizeof m);
  return m;
}
void SetFogMode(std::int32_t m) { std::memcpy(FogParameter(gFogDialog.layout->modeParameter), &m, sizeof m); }

// Null when the item is not a field of this dialog, such as a button or partner 0.
const FogField* FogFieldOf(std::int16_t item) {
  const FogLayout* l = gFogDialog.layout;
  for (std::int16_t k = 0; k < l->fieldCount; ++k)
    if (l->fields[k].item == item) return &l->fields[k];
  return nullptr;
}

// Linear from hither at 0 to yon at 1: with hither 1 and yon 101, a fraction of 0.25 gives 26.
// Fractions outside 0 to 1 extrapolate.
double FogDistanceOf(double fraction) { return gFogDialog.hither + (gFogDialog.yon - gFogDialog.hither) * fraction; }

void ShowFogField(DialogPtr d, const FogField& f) {
  if (f.kind == kFogColour) return;
  const double v = FogReal(f.parameter) * (f.kind == kFogPercent ? 100.0 : 1.0);
  SetDialogNumber(d, f.item, &v, f.kind == kFogPercent ? kValueRealTrimmed : kValueLength);
}

// Both forms editable, then the inactive form's fields made read-only and the
// first field of the active form current.
void ShowFogMode(DialogPtr d) {
  const FogLayout* l = gFogDialog.layout;
  const bool distances = FogMode() == 1;
  std::int16_t first = 0;
  for (std::int16_t k = 0; k < l->fieldCount; ++k) {
    const FogField& f = l->fields[k];
    if (f.kind == kFogColour || f.partner == 0) continue;
    // True when the field's kind matches the mode: in depth cue's distance mode items 9 and 10
    // become active, 6 and 7 read-only, and 9 becomes current.
    const bool active = (f.kind == kFogDistance) == distances;
    if (active) {
      EnableDialogField(d, f.item);
      if (!first) first = f.item;
    } else {
      DisableDialogField(d, f.item);
    }
  }
  for (std::int16_t k = 0; k < l->fieldCount; ++k) {
    const FogField& f = l->fields[k];
    // Only sliders of paired fields follow the mode; the slider of an unpaired percentage stays
    // usable.
    if (f.slider < 0 || f.partner == 0) continue;
    if (gFogDialog.sliders[f.slider]) {
      gFogDialog.sliders[f.slider]->enabled = distances ? 0 : 1;
      InvalidateDialogItem(d, l->sliderItems[f.slider]);
    }
  }
  SetDialogControl(d, l->percentButton, distances ? 0 : 1, -1);
  SetDialogControl(d, l->distanceButton, distances ? 1 : 0, -1);
  gFogDialog.currentField = first;
  if (first) SelIText(d, first, 0, 32767);
}

// Shows the layer's parameters in the fields and sliders, creating the sliders on the first call.
// False means a slider could not be created; the caller then ends the dialog, which disposes of
// those already made.
bool FillFogItems(DialogPtr d) {
  FogDialogState& s = gFogDialog;
  const FogLayout* l = s.layout;
  for (std::int16_t k = 0; k < l->fieldCount; ++k) {
    const FogField& f = l->fields[k];
    // The fractions lead here: stored distances are replaced from them before anything is shown,
    // so both forms agree with the present hither and yon. Hither and yon must therefore be set
    // before this call.
    if (f.kind == kFogDistance) SetFogReal(f.parameter, FogDistanceOf(FogReal(FogFieldOf(f.partner)->parameter)));
  }
  for (std::int16_t k = 0; k < l->fieldCount; ++k) {
    const FogField& f = l->fields[k];
    ShowFogField(d, f);
    if (f.slider < 0) continue;
    const double value = FogReal(f.parameter) * 100.0;
    if (!s.filled) {
      const double lo = 0, hi = 100;
      s.sliders[f.slider] = NewSliderControl(d, l->sliderItems[f.slider], 0, &lo, &hi, &value, nullptr, nullptr, nullptr,
                                             FogSliderChanged, 1);
      if (!s.sliders[f.slider]) return false;
    } else if (SliderControl* c = s.sliders[f.slider]) {
      // A stored percentage may lie outside 0 to 100; the slider then rests at its nearer end.
      c->realValue = std::clamp(value, c->realMinimum, c->realMaximum);
      InvalidateDialogItem(d, l->sliderItems[f.slider]);
    }
  }
  s.filled = true;
  return true;
}

// Reads the field and keeps its partner in step: -1 refused, 0 accepted.
std::int16_t CheckFogField(DialogPtr d, std::int16_t item) {
  FogDialogState& s = gFogDialog;
  const FogField* f = item > 0 ? FogFieldOf(item) : nullptr;
  if (!f || f->kind == kFogColour) return 0;
  const char* name = GetIndCString(8040, 7);
  double v = 0;
  if (f->kind == kFogDistance) {
    if (GetDialogLengthInRange(d, item, &v, name, 0, 0, kValueLength, 0) != kFieldStored) return -1;
    SetFogReal(f->parameter, v);
    // Writes the accepted number back, so the field shows it in the standard format.
    SetDialogNumber(d, item, &v, kValueLength);
    const FogField* partner = FogFieldOf(f->partner);
    // With hither equal to yon the fraction stays as it was.
    if (partner && std::fabs(s.yon - s.hither) > 1e-12) {
      // Inverse of FogDistanceOf: with hither 1 and yon 101, a distance of 26 gives 0.25, shown as
      // 25 in the partner field and on its slider.
      const double fraction = (v - s.hither) / (s.yon - s.hither);
      SetFogReal(partner->parameter, fraction);
      ShowFogField(d, *partner);
      if (partner->slider >= 0 && s.sliders[partner->slider]) {
        SliderControl* c = s.sliders[partner->slider];
        c->realValue = std::clamp(fraction * 100.0, c->realMinimum, c->realMaximum);
        InvalidateDialogItem(d, s.layout->sliderItems[partner->slider]);
      }
    }
    return 0;
  }
  if (GetDialogRealAbove(d, item, &v, name, -1e30) != kFieldStored) return -1;
  // The field holds a percentage and the parameter a fraction, so 25 is stored as 0.25. Only the
  // slider position below is clamped, not this value.
  SetFogReal(f->parameter, v * 0.01);
  SetDialogNumber(d, item, &v, kValueRealTrimmed);
  if (f->slider >= 0 && s.sliders[f->slider]) {
    SliderControl* c = s.sliders[f->slider];
    c->realValue = std::clamp(v, c->realMinimum, c->realMaximum);
    InvalidateDialogItem(d, s.layout->sliderItems[f->slider]);
  }
  if (const FogField* partner = f->partner ? FogFieldOf(f->partner) : nullptr) {
    SetFogReal(partner->parameter, FogDistanceOf(v * 0.01));
    ShowFogField(d, *partner);
  }
  return 0;
}

// Common end of the dialog. It does not touch the parameters, so a caller that wants them restored
// must copy them back first.
void FinishFogDialog(DialogPtr d, std::int16_t item, std::int32_t result) {
  for (SliderControl*& c : gFogDialog.sliders)
    if (c) DisposeSliderControl(&c);
  // Cleared before the dialog ends, so that the WM_DESTROY that follows does not restore the
  // parameters and finish a second time.
  gFogDialog.open = false;
  SetDialogResult(FindDialogLevel(d), result);
  EndDialogOnItem(d, item);
}

void DrawFogDialog(DialogPtr d) {
  DrawDialogTitleRule(d);
  // Without an open dialog the layout may be null and the sliders already disposed of.
  if (!gFogDialog.open) return;
  const FogLayout* l = gFogDialog.layout;
  if (l == &kDepthCueLayout) {
    DrawDialogGroupBox(d, 25, 24);
    DrawDialogGroupBox(d, 21, 20);
  }
  for (SliderControl* c : gFogDialog.sliders)
    if (c) DrawSliderControl(d, c);
  for (std::int16_t k = 0; k < l->fieldCount; ++k)
    if (l->fields[k].kind == kFogColour)
      DrawColourSwatch(d, FogParameter(l->fields[k].parameter), l->fields[k].item, 0);
}

// The right and bottom edges are outside, so a point on the border of two touching boxes belongs
// to one of them.
bool FogPointIn(DialogPtr d, std::int16_t item, Point p) {
  const Rect r = ShaderDialogItemBox(d, item);
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

}  // namespace

// Change callback of the sliders. It writes the whole-number value into the field's text and lets
// CheckFogField read it back, so a drag takes the same path as typing and updates the parameter,
// slider and partner together.
void FogSliderChanged(DialogPtr dialog, SliderControl* slider) {
  FogDialogState& s = gFogDialog;
  if (!s.open) return;
  const FogLayout* l = s.layout;
  for (std::int16_t k = 0; k < l->fieldCount; ++k) {
    const FogField& f = l->fields[k];
    if (f.slider < 0 || s.sliders[f.slider] != slider) continue;
    const std::int32_t whole = ClampToInteger<std::int32_t>(SliderValue(slider));
    SetDialogNumber(dialog, f.item, &whole, kValueLong);
    s.currentField = f.item;
    CheckFogField(dialog, f.item);
    SelIText(dialog, f.item, 0, 32767);
  }
}

// Returns 1 for a mouse press it has dealt with and 0 for one it leaves alone; updates and keys
// return what their shared handlers say.
std::int16_t FogDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == updateEvt) return MaterialDialogUpdate(dialog, event, item, DrawFogDialog);
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what != mouseDown || !gFogDialog.open) return 0;
  const Point p = DialogEventPoint(dialog, event);
  const FogLayout* l = gFogDialog.layout;
  for (std::int16_t k = 0; k < l->sliderCount; ++k) {
    SliderControl* c = gFogDialog.sliders[k];
    if (!c || !FogPointIn(dialog, l->sliderItems[k], p)) continue;
    if (TrackSliderControl(dialog, c, p) == 0) return 1;
    // Item -1 matches no field or button, so the press triggers no command of its own.
    if (item) *item = -1;
    return 1;
  }
  for (std::int16_t k = 0; k < l->fieldCount; ++k)
    if (l->fields[k].kind == kFogColour && FogPointIn(dialog, l->fields[k].item, p)) {
      // Reports the swatch's item, for which FogDialogProc starts the colour editor.
      if (item) *item = l->fields[k].item;
      return 1;
    }
  return 0;
}

win32::INT_PTR FogDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  FogDialogState& s = gFogDialog;
  switch (message) {
    case win32::WM_INITDIALOG: {
      ShaderLayer* layer = gEditedShaderLayer;
      ShaderTableEntry* entry = nullptr;
      const auto id = static_cast<std::int32_t>(lParam);
      // Only a foreground layer with a shader table entry can be edited; otherwise the dialog ends
      // as cancelled before any state is set.
      if (!layer || layer->component != kShaderForeground ||
          GetShaderEntry(layer->component, layer->kind, &entry) < 0 || !entry) {
        SetDialogResult(FindDialogLevel(dialog), 2);
        EndDialogOnItem(dialog, cancel);
        return win32::TRUE;
      }
      // Drops whatever the previous dialog left, including filled, so that the sliders are created
      // anew.
      s = FogDialogState{};
      s.layout = id == 8042 ? &kDepthCueLayout : &kFogLayout;
      // One more than the highest parameter index in each table: 8 for depth cue, 6 for fog. A
      // shorter entry would send FogParameter past its last parameter.
      const std::int16_t needed = static_cast<std::int16_t>(s.layout == &kDepthCueLayout ? 9 : 7);
      if (entry->count < needed) {
        SetDialogResult(FindDialogLevel(dialog), 2);
        EndDialogOnItem(dialog, cancel);
        return win32::TRUE;
      }
      s.open = true;
      s.layer = layer;
      s.entry = entry;
      // Has to come before FillFogItems, which already writes distances into the block.
      std::memcpy(s.saved, layer->parameters, sizeof s.saved);
      if (gWindowRecords && gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount) {
        s.hither = gWindowRecords[gCurrentWindow].hither;
        s.yon = gWindowRecords[gCurrentWindow].yon;
      }
      if (!FillFogItems(dialog)) {
        FinishFogDialog(dialog, cancel, 2);
        return win32::TRUE;
      }
      ShowFogMode(dialog);
      LowerDialogFrames(dialog);
      GiveDialogWindowPalette(dialog);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (s.open && !DialogEndingOnOk(dialog)) {
        std::memcpy(s.layer->parameters, s.saved, sizeof s.saved);
        FinishFogDialog(dialog, cancel, 2);
      }
      return win32::FALSE;
    case win32::WM_COMMAND: {
      // Commands sent while the dialog is being set up, or after it has finished, must not change
      // parameters.
      if (gDialogOpening || !s.open) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      const FogLayout* l = s.layout;
      if (item == ok) {
        // The current field may hold text that was never stored; a refused value keeps the dialog
        // open with that field selected.
        if (CheckFogField(dialog, s.currentField) != 0) {
          SelIText(dialog, s.currentField, 0, 32767);
          return win32::TRUE;
        }
        for (std::int16_t k = 0; k < l->fieldCount; ++k) {
          const FogField& f = l->fields[k];
          if (f.slider >= 0 && s.sliders[f.slider]) SetFogReal(f.parameter, SliderValue(s.sliders[f.slider]) * 0.01);
        }
        FinishFogDialog(dialog, ok, 1);
        return win32::TRUE;
      }
      if (item == cancel) {
        std::memcpy(s.layer->parameters, s.saved, sizeof s.saved);
        FinishFogDialog(dialog, cancel, 2);
        return win32::TRUE;
      }
      if (item == kFogRevert || item == kFogDefault) {
        // Layer 1 of the entry serves Revert and layer 0 Default. The copy also brings that
        // layer's mode and colours, hence the mode update and full redraw after it.
        const ShaderLayer& source = s.entry->layers[item == kFogRevert ? 1 : 0];
        std::memcpy(s.layer->parameters, source.parameters, sizeof source.parameters);
        FillFogItems(dialog);
        ShowFogMode(dialog);
        win32::InvalidateRect(dialog, nullptr, win32::TRUE);
        return win32::TRUE;
      }
      if (item == l->percentButton || item == l->distanceButton) {
        const std::int32_t wanted = item == l->distanceButton ? 1 : 0;
        // The chosen form is already active, so only the button states are set again.
        if (wanted == FogMode()) {
          SetDialogControl(dialog, l->percentButton, wanted ? 0 : 1, -1);
          SetDialogControl(dialog, l->distanceButton, wanted ? 1 : 0, -1);
          return win32::TRUE;
        }
        // Stores the typed text while its field is still active, since ShowFogMode moves the
        // current field to the other form. On refusal the buttons go back to the old mode.
        if (CheckFogField(dialog, s.currentField) != 0) {
          SetDialogControl(dialog, l->percentButton, wanted ? 1 : 0, -1);
          SetDialogControl(dialog, l->distanceButton, wanted ? 0 : 1, -1);
          SelIText(dialog, s.currentField, 0, 32767);
          return win32::TRUE;
        }
        SetFogMode(wanted);
        ShowFogMode(dialog);
        return win32::TRUE;
      }
      const FogField* f = FogFieldOf(item);
      if (!f) return win32::TRUE;
      if (f->kind == kFogColour) {
        // Points the colour editor at the bytes inside the layer's block, the same ones the swatch
        // is drawn from; Cancel undoes the change with the rest.
        gShaderColor = (FogParameter(f->parameter));
        if (EditShaderColor()) InvalidateDialogItem(dialog, item);
        return win32::TRUE;
      }
      // Hands over CheckFogField as the check for the field being left when the focus arrives in
      // another one.
      if (code == win32::EN_SETFOCUS) MoveToDialogField(dialog, &s.currentField, item, CheckFogField);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}
