/*
 * Turns the image file named by a stored reference into pixels, raw or as a kernel texture, and
 * shares them through a growing cache. GetStyleTexture leads the way: ResolveImageFile finds the
 * file and updates the stored folder and date, FindCachedTexture compares that reference with the
 * entries, and on a miss LoadImagePixels reads, crops and registers the pixels. TextureHandleOf
 * later gives registered pixels a kernel handle. A purge walks the windows' styles and backgrounds
 * and frees entries that none of them matches. Resolving must precede the lookup, because folder
 * and date are part of the comparison.
 */
#include "materials/textures.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/alerts.h"
#include "base/appsettings.h"
#include "base/busy.h"
#include "base/errorlatch.h"
#include "base/filetypes.h"
#include "base/folders.h"
#include "base/rendermemory.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "files/bmpfile.h"
#include "files/filedialogs.h"
#include "files/images.h"
#include "files/supportfiles.h"
#include "kernel/kernel.h"
#include "kernel/shaderlib.h"
#include "model/namedlists.h"
#include "model/shaderlayer.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "platform/win32/paths.h"
#include "platform/win32/system.h"
#include "toolbox/dialogs.h"
#include "toolbox/gworlds.h"
#include "toolbox/memory.h"
#include "toolbox/pixels.h"
#include "toolbox/quickdraw.h"
#include "toolbox/stdfile.h"

TextureCacheEntry* gTextureCache = nullptr;
// The highest slot handed out so far, -1 while there is none. Purging does not lower it, so slots
// up to it may be free (useClass -1) and a walk over the cache has to skip those.
std::int16_t gTextureCacheLast = -1;
std::int16_t gTextureCacheCapacity = 0;
// Passed by address to OfferRenameToExtension, so whatever is written there carries over from one
// texture to the next.
std::int16_t gExtensionRenameAnswer = 0;
// The folder of the image last chosen by the user, -1 before the first choice. The file dialog is
// given it, and SearchPlaces tries it after the project and application folders.
std::int16_t gLastLocatedImageFolder = -1;
std::uint8_t gStyleUsedBySymbol = 0;

UpwardInterface<LibraryFileSearch> gLibraryFileSearch("LibraryFileSearch");

namespace {

// Null when nobody shows progress; set and put back by TextureProgressShown.
void (*gTextureProgressHook)(const char* text) = nullptr;

constexpr std::int16_t kTextureCacheChunk = 10;
// The rows of an image's world read at a time into a texture's pixels.
constexpr std::int64_t kTextureBandBytes = 1 << 20;
constexpr int kSearchDepth = 8;
constexpr std::int16_t kMessages = 8042;
constexpr std::int16_t kMapNames = 8040;
constexpr std::int16_t kProgressTexts = 8070;
constexpr std::int16_t kTexturesNameIndex = 18;
constexpr std::int16_t kDefaultImageNameIndex = 19;
constexpr std::int16_t kTextureMemory = 1004;
constexpr std::int16_t kTextureFileMissing = 1005;
constexpr std::int16_t kImageUnreadableCode = 1001;
constexpr std::int16_t kBmpUnsupportedCode = 1016;
constexpr std::uint32_t kSecondsTo1970 = 2082844800u;

// The kernel handles naming blocks of pixels, with the size of the block's image.
struct PixelBlock {
  // handle stays 0 until TextureHandleOf is first asked for it. raw decides which routine frees
  // the pixels: render memory for a raw block, the kernel's own deletion for a texture.
  void* pixels;
  std::int32_t handle;
  std::int32_t width;
  std::int32_t height;
  std::int16_t bytesPerPixel;
  bool raw;
};
std::vector<PixelBlock>& PixelBlocks() {
  static std::vector<PixelBlock> blocks;
  return blocks;
}

// The pointer leads into the vector, so it holds only until a block is added or erased.
PixelBlock* BlockOf(void* pixels) {
  for (PixelBlock& b : PixelBlocks())
    if (b.pixels == pixels) return &b;
  return nullptr;
}

void NoteBlock(void* pixels, std::int32_t width, std::int32_t height, std::int16_t bytes, bool raw) {
  if (!pixels) return;
  // Pixels already registered keep their kernel handle and get the new size, so one address has
  // one record.
  if (PixelBlock* b = BlockOf(pixels)) {
    *b = PixelBlock{pixels, b->handle, width, height, bytes, raw};
    return;
  }
  PixelBlocks().push_back(PixelBlock{pixels, 0, width, height, bytes, raw});
}

void FreePixels(void* pixels, bool raw) {
  if (!pixels) return;
  auto& blocks = PixelBlocks();
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i].pixels == pixels) {
      // The handle goes before the pixels it names, and the record goes with it. A record left
      // behind would give its old handle and size to a later block allocated at the same address.
      if (blocks[i].handle) LiFreeHandle(blocks[i].handle);
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  if (raw)
    FreeRenderMemory(pixels);
  else
    LiDeleteImageTexture(static_cast<LiTexture*>(pixels));
}

// The two default images, made on first need and kept.
void* gDefaultTexture = nullptr;
void* gDefaultRaw = nullptr;

// The default image map's file, looked for once.
struct DefaultImageFile {
  // Set before the first search, so a failed search is remembered too and is not repeated.
  bool searched = false;
  bool found = false;
  char path[kFileRefBufferSize + 8] = {};
  char name[256] = {};
  std::int16_t folder = -1;
  std::uint32_t type = kBmpFileType;
};
DefaultImageFile& DefaultFile() {
  static DefaultImageFile file;
  return file;
}

// Copies a text into a buffer of size bytes, cut to fit.
void CopyText(char* to, std::size_t size, const char* from) {
  // size must be at least 1: one byte is kept for the terminator. A text of 300 characters in a
  // buffer of 256 is cut to 255.
  const std::size_t n = std::min(std::strlen(from), size - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}

// Shifts a Unix time to the Mac count, which starts in 1904: 1 becomes 2082844801. Zero or a
// negative time gives 0, which stands for no date.
std::uint32_t MacDate(std::time_t t) { return t > 0 ? static_cast<std::uint32_t>(t) + kSecondsTo1970 : 0; }

WindowRecord* CurrentWindow() {
  // Null when there are no window records or the current index lies outside the slots, so callers
  // have to test the result.
  if (!gWindowRecords || gCurrentWindow < 0 || gCurrentWindow >= gWindowSlotCount) return nullptr;
  return &gWindowRecords[gCurrentWindow];
}

const char* SupportName(std::int16_t index) { return GetIndCString(gSupportNameList, index); }

bool IsSymbolicLink(std::int16_t folder) {
  char path[1024] = {};
  // A folder whose path or status cannot be read counts as a link, so the search passes over it.
  // lstat is needed here because stat would report on the link's target.
  if (GetWorkingDirPath(path, folder) != noErr) return true;
  struct stat s {};
  return lstat(win32::HostPath(path).c_str(), &s) != 0 || S_ISLNK(s.st_mode);
}

// The file in the folder's sub-folders, depth first; symbolic links are not followed.
bool FindFileInSubfolders(const char* name, std::int16_t folder, std::uint32_t type, int depth,
                          std::int16_t* found) {
  // The first call passes 0 and looks into the sub-folders one level down; depth 7 looks into
  // those eight levels down, and depth 8 stops.
  if (depth >= kSearchDepth) return false;
  std::int16_t count = 0;
  if (CountSubFolders(folder, &count) != noErr) return false;
  for (std::int16_t n = 1; n <= count; ++n) {
    char sub[256] = {};
    std::int16_t child = -1;
    if (GetIndexedSubFolderName(folder, n, sub) != noErr || FindSubFolder(sub, folder, &child) != noErr) continue;
    if (IsSymbolicLink(child)) continue;
    // Each sub-folder is tested itself before the search goes below it. The starting folder is not
    // tested here; FindInTexturesFolder has done that.
    if (FileInFolder(name, child, type)) {
      *found = child;
      return true;
    }
    if (FindFileInSubfolders(name, child, type, depth + 1, found)) return true;
  }
  return false;
}

// projectFolder >= 0 stands in for the current project's folder, as if it had a file.
bool SearchPlaces(const char* name, const ImageMapReference& r, std::int16_t projectFolder, std::int16_t* found) {
  // The first place that holds the file wins: the reference's own folder, its last known folder,
  // the project's textures folder and the project folder, the same two for the application, the
  // last chosen folder, then the symbol libraries. Changing the order can make a style pick up a
  // different file of the same name.
  std::int16_t folder = -1;
  if (CheckFileRefFolder(&r.file, &folder) == 0 && FileInFolder(name, folder, r.type)) {
    *found = folder;
    return true;
  }
  if (r.folder >= 0 && FileInFolder(name, r.folder, r.type)) {
    *found = r.folder;
    return true;
  }
  WindowRecord* w = CurrentWindow();
  std::int16_t project = projectFolder;
  // A window without a file has no project folder; project then stays -1 and both project places
  // are skipped.
  if (project < 0 && w && w->hasFile && *w->hasFile && w->title) project = TitleRecordOf(*w)->folder;
  if (project >= 0) {
    if (FindInTexturesFolder(name, project, r.type, found)) return true;
    if (FileInFolder(name, project, r.type)) {
      *found = project;
      return true;
    }
  }
  std::int16_t application = 0;
  GetApplicationFolder(&application);
  // When the project lies in the application folder, its textures folder has just been searched,
  // so the deep search is not repeated.
  if (application != project && FindInTexturesFolder(name, application, r.type, found)) return true;
  if (FileInFolder(name, application, r.type)) {
    *found = application;
    return true;
  }
  if (gLastLocatedImageFolder >= 0 && FileInFolder(name, gLastLocatedImageFolder, r.type)) {
    *found = gLastLocatedImageFolder;
    return true;
  }
  // A style that symbol definitions use may have come with its library.
  if (!gStyleUsedBySymbol) return false;
  auto findFile = gLibraryFileSearch->findFile;
  return findFile && findFile(name, r.type, found);
}

void RefreshDate(ImageMapReference* r) {
  char name[kFileRefBufferSize + 1] = {};
  // When the name or the dates cannot be read, the date already in the reference stays.
  if (GetFileRefName(&r->file, name) != 0) return;
  std::time_t modified = 0, created = 0;
  if (GetFileDates(name, r->folder, &modified, &created) == noErr) r->date = MacDate(modified);
}

// The file name must be set before this call: the date read at the end is that of the named file
// in the new folder.
void PointReferenceAt(ImageMapReference* r, std::int16_t folder) {
  r->folder = folder;
  char path[1024] = {};
  if (GetWorkingDirPath(path, folder) == noErr) SetFileRefFolder(&r->file, path);
  r->file.folder = folder;
  RefreshDate(r);
}

void ProjectModified() {
  if (WindowRecord* w = CurrentWindow()) SetProjectModified(w);
}

std::string MapName(std::int16_t kind) { return GetIndCString(kMapNames, static_cast<std::int16_t>(24 + (kind & 7))); }

void InvalidateCurrentDrawing() {
  if (WindowRecord* w = CurrentWindow(); w && gModelViewNotices->invalidateViewRect)
    gModelViewNotices->invalidateViewRect(w->redrawBuffer, &w->drawingRect);
}

// A crop smaller than 24 pixels either way, or larger than the image, becomes the whole image.
void CheckCrop(ImageMapReference* r) {
  // The crop is held as top, left, bottom, right. In an image 100 by 100, a crop of 0, 0, 20, 100
  // is only 20 high, so it becomes 0, 0, 100, 100.
  const std::int32_t h = r->crop[2] - r->crop[0], w = r->crop[3] - r->crop[1];
  if (h < 24 || w < 24 || r->crop[0] < 0 || r->crop[1] < 0 || r->crop[2] > r->height || r->crop[3] > r->width) {
    r->crop[0] = r->crop[1] = 0;
    r->crop[2] = r->height;
    r->crop[3] = r->width;
  }
}

// Tells the user which map lacks its file and lets them choose another. A choice rewrites type,
// name, folder, date, size and crop in r and gives 0; declining the alert or cancelling the file
// dialog latches a silent failure and gives -1. The caller has to write r back to the stored form.
std::int16_t AskForImageFile(ImageMapReference* r, std::int16_t kind, const char* name, std::int16_t message) {
  char text[1024];
  std::snprintf(text, sizeof text, GetIndCString(kMessages, message), MapName(kind).c_str(), name);
  unsigned char pascal[256];
  const std::size_t n = std::min<std::size_t>(std::strlen(text), 255);
  // ParamText takes a Pascal string, whose first byte is the length, so at most 255 characters of
  // the message are shown.
  pascal[0] = static_cast<unsigned char>(n);
  std::memcpy(pascal + 1, text, n);
  ParamText(pascal, nullptr, nullptr, nullptr);
  std::int16_t result = -1;
  if (ShowAlert(173, 2) == 1) {
    SFReply reply{};
    AskImageFile(&reply, gLastLocatedImageFolder >= 0 ? &gLastLocatedImageFolder : nullptr);
    if (reply.good) {
      char chosen[256] = {};
      std::memcpy(chosen, reply.fName + 1, reply.fName[0]);
      r->type = reply.fType;
      // The name goes in first because PointReferenceAt looks up the date by it.
      SetFileRefName(&r->file, chosen);
      PointReferenceAt(r, reply.vRefNum);
      std::int32_t width = 0, height = 0;
      // If the probe fails, the choice still counts and the earlier width and height stay in the
      // reference.
      if (ProbeImageFile(nullptr, chosen, reply.vRefNum, r->type, &width, &height) == 0) {
        r->width = static_cast<std::int16_t>(width);
        r->height = static_cast<std::int16_t>(height);
      }
      CheckCrop(r);
      gLastLocatedImageFolder = reply.vRefNum;
      result = 0;
    } else {
      RenderErrorLatch(kLatchSet, kRenderSilentFailure, 0);
    }
  } else {
    RenderErrorLatch(kLatchSet, kRenderSilentFailure, 0);
  }
  InvalidateCurrentDrawing();
  return result;
}

// Kinds up to 3 share class 0, kernel textures; higher kinds are class 1, raw pixels. The top bit
// is masked off first, so it does not affect the class.
std::int16_t CacheClassOf(std::int16_t kind) { return (kind & 0x7FFF) > 3 ? 1 : 0; }

// The crop and the date are part of the match: two crops of one file take two entries, and a file
// changed on disk no longer matches its old pixels.
bool ReferenceMatches(const TextureCacheEntry& e, const ImageMapReference& r, const char* name) {
  return std::strcmp(e.fileName, name) == 0 && e.folder == r.folder && e.fileType == r.type &&
         e.fileDate == r.date && std::memcmp(e.crop, r.crop, sizeof e.crop) == 0;
}

bool GrowTextureCache() {
  // With the start values of -1 and 0 the test fails, so the first call allocates ten slots; the
  // eleventh entry makes it twenty.
  if (gTextureCacheLast + 1 < gTextureCacheCapacity) return true;
  const std::int32_t capacity = gTextureCacheCapacity + kTextureCacheChunk;
  auto* grown = static_cast<TextureCacheEntry*>(AllocateRenderMemory(capacity * static_cast<long>(sizeof(TextureCacheEntry))));
  if (!grown) return false;
  std::memset(grown, 0, capacity * sizeof(TextureCacheEntry));
  if (gTextureCache) std::memcpy(grown, gTextureCache, gTextureCacheCapacity * sizeof(TextureCacheEntry));
  // Zeroed slots would pass for live entries of class 0, so the new ones are marked free one by
  // one.
  for (std::int32_t i = gTextureCacheCapacity; i < capacity; ++i) grown[i].useClass = -1;
  FreeRenderMemory(gTextureCache);
  // Growing moves the whole array. References and pointers to entries taken before this call are
  // no longer valid afterwards.
  gTextureCache = grown;
  gTextureCacheCapacity = static_cast<std::int16_t>(capacity);
  return true;
}

// Writes everything but the pixels, which the caller has to set. The average is a middle grey
// until a loaded one is copied over it.
void FillEntry(TextureCacheEntry* e, const ImageMapReference& r, const char* name, std::int16_t useClass,
               std::uint8_t alpha, std::int16_t bytes) {
  CopyText(e->fileName, sizeof e->fileName, name);
  e->folder = r.folder;
  e->useClass = useClass;
  e->fileType = r.type;
  e->fileDate = r.date;
  std::memcpy(e->crop, r.crop, sizeof e->crop);
  e->alpha = alpha;
  e->bytesPerPixel = static_cast<std::uint8_t>(bytes);
  e->average[0] = e->average[1] = e->average[2] = 0.5f;
}

// The default image's pixels read from its file (or the placeholder).
void* MakeDefaultPixels(bool raw, std::int16_t bytes) {
  std::uint8_t stored[kImageMapReferenceSize];
  InitDefaultImageMapReference(stored);
  float average[3];
  void* pixels = LoadImagePixels(stored, raw ? 1 : 0, average, 0, bytes);
  return pixels;
}

}  // namespace

// Installs a progress display for the lifetime of the object and keeps the former one, so displays
// can be nested if they end in the reverse order.
TextureProgressShown::TextureProgressShown(void (*show)(const char* text)) : previous_(gTextureProgressHook) {
  gTextureProgressHook = show;
}
TextureProgressShown::~TextureProgressShown() { gTextureProgressHook = previous_; }

bool FileInFolder(const char* name, std::int16_t folder, std::uint32_t type) {
  OSType creator = 0, fileType = 0;
  // The type has to match as well as the name: a file of the right name but another type counts as
  // absent.
  if (GetFileTypeAndCreator(name, folder, &creator, &fileType, 0) != noErr) return false;
  return fileType == type;
}

bool FindInTexturesFolder(const char* name, std::int16_t folder, std::uint32_t type, std::int16_t* found) {
  std::int16_t textures = -1;
  if (FindSubFolder(SupportName(kTexturesNameIndex), folder, &textures) != noErr) return false;
  // The textures folder itself comes first, then its sub-folders, so a file at the top wins over
  // one of the same name further down.
  if (FileInFolder(name, textures, type)) {
    *found = textures;
    return true;
  }
  return FindFileInSubfolders(name, textures, type, 0, found);
}

// ---- References ----

std::int16_t FindDefaultImageMapFile(char* name, std::int16_t* folder, std::uint32_t* type) {
  // Searches on the first call and answers from the kept result afterwards. Each of the three
  // outputs may be null; a name buffer must hold 256 bytes.
  DefaultImageFile& d = DefaultFile();
  if (!d.searched) {
    d.searched = true;
    // Looked for quietly: the shader tables are built before any window shows.
    const std::int16_t row = FindRowByType(kBmpFileType, 0);
    std::int16_t where = -1;
    char found[256] = {};
    if (OpenSupportFile(row >= 0 ? GetRowId(row) : 19, kDefaultImageNameIndex, gSupportFolder, kMessages, 14, nullptr,
                        "rb", &where, found, 0) == 0) {
      d.found = true;
      d.folder = where;
      CopyText(d.name, sizeof d.name, found);
      OSType creator = 0, t = 0;
      // A file whose type cannot be read, or is unknown, is taken for a BMP.
      d.type = GetFileTypeAndCreator(found, where, &creator, &t, 0) == noErr && t != FourCC("????") ? t : kBmpFileType;
    }
  }
  if (!d.found) return -43;
  if (name) CopyText(name, 256, d.name);
  if (folder) *folder = d.folder;
  if (type) *type = d.type;
  return 0;
}

// Without a default image file the stored reference still gets written, with folder -1, the BMP
// type and zero size and crop.
void InitDefaultImageMapReference(std::uint8_t* stored) {
  ImageMapReference r{};
  InitFileRef(&r.file);
  r.folder = -1;
  r.type = kBmpFileType;
  char name[256] = {};
  std::int16_t folder = -1;
  std::uint32_t type = kBmpFileType;
  if (FindDefaultImageMapFile(name, &folder, &type) == 0) {
    SetFileRefName(&r.file, name);
    PointReferenceAt(&r, folder);
    RefreshDate(&r);
    r.type = type;
    std::int32_t width = 0, height = 0;
    if (ProbeImageFile(nullptr, name, folder, type, &width, &height) == 0) {
      r.width = static_cast<std::int16_t>(width);
      r.height = static_cast<std::int16_t>(height);
    }
    r.crop[2] = r.height;
    r.crop[3] = r.width;
  }
  WriteImageMapReference(r, stored);
}

void ResetImageMapReference(std::uint8_t* stored, std::int16_t reinit) {
  if (reinit) {
    InitDefaultImageMapReference(stored);
    return;
  }
  ClearImageMapReferenceSize(stored);
}

void RescaleImageCrop(ImageMapReference* r, std::int32_t width, std::int32_t height) {
  // A stored size of 0 means there is nothing to scale from, and the test also keeps the division
  // below from dividing by zero.
  if (r->width > 0 && r->width != width) {
    // A crop over the full width stays full. Others keep their proportion: when the width goes
    // from 100 to 200, a crop from 10 to 50 becomes 20 to 100.
    if (r->crop[1] == 0 && r->crop[3] == r->width) {
      r->crop[3] = static_cast<std::int16_t>(width);
    } else {
      r->crop[1] = static_cast<std::int16_t>(static_cast<std::int64_t>(r->crop[1]) * width / r->width);
      r->crop[3] = static_cast<std::int16_t>(static_cast<std::int64_t>(r->crop[3]) * width / r->width);
    }
  }
  if (r->height > 0 && r->height != height) {
    if (r->crop[0] == 0 && r->crop[2] == r->height) {
      r->crop[2] = static_cast<std::int16_t>(height);
    } else {
      r->crop[0] = static_cast<std::int16_t>(static_cast<std::int64_t>(r->crop[0]) * height / r->height);
      r->crop[2] = static_cast<std::int16_t>(static_cast<std::int64_t>(r->crop[2]) * height / r->height);
    }
  }
}

std::int16_t MakePlaceholderImage(std::uint8_t** pixels, std::int32_t* width, std::int32_t* height,
                                  std::int16_t bytes) {
  // A white square with both diagonals black: in row 0 the pixels 0 and 31 are black, in row 1 the
  // pixels 1 and 30. The caller owns the memory; width and height are set even when the allocation
  // fails.
  constexpr int kSide = 32;
  *width = *height = kSide;
  *pixels = static_cast<std::uint8_t*>(AllocateRenderMemory(static_cast<long>(kSide) * kSide * bytes));
  if (!*pixels) return -1;
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j)
      std::memset(*pixels + (i * kSide + j) * bytes, (i == j || kSide - 1 - i == j) ? 0 : 255,
                  static_cast<std::size_t>(bytes));
  return 0;
}

void* GetDefaultImagePixels(std::int16_t raw, std::int16_t bytes) {
  // Raw pixels and the kernel texture are kept apart because they are different kinds of memory.
  // Both are shared, so callers must not free them; FreeTextureCacheEntry passes over them for
  // that reason.
  void*& slot = raw ? gDefaultRaw : gDefaultTexture;
  if (!slot) slot = MakeDefaultPixels(raw != 0, raw ? 3 : bytes);
  return slot;
}

// ---- Finding the file ----

std::int16_t ResolveImageFile(std::uint8_t* stored, std::int16_t kind, std::int16_t projectFolder) {
  // Gives 0 when the file was found or the user chose another, with the stored reference brought
  // up to date. In quiet mode a file that is not found gives -1 without a question, and the stored
  // reference is left alone.
  ImageMapReference r;
  ReadImageMapReference(stored, &r);
  const bool quiet = (kind & kMapQuiet) != 0;
  char name[kFileRefBufferSize + 1] = {};
  GetFileRefName(&r.file, name);
  // A type with no row in the file type table cannot be searched for, so the user is asked
  // straight away.
  if (FindRowByType(r.type, 0) < 0) {
    if (quiet) return -1;
    const std::int16_t asked = AskForImageFile(&r, kind, name, 13);
    WriteImageMapReference(r, stored);
    return asked;
  }
  std::int16_t found = -1;
  if (name[0] && SearchPlaces(name, r, projectFolder, &found)) {
    PointReferenceAt(&r, found);
    WriteImageMapReference(r, stored);
    return 0;
  }
  // Once more with the type's extension.
  char renamed[264];
  CopyText(renamed, 256, name);
  StripKnownExtension(renamed, -1, 0);
  AppendFileTypeExtension(renamed, FindRowByType(r.type, 0), 0);
  // The second search is skipped when the extension changes nothing, as it would look for the same
  // name in the same places.
  if (name[0] && std::strcmp(renamed, name) != 0 && SearchPlaces(renamed, r, projectFolder, &found)) {
    SetFileRefName(&r.file, renamed);
    PointReferenceAt(&r, found);
    WriteImageMapReference(r, stored);
    // The stored name now differs from the one saved with the project, so the project counts as
    // changed.
    ProjectModified();
    return 0;
  }
  if (quiet) return -1;
  RenderErrorLatch(kLatchSet, kRenderSilentFailure, 0);
  const std::int16_t asked = AskForImageFile(&r, kind, name, 1);
  WriteImageMapReference(r, stored);
  return asked;
}

// ---- Pixels ----

void* LoadImagePixels(std::uint8_t* stored, std::int16_t raw, float average[3], std::uint8_t alpha,
                      std::int16_t bytes) {
  // Works through stages that each run only while code is 0. Any failure leads to the placeholder
  // image, so the caller normally gets pixels even for a missing file, and null only when memory
  // or the kernel gives nothing. The pixels belong to the caller and are registered for
  // TextureHandleOf.
  if (average) average[0] = average[1] = average[2] = 0.5f;
  ImageMapReference r;
  ReadImageMapReference(stored, &r);
  std::int16_t code = 0;
  std::uint8_t* block = nullptr;
  std::int32_t cropWidth = 0, cropHeight = 0;
  char name[kFileRefBufferSize + 1] = {};
  std::int16_t folder = -1;
  GWorldPtr world = nullptr;
  std::int32_t width = 0, height = 0;
  if (CheckFileRefFolder(&r.file, &folder) != 0 && r.folder < 0) code = kTextureFileMissing;
  // The folder the file reference resolves to goes before the one stored beside it.
  if (folder < 0) folder = r.folder;
  if (!code && (GetFileRefName(&r.file, name) != 0 || !name[0])) code = kTextureFileMissing;
  // A file that cannot be read is named in the message; one of a later BMP kind is told as such.
  auto unreadable = [&](std::int16_t result) {
    RenderErrorLatchSubject(name);
    return result == kBmpFormatUnsupported ? kBmpUnsupportedCode : kImageUnreadableCode;
  };
  if (!code) {
    if (const std::int16_t probed = ProbeImageFile(nullptr, name, folder, r.type, &width, &height)) code = unreadable(probed);
  }
  if (!code && (width <= 0 || height <= 0 || width > kLargestTextureSide || height > kLargestTextureSide))
    code = kTextureMemory;
  if (!code) {
    // The crop is scaled while r still holds the size it was made for. Storing the new size first
    // would make both sizes equal and leave the crop as it was.
    RescaleImageCrop(&r, width, height);
    r.width = static_cast<std::int16_t>(width);
    r.height = static_cast<std::int16_t>(height);
    // After reading: the pixel block, and the renderer's map made of it (at most 2048
    // square, with its smaller levels a third more), all within the images' one cap.
    const std::int64_t block = std::int64_t{width} * height * bytes;
    const std::int64_t map = raw ? 0 : std::int64_t{2048} * 2048 * bytes * 4 / 3;
    const std::int16_t loaded = LoadImageFile(&world, nullptr, name, folder, r.type, alpha, block + map);
    if (loaded != 0 || !world) code = unreadable(loaded);
  }
  std::int32_t top = 0, left = 0;
  cropWidth = width, cropHeight = height;
  if (!code) {
    const std::int32_t t = r.crop[0], l = r.crop[1], b = r.crop[2], rt = r.crop[3];
    // A crop that is empty or reaches outside the image is passed over here, and the whole image
    // is used.
    const bool inside = t >= 0 && l >= 0 && b <= height && rt <= width && b > t && rt > l;
    if (inside && !(t == 0 && l == 0 && b == height && rt == width)) {
      top = t, left = l, cropWidth = rt - l, cropHeight = b - t;
    }
    const std::int64_t size = static_cast<std::int64_t>(cropWidth) * cropHeight * bytes;
    block = static_cast<std::uint8_t*>(AllocateRenderMemory(static_cast<long>(size)));
    // The world's rows are read a band at a time as red, green, blue: a copy of the
    // whole world would take as much again as the world, past what was counted.
    const std::int32_t bandRows = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(kTextureBandBytes / (std::int64_t{width} * 3), 1, std::max(cropHeight, 1)));
    std::vector<std::uint8_t> band;
    if (!block) {
      code = kTextureMemory;
    } else {
      band.resize(static_cast<std::size_t>(bandRows) * static_cast<std::size_t>(width) * 3);
      std::uint32_t last = win32::GetTickCount();
      for (std::int32_t y = 0; y < cropHeight && !code; ++y) {
        // The busy cursor turns at most once a second, which keeps it from slowing the copy.
        if (win32::GetTickCount() - last >= 1000) {
          SpinBusyCursor(1);
          last = win32::GetTickCount();
        }
        // A new band is fetched when this is 0; the last one is shortened to the rows still left
        // in the crop.
        const std::int32_t inBand = y % bandRows;
        if (inBand == 0 && FetchWorldRowsRGB(top + y, std::min(bandRows, cropHeight - y), band.data(), 0, width * 3,
                                             width, 24, world) != 0) {
          code = unreadable(0);
          break;
        }
        std::uint8_t* out = block + static_cast<std::int64_t>(y) * cropWidth * bytes;
        // Steps over the earlier rows of the band and the pixels left of the crop. With a width of
        // 1000, row 1 and left 10, it starts at byte 3030.
        const std::uint8_t* in = band.data() + (static_cast<std::int64_t>(inBand) * width + left) * 3;
        for (std::int32_t x = 0; x < cropWidth; ++x, in += 3) {
          // An alpha map takes the first channel alone and writes one byte per pixel, which fits
          // rows laid out for bytes of 1. Otherwise one byte means the mean of the three channels:
          // 30, 60 and 90 give 60.
          if (alpha) {
            *out++ = in[0];
          } else if (bytes == 1) {
            *out++ = ClampToInteger<std::uint8_t>((in[0] + in[1] + in[2]) * 0.3333333333333333);
          } else {
            *out++ = in[0], *out++ = in[1], *out++ = in[2];
          }
        }
      }
    }
  }
  // Reached after a failure as well, so the image's world is released on either path.
  if (world) {
    UnlockPixelCopy(world);
    DisposeGWorld(world);
  }
  if (code) {
    if (code != kRenderSilentFailure) RenderErrorLatch(kLatchSet, code, 0);
    // A block that was partly filled is dropped before the placeholder takes its place. The crop
    // is then set to the placeholder's 32 by 32.
    FreeRenderMemory(block);
    block = nullptr;
    if (MakePlaceholderImage(&block, &cropWidth, &cropHeight, bytes) != 0) block = nullptr;
    r.crop[0] = r.crop[1] = 0;
    r.crop[2] = r.crop[3] = 32;
  }
  void* result = nullptr;
  if (block && raw) {
    // Raw pixels are handed over as they are. For a texture the block is only the source and is
    // freed below, after the average has been taken from it.
    result = block;
  } else if (block) {
    result = LiCreateImageTexture(block, bytes, cropWidth, cropHeight, nullptr);
    if (bytes == 3 && average) {
      const std::int64_t count = static_cast<std::int64_t>(cropWidth) * cropHeight;
      // About a hundred evenly spaced pixels are enough for the average: 1024 pixels give a step
      // of 10 and 103 samples. Dividing by 256 keeps each channel below 1. For one-byte or raw
      // pixels the average stays 0.5.
      const std::int64_t step = count > 99 ? count / 100 : 1;
      std::int64_t sum[3] = {0, 0, 0}, samples = 0;
      for (std::int64_t i = 0; i < count; i += step, ++samples)
        for (int c = 0; c < 3; ++c) sum[c] += block[i * 3 + c];
      for (int c = 0; c < 3; ++c) average[c] = samples ? static_cast<float>(sum[c]) / (samples * 256.0f) : 0.5f;
    }
    FreeRenderMemory(block);
  }
  NoteBlock(result, cropWidth, cropHeight, bytes, raw != 0);
  // A date of 0 differs from any real file date, so the reference does not pass for one whose
  // image was loaded.
  if (!result) r.date = 0;
  WriteImageMapReference(r, stored);
  return result;
}

// ---- The cache ----

std::int16_t FindCachedTexture(const std::uint8_t* stored, std::int16_t useClass, std::int16_t* entry,
                               std::int16_t* freePosition, std::uint8_t alpha, std::int16_t bytes) {
  ImageMapReference r;
  ReadImageMapReference(stored, &r);
  // Gives 1 with the entry's index on a hit, 0 on a miss, or the error when the reference has no
  // readable name. On a miss freePosition is the first free slot, or -1 when a new one must be
  // added at the end.
  if (entry) *entry = -1;
  if (freePosition) *freePosition = -1;
  char name[kFileRefBufferSize + 1] = {};
  if (std::int16_t err = GetFileRefName(&r.file, name)) return err;
  for (std::int16_t i = 0; gTextureCache && i <= gTextureCacheLast; ++i) {
    const TextureCacheEntry& e = gTextureCache[i];
    if (e.useClass < 0) {
      if (freePosition && *freePosition < 0) *freePosition = i;
      continue;
    }
    if (e.useClass == useClass && e.alpha == alpha && e.bytesPerPixel == bytes && ReferenceMatches(e, r, name)) {
      if (entry) *entry = i;
      return 1;
    }
  }
  return 0;
}

void AddTextureCacheEntry(const std::uint8_t* stored, std::int16_t useClass, std::uint8_t alpha, std::int16_t bytes) {
  std::int16_t hit = -1, free = -1;
  // Stops on a hit and on an error alike.
  if (FindCachedTexture(stored, useClass, &hit, &free, alpha, bytes) != 0) return;
  if (free < 0) {
    if (!GrowTextureCache()) return;
    free = ++gTextureCacheLast;
  }
  ImageMapReference r;
  ReadImageMapReference(stored, &r);
  char name[kFileRefBufferSize + 1] = {};
  GetFileRefName(&r.file, name);
  FillEntry(&gTextureCache[free], r, name, useClass, alpha, bytes);
  // The entry is only a reservation: GetStyleTexture finds it by its reference, sees no pixels and
  // loads into this same slot.
  gTextureCache[free].pixels = nullptr;
}

std::int16_t GetStyleTexture(std::uint8_t* stored, void** pixels, std::int16_t kind, std::int16_t purge,
                             std::int16_t progress, std::uint8_t alpha, std::int16_t bytes, std::int16_t create) {
  void* handedOut = nullptr;
  if (!pixels) pixels = &handedOut;
  *pixels = nullptr;
  ImageMapReference r;
  ReadImageMapReference(stored, &r);
  std::int16_t folder = -1;
  // Folder and date are read afresh, so an image edited since the last load misses the cache and
  // is read again.
  if (CheckFileRefFolder(&r.file, &folder) == 0) {
    r.folder = folder;
    RefreshDate(&r);
    WriteImageMapReference(r, stored);
  }
  const std::int16_t useClass = CacheClassOf(kind);
  std::int16_t result = 0;
  if (ResolveImageFile(stored, kind) != 0) {
    // With create 0 nothing is loaded: the result is 1 when the file cannot be found or is already
    // in the cache, and 0 when it still has to be loaded.
    if (!create) return 1;
    void* p = GetDefaultImagePixels(useClass, bytes);
    if (pixels) *pixels = p;
    result = p ? 0 : -1;
  } else {
    std::int16_t hit = -1, free = -1;
    const std::int16_t cached = FindCachedTexture(stored, useClass, &hit, &free, alpha, bytes);
    if (!create) return cached == 1 ? 1 : 0;
    if (cached == 1 && gTextureCache[hit].pixels) {
      if (pixels) *pixels = gTextureCache[hit].pixels;
    } else {
      // A matching entry without pixels is filled in place, so the reference does not end up in
      // two slots.
      if (cached == 1) free = hit;
      ReadImageMapReference(stored, &r);
      char name[kFileRefBufferSize + 1] = {};
      GetFileRefName(&r.file, name);
      // A rename changes the name that is part of the cache comparison, so it has to be done
      // before the entry is filled.
      if (OfferRenameToExtension(name, r.folder, r.type, &gExtensionRenameAnswer) == 1) {
        SetFileRefName(&r.file, name);
        WriteImageMapReference(r, stored);
        ProjectModified();
      }
      if (free < 0) {
        if (!GrowTextureCache()) {
          RenderErrorLatch(kLatchSet, kRenderNoMemory, 1);
          return -1;
        }
        free = ++gTextureCacheLast;
      }
      if (progress >= 1 && progress <= 3 && gTextureProgressHook) {
        constexpr std::int16_t kProgressItem[3] = {1, 2, 5};
        gTextureProgressHook(GetIndCString(kProgressTexts, kProgressItem[progress - 1]));
      }
      float average[3];
      void* p = LoadImagePixels(stored, useClass, average, alpha, bytes);
      ReadImageMapReference(stored, &r);
      if ((r.crop[2] - r.crop[0]) < 24 || (r.crop[3] - r.crop[1]) < 24) {
        r.crop[0] = r.crop[1] = 0;
        r.crop[2] = r.height;
        r.crop[3] = r.width;
        WriteImageMapReference(r, stored);
      }
      GetFileRefName(&r.file, name);
      // Taken after GrowTextureCache has run, since growing moves the array.
      TextureCacheEntry& e = gTextureCache[free];
      FillEntry(&e, r, name, useClass, alpha, bytes);
      std::memcpy(e.average, average, sizeof average);
      if (!p) p = GetDefaultImagePixels(useClass, bytes);
      e.pixels = p;
      if (pixels) *pixels = p;
      result = p ? 0 : -1;
    }
  }
  // The texture handed out now stays through this purge: a style no window holds (a
  // material's swatch) is being rendered with it.
  if (purge) PurgeTextureCacheExcept(*pixels);
  return result;
}

std::int16_t TextureHandleOf(void* pixels, std::int32_t* handle, std::int32_t* width, std::int32_t* height) {
  // Only pixels registered by LoadImagePixels have a record; others, and null, give -1 and leave
  // the outputs untouched.
  PixelBlock* b = pixels ? BlockOf(pixels) : nullptr;
  if (!b) return -1;
  // The handle is made once and kept in the record, so repeated calls give the same one until
  // FreePixels releases it. For raw pixels the kernel is told the block's size in bytes, 100 by 50
  // at 3 bytes being 15000.
  if (!b->handle) {
    const long bytes = b->raw ? static_cast<long>(b->width) * b->height * b->bytesPerPixel : 1;
    b->handle = LiNewHandle(pixels, bytes);
  }
  *handle = b->handle;
  *width = b->width;
  *height = b->height;
  return b->handle ? 0 : -1;
}

std::int16_t GetStyleTextureHandle(std::uint8_t* stored, std::int16_t kind, std::int32_t* handle, std::int32_t* width,
                                   std::int32_t* height, std::uint8_t alpha, std::int16_t bytes) {
  void* pixels = nullptr;
  // Asks with create 1, so a missing file yields the default image's handle. No purge is run here.
  const std::int16_t result = GetStyleTexture(stored, &pixels, kind, 0, 0, alpha, bytes, 1);
  if (result != 0 || !pixels) return result ? result : -1;
  return TextureHandleOf(pixels, handle, width, height);
}

void FreeTextureCacheEntry(TextureCacheEntry* e) {
  // Entries may hold the shared default images, which later callers still use; they are left
  // alone. useClass has to be read before the entry is cleared, as it tells raw pixels from a
  // texture.
  if (e->pixels && e->pixels != gDefaultTexture && e->pixels != gDefaultRaw) FreePixels(e->pixels, e->useClass == 1);
  std::memset(e, 0, sizeof *e);
  // Clearing alone would leave class 0, which reads as a live entry.
  e->useClass = -1;
}

void PurgeTextureCache() { PurgeTextureCacheExcept(nullptr); }

void PurgeTextureCacheExcept(const void* keep) {
  for (std::int16_t i = 0; gTextureCache && i <= gTextureCacheLast; ++i) {
    TextureCacheEntry& e = gTextureCache[i];
    // Freed slots stay in place for reuse, and the indexes of the other entries do not shift.
    if (e.useClass < 0 || (keep && e.pixels == keep)) continue;
    bool used = false;
    for (std::int16_t s = kFirstDocumentSlot; !used && gWindowRecords && s <= gHighestWindowSlot; ++s) {
      WindowRecord& w = gWindowRecords[s];
      if (w.slotState == kSlotFree) continue;
      auto matches = [&](const std::uint8_t* stored, std::int16_t useClass, std::uint8_t alpha) {
        ImageMapReference r;
        ReadImageMapReference(stored, &r);
        char name[kFileRefBufferSize + 1] = {};
        GetFileRefName(&r.file, name);
        // Bytes per pixel are not compared, so one reference keeps both the one-byte and the
        // three-byte entry of its image.
        return e.useClass == useClass && e.alpha == alpha && ReferenceMatches(e, r, name);
      };
      NamedList* styles = w.surfaceStyles;
      for (std::int16_t k = 0; !used && styles && styles->items && k <= styles->lastIndex; ++k) {
        const auto* style = reinterpret_cast<const SurfaceStyle*>(NamedItemAt(styles, k));
        if (style->flags & kStyleFreeSlot) continue;
        // The class and alpha given here must agree with those used at loading, or an image still
        // in use would be freed. Style maps are class 0.
        if (style->colour.kind == 1) used = matches(style->colour.parameters, 0, 0);
        if (!used && style->transparency.kind == 2) {
          std::int32_t options = 0;
          // The option word follows the image reference inside a byte array, so it is copied out
          // and not read through a cast pointer. Bit 0x10 selects the entry loaded as alpha.
          std::memcpy(&options, style->transparency.parameters + kImageMapReferenceSize, 4);
          used = matches(style->transparency.parameters, 0, (options & 0x10) ? 1 : 0);
        }
        if (!used && style->displacement.kind == 1) {
          std::int32_t options = 0;
          // The displacement's option word lies 16 bytes further on than the transparency's.
          std::memcpy(&options, style->displacement.parameters + kImageMapReferenceSize + 16, 4);
          used = matches(style->displacement.parameters, 0, (options & 0x10) ? 1 : 0);
        }
      }
      // A window's background image is looked up as class 1, raw pixels, so the same file used in
      // a style has an entry of its own.
      if (!used && w.environment && w.environment->background.kind == 3)
        used = matches(w.environment->background.parameters, 1, 0);
    }
    if (!used) FreeTextureCacheEntry(&e);
  }
}
