// The scene walks of symbol instances against a recording stand-in of the scene
// composer: depth-first numbers, refreshes from a later number, layers hidden and
// shown, mirrored objects turned over only while composed, closed libraries.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "display/compose.h"
#include "display/instancesceneentries.h"
#include "display/scene.h"
#include "display/scenememory.h"
#include "materials/attributes.h"
#include "model/layers.h"
#include "symbols/instancedisplay.h"
#include "symbols/instancescenes.h"
#include "tests/symbols/symbols_fixture.h"

namespace symboltest {
namespace {

struct SceneRecordEntry {
  std::int32_t outer, number;
  bool polygons = false;
  ModelPoint firstPoint{};
  std::int32_t taken = 0;
  bool flippedWhileBuilt = false;
};

struct SceneRecorder {
  std::vector<SceneRecordEntry> entries;
  std::vector<std::int32_t> taken;  // numbers, in order
  std::int16_t hiddenLayer = -1;
  int flips = 0;
  int attributes = 0;
};
// The routines are plain functions and ignore the context pointer they are given, so they reach
// the current test's recorder through this global.
SceneRecorder* gSceneRecorder = nullptr;

std::int16_t RecordBuild(std::int16_t, std::int32_t entry, const ObjectRecord* o, const SymbolLevel*, void*) {
  SceneRecordEntry& e = gSceneRecorder->entries[static_cast<std::size_t>(entry)];
  e.polygons = true;
  e.firstPoint = o->points[0];
  // Flips are counted, not performed, so an odd count means that the object is turned over at this
  // moment.
  e.flippedWhileBuilt = gSceneRecorder->flips % 2 == 1;
  return 0;
}
// An entry is its position in the vector, from 0, while the number comes from the walk and starts
// at 1. Entry 1 thus usually carries number 2.
std::int32_t RecordAppend(std::int16_t, std::int32_t outer, std::int32_t number) {
  gSceneRecorder->entries.push_back(SceneRecordEntry{outer, number});
  return static_cast<std::int32_t>(gSceneRecorder->entries.size()) - 1;
}
// The chain is simply the vector's order and ends with -1: with three entries, 1 leads to 2 and 2
// to -1.
std::int32_t RecordNext(std::int32_t entry) {
  return entry + 1 < static_cast<std::int32_t>(gSceneRecorder->entries.size()) ? entry + 1 : -1;
}
std::int32_t RecordNumber(std::int32_t entry) { return gSceneRecorder->entries[static_cast<std::size_t>(entry)].number; }
bool RecordHasPolygons(std::int32_t entry) { return gSceneRecorder->entries[static_cast<std::size_t>(entry)].polygons; }
void RecordTake(std::int16_t, std::int32_t entry, const ObjectRecord*, const SymbolLevel*, bool, void*) {
  ++gSceneRecorder->entries[static_cast<std::size_t>(entry)].taken;
  gSceneRecorder->taken.push_back(RecordNumber(entry));
}
void RecordAttribute(std::int16_t, std::int32_t, const ObjectRecord*, const SymbolLevel*, void*) { ++gSceneRecorder->attributes; }
// Gives up the polygons but leaves the entry in the chain, so the entries after it keep their
// places.
void RecordRelease(std::int32_t entry) { gSceneRecorder->entries[static_cast<std::size_t>(entry)].polygons = false; }
// With hiddenLayer at -1 no real layer matches and everything is visible.
bool RecordLayerVisible(std::int16_t, std::int16_t layer) { return layer != gSceneRecorder->hiddenLayer; }
void RecordFlip(ObjectRecord*) { ++gSceneRecorder->flips; }

// The table is filled by position, so the functions have to stand in the order of the structure's
// members.
const InstanceSceneRoutines kRecordingSceneRoutines = {RecordBuild,    RecordAppend,      RecordNext,
                                                       RecordNumber,   RecordHasPolygons, RecordTake,
                                                       RecordAttribute, RecordRelease,    RecordLayerVisible,
                                                       RecordFlip,     nullptr};

class InstanceScenes : public SymbolLibraryTest {
 protected:
  // The recording routines in the composer's place, for the test.
  std::optional<ScopedInstanceSceneRoutines> routines_;
  void SetUp() override {
    SymbolLibraryTest::SetUp();
    // Set before the routines go in, since every one that records dereferences it.
    gSceneRecorder = &recorder_;
    routines_.emplace(&kRecordingSceneRoutines);
  }
  void TearDown() override {
    // The reverse of the setup: the routines leave first, so none can be called once the recorder
    // pointer is null.
    routines_.reset();
    gSceneRecorder = nullptr;
    SymbolLibraryTest::TearDown();
  }

  // Puts an instance of a "Scene.qlb" definition into the scratch project, so that the next level
  // written from there contains it. This is how the nesting is built.
  std::int32_t ScratchInstance(const char* definition, ModelPoint offset) {
    std::int16_t ref = -1;
    EXPECT_EQ(FindOrAddSymbolReference(kScratchProjectSlot, "Scene.qlb", definition, &ref), 0);
    const std::int32_t i = AddInstance(kScratchProjectSlot, ref, 0);
    object(i, kScratchProjectSlot).symbol->offset = offset;
    return i;
  }

  // "Leaf" a cube on layer "Hidden"; "Middle" a cube at z 10 and Leaf at x 100;
  // "Top" a cube at z 20 and Middle at y 1000.
  void BuildTwoDeep() {
    const std::int16_t lib = NewLibrary("Scene.qlb");
    ScratchCube();
    LayerList* layers = gWindowRecords[kScratchProjectSlot].layers;
    // Looked up first, so the layer is not added a second time if the scratch project already has
    // it.
    std::int16_t hidden = FindLayerByName(layers, "Hidden");
    if (hidden < 0) hidden = AddLayer(layers, 0, "Hidden", 5);
    object(0, kScratchProjectSlot).layer = hidden;
    WriteLevel(lib, -1, 0, "Leaf");
    // Starts the scratch model afresh, so "Middle" ends up with one cube and one instance, and
    // "Leaf" with its single cube.
    ScratchCube({0, 0, 10});
    ScratchInstance("Leaf", {100, 0, 0});
    WriteLevel(lib, -1, 0, "Middle");
    ScratchCube({0, 0, 20});
    ScratchInstance("Middle", {0, 1000, 0});
    WriteLevel(lib, -1, 0, "Top");
    ClearWindowModel(kScratchProjectSlot);
  }

  // Places "Top" in the window and returns the object's index. With definitionLayers the instance
  // follows the layers of its definition, which the tests about the hidden layer need.
  std::int32_t PlaceTop(bool definitionLayers) {
    std::int16_t ref = -1;
    EXPECT_EQ(FindOrAddSymbolReference(kSlot, "Scene.qlb", "Top", &ref), 0);
    const std::int32_t i = AddInstance(kSlot, ref, 0);
    if (definitionLayers) {
      EXPECT_EQ(SetInstanceLayerDisplay(kSlot, object(i).symbol, 1, 0), 0);
    }
    // Shown in a view first, which loads its levels; the scenes never load them.
    SymbolDefinition* d = nullptr;
    EXPECT_EQ(GetInstanceDefinition(kSlot, object(i).symbol, 1, &d, 0), 0);
    return i;
  }

  SceneRecorder recorder_;
};

TEST_F(InstanceScenes, NestedObjectsAreNumberedDepthFirstAndRefreshedFromTheCursor) {
  BuildTwoDeep();
  const std::int32_t top = PlaceTop(false);
  std::int32_t number = 0, entry = -1, last = -1;
  // The number goes in as the count so far and comes out raised by one for each object met, so 0
  // becomes 3. The last entry is an index and therefore 2.
  ASSERT_EQ(ComposeInstanceScene(kSlot, top, &number, nullptr, true, &entry, &last), 0);
  ASSERT_EQ(recorder_.entries.size(), 3u);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(last, 2);
  // Top's cube, Middle's cube, Leaf's cube: each placed by every instance above it.
  const ModelPoint first[3] = {{0, 0, 20}, {0, 1000, 10}, {100, 1000, 0}};
  // The offsets add up on the way down: the leaf's x of 100 comes from "Middle", its y of 1000
  // from "Top".
  for (std::size_t k = 0; k < 3; ++k) {
    const SceneRecordEntry& e = recorder_.entries[k];
    EXPECT_EQ(e.outer, top);
    EXPECT_EQ(e.number, static_cast<std::int32_t>(k + 1));
    EXPECT_TRUE(e.polygons);
    EXPECT_NEAR(e.firstPoint.x, first[k].x, 1e-9) << k;
    EXPECT_NEAR(e.firstPoint.y, first[k].y, 1e-9) << k;
    EXPECT_NEAR(e.firstPoint.z, first[k].z, 1e-9) << k;
  }
  // Refreshing from the second entry skips the first object.
  std::int32_t cursor = 1;
  // The cursor is an entry, not a number: 1 is the second entry, whose number is 2. The walk still
  // has to count the first object in order to stay in step, and it leaves the cursor at -1 when
  // the chain ends.
  ASSERT_EQ(RefreshInstanceScene(kSlot, top, &cursor, true, nullptr), 0);
  EXPECT_EQ(recorder_.taken, (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(cursor, -1);
  // The definition is as it was: a second composition places the same points.
  recorder_.entries.clear();
  number = 0;
  ASSERT_EQ(ComposeInstanceScene(kSlot, top, &number, nullptr, true, &entry, &last), 0);
  EXPECT_NEAR(recorder_.entries[2].firstPoint.x, 100, 1e-9);
  // Lines: the cubes are closed.
  std::int32_t lines = 0;
  // Edges shared by the faces of a closed body are not lines of their own, so the count stays 0.
  EXPECT_EQ(CountInstanceLines(kSlot, top, &lines), 0);
  EXPECT_EQ(lines, 0);
}

// An object without faces ahead of a nested cube in a definition (its faces taken away
// in the loaded level): it is counted and given an entry, unbuilt, so the cube's part carries
// number 2 and the walks after the composition stay in step with the chain; it is never
// work to be done.
TEST_F(InstanceScenes, ObjectsWithoutFacesAreNumberedAndHaveEntries) {
  const std::int16_t lib = NewLibrary("Scene.qlb");
  ScratchCube();
  WriteLevel(lib, -1, 0, "Leaf");
  ScratchCube();
  ScratchInstance("Leaf", {0, 0, 20});
  WriteLevel(lib, -1, 0, "Pair");
  ClearWindowModel(kScratchProjectSlot);
  std::int16_t ref = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Scene.qlb", "Pair", &ref), 0);
  const std::int32_t i = AddInstance(kSlot, ref, 0);
  SymbolDefinition* d = nullptr;
  ASSERT_EQ(GetInstanceDefinition(kSlot, object(i).symbol, 1, &d, 0), 0);
  std::int32_t number = 0, entry = -1, last = -1;
  // Composed once with all faces present, as the measure: taking the faces away must not change
  // the number of 2.
  ASSERT_EQ(ComposeInstanceScene(kSlot, i, &number, nullptr, true, &entry, &last), 0);
  ASSERT_EQ(number, 2);
  ASSERT_NE(d->levels[0].objects, nullptr);
  ObjectRecord& first = d->levels[0].objects[0];
  const std::int32_t faces = first.lastFace;
  // Changed in the loaded level itself, which every instance of the definition shares; the old
  // value is put back at the end.
  first.lastFace = -1;
  recorder_.entries.clear();
  number = 0;
  ASSERT_EQ(ComposeInstanceScene(kSlot, i, &number, nullptr, true, &entry, &last), 0);
  EXPECT_EQ(number, 2);
  ASSERT_EQ(recorder_.entries.size(), 2u);
  EXPECT_EQ(recorder_.entries[0].number, 1);
  EXPECT_FALSE(recorder_.entries[0].polygons) << "nothing to build";
  EXPECT_EQ(recorder_.entries[1].number, 2);
  EXPECT_TRUE(recorder_.entries[1].polygons);
  EXPECT_NEAR(recorder_.entries[1].firstPoint.z, 20, 1e-9);
  // A refresh from the cube's entry reaches the cube; the faceless object is never work.
  std::int32_t cursor = 1;
  // Entry 1 belongs to the cube only if the faceless object kept an entry. Had it been skipped,
  // the cube would sit at entry 0 and this refresh would miss it.
  ASSERT_EQ(RefreshInstanceScene(kSlot, i, &cursor, true, nullptr), 0);
  EXPECT_EQ(recorder_.taken, (std::vector<std::int32_t>{2}));
  std::int32_t work = 0;
  cursor = 0;
  // Now neither entry is built, yet the count must be 1, because an object without faces has
  // nothing to build.
  recorder_.entries[1].polygons = false;
  ASSERT_EQ(CountInstanceSceneWork(kSlot, i, &cursor, &work), 0);
  EXPECT_EQ(work, 1) << "the cube alone";
  first.lastFace = faces;
}

TEST_F(InstanceScenes, HiddenLayersReleaseTheirEntriesAndCountAsWorkWhenShown) {
  BuildTwoDeep();
  // The instance has to follow its definition's layers, or hiding one of them would not touch its
  // parts.
  const std::int32_t top = PlaceTop(true);
  std::int32_t number = 0, entry = -1, last = -1;
  ASSERT_EQ(ComposeInstanceScene(kSlot, top, &number, nullptr, true, &entry, &last), 0);
  const std::int16_t hidden = FindLayerByName(window().layers, "Hidden");
  ASSERT_GE(hidden, 0);
  recorder_.hiddenLayer = hidden;
  std::int32_t cursor = 0, shown = 0, gone = 0;
  // Walks the chain from the cursor, counting the entries that stay and releasing those on hidden
  // layers. The cube of "Leaf" alone lies on "Hidden", hence 2 and 1.
  ASSERT_EQ(PruneInstanceScene(kSlot, top, &cursor, &shown, &gone), 0);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(gone, 1);
  EXPECT_TRUE(recorder_.entries[0].polygons);
  EXPECT_TRUE(recorder_.entries[1].polygons);
  EXPECT_FALSE(recorder_.entries[2].polygons);
  std::int32_t work = 0;
  cursor = 0;
  ASSERT_EQ(CountInstanceSceneWork(kSlot, top, &cursor, &work), 0);
  EXPECT_EQ(work, 0) << "hidden objects are no work";
  recorder_.hiddenLayer = -1;
  // The walk moves the cursor, so it goes back to the first entry before every new walk.
  cursor = 0;
  ASSERT_EQ(CountInstanceSceneWork(kSlot, top, &cursor, &work), 0);
  // Visible again, but its polygons were released, so this one part has to be built anew.
  EXPECT_EQ(work, 1);
}

TEST_F(InstanceScenes, MirroredObjectsTurnOverWhileComposedAndClosedLibrariesAddNothing) {
  BuildTwoDeep();
  const std::int32_t top = PlaceTop(false);
  // One negative factor on the outermost instance mirrors everything nested below it, so all three
  // cubes are affected.
  object(top).symbol->scale = {-1, 1, 1};
  std::int32_t number = 0, entry = -1, last = -1;
  ASSERT_EQ(ComposeInstanceScene(kSlot, top, &number, nullptr, true, &entry, &last), 0);
  ASSERT_EQ(recorder_.entries.size(), 3u);
  for (const SceneRecordEntry& e : recorder_.entries) EXPECT_TRUE(e.flippedWhileBuilt);
  EXPECT_EQ(recorder_.flips % 2, 0) << "turned back afterwards";
  // Two for each of the three objects, one before building and one after. Each build therefore
  // sees an odd count: 1, 3 and 5.
  EXPECT_EQ(recorder_.flips, 6);

  std::int16_t ref = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Gone.qlb", "Top", &ref), 0);
  const std::int32_t closed = AddInstance(kSlot, ref, 0);
  recorder_.entries.clear();
  number = 0;
  // A closed library is reported to the caller by its own result, and no entry is left half made.
  EXPECT_EQ(ComposeInstanceScene(kSlot, closed, &number, nullptr, true, &entry, &last), kInstanceNoLibrary);
  EXPECT_TRUE(recorder_.entries.empty());
  std::int32_t lines = 0;
  EXPECT_EQ(CountInstanceLines(kSlot, closed, &lines), kInstanceNoLibrary);
  EXPECT_EQ(lines, 0);
}


// The scene composer itself: an instance's parts hold its definition's faces where
// the instance places them.
class InstanceSceneComposer : public InstanceScenes {
 protected:
  void SetUp() override {
    InstanceScenes::SetUp();
    window().displayMode = kDisplayHiddenLine;
    window().drawingRect = Rect{0, 0, 256, 256};
    // Wide enough for the parts that lie 1000 away from the origin.
    const double everything[4] = {-5000, -5000, 5000, 5000};
    std::copy_n(everything, 4, window().viewRect);
  }
  void TearDown() override {
    // A test that never composed has no scene to free. The scene goes before the base teardown
    // takes the window down.
    if (window().sceneState) FreeHiddenScene(window().sceneState);
    InstanceScenes::TearDown();
  }

  // Composes the window's hidden-line scene: the first points' world bounds
  // (x min, y min, z min) of the instance's parts by number, polygons per part.
  struct Part {
    std::int32_t number;
    std::int32_t polygons;
    ModelPoint low;
    ModelPoint outwardAtHighX;  // the normal of the face at the greatest x
  };
  // Runs the real composer and reads its result back: the instance has a head entry in the scene,
  // and its parts hang from it through nextPart.
  std::vector<Part> Compose(std::int32_t instance) {
    MakeSceneCurrent(kSlot);
    EXPECT_NE(gScene, nullptr);
    if (!gScene) return {};
    EXPECT_EQ(ComposeScene(kSlot, 1, 0, 0, 0), 0);
    std::vector<Part> parts;
    const std::int32_t head = FindSceneObject(instance);
    EXPECT_GE(head, 0);
    if (head < 0) return parts;
    // The head holds no polygons of its own; they are all in the parts.
    EXPECT_EQ(gScene->object(head)->lastPolygon, -1);
    // The guard ends the walk after 100 parts, so a chain that loops fails the test instead of
    // hanging it.
    for (std::int32_t i = gScene->object(head)->nextPart, guard = 0; i >= 0 && guard < 100; ++guard) {
      const SceneObject* e = gScene->object(i);
      EXPECT_EQ(e->key, instance);
      // The bounds lie in pairs of minimum and maximum for x, y and z, so the low corner is at 0,
      // 2 and 4.
      Part part{e->partNumber, CountObjectPolygons(e), {e->bounds[0], e->bounds[2], e->bounds[4]}, {}};
      double highest = -1e300;
      for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
        const ScenePolygon* p = e->polygon(j);
        // Polygons without vertices or without a face normal say nothing about the direction and
        // are passed over.
        if (p->lastVertex < 0 || p->faceSlot < 0) continue;
        double x = 0;
        for (std::int16_t k = 0; k <= p->lastVertex; ++k) x += e->worldPoints[static_cast<std::size_t>(p->ring[static_cast<std::size_t>(k)].point)].x;
        // The mean x of the corners ranks the faces. For a cube from 0 to 1 the side faces give 0
        // and 1 and the other four 0.5, so the face at 1 wins.
        x /= p->lastVertex + 1;
        // The comma joins both assignments under the condition, so the normal always belongs to
        // the face with the highest mean.
        if (x > highest) highest = x, part.outwardAtHighX = e->faceNormals[static_cast<std::size_t>(p->faceSlot)];
      }
      parts.push_back(part);
      i = e->nextPart;
    }
    return parts;
  }
};

TEST_F(InstanceSceneComposer, PartsHoldTheDefinitionsFacesPlacedByTheInstance) {
  BuildTwoDeep();
  const std::int32_t top = PlaceTop(false);
  object(top).symbol->offset = {5, 0, 0};
  std::vector<Part> parts = Compose(top);
  ASSERT_EQ(parts.size(), 3u);
  // Top's cube, Middle's cube, Leaf's cube, each where every instance above puts it.
  const ModelPoint low[3] = {{5, 0, 20}, {5, 1000, 10}, {105, 1000, 0}};
  // The instance's own offset of 5 is added to every part: the leaf's x is 5 + 100 = 105.
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(parts[k].number, static_cast<std::int32_t>(k + 1));
    EXPECT_GT(parts[k].polygons, 0) << k;
    EXPECT_NEAR(parts[k].low.x, low[k].x, 1e-9) << k;
    EXPECT_NEAR(parts[k].low.y, low[k].y, 1e-9) << k;
    EXPECT_NEAR(parts[k].low.z, low[k].z, 1e-9) << k;
  }
  // The depth list holds the parts' polygons.
  std::int32_t listed = 0;
  // The list runs between two end markers that hold no polygon of their own. The comparison adds 1
  // for each polygon owned by this instance.
  for (const ScenePolygon* p = gScene->head->next; p != gScene->tail; p = p->next) listed += p->owner->key == top;
  EXPECT_GT(listed, 0);

  // Mirrored: the cubes' faces still point out.
  object(top).symbol->scale = {-1, 1, 1};
  // The record was written directly, so the change has to be marked for the composer to place the
  // parts again.
  MarkObjectChanged(&object(top).changeWord, 1, 255);
  parts = Compose(top);
  ASSERT_EQ(parts.size(), 3u);
  // The cube from 0 to 1 becomes -1 to 0 when mirrored, and the offset of 5 brings its low side to
  // 4.
  EXPECT_NEAR(parts[0].low.x, 4, 1e-9);
  // The face at the greatest x must point towards greater x. Mirroring without turning the faces
  // over would make this value negative.
  for (const Part& part : parts) EXPECT_GT(part.outwardAtHighX.x, 0.5) << part.number;

}

// A moved instance: its parts are placed again in the entries they had, where the
// instance now puts them.
TEST_F(InstanceSceneComposer, AMovedInstancesPartsArePlacedAgainInTheirEntries) {
  BuildTwoDeep();
  const std::int32_t top = PlaceTop(false);
  std::vector<Part> parts = Compose(top);
  ASSERT_EQ(parts.size(), 3u);
  std::vector<std::int32_t> entries;
  // The entry indices before the move, to be compared with those after it.
  for (std::int32_t e = gScene->object(FindSceneObject(top))->nextPart; e >= 0; e = gScene->object(e)->nextPart)
    entries.push_back(e);
  object(top).symbol->offset = {0, 0, 50};
  MarkObjectChanged(&object(top).changeWord, 3, 255);
  parts = Compose(top);
  ASSERT_EQ(parts.size(), 3u);
  // The heights 20, 10 and 0 each raised by 50.
  const ModelPoint low[3] = {{0, 0, 70}, {0, 1000, 60}, {100, 1000, 50}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(parts[k].number, static_cast<std::int32_t>(k + 1));
    EXPECT_GT(parts[k].polygons, 0) << k;
    EXPECT_NEAR(parts[k].low.z, low[k].z, 1e-9) << k;
    EXPECT_NEAR(parts[k].low.y, low[k].y, 1e-9) << k;
  }
  std::vector<std::int32_t> again;
  for (std::int32_t e = gScene->object(FindSceneObject(top))->nextPart; e >= 0; e = gScene->object(e)->nextPart)
    again.push_back(e);
  // Placing a part again reuses its entry, so a move does not make the scene grow.
  EXPECT_EQ(again, entries) << "the same entries";
  std::int32_t listed = 0;
  for (const ScenePolygon* p = gScene->head->next; p != gScene->tail; p = p->next) listed += p->owner->key == top;
  EXPECT_GT(listed, 0) << "the depth list holds the placed parts";
}

TEST_F(InstanceSceneComposer, HiddenDefinitionLayersLeaveTheirPartsOutUntilShown) {
  BuildTwoDeep();
  const std::int32_t top = PlaceTop(true);
  const std::int16_t hidden = FindLayerByName(window().layers, "Hidden");
  ASSERT_GE(hidden, 0);
  std::vector<Part> parts = Compose(top);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_GT(parts[2].polygons, 0);
  // The layer is hidden in the window's list and the instance is not marked as changed, so the
  // composer has to notice the visibility by itself.
  window().layers->layers[hidden].flags &= static_cast<std::int16_t>(~kLayerVisible);
  parts = Compose(top);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_GT(parts[0].polygons, 0);
  // The part keeps its place in the chain without polygons, which is why three parts are still
  // counted.
  EXPECT_EQ(parts[2].polygons, 0);
  window().layers->layers[hidden].flags |= kLayerVisible;
  parts = Compose(top);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_GT(parts[2].polygons, 0);
  EXPECT_NEAR(parts[2].low.x, 100, 1e-9);
}

TEST_F(InstanceSceneComposer, AnInstanceOfAClosedLibraryAddsNothing) {
  BuildTwoDeep();
  std::int16_t ref = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Gone.qlb", "Top", &ref), 0);
  const std::int32_t closed = AddInstance(kSlot, ref, 0);
  // Compose also checks that the instance has a head entry, so a closed library means a head
  // without parts and not a missing object.
  EXPECT_TRUE(Compose(closed).empty());
}


TEST_F(InstanceSceneComposer, OpenOutlinesInsideAnInstanceReachTheLineList) {
  const std::int16_t lib = NewLibrary("Scene.qlb");
  ClearWindowModel(kScratchProjectSlot);
  const std::int32_t k = fixturehelp::NewObject(kScratchProjectSlot, 1, 1, 3, 3);
  ObjectRecord& open = object(k, kScratchProjectSlot);
  open.points[0] = {0, 0, 0}, open.points[1] = {1, 0, 0}, open.points[2] = {1, 1, 0};
  open.lastPoint = 2;
  AddFace(open, {0, 1, 2});
  // Cuts the ring between its last and first point. Of the triangle's three sides, 0-1 and 1-2
  // remain and the closing 2-0 is gone.
  open.segments[0].previous = -1;
  open.segments[2].next = -1;
  WriteLevel(lib, -1, 0, "Open");
  ClearWindowModel(kScratchProjectSlot);
  std::int16_t ref = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Scene.qlb", "Open", &ref), 0);
  const std::int32_t i = AddInstance(kSlot, ref, 0);
  object(i).symbol->offset = {0, 0, 7};
  SymbolDefinition* d = nullptr;
  // Asked for with loading, so the level's objects are in memory before the lines are walked.
  ASSERT_EQ(GetInstanceDefinition(kSlot, object(i).symbol, 1, &d, 0), 0);
  std::vector<std::pair<ModelPoint, ModelPoint>> lines;
  // The callback receives both ends already placed by the instance, with a colour of at least 1.
  ASSERT_EQ(EmitInstanceSceneLines(kSlot, i, [&](const ModelPoint& a, const ModelPoint& b, std::int16_t colour) {
              EXPECT_GE(colour, 1);
              lines.emplace_back(a, b);
            }),
            0);
  // Two segments: the open end has no next point.
  ASSERT_EQ(lines.size(), 2u);
  // The outline lies at height 0 in its definition, so the 7 is the instance's offset; the last
  // end is the point (1, 1, 0) raised in the same way.
  EXPECT_NEAR(lines[0].first.z, 7, 1e-9);
  EXPECT_NEAR(lines[1].second.x, 1, 1e-9);
  EXPECT_NEAR(lines[1].second.y, 1, 1e-9);
  EXPECT_NEAR(lines[1].second.z, 7, 1e-9);
}

}  // namespace
}  // namespace symboltest
