// List Manager over the platform's list box: a list is a one-column list box child
// window of the port it is made in, its rows are text strings, and cells are (0, row).
// Keys never change a list; they go on to its parent window.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/memory.h"
#include "toolbox/types.h"

struct ListRec {
  win32::HWND window;
};
using ListPtr = ListRec*;
using ListHandle = ListRec**;

// A cell: h the column (always 0), v the row.
using Cell = Point;

// Called after each message while a click is tracked; false ends the tracking.
using ListClickLoopProc = bool (*)();

// The record attached to a list's window where the layer's windows keep their
// WindowData; the kind first.
struct ListData {
  std::int32_t kind;  // 1035
  std::int32_t refCon;
  win32::WNDPROC savedProc;
  Cell lastClick;  // (-1, -1) at creation and for a click below the last row
  ListClickLoopProc clickLoop;
  std::int16_t active;
  win32::HFONT font;  // the list's own font
};

// SetListSelectionFlags: only one row at a time.
constexpr std::uint32_t lOnlyOne = 0x80;

ListHandle LNew(const Rect* view, const Rect* dataBounds, Point cellSize, std::int16_t definitionProc,
                WindowPtr window, bool drawIt, bool hasGrow, bool scrollHoriz, bool scrollVert);
void LDispose(ListHandle list);
std::int16_t LAddRow(std::int16_t count, std::int16_t row, ListHandle list);
void LDelRow(std::int16_t count, std::int16_t row, ListHandle list);
void LSetCell(const void* text, std::int16_t length, Cell cell, ListHandle list);
void LGetCell(void* buffer, std::int16_t* length, Cell cell, ListHandle list);
bool LGetSelect(bool next, Cell* cell, ListHandle list);
void LSetSelect(bool select, Cell cell, ListHandle list);
// Modifiers: Shift (0x200) extends, Option (0x800) adds single rows. Always false.
bool LClick(Point point, std::int16_t modifiers, ListHandle list);
void LRect(Rect* rect, Cell cell, ListHandle list);
void LSetDrawingMode(bool drawIt, ListHandle list);
void LScroll(std::int16_t columns, std::int16_t rows, ListHandle list);
void LAutoScroll(ListHandle list);
void LUpdate(win32::HRGN region, ListHandle list);
void LActivate(bool active, ListHandle list);
Rect* GetListViewBounds(ListHandle list, Rect* bounds);
Rect* GetListDataBounds(ListHandle list, Rect* bounds);
void SetListSelectionFlags(ListHandle list, std::uint32_t flags);

// The list's window, none when the handle holds none.
win32::HWND ListWindow(ListHandle list);
// The cell the last LClick landed on.
Cell LLastClick(ListHandle list);
