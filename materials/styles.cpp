/*
 * Keeps lists of surface styles and the references objects hold to them. A style is known by its
 * slot in the list's array, and objects and faces name it by colour number, slot + 1, with 0 for
 * none; slots therefore stay put, and a removed style is flagged free and unlinked. Adding a style
 * also claims its palette entry when a palette is given. Merging looks for an equal style first,
 * by layers and texture sizes and not by name, and adds one when there is none. A callback table
 * lets the general named-list code release, compare, replace and guard styles.
 */
#include "materials/styles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/alerts.h"
#include "base/errors.h"
#include "base/filerefs.h"
#include "base/stringlists.h"
#include "base/units.h"
#include "files/imagereference.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/textures.h"
#include "model/attributeservices.h"
#include "model/colors.h"
#include "model/coloruses.h"
#include "model/objects.h"
#include "model/shadertable.h"
#include "model/windows.h"
#include "toolbox/dialogs.h"

namespace {

using Byte = std::uint8_t;

constexpr std::int16_t kStyleNames = 8040;
constexpr std::int16_t kStyleBaseName = 23;
constexpr std::int16_t kRenderErrors = 8099;
constexpr std::int16_t kTooManyStyles = 10;
constexpr std::int16_t kStyleMessages = 8042;
constexpr std::int16_t kPurgeQuestion = 3;

// The order is that of the shader component numbers, since InitSurfaceStyle passes the same index
// as the component. The index must be 0 to 3.
ShaderLayer* LayerOf(SurfaceStyle* s, int i) {
  ShaderLayer* layers[4] = {&s->colour, &s->reflectance, &s->transparency, &s->displacement};
  return layers[i];
}
const ShaderLayer* LayerOf(const SurfaceStyle* s, int i) { return LayerOf(const_cast<SurfaceStyle*>(s), i); }

// Outside extended mode the mode value is itself the number of colours.
std::int16_t ColoursInUse(const WindowColorTable* palette) {
  return palette->colorMode == kExtendedColorMode ? palette->colorCount : palette->colorMode;
}

// The layer's block size from the shader table, the whole block when the table has no entry.
std::int32_t BlockSize(const ShaderLayer& layer, bool* image) {
  ShaderTableEntry* entry = nullptr;
  *image = false;
  // For a shader the table does not know, the whole block is compared, so no difference is missed.
  if (GetShaderEntry(layer.component, layer.kind, &entry) < 0 || !entry) return kShaderParameterBlockSize;
  *image = (entry->flags & kShaderImage) != 0;
  // Keeps a size from the table within the block, as it goes straight into memcmp.
  return std::clamp<std::int32_t>(entry->totalBytes, 0, kShaderParameterBlockSize);
}

bool LayersEqual(const ShaderLayer& a, const ShaderLayer& b) {
  if (a.kind != b.kind || a.version != b.version) return false;
  bool image = false;
  const std::int32_t size = BlockSize(a, &image);
  // The size test also keeps the subtraction further down from going negative, which as size_t
  // would be a huge length.
  if (!image || size < kImageMapReferenceSize) return std::memcmp(a.parameters, b.parameters, size) == 0;
  // The file reference at the start of the block is compared by CompareFileRefs and not byte by
  // byte. It is copied out first, so the raw block need not be aligned for it.
  FileRef fa, fb;
  std::memcpy(&fa, a.parameters, sizeof fa);
  std::memcpy(&fb, b.parameters, sizeof fb);
  if (CompareFileRefs(&fa, &fb) != 0) return false;
  // The loaded-image slot is the running program's, never part of the style.
  return std::memcmp(a.parameters + 512, b.parameters + 512, kLoadedImageAt - 512) == 0 &&
         std::memcmp(a.parameters + kImageMapReferenceSize, b.parameters + kImageMapReferenceSize,
                     static_cast<std::size_t>(size - kImageMapReferenceSize)) == 0;
}

// The colour the style's palette entry takes in the target.
void TakeSourceColour(WindowColorTable* target, std::int16_t index, const WindowColorTable* source,
                      std::int16_t sourceIndex, const SurfaceStyle* style) {
  if (!target) return;
  if (source && sourceIndex >= 0 && sourceIndex < kMaxColors) {
    target->colors[index] = source->colors[sourceIndex];
    // Shades are derived from the colours, so they are rebuilt after an entry was written
    // directly.
    BuildColorShades(target);
  } else {
    SetPaletteColorFromStyle(target, index, style);
  }
}

// The target's index of an equal style, added (with the target palette) and copied when none is.
std::int16_t FindOrAddStyle(NamedList* sourceList, std::int16_t sourceIndex, const WindowColorTable* sourcePalette,
                            NamedList* targetList, WindowColorTable* targetPalette, bool sourceColour) {
  const SurfaceStyle* source = StyleAt(sourceList, sourceIndex);
  std::int16_t found = FindEqualSurfaceStyle(targetList, source);
  // An equal style is reused as it stands: it keeps its own name and palette entry.
  if (found >= 0) return found;
  found = AddSurfaceStyle(targetPalette, targetList);
  if (found < 0) return found;
  CopySurfaceStyle(source, StyleAt(targetList, found), 1);
  StyleAt(targetList, found)->flags &= ~kStyleFreeSlot;
  // Overwrites the entry that AddSurfaceStyle claimed while the style had default layers. With
  // sourceColour the source palette's stored colour is taken over; otherwise the colour is
  // computed from the style.
  TakeSourceColour(targetPalette, found, sourceColour ? sourcePalette : nullptr, sourceIndex,
                   StyleAt(targetList, found));
  return found;
}

// Filled by position, so the order must follow NamedListCallbacks. New lists, lists fitted later
// and the installed routines all draw on this one table.
const NamedListCallbacks kStyleCallbacks = {nullptr,
                                            ReleaseSurfaceStyle,
                                            nullptr,
                                            StyleItemsEqual,
                                            ReplaceStyleReferences,
                                            MayDeleteSurfaceStyle};

}  // namespace

SurfaceStyle* gEditedSurfaceStyle = nullptr;

// Goes by the current window, not by the window a list belongs to: 25.0 when its unit type is 1,
// and 12.0 otherwise, also without a window or unit format.
double DefaultTextureSize() {
  if (gCurrentWindow >= 0) {
    const UnitFormat* u = gWindowRecords[gCurrentWindow].unitFormat;
    if (u && u->unitType == 1) return 25.0;
  }
  return 12.0;
}

void InstallSurfaceStyleListRoutines() {
  gSurfaceStyleListRoutines.Install({.dispose = kStyleCallbacks.dispose,
                                     .equal = kStyleCallbacks.equal,
                                     .replace = kStyleCallbacks.replace,
                                     .mayDelete = kStyleCallbacks.mayDelete});
}

void InstallSurfaceStyleCallbacks(NamedList* list) {
  if (list) list->callbacks = kStyleCallbacks;
}

// The caller owns the list and gives it back through DisposeSurfaceStyleList. On failure the
// pointer is null and the result -1.
std::int16_t CreateSurfaceStyleList(NamedList** list) {
  *list = static_cast<NamedList*>(std::calloc(1, sizeof(NamedList)));
  if (!*list) return -1;
  InitNamedList(*list, kSurfaceStyleItemSize, &kStyleCallbacks);
  return 0;
}

// The contents go before the list record itself. The caller's pointer is cleared, so a second call
// does nothing.
void DisposeSurfaceStyleList(NamedList** list) {
  if (!list || !*list) return;
  DisposeNamedList(*list);
  std::free(*list);
  *list = nullptr;
}

// Empties the list but keeps its storage, so it can be filled again without allocating.
void ClearSurfaceStyleList(NamedList* list) {
  if (!list) return;
  for (std::int16_t i = 0; list->items && i <= list->lastIndex; ++i) ReleaseSurfaceStyle(StyleAt(list, i));
  list->lastIndex = -1;
  list->firstItem = list->lastItem = list->currentItem = -1;
}

// The range is checked before the slot is read, so a null list or an index of -1 simply gives
// false.
bool IsLiveStyle(const NamedList* list, std::int16_t index) {
  return list && list->items && index >= 0 && index <= list->lastIndex &&
         !(StyleAt(list, index)->flags & kStyleFreeSlot);
}

std::int16_t InitSurfaceStyle(SurfaceStyle* style) {
  std::memset(style, 0, sizeof *style);
  // Slot 0 is a valid neighbour, so the zeroes from memset would be false links; -1 stands for
  // none.
  style->header.previous = style->header.next = -1;
  style->flags = 0x202;
  std::int16_t err = 0;
  for (int i = 0; i < 4; ++i) {
    std::int16_t version = 0;
    GetShaderParameterVersion(static_cast<std::int16_t>(i), kDefaultStyleLayerKinds[i], &version);
    // A layer that fails turns the result into -1, but the remaining layers are still set up.
    if (InitShaderLayer(LayerOf(style, i), static_cast<std::int16_t>(i), kDefaultStyleLayerKinds[i], version)) err = -1;
  }
  style->textureSizeS = style->textureSizeT = style->solidTextureSize = DefaultTextureSize();
  return err;
}

// Returns the new slot, or -1 with nothing left linked. The palette limit is tested before the
// list is touched, and the new style becomes current.
std::int16_t AddSurfaceStyle(WindowColorTable* palette, NamedList* list) {
  if (palette && ColoursInUse(palette) >= kMaxColors) {
    ShowError(kRenderErrors, kTooManyStyles);
    return -1;
  }
  if (!list) return -1;
  std::int16_t index = -1;
  // Free slots are reused only when a palette is given. Without one the style is appended after
  // lastIndex, so imported styles stand together behind the old ones.
  if (palette && list->items)
    for (std::int16_t i = 0; i <= list->lastIndex && index < 0; ++i)
      if (StyleAt(list, i)->flags & kStyleFreeSlot) index = i;
  if (index < 0) {
    if (list->lastIndex + 1 >= list->capacity && GrowNamedListStorage(list, 1, 10) != 0) return -1;
    index = ++list->lastIndex;
  }
  // Taken after the growth above, which may move the storage.
  SurfaceStyle* style = StyleAt(list, index);
  InitSurfaceStyle(style);
  MakeUniqueName(list, style->header.name, index, kStyleNames, kStyleBaseName, 2);
  RelinkNamedItem(list, index, list->lastItem, kRelinkAfter);
  // An empty list has no last item to link behind, so both ends are set here.
  if (list->firstItem == -1) list->firstItem = list->lastItem = index;
  if (palette && LinkStyleToPaletteColor(palette, index) != 0) {
    // Undoes the addition. lastIndex stays as it is, and the slot remains as a free one that a
    // later call can reuse.
    ReleaseSurfaceStyle(style);
    RelinkNamedItem(list, index, -1, kRelinkUnlinkFirst);
    list->currentItem = -1;
    return -1;
  }
  list->currentItem = index;
  if (palette) palette->currentColor = static_cast<std::int16_t>(index + 1);
  return index;
}

// Sets the flag and nothing else: the contents stay in the slot and unlinking is up to the caller.
// Code that walks the slots must therefore test the flag.
void ReleaseSurfaceStyle(void* style) { static_cast<SurfaceStyle*>(style)->flags |= kStyleFreeSlot; }

// Copies everything from the flags member to the end of the structure. The header before it holds
// the links, so the target keeps its place in its list. The free flag travels along, which is why
// merging clears it afterwards. A member that should be copied has to stand behind flags.
void CopySurfaceStyle(const SurfaceStyle* source, SurfaceStyle* target, std::int16_t withName) {
  if (!source || !target || source == target) return;
  if (withName) std::memcpy(target->header.name, source->header.name, kNamedItemNameSize);
  const std::size_t from = offsetof(SurfaceStyle, flags);
  std::memcpy(reinterpret_cast<Byte*>(target) + from, reinterpret_cast<const Byte*>(source) + from,
              sizeof(SurfaceStyle) - from);
}

std::int16_t SurfaceStylesEqual(const SurfaceStyle* a, const SurfaceStyle* b) {
  for (int i = 0; i < 4; ++i)
    if (!LayersEqual(*LayerOf(a, i), *LayerOf(b, i))) return 0;
  // Sizes of 12.0 and 12.0000005 count as equal, 12.0 and 12.00001 do not.
  constexpr double kTolerance = 1e-6;
  if (std::fabs(a->textureSizeS - b->textureSizeS) > kTolerance ||
      std::fabs(a->textureSizeT - b->textureSizeT) > kTolerance ||
      std::fabs(a->solidTextureSize - b->solidTextureSize) > kTolerance)
    return 0;
  return 1;
}

std::int16_t StyleItemsEqual(const void* a, const void* b) {
  return SurfaceStylesEqual(static_cast<const SurfaceStyle*>(a), static_cast<const SurfaceStyle*>(b));
}

// Searches in slot order, not display order, and gives the first match. Free slots are passed over
// because they still hold the old style's data.
std::int16_t FindEqualSurfaceStyle(const NamedList* list, const SurfaceStyle* style) {
  if (!list || !list->items) return -1;
  for (std::int16_t i = 0; i <= list->lastIndex; ++i)
    if (!(StyleAt(list, i)->flags & kStyleFreeSlot) && SurfaceStylesEqual(StyleAt(list, i), style)) return i;
  return -1;
}

std::int16_t PurgeSurfaceStyles(std::int16_t window, NamedList* list, std::int16_t confirm) {
  if (!list) return 0;
  if (confirm) {
    unsigned char text[256];
    const char* s = GetIndCString(kStyleMessages, kPurgeQuestion);
    // ParamText takes a Pascal string: the first byte is the length, so at most 255 characters
    // fit.
    text[0] = static_cast<unsigned char>(std::min<std::size_t>(std::strlen(s), 255));
    std::memcpy(text + 1, s, text[0]);
    ParamText(text, nullptr, nullptr, nullptr);
    if (ShowAlert(173, 2) != 1) return 0;
  }
  const std::int16_t last = list->lastIndex;
  for (std::int16_t i = 0; list->items && i <= last; ++i) {
    SurfaceStyle* style = StyleAt(list, i);
    if (style->flags & kStyleFreeSlot) continue;
    // Slot 0 is colour 1, and so on.
    if (IsColorInUse(window, 1, static_cast<std::int16_t>(i + 1))) continue;
    // One linked style is left, and it is kept even if unused, so purging does not empty the list.
    if (list->firstItem == list->lastItem) break;
    ReleaseSurfaceStyle(style);
    RelinkNamedItem(list, i, -1, kRelinkUnlinkFirst);
  }
  return 1;
}

// Rewrites the colour of an object, its faces and its decals. The low three bits of mode choose
// the rule: 1 replaces each colour, 2 shifts it by replacement, and 4 replaces those below (0x10),
// equal to (0x20) or above (0x40) colour key + 1. With mode 0x24, key 4 and replacement 1, colour
// 5 becomes 2 and the others stay.
void ReplaceStyleReferences(ObjectRecord* object, std::int16_t replacement, std::int16_t key, std::int16_t mode) {
  if (!object || (object->lastFace < 0 && !object->text && !object->symbol)) return;
  const std::int32_t d = key + 1;
  const WindowColorTable* palette = gCurrentWindow >= 0 ? gWindowRecords[gCurrentWindow].colorTable : nullptr;
  bool changed = false;
  auto next = [&](std::int32_t c) -> std::int32_t {
    // 0 means no colour, and stays so under each rule, even a shift.
    if (c == 0) return 0;
    std::int32_t g;
    // Tested before the -1 case, because for a shift -1 is a distance and not the request for the
    // nearest palette colour.
    if ((mode & 7) == 2)
      g = replacement;
    else if (replacement == -1)
      g = palette ? FindNearestColor(palette, static_cast<std::int16_t>(c)) : c;
    else
      g = replacement + 1;
    // Keeps colours above the key from landing beyond it: with mode 0x44, key 4 and replacement 8,
    // colour 7 would become 9 and is held to 5.
    if ((mode & 0x04) && (mode & 0x40)) g = std::min(g, d);
    switch (mode & 7) {
      case 1:
        return g;
      case 2:
        return g + c;
      case 4:
        if (((mode & 0x10) && c < d) || ((mode & 0x20) && c == d) || ((mode & 0x40) && c > d)) return g;
        return c;
      default:
        return c;
    }
  };
  const std::int16_t own = GetObjectAttributeShort(object, kTagColor);
  if (const std::int32_t v = next(own); v != own) {
    SetObjectAttributeShort(object, static_cast<std::int16_t>(v), kTagColor);
    changed = true;
  }
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    const std::int16_t c = GetFaceAttributeShort(object, f, kTagColor, 0);
    if (const std::int32_t v = next(c); v != c) {
      SetFaceAttributeShort(object, f, static_cast<std::int16_t>(v), kTagColor);
      changed = true;
    }
  }
  DecalList decals;
  if (GetObjectDecals(object, object->ring, &decals) == 0) {
    bool decalsChanged = false;
    for (int i = 0; i < decals.count; ++i) {
      // Decals store the slot, not the colour number, hence + 1 here and - 1 on the way back. A
      // style of -1 becomes 0 and is left alone.
      const std::int32_t c = decals.decals[i].style + 1;
      if (const std::int32_t v = next(c); v != c) {
        decals.decals[i].style = static_cast<std::int16_t>(v - 1);
        decalsChanged = true;
      }
    }
    // The decals were changed in a local list, which is written back once as a whole.
    if (decalsChanged) {
      SetObjectDecals(object, &object->ring, &decals);
      changed = true;
    }
  }
  if (changed) MarkObjectChanged(&object->changeWord, 4, static_cast<std::int16_t>(0xFFFF));
}

// Gives 1 when the style may go, 0 when its colour is in use, and -1 when symbols use it. Without
// a symbol routine installed, a colour in use gives 0.
std::int16_t MayDeleteSurfaceStyle(std::int16_t window, std::int16_t index) {
  const auto colour = static_cast<std::int16_t>(index + 1);
  if (!IsColorInUse(window, 1, colour)) return 1;
  auto symbols = gObjectAttributeServices->isStyleUsedBySymbols;
  return symbols && symbols(window, 1, colour) ? -1 : 0;
}

// Points the target object at styles in the target list that equal those of the source object. It
// stops at the first failure, and styles and references already made until then stay.
std::int16_t MergeObjectSurfaceStyles(NamedList* sourceList, const WindowColorTable* sourcePalette,
                                      const ObjectRecord* sourceObject, NamedList* targetList,
                                      WindowColorTable* targetPalette, ObjectRecord* targetObject) {
  if (!sourceList || !targetList || !sourceObject || !targetObject) return -1;
  auto merge = [&](std::int32_t colour, bool sourceColour) -> std::int16_t {
    const auto index = static_cast<std::int16_t>(colour - 1);
    // A reference to a free or nonexistent slot ends the merge with -1.
    if (!IsLiveStyle(sourceList, index)) return -1;
    return FindOrAddStyle(sourceList, index, sourcePalette, targetList, targetPalette, sourceColour);
  };
  // An object without a colour of its own still brings its faces' and decals' styles.
  const std::int16_t own = GetObjectAttributeShort(sourceObject, kTagColor);
  if (own != 0) {
    // Done before faces and decals, so that a style they share with the object enters with the
    // source palette's stored colour; for the later ones it is computed.
    const std::int16_t found = merge(own, true);
    if (found < 0) return found;
    if (std::int16_t err = SetObjectAttributeShort(targetObject, static_cast<std::int16_t>(found + 1), kTagColor))
      return err;
  }
  // The two objects may differ in faces; only those both have are treated.
  const std::int32_t faces = std::min(sourceObject->lastFace, targetObject->lastFace);
  for (std::int32_t f = 0; f <= faces; ++f) {
    const std::int16_t c = GetFaceAttributeShort(sourceObject, f, kTagColor, 0);
    if (c == 0) continue;
    const std::int16_t found = merge(c, false);
    if (found < 0) return found;
    if (std::int16_t err = SetFaceAttributeShort(targetObject, f, static_cast<std::int16_t>(found + 1), kTagColor))
      return err;
  }
  DecalList decals;
  if (GetObjectDecals(sourceObject, sourceObject->ring, &decals) == 0 && decals.count > 0) {
    for (int i = 0; i < decals.count; ++i) {
      const std::int16_t found = merge(decals.decals[i].style + 1, false);
      if (found < 0) return found;
      decals.decals[i].style = found;
    }
    if (std::int16_t err = SetObjectDecals(targetObject, &targetObject->ring, &decals)) return err;
  }
  return 0;
}

// Fills indexTable, if given, with the target slot for each source slot, or for each palette
// colour when the source has no styles; the caller provides that many entries. A failure is
// entered as a negative value and returned at the end, while the loop goes on.
std::int16_t MergeSurfaceStyleList(NamedList* target, const NamedList* source, const WindowColorTable* sourcePalette,
                                   std::int16_t* indexTable) {
  if (!target || !source) return -1;
  std::int16_t result = 0;
  if (source->lastIndex >= 0 && source->items) {
    for (std::int16_t i = 0; i <= source->lastIndex; ++i) {
      const SurfaceStyle* style = StyleAt(source, i);
      std::int16_t found = FindEqualSurfaceStyle(target, style);
      if (found < 0) {
        // No palette is passed, so the target's palette entries are still to be brought in step by
        // SyncPaletteWithSurfaceStyles.
        found = AddSurfaceStyle(nullptr, target);
        if (found >= 0) {
          CopySurfaceStyle(style, StyleAt(target, found), 1);
          // The loop takes free source slots too, so that each index has an entry. Their copied
          // flags would leave the new slot marked free.
          StyleAt(target, found)->flags &= ~kStyleFreeSlot;
        }
      }
      if (found < 0) result = found;
      if (indexTable) indexTable[i] = found;
    }
    return result;
  }
  if (!sourcePalette) return 0;
  const std::int16_t n = ColoursInUse(sourcePalette);
  for (std::int16_t i = 0; i < n; ++i) {
    SurfaceStyle made;
    InitSurfaceStyle(&made);
    InitStyleFromColor(&sourcePalette->colors[i], &made);
    // Colours that repeat in the palette meet in one style: if colours 2 and 6 are equal, both
    // table entries name the same slot.
    std::int16_t found = FindEqualSurfaceStyle(target, &made);
    if (found < 0) {
      found = AddSurfaceStyle(nullptr, target);
      if (found >= 0) {
        SurfaceStyle* added = StyleAt(target, found);
        // Just the layers are taken over; the name, links and texture sizes set by AddSurfaceStyle
        // stay.
        for (int l = 0; l < 4; ++l) *LayerOf(added, l) = *LayerOf(&made, l);
      }
    }
    if (found < 0) result = found;
    if (indexTable) indexTable[i] = found;
  }
  return result;
}

void NameSurfaceStyle(void* style, const char* name, std::int16_t) {
  auto* s = static_cast<SurfaceStyle*>(style);
  // Zeroing first clears the rest of a longer old name. A name beyond the limit is cut, and null
  // leaves the name empty.
  std::memset(s->header.name, 0, sizeof s->header.name);
  if (name) std::strncpy(s->header.name, name, kNamedItemNameLimit);
}

// Both windows and both objects must exist, as the indexes are used unchecked. The target object's
// references are rewritten in place.
std::int16_t CopySurfaceStylesOfObject(std::int16_t sourceWindow, std::int32_t object, std::int16_t targetWindow,
                                       std::int32_t targetObject) {
  WindowRecord& sw = gWindowRecords[sourceWindow];
  WindowRecord& tw = gWindowRecords[targetWindow];
  // A project without styles has nothing to bring along.
  if (!sw.surfaceStyles || sw.surfaceStyles->lastIndex < 0 || !tw.surfaceStyles) return 0;
  const std::int16_t err =
      MergeObjectSurfaceStyles(sw.surfaceStyles, sw.colorTable, &sw.project.objects[object], tw.surfaceStyles,
                               tw.colorTable, &tw.project.objects[targetObject]);
  return err < 0 ? err : 0;
}
