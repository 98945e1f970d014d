#include "files/supportfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/folders.h"
#include "platform/win32/paths.h"
#include "tests/app/shell_fixture.h"
#include "shell/startup.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "tools/options/toolstate.h"

namespace {

namespace fs = std::filesystem;

// A support folder of its own under the build folder, holding the named files.
class SupportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CountWorkingDirEntries() == 0) {
      ASSERT_EQ(InitWorkingDirectories(), 0);
    }
    dir_ = temp_.path();
    ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(temp_.path()) + "\\").c_str(), &folder_), noErr);
    saved_ = gSupportNameList;
    SetAlertScript(true);
    RecordedAlerts().clear();
  }
  void TearDown() override {
    gSupportNameList = saved_;
    SetAlertScript(false);
  }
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
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    Make(c.onDisk, "x");
    gSupportNameList = c.list;
    std::FILE* stream = nullptr;
    std::int16_t where = -1;
    char name[256] = "";
    const std::int16_t err = OpenSupportFile(-1, 2, folder_, 0, 0, &stream, "rb", &where, name, 0);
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
  EXPECT_TRUE(RecordedAlerts().empty());
}


// A heights file image: the version (big-endian), then the fields in the given order.
struct HeightsImage {
  std::vector<unsigned char> bytes;
  bool big = true;
  void Version(std::int32_t v) {
    for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  void Raw(const void* p, int n) {
    const auto* b = static_cast<const unsigned char*>(p);
    if (big)
      for (int i = n - 1; i >= 0; --i) bytes.push_back(b[i]);
    else
      bytes.insert(bytes.end(), b, b + n);
  }
  void Byte(unsigned char b) { bytes.push_back(b); }
  void Format(std::int32_t f) { Raw(&f, 4); }
  void List(std::vector<double> values, std::int16_t last = -2) {
    if (last == -2) last = static_cast<std::int16_t>(values.size() - 1);
    Raw(&last, 2);
    for (double v : values) Raw(&v, 8);
  }
};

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
  std::int16_t Read(const char* name) {
    unsigned char pascal[256];
    pascal[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    return ReadHeightsFile(pascal, folder_);
  }
  static std::vector<double> List(int i) {
    return std::vector<double>(gHeightLists[i].values, gHeightLists[i].values + gHeightLists[i].last + 1);
  }
  double storage_[2][kHeightListSize] = {};
  HeightList saved_lists_[2] = {};
};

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
    std::int16_t read;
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
    if (c.version >= 5) image.Byte(c.little ? 1 : 0);
    if (c.version >= 4) image.Format(2);
    if (c.form == 1) image.Byte(1);
    if (c.form == 2) image.Byte(0);
    if (c.version < 4) {
      // Extended reals: sign and exponent (16 bits), 16 bits of padding, 64-bit mantissa.
      const auto extended = [&](double v) {
        int exponent = 0;
        const double mantissa = std::frexp(v, &exponent);
        const std::uint16_t head = static_cast<std::uint16_t>(16383 + exponent - 1);
        image.bytes.push_back(static_cast<unsigned char>(head >> 8));
        image.bytes.push_back(static_cast<unsigned char>(head));
        image.bytes.push_back(0);
        image.bytes.push_back(0);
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
    if (std::string(c.what) == "second list cut")
      for (int i = 0; i < 4; ++i) image.bytes.pop_back();
    std::FILE* f = std::fopen((dir_ / "h.qht").string().c_str(), "wb");
    std::fwrite(image.bytes.data(), 1, image.bytes.size(), f);
    std::fclose(f);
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

TEST_F(HeightsFileTest, WrittenListsReadBackAndAFailedWriteKeepsTheOldFile) {
  storage_[0][0] = 96;
  storage_[0][1] = 12;
  gHeightLists[0].last = 1;
  gHeightLists[1].last = -1;
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  SetCurrentFolder(folder_);
  ASSERT_EQ(WriteHeightsFileNamed("out.qht"), 0);
  gHeightLists[0].last = -1;
  EXPECT_EQ(Read("out.qht"), 1);
  EXPECT_EQ(List(0), (std::vector<double>{96, 12}));
  EXPECT_TRUE(List(1).empty());
  // A folder where the file should go: the rename fails, the temporary file goes.
  fs::create_directory(dir_ / "busy.qht");
  fs::create_directory(dir_ / "busy.qht" / "x");
  EXPECT_NE(WriteHeightsFileNamed("busy.qht"), 0);
  SetCurrentFolder(saved);
  EXPECT_TRUE(fs::is_directory(dir_ / "busy.qht"));
  EXPECT_FALSE(fs::exists(dir_ / "busy.qht.tmp"));
  EXPECT_EQ(fs::file_size(dir_ / "out.qht"), 9u + 2 + 16 + 2);
}

}  // namespace
