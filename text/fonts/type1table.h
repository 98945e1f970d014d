// The Type 1 font table: every PostScript Type 1 font file found in the font
// folders (the first folder from GetPostScriptFontsFolder, then the fonts-folder
// list of the defaults), one record per distinct /FontName. Built once with a
// progress display (the full scan), and lightly (files only) when the font map is
// checked against the disk.
#pragma once

#include <cstdint>

#include "files/fontfolders.h"
#include "text/fonts/type1reader.h"
#include "toolbox/menus.h"

struct Type1FontTable {
  FontFolderEntry* folders;
  std::int16_t folderCount;
  std::int16_t fontCount;
  std::int16_t defaultFont;
  Type1FontRecord* fonts;  // fontCount records and room for one more
  // Files that passed the header check, duplicates included: what a light scan
  // of the same folders lists, so that the two compare.
  std::int16_t fileCount;
};

extern Type1FontTable* gType1FontTable;

// A new table, or null when memory ran short or the user stopped a full scan.
// full 1: progress display, names read, duplicates dropped, abortable; 0: files only.
Type1FontTable* BuildType1FontTable(std::int16_t full);
void FreeType1FontTable(Type1FontTable** table);
// Every font's name as an enabled item, then the items sorted.
void FillType1FontMenu(MenuHandle menu, const Type1FontTable* table);
// The first font whose name equals the length-prefixed name, or -1.
std::int16_t FindType1FontByName(const unsigned char* name, const Type1FontTable* table);
