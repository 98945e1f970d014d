// Surface style records and the style list: a window's styles (also the symbol
// libraries' styles, the default styles and the material categories) in a named
// list whose item indexes never move, so that colour numbers stay valid; adding,
// copying, comparing, finding, purging and merging styles; the list callbacks that
// keep object, face and decal references valid; the stored form of a style and the
// upgrade of styles and layers read from older files.
#pragma once

#include <cstdint>

#include "materials/shaderlayer.h"
#include "model/namedlists.h"

struct WindowColorTable;
struct ObjectRecord;

// Stored sizes of one style record: the block, and the old layouts' bodies.
constexpr std::int32_t kStyleBlockSize = 14752;
constexpr std::int32_t kStyleLayersAt = 12328;
constexpr std::int32_t kOldLayerSize = 134;
constexpr std::int32_t kStyleBody70Size = 40 + 12288 + 4 * kOldLayerSize + 24;  // 12888
constexpr std::int32_t kStyleBody54Size = 40 + 2 * 4098 + 4 * kOldLayerSize;    // 8772
constexpr std::int32_t kStyleBodyEarlyHead = 8236;
constexpr std::int16_t kDamagedStyleCode = -62;
constexpr std::int32_t kStoredLayerSlot = 606;

// The default texture size: 25 in metric windows, 12 otherwise.
double DefaultTextureSize();

std::int16_t CreateSurfaceStyleList(NamedList** list);
void DisposeSurfaceStyleList(NamedList** list);
void ClearSurfaceStyleList(NamedList* list);
// The style list's callbacks on a list of styles (windows' lists are made in model/).
void InstallSurfaceStyleCallbacks(NamedList* list);

inline SurfaceStyle* StyleAt(NamedList* list, std::int16_t index) {
  return reinterpret_cast<SurfaceStyle*>(NamedItemAt(list, index));
}
inline const SurfaceStyle* StyleAt(const NamedList* list, std::int16_t index) {
  return reinterpret_cast<const SurfaceStyle*>(NamedItemAt(list, index));
}
// Whether index names a style that is not a released slot.
bool IsLiveStyle(const NamedList* list, std::int16_t index);

// Links -1, no name, flags 0x202, the default layers, texture sizes by units; -1 when
// a default layer is missing from the shader table.
std::int16_t InitSurfaceStyle(SurfaceStyle* style);
// The new item's index, or -1 (RW.10 at 240 colours in use).
std::int16_t AddSurfaceStyle(WindowColorTable* palette, NamedList* list);
void ReleaseSurfaceStyle(void* style);
// From the flags to the solid size; the name too with withName; never the links.
void CopySurfaceStyle(const SurfaceStyle* source, SurfaceStyle* target, std::int16_t withName);
// Names, flags and previews are not compared; texture sizes within 1e-6.
std::int16_t SurfaceStylesEqual(const SurfaceStyle* a, const SurfaceStyle* b);
std::int16_t StyleItemsEqual(const void* a, const void* b);
std::int16_t FindEqualSurfaceStyle(const NamedList* list, const SurfaceStyle* style);
// 1 when performed, 0 when cancelled or without a list.
std::int16_t PurgeSurfaceStyles(std::int16_t window, NamedList* list, std::int16_t confirm);

// The list callbacks. Mode low bits 1 set, 2 shift, 4 set by comparison (0x10 below,
// 0x20 equal, 0x40 above the key); 0x04 with 0x40 limits the new value to the key.
void ReplaceStyleReferences(ObjectRecord* object, std::int16_t replacement, std::int16_t key, std::int16_t mode);
std::int16_t MayDeleteSurfaceStyle(std::int16_t window, std::int16_t index);

// Copies the styles an object (its COLR, its faces' and its decals') uses into the
// target list and renumbers the target object's references; 0 or a negative result.
std::int16_t MergeObjectSurfaceStyles(NamedList* sourceList, const WindowColorTable* sourcePalette,
                                      const ObjectRecord* sourceObject, NamedList* targetList,
                                      WindowColorTable* targetPalette, ObjectRecord* targetObject);
// Every source style (or one per colour of the source palette when the list is
// empty) found in or added to the target; indexTable[i] the index for item i.
std::int16_t MergeSurfaceStyleList(NamedList* target, const NamedList* source, const WindowColorTable* sourcePalette,
                                   std::int16_t* indexTable);

// The stored body of an older file (or of this one) into the first 14776 bytes of a
// style (zeroed first); -62 when the length fits no layout. Byte order is left as
// stored; bigEndian only decodes the 16-bit previews of versions 54 to 69.
std::int16_t ConvertStoredStyleBody(const std::uint8_t* body, std::int32_t length, std::int16_t version,
                                    std::uint8_t* style, bool bigEndian);
// Zeroes the loaded-image slot of the image layers of a style's stored block: the
// slot belongs to the running program and is always written as 0.
void ClearLoadedImageSlots(std::uint8_t* block);
// Brings a 606-byte layer up to its shader's current version; an unknown component
// or kind becomes its type's default (logged once per upgrade as RW.3).
void UpgradeShaderLayer(void* layer);
// The four layers; before 54 the preview is no longer valid; before 56 the solid
// size is texture size s.
void UpgradeSurfaceStyle(void* style, std::int16_t version);

// Names kept for the callers (materials/README.md pairs them).
void NameSurfaceStyle(void* style, const char* name, std::int16_t flag);

#include "materials/stylecolors.h"
