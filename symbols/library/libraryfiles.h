// The libraries of a project as files: created, loaded, checked against changes
// made elsewhere, unloaded, saved under another name and compacted. A library file
// is open only for one operation at a time.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/symboltables.h"

// Opens the library's file in a stream mode: 0 and the stream, or the file system code.
std::int16_t OpenSymbolLibraryStream(std::int16_t window, std::int16_t library, const char* mode, std::FILE** stream);
[[nodiscard]] std::int16_t CloseSymbolLibraryStream(std::FILE* stream, std::int16_t folder, bool flush);
// The file error alert of a library file (operation 0 open, 1 save), naming the file when
// one is given; nothing while the library alerts are suppressed.
void ReportLibraryFileError(std::int16_t operation, std::int16_t code, const char* fileName = nullptr,
                            const char* folder = nullptr);
std::int16_t IsLibraryFileLocked(std::int16_t window, std::int16_t library);
std::int16_t AddLibrarySlot(std::int16_t window, std::int16_t folder, const char* name, std::int16_t* index,
                            bool* alreadyOpen);
// Creates an empty library file (header and end record) and opens it as the current library.
[[nodiscard]] std::int16_t WriteSymbolLibraryHeader(std::int16_t window, std::int16_t folder, const char* name);
// 0, 3 declined replacing an open library, -999 aborted, or an error code (no slot left).
std::int16_t LoadSymbolLibrary(std::int16_t window, std::int16_t folder, const char* name, bool loadLevelsInUse,
                               bool showProgress);
std::int16_t CheckLibraryModifiedOutside(std::int16_t window, std::int16_t library);
// Before every write: 0 when the file still carries the library's stamp; otherwise the
// library is reloaded and the write refused (kLibraryChangedElsewhere).
std::int16_t CheckLibraryStampBeforeWrite(std::int16_t window, std::int16_t library);
std::int16_t UnloadSymbolLibrary(std::int16_t window, std::int16_t library, bool ask);
[[nodiscard]] std::int16_t SaveSymbolLibraryAs(std::int16_t window, std::int16_t library, std::int16_t folder, const char* name);
[[nodiscard]] std::int16_t CompactSymbolLibrary(std::int16_t window, std::int16_t library, std::int32_t* reduction);
void VerifyOpenLibraries(std::int16_t window);
std::int16_t ReopenProjectLibraries(std::int16_t window);
// Finds the named file in the folder, else in the project's folder, else with the
// library extension; else asks (dialog 2922) unless alerts are suppressed.
// 0 found (folder and name updated), 1 chosen by the user, -43 not found.
std::int16_t LocateLibraryFile(std::int16_t window, std::int16_t* folder, char* name, const char* prompt);
[[nodiscard]] std::int16_t WriteDefinitionIndex(std::int16_t window, std::int16_t library);
std::int16_t ReadDefinitionIndex(std::int16_t window, std::int16_t library, std::FILE* stream);

// The open libraries' file names, and their definitions' names (of the named libraries;
// none: every library), as selection lists offer them.
void ListSymbolLibraryNames(std::int16_t window, void (*add)(void* context, const char* name), void* context);
void ListSymbolDefinitionNames(std::int16_t window, const char* const* libraries, std::int16_t libraryCount,
                               void (*add)(void* context, const char* name), void* context);

// The file in each open library's textures folder (then its sub-folders), then in the
// library's own folder, for the current window: found takes its folder.
bool FindFileInLibraryFolders(const char* name, std::uint32_t type, std::int16_t* found);
// That search as the textures' (gLibraryFileSearch, materials/textures.h): a style that
// symbol definitions use finds its images in their libraries' folders. Installed at
// start-up (InstallHooks), and by a test that starts the render road without the program.
void InstallLibraryFileSearch();

// Suppresses the questions and alerts of library operations (the project reader's tests).
extern bool gSymbolAlertsSuppressed;
