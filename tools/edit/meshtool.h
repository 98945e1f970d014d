// The Mesh tool: picked faces, outlines or objects cut into a regular grid in a
// frame laid on the picked face (its x axis along the picked segment, or turned
// to the direction of two angles), one undo step per object and one compound step
// per click.
#pragma once

#include <cstdint>

// 1 when every operand was meshed, else 0.
std::int16_t DoMeshTool(std::int16_t window, std::int32_t h, std::int32_t v);

// Makes the window's arbitrary plane the mesh frame of the object's outline, with
// firstSegment (when 0 or more) taken as the outline's first segment while the frame
// is set. 1 done (previousCode receives the plane code to restore), 0 when the face
// plane was not found (its message shown when it has one), -40 when the direction
// from the angles lies across the face (M.40 shown, the planes restored).
std::int16_t SetMeshFrame(std::int16_t window, std::int32_t object, std::int32_t outline,
                          std::int32_t firstSegment, std::int16_t toolId, std::int16_t* previousCode,
                          std::int16_t* closed);
// Every point of the object into (toPlane) or out of the window's arbitrary plane.
void MapObjectToFrame(std::int16_t window, std::int32_t object, bool toPlane);
// 1 when an outline of the object is open.
bool ObjectHasOpenOutline(std::int16_t window, std::int32_t object);
