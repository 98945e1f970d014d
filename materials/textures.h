// The textures of surface styles and backgrounds: image map references, the image
// search over the places a project's pictures may have moved to, the reading of an
// image's pixels (cropped, as three bytes, one byte or the alpha channel per pixel),
// the texture cache shared by every window, and the default image map.
#pragma once

#include <cstdint>

#include "base/filerefs.h"
#include "files/imagereference.h"
#include "toolbox/upward.h"

// Map kinds; kMapQuiet never asks the user.
constexpr std::int16_t kMapImage = 0;
constexpr std::int16_t kMapTransparency = 1;
constexpr std::int16_t kMapBump = 2;
constexpr std::int16_t kMapEnvironment = 3;
constexpr std::int16_t kMapBackgroundImage = 4;
constexpr std::int16_t kMapQuiet = static_cast<std::int16_t>(0x8000);

// Sides above this are refused (no memory for the texture).
constexpr std::int32_t kLargestTextureSide = 16384;

struct TextureCacheEntry {
  char fileName[kFileRefBufferSize];
  std::int16_t folder;
  std::int16_t useClass;  // 0 kernel texture map, 1 raw pixel block, -1 free
  std::uint32_t fileType;
  std::uint32_t fileDate;
  std::int16_t crop[4];
  float average[3];
  void* pixels;
  std::uint8_t alpha;
  std::uint8_t bytesPerPixel;
};

extern TextureCacheEntry* gTextureCache;
extern std::int16_t gTextureCacheLast;  // -1 empty
extern std::int16_t gTextureCacheCapacity;
// The remembered "Apply To All" answer of the extension question (0: ask).
extern std::int16_t gExtensionRenameAnswer;
// While one lives, the progress text ("Generating Image Map..." and the like) is shown
// through it before a texture is read for a caller that asked for progress; otherwise
// nobody shows it.
class TextureProgressShown {
 public:
  explicit TextureProgressShown(void (*show)(const char* text));
  ~TextureProgressShown();
  TextureProgressShown(const TextureProgressShown&) = delete;
  TextureProgressShown& operator=(const TextureProgressShown&) = delete;

 private:
  void (*previous_)(const char* text);
};
// The folder of the last image the user located (-1 none).
extern std::int16_t gLastLocatedImageFolder;
// Set while a style that a symbol definition uses is applied: the search looks in the libraries too.
extern std::uint8_t gStyleUsedBySymbol;
// That search, the symbol libraries' (installed by InstallLibraryFileSearch,
// symbols/library/libraryfiles.h). Without it only the project's folders are searched.
struct LibraryFileSearch {
  // FindFileInLibraryFolders: the file in the open libraries' folders; found takes its folder.
  bool (*findFile)(const char* name, std::uint32_t type, std::int16_t* found);
};
extern UpwardInterface<LibraryFileSearch> gLibraryFileSearch;
// Whether the folder holds the file with that type.
bool FileInFolder(const char* name, std::int16_t folder, std::uint32_t type);
// The file in the folder's textures sub-folder, then in that folder's sub-folders
// (symbolic links not followed): found takes its folder.
bool FindInTexturesFolder(const char* name, std::int16_t folder, std::uint32_t type, std::int16_t* found);

// A stored reference: the default image map's file, its date and size, the whole
// image as crop.
void InitDefaultImageMapReference(std::uint8_t* reference);
// Sizes and crop cleared; with reinit filled again as above.
void ResetImageMapReference(std::uint8_t* reference, std::int16_t reinit);
// 0 with the default image map's full path, folder and type; a failed search is not repeated.
std::int16_t FindDefaultImageMapFile(char* name, std::int16_t* folder, std::uint32_t* type);

void RescaleImageCrop(ImageMapReference* reference, std::int32_t width, std::int32_t height);
// 32 x 32 white with black diagonals; 0, or -1 without memory.
std::int16_t MakePlaceholderImage(std::uint8_t** pixels, std::int32_t* width, std::int32_t* height,
                                  std::int16_t bytesPerPixel);
// The default image as a kernel texture map (raw 0) or a raw block of three bytes a pixel.
void* GetDefaultImagePixels(std::int16_t raw, std::int16_t bytesPerPixel);

// 0 found (the reference updated), else nonzero. projectFolder >= 0 is searched as
// the project's folder (styles brought in from another project), else the current
// window's project's folder when it has a file.
std::int16_t ResolveImageFile(std::uint8_t* reference, std::int16_t kind, std::int16_t projectFolder = -1);
// A texture map (raw 0) or raw block (rows top first) of the reference's crop; the
// placeholder when the file cannot be read. The reference's width and height become
// the image's.
void* LoadImagePixels(std::uint8_t* reference, std::int16_t raw, float average[3], std::uint8_t alpha,
                      std::int16_t bytesPerPixel);
// 1 found, 0 not; entry is the hit, freePosition the first free entry met (-1 none).
std::int16_t FindCachedTexture(const std::uint8_t* reference, std::int16_t useClass, std::int16_t* entry,
                               std::int16_t* freePosition, std::uint8_t alpha, std::int16_t bytesPerPixel);
void AddTextureCacheEntry(const std::uint8_t* reference, std::int16_t useClass, std::uint8_t alpha,
                          std::int16_t bytesPerPixel);
// 0 success; with create 0: 1 file not found, else 1 cached and 0 not; -1 failure.
std::int16_t GetStyleTexture(std::uint8_t* reference, void** pixels, std::int16_t kind, std::int16_t purge,
                             std::int16_t progress, std::uint8_t alpha, std::int16_t bytesPerPixel,
                             std::int16_t create);
// The texture as the kernel's shaders take it: a handle naming the texture map (or
// raw block, kind 4) and the size of its crop, made with the alpha flag and bytes per
// pixel given. 0, else the failure of GetStyleTexture.
std::int16_t GetStyleTextureHandle(std::uint8_t* reference, std::int16_t kind, std::int32_t* handle,
                                   std::int32_t* width, std::int32_t* height, std::uint8_t alpha = 0,
                                   std::int16_t bytesPerPixel = 3);
// The handle of pixels GetStyleTexture gave, and their size; 0, or -1 when they are
// no longer held (a purge freed them).
std::int16_t TextureHandleOf(void* pixels, std::int32_t* handle, std::int32_t* width, std::int32_t* height);
// Frees the entries no open window's style or background uses.
void PurgeTextureCache();
// The same, keeping the entry whose pixels are keep.
void PurgeTextureCacheExcept(const void* keep);
// Frees an entry's pixels and marks it free.
void FreeTextureCacheEntry(TextureCacheEntry* entry);
