// The sections of a project file other than the window set-ups and the
// objects: project settings, named views (and the older view records), named
// reference planes, layers, display settings, the font table, symbol references
// and libraries, the window colour table, the group tree, surface styles and
// lights.
//
// Each record part is moved by one routine that serves both directions: it
// takes ReadStream or WriteStream and performs the same sequence of transfers
// either way; swapping, converting and allocating happen only when reading.
// Readers accept every older layout (v is the file version) and check every
// count read against what remains of the file before it sizes anything; names
// read are terminated. Readers append to the window's lists or replace its
// settings as each section says.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/streams.h"

struct WindowRecord;
struct WindowColorTable;
struct NamedPlane;
struct ViewListHeader;

// The unit system (0 English, 1 metric) of the file whose settings a merge read.
extern std::int16_t gFileUnitSystem;

// Project settings (kind 6). Merging reads only the group indices and the unit
// format, whose unit system goes to gFileUnitSystem.
std::int16_t TransferProjectSettings(std::int16_t window, std::int16_t version, StreamOperation op,
                                     std::FILE* stream, std::int16_t indexWidth, std::int16_t merge);
// The environment record framed by its size: record is its 4534-byte image and
// *present says whether the window has one. A stored record of another size is
// passed over and the window keeps its own.
std::int16_t TransferEnvironmentRecord(std::uint8_t* record, std::int16_t* present, std::int16_t version,
                                       StreamOperation op, std::FILE* stream);
// The window's unit format (32 bytes as stored, 14 before version 20).
// The project's modeling defaults (a real and ten words, then four bytes as they stand;
// seven words before version 15), as the settings section and the preferences file hold them.
struct ModelingDefaults;
std::int16_t TransferModelingDefaults(ModelingDefaults* defaults, std::int16_t version, StreamOperation op,
                                     std::FILE* stream);
std::int16_t TransferUnitFormat(std::uint8_t image[32], std::int16_t version, StreamOperation op,
                                std::FILE* stream);

// Named views (kind 11): one 270-byte record as this version stores it.
std::int16_t TransferNamedView(std::uint8_t* view, std::int16_t version, StreamOperation op, std::FILE* stream);
[[nodiscard]] std::int16_t WriteNamedViews(std::int16_t window, std::FILE* stream);
// Appends count views after the list's own (-41 when it cannot grow).
std::int16_t ReadNamedViews(ViewListHeader* views, std::int32_t count, std::int16_t version, std::FILE* stream);
// The older view records (kind 4): those of views become named views.
std::int16_t ReadOldViewRecords(ViewListHeader* views, std::int32_t count, std::FILE* stream);

// Named reference planes (kind 9), the current form (242 bytes).
std::int16_t TransferNamedPlane(NamedPlane* plane, StreamOperation op, std::FILE* stream);
[[nodiscard]] std::int16_t WriteNamedPlanes(std::int16_t window, std::FILE* stream);
std::int16_t ReadNamedPlanes(ViewListHeader* planes, std::int32_t count, std::int16_t version, std::FILE* stream);

// Layers (kind 8): count records, then four words. Opening replaces the
// layers; merging appends them and links the old display order to the first
// new layer. Layer links that do not form one chain are relinked in index order.
[[nodiscard]] std::int16_t WriteLayers(std::int16_t window, std::FILE* stream, std::int16_t* count);
std::int16_t ReadLayers(std::int16_t window, std::int32_t count, std::int16_t merge, std::FILE* stream);

// Display settings (kind 10); the entry's count is 3.
std::int16_t TransferDisplaySettings(std::int16_t window, std::int32_t count, StreamOperation op, std::FILE* stream);

// Font table (kind 13): written when the table is loaded.
std::int16_t TransferFontTable(std::int16_t window, std::int16_t version, StreamOperation op, std::FILE* stream);

// Symbol references and libraries (kind 14). Reading finds or adds each
// reference in the window's table (remap holds the index of each stored one)
// and leaves the library entries in gPendingSymbolLibraries.
bool ProjectHasSymbolData(std::int16_t window);
[[nodiscard]] std::int16_t WriteSymbolSection(std::int16_t window, std::FILE* stream);
std::int16_t ReadSymbolSection(std::int16_t window, std::int16_t version, std::FILE* stream,
                               std::vector<std::int16_t>* remap);

// Window colour table (kind 15). A table whose mode or count cannot be, or
// whose shade span is not a lightness, is replaced by the default table.
std::int16_t TransferColorTable(WindowColorTable* table, std::int32_t realFormat, std::FILE* stream,
                                StreamOperation op);
// Reads the window's table and loads it into the palette.
std::int16_t ReadWindowColorTable(std::int16_t window, std::FILE* stream);

// Group tree (kind 1): appended after the project's nodes (and its store's entries).
[[nodiscard]] std::int16_t WriteGroupTree(std::int16_t window, std::FILE* stream, std::int32_t* count);
std::int16_t ReadGroupTree(std::int16_t window, std::int16_t version, std::int16_t indexWidth,
                           std::int32_t entryCount, std::FILE* stream);

// Surface styles (kind 16) and lights (kind 17), appended through the named lists.
[[nodiscard]] std::int16_t WriteSurfaceStyles(std::int16_t window, std::int16_t method, std::FILE* stream);
std::int16_t ReadSurfaceStyles(std::int16_t window, std::int16_t version, std::int32_t count, std::FILE* stream);
[[nodiscard]] std::int16_t WriteLights(std::int16_t window, std::int16_t method, std::FILE* stream);
std::int16_t ReadLights(std::int16_t window, std::int16_t version, std::int32_t count, std::FILE* stream);
