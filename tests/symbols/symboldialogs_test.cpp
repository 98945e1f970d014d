// The symbol dialogs with previews, run in the started program with scripted item
// hits: instance parameters (5083, 5084 through Edit Simultaneously) and the
// definition options (5079).
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "input/picklist.h"
#include "model/layers.h"
#include "model/undo.h"
#include "symbols/instancedialog.h"
#include "symbols/instancesettings.h"
#include "symbols/previewdraw.h"
#include "symbols/symboltools.h"
#include "tests/options/options_fixture.h"
#include "tests/symbols/symbols_fixture.h"
#include "ui/colors.h"
#include "ui/units.h"
#include "views/planes.h"

namespace optionstest {
namespace {

constexpr double kDialogsPi = 3.14159265358979323846;

// The library helpers of the symbol tests, on the started program's project.
class SymbolDialogLibraries : public symboltest::SymbolLibraryTest {
 public:
  void TestBody() override {}
  using symboltest::SymbolLibraryTest::AddInstance;
  using symboltest::SymbolLibraryTest::NewLibrary;
  using symboltest::SymbolLibraryTest::ScratchCube;
  using symboltest::SymbolLibraryTest::WriteLevel;
  void UseFolder(const std::string& path, std::int16_t folder) {
    folderPath_ = path;
    folder_ = folder;
  }
};

class SymbolPreviewDialogs : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    char pattern[] = "/tmp/kelvq-symbolpreviews-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::int16_t number = 0;
    ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder_) + "\\").c_str(), &number), noErr);
    libs_.UseFolder(folder_, number);
    gInstanceScaleLock = 1;
    gInstanceRelativeToPlane = 1;
    gEditSimultaneously = 0;
    gEditMixedMask = 0;
    depth_ = gDesktopScreenDepth;
  }
  void TearDown() override {
    gDesktopScreenDepth = depth_;
    gEditObject = -1;
    ClearPickList(2, window().pickList, 0);
    CloseAllSymbolLibraries(2, -1);
    OptionsTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // "Lib" with "Cube" at levels 1 and 2 and "Other" at level 1.
  std::int16_t BuildLibrary(const char* name = "Lib") {
    const std::int16_t lib = libs_.NewLibrary(name);
    libs_.ScratchCube();
    const std::int16_t cube = libs_.WriteLevel(lib, -1, 0, "Cube");
    libs_.ScratchCube({0, 0, 1});
    libs_.WriteLevel(lib, cube, 1, "Cube");
    libs_.ScratchCube({2, 0, 0});
    const std::int16_t other = libs_.WriteLevel(lib, -1, 0, "Other");
    OpenLibrary(2, lib)->currentDefinition = other;
    return lib;
  }

  std::int32_t Instance(const char* library, const char* name, ModelPoint offset = {0, 0, 0}) {
    std::int16_t ref = -1;
    EXPECT_EQ(FindOrAddSymbolReference(2, library, name, &ref), 0);
    const std::int32_t i = libs_.AddInstance(2, ref, 0);
    ObjectRecord& o = window().project.objects[i];
    o.symbol->offset = offset;
    o.symbol->boxMaximum = {1, 1, 1};
    o.layer = window().layers->activeLayer;
    return i;
  }

  static SymbolInstanceRecord& Record(std::int32_t i) { return *window().project.objects[i].symbol; }

  static std::string DefinitionOf(std::int32_t i) {
    const SymbolReferenceTable* refs = ReferenceTableOf(2);
    return refs->entries[Record(i).reference].definitionName;
  }
  static std::string LibraryOf(std::int32_t i) {
    const SymbolReferenceTable* refs = ReferenceTableOf(2);
    return refs->entries[Record(i).reference].libraryName;
  }

  static Step Choose(std::int16_t slot, std::int16_t item) {
    return Do(5083, [slot, item](win32::HWND d) { ChooseInstancePopupItem(d, slot, item); });
  }

  SymbolDialogLibraries libs_;
  std::string folder_;
  std::int16_t depth_ = 32;
};

TEST_F(SymbolPreviewDialogs, ScaleLockDetailLevelZeroRefusedAndCancelRestores) {
  BuildLibrary();
  const std::int32_t i = Instance("Lib", "Cube", {1, 2, 3});
  const SymbolInstanceRecord before = Record(i);
  gEditObject = i;
  // Cancel: the level, the scale and the preview's changes all go back.
  Run(5083, Steps({{Choose(1, 2), Do(5083,
                                     [i](win32::HWND) {
                                       EXPECT_EQ(Record(i).flags & kInstanceLevelMask, 1);
                                     })},
                   Fill(5083, 10, "2"),
                   {Click(5083, 4), Do(5083,
                                       [i](win32::HWND d) {
                                         EXPECT_EQ(Text(d, 11), "2");
                                         EXPECT_EQ(Text(d, 12), "2");
                                         EXPECT_EQ(Record(i).scale.y, 2);
                                         EXPECT_EQ(Record(i).scale.z, 2);
                                       })},
                   Fill(5083, 11, "0"),
                   {Click(5083, 5), Do(5083, [](win32::HWND d) { EXPECT_TRUE(Focused(d, 11)); }), Cancel(5083)}}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Invalid Value. Scale Factor Can not Be Equal To Zero.");
  EXPECT_EQ(std::memcmp(&Record(i), &before, sizeof before), 0);
  EXPECT_EQ(*window().project.lastObject, i) << "no object was left behind";

  // OK keeps them.
  EXPECT_EQ(Run(5083, Steps({{Choose(1, 2)}, Fill(5083, 10, "2"), {Ok(5083)}})), 1);
  EXPECT_EQ(Record(i).flags & kInstanceLevelMask, 1);
  EXPECT_EQ(Record(i).scale.x, 2);
  EXPECT_EQ(Record(i).scale.z, 2);
  EXPECT_EQ(Record(i).offset.z, 3);
}

TEST_F(SymbolPreviewDialogs, RelativeToThePlaneShowsPlaneTermsAndStoresWorldTerms) {
  BuildLibrary();
  const std::int32_t i = Instance("Lib", "Cube", {1, 2, 3});
  gEditObject = i;
  window().activePlane = 1;  // the YZ plane
  const ReferencePlane* plane = WindowReferencePlane(2, 1);
  ModelPoint shown{1, 2, 3};
  WorldToPlane(plane, &shown, false);
  EXPECT_EQ(Run(5083, Steps({{Do(5083,
                                 [&](win32::HWND d) {
                                   char x[kUnitTextSize];
                                   FormatLength(shown.x, x, 0);
                                   EXPECT_EQ(Text(d, 4), x);
                                 })},
                             Fill(5083, 4, "7\""),
                             Fill(5083, 9, "90"),
                             {Ok(5083)}})),
            1);
  ModelPoint expected{7, shown.y, shown.z};
  PlaneToWorld(plane, &expected);
  EXPECT_NEAR(Record(i).offset.x, expected.x, 1e-9);
  EXPECT_NEAR(Record(i).offset.y, expected.y, 1e-9);
  EXPECT_NEAR(Record(i).offset.z, expected.z, 1e-9);
  // 90 about the plane's normal (world x) is not 90 about world z.
  EXPECT_GT(std::fabs(Record(i).rotation.z - kDialogsPi / 2) + std::fabs(Record(i).rotation.x), 1e-3);
  // Shown again in the plane's frame it reads 90; without the frame it reads the world angles.
  Run(5083, {Do(5083, [](win32::HWND d) { EXPECT_EQ(Text(d, 9), "90\xB0"); }), Click(5083, 30),
             Do(5083, [](win32::HWND d) { EXPECT_NE(Text(d, 9), "90\xB0"); }), Cancel(5083)});
  EXPECT_EQ(gInstanceRelativeToPlane, 1) << "Cancel restores the check box";
}

TEST_F(SymbolPreviewDialogs, ANewLibraryKeepsASameNamedDefinitionElseTakesItsCurrentOne) {
  BuildLibrary("A");
  const std::int16_t b = libs_.NewLibrary("B");
  libs_.ScratchCube();
  libs_.WriteLevel(b, -1, 0, "Zed");
  const std::int16_t cube = libs_.WriteLevel(b, -1, 0, "Cube");
  const std::int16_t zed = 0;
  OpenLibrary(2, b)->currentDefinition = zed;
  const std::int32_t i = Instance("A", "Cube");
  const std::int32_t j = Instance("A", "Other");
  (void)cube;
  gEditObject = i;
  // Libraries in name order: A is item 1, B item 2.
  EXPECT_EQ(Run(5083, {Choose(2, 2), Ok(5083)}), 1);
  EXPECT_EQ(LibraryOf(i), "B");
  EXPECT_EQ(DefinitionOf(i), "Cube");
  gEditObject = j;
  EXPECT_EQ(Run(5083, {Choose(2, 2), Ok(5083)}), 1);
  EXPECT_EQ(LibraryOf(j), "B");
  EXPECT_EQ(DefinitionOf(j), "Zed");
}

TEST_F(SymbolPreviewDialogs, DecliningTheColourAndLayerWarningsFallsBack) {
  // A level on a layer the project does not have.
  const std::int16_t lib = libs_.NewLibrary("Lib");
  libs_.ScratchCube();
  LayerList* scratch = gWindowRecords[kScratchProjectSlot].layers;
  gWindowRecords[kScratchProjectSlot].project.objects[0].layer = AddLayer(scratch, 0, "Parts", 5);
  OpenLibrary(2, lib)->currentDefinition = libs_.WriteLevel(lib, -1, 0, "Cube");
  const std::int32_t i = Instance("Lib", "Cube");
  gEditObject = i;
  gDesktopScreenDepth = 8;
  ASSERT_LT(FindLayerByName(window().layers, "Parts"), 0);
  // A definition colour the project's table has no exact match for.
  SymbolDefinition* d = nullptr;
  ASSERT_EQ(GetInstanceDefinition(2, &Record(i), 1, &d, 0), 0);
  ASSERT_GT(d->levels[0].colorCount, 0);
  d->levels[0].colors[0] = SymbolColor{1, 2, 3};
  EXPECT_EQ(Run(5083, {Choose(0, 3), Choose(4, 2), Ok(5083), Cancel(2001), Cancel(2001)}), 1);
  EXPECT_EQ((Record(i).flags & kInstanceColorMask) >> 8, 1);
  EXPECT_EQ(Record(i).flags & kInstanceDefinitionLayers, 0);
  EXPECT_LT(FindLayerByName(window().layers, "Parts"), 0) << "no layer came in";
  // Accepted, both stand.
  EXPECT_EQ(Run(5083, {Choose(0, 3), Choose(4, 2), Ok(5083), Ok(2001), Ok(2001)}), 1);
  EXPECT_EQ((Record(i).flags & kInstanceColorMask) >> 8, 2);
  EXPECT_NE(Record(i).flags & kInstanceDefinitionLayers, 0);
}

TEST_F(SymbolPreviewDialogs, EditSimultaneouslyKeepsMixedFieldsAndUndoesAtOnce) {
  BuildLibrary();
  const std::int32_t a = Instance("Lib", "Cube", {1, 0, 0});
  const std::int32_t b = Instance("Lib", "Cube", {2, 0, 0});
  const std::int32_t c = Instance("Lib", "Cube", {3, 0, 0});
  for (std::int32_t o : {a, b, c}) {
    std::int16_t at = -1;
    AddToPickList(2, window().pickList, 0, 0, 0, 0, kPickObject, o, -1, &at);
  }
  const std::int32_t last = *window().project.lastObject;
  RunWith([] { EditInstancesSimultaneously(2, 0, 0); },
          Steps({{Do(5084,
                     [](win32::HWND d) {
                       EXPECT_EQ(Text(d, 4), "***");
                       char zero[kUnitTextSize];
                       FormatLength(0, zero, 0);
                       EXPECT_EQ(Text(d, 5), zero);
                     })},
                 {Click(5084, 6), {5084, [](win32::HWND d) {
                                     win32::SendDlgItemMessageA(d, 6, win32::EM_SETSEL, 0, -1);
                                     host::headless::Type("5\"");
                                   }}},
                 {Ok(5084)}}));
  EXPECT_EQ(Record(a).offset.x, 1);
  EXPECT_EQ(Record(b).offset.x, 2);
  EXPECT_EQ(Record(c).offset.x, 3);
  for (std::int32_t o : {a, b, c}) EXPECT_EQ(Record(o).offset.z, 5) << o;
  EXPECT_EQ(*window().project.lastObject, last) << "the temporary object is gone";
  // One compound step covers the three.
  WindowRecord& w = window();
  EXPECT_EQ(UndoLastStep(2, w.journal, w.journalEnd, w.journalNewest, 0), 1);
  for (std::int32_t o : {a, b, c}) EXPECT_EQ(Record(o).offset.z, 0) << o;
}

TEST_F(SymbolPreviewDialogs, DefinitionOptionsRadiosAndCancel) {
  gDefinitionOriginMode = 0;
  Run(5079, {Click(5079, 6), Ok(5079)});
  EXPECT_EQ(gDefinitionOriginMode, 2);
  Run(5079, {Click(5079, 7), Cancel(5079)});
  EXPECT_EQ(gDefinitionOriginMode, 2);
  Run(5079, {Click(5079, 10), Cancel(5086), Click(5079, 4), Ok(5079)});
  EXPECT_EQ(gDefinitionOriginMode, 0);
}

}  // namespace
}  // namespace optionstest
