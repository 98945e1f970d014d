/*
 * Records the call by name and returns without looking at its arguments.
 */
#include "materials/mappingmirror.h"

#include "shell/leastcalls.h"

void MirrorTextureMappings(std::int16_t, std::int32_t, const TextureMapping*, const ReferencePlane*,
                           const MirrorElement*) {
  RecordLeastCall("MirrorTextureMappings");
}
