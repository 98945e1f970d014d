// The main option block of the settings files: a 3234-byte image of the modeling
// tools' option bytes, words and values, a few shell preferences, the default
// names of new objects and groups, and the layout of the floating palettes.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr std::int32_t kMainOptionVersion = 16;
// Offsets of the palette layout in the block.
constexpr int kToolPaletteCountAt = 1202;
constexpr int kToolPaletteRectsAt = 902;
constexpr int kToolPaletteIndexesAt = 1142;
constexpr int kPaletteStateAt = 2724;
constexpr int kPaletteHeightAt = 2754;
constexpr int kPaletteVisibilityAt = 2694;
constexpr int kObjectPrefixAt = 2330;
constexpr int kObjectPrefixSize = 22;
constexpr int kGroupPrefixAt = 2352;
constexpr int kGroupPrefixSize = 32;
constexpr int kDisplayOptionAt = 2385;
// The most tool-palette windows the block lists.
constexpr std::int16_t kMaxListedToolPalettes = 30;

// The display option the block keeps at 2385 (0 or 1).
extern std::uint8_t gBlockDisplayOption;

// The block's offset of floating palette i's rectangle and of its shown byte.
int PaletteRectOffset(std::int16_t palette);
int PaletteShownOffset(std::int16_t palette);

// Writes record version kMainOptionVersion, every setting of the table and the palette layout.
void GatherMainOptionBlock(std::uint8_t* block);
// Sets the settings by the block's record version, then lays out the palettes;
// unitSystem is the file's (0 English, 1 metric).
void ApplyMainOptionBlock(const std::uint8_t* block, std::int16_t unitSystem);
// A record below version 6 kept the unit-dependent values elsewhere: copies them
// from their old places to their places in today's block (main) and in a unit
// settings block (unit), as far as the record's version had them (the angle at 292
// stays in degrees, as records below version 8 keep it). Other bytes are left.
void TranslateOldMainOptionBlock(const std::uint8_t* block, std::uint8_t* main, std::uint8_t* unit);
// Reads the block region by region (length as the file gives it; -62 when negative,
// -39 when the length ends before the fixed regions or inside a region).
// The bytes the fixed regions take in a file of the real format: the length of the
// block in files of version 8 and below, which carry no length word.
std::int32_t OldMainOptionFileLength(std::int32_t realFormat);
std::int16_t ReadMainOptionBlock(std::FILE* stream, std::int32_t length, std::int32_t realFormat,
                                 std::uint8_t* block);
