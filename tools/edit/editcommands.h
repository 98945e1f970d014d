// Deleting objects from the Edit menu and the delete key, in their least form
// until the editing tools land: nothing is deleted; the calls are recorded.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// The number of objects deleted.
std::int32_t ClearObjects(std::int16_t window, std::int16_t confirm, std::int16_t ghosted, std::int16_t flag);
void DeleteKeyCommand(std::int16_t window, Point where);
