#include "materials/decals.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "input/picking.h"
#include "input/picklist.h"
#include "kernel/shaderlib.h"
#include "kernel/shading.h"
#include "materials/attributes.h"
#include "materials/mappingtools.h"
#include "materials/shaderlayer.h"
#include "materials/styles.h"
#include "materials/stylestates.h"
#include "materials/texturedialogstate.h"
#include "materials/tilefitting.h"
#include "model/attributes.h"
#include "model/matrix.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/undo.h"
#include "model/windows.h"
#include "base/errorlatch.h"
#include "render/kernelstart.h"
#include "render/modelgeometry.h"
#include "render/scenecache.h"
#include "symbols/instancedisplay.h"
#include "toolbox/memory.h"
#include "views/objectdraw.h"

DecalList gEditDecals{};
std::vector<std::int32_t> gDecalFaceMasks;
std::int16_t gCurrentDecal = -1;

namespace {

// The style map of the instance level whose members are being built.
DecalStyleMap gDecalStyleMapNow;

constexpr double kDecalTwoPi = 6.283185307179586;
constexpr std::int32_t kDecalBlockChunk = 3;
constexpr std::int16_t kDecalsDialog = 8071;
constexpr std::int16_t kDecalToolInappropriate = 13;
constexpr std::int16_t kDecalToolSymbolColours = 14;

bool DecalKeepsTiles(const DecalRecord& d) {
  return d.kind == kMappingFlat || d.kind == kMappingCylindrical || d.kind == kMappingSpherical;
}

// A tile count over a size, or the count as it was when the size cannot divide.
double DecalTiles(double extent, double size, double old) { return std::fabs(size) < 1e-9 ? old : extent / size; }

void ScaleDecalSizes(DecalRecord* d, double f) {
  switch (d->kind) {
    case kMappingFlat:
    case kMappingCubic:
      d->uSize *= f;
      d->vSize *= f;
      d->solidSize *= f;
      break;
    case kMappingCylindrical:
      d->vSize *= f;
      d->solidSize *= f;
      break;
    default:
      d->solidSize *= f;
      break;
  }
}

bool InstanceTakesInstanceColour(const ObjectRecord* o) {
  return o->symbol && (o->symbol->flags & kInstanceColorMask) == 0;
}

void BindDecalShader(KernelDecalShader* shader, const ShaderLayer& layer, void* block) {
  ShaderTableEntry* entry = nullptr;
  GetShaderEntry(layer.component, layer.kind, &entry);
  shader->evaluate = entry ? entry->evaluate : nullptr;
  shader->prepare = entry ? entry->prepare : nullptr;
  shader->block = block;
}

// Grows the entry's block array for one more block; false after the memory alert.
bool GrowDecalBlocks(TextureSpaceEntry* e) {
  if (e->decalLast + 2 <= e->decalCapacity) return true;
  const std::int32_t capacity = e->decalCapacity + kDecalBlockChunk;
  auto* grown = reinterpret_cast<DecalBlock*>(NewPtrClear(static_cast<std::uint32_t>(sizeof(DecalBlock) * capacity)));
  if (!grown) {
    ReportMemoryError(-1, e->decalLast);
    return false;
  }
  if (e->decalBlocks) {
    std::memcpy(grown, e->decalBlocks, sizeof(DecalBlock) * static_cast<std::size_t>(e->decalLast + 1));
    DisposePtr(reinterpret_cast<Ptr>(e->decalBlocks));
  }
  e->decalBlocks = grown;
  e->decalCapacity = capacity;
  return true;
}

void BuildBlockDecals(std::int16_t window, const ObjectRecord* object, const DecalList* decals, DecalBlock* b) {
  std::int32_t n = 0;
  for (std::int16_t i = 0; i < decals->count && i < kMaxDecals; ++i)
    if (b->mask & (1u << i)) BuildKernelDecal(window, object, &decals->decals[i], &b->decals[n++]);
  b->count = n;
}

std::int16_t AddBlock(std::int16_t window, const ObjectRecord* object, const DecalList* decals, TextureSpaceEntry* e,
                      std::int32_t mask, const TextureMapping* mapping, bool build) {
  for (std::int32_t i = 0; e->decalBlocks && i <= e->decalLast; ++i)
    if (e->decalBlocks[i].mask == mask) return 0;
  if (!GrowDecalBlocks(e)) return -1;
  DecalBlock* b = &e->decalBlocks[++e->decalLast];
  std::memset(static_cast<void*>(b), 0, sizeof *b);
  b->mask = mask;
  b->space = BuildTextureSpace(mapping, nullptr);
  if (!b->space) {
    ReportMemoryError(-1, -1);
    return -1;
  }
  if (build) BuildBlockDecals(window, object, decals, b);
  return 0;
}

}  // namespace

void InitDecalRecord(DecalRecord* decal) {
  TextureMapping m;
  InitTextureMapping(&m);
  *decal = DecalRecord{};
  StoreDecalPlacement(m, decal);
  decal->flags = static_cast<std::int32_t>(m.flags | kDecalCentreAcross | kDecalCentreUp | kDecalLimited |
                                           kDecalHasColour | kDecalHasReflectance | kDecalVisible);
  std::memcpy(decal->name, m.name, sizeof decal->name);
  decal->kind = kMappingFlat;
  decal->style = 0;
  decal->horizontalRepeat = decal->verticalRepeat = 1;
}

void DecalAsMapping(const DecalRecord& d, TextureMapping* m) {
  *m = TextureMapping{};
  m->flags = d.flags;
  std::memcpy(m->name, d.name, sizeof m->name);
  m->kind = d.kind;
  std::memcpy(m->origin, d.origin, sizeof m->origin);
  std::memcpy(m->rotation, d.rotation, sizeof m->rotation);
  m->uSize = d.uSize, m->vSize = d.vSize;
  m->uTiles = d.uTiles, m->vTiles = d.vTiles;
  m->solidSize = d.solidSize;
}

void StoreDecalPlacement(const TextureMapping& m, DecalRecord* d) {
  std::memcpy(d->origin, m.origin, sizeof d->origin);
  std::memcpy(d->rotation, m.rotation, sizeof d->rotation);
  d->uSize = m.uSize, d->vSize = m.vSize;
  d->uTiles = m.uTiles, d->vTiles = m.vTiles;
  d->solidSize = m.solidSize;
}

void ClearKernelDecal(KernelDecal* kd) {
  kd->flags = 0;
  kd->state = nullptr;
  kd->placement = nullptr;
  kd->colour = kd->reflectance = kd->transparency = kd->displacement = kd->space = KernelDecalShader{};
  kd->shading.opacity = 0;
  kd->shading.context[0] = kd->shading.context[1] = kd->shading.context[2] = kd->shading.context[3] = 0;
}

void FreeKernelDecal(KernelDecal* kd) {
  if (kd->state) LiDeleteState(static_cast<LiState*>(kd->state));
  if (kd->placement) LiDeleteTextureSpace(static_cast<LiTextureSpace*>(kd->placement));
  ClearKernelDecal(kd);
}

DecalStyleMap SetDecalStyleMap(DecalStyleMap map) {
  const DecalStyleMap before = gDecalStyleMapNow;
  gDecalStyleMapNow = map;
  return before;
}

std::int16_t DecalStyleIndex(std::int16_t window, const DecalRecord* decal) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return -1;
  std::int32_t colour = decal->style + 1;
  if (gDecalStyleMapNow.map)
    colour = decal->style >= 0 && decal->style < gDecalStyleMapNow.count ? gDecalStyleMapNow.map[decal->style] : 0;
  return StyleForColour(gWindowRecords[window], colour);
}

void BuildKernelDecal(std::int16_t window, const ObjectRecord* object, const DecalRecord* decal, KernelDecal* kd) {
  std::uint32_t flags = static_cast<std::uint32_t>(decal->flags);
  const bool centredFinite = !(flags & kDecalNoLimitAcross) && (flags & kDecalCentreAcross);
  float range[4] = {0, 0, 0, 0};
  if (!(flags & kDecalNoLimitAcross)) {
    const double n = decal->horizontalRepeat;
    if (flags & kDecalCentreAcross) {
      range[0] = static_cast<float>(-std::floor(n * 0.5));
      range[1] = static_cast<float>(std::ceil(n * 0.5));
      if (decal->horizontalRepeat % 2 == 0) flags &= ~kDecalCentreAcross;
    } else {
      range[1] = static_cast<float>(n);
    }
  }
  if (!(flags & kDecalNoLimitUp)) {
    const double m = decal->verticalRepeat;
    if (flags & kDecalCentreUp) {
      range[2] = static_cast<float>(-std::ceil(m * 0.5));
      range[3] = static_cast<float>(std::floor(m * 0.5));
      if (decal->verticalRepeat % 2 == 0) flags &= ~kDecalCentreUp;
    } else {
      range[2] = static_cast<float>(-m);
    }
  }
  kd->flags = static_cast<std::uint32_t>(decal->flags);
  if (kd->placement) LiDeleteTextureSpace(static_cast<LiTextureSpace*>(kd->placement));
  TextureMapping placement;
  DecalAsMapping(*decal, &placement);
  LiTextureSpace* space = BuildTextureSpace(&placement, nullptr);
  kd->placement = space;
  std::int32_t alignment = 0;
  if (flags & kDecalCentreAcross) alignment += 1;
  if (flags & kDecalCentreUp) alignment += 2;
  if (!centredFinite) alignment += 4;
  if (flags & kDecalFlip) {
    alignment += 8;
    std::swap(range[0], range[2]);
    std::swap(range[1], range[3]);
    const std::uint32_t across = kd->flags & kDecalNoLimitAcross, up = kd->flags & kDecalNoLimitUp;
    kd->flags &= ~(kDecalNoLimitAcross | kDecalNoLimitUp);
    if (across) kd->flags |= kDecalNoLimitUp;
    if (up) kd->flags |= kDecalNoLimitAcross;
  }
  std::memcpy(kd->tileRange, range, sizeof range);
  kd->space = KernelDecalShader{};
  if (space) {
    LiSetTextureSpaceParameter(space, "alignment", &alignment);
    if (decal->kind == kMappingParametric && IsUniformControlledMesh(object))
      SetParametricSpaceRange(object, &placement, space);
    if (space->component) {
      kd->space.evaluate = space->component->evaluate_full;
      kd->space.prepare = space->component->prepare;
    }
    kd->space.block = space->parameters;
  }
  // The style: one the list has, else the list's current style.
  SurfaceStyle* style = nullptr;
  const std::int16_t index = DecalStyleIndex(window, decal);
  if (index >= 0 && gWindowRecords[window].surfaceStyles) style = StyleAt(gWindowRecords[window].surfaceStyles, index);
  if (kd->state) LiDeleteState(static_cast<LiState*>(kd->state));
  kd->state = nullptr;
  kd->colour = kd->reflectance = kd->transparency = kd->displacement = KernelDecalShader{};
  LiState* state = style ? LiCreateState() : nullptr;
  if (!state) {
    kd->flags &= ~(kDecalHasColour | kDecalHasReflectance | kDecalHasTransparency | kDecalHasDisplacement);
    return;
  }
  kd->state = state;
  void* blocks[4] = {};
  ApplySurfaceStyleToState(style, state, 0, &blocks[0], &blocks[1], &blocks[2], &blocks[3]);
  BindDecalShader(&kd->colour, style->colour, blocks[0]);
  BindDecalShader(&kd->reflectance, style->reflectance, blocks[1]);
  BindDecalShader(&kd->transparency, style->transparency, blocks[2]);
  BindDecalShader(&kd->displacement, style->displacement, blocks[3]);
  if (!kd->colour.evaluate) kd->flags &= ~kDecalHasColour;
  if (!kd->reflectance.evaluate) kd->flags &= ~kDecalHasReflectance;
  if (!kd->transparency.evaluate) kd->flags &= ~kDecalHasTransparency;
  if (!kd->displacement.evaluate) kd->flags &= ~kDecalHasDisplacement;
}

std::int16_t AddDecalBlock(std::int16_t window, const ObjectRecord* object, const DecalList* decals,
                           TextureSpaceEntry* entry, std::int32_t mask, const TextureMapping* mapping) {
  return AddBlock(window, object, decals, entry, mask, mapping, true);
}

std::int16_t AttachDecalsToTextureSpaces(std::int16_t window, TextureSpaceEntry* entries, std::int32_t count,
                                         const ObjectRecord* object, std::int32_t key, std::int32_t instanceKey,
                                         const std::int32_t* faceMasks, const DecalList* list) {
  DecalList own;
  if (!list) {
    if (GetObjectDecals(object, object->ring, &own) != 0 || own.count <= 0) return -1;
    list = &own;
  }
  for (std::int32_t k = 0; k < count; ++k) {
    TextureSpaceEntry* e = &entries[k];
    if (e->object != key || e->instanceKey != instanceKey) continue;
    TextureMapping mapping;
    if (InstanceTakesInstanceColour(object)) {
      if (GetTextureMapping(object, object->ring, &mapping) != 0) return -1;
      if (AddBlock(window, object, list, e, -1, &mapping, false)) return -1;
      continue;
    }
    if (object->lastFace < 0) continue;
    const bool group = e->face >= 0 && e->face <= object->lastFace &&
                       GetTextureMapping(object, object->faces[e->face].ring, &mapping) == 0;
    if (!group && GetTextureMapping(object, object->ring, &mapping) != 0) return -1;
    for (std::int32_t f = 0; f <= object->lastFace; ++f) {
      TextureMapping own;
      const bool grouped = GetTextureMapping(object, object->faces[f].ring, &own) == 0;
      // A group's entry serves its faces; the object's entry the faces of no group.
      if (group ? !grouped || std::strncmp(own.name, mapping.name, kMappingNameSize) != 0 : grouped) continue;
      const std::int32_t set = faceMasks ? faceMasks[f] : DecalSetOfFace(object, f, list->count);
      if (set == 0) continue;
      if (AddBlock(window, object, list, e, set, &mapping, false)) return -1;
    }
  }
  for (std::int32_t k = 0; k < count; ++k) {
    TextureSpaceEntry* e = &entries[k];
    if (e->object != key || e->instanceKey != instanceKey) continue;
    for (std::int32_t i = 0; e->decalBlocks && i <= e->decalLast; ++i) {
      DecalBlock* b = &e->decalBlocks[i];
      if (!b->space) continue;
      BuildBlockDecals(window, object, list, b);
      if (b->count <= 0) continue;
      if (!b->handle) b->handle = LiNewHandle(b->decals, static_cast<long>(sizeof b->decals));
      LiSetTextureSpaceParameter(b->space, "decal count", &b->count);
      LiSetTextureSpaceParameter(b->space, "decals", &b->handle);
    }
  }
  return 0;
}

void FreeDecalBlocks(TextureSpaceEntry* entries, std::int32_t count) {
  if (!entries) return;
  for (std::int32_t i = 0; i < count; ++i) {
    TextureSpaceEntry& e = entries[i];
    if (!e.decalBlocks) continue;
    for (std::int32_t b = 0; b <= e.decalLast && b < e.decalCapacity; ++b) {
      DecalBlock& block = e.decalBlocks[b];
      if (!block.space) continue;
      LiDeleteTextureSpace(block.space);
      for (KernelDecal& kd : block.decals)
        if (kd.placement || kd.state) FreeKernelDecal(&kd);
      if (block.handle) LiFreeHandle(block.handle);
    }
    DisposePtr(reinterpret_cast<Ptr>(e.decalBlocks));
    e.decalBlocks = nullptr;
    e.decalLast = -1;
    e.decalCapacity = 0;
  }
}

std::int32_t DecalSetOfFace(const ObjectRecord* object, std::int32_t face, std::int16_t count) {
  const std::uint32_t all = count >= kMaxDecals ? 0xFFFFFFFFu : (count <= 0 ? 0u : (1u << count) - 1);
  const auto set = ~static_cast<std::uint32_t>(GetFaceAttributeLong(object, face, kTagFaceDecal, 0)) & all;
  return set == 0xFFFFFFFFu ? -1 : static_cast<std::int32_t>(set);
}

const DecalBlock* FindDecalBlock(const TextureSpaceEntry& e, std::int32_t mask) {
  for (std::int32_t i = 0; e.decalBlocks && i <= e.decalLast; ++i)
    if (e.decalBlocks[i].mask == mask && e.decalBlocks[i].space) return &e.decalBlocks[i];
  return nullptr;
}

void FitDecalTilesToObject(DecalRecord* decal, const double box[6], const Matrix4* matrix) {
  if (decal->kind == kMappingSpherical) {
    decal->uTiles = DecalTiles(kDecalTwoPi, decal->uSize, decal->uTiles);
    decal->vTiles = DecalTiles(kDecalTwoPi, decal->vSize, decal->vTiles);
    return;
  }
  if (decal->kind != kMappingFlat && decal->kind != kMappingCylindrical) return;
  TextureMapping m;
  DecalAsMapping(*decal, &m);
  double uLo = 1e308, uHi = -1e308, vLo = 1e308, vHi = -1e308;
  for (int c = 0; c < 8; ++c) {
    const ModelPoint p{box[(c & 1) ? 3 : 0], box[(c & 2) ? 4 : 1], box[(c & 4) ? 5 : 2]};
    double u = 0, v = 0;
    MapPointToTexture(&m, matrix, 0, &p, &u, &v);
    uLo = std::min(uLo, u), uHi = std::max(uHi, u);
    vLo = std::min(vLo, v), vHi = std::max(vHi, v);
  }
  const double across = decal->kind == kMappingFlat ? uHi - uLo : kDecalTwoPi;
  decal->uTiles = DecalTiles(across, decal->uSize, decal->uTiles);
  decal->vTiles = DecalTiles(vHi - vLo, decal->vSize, decal->vTiles);
}

std::int16_t TransformObjectDecals(ObjectRecord* object, const Matrix4* matrix) {
  DecalList list;
  if (!object || GetObjectDecals(object, object->ring, &list) != 0) return 0;
  std::int16_t follows = 0;
  for (std::int16_t i = 0; i < list.count; ++i) {
    DecalRecord& d = list.decals[i];
    if (d.kind == kMappingParametric) continue;
    TextureMapping m;
    DecalAsMapping(d, &m);
    TransformMappingFrame(&m, matrix);
    StoreDecalPlacement(m, &d);
    if (d.flags & kDecalScaleWithObject) follows = 1;
  }
  SetObjectDecals(object, &object->ring, &list);
  return follows;
}

std::int16_t ScaleDecalsWithObject(std::int16_t window, ObjectRecord* object, const double scale[3], bool all,
                                   bool uniform) {
  DecalList list;
  if (const std::int16_t err = GetObjectDecals(object, object->ring, &list)) return err;
  double box[6];
  if (!uniform) ObjectBoundingBox(window, object, box);
  for (std::int16_t i = 0; i < list.count; ++i) {
    DecalRecord& d = list.decals[i];
    if (!all && !(d.flags & kDecalScaleWithObject)) continue;
    if (uniform) {
      ScaleDecalSizes(&d, scale[0] >= 1e-6 ? scale[0] : 1.0);
      continue;
    }
    if (!DecalKeepsTiles(d)) continue;
    const double oldU = d.uTiles, oldV = d.vTiles;
    TextureMapping m;
    DecalAsMapping(d, &m);
    Matrix4 inverse;
    BuildMappingFrame(&m, &inverse, nullptr, true);
    FitDecalTilesToObject(&d, box, &inverse);
    const double ru = std::fabs(oldU) <= 1e-6 ? 1.0 : d.uTiles / oldU;
    const double rv = std::fabs(oldV) <= 1e-6 ? 1.0 : d.vTiles / oldV;
    d.uTiles = oldU, d.vTiles = oldV;
    d.uSize *= ru;
    d.vSize *= rv;
  }
  return SetObjectDecals(object, &object->ring, &list);
}

std::int16_t LoadDecalsForEditing(const ObjectRecord* object) {
  if (GetObjectDecals(object, object->ring, &gEditDecals) != 0) {
    gEditDecals.count = 0;
    for (DecalRecord& d : gEditDecals.decals) InitDecalRecord(&d);
    gCurrentDecal = -1;
  } else {
    gCurrentDecal = gEditDecals.count > 0 ? 0 : -1;
  }
  const std::int32_t faces = object->lastFace + 1;
  if (faces <= 0) return 0;
  try {
    gDecalFaceMasks.assign(static_cast<std::size_t>(faces), 0);
    if (gFaceGroupTable.size() < static_cast<std::size_t>(faces)) gFaceGroupTable.assign(faces, -2);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(-1, faces);
    return -1;
  }
  for (std::int32_t f = 0; f < faces; ++f) gDecalFaceMasks[f] = ~GetFaceAttributeLong(object, f, kTagFaceDecal, 0);
  return 0;
}

void RunDecalTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  WindowRecord& w = gWindowRecords[window];
  PickList* list = w.pickList;
  if (!list) return;
  bool pickedHere = false;
  if (list->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, gCurrentPickLevel == kPickGroup ? kPickGroup : kPickObject, &local, 0);
    pickedHere = true;
    if (list->last < 0) return;
  }
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.kind == kPickGroup) continue;
    const bool object = IsObjectPick(e.kind) && w.project.lastObject && e.object >= 0 &&
                        e.object <= *w.project.lastObject && ObjectSlotInUse(&w.project.objects[e.object]);
    std::int16_t bad = 0;
    if (!object)
      bad = kDecalToolInappropriate;
    else if (w.project.objects[e.object].symbol && (w.project.objects[e.object].symbol->flags & kInstanceColorMask))
      bad = kDecalToolSymbolColours;
    if (bad) {
      ShowError(kRenderWarningList, bad);
      if (pickedHere) ClearPickList(window, list, 1);
      return;
    }
  }
  std::int32_t steps = 0;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry e = list->entries[i];
    if (!IsObjectPick(e.kind)) continue;
    gTextureMapObject = e.object;
    gTextureDialogObject = &w.project.objects[e.object];
    RecordUndoStep(window, kStepObjectChanged, e.object);
    if (RunDialog(kDecalsDialog) != 1) {
      // Cancel leaves the object as it was: its step goes.
      DiscardLastUndoStep(window);
      break;
    }
    ++steps;
    RedrawObjectInViews(window, e.object, 4);
  }
  if (steps > 1) RecordUndoStep(window, kStepCompound, steps);
  if (pickedHere) ClearPickList(window, list, 1);
}
