/*
 * Checks the conversion of stored records between byte orders and of 12-byte extended reals to and
 * from doubles. A table pairs each record swap with the fields it should reverse; one test fills a
 * record with random bytes, works out which field owns which byte, and compares the swap with that
 * map before swapping back. Attribute values are tested on a small pool built by hand. The stream
 * tests go through the global gFileByteOrder, which has to be set before each conversion and is
 * put back by their fixture.
 */
#include "base/byteorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "files/attributeswap.h"
#include "model/attributes.h"
#include "model/points.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A group of bytes reversed as one unit; the offset counts bytes from the start of the record.
struct Field {
  int offset;
  int width;
};

// The fields of a stored record, written out from the format tables.
class Fields {
 public:
  Fields& I16(std::initializer_list<int> offsets) { return Add(offsets, 2); }
  Fields& I32(std::initializer_list<int> offsets) { return Add(offsets, 4); }
  Fields& F64(std::initializer_list<int> offsets) { return Add(offsets, 8); }
  // Adds neighbouring fields of equal width: Run(0, 4, 3) gives 32-bit fields at 0, 4 and 8. Like
  // the other builders it returns the object itself, so that calls can be chained.
  Fields& Run(int offset, int width, int count) {
    for (int i = 0; i < count; ++i) list.push_back({offset + width * i, width});
    return *this;
  }
  // Each offset stands for three doubles in a row, 24 bytes, reversed one by one and not as a
  // whole.
  Fields& P3(std::initializer_list<int> offsets) {
    for (int o : offsets) Run(o, 8, 3);
    return *this;
  }
  // Fills 136 bytes without a gap: four doubles, four points of 24 bytes from 32 to 127, and a
  // last double at 128.
  Fields& Camera(int o) {
    F64({o, o + 8, o + 16, o + 24});
    P3({o + 32, o + 56, o + 80, o + 104});
    return F64({o + 128});
  }
  Fields& AxisLine(int o) {
    I32({o, o + 4, o + 8, o + 12});
    return P3({o + 16, o + 40, o + 64, o + 88});
  }
  Fields& Smoothing(int o) { return I32({o}).I16({o + 4, o + 6}).I32({o + 8}); }
  // Bytes 4 to 35 are not listed, and a byte without a field is expected to stay as it was. The
  // same holds for the gaps in the other layouts.
  Fields& TextureMapping(int o) {
    I32({o, o + 36}).I16({o + 40});
    return Run(o + 42, 4, 10);
  }
  // A shader layer whose words name no known layout: 150 32-bit values.
  Fields& PlainLayer(int o) { return Run(o, 2, 3).Run(o + 6, 4, 150); }
  // Spans 122 bytes, with 46 to 109 left alone. It is used for the sun record itself and, at
  // offset 130, inside the light record.
  Fields& Sun(int o) {
    I16({o, o + 2, o + 4, o + 6}).F64({o + 8, o + 16, o + 24});
    return Run(o + 32, 2, 7).I32({o + 110, o + 114, o + 118});
  }

  std::vector<Field> list;

 private:
  Fields& Add(std::initializer_list<int> offsets, int width) {
    for (int o : offsets) list.push_back({o, width});
    return *this;
  }
};

// Plain-layout words (in either byte order) for the shader layers inside a record.
void MarkPlainLayer(Bytes& b, int o) {
  // Both bytes of each word are 9, so the word reads 0x0909 in either order. A layer keeps its
  // plain layout when the swapped record is swapped a second time.
  for (int i = 0; i < 3; ++i) {
    b[o + 2 * i] = 9;
    b[o + 2 * i + 1] = 9;
  }
}

// One row of the table. Where prepare is set, it runs on the random bytes before the swap and
// fixes the words that decide the layout; otherwise the field list would not fit the layout
// chosen.
struct SwapCase {
  const char* name;
  std::function<void(void*)> swap;
  int size;
  Fields fields;
  std::function<void(Bytes&)> prepare;
};

// Sizes and offsets are written out as numbers and not taken from the structures, so that a change
// in a structure's layout shows up as a failure.
std::vector<SwapCase> SwapCases() {
  std::vector<SwapCase> cases;
  auto add = [&](const char* name, std::function<void(void*)> swap, int size, Fields fields,
                 std::function<void(Bytes&)> prepare = nullptr) {
    cases.push_back({name, std::move(swap), size, std::move(fields), std::move(prepare)});
  };
  add("face", SwapFaceRecord, 12, Fields().Run(0, 4, 3));
  add("outline", SwapOutlineRecord, 20, Fields().Run(0, 4, 5));
  add("segment", SwapSegmentRecord, 24, Fields().Run(0, 4, 6));
  add("group node", SwapGroupNodeRecord, 22, Fields().I32({2, 6, 10, 14, 18}));
  add("attribute link", SwapAttributeLinkRecord, 12, Fields().Run(0, 4, 3));
  add("attribute value", SwapAttributeValueRecord, 10, Fields().I32({0}).I16({4}).I32({6}));
  add("rounding item", SwapRoundingItemRecord, 12, Fields().I16({0}).F64({2}));
  add("rounding index", SwapRoundingIndexEntry, 4, Fields().I32({0}));
  add("control parameters", SwapControlParametersRecord, 44, Fields().I16({0, 2, 4}).F64({12, 20, 28, 36}));
  {
    // Record offsets less the two pointers in front of the stored bytes.
    Fields f;
    f.I16({6, 8}).F64({10, 18, 26, 34, 42}).I32({50}).I16({54}).F64({62, 70, 78});
    // Two groups of 28 bytes, the second ending at 142, the end of the record. Each starts with
    // two bytes that are not swapped, then has a 16-bit value and one point.
    for (int side : {86, 114}) f.I16({side + 2}).P3({side + 4});
    add("text data", SwapTextDataRecord, 142, f);
  }
  add("style run", SwapStyleRunRecord, 4, Fields().I16({0, 2}));
  add("text style", SwapTextStyleRecord, 6, Fields().I16({0, 4}));
  add("symbol instance", SwapSymbolInstanceRecord, 134,
      Fields().I16({0}).P3({2, 26, 50}).Run(74, 8, 6).I32({122}).I16({126, 128}));
  add("unit format", SwapUnitFormatRecord, 32, Fields().F64({6}).I16({14, 16}).F64({24}));
  add("modeling defaults", SwapModelingDefaultsRecord, 32, Fields().F64({0}).Run(8, 2, 10));
  add("camera block", SwapCameraBlock, 136, Fields().Camera(0));
  {
    Fields f;
    // The parts follow on without a gap: 2 + 128 + 128 = 258, three axis lines of 112 bytes reach
    // 594, and two runs of six doubles end at 690, the record size.
    f.I16({0}).Run(2, 8, 16).Run(130, 8, 16).AxisLine(258).AxisLine(370).AxisLine(482).Run(594, 8, 6).Run(642, 8,
                                                                                                          6);
    add("reference plane", SwapReferencePlaneRecord, 690, f);
  }
  add("axis line", SwapAxisLineRecord, 112, Fields().AxisLine(0));
  add("named view", SwapNamedViewRecord, 270, Fields().Run(50, 8, 4).I16({82}).P3({84}).Camera(108).I16({244}).P3({246}));
  add("old view", SwapOldViewRecord, 254, Fields().Run(52, 8, 4).F64({84}).I16({92}).P3({94}).Camera(118));
  add("named plane", SwapNamedPlaneRecord, 242, Fields().P3({0, 24, 48, 72, 96, 120}).Run(144, 8, 6));
  add("old named plane 16", SwapOldNamedPlane16Record, 400,
      Fields().AxisLine(0).AxisLine(112).AxisLine(224).F64({336, 344}).Run(352, 8, 6));
  add("old named plane 10", SwapOldNamedPlane10Record, 120, Fields().P3({0, 24, 48}).Run(72, 8, 6));
  add("layer", SwapLayerRecord, 66, Fields().I16({62, 64}));
  add("font entry", SwapFontEntryRecord, 74, Fields().I16({0, 2, 4, 6, 72}));
  add("font name entry", SwapFontNameEntryRecord, 66, Fields().I16({0}));
  add("short font name entry", SwapShortFontNameEntryRecord, 34, Fields().I16({0}));
  // Mode 16: 16 + 16 colour entries.
  add("colour table mode 16", SwapWindowColorTable, 1556, Fields().I16({0, 2, 4, 6}).Run(12, 2, 3 * 32).F64({1548}),
      [](Bytes& b) {
        b[2] = 16;
        b[3] = 0;
      });
  // Mode 240 with 100 colours: 116 entries.
  add("colour table mode 240", SwapWindowColorTable, 1556,
      Fields().I16({0, 2, 4, 6}).Run(12, 2, 3 * 116).F64({1548}), [](Bytes& b) {
        b[2] = 240;
        b[3] = 0;
        b[4] = 100;
        b[5] = 0;
      });
  // The image type at 584 is swapped too: it is compared as a number.
  add("underlay", SwapUnderlayRecord, 592,
      Fields().I16({0, 2, 4, 6, 8}).F64({10, 18, 26}).Run(38, 8, 4).I16({72}).I32({74, 584}));
  {
    Fields f;
    f.I32({0}).I16({4, 6}).Smoothing(8).I16({24, 26, 28}).I32({30, 34}).PlainLayer(38).I32({658, 662});
    f.Smoothing(666).I32({678}).F64({682, 690, 698, 706}).I16({714, 716, 718, 720}).I32({722});
    f.I16({726, 728, 730, 748}).F64({750, 758}).P3({766, 790}).F64({814, 822, 830});
    add("render settings", SwapRenderSettingsRecord, 838, f, [](Bytes& b) { MarkPlainLayer(b, 38); });
  }
  {
    Fields f;
    f.I32({0}).PlainLayer(4).PlainLayer(3904).I16({3838}).Run(4510, 4, 6);
    // Six groups of 538 bytes start at 610, right behind the first shader layer (4 + 606), and end
    // at 3838, where the next 16-bit field lies.
    for (int i = 0; i < 6; ++i) {
      int e = 610 + 538 * i;
      f.I16({e}).I32({e + 2, e + 514, e + 518}).Run(e + 522, 2, 6);
    }
    add("environment", SwapEnvironmentRecord, 4534, f, [](Bytes& b) {
      MarkPlainLayer(b, 4);
      MarkPlainLayer(b, 3904);
    });
  }
  {
    Fields f;
    f.I16({0, 2}).I32({36}).I16({40}).Run(42, 4, 4).I32({58, 62, 66}).I16({70, 72}).I32({74, 78}).P3({82, 106});
    f.Sun(130).I16({252}).I32({254, 258});
    add("light", SwapLightRecord, 262, f);
  }
  add("sun", SwapSunRecord, 122, Fields().Sun(0));
  add("legacy sun", SwapLegacySunRecord, 318,
      Fields().Run(0, 2, 4).F64({8, 16, 24}).I32({32}).Run(36, 2, 7).I32({306, 310, 314}));
  {
    // Four shader layers of 606 bytes run from 12328 to 14752. Each needs its own marking, since
    // the layout is chosen by the words at the head of the layer.
    auto mark = [](Bytes& b) {
      for (int i = 0; i < 4; ++i) MarkPlainLayer(b, 12328 + 606 * i);
    };
    Fields head;
    head.I16({0, 2}).I32({36});
    for (int i = 0; i < 4; ++i) head.PlainLayer(12328 + 606 * i);
    // Copied before the three last doubles are added, so the two cases differ just in bytes 14752
    // to 14775. With the flag at 0 those 24 bytes must stay as stored.
    Fields tail = head;
    tail.F64({14752, 14760, 14768});
    add("surface style", [](void* p) { SwapSurfaceStyle(p, 1); }, 14776, tail, mark);
    add("surface style without tail", [](void* p) { SwapSurfaceStyle(p, 0); }, 14776, head, mark);
  }
  add("library entry head", SwapLibraryEntryHead, 6, Fields().I16({0}).I32({2}));
  add("block header", SwapBlockHeader, 14, Fields().I16({0}).I32({2, 6, 10}));
  add("directory entry", SwapDirectoryEntry, 8, Fields().I16({0, 2}).I32({4}));
  add("SMTH value", SwapSmoothingValue, 12, Fields().Smoothing(0));
  add("TXMP value", SwapTextureMappingValue, 82, Fields().TextureMapping(0));
  {
    Fields f;
    f.I16({0});
    // 32 entries of 92 bytes behind a 16-bit value: 2 + 32 * 92 = 2946. In each, the texture
    // mapping takes 82 bytes and the three fields behind it the other 10.
    for (int i = 0; i < 32; ++i) {
      int d = 2 + 92 * i;
      f.TextureMapping(d).I32({d + 82, d + 86}).I16({d + 90});
    }
    add("DCAL value", SwapDecalsValue, 2946, f);
  }
  // Shader layers of each layout, with words given natively.
  auto layer = [](std::int16_t a, std::int16_t b, std::int16_t c) {
    // Captures by value, because the returned function is called long after a, b and c have gone.
    return [=](Bytes& bytes) {
      std::memcpy(&bytes[0], &a, 2);
      std::memcpy(&bytes[2], &b, 2);
      std::memcpy(&bytes[4], &c, 2);
    };
  };
  {
    // Behind its three words layout A leaves 64 bytes alone and layout B 512. Then come a 16-bit
    // value, 32-bit values (three in A, two in B), six 16-bit values, a gap of four bytes, and
    // 32-bit values up to 604. The last two bytes of the 606 belong to no field in either.
    Fields a;
    a.Run(0, 2, 3).I16({6 + 64}).I32({6 + 66, 6 + 70, 6 + 74}).Run(6 + 78, 2, 6).Run(6 + 94, 4, 126);
    add("shader layer A", SwapShaderLayer, 606, a, layer(0, 1, 2));
    add("shader layer A (5, 3)", SwapShaderLayer, 606, a, layer(5, 3, 0));
    Fields b;
    b.Run(0, 2, 3).I16({6 + 512}).I32({6 + 514, 6 + 518}).Run(6 + 522, 2, 6).Run(6 + 538, 4, 15);
    add("shader layer B", SwapShaderLayer, 606, b, layer(3, 1, 3));
    add("shader layer B (7, 3)", SwapShaderLayer, 606, b, layer(7, 3, 9));
    add("shader layer plain", SwapShaderLayer, 606, Fields().PlainLayer(0), layer(4, 1, 0));
  }
  return cases;
}

TEST(RecordSwaps, EachSwapsExactlyItsFieldsAndIsItsOwnInverse) {
  std::mt19937 random(7);
  for (const SwapCase& c : SwapCases()) {
    SCOPED_TRACE(c.name);
    Bytes original(c.size);
    for (auto& b : original) b = static_cast<std::uint8_t>(random());
    if (c.prepare) c.prepare(original);

    // Maps each byte to the index of its field, or -1 for none. The assertions while filling it
    // catch mistakes in the table, such as a field past the end or two that overlap, before the
    // swap is blamed for them.
    std::vector<int> owner(c.size, -1);
    for (std::size_t i = 0; i < c.fields.list.size(); ++i) {
      const Field& f = c.fields.list[i];
      ASSERT_LE(f.offset + f.width, c.size) << "field at " << f.offset;
      for (int k = 0; k < f.width; ++k) {
        ASSERT_EQ(owner[f.offset + k], -1) << "fields overlap at " << f.offset + k;
        owner[f.offset + k] = static_cast<int>(i);
      }
    }

    Bytes swapped = original;
    c.swap(swapped.data());
    for (int i = 0; i < c.size; ++i) {
      if (owner[i] < 0) {
        EXPECT_EQ(swapped[i], original[i]) << "byte " << i << " must stay as stored";
      } else {
        const Field& f = c.fields.list[owner[i]];
        // The mirrored position within the field. For a field at offset 2 with width 4, byte 3
        // must have come from 2 + 4 - 1 - (3 - 2) = 4.
        EXPECT_EQ(swapped[i], original[f.offset + f.width - 1 - (i - f.offset)]) << "byte " << i;
      }
    }
    // Records whose layout depends on their own contents are the hard case here: the second call
    // sees those words already reversed and must still pick the same fields.
    Bytes twice = swapped;
    c.swap(twice.data());
    EXPECT_EQ(twice, original);
  }
}

TEST(RecordSwaps, GenericSwaps) {
  std::uint8_t b[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Lengths 0 and 1 have nothing to exchange and must leave the array alone.
  SwapBytes(b, 0);
  SwapBytes(b, 1);
  EXPECT_EQ(b[0], 1);
  SwapBytes(b, 3);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], 2);
  EXPECT_EQ(b[2], 1);
  SwapBytes(b, 3);
  SwapBytes(b, 12);
  EXPECT_EQ(b[0], 12);
  EXPECT_EQ(b[11], 1);
  // With the first three bytes put back and all twelve reversed, position 5 gets what was at 11 -
  // 5 = 6, the value 7.
  EXPECT_EQ(b[5], 7);

  std::int32_t values[3] = {0x01020304, -2, 7};
  SwapInt32Array(values, 3);
  EXPECT_EQ(values[0], 0x04030201);
  // -2 is 0xFFFFFFFE, so its low byte FE moves to the top.
  EXPECT_EQ(values[1], static_cast<std::int32_t>(0xFEFFFFFF));
  SwapInt32Array(values, 3);
  EXPECT_EQ(values[1], -2);

  ModelPoint points[2] = {{1, 2, 3}, {-4, 5.5, 1e300}};
  SwapPointArray(points, 2);
  // The points are swapped twice before any is looked at, since a reversed double means nothing as
  // a number.
  SwapPointArray(points, 2);
  EXPECT_EQ(points[1].z, 1e300);
}

TEST(AttributeValueSwap, SwapsBuiltInValuesByTagAndLeavesOthers) {
  std::uint8_t pool[40] = {};
  // In the descriptors below the second number is the tag and the third the value's offset in the
  // pool. The last COLR would need bytes 39 and 40, but the pool ends at 39.
  AttributeValue values[5] = {
      {1, -4, 0},    // COLR: 2 bytes
      {1, -1, 2},    // NAME: never swapped
      {1, 3, 6},     // a project's own tag: never swapped
      {1, -14, 10},  // FDCL: 4 bytes
      {1, -4, 39},   // COLR whose value would pass the pool: left alone
  };
  // Each byte holds its own index, so a moved byte shows where it came from.
  for (int i = 0; i < 40; ++i) pool[i] = static_cast<std::uint8_t>(i);
  AttributeStore store{};
  store.values = values;
  // Both limits are the index of the last item and not a count: 4 for five descriptors, 39 for
  // forty bytes.
  store.lastValue = 4;
  store.data = pool;
  store.lastData = 39;
  SwapAttributeValues(&store, 0, 5);
  EXPECT_EQ(pool[0], 1);
  EXPECT_EQ(pool[1], 0);
  for (int i = 2; i < 10; ++i) EXPECT_EQ(pool[i], i);
  EXPECT_EQ(pool[10], 13);
  EXPECT_EQ(pool[13], 10);
  EXPECT_EQ(pool[39], 39);
  // Past the last descriptor nothing is touched.
  SwapAttributeValues(&store, 3, 10);
  // Descriptor 3 was swapped a second time, which undoes the first, while the request reached far
  // beyond the last descriptor.
  EXPECT_EQ(pool[10], 10);
}

// Extended reals are written here in their big-endian byte order.
using Extended = std::array<std::uint8_t, 12>;

// Puts the sign and 15-bit exponent in bytes 0 and 1, leaves 2 and 3 zero, and writes the
// significand from byte 11 down to 4. For -2.5 the exponent 16384 is 0x4000, so the value begins
// C0 00 00 00 A0.
Extended MakeExtended(bool negative, int exponent, std::uint64_t significand) {
  Extended e{};
  e[0] = static_cast<std::uint8_t>((negative ? 0x80 : 0) | (exponent >> 8));
  e[1] = static_cast<std::uint8_t>(exponent);
  for (int i = 11; i >= 4; --i) {
    e[i] = static_cast<std::uint8_t>(significand);
    significand >>= 8;
  }
  return e;
}

// Comparing bits instead of values keeps +0 and -0 apart, which the equality of doubles does not.
std::uint64_t BitsOf(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

double FromBigEndian(const std::uint8_t* b) {
  std::uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u = u << 8 | b[i];
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

TEST(ExtendedReals, NarrowTable) {
  struct Case {
    const char* name;
    Extended extended;
    std::uint64_t doubleBits;
  };
  // For -2.5 the exponent becomes 16384 - 16383 + 1023 = 1024, which with the sign gives 0xC00.
  // The significand moves down 11 bits and loses its leading 1, leaving a fraction that starts
  // with 4: 0xC004 and zeros. Exponents outside the range of a double are held at the smallest or
  // largest normal one.
  const Case cases[] = {
      {"1.0", MakeExtended(false, 16383, 0x8000000000000000ull), 0x3FF0000000000000ull},
      {"-2.5", MakeExtended(true, 16384, 0xA000000000000000ull), 0xC004000000000000ull},
      {"2^-1100 keeps the smallest normal exponent", MakeExtended(false, 16383 - 1100, 0x8000000000000000ull),
       0x0010000000000000ull},
      {"+0", MakeExtended(false, 0, 0), 0},
      {"-0 reads as +0", MakeExtended(true, 0, 0), 0},
      {"unnormal drops sign and exponent", MakeExtended(true, 16383, 0x4000000000000800ull),
       0x0008000000000001ull},
      {"infinity becomes the largest exponent", MakeExtended(false, 0x7FFF, 0x8000000000000000ull),
       0x7FE0000000000000ull},
      {"infinity keeps its stored fraction", MakeExtended(true, 0x7FFF, 0xC000000000000000ull),
       0xFFE8000000000000ull},
      {"low 11 bits are truncated", MakeExtended(false, 16383, 0x80000000000007FFull), 0x3FF0000000000000ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t d[8];
    NarrowExtendedReal(c.extended.data(), d);
    std::uint64_t got = 0;
    // The narrowed double comes out with its highest byte first, so it is put together from the
    // front.
    for (int i = 0; i < 8; ++i) got = got << 8 | d[i];
    EXPECT_EQ(got, c.doubleBits);
    // ExtendedValue is the same bytes in memory order: byte-reversed on this machine.
    EXPECT_EQ(BitsOf(ExtendedValue(c.extended.data())), __builtin_bswap64(c.doubleBits));
  }
}

TEST(ExtendedReals, WidenThenNarrowRoundTrips) {
  std::mt19937_64 random(11);
  std::vector<double> values = {1.0, -1.0, 3.141592653589793, 1e-310, std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(), -123456.789};
  for (int i = 0; i < 500; ++i) {
    std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, 8);
    // Infinities and NaNs are left out because narrowing turns the top exponent into a finite one,
    // as the table above shows, and they could not come back unchanged.
    if (std::isfinite(d)) values.push_back(d);
  }
  for (double v : values) {
    std::uint64_t bits = BitsOf(v);
    std::uint8_t big[8];
    for (int i = 0; i < 8; ++i) big[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    std::uint8_t extended[12];
    WidenToExtendedReal(big, extended);
    // Widening writes the sign and exponent word twice, in bytes 0-1 and again in 2-3. Narrowing
    // does not need the copy, since MakeExtended leaves those bytes zero.
    EXPECT_EQ(extended[0], extended[2]);
    EXPECT_EQ(extended[1], extended[3]);
    std::uint8_t back[8];
    NarrowExtendedReal(extended, back);
    // An exponent field of zero means a subnormal number or a zero. Its fraction survives the
    // round trip but its sign does not, so the expected value is the positive one.
    const bool subnormal = ((bits >> 52) & 0x7FF) == 0;
    double expected = v;
    if (subnormal) expected = std::fabs(v);
    EXPECT_EQ(BitsOf(FromBigEndian(back)), BitsOf(expected)) << v;
  }
  // 1.0 widens to exponent 16383 with the integer bit set.
  std::uint8_t one[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  std::uint8_t e[12];
  WidenToExtendedReal(one, e);
  const Extended expected = {0x3F, 0xFF, 0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(e, expected.data(), 12));
}

// Gives each test its own temporary file and sets the global byte order back to little-endian,
// since a test may finish with it changed.
class ExtendedStream : public ::testing::Test {
 protected:
  void SetUp() override { file_ = std::tmpfile(); }
  void TearDown() override {
    std::fclose(file_);
    gFileByteOrder = kLittleEndianFile;
  }
  std::FILE* file_ = nullptr;
};

TEST_F(ExtendedStream, LittleAndBigEndianFilesGiveTheSameDouble) {
  // The significand 0xC0... stands for 1.5 and the exponent for 2 to the power 3: 1.5 * 8 = 12.
  const Extended value = MakeExtended(true, 16383 + 3, 0xC000000000000000ull);  // -12.0
  Extended reversed = value;
  std::reverse(reversed.begin(), reversed.end());
  std::fwrite(reversed.data(), 1, 12, file_);
  std::fwrite(value.data(), 1, 12, file_);
  std::rewind(file_);

  double d[2] = {0, 0};
  gFileByteOrder = kLittleEndianFile;
  ASSERT_EQ(ReadExtendedReals(d, 1, file_), 0);
  EXPECT_EQ(d[0], -12.0);
  // For a big-endian file the reader leaves the double in the file's byte order. That lets the
  // extended real be handled like the other fields of a record, all reversed together afterwards;
  // leaving out the swap below would give a wrong number.
  gFileByteOrder = 0;
  ASSERT_EQ(ReadExtendedReals(d + 1, 1, file_), 0);
  SwapReal8(&d[1]);  // the record swap a big-endian reader applies
  EXPECT_EQ(d[1], -12.0);

  // In memory the same conversion applies.
  double m = 0;
  // The conversion in memory follows the same global, which still says big-endian from the read
  // above.
  gFileByteOrder = kLittleEndianFile;
  ConvertExtendedReals(reversed.data(), &m, 1);
  EXPECT_EQ(m, -12.0);
}

TEST_F(ExtendedStream, ShortReadStopsWithANonZeroCodeKeepingWhatWasRead) {
  const Extended one = MakeExtended(false, 16383, 0x8000000000000000ull);
  Extended reversed = one;
  std::reverse(reversed.begin(), reversed.end());
  std::fwrite(reversed.data(), 1, 12, file_);
  // Five of the second value's twelve bytes, so the file ends in the middle of it.
  std::fwrite(reversed.data(), 1, 5, file_);
  std::rewind(file_);
  double d[2] = {0, 0};
  EXPECT_NE(ReadExtendedReals(d, 2, file_), 0);
  // The first value is already converted when the call fails, so a caller finds good data in front
  // of the point where the file ended.
  EXPECT_EQ(d[0], 1.0);
}

}  // namespace
