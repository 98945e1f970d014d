#include "text/fontlists.h"

#include "shell/leastcalls.h"

std::uint8_t gFontOptions = 0;
std::int16_t gFontScriptCode = 0;

void InitFontLists() { RecordLeastCall("InitFontLists"); }
void LoadPostScriptFontTables() { RecordLeastCall("LoadPostScriptFontTables"); }
std::int16_t FontListsChanged() { return 0; }
void RebuildFontLists() { RecordLeastCall("RebuildFontLists"); }
