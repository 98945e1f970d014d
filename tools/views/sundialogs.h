// The Sun dialog (2950) with its Geographic Position (2949), Add City (2951) and
// Country (3020) dialogs: the sun set from a site, date and time, or from typed angles.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/types.h"

struct EventRecord;

struct LightRecord;
struct SunRecord;

// What dialog 2950 edits: set by the caller, cleared when it ends.
extern SunRecord* gSunDialogRecord;
// Three doubles each, possibly unaligned inside a light record.
extern void* gSunDialogPosition;
extern const void* gSunDialogCentre;

// Gives the Sun dialog the window's sun light (its record, position and centre); 0
// when the list has no sun light.
std::int16_t PrepareSunDialog(std::int16_t window);
// Gives the Sun dialog one light's own sun record, position and centre.
void PrepareLightSunDialog(LightRecord* light);

// The present local date and time the Sun dialog takes (0 the system clock; tests set
// their own).
extern std::int64_t gSunDialogClockForTesting;

win32::INT_PTR SunDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t SunDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
void FillSunDialog(DialogPtr dialog, std::int16_t refitPopups);
// 0, or 1 with the focus back in the field.
std::int16_t ValidateSunField(DialogPtr dialog, std::int16_t item);

win32::INT_PTR GeographicPositionDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                            win32::LPARAM lParam);
// Keys: a letter typed in the list chooses a row.
std::int16_t GeographicPositionFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
std::int16_t CountryDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
void ShowCityFields(DialogPtr dialog, std::int16_t item, std::int16_t geographic);
std::int16_t RunAddEditCity(DialogPtr dialog, std::int16_t adding);
win32::INT_PTR AddCityDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t ValidateCityField(DialogPtr dialog, std::int16_t item);
win32::INT_PTR CountryDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);

// The clock texts: " h:mm" on a 12-hour clock, and the zone as the site's clock at
// Greenwich noon.
void FormatSunTime(char* text, std::int16_t hour, std::int16_t minute);
void FormatTimeZone(char* text, double zone);
// "%4d° %2d' %c": latitude N or S, longitude E or W.
void FormatLatLong(char* text, double degrees, std::int16_t longitude);
