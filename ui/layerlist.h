// The layers list as the user edits it: in the layers palette (floating palette
// 6), where icons are clicked, rows dragged and names edited in place, and in the
// Layers dialog (2937), which works on the window's list in place and puts back a
// copy taken when it opened on Cancel. Both draw and click the same list: one
// 12-pixel row per layer in display order below a 24-pixel header, with the
// active-layer marker, the name and the display state, locked and snapable icon
// columns left of a 16-pixel scroll bar.
#pragma once

#include <cstdint>

#include "model/layers.h"
#include "platform/win32/userext.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/types.h"

struct TERec;
// The palette's name edit, null when none is open.
extern TERec** gLayerNameField;
void RedrawLayersPalette();
void CommitLayerNameEdit();
// The Layers dialog (2937) on a window's list.
void DoLayersDialog(std::int16_t window);

constexpr std::int32_t kLayersDialog = 2937;

// Columns of a click: 1 the marker, 2 the name, 3 display state, 4 locked, 5 snapable.
constexpr std::int16_t kLayerColumnMarker = 1;
constexpr std::int16_t kLayerColumnName = 2;
constexpr std::int16_t kLayerColumnDisplay = 3;
constexpr std::int16_t kLayerColumnLocked = 4;
constexpr std::int16_t kLayerColumnSnap = 5;

// What a click changed.
constexpr std::int16_t kLayerClickCell = 1;      // a cell to redraw
constexpr std::int16_t kLayerClickDisplay = 2;   // what the windows show
constexpr std::int16_t kLayerClickOrder = 4;     // the display order
constexpr std::int16_t kLayerClickActive = 8;    // the active layer
constexpr std::int16_t kLayerClickDialog = 16;   // the Layers dialog is wanted
constexpr std::int16_t kLayerClickNewName = 32;  // a name edit for a new layer is wanted

// The list the Layers dialog edits while it runs.
extern LayerList* gLayersDialogList;
// The layer whose name the palette's field edits: -2 a new one, -1 none.
extern std::int16_t gLayerEditLayer;

// The list's row rectangle right edge: the icon columns end there, the scroll bar
// lies right of it.
inline std::int32_t LayerRowsRight(const Rect& list) { return list.right - 16; }

// Drawing.
void DrawLayersList(const LayerList* list, WindowPtr port, const Rect* frame, std::int16_t first,
                    std::int16_t withHeader);
// The layers palette: its port rectangle holds the title strip, the header and the rows.
void DrawLayersPalette(WindowPtr window, const Rect* portRect, std::int16_t withHeader, ControlHandle scrollBar);
// The palette's scroll maximum from its list height, with the value kept within it.
void SetLayersScrollRange(const Rect* portRect, ControlHandle scrollBar);

// Clicks. The column of a point of the list, 0 outside it.
std::int16_t LayerColumnAt(const Rect* frame, std::int32_t x);
// The layer of the row under the point, -1 the header or below the last row.
std::int16_t LayerAtPoint(const LayerList* list, const Rect* frame, Point point, std::int16_t first);
// A cell of a layer's row; kLayerClick... bits of what changed.
std::int16_t ClickLayerCell(std::int16_t window, LayerList* list, std::int16_t layer, std::int16_t column,
                            WindowPtr port, const Rect* frame, ControlHandle scrollBar, std::int16_t inPalette);
// A click in the list of the palette or the dialog; kLayerClick... bits.
std::int16_t ClickLayersList(std::int16_t window, LayerList* list, WindowPtr port, const Rect* frame, Point point,
                             ControlHandle scrollBar, std::int16_t inPalette, std::int16_t* selected);
// The layers palette's click handler (palette-local point).
void ClickLayersPalette(WindowPtr window, const Rect* portRect, Point point, ControlHandle scrollBar,
                        void* workArea);
// Follows a press on a name cell once the mouse moved 2 pixels; 1 when the order changed.
std::int16_t DragLayerRow(LayerList* list, WindowPtr port, const Rect* frame, std::int16_t layer,
                          ControlHandle scrollBar, Point start);
// The scroll bar's action: an arrow one row, a page part the rows that fit.
void ScrollLayersList(ControlHandle scrollBar, std::int16_t part);

// The palette's in-place name field.
void StartLayerNameEdit(std::int16_t window, std::int16_t layer);
void DeleteEditedLayer(std::int16_t window);

// The Layers dialog.
win32::INT_PTR LayersDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
std::int16_t LayersDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
void LayersListUserItem(DialogPtr dialog, std::int16_t item);
void UpdateLayersDialogControls(DialogPtr dialog);
