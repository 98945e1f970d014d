// Symbol tables and libraries as the shell and the project files call them, in
// their least form until the symbols land: nothing is made or loaded; a
// project's references are kept by name and the library entries a project file
// names are taken over unread; the calls are recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

#include "toolbox/controls.h"
#include "toolbox/types.h"

struct ObjectRecord;

void InitSymbolTables();
void RefreshSymbolLibraries(std::int16_t slot);
void RedrawSymbolsPalette();
// Marks for redraw every symbol instance that shows objects of the layer (-1 every one).
void MarkInstancesShowingLayer(std::int16_t window, std::int16_t layer, ObjectRecord* objects, std::int32_t count,
                               void* unused);
// Non-zero when a loaded symbol definition of a modeling window holds objects mapped
// to the layer; 0 for a negative window. No definitions are loaded in this form.
std::int16_t LayerUsedBySymbolDefinition(std::int16_t window, std::int16_t layer);
// Scrolls the symbol library palette so that the current definition's row shows;
// 1 when it scrolled. There is none in this form.
std::int16_t ScrollSymbolPaletteToCurrent(std::int16_t slot, const Rect* list, WindowPtr window,
                                          ControlHandle scrollBar);
// Runs the symbol libraries dialog placed by the palette's rectangle; recorded in this form.
void ShowSymbolLibrariesDialog(const Rect* paletteRect);
// Whether a loaded symbol definition uses the colour (mode 1) or one above it (mode 0);
// none is loaded in this form.
bool IsStyleUsedBySymbols(std::int16_t window, std::int16_t mode, std::int16_t color);
// The colour replacement of the colour table applied to the definitions; recorded in this form.
void ReplaceSymbolColorUses(std::int16_t window, std::int16_t mode, std::int16_t newColor, std::int16_t color);

// A project's reference to a symbol definition (64 bytes as stored).
constexpr int kSymbolNameSize = 32;
struct SymbolReference {
  char library[kSymbolNameSize];
  char definition[kSymbolNameSize];
};
static_assert(sizeof(SymbolReference) == 64);

// A library entry: the library file's 512-byte reference first.
constexpr std::int32_t kSymbolLibraryEntrySize = 552;
struct PendingSymbolLibraries {
  std::int16_t count;
  std::uint8_t* entries;  // count entries
};
// Left by the project reader for the library loading.
extern PendingSymbolLibraries gPendingSymbolLibraries;
void FreePendingSymbolLibraries();

// The index of the project's reference to the definition, appended when new
// (names are cut to 31 characters): 0, or -108 when memory runs out.
std::int16_t FindOrAddSymbolReference(std::int16_t window, const char* library, const char* definition,
                                      std::int16_t* index);
// The pending library entries become the project's library list (nothing is
// loaded in this form): 0.
std::int16_t LoadProjectSymbolLibraries(std::int16_t slot);

// Empties a (hidden) window's model: every object deleted, a new group root made
// the current group, the group attributes freed. The layers stay in this form.
void ResetWindowModel(std::int16_t slot);

// The file names of the window's symbol libraries offered in selection lists (library
// flag bit 17 clear), and the names of their definitions offered there (level-mask
// bit 17 clear) of the named libraries (none: of every library). No library is
// loaded in this form: both lists stay empty.
void ListSymbolLibraryNames(std::int16_t window, void (*add)(void* context, const char* name), void* context);
void ListSymbolDefinitionNames(std::int16_t window, const char* const* libraries, std::int16_t libraryCount,
                               void (*add)(void* context, const char* name), void* context);
