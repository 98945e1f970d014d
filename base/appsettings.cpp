#include "base/appsettings.h"

std::int16_t gSupportNameList = kLongSupportNames;
EventHandler gEventHandler = nullptr;
std::uint8_t gStartupAction = 0;
std::int16_t gPaletteFont = 0;
std::int16_t gPaletteTextSize = 9;
std::int16_t gFixedFont = 0;
std::int16_t gFixedTextSize = 9;
void* gGlobalUnderlay = nullptr;
