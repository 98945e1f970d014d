// A headless screen with a model window in slot 2 whose drawing area is 256 x 256,
// a scratch folder for its images, scripted alerts, boxes and grids to put in it, and
// the drawing of Hidden Line and Surface Render read back as pixels and compared with
// golden images (tests/data/display/, KELVQ_UPDATE_GOLDEN=1 rewrites them).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "testpaths.h"
#include "base/busy.h"
#include "base/warnings.h"
#include "display/compose.h"
#include "display/depthsort.h"
#include "display/hiddenlines.h"
#include "display/images.h"
#include "display/intersections.h"
#include "display/modes.h"
#include "display/scene.h"
#include "display/sceneclip.h"
#include "display/scenememory.h"
#include "materials/attributes.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/lightlist.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "model/lightlist.h"
#include "shell/startup.h"
#include "tests/model/fixture_helpers.h"
#include "tests/views/rgb_png.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/palettes.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

namespace scenetest {

constexpr std::int16_t kSlot = 2;
constexpr int kSize = 256;

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixturehelp::StartScreen(640, 480, "kelvQ_SceneTest");
    ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("scene", &scratch_));
    if (!gWindowRecords) {
      ASSERT_EQ(GrowWindowRecords(10), 0);
    }
    ASSERT_EQ(InitWindowRecord(kSlot, kModelWindowKind), 0);
    ASSERT_NO_FATAL_FAILURE(fixturehelp::ShowModelWindow(kSlot, Rect{40, 40, 40 + kSize, 40 + kSize}, Rect{0, 0, kSize, kSize}));
    gCurrentWindow = kSlot;
    RecordedAlerts().clear();
    ScriptedAlertItems().clear();
    SetAlertScript(true);
    gAbortRequested = 0;
    gWarningPreferences = 0xFFFFFFFFu;
    // A sun above, a little to the side.
    AddSun({300, -400, 1000});
  }

  void TearDown() override {
    SetAlertScript(false);
    ScriptedAlertItems().clear();
    gAbortRequested = 0;
    gCurrentWindow = -1;
    WindowRecord& w = window();
    if (w.window) DisposeWindow(w.window);
    w.window = nullptr;
    if (w.project.lastObject) FreeWindowRecord(kSlot);
    fixturehelp::DisposeDefaultColorTable();
    ShutdownWorkingDirectories();
    gScratchFolder = -1;
    fixturehelp::StopToolbox();
    std::error_code error;
    std::filesystem::remove_all(scratch_, error);
  }

  static WindowRecord& window() { return gWindowRecords[kSlot]; }
  static ObjectRecord& object(std::int32_t i) { return window().project.objects[i]; }
  static HiddenScene* scene() { return window().sceneState; }

  static std::int32_t NewObject(std::int32_t faces, std::int32_t outlines, std::int32_t segments, std::int32_t points) {
    return fixturehelp::NewObject(kSlot, faces, outlines, segments, points);
  }

  static void AddFace(ObjectRecord& o, std::initializer_list<std::int32_t> points) { fixturehelp::AddFace(o, points); }
  static void MateSegments(ObjectRecord& o) { fixturehelp::MateSegments(o); }

  static void SetColor(ObjectRecord& o, std::int16_t color) { fixturehelp::SetColor(o, color); }

  // A box whose outlines run clockwise seen from outside.
  static std::int32_t Box(ModelPoint at, ModelPoint size, std::int16_t color) {
    std::int32_t index = NewObject(6, 6, 24, 8);
    ObjectRecord& o = object(index);
    for (int i = 0; i < 8; ++i)
      o.points[i] = {at.x + size.x * (i & 1), at.y + size.y * ((i >> 1) & 1), at.z + size.z * ((i >> 2) & 1)};
    o.lastPoint = 7;
    fixturehelp::AddBoxFaces(o);
    SetColor(o, color);
    return index;
  }

  // A single square surface in z = 0, clockwise seen from +z (its front side).
  static std::int32_t Square(double s, std::int16_t color, bool reversed = false) {
    std::int32_t index = NewObject(1, 1, 4, 4);
    ObjectRecord& o = object(index);
    o.points[0] = {-s, -s, 0}, o.points[1] = {s, -s, 0}, o.points[2] = {-s, s, 0}, o.points[3] = {s, s, 0};
    o.lastPoint = 3;
    if (reversed)
      AddFace(o, {0, 1, 3, 2});
    else
      AddFace(o, {0, 2, 3, 1});
    SetColor(o, color);
    return index;
  }

  // An axonometric view of the region [-r, r] seen from the angles given.
  static void View(double r, double ax = 1.0471975511965976, double az = 0.5235987755982988) {
    WindowRecord& w = window();
    w.projectionKind = kAxonometric;
    w.standardView = -1;
    w.viewAngles[0] = ax, w.viewAngles[1] = 0, w.viewAngles[2] = az;
    const double rect[4] = {-r, -r, r, r};
    std::memcpy(w.viewRect, rect, sizeof rect);
    BuildViewMatrices(&w);
  }

  // A perspective camera at the eye looking at the target, the view 256 units across.
  static void Camera(ModelPoint eye, ModelPoint target, bool clip) {
    WindowRecord& w = window();
    w.projectionKind = kPerspective;
    w.viewPoint = eye;
    w.centreOfInterest = target;
    w.viewAngle = 0.5;
    const double rect[4] = {-128, -128, 128, 128};
    std::memcpy(w.viewRect, rect, sizeof rect);
    w.hither = 100;
    w.yon = 400;
    w.clipHitherYon = clip ? 1 : 0;
    BuildViewMatrices(&w);
  }

  // The pixel of a world point in the drawing area.
  static Point PixelOf(ModelPoint p) {
    Point out{};
    WorldToWindowPoint(kSlot, &p, &out);
    return out;
  }
  static std::uint32_t PixelAt(Point p) {
    win32::POINT origin{0, 0};
    win32::ClientToScreen(window().window, &origin);
    return host::headless::Pixel(origin.x + p.h, origin.y + p.v) & 0xFFFFFF;
  }

  // Composes and draws the window in the mode on a white ground; the compose's result.
  static std::int16_t Draw(std::uint8_t mode) {
    WindowRecord& w = window();
    w.displayMode = mode;
    SetPort(w.window);
    const std::int16_t result = ComposeHiddenScene(kSlot);
    SetPort(window().window);
    RGBColor white{65535, 65535, 65535};
    RGBBackColor(&white);
    EraseRect(&window().drawingRect);
    if (result == 0) DrawHiddenDisplay(kSlot);
    return result;
  }

  static std::vector<std::uint32_t> Pixels() {
    win32::POINT origin{0, 0};
    win32::ClientToScreen(window().window, &origin);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) pixels.push_back(host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF);
    return pixels;
  }

  static std::size_t CountNonWhite(const std::vector<std::uint32_t>& pixels) {
    return static_cast<std::size_t>(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != 0xFFFFFF; }));
  }

  static void ExpectGolden(const std::string& name) {
    const std::vector<std::uint32_t> pixels = Pixels();
    const std::string written = "display_" + name + ".png";
    ASSERT_TRUE(testpng::WritePng(written, pixels, kSize, kSize));
    const std::string path = std::string(KELVQ_TEST_DATA_DIR) + "/display/" + name + ".png";
    if (std::getenv("KELVQ_UPDATE_GOLDEN")) {
      std::filesystem::create_directories(std::string(KELVQ_TEST_DATA_DIR) + "/display");
      ASSERT_TRUE(testpng::WritePng(path, pixels, kSize, kSize));
    }
    int width = 0, height = 0;
    const std::vector<std::uint32_t> golden = testpng::ReadPng(path, &width, &height);
    ASSERT_FALSE(golden.empty()) << "no golden image; the drawing is in " << written;
    ASSERT_EQ(width, kSize);
    ASSERT_EQ(height, kSize);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
      if (pixels[i] != golden[i]) ++differ;
    EXPECT_EQ(differ, 0u) << name << ": see " << written;
  }

  static void AddSun(ModelPoint at) {
    WindowRecord& w = window();
    const std::int16_t sun = AddLightRecord(w.lights, "Sun");
    ASSERT_GE(sun, 0);
    LightRecord* l = LightAt(w.lights, sun);
    l->type = kDistantLight;
    l->location[0] = at.x, l->location[1] = at.y, l->location[2] = at.z;
    l->centreOfInterest[0] = l->centreOfInterest[1] = l->centreOfInterest[2] = 0;
    w.lightSettings->sunLight = sun;
  }
  static LightRecord* Sun() { return LightAt(window().lights, window().lightSettings->sunLight); }

  // A polygon of the entry through the given points (appended to its points), all
  // corners with their edges drawn.
  static ScenePolygon* MakePolygon(SceneObject* e, std::initializer_list<ModelPoint> points) {
    std::vector<RingVertex> ring;
    for (const ModelPoint& p : points) {
      e->points.push_back(p);
      ring.push_back(RingVertex{static_cast<std::int32_t>(e->points.size()) - 1, 0, 0, kFromPoints, 1, 1});
    }
    ScenePolygon* p = NewPolygonSlot(e);
    SetRingFromOrder(p, ring);
    p->flags = kPolyDrawable | kPolyFace;
    p->facing = 1;
    ComputePolygonBounds(p);
    ComputePolygonPlane(p);
    return p;
  }
  // The polygon turned to face the eye, its plane computed, and put in the depth list.
  static void PlaceByDepth(ScenePolygon* p) {
    if (PolygonFacing(p) != 1) ReversePolygon(p);
    ComputePolygonPlane(p);
    InsertByDepth(p);
  }
  // The window's drawing area erased to white, its port current.
  static void EraseToWhite() {
    SetPort(window().window);
    RGBColor white{65535, 65535, 65535};
    RGBBackColor(&white);
    EraseRect(&window().drawingRect);
  }
  // A fresh entry of the window's scene, made current.
  static SceneObject* NewEntry(std::int32_t key = 0) {
    MakeSceneCurrent(kSlot);
    const std::int32_t i = AllocateSceneObject();
    EXPECT_GE(i, 0);
    SceneObject* e = scene()->object(i);
    e->key = key;
    e->faceShades.assign(4, FaceShade{30000, 30000, 30000, 1});
    e->faceNormals.assign(4, ModelPoint{0, 0, 1});
    return e;
  }
  static std::int32_t ListLength(bool backwards = false) {
    HiddenScene* s = scene();
    std::int32_t n = 0;
    if (!backwards)
      for (ScenePolygon* p = s->head->next; p && p != s->tail; p = p->next) ++n;
    else
      for (ScenePolygon* p = s->tail->previous; p && p != s->head; p = p->previous) ++n;
    return n;
  }

  std::string scratch_;
};

}  // namespace scenetest
