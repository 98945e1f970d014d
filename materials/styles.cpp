#include "materials/styles.h"

#include "shell/leastcalls.h"

NamedList* gDefaultSurfaceStyleList = nullptr;

void LoadDefaultSurfaceStyles() { RecordLeastCall("LoadDefaultSurfaceStyles"); }
void ResetTextureDrawPointers() { RecordLeastCall("ResetTextureDrawPointers"); }
void ShowSurfaceStylesDialog(const Rect*) { RecordLeastCall("ShowSurfaceStylesDialog"); }
