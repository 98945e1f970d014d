// Material library files: predefined materials are surface styles kept one file a
// category ("qmt") in the materials folder beside the program. The category table,
// the folder search, and the reader and writer of a category's file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/namedlists.h"

constexpr std::int32_t kMaterialFileVersion = 73;
constexpr int kMaterialNameSize = 32;

struct MaterialCategory {
  std::uint32_t flags;  // bit 0: changed, to be written
  char fileName[kMaterialNameSize];
  NamedList materials;  // empty unless the category is loaded
};

extern MaterialCategory* gMaterialCategories;
extern std::int16_t gMaterialCategoryLast;  // -1 empty
extern std::int16_t gMaterialCategoryCapacity;
// The materials folder's folder number, -1 until found.
extern std::int16_t gMaterialsFolder;
extern std::uint8_t gMaterialsFolderReadOnly;

// Fills the category table from the materials folder; 0 or an error code.
std::int16_t FindMaterialsFolder(std::int16_t start);
// 0, -1 (no memory) or a file error code; a refused file leaves every category as it was.
std::int16_t ReadMaterialFile(MaterialCategory* category);
// Writes beside the old file and renames over it; 0, -1 or a file error code.
std::int16_t WriteMaterialFile(MaterialCategory* category);

// The stream forms under the files (for tests and for the generator of the starter categories).
std::int16_t ReadMaterialStream(std::FILE* stream, NamedList* list, std::int16_t* units);
[[nodiscard]] std::int16_t WriteMaterialStream(std::FILE* stream, NamedList* list, std::int16_t units);
// A new empty category of that file name, the table sorted again; its index, or
// -1 when the table could not grow (reported).
std::int16_t AddMaterialCategory(const char* fileName);
// Empties the category table, disposing loaded materials.
void ClearMaterialCategories();
