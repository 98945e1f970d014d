// The object attributes (model/objectattributes.h) with what of them the surface
// styles and mappings answer: the style copy and repair, and the mappings' upkeep.
#pragma once

#include <cstdint>

#include "model/objectattributes.h"

// Names kept for the callers (materials/README.md pairs them).
std::int16_t CopySurfaceStylesOfObject(std::int16_t sourceWindow, std::int32_t object, std::int16_t targetWindow,
                                       std::int32_t targetObject);
void ValidateColorAttributes(std::int16_t slot);

// Texture mappings' upkeep, kept here for their callers.
#include "materials/mapping.h"
