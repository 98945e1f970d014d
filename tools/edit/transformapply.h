// One application of a transformation to everything picked in a modeling window:
// picked points, segments, outlines and faces move in place, picked objects are
// transformed or first copied (in the copy modes), picked holes move within their
// faces, picked groups are copied over the copies of their objects and the selected
// lights follow. Each changed object gets one undo step, the application closes as
// one compound step, and it is kept as the last transformation.
#pragma once

#include <cstdint>

#include "model/matrix.h"
#include "model/points.h"
#include "solids/weld.h"

// The matrix of the running application, and the one the input built (or that the
// multi-copy division replaced).
extern Matrix4 gCurrentTransform;
extern Matrix4 gInputTransform;

// The last transformation, overwritten by every application.
extern Matrix4 gLastTransformMatrix;
extern ModelPoint gLastTransformBase;
extern double gLastTransformParams[3];
extern std::int32_t gLastTransformKind;
extern std::int32_t gLastTransformValid;

// Undo steps the applications recorded since the counter was last zeroed; the tool
// reads it to tell a click that changed nothing.
extern std::int32_t gTransformStepsRecorded;

// Results of ApplyTransformToSelection.
constexpr std::int16_t kTransformApplied = 1;
constexpr std::int16_t kTransformFailed = -1;
constexpr std::int16_t kTransformRefused = -2;

// kind 0 move, 1 rotate, 2 scale, 3 uniform scale, 4 mirror, 5 the last
// transformation, 6-8 the macros (the applied macro of macros.h, chosen by the caller).
std::int16_t ApplyTransformToSelection(std::int16_t window, std::int16_t kind, const ModelPoint* base,
                                       const double parameters[3]);
// The number of picked holes (0 none) with the pick-list index of the first picked
// hole outline; -1 after E.35 when they lie in different planes.
std::int16_t CheckPickedHolesCoplanar(std::int16_t window, std::int16_t* entry);
// 1 when the matrix may be applied; 0 when it scales unevenly and a picked object
// has a rounding record (E.62 shown when report is set).
std::int16_t CheckRoundedObjectsScale(std::int16_t window, const Matrix4* matrix, std::int16_t report);
// Whether the matrix turns space inside out (its 3 x 3 part has a negative determinant).
bool TransformReflects(const Matrix4* matrix);
