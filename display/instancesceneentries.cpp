#include "display/instancesceneentries.h"

std::int16_t BuildInstanceSceneObjects(std::int16_t, std::int32_t) { return 0; }
