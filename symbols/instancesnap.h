// Looking inside symbol instances for the picking and select-by code: whether an
// instance shown with its definition's layers may be picked, which layers and colours
// an instance shows, and the instances to redraw when a layer changes. Snapping to
// what an instance shows is input/instancesnapping.h.
#pragma once

#include <cstdint>

struct ObjectRecord;

// Marks the "Definition Layers" instances among the objects that show the layer (-1
// every one) for the renderer: 1 when one was marked.
std::int16_t MarkInstancesShowingLayer(std::int16_t window, std::int16_t layer, ObjectRecord* objects,
                                       std::int32_t count, ObjectRecord* outer);
// Whether the instance shows anything on the layer, or in the colour (0-based).
std::int16_t InstanceShowsLayer(std::int16_t window, std::int32_t object, std::int16_t layer);
std::int16_t InstanceShowsColor(std::int16_t window, std::int32_t object, std::int16_t color);
