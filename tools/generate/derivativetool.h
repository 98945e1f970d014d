// The derivative tools: Derivative Extrusion (210), Derivative Convergence
// (211), the Revolution tool (212), Derivative 3D Enclosure (215), Derivative
// 2D Surface (218) and Derivative 2D Enclosure (219). The driver takes the
// operands (picked or prepicked), has a source shape and a derived object built
// from each operand entity, draws the results, applies the Status Of Operand
// Objects option, closes the operation's undo steps into one and clears the
// selection.
#pragma once

#include <cstdint>

#include "model/operandstatus.h"
#include "model/points.h"
#include "toolbox/types.h"

struct ObjectRecord;

// The tool's click in global coordinates. 0 when operand picking was
// cancelled, -1 after a point operand, else 1 once the selection is cleared.
std::int16_t GenerateDerivativeObjects(std::int16_t window, Point click, std::int16_t toolId);
// 1 when the operation may go on, 0 when the user cancelled or no axis was
// found (the pick list is then cleared). The axis is -1 none, 0 to 2 an axis
// line (its plane 0 to 3, or -1 a world axis), 6 a segment picked as the axis.
std::int16_t PickDerivativeOperands(std::int16_t window, Point click, std::int16_t toolId, std::int16_t* axis,
                                    std::int16_t* axisPlane);
// One operand entity: the object made, -1 when it gave none, -2 when the
// operation must stop. Source kinds: 0 a segment chain, 1 an outline, 2 a face.
// The height and the pending graphic-height code are the operation's: an
// Option-key drag fixes the height for the entities that follow.
std::int32_t GenerateDerivativeFromEntity(std::int16_t window, std::int32_t object, std::int32_t outline,
                                          std::int16_t toolId, std::int16_t entityKind, std::int32_t entity,
                                          std::int16_t sourceKind, std::int16_t code, std::int16_t planePerFace,
                                          std::int16_t axis, std::int16_t enclosure, double* height,
                                          std::int16_t first, std::int16_t last, std::int16_t axisPlane,
                                          std::int16_t* pendingGraphicHeight, std::int32_t clickX,
                                          std::int32_t clickY);
// 1 with a point of the object's first outline off the axis line, else 0.
std::int16_t FindPointOffAxis(const ObjectRecord* object, const ModelPoint* axisStart, const ModelPoint* axisEnd,
                              ModelPoint* out);
