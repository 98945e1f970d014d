// Plain text in a window's views: the outlines laid out and projected into the
// object's projection record, then filled and outlined. Here with the views, as the
// projection and the pens are theirs; the text frame stays in text/plaintext.h.
#pragma once

#include <cstdint>

struct ProjectionRecord;

// Lays out and projects a plain text into the projection record.
void ProjectPlainText(std::int16_t window, std::int32_t object, std::int16_t color, ProjectionRecord* projection);
// Draws the projected polylines: fill pass, then outline pass.
void DrawPlainText(std::int16_t window, std::int32_t object, std::int16_t color, ProjectionRecord* projection);
