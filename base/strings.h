// Text helpers: NUL-terminated and length-prefixed strings (one length byte,
// up to 255 characters), trimming and searching, and number texts.
#pragma once

#include <cstdint>

void CToPascalString(const char* text, unsigned char* out);
void PascalToCString(const unsigned char* source, char* out);
void CopyPascalString(unsigned char* out, const unsigned char* source);
unsigned char* TrimPascalString(unsigned char* string);

std::int32_t FindCharInRange(const char* text, char ch, std::int32_t from, std::int32_t to);
std::int32_t CopySubstring(const char* text, std::int32_t from, std::int32_t to, char* out, std::int32_t offset);
bool CharInString(char ch, const char* text);
void TrimBlanks(char* text);
bool AllBytesEqual(const void* buffer, std::int32_t n, std::uint8_t value);

void TrimTrailingZeros(char* text);
// The text must have room for the separators (one per three digits).
void InsertThousandsSeparators(char* text);

// A copy of a typed resource's bytes in a new handle, and its size: 0, or resNotFound with
// no handle and size 0 when the program has no such resource.
std::int16_t GetResourceData(std::uint32_t type, std::int16_t id, char*** data, std::int32_t* size);

