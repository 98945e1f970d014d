// The window's arbitrary plane laid on a prepicked face or line, which the face tools of
// both the generation and the edit tools start from: plane input over the pick list.
#pragma once

#include <cstdint>

// 1 when the plane was set (or left as it was), 0 on failure (E.4 or E.5 shown,
// or silently for degenerate geometry). kind: -1 a single line, 1 closed, 0 open
// (a single line reports 0).
std::int16_t SetPlaneToPickedFace(std::int16_t window, std::int32_t object, std::int32_t outline, std::int16_t toolId,
                                  std::int16_t* previousCode, std::int16_t* kind, std::int16_t* closed);
