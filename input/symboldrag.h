// Symbol placement with two or four points (input kinds 14 and 15 of TrackShapeInput):
// while the points are given, the active definition is shown as it would be placed,
// scaled, turned and moved to the insertion point, in exclusive-or in every window of
// the project. The point list receives the points given; the scales and angle of the
// last preview (typed or taken from the points) are left in the placement globals for the
// symbol tool.
#pragma once

#include <cstdint>

#include "model/points.h"

struct PointPairList;
struct PreviewBuffer;
struct ReferencePlane;
struct SymbolDefinition;

constexpr std::int16_t kTwoPointPlacement = 14;
constexpr std::int16_t kFourPointPlacement = 15;

// Reset at the start of each placement: the typed scales (x, y, z) and angle (radians),
// what was typed (bit 0 the angle, bit 1 the scales), the four-point stage, and the
// stages during which Ctrl+Shift keeps the default instance scale (bit n: stage n).
// At the end the scales and angle hold what the input placed, typed or derived, and
// gPlacementTypedPoints flags the points given as typed values (bits 1, 2 and 4: the
// second, third and fourth point).
extern double gPlacementScale[3];
extern double gPlacementAngle;
extern std::uint8_t gPlacementTyped;
extern std::uint8_t gPlacementStage;
extern std::uint8_t gPlacementKeepDefault;
extern std::uint8_t gPlacementTypedPoints;
// The scales and angle of the preview last shown.
extern double gPlacementShownScale[3];
extern double gPlacementShownAngle;

// The untransformed preview of the definition's level for the method and stage: a line
// (four-point stage 0) or a rectangle (stage 1) from the level's box in a modeling
// window, else the wire frame of a temporary instance (its box when that took too long,
// with *duplicateFreeOut set). extentsOut: the box's size per axis, 1 where under 1e-6.
// 0, or 1 when nothing could be built.
std::int16_t BuildSymbolPreview(std::int16_t window, const SymbolDefinition* definition, std::int16_t level,
                                PreviewBuffer* buffer, std::int16_t method, std::int16_t stage,
                                ModelPoint* extentsOut, std::int16_t* duplicateFreeOut);
// The scale factors for the cursor C (I the insertion point, X and Y the second and third
// points) in plane coordinates of the placement plane; kept holds the factors of the
// stages already done; keepDefault as gPlacementKeepDefault. The two-point method divides
// by extents->x, which the placement sets to the level's signed scale point offset.
ModelPoint ComputePlacementScale(std::int16_t method, std::int16_t stage, const ReferencePlane* plane,
                                 const ModelPoint* I, const ModelPoint* X, const ModelPoint* Y, const ModelPoint* C,
                                 const ModelPoint* extents, double angle, const ModelPoint* kept,
                                 std::uint8_t keepDefault);
// Copies the source's points into the destination through scale, the turn about the
// plane's z axis and the move to I on the plane.
void TransformSymbolPreview(const ReferencePlane* plane, const ModelPoint* I, const ModelPoint* scale, double angle,
                            const PreviewBuffer* source, PreviewBuffer* destination);
// The placement input (gToolInputKind 14 or 15); h, v the tool's click (global). 1 with
// the points in list: I and the final point (two-point), I, X, Y and in a modeling window
// Z (four-point); 0 when cancelled.
std::int16_t TrackSymbolPlacement(std::int16_t window, std::int32_t h, std::int32_t v, PointPairList* list,
                                  std::int16_t keepPlaneTools);
