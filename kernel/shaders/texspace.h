// The library's texture-space shaders: their registration routines, by kind
// index.
#pragma once

int LwRegisterTextureSpaceAutoAxis(const char* name);        // 0 "auto axis"
int LwRegisterTextureSpaceArbitraryPlane(const char* name);  // 1 "arbitrary plane2"
int LwRegisterTextureSpaceCylindrical(const char* name);     // 2 "cylindrical2"
int LwRegisterTextureSpaceSpherical(const char* name);       // 3 "spherical2"
int LwRegisterTextureSpaceUv(const char* name);              // 4 "uv2"
int LwRegisterTextureSpaceXPlane(const char* name);          // 5 "x plane2"
int LwRegisterTextureSpaceYPlane(const char* name);          // 6 "y plane2"
int LwRegisterTextureSpaceZPlane(const char* name);          // 7 "z plane2"
