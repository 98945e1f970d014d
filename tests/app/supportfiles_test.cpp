#include "files/supportfiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "files/folders.h"
#include "platform/win32/paths.h"
#include "tests/app/shell_fixture.h"
#include "shell/startup.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"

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

}  // namespace
