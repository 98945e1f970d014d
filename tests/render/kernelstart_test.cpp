// Kernel start-up: the shader tables built from the SHDR and SMNU resources and
// the library's registrations, the second call, the kernel's restart, and the
// default scene the previews use.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kernel/shaderlib.h"
#include "tools/materials/shaderdialogs.h"
#include "materials/textures.h"
#include "render/defaultscene.h"
#include "render/displaydriver.h"
#include "base/errorlatch.h"
#include "render/kernelstart.h"
#include "render_fixture.h"
#include "toolbox/minimised.h"
#include "platform/win32/memory.h"
#include "toolbox/memory.h"
#include "toolbox/resources.h"

namespace {

using KernelStartTest = RenderTest;

// Gives null for a kind without a table entry. There is no range check, and the type's index table
// must exist. The pointer leads into gShaderTable, so it goes stale when the tables are built
// again.
ShaderTableEntry* Entry(std::int16_t type, std::int16_t kind) {
  std::int16_t index = gShaderEntryIndex[type][kind];
  return index >= 0 ? &gShaderTable[index] : nullptr;
}

// The kernel's parameter table of a state's colour shader, by name.
const void* ColourParameter(LiState* state, const char* component, const char* name) {
  const char* c = nullptr;
  int count = 0;
  const char** names = nullptr;
  int* types = nullptr;
  void** values = nullptr;
  LiGetColourParameterTable(state, &c, &count, &names, &types, &values);
  // The answer is null both when the state holds another shader and when the shader has no
  // parameter of that name, so callers check it before reading the value.
  if (!c || std::strcmp(c, component) != 0) return nullptr;
  for (int i = 0; i < count; ++i)
    if (std::strcmp(names[i], name) == 0) return values[i];
  return nullptr;
}

std::vector<float> SpaceParameter(LiTextureSpace* space, const char* name) {
  const char* c = nullptr;
  int count = 0;
  const char** names = nullptr;
  int* types = nullptr;
  void** values = nullptr;
  LiGetTextureSpaceParameterTable(space, &c, &count, &names, &types, &values);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(names[i], name) == 0) {
      const auto* f = static_cast<const float*>(values[i]);
      // Points and colours are read as three floats and other kinds as one, so this suits float
      // parameters only. A name that is not found gives an empty vector, which fails the
      // comparison without reading anything.
      int n = types[i] == kLiParamPoint || types[i] == kLiParamColour ? 3 : 1;
      return std::vector<float>(f, f + n);
    }
  return {};
}

std::string ComponentName(LiTextureSpace* space) {
  const char* c = nullptr;
  int count = 0;
  const char** names = nullptr;
  int* types = nullptr;
  void** values = nullptr;
  LiGetTextureSpaceParameterTable(space, &c, &count, &names, &types, &values);
  // A space without a component gives an empty string, since building a std::string from null is
  // undefined.
  return c ? c : "";
}

TEST_F(KernelStartTest, StartsOnceAndASecondCallRegistersNothing) {
  EXPECT_EQ(gInitRenderKernelResult, 0);
  EXPECT_EQ(gRenderKernelReady, 1);

  // The fixture has already started the kernel. With 1002 latched, the second call answers that
  // code, which shows that it reports the latch instead of starting again.
  RenderErrorLatch(kLatchSet, 1002, 0);
  static int marker;
  // The address of a static stands in as a routine that is compared but not called. A registration
  // during the second call would have overwritten the slot.
  auto* sentinel = reinterpret_cast<LiShaderEvaluate>(&marker);
  gCurrentShaderEvaluate = sentinel;
  EXPECT_EQ(InitRenderKernel(), 1002);
  EXPECT_EQ(gCurrentShaderEvaluate, sentinel);
  EXPECT_EQ(gShaderEntryCount, kShaderEntryCount);
  // The made-up routine is taken out again, so later code cannot call it.
  gCurrentShaderEvaluate = nullptr;
}

// The position is the one in the menu, counted from 1 with separators included, while the kind is
// the shader's number within its type. The two differ as soon as a menu is ordered or divided
// differently.
struct PositionCase {
  std::int16_t type;
  std::int16_t position;
  std::int16_t kind;
  const char* name;
};

TEST_F(KernelStartTest, MenuPositionsCountSeparatorsAndTheBuiltInNames) {
  const PositionCase cases[] = {
      {kShaderColour, 1, 0, "plain2"},          {kShaderColour, 3, 5, "wrapped brick"},
      {kShaderColour, 18, 1, "wrapped image"},  {kShaderReflectance, 1, 1, "matte2"},
      {kShaderReflectance, 13, 9, "environment"}, {kShaderTransparency, 23, 2, "wrapped image"},
      {kShaderDisplacement, 25, 1, "wrapped bump map"}, {kShaderForeground, 1, 0, "no fore"},
      {kShaderForeground, 2, 2, "depth cue"},   {kShaderForeground, 3, 1, "fog"},
      {kShaderBackground, 1, 0, "plain2"},      {kShaderBackground, 2, 13, "plain2"},
      {kShaderBackground, 19, 14, "alpha"},     {kShaderEnvironment, 16, 3, "image"},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.position));
    // The tables are checked in both directions: position to kind, with an index one less than the
    // position, and kind back to position. Colour position 3 is held at index 2 and answers kind
    // 5, and kind 5 answers 3.
    EXPECT_EQ(gShaderMenuKind[c.type][c.position - 1], c.kind);
    EXPECT_EQ(gShaderMenuPosition[c.type][c.kind], c.position);
    ASSERT_NE(Entry(c.type, c.kind), nullptr);
    EXPECT_STREQ(Entry(c.type, c.kind)->name, c.name);
  }
  // Separators hold no kind.
  EXPECT_EQ(gShaderMenuKind[kShaderColour][1], -1);
  // Index 23 is position 24, just before "wrapped bump map" at 25 in the table above.
  EXPECT_EQ(gShaderMenuKind[kShaderDisplacement][23], -1);
  // Displacement "chrome" is named in SHDR only.
  EXPECT_STREQ(ShaderKindName(kShaderDisplacement, 13), "chrome");
  // A name in SHDR is not enough for an entry: this kind has no table index and no menu position,
  // so Entry answers null for it.
  EXPECT_EQ(gShaderEntryIndex[kShaderDisplacement][13], -1);
  EXPECT_EQ(gShaderMenuPosition[kShaderDisplacement][13], -1);
  // Texture spaces have no menu, so this pointer must not be indexed. Their entries are reached by
  // type and kind alone.
  EXPECT_EQ(gShaderMenuKind[kShaderTextureSpace], nullptr);
  EXPECT_STREQ(Entry(kShaderTextureSpace, 7)->name, "z plane2");
  EXPECT_EQ(Entry(kShaderTextureSpace, 7)->count, 0);
}

// A dialog of -1 means that the shader has no dialog of its own, but it may still have a
// procedure: "plain2" is edited by EditShaderColor without one.
struct DialogCase {
  std::int16_t type;
  std::int16_t kind;
  std::int16_t dialog;
  std::int32_t flags;
  DialogProcPtr procedure;
  std::int16_t version;
};

TEST_F(KernelStartTest, EntriesCarryTheirDialogsFlagsAndVersions) {
  const DialogCase cases[] = {
      {kShaderColour, 0, -1, 0, EditShaderColor, 0},     {kShaderColour, 1, 8001, 4, ImageDialogProc, 3},
      {kShaderColour, 2, 8029, 1, ShaderDialogProc, 0},  {kShaderReflectance, 0, -1, 0, nullptr, 0},
      {kShaderTransparency, 4, 8022, 2, ShaderDialogProc, 1}, {kShaderTransparency, 8, 8073, 3, ShaderDialogProc, 0},
      {kShaderDisplacement, 1, 8028, 4, ImageDialogProc, 3}, {kShaderForeground, 1, 8041, 0, FogDialogProc, 2},
      {kShaderForeground, 2, 8042, 0, FogDialogProc, 2}, {kShaderBackground, 3, 8069, 4, ImageDialogProc, 3},
      {kShaderBackground, 13, -1, 0, EditShaderColor, 0}, {kShaderBackground, 14, -1, 0, nullptr, 0},
      {kShaderEnvironment, 2, 8043, 1, ShaderDialogProc, 0}, {kShaderEnvironment, 3, 8082, 4, ImageDialogProc, 0},
      {kShaderTextureSpace, 0, -1, 0, nullptr, 0},
  };
  for (const DialogCase& c : cases) {
    ShaderTableEntry* e = Entry(c.type, c.kind);
    ASSERT_NE(e, nullptr);
    SCOPED_TRACE(e->name);
    EXPECT_EQ(e->dialogId, c.dialog);
    EXPECT_EQ(e->flags, c.flags);
    EXPECT_EQ(e->dialogProc, c.procedure);
    EXPECT_EQ(e->layers[0].version, c.version);
  }
}

TEST_F(KernelStartTest, ParameterLayoutsFollowTheKernelsTables) {
  std::set<std::string> names;
  // insert answers false in second for a name already in the set, so a parameter name stored twice
  // is reported. Shaders are meant to share a name through its index.
  for (std::int16_t i = 0; i < gShaderParameterNameCount; ++i)
    EXPECT_TRUE(names.insert(gShaderParameterNames[i]).second) << gShaderParameterNames[i] << " twice";

  for (std::int16_t index = 0; index < gShaderEntryCount; ++index) {
    const ShaderTableEntry& e = gShaderTable[index];
    SCOPED_TRACE(e.name);
    int total = 0;
    for (int i = 0; i < e.count; ++i) {
      // Just the first parameter of an entry with the image flag is an image reference. It takes
      // kImageMapReferenceSize bytes whatever the kernel's type for it says, while colours and
      // points take 12 and the rest 4.
      const bool image = i == 0 && (e.flags & kShaderImage);
      const int size = image ? kImageMapReferenceSize
                       : e.types[i] == kLiParamColour || e.types[i] == kLiParamPoint ? 12
                                                                                     : 4;
      EXPECT_EQ(e.sizes[i], size);
      // The index is checked at both ends because the code further down uses it on the name table
      // without a check.
      ASSERT_GE(e.nameIndex[i], 0);
      ASSERT_LT(e.nameIndex[i], gShaderParameterNameCount);
      total += size;
    }
    EXPECT_EQ(e.totalBytes, total);
    // A layer keeps its parameters one after another in a block of fixed size, so their sum must
    // fit into it.
    EXPECT_LE(total, kShaderParameterBlockSize);
  }

  // Every unit is registered and read; the captured routines are theirs.
  for (std::int16_t kind = 0; kind < 15; ++kind) {
    ASSERT_TRUE(LibraryHolds(kShaderColour, kind)) << kind;
    ShaderTableEntry* e = Entry(kShaderColour, kind);
    SCOPED_TRACE(e->name);
    EXPECT_NE(e->evaluate, nullptr);
    // Kind 0, the plain colour, is left out of this check, which therefore says nothing about how
    // many parameters it has.
    if (kind != 0) {
      EXPECT_GT(e->count, 0);
    }
  }

  // "wrapped checker": its "size" default is in both layers at its offset.
  ShaderTableEntry* checker = Entry(kShaderColour, 12);
  {
    // A parameter's offset is the sum of the sizes before it: after a colour and a plain number,
    // the next one starts at 12 + 4 = 16. The offset is moved on for parameters with other names
    // too, or the later ones would be read from the wrong place.
    int offset = 0;
    bool found = false;
    for (int i = 0; i < checker->count; ++i) {
      if (std::strcmp(gShaderParameterNames[checker->nameIndex[i]], "size") == 0) {
        float size;
        // The value is copied out of the byte block with memcpy, which needs no alignment and no
        // cast to a float pointer.
        std::memcpy(&size, checker->layers[1].parameters + offset, 4);
        EXPECT_GT(size, 0.0f);
        found = true;
      }
      offset += checker->sizes[i];
    }
    EXPECT_TRUE(found);
  }

  // The project colour takes the name, table and defaults of the "plain2" background.
  ShaderTableEntry* plain = Entry(kShaderBackground, 0);
  ShaderTableEntry* project = Entry(kShaderBackground, 13);
  EXPECT_STREQ(project->name, "plain2");
  EXPECT_EQ(project->count, plain->count);
  EXPECT_EQ(project->totalBytes, plain->totalBytes);
  // The whole arrays are compared, including the places past count, so both entries must have the
  // same contents there as well.
  EXPECT_EQ(0, std::memcmp(project->sizes, plain->sizes, sizeof plain->sizes));
  EXPECT_EQ(0, std::memcmp(project->nameIndex, plain->nameIndex, sizeof plain->nameIndex));
  EXPECT_EQ(0, std::memcmp(project->layers[0].parameters, plain->layers[0].parameters, kShaderParameterBlockSize));
  EXPECT_EQ(project->evaluate, nullptr);  // no kernel shader of its own
}

TEST_F(KernelStartTest, LookupAndRegistrationByTypeAndKind) {
  Handle names = GetResource(FourCC("SHDR"), 5);
  ASSERT_NE(names, nullptr);
  const auto* data = reinterpret_cast<const std::uint8_t*>(*names);
  struct Case {
    const char* name;
    std::int16_t kind;
  } cases[] = {{"plain2", 0}, {"project dummy", 13}, {"alpha", 14}, {"Plain2", -1}, {"plain", -1}, {"", -1}};
  for (const Case& c : cases) {
    // Starting from 99 shows that a failed lookup writes -1 and does not just leave the variable
    // as it was. The cases also show that a name must match whole and in the same case: "Plain2"
    // and "plain" are not found.
    std::int16_t kind = 99;
    ShaderLookupByName(data, kShaderBackground, c.name, &kind);
    EXPECT_EQ(kind, c.kind) << c.name;
  }
  DisposeHandle(names);

  // Kinds that register nothing clear the capture slots and answer 0.
  const std::pair<std::int16_t, std::int16_t> none[] = {{kShaderBackground, 13}, {kShaderDisplacement, 13},
                                                        {kShaderColour, -1},     {kShaderEnvironment, -1},
                                                        {kShaderColour, 15},     {kShaderTextureSpace, 8}};
  static int marker;
  for (auto [type, kind] : none) {
    // The slot is given a value that is not null, so finding null afterwards means that the call
    // has cleared it.
    gCurrentShaderPrepare = reinterpret_cast<LiShaderEvaluate>(&marker);
    EXPECT_EQ(CreateKernelShader(type, kind, "x"), 0) << type << "/" << kind;
    EXPECT_EQ(gCurrentShaderPrepare, nullptr);
  }
  // A kind of -1 is not refused for this type: with the name "cone flare" the transparency shader
  // is registered, though colour and environment answered 0 to -1 above.
  EXPECT_EQ(CreateKernelShader(kShaderTransparency, -1, "cone flare"), 1);
  EXPECT_EQ(CreateKernelShader(kShaderColour, 12, "wrapped checker"), 1);
  // Registering a kind again captures the same routine that the table took at start-up.
  EXPECT_EQ(gCurrentShaderEvaluate, Entry(kShaderColour, 12)->evaluate);
}

TEST_F(KernelStartTest, AngleTablesAndTheMinimisedIcon) {
  ASSERT_NE(gAngleCosTable, nullptr);
  EXPECT_DOUBLE_EQ(gAngleCosTable[0], 1.0);
  // The index steps by pi / 16: entry 8 is a quarter turn, with a cosine of 0, and entry 4 is pi /
  // 4, with a sine of the square root of 0.5. The tolerance is for the rounding of pi.
  EXPECT_NEAR(gAngleCosTable[8], 0.0, 1e-15);
  EXPECT_NEAR(gAngleSinTable[4], std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(gAngleSinTable[31], std::sin(31 * 3.141592653589793 / 16), 1e-15);
  InstallMinimisedIconCallback();
  ASSERT_NE(GetMinimisedIconCallback(), nullptr);
  EXPECT_EQ(GetMinimisedIconCallback()(nullptr), 2);
}

TEST_F(KernelStartTest, TheDefaultSceneHoldsItsObjectsStatesAndSpaces) {
  // Each preview gives the scene's objects the states its own render needs (the lights
  // preview lays its state on the floor): the scene as Clear Rendering Memory builds it.
  ASSERT_EQ(RestartRenderKernel(), gInitRenderKernelResult);
  // The quadrics, the lights and the floor's transform.
  ASSERT_NE(gPreviewObjects[0], nullptr);
  ASSERT_NE(gPreviewObjects[1], nullptr);
  for (LiPrimitive* part : gPreviewCylinderParts) EXPECT_NE(part, nullptr);
  for (LiLight* light : gPreviewLights) EXPECT_NE(light, nullptr);
  EXPECT_NE(gPreviewTransforms[0], nullptr);
  // Floor: "wrapped checker" with size 4, turned and moved.
  ASSERT_NE(gPreviewFloorState, nullptr);
  ASSERT_NE(gPreviewObjects[4], nullptr);
  // The kernel hands a primitive's state back through this pointer, which is used again for the
  // other objects. Equal pointers mean the very same state, not one with equal settings.
  LiState* state = nullptr;
  LiGetPrimitiveState(gPreviewObjects[4], &state);
  EXPECT_EQ(state, gPreviewFloorState);
  {
    const void* size = ColourParameter(gPreviewFloorState, "wrapped checker", "size");
    // ColourParameter answers null if the floor has another shader or lacks the parameter, so the
    // test stops here before the value is read.
    ASSERT_NE(size, nullptr);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(size), 4.0f);
  }
  // Cube and plane: one-sided, with the preview object state.
  for (int i : {2, 3}) {
    ASSERT_NE(gPreviewObjects[i], nullptr) << i;
    // Starting from 1 makes sure that the 0 expected below was written by the call.
    int twoSided = 1;
    LiGetPrimitiveTwoSided(gPreviewObjects[i], &twoSided);
    EXPECT_EQ(twoSided, 0);
    LiGetPrimitiveState(gPreviewObjects[i], &state);
    EXPECT_EQ(state, gPreviewObjectState);
  }
  ASSERT_NE(gSwatchPrimitive, nullptr);
  LiGetPrimitiveState(gSwatchPrimitive, &state);
  EXPECT_EQ(state, gSwatchState);
  EXPECT_NE(gLightPreviewState, nullptr);

  // The five texture spaces read back what was set.
  const char* const components[5] = {"spherical2", "cylindrical2", "auto axis", "arbitrary plane2",
                                     "arbitrary plane2"};
  // Slots 3 and 4 have the same component, so the name does not tell them apart. The normal vector
  // and scale read from slot 3 and the up vector read from slot 4 are checked separately.
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(gPreviewTextureSpaces[i], nullptr) << i;
    EXPECT_EQ(ComponentName(gPreviewTextureSpaces[i]), components[i]);
  }
  // The floats are compared exactly, without a tolerance: the kernel must hand back the very
  // values it was given.
  EXPECT_EQ(SpaceParameter(gPreviewTextureSpaces[0], "centre point"), (std::vector<float>{4, 0, 3.5f}));
  EXPECT_EQ(SpaceParameter(gPreviewTextureSpaces[0], "latitude scale"), (std::vector<float>{0.25f}));
  EXPECT_EQ(SpaceParameter(gPreviewTextureSpaces[1], "origin"), (std::vector<float>{8, 0, 0}));
  EXPECT_EQ(SpaceParameter(gPreviewTextureSpaces[1], "scale along axis"), (std::vector<float>{6.0f}));
  EXPECT_EQ(SpaceParameter(gPreviewTextureSpaces[2], "scale s"), (std::vector<float>{6.0f}));
  EXPECT_EQ(SpaceParameter(gPreviewTextureSpaces[2], "origin"), (std::vector<float>{3, 0, 3}));
  EXPECT_EQ(SpaceParameter(gPreviewTextureSpaces[3], "normal vector"),
            (std::vector<float>{0.9396926f, 0.3420201f, 0}));
  EXPECT_EQ(SpaceParameter(gPreviewTextureSpaces[3], "scale"), (std::vector<float>{7.0f}));
  EXPECT_EQ(SpaceParameter(gPreviewTextureSpaces[4], "up vector"), (std::vector<float>{0, 1, 0}));
  // The cube takes the "auto axis" space in slot 2 and the swatch the plane in slot 4, again
  // compared by pointer.
  LiTextureSpace* space = nullptr;
  LiGetPrimitiveTextureSpace(gPreviewObjects[2], &space);
  EXPECT_EQ(space, gPreviewTextureSpaces[2]);
  LiGetPrimitiveTextureSpace(gSwatchPrimitive, &space);
  EXPECT_EQ(space, gPreviewTextureSpaces[4]);

  // Backgrounds and foregrounds of the first names.
  EXPECT_NE(gWindowBackground, nullptr);
  EXPECT_NE(gEnvironmentBackground, nullptr);
  EXPECT_NE(gPlainBackground, nullptr);
  EXPECT_NE(gWindowForeground, nullptr);
  EXPECT_NE(gEmptyForeground, nullptr);
  // The slots previews fill start empty.
  EXPECT_EQ(gPreviewPrimitive, nullptr);
  EXPECT_EQ(gPreviewState, nullptr);
}

TEST_F(KernelStartTest, TheFiveDriversFillTheirSlots) {
  // The rows hold just the slots in which the drivers differ. The shaded driver differs from the
  // screen driver in its scanline routine, the resume driver from the preview driver in how an
  // image begins, and the quiet one in its poll.
  struct Row {
    LiDisplayDriver* driver;
    int (*poll)();
    void (*begin)(int, int, int, int, int, double, int);
    void (*end)(int);
    void (*scanline)(int, const void*);
  } rows[] = {
      {&gScreenDriver, ScreenPoll, ScreenBeginImage, ScreenEndImage, ScreenScanline},
      {&gShadedDriver, ScreenPoll, ScreenBeginImage, ScreenEndImage, ShadedScanline},
      {&gPreviewDriver, PreviewPoll, PreviewBeginImage, PreviewEndImage, PreviewScanline},
      {&gPreviewResumeDriver, PreviewPoll, PreviewResumeBeginImage, PreviewEndImage, PreviewScanline},
      {&gQuietPreviewDriver, QuietPreviewPoll, PreviewBeginImage, PreviewEndImage, PreviewScanline},
  };
  for (const Row& r : rows) {
    const LiDisplayDriver& d = *r.driver;
    // The hexadecimal escape ends at Q because Q is not a hexadecimal digit. A letter from A to F
    // in that place would be taken into the escape.
    EXPECT_STREQ(d.name, "kelv\xF9Q screen driver");
    EXPECT_EQ(d.open, nullptr);
    EXPECT_EQ(d.close, nullptr);
    EXPECT_EQ(d.spare, NullDriverSlot);
    EXPECT_EQ(d.poll, r.poll);
    EXPECT_EQ(d.setSize, nullptr);
    EXPECT_EQ(d.beginImage, r.begin);
    EXPECT_EQ(d.endImage, r.end);
    EXPECT_EQ(d.setPen, DriverSetPen);
    EXPECT_EQ(d.line2D, DriverLine2D);
    EXPECT_EQ(d.line3D, DriverLine3D);
    EXPECT_EQ(d.polylineVertex, DriverPolylineVertex);
    EXPECT_EQ(d.scanline, r.scanline);
  }
  // Starting a driver answers the latch's fatal flag.
  EXPECT_EQ(StartDisplayDriver(&gScreenDriver, 0, 10, 10), 0);
  // The third argument sets the fatal flag beside the code. The same start that answered 0 before
  // now answers 1, while closing still answers 0 with the flag set.
  RenderErrorLatch(kLatchSet, 3, 1);
  EXPECT_EQ(StartDisplayDriver(&gScreenDriver, 0, 10, 10), 1);
  EXPECT_EQ(CloseDisplayDriver(&gScreenDriver), 0);
}

// Clear Rendering Memory: the kernel is torn down and built again.
TEST_F(KernelStartTest, RestartKeepsEveryEntryAndRebuildsTheScene) {
  // The entries are copied by value, because the restart builds the tables anew and a pointer into
  // the old ones could not be used for the comparison.
  std::vector<ShaderTableEntry> before(gShaderTable, gShaderTable + gShaderEntryCount);
  const std::int16_t names = gShaderParameterNameCount;
  // A preview's remembered parameters survive.
  gShaderTable[5].layers[1].parameters[0] ^= 0x5A;
  // The copy gets the same change as the table, so the comparison passes only if the restart has
  // kept the altered byte. The change is an exclusive or, and doing it again at the end puts the
  // old value back.
  before[5].layers[1].parameters[0] ^= 0x5A;
  const std::int16_t expected = gInitRenderKernelResult;
  EXPECT_EQ(RestartRenderKernel(), expected);
  ASSERT_EQ(gShaderEntryCount, static_cast<std::int16_t>(before.size()));
  EXPECT_EQ(gShaderParameterNameCount, names);
  for (std::size_t i = 0; i < before.size(); ++i) {
    const ShaderTableEntry& a = before[i];
    const ShaderTableEntry& b = gShaderTable[i];
    SCOPED_TRACE(a.name);
    // The bytes in front of the evaluate member are compared as one block, so a new member placed
    // there is covered as well. One placed after it is not.
    EXPECT_EQ(0, std::memcmp(&a, &b, offsetof(ShaderTableEntry, evaluate)));
    // The library's routines are the same functions once registered again.
    EXPECT_EQ(a.evaluate, b.evaluate);
  }
  EXPECT_NE(gPreviewObjects[2], nullptr);
  EXPECT_NE(gPreviewFloorState, nullptr);
  EXPECT_EQ(gPreviewDriver.scanline, PreviewScanline);
  // Later tests render with the table's parameters.
  gShaderTable[5].layers[1].parameters[0] ^= 0x5A;
}

}  // namespace

namespace {

// The tables the start-up made, put aside while a test builds its own.
struct TablesAside {
  TablesAside() {
    table = gShaderTable, entries = gShaderEntryCount, names = gShaderParameterNames, nameCount = gShaderParameterNameCount;
    // With null pointers and zero counts, a build inside the test starts as if no tables had been
    // made, and it cannot write into those of the start-up.
    gShaderTable = nullptr, gShaderEntryCount = 0, gShaderParameterNames = nullptr, gShaderParameterNameCount = 0;
    for (int t = 0; t < kShaderTypeCount; ++t) {
      index[t] = gShaderEntryIndex[t], menu[t] = gShaderMenuKind[t], position[t] = gShaderMenuPosition[t];
      gShaderEntryIndex[t] = gShaderMenuKind[t] = gShaderMenuPosition[t] = nullptr;
    }
  }
  ~TablesAside() {
    // The test's tables are freed while the globals still point to them. If the saved pointers
    // went back first, this call would free the start-up's tables and leave the test's behind. It
    // also runs after builds that have already freed what they made.
    FreeShaderTables();
    gShaderTable = table, gShaderEntryCount = entries, gShaderParameterNames = names, gShaderParameterNameCount = nameCount;
    for (int t = 0; t < kShaderTypeCount; ++t)
      gShaderEntryIndex[t] = index[t], gShaderMenuKind[t] = menu[t], gShaderMenuPosition[t] = position[t];
  }
  ShaderTableEntry* table;
  std::int16_t entries, nameCount;
  // A pointer to rows of kShaderNameSize characters, the same shape as the global, so the whole
  // name table is put aside with one pointer.
  char (*names)[kShaderNameSize];
  std::int16_t *index[kShaderTypeCount], *menu[kShaderTypeCount], *position[kShaderTypeCount];
};

// The type is four characters and the closing zero, and the array parameter rejects a literal of
// another length at compile time. A resource that cannot be loaded gives an empty vector. The
// bytes are copied before the handle is disposed of.
std::vector<std::uint8_t> ResourceBytes(const char (&type)[5], std::int16_t id) {
  Handle data = nullptr;
  std::int32_t size = 0;
  if (LoadResourceCopy(FourCC(type), id, &data, &size) != noErr || !data) return {};
  std::vector<std::uint8_t> bytes(*data, *data + size);
  DisposeHandle(data);
  return bytes;
}

// The tables as the start-up builds them: a session remembers a shader's last parameters
// in its second layer, so the process's own tables hold what earlier tests edited.
TEST_F(KernelStartTest, EveryMenuPositionHasItsEntry) {
  // These vectors own the name bytes and names holds bare pointers into them, so they must stay
  // unchanged until the build is over.
  std::vector<std::vector<std::uint8_t>> shdr(kShaderTypeCount);
  const std::uint8_t* names[kShaderTypeCount];
  for (std::int16_t t = 0; t < kShaderTypeCount; ++t) {
    shdr[t] = ResourceBytes("SHDR", ShaderResourceId(t));
    names[t] = shdr[t].data();
  }
  // From here to the end of the test the globals are the test's own. The early returns of the
  // assertions also put the old tables back, through the destructor.
  TablesAside aside;
  LiState* state = LiCreateState();
  ASSERT_NE(state, nullptr);
  const std::int16_t built = BuildShaderTables(state, names);
  // The state is deleted before the result is checked, so a failed assertion does not leak it.
  LiDeleteState(state);
  ASSERT_EQ(built, 0);
  ASSERT_NE(gShaderTable, nullptr);
  EXPECT_EQ(gShaderEntryCount, 103);
  // Entries by type, in the order of the type numbers: 15 + 10 + 19 + 20 + 3 + 15 + 8 + 13 = 103,
  // the total checked above.
  const int expected[kShaderTypeCount] = {15, 10, 19, 20, 3, 15, 8, 13};
  for (std::int16_t type = 0; type < kShaderTypeCount; ++type) {
    int entries = 0;
    for (std::int16_t kind = 0; kind < ShaderKindCount(type); ++kind) {
      ShaderTableEntry* e = Entry(type, kind);
      // A kind can be named without having an entry, as displacement 13 is, so it is passed over
      // and not counted.
      if (!e) continue;
      ++entries;
      SCOPED_TRACE(std::string(e->name));
      EXPECT_EQ(e->layers[0].component, type);
      EXPECT_EQ(e->layers[0].kind, kind);
      // A freshly built entry has the same defaults in both layers. They part once a session
      // stores edited parameters in the second.
      EXPECT_EQ(0, std::memcmp(&e->layers[0], &e->layers[1], sizeof(ShaderLayer)));
      if (type == kShaderTextureSpace) continue;
      std::int16_t p = gShaderMenuPosition[type][kind];
      // The position is used as an index less one on the next line, so the test stops here for a
      // shader that is in no menu.
      ASSERT_GE(p, 1);
      EXPECT_EQ(gShaderMenuKind[type][p - 1], kind);
    }
    EXPECT_EQ(entries, expected[type]) << "type " << type;
  }
}

// The roads on which the tables cannot be built: a menu naming a shader the SHDR names
// lack is the fatal 1003 with the tables left; memory refused, for the tables or for the
// kernel state their parameters are read through, is -1 with every table freed (the
// leak check at exit sees nothing of them).
TEST_F(KernelStartTest, TablesFailOnAnUnknownMenuNameAndOnRefusedMemory) {
  std::vector<std::vector<std::uint8_t>> shdr(kShaderTypeCount);
  for (std::int16_t t = 0; t < kShaderTypeCount; ++t) shdr[t] = ResourceBytes("SHDR", ShaderResourceId(t));
  // The colour menu's first name, renamed in the SHDR names.
  const std::vector<std::uint8_t> menu = ResourceBytes("SMNU", ShaderResourceId(kShaderColour));
  // One record is 32 bytes, and the first is read below, so a missing or shorter resource ends the
  // test here.
  ASSERT_GE(menu.size(), 32u);
  std::vector<std::uint8_t> renamed = shdr[kShaderColour];
  bool found = false;
  for (std::size_t at = 0; at + 32 <= renamed.size() && !found; at += 32)
    if (std::strncmp(reinterpret_cast<const char*>(&renamed[at]), reinterpret_cast<const char*>(menu.data()), 31) == 0) {
      // The whole record is cleared first, so nothing of the old name is left behind the new one.
      // At 14 characters and a closing zero, the new name fits into the 32 bytes.
      std::memset(&renamed[at], 0, 32);
      std::strcpy(reinterpret_cast<char*>(&renamed[at]), "no such shader");
      found = true;
    }
  ASSERT_TRUE(found);
  // An allocation limit of 0 means no limit, and a limit of 1 byte refuses the tables. The third
  // case leaves memory alone and passes a null state, which must give the same result as refused
  // memory.
  struct Case {
    const char* what;
    bool unknownName;
    std::size_t allocationLimit;
    std::int16_t result;
    bool noState = false;
  } cases[] = {{"a menu name the SHDR names lack", true, 0, 1003},
               {"memory refused", false, 1, kRenderNoMemory},
               {"no kernel state to be had", false, 0, kRenderNoMemory, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint8_t* names[kShaderTypeCount];
    for (int t = 0; t < kShaderTypeCount; ++t) names[t] = shdr[t].data();
    if (c.unknownName) names[kShaderColour] = renamed.data();
    RenderErrorLatch(kLatchClear, 0, 0);
    // A new one is made on each pass, so a case starts without tables and what it leaves is freed
    // at the end of the pass, also when continue ends it early.
    TablesAside aside;
    LiState* state = c.noState ? nullptr : LiCreateState();
    // The limit is set after the state has been created and lifted before it is deleted, so it
    // covers the build alone.
    win32::SetGlobalAllocLimitForTesting(c.allocationLimit);
    EXPECT_EQ(BuildShaderTables(state, names), c.result);
    win32::SetGlobalAllocLimitForTesting(0);
    if (state) LiDeleteState(state);
    // The failure is found both in the return value and in the latch, with the same code.
    EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), c.result);
    if (c.unknownName) {
      // An unknown name leaves the tables standing, so the null checks below do not apply to this
      // case. The destructor of aside frees them.
      EXPECT_NE(gShaderTable, nullptr);
      EXPECT_NE(gShaderParameterNames, nullptr);
      continue;
    }
    EXPECT_EQ(gShaderTable, nullptr);
    EXPECT_EQ(gShaderParameterNames, nullptr);
    for (int t = 0; t < kShaderTypeCount; ++t) {
      EXPECT_EQ(gShaderEntryIndex[t], nullptr) << t;
      EXPECT_EQ(gShaderMenuKind[t], nullptr) << t;
      EXPECT_EQ(gShaderMenuPosition[t], nullptr) << t;
    }
  }
  // The last case leaves its code in the latch, and it is cleared so that later work does not take
  // it for its own error.
  RenderErrorLatch(kLatchClear, 0, 0);
}

}  // namespace
