#include "toolbox/fonts.h"

void InitFonts() {}

void InitFontTable() {}

const char* GetApplicationFontFace() { return "Arial"; }
