// The revolution and solid helix builder: a lathed object or a solid/surface
// helix from a one-face source shape about the x, y or z axis (axis code 0, 1,
// 2) of the frame the source's points are given in. Levels are copies of the
// profile turned about the axis; side faces join consecutive levels, poles
// stand where an open profile touches the axis, and flat rings may be joined.
#pragma once

#include <cstdint>

#include "model/points.h"

struct ObjectRecord;

// Per-operation values of the solid helix, set by SolidHelixSteps and the build.
extern double gHelixRisePerStep;
extern double gHelixScaleXStep;
extern double gHelixScaleYStep;
extern double gHelixWidthScaleStep;
extern double gHelixLengthScaleStep;
extern ModelPoint gHelixSourceCentre;

// 1 when the profile is refused (the caller shows "O.6"), else 0 with the reverse flag.
// An open profile's end near the axis may be slid onto it.
std::int16_t CheckRevolutionProfile(ObjectRecord* source, std::int32_t face, std::int16_t axis,
                                    std::int16_t* reverse);
// 212 general, 213 both ends of an open profile on the axis, 215 its first end on the axis.
std::int16_t RevolutionVariant(std::int32_t sourceIndex, ObjectRecord* source, std::int32_t face,
                               std::int16_t closed, std::int16_t axis);
// The solid helix's steps, total angle and rise per step from the Helix Options
// (the rise is also kept in gHelixRisePerStep): 1, or 0 when it would make less
// than one step.
std::int16_t SolidHelixSteps(std::int32_t* steps, double* totalAngle, double* rise);
// Appends the levels and faces of a revolution or solid helix of the source face
// to the target: 0, or -2 when a face could not be made or the join failed.
std::int16_t BuildRevolutionFaces(std::int16_t window, ObjectRecord* source, std::int32_t face, ObjectRecord* target,
                                  std::int16_t axis, std::int16_t variant, std::int16_t reverse, double stepAngle,
                                  std::int32_t steps, std::int16_t fullTurn);

// The point turned about the axis; a positive angle turns clockwise seen from
// the axis's positive end.
void LatheRotatePoint(std::int16_t axis, double angle, ModelPoint* point);
// 1 when some segment with a next segment has both ends at one axis coordinate (1e-7).
std::int16_t MarkAxisPerpendicularSegments(const ObjectRecord* source, std::int16_t axis);
// Merges faces across mated edges whose faces share one plane; 1, or 0 on failure.
std::int16_t JoinCoplanarFaces(ObjectRecord* object);
// Moves the end point along the line to its neighbour until the coordinate
// (1 x, 2 y, 3 z) is 0, then makes it exactly 0.
void SlideEndPointOntoAxisPlane(ObjectRecord* object, std::int16_t coordinate, std::int32_t endPoint,
                                std::int32_t neighbour);
// The outline's signed area in the coordinate plane of the code (1 xy, 2 yz, 3 zx).
double OutlineArea(std::int16_t axis, const ObjectRecord* object, std::int32_t outline);
