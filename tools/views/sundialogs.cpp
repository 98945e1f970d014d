/*
 * Runs four nested dialogs: the sun of a light, the site it is seen from, a city added or edited,
 * and that city's country. PrepareLightSunDialog must point the globals at a light before
 * SunDialogProc opens; that dialog edits a working copy, and Geographic Position writes a chosen
 * city into the copy through gGeographicRecord. Add City in turn lends its own working copy to
 * Country through gCountryWork. Edit fields are read when they are left, and a refused one takes
 * the focus back. OK in the Sun dialog moves the light and stores the record, while Cancel puts
 * the saved record back.
 */
#include "tools/views/sundialogs.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <algorithm>
#include <string>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/stringlists.h"
#include "base/units.h"
#include "display/cities.h"
#include "display/lights.h"
#include "model/lightlist.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/user.h"
#include "toolbox/dialogending.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "tools/options/namedialogs.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"

// PrepareLightSunDialog sets these three pointers together and CloseSunDialog clears them, so each
// opening needs a fresh preparation; SunDialogProc refuses to open when one of them is null.
SunRecord* gSunDialogRecord = nullptr;
void* gSunDialogPosition = nullptr;
const void* gSunDialogCentre = nullptr;
// Any value but 0 replaces the system clock in SunNow, which makes the date filled in repeatable.
std::int64_t gSunDialogClockForTesting = 0;

// Returns 1 when the window's sun light is ready for the dialog. On 0 the globals are left
// untouched, so a pointer from an earlier preparation is not cleared here.
std::int16_t PrepareSunDialog(std::int16_t window) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return 0;
  WindowRecord& w = gWindowRecords[window];
  if (!w.lights || !w.lights->items || !w.lightSettings) return 0;
  // The index is checked against both ends, lastIndex being itself a valid index, and the item
  // must also be live before LightAt is used on it.
  const std::int16_t sun = w.lightSettings->sunLight;
  if (sun < 0 || sun > w.lights->lastIndex || !NamedItemIsLive(w.lights, sun)) return 0;
  PrepareLightSunDialog(LightAt(w.lights, sun));
  return 1;
}

// Keeps pointers into the light record and copies nothing, so the record must stay where it is
// until the dialog has closed. The argument is used without a null test.
void PrepareLightSunDialog(LightRecord* l) {
  gSunDialogRecord = SunOf(l->sun);
  gSunDialogPosition = reinterpret_cast<char*>(l) + offsetof(LightRecord, location);
  gSunDialogCentre = reinterpret_cast<char*>(l) + offsetof(LightRecord, centreOfInterest);
}

// Writes a 24-hour time on the 12-hour dial without saying which half of the day it is; the AM and
// PM buttons show that. Hours 0 and 12 both give 12, and 13 gives 1, so 13:05 becomes "1:05" after
// padding. The buffer must hold 32 characters.
void FormatSunTime(char* text, std::int16_t hour, std::int16_t minute) {
  const int h = hour % 12 == 0 ? 12 : hour % 12;
  std::snprintf(text, 32, " %2d:%02d", h, static_cast<int>(minute));
}

// A zone is kept as hours from -12 upwards but shown as a clock time with 12:00 standing for zone
// 0: zone -8 shows as 4:00. ValidateCityField takes the 12 off again, so both must keep the same
// offset.
void FormatTimeZone(char* text, double zone) {
  const int hour = ClampToInteger<int>(zone + 12);
  const int minute = ClampToInteger<int>((zone - std::floor(zone)) * 60);
  std::snprintf(text, 32, " %2d:%02d", hour, minute);
}

// The sign goes into the letter and the digits are written without it: latitude -33.5 reads 33
// degrees 30' S. Zero counts as positive and gets N or E. ValidateCityField reads the letter back
// to restore the sign.
void FormatLatLong(char* text, double degrees, std::int16_t longitude) {
  std::int32_t d = 0, m = 0, s = 0;
  SplitDegrees(std::fabs(degrees), &d, &m, &s);
  if (s > 30) ++m;
  const bool negative = degrees < 0;
  const char letter = longitude ? (negative ? 'W' : 'E') : (negative ? 'S' : 'N');
  std::snprintf(text, 32, "%4d\xB0 %2d' %c", static_cast<int>(d), static_cast<int>(m), letter);
}

namespace {

// Item numbers of the Sun dialog; they have to agree with its dialog template.
enum : std::int16_t {
  kSunSiteName = 5,
  kSunChooseSite = 7,
  kSunMonthTitle = 3,
  kSunTime = 10,
  kSunAm = 11,
  kSunPm = 12,
  kSunDayTitle = 13,
  kSunDaylight = 14,
  kSunAltitude = 16,
  kSunAzimuth = 17,
  kSunCurrentTime = 19,
  // The four season buttons stay consecutive and in this order, because SetSeason uses item -
  // kSunVernal as an index into its month tables.
  kSunVernal = 20,
  kSunSummer = 21,
  kSunAutumnal = 22,
  kSunWinter = 23,
  kSunNorth = 25,
  kSunFromTitle = 30,
};
// Popup slots are numbered apart from the dialog items: 3 is the day popup here, while item 3 is
// the title of the month popup.
constexpr std::int16_t kSunMonthSlot = 2, kSunDaySlot = 3, kSunFromSlot = 4;

struct SunDialogState {
  // True only from a completed opening until CloseSunDialog. Commands are ignored while it is
  // false, and WM_DESTROY then has nothing to cancel.
  bool open = false;
  // Set while a field is being checked, so that focus changes caused by an alert do not start a
  // second check inside the first.
  bool validating = false;
  // The field and text refused last. LeaveSunField compares them so that the same wrong text only
  // gets the focus back and is not checked, and so not reported, again.
  std::int16_t refusedField = 0;
  std::string refusedText;
  SunRecord work{};
  SunRecord saved{};  // the record as the dialog found it, for Cancel
  // The edit field being worked in, 0 for none. It is tracked apart from the window focus, because
  // a field must still be known after the focus has gone to a button.
  std::int16_t field = 0;
};
SunDialogState gSun;

// The points are held as untyped pointers, so their doubles are copied as bytes. Both location and
// centreOfInterest must stay three consecutive doubles in LightRecord.
void ReadSunPoint(const void* from, double out[3]) { std::memcpy(out, from, 3 * sizeof(double)); }

void SunNow(SunRecord* r) {
  const std::time_t now = gSunDialogClockForTesting ? static_cast<std::time_t>(gSunDialogClockForTesting)
                                                    : std::time(nullptr);
  DateTimeRec d{};
  SecondsToDate(now, &d);
  // This order fixes the indexes used all over the dialog: dateTime[1] is the month, [2] the day,
  // [3] the hour from 0 to 23 and [4] the minute.
  const std::int16_t parts[7] = {d.year, d.month, d.day, d.hour, d.minute, d.second, d.dayOfWeek};
  std::memcpy(r->dateTime, parts, sizeof parts);
}

// A location of -1 means no site. This test decides the mode of the whole dialog: with a site the
// date and time are edited and the angles follow, without one the angles are typed in.
bool SunHasSite() { return gSun.work.location != -1; }

void ShowSunAngles(DialogPtr dialog) {
  const double altitude = gSun.work.altitude, azimuth = gSun.work.azimuth;
  SetDialogNumber(dialog, kSunAltitude, &altitude, kValuePlainAngleAligned);
  SetDialogNumber(dialog, kSunAzimuth, &azimuth, kValueDirectedAngleAligned);
}

// Hours 0 to 11 set AM and 12 to 23 set PM, so midnight is AM, noon is PM and one button of the
// two is on.
void ShowSunAmPm(DialogPtr dialog) {
  const std::int16_t hour = gSun.work.dateTime[3];
  SetDialogControl(dialog, kSunAm, hour < 12 ? 1 : 0, -1);
  SetDialogControl(dialog, kSunPm, hour > 11 ? 1 : 0, -1);
}

// Also passed to DecoratedDialogFilter for update events, so it draws from gSun alone. Month and
// day get the opposite state to the azimuth reference popup, matching the popups SunDialogFilter
// lets the mouse open in each mode.
void SunDecorate(DialogPtr dialog) {
  const bool site = SunHasSite();
  DrawDialogPopup(dialog, kSunMonthSlot, gSun.work.dateTime[1], site ? 0 : -1);
  DrawDialogPopup(dialog, kSunDaySlot, gSun.work.dateTime[2], site ? 0 : -1);
  DrawDialogPopup(dialog, kSunFromSlot, gSun.work.azimuthReference == 1 ? 1 : 2, site ? -1 : 0);
}

// Time and north are open to typing with a site, altitude and azimuth without one. When the mode
// changes, the focus may be in a field just disabled, so the caller has to move it.
void SetSunFieldsEditable(DialogPtr dialog) {
  if (SunHasSite()) {
    DisableDialogField(dialog, kSunAltitude);
    DisableDialogField(dialog, kSunAzimuth);
    EnableDialogField(dialog, kSunTime);
    EnableDialogField(dialog, kSunNorth);
  } else {
    EnableDialogField(dialog, kSunAltitude);
    EnableDialogField(dialog, kSunAzimuth);
    DisableDialogField(dialog, kSunTime);
    DisableDialogField(dialog, kSunNorth);
  }
}

// The field is recorded before the focus moves: an EN_SETFOCUS that follows finds gSun.field equal
// to the item and starts no check of the field being left.
void FocusSunField(DialogPtr dialog, std::int16_t item) {
  gSun.field = item;
  SelIText(dialog, item, 0, 32767);
}

void ComputeAndShowSun(DialogPtr dialog) {
  ComputeSunPosition(&gSun.work);
  ShowSunAngles(dialog);
}

// The field that was left: read, or kept with the focus.
std::int16_t LeaveSunField(DialogPtr dialog) {
  // With no current field, or during a check already running, there is nothing to read and the
  // answer is 0, which callers take as leave to go on.
  if (!gSun.field || gSun.validating) return 0;
  char text[256] = {};
  GetDialogText(dialog, gSun.field, text);
  if (gSun.refusedField == gSun.field && gSun.refusedText == text) {
    FocusSunField(dialog, gSun.field);
    return 1;
  }
  gSun.validating = true;
  const std::int16_t r = ValidateSunField(dialog, gSun.field);
  gSun.validating = false;
  gSun.refusedField = r ? gSun.field : 0;
  if (r) gSun.refusedText = text;
  // Only the time is followed by a new sun position here. Typed angles are themselves the answer,
  // and recomputing after them is left to other steps.
  if (r == 0 && gSun.field == kSunTime) ComputeAndShowSun(dialog);
  return r;
}

// Sets noon on the 21st of the month in which the season starts at the site. Summer is item 21, so
// k is 1: month 6 in the north, month 12 where the latitude is negative. The caller has already
// read the current field, since FillSunDialog writes over it.
void SetSeason(DialogPtr dialog, std::int16_t item) {
  static constexpr std::int16_t kNorthern[4] = {3, 6, 9, 12};
  static constexpr std::int16_t kSouthern[4] = {9, 12, 3, 6};
  const int k = item - kSunVernal;
  gSun.work.dateTime[1] = gSun.work.latitude < 0 ? kSouthern[k] : kNorthern[k];
  gSun.work.dateTime[2] = 21;
  gSun.work.dateTime[3] = 12;
  gSun.work.dateTime[4] = 0;
  ComputeSunPosition(&gSun.work);
  FillSunDialog(dialog, 0);
}

void CloseSunDialog(DialogPtr dialog, std::int16_t item) {
  if (item == ok) {
    // A refused field stops the OK: the dialog stays open with the focus on that field, and
    // nothing has been written yet.
    if (LeaveSunField(dialog) != 0) return;
    ComputeSunPosition(&gSun.work);
    const std::int16_t window = gCurrentWindow;
    // The views are invalidated both before and after the light moves, so that the old place of
    // the light and the new one are each redrawn. A negative window number means no window to
    // redraw.
    if (window >= 0) InvalidateLightsInViews(window);
    double position[3], centre[3];
    ReadSunPoint(gSunDialogPosition, position);
    ReadSunPoint(gSunDialogCentre, centre);
    PlaceLightFromSunAngles(gSun.work.altitude, gSun.work.azimuth, position, centre, gSun.work.siteNorth,
                            gSun.work.azimuthReference);
    // Only the position is written back to the light. The centre of interest was read into a local
    // copy for the calculation and stays as it is.
    std::memcpy(gSunDialogPosition, position, sizeof position);
    std::memcpy(static_cast<void*>(gSunDialogRecord), &gSun.work, sizeof gSun.work);
    if (window >= 0) InvalidateLightsInViews(window);
  } else {
    // Cancel leaves the light and its record as the dialog found them, even the date the
    // first opening filled in.
    std::memcpy(static_cast<void*>(gSunDialogRecord), &gSun.saved, sizeof gSun.saved);
  }
  // Cleared before the dialog ends, because WM_DESTROY would otherwise find it open and might run
  // the Cancel path a second time.
  gSun.open = false;
  gSun.field = 0;
  RemoveDialogPopups(dialog);
  gSunDialogRecord = nullptr;
  gSunDialogPosition = nullptr;
  gSunDialogCentre = nullptr;
  EndDialogWithResult(dialog, item == ok ? ok : cancel, item == ok ? 1 : 2);
}

// The left and top edges belong to the box, the right and bottom ones do not: in a box from 10 to
// 60, 59 is inside and 60 is outside. A popup without a box contains no point.
bool PointInSunBox(DialogPtr dialog, std::int16_t slot, Point p) {
  Rect box{};
  return GetDialogPopupBox(dialog, slot, &box) && p.h >= box.left && p.h < box.right && p.v >= box.top &&
         p.v < box.bottom;
}

// The record the Geographic Position dialog sets (the Sun dialog's working copy), and
// the city whose country the Country dialog sets.
SunRecord* gGeographicRecord = nullptr;
CurrentCity* gCountryWork = nullptr;

}  // namespace

// Reads one field into gSun.work and returns 0, or returns 1 with the focus put back on the field.
// The working copy is changed only after the text has been accepted. An item that is not an edit
// field counts as accepted.
std::int16_t ValidateSunField(DialogPtr dialog, std::int16_t item) {
  SunRecord& r = gSun.work;
  std::int16_t result = 0;
  if (item == kSunTime) {
    std::int16_t h = 0, m = 0;
    result = GetDialogTime(dialog, item, &h, &m);
    if (result == 0) {
      // The field shows a 12-hour time, so the half of the day comes from the hour held before.
      // With 9 held, typing 12 gives 0; with 15 held, typing 4 gives 16. An hour above 12 is taken
      // as typed, so 15 typed in the morning switches the buttons to PM.
      const std::int16_t was = r.dateTime[3];
      if (was < 12 && h == 12)
        h = 0;
      else if (was > 11 && h < 12)
        h = static_cast<std::int16_t>(h + 12);
      r.dateTime[3] = h;
      r.dateTime[4] = m;
      ShowSunAmPm(dialog);
    }
  } else if (item == kSunAltitude || item == kSunAzimuth || item == kSunNorth) {
    double v = 0;
    const char* name = item == kSunAltitude ? "Sun Altitude" : item == kSunAzimuth ? "Sun Azimuth" : "Site North";
    const std::int16_t flags = item == kSunAltitude ? -1 : item == kSunAzimuth ? 2 : 0;
    result = GetDialogAngleAbove(dialog, item, &v, name, -DBL_MAX, flags);
    if (result == 0) {
      if (item == kSunAltitude)
        r.altitude = v;
      else if (item == kSunAzimuth)
        r.azimuth = v;
      else
        r.siteNorth = v;
    }
  }
  if (result != 0) {
    FocusSunField(dialog, item);
    return 1;
  }
  return 0;
}

// Writes the working copy over the controls, so text typed but not yet read would be lost. After
// the opening, callers therefore run LeaveSunField first and come here only when it returns 0.
void FillSunDialog(DialogPtr dialog, std::int16_t refitPopups) {
  const SunRecord& r = gSun.work;
  const bool site = SunHasSite();
  if (site)
    SetDialogText(dialog, kSunSiteName, r.locationName);
  else
    SetDialogText(dialog, kSunSiteName, GetIndCString(1040, 176));
  // Controls that need a site are made inactive with 255 and active with 0, the highlight values
  // of the Toolbox; the -1 leaves the control's value alone.
  for (std::int16_t item : {kSunAm, kSunPm, kSunDaylight, kSunCurrentTime, kSunVernal, kSunSummer, kSunAutumnal,
                            kSunWinter})
    SetDialogControl(dialog, item, -1, site ? 0 : 255);
  char text[32];
  FormatSunTime(text, r.dateTime[3], r.dateTime[4]);
  SetDialogText(dialog, kSunTime, text);
  ShowSunAmPm(dialog);
  ShowSunAngles(dialog);
  SetDialogControl(dialog, kSunDaylight, r.daylightSaving ? 1 : 0, -1);
  const double north = r.siteNorth;
  SetDialogNumber(dialog, kSunNorth, &north, kValueAngleAligned);
  MenuHandle days = nullptr;
  if (GetDialogPopup(dialog, kSunDaySlot, &days, nullptr, nullptr, nullptr) == 0 && days) {
    const std::int16_t month = r.dateTime[1];
    // Days missing from the month are disabled in the popup: 29 to 31 in month 2, whatever the
    // year, and 31 in months 4, 6, 9 and 11. The others are enabled again, since the same menu
    // serves the next month chosen.
    for (std::int16_t d = 29; d <= 31; ++d) {
      const bool off = (month == 2) || (d == 31 && (month == 4 || month == 6 || month == 9 || month == 11));
      if (off)
        DisableItem(days, d);
      else
        EnableItem(days, d);
    }
  }
  // The widths are fitted before SunDecorate draws the popups, so that the drawing uses the new
  // boxes.
  if (refitPopups) {
    FitDialogPopupWidth(dialog, kSunMonthSlot);
    FitDialogPopupWidth(dialog, kSunDaySlot);
    FitDialogPopupWidth(dialog, kSunFromSlot);
  }
  SunDecorate(dialog);
}

// Keys and updates go to the shared filters; a mouse press is tested against the popups usable in
// the present mode. Returning 0 leaves the event to the usual dialog handling.
std::int16_t SunDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt) return DecoratedDialogFilter(dialog, event, item, SunDecorate);
  if (event->what != mouseDown || !gSun.open) return 0;
  Point p = event->where;
  // GlobalToLocal works in the current port, so the dialog's port is set for the conversion and
  // the former one restored at once. The point is a copy, and the event keeps its global position.
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  GlobalToLocal(&p);
  SetPort(saved);
  std::int16_t chosen = 0;
  SunRecord& r = gSun.work;
  if (SunHasSite() && PointInSunBox(dialog, kSunMonthSlot, p)) {
    if (TrackDialogPopup(dialog, kSunMonthSlot, r.dateTime[1], p, 0, 1, &chosen) && chosen) {
      r.dateTime[1] = chosen;
      ComputeSunPosition(&r);
      // When the field being left is refused, the dialog is not refilled, so the refused text
      // stays on screen to be corrected.
      if (LeaveSunField(dialog) == 0) FillSunDialog(dialog, 0);
    }
  } else if (SunHasSite() && PointInSunBox(dialog, kSunDaySlot, p)) {
    if (TrackDialogPopup(dialog, kSunDaySlot, r.dateTime[2], p, 0, 1, &chosen) && chosen) {
      r.dateTime[2] = chosen;
      ComputeSunPosition(&r);
      if (LeaveSunField(dialog) == 0) FillSunDialog(dialog, 0);
    }
  } else if (!SunHasSite() && PointInSunBox(dialog, kSunFromSlot, p)) {
    if (TrackDialogPopup(dialog, kSunFromSlot, r.azimuthReference == 1 ? 1 : 2, p, 0, 1, &chosen) && chosen)
      r.azimuthReference = chosen == 1 ? 1 : 2;
  } else {
    return 0;
  }
  // The press has been used up by the popup, and -1 is the number of no item that SunDialogProc
  // handles.
  if (item) *item = -1;
  return 1;
}

win32::INT_PTR SunDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      InitDialogStore(dialog, 2950, 1);
      gSun = SunDialogState{};
      // Without a prepared light the dialog beeps and ends as cancelled. Since open is still
      // false, the WM_DESTROY that follows touches no record.
      if (!gSunDialogRecord || !gSunDialogPosition || !gSunDialogCentre) {
        SysBeep(1);
        EndDialogWithResult(dialog, cancel, 2);
        return win32::TRUE;
      }
      std::memcpy(&gSun.work, static_cast<const void*>(gSunDialogRecord), sizeof gSun.work);
      // Saved before the angles and the date are filled in, so that Cancel brings back the record
      // without them.
      gSun.saved = gSun.work;
      SunRecord& r = gSun.work;
      double position[3], centre[3];
      ReadSunPoint(gSunDialogPosition, position);
      ReadSunPoint(gSunDialogCentre, centre);
      double altitude = 0, azimuth = 0;
      // The angles are taken from where the light stands now, not from the record, so a light
      // moved by other means since the last use shows its true direction.
      SunAnglesFromLight(position, centre, &altitude, &azimuth, r.siteNorth, r.azimuthReference);
      r.altitude = altitude;
      r.azimuth = azimuth;
      // A record whose date was never set starts at the current time, and the sun position is then
      // computed for it. The mark goes into the working copy, so it lasts only if OK is chosen.
      if (r.dateSet == 0) {
        SunNow(&r);
        r.dateSet = 1;
        ComputeSunPosition(&r);
      }
      gSun.open = true;
      // The popups must exist before FillSunDialog, which looks up the day menu and fits the three
      // widths.
      InstallDialogPopup(dialog, 259, kSunMonthTitle, kSunMonthSlot);
      InstallDialogPopup(dialog, 260, kSunDayTitle, kSunDaySlot);
      InstallDialogPopup(dialog, 269, kSunFromTitle, kSunFromSlot);
      SetDialogValue(GetDialogLevel(dialog), 5, sizeof r, &r);
      // The fields are enabled for the mode first, so that the focus set below lands on one that
      // accepts typing.
      SetSunFieldsEditable(dialog);
      FillSunDialog(dialog, 1);
      FocusSunField(dialog, SunHasSite() ? kSunTime : kSunAltitude);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (gSun.open && !DialogEndingOnOk(dialog)) CloseSunDialog(dialog, cancel);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (!gSun.open) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto note = win32::HIWORD(wParam);
      SunRecord& r = gSun.work;
      if (item == kSunTime || item == kSunAltitude || item == kSunAzimuth || item == kSunNorth) {
        // Moving to another field first reads the one left. If that is refused, gSun.field is not
        // advanced and LeaveSunField has already sent the focus back.
        if (note == win32::EN_SETFOCUS && !gSun.validating && gSun.field != item) {
          if (gSun.field && LeaveSunField(dialog) != 0) return win32::TRUE;
          gSun.field = item;
        }
        // Tab or a click taking the focus to a button or a box reads the field left, as
        // moving to another field does; Cancel reads nothing, and an alert's focus is its own.
        if (note == win32::EN_KILLFOCUS && item == gSun.field && !gSun.validating) {
          const win32::HWND to = win32::GetFocus();
          // A focus that went outside the dialog, to an alert for example, gives 0 and so starts
          // no check. Moves between edit fields are left to EN_SETFOCUS above.
          const int id = to && win32::IsChild(dialog, to) ? win32::GetDlgCtrlID(to) : 0;
          if (id && id != cancel && id != kSunTime && id != kSunAltitude && id != kSunAzimuth && id != kSunNorth)
            LeaveSunField(dialog);
        }
        return win32::TRUE;
      }
      switch (item) {
        case ok:
        case cancel:
        case -2:
          CloseSunDialog(dialog, item == ok ? ok : cancel);
          break;
        case kSunAm:
        case kSunPm:
          if (!SunHasSite() || LeaveSunField(dialog) != 0) break;
          // The time field is read before this, so the shift applies to the hour as typed. Only an
          // hour in the other half moves: AM turns 15 into 3 and 12 into 0, PM turns 0 into 12 and
          // 3 into 15. Pressing the button already on changes nothing.
          if (item == kSunAm && r.dateTime[3] > 11) r.dateTime[3] = static_cast<std::int16_t>(r.dateTime[3] - 12);
          if (item == kSunPm && r.dateTime[3] < 12) r.dateTime[3] = static_cast<std::int16_t>(r.dateTime[3] + 12);
          ShowSunAmPm(dialog);
          ComputeAndShowSun(dialog);
          break;
        case kSunDaylight:
          if (!SunHasSite()) break;
          r.daylightSaving = r.daylightSaving ? 0 : 1;
          SetDialogControl(dialog, kSunDaylight, r.daylightSaving, -1);
          ComputeAndShowSun(dialog);
          break;
        case kSunCurrentTime:
          if (!SunHasSite() || LeaveSunField(dialog) != 0) break;
          SunNow(&r);
          ComputeSunPosition(&r);
          FillSunDialog(dialog, 1);
          break;
        case kSunVernal:
        case kSunSummer:
        case kSunAutumnal:
        case kSunWinter:
          if (!SunHasSite() || LeaveSunField(dialog) != 0) break;
          SetSeason(dialog, item);
          break;
        case kSunChooseSite: {
          if (LeaveSunField(dialog) != 0) break;
          const bool before = SunHasSite();
          // RunDialog returns only when the site dialog has ended, so the pointer is valid for
          // just that time. The site dialog writes to the working copy, and Cancel here still
          // undoes its choice.
          gGeographicRecord = &r;
          RunDialog(2949);
          gGeographicRecord = nullptr;
          ComputeSunPosition(&r);
          const bool after = SunHasSite();
          // Gaining or losing the site swaps the editable fields. If the current field is one of
          // those now disabled, the focus goes to the first field of the new mode; otherwise it
          // stays.
          if (before != after) {
            SetSunFieldsEditable(dialog);
            if (after && (gSun.field == kSunAltitude || gSun.field == kSunAzimuth)) FocusSunField(dialog, kSunTime);
            if (!after && (gSun.field == kSunTime || gSun.field == kSunNorth)) FocusSunField(dialog, kSunAltitude);
          }
          FillSunDialog(dialog, 1);
          break;
        }
        default:
          break;
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// ---------------------------------------------------------------------------------------------
// Geographic Position, Add City and Country.

namespace {

// Item numbers of the Geographic Position dialog. They overlap those of the Sun dialog, so each
// set is to be used only with its own dialog.
enum : std::int16_t {
  kGeoName = 5,
  kGeoLatitude = 9,
  kGeoLongitude = 10,
  kGeoZone = 12,
  kGeoAdd = 13,
  kGeoDelete = 14,
  kGeoByCity = 15,
  kGeoByCountry = 16,
  kGeoEdit = 17,
  kGeoNone = 18,
  kGeoList = 23,
};

struct GeographicState {
  bool open = false;
  // Set by adding, editing, deleting or reordering cities. OK writes the database only when this
  // is true; Cancel frees the lists without writing them.
  bool changed = false;
  std::uint8_t savedListBy = 0;
  // The selected index in gCities, which is also the row of the list box, or -1 for no site.
  std::int16_t row = -1;
};
GeographicState gGeo;
// Tells the next Add City dialog its task: nonzero to add a city, 0 to edit the current one.
// RunAddEditCity sets it before opening.
std::int16_t gAddingCity = 0;

win32::LRESULT GeoList(DialogPtr dialog, win32::UINT message, win32::WPARAM w = 0, win32::LPARAM l = 0) {
  return win32::SendDlgItemMessageA(dialog, kGeoList, message, w, l);
}

// Adds the rows in the order of gCities, so that a list row can be used directly as an index. The
// rows must be rebuilt after each sort, insertion or removal, or a click would pick the wrong
// city.
void FillGeographicRows(DialogPtr dialog) {
  GeoList(dialog, win32::LB_RESETCONTENT);
  for (std::int16_t i = 0; i <= gCities.last; ++i) {
    char text[256];
    CityDisplayName(text, i, gCityListBy, 0);
    GeoList(dialog, win32::LB_ADDSTRING, 0, reinterpret_cast<win32::LPARAM>(text));
  }
}

// Keeps the row, the list box and gCurrentCity in step. LB_SETCURSEL with -1 clears the selection,
// and LoadCurrentCity comes before ShowCityFields because the fields are drawn from gCurrentCity.
void SelectGeographicRow(DialogPtr dialog, std::int16_t row) {
  gGeo.row = row;
  GeoList(dialog, win32::LB_SETCURSEL, static_cast<win32::WPARAM>(row < 0 ? -1 : row));
  LoadCurrentCity(row);
  ShowCityFields(dialog, -1, 1);
}

void EndGeographic(DialogPtr dialog, std::int16_t item) {
  // Closed first, so that notifications sent while the controls are emptied are ignored.
  // WM_DESTROY then takes its other branch and calls FreeCityDatabase again, so that function has
  // to accept a database already freed.
  gGeo.open = false;
  for (std::int16_t field : {kGeoName, kGeoLatitude, kGeoLongitude, kGeoZone}) SetDialogText(dialog, field, "");
  GeoList(dialog, win32::LB_RESETCONTENT);
  FreeCityDatabase();
  EndDialogWithResult(dialog, item, item == ok ? 1 : 2);
}

}  // namespace

void ShowCityFields(DialogPtr dialog, std::int16_t, std::int16_t) {
  // An id of -1 in gCurrentCity means no city is selected. The name then shows the same text the
  // Sun dialog uses for no site, and Delete and Edit are made inactive.
  const bool city = gCurrentCity.id != -1;
  char text[256];
  if (city) {
    SetDialogText(dialog, kGeoName, gCurrentCity.name);
    FormatLatLong(text, gCurrentCity.latitude, 0);
    SetDialogText(dialog, kGeoLatitude, text);
    FormatLatLong(text, gCurrentCity.longitude, 1);
    SetDialogText(dialog, kGeoLongitude, text);
    FormatTimeZone(text, gCurrentCity.timeZone);
    SetDialogText(dialog, kGeoZone, text);
  } else {
    SetDialogText(dialog, kGeoName, GetIndCString(1040, 176));
    for (std::int16_t field : {kGeoLatitude, kGeoLongitude, kGeoZone}) SetDialogText(dialog, field, "");
  }
  SetDialogControl(dialog, kGeoDelete, -1, city ? 0 : 255);
  SetDialogControl(dialog, kGeoEdit, -1, city ? 0 : 255);
}

std::int16_t RunAddEditCity(DialogPtr dialog, std::int16_t adding) {
  gAddingCity = adding;
  const std::int16_t lastBefore = gCities.last;
  const std::int32_t result = RunDialog(2951);
  // Nothing to do when the dialog did not end with 1 and the number of cities is the same.
  // Otherwise the database counts as changed and the list is rebuilt.
  if (result != 1 && gCities.last == lastBefore) return 0;
  gGeo.changed = true;
  // The id is taken before sorting, because a city may move to another row while its id stays the
  // same; the row is looked up again from it.
  const std::int16_t id = gCurrentCity.id;
  SortCities(gCityListBy);
  FillGeographicRows(dialog);
  SelectGeographicRow(dialog, FindCity(id, nullptr, 0));
  return 1;
}

win32::INT_PTR GeographicPositionDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                            win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      InitDialogStore(dialog, 2949, 1);
      gGeo = GeographicState{};
      // The dialog needs a record to write to and a database that was read. Ending here leaves
      // open false, and WM_DESTROY then releases whatever had been read.
      if (!gGeographicRecord || ReadCityDatabase(dialog) != 0) {
        EndDialogWithResult(dialog, cancel, 2);
        return win32::TRUE;
      }
      gGeo.open = true;
      // Kept because the order takes effect in gCityListBy as soon as a button is pressed; leaving
      // by Cancel puts it back.
      gGeo.savedListBy = gCityListBy;
      FillGeographicRows(dialog);
      SelectGeographicRow(dialog, gGeographicRecord->location == -1 ? -1 : FindCity(gGeographicRecord->location, nullptr, 0));
      SetDialogControl(dialog, kGeoByCity, gCityListBy ? 0 : 1, -1);
      SetDialogControl(dialog, kGeoByCountry, gCityListBy ? 1 : 0, -1);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel,
      // the city database let go.
      if (gGeo.open && !DialogEndingOnOk(dialog)) {
        gCityListBy = gGeo.savedListBy;
        EndGeographic(dialog, cancel);
      } else {
        FreeCityDatabase();  // what an opening stopped part-way had read
      }
      return win32::FALSE;
    case win32::WM_COMMAND: {
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (!gGeo.open) return win32::TRUE;
      switch (item) {
        case kGeoList: {
          // The list reports its clicks and typed choices as item hits: the row is read back.
          const auto row = static_cast<std::int16_t>(GeoList(dialog, win32::LB_GETCURSEL));
          // LB_GETCURSEL gives -1 when nothing is selected, the same value as gGeo.row uses. An
          // unchanged row is left alone, so repeated hits do not reload the city.
          if (row != gGeo.row) SelectGeographicRow(dialog, row);
          break;
        }
        case kGeoByCity:
        case kGeoByCountry: {
          const std::uint8_t by = item == kGeoByCountry ? 1 : 0;
          // Pressing the order already in use would only rebuild the same list, and would mark the
          // database as changed.
          if (by == gCityListBy) break;
          const std::int16_t id = gCurrentCity.id;
          gCityListBy = by;
          SetDialogControl(dialog, kGeoByCity, by ? 0 : 1, -1);
          SetDialogControl(dialog, kGeoByCountry, by ? 1 : 0, -1);
          SortCities(by);
          FillGeographicRows(dialog);
          SelectGeographicRow(dialog, id == -1 ? -1 : FindCity(id, nullptr, 0));
          gGeo.changed = true;
          break;
        }
        case kGeoNone:
          SelectGeographicRow(dialog, -1);
          break;
        case kGeoDelete: {
          const std::int16_t row = gGeo.row;
          if (row < 0 || row > gCities.last) break;
          std::string name = gCities.items[row].name;
          if (name.size() > 255) name.resize(255);
          // ParamText takes Pascal strings, whose first byte is the length: "Rome" becomes a byte
          // of 4 and then its four letters. One byte cannot count past 255, hence the cut above.
          const std::string p0 = std::string(1, static_cast<char>(name.size())) + name;
          const unsigned char empty[1] = {0};
          ParamText(reinterpret_cast<const unsigned char*>(p0.data()), empty, empty, empty);
          if (RunAlert(153, nullptr, 1) != ok) break;
          // The row owns its name. It is freed before the rows close up, because the shift
          // overwrites this pointer. Deleting row 2 with last at 5 moves rows 3 to 5 into 2 to 4
          // and sets last to 4; the old slot 5 is then outside the list and must not be freed
          // through its copied pointer.
          delete[] gCities.items[row].name;
          for (std::int16_t i = row; i < gCities.last; ++i) gCities.items[i] = gCities.items[i + 1];
          --gCities.last;
          gGeo.changed = true;
          FillGeographicRows(dialog);
          // The row that moved into the gap is selected, or the new last row when the end was
          // deleted. With no city left last is -1, which clears the selection.
          SelectGeographicRow(dialog, std::min(row, gCities.last));
          break;
        }
        case kGeoAdd:
        case kGeoEdit:
          if (item == kGeoEdit && gCurrentCity.id == -1) break;
          RunAddEditCity(dialog, item == kGeoAdd ? 1 : 0);
          break;
        case ok: {
          // Written before EndGeographic, which frees the lists. The city's values are copied into
          // the record for the same reason, so the record does not depend on the database
          // afterwards.
          if (gGeo.changed) WriteCityDatabase();
          SunRecord& r = *gGeographicRecord;
          const std::int16_t row = gGeo.row;
          if (row >= 0 && row <= gCities.last) {
            const CityRecord& c = gCities.items[row];
            r.location = c.id;
            CityDisplayName(r.locationName, row, gCityListBy, sizeof r.locationName);
            r.latitude = c.latitude;
            r.longitude = c.longitude;
            r.timeZone = c.timeZone;
          } else {
            // Only the location is changed: -1 alone makes the Sun dialog treat the record as
            // having no site.
            r.location = -1;
          }
          EndGeographic(dialog, ok);
          break;
        }
        case cancel:
        case -2:
          gCityListBy = gGeo.savedListBy;
          EndGeographic(dialog, cancel);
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

namespace {

// Serves two dialogs. Number 5 is the name field in Add City and the list in Country, so a
// constant means something only with its own dialog.
enum : std::int16_t {
  kCityName = 5,
  kCityLatitude = 9,
  kCityLongitude = 10,
  kCityZone = 12,
  kCityCountry = 13,
  kCitySet = 14,
  kCountryNew = 4,
  kCountryList = 5,
};

// Works like SunDialogState: work is edited, saved is what Cancel returns to and what
// ConfirmAddCity compares with, and the refused pair prevents a second report of the same text.
struct AddCityState {
  bool open = false;
  bool validating = false;
  std::int16_t refusedField = 0;
  std::string refusedText;
  CurrentCity work{};
  CurrentCity saved{};
  std::uint8_t savedListBy = 0;
  std::int16_t field = 0;
};
AddCityState gAddCity;

bool CityFieldItem(std::int16_t item) {
  return item == kCityName || item == kCityLatitude || item == kCityLongitude || item == kCityZone;
}

void ShowAddCityField(DialogPtr dialog, std::int16_t item) {
  char text[256];
  switch (item) {
    case kCityName:
      SetDialogText(dialog, kCityName, gAddCity.work.name);
      break;
    case kCityLatitude:
      FormatLatLong(text, gAddCity.work.latitude, 0);
      SetDialogText(dialog, kCityLatitude, text);
      break;
    case kCityLongitude:
      FormatLatLong(text, gAddCity.work.longitude, 1);
      SetDialogText(dialog, kCityLongitude, text);
      break;
    case kCityZone:
      FormatTimeZone(text, gAddCity.work.timeZone);
      SetDialogText(dialog, kCityZone, text);
      break;
    default:
      break;
  }
}

// Lends the id of -1 to gCurrentCity only for the call and puts the real one back straight after,
// so the selection is unchanged outside this function.
void ShowAddCityCountry(DialogPtr dialog) {
  char text[256];
  const std::int16_t saved = gCurrentCity.id;
  gCurrentCity.id = -1;  // the working copy's country, not the selected city's
  CountryDisplayName(-1, text, gAddCity.work.countryId);
  gCurrentCity.id = saved;
  SetDialogText(dialog, kCityCountry, text);
}

// Reads the field being left into the working copy. Accepted text is then written back from that
// copy in the standard form, while refused text stays as typed and is selected.
std::int16_t LeaveCityField(DialogPtr dialog) {
  if (!gAddCity.field || gAddCity.validating) return 0;
  char text[256] = {};
  GetDialogText(dialog, gAddCity.field, text);
  // The text just refused is not told about twice.
  if (gAddCity.refusedField == gAddCity.field && gAddCity.refusedText == text) {
    SelIText(dialog, gAddCity.field, 0, 32767);
    return 1;
  }
  gAddCity.validating = true;
  const std::int16_t r = ValidateCityField(dialog, gAddCity.field);
  gAddCity.validating = false;
  if (r == 0) {
    gAddCity.refusedField = 0;
    ShowAddCityField(dialog, gAddCity.field);
  } else {
    gAddCity.refusedField = gAddCity.field;
    gAddCity.refusedText = text;
  }
  return r;
}

void EndAddCity(DialogPtr dialog, std::int16_t item, std::int32_t result) {
  gAddCity.open = false;
  gAddCity.field = 0;
  EndDialogWithResult(dialog, item, result);
}

void ConfirmAddCity(DialogPtr dialog) {
  // The name, position and zone all come from the working copy, so the last field must be read
  // before anything is compared or stored.
  if (LeaveCityField(dialog) != 0) return;
  CurrentCity& c = gAddCity.work;
  if (gAddingCity) {
    // The same name may occur in different countries, but not twice in one. A duplicate is
    // reported and the dialog ends with nothing added.
    if (FindCity(-1, c.name, c.countryId) >= 0) {
      char shown[256];
      const std::int16_t existing = FindCity(-1, c.name, c.countryId);
      CityDisplayName(shown, existing, gCityListBy, 0);
      char message[600];
      std::snprintf(message, sizeof message, GetIndCString(1041, 20), shown);
      SetAlertText(message);
      ShowAlert(2000, 2);
      EndAddCity(dialog, cancel, 2);
      return;
    }
    char* name = nullptr;
    // The list is grown before the name is allocated, and the new row is written only when both
    // have succeeded, so a failure leaves last and idCounter as they were.
    if (GrowCityList(1) || !(name = new (std::nothrow) char[std::strlen(c.name) + 1])) {
      ReportMemoryError(140, 0);
      gCurrentCity = gAddCity.saved;
      EndAddCity(dialog, cancel, 2);
      return;
    }
    std::strcpy(name, c.name);
    // A new id comes from the counter and not from the row number, since rows move with each sort.
    // The row takes over the allocated name, which is released with delete[].
    const std::int16_t id = ++gCities.idCounter;
    gCities.items[++gCities.last] = CityRecord{id, c.countryId, c.latitude, c.longitude, c.timeZone, name};
    gCurrentCity = c;
    // RunAddEditCity looks for the new city by this id after sorting, so it must replace the -1
    // the working copy carries.
    gCurrentCity.id = id;
    EndAddCity(dialog, ok, 1);
    return;
  }
  const std::int16_t row = FindCity(c.id, nullptr, 0);
  // The members before name are compared as bytes and the name as a string, because bytes after
  // its terminator do not matter. This relies on name coming after the values to be compared in
  // CurrentCity. An edit that changed nothing ends as Cancel, so the list is not rebuilt.
  const bool same = std::memcmp(&c, &gAddCity.saved, offsetof(CurrentCity, name)) == 0 &&
                    std::strcmp(c.name, gAddCity.saved.name) == 0;
  if (row < 0 || same) {
    EndAddCity(dialog, cancel, 2);
    return;
  }
  CityRecord& city = gCities.items[row];
  city.countryId = c.countryId;
  city.latitude = c.latitude;
  city.longitude = c.longitude;
  city.timeZone = c.timeZone;
  if (std::strcmp(city.name, c.name) != 0) {
    if (char* name = new (std::nothrow) char[256]) {
      // The new name is complete before the old one is freed, so the row holds a valid string
      // throughout.
      std::strcpy(name, c.name);
      delete[] city.name;
      city.name = name;
    } else {
      // Without memory for a new name the old buffer is reused and the name is cut to the old
      // length: "Milano" over "Rome" is kept as "Mila". The terminator is set by hand, as strncpy
      // adds none when the text fills the room.
      const std::size_t room = std::strlen(city.name);
      std::strncpy(city.name, c.name, room);
      city.name[room] = 0;
    }
  }
  gCurrentCity = c;
  EndAddCity(dialog, ok, 1);
}

}  // namespace

std::int16_t ValidateCityField(DialogPtr dialog, std::int16_t item) {
  CurrentCity& c = gAddCity.work;
  char text[256];
  GetDialogText(dialog, item, text);
  if (item == kCityName) {
    // A name is accepted as it is, even an empty one, and cut to what the record holds. The
    // terminator is added because strncpy leaves it out for a name that fills the space.
    std::strncpy(c.name, text, sizeof c.name - 1);
    c.name[sizeof c.name - 1] = 0;
    return 0;
  }
  if (item == kCityZone) {
    std::int16_t h = 0, m = 0;
    if (GetDialogTime(dialog, item, &h, &m) != 0) {
      SelIText(dialog, item, 0, 32767);
      return 1;
    }
    // Undoes the shift by 12 hours of FormatTimeZone: 17:30 is 1050 minutes, or 17.5 hours, and
    // gives zone 5.5; 12:00 gives 0 and 0:00 gives -12.
    c.timeZone = static_cast<float>((h * 60 + m) / 60.0 - 12);
    return 0;
  }
  // Latitude and longitude end in N, S, E or W; without one the field is simply kept.
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  // Clearing bit 0x20 turns a small ASCII letter into its capital, so "s" is accepted as "S".
  // Spaces after the letter have been skipped, and an empty field gives 0, which is refused below.
  const char letter = n > 0 ? static_cast<char>(text[n - 1] & ~0x20) : 0;
  if (letter != 'N' && letter != 'S' && letter != 'E' && letter != 'W') {
    SelIText(dialog, item, 0, 32767);
    return 1;
  }
  // The letter is cut off before the rest is checked, since it is not part of the angle that
  // ParseAngle reads.
  text[n - 1] = 0;
  if (FindInvalidAngleChar(text, 0) >= 0) {
    SelIText(dialog, item, 0, 32767);
    return 1;
  }
  double v = 0;
  const bool finite = ParseAngle(text, &v, -1);
  const bool latitude = item == kCityLatitude;
  // The angle is checked in radians, pi/2 being 90 degrees of latitude and pi 180 degrees of
  // longitude. The sign is meant to come from the letter, so a negative number is refused. Written
  // as a negated range, the test refuses a NaN too.
  const double high = latitude ? M_PI / 2 : M_PI;
  if (!finite || !(v >= 0 && v <= high)) {
    AlertValueOutOfRange(dialog, latitude ? "Latitude" : "Longitude", 0, high, kValueAngle,
                         kHasLowerBound | kLowerBoundAllowed | kHasUpperBound | kUpperBoundAllowed);
    SelIText(dialog, item, 0, 32767);
    SetDialogControl(dialog, ok, -1, 0);  // OK usable again, as after any value out of range
    return 1;
  }
  // The city keeps degrees with south and west negative: 30 degrees S is parsed as about 0.5236
  // radians, becomes 30 again and is stored as -30.
  double degrees = v * 180 / M_PI;
  if (letter == 'S' || letter == 'W') degrees = -degrees;
  (latitude ? c.latitude : c.longitude) = static_cast<float>(degrees);
  return 0;
}

win32::INT_PTR AddCityDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      InitDialogStore(dialog, 2951, 1);
      gAddCity = AddCityState{};
      // A new city starts with the position, zone and country of the one selected in the list;
      // only its name and id are replaced.
      gAddCity.work = gCurrentCity;
      if (gAddingCity) {
        win32::SetWindowTextA(dialog, GetIndCString(1040, 191));
        std::snprintf(gAddCity.work.name, sizeof gAddCity.work.name, "%s", GetIndCString(1040, 193));
        gAddCity.work.id = -1;
      } else {
        win32::SetWindowTextA(dialog, GetIndCString(1040, 192));
      }
      // Saved after the preparation above, so that for a new city it holds the starting name and
      // the id of -1.
      gAddCity.saved = gAddCity.work;
      gAddCity.savedListBy = gCityListBy;
      gAddCity.open = true;
      for (std::int16_t item : {kCityName, kCityLatitude, kCityLongitude, kCityZone}) ShowAddCityField(dialog, item);
      ShowAddCityCountry(dialog);
      // Recorded before the text is selected, so an EN_SETFOCUS for the name field does not count
      // as a change of field.
      gAddCity.field = kCityName;
      SelIText(dialog, kCityName, 0, 32767);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (gAddCity.open && !DialogEndingOnOk(dialog)) {
        gAddCity.work = gAddCity.saved;
        gCityListBy = gAddCity.savedListBy;
        EndAddCity(dialog, cancel, 2);
      }
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (!gAddCity.open) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto note = win32::HIWORD(wParam);
      if (CityFieldItem(item)) {
        // The field left is read only when another edit field takes the focus or when OK is
        // pressed. A refused one keeps its place as the current field.
        if (note == win32::EN_SETFOCUS && !gAddCity.validating && gAddCity.field != item) {
          if (gAddCity.field && LeaveCityField(dialog) != 0) return win32::TRUE;
          gAddCity.field = item;
        }
        return win32::TRUE;
      }
      switch (item) {
        case kCitySet:
          // Country works directly on this working copy, and the pointer is set only while that
          // dialog runs. The city itself gets the new country in ConfirmAddCity.
          gCountryWork = &gAddCity.work;
          RunDialog(3020);
          gCountryWork = nullptr;
          ShowAddCityCountry(dialog);
          for (std::int16_t field : {kCityName, kCityLatitude, kCityLongitude, kCityZone})
            ShowAddCityField(dialog, field);
          break;
        case ok:
          ConfirmAddCity(dialog);
          break;
        case cancel:
        case -2:
          gAddCity.work = gAddCity.saved;
          gCityListBy = gAddCity.savedListBy;
          EndAddCity(dialog, cancel, 2);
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

namespace {

win32::LRESULT CountryList(DialogPtr dialog, win32::UINT message, win32::WPARAM w = 0, win32::LPARAM l = 0) {
  return win32::SendDlgItemMessageA(dialog, kCountryList, message, w, l);
}

// As with the cities, a list row is the index in gCountries, so the rows are rebuilt after
// sorting. A negative row leaves nothing selected.
void BuildCountryRows(DialogPtr dialog, std::int16_t row) {
  CountryList(dialog, win32::LB_RESETCONTENT);
  for (std::int16_t i = 0; i <= gCountries.last; ++i)
    CountryList(dialog, win32::LB_ADDSTRING, 0, reinterpret_cast<win32::LPARAM>(gCountries.items[i].name));
  CountryList(dialog, win32::LB_SETCURSEL, static_cast<win32::WPARAM>(row < 0 ? -1 : row));
}

// Asks for a name and adds it unless the prompt is cancelled, the name is blank or the country
// exists already. The new country is also given to the city being edited.
void AddNewCountry(DialogPtr dialog) {
  std::string name;
  if (!AskPromptedName(GetIndCString(1043, 3), "", &name)) return;
  if (name.find_first_not_of(' ') == std::string::npos) return;
  if (name.size() > 255) name.resize(255);
  if (FindCountry(-1, name.c_str()) >= 0) {
    char message[600];
    std::snprintf(message, sizeof message, GetIndCString(1041, 22), name.c_str());
    SetAlertText(message);
    ShowAlert(2000, 2);
    return;
  }
  char* copy = nullptr;
  // As for a city, space and name are both obtained before the counter and last advance; a failure
  // leaves the country list with its old contents.
  if (GrowCountryList(1) || !(copy = new (std::nothrow) char[name.size() + 1])) {
    ReportMemoryError(140, 2);
    return;
  }
  std::strcpy(copy, name.c_str());
  const std::int16_t id = ++gCountries.idCounter;
  gCountries.items[++gCountries.last] = CountryRecord{id, copy};
  if (gCountryWork) gCountryWork->countryId = id;
  SortCountries();
  // Sorting may have moved the new country, so its row is found again by its id before it is
  // selected.
  BuildCountryRows(dialog, FindCountry(id, nullptr));
}

}  // namespace

win32::INT_PTR CountryDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG:
      InitDialogStore(dialog, 3020, 0);
      // Without a country to list or a city to give it to, the dialog ends at once as cancelled.
      if (gCountries.last < 0 || !gCountryWork) {
        EndDialogWithResult(dialog, cancel, 2);
        return win32::TRUE;
      }
      BuildCountryRows(dialog, FindCountry(gCountryWork->countryId, nullptr));
      PositionDialog(dialog);
      return win32::TRUE;
    case win32::WM_COMMAND: {
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == kCountryList) {
        const auto row = static_cast<std::int16_t>(CountryList(dialog, win32::LB_GETCURSEL));
        // With no row selected LB_GETCURSEL gives -1, and the range test then leaves the city's
        // country as it was.
        if (row >= 0 && row <= gCountries.last && gCountryWork) gCountryWork->countryId = gCountries.items[row].id;
      } else if (item == kCountryNew) {
        AddNewCountry(dialog);
      } else if (item == ok || item == cancel || item == -2) {
        CountryList(dialog, win32::LB_RESETCONTENT);
        EndDialogWithResult(dialog, item == ok ? ok : cancel, item == ok ? 1 : 2);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

namespace {

// The dialogs hear of their items only by hits, not by the list's own notifications: a
// click in the list is handed to it and then reported as a hit of the list, and typing
// in it chooses a row by its first letter; other keys go to the dialog kit.
std::int16_t TypeSelectInList(DialogPtr dialog, EventRecord* event, std::int16_t* item, std::int16_t list,
                              bool cities) {
  if (!event) return 0;
  const win32::HWND listWindow = win32::GetDlgItem(dialog, list);
  if (event->what == mouseDown || event->what == mouseUp) {
    // Mouse events outside the list are left to the usual dialog handling, by returning 0.
    if (!listWindow || event->platformMessage.hwnd != listWindow) return 0;
    win32::MSG m = event->platformMessage;
    // The list handles the click before the hit is reported, so the dialog procedure reads back
    // the newly chosen row with LB_GETCURSEL.
    win32::DispatchMessageA(&m);
    if (item) *item = list;
    return 1;
  }
  if (event->what != keyDown && event->what != autoKey) return 0;
  if (win32::GetFocus() != listWindow) return DialogKeyFilter(dialog, event, item);
  const char c = static_cast<char>(event->message & 0xFF);
  // Return, Escape and Tab keep their meaning for the dialog even with the focus in the list; they
  // are not used for choosing a row.
  if (c == '\r' || c == 3 || c == 27 || c == '\t') return DialogKeyFilter(dialog, event, item);
  const std::int16_t row = cities ? TypeSelectCityRow(c) : TypeSelectCountryRow(c);
  // LB_SETCURSEL sends no notification, so the hit has to be reported through item. That is done
  // only when the row really changes; a letter without a match, or one leading to the same row, is
  // used up without a hit.
  if (row >= 0 && row != win32::SendDlgItemMessageA(dialog, list, win32::LB_GETCURSEL, 0, 0)) {
    win32::SendDlgItemMessageA(dialog, list, win32::LB_SETCURSEL, static_cast<win32::WPARAM>(row), 0);
    if (item) *item = list;
  }
  return 1;
}

}  // namespace

std::int16_t GeographicPositionFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  return TypeSelectInList(dialog, event, item, kGeoList, true);
}

std::int16_t CountryDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  return TypeSelectInList(dialog, event, item, kCountryList, false);
}
