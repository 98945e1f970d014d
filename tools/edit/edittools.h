// The editing, attribute and measuring tools the tool dispatcher runs. The
// smooth-curve and controlled-mesh tools are whole (ccurve.h, cmeshcreate.h,
// cmeshedit.h), and so are the transformation, mirror, attach and place tools
// (transformtool.h, mirror.h, attach.h, place.h); the others are in their least form
// until those tools land: each records its call with its extra argument
// (shell/leastcalls.h) and changes nothing. Every tool takes the window and the
// click (global).
#pragma once

#include <cstdint>

#include "tools/edit/deformtool.h"
#include "tools/edit/meshtool.h"

void DoSeparateTool(std::int16_t window, std::int32_t h, std::int32_t v);
// toolId: 314-317, 320, 322 or 323.
void DoAttributeTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t toolId);
void DoGetAttributesTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoPointDisturbanceTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoSmoothCurveTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoCreateControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag);
void DoEditControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoParallelObjectsTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoLineEditTool(std::int16_t window, std::int32_t h, std::int32_t v);
void QueryVectorLength(std::int16_t window, std::int32_t h, std::int32_t v);
void QueryPointDistance(std::int16_t window, std::int32_t h, std::int32_t v);
// kind: 0 point or segment to point or segment, 1 point to surface.
void QueryEntityDistance(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t kind);
void QueryPlaneDistance(std::int16_t window, std::int32_t h, std::int32_t v);
void QuerySurfaceDistance(std::int16_t window, std::int32_t h, std::int32_t v);
