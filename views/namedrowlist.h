// The click walk shared by the two lists of named things drawn in rows: the named views
// and the named reference planes (in their palettes and in their dialogs). A row has a
// check column, a name column and a type column; the list's own routines do the rest.
#pragma once
#include <cstdint>

#include "toolbox/controls.h"
#include "toolbox/quickdraw.h"
#include "views/namedviews.h"

// Columns of a row, as both lists number them.
constexpr std::int16_t kRowZoneNone = 0;
constexpr std::int16_t kRowZoneCheck = 1;
constexpr std::int16_t kRowZoneName = 2;
constexpr std::int16_t kRowZoneType = 3;

std::int16_t NamedRowZoneAt(std::int32_t left, std::int32_t right, std::int32_t x);

struct NamedRowListRoutes {
  ViewListHeader* list = nullptr;
  bool palette = false;  // the list is its palette's, not a dialog's
  // Where a scroll bar's action finds the list while the bar is held.
  WindowPtr* scrollPort = nullptr;
  Rect* scrollArea = nullptr;
  ControlActionProcPtr scrollAction = nullptr;
  void (*commitEdit)() = nullptr;  // an open name field, taken before the bar moves the rows
  void (*openDialog)() = nullptr;  // the list's dialog, from the palette's header or Option
  std::int16_t (*clickRow)(WindowPtr port, const Rect* list, ViewListHeader* items, std::int16_t item,
                           std::int16_t zone, std::int16_t first, Point click, ControlHandle scrollBar) = nullptr;
  void (*invalidateCell)(const Rect* list, std::int16_t row, std::int16_t zone) = nullptr;
};

// A click at a global point in the list drawn in (left, top, right, bottom): the row
// clicked, -1 for a handled click elsewhere, -2 for the scroll bar or nothing to click,
// -1 - first shown row below the rows; zone receives the column.
std::int16_t ClickNamedRowList(const NamedRowListRoutes& routes, WindowPtr port, std::int32_t left, std::int32_t top,
                               std::int32_t right, std::int32_t bottom, Point click, ControlHandle scrollBar,
                               std::int16_t* zone);
