/*
 * Swaps the numeric fields of stored records between byte orders, in place, and converts 12-byte
 * extended reals to and from doubles. Each record swap is a map of offsets, widths and counts
 * handed to a few word swaps; layouts that several records share, such as the camera, sun and
 * shader layer, have one helper each. The shader layer and the window colour table must also read
 * their own words to learn what follows them. No swap looks at gFileByteOrder: the caller decides
 * whether to swap, and a second call on the same bytes undoes the first. Only ConvertExtendedReals
 * reads that global.
 */
#include "base/byteorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/streams.h"

// The start values describe a little-endian file with 8-byte doubles and 32-bit window
// coordinates.
std::uint8_t gFileByteOrder = kLittleEndianFile;
std::int32_t gFileRealFormat = kRealFormatDouble;
std::uint8_t gFileLongCoordinates = 1;

namespace {

using Byte = std::uint8_t;

inline Byte* B(void* p) { return static_cast<Byte*>(p); }

// Reverses the bytes of one unaligned word of type U (16, 32 or 64 bits).
template <class U>
inline void SwapWord(Byte* p) {
  U v;
  // Records are packed, so a double may sit at an offset such as 2 or 18; copying through a local
  // avoids a misaligned access, which a cast pointer would make.
  std::memcpy(&v, p, sizeof v);
  if constexpr (sizeof(U) == 2) {
    v = __builtin_bswap16(v);
  } else if constexpr (sizeof(U) == 4) {
    v = __builtin_bswap32(v);
  } else {
    v = __builtin_bswap64(v);
  }
  std::memcpy(p, &v, sizeof v);
}

template <class U>
inline void SwapWords(Byte* p, std::int32_t n) {
  // A count of zero or less swaps nothing.
  for (std::int32_t i = 0; i < n; ++i) SwapWord<U>(p + sizeof(U) * static_cast<std::size_t>(i));
}

inline void Swap2(Byte* p) { SwapWord<std::uint16_t>(p); }
inline void Swap4(Byte* p) { SwapWord<std::uint32_t>(p); }
inline void Swap8(Byte* p) { SwapWord<std::uint64_t>(p); }
inline void Swap2s(Byte* p, int n) { SwapWords<std::uint16_t>(p, n); }
inline void Swap4s(Byte* p, int n) { SwapWords<std::uint32_t>(p, n); }
inline void Swap8s(Byte* p, int n) { SwapWords<std::uint64_t>(p, n); }
inline void SwapP3(Byte* p) { Swap8s(p, 3); }
inline void SwapPointField(Byte* p) { Swap4s(p, 2); }

inline std::int16_t Read16(const Byte* p) {
  std::int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// SMTH: 0: 32-bit, 4: 16-bit, 6: 16-bit, 8: 32-bit.
void SwapSmoothing(Byte* p) {
  Swap4(p);
  Swap2(p + 4);
  Swap2(p + 6);
  Swap4(p + 8);
}

// TXMP: 0, 36: 32-bit; 40: 16-bit; 42 to 78: ten 32-bit (bytes 4-35 as stored).
void SwapTextureMapping(Byte* p) {
  Swap4(p);
  Swap4(p + 36);
  Swap2(p + 40);
  Swap4s(p + 42, 10);
}

// A 16-bit word, then 32 items of 92 bytes: 2 + 32 * 92 = 2946, the stored size. Each item starts
// with an 82-byte texture mapping, hence the fields at 82, 86 and 90.
void SwapDecals(Byte* p) {
  Swap2(p);
  for (int i = 0; i < 32; ++i) {
    Byte* d = p + 2 + 92 * i;
    SwapTextureMapping(d);
    Swap4(d + 82);
    Swap4(d + 86);
    Swap2(d + 90);
  }
}

// The parameter layouts of a shader layer, chosen by its three words.
enum class ShaderLayout { kA, kB, kPlain, kUnknown };

// Four pairs of first and second word are listed. With them the third word picks kA for 0 to 2, kB
// for 3 and kPlain otherwise; the pair 7, 3 is kB whatever the third word. The second word of
// every known layout is 1, 2 or 3, which reversed reads 256, 512 or 768, so the same bytes can't
// be known in both orders.
ShaderLayout LayoutOfWords(std::int16_t first, std::int16_t second, std::int16_t third) {
  bool listed = (first == 0 && second == 1) || (first == 2 && second == 2) || (first == 3 && second == 1) ||
                (first == 5 && second == 3);
  if (listed && third >= 0 && third <= 2) return ShaderLayout::kA;
  if ((listed && third == 3) || (first == 7 && second == 3)) return ShaderLayout::kB;
  if (listed) return ShaderLayout::kPlain;
  return ShaderLayout::kUnknown;
}

void SwapCamera(Byte* p) {
  Swap8s(p, 4);
  for (int i = 0; i < 4; ++i) SwapP3(p + 32 + 24 * i);
  Swap8(p + 128);
}

void SwapAxisLine(Byte* p) {
  SwapPointField(p);
  SwapPointField(p + 8);
  for (int i = 0; i < 4; ++i) SwapP3(p + 16 + 24 * i);
}

void SwapSun(Byte* p) {
  Swap2s(p, 4);
  Swap8s(p + 8, 3);
  Swap2s(p + 32, 7);
  Swap4s(p + 110, 3);
}

}  // namespace

void SwapInt16(void* p) { Swap2(B(p)); }
void SwapInt32(void* p) { Swap4(B(p)); }
void SwapReal8(void* p) { Swap8(B(p)); }

void SwapBytes(void* p, std::int32_t n) {
  switch (n) {
    case 2:
      SwapInt16(p);
      return;
    case 4:
      SwapInt32(p);
      return;
    case 8:
      SwapReal8(p);
      return;
    default:
      break;
  }
  Byte* b = B(p);
  // Exchanges the outer pairs inwards: 12 bytes take six exchanges, and the middle byte of an odd
  // length stays.
  for (std::int32_t i = 0; i < n / 2; ++i) {
    Byte t = b[i];
    b[i] = b[n - 1 - i];
    b[n - 1 - i] = t;
  }
}

void SwapInt16Array(void* p, std::int32_t n) { Swap2s(B(p), n); }
void SwapInt32Array(void* p, std::int32_t n) { Swap4s(B(p), n); }
void SwapReal8Array(void* p, std::int32_t n) { Swap8s(B(p), n); }

void SwapPoint3(void* p) { SwapP3(B(p)); }

void SwapPointArray(void* p, std::int32_t n) {
  if (n > 0) SwapReal8Array(p, 3 * n);
}

void SwapShaderLayer(void* layer) {
  Byte* p = B(layer);
  // Decide the layout from whichever byte order makes the words a known layer,
  // so that the swap serves both directions.
  ShaderLayout layout = LayoutOfWords(Read16(p), Read16(p + 2), Read16(p + 4));
  // The words are judged before and after this swap, because either side may be the native one.
  // Stored big-endian, 0, 1, 0 reads as 0, 256, 0, which is unknown, and becomes kA after the
  // swap. Going the other way, kA is found first and kept, since the swapped words are unknown.
  Swap2s(p, 3);
  ShaderLayout swapped = LayoutOfWords(Read16(p), Read16(p + 2), Read16(p + 4));
  if (swapped != ShaderLayout::kUnknown) layout = swapped;
  Byte* block = p + 6;
  switch (layout) {
    case ShaderLayout::kA:
      Swap2(block + 64);
      Swap4s(block + 66, 3);
      Swap2s(block + 78, 6);
      Swap4s(block + 94, 126);
      break;
    case ShaderLayout::kB:
      Swap2(block + 512);
      Swap4s(block + 514, 2);
      Swap2s(block + 522, 6);
      Swap4s(block + 538, 15);
      break;
    default:
      // Plain and unknown layers are both taken as 150 32-bit values, which fill the whole
      // 600-byte block.
      Swap4s(block, 150);
      break;
  }
}

void SwapSurfaceStyle(void* style, std::int16_t withTail) {
  Byte* p = B(style);
  Swap2s(p, 2);
  Swap4(p + 36);
  for (int i = 0; i < 4; ++i) SwapShaderLayer(p + 12328 + kStoredShaderLayerSize * i);
  // The four layers end at 12328 + 4 * 606 = 14752. An image holding only the head stops there, so
  // withTail must be 0 for it or the swap runs past its end.
  if (withTail) Swap8s(p + 14752, 3);
}

void SwapFaceRecord(void* p) { Swap4s(B(p), 3); }
void SwapOutlineRecord(void* p) { Swap4s(B(p), 5); }
void SwapSegmentRecord(void* p) { Swap4s(B(p), 6); }
void SwapGroupNodeRecord(void* p) { Swap4s(B(p) + 2, 5); }
void SwapAttributeLinkRecord(void* p) { Swap4s(B(p), 3); }

void SwapAttributeValueRecord(void* p) {
  Swap4(B(p));
  Swap2(B(p) + 4);
  Swap4(B(p) + 6);
}

void SwapRoundingItemRecord(void* p) {
  Swap2(B(p));
  Swap8(B(p) + 2);
}

void SwapRoundingIndexEntry(void* p) { Swap4(B(p)); }

void SwapControlParametersRecord(void* p) {
  Swap2s(B(p), 3);
  Swap8s(B(p) + 12, 4);
}

void SwapTextDataRecord(void* p) {
  // Offsets of the text record less the 8 bytes of its two pointers.
  Byte* r = B(p) - 8;
  Swap2(r + 14);
  Swap2(r + 16);
  Swap8s(r + 18, 5);
  Swap4(r + 58);
  Swap2(r + 62);
  Swap8s(r + 70, 3);
  // Two equal groups of 28 bytes; the second ends at 122 + 28 = 150, which is byte 142 of the
  // stored image.
  for (int side : {94, 122}) {
    Swap2(r + side + 2);
    SwapP3(r + side + 4);
  }
}

void SwapStyleRunRecord(void* p) { Swap2s(B(p), 2); }

void SwapTextStyleRecord(void* p) {
  Swap2(B(p));
  Swap2(B(p) + 4);
}

void SwapSymbolInstanceRecord(void* p) {
  Byte* r = B(p);
  Swap2(r);
  SwapP3(r + 2);
  SwapP3(r + 26);
  SwapP3(r + 50);
  Swap8s(r + 74, 6);
  Swap4(r + 122);
  Swap2(r + 126);
  Swap2(r + 128);
}

void SwapUnitFormatRecord(void* p) {
  Byte* r = B(p);
  Swap8(r + 6);
  Swap2(r + 14);
  Swap2(r + 16);
  Swap8(r + 24);
}

void SwapModelingDefaultsRecord(void* p) {
  Swap8(B(p));
  Swap2s(B(p) + 8, 10);
}

void SwapCameraBlock(void* p) { SwapCamera(B(p)); }

void SwapReferencePlaneRecord(void* p) {
  Byte* r = B(p);
  Swap2(r);
  Swap8s(r + 2, 16);  // four equations of four doubles at 2, 34, 66, 98
  Swap8s(r + 130, 16);
  // Three axis lines of 112 bytes fill 258 to 593, so the next doubles start at 594.
  for (int i = 0; i < 3; ++i) SwapAxisLine(r + 258 + kStoredAxisLineSize * i);
  Swap8s(r + 594, 6);
  Swap8s(r + 642, 6);
}

void SwapAxisLineRecord(void* p) { SwapAxisLine(B(p)); }

void SwapNamedViewRecord(void* p) {
  Byte* r = B(p);
  Swap8s(r + 50, 4);
  Swap2(r + 82);
  SwapP3(r + 84);
  SwapCamera(r + 108);
  Swap2(r + 244);
  SwapP3(r + 246);
}

// Not the named view's layout: the first doubles start at 52 instead of 50, and an extra 8-byte
// value at 84 pushes the later fields back, putting the camera at 118 instead of 108.
void SwapOldViewRecord(void* p) {
  Byte* r = B(p);
  Swap8s(r + 52, 4);
  Swap8(r + 84);
  Swap2(r + 92);
  SwapP3(r + 94);
  SwapCamera(r + 118);
}

// The swapped fields end at 192; the remaining 50 bytes of the 242 stay as stored.
void SwapNamedPlaneRecord(void* p) {
  Byte* r = B(p);
  for (int i = 0; i < 6; ++i) SwapP3(r + 24 * i);
  Swap8s(r + 144, 6);
}

void SwapOldNamedPlane16Record(void* p) {
  Byte* r = B(p);
  for (int i = 0; i < 3; ++i) SwapAxisLine(r + kStoredAxisLineSize * i);
  Swap8(r + 336);
  Swap8(r + 344);
  Swap8s(r + 352, 6);
}

void SwapOldNamedPlane10Record(void* p) {
  Byte* r = B(p);
  for (int i = 0; i < 3; ++i) SwapP3(r + 24 * i);
  Swap8s(r + 72, 6);
}

void SwapLayerRecord(void* p) {
  Swap2(B(p) + 62);
  Swap2(B(p) + 64);
}

void SwapFontEntryRecord(void* p) {
  Swap2s(B(p), 4);
  Swap2(B(p) + 72);
}

void SwapFontNameEntryRecord(void* p) { Swap2(B(p)); }
void SwapShortFontNameEntryRecord(void* p) { Swap2(B(p)); }

namespace {

// Colour entries of a table whose words are native: 16 + mode, or 16 + count in
// mode 240; -1 when the words make no sense in this byte order.
int ColorEntryCount(const Byte* r) {
  std::int16_t mode = Read16(r + 2);
  std::int16_t count = Read16(r + 4);
  // This range check tells the byte orders apart: mode 4 in the wrong order reads 1024 and is
  // refused. Mode 0 reads the same both ways and gives 16 entries either way.
  if (mode < 0 || mode > 240) return -1;
  if (mode == 240) return count < 0 || count > 240 ? -1 : 16 + count;
  return 16 + mode;
}

}  // namespace

void SwapWindowColorTable(void* p) {
  Byte* r = B(p);
  int entries = ColorEntryCount(r);
  Swap2s(r, 4);
  int swapped = ColorEntryCount(r);
  if (swapped >= 0) entries = swapped;
  // An entry is three 16-bit words. The largest table, 256 entries, ends at 12 + 256 * 6 = 1548,
  // just where the last 8-byte field begins. When neither order makes sense, entries is -1 and the
  // colours stay as stored.
  if (entries > 0) Swap2s(r + 12, 3 * entries);
  Swap8(r + 1548);
}

void SwapUnderlayRecord(void* p) {
  Byte* r = B(p);
  Swap2s(r, 5);
  Swap8(r + 10);
  Swap8s(r + 18, 2);
  Swap8s(r + 38, 4);
  Swap2(r + 72);
  Swap4(r + 74);
  // The image type is compared as a number with the type codes: left as stored, an
  // older big-endian file's underlay would never be found.
  Swap4(r + 584);
}

void SwapRenderSettingsRecord(void* p) {
  Byte* r = B(p);
  Swap4(r);
  Swap2s(r + 4, 2);
  SwapSmoothing(r + 8);
  Swap2s(r + 24, 3);
  Swap4(r + 30);
  Swap4(r + 34);
  SwapShaderLayer(r + 38);
  Swap4(r + 658);
  Swap4(r + 662);
  SwapSmoothing(r + 666);
  Swap4(r + 678);
  Swap8s(r + 682, 4);
  Swap2s(r + 714, 4);
  Swap4(r + 722);
  Swap2s(r + 726, 3);
  Swap2(r + 748);
  Swap8(r + 750);
  Swap8(r + 758);
  SwapP3(r + 766);
  SwapP3(r + 790);
  Swap8s(r + 814, 3);
}

void SwapEnvironmentRecord(void* p) {
  Byte* r = B(p);
  Swap4(r);
  SwapShaderLayer(r + 4);
  SwapShaderLayer(r + 3904);
  Swap2(r + 3838);
  Swap4s(r + 4510, 6);
  // Six blocks of 538 bytes run from the end of the first shader layer, 610, to 3838, where the
  // 16-bit field swapped above lies.
  for (int i = 0; i < 6; ++i) {
    Byte* e = r + 610 + 538 * i;
    Swap2(e);
    Swap4(e + 2);
    Swap4(e + 514);
    Swap4(e + 518);
    Swap2s(e + 522, 6);
  }
}

void SwapLightRecord(void* p) {
  Byte* r = B(p);
  Swap2s(r, 2);
  Swap4(r + 36);
  Swap2(r + 40);
  Swap4s(r + 42, 4);
  Swap4s(r + 58, 3);
  Swap2s(r + 70, 2);
  Swap4s(r + 74, 2);
  SwapP3(r + 82);
  SwapP3(r + 106);
  SwapSun(r + 130);
  Swap2(r + 252);
  Swap4s(r + 254, 2);
}

void SwapSunRecord(void* p) { SwapSun(B(p)); }

// Unlike SwapSun, this layout has a 32-bit value at 32, which moves the seven words to 36, and its
// last three values lie at 306 instead of 110.
void SwapLegacySunRecord(void* p) {
  Byte* r = B(p);
  Swap2s(r, 4);
  Swap8s(r + 8, 3);
  Swap4(r + 32);
  Swap2s(r + 36, 7);
  Swap4s(r + 306, 3);
}

void SwapLibraryEntryHead(void* p) {
  Swap2(B(p));
  Swap4(B(p) + 2);
}

void SwapBlockHeader(void* p) {
  Swap2(B(p));
  Swap4s(B(p) + 2, 3);
}

void SwapDirectoryEntry(void* p) {
  Swap2s(B(p), 2);
  Swap4(B(p) + 4);
}

void SwapSmoothingValue(void* p) { SwapSmoothing(B(p)); }
void SwapTextureMappingValue(void* p) { SwapTextureMapping(B(p)); }
void SwapDecalsValue(void* p) { SwapDecals(B(p)); }

// The source holds the sign and a 15-bit exponent in bytes 0 and 1 and a 64-bit significand in
// bytes 4 to 11; bytes 2 and 3 are ignored.
void NarrowExtendedReal(const void* src, void* dst) {
  const Byte* s = static_cast<const Byte*>(src);
  std::uint64_t significand = 0;
  for (int i = 4; i < 12; ++i) significand = (significand << 8) | s[i];
  // A double doesn't store the leading 1, so the mask removes it. The low 11 bits are cut off, not
  // rounded.
  const std::uint64_t fraction = (significand >> 11) & ((std::uint64_t{1} << 52) - 1);
  std::uint64_t bits = fraction;
  // With the top bit clear, as in zero, sign and exponent stay 0, so a negative zero comes out
  // positive.
  if (significand >> 63) {
    // 15360 is the difference of the exponent biases, 16383 - 1023. For 1.0 the stored 0x3FFF
    // gives 1023. Clamping to 1 to 2046 keeps the result a normal double: a stored exponent of
    // 0x7FFF, as in an infinity, becomes a large finite number.
    std::int32_t exponent = ((s[0] & 0x7F) << 8 | s[1]) - 15360;
    if (exponent < 1) exponent = 1;
    if (exponent > 2046) exponent = 2046;
    bits |= static_cast<std::uint64_t>(s[0] & 0x80) << 56 | static_cast<std::uint64_t>(exponent) << 52;
  }
  Byte* d = static_cast<Byte*>(dst);
  for (int i = 7; i >= 0; --i) {
    d[i] = static_cast<Byte>(bits);
    bits >>= 8;
  }
}

double ExtendedValue(const void* src) {
  Byte bytes[8];
  NarrowExtendedReal(src, bytes);
  // On this machine the result is a carrier of bytes, not a number to calculate with, until
  // SwapReal8 has reversed it.
  double value;
  std::memcpy(&value, bytes, 8);
  return value;
}

void WidenToExtendedReal(const void* src, void* dst) {
  const Byte* s = static_cast<const Byte*>(src);
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | s[i];
  const std::uint32_t e = static_cast<std::uint32_t>(bits >> 52) & 0x7FF;
  const std::uint32_t head = static_cast<std::uint32_t>(bits >> 63) << 15 | ((e + 15360) & 0x7FFF);
  std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) << 11;
  // The leading 1 is explicit in the extended form, but a double with exponent field 0 has none.
  // Leaving it clear lets NarrowExtendedReal turn zero back into zero.
  if (e != 0) significand |= std::uint64_t{1} << 63;
  Byte* d = static_cast<Byte*>(dst);
  // The sign and exponent are written twice, filling bytes 2 and 3, which narrowing skips.
  d[0] = d[2] = static_cast<Byte>(head >> 8);
  d[1] = d[3] = static_cast<Byte>(head);
  for (int i = 11; i >= 4; --i) {
    d[i] = static_cast<Byte>(significand);
    significand >>= 8;
  }
}

std::int16_t ReadExtendedReals(double* dst, std::int32_t n, std::FILE* stream) {
  for (std::int32_t i = 0; i < n; ++i) {
    Byte scratch[kExtendedRealSize];
    // Cleared before each read, so that an error number found after a failure isn't left over from
    // an earlier call. Values converted before a short read stay in dst; the rest is untouched.
    errno = 0;
    if (std::fread(scratch, kExtendedRealSize, 1, stream) != 1) return StreamErrorCode(stream);
    ConvertExtendedReals(scratch, dst + i, 1);
  }
  return 0;
}

void ConvertExtendedReals(const void* src, double* dst, std::int32_t n) {
  const Byte* s = static_cast<const Byte*>(src);
  const bool little = gFileByteOrder == kLittleEndianFile;
  for (std::int32_t i = 0; i < n; ++i) {
    Byte scratch[kExtendedRealSize];
    // Works on a copy, so the reversal below leaves the source as it was.
    std::memcpy(scratch, s + static_cast<std::size_t>(i) * kExtendedRealSize, kExtendedRealSize);
    if (little) SwapBytes(scratch, kExtendedRealSize);
    // The value in big-endian order: the file's order for a big-endian file, whose record
    // swap follows; a little-endian file's is reversed here.
    double value = ExtendedValue(scratch);
    // Reversing again gives a native double. For a big-endian file dst keeps big-endian bytes, so
    // the caller must still swap them before using the values.
    if (little) SwapReal8(&value);
    dst[i] = value;
  }
}
