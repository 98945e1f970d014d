// Project files of other versions, made here byte by byte; saves that fail; the
// temporary plane on a face whose outline chain is damaged.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "base/byteorder.h"
#include "base/filerefs.h"
#include "base/units.h"
#include "files/namedlistrecords.h"
#include "files/rendersettingsimage.h"
#include "files/objectrecords.h"
#include "files/projectsections.h"
#include "materials/attributes.h"
#include "materials/styles.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/redrawsettings.h"
#include "model/stripstate.h"
#include "model/referenceplanes.h"
#include "model/sun.h"
#include "platform/win32/paths.h"
#include "symbols/libraries.h"
#include "tests/files/old_project.h"
#include "tests/files/projectfile_fixture.h"
#include "tests/files/record_bytes.h"
#include "text/textstyle.h"
#include "toolbox/files.h"

namespace {

using projectfiletest::Bytes;
using projectfiletest::ProjectFileTest;

using oldproject::MadeSection;
using oldproject::MakeProjectFile;
using oldproject::FitWindowPointsIn16Bits;

void Relabel(Bytes& bytes, const char* text) {
  char chars[16] = {};
  std::memcpy(chars, text, std::min(std::strlen(text), sizeof chars));
  for (int i = 0; i < 16; ++i) {
    const unsigned v = static_cast<unsigned char>(chars[i]) + kVersionCharacterOffset;
    bytes[2 * i] = static_cast<unsigned char>(v >> 8);
    bytes[2 * i + 1] = static_cast<unsigned char>(v);
  }
}

// Where this system's writer puts the directory: after the two text blocks, the
// byte order flags, the real format, the index width and the directory size.
constexpr std::size_t kDirectoryAt = 64 + 2 + 4 + 4 + 2;

std::int32_t LittleWord(const Bytes& bytes, std::size_t at) {
  return static_cast<std::int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                   static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

class ProjectVersions : public ProjectFileTest {
 protected:
  // Reads the bytes; refused reads leave nothing and say why (the last report's
  // code: making the fresh window may report too). The slot read, or -1.
  std::int16_t ReadOrRefuse(const Bytes& bytes, std::int32_t* code) {
    RecordedAlerts().clear();
    const std::int16_t before = FindFreeWindowSlot();
    const std::int16_t slot = Read(bytes, 2);
    const auto alerts = FileAlerts();
    *code = alerts.empty() ? 0 : alerts.back().code;
    if (slot < 0) {
      EXPECT_EQ(*gWindowRecords[before].project.lastObject, -1);
      EXPECT_EQ(gWindowRecords[before].nextWindow, before);
      FreeWindowRecord(before);
      EXPECT_EQ(FindFreeWindowSlot(), before);
    }
    return slot;
  }
};

TEST_F(ProjectVersions, VersionTextsDecideWhetherAFileIsRead) {
  // A project without objects is laid out alike in versions 72 and 73.
  const Bytes written = Write(kSlot);
  struct Case {
    const char* text;
    bool read;
  } cases[] = {
      {"7.3g10", true}, {"7.2", true}, {"7.3", true}, {"8.0", false}, {"7.4", false}, {"7.3h", false}, {"10.0", false},
  };
  for (const Case& c : cases) {
    Bytes bytes = written;
    Relabel(bytes, c.text);
    std::int32_t code = 0;
    const std::int16_t slot = ReadOrRefuse(bytes, &code);
    EXPECT_EQ(slot >= 0, c.read) << c.text;
    if (slot >= 0) {
      EXPECT_EQ(WindowsOf(slot), 1) << c.text;
      FreeProject(slot);
    } else {
      // The unknown-format message, which alone carries -1.
      EXPECT_EQ(code, -1) << c.text;
    }
  }
  // A text whose characters are not shifted as the format shifts them is no project.
  Bytes bytes = written;
  bytes[0] = 0;
  std::int32_t code = 0;
  EXPECT_LT(ReadOrRefuse(bytes, &code), 0);
  EXPECT_EQ(code, -1);
}

TEST_F(ProjectVersions, WindowSetupRecordVersions) {
  const Bytes written = Write(kSlot);
  ASSERT_EQ(written[kDirectoryAt] | written[kDirectoryAt + 1] << 8, kSectionWindowSetups);
  const std::size_t at = static_cast<std::size_t>(LittleWord(written, kDirectoryAt + 4));
  ASSERT_EQ(LittleWord(written, at), kWindowSetupVersion);
  // A newer record is an unrecognisable format (-2); a negative one is damage.
  struct Case {
    std::int32_t record;
    std::int32_t code;
  } cases[] = {{23, -2}, {0x7FFFFFFF, -2}, {-1, kDamagedDataCode}};
  for (const Case& c : cases) {
    Bytes bytes = written;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(c.record) >> 8 * i);
    std::int32_t code = 0;
    EXPECT_LT(ReadOrRefuse(bytes, &code), 0) << c.record;
    EXPECT_EQ(code, c.code) << c.record;
  }
}

// Stored window corners are checked in 64 bits: a rectangle that cannot be, or that
// lies off the screen, gives way to the window's own default.
TEST_F(ProjectVersions, WindowRectanglesThatCannotBeAreReplaced) {
  constexpr std::int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  struct Case {
    Rect stored;
    bool kept;
  } cases[] = {{{kMin, kMin, kMax, kMax}, false},
               {{kMax, 0, kMin, 100}, false},
               {{0, kMax, 100, kMin}, false},
               {{0, 0, 10, 10}, false},
               {{40, 60, 700, 500}, true}};
  for (const Case& c : cases) {
    window().defaultWindowRect = c.stored;
    const Bytes bytes = Write(kSlot);
    const std::int16_t fresh = FindFreeWindowSlot();
    ASSERT_EQ(InitWindowRecord(fresh, kModelWindowKind), 0);
    const Rect own = gWindowRecords[fresh].defaultWindowRect;
    FreeWindowRecord(fresh);
    std::int32_t code = 0;
    const std::int16_t slot = ReadOrRefuse(bytes, &code);
    ASSERT_GE(slot, 0) << code;
    const Rect read = gWindowRecords[slot].defaultWindowRect;
    const Rect expected = c.kept ? c.stored : own;
    EXPECT_TRUE(read.left == expected.left && read.top == expected.top && read.right == expected.right &&
                read.bottom == expected.bottom)
        << c.stored.left << " " << c.stored.top << " " << c.stored.right << " " << c.stored.bottom;
    FreeProject(slot);
  }
}

TEST_F(ProjectVersions, Version43OpensWithoutItsSetUps) {
  // Version 43's set-up section cannot be read (its records carry no version):
  // it is passed over. A later version reads what stands there and finds it damaged.
  const std::vector<MadeSection> sections = {{kSectionWindowSetups, 1, Bytes(400, 0xFF)}};
  struct Case {
    const char* text;
    bool read;
  } cases[] = {{"4.3", true}, {"4.4", false}};
  for (const Case& c : cases) {
    const Bytes bytes = MakeProjectFile(c.text, true, kRealFormatDouble, 4, sections);
    std::int32_t code = 0;
    const std::int16_t slot = ReadOrRefuse(bytes, &code);
    EXPECT_EQ(slot >= 0, c.read) << c.text;
    if (slot < 0) {
      EXPECT_EQ(code, kDamagedDataCode) << c.text;
      continue;
    }
    EXPECT_EQ(WindowsOf(slot), 1);
    EXPECT_EQ(*gWindowRecords[slot].project.lastObject, -1);
    FreeProject(slot);
  }
}

TEST_F(ProjectVersions, DirectoriesThatDoNotFitAreRefused) {
  struct Case {
    const char* text;
    bool bigEndian;
    std::int32_t indexWidth;
    std::uint16_t entries;  // claimed, more than are stored when above 1
  } cases[] = {{"7.3", false, 4, 0xFFFF}, {"6.9", true, 4, 40}, {"7.3", false, 3, 1}, {"6.9", true, 8, 1}};
  for (const Case& c : cases) {
    Bytes bytes = MakeProjectFile(c.text, c.bigEndian, kRealFormatDouble, c.indexWidth,
                                  {{kSectionNamedViews, 0, Bytes(8, 0)}});
    const std::size_t countAt = 64 + (ProjectVersionNumber(c.text) >= 70 ? 2 : 0) + 8;
    bytes[countAt] = static_cast<unsigned char>(c.bigEndian ? c.entries >> 8 : c.entries);
    bytes[countAt + 1] = static_cast<unsigned char>(c.bigEndian ? c.entries : c.entries >> 8);
    std::int32_t code = 0;
    EXPECT_LT(ReadOrRefuse(bytes, &code), 0) << c.text << " " << c.entries;
    EXPECT_EQ(code, kDamagedDataCode) << c.text << " " << c.entries;
  }
}

// A light's record as each version stored it: from 55 the sun record, from 60
// the tail (the kind and two spreads), before 43 the points as extended reals.
TEST(LightRecords, OlderLayoutsReadWithTheirDefaults) {
  constexpr int kTailAt = 252, kPointsAt = 82;
  Bytes light(kLightItemSize);
  for (int i = 0; i < kPointsAt; ++i) light[i] = static_cast<unsigned char>(3 * i + 1);
  const double points[6] = {1.5, -2, 0.25, 1000, -0.125, 3};
  std::memcpy(light.data() + kPointsAt, points, sizeof points);
  for (int i = 130; i < kTailAt; ++i) light[i] = static_cast<unsigned char>(i);
  const std::int16_t kind = 2;
  const float spreads[2] = {0.75f, 30.0f};
  std::memcpy(light.data() + kTailAt, &kind, 2);
  std::memcpy(light.data() + kTailAt + 2, spreads, 8);

  gFileByteOrder = kLittleEndianFile;
  gFileRealFormat = kRealFormatDouble;
  std::FILE* f = std::tmpfile();
  ASSERT_EQ(TransferLightRecord(light.data(), 73, 1, f, WriteStream), 0);
  Bytes written(static_cast<std::size_t>(std::ftell(f)));
  std::rewind(f);
  ASSERT_EQ(std::fread(written.data(), 1, written.size(), f), written.size());
  std::fclose(f);
  const std::size_t blockEnd = written.size() - 48 - 122 - 10;

  // The points as 96-bit extended reals of a little-endian file.
  Bytes extended;
  for (double d : points) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    unsigned char e[kExtendedRealSize] = {};
    const unsigned exponent = static_cast<unsigned>((bits >> 52) & 0x7FF) + 15360;
    e[0] = static_cast<unsigned char>((bits >> 63) << 7 | exponent >> 8);
    e[1] = static_cast<unsigned char>(exponent);
    const std::uint64_t significand = std::uint64_t{1} << 63 | (bits & ((std::uint64_t{1} << 52) - 1)) << 11;
    for (int i = 0; i < 8; ++i) e[4 + i] = static_cast<unsigned char>(significand >> (56 - 8 * i));
    extended.insert(extended.end(), std::rbegin(e), std::rend(e));
  }
  struct Case {
    std::int16_t version;
    bool extendedReals;
    std::size_t stored;  // bytes of the record after the block
    bool sun, tail;
  } cases[] = {{73, false, 180, true, true}, {60, false, 180, true, true}, {58, false, 170, true, false},
               {54, false, 48, false, false}, {40, true, 72, false, false}};
  for (const Case& c : cases) {
    Bytes stored(written.begin(), written.begin() + static_cast<long>(blockEnd));
    if (c.extendedReals)
      stored.insert(stored.end(), extended.begin(), extended.end());
    else
      stored.insert(stored.end(), written.begin() + static_cast<long>(blockEnd),
                    written.begin() + static_cast<long>(blockEnd + c.stored));
    ASSERT_EQ(stored.size(), blockEnd + c.stored);
    stored.push_back(0x5A);  // what follows the record stays unread
    f = std::tmpfile();
    std::fwrite(stored.data(), 1, stored.size(), f);
    std::rewind(f);
    gFileByteOrder = kLittleEndianFile;
    gFileRealFormat = c.extendedReals ? kRealFormatExtended : kRealFormatDouble;
    Bytes read(kLightItemSize, 0xEE);
    EXPECT_EQ(TransferLightRecord(read.data(), c.version, 1, f, ReadStream), 0) << c.version;
    EXPECT_EQ(std::fgetc(f), 0x5A) << c.version;
    std::fclose(f);
    double readPoints[6];
    std::memcpy(readPoints, read.data() + kPointsAt, sizeof readPoints);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(readPoints[i], points[i]) << c.version << " " << i;
    if (c.sun) {
      EXPECT_EQ(std::memcmp(read.data() + 130, light.data() + 130, kTailAt - 130), 0) << c.version;
    }
    std::int16_t readKind;
    float readSpreads[2];
    std::memcpy(&readKind, read.data() + kTailAt, 2);
    std::memcpy(readSpreads, read.data() + kTailAt + 2, 8);
    EXPECT_EQ(readKind, c.tail ? kind : 1) << c.version;
    EXPECT_FLOAT_EQ(readSpreads[0], c.tail ? spreads[0] : 0.5f) << c.version;
    EXPECT_FLOAT_EQ(readSpreads[1], c.tail ? spreads[1] : 120.0f) << c.version;
  }
  gFileRealFormat = kRealFormatDouble;
}

// A light of a big-endian file (version 54: its head in a block, its two points, neither
// sun nor tail), made here field by field from a light's image: it reads to that image,
// the sun's bytes as they were and the tail's defaults.
TEST(LightRecords, ABigEndianLightReadsToItsImage) {
  constexpr int kPointsAt = 82, kSunAt = 130, kTailAt = 252;
  Bytes light(kLightItemSize, 0);
  for (int i = 0; i < kPointsAt; ++i) light[i] = static_cast<unsigned char>(7 * i + 3);
  light[4 + kNamedItemNameLimit] = 0;
  const float range[3] = {80.0f, 10.0f, 120.0f};  // as a read of this version leaves them
  std::memcpy(light.data() + 58, range, sizeof range);
  const double points[6] = {1.5, -2, 0.25, 1000, -0.125, 3};
  std::memcpy(light.data() + kPointsAt, points, sizeof points);
  // The head in big-endian order, by the fields a light's head stores.
  Bytes head(light.begin(), light.begin() + kPointsAt);
  const auto reverse = [&head](int at, int width, int count) {
    for (int k = 0; k < count; ++k) std::reverse(head.begin() + at + width * k, head.begin() + at + width * (k + 1));
  };
  reverse(0, 2, 2);
  reverse(36, 4, 1);
  reverse(40, 2, 1);
  reverse(42, 4, 4);
  reverse(58, 4, 3);
  reverse(70, 2, 2);
  reverse(74, 4, 2);
  gFileByteOrder = kLittleEndianFile;
  gFileRealFormat = kRealFormatDouble;
  std::FILE* f = std::tmpfile();
  ASSERT_EQ(WriteCompressedBlock(kPackBytePlanes, 1, kPointsAt, head.data(), f), 0);
  Bytes stored = FileBytes(f);
  std::fclose(f);
  ASSERT_GE(stored.size(), 14u);
  std::reverse(stored.begin(), stored.begin() + 2);  // the block's header, big-endian
  for (int at : {2, 6, 10}) std::reverse(stored.begin() + at, stored.begin() + at + 4);
  for (double d : points) {
    unsigned char b[8];
    std::memcpy(b, &d, 8);
    stored.insert(stored.end(), std::rbegin(b), std::rend(b));
  }
  stored.push_back(0x5A);  // what follows the record stays unread
  f = FileWith(stored);
  gFileByteOrder = 0;
  Bytes read(kLightItemSize, 0xEE);
  EXPECT_EQ(TransferLightRecord(read.data(), 54, 1, f, ReadStream), 0);
  EXPECT_EQ(std::fgetc(f), 0x5A);
  std::fclose(f);
  gFileByteOrder = kLittleEndianFile;
  for (int i = 0; i < kSunAt; ++i) EXPECT_EQ(read[i], light[i]) << "byte " << i;
  Bytes sun(kSunAt + read.begin(), kTailAt + read.begin());
  Bytes sunDefaults(kTailAt - kSunAt, 0xEE);
  InitSunRecord(sunDefaults.data());
  EXPECT_EQ(sun, sunDefaults) << "the sun the version did not store: its defaults over the bytes it had";
  std::int16_t kind = 0;
  std::memcpy(&kind, read.data() + kTailAt, 2);
  EXPECT_EQ(kind, 1);
}

// Named planes in a big-endian file of version 69 (doubles, a 49-byte name) and
// of version 40 (extended reals, a byte dropped, a 48-byte name), each with the
// list's counter after the planes.
TEST_F(ProjectVersions, NamedPlanesOfOlderBigEndianFiles) {
  auto real = [](Bytes& out, double d, bool extended) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    if (!extended) {
      for (int i = 7; i >= 0; --i) out.push_back(static_cast<unsigned char>(bits >> 8 * i));
      return;
    }
    const unsigned exponent = d == 0 ? 0 : static_cast<unsigned>((bits >> 52) & 0x7FF) + 15360;
    out.push_back(static_cast<unsigned char>((bits >> 63) << 7 | exponent >> 8));
    out.push_back(static_cast<unsigned char>(exponent));
    out.push_back(0);
    out.push_back(0);
    const std::uint64_t significand =
        d == 0 ? 0 : std::uint64_t{1} << 63 | (bits & ((std::uint64_t{1} << 52) - 1)) << 11;
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<unsigned char>(significand >> 8 * i));
  };
  struct Case {
    const char* text;
    bool extended;
    std::uint8_t source;
    std::uint8_t sourceRead;
  } cases[] = {{"6.9", false, 2, 2}, {"6.9", false, 7, 3}, {"4.0", true, 1, 1}, {"4.0", true, 200, 3}};
  for (const Case& c : cases) {
    Bytes section;
    for (int i = 0; i < 18; ++i) real(section, 0.5 * i - 3, c.extended);   // six axis points
    for (int i = 0; i < 6; ++i) real(section, 10.0 * (i - 3), c.extended);  // grid extents
    section.push_back(c.source);
    if (c.extended) section.push_back(0x77);
    // A name filling its field without a terminator.
    section.insert(section.end(), c.extended ? 48 : 49, static_cast<unsigned char>('P'));
    section.push_back(0x01);  // the counter, 0x0102
    section.push_back(0x02);
    const Bytes bytes = MakeProjectFile(c.text, true, kRealFormatDouble, 4, {{kSectionNamedPlanes, 1, section}});
    std::int32_t code = 0;
    const std::int16_t slot = ReadOrRefuse(bytes, &code);
    ASSERT_GE(slot, 0) << c.text << " " << code;
    ViewListHeader* planes = gWindowRecords[slot].namedPlanes;
    ASSERT_EQ(planes->lastIndex, 0) << c.text;
    EXPECT_EQ(planes->word, 0x0102) << c.text;
    const NamedPlane* plane = NamedPlaneAt(planes, 0);
    EXPECT_DOUBLE_EQ(plane->axisPoints[0].x, -3) << c.text;
    EXPECT_DOUBLE_EQ(plane->axisPoints[5].z, 5.5) << c.text;
    EXPECT_DOUBLE_EQ(plane->gridExtents[0], -30) << c.text;
    EXPECT_DOUBLE_EQ(plane->gridExtents[5], 20) << c.text;
    EXPECT_EQ(plane->sourcePlane, c.sourceRead) << c.text;
    EXPECT_EQ(std::strlen(plane->name), 48u) << c.text;
    FreeProject(slot);
  }
}

// Named planes of the oldest big-endian files, with extended reals and 16-bit window
// points: versions 11 to 16 store three axis lines (their world points become the plane's),
// two reals, the grid extents and a name; versions up to 10 three points, the grid
// extents and a name, the axes made through the points.
TEST_F(ProjectVersions, NamedPlanesOfTheOldestBigEndianFiles) {
  const ModelPoint points[3] = {{4, 0.5, -1}, {1, 0.25, 2}, {1.5, 3, 2.75}};
  for (const char* text : {"1.6", "1.0"}) {
    SCOPED_TRACE(text);
    const bool lines = ProjectVersionNumber(text) >= 11;
    Builder b(true);
    if (lines) {
      for (int k = 0; k < 3; ++k) {
        b.I16(static_cast<std::int16_t>(10 + k)).I16(20).I16(30).I16(static_cast<std::int16_t>(40 + k));
        for (int i = 0; i < 6; ++i) b.Extended(100.0 + i);  // the view points
        for (int i = 0; i < 6; ++i) b.Extended(0.25 * (6 * k + i) - 2);
      }
      b.Extended(7).Extended(8);
    } else {
      for (const ModelPoint& p : points) b.Extended(p.x).Extended(p.y).Extended(p.z);
    }
    for (int i = 0; i < 6; ++i) b.Extended(10.0 * (i - 3) + 0.5);
    Bytes name(48, 0);
    std::memcpy(name.data(), "Gable", 5);
    b.Raw(name);
    std::int32_t code = 0;
    const std::int16_t slot = ReadOrRefuse(
        MakeProjectFile(text, true, kRealFormatExtended, 2, {{kSectionNamedPlanes, 1, b.bytes}}), &code);
    ASSERT_GE(slot, 0) << code;
    ViewListHeader* planes = gWindowRecords[slot].namedPlanes;
    ASSERT_EQ(planes->lastIndex, 0);
    const NamedPlane* plane = NamedPlaneAt(planes, 0);
    EXPECT_STREQ(plane->name, "Gable");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(plane->gridExtents[i], 10.0 * (i - 3) + 0.5) << i;
    AxisLineRecord axes[3] = {};
    BuildPlaneAxes(axes, &points[0], &points[1], &points[2]);
    for (int k = 0; k < 3; ++k) {
      for (int e = 0; e < 2; ++e) {
        const ModelPoint& read = plane->axisPoints[2 * k + e];
        const ModelPoint expected = lines ? ModelPoint{0.25 * (6 * k + 3 * e) - 2, 0.25 * (6 * k + 3 * e + 1) - 2,
                                                       0.25 * (6 * k + 3 * e + 2) - 2}
                                          : (e == 0 ? axes[k].worldStart : axes[k].worldEnd);
        EXPECT_EQ(read.x, expected.x) << k << e;
        EXPECT_EQ(read.y, expected.y) << k << e;
        EXPECT_EQ(read.z, expected.z) << k << e;
      }
    }
    FreeProject(slot);
  }
}

// n bytes, each its own.
Bytes Pattern(std::size_t n, int seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + seed);
  return b;
}

// The set-up section as this system writes it for the slot's project.
Bytes SetupSection(std::int16_t slot, std::int32_t* count) {
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(WriteWindowSetups(slot, f, count), 0);
  Bytes bytes = FileBytes(f);
  std::fclose(f);
  return bytes;
}

void ExpectSameFrame(const Rect& read, const Rect& written) {
  EXPECT_EQ(read.left, written.left);
  EXPECT_EQ(read.top, written.top);
  EXPECT_EQ(read.right, written.right);
  EXPECT_EQ(read.bottom, written.bottom);
}

// A whole big-endian project of version 69: two windows' set-up records with
// 16-bit window coordinates and the objects, written by this system and
// rewritten field by field in that version's form (a plain object's record is
// laid out alike in versions 69 and 73), read to the windows and objects they
// were: written again, both sections are what this system wrote.
TEST_F(ProjectVersions, BigEndianVersion69ProjectReadsToItsWindowsAndObjects) {
  BuildProject();
  const std::int32_t second = 1;
  for (std::int32_t p = 0; p <= object(second).lastPoint; ++p) object(second).points[p].z -= 2.5;
  // No layers are stored here: the objects stay on the first.
  object(0).layer = 0;
  object(second).layer = 0;
  window().defaultWindowRect = Rect{40, 60, 700, 500};
  FitWindowPointsIn16Bits(kSlot);
  // Fields that are 0 in a new window hold bytes here that a field missed by a swap would show.
  for (std::int16_t slot = kSlot, n = 0; n < 2; slot = gWindowRecords[slot].nextWindow, ++n) {
    WindowRecord& w = gWindowRecords[slot];
    w.verticalAngle = 0.375;
    for (ReferencePlane& plane : w.planes) {
      plane.gridExtents[5] = 6.5;
      plane.workingGridExtents[5] = -2.25;
    }
    RenderSettingsImage* settings = WindowRenderSettingsImage(slot);
    ASSERT_NE(settings, nullptr);
    const Bytes pattern = Pattern(kRenderSettingsImageSize, 11 + n);
    for (auto [from, to] : {std::pair{0, 38}, std::pair{658, 678}, std::pair{722, 732}, std::pair{748, 838}})
      std::memcpy(settings->image + from, pattern.data() + from, static_cast<std::size_t>(to - from));
    LoadRenderSettingsFromImage(slot);
  }
  auto section = [](std::int16_t slot) {
    std::FILE* f = std::tmpfile();
    EXPECT_EQ(WriteAllObjects(slot, f, 73, 4, 1), 0);
    Bytes bytes = FileBytes(f);
    std::fclose(f);
    return bytes;
  };
  const Bytes little = section(kSlot);
  const std::int16_t count = static_cast<std::int16_t>(*project().lastObject + 1);
  const Bytes big = BigEndianRewriter(little).Section(count);
  std::int32_t windows = 0;
  const Bytes setups = SetupSection(kSlot, &windows);
  ASSERT_EQ(windows, 2);
  const Bytes oldSetups = SetupRewriter(setups, false, 22).Section(windows);
  std::int32_t code = 0;
  const std::int16_t slot = ReadOrRefuse(MakeProjectFile("6.9", true, kRealFormatDouble, 4,
                                                         {{kSectionWindowSetups, 2, oldSetups},
                                                          {kSectionObjects, count, big}}),
                                         &code);
  ASSERT_GE(slot, 0) << code;
  EXPECT_EQ(WindowsOf(slot), 2);
  const std::int16_t last = gWindowRecords[slot].nextWindow;
  ExpectSameFrame(gWindowRecords[last].defaultWindowRect, window().defaultWindowRect);
  EXPECT_EQ(*gWindowRecords[slot].project.lastObject, count - 1);
  EXPECT_EQ(gWindowRecords[slot].project.objects[second].points[7].z, object(second).points[7].z);
  gFileByteOrder = kLittleEndianFile;
  EXPECT_EQ(section(slot), little);
  EXPECT_TRUE(SetupSection(last, &windows) == setups);
  FreeProject(slot);
}

// The window set-up record's own fields (not its stored records: camera block, planes,
// axis lines, render settings, underlay) each hold bytes that a field read without its
// swap, or swapped twice, would not give back; values a reader would replace when they
// cannot be are ones whose replacement differs. Read from a little-endian file as this
// system writes it and from a big-endian one rewritten from the rewriter's own field
// list, both windows write again to the section first written.
TEST_F(ProjectVersions, TheWindowSetUpsOwnFieldsReadInBothByteOrders) {
  BuildProject();
  window().defaultWindowRect = Rect{40, 60, 700, 500};
  FitWindowPointsIn16Bits(kSlot);
  for (std::int16_t slot = kSlot, n = 0; n < 2; slot = gWindowRecords[slot].nextWindow, ++n) {
    WindowRecord& w = gWindowRecords[slot];
    const auto word = [n](int k) { return static_cast<std::int16_t>(0x0102 * (k + 1) + 0x0401 * n); };
    const auto real = [n](int k) { return 0.15625 * (k + 1) + 3.0625 * n; };
    // A second kind a fresh window does not have.
    w.kind = n == 0 ? kModelWindowKind : kSecondWindowKind;
    const double rect[4] = {-7.5 - n, -3.25, 9.125, 6.0625 + n};
    std::memcpy(w.viewRect, rect, sizeof rect);
    for (int i = 0; i < 6; ++i) w.worldExtent[i] = real(i) - 2;
    w.drawingRect = Rect{word(1), word(2), word(5), word(6)};
    for (int i = 0; i < 3; ++i) {
      w.gridModule[i] = real(i);
      w.gridDivisions[i] = real(i + 3);
      w.snapModule[i] = real(i + 6);
      w.viewAngles[i] = -real(i + 9);
    }
    for (int i = 0; i < 4; ++i) w.planeDisplay[i] = word(i + 10);
    w.inputPlane = 2;
    w.activePlane = static_cast<std::int16_t>(5 + n);
    w.planeWord = word(14);
    w.gridSnap = word(15);
    w.objectSnap = 6;
    w.directionSnap = 3;
    w.projectionKind = 4;
    w.standardView = 2;
    w.viewWords[0] = word(16);
    w.displayScale = real(17);
    w.spin = -real(18);
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 4; ++k) w.viewBlocks[i][k] = real(19 + k) * (i + 1);
    WindowSetupKept& kept = w.setupKept;
    kept.settingA = word(20);
    kept.realsA[0] = real(21), kept.realsA[1] = -real(22);
    kept.settingB = word(23);
    kept.settingC = word(24);
    kept.valueC = 0x01020304 + n;
    kept.realC = real(25);
    w.arbitraryPlaneFlag = word(26);
    ASSERT_NE(w.redrawSettings, nullptr);
    w.redrawSettings->flags = word(27);
    w.redrawSettings->interval = 0x05060708 + n;
    // The strip's entries are made again from the planes and snaps after a read.
    InitWindowStripState(slot);
  }
  std::int32_t windows = 0;
  const Bytes setups = SetupSection(kSlot, &windows);
  ASSERT_EQ(windows, 2);
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const Bytes stored = big ? SetupRewriter(setups, false, 22).Section(windows) : setups;
    std::int32_t code = 0;
    const std::int16_t slot = ReadOrRefuse(
        MakeProjectFile(big ? "6.9" : "7.3", big, kRealFormatDouble, 4, {{kSectionWindowSetups, 2, stored}}), &code);
    gFileByteOrder = kLittleEndianFile;
    ASSERT_GE(slot, 0) << code;
    ASSERT_EQ(WindowsOf(slot), 2);
    const std::int16_t last = gWindowRecords[slot].nextWindow;
    EXPECT_EQ(gWindowRecords[slot].kind, kSecondWindowKind);
    const Bytes again = SetupSection(last, &windows);
    ASSERT_EQ(again.size(), setups.size());
    const auto differ = std::mismatch(again.begin(), again.end(), setups.begin());
    EXPECT_EQ(differ.first - again.begin(), static_cast<long>(again.size())) << "the first byte that differs";
    FreeProject(slot);
  }
}

// A whole big-endian project of version 40 with extended reals: two windows'
// set-up records of record version 16 (without the render part), a named plane,
// a group tree of older nodes and an object of that version's layout, each
// read to what it describes.
TEST_F(ProjectVersions, Version40ProjectWithExtendedRealsReadsToItsModel) {
  BuildProject();
  window().defaultWindowRect = Rect{40, 60, 700, 500};
  FitWindowPointsIn16Bits(kSlot);
  std::int32_t windows = 0;
  const Bytes setups = SetupSection(kSlot, &windows);
  ASSERT_EQ(windows, 2);
  const Bytes oldSetups = SetupRewriter(setups, true, 16).Section(windows);
  Builder plane(true);
  for (int i = 0; i < 18; ++i) plane.Extended(0.25 * i - 2);  // six axis points
  for (int i = 0; i < 6; ++i) plane.Extended(12.0 * (i - 3));  // grid extents
  plane.U8(1).U8(0);
  Bytes name(48, 0);
  std::memcpy(name.data(), "Roof", 4);
  plane.Raw(name).I16(0);
  // A group holding the object: older nodes without flags or rings (object or
  // first child, kind, previous, next, parent).
  Builder nodes(true), tree(true);
  nodes.I32(1).I32(kNodeGroup).I32(-1).I32(-1).I32(-1);
  nodes.I32(0).I32(kNodeObject).I32(-1).I32(-1).I32(0);
  tree.I32(2).Block(20, nodes.bytes);
  Builder objects(true);
  objects.I32(1).Raw(Version40ObjectRecord());
  std::int32_t code = 0;
  const std::int16_t slot = ReadOrRefuse(MakeProjectFile("4.0", true, kRealFormatDouble, 4,
                                                         {{kSectionWindowSetups, 2, oldSetups},
                                                          {kSectionNamedPlanes, 1, plane.bytes},
                                                          {kSectionGroupTree, 2, tree.bytes},
                                                          {kSectionObjects, 1, objects.bytes}}),
                                         &code);
  ASSERT_GE(slot, 0) << code;
  ASSERT_EQ(WindowsOf(slot), 2);
  const std::int16_t last = gWindowRecords[slot].nextWindow;
  const WindowRecord& readMain = gWindowRecords[last];
  ExpectSameFrame(readMain.defaultWindowRect, window().defaultWindowRect);
  EXPECT_EQ(readMain.activePlane, 3);
  EXPECT_EQ(readMain.planes[3].axes[1].windowEnd.h, window().planes[3].axes[1].windowEnd.h);
  EXPECT_EQ(readMain.planes[3].axes[1].windowEnd.v, window().planes[3].axes[1].windowEnd.v);
  EXPECT_DOUBLE_EQ(readMain.viewRect[2], 100);
  // Written again and rewritten as version 40 stored them, the records are the file's.
  EXPECT_TRUE(SetupRewriter(SetupSection(last, &windows), true, 16).Section(windows) == oldSetups);
  const NamedPlane* roof = NamedPlaneAt(gWindowRecords[slot].namedPlanes, 0);
  ASSERT_EQ(gWindowRecords[slot].namedPlanes->lastIndex, 0);
  EXPECT_STREQ(roof->name, "Roof");
  EXPECT_DOUBLE_EQ(roof->axisPoints[5].z, 0.25 * 17 - 2);
  EXPECT_DOUBLE_EQ(roof->gridExtents[0], -36);
  const ProjectModel& p = gWindowRecords[slot].project;
  ASSERT_EQ(*p.lastObject, 0);
  const ObjectRecord& o = p.objects[0];
  ASSERT_EQ(o.lastFace, 1);
  EXPECT_EQ(o.outlines[1].firstSegment, 3);
  EXPECT_EQ(o.segments[4].startPoint, 1);
  EXPECT_EQ(o.points[2].z, 3.0);
  // The tree is today's: the group and its object carry default names.
  ASSERT_EQ(*p.lastGroupNode, 1);
  EXPECT_EQ(p.groupNodes[1].item, 0);
  EXPECT_EQ(o.groupNode, 1);
  char text[kNameSize] = {};
  EXPECT_EQ(GetGroupName(slot, 0, kTagName, text), 0);
  EXPECT_EQ(std::strncmp(text, gDefaultGroupName, std::strlen(gDefaultGroupName)), 0) << text;
  EXPECT_EQ(GetObjectName(&o, o.ring, kTagName, text), 0);
  EXPECT_EQ(std::strncmp(text, gDefaultObjectName, std::strlen(gDefaultObjectName)), 0) << text;
  FreeProject(slot);
}

// Group trees before version 61, nodes one after another (version 27) or in a block, of
// 16-bit or 32-bit fields, in either byte order, made here from the layout's own fields
// (object or first child, kind, previous, next, parent): each node reads to its fields,
// a narrow one's sign-extended, and its kind is the field's low byte.
TEST_F(ProjectVersions, OlderGroupNodesReadToTheirFieldsInBothByteOrders) {
  struct Case {
    std::int16_t version, width;
  } cases[] = {{27, 2}, {27, 4}, {40, 4}, {60, 2}};
  // Fields whose bytes all differ, negative ones among them; the kind's high byte is not its own.
  const std::int32_t narrow[3][5] = {{0x0123, 0x7A01, -0x0246, 0x0357, -2},
                                     {-0x1234, 0x5B00, 0x2345, -0x3456, 0x0102},
                                     {0x4567, 0x6C02, -1, 0x0A0B, -0x4C5D}};
  for (const Case& c : cases) {
    for (const bool big : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "version " << c.version << ", width " << c.width
                                        << (big ? ", big-endian" : ", little-endian"));
      std::int32_t fields[3][5];
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 5; ++k)
          fields[i][k] = c.width == 4 && k != 1 ? narrow[i][k] * 0x10001 + 0x01000000 * (k + 1) : narrow[i][k];
      Builder nodes(big);
      for (const auto& node : fields)
        for (std::int32_t v : node) c.width == 4 ? nodes.I32(v) : nodes.I16(static_cast<std::int16_t>(v));
      Builder section(big);
      section.I32(3);
      if (c.version >= 28) {
        section.Block(5 * c.width, nodes.bytes);
      } else {
        section.Raw(nodes.bytes);
      }
      gFileByteOrder = big ? 0 : kLittleEndianFile;
      std::FILE* f = FileWith(section.bytes);
      const std::int32_t first = *project().lastGroupNode + 1;
      const std::int16_t err = ReadGroupTree(kSlot, c.version, c.width, 3, f);
      std::fclose(f);
      gFileByteOrder = kLittleEndianFile;
      ASSERT_EQ(err, 0);
      ASSERT_EQ(*project().lastGroupNode, first + 2);
      for (int i = 0; i < 3; ++i) {
        const GroupNode& n = project().groupNodes[first + i];
        EXPECT_EQ(n.item, fields[i][0]) << i;
        EXPECT_EQ(n.kind, fields[i][1] & 0xFF) << i;
        EXPECT_EQ(n.previous, fields[i][2]) << i;
        EXPECT_EQ(n.next, fields[i][3]) << i;
        EXPECT_EQ(n.parent, fields[i][4]) << i;
        EXPECT_EQ(n.flags, 0) << i;
      }
    }
  }
}

// A scratch folder for saves.
class ProjectSaves : public ProjectFileTest {
 protected:
  void SetUp() override {
    ProjectFileTest::SetUp();
    char pattern[] = "/tmp/kelvq_saves_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(GetWorkingDirNumber(win32::WindowsPath(dir_).c_str(), &folder_), noErr);
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    ProjectFileTest::TearDown();
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir_.c_str());
    while (const dirent* e = d ? ::readdir(d) : nullptr)
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    if (d) ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
  Bytes Contents(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string dir_;
  std::int16_t folder_ = -1;
};

TEST_F(ProjectSaves, ASaveThatFailsPartWayKeepsTheOldFile) {
  static const unsigned char kName[] = "\x0aScene.kvqz";
  BuildProject();
  RecordedAlerts().clear();
  ASSERT_EQ(SaveProjectToFile(kSlot, folder_, kName), 0);
  EXPECT_TRUE(FileAlerts().empty());
  const Bytes old = Contents("Scene.kvqz");
  ASSERT_GT(old.size(), 2000u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"Scene.kvqz"});

  // The project grows, and the file system lets no file grow past a few hundred
  // bytes: writing the new file fails part way, at each limit.
  for (int k = 0; k < 4; ++k) BuildUnitCube();
  for (const rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{1500}, rlim_t{old.size() + 10}}) {
    RecordedAlerts().clear();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::int16_t result = SaveProjectToFile(kSlot, folder_, kName);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_NE(result, 0) << limit;
    EXPECT_EQ(FileAlerts().size(), 1u) << limit;
    EXPECT_TRUE(Contents("Scene.kvqz") == old) << limit;
    EXPECT_EQ(Entries(), std::vector<std::string>{"Scene.kvqz"}) << limit;
  }
  // Without the limit the same save goes through and replaces the file; the file it
  // replaced stays as the backup (Keep Backup is on from the start).
  RecordedAlerts().clear();
  ASSERT_EQ(SaveProjectToFile(kSlot, folder_, kName), 0);
  EXPECT_TRUE(FileAlerts().empty());
  EXPECT_GT(Contents("Scene.kvqz").size(), old.size());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Scene.bak", "Scene.kvqz"}));
  EXPECT_TRUE(Contents("Scene.bak") == old);
}

// The temporary plane on the top face of the cube (z = 1), whatever the state
// of its outline's chain: an intact chain gives the face's plane; a damaged one
// ends the search with what it had, and never runs on.
TEST_F(ProjectFileTest, TemporaryPlaneOnAFaceWithADamagedChain) {
  const std::int32_t cube = BuildUnitCube();
  struct Case {
    const char* what;
    int segment;    // within the outline, -1 for none
    std::int32_t next;  // its new successor: an index relative to the outline's first segment
    bool absolute;
    bool facePlane;
  } cases[] = {
      {"intact", -1, 0, false, true},
      {"a successor of -1 after two corners", 2, -1, true, true},
      {"a successor of -1 at once", 0, -1, true, false},
      {"a successor past the segments", 1, 10000, true, false},
      {"a loop that never comes back", 3, 1, false, true},
      {"a segment that follows itself", 1, 1, false, false},
  };
  for (const Case& c : cases) {
    ObjectRecord& o = object(cube);
    const std::int32_t outline = o.faces[1].firstOutline;
    const std::int32_t first = o.outlines[outline].firstSegment;
    std::vector<std::int32_t> chain;
    for (std::int32_t s = first; chain.size() < 4; s = o.segments[s].next) chain.push_back(s);
    const std::vector<std::int32_t> savedNext = {o.segments[chain[0]].next, o.segments[chain[1]].next,
                                                 o.segments[chain[2]].next, o.segments[chain[3]].next};
    if (c.segment >= 0) o.segments[chain[c.segment]].next = c.absolute ? c.next : chain[c.next];
    std::int16_t previous = -5;
    window().activePlane = 1;
    SetTempPlaneOnFace(kSlot, &o, outline, &previous);
    EXPECT_EQ(previous, 1) << c.what;
    EXPECT_EQ(window().activePlane, 3) << c.what;
    const ReferencePlane& plane = window().planes[3];
    for (const AxisLineRecord& axis : plane.axes) {
      EXPECT_TRUE(std::isfinite(axis.worldStart.x + axis.worldStart.y + axis.worldStart.z)) << c.what;
      EXPECT_TRUE(std::isfinite(axis.worldEnd.x + axis.worldEnd.y + axis.worldEnd.z)) << c.what;
    }
    if (c.facePlane) {
      // The origin and the x and y axes lie in the face.
      EXPECT_DOUBLE_EQ(plane.axes[0].worldStart.z, 1) << c.what;
      EXPECT_DOUBLE_EQ(plane.axes[0].worldEnd.z, 1) << c.what;
      EXPECT_DOUBLE_EQ(plane.axes[1].worldEnd.z, 1) << c.what;
    }
    RestoreReferencePlanes(kSlot, previous);
    for (int i = 0; i < 4; ++i) o.segments[chain[i]].next = savedNext[i];
  }
}

// A chain that circles among points on one line after leaving the first
// corner: the whole outline turns one way, no corner of the circle turns at all,
// and the search must still end.
TEST_F(ProjectFileTest, TemporaryPlaneOnAChainThatCirclesWithoutTurning) {
  ObjectRecord& o = object(BuildUnitCube());
  const ModelPoint points[5] = {{0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {-1, 0, 1}, {2, 0, 1}};
  for (int i = 0; i < 5; ++i) {
    o.points[i] = points[i];
    o.segments[i].startPoint = i;
    o.segments[i].next = i == 4 ? 1 : i + 1;
  }
  const std::int32_t outline = o.faces[0].firstOutline;
  o.outlines[outline].firstSegment = 0;
  std::int16_t previous = -5;
  SetTempPlaneOnFace(kSlot, &o, outline, &previous);
  EXPECT_EQ(window().activePlane, 3);
  RestoreReferencePlanes(kSlot, previous);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Sections of older layouts, each made here at its version's layout and read back
// field by field.

double ReadF64(const unsigned char* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}

std::int16_t ReadI16(const unsigned char* p) {
  std::int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Settings before version 70 (big-endian, as every file before it) carry 120 bytes
// that are passed over.
TEST_F(ProjectVersions, SettingsSectionsBeforeVersion70PassOverTheirOldBytes) {
  UnitFormat metric = *window().unitFormat;
  metric.unitType = 1;
  metric.accuracy = 0.5;
  metric.lengthDecimals = 2;
  unsigned char packed[32];
  PackUnitFormat(metric, packed);
  for (const char* text : {"6.9", "7.0"}) {
    SCOPED_TRACE(text);
    const std::int16_t version = ProjectVersionNumber(text);
    const bool big = version < 70;
    Builder b(big);
    b.I32(0).I32(0).I32(0).I16(0);
    // The unit format: five bytes and a pad, a real, two words, six bytes and a real.
    b.Raw(Bytes(packed, packed + 6)).F64(metric.accuracy).I16(metric.lengthDecimals).I16(metric.angleDecimals);
    b.Raw(Bytes(packed + 18, packed + 24)).F64(ReadF64(packed + 24));
    if (version < 70) b.Raw(Bytes(120, 0xEE));
    b.F64(2.5);
    for (std::int16_t i = 0; i < 10; ++i) b.I16(static_cast<std::int16_t>(100 + i));
    b.U8(1).U8(2).U8(3).U8(4);
    b.I16(0).I16(17).I16(0).I32(0x4321);  // the views' name counter and the option flags
    b.I16(0).I16(0);                      // two words from version 42
    b.I32(0).I32(0);                      // no environment record
    std::int32_t code = 0;
    const std::int16_t slot =
        ReadOrRefuse(MakeProjectFile(text, big, kRealFormatDouble, 4, {{kSectionSettings, 1, b.bytes}}), &code);
    ASSERT_GE(slot, 0) << code;
    const WindowRecord& w = gWindowRecords[slot];
    EXPECT_EQ(w.unitFormat->unitType, 1);
    EXPECT_EQ(w.unitFormat->accuracy, 0.5);
    EXPECT_EQ(w.unitFormat->lengthDecimals, 2);
    EXPECT_EQ(w.project.unitSettings->scale, 2.5);
    EXPECT_EQ(w.project.unitSettings->words[9], 109);
    EXPECT_EQ(w.namedViews->word, 17);
    EXPECT_EQ(*w.project.projectFlags, 0x4321);
    FreeProject(slot);
  }
}

// Named views before version 60 stored 244 bytes each and get the tail's defaults; the
// view records of the oldest files (kind 4) become views when their kind bytes are 1, 5.
// Both are big-endian here: the records are made from the images they must read to.
TEST_F(ProjectVersions, OlderViewRecordsBecomeTodaysNamedViews) {
  auto viewImage = [](int seed) {
    Bytes v(kNamedViewSize, 0);
    const Bytes head = Pattern(kNamedViewNameOffset, seed);
    std::memcpy(v.data(), head.data(), head.size());
    std::snprintf(reinterpret_cast<char*>(&v[kNamedViewNameOffset]), kNamedViewNameSize, "View %d", seed);
    for (int k = 0; k < 4; ++k) {
      const double d = seed * 10 + k + 0.25;
      std::memcpy(&v[50 + 8 * k], &d, 8);
    }
    v[82] = 1, v[83] = static_cast<unsigned char>(seed);
    for (int k = 0; k < 20; ++k) {
      const double d = seed * 100 + k + 0.5;
      std::memcpy(&v[84 + 8 * k], &d, 8);
    }
    return v;
  };
  auto swapped = [](Bytes image, void (*swap)(void*)) {
    swap(image.data());
    return image;
  };
  const Bytes first = viewImage(1), second = viewImage(2);
  Builder views(true);
  for (const Bytes& v : {first, second}) {
    const Bytes stored = swapped(v, SwapNamedViewRecord);
    views.Raw(Bytes(stored.begin(), stored.begin() + 244));
  }
  views.I16(9);
  // An old record: kind bytes, two bytes, a name, the view's parts at their old places.
  auto oldRecord = [](const Bytes& view, unsigned char kind) {
    Bytes r(kStoredOldViewSize, 0);
    r[0] = 1, r[1] = kind, r[2] = view[0], r[3] = view[1];
    std::memcpy(&r[4], &view[kNamedViewNameOffset], kNamedViewNameSize - 1);
    std::memcpy(&r[52], &view[50], 32);
    std::memcpy(&r[92], &view[82], 2);
    std::memcpy(&r[94], &view[84], 24);
    std::memcpy(&r[118], &view[108], 136);
    SwapOldViewRecord(r.data());
    return r;
  };
  const Bytes plan = viewImage(3), side = viewImage(5);
  Builder old(true);
  old.Raw(oldRecord(plan, 5)).Raw(oldRecord(viewImage(4), 4)).Raw(oldRecord(side, 5));
  struct Case {
    const char* text;
    MadeSection section;
    std::vector<Bytes> expected;
  } cases[] = {{"5.5", {kSectionNamedViews, 2, views.bytes}, {first, second}},
               {"4.5", {kSectionOldViews, 3, old.bytes}, {plan, side}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t code = 0;
    const std::int16_t slot = ReadOrRefuse(MakeProjectFile(c.text, true, kRealFormatDouble, 4, {c.section}), &code);
    ASSERT_GE(slot, 0) << code;
    const ViewListHeader* list = gWindowRecords[slot].namedViews;
    ASSERT_EQ(list->lastIndex, static_cast<std::int16_t>(c.expected.size() - 1));
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const auto* v = static_cast<const unsigned char*>(list->items) + i * kNamedViewSize;
      EXPECT_EQ(std::memcmp(v, c.expected[i].data(), 244), 0) << i;
      EXPECT_EQ(ReadI16(v + 244), 0) << i;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(ReadF64(v + 246 + 8 * k), 1.0) << i;
    }
    if (c.section.kind == kSectionNamedViews) {
      EXPECT_EQ(list->word, 9);
    }
    FreeProject(slot);
  }
}

// Surface styles of version 70, of versions 54 to 69 (five-bit preview colours) and
// before 54 (the rest of the block shared among the four layer slots, at most a slot
// each) are converted to today's layout. The older two are big-endian: the style read
// is the converted image swapped.
TEST_F(ProjectVersions, OlderSurfaceStyleBlocksAreConverted) {
  constexpr int kLayersAt = 12328, kLayerSlot = 606, kOldLayer = 134, kStyle = kSurfaceStyleItemSize;
  auto named = [](Bytes block, const char* name) {
    std::memset(block.data(), 0xFF, 4);  // no links
    std::memset(block.data() + 4, 0, 32);
    std::memcpy(block.data() + 4, name, std::strlen(name));
    return block;
  };
  struct Case {
    const char* text;
    Bytes block;
  };
  Bytes v60 = named(Pattern(40 + 2 * 4098 + 4 * kOldLayer, 12), "Sixty");
  for (int i = 0; i < 4098; ++i) v60[40 + 2 * i] = 0x7D, v60[41 + 2 * i] = 0xF1;  // red 31, green 15, blue 17
  const Case cases[] = {{"7.0", named(Pattern(12888, 11), "Seventy")},
                        {"6.0", v60},
                        {"5.0", named(Pattern(8236 + 4 * 700, 13), "Long")},
                        {"5.0", named(Pattern(8236 + 4 * 100, 14), "Short")}};
  for (const Case& c : cases) {
    const Bytes& block = c.block;
    SCOPED_TRACE(std::string(c.text) + " " + reinterpret_cast<const char*>(&block[4]));
    const std::int16_t version = ProjectVersionNumber(c.text);
    const bool big = version < 70;
    // The image the conversion makes.
    Bytes image(static_cast<std::size_t>(kStyle), 0);
    if (version == 70) {
      std::memcpy(image.data(), block.data(), 40 + 12288);
      for (int l = 0; l < 4; ++l)
        std::memcpy(&image[kLayersAt + kLayerSlot * l], &block[12328 + kOldLayer * l], kOldLayer);
    } else if (version >= 54) {
      std::memcpy(image.data(), block.data(), 40);
      for (int i = 0; i < 4098; ++i) image[40 + 3 * i] = 31 << 3, image[41 + 3 * i] = 15 << 3, image[42 + 3 * i] = 17 << 3;
      for (int l = 0; l < 4; ++l)
        std::memcpy(&image[kLayersAt + kLayerSlot * l], &block[40 + 2 * 4098 + kOldLayer * l], kOldLayer);
    } else {
      std::memcpy(image.data(), block.data(), 8236);
      const int part = static_cast<int>(block.size() - 8236) / 4;
      for (int l = 0; l < 4; ++l)
        std::memcpy(&image[kLayersAt + kLayerSlot * l], &block[8236 + part * l], std::min(part, kLayerSlot));
    }
    const double tail[3] = {1.5, 2.5, 3.5};
    const int reals = version >= 56 ? 3 : 2;
    std::memcpy(&image[14752], tail, 8 * reals);
    if (big) SwapSurfaceStyle(image.data(), 0);
    // Every record read is upgraded.
    UpgradeSurfaceStyle(image.data(), version);
    Builder styles(big);
    styles.I16(0).I16(0).I16(0);
    if (version < 54) styles.I16(0);
    styles.Block(1, block);
    for (int k = 0; k < reals; ++k) styles.F64(tail[k]);
    std::int32_t code = 0;
    const std::int16_t slot = ReadOrRefuse(
        MakeProjectFile(c.text, big, kRealFormatDouble, 4, {{kSectionSurfaceStyles, 1, styles.bytes}}), &code);
    ASSERT_GE(slot, 0) << code;
    const NamedList* list = gWindowRecords[slot].surfaceStyles;
    ASSERT_EQ(list->lastIndex, 0);
    const auto* style = reinterpret_cast<const unsigned char*>(NamedItemAt(list, 0));
    EXPECT_STREQ(reinterpret_cast<const NamedItemHeader*>(style)->name, reinterpret_cast<const char*>(&block[4]));
    // Past the links, every byte is the image's.
    for (int at = 4; at < kStyle; ++at)
      if (style[at] != image[static_cast<std::size_t>(at)]) {
        ADD_FAILURE() << "first difference at " << at;
        break;
      }
    FreeProject(slot);
  }
}

// A colour table that cannot be right gives way to the default table, and the
// sections after it are still read; symbol libraries before version 71 and font
// tables are read into today's records.
TEST_F(ProjectVersions, ColourTablesSymbolLibrariesAndFontTablesOfOlderFiles) {
  // The default table the damaged one gives way to.
  WindowColorTable* saved = gDefaultColorTable;
  WindowColorTable defaults = *window().colorTable;
  defaults.colorMode = 16;
  defaults.colorCount = 16;
  defaults.colors[0] = RGBColor{1, 2, 3};
  gDefaultColorTable = &defaults;
  Builder damaged(false);
  damaged.I16(1).I16(7).I16(16).I16(15);  // no such colour mode
  for (int i = 0; i < 40; ++i) damaged.I16(static_cast<std::int16_t>(i));
  Builder views(false);
  views.Raw(Pattern(kNamedViewSize, 6)).I16(3);
  std::int32_t code = 0;
  std::int16_t slot = ReadOrRefuse(MakeProjectFile("7.3", false, kRealFormatDouble, 4,
                                                   {{kSectionColorTable, 1, damaged.bytes},
                                                    {kSectionNamedViews, 1, views.bytes}}),
                                   &code);
  gDefaultColorTable = saved;
  ASSERT_GE(slot, 0) << code;
  EXPECT_EQ(gWindowRecords[slot].colorTable->colorMode, 16);
  EXPECT_EQ(gWindowRecords[slot].colorTable->colors[0].blue, 3);
  EXPECT_EQ(gWindowRecords[slot].namedViews->lastIndex, 0);
  FreeProject(slot);

  // A reference, no skipped entries, and a library as a name, a folder value and a path.
  Builder symbols(false);
  Bytes reference(64, 0);
  std::memcpy(&reference[0], "Chairs", 6);
  std::memcpy(&reference[32], "Windsor", 7);
  Bytes name(32, 0), path(256, 0);
  std::memcpy(name.data(), "Chairs.qsl", 10);
  const char folder[] = "C:\\Libraries\\";
  std::memcpy(path.data(), folder, sizeof folder - 1);
  symbols.I16(1).Raw(reference).I16(0).I16(1).Raw(name).I32(5).Raw(path);
  // Two fonts, a name and a short name, their run-time fields and last bytes set.
  Builder fonts(false);
  fonts.I16(2).I16(1);
  for (int f = 0; f < 2; ++f) {
    Bytes entry = Pattern(74, 20 + f);
    entry[72] = 0x34, entry[73] = 0x12;
    fonts.Raw(entry);
  }
  fonts.Raw(Pattern(66, 30)).I16(1).Raw(Pattern(34, 40));
  slot = ReadOrRefuse(MakeProjectFile("7.0", false, kRealFormatDouble, 4,
                                      {{kSectionSymbols, 1, symbols.bytes}, {kSectionFontTable, 1, fonts.bytes}}),
                      &code);
  ASSERT_GE(slot, 0) << code;
  ASSERT_EQ(gPendingSymbolLibraries.count, 1);
  const auto* library = reinterpret_cast<const FileRef*>(gPendingSymbolLibraries.entries);
  char text[600] = {};
  GetFileRefName(library, text);
  EXPECT_STREQ(text, "Chairs.qsl");
  GetFileRefFolder(library, text);
  EXPECT_STREQ(text, folder);
  FreePendingSymbolLibraries();
  const ProjectFontTable* table = FontTableOf(gWindowRecords[slot].fontTable);
  EXPECT_EQ(table->state, 1);
  ASSERT_EQ(table->trueTypeCount, 2);
  ASSERT_EQ(table->type1Count, 1);
  ASSERT_EQ(table->otherCount, 1);
  for (int f = 0; f < 2; ++f) {
    const Bytes bytes = Pattern(74, 20 + f);
    const ProjectTrueTypeFont& font = table->trueTypeFonts[f];
    EXPECT_EQ(font.family, ReadI16(&bytes[0])) << f;
    EXPECT_EQ(font.styleIndex, ReadI16(&bytes[2])) << f;
    EXPECT_EQ(font.fontNumber, ReadI16(&bytes[4])) << f;
    EXPECT_EQ(font.styleBits, ReadI16(&bytes[6])) << f;
    EXPECT_EQ(std::memcmp(font.familyName, &bytes[8], 31), 0) << f;
    EXPECT_EQ(std::memcmp(font.styleName, &bytes[40], 31), 0) << f;
    EXPECT_EQ(font.familyName[31], 0) << f;
    EXPECT_EQ(font.styleName[31], 0) << f;
    EXPECT_EQ(font.listIndex, -1) << f;
  }
  EXPECT_EQ(table->type1Fonts[0].tableIndex, -1);
  EXPECT_EQ(std::memcmp(table->type1Fonts[0].name, Pattern(66, 30).data() + 2, 63), 0);
  EXPECT_EQ(table->type1Fonts[0].name[63], 0);
  EXPECT_EQ(table->otherFonts[0].index, -1);
  EXPECT_EQ(std::memcmp(table->otherFonts[0].name, Pattern(34, 40).data() + 2, 31), 0);
  EXPECT_EQ(table->otherFonts[0].name[31], 0);
  FreeProject(slot);
}


// Records of a big-endian file of this version, each made here field by field from the
// values it must read to: the colour table, layers, fonts, a group node, a library
// reference, and the settings' unit format and modeling defaults.
TEST_F(ProjectVersions, RecordsOfABigEndianFileReadToWhatTheyHeld) {
  Builder colours(true);
  colours.I16(3).I16(16).I16(16).I16(15);
  for (int i = 0; i < 32; ++i)
    colours.I16(static_cast<std::int16_t>(0x0100 + i)).I16(static_cast<std::int16_t>(0x0200 + i)).I16(
        static_cast<std::int16_t>(0x0300 + i));
  colours.F64(4096.5);
  // Three layers in the order Doors, Walls, Roof.
  Builder layers(true);
  const struct {
    const char* name;
    std::int16_t flags, next;
  } made[3] = {{"Walls", 0x0105, 1}, {"Roof", 0x0003, -1}, {"Doors", 0x0001, 0}};
  for (const auto& layer : made) {
    Bytes chars(kLayerNameSize, 0);
    std::memcpy(chars.data(), layer.name, std::strlen(layer.name));
    layers.Raw(chars).I16(layer.flags).I16(layer.next);
  }
  layers.I16(1).I16(0x0002).I16(0).I16(2);  // active, flags, a zero, first in order
  Builder fonts(true);
  fonts.I16(1).I16(1);
  Bytes family(32, 0), style(32, 0), type1(64, 0), other(32, 0);
  std::memcpy(family.data(), "Garamond", 8);
  std::memcpy(style.data(), "Italic", 6);
  std::memcpy(type1.data(), "Courier", 7);
  std::memcpy(other.data(), "Symbol", 6);
  fonts.I16(0x0102).I16(0x0203).I16(0x0304).I16(0x0002).Raw(family).Raw(style).I16(7);
  fonts.I16(5).Raw(type1).I16(1).I16(6).Raw(other);
  Builder node(true), tree(true);
  node.U8(kNodeGroup).U8(0x04).I32(-1).I32(-1).I32(-1).I32(-1).I32(0x01020304);
  tree.I32(1).Block(kStoredGroupNodeSize, node.bytes).I32(-1).I32(-1).I32(-1);
  tree.Block(12, {}).Block(10, {}).Block(1, {});
  Builder symbols(true);
  Bytes buffer(kFileRefBufferSize, 0);
  std::memcpy(buffer.data(), "Chairs.qsl", 10);
  symbols.I16(0).I16(0).I16(1).I16(0x0102).I32(0x01020304).Raw(buffer);
  std::int32_t code = 0;
  const std::int16_t slot = ReadOrRefuse(MakeProjectFile("7.3", true, kRealFormatDouble, 4,
                                                         {{kSectionColorTable, 1, colours.bytes},
                                                          {kSectionLayers, 3, layers.bytes},
                                                          {kSectionFontTable, 1, fonts.bytes},
                                                          {kSectionGroupTree, 1, tree.bytes},
                                                          {kSectionSymbols, 1, symbols.bytes}}),
                                         &code);
  ASSERT_GE(slot, 0) << code;
  const WindowRecord& w = gWindowRecords[slot];
  const WindowColorTable& table = *w.colorTable;
  EXPECT_EQ(table.currentColor, 3);
  EXPECT_EQ(table.colorMode, 16);
  EXPECT_EQ(table.colorCount, 16);
  EXPECT_EQ(table.shades, 15);
  for (int i = 0; i < 32; ++i) {
    const RGBColor& c = i < kFixedColorCount ? table.fixedColors[i] : table.colors[i - kFixedColorCount];
    EXPECT_EQ(c.red, 0x0100 + i) << i;
    EXPECT_EQ(c.green, 0x0200 + i) << i;
    EXPECT_EQ(c.blue, 0x0300 + i) << i;
  }
  EXPECT_EQ(table.shadeSpan, 4096.5);
  ASSERT_EQ(w.layers->lastLayer, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(w.layers->layers[i].name, made[i].name);
    EXPECT_EQ(w.layers->layers[i].flags, made[i].flags) << i;
    EXPECT_EQ(w.layers->layers[i].next, made[i].next) << i;
  }
  EXPECT_EQ(w.layers->firstInOrder, 2);
  EXPECT_EQ(w.layers->activeLayer, 1);
  const ProjectFontTable* fontTable = FontTableOf(w.fontTable);
  ASSERT_EQ(fontTable->trueTypeCount, 1);
  const ProjectTrueTypeFont& font = fontTable->trueTypeFonts[0];
  EXPECT_EQ(font.family, 0x0102);
  EXPECT_EQ(font.styleIndex, 0x0203);
  EXPECT_EQ(font.fontNumber, 0x0304);
  EXPECT_EQ(font.styleBits, 0x0002);
  EXPECT_STREQ(font.familyName, "Garamond");
  EXPECT_STREQ(font.styleName, "Italic");
  ASSERT_EQ(fontTable->type1Count, 1);
  EXPECT_STREQ(fontTable->type1Fonts[0].name, "Courier");
  ASSERT_EQ(fontTable->otherCount, 1);
  EXPECT_STREQ(fontTable->otherFonts[0].name, "Symbol");
  ASSERT_GE(*w.project.lastGroupNode, 0);
  const GroupNode& n = w.project.groupNodes[*w.project.lastGroupNode];
  EXPECT_EQ(n.kind, kNodeGroup);
  EXPECT_EQ(n.flags, 0x04);
  EXPECT_EQ(n.item, -1);
  EXPECT_EQ(n.ring, 0x01020304);
  ASSERT_EQ(gPendingSymbolLibraries.count, 1);
  const auto* library = reinterpret_cast<const FileRef*>(gPendingSymbolLibraries.entries);
  EXPECT_EQ(library->kind, 0x0102);
  EXPECT_EQ(library->folder, 0x01020304);
  FreePendingSymbolLibraries();
  FreeProject(slot);
}

}  // namespace
