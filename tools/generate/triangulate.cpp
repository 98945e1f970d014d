#include "tools/generate/triangulate.h"

std::int16_t TriangulateObjectFaces(std::int16_t, std::int32_t, std::int16_t, std::int16_t, const std::uint8_t*) {
  return 1;
}
