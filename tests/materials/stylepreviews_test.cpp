// Style previews: the preview object's texture space by the style's sizes, the
// rendered 64 x 64 swatch, passes coarse to fine and their resumption, two-sided
// glass, and the environment map made once.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/filetypes.h"
#include "kernel/kernel.h"
#include "materials/attributes.h"
#include "materials/stylecolors.h"
#include "tools/materials/stylepreviews.h"
#include "materials/styles.h"
#include "materials/textures.h"
#include "materials_fixture.h"
#include "render/defaultscene.h"
#include "render/displaydriver.h"
#include "render/kernelstart.h"
#include "render/scenecache.h"
#include "render/stylestates.h"
#include "symbols/library/symboldata.h"
#include "testpaths.h"
#include "tests/render/style_records.h"

namespace {

using StylePreviewsTest = MaterialsTest;

// Walks the kernel's parameter table for the space and compares names. The value is read as a
// float without looking at the types array, so ask only for float parameters. A name that is not
// in the table fails the test and gives -1.
float SpaceParameter(LiTextureSpace* space, const char* name) {
  const char* component = nullptr;
  int count = 0;
  const char** names = nullptr;
  int* types = nullptr;
  void** values = nullptr;
  LiGetTextureSpaceParameterTable(space, &component, &count, &names, &types, &values);
  for (int i = 0; i < count; ++i)
    if (!std::strcmp(names[i], name)) return *static_cast<const float*>(values[i]);
  ADD_FAILURE() << name;
  return -1;
}

// Finds a shader kind's number by its name, so the tests need not fix the numbers. Kinds without a
// name are skipped. With no match the result is -1, which a caller must check before using it as a
// kind.
std::int16_t Kind(std::int16_t type, const char* name) {
  for (std::int16_t k = 0; k < ShaderKindCount(type); ++k)
    if (const char* n = ShaderKindName(type, k); n && !std::strcmp(n, name)) return k;
  return -1;
}

TEST_F(StylePreviewsTest, TextureSpacesFollowTheStyleSizes) {
  SurfaceStyle s{};
  InitSurfaceStyle(&s);
  s.textureSizeS = 10, s.textureSizeT = 20, s.solidTextureSize = 40;
  // The low byte of the flags picks the preview object, and the check reads the texture space of
  // the same index. The other flag bits are kept.
  s.flags = (s.flags & ~0xFFu) | 0;
  ScalePreviewTextureSpace(&s, gPreviewObjectState);
  // The sizes 10 and 20 differ by a factor of two, and so do the expected scales, 0.0625 and
  // 0.125. A swap of the two directions would therefore show.
  EXPECT_FLOAT_EQ(SpaceParameter(gPreviewTextureSpaces[0], "latitude scale"), 0.0625f);
  EXPECT_FLOAT_EQ(SpaceParameter(gPreviewTextureSpaces[0], "longitude scale"), 0.125f);
  EXPECT_FLOAT_EQ(SpaceParameter(gPreviewTextureSpaces[0], "solid size"), 7.0f);
  s.flags = (s.flags & ~0xFFu) | 2;
  ScalePreviewTextureSpace(&s, gPreviewObjectState);
  // The same three sizes give object 2 a solid size of 6.1 where object 0 had 7.0, so the scaling
  // depends on the object and not on the style alone.
  EXPECT_FLOAT_EQ(SpaceParameter(gPreviewTextureSpaces[2], "solid size"), 6.1f);
  EXPECT_FLOAT_EQ(SpaceParameter(gPreviewTextureSpaces[2], "scale s"), 1.5f);
  // Vanishing sizes divide by nothing.
  s.textureSizeS = s.textureSizeT = s.solidTextureSize = 0;
  s.flags = (s.flags & ~0xFFu) | 3;
  ScalePreviewTextureSpace(&s, gPreviewObjectState);
  // With both sizes 0 a plain ratio would be 0 / 0, which is not a number and would fail this
  // comparison. The scaling has to give 0 instead.
  EXPECT_FLOAT_EQ(SpaceParameter(gPreviewTextureSpaces[3], "aspect ratio"), 0.0f);
}

TEST_F(StylePreviewsTest, ARenderedSwatchIsAPicture) {
  SurfaceStyle s{};
  InitSurfaceStyle(&s);
  const RGBColor red{60000, 8000, 8000};
  InitStyleFromColor(&red, &s);
  // The valid bit is cleared first, so finding it set afterwards proves that the render set it.
  s.flags &= ~kStylePreviewValid;
  ASSERT_EQ(RenderStylePreview(&s, s.preview, nullptr), 0);
  EXPECT_TRUE(s.flags & kStylePreviewValid);
  std::set<std::uint32_t> colours;
  int reddish = 0;
  for (int i = 0; i < 64 * 64; ++i) {
    // The preview is packed at three bytes a pixel with no padding between rows, so pixel i starts
    // at byte 3 * i and the whole picture takes 12288 bytes.
    const std::uint8_t* p = s.preview + 3 * i;
    colours.insert(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
    // Unshaded, the colour is about 234, 31, 31 in bytes, and 234 > 2 * 31 + 20. At half
    // brightness, 117 against 15, it still counts, while greys and near-black pixels do not.
    if (p[0] > 2 * p[1] + 20 && p[0] > 60) ++reddish;
  }
  // A blank or flatly filled buffer has one colour. More than 20 means that shading took place.
  EXPECT_GT(colours.size(), 20u);
  EXPECT_GT(reddish, 200) << "the red object shows";
}

// The resume driver's poll, replaced: it stops the 48-pixel pass after row 10 once.
int (*gRealPoll)() = nullptr;
// Armed by the test and cleared by the poll when it fires, so the resumed render runs to its end.
bool gStopOnce = false;
std::set<int> gPassSizes;
// Stands in for the resume driver's poll, where a result of 1 stops the render and 0 lets it go
// on. Block size 2 in a 96-pixel preview is the 48-pixel pass, so the coarser passes before it run
// undisturbed.
int StoppingPoll() {
  gPassSizes.insert(gImageWidth);
  if (gStopOnce && gPreviewBlockSize == 2 && gPreviewStopRow >= 10) {
    gStopOnce = false;
    // The interrupt stays set after the render returns. The test has to clear it before it renders
    // again.
    gPreviewInterrupt = 2;
    return 1;
  }
  return 0;
}

TEST_F(StylePreviewsTest, PassesRunCoarseToFineAndResume) {
  SurfaceStyle s{};
  InitSurfaceStyle(&s);
  const Rect box{0, 0, 96, 96};
  // The pushed preview world must be popped at the end of the test, after the last render that
  // draws in it.
  PushPreviewWorld(&box);
  gRealPoll = gPreviewResumeDriver.poll;
  // The driver is global, so the real poll is kept and put back after the second render. The
  // checks between are EXPECTs, which let a failing test still reach that line.
  gPreviewResumeDriver.poll = StoppingPoll;
  gPreviewPass.passes = 4;
  gPreviewPass.multiPass = 1;
  gPreviewPass.passesLeft = 4;
  gPreviewPass.rebuild = 1;
  gPreviewPass.stale = 1;
  // A stop row of -2 stands for no row to resume from. The finished render must leave the same
  // value behind.
  gPreviewStopRow = -2;
  gStopOnce = true;
  gPassSizes.clear();
  SetUpPreviewScene(96, 0, 0, 0);
  RenderStylePreviewPasses(0, 0, &s, 0, 1, 1, 96);
  // Two of the four passes were completed. The stopped one is not counted as done, so 2 are left.
  EXPECT_EQ(gPreviewPass.passesLeft, 2);
  EXPECT_GE(gPreviewStopRow, 10);
  // An unfinished picture keeps the stale bit, which tells that another render is due.
  EXPECT_TRUE(gPreviewPass.stale & 1);
  // Saved now because the second render sets the stop row back to -2.
  const std::int16_t stopped = gPreviewStopRow;
  // The next render goes on in the same pass from the next row.
  gPreviewInterrupt = 0;
  RenderStylePreviewPasses(0, 0, &s, 0, 0, 1, 96);
  gPreviewResumeDriver.poll = gRealPoll;
  // Once the last pass is done the count returns to the full 4, ready for the next change of the
  // style.
  EXPECT_EQ(gPreviewPass.passesLeft, 4);
  EXPECT_FALSE(gPreviewPass.stale & 1);
  EXPECT_EQ(gPreviewStopRow, -2);
  EXPECT_GT(stopped, 0);
  PopPreviewWorld(0);
  // The pass state is global and outlives the test, so it is put back for the tests that follow.
  gPreviewPass = PreviewPassState{1, -1, 0, 0, 1, 0, 0, 0};
}

TEST_F(StylePreviewsTest, GlassIsTwoSidedAndTheEnvironmentMapIsMadeOnce) {
  const Rect box{0, 0, 96, 96};
  PushPreviewWorld(&box);
  SurfaceStyle s{};
  InitSurfaceStyle(&s);
  s.flags = (s.flags & ~0xFFu) | 0;
  // Both kinds are looked up among the type 1 shaders, the type of the reflectance layer. The
  // asserts below stop the test before a -1 could be used as a kind.
  const std::int16_t glass = Kind(1, "glass"), environment = Kind(1, "environment");
  ASSERT_GE(glass, 0);
  ASSERT_GE(environment, 0);
  InitShaderLayer(&s.reflectance, 1, glass, 0);
  gPreviewPass.stale = 1;
  SetUpPreviewScene(16, 0, 0, 0);
  RenderStylePreviewPasses(0, 0, &s, 0, 1, 1, 16);
  int on = 0;
  // The setting is read back from the kernel's preview object, so this checks what the render
  // applied and not what the style asks for.
  LiGetPrimitiveTwoSided(gPreviewObjects[0], &on);
  EXPECT_EQ(on, 1);
  // The same object serves the next style, so a kind other than glass has to switch two-sidedness
  // off again. Without that, one glass preview would change those after it.
  InitShaderLayer(&s.reflectance, 1, 1, 0);
  RenderStylePreviewPasses(0, 0, &s, 0, 1, 1, 16);
  LiGetPrimitiveTwoSided(gPreviewObjects[0], &on);
  EXPECT_EQ(on, 0);
  InitShaderLayer(&s.reflectance, 1, environment, 0);
  // The counter and the map are global, and an earlier test may already have made the map. The
  // test therefore compares the difference: 0 if the map existed, 1 if not.
  const std::int32_t before = gPreviewEnvironmentMapsMade;
  const bool existed = gPreviewEnvironmentMap != nullptr;
  RenderStylePreviewPasses(0, 0, &s, 0, 1, 1, 16);
  ASSERT_NE(gPreviewEnvironmentMap, nullptr) << "made for the first environment preview";
  LiEnvironmentMap* first = gPreviewEnvironmentMap;
  RenderStylePreviewPasses(0, 0, &s, 0, 1, 1, 16);
  EXPECT_EQ(gPreviewEnvironmentMapsMade - before, existed ? 0 : 1) << "made once";
  EXPECT_EQ(gPreviewEnvironmentMap, first) << "and used again";
  LiEnvironmentMap* current = nullptr;
  LiGetEnvironmentMap(&current);
  EXPECT_EQ(current, gPreviewEnvironmentMap) << "the one the render looks up";
  PopPreviewWorld(0);
}

// A preview whose image texture is not made yet runs the style update panel, which
// makes it; that render stops there, stale, and the next update renders the picture
// from the state the panel filled.
TEST_F(StylePreviewsTest, AMissingTextureIsMadeByTheStyleUpdatePanel) {
  // A negative last row means that no file types are registered yet. The check avoids registering
  // them twice when another test has done so.
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  EmptyTextureCache();
  SurfaceStyle s{};
  InitSurfaceStyle(&s);
  std::int16_t version = 0;
  GetShaderParameterVersion(0, 1, &version);
  ASSERT_EQ(InitShaderLayer(&s.colour, 0, 1, version), 0);  // wrapped image
  PointReferenceAtBmp(s.colour.parameters, std::string(KELVQ_TEST_DATA_DIR) + "/render", "bricks.bmp");
  // The same query is made again after the first render, so the change from 0 to 1 can come only
  // from that render.
  ASSERT_EQ(GetStyleTexture(s.colour.parameters, nullptr, kMapImage, 0, 0, 0, 3, 0), 0) << "not cached yet";
  const Rect box{0, 0, 16, 16};
  PushPreviewWorld(&box);
  gPreviewPass.rebuild = 1;
  gPreviewPass.stale = 1;
  SetUpPreviewScene(16, 0, 0, 0);
  {
    // Collects the rows rendered while it lives. Its count is not reset between the two renders,
    // so the 16 rows found at the end belong to the second one.
    PreviewRowCounter counter;
    RenderStylePreviewPasses(0, 0, &s, 0, 1, 1, 16);
    EXPECT_EQ(GetStyleTexture(s.colour.parameters, nullptr, kMapImage, 0, 0, 0, 3, 0), 1) << "made by the panel";
    EXPECT_TRUE(counter.rows.empty()) << "nothing rendered with the panel";
    EXPECT_TRUE(gPreviewPass.stale & 1);
    // With rebuild at 0 the next update uses the state already filled. The finished render sets it
    // back to 1.
    EXPECT_EQ(gPreviewPass.rebuild, 0) << "the state stands as the panel left it";
    RenderStylePreviewPasses(0, 0, &s, 0, 1, 1, 16);
    EXPECT_EQ(counter.rows.size(), 16u) << "the next update renders";
  }
  EXPECT_FALSE(gPreviewPass.stale & 1);
  EXPECT_EQ(gPreviewPass.rebuild, 1);
  PopPreviewWorld(0);
  gPreviewPass = PreviewPassState{1, -1, 0, 0, 1, 0, 0, 0};
  // The cache is shared between tests, and a texture left here would be found by a later one.
  EmptyTextureCache();
}

// A style whose transparency and bump maps read their images' alpha channel: the
// render's states take the one texture the cache made for that channel, a single
// byte a pixel, and a purge keeps it while the window's style uses it. The symbol
// libraries' copy of the style follows the references its images were found under.
TEST_F(StylePreviewsTest, AlphaMapsReachTheKernelAsTheCachedChannel) {
  EmptyTextureCache();
  const std::int16_t index = AddStyles(1)[0];
  ASSERT_GE(index, 0);
  SurfaceStyle* s = StyleAt(W().surfaceStyles, index);
  const std::string folder = std::string(KELVQ_TEST_DATA_DIR) + "/render";
  std::int16_t version = 0;
  GetShaderParameterVersion(2, Kind(2, "wrapped image"), &version);
  ASSERT_EQ(InitShaderLayer(&s->transparency, 2, Kind(2, "wrapped image"), version), 0);
  GetShaderParameterVersion(3, Kind(3, "wrapped bump map"), &version);
  ASSERT_EQ(InitShaderLayer(&s->displacement, 3, Kind(3, "wrapped bump map"), version), 0);
  PointReferenceAtBmp(s->transparency.parameters, folder, "bricks.bmp");
  PointReferenceAtBmp(s->displacement.parameters, folder, "bricks.bmp");
  for (std::uint8_t* reference : {s->transparency.parameters, s->displacement.parameters}) {
    // As a style keeps it once its image was read: the whole 64 x 64 image.
    ImageMapReference r;
    ReadImageMapReference(reference, &r);
    // The crop starts at 0, 0, so setting its last two values to 64 covers the whole image. The
    // date stays 0, which marks an image that has not been found.
    r.width = r.height = r.crop[2] = r.crop[3] = 64;
    r.date = 0;
    WriteImageMapReference(r, reference);
  }
  // "Use Alpha Channel": the transparency map's options word, the bump map's fifth parameter.
  auto setBit = [](std::uint8_t* at) {
    std::int32_t word = 0;
    // The word lies inside a byte array, so it is copied out and back instead of being reached
    // through an integer pointer.
    std::memcpy(&word, at, 4);
    word |= 0x10;
    std::memcpy(at, &word, 4);
  };
  setBit(s->transparency.parameters + kImageMapReferenceSize);
  // Four parameters of 4 bytes come before the fifth, hence 16 bytes past the reference.
  setBit(s->displacement.parameters + kImageMapReferenceSize + 16);
  const std::int32_t object = NewObject(1);
  // Attributes hold colour numbers, one above the style's index, because 0 means no colour. This
  // use by an object is what keeps the texture through the purge.
  SetObjectAttributeShort(&O(object), static_cast<std::int16_t>(index + 1), kTagColor);
  // The symbol libraries hold the same style, its images not found yet.
  ASSERT_TRUE(W().symbolLibraries && W().symbolLibraries->styles);
  SurfaceStyle* library = AppendStyleRecord(W().symbolLibraries->styles, "Library");
  ASSERT_NE(library, nullptr);
  // The copy is taken while the date is still 0, so a match after the build shows that the
  // library's style was updated too.
  CopySurfaceStyle(s, library, 0);
  ImageMapReference found;
  ReadImageMapReference(s->transparency.parameters, &found);
  ASSERT_EQ(found.date, 0u);

  RenderSceneCache cache;
  InitRenderSceneCache(&cache);
  ASSERT_EQ(BuildSurfaceStyleStates(kSlot, W().surfaceStyles, &cache), 0);
  auto liveEntries = [] {
    // A negative use class marks a free cache entry, so those are left out.
    std::vector<const TextureCacheEntry*> live;
    for (std::int16_t i = 0; i <= gTextureCacheLast; ++i)
      if (gTextureCache[i].useClass >= 0) live.push_back(&gTextureCache[i]);
    return live;
  };
  // Reads the first value of a state's parameter table, which for these two shaders is the texture
  // handle. An empty table gives 0.
  auto kernelHandle = [&](void (*table)(LiState*, LI_TABLE_OUTS)) {
    const char* component = nullptr;
    int count = 0;
    const char** names = nullptr;
    int* types = nullptr;
    void** values = nullptr;
    table(cache.styleStates[index], &component, &count, &names, &types, &values);
    std::int32_t handle = 0;
    if (count > 0) std::memcpy(&handle, values[0], 4);
    return handle;
  };
  // Finding the images dated them; the libraries' copy follows.
  ReadImageMapReference(s->transparency.parameters, &found);
  EXPECT_NE(found.date, 0u);
  EXPECT_EQ(SurfaceStylesEqual(library, s), 1);
  // The first round checks the build and then purges. The second repeats the same checks on what
  // the purge left.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round ? "after a purge" : "built");
    const auto live = liveEntries();
    ASSERT_EQ(live.size(), 1u) << "one texture: the alpha channel, one byte a pixel";
    EXPECT_EQ(live[0]->alpha, 1);
    EXPECT_EQ(live[0]->bytesPerPixel, 1);
    std::int32_t handle = 0, width = 0, height = 0;
    ASSERT_EQ(TextureHandleOf(live[0]->pixels, &handle, &width, &height), 0);
    // Both maps must carry the handle of the single cache entry, which shows that they share one
    // texture instead of each making its own.
    EXPECT_EQ(kernelHandle(LiGetTransparencyParameterTable), handle);
    EXPECT_EQ(kernelHandle(LiGetDisplacementParameterTable), handle);
    PurgeTextureCache();
  }
  FreeRenderSceneCacheArrays(&cache);
  EmptyTextureCache();
}

}  // namespace
