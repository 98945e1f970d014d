// The Objects palette's in-place name field and scroll range on Untitled-1, with a
// palette window of the test's own standing in for the floating palette.
#include <string>

#include "base/busy.h"
#include "base/listpalettes.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/undo.h"
#include "shell/listpalettes.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/project_fixture.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/textedit.h"
#include "ui/layerlist.h"
#include "ui/palettewindows.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

// Gives the fixture below, which derives from ShellTest and not from ProjectTest, public access to
// the cube builder.
struct Cubes : ProjectTest {
  using ProjectTest::BuildUnitCube;
};

constexpr std::int16_t kSlot = 2;

// Puts a window and scroll bar into the groups entry of gFloatingPalettes, where palette code can
// find them, and empties the entry again afterwards. The tests then call the palette functions
// directly with list_ as the list's rectangle.
class ListPalettes : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_EQ(gCurrentWindow, kSlot);
    ASSERT_NE(gFloatingPalettes, nullptr);
    // 200 by 146 pixels, the same size as list_, so the list fills the window and its coordinates
    // are the window's own.
    const Rect bounds{600, 100, 800, 246};
    // A Pascal string: the first byte, 7, is the length of "Objects".
    const unsigned char title[] = "\x07" "Objects";
    palette_ = NewWindow(nullptr, &bounds, title, 1, 0, kInFront, 0, 0);
    ASSERT_NE(palette_, nullptr);
    Rect bar{184, list_.top + kListHeaderHeight, 200, list_.bottom};
    // Value, minimum and maximum all start at 0, so the bar cannot scroll until a test sets its
    // range or has it worked out from the rows.
    bar_ = NewControl(palette_, &bar, nullptr, true, 0, 0, 0, scrollBarProc, 0);
    gFloatingPalettes[kGroupsListPalette].window = palette_;
    gFloatingPalettes[kGroupsListPalette].scrollBar = bar_;
  }
  void TearDown() override {
    // Comes first because a test that stopped halfway may have left a name field open, and the
    // field needs its window until it is closed.
    EndPaletteNameEdit(0);
    gFloatingPalettes[kGroupsListPalette].window = nullptr;
    gFloatingPalettes[kGroupsListPalette].scrollBar = nullptr;
    DisposeWindow(palette_);
    ShellTest::TearDown();
  }

  static WindowRecord& w() { return gWindowRecords[kSlot]; }
  // A named cube under the current group: its group node.
  static std::int32_t Cube(const char* name) {
    // The object and its group node are two separate indexes. The node is returned, as the palette
    // functions identify a row by it; ObjectName goes back through the node's item to the object.
    std::int32_t o = Cubes::BuildUnitCube(kSlot);
    EXPECT_EQ(GrowGroupNodes(kSlot, 1), 0);
    std::int32_t node = ++*w().project.lastGroupNode;
    InsertGroupNode(kSlot, w().project.groupNodes, node, kNodeObject, *w().project.currentGroup, o, -1, 0);
    SetObjectName(&w().project.objects[o], &w().project.objects[o].ring, kTagName, name);
    return node;
  }
  static std::string ObjectName(std::int32_t node) {
    const ObjectRecord& o = w().project.objects[w().project.groupNodes[node].item];
    char name[64] = {};
    GetObjectName(&o, o.ring, kTagName, name);
    return name;
  }
  static std::string FieldText() {
    char text[256] = {};
    GetFieldText(gPaletteNameField, text, 255, nullptr);
    return text;
  }
  static void Type(const std::string& keys) {
    // The cast keeps characters above 127 from turning negative. Each key must be reported as
    // handled, including the return that closes the field.
    for (char c : keys) EXPECT_EQ(HandleListNameFieldKey(static_cast<unsigned char>(c)), 1);
  }

  WindowPtr palette_ = nullptr;
  ControlHandle bar_ = nullptr;
  Rect list_{0, 0, 200, 146};  // 10 visible rows
};

TEST_F(ListPalettes, RenamingARowSelectsTheNameAndRecordsOneStep) {
  Cube("Lamp");
  std::int32_t chair = Cube("Chair");
  const std::int32_t start = *w().journalEnd;
  ASSERT_EQ(BeginPaletteNameEdit(kGroupsListPalette, &list_, chair, kListHeaderHeight, 0), 1);
  ASSERT_NE(gPaletteNameField, nullptr);
  EXPECT_EQ(gPaletteEditKind, kGroupsListPalette);
  EXPECT_EQ(gPaletteEditSlot, kSlot);
  EXPECT_EQ(FieldText(), "Chair");
  EXPECT_EQ(TEGetSelStart(gPaletteNameField), 0);
  // The selection runs from 0 to 5, all of "Chair", so the first key typed replaces the old name
  // instead of adding to it.
  EXPECT_EQ(TEGetSelEnd(gPaletteNameField), 5);
  // Over the second row's name as the row draws it (from 15 pixels in, on the baseline 10
  // pixels below the row's top), 2 pixels larger.
  const std::int32_t baseline = list_.top + kListHeaderHeight + kListRowHeight + 10;
  EXPECT_LT(gPaletteEditRect.top, baseline - 6);
  EXPECT_GT(gPaletteEditRect.bottom, baseline + 2);
  // 0 + 15 - 2 puts the left edge at 13.
  EXPECT_EQ(gPaletteEditRect.left, list_.left + 15 - 2);

  Type("Table\r");
  EXPECT_EQ(gPaletteNameField, nullptr);
  EXPECT_EQ(gPaletteEditKind, -1);
  EXPECT_EQ(ObjectName(chair), "Table");
  ASSERT_GT(*w().journalEnd, start);
  // One undo must bring the journal back to exactly where it started. Had the rename recorded two
  // steps, the end would still lie beyond start.
  ASSERT_EQ(UndoLastStep(kSlot, w().journal, w().journalEnd, w().journalNewest, 1), 1);
  EXPECT_EQ(*w().journalEnd, start) << "one step";
  EXPECT_EQ(ObjectName(chair), "Chair");
}

TEST_F(ListPalettes, TheNewGroupRowProposesTheNextNumberAndAnEmptyNameMakesNothing) {
  Cube("Lamp");
  *w().groupNameCounter = 4;
  const std::int32_t lastNode = *w().project.lastGroupNode;
  ASSERT_EQ(BeginPaletteNameEdit(kGroupsListPalette, &list_, -1, kListHeaderHeight, 0), 1);
  // The proposal is the counter plus one: 4 gives 5. The counter itself does not move until a
  // group is made.
  EXPECT_EQ(FieldText(), std::string(gDefaultGroupName) + " 5");
  // The backspace deletes the selected proposal and the return commits an empty name, which must
  // leave both the nodes and the counter alone.
  Type("\b\r");
  EXPECT_EQ(gPaletteNameField, nullptr);
  EXPECT_EQ(*w().project.lastGroupNode, lastNode);
  EXPECT_EQ(*w().groupNameCounter, 4);

  // With -2, as with -1, the edit is for a group still to be made and not for an existing node.
  ASSERT_EQ(BeginPaletteNameEdit(kGroupsListPalette, &list_, -2, kListHeaderHeight, 0), 1);
  Type("Desk\r");
  ASSERT_EQ(*w().project.lastGroupNode, lastNode + 1);
  const std::int32_t group = lastNode + 1;
  EXPECT_EQ(w().project.groupNodes[group].kind, kNodeGroup2);
  EXPECT_EQ(w().project.groupNodes[group].parent, *w().project.currentGroup);
  char name[64] = {};
  GetGroupName(kSlot, group, kTagName, name);
  EXPECT_STREQ(name, "Desk");
  // The counter goes up even though the group was named "Desk" and not by the proposed number.
  EXPECT_EQ(*w().groupNameCounter, 5);
}

TEST_F(ListPalettes, AClickWithoutADragOpensTheFieldAndAnotherClickCommits) {
  std::int32_t lamp = Cube("Lamp");
  // Five pixels below the header, which is inside the first row, the lamp's.
  const Point onName{60, static_cast<std::int32_t>(list_.top + kListHeaderHeight + 5)};
  EXPECT_EQ(ClickListPalette(onName, kGroupsListPalette, &list_, lamp, 14, 0, palette_, bar_), 0);
  ASSERT_NE(gPaletteNameField, nullptr) << "the button was up: no drag, the field opened";
  // No return is typed, so the new name is still only in the field when the next click comes.
  Type("Torch");
  // A click elsewhere in the palette ends the edit, applying the name.
  const Point below{60, 120};
  ClickListPalette(below, kGroupsListPalette, &list_, lamp, 14, 0, palette_, bar_);
  EXPECT_EQ(gPaletteNameField, nullptr);
  EXPECT_EQ(ObjectName(lamp), "Torch");
  EXPECT_EQ(CommitPaletteNameEdit(-1), 0) << "nothing left to commit";
}

TEST_F(ListPalettes, ThirtyRowsWithTenVisibleScrollToTwenty) {
  for (int i = 0; i < 30; ++i) Cube("Box");
  ASSERT_EQ(CountGroupsListRows(kSlot, CurrentGroupOf(kSlot)), 30);
  // Both values are out of range on purpose: 30 rows less 10 visible leave a maximum of 20, and
  // the value of 25 has to be pulled back to it.
  SetControlMaximum(bar_, 100);
  SetControlValue(bar_, 25);
  UpdateListPaletteScroll(kGroupsListPalette, &list_, bar_);
  EXPECT_EQ(GetControlMaximum(bar_), 20);
  EXPECT_EQ(GetControlValue(bar_), 20);
  // Rows already visible do not scroll; a later row becomes the last visible one.
  SetControlValue(bar_, 0);
  // From the top, rows 0 to 9 are visible, so row 5 needs no scrolling and the answer is 0.
  EXPECT_EQ(ScrollListPaletteToRow(kGroupsListPalette, 5, &list_, palette_, bar_), 0);
  // Row 14 becomes the last of ten visible rows, so the first is 14 - 10 + 1 = 5.
  EXPECT_EQ(ScrollListPaletteToRow(kGroupsListPalette, 14, &list_, palette_, bar_), 1);
  EXPECT_EQ(GetControlValue(bar_), 5);
  // Row 2 now lies above the first visible row, 5, and becomes the first itself.
  EXPECT_EQ(ScrollListPaletteToRow(kGroupsListPalette, 2, &list_, palette_, bar_), 1);
  EXPECT_EQ(GetControlValue(bar_), 2);
}

TEST_F(ListPalettes, ALayerNamedInThePaletteIsLayerNWithFlagsFive) {
  // SetUp fills only the groups entry, so the layers entry is borrowed here and emptied again by
  // the test, as TearDown does not touch it.
  gFloatingPalettes[kLayersListPalette].window = palette_;
  LayerList* layers = w().layers;
  AddLayer(layers, 0, "walls", kLayerVisible);
  const std::int16_t number = layers->nextNumber;
  StartLayerNameEdit(kSlot, -1);
  ASSERT_NE(gLayerNameField, nullptr);
  // A layer still to be made is asked for with -1 but held as -2 while its name is being edited.
  EXPECT_EQ(gLayerEditLayer, -2);
  char text[64] = {};
  GetFieldText(gLayerNameField, text, 63, nullptr);
  EXPECT_EQ(std::string(text), "layer " + std::to_string(number));
  // The proposal is committed untouched, so the layer takes the number read above and nextNumber
  // moves on by one.
  CommitLayerNameEdit();
  gFloatingPalettes[kLayersListPalette].window = nullptr;
  EXPECT_EQ(gLayerNameField, nullptr);
  ASSERT_EQ(layers->lastLayer, 2);
  EXPECT_EQ(std::string(layers->layers[2].name), "layer " + std::to_string(number));
  EXPECT_EQ(layers->layers[2].flags, kLayerVisible | kLayerSnapable);
  EXPECT_EQ(LastLayerInDisplayOrder(layers), 2);
  EXPECT_EQ(layers->nextNumber, number + 1);
}

// Keys typed into the layer name field reach it through the dispatcher, and the field
// scrolls so that its caret stays inside it however long the name grows.
TEST_F(ListPalettes, TheLayerNameFieldScrollsToItsCaretAsKeysArrive) {
  gFloatingPalettes[kLayersListPalette].window = palette_;
  StartLayerNameEdit(kSlot, -1);
  ASSERT_NE(gLayerNameField, nullptr);
  Rect view{};
  TEGetViewRect(gLayerNameField, &view);
  // An offset past the end is cut back to the text's length, which leaves a caret behind the
  // proposed name, so the keys add to it instead of replacing it.
  TESetSelect(32767, 32767, gLayerNameField);
  const std::string typed = "a very long name for a layer of the walls and roofs";
  for (char c : typed) {
    EventRecord e{};
    e.what = keyDown;
    e.message = static_cast<unsigned char>(c);
    DoEvent(&e);
    // Checked after each key, so a failure names the character at which the caret left the field.
    // The view rectangle was read once, before typing, and is taken to stay put while the text
    // scrolls in it.
    const Point caret = TEGetPoint(TEGetSelEnd(gLayerNameField), gLayerNameField);
    ASSERT_LE(caret.h, view.right) << "after '" << c << "'";
    ASSERT_GE(caret.h, view.left) << "after '" << c << "'";
  }
  char text[128] = {};
  GetFieldText(gLayerNameField, text, 127, nullptr);
  EXPECT_NE(std::string(text).find("roofs"), std::string::npos);
  CommitLayerNameEdit();
  gFloatingPalettes[kLayersListPalette].window = nullptr;
}

TEST_F(ListPalettes, DraggingBelowTheListScrollsOneRowEveryFourTicks) {
  std::vector<std::int32_t> nodes;
  for (int i = 0; i < 30; ++i) nodes.push_back(Cube("Box"));
  const std::int32_t top = CurrentGroupOf(kSlot);
  UpdateListPaletteScroll(kGroupsListPalette, &list_, bar_);
  ASSERT_EQ(GetControlMaximum(bar_), 20);
  SetControlValue(bar_, 0);

  // Window points to the headless screen.
  auto screen = [&](Point local) {
    // LocalToGlobal works in the current port, so the palette has to be made current for the
    // conversion and the former port put back.
    GrafPtr saved = CurrentPort();
    SetPort(palette_);
    LocalToGlobal(&local);
    SetPort(saved);
    return win32::POINT{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
  };
  const Point start{60, static_cast<std::int32_t>(list_.top + kListHeaderHeight + 5)};
  win32::POINT s = screen(start);
  host::headless::MoveMouse(s.x, s.y);
  host::headless::PressButton();
  // The click handler runs once the press was taken off the queue.
  win32::MSG press;
  // Earlier messages are dropped along with the press. The button itself stays down, which is what
  // the drag routine goes on to follow.
  while (win32::PeekMessageA(&press, nullptr, 0, 0, win32::PM_REMOVE))
    if (press.message == win32::WM_LBUTTONDOWN) break;
  int step = 0;
  std::int64_t scrollStart = 0;
  // Plays the user while the drag routine waits: a move of 3 pixels starts the drag, a jump to 30
  // pixels below the list starts the scrolling, and the button is let go only once the bar stands
  // at 20.
  host::headless::SetIdleHandler([&] {
    if (step == 0) {
      win32::POINT p = screen(Point{start.h, start.v + 3});
      host::headless::MoveMouse(p.x, p.y);
    } else if (step == 1) {
      win32::POINT p = screen(Point{start.h, list_.bottom + 30});
      // Noted before the pointer moves, so the time measured covers the whole of the scrolling.
      scrollStart = TickCount64();
      host::headless::MoveMouse(p.x, p.y);
    } else if (GetControlValue(bar_) == 20) {
      host::headless::ReleaseButton();
    } else {
      return false;
    }
    ++step;
    return true;
  });
  std::int32_t moved = -1;
  // Returns only after the button is released, so the handler must already be in place. The node
  // at the drop comes back through moved.
  std::int16_t result =
      DragListPaletteRow(kGroupsListPalette, &list_, nodes[0], kListHeaderHeight, 0, start, palette_, bar_, &moved);
  const std::int64_t elapsed = TickCount64() - scrollStart;
  host::headless::SetIdleHandler(nullptr);

  EXPECT_EQ(GetControlValue(bar_), 20) << "it stopped at the maximum";
  // Twenty rows have 19 waits of four ticks between them, so at least 76 ticks must pass. The
  // upper bound of 86 allows for a wait before the first row and a little over.
  EXPECT_GE(elapsed, 4 * 19);
  EXPECT_LE(elapsed, 4 * 21 + 2);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(moved, nodes[29]);
  // Rows count from 0, so 29 is the last of the thirty.
  EXPECT_EQ(RowOfNode(kSlot, top, nodes[0]), 29) << "dropped on the last row";
}

}  // namespace
}  // namespace apptest
