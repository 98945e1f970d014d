// The Surface Styles palette (grid of names or swatches) and the Lights palette (kind,
// name and three flag columns), the grid-palette layout both the styles and symbols
// palettes share, and the default light and surface-style lists new windows copy.
#pragma once

#include <cstdint>

#include "model/lightlist.h"
#include "model/windows.h"
#include "toolbox/controls.h"
#include "toolbox/types.h"

struct NamedList;
struct EventRecord;

// Grid view modes: 0 list (12-pixel rows), 1 large swatches (68 x 80), 2 small (36 x 36).
extern std::uint8_t gStylePaletteMode;
// Columns and rows per mode.
struct GridSizeTable {
  std::int16_t columns[3];
  std::int16_t rows[3];
};
extern const GridSizeTable gStylePaletteMinimum;
// The style lists of the Surface Styles and Select Surface Style dialogs.
extern const GridSizeTable gStyleDialogListSizes;
// The count callback of a grid palette: items of the window slot's list.
using GridCountProc = std::int16_t (*)(std::int16_t slot);

std::int16_t GridCellWidth(std::int16_t mode);
std::int16_t GridCellHeight(std::int16_t mode);
// Right and bottom of a palette rectangle for the table's grid in the mode.
void SizeGridPalette(Rect* rect, std::int16_t mode, std::int16_t extraHeight, const GridSizeTable* table);
// Snaps a resized rectangle to whole cells, at least the minimum grid.
void SnapGridPaletteSize(Rect* rect, std::int16_t extraHeight, std::int16_t mode, const GridSizeTable* minimum);
// The visible grid of a palette of the given size: at least one column and one row.
struct GridPaletteLayout {
  std::int16_t columns;
  std::int16_t rows;
  std::int16_t scrollRange;  // rows that can be scrolled past
};
GridPaletteLayout ComputeGridPaletteLayout(std::int32_t width, std::int32_t height, std::int16_t mode,
                                           std::int16_t extraHeight, std::int32_t count);
// Lays the palette's grid out for its rectangle: the visible grid into the palette
// record (columns + rows x 256), the scroll range and the clamped value into the bar.
GridPaletteLayout LayoutGridPalette(const Rect* rect, ControlHandle scrollBar, std::int16_t paletteIndex,
                                    std::int16_t mode, std::int16_t extraHeight, GridCountProc count);
// Switches a grid palette's mode: its size in the old mode is kept for a later switch
// back, it takes the size it last had in the new mode (or a snapped one), and its
// scroll bar, layout and the palettes' clip region follow.
void SetGridPaletteMode(WindowPtr palette, ControlHandle scrollBar, std::int16_t paletteIndex, std::int16_t oldMode,
                        std::int16_t newMode, const GridSizeTable* sizes, std::int16_t extraHeight,
                        const GridSizeTable* minimum, GridCountProc count);
// The same for a grid list inside a dialog; the list rectangle is kept for scrolling.
void SetGridListMode(WindowPtr dialog, ControlHandle scrollBar, std::int16_t paletteIndex, const Rect* list,
                     std::int16_t mode, std::int16_t headerHeight, const GridSizeTable* sizes, GridCountProc count);
// Invalidates one cell of a grid (only its frame and name unless wholeCell) and the
// current-name strip along the bottom.
void InvalidateGridCell(const Rect* rect, std::int16_t headerHeight, std::int16_t nameOffset, std::int16_t row,
                        std::int16_t column, std::int16_t mode, std::int16_t wholeCell);
// The scroll value that brings list position p into a grid; the value unchanged when
// it shows already.
std::int16_t ScrollValueForPosition(std::int16_t position, const GridPaletteLayout& layout, std::int16_t scroll);

// The list position under a palette-local click in a grid (-1 past the end or right of
// the last column); column gets the clicked column.
std::int16_t StylePaletteHit(const Rect& rect, Point point, std::int16_t mode, const GridPaletteLayout& layout,
                             std::int16_t scroll, std::int16_t count, std::int16_t* column);
// The rule above the bottom strip and the three view-mode buttons of a grid palette (the
// selected one for mode), and a second group for secondMode unless it has bit 7 set.
void DrawGridModeButtons(const Rect* rect, const Rect* list, std::int16_t mode, std::int16_t secondMode);
// Draws the styles as names or swatches from the scroll bar's value on, with the mode
// buttons and the current style's name along the bottom when asked.
void DrawSurfaceStylePalette(WindowPtr window, const Rect* rect, std::int16_t withButtons, ControlHandle scrollBar);
// A palette-local click: the style's list position, -1 nothing, -2 no window or a
// control, -3 the mode changed.
std::int16_t SurfaceStylePaletteClick(WindowPtr window, const Rect* rect, Point point, const EventRecord* event,
                                      ControlHandle scrollBar, std::int16_t* column, std::int16_t listKind);
// Lays out and redraws the Surface Styles palette for the current window.
void RefreshSurfaceStylePalette();
// Scrolls the styles palette so that the current style shows; 1 when it scrolled.
std::int16_t ScrollToCurrentStyle(std::int16_t slot, const Rect* list, WindowPtr palette, ControlHandle scrollBar);
std::int16_t CountSurfaceStyles(std::int16_t slot);
// Scroll-bar action of the styles palette (and of the dialogs' style lists).
void ScrollSurfaceStyleList(ControlHandle scrollBar, std::int16_t part);
// Runs the Surface Styles dialog with the palette greyed meanwhile, then brings the
// palette up to date and the current style into view.
void OpenSurfaceStylesDialog();
// The menu's entry: the same dialog (the palette's rectangle is not needed).
void ShowSurfaceStylesDialog(const Rect* paletteRect);

// The Lights palette's (or the Lights dialog's) rows from the scroll bar's value on,
// with the column header when asked.
void DrawLightList(WindowPtr port, const Rect* list, std::int16_t withHeader, ControlHandle scrollBar);
// The column of a click at x in a list whose right edge is right: 1 kind, 2 name,
// 3 visible, 4 locked, 5 shining, 0 the scroll bar.
std::int16_t LightListColumn(std::int32_t x, std::int32_t left, std::int32_t right);
// A click in a light's column: 1 makes it the sun, 3 cycles hidden, visible, ghosted,
// 4 toggles locked, 5 shining. Non-zero for every column but 0.
// With a window slot, a new sun redraws the quick-paint and surface-render windows
// (or leaves bit 0 of gPendingRedraw while deferred), column 3 redraws the light's
// symbol (bit 1), a hidden, ghosted or locked light is deselected and the project
// marked modified.
std::int16_t ApplyLightColumnClick(NamedList* lights, std::int16_t* sunLight, std::int16_t light,
                                   std::int16_t column, bool deferRedraw, std::int16_t slot = -1);
// A click in the header's flag column 3-5 changes that flag for every light; with
// Option all take one value (set when the lights other than the current disagree,
// else toggled; column 3 leaves the current light alone).
void ApplyLightHeaderClick(NamedList* lights, std::int16_t* sunLight, std::int16_t column, bool option);
// The cell of a light row and column (-1 the whole row); empty outside the list.
Rect LightCellRect(const Rect& list, std::int16_t row, std::int16_t column);
void InvalidateLightCell(const Rect* list, std::int16_t row, std::int16_t column);
// Handles a click in the Lights palette (palette-local point): Option or the header's
// kind and name run the Lights dialog; below the last light a new light is made (an
// undo step) and the Light Parameters dialog runs, Cancel removing it again; a double
// click on a light's kind or name runs the Light Parameters dialog on it.
void ClickLightsPalette(WindowPtr palette, const Rect* list, Point point, const EventRecord* event,
                        ControlHandle scrollBar);

// The lights new projects copy, with their ambient light and sun: the preferences
// file keeps both.
extern NamedList* gDefaultLightList;
extern LightListSettings gDefaultLightSettings;
// A white ambient light at a tenth, and no sun.
LightListSettings DefaultLightSettings();
// One distant light at (472, -204, 300) aimed at (64, -32, 0), the sun.
void MakeDefaultLights();
// Copies a light list into another and, when both are given, its settings (ambient
// colour and intensity, the sun kept on a live distant light); 0 or an error.
std::int16_t CopyLightList(const NamedList* source, const LightListSettings* settings, NamedList* destination,
                           LightListSettings* destinationSettings);

// The styles new projects copy.
extern NamedList* gDefaultSurfaceStyleList;
// From QSRF 128: one LZW block of 16 big-endian stored styles, named Style 1 to 16.
// A missing resource or a block that does not expand to all 16 is fatal.
void LoadDefaultSurfaceStyles();
constexpr std::int16_t kDefaultStyleCount = 16;
constexpr std::int32_t kStoredStyleBytes = 14752;
constexpr std::int32_t kDefaultStylesBytes = kDefaultStyleCount * kStoredStyleBytes;  // 236032
// The styles of a block image into an empty list; 0, or -1 when the block is damaged
// or short.
std::int16_t BuildDefaultSurfaceStyles(const void* image, std::int32_t imageLength, NamedList* list);
