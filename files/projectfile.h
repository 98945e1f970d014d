// The project file: a project's model data (window set-ups, settings, named
// lists, layers, fonts, symbol references, colours, group tree, objects,
// surface styles and lights) in one versioned format. A header carries the
// version text, the byte order, the real format, the index width and a
// directory of sections; each section kind has a bit in the section mask, and
// only the kinds whose bit is set are written or read.
//
// This system writes version 73 (little-endian, doubles, 32-bit coordinates and
// indices) and reads every older version; a newer file is refused. The same
// writer and reader serve the symbol library levels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct FileStreamRecord;
struct NamedList;
struct WindowColorTable;

// The version this system writes, and the texts it is made from.
extern std::int16_t gProjectFileVersion;
constexpr char kProgramVersionText[] = "7.3g10";
// Files whose version text sorts at or after this carry window set-up record versions.
constexpr char kRecordVersionText[] = "0.9b10";
// Sections and objects written, for the progress display of saving; its owner resets it.
extern std::int32_t gFileProgressCount;
// Bit 1 << kind for every section kind to write or read; set by the caller.
extern std::uint32_t gProjectSectionMask;

// Section kinds.
constexpr std::int16_t kSectionWindowSetups = 0;
constexpr std::int16_t kSectionGroupTree = 1;
constexpr std::int16_t kSectionObjects = 2;
constexpr std::int16_t kSectionOldViews = 4;
constexpr std::int16_t kSectionSettings = 6;
constexpr std::int16_t kSectionLayers = 8;
constexpr std::int16_t kSectionNamedPlanes = 9;
constexpr std::int16_t kSectionDisplaySettings = 10;
constexpr std::int16_t kSectionNamedViews = 11;
constexpr std::int16_t kSectionFontTable = 13;
constexpr std::int16_t kSectionSymbols = 14;
constexpr std::int16_t kSectionColorTable = 15;
constexpr std::int16_t kSectionSurfaceStyles = 16;
constexpr std::int16_t kSectionLights = 17;

// Masks of the callers.
constexpr std::uint32_t kOpenProjectMask = 0x1FFFFF;
constexpr std::uint32_t kImportProjectMask = 0x13FB7E;
constexpr std::uint32_t kSymbolLevelMask = 0x1C146;

constexpr std::int16_t kProjectDirectorySize = 32;
// The header's version text: each character shifted into a 16-bit big-endian value.
constexpr std::int32_t kVersionBlockSize = 32;
constexpr std::uint16_t kVersionCharacterOffset = 0x4B00;

struct ProjectDirectoryEntry {
  std::int16_t kind;
  std::int16_t count;
  std::int32_t offset;  // absolute position of the section in the file
};

// The version number of a version text: its leading number times 10, plus 0.5,
// rounded down ("7.3g10" is 73).
std::int16_t ProjectVersionNumber(const char* text);

// Writes the model data of the window's project at the stream's position:
// 1 when written; 0 when writing failed (reported) or the user aborted (not
// reported). writeWindows 1 writes every window's set-up; method is the
// packing of compressed blocks (this system passes 1).
[[nodiscard]] std::int16_t WriteProjectModel(std::int16_t window, std::FILE* stream, std::int16_t writeWindows,
                               std::int16_t method);
// Reads model data from the record's stream at its position: 1 when read; 0 when
// reading failed or the file was refused (reported) or the user aborted (not
// reported). windowsMode 0 reads no set-ups, 1 one into the window, 2 or more
// every stored window, making further windows of its project; merge 1 adds the
// file's content to the window's project. A read that fails keeps nothing of
// what it appended (objects, nodes, list items, windows made).
std::int16_t ReadProjectModel(std::int16_t window, FileStreamRecord* record, std::int16_t windowsMode,
                              std::int16_t merge);
// True when the last ReadProjectModel ended by the user's abort (its 0 then is no failure).
extern bool gProjectReadAborted;

// The Preferences' project file options: keep the file a save replaces as a backup
// (the name with the extension ".bak"), and pack the blocks with LZW as well.
extern std::int16_t gKeepBackup;
extern std::int16_t gCompressProjectFiles;
// The backup name of a project file path: its extension replaced by ".bak".
std::string ProjectBackupPath(const std::string& path);

// Saves the window's project into the named file of the folder: a temporary
// file beside it, the project written, closed and renamed over the old file, so
// that a failed save leaves the old file as it was and no temporary file. 0, or
// non-zero when nothing was saved: a failure is reported (here or by the
// writer), the user's abort is not. With gKeepBackup the old file stays as the
// backup; a backup that cannot be replaced is reported and the save goes on.
[[nodiscard]] std::int16_t SaveProjectToFile(std::int16_t slot, std::int16_t folder, const unsigned char* name);
