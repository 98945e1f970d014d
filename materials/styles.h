// Surface style records and the style list: a window's styles (also the symbol
// libraries' styles, the default styles and the material categories) in a named
// list whose item indexes never move, so that colour numbers stay valid; adding,
// copying, comparing, finding, purging and merging styles; the list callbacks that
// keep object, face and decal references valid. The stored form of a style and the
// upgrade of styles and layers read from older files are files/storedstyles.h.
#pragma once

#include <cstdint>

#include "model/shaderlayer.h"
#include "files/storedstyles.h"
#include "model/namedlists.h"

struct WindowColorTable;
struct ObjectRecord;

// The default texture size: 25 in metric windows, 12 otherwise.
double DefaultTextureSize();

std::int16_t CreateSurfaceStyleList(NamedList** list);
void DisposeSurfaceStyleList(NamedList** list);
void ClearSurfaceStyleList(NamedList* list);
// The style list's callbacks on a list of styles (windows' lists are made in model/).
void InstallSurfaceStyleCallbacks(NamedList* list);
// The style records' routines for the windows' style lists (gSurfaceStyleListRoutines,
// model/windows.h): installed at start-up (InstallHooks), and by a test that makes windows'
// style lists without the program.
void InstallSurfaceStyleListRoutines();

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

// The style the Surface Style Parameters dialog edits, null when it is not open; the
// render's preview backdrop shows its swatch.
extern SurfaceStyle* gEditedSurfaceStyle;

// Names kept for the callers (materials/README.md pairs them).
void NameSurfaceStyle(void* style, const char* name, std::int16_t flag);

#include "materials/stylecolors.h"
