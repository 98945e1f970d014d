/*
 * Builds the decal data that the shading kernel reads, as blocks held by texture-space entries,
 * one block for each distinct set of decals. AttachDecalsToTextureSpaces first lets AddBlock
 * create the blocks with their underlying texture spaces, then fills each block through
 * BuildKernelDecal and hands the count and decals to its space. A set is a bit mask over the decal
 * list, and FindDecalBlock later finds the block by that mask. Styles are resolved through a map
 * shared by these functions, so SetDecalStyleMap has to be called for an instance level before its
 * decals are built.
 */
#include "render/decalblocks.h"

#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "kernel/shaderlib.h"
#include "kernel/shading.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "model/shaderlayer.h"
#include "materials/styles.h"
#include "model/attributes.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "render/kernelstart.h"
#include "render/modelgeometry.h"
#include "render/scenecache.h"
#include "render/texturespaces.h"
#include "render/stylestates.h"
#include "symbols/instancedisplay.h"
#include "toolbox/memory.h"

namespace {

// The style map of the instance level whose members are being built.
DecalStyleMap gDecalStyleMapNow;

constexpr std::int32_t kDecalBlockChunk = 3;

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
  // decalLast is the last used index, -1 when empty, so one more block needs decalLast + 2 slots:
  // with last 2 and capacity 3 the array grows to 6.
  if (e->decalLast + 2 <= e->decalCapacity) return true;
  const std::int32_t capacity = e->decalCapacity + kDecalBlockChunk;
  auto* grown = reinterpret_cast<DecalBlock*>(NewPtrClear(static_cast<std::uint32_t>(sizeof(DecalBlock) * capacity)));
  if (!grown) {
    ReportMemoryError(-1, e->decalLast);
    return false;
  }
  if (e->decalBlocks) {
    // The blocks move bit by bit and take their spaces and handles with them, so the old array is
    // disposed without freeing those.
    std::memcpy(grown, e->decalBlocks, sizeof(DecalBlock) * static_cast<std::size_t>(e->decalLast + 1));
    DisposePtr(reinterpret_cast<Ptr>(e->decalBlocks));
  }
  e->decalBlocks = grown;
  e->decalCapacity = capacity;
  return true;
}

// Packs the chosen decals together: mask 5 puts list decals 0 and 2 in slots 0 and 1 and sets the
// count to 2. Slots must be zeroed or built before, as BuildKernelDecal deletes what they hold.
void BuildBlockDecals(std::int16_t window, const ObjectRecord* object, const DecalList* decals, DecalBlock* b) {
  std::int32_t n = 0;
  for (std::int16_t i = 0; i < decals->count && i < kMaxDecals; ++i)
    if (b->mask & (1u << i)) BuildKernelDecal(window, object, &decals->decals[i], &b->decals[n++]);
  b->count = n;
}

// Returns 0 also when a block for the mask is already there, so faces with the same set share one;
// -1 follows a memory alert.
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

// Frees nothing, so it suits fresh storage; a decal that owns a state or placement needs
// FreeKernelDecal instead.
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
  // Colours count from 1 where decal styles count from 0: style 4 gives colour 5. With a map in
  // force the map supplies the colour, and a style outside it gives 0.
  std::int32_t colour = decal->style + 1;
  if (gDecalStyleMapNow.map)
    colour = decal->style >= 0 && decal->style < gDecalStyleMapNow.count ? gDecalStyleMapNow.map[decal->style] : 0;
  return StyleForColour(gWindowRecords[window], colour);
}

void BuildKernelDecal(std::int16_t window, const ObjectRecord* object, const DecalRecord* decal, KernelDecal* kd) {
  std::uint32_t flags = static_cast<std::uint32_t>(decal->flags);
  // Taken before an even count clears kDecalCentreAcross below, because the alignment still needs
  // to know the decal was centred and limited.
  const bool centredFinite = !(flags & kDecalNoLimitAcross) && (flags & kDecalCentreAcross);
  float range[4] = {0, 0, 0, 0};
  if (!(flags & kDecalNoLimitAcross)) {
    const double n = decal->horizontalRepeat;
    if (flags & kDecalCentreAcross) {
      // Three centred tiles span -1 to 2 and keep the centre flag; four span -2 to 2 and drop it,
      // as the middle then falls between two tiles.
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
      // The vertical range runs the other way: three centred tiles span -2 to 1, and three
      // uncentred ones -3 to 0.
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
  // Values 1 and 2 stand for centring across and up, 4 for a decal not both centred and limited
  // across, 8 for a flip. Three centred tiles across with an uncentred up direction give 1; four
  // give 0.
  std::int32_t alignment = 0;
  if (flags & kDecalCentreAcross) alignment += 1;
  if (flags & kDecalCentreUp) alignment += 2;
  if (!centredFinite) alignment += 4;
  // A flip exchanges the two axes, so the ranges and the no-limit flags must be exchanged
  // together: 3 across with no limit up turns {0, 3, 0, 0} into {0, 0, 0, 3} with no limit across.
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
  // Cleared before the early return, so that no shader keeps a block from the state just deleted.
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
  // A part's flag survives only with an evaluate function behind it, so a set flag means a
  // callable shader.
  if (!kd->colour.evaluate) kd->flags &= ~kDecalHasColour;
  if (!kd->reflectance.evaluate) kd->flags &= ~kDecalHasReflectance;
  if (!kd->transparency.evaluate) kd->flags &= ~kDecalHasTransparency;
  if (!kd->displacement.evaluate) kd->flags &= ~kDecalHasDisplacement;
}

std::int16_t AddDecalBlock(std::int16_t window, const ObjectRecord* object, const DecalList* decals,
                           TextureSpaceEntry* entry, std::int32_t mask, const TextureMapping* mapping) {
  return AddBlock(window, object, decals, entry, mask, mapping, true);
}

// Without faceMasks each face's set comes from its attribute; a given array needs an element for
// each face up to lastFace. After -1 the blocks added so far stay in the entries until
// FreeDecalBlocks.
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
      // Mask -1 selects the whole list, so such an instance gets one block for everything.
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
  // Decals are built only after the entries have all their blocks, when the arrays no longer move.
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
      // Looks at every slot rather than the first count, so nothing built earlier is missed.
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

// A set bit in the attribute excludes that decal, so a face without the attribute gets them all.
// With 3 decals and a stored 2, the set is ~2 & 7 = 5.
std::int32_t DecalSetOfFace(const ObjectRecord* object, std::int32_t face, std::int16_t count) {
  const std::uint32_t all = count >= kMaxDecals ? 0xFFFFFFFFu : (count <= 0 ? 0u : (1u << count) - 1);
  const auto set = ~static_cast<std::uint32_t>(GetFaceAttributeLong(object, face, kTagFaceDecal, 0)) & all;
  // All bits set becomes -1, the same mask that whole instances use.
  return set == 0xFFFFFFFFu ? -1 : static_cast<std::int32_t>(set);
}

// Wants the very same mask, not a subset. The pointer is good until the entry's block array next
// grows or is freed.
const DecalBlock* FindDecalBlock(const TextureSpaceEntry& e, std::int32_t mask) {
  for (std::int32_t i = 0; e.decalBlocks && i <= e.decalLast; ++i)
    if (e.decalBlocks[i].mask == mask && e.decalBlocks[i].space) return &e.decalBlocks[i];
  return nullptr;
}
