/*
 * Checks writing and reading of compressed blocks: a 14-byte header, then data held plain, as
 * packed byte planes, as LZW codes, or as both packings together. The fixture writes a block
 * through a real file into a byte vector, and the tests inspect or damage that vector and read it
 * back through a stream. The faster packing and unpacking paths are held against slow reference
 * loops written out here. Some tests change process-wide settings (wide vectors, the allocation
 * limit, the scratch memory), which the fixture puts back after each test. Random data comes from
 * fixed seeds.
 */
#include "base/blocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "base/byteorder.h"
#include "base/streams.h"
#include "platform/win32/memory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fields lie at offsets 0, 2, 6 and 10 in a block with no gaps, while the compiler pads this
// struct after the 16-bit member. It therefore has to be filled field by field and not by one copy
// of sizeof(Header).
struct Header {
  std::int16_t method;
  std::int32_t elementSize;
  std::int32_t length;
  std::int32_t storedLength;
};

// Takes the bytes in the machine's own order, so it suits blocks as Write returns them but not one
// whose header has been through SwapBlockHeader. The block must hold at least 14 bytes, as no
// length is checked here.
Header HeaderOf(const Bytes& block) {
  Header h;
  std::memcpy(&h.method, block.data(), 2);
  std::memcpy(&h.elementSize, block.data() + 2, 4);
  std::memcpy(&h.length, block.data() + 6, 4);
  std::memcpy(&h.storedLength, block.data() + 10, 4);
  return h;
}

Bytes Stored(const Bytes& block) { return Bytes(block.begin() + kBlockHeaderSize, block.end()); }

// A memory file: blocks written to it and read from it.
class BlockFile : public ::testing::Test {
 protected:
  // Runs even when an ASSERT has left a test early, for instance inside a loop that had switched
  // wide vectors off. Without it the switch or the allocation limit would carry over into the next
  // test.
  void TearDown() override {
    AllowWideVectorsForTesting(true);
    FreeBlockScratch();
    win32::SetGlobalAllocLimitForTesting(0);
  }

  // The file position after writing gives the size of the block, so header and data come back
  // together. The checks are EXPECT because an ASSERT cannot be used in a function that returns a
  // value.
  Bytes Write(std::int16_t method, std::int32_t elementSize, const Bytes& data) {
    std::FILE* f = std::tmpfile();
    EXPECT_EQ(WriteCompressedBlock(method, elementSize, static_cast<std::int32_t>(data.size()), data.data(), f), 0);
    Bytes out(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
  }

  // Reads a block from exactly these bytes; the result and what was read.
  std::int16_t Read(const Bytes& file, Bytes* data, std::int32_t* elementSize = nullptr,
                    std::uint8_t byteOrder = kLittleEndianFile) {
    // A memory stream over a copy (a temporary file when empty).
    Bytes copy = file;
    std::FILE* f = copy.empty() ? std::tmpfile() : fmemopen(copy.data(), copy.size(), "rb");
    EXPECT_NE(f, nullptr);
    std::int32_t size = -1, length = -1;
    // A pointer that is neither null nor usable, so the null expected below for an empty block has
    // to be put there by the reader. The sizes start at -1 for the same reason.
    void* buffer = reinterpret_cast<void*>(1);
    std::int16_t err = ReadCompressedBlock(&size, &length, &buffer, f, byteOrder);
    data->clear();
    if (err == 0) {
      if (length > 0) {
        EXPECT_NE(buffer, nullptr);
        auto* p = static_cast<std::uint8_t*>(buffer);
        // The bytes are copied out at once and the buffer is not freed here; the scratch memory is
        // released by FreeBlockScratch in TearDown.
        data->assign(p, p + length);
      } else {
        EXPECT_EQ(buffer, nullptr);
      }
    }
    // Handed over on failure as well, when it may still be the -1 set above, so callers should
    // look at the error first.
    if (elementSize) *elementSize = size;
    std::fclose(f);
    return err;
  }
};

TEST_F(BlockFile, HundredFourByteZerosPackToFourRuns) {
  Bytes block = Write(1, 4, Bytes(400, 0));
  Header h = HeaderOf(block);
  EXPECT_EQ(h.method, 1);
  EXPECT_EQ(h.elementSize, 4);
  EXPECT_EQ(h.length, 400);
  EXPECT_EQ(h.storedLength, 8);
  // Each of the four planes has 100 zero bytes and is packed on its own. 0x9D is -99 as a signed
  // byte, and a negative header h repeats the next byte 1 - h times: 1 + 99 = 100. Four runs of
  // two bytes make the stored length 8.
  EXPECT_EQ(Stored(block), (Bytes{0x9D, 0, 0x9D, 0, 0x9D, 0, 0x9D, 0}));
  Bytes back;
  std::int32_t size = 0;
  ASSERT_EQ(Read(block, &back, &size), 0);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(back, Bytes(400, 0));
}

// The packer ends a run at 128 bytes, so 300 splits into 128 + 128 + 44. The header of a run of n
// bytes is -(n - 1), which gives 0x81, 0x81 and 0xD5.
TEST_F(BlockFile, ThreeHundredEqualBytesMakeRunsOf128_128_44) {
  Bytes block = Write(1, 1, Bytes(300, 0x5A));
  EXPECT_EQ(Stored(block), (Bytes{0x81, 0x5A, 0x81, 0x5A, 0xD5, 0x5A}));  // -127, -127, -43
}

TEST_F(BlockFile, PackingThatDoesNotShrinkIsDropped) {
  Bytes data = {1, 1, 2, 2, 3};
  Bytes packed(PackedPlanesBound(1, 5));
  // Goes in as the number of plain bytes and comes back as the number of packed bytes, here
  // larger: header 4 announces five literals, so 5 bytes become 6.
  std::int32_t length = 5;
  PackBytePlanes(data.data(), packed.data(), 1, &length);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 6), (Bytes{4, 1, 1, 2, 2, 3}));

  // The writer compares the packed size with the plain one and falls back to method 0. A reader
  // must therefore go by the method in the header and not by the one that was asked for.
  Bytes block = Write(1, 1, data);
  Header h = HeaderOf(block);
  EXPECT_EQ(h.method, 0);
  EXPECT_EQ(h.storedLength, 5);
  EXPECT_EQ(Stored(block), data);
}

TEST_F(BlockFile, LiteralStopsBeforeThreeEqualBytesAndTwoNeverRepeat) {
  struct Case {
    Bytes data;
    Bytes packed;
  };
  // In the first case header 1 stands for two literals, and 0xFE is -2, so the 3 is repeated three
  // times. Two equal bytes stay in a literal, as {7, 7} shows.
  const Case cases[] = {
      {{1, 2, 3, 3, 3}, {1, 1, 2, 0xFE, 3}},
      {{7, 7}, {1, 7, 7}},
      {{9}, {0, 9}},
  };
  for (const Case& c : cases) {
    Bytes out(PackedPlanesBound(1, static_cast<std::int32_t>(c.data.size())));
    auto length = static_cast<std::int32_t>(c.data.size());
    PackBytePlanes(c.data.data(), out.data(), 1, &length);
    out.resize(length);
    EXPECT_EQ(out, c.packed);
    Bytes back(c.data.size());
    EXPECT_EQ(UnpackBytePlanes(out.data(), length, back.data(), 1, static_cast<std::int32_t>(back.size())), 0);
    EXPECT_EQ(back, c.data);
  }
  // A -128 header repeats 129 times (written by other versions only).
  Bytes back(129);
  const Bytes run = {0x80, 4};
  EXPECT_EQ(UnpackBytePlanes(run.data(), 2, back.data(), 1, 129), 0);
  EXPECT_EQ(back, Bytes(129, 4));
}

TEST_F(BlockFile, LZWOfAbc) {
  const Bytes abc = {'a', 'b', 'c'};
  Bytes out(64);
  std::int32_t length = 0;
  ASSERT_EQ(CompressLZW(abc.data(), 3, out.data(), &length, 64), 0);
  out.resize(length);
  // The codes are 9 bits wide with the highest bit first: 256 (clear), 97, 98, 99 and 257 (end).
  // That makes 45 bits, filled up with three zero bits to six bytes. The first byte, 0x80, is the
  // top eight bits of 256.
  EXPECT_EQ(out, (Bytes{0x80, 0x18, 0x4C, 0x46, 0x38, 0x08}));

  Bytes back(3);
  std::int32_t produced = 0;
  ASSERT_EQ(DecompressLZW(out.data(), length, back.data(), 3, &produced, 1), 0);
  EXPECT_EQ(produced, 3);
  EXPECT_EQ(back, abc);

  // Without its leading clear code the stream is refused.
  const Bytes noClear = {0x30, 0xC0, 0x40, 0x00};  // 97, then 257
  // The end code alone does not make a stream valid: the first code has to be the clear code, even
  // though 97 would decode by itself.
  EXPECT_EQ(DecompressLZW(noClear.data(), 4, back.data(), 3, &produced, 1), kLZWNoClear);
  // One byte of room is too little.
  EXPECT_EQ(DecompressLZW(out.data(), length, back.data(), 2, &produced, 1), kDamagedDataCode);
  // A limit the output cannot meet.
  EXPECT_EQ(CompressLZW(abc.data(), 3, out.data(), &length, 6), kLZWOutputFull);
}

Bytes TopologyLike(std::mt19937& random, std::size_t length) {
  // Small ascending integers and repeated values, as index arrays hold.
  Bytes data(length);
  std::uniform_int_distribution<int> kind(0, 9);
  for (std::size_t i = 0; i < length; ++i) {
    int k = kind(random);
    // About six bytes in ten are zero, two in ten follow the position, rising by one every 7 bytes
    // and wrapping at 256, and two in ten are noise. This gives the packers runs, literals and
    // frequent changes between them.
    data[i] = k < 6 ? 0 : k < 8 ? static_cast<std::uint8_t>(i / 7) : static_cast<std::uint8_t>(random());
  }
  return data;
}

// The packer as it ran plane by plane over the array, one byte at a time: the
// bytes it wrote are the bytes files hold.
Bytes PackOneByteAtATime(const Bytes& data, std::int32_t size) {
  Bytes out;
  const auto length = static_cast<std::int64_t>(data.size());
  for (std::int64_t p = 0; p < size && p < length; ++p) {
    // The number of elements that have a byte p, rounded up because the last element may be cut
    // short. With 11 bytes of size 3 the planes hold (11 + 2) / 3 = 4, (10 + 2) / 3 = 4 and (9 +
    // 2) / 3 = 3 bytes, together 11.
    const std::int64_t m = (length - p + size - 1) / size;
    auto at = [&](std::int64_t k) { return data[static_cast<std::size_t>(k * size + p)]; };
    // True where three equal bytes begin. The test k + 2 < m comes first and keeps the other two
    // reads inside the plane.
    auto runAt = [&](std::int64_t k) { return k + 2 < m && at(k + 1) == at(k) && at(k + 2) == at(k); };
    for (std::int64_t k = 0; k < m;) {
      if (runAt(k)) {
        // runAt has already found three equal bytes. The run then grows to at most 128, whose
        // header is -127.
        std::int64_t run = 3;
        while (k + run < m && run < 128 && at(k + run) == at(k)) ++run;
        out.push_back(static_cast<std::uint8_t>(-(run - 1)));
        out.push_back(at(k));
        k += run;
        continue;
      }
      const std::int64_t start = k;
      std::int64_t count = 1;
      // The first byte is taken without asking, since runAt(k) was false for it. The literal ends
      // at 128 bytes, at the end of the plane, or just before three equal bytes, so that those can
      // become a run of their own.
      for (++k; k < m && count < 128 && !runAt(k); ++k) ++count;
      out.push_back(static_cast<std::uint8_t>(count - 1));
      for (std::int64_t i = 0; i < count; ++i) out.push_back(at(start + i));
    }
  }
  return out;
}

// Large arrays have their planes gathered before packing: the packed bytes are
// those of the plain packer at every element size and length, and a capacity
// one byte short is refused.
TEST_F(BlockFile, GatheredPlanesPackAsOneByteAtATime) {
  std::mt19937 random(55);
  for (std::int32_t size : {1, 2, 3, 12, 20, 24, 64, 65}) {
    for (std::int32_t count : {200, 343, 4097, 9001}) {
      for (std::int32_t extra : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "size " << size << " count " << count << " extra " << extra);
        // Stretches of index-like bytes, noise, one value (longer than a run
        // can be), pairs and triples, changing at odd places.
        Bytes data = TopologyLike(random, static_cast<std::size_t>(size * count - extra));
        for (std::size_t i = 0; i < data.size();) {
          const std::size_t stretch = 1 + random() % 700;
          const int kind = static_cast<int>(random() % 5);
          // The stretch may reach past the data, so its end is clamped. Kind 0 leaves the
          // index-like bytes alone. Kind 3 gives the same value to two neighbouring elements,
          // which must not become a run, and kind 4 gives it to three, the shortest run there is.
          for (std::size_t j = i; j < std::min(data.size(), i + stretch); ++j) {
            if (kind == 1) data[j] = static_cast<std::uint8_t>(random());
            if (kind == 2) data[j] = static_cast<std::uint8_t>(i);
            if (kind == 3) data[j] = static_cast<std::uint8_t>(j / (2 * size));
            if (kind == 4) data[j] = static_cast<std::uint8_t>(j / (3 * size) % 3);
          }
          i += stretch;
        }
        const Bytes expected = PackOneByteAtATime(data, size);
        const auto length = static_cast<std::int32_t>(data.size());
        Bytes packed(static_cast<std::size_t>(PackedPlanesBound(size, length)) + 1, 0xEE);
        const std::int32_t n = PackBytePlanesWithin(data.data(), packed.data(), size, length, length + 4096);
        // Must hold before the lines below, because n then serves as the exact limit: one byte
        // less answers -1, and n itself is enough.
        ASSERT_EQ(n, static_cast<std::int32_t>(expected.size()));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), packed.begin()));
        EXPECT_EQ(PackBytePlanesWithin(data.data(), packed.data(), size, length, n - 1), -1);
        EXPECT_EQ(PackBytePlanesWithin(data.data(), packed.data(), size, length, n), n);
      }
    }
  }
}

TEST_F(BlockFile, RandomArraysRoundTripAtEverySizeAndMethod) {
  std::mt19937 random(3);
  for (std::int32_t elementSize : {1, 4, 12, 24}) {
    for (std::int16_t method : {1, 4, 5}) {
      for (std::size_t count : {1, 2, 3, 50, 700, 4000}) {
        SCOPED_TRACE(::testing::Message() << "size " << elementSize << " method " << method << " count " << count);
        for (bool noise : {false, true}) {
          Bytes data = noise ? Bytes(count * elementSize) : TopologyLike(random, count * elementSize);
          if (noise)
            for (auto& b : data) b = static_cast<std::uint8_t>(random());
          Bytes block = Write(method, elementSize, data);
          Header h = HeaderOf(block);
          // The writer may drop a packing that does not pay but may not add one. For method 5 the
          // results 0, 1, 4 and 5 pass, while 2 would leave a bit standing.
          EXPECT_EQ(h.method & ~method, 0) << "only the packings asked for";
          EXPECT_LE(h.storedLength, static_cast<std::int32_t>(data.size()));
          Bytes back;
          std::int32_t size = 0;
          ASSERT_EQ(Read(block, &back, &size), 0);
          EXPECT_EQ(size, elementSize);
          EXPECT_EQ(back, data);

          // The same block from a big-endian file: only its header differs.
          Bytes big = block;
          SwapBlockHeader(big.data());
          ASSERT_EQ(Read(big, &back, nullptr, 0), 0);
          EXPECT_EQ(back, data);
        }
      }
    }
  }
}

TEST_F(BlockFile, LongLZWStreamsChangeWidthAndClearTheirTable) {
  std::mt19937 random(5);
  Bytes data(60000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(random() % 16);
  Bytes block = Write(4, 1, data);
  // Sixteen different values need about four bits each, so LZW has something to gain even on
  // random data. If the writer had fallen back to method 0, the rest of the test would pass
  // without decoding a single code.
  ASSERT_EQ(HeaderOf(block).method, 4);
  Bytes back;
  ASSERT_EQ(Read(block, &back), 0);
  EXPECT_EQ(back, data);

  // The same stream marked as the older variant: decoding with the late width
  // change fails, and the early change is tried next.
  Bytes older = block;
  // Changes the low byte of the method in the little-endian header and leaves the codes as they
  // were written.
  older[0] = kPackLZWLate;
  ASSERT_EQ(Read(older, &back), 0);
  EXPECT_EQ(back, data);
}

TEST_F(BlockFile, EmptyBlockReadsAsNullWhateverItsLength) {
  // The method and the stored length stay zero. Bytes 6 and 7 hold 0xE7 + 3 * 256 = 999, a length
  // with no data behind it, and the reader has to answer a null buffer and no bytes in spite of
  // it.
  Bytes block(kBlockHeaderSize, 0);
  block[2] = 12;
  block[6] = 0xE7;  // unpacked length 999
  block[7] = 3;
  Bytes back;
  std::int32_t size = 0;
  EXPECT_EQ(Read(block, &back, &size), 0);
  EXPECT_EQ(size, 12);
  EXPECT_TRUE(back.empty());

  // Packing was asked for, but with no input the writer leaves just the 14-byte header with method
  // 0.
  Bytes written = Write(1, 24, {});
  EXPECT_EQ(written.size(), static_cast<std::size_t>(kBlockHeaderSize));
  EXPECT_EQ(HeaderOf(written).method, 0);
}

TEST_F(BlockFile, MethodZeroAnswersTheBytesItHolds) {
  Bytes block = Write(0, 4, Bytes(12, 3));
  std::int32_t inflated = 4000;
  // Offset 6 is the unpacked length, which now claims 4000 bytes. Unpacked data is measured by the
  // stored length at offset 10, still 12, so the false claim must not enlarge the result.
  std::memcpy(block.data() + 6, &inflated, 4);
  Bytes back;
  ASSERT_EQ(Read(block, &back), 0);
  EXPECT_EQ(back.size(), 12u);
}

// Planes are unpacked a tile of elements at a time, runs going on across tiles;
// the result must be the plane-by-plane one at any element size and count.
TEST_F(BlockFile, PlanesUnpackInTilesAsPlaneByPlaneAndStraightIntoTheCallersArray) {
  std::mt19937 random(21);
  for (std::int32_t elementSize : {3, 8, 12, 20, 24, 36, 49}) {
    // The counts lie on both sides of 16 and of 512, where an unpacker working in fixed groups of
    // elements has to change to its handling of the remainder.
    for (std::int32_t count : {15, 16, 17, 511, 513, 1500}) {
      SCOPED_TRACE(::testing::Message() << "size " << elementSize << " count " << count);
      Bytes data(static_cast<std::size_t>(elementSize * count));
      // Stretches of 300 bytes alternate between noise, which packs as literals, and a constant 9
      // broken by a random byte at every seventh position, which mixes runs and literals.
      for (std::size_t i = 0; i < data.size(); ++i)
        data[i] =
            (i / 300) % 2 ? static_cast<std::uint8_t>(i % 7 == 0 ? random() : 9) : static_cast<std::uint8_t>(random());
      for (std::int32_t extra : {0, 1}) {  // a length that is not a whole number of elements
        const auto length = static_cast<std::int32_t>(data.size()) - extra;
        Bytes packed(static_cast<std::size_t>(PackedPlanesBound(elementSize, length)));
        std::int32_t packedLength = length;
        PackBytePlanes(data.data(), packed.data(), elementSize, &packedLength);
        for (bool wide : {true, false}) {  // with AVX2 where the processor has it, and without
          AllowWideVectorsForTesting(wide);
          // One byte longer than the result. The last byte keeps its 0xEE unless the unpacker
          // stores beyond the length it was given, as a wide store at the end of the array could.
          Bytes back(static_cast<std::size_t>(length) + 1, 0xEE);
          ASSERT_EQ(UnpackBytePlanes(packed.data(), packedLength, back.data(), elementSize, length), 0);
          EXPECT_EQ(back.back(), 0xEE) << "nothing past the end";
          back.pop_back();
          EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin())) << "wide " << wide;
          // The packed form has no bytes to spare: with its last byte gone, the final run lacks a
          // value it needs, so the unpacker must report damage and not accept a short plane.
          EXPECT_EQ(UnpackBytePlanes(packed.data(), packedLength - 1, back.data(), elementSize, length),
                    kDamagedDataCode);
        }
        AllowWideVectorsForTesting(true);
      }
      // Straight into the caller's array: room is asked for once the header is sound.
      Bytes block = Write(kPackBytePlanes | kPackLZW, elementSize, data);
      struct Room {
        Bytes array;
        int asked = 0;
      } room;
      // Captures nothing and finds its state through the context pointer, which the reader passes
      // on from the &room argument.
      auto make = [](void* context) -> void* {
        auto* r = static_cast<Room*>(context);
        ++r->asked;
        // The callback is not told a size, so the capacity reserved below stands in for it. The
        // comparison with data further down counts on that capacity being exactly data.size().
        r->array.assign(r->array.capacity(), 0);
        return r->array.data();
      };
      room.array.reserve(data.size());
      // The wrong length goes first: asked has to be still 0 after the refusal, and then 1 after
      // the one good read. In the other order the count could not show that the refused read never
      // asked for room.
      for (std::int32_t length : {static_cast<std::int32_t>(data.size()) + 1, static_cast<std::int32_t>(data.size())}) {
        Bytes copy = block;
        std::FILE* f = fmemopen(copy.data(), copy.size(), "rb");
        const std::int16_t err = ReadCompressedBlockInto(length, make, &room, f, kLittleEndianFile);
        std::fclose(f);
        if (length != static_cast<std::int32_t>(data.size())) {
          EXPECT_EQ(err, kDamagedDataCode);
          EXPECT_EQ(room.asked, 0);
        } else {
          EXPECT_EQ(err, 0);
          EXPECT_EQ(room.asked, 1);
          EXPECT_EQ(room.array, data);
        }
      }
      Bytes copy = block;
      std::FILE* f = fmemopen(copy.data(), copy.size(), "rb");
      // A callback that answers null is reported as a lack of memory and not as damage, since the
      // block itself is sound.
      EXPECT_EQ(ReadCompressedBlockInto(static_cast<std::int32_t>(data.size()), [](void*) -> void* { return nullptr; },
                                        nullptr, f, kLittleEndianFile),
                kReadMemoryCode);
      std::fclose(f);
    }
  }
}

// The plain reading of packed planes, one run at a time, for comparison with
// the unpacker's faster paths: 0 or -62.
std::int16_t UnpackOneRunAtATime(const Bytes& packed, std::int32_t size, std::int32_t length, Bytes* out) {
  // Starts out as zeros. When damage is found halfway, the array holds the planes decoded so far,
  // so callers compare it just when the answer is 0.
  out->assign(static_cast<std::size_t>(length), 0);
  std::size_t in = 0;
  for (std::int32_t p = 0; p < size && p < length; ++p) {
    const std::int32_t m = (length - p + size - 1) / size;
    for (std::int32_t k = 0; k < m;) {
      if (in >= packed.size()) return kDamagedDataCode;
      // The sign of the header chooses the kind of run: 2 means three literal bytes follow, and
      // 0xFE, which is -2, means one byte follows that is repeated three times.
      const int h = static_cast<std::int8_t>(packed[in++]);
      const std::int32_t n = h >= 0 ? h + 1 : 1 - h;
      const std::size_t stored = h >= 0 ? static_cast<std::size_t>(n) : 1;
      // A run may not go beyond its own plane, even if later planes have room, nor may it take
      // more bytes than are left. Both are tested before anything is copied.
      if (n > m - k || stored > packed.size() - in) return kDamagedDataCode;
      for (std::int32_t i = 0; i < n; ++i)
        (*out)[static_cast<std::size_t>(k + i) * size + p] = packed[in + (h >= 0 ? i : 0)];
      in += stored;
      k += n;
    }
  }
  // Packed bytes left over after the last plane are not counted as an error, and the unpacker
  // under test has to agree on that for the damaged inputs too.
  return 0;
}

// Planes of short repeated runs (each value held by four or three elements, as
// the segments of a quad or triangle share an outline) and of constant bytes,
// whole and damaged: the unpacker answers what the plain reading answers.
TEST_F(BlockFile, PlanesOfShortRunsUnpackAsOneRunAtATimeWholeAndDamaged) {
  std::mt19937 random(34);
  for (std::int32_t elementSize : {3, 8, 12, 20, 24, 36}) {
    for (std::int32_t count : {17, 513, 1500, 2100}) {
      SCOPED_TRACE(::testing::Message() << "size " << elementSize << " count " << count);
      Bytes data(static_cast<std::size_t>(elementSize * count));
      // Planes 0, 3, 6 and so on hold short runs: plane 6 reads 6, 6, 6, 6, 7 with four elements
      // to a value, plane 3 reads 3, 3, 3, 4 with three. Planes 1, 4, 7 are all zero, and the
      // remaining ones rise by 7 after every 600 elements.
      for (std::int32_t e = 0; e < count; ++e)
        for (std::int32_t p = 0; p < elementSize; ++p)
          data[static_cast<std::size_t>(e * elementSize + p)] =
              static_cast<std::uint8_t>(p % 3 == 0 ? (p % 2 ? e / 3 : e / 4) + p : p % 3 == 1 ? 0 : (e / 600) * 7);
      const auto length = static_cast<std::int32_t>(data.size());
      Bytes packed(static_cast<std::size_t>(PackedPlanesBound(elementSize, length)));
      std::int32_t packedLength = length;
      PackBytePlanes(data.data(), packed.data(), elementSize, &packedLength);
      packed.resize(static_cast<std::size_t>(packedLength));
      for (int variant = 0; variant < 40; ++variant) {
        Bytes damaged = packed;
        if (variant == 1) damaged.pop_back();
        if (variant == 2) damaged.resize(damaged.size() / 2);
        if (variant >= 3) {  // a header or value changed, mostly near the start
          const std::size_t at = random() % (variant % 2 ? damaged.size() : std::min<std::size_t>(damaged.size(), 64));
          // Flipping the top bit turns a repeat into a literal or the reverse: 0xFD, four copies,
          // becomes 0x7D, 126 literals. Adding 1 changes a length slightly: 0xFD becomes 0xFE,
          // three copies.
          damaged[at] = static_cast<std::uint8_t>(variant % 3 ? damaged[at] ^ 0x80 : damaged[at] + 1);
        }
        Bytes expected;
        const std::int16_t err = UnpackOneRunAtATime(damaged, elementSize, length, &expected);
        for (bool wide : {true, false}) {
          AllowWideVectorsForTesting(wide);
          Bytes back(static_cast<std::size_t>(length) + 1, 0xEE);
          // A damaged stream can still be well formed, so the reference decides whether success or
          // an error is right. What the unpacker leaves in the array after an error is not
          // compared, apart from the guard byte.
          ASSERT_EQ(UnpackBytePlanes(damaged.data(), static_cast<std::int32_t>(damaged.size()), back.data(),
                                     elementSize, length),
                    err)
              << "variant " << variant;
          EXPECT_EQ(back.back(), 0xEE) << "nothing past the end";
          back.pop_back();
          if (err == 0) {
            EXPECT_EQ(back, expected) << "variant " << variant << " wide " << wide;
          }
          if (variant == 0) {
            EXPECT_EQ(back, data);
          }
        }
        AllowWideVectorsForTesting(true);
      }
    }
  }
}

// Repeated runs of two bytes, which this packer never writes but a file may
// hold, and the same runs cut short by a literal now and then.
TEST_F(BlockFile, RepeatsOfTwoBytesUnpackAsOneRunAtATime) {
  for (std::int32_t elementSize : {8, 24}) {
    for (bool cut : {false, true}) {
      const std::int32_t count = 1200;
      Bytes packed;
      for (std::int32_t p = 0; p < elementSize; ++p) {
        for (std::int32_t k = 0; k < count; k += 2) {
          // Header 1 brings two literals and 0xFF, which is -1, two copies, so each step fills two
          // elements and the plane comes out at exactly 1200. With cut set, 18 repeats (k from 0
          // to 34) are followed by one literal pair at k = 36.
          if (cut && k % 38 == 36) {
            packed.insert(packed.end(), {1, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(k)});
          } else {
            packed.insert(packed.end(), {0xFF, static_cast<std::uint8_t>(p * 31 + k / 2)});
          }
        }
      }
      Bytes expected;
      ASSERT_EQ(UnpackOneRunAtATime(packed, elementSize, elementSize * count, &expected), 0);
      for (bool wide : {true, false}) {
        AllowWideVectorsForTesting(wide);
        Bytes back(static_cast<std::size_t>(elementSize * count), 0);
        ASSERT_EQ(UnpackBytePlanes(packed.data(), static_cast<std::int32_t>(packed.size()), back.data(), elementSize,
                                   elementSize * count),
                  0);
        EXPECT_EQ(back, expected) << "size " << elementSize << " cut " << cut << " wide " << wide;
      }
      AllowWideVectorsForTesting(true);
    }
  }
}

TEST_F(BlockFile, TruncatedBlocksAreRefused) {
  std::mt19937 random(9);
  for (std::int16_t method : {0, 1, 4, 5}) {
    Bytes data = TopologyLike(random, 600);
    Bytes block = Write(method, 12, data);
    // Every proper prefix is tried. Below 14 bytes the header itself is incomplete, which counts
    // as end of file. From 14 on the header is whole but promises more stored bytes than are
    // there, which counts as damage.
    for (std::size_t cut = 0; cut < block.size(); ++cut) {
      Bytes back;
      std::int16_t err = Read(Bytes(block.begin(), block.begin() + cut), &back);
      if (cut < static_cast<std::size_t>(kBlockHeaderSize))
        EXPECT_EQ(err, kEndOfFileCode) << cut;
      else
        EXPECT_EQ(err, kDamagedDataCode) << cut;
    }
  }
}

TEST_F(BlockFile, FlippedBitsAreReadOrRefusedNeverOverrun) {
  std::mt19937 random(13);
  for (std::int16_t method : {1, 4, 5}) {
    Bytes data = TopologyLike(random, 240);
    Bytes block = Write(method, 12, data);
    int refused = 0;
    for (std::size_t bit = 0; bit < block.size() * 8; ++bit) {
      Bytes damaged = block;
      // Flips one bit at a time through header and data; bit 9, for example, is the second bit of
      // byte 1.
      damaged[bit / 8] ^= static_cast<std::uint8_t>(1 << (bit % 8));
      Bytes back;
      std::int16_t err = Read(damaged, &back);
      if (err == 0) {
        const Header h = HeaderOf(damaged);
        // Some flips give a block that still reads, perhaps with wrong contents. What is then
        // required is a length that agrees with the damaged header, taken from the stored length
        // when the method has become 0.
        EXPECT_EQ(static_cast<std::int32_t>(back.size()), h.method == 0 ? h.storedLength : h.length);
      } else {
        EXPECT_TRUE(err == kDamagedDataCode || err == kEndOfFileCode) << err;
        ++refused;
      }
    }
    // Guards the test itself: if no flip were refused, the loop would say nothing about damage.
    EXPECT_GT(refused, 0);
  }
}

TEST_F(BlockFile, OversizedHeadersAreRefusedBeforeAllocating) {
  Bytes block = Write(1, 4, Bytes(400, 0));
  struct Case {
    int offset;
    std::int32_t value;
    int width;
  };
  // Each case overwrites one header field of a good 22-byte block. For the third, 8 stored bytes
  // can hold four repeats of at most 129 bytes, 516 in all, so a claim of 8 * 129 = 1032 cannot be
  // true.
  const Case cases[] = {
      {6, 0x7FFFFFFF, 4},   // unpacked length
      {6, -5, 4},           // negative length
      {6, 8 * 129, 4},      // more than 8 stored bytes of runs can make
      {10, 0x7FFFFFF0, 4},  // stored length beyond the file
      {10, -1, 4},
      {2, 0, 4},  // element size 0 with byte planes
      {2, 0x40000000, 4},
      {0, 8, 2},  // unknown method bit
  };
  // With allocations held to one megabyte, a reader that trusted a huge length would fail for lack
  // of memory. Expecting the damage code instead shows that the header was judged first.
  win32::SetGlobalAllocLimitForTesting(1 << 20);
  for (const Case& c : cases) {
    Bytes damaged = block;
    std::memcpy(damaged.data() + c.offset, &c.value, c.width);
    Bytes back;
    EXPECT_EQ(Read(damaged, &back), kDamagedDataCode) << c.offset << " " << c.value;
  }
}

TEST_F(BlockFile, ScratchBufferRecoversAfterMemoryRanOut) {
  Bytes small = Write(0, 1, Bytes(100, 1));
  Bytes large = Write(0, 1, Bytes(300000, 2));
  Bytes back;
  // Small reads come first so that the reader has already worked within its scratch memory when
  // the limit is set. The limit of 200000 lies between the two block sizes, and the second failing
  // read checks the state left by the first.
  ASSERT_EQ(Read(small, &back), 0);
  ASSERT_EQ(Read(small, &back), 0);
  win32::SetGlobalAllocLimitForTesting(200000);
  EXPECT_EQ(Read(large, &back), kReadMemoryCode);
  EXPECT_EQ(Read(large, &back), kReadMemoryCode);
  win32::SetGlobalAllocLimitForTesting(0);
  // Both blocks were given up: each is made again, for small and large reads alike.
  ASSERT_EQ(Read(small, &back), 0);
  EXPECT_EQ(back, Bytes(100, 1));
  ASSERT_EQ(Read(small, &back), 0);
  ASSERT_EQ(Read(large, &back), 0);
  EXPECT_EQ(back, Bytes(300000, 2));
}

TEST_F(BlockFile, ExpandBlockImage) {
  std::mt19937 random(17);
  Bytes data = TopologyLike(random, 2400);
  for (std::int16_t method : {0, 1, 4, 5}) {
    Bytes image = Write(method, 24, data);
    Handle h = nullptr;
    std::int32_t size = 0, length = 0;
    ASSERT_EQ(ExpandBlockImage(&size, &length, image.data(), static_cast<std::int32_t>(image.size()), &h,
                               kLittleEndianFile),
              0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(size, 24);
    ASSERT_EQ(length, 2400);
    // A handle points to a pointer, so the bytes are at *h. The caller owns the handle and
    // disposes of it.
    EXPECT_EQ(0, std::memcmp(*h, data.data(), data.size()));
    DisposeHandle(h);

    // An image shorter than its header says, or damaged, is refused.
    EXPECT_EQ(ExpandBlockImage(&size, &length, image.data(), static_cast<std::int32_t>(image.size()) - 1, &h,
                               kLittleEndianFile),
              kDamagedDataCode);
    // h still held the handle disposed of above, so null here means that the failing call cleared
    // it and the caller has nothing to release.
    EXPECT_EQ(h, nullptr);
  }
}

}  // namespace
