/*
 * Checks how the process command line is split into a print flag and a file count, and how a
 * numbered file comes back as a folder reference plus a length-prefixed name. A test installs a
 * line or an argument array, parses it, then looks files up by number. The command line is shared
 * by the whole process, so the fixture puts the first one back after each test.
 */
#include "toolbox/cmdline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32/files.h"
#include "platform/win32/system.h"
#include "toolbox/files.h"

namespace {

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = win32::GetCommandLineA(); }
  void TearDown() override { win32::SetCommandLineText(saved_.c_str()); }

  static std::pair<int, int> Parse(const char* line) {
    win32::SetCommandLineText(line);
    // Both start at -1, which no case expects, so an output left unwritten fails the comparison.
    std::int16_t print = -1, count = -1;
    ParseCommandLine(&print, &count);
    return {print, count};
  }
  // "folder path|name", or "" when there is no file.
  static std::string File(std::int16_t n) {
    CommandLineFile f;
    // The nonzero fill makes the zero check below prove that the lookup itself cleared those nine
    // bytes.
    std::memset(&f, 0x55, sizeof f);
    GetCommandLineFile(n, &f);
    if (f.name[0] == 0) {
      for (int i = 0; i < 9; ++i) EXPECT_EQ(reinterpret_cast<unsigned char*>(&f)[i], 0) << i;
      return "";
    }
    char path[260];
    EXPECT_EQ(GetWorkingDirPath(path, f.folder), noErr);
    return std::string(path) + "|" + std::string(reinterpret_cast<char*>(f.name + 1), f.name[0]);
  }

  std::string saved_;
};

TEST_F(CommandLineTest, SwitchAndQuotedPaths) {
  EXPECT_EQ(Parse("\"C:\\prog files\\kelvq\" /P \"C:\\a b\\one.kvq\"   \"C:\\c d\\two.kvq\""),
            std::make_pair(1, 2));
  EXPECT_EQ(File(1), "C:\\a b\\|one.kvq");
  EXPECT_EQ(File(2), "C:\\c d\\|two.kvq");
  EXPECT_EQ(File(3), "");
  // Numbering starts at 1, so 0 answers like a number past the end.
  EXPECT_EQ(File(0), "");
}

TEST_F(CommandLineTest, Tokens) {
  struct Case {
    const char* line;
    int print, count;
  } cases[] = {
      {"\"C:\\kelvq\"", 0, 0},
      {"\"C:\\kelvq", 0, 0},  // no closing quote: no tokens
      {"kelvq", 0, 0},
      {"kelvq   ", 0, 0},
      {"kelvq    C:\\x\\a.kvq     C:\\y\\b.kvq   ", 0, 2},
      {"kelvq /p", 1, 0},
      {"kelvq \"/p\" C:\\x\\a.kvq", 0, 2},  // a quoted switch counts as a file here
      {"kelvq a.kvq C:\\x\\b.kvq", 0, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.line), std::make_pair(c.print, c.count)) << c.line;
}

TEST_F(CommandLineTest, FilesSkipTheSwitchAndBareNames) {
  Parse("kelvq \"/p\" C:\\x\\a.kvq");
  EXPECT_EQ(File(1), "C:\\x\\|a.kvq");
  EXPECT_EQ(File(2), "");  // the quoted switch was counted but gives no file

  // Unlike the quoted switch, a bare name keeps its number: a.kvq is file 1 with an empty answer,
  // and b.kvq stays file 2.
  Parse("kelvq a.kvq C:\\x\\b.kvq \\c.kvq");
  EXPECT_EQ(File(1), "");  // a bare name has no folder
  EXPECT_EQ(File(2), "C:\\x\\|b.kvq");
  EXPECT_EQ(File(3), "");  // a backslash only in front
}

TEST_F(CommandLineTest, LongTokensGoOnAsTheNextToken) {
  // The path is 303 characters without a space, yet it counts as two files because the overflow
  // starts a new token.
  std::string longPath = "C:\\" + std::string(300, 'a');
  EXPECT_EQ(Parse(("kelvq " + longPath).c_str()), std::make_pair(0, 2));
}

TEST_F(CommandLineTest, ArgumentsResolveAgainstTheCurrentFolder) {
  // The argument with a space stays one file, and its forward slash comes back as a backslash.
  const char* argv[] = {"kelvq", "/P", "a.kvq", "sub dir/b.kvq"};
  win32::SetCommandLineArgs(4, argv);
  std::int16_t print = 0, count = 0;
  ParseCommandLine(&print, &count);
  EXPECT_EQ(print, 1);
  EXPECT_EQ(count, 2);
  char current[win32::MAX_PATH];
  win32::GetCurrentDirectoryA(sizeof current, current);
  std::string folder = std::string(current) + "\\";
  EXPECT_EQ(File(1), folder + "|a.kvq");
  EXPECT_EQ(File(2), folder + "sub dir\\|b.kvq");
}

}  // namespace
