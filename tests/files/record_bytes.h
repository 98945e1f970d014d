// Byte-level helpers for the object record tests: memory files, a builder of
// stored bytes in either byte order, and a converter that rewrites a
// little-endian version-73 object record, and one that rewrites window set-up
// records, in big-endian order, each walking the stored layout field by field
// on its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/blocks.h"
#include "base/byteorder.h"
#include "base/filerefs.h"
#include "toolbox/memory.h"

using Bytes = std::vector<std::uint8_t>;

// A temporary file holding the bytes, positioned at its start.
inline std::FILE* FileWith(const Bytes& bytes) {
  std::FILE* f = std::tmpfile();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

inline Bytes FileBytes(std::FILE* f) {
  std::fflush(f);
  long end = std::ftell(f);
  Bytes out(static_cast<std::size_t>(end));
  std::rewind(f);
  if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
  return out;
}

// Stored bytes in a chosen byte order.
class Builder {
 public:
  explicit Builder(bool big) : big_(big) {}
  Builder& U8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Builder& I16(std::int16_t v) { return Int(static_cast<std::uint16_t>(v), 2); }
  Builder& I32(std::int32_t v) { return Int(static_cast<std::uint32_t>(v), 4); }
  Builder& F64(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    return Int(u, 8);
  }
  // A 12-byte extended real of the double.
  Builder& Extended(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    std::uint8_t be[8], e[12];
    for (int i = 0; i < 8; ++i) be[i] = static_cast<std::uint8_t>(u >> (56 - 8 * i));
    WidenToExtendedReal(be, e);
    if (!big_) SwapBytes(e, 12);
    bytes.insert(bytes.end(), e, e + 12);
    return *this;
  }
  Builder& Raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  // An unpacked block holding the element bytes.
  Builder& Block(std::int32_t elementSize, const Bytes& data) {
    I16(0).I32(elementSize).I32(static_cast<std::int32_t>(data.size())).I32(static_cast<std::int32_t>(data.size()));
    return Raw(data);
  }
  Bytes bytes;

 private:
  Builder& Int(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
      int shift = big_ ? 8 * (n - 1 - i) : 8 * i;
      bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    return *this;
  }
  bool big_;
};

// A big-endian object record of version 40: a header with 32-bit indices but
// a 16-bit attribute ring, the text marker, two faces of 10 bytes, outlines of
// 18, six segments of 24, nine points as extended reals (p * 0.5 - 1), and the
// rounding and symbol flags.
inline Bytes Version40ObjectRecord() {
  Builder b(true);
  b.I32(1).I32(1).I32(1).I32(5).I32(2).I16(0).I16(-1).I16(0).I16(2).I32(-1);
  b.I16(0).I16(0);
  Builder faces(true), outlines(true), segments(true), points(true);
  faces.I32(0).I16(-5).I32(11).I32(1).I16(-32768).I32(0);
  outlines.I32(0).I16(-6).I32(0).I32(0).I32(0).I32(3).I16(0).I32(1).I32(1).I32(1);
  for (int s = 0; s < 6; ++s) segments.I32(s % 3).I32(0).I32(-1).I32(s).I32(s).I32(s / 3);
  for (int p = 0; p < 9; ++p) points.Extended(p * 0.5 - 1);
  b.Block(10, faces.bytes).Block(18, outlines.bytes).Block(24, segments.bytes).Block(36, points.bytes);
  b.U8(0).U8(0);
  return b.bytes;
}

// Reverses the fields of one stored record, given as (offset, width) runs of
// fields of one width: the test's own reading of the layouts, apart from the
// reader's record swaps.
struct FieldRun {
  int at;
  int width;
  int count;
};
template <std::size_t N>
void ReverseFields(std::uint8_t* p, const FieldRun (&runs)[N]) {
  for (const FieldRun& r : runs)
    for (int k = 0; k < r.count; ++k) SwapBytes(p + r.at + r.width * k, r.width);
}
inline void ReverseControlParameters(void* p) {
  ReverseFields(static_cast<std::uint8_t*>(p), {FieldRun{0, 2, 3}, FieldRun{12, 8, 4}});
}
// The text record's stored part, bytes 8 to 149 of the record.
inline void ReverseTextData(void* p) {
  ReverseFields(static_cast<std::uint8_t*>(p) - 8,
                {FieldRun{14, 2, 2}, FieldRun{18, 8, 5}, FieldRun{58, 4, 1}, FieldRun{62, 2, 1}, FieldRun{70, 8, 3},
                 FieldRun{96, 2, 1}, FieldRun{98, 8, 3}, FieldRun{124, 2, 1}, FieldRun{126, 8, 3}});
}
inline void ReverseTextStyle(void* p) { ReverseFields(static_cast<std::uint8_t*>(p), {FieldRun{0, 2, 1}, FieldRun{4, 2, 1}}); }
inline void ReverseRoundingItem(void* p) { ReverseFields(static_cast<std::uint8_t*>(p), {FieldRun{0, 2, 1}, FieldRun{2, 8, 1}}); }
inline void ReverseSymbolInstance(void* p) {
  ReverseFields(static_cast<std::uint8_t*>(p),
                {FieldRun{0, 2, 1}, FieldRun{2, 8, 15}, FieldRun{122, 4, 1}, FieldRun{126, 2, 2}});
}

// Rewrites a little-endian version-73 object record (32-bit indices, doubles)
// in big-endian order. Packed blocks are packed again after their elements
// are swapped, so the reader meets big-endian byte planes.
class BigEndianRewriter {
 public:
  explicit BigEndianRewriter(const Bytes& in) : in_(in) {}

  Bytes Record() {
    Object(0);
    return out_;
  }
  // An object section: a 32-bit count, then the records.
  Bytes Section(std::int32_t count) {
    Swap(4);
    for (std::int32_t i = 0; i < count; ++i) Object(0);
    return out_;
  }
  std::size_t consumed() const { return at_; }

 private:
  void Object(int depth) {
    if (depth > 8) throw std::runtime_error("nesting");
    const std::int32_t lastFace = Peek32(4), lastOutline = Peek32(8), lastSegment = Peek32(12),
                       lastPoint = Peek32(16), lastControl = Peek32(30), lastData = Peek32(34),
                       lastLink = Peek32(38), lastValue = Peek32(42);
    for (int i = 0; i < 5; ++i) Swap(4);
    Swap(2);
    Swap(4);
    Swap(2);
    Swap(2);
    for (int i = 0; i < 4; ++i) Swap(4);
    const std::int16_t textKind = Peek16(0), textLength = Peek16(2);
    Swap(2);
    Swap(2);
    Block(12, lastFace + 1, [](std::uint8_t* p) { SwapInt32Array(p, 3); });
    Block(20, lastOutline + 1, [](std::uint8_t* p) { SwapInt32Array(p, 5); });
    Block(24, lastSegment + 1, [](std::uint8_t* p) { SwapInt32Array(p, 6); });
    Block(24, lastPoint + 1, [](std::uint8_t* p) { SwapReal8Array(p, 3); });
    for (std::int32_t c = 0; c <= lastControl; ++c) {
      Swap(2);
      Swap(2);
      Swap(2);
      for (int array = 0; array < 4; ++array) {
        const std::int16_t last = Peek16(0);
        Swap(2);
        const int reals = array < 2 ? 1 : 3;
        if (last >= 0) Block(8 * reals, last + 1, [reals](std::uint8_t* p) { SwapReal8Array(p, reals); });
      }
      Swap(2);
      Swap(2);
      Swap(8);
    }
    if (lastControl > 0) {
      const std::uint8_t present = in_.at(at_);
      Copy(1);
      if (present) Fixed(kStoredControlParametersSize, ReverseControlParameters);
    }
    Block(12, lastLink + 1, [](std::uint8_t* p) { SwapInt32Array(p, 3); });
    std::vector<std::pair<std::int16_t, std::int32_t>> values;
    BlockWith(10, lastValue + 1, [&](std::uint8_t* p, std::int64_t n) {
      for (std::int64_t i = 0; i < n; ++i) {
        std::uint8_t* v = p + 10 * i;
        std::int16_t tag;
        std::int32_t offset;
        std::memcpy(&tag, v + 4, 2);
        std::memcpy(&offset, v + 6, 4);
        values.push_back({tag, offset});
        ReverseFields(v, {FieldRun{0, 4, 1}, FieldRun{4, 2, 1}, FieldRun{6, 4, 1}});
      }
    });
    BlockWith(1, lastData + 1, [&](std::uint8_t* p, std::int64_t) {
      for (auto [tag, offset] : values) {
        if (tag == -4 || tag == -12) SwapInt16(p + offset);
        if (tag == -14) SwapInt32(p + offset);
        if (tag == -5) SwapSmoothingValue(p + offset);
        if (tag == -11) SwapTextureMappingValue(p + offset);
        if (tag == -13) SwapDecalsValue(p + offset);
      }
    });
    if (textKind != 0) {
      Fixed(kStoredTextDataSize, ReverseTextData);
      Copy(static_cast<std::size_t>(textLength));
      if (textLength > 0) {
        const std::int16_t lastRun = Peek16(0);
        Swap(2);
        Block(4, lastRun + 1, [](std::uint8_t* p) { SwapInt16Array(p, 2); });
        const std::int16_t lastStyle = Peek16(0);
        Swap(2);
        Block(6, lastStyle + 1, ReverseTextStyle);
        if (textKind & 2) Block(24, 7, [](std::uint8_t* p) { SwapReal8Array(p, 3); });
      }
    }
    const std::uint8_t rounded = in_.at(at_);
    Copy(1);
    if (rounded) {
      const std::int32_t items = Peek32(0), indices = Peek32(4);
      Swap(4);
      Swap(4);
      Copy(5);
      Block(4, indices, [](std::uint8_t* p) { SwapInt32(p); });
      Block(12, items, ReverseRoundingItem);
      Object(depth + 1);
    }
    const std::uint8_t symbol = in_.at(at_);
    Copy(1);
    if (symbol) {
      std::int16_t lastText;
      std::memcpy(&lastText, &in_.at(at_ + 126), 2);
      Fixed(kStoredSymbolInstanceSize, ReverseSymbolInstance);
      for (std::int16_t i = 0; i <= lastText; ++i) {
        const std::int16_t length = Peek16(0);
        Swap(2);
        if (length > 0) {
          Copy(static_cast<std::size_t>(length) + 1);
          Swap(2);
        }
      }
    }
  }

  std::int16_t Peek16(std::size_t offset) {
    std::int16_t v;
    std::memcpy(&v, &in_.at(at_ + offset + 1) - 1, 2);
    return v;
  }
  std::int32_t Peek32(std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, &in_.at(at_ + offset + 3) - 3, 4);
    return v;
  }
  void Copy(std::size_t n) {
    if (at_ + n > in_.size()) throw std::runtime_error("short");
    out_.insert(out_.end(), in_.begin() + static_cast<long>(at_), in_.begin() + static_cast<long>(at_ + n));
    at_ += n;
  }
  void Swap(int n) {
    std::size_t start = out_.size();
    Copy(static_cast<std::size_t>(n));
    SwapBytes(&out_[start], n);
  }
  void Fixed(int size, void (*swap)(void*)) {
    std::size_t start = out_.size();
    Copy(static_cast<std::size_t>(size));
    swap(&out_[start]);
  }
  template <class SwapElement>
  void Block(std::int32_t elementSize, std::int64_t count, SwapElement swap) {
    BlockWith(elementSize, count, [&](std::uint8_t* p, std::int64_t n) {
      for (std::int64_t i = 0; i < n; ++i) swap(p + elementSize * i);
    });
  }
  template <class SwapAll>
  void BlockWith(std::int32_t elementSize, std::int64_t count, SwapAll swap) {
    std::int32_t length;
    std::memcpy(&length, &in_.at(at_ + 6), 4);
    std::int32_t stored;
    std::memcpy(&stored, &in_.at(at_ + 10), 4);
    EXPECT_EQ(length, count * elementSize);
    Handle h = nullptr;
    std::int32_t size = 0, unpacked = 0;
    ASSERT_EQ(ExpandBlockImage(&size, &unpacked, &in_.at(at_), kBlockHeaderSize + stored, &h, kLittleEndianFile), 0);
    at_ += kBlockHeaderSize + static_cast<std::size_t>(stored);
    Bytes data(h ? *h : nullptr, h ? *h + unpacked : nullptr);
    if (h) DisposeHandle(h);
    if (!data.empty()) swap(data.data(), count);
    std::FILE* f = std::tmpfile();
    ASSERT_EQ(WriteCompressedBlock(1, elementSize, static_cast<std::int32_t>(data.size()), data.data(), f), 0);
    Bytes block = FileBytes(f);
    std::fclose(f);
    SwapBlockHeader(block.data());
    out_.insert(out_.end(), block.begin(), block.end());
  }

  const Bytes& in_;
  Bytes out_;
  std::size_t at_ = 0;
};

// Rewrites window set-up records as this system writes them (record version
// 22: little-endian, doubles, 32-bit window coordinates) in an older file's
// form: big-endian, window points as 16-bit v, h and rectangles as 16-bit top,
// left, bottom, right, reals as doubles or extended reals. Record version 16
// has neither the render part nor the underlay; renderParts holds, per record,
// the input range the rewrite left out.
class SetupRewriter {
 public:
  SetupRewriter(const Bytes& in, bool extendedReals, std::int32_t recordVersion)
      : in_(in), out_(true), extended_(extendedReals), version_(recordVersion) {}

  // The section: the record version, then the records.
  Bytes Section(std::int32_t count) {
    EXPECT_EQ(Get(4), 22u) << "written as record version 22";
    out_.I32(version_);
    for (std::int32_t i = 0; i < count; ++i) Record();
    EXPECT_EQ(at_, in_.size());
    return out_.bytes;
  }

 private:
  void Record() {
    I16s(15);
    Reals(10);
    Rect();
    Rect();
    Reals(12);
    I16s(17);
    Reals(18);
    U8s(5);
    Reals(12);
    U8s(2);
    for (int k = 0; k < 3; ++k) AxisLine();
    for (int k = 0; k < 4; ++k) {
      I16s(1);
      Reals(32);
      for (int a = 0; a < 3; ++a) AxisLine();
      Reals(12);
    }
    U8s(1);
    I16s(1), U8s(1), Reals(2), I16s(1), U8s(2);  // version 10
    U8s(1);
    I16s(1);
    I16s(1), U8s(2), I32s(1), Reals(2);  // version 13
    I16s(2);
    I16s(1), I32s(1);
    const bool keep = version_ >= 17;
    Drop drop(this, !keep);
    // The values with the ruler part, the head, its shader layer, the extras.
    I16s(1), Reals(2), I32s(1), Reals(2), I16s(4), Reals(2);
    I32s(1), I16s(2);
    EXPECT_EQ(Peek32(), 632u);
    I32s(2), I16s(2), I32s(1), I16s(3), I32s(2);
    ShaderLayer();
    I32s(3), I16s(2), I32s(2), I16s(3), Reals(9), I16s(1), Reals(2);
    const bool underlay = in_.at(at_) != 0;
    U8s(1);
    if (underlay) {
      I16s(5), I32s(1), U8s(2), I16s(1), I32s(1), U8s(kFileRefBufferSize), Reals(7);
    }
  }

  // While one stands, fields are read and not written.
  struct Drop {
    Drop(SetupRewriter* r, bool on) : r(r), was(r->dropping_) { r->dropping_ = on; }
    ~Drop() { r->dropping_ = was; }
    SetupRewriter* r;
    bool was;
  };

  std::uint64_t Get(int n) {
    if (at_ + static_cast<std::size_t>(n) > in_.size()) throw std::runtime_error("short");
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | in_[at_ + static_cast<std::size_t>(i)];
    at_ += static_cast<std::size_t>(n);
    return v;
  }
  std::uint32_t Peek32() {
    const std::uint64_t v = Get(4);
    at_ -= 4;
    return static_cast<std::uint32_t>(v);
  }
  void I16s(int n) {
    for (int i = 0; i < n; ++i) {
      const auto v = static_cast<std::int16_t>(Get(2));
      if (!dropping_) out_.I16(v);
    }
  }
  void I32s(int n) {
    for (int i = 0; i < n; ++i) {
      const auto v = static_cast<std::int32_t>(Get(4));
      if (!dropping_) out_.I32(v);
    }
  }
  void U8s(int n) {
    for (int i = 0; i < n; ++i) {
      const auto v = static_cast<std::uint8_t>(Get(1));
      if (!dropping_) out_.U8(v);
    }
  }
  void Reals(int n) {
    for (int i = 0; i < n; ++i) {
      const std::uint64_t bits = Get(8);
      double d;
      std::memcpy(&d, &bits, 8);
      // An extended zero is read without its sign, so none is written.
      if (extended_ && d == 0) d = 0;
      if (!dropping_) extended_ ? out_.Extended(d) : out_.F64(d);
    }
  }
  static std::int16_t Short(std::int32_t v) {
    EXPECT_EQ(v, static_cast<std::int16_t>(v)) << "a window coordinate beyond 16 bits";
    return static_cast<std::int16_t>(v);
  }
  // h, v as v, h.
  void Point() {
    const auto h = static_cast<std::int32_t>(Get(4)), v = static_cast<std::int32_t>(Get(4));
    if (!dropping_) out_.I16(Short(v)).I16(Short(h));
  }
  // left, top, right, bottom as top, left, bottom, right.
  void Rect() {
    std::int32_t r[4];
    for (std::int32_t& x : r) x = static_cast<std::int32_t>(Get(4));
    if (!dropping_) out_.I16(Short(r[1])).I16(Short(r[0])).I16(Short(r[3])).I16(Short(r[2]));
  }
  void AxisLine() {
    Point();
    Point();
    Reals(12);
  }
  void ShaderLayer() {
    constexpr std::size_t kLayerSize = 606;
    if (at_ + kLayerSize > in_.size()) throw std::runtime_error("short");
    Bytes layer(in_.begin() + static_cast<long>(at_), in_.begin() + static_cast<long>(at_ + kLayerSize));
    at_ += kLayerSize;
    SwapShaderLayer(layer.data());
    if (!dropping_) out_.Raw(layer);
  }

  const Bytes& in_;
  Builder out_;
  bool extended_;
  std::int32_t version_;
  std::size_t at_ = 0;
  bool dropping_ = false;
};
