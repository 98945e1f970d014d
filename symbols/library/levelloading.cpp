/*
 * Brings the levels of symbol definitions from library files into memory. A level's body is read
 * as a project into the scratch window, moved so that the level's origin lies at zero, and its
 * records are then handed over to the level, with colours, layers, references and fonts matched to
 * the real window. Levels nested in it follow by recursion through the same scratch window, which
 * must therefore be empty again before each descent. Further functions load the levels a window's
 * instances show, free unused ones and tell whether decomposed objects are missing.
 */
#include "symbols/library/levelloading.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/busy.h"
#include "base/errors.h"
#include "base/progress.h"
#include "base/unitsystems.h"
#include "files/projectfile.h"
#include "materials/mapping.h"
#include "materials/stylecolors.h"
#include "base/streams.h"
#include "base/stringlists.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/recordtransform.h"
#include "model/unitsystems.h"
#include "model/windows.h"
#include "platform/win32/strings.h"
#include "symbols/instancedisplay.h"
#include "symbols/libraries.h"
#include "symbols/library/libraryformat.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/levelstyles.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
#include "text/fonttable.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"

namespace {

// The number of LoadSymbolLevelObjects calls now loading their nested levels. Each raises it
// around its loop and lowers it after, so it is back at 0 once the outermost call returns; at
// kSymbolNestingLimit a further load is refused.
int gLevelLoadDepth = 0;

// Among all the project colours, when none has a live style to match: the colour whose
// components agree in their high bytes, else the nearest.
std::int16_t MatchLevelColorToProject(const WindowColorTable* table, const SymbolColor& c) {
  // The result counts from 1, and colour 1 is also the answer without a table. Only high bytes are
  // compared, so 0x12FF and 0x1200 agree. At equal distance the lower index stays, because only a
  // strictly smaller distance replaces the best.
  if (!table) return 1;
  const std::int16_t count = table->colorCount > 0 && table->colorCount <= kMaxColors ? table->colorCount : 1;
  std::int16_t best = 1;
  std::int64_t bestDistance = -1;
  for (std::int16_t i = 0; i < count; ++i) {
    const RGBColor& p = table->colors[i];
    const int dr = (p.red >> 8) - (c.red >> 8), dg = (p.green >> 8) - (c.green >> 8), db = (p.blue >> 8) - (c.blue >> 8);
    if (dr == 0 && dg == 0 && db == 0) return static_cast<std::int16_t>(i + 1);
    const std::int64_t d = std::int64_t{dr} * dr + std::int64_t{dg} * dg + std::int64_t{db} * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<std::int16_t>(i + 1);
    }
  }
  return best;
}

// Zero-filled, and null for a count of 0 or less as well as for a failed allocation. Callers that
// read null as out of memory must rule out an empty count first.
template <typename T>
T* NewLevelArray(std::int32_t count) {
  if (count <= 0) return nullptr;
  return reinterpret_cast<T*>(NewPtrClear(static_cast<std::uint32_t>(sizeof(T) * static_cast<std::size_t>(count))));
}

}  // namespace

// Makes the point the new origin by subtracting it: with a point at x 10, an object at x 12 ends
// at x 2. The window's input plane is set to 0 during the move and put back at the end, so a
// return added in between would have to restore it.
void TranslateWindowModel(std::int16_t window, const ModelPoint* point) {
  WindowRecord& w = gWindowRecords[window];
  ProjectModel& p = w.project;
  if (!p.lastObject) return;
  Matrix4 m;
  SetIdentityMatrix(&m);
  SetMatrixTranslation(&m, -point->x, -point->y, -point->z);
  // The move is in world coordinates, whatever the window's input plane.
  const std::int16_t inputPlane = w.inputPlane;
  w.inputPlane = 0;
  for (std::int32_t i = 0; i <= *p.lastObject; ++i) {
    ObjectRecord& o = p.objects[i];
    // An instance is moved by its offset alone; the definition it shows is shared and stays as it
    // is.
    if (o.symbol) o.symbol->offset.x -= point->x, o.symbol->offset.y -= point->y, o.symbol->offset.z -= point->z;
    if (o.points)
      for (std::int32_t k = 0; k <= o.lastPoint; ++k) TransformPoint(&m, &o.points[k]);
    // What the object carries besides its points moves with them: a text's placement, the
    // paths and control nets, the unrounded shape, the texture mappings and decals.
    TransformControlRecords(window, &o, &m);
    TransformTextRecord(window, &o, &m);
    TransformRoundingRecord(window, &o, &m);
    TransformTextureMappings(window, i, &m, 0);
  }
  w.inputPlane = inputPlane;
}

namespace {

constexpr std::int16_t kLevelProgressTexts = 1070;
// The body being read under progress: its stream and start, and the count last taken.
std::FILE* gLevelReadStream = nullptr;
std::int64_t gLevelReadStart = 0;
// Outlives the read: once the stream is cleared, this is the value SymbolLevelBytesRead keeps
// returning.
std::int32_t gLevelReadCount = 0;

// The progress count follows the stream itself: the project reader needs no hook.
std::int32_t LevelReadPosition() {
  // A position before the body's start, which includes the -1 of a failed ftell, leaves the last
  // count standing. With a start of 600 and the stream at 850 the count is 250.
  if (gLevelReadStream) {
    const long at = std::ftell(gLevelReadStream);
    if (at >= gLevelReadStart)
      gLevelReadCount = static_cast<std::int32_t>(std::min<std::int64_t>(at - gLevelReadStart, INT32_MAX));
  }
  return gLevelReadCount;
}

}  // namespace

std::int32_t SymbolLevelBytesRead() { return LevelReadPosition(); }

// Returns 1 when a phase was begun, 0 when none can be, and then nothing has been set up that the
// caller must undo. The count comes either from the variable behind counter or from function,
// which is called for it.
std::int16_t BeginSymbolLevelPhase(std::int16_t titleItem, const char* name, std::int16_t level,
                                   std::int16_t countItem, std::int32_t high, const std::int32_t* counter,
                                   std::int32_t (*function)()) {
  if (!ProgressPhaseAvailable()) return 0;
  char text[256];
  // The listed text is the format, so its placeholders must take a string and then an int, in that
  // order. The level is stored from 0 and shown from 1.
  std::snprintf(text, sizeof text, GetIndCString(kLevelProgressTexts, titleItem), name ? name : "", level + 1);
  unsigned char title[256];
  const std::size_t n = std::strlen(text);
  // The title is a Pascal string, a length byte and then the characters. snprintf leaves at most
  // 255 characters in text, which is just what the byte and the array can hold.
  title[0] = static_cast<unsigned char>(n);
  std::memcpy(title + 1, text, n);
  SetProgressCountLabel(GetIndCString(kLevelProgressTexts, countItem), counter, function);
  BeginProgressPhase(0, high, counter, title);
  if (function) SetProgressPhaseCounter(function);
  return 1;
}

// Reads one body of a level, the display one or the decomposed one, into the target window and
// converts it to the project's units. Progress 1 opens a progress window for a display body, 2
// adds a phase to a window the caller has open, other values show nothing. The mask is in force as
// gProjectSectionMask during the read. A target equal to the window returns 0 with nothing read,
// which protects the open project.
std::int16_t ReadSymbolLevel(std::int16_t window, std::int16_t library, std::int16_t definition, std::int16_t level,
                             std::int16_t target, std::int16_t progress, bool decomposed, std::uint32_t mask) {
  if (target == window) return 0;
  if (library < 0 || definition < 0) return -3;
  SymbolDefinition* d = LiveDefinition(window, library, definition);
  if (!d || level < 0 || level > 2) return -3;
  SymbolLevel& v = d->levels[level];
  if (d->position <= 0) return kLibraryTooNew;
  gWindowRecords[target].kind = gWindowRecords[window].kind;
  std::FILE* f = nullptr;
  std::int16_t err = OpenSymbolLibraryStream(window, library, "rb", &f);
  std::uint8_t record[kDefinitionRecordSize];
  DefinitionRecordImage image{};
  // Static, so the next call overwrites it. LoadSymbolLevelObjects starts its nested reads only
  // after this one has returned.
  static LevelHeadImage head;
  const std::int64_t size = f ? LibraryFileSize(f) : 0;
  if (!err) err = LibraryReadAt(f, d->position, record, sizeof record);
  // The top bit of the type byte is masked off and does not affect the comparison.
  if (!err && (record[0] & 0x7F) != kDefinitionRecordType) err = kLibraryMalformed;
  if (!err) {
    ParseDefinitionRecord(record, &image);
    // An offset of -1 means that the definition has no record for this level.
    if (image.offsets[level] == -1) err = kLibraryTooOld;
  }
  if (!err) err = ReadLevelHead(f, LevelRecordPosition(d->position, level, image.offsets[level]), size, &head);
  std::int64_t start = 0, length = 0;
  if (!err) {
    // The two bodies lie one after the other. With lengthEnd 100, bodyStart 140 and firstLength
    // 500, the display body runs from 140 to 600, a length of 460, and the decomposed one starts
    // at 600. A length of 0 skips the read and is no error.
    start = decomposed ? head.lengthEnd + head.firstLength : head.bodyStart;
    length = decomposed ? head.secondLength : head.lengthEnd + head.firstLength - head.bodyStart;
  }
  // Decomposed bodies show only inside a window already open.
  const bool opened = !err && length > 0 && progress == 1 && !decomposed;
  if (opened) OpenProgressWindow(1, 0, 1);
  if (!err && length > 0 && (progress == 1 || progress == 2) && (!decomposed || progress == 2)) {
    // Set before the phase begins, since the phase may ask LevelReadPosition for its count at
    // once. If no phase is begun the stream is cleared again.
    gLevelReadStream = f;
    gLevelReadStart = start;
    gLevelReadCount = 0;
    if (!BeginSymbolLevelPhase(decomposed ? 60 : 54, d->name, level, 58, static_cast<std::int32_t>(length), nullptr,
                               LevelReadPosition))
      gLevelReadStream = nullptr;
  }
  if (!err && length > 0) {
    if (std::fseek(f, static_cast<long>(start), SEEK_SET) != 0) err = kLibraryMalformed;
    // The pending libraries are set aside, not freed, so that those gathered by this read can be
    // freed alone and the caller's list put back unchanged.
    PendingSymbolLibraries kept = gPendingSymbolLibraries;
    gPendingSymbolLibraries = {0, nullptr};
    // The node index goes to -1 before the read, so that a value still below 0 afterwards shows
    // that the body brought no group tree.
    WindowRecord& t = gWindowRecords[target];
    *t.project.lastGroupNode = -1;
    FreeAttributeStore(t.groupAttributes);
    const std::uint32_t savedMask = gProjectSectionMask;
    // The mask is global, so it is restored below whether or not the read succeeds; otherwise the
    // next project read would run with this one.
    gProjectSectionMask = mask;
    if (!err) {
      FileStreamRecord stream{};
      stream.stream = f;
      // A false result covers both a stop by the user and bad data; gProjectReadAborted tells them
      // apart.
      if (!ReadProjectModel(target, &stream, 0, 0)) err = gProjectReadAborted ? kUserAborted : kLibraryMalformed;
    }
    gProjectSectionMask = savedMask;
    FreePendingSymbolLibraries();
    gPendingSymbolLibraries = kept;
    if (*t.project.lastGroupNode < 0) {
      // A body without a group tree still gets its root.
      *t.project.lastGroupNode = -1;
      if (GrowGroupNodes(target, 1) == 0) {
        *t.project.lastGroupNode = 0;
        InsertGroupNode(target, t.project.groupNodes, 0, kNodeGroup, -1, -1, -1, 0);
        t.project.groupNodes[0].ring = 0;
      }
    }
    // The file keeps the unit the level was written in. Only a mismatch converts, for example a
    // level without kLevelMetric in a metric project, so that levels in memory share the project's
    // unit.
    const bool levelMetric = (head.flags & kLevelMetric) != 0;
    const bool projectMetric = IsMetricProject(window);
    if (!err && levelMetric != projectMetric)
      ConvertModelUnits(target, projectMetric ? 1 : 0, 0, 0, 0, 0, 0, 0, 0, kConvertWholeModel);
  }
  if (gLevelReadStream) {
    // The last count is taken while the file is still open, and the stream is cleared before
    // fclose so that a later query does not call ftell on a closed file.
    LevelReadPosition();
    gLevelReadStream = nullptr;
  }
  if (opened) CloseProgressWindow(0);
  if (f) std::fclose(f);
  // -1 marks a level that could not be read. The loops below that pick levels to load look for a
  // count of 0, so they do not try it again.
  if (err) v.objectCount = -1;
  return err;
}

// Copies the scratch window's colours into the level and maps each to a project colour. On failure
// it returns -1 with some arrays possibly allocated; the caller frees them with the level.
std::int16_t CaptureLevelColors(std::int16_t window, std::int16_t scratch, SymbolLevel* level) {
  const WindowColorTable* source = gWindowRecords[scratch].colorTable;
  const WindowColorTable* project = gWindowRecords[window].colorTable;
  std::int16_t count = source ? source->colorCount : 0;
  if (count < 0 || count > kMaxColors) count = 0;
  level->colorCount = 0;
  if (count == 0) return 0;
  level->colors = NewLevelArray<SymbolColor>(count);
  level->colorMap = NewLevelArray<std::int16_t>(count);
  level->styleMap = NewLevelArray<std::int16_t>(count);
  if (!level->colors || !level->colorMap || !level->styleMap) {
    ReportMemoryError(1602, count);
    return -1;
  }
  for (std::int16_t i = 0; i < count; ++i) {
    const RGBColor& c = source->colors[i];
    level->colors[i] = {c.red, c.green, c.blue};
    // The project's own match: among colours whose style is live, else the nearest of them.
    const std::int16_t match = FindOrAddColor(window, c.red, c.green, c.blue, 0);
    // Colour numbers start at 1, so 0 or less from FindOrAddColor means no match, and the nearest
    // project colour is used instead.
    level->colorMap[i] = match > 0 ? match : MatchLevelColorToProject(project, level->colors[i]);
    level->styleMap[i] = -1;
  }
  // Set last, so the count stays 0 until all three arrays are filled.
  level->colorCount = count;
  return 0;
}

// Copies the layer records and maps them to project layers by name. If the level's layer 2 and the
// project's layer 5 are both called Walls, layerMap[2] is 5. The comparison respects case, the
// first match wins, and a layer without a partner keeps -1.
std::int16_t CaptureLevelLayers(std::int16_t window, std::int16_t scratch, SymbolLevel* level) {
  const LayerList* source = gWindowRecords[scratch].layers;
  const LayerList* project = gWindowRecords[window].layers;
  const std::int16_t count = source ? static_cast<std::int16_t>(source->lastLayer + 1) : 0;
  level->layerCount = 0;
  if (count <= 0) return 0;
  level->layers = NewLevelArray<LayerRecord>(count);
  level->layerMap = NewLevelArray<std::int16_t>(count);
  if (!level->layers || !level->layerMap) {
    ReportMemoryError(1602, count);
    return -1;
  }
  std::memcpy(level->layers, source->layers, sizeof(LayerRecord) * static_cast<std::size_t>(count));
  for (std::int16_t i = 0; i < count; ++i) {
    level->layerMap[i] = -1;
    for (std::int16_t k = 0; project && k <= project->lastLayer; ++k)
      if (project->layers[k].flags != -1 && win32::lstrcmpA(project->layers[k].name, level->layers[i].name) == 0) {
        level->layerMap[i] = k;
        break;
      }
  }
  level->layerCount = count;
  return 0;
}

// Loads a level's display or decomposed objects, then the nested levels not yet there. Returns 0
// or the first error, which may come from a nested level while this one stays loaded. A decomposed
// load needs the display objects in memory, because their count sizes its array.
std::int16_t LoadSymbolLevelObjects(std::int16_t window, std::int16_t library, std::int16_t definition,
                                    std::int16_t level, std::int16_t progress, bool decomposed, bool redraw) {
  if (window == kScratchProjectSlot) return 0;
  SymbolDefinition* d = LiveDefinition(window, library, definition);
  if (!d || level < 0 || level > 2) return -3;
  if (gLevelLoadDepth >= kSymbolNestingLimit) return kLibraryTooOld;
  const std::int16_t scratch = kScratchProjectSlot;
  ClearWindowModel(scratch);
  std::int16_t err = ReadSymbolLevel(window, library, definition, level, scratch, progress, decomposed, 0x1E146);
  // Looked up again after the read, as after the nested loads below, so that the pointer is not
  // carried across calls that work on the libraries.
  d = LiveDefinition(window, library, definition);
  SymbolLevel& v = d->levels[level];
  ProjectModel& sp = gWindowRecords[scratch].project;
  const std::int32_t count = err ? 0 : *sp.lastObject + 1;
  if (!err && count > 0) {
    if (!decomposed) {
      // An earlier load of the level is released before its array pointers are overwritten.
      FreeSymbolLevel(window, &v);
      v.objects = NewLevelArray<ObjectRecord>(count);
      v.firstOffsets = NewLevelArray<std::int32_t>(count);
      v.secondOffsets = NewLevelArray<std::int32_t>(count);
      if (!v.objects || !v.firstOffsets || !v.secondOffsets || CaptureLevelColors(window, scratch, &v) ||
          CaptureLevelLayers(window, scratch, &v))
        err = -1;
    } else {
      if (v.decomposed) {
        for (std::int32_t i = 0; i < v.objectCount; ++i) FreeObjectData(&v.decomposed[i]);
        DisposePtr(reinterpret_cast<Ptr>(v.decomposed));
      }
      // Sized by the display count, not by the body's, so that one objectCount serves both arrays.
      // With 10 display objects a body of 12 loses its last two, and a body of 8 leaves two empty
      // records.
      v.decomposed = v.objectCount > 0 ? NewLevelArray<ObjectRecord>(v.objectCount) : nullptr;
      if (!v.decomposed) err = -1;
      // A decomposed body shorter than the display body (a file written elsewhere) leaves
      // empty records behind, not records of zeros.
      for (std::int32_t i = 0; !err && i < v.objectCount; ++i) InitObjectRecord(&v.decomposed[i]);
    }
    if (err) {
      ReportMemoryError(1602, count);
    } else {
      // Done while the objects are still in the scratch window, since the move works on a whole
      // window model.
      TranslateWindowModel(scratch, &v.origin);
      SymbolLibrary* l = OpenLibrary(window, library);
      ObjectRecord* into = decomposed ? v.decomposed : v.objects;
      for (std::int32_t i = 0; i < count; ++i) {
        ObjectRecord& o = sp.objects[i];
        // Records beyond the display count have no place in the level. Their data is freed here
        // because nothing takes it over.
        if (decomposed && i >= v.objectCount) {
          FreeObjectData(&o);
          std::memset(&o, 0, sizeof o);
          InitObjectRecord(&o);
          continue;
        }
        // Plain text keeps its block; a 3D text is faces like any other object.
        const bool isText = o.text && (o.text->kind & 0x3F) <= 1;
        // The low six bits of the kind decide: 0x41 gives 1 and is plain text, 0x42 gives 2 and is
        // not. Text, instances and objects with controls keep their blocks.
        if (!isText && !o.symbol && !o.controls && o.lastControl <= 0) FreeObjectBlocks(&o, kBlockAll);
        if (o.symbol) {
          SymbolReferenceTable* refs = ReferenceTableOf(scratch);
          std::int16_t entry = -1;
          // The reference is an index into the scratch window's table and means nothing in the
          // real one. The definition's name is looked up under this level's library, so scratch
          // entry 0 may become entry 7. If that fails, -1 leaves the instance unbound, and the
          // nested loop below passes over it.
          const std::int16_t r = o.symbol->reference;
          if (refs && r >= 0 && r <= refs->lastEntry &&
              FindOrAddSymbolReference(window, l->name, refs->entries[r].definitionName, &entry) == 0)
            o.symbol->reference = entry;
          else
            o.symbol->reference = -1;
          d = LiveDefinition(window, library, definition);
          l = OpenLibrary(window, library);
        }
        if (isText) CopyTextFonts(scratch, window, o.text);
        // A plain copy of the record, so the blocks it points to now belong to the level. Clearing
        // the slot leaves them a single owner.
        into[i] = o;
        // The slot is empty again, its attribute store too: the next copy into the scratch
        // window starts from a clean record.
        std::memset(&o, 0, sizeof o);
        InitObjectRecord(&o);
      }
      *sp.lastObject = -1;
      SymbolLevel& w = LiveDefinition(window, library, definition)->levels[level];
      if (!decomposed) {
        // Set before nested levels are loaded. A definition that contains itself then finds this
        // level's count above 0 and does not load it again.
        w.objectCount = count;
        MapLevelStyles(LibraryTableOf(window)->styles, gWindowRecords[scratch].surfaceStyles,
                       gWindowRecords[scratch].colorTable, &w);
      }
    }
  }
  // Runs on success and on failure, and must come before the recursion, which fills the same
  // scratch window.
  ClearWindowModel(scratch);
  if (err) {
    if (SymbolDefinition* dd = LiveDefinition(window, library, definition)) {
      if (!decomposed) {
        FreeSymbolLevel(window, &dd->levels[level]);
        dd->levels[level].objectCount = -1;
      }
    }
    return err;
  }
  // Nested instances bring their own levels.
  SymbolLevel& loaded = LiveDefinition(window, library, definition)->levels[level];
  ObjectRecord* objects = decomposed ? loaded.decomposed : loaded.objects;
  const std::int32_t n = loaded.objectCount;
  ++gLevelLoadDepth;
  // Ends at the first nested error. The object array is fetched again after each turn, and the
  // loop stops if the definition is gone.
  for (std::int32_t i = 0; !err && i < n && objects; ++i) {
    const SymbolInstanceRecord* s = objects[i].symbol;
    SymbolReferenceTable* refs = ReferenceTableOf(window);
    if (!s || !refs || s->reference < 0 || s->reference > refs->lastEntry) continue;
    const SymbolReference& r = refs->entries[s->reference];
    SymbolDefinition* nd = LiveDefinition(window, r.libraryIndex, r.definitionIndex);
    // The low byte of an instance's flags is the level it shows, and that bit of the definition's
    // flags must be set: flags ending in binary 101 offer levels 0 and 2 but not 1.
    const std::int16_t nl = static_cast<std::int16_t>(s->flags & 0xFF);
    if (!nd || nl > 2 || !((nd->flags >> nl) & 1)) continue;
    const SymbolLevel& nv = nd->levels[nl];
    // 0 means not loaded yet, while -1, a failed load, is passed over. A level already loaded is
    // still read when decomposed objects are wanted and it has none. Nested calls get no redraw,
    // which is left to the outermost one.
    if (nv.objectCount == 0 || (decomposed && nv.objectCount > 0 && !nv.decomposed))
      err = LoadSymbolLevelObjects(window, r.libraryIndex, r.definitionIndex, nl, progress, decomposed, false);
    d = LiveDefinition(window, library, definition);
    if (!d) break;
    objects = decomposed ? d->levels[level].decomposed : d->levels[level].objects;
  }
  --gLevelLoadDepth;
  if (!decomposed) {
    MarkInstancesOfDefinition(window, library, definition, level);
    if (redraw) UpdateMarkedInstances(window);
  }
  return err;
}

// Loads the levels shown by the window's own instances in three passes: mark them with
// kLevelInUse, load the marked ones whose count is 0, then clear the marks. Nested levels come in
// through LoadSymbolLevelObjects and are not marked here.
void LoadLevelsInUse(std::int16_t window) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  SymbolReferenceTable* refs = ReferenceTableOf(window);
  if (!t || !refs) return;
  ProjectModel& p = gWindowRecords[window].project;
  std::int32_t marked = 0;
  for (std::int32_t i = 0; p.objects && i <= *p.lastObject; ++i) {
    SymbolInstanceRecord* s = p.objects[i].symbol;
    if (!s || s->reference < 0 || s->reference > refs->lastEntry) continue;
    const SymbolReference& r = refs->entries[s->reference];
    SymbolDefinition* d = LiveDefinition(window, r.libraryIndex, r.definitionIndex);
    const int level = s->flags & 0xFF;
    if (!d || level > 2 || !((d->flags >> level) & 1)) continue;
    s->flags &= ~0x10000;
    // Counts levels, not instances: three instances of the same level raise it by one.
    if (!(d->levels[level].flags & kLevelInUse)) ++marked;
    d->levels[level].flags |= kLevelInUse;
  }
  std::int16_t err = 0;
  static std::int32_t loaded;  // the progress window's count
  // Being static, it still holds the total of the previous call.
  loaded = 0;
  if (marked) {
    OpenProgressWindow(1, 0, 1);
    SetProgressCountLabel(GetIndCString(1070, 59), &loaded, nullptr);
    BeginProgressPhase(0, marked, &loaded, GetIndPString(1070, 57));
  }
  for (std::int16_t l = 0; marked && l <= t->lastLibrary; ++l) {
    for (std::int16_t d = 0; OpenLibrary(window, l) && d <= OpenLibrary(window, l)->lastDefinition; ++d) {
      SymbolDefinition* def = LiveDefinition(window, l, d);
      if (!def) continue;
      for (std::int16_t k = 0; k < 3; ++k) {
        SymbolLevel& v = def->levels[k];
        // A count other than 0 means the level is loaded, perhaps as a nested part of an earlier
        // one in this pass, or has failed.
        if (!(v.flags & kLevelInUse) || v.objectCount != 0) continue;
        ++loaded;
        SpinBusyCursor(1);
        // A level that cannot be read (its record missing, a file too new) leaves the
        // others to load; a failed read or a stop leaves them unloaded.
        if (err < 0)
          v.objectCount = -1;
        else
          err = LoadSymbolLevelObjects(window, l, d, k, 2, false, false);
        def = LiveDefinition(window, l, d);
      }
    }
  }
  // The marks hold only within this function, so they are cleared from every live definition,
  // whatever became of its load.
  for (std::int16_t l = 0; l <= t->lastLibrary; ++l)
    for (std::int16_t d = 0; OpenLibrary(window, l) && d <= OpenLibrary(window, l)->lastDefinition; ++d)
      if (SymbolDefinition* def = LiveDefinition(window, l, d))
        for (SymbolLevel& v : def->levels) v.flags &= ~kLevelInUse;
  if (marked) CloseProgressWindow(0);
  // The loads above ran without redraw, so the instances they marked are brought up to date
  // together here.
  UpdateMarkedInstances(window);
}

// Frees the library's loaded levels that MarkLevelsInUse leaves unmarked and returns their number
// in count, 0 when the library is not open. The marks are set before the loop and cleared after
// it; leaving in between would keep them set. Levels with a count of 0 or -1 hold nothing to free
// and are not counted.
void FreeLevelsNotInUse(std::int16_t window, std::int16_t library, std::int16_t* count) {
  *count = 0;
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return;
  MarkLevelsInUse(window, true);
  for (std::int16_t d = 0; d <= l->lastDefinition; ++d) {
    SymbolDefinition* def = LiveDefinition(window, library, d);
    if (!def) continue;
    for (SymbolLevel& v : def->levels)
      if (v.objectCount > 0 && !(v.flags & kLevelInUse)) {
        FreeSymbolLevel(window, &v);
        ++*count;
      }
  }
  MarkLevelsInUse(window, false);
}

namespace {

// Searches the level and what is nested in it for display objects without decomposed ones, and
// stops at the first find. A level that is not loaded, with a count of 0 or -1, does not count as
// missing.
std::int16_t DecomposedMissing(std::int16_t window, const SymbolLevel* level, int depth) {
  if (level->objectCount > 0 && !level->decomposed) return 1;
  // The depth limit ends the search where definitions contain each other in a circle. It comes
  // after the test above, so a level at the limit is still checked itself, but not its instances.
  if (depth >= kSymbolNestingLimit || level->objectCount <= 0) return 0;
  SymbolReferenceTable* refs = ReferenceTableOf(window);
  for (std::int32_t i = 0; refs && i < level->objectCount; ++i) {
    const SymbolInstanceRecord* s = level->objects[i].symbol;
    if (!s || s->reference < 0 || s->reference > refs->lastEntry) continue;
    const SymbolReference& r = refs->entries[s->reference];
    const SymbolDefinition* d = LiveDefinition(window, r.libraryIndex, r.definitionIndex);
    const int nl = s->flags & 0xFF;
    if (d && nl <= 2 && ((d->flags >> nl) & 1) && DecomposedMissing(window, &d->levels[nl], depth + 1)) return 1;
  }
  return 0;
}

}  // namespace

std::int16_t LevelNeedsDecomposedObjects(std::int16_t window, const SymbolLevel* level) {
  return DecomposedMissing(window, level, 0);
}
