// Plain text (placement kinds 0 and 1): no faces are kept; every projection fetches
// the glyph outlines again, lays them out on the text's plane and projects them
// into the object's projection record as pixel polylines, which drawing fills and
// outlines (views/plaintextdraw.h). The text frame serves the bounds, zoom and picks
// of every text object.
#pragma once

#include <cstdint>

#include "model/points.h"

struct ObjectRecord;
struct ProjectionRecord;
struct ReferencePlane;
struct Matrix4;
struct TextObjectRecord;

// The window's option bytes: plain-text fill (high half) and outline (low half), and
// the plain-text display mode (0 normal, 1 frames only, else the window's resolution).
constexpr int kPlainTextColorByte = 1;
constexpr int kPlainTextModeByte = 11;

// The frame's four corners; with toWorld in world coordinates at the anchor. 1, or 0
// when the object has no placement block.
std::int16_t TextFrameCorners(const ObjectRecord* object, ModelPoint corners[4], std::int16_t toWorld);
// The text's plane from its placement block.
void TextPlaneOf(const TextObjectRecord* record, ReferencePlane* plane);

// Bit of point k of a plain text's projection: set, a stroke to the point.
bool PlainTextStrokeBit(const ProjectionRecord* projection, std::int32_t k);

// The placement shared by the frame and the projection (views/plaintextdraw.h).
namespace plaintext {
// The string's angle in the text's plane.
double StringAngleOf(const TextObjectRecord* r, const ReferencePlane* plane);
// The anchor in plane coordinates.
ModelPoint AnchorOf(const TextObjectRecord* r, const ReferencePlane* plane);
// Turns (x, y) by the angle (nothing below 1e-7).
void Rotate(double angle, double* x, double* y);
}  // namespace plaintext
