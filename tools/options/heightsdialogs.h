// The heights new shapes are drawn at: the height lists of the two unit systems, the
// current and custom heights, the Heights Menu (2923) and Custom Height (2981) dialogs,
// Input Options (2902), and the message log.
#pragma once

#include <cstdint>

#include "model/heights.h"
#include "platform/win32/userext.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/types.h"

// The names the heights dialogs go by.
inline double*& gEnglishHeights = gHeightLists[0].values;
inline double*& gMetricHeights = gHeightLists[1].values;
inline std::int16_t& gEnglishHeightCount = gHeightLists[0].last;
inline std::int16_t& gMetricHeightCount = gHeightLists[1].last;

// The list of the current unit system (metric when the current unit format is).
HeightList& CurrentHeightList();
// Larger heights first.
void SortHeightsDescending(double* heights, std::int16_t last);
// Add (item 5) active when field 4 reads a height the list lacks and the list has room;
// a failed read answers its code and leaves Add as it was.
std::int16_t UpdateAddHeightButton(DialogPtr dialog);

// Makes the message log's field: a 200 x 200 record in the default text font, parked
// under the frame window, its view empty and inactive.
void CreateMessageLog();

std::int16_t HeightsMenuFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR HeightsMenuDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                     win32::LPARAM lParam);
win32::INT_PTR CustomHeightDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam);
win32::INT_PTR InputOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam);
