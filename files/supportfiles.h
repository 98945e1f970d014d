// The extensions file, in its least form until the support files land: nothing is
// read or written; the calls are recorded (shell/leastcalls.h).
#pragma once

void ReadExtensionsFile();
void WriteExtensionsFile();
