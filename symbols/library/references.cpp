/*
 * Keeps a project's symbol references and the library levels in memory in step when a library is
 * opened, colours or units change, or a definition that others nest is altered. Colour, style and
 * unit work visits levels through ForEachLoadedLevel and touches memory alone. For nesting,
 * LoadNestingDefinitions first brings in the levels that hold the altered definition, then
 * UpdateNestingDefinitions corrects their instances, box, picture and file header and climbs to
 * the levels that nest those. These passes share the kLevelInUse mark, the scratch project slot
 * and two depth counters.
 */
#include "symbols/library/references.h"

#include <algorithm>
#include <cstring>

#include "base/busy.h"
#include "base/errors.h"
#include "base/progress.h"
#include "base/stringlists.h"
#include "base/unitsystems.h"
#include "model/attributerecords.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/unitsystems.h"
#include "model/windows.h"
#include "platform/win32/strings.h"
#include "symbols/instancedisplay.h"
#include "symbols/instances.h"
#include "symbols/library/definitionwriter.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/libraryformat.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/symboldata.h"
#include "symbols/palettehooks.h"
#include "symbols/thumbnails.h"
#include "text/plaintext.h"
#include "toolbox/memory.h"

namespace {

// The two factors multiply to 1 within double rounding, where a plain 0.3937 would give about
// 0.999999999996, so converting there and back does not drift.
constexpr double kReferenceToMetric = 2.54000508;
constexpr double kReferenceToInches = 0.39370000000157485;

}  // namespace

void ResolveLibraryReferences(std::int16_t window, std::int16_t library) {
  SymbolLibrary* l = OpenLibrary(window, library);
  SymbolReferenceTable* t = ReferenceTableOf(window);
  if (!l || !t) return;
  for (std::int16_t d = 0; d <= l->lastDefinition; ++d) {
    if (l->definitions[d].flags & kDefinitionDeleted) continue;
    // Every entry waiting for this name binds; the first definition of a name wins.
    while (AttachWaitingReference(window, library, d)) MarkInstancesOfDefinition(window, library, d, -1);
  }
  UpdateMarkedInstances(window);
  // Entries naming this library get its index even when no definition was bound to them; one whose
  // definition index is -1 can still be matched by name in UpdateNestingDefinitions.
  for (std::int16_t i = 0; i <= t->lastEntry; ++i)
    if (win32::lstrcmpA(t->entries[i].libraryName, l->name) == 0) t->entries[i].libraryIndex = library;
}

bool IsStyleUsedBySymbols(std::int16_t window, std::int16_t mode, std::int16_t color) {
  if (!LibraryTableOf(window)) return false;
  // Mode 2 borrows the kLevelInUse mark for the length of the query. LoadNestingDefinitions skips
  // marked levels, so a hit is kept in a flag and the marks are cleared below on either outcome.
  if (mode == 2) MarkLevelsInUse(window, true);
  bool used = false;
  auto uses = [&](std::int32_t c) { return mode == 0 ? c > color : c == color; };
  ForEachLoadedLevel(window, [&](SymbolLevel& v) {
    if (used || v.objectCount <= 0) return;
    if (mode == 2 && !(v.flags & kLevelInUse)) return;
    if (v.colorMap)
      for (std::int16_t i = 0; i < v.colorCount && !used; ++i) used = uses(v.colorMap[i]);
    // A decal names its style by index; a style only a decal of the definition uses is still in use.
    DecalList decals;
    for (std::int32_t k = 0; k < v.objectCount && !used && v.objects; ++k) {
      if (GetObjectDecals(&v.objects[k], v.objects[k].ring, &decals) != 0) continue;
      // Styles count from 0 and colours from 1, so style 4 answers for colour 5.
      for (int d = 0; d < decals.count && !used; ++d) used = uses(decals.decals[d].style + 1);
    }
  });
  if (mode == 2) MarkLevelsInUse(window, false);
  return used;
}

// Rewrites the colour maps in place. Mode 0 moves entries above oldColor to newColor, or to the
// nearest table colour when newColor is negative; mode 2 replaces oldColor alone; mode 1 also
// closes the gap behind it: with oldColor 5 and newColor 2, entry 5 becomes 2, 7 becomes 6 and 4
// stays.
void RemapSymbolColors(std::int16_t window, std::int16_t mode, std::int16_t newColor, std::int16_t oldColor) {
  if (!LibraryTableOf(window)) return;
  const WindowColorTable* table = gWindowRecords[window].colorTable;
  ForEachLoadedLevel(window, [&](SymbolLevel& v) {
    if (v.objectCount <= 0 || !v.colorMap) return;
    for (std::int16_t i = 0; i < v.colorCount; ++i) {
      std::int16_t& c = v.colorMap[i];
      const std::int16_t was = c;
      if (mode == 0 && c > oldColor)
        c = newColor >= 0 ? newColor : (table ? FindNearestColor(table, c) : oldColor);
      else if (mode == 1 && c == oldColor)
        c = newColor;
      else if (mode == 1 && c > oldColor)
        c = static_cast<std::int16_t>(c - 1);
      else if (mode == 2 && c == oldColor)
        c = newColor;
      // The level keeps its own RGB copy beside the map, refreshed only for entries that changed.
      // Colour 1 is table slot 0, and the table is read as it stands at this call.
      if (c != was && table && v.colors && c >= 1 && c <= kMaxColors) {
        const RGBColor& rgb = table->colors[c - 1];
        v.colors[i] = {rgb.red, rgb.green, rgb.blue};
      }
    }
  });
}

// Scales both object lists of a level, the stored objects and their decomposed form, with one
// factor. Both are walked with the same objectCount, so they must have the same length.
void ConvertSymbolUnits(std::int16_t window, std::int16_t toMetric) {
  if (!LibraryTableOf(window)) return;
  const double f = toMetric == 1 ? kReferenceToMetric : kReferenceToInches;
  Matrix4 scale;
  SetIdentityMatrix(&scale);
  SetMatrixScale(&scale, f, f, f);
  auto scaleObjects = [&](ObjectRecord* objects, std::int32_t count) {
    if (!objects) return;
    for (std::int32_t i = 0; i < count; ++i) {
      ObjectRecord& o = objects[i];
      if (o.symbol) {
        // A nested instance has only its offset and box scaled: the level it shows gets its own
        // visit, and scaling through the instance would apply the factor twice.
        for (ModelPoint* p : {&o.symbol->offset, &o.symbol->boxMinimum, &o.symbol->boxMaximum}) TransformPoint(&scale, p);
        continue;
      }
      if (o.points)
        for (std::int32_t k = 0; k <= o.lastPoint; ++k) TransformPoint(&scale, &o.points[k]);
      ScaleObjectBlocks(&o, f);
    }
  };
  ForEachLoadedLevel(window, [&](SymbolLevel& v) {
    // These points are scaled even when objectCount is 0 and the level's objects are not in
    // memory.
    for (ModelPoint* p : {&v.origin, &v.scalePoint, &v.boxMinimum, &v.boxMaximum}) TransformPoint(&scale, p);
    if (v.objectCount > 0) {
      scaleObjects(v.objects, v.objectCount);
      scaleObjects(v.decomposed, v.objectCount);
    }
  });
}

namespace {

// Both depths rest at -1, so the outermost call finds a negative value and runs at depth 0; an
// increment not undone would make later calls take themselves for nested ones.
int gNestingUpdateDepth = -1;
int gNestingLoadDepth = -1;
std::int32_t gNestingLevelsLoaded = 0;  // the progress window's count
constexpr std::int16_t kNestingProgressStrings = 1070;
// The project sections a level is read with to learn which definitions it nests: its
// reference table alone.
constexpr std::uint32_t kReferencesOnlyMask = 0x4000;

// Whether an object of a level is an instance of (library, definition).
bool ObjectShowsDefinition(std::int16_t window, const ObjectRecord& o, std::int16_t library,
                           std::int16_t definition) {
  SymbolReferenceTable* refs = ReferenceTableOf(window);
  const SymbolInstanceRecord* s = o.symbol;
  if (!refs || !s || s->reference < 0 || s->reference > refs->lastEntry) return false;
  const SymbolReference& r = refs->entries[s->reference];
  return r.libraryIndex == library && r.definitionIndex == definition;
}

// The box of a level from its objects.
void RecomputeLevelBox(std::int16_t window, SymbolLevel& v) {
  constexpr double kHuge = 1.7976931348623157e308;
  ModelPoint lo{kHuge, kHuge, kHuge}, hi{-kHuge, -kHuge, -kHuge};
  auto take = [&](const ModelPoint& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  };
  for (std::int32_t i = 0; i < v.objectCount; ++i) {
    const ObjectRecord& o = v.objects[i];
    if (o.symbol) {
      ModelPoint c[8];
      // All eight corners are taken because an instance may be turned, and then two opposite
      // corners no longer bound it.
      InstanceBoxCorners(window, o.symbol, c);
      for (const ModelPoint& p : c) take(p);
    } else if (o.text) {
      ModelPoint c[4];
      if (TextFrameCorners(&o, c, 1))
        for (const ModelPoint& p : c) take(p);
    } else if (o.points) {
      for (std::int32_t k = 0; k <= o.lastPoint; ++k) take(o.points[k]);
    }
  }
  v.boxMinimum = lo;
  v.boxMaximum = hi;
}

// Every instance of the level in the project takes the level's box.
void GiveProjectInstancesLevelBox(std::int16_t window, std::int16_t library, std::int16_t definition,
                                  std::int16_t level) {
  const SymbolDefinition* d = LiveDefinition(window, library, definition);
  ProjectModel& p = gWindowRecords[window].project;
  if (!d || !p.objects || !p.lastObject) return;
  for (std::int32_t i = 0; i <= *p.lastObject; ++i) {
    ObjectRecord& o = p.objects[i];
    // The low byte of an instance's flags is the level it shows; instances showing another level
    // keep their box.
    if (!ObjectShowsDefinition(window, o, library, definition) || (o.symbol->flags & 0xFF) != level) continue;
    o.symbol->boxMinimum = d->levels[level].boxMinimum;
    o.symbol->boxMaximum = d->levels[level].boxMaximum;
  }
  MarkInstancesOfDefinition(window, library, definition, level);
}

// Adds the shown level's contents to running totals and descends into nested instances, so a
// definition placed twice is counted twice. The depth limit ends circular nesting, and the first
// error stays in err and stops the enclosing loops.
void CountLevelContents(std::int16_t window, const SymbolInstanceRecord* instance, int depth,
                        SymbolContentCounts* c, std::int16_t* err) {
  if (*err) return;
  if (depth >= kSymbolNestingLimit) {
    *err = kInstanceLevelMissing;
    return;
  }
  if (FreeMem() < 128) {
    *err = -1;
    return;
  }
  SymbolDefinition* d = nullptr;
  if (std::int16_t e = GetInstanceDefinition(window, instance, 0, &d, 0)) {
    *err = e;
    return;
  }
  const SymbolLevel& v = d->levels[instance->flags & 0xFF];
  for (std::int32_t i = 0; i < v.objectCount && !*err; ++i) {
    const ObjectRecord& o = v.objects[i];
    if (o.symbol) {
      CountLevelContents(window, o.symbol, depth + 1, c, err);
      continue;
    }
    c->objects += 1;
    // The last-index fields are -1 when there are none, so lastFace 5 adds 6 and -1 adds 0.
    c->faces += o.lastFace + 1;
    c->outlines += o.lastOutline + 1;
    c->points += o.lastPoint + 1;
    for (std::int32_t s = 0; o.segments && s <= o.lastSegment; ++s) {
      const SegmentRecord& g = o.segments[s];
      if (g.mate < 0) c->closed = false;
      // Two mated segments are one edge, counted at the higher index: of segments 3 and 10, only
      // 10 finds its mate below itself.
      if (g.previous >= 0 && g.mate >= 0 && g.mate < s) c->edges += 1;
    }
    for (std::int32_t f = 0; o.faces && f <= o.lastFace; ++f)
      if (GetFaceAttributeByte(&o, f, kTagFaceSmoothing, 0)) c->smoothFaces += 1;
  }
}

}  // namespace

// Closed starts true, so a level without objects reports as closed; after an error the totals hold
// what was gathered before it.
std::int16_t CountInstanceContents(std::int16_t window, const SymbolInstanceRecord* instance,
                                   SymbolContentCounts* counts) {
  *counts = SymbolContentCounts{0, 0, 0, 0, 0, 0, true};
  std::int16_t err = 0;
  CountLevelContents(window, instance, 0, counts, &err);
  return err;
}

namespace {

// Whether the level, which is not loaded, holds an instance of the definition: only the
// level's reference table is read. Nested instances always show the definitions of their
// own library, so the definition's name is what tells.
std::int16_t LevelNamesDefinition(std::int16_t window, std::int16_t library, std::int16_t definition,
                                  std::int16_t level, const char* name, bool* nests) {
  *nests = false;
  // The scratch slot also serves RewriteLevelNaming; it is emptied before and after the read so
  // that no earlier level's references are taken for this one's.
  const std::int16_t scratch = kScratchProjectSlot;
  ClearWindowModel(scratch);
  const std::int16_t err = ReadSymbolLevel(window, library, definition, level, scratch, 0, false, kReferencesOnlyMask);
  if (const SymbolReferenceTable* refs = err ? nullptr : ReferenceTableOf(scratch))
    for (std::int16_t e = 0; e <= refs->lastEntry && !*nests; ++e)
      *nests = win32::lstrcmpA(refs->entries[e].definitionName, name) == 0;
  ClearWindowModel(scratch);
  return err;
}

}  // namespace

// Works in two passes. Each recursive call marks the levels nesting its definition; the outermost
// call then loads the marked levels that have no objects and removes the marks. With A nested in B
// and B in C, the call for A marks B's level, the call for B marks C's, and count grows by 2.
std::int16_t LoadNestingDefinitions(std::int16_t window, std::int16_t library, std::int16_t definition,
                                    std::int16_t* count) {
  if (FreeMem() < 128) return -1;
  // Reaching the limit is no error: levels further out are just not searched.
  if (gNestingLoadDepth + 1 >= kSymbolNestingLimit) return 0;
  const bool outer = gNestingLoadDepth < 0;
  ++gNestingLoadDepth;
  std::int16_t err = 0;
  char name[kSymbolNameSize] = {};
  if (const SymbolDefinition* nested = LiveDefinition(window, library, definition))
    std::memcpy(name, nested->name, sizeof name);
  // Marked (bit 20): the levels that nest the definition, directly or through others.
  const SymbolLibrary* l = OpenLibrary(window, library);
  for (std::int16_t f = 0; l && !err && f <= l->lastDefinition; ++f) {
    if (f == definition || !LiveDefinition(window, library, f)) continue;
    for (std::int16_t k = 0; k < 3 && !err; ++k) {
      const SymbolDefinition* d = LiveDefinition(window, library, f);
      const SymbolLevel& v = d->levels[k];
      // Bit k of the definition's flags says whether level k exists. Skipping a marked level keeps
      // it from being counted twice and ends circular nesting; a negative objectCount means the
      // level cannot be used.
      if (!((d->flags >> k) & 1) || (v.flags & kLevelInUse) || v.objectCount < 0) continue;
      bool nests = false;
      // Objects in memory are tested by index through the window's table; with objectCount 0 the
      // level is still on file and is asked by name.
      if (v.objectCount > 0) {
        for (std::int32_t i = 0; i < v.objectCount && !nests; ++i)
          nests = ObjectShowsDefinition(window, v.objects[i], library, definition);
      } else {
        err = LevelNamesDefinition(window, library, f, k, name, &nests);
        SpinBusyCursor(1);
      }
      if (err || !nests) continue;
      // The mark must be set before the recursion, or two definitions nesting each other would
      // call back and forth down to the depth limit.
      LiveDefinition(window, library, f)->levels[k].flags |= kLevelInUse;
      ++*count;
      err = LoadNestingDefinitions(window, library, f, count);
    }
    l = OpenLibrary(window, library);
  }
  --gNestingLoadDepth;
  if (!outer) return err;
  // Only the marked levels are loaded, after an error none (they stay unusable).
  std::int32_t unloaded = 0;
  ForEachLoadedLevel(window, [&](SymbolLevel& v) {
    if ((v.flags & kLevelInUse) && v.objectCount == 0) ++unloaded;
  });
  if (unloaded > 0) {
    gNestingLevelsLoaded = 0;
    OpenProgressWindow(1, 0, 1);
    SetProgressCountLabel(GetIndCString(kNestingProgressStrings, 59), &gNestingLevelsLoaded, nullptr);
    BeginProgressPhase(0, unloaded, &gNestingLevelsLoaded, GetIndPString(kNestingProgressStrings, 66));
    l = OpenLibrary(window, library);
    for (std::int16_t f = 0; l && f <= l->lastDefinition; ++f)
      for (std::int16_t k = 0; k < 3; ++k) {
        SymbolDefinition* d = LiveDefinition(window, library, f);
        if (!d || !(d->levels[k].flags & kLevelInUse) || d->levels[k].objectCount != 0) continue;
        if (err) {
          d->levels[k].objectCount = -1;
          continue;
        }
        err = LoadSymbolLevelObjects(window, library, f, k, 0, false, false);
        ++gNestingLevelsLoaded;
        SpinBusyCursor(1);
        // An abort counts as an error from here on: the marked levels not yet loaded become
        // unusable, while those already loaded stay.
        if (!err && UserAborted()) err = kUserAborted;
        l = OpenLibrary(window, library);
      }
    SpinBusyCursor(2);
    CloseProgressWindow(0);
  }
  // Runs after errors too: a mark left behind would make the next search skip that level.
  ForEachLoadedLevel(window, [](SymbolLevel& v) { v.flags &= ~kLevelInUse; });
  return err;
}

namespace {

// A level of the library written again, the same objects, with its references to the
// definition of the old name naming the new one: what a renamed definition's nesting
// definitions must hold for the library to find it when it is read again.
std::int16_t RewriteLevelNaming(std::int16_t window, std::int16_t library, std::int16_t definition,
                                std::int16_t level, const char* oldName, const char* newName) {
  const std::int16_t scratch = kScratchProjectSlot;
  ClearWindowModel(scratch);
  // The mask includes the bit of kReferencesOnlyMask, so the reference table patched below is read
  // along with the rest.
  std::int16_t err = ReadSymbolLevel(window, library, definition, level, scratch, 0, false, 0x1E146);
  const SymbolLibrary* l = OpenLibrary(window, library);
  if (!err && l) {
    if (SymbolReferenceTable* refs = ReferenceTableOf(scratch))
      for (std::int16_t e = 0; e <= refs->lastEntry; ++e) {
        SymbolReference& r = refs->entries[e];
        if (win32::lstrcmpA(r.libraryName, l->name) != 0 || win32::lstrcmpA(r.definitionName, oldName) != 0) continue;
        // Clearing first and copying at most one byte less than the field leaves a terminator and
        // no remains of a longer old name.
        std::memset(r.definitionName, 0, sizeof r.definitionName);
        std::strncpy(r.definitionName, newName, sizeof r.definitionName - 1);
      }
  }
  std::FILE* f = nullptr;
  if (!err) err = OpenSymbolLibraryStream(window, library, "rb+", &f);
  if (!err) {
    const SymbolDefinition* d = LiveDefinition(window, library, definition);
    SymbolLevelWriteRequest r{};
    r.window = window;
    r.source = scratch;
    r.stream = f;
    r.library = library;
    r.definition = definition;
    r.replaces = true;
    r.level = level;
    r.name = d->name;
    r.definitionFlags = d->flags;
    r.description = d->description;
    TakeLevelHeader(&r, d->levels[level]);
    r.stamp = LibraryClock();
    r.position = d->position;
    // The record being replaced cannot lend its decomposed objects: they are made again.
    r.copyLibrary = r.copyDefinition = r.copyLevel = -1;
    err = WriteSymbolDefinitionLevel(&r);
    // The stream is closed even after a failed write, whose error then takes precedence over one
    // from closing.
    const std::int16_t closed = CloseSymbolLibraryStream(f, OpenLibrary(window, library)->folder, true);
    if (!err) err = closed;
  }
  ClearWindowModel(scratch);
  if (!err) err = WriteDefinitionIndex(window, library);
  return err;
}

}  // namespace

// The outermost call loads the nesting levels; then each call scans the library for instances of
// its definition, corrects them and calls itself for every level concerned. With A nested in B and
// B in C, a new box for A alters B's box, and that in turn C's.
std::int16_t UpdateNestingDefinitions(std::int16_t window, std::int16_t library, std::int16_t definition,
                                      std::int16_t level, std::int16_t mode, const char* newName) {
  if (FreeMem() < 128) return -1;
  if (gNestingUpdateDepth + 1 >= kSymbolNestingLimit) return 0;
  const bool outer = gNestingUpdateDepth < 0;
  ++gNestingUpdateDepth;
  std::int16_t err = 0;
  if (outer) {
    std::int16_t count = 0;
    err = LoadNestingDefinitions(window, library, definition, &count);
  }
  SymbolLibrary* l = OpenLibrary(window, library);
  // The name the nesting levels know the definition by.
  char oldName[kSymbolNameSize] = {};
  if (const SymbolDefinition* changed = LiveDefinition(window, library, definition))
    std::memcpy(oldName, changed->name, sizeof oldName);
  for (std::int16_t f = 0; l && !err && f <= l->lastDefinition; ++f) {
    if (f == definition || !LiveDefinition(window, library, f)) continue;
    for (std::int16_t k = 0; k < 3 && !err; ++k) {
      SymbolDefinition* d = LiveDefinition(window, library, f);
      const SymbolDefinition* changed = LiveDefinition(window, library, definition);
      // The outermost call has already loaded the nesting levels, so a level without objects in
      // memory can be passed over.
      if (!changed || !((d->flags >> k) & 1) || d->levels[k].objectCount <= 0) continue;
      bool concerned = false, renamed = false;
      for (std::int32_t i = 0; i < d->levels[k].objectCount; ++i) {
        SymbolReferenceTable* refs = ReferenceTableOf(window);
        ObjectRecord& o = LiveDefinition(window, library, f)->levels[k].objects[i];
        SymbolInstanceRecord* s = o.symbol;
        if (!s || s->reference < 0 || s->reference > refs->lastEntry) continue;
        // Taken by value, since FindOrAddReferenceByIndex below works on the same table and may
        // add to it.
        const SymbolReference r = refs->entries[s->reference];
        // An entry that matches by its names but has no definition index is exchanged for one
        // found or added by index, and the level counts as concerned.
        if (mode == 2 && r.definitionIndex == -1 && win32::lstrcmpA(r.libraryName, l->name) == 0 &&
            win32::lstrcmpA(r.definitionName, changed->name) == 0) {
          std::int16_t entry = s->reference;
          if (FindOrAddReferenceByIndex(window, library, definition, &entry) == 0) s->reference = entry;
          concerned = true;
          continue;
        }
        if (r.libraryIndex != library || r.definitionIndex != definition) continue;
        // A rename concerns the instances of every level.
        if (mode != 2 && (s->flags & 0xFF) != level) continue;
        if (mode == 0) {
          s->boxMinimum = changed->levels[level].boxMinimum;
          s->boxMaximum = changed->levels[level].boxMaximum;
        } else if (mode == 2 && newName && win32::lstrcmpA(newName, changed->name) != 0) {
          // In memory the instance keeps its entry, which the rename gives the new name;
          // the level as the file holds it names the old one until it is written again.
          MarkInstancesOfDefinition(window, library, f, k);
          renamed = true;
        }
        concerned = true;
      }
      if (renamed) {
        // The rewrite waits until the scan is over, so a level holding several renamed instances
        // is written once. A failure leaves err set, which ends both loops.
        err = RewriteLevelNaming(window, library, f, k, oldName, newName);
        l = OpenLibrary(window, library);
        if (err) continue;
      }
      if (!concerned) continue;
      SymbolLevel& v = LiveDefinition(window, library, f)->levels[k];
      if (mode == 0) {
        // The nested instances took their new boxes in the scan above, so the level's own box can
        // follow now and be passed to its instances in the project.
        RecomputeLevelBox(window, v);
        GiveProjectInstancesLevelBox(window, library, f, k);
      }
      // Every concerned level shows its nested instance anew (a lost level stands as its
      // box): a new picture, the header written, and the levels nesting it in turn.
      // A new picture of the level; when none can be made the old one stays.
      std::uint8_t* const old = v.thumbnail;
      const std::int16_t oldSize = v.thumbnailSize;
      // With the fields emptied, the old picture is held by the local pointer alone: it is freed
      // once a new one is made, or put back.
      v.thumbnail = nullptr;
      v.thumbnailSize = 0;
      double angles[3];
      ThumbnailViewAngles(window, angles);
      if (RenderDefinitionThumbnail(window, library, f, k, kThumbnailDefinitionColors, angles) == 0) {
        if (old) DisposePtr(reinterpret_cast<Ptr>(old));
      } else {
        v.thumbnail = old;
        v.thumbnailSize = oldSize;
      }
      err = RewriteDefinitionHeader(window, library, f, 1 << k);
      if (const auto redraw = gSymbolsPaletteRoutines->redraw; !err && redraw) redraw();
      // Mode 0 whatever the mode was here: for the levels nesting this one, its box or picture may
      // have changed but not its name.
      if (!err) err = UpdateNestingDefinitions(window, library, f, k, 0, nullptr);
    }
    l = OpenLibrary(window, library);
  }
  // Done once for the whole climb, and after errors too, so that instances already marked are
  // still brought up to date.
  if (outer) UpdateMarkedInstances(window);
  --gNestingUpdateDepth;
  return err;
}
