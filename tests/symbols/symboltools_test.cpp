// The symbol tools: definitions made from picked objects, instances placed by one,
// two or four points, exploded, edited and carried along by transformations.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/progress.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "model/attributes.h"
#include "model/copyname.h"
#include "model/matrix.h"
#include "model/topology.h"
#include "model/undo.h"
#include "symbols/library/windowdecompose.h"
#include "shell/startup.h"
#include "symbols/library/facecounts.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/thumbnails.h"
#include "tests/symbols/symbols_fixture.h"
#include "toolbox/windows.h"
#include "tools/edit/instancemirror.h"
#include "tools/edit/mirror.h"
#include "tools/options/queryobject.h"
#include "tools/symbols/createdefinition.h"
#include "tools/symbols/instancedialogs.h"
#include "tools/symbols/symboltools.h"
#include "views/planes.h"
#include "views/viewstate.h"

namespace symboltest {
namespace {

// Fixture that runs the symbol tools against one real window in slot kSlot, with working undo and
// redo journals, library files in a scratch folder and scripted answers in place of dialogs. The
// tests build cubes with PlacedCube or LibraryWithCube, select them with Pick, call a tool, then
// judge the result through Live, Undo, ErrorShown or the library file itself.
class SymbolTools : public SymbolLibraryTest {
 protected:
  // The order matters: the screen exists before the window is made, and gScratchFolder is set
  // before anything deletes, opens or creates a journal file. The process-wide settings at the end
  // are reset here because some tests change them and leave them changed.
  void SetUp() override {
    fixturehelp::StartScreen(640, 480, "kelvQ_SymbolTools");
    SymbolLibraryTest::SetUp();
    // The journal writes objects and group trees through the formats the start-up hooks in,
    // whether or not an earlier test in the process started the program.
    InstallHooks();
    fixturehelp::ShowModelWindow(kSlot, Rect{20, 20, 340, 260}, Rect{0, 0, 320, 240});
    gScratchFolder = folder_;
    DeleteStaleUndoFiles(gScratchFolder);
    OpenRedoJournal();
    // Raised but not lowered, so a higher slot already in use keeps its place.
    if (gHighestWindowSlot < kSlot) gHighestWindowSlot = kSlot;
    // The journal is made again now that the scratch folder is known.
    FreeWindowJournal(kSlot);
    ASSERT_EQ(InitWindowJournal(kSlot), 0);
    gWindowRecords[kSlot].slotState = kSlotShown;
    gCurrentWindow = kSlot;
    ReopenUndoJournal(kSlot);
    ClearRedoJournal();
    // From here dialogs take their answers from ScriptedDialogResults in the order pushed: the
    // tests push 1 to accept and 2 to cancel. The list is emptied so that an answer left over from
    // an earlier test cannot be used up by the first dialog of this one.
    SetDialogScript(true);
    ScriptedDialogResults().clear();
    RecordedErrors().clear();
    // Levels are counted from 0 here, so 0 selects levels[0], which the program's texts call Level
    // 1.
    gSymbolsDetailLevel = 0;
    gDefinitionOriginMode = 0;
    gDefinitionObjectsStatus = 0;
    gKeepExistingHandle = 0;
    gInstancePlacementOptions = InstancePlacementOptions{0, 0, 0, 0, 0, {1, 1, 1}, {0, 0, 0}};
    gExplosionLevelReads = 0;
  }

  // Takes things down from the inside out: picks and journals go while the window record is still
  // whole, then the windows, then the library fixture, and the screen last.
  void TearDown() override {
    SetDialogScript(false);
    ClearPickList(kSlot, window().pickList, 0);
    // SetUp can stop at its ASSERT without a journal, and TearDown still runs then, so the slot is
    // asked first.
    if (gWindowRecords[kSlot].journal) CloseUndoJournal(kSlot);
    gCurrentWindow = -1;
    CloseRedoJournal(0);
    // Goes through the whole slot table, since a tool may have opened windows besides the one in
    // kSlot. Each pointer is cleared after the disposal so that nothing later reaches a disposed
    // window.
    for (std::int16_t slot = 0; slot < gWindowSlotCount; ++slot) {
      if (gWindowRecords[slot].window) DisposeWindow(gWindowRecords[slot].window);
      gWindowRecords[slot].window = nullptr;
    }
    SymbolLibraryTest::TearDown();
    gScratchFolder = -1;
    // The screen the test started goes with it: the next test starts its own.
    fixturehelp::DisposeDefaultColorTable();
    fixturehelp::StopToolbox();
  }

  // A unit cube at the point with its group node, in the project.
  std::int32_t PlacedCube(ModelPoint at) {
    // The cube is built at its own origin and its points are then moved in place. lastPoint is the
    // index of the last point, not a count, hence the <= in the loop.
    const std::int32_t i = BuildUnitCube(kSlot);
    for (std::int32_t k = 0; k <= object(i).lastPoint; ++k) {
      ModelPoint& p = object(i).points[k];
      p.x += at.x, p.y += at.y, p.z += at.z;
    }
    // Room for the nodes is made before the object is hung into the tree. AddNewObjectToGroupTree
    // is given no index, so it has to follow directly on the creation of the object it is meant
    // for. EXPECT is used because an ASSERT cannot leave a function that returns a value.
    EXPECT_EQ(GrowGroupNodes(kSlot, 2), 0);
    AddNewObjectToGroupTree(kSlot);
    return i;
  }

  // Selects the object without a click. The tools then work on the pick list, and the 0, 0 that
  // the tests pass as the click point plays no part in choosing the object.
  void Pick(std::int32_t objectIndex) {
    std::int16_t at = -1;
    AddToPickList(kSlot, window().pickList, 0, 0, 0, 0, kPickObject, objectIndex, -1, &at);
  }

  // Returns the indices of the slots in use in rising order, so a result can be compared directly
  // with a list of indices noted at creation. Deleted objects leave gaps in the table, which is
  // why lastObject alone does not tell how many objects there are.
  std::vector<std::int32_t> Live() {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i <= *project().lastObject; ++i)
      if (ObjectSlotInUse(&object(i))) out.push_back(i);
    return out;
  }

  // Takes back one journal step. Any return other than 1 counts as a failure, so a test that
  // expects a single step to restore everything calls this once.
  bool Undo() {
    WindowRecord& w = window();
    return UndoLastStep(kSlot, w.journal, w.journalEnd, w.journalNewest, 0) == 1;
  }

  // Looks through all the errors recorded since the list was last emptied, not just the newest. A
  // test that might already hold the same number has to clear RecordedErrors first.
  bool ErrorShown(std::int16_t index) {
    for (const ErrorReport& e : RecordedErrors())
      if (e.list == 154 && e.index == index) return true;
    return false;
  }

  // A library with one definition of one cube; its origin at 0 and scale point at x 2.
  // The cube can be given more before the level is written.
  std::int16_t LibraryWithCube(std::int16_t* definition, const std::function<void(ObjectRecord&)>& dress = {}) {
    // The cube is built in the scratch project, dressed there and then written as level 0 of a new
    // definition; the -1 stands for having no definition yet. Dressing has to come before
    // WriteLevel, otherwise the additions would not be in the file when the level is read back.
    const std::int16_t lib = NewLibrary("Lib");
    ScratchCube();
    if (dress) dress(object(0, kScratchProjectSlot));
    *definition = WriteLevel(lib, -1, 0, "Cube");
    SymbolDefinition* d = LiveDefinition(kSlot, lib, *definition);
    d->levels[0].scalePoint = {2, 0, 0};
    // PlaceInstanceAtPoints is given no definition, so the current one of the library decides what
    // it places.
    OpenLibrary(kSlot, lib)->currentDefinition = *definition;
    return lib;
  }
};

TEST_F(SymbolTools, DefinitionFromPickedBoxesReplacedByOneInstanceAndUndoneAtOnce) {
  const std::int16_t lib = NewLibrary("Lib");
  // The size of a library with no definitions, used again further down to show that a refused
  // creation has left the file at its empty size.
  EXPECT_EQ(ReadLibraryBytes(PathOf("Lib")).size(), 142u);
  // Unit cubes starting at x 0 and 3 and at y 0 and 4 span x from 0 to 3 + 1 = 4 and y from 0 to 4
  // + 1 = 5, which gives the scale point expected below.
  const std::int32_t a = PlacedCube({0, 0, 0}), b = PlacedCube({3, 0, 0}), c = PlacedCube({0, 4, 0});
  Pick(a), Pick(b), Pick(c);
  // With 3 the picked objects give way to an instance of the new definition; with 0, as the
  // fixture sets it, they stay.
  gDefinitionObjectsStatus = 3;
  // No name is passed to the creation, so the name dialog comes up; accepting it unchanged takes
  // the proposed "Definition 1".
  ScriptedDialogResults().push_back(1);
  ASSERT_EQ(CreateSymbolDefinition(kSlot, 0, 0, nullptr, nullptr, nullptr, false), 0);

  std::int16_t index = -1, has = 0;
  FindSymbolDefinition(kSlot, lib, "Definition 1", 0, &index, &has);
  ASSERT_GE(index, 0);
  EXPECT_EQ(has, 1);
  EXPECT_EQ(OpenLibrary(kSlot, lib)->currentDefinition, index);
  // This reference points into the library table in memory. It must not be used after the
  // libraries are closed below, and the definition is looked up afresh there.
  const SymbolLevel& level = LiveDefinition(kSlot, lib, index)->levels[0];
  EXPECT_EQ(level.thumbnailSize, 6152);
  EXPECT_EQ(level.objectCount, 3);
  // The handle: the origin of the plane, the scale point at the far corner of the box.
  EXPECT_NEAR(level.scalePoint.x, 4, 1e-9);
  EXPECT_NEAR(level.scalePoint.y, 5, 1e-9);
  EXPECT_EQ(window().pickList->last, -1);

  // Read back from the file: the level and its thumbnail are there.
  CloseAllSymbolLibraries(kSlot, -1);
  ASSERT_EQ(LoadSymbolLibrary(kSlot, folder_, "Lib", false, false), 0);
  // The library has been closed and loaded again, so its slot is asked for instead of reusing lib.
  const std::int16_t again = LibraryTableOf(kSlot)->currentLibrary;
  FindSymbolDefinition(kSlot, again, "Definition 1", 0, &index, &has);
  ASSERT_GE(index, 0);
  EXPECT_EQ(LiveDefinition(kSlot, again, index)->levels[0].thumbnailSize, 6152);

  const std::vector<std::int32_t> live = Live();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NE(object(live[0]).symbol, nullptr);
  // One undo removes the instance and brings back all three cubes in their old slots, which shows
  // that the creation and the replacement were journaled as a single step.
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Live(), (std::vector<std::int32_t>{a, b, c}));
}

// Each round creates a definition with the same window angles but another projection kind, then
// renders the thumbnail again from known angles and compares the bytes. Rendering stands in for a
// stored list of angles, which the level does not offer here.
TEST_F(SymbolTools, DefinitionThumbnailTakesTheWindowsAnglesOnlyInAnAxonometricView) {
  // 60, 0 and 30 degrees in radians, the angles used when the window is not axonometric.
  static const double kFixed[3] = {1.0471975511965976, 0, 0.5235987755982988};
  static const double kOwn[3] = {0.3, 0.2, 1.1};
  struct Case {
    std::int16_t projectionKind;
    const double* expected;
  };
  const Case cases[] = {{0, kOwn}, {2, kFixed}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projectionKind);
    const std::int16_t lib = NewLibrary(round == 0 ? "LibA" : "LibB");
    const std::int32_t a = PlacedCube({0, 0, 0}), b = PlacedCube({3, 1, 2});
    Pick(a), Pick(b);
    window().projectionKind = c.projectionKind;
    // The window gets its own angles in both rounds, so the second round shows that they are
    // passed over and not merely missing.
    for (int i = 0; i < 3; ++i) window().viewAngles[i] = kOwn[i];
    ScriptedDialogResults().push_back(1);
    const std::int16_t made = CreateSymbolDefinition(kSlot, 0, 0, nullptr, nullptr, nullptr, false);
    // Put back before the ASSERT, so that a failed creation does not leave the window in the other
    // projection.
    window().projectionKind = 0;
    ASSERT_EQ(made, 0);
    const std::int16_t index = OpenLibrary(kSlot, lib)->currentDefinition;
    SymbolLevel& level = LiveDefinition(kSlot, lib, index)->levels[0];
    ASSERT_EQ(level.thumbnailSize, 6152);
    // The block past its colour table's seed, which changes with every table.
    const auto content = [&] { return std::vector<std::uint8_t>(level.thumbnail + 4, level.thumbnail + level.thumbnailSize); };
    // A copy, because the next rendering replaces the level's thumbnail. The lambda reads the
    // pointer and size again from the level at each call, so it sees the new block.
    const std::vector<std::uint8_t> made_ = content();
    // Rendered again from the expected angles, and from the other ones: only the first agrees.
    ASSERT_EQ(RenderDefinitionThumbnail(kSlot, lib, index, 0, 0, c.expected), 0);
    EXPECT_EQ(content(), made_);
    // The counter-check: if the angles had no effect on the picture, the comparison above would
    // pass for any angles at all.
    ASSERT_EQ(RenderDefinitionThumbnail(kSlot, lib, index, 0, 0, c.expected == kOwn ? kFixed : kOwn), 0);
    EXPECT_NE(content(), made_);
    ++round;
  }
}

// The thumbnail of a level made in an axonometric window is the level as the window shows
// it: every corner of a column, where the window puts it (fitted to the picture with its
// margin of 5 percent), lies on a drawn edge of the picture.
TEST_F(SymbolTools, TheThumbnailShowsTheLevelAsTheWindowShowsIt) {
  const std::int16_t lib = NewLibrary("Lib");
  const std::int32_t column = PlacedCube({0, 0, 0});
  // Stretched to 1 by 1 by 5, so that a wrong turn or swapped axes moves the corners clearly
  // instead of giving a similar outline.
  for (std::int32_t k = 0; k <= object(column).lastPoint; ++k) object(column).points[k].z *= 5;
  Pick(column);
  WindowRecord& w = window();
  w.projectionKind = 0;
  const double angles[3] = {1.0, 0.2, 0.5};
  for (int i = 0; i < 3; ++i) w.viewAngles[i] = angles[i];
  // ProjectToView works with the window's matrices, so they are built again after the kind and the
  // angles have been set.
  BuildViewMatrices(&w);
  // The window's view of the corners (view coordinates, y up).
  std::vector<ModelPoint> shown;
  for (std::int32_t k = 0; k <= object(column).lastPoint; ++k) {
    // Projected as a copy, since ProjectToView overwrites the point it is given and the object
    // must stay as it is for the creation.
    ModelPoint p = object(column).points[k];
    ProjectToView(kSlot, &p);
    shown.push_back(p);
  }
  ScriptedDialogResults().push_back(1);
  ASSERT_EQ(CreateSymbolDefinition(kSlot, 0, 0, nullptr, nullptr, nullptr, false), 0);
  const SymbolLevel& level = LiveDefinition(kSlot, lib, OpenLibrary(kSlot, lib)->currentDefinition)->levels[0];
  ASSERT_EQ(level.thumbnailSize, 6152);
  // The last 4096 bytes are the picture, 64 rows of 64 pixels with one byte each; the 2056 bytes
  // before them begin with the colour table.
  const std::uint8_t* pixels = level.thumbnail + level.thumbnailSize - 4096;
  std::vector<int> frequency(256);
  for (int i = 0; i < 4096; ++i) ++frequency[pixels[i]];
  // The most frequent pixel value is taken as the background, which holds as long as the drawing
  // covers less of the picture than the empty area does.
  const int background = static_cast<int>(std::max_element(frequency.begin(), frequency.end()) - frequency.begin());
  double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
  for (const ModelPoint& p : shown) {
    lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
    lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
  }
  // The longer side fills 90 percent of the 63 steps between the first and the last pixel, 56.7
  // pixels. Centred on 31.5 it runs from 3.15 to 59.85, so its outermost corners fall on pixels 3
  // and 60.
  const double scale = 63 * 0.9 / std::max(hi[0] - lo[0], hi[1] - lo[1]);
  int onEdges = 0;
  for (const ModelPoint& p : shown) {
    const int x = static_cast<int>(std::lround(31.5 + (p.x - (lo[0] + hi[0]) / 2) * scale));
    // Subtracted, because view y points up while the rows of the picture are counted downwards.
    const int y = static_cast<int>(std::lround(31.5 - (p.y - (lo[1] + hi[1]) / 2) * scale));
    // A corner counts as drawn if any pixel of the 3 by 3 block around it differs from the
    // background, which allows for a rounding difference of one pixel. The bounds test keeps the
    // block inside the picture.
    bool ink = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (x + dx >= 0 && x + dx < 64 && y + dy >= 0 && y + dy < 64)
          ink = ink || pixels[(y + dy) * 64 + x + dx] != background;
    onEdges += ink;
    EXPECT_TRUE(ink) << "corner at " << x << ", " << y;
  }
  EXPECT_EQ(onEdges, 8);
  w.projectionKind = 0;
}

// Goes through the ways a creation can be turned down, and after each checks that picks, project
// and library are as before. A refusal returns 6 whether it showed an error or the user cancelled;
// having nothing to work on is not a refusal and returns 0.
TEST_F(SymbolTools, DefinitionRefusalsChangeNothing) {
  // No library.
  const std::int32_t a = PlacedCube({0, 0, 0});
  Pick(a);
  EXPECT_EQ(CreateSymbolDefinition(kSlot, 0, 0, nullptr, nullptr, nullptr, false), 6);
  EXPECT_TRUE(ErrorShown(1));
  // A locked library refuses before anything is picked.
  const std::int16_t lib = NewLibrary("Lib");
  OpenLibrary(kSlot, lib)->flags |= kLibraryLocked;
  EXPECT_EQ(CreateSymbolDefinition(kSlot, 0, 0, nullptr, nullptr, nullptr, false), 6);
  EXPECT_TRUE(ErrorShown(18));
  // last is an index, so 0 means that the one pick is still in the list.
  EXPECT_EQ(window().pickList->last, 0);
  OpenLibrary(kSlot, lib)->flags &= ~kLibraryLocked;
  // Cancel in the name dialog.
  ScriptedDialogResults().push_back(2);
  EXPECT_EQ(CreateSymbolDefinition(kSlot, 0, 0, nullptr, nullptr, nullptr, false), 6);
  EXPECT_EQ(CountLiveDefinitions(kSlot, lib), 0);
  EXPECT_EQ(Live(), (std::vector<std::int32_t>{a}));
  // Nothing picked and nothing under the cursor: 0, silently.
  ClearPickList(kSlot, window().pickList, 0);
  RecordedErrors().clear();
  // The point lies far outside the window's content, so with an empty pick list the tool finds no
  // object there either.
  EXPECT_EQ(CreateSymbolDefinition(kSlot, -500, -500, nullptr, nullptr, nullptr, false), 0);
  EXPECT_TRUE(RecordedErrors().empty());
  EXPECT_EQ(ReadLibraryBytes(PathOf("Lib")).size(), 142u);
}

// The display order is the creation's last write: when it fails the creation fails,
// whatever went before.
TEST_F(SymbolTools, ADisplayOrderThatCannotBeWrittenFailsTheCreation) {
  // Runs the same creation twice. The first run has more budget than it can use and measures how
  // many bytes are written; the second gets one byte less, so everything fits except the very last
  // write.
  const std::int32_t cube = PlacedCube({0, 0, 0});
  gDefinitionObjectsStatus = 0;  // the cube stays for the second library
  constexpr std::int64_t kPlenty = std::int64_t{1} << 30;
  std::int64_t used = 0;
  for (const char* name : {"Measured", "Short"}) {
    SCOPED_TRACE(name);
    const std::int16_t lib = NewLibrary(name);
    Pick(cube);
    ScriptedDialogResults().push_back(1);
    // used is still 0 in the first round alone, as the creation then leaves its byte count there.
    const bool measuring = used == 0;
    gLibraryWriteBudget = measuring ? kPlenty : used - 1;
    const std::int16_t made = CreateSymbolDefinition(kSlot, 0, 0, nullptr, nullptr, nullptr, false);
    if (measuring) used = kPlenty - gLibraryWriteBudget;
    // The limit is lifted before the checks and before the next library is made, which has to be
    // written as well.
    gLibraryWriteBudget = -1;
    EXPECT_EQ(made, measuring ? 0 : dskFulErr);
    EXPECT_EQ(CountLiveDefinitions(kSlot, lib), 1) << "the level itself is written";
    ClearPickList(kSlot, window().pickList, 0);
  }
}

// Every phase begun while a creation runs: its title and range end.
std::vector<std::pair<std::string, std::int32_t>>& CreationPhases() {
  // The progress observer is a plain function with no object of its own, so the record lives in
  // this static. It lasts from test to test, and each test that uses it empties it first.
  static std::vector<std::pair<std::string, std::int32_t>> phases;
  return phases;
}

// The title is a Pascal string: its first byte holds the length and the text starts at the next,
// with no closing zero. A null title is recorded as an empty string. The range end is read at the
// moment the phase begins, before a later phase can replace it.
void RecordCreationPhase(const unsigned char* title) {
  CreationPhases().emplace_back(title ? std::string(reinterpret_cast<const char*>(title + 1), title[0]) : "",
                                GetProgressRangeEnd());
}

TEST_F(SymbolTools, CreationWithProgressShowsItsFourPhasesAndAStopWritesNothing) {
  const std::int16_t lib = NewLibrary("Lib");
  Pick(PlacedCube({0, 0, 0})), Pick(PlacedCube({3, 0, 0}));
  const ModelPoint origin{0, 0, 0}, scalePoint{1, 1, 1};
  CreationPhases().clear();
  SetProgressPhaseObserver(RecordCreationPhase);
  // With name, origin and scale point given, the creation has nothing to ask, so no dialog answer
  // is scripted.
  const std::int16_t made = CreateSymbolDefinition(kSlot, 0, 0, &origin, &scalePoint, "Pair", true);
  // Taken out before the ASSERT can leave the test, otherwise later tests would go on recording
  // phases here.
  SetProgressPhaseObserver(nullptr);
  ASSERT_EQ(made, 0);
  EXPECT_EQ(ProgressWindow(), nullptr) << "the window closes with the creation";
  // The window's four phases; the nesting update after it opens its own.
  ASSERT_GE(CreationPhases().size(), 4u);
  EXPECT_EQ(CreationPhases()[0].first, "Saving \"Pair\" Level 1");
  EXPECT_EQ(CreationPhases()[0].second, 2 + 7) << "two objects and the sections";
  EXPECT_EQ(CreationPhases()[1].first, "Decomposing Objects");
  // Two cubes of six faces each.
  EXPECT_EQ(CreationPhases()[1].second, 12) << "the faces of two cubes";
  EXPECT_EQ(gDecomposedFaceCount, 12);
  EXPECT_EQ(CreationPhases()[2].first, "Saving Decomposed Objects");
  EXPECT_EQ(CreationPhases()[3].first, "Loading \"Pair\" Level 1");
  EXPECT_GT(CreationPhases()[3].second, 100) << "the display body's length";
  std::int16_t index = -1, has = 0;
  FindSymbolDefinition(kSlot, lib, "Pair", 0, &index, &has);
  ASSERT_GE(index, 0);
  EXPECT_EQ(LiveDefinition(kSlot, lib, index)->levels[0].objectCount, 2);

  // A Stop while writing refuses the creation, closes the window and leaves no definition,
  // in memory or in the file.
  Pick(PlacedCube({0, 5, 0}));
  // The request is already waiting when the creation starts, so it is met at the first place that
  // looks for it. It is cleared by hand afterwards, as the flag would otherwise stop the next
  // operation too.
  gAbortRequested = 1;
  EXPECT_EQ(CreateSymbolDefinition(kSlot, 0, 0, &origin, &scalePoint, "Stopped", true), 6);
  gAbortRequested = 0;
  EXPECT_EQ(ProgressWindow(), nullptr);
  // The one definition left is "Pair" from the first half of the test.
  EXPECT_EQ(CountLiveDefinitions(kSlot, lib), 1);
  CloseAllSymbolLibraries(kSlot, -1);
  ASSERT_EQ(LoadSymbolLibrary(kSlot, folder_, "Lib", false, false), 0);
  const std::int16_t again = LibraryTableOf(kSlot)->currentLibrary;
  EXPECT_EQ(CountLiveDefinitions(kSlot, again), 1);
  FindSymbolDefinition(kSlot, again, "Stopped", -1, &index, &has);
  EXPECT_LT(index, 0);
}

// Stop pressed when the new level is being read back: only the new level is taken back;
// the definition's older level stays, in memory and in the file.
void StopAtReadingBack(const unsigned char* title) {
  // Recorded before the stop is requested, so the phase that was stopped is itself in the list.
  RecordCreationPhase(title);
  // rfind with position 0 can match at the start of the title and nowhere else, so this is a test
  // for the prefix "Loading".
  if (title && std::string(reinterpret_cast<const char*>(title + 1), title[0]).rfind("Loading", 0) == 0)
    gAbortRequested = 1;
}

TEST_F(SymbolTools, AStoppedCreationOfASecondLevelKeepsTheFirst) {
  const std::int16_t lib = NewLibrary("Lib");
  ScratchCube();
  const std::int16_t cube = WriteLevel(lib, -1, 0, "Cube");
  Pick(PlacedCube({0, 0, 0}));
  // Index 1 is the second level. Because the name "Cube" already exists in the library, the
  // creation adds the level to that definition instead of making a new one.
  gSymbolsDetailLevel = 1;
  const ModelPoint origin{0, 0, 0}, scalePoint{1, 1, 1};
  CreationPhases().clear();
  SetProgressPhaseObserver(StopAtReadingBack);
  EXPECT_NE(CreateSymbolDefinition(kSlot, 0, 0, &origin, &scalePoint, "Cube", true), 0);
  SetProgressPhaseObserver(nullptr);
  gAbortRequested = 0;
  ASSERT_FALSE(CreationPhases().empty());
  // Being the last entry, it also shows that no further phase was begun once the stop had been
  // requested.
  EXPECT_EQ(CreationPhases().back().first, "Loading \"Cube\" Level 2");
  const SymbolDefinition* d = LiveDefinition(kSlot, lib, cube);
  ASSERT_NE(d, nullptr);
  // The level bits hold 1 when level 1 is the sole level, so a second level left behind would show
  // up as a different value.
  EXPECT_EQ(d->flags & kDefinitionLevelBits, 1) << "level 1 kept, level 2 taken back";
  CloseAllSymbolLibraries(kSlot, -1);
  ASSERT_EQ(LoadSymbolLibrary(kSlot, folder_, "Lib", false, false), 0);
  const std::int16_t again = LibraryTableOf(kSlot)->currentLibrary;
  std::int16_t index = -1, has = 0;
  FindSymbolDefinition(kSlot, again, "Cube", -1, &index, &has);
  ASSERT_GE(index, 0);
  EXPECT_EQ(LiveDefinition(kSlot, again, index)->flags & kDefinitionLevelBits, 1);
  // The flag alone would not show that the level's data survived in the file, so its objects are
  // read in as well.
  EXPECT_EQ(LoadSymbolLevelObjects(kSlot, again, index, 0, 0, false, false), 0);
  EXPECT_GT(LiveDefinition(kSlot, again, index)->levels[0].objectCount, 0);
}

TEST_F(SymbolTools, FacesToDecomposeSkipHiddenObjectsAndCountInstancesThroughTheirLevel) {
  std::int16_t cube = -1;
  const std::int16_t lib = LibraryWithCube(&cube);
  // The level is brought into memory first, because the last check reads its first object
  // directly.
  ASSERT_EQ(LoadSymbolLevelObjects(kSlot, lib, cube, 0, 0, false, false), 0);
  PlacedCube({0, 0, 0});
  const std::int32_t hidden = PlacedCube({3, 0, 0});
  ASSERT_EQ(CountFacesToDecompose(kSlot), 12);
  // Hiding one of the two cubes takes its six faces out of the count, from 12 down to 6.
  SetObjectAttributeShort(&object(hidden), 1, kTagObjectFlags);
  EXPECT_EQ(CountFacesToDecompose(kSlot), 6);
  const ModelPoint one{1, 1, 1}, none{0, 0, 0};
  ASSERT_EQ(CreateInstanceObject(kSlot, lib, cube, &none, &one, &none, 0, 0, 0, 0, false, false), 0);
  // lastFace is an index, hence the + 1: the visible cube's 6 faces and the 6 of the instance's
  // level make 12, although the instance has no faces of its own.
  EXPECT_EQ(CountFacesToDecompose(kSlot), 6 + LiveDefinition(kSlot, lib, cube)->levels[0].objects[0].lastFace + 1);
}

// Query Object's Info of an instance counts its definition's level: the cube's faces,
// edges and points, one of its faces smooth; the instance record itself holds none.
TEST_F(SymbolTools, QueryInfoOfAnInstanceCountsItsDefinitionsLevel) {
  std::int16_t cube = -1;
  const std::int16_t lib = LibraryWithCube(&cube);
  ASSERT_EQ(LoadSymbolLevelObjects(kSlot, lib, cube, 0, 0, false, false), 0);
  // Set on the object of the level in memory, not on the instance, so it can appear in the texts
  // only if the counting goes through the definition. One smooth face leaves 6 - 1 = 5 flat ones.
  SetFaceAttributeByte(&LiveDefinition(kSlot, lib, cube)->levels[0].objects[0], 2, 1, kTagFaceSmoothing);
  const ModelPoint one{1, 1, 1}, none{0, 0, 0};
  ASSERT_EQ(CreateInstanceObject(kSlot, lib, cube, &none, &one, &none, 0, 0, 0, 0, false, false), 0);
  const std::int32_t instance = *project().lastObject;
  ASSERT_NE(object(instance).symbol, nullptr);
  bool wellFormed = false;
  char texts[3][64] = {};
  FormatObjectInfoTexts(kSlot, &object(instance), &wellFormed, texts);
  EXPECT_STREQ(texts[0], "6 (5 Flat Shaded/1 Smooth Shaded)");
  EXPECT_STREQ(texts[1], "12");
  EXPECT_STREQ(texts[2], "8");
  EXPECT_TRUE(wellFormed);
}

TEST_F(SymbolTools, PicksWithoutExtentWriteNothingAndStayPicked) {
  NewLibrary("Lib");
  const Bytes before = ReadLibraryBytes(PathOf("Lib"));
  // A bare object with its place in the group tree but no geometry, so the box around the picks
  // has no size.
  const std::int32_t empty = NewObject();
  ASSERT_EQ(GrowGroupNodes(kSlot, 2), 0);
  AddNewObjectToGroupTree(kSlot);
  Pick(empty);
  // The dialog is answered with OK, so the 6 returned below comes from the missing extent and not
  // from a cancel.
  ScriptedDialogResults().push_back(1);
  EXPECT_EQ(CreateSymbolDefinition(kSlot, 0, 0, nullptr, nullptr, nullptr, false), 6);
  EXPECT_EQ(ReadLibraryBytes(PathOf("Lib")), before);
  EXPECT_EQ(window().pickList->last, 0);
  EXPECT_EQ(window().pickList->entries[0].object, empty);
}

TEST_F(SymbolTools, NonUniformExplosionDropsRoundingWithOneAlert) {
  std::int16_t definition = -1;
  // The level's cube is control rounded.
  const std::int16_t lib = LibraryWithCube(&definition, [](ObjectRecord& cube) {
    // Room for one entry per point; lastPoint is an index, so the count is one more.
    ASSERT_EQ(NewRoundingRecord(&cube, cube.lastPoint + 1), 0);
    // The rounding keeps its own copy of the cube as its shape. CopyObject reports success with 1,
    // unlike most calls in these tests, which return 0.
    ASSERT_EQ(CopyObject(&cube, cube.rounding->shape), 1);
  });
  const ModelPoint stretch{1, 2, 1}, twice{2, 2, 2}, none{0, 0, 0};
  for (int k = 0; k < 2; ++k)
    ASSERT_EQ(CreateInstanceObject(kSlot, lib, definition, &none, &stretch, &none, 0, 0, 0, 0, false, false), 0);
  // The two instances were just created, so they are the last two objects of the project.
  Pick(*project().lastObject - 1), Pick(*project().lastObject);
  RecordedAlerts().clear();
  ASSERT_EQ(ExplodeInstanceTool(kSlot, 0, 0), 0);
  int alerts = 0;
  // Both stretched instances lose their rounding in one call of the tool, yet the alert must
  // appear once and not once for each of them.
  for (const AlertCall& a : RecordedAlerts()) alerts += a.id == 172;
  EXPECT_EQ(alerts, 1);
  ASSERT_EQ(Live().size(), 2u);
  for (std::int32_t i : Live()) EXPECT_EQ(object(i).rounding, nullptr);
  // A uniform scale keeps the level's rounding, with no alert.
  ASSERT_EQ(CreateInstanceObject(kSlot, lib, definition, &none, &twice, &none, 0, 0, 0, 0, false, false), 0);
  // The explosion leaves its new objects selected, and they have to go from the list before the
  // next instance is picked.
  ClearPickList(kSlot, window().pickList, 0);
  Pick(*project().lastObject);
  RecordedAlerts().clear();
  ASSERT_EQ(ExplodeInstanceTool(kSlot, 0, 0), 0);
  for (const AlertCall& a : RecordedAlerts()) EXPECT_NE(a.id, 172);
  ASSERT_TRUE(ObjectSlotInUse(&object(*project().lastObject)));
  EXPECT_NE(object(*project().lastObject).rounding, nullptr) << "the definition keeps its rounding";
}

// Explodes an instance whose level holds another instance, and checks that the inner one comes out
// as an instance with the outer placement worked into its own.
TEST_F(SymbolTools, NestedInstanceTakesTheOuterRotationBroughtBackIntoRange) {
  std::int16_t cube = -1;
  const std::int16_t lib = LibraryWithCube(&cube);
  // A second definition whose level holds an instance of the cube turned by 2 radians.
  ClearWindowModel(kScratchProjectSlot);
  std::int16_t entry = -1;
  // The level being written names its cube through a reference by library and definition name,
  // held in the scratch project's own table. The project was cleared before this because the cube
  // from LibraryWithCube would otherwise be written into the outer level too.
  ASSERT_EQ(FindOrAddSymbolReference(kScratchProjectSlot, "Lib", "Cube", &entry), 0);
  const std::int32_t inner = AddInstance(kScratchProjectSlot, entry);
  object(inner, kScratchProjectSlot).symbol->rotation.z = 2;
  object(inner, kScratchProjectSlot).symbol->offset = {1, 0, 0};
  const std::int16_t outerDefinition = WriteLevel(lib, -1, 0, "Outer");
  ASSERT_GE(outerDefinition, 0);
  const ModelPoint one{1, 1, 1}, turn{0, 0, 5}, at{3, 0, 0};
  ASSERT_EQ(CreateInstanceObject(kSlot, lib, outerDefinition, &at, &one, &turn, 0, 0, 0, 0, false, false), 0);
  const std::int32_t outer = *project().lastObject;
  std::int32_t first = 0, last = -1;
  bool dropped = false;
  ASSERT_EQ(ExplodeInstanceObject(kSlot, outer, 1, &first, &last, &dropped), 0);
  ExplodeInstanceObject(kSlot, -1, 2, nullptr, nullptr, nullptr);
  // One object came out: the explosion goes down a single level and leaves the nested instance
  // whole.
  ASSERT_EQ(first, last);
  const SymbolInstanceRecord* got = object(first).symbol;
  ASSERT_NE(got, nullptr);
  // The angles about z add up to 2 + 5 = 7, which is past a full turn, so one turn is taken off
  // and about 0.717 remains.
  EXPECT_NEAR(got->rotation.z, 7 - 6.283185307179586, 1e-12);
  // The inner offset (1, 0, 0) is turned by 5 radians to about (0.284, -0.959) and then moved by
  // the outer offset of 3 along x, giving about (3.284, -0.959).
  EXPECT_NEAR(got->offset.x, 3 + std::cos(5.0), 1e-9);
  EXPECT_NEAR(got->offset.y, std::sin(5.0), 1e-9);
  // It refers to the cube through the project's own table.
  SymbolDefinition* d = nullptr;
  ASSERT_EQ(GetInstanceDefinition(kSlot, got, 0, &d, 0), 0);
  EXPECT_EQ(d, LiveDefinition(kSlot, lib, cube));
}

TEST_F(SymbolTools, FacePlanesOfAnInstanceAreItsLevelsPlacedAndTheLevelIsLeftAsItWas) {
  std::int16_t definition = -1;
  const std::int16_t lib = LibraryWithCube(&definition);
  const ModelPoint at{10, 0, 0}, twice{2, 2, 2}, none{0, 0, 0};
  ASSERT_EQ(CreateInstanceObject(kSlot, lib, definition, &at, &twice, &none, 0, 0, 0, 0, false, false), 0);
  // Nothing in this test loads the level by itself; creating the instance has brought it into
  // memory.
  SymbolLevel& level = LiveDefinition(kSlot, lib, definition)->levels[0];
  ASSERT_EQ(level.objectCount, 1);
  // Kept by value, since the level's points may be moved for a while when the planes are gathered.
  const ModelPoint corner = level.objects[0].points[0];
  std::vector<Plane> own, placed;
  ASSERT_EQ(GatherFacePlanes(kSlot, &level.objects[0], &own), 0);
  ASSERT_EQ(own.size(), static_cast<std::size_t>(level.objects[0].lastFace + 1));
  placed.push_back(Plane{9, 9, 9, 9});  // the planes are appended
  ASSERT_EQ(GatherFacePlanes(kSlot, &object(*project().lastObject), &placed), 0);
  ASSERT_EQ(placed.size(), own.size() + 1);
  for (std::size_t f = 0; f < own.size(); ++f) {
    const Plane& p = placed[f + 1];
    EXPECT_NEAR(p.a, own[f].a, 1e-12) << f;
    EXPECT_NEAR(p.b, own[f].b, 1e-12) << f;
    EXPECT_NEAR(p.c, own[f].c, 1e-12) << f;
    // A plane holds the points where a*x + b*y + c*z equals d. Doubling and then moving by 10
    // along x keeps the normal and turns d into 2*d + 10*a. A face at x = 1 with a = 1 and d = 1
    // gets d = 12, and 2 * 1 + 10 = 12 is indeed where it ends up.
    EXPECT_NEAR(p.d, 2 * own[f].d + 10 * own[f].a, 1e-9) << f;
  }
  EXPECT_EQ(level.objects[0].points[0].x, corner.x) << "the level's points are put back";
}

TEST_F(SymbolTools, PlaneRelativeValuesTurnWithTheActivePlaneAndComeBack) {
  // A turn about the plane's z shows in the world as that turn with the plane laid on
  // it; offsets convert like points; each value comes back unchanged.
  struct Case {
    std::int16_t plane;
    ModelPoint planeAngles;
    ModelPoint offset;
  };
  const Case cases[] = {
      {0, {0, 0, 0}, {1, 2, 3}},
      {0, {0.3, -0.2, 1.1}, {-4, 0, 2}},
      {1, {0, 0, 0}, {1, 2, 3}},
      {1, {0, 0, 0.7}, {5, -1, 0}},
      {2, {0.4, 0.5, -0.6}, {0, 0, 9}},
  };
  for (const Case& c : cases) {
    window().activePlane = c.plane;
    const ReferencePlane* plane = WindowReferencePlane(kSlot, c.plane);
    ASSERT_NE(plane, nullptr) << c.plane;
    // The bottom row of the matrix holds the translation. With it cleared, the copy lays
    // directions on the plane without moving them to the plane's origin.
    Matrix4 turn = plane->planeToWorld;
    turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0;

    ModelPoint world = c.planeAngles;
    // The first flag tells angles from offsets, the second gives the direction: false goes from
    // the plane to the world, true from the world to the plane.
    PlaneRelativeInstanceVector(kSlot, true, false, &world);
    SymbolInstanceRecord inPlane{}, inWorld{};
    InitSymbolInstanceRecord(&inPlane);
    InitSymbolInstanceRecord(&inWorld);
    inPlane.rotation = c.planeAngles;
    inWorld.rotation = world;
    Matrix4 planeMatrix, worldMatrix;
    BuildInstanceMatrix(&inPlane, &planeMatrix);
    BuildInstanceMatrix(&inWorld, &worldMatrix);
    // The turns are compared by what they do to the three axes, which settles a turn completely.
    // Comparing the angles would be too strict, as different sets of angles can describe the same
    // turn.
    for (const ModelPoint probe : {ModelPoint{1, 0, 0}, ModelPoint{0, 1, 0}, ModelPoint{0, 0, 1}}) {
      ModelPoint expected = probe, got = probe;
      // The turn within the plane comes first and the plane is laid in the world after it; the
      // other order gives a different result for a tilted plane.
      TransformPoint(&planeMatrix, &expected);
      TransformPoint(&turn, &expected);
      TransformPoint(&worldMatrix, &got);
      EXPECT_NEAR(got.x, expected.x, 1e-9) << c.plane;
      EXPECT_NEAR(got.y, expected.y, 1e-9) << c.plane;
      EXPECT_NEAR(got.z, expected.z, 1e-9) << c.plane;
    }
    ModelPoint back = world;
    PlaneRelativeInstanceVector(kSlot, true, true, &back);
    EXPECT_NEAR(back.x, c.planeAngles.x, 1e-9) << c.plane;
    EXPECT_NEAR(back.y, c.planeAngles.y, 1e-9) << c.plane;
    EXPECT_NEAR(back.z, c.planeAngles.z, 1e-9) << c.plane;

    ModelPoint offset = c.offset, expected = c.offset;
    PlaneRelativeInstanceVector(kSlot, false, true, &offset);
    // The offset is treated as a point, so the plane's origin counts as well as its directions.
    // That sets it apart from the angles above.
    WorldToPlane(plane, &expected, false);
    EXPECT_NEAR(offset.x, expected.x, 1e-9) << c.plane;
    EXPECT_NEAR(offset.y, expected.y, 1e-9) << c.plane;
    EXPECT_NEAR(offset.z, expected.z, 1e-9) << c.plane;
    PlaneRelativeInstanceVector(kSlot, false, false, &offset);
    EXPECT_NEAR(offset.x, c.offset.x, 1e-9) << c.plane;
    EXPECT_NEAR(offset.y, c.offset.y, 1e-9) << c.plane;
    EXPECT_NEAR(offset.z, c.offset.z, 1e-9) << c.plane;
  }
  window().activePlane = 0;
}

TEST_F(SymbolTools, ProposedNameSkipsTakenOnesUpTo99) {
  const std::int16_t lib = NewLibrary("Lib");
  char name[32];
  ProposeDefinitionName(kSlot, lib, name);
  EXPECT_STREQ(name, "Definition 1");
  // Takes the names one after another. After the first, the proposal moves on to 2; once all 99
  // are taken, the search ends and hands back "Definition 99" although it exists, so the caller
  // cannot rely on the proposal being free.
  for (int n = 1; n <= 99; ++n) {
    char taken[32];
    std::snprintf(taken, sizeof taken, "Definition %d", n);
    std::int16_t index = -1;
    // A definition record without any level is enough to occupy a name.
    ASSERT_EQ(StoreDefinitionRecord(kSlot, lib, taken, "", kDefinitionModeling, 0, &index), 0);
    if (n == 1) {
      ProposeDefinitionName(kSlot, lib, name);
      EXPECT_STREQ(name, "Definition 2");
    }
  }
  ProposeDefinitionName(kSlot, lib, name);
  EXPECT_STREQ(name, "Definition 99");
}

TEST_F(SymbolTools, PlacementByPointsAndItsRefusals) {
  std::int16_t definition = -1;
  const std::int16_t lib = LibraryWithCube(&definition);
  SymbolDefinition* d = LiveDefinition(kSlot, lib, definition);
  // Two points 6 apart along y, the scale point 2 right of the origin: scale 3, 90 degrees.
  const ModelPoint two[2] = {{1, 1, 0}, {1, 7, 0}};
  // The definition's origin goes to the first point, and the handle from origin to scale point is
  // stretched and turned onto the line between the two points: 6 / 2 = 3 for the scale, from the x
  // direction round to y for the angle.
  ASSERT_EQ(PlaceInstanceAtPoints(kSlot, 1, two, 2), 0);
  const std::int32_t placed = *project().lastObject;
  ASSERT_NE(object(placed).symbol, nullptr);
  const SymbolInstanceRecord& s = *object(placed).symbol;
  EXPECT_NEAR(s.scale.x, 3, 1e-9);
  EXPECT_NEAR(s.scale.z, 3, 1e-9);
  EXPECT_NEAR(s.rotation.z, std::acos(0.0), 1e-9);
  EXPECT_NEAR(s.offset.x, 1, 1e-9);
  EXPECT_NEAR(s.offset.y, 1, 1e-9);

  struct Case {
    const char* what;
    std::int16_t method;
    ModelPoint scalePoint;
    std::int16_t error;
  };
  // The first two handles have no length along x. They are expected to give their own errors
  // although the two points passed also coincide, so the handle is judged before the points; the
  // last case has a good handle and fails on the points.
  const Case cases[] = {
      {"two points, the handle only in y", 1, {0, 1, 0}, 7},
      {"four points, the handle only in y", 2, {0, 1, 0}, 9},
      {"two coinciding points", 1, {2, 0, 0}, 8},
  };
  const ModelPoint same[2] = {{1, 1, 0}, {1, 1, 0}};
  for (const Case& c : cases) {
    RecordedErrors().clear();
    // Changed on the definition in memory, where the placement reads it; the library file is not
    // touched.
    d->levels[0].scalePoint = c.scalePoint;
    const std::int32_t before = *project().lastObject;
    EXPECT_EQ(PlaceInstanceAtPoints(kSlot, c.method, same, 2), 6) << c.what;
    EXPECT_TRUE(ErrorShown(c.error)) << c.what;
    EXPECT_EQ(*project().lastObject, before) << c.what;
  }
  // Placing by four clicks and by typed values goes through the tool itself
  // (InstanceDrag in the input tests).
  d->levels[0].scalePoint = {2, 0, 0};

  // No level 2, a level whose load was cancelled, no library.
  RecordedErrors().clear();
  gSymbolsDetailLevel = 2;
  EXPECT_EQ(PlaceInstanceAtPoints(kSlot, 0, two, 1), 6);
  EXPECT_TRUE(ErrorShown(6));
  gSymbolsDetailLevel = 0;
  const std::int32_t count = d->levels[0].objectCount;
  d->levels[0].objectCount = -1;
  EXPECT_EQ(PlaceInstanceAtPoints(kSlot, 0, two, 1), 6);
  EXPECT_TRUE(ErrorShown(21));
  // The true count is put back before the libraries are closed. After the closing, d no longer
  // points to a live definition and is not used again.
  d->levels[0].objectCount = count;
  CloseAllSymbolLibraries(kSlot, -1);
  EXPECT_EQ(PlaceInstanceAtPoints(kSlot, 0, two, 1), 6);
  EXPECT_TRUE(ErrorShown(4));
}

TEST_F(SymbolTools, ExplodingReadsTheLevelOnceAndUndoBringsTheInstanceBack) {
  std::int16_t definition = -1;
  const std::int16_t lib = LibraryWithCube(&definition);
  // Two instances of the level, which is not in memory yet.
  std::int16_t reference = -1;
  // Adds the reference without reading the level, which the next line confirms.
  // CreateInstanceObject would not do here, as it loads the level and there would be no read left
  // to count.
  ASSERT_EQ(FindOrAddReferenceByIndex(kSlot, lib, definition, &reference), 0);
  ASSERT_EQ(LiveDefinition(kSlot, lib, definition)->levels[0].objectCount, 0);
  auto instance = [&] {
    const std::int32_t i = AddInstance(kSlot, reference);
    EXPECT_EQ(GrowGroupNodes(kSlot, 1), 0);
    AddNewObjectToGroupTree(kSlot);
    return i;
  };
  const std::int32_t first = instance(), second = instance();
  object(first).symbol->offset = {10, 0, 0};
  object(second).symbol->offset = {20, 0, 0};
  object(second).symbol->scale = {1, 2, 1};
  Pick(first), Pick(second);
  // The value is copied out, because journalEnd points to the live position, which moves as the
  // explosion is journaled.
  const std::int32_t end = *window().journalEnd;
  ASSERT_EQ(ExplodeInstanceTool(kSlot, 0, 0), 0);
  EXPECT_GT(*window().journalEnd, end);
  EXPECT_EQ(gExplosionLevelReads, 1) << "one read for two instances of one level";
  std::vector<std::int32_t> live = Live();
  ASSERT_EQ(live.size(), 2u);
  // The objects that came out are plain ones, and the instances themselves are gone.
  for (std::int32_t i : live) EXPECT_EQ(object(i).symbol, nullptr);
  // The second cube is stretched along y and moved to 20.
  double maxY = -1e9, minX = 1e9;
  for (std::int32_t k = 0; k <= object(live[1]).lastPoint; ++k)
    maxY = std::max(maxY, object(live[1]).points[k].y), minX = std::min(minX, object(live[1]).points[k].x);
  // The unit cube reaches y 1, and the y scale of 2 takes it to 2; its smallest x of 0 is moved to
  // 20 by the offset.
  EXPECT_NEAR(maxY, 2, 1e-9);
  EXPECT_NEAR(minX, 20, 1e-9);
  EXPECT_EQ(window().pickList->last, 1) << "the new objects are selected";
  ASSERT_TRUE(Undo());
  live = Live();
  ASSERT_EQ(live.size(), 2u);
  for (std::int32_t i : live) EXPECT_NE(object(i).symbol, nullptr);

  // A plain object is refused with S.19.
  ClearPickList(kSlot, window().pickList, 0);
  RecordedErrors().clear();
  Pick(PlacedCube({0, 0, 0}));
  // This tool returns the number of the error itself, where the creation returns 6 for each of its
  // refusals.
  EXPECT_EQ(ExplodeInstanceTool(kSlot, 0, 0), 19);
  EXPECT_TRUE(ErrorShown(19));
}

TEST_F(SymbolTools, ExplodedObjectsTakeTheirColoursByTheInstancesColourDisplay) {
  std::int16_t definition = -1;
  // The level's cube in colour 2, its first face in 3 and its second in 9.
  const std::int16_t lib = LibraryWithCube(&definition, [](ObjectRecord& cube) {
    SetObjectAttributeShort(&cube, 2, kTagColor);
    SetFaceAttributeShort(&cube, 0, 3, kTagColor);
    SetFaceAttributeShort(&cube, 1, 9, kTagColor);
  });
  std::int16_t reference = -1;
  ASSERT_EQ(FindOrAddReferenceByIndex(kSlot, lib, definition, &reference), 0);
  struct Case {
    std::int16_t display;
    std::int16_t object, face0, face1;  // after the explosion; 0 none
  };
  // Level colours 2 -> 6 and 3 -> 7; 9 is beyond the map. The instance's colour is 4.
  const Case cases[] = {{0, 4, 0, 0}, {1, 6, 7, 0}, {2, 6, 7, 0}};
  // Colours count from 1, so colour 2 finds the second entry, 6, and colour 3 the third, 7. Colour
  // 9 lies past the three entries.
  std::int16_t map[3] = {5, 6, 7};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    const std::int32_t i = AddInstance(kSlot, reference);
    ASSERT_EQ(GrowGroupNodes(kSlot, 1), 0);
    AddNewObjectToGroupTree(kSlot);
    SymbolDefinition* d = nullptr;
    ASSERT_EQ(GetInstanceDefinition(kSlot, object(i).symbol, 1, &d, 0), 0);
    SymbolLevel& level = d->levels[0];
    ASSERT_GT(level.objectCount, 0);
    // The level's own map is set aside while the test's array takes its place. It is put back
    // right after the explosion and before any ASSERT, so the level is not left pointing at an
    // array that ends with this test.
    std::int16_t* const ownMap = level.colorMap;
    const std::int16_t ownCount = level.colorCount;
    level.colorMap = map;
    level.colorCount = 3;
    SetObjectAttributeShort(&object(i), 4, kTagColor);
    // The colour display sits in the flags from bit 8 upwards, so the old value is masked out
    // before the new one is shifted in.
    object(i).symbol->flags = (object(i).symbol->flags & ~kInstanceColorMask) | (c.display << 8);
    ClearPickList(kSlot, window().pickList, 0);
    Pick(i);
    const std::int32_t before = *project().lastObject;
    const std::int16_t exploded = ExplodeInstanceTool(kSlot, 0, 0);
    level.colorMap = ownMap;
    level.colorCount = ownCount;
    ASSERT_EQ(exploded, 0);
    ASSERT_EQ(*project().lastObject, before + 1);
    // Exploded objects are added at the end of the table, so the single cube of the level is found
    // directly behind the last object from before.
    const ObjectRecord& got = object(before + 1);
    EXPECT_EQ(GetObjectAttributeShort(&got, kTagColor), c.object);
    EXPECT_EQ(GetFaceAttributeShort(&got, 0, kTagColor, 0), c.face0);
    EXPECT_EQ(GetFaceAttributeShort(&got, 1, kTagColor, 0), c.face1);
  }
}

TEST_F(SymbolTools, ExplodedObjectsWearTheInstancesMappingAndDecalsUnderColourDisplayZero) {
  std::int16_t definition = -1;
  const std::int16_t lib = LibraryWithCube(&definition);
  std::int16_t reference = -1;
  ASSERT_EQ(FindOrAddReferenceByIndex(kSlot, lib, definition, &reference), 0);
  // The second round uses a fresh instance without mapping or decals, which shows that nothing is
  // carried over from the first and that the definition itself was not dressed.
  for (const bool mapped : {true, false}) {
    SCOPED_TRACE(mapped);
    const std::int32_t i = AddInstance(kSlot, reference);
    ASSERT_EQ(GrowGroupNodes(kSlot, 1), 0);
    AddNewObjectToGroupTree(kSlot);
    // Clearing the bits selects colour display 0, under which the new objects take the instance's
    // looks.
    object(i).symbol->flags &= ~kInstanceColorMask;
    if (mapped) {
      TextureMapping mapping{};
      mapping.uSize = mapping.vSize = 2;
      ASSERT_EQ(SetTextureMapping(&object(i), &object(i).ring, &mapping, 0), 0);
      auto decals = std::make_unique<DecalList>();
      decals->count = 1;
      ASSERT_EQ(SetObjectDecals(&object(i), &object(i).ring, decals.get()), 0);
    }
    ClearPickList(kSlot, window().pickList, 0);
    Pick(i);
    const std::int32_t before = *project().lastObject;
    ASSERT_EQ(ExplodeInstanceTool(kSlot, 0, 0), 0);
    ASSERT_EQ(*project().lastObject, before + 1);
    const ObjectRecord& got = object(before + 1);
    TextureMapping read{};
    auto decals = std::make_unique<DecalList>();
    EXPECT_EQ(GetTextureMapping(&got, got.ring, &read) == 0, mapped);
    // The count is looked at only when the decals could be read. For the face attribute below, 0
    // goes with the mapped round and -1 with the bare one.
    EXPECT_EQ(GetObjectDecals(&got, got.ring, decals.get()) == 0 && decals->count == 1, mapped);
    // Every face shows all the decals, or none.
    EXPECT_EQ(GetFaceAttributeLong(&got, 0, kTagFaceDecal, 0), mapped ? 0 : -1);
  }
}

TEST_F(SymbolTools, TransformationsMoveAndMirrorTheInstance) {
  SymbolInstanceRecord r{};
  InitSymbolInstanceRecord(&r);
  r.offset = {1, 2, 3};
  r.rotation = {0, 0, 0.5};
  r.scale = {2, 2, 2};
  Matrix4 move;
  SetIdentityMatrix(&move);
  SetMatrixTranslation(&move, 5, 0, 0);
  // A pure move adds to the offset, 1 + 5 = 6, and must leave the angles and scales alone.
  TransformInstance(kSlot, &r, 0, &move);
  EXPECT_NEAR(r.offset.x, 6, 1e-12);
  EXPECT_NEAR(r.rotation.z, 0.5, 1e-12);
  EXPECT_NEAR(r.scale.x, 2, 1e-12);

  // A point mirror: every definition point lands exactly where the matrix puts it.
  SymbolInstanceRecord before = r;
  Matrix4 mirror;
  const ModelPoint centre{1, 1, 1}, flip{-1, -1, -1};
  // Scaling by -1 about the centre takes each point q to 2 * centre - q; the instance's offset of
  // (6, 2, 3) should therefore land at (-4, 0, -1).
  MakeScaleAboutPoint(&mirror, &centre, &flip);
  TransformInstance(kSlot, &r, 4, &mirror);
  Matrix4 was, now;
  BuildInstanceMatrix(&before, &was);
  BuildInstanceMatrix(&r, &now);
  // These four points do not lie in one plane, so agreeing on all of them means that the two
  // placements agree everywhere, whatever angles and scales the record uses to express the mirror.
  for (const ModelPoint q : {ModelPoint{1, 0, 0}, ModelPoint{0, 1, 0}, ModelPoint{0, 0, 1}, ModelPoint{1, 2, 3}}) {
    ModelPoint expected = q, got = q;
    TransformPoint(&was, &expected);
    TransformPoint(&mirror, &expected);
    TransformPoint(&now, &got);
    EXPECT_NEAR(got.x, expected.x, 1e-9);
    EXPECT_NEAR(got.y, expected.y, 1e-9);
    EXPECT_NEAR(got.z, expected.z, 1e-9);
  }
}

TEST_F(SymbolTools, OnTheArbitraryPlaneATransformationWorksInThePlanesCoordinates) {
  // The arbitrary plane: origin (1, 2, 3), x along world y, y along world z.
  const ModelPoint planeOrigin{1, 2, 3}, xPoint{1, 3, 3}, third{1, 2, 4};
  DefineArbitraryPlane(kSlot, &xPoint, &planeOrigin, &third);
  const auto SymbolToolRotation = [](ModelPoint angles, Matrix4* m) {
    SymbolInstanceRecord unit{};
    InitSymbolInstanceRecord(&unit);
    unit.rotation = angles;
    BuildInstanceMatrix(&unit, m);
  };
  Matrix4 turnAndMove;
  SymbolToolRotation({0, 0, 0.4}, &turnAndMove);
  // Set after the rotation is built, because BuildInstanceMatrix fills the whole matrix.
  SetMatrixTranslation(&turnAndMove, 5, 0, 0);
  // On the arbitrary plane (codes 3 and 7) the move runs along its x and the turn about its z.
  for (const std::int16_t activePlane : {std::int16_t{0}, std::int16_t{3}, std::int16_t{7}}) {
    SCOPED_TRACE(activePlane);
    window().activePlane = activePlane;
    SymbolInstanceRecord r{};
    InitSymbolInstanceRecord(&r);
    r.rotation = {0.2, 0, 0};
    r.scale = {2, 2, 2};
    TransformInstance(kSlot, &r, 0, &turnAndMove);
    // The low two bits hold the plane code, so 3 and 7 both lead to the arbitrary plane while 0
    // leads to none.
    const ReferencePlane* plane = activePlane & 3 ? WindowReferencePlane(kSlot, kPlaneCodeArbitrary) : nullptr;
    // The expected offset: the origin through the move, in plane coordinates when on the plane.
    ModelPoint offset{0, 0, 0};
    // On the plane, the world origin has the plane coordinates (-2, -3, -1). Turned by 0.4 and
    // moved by 5 along the plane's x it becomes about (4.326, -3.542, -1), which is about (0,
    // 6.326, -0.542) in the world. Off the plane the offset is just (5, 0, 0).
    if (plane) WorldToPlane(plane, &offset, false);
    TransformPoint(&turnAndMove, &offset);
    if (plane) PlaneToWorld(plane, &offset);
    EXPECT_NEAR(r.offset.x, offset.x, 1e-9);
    EXPECT_NEAR(r.offset.y, offset.y, 1e-9);
    EXPECT_NEAR(r.offset.z, offset.z, 1e-9);
    EXPECT_NEAR(r.scale.x, 2, 1e-12);
    // The turn: about world z off the plane, about the plane's normal (world x) on it.
    Matrix4 got;
    SymbolToolRotation(r.rotation, &got);
    // On the plane both turns are about world x and simply add up; off it they have different axes
    // and have to be combined as matrices.
    const double expectedX = plane ? 0.2 + 0.4 : 0.2;
    Matrix4 expected, about, q;
    SymbolToolRotation({0.2, 0, 0}, &q);
    if (plane) {
      SymbolToolRotation({expectedX, 0, 0}, &expected);
    } else {
      SymbolToolRotation({0, 0, 0.4}, &about);
      // The instance's own turn is the left factor because it is applied to a point first, before
      // the turn of the transformation.
      MultiplyMatrices(&q, &about, &expected);
    }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.m[i][j], expected.m[i][j], 1e-9) << i << "," << j;
  }
  window().activePlane = 0;
}

TEST_F(SymbolTools, MirroringAboutPointLineAndPlaneIsExact) {
  std::int16_t definition = -1;
  const std::int16_t lib = LibraryWithCube(&definition);
  // Unequal scales and a turn about all three axes, so that a mirror that handles just the simple
  // placements would miss the expected points.
  const ModelPoint scale{1, 2, 3}, turn{0.3, -0.2, 1.1}, at{4, 5, 6};
  ASSERT_EQ(CreateInstanceObject(kSlot, lib, definition, &at, &scale, &turn, 0, 0, 0, 0, false, false), 0);
  const std::int32_t i = *project().lastObject;
  const double r = 1 / std::sqrt(3.0);
  MirrorElement point{};
  point.kind = 1, point.point = {1, 2, 3};
  MirrorElement line{};
  // A line through (1, 0, 0) along (1, 1, 1); r makes the direction one unit long, and span is
  // that direction times the length of 2.
  line.kind = 2, line.origin = {1, 0, 0}, line.unit[0] = r, line.unit[1] = r, line.unit[2] = r;
  line.span = {2 * r, 2 * r, 2 * r}, line.length = 2;
  MirrorElement plane{};
  // The normal has unit length, as 0.6 squared and 0.8 squared add up to 1.
  plane.kind = 3, plane.face = {0, 0.6, 0.8, -2};
  for (const MirrorElement* e : {&point, &line, &plane}) {
    // Copied in each round, since the instance is not reset between them: the line mirror starts
    // from the result of the point mirror, and the plane mirror from that of the line.
    const SymbolInstanceRecord before = *object(i).symbol;
    MirrorSymbolInstance(kSlot, i, nullptr, e);
    Matrix4 was, now;
    BuildInstanceMatrix(&before, &was);
    BuildInstanceMatrix(object(i).symbol, &now);
    for (const ModelPoint q : {ModelPoint{1, 0, 0}, ModelPoint{0, 1, 0}, ModelPoint{0, 0, 1}, ModelPoint{2, -1, 3}}) {
      ModelPoint expected = q, got = q;
      TransformPoint(&was, &expected);
      ReflectPoint(e, &expected);
      TransformPoint(&now, &got);
      EXPECT_NEAR(got.x, expected.x, 1e-9) << e->kind;
      EXPECT_NEAR(got.y, expected.y, 1e-9) << e->kind;
      EXPECT_NEAR(got.z, expected.z, 1e-9) << e->kind;
    }
  }
}

// A cancelled edit counts as handled and returns 0, so the journal is what tells whether it left
// anything behind.
TEST_F(SymbolTools, EditingCancelledDiscardsItsUndoStep) {
  std::int16_t definition = -1;
  const std::int16_t lib = LibraryWithCube(&definition);
  const ModelPoint one{1, 1, 1}, none{0, 0, 0};
  ASSERT_EQ(CreateInstanceObject(kSlot, lib, definition, &none, &one, &none, 0, 0, 0, 0, false, false), 0);
  Pick(*project().lastObject);
  const std::int32_t end = *window().journalEnd;
  ScriptedDialogResults().push_back(2);
  EXPECT_EQ(EditInstanceIndividually(kSlot, 0, 0), 0);
  // The end of the journal is back where it was, so a later undo goes to the step before the edit
  // and does not find an empty one.
  EXPECT_EQ(*window().journalEnd, end);
  // A plain object is no instance.
  ClearPickList(kSlot, window().pickList, 0);
  Pick(PlacedCube({0, 0, 0}));
  EXPECT_EQ(EditInstanceIndividually(kSlot, 0, 0), 12);
  EXPECT_TRUE(ErrorShown(12));
}

}  // namespace
}  // namespace symboltest
