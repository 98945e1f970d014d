/*
 * Moves whole model objects between memory and a stream: header, topology, control records,
 * attribute store, text, rounding and symbol instance, in that order. Transfer carries the stream,
 * direction, version and index width through all the parts. Writing makes only the current layout
 * with 32-bit indices, while reading also takes older ones, chosen by version, index width, byte
 * order and real format. Older elements are first brought to the present stored shape, still in
 * the file's byte order, then swapped once. A rounding record holds an object of its own, so
 * reading and writing recurse. A record that fails to read is emptied.
 */
#include "files/objectrecords.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "base/busy.h"
#include "base/blocks.h"
#include "files/attributeswap.h"
#include "files/namedlistrecords.h"
#include "files/projectfile.h"
#include "model/attributes.h"
#include "model/journalrecords.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "model/styleruns.h"
#include "toolbox/memory.h"

namespace {

using Byte = std::uint8_t;

// Stored records whose fields lie in memory exactly as in a little-endian file
// travel as whole arrays; the assertions keep that true.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(FaceRecord) == 12 && offsetof(FaceRecord, ring) == 4 && offsetof(FaceRecord, faceWord) == 8);
static_assert(sizeof(OutlineRecord) == 20 && offsetof(OutlineRecord, face) == 16);
static_assert(sizeof(SegmentRecord) == 24 && offsetof(SegmentRecord, outline) == 20);
// Three doubles with no gap between them: the point decoders fill an array of these as one run of
// 3 * n reals starting at the first x.
static_assert(sizeof(ModelPoint) == 24 && offsetof(ModelPoint, z) == 16);
static_assert(sizeof(AttributeLink) == 12 && offsetof(AttributeLink, next) == 8);
static_assert(sizeof(TextRun) == 4 && offsetof(TextRun, style) == 2);

// A last index has to stay below this, so that the count, one more, still fits in 16 bits: 32766
// is the largest last index and gives 32767 elements.
constexpr std::int32_t kLimit16 = 32767;  // most elements of a 16-bit collection
constexpr std::int32_t kStoredTextImageSize = 150;  // text record offsets 0-149; 8-149 are stored
// The fewest bytes any object record takes (a header of eight 16-bit items).
constexpr std::int32_t kSmallestObjectRecord = 16;

// These helpers copy bytes because stored fields are often unaligned, such as the 32-bit offset at
// byte 6 of an attribute descriptor or the reals from byte 18 of the text record.
inline std::int16_t Get16(const Byte* p) {
  std::int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline std::int32_t Get32(const Byte* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline double GetF64(const Byte* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}
inline float GetF32(const Byte* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Put16(Byte* p, std::int16_t v) { std::memcpy(p, &v, 2); }
inline void Put32(Byte* p, std::int32_t v) { std::memcpy(p, &v, 4); }
inline void PutF64(Byte* p, double v) { std::memcpy(p, &v, 8); }
inline void PutF32(Byte* p, float v) { std::memcpy(p, &v, 4); }

// Any byte order other than little-endian counts as big-endian, and below any real format other
// than double counts as extended.
inline bool BigEndianFile() { return gFileByteOrder != kLittleEndianFile; }
inline bool ExtendedFile() { return gFileRealFormat != kRealFormatDouble; }
inline std::int32_t RealSize() { return ExtendedFile() ? kExtendedRealSize : 8; }

// Fields of legacy elements in the file's byte order.
inline std::int16_t F16(const Byte* p) {
  std::int16_t v = Get16(p);
  return BigEndianFile() ? static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(v))) : v;
}
inline std::int32_t F32(const Byte* p) {
  std::int32_t v = Get32(p);
  return BigEndianFile() ? static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(v))) : v;
}

void Dispose(void* p) {
  if (p) DisposePtr(static_cast<Ptr>(p));
}

// A work block freed when it goes out of scope.
class WorkBlock {
 public:
  explicit WorkBlock(std::int64_t size) {
    // A size of 0, a negative one or one past 31 bits allocates nothing. data() is then null just
    // as after a failed allocation, so callers test it only when they need at least one byte.
    if (size > 0 && size <= 0x7FFFFFFF) {
      block_ = NewPtr(static_cast<std::uint32_t>(size));
      MemError();
    }
  }
  ~WorkBlock() { Dispose(block_); }
  WorkBlock(const WorkBlock&) = delete;
  WorkBlock& operator=(const WorkBlock&) = delete;
  Byte* data() const { return reinterpret_cast<Byte*>(block_); }

 private:
  Ptr block_ = nullptr;
};

// One direction of transfer over a stream, with the record's version, index width and packing.
class Transfer {
 public:
  Transfer(StreamOperation op, std::FILE* stream, std::int16_t version, std::int16_t width, std::int16_t method)
      : op(op), stream(stream), reading(op == ReadStream), version(version), width(width), method(method) {}

  std::int16_t Raw(void* p, std::size_t size, std::size_t count) {
    return TransferItems(op, stream, p, size, count);
  }
  std::int16_t Byte8(std::uint8_t* v) { return Raw(v, 1, 1); }
  // A 16- or 32-bit integer in the file's byte order.
  template <class T>
  std::int16_t Word(T* v) {
    // Only a read swaps: a write puts out the native little-endian bytes whatever gFileByteOrder
    // says. The value is changed only after a read that succeeded.
    Byte b[sizeof(T)];
    if (!reading) std::memcpy(b, v, sizeof b);
    if (std::int16_t err = Raw(b, sizeof b, 1)) return err;
    if (reading) {
      if (BigEndianFile()) SwapBytes(b, sizeof b);
      std::memcpy(v, b, sizeof b);
    }
    return 0;
  }
  std::int16_t I16(std::int16_t* v) { return Word(v); }
  std::int16_t I32(std::int32_t* v) { return Word(v); }
  // A count or index in the index width; 16-bit values are sign-extended.
  std::int16_t Index(std::int32_t* v) {
    // Sign extension keeps -1 as the mark for none in either width: FF FF read as 16 bits becomes
    // a 32-bit -1. A write at width 2 would cut the value to its low 16 bits, but
    // WriteObjectRecord accepts only width 4.
    if (width == 4) return I32(v);
    auto s = static_cast<std::int16_t>(*v);
    if (std::int16_t err = I16(&s)) return err;
    *v = s;
    return 0;
  }
  // A real as stored (8 bytes, or 12 in files with extended reals), in the
  // file's byte order: what the record swaps expect.
  std::int16_t RealAsStored(Byte* eight) {
    // Only a read heeds the extended format; a write puts out eight bytes. The double made here is
    // still in the file's byte order, so the caller has to swap it or pass it to a record swap.
    if (reading && ExtendedFile()) {
      Byte b[kExtendedRealSize];
      if (std::int16_t err = Raw(b, kExtendedRealSize, 1)) return err;
      double d;
      ConvertExtendedReals(b, &d, 1);
      std::memcpy(eight, &d, 8);
      return 0;
    }
    return Raw(eight, 8, 1);
  }
  std::int16_t Real(double* v) {
    Byte b[8];
    if (!reading) PutF64(b, *v);
    if (std::int16_t err = RealAsStored(b)) return err;
    if (reading) {
      if (BigEndianFile()) SwapReal8(b);
      *v = GetF64(b);
    }
    return 0;
  }
  // Skips n bytes of a read.
  std::int16_t Skip(std::int64_t n) {
    // Reads and drops the bytes in steps: 600 bytes go as 256, 256 and 88. Nothing is read for n
    // of 0 or less.
    Byte scratch[256];
    while (n > 0) {
      const std::int64_t step = n < 256 ? n : 256;
      if (std::int16_t err = Raw(scratch, 1, static_cast<std::size_t>(step))) return err;
      n -= step;
    }
    return 0;
  }

  // Whether n more bytes can follow in the file being read.
  bool Fits(std::int64_t n) {
    if (n < 0) return false;
    // A negative remainder means the size cannot be told. Such a stream passes, and a short one
    // then shows up as an error of the read itself.
    const std::int64_t remaining = StreamBytesRemaining(stream);
    return remaining < 0 || n <= remaining;
  }

  // A block that must hold exactly count elements of size bytes; *data is the
  // unpacked array (little-endian only after the caller swaps a big-endian one).
  std::int16_t ReadBlock(std::int64_t count, std::int32_t size, const Byte** data) {
    std::int32_t elementSize = 0, length = 0;
    void* buffer = nullptr;
    std::int16_t err = ReadCompressedBlock(&elementSize, &length, &buffer, stream, gFileByteOrder);
    SpinBusyCursor(0);
    if (err) return err;
    // The length is compared in 64 bits, so a large count cannot wrap round to a match. The
    // element size named in the block is not looked at. Callers do not free *data, and each has
    // finished with it before it reads the next block.
    if (count < 0 || static_cast<std::int64_t>(length) != count * size) return kDamagedDataCode;
    *data = static_cast<const Byte*>(buffer);
    return 0;
  }
  std::int16_t WriteBlock(std::int32_t size, std::int64_t count, const void* data) {
    // An empty or negative count still writes a block, of length 0, because the matching reads
    // expect a block even for an empty array.
    if (count < 0) count = 0;
    const std::int64_t length = count * size;
    if (length > kMaxBlockLength) return kParameterError;
    std::int16_t err = WriteCompressedBlock(method, size, static_cast<std::int32_t>(length),
                                            length > 0 ? data : nullptr, stream);
    SpinBusyCursor(0);
    return err;
  }

  StreamOperation op;
  std::FILE* stream;
  bool reading;
  std::int16_t version;
  std::int16_t width;
  std::int16_t method;
  // How many rounding shapes enclose the record being read; ReadRoundingData raises it in a copy
  // and refuses to go deeper than kMaxNestedRecords.
  int depth = 0;
};

// The defaults describe an empty object. A field that a version does not store keeps its default
// through the read, so the later steps find no attributes, controls or text to look for.
struct StoredHeader {
  std::int32_t groupNode = -1;
  std::int32_t lastFace = -1;
  std::int32_t lastOutline = -1;
  std::int32_t lastSegment = -1;
  std::int32_t lastPoint = -1;
  std::int16_t flags = 0;
  std::int32_t ring = 0;
  std::int16_t redraw = 0;
  std::int16_t layer = 0;
  std::int32_t lastControl = -1;
  std::int32_t lastData = -1;
  std::int32_t lastLink = -1;
  std::int32_t lastValue = -1;
  std::int16_t textKind = 0;
  std::int16_t textLength = 0;
};

// A block of count elements of size bytes: when there are any, make() makes
// room for them (returning an error code) and decode(i, p) takes each one.
template <class Make, class Decode>
std::int16_t ReadElementBlock(Transfer& t, std::int32_t count, std::int32_t size, Make make, Decode decode) {
  // The block is unpacked and its length checked before make() runs, so memory is asked for only
  // when the elements are there. The block itself is read even for a count of 0.
  const Byte* data = nullptr;
  if (std::int16_t err = t.ReadBlock(count, size, &data)) return err;
  if (count <= 0) return 0;
  if (std::int16_t err = make()) return err;
  for (std::int32_t i = 0; i < count; ++i) decode(i, data + static_cast<std::size_t>(i) * size);
  return 0;
}

std::int16_t ReadRecord(Transfer& t, ObjectRecord* object);
std::int16_t WriteRecord(Transfer& t, const ObjectRecord* object);

// ---------------------------------------------------------------------------
// Header

std::int16_t TransferObjectHeader(Transfer& t, StoredHeader& h) {
  // Serves both directions, so the order of the calls below is the file format. A width other than
  // 2 or 4 is refused here, before any index is transferred.
  if (t.width != 2 && t.width != 4) return kParameterError;
  std::int16_t err = 0;
  if ((err = t.Index(&h.groupNode)) || (err = t.Index(&h.lastFace)) || (err = t.Index(&h.lastOutline)) ||
      (err = t.Index(&h.lastSegment)) || (err = t.Index(&h.lastPoint)) || (err = t.I16(&h.flags)))
    return err;
  // Up to version 50 the ring is 16 bits wide even when the indices take 32.
  if (t.version <= 50) {
    auto ring = static_cast<std::int16_t>(h.ring);
    if ((err = t.I16(&ring))) return err;
    h.ring = ring;
  } else if ((err = t.Index(&h.ring))) {
    return err;
  }
  if ((err = t.I16(&h.redraw))) return err;
  if (t.version >= 16 && (err = t.I16(&h.layer))) return err;
  if (t.version >= 19) {
    if ((err = t.Index(&h.lastControl))) return err;
    // Version 19 alone has one more word here, which must be read to stay in step with the stream.
    if (t.version == 19) {
      std::int16_t unused = 0;
      if ((err = t.I16(&unused))) return err;
    }
  }
  if (t.version >= 51) {
    // The last byte of the attribute data is stored in 32 bits whatever the index width; the two
    // other indices follow the width.
    if ((err = t.I32(&h.lastData)) || (err = t.Index(&h.lastLink)) || (err = t.Index(&h.lastValue))) return err;
  }
  return 0;
}

bool HeaderIsSound(const StoredHeader& h) {
  for (std::int32_t last : {h.lastFace, h.lastOutline, h.lastSegment, h.lastPoint, h.lastControl, h.lastData,
                            h.lastLink, h.lastValue}) {
    // -1 stands for an empty array. The largest 32-bit value is refused because the readers add 1
    // to get a count, which would overflow.
    if (last < -1 || last == 0x7FFFFFFF) return false;
  }
  // Control records have 16-bit counts, so their last index has a lower limit than the others.
  return h.lastControl < kLimit16 && h.textLength >= 0;
}

// ---------------------------------------------------------------------------
// Topology

// Each stored element is first made the record as stored (in the file's byte order),
// then the record's own swap makes it native: one swap per record, whichever layout
// the file used.
void SwapStored(FaceRecord* r) { SwapFaceRecord(r); }
void SwapStored(OutlineRecord* r) { SwapOutlineRecord(r); }
void SwapStored(SegmentRecord* r) { SwapSegmentRecord(r); }
void SwapStored(AttributeLink* r) { SwapAttributeLinkRecord(r); }

// A 16-bit field of an older layout widened into a 32-bit field, left in the file's
// byte order for the record swap that follows.
void Widen16(const Byte* p, Byte* field) {
  // The value is made native to extend its sign, then put back in the file's order: the big-endian
  // bytes FF FE are -2 and become FF FF FF FE, which the record swap later turns into a native -2.
  auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(F16(p)));
  Put32(field, static_cast<std::int32_t>(BigEndianFile() ? __builtin_bswap32(v) : v));
}

// Elements whose stored fields (widths 2 or 4, in order) fill the record's 32-bit fields
// one by one; fields the layout lacks stay 0.
template <class T, int... Widths>
void Widened(const Byte* p, std::int64_t n, T* out) {
  // At most as many widths as the record has 32-bit fields, so the loop below cannot write past
  // the image.
  static_assert(sizeof(T) % 4 == 0 && sizeof...(Widths) <= sizeof(T) / 4);
  constexpr int widths[] = {Widths...};
  for (std::int64_t i = 0; i < n; ++i) {
    // Each element is built in a zeroed image and swapped there as a whole record. Fields the
    // layout lacks are 0, which a swap leaves as it is.
    Byte image[sizeof(T)] = {};
    Byte* field = image;
    for (int w : widths) {
      if (w == 4)
        std::memcpy(field, p, 4);
      else
        Widen16(p, field);
      p += w;
      field += 4;
    }
    if (BigEndianFile()) SwapStored(reinterpret_cast<T*>(image));
    std::memcpy(&out[i], image, sizeof(T));
  }
}
// The widths of each layout must add up to the element size that is passed to ReadArray with it,
// since Widened steps through the data by them: 4 + 2 + 4 is the 10 of FacesTen, and 4 + 2 + 4 + 4
// + 4 the 18 of OutlinesEighteen.
constexpr auto FacesTwo16 = Widened<FaceRecord, 2, 2>;
constexpr auto FacesThree16 = Widened<FaceRecord, 2, 2, 2>;
constexpr auto FacesTwo32 = Widened<FaceRecord, 4, 4>;
constexpr auto FacesTen = Widened<FaceRecord, 4, 2, 4>;
constexpr auto OutlinesFive16 = Widened<OutlineRecord, 2, 2, 2, 2, 2>;
constexpr auto OutlinesEighteen = Widened<OutlineRecord, 4, 2, 4, 4, 4>;
constexpr auto SegmentsSix16 = Widened<SegmentRecord, 2, 2, 2, 2, 2, 2>;

// Records stored as they lie in memory, swapped in place in a big-endian file.
template <class T>
void SwapRecords(T* records, std::int64_t n) {
  // Points have no SwapStored overload and are swapped as one array; the other records go one at a
  // time.
  if (!BigEndianFile()) return;
  if constexpr (std::is_same_v<T, ModelPoint>)
    SwapPointArray(records, static_cast<std::int32_t>(n));
  else
    for (std::int64_t i = 0; i < n; ++i) SwapStored(&records[i]);
}
template <class T>
void Int32Records(const Byte* p, std::int64_t n, T* records) {
  std::memcpy(records, p, static_cast<std::size_t>(n) * sizeof(T));
  SwapRecords(records, n);
}
// Reals as stored (8-byte, or 12-byte extended) into doubles, in the file's byte order.
void RealsAsStored(const Byte* p, std::int64_t n, double* out) {
  // In the extended format the input advances by 12 bytes a real and the output by 8, so the two
  // sizes must not be mixed up when stepping through p.
  if (ExtendedFile()) {
    ConvertExtendedReals(p, out, static_cast<std::int32_t>(n));
  } else {
    std::memcpy(out, p, static_cast<std::size_t>(n) * 8);
  }
}
void Reals(const Byte* p, std::int64_t n, double* out) {
  RealsAsStored(p, n, out);
  if (BigEndianFile()) SwapReal8Array(out, static_cast<std::int32_t>(n));
}
void Points(const Byte* p, std::int64_t n, ModelPoint* out) {
  // Swapping waits until the reals are doubles, because the swap works on the records in memory
  // and not on the stored form.
  RealsAsStored(p, 3 * n, &out->x);
  SwapRecords(out, n);
}
// Points in a type every record reader can name; only ModelPoint's is used.
template <class T>
void PointsAsStored(const Byte* p, std::int64_t n, T* out) {
  if constexpr (std::is_same_v<T, ModelPoint>) Points(p, n, out);
}

template <class T>
using Decoder = void (*)(const Byte*, std::int64_t, T*);

// Reads the n = last + 1 elements of one array, as a block or (older files)
// as plain elements, then grows the object's array and decodes into it.
template <class T>
std::int16_t ReadArray(Transfer& t, ObjectRecord* object, std::int32_t last, std::int32_t elementSize, bool block,
                       Decoder<T> decode, std::int16_t (*grow)(ObjectRecord*, std::int32_t), T** array,
                       std::int32_t* objectLast) {
  // Widened to 64 bits before adding 1, so that neither the count nor its product with the element
  // size overflows.
  const std::int64_t n = static_cast<std::int64_t>(last) + 1;
  const Byte* data = nullptr;
  std::int16_t err = 0;
  // Elements stored as the records lie in memory are unpacked straight into the
  // grown array and swapped there.
  const bool direct =
      block && (decode == Int32Records<T> || (decode == Decoder<T>(PointsAsStored<T>) && !ExtendedFile()));
  if (direct) {
    // Both limits hold before the casts to 32 bits below; a last index of -1 gives n = 0 and
    // passes.
    if (n < 0 || n * elementSize > kMaxBlockLength) return kDamagedDataCode;
    struct Room {
      ObjectRecord* object;
      std::int16_t (*grow)(ObjectRecord*, std::int32_t);
      std::int32_t n;
      T** array;
    } room{object, grow, static_cast<std::int32_t>(n), array};
    // Called back by the block reader for the place to unpack into. The array's address is fetched
    // after growing, since growing is what sets it; null tells the reader that there was no room.
    auto make = [](void* context) -> void* {
      auto* r = static_cast<Room*>(context);
      return r->grow(r->object, r->n) ? nullptr : *r->array;
    };
    err = ReadCompressedBlockInto(static_cast<std::int32_t>(n * elementSize), make, &room, t.stream, gFileByteOrder);
    SpinBusyCursor(0);
    if (err) return err;
    // The swap runs on the object's own array. *objectLast is set only afterwards, so the count
    // does not take in elements whose read failed.
    if (n > 0) SwapRecords(*array, n);
    *objectLast = last;
    return 0;
  }
  WorkBlock plain(block ? 0 : n * elementSize);
  if (block) {
    err = t.ReadBlock(n, elementSize, &data);
  } else if (n > 0) {
    // A count that the file cannot hold is reported as damage. Only for one that could be there
    // does a missing work block count as lack of memory.
    if (!t.Fits(n * elementSize)) return kDamagedDataCode;
    if (!plain.data()) return kReadMemoryCode;
    err = t.Raw(plain.data(), static_cast<std::size_t>(elementSize), static_cast<std::size_t>(n));
    SpinBusyCursor(0);
    data = plain.data();
  }
  if (err) return err;
  if (n > 0) {
    // *array is read after grow has made the room, so the decoder gets the grown array's address
    // and not an earlier one.
    if (grow(object, static_cast<std::int32_t>(n))) return kReadMemoryCode;
    decode(data, n, *array);
  }
  *objectLast = last;
  return 0;
}

std::int16_t ReadTopologyArrays(Transfer& t, ObjectRecord* o, const StoredHeader& h) {
  // From version 28 each array is a packed block; before that its elements lie plainly in the
  // stream and an empty array takes no bytes.
  const bool block = t.version >= 28;
  const bool wide = t.width == 4;
  std::int16_t err = 0;
  // Faces
  if (!wide) {
    // Narrow faces have two 16-bit fields before version 30 and three from then on. Wide faces go
    // from 8 bytes to 10 at version 30, with a 16-bit middle field, and to the full 12 after
    // version 50.
    err = t.version < 30 ? ReadArray<FaceRecord>(t, o, h.lastFace, 4, block, FacesTwo16, GrowObjectFacesToFill,
                                                 &o->faces, &o->lastFace)
                         : ReadArray<FaceRecord>(t, o, h.lastFace, 6, block, FacesThree16, GrowObjectFacesToFill,
                                                 &o->faces, &o->lastFace);
  } else if (t.version < 30) {
    err = ReadArray<FaceRecord>(t, o, h.lastFace, 8, block, FacesTwo32, GrowObjectFacesToFill, &o->faces, &o->lastFace);
  } else if (t.version <= 50) {
    err = ReadArray<FaceRecord>(t, o, h.lastFace, 10, block, FacesTen, GrowObjectFacesToFill, &o->faces, &o->lastFace);
  } else {
    err = ReadArray<FaceRecord>(t, o, h.lastFace, 12, block, Int32Records<FaceRecord>, GrowObjectFacesToFill, &o->faces,
                                &o->lastFace);
  }
  if (err) return err;
  // Outlines
  if (!wide) {
    // Narrow outlines and segments have one layout in every version, unlike faces.
    err = ReadArray<OutlineRecord>(t, o, h.lastOutline, 10, block, OutlinesFive16, GrowObjectOutlinesToFill,
                                   &o->outlines, &o->lastOutline);
  } else if (t.version >= 28 && t.version <= 50) {
    // Only versions 28 to 50 keep the second field of a wide outline in 16 bits. Earlier and later
    // wide files hold the full 20 bytes, which need no widening.
    err = ReadArray<OutlineRecord>(t, o, h.lastOutline, 18, block, OutlinesEighteen, GrowObjectOutlinesToFill,
                                   &o->outlines, &o->lastOutline);
  } else {
    err = ReadArray<OutlineRecord>(t, o, h.lastOutline, 20, block, Int32Records<OutlineRecord>,
                                   GrowObjectOutlinesToFill, &o->outlines, &o->lastOutline);
  }
  if (err) return err;
  // Segments
  if (!wide) {
    err = ReadArray<SegmentRecord>(t, o, h.lastSegment, 12, block, SegmentsSix16, GrowObjectSegmentsToFill,
                                   &o->segments, &o->lastSegment);
  } else {
    err = ReadArray<SegmentRecord>(t, o, h.lastSegment, 24, block, Int32Records<SegmentRecord>,
                                   GrowObjectSegmentsToFill, &o->segments, &o->lastSegment);
  }
  if (err) return err;
  // Points
  return ReadArray<ModelPoint>(t, o, h.lastPoint, 3 * RealSize(), block, PointsAsStored<ModelPoint>, GrowObjectPoints,
                               &o->points, &o->lastPoint);
}

// One of a control record's four arrays: a 16-bit last index and its values.
template <class T>
std::int16_t ReadControlArray(Transfer& t, ControlRecord* r, std::int16_t* recordLast, T** array,
                              std::int16_t (*grow)(ControlRecord*, std::int16_t), std::int32_t reals) {
  // The index is read into a local, and the record keeps -1 until its values are decoded, so a
  // failure part way leaves the array marked as empty.
  std::int16_t last = -1;
  *recordLast = -1;
  if (std::int16_t err = t.I16(&last)) return err;
  if (last < -1 || last >= kLimit16) return kDamagedDataCode;
  // An empty control array stores no block after its index, unlike the object's own arrays from
  // version 28 on; WriteControlArray leaves it out in the same way.
  if (last < 0) return 0;
  const std::int64_t n = last + 1;
  // reals is 1 for knots and weights and 3 for points, so an element takes 8 or 24 bytes, or 12 or
  // 36 with extended reals.
  const std::int32_t elementSize = reals * RealSize();
  const Byte* data = nullptr;
  WorkBlock plain(t.version < 28 ? n * elementSize : 0);
  if (t.version >= 28) {
    if (std::int16_t err = t.ReadBlock(n, elementSize, &data)) return err;
  } else {
    if (!t.Fits(n * elementSize)) return kDamagedDataCode;
    if (!plain.data()) return kReadMemoryCode;
    if (std::int16_t err = t.Raw(plain.data(), static_cast<std::size_t>(elementSize), static_cast<std::size_t>(n)))
      return err;
    data = plain.data();
  }
  if (grow(r, static_cast<std::int16_t>(n))) return kReadMemoryCode;
  // Both branches are compiled for each T, so the casts are needed even in the branch that is not
  // taken.
  if (reals == 3)
    Points(data, n, reinterpret_cast<ModelPoint*>(*array));
  else
    Reals(data, n * reals, reinterpret_cast<double*>(*array));
  *recordLast = last;
  return 0;
}

template <class T>
std::int16_t WriteControlArray(Transfer& t, std::int16_t last, const T* array, std::int32_t reals) {
  // A missing array goes out as last index -1, whatever index the record holds.
  if (!array) last = -1;
  if (std::int16_t err = t.I16(&last)) return err;
  if (last < 0) return 0;
  return t.WriteBlock(8 * reals, last + 1, array);
}

std::int16_t TransferControlRecord(Transfer& t, ControlRecord* r) {
  std::int16_t err = 0;
  if ((err = t.I16(&r->curveType)) || (err = t.I16(&r->degree)) || (err = t.I16(&r->pointCount))) return err;
  if (t.reading) {
    // The order knots, weights, control points, curve points is the file's and must be the same in
    // the writing branch below.
    if ((err = ReadControlArray(t, r, &r->lastKnot, &r->knots, GrowControlKnots, 1)) ||
        (err = ReadControlArray(t, r, &r->lastWeight, &r->weights, GrowControlWeights, 1)) ||
        (err = ReadControlArray(t, r, &r->lastControlPoint, &r->controlPoints, GrowControlPoints, 3)) ||
        (err = ReadControlArray(t, r, &r->lastCurvePoint, &r->curvePoints, GrowControlAuxPoints, 3)))
      return err;
  } else {
    if ((err = WriteControlArray(t, r->lastKnot, r->knots, 1)) ||
        (err = WriteControlArray(t, r->lastWeight, r->weights, 1)) ||
        (err = WriteControlArray(t, r->lastControlPoint, r->controlPoints, 3)) ||
        (err = WriteControlArray(t, r->lastCurvePoint, r->curvePoints, 3)))
      return err;
  }
  if ((err = t.I16(&r->meshWord))) return err;
  // Files before version 21 have a word here that is read and dropped, so that closedFlag is taken
  // from the right place.
  if (t.version < 21) {
    std::int16_t unused = 0;
    if ((err = t.I16(&unused))) return err;
  }
  if ((err = t.I16(&r->closedFlag))) return err;
  if (t.version == 21) {
    Byte two[2] = {0, 0};
    if ((err = t.Raw(two, 1, 2))) return err;
    std::memcpy(&r->smoothInterval, two, 2);
  }
  if (t.version >= 22) return t.Real(&r->smoothInterval);
  return 0;
}

// Offsets: three 16-bit words at 0 to 5, six single bytes at 6 to 11, four reals from 12.
// DecodeControlParameters mirrors them, and a change to one needs the same change to the other.
void EncodeControlParameters(const ControlParameters& p, Byte* b) {
  std::memset(b, 0, kStoredControlParametersSize);
  Put16(b, p.curveOption1);
  Put16(b + 2, p.meshOption1);
  Put16(b + 4, p.meshOption2);
  b[6] = p.curveOption2;
  b[7] = p.curveOption3;
  b[8] = p.packedMeshOptions;
  b[9] = p.combinedMeshOptions;
  b[10] = p.meshOption3;
  b[11] = p.spare;
  PutF64(b + 12, p.meshValue1);
  PutF64(b + 20, p.meshValue2);
  PutF64(b + 28, p.curveValue);
  PutF64(b + 36, p.meshValue3);
}

// Takes native values: a big-endian image has to go through SwapControlParametersRecord first.
void DecodeControlParameters(const Byte* b, ControlParameters* p) {
  p->curveOption1 = Get16(b);
  p->meshOption1 = Get16(b + 2);
  p->meshOption2 = Get16(b + 4);
  p->curveOption2 = b[6];
  p->curveOption3 = b[7];
  p->packedMeshOptions = b[8];
  p->combinedMeshOptions = b[9];
  p->meshOption3 = b[10];
  p->spare = b[11];
  p->meshValue1 = GetF64(b + 12);
  p->meshValue2 = GetF64(b + 20);
  p->curveValue = GetF64(b + 28);
  p->meshValue3 = GetF64(b + 36);
}

std::int16_t TransferControlParameters(Transfer& t, ObjectRecord* o) {
  std::uint8_t present = 1;
  // From version 73 a byte tells whether the parameters follow. Older files have no such byte and
  // count as holding them, hence the starting value of 1.
  if (t.version >= 73) {
    if (!t.reading) present = o->controlParameters ? 1 : 0;
    if (std::int16_t err = t.Byte8(&present)) return err;
  }
  if (!present) return 0;
  Byte b[kStoredControlParametersSize];
  if (!t.reading) {
    // The pointer is not null here: at version 73 and later the present byte has been tested, and
    // before it the caller tests the pointer.
    EncodeControlParameters(*o->controlParameters, b);
    return t.Raw(b, kStoredControlParametersSize, 1);
  }
  if (NewControlParameters(o)) return kReadMemoryCode;
  std::int16_t err = 0;
  if (t.version < 21) {
    // An order that cannot be read consistently: consumed, the defaults kept.
    Byte skip[8];
    double real = 0;
    if ((err = t.Raw(skip, 1, 8)) || (err = t.Real(&real)) || (err = t.Real(&real))) return err;
    return 0;
  }
  // Cleared because the extended form does not fill every byte: its twelfth byte is dropped, which
  // leaves spare at 0.
  std::memset(b, 0, sizeof b);
  if (!ExtendedFile()) {
    if ((err = t.Raw(b, kStoredControlParametersSize, 1))) return err;
  } else {
    Byte dropped = 0;
    // Read in pieces because the reals are 12 bytes long in the file and 8 in the image: three
    // words, five bytes, one dropped byte, then four reals.
    if ((err = t.Raw(b, 2, 3)) || (err = t.Raw(b + 6, 1, 5)) || (err = t.Raw(&dropped, 1, 1))) return err;
    for (int i = 0; i < 4; ++i)
      if ((err = t.RealAsStored(b + 12 + 8 * i))) return err;
  }
  if (BigEndianFile()) SwapControlParametersRecord(b);
  DecodeControlParameters(b, o->controlParameters);
  return 0;
}

std::int16_t TransferObjectTopology(Transfer& t, ObjectRecord* o, const StoredHeader& h) {
  std::int16_t err = 0;
  std::int32_t lastControl = h.lastControl;
  if (t.reading) {
    if ((err = ReadTopologyArrays(t, o, h))) return err;
    if (t.version >= 19 && lastControl >= 0) {
      const std::int64_t n = static_cast<std::int64_t>(lastControl) + 1;
      // Each control record takes at least its seven 16-bit fields.
      if (!t.Fits(n * 14)) return kDamagedDataCode;
      if (GrowControlRecords(o, static_cast<std::int32_t>(n))) return kReadMemoryCode;
      // Set before the records are filled, unlike the last indices of the arrays above, which
      // follow their data.
      o->lastControl = lastControl;
    }
  } else {
    // On a write the object is WriteRecord's copy, whose last indices are already -1 for arrays
    // that are missing.
    lastControl = o->lastControl;
    if ((err = t.WriteBlock(12, o->lastFace + 1, o->faces)) ||
        (err = t.WriteBlock(20, o->lastOutline + 1, o->outlines)) ||
        (err = t.WriteBlock(24, o->lastSegment + 1, o->segments)) ||
        (err = t.WriteBlock(24, o->lastPoint + 1, o->points)))
      return err;
  }
  for (std::int32_t i = 0; i <= lastControl && o->controls; ++i)
    if ((err = TransferControlRecord(t, &o->controls[i]))) return err;
  // The parameters belong to objects with at least two control records: a last index of 0, one
  // record, has none. Reading and writing share this test, and changing it for one alone would put
  // the two out of step.
  if (lastControl > 0 && (t.reading || o->controlParameters || t.version >= 73))
    return TransferControlParameters(t, o);
  return 0;
}

// ---------------------------------------------------------------------------
// Attribute store

std::int16_t WriteAttributeStore(Transfer& t, const AttributeStore* store) {
  // Counts come from the arrays that exist. WriteRecord puts -1 in the header for a missing one by
  // the same rule, so header and blocks agree.
  const std::int32_t links = store->links ? store->lastLink + 1 : 0;
  const std::int32_t values = store->values ? store->lastValue + 1 : 0;
  const std::int32_t bytes = store->data ? store->lastData + 1 : 0;
  std::int16_t err = t.WriteBlock(kStoredAttributeLinkSize, links, store->links);
  if (err) return err;
  // Stored descriptors are packed, with fields at bytes 0, 4 and 6, so they are encoded one by one
  // instead of being written from memory.
  WorkBlock encoded(static_cast<std::int64_t>(values) * kStoredAttributeValueSize);
  if (values > 0 && !encoded.data()) return memFullErr;
  for (std::int32_t i = 0; i < values; ++i) {
    Byte* p = encoded.data() + static_cast<std::size_t>(i) * kStoredAttributeValueSize;
    Put32(p, store->values[i].refCount);
    Put16(p + 4, store->values[i].tagPosition);
    Put32(p + 6, store->values[i].offset);
  }
  if ((err = t.WriteBlock(kStoredAttributeValueSize, values, encoded.data()))) return err;
  return t.WriteBlock(1, bytes, store->data);
}

std::int16_t ReadAttributeStore(Transfer& t, AttributeStore* store, std::int32_t links, std::int32_t values,
                                std::int32_t bytes) {
  if (links < 0 || values < 0 || bytes < 0) return kDamagedDataCode;
  // The store may already hold entries, and the new ones go behind them. These counts are taken
  // before the last indices move, since the shifts at the end need them.
  const std::int32_t oldLinks = store->lastLink + 1;
  const std::int32_t oldValues = store->lastValue + 1;
  const std::int32_t oldBytes = store->lastData + 1;
  const bool wide = t.width == 4;
  const Byte* data = nullptr;
  std::int16_t err = 0;

  // Ring links: descriptor index and the two link indices.
  err = ReadElementBlock(
      t, links, wide ? 12 : 6, [&]() -> std::int16_t { return GrowAttributeLinks(store, links) ? kReadMemoryCode : 0; },
      [&](std::int32_t i, const Byte* p) {
        AttributeLink* link = &store->links[oldLinks + i];
        if (wide) {
          Widened<AttributeLink, 4, 4, 4>(p, 1, link);
        } else {
          // In the narrow form the third word serves as both link fields; the second is not used.
          const Byte narrow[6] = {p[0], p[1], p[4], p[5], p[4], p[5]};
          Widened<AttributeLink, 2, 2, 2>(narrow, 1, link);
        }
      });
  if (err) return err;
  store->lastLink = oldLinks + links - 1;
  // Value descriptors.
  err = ReadElementBlock(
      t, values, wide ? 10 : 8,
      [&]() -> std::int16_t { return GrowAttributeValues(store, values) ? kReadMemoryCode : 0; },
      [&](std::int32_t i, const Byte* p) {
        // The stored descriptor; the narrow form's 16-bit count widened into it.
        Byte stored[kStoredAttributeValueSize];
        if (wide) {
          std::memcpy(stored, p, kStoredAttributeValueSize);
        } else {
          // The narrow descriptor has 8 bytes, a 16-bit count, the tag position and a 32-bit
          // offset. Only the count is widened; the other six bytes move up by two to make the
          // 10-byte form.
          Widen16(p, stored);
          std::memcpy(stored + 4, p + 2, 6);
        }
        if (BigEndianFile()) SwapAttributeValueRecord(stored);
        store->values[oldValues + i] = AttributeValue{Get32(stored), Get16(stored + 4), Get32(stored + 6)};
      });
  if (err) return err;
  store->lastValue = oldValues + values - 1;
  // Byte pool.
  if ((err = t.ReadBlock(bytes, 1, &data))) return err;
  if (bytes > 0) {
    if (GrowAttributeData(store, bytes)) return kReadMemoryCode;
    std::memcpy(store->data + oldBytes, data, static_cast<std::size_t>(bytes));
    store->lastData = oldBytes + bytes - 1;
  }
  // The appended entries point among themselves: move them past the old ones.
  // Removed links keep their -1.
  for (std::int32_t i = 0; i < values; ++i) store->values[oldValues + i].offset += oldBytes;
  for (std::int32_t i = 0; i < links; ++i) {
    AttributeLink& link = store->links[oldLinks + i];
    // With 2 values and 3 links already there, a stored link with value 0 and next 1 comes to
    // point at value 2 and link 4.
    if (link.value >= 0) link.value += oldValues;
    if (link.previous >= 0) link.previous += oldLinks;
    if (link.next >= 0) link.next += oldLinks;
  }
  // Comes last, when the descriptors are native, their offsets moved and the bytes in the pool; it
  // covers only the appended values, as the older ones are native already.
  if (BigEndianFile()) SwapAttributeValues(store, oldValues, values);
  return 0;
}

// ---------------------------------------------------------------------------
// Text

void EncodeRoundingSide(const TextRoundingSide& s, Byte* p) {
  // A side takes 28 bytes: style, a zero byte, the edge count, then three reals from byte 4. The
  // two sides start at 94 and 122 and so end exactly at the image's 150 bytes.
  p[0] = s.style;
  p[1] = 0;
  Put16(p + 2, s.edges);
  PutF64(p + 4, s.radius);
  PutF64(p + 12, s.offset);
  PutF64(p + 20, s.extra);
}

// The Solid Text Options dialog gives a style 0 to 2, 2 to 2000 edges and finite sizes
// of no less than 0: anything else is a damaged record, and takes what a new text has
// (Normal, 4 edges, sizes 4), since a rebuild of the text would round with it.
void DecodeRoundingSide(const Byte* p, TextRoundingSide* s) {
  s->style = p[0] <= 2 ? p[0] : 0;
  s->edges = Get16(p + 2);
  if (s->edges < 2 || s->edges > 2000) s->edges = 4;
  s->radius = GetF64(p + 4);
  s->offset = GetF64(p + 12);
  s->extra = GetF64(p + 20);
  // The test is negated as a whole, so a value that is no number fails it as well and becomes 4.
  for (double* v : {&s->radius, &s->offset})
    if (!(std::isfinite(*v) && *v >= 0)) *v = 4.0;
  // extra only has to be finite; a negative value is kept.
  if (!std::isfinite(s->extra)) s->extra = 4.0;
}

// The text record at its record offsets (0-7 the pointers, not stored).
void EncodeTextImage(const TextObjectRecord& r, Byte* image) {
  // Clears bytes 0 to 7 too, the place of the pointers, though writing starts at byte 8.
  std::memset(image, 0, kStoredTextImageSize);
  image[8] = r.displayFlags;
  image[9] = r.kind;
  image[10] = r.fontKind;
  image[11] = r.justification;
  image[12] = r.verticalAlignment;
  image[13] = r.heightBase;
  Put16(image + 14, r.baseCharacter);
  Put16(image + 16, r.fontIndex);
  PutF64(image + 18, r.height);
  PutF64(image + 26, r.widthPercentage);
  PutF64(image + 34, r.depth);
  PutF64(image + 42, r.stringAngle);
  PutF64(image + 50, r.leadingPercentage);
  PutF32(image + 58, r.curveResolution);
  Put16(image + 62, r.characterCount);
  image[64] = r.objectType;
  image[65] = r.standing;
  image[66] = r.depthAlignment;
  image[67] = r.adjusted;
  image[68] = r.smoothing;
  image[69] = r.adjustRounding;
  PutF64(image + 70, r.characterAngle);
  PutF64(image + 78, r.inclineAngle);
  PutF64(image + 86, r.smoothingInterval);
  EncodeRoundingSide(r.frontRounding, image + 94);
  EncodeRoundingSide(r.backRounding, image + 122);
}

void DecodeTextImage(const Byte* image, TextObjectRecord* r) {
  // Takes native values, so the image must have been through SwapTextDataRecord in a big-endian
  // file. The range checks on the way would otherwise judge swapped numbers.
  r->displayFlags = image[8];
  r->kind = image[9];
  r->fontKind = image[10];
  r->justification = image[11];
  r->verticalAlignment = image[12];
  r->heightBase = image[13];
  r->baseCharacter = Get16(image + 14);
  r->fontIndex = Get16(image + 16);
  r->height = GetF64(image + 18);
  r->widthPercentage = GetF64(image + 26);
  r->depth = GetF64(image + 34);
  // A depth that is no number would put none into the solid; plain text keeps -1 there
  // until it is measured.
  if (!std::isfinite(r->depth)) r->depth = (r->kind & 63) <= 1 ? -1.0 : 6.0;
  r->stringAngle = GetF64(image + 42);
  r->leadingPercentage = GetF64(image + 50);
  // The range test that follows is negated, so that a value that is no number takes the default of
  // 12 too.
  r->curveResolution = GetF32(image + 58);
  // The editor gives 4 to 32; anything else is a damaged record and takes the default.
  if (!(r->curveResolution >= 4 && r->curveResolution <= 32)) r->curveResolution = 12.0f;
  r->characterCount = Get16(image + 62);
  r->objectType = image[64];
  r->standing = image[65];
  r->depthAlignment = image[66];
  r->adjusted = image[67];
  r->smoothing = image[68];
  r->adjustRounding = image[69];
  r->characterAngle = GetF64(image + 70);
  r->inclineAngle = GetF64(image + 78);
  r->smoothingInterval = GetF64(image + 86);
  DecodeRoundingSide(image + 94, &r->frontRounding);
  DecodeRoundingSide(image + 122, &r->backRounding);
}

// A rounding side with extended reals: a byte, a dropped byte, a 16-bit field, three reals.
std::int16_t ReadExtendedRoundingSide(Transfer& t, Byte* side) {
  // The dropped byte leaves side[1] at the 0 that the caller's cleared image gave it.
  std::int16_t err = 0;
  Byte dropped = 0;
  if ((err = t.Raw(side, 1, 1)) || (err = t.Raw(&dropped, 1, 1)) || (err = t.Raw(side + 2, 2, 1))) return err;
  for (int i = 0; i < 3; ++i)
    if ((err = t.RealAsStored(side + 4 + 8 * i))) return err;
  return 0;
}

// The 142 stored bytes into the image, in the file's byte order.
std::int16_t ReadTextImage(Transfer& t, Byte* image) {
  std::int16_t err = 0;
  if (t.version >= 37) {
    // With 8-byte reals the stored bytes lie just as in the image and are read in one go. Extended
    // reals shrink from 12 bytes to 8, so that form is read piece by piece at the image's offsets.
    if (!ExtendedFile()) return t.Raw(image + 8, kStoredTextDataSize, 1);
    if ((err = t.Raw(image + 8, 1, 6)) || (err = t.Raw(image + 14, 2, 1)) || (err = t.Raw(image + 16, 2, 1)))
      return err;
    for (int offset : {18, 26, 34, 42, 50})
      if ((err = t.RealAsStored(image + offset))) return err;
    if ((err = t.Raw(image + 58, 4, 1)) || (err = t.Raw(image + 62, 2, 1)) || (err = t.Raw(image + 64, 1, 6)))
      return err;
    for (int offset : {70, 78, 86})
      if ((err = t.RealAsStored(image + offset))) return err;
    if ((err = ReadExtendedRoundingSide(t, image + 94)) || (err = ReadExtendedRoundingSide(t, image + 122)))
      return err;
    return 0;
  }
  // The older order of the same fields.
  static constexpr int kOldBytes[11] = {64, 9, 10, 65, 11, 12, 66, 13, 67, 68, 69};
  // Image offsets in the order the old file has the reals: the depth at 34 comes before the width
  // percentage at 26, and the leading percentage at 50 only after the two angles at 70 and 78.
  static constexpr int kOldReals[8] = {18, 34, 26, 42, 70, 78, 50, 86};
  // Twelve bytes are read and eleven are used; the last is dropped.
  Byte bytes[12];
  if ((err = t.Raw(bytes, 1, 12))) return err;
  for (int i = 0; i < 11; ++i) image[kOldBytes[i]] = bytes[i];
  if ((err = t.Raw(image + 14, 2, 1)) || (err = t.Raw(image + 16, 2, 1))) return err;
  for (int offset : kOldReals)
    if ((err = t.RealAsStored(image + offset))) return err;
  if ((err = t.Raw(image + 58, 4, 1))) return err;
  if (ExtendedFile()) {
    if ((err = ReadExtendedRoundingSide(t, image + 94)) || (err = ReadExtendedRoundingSide(t, image + 122)))
      return err;
  } else if ((err = t.Raw(image + 94, 28, 1)) || (err = t.Raw(image + 122, 28, 1))) {
    return err;
  }
  // In the old order the character count comes last, after both rounding sides.
  if ((err = t.Raw(image + 62, 2, 1))) return err;
  // The old order has no display flags, so they are made from the low six bits of the kind: kinds
  // 0 and 1 give 2, all others 0.
  image[8] = (image[9] & 0x3F) < 2 ? 2 : 0;
  return 0;
}

template <class T>
T* NewArray(std::int32_t count) {
  // Null means either that nothing was asked for or that memory ran out, so callers check the
  // count as well. The elements are not initialised.
  if (count <= 0) return nullptr;
  auto* p = reinterpret_cast<T*>(NewPtr(static_cast<std::uint32_t>(count * sizeof(T))));
  MemError();
  return p;
}

// Reads one framed table of an older style record into a handle of its own.
std::int16_t ReadOldStyleTable(Transfer& t, std::int32_t least, char*** table, std::int32_t* length) {
  if (std::int16_t err = t.I32(length)) return err;
  // least makes sure that the caller can read the table's head or all its styles without a further
  // test. As it is 0 or more, it also refuses a negative length.
  if (*length < least || !t.Fits(*length)) return kDamagedDataCode;
  if (*length == 0) return 0;
  *table = NewHandle(static_cast<std::uint32_t>(*length));
  if (!*table) {
    MemError();
    return kReadMemoryCode;
  }
  return t.Raw(**table, 1, static_cast<std::size_t>(*length));
}

// The head of an older run table: run count, style count, 8 bytes of no meaning, a 32-bit
// value, 4 more bytes of no meaning. Its runs are laid out as today's style runs.
constexpr std::int32_t kOldRunTableHead = 20;
void SwapOldRunTableHead(Byte* p) {
  SwapInt16Array(p, 2);
  SwapInt32(p + 12);
}
// An older style: count, height, ascent, font number, a face byte and an unused byte, size,
// then three colour components.
constexpr std::int32_t kOldTextStyleSize = 18;
// The four words at 0 to 7 and the four at 10 to 17 are swapped; the face byte at 8 and the unused
// byte at 9 lie between them and are left alone.
void SwapOldTextStyle(Byte* p) {
  SwapInt16Array(p, 4);
  SwapInt16Array(p + 10, 4);
}

// An older style record: run and style tables framed by 32-bit lengths, then three blocks
// of no further use. The tables are converted and the old record freed on every road.
std::int16_t ReadOldTextStyle(Transfer& t, TextObjectRecord* text) {
  // Cleared, so that the handles of tables not read yet are null when Release runs on an early
  // return.
  auto* old = reinterpret_cast<OldTextStyleRecord*>(NewPtrClear(sizeof(OldTextStyleRecord)));
  if (!old) {
    MemError();
    return kReadMemoryCode;
  }
  struct Release {
    OldTextStyleRecord* record;
    ~Release() { DisposeTextStyleHandles(record); }
  } release{old};

  std::int16_t err = 0;
  std::int32_t length = 0;
  // Each table as stored, swapped once.
  if ((err = ReadOldStyleTable(t, kOldRunTableHead, &old->runTable, &length))) return err;
  Byte* runBytes = reinterpret_cast<Byte*>(*old->runTable);
  if (BigEndianFile()) SwapOldRunTableHead(runBytes);
  // The first word holds one less than the number of runs: 2 stands for three runs, and -1 would
  // give none, which is refused. The second word is the number of styles itself.
  const std::int32_t runCount = Get16(runBytes) + 1;
  const std::int32_t styleCount = Get16(runBytes + 2);
  if (runCount < 1 || runCount > kLimit16 || styleCount < 0 ||
      kOldRunTableHead + kStoredStyleRunSize * runCount > length)
    return kDamagedDataCode;
  if (BigEndianFile())
    for (std::int32_t i = 0; i < runCount; ++i)
      SwapStyleRunRecord(runBytes + kOldRunTableHead + kStoredStyleRunSize * i);

  // The style table may be longer than its styles need but not shorter, so each style read below
  // lies inside it.
  if ((err = ReadOldStyleTable(t, kOldTextStyleSize * styleCount, &old->styleTable, &length))) return err;
  Byte* styleBytes = old->styleTable ? reinterpret_cast<Byte*>(*old->styleTable) : nullptr;
  if (BigEndianFile())
    for (std::int32_t i = 0; i < styleCount; ++i) SwapOldTextStyle(styleBytes + kOldTextStyleSize * i);
  for (int i = 0; i < 3; ++i) {
    // The three blocks are passed over by their lengths. A negative length fails the Fits test, as
    // does one that runs past the end.
    if ((err = t.I32(&length))) return err;
    if (!t.Fits(length)) return kDamagedDataCode;
    if ((err = t.Skip(length))) return err;
  }

  // The runs, and the font number, face and size of each style.
  NewTextStyleRuns(&text->styleRuns);
  TextStyleRuns* runs = text->styleRuns;
  if (!runs) return memFullErr;
  runs->runs = NewArray<TextRun>(runCount);
  runs->styles = NewArray<TextStyleEntry>(styleCount);
  // A style count of 0 gives a null array without being a failure; the run array must exist, since
  // there is at least one run.
  if (!runs->runs || (styleCount > 0 && !runs->styles)) return memFullErr;
  runs->runCapacity = static_cast<std::int16_t>(runCount);
  runs->styleCapacity = static_cast<std::int16_t>(styleCount);
  for (std::int32_t i = 0; i < runCount; ++i) {
    const Byte* p = runBytes + kOldRunTableHead + kStoredStyleRunSize * i;
    runs->runs[i] = {Get16(p), Get16(p + 2)};
  }
  for (std::int32_t i = 0; i < styleCount; ++i) {
    const Byte* p = styleBytes + kOldTextStyleSize * i;
    // Font number, face and size are taken from bytes 6, 8 and 10; height, ascent and colours are
    // not carried over.
    runs->styles[i] = {Get16(p + 6), p[8], Get16(p + 10)};
  }
  // The last indices are set once both arrays are filled, so they do not cover entries without
  // values.
  runs->lastRun = static_cast<std::int16_t>(runCount - 1);
  runs->lastStyle = static_cast<std::int16_t>(styleCount - 1);
  return 0;
}

// One table of a style record: its 16-bit last index, then a block of its elements.
template <class T, class Decode>
std::int16_t ReadStyleTable(Transfer& t, std::int32_t size, T** array, std::int16_t* capacity, std::int16_t* recordLast,
                            Decode decode) {
  std::int16_t last = -1;
  if (std::int16_t err = t.I16(&last)) return err;
  if (last < -1 || last >= kLimit16) return kDamagedDataCode;
  const std::int32_t count = last + 1;
  // Unlike in a control record, the block is there even for a last index of -1. Array and capacity
  // are set together once the block has been unpacked.
  std::int16_t err = ReadElementBlock(
      t, count, size,
      [&]() -> std::int16_t {
        if (!(*array = NewArray<T>(count))) return memFullErr;
        *capacity = static_cast<std::int16_t>(count);
        return 0;
      },
      [&](std::int32_t i, const Byte* p) { (*array)[i] = decode(p); });
  // An empty table leaves the last index as NewTextStyleRuns made it.
  if (!err && count > 0) *recordLast = last;
  return err;
}

std::int16_t TransferTextStyleRuns(Transfer& t, TextObjectRecord* text) {
  std::int16_t err = 0;
  if (!t.reading) {
    const TextStyleRuns* runs = text->styleRuns;
    // A missing table is written as last index -1 and an empty block, which is just what
    // ReadStyleTable takes. With no runs record at all, both tables go out that way.
    std::int16_t lastRun = runs && runs->runs ? runs->lastRun : -1;
    std::int16_t lastStyle = runs && runs->styles ? runs->lastStyle : -1;
    if ((err = t.I16(&lastRun)) || (err = t.WriteBlock(kStoredStyleRunSize, lastRun + 1, runs ? runs->runs : nullptr)))
      return err;
    if ((err = t.I16(&lastStyle))) return err;
    WorkBlock encoded(static_cast<std::int64_t>(lastStyle + 1) * kStoredTextStyleSize);
    if (lastStyle >= 0 && !encoded.data()) return memFullErr;
    for (std::int32_t i = 0; i <= lastStyle; ++i) {
      Byte* p = encoded.data() + kStoredTextStyleSize * i;
      // Stored as font, style byte, zero byte and size, at bytes 0, 2, 3 and 4.
      Put16(p, runs->styles[i].font);
      p[2] = runs->styles[i].style;
      p[3] = 0;
      Put16(p + 4, runs->styles[i].size);
    }
    return t.WriteBlock(kStoredTextStyleSize, lastStyle + 1, encoded.data());
  }
  // Up to version 71 the styles come as one older record with framed tables instead of two blocks.
  if (t.version <= 71) return ReadOldTextStyle(t, text);

  NewTextStyleRuns(&text->styleRuns);
  TextStyleRuns* runs = text->styleRuns;
  if (!runs) return memFullErr;
  if ((err = ReadStyleTable(t, kStoredStyleRunSize, &runs->runs, &runs->runCapacity, &runs->lastRun,
                            [](const Byte* p) {
                              Byte stored[kStoredStyleRunSize];
                              std::memcpy(stored, p, sizeof stored);
                              if (BigEndianFile()) SwapStyleRunRecord(stored);
                              return TextRun{Get16(stored), Get16(stored + 2)};
                            })))
    return err;
  return ReadStyleTable(t, kStoredTextStyleSize, &runs->styles, &runs->styleCapacity, &runs->lastStyle,
                        [](const Byte* p) {
                          Byte stored[kStoredTextStyleSize];
                          std::memcpy(stored, p, sizeof stored);
                          if (BigEndianFile()) SwapTextStyleRecord(stored);
                          return TextStyleEntry{Get16(stored), stored[2], Get16(stored + 4)};
                        });
}

std::int16_t TransferTextData(Transfer& t, ObjectRecord* o, const StoredHeader& h) {
  std::int16_t err = 0;
  Byte image[kStoredTextImageSize];
  TextObjectRecord* text = o->text;
  const std::int32_t length = h.textLength;
  if (t.reading) {
    // Holds the record and its characters against the rest of the file before anything is
    // allocated for them.
    if (!t.Fits(static_cast<std::int64_t>(kStoredTextDataSize) + length)) return kDamagedDataCode;
    // Bit 2 of the text kind tells that the text has placement points. WriteRecord stores 3 for a
    // text with placement and 1 for one without.
    if (NewTextObjectRecord(o, (h.textKind & 2) != 0)) return kReadMemoryCode;
    text = o->text;
    // One byte more than the text and all cleared, so the characters read below are followed by a
    // zero.
    text->characters = NewPtrClear(static_cast<std::uint32_t>(length + 1));
    if (!text->characters) {
      MemError();
      return kReadMemoryCode;
    }
    std::memset(image, 0, sizeof image);
    if ((err = ReadTextImage(t, image))) return err;
    if (BigEndianFile()) SwapTextDataRecord(image + 8);
    DecodeTextImage(image, text);
    // The count stored in the record may claim more than the marker's characters
    // the buffer was made for: the text is what the file holds.
    if (text->characterCount > length) text->characterCount = static_cast<std::int16_t>(length);
  } else {
    EncodeTextImage(*text, image);
    if ((err = t.Raw(image + 8, kStoredTextDataSize, 1))) return err;
  }
  // A text without characters stores neither style runs nor placement points. The test holds for
  // both directions, which keeps them in step.
  if (length == 0) return 0;
  if ((err = t.Raw(text->characters, 1, static_cast<std::size_t>(length)))) return err;
  if ((err = TransferTextStyleRuns(t, text))) return err;
  if (!text->placement) return 0;
  ModelPoint* points = text->placement->points;
  if (!t.reading) return t.WriteBlock(kStoredPointSize, 7, points);
  if (t.version >= 37) {
    const Byte* data = nullptr;
    if ((err = t.ReadBlock(7, 3 * RealSize(), &data))) return err;
    Points(data, 7, points);
    return 0;
  }
  // Before version 37 the seven points are plain reals, and the last three come first.
  for (int index : {4, 5, 6, 0, 1, 2, 3}) {
    if ((err = t.Real(&points[index].x)) || (err = t.Real(&points[index].y)) || (err = t.Real(&points[index].z)))
      return err;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Rounding

std::int16_t WriteRoundingData(Transfer& t, const ObjectRecord* o) {
  const RoundingRecord* r = o->rounding;
  std::uint8_t present = r ? 1 : 0;
  std::int16_t err = t.Byte8(&present);
  if (err || !r) return err;
  // An empty object stands in for a missing shape, because the reader expects a whole record after
  // the items.
  ObjectRecord empty;
  InitObjectRecord(&empty);
  const ObjectRecord* shape = r->shape ? r->shape : &empty;
  std::int32_t items = r->items ? r->lastItem + 1 : 0;
  std::int32_t indices = shape->lastPoint + 1;
  // Written as 32-bit values where the reader takes the index width; the two agree because records
  // are written only at width 4.
  if ((err = t.I32(&items)) || (err = t.I32(&indices))) return err;
  Byte options[5];
  std::memcpy(options, r->options, 5);
  if ((err = t.Raw(options, 1, 5))) return err;
  // One index entry per point of the shape; without an index array none is made yet.
  WorkBlock unmade(r->pointItems ? 0 : static_cast<std::int64_t>(indices) * kStoredRoundingIndexSize);
  if (!r->pointItems && indices > 0) {
    if (!unmade.data()) return memFullErr;
    // Every byte FF makes each entry -1, which marks the point as having no rounding item yet.
    std::memset(unmade.data(), 0xFF, static_cast<std::size_t>(indices) * kStoredRoundingIndexSize);
  }
  const void* entries = r->pointItems ? static_cast<const void*>(r->pointItems) : unmade.data();
  if ((err = t.WriteBlock(kStoredRoundingIndexSize, indices, entries))) return err;
  WorkBlock encoded(static_cast<std::int64_t>(items) * kStoredRoundingItemSize);
  if (items > 0 && !encoded.data()) return memFullErr;
  for (std::int32_t i = 0; i < items; ++i) {
    Byte* p = encoded.data() + static_cast<std::size_t>(i) * kStoredRoundingItemSize;
    // An item takes 12 bytes: the point count at 0, the radius at 2, then two single bytes at 10
    // and 11.
    Put16(p, r->items[i].pointCount);
    PutF64(p + 2, r->items[i].radius);
    p[10] = r->items[i].adjustCount;
    p[11] = r->items[i].spare;
  }
  if ((err = t.WriteBlock(kStoredRoundingItemSize, items, encoded.data()))) return err;
  return WriteRecord(t, shape);
}

std::int16_t ReadRoundingData(Transfer& t, ObjectRecord* o) {
  std::uint8_t present = 0;
  std::int16_t err = t.Byte8(&present);
  if (err || !present) return err;
  std::int32_t items = 0, indices = 0;
  if ((err = t.Index(&items)) || (err = t.Index(&indices))) return err;
  if (items < 0 || indices < 0) return kDamagedDataCode;
  Byte options[5] = {0, 0, 0, 0, 0};
  // Files before version 33 store four options, and the fifth stays 0.
  if ((err = t.Raw(options, 1, t.version >= 33 ? 5 : 4))) return err;

  const bool wide = t.width == 4;
  const Byte* data = nullptr;
  // Read before the rounding record is made, so the number of entries has been proved by the
  // block's length when memory is asked for.
  if ((err = t.ReadBlock(indices, wide ? 4 : 2, &data))) return err;
  if (NewRoundingRecord(o, indices)) return kReadMemoryCode;
  RoundingRecord* r = o->rounding;
  std::memcpy(r->options, options, 5);
  for (std::int32_t i = 0; i < indices; ++i) {
    Byte entry[kStoredRoundingIndexSize];
    if (wide)
      std::memcpy(entry, data + 4 * i, 4);
    else
      Widen16(data + 2 * i, entry);
    if (BigEndianFile()) SwapRoundingIndexEntry(entry);
    r->pointItems[i] = Get32(entry);
  }

  // 2 + 12 + 1 + 1 bytes with extended reals, 2 + 8 + 1 + 1 otherwise. The two closing bytes are
  // therefore found from the end of the item.
  const std::int32_t itemSize = ExtendedFile() ? 16 : kStoredRoundingItemSize;
  err = ReadElementBlock(
      t, items, itemSize, [&]() -> std::int16_t { return GrowRoundingItems(o, items) ? kReadMemoryCode : 0; },
      [&](std::int32_t i, const Byte* p) {
        // The stored item, its real as a double in the file's order.
        Byte stored[kStoredRoundingItemSize];
        std::memcpy(stored, p, 2);
        double real;
        RealsAsStored(p + 2, 1, &real);
        PutF64(stored + 2, real);
        stored[10] = p[itemSize - 2];
        stored[11] = p[itemSize - 1];
        if (BigEndianFile()) SwapRoundingItemRecord(stored);
        r->items[i] = {Get16(stored), GetF64(stored + 2), stored[10], stored[11]};
      });
  if (err) return err;
  if (items > 0) r->lastItem = items - 1;
  // A shape can have a rounding record with a shape of its own. The limit stops a file that nests
  // them without end from using up the stack.
  if (t.depth >= kMaxNestedRecords) return kDamagedDataCode;
  // A copy, so the deeper level counts for the shape only and the caller's depth stays as it is.
  Transfer nested = t;
  nested.depth = t.depth + 1;
  if ((err = ReadRecord(nested, r->shape))) return err;
  // The index array has one entry per point of the shape.
  if (static_cast<std::int64_t>(r->shape->lastPoint) + 1 != indices) return kDamagedDataCode;
  return 0;
}

// ---------------------------------------------------------------------------
// Symbol instances

void EncodeSymbolImage(const SymbolInstanceRecord& s, Byte* b) {
  std::memset(b, 0, kStoredSymbolInstanceSize);
  Put16(b, s.reference);
  // Five points of three reals fill bytes 2 to 121: 2 + 15 * 8 = 122, where the flags begin.
  const ModelPoint* points[5] = {&s.offset, &s.scale, &s.rotation, &s.boxMinimum, &s.boxMaximum};
  for (int i = 0; i < 5; ++i) {
    PutF64(b + 2 + 24 * i, points[i]->x);
    PutF64(b + 10 + 24 * i, points[i]->y);
    PutF64(b + 18 + 24 * i, points[i]->z);
  }
  Put32(b + 122, s.flags);
  Put16(b + 126, s.lastText);
  Put16(b + 128, s.textCapacity);
}

void DecodeSymbolImage(const Byte* b, SymbolInstanceRecord* s) {
  s->reference = Get16(b);
  ModelPoint* points[5] = {&s->offset, &s->scale, &s->rotation, &s->boxMinimum, &s->boxMaximum};
  for (int i = 0; i < 5; ++i) *points[i] = {GetF64(b + 2 + 24 * i), GetF64(b + 10 + 24 * i), GetF64(b + 18 + 24 * i)};
  s->flags = Get32(b + 122);
  s->lastText = Get16(b + 126);
  s->textCapacity = Get16(b + 128);
}

std::int16_t WriteSymbolInstance(Transfer& t, const ObjectRecord* o) {
  const SymbolInstanceRecord* s = o->symbol;
  std::uint8_t present = s ? 1 : 0;
  std::int16_t err = t.Byte8(&present);
  if (err || !s) return err;
  Byte image[kStoredSymbolInstanceSize];
  EncodeSymbolImage(*s, image);
  if ((err = t.Raw(image, kStoredSymbolInstanceSize, 1))) return err;
  for (std::int16_t i = 0; i <= s->lastText; ++i) {
    // An index beyond the capacity, or a missing array, gives an entry without text. It is written
    // as length 0 and nothing more, so its key is not stored.
    const InstanceTextEntry* entry = s->texts && i < s->textCapacity ? &s->texts[i] : nullptr;
    std::size_t length = 0;
    // With a capacity given, the search for the closing zero stops there, so a text that fills its
    // buffer is not read past the end.
    if (entry && entry->text)
      length = entry->capacity > 0 ? strnlen(entry->text, static_cast<std::size_t>(entry->capacity))
                                   : std::strlen(entry->text);
    // ReadSymbolInstance refuses a length of 32767, so a longer text is cut to 32766 characters.
    if (length > static_cast<std::size_t>(kLimit16) - 1) length = kLimit16 - 1;
    auto stored = static_cast<std::int16_t>(length);
    if ((err = t.I16(&stored))) return err;
    if (length == 0) continue;
    char zero = 0;
    std::int16_t key = entry->key;
    if ((err = t.Raw(entry->text, 1, length)) || (err = t.Raw(&zero, 1, 1)) || (err = t.I16(&key))) return err;
  }
  return 0;
}

std::int16_t ReadSymbolInstance(Transfer& t, ObjectRecord* o) {
  std::uint8_t present = 0;
  std::int16_t err = t.Byte8(&present);
  if (err || !present) return err;
  auto* s = reinterpret_cast<SymbolInstanceRecord*>(NewPtr(sizeof(SymbolInstanceRecord)));
  if (!s) {
    MemError();
    return kReadMemoryCode;
  }
  // NewPtr does not clear the memory, so the record is initialised before the object gets it.
  // Attached this early, it is part of the object when ReadRecord frees a failed read.
  InitSymbolInstanceRecord(s);
  o->symbol = s;

  Byte image[kStoredSymbolInstanceSize];
  std::memset(image, 0, sizeof image);
  if (!ExtendedFile()) {
    if ((err = t.Raw(image, kStoredSymbolInstanceSize, 1))) return err;
  } else {
    // With extended reals four more bytes follow the record; they are read and dropped.
    Byte ignored[4];
    if ((err = t.Raw(image, 2, 1))) return err;
    for (int i = 0; i < 15; ++i)
      if ((err = t.RealAsStored(image + 2 + 8 * i))) return err;
    if ((err = t.Raw(image + 122, 4, 1)) || (err = t.Raw(image + 126, 2, 2)) || (err = t.Raw(ignored, 1, 4)))
      return err;
  }
  if (BigEndianFile()) SwapSymbolInstanceRecord(image);
  SymbolInstanceRecord stored;
  DecodeSymbolImage(image, &stored);
  const std::int16_t last = stored.lastText;
  const std::int16_t capacity = stored.textCapacity;
  // The stored counts speak of an array that does not exist yet. The record says it has no texts
  // until the array is there, so a failure before that leaves nothing that counts absent entries.
  stored.lastText = -1;
  stored.textCapacity = 0;
  stored.texts = nullptr;
  *s = stored;
  // A last text needs a capacity above it: last 2 with capacity 3 passes and with capacity 2
  // fails. A capacity of 0 or less therefore goes only with -1, and the loop below then does not
  // run.
  if (last < -1 || (last >= 0 && last >= capacity)) return kDamagedDataCode;
  if (!t.Fits(2 * (static_cast<std::int64_t>(last) + 1))) return kDamagedDataCode;
  if (capacity > 0) {
    s->texts = NewArray<InstanceTextEntry>(capacity);
    if (!s->texts) return -1;
    // Each entry is made empty before any text is read, so entries with no text, or not reached
    // because of an error, hold a null pointer.
    for (std::int16_t i = 0; i < capacity; ++i) s->texts[i] = {-1, nullptr, 0};
    s->textCapacity = capacity;
    s->lastText = last;
  }
  for (std::int16_t i = 0; i <= last; ++i) {
    std::int16_t length = 0;
    if ((err = t.I16(&length))) return err;
    if (length < 0 || length >= kLimit16) return kDamagedDataCode;
    if (length == 0) continue;
    // The characters are followed by a zero byte and a 16-bit key, three bytes in all.
    if (!t.Fits(length + 3)) return kDamagedDataCode;
    InstanceTextEntry& entry = s->texts[i];
    entry.text = NewPtr(static_cast<std::uint32_t>(length + 1));
    if (!entry.text) {
      MemError();
      return -1;
    }
    entry.capacity = length + 1;
    if ((err = t.Raw(entry.text, 1, static_cast<std::size_t>(length) + 1))) return err;
    // The byte after the characters came from the file and need not be 0; setting it ends the text
    // within its buffer.
    entry.text[length] = 0;
    if ((err = t.I16(&entry.key))) return err;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Whole records

std::int16_t ReadRecord(Transfer& t, ObjectRecord* o) {
  StoredHeader h;
  std::int16_t err = TransferObjectHeader(t, h);
  // The text kind and length follow the header from version 31 on; in older files both stay 0 and
  // no text is looked for.
  if (!err && t.version > 30 && !(err = t.I16(&h.textKind))) err = t.I16(&h.textLength);
  // Checked before anything is allocated, so the parts below can add 1 to each last index without
  // overflow.
  if (!err && !HeaderIsSound(h)) err = kDamagedDataCode;
  if (!err) {
    o->groupNode = h.groupNode;
    o->flagsWord = h.flags;
    o->ring = h.ring;
    o->changeWord = h.redraw;
    o->layer = h.layer;
    err = TransferObjectTopology(t, o, h);
  }
  if (!err && t.version >= 51) {
    // Counts are taken from the header, one more than each last index, so -1 means none.
    err = ReadAttributeStore(t, &o->attributes, h.lastLink + 1, h.lastValue + 1, h.lastData + 1);
  }
  if (!err && t.version > 30 && h.textKind != 0) err = TransferTextData(t, o, h);
  if (!err && t.version >= 32) err = ReadRoundingData(t, o);
  if (!err && t.version >= 39) err = ReadSymbolInstance(t, o);
  if (err) {
    // Nothing half-built stays: the slot is empty again.
    FreeObjectData(o);
    InitObjectRecord(o);
  }
  return err;
}

std::int16_t WriteRecord(Transfer& t, const ObjectRecord* object) {
  // The part routines take the object mutably for reading; writing only reads it.
  auto* o = const_cast<ObjectRecord*>(object);
  StoredHeader h;
  h.groupNode = o->groupNode;
  // An index whose array is missing goes out as -1, so the header does not promise elements that
  // the blocks lack.
  h.lastFace = o->faces ? o->lastFace : -1;
  h.lastOutline = o->outlines ? o->lastOutline : -1;
  h.lastSegment = o->segments ? o->lastSegment : -1;
  h.lastPoint = o->points ? o->lastPoint : -1;
  h.flags = o->flagsWord;
  h.ring = o->ring;
  h.redraw = o->changeWord;
  h.layer = o->layer;
  h.lastControl = o->controls ? o->lastControl : -1;
  h.lastData = o->attributes.data ? o->attributes.lastData : -1;
  h.lastLink = o->attributes.links ? o->attributes.lastLink : -1;
  h.lastValue = o->attributes.values ? o->attributes.lastValue : -1;
  if (o->text) {
    // Bit 2 is set for a text with placement; the reader makes the placement record from it.
    h.textKind = o->text->placement ? 3 : 1;
    h.textLength = o->text->characters && o->text->characterCount > 0 ? o->text->characterCount : 0;
  }
  std::int16_t err = 0;
  if ((err = TransferObjectHeader(t, h)) || (err = t.I16(&h.textKind)) || (err = t.I16(&h.textLength))) return err;

  // The arrays are written from the header's counts: an absent array is empty.
  ObjectRecord view = *o;
  // Only the copy's indices are corrected. The object keeps its own, as a write must leave it
  // unchanged.
  view.lastFace = h.lastFace;
  view.lastOutline = h.lastOutline;
  view.lastSegment = h.lastSegment;
  view.lastPoint = h.lastPoint;
  view.lastControl = h.lastControl;
  if ((err = TransferObjectTopology(t, &view, h))) return err;
  // From here the parts follow the order in which ReadRecord takes them: attributes, text,
  // rounding, symbol.
  if ((err = WriteAttributeStore(t, &o->attributes))) return err;
  if (h.textKind != 0 && (err = TransferTextData(t, o, h))) return err;
  if ((err = WriteRoundingData(t, o))) return err;
  return WriteSymbolInstance(t, o);
}

}  // namespace

std::int16_t TransferAttributeStore(AttributeStore* store, std::int32_t links, std::int32_t values,
                                    std::int32_t dataBytes, StreamOperation op, std::FILE* stream,
                                    std::int16_t version, std::int16_t indexWidth, std::int16_t method) {
  Transfer t(op, stream, version, indexWidth, method);
  // This call does not pass through the object header, where the width is otherwise checked. The
  // counts given matter only for a read; a write takes them from the store.
  if (t.width != 2 && t.width != 4) return kParameterError;
  return t.reading ? ReadAttributeStore(t, store, links, values, dataBytes) : WriteAttributeStore(t, store);
}

std::int16_t WriteObjectRecord(const ObjectRecord* object, std::FILE* stream, std::int16_t version,
                               std::int16_t indexWidth, std::int16_t method) {
  // The writing routines know only today's layout, so any other version or width is refused before
  // a byte is written.
  if (version != kCurrentObjectVersion || indexWidth != 4) return kParameterError;
  Transfer t(WriteStream, stream, version, indexWidth, method);
  return WriteRecord(t, object);
}

std::int16_t ReadObjectRecord(std::FILE* stream, ObjectRecord* object, std::int16_t version,
                              std::int16_t indexWidth) {
  // The packing method is used only in writing, so 0 is passed for it.
  Transfer t(ReadStream, stream, version, indexWidth, 0);
  return ReadRecord(t, object);
}

std::int16_t WriteAllObjects(std::int16_t window, std::FILE* stream, std::int16_t version, std::int16_t indexWidth,
                             std::int16_t method) {
  ProjectModel& project = gWindowRecords[window].project;
  std::int32_t count = *project.lastObject + 1;
  if (version >= 26) {
    Transfer t(WriteStream, stream, version, indexWidth, method);
    if (std::int16_t err = t.I32(&count)) return err;
    if (std::ferror(stream)) return StreamErrorCode(stream);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (std::int16_t err = WriteObjectRecord(&project.objects[i], stream, version, indexWidth, method)) return err;
    ++gFileProgressCount;
    // Asked after each object, so an abort ends the write between two whole records.
    if (UserAborted()) return kUserAbortCode;
    SpinBusyCursor(0);
  }
  return 0;
}

std::int16_t ReadAllObjects(std::int16_t window, std::FILE* stream, std::int16_t version, std::int16_t indexWidth,
                            std::int32_t entryCount, const std::int16_t* remap, std::int32_t remapCount) {
  ProjectModel& project = gWindowRecords[window].project;
  Transfer t(ReadStream, stream, version, indexWidth, 0);
  std::int16_t err = 0;

  if (version < 18) {
    // A table of entries {16-bit value, 32-bit offset}, each object at its offset.
    if (entryCount < 0 || !t.Fits(6 * static_cast<std::int64_t>(entryCount))) return kDamagedDataCode;
    WorkBlock table(6 * static_cast<std::int64_t>(entryCount));
    if (entryCount > 0 && !table.data()) return kReadMemoryCode;
    if ((err = t.Raw(table.data(), 6, static_cast<std::size_t>(entryCount)))) return err;
    SpinBusyCursor(0);
    if (GrowObjectArray(window, entryCount)) return kReadMemoryCode;
    for (std::int32_t i = 0; i < entryCount; ++i) {
      // Entries are 6 bytes long with the offset at byte 2, swapped here because the table is read
      // as raw bytes. Offsets count from the start of the file.
      const std::int32_t offset = F32(table.data() + 6 * i + 2);
      if (offset < 0 || std::fseek(stream, offset, SEEK_SET) != 0 || std::ferror(stream))
        return std::ferror(stream) ? StreamErrorCode(stream) : kDamagedDataCode;
      // The slot counts as an object before it is read. If the read fails, it stays in the project
      // as an empty object behind those already loaded.
      const std::int32_t slot = ++*project.lastObject;
      if ((err = ReadRecord(t, &project.objects[slot]))) return err;
      if (UserAborted()) return kUserAbortCode;
      SpinBusyCursor(0);
    }
    SpinBusyCursor(0);
    return 0;
  }

  // Versions 18 to 25 rely on the caller's count; from version 26 the stream's own count replaces
  // it.
  std::int32_t count = entryCount;
  if (version >= 26 && (err = t.I32(&count))) return err;
  // Each object takes at least 16 bytes: a count of 1000 needs 16000 bytes still to come, or it is
  // refused before the array grows.
  if (count < 0 || !t.Fits(static_cast<std::int64_t>(count) * kSmallestObjectRecord)) return kDamagedDataCode;
  if (count > 0 && GrowObjectArray(window, count)) return kReadMemoryCode;
  for (std::int32_t i = 0; i < count; ++i) {
    if (UserAborted()) return kUserAbortCode;
    const std::int32_t slot = ++*project.lastObject;
    ObjectRecord* o = &project.objects[slot];
    if ((err = ReadRecord(t, o))) return err;
    if (o->symbol) {
      // The stored reference is an index into remap, which gives the number to use now: with remap
      // {4, 7}, a stored 1 becomes 7. A reference outside the table empties the object and ends
      // the read.
      const std::int16_t reference = o->symbol->reference;
      if (!remap || reference < 0 || reference >= remapCount) {
        FreeObjectData(o);
        InitObjectRecord(o);
        return kReadMemoryCode;
      }
      o->symbol->reference = remap[reference];
    }
  }
  SpinBusyCursor(0);
  return 0;
}

void InstallJournalRecordFormats() {
  // The journal's records go through the same routines as a project file's, so a change to a
  // layout here changes both.
  gJournalRecordHooks.Install({
      .writeObjectRecord = WriteObjectRecord,
      .readObjectRecord = ReadObjectRecord,
      .transferAttributeStore = TransferAttributeStore,
      .writeNamedList = WriteNamedList,
      .readNamedList = ReadNamedList,
      .transferLightRecord = TransferLightRecord,
  });
}
