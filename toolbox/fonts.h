// Font Manager: a table of the system's font families built once at start-up, whose
// indexes are the font numbers, the application font chosen among them, and the
// Font Manager's queries.
#pragma once

#include <cstdint>

#include "platform/win32/gdi.h"
#include "toolbox/types.h"

void InitFonts();
// Builds the table of font families and chooses the application font.
void InitFontTable();
void FreeFontTable();
// The application font's face name: the face most new ports get.
const char* GetApplicationFontFace();

// Unknown names give the application font.
void GetFNum(ConstStr255Param name, std::int16_t* number);
// Empty for a number beyond the table.
void GetFontName(std::int16_t number, StringPtr name);
// 1 and the entry (output precision by the outline flag), or 0 with out untouched.
std::int32_t GetFontDescription(std::int16_t number, win32::LOGFONTA* out);
std::int16_t GetAppFont();
std::int16_t GetDefFontSize();
void SetOutlinePreferred(std::int32_t flag);
std::int32_t GetOutlinePreferred();
// Per character, on the current port's font: advance widths and left side bearings as
// 16.16 values, and black-box rectangles centred on the origin. 1 when a glyph failed
// (it and every later one count as failed), else 0. Any array may be null.
std::int32_t OutlineMetrics(std::int16_t byteCount, const void* text, Point numer, Point denom,
                            std::int16_t* yMax, std::int16_t* yMin, std::int32_t* advances,
                            std::int32_t* leftSideBearings, Rect* bounds);
void SetFractEnable(std::int32_t flag);
void SetPreserveGlyph(std::int32_t flag);
void LMSetSysFontFam(std::int16_t value);
void LMSetSysFontSize(std::int16_t value);
// type 2: outline families; any other: bitmap families.
void CountFontFamilies(std::int32_t type, std::int32_t* count);
void GetFontFamilyName(std::int32_t type, std::int32_t n, StringPtr name);
void GetFontFamilyNameAndPitch(std::int32_t type, std::int32_t n, StringPtr name, std::uint8_t* pitchAndFamily);
void CountFamilyStyles(ConstStr255Param family, std::int32_t* count);
void GetFamilyStyle(ConstStr255Param family, std::int32_t n, StringPtr styleName, std::int16_t* styleBits);

// The first table entry with the face name (any letter case), or -1.
std::int16_t FindFontNumber(const char* faceName);
// Face names compared without regard to letter case.
bool SameFaceName(const char* a, const char* b);
