#include "solids/roundvertex.h"

#include "solids/roundrecord.h"

std::int16_t RoundVertex(std::int16_t, ObjectRecord*, std::int32_t, std::int32_t, const ModelPoint*, std::int16_t,
                         std::int16_t, std::int16_t, std::int16_t) {
  gRoundingError = -1;
  return 0;
}
