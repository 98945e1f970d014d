/*
 * Each tool entry ignores its window and click and records its own name through RecordLeastCall,
 * while transforming an instance is only counted.
 */
#include "symbols/symboltools.h"

#include "shell/leastcalls.h"

void DoCreateSymbolDefinitionTool(std::int16_t, std::int32_t, std::int32_t, std::int16_t, std::int16_t,
                                  std::int16_t, std::int16_t) {
  RecordLeastCall("DoCreateSymbolDefinitionTool");
}
void DoPlaceSymbolInstanceTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoPlaceSymbolInstanceTool"); }
void DoEditSymbolInstanceTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoEditSymbolInstanceTool"); }
void DoEditSymbolInstancesTogetherTool(std::int16_t, std::int32_t, std::int32_t) {
  RecordLeastCall("DoEditSymbolInstancesTogetherTool");
}
void DoExplodeSymbolInstanceTool(std::int16_t, std::int32_t, std::int32_t) {
  RecordLeastCall("DoExplodeSymbolInstanceTool");
}

// Grows by one per TransformSymbolInstance call, whatever the mode; nothing here resets it, so
// compare it with an earlier reading.
std::int32_t gSymbolInstanceTransforms = 0;

void TransformSymbolInstance(std::int16_t, SymbolInstanceRecord*, std::int16_t, const Matrix4*) {
  ++gSymbolInstanceTransforms;
}
