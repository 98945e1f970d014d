// The colours a modeling window's objects use: every object, face and decal colour
// offered to a visitor that may renumber it, and whether a colour is in use. Data the
// palette, the styles and the colour dialogs share, so it sits in the model.
#pragma once

#include <cstdint>

#include "model/attributerecords.h"
#include "model/attributes.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/windows.h"

// A window slot of the modeling kind with a project.
bool IsModelingWindow(std::int16_t window);

// Every object and face colour of a modeling window, each offered to visit (object,
// face or -1, colour); visit answers the new colour or the same one.
template <typename Visit>
inline void ForEachColorUse(std::int16_t window, Visit visit) {
  ProjectModel& p = gWindowRecords[window].project;
  for (std::int32_t i = 0; i <= *p.lastObject; ++i) {
    ObjectRecord& o = p.objects[i];
    if (!ObjectSlotInUse(&o)) continue;
    bool changed = false;
    std::int16_t own = GetObjectAttributeShort(&o, kTagColor);
    if (own != 0) {
      std::int16_t next = visit(own);
      if (next != own) {
        SetObjectAttributeShort(&o, next, kTagColor);
        changed = true;
      }
    }
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      std::int16_t face = GetFaceAttributeShort(&o, f, kTagColor, 0);
      if (face == 0) continue;
      std::int16_t next = visit(face);
      if (next != face) {
        SetFaceAttributeShort(&o, f, next, kTagColor);
        changed = true;
      }
    }
    // Decals name their style by index.
    DecalList decals;
    if (GetObjectDecals(&o, o.ring, &decals) == 0) {
      bool decalsChanged = false;
      for (int d = 0; d < decals.count; ++d) {
        const auto colour = static_cast<std::int16_t>(decals.decals[d].style + 1);
        const std::int16_t next = visit(colour);
        if (next != colour && next > 0) {
          decals.decals[d].style = static_cast<std::int16_t>(next - 1);
          decalsChanged = true;
        }
      }
      if (decalsChanged) {
        SetObjectDecals(&o, &o.ring, &decals);
        changed = true;
      }
    }
    if (changed) MarkObjectChanged(&o.changeWord, 4, -1);
  }
}

// Whether an object, face or symbol definition of a modeling window uses colour c
// (mode not 0) or a colour above c (mode 0).
bool IsColorInUse(std::int16_t window, std::int16_t mode, std::int16_t color);
