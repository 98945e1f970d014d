/*
 * Builds the Type 1 font table in two passes over the font folders. The first pass collects file
 * names by file type, which bounds the record array; the second checks each header and fills a
 * record for each accepted file. A full scan also reads the font names, drops duplicates, drives
 * the progress display and lets the user stop. The remaining functions free a table, list its
 * names in a menu and find a record from such a name.
 */
#include "text/fonts/type1table.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/busy.h"
#include "base/progress.h"
#include "base/filetypes.h"
#include "base/folders.h"
#include "base/stringlists.h"
#include "text/fontlists.h"
#include "toolbox/memory.h"

Type1FontTable* gType1FontTable = nullptr;

namespace {

constexpr OSType kType1FileType = FourCC("LWFN");
constexpr std::int16_t kProgressStrings = 1070;
constexpr std::int16_t kFontsReadText = 39;
constexpr std::int16_t kLoadingType1Text = 41;
constexpr std::int32_t kBusyEvery = 25;

// Both counters live at file level because the progress display is handed their addresses, so they
// must outlast the calls that set it up.
std::int32_t gType1ScanCount = 0;  // the progress counter of a full scan
std::int32_t gType1FontsRead = 0;  // the "# Fonts Read:" count

// The first folder, then the folders of the fonts-folder list.
std::vector<FontFolderEntry> ScanFolders() {
  std::vector<FontFolderEntry> folders;
  std::int16_t first = 0;
  // Without a first folder the result is empty even if the fonts-folder list has entries; the scan
  // then yields a table with no fonts, not a failure.
  if (GetPostScriptFontsFolder(&first) != noErr) return folders;
  FontFolderEntry e{};
  InitFileRef(&e.ref);
  SetFileRefStandardFolder(first, &e.ref);
  e.folder = first;
  folders.push_back(e);
  // lastIndex is the index of the last entry and not a count, hence the <=.
  for (std::int16_t i = 0; gFontFolders.entries && i <= gFontFolders.lastIndex; ++i)
    folders.push_back(gFontFolders.entries[i]);
  return folders;
}

bool IsType1File(const char* name, std::int16_t folder) {
  OSType creator = 0, type = 0;
  return GetFileTypeAndCreator(name, folder, &creator, &type, 0) == noErr && type == kType1FileType;
}

Type1FontTable* NewTable(std::int32_t records) {
  auto* table = reinterpret_cast<Type1FontTable*>(NewPtrClear(sizeof(Type1FontTable)));
  if (!table) {
    MemError();
    return nullptr;
  }
  // Both blocks come cleared, so counts are zero and pointers null; FreeType1FontTable depends on
  // that when a build is given up half way.
  table->fonts = reinterpret_cast<Type1FontRecord*>(
      NewPtrClear(static_cast<std::uint32_t>(records) * static_cast<std::uint32_t>(sizeof(Type1FontRecord))));
  if (!table->fonts) {
    MemError();
    DisposePtr(reinterpret_cast<Ptr>(table));
    return nullptr;
  }
  return table;
}

// Mirrors the start of BuildType1FontTable: with gFontListsPending set no window was opened there,
// so only the phase is ended and the window is left alone.
void EndProgress(std::int16_t full) {
  if (!full) return;
  if (gFontListsPending)
    FinishProgressPhase();
  else
    CloseProgressWindow(0);
}

// One marked file of the second pass: listed when its header is a Type 1 header; in a full
// scan named, and dropped again when the name cannot be read or an earlier font has it.
void AddType1TableFile(Type1FontTable* table, std::int32_t counted, std::int16_t folder, const char* name, bool full) {
  // counted is the number of marked files, so this bound keeps the spare last record unused.
  if (table->fontCount >= counted || !CheckType1FontFile(name, folder)) return;
  Type1FontRecord& r = table->fonts[table->fontCount];
  std::memset(&r, 0, sizeof r);
  r.folderNumber = folder;
  r.glyphCount = -1;
  r.lastPath = -1;
  r.dictEnd = -1;
  InitFileRef(&r.file);
  // The record is not counted yet, so a failure here leaves its slot to be cleared and used again
  // by the next file.
  if (SetFileRefStandardFolder(folder, &r.file) != 0 || SetFileRefName(&r.file, name) != 0) return;
  // Counted before the name is read, because LoadType1Glyphs gets the record by its index in the
  // table.
  ++table->fontCount;
  ++table->fileCount;
  if (!full) return;
  bool keep = LoadType1Glyphs(table, static_cast<std::int16_t>(table->fontCount - 1), 1, nullptr, 0) == 0;
  // Compares with the earlier records only, so the first file found with a name wins, in folder
  // order.
  for (std::int16_t k = 0; keep && k < table->fontCount - 1; ++k)
    if (std::strcmp(table->fonts[k].fontName, r.fontName) == 0) keep = false;
  // Only fontCount goes back; fileCount keeps the file. Three accepted files named A, B and A end
  // with fontCount 2 and fileCount 3, while a light scan of them gives 3 for both.
  if (!keep)
    --table->fontCount;
  else
    ++gType1FontsRead;
}

}  // namespace

Type1FontTable* BuildType1FontTable(std::int16_t full) {
  const std::vector<FontFolderEntry> folders = ScanFolders();
  const auto folderCount = static_cast<std::int16_t>(folders.size());
  // The names of the marked files: the second pass lists no folder again.
  std::vector<std::vector<std::string>> marks(folders.size());
  std::vector<std::int16_t> fileCounts(folders.size(), 0);
  std::int32_t files = 0;
  for (std::size_t f = 0; f < folders.size(); ++f) {
    std::int16_t n = 0;
    // A folder that cannot be counted is taken as empty, so the other folders are still scanned.
    if (CountFilesInFolder(folders[f].folder, &n) != noErr || n < 0) n = 0;
    fileCounts[f] = n;
    files += n;
  }

  if (full) {
    if (!gFontListsPending) {
      OpenProgressWindow(1, 0, 1);
      if (!gTextToolRunning) SetProgressStopState(kProgressStopDisabled);
    }
    gType1FontsRead = 0;
    gType1ScanCount = 0;
    SetProgressCountLabel(GetIndCString(kProgressStrings, kFontsReadText), &gType1FontsRead, nullptr);
    // Twice the file count, since both passes advance the same counter: the first by one per file,
    // the second by one per marked file. With 100 files of which 10 are marked, it ends at 110 of
    // 200.
    BeginProgressPhase(0, 2 * files, &gType1ScanCount, GetIndPString(kProgressStrings, kLoadingType1Text));
  }

  // First pass: the files whose extension gives the Type 1 type.
  std::int32_t counted = 0, seen = 0;
  char name[300];
  for (std::size_t f = 0; f < folders.size(); ++f) {
    for (std::int16_t i = 1; i <= fileCounts[f]; ++i) {
      if (++seen % kBusyEvery == 0) SpinBusyCursor(1);
      if (full) ++gType1ScanCount;
      if (GetIndexedFileName(folders[f].folder, i, name) != noErr) continue;
      if (!IsType1File(name, folders[f].folder)) continue;
      marks[f].push_back(name);
      ++counted;
    }
  }

  // The limit keeps font indexes within 16 bits, and the extra record keeps the request above zero
  // when nothing was marked.
  Type1FontTable* table = counted < 32767 ? NewTable(counted + 1) : nullptr;
  if (!table) {
    EndProgress(full);
    return nullptr;
  }
  if (folderCount > 0) {
    table->folders = reinterpret_cast<FontFolderEntry*>(
        NewPtr(static_cast<std::uint32_t>(folderCount) * static_cast<std::uint32_t>(sizeof(FontFolderEntry))));
    if (!table->folders) {
      MemError();
      FreeType1FontTable(&table);
      EndProgress(full);
      return nullptr;
    }
    std::memcpy(table->folders, folders.data(), folders.size() * sizeof(FontFolderEntry));
    table->folderCount = folderCount;
  }

  // Second pass: the marked files whose header is a Type 1 header.
  seen = 0;
  for (std::size_t f = 0; f < folders.size(); ++f) {
    for (const std::string& file : marks[f]) {
      if (++seen % kBusyEvery == 0) SpinBusyCursor(1);
      if (full) ++gType1ScanCount;
      AddType1TableFile(table, counted, folders[f].folder, file.c_str(), full);
      // The user may stop after every file, whether or not it was a font.
      if (full && UserAborted()) {
        FreeType1FontTable(&table);
        EndProgress(full);
        return nullptr;
      }
    }
  }
  EndProgress(full);
  return table;
}

void FreeType1FontTable(Type1FontTable** table) {
  if (!table || !*table) return;
  Type1FontTable* t = *table;
  if (t->fonts) {
    // Only the counted records are released, and before the array that holds them is disposed of.
    for (std::int16_t i = 0; i < t->fontCount; ++i) ReleaseType1FontRecord(&t->fonts[i]);
    DisposePtr(reinterpret_cast<Ptr>(t->fonts));
  }
  if (t->folders) DisposePtr(reinterpret_cast<Ptr>(t->folders));
  DisposePtr(reinterpret_cast<Ptr>(t));
  *table = nullptr;
}

void FillType1FontMenu(MenuHandle menu, const Type1FontTable* table) {
  if (!menu || !table) return;
  for (std::int16_t i = 0; i < table->fontCount; ++i) {
    unsigned char item[256];
    const std::size_t n = std::strlen(table->fonts[i].fontName);
    // fontName holds at most 64 characters and a terminator, so the length fits the leading byte
    // and the text fits the item.
    item[0] = static_cast<unsigned char>(n);
    std::memcpy(item + 1, table->fonts[i].fontName, n);
    AppendMenu(menu, item);
    // Menu items count from 1, so font i is item i + 1 when the menu came in empty. This has to
    // happen before sorting, which breaks the link between item number and table index;
    // FindType1FontByName restores it by name.
    EnableItem(menu, static_cast<std::int16_t>(i + 1));
  }
  SortMenuItems(menu);
}

std::int16_t FindType1FontByName(const unsigned char* name, const Type1FontTable* table) {
  if (!name || !table) return -1;
  for (std::int16_t i = 0; i < table->fontCount; ++i) {
    // Each name is given the same length-prefixed form that the menu received, so an item's text
    // can be passed in unchanged.
    unsigned char item[256];
    const std::size_t n = std::strlen(table->fonts[i].fontName);
    item[0] = static_cast<unsigned char>(n);
    std::memcpy(item + 1, table->fonts[i].fontName, n);
    if (ComparePStrings(item, name) == 0) return i;
  }
  return -1;
}
