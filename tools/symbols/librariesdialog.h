// The commands of the Symbol Libraries dialog (5081) on the current library and its
// current definition, which buttons are available, and the compact options (5109).
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/types.h"

struct GridSizeTable;

// Bit 0 "Free Memory Of Unused Definitions", bit 1 "Clean Deleted Definitions From File".
extern std::uint8_t gCompactOptions;

// Item numbers of dialog 5081.
constexpr std::int16_t kLibrariesSorting = 2;
constexpr std::int16_t kLibrariesNew = 4;
constexpr std::int16_t kLibrariesSaveAs = 5;
constexpr std::int16_t kLibrariesLoad = 6;
constexpr std::int16_t kLibrariesUnload = 7;
constexpr std::int16_t kLibrariesCompact = 8;
constexpr std::int16_t kLibrariesInfo = 9;
constexpr std::int16_t kLibrariesDelete = 10;
constexpr std::int16_t kLibrariesEdit = 11;
constexpr std::int16_t kLibrariesDuplicate = 12;
constexpr std::int16_t kLibrariesOverview = 19;

// enabled[item] for items 0-19 (OK, New and Load always); viewOnly: Edit reads "View.".
void LibraryDialogButtonStates(std::int16_t window, bool enabled[20], bool* viewOnly);
// Toggles name order; turned on, the definitions are re-sorted and the order written.
std::int16_t ToggleAlphabeticalSorting(std::int16_t window);
// Compacts by the options. Answers the text shown with alert 172 (empty: none) through
// report; a failed compaction shows the file error alert and answers its code.
std::int16_t CompactCurrentLibrary(std::int16_t window, std::uint8_t options, char report[128]);
std::int16_t DeleteCurrentDefinition(std::int16_t window);
std::int16_t DuplicateCurrentDefinition(std::int16_t window);
// A click on row `row` of the library list: 1 when another library became current; a
// row past the last library keeps the current one.
std::int16_t SelectLibraryAtRow(std::int16_t window, std::int16_t row);

// The dialog itself.

constexpr std::int16_t kLibrariesList = 15;
constexpr std::int16_t kLibrariesPane = 16;
constexpr std::int16_t kLibraryRowHeight = 12;

// Rebuilt at each opening: the library list (item 15) and its scroll bar just right of
// it; the definitions pane laid out as the Symbols palette's rectangle (its top 28
// pixels above the pane) and the visible definitions area with its scroll bar.
extern Rect gLibraryListRect;
extern ControlHandle gLibraryListScrollBar;
extern Rect gDefinitionPaneRect;
extern Rect gDefinitionAreaRect;
extern ControlHandle gDefinitionPaneScrollBar;

// The columns and rows per view of whole cells that fit the pane rectangle (its top 28
// pixels above the pane), for sizing the pane when the view changes.
GridSizeTable DefinitionPaneSizes(const Rect& pane);
// The view of the definitions pane changed: the pane is sized for it, its scroll bar
// follows to the new right edge, and it is laid out and redrawn. False when d is not
// the open Symbol Libraries dialog.
bool ChangeDefinitionPaneView(DialogPtr d);

win32::INT_PTR SymbolLibrariesDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
std::int16_t SymbolLibrariesDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR CompactOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);

std::int16_t CountOpenLibraries(std::int16_t window);
// Open libraries less the rows the list shows.
std::int16_t LibraryListScrollRange(const Rect* rect);
// A range of 0 or less becomes 0; the value is clamped.
void SetLibraryListScrollRange(ControlHandle scrollBar, std::int16_t range);
void DrawLibraryList(DialogPtr dialog, const Rect* rect, std::int16_t full, ControlHandle scrollBar);
// The clicked row, -2 for the scroll bar or without a current window, -1 outside.
std::int16_t ClickLibraryList(DialogPtr dialog, const Rect* rect, Point point, ControlHandle scrollBar);
void ScrollLibraryList(ControlHandle scrollBar, std::int16_t part);
// Only a fully visible row.
void InvalidateLibraryRow(const Rect* rect, std::int16_t row);
void RefreshLibraryDialogButtons(DialogPtr dialog);
// The open library under a dialog-local point of the library list that a dragged
// definition can be dropped on (visible, unlocked, not the current one), else -1.
std::int16_t LibraryDropTargetAt(Point point);
// Copies the current library's current definition, with its nested definitions,
// into the library: 0 or the writer's error.
std::int16_t CopyCurrentDefinitionToLibrary(std::int16_t window, std::int16_t library);
// What New, Save As and Load do with the file the file dialog gave: 0, or the
// operation's own result (it has reported a failure).
std::int16_t CreateLibraryFromDialog(DialogPtr dialog, std::int16_t folder, const char* name);
std::int16_t SaveLibraryAsFromDialog(DialogPtr dialog, std::int16_t folder, const char* name);
std::int16_t LoadLibraryFromDialog(DialogPtr dialog, std::int16_t folder, const char* name);
