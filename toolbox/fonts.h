// Font Manager, in the least form the layer's start-up needs until it lands.
#pragma once

void InitFonts();
// Builds the table of font families and chooses the application font.
void InitFontTable();
// The application font's face name: the face most new ports get.
const char* GetApplicationFontFace();
