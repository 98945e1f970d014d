// The settings files: header, blocks in both byte orders and real formats, the
// preferences file's round trip and damaged files, the main option block's palette
// layout, and the defaults file across runs. Everything lives in the fixture's own
// data folder or a temporary folder.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/byteorder.h"
#include "base/errors.h"
#include "base/streams.h"
#include "base/unitsystems.h"
#include "files/underlay.h"
#include "files/windowsetup.h"
#include "materials/styles.h"
#include "model/colors.h"
#include "model/copyname.h"
#include "model/namedlists.h"
#include "model/redrawbuffer.h"
#include "model/unitsystems.h"
#include "model/windows.h"
#include "platform/win32/paths.h"
#include "render/renderscene.h"
#include "render/rendersettings.h"
#include "shell/defaultsfile.h"
#include "shell/docwindows.h"
#include "shell/mainoptions.h"
#include "shell/prefsfile.h"
#include "shell/settingsfile.h"
#include "shell/startup.h"
#include "shell/tooldispatch.h"
#include "shell/windowsetup.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/files.h"
#include "toolbox/menus.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/sectiondialogs.h"
#include "tools/options/toolstate.h"
#include "tools/options/unitsystems.h"
#include "ui/palettewindows.h"
#include "ui/stylepalettes.h"
#include "ui/toolpalettes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using apptest::ShellTest;
using apptest::TempFolder;

// The bytes come back exactly as stored, because binary mode does no newline translation. A path
// that cannot be opened gives an empty vector rather than an error, so a test that goes on to
// index the result checks its size first or relies on the file being there.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncation matters when a shorter damaged image replaces a longer good one: without it the old
// tail would stay behind the new bytes. The stream closes when the function returns, so the next
// read sees the whole file.
void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads four bytes, highest first: 0, 0, 0, 24 gives 24. Each byte is widened to unsigned before
// its shift so that a top byte of 0x80 or more does not overflow a signed int. There is no range
// check; the caller must know that at + 3 lies inside the vector.
std::int32_t BigWord(const Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
                                   static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3]);
}

// Turns a host folder path into the number the Toolbox-style file calls take. The closing
// backslash makes the path name a folder. EXPECT is used because a fatal ASSERT cannot stand in a
// function that returns a value; if the call fails without setting a number, 0 is returned and the
// later steps fail too.
std::int16_t FolderNumber(const std::string& host) {
  std::int16_t number = 0;
  EXPECT_EQ(GetWorkingDirNumber((win32::WindowsPath(host) + "\\").c_str(), &number), noErr);
  return number;
}

// ---------------------------------------------------------------------------
// Blocks in other byte orders and real formats, written here from typed regions.

enum Kind { kByte = 1, kShort = 2, kLong = 4, kFloat = 5, kReal = 8, kPair = 16 };
// One run of equal elements in a block image: where it starts in bytes, the Kind of its elements
// and how many there are. The Kind values are labels, not sizes: kFloat is 5 but takes 4 bytes, so
// the code that walks regions picks the step by case.
struct Region {
  int offset, kind, count;
};

// The regions are packed without gaps, each starting where the one before ends: 132 + 60 shorts =
// 252, 252 + 10 longs = 292, and the last, 3034 + 50 longs, ends at 3234. Many doubles therefore
// sit off their natural alignment, which is why elements are copied with memcpy and never through
// a typed pointer.
const std::vector<Region> kMainRegions = {
    {0, kLong, 1},     {4, kByte, 128},   {132, kShort, 60},  {252, kLong, 10},   {292, kReal, 50},
    {692, kReal, 15},  {812, kByte, 10},  {822, kShort, 40},  {902, kShort, 120}, {1142, kShort, 30},
    {1202, kShort, 1}, {1204, kByte, 128}, {1332, kReal, 30}, {1572, kReal, 50},  {1972, kShort, 60},
    {2092, kByte, 10}, {2102, kShort, 40}, {2182, kByte, 512}, {2694, kByte, 30}, {2724, kByte, 30},
    {2754, kShort, 30}, {2814, kPair, 10}, {2974, kByte, 60}, {3034, kLong, 50}};
// Packed in the same way: 4 + 32 longs = 132, 132 + 128 doubles = 1156, 1156 + 96 doubles = 1924
// bytes.
const std::vector<Region> kUnitRegions = {{0, kLong, 1}, {4, kLong, 32}, {132, kReal, 128}, {1156, kReal, 96}};
// Ends at 30 + 10 doubles = 110 bytes, and holds the only single-precision value of the four
// tables, at 26.
const std::vector<Region> kRenderRegions = {{0, kLong, 2},  {8, kByte, 6},  {14, kShort, 2},
                                            {18, kLong, 2}, {26, kFloat, 1}, {30, kReal, 10}};
// Ends at 24 + 8 = 32 bytes; its two doubles are what make it longer when reals are stored
// extended.
const std::vector<Region> kFormatRegions = {{0, kByte, 6}, {6, kReal, 1}, {14, kShort, 2}, {18, kByte, 6},
                                            {24, kReal, 1}};

// A block image whose every element holds a value of its type that tells it apart.
Bytes PatternBlock(const std::vector<Region>& regions, std::size_t size) {
  // Starts from zeros, so a byte that no region covered would read as 0.
  Bytes b(size, 0);
  // Runs on across regions instead of starting again at each, so a reader that slips from one
  // region into the next gets a different value and the comparison fails. In the main block it
  // goes from 0 to 1504.
  int n = 0;
  for (const Region& r : regions)
    for (int i = 0; i < r.count; ++i, ++n) {
      switch (r.kind) {
        // Multiplying by 7, an odd number, gives 256 different bytes before the pattern repeats,
        // so neighbouring bytes always differ.
        case kByte: b[r.offset + i] = static_cast<std::uint8_t>(n * 7 + 1); break;
        // Stays inside 16 bits for the largest table: element 1504 would give 4412. The first
        // elements are negative, so sign handling is covered as well.
        case kShort: { std::int16_t v = static_cast<std::int16_t>(n * 3 - 100); std::memcpy(&b[r.offset + 2 * i], &v, 2); break; }
        case kLong: { std::int32_t v = n * 100003 - 7; std::memcpy(&b[r.offset + 4 * i], &v, 4); break; }
        case kFloat: { float v = n * 0.25f + 0.5f; std::memcpy(&b[r.offset + 4 * i], &v, 4); break; }
        // Three sevenths has no exact binary form, so the whole mantissa is in use. A trip through
        // the extended format that dropped low bits would show in the byte comparison.
        case kReal: { double v = n * 1.125 - 3.0 / 7.0; std::memcpy(&b[r.offset + 8 * i], &v, 8); break; }
        default: {
          // A pair is 16 bytes with three parts: four bytes kept in their order, a 32-bit integer
          // and a double. Its last tag byte is the low byte of n: the first pair of the main block
          // is element 1385, which leaves 105.
          std::uint8_t* at = &b[r.offset + 16 * i];
          at[0] = 'Q', at[1] = 'K', at[2] = 'H', at[3] = static_cast<std::uint8_t>(n);
          std::int32_t v = n * 5;
          double d = n / 3.0;
          std::memcpy(at + 4, &v, 4);
          std::memcpy(at + 8, &d, 8);
        }
      }
    }
  return b;
}

// Builds the big-endian form of a block from its in-memory image, which is taken to be
// little-endian. With extended set, each double goes out as 12 bytes instead of 8, so the file
// form grows while the image stays the same. Everything is appended to out, in call order.
struct BigWriter {
  bool extended;
  Bytes out;
  void Raw(const std::uint8_t* p, int n) { out.insert(out.end(), p, p + n); }
  // Reverses the bytes of one element: the 16-bit value 355 lies in memory as 63 01 (hex) and goes
  // out as 01 63. It works bytewise, so the pointer need not be aligned.
  void Swapped(const std::uint8_t* p, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(p[i]);
  }
  // Writes one double in the form chosen for the file. WidenToExtendedReal is handed the eight
  // bytes highest first, so the little-endian image is reversed before the call, and its 12-byte
  // result is written as it stands.
  void Real(const std::uint8_t* p) {
    if (!extended) return Swapped(p, 8);
    std::uint8_t big[8], wide[12];
    for (int i = 0; i < 8; ++i) big[i] = p[7 - i];
    WidenToExtendedReal(big, wide);
    Raw(wide, 12);
  }
  void Word(std::int32_t v) { Swapped(reinterpret_cast<const std::uint8_t*>(&v), 4); }
  // Answers the bytes the regions took.
  std::int32_t Regions(const Bytes& image, const std::vector<Region>& regions, std::size_t stopAt = 1u << 30) {
    // Remembered because out may already hold earlier blocks; the answer counts just what this
    // call adds, which is what a length word needs.
    const std::size_t start = out.size();
    for (const Region& r : regions) {
      // The limit is tested against the start of a region, so regions are written whole or not at
      // all. This relies on the tables being in rising order. With 1204 the main block stops after
      // the single short at 1202; the default limit lies beyond each table's end.
      if (static_cast<std::size_t>(r.offset) >= stopAt) break;
      const std::uint8_t* p = &image[r.offset];
      for (int i = 0; i < r.count; ++i) {
        switch (r.kind) {
          case kByte: Raw(p + i, 1); break;
          case kShort: Swapped(p + 2 * i, 2); break;
          case kLong:
          case kFloat: Swapped(p + 4 * i, 4); break;
          case kReal: Real(p + 8 * i); break;
          // The three parts of a pair need three treatments: the tag bytes have no byte order, the
          // integer is swapped, and the double follows the file's real format. A pair takes 16
          // bytes with doubles and 20 with extended reals.
          default: Raw(p + 16 * i, 4), Swapped(p + 16 * i + 4, 4), Real(p + 16 * i + 8);
        }
      }
    }
    return static_cast<std::int32_t>(out.size() - start);
  }
  // Writes a block behind its length word. The body is built in a writer of its own because its
  // length comes first in the file and is known just after writing: the main block takes 3234
  // bytes with doubles, but 3234 + 155 reals x 4 = 3854 with extended ones. The length does not
  // count its own four bytes.
  void Framed(const Bytes& image, const std::vector<Region>& regions) {
    BigWriter body{extended, {}};
    Word(body.Regions(image, regions));
    out.insert(out.end(), body.out.begin(), body.out.end());
  }
};

// The images each reading is compared with. The two unit blocks start out equal, so one byte of
// the metric one is changed to make an exchange of the two visible. Byte 200 is byte 4 of the
// ninth double at 132, part of its mantissa, so the value stays an ordinary number that survives
// widening.
struct SettingsImages {
  Bytes main = PatternBlock(kMainRegions, kMainOptionBlockSize);
  Bytes english = PatternBlock(kUnitRegions, kUnitSettingsBlockSize);
  Bytes metric = PatternBlock(kUnitRegions, kUnitSettingsBlockSize);
  Bytes render = PatternBlock(kRenderRegions, kRenderDefaultsBlockSize);
  Bytes format = PatternBlock(kFormatRegions, kUnitFormatRecordSize);
  SettingsImages() {
    metric[200] ^= 0x55;  // the two unit blocks differ
    format[5] = 0;        // the pad byte is not stored in the extended form
  }
};

// The blocks of a preferences file of the version, big-endian, extended reals (from version 12 doubles unless asked).
Bytes BigEndianBlocks(const SettingsImages& s, std::int32_t version, bool extended) {
  BigWriter w{extended, {}};
  // The unit format record comes first in each version and has no length word.
  w.Regions(s.format, kFormatRegions);
  // Up to version 8 the main block has no length word and ends at 1204, so a reader has to know
  // its extent from the version alone.
  if (version > 8)
    w.Framed(s.main, kMainRegions);
  else
    w.Regions(s.main, kMainRegions, 1204);
  // Length-framed blocks were added at the end of the sequence as versions rose: the two unit
  // blocks from 11, the render block from 16. A file of version 13 thus has units but no render
  // block.
  if (version >= 11) {
    w.Framed(s.english, kUnitRegions);
    w.Framed(s.metric, kUnitRegions);
  }
  if (version >= 16) w.Framed(s.render, kRenderRegions);
  return w.out;
}

// Full-size buffers that start as zeros, so the tests can tell a block that was never filled, or
// filled just in part, from one that was read.
struct ReadBack {
  Bytes main = Bytes(kMainOptionBlockSize), render = Bytes(kRenderDefaultsBlockSize),
        english = Bytes(kUnitSettingsBlockSize), metric = Bytes(kUnitSettingsBlockSize),
        format = Bytes(kUnitFormatRecordSize);
};

// Puts the bytes into a temporary file and reads them through TransferSettingsBlocks, as a
// settings file would be. The byte order travels in the global gFileByteOrder while the real
// format is an argument, so the global is set before the call and put back to little-endian after
// it; otherwise a big-endian case would affect later readers.
std::int16_t ReadBlocks(const Bytes& file, std::uint8_t byteOrder, std::int32_t version, std::int32_t realFormat,
                        ReadBack* r) {
  std::FILE* f = std::tmpfile();
  std::fwrite(file.data(), 1, file.size(), f);
  // C requires a repositioning call between writing and reading the same stream; it also brings
  // the reader to the first byte.
  std::rewind(f);
  gFileByteOrder = byteOrder;
  const std::int16_t err = TransferSettingsBlocks(r->main.data(), r->render.data(), r->english.data(), r->metric.data(),
                                                  r->format.data(), ReadStream, f, version, realFormat);
  gFileByteOrder = kLittleEndianFile;
  std::fclose(f);
  return err;
}

TEST(SettingsBlocks, EveryByteOrderAndRealFormatReadsToTheSameImages) {
  SettingsImages s;
  // This system's own form first.
  std::FILE* f = std::tmpfile();
  // ASSERT rather than EXPECT: the bytes written here are the input of the first case below, so
  // nothing after a failed write would mean anything.
  ASSERT_EQ(TransferSettingsBlocks(s.main.data(), s.render.data(), s.english.data(), s.metric.data(), s.format.data(),
                                   WriteStream, f, 24, kRealFormatDouble),
            0);
  const long size = std::ftell(f);
  // The parts in file order: the 32-byte format record without a length, the main block, two unit
  // blocks and the render block, each of these behind a four-byte length. They come to 7240 bytes.
  EXPECT_EQ(size, 32 + 4 + 3234 + 2 * (4 + 1924) + 4 + 110);
  Bytes little(static_cast<std::size_t>(size));
  std::rewind(f);
  ASSERT_EQ(std::fread(little.data(), 1, little.size(), f), little.size());
  std::fclose(f);

  // One file form and what reading it must give. order is 1 for little-endian and 0 for
  // big-endian; realFormat is 2 for doubles and 1 for extended. units and render say whether that
  // version holds those blocks, and mainBytes how much of the main block it holds.
  struct Case {
    const char* name;
    Bytes file;
    std::uint8_t order;
    std::int32_t version, realFormat;
    bool units, render;
    std::size_t mainBytes;
  };
  const Case cases[] = {
      {"little, doubles, 24", little, 1, 24, 2, true, true, kMainOptionBlockSize},
      {"big, doubles, 24", BigEndianBlocks(s, 24, false), 0, 24, 2, true, true, kMainOptionBlockSize},
      {"big, extended, 20", BigEndianBlocks(s, 20, true), 0, 20, 1, true, true, kMainOptionBlockSize},
      {"big, extended, 13", BigEndianBlocks(s, 13, true), 0, 13, 1, true, false, kMainOptionBlockSize},
      {"big, extended, 8: no length word", BigEndianBlocks(s, 8, true), 0, 8, 1, false, false, 1204},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadBack r;
    ASSERT_EQ(ReadBlocks(c.file, c.order, c.version, c.realFormat, &r), 0);
    EXPECT_EQ(r.format, s.format);
    EXPECT_TRUE(std::equal(r.main.begin(), r.main.begin() + static_cast<long>(c.mainBytes), s.main.begin()));
    // What the file does not hold must stay zero. For a full main block the range is empty and
    // all_of answers true; for version 8 it covers bytes 1204 to 3233.
    EXPECT_TRUE(std::all_of(r.main.begin() + static_cast<long>(c.mainBytes), r.main.end(), [](auto b) { return b == 0; }));
    // Comparing the equality with the flag checks both directions: a block the version has must
    // match, and a block it lacks must not.
    EXPECT_EQ(r.english == s.english, c.units);
    EXPECT_EQ(r.metric == s.metric, c.units);
    EXPECT_EQ(r.render == s.render, c.render);
    if (!c.render) {
      EXPECT_TRUE(std::all_of(r.render.begin(), r.render.end(), [](auto b) { return b == 0; }));
    }
  }
  // With extended reals the unit format record alone takes 40 bytes.
  BigWriter wide{true, {}}, narrow{false, {}};
  // 6 bytes + 12 + two shorts + 6 bytes + 12 = 40; with 8-byte doubles the same sum gives 32, the
  // size of the record in memory.
  EXPECT_EQ(wide.Regions(s.format, kFormatRegions), 40);
  EXPECT_EQ(narrow.Regions(s.format, kFormatRegions), 32);
}

// Takes one good big-endian file and changes a length word or the file's end, then checks which
// error comes back. After that come unit blocks that end early and a main block that is longer
// than the record.
TEST(SettingsBlocks, LengthsDecideWhatIsReadAndWhatIsPassedOver) {
  SettingsImages s;
  BigWriter w{false, {}};
  w.Regions(s.format, kFormatRegions);
  // The main block's length word follows the 32-byte format record, so this is 32; the cases
  // overwrite the four bytes here.
  const std::size_t lengthAt = w.out.size();
  w.Framed(s.main, kMainRegions);
  w.Framed(s.english, kUnitRegions);
  w.Framed(s.metric, kUnitRegions);
  w.Framed(s.render, kRenderRegions);
  const Bytes whole = w.out;
  struct Case {
    const char* name;
    std::int32_t mainLength;  // 0 keeps the file's
    std::size_t cutTo;        // 0 the whole file
    std::int16_t expected;
  };
  // The file is 7240 bytes, so half of it ends at 3620, inside the English unit block that starts
  // at 3274. Length 1000 ends after 49 of the 120 shorts at 902; the last case comes to 1631,
  // three bytes into the eighth double at 1572. Lengths below the minimum or beyond the file count
  // as damage, while blocks that stop inside a region count as an early end.
  const Case cases[] = {
      {"negative length", -1, 0, kDamagedDataCode},
      {"longer than the rest of the file", 5000 + 1000000, 0, kDamagedDataCode},
      {"file cut short", 0, whole.size() / 2, kEndOfFileCode},
      // Read on, these would take the unit blocks' bytes for the main block's.
      {"shorter than the fixed regions", 1000, 0, kEndOfFileCode},
      {"ending inside the 128 bytes at 1204", 1204 + 64, 0, kEndOfFileCode},
      {"ending inside the doubles at 1572", 1204 + 128 + 240 + 8 * 7 + 3, 0, kEndOfFileCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = whole;
    if (c.mainLength) {
      std::int32_t v = c.mainLength;
      // The new length is stored highest byte first to match the file: 1000 becomes 00 00 03 E8
      // and -1 becomes four FF bytes.
      for (int i = 0; i < 4; ++i) file[lengthAt + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
    if (c.cutTo) file.resize(c.cutTo);
    ReadBack r;
    EXPECT_EQ(ReadBlocks(file, 0, 24, 2, &r), c.expected);
  }
  // A unit block ending inside a region is refused likewise; one ending between regions
  // leaves the rest zero.
  for (const std::int32_t unitLength : {10, 4 + 128 + 1024 + 5, 4 + 128 + 1024}) {
    SCOPED_TRACE(unitLength);
    BigWriter cut{false, {}};
    cut.Regions(s.format, kFormatRegions);
    cut.Framed(s.main, kMainRegions);
    BigWriter unit{false, {}};
    unit.Regions(s.english, kUnitRegions);
    cut.Word(unitLength);
    // The body is cut to the length the word announces, so the file is consistent in itself and
    // the metric block starts right behind it. Only the block's inner layout is incomplete.
    cut.out.insert(cut.out.end(), unit.out.begin(), unit.out.begin() + unitLength);
    cut.Framed(s.metric, kUnitRegions);
    cut.Framed(s.render, kRenderRegions);
    ReadBack r;
    const bool betweenRegions = unitLength == 4 + 128 + 1024;
    EXPECT_EQ(ReadBlocks(cut.out, 0, 24, 2, &r), betweenRegions ? 0 : kEndOfFileCode);
    if (betweenRegions) {
      EXPECT_TRUE(std::equal(r.english.begin(), r.english.begin() + 1156, s.english.begin()));
      EXPECT_TRUE(std::all_of(r.english.begin() + 1156, r.english.end(), [](auto b) { return b == 0; }));
      // The block after the short one still reads correctly, which shows that the reader moved on
      // by the stored length and not by the size of the full record.
      EXPECT_EQ(r.metric, s.metric);
    }
  }
  // A longer block keeps the record and passes over the rest.
  BigWriter longer{false, {}};
  longer.Regions(s.format, kFormatRegions);
  BigWriter body{false, {}};
  body.Regions(s.main, kMainRegions);
  // Forty bytes beyond the record make the length word 3274. The filler 0xEE would spoil the
  // comparison if any of it reached the image.
  body.out.insert(body.out.end(), 40, 0xEE);
  longer.Word(static_cast<std::int32_t>(body.out.size()));
  longer.out.insert(longer.out.end(), body.out.begin(), body.out.end());
  ReadBack r;
  // Version 10 is chosen because it has a length word for the main block but no unit or render
  // blocks yet, so the file may end right after the long block.
  ASSERT_EQ(ReadBlocks(longer.out, 0, 10, 2, &r), 0);
  EXPECT_EQ(r.main, s.main);
}

TEST(SettingsBlocks, HeadersByVersion) {
  struct Case {
    Bytes bytes;
    std::int16_t result;
    SettingsFileHeader expected;
  };
  // The header grew with the versions: one word at 11, a second word by 20, two flag bytes by 22,
  // and a further word by 24. Fields a shorter header lacks take standard values: version 11 gives
  // 1 for the first word, and 70 stands in for the second wherever the header ends before it.
  // Versions 16 and 25 are refused, and a header cut at six bytes is reported as an early end, not
  // as a refusal.
  const Case cases[] = {
      {{0, 0, 0, 11}, 0, {11, 1, 70, 0, 0}},
      {{0, 0, 0, 20, 0, 0, 0, 2}, 0, {20, 2, 70, 0, 0}},
      {{0, 0, 0, 22, 0, 0, 0, 2, 1, 1}, 0, {22, 2, 70, 1, 1}},
      {{0, 0, 0, 24, 0, 0, 0, 2, 1, 1, 0, 0, 0, 73}, 0, {24, 2, 73, 1, 1}},
      {{0, 0, 0, 16, 0, 0, 0, 2}, kSettingsVersionRefused, {}},
      {{0, 0, 0, 25, 0, 0, 0, 2}, kSettingsVersionRefused, {}},
      {{0, 0, 0, 24, 0, 0}, kEndOfFileCode, {}},
  };
  for (const Case& c : cases) {
    std::FILE* f = std::tmpfile();
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::rewind(f);
    SettingsFileHeader h{};
    EXPECT_EQ(ReadSettingsFileHeader(f, &h), c.result);
    std::fclose(f);
    // A failed read promises nothing about the header's fields, so they are compared for accepted
    // headers alone.
    if (c.result) continue;
    EXPECT_EQ(h.version, c.expected.version);
    EXPECT_EQ(h.firstWord, c.expected.firstWord);
    EXPECT_EQ(h.secondWord, c.expected.secondWord);
    EXPECT_EQ(h.byteOrder, c.expected.byteOrder);
    EXPECT_EQ(h.secondFlag, c.expected.secondFlag);
  }
}

// ---------------------------------------------------------------------------
// The preferences file with the program running.

class PreferencesTest : public ShellTest {
 protected:
  // The base class starts the program, so it must run before anything here touches the current
  // window or its record. An ASSERT that fails partway skips the test body but still runs
  // TearDown, which therefore has to cope with a half-made fixture.
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_EQ(SetDefaultPreferencesFileSpec(&record_, FolderNumber(folder_.path())), 0);
    // Both halves of the options are set to come from the preferences file; tests that want one
    // half alone change the other to kOptionsDefaults.
    record_->systemOptions = kOptionsPreferenceFile;
    record_->projectOptions = kOptionsPreferenceFile;
    slot_ = gCurrentWindow;
    ASSERT_GE(slot_, kFirstDocumentSlot);
    // Lists that earlier tests left in the defaults are not this window's.
    DisposeNamedList(gWindowRecords[slot_].lights);
    DisposeNamedList(gWindowRecords[slot_].surfaceStyles);
    // The options outlive the program in this process: they are given back at the end, so
    // that the blocks applied here (old layouts among them) leave nothing to later tests.
    options_ = Gathered();
    unitOptions_.assign(kUnitSettingsBlockSize, 0);
    GatherUnitSettingsBlock(unitOptions_.data());
  }
  void TearDown() override {
    // options_ is empty if SetUp stopped before gathering it, and then there is nothing to give
    // back. The blocks are applied while the program still runs, ahead of the base class's
    // TearDown.
    if (!options_.empty()) {
      ApplyMainOptionBlock(options_.data(), 0);
      ApplyUnitSettingsBlock(unitOptions_.data());
    }
    // record_ was handed out through a pointer by SetDefaultPreferencesFileSpec and belongs to the
    // fixture. It may still be null here, which free accepts.
    std::free(record_);
    ShellTest::TearDown();
  }
  // Answers the first regular file in the folder, or an empty string if there is none. The
  // iteration order is unspecified, so ask while the folder holds just the preferences file; a
  // test that adds a second file fetches the path beforehand. Folders are passed over, which the
  // blocked-save check relies on.
  std::string FilePath() {
    for (const auto& e : std::filesystem::directory_iterator(folder_.path()))
      if (e.is_regular_file()) return e.path().string();
    return std::string();
  }
  // The current options as a block image in the layout ApplyMainOptionBlock takes. Tests use it
  // for comparing states and as a sound starting block in which they change single fields.
  Bytes Gathered() {
    Bytes b(kMainOptionBlockSize, 0);
    GatherMainOptionBlock(b.data());
    return b;
  }

  TempFolder folder_;
  DefaultsRecord* record_ = nullptr;
  std::int16_t slot_ = -1;
  Bytes options_, unitOptions_;
};

// Fills an empty list by hand, in storage order and with its links. For "Sun" and "Fill", item 0
// gets previous -1 and next 1, item 1 gets previous 0 and next -1, and lastIndex becomes 1. A
// failed ASSERT in here leaves just this helper, not the test that called it.
void AddNamedItems(NamedList* list, const std::vector<const char*>& names) {
  ASSERT_EQ(GrowNamedListStorage(list, static_cast<std::int16_t>(names.size()), 1), 0);
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto* item = NamedItemAt(list, static_cast<std::int16_t>(i));
    // The item size is taken from the list because light and style lists share this helper
    // although their items differ; zeroing the whole item gives the fields behind the name a
    // defined value.
    std::memset(item, 0, static_cast<std::size_t>(list->itemSize));
    item->previous = static_cast<std::int16_t>(i) - 1;
    item->next = i + 1 < names.size() ? static_cast<std::int16_t>(i + 1) : -1;
    std::strcpy(item->name, names[i]);
  }
  list->lastIndex = static_cast<std::int16_t>(names.size() - 1);
  list->firstItem = 0;
  list->lastItem = list->lastIndex;
}

// Names in storage order, not in the order of the links. A null list or one with lastIndex -1
// gives an empty vector.
std::vector<std::string> ItemNames(const NamedList* list) {
  std::vector<std::string> names;
  for (std::int16_t i = 0; list && i <= list->lastIndex; ++i) names.push_back(NamedItemAt(list, i)->name);
  return names;
}

TEST_F(PreferencesTest, WriteThenReadRestoresEveryBlockTheTemplateColoursLightsAndStyles) {
  WindowRecord& w = gWindowRecords[slot_];
  // Each of these is given another value again before the read, so a match afterwards can come
  // from the file alone.
  gCircleSegments = 37, gPolygonSegments = 9, gQueryMode = 3, gReflectionMode = 2, gSplitTypeOption = 0;
  std::strcpy(gDefaultObjectName, "Thing");
  w.viewAngles[0] = 0.25, w.gridModule[1] = 7.5, w.hither = 0.125, w.projectionKind = 2, w.modeOptions[9] = 4;
  // The surface render and Quick Paint bytes as their dialogs set them.
  w.surfaceRenderOptions = 3, w.quickPaintOptions = 17;
  w.planes[1].equations[0][2] = 0.5;
  w.colorTable->colors[3] = RGBColor{100, 200, 300};
  AddNamedItems(w.lights, {"Sun", "Fill"});
  AddNamedItems(w.surfaceStyles, {"Brass"});
  w.lightSettings->values[1] = 77;
  ASSERT_EQ(WritePreferencesFile(slot_, record_), 0);
  const Bytes written = ReadAll(FilePath());
  // The fixed offsets read below need the bytes to be there, hence a fatal check first.
  ASSERT_GT(written.size(), 8000u);
  // Header: version, real format, the flags, project file version.
  EXPECT_EQ(BigWord(written, 0), 24);
  EXPECT_EQ(BigWord(written, 4), 2);
  EXPECT_EQ(written[8], 1);
  EXPECT_EQ(written[9], 1);
  EXPECT_EQ(BigWord(written, 10), 73);
  const Bytes before = Gathered();
  // A copy is kept because the read fills gWindowTemplate and not the window itself, and the view
  // blocks are compared against what the window held when it was saved.
  const WindowRecord saved = w;

  // A fresh state: other settings, the template anew, empty defaults.
  gCircleSegments = 24, gPolygonSegments = 6, gQueryMode = 0, gReflectionMode = 0, gSplitTypeOption = 1;
  std::strcpy(gDefaultObjectName, "Object");
  InitWindowTemplate();
  gDefaultColorTable->colors[3] = RGBColor{0, 0, 0};
  DisposeNamedList(gDefaultLightList);
  DisposeNamedList(gDefaultSurfaceStyleList);
  gDefaultLightSettings = LightListSettings{};
  ASSERT_EQ(ReadPreferencesFile(record_), 0);

  // Byte equality of the whole gathered block covers the options that have no check of their own
  // below.
  EXPECT_EQ(Gathered(), before);
  EXPECT_EQ(gCircleSegments, 37);
  EXPECT_STREQ(gDefaultObjectName, "Thing");
  const WindowRecord& t = *gWindowTemplate;
  EXPECT_EQ(t.viewAngles[0], 0.25);
  EXPECT_EQ(t.gridModule[1], 7.5);
  EXPECT_EQ(t.hither, 0.125);
  EXPECT_EQ(t.projectionKind, 2);
  EXPECT_EQ(t.modeOptions[9], 4);
  EXPECT_EQ(t.surfaceRenderOptions, 3);
  EXPECT_EQ(t.quickPaintOptions, 17);
  EXPECT_EQ(t.planes[1].equations[0][2], 0.5);
  EXPECT_EQ(std::memcmp(t.viewBlocks, saved.viewBlocks, sizeof t.viewBlocks), 0);
  EXPECT_EQ(gDefaultColorTable->colors[3].blue, 300);
  EXPECT_EQ(ItemNames(gDefaultLightList), (std::vector<std::string>{"Sun", "Fill"}));
  EXPECT_EQ(ItemNames(gDefaultSurfaceStyleList), (std::vector<std::string>{"Brass"}));
  EXPECT_EQ(gDefaultLightSettings.values[1], 77);

  // A save that cannot write leaves the old file as it was.
  const std::string blocker = FilePath() + ".saving";
  std::filesystem::create_directory(blocker);
  // Changed so that the file would differ from its earlier bytes if the failed save had written
  // into it after all.
  gCircleSegments = 50;
  RecordedAlerts().clear();
  EXPECT_NE(WritePreferencesFile(slot_, record_), 0);
  EXPECT_EQ(ReadAll(FilePath()), written);
  ASSERT_FALSE(RecordedAlerts().empty());
  EXPECT_EQ(RecordedAlerts().back().id, 134);
}

TEST_F(PreferencesTest, SystemOptionsAloneLeaveTheProjectOptions) {
  ASSERT_EQ(WritePreferencesFile(slot_, record_), 0);
  const Bytes written = ReadAll(FilePath());
  std::int16_t segments = 0;
  // Byte 186 of the file: the 14-byte header, the 32-byte format record, the main block's length
  // word, then offset 136 in the block, where the circle segment count lies. It can be copied
  // straight out because the file is in this machine's byte order.
  std::memcpy(&segments, &written[14 + 32 + 4 + 136], 2);
  record_->projectOptions = kOptionsDefaults;
  // Marker values the file does not hold: a field still showing its marker was left alone, a field
  // that lost it was read.
  gCircleSegments = 99;
  gWindowTemplate->hither = 12345;
  ASSERT_EQ(ReadPreferencesFile(record_), 0);
  EXPECT_EQ(gCircleSegments, segments);
  EXPECT_EQ(gWindowTemplate->hither, 12345);
  // And the project options alone leave the system options.
  record_->projectOptions = kOptionsPreferenceFile;
  record_->systemOptions = kOptionsDefaults;
  gCircleSegments = 99;
  ASSERT_EQ(ReadPreferencesFile(record_), 0);
  EXPECT_EQ(gCircleSegments, 99);
  EXPECT_NE(gWindowTemplate->hither, 12345);
}

// Each case damages a copy of one good file and reads it with marker settings in place. All of
// them must return the expected code, raise exactly one alert and leave the old light list; damage
// in the main block must also leave the options and the template.
TEST_F(PreferencesTest, DamagedFilesAreReportedAndLeaveTheSettings) {
  ASSERT_EQ(WritePreferencesFile(slot_, record_), 0);
  const std::string path = FilePath();
  const Bytes good = ReadAll(path);
  // File position 50, where the main block starts; the four bytes before it are its length word.
  constexpr std::size_t kMainAt = 14 + 32 + 4;
  struct Case {
    const char* name;
    void (*damage)(Bytes&);
    std::int16_t expected;  // 0: read, the apply guards
  };
  const Case cases[] = {
      {"main block length 5000 in a short file",
       [](Bytes& b) {
         // Little-endian 0x1388 is 5000, while the next step cuts the file so that just 3334 bytes
         // follow the length word.
         b[kMainAt - 4] = 0x88, b[kMainAt - 3] = 0x13, b[kMainAt - 2] = 0, b[kMainAt - 1] = 0;
         b.resize(kMainAt + 3234 + 100);
       },
       kDamagedDataCode},
      {"light count -1",
       [](Bytes& b) {
         // No lights: the count, three header words, four settings, the style count,
         // the section length and three header words end the file.
         const std::size_t at = b.size() - 36;
         ASSERT_EQ(b[at], 0);
         ASSERT_EQ(b[at + 2], 0xFF);
         b[at] = 0xFF, b[at + 1] = 0xFF;
       },
       kDamagedDataCode},
      {"file cut short", [](Bytes& b) { b.erase(b.end() - 30, b.end()); }, kEndOfFileCode},
      {"main block length 1000 of a big-endian file",
       [](Bytes& b) {
         b[8] = 0;  // big-endian: the length word reads as 1000 swapped
         // The header is big-endian in both cases, so clearing the flag at byte 8 leaves the
         // version readable and changes just how the blocks behind it are taken.
         b[kMainAt - 4] = 0, b[kMainAt - 3] = 0, b[kMainAt - 2] = 0x03, b[kMainAt - 1] = 0xE8;
       },
       kEndOfFileCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = good;
    c.damage(bad);
    WriteAll(path, bad);
    // The markers and the one-item light list are set anew for each case, because an earlier case
    // may have applied part of its file.
    gCircleSegments = 31;
    gWindowTemplate->hither = 4321;
    DisposeNamedList(gDefaultLightList);
    AddNamedItems(gDefaultLightList, {"Old"});
    RecordedAlerts().clear();
    EXPECT_EQ(ReadPreferencesFile(record_), c.expected);
    ASSERT_EQ(RecordedAlerts().size(), 1u);
    EXPECT_EQ(RecordedAlerts()[0].id, 134);
    EXPECT_EQ(ItemNames(gDefaultLightList), std::vector<std::string>{"Old"});
    // True for names that begin with "main". In the other two cases the main block itself is
    // sound, so whether it was applied is left open and just the light list is checked.
    if (std::string(c.name).rfind("main", 0) == 0) {
      EXPECT_EQ(gCircleSegments, 31);
      EXPECT_EQ(gWindowTemplate->hither, 4321);
    }
  }
  // Refused versions.
  for (std::uint8_t version : {16, 25}) {
    // An eight-byte header is enough: the version is refused before anything behind it is needed.
    WriteAll(path, Bytes{0, 0, 0, version, 0, 0, 0, 2});
    RecordedAlerts().clear();
    EXPECT_EQ(ReadPreferencesFile(record_), kSettingsVersionRefused);
    EXPECT_EQ(RecordedAlerts().size(), 1u);
  }
}

// A file of version 5 (big-endian, extended reals) that stops after its underlay, as
// files below version 16 do: the underlay it holds is not taken, the defaults' record is
// made anew; from version 6 on the file's underlay is the defaults'.
TEST_F(PreferencesTest, FilesOfVersionFiveAndBelowMakeTheUnderlayAnew) {
  // Written to learn the file's path and to have a file in place; its content is replaced for each
  // version below.
  ASSERT_EQ(WritePreferencesFile(slot_, record_), 0);
  const std::string path = FilePath();
  // The blocks placed in these files hold pattern values that make no sense as options. With the
  // system options at their defaults the main block is not applied, so the patterns stay out of
  // the running program.
  record_->systemOptions = kOptionsDefaults;  // the project options alone
  ASSERT_NE(gGlobalUnderlay, nullptr);
  const ModelingDefaults units = gProjectUnitDefaults;
  const WindowColorTable colors = *gDefaultColorTable;
  // The window set-up of record version 20 in this form, as long as its reader takes it
  // (its fields are tested on their own); zeros are a sound record.
  gFileByteOrder = 0, gFileRealFormat = kRealFormatExtended, gFileLongCoordinates = 0;
  std::FILE* measure = std::tmpfile();
  const Bytes zeros(100000, 0);
  std::fwrite(zeros.data(), 1, zeros.size(), measure);
  std::rewind(measure);
  // Reading from a long run of zeros and then asking for the stream position tells how many bytes
  // a record of this form takes, without repeating its layout here.
  ASSERT_EQ(TransferWindowSetup(-1, ReadStream, measure, 5, 20, 70, kRealFormatExtended), 0);
  const long setupBytes = std::ftell(measure);
  std::fclose(measure);
  gFileByteOrder = kLittleEndianFile, gFileRealFormat = kRealFormatDouble, gFileLongCoordinates = 1;
  // The measuring read went into the template, so it is made anew before the files proper are
  // read.
  InitWindowTemplate();

  // Composes a whole old file in reading order: header, blocks, window set-up, colour table, unit
  // settings, underlay. The calls must keep this order, as most parts carry no length by which a
  // reader could find its place again.
  auto file = [&](std::int32_t version) {
    const SettingsImages images;
    BigWriter w{true, {}};
    w.Word(version);  // the whole header below version 12
    const Bytes blocks = BigEndianBlocks(images, version, true);
    w.out.insert(w.out.end(), blocks.begin(), blocks.end());
    w.out.insert(w.out.end(), static_cast<std::size_t>(setupBytes), 0);
    auto word = [&](std::int16_t v) { w.Swapped(reinterpret_cast<const std::uint8_t*>(&v), 2); };
    auto real = [&](double v) { w.Real(reinterpret_cast<const std::uint8_t*>(&v)); };
    // The old colour table: four words, the span, 256 colours.
    for (std::int16_t v : {colors.currentColor, colors.colorMode, colors.colorCount, colors.shades}) word(v);
    real(colors.shadeSpan);
    for (int i = 0; i < 256; ++i) {
      // The file has one run of 256 colours while memory keeps two tables: the first
      // kFixedColorCount entries come from the fixed ones and the rest from the changeable ones,
      // counted from 0 again.
      const RGBColor c = i < kFixedColorCount ? colors.fixedColors[i] : colors.colors[i - kFixedColorCount];
      for (std::uint16_t v : {c.red, c.green, c.blue}) word(static_cast<std::int16_t>(v));
    }
    // The project unit settings: the scale, then the twelve words.
    real(units.scale);
    for (std::int16_t v : units.words) word(v);
    // The underlay: shown on top, centred, BMP, in 3D views and matched, no file.
    for (std::int16_t v : {1, 1, 0, 1, 7}) word(v);
    w.Word(static_cast<std::int32_t>(FourCC("BMAP")));
    w.Raw(std::array<std::uint8_t, 2>{1, 1}.data(), 2);
    word(0);
    w.Word(0);
    w.out.insert(w.out.end(), kFileRefBufferSize, 0);
    // In order: scale 7.25, origin 3.5 and -2.5, then the four extent values, of which 40.0 is the
    // last. The version 6 checks look for these.
    for (double v : {7.25, 3.5, -2.5, -10.0, -20.0, 30.0, 40.0}) real(v);
    return w.out;
  };
  for (const std::int32_t version : {5, 6}) {
    SCOPED_TRACE(version);
    UnderlayRecord* u = WindowUnderlay(gGlobalUnderlay);
    // Values that neither a fresh record nor the file should leave in place, so an underlay that
    // was not touched at all fails in both versions.
    u->scale = 99, u->originH = 1, u->show = 1, u->onTop = 1;  // what the defaults held before
    WriteAll(path, file(version));
    RecordedAlerts().clear();
    ASSERT_EQ(ReadPreferencesFile(record_), 0);
    EXPECT_TRUE(RecordedAlerts().empty());
    UnderlayRecord fresh{};
    // InitUnderlay takes a handle, a pointer to the pointer to the record. Giving it the address
    // of a local pointer builds a fresh record on the stack, which shows what "made anew" has to
    // look like without spelling out its defaults.
    void* place = &fresh;
    InitUnderlay(&place);
    if (version <= 5) {
      EXPECT_EQ(u->scale, fresh.scale);
      EXPECT_EQ(u->originH, fresh.originH);
      EXPECT_EQ(u->originV, fresh.originV);
      EXPECT_EQ(u->show, fresh.show);
      EXPECT_EQ(u->onTop, fresh.onTop);
      EXPECT_EQ(u->centred, fresh.centred);
      EXPECT_EQ(u->spareWord, fresh.spareWord);
      EXPECT_EQ(u->type, fresh.type);
      EXPECT_EQ(u->views, fresh.views);
      EXPECT_EQ(std::memcmp(u->extent, fresh.extent, sizeof fresh.extent), 0);
    } else {
      EXPECT_EQ(u->scale, 7.25);
      EXPECT_EQ(u->originH, 3.5);
      EXPECT_EQ(u->originV, -2.5);
      EXPECT_EQ(u->show, 1);
      EXPECT_EQ(u->centred, 0);
      EXPECT_EQ(u->spareWord, 7);
      EXPECT_EQ(u->type, FourCC("BMAP"));
      EXPECT_EQ(u->extent[3], 40.0);
    }
    // The parts around the underlay are checked for both versions: had the reader lost its place
    // in the stream, these values would not match.
    EXPECT_EQ(gProjectUnitDefaults.scale, units.scale);
    EXPECT_EQ(std::memcmp(gProjectUnitDefaults.words, units.words, sizeof units.words), 0);
    EXPECT_EQ(gDefaultColorTable->colors[5].green, colors.colors[5].green);
  }
}

// ---------------------------------------------------------------------------
// The main option block's own rules.

TEST_F(PreferencesTest, MainOptionBlockClampsAndGuardsWhatItApplies) {
  Bytes block = Gathered();
  // Writes a 16-bit word at a byte offset of the block through memcpy, as the offsets promise no
  // alignment.
  auto put16 = [&](int at, std::int16_t v) { std::memcpy(&block[at], &v, 2); };
  // Each prefix field is filled to its last byte, leaving no terminating zero. The names must
  // still come out ended, at 21 and 31 characters.
  std::memset(&block[kObjectPrefixAt], 'A', kObjectPrefixSize);
  std::memset(&block[kGroupPrefixAt], 'B', kGroupPrefixSize);
  block[kDisplayOptionAt] = 7;
  block[2386] = 9;  // a query mode no Query Options choice stands for
  // A count of 200 together with indexes of 99 must open nothing; the loop over the torn-off
  // palettes below checks that each one is without a window.
  put16(kToolPaletteCountAt, 200);
  for (int n = 0; n < 30; ++n) put16(kToolPaletteIndexesAt + 2 * n, 99);
  ApplyMainOptionBlock(block.data(), 0);
  EXPECT_EQ(std::string(gDefaultObjectName), std::string(21, 'A'));
  EXPECT_EQ(std::string(gDefaultGroupName), std::string(31, 'B'));
  EXPECT_EQ(gBlockDisplayOption, 1);
  EXPECT_EQ(gQueryMode, 0) << "out of the dialog's range: the default";
  for (std::int16_t i = kFirstTornOffPalette; i < kFloatingPaletteCount; ++i)
    EXPECT_EQ(FloatingPaletteAt(i)->window, nullptr) << i;

  // A tool palette stored 11 pixels high reopens collapsed.
  std::int16_t tool = -1;
  // Takes the first tool palette that has entries and is not the strip, so the test does not
  // depend on a particular palette number.
  for (std::int16_t p = 0; p < gToolPaletteCount && tool < 0; ++p)
    if (p != kStripPalette && gToolPalettes[p].entryCount > 0) tool = p;
  ASSERT_GE(tool, 0);
  // With 0 here one palette opens, from index slot 0, and gathering that state gives 0 again: the
  // word counts from 0, so it names the last slot in use.
  put16(kToolPaletteCountAt, 0);
  put16(kToolPaletteIndexesAt, tool);
  const PaletteRectWords rect{300, 200, 400, 212};
  PackPaletteRect(&rect, &block[kToolPaletteRectsAt]);
  ApplyMainOptionBlock(block.data(), 0);
  FloatingPalette* opened = nullptr;
  for (std::int16_t i = kFirstTornOffPalette; i < kFloatingPaletteCount; ++i)
    if (FloatingPaletteAt(i)->window && FloatingPaletteAt(i)->contentIndex == tool) opened = FloatingPaletteAt(i);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->collapsed, 1);
  EXPECT_EQ(opened->expandedHeight, 42);
  // It is gathered where it was put.
  const Bytes again = Gathered();
  EXPECT_EQ(std::memcmp(&again[kToolPaletteRectsAt], &block[kToolPaletteRectsAt], 8), 0);
  std::int16_t count = 0;
  std::memcpy(&count, &again[kToolPaletteCountAt], 2);
  EXPECT_EQ(count, 0);
}

TEST_F(PreferencesTest, OlderBlocksRestoreFewerPalettesAndNoStateBytes) {
  struct Case {
    std::int32_t version;
    bool stateBytes;
  };
  for (const Case c : {Case{7, false}, Case{9, true}}) {
    SCOPED_TRACE(c.version);
    Bytes block = Gathered();
    // The block's first four bytes are its version, and they decide how the rest is applied. The
    // remainder is a current block, so just the version makes it old.
    std::memcpy(&block[0], &c.version, 4);
    std::vector<std::int16_t> moved;
    for (std::int16_t i : {4, 10, 11, 12, 13, 14}) {
      FloatingPalette* f = FloatingPaletteAt(i);
      // Cleared first, so a collapsed state or a height of 77 seen afterwards must come from the
      // block.
      f->collapsed = 0;
      f->expandedHeight = 0;
      // The rectangle depends on palette and version, so the first pass cannot satisfy the second:
      // palette 10 gets left 200 and top 157 for version 7, then top 159 for version 9.
      const PaletteRectWords r{100 + 10 * i, 150 + c.version, 260 + 10 * i, 300 + c.version};
      PackPaletteRect(&r, &block[PaletteRectOffset(i)]);
      block[kPaletteStateAt + i] = 1;
      std::int16_t h = 77;
      std::memcpy(&block[kPaletteHeightAt + 2 * i], &h, 2);
    }
    ApplyMainOptionBlock(block.data(), 0);
    const Bytes after = Gathered();
    for (std::int16_t i : {4, 10, 11, 12, 13, 14}) {
      SCOPED_TRACE(i);
      const FloatingPalette* f = FloatingPaletteAt(i);
      // Of the six palettes tried, these three take their place from an old block; 4, 11 and 12
      // must keep the place they had.
      const bool restored = i == 10 || i == 13 || i == 14;
      if (f->window) {
        PaletteRectWords r{};
        UnpackPaletteRect(&after[PaletteRectOffset(i)], &r);
        EXPECT_EQ(r.left == 100 + 10 * i && r.top == 150 + c.version, restored);
      }
      // Both conditions are needed: version 7 restores no state at all, and version 9 restores it
      // just for the palettes whose place it restores.
      EXPECT_EQ(f->collapsed == 1 && f->expandedHeight == 77, restored && c.stateBytes);
    }
  }
}

// After start-up, a preferences file applied with a modeling window current shows the
// palettes of that window kind (the drafting-only colours palette stays hidden) and
// the torn-off tool palettes, and the Palettes menu checks what is visible.
TEST_F(PreferencesTest, AppliedLayoutShowsTheCurrentKindsPalettesAndTheMenuAgrees) {
  ASSERT_EQ(gCurrentWindowKind, kModelWindowKind);
  // The colours palette is flagged as shown too, so that its staying hidden below is due to the
  // window kind and not to its flag.
  for (std::int16_t i : {kColorsPalette, kObjectsPalette, kPlanesPalette}) *PaletteShownFlag(i) = 1;
  std::int16_t tool = -1;
  for (std::int16_t p = 0; p < gToolPaletteCount && tool < 0; ++p)
    if (p != kStripPalette && gToolPalettes[p].entryCount > 0) tool = p;
  ASSERT_GE(tool, 0);
  const Rect where{300, 200, 380, 260};
  const std::int16_t torn = CreateTornOffPalette(&where, tool, 1);
  ASSERT_GE(torn, kFirstTornOffPalette);
  ASSERT_EQ(WritePreferencesFile(slot_, record_), 0);
  // Everything put out of the way before the file is read again.
  for (std::int16_t i : {kObjectsPalette, kPlanesPalette}) ShowHidePalette(i, 0, 1);
  // Hidden like the others, so that its being visible later can be due to nothing but the read.
  ShowHidePalette(torn, 0, 1);
  ASSERT_EQ(ReadPreferencesFile(record_), 0);
  // Lets the pending window messages run before visibility is asked for.
  Pump();
  // A palette without a record or without a window counts as hidden, so the menu comparison can
  // ask about each listed palette.
  auto visible = [](std::int16_t i) {
    const FloatingPalette* f = FloatingPaletteAt(i);
    return f && f->window && win32::IsWindowVisible(f->window);
  };
  EXPECT_TRUE(visible(kObjectsPalette));
  EXPECT_TRUE(visible(kPlanesPalette));
  EXPECT_FALSE(visible(kColorsPalette));
  std::int16_t shown = -1;
  // Searched for by content, because the palette may come back in another torn-off slot than the
  // one it was created in.
  for (std::int16_t i = kFirstTornOffPalette; i < kFloatingPaletteCount; ++i)
    if (FloatingPaletteAt(i)->window && FloatingPaletteAt(i)->contentIndex == tool) shown = i;
  ASSERT_GE(shown, 0);
  EXPECT_TRUE(visible(shown));
  MenuHandle menu = GetMenuHandle(kPalettesMenu);
  ASSERT_NE(menu, nullptr);
  ASSERT_GT(gPalettesMenuCount, 0);
  for (std::int16_t item = 0; item < gPalettesMenuCount; ++item) {
    std::int16_t mark = 0;
    // Menu items are numbered from 1 while gPalettesMenuPalettes is indexed from 0, hence the + 1.
    GetItemMark(menu, static_cast<std::int16_t>(item + 1), &mark);
    EXPECT_EQ(mark != noMark, visible(gPalettesMenuPalettes[item])) << item;
  }
}

// Records below version 6 kept the unit-dependent values at other offsets of the block.
TEST_F(PreferencesTest, OldRecordsTakeTheirUnitValuesFromTheirOldPlaces) {
  // Old offset, doubles, first version, where they go: the block (true) or the unit block.
  struct Place {
    int at, count, from;
    bool main;
    int to;
  };
  // One row moves count consecutive doubles. The second row, for example, takes the double at 300
  // of the old block to 292 of the new main block, while the first sends the one at 292 to 132 of
  // the unit block. A row holds from its version on.
  const Place places[] = {{292, 1, 1, false, 132}, {300, 1, 1, true, 292},   {308, 12, 1, false, 140},
                          {516, 3, 1, false, 284}, {540, 1, 1, true, 324},   {548, 5, 1, false, 308},
                          {588, 3, 1, true, 332},  {716, 3, 1, false, 1180}, {636, 6, 3, false, 356},
                          {1572, 4, 3, false, 404}, {1628, 1, 3, true, 388}, {1636, 5, 4, false, 444},
                          {1676, 2, 4, false, 484}, {1692, 1, 4, true, 660}, {1700, 4, 4, true, 396},
                          {1732, 1, 4, true, 428},  {1740, 6, 4, false, 508}, {1788, 2, 5, true, 436}};
  // Gives each source double its own value, such as 3081.5 for the second one at 308, so a value
  // that lands in the wrong place is recognised.
  auto value = [](int offset, int i) { return offset * 10.0 + i + 0.5; };
  for (const std::int32_t version : {0, 1, 3, 4, 5}) {
    SCOPED_TRACE(version);
    const bool applied = version == 0 || version == 5;
    Bytes block(kMainOptionBlockSize, 0);
    std::memcpy(&block[0], &version, 4);
    for (const Place& p : places)
      for (int i = 0; i < p.count; ++i) {
        const double v = value(p.at, i);
        std::memcpy(&block[p.at + 8 * i], &v, 8);
      }
    // The fill bytes differ from each test value, so a destination the translation did not touch
    // cannot look as if it had been moved.
    Bytes main(kMainOptionBlockSize, 0xAB), unit(kUnitSettingsBlockSize, 0xCD);
    TranslateOldMainOptionBlock(block.data(), main.data(), unit.data());
    for (const Place& p : places) {
      // Version 0 is treated like version 1. For version 3 the rows marked 1 and 3 must have
      // moved, and the rows marked 4 and 5 must not.
      const bool moved = p.from <= std::max(version, 1);
      const Bytes& into = p.main ? main : unit;
      for (int i = 0; i < p.count; ++i) {
        double got;
        std::memcpy(&got, &into[p.to + 8 * i], 8);
        if (moved)
          EXPECT_EQ(got, value(p.at, i)) << p.at << " " << i;
        else
          EXPECT_NE(got, value(p.at, i)) << p.at << " " << i;
      }
    }
    if (!applied) continue;
    // The conversion options' accuracies live nowhere else.
    gEnglishConversionAccuracy = gMetricConversionAccuracy = 1;
    Bytes old = Gathered();
    std::memcpy(&old[0], &version, 4);
    const double english = 0.125, metric = 0.5;
    // These two lie directly behind the twelve doubles at 308, which end at 404, and are not among
    // the rows above; that is why they are checked through a full apply.
    std::memcpy(&old[404], &english, 8);
    std::memcpy(&old[412], &metric, 8);
    ApplyMainOptionBlock(old.data(), 0);
    EXPECT_EQ(gEnglishConversionAccuracy, english);
    EXPECT_EQ(gMetricConversionAccuracy, metric);
  }
  // Inches in a metric file below version 5 become centimetres; nothing else is scaled.
  struct Scale {
    std::int32_t version;
    std::int16_t system;
    double factor;
  };
  // One factor changes at a time: version 4 with the metric system scales, version 4 with the
  // other system does not, and neither do versions 5 and 13 with the metric system.
  for (const Scale c : {Scale{4, 1, kEnglishToMetric}, Scale{4, 0, 1}, Scale{5, 1, 1}, Scale{13, 1, 1}}) {
    SCOPED_TRACE(c.version * 10 + c.system);
    Bytes block = Gathered();
    std::memcpy(&block[0], &c.version, 4);
    // The address table leads to the live setting; it is given 12 after the block was gathered, so
    // the result shows what applying does to a value already there.
    double* setting = gUnitSettingAddress[7];
    ASSERT_NE(setting, nullptr);
    *setting = 12;
    ApplyMainOptionBlock(block.data(), c.system);
    EXPECT_DOUBLE_EQ(*setting, 12 * c.factor);
  }
  // These are globals that outlive the test, so they go back to 1.
  gEnglishConversionAccuracy = gMetricConversionAccuracy = 1;
}

// Damaged preferences and defaults files, many of them: each is read or refused,
// never read past what it holds or used before it is checked (the sanitizers
// watch), and a refused preferences file is said.
TEST_F(PreferencesTest, MutatedPreferencesAndDefaultsFilesAreReadOrRefused) {
  ASSERT_EQ(WritePreferencesFile(slot_, record_), 0);
  const std::string path = FilePath();
  const Bytes preferences = ReadAll(path);
  const std::string defaultsName = "defaults under test";
  const std::int16_t folder = FolderNumber(folder_.path());
  // A copy is enough for writing; the program's own scratch folder setting is not handed over.
  FolderSpec scratch = *gScratchFolderSpec;
  ASSERT_EQ(WriteDefaultsFile(gDefaultsRecord, &scratch, defaultsName.c_str(), folder), 0);
  const std::string defaultsPath = folder_.path() + "/" + defaultsName;
  const Bytes defaults = ReadAll(defaultsPath);
  ASSERT_GT(defaults.size(), 3000u);
  int read = 0, refused = 0;
  // Every 16-bit word of the defaults file's head, its scratch folder, its font folders
  // and the start of its blocks set to -1 or to 32767 in turn.
  for (std::size_t at = 0; at + 1 < 1600; at += 2) {
    Bytes bytes = defaults;
    bytes[at] = 0xFF;
    // The word becomes FF FF at each multiple of four and FF 7F between them, which read
    // little-endian are -1 and 32767.
    bytes[at + 1] = at % 4 ? 0x7F : 0xFF;
    WriteAll(defaultsPath, bytes);
    // Reading goes into copies, so whatever a damaged file leaves behind does not reach the
    // records the running program uses, and each round starts from the same state.
    DefaultsRecord copy = *gDefaultsRecord;
    FolderSpec spec = *gScratchFolderSpec;
    RecordedAlerts().clear();
    const std::int16_t err = ReadDefaultsFile(&copy, &spec, defaultsName.c_str(), folder);
    // Holds whether the file was read or refused: the choice may never leave its three values.
    EXPECT_TRUE(spec.choice >= 0 && spec.choice <= 2) << at;
    (err ? refused : read)++;
  }
  // Preferences files with bytes flipped, words set large or negative, or cut short.
  std::mt19937 random(44);
  for (int round = 0; round < 45; ++round) {
    Bytes bytes = preferences;
    switch (round % 3) {
      case 0:
        // Between one and five bytes are changed. The mask runs from 1 to 255 and is never 0, so
        // each step really alters the byte it hits.
        for (int k = 0; k < 1 + round % 5; ++k) bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        break;
      case 1:
        for (int k = 0; k < 2; ++k) {
          // One less than the size, because the byte after this one is written too.
          const std::size_t at = random() % (bytes.size() - 1);
          bytes[at] = static_cast<std::uint8_t>(random() % 2 ? 0x7F : 0xFF);
          bytes[at + 1] = 0xFF;
        }
        break;
      default:
        // The new length can be anything from 0 to one less than the full size, so an empty file
        // is possible.
        bytes.resize(random() % bytes.size());
        break;
    }
    WriteAll(path, bytes);
    RecordedAlerts().clear();
    const std::int16_t err = ReadPreferencesFile(record_);
    if (err) {
      EXPECT_FALSE(RecordedAlerts().empty()) << round;
    }
    (err ? refused : read)++;
  }
  // Both outcomes must occur: if all files were refused, or none, the loops would not be
  // exercising both paths.
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

// ---------------------------------------------------------------------------
// The defaults file across runs.

class DefaultsTest : public ShellTest {
 protected:
  // One Quit and one start: ShutDown writes the defaults file and StartUp reads it, so this is how
  // settings pass from one run to the next in these tests. Globals such as gDefaultsRecord are
  // looked up again afterwards.
  void Restart() {
    ShutDown();
    StartUp();
  }
  // The file name holds a middle dot, two bytes in the UTF-8 path but the single byte B7 in the
  // 8-bit alert texts checked further down.
  std::string DefaultsPath() { return data_.path() + "/kelvq/kelv\xC2\xB7Q Settings"; }
};

TEST_F(DefaultsTest, QuitWritesTheFileAndTheNextStartAppliesItOnlyForThePreviousRun) {
  // No file: the built-in settings, both choices defaults.
  ASSERT_NE(gDefaultsRecord, nullptr);
  EXPECT_EQ(gDefaultsRecord->systemOptions, kOptionsDefaults);
  EXPECT_EQ(gCircleSegments, 24);
  EXPECT_FALSE(std::filesystem::exists(DefaultsPath()));
  gCircleSegments = 41;
  // This choice makes the next start apply what Quit wrote; with the defaults choice the file is
  // still written but not applied.
  gDefaultsRecord->systemOptions = kOptionsPreviousRun;
  Restart();
  ASSERT_TRUE(std::filesystem::exists(DefaultsPath()));
  const Bytes file = ReadAll(DefaultsPath());
  EXPECT_EQ(BigWord(file, 0), 24);
  // The words stand in another order than in the preferences file: here 73 follows the version,
  // and the 2 comes at byte 10, behind the flags.
  EXPECT_EQ(BigWord(file, 4), 73);
  EXPECT_EQ(BigWord(file, 10), 2);
  EXPECT_EQ(gCircleSegments, 41);

  gDefaultsRecord->systemOptions = kOptionsDefaults;
  gCircleSegments = 43;
  Restart();
  EXPECT_EQ(gCircleSegments, 24);
  std::int16_t kept = 0;
  // Offset 136 of the main block is the circle segment count. The record still carries the 43 from
  // the last run even though the program runs with 24, so the previous settings are kept and just
  // not in force.
  std::memcpy(&kept, &gDefaultsRecord->mainBlock[136], 2);
  EXPECT_EQ(kept, 43);
  EXPECT_TRUE(RecordedAlerts().empty());
}

TEST_F(DefaultsTest, AMissingCustomScratchFolderFallsBackOnce) {
  TempFolder gone;
  gSavedScratchFolderSpec->choice = 0;
  // The temporary folder exists but "lost" inside it was never made, so the custom choice, 0,
  // leads nowhere at the next start.
  SetFileRefFolder(&gSavedScratchFolderSpec->ref, (win32::WindowsPath(gone.path() + "/lost") + "\\").c_str());
  Restart();
  int shown = 0;
  for (const AlertCall& a : RecordedAlerts()) shown += a.id == kCustomScratchAlert;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(gScratchFolderSpec->choice, 1);
  EXPECT_EQ(gScratchFolderSpec->folder, gStartupFolder);
  // The settled choice is what Quit writes back.
  Restart();
  shown = 0;
  for (const AlertCall& a : RecordedAlerts()) shown += a.id == kCustomScratchAlert;
  EXPECT_EQ(shown, 0);
}

TEST_F(DefaultsTest, AFileThatCannotBeReadIsReportedAndKeptAtQuit) {
  gCircleSegments = 41;
  gDefaultsRecord->systemOptions = kOptionsPreviousRun;
  Restart();
  const Bytes damaged = {0, 0, 0, 99, 0, 0, 0, 73, 1, 1};
  // Quit writes the defaults file, so the damaged bytes go in after it and before the next start;
  // the other way round they would be replaced.
  ShutDown();
  WriteAll(DefaultsPath(), damaged);
  StartUp();
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 134);
  EXPECT_EQ(RecordedAlerts()[0].texts[0], "Unable to open kelv\xB7Q Settings file.");  // alert texts are 8-bit
  // Back to 24 and not 41: with an unreadable file the start falls back to the built-in settings.
  EXPECT_EQ(gCircleSegments, 24);
  Restart();
  // The Quit within Restart moved the unreadable file to ".bak" byte for byte, then wrote a good
  // one under the usual name.
  EXPECT_EQ(ReadAll(DefaultsPath() + ".bak"), damaged);
  EXPECT_EQ(BigWord(ReadAll(DefaultsPath()), 0), 24);
}

// A defaults file that is there but cannot even be opened (a link that leads back to
// itself) is not taken for a missing one: it is reported and kept aside at Quit.
TEST_F(DefaultsTest, AFileThatCannotBeOpenedIsReportedAndKeptAtQuit) {
  ShutDown();
  // ShutDown has just written a file here, and a link cannot be created over an existing name.
  std::filesystem::remove(DefaultsPath());
  std::filesystem::create_symlink(DefaultsPath(), DefaultsPath());
  StartUp();
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 134);
  EXPECT_EQ(RecordedAlerts()[0].texts[0], "Unable to open kelv\xB7Q Settings file.");
  Restart();
  // Asks about the link itself. A query that followed it would go round in circles and fail, as
  // would reading it, so the content cannot be compared here.
  EXPECT_TRUE(std::filesystem::is_symlink(DefaultsPath() + ".bak")) << "kept aside";
  EXPECT_EQ(BigWord(ReadAll(DefaultsPath()), 0), 24) << "and a new one written";
}

// The alerts recorded name one failed save of the settings file, and only one.
void ExpectOneSaveFailureAlert() {
  int shown = 0;
  for (const AlertCall& a : RecordedAlerts()) {
    // Alerts with other numbers are passed over, so the count covers just this kind.
    if (a.id != 134) continue;
    ++shown;
    EXPECT_EQ(a.texts[0], "Unable to save kelv\xB7Q Settings file.");
  }
  EXPECT_EQ(shown, 1);
}

// A damaged file that cannot be put aside (a folder holds its backup's name) is not
// written over: Quit says it could not save, and the file stays as it was for the user.
TEST_F(DefaultsTest, ADamagedFileThatCannotBeKeptAsideIsNotWrittenOver) {
  ShutDown();
  const Bytes damaged = {0, 0, 0, 99, 0, 0, 0, 73, 1, 1};
  WriteAll(DefaultsPath(), damaged);
  // The folder holds another folder, so it is not empty and a file cannot be renamed over it.
  std::filesystem::create_directories(DefaultsPath() + ".bak/taken");
  StartUp();
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].texts[0], "Unable to open kelv\xB7Q Settings file.");
  // Drops the start-up alert, which has the same number; the helper would otherwise count two and
  // compare the wrong text.
  RecordedAlerts().clear();
  ShutDown();
  ExpectOneSaveFailureAlert();
  EXPECT_EQ(ReadAll(DefaultsPath()), damaged);
  EXPECT_TRUE(std::filesystem::is_directory(DefaultsPath() + ".bak/taken"));
  // Once the name is free, the next Quit keeps the file aside and writes a new one.
  std::filesystem::remove_all(DefaultsPath() + ".bak");
  StartUp();
  // The start before this met the damaged file again, since it was left in place; this Quit can
  // now put it aside.
  Restart();
  EXPECT_EQ(ReadAll(DefaultsPath() + ".bak"), damaged);
  EXPECT_EQ(BigWord(ReadAll(DefaultsPath()), 0), 24);
}

// Quit is the defaults file's only write: a file it cannot write is said at once.
TEST_F(DefaultsTest, ADefaultsFileQuitCannotWriteIsReported) {
  std::filesystem::create_directories(DefaultsPath() + "/taken");  // a folder where the file goes
  ShutDown();
  ExpectOneSaveFailureAlert();
  // Clears the way and starts again, so that the test leaves the program running, as it was at the
  // beginning.
  std::filesystem::remove_all(DefaultsPath());
  StartUp();
}

// ---------------------------------------------------------------------------
// The window set-up record of the preferences file, version by version.

namespace setup {

// Writes values as they lie in memory, which is the little-endian file form on this machine. The
// number of bytes follows from the type of the argument, so callers spell it out: std::int16_t{2}
// writes two bytes, where a bare 2 would write four and shift everything behind it.
struct LittleWriter {
  std::FILE* f;
  template <class T>
  void Put(T v) {
    std::fwrite(&v, sizeof v, 1, f);
  }
  void Reals(std::initializer_list<double> v) {
    for (double d : v) Put(d);
  }
  // Takes ints for convenience and stores each as a single byte.
  void Bytes(std::initializer_list<int> v) {
    for (int b : v) Put(static_cast<std::uint8_t>(b));
  }
};

// A record of version r as the table lays it out, with values the checks recognise.
void WriteRecord(std::FILE* f, std::int32_t r, bool more, std::int32_t symbolCriteria = 6, std::int32_t symbolWanted = 7) {
  LittleWriter w{f};
  // Three view angles and the display scale, which the checks expect as 0.3 in the last angle and
  // 2.5.
  w.Reals({0.1, 0.2, 0.3, 2.5});
  for (int i = 1; i <= 9; ++i) w.Put(static_cast<double>(i));
  for (std::int16_t v : {1, 0, 1, 0, 1, 2, 3, 2, 1, 355}) w.Put(v);
  for (std::int32_t v : {10, 20, 610, 420}) w.Put(v);
  w.Bytes({0, 5, 6});
  // The fillers 99 and -9 stand where older records hold something the reader has to pass over.
  // Taken by mistake, they would push a wrong value into a checked field: here modeOptions[9]
  // would get 99 instead of 7.
  if (r < 14) w.Bytes({99});
  w.Bytes({7});
  // Seventeen doubles from 100 to 116; the checks look at the first (hither) and the last (spin),
  // so a run of the wrong length shows.
  for (int i = 0; i < 17; ++i) w.Put(100.0 + i);
  w.Reals({0.5, 0.6, 0.7});
  // Records below version 14 have 22 more bytes here: two shorts, two doubles and a short.
  if (r < 14) w.Put(std::int16_t{-9}), w.Put(std::int16_t{-9}), w.Reals({-9, -9}), w.Put(std::int16_t{-9});
  if (r >= 2) {
    w.Put(std::int16_t{11}), w.Put(std::int16_t{12});
    w.Bytes({3, 4, 5});
    if (r < 14) w.Bytes({99});
    w.Bytes({16, 17, 20, 3, 1, 0});  // the last three: the radial snap mode and two object snap switches
    w.Reals({0.8, 0.9});
    w.Bytes({1, 2, 3});
    if (r < 15) w.Reals({0.75});
    w.Reals({4.5});
    w.Put(std::int32_t{8});
  }
  if (r >= 4) w.Put(std::int16_t{2});
  if (r >= 5)
    for (std::int16_t k = 0; k < 4; ++k) {
      ReferencePlane plane = gWindowTemplate->planes[k];
      // The plane is copied from the template and gets a constant of its own, 40 to 43, so the
      // check on plane 3 can tell it from the others.
      plane.equations[0][3] = 40.0 + k;
      TransferReferencePlane(&plane, WriteStream, f);
    }
  if (r >= 7) {
    w.Reals({-1, -2, 3, 4});
    // Twelve steps of 0.25 end at 2.75, which has to arrive in the last place looked at,
    // viewBlocks[2][3].
    for (int i = 0; i < 12; ++i) w.Put(0.25 * i);
    w.Reals({0.1, 0.2, 0.3});
  }
  if (r >= 8) w.Put(std::int16_t{355});
  if (r >= 10) {
    w.Bytes({8, 9});
    // From version 14 on a 32-bit word stands here; before that there is a single byte, so both
    // the width and the meaning of this place depend on the version.
    if (r >= 14)
      w.Put(std::int32_t{77});
    else
      w.Bytes({99});
    w.Reals({2.0});
    if (r < 14) w.Reals({-9});
  }
  if (r >= 13) {
    w.Put(std::int16_t{3}), w.Put(std::int32_t{40});
    w.Bytes({1}), w.Put(std::int32_t{2}), w.Put(std::int32_t{3});
    w.Put(std::int16_t{0});
    // The two values the symbol criteria test varies; by default 6 and 7.
    w.Put(std::int16_t{4}), w.Put(std::int16_t{5}), w.Put(symbolCriteria), w.Put(symbolWanted);
    w.Bytes({0}), w.Put(0.0f), w.Put(0.0f), w.Put(0.0f), w.Put(0.0f);
  }
  // Records below version 16 end here, so what follows must keep its initial value when such a
  // record is read.
  if (r < 16) return;
  w.Bytes({8, 9, 10, 0}), w.Put(std::int32_t{11});
  w.Put(std::int16_t{0}), w.Reals({0, 0});
  RenderSettingsImage rs{};
  InitRenderSettingsImage(&rs);
  // The render parts are written by the program's own transfer functions, with form 22 for each
  // record version, so this test does not check their inner layout independently.
  TransferRenderValues(&rs, 22, WriteStream, f);
  TransferRenderSettingsHead(&rs, 22, WriteStream, f);
  // This word tells whether the second render part follows. Below version 20 a 0 ends the record;
  // from 20 on the part is written whatever the word says.
  w.Put(static_cast<std::int16_t>(more ? 1 : 0));
  if (r < 20 && !more) return;
  for (std::int32_t v : {500, 501, 502, 503, 504}) w.Put(v);
  w.Put(std::int32_t{505}), w.Put(std::int16_t{1}), w.Put(std::int16_t{2}), w.Put(std::int16_t{3});
  if (r >= 22)
    for (int i = 0; i < 64; ++i) w.Bytes({i});
  if (r < 18) return;
  TransferRenderExtras(&rs, 22, WriteStream, f);
  w.Put(std::int16_t{0}), w.Put(std::int16_t{24});
  if (r >= 19) w.Put(std::int16_t{19}), w.Reals({1.5, 2.5});
}

}  // namespace setup

// Symbol criteria a damaged record holds beyond the choices the criteria dialog offers
// come back as the defaults; choices it offers are kept.
TEST_F(PreferencesTest, SymbolCriteriaOutOfTheirChoicesReadAsTheDefaults) {
  const struct {
    std::int32_t criteria, wanted, readCriteria, readWanted;
  } cases[] = {{0x1F, 0x7F, 0x1F, 0x7F}, {0x20, 3, 0, 3}, {-1, 0x80, 0, 9}, {2, -5, 2, 9}};
  for (const auto& c : cases) {
    std::FILE* f = std::tmpfile();
    setup::WriteRecord(f, 22, true, c.criteria, c.wanted);
    std::rewind(f);
    // Template and set-up defaults are made anew for each case, so a value kept from the case
    // before cannot pass for one just read.
    InitWindowTemplate();
    gSetupDefaults = SetupDefaults{};
    gFileByteOrder = kLittleEndianFile;
    gFileLongCoordinates = 1;
    ASSERT_EQ(TransferWindowSetup(-1, ReadStream, f, 24, 22, 73, kRealFormatDouble), 0);
    std::fclose(f);
    EXPECT_EQ(gSetupDefaults.selectionTail[0], c.readCriteria) << c.criteria;
    EXPECT_EQ(gSetupDefaults.selectionTail[1], c.readWanted) << c.wanted;
  }
}

TEST_F(PreferencesTest, SetupRecordsOfEveryVersionReadFieldForField) {
  // Reading a record overwrites these process-wide defaults, so they are kept here and put back at
  // the end.
  const RedrawSettings redrawDefaults = gRedrawDefaults;
  struct Case {
    std::int32_t version;
    bool more;
  };
  // The versions are chosen around the changes in the layout: 13 still has the old fillers and
  // ends early, 16 appears with and without its second render part, 20 adds the extras and 22 the
  // 64 scene bytes.
  for (const Case c : {Case{13, false}, Case{16, false}, Case{16, true}, Case{20, true}, Case{22, true}}) {
    SCOPED_TRACE(c.version * 10 + c.more);
    std::FILE* f = std::tmpfile();
    setup::WriteRecord(f, c.version, c.more);
    const long size = std::ftell(f);
    std::rewind(f);
    InitWindowTemplate();
    gSetupDefaults = SetupDefaults{};
    gFileByteOrder = kLittleEndianFile;
    gFileLongCoordinates = 1;
    ASSERT_EQ(TransferWindowSetup(-1, ReadStream, f, 24, c.version, 73, kRealFormatDouble), 0);
    // The reader must stop exactly at the record's end; one byte more or less would put it out of
    // step with whatever follows the record in a file.
    EXPECT_EQ(std::ftell(f), size);
    std::fclose(f);
    const WindowRecord& t = *gWindowTemplate;
    EXPECT_EQ(t.viewAngles[2], 0.3);
    EXPECT_EQ(t.displayScale, 2.5);
    EXPECT_EQ(t.gridDivisions[2], 9.0);
    EXPECT_EQ(t.objectSnap, 3);
    EXPECT_EQ(t.projectionKind, 2);
    EXPECT_EQ(t.defaultWindowRect.right, 610);
    EXPECT_EQ(t.modeOptions[2], 5);
    EXPECT_EQ(t.modeOptions[9], 7);
    EXPECT_EQ(t.hither, 100.0);
    EXPECT_EQ(t.spin, 116.0);
    EXPECT_EQ(t.displayDoubles[4], 0.9);
    EXPECT_EQ(t.modeOptions[13], 0);
    EXPECT_EQ(t.activePlane, 2);
    EXPECT_EQ(t.planes[3].equations[0][3], 43.0);
    EXPECT_EQ(t.viewRect[3], 4.0);
    EXPECT_EQ(t.viewBlocks[2][3], 2.75);
    EXPECT_EQ(t.modeOptions[14], 9);
    EXPECT_EQ(t.spinLimit, 2.0);
    EXPECT_EQ(gRedrawDefaults.interval, 40);
    EXPECT_EQ(gSetupDefaults.selectionTail[1], 7);
    // From here on the expectations depend on the version: a field the record is too old to hold
    // must keep its initial 0.
    EXPECT_EQ(gSetupDefaults.displayWord, c.version >= 14 ? 77 : 0);
    EXPECT_EQ(gSetupDefaults.selectionValue, c.version >= 16 ? 11 : 0);
    EXPECT_EQ(gSetupDefaults.renderWord, c.version >= 16 && c.more ? 505 : 0);
    EXPECT_EQ(gSetupDefaults.renderScene[63], c.version >= 22 ? 63 : 0);
    EXPECT_EQ(gSetupDefaults.renderFormat, c.version >= 19 ? 19 : 0);
  }
  // A record cut short leaves the template as it was.
  std::FILE* f = std::tmpfile();
  setup::WriteRecord(f, 22, true);
  const long size = std::ftell(f);
  std::rewind(f);
  Bytes half(static_cast<std::size_t>(size / 2));
  ASSERT_EQ(std::fread(half.data(), 1, half.size(), f), half.size());
  std::fclose(f);
  // The half goes into a new temporary file, since standard C has no call to shorten an open one.
  f = std::tmpfile();
  std::fwrite(half.data(), 1, half.size(), f);
  std::rewind(f);
  InitWindowTemplate();
  const double before = gWindowTemplate->displayScale;
  EXPECT_NE(TransferWindowSetup(-1, ReadStream, f, 24, 22, 73, kRealFormatDouble), 0);
  // The display scale is the record's fourth value and lies well within the half that is there.
  // Its staying unchanged means that fields are not put into the template before the record has
  // been read through.
  EXPECT_EQ(gWindowTemplate->displayScale, before);
  std::fclose(f);
  gRedrawDefaults = redrawDefaults;
}

}  // namespace
