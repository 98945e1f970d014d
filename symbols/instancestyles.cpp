#include "symbols/instancestyles.h"

#include "materials/styles.h"
#include "model/colors.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "symbols/instances.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"

namespace {

// Hands visit the 0-based style index of each colour the object is rendered in (its
// COLR, its faces' and its decals', mapped through a level's table of count entries
// when one is given) until visit answers true. A symbol instance in its definition's
// colours, and any instance inside a definition, stands for the objects of its
// definition's level, seen through that level's table.
template <class Visit>
bool VisitStyleUses(std::int16_t window, const ObjectRecord* object, const std::int16_t* table, std::int16_t count,
                    int depth, const Visit& visit) {
  if (!object) return false;
  if (object->symbol && (depth > 0 || (object->symbol->flags & kInstanceColorMask))) {
    SymbolDefinition* definition = nullptr;
    if (depth >= kSymbolNestingLimit || GetInstanceDefinition(window, object->symbol, 1, &definition, 0) != 0 ||
        !definition)
      return false;
    const SymbolLevel& level = definition->levels[object->symbol->flags & kInstanceLevelMask];
    for (std::int32_t i = 0; level.objects && i < level.objectCount; ++i)
      if (VisitStyleUses(window, &level.objects[i], level.colorMap, level.colorMap ? level.colorCount : 0, depth + 1,
                         visit))
        return true;
    return false;
  }
  auto map = [&](std::int32_t c) -> std::int16_t {
    if (c <= 0) return -1;
    if (!table) return static_cast<std::int16_t>(c - 1);
    return c <= count ? static_cast<std::int16_t>(table[c - 1] - 1) : -1;
  };
  auto seen = [&](std::int32_t c) {
    const std::int16_t style = map(c);
    return style >= 0 && visit(style);
  };
  if (seen(GetObjectAttributeShort(object, kTagColor))) return true;
  for (std::int32_t f = 0; object->faces && f <= object->lastFace; ++f)
    if (seen(GetFaceAttributeShort(object, f, kTagColor, 0))) return true;
  DecalList decals;
  if (GetObjectDecals(object, object->ring, &decals) == 0)
    for (int i = 0; i < decals.count; ++i)
      if (seen(decals.decals[i].style + 1)) return true;
  return false;
}

}  // namespace

std::int16_t ObjectUsesSurfaceStyle(std::int16_t window, const ObjectRecord* object, const std::int16_t* levelTable,
                                    std::int16_t levelCount, std::int16_t index) {
  // A colour past the table's own entries maps to no style.
  return VisitStyleUses(window, object, levelTable, levelTable ? levelCount : 0, 0,
                        [index](std::int16_t style) { return style == index; })
             ? 1
             : 0;
}

std::int16_t ProcessInstanceObjects(std::int16_t window, const ObjectRecord* object, const std::int16_t* styleTable,
                                    std::int16_t styleCount) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || !object) return 0;
  const NamedList* styles = gWindowRecords[window].surfaceStyles;
  if (!styles) return 0;
  // Rendered again when a style it reaches is transparent or displaced.
  return VisitStyleUses(window, object, styleTable, styleCount, 0, [styles](std::int16_t style) {
           if (!IsLiveStyle(styles, style)) return false;
           const SurfaceStyle* s = StyleAt(styles, style);
           return s->transparency.kind != 0 || s->displacement.kind != 0;
         })
             ? 1
             : 0;
}

std::int16_t ObjectUsesSpecialStyles(std::int16_t window, std::int32_t object) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return 0;
  WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject || object < 0 || object > *w.project.lastObject) return 0;
  return ProcessInstanceObjects(window, &w.project.objects[object], nullptr, 0);
}
