// The symbol dialogs with previews, run in the started program with scripted item
// hits: instance parameters (5083, 5084 through Edit Simultaneously) and the
// definition options (5079).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/filerefs.h"
#include "base/progress.h"
#include "base/units.h"
#include "materials/stylecolors.h"
#include "materials/styles.h"
#include "model/colors.h"
#include "model/objectattributes.h"
#include "model/layers.h"
#include "model/picklist.h"
#include "model/snapsettings.h"
#include "model/undo.h"
#include "platform/host/headless.h"
#include "shell/mainoptions.h"
#include "shell/settingsfile.h"
#include "symbols/instancesettings.h"
#include "symbols/library/definitionwriter.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/libraryfiles.h"
#include "tests/options/options_fixture.h"
#include "tests/symbols/symbols_fixture.h"
#include "toolbox/controls.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/regions.h"
#include "toolbox/resources.h"
#include "ui/popups.h"
#include "toolbox/shapes.h"
#include "tools/options/querytool.h"
#include "tools/symbols/definitiondialog.h"
#include "tools/symbols/instancedialog.h"
#include "tools/symbols/librariesdialog.h"
#include "tools/symbols/overviewdialog.h"
#include "tools/symbols/previewdraw.h"
#include "tools/symbols/symbolspalette.h"
#include "tools/symbols/symboltools.h"
#include "ui/palettewindows.h"
#include "ui/stylepalettes.h"
#include "views/planes.h"
#include "views/previewpanes.h"
#include "tests/ui/held_still.h"

namespace optionstest {
namespace {

// The dialogs take rotations typed in degrees while the instance record holds radians, so a typed
// 90 is compared with half of this value.
constexpr double kDialogsPi = 3.14159265358979323846;


// The library helpers of the symbol tests, on the started program's project.
class SymbolDialogLibraries : public symboltest::SymbolLibraryTest {
 public:
  // The base is itself a test fixture with a pure virtual TestBody, so this empty body is what
  // lets the class be created as a plain member of another fixture. Google Test does not run such
  // a member: its SetUp is not called, and the folder has to be handed over through UseFolder
  // before a library is written.
  void TestBody() override {}
  using symboltest::SymbolLibraryTest::AddInstance;
  using symboltest::SymbolLibraryTest::NewLibrary;
  using symboltest::SymbolLibraryTest::ScratchCube;
  using symboltest::SymbolLibraryTest::WriteLevel;
  std::int16_t Folder() const { return folder_; }
  // Stands in for the set-up that does not run on a member object. Both forms of the folder must
  // name the same place: the path is the host's, the number is the working directory number that
  // the library calls take. Call it before NewLibrary or WriteLevel.
  void UseFolder(const std::string& path, std::int16_t folder) {
    folderPath_ = path;
    folder_ = folder;
  }
};

// Base of all the fixtures below. It gives each test a temporary folder for library files and puts
// the shared dialog globals into a known state. Tests then build libraries with libs_, place
// instances of their definitions in window 2's project, and run a dialog through scripted steps.
// The globals outlive a test, so a test that changes one not reset here has to put it back itself.
class SymbolPreviewDialogs : public OptionsTest {
 protected:
  // The base set-up comes first because the started program has to exist before a folder can be
  // registered with it. The ASSERTs stop the set-up when the folder or its number cannot be had,
  // since every library would otherwise go to the wrong place.
  void SetUp() override {
    OptionsTest::SetUp();
    // mkdtemp overwrites the six X characters with the name it chose, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/kelvq-symbolpreviews-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::int16_t number = 0;
    // The program's file calls work with Windows paths, so the host path is converted and closed
    // with a backslash before it is registered. The number that comes back is what NewLibrary,
    // LoadSymbolLibrary and the file references of these tests use for the folder.
    ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder_) + "\\").c_str(), &number), noErr);
    libs_.UseFolder(folder_, number);
    // These globals carry over from one dialog to the next and so from one test to the next. With
    // the lock on, a scale typed for one axis goes to all three. With the plane setting on,
    // offsets and angles are shown in the active plane's terms. The mixed mask starts empty, and
    // simultaneous editing is off.
    gInstanceScaleLock = 1;
    gInstanceRelativeToPlane = 1;
    gEditSimultaneously = 0;
    gEditMixedMask = 0;
    // Tests set the depth to 8 or 32 to choose whether the colour warning comes up, and TearDown
    // gives this value back.
    depth_ = gDesktopScreenDepth;
  }
  // The order matters: the edited object and the pick list are dropped and the libraries closed
  // while the program's window still exists, then the base tears down, and the folder goes last,
  // when no library is open on its files. The error code keeps a failed removal from throwing out
  // of the tear-down.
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
    // Passing -1 as the definition makes WriteLevel start a new definition, while passing an
    // existing index adds to that one. The level is counted from 0, so index 1 is what users see
    // as level 2. "Other" is left as the current definition, and tests that work on "Cube" have to
    // select it themselves or go through an instance of it.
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

  // Makes an instance by name. The reference is found or added first, because the instance stores
  // just an index into the reference table. The name need not exist in any open library: that is
  // how the tests below get an instance of the missing "Lost". The unit box and the active layer
  // are set by hand here, since no placing tool runs.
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

  // Returns the live record and not a copy. A test that wants the state from before a dialog has
  // to copy the record first, because the dialogs change it while they are open.
  static SymbolInstanceRecord& Record(std::int32_t i) { return *window().project.objects[i].symbol; }

  // Goes through the reference table because the instance holds no name of its own. The entry
  // keeps its name even when the definition cannot be found, in which case its definitionIndex is
  // -1, so this works for missing definitions too.
  static std::string DefinitionOf(std::int32_t i) {
    const SymbolReferenceTable* refs = ReferenceTableOf(2);
    return refs->entries[Record(i).reference].definitionName;
  }
  static std::string LibraryOf(std::int32_t i) {
    const SymbolReferenceTable* refs = ReferenceTableOf(2);
    return refs->entries[Record(i).reference].libraryName;
  }

  // Builds a step that picks a pop-up item in dialog 5083. The slots used below are 0 for colours,
  // 1 for detail level, 2 for library, 3 for definition and 4 for layers. Items count from 1 while
  // the stored values count from 0, so Choose(1, 2) stores level value 1 and Choose(0, 3) stores
  // colour value 2.
  static Step Choose(std::int16_t slot, std::int16_t item) {
    return Do(5083, [slot, item](win32::HWND d) { ChooseInstancePopupItem(d, slot, item); });
  }

  // Shares its folder with the fixture through UseFolder. Its libraries and instances go into the
  // same program state that the dialogs read.
  SymbolDialogLibraries libs_;
  std::string folder_;
  std::int16_t depth_ = 32;
};

// Moves the mouse to a dialog point.
void MoveMouseTo(win32::HWND d, Point p) {
  // The headless host takes screen positions while the tests reckon in dialog coordinates, so the
  // point is converted each time. Only a later step can see the effect, once the dialog has
  // handled the move.
  win32::POINT a{p.h, p.v};
  win32::ClientToScreen(d, &a);
  host::headless::MoveMouse(a.x, a.y);
}

// Pane 1 is the one used by the instance and definition dialogs. Its rectangle is read at the time
// of the call, so call this from a step, while the dialog is open.
Point PaneCentre() {
  const Rect& r = gPreviewPaneRects[1];
  return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Every progress phase begun, by its title.
std::vector<std::string>& CopyPhases() {
  // A function-local static, because the progress observer is a plain function pointer and cannot
  // carry a list of its own. It lives as long as the process, so a test clears it before
  // installing the observer or it would also see the phases of earlier tests.
  static std::vector<std::string> phases;
  return phases;
}

// Titles come as length-prefixed strings: byte 0 holds the count and the characters start at byte
// 1, with no terminator to rely on. A null title is recorded as an empty string, so the phase
// still counts.
void RecordCopyPhase(const unsigned char* title) {
  CopyPhases().emplace_back(title ? std::string(reinterpret_cast<const char*>(title + 1), title[0]) : "");
}

// The dialog writes each change into the instance at once so that the preview shows it, which is
// why the steps can read the record while 5083 is open. Leaving field 10 by clicking field 4 is
// what commits the typed scale, and with the lock on the 2 goes to y and z as well. Leaving field
// 11 with a zero in it gives the message and puts the focus back there.
TEST_F(SymbolPreviewDialogs, ScaleLockDetailLevelZeroRefusedAndCancelRestores) {
  BuildLibrary();
  const std::int32_t i = Instance("Lib", "Cube", {1, 2, 3});
  // Taken before the dialog opens. The byte comparison after Cancel covers every field of the
  // record, including ones that no step touched on purpose.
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
  // The dialog needs a temporary object for its preview. The last index being the instance's own
  // again shows that it was removed on the way out.
  EXPECT_EQ(*window().project.lastObject, i) << "no object was left behind";

  // OK keeps them.
  EXPECT_EQ(Run(5083, Steps({{Choose(1, 2)}, Fill(5083, 10, "2"), {Ok(5083)}})), 1);
  EXPECT_EQ(Record(i).flags & kInstanceLevelMask, 1);
  EXPECT_EQ(Record(i).scale.x, 2);
  EXPECT_EQ(Record(i).scale.z, 2);
  EXPECT_EQ(Record(i).offset.z, 3);
}

// The palette's view, the detail level and the compaction choices travel in the main
// settings block from version 15: a gather and an apply give them back, an older record
// leaves them alone and a value out of range takes its default.
TEST_F(SymbolPreviewDialogs, PaletteViewDetailLevelAndCompactOptionsTravelInTheSettings) {
  // One setting as the block stores it: its byte offset, the value to store, the value it is set
  // to before an apply, and the default expected when the stored byte is out of range. The two
  // functions hide that the settings have different integer types.
  struct Row {
    int offset;
    int value, reset, fallback;
    std::function<void(int)> set;
    std::function<int()> get;
  };
  // The setting is taken and captured by reference, so the functions work on the global itself and
  // stay valid after this lambda returns. Writing goes through the setting's own type, as the
  // globals differ in width.
  auto row = [](int offset, int value, int reset, int fallback, auto& setting) {
    using T = std::remove_reference_t<decltype(setting)>;
    return Row{offset, value, reset, fallback, [&setting](int v) { setting = static_cast<T>(v); },
               [&setting] { return static_cast<int>(setting); }};
  };
  // In each row the stored value, the reset value and the default all differ. A read that gives
  // one of them therefore tells a restored setting from an untouched one and from a defaulted one.
  const Row rows[] = {
      row(2680, 2, 0, 1, gSymbolsPaletteView),
      row(2681, 1, 2, 0, gSymbolsDetailLevel),
      row(2682, 3, 1, 0, gCompactOptions),
  };
  // The three are process-wide settings, so they are saved here and put back on the last line. The
  // checks in between are EXPECTs, which do not leave the function when they fail, so that line is
  // reached.
  const std::uint8_t view = gSymbolsPaletteView, compact = gCompactOptions;
  const std::int16_t level = gSymbolsDetailLevel;
  for (const Row& r : rows) r.set(r.value);
  std::vector<std::uint8_t> block(kMainOptionBlockSize, 0);
  GatherMainOptionBlock(block.data());
  // The version is the first four bytes of the block. Copying it with memcpy avoids reading an
  // integer through a byte pointer, and lets the test later turn the same block into an older one.
  std::int32_t version = 0;
  std::memcpy(&version, block.data(), sizeof version);
  EXPECT_GE(version, 15);
  for (const Row& r : rows) EXPECT_EQ(block[r.offset], r.value) << r.offset;

  // The settings are moved away from the stored values first, otherwise an apply that did nothing
  // would pass as well.
  for (const Row& r : rows) r.set(r.reset);
  ApplyMainOptionBlock(block.data(), kEnglishUnits);
  for (const Row& r : rows) EXPECT_EQ(r.get(), r.value) << r.offset;

  for (const Row& r : rows) r.set(r.reset);
  // The three bytes still hold good values here and the version alone is lowered. The settings
  // keep their reset values, which shows that the version decides whether those bytes are read at
  // all.
  version = 14;
  std::memcpy(block.data(), &version, sizeof version);
  ApplyMainOptionBlock(block.data(), kEnglishUnits);
  for (const Row& r : rows) EXPECT_EQ(r.get(), r.reset) << "a version 14 record: " << r.offset;

  version = 15;
  std::memcpy(block.data(), &version, sizeof version);
  // Each byte is beyond its range: the view goes up to 2 and the compaction choices up to 3, so 3
  // and 4 are the first values refused. They are not clamped to the nearest valid value: the view
  // falls back to 1 and the other two to 0.
  block[2680] = 3, block[2681] = 200, block[2682] = 4;
  ApplyMainOptionBlock(block.data(), kEnglishUnits);
  for (const Row& r : rows) EXPECT_EQ(r.get(), r.fallback) << "out of range: " << r.offset;
  gSymbolsPaletteView = view, gSymbolsDetailLevel = level, gCompactOptions = compact;
}

// The offset goes through two conversions: world to plane for the fields, and plane to world when
// OK stores it. The test makes the same round trip with WorldToPlane and PlaneToWorld. It changes
// just the first field, so the other two have to come back as they were, within rounding.
TEST_F(SymbolPreviewDialogs, RelativeToThePlaneShowsPlaneTermsAndStoresWorldTerms) {
  BuildLibrary();
  const std::int32_t i = Instance("Lib", "Cube", {1, 2, 3});
  gEditObject = i;
  window().activePlane = 1;  // the YZ plane
  const ReferencePlane* plane = WindowReferencePlane(2, 1);
  // Starts as the instance's world offset and is turned into plane terms in place. Field 4 must
  // show this x and not the world's 1.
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
  // The typed 7 is a coordinate in the plane's frame, with y and z left as the dialog showed them.
  // Converting the whole point gives the world offset the record should hold.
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

// The two instances take the two branches of the same library change. B holds a "Cube", so the
// first keeps its name although B's current definition is "Zed". B has no "Other", so the second
// takes "Zed".
TEST_F(SymbolPreviewDialogs, ANewLibraryKeepsASameNamedDefinitionElseTakesItsCurrentOne) {
  BuildLibrary("A");
  const std::int16_t b = libs_.NewLibrary("B");
  libs_.ScratchCube();
  libs_.WriteLevel(b, -1, 0, "Zed");
  const std::int16_t cube = libs_.WriteLevel(b, -1, 0, "Cube");
  // The first definition written into a new library gets index 0, and "Zed" was written before
  // "Cube".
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

// An instance whose definition is missing from its library, pointed at another library
// that lacks that name too: the library's first definition is taken, not its current one.
TEST_F(SymbolPreviewDialogs, AMissingDefinitionTakesTheNewLibrarysFirstDefinition) {
  BuildLibrary("A");
  const std::int16_t b = libs_.NewLibrary("B");
  libs_.ScratchCube();
  libs_.WriteLevel(b, -1, 0, "Bee");
  OpenLibrary(2, b)->currentDefinition = libs_.WriteLevel(b, -1, 0, "Ant");
  const std::int32_t i = Instance("A", "Lost");
  // Checks that the case is set up as meant: the library is open but the name is not in it, which
  // the table records as index -1.
  ASSERT_EQ(ReferenceTableOf(2)->entries[Record(i).reference].definitionIndex, -1);
  gEditObject = i;
  // Libraries in name order: A is item 1, B item 2.
  EXPECT_EQ(Run(5083, {Choose(2, 2), Ok(5083)}), 1);
  EXPECT_EQ(LibraryOf(i), "B");
  EXPECT_EQ(DefinitionOf(i), "Bee");
}

// An instance whose definition is missing: its name is the marked last item of the
// definition pop-up. A real definition picked, then the marked item again, and OK: the
// instance still names the missing definition, as the pop-up shows, not the one picked in
// between. The same for a library that is not open.
TEST_F(SymbolPreviewDialogs, TheMissingItemPickedAgainKeepsTheMissingEntry) {
  BuildLibrary("A");
  struct Case {
    const char* library;
    std::int16_t slot;
  };
  for (const Case& c : {Case{"A", 3}, Case{"Gone", 2}}) {
    SCOPED_TRACE(c.library);
    const std::int32_t i = Instance(c.library, "Lost");
    gEditObject = i;
    // Filled by the first step and read by the later ones, which works because the steps run in
    // order while this frame is alive. The two choices are separate steps so that the dialog can
    // settle on the real item before the marked one is chosen again.
    std::int16_t count = 0, mark = 0;
    EXPECT_EQ(Run(5083, {Do(5083,
                            [&](win32::HWND d) {
                              MenuHandle m = nullptr;
                              ASSERT_EQ(GetDialogPopup(d, c.slot, &m, nullptr, nullptr, nullptr), 0);
                              count = CountMItems(m);
                              GetItemMark(m, count, &mark);
                              ChooseInstancePopupItem(d, c.slot, 1);
                            }),
                         Do(5083, [&](win32::HWND d) { ChooseInstancePopupItem(d, c.slot, count); }),
                         Do(5083, [&](win32::HWND) { EXPECT_EQ(InstancePopupItem(c.slot), count); }),
                         Ok(5083)}),
              1);
    EXPECT_EQ(mark, 215) << "the missing entry is marked";
    EXPECT_EQ(LibraryOf(i), c.library);
    EXPECT_EQ(DefinitionOf(i), "Lost");
  }
}

// Dialog 2001 comes up twice on OK, once for the colours and once for the layers, and each answer
// counts for its own choice. Declined, the colour choice drops from 2 to 1 and the layers flag
// stays clear. Accepted, both choices are kept.
TEST_F(SymbolPreviewDialogs, DecliningTheColourAndLayerWarningsFallsBack) {
  // A level on a layer the project does not have.
  const std::int16_t lib = libs_.NewLibrary("Lib");
  libs_.ScratchCube();
  // ScratchCube leaves its cube as object 0 of the scratch project. The layer is added there
  // before WriteLevel runs, so the level is stored with a layer name that the window's own project
  // does not know.
  LayerList* scratch = gWindowRecords[kScratchProjectSlot].layers;
  gWindowRecords[kScratchProjectSlot].project.objects[0].layer = AddLayer(scratch, 0, "Parts", 5);
  OpenLibrary(2, lib)->currentDefinition = libs_.WriteLevel(lib, -1, 0, "Cube");
  const std::int32_t i = Instance("Lib", "Cube");
  gEditObject = i;
  // At 8 bits a colour without an exact match is worth a warning. The palette test below makes the
  // same colour choice at 32 bits and scripts no such dialog.
  gDesktopScreenDepth = 8;
  ASSERT_LT(FindLayerByName(window().layers, "Parts"), 0);
  // A definition colour the project's table has no exact match for.
  SymbolDefinition* d = nullptr;
  ASSERT_EQ(GetInstanceDefinition(2, &Record(i), 1, &d, 0), 0);
  ASSERT_GT(d->levels[0].colorCount, 0);
  // Changes the loaded level in memory, so that the project's table has no exact entry for its
  // first colour. The instance is resolved through the same loaded definition, so the dialog sees
  // the change.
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

// "Definition Colors" chosen in the instance dialog brings the definition's styles into
// the project, and the Surface Styles palette is laid out again for them.
TEST_F(SymbolPreviewDialogs, DefinitionColorsLayTheSurfaceStylesPaletteOutAgain) {
  const std::int16_t lib = libs_.NewLibrary("Lib");
  libs_.ScratchCube();
  OpenLibrary(2, lib)->currentDefinition = libs_.WriteLevel(lib, -1, 0, "Cube");
  const std::int32_t i = Instance("Lib", "Cube");
  gEditObject = i;
  gDesktopScreenDepth = 32;
  SymbolDefinition* d = nullptr;
  ASSERT_EQ(GetInstanceDefinition(2, &Record(i), 1, &d, 0), 0);
  // Library styles the project does not have.
  const SymbolLevel& level = d->levels[0];
  NamedList* styles = LibraryTableOf(2)->styles;
  // A negative styleMap entry means that the colour has no library style, so there is nothing to
  // change. The red part grows by 0x0900 for each colour (0x1234, then 0x1B34), which keeps the
  // styles different from one another so that each counts as new.
  for (std::int16_t c = 0; c < level.colorCount; ++c) {
    if (level.styleMap[c] < 0) continue;
    const RGBColor odd{static_cast<std::uint16_t>(0x1234 + 0x0900 * c), 0x0307, 0x0509};
    InitStyleFromColor(&odd, StyleAt(styles, level.styleMap[c]));
  }
  const FloatingPalette* f = FloatingPaletteAt(kStylesPalette);
  ASSERT_TRUE(f && f->window && f->scrollBar);
  gStylePaletteMode = 2;
  Rect port{};
  GetPortRect(&port, f->window);
  // The count is taken and the palette refreshed before the dialog runs, so the old scroll range
  // belongs to the old number of styles.
  const std::int16_t before = CountSurfaceStyles(2);
  RefreshSurfaceStylePalette();
  const std::int16_t range = GetControlMaximum(f->scrollBar);
  EXPECT_EQ(Run(5083, {Choose(0, 3), Ok(5083)}), 1);
  EXPECT_EQ((Record(i).flags & kInstanceColorMask) >> 8, 2);
  const std::int16_t after = CountSurfaceStyles(2);
  ASSERT_GT(after, before) << "the definition's styles came in";
  // The expected range is computed from the palette's real size and the new count. The assertion
  // that it differs from the old range guards the final check, which an unchanged palette would
  // otherwise pass.
  const GridPaletteLayout g =
      ComputeGridPaletteLayout(port.right - port.left, port.bottom - port.top, gStylePaletteMode, 0, after);
  ASSERT_NE(g.scrollRange, range) << "the palette needs another range for them";
  EXPECT_EQ(GetControlMaximum(f->scrollBar), g.scrollRange);
}

// The preview pane's zoom cursor shows over the pane and goes when the mouse leaves.
TEST_F(SymbolPreviewDialogs, TheInstancePreviewTakesThePaneToolsCursor) {
  BuildLibrary();
  gEditObject = Instance("Lib", "Cube");
  std::int16_t over = -1, away = -1;
  Run(5083, {Do(5083, [](win32::HWND d) { MoveMouseTo(d, PaneCentre()); }),
             Do(5083,
                [&](win32::HWND d) {
                  over = gPreviewCursor;
                  MoveMouseTo(d, Point{gPreviewPaneRects[1].left - 8, gPreviewPaneRects[1].top - 8});
                }),
             Do(5083, [&](win32::HWND) { away = gPreviewCursor; }), Cancel(5083)});
  EXPECT_EQ(over, 304) << "the zoom tool's cursor";
  EXPECT_EQ(away, 0);
}

// The x offsets are 1, 2 and 3, so field 4 shows asterisks, while y is 0 for all three and shows
// as a length. Only the z field is typed into. Afterwards each instance keeps its own x, and all
// three have z at 5.
TEST_F(SymbolPreviewDialogs, EditSimultaneouslyKeepsMixedFieldsAndUndoesAtOnce) {
  BuildLibrary();
  const std::int32_t a = Instance("Lib", "Cube", {1, 0, 0});
  const std::int32_t b = Instance("Lib", "Cube", {2, 0, 0});
  const std::int32_t c = Instance("Lib", "Cube", {3, 0, 0});
  // The command works on the picked objects, so the instances have to be in the window's pick list
  // before it runs.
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
                                     // Selects the whole text first, so that typing replaces the 0
                                     // already shown instead of adding to it.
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
  // One undo step has to take back the change on all three. Separate steps for each instance would
  // leave two of them at 5.
  EXPECT_EQ(UndoLastStep(2, w.journal, w.journalEnd, w.journalNewest, 0), 1);
  for (std::int32_t o : {a, b, c}) EXPECT_EQ(Record(o).offset.z, 0) << o;
}

// Item 6 stands for mode 2 and item 4 for mode 0. Item 7 is picked and then cancelled, so the mode
// stays 2. Item 10 opens dialog 5086, and cancelling that goes back to 5079, where the next clicks
// still count.
TEST_F(SymbolPreviewDialogs, DefinitionOptionsRadiosAndCancel) {
  gDefinitionOriginMode = 0;
  Run(5079, {Click(5079, 6), Ok(5079)});
  EXPECT_EQ(gDefinitionOriginMode, 2);
  Run(5079, {Click(5079, 7), Cancel(5079)});
  EXPECT_EQ(gDefinitionOriginMode, 2);
  Run(5079, {Click(5079, 10), Cancel(5086), Click(5079, 4), Ok(5079)});
  EXPECT_EQ(gDefinitionOriginMode, 0);
}

// A project names two libraries stored without their extension: dialog 6102 asks once,
// Apply To All holds for the second, and the references follow the new names.
TEST_F(SymbolPreviewDialogs, ReopeningOffersTheExtensionOnceAndReferencesFollowTheRename) {
  const char* names[2] = {"Parts.tga", "Bolts"};
  std::int32_t instances[2] = {};
  std::int16_t libs[2] = {};
  for (int k = 0; k < 2; ++k) {
    libs[k] = libs_.NewLibrary(names[k]);
    libs_.ScratchCube();
    libs_.WriteLevel(libs[k], -1, 0, "Box");
    instances[k] = Instance(names[k], "Box");
  }
  ClearWindowModel(kScratchProjectSlot);
  for (int k = 0; k < 2; ++k) ASSERT_EQ(UnloadSymbolLibrary(2, libs[k], false), 0);
  // As the project reader leaves them.
  gPendingSymbolLibraries.entries = reinterpret_cast<FileRef*>(NewPtrClear(2 * sizeof(FileRef)));
  gPendingSymbolLibraries.count = 2;
  for (int k = 0; k < 2; ++k) {
    FileRef* ref = &gPendingSymbolLibraries.entries[k];
    InitFileRef(ref);
    SetFileRefStandardFolder(libs_.Folder(), ref);
    SetFileRefName(ref, names[k]);
  }
  // With alerts suppressed the question could not be answered by the script. The modified mark is
  // cleared just below, so that a mark found afterwards must come from the renaming.
  gSymbolAlertsSuppressed = false;
  ASSERT_NE(window().modified, nullptr);
  *window().modified = 0;
  std::int16_t result = -1;
  RunWith([&] { result = ReopenProjectLibraries(2); },
          {Do(6102,
              [](win32::HWND d) {
                char text[512] = {};
                win32::GetDlgItemTextA(d, 4, text, sizeof text);
                EXPECT_NE(std::strstr(text, "\"Parts.tga\" does not have"), nullptr) << text;
                EXPECT_NE(std::strstr(text, "the \".qlb\" extension"), nullptr) << text;
              }),
           Click(6102, 3), Ok(6102)});
  ASSERT_EQ(result, 0);
  EXPECT_NE(*window().modified, 0) << "the project names the new files";
  // The two names cover both ways of making the new one: "Parts.tga" has its extension replaced,
  // while "Bolts" has one added.
  const char* renamed[2] = {"Parts.qlb", "Bolts.qlb"};
  const SymbolReferenceTable* refs = ReferenceTableOf(2);
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/" + renamed[k])) << renamed[k];
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/" + names[k])) << names[k];
    // Reached from the instance, so this proves the whole chain: the entry carries the new name,
    // its library index leads to an open library of that name, and the definition was found in it
    // again.
    const SymbolReference& r = refs->entries[Record(instances[k]).reference];
    EXPECT_STREQ(r.libraryName, renamed[k]);
    ASSERT_GE(r.libraryIndex, 0);
    EXPECT_STREQ(OpenLibrary(2, r.libraryIndex)->name, renamed[k]);
    EXPECT_GE(r.definitionIndex, 0);
  }
  EXPECT_EQ(gPendingSymbolLibraries.count, 0);
}

// Duplicating a definition asks for the name (2919, "Cube copy" proposed); a name taken or
// too long is refused with alert 172 (recorded by this fixture) and nothing is written,
// Cancel does nothing, and a fresh name (blanks trimmed) gets a copy of every level.
TEST_F(SymbolPreviewDialogs, DuplicatingAsksForANameAndRefusesTakenOrLongOnes) {
  const std::int16_t lib = BuildLibrary();
  std::int16_t cube = -1;
  FindSymbolDefinition(2, lib, "Cube", -1, &cube, nullptr);
  ASSERT_GE(cube, 0);
  gSymbolAlertsSuppressed = false;
  const std::string path = folder_ + "/Lib";
  const auto size = std::filesystem::file_size(path);
  struct Refusal {
    std::string typed, alert;
  };
  // The long name has 32 characters, one more than the limit of 31, so it tests the limit itself.
  // The alert texts are compared by their beginning, because more may follow them.
  const Refusal refusals[] = {
      {"Other", "The Definition \"Other\" Already Exists.  Please Choose A Unique Name"},
      {std::string(32, 'n'), "The Name Exceeds The Maximum Length of 31 Characters."},
  };
  for (const Refusal& c : refusals) {
    std::string label, proposed;
    std::int16_t result = -1;
    RecordedAlerts().clear();
    RunWith([&] { result = CopySymbolDefinition(2, lib, lib, cube); },
            Steps({{Do(2919,
                       [&](win32::HWND d) {
                         label = Text(d, 3);
                         proposed = Text(d, 4);
                       })},
                   Fill(2919, 4, c.typed),
                   {Ok(2919)}}));
    EXPECT_EQ(result, 0) << c.typed;
    EXPECT_EQ(label, "New Definition Name :");
    EXPECT_EQ(proposed, "Cube copy");
    std::vector<std::string> refused;
    // Other alerts may be recorded on the way, so only those with number 172 are collected. There
    // has to be exactly one for each refused name.
    for (const AlertCall& a : RecordedAlerts())
      if (a.id == 172) refused.push_back(a.texts[0]);
    ASSERT_EQ(refused.size(), 1u) << c.typed;
    EXPECT_EQ(refused[0].rfind(c.alert, 0), 0u) << refused[0];
    EXPECT_EQ(CountLiveDefinitions(2, lib), 2);
    EXPECT_EQ(std::filesystem::file_size(path), size) << c.typed;
  }
  RecordedAlerts().clear();
  RunWith([&] { EXPECT_EQ(CopySymbolDefinition(2, lib, lib, cube), 0); }, {Cancel(2919)});
  EXPECT_EQ(CountLiveDefinitions(2, lib), 2);
  EXPECT_EQ(std::filesystem::file_size(path), size);

  RunWith([&] { EXPECT_EQ(CopySymbolDefinition(2, lib, lib, cube), 0); },
          Steps({Fill(2919, 4, "  Cube 2 "), {Ok(2919)}}));
  EXPECT_EQ(CountLiveDefinitions(2, lib), 3);
  std::int16_t copy = -1;
  FindSymbolDefinition(2, lib, "Cube 2", -1, &copy, nullptr);
  ASSERT_GE(copy, 0);
  // Each level has one bit, the lowest for level 1, so levels 1 and 2 together give 1 + 2 = 3. The
  // copy takes both levels of "Cube" and becomes the library's current definition.
  EXPECT_EQ(LiveDefinition(2, lib, copy)->flags & kDefinitionLevelBits, 3) << "levels 1 and 2";
  EXPECT_EQ(OpenLibrary(2, lib)->currentDefinition, copy);
  EXPECT_GT(std::filesystem::file_size(path), size);
  for (const AlertCall& a : RecordedAlerts()) EXPECT_NE(a.id, 172) << a.texts[0];
}

// ---------------------------------------------------------------------------------------------
// The definition dialog (5082, 5100) and Move Definition Origin (5099)

class DefinitionDialogs : public SymbolPreviewDialogs {
 protected:
  // The dialog edits the current definition at the current detail level, so both are set here:
  // level index 0 of "Cube". BuildLibrary leaves "Other" current, which is why the index is looked
  // up and selected. The snap tolerance is fixed at 5 pixels because the snapping cases below are
  // laid out for that distance.
  void SetUp() override {
    SymbolPreviewDialogs::SetUp();
    gSymbolsDetailLevel = 0;
    lib_ = BuildLibrary();
    std::int16_t cube = -1;
    FindSymbolDefinition(2, lib_, "Cube", -1, &cube, nullptr);
    cube_ = cube;
    OpenLibrary(2, lib_)->currentDefinition = cube_;
    ObjectSnapTolerance(window()) = 5;
  }
  // Looks the definition up at each call, so a test sees the present state without holding a
  // pointer across a dialog run or a reload.
  SymbolDefinition* Cube() { return LiveDefinition(2, lib_, cube_); }
  // The object that stands for the definition while its dialog is open. It is removed when the
  // dialog ends, so use this only from within a step.
  static ObjectRecord& PreviewObject() { return window().project.objects[DefinitionPreviewObject()]; }
  // Presses at a pane pixel (dialog coordinates) and lets go at another.
  static void DragInPane(win32::HWND d, Point from, Point to) {
    win32::POINT a{from.h, from.v}, b{to.h, to.v};
    win32::ClientToScreen(d, &a);
    win32::ClientToScreen(d, &b);
    host::headless::MoveMouse(a.x, a.y);
    host::headless::PressButton();
    host::headless::MoveMouse((a.x + b.x) / 2, (a.y + b.y) / 2);
    host::headless::MoveMouse(b.x, b.y);
    host::headless::ReleaseButton();
  }
  std::int16_t lib_ = -1, cube_ = -1;
};

// Moving the origin by 1 along x shifts the geometry the other way. The cube's points run from 0
// to 1 before and from -1 to 0 after, while the origin records the 1. The new box has to reach
// three places: the level in memory, the instances already placed, and the level's header in the
// file.
TEST_F(DefinitionDialogs, MoveOriginAndOkMoveTheLevelItsInstancesAndItsHeader) {
  const std::int32_t i = Instance("Lib", "Cube");
  const std::vector<unsigned char> before = symboltest::ReadLibraryBytes(folder_ + "/Lib");
  const std::int32_t last = *window().project.lastObject;
  // Once 5099 has been accepted, field 7 of the definition dialog reads zero, which the inner step
  // checks before OK.
  EXPECT_EQ(Run(5082, Steps({{Click(5082, 10)}, Fill(5099, 7, "1\""), {Ok(5099), Do(5082, [](win32::HWND d) {
                                                                          char minus[kUnitTextSize];
                                                                          FormatLength(0, minus, 0);
                                                                          EXPECT_EQ(Text(d, 7), minus);
                                                                        }),
                                                                        Ok(5082)}})),
            1);
  EXPECT_EQ(*window().project.lastObject, last) << "the preview object is gone";
  const SymbolLevel& level = Cube()->levels[0];
  EXPECT_EQ(level.origin.x, 1);
  EXPECT_EQ(level.scalePoint.x, 1) << "the handle stays where it is";
  ASSERT_GT(level.objectCount, 0);
  double lo = 1e9, hi = -1e9;
  // lastPoint is the index of the last point and not a count, so the loop includes it.
  for (std::int32_t k = 0; k <= level.objects[0].lastPoint; ++k) {
    lo = std::min(lo, level.objects[0].points[k].x);
    hi = std::max(hi, level.objects[0].points[k].x);
  }
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(level.boxMinimum.x, -2);
  EXPECT_EQ(level.boxMaximum.x, 3);
  EXPECT_EQ(Record(i).boxMinimum.x, -2);
  EXPECT_EQ(Record(i).boxMaximum.x, 3);
  // The level header was rewritten in place.
  const std::vector<unsigned char> after = symboltest::ReadLibraryBytes(folder_ + "/Lib");
  // The same size with different content means that the header was overwritten where it stood and
  // no new record was added. The stamp is taken out of both sides, as a new stamp alone would make
  // the files differ.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_NE(symboltest::WithoutStamp(after), symboltest::WithoutStamp(before));
  // Closes the libraries and loads the file again, so that the values below come from disk and not
  // from the level already changed in memory.
  CloseAllSymbolLibraries(2, -1);
  std::int16_t number = 0;
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder_) + "\\").c_str(), &number), noErr);
  ASSERT_EQ(LoadSymbolLibrary(2, number, "Lib", false, false), 0);
  const std::int16_t lib = LibraryTableOf(2)->currentLibrary;
  std::int16_t cube = -1;
  FindSymbolDefinition(2, lib, "Cube", -1, &cube, nullptr);
  const SymbolLevel& read = LiveDefinition(2, lib, cube)->levels[0];
  EXPECT_EQ(read.origin.x, 1);
  EXPECT_EQ(read.boxMinimum.x, -2);
  EXPECT_EQ(read.scalePoint.x, 1);
}

// The thumbnail view chosen in the dialog is drawn with the dialog's colour preview:
// "Active" in the window's current colour, "Best Matching" in the level's own colour.
TEST_F(DefinitionDialogs, TheChosenThumbnailTakesTheColourPreview) {
  // "Painted": a cube of colour 3 in its level, in a window that draws in colour 6.
  libs_.ScratchCube();
  SetObjectAttributeShort(&gWindowRecords[kScratchProjectSlot].project.objects[0], 3, kTagColor);
  const std::int16_t painted = libs_.WriteLevel(lib_, -1, 0, "Painted");
  OpenLibrary(2, lib_)->currentDefinition = painted;
  WindowColorTable* table = window().colorTable;
  table->currentColor = 6;
  const RGBColor active = GetEntryColor(table->palette, ColorSlotOfColor(table, 6));
  // The colours of the picture's drawn pixels (the background is the commonest).
  const auto inks = [&] {
    const SymbolLevel& level = LiveDefinition(2, lib_, painted)->levels[0];
    std::vector<std::uint32_t> out;
    // The expected size is 8 bytes of header, 256 colour entries of 8 bytes and 64 by 64 pixels of
    // one byte: 8 + 2048 + 4096 = 6152. Any other size gives an empty list, which fails both of
    // the checks on colours.
    if (level.thumbnailSize != 6152) return out;
    const std::uint8_t* pixels = level.thumbnail + level.thumbnailSize - 4096;
    const auto* entries = reinterpret_cast<const ColorSpec*>(level.thumbnail + 8);
    std::vector<int> frequency(256);
    for (int i = 0; i < 4096; ++i) ++frequency[pixels[i]];
    const int background = static_cast<int>(std::max_element(frequency.begin(), frequency.end()) - frequency.begin());
    // Lists each drawn colour once, leaving out the background. The colour parts have 16 bits, and
    // taking the upper byte of each gives the usual 24-bit value, so 0xFFFF, 0, 0xFFFF becomes
    // 0xFF00FF.
    for (int i = 0; i < 256; ++i) {
      const RGBColor& c = entries[i].rgb;
      const std::uint32_t rgb = (c.red >> 8) << 16 | (c.green >> 8) << 8 | c.blue >> 8;
      if (i != background && frequency[i] && std::find(out.begin(), out.end(), rgb) == out.end()) out.push_back(rgb);
    }
    return out;
  };
  Run(5082, {Click(5082, 11), Click(5082, 26), Ok(5082)});
  const std::vector<std::uint32_t> activeInks = inks();
  Run(5082, {Click(5082, 12), Click(5082, 26), Ok(5082)});
  const std::vector<std::uint32_t> matchingInks = inks();
  const std::uint32_t activeRgb = (active.red >> 8) << 16 | (active.green >> 8) << 8 | active.blue >> 8;
  // The active picture must hold exactly one colour beside the background. The matching one may
  // hold several, as long as the window's colour is not among them.
  EXPECT_EQ(activeInks, std::vector<std::uint32_t>{activeRgb});
  ASSERT_FALSE(matchingInks.empty());
  EXPECT_EQ(std::find(matchingInks.begin(), matchingInks.end(), activeRgb), matchingInks.end());
  table->currentColor = 1;
}

// OK changes the level in memory first: a library file that cannot take the new header
// is reported.
TEST_F(DefinitionDialogs, AHeaderTheLibraryCannotTakeIsReported) {
  SetAlertScript(true);
  RecordedAlerts().clear();
  gLibraryWriteBudget = 0;
  const std::int16_t result = Run(5082, Steps({{Click(5082, 10)}, Fill(5099, 7, "1\""), {Ok(5099), Ok(5082)}}));
  gLibraryWriteBudget = -1;
  EXPECT_EQ(result, 1);
  int shown = 0;
  // The comparison gives 0 or 1, so this counts the matching alerts.
  for (const AlertCall& a : RecordedAlerts()) shown += a.id == 134;
  EXPECT_EQ(shown, 1);
  SetAlertScript(false);
}

// The handle pressed, moved a little and held still: the drag waits for the mouse, with
// the handle already following it, rather than looking at the queue over and over.
TEST_F(DefinitionDialogs, TheHandleDraggedAndHeldStillWaitsForTheMouse) {
  // Copied by value before the dialog opens, because the drag changes the level itself.
  const ModelPoint handle = Cube()->levels[0].scalePoint;
  heldstill::Probe probe;
  bool followedAtWait = false;
  Run(5082, {Do(5082,
                [&](win32::HWND d) {
                  // Tool 9 is the arrow, the tool that can take hold of the markers. With another
                  // tool the press would work the view instead.
                  gPreviewTool = 9;
                  const Point from = DefinitionMarkerPixel(1);
                  win32::POINT a{from.h, from.v};
                  win32::ClientToScreen(d, &a);
                  host::headless::MoveMouse(a.x, a.y);
                  host::headless::PressButton();
                  // Onto a vertex of the cube: in the turned view only snapping places it.
                  std::int32_t h = 0, v = 0;
                  PreviewPixelOf({0, 1, 1}, &h, &v);
                  win32::POINT b{h, v};
                  win32::ClientToScreen(d, &b);
                  host::headless::MoveMouse(b.x, b.y);
                  probe.Held();
                }),
             Do(5082,
                [&](win32::HWND) {
                  followedAtWait = std::memcmp(&Cube()->levels[0].scalePoint, &handle, sizeof handle) != 0;
                  probe.AtWait();
                }),
             Cancel(5082)});
  EXPECT_FALSE(probe.spun) << "the drag looked at the input " << probe.kTooMany << " times without waiting";
  EXPECT_TRUE(probe.heldAtWait) << "it waited while the button was held";
  EXPECT_TRUE(followedAtWait) << "after following the move";
}

// The drag changes the level itself, so Cancel has to put the old point back. The comparison is on
// the bytes: the saved value has to return, not one worked out again that differs by rounding.
TEST_F(DefinitionDialogs, CancelAfterDraggingTheHandleRestoresItExactly) {
  const ModelPoint handle = Cube()->levels[0].scalePoint;
  Run(5082, {Do(5082,
                [](win32::HWND d) {
                  gPreviewTool = 9;
                  // Onto a vertex of the cube: in the turned view only snapping places it.
                  std::int32_t h = 0, v = 0;
                  PreviewPixelOf({0, 1, 1}, &h, &v);
                  DragInPane(d, DefinitionMarkerPixel(1), Point{static_cast<std::int16_t>(h), static_cast<std::int16_t>(v)});
                }),
             Do(5082,
                [&](win32::HWND) {
                  const ModelPoint moved = Cube()->levels[0].scalePoint;
                  EXPECT_NEAR(moved.x, 0, 1e-9);
                  EXPECT_NEAR(moved.y, 1, 1e-9);
                  EXPECT_NEAR(moved.z, 1, 1e-9);
                }),
             // Not a click: the drag may still be ending.
             Do(5082, [](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); })});
  EXPECT_EQ(std::memcmp(&Cube()->levels[0].scalePoint, &handle, sizeof handle), 0);
}

// Over the pane the pane tool's cursor; with the arrow tool the snap cursor over the
// handle and the arrow elsewhere; outside the pane the arrow.
TEST_F(DefinitionDialogs, TheCursorFollowsThePaneToolAndTheMarkers) {
  // One entry for each move, read in the step after it. The expected order is 300 over the centre
  // with the pane's tool, 128 over the handle with the arrow tool, 0 in the pane's corner away
  // from the markers, and 0 outside. Tool 8 is set before the last move, so that the final 0 comes
  // from being outside and not from the arrow tool.
  std::vector<std::int16_t> seen;
  Run(5082, {Do(5082, [](win32::HWND d) { MoveMouseTo(d, PaneCentre()); }),
             Do(5082,
                [&](win32::HWND d) {
                  seen.push_back(gPreviewCursor);
                  gPreviewTool = 9;
                  MoveMouseTo(d, DefinitionMarkerPixel(1));
                }),
             Do(5082,
                [&](win32::HWND d) {
                  seen.push_back(gPreviewCursor);
                  MoveMouseTo(d, Point{gPreviewPaneRects[1].left + 2, gPreviewPaneRects[1].top + 2});
                }),
             Do(5082,
                [&](win32::HWND d) {
                  seen.push_back(gPreviewCursor);
                  gPreviewTool = 8;
                  MoveMouseTo(d, Point{gPreviewPaneRects[1].left - 8, gPreviewPaneRects[1].top - 8});
                }),
             Do(5082, [&](win32::HWND) { seen.push_back(gPreviewCursor); }), Cancel(5082)});
  EXPECT_EQ(seen, (std::vector<std::int16_t>{300, 128, 0, 0}));
}

// A locked library brings up dialog 5100 in place of 5082. Its button for moving the origin is
// inactive and the fields cannot be edited, and the same kind of drag that moves the handle
// elsewhere must leave it where it was. The handle is compared byte for byte.
TEST_F(DefinitionDialogs, ALockedLibraryOnlyShows) {
  OpenLibrary(2, lib_)->flags |= kLibraryLocked;
  const ModelPoint handle = Cube()->levels[0].scalePoint;
  RunWith([] { EditCurrentDefinition(2); },
          {Do(5100,
              [](win32::HWND d) {
                EXPECT_FALSE(IsItemActive(d, 10));
                for (int f : {7, 8, 9, 21, 23}) EXPECT_FALSE(IsFieldEditable(d, static_cast<std::int16_t>(f))) << f;
                gPreviewTool = 9;
                const Point from = DefinitionMarkerPixel(1);
                DragInPane(d, from, Point{static_cast<std::int16_t>(from.h + 23), static_cast<std::int16_t>(from.v + 17)});
              }),
           Ok(5100)});
  EXPECT_EQ(std::memcmp(&Cube()->levels[0].scalePoint, &handle, sizeof handle), 0);
}

// An object count of -1 is what a cancelled load leaves behind, as opposed to 0 for a level that
// is not loaded. Opening the dialog must treat it as not loaded and read the objects again.
TEST_F(DefinitionDialogs, ALevelWhoseLoadingWasCancelledLoadsAgain) {
  Cube()->levels[0].objectCount = -1;
  Run(5082, {Cancel(5082)});
  EXPECT_GT(Cube()->levels[0].objectCount, 0);
}

// Candidates are ranked by kind first and by distance second, each within the 5-pixel tolerance.
// The cases run from the strongest kind to the weakest and end with a point that has nothing near
// it. A snapped point takes two coordinates from the candidate and the third, along the view, from
// the fixed point, which is why z is 7 throughout.
TEST_F(DefinitionDialogs, SnappingPrefersCornersToVerticesToMidpointsToEdges) {
  Run(5082, {Do(5082,
                [](win32::HWND d) {
                  gPreviewViewType = 1;
                  gPreviewCenterSet = 0;
                  // A view 10 units wide, so that one unit is a tenth of the pane's width. The
                  // view has to be set before CollectPreviewGeometry runs, because the candidates
                  // are gathered for the view in force.
                  const double view[4] = {-5, -5, 5, 5};
                  std::memcpy(gPreviewViewRects[1], view, sizeof view);
                  ASSERT_EQ(CollectPreviewGeometry(d, 2), 0);
                  const ModelPoint fixed{0, 0, 7};
                  const auto pixelOf = [](double x, double y) {
                    std::int32_t h = 0, v = 0;
                    PreviewPixelOf({x, y, 0}, &h, &v);
                    return Point{static_cast<std::int16_t>(h), static_cast<std::int16_t>(v)};
                  };
                  const double unit = (gPreviewPaneRects[1].right - gPreviewPaneRects[1].left) / 10.0;
                  ASSERT_GT(unit, 15) << "the cases below need 0.3 units to be more than 5 pixels";
                  Point pixel{};
                  ModelPoint world{};
                  // A vertex; the coordinate along the view from the fixed point.
                  ASSERT_EQ(SnapPreviewPoint(pixelOf(1, 1), &fixed, &pixel, &world), 1);
                  EXPECT_NEAR(world.x, 1, 1e-9);
                  EXPECT_NEAR(world.y, 1, 1e-9);
                  EXPECT_EQ(world.z, 7);
                  // A box corner nearby wins over the nearer vertex.
                  SymbolInstanceRecord& box = *PreviewObject().symbol;
                  const SymbolInstanceRecord saved = box;
                  // Puts a box corner 2.5 pixels right of and 2.5 pixels above or below the
                  // vertex, about 3.5 pixels away in all and so within reach. The vertex lies
                  // right under the mouse at distance 0 and still loses. The box is restored
                  // afterwards so that its corner does not win the later cases.
                  box.boxMinimum = {1 + 2.5 / unit, 1 + 2.5 / unit, 0};
                  ASSERT_EQ(SnapPreviewPoint(pixelOf(1, 1), &fixed, &pixel, &world), 1);
                  EXPECT_NEAR(world.x, 1 + 2.5 / unit, 1e-9);
                  box = saved;
                  // Between two vertices: the edge's midpoint.
                  ASSERT_EQ(SnapPreviewPoint(pixelOf(0.5, 0), &fixed, &pixel, &world), 1);
                  EXPECT_NEAR(world.x, 0.5, 1e-9);
                  EXPECT_NEAR(world.y, 0, 1e-9);
                  // Off the midpoint: the foot on the edge.
                  ASSERT_EQ(SnapPreviewPoint(pixelOf(0.2, 0.05), &fixed, &pixel, &world), 1);
                  EXPECT_NEAR(world.x, 0.2, 0.05);
                  EXPECT_NEAR(world.y, 0, 1e-9);
                  // Nothing near: mapped onto the plane through the fixed point.
                  EXPECT_EQ(SnapPreviewPoint(pixelOf(3, 3), &fixed, &pixel, &world), 0);
                  // The wider limit covers the rounding to whole pixels: with more than 15 pixels
                  // to the unit, one pixel is less than 0.07 units.
                  ASSERT_EQ(MapPreviewPoint(pixelOf(3, 3), &fixed, &pixel, &world), 1);
                  EXPECT_NEAR(world.x, 3, 0.1);
                  EXPECT_EQ(world.z, 7);
                }),
             Cancel(5082)});
}


// ---------------------------------------------------------------------------------------------
// The library overview (5108) and Custom Display Scale (5110)

class OverviewDialogs : public SymbolPreviewDialogs {
 protected:
  // Fixes every overview setting that a test changes, so that what Cancel must restore is known:
  // colour choice 1, both show flags, a layout of 2 by 2 cells, and levels not kept in memory.
  void SetUp() override {
    SymbolPreviewDialogs::SetUp();
    gSymbolsDetailLevel = 0;
    gPreviewColourChoice = 1;
    gOverviewShowFlags = 3;
    gOverviewLayout = 2;
    gOverviewKeepInMemory = 0;
    gOverviewScale = 1;
  }
  // Nine cubes of growing size.
  std::int16_t NineDefinitions() {
    // Makes "D0" to "D8", each with level 1 only. Nine is more than a 2 by 2 grid can show and
    // exactly fills a 3 by 3 one, so layout 2 scrolls and layout 3 does not.
    const std::int16_t lib = libs_.NewLibrary("Nine");
    for (int k = 0; k < 9; ++k) {
      libs_.ScratchCube({double(k), 0, 0});
      const std::string name = "D" + std::to_string(k);
      libs_.WriteLevel(lib, -1, 0, name.c_str());
    }
    OpenLibrary(2, lib)->currentDefinition = 0;
    return lib;
  }
};

// Cancel has two kinds of state to deal with. The choices go back to what they were, but the scale
// stays as last computed. Levels loaded by the overview are freed, while a level that was loaded
// beforehand is kept.
TEST_F(OverviewDialogs, LayoutScrollsAndRescalesAndCancelRestoresAllButTheScale) {
  const std::int16_t lib = NineDefinitions();
  // The layout is the number of cells on each side. Nine items in rows of two need 5 rows, of
  // which 2 show, leaving 3 to scroll. In rows of three they need 3 rows and all show.
  EXPECT_EQ(OverviewScrollMaximum(9, 2), 3);
  EXPECT_EQ(OverviewScrollMaximum(9, 3), 0);
  EXPECT_EQ(OverviewScrollMaximum(0, 1), 0);
  // One level loaded before the overview stays loaded; the ones it loaded go.
  ASSERT_EQ(LoadSymbolLevelObjects(2, lib, 4, 0, 0, false, false), 0);
  double fitted = 0, rescaled = 0;
  std::int16_t pitch2 = 0, pitch3 = 0;
  gSymbolsDetailLevel = 0;
  RunWith([] { ShowLibraryOverview(2); },
          {Do(5108,
              [&](win32::HWND d) {
                ASSERT_NE(gOverviewScrollBar, nullptr);
                EXPECT_EQ(GetControlMaximum(gOverviewScrollBar), 3);
                // Definition 8 is outside the first four cells, so this shows that all levels are
                // loaded at the opening and not as they scroll into view.
                EXPECT_EQ(LiveDefinition(2, lib, 8)->levels[0].objectCount > 0, true) << "loaded for the grid";
                fitted = gOverviewScale;
                pitch2 = gOverviewCellSize;
                ChooseOverviewLayout(d, 3);
                pitch3 = gOverviewCellSize;
                rescaled = gOverviewScale;
                EXPECT_EQ(GetControlMaximum(gOverviewScrollBar), 0);
              }),
           Click(5108, 4), Click(5108, 11), Click(5108, 19), Cancel(5108)});
  EXPECT_GT(fitted, 0);
  // A cell's drawing area is its pitch less 13 pixels. Smaller cells need a larger scale for the
  // same model size: with pitches of 113 and 73, the scale would grow by 100 / 60.
  EXPECT_NEAR(rescaled, fitted * (pitch2 - 13) / (pitch3 - 13), 1e-9);
  EXPECT_EQ(gOverviewScale, rescaled) << "Cancel keeps the scale";
  EXPECT_EQ(gOverviewLayout, 2);
  EXPECT_EQ(gPreviewColourChoice, 1);
  EXPECT_EQ(gOverviewShowFlags, 3);
  EXPECT_EQ(gOverviewKeepInMemory, 0);
  EXPECT_GT(LiveDefinition(2, lib, 4)->levels[0].objectCount, 0) << "loaded before: kept";
  EXPECT_EQ(LiveDefinition(2, lib, 8)->levels[0].objectCount, 0) << "loaded by the overview: freed";
  EXPECT_EQ(LiveDefinition(2, lib, 8)->levels[0].flags & kLevelInUse, 0);
}

// The detail level chosen here is only for looking: OK gives the palette its own level back,
// although the other choices are kept. With the levels kept in memory, the objects stay loaded but
// the in-use mark is still cleared, as the overview no longer holds them.
TEST_F(OverviewDialogs, OkKeepsTheChoicesButTheDetailLevelAndKeepInMemoryKeepsLevels) {
  const std::int16_t lib = NineDefinitions();
  RunWith([] { ShowLibraryOverview(2); },
          {Do(5108, [](win32::HWND d) { ChooseOverviewDetail(d, 1); }),
           Do(5108, [](win32::HWND) { EXPECT_EQ(gSymbolsDetailLevel, 1); }), Click(5108, 4), Click(5108, 19),
           Ok(5108)});
  EXPECT_EQ(gSymbolsDetailLevel, 0) << "the palette's level comes back";
  EXPECT_EQ(gPreviewColourChoice, 0);
  EXPECT_EQ(gOverviewKeepInMemory, 1);
  EXPECT_GT(LiveDefinition(2, lib, 8)->levels[0].objectCount, 0);
  EXPECT_EQ(LiveDefinition(2, lib, 8)->levels[0].flags & kLevelInUse, 0);
  EXPECT_EQ(*window().project.lastObject, -1) << "the scratch object is gone";
}

// Opening loads every definition's level under one progress window.
TEST_F(OverviewDialogs, OpeningLoadsTheLevelsUnderOneProgressWindow) {
  NineDefinitions();
  CopyPhases().clear();
  SetProgressPhaseObserver(RecordCopyPhase);
  RunWith([] { ShowLibraryOverview(2); }, {Cancel(5108)});
  SetProgressPhaseObserver(nullptr);
  EXPECT_EQ(CopyPhases(), std::vector<std::string>{"Loading Definitions"});
  EXPECT_EQ(ProgressWindow(), nullptr);
}

// The Fit button under the grid fits the scale and, once it has acted, the row of view
// buttons shows as it did before the click.
TEST_F(OverviewDialogs, TheFitButtonLeavesTheRowOfViewButtonsShown) {
  NineDefinitions();
  constexpr int kGrid = 7, kFit = 5;
  auto buttonRow = [](win32::HWND d) {
    Rect item{};
    GetDialogItemRect(d, kGrid, &item);
    // The row lies just under the last row of cells, so its place follows from the grid's top, the
    // number of rows and the cell size. It has to be worked out again whenever the layout may have
    // changed.
    const std::int16_t bottom = static_cast<std::int16_t>(item.top + gOverviewLayout * gOverviewCellSize + 3);
    return Rect{item.left, bottom, static_cast<std::int16_t>(item.left + kPreviewButtonCount * kPreviewButtonPitch),
                static_cast<std::int16_t>(bottom + 18)};
  };
  auto pixels = [&](win32::HWND d) {
    const Rect r = buttonRow(d);
    const win32::POINT a = dialogtest::ScreenPoint(d, Point{r.left, r.top});
    std::vector<std::uint32_t> out;
    for (int y = a.y; y < a.y + (r.bottom - r.top); ++y)
      for (int x = a.x; x < a.x + (r.right - r.left); ++x) out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
    return out;
  };
  std::vector<std::uint32_t> before, after;
  int ink = 0;
  RunWith([] { ShowLibraryOverview(2); },
          {Do(5108,
              [&](win32::HWND d) {
                before = pixels(d);
                for (std::uint32_t p : before) ink += p != 0xFFFFFF && p != before.front();
                const Rect r = buttonRow(d);
                // Buttons count from 1, so the fifth starts four pitches from the left, and 9
                // pixels further in is well inside it.
                dialogtest::ClickLocal(d, Point{static_cast<std::int16_t>(r.left + (kFit - 1) * kPreviewButtonPitch + 9),
                                                static_cast<std::int16_t>(r.top + 9)});
              }),
           Do(5108, [&](win32::HWND d) { after = pixels(d); }), Cancel(5108)});
  ASSERT_GT(ink, 100) << "the buttons are drawn";
  ASSERT_EQ(after.size(), before.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < after.size(); ++i) differing += after[i] != before[i];
  EXPECT_EQ(differing, 0u) << "the row as it was";
}

// The mouse over the grid takes the pane tool's cursor (turning, in a model window) and
// gives it back when it leaves.
TEST_F(OverviewDialogs, TheCursorFollowsTheMouseOverTheGrid) {
  NineDefinitions();
  std::int16_t over = -1, away = -1;
  auto moveTo = [](win32::HWND d, Point p) {
    win32::POINT a{p.h, p.v};
    win32::ClientToScreen(d, &a);
    host::headless::MoveMouse(a.x, a.y);
  };
  RunWith([] { ShowLibraryOverview(2); },
          {Do(5108,
              [&](win32::HWND d) {
                Rect grid{};
                GetDialogItemRect(d, 7, &grid);
                moveTo(d, Point{(grid.left + grid.right) / 2, (grid.top + grid.bottom) / 2});
              }),
           Do(5108,
              [&](win32::HWND d) {
                over = gPreviewCursor;
                Rect grid{};
                GetDialogItemRect(d, 7, &grid);
                moveTo(d, Point{grid.left - 6, grid.top - 6});
              }),
           Do(5108, [&](win32::HWND) { away = gPreviewCursor; }), Cancel(5108)});
  EXPECT_EQ(over, 300) << "the turning tool's cursor";
  EXPECT_EQ(away, 0);
}

// An arrow moves the grid by one row and draws only the row that came in: a mark painted
// in row 2 is found in row 1 afterwards.
TEST_F(OverviewDialogs, AnArrowScrollMovesTheRowsAndDrawsOnlyTheNewOne) {
  NineDefinitions();
  const std::uint32_t mark = 0xFF00FF;
  std::uint32_t moved = 0, newRow = 0;
  auto screen = [](win32::HWND d, Point p) {
    win32::POINT a{p.h, p.v};
    win32::ClientToScreen(d, &a);
    return a;
  };
  // The centre of the first cell in a row, counted from 0. The drawing area starts 2 pixels in and
  // is 14 less than the pitch, so with a pitch of 100 the centre of row 1 is 2 + 100 + 43 = 145
  // pixels below the grid's top.
  auto centre = [](win32::HWND d, std::int16_t row) {
    Rect grid{};
    GetDialogItemRect(d, 7, &grid);
    const std::int32_t s = gOverviewCellSize;
    return Point{grid.left + 2 + (s - 14) / 2, grid.top + 2 + row * s + (s - 14) / 2};
  };
  RunWith([] { ShowLibraryOverview(2); },
          {Do(5108,
              [&](win32::HWND d) {
                ASSERT_EQ(GetControlValue(gOverviewScrollBar), 0);
                // Painting goes to the current port, so the dialog is made current for the mark,
                // and the colour and the port are put back afterwards. Otherwise the dialog's own
                // drawing would go on in magenta.
                GrafPtr saved = CurrentPort();
                SetPort(d);
                const Point c = centre(d, 1);
                const Rect dot{c.h - 3, c.v - 3, c.h + 3, c.v + 3};
                RGBColor magenta{0xFFFF, 0, 0xFFFF};
                RGBForeColor(&magenta);
                PaintRect(&dot);
                ForeColor(blackColor);
                SetPort(saved);
                const win32::POINT at = screen(d, c);
                ASSERT_EQ(host::headless::Pixel(at.x, at.y) & 0xFFFFFF, mark);
                win32::RECT bar{};
                win32::GetWindowRect(gOverviewScrollBar, &bar);
                // Six pixels above the bottom end of the bar is its down arrow, which scrolls by
                // one row.
                host::headless::Click((bar.left + bar.right) / 2, bar.bottom - 6);
              }),
           Do(5108,
              [&](win32::HWND d) {
                EXPECT_EQ(GetControlValue(gOverviewScrollBar), 1);
                const win32::POINT up = screen(d, centre(d, 0));
                moved = host::headless::Pixel(up.x, up.y) & 0xFFFFFF;
                const win32::POINT in = screen(d, centre(d, 1));
                newRow = host::headless::Pixel(in.x, in.y) & 0xFFFFFF;
              }),
           Cancel(5108)});
  EXPECT_EQ(moved, mark) << "the rows were moved, not drawn again";
  EXPECT_NE(newRow, mark) << "the row that came in was drawn";
}

// A library whose file is gone cannot be loaded for the grid: the opening beeps and the
// dialog ends at once with -2, not with Cancel.
TEST_F(OverviewDialogs, AnOpeningThatCannotLoadTheLevelsEndsWithMinusTwo) {
  NineDefinitions();
  std::filesystem::remove(folder_ + "/Nine");
  std::int32_t result = 0;
  RunWith([&] { result = ShowLibraryOverview(2); }, {});
  EXPECT_EQ(result, -2);
  EXPECT_EQ(*window().project.lastObject, -1) << "no scratch object is left";
}

// Drawing the grid clips each cell on its own and gives the port its clip back, and the
// cursor is the arrow after it. A key that neither the pane nor the dialog takes
// deselects the pane's view button. A new layout erases the old grid first: nothing of
// the old, wider grid stays right of the new one.
TEST_F(OverviewDialogs, TheGridKeepsThePortsClipAndANewLayoutLeavesNoOldCells) {
  NineDefinitions();
  Rect before{}, after{};
  bool clipKept = false, arrow = false;
  std::int8_t button = -1;
  std::vector<std::uint32_t> strip, blank;
  auto screen = [](win32::HWND d, std::int32_t h, std::int32_t v) {
    win32::POINT a{h, v};
    win32::ClientToScreen(d, &a);
    return host::headless::Pixel(a.x, a.y) & 0xFFFFFF;
  };
  RunWith([] { ShowLibraryOverview(2); },
          {Do(5108,
              [&](win32::HWND d) {
                GrafPtr saved = CurrentPort();
                SetPort(d);
                const Rect small{5, 5, 60, 40};
                ClipRect(&small);
                ::SetCursor(GetCursor(300));
                // Called directly, with another cursor set just before it and a clip smaller than
                // the grid. Drawing has to end with the arrow shown and the same small clip in the
                // port.
                DrawOverviewGrid(d, 2, -1);
                // GetClip copies the port's clip into this region. The region belongs to the test,
                // which deletes it once the bounds have been read.
                RgnHandle clip = NewRgn();
                GetClip(clip);
                const Rect r = GetRegionBounds(clip);
                win32::DeleteObject(clip);
                clipKept = r.left == small.left && r.top == small.top && r.right == small.right &&
                           r.bottom == small.bottom;
                arrow = win32::GetCursor() == gArrowCursor;
                // Opens the clip wide again, as the small one would cut off the drawing the dialog
                // does after this step.
                const Rect all{-32000, -32000, 32000, 32000};
                ClipRect(&all);
                SetPort(saved);
                gPreviewViewButton = 2;
                host::headless::PressKey('X');
              }),
           Do(5108,
              [&](win32::HWND d) {
                button = gPreviewViewButton;
                GetDialogItemRect(d, 7, &before);
                ASSERT_TRUE(dialogtest::ClickPopup(d, 0));
              }),
           Do(5108,
              [&](win32::HWND d) {
                MenuHandle menu = nullptr;
                GetDialogPopup(d, 0, &menu, nullptr, nullptr, nullptr);
                ASSERT_TRUE(dialogtest::ClickMenuItem(menu, 5));
              }),
           Do(5108,
              [&](win32::HWND d) {
                GetDialogItemRect(d, 7, &after);
                // The strip right of the new grid and its scroll bar, over the old grid's rows.
                for (std::int32_t v = before.top + 1; v < before.bottom - 1; ++v)
                  for (std::int32_t h = after.right + 18; h < before.right - 1; ++h) strip.push_back(screen(d, h, v));
                // A sample of the bare dialog background from outside even the old, wider grid.
                // Any strip pixel that differs from it is a leftover of an old cell.
                blank.push_back(screen(d, before.right + 30, before.top + 10));
              }),
           Cancel(5108)});
  EXPECT_TRUE(clipKept) << "the port's clip comes back";
  EXPECT_TRUE(arrow);
  EXPECT_EQ(button, 0) << "the view button deselected by the key";
  EXPECT_EQ(gOverviewLayout, 2) << "Cancel restores the layout";
  ASSERT_LT(after.right + 18, before.right - 1) << "the new grid is narrower";
  ASSERT_FALSE(strip.empty());
  std::size_t old = 0;
  for (std::uint32_t p : strip) old += p != blank[0];
  EXPECT_EQ(old, 0u) << "pixels of the old cells left of " << strip.size();
}

// In English units the text gives the drawn length for one foot: at 48 it is 12 / 48 = 0.25 inch.
// Metric units give a plain ratio. Typing works the other way round, so half an inch gives 12 /
// 0.5 = 24, and a metric 20 is the scale itself. A zero is refused with a message and keeps the
// focus in the field.
TEST_F(OverviewDialogs, ScaleTextAndCustomScale) {
  char text[2 * kUnitTextSize + 8];
  gOverviewScale = 48;
  OverviewScaleText(2, text);
  char quarter[kUnitTextSize], foot[kUnitTextSize];
  FormatLength(0.25, quarter, 0);
  FormatLength(12, foot, 0);
  EXPECT_EQ(std::string(text), std::string(quarter) + " = " + foot);
  window().unitFormat->unitType = kMetricUnits;
  gOverviewScale = 50;
  OverviewScaleText(2, text);
  EXPECT_STREQ(text, "1 : 50");
  Run(5110, Steps({Fill(5110, 5, "0"), {Ok(5110), Do(5110, [](win32::HWND d) { EXPECT_TRUE(Focused(d, 5)); })},
                   Fill(5110, 5, "20"), {Ok(5110)}}));
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(gOverviewScale, 20);
  window().unitFormat->unitType = kEnglishUnits;
  gOverviewScale = 48;
  Run(5110, Steps({Fill(5110, 5, "1/2\""), {Ok(5110)}}));
  EXPECT_EQ(gOverviewScale, 24);
}

// ---------------------------------------------------------------------------------------------
// The Symbol Libraries dialog (5081) and its compact options (5109)

class LibrariesDialogWindow : public SymbolPreviewDialogs {
 protected:
  // Starts with the list view, level 1 and no compaction choices, as the pane's geometry and the
  // level buttons depend on them. TearDown sets the palette view to 1 for the tests that follow.
  void SetUp() override {
    SymbolPreviewDialogs::SetUp();
    gSymbolsDetailLevel = 0;
    gSymbolsPaletteView = 0;
    gCompactOptions = 0;
  }
  void TearDown() override {
    gSymbolsPaletteView = 1;
    gCompactOptions = 0;
    SymbolPreviewDialogs::TearDown();
  }
  // A click at a dialog point.
  static void ClickAt(win32::HWND d, Point at) {
    win32::POINT a{at.h, at.v};
    win32::ClientToScreen(d, &a);
    host::headless::Click(a.x, a.y);
  }
  // A point inside the given row of the library list, counted from 0. Rows past the last library
  // give a blank part of the list, which some tests click on purpose.
  static Point LibraryRow(std::int16_t row) {
    return Point{gLibraryListRect.left + 20, gLibraryListRect.top + 6 + kLibraryRowHeight * row};
  }
  std::int16_t Current() const { return LibraryTableOf(2)->currentLibrary; }
};

// The buttons come on in stages. With no library only items 1, 4 and 6 work. A new, empty library
// turns on those that need a library, while those that need a definition stay off.
TEST_F(LibrariesDialogWindow, WithoutLibrariesOnlyNewLoadAndOkThenANewLibraryEnablesTheRest) {
  const std::vector<int> off = {2, 5, 7, 8, 9, 10, 11, 12, 19};
  RunWith([] { OpenSymbolLibrariesDialog(); },
          {Do(5081,
              [&](win32::HWND d) {
                for (int item : {1, 4, 6}) EXPECT_TRUE(Enabled(d, item)) << item;
                for (int item : off) EXPECT_FALSE(Enabled(d, item)) << item;
                EXPECT_EQ(Text(d, 13), "Symbol Definitions [Modeling]");
                EXPECT_TRUE(Checked(d, 17));
                EXPECT_FALSE(Enabled(d, 18));
                // Called directly with a folder and a name, so no file dialog has to be scripted.
                // The 142 bytes checked next are the size of a library without definitions.
                ASSERT_EQ(CreateLibraryFromDialog(d, libs_.Folder(), "Lib"), 0);
                EXPECT_EQ(std::filesystem::file_size(folder_ + "/Lib"), 142u);
                for (int item : {5, 7, 8, 9, 2}) EXPECT_TRUE(Enabled(d, item)) << item;
                for (int item : {10, 11, 12, 19}) EXPECT_FALSE(Enabled(d, item)) << "no definition yet, " << item;
                EXPECT_EQ(GetControlMaximum(gLibraryListScrollBar), 0);
              }),
           Ok(5081)});
  EXPECT_EQ(gLibraryListScrollBar, nullptr) << "the scroll bars go with the dialog";
  ASSERT_GE(Current(), 0);
  EXPECT_TRUE(window().modified && *window().modified);
}

// Duplicating makes the copy current, so the Delete further down is aimed at "Other copy", and the
// alert must name it. Afterwards the current definition has to be a live one again and not the
// deleted record.
TEST_F(LibrariesDialogWindow, ItemHitsDuplicateSortAndDeleteAndALockedLibraryOnlyViews) {
  const std::int16_t lib = BuildLibrary();
  OpenLibrary(2, lib)->flags &= ~kLibraryNameOrder;
  RunWith([] { OpenSymbolLibrariesDialog(); },
          {Do(5081,
              [](win32::HWND d) {
                EXPECT_EQ(Text(d, 11), "Edit.");
                EXPECT_FALSE(Checked(d, 2));
              }),
           Click(5081, 12), Ok(2919),
           Do(5081,
              [&](win32::HWND d) {
                std::int16_t copy = -1;
                FindSymbolDefinition(2, lib, "Other copy", -1, &copy, nullptr);
                EXPECT_GE(copy, 0);
                EXPECT_EQ(CountLiveDefinitions(2, lib), 3);
                ClickItem(d, 2);
              }),
           Do(5081,
              [&](win32::HWND d) {
                EXPECT_TRUE(Checked(d, 2));
                std::int16_t first = -1;
                GetDefinitionAtListPosition(2, lib, 0, &first);
                EXPECT_STREQ(LiveDefinition(2, lib, first)->name, "Cube");
                // The lock is set in memory and the buttons are refreshed by hand, so that the
                // locked state can be checked without leaving the dialog. It is taken off again
                // because Delete is used next.
                OpenLibrary(2, lib)->flags |= kLibraryLocked;
                RefreshLibraryDialogButtons(d);
                EXPECT_EQ(Text(d, 11), "View.");
                for (int item : {2, 10, 12}) EXPECT_FALSE(Enabled(d, item)) << item;
                for (int item : {11, 19, 5, 7}) EXPECT_TRUE(Enabled(d, item)) << item;
                OpenLibrary(2, lib)->flags &= ~kLibraryLocked;
                RefreshLibraryDialogButtons(d);
                ClickItem(d, 10);
              }),
           Ok(5081)});
  const auto& alerts = RecordedAlerts();
  EXPECT_TRUE(std::any_of(alerts.begin(), alerts.end(), [](const AlertCall& a) {
    return a.id == 173 && a.texts[0].find("\"Other copy\"") != std::string::npos;
  })) << "Delete asks first";
  EXPECT_EQ(CountLiveDefinitions(2, lib), 2);
  EXPECT_NE(LiveDefinition(2, lib, OpenLibrary(2, lib)->currentDefinition), nullptr);
  // The order was written: read back, "Cube" leads.
  CloseAllSymbolLibraries(2, -1);
  ASSERT_EQ(LoadSymbolLibrary(2, libs_.Folder(), "Lib", false, false), 0);
  std::int16_t first = -1;
  GetDefinitionAtListPosition(2, Current(), 0, &first);
  EXPECT_STREQ(LiveDefinition(2, Current(), first)->name, "Cube");
}

// Level 2 chosen with the pane's level button, Delete and "Delete Current Level Only":
// level 2 goes, in memory and in the file; level 1 stays.
TEST_F(LibrariesDialogWindow, DeleteCurrentLevelOnlyDeletesTheLevelChosenInThePane) {
  const std::int16_t lib = BuildLibrary();
  std::int16_t cube = -1;
  FindSymbolDefinition(2, lib, "Cube", -1, &cube, nullptr);
  auto levelButton = [](std::int16_t level) {
    // The buttons are 15 pixels apart, and the first three choose the view, so the level buttons
    // start at the fourth place. Level index 1 is centred at 15 * 4 + 7 = 67 pixels from the
    // pane's left.
    return Point{gDefinitionPaneRect.left + 15 * (level + 3) + 7, gDefinitionPaneRect.bottom - 8};
  };
  ScriptedAlertItems().clear();
  // Answers the coming alert with its item 3, the choice that deletes just the current level. The
  // list is emptied first, so that no answer is left from an earlier test.
  ScriptedAlertItems().push_back(3);
  RunWith([] { OpenSymbolLibrariesDialog(); },
          {Do(5081, [&](win32::HWND d) { ClickAt(d, levelButton(1)); }),
           Do(5081,
              [&](win32::HWND) {
                EXPECT_EQ(gSymbolsDetailLevel, 1);
                EXPECT_EQ(OpenLibrary(2, lib)->currentDefinition, cube) << "the one definition with level 2";
              }),
           Click(5081, 10), Ok(5081)});
  const auto& alerts = RecordedAlerts();
  EXPECT_TRUE(std::any_of(alerts.begin(), alerts.end(), [](const AlertCall& a) { return a.id == 174; }));
  const SymbolDefinition* d = LiveDefinition(2, lib, cube);
  ASSERT_NE(d, nullptr) << "only a level went";
  // The bits were 1 + 2 for the two levels, and a value of 1 means that just the first is left.
  // The definition itself must survive, since it still has a level.
  EXPECT_EQ(d->flags & kDefinitionLevelBits, 1) << "level 1 kept, level 2 deleted";
  CloseAllSymbolLibraries(2, -1);
  ASSERT_EQ(LoadSymbolLibrary(2, libs_.Folder(), "Lib", false, false), 0);
  FindSymbolDefinition(2, Current(), "Cube", -1, &cube, nullptr);
  ASSERT_GE(cube, 0);
  EXPECT_EQ(LiveDefinition(2, Current(), cube)->flags & kDefinitionLevelBits, 1) << "so in the file";
  EXPECT_EQ(LoadSymbolLevelObjects(2, Current(), cube, 0, 0, false, false), 0);
}

// The library list keeps its rows while the pane's level buttons change the level and the
// buttons below follow it.
TEST_F(LibrariesDialogWindow, TheLibraryListStaysDrawnWhenTheLevelChanges) {
  BuildLibrary();
  auto levelButton = [](std::int16_t level) {
    return Point{gDefinitionPaneRect.left + 15 * (level + 3) + 7, gDefinitionPaneRect.bottom - 8};
  };
  // Dark pixels of the list's first row (the current library, inverted).
  auto rowInk = [](win32::HWND d) {
    // Counts pixels whose lowest colour byte is below half. The count stays 2 pixels inside the
    // row and leaves out 20 at the right, which keeps the scroll bar from being counted.
    win32::POINT a{gLibraryListRect.left + 2, gLibraryListRect.top + 2};
    win32::ClientToScreen(d, &a);
    int n = 0;
    for (int y = 0; y < kLibraryRowHeight - 4; ++y)
      for (int x = 0; x < gLibraryListRect.right - gLibraryListRect.left - 20; ++x)
        n += (host::headless::Pixel(a.x + x, a.y + y) & 0xFF) < 0x80;
    return n;
  };
  std::vector<int> ink;
  // Each step counts first and clicks afterwards, so an entry shows the list as the previous click
  // left it.
  RunWith([] { OpenSymbolLibrariesDialog(); },
          {Do(5081, [&](win32::HWND d) { ink.push_back(rowInk(d)), ClickAt(d, levelButton(2)); }),
           Do(5081, [&](win32::HWND d) { ink.push_back(rowInk(d)), ClickAt(d, levelButton(0)); }),
           Do(5081, [&](win32::HWND d) { ink.push_back(rowInk(d)); }), Ok(5081)});
  ASSERT_EQ(ink.size(), 3u);
  EXPECT_GT(ink[0], 40) << "the current library's row, inverted";
  EXPECT_GT(ink[1], 40) << "after level 3 was chosen";
  EXPECT_GT(ink[2], 40) << "after level 1 was chosen again";
}

// Two posted clicks on a definition's row of the pane: the second makes a double click,
// which opens that definition's dialog.
TEST_F(LibrariesDialogWindow, ADoubleClickOnADefinitionOpensItsDialog) {
  const std::int16_t lib = BuildLibrary();
  std::int16_t first = -1;
  GetDefinitionAtListPosition(2, lib, 0, &first);
  ASSERT_GE(first, 0);
  const std::string name = LiveDefinition(2, lib, first)->name;
  std::string shown;
  RunWith([] { OpenSymbolLibrariesDialog(); },
          {Do(5081,
              [](win32::HWND d) {
                // List rows start 28 pixels below the pane's top, 12 apart.
                const Point row{gDefinitionPaneRect.left + 20, gDefinitionPaneRect.top + 28 + 5};
                ClickAt(d, row);
                ClickAt(d, row);
              }),
           Do(5082,
              [&](win32::HWND) {
                const SymbolLibrary* l = OpenLibrary(2, lib);
                shown = l && LiveDefinition(2, lib, l->currentDefinition) ? LiveDefinition(2, lib, l->currentDefinition)->name : "";
              }),
           Cancel(5082), Ok(5081)});
  EXPECT_EQ(shown, name) << "the definition double-clicked";
}

// Duplicate shows its reading and writing in a progress window, closed when it ends.
TEST_F(LibrariesDialogWindow, DuplicatingShowsItsLevelsInAProgressWindow) {
  const std::int16_t lib = BuildLibrary();
  CopyPhases().clear();
  SetProgressPhaseObserver(RecordCopyPhase);
  RunWith([] { OpenSymbolLibrariesDialog(); }, {Click(5081, 12), Ok(2919), Ok(5081)});
  SetProgressPhaseObserver(nullptr);
  std::int16_t copy = -1;
  FindSymbolDefinition(2, lib, "Other copy", -1, &copy, nullptr);
  ASSERT_GE(copy, 0);
  // "Other" has level 1 only, so there is one reading and one writing phase for a level, followed
  // by the pair for the decomposed objects. The order shows that a level is written before the
  // next thing is read.
  const std::vector<std::string> expected = {"Loading \"Other\" Level 1", "Saving \"Other copy\" Level 1",
                                             "Loading Decomposed Objects", "Saving Decomposed Objects"};
  EXPECT_EQ(CopyPhases(), expected);
  EXPECT_EQ(ProgressWindow(), nullptr);
}

// A new library becomes the current one, so the test starts in the empty "Other", where Delete is
// off. A click below the last row changes nothing, and a click on row 0 selects "Lib".
TEST_F(LibrariesDialogWindow, LibraryListClicksAndADefinitionDraggedOntoAnotherLibrary) {
  const std::int16_t lib = BuildLibrary();
  const std::int16_t other = libs_.NewLibrary("Other");
  ASSERT_EQ(Current(), other);
  RunWith([] { OpenSymbolLibrariesDialog(); },
          {Do(5081, [](win32::HWND d) { ClickAt(d, LibraryRow(4)); }),
           Do(5081,
              [&](win32::HWND d) {
                EXPECT_EQ(Current(), other) << "below the last library";
                EXPECT_FALSE(Enabled(d, 10));
                ClickAt(d, LibraryRow(0));
              }),
           Do(5081,
              [&](win32::HWND d) {
                EXPECT_EQ(Current(), lib);
                EXPECT_TRUE(Enabled(d, 10));
                // A drop target is a library index, not a row number. The current library and
                // blank rows give -1, so a definition cannot be dropped on its own library.
                EXPECT_EQ(LibraryDropTargetAt(LibraryRow(0)), -1) << "the current library";
                EXPECT_EQ(LibraryDropTargetAt(LibraryRow(1)), other);
                EXPECT_EQ(LibraryDropTargetAt(LibraryRow(2)), -1) << "no library there";
              }),
           Do(5081,
              [&](win32::HWND) {
                std::int16_t cube = -1;
                FindSymbolDefinition(2, lib, "Cube", -1, &cube, nullptr);
                OpenLibrary(2, lib)->currentDefinition = cube;
                // Dropped on the row of "Other", it is copied there.
                EXPECT_EQ(CopyCurrentDefinitionToLibrary(2, LibraryDropTargetAt(LibraryRow(1))), 0);
              }),
           Ok(5081)});
  EXPECT_STREQ(LiveDefinition(2, lib, OpenLibrary(2, lib)->currentDefinition)->name, "Cube");
  std::int16_t copied = -1;
  FindSymbolDefinition(2, other, "Cube", -1, &copied, nullptr);
  EXPECT_GE(copied, 0);
  EXPECT_EQ(CountLiveDefinitions(2, lib), 2) << "the source keeps its definitions";
  OpenLibrary(2, other)->flags |= kLibraryLocked;
  // Returns 0 for the locked library as it does for a copy that worked. The number of definitions
  // is what shows that nothing was added.
  EXPECT_EQ(CopyCurrentDefinitionToLibrary(2, other), 0);
  EXPECT_EQ(CountLiveDefinitions(2, other), 1) << "nothing goes into a locked library";
}

// The pane shrinks from the room it is given to a whole number of rows or cells, and the scroll
// bar follows its right edge. Each click changes the view and the next step measures the result.
// Going back to the list must give the first rectangle again.
TEST_F(LibrariesDialogWindow, TheViewButtonsSizeThePaneToWholeCellsAndMoveItsScrollBar) {
  BuildLibrary();
  Rect item{}, list{}, icons{};
  auto button = [](std::int16_t k) {
    return Point{gDefinitionPaneRect.left + 15 * k + 7, gDefinitionPaneRect.bottom - 8};
  };
  auto barRect = [] {
    win32::RECT b{};
    win32::GetWindowRect(gDefinitionPaneScrollBar, &b);
    return b;
  };
  RunWith([] { OpenSymbolLibrariesDialog(); },
          {Do(5081,
              [&](win32::HWND d) {
                GetDialogItemRect(d, kLibrariesPane, &item);
                list = gDefinitionPaneRect;
                EXPECT_EQ(list.left, item.left + 1);
                EXPECT_EQ(list.right, item.right - 1) << "a list keeps the pane's width";
                // The list's rows are 12 pixels high and 31 pixels of the pane's height are not
                // rows, so what is left has to divide by 12. A height of 151, for example, holds
                // 10 rows.
                EXPECT_EQ((list.bottom - list.top - 31) % 12, 0) << "whole rows";
                EXPECT_LE(list.bottom, item.bottom - 1);
                ClickAt(d, button(1));
              }),
           Do(5081,
              [&](win32::HWND d) {
                EXPECT_EQ(gSymbolsPaletteView, 1);
                icons = gDefinitionPaneRect;
                const Rect base{item.left + 1, item.top + 1 - 28, item.right - 1, item.bottom - 1};
                const GridSizeTable sizes = DefinitionPaneSizes(base);
                // A cell in this view is 68 by 80 pixels. With 4 columns and 2 rows the pane would
                // be 4 * 68 + 19 = 291 wide and 2 * 80 + 16 + 31 = 207 high. The column and row
                // numbers come from DefinitionPaneSizes for the room available.
                EXPECT_EQ(icons.right - icons.left, sizes.columns[1] * 68 + 19);
                EXPECT_EQ(icons.bottom - icons.top, sizes.rows[1] * 80 + 16 + 31);
                EXPECT_LE(icons.right, item.right - 1);
                EXPECT_LE(icons.bottom, item.bottom - 1);
                EXPECT_EQ(gDefinitionAreaRect.right, icons.right + 1);
                win32::POINT corner{gDefinitionAreaRect.right, gDefinitionAreaRect.bottom};
                win32::ClientToScreen(d, &corner);
                const win32::RECT b = barRect();
                EXPECT_EQ(b.right, corner.x) << "the scroll bar stands at the new right edge";
                EXPECT_EQ(b.bottom, corner.y);
                ClickAt(d, button(2));
              }),
           Do(5081,
              [&](win32::HWND d) {
                EXPECT_EQ(gSymbolsPaletteView, 2);
                EXPECT_EQ((gDefinitionPaneRect.right - gDefinitionPaneRect.left - 19) % 36, 0);
                ClickAt(d, button(0));
              }),
           Do(5081,
              [&](win32::HWND) {
                EXPECT_EQ(gSymbolsPaletteView, 0);
                EXPECT_EQ(gDefinitionPaneRect.right, list.right) << "back to the list's size";
                EXPECT_EQ(gDefinitionPaneRect.bottom, list.bottom);
              }),
           Ok(5081)});
}

// A drag with posted input: the press on a definition of the pane, the mouse over a blank
// part of the dialog (the outline follows it, its top left 10 pixels above and left of
// the mouse), then over another library's row (highlighted), and the release there.
TEST_F(LibrariesDialogWindow, APostedDragCarriesTheOutlineOffThePaneAndDropsOnALibraryRow) {
  const std::int16_t lib = BuildLibrary();
  const std::int16_t other = libs_.NewLibrary("Other");
  // Creating "Other" made it current, so the source library is selected again before the dialog
  // opens.
  LibraryTableOf(2)->currentLibrary = lib;
  std::string dragged;
  int stage = 0;
  bool outlineFollowed = false, rowLit = false;
  std::int16_t result = -9;
  bool closing = false;
  // The drag runs its own input loop inside ClickSymbolsPalette, so scripted steps cannot reach
  // it. An idle handler feeds it instead: each time the loop runs dry and waits, the handler looks
  // at the screen and supplies the next move. One step holds it all.
  RunWith([] { OpenSymbolLibrariesDialog(); },
          {Do(5081, [&](win32::HWND d) {
            std::int16_t first = -1;
            GetDefinitionAtListPosition(2, lib, 0, &first);
            dragged = LiveDefinition(2, lib, first)->name;
            auto screen = [d](Point p) {
              win32::POINT s{p.h, p.v};
              win32::ClientToScreen(d, &s);
              return s;
            };
            auto pixel = [&](Point p) {
              const win32::POINT s = screen(p);
              return host::headless::Pixel(s.x, s.y) & 0xFFFFFF;
            };
            const Point press{gDefinitionPaneRect.left + 30, gDefinitionPaneRect.top + 28 + 6};
            // Halfway between the library list with its scroll bar and the definition area, where
            // the dialog is empty, so that a changed pixel there can come only from the drag's
            // outline.
            const Point blank{static_cast<std::int32_t>((gLibraryListRect.right + 16 + gDefinitionAreaRect.left) / 2),
                              gDefinitionAreaRect.top + 60};
            const Point row = LibraryRow(1);
            const Point rowInside{gLibraryListRect.right - 4, row.v};
            // The outline's top edge runs right from 10 pixels left of the mouse.
            std::vector<Point> edge;
            // Eight points along the outline's expected top edge, sampled before the drag starts.
            // They are compared again once the mouse has reached the blank part.
            for (std::int32_t x = blank.h - 10; x < blank.h - 2; ++x) edge.push_back(Point{x, blank.v - 10});
            std::vector<std::uint32_t> before;
            for (const Point& e : edge) before.push_back(pixel(e));
            const std::uint32_t rowBefore = pixel(rowInside);

            const win32::POINT at = screen(press);
            host::headless::MoveMouse(at.x, at.y);
            host::headless::PressButton();
            win32::MSG down;
            // Takes the queued messages out up to and including the button press. The test passes
            // the press to ClickSymbolsPalette itself, and a press left in the queue would also be
            // handled by the drag or the dialog.
            while (win32::PeekMessageA(&down, nullptr, 0, 0, win32::PM_REMOVE))
              if (down.message == win32::WM_LBUTTONDOWN) break;
            host::headless::SetIdleHandler([&] {
              if (stage == 0) {
                const win32::POINT s = screen(blank);
                host::headless::MoveMouse(s.x, s.y);
              } else if (stage == 1) {
                // The drag waits for input only once it has drawn what the mouse asked.
                int changed = 0;
                // Two changed pixels out of the eight are enough, so the test does not depend on
                // the outline being drawn as a solid line.
                for (std::size_t i = 0; i < edge.size(); ++i) changed += pixel(edge[i]) != before[i];
                outlineFollowed = changed >= 2;
                const win32::POINT s = screen(row);
                host::headless::MoveMouse(s.x, s.y);
              } else if (stage == 2) {
                rowLit = pixel(rowInside) != rowBefore;
                host::headless::ReleaseButton();
              } else {
                // Returning false says that no more input will come. The stage stays at 3 if the
                // drag ended with the release, and this is checked after the run.
                return false;
              }
              ++stage;
              return true;
            });
            SetPort(d);
            Point global = press;
            // ClickSymbolsPalette takes the press in global coordinates, and the conversion uses
            // the current port, so the dialog has to be made current first.
            LocalToGlobal(&global);
            std::int16_t change = 0;
            result = ClickSymbolsPalette(d, &gDefinitionPaneRect, global, gDefinitionPaneScrollBar, &change);
            // Replaces the first handler before this step returns, because that one refers to
            // variables local to the step. The new one posts a single OK to close the dialog and
            // supplies nothing after that.
            host::headless::SetIdleHandler([&closing, d] {
              if (closing) return false;
              closing = true;
              win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
              return true;
            });
          })});
  EXPECT_EQ(stage, 3) << "the drag ended before its input ran out";
  EXPECT_TRUE(outlineFollowed);
  EXPECT_TRUE(rowLit);
  EXPECT_GE(result, 0) << "a click in the list area";
  std::int16_t copied = -1;
  FindSymbolDefinition(2, other, dragged.c_str(), -1, &copied, nullptr);
  EXPECT_GE(copied, 0) << dragged << " was copied onto the other library";
  EXPECT_EQ(CountLiveDefinitions(2, lib), 2) << "the source keeps its definitions";
}

// The cleaning choice makes sense only when the file has dead records. Without them its box is
// disabled and shown unchecked although its bit is set, and Cancel has to give back the full value
// 3, including the bit that was not shown. Item 4 stands for bit 1 and item 5 for bit 2.
TEST_F(LibrariesDialogWindow, CompactOptionsOfferCleaningOnlyWithDeadRecordsAndCancelRestores) {
  const std::int16_t lib = BuildLibrary();
  gCompactOptions = 3;
  Run(5109, {Do(5109,
                [](win32::HWND d) {
                  EXPECT_FALSE(Enabled(d, 5));
                  EXPECT_FALSE(Checked(d, 5));
                  EXPECT_TRUE(Checked(d, 4));
                }),
             Click(5109, 4), Cancel(5109)});
  EXPECT_EQ(gCompactOptions, 3) << "Cancel gives back the byte as it was";
  // A replaced level leaves dead records: the item is offered and compaction shrinks the file.
  libs_.ScratchCube({3, 0, 0});
  std::int16_t cube = -1;
  FindSymbolDefinition(2, lib, "Cube", -1, &cube, nullptr);
  // Writes level 1 of "Cube" again over the existing one, which leaves the old record dead in the
  // file. The flag set on the next line is what the dialog looks at to offer cleaning.
  libs_.WriteLevel(lib, cube, 0, "Cube", {0, 0, 0}, 0, true);
  OpenLibrary(2, lib)->flags |= kLibraryDeadRecords;
  const auto before = std::filesystem::file_size(folder_ + "/Lib");
  // The compacted file keeps the old file's date.
  const auto dated = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  std::filesystem::last_write_time(folder_ + "/Lib", dated);
  const auto stamped = std::filesystem::last_write_time(folder_ + "/Lib");
  gCompactOptions = 0;
  RunWith([] { OpenSymbolLibrariesDialog(); },
          {Click(5081, 8), Do(5109, [](win32::HWND d) { EXPECT_TRUE(Enabled(d, 5)); }), Click(5109, 5), Ok(5109),
           Ok(5081)});
  EXPECT_EQ(gCompactOptions, 2);
  ASSERT_FALSE(RecordedAlerts().empty());
  EXPECT_EQ(RecordedAlerts().back().id, 172);
  EXPECT_EQ(RecordedAlerts().back().texts[0].rfind("The Library File Size Was Reduced By ", 0), 0u)
      << RecordedAlerts().back().texts[0];
  EXPECT_LT(std::filesystem::file_size(folder_ + "/Lib"), before);
  // Compared in whole seconds, since the date may lose its fractions when it is copied to the new
  // file.
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(std::filesystem::last_write_time(folder_ + "/Lib") -
                                                             stamped)
                .count(),
            0);
}

// Query Object's "Symbol..." runs 5083 on the queried instance: OK there and in Query
// Object keeps the change in one undo step; Cancel in Query Object takes it back.
TEST_F(SymbolPreviewDialogs, QueryObjectRunsTheInstanceDialogForItsInstance) {
  BuildLibrary();
  const std::int32_t other = Instance("Lib", "Cube", {5, 5, 5});
  const std::int32_t i = Instance("Lib", "Cube", {1, 2, 3});
  const SymbolInstanceRecord before = Record(i);
  gQueryObject = i;
  gEditObject = other;
  std::string title;
  EXPECT_EQ(Run(6005, Steps({{Do(6005, [&](win32::HWND d) { title = Text(d, 10); }), Click(6005, 10)},
                             Fill(5083, 10, "2"),
                             {Ok(5083), Cancel(6005)}})),
            0);
  EXPECT_EQ(title, "Symbol...");
  EXPECT_EQ(gEditObject, other) << "the symbol tools' instance is left alone";
  // Cancel in Query Object undoes what 5083 changed.
  EXPECT_EQ(Record(i).scale.x, before.scale.x);
  EXPECT_EQ(Record(i).scale.z, before.scale.z);
  EXPECT_EQ(Record(i).offset.z, before.offset.z);
  EXPECT_EQ(Record(i).flags, before.flags);
  EXPECT_EQ(Record(i).reference, before.reference);

  EXPECT_EQ(Run(6005, Steps({{Click(6005, 10)}, Fill(5083, 10, "2"), {Ok(5083), Ok(6005)}})), 1);
  EXPECT_EQ(Record(i).scale.x, 2);
  EXPECT_EQ(Record(other).scale.x, before.scale.x);
  UndoLastStep(2, window().journal, window().journalEnd, window().journalNewest, 1);
  EXPECT_EQ(Record(i).scale.x, before.scale.x);
}

}  // namespace
}  // namespace optionstest
