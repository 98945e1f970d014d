// Named views, in their least form until they land: the window's current named
// view is forgotten when its view changes.
#pragma once

#include <cstdint>

void ClearCurrentNamedView(std::int16_t slot);
