// Tool palettes: every tool the user can choose and every icon of the strip along the
// bottom of a document window is an entry of a palette read at start-up from the
// icons-menu file. Here are the palette records and what changes their state (loading,
// counting shown entries, highlighting, the active tool and the modifier choices derived
// from the highlights, dimming, each window's strip choices, the palette-state block and
// menu files), and, in palettedraw.cpp, drawing a palette's cells, tracking a click in
// them, pop-out groups and their tearing off into floating palettes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/stripstate.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/types.h"

struct EventRecord;

// State of an entry: 0 a group; 1 a tool; 2 the entry a group's cell shows; negated
// while highlighted (pressed, chosen).
constexpr std::int16_t kGroupEntry = 0;
constexpr std::int16_t kToolEntry = 1;
constexpr std::int16_t kShownEntry = 2;

struct ToolEntry {
  std::int16_t state;
  std::int16_t toolId;   // a tool: its id (or strip code); a group: the group palette's index
  std::uint16_t color;   // slot of the current window's colour palette
  std::int16_t optionsDialog;  // 0 none
  std::uint8_t available;      // 0: removed by the user, takes no cell
  std::uint8_t dimCount;       // outstanding dimming requests, 0 to 127
  IconHandle icon;             // none for groups
  IconHandle secondIcon;       // the large icon of strip groups, icon id + 1000
};

// kind 1: an icon-strip group, whose entries carry a small and a large icon.
constexpr std::int16_t kStripGroupKind = 1;
constexpr std::size_t kPaletteNameSize = 32;

struct ToolPalette {
  std::int16_t entryCount;
  std::int16_t availableCount;
  std::int16_t kind;
  std::int16_t floatingPalette;  // the torn-off floating palette showing it, -1 none
  ToolEntry* entries;
  char name[kPaletteNameSize];
};

// Palettes with fixed roles.
constexpr std::int16_t kStripPalette = 0;
constexpr std::int16_t kPlanesGroup = 1;      // 'F' to 'I'
constexpr std::int16_t kDirectionGroup = 2;   // 'Z' to '^', direction modes 0 to 4
constexpr std::int16_t kObjectSnapGroup = 3;  // 'd' to 'l', object snap modes 0 to 8
constexpr std::int16_t kModelingToolSet = 5;
constexpr std::int16_t kDraftingToolSet = 18;

extern ToolPalette* gToolPalettes;
extern std::int16_t gToolPaletteCount;
extern std::int16_t gWindowStripPaletteIndex;
// The tool set the Tools palette shows, -1 while no document window is current.
extern std::int16_t gMainToolPaletteIndex;
// The lockable strip codes "FGHIJOklyx"; an id is locked when it equals one of the codes
// from the first to the last position (0 and -1: nothing locked).
struct LockedStripCodes {
  char codes[11];
  std::int8_t first;
  std::int8_t last;
};
extern LockedStripCodes gLockedStripCodes;
// The item that ended the options dialog a palette click ran, 0 none.
extern std::int16_t gToolOptionsResult;

// The palette of an index, none outside the set.
ToolPalette* PaletteAt(std::int16_t palette);

// Start-up: reads the icons-menu file; a file that cannot be had or read ends the program.
void LoadIconsMenuFile();
// Builds the palettes from the file's bytes: 0, kDamagedDataCode or -108. A failure
// leaves no palettes.
std::int16_t ReadIconsMenu(const char* bytes, std::size_t size);
void FreeToolPalettes();

void CountPaletteTools(std::int16_t palette);
void CountAllPaletteTools();
std::int16_t CountShownEntries(std::int16_t palette);
std::int16_t EntryAtPosition(std::int16_t palette, std::int16_t position);
// -1 when the entry takes no cell.
std::int16_t PositionOfEntry(std::int16_t palette, std::int16_t entry);
bool IsStripCodeLocked(std::int16_t toolId);
ToolEntry* FindPaletteEntry(std::int16_t palette, std::int16_t toolId);
bool ToolsShareGroup(std::int16_t palette, std::int16_t toolIdA, std::int16_t toolIdB);
// Highlights (or releases) the entry of the id and redraws its cell in the port's
// rectangle, and a torn-off group palette showing it.
void SelectPaletteTool(WindowPtr port, const Rect* rect, std::int16_t palette, std::int16_t toolId,
                       std::int16_t fromTopOrRight);
void SetActiveToolsFromPalette(std::int16_t palette);
void EnsureVisiblePopoutChoices();
// toolId -1: every entry. delta +1 dims, -1 (or 255) undims.
void DimPaletteTool(std::int16_t palette, std::int16_t toolId, std::int16_t delta, std::int16_t redraw);
// Every entry of a tool id from first to last, in every palette, stays dimmed: tools
// that have nothing to run are shown unavailable rather than chosen to do nothing.
void DimToolRange(std::int16_t first, std::int16_t last);

void SaveWindowStripState(std::int16_t window);
void LoadWindowStripState(std::int16_t window);

// The palette-state block: 0 or the stream's error number (-108 without memory).
[[nodiscard]] std::int16_t WritePaletteState(std::FILE* stream);
// mode other than -1: every tool entry made available, -2. With -1 and a stream the
// block is read; 0, -108, the stream's error number, or -39 for a list cut short.
std::int16_t ReadPaletteState(std::int16_t mode, std::FILE* stream);
std::int16_t SaveMenuFile();
// Without a name the user chooses the file. 0 or an error code (reported).
std::int16_t LoadMenuFile(const char* name, std::int16_t folder);
// Writes the block to the named file of the folder through a temporary file renamed over
// it. 0 or an error code (not reported).
[[nodiscard]] std::int16_t WriteMenuFile(const unsigned char* name, std::int16_t folder);

// ---------------------------------------------------------------------------------------------
// Drawing and clicks (palettedraw.cpp).

// Cell pitch of a palette as drawn now.
Point PaletteCellPitch(std::int16_t palette);
// entry -1 draws all cells. A column (taller than wide) goes down from the top with
// fromStart set, up from the bottom without; a row goes from the left without, from the
// right with it. The rectangle is in the current port.
void DrawToolPalette(std::int16_t palette, const Rect* rect, std::int16_t entry, std::int16_t fromStart);
// The cell's rectangle in the current port (the icon's pitch at its position).
void LocalCellRect(std::int16_t palette, const Rect* rect, std::int16_t position, std::int16_t fromStart, Rect* out);
// The global rectangle of the cell, less one pixel at left and top.
void ToolCellRect(std::int16_t palette, const Rect* rect, std::int16_t position, std::int16_t fromStart, Rect* out);
// rect in the port, point global. The chosen tool id, or -1.
std::int16_t TrackToolPaletteClick(WindowPtr port, const Rect* rect, Point point, std::int16_t palette);
// source and the result global. Tool id, -1 or -2 (cancelled or torn off).
std::int16_t TrackPopoutGroup(const EventRecord* event, Point point, const Rect* source, std::int16_t group,
                              std::int16_t sourceIsRow);
// A click in a window's icon strip (the strip rectangle local to the window, the point
// global): the code of the strip icon chosen, -1 none.
std::int16_t HitWindowStripIcon(WindowPtr window, const Rect* strip, Point where, std::int16_t palette);
void BuildPopoutOutline(const Rect* rect, std::int16_t isColumn, std::int16_t flipped, RgnHandle region);
bool TrackTearOff(Point point, std::int16_t group, const Rect* popout, const Rect* source, std::int16_t isColumn,
                  std::int16_t flipped, Rect* out);
void ClickTornOffPalette(std::int16_t floating, std::int32_t h, std::int32_t v);
void RedrawToolPaletteWindow(std::int16_t floating);
// SelectPaletteTool in the Tools palette, in the cells where that palette draws them.
void SelectToolsPaletteTool(std::int16_t palette, std::int16_t toolId);
bool SizeStripGroupPalette(std::int16_t floating);
void FitTornOffPalettes();
void FitToolsPalette();
void InvalidateStripGroupPalettes();
void InvalidateChangedStripPalettes(std::int16_t oldWindow, std::int16_t newWindow);
void RememberStripPalettesShown();
void ShowStripPalettes();
void SwitchToolSetPalettes(std::int16_t fromSet, std::int16_t toSet);
void DetachFloatingPalette(std::int16_t floating);
// The Tools palette and the torn-off palettes, invalidated whole.
void InvalidateToolPalettes();

// A palette entry chosen goes to the tool dispatcher through ToolServices (ui/toolservices.h).
