#include "materials/projectimages.h"

#include "shell/leastcalls.h"

void LocateImportedStyleTextures(std::int16_t, std::int16_t, std::int16_t) {
  RecordLeastCall("LocateImportedStyleTextures");
}
