/*
 * Applies detail level, colour display and layer display to symbol instances. A setting is first
 * written into the instance's flags, then the definition level is fetched, and its colour or layer
 * map is pointed at entries of the window's own tables, which are extended when nothing matches.
 * In model windows the colour and layer settings descend into nested instances, with SettingsDepth
 * stopping the recursion. Because the maps belong to the definition level, instances showing the
 * same level share the result. Further functions reapply settings across a project, search for a
 * definition's use, refresh boxes and temporarily hide levels.
 */
#include "symbols/instancesettings.h"

#include <cstring>
#include <map>
#include <tuple>

#include "base/errors.h"
#include "model/shaderlayer.h"
#include "materials/stylecolors.h"
#include "materials/styles.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/paletterefreshes.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "symbols/instancedisplay.h"
#include "symbols/instances.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
#include "symbols/palettehooks.h"
#include "toolbox/memory.h"


namespace {

constexpr std::int16_t kSettingsLayerFlags = 5;  // visible and snapable

// Level counts set aside by SetInstanceLevelsShown, per level.
struct SetAsideLevel {
  // The object count to put back; 0 is possible for a level whose objects were not loaded.
  std::int32_t count;
  // Kept for comparison, to tell whether the level still has the same object array.
  const ObjectRecord* objects;
};
using SetAsideKey = std::tuple<const SymbolLibraryTable*, std::int16_t, std::int16_t, std::int32_t>;
// The key is library table, library index, definition index and level, so instances that share a
// level share one entry.
std::map<SetAsideKey, SetAsideLevel> gSetAsideLevels;

// Gives -1 when the project has no object list, so loops up to it do not run.
std::int32_t LastProjectObject(const WindowRecord& w) { return w.project.lastObject ? *w.project.lastObject : -1; }

SymbolLevel* LevelOf(SymbolDefinition* d, const SymbolInstanceRecord* instance) {
  // The index is not checked here; callers go through GetInstanceDefinition first, which refuses
  // levels above 2.
  return &d->levels[instance->flags & kInstanceLevelMask];
}

// Colour display 2: the style the library style maps to, found or added; -1 none.
std::int16_t TakeDefinitionStyle(std::int16_t window, const SymbolLevel* level, std::int16_t colour) {
  WindowRecord& w = gWindowRecords[window];
  SymbolLibraryTable* table = LibraryTableOf(window);
  if (!table || !table->styles || !level->styleMap || !w.surfaceStyles) return -1;
  // The colour must be below the level's colorCount, as the calling loop ensures.
  const std::int16_t libraryStyle = level->styleMap[colour];
  if (libraryStyle < 0 || !IsLiveStyle(table->styles, libraryStyle)) return -1;
  const SurfaceStyle* source = StyleAt(table->styles, libraryStyle);
  // Reusing an equal style keeps repeated settings from filling the window's list with copies.
  const std::int16_t found = FindEqualSurfaceStyle(w.surfaceStyles, source);
  if (found >= 0) return found;
  const std::int16_t added = AddSurfaceStyle(w.colorTable, w.surfaceStyles);
  if (added < 0) return -1;
  SurfaceStyle* style = StyleAt(w.surfaceStyles, added);
  char name[kNamedItemNameSize];
  std::memcpy(name, reinterpret_cast<const NamedItemHeader*>(source)->name, sizeof name);
  // Forces a terminator, since the name is used as a C string below.
  name[sizeof name - 1] = 0;
  CopySurfaceStyle(source, style, 0);
  style->flags &= ~kStyleFreeSlot;
  // The library's name is written only if it is not empty and no item in the window's list has it
  // yet.
  if (name[0] && !NamedItemExists(w.surfaceStyles, name))
    std::memcpy(reinterpret_cast<NamedItemHeader*>(style)->name, name, sizeof name);
  // The new style's index is also its colour slot, so a style at kMaxColors or above gets no
  // colour of its own.
  if (w.colorTable && added < kMaxColors) {
    const SymbolColor& c = level->colors[colour];
    w.colorTable->colors[added] = RGBColor{c.red, c.green, c.blue};
  }
  return added;
}

// The shared body of the level and colour settings.
std::int16_t ApplyInstanceLevelAndColors(std::int16_t window, SymbolInstanceRecord* instance, std::int16_t value,
                                         std::int16_t progress, bool setLevel) {
  if (setLevel) {
    // Written before the lookup, because GetInstanceDefinition reads the level from these flags.
    // The new level stays set even if the lookup fails.
    instance->flags = (instance->flags & ~kInstanceLevelMask) | (value & kInstanceLevelMask);
  } else {
    instance->flags = (instance->flags & ~kInstanceColorMask) | ((value & 3) << 8);
    // The active colour needs nothing from the definition, so nothing is loaded.
    if (value == 0) return 0;
  }
  SymbolDefinition* d = nullptr;
  const std::int16_t r = GetInstanceDefinition(window, instance, 1, &d, progress);
  if (r != 0 || !d) return r;
  SymbolLevel* level = LevelOf(d, instance);
  // Boxes differ by level, so the instance takes over the new level's box.
  if (setLevel) {
    instance->boxMinimum = level->boxMinimum;
    instance->boxMaximum = level->boxMaximum;
  }
  // Read back from the flags, so a change of level also maps the new level's colours under the
  // instance's existing colour display.
  const std::int16_t display = static_cast<std::int16_t>((instance->flags & kInstanceColorMask) >> 8);
  if (display == 0) return 0;
  WindowRecord& w = gWindowRecords[window];
  WindowColorTable* table = w.colorTable;
  const bool modeling = w.kind == kModelWindowKind;
  // Remembered so that the switch to extended mode can be undone if no map entry changes.
  const std::int16_t oldMode = table ? table->colorMode : 0, oldCount = table ? table->colorCount : 0;
  if (display == 2 && table && table->colorMode != kExtendedColorMode) {
    table->colorCount = table->colorMode;
    table->colorMode = kExtendedColorMode;
  }
  bool changed = false;
  for (std::int16_t c = 0; c < level->colorCount && level->colorMap && table; ++c) {
    // Starting from the present entry means a colour for which no style or match is had keeps its
    // mapping.
    std::int16_t entry = level->colorMap[c];
    if (display == 2 && modeling) {
      const std::int16_t style = TakeDefinitionStyle(window, level, c);
      // Map entries are one above the style index: style 4 is stored as 5.
      if (style >= 0) entry = static_cast<std::int16_t>(style + 1);
    } else {
      // Also taken for display 2 outside model windows, where the colour itself is matched instead
      // of a style.
      const SymbolColor& rgb = level->colors[c];
      const std::int16_t nearest = FindOrAddColor(window, rgb.red, rgb.green, rgb.blue, 0);
      if (nearest > 0) entry = nearest;
    }
    if (entry != level->colorMap[c]) changed = true;
    level->colorMap[c] = entry;
  }
  if (display == 2 && table) {
    // With no entry changed, the window goes back to its former colour mode. If it was already
    // extended, there is nothing to undo.
    if (!changed && oldMode != kExtendedColorMode) {
      table->colorMode = oldMode;
      table->colorCount = oldCount;
    }
    LoadBaseColors(table);
    BuildColorShades(table);
    const SymbolLevelDisplay& palettes = gSymbolLevelDisplay.Get();
    if (palettes.updateColorsPalette) palettes.updateColorsPalette();
    if (changed && palettes.refreshSurfaceStylePalette) palettes.refreshSurfaceStylePalette();
  }
  if (modeling && level->objects) {
    SettingsDepth depth;
    // At the depth limit the result is still 0; instances nested deeper keep their settings.
    if (!depth.ok) return 0;
    // The nested records belong to the definition level, so their new colour display holds for
    // every instance that shows it. Results of the nested calls are not passed on.
    for (std::int32_t i = 0; i < level->objectCount; ++i)
      if (SymbolInstanceRecord* nested = level->objects[i].symbol)
        SetInstanceColorDisplay(window, nested, display, progress);
  }
  return 0;
}

}  // namespace

std::int16_t SetInstanceDetailLevel(std::int16_t window, SymbolInstanceRecord* instance, std::int16_t level,
                                    std::int16_t progress) {
  return ApplyInstanceLevelAndColors(window, instance, level, progress, true);
}

std::int16_t SetInstanceColorDisplay(std::int16_t window, SymbolInstanceRecord* instance, std::int16_t display,
                                     std::int16_t progress) {
  return ApplyInstanceLevelAndColors(window, instance, display, progress, false);
}

std::int16_t SetInstanceLayerDisplay(std::int16_t window, SymbolInstanceRecord* instance, std::int16_t display,
                                     std::int16_t progress) {
  if (FreeMem() < 128) {
    ReportMemoryError(1606, FreeMem());
    return -1;
  }
  if (display)
    instance->flags |= kInstanceDefinitionLayers;
  else
    instance->flags &= ~kInstanceDefinitionLayers;
  // Active-layer display needs no map, so the definition is not looked up.
  if (display != 1) return 0;
  SymbolDefinition* d = nullptr;
  // A failed lookup still returns 0 with the flag set, unlike the colour setting, which passes the
  // lookup's code on.
  if (GetInstanceDefinition(window, instance, 1, &d, progress) != 0 || !d) return 0;
  SymbolLevel* level = LevelOf(d, instance);
  WindowRecord& w = gWindowRecords[window];
  bool changed = false;
  for (std::int16_t l = 0; l < level->layerCount && level->layers && level->layerMap && w.layers; ++l) {
    // Layers are matched by name, so a definition layer "Walls" joins the window's "Walls" and is
    // added only when there is none.
    std::int16_t index = FindLayerByName(w.layers, level->layers[l].name);
    if (index < 0) index = AddLayer(w.layers, 0, level->layers[l].name, kSettingsLayerFlags);
    // If the layer cannot be added, the old map entry stays and the loop goes on.
    if (index < 0) continue;
    if (level->layerMap[l] != index) changed = true;
    level->layerMap[l] = index;
  }
  if (auto f = gModelPaletteRefreshes->redrawLayersPalette; changed && f) f();
  if (w.kind == kModelWindowKind && level->objects) {
    SettingsDepth depth;
    if (!depth.ok) return 0;
    for (std::int32_t i = 0; i < level->objectCount; ++i)
      if (SymbolInstanceRecord* nested = level->objects[i].symbol) {
        const std::int16_t r = SetInstanceLayerDisplay(window, nested, 1, progress);
        // The only nonzero result is -1 for low memory, which ends the whole descent.
        if (r != 0) return r;
      }
  }
  return 0;
}

// Sets each instance to the displays its flags already hold, which rebuilds the maps against the
// window's present layers and colours. Levels may be loaded on the way, without progress.
void SetProjectInstanceDisplays(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  for (std::int32_t i = 0; i <= LastProjectObject(w); ++i) {
    SymbolInstanceRecord* instance = w.project.objects[i].symbol;
    if (!instance) continue;
    SetInstanceLayerDisplay(window, instance, (instance->flags & kInstanceDefinitionLayers) ? 1 : 0, 0);
    SetInstanceColorDisplay(window, instance, static_cast<std::int16_t>((instance->flags & kInstanceColorMask) >> 8),
                            0);
  }
}

void UpdateMarkedInstances(std::int16_t window) {
  if (!ReferenceTableOf(window)) return;
  WindowRecord& w = gWindowRecords[window];
  for (std::int32_t i = 0; i <= LastProjectObject(w); ++i) {
    SymbolInstanceRecord* instance = w.project.objects[i].symbol;
    if (!instance || !(instance->flags & kInstanceMarked)) continue;
    // Cleared before the work, so an instance whose definition cannot be had is not tried again on
    // the next call.
    instance->flags &= ~kInstanceMarked;
    SetInstanceLayerDisplay(window, instance, (instance->flags & kInstanceDefinitionLayers) ? 1 : 0, 1);
    SetInstanceColorDisplay(window, instance, static_cast<std::int16_t>((instance->flags & kInstanceColorMask) >> 8),
                            1);
    if (auto f = gModelViewNotices->redrawObject; w.window && f) f(window, i, 2);
  }
}

// Answers 1 if the instance, or one nested below it, shows the named definition at that level. A 0
// can also mean low memory, a failed lookup or the depth limit.
std::int16_t InstanceUsesDefinitionName(std::int16_t window, const SymbolInstanceRecord* instance, const char* name,
                                        std::int16_t level) {
  if (FreeMem() < 128) {
    ReportMemoryError(1606, FreeMem());
    return 0;
  }
  const SymbolReferenceTable* refs = ReferenceTableOf(window);
  if (!refs || !instance || instance->reference < 0 || instance->reference > refs->lastEntry) return 0;
  const SymbolReference& r = refs->entries[instance->reference];
  // Compared by reference before the lookup, so a direct match needs no library to be loaded.
  if (std::strcmp(r.definitionName, name) == 0 && (instance->flags & kInstanceLevelMask) == level) return 1;
  SymbolDefinition* d = nullptr;
  if (GetInstanceDefinition(window, instance, 1, &d, 1) != 0 || !d) return 0;
  const SymbolLevel* l = LevelOf(d, instance);
  SettingsDepth depth;
  if (!depth.ok || !l->objects) return 0;
  for (std::int32_t i = 0; i < l->objectCount; ++i)
    if (l->objects[i].symbol && InstanceUsesDefinitionName(window, l->objects[i].symbol, name, level)) return 1;
  return 0;
}

void RefreshInstanceBoxes(std::int16_t window, std::int16_t library, std::int16_t definition, std::int16_t level) {
  if (!ReferenceTableOf(window)) return;
  WindowRecord& w = gWindowRecords[window];
  for (std::int32_t i = 0; i <= LastProjectObject(w); ++i) {
    SymbolInstanceRecord* instance = w.project.objects[i].symbol;
    if (!instance || !ReferenceNames(window, instance, library, definition) ||
        (instance->flags & kInstanceLevelMask) != level)
      continue;
    SymbolDefinition* d = nullptr;
    // Nothing is loaded here: the box is held by the level itself and can be copied while its
    // object count is still 0.
    if (GetInstanceDefinition(window, instance, 0, &d, 0) != 0 || !d) continue;
    instance->boxMinimum = LevelOf(d, instance)->boxMinimum;
    instance->boxMaximum = LevelOf(d, instance)->boxMaximum;
  }
}

// Hides or brings back the levels used by the window's instances and returns 1 if there was one to
// act on. Hiding sets the count to -1, which makes GetInstanceDefinition answer
// kInstanceLevelMissing before it reaches the load, so a hidden level is not reloaded on demand.
std::int16_t SetInstanceLevelsShown(std::int16_t window, std::int16_t shown) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return 0;
  WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject) return 0;
  // The clipboard keeps symbol tables whatever kind it shows.
  const std::int16_t kind = w.kind;
  // No path leaves the function before the kind is put back below; keep it so when adding an exit.
  w.kind = kModelWindowKind;
  std::int16_t any = 0;
  for (std::int32_t i = 0; i <= LastProjectObject(w); ++i) {
    const SymbolInstanceRecord* instance = w.project.objects[i].symbol;
    if (!instance) continue;
    SymbolDefinition* d = nullptr;
    const std::int16_t r = GetInstanceDefinition(window, instance, 0, &d, 0);
    // A level already set aside reports kInstanceLevelMissing itself, so that result must pass
    // this test.
    if (!d || (r != 0 && r != kInstanceLevelMissing)) continue;
    const SymbolReference& ref = ReferenceTableOf(window)->entries[instance->reference];
    const SetAsideKey key{LibraryTableOf(window), ref.libraryIndex, ref.definitionIndex,
                          instance->flags & kInstanceLevelMask};
    auto it = gSetAsideLevels.find(key);
    // Missing and not set aside means the level is really absent, so there is nothing to hide or
    // restore.
    if (r != 0 && it == gSetAsideLevels.end()) continue;
    any = 1;
    SymbolLevel* level = LevelOf(d, instance);
    if (!shown) {
      // Set aside once; a second call must not take the boxes' count for the level's own.
      if (it == gSetAsideLevels.end()) {
        gSetAsideLevels[key] = SetAsideLevel{level->objectCount, level->objects};
        // A level of 12 objects has 12 in the map and -1 here; showing it again puts the 12 back.
        // A second instance of the level finds the entry and changes nothing.
        level->objectCount = -1;
      }
    } else if (it != gSetAsideLevels.end()) {
      // Put back exactly what was set aside, unless the level was replaced meanwhile.
      if (level->objects == it->second.objects && level->objectCount == -1) level->objectCount = it->second.count;
      // Erased even when the level was replaced, so a later hide records the new level's count.
      gSetAsideLevels.erase(it);
    }
  }
  w.kind = kind;
  return any;
}
