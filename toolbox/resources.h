// Resource Manager: the application's resources by four-character type and
// 16-bit id, numbered string lists, patterns, icons, cursors and pictures, all
// answered from the program's own resources.
//
// Ids: 0 means resource 32766; any other id is used as id & 0x7fff.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/win32/gdi.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

constexpr OSErr resNotFound = -192;

// The platform id a Macintosh id is looked up as.
constexpr win32::WORD MapResourceId(std::int16_t id) {
  return id == 0 ? win32::WORD{32766} : static_cast<win32::WORD>(static_cast<std::uint16_t>(id) & 0x7fff);
}

// By type:
//   'ALRT', 'DLOG'  the dialog resource itself (its HRSRC, not a Handle)
//   'CURS'          a loaded cursor (HCURSOR)
//   'ICON'          the "KELVQICON" resource itself (an IconHandle)
//   'MENU'          a loaded menu (HMENU)
//   'STR#'          the string-table entry with the id (unmasked) as a zero-terminated
//                   string in a layer buffer, overwritten by the next call
//   'cicn'          a loaded bitmap (HBITMAP)
//   'FOND'          none
//   any other       a copy of the custom resource of that name in a new Handle
// None when the resource is missing.
Handle GetResource(ResType type, std::int16_t id);
// A copy of the custom resource's bytes in a new Handle and its size; either output may
// be null. 0, or resNotFound.
OSErr LoadResourceCopy(ResType type, std::int16_t id, Handle* data, std::int32_t* size);
std::int16_t CountResources(ResType type);
// The index-th (1-based) resource of the type in id order: loaded as by GetResource for
// cursors, bitmaps, menus and 'STR#', a copy in a Handle for everything else.
Handle GetIndResource(ResType type, std::int16_t index);

// String `index` of "STRING" list `listId` as a length-prefixed string (out holds 256
// bytes); index 0 or below gives the first. Empty when the list is missing or shorter.
void GetIndString(unsigned char* out, std::int16_t listId, std::int16_t index);
// List 0 only: the "PATTERN" resource whose id is the index; all zero otherwise.
void GetIndPattern(Pattern* out, std::int16_t listId, std::int16_t index);

// An icon is the "KELVQICON" resource itself, not a copy.
using IconHandle = win32::HRSRC;
IconHandle GetIcon(std::int16_t id);
// Draws the icon into the rectangle (local coordinates) on the current port's device
// context: black pixels in the foreground colour, white in the background colour of a
// 2-colour icon, its transparent pixels in the background colour.
void PlotIcon(const Rect* rect, IconHandle icon);

// 0: the program's arrow (32766); 1: the system's I-beam; 2 and 3: the program's cross
// (15000); 4: the system's wait cursor; any other: the program's cursor id & 0x7fff.
win32::HCURSOR GetCursor(std::int16_t id);

// A picture from the "METAFILE" resource, or null.
PicHandle GetPicture(std::int16_t id);
void KillPicture(PicHandle picture);

// Templates carry no bounds the layer reads.
Rect* GetTemplateBounds(Rect* out, const void* dialogTemplate);
void SetTemplateBounds(const void* dialogTemplate, const Rect* bounds);

// Files have no resources of their own: lookups always answer the program's.
std::int16_t OpenResFile(const unsigned char* fileName);
void CloseResFile(std::int16_t reference);

// Bit 0 is the most significant bit of the first byte.
void BitClr(void* bits, std::int32_t bit);
std::int32_t BitmapInfoColorCount(const win32::BITMAPINFOHEADER* header);
char* FourCharToString(ResType code, char* out);
void CopyPascalToC(char* out, const unsigned char* pascal);

struct DateTimeRec {
  std::int16_t year;
  std::int16_t month;      // 1 to 12
  std::int16_t day;
  std::int16_t hour;
  std::int16_t minute;
  std::int16_t second;
  std::int16_t dayOfWeek;  // 1 Sunday to 7
};
// Calendar seconds in local time; all zero when the time cannot be converted.
void SecondsToDate(std::time_t seconds, DateTimeRec* date);
