// The settings start-up fixes that every layer reads: the support-file names, the interface
// fonts, the global underlay, the event handler. Set in shell/startup.cpp.
#pragma once

#include <cstdint>

struct EventRecord;

// The support-file name lists.
constexpr std::int16_t kShortSupportNames = 2054;
constexpr std::int16_t kLongSupportNames = 2055;

using EventHandler = void (*)(const EventRecord* event);

extern std::int16_t gSupportNameList;
extern EventHandler gEventHandler;
// With no document named: 0 a new model, 1 a new draft, 2 the open dialog.
extern std::uint8_t gStartupAction;
// The interface fonts: the palette and splash font with its size, the font of
// fixed-width texts with its size, and the third font.
extern std::int16_t gPaletteFont;
extern std::int16_t gPaletteTextSize;
extern std::int16_t gFixedFont;
extern std::int16_t gFixedTextSize;

// The global underlay record and the shared scratch object.
extern void* gGlobalUnderlay;

// 0 when a scratch file can be made and removed in the folder, else 1.
std::int16_t TestScratchFolderWritable(std::int16_t folder);
