#include "symbols/pickable.h"

#include <algorithm>

#include "model/attributes.h"
#include "model/layers.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "symbols/instancedisplay.h"
#include "symbols/instancewalk.h"

namespace {

constexpr std::int16_t kGhostedFlag = 1;
constexpr std::int16_t kLockedFlag = 8;
constexpr std::int16_t kDefinitionLayerRefused = 4;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

std::int32_t LastObject(const WindowRecord& w) { return w.project.lastObject ? *w.project.lastObject : -1; }

bool ShowsDefinitionLayers(const ObjectRecord& o) { return o.symbol && InstanceShowsDefinitionLayers(o.symbol); }

}  // namespace

std::int16_t IsObjectPickable(std::int16_t window, std::int32_t object, std::int16_t ghostChoice,
                              std::int16_t* reason) {
  auto refuse = [&](std::int16_t why) {
    if (reason) *reason = why;
    return static_cast<std::int16_t>(0);
  };
  if (!ValidSlot(window)) return refuse(0);
  const WindowRecord& w = gWindowRecords[window];
  if (object < 0 || object > LastObject(w)) return refuse(0);
  const ObjectRecord& o = w.project.objects[object];
  if (ShowsDefinitionLayers(o)) return IsInstancePickable(window, object, ghostChoice, reason);
  if (o.lastFace < 0 && !o.text && !o.symbol) return refuse(0);
  const std::int16_t flags = GetObjectAttributeShort(&o, kTagObjectFlags);
  // A choice of -1 accepts either state, 0 only unghosted and 1 only ghosted objects. As this
  // comes before the lock, flags 9 with choice 0 give reason 2, not 1.
  if (ghostChoice != -1 && ((flags & kGhostedFlag) ? 1 : 0) != ghostChoice) return refuse(2);
  if (flags & kLockedFlag) return refuse(1);
  if (!IsLayerPickable(w.layers, o.layer)) return refuse(3);
  return 1;
}

std::int16_t IsInstancePickable(std::int16_t window, std::int32_t object, std::int16_t ghostChoice,
                                std::int16_t* reason) {
  WindowRecord& w = gWindowRecords[window];
  const ObjectRecord outer = w.project.objects[object];
  if (!outer.symbol || !InstanceShowsDefinitionLayers(outer.symbol) || w.kind != kModelWindowKind) {
    // Asked without the definition's layers, the object answers for itself.
    ObjectRecord plain = outer;
    plain.symbol = nullptr;
    // Without its symbol the record no longer leads back here, which ends the recursion; the face
    // index is raised to 0 because IsObjectPickable refuses a record with no face, text or symbol.
    if (plain.lastFace < 0) plain.lastFace = 0;
    w.project.objects[object] = plain;
    const std::int16_t r = IsObjectPickable(window, object, ghostChoice, reason);
    w.project.objects[object] = outer;
    return r;
  }
  InstanceWalkOptions options;
  const std::int16_t refused = WalkInstanceObjects(window, const_cast<ObjectRecord*>(&outer), options,
                                                   [&](const InstanceWalkItem& item) {
    // The definition object on its mapped layer, with the instance's own flags.
    ObjectRecord shown = outer;
    shown.symbol = nullptr;
    shown.lastFace = std::max<std::int32_t>(item.object->lastFace, 0);
    // A box item stands on the instance's own layer; other items take the layer their definition
    // layer maps to.
    shown.layer = item.box ? outer.layer : MapDefinitionLayer(window, outer.layer, 1, item.level, item.object->layer);
    w.project.objects[object] = shown;
    const std::int16_t ok = IsObjectPickable(window, object, ghostChoice, nullptr);
    w.project.objects[object] = outer;
    return ok ? std::int16_t{0} : std::int16_t{1};
  });
  w.project.objects[object] = outer;
  // One refused object refuses the whole instance. Only the callback's 1 counts: any other result
  // of the walk leaves the instance pickable.
  if (refused == 1) {
    if (reason) *reason = kDefinitionLayerRefused;
    return 0;
  }
  return 1;
}
