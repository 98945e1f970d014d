// The defaults file, in its least form until the settings files land: nothing is
// read or written; the calls are recorded (shell/leastcalls.h).
#pragma once

void LoadStartupDefaults();
void SaveStartupDefaults();
