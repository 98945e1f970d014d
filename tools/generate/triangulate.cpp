#include "tools/generate/triangulate.h"

#include "model/objects.h"

std::int16_t TriangulateObjectFaces(std::int16_t, std::int32_t, std::int16_t, std::int16_t, const std::uint8_t*) {
  return 1;
}

std::int16_t TriangulateFaces(std::int16_t, const ObjectRecord*, std::int16_t, const std::uint8_t*, ObjectRecord* copy) {
  if (copy) copy->lastFace = -1;
  return 0;
}
