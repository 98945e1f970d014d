/*
 * Adds up the faces of a window's shown objects to give a progress range. An instance counts as
 * the contents of its symbol, not as faces of its own.
 */
#include "symbols/library/facecounts.h"

#include "model/attributes.h"
#include "model/layers.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "symbols/library/references.h"

std::int32_t CountFacesToDecompose(std::int16_t window) {
  const WindowRecord& w = gWindowRecords[window];
  const ProjectModel& project = w.project;
  if (!project.lastObject || !project.objects) return 0;
  std::int32_t faces = 0;
  for (std::int32_t i = 0; i <= *project.lastObject; ++i) {
    const ObjectRecord& o = project.objects[i];
    if (!ObjectSlotInUse(&o) || (GetObjectAttributeShort(&o, kTagObjectFlags) & 1)) continue;
    if (w.layers && LayerDisplayState(w.layers, o.layer) == 0) continue;
    if (o.symbol) {
      SymbolContentCounts counts{};
      // A nonzero result adds nothing: the total comes out lower, but the count goes on.
      if (CountInstanceContents(window, o.symbol, &counts) == 0) faces += counts.faces;
    } else if (o.lastFace >= 0) {
      // lastFace is an index, so 5 means six faces.
      faces += o.lastFace + 1;
    }
  }
  return faces;
}
