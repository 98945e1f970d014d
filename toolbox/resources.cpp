/*
 * Answers Macintosh resource requests from the program's own module. A four-character type is
 * first turned into a platform type and an id range, then a lookup gives a found resource, its
 * bounded bytes and, where a copy is wanted, a new Handle. GetResource and GetIndResource share
 * one loader that decides what kind of object each type yields, so the meaning and the ownership
 * of a returned Handle depend on the type. String lists, patterns, icons and pictures skip the
 * type mapping and look up fixed type names. A picture from GetPicture owns GDI objects and has to
 * go back through KillPicture.
 */
#include "toolbox/resources.h"

#include <cstring>
#include <vector>

#include "platform/win32/menus.h"
#include "platform/win32/resources.h"
#include "platform/win32/restemplates.h"
#include "platform/win32/user.h"

namespace {

constexpr ResType kTypeALRT = FourCC("ALRT");
constexpr ResType kTypeDLOG = FourCC("DLOG");
constexpr ResType kTypeCURS = FourCC("CURS");
constexpr ResType kTypeICON = FourCC("ICON");
constexpr ResType kTypeMENU = FourCC("MENU");
constexpr ResType kTypeSTRn = FourCC("STR#");
constexpr ResType kTypecicn = FourCC("cicn");
constexpr ResType kTypeFOND = FourCC("FOND");

// Where a Macintosh type lives among the program's resources.
struct TypeMapping {
  const char* platformType = nullptr;  // a name or MAKEINTRESOURCE number
  char customName[5] = {};             // storage for the four characters of a custom type
  win32::WORD firstId = 0;
  // Inclusive. Only the walks in CountResources and GetIndResource use the range; a lookup by id
  // does not check it, so 'ALRT' with id 1500 still finds dialog 1500.
  win32::WORD lastId = 32767;
  bool none = false;  // 'FOND': no resources at all
};

// A type without a case of its own leaves platformType null and puts its four characters in
// customName, which PlatformType then uses as the resource type's name.
TypeMapping MapType(ResType type) {
  TypeMapping m;
  switch (type) {
    case kTypeALRT:
      m.platformType = win32::RT_DIALOG;
      // Alerts and dialogs are both RT_DIALOG resources, so the id tells them apart: up to 999
      // counts as 'ALRT', from 1000 as 'DLOG'. Without the split a walk over either type would
      // also meet the other's templates.
      m.lastId = 999;
      break;
    case kTypeDLOG:
      m.platformType = win32::RT_DIALOG;
      m.firstId = 1000;
      break;
    case kTypeCURS:
      m.platformType = win32::RT_CURSOR;
      break;
    case kTypeICON:
      m.platformType = "KELVQICON";
      break;
    case kTypeMENU:
      m.platformType = win32::RT_MENU;
      break;
    case kTypeSTRn:
      m.platformType = win32::RT_STRING;
      break;
    case kTypecicn:
      m.platformType = win32::RT_BITMAP;
      break;
    case kTypeFOND:
      m.none = true;
      break;
    default:
      FourCharToString(type, m.customName);
      break;
  }
  return m;
}

// The result may point into m itself, so the mapping must outlive it; callers keep m in a local
// variable. MapType returns by value, which is why the choice between the two names is made here
// and not stored as a pointer inside the struct.
const char* PlatformType(const TypeMapping& m) { return m.platformType ? m.platformType : m.customName; }

win32::HRSRC Find(const char* platformType, win32::WORD id) {
  // Id 0 would make a null name. It arrives from walks that start at firstId 0, and from id
  // -32768, which MapResourceId masks to 0.
  if (id == 0) return nullptr;
  return win32::FindResourceA(nullptr, win32::MAKEINTRESOURCEA(id), platformType);
}

// The bytes of a found resource, bounded by its size.
struct Bytes {
  const unsigned char* data = nullptr;
  std::uint32_t size = 0;
};

// A null or unloadable resource gives null data and size 0, so callers can test the size alone.
// The bytes belong to the loaded module: they are read-only and need no release.
Bytes BytesOf(win32::HRSRC found) {
  Bytes b;
  if (!found) return b;
  b.data = static_cast<const unsigned char*>(win32::LockResource(win32::LoadResource(nullptr, found)));
  b.size = b.data ? win32::SizeofResource(nullptr, found) : 0;
  return b;
}

// The new Handle is the caller's. Empty bytes still ask for a Handle of size 0, and the copy is
// skipped because data may then be null.
Handle CopyToHandle(const Bytes& b) {
  Handle h = NewHandle(b.size);
  if (!h) return nullptr;
  if (b.size) std::memcpy(*h, b.data, b.size);
  return h;
}

// LoadCursorA hands out a shared cursor, so whoever receives it must not destroy it.
win32::HCURSOR LoadCursorResource(win32::WORD id) {
  return win32::LoadCursorA(win32::GetModuleHandleA(nullptr), win32::MAKEINTRESOURCEA(id));
}

// The Menu Manager builds the program's menus its own way; asked by type, a menu is the
// platform's menu of the template, the caller's to destroy.
win32::HMENU LoadMenuResource(win32::WORD id) {
  return win32::LoadMenuA(win32::GetModuleHandleA(nullptr), win32::MAKEINTRESOURCEA(id));
}

// The layer's buffer for 'STR#' answers.
char gStringBuffer[256];

Handle LoadString(win32::WORD id) {
  if (!win32::FindResourceA(nullptr, win32::MAKEINTRESOURCEA(id), win32::RT_STRING)) return nullptr;
  win32::LoadStringA(nullptr, id, gStringBuffer, sizeof gStringBuffer);
  // The cast only carries the address. The result points straight at the characters, so it must be
  // cast back to char* and neither dereferenced as a Handle nor disposed of.
  return reinterpret_cast<Handle>(gStringBuffer);
}

// A packed bitmap resource (header, colour table, pixels) made into a device bitmap.
win32::HBITMAP LoadBitmapResource(win32::WORD id) {
  Bytes b = BytesOf(Find(win32::RT_BITMAP, id));
  // A missing resource has size 0 and leaves here too. The header is then copied out, because
  // resource bytes need not be aligned for the struct.
  if (b.size < sizeof(win32::BITMAPINFOHEADER)) return nullptr;
  win32::BITMAPINFOHEADER header;
  std::memcpy(&header, b.data, sizeof header);
  if (header.biSize < sizeof header || header.biSize > b.size || header.biWidth <= 0 || header.biHeight == 0)
    return nullptr;
  std::int32_t colors = BitmapInfoColorCount(&header);
  // Offset of the first pixel byte. A 40-byte header with 8 bits per pixel and biClrUsed 0 has 256
  // colours, so the pixels start at 40 + 4 * 256 = 1064.
  std::uint64_t tableEnd = header.biSize + 4ull * static_cast<std::uint32_t>(colors);
  // A negative height marks a top-down bitmap; only its magnitude counts for the size. It is
  // widened before the negation because the lowest 32-bit value has no positive counterpart.
  std::uint64_t height = header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
  // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
  // words, 32 bytes.
  std::uint64_t rowBytes = ((static_cast<std::uint64_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
  if (tableEnd + rowBytes * height > b.size) return nullptr;
  // An aligned copy of the header and colour table; the pixels are read in place.
  std::vector<std::uint32_t> info((tableEnd + 3) / 4);
  std::memcpy(info.data(), b.data, tableEnd);
  auto* bmi = reinterpret_cast<const win32::BITMAPINFO*>(info.data());
  // CreateDIBitmap reads the pixels while it runs, so info and the resource bytes are not needed
  // afterwards. The bitmap is the caller's to delete.
  return win32::CreateDIBitmap(nullptr, &bmi->bmiHeader, win32::CBM_INIT, b.data + tableEnd, bmi,
                               win32::DIB_RGB_COLORS);
}

// Loads the resource with a platform id the way GetResource answers its type.
Handle LoadByPlatformId(ResType type, const TypeMapping& m, win32::WORD id, bool copyDialogsAndIcons) {
  // Ownership differs by case: copies, menus and bitmaps are the caller's to release, cursors are
  // shared, and the string lives in the static buffer.
  switch (type) {
    case kTypeALRT:
    case kTypeDLOG:
    case kTypeICON: {
      win32::HRSRC found = Find(PlatformType(m), id);
      if (!found) return nullptr;
      if (copyDialogsAndIcons) return CopyToHandle(BytesOf(found));
      // Here the HRSRC itself travels as a Handle. It has to be cast back and read through
      // BytesOf, as PlotIcon does, and must not be dereferenced or disposed of.
      return reinterpret_cast<Handle>(found);
    }
    case kTypeCURS:
      return reinterpret_cast<Handle>(LoadCursorResource(id));
    case kTypeMENU:
      return reinterpret_cast<Handle>(LoadMenuResource(id));
    case kTypeSTRn:
      return LoadString(id);
    case kTypecicn:
      return reinterpret_cast<Handle>(LoadBitmapResource(id));
    case kTypeFOND:
      return nullptr;
    default: {
      win32::HRSRC found = Find(PlatformType(m), id);
      return found ? CopyToHandle(BytesOf(found)) : nullptr;
    }
  }
}

}  // namespace

// The id is mapped differently by type: -5 is looked up as 65531 for 'STR#', but as 0xFFFB &
// 0x7FFF = 32763 for a type such as 'ICON'. Id 0 stays 0 for 'STR#' and becomes 32766 elsewhere.
Handle GetResource(ResType type, std::int16_t id) {
  TypeMapping m = MapType(type);
  if (m.none) return nullptr;
  // The string table takes the id as it stands.
  win32::WORD platformId = type == kTypeSTRn ? static_cast<win32::WORD>(id) : MapResourceId(id);
  return LoadByPlatformId(type, m, platformId, false);
}

// Takes the four characters as the resource type's name without going through MapType, so 'ICON'
// here means a custom type called "ICON" and not the one GetResource reads. Both outputs are
// cleared first, so a failed lookup leaves null and 0.
OSErr LoadResourceCopy(ResType type, std::int16_t id, Handle* data, std::int32_t* size) {
  if (data) *data = nullptr;
  if (size) *size = 0;
  char name[5];
  FourCharToString(type, name);
  win32::HRSRC found = Find(name, MapResourceId(id));
  if (!found) return resNotFound;
  Bytes b = BytesOf(found);
  if (size) *size = static_cast<std::int32_t>(b.size);
  // The Handle is made only when asked for, so a caller that wants just the size allocates
  // nothing.
  if (data) *data = CopyToHandle(b);
  return noErr;
}

std::int16_t CountResources(ResType type) {
  TypeMapping m = MapType(type);
  if (m.none) return 0;
  const char* platformType = PlatformType(m);
  std::int32_t count = 0;
  // Ids may have gaps, so each one in the range is tried: about 32,000 lookups for a type with the
  // default range. That makes the call costly inside a loop.
  for (std::uint32_t id = m.firstId; id <= m.lastId; ++id)
    if (Find(platformType, static_cast<win32::WORD>(id))) ++count;
  return static_cast<std::int16_t>(count > 32767 ? 32767 : count);
}

// Walks the same range as CountResources, so the valid indexes run from 1 to that count. With
// dialogs 1000, 1005 and 1010, index 2 loads 1005.
Handle GetIndResource(ResType type, std::int16_t index) {
  TypeMapping m = MapType(type);
  if (m.none || index < 1) return nullptr;
  const char* platformType = PlatformType(m);
  std::int32_t seen = 0;
  for (std::uint32_t id = m.firstId; id <= m.lastId; ++id) {
    if (!Find(platformType, static_cast<win32::WORD>(id))) continue;
    // The id found is already a platform id, so it goes to the loader without MapResourceId. The
    // final true asks for copies of dialogs and icons, where GetResource passes false.
    if (++seen == index) return LoadByPlatformId(type, m, static_cast<win32::WORD>(id), true);
  }
  return nullptr;
}

void GetIndString(unsigned char* out, std::int16_t listId, std::int16_t index) {
  // Set first, so that each early return below leaves an empty string.
  out[0] = 0;
  Bytes b = BytesOf(Find("STRING", MapResourceId(listId)));
  if (b.size < 2) return;
  // The list starts with a little-endian 16-bit count, followed by length-prefixed strings back to
  // back. A stored count above 32767 turns negative here and the list answers empty.
  std::int16_t count = static_cast<std::int16_t>(b.data[0] | (b.data[1] << 8));
  if (index < 1) index = 1;
  if (count < index) return;
  // Every step stays inside the resource: a list shorter than its count answers empty.
  std::uint32_t at = 2;
  // Hops from length byte to length byte. For the bytes 2 0, 2 'H' 'i', 3 'C' 'a' 't' and index 2,
  // at goes from 2 to 2 + 1 + 2 = 5, where the length is 3; 5 + 1 + 3 = 9 is exactly the size, so
  // the string is copied.
  for (std::int16_t i = 1; i < index; ++i) {
    if (at >= b.size) return;
    at += 1u + b.data[at];
  }
  if (at >= b.size || at + 1u + b.data[at] > b.size) return;
  std::memcpy(out, b.data + at, 1u + b.data[at]);
}

void GetIndPattern(Pattern* out, std::int16_t listId, std::int16_t index) {
  std::memset(out->pat, 0, sizeof out->pat);
  if (listId != 0) return;
  Bytes b = BytesOf(Find("PATTERN", MapResourceId(index)));
  // A resource shorter than a whole pattern is ignored, leaving the zeros set above rather than a
  // partly filled pattern.
  if (b.size < sizeof out->pat) return;
  std::memcpy(out->pat, b.data, sizeof out->pat);
}

// Null when the icon is missing, which PlotIcon accepts and draws nothing for. A resource handle
// needs no release.
IconHandle GetIcon(std::int16_t id) { return Find("KELVQICON", MapResourceId(id)); }

void PlotIcon(const Rect* rect, IconHandle icon) {
  Bytes b = BytesOf(icon);
  win32::IconImage image;
  if (!rect || !b.data || !win32::ParseIconFile(b.data, b.size, image)) return;
  // Icons are at most 32 by 32: their mask buffer holds 32 rows of 32 bits.
  if (image.width <= 0 || image.height <= 0 || image.width > 32 || image.height > 32) return;
  win32::HDC dc = gCurrentPortDC;
  // The top byte of a COLORREF is no part of the colour; it is masked off so that the comparisons
  // with black and white below hold.
  win32::COLORREF foreground = win32::GetTextColor(dc) & 0x00FFFFFF;
  win32::COLORREF background = win32::GetBkColor(dc) & 0x00FFFFFF;
  std::vector<win32::COLORREF> colors = image.colors;
  if (colors.size() == 2) {
    constexpr win32::COLORREF kBlack = win32::RGB(0, 0, 0);
    constexpr win32::COLORREF kWhite = win32::RGB(255, 255, 255);
    // Each flag starts out set when there is nothing to replace, and is set after the first
    // replacement so that only one entry changes.
    bool blackDone = foreground == kBlack;
    bool whiteDone = background == kWhite;
    // The else keeps an entry from being replaced twice. With a white foreground and a black
    // background, black becomes white and white becomes black, instead of the first entry turning
    // back again.
    for (win32::COLORREF& c : colors) {
      if (!blackDone && c == kBlack) {
        c = foreground;
        blackDone = true;
      } else if (!whiteDone && c == kWhite) {
        c = background;
        whiteDone = true;
      }
    }
  }
  // A top-down 32-bit image; transparent pixels show the background colour.
  const int w = image.width;
  const int h = image.height;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * w + x;
      win32::COLORREF c = background;
      // A nonzero mask entry means transparent. The size checks also let an image with short mask,
      // pixel or colour data fall back to the background colour instead of reading past the end.
      if (i < image.mask.size() && !image.mask[i] && i < image.pixels.size() && image.pixels[i] < colors.size())
        c = colors[image.pixels[i]];
      // A COLORREF holds red in its low byte, while a 32-bit DIB pixel holds blue there, so the
      // channels are reordered: pure red 0x000000FF becomes 0x00FF0000.
      pixels[i] = (static_cast<std::uint32_t>(win32::GetRValue(c)) << 16) |
                  (static_cast<std::uint32_t>(win32::GetGValue(c)) << 8) | win32::GetBValue(c);
    }
  }
  win32::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(win32::BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // The negative height declares the first row to be the top one, matching the order in which the
  // loop filled pixels.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = win32::BI_RGB;
  win32::StretchDIBits(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, 0, 0, w, h,
                       pixels.data(), &info, win32::DIB_RGB_COLORS, win32::SRCCOPY);
}

win32::HCURSOR GetCursor(std::int16_t id) {
  switch (id) {
    case 0:
      return LoadCursorResource(32766);
    case 1:
      // A null module selects the system's predefined cursors; the program's own ones go through
      // LoadCursorResource. Either way the cursor is shared and not the caller's to destroy.
      return win32::LoadCursorA(nullptr, win32::IDC_IBEAM);
    case 2:
    case 3:
      return LoadCursorResource(15000);
    case 4:
      return win32::LoadCursorA(nullptr, win32::IDC_WAIT);
    default:
      return LoadCursorResource(MapResourceId(id));
  }
}

namespace {

// Extends the picture frame by the points a metafile record carries.
struct FrameWalk {
  // Starting at zero means the origin is always inside a frame built from points: points (50, 60)
  // and (100, 90) give 0, 0, 100, 90, not a frame starting at 50.
  Rect frame{0, 0, 0, 0};
  void Add(std::int16_t x, std::int16_t y) {
    if (x < frame.left) frame.left = x;
    if (x > frame.right) frame.right = x;
    if (y < frame.top) frame.top = y;
    if (y > frame.bottom) frame.bottom = y;
  }
};

// Function numbers of the metafile records that FrameRecord looks at.
constexpr win32::WORD kMetaMoveTo = 0x0214;
constexpr win32::WORD kMetaLineTo = 0x0213;
constexpr win32::WORD kMetaPolygon = 0x0324;
constexpr win32::WORD kMetaPolyline = 0x0325;
constexpr win32::WORD kMetaPolyPolygon = 0x0538;
constexpr win32::WORD kMetaRectangle = 0x041B;
constexpr win32::WORD kMetaEllipse = 0x0418;
constexpr win32::WORD kMetaRoundRect = 0x061C;
constexpr win32::WORD kMetaArc = 0x0817;
constexpr win32::WORD kMetaPie = 0x081A;
constexpr win32::WORD kMetaChord = 0x0830;
constexpr win32::WORD kMetaEscape = 0x0626;
constexpr win32::WORD kEscapeComment = 15;

// EnumMetaFile calls this for each record, with the address of GetPicture's FrameWalk in data. A
// return of 1 asks for the next record, 0 ends the walk.
int FrameRecord(win32::HDC, win32::HANDLETABLE*, win32::METARECORD* record, int, win32::LPARAM data) {
  auto* walk = reinterpret_cast<FrameWalk*>(data);
  // Parameters present in the record: its size in words minus the 3-word header.
  std::uint32_t n = record->rdSize > 3 ? record->rdSize - 3 : 0;
  // Reads the i-th 16-bit parameter as a signed value. It does no bounds check, so each case has
  // to compare with n before calling it.
  auto p = [&](std::uint32_t i) -> std::int16_t {
    win32::WORD w;
    std::memcpy(&w, reinterpret_cast<const unsigned char*>(record->rdParm) + 2 * i, 2);
    return static_cast<std::int16_t>(w);
  };
  switch (record->rdFunction) {
    case kMetaMoveTo:
    case kMetaLineTo:
      // Metafile records store a call's arguments last first, so y is p(0) and x is p(1). The
      // rectangle cases below read their pairs the same way.
      if (n >= 2) walk->Add(p(1), p(0));
      break;
    case kMetaPolygon:
    case kMetaPolyline: {
      if (n < 1) break;
      std::uint32_t count = static_cast<std::uint16_t>(p(0));
      // Unlike call arguments, points are stored x before y, after the count. The second test
      // bounds a count larger than the record: with n = 5 and count 3, only the points at 1, 2 and
      // 3, 4 are read.
      for (std::uint32_t i = 0; i < count && 2 + 2 * i < n; ++i) walk->Add(p(1 + 2 * i), p(2 + 2 * i));
      break;
    }
    case kMetaPolyPolygon: {
      if (n < 1) break;
      std::uint32_t polygons = static_cast<std::uint16_t>(p(0));
      if (1 + polygons > n) break;
      // The polygon count is followed by one point count per polygon and then all the points in
      // one run. Two polygons of 3 and 4 points have their counts at 1 and 2 and their points from
      // 3 on; at carries over from one polygon to the next.
      std::uint32_t at = 1 + polygons;
      for (std::uint32_t k = 0; k < polygons; ++k) {
        std::uint32_t count = static_cast<std::uint16_t>(p(1 + k));
        for (std::uint32_t i = 0; i < count && at + 1 < n; ++i, at += 2) walk->Add(p(at), p(at + 1));
      }
      break;
    }
    case kMetaRectangle:
    case kMetaEllipse:
      if (n >= 4) {
        walk->Add(p(3), p(2));
        walk->Add(p(1), p(0));
      }
      break;
    case kMetaRoundRect:
      if (n >= 6) {
        walk->Add(p(5), p(4));
        walk->Add(p(3), p(2));
        walk->Add(p(1), p(0));
      }
      break;
    case kMetaArc:
    case kMetaPie:
    case kMetaChord:
      if (n >= 8) {
        walk->Add(p(7), p(6));
        walk->Add(p(5), p(4));
        walk->Add(p(3), p(2));
        walk->Add(p(1), p(0));
      }
      break;
    case kMetaEscape: {
      // A comment escape carries the frame as four int32 at the start of its data.
      if (n >= 2 && p(0) == kEscapeComment && static_cast<std::uint16_t>(p(1)) >= 16 && n >= 2 + 8) {
        std::int32_t v[4];
        std::memcpy(v, reinterpret_cast<const unsigned char*>(record->rdParm) + 4, sizeof v);
        // Replaces whatever the points gave so far, and the return of 0 below keeps later records
        // from widening it.
        walk->frame = Rect{v[0], v[1], v[2], v[3]};
      }
      return 0;
    }
    default:
      break;
  }
  return 1;
}

}  // namespace

PicHandle GetPicture(std::int16_t id) {
  Bytes b = BytesOf(Find("METAFILE", MapResourceId(id)));
  if (!b.data) return nullptr;
  Picture pic{};
  pic.resourceId = id;
  win32::HDC dc = gCurrentPortDC;
  constexpr std::uint32_t kFileHeader = 14;
  // The resource holds either a whole bitmap file, known by its leading "BM", or the bits of a
  // metafile. The first branch skips the 14-byte file header to reach the bitmap header.
  if (b.size >= 2 && b.data[0] == 'B' && b.data[1] == 'M') {
    if (b.size < kFileHeader + sizeof(win32::BITMAPINFOHEADER)) return nullptr;
    std::uint32_t pixelsAt;
    // The file header keeps the offset of the pixels at byte 10. It is unaligned there, hence the
    // memcpy.
    std::memcpy(&pixelsAt, b.data + 10, 4);
    win32::BITMAPINFOHEADER header;
    std::memcpy(&header, b.data + kFileHeader, sizeof header);
    // INT32_MIN is refused because its magnitude would not fit the 32-bit frame bottom set below.
    if (header.biSize < sizeof header || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN)
      return nullptr;
    std::int32_t colors = BitmapInfoColorCount(&header);
    std::uint64_t tableEnd = static_cast<std::uint64_t>(kFileHeader) + header.biSize + 4ull * colors;
    std::uint64_t height = header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
    std::uint64_t rowBytes = ((static_cast<std::uint64_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    // The order matters: pixelsAt is known to be at most b.size before the unsigned subtraction,
    // which would otherwise wrap to a huge value and let any image pass.
    if (tableEnd > b.size || pixelsAt < tableEnd || pixelsAt > b.size || rowBytes * height > b.size - pixelsAt)
      return nullptr;
    std::vector<std::uint32_t> info((tableEnd - kFileHeader + 3) / 4);
    std::memcpy(info.data(), b.data + kFileHeader, tableEnd - kFileHeader);
    auto* bmi = reinterpret_cast<const win32::BITMAPINFO*>(info.data());
    win32::HPALETTE previous = nullptr;
    if (header.biBitCount == 8 && colors > 0) {
      std::vector<unsigned char> buffer(sizeof(win32::LOGPALETTE) + sizeof(win32::PALETTEENTRY) * colors);
      auto* log = reinterpret_cast<win32::LOGPALETTE*>(buffer.data());
      log->palVersion = 0x300;
      log->palNumEntries = static_cast<win32::WORD>(colors);
      for (std::int32_t i = 0; i < colors; ++i) {
        // RGBQUAD stores blue first and PALETTEENTRY red first, so the entries are copied field by
        // field and not as a block.
        const win32::RGBQUAD& q = bmi->bmiColors[i];
        log->palPalEntry[i] = win32::PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
      }
      pic.palette = win32::CreatePalette(log);
      if (pic.palette && dc) {
        // The palette has to be in the context before CreateDIBitmap, which matches the image's
        // colours against the palette selected there.
        previous = win32::SelectPalette(dc, pic.palette, win32::FALSE);
        win32::RealizePalette(dc);
      }
    }
    pic.data = win32::CreateDIBitmap(dc, &bmi->bmiHeader, win32::CBM_INIT, b.data + pixelsAt, bmi,
                                     win32::DIB_RGB_COLORS);
    // Gives the port its own palette back. The picture's palette must also be out of the context
    // before it can be deleted, here on failure or later in KillPicture.
    if (previous) win32::SelectPalette(dc, previous, win32::FALSE);
    if (!pic.data) {
      if (pic.palette) win32::DeleteObject(pic.palette);
      return nullptr;
    }
    pic.kind = kPictureBitmap;
    pic.picFrame = Rect{0, 0, header.biWidth, static_cast<std::int32_t>(height)};
  } else {
    // The metafile made here is a separate object that the picture owns; the resource bytes stay
    // with the module.
    win32::HMETAFILE metafile = win32::SetMetaFileBitsEx(b.size, b.data);
    if (!metafile) return nullptr;
    FrameWalk walk;
    win32::EnumMetaFile(dc, metafile, FrameRecord, reinterpret_cast<win32::LPARAM>(&walk));
    pic.kind = kPictureMetafile;
    pic.data = metafile;
    pic.picFrame = walk.frame;
  }
  // The frame is kept with its top-left at (0, 0).
  pic.picFrame.right -= pic.picFrame.left;
  // A frame of -10, -5, 90, 45 becomes 0, 0, 100, 50. Right and bottom are adjusted before left
  // and top are cleared, since they need the old values.
  pic.picFrame.bottom -= pic.picFrame.top;
  pic.picFrame.left = 0;
  pic.picFrame.top = 0;
  Handle h = NewHandle(sizeof(Picture));
  // Nothing else refers to the GDI objects yet, so they have to be released here or they would
  // leak.
  if (!h) {
    if (pic.kind == kPictureMetafile)
      win32::DeleteMetaFile(static_cast<win32::HMETAFILE>(pic.data));
    else
      win32::DeleteObject(static_cast<win32::HBITMAP>(pic.data));
    if (pic.palette) win32::DeleteObject(pic.palette);
    return nullptr;
  }
  // A plain byte copy: the bitmap or metafile and the palette now belong to the Handle, and
  // KillPicture releases them.
  std::memcpy(*h, &pic, sizeof pic);
  return reinterpret_cast<PicHandle>(h);
}

// Deletes the GDI objects before the Handle, because pic refers to the Handle's own memory. The
// caller's pointer is not cleared and must not be used again.
void KillPicture(PicHandle picture) {
  if (!picture || !*picture) return;
  Picture& pic = **picture;
  if (pic.data) {
    if (pic.kind == kPictureMetafile)
      win32::DeleteMetaFile(static_cast<win32::HMETAFILE>(pic.data));
    else
      win32::DeleteObject(static_cast<win32::HBITMAP>(pic.data));
  }
  // The palette belongs to the picture too.
  if (pic.palette) win32::DeleteObject(pic.palette);
  DisposeHandle(reinterpret_cast<Handle>(picture));
}

// Answers the same 100 by 100 rectangle whatever the template is.
Rect* GetTemplateBounds(Rect* out, const void*) {
  *out = Rect{0, 0, 100, 100};
  return out;
}

void SetTemplateBounds(const void*, const Rect*) {}

// Opens nothing and gives reference 0 for any name, so CloseResFile has nothing to release.
std::int16_t OpenResFile(const unsigned char*) { return 0; }

void CloseResFile(std::int16_t) {}

void BitClr(void* bits, std::int32_t bit) {
  if (!bits || bit < 0) return;
  // Bit 10 is in byte 10 >> 3 = 1 with the mask 0x80 >> 2 = 0x20, so that byte is ANDed with 0xDF.
  // The length of bits is not known here; the caller must keep bit within it.
  static_cast<unsigned char*>(bits)[bit >> 3] &= static_cast<unsigned char>(~(0x80u >> (bit & 7)));
}

std::int32_t BitmapInfoColorCount(const win32::BITMAPINFOHEADER* header) {
  // A stated count wins over the depth and is capped at 256: 300 gives 256. The comparison is
  // unsigned and comes before the cast, so a huge count cannot turn negative.
  if (header->biClrUsed) return static_cast<std::int32_t>(header->biClrUsed > 256 ? 256 : header->biClrUsed);
  switch (header->biBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

// Writes the most significant byte first, so 0x444C4F47 gives "DLOG". out must hold five bytes,
// the last for the terminating zero.
char* FourCharToString(ResType code, char* out) {
  out[0] = static_cast<char>(code >> 24);
  out[1] = static_cast<char>(code >> 16);
  out[2] = static_cast<char>(code >> 8);
  out[3] = static_cast<char>(code);
  out[4] = 0;
  return out;
}

// out needs the length byte's value plus one, at most 256 bytes. The two buffers must not overlap,
// so a string cannot be converted in place.
void CopyPascalToC(char* out, const unsigned char* pascal) {
  std::memcpy(out, pascal + 1, pascal[0]);
  out[pascal[0]] = 0;
}

void SecondsToDate(std::time_t seconds, DateTimeRec* date) {
  *date = DateTimeRec{};
  std::tm t;
  if (!localtime_r(&seconds, &t)) return;
  // tm counts years from 1900, months from 0 and weekdays from Sunday as 0: tm_year 124, tm_mon 0
  // and tm_wday 0 become 2024, 1 and 1.
  date->year = static_cast<std::int16_t>(t.tm_year + 1900);
  date->month = static_cast<std::int16_t>(t.tm_mon + 1);
  date->day = static_cast<std::int16_t>(t.tm_mday);
  date->hour = static_cast<std::int16_t>(t.tm_hour);
  date->minute = static_cast<std::int16_t>(t.tm_min);
  date->second = static_cast<std::int16_t>(t.tm_sec);
  date->dayOfWeek = static_cast<std::int16_t>(t.tm_wday + 1);
}
