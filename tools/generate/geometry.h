// Geometry helpers of the generation tools needed below them so far.
#pragma once

#include <cstdint>

#include "model/points.h"

// 1 when A, M and B lie on one line (the unit vectors M->A and M->B are parallel).
std::int16_t PointsCollinear(const ModelPoint* a, const ModelPoint* m, const ModelPoint* b);
