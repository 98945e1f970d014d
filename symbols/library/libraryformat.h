// The symbol library file: a 136-byte header, then records that are only ever
// appended (definitions, levels, and the end record holding the display order).
// Every field is read in its header's or record's byte order; this system writes
// little-endian records and a big-endian version word.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/points.h"

constexpr std::int32_t kLibraryHeaderSize = 136;
constexpr std::int32_t kLibraryTitleSize = 124;
constexpr std::int32_t kDefinitionRecordSize = 177;
constexpr std::int32_t kThumbnailFieldSize = 6198;
constexpr std::int32_t kLevelFixedDoubles = 6304;
constexpr std::int32_t kLevelFixedExtended = 6352;
constexpr std::int32_t kLibraryStampOffset = 132;
constexpr std::int32_t kLibraryFlagsOffset = 128;
constexpr std::uint32_t kLibraryStampBase = 2082844800u;
constexpr std::uint8_t kDefinitionRecordType = 1;
constexpr std::uint8_t kLevelRecordExtended = 2;
constexpr std::uint8_t kLevelRecordType = 3;
constexpr std::uint8_t kEndRecordType = 10;
constexpr std::uint8_t kEndRecordTerminator = 11;
constexpr std::uint8_t kLittleEndianRecord = 0x80;

// Reading results.
constexpr std::int16_t kLibraryMalformed = -2;
constexpr std::int16_t kLibraryNoEndRecord = -4;
constexpr std::int16_t kLibraryTooOld = 4;
constexpr std::int16_t kLibraryTooNew = 5;
// A write refused because the file was changed elsewhere (the library was reloaded).
constexpr std::int16_t kLibraryChangedElsewhere = 6;

extern const char kLibraryTitle[];

// Field access in a given order.
std::uint16_t LibraryGet16(const std::uint8_t* p, bool little);
std::uint32_t LibraryGet32(const std::uint8_t* p, bool little);
double LibraryGetDouble(const std::uint8_t* p, bool little);
void LibraryPut16(std::uint8_t* p, std::uint16_t v, bool little);
void LibraryPut32(std::uint8_t* p, std::uint32_t v, bool little);
void LibraryPutDouble(std::uint8_t* p, double v, bool little);

// The clock in seconds, and the stamp as stored and back (modulo 2^32).
std::int32_t LibraryClock();
std::uint32_t StoredLibraryStamp(std::int32_t stamp);
std::int32_t LibraryStampFromStored(std::uint32_t stored);

// Whole transfers at a position: 0, or -2 when short.
std::int16_t LibraryReadAt(std::FILE* f, std::int64_t position, void* buffer, std::size_t n);
[[nodiscard]] std::int16_t LibraryWriteAt(std::FILE* f, std::int64_t position, const void* buffer, std::size_t n);
std::int64_t LibraryFileSize(std::FILE* f);
// Bytes the next writes may still put before they fail (tests); -1 no limit.
extern std::int64_t gLibraryWriteBudget;

struct LibraryHeaderImage {
  std::uint32_t version;  // without bit 31
  bool little;
  std::uint32_t flags;
  std::int32_t stamp;  // in memory form
};
// Reads and checks the header: 0, -2 short, 4 too old, 5 too new.
std::int16_t ReadLibraryHeader(std::FILE* f, LibraryHeaderImage* header);
// The 136 header bytes this system writes.
void BuildLibraryHeader(std::uint8_t bytes[kLibraryHeaderSize], std::uint32_t flags, std::int32_t stamp);
// Patches flags and stamp in the header's order (read from the version word).
[[nodiscard]] std::int16_t WriteLibraryFlagsAndStamp(std::FILE* f, std::uint32_t flags, const std::int32_t* stamp);

struct DefinitionRecordImage {
  bool little;
  char name[32];
  char description[128];
  std::int32_t flags;
  std::int32_t offsets[3];
};
void ParseDefinitionRecord(const std::uint8_t bytes[kDefinitionRecordSize], DefinitionRecordImage* image);
void BuildDefinitionRecord(std::uint8_t bytes[kDefinitionRecordSize], const char* name, const char* description,
                           std::int32_t flags);
// The level record's position from the definition's position and a stored offset.
inline std::int64_t LevelRecordPosition(std::int64_t definition, int level, std::int32_t offset) {
  return definition + 165 + 4 * level + 4 + offset;
}

struct LevelHeadImage {
  std::uint8_t type;  // 2 or 3
  bool little;
  bool doubles;
  std::uint32_t firstLength;
  std::uint32_t secondLength;
  std::int64_t lengthEnd;  // position after the first-length field
  std::int16_t thumbnailSize;
  std::uint8_t thumbnail[kThumbnailFieldSize];
  ModelPoint origin, scalePoint, boxMinimum, boxMaximum;
  std::int32_t flags;
  std::int64_t bodyStart;  // display body
  std::int64_t recordEnd;  // after the decomposed body
};
// Reads a level record's fixed part at the position, checking that its lengths fit the
// file; an unsound thumbnail size reads as 0 (its colour table in memory order). 0 or -2.
// Marks the stream a load reads through LibraryReadAt alone (null ends it): positioned
// reads of the file, without seeking.
void SetPositionedReadStream(std::FILE* f);
std::int16_t ReadLevelHead(std::FILE* f, std::int64_t position, std::int64_t fileSize, LevelHeadImage* head);
// Whether a thumbnail size agrees with its colour table.
bool ThumbnailSizeSound(const std::uint8_t* data, std::int32_t size, bool little);

// A library file's name as the program names files, and as the host does, from its folder
// and file name; empty when the folder is unknown.
std::string LibraryWindowsPath(std::int16_t folder, const char* name);
std::string LibraryHostPath(std::int16_t folder, const char* name);
// fopen of the host path; a read-only file is not opened for writing.
std::FILE* OpenLibraryHostFile(const std::string& host, const char* mode);
