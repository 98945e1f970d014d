// Moving and copying a picked hole or opening inside its faces, for the
// transformation tools: the moved outlines are checked against their faces first.
#pragma once

#include <cstdint>

struct Matrix4;

// 1 when the opening was moved (plain mode) or copied (copy modes), 0 otherwise (a
// message shown, or memory failed). The caller has recorded the undo step and
// marked the points that may move in the scratch byte buffer.
std::int16_t TransformPickedOpening(std::int16_t window, std::int32_t object, std::int32_t key,
                                    std::int32_t argument, const Matrix4* matrix);
