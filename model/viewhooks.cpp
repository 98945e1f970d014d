/*
 * Defines the hook tables and starts with no object being edited.
 */
#include "model/viewhooks.h"

UpwardInterface<ModelViewNotices> gModelViewNotices("ModelViewNotices");
UpwardInterface<ModelCacheReleases> gModelCacheReleases("ModelCacheReleases");
std::int32_t gObjectBeingEdited = -1;
