/*
 * Writes support files, sound and damaged, into temporary folders and checks what the program's
 * search, readers and writers make of them. Two image builders lay out the bytes field by field,
 * the fixtures put the program's global tables into a known state, and the tests compare those
 * globals after a read. The three file fixtures are stacked, so each SetUp runs its base's first
 * and each TearDown restores its own globals before the base's. The last fixture stands apart: it
 * runs the program's window and answers its dialogs from an idle handler that counts steps.
 */
#include "files/supportfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/folders.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "shell/startup.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "tools/edit/macros.h"
#include "tools/generate/profiles.h"
#include "tools/options/toolstate.h"
#include "tools/options/viewdialogs.h"

namespace {

namespace fs = std::filesystem;

// A support folder of its own under the build folder, holding the named files.
class SupportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests in one process share this table, so it is set up only while it counts no entries.
    if (CountWorkingDirEntries() == 0) {
      ASSERT_EQ(InitWorkingDirectories(), 0);
    }
    dir_ = temp_.path();
    // The folder is handed over in its Windows form with a closing backslash; the number that
    // comes back is what the calls under test take in place of a path.
    ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(temp_.path()) + "\\").c_str(), &folder_), noErr);
    saved_ = gSupportNameList;
    SetAlertScript(true);
    // The record of alerts is shared too, and clearing it lets a test count just its own.
    RecordedAlerts().clear();
  }
  void TearDown() override {
    gSupportNameList = saved_;
    SetAlertScript(false);
  }
  // Binary mode keeps the bytes as given. The text ends at its first zero byte, so this suits
  // plain text and not file images.
  void Make(const char* name, const char* text) {
    std::FILE* f = std::fopen((dir_ / name).string().c_str(), "wb");
    std::fputs(text, f);
    std::fclose(f);
  }

  apptest::TempFolder temp_;
  fs::path dir_;
  std::int16_t folder_ = 0;
  std::int16_t saved_ = 0;
};

// Each case puts a single file in the folder and searches with one of the two name lists. The long
// list finds the long name and the short one, the short list does not find the long name, and case
// on disk does not matter: KELVQ.QXT is found, but reported as kelvQ.qxt, the spelling that was
// tried.
TEST_F(SupportFileTest, NamesAreFoundInEveryForm) {
  // Names on disk are UTF-8; the name found is the program's (Windows-1252), as first tried.
  const struct {
    std::int16_t list;
    const char* onDisk;
    const char* found;  // null: not found
  } cases[] = {
      {kLongSupportNames, "kelv\xC2\xB7Q Extensions", "kelv\xB7Q Extensions"},
      {kLongSupportNames, "kelvQ.qxt", "kelvQ.qxt"},
      {kLongSupportNames, "KELVQ.QXT", "kelvQ.qxt"},
      {kShortSupportNames, "KELVQ.QXT", "kelvQ.qxt"},
      {kShortSupportNames, "kelv\xC2\xB7Q Extensions", nullptr},
      {kLongSupportNames, "kelvQ.qex", nullptr},
  };
  for (const auto& c : cases) {
    // Without this, a file from the case before could be found instead and hide a miss.
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    Make(c.onDisk, "x");
    gSupportNameList = c.list;
    std::FILE* stream = nullptr;
    // Starts at a value that is not the folder's number, so the check below shows that the call
    // filled it in.
    std::int16_t where = -1;
    char name[256] = "";
    const std::int16_t err = OpenSupportFile(-1, 2, folder_, 0, 0, &stream, "rb", &where, name, 0);
    // Success must go with an expected name and failure with a null one; the branches below then
    // check that the stream agrees with the result.
    EXPECT_EQ(err == 0, c.found != nullptr) << c.onDisk;
    if (stream) {
      EXPECT_EQ(std::fgetc(stream), 'x');
      std::fclose(stream);
      EXPECT_STREQ(name, c.found);
      EXPECT_EQ(where, folder_);
    } else {
      EXPECT_NE(err, 0);
    }
  }
  // The cases that find nothing must stay silent as well: with these arguments a miss is told by
  // the result alone.
  EXPECT_TRUE(RecordedAlerts().empty());
}

// A heights file image: the version (big-endian), then the fields in the given order.
struct HeightsImage {
  std::vector<unsigned char> bytes;
  // The byte order Raw uses. Version ignores it, because a reader has to know the version before
  // it can know the order.
  bool big = true;
  void Version(std::int32_t v) {
    // Highest byte first, so version 5 becomes 00 00 00 05 even in a little-endian image.
    for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  // Takes the machine to be little-endian: big reverses the value's bytes and little copies them.
  // The 16-bit value 2 goes out as 00 02 or as 02 00.
  void Raw(const void* p, int n) {
    const auto* b = static_cast<const unsigned char*>(p);
    if (big)
      for (int i = n - 1; i >= 0; --i) bytes.push_back(b[i]);
    else
      bytes.insert(bytes.end(), b, b + n);
  }
  void Byte(unsigned char b) { bytes.push_back(b); }
  void Format(std::int32_t f) { Raw(&f, 4); }
  // A list is its last index, then its values. The index of an empty list is -1, a real value in
  // the file, so -2 is the mark for working it out from the values.
  void List(std::vector<double> values, std::int16_t last = -2) {
    if (last == -2) last = static_cast<std::int16_t>(values.size() - 1);
    Raw(&last, 2);
    for (double v : values) Raw(&v, 8);
  }
};

// Points both global height lists at arrays of the fixture, so reads and writes work on storage
// the test can set and look at. Each list starts as 7, 3, values no case writes as a list, so
// finding them afterwards means the read left that list alone.
class HeightsFileTest : public SupportFileTest {
 protected:
  void SetUp() override {
    SupportFileTest::SetUp();
    for (int i = 0; i < 2; ++i) {
      saved_lists_[i] = gHeightLists[i];
      gHeightLists[i] = HeightList{storage_[i], 1, -1};
      storage_[i][0] = 7;
      storage_[i][1] = 3;
    }
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) gHeightLists[i] = saved_lists_[i];
    SupportFileTest::TearDown();
  }
  // Builds the length-prefixed name the reader takes. The length is one byte, so a name can have
  // at most 255 characters.
  std::int16_t Read(const char* name) {
    unsigned char pascal[256];
    pascal[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    return ReadHeightsFile(pascal, folder_);
  }
  // last is an index and not a count, hence the + 1; a last of -1 gives an empty vector.
  static std::vector<double> List(int i) {
    return std::vector<double>(gHeightLists[i].values, gHeightLists[i].values + gHeightLists[i].last + 1);
  }
  double storage_[2][kHeightListSize] = {};
  HeightList saved_lists_[2] = {};
};

// Builds each case's file by hand in its version's layout. A file that is refused must leave both
// lists as they were, even when the fault lies in the second list: the reader may not hand over
// the first list before it has the whole file.
TEST_F(HeightsFileTest, EveryVersionFillsItsListsLargestFirst) {
  const std::vector<double> kept{7, 3};
  std::vector<double> hundredAndOne(101, 1.0);
  const struct {
    const char* what;
    std::int32_t version;
    bool little;
    int form;  // 0 both lists; 1 one list after a metric byte 1, 2 after byte 0; 3 one list
    std::vector<double> first;
    std::vector<double> second;
    // What the read returns: 1 for a file taken in, 0 for one refused.
    std::int16_t read;
    // The lists expected afterwards, largest first whatever the order in the file. The metric
    // values of version 2 are also multiplied by 2.54000508 on reading, so a stored 10 comes back
    // as 25.4000508.
    std::vector<double> english, metric;
  } cases[] = {
      {"v5 little", 5, true, 0, {1, 4, 2}, {30, 10}, 1, {4, 2, 1}, {30, 10}},
      {"v5 big", 5, false, 0, {5}, {}, 1, {5}, {}},
      {"v3 big", 3, false, 0, {1, 2}, {3}, 1, {2, 1}, {3}},
      {"v2 metric", 2, false, 1, {1, 10}, {}, 1, kept, {10 * 2.54000508, 2.54000508}},
      {"v2 english", 2, false, 2, {1, 10}, {}, 1, {10, 1}, kept},
      {"v1", 1, false, 3, {8}, {}, 1, {8}, kept},
      {"v6 newer", 6, true, 0, {1}, {1}, 0, kept, kept},
      {"101 values", 5, true, 0, hundredAndOne, {}, 0, kept, kept},
      {"second list cut", 5, true, 0, {1}, {2, 3}, 0, kept, kept},
  };
  for (const auto& c : cases) {
    HeightsImage image;
    image.Version(c.version);
    image.big = !c.little;
    // The byte order flag belongs to version 5 and up, and the real format word to version 4 and
    // up; the flag comes first because the word is already written in the order it names.
    if (c.version >= 5) image.Byte(c.little ? 1 : 0);
    if (c.version >= 4) image.Format(2);
    // In version 2 this byte comes before the single list and says which list that is; version 1
    // has no such byte, and its list goes to the English side.
    if (c.form == 1) image.Byte(1);
    if (c.form == 2) image.Byte(0);
    if (c.version < 4) {
      // Extended reals: sign and exponent (16 bits), 16 bits of padding, 64-bit mantissa.
      const auto extended = [&](double v) {
        int exponent = 0;
        // frexp gives a fraction from 0.5 up to 1, while the extended format counts from 1 up to
        // 2, so the exponent goes down by one. For 8 it gives 0.5 and 4, the head is 16383 + 4 - 1
        // = 16386, and the mantissa has just its top bit set. This holds for values above zero;
        // sign and zero are not handled here.
        const double mantissa = std::frexp(v, &exponent);
        const std::uint16_t head = static_cast<std::uint16_t>(16383 + exponent - 1);
        image.bytes.push_back(static_cast<unsigned char>(head >> 8));
        image.bytes.push_back(static_cast<unsigned char>(head));
        image.bytes.push_back(0);
        image.bytes.push_back(0);
        // The fraction is below 1, so the product stays below 2^64 and fits.
        const auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 64));
        for (int i = 7; i >= 0; --i) image.bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
      };
      std::int16_t last = static_cast<std::int16_t>(c.first.size() - 1);
      image.Raw(&last, 2);
      for (double v : c.first) extended(v);
      if (c.form == 0) {
        last = static_cast<std::int16_t>(c.second.size() - 1);
        image.Raw(&last, 2);
        for (double v : c.second) extended(v);
      }
    } else {
      image.List(c.first);
      if (c.form == 0) image.List(c.second);
    }
    // Takes away half of the last double, the second list's 3, while the first list is still whole
    // in the file.
    if (std::string(c.what) == "second list cut")
      for (int i = 0; i < 4; ++i) image.bytes.pop_back();
    std::FILE* f = std::fopen((dir_ / "h.qht").string().c_str(), "wb");
    std::fwrite(image.bytes.data(), 1, image.bytes.size(), f);
    std::fclose(f);
    // Back to the marker values, or a refused file would be judged by what the case before left
    // behind.
    for (int i = 0; i < 2; ++i) {
      gHeightLists[i].last = 1;
      storage_[i][0] = 7;
      storage_[i][1] = 3;
    }
    EXPECT_EQ(Read("h.qht"), c.read) << c.what;
    EXPECT_EQ(List(0), c.english) << c.what;
    EXPECT_EQ(List(1), c.metric) << c.what;
  }
}

// Writes two heights and an empty metric list, reads them back, then tries a write that cannot be
// completed. The failed write must return an error and leave neither a changed target nor a
// temporary file.
TEST_F(HeightsFileTest, WrittenListsReadBackAndAFailedWriteKeepsTheOldFile) {
  storage_[0][0] = 96;
  storage_[0][1] = 12;
  gHeightLists[0].last = 1;
  gHeightLists[1].last = -1;
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  // The writer takes a bare name and writes to the current folder, so that is switched for the
  // test and put back afterwards.
  SetCurrentFolder(folder_);
  ASSERT_EQ(WriteHeightsFileNamed("out.qht"), 0);
  // Emptied so that 96 and 12 can come from nowhere but the file.
  gHeightLists[0].last = -1;
  EXPECT_EQ(Read("out.qht"), 1);
  EXPECT_EQ(List(0), (std::vector<double>{96, 12}));
  EXPECT_TRUE(List(1).empty());
  // A folder where the file should go: the rename fails, the temporary file goes.
  fs::create_directory(dir_ / "busy.qht");
  // With something inside, the folder cannot be removed like an empty one to make way for the
  // file.
  fs::create_directory(dir_ / "busy.qht" / "x");
  EXPECT_NE(WriteHeightsFileNamed("busy.qht"), 0);
  SetCurrentFolder(saved);
  EXPECT_TRUE(fs::is_directory(dir_ / "busy.qht"));
  EXPECT_FALSE(fs::exists(dir_ / "busy.qht.tmp"));
  // 9 bytes of head (version 4, byte order 1, real format 4), then 2 for the index and 16 for the
  // two doubles of the first list, and 2 for the index -1 of the empty one.
  EXPECT_EQ(fs::file_size(dir_ / "out.qht"), 9u + 2 + 16 + 2);
}

// ---------------------------------------------------------------------------
// The extensions file

// An extensions file image of any version: the version (big-endian), then the
// fields in the file's order, byte order and real format.
struct ExtensionsImage {
  std::vector<unsigned char> bytes;
  bool big = false;
  // Selects the 12-byte reals of the old versions. These are written big-endian whatever big says.
  bool extended = false;
  void Raw(const void* p, int n) {
    const auto* b = static_cast<const unsigned char*>(p);
    if (big)
      for (int i = n - 1; i >= 0; --i) bytes.push_back(b[i]);
    else
      bytes.insert(bytes.end(), b, b + n);
  }
  void I16(std::int16_t v) { Raw(&v, 2); }
  void I32(std::int32_t v) { Raw(&v, 4); }
  void Byte(unsigned char b) { bytes.push_back(b); }
  void Real(double v) {
    if (!extended) return Raw(&v, 8);
    // Sign and exponent (16 bits), 16 bits of padding, 64-bit mantissa, big-endian.
    int exponent = 0;
    // The sign goes into the head's top bit, so the mantissa is taken from the absolute value. For
    // -3, frexp gives 0.75 and 2, so the head is 0x8000 | 16384 = 0xC000 and the mantissa starts
    // with the byte C0.
    const double mantissa = std::frexp(std::fabs(v), &exponent);
    // Zero needs a case of its own: frexp gives exponent 0 for it, which would make the head 16382
    // instead of all zero bits.
    const std::uint16_t head = v == 0 ? 0 : static_cast<std::uint16_t>((v < 0 ? 0x8000 : 0) | (16383 + exponent - 1));
    const auto bits = v == 0 ? 0 : static_cast<std::uint64_t>(std::ldexp(mantissa, 64));
    bytes.push_back(static_cast<unsigned char>(head >> 8));
    bytes.push_back(static_cast<unsigned char>(head));
    bytes.push_back(0);
    bytes.push_back(0);
    for (int i = 7; i >= 0; --i) bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  }
  // Fixed-width field: a short name is filled up with zero bytes, and a name of the full width or
  // longer is cut and has no ending zero.
  void Name(const char* name, int size) {
    std::string text(name);
    text.resize(static_cast<std::size_t>(size), '\0');
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
};

// What an extensions file holds, and the image of it in any version.
struct ExtensionsSpec {
  // The defaults describe a sound file whose state is kFullState; a case changes just the fields
  // it is about.
  std::int32_t version = 12;
  // Counts from version 12 on. Older versions are big-endian whatever is set here.
  bool big = false;
  std::vector<double> english{96, 48, 12}, metric{250, 30};
  // Written in place of the true last index, so a file can claim more or fewer heights than it
  // holds.
  std::int16_t englishLast = -2;  // -2: the list's own
  int singleList = 1;             // versions 4-6: the byte after the one list
  double custom = 42.5;
  std::int16_t macroCount = -2;  // -2: the macros'
  // One entry per macro, its number of steps. The default gives one macro with two steps and one
  // with none.
  std::vector<int> macroSteps{2, 0};
  std::int16_t unitWord = 1;
  // Indices into the macros, with -1 for an empty slot.
  std::int16_t slots[3] = {1, -1, 0};
  double angles[3] = {0.25, 0.5, 0.75};
  std::int16_t profileUnits = 1, profileCurrent = 1, profileCounter = 3;
  std::vector<int> profilePoints{3, 2};
  std::size_t cut = 0;  // bytes cut from the end

  // Lays the fields out in file order and leaves out or swaps those a version lacks. Read it
  // beside the version checks in the reader: both must agree on each threshold.
  std::vector<unsigned char> Image() const {
    ExtensionsImage m;
    // Version 0 stands for the legacy file, which has no version word at all.
    if (version > 0)
      for (int i = 3; i >= 0; --i) m.bytes.push_back(static_cast<unsigned char>(version >> (8 * i)));
    m.big = version < 12 || big;
    if (version >= 12) m.Byte(big ? 0 : 1);
    m.extended = version < 9;
    if (version >= 9) m.I32(2);
    auto list = [&](const std::vector<double>& values, std::int16_t last) {
      m.I16(last == -2 ? static_cast<std::int16_t>(values.size() - 1) : last);
      for (double v : values) m.Real(v);
    };
    // Before version 4 there are ten fixed heights. The reader has to step over them without using
    // them: the expected state for version 1 still shows 7 3 in both lists.
    if (version < 4) {
      m.I16(9);
      for (int i = 0; i < 10; ++i) m.Real(i);
    } else if (version <= 6) {
      list(english, englishLast);
      m.Byte(static_cast<unsigned char>(singleList));
    } else {
      list(english, englishLast);
      list(metric, -2);
    }
    m.Real(custom);
    m.I16(macroCount == -2 ? static_cast<std::int16_t>(macroSteps.size()) : macroCount);
    for (std::size_t i = 0; i < macroSteps.size(); ++i) {
      // A 4 by 4 matrix: every fifth element is the diagonal and is 1, the others hold the macro's
      // number. The second macro therefore shows 1,1 in the state where the first shows 1,0, and
      // swapped or shifted macros stand out.
      for (int k = 0; k < 16; ++k) m.Real(k % 5 == 0 ? 1 : static_cast<double>(i));
      for (int k = 0; k < 3; ++k) m.Real(10.0 * static_cast<double>(i) + k);
      m.Name(i == 0 ? "Lift" : "Turn", 40);
      // Macros before version 3 end with the name, so they have no steps and read back with style
      // 0.
      if (version < 3) continue;
      m.Byte(1);
      m.Byte(0);
      // The last index again, so no steps is -1 and 32768 steps is 32767, which still fits 16 bits
      // although the count does not.
      m.I16(static_cast<std::int16_t>(macroSteps[i] - 1));
      for (int k = 0; k < macroSteps[i]; ++k) {
        m.I16(static_cast<std::int16_t>(k + 1));
        // Six running numbers, the step's point and then its three values. Step 1 holds 6 to 11,
        // which the state shows as 6 for point.x and 11 for values[2].
        for (int j = 0; j < 6; ++j) m.Real(k * 6 + j);
      }
    }
    if (version >= 11) m.I16(unitWord);
    for (std::int16_t slot : slots) m.I16(slot);
    for (double a : angles) m.Real(a);
    if (version > 0) {
      m.I16(static_cast<std::int16_t>(profilePoints.size() - 1));
      m.I16(profileCounter);
      m.I16(profileCurrent);
      if (version >= 10) m.I16(profileUnits);
      for (std::size_t i = 0; i < profilePoints.size(); ++i) {
        // Version 1 has four more bytes on each side of the index and the word after it.
        if (version < 2) m.I32(0);
        m.I16(static_cast<std::int16_t>(profilePoints[i] - 1));
        m.I16(0);
        if (version < 2) m.I32(0);
        // Width and height as stored. Version 1 must not use them: its profiles are sized from
        // their points, so Arch, with points 0,0 2,1 4,0, reads back 4 wide and 1 high, not 2.
        m.Real(4);
        m.Real(2);
        m.Name(i == 0 ? "Arch" : "Step", 48);
        if (version >= 2) m.Real(2);
        for (int k = 0; k < profilePoints[i]; ++k) {
          m.Real(k * 2.0);
          m.Real(k % 2);
        }
      }
    }
    // Shortens the finished image, so the loss falls on the last field written.
    m.bytes.resize(m.bytes.size() - cut);
    return m.bytes;
  }
};

// Adds macros, profiles, icon slots, angles and the custom height to the state under test.
// ReadImage feeds bytes to the reader and State turns the result into one line of text for
// comparison.
class ExtensionsFileTest : public HeightsFileTest {
 protected:
  void SetUp() override {
    HeightsFileTest::SetUp();
    // Moves the user's data folder into a temporary one, so the file written at quit does not land
    // in the real one.
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    std::copy(std::begin(gMacroIconTable), std::end(gMacroIconTable), std::begin(savedIcons_));
    Reset();
  }
  void TearDown() override {
    FreeMacroTable(&gMacroTable);
    FreeProfileTable(&gProfileTable);
    // The icons read from the files name macros that are gone now.
    std::copy(std::begin(savedIcons_), std::end(savedIcons_), std::begin(gMacroIconTable));
    HeightsFileTest::TearDown();
  }
  std::int16_t savedIcons_[3] = {-1, -1, -1};
  // The state a fresh start has before the file is read.
  void Reset() {
    for (int i = 0; i < 2; ++i) {
      gHeightLists[i].last = 1;
      storage_[i][0] = 7;
      storage_[i][1] = 3;
    }
    gCustomHeight = -1;
    FreeMacroTable(&gMacroTable);
    gMacroTable.unitSystem = 0;
    FreeProfileTable(&gProfileTable);
    gProfileTable.nameCounter = 1;
    gProfileTable.unitSystem = 0;
    for (std::int16_t& slot : gMacroIconTable) slot = -1;
    for (double& a : gCustomViewAngles) a = -1;
  }
  // Goes through a real file because the reader works on a stream. The version is passed on as it
  // is: 0 goes with an image without a version word, -1 with one that has it.
  void ReadImage(const std::vector<unsigned char>& bytes, std::int32_t version = -1) {
    const std::string path = (dir_ / "x.qxt").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    ReadExtensionsFileStream(f, version);
    std::fclose(f);
  }
  // The state as text, to compare whole reads at once.
  static std::string State() {
    std::string s;
    // Each add is cut to 127 characters, so a new format has to fit within that for one call.
    char text[128];
    auto add = [&](const char* format, auto... v) {
      std::snprintf(text, sizeof text, format, v...);
      s += text;
    };
    for (int i = 0; i < 2; ++i) {
      s += i ? " M" : "E";
      for (double v : List(i)) add(" %g", v);
    }
    add(" | h %g | m", gCustomHeight);
    for (std::int16_t i = 0; i <= gMacroTable.last; ++i) {
      const TransformationMacro& m = gMacroTable.macros[i];
      // Name, style, two matrix elements and the origin's z, then type, point.x and values[2] for
      // each step. These are samples of the fields, so a fault in one not printed here goes
      // unseen.
      add(" %s/%d/%g,%g/%g", m.name, m.style, m.matrix.m[0][0], m.matrix.m[0][1], m.origin.z);
      for (std::int16_t k = 0; k <= m.lastStep; ++k)
        add(":%d,%g,%g", m.steps[k].type, m.steps[k].point.x, m.steps[k].values[2]);
    }
    add(" u%d | s %d %d %d | a %g %g %g | p", gMacroTable.unitSystem, gMacroIconTable[0], gMacroIconTable[1],
        gMacroIconTable[2], gCustomViewAngles[0], gCustomViewAngles[1], gCustomViewAngles[2]);
    for (std::int16_t i = 0; i <= gProfileTable.last; ++i) {
      const ProfileRecord& p = gProfileTable.profiles[i];
      add(" %s/%g,%g,%g", p.name, p.width, p.height, p.aspect);
      for (std::int16_t k = 0; k <= p.lastPoint; ++k) add(":%g,%g", p.points[k].x, p.points[k].y);
    }
    add(" c%d n%d u%d", gProfileTable.current, gProfileTable.nameCounter, gProfileTable.unitSystem);
    return s;
  }
  apptest::TempFolder data_;
};

// What the defaults of ExtensionsSpec read back as. Arch/4,2,2:0,0:2,1:4,0 is width, height and
// aspect followed by three points; c, n and u are the current profile, the name counter and the
// unit system.
constexpr char kFullState[] =
    "E 96 48 12 M 250 30 | h 42.5 | m Lift/1/1,0/2:1,0,5:2,6,11 Turn/1/1,1/12 u1 | s 1 -1 0 | a 0.25 0.5 0.75 | p"
    " Arch/4,2,2:0,0:2,1:4,0 Step/4,2,2:0,0:2,1 c1 n3 u1";

// The file is read part by part, and damage ends the read there: earlier parts stay and later ones
// keep their reset values. A macro count of 30000 keeps both height lists and the custom height
// but loses everything after. A slot that names no macro is milder: it becomes -1 and reading goes
// on.
TEST_F(ExtensionsFileTest, EveryVersionReadsWhatItHoldsAndDamageKeepsWhatWasSound) {
  ExtensionsSpec hundredOne;
  // One more than a list holds. The heights file is refused for this, while here the first 100 are
  // kept, the 9 and 99 fives, and the parts after the list must still be found in the right place.
  hundredOne.english.assign(101, 5.0);
  hundredOne.english[0] = 9;
  const std::string hundred = "E 9" + [] {
    std::string s;
    for (int i = 0; i < 99; ++i) s += " 5";
    return s;
  }();
  auto with = [](auto change) {
    ExtensionsSpec spec;
    change(spec);
    return spec;
  };
  const struct {
    const char* what;
    ExtensionsSpec spec;
    std::string state;
  } cases[] = {
      {"version 12", {}, kFullState},
      {"version 12 big-endian", with([](ExtensionsSpec& s) { s.big = true; }), kFullState},
      {"version 9: big-endian doubles without a flag", with([](ExtensionsSpec& s) { s.version = 9; }),
       "E 96 48 12 M 250 30 | h 42.5 | m Lift/1/1,0/2:1,0,5:2,6,11 Turn/1/1,1/12 u0 | s 1 -1 0 | a 0.25 0.5 0.75 | p"
       " Arch/4,2,2:0,0:2,1:4,0 Step/4,2,2:0,0:2,1 c1 n3 u0"},
      {"version 5: one list marked metric, extended reals", with([](ExtensionsSpec& s) { s.version = 5; }),
       "E 7 3 M 96 48 12 | h 42.5 | m Lift/1/1,0/2:1,0,5:2,6,11 Turn/1/1,1/12 u0 | s 1 -1 0 | a 0.25 0.5 0.75 | p"
       " Arch/4,2,2:0,0:2,1:4,0 Step/4,2,2:0,0:2,1 c1 n3 u0"},
      {"version 5: one list not marked", with([](ExtensionsSpec& s) { s.version = 5, s.singleList = 0; }),
       "E 96 48 12 M 7 3 | h 42.5 | m Lift/1/1,0/2:1,0,5:2,6,11 Turn/1/1,1/12 u0 | s 1 -1 0 | a 0.25 0.5 0.75 | p"
       " Arch/4,2,2:0,0:2,1:4,0 Step/4,2,2:0,0:2,1 c1 n3 u0"},
      {"version 1: old macros, profiles sized from their points", with([](ExtensionsSpec& s) { s.version = 1; }),
       "E 7 3 M 7 3 | h 42.5 | m Lift/0/1,0/2 Turn/0/1,1/12 u0 | s 1 -1 0 | a 0.25 0.5 0.75 | p"
       " Arch/4,1,0:0,0:2,1:4,0 Step/2,1,0:0,0:2,1 c1 n3 u0"},
      {"a macro slot beyond the macros", with([](ExtensionsSpec& s) { s.slots[0] = 7, s.slots[2] = -3; }),
       std::string(kFullState).replace(std::string(kFullState).find("s 1 -1 0"), 8, "s -1 -1 -1")},
      {"a list of 101 heights keeps 100", hundredOne,
       hundred + std::string(kFullState).substr(std::string(kFullState).find(" M 250"))},
      {"a last height index below -1", with([](ExtensionsSpec& s) { s.englishLast = -3; }),
       "E 7 3 M 7 3 | h -1 | m u0 | s -1 -1 -1 | a -1 -1 -1 | p c-1 n1 u0"},
      {"a macro count beyond the file", with([](ExtensionsSpec& s) { s.macroCount = 30000; }),
       "E 96 48 12 M 250 30 | h 42.5 | m u0 | s -1 -1 -1 | a -1 -1 -1 | p c-1 n1 u0"},
      {"a bad macro unit system", with([](ExtensionsSpec& s) { s.unitWord = 7; }),
       "E 96 48 12 M 250 30 | h 42.5 | m Lift/1/1,0/2:1,0,5:2,6,11 Turn/1/1,1/12 u0 | s -1 -1 -1 | a -1 -1 -1 | p c-1 "
       "n1 u0"},
      {"a bad profile unit system", with([](ExtensionsSpec& s) { s.profileUnits = 2; }),
       std::string(kFullState).substr(0, std::string(kFullState).find(" | p")) + " | p c-1 n1 u0"},
      {"a current profile beyond the profiles", with([](ExtensionsSpec& s) { s.profileCurrent = 2; }),
       std::string(kFullState).substr(0, std::string(kFullState).find(" | p")) + " | p c-1 n1 u0"},
      {"cut in the last profile's points", with([](ExtensionsSpec& s) { s.cut = 8; }),
       std::string(kFullState).substr(0, std::string(kFullState).find(" Step")) + " c-1 n3 u1"},
      // Last indices of 32767 (counts that wrap in 16 bits), the file holding all they claim.
      {"a macro of 32768 steps", with([](ExtensionsSpec& s) { s.macroSteps = {32768}; }),
       "E 96 48 12 M 250 30 | h 42.5 | m u0 | s -1 -1 -1 | a -1 -1 -1 | p c-1 n1 u0"},
      {"32768 profiles", with([](ExtensionsSpec& s) { s.profilePoints.assign(32768, 1); }),
       std::string(kFullState).substr(0, std::string(kFullState).find(" | p")) + " | p c-1 n1 u0"},
  };
  for (const auto& c : cases) {
    Reset();
    ReadImage(c.spec.Image());
    EXPECT_EQ(State(), c.state) << c.what;
  }
  // A legacy file has no version word and ends after the angles.
  Reset();
  // Nothing in such a file tells its age, so the caller has to say it.
  ReadImage(with([](ExtensionsSpec& s) { s.version = 0; }).Image(), 0);
  EXPECT_EQ(State(),
            "E 7 3 M 7 3 | h 42.5 | m Lift/0/1,0/2 Turn/0/1,1/12 u0 | s 1 -1 0 | a 0.25 0.5 0.75 | p c-1 n1 u0");
}

// Reads the default image, writes the state out and expects the same bytes, then the same state
// from the program's own search for the file. The write is then made to fail, which has to be
// reported.
TEST_F(ExtensionsFileTest, WhatIsWrittenAtQuitReadsBackInTheUsersFolderOnly) {
  ReadImage(ExtensionsSpec{}.Image());
  ASSERT_EQ(State(), kFullState);
  WriteExtensionsFile();
  EXPECT_TRUE(RecordedAlerts().empty());
  const fs::path written = fs::path(data_.path()) / "kelvq" / "kelv\xC2\xB7Q Extensions";
  ASSERT_TRUE(fs::exists(written));
  std::vector<unsigned char> first(fs::file_size(written));
  {
    std::FILE* f = std::fopen(written.string().c_str(), "rb");
    ASSERT_EQ(std::fread(first.data(), 1, first.size(), f), first.size());
    std::fclose(f);
  }
  // Byte for byte, so the writer is tied to version 12, little-endian, zero-filled names and zeros
  // in the spare fields. A change of layout has to be made in Image as well.
  EXPECT_EQ(first, ExtensionsSpec{}.Image());
  Reset();
  ReadExtensionsFile();
  EXPECT_EQ(State(), kFullState);
  // The folder may hold nothing but the finished file, which also rules out a temporary file left
  // behind.
  for (const auto& entry : fs::directory_iterator(written.parent_path()))
    EXPECT_EQ(entry.path().filename(), written.filename());
  // A failed write keeps the old file and is reported.
  fs::remove(written);
  fs::create_directory(written);
  fs::create_directory(written / "x");
  WriteExtensionsFile();
  // None was recorded after the first write, so this one belongs to the failed write.
  EXPECT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_TRUE(fs::is_directory(written));
  EXPECT_FALSE(fs::exists(written.string() + ".tmp"));
}

}  // namespace

namespace {

// The city database gone from where the program keeps it: the Sun dialog's Choose Site...
// asks for it, and the file the user points at in the open dialog fills the city list.
class LocateCityDatabaseTest : public apptest::ShellWindowTest {
 protected:
  void SetUp() override {
    apptest::ShellWindowTest::SetUp();
    saved_ = gSupportFolder;
    // The folder is empty, so the search for the database there has to fail and the alert has to
    // come.
    ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(empty_.path()) + "\\").c_str(), &gSupportFolder), noErr);
  }
  void TearDown() override {
    gSupportFolder = saved_;
    apptest::ShellWindowTest::TearDown();
  }
  static std::string Item(win32::HWND dialog, int item, win32::LRESULT row) {
    // LB_GETTEXT is told no buffer size, so rows must stay under 512 characters.
    char text[512] = "";
    win32::SendDlgItemMessageA(dialog, item, win32::LB_GETTEXT, static_cast<win32::WPARAM>(row),
                               reinterpret_cast<win32::LPARAM>(text));
    return text;
  }
  static std::vector<std::string> Rows(win32::HWND dialog, int item) {
    std::vector<std::string> rows;
    const win32::LRESULT n = win32::SendDlgItemMessageA(dialog, item, win32::LB_GETCOUNT, 0, 0);
    for (win32::LRESULT i = 0; i < n; ++i) rows.push_back(Item(dialog, item, i));
    return rows;
  }
  // Clicks the middle of the control with the mouse instead of sending it a command, so the click
  // takes the path of a user's.
  static void ClickItem(win32::HWND dialog, int item) {
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(dialog, item), &r);
    host::headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  apptest::TempFolder empty_, elsewhere_;
  std::int16_t saved_ = -1;
};

// The handler below is a small state machine. step goes from 0 to 6 as it opens the site list,
// types a folder, picks the file, accepts it, reads the cities and cancels both dialogs. What it
// sees is gathered in vectors and checked after Pump, when the dialogs are closed.
TEST_F(LocateCityDatabaseTest, TheDatabaseLocatedThroughTheAlertAndFileDialogListsItsCities) {
  const std::string database = "kelv\xC2\xB7Q Geography";
  fs::copy_file(fs::path(apptest::BuildFolder()) / "support" / database, fs::path(elsewhere_.path()) / database);
  // A file the open dialog's filter has to hide.
  std::ofstream(fs::path(elsewhere_.path()) / "notes.txt") << "x";
  std::vector<std::string> alerts, filters, proposed, files, cities;
  int step = 0;
  ScriptedAlertObserver() = [&](const AlertCall& call) { alerts.push_back(call.texts[0]); };
  // Returns true when it has acted and false while no dialog is open. Each branch raises step
  // before it clicks or types, so being called again for the same dialog does not repeat the
  // action.
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    win32::HWND top = gDialogWindows[gDialogDepth];
    const std::int32_t id = gDialogLevels[gDialogDepth].dialogId;
    if (id == 2950 && step == 0) {
      ++step;
      ClickItem(top, 7);  // Choose Site...
      return true;
    }
    // The file dialog is not looked up in the program's dialog table but recognised as the active
    // window with an edt1 field; id still names the program's dialog beneath it.
    win32::HWND active = win32::GetActiveWindow();
    if (active && win32::GetDlgItem(active, win32::edt1) && step == 1) {
      ++step;
      char text[256] = "";
      // Read first, since the typing below replaces it.
      win32::GetDlgItemTextA(active, win32::edt1, text, sizeof text);
      proposed.push_back(text);
      for (win32::LRESULT i = 0; i < win32::SendDlgItemMessageA(active, win32::cmb1, win32::CB_GETCOUNT, 0, 0); ++i) {
        char entry[256] = "";
        win32::SendDlgItemMessageA(active, win32::cmb1, win32::CB_GETLBTEXT, static_cast<win32::WPARAM>(i),
                                   reinterpret_cast<win32::LPARAM>(entry));
        filters.push_back(entry);
      }
      // Into the folder that holds it, typed.
      host::headless::PressKey(win32::VK_HOME);
      // Home and then Shift+End select the whole proposed name, so the path typed next replaces
      // it.
      host::headless::KeyDown(win32::VK_SHIFT);
      host::headless::PressKey(win32::VK_END);
      host::headless::KeyUp(win32::VK_SHIFT);
      // The closing slash makes it a folder, so Return moves the dialog there and leaves it open
      // for the next step.
      host::headless::Type(elsewhere_.path() + "/");
      host::headless::PressKey(win32::VK_RETURN);
      return true;
    }
    if (active && win32::GetDlgItem(active, win32::edt1) && step == 2) {
      ++step;
      files = Rows(active, win32::lst1);
      const win32::LRESULT row = std::find(files.begin(), files.end(), "kelv\xB7Q Geography") - files.begin();
      win32::RECT r{};
      win32::SendDlgItemMessageA(active, win32::lst1, win32::LB_GETITEMRECT, static_cast<win32::WPARAM>(row),
                                 reinterpret_cast<win32::LPARAM>(&r));
      // The row's rectangle is relative to the list box; mapping its two corners to the screen
      // gives the coordinates Click takes.
      win32::MapWindowPoints(win32::GetDlgItem(active, win32::lst1), nullptr, reinterpret_cast<win32::POINT*>(&r), 2);
      // Lets time pass, so this click cannot pair with an earlier one into a double click.
      host::headless::AdvanceClock(2000);
      host::headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      return true;
    }
    if (active && win32::GetDlgItem(active, win32::edt1) && step == 3) {
      ++step;
      ClickItem(active, win32::IDOK);
      return true;
    }
    // Accepts any step from 1 to 4, so the run still closes its dialogs if the file dialog did not
    // come or ended early; the checks on proposed and files then show what was missed.
    if (id == 2949 && step >= 1 && step <= 4) {
      step = 5;
      cities = Rows(top, 23);
      ClickItem(top, win32::IDCANCEL);
      return true;
    }
    if (id == 2950 && step == 5) {
      ++step;
      ClickItem(top, win32::IDCANCEL);
      return true;
    }
    ADD_FAILURE() << "dialog " << id << " at step " << step;
    // An unforeseen dialog is cancelled as well as reported, so that the test can end instead of
    // waiting on it.
    win32::PostMessageA(top, win32::WM_COMMAND, win32::IDCANCEL, 0);
    return true;
  });
  ASSERT_TRUE(apptest::QueueMenuChoice("View", {22}));
  Pump();
  // The handler and the observer hold references to this function's locals, so both are taken away
  // before it returns.
  host::headless::SetIdleHandler(nullptr);
  ScriptedAlertObserver() = nullptr;
  // 6 means that the last dialog was cancelled in its turn.
  EXPECT_EQ(step, 6);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Unable To Locate Geography Data File \"kelv\xB7Q Geography\".  Please Locate Geography Data File.");
  ASSERT_EQ(proposed.size(), 1u);
  EXPECT_EQ(proposed[0], "kelv\xB7Q Geography") << "the name the alert gives";
  ASSERT_FALSE(filters.empty());
  EXPECT_NE(filters[0].find("*.qge"), std::string::npos) << filters[0];
  EXPECT_EQ(files, std::vector<std::string>{"kelv\xB7Q Geography"}) << "the database shows, the text file does not";
  // A bound and one known city, rather than the full list, show that the rows come from the
  // located database.
  EXPECT_GT(cities.size(), 100u);
  EXPECT_NE(std::find(cities.begin(), cities.end(), "Paris, France"), cities.end());
}

}  // namespace
