/*
 * Keeps one growing table of file kinds and finds the row that belongs to an id, a type code or a
 * file name. RegisterFileTypes fills it through AddFileType and sorts it; the lookups then scan
 * from the front and return the first match, so the order of the rows counts. A row's filter mask
 * decides which dialogs offer it. SetFileDialogTypes stores the dialog's mask and current row,
 * which FindRowOfFile and PrepareDialogFileName read later, so it has to be called before them.
 */
#include "base/filetypes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/appsettings.h"
#include "base/errors.h"
#include "base/strings.h"
#include "base/stringlists.h"
#include "platform/win32/paths.h"
#include "toolbox/memory.h"
#include "toolbox/stdfile.h"
#include "toolbox/windows.h"

FileTypeRow* gFileTypeRows = nullptr;
std::int32_t gLastFileTypeRow = -1;
std::int32_t gFileTypeCapacity = 0;
std::int16_t gCurrentFileTypeRow = 0;
std::int16_t gFileDialogMask = 0;
MenuHandle gFileFormatMenu = nullptr;

namespace {

// The table grows by this many rows; the 17 that RegisterFileTypes adds fit the first block.
constexpr std::int32_t kRowChunk = 30;
constexpr OSType kCreator = FourCC("DEZA");
constexpr OSType kTextType = FourCC("TEXT");
char gFilterText[1024];

// An empty table fails here too, as its last index is -1.
bool ValidRow(std::int32_t index) { return gFileTypeRows && index >= 0 && index <= gLastFileTypeRow; }

// A mask of 0 means no filter, so every row passes.
bool Shares(std::int16_t rowMask, std::int16_t mask) { return mask == 0 || (rowMask & mask) != 0; }

void CopyListText(char* out, std::size_t size, std::int16_t list, std::int16_t index) {
  // strncpy writes no closing zero when the text fills the buffer, so the last byte is set by
  // hand. A label keeps 15 characters, a kind code 3 and an extension 5.
  std::strncpy(out, GetIndCString(list, index), size - 1);
  out[size - 1] = 0;
}

// The name's extension: after its last '.', or the whole text without one.
std::string ExtensionOf(const unsigned char* name) {
  std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  const std::size_t dot = text.rfind('.');
  return dot == std::string::npos ? text : text.substr(dot + 1);
}

// The row's extension has to begin the name's: a row with "abc" accepts "abc" and "ABCD" but not
// "ab". Only the name is folded, because AddFileType stores the row's extension in lower case. A
// row without an extension never matches, which keeps the generic row out of the searches by
// extension.
bool ExtensionMatches(const FileTypeRow& row, const std::string& extension) {
  const std::size_t n = std::strlen(row.extension);
  if (n == 0 || extension.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = extension[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != row.extension[i]) return false;
  }
  return true;
}

// An index of -1 passes through and means any row. An id no row has becomes row 0, not -1, so it
// narrows the search instead of opening it to the whole table.
std::int16_t RowFor(std::int16_t index, std::int16_t id) {
  if (index < -1) return FindRowById(id);
  return index;
}

void Append(std::string& out, const char* format, const char* a, const char* b = "", const char* c = "") {
  // A piece longer than 255 characters is cut. Formats with fewer than three places ignore the
  // arguments left over.
  char piece[256];
  std::snprintf(piece, sizeof piece, format, a, b, c);
  out += piece;
}

}  // namespace

void AddFileType(std::int16_t id, std::int16_t filterMask, std::int16_t errorList, const std::int16_t words[3],
                 std::int16_t openOptionsDialog, const std::int16_t spare[2], std::int16_t labelList,
                 std::int16_t labelIndex, std::int16_t kindList, std::int16_t kindIndex, std::int16_t extensionList,
                 std::int16_t extensionIndex, OSType type, OSType creator, std::int16_t hidden, FileTypeProbe probe) {
  if (gLastFileTypeRow + 1 >= gFileTypeCapacity) {
    const std::int32_t capacity = gFileTypeCapacity + kRowChunk;
    // Growing moves the table, so a pointer from GetFileTypeRow must not be kept across a call
    // that adds rows. FatalError does not return, so the copy below has its memory.
    auto* rows = reinterpret_cast<FileTypeRow*>(NewPtrClear(static_cast<std::uint32_t>(sizeof(FileTypeRow) * capacity)));
    if (!rows) FatalError(-1, -1);
    if (gFileTypeRows) {
      std::memcpy(rows, gFileTypeRows, sizeof(FileTypeRow) * gFileTypeCapacity);
      DisposePtr(reinterpret_cast<Ptr>(gFileTypeRows));
    }
    gFileTypeRows = rows;
    gFileTypeCapacity = capacity;
  }
  FileTypeRow& row = gFileTypeRows[++gLastFileTypeRow];
  // After a second registration the slot still holds an old row; clearing it leaves the label and
  // extension empty when no string list is given.
  row = FileTypeRow{};
  row.id = id;
  row.filterMask = filterMask;
  row.errorList = errorList;
  for (int i = 0; i < 3; ++i) row.words[i] = words ? words[i] : 0;
  row.openOptionsDialog = openOptionsDialog;
  for (int i = 0; i < 2; ++i) row.spare[i] = spare ? spare[i] : 0;
  if (labelList && labelIndex) CopyListText(row.label, sizeof row.label, labelList, labelIndex);
  if (kindList && kindIndex)
    CopyListText(row.kindCode, sizeof row.kindCode, kindList, kindIndex);
  else
    std::strcpy(row.kindCode, "\t");
  if (extensionList && extensionIndex) {
    CopyListText(row.extension, sizeof row.extension, extensionList, extensionIndex);
    for (char* c = row.extension; *c; ++c)
      if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
  }
  row.type = type;
  row.creator = creator;
  row.hidden = hidden;
  row.probe = probe;
}

void RegisterFileTypes() {
  struct Entry {
    std::int16_t id, mask, errorList, words[3], labelList, labelIndex, kindList, kindIndex, extensionIndex;
    OSType type, creator;
    std::int16_t hidden;
  };
  const std::int16_t names = gSupportNameList;
  // Masks with the top bit set need the cast to fit the signed field; their bits stay the same.
  // Besides the generic row, only ids 5, 15 and 19 are visible.
  const Entry entries[] = {
      {1, 0x0511, 0, {-1, 0, 0}, 0, 0, 2052, 1, 0, 0, kCreator, 0},
      {5, 0x4433, 0, {129, 1, 129}, 2050, 1, 2052, 2, 18, FourCC("VDAT"), kCreator, 0},
      {15, static_cast<std::int16_t>(0xC132), 4108, {143, 15, 143}, 4107, 1, 4107, 2, 26, FourCC("TPIC"), kCreator, 0},
      {19, static_cast<std::int16_t>(0xC132), 152, {137, 9, 147}, 2050, 15, 2052, 16, 31, FourCC("BMAP"), kCreator, 0},
      {-1, 0, 0, {0, 0, 137}, 0, 0, 0, 0, 7, FourCC("Qext"), kCreator, 1},
      {-2, 0, 0, {0, 0, 134}, 0, 0, 0, 0, 8, FourCC("QGEO"), kCreator, 1},
      {-3, 0, 0, {0, 0, 135}, 0, 0, 0, 0, 9, FourCC("Qhlp"), kCreator, 1},
      {-4, 0, 0, {0, 0, 149}, 0, 0, 0, 0, 10, FourCC("Qhit"), kCreator, 1},
      {-5, 0, 0, {0, 0, 136}, 0, 0, 0, 0, 11, FourCC("Qicn"), kCreator, 1},
      {-6, 0, 153, {129, 1, 151}, names, 10, 0, 0, 13, FourCC("Qlib"), kCreator, 1},
      {-7, 0, 0, {0, 0, 154}, 0, 0, 0, 0, 14, FourCC("Qmat"), kCreator, 1},
      {-8, 0, 0, {0, 0, 136}, 0, 0, 0, 0, 15, FourCC("Qimn"), kCreator, 1},
      {-9, 0, 0, {0, 0, 132}, 0, 0, 0, 0, 16, FourCC("Qprf"), kCreator, 1},
      {-10, 0, 0, {0, 0, 132}, 0, 0, 0, 0, 17, FourCC("Qdef"), kCreator, 1},
      {-11, 0, 0, {0, 0, 133}, 0, 0, 0, 0, 19, FourCC("RNDr"), kCreator, 1},
      {-12, 0, 0, {0, 0, 133}, 0, 0, 0, 0, 20, FourCC("TEXT"), FourCC("ttxt"), 1},
      {-13, 0, 0, {0, 0, 133}, 0, 0, 0, 0, 29, FourCC("LWFN"), FourCC("APSF"), 1},
  };
  const std::int16_t spare[2] = {0, 0};
  // A second start in the same process registers the table afresh, not twice over.
  gLastFileTypeRow = -1;
  for (const Entry& e : entries)
    AddFileType(e.id, e.mask, e.errorList, e.words, 0, spare, e.labelList, e.labelIndex, e.kindList, e.kindIndex,
                2053, e.extensionIndex, e.type, e.creator, e.hidden, nullptr);
  // Row 0 stays out of the sort because FindRowById falls back to it and the menu counts it as the
  // first item. The hidden rows all have the tab as kind code, which sorts before printable
  // characters, and the stable sort keeps them in the order listed. Rows change places here, so
  // code names a kind by its id and looks up the index afterwards.
  std::stable_sort(gFileTypeRows + 1, gFileTypeRows + gLastFileTypeRow + 1,
                   [](const FileTypeRow& a, const FileTypeRow& b) { return std::strncmp(a.kindCode, b.kindCode, 4) < 0; });

  gFileFormatMenu = GetMenu(kFileFormatMenuId);
  if (!gFileFormatMenu) FatalError(-1, -1);
  // Hidden pop-ups are kept by the frame window; without one (tests) it is not registered.
  // A start without the menu's record ends, as one without the menu does.
  if (gFrameWindow && InsertMenu(gFileFormatMenu, -1) != 0) FatalError(-1, memFullErr);
  // Starts at 1, since "<Automatic>" already stands for row 0. A label has at most 15 characters,
  // so with the length byte and the blank an item takes at most 17 of the 32 bytes.
  for (std::int32_t i = 1; i <= gLastFileTypeRow; ++i) {
    if (gFileTypeRows[i].hidden) continue;
    unsigned char item[32];
    const std::size_t n = std::strlen(gFileTypeRows[i].label);
    item[0] = static_cast<unsigned char>(n + 1);
    std::memcpy(item + 1, gFileTypeRows[i].label, n);
    item[n + 1] = ' ';
    AppendMenu(gFileFormatMenu, item);
  }
}

// The fallback to 0 looks just like finding the generic row. GetFileTypeRow with a negative index
// gives null for an unknown id and so tells the two apart.
std::int16_t FindRowById(std::int16_t id) {
  for (std::int32_t i = 0; i <= gLastFileTypeRow; ++i)
    if (gFileTypeRows[i].id == id) return static_cast<std::int16_t>(i);
  return 0;
}

std::int16_t FindRowByType(OSType type, std::int16_t mask) {
  for (std::int32_t i = 0; i <= gLastFileTypeRow; ++i)
    if (gFileTypeRows[i].type == type && Shares(gFileTypeRows[i].filterMask, mask)) return static_cast<std::int16_t>(i);
  return -1;
}

std::int16_t GetRowId(std::int16_t index) { return ValidRow(index) ? gFileTypeRows[index].id : 0; }

OSType GetRowType(std::int16_t index) { return ValidRow(index) ? gFileTypeRows[index].type : 0; }

const FileTypeRow* GetFileTypeRow(std::int16_t index, std::int16_t id) {
  // Only a negative index brings the id into play; an index past the end gives null and does not
  // fall back to the id.
  if (index < 0) {
    for (std::int32_t i = 0; i <= gLastFileTypeRow; ++i)
      if (gFileTypeRows[i].id == id) return &gFileTypeRows[i];
    return nullptr;
  }
  return ValidRow(index) ? &gFileTypeRows[index] : nullptr;
}

void GetLabelOfType(OSType type, char* buffer) {
  buffer[0] = 0;
  for (std::int32_t i = 0; i <= gLastFileTypeRow; ++i)
    if (gFileTypeRows[i].type == type) {
      std::strcpy(buffer, gFileTypeRows[i].label);
      return;
    }
}

std::int16_t GetRowMenuItem(std::int16_t index, std::int16_t mask) {
  if (!ValidRow(index)) return 0;
  std::int16_t item = 1;
  // Row 0 counts whatever its mask. With mask 0x0100 the rows of ids 15 and 19 are items 2 and 3:
  // the hidden rows are skipped, and the project's mask 0x4433 lacks that bit.
  for (std::int32_t i = 0; i < index; ++i)
    if (i == 0 || (!gFileTypeRows[i].hidden && Shares(gFileTypeRows[i].filterMask, mask))) ++item;
  if (index == 0) return 1;
  const FileTypeRow& row = gFileTypeRows[index];
  return !row.hidden && Shares(row.filterMask, mask) ? item : 0;
}

void EnableFileTypeMenuItems(std::int16_t mask) {
  if (!gFileFormatMenu) return;
  std::int16_t item = 1;
  for (std::int32_t i = 1; i <= gLastFileTypeRow; ++i) {
    if (gFileTypeRows[i].hidden) continue;
    // The number advances for each visible row, enabled or not, to stay in step with the order in
    // which RegisterFileTypes appended the items. A mask of 0 disables them all, unlike in Shares.
    ++item;
    if ((gFileTypeRows[i].filterMask & mask) != 0)
      EnableItem(gFileFormatMenu, item);
    else
      DisableItem(gFileFormatMenu, item);
  }
}

std::int16_t FindFileTypeByExtension(const unsigned char* name, std::int16_t, std::int16_t row, std::int16_t mask,
                                     std::int16_t) {
  if (!name) return -1;
  const std::string extension = ExtensionOf(name);
  for (std::int32_t i = 0; i <= gLastFileTypeRow; ++i) {
    // A row of 0 or more limits the search to that row, which must still pass the mask.
    if (row >= 0 && i != row) continue;
    if (Shares(gFileTypeRows[i].filterMask, mask) && ExtensionMatches(gFileTypeRows[i], extension))
      return static_cast<std::int16_t>(i);
  }
  // Every row's probe is null, so no file is opened to be asked.
  return -1;
}

std::int16_t FindRowByExtensionInMask(const unsigned char* name, std::int16_t mask) {
  return FindFileTypeByExtension(name, 0, -1, mask, 1);
}

std::int16_t FindRowOfFile(const unsigned char* name, std::int16_t folder, std::int16_t) {
  // Searches under the mask the last SetFileDialogTypes left, so the answer depends on which
  // dialog was prepared.
  return FindFileTypeByExtension(name, folder, -1, gFileDialogMask, 0);
}

std::int16_t FindRowForDialogFile(const unsigned char* name, OSType type, std::int16_t mask) {
  // With a mask of 0 a search for TEXT would stop at support row -12 before the extension was
  // looked at, so that type goes straight to the name. Any other type without a row in the mask
  // falls back to the name as well.
  if (type != kTextType) {
    const std::int16_t row = FindRowByType(type, mask);
    if (row >= 0) return row;
  }
  return FindFileTypeByExtension(name, 0, -1, mask, 0);
}

OSErr GetFileTypeByExtension(const char* name, std::int16_t folder, OSType* creator, OSType* fileType,
                             std::int16_t rowId) {
  std::int16_t saved = 0;
  // Opening the file needs its folder to be current, so each return below first puts this one
  // back.
  if (GetCurrentFolderNumber(&saved) != noErr) saved = 0;
  if (SetCurrentFolder(folder) != noErr) {
    SetCurrentFolder(saved);
    return nsvErr;
  }
  // Cleared so that a value left by an earlier call is not reported as the cause of this failure.
  errno = 0;
  std::FILE* f = std::fopen(win32::HostPath(name).c_str(), "rb");
  if (!f) {
    // A file system code, as every other file error is reported with.
    const OSErr result = errno ? CodeOfErrno(errno) : fnfErr;
    SetCurrentFolder(saved);
    return result;
  }
  std::fclose(f);
  // The extension of the name's last path component.
  const char* title = name;
  // Without this step a dot in a folder's name would count: "a.b/file" would give "b/file" as the
  // extension.
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') title = p + 1;
  unsigned char pascal[256];
  const std::size_t n = std::min<std::size_t>(std::strlen(title), 255);
  pascal[0] = static_cast<unsigned char>(n);
  std::memcpy(pascal + 1, title, n);
  // The id narrows the search only when the caller asks for the file type. An unknown id becomes
  // row 0, which has no extension and matches nothing.
  const std::int16_t only = rowId != 0 && fileType ? FindRowById(rowId) : static_cast<std::int16_t>(-1);
  const std::int16_t row = FindFileTypeByExtension(pascal, folder, only, 0, 1);
  if (row >= 0) {
    if (creator) *creator = gFileTypeRows[row].creator;
    if (fileType) *fileType = gFileTypeRows[row].type;
  }
  SetCurrentFolder(saved);
  // The result tells only that the file opened; it is noErr also when no row matched.
  return noErr;
}

void StripKnownExtension(char* name, std::int16_t row, std::int16_t id) {
  std::int32_t last = static_cast<std::int32_t>(std::strlen(name)) - 1;
  while (last >= 0 && name[last] == ' ') --last;
  // Fewer than two characters cannot hold both a dot and an extension.
  if (last <= 0) return;
  char* dot = nullptr;
  for (std::int32_t i = last; i >= 0; --i)
    if (name[i] == '.') {
      dot = name + i;
      break;
    }
  if (!dot) return;
  const std::string extension(dot + 1, name + last + 1);
  const std::int16_t index = RowFor(row, id);
  for (std::int32_t i = 0; i <= gLastFileTypeRow; ++i) {
    if (index >= 0 && i != index) continue;
    const FileTypeRow& r = gFileTypeRows[i];
    // Equal lengths turn the prefix test of ExtensionMatches into an exact one. For a row with
    // "abc", "plan.abc" followed by blanks becomes "plan", the blanks going with the extension,
    // while "plan.abcd" stays whole.
    if (r.extension[0] && std::strlen(r.extension) == extension.size() && ExtensionMatches(r, extension)) {
      *dot = 0;
      return;
    }
  }
}

void AppendFileTypeExtension(char* name, std::int16_t row, std::int16_t id) {
  // Without a row index the row is the one of the id.
  const std::int16_t index = row < 0 ? FindRowById(id) : row;
  if (!ValidRow(index) || !gFileTypeRows[index].extension[0]) return;
  // The caller's buffer needs room for the dot and up to five more characters. A row without an
  // extension has already returned, so no bare dot is left behind.
  std::strcat(name, ".");
  std::strcat(name, gFileTypeRows[index].extension);
}

void PrepareDialogFileName(char* name) {
  TrimBlanks(name);
  // Any known extension goes first, so that changing the kind in the dialog replaces it and does
  // not add a second one. TrimBlanks comes before both so that the new extension follows the name
  // directly.
  StripKnownExtension(name, -1, 0);
  AppendFileTypeExtension(name, gCurrentFileTypeRow, 0);
}

void SetExtensionForType(char* name, OSType type) {
  const std::int16_t row = FindRowByType(type, 0);
  if (row < 0) return;
  // Only this row's own extension is cut, which avoids doubling it; an extension of another kind
  // stays as part of the name.
  StripKnownExtension(name, row, 0);
  AppendFileTypeExtension(name, row, 0);
}

void BuildFileDialogFilter(std::int16_t mask, std::int16_t row) {
  std::string text;
  if (mask != 0) {
    std::string patterns;
    std::int32_t count = 0;
    std::int32_t single = -1;
    for (std::int32_t i = 0; i <= gLastFileTypeRow; ++i) {
      const FileTypeRow& r = gFileTypeRows[i];
      // The second loop repeats this test, and the two must agree or the combined entry would list
      // other patterns than the single entries.
      if (r.hidden || r.id == 1 || (r.filterMask & mask) == 0) continue;
      Append(patterns, "*.%s;", r.extension);
      ++count;
      single = i;
    }
    if (!patterns.empty()) patterns.pop_back();
    // Mask 0x0100 passes ids 15 and 19 and so gives a combined entry, then one for each. Mask
    // 0x0001 passes only the project row and gives a single entry. Each entry is a description and
    // its patterns, both closed by a bar.
    if (count >= 2) {
      Append(text, "Automatic (%s)|%s|", patterns.c_str(), patterns.c_str());
      for (std::int32_t i = 0; i <= gLastFileTypeRow; ++i) {
        const FileTypeRow& r = gFileTypeRows[i];
        if (r.hidden || r.id == 1 || (r.filterMask & mask) == 0) continue;
        Append(text, "%s (*.%s)|*.%s|", r.label, r.extension, r.extension);
      }
    } else if (count == 1) {
      const FileTypeRow& r = gFileTypeRows[single];
      Append(text, "%s (%s)|%s|", r.extension, patterns.c_str(), patterns.c_str());
    }
  } else if (ValidRow(row)) {
    const FileTypeRow& r = gFileTypeRows[row];
    Append(text, "%s (*.%s)|*.%s|", r.label, r.extension, r.extension);
  }
  // Added in every case, so the filter still has an entry when no row passes the mask.
  text += "All Files (*.*)|*.*|";
  std::strncpy(gFilterText, text.c_str(), sizeof gFilterText - 1);
  gFilterText[sizeof gFilterText - 1] = 0;
  // The buffer is static, so the pointer handed on stays valid after this function returns; the
  // next call overwrites its text.
  SetFileDialogFilter(gFilterText);
}

const char* FileDialogFilterText() { return gFilterText; }

void SetFileDialogTypes(std::int16_t slot, std::int16_t bits, std::int16_t, std::int16_t group, std::int16_t rowId) {
  // Slot -2 turns any group other than 0 and 1 into group 2. For other slots an unknown group
  // leaves the earlier mask in place. Bits of 1 become 0x0001, 0x0100 or 0x0400 for groups 0, 1
  // and 2.
  if (slot == -2 && group != 0 && group != 1) group = 2;
  if (group == 0)
    gFileDialogMask = bits;
  else if (group == 1)
    gFileDialogMask = static_cast<std::int16_t>(bits << 8);
  else if (group == 2)
    gFileDialogMask = static_cast<std::int16_t>(bits * 1024);
  // Set before the filter is built, because with a mask of 0 the filter describes this row alone.
  gCurrentFileTypeRow = FindRowById(rowId);
  BuildFileDialogFilter(gFileDialogMask, gCurrentFileTypeRow);
}
