// The generation tools the tool dispatcher runs (sweep.h, sectiontool.h, projection.h,
// unfold.h, meshmove.h, terrain.h, triangulate.h, spheres.h, profiles.h). Every one
// takes the window and the click (global).
#pragma once

#include <cstdint>

#include "model/points.h"
#include "tools/generate/profiles.h"

void DoSweepTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoSectionTool(std::int16_t window, std::int32_t h, std::int32_t v);
// viewProjection 1 projects along the view, 0 orthographically.
void DoProjectionTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t viewProjection);
void DoUnfoldTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoMoveMeshTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoTerrainModelTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoTriangulateTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoPrimitiveSolidTool(std::int16_t window, std::int32_t h, std::int32_t v);
// The shape tools 230-238, 240-244 and 250-254 (tools/generate/shapegeneration.h).
#include "tools/generate/shapegeneration.h"
