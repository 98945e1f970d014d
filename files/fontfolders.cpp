/*
 * Holds the shared list of font folders, which starts out empty.
 */
#include "files/fontfolders.h"

FontFolderList gFontFolders{-1, 0, nullptr};
