// The library's colour shaders: their registration routines, by kind index.
#pragma once

int LwRegisterColourPlain(const char* name);                 // 0 "plain2"
int LwRegisterColourWrappedImage(const char* name);          // 1 "wrapped image"
int LwRegisterColourBlueMarble(const char* name);            // 2 "blue marble"
int LwRegisterColourMarble(const char* name);                // 3 "marble"
int LwRegisterColourSimpleWood(const char* name);            // 4 "simple wood"
int LwRegisterColourWrappedBrick(const char* name);          // 5 "wrapped brick"
int LwRegisterColourWrappedTexturedBrick(const char* name);  // 6 "wrapped textured brick"
int LwRegisterColourChrome(const char* name);                // 7 "chrome"
int LwRegisterColourCubes(const char* name);                 // 8 "cubes"
int LwRegisterColourSolidClouds(const char* name);           // 9 "solid clouds"
int LwRegisterColourSolidPolka(const char* name);            // 10 "solid polka"
int LwRegisterColourWrappedPolka(const char* name);          // 11 "wrapped polka"
int LwRegisterColourWrappedChecker(const char* name);        // 12 "wrapped checker"
int LwRegisterColourWrappedGrid(const char* name);           // 13 "wrapped grid"
int LwRegisterColourWrappedStripe(const char* name);         // 14 "wrapped stripe"
