// The start-up's installation of the interfaces the model and the engines call up
// through, whose routines come from several layers above them.
#pragma once

// The views' notices (model/viewhooks.h): drawing, invalidation, lights, planes.
void InstallModelViewNotices();
// The caches the layers above keep for a window or its objects (model/viewhooks.h).
void InstallModelCacheReleases();
// The palettes and menus that show the model's changes (model/paletterefreshes.h).
void InstallModelPaletteRefreshes();
// The engines that own an object's attributes (model/attributeservices.h).
void InstallObjectAttributeServices();
// The event loop's pass between the steps of Edit > Replay (model/undo.h).
void InstallUndoReplayEvents();
