// The library's foreground shaders: their registration routines, by kind
// index.
#pragma once

int LwRegisterForegroundNone(const char* name);      // 0 "no fore"
int LwRegisterForegroundFog(const char* name);       // 1 "fog"
int LwRegisterForegroundDepthCue(const char* name);  // 2 "depth cue"
