// ObjectColorSlot, declared with the colour tables in model/colors.h: it reads the
// object's colour and flags through the typed attributes, which live here.
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/objects.h"

std::int16_t ObjectColorSlot(const WindowColorTable* table, const ObjectRecord* object, std::int32_t face) {
  if (GetObjectAttributeShort(object, kTagObjectFlags) & 1) return kSlotGhosted;
  std::int16_t color = face < 0 ? GetObjectAttributeShort(object, kTagColor)
                                : GetFaceAttributeShort(object, face, kTagColor, 1);
  // An object without a colour, or one beyond the table, is drawn in the first colour.
  if (color < 1 || color > kMaxColors) color = 1;
  return ColorSlotOfColor(table, color);
}
