// Placing a text's characters along the paths kept in its control records: On
// Line, Between Parallel Lines and Between Lines, plain or bent at the path's
// vertices ("Adjusted To Line/Curve").
#pragma once

#include <cstdint>

#include "model/points.h"

struct ControlRecord;

// Each answers 1, or 0 after its message.
std::int16_t PlaceTextOnPath(std::int16_t window, std::int32_t object, const double* advances,
                             const std::uint8_t* blank, double W, std::int16_t scaleMode, double H);
std::int16_t PlaceTextBetweenParallelLines(std::int16_t window, std::int32_t object, const double* advances,
                                           const std::uint8_t* blank, double W, double H);
std::int16_t PlaceTextBetweenParallelLinesAdjusted(std::int16_t window, std::int32_t object, const double* advances,
                                                   const std::uint8_t* blank, double W, double H);
std::int16_t PlaceTextBetweenLines(std::int16_t window, std::int32_t object, const double* advances,
                                   const std::uint8_t* blank, double W, double H);
std::int16_t PlaceTextBetweenLinesAdjusted(std::int16_t window, std::int32_t object, const double* advances,
                                           const std::uint8_t* blank, double W, double H);

// Positions of the n character boundaries stretched over a polyline; the factor
// (total length / W) is answered.
double FitPositionsAlongPolyline(const double* advances, double W, const ModelPoint* polyline, std::int32_t last,
                                 ModelPoint* positions, std::int32_t n, bool closed);
// Natural-size positions by justification: 1, or 0 after TXT.13 or TXT.14.
std::int16_t JustifyPositionsAlongPolyline(const double* advances, double W, const ModelPoint* polyline,
                                           std::int32_t last, bool closed, std::int16_t justification,
                                           ModelPoint* positions, std::int32_t n);
// The offset of a polyline by distance: 1, or 0 after TXT.6.
std::int16_t DeriveOffsetPolyline(std::int16_t window, double distance, const ModelPoint* positions,
                                  ModelPoint* offset, std::uint8_t* bends, std::int32_t last, std::int32_t first,
                                  std::int32_t lastInterior, bool closed, bool straight);
// A third point off the line of two points: 0 when they coincide.
std::int16_t MakeThirdPlanePoint(const ModelPoint* first, const ModelPoint* second, ModelPoint* third);
// Frees the scratch positions of the layout state.
void FreePathPositions();
