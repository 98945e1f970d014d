/*
 * Keeps the sorted table of material files in one folder and moves each category's surface styles
 * between memory and disk. FindMaterialsFolder settles the folder once and fills the table with
 * names only; ReadMaterialFile later loads the styles of one category and empties the others. The
 * file routines wrap the stream routines, which handle the header and leave the records to the
 * named-list code with TransferSurfaceStyle. Folder and file-format globals are switched by scope
 * objects, so early returns restore them too. Growing or sorting the table moves its entries, so
 * pointers and indexes into it don't outlive an addition.
 */
#include "tools/materials/materialfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "base/units.h"
#include "base/blocks.h"
#include "base/byteorder.h"
#include "files/fieldtransfer.h"
#include "files/filedialogs.h"
#include "base/folders.h"
#include "files/namedlistrecords.h"
#include "base/streams.h"
#include "base/stringlists.h"
#include "materials/styles.h"
#include "model/windows.h"
#include "platform/win32/paths.h"
#include "toolbox/files.h"
#include "ui/dialogkit.h"

MaterialCategory* gMaterialCategories = nullptr;
// Index of the last entry in use, not a count: -1 means an empty table, and the count is this plus
// one.
std::int16_t gMaterialCategoryLast = -1;
std::int16_t gMaterialCategoryCapacity = 0;
// Negative until FindMaterialsFolder has settled on a folder; after that the search and the
// question are skipped.
std::int16_t gMaterialsFolder = -1;
std::uint8_t gMaterialsFolderReadOnly = 0;

namespace {

constexpr std::int16_t kRenderErrors = 8099;
constexpr std::int16_t kMissingMaterialsFolder = 12;
constexpr std::int16_t kStyleMessages = 8042;
constexpr std::int16_t kLocateMaterialsFolder = 6;
constexpr std::int16_t kMissingFolderAlert = 172;
constexpr std::int16_t kSelectFolderCaption = 4;
constexpr std::int16_t kFileOperations = 134;
constexpr std::int16_t kLoadFailed = 42;
constexpr std::int16_t kSaveFailed = 43;
constexpr std::int16_t kSupportNames = 2055;
constexpr std::int16_t kMaterialsFolderName = 20;
// The two factors multiply to 1 within rounding, so a size converted there and back keeps its
// value; a plain 2.54 here would give 0.999998.
constexpr double kInchToCentimetre = 2.54000508;
constexpr double kCentimetreToInch = 0.39370000000157485;

// The file globals a read or write sets, restored afterwards.
struct FileFormatScope {
  // The member initialisers take the values when the object is made, so it must be declared before
  // either global is changed.
  std::uint8_t order = gFileByteOrder;
  std::int32_t real = gFileRealFormat;
  ~FileFormatScope() {
    gFileByteOrder = order;
    gFileRealFormat = real;
  }
};

// Makes a folder current for the life of the object. A negative folder changes nothing, and the
// destructor then sets the same folder again.
struct FolderScope {
  std::int16_t saved = 0;
  explicit FolderScope(std::int16_t folder) {
    GetCurrentFolder(&saved);
    if (folder >= 0) SetCurrentFolder(folder);
  }
  ~FolderScope() { SetCurrentFolder(saved); }
};

// Answers 1 only for a current window whose unit format has type 1; no window, no format or
// another type gives 0. ReadMaterialFile treats 0 as inches and 1 as centimetres.
std::int16_t CurrentUnits() {
  if (gCurrentWindow < 0) return 0;
  const UnitFormat* u = gWindowRecords[gCurrentWindow].unitFormat;
  return u && u->unitType == 1 ? 1 : 0;
}

// A file that merely ends too early may leave no stream error, so a zero code becomes the
// damaged-file code and the caller never takes a short read for success.
std::int16_t ReadErrorCode(std::FILE* stream) {
  const std::int16_t code = StreamErrorCode(stream);
  return code ? code : kDamagedStyleCode;
}

bool HasMaterialExtension(const char* name) {
  // The last dot decides, and case is ignored: "Oak.QMT" passes, "oak.qmt.bak" does not.
  const char* dot = std::strrchr(name, '.');
  if (!dot) return false;
  std::string ext(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "qmt";
}

std::string PathIn(std::int16_t folder, const char* name) {
  char path[1024] = {};
  // Without a folder path the bare name is used, which is why the callers make the folder current
  // first.
  if (GetWorkingDirPath(path, folder) != 0) return win32::HostPath(name);
  std::string p(path);
  if (!p.empty() && p.back() != '/' && p.back() != '\\') p += '/';
  return win32::HostPath((p + name).c_str());
}

std::int16_t GrowCategories() {
  // Room for one more entry is enough. With last 4 and capacity 5, 5 < 5 fails and the table grows
  // to 10; an empty table (-1 and 0) grows to 5.
  if (gMaterialCategoryLast + 1 < gMaterialCategoryCapacity) return 0;
  const auto grown = static_cast<std::int16_t>(gMaterialCategoryCapacity + 5);
  auto* fresh = static_cast<MaterialCategory*>(std::realloc(gMaterialCategories, sizeof(MaterialCategory) * grown));
  // On failure realloc leaves the old block alone, so the table and its capacity stay valid.
  if (!fresh) return -1;
  gMaterialCategories = fresh;
  gMaterialCategoryCapacity = grown;
  return 0;
}

// A category without materials at the end of the table; reports a failed growth.
std::int16_t AppendMaterialCategory(const char* name) {
  if (GrowCategories() != 0) {
    ReportMemoryError(-1, gMaterialCategoryLast + 2);
    return -1;
  }
  MaterialCategory& c = gMaterialCategories[++gMaterialCategoryLast];
  c.flags = 0;
  // Zeroing first and copying at most size minus one bytes keeps the name terminated; a longer
  // name is cut.
  std::memset(c.fileName, 0, sizeof c.fileName);
  std::strncpy(c.fileName, name, kMaterialNameSize - 1);
  InitNamedList(&c.materials, kSurfaceStyleItemSize, nullptr);
  InstallSurfaceStyleCallbacks(&c.materials);
  return 0;
}

// Orders by byte value, so capitals come before small letters. Entries move whole, with their
// lists.
void SortMaterialCategories() {
  std::sort(gMaterialCategories, gMaterialCategories + gMaterialCategoryLast + 1,
            [](const MaterialCategory& a, const MaterialCategory& b) { return std::strcmp(a.fileName, b.fileName) < 0; });
}

}  // namespace

// Frees the material lists but keeps the table's storage and capacity for the next listing.
void ClearMaterialCategories() {
  for (std::int16_t i = 0; i <= gMaterialCategoryLast; ++i) DisposeNamedList(&gMaterialCategories[i].materials);
  gMaterialCategoryLast = -1;
}

std::int16_t FindMaterialsFolder(std::int16_t start) {
  ClearMaterialCategories();
  if (gMaterialsFolder < 0) {
    std::int16_t support = start;
    // Without a support folder the search goes on in the start folder itself.
    if (FindSubFolder("support", start, &support) != 0) support = start;
    std::int16_t folder = -1;
    if (FindSubFolder(GetIndCString(kSupportNames, kMaterialsFolderName), support, &folder) != 0 &&
        FindSubFolder("Material", support, &folder) != 0) {
      // Ask once: a cancelled search leaves the start folder standing, so later calls do not ask again.
      SetAlertText(GetIndCString(kStyleMessages, kLocateMaterialsFolder));
      ShowAlert(kMissingFolderAlert, 2);
      folder = start;
      const std::int16_t err = ChooseFolder(&folder, nullptr, kSelectFolderCaption);
      if (err != 0) {
        gMaterialsFolder = start;
        return err;
      }
    }
    gMaterialsFolder = folder;
  }
  // A listing that fails answers its own code, for the caller to tell what happened.
  std::int16_t count = 0;
  if (const OSErr err = CountFilesInFolder(gMaterialsFolder, &count); err != noErr) {
    ShowError(kRenderErrors, kMissingMaterialsFolder);
    return err;
  }
  // File indexes start at 1. An error inside the loop returns with the names found so far still in
  // the table, unsorted.
  for (std::int16_t n = 1; n <= count; ++n) {
    char name[256] = {};
    if (const OSErr err = GetIndexedFileName(gMaterialsFolder, n, name); err != noErr) {
      ShowError(kRenderErrors, kMissingMaterialsFolder);
      return err;
    }
    // A name that does not fit the entry is not listed.
    if (!HasMaterialExtension(name) || std::strlen(name) >= kMaterialNameSize) continue;
    if (AppendMaterialCategory(name) != 0) return -1;
  }
  SortMaterialCategories();
  return 0;
}

// The sort may put the new entry anywhere, so its index is looked up by name afterwards. With
// equal names the first one is returned.
std::int16_t AddMaterialCategory(const char* fileName) {
  if (AppendMaterialCategory(fileName) != 0) return -1;
  SortMaterialCategories();
  for (std::int16_t i = 0; i <= gMaterialCategoryLast; ++i)
    if (std::strcmp(gMaterialCategories[i].fileName, fileName) == 0) return i;
  return -1;
}

std::int16_t ReadMaterialStream(std::FILE* stream, NamedList* list, std::int16_t* units) {
  FileFormatScope scope;
  // Header layout: version in 4 bytes, real format in 4, units in 2, count in 2. The version is
  // high byte first whatever the file's order, because it must be known before the order flag can
  // be read.
  std::uint8_t head[12];
  if (std::fread(head, 1, sizeof head, stream) != sizeof head) return ReadErrorCode(stream);
  const std::int32_t version = static_cast<std::int32_t>(static_cast<std::uint32_t>(head[0]) << 24 | head[1] << 16 |
                                                         head[2] << 8 | head[3]);
  std::uint8_t flags[2] = {0, 0};
  // Files before version 70 have no flag bytes; both flags then stay 0 and the records start right
  // after byte 12.
  if (version >= 70 && std::fread(flags, 1, 2, stream) != 2) return ReadErrorCode(stream);
  gFileByteOrder = flags[0];
  std::int32_t real;
  std::int16_t fileUnits, count;
  std::memcpy(&real, head + 4, 4);
  std::memcpy(&fileUnits, head + 8, 2);
  std::memcpy(&count, head + 10, 2);
  if (gFileByteOrder != kLittleEndianFile) {
    SwapInt32(&real);
    SwapInt16(&fileUnits);
    SwapInt16(&count);
  }
  // Nothing read from the file is trusted: a count below 0 or more than the file can
  // hold, or a version of a later program, is refused before anything is allocated.
  if (count < 0 || version > kMaterialFileVersion || version < 1 ||
      !NamedListFits(stream, count))
    return kDamagedStyleCode;
  // Must be set before ReadNamedList, since the record transfer works under the file's format
  // rather than the caller's.
  gFileRealFormat = real;
  if (count > 0 && GrowNamedListStorage(list, count, 10) != 0) return -1;
  if (std::int16_t err = ReadNamedList(list, static_cast<std::int16_t>(version), count, 0, stream, TransferSurfaceStyle))
    return err;
  if (units) *units = fileUnits;
  return 0;
}

// Writes the header that ReadMaterialStream expects: the version high byte first by hand, the
// other fields as they lie in memory. Returns -36 when a header write falls short, otherwise the
// result of the list writer.
std::int16_t WriteMaterialStream(std::FILE* stream, NamedList* list, std::int16_t units) {
  FileFormatScope scope;
  gFileByteOrder = kLittleEndianFile;
  gFileRealFormat = kRealFormatDouble;
  const std::int32_t version = kMaterialFileVersion;
  const std::uint8_t big[4] = {static_cast<std::uint8_t>(version >> 24), static_cast<std::uint8_t>(version >> 16),
                               static_cast<std::uint8_t>(version >> 8), static_cast<std::uint8_t>(version)};
  const std::int32_t real = kRealFormatDouble;
  const auto count = static_cast<std::int16_t>(list->lastIndex + 1);
  const std::uint8_t flags[2] = {1, 1};
  if (std::fwrite(big, 1, 4, stream) != 4 || std::fwrite(&real, 4, 1, stream) != 1 ||
      std::fwrite(&units, 2, 1, stream) != 1 || std::fwrite(&count, 2, 1, stream) != 1 ||
      std::fwrite(flags, 1, 2, stream) != 2)
    return -36;
  return WriteNamedList(list, static_cast<std::int16_t>(version), kPackBytePlanes, stream, TransferSurfaceStyle);
}

std::int16_t ReadMaterialFile(MaterialCategory* category) {
  if (!category) return -1;
  FolderScope folder(gMaterialsFolder);
  std::FILE* stream = std::fopen(PathIn(gMaterialsFolder, category->fileName).c_str(), "rb");
  if (!stream) {
    const std::int16_t err = -43;
    ReportFileError(kLoadFailed, err);
    return err;
  }
  // Read aside, so that a refused file leaves the loaded category as it was.
  NamedList read{};
  InitNamedList(&read, kSurfaceStyleItemSize, nullptr);
  InstallSurfaceStyleCallbacks(&read);
  std::int16_t units = 0;
  std::int16_t err = ReadMaterialStream(stream, &read, &units);
  std::fclose(stream);
  if (err) {
    DisposeNamedList(&read);
    // -1, which ReadMaterialStream gives when the list can't grow, is passed on without a file
    // error message.
    if (err != -1) ReportFileError(kLoadFailed, err);
    return err;
  }
  const std::int16_t here = CurrentUnits();
  // Scales only when file and window disagree: a size of 10 from an inch file becomes 25.4000508
  // in a centimetre window. Other unit values leave sizes alone.
  const double scale = units == 0 && here == 1 ? kInchToCentimetre : units == 1 && here == 0 ? kCentimetreToInch : 1.0;
  for (std::int16_t i = 0; scale != 1.0 && i <= read.lastIndex; ++i) {
    SurfaceStyle* s = StyleAt(&read, i);
    s->textureSizeS *= scale;
    s->textureSizeT *= scale;
    s->solidTextureSize *= scale;
  }
  // Runs only once the new list is complete. Dropping the lists of the whole table leaves just the
  // category being read with materials in memory.
  for (std::int16_t i = 0; i <= gMaterialCategoryLast; ++i) DisposeNamedList(&gMaterialCategories[i].materials);
  DisposeNamedList(&category->materials);
  // The structure copy hands the list's storage to the category, so the local one must not be
  // disposed after this.
  category->materials = read;
  return 0;
}

std::int16_t WriteMaterialFile(MaterialCategory* category) {
  if (!category) return -1;
  FolderScope folder(gMaterialsFolder);
  const std::string final = PathIn(gMaterialsFolder, category->fileName);
  // The temporary name lies beside the final one, so the rename stays within one folder.
  const std::string temporary = final + ".tmp";
  std::int16_t err = 0;
  // Cleared so that a failed open which sets no errno falls back to -43 instead of reporting a
  // stale code.
  errno = 0;
  std::FILE* stream = std::fopen(temporary.c_str(), "wb");
  if (!stream) {
    err = errno ? CodeOfErrno(errno) : -43;
  } else {
    KeepReplacedFileMode(fileno(stream), final.c_str());
    err = WriteMaterialStream(stream, &category->materials, CurrentUnits());
    // Buffered data may fail only at the flush or the close, so both are checked before the
    // rename; the first error found is the one kept.
    if (std::fflush(stream) != 0 || std::ferror(stream)) err = err ? err : -36;
    if (std::fclose(stream) != 0 && !err) err = -36;
    // The old file stays whole until the new one is complete.
    if (!err && std::rename(temporary.c_str(), final.c_str()) != 0) err = CodeOfErrno(errno);
    if (err) std::remove(temporary.c_str());
  }
  SpinBusyCursor(2);
  if (err && err != -1) ReportFileError(kSaveFailed, err);
  (void)kFileOperations;
  return err;
}
