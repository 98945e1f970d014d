// The font lists and PostScript font tables, in their least form until the fonts
// land: nothing is built; the calls are recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

// Bit 0: load the PostScript font tables at start-up.
extern std::uint8_t gFontOptions;
// The script code of the font tables.
extern std::int16_t gFontScriptCode;

void InitFontLists();
void LoadPostScriptFontTables();
// Nonzero when the system's fonts changed since the lists were built.
std::int16_t FontListsChanged();
void RebuildFontLists();
