#include "render/texturespaces.h"

#include <cstring>
#include <utility>
#include <vector>

#include "base/busy.h"
#include "kernel/shading.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "model/attributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "render/decalblocks.h"
#include "render/errorlatch.h"
#include "render/modelgeometry.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "symbols/instancedisplay.h"
#include "symbols/instancewalk.h"
#include "toolbox/memory.h"

namespace {

constexpr std::int32_t kSpaceTableChunk = 50;

RenderSceneCache* MappingSpaceCache(std::int16_t window) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return nullptr;
  return WindowRenderSceneCache(window);
}

bool GrowSpaceTable(RenderSceneCache* c) {
  const std::int32_t capacity = c->textureSpacesCapacity + kSpaceTableChunk;
  auto* grown = reinterpret_cast<TextureSpaceEntry*>(NewPtrClear(sizeof(TextureSpaceEntry) * capacity));
  if (!grown) return false;
  if (c->textureSpaces) {
    std::memcpy(grown, c->textureSpaces, sizeof(TextureSpaceEntry) * c->textureSpacesCapacity);
    DisposePtr(reinterpret_cast<Ptr>(c->textureSpaces));
  }
  for (std::int32_t i = c->textureSpacesCapacity; i < capacity; ++i)
    grown[i] = TextureSpaceEntry{-1, -1, -1, nullptr, nullptr, 0, -1};
  c->textureSpaces = grown;
  c->textureSpacesCapacity = capacity;
  return true;
}

void ReleaseSpaceEntry(TextureSpaceEntry& e) {
  FreeDecalBlocks(&e, 1);
  if (e.space) LiDeleteTextureSpace(e.space);
  e.space = nullptr;
  e.object = -1;
  e.decalLast = -1;
}

// The entry whose face is this face, or a face whose mapping has the given name.
bool SpaceEntryMatches(const TextureSpaceEntry& e, std::int32_t face, const ObjectRecord* object, const char* name) {
  if (e.face == face) return true;
  if (!name || e.face < 0 || !object || e.face > object->lastFace) return false;
  TextureMapping m;
  return GetTextureMapping(object, object->faces[e.face].ring, &m) == 0 &&
         std::strncmp(m.name, name, kMappingNameSize) == 0;
}

std::int16_t LatchCode() { return RenderErrorLatch(kLatchFatal, 0, 0) ? RenderErrorLatch(kLatchQuery, 0, 0) : 0; }

bool InstanceUsesOwnColours(const ObjectRecord* o) { return o->symbol && (o->symbol->flags & kInstanceColorMask) != 0; }

// What an instance member keeps while it is placed: its mappings and decals.
struct MemberMappingSave {
  bool hasObject = false;
  TextureMapping object{};
  bool hasDecals = false;
  DecalList decals{};
  std::vector<std::pair<std::int32_t, TextureMapping>> groups;
};

void SaveMemberMappings(const ObjectRecord* o, MemberMappingSave* s) {
  s->hasObject = GetTextureMapping(o, o->ring, &s->object) == 0;
  s->hasDecals = GetObjectDecals(o, o->ring, &s->decals) == 0;
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    TextureMapping m;
    if (GetTextureMappingShareState(o, o->faces[f].ring) <= 1 && GetTextureMapping(o, o->faces[f].ring, &m) == 0)
      s->groups.emplace_back(f, m);
  }
}

void RestoreMemberMappings(ObjectRecord* o, const MemberMappingSave& s) {
  if (s.hasObject) SetTextureMapping(o, &o->ring, &s.object, 0);
  if (s.hasDecals) SetObjectDecals(o, &o->ring, &s.decals);
  for (const auto& g : s.groups) SetTextureMapping(o, &o->faces[g.first].ring, &g.second, 0);
}

std::int32_t gInstanceSpaceDepth = 0;
std::int32_t gInstanceMemberKey = -1;

}  // namespace

std::int16_t UpdateTextureSpaceEntry(std::int16_t window, std::int32_t index, std::int32_t face, std::int32_t key,
                                     ObjectRecord* object, const TextureMapping* mapping) {
  RenderSceneCache* c = MappingSpaceCache(window);
  if (!c) {
    RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
    return LatchCode();
  }
  std::int32_t free = -1;
  TextureSpaceEntry* target = nullptr;
  for (std::int32_t i = 0; c->textureSpaces && i <= c->textureSpacesLast; ++i) {
    TextureSpaceEntry& e = c->textureSpaces[i];
    if (e.object < 0) {
      if (free < 0) free = i;
      continue;
    }
    if (e.object != index) continue;
    if (!mapping) {
      ReleaseSpaceEntry(e);
      if (free < 0) free = i;
      continue;
    }
    if (e.instanceKey == key && SpaceEntryMatches(e, face, object, mapping->name)) {
      target = &e;
      break;
    }
  }
  if (!mapping) return LatchCode();
  if (!target) {
    if (free < 0) {
      if (c->textureSpacesLast + 1 >= c->textureSpacesCapacity && !GrowSpaceTable(c)) {
        RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
        return LatchCode();
      }
      free = ++c->textureSpacesLast;
    }
    target = &c->textureSpaces[free];
    *target = TextureSpaceEntry{index, face, key, nullptr, nullptr, 0, -1};
  }
  target->space = BuildTextureSpace(mapping, target->space);
  if (!target->space) {
    RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
    return LatchCode();
  }
  if (mapping->kind == kMappingParametric && IsUniformControlledMesh(object))
    SetParametricSpaceRange(object, mapping, target->space);
  return LatchCode();
}

std::int16_t BuildObjectTextureSpaces(std::int16_t window, ObjectRecord* object, std::int32_t index, std::int32_t key) {
  TextureMapping m;
  const bool own = GetTextureMapping(object, object->ring, &m) == 0;
  if (own)
    if (const std::int16_t r = UpdateTextureSpaceEntry(window, index, -1, key, object, &m)) return r;
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    AttributeRing& ring = object->faces[f].ring;
    if (GetTextureMappingShareState(object, ring) > 1 || GetTextureMapping(object, ring, &m) != 0) continue;
    if (const std::int16_t r = UpdateTextureSpaceEntry(window, index, f, key, object, &m)) return r;
    SetTextureMapping(object, &ring, &m, 0);
  }
  if (own) {
    RenderSceneCache* c = MappingSpaceCache(window);
    if (c && c->textureSpaces)
      AttachDecalsToTextureSpaces(window, c->textureSpaces, c->textureSpacesLast + 1, object, index, key, nullptr,
                                  nullptr);
  }
  return LatchCode();
}

std::int16_t BuildInstanceTextureSpaces(std::int16_t window, ObjectRecord* instance, std::int32_t index) {
  if (gInstanceSpaceDepth++ == 0) gInstanceMemberKey = -1;
  InstanceWalkOptions options;
  options.load = 1;
  options.transform = true;
  std::int16_t result = 0;
  WalkInstanceObjects(window, instance, options, [&](const InstanceWalkItem& item) -> std::int16_t {
    ++gInstanceMemberKey;
    ObjectRecord* member = item.object;
    MemberMappingSave saved;
    SaveMemberMappings(member, &saved);
    WindowRecord& w = gWindowRecords[window];
    const std::int16_t plane = w.inputPlane;
    w.inputPlane = 0;
    TransformObjectTextureMappings(window, member, item.matrix, 0);
    w.inputPlane = plane;
    // The member's decals take their styles through its level's colour map.
    const DecalStyleMap before = SetDecalStyleMap(
        item.level && item.level->colorMap ? DecalStyleMap{item.level->colorMap, item.level->colorCount} : DecalStyleMap{});
    result = BuildObjectTextureSpaces(window, member, index, gInstanceMemberKey);
    SetDecalStyleMap(before);
    RestoreMemberMappings(member, saved);
    return result;
  });
  --gInstanceSpaceDepth;
  return result;
}

std::int16_t BuildRenderTextureSpaces(std::int16_t window) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return 0;
  WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject) return 0;
  const std::int16_t saved = gCurrentWindow;
  gCurrentWindow = window;
  std::int16_t result = 0;
  for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) {
    if (UserAborted()) {
      RenderErrorLatch(kLatchSet, kRenderStopped, 1);
      result = kRenderStopped;
      break;
    }
    ObjectRecord& o = w.project.objects[i];
    if (!ObjectSlotInUse(&o)) {
      UpdateTextureSpaceEntry(window, i, -1, -1, &o, nullptr);
      continue;
    }
    if (!ObjectTakesPart(w, o)) continue;
    DropInvalidParametricMapping(&o);
    if ((o.changeWord >> 8 & 0xFF) != 0) UpdateTextureSpaceEntry(window, i, -1, -1, &o, nullptr);
    result = InstanceUsesOwnColours(&o) ? BuildInstanceTextureSpaces(window, &o, i)
                                        : BuildObjectTextureSpaces(window, &o, i, -1);
    if (result) break;
  }
  gCurrentWindow = saved;
  return result ? result : LatchCode();
}

void FindTextureSpace(std::int16_t window, std::int32_t index, std::int32_t face, std::int32_t decalFace,
                      std::int32_t key, const ObjectRecord* object, const char* groupName, LiTextureSpace** out) {
  *out = nullptr;
  const RenderSceneCache* c =
      gWindowRecords && window >= 0 && window < gWindowSlotCount ? gWindowRecords[window].renderScene : nullptr;
  if (!c || !c->textureSpaces) return;
  DecalList list;
  const bool decals = GetObjectDecals(object, object->ring, &list) == 0;
  for (std::int32_t i = 0; i <= c->textureSpacesLast; ++i) {
    const TextureSpaceEntry& e = c->textureSpaces[i];
    if (e.object != index || e.instanceKey != key) continue;
    if (!SpaceEntryMatches(e, face, object, groupName)) continue;
    *out = e.space;
    if (decals && e.decalBlocks) {
      std::int32_t mask = -1;
      if (decalFace >= 0) mask = DecalSetOfFace(object, decalFace, list.count);
      if (const DecalBlock* b = FindDecalBlock(e, mask)) *out = b->space;
    }
    return;
  }
}

LiTextureSpace* MappedSpaceForFace(std::int16_t window, std::int32_t index, std::int32_t face, std::int32_t key,
                                   const ObjectRecord* object) {
  TextureMapping m;
  if (!object || GetTextureMapping(object, object->ring, &m) != 0 || m.kind == kMappingParametric) return nullptr;
  LiTextureSpace* space = nullptr;
  if (face < 0 || face > object->lastFace) {
    FindTextureSpace(window, index, -1, -1, key, object, m.name, &space);
    return space;
  }
  TextureMapping g;
  if (GetTextureMapping(object, object->faces[face].ring, &g) == 0)
    FindTextureSpace(window, index, face, face, key, object, g.name, &space);
  else
    FindTextureSpace(window, index, -1, face, key, object, nullptr, &space);
  return space;
}

