// The 2D projection tool's Unfolded Projection (tool 217): every face of a picked
// closed object laid flat in the active reference plane, neighbouring faces hinged
// about their shared edges; faces that would overlap start further parts, which can
// be set apart in rows, given glue connectors and made objects of their own.
#pragma once

#include <cstdint>

// h, v the click (global).
void UnfoldObjects(std::int16_t window, std::int32_t h, std::int32_t v);
// The net of the object in a new object (laid in the active plane, its hinges mated):
// its index; -1 after the message of list 133 it names in *code (0 none).
std::int32_t UnfoldObject(std::int16_t window, std::int32_t object, std::int32_t startSegment, std::int16_t* code,
                          std::int32_t* parts);
