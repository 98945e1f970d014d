// The shape tools (230-238, 240-244, 250-254): the drawn shape becomes what the
// generation mode asks for (gShapeObjectType of the tool dispatcher): a surface,
// an extrusion, a convergence, a 2D or 3D enclosure, or an insertion into the
// prepicked face.
#pragma once

#include <cstdint>

#include "model/activetool.h"
#include "tools/generate/insertshape.h"

struct PointPairList;
struct ReferencePlane;
struct WindowRecord;

// The generation mode: 200 surface, 201 extrusion, 202 convergence, 203 insert
// outline, 204 insert face, 205 2D enclosure, 206 3D enclosure, 207 insert hole,
// 208 insert segment, 209 insert opening.
inline std::int16_t& gShapeGenerationMode = gShapeObjectType;

// h, v: the click (global). 1 when the operation ran, 0 when it stopped before or
// during input, after a message, or after a cancelled graphic height.
std::int16_t GenerateFromShape(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t toolId);
// What GenerateFromShape does with a drawn line (closed flag, the click h, v for a
// dragged height; for the insert modes the face checks done): 1, or 0 after a
// cancelled graphic height. made: the result object, or -1.
std::int16_t GenerateFromInputLine(std::int16_t window, PointPairList* line, std::int32_t closed, std::int32_t h,
                                   std::int32_t v, std::int16_t faceKind, std::int16_t wellFormed,
                                   std::int16_t prepicked, std::int32_t* made);
// The arbitrary plane into the buffer, replaced by the plane of the face the drawing snapped onto.
void SaveArbitraryPlaneForFaceInput(WindowRecord* window, ReferencePlane* buffer, std::int16_t* activeCode);
void RestoreArbitraryPlane(std::int16_t window, const ReferencePlane* buffer, std::int16_t activeCode);
