// The pre-highlight: the snap target under the cursor drawn in the snap colour with a
// cross at its point. It is drawn state of a window, kept and redrawn by the views.
#pragma once

#include <cstdint>
#include <memory>

#include "model/points.h"

struct ObjectRecord;

// Pre-highlight kinds.
constexpr std::int32_t kPreHighlightPoint = 0;
constexpr std::int32_t kPreHighlightSegment = 1;
constexpr std::int32_t kPreHighlightFace = 3;
constexpr std::int32_t kPreHighlightFaceNoCross = -3;
constexpr std::int32_t kPreHighlightNone = -100;

// Stores and draws a new pre-highlight (the old one erased); nothing when the
// window's snap preview is off, or when nothing changed and force is 0. A target inside
// a symbol instance (object) comes with the shape it lies on: the definition object in
// world coordinates, whose point, segment or face the entity is.
void SetPreHighlight(std::int16_t slot, std::int32_t kind, std::int32_t object, std::int32_t entity,
                     std::int32_t extra, std::int16_t force, const ModelPoint* snapPoint,
                     std::shared_ptr<const ObjectRecord> shape = nullptr);
// Draws the stored pre-highlight in the colour slot (-1: the object's own colour,
// which erases it and puts back the pixels under the cross).
void DrawPreHighlight(std::int16_t slot, std::int16_t color);
// Clears the stored pre-highlight, erasing it first when asked.
void ClearPreHighlight(std::int16_t slot, std::int16_t erase);
// Forgets the pre-highlight without drawing when it shows the object.
void ForgetPreHighlightOfObject(std::int16_t slot, std::int32_t object);
// Hides (mode -1) or shows again (8) the pre-highlight around a redraw.
void PreHighlight(std::int16_t slot, std::int16_t mode);
