/*
 * Runs three nested modal dialogs: the list of a window's lights with its ambient light, the
 * parameters of one light, and the glow of that light. The dialogs write straight into the
 * window's live records and keep copies from their opening, so OK has little to store while
 * Cancel, or a window destroyed early, copies the old values back. A filter draws and tracks the
 * mouse, and a dialog procedure handles the commands. The state of an open dialog lies in one
 * global struct per dialog, and its finishing function must mark that struct closed before it ends
 * the dialog. The parameters dialog opens on the list's current light and sets gEditedLight, which
 * the glow dialog needs.
 */
#include "tools/views/lightdialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/dialogrunner.h"
#include "base/errorlatch.h"
#include "base/listpalettes.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "display/lights.h"
#include "display/modes.h"
#include "files/openproject.h"
#include "kernel/kernel.h"
#include "model/journalmark.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/undo.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "render/defaultscene.h"
#include "render/displaydriver.h"
#include "render/hooks.h"
#include "render/kernellights.h"
#include "toolbox/dialogending.h"
#include "toolbox/colorpicker.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/materials/optionsdialogs.h"
#include "tools/materials/stylelistdialogs.h"
#include "tools/materials/stylepreviews.h"
#include "tools/views/sundialogs.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"
#include "ui/slider.h"
#include "ui/stylepalettes.h"
#include "views/objectdraw.h"

namespace {

constexpr std::int16_t kLightsNew = 4;
constexpr std::int16_t kLightsDelete = 5;
constexpr std::int16_t kLightsEdit = 6;
constexpr std::int16_t kLightsTop = 7;
constexpr std::int16_t kLightsBottom = 8;
constexpr std::int16_t kLightsSort = 9;
constexpr std::int16_t kLightsList = 11;
constexpr std::int16_t kLightsClear = 12;
constexpr std::int16_t kLightsCopy = 13;
constexpr std::int16_t kLightsAmbient = 19;
constexpr std::int16_t kLightsLoad = 10;
constexpr std::int16_t kLightsImportBits = 32;  // the lights of another project
constexpr std::int16_t kLightsAmbientSlider = 14;
constexpr std::int16_t kLightsAmbientSwatch = 17;
constexpr std::int16_t kLightParameters = 3005;
constexpr std::int16_t kLightsUndoName = 170;  // "Lights" in the operation names

// State of the open lights dialog. A slot of -1 means that no dialog is open. The slot is set
// early in WM_INITDIALOG but opened only at its end, so a failure in between releases what was
// made without restoring from a half-taken backup.
struct LightsEdit {
  std::int16_t slot = -1;
  NamedList* backup = nullptr;
  std::int16_t savedSun = -1;
  // The three ambient colour values as raw bits: they are copied in and out with memcpy and not
  // read as integers here.
  std::int32_t savedAmbient[3] = {0, 0, 0};
  float savedLevel = 0;
  // Set by an import from another project; it makes OK redraw the project's windows whatever their
  // display mode.
  bool projectLightsLoaded = false;
  SliderControl* ambient = nullptr;  // 0 to 100 percent, in step with the field
  ControlHandle bar = nullptr;       // scrolls the list, at its right
  JournalMark mark;                  // the journal before the dialog's step
  bool opened = false;               // the backup, the settings and the mark are taken
};
LightsEdit gLightsEdit;

// The slot is not checked here, so a caller must know that it is 0 or more. The filter and the
// procedure test it before they come this way.
WindowRecord& LightsWindow() { return gWindowRecords[gLightsEdit.slot]; }
NamedList* Lights() { return LightsWindow().lights; }
// Null when the window has no light settings; the callers then treat the list as having no sun.
std::int16_t* SunIndex() { return LightsWindow().lightSettings ? &LightsWindow().lightSettings->sunLight : nullptr; }

// An index counts as a light when it is in range (lastIndex is inclusive), is live in the list and
// does not carry the deleted flag. The range test stands first because the other two look up the
// record. A null list and index -1 both give false, so callers can pass what a search returned.
bool LightLive(NamedList* list, std::int16_t i) {
  return list && i >= 0 && i <= list->lastIndex && NamedItemIsLive(list, i) && !(LightAt(list, i)->flags & kLightDeleted);
}

// The -1 leaves the check mark alone, as LpCheck's -1 leaves the enabled state alone; 0 enables
// the item and 255 greys it.
void LightsEnable(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, -1, on ? 0 : 255); }

// The light's symbol goes from the views with it.
void RemoveLight(NamedList* list, std::int16_t light) {
  // Done while the record still stands undeleted, so the views are told of the light as they drew
  // it.
  if (gLightsEdit.slot >= 0) InvalidateLightInViews(gLightsEdit.slot, LightAt(list, light), light);
  MarkLightDeleted(LightAt(list, light));
  RelinkNamedItem(list, light, -1, kRelinkUnlinkFirst);
  // Read after the unlinking, so that the light just removed is not picked again when it was the
  // first. If the current light was another one and still lives, it stays current.
  if (list->currentItem == light || !LightLive(list, list->currentItem)) list->currentItem = list->firstItem;
}

// The backup, the slider and the scroll bar given back: the dialog holds nothing more.
void ReleaseLights() {
  // Also runs when the opening failed half-way, so the backup and the scroll bar may still be null
  // here.
  if (gLightsEdit.backup) DisposeLightList(&gLightsEdit.backup);
  DisposeSliderControl(&gLightsEdit.ambient);
  if (gLightsEdit.bar) DisposeControl(gLightsEdit.bar);
  gLightsEdit.bar = nullptr;
  // From here on WM_DESTROY, WM_COMMAND and the filter's drawing and mouse branches find no open
  // dialog and leave the window records alone.
  gLightsEdit.slot = -1;
  gLightsEdit.opened = false;
}

// The release comes before the end of the dialog. Ending it brings WM_DESTROY, which takes the
// lights back while the slot is still set, and that would undo an accepted OK.
void FinishLights(DialogPtr d, std::int16_t item, std::int32_t result) {
  ReleaseLights();
  SetDialogResult(FindDialogLevel(d), result);
  EndDialogOnItem(d, item);
}

// Cancel: the lights, the sun and the ambient light as the dialog found them, and the
// dialog's step gone from the journal. What the dialog changed was drawn in the views as
// it went: they show the old lights again.
void TakeBackLights() {
  if (!gLightsEdit.opened) return;
  WindowRecord& w = LightsWindow();
  NamedList* list = w.lights;
  const NamedList* old = gLightsEdit.backup;
  if (list && old) {
    // The sizes and ends are compared first, so memcmp runs only on lists of equal length: a
    // lastIndex of 4 compares 5 records. An empty list has lastIndex -1 and skips the byte
    // comparison. With no difference found the views are left undisturbed.
    const bool changed =
        list->lastIndex != old->lastIndex || list->firstItem != old->firstItem || list->lastItem != old->lastItem ||
        (list->lastIndex >= 0 &&
         std::memcmp(list->items, old->items, static_cast<std::size_t>(list->lastIndex + 1) * list->itemSize) != 0);
    // Invalidated twice on purpose: here with the edited lights, so that their symbols go, and
    // after the copy with the old lights, so that theirs come back where they were.
    if (changed) InvalidateLightsInViews(gLightsEdit.slot);
    CopyNamedList(gLightsEdit.backup, list);
    if (changed) InvalidateLightsInViews(gLightsEdit.slot);
  }
  // Goes back to the mark taken before RecordUndoStep, which drops the step this dialog recorded.
  ReturnToJournalMark(gLightsEdit.mark, false);
  if (w.lightSettings) {
    w.lightSettings->sunLight = gLightsEdit.savedSun;
    std::memcpy(w.lightSettings->values, gLightsEdit.savedAmbient, sizeof gLightsEdit.savedAmbient);
    w.lightSettings->level = gLightsEdit.savedLevel;
  }
}

// The value is copied first: string-list texts share one buffer.
void ShowLightsMessage(std::int16_t index, const char* value) {
  char name[256] = {};
  // A null value, as messages 3 to 6 pass, becomes an empty text, so snprintf has a string to work
  // with. The zeroed buffer and the size less one keep a long text terminated.
  std::strncpy(name, value ? value : "", sizeof name - 1);
  char format[256] = {};
  std::strncpy(format, GetIndCString(3041, index), sizeof format - 1);
  char text[512];
  std::snprintf(text, sizeof text, format, name);
  SetAlertText(text);
  ShowAlert(172, 0);
}

void DrawLightsList(DialogPtr d) {
  Rect r{};
  GetDialogItemRect(d, kLightsList, &r);
  // Drawn over itself the current row's inversion would undo its text: the list starts blank.
  Rect inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  EraseRect(&inside);
  // A row partly below the list stays inside it.
  RgnHandle clip = NewRgn();
  // The port's clip is kept and put back after the rows, since the controls and swatches drawn
  // later lie outside the list.
  if (clip) GetClip(clip);
  ClipRect(&inside);
  DrawLightList(d, &r, 0, gLightsEdit.bar);
  if (clip) SetClip(clip), win32::DeleteObject(clip);
  // The frame comes last, with the old clip back: the rectangle used for clipping leaves out the
  // one-pixel border where the frame is drawn.
  FrameRect(&r);
}

// The scroll bar's range follows the list: its maximum the rows that do not fit.
void SyncLightsScroll(DialogPtr d) {
  if (!gLightsEdit.bar || gLightsEdit.slot < 0) return;
  Rect r{};
  GetDialogItemRect(d, kLightsList, &r);
  NamedList* list = Lights();
  const std::int32_t count = list ? CountNamedItems(list) : 0;
  // With 12 lights and 8 visible rows the maximum is 4, so the last scroll position shows rows 4
  // to 11. With 5 lights the difference is negative and the clamp gives 0: nothing to scroll.
  const auto maximum = static_cast<std::int16_t>(std::clamp<std::int32_t>(count - VisibleListRows(r), 0, 32767));
  SetControlMaximum(gLightsEdit.bar, maximum);
  // After a removal the old position may lie beyond the new end; it is pulled back so that the
  // list does not start past its last full page.
  if (GetControlValue(gLightsEdit.bar) > maximum) SetControlValue(gLightsEdit.bar, maximum);
}

// Scrolls the list so that the current light's row shows.
void ScrollToCurrentLight(DialogPtr d) {
  // Call SyncLightsScroll first when the list has changed: the new position is capped by the bar's
  // maximum, and an old maximum would keep a light added at the end out of sight.
  if (!gLightsEdit.bar || gLightsEdit.slot < 0) return;
  NamedList* list = Lights();
  const std::int16_t row = list ? FindNamedItemPosition(list, list->currentItem) : -1;
  if (row < 0) return;
  Rect r{};
  GetDialogItemRect(d, kLightsList, &r);
  const std::int32_t rows = std::max<std::int32_t>(1, TrackingListRows(r));
  const std::int16_t first = GetControlValue(gLightsEdit.bar);
  if (row >= first && row < first + rows) return;
  // Moves no further than needed. With 8 rows and the list at 0, row 10 gives 10 - 8 + 1 = 3,
  // which puts it on the last line; with the list at 5, row 2 gives 2, which puts it on the first.
  const auto value = static_cast<std::int16_t>(row < first ? row : row - rows + 1);
  SetControlValue(gLightsEdit.bar, std::min(value, GetControlMaximum(gLightsEdit.bar)));
}

// The list drawn again at once, as a click in it is seen at once.
void RedrawLightsList(DialogPtr d) {
  // The scroll range is brought up to date before the drawing, because the rows are drawn from the
  // bar's position.
  SyncLightsScroll(d);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  DrawLightsList(d);
  SetPort(saved);
}

// The ambient level shown in the field and the slider.
void ShowLightsAmbientLevel(DialogPtr d, double percent, bool field) {
  // field is false when the percentage was just read from the field, so that the user's own text
  // is not rewritten. The slider is kept within 0 to 100: a level of 150 percent stands in the
  // field and the record while the slider shows 100.
  if (field) SetDialogNumber(d, kLightsAmbient, &percent, kValueReal);
  if (SliderControl* s = gLightsEdit.ambient) {
    const auto shown = static_cast<std::int32_t>(std::clamp(RoundToInteger<long>(percent), 0L, 100L));
    if (s->intValue != shown) {
      s->intValue = shown;
      DrawSliderControl(d, s);
    }
  }
}

// Writes the percentage to the field and, as a fraction, to the window's settings: 35 becomes a
// level of 0.35. The slider itself already stands at the new value, so ShowLightsAmbientLevel is
// not needed.
void LightsAmbientSliderMoved(DialogPtr d, SliderControl* s) {
  const double percent = SliderValue(s);
  SetDialogNumber(d, kLightsAmbient, &percent, kValueReal);
  if (gLightsEdit.slot >= 0 && LightsWindow().lightSettings)
    LightsWindow().lightSettings->level = static_cast<float>(percent * 0.01);
}

// The arrows scroll the list a row, the page parts a list less one row; it follows at once.
void ScrollLightsList(ControlHandle bar, std::int16_t part) {
  // TrackControl hands over the bar and the part, not the dialog, so the dialog is found as the
  // bar's parent window.
  DialogPtr d = win32::GetParent(bar);
  Rect list{};
  GetDialogItemRect(d, kLightsList, &list);
  // A page is one row less than the list shows, so one row stays in view as a guide: 8 rows step
  // by 7. The step is at least 1 even in a very low list. A negative answer from StepListScrollBar
  // means no redraw.
  if (StepListScrollBar(bar, part, std::max<std::int32_t>(1, TrackingListRows(list) - 1)) >= 0) RedrawLightsList(d);
}

// The left and top edges belong to the item, the right and bottom edges do not, so items that
// touch do not both claim a point.
bool LightDialogItemHit(DialogPtr d, std::int16_t item, Point p) {
  Rect r{};
  GetDialogItemRect(d, item, &r);
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// A colour swatch clicked: the colour picker ("Edit Color") on its three 0..1
// reals (stored byte-wise, as packed records hold them); true when changed.
bool EditLightSwatchColour(DialogPtr d, void* rgb, std::int16_t item) {
  unsigned char prompt[256] = {};
  const char* text = GetIndCString(1040, 117);
  // GetColor takes a Pascal string: the first byte holds the length, which limits the text to 255
  // bytes.
  prompt[0] = static_cast<unsigned char>(std::min<std::size_t>(std::strlen(text), 255));
  std::memcpy(prompt + 1, text, prompt[0]);
  float colour[3];
  std::memcpy(colour, rgb, sizeof colour);
  // The picker works with 16-bit components, so 1.0 becomes 65535. Values outside 0 to 1 are
  // clamped first; a component of 1.4 opens the picker as full intensity.
  const RGBColor in{ClampToInteger<std::uint16_t>(std::clamp(colour[0], 0.0f, 1.0f) * 65535),
                    ClampToInteger<std::uint16_t>(std::clamp(colour[1], 0.0f, 1.0f) * 65535),
                    ClampToInteger<std::uint16_t>(std::clamp(colour[2], 0.0f, 1.0f) * 65535)};
  RGBColor out{};
  // On Cancel nothing is written back, so the stored colour keeps its exact value, even one
  // outside 0 to 1.
  if (!GetColor(Point{-1, -1}, prompt, &in, &out)) return false;
  colour[0] = out.red / 65535.0f;
  colour[1] = out.green / 65535.0f;
  colour[2] = out.blue / 65535.0f;
  std::memcpy(rgb, colour, sizeof colour);
  InvalidateDialogItem(d, item);
  return true;
}

}  // namespace

// Called after each change to the list or its current light. The Top and Bottom commands use the
// current light without a test of their own, so these states are what keeps them from running on
// an empty list or a light already at that end.
void UpdateLightsDialogButtons(WindowRecord* window, DialogPtr d) {
  NamedList* list = window ? window->lights : nullptr;
  const std::int16_t count = list ? CountNamedItems(list) : 0;
  const std::int16_t current = list ? list->currentItem : -1;
  const bool has = LightLive(list, current);
  LightsEnable(d, kLightsDelete, has);
  LightsEnable(d, kLightsEdit, has);
  LightsEnable(d, kLightsCopy, has);
  LightsEnable(d, kLightsTop, has && count > 1 && list->firstItem != current);
  LightsEnable(d, kLightsBottom, has && count > 1 && list->lastItem != current);
  LightsEnable(d, kLightsSort, count > 1);
  LightsEnable(d, kLightsClear, count > 0);
}

// WM_INITDIALOG takes the backup and the settings, builds the controls and records the undo step.
// WM_COMMAND edits the window's own list, and WM_DESTROY restores it if neither OK nor Cancel has
// ended the dialog.
win32::INT_PTR LightsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t slot = gCurrentWindow;
      if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !gWindowRecords[slot].lights) {
        FinishLights(dialog, cancel, 0);
        return win32::TRUE;
      }
      gLightsEdit = LightsEdit{};
      gLightsEdit.slot = slot;
      WindowRecord& w = LightsWindow();
      // The backup must exist before a command can touch the list, since Cancel has no other
      // source for the old lights. If it cannot be made, the dialog closes at once.
      if (NewLightList(&gLightsEdit.backup) != 0 || CopyNamedList(w.lights, gLightsEdit.backup) != 0) {
        FinishLights(dialog, cancel, 0);
        return win32::TRUE;
      }
      if (w.lightSettings) {
        gLightsEdit.savedSun = w.lightSettings->sunLight;
        std::memcpy(gLightsEdit.savedAmbient, w.lightSettings->values, sizeof gLightsEdit.savedAmbient);
        gLightsEdit.savedLevel = w.lightSettings->level;
      }
      // The settings hold the level as a fraction and the dialog shows percent: 0.25 appears as
      // 25. A window without settings shows 0 and gets a disabled slider.
      const double ambient = w.lightSettings ? w.lightSettings->level * 100.0 : 0;
      SetDialogNumber(dialog, kLightsAmbient, &ambient, kValueReal);
      const std::int32_t least = 0, most = 100;
      const auto percent = static_cast<std::int32_t>(std::clamp(RoundToInteger<long>(ambient), 0L, 100L));
      gLightsEdit.ambient = NewSliderControl(dialog, kLightsAmbientSlider, kSliderInteger, &least, &most, &percent,
                                             nullptr, nullptr, nullptr, LightsAmbientSliderMoved, w.lightSettings ? 1 : 0);
      if (!gLightsEdit.ambient) {
        FinishLights(dialog, cancel, 0);
        return win32::TRUE;
      }
      Rect list{};
      GetDialogItemRect(dialog, kLightsList, &list);
      // The bar takes the last 16 pixels inside the list's rectangle. The filter leaves the same
      // 16 pixels out when it looks for a clicked row, so the two numbers must change together.
      const Rect bar{static_cast<std::int16_t>(list.right - 16), list.top, list.right, list.bottom};
      // Made with an empty range; SyncLightsScroll then sets the real maximum. A missing bar is no
      // failure: the code that uses it tests for null and the list is shown from its first row.
      gLightsEdit.bar = NewControl(dialog, &bar, nullptr, true, 0, 0, 0, scrollBarProc, 0);
      SyncLightsScroll(dialog);
      ScrollToCurrentLight(dialog);
      // The mark has to precede RecordUndoStep. Cancel returns to this mark, and a mark taken
      // later would leave the dialog's step in the journal.
      gLightsEdit.mark = MarkJournal(slot);
      // The step carries its own name, so that Undo and Redo name the step they take.
      SetUndoNameForTool(slot, static_cast<std::int16_t>(-kLightsUndoName));
      RecordUndoStep(slot, kStepLights, 0);
      gLightsEdit.opened = true;
      UpdateLightsDialogButtons(&w, dialog);
      SelIText(dialog, kLightsAmbient, 0, 32767);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (the memory guard's end, a quit, the
      // modal loop ending under it): ended as Cancel ends it, nothing held.
      if (gLightsEdit.slot >= 0) {
        TakeBackLights();
        ReleaseLights();
      }
      return win32::FALSE;
    case win32::WM_COMMAND: {
      // Commands that come while the dialog is still being set up, or after it was released, are
      // taken and ignored.
      if (gDialogOpening || gLightsEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      WindowRecord& w = LightsWindow();
      NamedList* list = w.lights;
      std::int16_t* sun = SunIndex();
      // A case that ends with break goes on to the button update and the list redraw below the
      // switch. A case that returns leaves both as they are.
      switch (item) {
        case ok: {
          double ambient = 0;
          // Read again here because OK can come while the field still has the focus. If no value
          // can be stored, the text is selected and the dialog stays open.
          if (GetDialogRealG(dialog, kLightsAmbient, &ambient, "Value", -1e30) != kFieldStored) {
            SelIText(dialog, kLightsAmbient, 0, 32767);
            return win32::TRUE;
          }
          if (w.lightSettings) w.lightSettings->level = static_cast<float>(ambient * 0.01);
          // Quick paint and surface render shade by the sun; other projects' lights light every view.
          const bool sunChanged = w.lightSettings && w.lightSettings->sunLight != gLightsEdit.savedSun;
          if (((w.displayMode == kDisplayQuickPaint || w.displayMode == kDisplaySurfaceRender) && sunChanged) ||
              gLightsEdit.projectLightsLoaded)
            InvalidateProjectWindows(gLightsEdit.slot, 1, 0, -1);
          SetProjectModified(&w);
          // The undo step was named when the dialog opened, but its menu text appears only now
          // that the step stays. The redo name and the redo journal go together: steps undone
          // earlier no longer fit the changed lights.
          if (w.undoNames) {
            SetUndoMenuText(gLightsEdit.slot, w.undoNames[kUndoName]);
            w.undoNames[kRedoName] = 0;
          }
          ClearRedoJournal();
          FinishLights(dialog, ok, 1);
          return win32::TRUE;
        }
        case cancel:
          TakeBackLights();
          FinishLights(dialog, cancel, 0);
          return win32::TRUE;
        case kLightsNew: {
          // The parameters dialog works on the list's current light, so the one that was current
          // before is kept for going back if the new light is refused.
          const std::int16_t old = list->currentItem;
          const std::int16_t light = AddLightRecord(list, nullptr);
          if (light < 0) break;
          if (RunDialog(kLightParameters) != ok) {
            // The same removal as in RemoveLight but without telling the views: a new light is
            // announced to them only after OK, so a refused one was not drawn there.
            MarkLightDeleted(LightAt(list, light));
            RelinkNamedItem(list, light, -1, kRelinkUnlinkFirst);
            list->currentItem = LightLive(list, old) ? old : list->firstItem;
          } else {
            InvalidateLightInViews(gLightsEdit.slot, nullptr, light);
            SyncLightsScroll(dialog);
            ScrollToCurrentLight(dialog);
          }
          break;
        }
        case kLightsDelete: {
          const std::int16_t light = list->currentItem;
          if (!LightLive(list, light)) break;
          // The light that serves as the sun cannot be deleted; otherwise the settings' sunLight
          // would name a deleted record.
          if (sun && *sun == light) {
            ShowLightsMessage(2, GetIndCString(3000, 2));
            break;
          }
          RemoveLight(list, light);
          break;
        }
        case kLightsEdit:
          // The result is not needed. On OK the parameters dialog tells the views itself, and on
          // Cancel it puts the record back.
          if (LightLive(list, list->currentItem)) RunDialog(kLightParameters);
          break;
        case kLightsTop:
          RelinkNamedItem(list, list->currentItem, list->firstItem, kRelinkBefore | kRelinkUnlinkFirst);
          break;
        case kLightsBottom:
          RelinkNamedItem(list, list->currentItem, list->lastItem, kRelinkAfter | kRelinkUnlinkFirst);
          break;
        case kLightsSort:
          SortNamedList(list);
          break;
        case kLightsClear:
          // Walks the records by index rather than in list order, because RemoveLight unlinks them
          // as the loop goes. The sun's light is kept, so Clear can leave one light behind.
          for (std::int16_t i = 0; i <= list->lastIndex; ++i)
            if (LightLive(list, i) && !(sun && *sun == i)) RemoveLight(list, i);
          break;
        case kLightsLoad:
          // Another project's lights and ambient light; Cancel still gives the old ones back.
          if (ImportProjectSettings(gLightsEdit.slot, kLightsImportBits)) {
            gLightsEdit.projectLightsLoaded = true;
            if (w.lightSettings) ShowLightsAmbientLevel(dialog, w.lightSettings->level * 100.0, true);
          }
          // Outside the test above, so the swatch is drawn again whether or not the import brought
          // anything.
          InvalidateDialogItem(dialog, kLightsAmbientSwatch);
          break;
        case kLightsAmbient: {
          // The field also sends notifications while the user types. The value is read when the
          // focus leaves, so half-typed numbers are not refused.
          if (win32::HIWORD(wParam) != win32::EN_KILLFOCUS) return win32::TRUE;
          double percent = 0;
          if (GetDialogRealG(dialog, kLightsAmbient, &percent, "Value", -1e30) != kFieldStored) {
            SelIText(dialog, kLightsAmbient, 0, 32767);
            return win32::TRUE;
          }
          // The level goes into the settings as soon as the field is left, so an import or the
          // swatch later works on current values. OK and Cancel then find it in the record.
          if (w.lightSettings) w.lightSettings->level = static_cast<float>(percent * 0.01);
          ShowLightsAmbientLevel(dialog, percent, false);
          return win32::TRUE;
        }
        case kLightsCopy: {
          const std::int16_t source = list->currentItem;
          if (!LightLive(list, source)) break;
          char name[kNamedItemNameSize] = {};
          std::memcpy(name, NamedItemAt(list, source)->name, strnlen(NamedItemAt(list, source)->name, kNamedItemNameSize - 1));
          // MakeCopyName changes the name in place, and the loop repeats it until no light in the
          // list has the result. Copying the same light twice therefore gives two different names.
          do MakeCopyName(name);
          while (NamedItemExists(list, name) != 0);
          const std::int16_t copy = AddLightRecord(list, name);
          if (copy < 0) break;
          // Both records are looked up by index after AddLightRecord, so no record pointer is held
          // across a call that enlarges the list.
          CopyLightParameters(LightAt(list, source), LightAt(list, copy));
          InvalidateLightInViews(gLightsEdit.slot, nullptr, copy);
          SyncLightsScroll(dialog);
          ScrollToCurrentLight(dialog);
          break;
        }
        default:
          return win32::TRUE;
      }
      UpdateLightsDialogButtons(&w, dialog);
      RedrawLightsList(dialog);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Returns nonzero for an event dealt with here and sets item to -1, which stands for no dialog
// item. Mouse clicks are tried on the slider, the swatch, the scroll bar and then the rows; a
// click on none of them returns 0 and is left to the dialog.
std::int16_t LightsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt)
    return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      DrawDialogTitleRule(d);
      // An update can still arrive after ReleaseLights, and the window's record must not be looked
      // up with slot -1.
      if (gLightsEdit.slot < 0) return;
      DrawLightsList(d);
      if (const LightListSettings* settings = LightsWindow().lightSettings)
        DrawColourSwatch(d, settings->values, kLightsAmbientSwatch, 1);
      DrawSliderControl(d, gLightsEdit.ambient);
    });
  if (event->what != mouseDown || gLightsEdit.slot < 0) return 0;
  const Point p = DialogEventPoint(dialog, event);
  if (TrackSliderControl(dialog, gLightsEdit.ambient, p)) {
    if (item) *item = -1;
    return 1;
  }
  if (LightListSettings* settings = LightsWindow().lightSettings;
      settings && LightDialogItemHit(dialog, kLightsAmbientSwatch, p)) {
    EditLightSwatchColour(dialog, settings->values, kLightsAmbientSwatch);
    if (item) *item = -1;
    return 1;
  }
  Rect r{};
  GetDialogItemRect(dialog, kLightsList, &r);
  if (ControlHandle control = nullptr;
      gLightsEdit.bar && FindControl(p, dialog, &control) && control == gLightsEdit.bar) {
    const std::int16_t before = GetControlValue(control);
    TrackControl(control, p, ScrollLightsList);
    // Compared after the tracking, so a change of position that ScrollLightsList did not draw
    // still reaches the list.
    if (GetControlValue(control) != before) RedrawLightsList(dialog);
    if (item) *item = -1;
    return 1;
  }
  // The rightmost 16 pixels belong to the scroll bar, not to the rows.
  if (p.h < r.left || p.h >= r.right - 16 || p.v < r.top || p.v >= r.bottom) return 0;
  NamedList* list = Lights();
  const std::int16_t first = gLightsEdit.bar ? GetControlValue(gLightsEdit.bar) : 0;
  // The rows lie as the list draws them, below its header, from the first one shown.
  std::int16_t row = -1;
  for (std::int16_t k = 0; list && k <= list->lastIndex && row < 0; ++k) {
    const Rect cell = LightCellRect(r, k, 0);
    // An empty cell rectangle marks the first row with no room left, so the search ends there.
    if (cell.bottom <= cell.top) break;
    if (p.v >= cell.top && p.v < cell.bottom) row = k;
  }
  // The clicked row is counted from the first one shown: with the bar at 3, a click on the third
  // visible row (2) means position 5. A click below the last light or on the header finds no live
  // light and changes nothing.
  const std::int16_t light = row < 0 ? -1 : NamedItemAtPosition(list, static_cast<std::int16_t>(first + row));
  if (LightLive(list, light)) {
    list->currentItem = light;
    const std::int16_t column = LightListColumn(p.h, r.left, r.right);
    // A click in column 2 just selects the light. In the other columns it selects the light and
    // also passes the click to ApplyLightColumnClick, which gets the sun index because a click may
    // concern it.
    if (column != 2) ApplyLightColumnClick(list, SunIndex(), light, column, false, gLightsEdit.slot);
    UpdateLightsDialogButtons(&LightsWindow(), dialog);
    RedrawLightsList(dialog);
  }
  if (item) *item = -1;
  return 1;
}

// ---- Light Parameters ----

LightRecord* gEditedLight = nullptr;

namespace {

// Item numbers of the parameters dialog. OK checks the fields by walking from kLpName (4) through
// kLpInner (57), so a new editable field has to lie in that range. The location and the centre of
// interest take three items in a row, one per coordinate, and the code counts on that order.
constexpr std::int16_t kLpName = 4;
constexpr std::int16_t kLpIntensity = 5;
constexpr std::int16_t kLpLocation = 6;    // 6, 7, 8
constexpr std::int16_t kLpInterest = 12;   // 12, 13, 14
constexpr std::int16_t kLpRadius = 18;
constexpr std::int16_t kLpShining = 25;
constexpr std::int16_t kLpMapResolution = 27;
constexpr std::int16_t kLpShadows = 31;
constexpr std::int16_t kLpLocked = 33;
constexpr std::int16_t kLpGhosted = 34;
constexpr std::int16_t kLpVisible = 35;
constexpr std::int16_t kLpSunPosition = 46;
constexpr std::int16_t kLpUseSun = 47;
constexpr std::int16_t kLpTypeTitle = 55;
constexpr std::int16_t kLpOuter = 56;
constexpr std::int16_t kLpInner = 57;
constexpr std::int16_t kLpOuterSlider = 61;
constexpr std::int16_t kLpInnerSlider = 62;
constexpr std::int16_t kLpGlow = 63;
constexpr std::int32_t kLpAlwaysClearRendering = 0x800;  // project flag
constexpr std::int16_t kLpGlowOptions = 64;
constexpr std::int16_t kLpSwatch = 22;
constexpr std::int16_t kLpQualityTitle = 28;
constexpr std::int16_t kLpSoftness = 29;
constexpr std::int16_t kLpLimitTitle = 32;
constexpr std::int16_t kLpPreviewPane = 36;
constexpr std::int16_t kLpPreviewTitle = 39;
constexpr std::int16_t kLpFallOffTitle = 60;
constexpr std::int16_t kLpTypeSlot = 1;
constexpr std::int16_t kLpShadowSlot = 2;
constexpr std::int16_t kLpQualitySlot = 3;
constexpr std::int16_t kLpLimitSlot = 4;
constexpr std::int16_t kLpFallOffSlot = 5;
constexpr std::int16_t kLpPreviewSlot = 6;
constexpr std::uint32_t kLpGhostedBit = 0x10;
constexpr std::uint32_t kLpLockedBit = 0x20;
constexpr double kLpPi = 3.14159265358979323846;
constexpr double kLpDegree = kLpPi / 180;

// State of the open parameters dialog. The slot is -1 while it is closed. saved and savedSun are
// what Cancel gives back; index tells this light from others in the name check and when it is
// compared with the sun.
struct LightParametersEdit {
  std::int16_t slot = -1;
  LightRecord saved{};
  std::int16_t savedSun = -1;
  std::int16_t index = -1;
  SliderControl* softness = nullptr;
  SliderControl* outer = nullptr;
  SliderControl* inner = nullptr;
  std::int16_t previewObject = 3;  // menu 810: Sphere, Cylinder, Cube, Plane
  // The preview's own kernel light and glow, its 96 x 96 image rectangle, and the
  // item a click asked for while a pass ran.
  LiLight* kernelLight = nullptr;
  LiPrimitive* glowPrimitive = nullptr;
  LiState* glowState = nullptr;
  Rect preview{};
  bool previewOpen = false;
  DialogPtr dialog = nullptr;
  // True during a render pass. The pass lets the dialog handle events through its hooks, so an
  // update could ask for another pass inside the first; RenderLightPreview returns at once when
  // this is set.
  bool rendering = false;
  std::int16_t deferredItem = -1;
  ShownFieldTexts shown;  // what the fields were given, so untouched ones stand as they are
  // The field the focus just left and what its check answered, for a click that took the focus.
  std::int16_t leftField = -1;
  // The check's answer: 0 for unchanged, 1 for changed, negative for refused. A nonzero answer
  // holds back the click that would turn the sun on.
  std::int16_t leftResult = 0;
};
LightParametersEdit gLpEdit;

// The hard-shadow bit keeps its value while shadows are off, so both bits must be tested.
bool LpSoftShadows(const LightRecord* l) { return (l->flags & kLightShadows) && !(l->flags & kLightHardShadows); }
bool LpAnglesActive(const LightRecord* l) { return l->type == kConeLight && !(l->flags & kLightUseSun); }

// Whether the pop-up titled by item may be used now.
bool LpPopupActive(std::int16_t title) {
  // The pop-ups depend on one another through the record: the map limit, for instance, needs soft
  // shadows and a distant light. Both drawing and choosing ask here, so a greyed pop-up cannot be
  // changed.
  const LightRecord* l = gEditedLight;
  if (!l) return false;
  switch (title) {
    case kLpTypeTitle: return !(l->flags & kLightUseSun);
    case kLpShadows: return (l->flags & kLightShadows) != 0;
    case kLpQualityTitle: return LpSoftShadows(l);
    case kLpLimitTitle: return LpSoftShadows(l) && l->type == kDistantLight;
    case kLpFallOffTitle: return l->type != kDistantLight;
    case kLpPreviewTitle: return true;
    default: return false;
  }
}

struct LpPopupEntry {
  std::int16_t slot, menu, title;
};
// One table serves installing, drawing and hit testing. A new pop-up needs an entry here and a
// case in LpPopupActive, LpPopupItem and ChooseLightParametersPopup.
constexpr LpPopupEntry kLpPopups[] = {{kLpTypeSlot, 401, kLpTypeTitle},        {kLpShadowSlot, 407, kLpShadows},
                                      {kLpQualitySlot, 402, kLpQualityTitle},  {kLpLimitSlot, 404, kLpLimitTitle},
                                      {kLpFallOffSlot, 403, kLpFallOffTitle},  {kLpPreviewSlot, 810, kLpPreviewTitle}};

// The menu item a pop-up shows for the edited light.
std::int16_t LpPopupItem(std::int16_t title) {
  // gEditedLight is not tested here; DrawLightPopups and the filter do that before they call. Menu
  // items count from 1 and the stored values from 0, hence the added 1.
  const LightRecord* l = gEditedLight;
  switch (title) {
    case kLpTypeTitle: return static_cast<std::int16_t>(l->type + 1);
    case kLpShadows: return (l->flags & kLightHardShadows) ? 2 : 1;
    case kLpQualityTitle: return static_cast<std::int16_t>(l->shadowQuality + 1);
    // The limit is kept in the flags from bit 10 up. A stored 2 is 0x800 in the flags; shifted
    // down and raised by 1 it shows item 3. ChooseLightParametersPopup packs the choice the same
    // way in reverse.
    case kLpLimitTitle: return static_cast<std::int16_t>(((l->flags & kLightMapLimit) >> 10) + 1);
    case kLpFallOffTitle: return static_cast<std::int16_t>(l->fallOff + 1);
    default: return gLpEdit.previewObject;
  }
}

void DrawLightPopups(DialogPtr d) {
  if (!gEditedLight) return;
  for (const LpPopupEntry& e : kLpPopups)
    DrawDialogPopup(d, e.slot, LpPopupItem(e.title), LpPopupActive(e.title) ? 0 : -1);
}

// Slider states follow the light; a changed state redraws the slider.
void SetLpSliderState(DialogPtr d, SliderControl* s, bool on) {
  // The redraw is asked for only on a real change, because ShowLightStates calls this after nearly
  // every command.
  if (!s || (s->enabled != 0) == on) return;
  s->enabled = on ? 1 : 0;
  InvalidateDialogItem(d, static_cast<std::int16_t>(s == gLpEdit.softness ? kLpSoftness
                                                    : s == gLpEdit.outer  ? kLpOuterSlider
                                                                          : kLpInnerSlider));
}

void SetLpSliderValue(DialogPtr d, SliderControl* s, double degrees) {
  if (!s) return;
  // The slider shows whole degrees while the record keeps the exact angle: 22.4 degrees sets the
  // slider to 22 and leaves the light at 22.4. An equal value is not drawn again.
  const auto v = static_cast<std::int32_t>(RoundToInteger<long>(degrees));
  if (s->intValue == v) return;
  s->intValue = v;
  DrawSliderControl(d, s);
}

// The one rule for which fields can be typed in. It decides what is enabled, what is checked on
// leaving a field and what OK checks. A light that uses the sun locks its position and angles; a
// point light has a radius but no centre of interest, and just a cone has angles.
bool LpEditable(std::int16_t item) {
  const LightRecord* l = gEditedLight;
  if (!l) return false;
  const bool sun = (l->flags & kLightUseSun) != 0;
  if (item >= kLpLocation && item <= kLpLocation + 2) return !sun;
  if (item >= kLpInterest && item <= kLpInterest + 2) return !sun && l->type != kPointLight;
  if (item == kLpRadius) return !sun && l->type == kPointLight;
  if (item == kLpOuter || item == kLpInner) return !sun && l->type == kConeLight;
  if (item == kLpMapResolution) return LpSoftShadows(l);
  return item == kLpName || item == kLpIntensity;
}

void LpCheck(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, on ? 1 : 0, -1); }
void LpEnable(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, -1, on ? 0 : 255); }

// Derives the checks, the enabled fields, the sliders and the pop-ups from the record. A command
// therefore has just to change the record and call this, without knowing which other items depend
// on it.
void ShowLightStates(DialogPtr d) {
  const LightRecord* l = gEditedLight;
  for (std::int16_t item : {kLpName, kLpIntensity, kLpLocation, std::int16_t(kLpLocation + 1), std::int16_t(kLpLocation + 2),
                            kLpInterest, std::int16_t(kLpInterest + 1), std::int16_t(kLpInterest + 2), kLpRadius,
                            kLpMapResolution, kLpOuter, kLpInner}) {
    if (LpEditable(item))
      EnableDialogField(d, item);
    else
      DisableDialogField(d, item);
  }
  LpCheck(d, kLpShining, l->flags & kLightShining);
  LpCheck(d, kLpVisible, l->flags & kLightVisible);
  LpCheck(d, kLpLocked, l->flags & kLpLockedBit);
  LpCheck(d, kLpGhosted, l->flags & kLpGhostedBit);
  // Ghosting is offered for a visible light; the command that hides a light also clears its
  // ghosted bit.
  LpEnable(d, kLpGhosted, l->flags & kLightVisible);
  LpCheck(d, kLpShadows, l->flags & kLightShadows);
  LpCheck(d, kLpUseSun, l->flags & kLightUseSun);
  LpCheck(d, kLpGlow, l->flags & kLightGlow);
  LpEnable(d, kLpSunPosition, l->flags & kLightUseSun);
  // A distant light has no glow, and neither has one placed by the sun; the options button further
  // needs the glow to be on.
  const bool glowAllowed = l->type != kDistantLight && !(l->flags & kLightUseSun);
  LpEnable(d, kLpGlow, glowAllowed);
  LpEnable(d, kLpGlowOptions, glowAllowed && (l->flags & kLightGlow));
  SetLpSliderState(d, gLpEdit.softness, LpSoftShadows(l));
  SetLpSliderState(d, gLpEdit.outer, LpAnglesActive(l));
  SetLpSliderState(d, gLpEdit.inner, LpAnglesActive(l));
  DrawLightPopups(d);
}

void ShowLightPositions(DialogPtr d) {
  const LightRecord* l = gEditedLight;
  // The record is packed: its doubles are copied out before their address is taken.
  for (int k = 0; k < 3; ++k) {
    double location = 0, interest = 0;
    std::memcpy(&location, reinterpret_cast<const char*>(l->location) + k * sizeof(double), sizeof location);
    std::memcpy(&interest, reinterpret_cast<const char*>(l->centreOfInterest) + k * sizeof(double), sizeof interest);
    SetDialogNumber(d, static_cast<std::int16_t>(kLpLocation + k), &location, kValueLength);
    SetDialogNumber(d, static_cast<std::int16_t>(kLpInterest + k), &interest, kValueLength);
    // The text is remembered straight after it is written, so that ValidateLightField can tell an
    // untouched field from an edited one. A field written without this would count as edited and
    // be read back at its shown precision.
    RememberFieldText(d, static_cast<std::int16_t>(kLpLocation + k), &gLpEdit.shown);
    RememberFieldText(d, static_cast<std::int16_t>(kLpInterest + k), &gLpEdit.shown);
  }
}

void ShowLightAngles(DialogPtr d) {
  const double outer = gEditedLight->outerAngle, inner = gEditedLight->innerAngle;
  SetDialogNumber(d, kLpOuter, &outer, kValueAngle);
  SetDialogNumber(d, kLpInner, &inner, kValueAngle);
  RememberFieldText(d, kLpOuter, &gLpEdit.shown);
  RememberFieldText(d, kLpInner, &gLpEdit.shown);
  // The record holds radians and the sliders degrees: about 0.7854 divided by kLpDegree gives 45.
  SetLpSliderValue(d, gLpEdit.outer, outer / kLpDegree);
  SetLpSliderValue(d, gLpEdit.inner, inner / kLpDegree);
}

// Shows the record's value after an entry was refused. Coordinates and angles are rewritten as a
// group. The name has no branch, since a refused name is left for the user to correct.
void ShowLightFieldValue(DialogPtr d, std::int16_t item) {
  const LightRecord* l = gEditedLight;
  if ((item >= kLpLocation && item <= kLpLocation + 2) || (item >= kLpInterest && item <= kLpInterest + 2)) {
    ShowLightPositions(d);
  } else if (item == kLpOuter || item == kLpInner) {
    ShowLightAngles(d);
  } else if (item == kLpIntensity || item == kLpRadius || item == kLpMapResolution) {
    const double value = item == kLpIntensity ? l->intensity : item == kLpRadius ? l->radius : l->mapResolution;
    SetDialogNumber(d, item, &value, item == kLpRadius ? kValueLength : kValueReal);
    RememberFieldText(d, item, &gLpEdit.shown);
  }
}

void ShowLightFields(DialogPtr d) {
  const LightRecord* l = gEditedLight;
  SetDialogText(d, kLpName, l->header.name);
  const double intensity = l->intensity, radius = l->radius, map = l->mapResolution;
  SetDialogNumber(d, kLpIntensity, &intensity, kValueReal);
  SetDialogNumber(d, kLpRadius, &radius, kValueLength);
  SetDialogNumber(d, kLpMapResolution, &map, kValueReal);
  for (std::int16_t item : {kLpName, kLpIntensity, kLpRadius, kLpMapResolution}) RememberFieldText(d, item, &gLpEdit.shown);
  ShowLightPositions(d);
  ShowLightAngles(d);
}

// Reached from OK, Cancel and a failed opening. The preview is taken down only if it was opened,
// and the hooks go first, so that no render poll calls into a dialog whose kernel objects are
// deleted.
void FinishLightParameters(DialogPtr d, std::int16_t item, std::int32_t result) {
  if (gLpEdit.previewOpen) {
    InstallRenderDialogHooks(nullptr, nullptr);
    LiDeleteLight(gLpEdit.kernelLight);
    LiDeletePrimitive(gLpEdit.glowPrimitive);
    LiDeleteState(gLpEdit.glowState);
    gLpEdit.kernelLight = nullptr;
    gLpEdit.glowPrimitive = nullptr;
    gLpEdit.glowState = nullptr;
    // Matches the PushPreviewWorld in OpenLightPreview.
    PopPreviewWorld(0);
    gLpEdit.previewOpen = false;
  }
  gLpEdit.dialog = nullptr;
  RemoveDialogPopups(d);
  DisposeSliderControl(&gLpEdit.softness);
  DisposeSliderControl(&gLpEdit.outer);
  DisposeSliderControl(&gLpEdit.inner);
  SetDialogResult(FindDialogLevel(d), result);
  // The preview used the kernel; a project that asks for it gets its rendering
  // memory back at once, without asking or redrawing.
  const std::int16_t slot = gLpEdit.slot;
  if (slot >= 0 && gWindowRecords && slot < gWindowSlotCount) {
    const std::int32_t* projectFlags = gWindowRecords[slot].project.projectFlags;
    if (projectFlags && (*projectFlags & kLpAlwaysClearRendering)) ClearRenderingMemory(slot, 0, 0);
  }
  // Both are cleared before the dialog is ended: WM_DESTROY cancels while they are set, and would
  // otherwise put the old light back after an OK. The slot was needed just above to clear the
  // rendering memory.
  gLpEdit.slot = -1;
  gEditedLight = nullptr;
  EndDialogOnItem(d, item);
}

// Cancel: the light and the sun as the dialog found them.
void CancelLightParameters(DialogPtr d) {
  *gEditedLight = gLpEdit.saved;
  // The record and the sun are restored before FinishLightParameters, which forgets both
  // gEditedLight and the slot. The callers have already tested the two.
  WindowRecord& w = gWindowRecords[gLpEdit.slot];
  if (w.lightSettings) w.lightSettings->sunLight = gLpEdit.savedSun;
  FinishLightParameters(d, cancel, 0);
}

// Two points closer than 1e-6 on all three axes count as one. A distant or cone light takes its
// direction from the two points, so they must not coincide.
bool LpCoincident(const LightRecord* l) {
  for (int k = 0; k < 3; ++k)
    if (std::fabs(l->location[k] - l->centreOfInterest[k]) > 1e-6) return false;
  return true;
}

// A change the preview shows: it is rendered again, from the top, at the next update;
// a pass running now stops and starts again.
void MarkLightPreviewStale(DialogPtr d) {
  // Bit 0 asks for a new image. A stop row of -2 makes the next pass start at row 0 instead of
  // going on, and the interrupt value 1 stops a pass now running. Before the dialog has opened its
  // preview nothing is invalidated.
  gPreviewPass.stale |= 1;
  gPreviewStopRow = -2;
  gPreviewInterrupt = 1;
  if (d && gLpEdit.previewOpen) InvalidateDialogItem(d, kLpPreviewPane);
}

// Declared ahead because ValidateLightField, outside the unnamed namespace, calls it before its
// definition.
std::int16_t CheckLightFieldValue(DialogPtr dialog, LightRecord* light, std::int16_t item);

}  // namespace

std::int16_t ValidateLightField(DialogPtr dialog, LightRecord* light, std::int16_t item) {
  // A field left as the dialog showed it keeps the light's own value: read back at the
  // field's precision it would move the light to the display grid.
  if (FieldTextAsShown(dialog, item, gLpEdit.shown)) return 0;
  const std::int16_t result = CheckLightFieldValue(dialog, light, item);
  // A value accepted becomes the new text to compare with, even when it equals the old one, so
  // leaving the field a second time does not check it again.
  if (result >= 0) RememberFieldText(dialog, item, &gLpEdit.shown);
  // A refused value gives way to the light's own: leaving the field again passes, and the
  // other field of a pair can be changed first.
  if (result < 0 && light == gEditedLight && item != kLpName) ShowLightFieldValue(dialog, item);
  // Names and positions leave the preview alone: it uses fixed positions.
  const bool shown = item == kLpIntensity || item == kLpRadius || item == kLpMapResolution || item == kLpOuter ||
                     item == kLpInner;
  if (result == 1 && shown) MarkLightPreviewStale(dialog);
  return result;
}

namespace {

std::int16_t CheckLightFieldValue(DialogPtr dialog, LightRecord* light, std::int16_t item) {
  // A field that is not editable now counts as unchanged, whatever text it shows.
  if (!light || !LpEditable(item)) return 0;
  NamedList* list = gLpEdit.slot >= 0 ? gWindowRecords[gLpEdit.slot].lights : nullptr;
  if (item == kLpName) {
    char name[256] = {};
    GetDialogText(dialog, item, name);
    if (std::strcmp(name, light->header.name) == 0) return 0;
    // An empty name is refused, and so is one that CheckNewItemName objects to; the light's own
    // index goes along so that the check knows which light is being named.
    if (!name[0] || !list || CheckNewItemName(list, 3000, 2, gLpEdit.index, name) != 0) return -1;
    // The whole name field is cleared first, so a shorter name leaves no bytes of the old one
    // behind. The lights dialog compares whole records byte by byte on Cancel.
    std::memset(light->header.name, 0, kNamedItemNameSize);
    std::memcpy(light->header.name, name, strnlen(name, kNamedItemNameSize - 1));
    return 1;
  }
  if ((item >= kLpLocation && item <= kLpLocation + 2) || (item >= kLpInterest && item <= kLpInterest + 2)) {
    const bool location = item <= kLpLocation + 2;
    // Finds the coordinate by its item: item 13 is the second value of the centre of interest, one
    // double past its start. It is read and written with memcpy because the packed record need not
    // align its doubles.
    char* field = location ? reinterpret_cast<char*>(light->location) + (item - kLpLocation) * sizeof(double)
                           : reinterpret_cast<char*>(light->centreOfInterest) + (item - kLpInterest) * sizeof(double);
    double old = 0;
    std::memcpy(&old, field, sizeof old);
    double v = old;
    char label[256] = {};
    std::strncpy(label, GetIndCString(1040, 215), sizeof label - 1);
    if (GetDialogLengthInRange(dialog, item, &v, label, 0, 0, kValueLength, 0) != kFieldStored) return -1;
    std::memcpy(field, &v, sizeof v);
    // The new coordinate is already in the record, because LpCoincident looks there. If the two
    // points now meet, the old value goes back into both the record and the field. A point light
    // has no direction and is not tested.
    if (light->type != kPointLight && LpCoincident(light)) {
      std::memcpy(field, &old, sizeof old);
      ShowLightsMessage(4, nullptr);
      SetDialogNumber(dialog, item, &old, kValueLength);
      RememberFieldText(dialog, item, &gLpEdit.shown);
      return -1;
    }
    return std::fabs(v - old) > 1e-6 ? 1 : 0;
  }
  if (item == kLpIntensity) {
    double v = light->intensity;
    if (GetDialogRealG(dialog, item, &v, "Value", -1e30) != kFieldStored) return -1;
    // Compared before the value is stored. A difference up to 1e-6 returns 0 and does not send the
    // preview to be rendered again.
    const bool changed = std::fabs(v - light->intensity) > 1e-6;
    light->intensity = static_cast<float>(v);
    return changed ? 1 : 0;
  }
  if (item == kLpRadius || item == kLpMapResolution) {
    double v = item == kLpRadius ? light->radius : light->mapResolution;
    const std::int16_t read = item == kLpRadius ? GetDialogLengthAbove(dialog, item, &v, "Value", 0)
                                                : GetDialogRealAbove(dialog, item, &v, "Value", 0);
    if (read != kFieldStored) return -1;
    const float old = item == kLpRadius ? light->radius : light->mapResolution;
    const bool changed = std::fabs(v - old) > 1e-6;
    if (item == kLpRadius)
      light->radius = static_cast<float>(v);
    else
      light->mapResolution = static_cast<float>(v);
    return changed ? 1 : 0;
  }
  if (item == kLpOuter || item == kLpInner) {
    double v = item == kLpOuter ? light->outerAngle : light->innerAngle;
    if (GetDialogAngleAbove(dialog, item, &v, "Value", 0, 0) != kFieldStored) return -1;
    // 180 degrees is allowed; the small margin keeps it from being refused through rounding in the
    // conversion to radians.
    if (v > kLpPi + 1e-9) {
      ShowLightsMessage(6, nullptr);
      return -1;
    }
    // The pair must satisfy inner <= outer <= 2 * inner. From outer 40 and inner 30 degrees,
    // typing outer 20 pulls inner down to 20, but outer 70 is refused because it exceeds 60.
    // Typing inner 50 raises outer to 50, and inner 15 is refused because it is below 20.
    double outer = light->outerAngle, inner = light->innerAngle;
    if (item == kLpOuter) {
      outer = v;
      if (outer < inner)
        inner = outer;
      else if (outer > 2 * inner + 1e-6) {
        ShowLightsMessage(5, nullptr);
        return -1;
      }
    } else {
      inner = v;
      if (inner > outer)
        outer = inner;
      else if (inner < outer / 2 - 1e-6) {
        ShowLightsMessage(5, nullptr);
        return -1;
      }
    }
    const bool changed = std::fabs(outer - light->outerAngle) > 1e-6 || std::fabs(inner - light->innerAngle) > 1e-6;
    light->outerAngle = static_cast<float>(outer);
    light->innerAngle = static_cast<float>(inner);
    // Shows both angles, since the one not typed may have been moved along.
    ShowLightAngles(dialog);
    return changed ? 1 : 0;
  }
  return 0;
}

}  // namespace

// Sets the kernel's global scene settings for the preview: background, fixed camera, image size,
// options and driver. They are shared with other rendering, so RenderLightPreview sets them again
// at the start of a pass.
void SetUpLightPreview(std::int16_t size, std::int16_t left, std::int16_t top) {
  LiSetForeground(gEmptyForeground);
  if (gPlainBackground) {
    const float black[3] = {0, 0, 0};
    LiSetBackgroundParameter(gPlainBackground, "colour", black);
    LiSetBackground(gPlainBackground);
  }
  const float eye[3] = {22.31f, 10, 15}, target[3] = {4, 0, 3}, up[3] = {0, 0, 1};
  LiSetCamera(eye, target, up, 1, 30.0);
  LiSetImageSize(size, size, 1.0, 1.0);
  gImageOriginX = left;
  gImageOriginY = top;
  const float ambient = 0.1f, antialias = 0.3f, contribution = 0.2f;
  const int rays = 3;
  if (gPreviewLights[0]) LiSetLightParameter(gPreviewLights[0], "intensity", &ambient);
  LiSetRenderOption(4, &antialias);
  LiSetRenderOption(3, &contribution);
  LiSetRenderOption(2, &rays);
  LiSetRenderMode(4);
  gDisplayDriver = &gPreviewDriver;
  gPreviewBlockSize = 1;
}

// With redisplayOnly set and an image that is not stale, the stored picture is just shown again.
// Otherwise a pass is run; fresh is handed to the renderer and is 0 when a paused pass goes on.
void RenderLightPreview(LightRecord* light, std::int16_t redisplayOnly, std::int16_t fresh) {
  if (!light) return;
  if (redisplayOnly && !(gPreviewPass.stale & 1)) {
    ShowPreviewWorld(nullptr);
    return;
  }
  if (gLpEdit.rendering) return;
  // The kernel a failed Clear Rendering Memory left down starts again first.
  if (EnsureRenderKernel() != 0) {
    RenderErrorLatch(kLatchReport, 0, 0);
    return;
  }
  // From here on, each way out must clear the flag again, or the preview would not be rendered any
  // more in this dialog.
  gLpEdit.rendering = true;
  const std::int16_t size = static_cast<std::int16_t>(gLpEdit.preview.right - gLpEdit.preview.left);
  SetUpLightPreview(size, gLpEdit.preview.left, gLpEdit.preview.top);
  // The shadow bits speak of the window's kernel light and its map, not of the
  // preview's own light: making that one must not send the window's map to be made again.
  const std::uint32_t shadowBits = light->flags & (kLightShadowValid | kLightShadowComputed);
  UpdateKernelLight(light, &gLpEdit.kernelLight, &gLpEdit.glowPrimitive, &gLpEdit.glowState, 1);
  light->flags = (light->flags & ~(kLightShadowValid | kLightShadowComputed)) | shadowBits;
  // Menu items 1 to 4 become indexes 0 to 3; index 4 of the same array is the floor.
  const std::int16_t object = std::clamp<std::int16_t>(static_cast<std::int16_t>(gLpEdit.previewObject - 1), 0, 3);
  LiPrimitive* shown = gPreviewObjects[object];
  LiPrimitive* floor = gPreviewObjects[4];
  LiLight* lit = gLpEdit.kernelLight;
  if (!shown || !floor || !lit) {
    // Nothing to render with: the pane stays as it is rather than asking again.
    gPreviewPass.stale &= static_cast<std::uint8_t>(~1);
    gLpEdit.rendering = false;
    return;
  }
  // The first entry is the shared preview light, which may be missing. Then used points one entry
  // further and the count is 1, so the kernel sees the edited light alone.
  LiLight* lights[2] = {gPreviewLights[0], lit};
  const int lightCount = gPreviewLights[0] ? 2 : 1;
  LiLight** used = gPreviewLights[0] ? lights : lights + 1;
  if ((light->flags & kLightShadows) && !(light->flags & kLightHardShadows)) {
    // The map sees the preview object alone: the floor only receives.
    LiPrimitive* casters[1] = {shown};
    LiSetRenderPrimitives(casters, 1);
    LiSetLights(1, &lit);
    ComputeLightShadow(lit, 0);
  }
  LiSetPrimitiveState(floor, gLightPreviewState);
  LiSetPrimitiveState(shown, gLightPreviewState);
  // Set after the shadow map, whose making replaced both the scene and the lights with the caster
  // and the one light.
  LiPrimitive* scene[2] = {floor, shown};
  LiSetRenderPrimitives(scene, 2);
  LiSetLights(lightCount, used);
  LiFitHitherYon();
  RenderErrorLatch(kLatchReport, 0, 0);
  RenderErrorLatch(kLatchClear, 0, 0);
  // A paused pass goes on below the row where it stopped: stop row 40 starts at 41. A value of -2
  // or -1 starts at 0. The region is capped at the last row, 95 for a size of 96.
  const int row = gPreviewStopRow >= -1 ? gPreviewStopRow + 1 : 0;
  LiSetRenderRegion(0, size - 1, std::min(row, size - 1), size - 1);
  // Cleared just before the pass; a change or a click during it sets the value that is looked at
  // afterwards.
  gPreviewInterrupt = 0;
  LiRenderImage(fresh ? 1 : 0);
  // The values 0 and 3 count as done and clear the stale bit. After other values the bit stays,
  // and RenderStaleLightPreview asks for a new update. Value 2 alone keeps the stop row, so that
  // pass resumes where it was while the others start from the top.
  if (gPreviewInterrupt == 0 || gPreviewInterrupt == 3) gPreviewPass.stale &= static_cast<std::uint8_t>(~1);
  if (gPreviewInterrupt != 2) gPreviewStopRow = -2;
  gLpEdit.rendering = false;
}

// Called as a hook while a pass runs. It returns 0 to let the pass go on, 1 when a field's new
// value changed the light, and 2 when the click must wait until the pass has stopped.
std::uint8_t LightParametersItemHit(std::int16_t item, std::int16_t act) {
  if (!gEditedLight || item < 1) return 0;
  DialogPtr d = gLpEdit.dialog;
  if (act != 0) {
    // Sent, not posted, so the command has been carried out when the hook returns.
    if (d) win32::SendMessageA(d, win32::WM_COMMAND, static_cast<win32::WPARAM>(item), 0);
    return 0;
  }
  // A field the focus leaves is checked at once, as it would be between passes.
  if (LpEditable(item)) {
    // A field that still has the focus is being typed in and is left unchecked.
    if (!d || win32::GetFocus() == win32::GetDlgItem(d, item)) return 0;
    const std::int16_t checked = ValidateLightField(d, gEditedLight, item);
    if (checked < 0) SelIText(d, item, 0, 32767);
    return checked == 1 ? 1 : 0;
  }
  // Anything else waits for the pass to stop; the partial image is kept.
  gLpEdit.deferredItem = item;
  // The stored item is handed out by RenderStaleLightPreview once the pass has ended.
  return 2;
}

// The sliders keep the same rule as the typed angles but move the partner instead of refusing.
// From outer 40 and inner 30 degrees, outer 70 brings inner to 35, outer 20 brings inner to 20,
// and inner 15 brings outer down to 30.
void LightSliderChanged(DialogPtr dialog, std::int16_t slider, double degrees) {
  LightRecord* l = gEditedLight;
  if (!l) return;
  // Rounded to whole degrees before the conversion, so the field shows the same number as the
  // slider.
  const double v = std::round(degrees) * kLpDegree;
  double outer = l->outerAngle, inner = l->innerAngle;
  if (slider == kLpOuterSlider) {
    outer = v;
    if (outer < inner) inner = outer;
    if (outer > 2 * inner) inner = outer / 2;
  } else if (slider == kLpInnerSlider) {
    inner = v;
    if (inner > outer) outer = inner;
    if (inner < outer / 2) outer = 2 * inner;
  } else {
    return;
  }
  l->outerAngle = static_cast<float>(outer);
  l->innerAngle = static_cast<float>(inner);
  const std::int16_t field = slider == kLpOuterSlider ? kLpOuter : kLpInner;
  if (dialog && win32::GetFocus() != win32::GetDlgItem(dialog, field)) SelIText(dialog, field, 0, 32767);
  ShowLightAngles(dialog);
  MarkLightPreviewStale(dialog);
}

std::int16_t ChooseLightParametersPopup(DialogPtr dialog, std::int16_t title, std::int16_t choice) {
  LightRecord* l = gEditedLight;
  // Refuses a choice of 0 (nothing chosen) and a pop-up that the light's present state does not
  // allow.
  if (!l || choice < 1 || !LpPopupActive(title)) return 0;
  switch (title) {
    case kLpTypeTitle: {
      ChooseLightType(dialog, static_cast<std::int16_t>(choice - 1));
      // ChooseLightType can refuse, so the answer is read from the record. It also brings the
      // dialog and the preview up to date itself, which is why this case does not go on to the
      // common end.
      return l->type == choice - 1 ? 1 : 0;
    }
    case kLpShadows: {
      if (choice > 2) return 0;
      if (choice == 2 && !(l->flags & kLightHardShadows) &&
          win32::GetFocus() == win32::GetDlgItem(dialog, kLpMapResolution)) {
        // The field being left must stand as typed before it turns read-only.
        if (ValidateLightField(dialog, l, kLpMapResolution) != 0) {
          // A changed value holds the choice back just as a refused one does. By then the text is
          // remembered as shown, so making the same choice again finds it untouched and passes.
          SelIText(dialog, kLpMapResolution, 0, 32767);
          return 0;
        }
        SelIText(dialog, kLpName, 0, 32767);
      }
      if (choice == 2)
        l->flags |= kLightHardShadows;
      else
        l->flags &= ~kLightHardShadows;
      break;
    }
    case kLpQualityTitle:
      if (choice > 3) return 0;
      l->shadowQuality = static_cast<std::int16_t>(choice - 1);
      break;
    case kLpLimitTitle:
      if (choice > 3) return 0;
      l->flags = (l->flags & ~kLightMapLimit) | (static_cast<std::uint32_t>(choice - 1) << 10);
      break;
    case kLpFallOffTitle:
      if (choice > 3) return 0;
      l->fallOff = static_cast<std::int16_t>(choice - 1);
      break;
    case kLpPreviewTitle:
      if (choice > 4) return 0;
      gLpEdit.previewObject = choice;
      break;
    default:
      return 0;
  }
  ShowLightStates(dialog);
  MarkLightPreviewStale(dialog);
  return 1;
}

namespace {

void LpSoftnessMoved(DialogPtr d, SliderControl* s) {
  if (gEditedLight) gEditedLight->shadowSoftness = static_cast<float>(SliderValue(s));
  MarkLightPreviewStale(d);
}
void LpOuterMoved(DialogPtr d, SliderControl* s) { LightSliderChanged(d, kLpOuterSlider, SliderValue(s)); }
void LpInnerMoved(DialogPtr d, SliderControl* s) { LightSliderChanged(d, kLpInnerSlider, SliderValue(s)); }

bool MakeLightSliders(DialogPtr d) {
  const LightRecord* l = gEditedLight;
  // A cone needs an angle: the angle sliders stop at 1 degree, as typed angles stop above 0.
  const std::int32_t least = 1, most = 10, half = 180;
  // Softness is clamped to the slider's 1 to 10, so a light with a value outside that range still
  // gets a slider that can show it.
  const auto softness = static_cast<std::int32_t>(std::clamp(RoundToInteger<long>(l->shadowSoftness), 1L, 10L));
  const auto outer = static_cast<std::int32_t>(RoundToInteger<long>(l->outerAngle / kLpDegree));
  const auto inner = static_cast<std::int32_t>(RoundToInteger<long>(l->innerAngle / kLpDegree));
  char label[3][64] = {};
  // Copied one by one because GetIndCString returns its texts in a shared buffer; the three labels
  // must exist side by side.
  for (int k = 0; k < 3; ++k) std::strncpy(label[k], GetIndCString(3040, static_cast<std::int16_t>(k + 2)), 63);
  gLpEdit.softness = NewSliderControl(d, kLpSoftness, kSliderInteger | kSliderLabel1 | kSliderLabel2 | kSliderLabel3,
                                      &least, &most, &softness, label[0], label[1], label[2], LpSoftnessMoved,
                                      LpSoftShadows(l));
  gLpEdit.outer = NewSliderControl(d, kLpOuterSlider, kSliderInteger, &least, &half, &outer, nullptr, nullptr, nullptr,
                                   LpOuterMoved, LpAnglesActive(l));
  gLpEdit.inner = NewSliderControl(d, kLpInnerSlider, kSliderInteger, &least, &half, &inner, nullptr, nullptr, nullptr,
                                   LpInnerMoved, LpAnglesActive(l));
  // If one slider could not be made, the caller closes the dialog, and FinishLightParameters
  // disposes the others.
  return gLpEdit.softness && gLpEdit.outer && gLpEdit.inner;
}

void DrawLightPreviewPane(DialogPtr d, std::int16_t item);

// The 96 x 96 preview centred in its pane, on a preview level of its own, the
// dialog's hooks installed for the preview poll, and a first render due.
void OpenLightPreview(DialogPtr d) {
  Rect pane{};
  GetDialogItemRect(d, kLpPreviewPane, &pane);
  const std::int16_t size = 96;
  // For a pane from 10 to 120 this gives (130 - 96) / 2 = 17, so the image runs from 17 to 113
  // with 7 pixels free on both sides.
  const auto left = static_cast<std::int16_t>((pane.left + pane.right - size) / 2);
  const auto top = static_cast<std::int16_t>((pane.top + pane.bottom - size) / 2);
  gLpEdit.preview = Rect{left, top, static_cast<std::int16_t>(left + size), static_cast<std::int16_t>(top + size)};
  gLpEdit.dialog = d;
  // previewOpen is set right after the push, so that FinishLightParameters knows there is a level
  // to pop.
  PushPreviewWorld(&gLpEdit.preview);
  gLpEdit.previewOpen = true;
  SetDialogUserItem(d, kLpPreviewPane, DrawLightPreviewPane);
  SetUpLightPreview(size, left, top);
  InstallRenderDialogHooks(LightParametersFilter, LightParametersItemHit);
  RenderErrorLatch(kLatchClear, 0, 0);
  // Marks the preview as due without rendering here; the first update event does that, when the
  // dialog is on the screen.
  gPreviewPass.stale |= 1;
  gPreviewStopRow = -2;
  gLpEdit.previewObject = 3;
}

// The light's colour picked from its swatch; the preview follows an accepted one.
void PickLightParametersColour(DialogPtr d) {
  if (EditLightSwatchColour(d, gEditedLight->colour, kLpSwatch)) MarkLightPreviewStale(d);
}

}  // namespace

void ChooseLightType(DialogPtr dialog, std::int16_t type) {
  LightRecord* l = gEditedLight;
  if (!l || type == l->type || (l->flags & kLightUseSun)) return;
  const std::int16_t* sun = gLpEdit.slot >= 0 && gWindowRecords[gLpEdit.slot].lightSettings
                                ? &gWindowRecords[gLpEdit.slot].lightSettings->sunLight
                                : nullptr;
  // The window's sun has to stay a distant light, so another type is refused with a message and
  // the record is left alone.
  if (sun && *sun == gLpEdit.index && type != kDistantLight) {
    ShowLightsMessage(3, nullptr);
    return;
  }
  l->type = type;
  if (type != kPointLight && LpCoincident(l)) {
    // A point light may have its centre of interest at its own location. Turned into a type with a
    // direction, it is made to point straight down: location height 100 gives a centre of interest
    // at height 88.
    l->centreOfInterest[2] -= 12;
    ShowLightPositions(dialog);
  }
  ShowLightStates(dialog);
  DrawDialogPopup(dialog, kLpTypeSlot, static_cast<std::int16_t>(l->type + 1), 0);
  MarkLightPreviewStale(dialog);
}

// Opens on the current light of the current window and edits that record in place. Commands change
// the record and then call ShowLightStates; the preview follows through MarkLightPreviewStale and
// the next update.
win32::INT_PTR LightParametersDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t slot = gCurrentWindow;
      NamedList* list = gWindowRecords && slot >= 0 && slot < gWindowSlotCount ? gWindowRecords[slot].lights : nullptr;
      if (!list || !LightLive(list, list->currentItem)) {
        FinishLightParameters(dialog, cancel, 0);
        return win32::TRUE;
      }
      gLpEdit = LightParametersEdit{};
      gLpEdit.slot = slot;
      gLpEdit.index = list->currentItem;
      // The kernel light, the preview's among them, follows the light's own type in render mode 5.
      gWindowRecords[slot].renderSettings.renderMode = 5;
      // Points at the record in the list itself, so other code sees an edit at once. The copy in
      // saved must be taken before the first change.
      gEditedLight = LightAt(list, list->currentItem);
      gLpEdit.saved = *gEditedLight;
      if (gWindowRecords[slot].lightSettings) gLpEdit.savedSun = gWindowRecords[slot].lightSettings->sunLight;
      // The sliders come before ShowLightFields and ShowLightStates, which set their values and
      // states.
      if (!MakeLightSliders(dialog)) {
        FinishLightParameters(dialog, cancel, 0);
        return win32::TRUE;
      }
      // The preview-object menu comes with the style previews; without it that pop-up is absent.
      for (const LpPopupEntry& e : kLpPopups)
        if (InstallDialogPopup(dialog, e.menu, e.title, e.slot) == 0) FitDialogPopupWidth(dialog, e.slot);
      ShowLightFields(dialog);
      ShowLightStates(dialog);
      OpenLightPreview(dialog);
      SelIText(dialog, kLpName, 0, 32767);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel,
      // the preview's kernel lights and the sliders let go.
      if (gLpEdit.slot >= 0 && gEditedLight && !DialogEndingOnOk(dialog)) CancelLightParameters(dialog);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gDialogOpening || gLpEdit.slot < 0 || !gEditedLight) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      LightRecord* l = gEditedLight;
      // The field left stays known only up to the click that took the focus from it.
      const std::int16_t leftField = gLpEdit.leftField, leftResult = gLpEdit.leftResult;
      if (code != win32::EN_KILLFOCUS && code != win32::EN_SETFOCUS) gLpEdit.leftField = -1;
      switch (item) {
        case ok: {
          // Checks the editable fields in item order, because the focused one may not have been
          // left yet. The first refused value is selected and keeps the dialog open; a changed but
          // valid one does not stop OK.
          for (std::int16_t field = kLpName; field <= kLpInner; ++field)
            if (LpEditable(field) && ValidateLightField(dialog, l, field) < 0) {
              SelIText(dialog, field, 0, 32767);
              return win32::TRUE;
            }
          const LightRecord& s = gLpEdit.saved;
          // These values decide what the shadow map holds. Changing colour, intensity or softness
          // leaves a computed map valid; changing the type, an angle, a position or the map
          // resolution makes it due again.
          bool moved = s.type != l->type || s.innerAngle != l->innerAngle || s.outerAngle != l->outerAngle ||
                       s.mapResolution != l->mapResolution;
          for (int k = 0; k < 3; ++k)
            moved = moved || s.location[k] != l->location[k] || s.centreOfInterest[k] != l->centreOfInterest[k];
          if (gLpEdit.softness) l->shadowSoftness = static_cast<float>(SliderValue(gLpEdit.softness));
          if (moved) l->flags &= ~kLightShadowValid;
          // The symbol where it was and where it is now.
          InvalidateLightInViews(gLpEdit.slot, &s, -1);
          InvalidateLightInViews(gLpEdit.slot, l, -1);
          WindowRecord& w = gWindowRecords[gLpEdit.slot];
          // If the window's sun is no longer a distant light, ValidateSunLight is left to settle
          // which light, if any, serves.
          if (w.lightSettings && w.lightSettings->sunLight == gLpEdit.index && l->type != kDistantLight)
            ValidateSunLight(w.lights, w.lightSettings);
          FinishLightParameters(dialog, ok, 1);
          return win32::TRUE;
        }
        case cancel:
          CancelLightParameters(dialog);
          return win32::TRUE;
        case kLpShining:
          // The check boxes toggle their bit in the record, and ShowLightStates after the switch
          // then draws the check from it.
          l->flags ^= kLightShining;
          MarkLightPreviewStale(dialog);
          break;
        case kLpLocked: l->flags ^= kLpLockedBit; break;
        case kLpGhosted: l->flags ^= kLpGhostedBit; break;
        case kLpVisible:
          l->flags ^= kLightVisible;
          if (!(l->flags & kLightVisible)) l->flags &= ~kLpGhostedBit;
          break;
        case kLpGlow:
          l->flags ^= kLightGlow;
          MarkLightPreviewStale(dialog);
          break;
        case kLpShadows:
          // Shadows off turns the map resolution read-only: a focused one must stand first.
          if ((l->flags & kLightShadows) && win32::GetFocus() == win32::GetDlgItem(dialog, kLpMapResolution)) {
            // A changed value stops the click as well as a refused one. A second click finds the
            // field as shown and goes through.
            if (ValidateLightField(dialog, l, kLpMapResolution) != 0) {
              SelIText(dialog, kLpMapResolution, 0, 32767);
              return win32::TRUE;
            }
            SelIText(dialog, kLpName, 0, 32767);
          }
          l->flags ^= kLightShadows;
          MarkLightPreviewStale(dialog);
          break;
        case kLpUseSun:
          if (!(l->flags & kLightUseSun)) {
            // A position, angle or radius the click took the focus from must stand as it
            // was: one refused or changed holds the click back, and keeps the focus.
            const std::int16_t left = leftField;
            const bool sunTurns = (left >= kLpLocation && left <= kLpLocation + 2) ||
                                  (left >= kLpInterest && left <= kLpInterest + 2) || left == kLpRadius ||
                                  left == kLpOuter || left == kLpInner;
            if (sunTurns && leftResult != 0) {
              // The record's bit has not changed, so the box is shown unchecked again.
              LpCheck(dialog, kLpUseSun, false);
              SelIText(dialog, left, 0, 32767);
              return win32::TRUE;
            }
            l->flags &= ~kLightGlow;
            l->type = kDistantLight;
            DrawDialogPopup(dialog, kLpTypeSlot, 1, 0);
          }
          // Turning the sun off leaves the light distant and without glow; the earlier type and
          // glow bit are not kept, and just Cancel brings them back.
          l->flags ^= kLightUseSun;
          MarkLightPreviewStale(dialog);
          break;
        case kLpGlowOptions:
          // The glow dialog ends as Cancel when OK changed nothing, so 1 here means a real change
          // and a needed render.
          if (RunDialog(8066) == 1) MarkLightPreviewStale(dialog);
          // The hooks are installed again after a nested dialog, whatever its result, so that the
          // preview poll reaches this dialog.
          InstallRenderDialogHooks(LightParametersFilter, LightParametersItemHit);
          break;
        case kLpSunPosition:
          // The light's own sun: site, date and time place it around its centre of
          // interest, so Cancel undoes the change through the light's copy.
          PrepareLightSunDialog(l);
          if (RunDialog(2950) == 1) ShowLightPositions(dialog);
          InstallRenderDialogHooks(LightParametersFilter, LightParametersItemHit);
          break;
        default:
          if (code == win32::EN_KILLFOCUS && LpEditable(item)) {
            gLpEdit.leftField = item;
            // The answer is kept for the command that follows: a click on the sun box takes the
            // focus first, and its own message comes after this one.
            gLpEdit.leftResult = ValidateLightField(dialog, l, item);
            if (gLpEdit.leftResult < 0) SelIText(dialog, item, 0, 32767);
          }
          return win32::TRUE;
      }
      // Reached by the cases that changed the record; focus notifications and held-back clicks
      // return earlier.
      ShowLightStates(dialog);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

namespace {

// A stale preview is rendered at the update: afresh on an erased pane, or on over
// the partial image of a paused pass. A click that waited for the pass acts now.
void RenderStaleLightPreview(DialogPtr d, std::int16_t* item) {
  // Does nothing unless the preview is open, a light is being edited, the image is stale and no
  // pass is running.
  if (!gLpEdit.previewOpen || !gEditedLight || !(gPreviewPass.stale & 1) || gLpEdit.rendering) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  const bool fresh = gPreviewStopRow < -1;
  gImageOriginX = gLpEdit.preview.left;
  gImageOriginY = gLpEdit.preview.top;
  // When a paused pass goes on, the rows already rendered are shown first, and the new ones are
  // added below them.
  if (!fresh) ShowPreviewWorld(nullptr);
  RenderLightPreview(gEditedLight, 0, fresh ? 1 : 0);
  SetPort(saved);
  // Still stale: a pass stopped for a change or a click; the next update goes on.
  if (gPreviewPass.stale & 1) InvalidateDialogItem(d, kLpPreviewPane);
  if (gLpEdit.deferredItem < 0) return;
  // From the filter the waiting item goes back through the item pointer, as if clicked just now.
  // From the pane's own drawing there is no such pointer, so it is posted and handled after the
  // drawing has returned.
  if (item)
    *item = gLpEdit.deferredItem;
  else
    win32::PostMessageA(d, win32::WM_COMMAND, static_cast<win32::WPARAM>(gLpEdit.deferredItem), 0);
  gLpEdit.deferredItem = -1;
}

// The pane's own updates (a changed setting invalidates the pane alone).
void DrawLightPreviewPane(DialogPtr d, std::int16_t) {
  // A finished image is just copied to the pane; a stale one is rendered here, which covers
  // updates that do not come through the filter.
  if (!(gPreviewPass.stale & 1)) {
    gImageOriginX = gLpEdit.preview.left;
    gImageOriginY = gLpEdit.preview.top;
    ShowPreviewWorld(nullptr);
    return;
  }
  RenderStaleLightPreview(d, nullptr);
}

}  // namespace

// Also installed as a render hook, so it can run in the middle of a preview pass. Clicks on
// sliders, the swatch and the pop-ups are handled here and return 1 with item -1; other clicks are
// left to the dialog.
std::int16_t LightParametersFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt) {
    const std::int16_t handled = DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      DrawDialogTitleRule(d);
      if (!gEditedLight) return;
      DrawLightPopups(d);
      DrawColourSwatch(d, gEditedLight->colour, kLpSwatch, 0);
      Rect pane{};
      GetDialogItemRect(d, kLpPreviewPane, &pane);
      FrameRect(&pane);
      for (SliderControl* s : {gLpEdit.softness, gLpEdit.outer, gLpEdit.inner}) DrawSliderControl(d, s);
      // A stale image is not shown here, because RenderStaleLightPreview replaces it right after
      // this drawing.
      if (gLpEdit.previewOpen && !(gPreviewPass.stale & 1)) {
        gImageOriginX = gLpEdit.preview.left;
        gImageOriginY = gLpEdit.preview.top;
        ShowPreviewWorld(nullptr);
      }
    });
      // Update events for other windows pass through the filter too and must not start a pass.
      if (EventWindow(*event) == dialog) RenderStaleLightPreview(dialog, item);
    return handled;
  }
  if (event->what != mouseDown || !gEditedLight) return 0;
  const Point p = DialogEventPoint(dialog, event);
  for (SliderControl* s : {gLpEdit.softness, gLpEdit.outer, gLpEdit.inner})
    if (TrackSliderControl(dialog, s, p)) {
      if (item) *item = -1;
      return 1;
    }
  if (LightDialogItemHit(dialog, kLpSwatch, p)) {
    PickLightParametersColour(dialog);
    if (item) *item = -1;
    return 1;
  }
  for (const LpPopupEntry& e : kLpPopups) {
    if (!DialogPopupHit(dialog, e.slot, p)) continue;
    std::int16_t chosen = 0;
    // A click on a greyed pop-up is still taken but opens no menu. The pop-ups are redrawn after
    // either outcome, since one choice can enable or grey others.
    if (LpPopupActive(e.title) && TrackDialogPopup(dialog, e.slot, LpPopupItem(e.title), p, 0, 1, &chosen) && chosen)
      ChooseLightParametersPopup(dialog, e.title, chosen);
    DrawLightPopups(dialog);
    if (item) *item = -1;
    return 1;
  }
  return 0;
}

// ---- Glow Options ----

namespace {

constexpr std::int16_t kGlowIntensity = 4;
constexpr std::int16_t kGlowRadiusField = 5;
constexpr std::int16_t kGlowRadiusChoice = 8;
constexpr std::int16_t kGlowLightRadius = 11;
constexpr std::int16_t kGlowSlider = 7;
constexpr std::int16_t kGlowFallOffTitle = 9;
constexpr std::int16_t kGlowFallOffSlot = 1;

// State of the open glow dialog. It keeps a copy of the whole light, though Cancel takes from it
// just the glow values and the flags. open goes false before the dialog ends, so that WM_DESTROY
// does not cancel a finished dialog.
struct GlowEdit {
  bool open = false;
  LightRecord saved{};
  SliderControl* slider = nullptr;
  ShownFieldTexts shown;  // an untouched field leaves its value alone
};
GlowEdit gGlowEdit;

void GlowSliderMoved(DialogPtr d, SliderControl* s) {
  GlowSliderChanged(d, ClampToInteger<std::int16_t>(SliderValue(s)));
}

// Two choices share one flag: with kLightGlowRadius set the glow has its own radius and the field
// can be typed in; without it the other choice is marked and the field is disabled. The stored
// glowRadius survives the switch.
void ShowGlowStates(DialogPtr d) {
  const bool own = (gEditedLight->flags & kLightGlowRadius) != 0;
  SetDialogControl(d, kGlowRadiusChoice, own ? 1 : 0, -1);
  SetDialogControl(d, kGlowLightRadius, own ? 0 : 1, -1);
  if (own)
    EnableDialogField(d, kGlowRadiusField);
  else
    DisableDialogField(d, kGlowRadiusField);
}

void FinishGlowOptions(DialogPtr d, std::int16_t item, std::int32_t result) {
  RemoveDialogPopups(d);
  DisposeSliderControl(&gGlowEdit.slider);
  SetDialogResult(FindDialogLevel(d), result);
  gGlowEdit.open = false;
  EndDialogOnItem(d, item);
}

// Cancel: the light's glow as the dialog found it.
void CancelGlowOptions(DialogPtr d) {
  const LightRecord& s = gGlowEdit.saved;
  LightRecord* l = gEditedLight;
  l->glowFallOff = s.glowFallOff;
  l->glowIntensity = s.glowIntensity;
  l->glowRadius = s.glowRadius;
  // The flags go back whole, which returns the glow radius choice with them.
  l->flags = s.flags;
  FinishGlowOptions(d, cancel, 0);
}

}  // namespace

// Stores the field's value in the light and returns 0, or -1 when it was refused. Unlike
// ValidateLightField it does not report a change; OK compares with the saved copy instead.
std::int16_t ValidateGlowField(DialogPtr dialog, std::int16_t item) {
  LightRecord* l = gEditedLight;
  if (!l || FieldTextAsShown(dialog, item, gGlowEdit.shown)) return 0;
  // The radius is read only while the glow has its own; otherwise its text is ignored and the
  // stored radius stays.
  if (item == kGlowRadiusField && (l->flags & kLightGlowRadius)) {
    double v = l->glowRadius;
    if (GetDialogLengthAbove(dialog, item, &v, "Value", 0) != kFieldStored) return -1;
    l->glowRadius = static_cast<float>(v);
    RememberFieldText(dialog, item, &gGlowEdit.shown);
  } else if (item == kGlowIntensity) {
    double v = l->glowIntensity * 100.0;
    if (GetDialogRealAbove(dialog, item, &v, "Value", 0) != kFieldStored) return -1;
    l->glowIntensity = static_cast<float>(v * 0.01);
    RememberFieldText(dialog, item, &gGlowEdit.shown);
    if (SliderControl* s = gGlowEdit.slider) {
      // The slider ends at 100 but the stored value is not cut: 150 percent is kept as 1.5 while
      // the slider stands at 100.
      const auto shown = static_cast<std::int32_t>(std::clamp(RoundToInteger<long>(v), 0L, 100L));
      if (s->intValue != shown) {
        s->intValue = shown;
        DrawSliderControl(dialog, s);
      }
    }
  }
  return 0;
}

void GlowSliderChanged(DialogPtr dialog, std::int16_t percent) {
  if (!gEditedLight) return;
  const std::int16_t shown = percent;
  SetDialogNumber(dialog, kGlowIntensity, &shown, kValueShort);
  // Without this, the text written by the slider would look like typing and be read back when the
  // field is left.
  RememberFieldText(dialog, kGlowIntensity, &gGlowEdit.shown);
  gEditedLight->glowIntensity = static_cast<float>(percent * 0.01);
}

// Works on gEditedLight, so it can run only while the parameters dialog is open; without a light
// it closes at once.
win32::INT_PTR GlowOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      if (!gEditedLight) {
        FinishGlowOptions(dialog, cancel, 0);
        return win32::TRUE;
      }
      gGlowEdit = GlowEdit{};
      gGlowEdit.open = true;
      gGlowEdit.saved = *gEditedLight;
      const std::int32_t least = 0, most = 100;
      const auto percent = static_cast<std::int32_t>(std::clamp(RoundToInteger<long>(gEditedLight->glowIntensity * 100.0), 0L, 100L));
      gGlowEdit.slider = NewSliderControl(dialog, kGlowSlider, kSliderInteger, &least, &most, &percent, nullptr, nullptr,
                                          nullptr, GlowSliderMoved, 1);
      if (!gGlowEdit.slider) {
        FinishGlowOptions(dialog, cancel, 0);
        return win32::TRUE;
      }
      // Menu 406 comes with the style dialogs' resources; without it the pop-up is absent.
      if (InstallDialogPopup(dialog, 406, kGlowFallOffTitle, kGlowFallOffSlot) == 0)
        FitDialogPopupWidth(dialog, kGlowFallOffSlot);
      const double intensity = gEditedLight->glowIntensity * 100.0, radius = gEditedLight->glowRadius;
      SetDialogNumber(dialog, kGlowIntensity, &intensity, kValueReal);
      SetDialogNumber(dialog, kGlowRadiusField, &radius, kValueLength);
      RememberFieldText(dialog, kGlowIntensity, &gGlowEdit.shown);
      RememberFieldText(dialog, kGlowRadiusField, &gGlowEdit.shown);
      // For a cone light the two radius choices get other titles, taken from the string list.
      if (gEditedLight->type == kConeLight) {
        SetDialogItemTitle(dialog, kGlowLightRadius, GetIndCString(3040, 5));
        SetDialogItemTitle(dialog, kGlowRadiusChoice, GetIndCString(3040, 6));
      }
      ShowGlowStates(dialog);
      SelIText(dialog, kGlowIntensity, 0, 32767);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (gGlowEdit.open && gEditedLight && !DialogEndingOnOk(dialog)) CancelGlowOptions(dialog);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gDialogOpening || !gGlowEdit.open || !gEditedLight) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      LightRecord* l = gEditedLight;
      switch (item) {
        case ok: {
          // Both fields are checked, because the one with the focus may not have been left yet. An
          // untouched or disabled one passes with 0.
          for (std::int16_t field : {kGlowIntensity, kGlowRadiusField})
            if (ValidateGlowField(dialog, field) != 0) {
              SelIText(dialog, field, 0, 32767);
              return win32::TRUE;
            }
          const LightRecord& s = gGlowEdit.saved;
          const bool changed = s.glowFallOff != l->glowFallOff || std::fabs(s.glowRadius - l->glowRadius) > 1e-6 ||
                               std::fabs(s.glowIntensity - l->glowIntensity) > 1e-6 || s.flags != l->flags;
          // With no change beyond 1e-6 and the same flags, OK ends the dialog as Cancel does, so
          // the parameters dialog does not render its preview again for nothing.
          FinishGlowOptions(dialog, changed ? ok : cancel, changed ? 1 : 0);
          return win32::TRUE;
        }
        case cancel:
          CancelGlowOptions(dialog);
          return win32::TRUE;
        case kGlowRadiusChoice:
          l->flags |= kLightGlowRadius;
          ShowGlowStates(dialog);
          return win32::TRUE;
        case kGlowLightRadius: {
          if (!(l->flags & kLightGlowRadius)) return win32::TRUE;
          // The field with the focus stands first: the radius typed last is kept.
          std::int16_t focused = 0;
          for (std::int16_t field : {kGlowIntensity, kGlowRadiusField})
            if (win32::GetFocus() == win32::GetDlgItem(dialog, field)) focused = field;
          if (focused && ValidateGlowField(dialog, focused) != 0) {
            SelIText(dialog, focused, 0, 32767);
            return win32::TRUE;
          }
          // Cleared after the check above: ValidateGlowField ignores the radius field once this
          // flag is off, and a radius just typed would be lost.
          l->flags &= ~kLightGlowRadius;
          ShowGlowStates(dialog);
          // Takes the focus to the intensity, since the radius field may have had it and is now
          // disabled.
          SelIText(dialog, kGlowIntensity, 0, 32767);
          return win32::TRUE;
        }
        default:
          // A refused value selects the field's text again, so that it can be corrected at once.
          if (code == win32::EN_KILLFOCUS && (item == kGlowIntensity || item == kGlowRadiusField) &&
              ValidateGlowField(dialog, item) != 0)
            SelIText(dialog, item, 0, 32767);
          return win32::TRUE;
      }
    }
    default:
      return win32::FALSE;
  }
}

// Draws the slider and the fall-off pop-up and tracks clicks on them; a click elsewhere returns 0
// and goes on to the dialog.
std::int16_t GlowOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt)
    return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      DrawDialogTitleRule(d);
      DrawSliderControl(d, gGlowEdit.slider);
      if (gEditedLight) DrawDialogPopup(d, kGlowFallOffSlot, static_cast<std::int16_t>(gEditedLight->glowFallOff + 1), 0);
    });
  if (event->what != mouseDown || !gGlowEdit.open || !gEditedLight) return 0;
  const Point p = DialogEventPoint(dialog, event);
  if (TrackSliderControl(dialog, gGlowEdit.slider, p)) {
    if (item) *item = -1;
    return 1;
  }
  if (!DialogPopupHit(dialog, kGlowFallOffSlot, p)) return 0;
  std::int16_t chosen = 0;
  // Items 1 to 3 are stored as 0 to 2. A menu left without a choice keeps the old fall-off, but
  // the click still counts as handled.
  if (TrackDialogPopup(dialog, kGlowFallOffSlot, static_cast<std::int16_t>(gEditedLight->glowFallOff + 1), p, 0, 1,
                       &chosen) &&
      chosen >= 1 && chosen <= 3)
    gEditedLight->glowFallOff = static_cast<std::int16_t>(chosen - 1);
  if (item) *item = -1;
  return 1;
}
