/*
 * Records the call by name and leaves the instance untouched.
 */
#include "symbols/instancemirror.h"

#include "shell/leastcalls.h"

void MirrorSymbolInstance(std::int16_t, std::int32_t, const ReferencePlane*, const MirrorElement*) {
  RecordLeastCall("MirrorSymbolInstance");
}
