// The file-type table, in its least form until the table lands: no rows, so a
// file's type is only checked to open.
#pragma once

#include <cstdint>

#include "toolbox/files.h"

// Makes the folder current, checks that the file opens for reading (failure: the
// library's error number), gives the type and creator of the row of its extension
// (outputs unchanged when no row matches) and restores the current folder.
OSErr GetFileTypeByExtension(const char* name, std::int16_t folder, OSType* creator, OSType* fileType,
                             std::int16_t rowId);

// The table is filled at start-up (recorded in this form); the open dialog shows
// project files, and every row is the project kind.
void RegisterFileTypes();
void SetFileTypeFilter(std::int16_t window, std::int16_t kinds, std::int16_t a, std::int16_t b, std::int16_t c);
// The kind code of a row (5 a project).
std::int16_t FileTypeKind(std::int16_t row);

// A row of the table: what the error alerts read of it.
struct FileTypeEntry {
  char label[64];
  std::int16_t kind;
  std::int16_t errorList;  // the kind's own error texts, 0 none
};
// The row of a file-type id; none in this form.
const FileTypeEntry* FindFileType(std::int16_t list, std::int16_t id);
