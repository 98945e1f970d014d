// The working mapping drawn as a glyph in the mapping and decal dialogs' preview pane:
// a rectangle (flat), a box (cubic), a cylinder, a sphere, or the parametric grid's
// centre lines, and the mapping's three axes with their "+x" ... "-z" labels.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

struct Matrix4;

constexpr std::int16_t kMappingGlyphPointLimit = 75;

// The glyph's points in the mapping's frame, from the bounds of the dialog's object
// (gTextureMapObject of the window) under gCurrentMapping; inverseFrame takes world
// to the frame. points holds kMappingGlyphPointLimit entries.
void BuildMappingGlyphPoints(std::int16_t window, ModelPoint* points, std::int16_t* count,
                             const Matrix4* inverseFrame);
// Draws the glyph into the current port (the selected pane).
void DrawMappingGlyph(DialogPtr dialog, std::int16_t window);
// Mode 0 draws the axes and their labels from gMappingFrameBox, the axis of
// gPreviewAxis highlighted; 1: 1 when the point lies on an axis that can be grabbed;
// 2: 1 when an axis was grabbed and the mapping turned.
std::int16_t MappingAxesGlyph(DialogPtr dialog, std::int16_t window, Point where, std::int16_t mode);
// Whether a greater view depth lies nearer the viewer in the pane's current view: the six
// standard views count depth towards the viewer, the axonometric view away from it. What
// is nearer (the sphere's front half, the grid cell on top, the face in front) goes by it.
bool PreviewDepthTowardsViewer();
