/*
 * Runs the Lights dialog directly on the current window's light list, with a backup taken at
 * opening that Cancel copies back. LightsDialogProc handles the opening and the buttons,
 * LightsDialogFilter the keys, the drawing and the presses in the list, and both work through
 * gLightsEdit. The opening must come first, since it stores the slot that the other paths test.
 * FinishLights ends the session for OK and Cancel alike and sets the slot to -1.
 */
#include "render/lightdialogs.h"

#include <cstdio>
#include <cstring>

#include "files/stringlists.h"
#include "model/namedlists.h"
#include "model/undo.h"
#include "model/windows.h"
#include "render/lightlist.h"
#include "shell/dialogrunner.h"
#include "shell/docwindows.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/stylepalettes.h"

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
constexpr std::int16_t kLightParameters = 3005;
constexpr std::int16_t kLightsRowHeight = 12;

// Holds what Cancel needs besides the list: the sun's index, the ambient values and the level live
// in the window's light settings, so the list's backup does not cover them.
struct LightsEdit {
  std::int16_t slot = -1;
  NamedList* backup = nullptr;
  std::int16_t savedSun = -1;
  std::int32_t savedAmbient[3] = {0, 0, 0};
  float savedLevel = 0;
  bool projectLightsLoaded = false;
};
LightsEdit gLightsEdit;

// Needs an active session: a slot of -1 would index before the array, so callers test the slot
// first.
WindowRecord& LightsWindow() { return gWindowRecords[gLightsEdit.slot]; }
NamedList* Lights() { return LightsWindow().lights; }
// Null when the window has no light settings; test the pointer before comparing an index with it.
std::int16_t* SunIndex() { return LightsWindow().lightSettings ? &LightsWindow().lightSettings->sunLight : nullptr; }

// The range is checked before the record is read, so an index of -1 answers false. A record
// flagged kLightDeleted counts as gone even where its list item is live.
bool LightLive(NamedList* list, std::int16_t i) {
  return list && i >= 0 && i <= list->lastIndex && NamedItemIsLive(list, i) && !(LightAt(list, i)->flags & kLightDeleted);
}

void LightsEnable(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, -1, on ? 0 : 255); }

// Flags the record and then unlinks it from the order. firstItem is read only after the unlinking,
// because the removed light may have been the first one itself.
void RemoveLight(NamedList* list, std::int16_t light) {
  MarkLightDeleted(LightAt(list, light));
  RelinkNamedItem(list, light, -1, kRelinkUnlinkFirst);
  if (list->currentItem == light || !LightLive(list, list->currentItem)) list->currentItem = list->firstItem;
}

void RedrawLightsList(DialogPtr d) { InvalidateDialogItem(d, kLightsList); }

// The slot is cleared before the dialog ends, so that a command or event arriving later is turned
// away instead of reaching a disposed backup.
void FinishLights(DialogPtr d, std::int16_t item, std::int32_t result) {
  if (gLightsEdit.backup) DisposeLightList(&gLightsEdit.backup);
  SetDialogResult(FindDialogLevel(d), result);
  gLightsEdit.slot = -1;
  EndDialogOnItem(d, item);
}

// The value is copied first: string-list texts share one buffer.
void ShowLightsMessage(std::int16_t index, const char* value) {
  char name[256] = {};
  std::strncpy(name, value ? value : "", sizeof name - 1);
  char format[256] = {};
  std::strncpy(format, GetIndCString(3041, index), sizeof format - 1);
  char text[512];
  // The list's text is itself the format and gets one string argument, so an entry may hold no
  // conversion but a single %s.
  std::snprintf(text, sizeof text, format, name);
  SetAlertText(text);
  ShowAlert(172, 0);
}

void DrawLightsList(DialogPtr d) {
  Rect r{};
  GetDialogItemRect(d, kLightsList, &r);
  DrawLightList(d, &r, 0, nullptr);
  FrameRect(&r);
}

}  // namespace

// Top and Bottom need another light to move past: with one light the count is 1 and both stay off.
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

win32::INT_PTR LightsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      // The window is fixed here; later steps use the stored slot, so a change of gCurrentWindow
      // does not move the session to another list.
      const std::int16_t slot = gCurrentWindow;
      if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !gWindowRecords[slot].lights) {
        FinishLights(dialog, cancel, 0);
        return win32::TRUE;
      }
      gLightsEdit = LightsEdit{};
      gLightsEdit.slot = slot;
      WindowRecord& w = LightsWindow();
      // Without a full backup Cancel could not restore the list, so the dialog closes before
      // anything has changed.
      if (NewLightList(&gLightsEdit.backup) != 0 || CopyNamedList(w.lights, gLightsEdit.backup) != 0) {
        FinishLights(dialog, cancel, 0);
        return win32::TRUE;
      }
      if (w.lightSettings) {
        gLightsEdit.savedSun = w.lightSettings->sunLight;
        std::memcpy(gLightsEdit.savedAmbient, w.lightSettings->values, sizeof gLightsEdit.savedAmbient);
        gLightsEdit.savedLevel = w.lightSettings->level;
      }
      // The level is stored as a fraction and shown as a percentage: 0.25 appears as 25, and OK
      // multiplies by 0.01 again.
      const double ambient = w.lightSettings ? w.lightSettings->level * 100.0 : 0;
      SetDialogNumber(dialog, kLightsAmbient, &ambient, kValueReal);
      // Recorded before the first edit. Cancel discards this step, OK leaves it in place.
      RecordUndoStep(slot, kStepLights, 0);
      UpdateLightsDialogButtons(&w, dialog);
      SelIText(dialog, kLightsAmbient, 0, 32767);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_COMMAND: {
      if (gDialogOpening || gLightsEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      WindowRecord& w = LightsWindow();
      NamedList* list = w.lights;
      std::int16_t* sun = SunIndex();
      switch (item) {
        case ok: {
          double ambient = 0;
          // The buttons have already changed the list itself, so OK has only the ambient level to
          // store. A refused value keeps the dialog open with its field selected.
          if (GetDialogRealG(dialog, kLightsAmbient, &ambient, "Value", -1e30) != kFieldStored) {
            SelIText(dialog, kLightsAmbient, 0, 32767);
            return win32::TRUE;
          }
          if (w.lightSettings) w.lightSettings->level = static_cast<float>(ambient * 0.01);
          SetProjectModified(&w);
          FinishLights(dialog, ok, 1);
          return win32::TRUE;
        }
        case cancel:
          // Source first, then target, the reverse of the copy at opening. FinishLights disposes
          // the backup and so must come after this.
          CopyNamedList(gLightsEdit.backup, list);
          DiscardLastUndoStep(gLightsEdit.slot);
          if (w.lightSettings) {
            w.lightSettings->sunLight = gLightsEdit.savedSun;
            std::memcpy(w.lightSettings->values, gLightsEdit.savedAmbient, sizeof gLightsEdit.savedAmbient);
            w.lightSettings->level = gLightsEdit.savedLevel;
          }
          FinishLights(dialog, cancel, 0);
          return win32::TRUE;
        case kLightsNew: {
          const std::int16_t old = list->currentItem;
          // The light joins the list before Light Parameters opens, because that dialog edits the
          // current light. Any answer but OK takes it out again.
          const std::int16_t light = AddLightRecord(list, nullptr);
          if (light < 0) break;
          if (RunDialog(kLightParameters) != ok) {
            RemoveLight(list, light);
            list->currentItem = LightLive(list, old) ? old : list->firstItem;
          }
          break;
        }
        case kLightsDelete: {
          const std::int16_t light = list->currentItem;
          if (!LightLive(list, light)) break;
          // The sun is kept as an index into this list, which a deletion would leave pointing at a
          // dead light.
          if (sun && *sun == light) {
            ShowLightsMessage(2, GetIndCString(3000, 2));
            break;
          }
          RemoveLight(list, light);
          break;
        }
        case kLightsEdit:
          if (LightLive(list, list->currentItem)) RunDialog(kLightParameters);
          break;
        case kLightsTop:
          // The button is off when the light is already first, which keeps it from being linked
          // before itself.
          RelinkNamedItem(list, list->currentItem, list->firstItem, kRelinkBefore | kRelinkUnlinkFirst);
          break;
        case kLightsBottom:
          RelinkNamedItem(list, list->currentItem, list->lastItem, kRelinkAfter | kRelinkUnlinkFirst);
          break;
        case kLightsSort:
          SortNamedList(list);
          break;
        case kLightsClear:
          // Walks the slots and not the linked order, which RemoveLight alters on the way. With
          // lights 0, 1 and 2 and the sun at 1, only light 1 stays.
          for (std::int16_t i = 0; i <= list->lastIndex; ++i)
            if (LightLive(list, i) && !(sun && *sun == i)) RemoveLight(list, i);
          break;
        case kLightsCopy: {
          const std::int16_t source = list->currentItem;
          if (!LightLive(list, source)) break;
          char name[kNamedItemNameSize] = {};
          std::strncpy(name, NamedItemAt(list, source)->name, kNamedItemNameSize - 1);
          // Runs at least once, since the source's own name is taken, and repeats until no item
          // has the name.
          do MakeCopyName(name);
          while (NamedItemExists(list, name) != 0);
          const std::int16_t copy = AddLightRecord(list, name);
          if (copy < 0) break;
          CopyLightParameters(LightAt(list, source), LightAt(list, copy));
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

std::int16_t LightsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt)
    return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      DrawDialogTitleRule(d);
      if (gLightsEdit.slot >= 0) DrawLightsList(d);
    });
  if (event->what != mouseDown || gLightsEdit.slot < 0) return 0;
  // The press arrives in screen coordinates, so the dialog is made the port for the conversion and
  // the former port is put back.
  Point p = event->where;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  GlobalToLocal(&p);
  SetPort(saved);
  Rect r{};
  GetDialogItemRect(dialog, kLightsList, &r);
  if (p.h < r.left || p.h >= r.right - 16 || p.v < r.top || p.v >= r.bottom) return 0;
  NamedList* list = Lights();
  // A press 30 pixels below the top falls in row 2. The row is a position in the order, not a slot
  // index, so it is looked up before use.
  const std::int16_t row = static_cast<std::int16_t>((p.v - r.top) / kLightsRowHeight);
  const std::int16_t light = NamedItemAtPosition(list, row);
  if (LightLive(list, light)) {
    list->currentItem = light;
    const std::int16_t column = LightListColumn(p.h, r.left, r.right);
    // A press in column 2 only selects the light.
    if (column != 2) ApplyLightColumnClick(list, SunIndex(), light, column, false, gLightsEdit.slot);
    UpdateLightsDialogButtons(&LightsWindow(), dialog);
    RedrawLightsList(dialog);
  }
  // A press inside the list is consumed even where it hits no light; -1 reports no dialog item.
  if (item) *item = -1;
  return 1;
}
