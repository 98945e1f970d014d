// Material library files: written, read and written again byte for byte, the header
// of an empty category, unit scaling, an older big-endian file, refusals that leave
// the loaded category alone, a failed write that leaves the old file whole, damaged
// files, and the category table of a folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/blocks.h"
#include "base/byteorder.h"
#include "base/errors.h"
#include "base/units.h"
#include "materials/shaderfamily.h"
#include "materials/stylecolors.h"
#include "tools/materials/stylepreviews.h"
#include "materials/styles.h"
#include "materials_fixture.h"
#include "platform/host/headless.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "model/shadertable.h"
#include "render/kernelstart.h"
#include "testpaths.h"
#include "tests/mutation.h"
#include "toolbox/files.h"
#include "tools/materials/materialfiles.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives each test a fresh temporary folder and makes it the materials folder, so the file names
// the tests pass resolve there and not in a real installation. Base setup has to run first because
// it starts the working-directory table in which the folder is then numbered; teardown goes the
// other way and removes the folder before the base shuts that table down.
class MaterialFilesTest : public MaterialsTest {
 protected:
  void SetUp() override {
    MaterialsTest::SetUp();
    char pattern[] = "/tmp/kelvq-materials-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder_) + "\\").c_str(), &gMaterialsFolder), noErr);
    ClearMaterialCategories();
  }
  void TearDown() override {
    ClearMaterialCategories();
    gMaterialsFolder = -1;
    std::error_code error;
    fs::remove_all(folder_, error);
    MaterialsTest::TearDown();
  }
  // Hands back the same static category on each call, with an empty list. A second call resets the
  // list without disposing it, so a test disposes its materials before it ends. The name is copied
  // unbounded and has to fit fileName with its terminator.
  MaterialCategory* Category(const char* name) {
    static MaterialCategory c;
    c.flags = 0;
    std::memset(c.fileName, 0, sizeof c.fileName);
    std::strcpy(c.fileName, name);
    InitNamedList(&c.materials, kSurfaceStyleItemSize, nullptr);
    InstallSurfaceStyleCallbacks(&c.materials);
    return &c;
  }
  // Seeds run from 100 for each call, so a second call on the same list repeats the bodies of the
  // first and only the headers differ. A failed ASSERT leaves this helper, not the test that
  // called it.
  static void AddMaterials(NamedList* list, int n) {
    for (int i = 0; i < n; ++i) {
      const std::int16_t k = AddSurfaceStyle(nullptr, list);
      ASSERT_GE(k, 0);
      FillStyle(StyleAt(list, k), static_cast<std::uint32_t>(100 + i), 3);
    }
  }
  // A file that cannot be opened comes back as an empty vector, which is why callers also check
  // the size or compare against known bytes.
  Bytes FileBytes(const char* name) const {
    std::ifstream in(fs::path(folder_) / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Replaces the whole file. The name may contain a subfolder, which has to exist already.
  void Write(const char* name, const Bytes& b) const {
    std::ofstream out(fs::path(folder_) / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::string folder_;
};

TEST_F(MaterialFilesTest, WrittenReadAndWrittenAgainByteForByte) {
  MaterialCategory* c = Category("Woods.qmt");
  AddMaterials(&c->materials, 4);
  // Item 2 goes ahead of the first item in the link order while its index stays 2, so a writer
  // that saved items by index alone would lose this order.
  RelinkNamedItem(&c->materials, 2, c->materials.firstItem, kRelinkUnlinkFirst | kRelinkBefore);  // a user order of its own
  c->materials.currentItem = 3;
  ASSERT_EQ(WriteMaterialFile(c), 0);
  const Bytes first = FileBytes("Woods.qmt");
  ASSERT_GT(first.size(), 20u);
  // The version is stored high byte first, so 73 sits in the fourth byte.
  EXPECT_EQ(first[3], 73);
  EXPECT_EQ(first[12], 1);
  // The list is emptied first so that the counts and links checked below can only have come from
  // the file.
  DisposeNamedList(&c->materials);
  ASSERT_EQ(ReadMaterialFile(c), 0);
  EXPECT_EQ(c->materials.lastIndex, 3);
  EXPECT_EQ(c->materials.firstItem, 2);
  EXPECT_EQ(c->materials.currentItem, 3);
  ASSERT_EQ(WriteMaterialFile(c), 0);
  EXPECT_EQ(FileBytes("Woods.qmt"), first);
  // The writer goes through a .tmp file beside the target, and a finished write must not leave it
  // behind.
  EXPECT_FALSE(fs::exists(fs::path(folder_) / "Woods.qmt.tmp"));
  DisposeNamedList(&c->materials);
}

TEST_F(MaterialFilesTest, AnEmptyCategoryWritesItsHeader) {
  MaterialCategory* c = Category("Empty.qmt");
  // The window's unit type goes into the header; 0 makes those bytes match the expected zeros
  // below.
  W().unitFormat->unitType = 0;
  ASSERT_EQ(WriteMaterialFile(c), 0);
  const Bytes b = FileBytes("Empty.qmt");
  ASSERT_EQ(b.size(), 20u);
  // Version 73 is big-endian and the rest is little-endian: four bytes of real format 2, two of
  // units 0, two of count 0, two flag bytes of 1, then first, last and current as 16-bit -1, since
  // there is no item to point at. That makes 4 + 4 + 2 + 2 + 2 + 6 = 20 bytes.
  const Bytes header = {0, 0, 0, 73, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(b, header);
}

TEST_F(MaterialFilesTest, EnglishSizesReadIntoAMetricWindowAreScaled) {
  MaterialCategory* c = Category("Units.qmt");
  AddMaterials(&c->materials, 1);
  StyleAt(&c->materials, 0)->textureSizeS = 10;
  W().unitFormat->unitType = 0;
  ASSERT_EQ(WriteMaterialFile(c), 0);
  // Only the window changes between writing and reading; the file still says English, and that
  // difference is what triggers the scaling.
  W().unitFormat->unitType = 1;
  ASSERT_EQ(ReadMaterialFile(c), 0);
  // 10 times 2.54000508 gives 25.4000508. The factor is not the rounded 2.54, and EXPECT_DOUBLE_EQ
  // would reject 25.4.
  EXPECT_DOUBLE_EQ(StyleAt(&c->materials, 0)->textureSizeS, 25.4000508);
  DisposeNamedList(&c->materials);
}

// A category of version 69 as the older program wrote it: big-endian, no flag bytes,
// style bodies with 16-bit previews.
Bytes Version69File() {
  Bytes f = {0, 0, 0, 69, 0, 0, 0, 2, 0, 0, 0, 1};  // real format 2, English, one material
  f.insert(f.end(), {0, 0, 0, 0, 0, 0});           // first, last, current
  // 40 bytes of name and flags, 8196 of previews and four layers of 134 bytes make 8772. All of it
  // starts at zero, so only the fields that the test checks need setting.
  Bytes body(40 + 2 * 4098 + 4 * 134, 0);
  body[0] = body[1] = body[2] = body[3] = 0xFF;
  // Nine characters without a terminator; the zeroed body supplies it.
  std::memcpy(&body[4], "Old Brass", 9);
  body[36] = 0, body[37] = 0, body[38] = 0x0A, body[39] = 0x02;  // flags 0xA02
  for (int c = 0; c < 4; ++c) {
    // Layers follow the previews 134 bytes apart. Component and kind are big-endian 16-bit fields,
    // so their low bytes are at 1 and 3. Only layer 1, the reflectance, gets kind 1, which shows
    // that the reader keeps the layers apart.
    std::uint8_t* l = &body[40 + 2 * 4098 + 134 * c];
    l[1] = static_cast<std::uint8_t>(c);
    l[3] = c == 1 ? 1 : 0;
  }
  // A block of one-byte elements, unpacked: header fields big-endian.
  const std::int32_t n = static_cast<std::int32_t>(body.size());
  // Appends the high byte first: 8772, which is 0x2244, becomes 00 00 22 44.
  auto be32 = [&](std::int32_t v) {
    f.push_back(static_cast<std::uint8_t>(v >> 24)), f.push_back(static_cast<std::uint8_t>(v >> 16));
    f.push_back(static_cast<std::uint8_t>(v >> 8)), f.push_back(static_cast<std::uint8_t>(v));
  };
  f.push_back(0), f.push_back(0);
  be32(1), be32(n), be32(n);
  f.insert(f.end(), body.begin(), body.end());
  // The three texture sizes S, T and solid follow the block. Copying each double out and pushing
  // bytes 7 down to 0 turns the host's little-endian order round, so 12.0 begins with 40 28.
  for (double v : {12.0, 24.0, 36.0}) {
    std::uint8_t b[8];
    std::memcpy(b, &v, 8);
    for (int k = 7; k >= 0; --k) f.push_back(b[k]);
  }
  return f;
}

TEST_F(MaterialFilesTest, AVersion69BigEndianFileReads) {
  Write("Old.qmt", Version69File());
  MaterialCategory* c = Category("Old.qmt");
  // The file is English too, so 24 and 36 come through unscaled.
  W().unitFormat->unitType = 0;
  ASSERT_EQ(ReadMaterialFile(c), 0);
  ASSERT_EQ(c->materials.lastIndex, 0);
  const SurfaceStyle* s = StyleAt(&c->materials, 0);
  EXPECT_STREQ(s->header.name, "Old Brass");
  EXPECT_EQ(s->flags, 0xA02u);
  EXPECT_EQ(s->reflectance.component, 1);
  EXPECT_EQ(s->reflectance.kind, 1);
  EXPECT_EQ(s->textureSizeT, 24);
  EXPECT_EQ(s->solidTextureSize, 36);
  DisposeNamedList(&c->materials);
}

TEST_F(MaterialFilesTest, RefusedFilesLeaveTheLoadedCategoryAlone) {
  MaterialCategory* c = Category("Good.qmt");
  AddMaterials(&c->materials, 2);
  ASSERT_EQ(WriteMaterialFile(c), 0);
  const Bytes good = FileBytes("Good.qmt");
  Bytes negative = good;
  // Both bytes are 0xFF, so the count reads as -1 in either byte order.
  negative[10] = negative[11] = 0xFF;  // count -1
  Bytes later = good;
  // Raises the version from 73 to 80, newer than the one the program writes.
  later[3] = 80;
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  // Each damaged copy goes under the loaded category's own file name. The two materials in memory
  // have to survive all three refusals, so the checks repeat in each pass.
  for (const Bytes* damaged : {&negative, &later, &truncated}) {
    Write("Good.qmt", *damaged);
    EXPECT_NE(ReadMaterialFile(c), 0);
    ASSERT_EQ(c->materials.lastIndex, 1);
    EXPECT_STREQ(StyleAt(&c->materials, 0)->header.name, "Style 1");
  }
  // A write that fails leaves the old file as it was.
  Write("Good.qmt", good);
  // A directory occupying the temporary name stops the writer from creating its file there.
  fs::create_directory(fs::path(folder_) / "Good.qmt.tmp");
  // A third material makes the list in memory differ from the file, so unchanged bytes afterwards
  // prove that nothing was written over it.
  AddMaterials(&c->materials, 1);
  EXPECT_NE(WriteMaterialFile(c), 0);
  EXPECT_EQ(FileBytes("Good.qmt"), good);
  DisposeNamedList(&c->materials);
}

TEST_F(MaterialFilesTest, ACountBeyondWhatTheFileHoldsIsRefusedBeforeTheListGrows) {
  MaterialCategory* c = Category("Count.qmt");
  AddMaterials(&c->materials, 1);
  ASSERT_EQ(WriteMaterialFile(c), 0);
  const Bytes one = FileBytes("Count.qmt");
  // The header alone (14 bytes) claiming 30000 materials, and the written file claiming
  // 3000 and 2 where it holds 1.
  auto claiming = [](Bytes b, std::int16_t count) {
    // Works on its own copy and stores the count low byte first: 3000 is 0x0BB8, so byte 10
    // becomes B8 and byte 11 becomes 0B.
    b[10] = static_cast<std::uint8_t>(count), b[11] = static_cast<std::uint8_t>(count >> 8);
    return b;
  };
  // Fourteen bytes end just before the first, last and current links, so nothing at all backs the
  // claimed 30000.
  const Bytes header = claiming(Bytes(one.begin(), one.begin() + 14), 30000);
  for (const Bytes& damaged : {header, claiming(one, 3000)}) {
    Write("Count.qmt", damaged);
    RecordedAlerts().clear();
    // With 16 MiB to allocate from, a reader that grew the list to the claimed count first would
    // run out of memory and raise a different alert. The single alert expected below tells the two
    // apart.
    win32::SetGlobalAllocLimitForTesting(16 << 20);
    const std::int16_t err = ReadMaterialFile(c);
    // Lifted right after the read, before an ASSERT can leave the test with the limit in force.
    win32::SetGlobalAllocLimitForTesting(0);
    EXPECT_EQ(err, kDamagedStyleCode);
    ASSERT_EQ(RecordedAlerts().size(), 1u) << "the read error, not a memory alert";
    EXPECT_EQ(c->materials.lastIndex, 0) << "the loaded category stays";
  }
  // The claim is only one material too many, so any refusal will do here and no particular code is
  // asked for.
  Write("Count.qmt", claiming(one, 2));
  EXPECT_NE(ReadMaterialFile(c), 0);
  EXPECT_EQ(c->materials.lastIndex, 0);
  DisposeNamedList(&c->materials);
}

// Damaged copies of a file the program wrote: each is read, into materials that write
// and read back again, or refused with a code, the category loaded before left whole.
TEST_F(MaterialFilesTest, DamagedFilesAreReadOrRefusedWithACode) {
  MaterialCategory* c = Category("Fuzz.qmt");
  AddMaterials(&c->materials, 3);
  ASSERT_EQ(WriteMaterialFile(c), 0);
  const Bytes clean = FileBytes("Fuzz.qmt");
  mutation::Mutator mutate(105, 40);  // the header and the first block's header
  int read = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Taken anew each round, because a damaged file that was accepted replaces the list. It may
    // have brought in fewer materials or none, in which case this is -1 and there is no first name
    // to compare.
    const std::int16_t before = c->materials.lastIndex;
    const std::string first = before >= 0 ? StyleAt(&c->materials, 0)->header.name : "";
    // Damage starts from the clean bytes each time and does not pile up, even though an accepted
    // round rewrites the file below.
    Write("Fuzz.qmt", mutate(clean));
    RecordedAlerts().clear();
    const std::int16_t err = ReadMaterialFile(c);
    if (err) {
      ++refused;
      ASSERT_EQ(c->materials.lastIndex, before);
      if (before >= 0) {
        ASSERT_EQ(first, StyleAt(&c->materials, 0)->header.name);
      }
      // The read error last (a damaged style may have been reported on the way).
      ASSERT_FALSE(RecordedAlerts().empty());
      ASSERT_EQ(RecordedAlerts().back().texts[0], "Unable to load materials file.");
      continue;
    }
    ++read;
    // An accepted list must lie within its allocated items, or the loop below would walk past
    // them.
    ASSERT_LT(c->materials.lastIndex, c->materials.capacity);
    for (std::int16_t k = 0; k <= c->materials.lastIndex; ++k)
      ASSERT_LE(std::strlen(StyleAt(&c->materials, k)->header.name), 31u);
    // Writing and reading back shows that accepted materials are sound enough to use, not merely
    // that the read returned 0. The count has to survive the trip.
    ASSERT_EQ(WriteMaterialFile(c), 0);
    const std::int16_t count = c->materials.lastIndex;
    ASSERT_EQ(ReadMaterialFile(c), 0);
    ASSERT_EQ(c->materials.lastIndex, count);
  }
  // Both outcomes have to turn up more than 20 times in 300 rounds; otherwise one branch above
  // would hardly be tested.
  EXPECT_GT(read, 20);
  EXPECT_GT(refused, 20);
  DisposeNamedList(&c->materials);
}

// Five files go in and three come out: the .txt file and the name too long for an entry are passed
// over, while .QMT counts in either case. One zero byte per file is enough, as listing does not
// read the contents.
TEST_F(MaterialFilesTest, CategoriesAreListedSortedByName) {
  for (const char* name : {"Stone.qmt", "Glass.QMT", "notes.txt", "Metals.qmt",
                           "A name far too long for the entry.qmt"})
    Write(name, {0});
  // The fixture has already set the materials folder, so this call goes straight to listing.
  ASSERT_EQ(FindMaterialsFolder(0), 0);
  ASSERT_EQ(gMaterialCategoryLast, 2);
  EXPECT_STREQ(gMaterialCategories[0].fileName, "Glass.QMT");
  EXPECT_STREQ(gMaterialCategories[1].fileName, "Metals.qmt");
  EXPECT_STREQ(gMaterialCategories[2].fileName, "Stone.qmt");
}

// A missing folder is announced, then located through the folder chooser; a cancelled
// search returns its code and leaves the start folder standing, so it is asked once.
TEST_F(MaterialFilesTest, AMissingFolderIsLocatedOnce) {
  const fs::path app = fs::path(folder_) / "app", located = fs::path(folder_) / "mats";
  fs::create_directories(app);
  fs::create_directories(located);
  Write("mats/Metals.qmt", {0});
  std::int16_t appFolder = 0, locatedFolder = 0;
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(app.string()) + "\\").c_str(), &appFolder), noErr);
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(located.string()) + "\\").c_str(), &locatedFolder), noErr);
  // The first case types a file that does not exist, since only the folder part of the path
  // matters to the result. The second cancels, which returns -43 and settles on the start folder
  // with no categories.
  const struct {
    std::string typed;  // empty: Cancel
    std::int16_t result, folder, categories;
  } cases[] = {{win32::WindowsPath(located.string()) + "\\x.y", 0, locatedFolder, 1}, {"", -43, appFolder, 0}};
  for (const auto& c : cases) {
    // Marks the folder as not yet found, so that each case starts the search over.
    gMaterialsFolder = -1;
    RecordedAlerts().clear();
    // Runs while the dialog waits for input. It reports false until the active window has the file
    // name field, then answers that dialog once; the done flag keeps later idle calls from
    // answering again.
    host::headless::SetIdleHandler([&c, done = false]() mutable {
      win32::HWND dialog = win32::GetActiveWindow();
      if (done || !dialog || !win32::GetDlgItem(dialog, win32::edt1)) return false;
      done = true;
      if (c.typed.empty()) {
        // Posted and not sent, so the dialog handles the command from its own message loop after
        // this handler has returned.
        win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDCANCEL, 0);
      } else {
        win32::SetDlgItemTextA(dialog, win32::edt1, c.typed.c_str());
        win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDOK, 0);
      }
      return true;
    });
    EXPECT_EQ(FindMaterialsFolder(appFolder), c.result) << c.typed;
    // The handler holds a reference to this pass's case and has to go before the loop moves on.
    host::headless::SetIdleHandler(nullptr);
    ASSERT_EQ(RecordedAlerts().size(), 1u) << c.typed;
    EXPECT_EQ(RecordedAlerts()[0].id, 172);
    EXPECT_NE(RecordedAlerts()[0].texts[0].find("Containing The Predefined Materials Files. Please Locate A Materials File."),
              std::string::npos);
    EXPECT_EQ(gMaterialsFolder, c.folder) << c.typed;
    // Later calls list the folder that stands without asking again.
    RecordedAlerts().clear();
    EXPECT_EQ(FindMaterialsFolder(appFolder), 0) << c.typed;
    EXPECT_TRUE(RecordedAlerts().empty()) << c.typed;
    // The last index is -1 when nothing is listed, so adding one gives the count: 1 for the
    // located folder, 0 after the cancel.
    EXPECT_EQ(gMaterialCategoryLast + 1, c.categories) << c.typed;
  }
}

// A materials folder found once and listed no more (its path now too long to list under):
// the listing's own code comes back, with the missing-folder report.
TEST_F(MaterialFilesTest, AFolderThatCannotBeListedAnswersTheListingsCode) {
  // "*.*" after the folder's path and its separator passes the limit by one.
  const std::size_t want = kFullPathLimit - 3;
  std::string deep = folder_;
  // Lengthens the path by 31 characters at a time until 41 or fewer are missing, then adds exactly
  // the rest. With 50 missing it adds a separator and 30 letters, then a separator and 18.
  // Stepping only above 41 leaves at least 11 for the last part, so a step cannot end in an empty
  // folder name.
  while (win32::WindowsPath(deep).size() < want) {
    const std::size_t left = want - win32::WindowsPath(deep).size();
    deep += "/" + std::string(left > 41 ? 30 : left - 1, 'd');
  }
  fs::create_directories(deep);
  const std::string path = win32::WindowsPath(deep) + "\\";
  ASSERT_EQ(path.size() + 3, static_cast<std::size_t>(kFullPathLimit) + 1) << path;
  std::int16_t number = 0;
  // The folder's own path is still within the limit and gets its number; only the search pattern
  // added for listing goes over.
  ASSERT_EQ(GetWorkingDirNumber(path.c_str(), &number), noErr);
  gMaterialsFolder = number;
  RecordedErrors().clear();
  EXPECT_EQ(FindMaterialsFolder(0), bdNamErr);
  EXPECT_EQ(RecordedErrors().size(), 1u) << "the folder is reported missing";
  EXPECT_EQ(gMaterialCategoryLast, -1);
}

// The predefined materials shipped beside the program, as the build made them from
// their text sources: the program reads each category; every material has the names,
// shaders and parameters its source gives, each shader named as the program's table
// names its kind, its parameters in the table's order, and every parameter with a
// slider inside that slider's range.
TEST_F(MaterialFilesTest, ShippedCategoriesHoldTheirSourcesWithinTheSliders) {
  struct Parameter {
    std::string name;
    std::vector<float> values;
  };
  struct SourceLayer {
    // Stays at -1 when the source line names an unknown component, which the check on l.component
    // further down catches.
    std::int16_t component = -1, kind = -1;
    std::string shader;
    std::vector<Parameter> parameters;
  };
  struct SourceMaterial {
    std::string name;
    std::vector<SourceLayer> layers;
  };
  // Blank text works too: the first erase removes everything, and the second search then gives
  // npos, which plus one wraps to 0.
  auto trim = [](std::string t) {
    t.erase(0, t.find_first_not_of(" \t\r"));
    t.erase(t.find_last_not_of(" \t\r") + 1);
    return t;
  };
  const fs::path sources = fs::path(KELVQ_SOURCE_DIR) / "resources" / "materials";
  // The two escapes are the UTF-8 bytes of a middle dot. A hex escape runs on as long as hex
  // digits follow, and Q ends it.
  const fs::path shipped = fs::path(kelvq_testpaths::BuildDir()) / "support" / "kelv\xC2\xB7Q Materials";
  int categories = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(sources)) {
    if (e.path().extension() != ".txt") continue;
    SCOPED_TRACE(e.path().filename().string());
    ++categories;
    std::vector<SourceMaterial> source;
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);) {
      const std::string t = trim(line);
      if (t.empty() || t[0] == '#') continue;
      // rfind with position 0 is a starts-with test. Material and layer lines are recognised
      // before the search for an equals sign, so a name containing one is not taken for a
      // parameter.
      if (t.rfind("material ", 0) == 0) {
        source.push_back({trim(t.substr(9)), {}});
      } else if (t.rfind("layer ", 0) == 0) {
        // The position of a word here is its component number, and the layers array used for the
        // comparison keeps the same order.
        static const char* const kComponents[4] = {"colour", "reflectance", "transparency", "displacement"};
        std::istringstream words(t.substr(6));
        std::string component;
        SourceLayer l;
        words >> component >> l.kind;
        for (std::int16_t c = 0; c < 4; ++c)
          if (component == kComponents[c]) l.component = c;
        // What is left of the line is the shader's name, which may contain spaces; reading it with
        // >> would stop at the first word.
        std::getline(words, l.shader);
        l.shader = trim(l.shader);
        ASSERT_FALSE(source.empty());
        source.back().layers.push_back(l);
      } else if (t.find('=') != std::string::npos) {
        Parameter p{trim(t.substr(0, t.find('='))), {}};
        std::istringstream values(t.substr(t.find('=') + 1));
        // Stops at the first text that is not a number. A value lost that way shows up later, when
        // the sizes are compared.
        for (float v = 0; values >> v;) p.values.push_back(v);
        ASSERT_FALSE(source.empty() || source.back().layers.empty()) << t;
        source.back().layers.back().parameters.push_back(p);
      }
    }
    const fs::path file = shipped / (e.path().stem().string() + ".qmt");
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    ASSERT_NE(stream, nullptr) << file;
    NamedList read{};
    InitNamedList(&read, kSurfaceStyleItemSize, nullptr);
    InstallSurfaceStyleCallbacks(&read);
    std::int16_t units = -1;
    const std::int16_t err = ReadMaterialStream(stream, &read, &units);
    // Closed before the first check on the result, so a failing ASSERT does not leave the file
    // open.
    std::fclose(stream);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(CountNamedItems(&read), static_cast<std::int16_t>(source.size()));
    for (std::int16_t position = 0; position < CountNamedItems(&read); ++position) {
      // Position follows the link order, which can differ from the item index, so it is translated
      // before the style is fetched.
      const SurfaceStyle* style = StyleAt(&read, NamedItemAtPosition(&read, position));
      const SourceMaterial& m = source[static_cast<std::size_t>(position)];
      SCOPED_TRACE(m.name);
      EXPECT_EQ(std::string(style->header.name), m.name) << "in the source's order";
      ASSERT_EQ(m.layers.size(), 4u);
      const ShaderLayer* layers[4] = {&style->colour, &style->reflectance, &style->transparency, &style->displacement};
      for (const SourceLayer& l : m.layers) {
        SCOPED_TRACE(l.shader);
        ASSERT_GE(l.component, 0);
        const ShaderLayer& stored = *layers[l.component];
        EXPECT_EQ(stored.kind, l.kind);
        const char* name = ShaderKindName(l.component, l.kind);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::string(name), l.shader) << "the source names the kind's shader";
        std::int16_t version = -1;
        GetShaderParameterVersion(l.component, l.kind, &version);
        EXPECT_EQ(stored.version, version);
        ShaderTableEntry* entry = nullptr;
        ASSERT_GE(GetShaderEntry(l.component, l.kind, &entry), 0);
        ASSERT_EQ(static_cast<std::size_t>(entry->count), l.parameters.size()) << "every parameter, in order";
        const ShaderFamilyMember* member = FindShaderFamilyMember(entry->dialogId);
        // Parameters lie one after another in the table's order, and this is the byte where the
        // current one starts. After a three-float parameter of 12 bytes the next begins at 12.
        std::int32_t offset = 0;
        for (std::int16_t i = 0; i < entry->count; ++i) {
          const Parameter& p = l.parameters[static_cast<std::size_t>(i)];
          EXPECT_EQ(p.name, std::string(gShaderParameterNames[entry->nameIndex[i]]));
          // Each value is a 4-byte float, so three values must match a table size of 12. This also
          // keeps the comparison below inside the parameter.
          ASSERT_EQ(static_cast<std::int32_t>(p.values.size() * 4), entry->sizes[i]) << p.name;
          for (std::size_t k = 0; k < p.values.size(); ++k) {
            float v = 0;
            std::memcpy(&v, stored.parameters + offset + 4 * k, sizeof v);
            EXPECT_FLOAT_EQ(v, p.values[k]) << p.name;
          }
          // A shader without a family member has no sliders to check, and the null test in the
          // condition skips the loop.
          for (int k = 0; member && k < ShaderFamilySliderCount(*member); ++k) {
            const ShaderFamilySlider& slider = member->sliders[k];
            if (slider.parameter != i) continue;
            // A slider shows the stored value divided by its factor: 0.5 with a factor of 0.01
            // would show as 50. Its limits are in shown units, so the division comes before the
            // comparison.
            const double shown = p.values[0] / slider.factor;
            EXPECT_GE(shown, slider.low) << p.name;
            EXPECT_LE(shown, slider.high) << p.name;
          }
          offset += entry->sizes[i];
        }
      }
    }
    DisposeNamedList(&read);
  }
  // An empty source folder would pass the loop without checking anything; this count prevents
  // that.
  EXPECT_GE(categories, 2) << "Metals and Glass";
}

}  // namespace
