// Font Manager, in the least form the layer's start-up needs until it lands.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

void InitFonts();
// Builds the table of font families and chooses the application font.
void InitFontTable();
// The application font's face name: the face most new ports get.
const char* GetApplicationFontFace();

// Font numbers are indexes into the font table: the number of a face name (the
// application font for a name the table lacks), and the face name of a number
// (length-prefixed; empty for a number not in the table).
void GetFNum(ConstStr255Param name, std::int16_t* number);
void GetFontName(std::int16_t number, StringPtr name);
