// The view and plane tools and the view changes that the tool dispatcher and the
// window strip run, in their least form until the views land: the view history is
// walked back for real; every other call is recorded with its mode
// (shell/leastcalls.h) and changes nothing (the drags answer 0, nothing changed).
#pragma once

#include <cstdint>

#include "model/points.h"

// mode 0 rotates the view, 1 moves the active plane, 2 rotates it, 3 moves its origin;
// fromDispatcher 1 from the tool dispatcher. Nonzero when the view or plane changed.
std::int16_t DragViewOrPlane(std::int16_t window, std::int32_t h, std::int32_t v, double* result, std::int16_t mode,
                             std::int16_t fromDispatcher);
// Zooms about (cx, cy) in view units; a factor above 1 zooms in.
void ZoomAboutPoint(std::int16_t slot, double cx, double cy, std::int16_t a, std::int16_t b, double factor);
// The previous view of the window's history; 0 when the history is empty.
std::int16_t PreviousView(std::int16_t slot);
void ZoomToExtents(std::int16_t slot);
void ZoomToDisplayScale(std::int16_t slot);
// key 'n' zooms in to the dragged rectangle, 'o' out; noToolWaiting 1 when no tool waits.
void ZoomByWindow(std::int16_t slot, std::int32_t h, std::int32_t v, std::int16_t key, std::int16_t noToolWaiting);
void PanView(std::int16_t slot, std::int32_t h, std::int32_t v, std::int16_t noToolWaiting);
// Nonzero when the view changed.
std::int16_t SetViewByDrag(std::int16_t slot, std::int32_t h, std::int32_t v, std::int16_t noToolWaiting);
void RefreshViewsPalette(std::int16_t slot);
