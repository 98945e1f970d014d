// The objects in the cone of vision's panes in the cheap forms a drag needs: bounding
// boxes (per object or per layer) and a wire-frame preview with back faces left out
// and the faces cut at the hither and yon planes (with the section lines of the cut).
// A symbol instance is drawn as its box object.
#pragma once

#include <cstdint>

#include "model/points.h"

// The pixel buffer, pending flags and two section lists, sized from the project's
// largest object when the cone of vision window opens and grown before each object
// should one outgrow them. 1, or 0 after alert 70.
std::int16_t AllocConeDrawingBuffers(std::int16_t window);
void FreeConeDrawingBuffers();
// Boxes into the current port; preview: the pane is the view preview (high nibble of
// the detail byte). track: stop once the mouse left (mouseX, mouseY) in both axes.
// 0, or 1 when stopped early.
std::int16_t DrawConeBoundingBoxes(std::int16_t window, std::int16_t preview, std::int16_t track,
                                   std::int32_t mouseX, std::int32_t mouseY);
// The wire preview of a window whose view is set up, into the current port.
std::int16_t DrawConeWireframe(std::int16_t window, std::uint8_t clipHitherYon, std::int16_t track,
                               std::int32_t mouseX, std::int32_t mouseY);
void DrawFaceClippedToDepth(std::int16_t window, std::int32_t object, std::int32_t face, std::int16_t perspective,
                            double nearDepth, double farDepth, std::int16_t drawEdges);
// Orders the points of one straight cut along it: by (p - p0) . d, d = p1 - p0,
// largest first. 1.
std::int16_t SortSectionPoints(ModelPoint* points, std::int32_t lastIndex);
