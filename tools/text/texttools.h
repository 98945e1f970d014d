// The text tools: Place Text (360) and Edit Text (361) with the placement driver
// shared by the layouts; Edit Text Controls (362) lives in textcontrolstool.h.
#pragma once

#include <cstdint>

#include "model/points.h"

// The dispatcher's entries; h, v the click (global).
void DoPlaceTextTool(std::int16_t window, std::int32_t h, std::int32_t v);
// object: the text object to edit, -1 the one under the click.
void DoEditTextTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int32_t object);
void DoEditTextControlsTool(std::int16_t window, std::int32_t h, std::int32_t v);

// The result of the placement, or -1.
std::int32_t PlaceTextTool(std::int16_t window, std::int32_t h, std::int32_t v);
// 1 when the last edit succeeded.
std::int16_t EditTextTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int32_t object);
std::int16_t EditTextObject(std::int16_t window, std::int32_t object);
// The (possibly new) object index or a non-negative value; negative on failure.
std::int32_t PlaceTextGeometry(std::int16_t window, std::int32_t object, double* advances, double* bearings,
                               const std::uint8_t* blank, double firstLineWidth, const ModelPoint* firstPoint,
                               const ModelPoint* secondPoint, std::int16_t editing);
// The text's string angle for Text Between Points: the negated angle of the line
// from the first to the second point in the plane's own coordinates.
double BetweenPointsAngle(std::int16_t window, const ModelPoint* first, const ModelPoint* second);
// Whether the object is a path a text can follow: one face, one outline, no mates,
// not plain text. closed answers whether it is closed.
bool IsTextPath(const struct ObjectRecord* object, bool* closed);
