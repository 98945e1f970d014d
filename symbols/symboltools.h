// The symbol tools the tool dispatcher runs, in their least form until the
// symbols land: each records its call (shell/leastcalls.h) and changes nothing.
// Every tool takes the window and the click (global).
#pragma once

#include <cstdint>

void DoCreateSymbolDefinitionTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t a,
                                  std::int16_t b, std::int16_t c, std::int16_t d);
void DoPlaceSymbolInstanceTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoEditSymbolInstanceTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoEditSymbolInstancesTogetherTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoExplodeSymbolInstanceTool(std::int16_t window, std::int32_t h, std::int32_t v);

struct SymbolInstanceRecord;
struct Matrix4;
// Applies the matrix to the instance's placement; counted in this form.
void TransformSymbolInstance(std::int16_t window, SymbolInstanceRecord* record, std::int16_t kind,
                             const Matrix4* matrix);
extern std::int32_t gSymbolInstanceTransforms;
