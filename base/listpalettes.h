// What the list palettes share: the Objects (4), Layers (6), Views (8), symbol
// library (10), Lights (11) and Surface Styles (12) palettes show one 12-pixel row
// per item below a 24-pixel header, under the palette's 12-pixel title strip. Here
// are the palette text style, small routines around TextEdit fields, the in-place
// name field that renames a row of the Objects or Views palette (or names a new
// group or view), dragging a row of those two palettes to a new place, the list's
// scroll bar and the waits of tracking loops. The rows themselves are drawn, counted, named and moved by each
// palette's owner, reached through gListPaletteOwners. Here in base since those owners
// sit in many layers.
#pragma once

#include <cstdint>
#include <string>

#include "toolbox/controls.h"
#include "toolbox/lists.h"
#include "toolbox/memory.h"
#include "toolbox/types.h"
#include "toolbox/upward.h"

// Forward only: toolbox/textedit.h's TextStyle would clash with the text styles
// of callers that include both.
struct TERec;
using TEHandle = TERec**;

constexpr std::int16_t kGroupsListPalette = 4;
constexpr std::int16_t kLayersListPalette = 6;
constexpr std::int16_t kPlanesListPalette = 7;
constexpr std::int16_t kViewsListPalette = 8;
constexpr std::int16_t kSymbolsListPalette = 10;
constexpr std::int16_t kLightsListPalette = 11;
constexpr std::int16_t kStylesListPalette = 12;

constexpr std::int32_t kPaletteTitleHeight = 12;
constexpr std::int32_t kListHeaderHeight = 24;
constexpr std::int32_t kListRowHeight = 12;
// The flag of a palette record that makes it draw only an empty body.
constexpr std::int16_t kPaletteBodyCleared = 32;

// Rows of a list area: for scroll ranges and scrolling to a row, and (one row more
// of slack) while dragging and while the arrows or page parts scroll.
inline std::int32_t VisibleListRows(const Rect& list) { return (list.bottom - list.top - 26) / kListRowHeight; }
inline std::int32_t TrackingListRows(const Rect& list) { return (list.bottom - list.top - 24) / kListRowHeight; }

// Key-map bits (GetKeys): Shift alone, the option modifier (Ctrl and Shift together).
constexpr int kKeyMapShift = 32;
constexpr int kKeyMapOption = 34;
bool KeyMapShows(int bit);

// Text style of palette and list text.
struct SavedTextStyle {
  std::int16_t font;
  std::int16_t face;
  std::int16_t size;
};
// Keeps the port's font, face and size and gives the current port the palette font.
void SavePortTextStyle(GrafPtr port, SavedTextStyle* saved);
void RestorePortTextStyle(const SavedTextStyle* saved);
// Font, face and size of a field, with the line height and ascent of that font as
// measured on the current port (which keeps its own style); left aligned.
void SetFieldTextStyle(TEHandle field, std::int16_t font, std::int16_t face, std::int16_t size);
// Copies at most min(maximum, text length) characters, leaving out line feeds;
// the count goes to length when asked, else the copy is zero-terminated.
void GetFieldText(TEHandle field, char* buffer, std::int32_t maximum, std::int32_t* length);
// TEGetText, TEReleaseText, TEGetLineStart and a list's row count, for an absent
// field or list too (none or 0).
void GetFieldTextCopy(TEHandle field, Handle* text);
void ReleaseFieldTextCopy(Handle* text);
std::int32_t GetFieldLineStart(TEHandle field, std::int32_t line);
std::int16_t GetListRowCount(ListHandle list);

// The one in-place name edit of the Objects and Views palettes.
extern TEHandle gPaletteNameField;    // none while no edit runs
extern std::int16_t gPaletteEditKind;  // 4 Objects, 8 Views; -1 none
extern std::int16_t gPaletteEditSlot;  // the window whose project is edited; -1 none
extern std::int32_t gPaletteEditItem;  // group node or named view; negative for a new one (-2 also refreshes)
extern Rect gPaletteEditRect;          // in the palette, 2 pixels larger once the field is open
// The main loop's name for the open field.
inline TEHandle& gListNameField = gPaletteNameField;

// A click on a row's name: into an open field, or a drag, or a new name edit. 1 when
// a row was moved.
std::int16_t ClickListPalette(Point point, std::int16_t palette, const Rect* list, std::int32_t item,
                              std::int16_t nameOffset, std::int16_t first, WindowPtr window, ControlHandle scrollBar);
// Opens the field on the item's row; 1 when it was opened.
std::int16_t BeginPaletteNameEdit(std::int16_t palette, const Rect* list, std::int32_t item, std::int16_t header,
                                  std::int16_t first);
// Ends the running edit of that palette (-1 any), applying a non-empty name; 1 when an
// edit was ended, 0 when none ran or it belongs to another palette.
std::int16_t CommitPaletteNameEdit(std::int16_t palette);
// The palettes' form: the edit of the palette given second, or of the first when the
// second is -1.
inline std::int16_t CommitPaletteNameEdit(std::int16_t palette, std::int16_t which) {
  return CommitPaletteNameEdit(which == -1 ? palette : which);
}
void EndPaletteNameEdit(std::int16_t invalidate);
// Redraws the open field of that palette inside its update.
void UpdatePaletteNameField(std::int16_t palette);
// Drags a row of the Objects or Views palette once the mouse moved 2 pixels; 1 when
// something moved, with the target node (Objects) or new row (Views) in moved.
std::int16_t DragListPaletteRow(std::int16_t palette, const Rect* list, std::int32_t item, std::int16_t header,
                                std::int16_t first, Point point, WindowPtr window, ControlHandle scrollBar,
                                std::int32_t* moved);

// Scrolling and refreshing.
// Maximum max(0, items - visible rows) for the Objects (4) and Lights (11) palettes.
void UpdateListPaletteScroll(std::int16_t palette, const Rect* list, ControlHandle scrollBar);
// Commits the palette's edit, updates its scroll bar and invalidates its body.
void RefreshListPalette(std::int16_t palette);
// Runs the palette's dialog with the palette's body drawn empty meanwhile; 0 without
// a current window, else the dialog's result.
std::int32_t RunPaletteDialog(std::int16_t palette, std::int16_t clear, std::int32_t dialogId);
// A click in the palette's scroll bar: the part hit, 0 outside any control.
std::int16_t ClickListPaletteScrollBar(Point point, std::int16_t palette, WindowPtr window, const Rect* list);
void ListPaletteScrollAction(ControlHandle scrollBar, std::int16_t part);
// Moves the scroll bar one row (arrows) or pageRows (page parts) within its range: the
// new value, or -1 when the part is no arrow or page or the value stays.
std::int32_t StepListScrollBar(ControlHandle scrollBar, std::int16_t part, std::int32_t pageRows);
// 1 when the palette scrolled so that the row is visible (and the list was invalidated).
std::int16_t ScrollListPaletteToRow(std::int16_t palette, std::int16_t row, const Rect* list, WindowPtr window,
                                    ControlHandle scrollBar);
// Fills the body below the title strip with the gray pattern.
void ClearPaletteBody(std::int16_t palette);
// Invalidates the rectangle (local) in the window's port; the current port is kept.
void InvalidateInWindow(WindowPtr window, const Rect& r);
// Text with its baseline starting at (h, v) in the current port.
void DrawListLabel(std::int32_t h, std::int32_t v, const std::string& text);

// The palette's window and scroll bar; none while the palette has no window.
WindowPtr ListPaletteWindow(std::int16_t palette);
ControlHandle ListPaletteScrollBar(std::int16_t palette);

// Tracking loops that follow the mouse while the button is down, once they have read
// the mouse: the moves queued ahead of any button message are taken off the queue, paints
// and timers dispatched, and the loop waits for input that arrives after this call.
void AwaitTrackingInput();
// Waits until the given ticks have passed since *last, which then becomes now.
void AwaitTicksSince(std::int64_t* last, std::int64_t ticks);

// What the list routines ask of the palettes' owners above base (ui/listpaletteitems.h,
// ui/objectslist.h, ui/stylepalettes.h, views/namedviews.h, shell/listpalettes.h), installed
// at start-up (InstallListPaletteOwners, shell/listpalettes.h).
struct ListPaletteOwners {
  std::int16_t (*currentListSlot)();
  bool (*listSlotShown)(std::int16_t slot);
  std::int32_t (*countListPaletteItems)(std::int16_t palette);
  void (*drawGroupsPalette)(WindowPtr window, std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom, std::int16_t withHeader, ControlHandle scrollBar);
  void (*drawLightList)(WindowPtr port, const Rect* list, std::int16_t withHeader, ControlHandle scrollBar);
  void (*drawViewsList)(WindowPtr palette, const Rect* list, std::int16_t withHeader, ControlHandle scrollBar);
  std::int16_t (*placePaletteNameEdit)(std::int16_t palette, std::int16_t slot, std::int32_t item, const Rect* list,
                                       Rect* r, std::int32_t* row, std::int32_t* baseline, char* name);
  std::int16_t (*commitGroupNodeName)(std::int16_t slot, std::int32_t item, const char* text);
  std::int16_t (*storeViewFromPalette)(std::int16_t slot, std::int16_t view, const char* name);
  void (*updateViewsPaletteScrollBar)();
  std::int16_t (*listDragRows)(std::int16_t palette, std::int16_t slot, std::int32_t item, const Rect* list,
                               std::int32_t* row, std::int32_t* lastRow, Rect* outline);
  std::int32_t (*groupDropTarget)(std::int16_t slot, std::int32_t item, std::int32_t row, const Rect* list,
                                  const Rect* outline, Rect* target);
  std::int16_t (*dropListPaletteRow)(std::int16_t palette, std::int16_t slot, std::int32_t item, std::int32_t row,
                                     std::int32_t newRow, WindowPtr window, const Rect* list,
                                     std::int32_t* moved);
  // DrawListPaletteRows (shell/listpalettes.h): the palette scrolled to its current item.
  std::int16_t (*drawListPaletteRows)(std::int16_t palette, const Rect* list, WindowPtr window,
                                      ControlHandle scrollBar);
};
extern UpwardInterface<ListPaletteOwners> gListPaletteOwners;
