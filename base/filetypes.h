// The file-type table: every kind of file the program knows is one row, with its
// dialog label, kind code, extension, type and creator codes and the filter
// categories it is offered in. Files carry no type codes of their own here, so a
// file's type always comes from its extension through this table. The table is
// filled once at start-up and then drives the file dialogs' filters and the
// file-name helpers.
#pragma once

#include <cstdint>

#include "toolbox/files.h"
#include "toolbox/menus.h"

// Reads the start of a file and says whether it is of the row's type (none is set).
using FileTypeProbe = std::int16_t (*)(const char* name, std::int16_t folder);

constexpr std::int16_t kProjectFileTypeId = 5;

struct FileTypeRow {
  std::int16_t id;  // 1 generic, 5 project, 15 TARGA, 19 BMP, -1 to -13 support files
  std::int16_t filterMask;
  std::int16_t errorList;  // string list of the format's error causes, 0 none
  std::int16_t words[3];
  std::int16_t openOptionsDialog;
  std::int16_t spare[2];
  char label[16];
  char kindCode[4];
  char extension[6];  // lower case, empty when none
  OSType type;
  OSType creator;
  std::int16_t hidden;  // 1: never offered in the dialogs
  FileTypeProbe probe;
};

// Filter categories: bits 0-7 the document dialogs, 8-9 the image dialogs, 10 up a third group.
constexpr std::int16_t kOpenDocumentMask = 0x0001;
constexpr std::int16_t kImageFileMask = 0x0100;
constexpr std::int16_t kFileFormatMenuId = 270;

extern FileTypeRow* gFileTypeRows;
extern std::int32_t gLastFileTypeRow;  // -1 empty
extern std::int32_t gFileTypeCapacity;
extern std::int16_t gCurrentFileTypeRow;  // the row the dialog works with
extern std::int16_t gFileDialogMask;
extern MenuHandle gFileFormatMenu;

// Fills the table, sorts the rows after the first by kind code and builds the
// file-format pop-up ("<Automatic>", then every visible row's label and a blank).
void RegisterFileTypes();
// Appends a row; texts come from their string lists when list and index are
// nonzero, else the label and extension are empty and the kind code is a tab.
void AddFileType(std::int16_t id, std::int16_t filterMask, std::int16_t errorList, const std::int16_t words[3],
                 std::int16_t openOptionsDialog, const std::int16_t spare[2], std::int16_t labelList,
                 std::int16_t labelIndex, std::int16_t kindList, std::int16_t kindIndex, std::int16_t extensionList,
                 std::int16_t extensionIndex, OSType type, OSType creator, std::int16_t hidden, FileTypeProbe probe);

// The row of an id; the first (generic) row when no row has it.
std::int16_t FindRowById(std::int16_t id);
// The first row of the type whose mask shares a bit with mask (any mask when 0); -1 none.
std::int16_t FindRowByType(OSType type, std::int16_t mask);
std::int16_t GetRowId(std::int16_t index);
OSType GetRowType(std::int16_t index);
// By index, or by id when the index is negative; null when out of range.
const FileTypeRow* GetFileTypeRow(std::int16_t index, std::int16_t id);
// The label of the first row of the type, or an empty text.
void GetLabelOfType(OSType type, char* buffer);
// 1-based position of the row in the file-format menu among the visible rows
// passing the mask, "<Automatic>" being row 0; 0 when the row does not pass.
std::int16_t GetRowMenuItem(std::int16_t index, std::int16_t mask);
void EnableFileTypeMenuItems(std::int16_t mask);

// The row whose extension matches the name's (the text after its last '.', or the
// whole name without one; the row's extension compared as far as it reaches,
// the name's upper case folded); row -1 tries every row. -1 when none.
std::int16_t FindFileTypeByExtension(const unsigned char* name, std::int16_t folder, std::int16_t row,
                                     std::int16_t mask, std::int16_t extensionOnly);
std::int16_t FindRowByExtensionInMask(const unsigned char* name, std::int16_t mask);
std::int16_t FindRowOfFile(const unsigned char* name, std::int16_t folder, std::int16_t useCurrentFolder);
std::int16_t FindRowForDialogFile(const unsigned char* name, OSType type, std::int16_t mask);
// Makes the folder current, checks that the file opens for reading (failure: the
// library's error number), gives the type and creator of the row of its extension
// (outputs unchanged when no row matches) and restores the current folder.
OSErr GetFileTypeByExtension(const char* name, std::int16_t folder, OSType* creator, OSType* fileType,
                             std::int16_t rowId);

// Cuts a known extension that ends the name (trailing blanks aside): of the row
// by index, by id when the index is below -1, of any row when it is -1.
void StripKnownExtension(char* name, std::int16_t row, std::int16_t id);
void AppendFileTypeExtension(char* name, std::int16_t row, std::int16_t id);
// Trims blanks, strips any known extension and appends the current row's.
void PrepareDialogFileName(char* name);
void SetExtensionForType(char* name, OSType type);

// Hands the dialogs' filter text to the standard file layer; the text is kept
// for reading back.
void BuildFileDialogFilter(std::int16_t mask, std::int16_t row);
const char* FileDialogFilterText();
// The mask from the category bits of the group (0 bits, 1 bits << 8, 2 bits * 1024),
// the current row from the id, then the filter.
void SetFileDialogTypes(std::int16_t slot, std::int16_t bits, std::int16_t ignored, std::int16_t group,
                        std::int16_t rowId);
