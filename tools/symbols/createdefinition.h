// Tool 365: the picked objects and groups of a modeling window become one detail
// level of a definition of the current library, written to its file, read back,
// given a thumbnail; the picks are then kept, ghosted, deleted or replaced by an
// instance of the new definition.
#pragma once

#include <cstdint>

#include "model/points.h"

// h, v: the click (global). origin, scalePoint, name: null asks for them. 0 done (or
// nothing picked), 6 refused or cancelled, -1 memory or writing failure, or the file
// error code that was shown.
std::int16_t CreateSymbolDefinition(std::int16_t window, std::int32_t h, std::int32_t v, const ModelPoint* origin,
                                    const ModelPoint* scalePoint, const char* name, bool progress);

// The definition's origin and scale point by the origin mode: 0, or 6 when no line
// was drawn (mode 3).
std::int16_t GetDefinitionOriginPoint(std::int16_t window, std::int32_t h, std::int32_t v, ModelPoint* origin,
                                      ModelPoint* scalePoint);

// 0, or 1 (an instance of another library) or 2 (an instance showing a definition of
// this name at the current level), after alert 172.
std::int16_t CheckInstancesForDefinition(std::int16_t window, std::int16_t library, const char* name);

// The name proposed for a new definition: the first of "Definition 1" ... "Definition 99"
// not taken, else the one for 99.
void ProposeDefinitionName(std::int16_t window, std::int16_t library, char name[32]);
