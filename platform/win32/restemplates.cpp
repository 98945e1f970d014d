/*
 * Decodes binary resources (dialogs, menus, accelerators, icons, cursors, version data and string
 * lists) into plain structures. Each parser wraps the bytes in a Reader and takes the fields in
 * stored order, so the order of the reads is the file layout. A failed read yields zero or an
 * empty value and makes later reads fail too, which lets a parser read a run of fields and check
 * once. When a parser answers false its output may be partly filled and must not be used.
 */
#include "platform/win32/restemplates.h"

#include "platform/win32/styles.h"

namespace win32 {
namespace {

// Bounds-checked little-endian reading; a failed read leaves the reader failed.
class Reader {
 public:
  // Null data counts as empty, so the first read fails instead of touching the pointer.
  Reader(const void* data, std::size_t size) : p_(static_cast<const BYTE*>(data)), size_(data ? size : 0) {}

  bool ok() const { return ok_; }
  std::size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
  std::size_t pos() const { return pos_; }
  // Whether a count just read is one the rest of the data can hold, each entry taking at least
  // `minBytes`; counts the data cannot hold are damage, refused before anything is sized by them.
  bool Holds(long count, std::size_t minBytes) const {
    // Dividing avoids the overflow that multiplying could bring. With 59 bytes left and 20 per
    // entry, 59 / 20 = 2, so a count of 3 is refused.
    return ok_ && count >= 0 && static_cast<std::size_t>(count) <= remaining() / minBytes;
  }

  BYTE U8() { return Need(1) ? p_[pos_++] : 0; }
  WORD U16() {
    const BYTE* b = Bytes(2);
    return b ? static_cast<WORD>(b[0] | (b[1] << 8)) : 0;
  }
  WORD U16BigEndian() {
    const BYTE* b = Bytes(2);
    return b ? static_cast<WORD>((b[0] << 8) | b[1]) : 0;
  }
  SHORT I16() { return static_cast<SHORT>(U16()); }
  DWORD U32() {
    const BYTE* b = Bytes(4);
    return b ? static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
                   (static_cast<DWORD>(b[3]) << 24)
             : 0;
  }
  LONG I32() { return static_cast<LONG>(U32()); }

  // A zero-terminated string.
  std::string Sz() {
    // Data that ends before the zero leaves the reader failed, and the characters read so far are
    // still returned, so callers have to check ok().
    std::string s;
    while (ok_) {
      BYTE c = U8();
      if (!ok_ || c == 0) break;
      s.push_back(static_cast<char>(c));
    }
    return s;
  }
  // A length byte, then the characters.
  std::string Pascal() {
    BYTE n = U8();
    const BYTE* b = Bytes(n);
    return b ? std::string(reinterpret_cast<const char*>(b), n) : std::string();
  }
  // Returns a pointer into the caller's data, valid only as long as that data. A request for 0
  // bytes on a good reader succeeds, which ReadIconImage relies on.
  const BYTE* Bytes(std::size_t n) {
    if (!Need(n)) return nullptr;
    const BYTE* b = p_ + pos_;
    pos_ += n;
    return b;
  }

 private:
  bool Need(std::size_t n) {
    // pos_ never passes size_, so the subtraction cannot wrap; adding n to pos_ instead could.
    if (ok_ && size_ - pos_ >= n) return true;
    ok_ = false;
    return false;
  }

  const BYTE* p_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Pop-ups nest; deeper nesting than this is a damaged template.
constexpr int kMaxMenuDepth = 16;

bool ReadMenuItems(Reader& r, std::vector<MenuTemplateItem>& items, int depth) {
  // The top level is depth 0. The limit keeps nested data from using up the stack through
  // recursion.
  if (depth > kMaxMenuDepth) return false;
  WORD count = r.U16();
  // The smallest item has 5 bytes: two for the flags, two for the id and the zero of an empty
  // text.
  if (!r.Holds(count, 5)) return false;
  items.resize(count);
  for (MenuTemplateItem& item : items) {
    item.flags = r.U16();
    item.id = r.U16();
    item.text = r.Sz();
    if (!r.ok()) return false;
    // The entries of a pop-up follow its text directly, before the next item of this level.
    if ((item.flags & MF_POPUP) && !ReadMenuItems(r, item.items, depth + 1)) return false;
  }
  return true;
}

// Rows are padded to whole 4-byte units: 10 pixels of 4 bits are 40 bits, (40 + 31) / 32 = 2
// units, so 8 bytes.
std::size_t RowBytes(int width, int bits) { return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4; }

bool ReadIconImage(Reader& r, IconImage& out) {
  DWORD headerSize = r.U32();
  LONG width = r.I32();
  LONG storedHeight = r.I32();
  WORD planes = r.U16();
  WORD bits = r.U16();
  DWORD compression = r.U32();
  r.U32();  // image size
  r.I32();  // resolution
  r.I32();
  DWORD used = r.U32();
  r.U32();  // important colours
  if (!r.ok() || headerSize < 40 || planes != 1 || compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8) return false;
  // The stored height covers the image and the mask, so it is even and up to twice 256. These
  // limits also keep the size products below small.
  if (width <= 0 || width > 256 || storedHeight <= 0 || storedHeight > 512 || storedHeight % 2 != 0) return false;
  // Skips what a longer header has beyond the 40 bytes read above.
  if (!r.Bytes(headerSize - 40)) return false;
  DWORD maxColors = 1u << bits;
  // Zero means a full table, 16 colours at 4 bits.
  DWORD colors = used ? used : maxColors;
  if (colors > maxColors) return false;

  out.width = width;
  out.height = storedHeight / 2;
  out.bitCount = bits;
  out.colors.clear();
  for (DWORD i = 0; i < colors; ++i) {
    // Stored as blue, green, red and a spare byte. Separate declarators are evaluated from left to
    // right, which keeps the reads in order.
    BYTE b = r.U8(), g = r.U8(), red = r.U8();
    r.U8();
    out.colors.push_back(RGB(red, g, b));
  }
  std::size_t colorRow = RowBytes(out.width, bits);
  std::size_t maskRow = RowBytes(out.width, 1);
  const BYTE* color = r.Bytes(colorRow * out.height);
  const BYTE* mask = r.Bytes(maskRow * out.height);
  if (!r.ok() || color == nullptr || mask == nullptr) return false;

  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  out.mask.assign(out.pixels.size(), 0);
  for (int y = 0; y < out.height; ++y) {
    // Rows are stored from the bottom up.
    const BYTE* crow = color + colorRow * (out.height - 1 - y);
    const BYTE* mrow = mask + maskRow * (out.height - 1 - y);
    for (int x = 0; x < out.width; ++x) {
      std::size_t bitPos = static_cast<std::size_t>(x) * bits;
      BYTE byte = crow[bitPos / 8];
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bitPos 12: byte 1,
      // shift 8 - 4 - 4 = 0, so the low half.
      BYTE index = static_cast<BYTE>((byte >> (8 - bits - bitPos % 8)) & ((1 << bits) - 1));
      // A table may be shorter than the bit depth allows. With 10 colours at 4 bits, index 12
      // would point past its end.
      if (index >= colors) return false;
      out.pixels[static_cast<std::size_t>(y) * out.width + x] = index;
      out.mask[static_cast<std::size_t>(y) * out.width + x] = (mrow[x / 8] >> (7 - x % 8)) & 1;
    }
  }
  return true;
}

}  // namespace

bool ParseDialogTemplate(const void* data, std::size_t size, DialogTemplate& out) {
  Reader r(data, size);
  if (r.U16() != kTemplateVersion) return false;
  WORD count = r.U16();
  out.style = r.U32();
  out.exStyle = r.U32();
  out.x = r.I16();
  out.y = r.I16();
  out.cx = r.I16();
  out.cy = r.I16();
  out.pointSize = r.U16();
  out.className = r.Sz();
  out.caption = r.Sz();
  out.fontName = r.Sz();
  // Each item takes at least 20 bytes.
  if (!r.Holds(count, 20)) return false;
  out.items.resize(count);
  for (DialogItemTemplate& item : out.items) {
    item.style = r.U32();
    item.exStyle = r.U32();
    item.x = r.I16();
    item.y = r.I16();
    item.cx = r.I16();
    item.cy = r.I16();
    item.id = r.U16();
    item.className = r.Sz();
    item.text = r.Sz();
  }
  // Items read after the data ran out hold zeros; this one check rejects them all.
  return r.ok();
}

bool ParseMenuTemplate(const void* data, std::size_t size, MenuTemplate& out) {
  Reader r(data, size);
  if (r.U16() != kTemplateVersion) return false;
  out.items.clear();
  return ReadMenuItems(r, out.items, 0) && r.ok();
}

bool ParseAcceleratorTable(const void* data, std::size_t size, std::vector<AcceleratorEntry>& out) {
  Reader r(data, size);
  // The count is signed, and Holds refuses a negative one before it can reach resize.
  SHORT count = r.I16();
  if (!r.Holds(count, 4)) return false;
  out.resize(count);
  for (AcceleratorEntry& e : out) {
    e.command = r.U16();
    e.key = r.U8();
    e.flags = r.U8();
  }
  return r.ok();
}

bool ParseIconImage(const void* data, std::size_t size, IconImage& out) {
  Reader r(data, size);
  return ReadIconImage(r, out);
}

bool ParseIconFile(const void* data, std::size_t size, IconImage& out) {
  Reader r(data, size);
  WORD reserved = r.U16();
  WORD type = r.U16();
  WORD count = r.U16();
  BYTE width = r.U8();
  BYTE height = r.U8();
  r.U8();  // colour count
  r.U8();  // reserved
  r.U16();  // planes
  r.U16();  // bits per pixel
  DWORD bytes = r.U32();
  DWORD offset = r.U32();
  // Type 1 is an icon. Further images in the directory are accepted but only the first is read.
  if (!r.ok() || reserved != 0 || type != 1 || count < 1) return false;
  // The offset is tested first so that size - offset cannot wrap. With size 100 and offset 90, 20
  // bytes are refused as only 10 remain.
  if (offset > size || bytes > size - offset) return false;
  if (!ParseIconImage(static_cast<const BYTE*>(data) + offset, bytes, out)) return false;
  // The directory's sizes must agree with the image (0 stands for 256).
  return (width == 0 ? 256 : width) == out.width && (height == 0 ? 256 : height) == out.height;
}

bool ParseCursorResource(const void* data, std::size_t size, CursorImage& out) {
  Reader r(data, size);
  out.hotX = r.U16();
  out.hotY = r.U16();
  // The image follows the hot spot directly, so the same reader carries on.
  if (!r.ok() || !ReadIconImage(r, out.image)) return false;
  // The hot spot has to lie inside the image: 0 to 31 for a width of 32.
  return out.hotX < out.image.width && out.hotY < out.image.height;
}

bool ParseVersionResource(const void* data, std::size_t size, VersionResource& out) {
  Reader r(data, size);
  out.major = r.U8();
  BYTE minorBug = r.U8();
  // One byte holds both numbers: 0x12 is minor 1, bug fix 2.
  out.minor = minorBug >> 4;
  out.bugFix = minorBug & 0x0F;
  out.stage = r.U8();
  out.revision = r.U8();
  // Unlike the other 16-bit values here, the region is stored high byte first.
  out.region = r.U16BigEndian();
  out.shortVersion = r.Pascal();
  out.longVersion = r.Pascal();
  return r.ok();
}

bool ParseStringList(const void* data, std::size_t size, std::vector<std::string>& out) {
  Reader r(data, size);
  SHORT count = r.I16();
  // Even an empty string takes its length byte, so the count cannot exceed the bytes left.
  if (!r.Holds(count, 1)) return false;
  out.clear();
  for (SHORT i = 0; i < count && r.ok(); ++i) out.push_back(r.Pascal());
  return r.ok();
}

}  // namespace win32
