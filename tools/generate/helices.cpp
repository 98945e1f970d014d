#include "tools/generate/helices.h"

std::int32_t GenerateHelixObject(std::int16_t, std::int16_t, std::int16_t, std::int32_t, std::int32_t, std::int16_t) {
  return -1;
}

std::int32_t BuildWireHelixAlongPath(std::int16_t) { return -1; }
