// The heads of screws and bolts: countersunk, dome, rounded edge, hexagonal and
// square, lathed about the screw's axis between v - L and v; a slotted or cross
// recess cut into the top by a Boolean difference; the neck down to the body.
#pragma once

#include <cstdint>

// The head object, or -1 (none made; -2 when the neck failed).
std::int32_t BuildScrewHead(std::int16_t window, std::int32_t screw, std::int16_t shape, std::int32_t e,
                            std::int16_t axis, double base);
// The recess tool; -1 for Plain or a failed reservation, -2 for a failed growth.
std::int32_t BuildScrewRecessTool(std::int16_t window, std::int16_t axis, double base, double headLength);
// The head with its neck, or -2 on failure.
std::int32_t BuildScrewHeadNeck(std::int16_t window, std::int32_t head, std::int16_t axis, double base);
