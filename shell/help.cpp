#include "shell/help.h"

#include "shell/leastcalls.h"

void ShowHelp() { RecordLeastCall("ShowHelp"); }
