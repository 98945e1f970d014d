// The Ruler Options dialog (5300): which rulers show, their origin and increments, the
// plot scale, and whether the settings go to every window of the project.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/dialogrunner.h"
#include "base/strings.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "toolbox/dialogs.h"
#include "tools/views/rulerdialog.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "views/redraw.h"
#include "views/rulers.h"
#include "views/viewcontrol.h"

namespace {

// Several numbers are computed from others, so their spacing matters. kLeft to kBottom run in the
// order of the bits array in ShowState, the three increment modes are consecutive with mode = item
// - kAlignGrid, and the vertical field of each divisions pair lies two above the horizontal one.
enum : std::int16_t {
  kShow = 4,
  kLeft = 5,
  kTop = 6,
  kRight = 7,
  kBottom = 8,
  kAbsolute = 12,
  kRelative = 13,
  kWorld = 15,
  kPlane = 16,
  kShowText = 17,
  kUnitMarks = 18,
  kAlignGrid = 19,
  kAutomatic = 20,
  kSetIncrements = 21,
  kSubdivisions = 26,
  kPlotScale = 27,
  kPlotScaleText = 28,
  kOrigin = 31,
  kOriginH = 32,
  kOriginV = 34,
  kModuleH = 36,
  kModuleV = 38,
  kDivisionsH = 40,
  kDivisionsV = 42,
  kSubdivisionsH = 44,
  kSubdivisionsV = 46,
  kLinkModules = 48,
  kLinkOrigins = 50,
  kGroupBox = 52,
  kGroupTitle = 53,
  kAllWindows = 54,
};

// Lives in the project's flags, not in the ruler settings, so it is edited and stored apart from
// them.
constexpr std::int32_t kAllWindowsBit = 1 << 5;
// The largest finite single-precision value, although the origin and module fields are held as
// doubles.
constexpr double kLargest = 3.4028234663852886e38;

// The working copy of one window's settings. Clicks and fields change now, axisFlags and
// projectFlags; the window's record is written in Confirm alone, so Cancel has nothing to undo.
// The saved members keep the opening state, against which Confirm measures what changed. A slot of
// -1 means that no edit is open.
struct Edit {
  std::int16_t slot = -1;
  RulerSettings saved{};
  std::int16_t savedAxisFlags = 0;
  std::int32_t savedProjectFlags = 0;
  RulerSettings now{};
  std::int16_t axisFlags = 0;
  std::int32_t projectFlags = 0;
  std::int16_t focus = 0;
};

Edit gEdit;

// Valid only while an edit is open: the slot is used as an index without a check.
WindowRecord& W() { return gWindowRecords[gEdit.slot]; }
// 0 aligns to the grid, 1 is automatic and 2 uses the increments typed in, in the order of the
// three radio items.
int Mode() { return static_cast<int>((gEdit.now.flags & kRulerModeMask) >> kRulerModeShift); }
bool On(std::uint32_t bit) { return (gEdit.now.flags & bit) != 0; }

// Check sets the value and Enable the highlight; the -1 stands for the half that is to stay as it
// is.
void Check(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, on ? 1 : 0, -1); }
void Enable(DialogPtr d, std::int16_t item, bool on) {
  SetDialogControl(d, item, -1, on ? 0 : 255);
}
void Field(DialogPtr d, std::int16_t item, bool on) {
  if (on)
    EnableDialogField(d, item);
  else
    DisableDialogField(d, item);
}

// Tells whether "all windows" would reach anything: follows the ring from the next window until it
// returns to the edited one, looking for an open window of the same kind. A broken link or
// gWindowSlotCount steps end the search with false.
bool OtherWindowOfKind() {
  const WindowRecord& w = W();
  std::int16_t s = w.nextWindow;
  for (std::int16_t n = 0; n < gWindowSlotCount && s >= 0 && s < gWindowSlotCount && s != gEdit.slot; ++n) {
    if (gWindowRecords[s].kind == w.kind && gWindowRecords[s].window) return true;
    s = gWindowRecords[s].nextWindow;
  }
  return false;
}

// Derives every check mark and every enabled state from gEdit, so a click handler just changes the
// flags and calls this. Field texts are not rewritten here. The conditions for enabling fields
// repeat those of FieldEditable and must change together with them; otherwise a disabled field
// would be checked on OK, or an editable one passed over.
void ShowState(DialogPtr d) {
  const std::uint32_t f = gEdit.now.flags;
  Check(d, kShow, gEdit.axisFlags & kShowRulers);
  const std::uint32_t bits[4] = {kRulerLeft, kRulerTop, kRulerRight, kRulerBottom};
  // Counts the rulers that are on. With the left one alone the count is 1 and its box is disabled,
  // so it can't be cleared; once a second is checked, both can be changed again.
  int checked = 0;
  for (std::uint32_t b : bits) checked += (f & b) ? 1 : 0;
  for (int i = 0; i < 4; ++i) {
    Check(d, static_cast<std::int16_t>(kLeft + i), f & bits[i]);
    // At least one ruler stays on.
    Enable(d, static_cast<std::int16_t>(kLeft + i), !(checked == 1 && (f & bits[i])));
  }
  Check(d, kAbsolute, !(f & kRulerRelative));
  Check(d, kRelative, f & kRulerRelative);
  // For a window of this kind the world or plane choice is shown but can't be changed.
  const bool second = W().kind == kSecondWindowKind;
  Check(d, kWorld, !(f & kRulerPlane));
  Check(d, kPlane, f & kRulerPlane);
  Enable(d, kWorld, !second);
  Enable(d, kPlane, !second);
  Check(d, kShowText, f & kRulerShowText);
  Check(d, kUnitMarks, f & kRulerUnitMarks);
  Enable(d, kUnitMarks, f & kRulerShowText);
  const int mode = Mode();
  Check(d, kAlignGrid, mode == 0);
  Check(d, kAutomatic, mode == 1);
  Check(d, kSetIncrements, mode == 2);
  Check(d, kSubdivisions, f & kRulerSubdivisions);
  Enable(d, kSubdivisions, mode != 1);
  Check(d, kPlotScale, f & kRulerPlotScale);
  Check(d, kOrigin, f & kRulerUserOrigin);
  Check(d, kLinkModules, f & kRulerLinkModules);
  Check(d, kLinkOrigins, f & kRulerLinkOrigins);
  // This link couples divisions and subdivisions as well as modules, so it is offered whenever one
  // of those pairs can be edited: in mode 2, or in mode 0 with subdivisions on.
  Enable(d, kLinkModules, mode == 2 || (mode == 0 && (f & kRulerSubdivisions)));
  Enable(d, kLinkOrigins, f & kRulerUserOrigin);
  for (std::int16_t item : {kModuleH, kModuleV, kDivisionsH, kDivisionsV}) Field(d, item, mode == 2);
  for (std::int16_t item : {kSubdivisionsH, kSubdivisionsV}) Field(d, item, mode != 1 && (f & kRulerSubdivisions));
  for (std::int16_t item : {kOriginH, kOriginV}) Field(d, item, f & kRulerUserOrigin);
  Check(d, kAllWindows, gEdit.projectFlags & kAllWindowsBit);
  Enable(d, kAllWindows, OtherWindowOfKind());
}

// Writes the numbers into the fields when the dialog opens. With i = 1 the computed items are 42
// and 46, the vertical fields.
void ShowValues(DialogPtr d) {
  const RulerSettings& r = gEdit.now;
  SetDialogNumber(d, kOriginH, &r.origin[0], kValueLength);
  SetDialogNumber(d, kOriginV, &r.origin[1], kValueLength);
  SetDialogNumber(d, kModuleH, &r.module[0], kValueLength);
  SetDialogNumber(d, kModuleV, &r.module[1], kValueLength);
  for (int i = 0; i < 2; ++i) {
    SetDialogNumber(d, static_cast<std::int16_t>(kDivisionsH + 2 * i), &r.divisions[i], kValueShort);
    SetDialogNumber(d, static_cast<std::int16_t>(kSubdivisionsH + 2 * i), &r.subdivisions[i], kValueShort);
  }
}

// Checks one field: 0 stored, else the field keeps the focus.
std::int16_t ReadField(DialogPtr d, std::int16_t item) {
  RulerSettings& r = gEdit.now;
  std::int16_t result = 0;
  switch (item) {
    case kOriginH: case kOriginV: {
      double* v = &r.origin[item == kOriginH ? 0 : 1];
      // Both limits are themselves allowed, and the origin may be negative.
      result = GetDialogLengthInRange(d, item, v, "Origin", -kLargest, kLargest, kValueLength,
                                      kHasLowerBound | kLowerBoundAllowed | kHasUpperBound | kUpperBoundAllowed);
      // With the link on, an accepted value is copied to the other axis and into its field, so the
      // text and gEdit stay in step.
      if (!result && On(kRulerLinkOrigins)) {
        r.origin[item == kOriginH ? 1 : 0] = *v;
        SetDialogNumber(d, item == kOriginH ? kOriginV : kOriginH, v, kValueLength);
      }
      break;
    }
    case kModuleH: case kModuleV: {
      double* v = &r.module[item == kModuleH ? 0 : 1];
      // The module divides the ruler: 0 and below are refused.
      result = GetDialogLengthInRange(d, item, v, "Module", 0, kLargest, kValueLength,
                                      kHasLowerBound | kHasUpperBound | kUpperBoundAllowed);
      if (!result && On(kRulerLinkModules)) {
        r.module[item == kModuleH ? 1 : 0] = *v;
        SetDialogNumber(d, item == kModuleH ? kModuleV : kModuleH, v, kValueLength);
      }
      break;
    }
    case kDivisionsH: case kDivisionsV: case kSubdivisionsH: case kSubdivisionsV: {
      const bool divisions = item == kDivisionsH || item == kDivisionsV;
      // Side 0 is horizontal and 1 vertical; 1 - side below is therefore the other axis.
      const int side = item == kDivisionsH || item == kSubdivisionsH ? 0 : 1;
      std::int16_t* v = divisions ? &r.divisions[side] : &r.subdivisions[side];
      // At least one division is required, while 0 subdivisions are accepted.
      result = GetDialogInteger(d, item, v, divisions ? "Divisions" : "Subdivisions", divisions ? 1 : 0, 32767);
      if (!result && On(kRulerLinkModules)) {
        std::int16_t* other = divisions ? &r.divisions[1 - side] : &r.subdivisions[1 - side];
        *other = *v;
        // From the horizontal field, 40 + 2 * 1 = 42 is the vertical one; from the vertical, 40 +
        // 2 * 0 = 40 leads back.
        SetDialogNumber(d, static_cast<std::int16_t>(divisions ? kDivisionsH + 2 * (1 - side) : kSubdivisionsH + 2 * (1 - side)),
                        other, kValueShort);
      }
      break;
    }
    default:
      break;
  }
  return result;
}

// Decides which fields count, from the flags and not from the controls, so it already answers for
// a new choice before ShowState has shown it. Items that are no fields give false.
bool FieldEditable(std::int16_t item) {
  const int mode = Mode();
  switch (item) {
    case kOriginH: case kOriginV: return On(kRulerUserOrigin);
    case kModuleH: case kModuleV: case kDivisionsH: case kDivisionsV: return mode == 2;
    case kSubdivisionsH: case kSubdivisionsV: return mode != 1 && On(kRulerSubdivisions);
    default: return false;
  }
}

// Every editable field checked; false when one refused its text.
bool ReadAll(DialogPtr d) {
  // Disabled fields are skipped: their text can't hold up OK and their stored values stay. Reading
  // stops at the first refusal; values accepted before it stay in gEdit.now, not in the window.
  for (std::int16_t item : {kOriginH, kOriginV, kModuleH, kModuleV, kDivisionsH, kDivisionsV, kSubdivisionsH, kSubdivisionsV})
    if (FieldEditable(item) && ReadField(d, item) != 0) return false;
  return true;
}

// The slot is cleared before the dialog is ended, so the WM_DESTROY that follows doesn't finish a
// second time. W() must not be used after this.
void Finish(DialogPtr d, std::int16_t item, std::int32_t result) {
  SetDialogResult(FindDialogLevel(d), result);
  gEdit.slot = -1;
  EndDialogOnItem(d, item);
}

// Reads the remaining fields first, so a refused one leaves both the window and the dialog as they
// were. Then the whole edit is stored, the layout is applied, the settings are passed to other
// windows if asked, and the edit is closed last, because the steps before it need the slot.
void Confirm(DialogPtr d) {
  if (!ReadAll(d)) return;
  WindowRecord& w = W();
  const std::uint32_t rulerBits = kRulerLeft | kRulerTop | kRulerRight | kRulerBottom;
  const bool showChanged = (gEdit.axisFlags & kShowRulers) != (gEdit.savedAxisFlags & kShowRulers);
  const bool setChanged = (gEdit.now.flags & rulerBits) != (gEdit.saved.flags & rulerBits);
  w.rulers = gEdit.now;
  w.viewWords[kAxisFlagsWord] = gEdit.axisFlags;
  // A project may have no flags word; the edit then started from 0 and is not written back.
  if (w.project.projectFlags) *w.project.projectFlags = gEdit.projectFlags;
  SetProjectModified(&w);
  // 3 when rulers appear or vanish, or when the set of sides changes while they show; 2 for
  // everything else. Switching the left ruler on while rulers are hidden changes the set but gives
  // 2, as nothing visible moves.
  const std::int16_t how = showChanged || ((gEdit.axisFlags & kShowRulers) && setChanged) ? 3 : 2;
  const std::int16_t slot = gEdit.slot;
  ApplyRulerLayout(slot, how);
  // A change of kind 3 also invalidates the whole drawing area; the caller's port is put back
  // afterwards.
  if (how == 3 && w.window) {
    GrafPtr saved = CurrentPort();
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    SetPort(saved);
  }
  if (gEdit.projectFlags & kAllWindowsBit) {
    // The setting is named by its byte offset inside the window record and its size. The axis
    // flags go first with 0, and the ruler settings follow with the layout code.
    const auto base = reinterpret_cast<std::uintptr_t>(&w);
    PropagateWindowSetting(slot, static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&w.viewWords[kAxisFlagsWord]) - base),
                           sizeof(std::int16_t), 0);
    PropagateWindowSetting(slot, static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&w.rulers) - base),
                           sizeof(RulerSettings), how);
  }
  Finish(d, ok, 1);
}

}  // namespace

void FormatPlotScale(std::int16_t slot, double scale, char* text, std::size_t size) {
  const WindowRecord& w = gWindowRecords[slot];
  // The formatting goes by the global unit format, so the window's own is put in its place for the
  // duration and the earlier one restored at the end. Both branches must reach that last line; a
  // return in between would leave the wrong format current.
  UnitFormat* saved = gCurrentUnitFormat;
  if (w.unitFormat) gCurrentUnitFormat = w.unitFormat;
  if (gCurrentUnitFormat && gCurrentUnitFormat->unitType == 1) {
    std::snprintf(text, size, "1 : %g", scale);
  } else {
    char a[kUnitTextSize], b[kUnitTextSize];
    {
      // Lives just for this block, so the two lengths are formatted under it and nothing after
      // them is.
      const ExactLengths exact;
      // A scale of 48 gives 12 / 48 = 0.25 inches, set against 12. A zero, infinite or NaN scale
      // shows a length of 0 instead of being divided by.
      FormatLength(scale != 0 && std::isfinite(scale) ? 12 / scale : 0, a, 0);
      FormatLength(12, b, 0);
    }
    TrimBlanks(a);
    TrimBlanks(b);
    std::snprintf(text, size, "%s = %s", a, b);
  }
  gCurrentUnitFormat = saved;
}

win32::INT_PTR RulerOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t slot = gCurrentWindow;
      // Without a valid window the dialog ends before an edit is begun, so the slot is not set.
      if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) {
        EndDialogOnItem(dialog, cancel);
        return win32::TRUE;
      }
      gEdit = Edit{};
      gEdit.slot = slot;
      WindowRecord& w = W();
      gEdit.saved = gEdit.now = w.rulers;
      gEdit.savedAxisFlags = gEdit.axisFlags = w.viewWords[kAxisFlagsWord];
      gEdit.savedProjectFlags = gEdit.projectFlags = w.project.projectFlags ? *w.project.projectFlags : 0;
      ShowValues(dialog);
      ShowState(dialog);
      char text[256];
      // Without unit settings the plot scale is shown as 1.
      FormatPlotScale(slot, w.project.unitSettings ? w.project.unitSettings->scale : 1, text, sizeof text);
      SetDialogText(dialog, kPlotScaleText, text);
      // The first editable field in this order gets the selection: module in mode 2, else
      // subdivisions, else origin; with none editable no text is selected.
      for (std::int16_t item : {kModuleH, kSubdivisionsH, kOriginH})
        if (FieldEditable(item)) {
          SelIText(dialog, item, 0, 32767);
          gEdit.focus = item;
          break;
        }
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel: the window was never changed, the edit ends.
      if (gEdit.slot >= 0) Finish(dialog, cancel, 0);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      // Commands sent while the fields are being filled, or after the edit has ended, must not
      // change anything.
      if (gDialogOpening || gEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      RulerSettings& r = gEdit.now;
      auto toggle = [&](std::uint32_t bit) { r.flags ^= bit; };
      switch (item) {
        case ok:
          Confirm(dialog);
          return win32::TRUE;
        case cancel:
          Finish(dialog, cancel, 0);
          return win32::TRUE;
        case kShow: gEdit.axisFlags = static_cast<std::int16_t>(gEdit.axisFlags ^ kShowRulers); break;
        case kLeft: toggle(kRulerLeft); break;
        case kTop: toggle(kRulerTop); break;
        case kRight: toggle(kRulerRight); break;
        case kBottom: toggle(kRulerBottom); break;
        // The radio items set or clear their bit instead of flipping it, so clicking the one
        // already chosen changes nothing.
        case kAbsolute: r.flags &= ~kRulerRelative; break;
        case kRelative: r.flags |= kRulerRelative; break;
        case kWorld: r.flags &= ~kRulerPlane; break;
        case kPlane: r.flags |= kRulerPlane; break;
        case kShowText: toggle(kRulerShowText); break;
        case kUnitMarks: toggle(kRulerUnitMarks); break;
        case kAlignGrid: case kAutomatic: case kSetIncrements:
          // The old mode is cleared before the new one goes in: item 21 gives 21 - 19 = 2, shifted
          // into the mode bits.
          r.flags = (r.flags & ~kRulerModeMask) | (static_cast<std::uint32_t>(item - kAlignGrid) << kRulerModeShift);
          break;
        case kSubdivisions: toggle(kRulerSubdivisions); break;
        case kPlotScale: toggle(kRulerPlotScale); break;
        case kOrigin: toggle(kRulerUserOrigin); break;
        case kLinkModules: toggle(kRulerLinkModules); break;
        case kLinkOrigins: toggle(kRulerLinkOrigins); break;
        case kAllWindows: gEdit.projectFlags ^= kAllWindowsBit; break;
        // FieldEditable is asked first, so a field that loses the focus because a click has just
        // disabled it is not checked. Reading a field changes no flag, so this path returns
        // without ShowState.
        default:
          // A field checked when the focus leaves it.
          if (code == win32::EN_KILLFOCUS && FieldEditable(item) && ReadField(dialog, item) != 0)
            SelIText(dialog, item, 0, 32767);
          return win32::TRUE;
      }
      ShowState(dialog);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

std::int16_t RulerOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
    DrawDialogTitleRule(d);
    DrawDialogGroupBox(d, kGroupBox, kGroupTitle);
  });
}
