// Named views, in their least form until they land: the window's current named
// view is forgotten when its view changes; the views list holds 270-byte records
// in their stored form and grows by 10. The Views palette's rows have no names yet,
// so renaming, moving and deleting from the palette are recorded (shell/leastcalls.h)
// and change nothing.
#pragma once

#include <cstdint>

#include "toolbox/controls.h"
#include "toolbox/types.h"

struct WindowRecord;

void ClearCurrentNamedView(std::int16_t slot);
// The view's name and row for an index of the project's named views; for any other
// index the next default view name and the row after the last view.
void GetViewRowAndName(const WindowRecord* window, std::int16_t view, std::int16_t* row, char* name);
// -2 the name is already used, -1 a new view could not be added, else 0.
std::int16_t SetNamedViewName(std::int16_t slot, std::int16_t view, const char* name);
void MoveNamedView(WindowRecord* window, std::int16_t from, std::int16_t to);
void DeleteNamedViewFromPalette(std::int16_t slot, std::int16_t view, const Rect* list, WindowPtr palette,
                                ControlHandle scrollBar);
void DrawViewsPaletteRows(WindowPtr palette, const Rect* list, std::int16_t withHeader, ControlHandle scrollBar);

constexpr std::int32_t kNamedViewSize = 270;
constexpr int kNamedViewNameOffset = 2;
constexpr int kNamedViewNameSize = 48;

struct ViewListHeader;
// Room for n more named views: 0, or non-zero after the memory alert or with the
// internal-limit flag raised.
std::int16_t GrowNamedViewList(ViewListHeader* list, std::int16_t n);
