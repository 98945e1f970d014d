// The controlled-curve buffers and curve generation, in their least form until
// quick curves: evaluation, control-point editor, XOR control drawing, C-curve/C-mesh
// dialogs lands: the buffers are plain arrays and the generated curve is the
// control polygon itself.
#pragma once

#include <cstdint>

#include "model/points.h"

extern ModelPoint* gCurveControlPoints;
extern std::int32_t gCurveControlLast;
extern ModelPoint* gCurvePoints;
extern std::int32_t gCurvePointLast;
extern double* gCurveValues;
extern std::int32_t gCurveLinks[3];
extern double gCurveInterval;
extern std::int16_t gCurveIntervalFlag;

// Each grow answers 1, or 0 after its memory alert.
std::int16_t GrowCurveControlBuffer(std::int32_t last, std::int32_t n);
std::int16_t GrowCurvePointBuffer(std::int32_t last, std::int32_t n);
std::int16_t GrowCurveValueArrays(std::int32_t last, std::int32_t n, std::int16_t kind);
void FreeCurveControlBuffer();
void FreeCurvePointBuffer();
void FreeCurveValueArrays();
// The curve's points from its control points: 1, or 0 on failure.
std::int16_t GenerateCurvePoints(std::int16_t window, std::int16_t closed, std::int16_t a, std::int16_t b);
