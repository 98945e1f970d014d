/*
 * Forwards display-mode entry points to the Quick Paint, image option and scene memory routines,
 * adding no checks of its own, so a caller must meet the called routine's preconditions.
 */
#include "display/modes.h"

#include "display/imageoptions.h"
#include "display/quickpaint.h"
#include "model/objects.h"
#include "model/windows.h"
#include "views/objectdraw.h"
#include "display/scenememory.h"

void ComposeQuickPaintScene(std::int16_t slot) { ComposeQuickPaint(slot); }
void DrawQuickPaint(std::int16_t slot) { PaintQuickPaintScene(slot); }
void FreeQuickPaintScene(std::int16_t slot) { FreeQuickPaintRecords(slot); }
void InitImageDefaults(WindowRecord* window) { InitImageOptions(window); }

void ToggleDoubleSidedSurfaces(std::int16_t slot) { ToggleDoubleSided(slot); }
