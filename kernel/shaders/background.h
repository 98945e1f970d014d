// The library's background shaders: their registration routines, by kind
// index (kind 13 has no unit).
#pragma once

int LwRegisterBackgroundPlain(const char* name);          // 0 "plain2"
int LwRegisterBackgroundGraduated(const char* name);      // 1 "graduated"
int LwRegisterBackgroundClouds(const char* name);         // 2 "clouds"
int LwRegisterBackgroundImage(const char* name);          // 3 "image"
int LwRegisterBackgroundBrick(const char* name);          // 4 "brick"
int LwRegisterBackgroundPolka(const char* name);          // 5 "polka"
int LwRegisterBackgroundBlueMarble(const char* name);     // 6 "blue marble"
int LwRegisterBackgroundTexturedBrick(const char* name);  // 7 "textured brick"
int LwRegisterBackgroundMarble(const char* name);         // 8 "marble"
int LwRegisterBackgroundStripe(const char* name);         // 9 "stripe"
int LwRegisterBackgroundGrid(const char* name);           // 10 "grid"
int LwRegisterBackgroundChecker(const char* name);        // 11 "checker"
int LwRegisterBackgroundHorizon(const char* name);        // 12 "horizon"
int LwRegisterBackgroundAlpha(const char* name);          // 14 "alpha"
