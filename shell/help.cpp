#include "shell/help.h"

#include "shell/leastcalls.h"

std::uint8_t gPaletteHelpMode = 0;

void ShowHelp() { RecordLeastCall("ShowHelp"); }
