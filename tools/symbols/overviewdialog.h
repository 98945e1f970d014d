// The library overview (5108): every definition of the current library as a grid of
// small wire-frame previews at one display scale, with their names, origins and handle
// points; Custom Display Scale (5110).
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/types.h"

struct WindowRecord;

extern std::uint8_t gPreviewColourChoice;   // 0 Active, 1 Best Matching
extern std::uint8_t gOverviewShowFlags;     // bit 0 Show Origin, bit 1 Show Handle Point
extern std::int16_t gOverviewLayout;        // n columns and n visible rows
extern std::uint8_t gOverviewKeepInMemory;
extern double gOverviewScale;               // model units per inch of screen
extern std::int16_t gOverviewCellSize;      // the cell pitch in pixels
extern ControlHandle gOverviewScrollBar;

win32::INT_PTR OverviewDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
std::int16_t OverviewDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR CustomDisplayScaleDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);

// Runs the overview on the current library (the libraries dialog's Overview button).
std::int32_t ShowLibraryOverview(std::int16_t window);
// What the Layout (n, 1 to 5) and Detail (level 0 to 2) pop-ups do once chosen.
void ChooseOverviewLayout(DialogPtr dialog, std::int16_t n);
void ChooseOverviewDetail(DialogPtr dialog, std::int16_t level);
// mode 0 loads the level of every definition (marking those it loaded), 1 frees the
// levels it loaded, 2 only forgets that it loaded them: 0 or the loader's result.
std::int16_t LoadOverviewLevels(std::int16_t window, std::int16_t library, std::int16_t level, std::int16_t mode);
void FitOverviewDisplayScale(WindowRecord* window, std::int16_t flag);
// The display scale as item 15 shows it.
void OverviewScaleText(std::int16_t window, char* text);
// The scroll bar's range: ceil(live definitions / n) - n, at least 0.
std::int16_t OverviewScrollMaximum(std::int16_t live, std::int16_t n);
void DrawOverviewGrid(DialogPtr dialog, std::int16_t window, std::int16_t row);
