// The settings files (the preferences file and the defaults file): their header,
// the framing of the settings blocks that both carry, and the blocks of the
// unit-dependent tool settings and the render defaults.
//
// A settings block is the memory image of a group of settings: a gather routine
// fills it from the live settings, an apply routine sets them from it by its
// record version, and a reader takes it from a file of either byte order and
// either real format. Each block's settings are listed in one table of rows
// (offset, width, first version, getter, setter); gather and apply walk it, so
// the two always mirror each other. An offset that no row names is reserved:
// its bytes travel as the buffer holds them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "files/preferences.h"
#include "base/streams.h"

constexpr std::int32_t kSettingsFileVersion = 24;
constexpr std::int32_t kSettingsProjectVersion = 73;
// Refusal of a header: too new a version, or the version that never was a settings file.
constexpr std::int16_t kSettingsVersionRefused = 12;

// The second flag byte of the header: 1 when window rectangles are 32-bit. The
// record readers find it in gFileLongCoordinates (base/byteorder.h).

struct SettingsFileHeader {
  std::int32_t version;
  std::int32_t firstWord;   // preferences: real format; defaults: project file version
  std::int32_t secondWord;  // preferences: project file version; defaults: real format
  std::uint8_t byteOrder;   // 1 little-endian
  std::uint8_t secondFlag;
};

// The five words, the three 32-bit ones big-endian. 0 or the short transfer's code.
[[nodiscard]] std::int16_t WriteSettingsFileHeader(std::FILE* stream, std::int32_t version, std::int32_t firstWord,
                                     std::int32_t secondWord, std::uint8_t byteOrder, std::uint8_t secondFlag);
// Reads the fields the version has and supplies the rest; 0, 12 for a version
// above 24 or of 16, or the short read's code.
std::int16_t ReadSettingsFileHeader(std::FILE* stream, SettingsFileHeader* header);

// Writes (op WriteStream, always doubles and little-endian) or reads all blocks
// of a file of the given version and real format (gFileByteOrder says the order).
// Blocks a version lacks are left zeroed.
std::int16_t TransferSettingsBlocks(std::uint8_t* mainBlock, std::uint8_t* renderBlock, std::uint8_t* englishBlock,
                                    std::uint8_t* metricBlock, std::uint8_t* unitFormat, StreamOperation op,
                                    std::FILE* stream, std::int32_t version, std::int32_t realFormat);

// Reads one block whose length in the file is `length`: a negative length is a
// damaged file (-62); fields beyond the length stay as they were; a length
// longer than the record is read up to the record and the rest passed over.
std::int16_t ReadUnitSettingsBlock(std::FILE* stream, std::int32_t length, std::int32_t realFormat,
                                   std::uint8_t* block);
std::int16_t ReadRenderDefaultsBlock(std::FILE* stream, std::int32_t length, std::int32_t realFormat,
                                     std::uint8_t* block);

void GatherUnitSettingsBlock(std::uint8_t* block);
void ApplyUnitSettingsBlock(const std::uint8_t* block);
// Whether both unit systems' defaults exist to install in turn.
bool UnitDefaultsBuilt();
// Installs the unit system's defaults when they exist.
void InstallUnitSystem(std::int16_t system);
// Both systems' blocks, each gathered with its system's defaults installed (the
// system in use is stored first and installed again after); without unit
// defaults both come from the current settings.
void GatherBothUnitSettingsBlocks(std::uint8_t* english, std::uint8_t* metric);
// Both systems' blocks, each applied over its system's defaults and stored
// (nothing without unit defaults); the caller installs the system to use after.
void ApplyBothUnitSettingsBlocks(const std::uint8_t* english, const std::uint8_t* metric);
void GatherRenderDefaultsBlock(std::uint8_t* block);
void ApplyRenderDefaultsBlock(const std::uint8_t* block);

// A palette rectangle as blocks keep it: four i16 top, left, bottom, right.
struct PaletteRectWords {
  std::int32_t left, top, right, bottom;
};
void PackPaletteRect(const PaletteRectWords* rect, std::uint8_t* packed);
void UnpackPaletteRect(const std::uint8_t* packed, PaletteRectWords* rect);

// ---------------------------------------------------------------------------
// Rows of a block's settings table.

struct SettingRow {
  std::int16_t offset;
  std::int16_t width;  // bytes in the block
  std::int16_t from;   // first record version whose apply sets it; 0 from any, -1 never
  void (*get)(std::uint8_t* at);        // the live setting into the block
  void (*set)(const std::uint8_t* at);  // the block into the live setting
};

// Gathers every row into the block; applies the rows whose first version is at most
// the record's (a row from version 1 applies to a record of version 0 too).
void GatherSettingRows(const SettingRow* rows, int count, std::uint8_t* block);
void ApplySettingRows(const SettingRow* rows, int count, const std::uint8_t* block, std::int32_t version);

// The live setting *V kept in the block as the type Stored.
template <auto* V, class Stored>
void GetSetting(std::uint8_t* at) {
  const Stored value = static_cast<Stored>(*V);
  std::memcpy(at, &value, sizeof value);
}
template <auto* V, class Stored>
void SetSetting(const std::uint8_t* at) {
  Stored value;
  std::memcpy(&value, at, sizeof value);
  *V = static_cast<std::remove_reference_t<decltype(*V)>>(value);
}

// A choice or a count kept as Stored that must lie between Low and High: a value from a
// damaged or foreign file outside them takes the setting's Default.
template <auto* V, class Stored, auto Low, auto High, auto Default>
void SetRanged(const std::uint8_t* at) {
  Stored value;
  std::memcpy(&value, at, sizeof value);
  using Setting = std::remove_reference_t<decltype(*V)>;
  *V = value < Low || value > High ? static_cast<Setting>(Default) : static_cast<Setting>(value);
}
// A double that must be finite and lie strictly between Low and High; otherwise it
// takes Default.
constexpr double kAnyReal = 1e300;
template <auto* V, double Low, double High, double Default>
void SetRealBetween(const std::uint8_t* at) {
  double value;
  std::memcpy(&value, at, sizeof value);
  *V = std::isfinite(value) && value > Low && value < High ? value : Default;
}
