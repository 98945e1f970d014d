/*
 * Chooses which objects of a window take part in a render, in which colours and styles, and turns
 * symbol instances into kernel primitives. Layer and ghost tests pick the objects; colour numbers
 * are then mapped through an instance's override or map and resolved to a style, state or texture
 * space. Instances are always reached through the instance walk, and the walks that count, collect
 * or convert members must agree on decomposition and numbering. Finished primitives pass to the
 * scene's primitive cache, which owns them and clears the scene bounds when its contents change.
 * Failures are mostly reported through the shared error latch.
 */
#include "render/modelgeometry.h"

#include <algorithm>
#include <cstring>

#include "base/errorlatch.h"
#include "base/errors.h"
#include "display/modes.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/styles.h"
#include "model/attributes.h"
#include "model/cmesh.h"
#include "model/colors.h"
#include "model/compaction.h"
#include "model/copyname.h"
#include "model/layers.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/toolsettings.h"
#include "model/windows.h"
#include "render/facepolygons.h"
#include "render/hooks.h"
#include "render/scenecache.h"
#include "solids/triangulate.h"
#include "symbols/instances.h"
#include "symbols/instancewalk.h"
#include "toolbox/memory.h"
#include "views/viewstate.h"

namespace {

// The least number of entries the primitive list grows by; once half the capacity exceeds 50, that
// half is used instead.
constexpr std::int32_t kCacheChunk = 50;
constexpr std::int16_t kRenderingError = 4;  // R.4

// The last... fields are indices, so 0 already means one element. Text and symbol instances pass
// without any faces of their own.
bool HasGeometry(const ObjectRecord& o) {
  return (o.lastFace >= 0 && o.lastOutline >= 0 && o.lastSegment >= 0 && o.lastPoint >= 0) || o.text || o.symbol;
}

// A window without a layer list shows everything, and the active layer is visible whatever its
// flags say, even when ghosted. A layer number outside the list is hidden.
bool LayerVisible(const WindowRecord& w, std::int16_t layer) {
  const LayerList* list = w.layers;
  if (!list || !list->layers) return true;
  if (layer == list->activeLayer) return true;
  if (layer < 0 || layer > list->lastLayer) return false;
  const std::int16_t flags = list->layers[layer].flags;
  // Flags with the sign bit set count as hidden before any other bit is looked at.
  return flags >= 0 && (flags & kLayerVisible) && !(flags & kLayerGhosted);
}

std::int16_t ObjectFlags(const ObjectRecord& o) { return GetObjectAttributeShort(&o, kTagObjectFlags); }

// The number of sides of an outline, 0 when its ring is broken.
std::int32_t OutlineSides(const ObjectRecord& o, std::int32_t outline) {
  if (outline < 0 || outline > o.lastOutline) return 0;
  const std::int32_t first = o.outlines[outline].firstSegment;
  std::int32_t s = first, n = 0;
  do {
    if (s < 0 || s > o.lastSegment) return 0;
    ++n;
    // The step limit in the loop condition ends a chain that runs into a loop not containing the
    // first segment. With 4 segments it stops after 5 steps, s differs from first, and the result
    // is 0.
    s = o.segments[s].next;
  } while (s != first && n <= o.lastSegment + 1);
  return s == first ? n : 0;
}

// The index counts from 0, while colour numbers count from 1, so callers pass the number less one.
// Callers use this as the guard before StyleAt, which is then only given an index inside the list.
bool StyleIsLive(const NamedList* styles, std::int32_t index) {
  if (!styles || !styles->items || index < 0 || index > styles->lastIndex) return false;
  const auto* style = reinterpret_cast<const SurfaceStyle*>(NamedItemAt(styles, static_cast<std::int16_t>(index)));
  return !(style->flags & kStyleFreeSlot);
}

bool SeeThrough(const WindowRecord& w, std::int32_t colourNumber) {
  // A number that names no live style is not see-through.
  if (!StyleIsLive(w.surfaceStyles, colourNumber - 1)) return false;
  const SurfaceStyle* s = StyleAt(w.surfaceStyles, static_cast<std::int16_t>(colourNumber - 1));
  // Two kinds of reflectance count as see-through even when the style has no transparency of its
  // own.
  return s->transparency.kind != 0 || s->reflectance.kind == 7 || s->reflectance.kind == 6;
}

// Any colour mode other than 240 is itself the number of colours; 240 means that the number stands
// in colorCount.
std::int16_t PaletteCount(const WindowColorTable* table) {
  if (!table) return 0;
  return table->colorMode == 240 ? table->colorCount : table->colorMode;
}

}  // namespace

// Visits the start point of each segment, ring by ring, so a closed outline gives each corner once
// and holes are included. The face index is not checked here and must be valid.
void ForEachFaceOutlinePoint(const ObjectRecord& o, std::int32_t face, std::int16_t slot, bool oblique,
                             const std::function<void(const ModelPoint&)>& visit) {
  const std::int32_t first = o.faces[face].firstOutline;
  std::int32_t k = first;
  // The counters bound both loops by the number of outlines and segments, so a damaged chain that
  // never returns to its start still ends.
  for (std::int32_t outlines = 0; k >= 0 && k <= o.lastOutline && outlines <= o.lastOutline; ++outlines) {
    const std::int32_t start = o.outlines[k].firstSegment;
    std::int32_t s = start;
    for (std::int32_t steps = 0; s >= 0 && s <= o.lastSegment && steps <= o.lastSegment; ++steps) {
      const std::int32_t p = o.segments[s].startPoint;
      if (p >= 0 && p <= o.lastPoint) {
        ModelPoint q = o.points[p];
        // Only the local copy is projected; the object's own points stay in model coordinates.
        if (oblique) ProjectToView(slot, &q);
        visit(q);
      }
      s = o.segments[s].next;
      if (s == start) break;
    }
    k = o.outlines[k].next;
    if (k == first) break;
  }
}

bool ObjectTakesPart(const WindowRecord& w, const ObjectRecord& o) {
  if (!HasGeometry(o)) return false;
  if (ObjectFlags(o) & kObjectGhosted) return false;
  if (LayerVisible(w, o.layer)) return true;
  // An instance with this flag takes part even when its own layer is hidden. The walks that count
  // and convert its members still test a layer for each of them.
  return o.symbol && (o.symbol->flags & 0x4);
}

// Falls back in order: the style the colour names, the list's current style, the first live one,
// then -1. Colour 5 asks for index 4; if that slot is free, the current style is used.
std::int16_t StyleForColour(const WindowRecord& w, std::int32_t colourNumber) {
  const NamedList* styles = w.surfaceStyles;
  if (StyleIsLive(styles, colourNumber - 1)) return static_cast<std::int16_t>(colourNumber - 1);
  if (!styles || !styles->items) return -1;
  if (StyleIsLive(styles, styles->currentItem)) return styles->currentItem;
  for (std::int16_t i = 0; i <= styles->lastIndex; ++i)
    if (StyleIsLive(styles, i)) return i;
  return -1;
}

// In render mode 3 states are found by palette colour, otherwise by style, where the transparent
// argument plays no part. A missing state sets the error latch and gives null, so the caller must
// be ready for both.
LiState* StateForColour(const WindowRecord& w, std::int32_t colourNumber, bool transparent) {
  const RenderSceneCache* c = w.renderScene;
  LiState* state = nullptr;
  if (c && w.renderSettings.renderMode == 3) {
    const std::int16_t n = static_cast<std::int16_t>(PaletteCount(w.colorTable));
    std::int32_t index = colourNumber - 1 >= 0 && colourNumber - 1 < n ? colourNumber - 1 : 0;
    // The palette states lie in two halves, opaque first. With 256 colours, colour 10 has index 9,
    // and its transparent state is at 9 + 256 = 265. A colour outside the palette uses the first
    // entry of its half.
    if (transparent) index += n;
    if (c->paletteStates && index <= c->paletteStatesLast) state = c->paletteStates[index];
  } else if (c) {
    const std::int16_t style = StyleForColour(w, colourNumber);
    if (style >= 0 && c->styleStates && style <= c->styleStatesLast) state = c->styleStates[style];
  }
  if (!state) RenderErrorLatch(kLatchSet, kRenderingError, 1);
  return state;
}

// Unlike StateForColour, a null result here is an ordinary answer and does not touch the error
// latch.
LiTextureSpace* SpaceForColour(const WindowRecord& w, std::int32_t colourNumber) {
  const RenderSceneCache* c = w.renderScene;
  const std::int16_t style = StyleForColour(w, colourNumber);
  if (!c || style < 0 || !c->styleSpaces || style > c->styleSpacesLast) return nullptr;
  return c->styleSpaces[style];
}

// Adds to the totals and raises the maxima without clearing them, so the caller must set all of
// them beforehand; several ranges can then be summed.
std::int16_t CountRenderableObjects(std::int16_t slot, std::int16_t rebuildAll, std::int32_t first,
                                    std::int32_t count, std::int32_t* largestFace, std::int32_t* largestObject,
                                    std::int32_t* faceTotal, std::int32_t* objects, std::int32_t* vertexTotal) {
  const WindowRecord& w = gWindowRecords[slot];
  const bool decompose = w.renderSettings.renderMode == 5 ? (w.environment && (w.environment->flags & 0x1))
                                                          : (w.shadedSettings.flags & 0x10) != 0;
  auto countOne = [&](const ObjectRecord& o, bool convert, bool decomposeHere) {
    ++*objects;
    *faceTotal += o.lastFace + 1;
    // An object that needs no new conversion still counts as an object with faces, but adds
    // nothing to the maxima or the vertex total.
    if (!convert) return;
    const bool holes = MarkFacesWithHoles(&o, nullptr) != 0;
    std::int64_t sum = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      std::int64_t v = 0, outlines = 0;
      const std::int32_t start = o.faces[f].firstOutline;
      std::int32_t k = start;
      do {
        if (k < 0 || k > o.lastOutline) break;
        // Each outline adds its sides plus 2, so a square face with a square hole reaches 6 + 6 =
        // 12.
        v += OutlineSides(o, k) - 1 + 3;
        ++outlines;
        k = o.outlines[k].next;
      } while (k != start && outlines <= o.lastOutline);
      if (v > *largestFace) *largestFace = static_cast<std::int32_t>(v);
      // Takes off one for each outline and one for the face: the square with a square hole gives
      // 12 - 2 - 1 = 9, and a plain square 6 - 1 - 1 = 4.
      sum += v - outlines - 1;
    }
    // When nothing will be cut, the object counts one per face instead.
    if (!(decomposeHere || holes)) sum = o.lastFace + 1;
    // A face without a readable outline contributes -1, so an object made of such faces could come
    // out negative.
    if (sum < 0) sum = 0;
    if (sum > *largestObject) *largestObject = static_cast<std::int32_t>(sum);
    *vertexTotal += static_cast<std::int32_t>(sum);
  };
  for (std::int32_t i = first; i < first + count; ++i) {
    const ObjectRecord& o = w.project.objects[i];
    if (!ObjectTakesPart(w, o)) continue;
    // The high byte of the change word is nonzero for an object whose primitives must be made
    // again.
    const bool convert = rebuildAll || (o.changeWord >> 8 & 0xFF) != 0;
    if (o.symbol) {
      // The members count with the instance's settings; a definition that cannot be found counts nothing.
      const bool holes = InstanceHasFacesWithHoles(slot, &o) != 0;
      const bool definitionLayers = InstanceShowsDefinitionLayers(o.symbol);
      InstanceWalkOptions options;
      options.load = 1;
      ObjectRecord outer = o;
      WalkInstanceObjects(slot, &outer, options, [&](const InstanceWalkItem& item) -> std::int16_t {
        // A member counts when the layer it is shown on is visible, as the render takes it.
        const std::int16_t layer =
            definitionLayers ? MapDefinitionLayer(slot, o.layer, 1, item.level, item.object->layer) : o.layer;
        // One member with a hole makes the whole instance count as decomposed, the same rule as in
        // InstanceRendersDecomposed.
        if (LayerVisible(w, layer)) countOne(*item.object, convert, decompose || holes);
        return 0;
      });
      continue;
    }
    countOne(o, convert, decompose);
  }
  return 0;
}

// Fills copy with the triangulated object and returns 0, or sets the error latch and returns -1.
// If faceMap is given, it receives for each face of the copy the index of its source face.
std::int16_t DecomposeForRender(std::int16_t slot, const ObjectRecord* object, ObjectRecord* copy,
                                std::int16_t optionBits, const std::uint8_t* mask, std::vector<std::int32_t>* faceMap) {
  ObjectRecord* result = nullptr;
  // Faces are cut by the fixed planarity tolerance, whatever the Triangulate options say.
  const std::uint8_t strict = gTriangulateStrictPlanarity;
  gTriangulateStrictPlanarity = 0;
  const std::int16_t cut =
      TriangulateFaces(slot, object, 0, &result, -1, 0, 0, 1, static_cast<std::uint8_t>(optionBits), nullptr, mask);
  // Put back before the result is tested, so that the global setting is restored on failure too.
  gTriangulateStrictPlanarity = strict;
  if (cut != 0) {
    FreeScratchObject();
    RenderErrorLatch(kLatchSet, 1, 0);
    return -1;
  }
  // The pieces become one closed surface again: mates paired (open edges, smoothing),
  // and, when faces were cut, an edge of one piece split where another's corner lies on it.
  const bool sameCounts = result->lastFace == object->lastFace && result->lastOutline == object->lastOutline &&
                          result->lastSegment == object->lastSegment && result->lastPoint == object->lastPoint;
  // The counts were compared before this step, so they set the triangulator's direct output
  // against the source object.
  CompactObjectTopology(result);
  RelinkAllMateSegments(result);
  if (!sameCounts) {
    // Remembered to see whether the split added segments; only then are compaction and mate
    // linking needed a second time.
    const std::int32_t segments = result->lastSegment;
    if (SplitEdgesAtPoints(result) < 0) {
      FreeScratchObject();
      RenderErrorLatch(kLatchSet, 1, 0);
      return -1;
    }
    if (result->lastSegment != segments) {
      CompactObjectTopology(result);
      RelinkAllMateSegments(result);
    }
  }
  // Each face of the triangulation names in its first outline the face it came from;
  // the copy below starts its attributes afresh, so the names are taken first.
  if (faceMap) {
    faceMap->assign(static_cast<std::size_t>(result->lastFace + 1 > 0 ? result->lastFace + 1 : 0), 0);
    // Without option 0x40 the ring field is not read as a source face and the map stays all 0. It
    // is filled after the last compaction, so its indices match the faces being copied.
    for (std::int32_t f = 0; (optionBits & 0x40) && f <= result->lastFace; ++f) {
      const std::int32_t first = result->faces[f].firstOutline;
      // A source outside the original's faces becomes face 0, so the map can be used as an index
      // without another test as long as the object has faces.
      const std::int32_t source = first >= 0 && first <= result->lastOutline ? result->outlines[first].ring : 0;
      (*faceMap)[static_cast<std::size_t>(f)] = source < 0 || source > object->lastFace ? 0 : source;
    }
  }
  if (!CopyObject(result, copy)) {
    FreeScratchObject();
    RenderErrorLatch(kLatchSet, 1, 0);
    return -1;
  }
  return 0;
}

// With a primitive, replaces the entry of the same object, slot and member, or adds one. Without a
// primitive, deletes the entries of the object, or of all objects when object is -1. The primitive
// passed in belongs to the cache from here on, even when the call fails.
std::int16_t UpdateRenderPrimitiveCache(RenderSceneCache* c, std::int32_t object, std::int32_t face,
                                        std::int32_t slot, std::int32_t member, LiPrimitive* primitive,
                                        std::int16_t changeWord, std::int16_t rebuildAll) {
  std::int32_t firstFree = -1;
  // On a full rebuild, or when the change byte is 1, the new primitive is appended without a
  // search. Older entries for the same object must already be gone, or both would remain. Skipping
  // the search also avoids a pass through the list for each primitive.
  const bool search = !primitive || (!rebuildAll && (changeWord >> 8 & 0xFF) != 1);
  if (search) {
    for (std::int32_t i = 0; c->primitives && i <= c->primitivesLast; ++i) {
      RenderCacheEntry& e = c->primitives[i];
      if (e.object < 0) {
        if (firstFree < 0) firstFree = i;
        if (object != -1) continue;
      }
      // The face is not part of the key: a replacement may come from another face, which is why
      // the entry's face is stored again below.
      const bool match = (object == -1 || e.object == object) && (!primitive || (e.slot == slot && e.member == member));
      if (!match) continue;
      LiDeletePrimitive(e.primitive);
      e.primitive = nullptr;
      c->sceneBoundsValid = 0;
      if (primitive) {
        e.primitive = primitive;
        e.face = face;
        return RenderErrorLatch(kLatchFatal, 0, 0);
      }
      e.object = e.face = -1;
      if (firstFree < 0) firstFree = i;
    }
  }
  if (primitive) {
    if (firstFree < 0) {
      // An empty list grows to 50 entries, 50 to 100, and 200 to 300.
      if (c->primitivesLast + 1 >= c->primitivesCapacity) {
        // By half again at least: an object of a face per primitive would otherwise copy the list per chunk.
        const std::int64_t capacity =
            static_cast<std::int64_t>(c->primitivesCapacity) + std::max(kCacheChunk, c->primitivesCapacity / 2);
        auto* grown =
            reinterpret_cast<RenderCacheEntry*>(NewPtrClear(static_cast<std::int32_t>(capacity * sizeof(RenderCacheEntry))));
        if (!grown) {
          RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
          // Deleted here because the caller gives up its pointer whatever this returns.
          LiDeletePrimitive(primitive);
          return 1;
        }
        if (c->primitives) {
          std::memcpy(grown, c->primitives, static_cast<std::size_t>(c->primitivesCapacity) * sizeof(RenderCacheEntry));
          DisposePtr(reinterpret_cast<Ptr>(c->primitives));
        }
        c->primitives = grown;
        c->primitivesCapacity = static_cast<std::int32_t>(capacity);
      }
      firstFree = ++c->primitivesLast;
    }
    c->primitives[firstFree] = RenderCacheEntry{object, face, slot, member, primitive};
    c->sceneBoundsValid = 0;
  } else if (object == -1) {
    // Only the length is reset; the block and its capacity are kept for the next fill.
    c->primitivesLast = -1;
    c->sceneBoundsValid = 0;
  }
  return RenderErrorLatch(kLatchFatal, 0, 0);
}

// The override counts from 0 and wins over the map: override 6 renders as colour 7. Otherwise
// colour 3 is looked up in colourMap[2], and an entry below 1 leaves the colour as it was.
std::int32_t RenderColourOf(const RenderGeometryWalk& walk, std::int32_t colour) {
  if (walk.colourOverride >= 0) return walk.colourOverride + 1;
  if (walk.colourMap && colour >= 1 && colour <= walk.colourCount && walk.colourMap[colour - 1] >= 1)
    return walk.colourMap[colour - 1];
  return colour;
}

// Converts each visible member, as a curved mesh where allowed and as face polygons otherwise.
// With a scene the primitives go into its cache; without one they are moved to walk->kept, whose
// holder then owns them.
std::int16_t AddInstanceToKernel(RenderGeometryWalk* walk, RenderSceneCache* scene, const ObjectRecord* instance,
                                 std::int32_t topObject) {
  const WindowRecord& w = gWindowRecords[walk->slot];
  if (!instance->symbol) return 0;
  const bool decompose = InstanceRendersDecomposed(walk->slot, instance);
  const SymbolInstanceRecord* record = instance->symbol;
  // With the flag set, members keep their own or mapped colours. Otherwise all take the instance's
  // colour, stored less one because RenderColourOf adds it back.
  walk->colourOverride =
      (record->flags & kInstanceColorMask) ? std::int16_t{-1}
                                           : static_cast<std::int16_t>(GetObjectAttributeShort(instance, kTagColor) - 1);
  walk->member = -1;
  walk->instance = instance;
  const bool definitionLayers = InstanceShowsDefinitionLayers(record);
  // The walk moves each member into world coordinates and puts it back afterwards.
  InstanceWalkOptions options;
  options.load = 1;
  options.transform = true;
  options.decomposed = decompose;
  ObjectRecord outer = *instance;
  std::int16_t result = 0;
  std::vector<ModelPoint> controlScratch;
  const std::int16_t walked = WalkInstanceObjects(walk->slot, &outer, options, [&](const InstanceWalkItem& item) -> std::int16_t {
    // Counted before the layer test, so a hidden member keeps its number and the cache keys do not
    // shift when layers are switched.
    ++walk->member;
    ObjectRecord* member = item.object;
    const std::int16_t layer =
        definitionLayers ? MapDefinitionLayer(walk->slot, instance->layer, 1, item.level, member->layer) : instance->layer;
    if (!LayerVisible(w, layer)) return 0;
    walk->mirror = item.mirrored ? 1 : 0;
    walk->colourMap = item.level ? item.level->colorMap : nullptr;
    walk->colourCount = item.level ? item.level->colorCount : 0;
    walk->primitives.clear();
    walk->primitiveFaces.clear();
    std::int16_t r = 0;
    bool done = false;
    if (IsUniformControlledMesh(member) && RenderMeshAsCurved(w, member)) {
      // The walk moves the points only: the control points go into world coordinates
      // here and are put back afterwards.
      std::size_t wanted = 0;
      for (std::int32_t c = 0; c <= member->lastControl; ++c)
        if (member->controls[c].controlPoints) wanted += static_cast<std::size_t>(member->controls[c].lastControlPoint + 1);
      try {
        // Rounds up to a multiple of 20, so 41 points reserve 60. Reserving everything first means
        // no later push_back has to allocate while some control points are already transformed.
        if (controlScratch.capacity() < wanted) controlScratch.reserve((wanted + 19) / 20 * 20);
      } catch (const std::bad_alloc&) {
        ReportMemoryError(-1, static_cast<std::int32_t>(wanted));
        result = -1;
        return -1;
      }
      controlScratch.clear();
      for (std::int32_t c = 0; c <= member->lastControl; ++c) {
        ControlRecord& record = member->controls[c];
        for (std::int32_t k = 0; record.controlPoints && k <= record.lastControlPoint; ++k) {
          controlScratch.push_back(record.controlPoints[k]);
          TransformPoint(item.matrix, &record.controlPoints[k]);
        }
      }
      r = AddCurvedMeshToKernel(walk, topObject, walk->member, member);
      // Restored in the order they were saved, and whether or not the conversion succeeded;
      // otherwise the definition would keep world coordinates and be transformed again at the next
      // use.
      std::size_t at = 0;
      for (std::int32_t c = 0; c <= member->lastControl; ++c) {
        ControlRecord& record = member->controls[c];
        for (std::int32_t k = 0; record.controlPoints && k <= record.lastControlPoint; ++k)
          record.controlPoints[k] = controlScratch[at++];
      }
      // A curved conversion that made no primitives and reported no error falls through to the
      // polygons below.
      done = !walk->primitives.empty();
    }
    if (!done && !r) {
      std::int16_t smoothed = 0;
      r = ComputeSmoothNormals(walk, member, member, &smoothed);
      if (!r) r = AddFacePolygonsToKernel(walk, topObject, walk->member, member, member, smoothed != 0, nullptr);
    }
    // Each primitive handed over is set to null here, so the clean-up loop after this one deletes
    // only those left behind by an error.
    for (std::size_t k = 0; !r && k < walk->primitives.size(); ++k) {
      if (!walk->primitives[k]) continue;
      if (!scene) {
        walk->kept.push_back(walk->primitives[k]);
        walk->primitives[k] = nullptr;
        continue;
      }
      r = UpdateRenderPrimitiveCache(scene, topObject, walk->primitiveFaces[k], static_cast<std::int32_t>(k),
                                     walk->member, walk->primitives[k],
                                     walk->rebuildAll ? static_cast<std::int16_t>(0x100) : instance->changeWord,
                                     walk->rebuildAll);
      walk->primitives[k] = nullptr;
    }
    for (LiPrimitive*& p : walk->primitives) {
      LiDeletePrimitive(p);
      p = nullptr;
    }
    walk->primitives.clear();
    walk->primitiveFaces.clear();
    result = r;
    return r;
  });
  // Clears the instance's settings, so that the next object converted with this walk does not
  // inherit its colours or mirroring.
  walk->mirror = 0;
  walk->colourOverride = -1;
  walk->instance = nullptr;
  walk->colourMap = nullptr;
  walk->colourCount = 0;
  walk->member = -1;
  if (result) return result;
  // A definition that cannot be found leaves the instance out, silently; so does a nested one.
  if (walked != 0 && !InstanceLookupBoxes(walked) && walked != kInstanceBadReference) return walked;
  return 0;
}

// A face has a hole when its first outline links to a different one; a lone outline links to
// itself or to nothing. The mask may be null when only the answer matters, and otherwise gets one
// byte per face.
std::int16_t MarkFacesWithHoles(const ObjectRecord* o, std::vector<std::uint8_t>* mask) {
  std::int16_t any = 0;
  if (mask) mask->assign(static_cast<std::size_t>(o->lastFace + 1 > 0 ? o->lastFace + 1 : 0), 0);
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    const std::int32_t first = o->faces[f].firstOutline;
    if (first < 0 || first > o->lastOutline) continue;
    const std::int32_t next = o->outlines[first].next;
    if (next >= 0 && next != first) {
      any = 1;
      if (mask) (*mask)[static_cast<std::size_t>(f)] = 1;
    }
  }
  return any;
}

std::int16_t InstanceHasFacesWithHoles(std::int16_t slot, const ObjectRecord* instance) {
  // 0 also when the definition cannot be found; nested levels are looked at through the walk.
  if (!instance->symbol) return 0;
  InstanceWalkOptions options;
  options.load = 1;
  ObjectRecord outer = *instance;
  // Returning 1 ends the walk at the first member with a hole; any other result of the walk, an
  // error included, reads as no holes.
  return WalkInstanceObjects(slot, &outer, options, [](const InstanceWalkItem& item) -> std::int16_t {
           return MarkFacesWithHoles(item.object, nullptr) ? std::int16_t{1} : std::int16_t{0};
         }) == 1
             ? 1
             : 0;
}

// The decomposition switch must be read the same way as in CountRenderableObjects, or the counts
// no longer fit what is rendered.
bool InstanceRendersDecomposed(std::int16_t slot, const ObjectRecord* instance) {
  const WindowRecord& w = gWindowRecords[slot];
  const bool decompose = w.renderSettings.renderMode == 5 ? (w.environment && (w.environment->flags & 0x1))
                                                          : (w.shadedSettings.flags & 0x10) != 0;
  return decompose || InstanceHasFacesWithHoles(slot, instance) != 0;
}

// Entry n describes the member that AddInstanceToKernel numbers n. Members on hidden layers are
// therefore listed as well. The entries hold pointers to the objects and colour maps, not copies.
void CollectInstanceMembers(std::int16_t slot, const ObjectRecord* instance, std::vector<InstanceMember>* members) {
  members->clear();
  if (!instance->symbol) return;
  // The walk of AddInstanceToKernel: the same objects, numbered the same way.
  InstanceWalkOptions options;
  options.load = 1;
  options.decomposed = InstanceRendersDecomposed(slot, instance);
  ObjectRecord outer = *instance;
  WalkInstanceObjects(slot, &outer, options, [members](const InstanceWalkItem& item) -> std::int16_t {
    members->push_back({item.object, item.level ? item.level->colorMap : nullptr,
                        static_cast<std::int16_t>(item.level ? item.level->colorCount : 0)});
    return 0;
  });
}

// With centreSum, counts all reflecting faces and adds their centres to it; the caller clears it
// first. Without it, the search stops at the first such face, so count is at most 1 and changed
// covers only the objects looked at until then.
void FindEnvironmentReflectors(std::int16_t slot, std::int32_t* count, double centreSum[3], std::int16_t* changed) {
  *count = 0;
  *changed = 0;
  const WindowRecord& w = gWindowRecords[slot];
  if (!w.project.lastObject || !w.surfaceStyles) return;
  const bool oblique = (w.projectionKind & (1 | 4)) != 0;
  // A face reflects when its colour (as rendered) designates a style of the environment reflectance.
  auto faces = [&](const ObjectRecord& o, const RenderGeometryWalk& colours) {
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      const std::int16_t style = StyleForColour(w, RenderColourOf(colours, GetFaceAttributeShort(&o, f, kTagColor, 1)));
      if (style < 0 || StyleAt(w.surfaceStyles, style)->reflectance.kind != 9) continue;
      ++*count;
      if (!centreSum) return true;
      double sum[3] = {0, 0, 0};
      std::int32_t n = 0;
      ForEachFaceOutlinePoint(o, f, slot, oblique, [&](const ModelPoint& q) {
        sum[0] += q.x, sum[1] += q.y, sum[2] += q.z;
        ++n;
      });
      // The centre is the mean of the outline points, holes included: corners (0,0), (2,0), (2,2)
      // and (0,2) add (1,1). A face without valid points is counted but adds nothing.
      if (n)
        for (int i = 0; i < 3; ++i) centreSum[i] += sum[i] / n;
    }
    return false;
  };
  for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) {
    const ObjectRecord& o = w.project.objects[i];
    if (!ObjectSlotInUse(&o) || !ObjectTakesPart(w, o)) continue;
    if ((o.changeWord >> 8 & 0xFF) != 0) *changed = 1;
    if (!o.symbol) {
      if (faces(o, RenderGeometryWalk{})) return;
      continue;
    }
    // The members where the instance places them, in the colours it renders them in.
    const SymbolInstanceRecord* record = o.symbol;
    RenderGeometryWalk colours;
    colours.colourOverride = (record->flags & kInstanceColorMask)
                                 ? std::int16_t{-1}
                                 : static_cast<std::int16_t>(GetObjectAttributeShort(&o, kTagColor) - 1);
    const bool definitionLayers = InstanceShowsDefinitionLayers(record);
    InstanceWalkOptions options;
    options.load = 1;
    // World coordinates matter only for the centres, so the plain search does without the
    // transformation.
    options.transform = centreSum != nullptr;
    ObjectRecord outer = o;
    bool found = false;
    WalkInstanceObjects(slot, &outer, options, [&](const InstanceWalkItem& item) -> std::int16_t {
      const std::int16_t layer =
          definitionLayers ? MapDefinitionLayer(slot, o.layer, 1, item.level, item.object->layer) : o.layer;
      if (!LayerVisible(w, layer)) return 0;
      colours.colourMap = item.level ? item.level->colorMap : nullptr;
      colours.colourCount = item.level ? item.level->colorCount : 0;
      found = faces(*item.object, colours);
      return found ? 1 : 0;
    });
    if (found) return;
  }
}

// The window's flag 0x40 turns curved rendering off for every mesh. Flag 0x02000000 lets an
// object's own smoothing do the same for that mesh; without own settings it stays curved.
bool RenderMeshAsCurved(const WindowRecord& w, const ObjectRecord* o) {
  const std::int32_t flags =
      w.renderSettings.renderMode == 5 ? w.renderSettings.smoothing.flags : w.shadedSettings.smoothing.flags;
  if (flags & 0x40) return false;
  if (!(flags & 0x02000000)) return true;
  SmoothingOptions own{};
  return !(o && GetObjectSmoothing(o, o->ring, &own) == 0 && (own.flags & 0x40));
}

// A null walk means the object's colours are used as they are; otherwise they are first mapped as
// the instance renders them.
bool UsesSeeThroughStyle(const WindowRecord& w, const ObjectRecord* o, const RenderGeometryWalk* walk) {
  auto rendered = [walk](std::int32_t colour) { return walk ? RenderColourOf(*walk, colour) : colour; };
  if (o->lastFace < 0) {
    // An object without faces is judged by its own colour.
    if (SeeThrough(w, rendered(GetObjectAttributeShort(o, kTagColor)))) return true;
  } else {
    for (std::int32_t f = 0; f <= o->lastFace; ++f)
      if (SeeThrough(w, rendered(GetFaceAttributeShort(o, f, kTagColor, 1)))) return true;
  }
  // Then its decals' styles (decals name their style by index); none when they cannot be read.
  if (GetObjectDecals(o, o->ring, nullptr) != 0) return false;
  DecalList decals{};
  if (GetObjectDecals(o, o->ring, &decals) != 0) return false;
  // Decal styles count from 0 and SeeThrough expects a number from 1, hence the added one. They do
  // not pass through the walk's colour mapping.
  for (std::int16_t i = 0; i < decals.count && i < kMaxDecals; ++i)
    if (SeeThrough(w, decals.decals[i].style + 1)) return true;
  return false;
}

// Surfaces are double-sided unless project flag 0x10 is set, so missing project flags also mean
// double-sided. Only open objects profit from that; forced overrides both conditions.
bool WantsTwoSidedLumenField(const WindowRecord& w, bool open, bool forced) {
  const bool doubleSided = !(w.project.projectFlags && (*w.project.projectFlags & 0x10));
  return forced || (open && doubleSided);
}

// The transparent case needs both the object's flag 0x2 and the window's shaded flag 0x4, and then
// applies to closed objects too.
bool WantsTwoSidedShaded(const WindowRecord& w, bool open, const ObjectRecord* o) {
  const bool doubleSided = !(w.project.projectFlags && (*w.project.projectFlags & 0x10));
  const bool transparent = (ObjectFlags(*o) & 0x2) && (w.shadedSettings.flags & 0x4);
  return transparent || (open && doubleSided);
}
