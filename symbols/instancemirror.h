// Reflecting a symbol instance's placement about a mirror element, in its least form
// until the symbol instance tools land: the call is recorded and the placement stays.
#pragma once

#include <cstdint>

struct MirrorElement;
struct ReferencePlane;

void MirrorSymbolInstance(std::int16_t window, std::int32_t object, const ReferencePlane* plane,
                          const MirrorElement* element);
