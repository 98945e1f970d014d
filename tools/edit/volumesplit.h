// Splitting an object into its volumes, in its least form until the Separate tool
// and volume separation land: the object stays whole.
#pragma once

#include <cstdint>

// One object per connected set of faces, the combined one deleted; labels: one
// byte per face. The number of objects made; this form makes none.
std::int32_t SeparateObjectVolumes(std::int16_t window, std::int32_t object, std::uint8_t* labels);
