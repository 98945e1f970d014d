// Every change to a library file: a level appended (with its definition record for a
// new definition), a definition's headers rewritten in place, a definition or one of
// its levels deleted. Each keeps the file sound at every step: the definition's offset
// is switched only after the new level is written, and a failure puts the old
// offsets and the end record of the current order back.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/points.h"

struct SymbolLevelWriteRequest {
  std::int16_t window;
  std::int16_t source;  // the window holding the level's objects (slot 1)
  std::FILE* stream;    // the library file, "rb+"
  std::int16_t library;
  std::int16_t definition;  // -1 a new definition
  bool replaces;
  std::int16_t level;
  const char* name;
  std::int32_t definitionFlags;
  const char* description;
  const std::uint8_t* thumbnail;
  std::int16_t thumbnailSize;
  double box[6];
  ModelPoint origin;
  ModelPoint scalePoint;
  std::int32_t levelFlags;
  std::int32_t stamp;
  bool progress;
  std::int32_t position;  // the definition record's: out for a new one, in for an existing one
  // The level whose decomposed objects are copied (any -1: the source's are decomposed).
  std::int16_t copyLibrary, copyDefinition, copyLevel;
  // The stream is a new file being built (compaction): no stamp check, no library state kept.
  bool intoScratch;
  std::int32_t endRecord;  // with intoScratch: where the end record is, in and out
  std::int16_t liveCount;  // with intoScratch: definitions the finished end record lists
};

struct SymbolLevel;
// The request's thumbnail, box, origin, scale point and level flags from a level in memory;
// the flags' unit is the request window's project's, as the level's reals in memory are.
void TakeLevelHeader(SymbolLevelWriteRequest* request, const SymbolLevel& level);
// 0, -999 aborted, or an error code.
[[nodiscard]] std::int16_t WriteSymbolDefinitionLevel(SymbolLevelWriteRequest* request);
// what: bits 0-2 levels, 0x100 description, 0x400 name; any bit writes a fresh stamp.
[[nodiscard]] std::int16_t RewriteDefinitionHeader(std::int16_t window, std::int16_t library, std::int16_t definition,
                                     std::int32_t what);
// mode 1 asks, 2 the current level when there are several, 0 the whole definition.
std::int16_t DeleteSymbolDefinition(std::int16_t window, std::int16_t library, std::int16_t definition,
                                    std::int16_t mode, bool updateNesting);

// kind 1 asks a duplicate's name, kind 2 checks a copy's: 1 when the operation must not
// go on, else 0 with the final name (at most 31 characters) and the index of a same-named
// definition in the target (-1 none). name holds at least kSymbolNameSize * 8 bytes.
std::int16_t CheckCopyName(std::int16_t window, std::int16_t sourceLibrary, std::int16_t definition,
                           std::int16_t targetLibrary, char* name, std::int16_t kind, std::int16_t* existing);
// Marks every definition nested in the definition (loading levels as needed); nameExists
// tells whether one of their names is in the target library.
std::int16_t MarkNestedDefinitions(std::int16_t window, std::int16_t library, std::int16_t definition,
                                   std::int16_t targetLibrary, bool* nameExists);
// 1 when a definition of that name is nested, at any depth, in the level.
std::int16_t IsNameNestedInLevel(std::int16_t window, std::int16_t library, std::int16_t definition,
                                 std::int16_t level, const char* name);
// Duplicates the definition in its library (source == target) or copies it, with every
// definition nested in it, into another library.
std::int16_t CopySymbolDefinition(std::int16_t window, std::int16_t sourceLibrary, std::int16_t targetLibrary,
                                  std::int16_t definition);
