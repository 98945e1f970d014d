#include "tools/generate/revolution.h"

std::int16_t CheckRevolutionProfile(ObjectRecord*, std::int32_t, std::int16_t, std::int16_t* reverse) {
  if (reverse) *reverse = 0;
  return 0;
}

std::int16_t RevolutionVariant(std::int32_t, ObjectRecord*, std::int32_t, std::int16_t, std::int16_t) { return 212; }

std::int16_t BuildRevolutionFaces(std::int16_t, ObjectRecord*, std::int32_t, ObjectRecord*, std::int16_t, std::int16_t,
                                  std::int16_t, double, std::int32_t, std::int16_t) {
  return -2;
}
