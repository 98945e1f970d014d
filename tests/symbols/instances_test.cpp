// Instances: definition lookup, the instance matrix, nested composition, texts, and
// the references through which instances find definitions while libraries come and go.
#include <cmath>
#include <memory>

#include "materials/attributes.h"
#include "materials/decals.h"
#include "model/matrix.h"
#include "symbols/library/references.h"
#include "tests/symbols/symbols_fixture.h"

namespace symboltest {
namespace {

constexpr double kInstancePi = 3.14159265358979323846;

// Definitions are drawn in the scratch project and written to a library file from there; the
// instances and references under test belong to the window kSlot.
class Instances : public SymbolLibraryTest {
 protected:
  // "Parts.qlb" with "Cube" (level 1 only) and "Empty" (level 2, no objects).
  std::int16_t BuildParts() {
    const std::int16_t lib = NewLibrary("Parts.qlb");
    ScratchCube();
    // A definition index of -1 adds a new definition. The next argument is the level counted from
    // 0, so "Cube" gets its first level here and "Empty" its second one below.
    WriteLevel(lib, -1, 0, "Cube");
    // Emptied so that the next level is written without objects.
    ClearWindowModel(kScratchProjectSlot);
    WriteLevel(lib, -1, 1, "Empty");
    return lib;
  }
  // The parts library with one instance of "Cube" and its level loaded.
  SymbolLevel& ShownCubeLevel() {
    const std::int16_t lib = BuildParts();
    std::int16_t ref = -1;
    EXPECT_EQ(FindOrAddSymbolReference(kSlot, "Parts.qlb", "Cube", &ref), 0);
    AddInstance(kSlot, ref);
    // Loaded explicitly, because a definition can be known while its level has no objects in
    // memory yet.
    EXPECT_EQ(LoadSymbolLevelObjects(kSlot, lib, 0, 0, 0, false, false), 0);
    // The reference points into the open library's own definition, so a test that swaps in local
    // arrays must put the old pointers back before it ends.
    return LiveDefinition(kSlot, lib, 0)->levels[0];
  }
};

TEST_F(Instances, LookupAnswersByTheReferenceAndTheLevel) {
  BuildParts();
  std::int16_t cube = -1, missing = -1, nolib = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Parts.qlb", "Cube", &cube), 0);
  // A reference can be made to a definition or a library that does not exist. The call still
  // succeeds, and the lookup reports the problem later.
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Parts.qlb", "Nothing", &missing), 0);
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Gone.qlb", "Cube", &nolib), 0);
  // Results by cause: -3 for a reference outside the table, 7 for a library that is not open, 8
  // for a name the library lacks, 4 for a level the definition does not have. The order of the
  // rows matters: level 0 of "Cube" is asked for first without loading, giving 0 objects, and then
  // with loading, giving 1.
  struct Case {
    std::int16_t reference;
    std::int32_t level;
    std::int16_t load;
    std::int16_t result;
    std::int32_t objects;
  } cases[] = {
      {-1, 0, 1, -3, 0}, {99, 0, 1, -3, 0},  {nolib, 0, 1, 7, 0}, {missing, 0, 1, 8, 0},
      {cube, 1, 1, 4, 0}, {cube, 0, 0, 0, 0}, {cube, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SymbolInstanceRecord r;
    InitSymbolInstanceRecord(&r);
    r.reference = c.reference;
    // The record carries its level in the flags word, so the plain number selects the level here.
    r.flags = c.level;
    SymbolDefinition* d = nullptr;
    EXPECT_EQ(GetInstanceDefinition(kSlot, &r, c.load, &d, 0), c.result) << c.reference << " " << c.level;
    if (c.result == 0) {
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->levels[0].objectCount, c.objects);
    }
  }
  // A failed load stays failed: 4 until the definition is written again.
  LiveDefinition(kSlot, LibraryTableOf(kSlot)->currentLibrary, 0)->levels[0].objectCount = -1;
  SymbolInstanceRecord r;
  InitSymbolInstanceRecord(&r);
  r.reference = cube;
  SymbolDefinition* d = nullptr;
  EXPECT_EQ(GetInstanceDefinition(kSlot, &r, 1, &d, 0), 4);
  // Another kind of window has no symbols.
  gWindowRecords[kSlot].kind = kSecondWindowKind;
  EXPECT_EQ(GetInstanceDefinition(kSlot, &r, 1, &d, 0), -3);
  // Put back so that the teardown finds the kind of window that was set up.
  gWindowRecords[kSlot].kind = kModelWindowKind;
}

TEST_F(Instances, MatrixScalesThenRotatesZYXThenMoves) {
  // Each row isolates one rule. In the first, (1,0,0) is scaled to (2,0,0) and then turned 90
  // degrees about z to (0,2,0); turning first would give (0,1,0). In the second, the turn about y
  // takes (0,0,1) to (1,0,0), which the turn about x then leaves alone; the other order would end
  // on the y axis. The last shows that a negative factor mirrors.
  struct Case {
    ModelPoint scale, rotation, offset, point, expected;
  } cases[] = {
      {{2, 1, 1}, {0, 0, 90}, {0, 0, 0}, {1, 0, 0}, {0, 2, 0}},
      {{1, 1, 1}, {90, 90, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
      {{1, 1, 1}, {0, 0, 0}, {3, 4, 5}, {1, 1, 1}, {4, 5, 6}},
      {{-1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {-2, 0, 0}},
  };
  for (const Case& c : cases) {
    SymbolInstanceRecord r;
    InitSymbolInstanceRecord(&r);
    r.scale = c.scale;
    // The table is in degrees for reading; the record holds radians.
    r.rotation = {c.rotation.x * kInstancePi / 180, c.rotation.y * kInstancePi / 180, c.rotation.z * kInstancePi / 180};
    r.offset = c.offset;
    Matrix4 m;
    BuildInstanceMatrix(&r, &m);
    ModelPoint p = c.point;
    TransformPoint(&m, &p);
    // Compared with a tolerance because the cosine of a rounded quarter turn is not exactly zero.
    EXPECT_NEAR(p.x, c.expected.x, 1e-12);
    EXPECT_NEAR(p.y, c.expected.y, 1e-12);
    EXPECT_NEAR(p.z, c.expected.z, 1e-12);
  }
}

TEST_F(Instances, ParentAppliedToChildrenAndRestored) {
  SymbolInstanceRecord parent;
  InitSymbolInstanceRecord(&parent);
  parent.scale = {2, 2, 2};
  parent.rotation = {0, 0, 0.5};
  parent.offset = {10, 0, 0};
  Matrix4 pm;
  BuildInstanceMatrix(&parent, &pm);

  ObjectRecord child{};
  // A last index of -1 means that the object has no points, so the call has no point array to
  // replace and returns null for it below.
  child.lastPoint = -1;
  SymbolInstanceRecord nested;
  InitSymbolInstanceRecord(&nested);
  nested.scale = {1, 3, 1};
  nested.rotation = {0.1, 0, 0.25};
  nested.offset = {1, 0, 0};
  child.symbol = &nested;
  SymbolInstanceRecord saved;
  ModelPoint* points = nullptr;
  // The nested record is changed in place: its old content goes to saved, the scales are
  // multiplied (3 * 2 = 6), the rotations are added (0.25 + 0.5 = 0.75) and the offset is sent
  // through the parent's matrix.
  ASSERT_EQ(ApplyInstanceToDefinitionObject(&child, &parent, &pm, &saved, &points), 0);
  EXPECT_EQ(points, nullptr);
  EXPECT_EQ(nested.scale.x, 2.0);
  EXPECT_EQ(nested.scale.y, 6.0);
  EXPECT_DOUBLE_EQ(nested.rotation.z, 0.75);
  EXPECT_DOUBLE_EQ(nested.rotation.x, 0.1);
  // The nested offset must land where the parent puts that same point: (1,0,0) doubles to (2,0,0),
  // turns by 0.5 radians and moves by 10, giving about (11.755, 0.959, 0).
  ModelPoint moved = {1, 0, 0};
  TransformPoint(&pm, &moved);
  EXPECT_NEAR(nested.offset.x, moved.x, 1e-9);
  EXPECT_NEAR(nested.offset.y, moved.y, 1e-9);
  // Without this step the definition would stay changed, and the next instance showing it would
  // apply its own placement on top.
  RestoreDefinitionObject(&child, &saved, points);
  EXPECT_EQ(nested.scale.y, 3.0);
  EXPECT_EQ(nested.offset.x, 1.0);

  ModelPoint own[2] = {{1, 0, 0}, {0, 1, 0}};
  ObjectRecord plain{};
  plain.points = own;
  plain.lastPoint = 1;
  // An object with points gets a transformed copy in their place, and the original array comes
  // back through the last argument. The caller has to hand that pointer to the restore call.
  ASSERT_EQ(ApplyInstanceToDefinitionObject(&plain, &parent, &pm, &saved, &points), 0);
  EXPECT_EQ(points, own);
  EXPECT_NE(plain.points, own);
  EXPECT_NEAR(plain.points[0].x, moved.x, 1e-9);
  EXPECT_EQ(own[0].x, 1.0) << "the definition's own points stay";
  // No saved record is needed here, since an object without a nested instance had none changed.
  RestoreDefinitionObject(&plain, nullptr, points);
  EXPECT_EQ(plain.points, own);
  // Neither points nor a nested instance: the call still succeeds, and it overwrites the pointer
  // left from the object before with null.
  ObjectRecord bare{};
  bare.lastPoint = -1;
  ASSERT_EQ(ApplyInstanceToDefinitionObject(&bare, &parent, &pm, &saved, &points), 0);
  EXPECT_EQ(points, nullptr);
}

TEST_F(Instances, TextsAreSetFoundAndCopied) {
  SymbolInstanceRecord a;
  InitSymbolInstanceRecord(&a);
  ASSERT_EQ(SetInstanceText(&a, "first", 3), 0);
  ASSERT_EQ(SetInstanceText(&a, "second", 7), 0);
  // The same number 3 again replaces the text rather than adding one, and the new text is longer
  // than the old. The last index therefore stays at 1, for two texts.
  ASSERT_EQ(SetInstanceText(&a, "a longer first text", 3), 0);
  std::int16_t index = -1;
  EXPECT_EQ(FindInstanceText(&a, 3, &index), 1);
  EXPECT_STREQ(a.texts[index].text, "a longer first text");
  EXPECT_EQ(a.lastText, 1);
  EXPECT_EQ(FindInstanceText(&a, 9, &index), 0);
  // A miss also resets the index, so a caller cannot go on with the one from an earlier hit.
  EXPECT_EQ(index, -1);
  SymbolInstanceRecord b;
  InitSymbolInstanceRecord(&b);
  ASSERT_EQ(CopyInstanceTexts(&a, &b), 0);
  // The copy has buffers of its own, which is why both records can be freed at the end.
  EXPECT_NE(b.texts[1].text, a.texts[1].text);
  EXPECT_STREQ(b.texts[1].text, "second");
  // Six letters and the terminator.
  EXPECT_EQ(b.texts[1].capacity, 7);
  FreeSymbolInstanceEntries(&a);
  FreeSymbolInstanceEntries(&b);
}

TEST_F(Instances, ReferencesSurviveUnloadingAndFollowReloading) {
  const std::int16_t lib = BuildParts();
  std::int16_t first = -1, second = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Parts.qlb", "Cube", &first), 0);
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Parts.qlb", "Cube", &second), 0);
  EXPECT_EQ(first, second) << "two instances share one entry";
  // With this instance the level counts as in use, which the reload further down depends on.
  const std::int32_t i = AddInstance(kSlot, first);
  SymbolReference& r = ReferenceTableOf(kSlot)->entries[first];
  EXPECT_EQ(r.libraryIndex, lib);
  EXPECT_EQ(r.definitionIndex, 0);

  ASSERT_EQ(UnloadSymbolLibrary(kSlot, lib, false), 0);
  const SymbolReference& after = ReferenceTableOf(kSlot)->entries[first];
  // Unloading drops both indices but keeps the two names; the names are what the entry is bound by
  // when the library returns.
  EXPECT_EQ(after.libraryIndex, -1);
  EXPECT_EQ(after.definitionIndex, -1);
  EXPECT_STREQ(after.libraryName, "Parts.qlb");
  EXPECT_STREQ(after.definitionName, "Cube");
  SymbolDefinition* d = nullptr;
  EXPECT_EQ(GetInstanceDefinition(kSlot, object(i).symbol, 1, &d, 0), 7);

  ASSERT_EQ(LoadSymbolLibrary(kSlot, folder_, "Parts.qlb", true, false), 0);
  // Asked without loading, so the object found below must have come in with the library itself.
  EXPECT_EQ(GetInstanceDefinition(kSlot, object(i).symbol, 0, &d, 0), 0);
  EXPECT_EQ(d->levels[0].objectCount, 1) << "levels in use load with the library";

  // Written elsewhere: the next verification reloads it, with alert 169 naming it.
  Bytes bytes = ReadLibraryBytes(PathOf("Parts.qlb"));
  // Byte 132 starts the stored stamp, as the comparison with the open library's stamp below shows.
  // Raising it by 5 makes the file look as if another program had written it.
  LibraryPut32(bytes.data() + 132, LibraryGet32(bytes.data() + 132, true) + 5, true);
  WriteLibraryBytes(PathOf("Parts.qlb"), bytes);
  // Emptied so that the alert found below can only come from this verification.
  RecordedAlerts().clear();
  VerifyOpenLibraries(kSlot);
  bool told = false;
  for (const AlertCall& a : RecordedAlerts())
    if (a.id == 169 && a.texts[0].find("\"Parts.qlb\" Has Been Modified From Outside") != std::string::npos) told = true;
  EXPECT_TRUE(told);
  // Read again, since the reloaded library need not have the index it had before.
  const std::int16_t now = LibraryTableOf(kSlot)->currentLibrary;
  EXPECT_EQ(OpenLibrary(kSlot, now)->stamp, LibraryStampFromStored(LibraryGet32(bytes.data() + 132, true)));
  EXPECT_EQ(GetInstanceDefinition(kSlot, object(i).symbol, 0, &d, 0), 0);

  // A write into a file changed elsewhere is refused after the reload.
  LibraryPut32(bytes.data() + 132, LibraryGet32(bytes.data() + 132, true) + 5, true);
  WriteLibraryBytes(PathOf("Parts.qlb"), bytes);
  ScratchCube();
  std::int16_t err = 0;
  EXPECT_LT(WriteLevel(now, -1, 0, "Late", {0, 0, 0}, 0, false, kSlot, &err), 0);
  EXPECT_EQ(err, kLibraryChangedElsewhere);
  // The refusal has to come before anything is written; the file still holds the outside change
  // byte for byte.
  EXPECT_EQ(ReadLibraryBytes(PathOf("Parts.qlb")), bytes);
}

TEST_F(Instances, WaitingReferenceBindsToTheFirstDefinitionOfItsName) {
  std::int16_t waiting = -1;
  // Made while no such library exists, so the entry starts with nothing but its names.
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Later.qlb", "Cube", &waiting), 0);
  const std::int16_t lib = NewLibrary("Later.qlb");
  ScratchCube();
  WriteLevel(lib, -1, 0, "Cube");
  // Fills in both indices of the entries whose names match this library.
  ResolveLibraryReferences(kSlot, lib);
  EXPECT_EQ(ReferenceTableOf(kSlot)->entries[waiting].definitionIndex, 0);
  EXPECT_EQ(ReferenceTableOf(kSlot)->entries[waiting].libraryIndex, lib);
}

TEST_F(Instances, ReopeningBindsToTheFirstOfTwoDefinitionsOfOneName) {
  // A file holding two live definitions of one name: written with two names,
  // then the second renamed in the bytes.
  const std::int16_t lib = NewLibrary("Twins.qlb");
  ScratchCube();
  ASSERT_EQ(WriteLevel(lib, -1, 0, "Cube"), 0);
  // The return value is the new definition's index. The name differs in one letter, so the rename
  // below keeps its length and moves nothing in the file.
  ASSERT_EQ(WriteLevel(lib, -1, 0, "Cubf"), 1);
  std::int16_t bound = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Twins.qlb", "Cube", &bound), 0);
  ASSERT_EQ(ReferenceTableOf(kSlot)->entries[bound].definitionIndex, 0);
  ASSERT_EQ(UnloadSymbolLibrary(kSlot, lib, false), 0);
  Bytes bytes = ReadLibraryBytes(PathOf("Twins.qlb"));
  const std::string text(bytes.begin(), bytes.end());
  // The explicit length of 5 takes the terminator into the search; without it the string would end
  // at the letters.
  const std::size_t at = text.find(std::string("Cubf\0", 5));
  ASSERT_NE(at, std::string::npos);
  // A second match would mean that the byte change might hit something other than the definition's
  // name.
  ASSERT_EQ(text.find(std::string("Cubf\0", 5), at + 1), std::string::npos);
  bytes[at + 3] = 'e';
  WriteLibraryBytes(PathOf("Twins.qlb"), bytes);
  // One entry bound before the library went, one still waiting for it.
  std::int16_t waiting = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Twins.qlb", "Cube", &waiting), 0);
  ASSERT_EQ(LoadSymbolLibrary(kSlot, folder_, "Twins.qlb", true, false), 0);
  const std::int16_t now = LibraryTableOf(kSlot)->currentLibrary;
  ASSERT_EQ(OpenLibrary(kSlot, now)->lastDefinition, 1);
  ASSERT_STREQ(OpenLibrary(kSlot, now)->definitions[1].name, "Cube");
  // Both entries must choose index 0, although definition 1 now carries the same name.
  for (std::int16_t entry : {bound, waiting}) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(ReferenceTableOf(kSlot)->entries[entry].libraryIndex, now);
    EXPECT_EQ(ReferenceTableOf(kSlot)->entries[entry].definitionIndex, 0);
  }
}

TEST_F(Instances, StyleOnlyADefinitionDecalUsesCountsAsUsed) {
  SymbolLevel& v = ShownCubeLevel();
  ASSERT_GT(v.objectCount, 0);
  std::int16_t map[3] = {1, 2, 3};
  // The level is lent a map on the stack for this test. Its own pointer is kept, because the level
  // must not be left pointing at an array that ends with the function.
  std::int16_t* savedMap = v.colorMap;
  const std::int16_t savedCount = v.colorCount;
  v.colorMap = map;
  v.colorCount = 3;
  EXPECT_FALSE(IsStyleUsedBySymbols(kSlot, 1, 7));
  auto decals = std::make_unique<DecalList>();
  decals->count = 1;
  InitDecalRecord(&decals->decals[0]);
  decals->decals[0].style = 6;  // style 7, which no colour-map entry names
  ObjectRecord& o = v.objects[v.objectCount - 1];
  ASSERT_EQ(SetObjectDecals(&o, &o.ring, decals.get()), 0);
  struct Case {
    std::int16_t mode, colour;
    bool used;
  };
  // Modes 1 and 2 take the style counted from 1, mode 0 counted from 0. The decal's stored 6 is
  // therefore found as 7 in the first two and as 6 in the last, where 7 is a miss.
  for (const Case& c : {Case{1, 7, true}, Case{1, 8, false}, Case{2, 7, true}, Case{0, 6, true}, Case{0, 7, false}})
    EXPECT_EQ(IsStyleUsedBySymbols(kSlot, c.mode, c.colour), c.used) << c.mode << " " << c.colour;
  // Mode 2 sees only levels an instance shows.
  *project().lastObject = -1;
  // A last object index of -1 leaves the window without instances. The decal is still in the
  // loaded level, so mode 1 goes on finding it.
  EXPECT_FALSE(IsStyleUsedBySymbols(kSlot, 2, 7));
  EXPECT_TRUE(IsStyleUsedBySymbols(kSlot, 1, 7));
  v.colorMap = savedMap;
  v.colorCount = savedCount;
}

TEST_F(Instances, UsageQueriesAndUnitConversion) {
  SymbolLevel& v = ShownCubeLevel();
  // Colours: removing colour 5 of ten moves 5 to the replacement and 6-10 down by one.
  std::int16_t map[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::int16_t* saved = v.colorMap;
  const std::int16_t savedCount = v.colorCount;
  v.colorMap = map;
  v.colorCount = 10;
  // Ten entries as well, so that the colour array covers the whole count set above.
  SymbolColor colors[10] = {};
  SymbolColor* savedColors = v.colors;
  v.colors = colors;
  EXPECT_TRUE(IsStyleUsedBySymbols(kSlot, 1, 5));
  // Mode 0 counts from 0, so 10 asks for entry value 11, which the map does not hold.
  EXPECT_FALSE(IsStyleUsedBySymbols(kSlot, 0, 10));
  RemapSymbolColors(kSlot, 1, 2, 5);
  EXPECT_EQ(map[4], 2);
  EXPECT_EQ(map[5], 5);
  EXPECT_EQ(map[9], 9);
  v.colorMap = saved;
  v.colorCount = savedCount;
  v.colors = savedColors;
  // Layers: a used level keeps its layer; unused, its map entry goes.
  if (v.layerCount > 0 && v.layerMap) {
    v.layerMap[0] = 0;
    EXPECT_EQ(IsLayerUsedBySymbols(kSlot, 0), 1);
    *project().lastObject = -1;
    // The question has a side effect: finding the layer unused, it also clears the level's map
    // entry to -1. It cannot be asked merely for information.
    EXPECT_EQ(IsLayerUsedBySymbols(kSlot, 0), 0);
    EXPECT_EQ(v.layerMap[0], -1);
  }
  // Index 7 is the last of a cube's eight corners.
  const double x = v.objects[0].points[7].x;
  ConvertSymbolUnits(kSlot, 1);
  // The conversion reaches both the definition's scale point, which was 1, and the coordinates of
  // objects already loaded.
  EXPECT_DOUBLE_EQ(v.scalePoint.x, 2.54000508);
  EXPECT_DOUBLE_EQ(v.objects[0].points[7].x, x * 2.54000508);
}

}  // namespace
}  // namespace symboltest
