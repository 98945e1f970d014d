// Moving the selected lights with a transformation, in its least form until the
// lights in model windows land: lights are never selected by a click in this form,
// so nothing moves and no step is recorded.
#pragma once

#include <cstdint>

struct Matrix4;
struct ReferencePlane;

// The selected lights of the window transformed by the matrix (in the plane's
// coordinates when a plane is given), copied first in the copy modes; the undo steps
// recorded.
std::int32_t TransformSelectedLights(std::int16_t window, const ReferencePlane* plane, const Matrix4* matrix,
                                     std::int16_t mode);
