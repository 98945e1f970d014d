/*
 * Checks the table of file-type rows and what is derived from it: lookups by id, type and
 * extension, menu positions, extensions changed in names, and the filter text of the file dialogs.
 * The suite registers the rows once and its tests share them, along with the globals for the
 * current row and the dialog mask. A test that depends on the current row therefore sets it first.
 * Ids are not positions in the table, so the helpers turn one into the other.
 */
#include "base/filetypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class FileTypesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A program started earlier in this process registered its rows already; the
    // table is read here as one start leaves it.
    gLastFileTypeRow = -1;
    RegisterFileTypes();
  }
  static void TearDownTestSuite() {
    DisposeMenu(gFileFormatMenu);
    gFileFormatMenu = nullptr;
  }
  static std::int16_t Row(std::int16_t id) { return FindRowById(id); }
  // Puts the length byte in front, as the lookup expects, so the text may have at most 255
  // characters.
  static std::string Pascal(const char* text) { return std::string(1, static_cast<char>(std::strlen(text))) + text; }
  static std::int16_t ByName(const char* name, std::int16_t mask = 0) {
    const std::string p = Pascal(name);
    return FindFileTypeByExtension(reinterpret_cast<const unsigned char*>(p.data()), 0, -1, mask, 1);
  }
};

TEST_F(FileTypesTest, RowsAreSortedByKindCodeAndFoundByIdAndType) {
  EXPECT_EQ(gFileTypeRows[0].id, 1);
  std::string visible;
  for (std::int32_t i = 1; i <= gLastFileTypeRow; ++i)
    if (!gFileTypeRows[i].hidden) visible += std::to_string(gFileTypeRows[i].id) + " ";
  EXPECT_EQ(visible, "19 5 15 ");
  // An unknown id falls back to row 0, the generic row, whereas a type that is not found gives -1.
  EXPECT_EQ(FindRowById(1234), 0);
  EXPECT_EQ(GetRowId(FindRowByType(FourCC("VDAT"), 0)), 5);
  EXPECT_EQ(FindRowByType(FourCC("VDAT"), kImageFileMask), -1);
  EXPECT_STREQ(GetFileTypeRow(-1, 15)->label, "Targa");
  EXPECT_STREQ(GetFileTypeRow(-1, -13)->extension, "pfb");  // stored lower case
  EXPECT_EQ(GetFileTypeRow(static_cast<std::int16_t>(gLastFileTypeRow + 1), 0), nullptr);
  // Menu items count the visible rows that pass, after "<Automatic>".
  EXPECT_EQ(GetRowMenuItem(Row(5), 0), 3);
  EXPECT_EQ(GetRowMenuItem(Row(5), kImageFileMask), 0);
  // The visible order is 19, 5, 15 after "<Automatic>", so row 15 would be item 4. The image mask
  // leaves out row 5 and moves it to 3.
  EXPECT_EQ(GetRowMenuItem(Row(15), kImageFileMask), 3);
}

TEST_F(FileTypesTest, ExtensionsGiveTheirRows) {
  const struct {
    const char* name;
    std::int16_t mask;
    std::int16_t id;  // 0: no row
  } cases[] = {
      {"Scene.kvq", 0, 5},       {"Scene.KVQ", 0, 5},  {"kvq", 0, 5},       {"Scene.kvqz", 0, 5},
      {"Shot.tga", 0, 15},       {"Map.Bmp", 0, 19},   {"Notes.txt", 0, -12}, {"a.b.qex", 0, -1},
      {"Scene.kvq", kImageFileMask, 0}, {"Shot.tga", kImageFileMask, 15}, {"Scene.kv", 0, 0},
      {"Scene.", 0, 0},
  };
  // A bare "kvq" counts as an extension and "kvqz" matches by its first three letters, but "kv" is
  // too short.
  for (const auto& c : cases) {
    const std::int16_t row = ByName(c.name, c.mask);
    EXPECT_EQ(row < 0 ? 0 : GetRowId(row), c.id) << c.name;
  }
}

TEST_F(FileTypesTest, KnownExtensionsAreStrippedAndAppended) {
  const struct {
    const char* in;
    std::int16_t id;  // row by id; 0 any row
    const char* out;
  } cases[] = {
      {"Shot.tga  ", 15, "Shot"},   {"Shot.tgax", 15, "Shot.tgax"}, {"Shot.TGA", 0, "Shot"},
      {"Shot.tga", 5, "Shot.tga"},  {"   ", 0, "   "},              {".", 0, "."},
      {"Plan.kvq.bmp", 0, "Plan.kvq"},
  };
  for (const auto& c : cases) {
    char name[64];
    std::strcpy(name, c.in);
    // Here -2 limits the strip to the row with the given id and -1 allows any row. One extension
    // goes at most: "Plan.kvq.bmp" keeps its ".kvq".
    StripKnownExtension(name, c.id ? static_cast<std::int16_t>(-2) : static_cast<std::int16_t>(-1), c.id);
    EXPECT_STREQ(name, c.out) << c.in;
  }
  gCurrentFileTypeRow = Row(5);
  char name[64] = "  Old House.bmp ";
  // Trims the spaces and replaces the known ".bmp" with the current row's extension.
  PrepareDialogFileName(name);
  EXPECT_STREQ(name, "Old House.kvq");
  SetExtensionForType(name, FourCC("TPIC"));
  EXPECT_STREQ(name, "Old House.kvq.tga");  // only the type's own extension is replaced
  SetExtensionForType(name, FourCC("TPIC"));
  EXPECT_STREQ(name, "Old House.kvq.tga");
}

TEST_F(FileTypesTest, DialogFiltersListTheRowsOfTheMask) {
  SetFileDialogTypes(0, 1, 0, 1, 1);
  EXPECT_EQ(gFileDialogMask, kImageFileMask);
  EXPECT_EQ(gCurrentFileTypeRow, 0);
  EXPECT_STREQ(FileDialogFilterText(),
               "Automatic (*.bmp;*.tga)|*.bmp;*.tga|BMP (*.bmp)|*.bmp|Targa (*.tga)|*.tga|All Files (*.*)|*.*|");
  BuildFileDialogFilter(kOpenDocumentMask, 0);
  // One row: named by its extension.
  EXPECT_STREQ(FileDialogFilterText(), "kvq (*.kvq)|*.kvq|All Files (*.*)|*.*|");
  // Mask 0 with a row offers that row alone, under the name it has in the full list.
  BuildFileDialogFilter(0, Row(19));
  EXPECT_STREQ(FileDialogFilterText(), "BMP (*.bmp)|*.bmp|All Files (*.*)|*.*|");
  SetFileDialogTypes(-2, 0x10, 0, 7, 5);
  EXPECT_EQ(gFileDialogMask, 0x4000);
  EXPECT_EQ(GetRowId(gCurrentFileTypeRow), 5);
}

}  // namespace
