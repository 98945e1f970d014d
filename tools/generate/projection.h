// The 2D projection tool's flat projections (tool 217): a picked object laid on
// the active reference plane as the window's view shows it, or flattened along
// the plane's normal; one flat object per pick, or one per face.
#pragma once

#include <cstdint>

// view 1: Projection Of View, 0: Orthographic Projection. h, v the click (global).
void ProjectObjectsFlat(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t view);
// The face of the flat copy as an object of its own: its index; -1 when the face
// projects edge-on (nothing made), -2 after a memory failure.
std::int32_t FaceToProjectionObject(std::int16_t window, std::int32_t flatCopy, std::int32_t face, std::int16_t view,
                                    std::int16_t plane);
