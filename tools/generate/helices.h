// Wire helices, screws and spiral stairs, in their least form until they
// land: nothing is made.
#pragma once

#include <cstdint>

// Variant 0 wire helix about the axis, -1 along the picked segment, 1 screw/bolt, 2 spiral stair.
std::int32_t GenerateHelixObject(std::int16_t window, std::int16_t axis, std::int16_t plane, std::int32_t clickH,
                                 std::int32_t clickV, std::int16_t variant);
// -3 when the path has fewer than three points.
std::int32_t BuildWireHelixAlongPath(std::int16_t window);
