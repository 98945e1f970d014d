// The editing and transformation tools the tool dispatcher
// runs. The smooth-curve and controlled-mesh tools are whole (ccurve.h, cmeshcreate.h,
// cmeshedit.h); the others are in their least form until those tools land: each
// records its call with its extra argument (shell/leastcalls.h) and changes nothing;
// the transformation tool answers 0 (nothing transformed). Every tool
// takes the window and the click (global). The model's projected extent takes every
// point of the objects that are not ghosted (no text frames, no instance boxes).
#pragma once

#include <cstdint>

void DoSeparateTool(std::int16_t window, std::int32_t h, std::int32_t v);
// what: 1 part of an object, 2 the entire object.
void DoAttachTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t what);
void DoPlaceTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoMeshTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoPointDisturbanceTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoDeformationTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoSmoothCurveTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoCreateControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag);
void DoEditControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoParallelObjectsTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoLineEditTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoMirrorTool(std::int16_t window, std::int32_t h, std::int32_t v);
// operation: 0 move, 1 rotate, 2 scale, 3 uniform scale, 4 mirror, 5 repeat the last
// transformation, 6-8 the macros of icons 296-298. 1 when objects were transformed.
std::int16_t DoTransformTool(std::int16_t window, std::int16_t operation, std::int32_t h, std::int32_t v);

// The view-plane extent (x min, y min, x max, y max) of the window's visible objects;
// all zero when there is none.
void GetProjectedModelExtent(std::int16_t window, double extent[4], std::int16_t perspective);
