#include "shell/defaultsfile.h"

#include "shell/leastcalls.h"

void LoadStartupDefaults() { RecordLeastCall("LoadStartupDefaults"); }
void SaveStartupDefaults() { RecordLeastCall("SaveStartupDefaults"); }
