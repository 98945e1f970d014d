// The font folders the defaults file lists, low enough for the Type 1 font table that
// searches them. Read and written with the defaults file by shell/defaultsfile.cpp.
#pragma once

#include <cstdint>

#include "base/filerefs.h"

struct FontFolderEntry {
  FileRef ref;
  std::int16_t folder;
};
struct FontFolderList {
  std::int16_t lastIndex;  // -1 empty
  std::int16_t capacity;
  FontFolderEntry* entries;
};

extern FontFolderList gFontFolders;
