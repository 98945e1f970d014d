// Playback of Windows Metafile Format images: the records the program's pictures use.
// Every size and count in a record is checked against the record before it is used.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/win32/gdi/private.h"

namespace win32::gdi {

namespace {

// Counted in 16-bit words, as are all sizes and positions in this code; the first record starts
// right after the header.
constexpr std::size_t kHeaderWords = 9;

// Raised by 4 before use, so the first handle is 0x40000004. The range starts far above the one
// used for GDI object handles.
std::uintptr_t gNextMetafile = 0x40000000;

// Owns the word arrays, each cut to end at its end record. A pointer from FindMetafile is good
// only until that entry is erased.
std::unordered_map<std::uintptr_t, std::vector<WORD>>& Metafiles() {
  static std::unordered_map<std::uintptr_t, std::vector<WORD>> table;
  return table;
}

std::vector<WORD>* FindMetafile(HMETAFILE h) {
  auto& t = Metafiles();
  auto it = t.find(reinterpret_cast<std::uintptr_t>(h));
  return it == t.end() ? nullptr : &it->second;
}

// Joins two words, low word first, so the size can be read from any word position.
DWORD RecordWords(const WORD* p) { return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 16); }

// Words of the records from the header to the end record, or 0 when the image is malformed.
std::size_t ValidLength(const WORD* words, std::size_t count) {
  // Keeps the header reads below inside the array.
  if (count < kHeaderWords) return 0;
  WORD type = words[0], headerSize = words[1];
  if ((type != 1 && type != 2) || headerSize != kHeaderWords) return 0;
  std::size_t pos = kHeaderWords;
  while (pos + 3 <= count) {
    DWORD size = RecordWords(words + pos);
    // A size below 3 could not hold its own size and function words, and a size of 0 would loop
    // for ever. Comparing with count - pos avoids adding a large size to pos, which could wrap.
    if (size < 3 || size > count - pos) return 0;
    WORD function = words[pos + 2];
    pos += size;
    // The end record is included: a header followed by a bare 3-word end record gives 9 + 3 = 12.
    // Running out of words without meeting one makes the image malformed.
    if (function == META_EOF) return pos;
  }
  return 0;
}

// Parameters of one record, read with bounds checks.
class Params {
 public:
  // The parameters start after three words, two for the size and one for the function. The object
  // only points into the record, so the record must outlive it.
  explicit Params(const METARECORD* r) : base_(reinterpret_cast<const WORD*>(r) + 3) {
    DWORD size = r->rdSize;
    // Guards the subtraction, which would wrap to a huge count for a size below 3.
    count_ = size >= 3 ? size - 3 : 0;
  }
  bool Has(std::size_t n) const { return n <= count_; }
  std::size_t Count() const { return count_; }
  // Reads past the end give 0, so a missed length check yields a wrong value but not a stray read.
  WORD W(std::size_t i) const { return i < count_ ? base_[i] : 0; }
  int S(std::size_t i) const { return static_cast<SHORT>(W(i)); }
  DWORD D(std::size_t i) const { return static_cast<DWORD>(W(i)) | (static_cast<DWORD>(W(i + 1)) << 16); }
  // Does no bounds check, unlike W, S and D; call Has for the whole range first.
  const std::uint8_t* Bytes(std::size_t word) const { return reinterpret_cast<const std::uint8_t*>(base_ + word); }

 private:
  const WORD* base_;
  std::size_t count_;
};

// Takes ownership of the object. It goes into the first empty slot because later records name
// objects by index: after slot 0 of a full table is deleted, the next created object becomes
// number 0 again. With no table or no room it is deleted, so nothing leaks.
bool AddToTable(HANDLETABLE* table, UINT count, HGDIOBJ object) {
  if (!object) return false;
  for (UINT i = 0; table && i < count; ++i) {
    if (!table->objectHandle[i]) {
      table->objectHandle[i] = object;
      return true;
    }
  }
  DeleteObject(object);
  return false;
}

// An index outside the table and an empty slot both give null.
HGDIOBJ TableEntry(HANDLETABLE* table, UINT count, std::size_t index) {
  return table && index < count ? table->objectHandle[index] : nullptr;
}

// Each point takes two words, x then y. The caller must have checked 2 * n words from first, or
// the missing coordinates come back as 0.
std::vector<POINT> ReadPoints(const Params& p, std::size_t first, std::size_t n) {
  std::vector<POINT> pts(n);
  for (std::size_t i = 0; i < n; ++i) pts[i] = POINT{p.S(first + 2 * i), p.S(first + 2 * i + 1)};
  return pts;
}

// Builds the region by joining one rectangle for each left/right pair of each scan. The caller
// owns the result. A record cut short after its fixed part gives the region made from its complete
// scans.
HRGN ReadRegion(const Params& p) {
  // nextInChain, objectType, objectCount (2 words), regionSize, scanCount, maxScan, bounding box.
  if (!p.Has(11)) return nullptr;
  std::size_t scans = p.W(5);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  // The fixed part takes words 0 to 10, so the first scan starts at word 11.
  std::size_t pos = 11;
  for (std::size_t s = 0; s < scans; ++s) {
    if (!p.Has(pos + 3)) break;
    std::size_t values = p.W(pos);
    int top = p.S(pos + 1), bottom = p.S(pos + 2);
    // Checks the edge values and the closing word after them before any value is read.
    if (!p.Has(pos + 3 + values + 1)) break;
    // Values come in left/right pairs, and an odd one left over is ignored. A scan with 4 values
    // makes two rectangles sharing its top and bottom.
    for (std::size_t k = 0; k + 1 < values; k += 2) {
      HRGN piece = CreateRectRgn(p.S(pos + 3 + k), top, p.S(pos + 4 + k), bottom);
      CombineRgn(rgn, rgn, piece, RGN_OR);
      DeleteObject(piece);
    }
    // Steps over count, top, bottom, the values and the closing word: with 4 values that is 8
    // words, from 11 to 19.
    pos += 3 + values + 1;
  }
  return rgn;
}

}  // namespace

}  // namespace win32::gdi

namespace win32 {

using namespace gdi;

// Copies the data, so the caller may free its buffer afterwards. The records are walked once here,
// which lets playback step by their sizes.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
  if (!data || size < kHeaderWords * 2) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // An odd last byte is dropped.
  std::vector<WORD> words(size / 2);
  std::memcpy(words.data(), data, words.size() * 2);
  std::size_t length = ValidLength(words.data(), words.size());
  if (!length) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // Anything after the end record is thrown away, so GetMetaFileBitsEx may report fewer bytes than
  // were passed in.
  words.resize(length);
  gNextMetafile += 4;
  Metafiles().emplace(gNextMetafile, std::move(words));
  return reinterpret_cast<HMETAFILE>(gNextMetafile);
}

// With no buffer it returns the size needed. A buffer that is too small gets nothing rather than a
// part of the image.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data) {
  std::vector<WORD>* m = FindMetafile(metafile);
  if (!m) return 0;
  UINT bytes = static_cast<UINT>(m->size() * 2);
  if (!data) return bytes;
  if (size < bytes) return 0;
  std::memcpy(data, m->data(), bytes);
  return bytes;
}

BOOL DeleteMetaFile(HMETAFILE metafile) { return Metafiles().erase(reinterpret_cast<std::uintptr_t>(metafile)) ? TRUE : FALSE; }

// Hands the records to the callback in order until it returns 0 or the end record is reached; the
// end record itself is not passed on. Stopping early makes the result FALSE, but the objects are
// still cleaned up.
BOOL EnumMetaFile(HDC hdc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data) {
  std::vector<WORD>* m = FindMetafile(metafile);
  if (!m || !proc || !FindDC(hdc)) return FALSE;
  std::vector<WORD> words = *m;  // the callback may write into the records it is given
  UINT objects = words[5];  // mtNoObjects
  // At least one slot is made, so the table pointer is usable for an image that declares no
  // objects.
  std::vector<HGDIOBJ> handles(std::max<UINT>(objects, 1), nullptr);
  auto* table = reinterpret_cast<HANDLETABLE*>(handles.data());
  BOOL result = TRUE;
  std::size_t pos = kHeaderWords;
  while (pos + 3 <= words.size()) {
    auto* record = reinterpret_cast<METARECORD*>(words.data() + pos);
    // Read before the callback runs, so a callback that changes the record's size does not alter
    // the step to the next one.
    DWORD size = record->rdSize;
    if (record->rdFunction == META_EOF) break;
    if (!proc(hdc, table, record, static_cast<int>(objects), data)) {
      result = FALSE;
      break;
    }
    pos += size;
  }
  // Objects the image made go with it.
  for (HGDIOBJ h : handles)
    if (h) DeleteObject(h);
  return result;
}

BOOL PlayMetaFile(HDC hdc, HMETAFILE metafile) {
  return EnumMetaFile(
      hdc, metafile,
      [](HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM) -> int {
        PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
        // The result of each record is ignored, so one that is unsupported or malformed does not
        // stop the rest of the picture.
        return 1;
      },
      0);
}

// Lengths are checked before parameters are used, and a record that is too short returns FALSE.
// Arguments are stored last first: for a rectangle, word 0 is the bottom and word 3 the left edge.
BOOL PlayMetaFileRecord(HDC hdc, HANDLETABLE* table, METARECORD* record, UINT objects) {
  if (!record || !FindDC(hdc)) return FALSE;
  const Params p(record);
  auto need = [&p](std::size_t n) { return p.Has(n); };
  switch (record->rdFunction) {
    // Accepted without doing anything.
    case META_EOF:
    case META_ESCAPE:
    case META_SETRELABS:
      return TRUE;
    case META_SAVEDC: return SaveDC(hdc) != 0;
    case META_RESTOREDC: return need(1) && RestoreDC(hdc, p.S(0));
    case META_REALIZEPALETTE: RealizePalette(hdc); return TRUE;
    case META_SETBKMODE: return need(1) && SetBkMode(hdc, p.S(0)) != 0;
    case META_SETMAPMODE: return need(1) && SetMapMode(hdc, p.S(0)) != 0;
    case META_SETROP2: return need(1) && SetROP2(hdc, p.S(0)) != 0;
    case META_SETPOLYFILLMODE: return need(1) && SetPolyFillMode(hdc, p.S(0)) != 0;
    case META_SETSTRETCHBLTMODE: return need(1) && SetStretchBltMode(hdc, p.S(0)) != 0;
    case META_SETTEXTALIGN: return need(1) && SetTextAlign(hdc, p.W(0)) != GDI_ERROR;
    case META_SETBKCOLOR: return need(2) && SetBkColor(hdc, p.D(0)) != CLR_INVALID;
    case META_SETTEXTCOLOR: return need(2) && SetTextColor(hdc, p.D(0)) != CLR_INVALID;
    case META_SETWINDOWORG: return need(2) && SetWindowOrgEx(hdc, p.S(1), p.S(0), nullptr);
    case META_SETWINDOWEXT: return need(2) && SetWindowExtEx(hdc, p.S(1), p.S(0), nullptr);
    case META_SETVIEWPORTORG: return need(2) && SetViewportOrgEx(hdc, p.S(1), p.S(0), nullptr);
    case META_SETVIEWPORTEXT: return need(2) && SetViewportExtEx(hdc, p.S(1), p.S(0), nullptr);
    case META_OFFSETWINDOWORG: return need(2) && OffsetWindowOrgEx(hdc, p.S(1), p.S(0), nullptr);
    case META_OFFSETVIEWPORTORG: return need(2) && OffsetViewportOrgEx(hdc, p.S(1), p.S(0), nullptr);
    case META_MOVETO: return need(2) && MoveToEx(hdc, p.S(1), p.S(0), nullptr);
    case META_LINETO: return need(2) && LineTo(hdc, p.S(1), p.S(0));
    case META_RECTANGLE: return need(4) && Rectangle(hdc, p.S(3), p.S(2), p.S(1), p.S(0));
    case META_ELLIPSE: return need(4) && Ellipse(hdc, p.S(3), p.S(2), p.S(1), p.S(0));
    case META_ROUNDRECT: return need(6) && RoundRect(hdc, p.S(5), p.S(4), p.S(3), p.S(2), p.S(1), p.S(0));
    case META_INTERSECTCLIPRECT: return need(4) && IntersectClipRect(hdc, p.S(3), p.S(2), p.S(1), p.S(0)) != ERROR;
    // The colour fills words 0 and 1, which puts y at word 2 and x at word 3. META_PATBLT holds
    // its raster code in the same place.
    case META_SETPIXEL: return need(4) && SetPixel(hdc, p.S(3), p.S(2), p.D(0)) != CLR_INVALID;
    case META_PATBLT: return need(6) && PatBlt(hdc, p.S(5), p.S(4), p.S(3), p.S(2), p.D(0));
    case META_POLYGON:
    case META_POLYLINE: {
      if (!need(1)) return FALSE;
      std::size_t n = p.W(0);
      if (!need(1 + 2 * n)) return FALSE;
      std::vector<POINT> pts = ReadPoints(p, 1, n);
      return record->rdFunction == META_POLYGON ? Polygon(hdc, pts.data(), static_cast<int>(n))
                                                : Polyline(hdc, pts.data(), static_cast<int>(n));
    }
    case META_POLYPOLYGON: {
      if (!need(1)) return FALSE;
      std::size_t polys = p.W(0);
      if (!need(1 + polys)) return FALSE;
      std::vector<INT> counts(polys);
      std::size_t total = 0;
      for (std::size_t i = 0; i < polys; ++i) total += counts[i] = p.W(1 + i);
      // The points start after the count list. Two polygons of 3 and 4 points need 1 + 2 + 2 * 7 =
      // 17 words, with the first point at word 3.
      if (!need(1 + polys + 2 * total) || polys == 0) return FALSE;
      std::vector<POINT> pts = ReadPoints(p, 1 + polys, total);
      return PolyPolygon(hdc, pts.data(), counts.data(), static_cast<int>(polys));
    }
    case META_TEXTOUT: {
      if (!need(1)) return FALSE;
      std::size_t n = p.W(0);
      // The text is padded to whole words. Five characters take 3 words, 1 to 3, so y is at word 4
      // and x at word 5.
      std::size_t words = (n + 1) / 2;
      if (!need(1 + words + 2)) return FALSE;
      const char* text = reinterpret_cast<const char*>(p.Bytes(1));
      return TextOutA(hdc, p.S(2 + words), p.S(1 + words), text, static_cast<int>(n));
    }
    case META_SELECTOBJECT: {
      if (!need(1)) return FALSE;
      HGDIOBJ obj = TableEntry(table, objects, p.W(0));
      if (!obj) return FALSE;
      // Regions share this record with the other objects, but they set the clip and are judged by
      // SelectClipRgn's result code.
      if (GetObjectType(obj) == OBJ_REGION) return SelectClipRgn(hdc, obj) != ERROR;
      return SelectObject(hdc, obj) != nullptr;
    }
    case META_SELECTPALETTE: {
      if (!need(1)) return FALSE;
      HGDIOBJ obj = TableEntry(table, objects, p.W(0));
      return obj && SelectPalette(hdc, obj, FALSE) != nullptr;
    }
    case META_SELECTCLIPREGION: {
      if (!need(1)) return FALSE;
      // An empty entry is passed on as a null region instead of failing, unlike in
      // META_SELECTOBJECT.
      return SelectClipRgn(hdc, TableEntry(table, objects, p.W(0))) != ERROR;
    }
    case META_DELETEOBJECT: {
      if (!need(1) || !table || p.W(0) >= objects) return FALSE;
      HGDIOBJ& slot = table->objectHandle[p.W(0)];
      if (!slot) return FALSE;
      DeleteObject(slot);
      // Clearing the slot frees the index for the next created object and keeps the clean-up at
      // the end of playback from deleting the handle again.
      slot = nullptr;
      return TRUE;
    }
    case META_CREATEPENINDIRECT: {
      if (!need(5)) return FALSE;
      // The width is stored as a point, so word 2, its y part, is skipped and the colour starts at
      // word 3.
      return AddToTable(table, objects, CreatePen(p.S(0), p.S(1), p.D(3)));
    }
    case META_CREATEBRUSHINDIRECT: {
      if (!need(3)) return FALSE;
      WORD style = p.W(0);
      // Styles other than BS_NULL become a solid brush in the record's colour. No style that reads
      // lbHatch as a handle or pointer reaches CreateBrushIndirect from here.
      LOGBRUSH lb{style == BS_NULL ? BS_NULL : BS_SOLID, p.D(1), 0};
      return AddToTable(table, objects, CreateBrushIndirect(&lb));
    }
    case META_CREATEFONTINDIRECT: {
      if (!need(9)) return FALSE;
      LOGFONTA lf{};
      lf.lfHeight = p.S(0);
      lf.lfWidth = p.S(1);
      lf.lfEscapement = p.S(2);
      lf.lfOrientation = p.S(3);
      lf.lfWeight = p.S(4);
      // The eight byte-sized fields fill words 5 to 8, which is why 9 words are required and the
      // face name starts at word 9.
      const std::uint8_t* b = p.Bytes(5);
      lf.lfItalic = b[0];
      lf.lfUnderline = b[1];
      lf.lfStrikeOut = b[2];
      lf.lfCharSet = b[3];
      lf.lfOutPrecision = b[4];
      lf.lfClipPrecision = b[5];
      lf.lfQuality = b[6];
      lf.lfPitchAndFamily = b[7];
      // Copies at most LF_FACESIZE - 1 bytes into the zeroed structure, so the name stays
      // terminated. A record of exactly 9 words leaves it empty.
      std::size_t faceBytes = std::min<std::size_t>((p.Count() - 9) * 2, LF_FACESIZE - 1);
      std::memcpy(lf.lfFaceName, p.Bytes(9), faceBytes);
      return AddToTable(table, objects, CreateFontIndirectA(&lf));
    }
    case META_CREATEPALETTE: {
      if (!need(2)) return FALSE;
      std::size_t n = p.W(1);
      if (n == 0 || !need(2 + 2 * n)) return FALSE;
      // LOGPALETTE already contains one entry, so the buffer has room for one more than n.
      std::vector<std::uint8_t> buf(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
      auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
      lp->palVersion = 0x300;
      lp->palNumEntries = static_cast<WORD>(n);
      std::memcpy(lp->palPalEntry, p.Bytes(2), n * sizeof(PALETTEENTRY));
      return AddToTable(table, objects, CreatePalette(lp));
    }
    case META_CREATEREGION: return AddToTable(table, objects, ReadRegion(p));
    case META_FILLREGION: {
      if (!need(2)) return FALSE;
      return FillRgn(hdc, TableEntry(table, objects, p.W(0)), TableEntry(table, objects, p.W(1)));
    }
    case META_FRAMEREGION: {
      if (!need(4)) return FALSE;
      return FrameRgn(hdc, TableEntry(table, objects, p.W(0)), TableEntry(table, objects, p.W(1)), p.S(3), p.S(2));
    }
    case META_PAINTREGION: return need(1) && PaintRgn(hdc, TableEntry(table, objects, p.W(0)));
    case META_INVERTREGION: return need(1) && InvertRgn(hdc, TableEntry(table, objects, p.W(0)));
    default: return FALSE;
  }
}

}  // namespace win32
