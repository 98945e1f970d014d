// The "Window Redraw Buffers" dialog over the redraw buffers' settings: a dialog of the
// dialog toolkit, so it sits above the views; its entry points are declared in views/redraw.h.
#include "platform/checkedcasts.h"
#include "views/redraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "model/colors.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/rect.h"
#include "toolbox/dialogending.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/regions.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/views/redrawdialog.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "views/drawhelpers.h"

// The "Window Redraw Buffers" dialog.

namespace {

// Item numbers of the dialog's template. They must agree with the resource, since the items are
// reached by these numbers alone.
constexpr std::int16_t kItemActive = 4;
constexpr std::int16_t kItemUpdateScreen = 7;
constexpr std::int16_t kItemInterval = 10;
constexpr std::int16_t kItemMatchDepth = 12;
constexpr std::int16_t kItemFrame = 13;
// OK multiplies by 60: 35791394 * 60 = 2147483640, just under the signed limit of 2147483647.
constexpr double kLongestInterval = 35791394;  // seconds: the ticks still fit 32 bits

// Points at the live settings record, which the check boxes change in place, so Cancel has to copy
// gSettingsAtOpening back. Null means no edit is open; the dialog procedure tests this before it
// touches the settings.
RedrawSettings* gEditedSettings = nullptr;
RedrawSettings gSettingsAtOpening{};

// Falls back to gRedrawDefaults when there is no valid current window or its record carries no
// settings, so the result is never null and the dialog then edits the defaults themselves.
RedrawSettings* CurrentProjectSettings() {
  if (gCurrentWindow >= 0 && gWindowRecords && gCurrentWindow < gWindowSlotCount &&
      gWindowRecords[gCurrentWindow].redrawSettings)
    return gWindowRecords[gCurrentWindow].redrawSettings;
  return &gRedrawDefaults;
}

ItemHandle Item(DialogPtr dialog, std::int16_t item, std::int16_t* kind = nullptr) {
  std::int16_t k = 0;
  ItemHandle handle = nullptr;
  Rect box;
  GetDItem(dialog, item, &k, &handle, &box);
  if (kind) *kind = k;
  return handle;
}

// An item without a handle is skipped, here and in EnableCheck.
void ShowCheck(DialogPtr dialog, std::int16_t item, bool on) {
  if (ItemHandle h = Item(dialog, item)) SetControlValue(static_cast<ControlHandle>(h), on ? 1 : 0);
}

// 255 is the Toolbox's inactive highlight and 0 the normal one; the check mark itself is left as
// it was.
void EnableCheck(DialogPtr dialog, std::int16_t item, bool on) {
  if (ItemHandle h = Item(dialog, item)) HiliteControl(static_cast<ControlHandle>(h), on ? 0 : 255);
}

// The interval field takes typing only while buffers are on and the screen follows.
void SetIntervalEditable(DialogPtr dialog, bool editable, bool select) {
  std::int16_t kind;
  Rect box;
  ItemHandle handle = nullptr;
  GetDItem(dialog, kItemInterval, &kind, &handle, &box);
  // The same handle and box go back in, so just the item type changes between typing field and
  // plain text.
  SetDItem(dialog, kItemInterval, editable ? editText : statText, handle, &box);
  if (editable && select) SelIText(dialog, kItemInterval, 0, 32767);
}

// Brings the three check boxes in line with the flags. The two dependent boxes are greyed while
// buffers are off but still show their own bits, so switching buffers on again brings the earlier
// choice back. The interval field is not touched here; callers follow up with SetIntervalEditable.
void ShowSettings(DialogPtr dialog, const RedrawSettings& s) {
  bool active = s.flags & kRedrawBuffersActive;
  ShowCheck(dialog, kItemActive, active);
  ShowCheck(dialog, kItemUpdateScreen, s.flags & kRedrawUpdateScreen);
  ShowCheck(dialog, kItemMatchDepth, s.flags & kRedrawMatchDepth);
  EnableCheck(dialog, kItemUpdateScreen, active);
  EnableCheck(dialog, kItemMatchDepth, active);
}

// The interval in seconds, checked as the numeric fields check theirs; false after
// the message, with the offending text selected.
bool ReadInterval(DialogPtr dialog, double* seconds) {
  char text[256] = {0};
  win32::GetDlgItemTextA(dialog, kItemInterval, text, sizeof text);
  // A negative index means that no character was refused; otherwise the selection starts at the
  // first bad one and covers its run.
  std::int16_t bad = FindInvalidNumericChar(text);
  if (bad >= 0) {
    SelIText(dialog, kItemInterval, bad, static_cast<std::int16_t>(InvalidRunEnd(text, bad) + 1));
    return false;
  }
  double value = 0;
  const bool finite = ParseNumber(text, &value);
  // Both bounds are exclusive, so 0 is refused. Written as a negated range, the test also turns
  // away a NaN, for which both comparisons are false.
  if (!finite || !(value > 0 && value < kLongestInterval)) {
    unsigned char label[256];
    char name[256];
    GetIndString(label, 1041, 88);
    CopyPascalToC(name, label);
    AlertValueOutOfRange(dialog, name, 0, kLongestInterval, 6, 1 | 4);
    SelIText(dialog, kItemInterval, 0, 32767);
    return false;
  }
  *seconds = value;
  return true;
}

// Every window of the current project's ring, from the current window on.
template <class F>
void ForEachProjectWindow(F f) {
  // Without a valid current window f is not called at all.
  if (gCurrentWindow < 0 || !gWindowRecords || gCurrentWindow >= gWindowSlotCount) return;
  std::int16_t w = gCurrentWindow;
  // The ring normally ends on returning to the current window; a lone window linked to itself gets
  // one call. The count stops a chain that never comes back, and a link out of range ends the walk
  // too. The link is read after f has run, so f must leave nextWindow intact.
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    f(gWindowRecords[w]);
    w = gWindowRecords[w].nextWindow;
    if (w == gCurrentWindow || w < 0 || w >= gWindowSlotCount) break;
  }
}

// Leaves the port set to the window; ApplyChanges saves the port before its walk and restores it
// after. Slots without a window are passed over.
void InvalidateDrawingArea(WindowRecord& w) {
  if (!w.window) return;
  SetPort(w.window);
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
}

// Carries the difference between two settings over to the windows' buffers. XOR leaves the bits
// that changed. A flip of the active bit opens or closes each buffer, and the depth bit is looked
// at only when the active bit stayed the same: going from off to on with a new depth choice takes
// the first branch alone. A depth change while buffers are off touches no window.
void ApplyChanges(const RedrawSettings& now, const RedrawSettings& before) {
  GrafPtr saved;
  GetPort(&saved);
  if ((now.flags ^ before.flags) & kRedrawBuffersActive) {
    bool active = now.flags & kRedrawBuffersActive;
    ForEachProjectWindow([&](WindowRecord& w) {
      if (active) {
        OpenRedrawBuffer(&w, w.redrawBuffer);
        InvalidateDrawingArea(w);
      } else {
        CloseRedrawBuffer(w.redrawBuffer);
      }
    });
  } else if (((now.flags ^ before.flags) & kRedrawMatchDepth) && (now.flags & kRedrawBuffersActive)) {
    ForEachProjectWindow([&](WindowRecord& w) {
      ReopenRedrawBuffer(&w, w.redrawBuffer);
      InvalidateDrawingArea(w);
    });
  }
  // The port is a window here, so it is made current again only if that window still exists.
  if (saved && win32::IsWindow(saved)) SetPort(saved);
}

// The pointer is cleared before the dialog is ended, so a WM_DESTROY that follows finds no open
// edit and does not roll the settings back after OK.
void EndWith(DialogPtr dialog, std::int16_t item, std::int32_t result) {
  SetDialogResult(FindDialogLevel(dialog), result);
  gEditedSettings = nullptr;
  EndDialogOnItem(dialog, item);
}

// The flags are already in the live record from Toggle; what remains is the interval and the
// effect on the windows. A refused interval returns early and leaves the dialog open with the edit
// still running.
void Confirm(DialogPtr dialog) {
  RedrawSettings& s = *gEditedSettings;
  // The interval is read under the same condition that makes its field editable; otherwise the
  // stored one stays.
  if ((s.flags & kRedrawBuffersActive) && (s.flags & kRedrawUpdateScreen)) {
    double seconds;
    if (!ReadInterval(dialog, &seconds)) return;
    // Stored in whole ticks, 60 to the second: 0.5 s gives 30, while 0.01 s gives 0.6, floors to 0
    // and is raised to 1 so that the interval never becomes zero.
    double ticks = std::floor(seconds * 60);
    s.interval = ticks <= 0 ? 1 : ClampToInteger<std::int32_t>(ticks);
  }
  if (gCurrentWindow >= 0 && gWindowRecords && gCurrentWindow < gWindowSlotCount)
    SetProjectModified(&gWindowRecords[gCurrentWindow]);
  ApplyChanges(s, gSettingsAtOpening);
  EndWith(dialog, ok, 1);
}

// Flips the bit in the live settings at once, but no buffer is opened or closed until Confirm
// compares them with the copy taken at opening.
void Toggle(DialogPtr dialog, std::int16_t item) {
  RedrawSettings& s = *gEditedSettings;
  std::int16_t bit = item == kItemActive ? kRedrawBuffersActive
                                         : (item == kItemUpdateScreen ? kRedrawUpdateScreen : kRedrawMatchDepth);
  s.flags = static_cast<std::int16_t>(s.flags ^ bit);
  ShowSettings(dialog, s);
  bool active = s.flags & kRedrawBuffersActive, follows = s.flags & kRedrawUpdateScreen;
  // With the screen update off the field is already plain text, so the active box has nothing to
  // change in it.
  if (item == kItemActive && follows) SetIntervalEditable(dialog, active, active);
  if (item == kItemUpdateScreen) SetIntervalEditable(dialog, follows && active, follows && active);
}

}  // namespace

win32::INT_PTR RedrawBuffersDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                       win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      gEditedSettings = CurrentProjectSettings();
      // The copy must be taken before any box can be clicked: it serves both as Cancel's restore
      // value and as the "before" of ApplyChanges.
      gSettingsAtOpening = *gEditedSettings;
      const RedrawSettings& s = *gEditedSettings;
      ShowSettings(dialog, s);
      // Ticks back to seconds: an interval of 90 shows as 1.5.
      double seconds = s.interval / 60.0;
      SetDialogNumber(dialog, kItemInterval, &seconds, 6);
      bool editable = (s.flags & kRedrawBuffersActive) && (s.flags & kRedrawUpdateScreen);
      SetIntervalEditable(dialog, editable, editable);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (gEditedSettings && !DialogEndingOnOk(dialog)) {
        *gEditedSettings = gSettingsAtOpening;
        EndWith(dialog, cancel, 0);
      }
      return win32::FALSE;
    case win32::WM_COMMAND: {
      // Filling the fields can itself send commands; they are ignored while the dialog opens, as
      // are those arriving after the edit has ended.
      if (gDialogOpening || !gEditedSettings) return win32::TRUE;
      auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == ok) {
        Confirm(dialog);
      } else if (item == cancel || item == -2) {
        *gEditedSettings = gSettingsAtOpening;
        EndWith(dialog, cancel, 0);
      } else if (item == kItemActive || item == kItemUpdateScreen || item == kItemMatchDepth) {
        Toggle(dialog, item);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

std::int16_t RedrawBuffersDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
    DrawDialogTitleRule(d);
    DrawDialogGroupBox(d, kItemFrame, kItemActive);
  });
}
