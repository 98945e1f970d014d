/*
 * Classifies an object by the first property that matches: text, symbol, number of faces, and last
 * the pairing of segments, so mates must be linked beforehand.
 */
#include "solids/objecttype.h"

#include "base/busy.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "solids/directions.h"

std::int16_t GetObjectType(const ObjectRecord* object) {
  const ObjectRecord& o = *object;
  if (o.text) return (o.text->kind & 0x3F) < 2 ? 16 : 17;
  if (o.symbol) return 18;
  if (o.lastFace < 0) return 0;
  if (o.lastFace == 0) {
    const std::int32_t outline = o.faces[0].firstOutline;
    const std::int32_t first = outline >= 0 && outline <= o.lastOutline ? o.outlines[outline].firstSegment : -1;
    // A single face is open when its first segment has no previous one.
    return first >= 0 && first <= o.lastSegment && o.segments[first].previous < 0 ? 2 : 1;
  }
  // One segment in use without a mate is enough for a surface.
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    if (o.segments[s].startPoint >= 0 && o.segments[s].mate < 0) return 3;
  SpinBusyCursor(1);
  // A face and its reversed copy make a two-sided surface.
  const std::int32_t first = o.faces[0].firstOutline;
  for (std::int32_t f = 1; f <= o.lastFace; ++f)
    if (OutlinesAreReverseChecked(&o, first, o.faces[f].firstOutline)) return 4;
  return 8;
}
