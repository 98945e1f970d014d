// The Texture Map and Decals tools in the started program: objects framed with the pick tool at the
// area-object level are taken by the tools as objects, each opening the tool's dialog.
#include <cstring>
#include <vector>

#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "model/objects.h"
#include "model/projection.h"
#include "platform/host/headless.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/input/window_objects.h"
#include "tests/model/reported_errors.h"
#include "tests/ui/dialog_script.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

// Drives the mapping tools with simulated mouse input and scripted dialog answers, then reads the
// model back. The fixture fixes the view, so that model points can be turned into screen pixels,
// and builds cubes in the window's project. Each test selects a tool, installs a script, clicks
// and pumps the loop. The script goes in before the click, since the script is what answers the
// dialogs the click leads to. Tool, pick level and tool options are globals, so the fixture sets
// them or puts them back around a test.
constexpr std::int16_t kPickTool = 190;
constexpr std::int16_t kAreaObjectLevel = 274;
constexpr std::int16_t kTextureMapToolId = 319;
constexpr std::int16_t kDecalToolId = 328;

class TextureMapToolShell : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    WindowRecord& w = W();
    // With the snaps off, a click stays at the point the test computed instead of being drawn to a
    // grid point or an object.
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    gCurrentPickLevel = kPickObject;
    InitTextureMapping(&gTextureMapOptions);
    gTextureMapToolFlags = kTextureToolEdit;
    // 10 pixels to the unit, looking down z.
    w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
    w.activePlane = w.inputPlane = 0;
    // The view spans a tenth of the pixel size each way and puts the origin a quarter in from the
    // left and the bottom. For a drawing area 800 wide it runs from -20 to 60: 80 units over 800
    // pixels.
    const double width = w.drawingRect.right - w.drawingRect.left, height = w.drawingRect.bottom - w.drawingRect.top;
    w.viewRect[0] = -width / 40, w.viewRect[2] = width * 3 / 40;
    w.viewRect[1] = -height / 40, w.viewRect[3] = height * 3 / 40;
    // The scale and the matrices are derived from the fields set above, so they are made again
    // after the last of them changes.
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    RecordedErrors().clear();
  }
  void TearDown() override {
    // An idle handler left installed could call script steps that hold references to a finished
    // test's locals.
    host::headless::SetIdleHandler(nullptr);
    gCurrentPickLevel = kPickObject;
    gActiveToolId = kPickTool;
    ShellWindowTest::TearDown();
  }
  std::int32_t Cube(double x0, double s) {
    const std::int32_t index = BuildWindowTestCube(slot_, x0, 0, s);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  win32::POINT Screen(Point local) const { return ScreenPoint(W().window, local); }
  // Reads the object's own attribute ring, not those of its faces; a result of 0 means a mapping
  // was found.
  bool Mapped(std::int32_t o) const {
    TextureMapping m{};
    return GetTextureMapping(&W().project.objects[o], W().project.objects[o].ring, &m) == 0;
  }
};

TEST_F(TextureMapToolShell, AreaPickedObjectsAreMappedThroughTheControlsDialog) {
  const std::int32_t a = Cube(0, 10), b = Cube(20, 10);
  SelectTool(kPickTool);
  SelectTool(kAreaObjectLevel);
  ASSERT_EQ(gCurrentPickLevel, kPickAreaObject);
  const win32::POINT from = Screen(Local({-5, 15, 0})), to = Screen(Local({40, -5, 0}));
  // The frame runs from -5 to 40 in x and from -5 to 15 in y, around both cubes (0 to 10 and 20 to
  // 30).
  PostedDrag({from, {(from.x + to.x) / 2, (from.y + to.y) / 2}, to}, [] { Pump(); });
  // `last` is an index, so 1 means two picks.
  ASSERT_EQ(W().pickList->last, 1);
  ASSERT_EQ(W().pickList->entries[0].kind, kPickAreaObject);

  SelectTool(kTextureMapToolId);
  dialogtest::Script script;
  for (int i = 0; i < 2; ++i) script.Add(8008, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  script.Install();
  const win32::POINT at = Screen(Local({5, 5, 0}));
  // Moves the clock on so that the click is not paired with the drag's press as a double click.
  host::headless::AdvanceClock(2000);
  host::headless::Click(at.x, at.y);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(script.Done()) << (script.failures.empty() ? "" : script.failures.front());
  EXPECT_TRUE(RecordedErrors().empty()) << "no refusal of the area picks";
  EXPECT_TRUE(Mapped(a));
  // The click at 5,5 is over the first cube alone; the second gets its mapping through the pick
  // list.
  EXPECT_TRUE(Mapped(b));
}

// The Decals tool takes area-picked objects as objects too: a Decals dialog for each.
TEST_F(TextureMapToolShell, AreaPickedObjectsOpenTheDecalsDialog) {
  Cube(0, 10), Cube(20, 10);
  SelectTool(kPickTool);
  SelectTool(kAreaObjectLevel);
  const win32::POINT from = Screen(Local({-5, 15, 0})), to = Screen(Local({40, -5, 0}));
  PostedDrag({from, {(from.x + to.x) / 2, (from.y + to.y) / 2}, to}, [] { Pump(); });
  ASSERT_EQ(W().pickList->last, 1);
  SelectTool(kDecalToolId);
  int decalDialogs = 0;
  dialogtest::Script script;
  for (int i = 0; i < 2; ++i)
    script.Add(8071, [&](win32::HWND d) {
      // Counted in the step itself, so a missing dialog shows as a lower number below.
      ++decalDialogs;
      dialogtest::ClickItem(d, 1);
    });
  script.Install();
  const win32::POINT at = Screen(Local({5, 5, 0}));
  host::headless::AdvanceClock(2000);
  host::headless::Click(at.x, at.y);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(RecordedErrors().empty()) << "no refusal of the area picks";
  EXPECT_EQ(decalDialogs, 2);
}

// "Adjust To New Parameters" and "Edit" on, a cube with an object mapping and a face group
// clicked: Cancel in Texture Map Controls leaves both mappings as they were, and no step.
TEST_F(TextureMapToolShell, CancelInTheControlsKeepsTheMappingsAdjustWouldReplace) {
  const std::int32_t a = Cube(0, 10);
  ObjectRecord* o = &W().project.objects[a];
  TextureMapping own{};
  InitTextureMapping(&own);
  own.kind = kMappingFlat;
  own.uSize = 3;
  ASSERT_EQ(SetTextureMapping(o, &o->ring, &own, 0), 0);
  // The copy differs from the object's mapping in name and size (7 against 3), so the checks at
  // the end can tell the two apart if one were put back in the other's place.
  TextureMapping group = own;
  std::strcpy(group.name, "Group A");
  group.uSize = 7;
  ASSERT_EQ(SetTextureMapping(o, &o->faces[0].ring, &group, 0), 0);
  gTextureMapToolFlags = kTextureToolAdjust | kTextureToolEdit;
  // Taken after both mappings are set, so that only a step left by the tool can change it.
  const std::int32_t before = *W().journalNewest;
  SelectTool(kTextureMapToolId);
  int dialogs = 0;
  dialogtest::Script script;
  script.Add(8008, [&](win32::HWND d) {
    ++dialogs;
    dialogtest::ClickItem(d, 2);
  });
  script.Install();
  // Nothing is picked beforehand here, so the click itself has to find the cube, at the object
  // level chosen in SetUp.
  const win32::POINT at = Screen(Local({0, 5, 0}));  // on the cube's left edge
  host::headless::AdvanceClock(2000);
  host::headless::Click(at.x, at.y);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  // Without this check the test would also pass if the dialog never opened, as the mappings would
  // then be untouched.
  EXPECT_EQ(dialogs, 1);
  // Looked up again by index, because a pointer from before the tool ran would not follow the
  // objects if their storage had moved.
  o = &W().project.objects[a];
  TextureMapping m{};
  ASSERT_EQ(GetTextureMapping(o, o->ring, &m), 0) << "the object mapping is back";
  EXPECT_EQ(m.kind, kMappingFlat);
  EXPECT_EQ(m.uSize, 3);
  ASSERT_EQ(GetTextureMapping(o, o->faces[0].ring, &m), 0) << "the face group is back";
  EXPECT_STREQ(m.name, "Group A");
  EXPECT_EQ(m.uSize, 7);
  EXPECT_EQ(*W().journalNewest, before) << "Cancel leaves no step";
}

}  // namespace
}  // namespace apptest
