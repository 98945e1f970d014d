// Library files: the new file, levels written and read back, byte-exact copies,
// compaction and Save As, big-endian files and damaged files.

#include "base/busy.h"
#include "base/byteorder.h"
#include "base/progress.h"
#include "base/unitsystems.h"
#include "materials/styles.h"
#include "materials/stylecolors.h"
#include "model/namedlists.h"
#include "model/objectattributes.h"
#include "model/topology.h"

#include "tests/mutation.h"
#include "tests/symbols/symbols_fixture.h"

namespace symboltest {
namespace {

// Builds small library files from objects in the scratch project window, loads them again, mostly
// in a fresh project slot so that the data must come from the file, and compares records, objects
// and bytes. WriteLevel stores what the scratch window holds at that moment, so each test fills or
// clears the window first. Reading takes two steps: LoadSymbolLibrary brings in the definitions
// and level headers, LoadSymbolLevelObjects a level's objects. The byte tests rest on one layout:
// a header of 136 bytes, then definition and level records, then an end record of 6 bytes plus 6
// for each definition.
class LibraryFiles : public SymbolLibraryTest {
 protected:
  // A library of two definitions: "Box" (levels 1 and 3) and "Holder" nesting "Box".
  std::int16_t BuildBoxLibrary(const char* name) {
    const std::int16_t lib = NewLibrary(name);
    ScratchCube({1, 0, 0});
    // Definition -1 makes a new definition and returns its index. Levels count from 0, so this
    // call and the next, with 0 and 2, fill levels 1 and 3 and give level bits 1 + 4 = 5.
    const std::int16_t box = WriteLevel(lib, -1, 0, "Box", {1, 0, 0});
    ScratchCube({1, 0, 0});
    WriteLevel(lib, box, 2, "Box", {1, 0, 0});
    // Without this the Holder would also contain the cube just written for the Box.
    ClearWindowModel(kScratchProjectSlot);
    std::int16_t ref = -1;
    EXPECT_EQ(FindOrAddSymbolReference(kScratchProjectSlot, name, "Box", &ref), 0);
    const std::int32_t nested = AddInstance(kScratchProjectSlot, ref, 0);
    // Tests that follow a nested box outward count on this shift: a box ending at x = 10 ends at
    // 15 in the Holder.
    object(nested, kScratchProjectSlot).symbol->offset = {5, 0, 0};
    WriteLevel(lib, -1, 0, "Holder");
    // Leaves the window empty, so a caller can add its own objects at once without taking the
    // nested instance along.
    ClearWindowModel(kScratchProjectSlot);
    return lib;
  }

  // The open slot of a library file (-1 none).
  std::int16_t SlotNamed(const char* name) {
    SymbolLibraryTable* t = LibraryTableOf(kSlot);
    // Closed libraries keep their place in the table, so a slot counts only when its closed flag
    // is off and the name matches.
    for (std::int16_t i = 0; i <= t->lastLibrary; ++i)
      if (!(t->libraries[i].flags & kLibraryClosed) && std::strcmp(t->libraries[i].name, name) == 0) return i;
    return -1;
  }

  std::int16_t DefinitionNamed(std::int16_t lib, const char* name) {
    // Level -1 asks for the name alone. The index starts at -1, which is what the caller gets when
    // no definition has the name.
    std::int16_t index = -1;
    FindSymbolDefinition(kSlot, lib, name, -1, &index, nullptr);
    return index;
  }

  // The library closed and loaded again from its file: its new slot.
  std::int16_t Reload(std::int16_t lib) {
    // The name is copied into a string first, because the library's record is given up by the
    // unload before the name is used again.
    const std::string name = OpenLibrary(kSlot, lib)->name;
    UnloadSymbolLibrary(kSlot, lib, false);
    EXPECT_EQ(LoadSymbolLibrary(kSlot, folder_, name.c_str(), false, false), 0);
    return SlotNamed(name.c_str());
  }
};

TEST_F(LibraryFiles, NewLibraryIsHeaderAndEmptyEndRecord) {
  // Taken before the file is made, so the stamp in the file can be checked as not older than this
  // moment.
  const std::int32_t before = LibraryClock();
  const std::int16_t lib = NewLibrary("Empty.qlb");
  ASSERT_GE(lib, 0);
  const Bytes bytes = ReadLibraryBytes(PathOf("Empty.qlb"));
  // 142 is the header of 136 bytes, made of a 4-byte first word, 128 bytes of title and flags and
  // a 4-byte stamp, plus an end record of 6 bytes.
  ASSERT_EQ(bytes.size(), 142u);
  // The first word is stored big-endian in files of either order; its top bit, here 0x80, says
  // that the rest of the header is little-endian.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x80, 0, 0, 3}));
  const std::string title = "kelv\xF9Q Library version 2";
  // One byte more than the title's length is compared, so the closing zero is checked as well.
  EXPECT_EQ(std::memcmp(bytes.data() + 4, title.c_str(), title.size() + 1), 0);
  // The zeros run up to byte 131 and so take in the flags word at 128: a new library has no dead
  // records.
  for (std::size_t i = 4 + title.size(); i < 132; ++i) ASSERT_EQ(bytes[i], 0) << i;
  const std::int32_t stamp = LibraryStampFromStored(LibraryGet32(bytes.data() + 132, true));
  EXPECT_GE(stamp, before);
  EXPECT_EQ(stamp, OpenLibrary(kSlot, lib)->stamp);
  // An end record is type 10, with 0x80 added for little-endian, a 16-bit definition count, two
  // more bytes, 6 bytes for each definition and the terminator 11. With no definitions that makes
  // 6 bytes.
  EXPECT_EQ(Bytes(bytes.begin() + 136, bytes.end()), (Bytes{0x8A, 0, 0, 0, 0, 0x0B}));
  EXPECT_EQ(OpenLibrary(kSlot, lib)->endRecord, 136);
}

TEST_F(LibraryFiles, LevelsWrittenFromTheScratchWindowLoadIntoAFreshProject) {
  BuildBoxLibrary("Boxes.qlb");
  const std::int16_t other = FreshProject(3);
  ASSERT_EQ(LoadSymbolLibrary(other, folder_, "Boxes.qlb", false, false), 0);
  const std::int16_t lib = LibraryTableOf(other)->currentLibrary;
  ASSERT_GE(lib, 0);
  std::int16_t box = -1, hasLevel = 0;
  // Naming level 2 as well asks whether the definition found has that level; the answer comes back
  // in hasLevel, apart from the index.
  FindSymbolDefinition(other, lib, "Box", 2, &box, &hasLevel);
  ASSERT_GE(box, 0);
  EXPECT_EQ(hasLevel, 1);
  const SymbolDefinition* d = LiveDefinition(other, lib, box);
  EXPECT_EQ(d->flags & 7, 5);
  EXPECT_STREQ(d->description, "made by the tests");
  EXPECT_EQ(d->levels[0].thumbnailSize, static_cast<std::int16_t>(SampleThumbnail().size()));
  EXPECT_EQ(Bytes(d->levels[0].thumbnail, d->levels[0].thumbnail + d->levels[0].thumbnailSize), SampleThumbnail());
  // The cube is one unit high, so a 6 can only come from the box stored in the level's header, not
  // from the objects.
  EXPECT_EQ(d->levels[2].boxMaximum.z, 6.0);
  EXPECT_EQ(d->levels[0].origin.x, 1.0);
  std::int16_t position = -1, first = -1;
  GetDefinitionAtListPosition(other, lib, 0, &first);
  GetDefinitionListPosition(other, lib, box, &position);
  EXPECT_EQ(first, box) << "the order as written";

  // An instance of the holder loads its level and the nested box level.
  std::int16_t ref = -1;
  ASSERT_EQ(FindOrAddSymbolReference(other, "Boxes.qlb", "Holder", &ref), 0);
  const std::int32_t i = AddInstance(other, ref, 0);
  SymbolDefinition* holder = nullptr;
  // The third argument is 1, so the instance's level is loaded if it is not there yet; before this
  // call only headers have been read.
  ASSERT_EQ(GetInstanceDefinition(other, object(i, other).symbol, 1, &holder, 0), 0);
  ASSERT_EQ(holder->levels[0].objectCount, 1);
  const SymbolInstanceRecord* nested = holder->levels[0].objects[0].symbol;
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->offset.x, 5.0);
  SymbolDefinition* inner = nullptr;
  // Here the argument is 0 and nothing is loaded, so the one object found next must have come in
  // together with the Holder's level.
  ASSERT_EQ(GetInstanceDefinition(other, nested, 0, &inner, 0), 0);
  ASSERT_EQ(inner->levels[0].objectCount, 1) << "nested levels load with their holder";
  const ObjectRecord& cube = inner->levels[0].objects[0];
  // These fields hold the last index, not a count: a cube has 6 faces and 8 points.
  EXPECT_EQ(cube.lastFace, 5);
  EXPECT_EQ(cube.lastPoint, 7);
  // Relative to the origin (1, 0, 0): the cube written at x = 1 lies at 0.
  EXPECT_EQ(cube.points[0].x, 0.0);
  EXPECT_EQ(cube.points[7].x, 1.0);
}

// What a level's objects carry besides their points lies relative to the level's origin
// as the points do: a text's placement, control and placement paths, the unrounded shape
// and the texture mapping's origin, all written at the cube (5, 7, 0) to (6, 8, 1).
TEST_F(LibraryFiles, EverythingAnObjectCarriesLiesRelativeToTheOrigin) {
  const std::int16_t lib = NewLibrary("Carried.qlb");
  // Two coordinates of the origin are not zero and they differ, so a point left unshifted or
  // shifted along the wrong axis shows up.
  const ModelPoint origin{5, 7, 0};
  ScratchCube(origin);
  ObjectRecord* cube = &object(0, kScratchProjectSlot);
  // Room is made before the last index is raised to 0, as an index must never point past the
  // records allocated.
  ASSERT_EQ(GrowControlRecords(cube, 1), 0);
  cube->lastControl = 0;
  ControlRecord& c = cube->controls[0];
  c.curveType = 0;
  ASSERT_EQ(GrowControlPoints(&c, 2), 0);
  ASSERT_EQ(GrowControlAuxPoints(&c, 2), 0);
  // The curve's points are corners of the cube itself. After loading they can be compared with the
  // loaded corners, which must have moved by the same amount.
  c.controlPoints[0] = cube->points[0], c.controlPoints[1] = cube->points[7];
  c.curvePoints[0] = cube->points[1], c.curvePoints[1] = cube->points[6];
  c.lastControlPoint = c.lastCurvePoint = 1;
  ASSERT_EQ(NewRoundingRecord(cube, 8), 0);
  ObjectRecord* shape = cube->rounding->shape;
  ASSERT_EQ(GrowObjectPoints(shape, 8), 0);
  // All eight corners go into the unrounded shape, which is why its last point is checked as 7
  // after loading.
  for (std::int32_t k = 0; k <= cube->lastPoint; ++k) AddObjectPoint(shape, &cube->points[k]);
  TextureMapping mapping{};
  mapping.kind = 1;
  mapping.uSize = mapping.vSize = 1;
  // The centre of the cube's base edges, half way up: less the origin (5, 7, 0) it must come back
  // as (0.5, 0.5, 0.5).
  mapping.origin[0] = 5.5, mapping.origin[1] = 7.5, mapping.origin[2] = 0.5;
  ASSERT_EQ(SetTextureMapping(cube, &cube->ring, &mapping, 0), 0);
  // A plain text beside it, placed at (6, 7, 0) on the XY plane.
  const std::int32_t t = NewObject(kScratchProjectSlot);
  ObjectRecord* text = &object(t, kScratchProjectSlot);
  ASSERT_EQ(NewTextObjectRecord(text, true), 0);
  // Two cleared bytes hold the one character and a zero after it.
  text->text->characters = NewPtrClear(2);
  text->text->characters[0] = 'A';
  text->text->characterCount = 1;
  text->text->height = 1;
  text->text->widthPercentage = 100;
  // Points 4 and 6 lie 100 units along x and y from the plane's origin, point 5. They are
  // positions, not directions, so the origin comes off them too: 106 - 5 gives the 101 expected
  // below.
  const ModelPoint placed[7] = {{6, 7, 0}, {6, 7, 0}, {6, 7, 0}, {7, 8, 0}, {106, 7, 0}, {6, 7, 0}, {6, 107, 0}};
  for (int i = 0; i < 7; ++i) text->text->placement->points[i] = placed[i];
  WriteLevel(lib, -1, 0, "Carried", origin);

  const std::int16_t other = FreshProject(3);
  ASSERT_EQ(LoadSymbolLibrary(other, folder_, "Carried.qlb", false, false), 0);
  const std::int16_t l = LibraryTableOf(other)->currentLibrary;
  ASSERT_EQ(LoadSymbolLevelObjects(other, l, 0, 0, 0, false, false), 0);
  const SymbolLevel& level = LiveDefinition(other, l, 0)->levels[0];
  ASSERT_EQ(level.objectCount, 2);
  const ObjectRecord& got = level.objects[0];
  const auto near = [](const ModelPoint& a, ModelPoint b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 && std::fabs(a.z - b.z) < 1e-9;
  };
  // The corners are checked against fixed numbers first. The cases below compare with these
  // corners, and would also pass if nothing at all had been shifted.
  ASSERT_TRUE(near(got.points[0], {0, 0, 0}));
  ASSERT_TRUE(near(got.points[7], {1, 1, 1}));
  struct Case {
    const char* what;
    ModelPoint got, expected;
  };
  // The table of cases reads through all these pointers as it is built, so they must be checked
  // before it.
  ASSERT_TRUE(got.controls && got.rounding && got.rounding->shape && got.rounding->shape->lastPoint == 7);
  TextureMapping read{};
  ASSERT_EQ(GetTextureMapping(&got, got.ring, &read), 0);
  const TextObjectRecord* r = level.objects[1].text;
  ASSERT_TRUE(r && r->placement);
  const Case cases[] = {
      {"control point", got.controls[0].controlPoints[1], got.points[7]},
      {"placement point", got.controls[0].curvePoints[1], got.points[6]},
      {"unrounded shape", got.rounding->shape->points[7], got.points[7]},
      {"mapping origin", {read.origin[0], read.origin[1], read.origin[2]}, {0.5, 0.5, 0.5}},
      {"text point", r->placement->points[0], {1, 0, 0}},
      {"text plane origin", r->placement->points[5], {1, 0, 0}},
      {"text plane x axis", r->placement->points[4], {101, 0, 0}},
  };
  for (const Case& k : cases)
    EXPECT_TRUE(near(k.got, k.expected)) << k.what << " at " << k.got.x << ", " << k.got.y << ", " << k.got.z;
}

// A project opens a library showing "D0", which nests "D1", and so on deeper than nesting
// may go, and "Later", a cube. The chain cannot be loaded whole; "Later" loads all the same.
TEST_F(LibraryFiles, ADefinitionNestedTooDeepLeavesTheOthersToLoad) {
  const std::int16_t lib = NewLibrary("Deep.qlb");
  // Two more than the limit, so the chain D0, D1 and so on is too deep however the limit counts
  // its first level.
  const int depth = kSymbolNestingLimit + 2;
  for (int i = 0; i < depth; ++i) {
    ClearWindowModel(kScratchProjectSlot);
    if (i + 1 < depth) {
      std::int16_t ref = -1;
      // The reference names a definition that is not written yet. That works because nesting goes
      // by library and definition name, and it lets D0 come first in the file.
      ASSERT_EQ(FindOrAddSymbolReference(kScratchProjectSlot, "Deep.qlb", ("D" + std::to_string(i + 1)).c_str(), &ref), 0);
      AddInstance(kScratchProjectSlot, ref, 0);
    } else {
      ScratchCube();
    }
    WriteLevel(lib, -1, 0, ("D" + std::to_string(i)).c_str());
  }
  ScratchCube();
  WriteLevel(lib, -1, 0, "Later");
  ClearWindowModel(kScratchProjectSlot);
  // Closed here so that the project below depends on the file alone.
  UnloadSymbolLibrary(kSlot, lib, false);

  const std::int16_t other = FreshProject(3);
  // D0 is referred to before Later, so the chain that fails comes first and its failure has the
  // chance to stop the rest.
  for (const char* name : {"D0", "Later"}) {
    std::int16_t ref = -1;
    ASSERT_EQ(FindOrAddSymbolReference(other, "Deep.qlb", name, &ref), 0);
    AddInstance(other, ref, 0);
  }
  // The first flag asks for the levels that the project's instances use. The instances are
  // therefore added before the load, and no level is loaded by hand afterwards.
  ASSERT_EQ(LoadSymbolLibrary(other, folder_, "Deep.qlb", true, false), 0);
  const std::int16_t l = LibraryTableOf(other)->currentLibrary;
  std::int16_t later = -1;
  FindSymbolDefinition(other, l, "Later", -1, &later, nullptr);
  ASSERT_GE(later, 0);
  EXPECT_EQ(LiveDefinition(other, l, later)->levels[0].objectCount, 1);
}

// A level's colours are matched among the project colours whose style is live: a colour
// whose style was deleted is passed over for the nearest live one.
TEST_F(LibraryFiles, LevelColoursMatchOnlyColoursWithALiveStyle) {
  // Both tables hold the same sixteen greys.
  const auto greys = [](WindowColorTable* t) {
    // Greys in equal steps of 0x1000 give each colour two neighbours equally near, one darker and
    // one lighter.
    for (std::uint16_t i = 0; i < 16; ++i) t->colors[i] = RGBColor{std::uint16_t(i * 0x1000), std::uint16_t(i * 0x1000), std::uint16_t(i * 0x1000)};
  };
  const std::int16_t lib = NewLibrary("Colours.qlb");
  ScratchCube();
  // The palette has to be set before the write, since the level stores the scratch window's
  // colours along with its objects.
  greys(gWindowRecords[kScratchProjectSlot].colorTable);
  WriteLevel(lib, -1, 0, "Cube");
  const std::int16_t other = FreshProject(3);
  WindowRecord& w = gWindowRecords[other];
  greys(w.colorTable);
  // Each project colour needs a live style first; one of them is then released to make the gap
  // that is tested.
  ASSERT_EQ(CreatePaletteSurfaceStyles(w.colorTable, w.surfaceStyles), 0);
  ASSERT_GT(w.surfaceStyles->lastIndex, 5);
  ReleaseSurfaceStyle(NamedItemAt(w.surfaceStyles, 4));  // colour 5's
  ASSERT_EQ(LoadSymbolLibrary(other, folder_, "Colours.qlb", false, false), 0);
  const std::int16_t l = LibraryTableOf(other)->currentLibrary;
  ASSERT_EQ(LoadSymbolLevelObjects(other, l, 0, 0, 0, false, false), 0);
  const SymbolLevel& level = LiveDefinition(other, l, 0)->levels[0];
  ASSERT_GT(level.colorCount, 5);
  // The map's values count from 1 while its index counts from 0, so entry 5 holding 6 is the
  // colour mapped to itself. Entry 4 would be 5, whose style is gone; its grey 0x4000 is as far
  // from 0x3000 as from 0x5000, so either 4 or 6 will do.
  EXPECT_EQ(level.colorMap[5], 6) << "a live colour matches itself";
  EXPECT_TRUE(level.colorMap[4] == 4 || level.colorMap[4] == 6) << "the colour of a deleted style gives way to the "
                                                                  "nearest live one, not "
                                                               << level.colorMap[4];
}

// A level whose decomposed body holds fewer objects than its display body (here taken
// from a level of one cube for a level of two): the objects it lacks are empty.
TEST_F(LibraryFiles, AShortDecomposedBodyLeavesEmptyObjects) {
  const std::int16_t lib = NewLibrary("Short.qlb");
  ScratchCube();
  const std::int16_t one = WriteLevel(lib, -1, 0, "One");
  ScratchCube();
  // Adds a second cube beside the first, so the display body has two objects while the decomposed
  // body borrowed below has one.
  BuildUnitCube(kScratchProjectSlot);
  // Names the library, definition and level whose decomposed body the next WriteLevel takes. It is
  // set back to -1 right after, or later writes would borrow too.
  copyFrom_[0] = lib, copyFrom_[1] = one, copyFrom_[2] = 0;
  const std::int16_t two = WriteLevel(lib, -1, 0, "Two");
  copyFrom_[0] = copyFrom_[1] = copyFrom_[2] = -1;
  const std::int16_t other = FreshProject(3);
  ASSERT_EQ(LoadSymbolLibrary(other, folder_, "Short.qlb", false, false), 0);
  const std::int16_t l = LibraryTableOf(other)->currentLibrary;
  std::int16_t index = -1;
  FindSymbolDefinition(other, l, "Two", -1, &index, nullptr);
  ASSERT_EQ(index, two);
  ASSERT_EQ(LoadSymbolLevelObjects(other, l, index, 0, 0, false, false), 0);
  // The same level is loaded twice: first its display objects, which fix the count of two, then
  // with the sixth argument true its decomposed ones.
  ASSERT_EQ(LoadSymbolLevelObjects(other, l, index, 0, 0, true, false), 0);
  const SymbolLevel& level = LiveDefinition(other, l, index)->levels[0];
  ASSERT_EQ(level.objectCount, 2);
  ASSERT_NE(level.decomposed, nullptr);
  EXPECT_GE(level.decomposed[0].lastFace, 0) << "the one cube decomposed";
  EXPECT_EQ(level.decomposed[1].lastFace, -1) << "nothing for the second";
  EXPECT_EQ(level.decomposed[1].lastPoint, -1);
  // An empty object counts as loaded. If it did not, the level would go on asking for decomposed
  // objects that the file cannot give.
  EXPECT_EQ(LevelNeedsDecomposedObjects(other, &level), 0);
}

TEST_F(LibraryFiles, AnInchLevelShowsInAMetricProjectScaled) {
  const std::int16_t lib = NewLibrary("Inches.qlb");
  ScratchCube();
  WriteLevel(lib, -1, 0, "Cube", {1, 0, 0});
  // The second argument makes the project metric, while the level was written without the metric
  // flag, that is in inches.
  const std::int16_t metric = FreshProject(3, true);
  ASSERT_EQ(LoadSymbolLibrary(metric, folder_, "Inches.qlb", false, false), 0);
  const std::int16_t l = LibraryTableOf(metric)->currentLibrary;
  const SymbolDefinition* d = LiveDefinition(metric, l, 0);
  ASSERT_NE(d, nullptr);
  // The origin of 1 inch becomes 2.54000508. This is checked before any object is loaded, so the
  // header's numbers are converted when the library loads.
  EXPECT_DOUBLE_EQ(d->levels[0].origin.x, 2.54000508);
  EXPECT_EQ(d->levels[0].origin.y, 0.0);
  ASSERT_EQ(LoadSymbolLevelObjects(metric, l, 0, 0, 0, false, false), 0);
  // Fetched again after the load instead of relying on a pointer taken before it.
  d = LiveDefinition(metric, l, 0);
  ASSERT_EQ(d->levels[0].objectCount, 1);
  // The cube's far corner (1, 1, 1) scaled as the project's unit change scales, less
  // the scaled origin.
  EXPECT_NEAR(d->levels[0].objects[0].points[7].y, kEnglishToMetric, 1e-9);
  // Corner and origin are both at x = 1 inch. The expected value is written as a difference, not
  // as 0, because the two factors need not agree to the last digit.
  EXPECT_NEAR(d->levels[0].objects[0].points[7].x, kEnglishToMetric - 2.54000508, 1e-9);
}

// A library written in centimetres, copied from and compacted in an inch project, then
// loaded in a centimetre project again: every level keeps its size.
TEST_F(LibraryFiles, CopiesAndCompactionWriteTheUnitOfTheirNumbers) {
  gSymbolAlertsSuppressed = true;
  const std::int16_t metric = FreshProject(3, true);
  const std::int16_t made = NewLibrary("Metric.qlb", metric);
  ScratchCube();
  WriteLevel(made, -1, 0, "Cube", {1, 0, 0}, kLevelMetric, false, metric);
  ScratchCube();
  WriteLevel(made, 0, 0, "Cube", {1, 0, 0}, kLevelMetric, true, metric);  // a dead record to compact
  CloseAllSymbolLibraries(metric, -1);

  // The test means something only if this project uses inches, so that loading the library
  // converts its numbers.
  ASSERT_FALSE(IsMetricProject(kSlot));
  ASSERT_EQ(LoadSymbolLibrary(kSlot, folder_, "Metric.qlb", false, false), 0);
  const std::int16_t lib = SlotNamed("Metric.qlb");
  const std::int16_t copy = NewLibrary("Copy.qlb");
  // The copy is made before the compaction, so both start from levels converted to inches when the
  // library was loaded.
  ASSERT_EQ(CopySymbolDefinition(kSlot, lib, copy, 0), 0);
  std::int32_t reduction = 0;
  ASSERT_EQ(CompactSymbolLibrary(kSlot, lib, &reduction), 0);
  ASSERT_GT(reduction, 0);
  // Memory says what the files now hold.
  EXPECT_EQ(LiveDefinition(kSlot, lib, 0)->levels[0].flags & kLevelMetric, 0);
  // The numbers are in inches by now, so the metric flag must be off. If it stayed on, the metric
  // project below would skip the conversion and show 1 cm as about 0.39.
  EXPECT_EQ(LiveDefinition(kSlot, copy, DefinitionNamed(copy, "Cube"))->levels[0].flags & kLevelMetric, 0);
  CloseAllSymbolLibraries(kSlot, -1);

  const std::int16_t back = FreshProject(4, true);
  for (const char* name : {"Metric.qlb", "Copy.qlb"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(LoadSymbolLibrary(back, folder_, name, false, false), 0);
    const std::int16_t l = LibraryTableOf(back)->currentLibrary;
    ASSERT_EQ(LoadSymbolLevelObjects(back, l, 0, 0, 0, false, false), 0);
    const SymbolLevel& v = LiveDefinition(back, l, 0)->levels[0];
    // 1 cm went to inches when loaded and back to centimetres here; the small tolerance allows for
    // the rounding of two conversions.
    EXPECT_NEAR(v.origin.x, 1, 1e-9);
    EXPECT_NEAR(v.boxMaximum.z, 6, 1e-9);
    ASSERT_EQ(v.objectCount, 1);
    EXPECT_NEAR(v.objects[0].points[7].y, 1, 1e-9);
    EXPECT_NEAR(v.objects[0].points[7].x, 0, 1e-9);
  }
}

TEST_F(LibraryFiles, CopiesCompactionAndSaveAsAreByteExact) {
  const std::int16_t lib = NewLibrary("Source.qlb");
  ScratchCube();
  WriteLevel(lib, -1, 0, "A");
  ScratchCube({0, 2, 0});
  WriteLevel(lib, -1, 0, "B");
  // Kept as the reference: a file with two definitions and no dead records, which both the copy
  // and the compaction must reproduce.
  const Bytes fresh = ReadLibraryBytes(PathOf("Source.qlb"));

  // Every definition copied level by level, in order, into a new library.
  const std::int16_t copy = NewLibrary("Copy.qlb");
  for (std::int16_t d = 0; d < 2; ++d) {
    ClearWindowModel(kScratchProjectSlot);
    // Goes through the scratch window and not through the copy command, so this tests that reading
    // a level and writing it again loses nothing.
    ASSERT_EQ(ReadSymbolLevel(kSlot, lib, d, 0, kScratchProjectSlot, 0, false, 0x1E146), 0);
    WriteLevel(copy, -1, 0, LiveDefinition(kSlot, lib, d)->name);
  }
  // The stamp is the one part expected to differ, as each file gets its own.
  EXPECT_EQ(WithoutStamp(ReadLibraryBytes(PathOf("Copy.qlb"))), WithoutStamp(fresh));

  // Level 1 of A replaced by an equal one: bit 19, the old flags word -1; compaction
  // gives the fresh file back.
  ScratchCube();
  WriteLevel(lib, 0, 0, "A", {0, 0, 0}, 0, true);
  EXPECT_TRUE(OpenLibrary(kSlot, lib)->flags & kLibraryDeadRecords);
  const Bytes replaced = ReadLibraryBytes(PathOf("Source.qlb"));
  EXPECT_GT(replaced.size(), fresh.size());
  // The flags word is at byte 128 in little-endian order, so bits 16 to 23 are in its third byte,
  // and bit 19 is 1 << 3 = 0x08 there.
  EXPECT_TRUE(replaced[128 + 2] & 0x08) << "bit 19 stored";
  // The first level record follows the header and one definition record, at byte 313.
  const std::int32_t firstLevel = 136 + 177;
  // A level's fixed part of 6304 bytes starts 9 bytes into the record and ends with the 4-byte
  // flags word, so the word is at 9 + 6300, the same as 5 + 6304. All bits set there mark the
  // record as dead.
  EXPECT_EQ(LibraryGet32(replaced.data() + firstLevel + 5 + 6304, true), 0xFFFFFFFFu);
  std::int32_t reduction = 0;
  ASSERT_EQ(CompactSymbolLibrary(kSlot, lib, &reduction), 0);
  EXPECT_EQ(reduction, static_cast<std::int32_t>(replaced.size() - fresh.size()));
  EXPECT_EQ(WithoutStamp(ReadLibraryBytes(PathOf("Source.qlb"))), WithoutStamp(fresh));
  // A second compaction succeeds and reports 0, so a library with nothing dead is not an error.
  EXPECT_EQ(CompactSymbolLibrary(kSlot, lib, &reduction), 0);
  EXPECT_EQ(reduction, 0) << "nothing dead";

  // The compacted library still loads its levels.
  ASSERT_EQ(LoadSymbolLevelObjects(kSlot, lib, 1, 0, 0, false, false), 0);
  EXPECT_EQ(LiveDefinition(kSlot, lib, 1)->levels[0].objects[0].points[0].y, 2.0);

  // Save As copies exactly but for the stamp, and the library follows the copy.
  const Bytes before = ReadLibraryBytes(PathOf("Source.qlb"));
  ASSERT_EQ(SaveSymbolLibraryAs(kSlot, lib, folder_, "Saved.qlb"), 0);
  EXPECT_EQ(WithoutStamp(ReadLibraryBytes(PathOf("Saved.qlb"))), WithoutStamp(before));
  // The source file keeps even its stamp; only the library in memory now goes by the new name.
  EXPECT_EQ(ReadLibraryBytes(PathOf("Source.qlb")), before);
  EXPECT_STREQ(OpenLibrary(kSlot, lib)->name, "Saved.qlb");
  EXPECT_EQ(SaveSymbolLibraryAs(kSlot, lib, folder_, "Saved.qlb"), 0) << "onto itself: nothing";
}

TEST_F(LibraryFiles, FailedWritesLeaveTheFileSound) {
  gSymbolAlertsSuppressed = true;
  const std::int16_t lib = NewLibrary("Fail.qlb");
  ScratchCube();
  WriteLevel(lib, -1, 0, "A");
  ScratchCube();
  // Replacing the level leaves a dead record; without one the compaction would return 0 before
  // writing anything.
  WriteLevel(lib, 0, 0, "A", {0, 0, 0}, 0, true);
  const Bytes original = ReadLibraryBytes(PathOf("Fail.qlb"));

  // Compaction and Save As cut short: the library stays byte for byte.
  for (std::int64_t budget : {0, 100, 5000, 6500}) {
    // Counted from the start of a file, 0 stops before the first byte, 100 is inside the header of
    // 136, and 5000 and 6500 fall in the first level's record, whose fixed part runs from 313 to
    // 6626.
    gLibraryWriteBudget = budget;
    std::int32_t reduction = 0;
    EXPECT_NE(CompactSymbolLibrary(kSlot, lib, &reduction), 0) << budget;
    // Set afresh because the compaction has used up its share; -1 afterwards lifts the limit.
    gLibraryWriteBudget = budget;
    EXPECT_NE(SaveSymbolLibraryAs(kSlot, lib, folder_, "Other.qlb"), 0) << budget;
    gLibraryWriteBudget = -1;
    EXPECT_EQ(ReadLibraryBytes(PathOf("Fail.qlb")), original) << budget;
    EXPECT_FALSE(std::filesystem::exists(PathOf("Other.qlb")));
    // Counting every file in the folder also catches leftovers under names the test does not know.
    std::size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(folderPath_)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no scratch file left";
  }
  // The flag must survive the failures, or a later compaction would take the library as having
  // nothing to remove.
  EXPECT_TRUE(OpenLibrary(kSlot, lib)->flags & kLibraryDeadRecords);

  // A level write cut short puts the end record of the current order back: the file
  // still loads with its one definition.
  ScratchCube();
  std::int16_t err = 0;
  // Enough for the 177 bytes of a definition record but far too little for a level, whose fixed
  // part alone takes more than 6000.
  gLibraryWriteBudget = 300;
  EXPECT_LT(WriteLevel(lib, -1, 0, "B", {0, 0, 0}, 0, false, kSlot, &err), 0);
  EXPECT_NE(err, 0);
  gLibraryWriteBudget = -1;
  const std::int16_t other = FreshProject(3);
  ASSERT_EQ(LoadSymbolLibrary(other, folder_, "Fail.qlb", false, false), 0);
  EXPECT_EQ(CountLiveDefinitions(other, LibraryTableOf(other)->currentLibrary), 1);
}

// A big-endian library written record by record, as another system writes it.
Bytes BigEndianLibrary(const Bytes& body) {
  // Lays out the header, one definition record, one level record and the end record in that order.
  // No type byte has 0x80 added, which is what marks the records as big-endian.
  Bytes f(136, 0);
  LibraryPut32(f.data(), 3, false);
  std::memcpy(f.data() + 4, kLibraryTitle, std::strlen(kLibraryTitle));
  LibraryPut32(f.data() + 132, StoredLibraryStamp(1000), false);
  // Remembered for the end record, which stores where each definition begins.
  const std::size_t def = f.size();
  Bytes record(177, 0);
  record[0] = 1;
  std::strcpy(reinterpret_cast<char*>(record.data() + 1), "Big");
  LibraryPut32(record.data() + 161, kDefinitionModeling | 1, false);
  // A level's offset counts from the end of its own field: the field at 165 ends at 169, and 177 -
  // 169 = 8 leads to the byte after this record, where the level starts. The fields at 169 and 173
  // hold -1, meaning no such level.
  LibraryPut32(record.data() + 165, 177 - 169, false);
  LibraryPut32(record.data() + 169, 0xFFFFFFFF, false);
  LibraryPut32(record.data() + 173, 0xFFFFFFFF, false);
  f.insert(f.end(), record.begin(), record.end());
  Bytes level(1 + 4 + 4 + 6304, 0);
  level[0] = 3;
  // A type 3 level has this extra word for its real format before the length; the older type 2
  // goes straight to the length.
  LibraryPut32(level.data() + 1, 2, false);
  // The length covers the fixed part and the display body, counted from byte 9 of the record.
  LibraryPut32(level.data() + 5, static_cast<std::uint32_t>(6304 + body.size()), false);
  LibraryPut32(level.data() + 9, 0, false);
  // Four points in the order origin, scale point, box minimum and box maximum, three coordinates
  // each.
  const double reals[12] = {1, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 12; ++i) LibraryPutDouble(level.data() + 9 + 4 + 2 + 6198 + 8 * i, reals[i], false);
  f.insert(f.end(), level.begin(), level.end());
  f.insert(f.end(), body.begin(), body.end());
  Bytes end(12, 0);
  end[0] = 10;
  // One definition makes the end record 6 + 6 = 12 bytes: the count is at 1, the definition's
  // position at 5 and the terminator in the last byte.
  LibraryPut16(end.data() + 1, 1, false);
  LibraryPut32(end.data() + 5, static_cast<std::uint32_t>(def), false);
  end[11] = 11;
  f.insert(f.end(), end.begin(), end.end());
  return f;
}

// The display body of the first level of a library written here.
Bytes FirstLevelBody(const Bytes& library) {
  const std::size_t level = 136 + 177;
  // The length is read as little-endian, so this works only for files written by the program here,
  // and only when one definition comes before the level.
  const std::uint32_t first = LibraryGet32(library.data() + level + 5, true);
  const std::size_t start = level + 9 + 6304, end = level + 9 + first;
  return Bytes(library.begin() + static_cast<std::ptrdiff_t>(start), library.begin() + static_cast<std::ptrdiff_t>(end));
}

TEST_F(LibraryFiles, BigEndianLibraryLoadsAndIsPatchedInItsOrder) {
  // Bodies carry absolute section offsets: a body moved elsewhere is not read, but
  // the headers are; this one is written where its offsets point.
  const std::int16_t lib = NewLibrary("Little.qlb");
  ScratchCube();
  WriteLevel(lib, -1, 0, "Cube");
  const Bytes body = FirstLevelBody(ReadLibraryBytes(PathOf("Little.qlb")));
  // In both files the body starts at 136 + 177 + 9 + 6304 = 6626, so its absolute offsets still
  // hold. Its own bytes stay little-endian inside big-endian records.
  WriteLibraryBytes(PathOf("Big.qlb"), BigEndianLibrary(body));
  const std::int16_t other = FreshProject(3);
  ASSERT_EQ(LoadSymbolLibrary(other, folder_, "Big.qlb", false, false), 0);
  const std::int16_t big = LibraryTableOf(other)->currentLibrary;
  ASSERT_EQ(CountLiveDefinitions(other, big), 1);
  const SymbolDefinition* d = LiveDefinition(other, big, 0);
  EXPECT_STREQ(d->name, "Big");
  EXPECT_EQ(d->levels[0].origin.x, 1.0);
  EXPECT_EQ(d->levels[0].scalePoint.x, 2.0);
  EXPECT_EQ(d->levels[0].boxMaximum.z, 1.0);
  EXPECT_EQ(OpenLibrary(other, big)->stamp, 1000);
  ASSERT_EQ(LoadSymbolLevelObjects(other, big, 0, 0, 0, false, false), 0);
  EXPECT_EQ(LiveDefinition(other, big, 0)->levels[0].objectCount, 1);

  // A new level: the offset in the big-endian record, the new records little-endian.
  ScratchCube();
  const Bytes before = ReadLibraryBytes(PathOf("Big.qlb"));
  WriteLevel(big, 0, 2, "Big", {0, 0, 0}, 0, false, other);
  Bytes after = ReadLibraryBytes(PathOf("Big.qlb"));
  // An end record for one definition is 12 bytes, and the new level is written over it.
  const std::size_t oldEnd = before.size() - 12;
  // 0x83 is type 3 with the little-endian mark, so an added record is in the writer's order
  // whatever the order of the file.
  EXPECT_EQ(after[oldEnd], 0x83) << "the level goes where the end record was";
  const std::int32_t offset = static_cast<std::int32_t>(LibraryGet32(after.data() + 136 + 173, false));
  // Level 3's offset field starts 173 bytes into the definition and counts from its own end, so
  // the field's position plus 4 plus the offset must give the place of the new record.
  EXPECT_EQ(136 + 173 + 4 + offset, static_cast<std::int64_t>(oldEnd));
  // The header keeps its big-endian order when the stamp is renewed; a stamp stored the other way
  // round would read as a different time.
  EXPECT_EQ(LibraryStampFromStored(LibraryGet32(after.data() + 132, false)), OpenLibrary(other, big)->stamp);
  // Deleting the definition: its flags in the record's order, bit 19 in the header.
  ASSERT_EQ(DeleteSymbolDefinition(other, big, 0, 0, false), 0);
  after = ReadLibraryBytes(PathOf("Big.qlb"));
  EXPECT_TRUE(LibraryGet32(after.data() + 136 + 161, false) & kDefinitionDeleted);
  EXPECT_TRUE(LibraryGet32(after.data() + 128, false) & kLibraryDeadRecords);
  const std::int16_t again = FreshProject(4);
  ASSERT_EQ(LoadSymbolLibrary(again, folder_, "Big.qlb", false, false), 0);
  // Deleting only marks the record in the file, so a fresh load has to honour the mark and skip
  // the definition.
  EXPECT_EQ(CountLiveDefinitions(again, LibraryTableOf(again)->currentLibrary), 0);
}

// A library whose level record keeps its reals as 12-byte extended reals (type 2, no
// real-format word), written whole in one byte order, as older systems write it.
Bytes ExtendedRealLibrary(bool little, const double reals[12]) {
  Bytes f(136, 0);
  // This word is always put big-endian; the top bit tells the reader which order the following
  // fields use.
  LibraryPut32(f.data(), little ? 0x80000003u : 3u, false);
  std::memcpy(f.data() + 4, kLibraryTitle, std::strlen(kLibraryTitle));
  LibraryPut32(f.data() + 132, StoredLibraryStamp(1000), little);
  const std::size_t def = f.size();
  Bytes record(177, 0);
  record[0] = little ? 0x81 : 1;
  std::strcpy(reinterpret_cast<char*>(record.data() + 1), "Old");
  LibraryPut32(record.data() + 161, kDefinitionModeling | 1, little);
  LibraryPut32(record.data() + 165, 177 - 169, little);
  LibraryPut32(record.data() + 169, 0xFFFFFFFF, little);
  LibraryPut32(record.data() + 173, 0xFFFFFFFF, little);
  f.insert(f.end(), record.begin(), record.end());
  Bytes level(1 + 4 + 6352, 0);
  level[0] = little ? 0x82 : 2;
  // A length of 6352 is the fixed part alone. It is 48 more than in a type 3 level, as each of the
  // 12 reals takes 12 bytes and not 8.
  LibraryPut32(level.data() + 1, 6352, little);  // the fixed part and no body
  for (int i = 0; i < 12; ++i) {
    std::uint8_t big[8], extended[12];
    // The widening works from a big-endian double to a big-endian extended real, so the
    // little-endian form is made afterwards by reversing all 12 bytes.
    LibraryPutDouble(big, reals[i], false);
    WidenToExtendedReal(big, extended);
    std::uint8_t* at = level.data() + 5 + 4 + 2 + 6198 + 12 * i;
    for (int k = 0; k < 12; ++k) at[k] = little ? extended[11 - k] : extended[k];
  }
  // The flags follow the reals: 4 + 2 + 6198 + 12 * 12 = 6348, and the word's 4 bytes complete the
  // 6352.
  LibraryPut32(level.data() + 5 + 4 + 2 + 6198 + 144, kLevelMetric, little);
  f.insert(f.end(), level.begin(), level.end());
  Bytes end(12, 0);
  end[0] = little ? 0x8A : 10;
  LibraryPut16(end.data() + 1, 1, little);
  LibraryPut32(end.data() + 5, static_cast<std::uint32_t>(def), little);
  end[11] = 11;
  f.insert(f.end(), end.begin(), end.end());
  return f;
}

// The level header of a library with extended reals reads the same in either byte order:
// origin, handle and box as they were written, the unit flag after them.
TEST_F(LibraryFiles, ExtendedRealsOfALevelReadInTheRecordsOrder) {
  // All twelve values differ and have an exact binary form, so they can be compared for equality,
  // and a swapped coordinate or byte order cannot pass unseen.
  const double reals[12] = {1.5, -2.25, 3, 4, 0.5, -7, -1, -2, -3, 10, 20, 30};
  std::int16_t slot = 3;
  for (const bool little : {false, true}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    const char* name = little ? "Little.qlb" : "Big.qlb";
    WriteLibraryBytes(PathOf(name), ExtendedRealLibrary(little, reals));
    // The project is metric like the level, so no unit conversion changes the numbers. Each round
    // takes a new slot.
    const std::int16_t project = FreshProject(slot++, true);
    ASSERT_EQ(LoadSymbolLibrary(project, folder_, name, false, false), 0);
    const std::int16_t lib = LibraryTableOf(project)->currentLibrary;
    ASSERT_EQ(CountLiveDefinitions(project, lib), 1);
    const SymbolLevel& level = LiveDefinition(project, lib, 0)->levels[0];
    const ModelPoint points[4] = {level.origin, level.scalePoint, level.boxMinimum, level.boxMaximum};
    for (int i = 0; i < 12; ++i) {
      // Value i belongs to point i / 3 and coordinate i % 3: for i = 7 that is the box minimum's
      // y, -2.
      const ModelPoint& p = points[i / 3];
      EXPECT_EQ(i % 3 == 0 ? p.x : i % 3 == 1 ? p.y : p.z, reals[i]) << i;
    }
    EXPECT_TRUE(level.flags & kLevelMetric);
  }
}

TEST_F(LibraryFiles, DamagedFilesLoadSoundlyOrAreRefused) {
  gSymbolAlertsSuppressed = true;
  const std::int16_t lib = NewLibrary("Good.qlb");
  ScratchCube();
  WriteLevel(lib, -1, 0, "A");
  ClearWindowModel(kScratchProjectSlot);
  // B is an empty level stored as level 2, so the damage can also hit a level without objects and
  // level bits other than the first.
  WriteLevel(lib, -1, 1, "B");
  const Bytes good = ReadLibraryBytes(PathOf("Good.qlb"));
  const std::int16_t other = FreshProject(3);
  // The header (136 bytes) and the offsets where the structure lives: records' heads and
  // the end record.
  mutation::Mutator mutate(82, 136);
  std::vector<std::size_t> hot = {161, 165, 169, 173, 313, 318, 322, 326, 328, 329};
  // With two definitions the end record takes 6 + 2 * 6 = 18 bytes, so the last 20 bytes cover it
  // whole.
  for (std::size_t i = good.size() - 20; i < good.size(); ++i) hot.push_back(i);
  mutate.AddHotOffsets(hot);
  int refused = 0, loaded = 0;
  for (int round = 0; round < 600; ++round) {
    const Bytes damaged = mutate(good);
    WriteLibraryBytes(PathOf("Damaged.qlb"), damaged);
    const std::int16_t err = LoadSymbolLibrary(other, folder_, "Damaged.qlb", false, false);
    SymbolLibraryTable* t = LibraryTableOf(other);
    const Bytes now = ReadLibraryBytes(PathOf("Damaged.qlb"));
    if (err) {
      ++refused;
      // A refused file must leave no library open and, by the next check, must not have been
      // written to.
      for (std::int16_t s = 0; s <= t->lastLibrary; ++s) ASSERT_TRUE(t->libraries[s].flags & kLibraryClosed) << round;
      ASSERT_EQ(now, damaged) << round;
      continue;
    }
    ++loaded;
    const std::int16_t l = t->currentLibrary;
    ASSERT_GE(l, 0);
    // Only the repair of a missing end record may change the file.
    if (now != damaged) {
      // A repair may add at most one end record, which for the two definitions of this file takes
      // 18 bytes.
      ASSERT_LE(now.size(), damaged.size() + 6 + 6 * 2) << round;
      ASSERT_EQ(OpenLibrary(other, l)->endRecord >= 136, true) << round;
    }
    // Every level that the damaged headers still claim is loaded. The result is ignored, since an
    // error is as good as success here as long as the call returns.
    for (std::int16_t d = 0; d <= OpenLibrary(other, l)->lastDefinition; ++d)
      for (std::int16_t k = 0; k < 3; ++k)
        if (LiveDefinition(other, l, d) && ((LiveDefinition(other, l, d)->flags >> k) & 1))
          LoadSymbolLevelObjects(other, l, d, k, 0, false, false);
    // Closed before the next round, because a refused round expects every slot in the table to be
    // closed.
    UnloadSymbolLibrary(other, l, false);
  }
  // Both outcomes must be common; otherwise the damage would be too mild or too heavy to test one
  // of the two paths.
  EXPECT_GT(refused, 20);
  EXPECT_GT(loaded, 20);
}

TEST_F(LibraryFiles, TruncatedFileGetsItsEndRecordWhereTheRecordBegan) {
  const std::int16_t lib = NewLibrary("Cut.qlb");
  ScratchCube();
  WriteLevel(lib, -1, 0, "A");
  ScratchCube();
  WriteLevel(lib, -1, 0, "B");
  Bytes bytes = ReadLibraryBytes(PathOf("Cut.qlb"));
  // The byte where B's definition record begins, read while the library is still whole.
  const std::size_t second = static_cast<std::size_t>(LiveDefinition(kSlot, lib, 1)->position);
  // 100 bytes of a record of 177, so B's definition is cut in the middle and the file has no end
  // record.
  bytes.resize(second + 100);
  WriteLibraryBytes(PathOf("Cut.qlb"), bytes);
  const std::int16_t other = FreshProject(3);
  ASSERT_EQ(LoadSymbolLibrary(other, folder_, "Cut.qlb", false, false), 0);
  const std::int16_t l = LibraryTableOf(other)->currentLibrary;
  EXPECT_EQ(CountLiveDefinitions(other, l), 1);
  EXPECT_EQ(OpenLibrary(other, l)->endRecord, static_cast<std::int32_t>(second));
  // The repair writes a short end record over the broken definition, and the bytes left behind it
  // are counted as dead.
  EXPECT_TRUE(OpenLibrary(other, l)->flags & kLibraryDeadRecords);
  const Bytes repaired = ReadLibraryBytes(PathOf("Cut.qlb"));
  EXPECT_EQ(repaired[second], 0x8A);
  // Only A is entered in the new end record; B cannot be recovered from part of a record.
  EXPECT_EQ(LibraryGet16(repaired.data() + second + 1, true), 1);

  // Read-only: loads locked and the file stays as it is.
  bytes.resize(second + 100);
  // The same cut is made again, because the load above has repaired the file.
  WriteLibraryBytes(PathOf("Cut.qlb"), bytes);
  chmod(PathOf("Cut.qlb").c_str(), 0444);
  const std::int16_t third = FreshProject(4);
  ASSERT_EQ(LoadSymbolLibrary(third, folder_, "Cut.qlb", false, false), 0);
  // The end record cannot be written to a read-only file, so the library opens locked instead of
  // being refused.
  EXPECT_TRUE(OpenLibrary(third, LibraryTableOf(third)->currentLibrary)->flags & kLibraryLocked);
  EXPECT_EQ(ReadLibraryBytes(PathOf("Cut.qlb")), bytes);
  chmod(PathOf("Cut.qlb").c_str(), 0644);
}

TEST_F(LibraryFiles, AnUnknownRecordLocksTheLibraryForTheSession) {
  const std::int16_t lib = NewLibrary("Odd.qlb");
  ScratchCube();
  WriteLevel(lib, -1, 0, "A");
  Bytes bytes = ReadLibraryBytes(PathOf("Odd.qlb"));
  const std::size_t end = static_cast<std::size_t>(OpenLibrary(kSlot, lib)->endRecord);
  // 0x8B is the terminator 11 with the little-endian mark, which is no type a record can start
  // with.
  bytes[end] = 0x8B;  // a stray terminator where the end record was
  WriteLibraryBytes(PathOf("Odd.qlb"), bytes);
  const std::int16_t other = FreshProject(3);
  ASSERT_EQ(LoadSymbolLibrary(other, folder_, "Odd.qlb", false, false), 0);
  const std::int16_t l = LibraryTableOf(other)->currentLibrary;
  EXPECT_EQ(CountLiveDefinitions(other, l), 1);
  EXPECT_TRUE(OpenLibrary(other, l)->flags & kLibraryLocked);
  // The check for outside changes looks at the file again, and must not lift a lock that was set
  // because of the file's contents.
  CheckLibraryModifiedOutside(other, l);
  EXPECT_TRUE(OpenLibrary(other, l)->flags & kLibraryLocked) << "still locked after a check";
  ScratchCube();
  std::int16_t err = 0;
  // Appending would overwrite a record that the program does not understand, so the write fails
  // and gives no definition index.
  EXPECT_LT(WriteLevel(l, -1, 0, "B", {0, 0, 0}, 0, false, other, &err), 0);
  EXPECT_EQ(ReadLibraryBytes(PathOf("Odd.qlb")), bytes) << "nothing appended";
}

TEST_F(LibraryFiles, CopyIntoAnotherLibraryTakesNestedDefinitionsAndOverridesNames) {
  gSymbolAlertsSuppressed = true;  // the override question is answered OK
  const std::int16_t src = BuildBoxLibrary("Src.qlb");
  const std::int16_t dst = NewLibrary("Dst.qlb");
  ScratchCube({9, 0, 0});
  // The target already has a Box, at x = 9 and with level 1 only, so position and level bits both
  // tell the old one from the new.
  WriteLevel(dst, -1, 0, "Box", {9, 0, 0});
  std::int16_t ref = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Dst.qlb", "Box", &ref), 0);
  AddInstance(kSlot, ref, 0);
  // The instance starts out on the old Box at index 0, so the later check can show it being moved.
  ASSERT_EQ(ReferenceTableOf(kSlot)->entries[ref].definitionIndex, 0);

  // Only the Holder is named; the Box comes along because the Holder nests it.
  ASSERT_EQ(CopySymbolDefinition(kSlot, src, dst, DefinitionNamed(src, "Holder")), 0);
  EXPECT_EQ(CountLiveDefinitions(kSlot, dst), 2) << "one Box left, and the Holder";
  const std::int16_t box = DefinitionNamed(dst, "Box");
  // The deleted Box keeps index 0, so the new one has to be at a higher index.
  ASSERT_GT(box, 0) << "the old Box went";
  EXPECT_EQ(LiveDefinition(kSlot, dst, box)->flags & kDefinitionLevelBits, 5) << "levels 1 and 3";
  EXPECT_EQ(ReferenceTableOf(kSlot)->entries[ref].definitionIndex, box) << "the instance follows the new Box";
  EXPECT_EQ(OpenLibrary(kSlot, dst)->currentDefinition, DefinitionNamed(dst, "Holder"));
  for (std::int16_t d = 0; d <= OpenLibrary(kSlot, src)->lastDefinition; ++d)
    EXPECT_FALSE(OpenLibrary(kSlot, src)->definitions[d].flags & kDefinitionNestedMark);

  // The copy is in the file: its levels load with the source's points.
  ASSERT_EQ(LoadSymbolLevelObjects(kSlot, src, 0, 2, 0, false, false), 0);
  const double x = LiveDefinition(kSlot, src, 0)->levels[2].objects[0].points[0].x;
  const std::int16_t again = Reload(dst);
  ASSERT_GE(again, 0);
  EXPECT_EQ(CountLiveDefinitions(kSlot, again), 2);
  const std::int16_t loaded = DefinitionNamed(again, "Box");
  ASSERT_EQ(LoadSymbolLevelObjects(kSlot, again, loaded, 2, 0, false, false), 0);
  // Compared without tolerance, as a copy within the same unit has no reason to change a number.
  EXPECT_EQ(LiveDefinition(kSlot, again, loaded)->levels[2].objects[0].points[0].x, x);
  EXPECT_EQ(LiveDefinition(kSlot, again, loaded)->levels[2].thumbnailSize, LiveDefinition(kSlot, src, 0)->levels[2].thumbnailSize);
}

TEST_F(LibraryFiles, DuplicatingAndCheckingCopyNames) {
  gSymbolAlertsSuppressed = true;  // the proposed name stands
  const std::int16_t lib = BuildBoxLibrary("Dup.qlb");
  // With the same library as source and target the command duplicates, and gives the definition a
  // new name.
  ASSERT_EQ(CopySymbolDefinition(kSlot, lib, lib, 0), 0);
  const std::int16_t copy = DefinitionNamed(lib, "Box copy");
  ASSERT_GE(copy, 0);
  EXPECT_EQ(LiveDefinition(kSlot, lib, copy)->flags & kDefinitionLevelBits, 5);
  EXPECT_EQ(CountLiveDefinitions(kSlot, lib), 3);
  // A refused name is not an error: the call returns 0, and only the unchanged count shows that
  // nothing was added.
  EXPECT_EQ(CopySymbolDefinition(kSlot, lib, lib, 0), 0);
  EXPECT_EQ(CountLiveDefinitions(kSlot, lib), 3) << "\"Box copy\" exists: refused";
  EXPECT_EQ(CountLiveDefinitions(kSlot, Reload(lib)), 3);

  const std::int16_t again = SlotNamed("Dup.qlb");
  const std::int16_t other = NewLibrary("Other.qlb");
  EXPECT_EQ(IsNameNestedInLevel(kSlot, again, DefinitionNamed(again, "Holder"), 0, "Box"), 1);
  // The Holder's own name does not count as nested in it; only the names of the instances inside
  // the level do.
  EXPECT_EQ(IsNameNestedInLevel(kSlot, again, DefinitionNamed(again, "Holder"), 0, "Holder"), 0);
  struct Case {
    const char* name;
    std::int16_t refused;
  } cases[] = {{"Holder", 0}, {"Box", 1}, {"A name of thirty-two characters.", 1}, {"Thirty-one characters, exactly.", 0}};
  for (const Case& c : cases) {
    // Much wider than a symbol name, so the name of 32 characters reaches the check whole and is
    // refused there for its length; 31 is the longest allowed.
    char name[kSymbolNameSize * 8] = {};
    std::strcpy(name, c.name);
    // Starts at a value that is not an answer, so the -1 below must have been set by the call.
    std::int16_t existing = 5;
    // The Holder may not be copied under the name "Box": it nests a Box, and would then seem to
    // contain itself.
    EXPECT_EQ(CheckCopyName(kSlot, again, DefinitionNamed(again, "Holder"), other, name, 2, &existing), c.refused)
        << c.name;
    if (!c.refused) {
      EXPECT_EQ(existing, -1);
    }
  }
}

TEST_F(LibraryFiles, NestingDefinitionsFollowAChangedBoxAndInstancesCount) {
  const std::int16_t lib = BuildBoxLibrary("Nest.qlb");
  std::int16_t r = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kScratchProjectSlot, "Nest.qlb", "Holder", &r), 0);
  AddInstance(kScratchProjectSlot, r, 0);
  // Makes a third stage, Outer nesting Holder nesting Box, so that a change has to pass through
  // more than one definition.
  const std::int16_t outer = WriteLevel(lib, -1, 0, "Outer");
  ClearWindowModel(kScratchProjectSlot);
  std::int16_t ref = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Nest.qlb", "Outer", &ref), 0);
  const std::int32_t instance = AddInstance(kSlot, ref, 0);

  // Changes the box in memory only; the update has to carry it outward and write it.
  LiveDefinition(kSlot, lib, 0)->levels[0].boxMaximum = {10, 11, 12};
  ASSERT_EQ(UpdateNestingDefinitions(kSlot, lib, 0, 0, 0, nullptr), 0);
  const std::int16_t holder = DefinitionNamed(lib, "Holder");
  for (std::int16_t d : {holder, outer}) {
    const SymbolLevel& v = LiveDefinition(kSlot, lib, d)->levels[0];
    // The nested box lies 5 along x in the holder.
    EXPECT_EQ(v.boxMaximum.x, 15.0) << d;
    // Only x is shifted by the nested offset: 10 + 5 = 15, while z keeps the Box's 12.
    EXPECT_EQ(v.boxMaximum.z, 12.0) << d;
    EXPECT_EQ(v.boxMinimum.y, -2.0) << d;
  }
  // The instance in the project has a box of its own, which would go stale if only the definitions
  // were updated.
  EXPECT_EQ(object(instance).symbol->boxMaximum.y, 11.0) << "the project's instance follows";

  // The outer instance counts the cube two levels down.
  SymbolContentCounts counts{};
  ASSERT_EQ(CountInstanceContents(kSlot, object(instance).symbol, &counts), 0);
  // The Outer and the Holder contain nothing but instances, so instances are not counted
  // themselves and the one object is the cube.
  EXPECT_EQ(counts.objects, 1);
  EXPECT_EQ(counts.faces, 6);
  EXPECT_EQ(counts.outlines, 6);
  EXPECT_EQ(counts.points, 8);
  EXPECT_EQ(counts.edges, 12);
  EXPECT_EQ(counts.smoothFaces, 0);
  EXPECT_TRUE(counts.closed);

  // The new boxes were written to the file.
  const std::int16_t again = Reload(lib);
  // Read from the file after a reload, since correct values in memory would not show that the
  // headers were written.
  EXPECT_EQ(LiveDefinition(kSlot, again, DefinitionNamed(again, "Outer"))->levels[0].boxMaximum.y, 11.0);
  EXPECT_EQ(LiveDefinition(kSlot, again, DefinitionNamed(again, "Holder"))->levels[0].boxMaximum.x, 15.0);
}

TEST_F(LibraryFiles, ProgressWindowsCloseAndStopLeavesTheLibrary) {
  const std::int16_t lib = BuildBoxLibrary("Shown.qlb");
  std::int16_t ref = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Shown.qlb", "Box", &ref), 0);
  AddInstance(kSlot, ref, 0);

  // A load with progress and the levels in use: each window is closed again.
  UnloadSymbolLibrary(kSlot, lib, false);
  // With both flags true the levels used by instances are loaded and progress is shown. That is
  // why the instance was added before this load.
  ASSERT_EQ(LoadSymbolLibrary(kSlot, folder_, "Shown.qlb", true, true), 0);
  EXPECT_EQ(ProgressWindow(), nullptr);
  const std::int16_t again = SlotNamed("Shown.qlb");
  const std::int16_t box = DefinitionNamed(again, "Box");
  EXPECT_GT(LiveDefinition(kSlot, again, box)->levels[0].objectCount, 0) << "the instance's level";

  // Stop during a compaction: the library and its file stay as they were.
  ScratchCube({1, 0, 0});
  // Leaves a dead record, so that the compaction has work to do and a Stop can interrupt it.
  WriteLevel(again, box, 0, "Box", {1, 0, 0}, 0, true);
  const Bytes before = ReadLibraryBytes(PathOf("Shown.qlb"));
  std::int32_t reduction = 0;
  // Set before the call, so the compaction meets the Stop the first time it looks for one.
  gAbortRequested = 1;
  EXPECT_NE(CompactSymbolLibrary(kSlot, again, &reduction), 0);
  // A request left standing would also stop the compaction further down.
  EXPECT_EQ(gAbortRequested, 0) << "the Stop was taken";
  EXPECT_EQ(ProgressWindow(), nullptr);
  EXPECT_EQ(ReadLibraryBytes(PathOf("Shown.qlb")), before);
  EXPECT_TRUE(OpenLibrary(kSlot, again)->flags & kLibraryDeadRecords);
  // A level still loads, so the positions in memory fit the old file and were not changed by the
  // unfinished compaction.
  ASSERT_EQ(LoadSymbolLevelObjects(kSlot, again, DefinitionNamed(again, "Holder"), 0, 0, false, false), 0);

  // The same compaction without a Stop goes through, which shows that the interrupted one left the
  // library in working order.
  ASSERT_EQ(CompactSymbolLibrary(kSlot, again, &reduction), 0);
  EXPECT_GT(reduction, 0);
  EXPECT_EQ(ProgressWindow(), nullptr);
}

}  // namespace
}  // namespace symboltest
