/*
 * Builds a small fixed scene through the Li calls and keeps its handles in globals, so that
 * preview code can use them without creating anything. BuildDefaultRenderScene clears the slots
 * and fills them group by group, then sets up the five display drivers. TearDownRenderKernel
 * deletes the same handles and terminates the kernel. RestartRenderKernel joins the two after
 * emptying the caches that hold kernel handles. If the kernel does not come up again,
 * gRenderKernelDown stays set, and EnsureRenderKernel repeats the restart when it is next called.
 */
#include "render/defaultscene.h"

#include <cstring>

#include "kernel/shaderlib.h"
#include "materials/textures.h"
#include "model/namedlists.h"
#include "model/windows.h"
#include "render/displaydriver.h"
#include "base/errorlatch.h"
#include "render/hooks.h"
#include "render/kernelstart.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "files/targa.h"

// These slots own their kernel objects: BuildDefaultRenderScene overwrites them without deleting,
// and TearDownRenderKernel deletes what they hold. A handle stored here must not be deleted
// elsewhere unless its slot is nulled too.
LiPrimitive* gPreviewObjects[kPreviewObjectCount] = {};
LiPrimitive* gPreviewCylinderParts[3] = {};
LiTextureSpace* gPreviewTextureSpaces[5] = {};
LiLight* gPreviewLights[kPreviewLightCount] = {};
LiState* gPreviewObjectState = nullptr;
LiState* gPreviewFloorState = nullptr;
LiState* gLightPreviewState = nullptr;
LiState* gSwatchState = nullptr;
LiPrimitive* gSwatchPrimitive = nullptr;
LiTransform* gPreviewTransforms[kPreviewTransformCount] = {};
LiLight* gPreviewLight = nullptr;
LiPrimitive* gPreviewPrimitive = nullptr;
LiState* gPreviewState = nullptr;
LiEnvironmentMap* gPreviewEnvironmentMap = nullptr;
LiBackground* gWindowBackground = nullptr;
LiBackground* gEnvironmentBackground = nullptr;
LiBackground* gPlainBackground = nullptr;
LiShaderInstance* gPreviewBackground = nullptr;
LiForeground* gWindowForeground = nullptr;
LiForeground* gEmptyForeground = nullptr;

namespace {

constexpr int kPositions[] = {0};  // vertex variable "P"
// Together 0xA000. ClearLightShadows clears both bits, so a flags word of 0xA001 becomes 0x0001.
constexpr std::uint32_t kShadowValidBits = 0x2000 | 0x8000;
constexpr int kLightFlagsOffset = 36;  // after the item links and name

// Drops the pointer without deleting what it points to; the object must already be gone or belong
// to a kernel that no longer runs.
template <class T>
void Forget(T*& slot) {
  slot = nullptr;
}

// A restart's kernel could not start.
bool gRenderKernelDown = false;

// Runs both before a build and after a teardown, so no slot carries a handle from one kernel to
// the next. gPreviewBackground is not among these slots; TearDownRenderKernel nulls it itself.
void ClearSlots() {
  for (auto& p : gPreviewObjects) Forget(p);
  for (auto& p : gPreviewCylinderParts) Forget(p);
  for (auto& s : gPreviewTextureSpaces) Forget(s);
  for (auto& l : gPreviewLights) Forget(l);
  for (auto& t : gPreviewTransforms) Forget(t);
  Forget(gPreviewObjectState);
  Forget(gPreviewFloorState);
  Forget(gLightPreviewState);
  Forget(gSwatchState);
  Forget(gSwatchPrimitive);
  Forget(gPreviewLight);
  Forget(gPreviewPrimitive);
  Forget(gPreviewState);
  Forget(gPreviewEnvironmentMap);
  Forget(gWindowBackground);
  Forget(gEnvironmentBackground);
  Forget(gPlainBackground);
  Forget(gWindowForeground);
  Forget(gEmptyForeground);
}

// The four corners lie one after another as twelve floats, so the address of the first is enough
// for the one vertex variable passed.
LiPrimitive* Polygon(const float (&points)[4][3]) {
  const float* values[] = {&points[0][0]};
  return LiCreatePolygon(4, 1, kPositions, values);
}

// Reads gPreviewObjectState, which must therefore exist before any preview object is made.
void OneSidedPreviewObject(LiPrimitive* primitive) {
  LiSetPrimitiveTwoSided(primitive, 0);
  LiSetPrimitiveState(primitive, gPreviewObjectState);
}

// Names the four shaders of a state at once. They are looked up by name, so the standard shaders
// have to be registered before the first call.
LiState* NewState(const char* colour, const char* transparency, const char* reflectance,
                  const char* displacement) {
  LiState* state = LiCreateState();
  LiSetColourShader(state, colour);
  LiSetTransparencyShader(state, transparency);
  LiSetReflectanceShader(state, reflectance);
  LiSetDisplacementShader(state, displacement);
  return state;
}

void SetSpace(LiTextureSpace* space, const char* name, float x, float y, float z) {
  const float v[3] = {x, y, z};
  LiSetTextureSpaceParameter(space, name, v);
}

// For scalar float parameters only; an integer one, such as "alignment", has to be set directly
// with a pointer to an integer.
void SetSpace(LiTextureSpace* space, const char* name, float value) {
  LiSetTextureSpaceParameter(space, name, &value);
}

void SetLight(LiLight* light, const char* name, float x, float y, float z) {
  const float v[3] = {x, y, z};
  LiSetLightParameter(light, name, v);
}

void MakePreviewObjects() {
  const float sphereCentre[3] = {4, 0, 3.5f};
  gPreviewObjects[0] = LiCreateSphere(sphereCentre, 3.5);
  OneSidedPreviewObject(gPreviewObjects[0]);

  const float base[3] = {4, 0, 0};
  const float top[3] = {4, 0, 6};
  const float up[3] = {0, 0, 1};
  const float down[3] = {0, 0, -1};
  gPreviewCylinderParts[0] = LiCreateCylinder(base, top, 3.5);
  gPreviewCylinderParts[1] = LiCreateDisk(top, up, 3.5);
  gPreviewCylinderParts[2] = LiCreateDisk(base, down, 3.5);
  // The group is what gets the state and the texture space. The three parts keep their own slots
  // because the teardown deletes them one by one.
  gPreviewObjects[1] = LiCreateGroup(3, gPreviewCylinderParts);
  OneSidedPreviewObject(gPreviewObjects[1]);

  static const float kCube[8][3] = {{6, -3, 6}, {0, -3, 6}, {0, 3, 6}, {6, 3, 6},
                                    {6, -3, 0}, {0, -3, 0}, {0, 3, 0}, {6, 3, 0}};
  static const int kCounts[6] = {4, 4, 4, 4, 4, 4};
  // Corners 0 to 3 are the top and 4 to 7 the bottom. Each face lists its corners
  // counter-clockwise as seen from outside: 3, 2, 1, 0 runs (6,3), (0,3), (0,-3), (6,-3) and so
  // faces up. The mesh is one-sided, so a reversed face would point inwards.
  static const int kFaces[24] = {3, 2, 1, 0, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
  const float* cube[] = {&kCube[0][0]};
  gPreviewObjects[2] = LiCreatePolygonMesh(6, kCounts, kFaces, 1, kPositions, cube);
  OneSidedPreviewObject(gPreviewObjects[2]);

  static const float kPlane[4][3] = {
      {6.291040f, -2.754722f, 0}, {4.103101f, 3.823126f, 0}, {4.103101f, 3.823126f, 7}, {6.291040f, -2.754722f, 7}};
  gPreviewObjects[3] = Polygon(kPlane);
  OneSidedPreviewObject(gPreviewObjects[3]);
}

// The floor lies at z = -0.1, a little below the objects' lowest points at z = 0, so its surface
// never coincides with theirs. It keeps a state of its own and does not pass through
// OneSidedPreviewObject.
void MakeFloor() {
  gPreviewFloorState = NewState("wrapped checker", "no trans", "constant2", "no bumps");
  const float size = 4.0f;
  LiSetColourParameter(gPreviewFloorState, "size", &size);
  static const float kFloor[4][3] = {{-10, -16, -0.1f}, {6, -16, -0.1f}, {6, 16, -0.1f}, {-10, 16, -0.1f}};
  gPreviewObjects[4] = Polygon(kFloor);
  LiSetPrimitiveState(gPreviewObjects[4], gPreviewFloorState);
  const float zAxis[3] = {0, 0, 1};
  const float across[3] = {4, 0, 0};
  gPreviewTransforms[0] = LiCreateTransform();
  LiRotationAxisTransform(gPreviewTransforms[0], 30.0, zAxis);
  gPreviewTransforms[1] = LiCreateTransform();
  LiTranslationTransform(gPreviewTransforms[1], across);
  // Slot 0 is the transform handed to the floor after this call; slot 1 holds just the shift of 4
  // along x. Both stay in their slots so that the teardown can delete them.
  LiConcatenateTransforms(gPreviewTransforms[0], gPreviewTransforms[1]);
  LiSetPrimitiveTransform(gPreviewObjects[4], gPreviewTransforms[0]);
}

// Needs the preview objects in their slots already. The scales follow the objects' sizes: 6 along
// the cylinder's axis for its height of 6, 6 both ways for the cube's edge, and 7 for the plane's
// height.
void MakePreviewSpaces() {
  LiTextureSpace* s = gPreviewTextureSpaces[0] = LiCreateTextureSpace("spherical2");
  SetSpace(s, "centre point", 4, 0, 3.5f);
  SetSpace(s, "origin", 8, 0, 3.5f);
  SetSpace(s, "axis direction", 0, 0, 1);
  SetSpace(s, "latitude scale", 0.25f);
  SetSpace(s, "longitude scale", 0.25f);
  LiSetPrimitiveTextureSpace(gPreviewObjects[0], s);

  s = gPreviewTextureSpaces[1] = LiCreateTextureSpace("cylindrical2");
  SetSpace(s, "centre point", 4, 0, 0);
  SetSpace(s, "axis direction", 0, 0, 1);
  SetSpace(s, "origin", 8, 0, 0);
  SetSpace(s, "scale around axis", 0.25f);
  SetSpace(s, "scale along axis", 6.0f);
  LiSetPrimitiveTextureSpace(gPreviewObjects[1], s);

  s = gPreviewTextureSpaces[2] = LiCreateTextureSpace("auto axis");
  SetSpace(s, "scale s", 6.0f);
  SetSpace(s, "scale t", 6.0f);
  SetSpace(s, "origin", 3, 0, 3);
  const std::int32_t alignment = 3;
  LiSetTextureSpaceParameter(s, "alignment", &alignment);
  LiSetPrimitiveTextureSpace(gPreviewObjects[2], s);

  // Its normal leans 20 degrees off the x axis.
  s = gPreviewTextureSpaces[3] = LiCreateTextureSpace("arbitrary plane2");
  SetSpace(s, "origin", 9.579964f, -1.557652f, 0);
  SetSpace(s, "up vector", 0, 0, 1);
  SetSpace(s, "normal vector", 0.9396926f, 0.3420201f, 0);
  SetSpace(s, "scale", 7.0f);
  LiSetPrimitiveTextureSpace(gPreviewObjects[3], s);
}

// The three backgrounds are separate instances of the same first background kind, and the two
// foregrounds likewise, so each can be given its own parameters without changing the others.
void MakeBackgrounds() {
  const char* background = ShaderKindName(kShaderBackground, 0);
  gWindowBackground = LiCreateBackground(background);
  gEnvironmentBackground = LiCreateBackground(background);
  gPlainBackground = LiCreateBackground(background);
  const char* foreground = ShaderKindName(kShaderForeground, 0);
  gWindowForeground = LiCreateForeground(foreground);
  gEmptyForeground = LiCreateForeground(foreground);
}

void MakeLights() {
  gPreviewLights[0] = LiCreateLight("ambient");
  const float intensity = 0.3f;
  LiSetLightParameter(gPreviewLights[0], "intensity", &intensity);
  gPreviewLights[1] = LiCreateLight("distant");
  SetLight(gPreviewLights[1], "location", 15, -2, 6);
  // Location and target together give the direction: here (10, 0, 3) minus (15, -2, 6), which is
  // (-5, 2, -3).
  SetLight(gPreviewLights[1], "to", 10, 0, 3);
  gPreviewLights[2] = LiCreateLight("distant");
  SetLight(gPreviewLights[2], "location", -0.5f, 1, 0.7f);
  SetLight(gPreviewLights[2], "to", 0, 0, 0);
}

// A unit square centred on the z axis. Its texture space starts at the corner (-0.5, -0.5) with y
// as the up vector, so the square begins at the space's origin. The space takes the fifth slot,
// after those of the four preview objects.
void MakeSwatch() {
  static const float kSwatch[4][3] = {
      {-0.5f, -0.5f, 0.25f}, {0.5f, -0.5f, 0.25f}, {0.5f, 0.5f, 0.25f}, {-0.5f, 0.5f, 0.25f}};
  gSwatchPrimitive = Polygon(kSwatch);
  gSwatchState = NewState("plain2", "no trans", "matte2", "no bumps");
  LiSetPrimitiveState(gSwatchPrimitive, gSwatchState);
  LiTextureSpace* s = gPreviewTextureSpaces[4] = LiCreateTextureSpace("arbitrary plane2");
  SetSpace(s, "origin", -0.5f, -0.5f, 0);
  SetSpace(s, "up vector", 0, 1, 0);
  SetSpace(s, "normal vector", 0, 0, 1);
  LiSetPrimitiveTextureSpace(gSwatchPrimitive, s);
}

// Every library shader again under its SHDR name; the tables keep their entries.
void RegisterShadersAgain() {
  for (std::int16_t type = 0; type < kShaderTypeCount; ++type) {
    for (std::int16_t kind = 0; kind < ShaderKindCount(type); ++kind) {
      CreateKernelShader(type, kind, ShaderKindName(type, kind));
      // A type without an index table, or a kind without an entry, gives -1 and is registered
      // without touching the table. Otherwise the entry gets new operations in place, so indices
      // held elsewhere stay valid. The two gCurrentShader values are read straight after the call
      // for the same kind and must not be read later.
      std::int16_t index = gShaderEntryIndex[type] ? gShaderEntryIndex[type][kind] : -1;
      if (index >= 0 && index < kShaderEntryCount && gShaderTable) {
        gShaderTable[index].evaluate = gCurrentShaderEvaluate;
        gShaderTable[index].prepare = gCurrentShaderPrepare;
      }
    }
    CreateKernelShader(type, -1, "");
  }
}

void ClearLightShadows(NamedList* lights) {
  if (!lights || !lights->items) return;
  // lastIndex is the last valid index, not a count, so a list with -1 there is empty and the loop
  // does not run.
  for (std::int16_t i = 0; i <= lights->lastIndex; ++i) {
    std::uint8_t* item = lights->items + static_cast<std::int64_t>(i) * lights->itemSize;
    std::uint32_t flags;
    // The items are raw bytes of itemSize each, so the flags are copied out and back rather than
    // read through a cast pointer, which keeps alignment and aliasing out of the question.
    std::memcpy(&flags, item + kLightFlagsOffset, sizeof flags);
    flags &= ~kShadowValidBits;
    std::memcpy(item + kLightFlagsOffset, &flags, sizeof flags);
  }
}

}  // namespace

// On a false answer the hooks are already installed, but no standard component is registered and
// the Targa reader is not set up, so no scene may be built.
bool StartRenderKernelModules() {
  InstallRenderHooks();
  if (!LiInitialise()) return false;
  LiCreateStandardSurfaceShaders();
  LiCreateStandardBackgrounds();
  LiCreateStandardForegrounds();
  LiCreateStandardLights();
  LiCreateStandardTextureSpaces();
  InitTargaReader();
  ResetTargaRowContext();
  return true;
}

std::int16_t BuildDefaultRenderScene(std::int16_t restart) {
  if (restart) {
    // Nothing of the old kernel is left to make a scene with: the restart stops here,
    // its failure latched, and the next render tries again.
    gRenderKernelDown = !StartRenderKernelModules();
    // The slots are left untouched here; on a restart the teardown has already nulled them.
    if (gRenderKernelDown) return RenderErrorLatch(kLatchQuery, 0, 0);
    RegisterShadersAgain();
  }
  gExtensionRenameAnswer = 0;
  ClearSlots();
  // Comes before MakePreviewObjects, which gives this state to every object it makes.
  gPreviewObjectState = LiCreateState();
  MakePreviewObjects();
  MakeFloor();
  MakePreviewSpaces();
  gLightPreviewState = NewState("plain2", "no trans", "plastic2", "no bumps");
  MakeBackgrounds();
  MakeLights();
  MakeSwatch();
  // The order is fixed: the shaded driver starts as a copy of gScreenDriver, the resume driver as
  // a copy of gPreviewDriver, and the quiet one as a copy of gPreviewResumeDriver.
  InitScreenDriver(&gScreenDriver);
  InitShadedDriver(&gShadedDriver);
  InitPreviewDriver(&gPreviewDriver);
  InitPreviewResumeDriver(&gPreviewResumeDriver);
  InitQuietPreviewDriver(&gQuietPreviewDriver);
  return RenderErrorLatch(kLatchQuery, 0, 0);
}

std::int16_t TearDownRenderKernel() {
  // Primitives go before the states, transforms and texture spaces they were given, and
  // LiTerminate comes after every deletion, while the handles still mean something.
  for (LiPrimitive*& p : gPreviewObjects) LiDeletePrimitive(p);
  for (LiPrimitive*& p : gPreviewCylinderParts) LiDeletePrimitive(p);
  LiDeletePrimitive(gSwatchPrimitive);
  LiDeletePrimitive(gPreviewPrimitive);
  for (LiState* s : {gPreviewObjectState, gPreviewFloorState, gLightPreviewState, gSwatchState, gPreviewState})
    LiDeleteState(s);
  for (LiTransform* t : gPreviewTransforms) LiDeleteTransform(t);
  LiDeleteEnvironmentMap(gPreviewEnvironmentMap);
  for (LiBackground* b : {gWindowBackground, gEnvironmentBackground, gPlainBackground}) LiDeleteBackground(b);
  LiDeleteBackground(gPreviewBackground);
  gPreviewBackground = nullptr;
  for (LiForeground* f : {gWindowForeground, gEmptyForeground}) LiDeleteForeground(f);
  for (LiLight* l : gPreviewLights) LiDeleteLight(l);
  LiDeleteLight(gPreviewLight);
  for (LiTextureSpace* s : gPreviewTextureSpaces) LiDeleteTextureSpace(s);
  ClearSlots();
  FreeTargaRowBuffer();
  FreeTargaReaderBuffer();
  LiTerminate();
  return RenderErrorLatch(kLatchQuery, 0, 0);
}

// Costs one test while the kernel runs. After a failed restart each call tries again, and a
// success clears the flag.
std::int16_t EnsureRenderKernel() { return gRenderKernelDown ? BuildDefaultRenderScene(1) : 0; }

std::int16_t RestartRenderKernel() {
  EmptyTextureCache();
  // Every cache is emptied, whatever its window: none may keep a handle of the
  // kernel that goes.
  for (std::int16_t slot = 0; gWindowRecords && slot < gWindowSlotCount; ++slot) {
    WindowRecord& w = gWindowRecords[slot];
    // Every slot's scene cache is emptied, but the lights are touched only in document slots in
    // use, up to the highest window.
    if (w.renderScene) EmptyRenderSceneCache(w.renderScene);
    if (slot >= kFirstDocumentSlot && slot <= gHighestWindowSlot && w.slotState != kSlotFree)
      ClearLightShadows(w.lights);
  }
  TearDownRenderKernel();
  return BuildDefaultRenderScene(1);
}
