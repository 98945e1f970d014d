/*
 * Edits the underlay of the current window, or the default one when no window is open, by way of
 * gWorkingCopy. The dialog procedure fills the copy on opening, and clicks and typed fields then
 * change the copy, not the window's record. A field reaches the copy through LeaveField and
 * ValidateUnderlayField, which run when the focus moves on or another item is clicked. Confirm
 * compares the copy with the stored record to choose between reloading the image, recomputing its
 * extent and leaving the window alone. gHaveCopy marks the time the copy is live: commands that
 * arrive outside it are ignored.
 */
#include "tools/views/underlaydialog.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/alerts.h"
#include "base/appsettings.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/stringlists.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "files/rendersettingsimage.h"
#include "files/underlay.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/win32/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/memory.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/palettewindows.h"
#include "views/redraw.h"

namespace {

// A slot within range still fails when its record has no window, so callers may use the window
// pointer without a further test.
bool ValidWindow(std::int16_t slot) {
  return gWindowRecords && slot >= 0 && slot < gWindowSlotCount && gWindowRecords[slot].window;
}

// A negative standardView is what the rest of this code treats as a 3D view.
bool IsProjectionView(const WindowRecord& w) { return w.standardView >= 0; }


enum : std::int16_t {
  kItemShow = 4,
  kItemInProjection = 5,
  kItemIn3D = 6,
  kItemOnTop = 7,
  kItemMetricLabel = 9,
  kItemScale = 10,
  kItemFootText = 11,
  kItemEnglishLabel = 12,
  kItemOriginH = 14,
  kItemOriginV = 17,
  kItemCentre = 19,
  kItemMatch = 20,
  kItemSelectFile = 21,
  kItemFile = 22,
  kItemFrame = 23,
};

// Image-size settings of a window's render settings.
constexpr int kImageSizeFlagsAt = 722;
// Width, height and resolution are 16-bit, the two unit sizes are doubles. Offsets 750 and 758 are
// not multiples of 8, so the values are moved with memcpy rather than through typed pointers.
constexpr int kImageWidthAt = 726;
constexpr int kImageHeightAt = 728;
constexpr int kImageResolutionAt = 748;
constexpr int kImageWidthUnitsAt = 750;
constexpr int kImageHeightUnitsAt = 758;
// The same bit that MatchImageSize sets as the literal 2; the two must stay equal for
// ClearMatchBit to undo it.
constexpr std::int32_t kMatchUnderlayBit = 2;

// Its image pointer is set to null on opening, because the loaded picture stays with the window's
// own record.
UnderlayRecord gWorkingCopy;
bool gHaveCopy = false;
// Item number of the field whose text has yet to be read into the copy, or 0 for none.
std::int16_t gCurrentField = 0;
// Set while a field is being read: an alert or a reselection then moves the focus, and those focus
// messages must not start a second validation.
bool gValidating = false;

// With no unit format set the dialog falls back to the English form.
bool MetricWindow() { return gCurrentUnitFormat && gCurrentUnitFormat->unitType == 1; }

WindowRecord* DialogWindow() {
  if (!ValidWindow(gCurrentWindow)) return nullptr;
  return &gWindowRecords[gCurrentWindow];
}

// A metric window shows the bare ratio, others the length that stands for one foot: a scale of 48
// shows 12 / 48 = 0.25. A scale of 0 shows 0 instead of dividing by it.
void ShowScale(DialogPtr dialog, const UnderlayRecord& u) {
  if (MetricWindow()) {
    SetDialogNumber(dialog, kItemScale, &u.scale, kValueRealTrimmed);
  } else {
    const double length = u.scale != 0 ? 12.0 / u.scale : 0;
    SetDialogNumber(dialog, kItemScale, &length, kValueLength);
  }
}

void ShowFields(DialogPtr dialog, const UnderlayRecord& u) {
  ShowScale(dialog, u);
  SetDialogNumber(dialog, kItemOriginH, &u.originH, kValueLength);
  SetDialogNumber(dialog, kItemOriginV, &u.originV, kValueLength);
}

// The -1 leaves each control's enabled state alone. Both view buttons are derived from the one
// views value, so they cannot both be on.
void SetControls(DialogPtr dialog, const UnderlayRecord& u) {
  SetDialogControl(dialog, kItemShow, u.show ? 1 : 0, -1);
  SetDialogControl(dialog, kItemOnTop, u.onTop ? 1 : 0, -1);
  SetDialogControl(dialog, kItemCentre, u.centred ? 1 : 0, -1);
  SetDialogControl(dialog, kItemMatch, u.match ? 1 : 0, -1);
  SetDialogControl(dialog, kItemInProjection, u.views == kUnderlayInProjection ? 1 : 0, -1);
  SetDialogControl(dialog, kItemIn3D, u.views == kUnderlayIn3D ? 1 : 0, -1);
}

// Edit fields need their own enabling calls; other items are controls, where highlight 0 is active
// and 255 is dimmed, and -1 keeps the value.
void Enable(DialogPtr dialog, std::int16_t item, bool on) {
  if (item == kItemScale || item == kItemOriginH || item == kItemOriginV) {
    if (on)
      EnableDialogField(dialog, item);
    else
      DisableDialogField(dialog, item);
  } else {
    SetDialogControl(dialog, item, -1, on ? 0 : 255);
  }
}

// The field that was left: read and shown again, or refused.
std::int16_t LeaveField(DialogPtr dialog) {
  // A result of 0 also covers "nothing to read", so callers can treat any other value as a reason
  // to stay in the field.
  if (!gCurrentField || gValidating) return 0;
  gValidating = true;
  const std::int16_t r = ValidateUnderlayField(dialog, gCurrentField, &gWorkingCopy);
  gValidating = false;
  return r;
}

bool SameFile(const UnderlayRecord& a, const UnderlayRecord& b) {
  return a.folder == b.folder && a.type == b.type && CompareFileRefs(&a.file, &b.file) == 0;
}

// Step 6: sizes the window's render image to the underlay's pixels.
void MatchImageSize(std::int16_t slot, const Rect& image) {
  // Changes the render settings and then the window itself; without render settings neither is
  // touched.
  RenderSettingsImage* settings = WindowRenderSettingsImage(slot);
  if (!settings) return;
  std::uint8_t* s = settings->image;
  std::int32_t flags;
  std::memcpy(&flags, s + kImageSizeFlagsAt, 4);
  flags = (flags | 2 | 4) & ~16;
  std::memcpy(s + kImageSizeFlagsAt, &flags, 4);
  const auto width = static_cast<std::int16_t>(image.right - image.left);
  const auto height = static_cast<std::int16_t>(image.bottom - image.top);
  std::memcpy(s + kImageWidthAt, &width, 2);
  std::memcpy(s + kImageHeightAt, &height, 2);
  std::int16_t dots;
  std::memcpy(&dots, s + kImageResolutionAt, 2);
  // Guards the divisions below. The fallback is not written back: an image 720 pixels wide gives
  // 720 / 72 = 10 units.
  if (dots <= 0) dots = 72;
  const double w = static_cast<double>(width) / dots, h = static_cast<double>(height) / dots;
  std::memcpy(s + kImageWidthUnitsAt, &w, 8);
  std::memcpy(s + kImageHeightUnitsAt, &h, 8);
  WindowRecord& win = gWindowRecords[slot];
  Rect port{};
  GetPortRect(&port, win.window);
  // The part of the window outside the drawing area is added back, so that the drawing area gets
  // the image's size. With a port 660 wide around a drawing 640 wide, an 800-pixel image needs a
  // window of 820.
  const std::int32_t extraH = (port.right - port.left) - (win.drawingRect.right - win.drawingRect.left);
  const std::int32_t extraV = (port.bottom - port.top) - (win.drawingRect.bottom - win.drawingRect.top);
  SizeWindow(win.window, static_cast<std::int16_t>(width + extraH), static_cast<std::int16_t>(height + extraV), 1);
}

// Leaves the stored image size and the other flag bits as they are.
void ClearMatchBit(std::int16_t slot) {
  RenderSettingsImage* settings = WindowRenderSettingsImage(slot);
  if (!settings) return;
  std::int32_t flags;
  std::memcpy(&flags, settings->image + kImageSizeFlagsAt, 4);
  flags &= ~kMatchUnderlayBit;
  std::memcpy(settings->image + kImageSizeFlagsAt, &flags, 4);
}

// Each return before EndDialogOnItem leaves the dialog open with the copy intact, so the user can
// correct the entry or cancel.
void Confirm(DialogPtr dialog) {
  // Comes first because the last typed value may not be in the copy yet.
  if (LeaveField(dialog) != 0) return;
  UnderlayRecord& copy = gWorkingCopy;
  char name[kFileRefBufferSize + 1] = {};
  GetFileRefName(&copy.file, name);
  // An underlay that is not shown may be confirmed without a file.
  if (copy.show && name[0] == 0) {
    ShowMessageAlert(dialog, 1040, 276);
    return;
  }
  WindowRecord* w = DialogWindow();
  if (!w) {
    // No window: the copy becomes the default for new underlays.
    if (gGlobalUnderlay) *WindowUnderlay(gGlobalUnderlay) = copy;
    gHaveCopy = false;
    SetDialogResult(GetDialogLevel(dialog), 1);
    EndDialogOnItem(dialog, ok);
    return;
  }
  const std::int16_t slot = gCurrentWindow;
  UnderlayRecord* old = WindowUnderlay(w->underlay);
  const bool in3D = !IsProjectionView(*w);
  bool reload = false;
  bool redraw = false;
  if (old) {
    // Hiding the underlay counts as a reload too, since that path releases the image. A change of
    // match matters in a 3D view alone, where the image sets the window's size.
    reload = !copy.show || !SameFile(copy, *old) || !old->show || copy.views != old->views ||
             (in3D && copy.match != old->match);
    // The window was sized to a 3D underlay that will no longer do so. The user is asked whether
    // to drop the match flag, and any answer but OK keeps it.
    if (old->match && in3D && old->show && old->views == kUnderlayIn3D &&
        !(copy.match && copy.show && copy.views == kUnderlayIn3D)) {
      SetAlertText(GetIndCString(1040, 277));
      const std::int16_t answer = ShowAlert(2001, 1);
      if (answer == ok) ClearMatchBit(slot);
    }
    // Lesser changes keep the loaded image. Position and scale count in a projection only, and
    // differences up to 1e-6 are ignored as rounding from the text fields.
    if (!reload) {
      if (copy.onTop != old->onTop) redraw = true;
      if (!in3D && (copy.centred != old->centred || std::fabs(copy.scale - old->scale) > 1e-6 ||
                    std::fabs(copy.originH - old->originH) > 1e-6 ||
                    std::fabs(copy.originV - old->originV) > 1e-6))
        redraw = true;
    }
    // Copying the whole record would overwrite the loaded image's pointer with the copy's null and
    // lose the picture, so image and state are carried across.
    GWorldPtr image = old->image;
    const std::int16_t state = old->state;
    *old = copy;
    old->image = image;
    old->state = state;
    if (reload) {
      // Must follow the two restoring lines, as it works on the image pointer held by the record.
      UnloadUnderlayImage(old);
      redraw = true;
    } else if (redraw) {
      ComputeUnderlayExtent(w, old);
    }
  } else {
    // The window had no underlay yet. On failure nothing has been attached to it, and the dialog
    // stays open.
    void* cell = nullptr;
    if (!InitUnderlay(&cell)) {
      ReportMemoryError(50, 1);
      return;
    }
    *WindowUnderlay(cell) = copy;
    WindowUnderlay(cell)->image = nullptr;
    WindowUnderlay(cell)->state = 0;
    // From here the window record owns the new cell.
    w->underlay = cell;
    redraw = copy.show != 0;
  }
  UnderlayRecord* u = WindowUnderlay(w->underlay);
  bool whole = false;
  // Also reached with nothing changed, so pressing OK tries again to load a shown image that is
  // not loaded.
  if (u->state != kUnderlayLoaded && u->show) {
    Rect image{};
    const std::int16_t err = LoadUnderlay(w, u, &image);
    if (err == 0 && u->state == kUnderlayLoaded) {
      if (u->views == kUnderlayIn3D && u->match) MatchImageSize(slot, image);
      whole = true;
    } else {
      // A failed load does not keep the dialog open: the new settings stay in the record and the
      // window is redrawn.
      ReportUnderlayLoadError(u, err);
      redraw = true;
    }
  }
  // Fetched again by slot, so the lines below do not depend on a pointer taken before the load.
  w = &gWindowRecords[slot];
  if (whole || redraw) {
    SetPort(w->window);
    // A newly loaded image may have resized the window, so all of the port is redrawn; otherwise
    // the drawing area is enough.
    if (whole) {
      Rect port{};
      GetPortRect(&port, w->window);
      InvalRect(&port);
    } else {
      InvalidateViewRect(w->redrawBuffer, &w->drawingRect);
    }
    SetProjectModified(w);
    UpdatePaletteClipRegion();
  }
  gHaveCopy = false;
  SetDialogResult(GetDialogLevel(dialog), 1);
    EndDialogOnItem(dialog, ok);
}

// A project file holds no scale or origin beyond the limit either way: such an underlay
// would be refused as damage when the project is read back.
std::int16_t RefuseBeyondFileLimit(DialogPtr dialog, std::int16_t item, double value, const char* name) {
  // The limit itself is accepted, with either sign.
  if (std::fabs(value) <= kUnderlayValueLimit) return kFieldStored;
  if (value > 0)
    AlertValueTooLarge(dialog, name, kUnderlayValueLimit);
  else
    AlertRealTooSmall(dialog, name, -kUnderlayValueLimit);
  // Selects the whole text so that typing replaces the refused value.
  SelIText(dialog, item, 0, 32767);
  SetDialogControl(dialog, ok, -1, 0);
  return kFieldOutOfRange;
}

}  // namespace

// Centre, scale and origins belong to projections, Match to 3D views. The Show box is left out
// because it must stay usable to turn the others back on.
void EnableUnderlayItems(DialogPtr dialog, const UnderlayRecord* u) {
  if (!dialog || !u) return;
  const bool show = u->show != 0;
  const bool projection = u->views == kUnderlayInProjection;
  for (std::int16_t item : {kItemInProjection, kItemIn3D, kItemOnTop, kItemSelectFile}) Enable(dialog, item, show);
  Enable(dialog, kItemCentre, show && projection);
  Enable(dialog, kItemMatch, show && !projection);
  for (std::int16_t item : {kItemScale, kItemOriginH, kItemOriginV}) Enable(dialog, item, show && projection);
  if (show && projection) {
    // Selecting the scale and naming it as the current field go together, so that the next click
    // elsewhere reads it. With the fields disabled, 0 keeps LeaveField from reading one.
    SelIText(dialog, kItemScale, 0, 32767);
    gCurrentField = kItemScale;
  } else {
    gCurrentField = 0;
  }
}

// The record changes only after a value has passed its tests; a refused entry leaves the old
// number in place.
std::int16_t ValidateUnderlayField(DialogPtr dialog, std::int16_t item, UnderlayRecord* u) {
  if (!dialog || !u) return 0;
  std::int16_t r = 0;
  if (item == kItemScale) {
    if (MetricWindow()) {
      double scale = u->scale;
      r = GetDialogRealAbove(dialog, item, &scale, "Scale", 1e-11);
      if (r == 0) r = RefuseBeyondFileLimit(dialog, item, scale, "Scale");
      if (r == 0) u->scale = scale;
    } else {
      double length = 0;
      r = GetDialogLengthInRange(dialog, item, &length, "Scale", 0, 0, kValueLength, 0);
      // A length of 0 would make an infinite scale.
      if (r == 0 && std::fabs(length) < 1e-11) {
        AlertLengthTooSmall(dialog, "Scale", 0);
        SelIText(dialog, item, 0, 32767);
        r = kFieldOutOfRange;
      }
      // The sign is dropped: 0.25 and -0.25 both give 12 / 0.25 = 48.
      if (r == 0) u->scale = 12.0 / std::fabs(length);
    }
    // Writes the accepted value back, so the field shows it in the standard format.
    if (r == 0) ShowScale(dialog, *u);
  } else if (item == kItemOriginH || item == kItemOriginV) {
    double* value = item == kItemOriginH ? &u->originH : &u->originV;
    double v = *value;
    const char* label = item == kItemOriginH ? "Horizontal Origin" : "Vertical Origin";
    r = GetDialogLengthInRange(dialog, item, &v, label, 0, 0, kValueLength, 0);
    if (r == 0) r = RefuseBeyondFileLimit(dialog, item, v, label);
    if (r == 0) {
      *value = v;
      SetDialogNumber(dialog, item, value, kValueLength);
    }
  }
  return r;
}

void DrawUnderlayFileItem(DialogPtr dialog, std::int16_t item) {
  if (!dialog) return;
  Rect box{};
  GetDialogItemRect(dialog, item, &box);
  char text[kFileRefBufferSize * 2 + 2] = {};
  char name[kFileRefBufferSize + 1] = {};
  if (gHaveCopy) GetFileRefName(&gWorkingCopy.file, name);
  if (name[0]) {
    char path[256] = {};
    GetFileRefFolderClipped(&gWorkingCopy.file, 0, path, 255);
    std::snprintf(text, sizeof text, "%s%s", path, name);
  } else {
    // The literal is used when the string list gives nothing or an empty text.
    const char* none = GetIndCString(1040, 176);
    std::snprintf(text, sizeof text, "%s", none && *none ? none : "<None>");
  }
  DrawDialogTextBox(dialog, &box, item, text, 1, 0, 9, 0, 0);
}

win32::INT_PTR UnderlayDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      InitDialogStore(dialog, 2926, 1);
      WindowRecord* w = DialogWindow();
      // The window's own underlay comes first, then the default for new ones; with neither, the
      // values InitUnderlay sets remain.
      const void* source = w && w->underlay ? w->underlay : gGlobalUnderlay;
      void* cell = nullptr;
      if (!InitUnderlay(&cell)) {
        ReportMemoryError(50, 1);
        EndDialogOnItem(dialog, cancel);
        return win32::TRUE;
      }
      gWorkingCopy = *WindowUnderlay(cell);
      // The temporary cell served only to supply initial values, which the copy now holds.
      DisposePtr(static_cast<Ptr>(cell));
      if (source) gWorkingCopy = *static_cast<const UnderlayRecord*>(source);
      gWorkingCopy.image = nullptr;
      gHaveCopy = true;
      const bool metric = MetricWindow();
      if (metric) {
        HideDialogItem(dialog, kItemEnglishLabel);
        HideDialogItem(dialog, kItemFootText);
      } else {
        HideDialogItem(dialog, kItemMetricLabel);
        const double foot = 12.0;
        char text[256];
        FormatLength(foot, text, 0);
        SetDialogText(dialog, kItemFootText, text);
      }
      SetControls(dialog, gWorkingCopy);
      ShowFields(dialog, gWorkingCopy);
      SetDialogUserItem(dialog, kItemFile, DrawUnderlayFileItem);
      EnableUnderlayItems(dialog, &gWorkingCopy);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_COMMAND: {
      if (!gHaveCopy) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto note = win32::HIWORD(wParam);
      UnderlayRecord& u = gWorkingCopy;
      if (item == kItemScale || item == kItemOriginH || item == kItemOriginV) {
        // Ignored during validation, so an alert that shifts the focus cannot change which field
        // is being checked.
        if (note == win32::EN_SETFOCUS && !gValidating) {
          gCurrentField = item;
        } else if (note == win32::EN_KILLFOCUS && gCurrentField == item) {
          // After a refusal gCurrentField keeps the field, so the next click or OK tests it again.
          if (LeaveField(dialog) == 0) gCurrentField = 0;
        }
        return win32::TRUE;
      }
      // A click elsewhere leaves the field being typed in.
      if (item != ok && item != cancel && item != -2 && LeaveField(dialog) != 0) return win32::TRUE;
      switch (item) {
        case ok:
          Confirm(dialog);
          break;
        case cancel:
        case -2:
          gHaveCopy = false;
          gCurrentField = 0;
          EndDialogOnItem(dialog, cancel);
          break;
        case kItemShow:
          u.show = !u.show;
          break;
        case kItemOnTop:
          u.onTop = !u.onTop;
          break;
        case kItemCentre:
          u.centred = !u.centred;
          break;
        case kItemMatch:
          u.match = !u.match;
          break;
        case kItemInProjection:
          u.views = kUnderlayInProjection;
          break;
        case kItemIn3D:
          u.views = kUnderlayIn3D;
          break;
        case kItemSelectFile:
          // Choosing a file affects the name box alone, hence no refresh of the controls below.
          if (SelectUnderlayFile(&u) == 0) InvalidateDialogItem(dialog, kItemFile);
          break;
        default:
          return win32::TRUE;
      }
      // OK and Cancel clear gHaveCopy when they end the dialog, and its controls are then left
      // alone.
      if (gHaveCopy && item != kItemSelectFile) {
        SetControls(dialog, u);
        EnableUnderlayItems(dialog, &u);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

std::int16_t UnderlayDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  return DecoratedDialogFilter(dialog, event, item,
                               [](DialogPtr d) { DrawDialogGroupBox(d, kItemFrame, kItemShow); });
}
