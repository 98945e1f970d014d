/*
 * Keeps a table of kernel texture spaces for a window's mapped objects, each entry identified by
 * object index, face (-1 for the object's own mapping) and instance key (-1 outside instances).
 * BuildRenderTextureSpaces fills it before a render: instances flagged by kInstanceColorMask go
 * through a walk over their members, other objects straight to BuildObjectTextureSpaces, which
 * also attaches decals to the entries. MappedSpaceForFace and FindTextureSpace only read the
 * table, so they need a finished build and the same keys. Errors pass through the render error
 * latch.
 */
#include "render/texturespaces.h"

#include <cmath>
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
#include "model/matrix.h"
#include "model/objects.h"
#include "model/windows.h"
#include "render/decalblocks.h"
#include "base/errorlatch.h"
#include "render/facepolygons.h"
#include "render/modelgeometry.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "symbols/instancedisplay.h"
#include "symbols/instancewalk.h"
#include "toolbox/memory.h"
#include "views/viewstate.h"

namespace {

constexpr std::int32_t kSpaceTableChunk = 50;
constexpr double kMappingInverseTwoPi = 0.15915494309189535;
constexpr double kMappingInversePi = 0.3183098861837907;

// Null when no model window is current; BuildTextureSpace then skips the turn into the view.
const WindowRecord* MappingCurrentWindow() {
  if (!gWindowRecords || gCurrentWindow < 0 || gCurrentWindow >= gWindowSlotCount) return nullptr;
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  return w.kind == kModelWindowKind ? &w : nullptr;
}

void SetSpaceFloat(LiTextureSpace* space, const char* name, double value) {
  const float f = static_cast<float>(value);
  LiSetTextureSpaceParameter(space, name, &f);
}

void SetSpacePoint(LiTextureSpace* space, const char* name, const double v[3]) {
  const float f[3] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
  LiSetTextureSpaceParameter(space, name, f);
}

void SetSpaceInteger(LiTextureSpace* space, const char* name, std::int32_t value) {
  LiSetTextureSpaceParameter(space, name, &value);
}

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
  // An object of -1 marks a free entry, which is what UpdateTextureSpaceEntry looks for. Growing
  // moves the whole table, so entry pointers taken earlier must not be used afterwards.
  for (std::int32_t i = c->textureSpacesCapacity; i < capacity; ++i)
    grown[i] = TextureSpaceEntry{-1, -1, -1, nullptr, nullptr, 0, -1};
  c->textureSpaces = grown;
  c->textureSpacesCapacity = capacity;
  return true;
}

// Frees what the entry holds but leaves its slot in the table: the object of -1 makes it reusable,
// and textureSpacesLast does not shrink.
void ReleaseSpaceEntry(TextureSpaceEntry& e) {
  FreeDecalBlocks(&e, 1);
  if (e.space) LiDeleteTextureSpace(e.space);
  e.space = nullptr;
  e.object = -1;
  e.decalLast = -1;
}

// The entry whose face is this face, or a face whose mapping has the given name.
bool SpaceEntryMatches(const TextureSpaceEntry& e, std::int32_t face, const ObjectRecord* object, const char* name) {
  // The object's own entry has face -1 and matches only a lookup for -1, not one by name. Faces
  // with the same mapping name share an entry: if faces 2 and 5 both carry a mapping called Wood
  // and the entry was made for face 2, a lookup for face 5 with that name finds it.
  if (e.face == face) return true;
  if (!name || e.face < 0 || !object || e.face > object->lastFace) return false;
  TextureMapping m;
  return GetTextureMapping(object, object->faces[e.face].ring, &m) == 0 &&
         std::strncmp(m.name, name, kMappingNameSize) == 0;
}

// The code is read only when the fatal value is nonzero, so a latched code that is not fatal
// answers 0 and lets the build go on.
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

// False when the copies found no memory: nothing of the member is changed then.
bool SaveMemberMappings(const ObjectRecord* o, MemberMappingSave* s) {
  s->hasObject = GetTextureMapping(o, o->ring, &s->object) == 0;
  s->hasDecals = GetObjectDecals(o, o->ring, &s->decals) == 0;
  try {
    for (std::int32_t f = 0; f <= o->lastFace; ++f) {
      TextureMapping m;
      // Share states above 1 are skipped here just as in BuildObjectTextureSpaces, so the copies
      // cover the same face mappings which that build writes back.
      if (GetTextureMappingShareState(o, o->faces[f].ring) <= 1 && GetTextureMapping(o, o->faces[f].ring, &m) == 0)
        s->groups.emplace_back(f, m);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void RestoreMemberMappings(ObjectRecord* o, const MemberMappingSave& s) {
  if (s.hasObject) SetTextureMapping(o, &o->ring, &s.object, 0);
  if (s.hasDecals) SetObjectDecals(o, &o->ring, &s.decals);
  for (const auto& g : s.groups) SetTextureMapping(o, &o->faces[g.first].ring, &g.second, 0);
}

std::int32_t gInstanceSpaceDepth = 0;
// Numbers the members of an instance from 0 and is stored as the entry's key. The members all go
// under the instance's object index, so without it they would overwrite each other's entries.
std::int32_t gInstanceMemberKey = -1;

}  // namespace

const char* MappingComponentName(std::int16_t kind) {
  switch (kind) {
    case kMappingCubic:
      return "auto axis";
    case kMappingCylindrical:
      return "cylindrical2";
    case kMappingSpherical:
      return "spherical2";
    case kMappingParametric:
      return "uv2";
    default:
      return "arbitrary plane2";
  }
}

// Answers the space to keep in place of the one passed in: the old one is reused when its
// component fits the mapping's kind and deleted when it does not. The caller must give up its old
// pointer even when the answer is null.
LiTextureSpace* BuildTextureSpace(const TextureMapping* m, LiTextureSpace* space) {
  const char* component = MappingComponentName(m->kind);
  if (space && (!space->component || !space->component->name || std::strcmp(space->component->name, component) != 0)) {
    LiDeleteTextureSpace(space);
    space = nullptr;
  }
  if (!space) space = LiCreateTextureSpace(component);
  if (!space) return nullptr;
  // The frame starts as the plain axes: n along z, x along x and u along y.
  double n[3] = {0, 0, 1}, x[3] = {1, 0, 0}, u[3] = {0, 1, 0};
  double o[3] = {m->origin[0], m->origin[1], m->origin[2]};
  if (m->kind != kMappingParametric) {
    const WindowRecord* w = MappingCurrentWindow();
    // The axes are turned for the view first and by the mapping's own frame afterwards. The origin
    // is projected as a point and does not pass through that frame.
    if (w && (w->projectionKind & 5)) {
      RotateForObliqueNormals(w, n);
      RotateForObliqueNormals(w, x);
      RotateForObliqueNormals(w, u);
      ModelPoint p{o[0], o[1], o[2]};
      ProjectToView(gCurrentWindow, &p);
      o[0] = p.x, o[1] = p.y, o[2] = p.z;
    }
    Matrix4 r;
    BuildMappingFrame(m, nullptr, &r, false);
    for (double* v : {n, x, u}) {
      ModelPoint p{v[0], v[1], v[2]};
      TransformPoint(&r, &p);
      v[0] = p.x, v[1] = p.y, v[2] = p.z;
    }
  }
  // A point one unit from the centre along the turned x axis, which cylinders and spheres take as
  // their origin. With centre (2, 0, 0) and x left unturned it is (3, 0, 0).
  const double ox[3] = {o[0] + x[0], o[1] + x[1], o[2] + x[2]};
  switch (m->kind) {
    case kMappingFlat:
      SetSpacePoint(space, "origin", o);
      SetSpacePoint(space, "normal vector", n);
      SetSpacePoint(space, "up vector", u);
      SetSpaceFloat(space, "scale", m->uSize);
      // A size too small to divide by keeps square tiles.
      SetSpaceFloat(space, "aspect ratio", std::fabs(m->uSize) < 1e-9 ? 1.0 : m->vSize / m->uSize);
      break;
    case kMappingCubic:
      SetSpacePoint(space, "origin", o);
      SetSpacePoint(space, "normal vector", n);
      SetSpacePoint(space, "up vector", u);
      SetSpaceFloat(space, "scale s", m->uSize);
      SetSpaceFloat(space, "scale t", m->vSize);
      break;
    case kMappingCylindrical:
      SetSpacePoint(space, "centre point", o);
      SetSpacePoint(space, "axis direction", n);
      SetSpacePoint(space, "origin", ox);
      // Divides the size by a full turn in radians: a size of 2 pi gives 1, a size of pi gives
      // 0.5.
      SetSpaceFloat(space, "scale around axis", m->uSize * kMappingInverseTwoPi);
      SetSpaceFloat(space, "scale along axis", m->vSize);
      break;
    case kMappingSpherical:
      SetSpacePoint(space, "centre point", o);
      SetSpacePoint(space, "axis direction", n);
      SetSpacePoint(space, "origin", ox);
      SetSpaceFloat(space, "latitude scale", m->uSize * kMappingInverseTwoPi);
      // Divided by pi and not 2 pi, because a sphere spans half a turn from pole to pole but a
      // full turn around its axis.
      SetSpaceFloat(space, "longitude scale", m->vSize * kMappingInversePi);
      break;
    case kMappingParametric:
      SetSpaceFloat(space, "u scale", MappingReciprocal(m->uSize));
      SetSpaceFloat(space, "v scale", MappingReciprocal(m->vSize));
      break;
    default:
      break;
  }
  // The flags add up as bits: centring across with a flip gives alignment 9, mirroring both ways
  // gives mirror 3. Both values are set even at 0, since a reused space may still hold those of an
  // earlier mapping.
  std::int32_t alignment = 0, mirror = 0;
  if (m->flags & kMappingCentreAcross) alignment += 1;
  if (m->flags & kMappingCentreUp) alignment += 2;
  if (m->flags & kMappingFlip) alignment += 8;
  if (m->flags & kMappingMirrorAcross) mirror += 1;
  if (m->flags & kMappingMirrorUp) mirror += 2;
  SetSpaceInteger(space, "alignment", alignment);
  SetSpaceInteger(space, "mirror", mirror);
  SetSpaceFloat(space, "solid size", m->solidSize);
  return space;
}

// Without a mapping, this releases the object's entries whatever their face or key. With one, it
// refreshes the matching entry or fills the first free slot, and lengthens the table only when
// there is neither.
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
      // With capacity 50 and last index 49 the table grows to 100 before the index moves on, so a
      // failed growth leaves textureSpacesLast on a valid entry.
      if (c->textureSpacesLast + 1 >= c->textureSpacesCapacity && !GrowSpaceTable(c)) {
        RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
        return LatchCode();
      }
      free = ++c->textureSpacesLast;
    }
    target = &c->textureSpaces[free];
    *target = TextureSpaceEntry{index, face, key, nullptr, nullptr, 0, -1};
  }
  // Stored back at once, because BuildTextureSpace may have deleted the old space. A null result
  // stays in the entry, and the next update that matches it tries to create the space again.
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
  // Remembered in a flag because m is overwritten by the face mappings in the loop below.
  const bool own = GetTextureMapping(object, object->ring, &m) == 0;
  if (own)
    if (const std::int16_t r = UpdateTextureSpaceEntry(window, index, -1, key, object, &m)) return r;
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    AttributeRing& ring = object->faces[f].ring;
    if (GetTextureMappingShareState(object, ring) > 1 || GetTextureMapping(object, ring, &m) != 0) continue;
    if (const std::int16_t r = UpdateTextureSpaceEntry(window, index, f, key, object, &m)) return r;
    SetTextureMapping(object, &ring, &m, 0);
  }
  // Decals come last, when the entries are in place. The updates above can move the table, so its
  // address is read afresh here. An object without a mapping of its own attaches none, even when
  // its faces have mappings.
  if (own) {
    RenderSceneCache* c = MappingSpaceCache(window);
    if (c && c->textureSpaces)
      AttachDecalsToTextureSpaces(window, c->textureSpaces, c->textureSpacesLast + 1, object, index, key, nullptr,
                                  nullptr);
  }
  return LatchCode();
}

std::int16_t BuildInstanceTextureSpaces(std::int16_t window, ObjectRecord* instance, std::int32_t index) {
  // Numbering starts afresh only at the outermost call. A build started inside another goes on
  // counting, so its keys do not repeat those already given out.
  if (gInstanceSpaceDepth++ == 0) gInstanceMemberKey = -1;
  // The depth comes down however the build ends, a throw included.
  struct Depth {
    ~Depth() { --gInstanceSpaceDepth; }
  } depth;
  InstanceWalkOptions options;
  options.load = 1;
  options.transform = true;
  std::int16_t result = 0;
  auto build = [&](const InstanceWalkItem& item) -> std::int16_t {
    ++gInstanceMemberKey;
    ObjectRecord* member = item.object;
    MemberMappingSave saved;
    // This has to succeed before the member is touched: the steps below transform its mappings in
    // place, and the saved copy is what brings them back.
    if (!SaveMemberMappings(member, &saved)) {
      RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
      return result = kRenderNoMemory;
    }
    WindowRecord& w = gWindowRecords[window];
    // The input plane is zero only while the mappings are transformed, and is put back before any
    // space is built.
    const std::int16_t plane = w.inputPlane;
    w.inputPlane = 0;
    TransformObjectTextureMappings(window, member, item.matrix, 0);
    w.inputPlane = plane;
    // The member's decals take their styles through its level's colour map.
    const DecalStyleMap before = SetDecalStyleMap(
        item.level && item.level->colorMap ? DecalStyleMap{item.level->colorMap, item.level->colorCount} : DecalStyleMap{});
    // The result is kept and returned only at the end, so the decal style map and the member's
    // mappings are restored after a failed build too.
    result = BuildObjectTextureSpaces(window, member, index, gInstanceMemberKey);
    SetDecalStyleMap(before);
    RestoreMemberMappings(member, saved);
    return result;
  };
  const std::int16_t walked = WalkInstanceObjects(window, instance, options, build);
  // A member that could not be placed stops the build; its alert was shown, so the
  // render stops without another.
  if (walked == kInstanceWalkNoMemory && result == 0) {
    RenderErrorLatch(kLatchSet, kRenderSilentFailure, 1);
    result = kRenderSilentFailure;
  }
  return result;
}

std::int16_t BuildRenderTextureSpaces(std::int16_t window) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return 0;
  WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject) return 0;
  const std::int16_t saved = gCurrentWindow;
  // BuildTextureSpace reads gCurrentWindow for its projection, so the rendered window is made
  // current for the loop. Stops and errors leave the loop by break and so still reach the line
  // that restores it.
  gCurrentWindow = window;
  std::int16_t result = 0;
  for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) {
    if (UserAborted()) {
      RenderErrorLatch(kLatchSet, kRenderStopped, 1);
      result = kRenderStopped;
      break;
    }
    ObjectRecord& o = w.project.objects[i];
    // An empty slot may still own entries from an object that was there before. They are released
    // so that a new object at this index does not pick them up.
    if (!ObjectSlotInUse(&o)) {
      UpdateTextureSpaceEntry(window, i, -1, -1, &o, nullptr);
      continue;
    }
    if (!ObjectTakesPart(w, o)) continue;
    DropInvalidParametricMapping(&o);
    // A nonzero second byte of the change word drops all the object's entries, those of instance
    // members included, before the rebuild: 0x0100 drops them, 0x0001 does not. Otherwise an entry
    // for a face that has lost its mapping could still be found.
    if ((o.changeWord >> 8 & 0xFF) != 0) UpdateTextureSpaceEntry(window, i, -1, -1, &o, nullptr);
    result = InstanceUsesOwnColours(&o) ? BuildInstanceTextureSpaces(window, &o, i)
                                        : BuildObjectTextureSpaces(window, &o, i, -1);
    if (result) break;
  }
  gCurrentWindow = saved;
  return result ? result : LatchCode();
}

// The face picks the mapping and decalFace the decals, so a face drawn with the object's own
// mapping passes -1 and its own number. The first matching entry decides. A block for the wanted
// set of decals replaces the plain space; without such a block the plain space stands.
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
      // The mask stands for a set of decals and stays -1 when no single face is asked for.
      std::int32_t mask = -1;
      if (decalFace >= 0) mask = DecalSetOfFace(object, decalFace, list.count);
      const DecalBlock* b = FindDecalBlock(e, mask);
      // An object drawn as one curved surface carries on it the decals its faces
      // carry (all of them the same set).
      if (!b && decalFace < 0 && object->lastFace >= 0 && IsUniformControlledMesh(object))
        b = FindDecalBlock(e, DecalSetOfFace(object, 0, list.count));
      if (b) *out = b->space;
    }
    return;
  }
}

// Answers null for an object without a mapping of its own, even where the face has one, so callers
// need a fallback for unmapped objects.
LiTextureSpace* MappedSpaceForFace(std::int16_t window, std::int32_t index, std::int32_t face, std::int32_t key,
                                   const ObjectRecord* object) {
  TextureMapping m;
  if (!object || GetTextureMapping(object, object->ring, &m) != 0) return nullptr;
  // A parametric mapping follows the surface's own parameters: only the one
  // primitive of a curved mesh (face -1) has them.
  if (m.kind == kMappingParametric && face >= 0) return nullptr;
  LiTextureSpace* space = nullptr;
  // A face number outside the object, -1 included, asks for the space of the object as a whole.
  if (face < 0 || face > object->lastFace) {
    FindTextureSpace(window, index, -1, -1, key, object, m.name, &space);
    return space;
  }
  TextureMapping g;
  // A face with a mapping looks up its own entry or one shared by name. A face without one uses
  // the object's entry but keeps its own number for the decals.
  if (GetTextureMapping(object, object->faces[face].ring, &g) == 0)
    FindTextureSpace(window, index, face, face, key, object, g.name, &space);
  else
    FindTextureSpace(window, index, -1, face, key, object, nullptr, &space);
  return space;
}

