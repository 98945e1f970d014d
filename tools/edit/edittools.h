// The editing tools the tool dispatcher runs, each handing the window and the click
// (global) to its tool: Separate (separate.h), point disturbance (disturb.h), the
// smooth-curve and controlled-mesh tools (ccurve.h, cmeshcreate.h, cmeshedit.h). The
// other editing tools are called by their own headers.
#pragma once

#include <cstdint>

#include "tools/edit/deformtool.h"
#include "tools/edit/lineedit.h"
#include "tools/edit/meshtool.h"
#include "tools/edit/paralleltool.h"

void DoSeparateTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoPointDisturbanceTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoSmoothCurveTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoCreateControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag);
void DoEditControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v);
