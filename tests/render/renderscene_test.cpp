// Model windows rendered shaded and with LumenField: a scene of a floor, a cube with
// a face of its own style, a 24-sided cylinder, a plate with a hole and a glass
// sphere under a sun with soft shadows and a glowing cone light, in plain, checker,
// BMP-image and glass styles, read from a fixture project written once by the
// project writer; the images against golden pictures, the scene cache
// between renders, the settings, light and polygon rules, and the texture search.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <map>
#include <vector>

#include <unistd.h>

#include "base/errors.h"
#include "base/filerefs.h"
#include "base/filetypes.h"
#include "files/projectfile.h"
#include "base/streams.h"
#include "base/stringlists.h"
#include "kernel/kernel.h"
#include "kernel/shaderlib.h"
#include "kernel/shading.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/projectimages.h"
#include "model/shaderlayer.h"
#include "materials/styles.h"
#include "materials/textures.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/layers.h"
#include "model/lightlist.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "render/defaultscene.h"
#include "render/displaydriver.h"
#include "base/errorlatch.h"
#include "render/facepolygons.h"
#include "render/hooks.h"
#include "render/kernellights.h"
#include "render/kernelstart.h"
#include "model/lightlist.h"
#include "render/memoryestimate.h"
#include "render/modelgeometry.h"
#include "render/renderrun.h"
#include "render/renderscene.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "render/shadingroutines.h"
#include "render/stylestates.h"
#include "render_fixture.h"
#include "shell/startup.h"
#include "symbols/instances.h"
#include "symbols/libraries.h"
#include "symbols/library/definitionwriter.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/libraryformat.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
#include "tests/render/box_library.h"
#include "tests/model/fixture_helpers.h"
#include "tests/model/reported_errors.h"
#include "tests/mutation.h"
#include "tests/render/style_records.h"
#include "toolbox/files.h"

#include "base/busy.h"
#include "model/colors.h"
#include "shell/startup.h"
#include "testpaths.h"
#include "tests/views/rgb_png.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/windows.h"
#include "views/camera.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kSlot = 2;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr double kPi = 3.14159265358979323846;
constexpr char kSceneFile[] = "scene.kvq";

std::int16_t KindNamed(std::int16_t type, const char* name) {
  for (std::int16_t kind = 0; kind < ShaderKindCount(type); ++kind) {
    const char* k = ShaderKindName(type, kind);
    if (k && std::strcmp(k, name) == 0) return kind;
  }
  return -1;
}

std::string DataFile(const std::string& name) { return std::string(KELVQ_TEST_DATA_DIR) + "/render/" + name; }

class RenderSceneTest : public RenderTest {
 protected:
  // No error was reported since the last look; the record starts again.
  static void ExpectNothingReported() {
    for (const ErrorReport& r : RecordedErrors()) ADD_FAILURE() << "reported " << r.list << "." << r.index;
    RecordedErrors().clear();
  }
  void SetUp() override {
    RenderTest::SetUp();
    if (gLastFileTypeRow < 0) RegisterFileTypes();
    NewDefaultColorTable();
    if (!gWindowRecords) {
      ASSERT_EQ(GrowWindowRecords(6), 0);
    }
    InitWindowTemplate();
    InstallWindowRenderRecords();
    InitTemplateRenderRecords();
    ASSERT_EQ(InitWindowRecord(kSlot, kModelWindowKind), 0);
    if (gHighestWindowSlot < kSlot) gHighestWindowSlot = kSlot;
    ASSERT_NO_FATAL_FAILURE(
        fixturehelp::ShowModelWindow(kSlot, Rect{20, 20, 20 + kWidth, 20 + kHeight}, Rect{0, 0, kWidth, kHeight}));
    gCurrentWindow = kSlot;
    // Renders keep their image in a scratch file.
    ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("render", &scratch_));
  }

  void TearDown() override {
    WindowRecord& w = gWindowRecords[kSlot];
    if (w.window) DisposeWindow(w.window);
    w.window = nullptr;
    FreeWindowRecord(kSlot);
    EmptyTextureCache();
    gCurrentWindow = -1;
    gRenderWindowSlot = -1;
    fixturehelp::DisposeDefaultColorTable();
    ShutdownWorkingDirectories();
    gScratchFolder = -1;
    std::error_code error;
    std::filesystem::remove_all(scratch_, error);
    RenderTest::TearDown();
  }

  std::string scratch_;

  static WindowRecord& W() { return gWindowRecords[kSlot]; }

  static std::int32_t NewObject(std::int32_t faces, std::int32_t outlines, std::int32_t segments,
                                std::int32_t points) {
    return fixturehelp::NewObject(kSlot, faces, outlines, segments, points);
  }

  // An outline through the points (clockwise seen from the face's front), a face of
  // its own, or a hole of the given face.
  static void AddOutline(ObjectRecord& o, const std::vector<std::int32_t>& points, std::int32_t holeOf = -1) {
    const std::int32_t outline = ++o.lastOutline;
    const std::int32_t first = o.lastSegment + 1;
    const auto n = static_cast<std::int32_t>(points.size());
    std::int32_t face = holeOf;
    if (holeOf < 0) {
      face = ++o.lastFace;
      o.faces[face] = {outline, 0, 0};
      o.outlines[outline] = {first, 0, outline, outline, face};
    } else {
      OutlineRecord& outer = o.outlines[o.faces[holeOf].firstOutline];
      o.outlines[outline] = {first, 0, o.faces[holeOf].firstOutline, outer.next, face};
      o.outlines[outer.next].previous = outline;
      outer.next = outline;
    }
    for (std::int32_t i = 0; i < n; ++i)
      o.segments[first + i] = {points[static_cast<std::size_t>(i)], 0, -1, first + (i + n - 1) % n, first + (i + 1) % n,
                               outline};
    o.lastSegment += n;
  }

  static void MateSegments(ObjectRecord& o) { fixturehelp::MateSegments(o); }

  static std::int32_t AddPoint(ObjectRecord& o, double x, double y, double z) {
    o.points[++o.lastPoint] = ModelPoint{x, y, z};
    return o.lastPoint;
  }

  static void Colour(std::int32_t index, std::int16_t colour) {
    ObjectRecord& o = W().project.objects[index];
    SetObjectAttributeShort(&o, colour, kTagColor);
  }

  static std::int32_t Floor() {
    const std::int32_t i = NewObject(1, 1, 4, 4);
    ObjectRecord& o = W().project.objects[i];
    AddPoint(o, -140, -140, 0), AddPoint(o, -140, 140, 0), AddPoint(o, 140, 140, 0), AddPoint(o, 140, -140, 0);
    AddOutline(o, {0, 1, 2, 3});
    MateSegments(o);
    return i;
  }

  static std::int32_t Cube(double x, double y, double size) {
    const std::int32_t i = NewObject(6, 6, 24, 8);
    ObjectRecord& o = W().project.objects[i];
    for (int k = 0; k < 8; ++k) AddPoint(o, x + size * (k & 1), y + size * ((k >> 1) & 1), size * ((k >> 2) & 1));
    AddOutline(o, {0, 1, 3, 2});
    AddOutline(o, {4, 6, 7, 5});
    AddOutline(o, {0, 4, 5, 1});
    AddOutline(o, {2, 3, 7, 6});
    AddOutline(o, {0, 2, 6, 4});
    AddOutline(o, {1, 5, 7, 3});
    MateSegments(o);
    return i;
  }

  static std::int32_t Cylinder(double x, double y, double radius, double height, int sides) {
    const std::int32_t i = NewObject(sides + 2, sides + 2, 6 * sides, 2 * sides);
    ObjectRecord& o = W().project.objects[i];
    for (int k = 0; k < sides; ++k) {
      const double a = 2 * kPi * k / sides;
      AddPoint(o, x + radius * std::cos(a), y + radius * std::sin(a), 0);
      AddPoint(o, x + radius * std::cos(a), y + radius * std::sin(a), height);
    }
    for (int k = 0; k < sides; ++k) {
      const int n = (k + 1) % sides;
      AddOutline(o, {2 * k, 2 * k + 1, 2 * n + 1, 2 * n});
    }
    std::vector<std::int32_t> top, bottom;
    for (int k = sides - 1; k >= 0; --k) top.push_back(2 * k + 1);
    for (int k = 0; k < sides; ++k) bottom.push_back(2 * k);
    AddOutline(o, top);
    AddOutline(o, bottom);
    MateSegments(o);
    return i;
  }

  // A square plate standing at y, seen from -y, with a square hole.
  static std::int32_t Plate(double x, double y, double size, double hole) {
    const std::int32_t i = NewObject(1, 2, 8, 8);
    ObjectRecord& o = W().project.objects[i];
    const double m = (size - hole) / 2;
    AddPoint(o, x, y, 0), AddPoint(o, x, y, size), AddPoint(o, x + size, y, size), AddPoint(o, x + size, y, 0);
    AddPoint(o, x + m, y, m), AddPoint(o, x + m + hole, y, m), AddPoint(o, x + m + hole, y, m + hole),
        AddPoint(o, x + m, y, m + hole);
    AddOutline(o, {0, 1, 2, 3});
    AddOutline(o, {4, 5, 6, 7}, 0);
    MateSegments(o);
    return i;
  }

  static std::int32_t Sphere(double x, double y, double z, double radius, int around, int up) {
    const std::int32_t i = NewObject(around * up, around * up, 4 * around * up, around * (up - 1) + 2);
    ObjectRecord& o = W().project.objects[i];
    const std::int32_t south = AddPoint(o, x, y, z - radius);
    for (int j = 1; j < up; ++j)
      for (int k = 0; k < around; ++k) {
        const double phi = -kPi / 2 + kPi * j / up, a = 2 * kPi * k / around;
        AddPoint(o, x + radius * std::cos(phi) * std::cos(a), y + radius * std::cos(phi) * std::sin(a),
                 z + radius * std::sin(phi));
      }
    const std::int32_t north = AddPoint(o, x, y, z + radius);
    auto at = [&](int j, int k) { return 1 + (j - 1) * around + (k % around); };
    for (int k = 0; k < around; ++k) AddOutline(o, {south, at(1, k), at(1, k + 1)});
    for (int j = 1; j < up - 1; ++j)
      for (int k = 0; k < around; ++k) AddOutline(o, {at(j, k), at(j + 1, k), at(j + 1, k + 1), at(j, k + 1)});
    for (int k = 0; k < around; ++k) AddOutline(o, {at(up - 1, k), north, at(up - 1, k + 1)});
    MateSegments(o);
    return i;
  }

  static SurfaceStyle* AddStyle(const char* name) {
    SurfaceStyle* s = AppendStyleRecord(W().surfaceStyles, name);
    EXPECT_NE(s, nullptr);
    return s;
  }

  static void SetLayer(ShaderLayer* layer, std::int16_t component, const char* name) {
    const std::int16_t kind = KindNamed(component, name);
    ASSERT_GE(kind, 0) << name;
    std::int16_t version = 0;
    GetShaderParameterVersion(component, kind, &version);
    ASSERT_EQ(InitShaderLayer(layer, component, kind, version), 0) << name;
  }

  static void SetColour(SurfaceStyle* s, float r, float g, float b) {
    const float c[3] = {r, g, b};
    std::memcpy(s->colour.parameters, c, sizeof c);
  }

  // An image map reference to the named file of the render data folder.
  static void PointAtImage(ShaderLayer* layer, const std::string& folder, const char* name) {
    PointAtImage(layer->parameters, folder, name);
  }
  static void PointAtImage(std::uint8_t* reference, const std::string& folder, const char* name) {
    PointReferenceAtBmp(reference, folder, name);
  }

  // The fixture scene with reflections: the glass sphere turned chrome (the
  // environment reflectance), the red plate a mirror, the bricks as an image
  // background and an environment of the six face images in the given mode.
  static void ReflectingScene(std::int16_t mode) {
    NamedList* styles = W().surfaceStyles;
    SurfaceStyle* sphere = nullptr;
    SurfaceStyle* plate = nullptr;
    for (std::int16_t i = 0; i <= styles->lastIndex; ++i) {
      auto* s = reinterpret_cast<SurfaceStyle*>(NamedItemAt(styles, i));
      const std::string name = s->header.name;
      if (name == "Glass") sphere = s;
      if (name == "Red") plate = s;
    }
    ASSERT_TRUE(sphere && plate);
    SetLayer(&sphere->reflectance, 1, "environment");
    const float chrome[4] = {0.05f, 0.1f, 0.8f, 0.9f};  // ambient, diffuse, specular, environment
    std::memcpy(sphere->reflectance.parameters, chrome, sizeof chrome);
    std::int16_t version = 0;
    GetShaderParameterVersion(2, 0, &version);
    ASSERT_EQ(InitShaderLayer(&sphere->transparency, 2, 0, version), 0);
    SetLayer(&plate->reflectance, 1, "mirror");
    EnvironmentSettings* e = WindowEnvironment(kSlot);
    ASSERT_NE(e, nullptr);
    SetLayer(&e->background, kShaderBackground, "image");
    PointAtImage(&e->background, "", "bricks.bmp");
    for (int f = 0; f < 6; ++f) {
      const std::string face = "face" + std::to_string(f) + ".bmp";
      PointAtImage(e->cubeFaces[f], "", face.c_str());
    }
    e->faceIntensities[4] = 0.5f;  // the sky face tiles twice
    W().renderSettings.flags |= kRenderReflections;
    W().renderSettings.reflectionMode = mode;
  }

  // The scene of the golden images, as the fixture project holds it; the image
  // reference names no folder, so the image is found beside the project.
  void BuildScene() {
    SurfaceStyle* plain = AddStyle("Plain");  // colour 1
    SetColour(plain, 0.8f, 0.78f, 0.7f);
    SurfaceStyle* checker = AddStyle("Checker");  // colour 2
    SetLayer(&checker->colour, 0, "wrapped checker");
    SurfaceStyle* image = AddStyle("Image");  // colour 3
    SetLayer(&image->colour, 0, "wrapped image");
    PointAtImage(&image->colour, "", "bricks.bmp");
    SurfaceStyle* glass = AddStyle("Glass");  // colour 4
    SetColour(glass, 0.6f, 0.8f, 0.9f);
    SetLayer(&glass->reflectance, 1, "glass");
    SetLayer(&glass->transparency, 2, "plain2");
    SurfaceStyle* red = AddStyle("Red");  // colour 5
    SetColour(red, 0.8f, 0.15f, 0.1f);

    Colour(Floor(), 2);
    const std::int32_t cube = Cube(-90, -10, 40);
    Colour(cube, 3);
    SetFaceAttributeShort(&W().project.objects[cube], 1, 5, kTagColor);
    Colour(Cylinder(50, 40, 20, 50, 24), 1);
    Colour(Plate(-20, 60, 50, 22), 5);
    Colour(Sphere(30, -50, 25, 25, 32, 16), 4);
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      MarkObjectChanged(&W().project.objects[i].changeWord, 1, static_cast<std::int16_t>(0xFF00));

    NamedList* lights = W().lights;
    const std::int16_t sun = AddLightRecord(lights, "Sun");
    LightRecord* l = LightAt(lights, sun);
    l->flags |= kLightShadows;
    l->shadowSoftness = 3;
    const double from[3] = {-500, -450, 600};
    std::memcpy(l->location, from, sizeof from);
    W().lightSettings->sunLight = sun;
    const std::int16_t cone = AddLightRecord(lights, "Cone");
    l = LightAt(lights, cone);
    l->type = kConeLight;
    l->flags |= kLightGlow;
    l->colour[2] = 0.6f;
    l->intensity = 60;
    const double at[3] = {-120, -120, 120}, to[3] = {-60, 10, 0};
    std::memcpy(l->location, at, sizeof at);
    std::memcpy(l->centreOfInterest, to, sizeof to);

    // An axonometric view of the whole scene.
    WindowRecord& w = W();
    w.projectionKind = 0;
    w.viewAngles[0] = 1.0, w.viewAngles[1] = 0, w.viewAngles[2] = 0.6;
    const double r[4] = {-1, -1, 1, 1};
    std::memcpy(w.viewRect, r, sizeof r);
    BuildViewMatrices(&w);
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (std::int32_t i = 0; i <= *w.project.lastObject; ++i)
      for (std::int32_t p = 0; p <= w.project.objects[i].lastPoint; ++p) {
        ModelPoint q = w.project.objects[i].points[p];
        ProjectToView(kSlot, &q);
        lo[0] = std::min(lo[0], q.x), lo[1] = std::min(lo[1], q.y);
        hi[0] = std::max(hi[0], q.x), hi[1] = std::max(hi[1], q.y);
      }
    const double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
    double width = (hi[0] - lo[0]) * 1.1, height = (hi[1] - lo[1]) * 1.1;
    const double aspect = double(kWidth) / kHeight;
    if (width / height < aspect)
      width = height * aspect;
    else
      height = width / aspect;
    const double fitted[4] = {cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
    std::memcpy(w.viewRect, fitted, sizeof fitted);
    BuildViewMatrices(&w);
    w.renderSettings.flags |= kRenderShadows;
    w.shadedSettings.flags = kShadedShadows;
  }

  static std::int16_t DataFolder() {
    std::int16_t folder = -1;
    EXPECT_EQ(GetWorkingDirNumber(win32::WindowsPath(std::string(KELVQ_TEST_DATA_DIR) + "/render").c_str(), &folder),
              noErr);
    return folder;
  }

  // The fixture project read into the window as opening a file does: the window
  // knows its file, so the image search looks in the project's folder.
  static void OpenScene() {
    WindowRecord& w = W();
    *w.project.lastGroupNode = -1;
    FreeAttributeStore(w.groupAttributes);
    WindowTitleRecord* title = TitleRecordOf(w);
    title->folder = DataFolder();
    title->name[0] = static_cast<unsigned char>(std::strlen(kSceneFile));
    std::memcpy(title->name + 1, kSceneFile, title->name[0]);
    *w.hasFile = 1;
    FileStreamRecord record{};
    record.stream = std::fopen(DataFile(kSceneFile).c_str(), "rb");
    ASSERT_NE(record.stream, nullptr) << "no fixture project " << DataFile(kSceneFile);
    gProjectSectionMask = kOpenProjectMask;
    const std::int16_t read = ReadProjectModel(kSlot, &record, 1, 0);
    std::fclose(record.stream);
    ASSERT_EQ(read, 1);
    ASSERT_EQ(*w.project.lastObject, 4);
  }

  // Prepares and finishes a render; the preparation's result.
  static std::int32_t Render(bool lumen) {
    Rect area = W().drawingRect;
    const std::int32_t result = PrepareRenderScene(kSlot, lumen ? 1 : 0, &area, 1);
    if (lumen)
      FinishLumenFieldRender(kSlot, &area, result);
    else
      FinishShadedRender(kSlot, &area, result);
    return result;
  }

  static std::vector<std::uint32_t> WindowPixels() {
    win32::POINT origin{0, 0};
    win32::ClientToScreen(W().window, &origin);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF);
    return pixels;
  }

  // The cube's flat mapping of its image style, and one BMP decal of the same image
  // turned and centred on its top.
  static void MapCubeWithImageDecal(ObjectRecord& cube, DecalList* decals) {
    TextureMapping m;
    InitTextureMapping(&m);
    m.kind = kMappingFlat;
    m.uSize = m.vSize = 12;
    m.rotation[0] = kPi / 2;  // laid onto the faces across y
    m.rotation[1] = 0.3;
    ASSERT_EQ(SetTextureMapping(&cube, &cube.ring, &m, 0), 0);
    *decals = DecalList{};
    decals->count = 1;
    DecalRecord& d = decals->decals[0];
    InitDecalRecord(&d);
    d.origin[0] = -70, d.origin[1] = 10, d.origin[2] = 40;
    d.rotation[2] = -0.5;
    d.uSize = d.vSize = 18;
    d.style = 2;  // "Image"
  }

  // A LumenField render of the type from a fresh random sequence that reports nothing.
  static void RenderLumenField(std::int16_t type) {
    W().renderSettings.lumenFieldType = type;
    LwSeedRandom(1);
    LwMakeRandomTable(100);
    EXPECT_EQ(Render(true), 0);
    EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);
    for (const ErrorReport& e : RecordedErrors()) ADD_FAILURE() << "reported " << e.list << "." << e.index;
    RecordedErrors().clear();
  }

  // The window against the golden image: 2 levels on at most 0.5 % of the pixels.
  static void ExpectGolden(const std::string& name) {
    const std::vector<std::uint32_t> pixels = WindowPixels();
    const std::string written = "render_" + name + ".png";
    ASSERT_TRUE(testpng::WritePng(written, pixels, kWidth, kHeight));
    const std::string golden = DataFile(name + ".png");
    const char* update = std::getenv("KELVQ_UPDATE_GOLDEN");
    if (update && update[0] == '1') {
      ASSERT_TRUE(testpng::WritePng(golden, pixels, kWidth, kHeight));
    }
    int width = 0, height = 0;
    const std::vector<std::uint32_t> expected = testpng::ReadPng(golden, &width, &height);
    ASSERT_FALSE(expected.empty()) << "no golden image " << golden << "; the render is in " << written;
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    const std::size_t differ = testpng::CountDifferentPixels(pixels, expected, 2);
    EXPECT_LE(differ, pixels.size() / 200) << name << ": see " << written;
  }
};

// Not run by the suite: writes the fixture project that the other tests open, with
// the project writer (--gtest_also_run_disabled_tests --gtest_filter=*WritesTheSceneProject).
TEST_F(RenderSceneTest, DISABLED_WritesTheSceneProject) {
  BuildScene();
  unsigned char name[64];
  name[0] = static_cast<unsigned char>(std::strlen(kSceneFile));
  std::memcpy(name + 1, kSceneFile, name[0]);
  ASSERT_EQ(SaveProjectToFile(kSlot, DataFolder(), name), 0);
}

TEST_F(RenderSceneTest, TheSceneRendersAsItsGoldenImages) {
  OpenScene();
  struct Case {
    const char* name;
    bool lumen;
    std::int16_t type;
  };
  for (const Case& c : {Case{"shaded", false, 0}, Case{"zbuffer", true, 4}, Case{"raytrace", true, 6}}) {
    SCOPED_TRACE(c.name);
    W().renderSettings.lumenFieldType = c.type;
    // The kernel's random sequence (shadow jitter, noise) runs on from earlier
    // renders and kernel starts: each image starts it afresh.
    LwSeedRandom(1);
    LwMakeRandomTable(100);
    EXPECT_EQ(Render(c.lumen), 0);
    EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);
    for (const ErrorReport& e : RecordedErrors()) ADD_FAILURE() << "reported " << e.list << "." << e.index;
    RecordedErrors().clear();
    ExpectGolden(c.name);
  }
}

// The cube of the scene under a flat mapping of its image style, with a BMP decal
// of the same image turned and centred on its top, Full Z-Buffer.
TEST_F(RenderSceneTest, AMappedCubeWithADecalRendersAsItsGoldenImage) {
  OpenScene();
  ObjectRecord& cube = W().project.objects[1];
  DecalList decals{};
  ASSERT_NO_FATAL_FAILURE(MapCubeWithImageDecal(cube, &decals));
  ASSERT_EQ(SetObjectDecals(&cube, &cube.ring, &decals), 0);
  ASSERT_NO_FATAL_FAILURE(RenderLumenField(4));
  ASSERT_NE(W().renderScene, nullptr);
  EXPECT_GE(W().renderScene->textureSpacesLast, 0);
  ExpectGolden("mapping");
}

// Two decals on the cube, as the Decals dialog's OK stores them: the image decal on
// every face, and a checker decal repeated without limit but chosen for the top and the
// front face only (FDCL holds the decals a face does not show), Full Z-Buffer.
TEST_F(RenderSceneTest, TwoDecalsOneOnChosenFacesRenderAsTheirGoldenImage) {
  OpenScene();
  ObjectRecord& cube = W().project.objects[1];
  DecalList decals{};
  ASSERT_NO_FATAL_FAILURE(MapCubeWithImageDecal(cube, &decals));
  decals.count = 2;
  DecalRecord& checker = decals.decals[1];
  InitDecalRecord(&checker);
  checker.origin[0] = -70, checker.origin[1] = 10, checker.origin[2] = 20;
  checker.rotation[0] = 0.6, checker.rotation[1] = 0.5;
  checker.uSize = checker.vSize = 10;
  checker.flags |= 0x20000 | 0x40000;  // no limit either way
  checker.style = 1;  // "Checker"
  ASSERT_EQ(SetObjectDecals(&cube, &cube.ring, &decals), 0);
  // Faces 1 (top) and 2 (front) show both decals, the others only the image.
  for (std::int32_t f = 0; f <= cube.lastFace; ++f)
    SetFaceAttributeLong(&cube, f, f == 1 || f == 2 ? 0 : 0x2, kTagFaceDecal);
  ASSERT_NO_FATAL_FAILURE(RenderLumenField(4));
  ExpectGolden("decals");
}

// Full Raytrace with an image background, a chrome sphere and a mirror in a
// cubic environment of six BMP faces, and the cone light's glow.
TEST_F(RenderSceneTest, TheReflectingSceneRendersAsItsGoldenImage) {
  OpenScene();
  ASSERT_NO_FATAL_FAILURE(ReflectingScene(1));
  ASSERT_NO_FATAL_FAILURE(RenderLumenField(6));
  ExpectGolden("environment");
  // The render leaves no environment behind.
  EXPECT_EQ(gEnvEvaluate, nullptr);
  EXPECT_EQ(gEnvLookup, nullptr);
  EXPECT_EQ(gReflectionBackgroundSwitch, 0);
}

// What the preparation gives the shading routines for each environment, and
// that the end of the render takes it back.
TEST_F(RenderSceneTest, ThePreparationSetsTheEnvironmentOfTheShadingRoutines) {
  OpenScene();
  ASSERT_NO_FATAL_FAILURE(ReflectingScene(1));
  W().renderSettings.lumenFieldType = 4;
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  struct Case {
    const char* name;
    std::int16_t mode;
    const char* kind;  // the environment layer; null keeps the face images
    EnvironmentLookupProc lookup;
    bool tiled;
    std::uint8_t reflectionsSeeIt;
  };
  const Case cases[] = {
      {"cubic images", 1, nullptr, nullptr, true, 1},
      {"cubic shader", 1, "graduated", CubeFaceLookup, false, 1},
      {"spherical shader", 3, "graduated", SphereLookup, false, 1},
      {"solid shader", 3, "clouds", PlaneLookup, false, 1},
      {"spherical image", 3, "image", SphereLookup, false, 1},
      {"rendered", 2, nullptr, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    W().renderSettings.reflectionMode = c.mode;
    if (c.kind) {
      SetLayer(&e->environment, kShaderEnvironment, c.kind);
      if (std::strcmp(c.kind, "image") == 0) PointAtImage(&e->environment, "", "bricks.bmp");
    }
    Rect area = W().drawingRect;
    ASSERT_EQ(PrepareRenderScene(kSlot, 1, &area, 1), 0);
    EXPECT_EQ(gEnvLookup, c.lookup);
    EXPECT_EQ(gReflectionBackgroundSwitch, c.reflectionsSeeIt);
    if (c.tiled) {
      EXPECT_EQ(gEnvEvaluate, &TiledCubeEnvironmentColour);
      EXPECT_EQ(gEnvFaceScales[4], 0.5f);
      EXPECT_EQ(gEnvFaceScales[0], 1.0f);
    } else if (c.reflectionsSeeIt) {
      EXPECT_NE(gEnvEvaluate, nullptr);
      EXPECT_NE(gEnvEvaluate, &TiledCubeEnvironmentColour);
      ASSERT_NE(gEnvironmentBackground, nullptr);
      EXPECT_EQ(gEnvParameters, gEnvironmentBackground->parameters);
    } else {
      EXPECT_EQ(gEnvEvaluate, nullptr);
    }
    RunKernelRender(kSlot, 1, 0, nullptr);
    EXPECT_EQ(gEnvEvaluate, nullptr);
    EXPECT_EQ(gReflectionBackgroundSwitch, 0);
    ExpectNothingReported();
  }
}

TEST_F(RenderSceneTest, AnUnchangedSceneRendersAgainConvertingNothing) {
  OpenScene();
  W().renderSettings.lumenFieldType = 4;
  ASSERT_EQ(Render(true), 0);
  EXPECT_EQ(gLastPreparation.objectsConverted, 5);
  EXPECT_EQ(gLastPreparation.shadowMapsComputed, 1);
  // The second render converts no object and computes no shadow map.
  ASSERT_EQ(Render(true), 0);
  EXPECT_EQ(gLastPreparation.objectsConverted, 0);
  EXPECT_EQ(gLastPreparation.shadowMapsComputed, 0);
  // A face's colour only re-attaches states.
  ObjectRecord& cube = W().project.objects[1];
  SetFaceAttributeShort(&cube, 1, 2, kTagColor);
  MarkObjectChanged(&cube.changeWord, 4, static_cast<std::int16_t>(0xFF00));
  ASSERT_EQ(Render(true), 0);
  EXPECT_EQ(gLastPreparation.objectsConverted, 0);
  EXPECT_EQ(gLastPreparation.statesReattached, 1);
  // Without a glow the scene's bounds are kept for the next render, and measured
  // again once an object moves.
  LightAt(W().lights, 1)->flags &= ~kLightGlow;
  ASSERT_EQ(Render(true), 0);
  ASSERT_EQ(Render(true), 0);
  EXPECT_TRUE(W().renderScene->sceneBoundsValid);
  double before[6], after[6];
  LiGetSceneBounds(&before[0], &before[1], &before[2], &before[3], &before[4], &before[5]);
  for (std::int32_t p = 0; p <= cube.lastPoint; ++p) cube.points[p].z += 100;
  MarkObjectChanged(&cube.changeWord, 1, static_cast<std::int16_t>(0xFF00));
  ASSERT_EQ(Render(true), 0);
  EXPECT_EQ(gLastPreparation.objectsConverted, 1);
  LiGetSceneBounds(&after[0], &after[1], &after[2], &after[3], &after[4], &after[5]);
  EXPECT_LT(before[5], 100);
  EXPECT_NEAR(after[5], 140, 1e-3);
  // Decompose Non Planar Faces converts everything again.
  W().environment->flags ^= kEnvironmentDecompose;
  ASSERT_EQ(Render(true), 0);
  EXPECT_EQ(gLastPreparation.objectsConverted, 5);
  EXPECT_TRUE(CacheHoldsKernelObjects(kSlot));
  EXPECT_EQ(W().renderSettings.renderMode, kRenderModeLumenField);
}

TEST_F(RenderSceneTest, ShadowsWithoutACastingLightAskAndCancelStopsQuietly) {
  OpenScene();
  for (std::int16_t i = 0; i <= W().lights->lastIndex; ++i) LightAt(W().lights, i)->flags &= ~kLightShadows;
  W().renderSettings.lumenFieldType = 4;
  W().renderSettings.flags |= kRenderShadows;
  ScriptedAlertItems().push_back(2);
  Rect area = W().drawingRect;
  const std::int32_t result = PrepareRenderScene(kSlot, 1, &area, 1);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), kRenderStopped);
  // The finish skips the render, closes the driver and clears the latch; nothing is reported.
  FinishLumenFieldRender(kSlot, &area, kRenderStopped);
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);
  EXPECT_TRUE(RecordedErrors().empty());
  EXPECT_EQ(W().renderSettings.renderMode, kRenderModeLumenField);
}

TEST_F(RenderSceneTest, SettingsDefaultsAndTheShadedRenderType) {
  RenderSettings r;
  InitRenderSettings(&r);
  EXPECT_EQ(r.lumenFieldType, 4);
  EXPECT_EQ(KernelRenderMode(r.lumenFieldType), 4);
  EXPECT_EQ(r.maxRecursiveRays, 8);
  EXPECT_EQ(r.maxPolygonsPerVolume, 8);
  EXPECT_EQ(r.maxVolumeDepth, 8);
  EXPECT_FLOAT_EQ(r.antialiasThreshold, 0.1f);
  EXPECT_FLOAT_EQ(r.minRayContribution, 0.1f);
  EXPECT_EQ(r.depthEffect.component, kShaderForeground);
  EXPECT_EQ(r.depthEffect.kind, 1);
  // A depth of 20 reaches the kernel as 16 and stays 20 in the settings.
  W().renderSettings.renderMode = kRenderModeLumenField;
  W().renderSettings.maxVolumeDepth = 20;
  SetRenderOptions(kSlot, 0, 4);
  std::int32_t depth = 0;
  LiGetRenderOption(0, &depth);
  EXPECT_EQ(depth, 16);
  EXPECT_EQ(W().renderSettings.maxVolumeDepth, 20);
  SetRenderOptions(kSlot, 1, 4);

  struct Case {
    std::int32_t flags;
    std::int32_t smoothing;
    std::int16_t type;
    std::int16_t oversampling;
  };
  const std::int32_t phong = kSmoothShading | kSmoothPhong;
  for (const Case& c : {Case{0, 0, 0, 1}, Case{0, kSmoothShading, 1, 1}, Case{0, phong, 2, 1}, Case{0x8, phong, 3, 1},
                        Case{0x2, phong, 2, 2}, Case{0x2 | 0x8, phong, 4, 1}, Case{0x2 | 0x4, 0, 4, 1},
                        Case{0x2, 0, 0, 2}}) {
    W().shadedSettings.flags = c.flags;
    W().shadedSettings.smoothing.flags = c.smoothing;
    SetShadedRenderMode(kSlot, 0);
    EXPECT_EQ(W().renderSettings.shadedType, c.type) << c.flags << " " << c.smoothing;
    EXPECT_EQ(W().renderSettings.shadedOversampling, c.oversampling) << c.flags << " " << c.smoothing;
    EXPECT_EQ(W().renderSettings.renderMode, kRenderModeShaded);
  }
  SetShadedRenderMode(kSlot, 1);
  EXPECT_EQ(W().renderSettings.shadedOversampling, 1);

  // Older records: smoothing choice and the blocks' bits.
  RenderSettings old;
  ShadedRenderSettings shaded;
  InitRenderSettings(&old);
  InitShadedRenderSettings(&shaded);
  EXPECT_EQ(ConvertOldRenderSettings(0x3, 0x20 | 0x10 | 0x8 | 0x40, 0x1, 1.0, 0.2, 0.6, 3, 7, &old, &shaded), 1);
  EXPECT_TRUE(old.smoothing.flags & kSmoothShading);
  EXPECT_TRUE(old.smoothing.flags & kSmoothPhong);
  EXPECT_TRUE(old.smoothing.flags & 0x8);
  EXPECT_EQ(old.smoothing.minimumSides, 3);
  EXPECT_TRUE(old.flags & kRenderShadows);
  EXPECT_EQ(old.lumenFieldType, 4);
  EXPECT_EQ(shaded.flags & (kShadedAntialias | kShadedTransparent | kShadedShadows),
            kShadedAntialias | kShadedTransparent | kShadedShadows);
  EXPECT_FLOAT_EQ(shaded.transparency, 0.4f);
  EXPECT_EQ(ConvertOldRenderSettings(0, 0, 0, 1.0, 0, 0, 4, 4, nullptr, nullptr), 2);
  EXPECT_EQ(ConvertOldRenderSettings(0, 0x40, 0, 1.0, 0, 0, 4, 4, nullptr, &shaded), 0);
  EXPECT_TRUE(shaded.smoothing.flags & 0x4);
}

TEST_F(RenderSceneTest, FacesGivePolygonsWithTheirHolesJoinedAndSmoothedNormals) {
  const std::int32_t plate = Plate(0, 0, 50, 20);
  const std::int32_t cylinder = Cylinder(0, 0, 10, 30, 24);
  RenderGeometryWalk walk;
  walk.slot = kSlot;
  W().renderSettings.renderMode = kRenderModeShaded;
  ASSERT_EQ(BuildPaletteColorStates(kSlot, WindowRenderSceneCache(kSlot)), 0);
  // 4 outer points, the first again, 4 hole points, the hole's first, the outer first.
  ASSERT_EQ(AddFacePolygonsToKernel(&walk, plate, -1, &W().project.objects[plate], &W().project.objects[plate], false,
                                    nullptr),
            0);
  ASSERT_EQ(walk.primitives.size(), 1u);
  ASSERT_NE(walk.primitives[0], nullptr);
  EXPECT_EQ(walk.points.size(), 3u * 11);
  EXPECT_FLOAT_EQ(walk.points[3 * 4], walk.points[0]);
  EXPECT_FLOAT_EQ(walk.points[3 * 10 + 2], walk.points[2]);
  LiDeletePrimitive(walk.primitives[0]);
  // A broken ring gives no polygon and no read past it.
  ObjectRecord& o = W().project.objects[plate];
  o.segments[1].previous = -1;
  walk.primitives.clear();
  AddFacePolygonsToKernel(&walk, plate, -1, &o, &o, false, nullptr);
  ASSERT_EQ(walk.primitives.size(), 1u);
  EXPECT_EQ(walk.primitives[0], nullptr);

  // At 140 degrees the mantle shares its normals; the caps stay flat.
  std::int16_t smoothed = 0;
  const ObjectRecord& c = W().project.objects[cylinder];
  ASSERT_EQ(ComputeSmoothNormals(&walk, &c, &c, &smoothed), 0);
  EXPECT_EQ(smoothed, 1);
  for (std::int32_t s = 0; s < 4 * 24; ++s) EXPECT_GT(walk.cornerMap[s], c.lastFace) << s;
  for (std::int32_t s = 4 * 24; s <= c.lastSegment; ++s) EXPECT_EQ(walk.cornerMap[s], c.segments[s].outline) << s;
  // Two mantle corners on one vertical edge share one normal, level with the ground.
  const double* n = &walk.faceNormals[3 * walk.cornerMap[0]];
  EXPECT_NEAR(n[2], 0.0, 1e-9);
  EXPECT_NEAR(n[0] * n[0] + n[1] * n[1], 1.0, 1e-9);
}

TEST_F(RenderSceneTest, LightRecordsNamesEqualityAndTheKernelLights) {
  NamedList* list = W().lights;
  for (int i = 0; i < 3; ++i) AddLightRecord(list, nullptr);
  EXPECT_STREQ(LightAt(list, 2)->header.name, "Light 3");
  std::strcpy(LightAt(list, 0)->header.name, "Light 4");
  EXPECT_STREQ(LightAt(list, AddLightRecord(list, nullptr))->header.name, "Light 5");
  EXPECT_STREQ(LightAt(list, AddLightRecord(list, "Light 3"))->header.name, "Light 3 Copy");
  EXPECT_STREQ(LightAt(list, AddLightRecord(list, "Light 3"))->header.name, "Light 3 Copy 2");
  LightRecord a = *LightAt(list, 1), b = *LightAt(list, 2);
  b.flags |= kLightShadows;
  EXPECT_EQ(LightsEqual(&a, &b), 1);
  MarkLightDeleted(&b);
  EXPECT_EQ(LightsEqual(&a, &b), 0);
  EXPECT_FLOAT_EQ(a.radius, 120.0f);
  EXPECT_EQ(a.flags, kLightShining | kLightVisible);

  // Point and cone lights as the kernel gets them.
  W().renderSettings.renderMode = kRenderModeLumenField;
  gRenderWindowSlot = kSlot;
  struct Case {
    std::int16_t type;
    std::int16_t fallOff;
    float outer, inner;  // degrees
    float intensity;
    std::int32_t code;
    float cone, delta;
  };
  for (const Case& c : {Case{kPointLight, 1, 60, 45, 121, 4, 0, 0}, Case{kPointLight, 2, 60, 45, 14401, 5, 0, 0},
                        Case{kConeLight, 0, 60, 45, 1, 0, 60, 15}, Case{kConeLight, 0, 60, 20, 1, 0, 60, 20}}) {
    LightRecord l;
    InitLightRecord(&l);
    l.type = c.type;
    l.fallOff = c.fallOff;
    l.outerAngle = c.outer / 57.29577951308232f;
    l.innerAngle = c.inner / 57.29577951308232f;
    LiLight* light = nullptr;
    LiPrimitive* glow = nullptr;
    LiState* state = nullptr;
    UpdateKernelLight(&l, &light, &glow, &state, 0);
    ASSERT_NE(light, nullptr);
    const char* component = nullptr;
    int count = 0;
    const char** names = nullptr;
    int* types = nullptr;
    void** values = nullptr;
    LiGetLightParameterTable(light, &component, &count, &names, &types, &values);
    EXPECT_STREQ(component, c.type == kPointLight ? "point" : "spot");
    for (int i = 0; i < count; ++i) {
      const std::string name = names[i];
      const float value = *static_cast<float*>(values[i]);
      if (name == "intensity") {
        EXPECT_NEAR(value, c.intensity, 1e-2) << c.fallOff;
      } else if (name == "fall off") {
        EXPECT_EQ(*static_cast<std::int32_t*>(values[i]), c.code);
      } else if (c.type == kConeLight && name == "cone angle") {
        EXPECT_NEAR(value, c.cone, 1e-3);
      } else if (c.type == kConeLight && name == "cone delta angle") {
        EXPECT_NEAR(value, c.delta, 1e-3);
      }
    }
    EXPECT_NE(glow, nullptr);
    // The flare's fall-off exponent is an integer (the point light's negated).
    const char** flare = nullptr;
    LiGetTransparencyParameterTable(state, &component, &count, &flare, &types, &values);
    EXPECT_STREQ(component, c.type == kPointLight ? "radial flare" : "cone flare");
    bool falloff = false;
    for (int i = 0; i < count; ++i)
      if (std::strcmp(flare[i], "falloff") == 0) {
        falloff = true;
        EXPECT_EQ(*static_cast<std::int32_t*>(values[i]), c.type == kPointLight ? -2 : 2);
      }
    EXPECT_TRUE(falloff);
    LiDeleteLight(light);
    LiDeletePrimitive(glow);
    LiDeleteState(state);
  }
  // The shaded render makes every light distant.
  W().renderSettings.renderMode = kRenderModeShaded;
  LiLight* light = nullptr;
  LiPrimitive* glow = nullptr;
  LiState* state = nullptr;
  LightRecord cone;
  InitLightRecord(&cone);
  cone.type = kConeLight;
  UpdateKernelLight(&cone, &light, &glow, &state, 0);
  const char* component = nullptr;
  int count = 0;
  const char** names = nullptr;
  int* types = nullptr;
  void** values = nullptr;
  LiGetLightParameterTable(light, &component, &count, &names, &types, &values);
  EXPECT_STREQ(component, "distant");
  LiDeleteLight(light);
  gRenderWindowSlot = -1;

  // The sun stays only on a live distant light.
  LightListSettings settings{};
  settings.sunLight = 2;
  LightAt(list, 2)->type = kPointLight;
  ValidateSunLight(list, &settings);
  EXPECT_EQ(settings.sunLight, list->firstItem);
}

// Lights made after a render (the Light Parameters preview) ask the window they are
// for through its slot: the window records may have moved since.
TEST_F(RenderSceneTest, LightsMadeAfterARenderFollowTheWindowWhenTheRecordsMove) {
  OpenScene();
  W().renderSettings.lumenFieldType = 4;
  ASSERT_EQ(Render(true), 0);
  EXPECT_EQ(gRenderWindowSlot, -1);
  const WindowRecord* before = gWindowRecords;
  ASSERT_EQ(GrowWindowRecords(2), 0);
  ASSERT_NE(gWindowRecords, before);
  for (const std::int16_t mode : {kRenderModeLumenField, kRenderModeShaded}) {
    W().renderSettings.renderMode = mode;
    LightRecord cone;
    InitLightRecord(&cone);
    cone.type = kConeLight;
    LiLight* light = nullptr;
    LiPrimitive* glow = nullptr;
    LiState* state = nullptr;
    UpdateKernelLight(&cone, &light, &glow, &state, 1);
    const char* component = nullptr;
    int count = 0;
    const char** names = nullptr;
    int* types = nullptr;
    void** values = nullptr;
    LiGetLightParameterTable(light, &component, &count, &names, &types, &values);
    EXPECT_STREQ(component, mode == kRenderModeLumenField ? "spot" : "distant");
    LiDeleteLight(light);
    LiDeletePrimitive(glow);
    LiDeleteState(state);
  }
}

TEST_F(RenderSceneTest, StyleTexturesAreSharedFoundAndReplaced) {
  const std::string folder = std::string(KELVQ_TEST_DATA_DIR) + "/render";
  std::uint8_t a[kImageMapReferenceSize], b[kImageMapReferenceSize];
  ShaderLayer layer{};
  SetLayer(&layer, 0, "wrapped image");
  PointAtImage(&layer, folder, "bricks.bmp");
  {
    // As a style keeps it once its image was read: the whole 64 x 64 image.
    ImageMapReference whole;
    ReadImageMapReference(layer.parameters, &whole);
    whole.width = whole.height = 64;
    whole.crop[2] = whole.crop[3] = 64;
    WriteImageMapReference(whole, layer.parameters);
  }
  std::memcpy(a, layer.parameters, sizeof a);
  std::memcpy(b, layer.parameters, sizeof b);
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(GetStyleTexture(a, &first, kMapImage, 0, 0, 0, 3, 1), 0);
  ASSERT_EQ(GetStyleTexture(b, &second, kMapImage, 0, 0, 0, 3, 1), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(gTextureCacheLast, 0);
  // Another crop makes another entry.
  ImageMapReference r;
  ReadImageMapReference(b, &r);
  EXPECT_EQ(r.width, 64);
  r.crop[0] = r.crop[1] = 0, r.crop[2] = r.crop[3] = 32;
  WriteImageMapReference(r, b);
  ASSERT_EQ(GetStyleTexture(b, &second, kMapImage, 0, 0, 0, 3, 1), 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(gTextureCacheLast, 1);
  // A crop under 24 pixels becomes the whole image.
  ReadImageMapReference(b, &r);
  r.crop[2] = r.crop[3] = 20;
  r.date = 1;
  WriteImageMapReference(r, b);
  ASSERT_EQ(GetStyleTexture(b, &second, kMapImage, 0, 0, 0, 3, 1), 0);
  ReadImageMapReference(b, &r);
  EXPECT_EQ(r.crop[2], 64);
  EXPECT_EQ(r.crop[3], 64);

  // An unreadable file gives the placeholder, a missing one is asked for only when not quiet.
  std::uint8_t* pixels = nullptr;
  std::int32_t width = 0, height = 0;
  ASSERT_EQ(MakePlaceholderImage(&pixels, &width, &height, 3), 0);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[3], 255);
  EXPECT_EQ(pixels[(31 * 32 + 0) * 3], 0);
  std::free(pixels);
  std::uint8_t missing[kImageMapReferenceSize];
  std::memcpy(missing, a, sizeof missing);
  ReadImageMapReference(missing, &r);
  SetFileRefName(&r.file, "nowhere.bmp");
  WriteImageMapReference(r, missing);
  EXPECT_NE(ResolveImageFile(missing, kMapImage | kMapQuiet), 0);
  // A changed extension is found in the second pass, under the new name.
  ReadImageMapReference(missing, &r);
  SetFileRefName(&r.file, "bricks.tga");
  r.type = kBmpFileType;
  WriteImageMapReference(r, missing);
  EXPECT_EQ(ResolveImageFile(missing, kMapImage | kMapQuiet), 0);
  ReadImageMapReference(missing, &r);
  char name[kFileRefBufferSize + 1] = {};
  GetFileRefName(&r.file, name);
  EXPECT_STREQ(name, "bricks.bmp");
}

// Texture images, damaged: the default image map (the program's own BMP) and a run-length
// TARGA read through quiet image references whose stored sizes and crops are damaged too.
// Each gives a block of its crop's size, from the image or the placeholder, never past it.
TEST_F(RenderSceneTest, MutatedTextureImagesGiveTheirCropOrThePlaceholder) {
  using Bytes = mutation::Bytes;
  const std::string folder = scratch_ + "/textures";
  std::filesystem::create_directories(folder);
  std::FILE* in = std::fopen((KELVQ_SOURCE_DIR + "/support/kelv\xC2\xB7Q logo.BMP").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  Bytes logo;
  for (int c; (c = std::fgetc(in)) != EOF;) logo.push_back(static_cast<std::uint8_t>(c));
  std::fclose(in);
  // 40 x 30, each row a run of 20 pixels and 20 raw ones, top row first.
  Bytes targa = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 30, 0, 24, 0x20};
  for (int y = 0; y < 30; ++y) {
    targa.insert(targa.end(), {0x93, static_cast<std::uint8_t>(y * 8), 90, 200, 0x13});
    for (int x = 0; x < 20; ++x) targa.insert(targa.end(), {static_cast<std::uint8_t>(x * 12), 40, 7});
  }
  mutation::Mutator mutate(77, 54);  // the BMP headers; a TARGA's is 18 bytes
  int images = 0, placeholders = 0;
  for (int round = 0; round < 240; ++round) {
    SCOPED_TRACE(round);
    const bool bmp = round % 2 == 0;
    const char* name = bmp ? "t.bmp" : "t.tga";
    const Bytes file = mutate(bmp ? logo : targa);
    std::FILE* out = std::fopen((folder + "/" + name).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    std::uint8_t reference[kImageMapReferenceSize] = {};
    PointReferenceAtBmp(reference, folder, name);
    ImageMapReference r;
    ReadImageMapReference(reference, &r);
    if (!bmp) r.type = kTargaFileType;
    // Stored sizes and crops: unknown, some, or any 16-bit values.
    const std::uint32_t pick = mutate.Next() % 3;
    for (std::int16_t* v : {&r.width, &r.height, &r.crop[0], &r.crop[1], &r.crop[2], &r.crop[3]})
      *v = static_cast<std::int16_t>(pick == 0 ? 0 : pick == 1 ? mutate.Next() % 150 : mutate.Next());
    WriteImageMapReference(r, reference);
    const std::int16_t kind = (round / 2) % 2 ? kMapBackgroundImage : kMapImage;
    EmptyTextureCache();
    std::int32_t handle = 0, width = 0, height = 0;
    ASSERT_EQ(GetStyleTextureHandle(reference, static_cast<std::int16_t>(kind | kMapQuiet), &handle, &width, &height), 0);
    ASSERT_TRUE(width > 0 && height > 0 && width <= 128 && height <= 128) << width << " x " << height;
    (width == 32 && height == 32 ? placeholders : images)++;
    if (kind == kMapBackgroundImage) {
      // The raw block holds its crop's pixels, every byte of them.
      void* pixels = nullptr;
      ASSERT_EQ(GetStyleTexture(reference, &pixels, static_cast<std::int16_t>(kind | kMapQuiet), 0, 0, 0, 3, 1), 0);
      ASSERT_NE(pixels, nullptr);
      std::uint64_t sum = 0;
      const auto* p = static_cast<const std::uint8_t*>(pixels);
      for (std::int64_t k = 0; k < std::int64_t{width} * height * 3; ++k) sum += p[k];
      EXPECT_GE(sum, 0u);
    }
  }
  EmptyTextureCache();
  RenderErrorLatch(kLatchClear, 0, 0);
  EXPECT_GT(images, 40);
  EXPECT_GT(placeholders, 40);
}

// Styles brought in from another project find their maps in that project's folder
// without asking; the styles before them and the files found nowhere stay as they were.
TEST_F(RenderSceneTest, ImportedStylesFindTheirImagesInTheSourceProjectsFolder) {
  std::filesystem::copy_file(std::string(KELVQ_TEST_DATA_DIR) + "/render/bricks.bmp", scratch_ + "/moved bricks.bmp");
  std::int16_t source = -1;
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(scratch_) + "\\").c_str(), &source), noErr);
  const std::string gone = scratch_ + "/gone";  // the folder the references still name
  NamedList* styles = W().surfaceStyles;
  const auto own = static_cast<std::int16_t>(styles->lastIndex + 1);
  AddStyle("Own");
  AddStyle("Found");
  AddStyle("Missing");
  SurfaceStyle* before = StyleAt(styles, own);
  SurfaceStyle* found = StyleAt(styles, static_cast<std::int16_t>(own + 1));
  SurfaceStyle* missing = StyleAt(styles, static_cast<std::int16_t>(own + 2));
  SetLayer(&before->colour, 0, "wrapped image");
  PointAtImage(&before->colour, gone, "moved bricks.bmp");
  SetLayer(&found->colour, 0, "wrapped image");
  SetLayer(&found->transparency, 2, "wrapped image");
  SetLayer(&found->displacement, 3, "wrapped bump map");
  for (ShaderLayer* layer : {&found->colour, &found->transparency, &found->displacement})
    PointAtImage(layer, gone, "moved bricks.bmp");
  SetLayer(&missing->colour, 0, "wrapped image");
  PointAtImage(&missing->colour, gone, "nowhere.bmp");
  std::uint8_t ownBefore[kImageMapReferenceSize], missingBefore[kImageMapReferenceSize];
  std::memcpy(ownBefore, before->colour.parameters, sizeof ownBefore);
  std::memcpy(missingBefore, missing->colour.parameters, sizeof missingBefore);

  RecordedAlerts().clear();
  gCurrentWindow = -1;
  ResolveProjectImageFiles(kSlot, source, static_cast<std::int16_t>(own + 1));
  EXPECT_EQ(gCurrentWindow, -1);
  EXPECT_TRUE(RecordedAlerts().empty());
  EXPECT_EQ(std::memcmp(before->colour.parameters, ownBefore, sizeof ownBefore), 0);
  EXPECT_EQ(std::memcmp(missing->colour.parameters, missingBefore, sizeof missingBefore), 0);
  for (ShaderLayer* layer : {&found->colour, &found->transparency, &found->displacement}) {
    ImageMapReference r;
    ReadImageMapReference(layer->parameters, &r);
    EXPECT_EQ(r.folder, source) << layer->component;
    EXPECT_NE(r.date, 0u) << layer->component;
    // The reference itself now leads to the file, with no folder standing in.
    std::uint8_t copy[kImageMapReferenceSize];
    std::memcpy(copy, layer->parameters, sizeof copy);
    EXPECT_EQ(ResolveImageFile(copy, kMapImage | kMapQuiet), 0) << layer->component;
  }
  gCurrentWindow = kSlot;
}

// An image reference of the given crop, named so that styles can share it.
void SetEstimateImage(std::uint8_t* stored, const char* name, std::int16_t width, std::int16_t height) {
  ImageMapReference r{};
  ReadImageMapReference(stored, &r);
  SetFileRefName(&r.file, name);
  r.folder = -1;
  r.type = 0x424D5020;
  r.date = 1;
  r.width = width, r.height = height;
  r.crop[0] = 0, r.crop[1] = 0, r.crop[2] = height, r.crop[3] = width;
  WriteImageMapReference(r, stored);
}

TEST_F(RenderSceneTest, TheMemoryEstimateCountsWhatTheRenderWillNewlyNeed) {
  WindowRecord& w = W();
  const std::int32_t cube = Cube(0, 0, 10);
  SurfaceStyle* s = AppendStyleRecord(w.surfaceStyles, "Estimated");
  ASSERT_NE(s, nullptr);
  const std::int16_t styleColour = static_cast<std::int16_t>(w.surfaceStyles->lastIndex + 1);
  Colour(cube, styleColour);
  w.renderSettings.renderMode = kRenderModeLumenField;
  w.renderSettings.lumenFieldType = 4;
  w.renderSettings.flags = 0;
  w.renderSettings.smoothing.flags = 0;
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  e->flags = 0;
  const std::int32_t base = 300072 + 250 * 6;
  EXPECT_EQ(EstimateRenderMemory(kSlot, 6, 24), base);
  const std::int16_t cacheLast = gTextureCacheLast;

  // A 100 x 40 image: 128 squared, four bytes a pixel; as a bump map one byte, times 1.33.
  InitShaderLayer(&s->colour, 0, 1, 0);
  SetEstimateImage(s->colour.parameters, "estimate.bmp", 100, 40);
  EXPECT_EQ(EstimateRenderMemory(kSlot, 6, 24), base + 65536);
  InitShaderLayer(&s->colour, 0, 0, 0);
  InitShaderLayer(&s->displacement, 3, 1, 0);
  SetEstimateImage(s->displacement.parameters, "estimate.bmp", 100, 40);
  EXPECT_EQ(EstimateRenderMemory(kSlot, 6, 24), base + 21790);
  EXPECT_EQ(gTextureCacheLast, cacheLast);  // the counting entries are gone again

  // Two styles sharing one image count it once.
  InitShaderLayer(&s->displacement, 3, 0, 0);
  InitShaderLayer(&s->colour, 0, 1, 0);
  SetEstimateImage(s->colour.parameters, "estimate.bmp", 100, 40);
  SurfaceStyle* second = AppendStyleRecord(w.surfaceStyles, "Sharing");
  ASSERT_NE(second, nullptr);
  s = reinterpret_cast<SurfaceStyle*>(NamedItemAt(w.surfaceStyles, static_cast<std::int16_t>(styleColour - 1)));
  second->colour = s->colour;
  const std::int32_t other = Cube(20, 0, 10);
  Colour(other, static_cast<std::int16_t>(w.surfaceStyles->lastIndex + 1));
  EXPECT_EQ(EstimateRenderMemory(kSlot, 12, 48), 300072 + 250 * 12 + 65536);

  // A shaded render counts no textures; smooth shading counts the extra polygons.
  w.renderSettings.renderMode = kRenderModeShaded;
  w.shadedSettings.smoothing.flags = kSmoothShading;
  EXPECT_EQ(EstimateRenderMemory(kSlot, 12, 48), 300072 + 250 * (12 + 12));
  w.shadedSettings.smoothing.flags = 0;
  w.renderSettings.renderMode = kRenderModeLumenField;

  // A cubic environment of 64 x 64 faces: 128 squared four times each, plus the one face image.
  InitShaderLayer(&s->colour, 0, 0, 0);
  InitShaderLayer(&second->colour, 0, 0, 0);
  w.renderSettings.flags = kRenderReflections;
  w.renderSettings.reflectionMode = 1;
  InitShaderLayer(&e->environment, 7, 3, 0);
  for (auto& face : e->cubeFaces) SetEstimateImage(face, "face.bmp", 64, 64);
  EXPECT_EQ(EstimateRenderMemory(kSlot, 12, 48), 300072 + 250 * 12 + 6 * 65536 + 12288);
  w.renderSettings.flags = 0;

  // Shadows: a map of each shining light with shadows that is not valid yet.
  w.renderSettings.flags = kRenderShadows;
  if (!w.lights) {
    ASSERT_EQ(NewLightList(&w.lights), 0);
  }
  ASSERT_GE(AddLightRecord(w.lights, "Estimate Light"), 0);
  for (std::int16_t i = 0; i <= w.lights->lastIndex; ++i) {
    LightRecord* l = LightAt(w.lights, i);
    l->flags |= kLightShining | kLightShadows;
    l->flags &= ~(kLightShadowValid | kLightShadowComputed | kLightHardShadows);
  }
  EXPECT_GT(EstimateRenderMemory(kSlot, 12, 48), 300072 + 250 * 12 + 4 * 128 * 128 - 1);
  // A factor a file or a field can hold, however large, counts the largest map; one that
  // is no number, the smallest.
  LightRecord* l = LightAt(w.lights, w.lights->lastIndex);
  l->mapResolution = 0.001f;
  const std::int32_t smallest = EstimateRenderMemory(kSlot, 12, 48);
  l->mapResolution = std::nanf("");
  EXPECT_EQ(EstimateRenderMemory(kSlot, 12, 48), smallest);
  l->mapResolution = 1e30f;
  EXPECT_EQ(EstimateRenderMemory(kSlot, 12, 48), 0x7FFFFFFF);
}

// A bump map the render has loaded is not counted again: the render keeps it in the
// texture cache under the style's own "Use Alpha Channel" bit, and the estimate looks
// for it there under the same bit.
TEST_F(RenderSceneTest, TheEstimateFindsTheBumpMapTheRenderLoaded) {
  std::filesystem::copy_file(std::string(KELVQ_TEST_DATA_DIR) + "/render/bricks.bmp", scratch_ + "/bumps.bmp");
  WindowRecord& w = W();
  const std::int32_t cube = Cube(0, 0, 10);
  SurfaceStyle* s = AppendStyleRecord(w.surfaceStyles, "Bumped");
  ASSERT_NE(s, nullptr);
  Colour(cube, static_cast<std::int16_t>(w.surfaceStyles->lastIndex + 1));
  w.renderSettings.renderMode = kRenderModeLumenField;
  w.renderSettings.lumenFieldType = 4;
  w.renderSettings.flags = 0;
  w.renderSettings.smoothing.flags = 0;
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  e->flags = 0;
  SetLayer(&s->displacement, 3, "wrapped bump map");
  PointAtImage(&s->displacement, scratch_, "bumps.bmp");
  ASSERT_EQ(BumpMapAlpha(*s), 0) << "the map's grey, not its alpha channel";
  const std::int32_t base = 300072 + 250 * 6;
  EXPECT_GT(EstimateRenderMemory(kSlot, 6, 24), base) << "not loaded yet";
  LiState* state = LiCreateState();
  ASSERT_NE(state, nullptr);
  ApplySurfaceStyleToState(s, state, 0, nullptr, nullptr, nullptr, nullptr);
  LiDeleteState(state);
  RenderErrorLatch(kLatchClear, 0, 0);
  EXPECT_EQ(EstimateRenderMemory(kSlot, 6, 24), base) << "loaded by the render";
  EmptyTextureCache();
}

TEST_F(RenderSceneTest, TheEstimateQuestionStopsTheRenderQuietly) {
  OpenScene();
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  e->flags |= kEnvironmentShowEstimate;
  SetAlertScript(true);
  RecordedAlerts().clear();
  ScriptedAlertItems().push_back(2);  // Cancel
  RecordedErrors().clear();
  Rect area = W().drawingRect;
  EXPECT_EQ(PrepareRenderScene(kSlot, 1, &area, 1), kRenderStopped);
  FinishLumenFieldRender(kSlot, &area, kRenderStopped);
  SetAlertScript(false);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 173);
  EXPECT_NE(RecordedAlerts()[0].texts[0].find("This rendering will require approximately"), std::string::npos);
  RecordedAlerts().clear();
  EXPECT_TRUE(RecordedErrors().empty());
}

std::int16_t WriteBoxLibrary(const char* library) { return boxlibrary::WriteBoxLibrary(kSlot, library); }
template <class Build>
std::int16_t WriteBoxLibrary(const char* library, Build build) {
  return boxlibrary::WriteBoxLibrary(kSlot, library, build);
}
std::int32_t AddShadedInstance(std::int16_t reference) { return boxlibrary::AddBoxInstance(kSlot, reference); }

TEST_F(RenderSceneTest, AnInstanceRendersItsDefinitionsObjectsPlacedByItsMatrix) {
  const std::int16_t reference = WriteBoxLibrary("Render.qlb");
  ASSERT_GE(reference, 0);
  std::int16_t missing = -1;
  ASSERT_EQ(FindOrAddSymbolReference(kSlot, "Gone.qlb", "Box", &missing), 0);
  W().renderSettings.renderMode = kRenderModeShaded;
  RenderSceneCache* scene = WindowRenderSceneCache(kSlot);
  ASSERT_EQ(BuildPaletteColorStates(kSlot, scene), 0);
  UpdateRenderPrimitiveCache(scene, -1, -1, 0, 0, nullptr, 0, 1);

  struct Case {
    ModelPoint scale;
    bool found;
    double x[4];  // the x of the last face's corners, in the order handed over
  };
  // The last face is the cube's x = 1 side {1, 5, 7, 3}; a mirror turns its order round.
  const Case cases[] = {
      {{2, 2, 2}, true, {12, 12, 12, 12}},
      {{-1, 1, 1}, true, {9, 9, 9, 9}},
      {{-1, -1, 1}, true, {9, 9, 9, 9}},
      {{1, 1, 1}, false, {}},
  };
  for (const Case& c : cases) {
    const std::int32_t i = AddShadedInstance(c.found ? reference : missing);
    ObjectRecord& o = W().project.objects[i];
    o.symbol->flags = 0;
    o.symbol->offset = {10, 0, 0};
    o.symbol->scale = c.scale;
    o.changeWord = 0x100;
    RenderGeometryWalk walk;
    walk.slot = kSlot;
    walk.rebuildAll = 1;
    ASSERT_EQ(AddInstanceToKernel(&walk, scene, &o, i), 0);
    EXPECT_EQ(walk.mirror, 0);
    EXPECT_EQ(walk.member, -1);
    std::int32_t cached = 0;
    for (std::int32_t k = 0; k <= scene->primitivesLast; ++k)
      if (scene->primitives[k].object == i) {
        ++cached;
        EXPECT_EQ(scene->primitives[k].member, 0);
        EXPECT_EQ(scene->primitives[k].slot, scene->primitives[k].face);
      }
    EXPECT_EQ(cached, c.found ? 6 : 0);
    if (!c.found) continue;
    ASSERT_EQ(walk.points.size(), 12u);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(walk.points[3 * k], c.x[k], 1e-6);
    const bool mirrored = (c.scale.x < 0) != (c.scale.y < 0);
    // The second corner handed over is the one along y, or along z when the order is turned round.
    const double y1 = walk.points[3 * 1 + 1], z1 = walk.points[3 * 1 + 2];
    if (mirrored) {
      EXPECT_NEAR(y1, 0, 1e-6);
      EXPECT_NEAR(z1, c.scale.z, 1e-6);
    } else {
      EXPECT_NEAR(y1, c.scale.y, 1e-6);
      EXPECT_NEAR(z1, 0, 1e-6);
    }
    // The definition's own cube is put back.
    SymbolDefinition* d = nullptr;
    ASSERT_EQ(GetInstanceDefinition(kSlot, o.symbol, 0, &d, 0), 0);
    const ObjectRecord& member = d->levels[0].objects[0];
    EXPECT_EQ(member.points[7].x, 1.0);
    EXPECT_EQ(member.points[7].z, 1.0);
    EXPECT_EQ(InstanceHasFacesWithHoles(kSlot, &o), 0);
  }
  // The render's counts take the members in (one object and six faces for each found instance).
  std::int32_t largestFace = 0, largestObject = 0, faces = 0, objects = 0, vertices = 0;
  ASSERT_EQ(CountRenderableObjects(kSlot, 1, 0, *W().project.lastObject + 1, &largestFace, &largestObject, &faces,
                                   &objects, &vertices),
            0);
  EXPECT_EQ(objects, 3);
  EXPECT_EQ(faces, 18);
  // Shown under the definition's layers, members on a hidden layer are not counted.
  LayerList* layers = W().layers;
  ASSERT_NE(layers, nullptr);
  const std::int16_t hidden = static_cast<std::int16_t>(layers->lastLayer + 1);
  ASSERT_EQ(GrowLayerList(layers, 1), 0);
  layers->lastLayer = hidden;
  layers->layers[hidden].flags = 0;
  SymbolDefinition* definition = nullptr;
  ASSERT_EQ(GetInstanceDefinition(kSlot, W().project.objects[*W().project.lastObject - 1].symbol, 0, &definition, 0), 0);
  SymbolLevel& level = definition->levels[0];
  std::int16_t layerMap[1] = {hidden};
  const std::int16_t memberLayer = level.objects[0].layer;
  ASSERT_EQ(memberLayer, 0);
  std::int16_t* const keptMap = std::exchange(level.layerMap, layerMap);
  const std::int16_t keptCount = std::exchange(level.layerCount, std::int16_t{1});
  for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
    if (W().project.objects[i].symbol) W().project.objects[i].symbol->flags |= kInstanceDefinitionLayers;
  largestFace = largestObject = faces = objects = vertices = 0;
  ASSERT_EQ(CountRenderableObjects(kSlot, 1, 0, *W().project.lastObject + 1, &largestFace, &largestObject, &faces,
                                   &objects, &vertices),
            0);
  EXPECT_EQ(objects, 0);
  EXPECT_EQ(faces, 0);
  level.layerMap = keptMap;
  level.layerCount = keptCount;
  CloseAllSymbolLibraries(kSlot, -1);

  // Member colours: the instance's own, else the definition colour's project colour, else as they stand.
  const std::int16_t map[3] = {7, 0, 9};
  RenderGeometryWalk colours;
  EXPECT_EQ(RenderColourOf(colours, 3), 3);
  colours.colourMap = map;
  colours.colourCount = 3;
  for (const auto& [in, out] : std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 7}, {2, 2}, {3, 9}, {4, 4}, {0, 0}})
    EXPECT_EQ(RenderColourOf(colours, in), out) << in;
  colours.colourOverride = 4;
  EXPECT_EQ(RenderColourOf(colours, 1), 5);
}

// Two-sided forcing in LumenField looks at the colours as rendered: a member's
// definition colour through its level's map, or the instance's own colour.
TEST_F(RenderSceneTest, SeeThroughStylesAreJudgedByTheRenderedColour) {
  NamedList* styles = W().surfaceStyles;
  const auto opaque = static_cast<std::int16_t>(styles->lastIndex + 2);  // colour numbers
  const auto glassy = static_cast<std::int16_t>(opaque + 1);
  AddStyle("Opaque");
  AddStyle("Glassy");
  SetLayer(&StyleAt(styles, static_cast<std::int16_t>(glassy - 1))->transparency, 2, "plain2");
  const std::int32_t cube = Cube(0, 0, 10);
  const std::int16_t toGlassy[1] = {glassy};
  std::vector<std::int16_t> map(static_cast<std::size_t>(glassy), 0);
  map[static_cast<std::size_t>(glassy - 1)] = opaque;  // the definition's glassy colour is the project's opaque one
  struct Case {
    const char* name;
    std::int16_t colour;
    bool walk;
    std::int16_t override;  // style index, -1 none
    const std::int16_t* map;
    std::int16_t mapCount;
    bool seeThrough;
  };
  const Case cases[] = {
      {"opaque, no walk", opaque, false, -1, nullptr, 0, false},
      {"glassy, no walk", glassy, false, -1, nullptr, 0, true},
      {"glassy, plain walk", glassy, true, -1, nullptr, 0, true},
      {"opaque, plain walk", opaque, true, -1, nullptr, 0, false},
      {"colour 1 mapped to glassy", 1, true, -1, toGlassy, 1, true},
      {"glassy mapped to opaque", glassy, true, -1, map.data(), glassy, false},
      {"opaque under a glassy instance", opaque, true, static_cast<std::int16_t>(glassy - 1), nullptr, 0, true},
      {"glassy under an opaque instance", glassy, true, static_cast<std::int16_t>(opaque - 1), map.data(), glassy,
       false},
  };
  for (const Case& c : cases) {
    Colour(cube, c.colour);
    RenderGeometryWalk walk;
    walk.slot = kSlot;
    walk.colourOverride = c.override;
    walk.colourMap = c.map;
    walk.colourCount = c.mapCount;
    EXPECT_EQ(UsesSeeThroughStyle(W(), &W().project.objects[cube], c.walk ? &walk : nullptr), c.seeThrough) << c.name;
  }
  // An opaque object under a decal of a see-through style.
  ObjectRecord& o = W().project.objects[cube];
  Colour(cube, opaque);
  DecalList decals{};
  decals.count = 2;
  InitDecalRecord(&decals.decals[0]);
  InitDecalRecord(&decals.decals[1]);
  decals.decals[0].style = static_cast<std::int16_t>(opaque - 1);
  decals.decals[1].style = static_cast<std::int16_t>(glassy - 1);
  ASSERT_EQ(SetObjectDecals(&o, &o.ring, &decals), 0);
  EXPECT_TRUE(UsesSeeThroughStyle(W(), &o));
  decals.count = 1;
  ASSERT_EQ(SetObjectDecals(&o, &o.ring, &decals), 0);
  EXPECT_FALSE(UsesSeeThroughStyle(W(), &o));
}

// A style that a symbol definition uses finds its image where the symbol library
// keeps it: in the library's textures folder (or one below it), or beside the library;
// other styles do not look there.
TEST_F(RenderSceneTest, ASymbolsStyleFindsItsImageInItsLibrarysFolders) {
  const std::int16_t reference = WriteBoxLibrary("Textured.qlb");
  ASSERT_GE(reference, 0);
  const char* name = GetIndCString(gSupportNameList, 18);
  ASSERT_TRUE(name && *name);
  const std::string textures = win32::HostPathSyntax(name);  // as the host names it
  const std::string bricks = std::string(KELVQ_TEST_DATA_DIR) + "/render/bricks.bmp";
  std::filesystem::create_directories(scratch_ + "/" + textures + "/Walls");
  std::filesystem::copy_file(bricks, scratch_ + "/" + textures + "/Walls/library bricks.bmp");
  std::filesystem::copy_file(bricks, scratch_ + "/beside bricks.bmp");
  std::int16_t beside = -1, walls = -1;
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(scratch_) + "\\").c_str(), &beside), noErr);
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(scratch_ + "/" + textures + "/Walls") + "\\").c_str(), &walls),
            noErr);

  NamedList* styles = W().surfaceStyles;
  const auto used = static_cast<std::int16_t>(styles->lastIndex + 1);
  AddStyle("Used by the symbol");
  AddStyle("Not used");
  // The instance's level loaded, its one definition colour standing for the first style.
  const std::int32_t i = AddShadedInstance(reference);
  SymbolDefinition* d = nullptr;
  ASSERT_EQ(GetInstanceDefinition(kSlot, W().project.objects[i].symbol, 1, &d, 0), 0);
  SymbolLevel& level = d->levels[0];
  if (level.colorCount == 0) {  // the box was written without colours: give it one
    level.colors = reinterpret_cast<SymbolColor*>(NewPtrClear(sizeof(SymbolColor)));
    level.colorMap = reinterpret_cast<std::int16_t*>(NewPtrClear(sizeof(std::int16_t)));
    level.styleMap = reinterpret_cast<std::int16_t*>(NewPtrClear(sizeof(std::int16_t)));
    level.colorCount = 1;
  }
  ASSERT_NE(level.colorMap, nullptr);
  for (std::int16_t k = 0; k < level.colorCount; ++k) level.colorMap[k] = static_cast<std::int16_t>(used + 1);
  SurfaceStyle* symbolStyle = StyleAt(styles, used);
  SurfaceStyle* otherStyle = StyleAt(styles, static_cast<std::int16_t>(used + 1));
  EXPECT_TRUE(IsStyleUsedBySymbolDefinition(symbolStyle));
  EXPECT_FALSE(IsStyleUsedBySymbolDefinition(otherStyle));
  SurfaceStyle copy = *symbolStyle;  // the same image, but in no window's list
  EXPECT_FALSE(IsStyleUsedBySymbolDefinition(&copy));

  const std::string gone = scratch_ + "/gone";
  struct Case {
    const char* file;
    std::int16_t folder;
  };
  for (const Case& c : {Case{"library bricks.bmp", walls}, Case{"beside bricks.bmp", beside}}) {
    SetLayer(&symbolStyle->colour, 0, "wrapped image");
    PointAtImage(&symbolStyle->colour, gone, c.file);
    SetLayer(&otherStyle->colour, 0, "wrapped image");
    PointAtImage(&otherStyle->colour, gone, c.file);
    // Only a style used by a symbol looks in the libraries.
    std::uint8_t quiet[kImageMapReferenceSize];
    std::memcpy(quiet, otherStyle->colour.parameters, sizeof quiet);
    gStyleUsedBySymbol = 0;
    EXPECT_NE(ResolveImageFile(quiet, kMapImage | kMapQuiet), 0) << c.file;
    gStyleUsedBySymbol = 1;
    ASSERT_EQ(ResolveImageFile(quiet, kMapImage | kMapQuiet), 0) << c.file;
    gStyleUsedBySymbol = 0;

    // Applying the symbol's style finds its image there without asking, and ends with the flag down.
    RecordedAlerts().clear();
    SetAlertScript(true);
    ScriptedAlertItems().push_back(2);  // should it ask after all: Cancel
    LiState* state = LiCreateState();
    ASSERT_NE(state, nullptr);
    ApplySurfaceStyleToState(symbolStyle, state, 0, nullptr, nullptr, nullptr, nullptr);
    LiDeleteState(state);
    SetAlertScript(false);
    ScriptedAlertItems().clear();
    RenderErrorLatch(kLatchClear, 0, 0);
    EXPECT_TRUE(RecordedAlerts().empty()) << c.file;
    EXPECT_EQ(gStyleUsedBySymbol, 0);
    ImageMapReference r;
    ReadImageMapReference(symbolStyle->colour.parameters, &r);
    EXPECT_EQ(r.folder, c.folder) << c.file;
    EXPECT_NE(r.date, 0u) << c.file;
    EmptyTextureCache();
  }

  // A closed library is not searched.
  SetLayer(&otherStyle->colour, 0, "wrapped image");
  PointAtImage(&otherStyle->colour, gone, "library bricks.bmp");
  CloseAllSymbolLibraries(kSlot, -1);
  gStyleUsedBySymbol = 1;
  EXPECT_NE(ResolveImageFile(otherStyle->colour.parameters, kMapImage | kMapQuiet), 0);
  gStyleUsedBySymbol = 0;
}

TEST_F(RenderSceneTest, AnInstanceWhoseDefinitionHasAHoleRendersItsDecomposedCopies) {
  const std::int16_t reference = WriteBoxLibrary("Holes.qlb", [] {
    const std::int32_t i = fixturehelp::NewObject(kScratchProjectSlot, 1, 2, 8, 8);
    ObjectRecord& o = gWindowRecords[kScratchProjectSlot].project.objects[i];
    AddPoint(o, 0, 0, 0), AddPoint(o, 0, 4, 0), AddPoint(o, 4, 4, 0), AddPoint(o, 4, 0, 0);
    AddPoint(o, 1, 1, 0), AddPoint(o, 3, 1, 0), AddPoint(o, 3, 3, 0), AddPoint(o, 1, 3, 0);
    AddOutline(o, {0, 1, 2, 3});
    AddOutline(o, {4, 5, 6, 7}, 0);
    MateSegments(o);
  });
  ASSERT_GE(reference, 0);
  W().renderSettings.renderMode = kRenderModeShaded;
  RenderSceneCache* scene = WindowRenderSceneCache(kSlot);
  ASSERT_EQ(BuildPaletteColorStates(kSlot, scene), 0);
  UpdateRenderPrimitiveCache(scene, -1, -1, 0, 0, nullptr, 0, 1);
  const std::int32_t i = AddShadedInstance(reference);
  ObjectRecord& o = W().project.objects[i];
  o.symbol->offset = {0, 0, 5};
  EXPECT_EQ(InstanceHasFacesWithHoles(kSlot, &o), 1);
  RenderGeometryWalk walk;
  walk.slot = kSlot;
  walk.rebuildAll = 1;
  ASSERT_EQ(AddInstanceToKernel(&walk, scene, &o, i), 0);
  // The square ring as triangles, every one lifted by the instance.
  std::int32_t cached = 0;
  for (std::int32_t k = 0; k <= scene->primitivesLast; ++k) cached += scene->primitives[k].object == i;
  EXPECT_GE(cached, 8);
  ASSERT_EQ(walk.points.size(), 9u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(walk.points[3 * k + 2], 5, 1e-6);
  CloseAllSymbolLibraries(kSlot, -1);
}

// How many pixels of two renders differ.
std::size_t PixelsThatDiffer(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::size_t n = 0;
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) n += a[k] != b[k];
  return n;
}

// The space the render built for the whole object's own mapping (no group, face or
// member), null when none.
LiTextureSpace* ObjectMappedSpace(std::int32_t object) {
  const RenderSceneCache* c = gWindowRecords[kSlot].renderScene;
  for (std::int32_t k = 0; c && c->textureSpaces && k <= c->textureSpacesLast; ++k) {
    const TextureSpaceEntry& e = c->textureSpaces[k];
    if (e.object == object && e.face == -1 && e.instanceKey == -1) return e.space;
  }
  return nullptr;
}

// The cached primitives of an object, each with the texture space it renders with.
std::vector<const LiPrimitive*> CachedPrimitives(std::int32_t object) {
  std::vector<const LiPrimitive*> made;
  const RenderSceneCache* c = gWindowRecords[kSlot].renderScene;
  for (std::int32_t k = 0; c && k <= c->primitivesLast; ++k)
    if (c->primitives[k].object == object && c->primitives[k].primitive) made.push_back(c->primitives[k].primitive);
  return made;
}

// An instance shown in its own colour, the image style, is mapped by its own
// texture mapping: LumenField renders every member with the instance's mapped space,
// and another mapping of the instance gives another picture.
TEST_F(RenderSceneTest, AnInstanceInItsOwnColourRendersWithItsOwnMapping) {
  OpenScene();
  const std::int16_t reference = WriteBoxLibrary("Mapped.qlb");
  ASSERT_GE(reference, 0);
  const std::int32_t i = AddShadedInstance(reference);
  ObjectRecord& o = W().project.objects[i];
  o.symbol->flags = 0;  // the instance's colour
  o.symbol->offset = {-80, 0, 40};
  o.symbol->scale = {20, 20, 20};
  fixturehelp::SetColor(o, 3);  // "Image"
  auto render = [&](double size, double turn) {
    TextureMapping m;
    InitTextureMapping(&m);
    m.kind = kMappingFlat;
    m.uSize = m.vSize = size;
    m.rotation[0] = kPi / 2;
    m.rotation[1] = turn;
    EXPECT_EQ(SetTextureMapping(&o, &o.ring, &m, 0), 0);
    MarkObjectChanged(&o.changeWord, 1, static_cast<std::int16_t>(0xFF00));
    RenderLumenField(4);
    return WindowPixels();
  };
  const std::vector<std::uint32_t> wide = render(12, 0.3);
  LiTextureSpace* mapped = ObjectMappedSpace(i);
  ASSERT_NE(mapped, nullptr);
  const std::vector<const LiPrimitive*> members = CachedPrimitives(i);
  ASSERT_EQ(members.size(), 6u);
  for (const LiPrimitive* p : members) EXPECT_EQ(p->textureSpace, mapped);
  // A change of its attributes alone gives the members their states again, and
  // the instance's mapping with them.
  MarkObjectChanged(&o.changeWord, 4, static_cast<std::int16_t>(0xFF00));
  RenderLumenField(4);
  EXPECT_EQ(gLastPreparation.statesReattached, 1);
  EXPECT_EQ(PixelsThatDiffer(wide, WindowPixels()), 0u);
  for (const LiPrimitive* p : CachedPrimitives(i)) EXPECT_EQ(p->textureSpace, mapped);
  const std::vector<std::uint32_t> fine = render(2, 1.1);
  EXPECT_GT(PixelsThatDiffer(wide, fine), 200u);
  CloseAllSymbolLibraries(kSlot, -1);
}

// A uniform controlled mesh rendered as one curved surface takes its parametric
// mapping, spread over its knot ranges: a finer mapping gives another picture.
TEST_F(RenderSceneTest, ACurvedMeshRendersWithItsParametricMapping) {
  OpenScene();
  const std::int32_t i = NewObject(1, 1, 4, 4);
  ObjectRecord& o = W().project.objects[i];
  AddPoint(o, -40, -110, 2), AddPoint(o, -40, -70, 2), AddPoint(o, 20, -70, 2), AddPoint(o, 20, -110, 2);
  AddOutline(o, {0, 1, 2, 3});
  MateSegments(o);
  ASSERT_EQ(GrowControlRecords(&o, 3), 0);
  for (std::int32_t row = 0; row < 3; ++row) {
    ControlRecord& r = o.controls[row];
    ASSERT_EQ(GrowControlPoints(&r, 4), 0);
    r.curveType = 2;
    r.degree = 3;
    for (int k = 0; k < 4; ++k)
      r.controlPoints[++r.lastControlPoint] = ModelPoint{-40.0 + 20 * k, -110.0 + 20 * row, (row + k) % 2 ? 8.0 : 2.0};
  }
  o.lastControl = 2;
  ASSERT_EQ(NewControlParameters(&o), 0);
  o.controlParameters->curveOption2 = 2;
  o.controlParameters->curveOption3 = 3;
  o.controlParameters->packedMeshOptions = 0;
  ASSERT_TRUE(IsUniformControlledMesh(&o));
  fixturehelp::SetColor(o, 3);  // "Image"
  auto render = [&](double size) {
    TextureMapping m;
    InitTextureMapping(&m);
    m.kind = kMappingParametric;
    m.origin[0] = m.origin[1] = 0;
    m.uSize = m.vSize = size;
    m.flags = 0;
    EXPECT_EQ(SetTextureMapping(&o, &o.ring, &m, 0), 0);
    MarkObjectChanged(&o.changeWord, 1, static_cast<std::int16_t>(0xFF00));
    RenderLumenField(4);
    return WindowPixels();
  };
  const std::vector<std::uint32_t> whole = render(1);
  LiTextureSpace* mapped = ObjectMappedSpace(i);
  ASSERT_NE(mapped, nullptr);
  const std::vector<const LiPrimitive*> made = CachedPrimitives(i);
  ASSERT_EQ(made.size(), 1u) << "one curved surface";
  EXPECT_EQ(made[0]->textureSpace, mapped);
  const std::vector<std::uint32_t> tiled = render(0.25);
  EXPECT_GT(PixelsThatDiffer(whole, tiled), 200u);
}

// A ball made as a controlled mesh is rendered as one curved surface; a red decal laid
// flat on its top shows in every LumenField renderer that draws textures (Preview and
// Full Z-Buffer, Preview and Full Raytrace), as the Decals dialog's preview shows it.
// Flat, Gouraud and Phong draw each style in its one colour, decals and images alike.
TEST_F(RenderSceneTest, ADecalOnABallRenderedAsOneCurvedSurfaceShowsInEveryRenderer) {
  OpenScene();
  const std::int32_t i = NewObject(1, 1, 4, 4);
  ObjectRecord& o = W().project.objects[i];
  const double cx = -10, cy = -90, cz = 35, radius = 30;
  AddPoint(o, cx - radius, cy - radius, cz), AddPoint(o, cx - radius, cy + radius, cz),
      AddPoint(o, cx + radius, cy + radius, cz), AddPoint(o, cx + radius, cy - radius, cz);
  AddOutline(o, {0, 1, 2, 3});
  MateSegments(o);
  // Rows of latitude from pole to pole, each a ring of points around the axis.
  constexpr int kRows = 7, kAround = 9;
  ASSERT_EQ(GrowControlRecords(&o, kRows), 0);
  for (std::int32_t row = 0; row < kRows; ++row) {
    ControlRecord& r = o.controls[row];
    ASSERT_EQ(GrowControlPoints(&r, kAround), 0);
    r.curveType = 2;
    r.degree = 3;
    const double phi = -kPi / 2 + kPi * (row + 0.5) / kRows;
    for (int k = 0; k < kAround; ++k) {
      const double a = 2 * kPi * k / (kAround - 1);
      r.controlPoints[++r.lastControlPoint] = ModelPoint{cx + radius * std::cos(phi) * std::cos(a),
                                                         cy + radius * std::cos(phi) * std::sin(a),
                                                         cz + radius * std::sin(phi)};
    }
  }
  o.lastControl = kRows - 1;
  ASSERT_EQ(NewControlParameters(&o), 0);
  o.controlParameters->curveOption2 = 2;
  o.controlParameters->curveOption3 = 3;
  o.controlParameters->packedMeshOptions = 0;
  fixturehelp::SetColor(o, 1);  // "Plain"
  TextureMapping m;
  InitTextureMapping(&m);
  m.kind = kMappingFlat;
  m.uSize = m.vSize = 12;
  ASSERT_EQ(SetTextureMapping(&o, &o.ring, &m, 0), 0);
  ASSERT_TRUE(IsUniformControlledMesh(&o));
  DecalList decals{};
  decals.count = 1;
  DecalRecord& d = decals.decals[0];
  InitDecalRecord(&d);
  d.kind = kMappingFlat;
  d.origin[0] = cx, d.origin[1] = cy, d.origin[2] = cz + radius;
  d.uSize = d.vSize = 30;
  d.style = 4;  // "Red"
  auto render = [&](std::int16_t type, bool decal) {
    EXPECT_EQ(SetObjectDecals(&o, &o.ring, decal ? &decals : nullptr), 0);
    MarkObjectChanged(&o.changeWord, 1, static_cast<std::int16_t>(0xFF00));
    RenderLumenField(type);
    return WindowPixels();
  };
  auto red = [](std::uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r > 90 && r > 2 * g && r > 2 * b;
  };
  for (std::int16_t type = 3; type <= 6; ++type) {
    SCOPED_TRACE("LumenField type " + std::to_string(type));
    const std::vector<std::uint32_t> plain = render(type, false);
    const std::vector<std::uint32_t> marked = render(type, true);
    ASSERT_EQ(CachedPrimitives(i).size(), 1u) << "one curved surface";
    std::size_t turnedRed = 0;
    for (std::size_t k = 0; k < plain.size(); ++k) turnedRed += !red(plain[k]) && red(marked[k]);
    EXPECT_GT(turnedRed, 100u) << "the decal shows";
  }
}

}  // namespace

namespace {

// A render takes an instance's members in the colours they were converted in:
// the definition's colours (through the level's map) when the instance keeps
// them, else the instance's own; a member that casts no shadow is left out of
// the shadow casters.
TEST_F(RenderSceneTest, InstanceMembersKeepTheirColoursAndShadowFlagsThroughARender) {
  const std::int16_t reference = WriteBoxLibrary("Colours.qlb");
  ASSERT_GE(reference, 0);
  Colour(Floor(), 1);
  const std::int32_t i = AddShadedInstance(reference);
  ObjectRecord& o = W().project.objects[i];
  o.symbol->offset = {0, 0, 10};
  o.symbol->scale = {20, 20, 20};
  fixturehelp::SetColor(o, 2);
  ASSERT_EQ(GetObjectAttributeShort(&o, kTagColor), 2);
  SymbolDefinition* d = nullptr;
  ASSERT_EQ(GetInstanceDefinition(kSlot, o.symbol, 1, &d, 0), 0);
  SymbolLevel& level = d->levels[0];
  ASSERT_GE(level.colorCount, 1);
  SetObjectAttributeShort(&level.objects[0], 1, kTagColor);
  level.colorMap[0] = 3;  // the definition's colour 1 is the project's colour 3
  W().shadedSettings.flags = kShadedShadows;
  const std::int16_t count = W().colorTable->colorMode == 240 ? W().colorTable->colorCount : W().colorTable->colorMode;
  auto render = [&](bool definitionColours, bool memberCastsNoShadow) {
    o.symbol->flags = (o.symbol->flags & ~kInstanceColorMask) | (definitionColours ? 0x100 : 0);
    SetObjectAttributeShort(&level.objects[0], memberCastsNoShadow ? 0x4 : 0, kTagObjectFlags);
    MarkObjectChanged(&o.changeWord, 1, static_cast<std::int16_t>(0xFF00));
    EXPECT_EQ(Render(false), 0);
  };
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "definition colours" : "instance colour");
    render(keep, false);
    const RenderSceneCache* c = W().renderScene;
    ASSERT_NE(c, nullptr);
    ASSERT_GT(c->paletteStatesLast, count);
    std::int32_t members = 0;
    for (std::int32_t k = 0; k <= c->primitivesLast; ++k) {
      const RenderCacheEntry& e = c->primitives[k];
      if (e.object != i || !e.primitive) continue;
      ++members;
      EXPECT_EQ(e.primitive->state, c->paletteStates[keep ? 2 : 1]) << "face " << e.face;
    }
    EXPECT_EQ(members, 6);
    EXPECT_EQ(gShadowCasterCount, 7);
  }
  render(true, true);
  EXPECT_EQ(gShadowCasterCount, 1) << "the floor alone";
  CloseAllSymbolLibraries(kSlot, -1);
}

}  // namespace

namespace {

// Faces decomposed for the render (all of them with Decompose Non Planar Faces, else
// those with holes) reach the kernel as pieces of a triangulated copy: each piece
// takes the colour and the cache record of the face it came from.
TEST_F(RenderSceneTest, PiecesOfDecomposedFacesKeepTheirFacesColour) {
  const std::int32_t plate = NewObject(2, 3, 12, 12);
  ObjectRecord& o = W().project.objects[plate];
  AddPoint(o, 0, 0, 0), AddPoint(o, 0, 40, 0), AddPoint(o, 40, 40, 0), AddPoint(o, 40, 0, 0);
  AddPoint(o, 10, 10, 0), AddPoint(o, 30, 10, 0), AddPoint(o, 30, 30, 0), AddPoint(o, 10, 30, 0);
  AddPoint(o, 50, 0, 0), AddPoint(o, 50, 40, 0), AddPoint(o, 90, 40, 0), AddPoint(o, 90, 0, 0);
  AddOutline(o, {8, 9, 10, 11});
  AddOutline(o, {0, 1, 2, 3});
  AddOutline(o, {4, 5, 6, 7}, 1);
  MateSegments(o);
  // Two bent quadrilaterals: each divides in two.
  const std::int32_t bent = NewObject(2, 2, 8, 8);
  ObjectRecord& b = W().project.objects[bent];
  for (const double x : {-60.0, -30.0}) {
    const std::int32_t p = AddPoint(b, x, 0, 0);
    AddPoint(b, x, 20, 0), AddPoint(b, x + 20, 20, 8), AddPoint(b, x + 20, 0, 0);
    AddOutline(b, {p, p + 1, p + 2, p + 3});
  }
  MateSegments(b);
  for (const std::int32_t i : {plate, bent}) {
    Colour(i, 2);
    SetFaceAttributeShort(&W().project.objects[i], 1, 3, kTagColor);
  }
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "every face" : "faces with holes");
    W().shadedSettings.flags = all ? kShadedDecompose : 0;
    for (const std::int32_t i : {plate, bent})
      MarkObjectChanged(&W().project.objects[i].changeWord, 1, static_cast<std::int16_t>(0xFF00));
    ASSERT_EQ(Render(false), 0);
    ExpectNothingReported();
    const RenderSceneCache* c = W().renderScene;
    ASSERT_NE(c, nullptr);
    std::int32_t pieces[3] = {0, 0, 0};  // of the bent faces; [2] the plate's face with the hole
    for (std::int32_t k = 0; k <= c->primitivesLast; ++k) {
      const RenderCacheEntry& e = c->primitives[k];
      if ((e.object != plate && e.object != bent) || !e.primitive) continue;
      ASSERT_TRUE(e.face == 0 || e.face == 1) << e.face;
      EXPECT_EQ(e.primitive->state, c->paletteStates[e.face == 1 ? 2 : 1]) << "object " << e.object << " face " << e.face;
      if (e.object == bent) ++pieces[e.face];
      if (e.object == plate && e.face == 1) ++pieces[2];
    }
    EXPECT_EQ(pieces[0], all ? 2 : 1);
    EXPECT_EQ(pieces[1], all ? 2 : 1);
    EXPECT_GE(pieces[2], 1);
  }
}

}  // namespace

namespace {

// What the kernel renders when it makes an environment map.
std::vector<LiPrimitive*> gMapPrimitives;
int (*gChainedMessage)(int, int, const char*) = nullptr;
int CaptureMapPrimitives(int type, int severity, const char* text) {
  if (text && std::strcmp(text, "Computing cube environment map") == 0) {
    int count = 0;
    LiPrimitive** list = nullptr;
    LiGetRenderPrimitives(&count, &list);
    gMapPrimitives.assign(list, list + count);
  }
  return gChainedMessage ? gChainedMessage(type, severity, text) : 0;
}

// A rendered environment is made at the centre of the faces that reflect it, from
// the scene without them.
TEST_F(RenderSceneTest, TheRenderedEnvironmentSeesTheSceneWithoutItsReflectors) {
  OpenScene();
  ASSERT_NO_FATAL_FAILURE(ReflectingScene(2));
  W().renderSettings.lumenFieldType = 4;
  std::int32_t count = 0;
  std::int16_t changed = 0;
  double centre[3] = {0, 0, 0};
  FindEnvironmentReflectors(kSlot, &count, nullptr, &changed);
  EXPECT_EQ(count, 1) << "without a sum the first face ends the walk";
  EXPECT_EQ(changed, 1) << "the scene is new";
  FindEnvironmentReflectors(kSlot, &count, centre, &changed);
  const ObjectRecord& sphere = W().project.objects[4];
  EXPECT_EQ(count, sphere.lastFace + 1);
  const double expected[3] = {30, -50, 25};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(centre[i] / count, expected[i], 1.0) << i;

  LiHooks hooks = *LiGetHooks();
  gChainedMessage = hooks.ReportRenderMessage;
  hooks.ReportRenderMessage = CaptureMapPrimitives;
  LiInstallHooks(&hooks);
  gMapPrimitives.clear();
  Rect area = W().drawingRect;
  const std::int32_t prepared = PrepareRenderScene(kSlot, 1, &area, 1);
  hooks.ReportRenderMessage = gChainedMessage;
  LiInstallHooks(&hooks);
  ASSERT_EQ(prepared, 0);
  RunKernelRender(kSlot, 1, 0, nullptr);
  const RenderSceneCache* c = W().renderScene;
  std::int32_t others = 0;
  ASSERT_FALSE(gMapPrimitives.empty());
  for (std::int32_t k = 0; k <= c->primitivesLast; ++k) {
    const RenderCacheEntry& e = c->primitives[k];
    if (!e.primitive) continue;
    const bool seen = std::find(gMapPrimitives.begin(), gMapPrimitives.end(), e.primitive) != gMapPrimitives.end();
    EXPECT_EQ(seen, e.object != 4) << "object " << e.object << " face " << e.face;
    others += e.object != 4;
  }
  EXPECT_EQ(static_cast<std::int32_t>(gMapPrimitives.size()), others);
  ExpectNothingReported();
}

}  // namespace

namespace {

// A distant light limited to the completely visible faces or objects maps them when the
// camera sees some whole; when it sees none, no map is made and the light counts as done.
TEST_F(RenderSceneTest, ADistantLightLimitedToWhatIsSeenWholeMapsOnlyThat) {
  OpenScene();
  W().renderSettings.lumenFieldType = 4;
  LightRecord* sun = LightAt(W().lights, W().lightSettings->sunLight);
  ASSERT_EQ(sun->type, kDistantLight);
  LightAt(W().lights, 1)->flags &= ~kLightShadows;
  const double whole[4] = {W().viewRect[0], W().viewRect[1], W().viewRect[2], W().viewRect[3]};
  // A window on a corner of the floor alone: no face is seen whole.
  const double corner[4] = {whole[0], whole[1], whole[0] + (whole[2] - whole[0]) / 12,
                            whole[1] + (whole[3] - whole[1]) / 12};
  struct Case {
    std::uint32_t limit;
    const double* view;
    std::int32_t maps;
  };
  for (const Case& c : {Case{2, whole, 1}, Case{1, whole, 1}, Case{1, corner, 0}, Case{0, corner, 1}}) {
    SCOPED_TRACE(std::to_string(c.limit) + (c.view == whole ? " whole" : " corner"));
    sun->flags = (sun->flags & ~(kLightMapLimit | kLightShadowValid | kLightShadowComputed)) | c.limit << 10;
    std::memcpy(W().viewRect, c.view, sizeof whole);
    BuildViewMatrices(&W());
    ASSERT_EQ(Render(true), 0);
    EXPECT_EQ(gLastPreparation.shadowMapsComputed, c.maps);
    EXPECT_TRUE(sun->flags & kLightShadowValid);
    ExpectNothingReported();
  }
}

// A flat scene seen edge-on by one distant light gives that light no map; the light
// after it still makes its own, and the render goes on.
TEST_F(RenderSceneTest, ALightSeeingTheSceneEdgeOnLeavesTheOtherLightsTheirMaps) {
  AddStyle("Plain");
  Colour(Floor(), 1);
  MarkObjectChanged(&W().project.objects[0].changeWord, 1, static_cast<std::int16_t>(0xFF00));
  NamedList* lights = W().lights;
  const std::int16_t edge = AddLightRecord(lights, "Edge");
  const std::int16_t sun = AddLightRecord(lights, "Sun");
  const double level[3] = {-500, 0, 0}, above[3] = {-300, -200, 600}, at[3] = {0, 0, 0};
  LightAt(lights, edge)->flags |= kLightShadows;
  std::memcpy(LightAt(lights, edge)->location, level, sizeof level);
  std::memcpy(LightAt(lights, edge)->centreOfInterest, at, sizeof at);
  LightAt(lights, sun)->flags |= kLightShadows;
  std::memcpy(LightAt(lights, sun)->location, above, sizeof above);
  std::memcpy(LightAt(lights, sun)->centreOfInterest, at, sizeof at);
  ASSERT_EQ(LightAt(lights, edge)->type, kDistantLight);
  ASSERT_EQ(LightAt(lights, sun)->type, kDistantLight);
  W().renderSettings.flags |= kRenderShadows;
  W().renderSettings.lumenFieldType = 4;
  ASSERT_EQ(Render(true), 0);
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);
  EXPECT_EQ(gLastPreparation.shadowMapsComputed, 2);
  EXPECT_FALSE(LightAt(lights, edge)->flags & kLightShadowValid) << "no map: made again next time";
  EXPECT_TRUE(LightAt(lights, sun)->flags & kLightShadowValid);
  const RenderSceneCache* c = W().renderScene;
  ASSERT_NE(c, nullptr);
  ASSERT_GE(c->lightsLast, sun);
  ASSERT_NE(c->lights[sun], nullptr);
  EXPECT_EQ(c->lights[sun]->shadow_valid, 1);
  ExpectNothingReported();
}

}  // namespace

namespace {

// An axonometric render looks from where the window's perspective view would: its
// hither and yon cut at the same distances; the window keeps its parallel view.
TEST_F(RenderSceneTest, AnAxonometricRenderLooksFromThePerspectiveEye) {
  OpenScene();
  WindowRecord& w = W();
  ASSERT_EQ(w.projectionKind, 0);
  const ModelPoint viewPoint = w.viewPoint;
  Rect area = w.drawingRect;
  ASSERT_EQ(PrepareRenderScene(kSlot, 0, &area, 1), 0);
  float eye[3], target[3], up[3];
  int perspective = 1;
  double width = 0;
  LiGetCamera(eye, target, up, &perspective, &width);
  RunKernelRender(kSlot, 1, 0, nullptr);
  EXPECT_EQ(perspective, 0);
  EXPECT_EQ(w.viewPoint.x, viewPoint.x);
  EXPECT_EQ(w.viewPoint.z, viewPoint.z);
  // The View menu's Perspective places the eye the same way.
  SetEyeAndTargetFromView(kSlot);
  const double expectedEye[3] = {w.viewPoint.x, w.viewPoint.y, w.viewPoint.z};
  const double expectedTarget[3] = {w.centreOfInterest.x, w.centreOfInterest.y, w.centreOfInterest.z};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(eye[i], expectedEye[i], 1e-3 * std::fabs(expectedEye[i]) + 1e-3) << i;
    EXPECT_NEAR(target[i], expectedTarget[i], 1e-3 * std::fabs(expectedTarget[i]) + 1e-3) << i;
  }
  // With Clip Hither/Yon on, the shaded render and LumenField cut at the window's own
  // distances from that eye; with it off they are fitted to the scene.
  w.projectionKind = 0;
  w.viewPoint = viewPoint;
  BuildViewMatrices(&w);
  w.hither = 150;
  w.yon = 900;
  for (std::uint8_t lumen : {std::uint8_t(0), std::uint8_t(1)}) {
    for (std::uint8_t clip : {std::uint8_t(1), std::uint8_t(0)}) {
      SCOPED_TRACE(std::to_string(lumen) + (clip ? " clipped" : " fitted"));
      w.clipHitherYon = clip;
      ASSERT_EQ(PrepareRenderScene(kSlot, lumen, &area, 1), 0);
      double hither = 0, yon = 0;
      LiGetHitherYon(&hither, &yon);
      RunKernelRender(kSlot, 1, 0, nullptr);
      if (clip) {
        EXPECT_DOUBLE_EQ(hither, 150);
        EXPECT_DOUBLE_EQ(yon, 900);
      } else {
        EXPECT_NE(hither, 150);
        EXPECT_NE(yon, 900);
      }
    }
  }
  w.clipHitherYon = 0;
}

}  // namespace

namespace {

// A closed object decomposed for the render stays closed: its pieces are paired along
// the cuts, so it is not drawn two-sided as an open one is.
TEST_F(RenderSceneTest, DecomposedPiecesStayOneClosedSurface) {
  const std::int32_t cube = Cube(-60, -20, 40);
  const std::int32_t open = Floor();
  const std::int32_t round = Cylinder(40, 0, 20, 40, 12);
  ASSERT_EQ(*W().project.projectFlags & 0x10, 0);  // surfaces shown double sided
  W().shadedSettings.flags = kShadedDecompose;
  W().shadedSettings.smoothing.flags = static_cast<std::int32_t>(0x88000008u);  // Gouraud, every face
  ASSERT_EQ(Render(false), 0);
  EXPECT_TRUE(RecordedErrors().empty());
  const RenderSceneCache* c = W().renderScene;
  ASSERT_NE(c, nullptr);
  std::map<std::int32_t, std::vector<const LiPrimitive*>> made;
  for (std::int32_t k = 0; k <= c->primitivesLast; ++k)
    if (c->primitives[k].primitive) made[c->primitives[k].object].push_back(c->primitives[k].primitive);
  ASSERT_EQ(made[cube].size(), 6u);
  for (const LiPrimitive* p : made[cube]) EXPECT_FALSE(p->twoSided);
  for (const LiPrimitive* p : made[open]) EXPECT_TRUE(p->twoSided);
  ASSERT_FALSE(made[round].empty());
  for (const LiPrimitive* p : made[round]) EXPECT_FALSE(p->twoSided);
}

}  // namespace

namespace {

// A controlled mesh renders as one curved surface only when its rows and the curve
// across them are of kinds the surface follows (0-3, 5-7), its rows alike and its
// mesh options plain.
TEST(RenderMeshShape, AUniformMeshHasCurvesTheSurfaceFollows) {
  struct Case {
    std::int16_t rowType, secondRowType, degree2, across;
    std::uint8_t packed;
    bool uniform;
  } cases[] = {
      {2, 2, 3, 2, 0, true},   {0, 0, 3, 7, 3, true},  {4, 4, 3, 2, 0, false}, {2, 2, 3, 4, 0, false},
      {2, 2, 3, 255, 0, false}, {2, 1, 3, 2, 0, false}, {2, 2, 2, 2, 0, false}, {2, 2, 3, 2, 0x20, false},
      {2, 2, 3, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rowType << "/" << c.secondRowType << " across " << c.across);
    ModelPoint points[2][3] = {{{0, 0, 0}, {10, 0, 2}, {20, 0, 0}}, {{0, 10, 0}, {10, 10, 2}, {20, 10, 0}}};
    ControlRecord rows[2];
    for (int i = 0; i < 2; ++i) {
      std::memset(&rows[i], 0, sizeof rows[i]);
      rows[i].curveType = i ? c.secondRowType : c.rowType;
      rows[i].degree = i ? c.degree2 : 3;
      rows[i].lastKnot = rows[i].lastWeight = -1;
      rows[i].lastControlPoint = 2;
      rows[i].controlPointCapacity = 3;
      rows[i].controlPoints = points[i];
    }
    ControlParameters parameters{};
    parameters.curveOption2 = static_cast<std::uint8_t>(c.across);
    parameters.curveOption3 = 3;
    parameters.packedMeshOptions = c.packed;
    ObjectRecord mesh{};
    mesh.lastFace = mesh.lastOutline = mesh.lastSegment = mesh.lastPoint = -1;
    mesh.controls = rows;
    mesh.controlCapacity = 2;
    mesh.lastControl = 1;
    mesh.controlParameters = &parameters;
    EXPECT_EQ(IsUniformControlledMesh(&mesh), c.uniform);
  }
}

}  // namespace
