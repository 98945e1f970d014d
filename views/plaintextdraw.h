// Plain text in a window's views: the outlines laid out and projected into the
// object's projection record, then filled and outlined. Here with the views, as the
// projection and the pens are theirs; the text frame stays in text/plaintext.h.
#pragma once

#include <cstdint>
#include <functional>

#include "model/points.h"

struct ObjectRecord;
struct ProjectionRecord;

// Lays out and projects a plain text into the projection record.
void ProjectPlainText(std::int16_t window, std::int32_t object, std::int16_t color, ProjectionRecord* projection);
// Draws the projected polylines: fill pass, then outline pass.
void DrawPlainText(std::int16_t window, std::int32_t object, std::int16_t color, ProjectionRecord* projection);
// The outline of a plain text in world coordinates, laid out with the text's own
// resolution: each point, and whether a stroke leads to it (false: a contour starts).
using PlainTextOutlineSink = std::function<void(const ModelPoint& world, bool stroke)>;
void PlainTextOutline(std::int16_t window, ObjectRecord* object, const PlainTextOutlineSink& sink);
