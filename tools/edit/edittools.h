// The editing tools the tool dispatcher runs. The smooth-curve and controlled-mesh
// tools are whole (ccurve.h, cmeshcreate.h, cmeshedit.h), and so are the
// transformation, mirror, attach, place, mesh, deformation, attribute, measuring,
// 3D Line Edit and Parallel Objects tools (transformtool.h, mirror.h, attach.h,
// place.h, meshtool.h, deformtool.h, attributetools.h, measure.h, lineedit.h,
// parallel.h) and Separate (separate.h); the others are in their least form until those tools
// land: each records its call with its extra argument (shell/leastcalls.h) and changes
// nothing. Every tool takes the window and the click (global).
#pragma once

#include <cstdint>

#include "tools/edit/deformtool.h"
#include "tools/edit/lineedit.h"
#include "tools/edit/parallel.h"
#include "tools/edit/meshtool.h"

void DoSeparateTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoPointDisturbanceTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoSmoothCurveTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoCreateControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag);
void DoEditControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v);
