// The library's reflectance shaders: their registration routines, by kind
// index.
#pragma once

int LwRegisterReflectanceConstant(const char* name);     // 0 "constant2"
int LwRegisterReflectanceMatte(const char* name);        // 1 "matte2"
int LwRegisterReflectanceMetal(const char* name);        // 2 "metal2"
int LwRegisterReflectancePlastic(const char* name);      // 3 "plastic2"
int LwRegisterReflectanceChrome(const char* name);       // 4 "chrome 2D"
int LwRegisterReflectanceConductor(const char* name);    // 5 "conductor"
int LwRegisterReflectanceDielectric(const char* name);   // 6 "dielectric"
int LwRegisterReflectanceGlass(const char* name);        // 7 "glass"
int LwRegisterReflectanceMirror(const char* name);       // 8 "mirror"
int LwRegisterReflectanceEnvironment(const char* name);  // 9 "environment"
