// The Mirror tool: the picked objects, or copies of them, reflected about a point,
// the line of a segment or the plane of a face picked on the model, point by point,
// optionally within the active reference plane's own coordinates.
#pragma once

#include <cstdint>

#include "model/mirrorelement.h"

void DoMirrorTool(std::int16_t window, std::int32_t h, std::int32_t v);
// The element of a picked entity (a point, a segment or a face of the object);
// 0 after E.56 (a segment of no length) or E.57 (no plane for the face).
std::int16_t DeriveMirrorElement(std::int16_t window, std::int16_t kind, std::int32_t object, std::int32_t sub,
                                 MirrorElement* element);
