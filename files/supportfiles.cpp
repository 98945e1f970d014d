#include "files/supportfiles.h"

#include "shell/leastcalls.h"

void ReadExtensionsFile() { RecordLeastCall("ReadExtensionsFile"); }
void WriteExtensionsFile() { RecordLeastCall("WriteExtensionsFile"); }
