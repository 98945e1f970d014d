// Objects framed by the pick tool at the area-object level are objects to every tool that
// takes objects, as clicked ones are: in the started program the operands are framed by a
// posted drag, the tool is chosen from the Tools palette and clicked, and its result is
// read back from the model. Edit > Copy and Paste take them too.
#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "model/cmesh.h"
#include "model/groups.h"
#include "model/heights.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/projection.h"
#include "model/topology.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/reported_errors.h"
#include "tests/ui/dialog_script.h"
#include "tools/edit/cmeshcreate.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

namespace apptest {
namespace {

class AreaPickedOperands : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    RecordedErrors().clear();
    RecordedAlerts().clear();
    WindowRecord& w = W();
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    ShowPlanView(w, -20, 100, 50);
    Pump();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gActiveToolId = kPickToolId;
    gCurrentPickLevel = kPickObject;
    gHeightInputMode = 1;
    ResetCurveMeshSettings();
    ShellWindowTest::TearDown();
  }

 public:
  WindowRecord& Win() const { return W(); }
  std::int16_t Slot() const { return slot_; }
  ObjectRecord& Object(std::int32_t i) const { return W().project.objects[i]; }
  std::int32_t Last() const { return *W().project.lastObject; }
  // A closed box from the corner with the sizes, its faces clockwise seen from outside.
  std::int32_t Box(ModelPoint c, double sx, double sy, double sz) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 6, 6, 24, 8), 0);
    ObjectRecord& o = Object(index);
    for (int i = 0; i < 8; ++i) {
      const ModelPoint p{c.x + sx * (i & 1), c.y + sy * ((i >> 1) & 1), c.z + sz * ((i >> 2) & 1)};
      AddObjectPoint(&o, &p);
    }
    const std::int32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces) EXPECT_EQ(AddFace(&o, 4, f), 1);
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) o.segments[s].mate = -1;
    LinkMateSegments(&o);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  std::int32_t Cube(double x) { return Box({x, 0, 0}, 10, 10, 10); }
  // A line object through the points, open unless closed, drawn.
  std::int32_t Line(const std::vector<ModelPoint>& points, bool closed = false) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    const auto n = static_cast<std::int32_t>(points.size());
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 1, 1, n, n), 0);
    ObjectRecord& o = Object(index);
    std::vector<std::int32_t> ids;
    for (const ModelPoint& p : points) ids.push_back(AddObjectPoint(&o, &p));
    EXPECT_EQ(AddFace(&o, n, ids.data()), 1);
    if (!closed) {
      o.segments[0].previous = -1;
      o.segments[o.lastSegment].next = -1;
    }
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  void Reproject() {
    for (std::int32_t i = 0; i <= Last(); ++i)
      if (ObjectSlotInUse(&Object(i))) UpdateObjectProjection(slot_, i);
  }
  // A posted click on the world point with the chosen tool, the loop run until idle.
  void ClickAt(ModelPoint p) {
    Reproject();
    const Point at = ScreenPointOf(slot_, p);
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(at.h, at.v);
    host::headless::Click(at.h, at.v);
    Pump();
  }
  // The pick tool at the area-object level frames the objects: a drag from below left of
  // them all to above right.
  void Frame(const std::vector<std::int32_t>& objects) {
    ASSERT_TRUE(ChooseToolFromPalette(kPickToolId));
    ASSERT_TRUE(ChooseToolFromPalette(274));
    ASSERT_EQ(gCurrentPickLevel, kPickAreaObject);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (std::int32_t i : objects)
      for (std::int32_t p = 0; p <= Object(i).lastPoint; ++p) {
        const ModelPoint& q = Object(i).points[p];
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
      }
    Reproject();
    const Point a = ScreenPointOf(slot_, {x0 - 3, y0 - 3, 0}), b = ScreenPointOf(slot_, {x1 + 3, y1 + 3, 0});
    host::headless::AdvanceClock(2000);
    DragOnScreen({a.h, a.v}, {{(a.h + b.h) / 2, (a.v + b.v) / 2}, {b.h, b.v}});
    Pump();
  }
  // An options dialog from Options > Modeling Options: the clicks, then OK.
  void SetOptions(int menuItem, std::int32_t dialog, const std::vector<std::function<void(win32::HWND)>>& steps) {
    dialogtest::Script script;
    for (const auto& step : steps) script.Add(dialog, step);
    script.Add(dialog, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    script.Install();
    ASSERT_TRUE(QueueMenuChoice("Options", {17, menuItem}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  }
  static std::function<void(win32::HWND)> Click(int item) {
    return [item](win32::HWND d) { dialogtest::ClickItem(d, item); };
  }
  std::vector<std::int32_t> LiveAfter(std::int32_t first) const {
    std::vector<std::int32_t> out;
    for (std::int32_t i = first + 1; i <= Last(); ++i)
      if (ObjectSlotInUse(&Object(i))) out.push_back(i);
    return out;
  }
  double Volume(std::int32_t i) const { return ObjectVolume(&Object(i), nullptr); }
  double NewVolume(std::int32_t last) const {
    double v = 0;
    for (std::int32_t i : LiveAfter(last)) v += std::fabs(Volume(i));
    return v;
  }
  static std::vector<int> Errors() {
    std::vector<int> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.list * 1000 + e.index);
    return ids;
  }
  std::vector<double> operandVolumes;  // the operands' signed volumes before the tool ran
};

// One tool on framed operands: what it needs set up, the operands it takes, and what it made.
struct FramedCase {
  const char* name;
  std::int16_t tool;
  // Makes the operands and answers those framed.
  std::function<std::vector<std::int32_t>(AreaPickedOperands&)> operands;
  std::function<void(AreaPickedOperands&)> options;  // after the operands are made
  std::function<void(AreaPickedOperands&, const std::vector<std::int32_t>&, std::int32_t)> check;
  // Where the tool is clicked: on nothing, or on an operand it picks itself (at the object
  // level: clicks at the area level pick nothing).
  bool clickOnOperand = false;
  ModelPoint click = {60, -20, 0};
  bool keepsPicks = false;  // the tool leaves a selection made before it selected
};

// A case is named by its tool in failure messages.
void PrintTo(const FramedCase& c, std::ostream* os) { *os << c.name; }

constexpr int kMeshItem = 5, kDirectionsItem = 9;

const FramedCase kFramedCases[] = {
    {"Union", 222, [](AreaPickedOperands& t) { return std::vector<std::int32_t>{t.Cube(0), t.Cube(5)}; }, nullptr,
     [](AreaPickedOperands& t, const std::vector<std::int32_t>&, std::int32_t last) {
       ASSERT_EQ(t.LiveAfter(last).size(), 1u);
       EXPECT_NEAR(t.NewVolume(last), 1500, 1e-6);
     }},
    {"Intersection", 223, [](AreaPickedOperands& t) { return std::vector<std::int32_t>{t.Cube(0), t.Cube(5)}; },
     nullptr,
     [](AreaPickedOperands& t, const std::vector<std::int32_t>&, std::int32_t last) {
       ASSERT_EQ(t.LiveAfter(last).size(), 1u);
       EXPECT_NEAR(t.NewVolume(last), 500, 1e-6);
     }},
    {"Difference", 224, [](AreaPickedOperands& t) { return std::vector<std::int32_t>{t.Cube(0), t.Cube(5)}; },
     nullptr,
     [](AreaPickedOperands& t, const std::vector<std::int32_t>&, std::int32_t last) {
       ASSERT_EQ(t.LiveAfter(last).size(), 1u);
       EXPECT_NEAR(t.NewVolume(last), 500, 1e-6);
     }},
    {"Split", 225, [](AreaPickedOperands& t) { return std::vector<std::int32_t>{t.Cube(0), t.Cube(5)}; }, nullptr,
     [](AreaPickedOperands& t, const std::vector<std::int32_t>&, std::int32_t last) {
       EXPECT_GE(t.LiveAfter(last).size(), 2u);
       EXPECT_NEAR(t.NewVolume(last), 1000, 1e-6) << "the first cube in pieces";
     }},
    {"Object Directions", 350, [](AreaPickedOperands& t) { return std::vector<std::int32_t>{t.Cube(0)}; },
     [](AreaPickedOperands& t) { t.SetOptions(kDirectionsItem, 5061, {AreaPickedOperands::Click(5)}); },
     [](AreaPickedOperands& t, const std::vector<std::int32_t>& operands, std::int32_t) {
       ASSERT_NEAR(std::fabs(t.operandVolumes[0]), 1000, 1e-6);
       EXPECT_NEAR(t.Volume(operands[0]), -t.operandVolumes[0], 1e-6) << "turned inside out";
     },
     false, {60, -20, 0}, true},
    {"Join", 304, [](AreaPickedOperands& t) { return std::vector<std::int32_t>{t.Cube(0), t.Cube(20)}; }, nullptr,
     [](AreaPickedOperands& t, const std::vector<std::int32_t>&, std::int32_t last) {
       const std::vector<std::int32_t> made = t.LiveAfter(last);
       ASSERT_EQ(made.size(), 1u);
       EXPECT_EQ(LiveFaceCount(t.Object(made[0])), 12);
     }},
    {"Group", 300, [](AreaPickedOperands& t) { return std::vector<std::int32_t>{t.Cube(0), t.Cube(20)}; }, nullptr,
     [](AreaPickedOperands& t, const std::vector<std::int32_t>& operands, std::int32_t) {
       const GroupNode* nodes = t.Win().project.groupNodes;
       const std::int32_t a = nodes[t.Object(operands[0]).groupNode].parent;
       const std::int32_t b = nodes[t.Object(operands[1]).groupNode].parent;
       EXPECT_EQ(a, b);
       ASSERT_GE(a, 0);
       EXPECT_GE(nodes[a].parent, 0) << "a new group, not the root";
     }},
    {"Create C-Mesh", 348,
     [](AreaPickedOperands& t) {
       return std::vector<std::int32_t>{t.Line({{0, 0, 0}, {10, 5, 0}, {20, 0, 0}, {30, 5, 0}}),
                                        t.Line({{0, 20, 5}, {10, 25, 5}, {20, 20, 5}, {30, 25, 5}})};
     },
     [](AreaPickedOperands& t) { t.SetOptions(kMeshItem, 5049, {AreaPickedOperands::Click(5)}); },
     [](AreaPickedOperands& t, const std::vector<std::int32_t>&, std::int32_t last) {
       const std::vector<std::int32_t> made = t.LiveAfter(last);
       ASSERT_EQ(made.size(), 1u);
       EXPECT_EQ(t.Object(made[0]).lastControl, 1) << "the two lines are its control rows";
       EXPECT_GT(t.Object(made[0]).lastFace, 0);
     }},
    {"Edit C-Mesh", 351,
     [](AreaPickedOperands& t) {
       // A mesh of 10 length segments made as a user would, to be edited.
       gCMeshInterface = 1, gCMeshLengthMethod = 1, gCMeshLengthSegments = 10;
       const std::int32_t a = t.Line({{0, 0, 0}, {10, 5, 0}, {20, 0, 0}, {30, 5, 0}});
       const std::int32_t b = t.Line({{0, 20, 5}, {10, 25, 5}, {20, 20, 5}, {30, 25, 5}});
       for (std::int32_t l : {a, b}) AddToPickList(t.Slot(), t.Win().pickList, 0, 0, 0, 0, kPickObject, l, -1, nullptr);
       const std::int32_t mesh = CreateCMeshTool(t.Slot(), 0, 0, 0);
       EXPECT_GE(mesh, 0);
       for (std::int32_t l : {a, b}) {
         RemoveGroupNode(t.Win().project.groupNodes, t.Object(l).groupNode);
         DeleteObject(t.Slot(), l, 1);
       }
       return std::vector<std::int32_t>{mesh};
     },
     [](AreaPickedOperands& t) {
       // Adjust To New Parameters, and 4 length segments.
       t.SetOptions(kMeshItem, 5049, {AreaPickedOperands::Click(5), [](win32::HWND d) {
                                         if (!dialogtest::ItemChecked(d, 10)) dialogtest::ClickItem(d, 10);
                                       },
                                       AreaPickedOperands::Click(12), AreaPickedOperands::Click(16),
                                       [](win32::HWND) { dialogtest::TypeOverField("4"); }});
     },
     [](AreaPickedOperands& t, const std::vector<std::int32_t>& operands, std::int32_t) {
       const ObjectRecord& o = t.Object(operands[0]);
       EXPECT_EQ(o.controls[0].meshWord, 4);
       EXPECT_EQ((o.lastPoint + 1) % 5, 0) << "rows of 5 points";
     }},
    // The source framed, the path picked by the tool's click.
    {"Sweep", 214,
     [](AreaPickedOperands& t) {
       const std::int32_t source = t.Line({{60, 10, 0}, {60, 14, 0}, {64, 14, 0}, {64, 10, 0}}, true);
       t.Line({{20, 0, 0}, {40, 0, 0}, {40, 20, 0}});
       return std::vector<std::int32_t>{source};
     },
     nullptr,
     [](AreaPickedOperands& t, const std::vector<std::int32_t>&, std::int32_t last) {
       const std::vector<std::int32_t> made = t.LiveAfter(last);
       ASSERT_EQ(made.size(), 1u) << "the sweep, and no copy left";
       EXPECT_GT(t.Object(made[0]).lastFace, 4);
     },
     true, {30, 0, 0}},
    {"Extrusion", 210,
     [](AreaPickedOperands& t) {
       return std::vector<std::int32_t>{t.Line({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, true)};
     },
     [](AreaPickedOperands&) {
       // A height of the Heights menu: no height to drag.
       ASSERT_TRUE(QueueMenuChoice("Heights", {3}));
       ShellTest::Pump();
       ASSERT_EQ(gHeightInputMode, 0);
     },
     [](AreaPickedOperands& t, const std::vector<std::int32_t>&, std::int32_t last) {
       ASSERT_EQ(t.LiveAfter(last).size(), 1u);
       EXPECT_NEAR(t.NewVolume(last), 100 * std::fabs(gCurrentHeight), 1e-6);
     }},
};

class FramedOperands : public AreaPickedOperands, public ::testing::WithParamInterface<FramedCase> {};

TEST_P(FramedOperands, TheToolTakesThemAsObjects) {
  const FramedCase& c = GetParam();
  const std::vector<std::int32_t> operands = c.operands(*this);
  if (c.options) c.options(*this);
  for (std::int32_t i : operands) operandVolumes.push_back(Volume(i));
  RecordedErrors().clear();
  Frame(operands);
  ASSERT_EQ(W().pickList->last + 1, static_cast<std::int16_t>(operands.size()));
  for (std::int16_t i = 0; i <= W().pickList->last; ++i) ASSERT_EQ(W().pickList->entries[i].kind, kPickAreaObject);
  const std::int32_t last = Last();
  if (c.clickOnOperand) {
    ASSERT_TRUE(ChooseToolFromPalette(260 + kPickObject));
  }
  ASSERT_TRUE(ChooseToolFromPalette(c.tool));
  // A dialog the tool opens (the sweep's preview) is answered OK.
  host::headless::SetIdleHandler([] {
    if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    dialogtest::ClickItem(gDialogWindows[gDialogDepth], ok);
    return true;
  });
  ClickAt(c.click);
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
  c.check(*this, operands, last);
  if (!c.keepsPicks) {
    EXPECT_EQ(W().pickList->last, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, FramedOperands, ::testing::ValuesIn(kFramedCases),
                         [](const ::testing::TestParamInfo<FramedCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// Framed objects are a selection Edit > Copy copies and Edit > Paste puts back, and they
// are drawn highlighted while picked.
TEST_F(AreaPickedOperands, FramedObjectsAreCopiedPastedAndHighlighted) {
  const std::int32_t cube = Cube(0);
  // The pixels round the middle of the cube's right edge.
  const Point middle = ScreenPointOf(slot_, {10, 5, 10});
  auto around = [&] {
    std::vector<std::uint32_t> v;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) v.push_back(host::headless::Pixel(middle.h + dx, middle.v + dy));
    return v;
  };
  const std::vector<std::uint32_t> unpicked = around();
  Frame({cube});
  ASSERT_EQ(W().pickList->last, 0);
  Pump();
  EXPECT_NE(around(), unpicked) << "the edge drawn in the highlight";
  const std::int32_t last = Last();
  ASSERT_TRUE(QueueMenuChoice("Edit", {8}));  // Copy
  Pump();
  ASSERT_TRUE(QueueMenuChoice("Edit", {9}));  // Paste
  Pump();
  const std::vector<std::int32_t> pasted = LiveAfter(last);
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_NEAR(std::fabs(Volume(pasted[0])), 1000, 1e-6);
}

}  // namespace
}  // namespace apptest
