// The Layers and Objects dialogs run for real on Untitled-1: what is done in them
// changes the project in place, and Cancel puts back exactly what was there.
#include <functional>
#include <string>
#include <vector>

#include "base/listpalettes.h"
#include "model/grouptools.h"
#include "model/objectattributes.h"
#include "model/groups.h"
#include "ui/layerlist.h"
#include "model/layers.h"
#include "platform/win32/dialogs.h"
#include "shell/viewcommands.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/project_fixture.h"
#include "tests/ui/dialog_script.h"
#include "ui/objectslist.h"

namespace apptest {
namespace {

// Follows the next links from firstInOrder, so the names come in display order and not in array
// order. A negative index ends the chain. The cap of 100 names lets a chain that has been linked
// into a loop fail a comparison instead of hanging the test.
std::vector<std::string> Order(const LayerList* list) {
  std::vector<std::string> names;
  for (std::int16_t l = list->firstInOrder; l >= 0 && names.size() < 100; l = list->layers[l].next)
    names.emplace_back(list->layers[l].name);
  return names;
}

// names and flags go by array index while order goes by the links, so both a rewritten layer and a
// mere relinking make two snapshots unequal. The defaulted comparison takes in a newly added field
// by itself, but Take must fill it.
struct Snapshot {
  std::vector<std::string> names;
  std::vector<std::int16_t> flags;
  std::vector<std::string> order;
  std::int16_t last;
  std::int16_t active;
  std::int16_t options;
  std::int16_t nextNumber;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const LayerList* list) {
  // The initializers are matched to the fields by position, so the order here must follow the
  // declaration. The two empty lists are filled by the loop below.
  Snapshot s{{}, {}, Order(list), list->lastLayer, list->activeLayer, list->flags, list->nextNumber};
  // lastLayer is an index and not a count, hence the <=: a value of 2 means three layers.
  for (std::int16_t l = 0; l <= list->lastLayer; ++l) {
    s.names.emplace_back(list->layers[l].name);
    s.flags.push_back(list->layers[l].flags);
  }
  return s;
}

// Needs an open dialog, as gDialogDepth is negative when there is none. Posting instead of sending
// lets the command run from the dialog's own message loop, after the idle handler has returned, so
// its effect can only be seen by a later step.
void Post(std::int16_t item) {
  win32::HWND top = gDialogWindows[gDialogDepth];
  win32::PostMessageA(top, win32::WM_COMMAND, static_cast<win32::WPARAM>(item), 0);
}

// Options > Layers... with the user's steps taken in turn while the loop idles; a step
// answers false while what it waits for has not come. True when every step was taken.
bool RunLayersDialog(const std::vector<std::function<bool()>>& steps) {
  std::size_t next = 0;
  host::headless::SetIdleHandler([&] {
    // The order of the tests matters: a step is called only with a dialog open and while steps
    // remain. A step that answers false is called again at a later idle, so it must change nothing
    // before it does so.
    if (gDialogDepth < 0 || next >= steps.size() || !steps[next]()) return false;
    ++next;
    return true;
  });
  // The dialog runs inside this call, which is why the handler is installed before it. It is taken
  // out right after, since it refers to this function's locals.
  DoOptionsMenu(11);
  host::headless::SetIdleHandler(nullptr);
  return next == steps.size();
}

TEST_F(ShellTest, CancelInTheLayersDialogRestoresEverything) {
  LayerList* list = gWindowRecords[2].layers;
  ASSERT_NE(list, nullptr);
  AddLayer(list, 0, "roof", kLayerVisible | kLayerGhosted);
  AddLayer(list, 0, "base", kLayerVisible | kLayerLocked);
  // The active layer and the list's flags are set before the snapshot, so they too are part of
  // what Cancel has to bring back.
  list->activeLayer = 1;
  list->flags = kLayersPasteOnActive;
  const Snapshot before = Take(list);

  std::vector<std::string> inside;
  ASSERT_TRUE(RunLayersDialog({
      [] { return gDialogDepth == 0 && (Post(8), true); },  // New...
      [] {
        // New... opens a second dialog above the first, at depth 1. Until it is there the step
        // answers false and is tried again.
        if (gDialogDepth != 1) return false;
        win32::SetDlgItemTextA(gDialogWindows[1], 4, "walls");
        Post(1);
        return true;
      },
      [&] {
        if (gDialogDepth != 0) return false;
        // Read before Top is posted, so this is the order that New alone produced.
        inside = Order(list);
        Post(9);  // Top
        return true;
      },
      [] { return Post(14), true; },  // Sort
      [&] {
        // The bar parts the order after New from the order after Sort. The one between, after Top,
        // is not recorded.
        inside.insert(inside.end(), {"|"});
        for (const std::string& n : Order(list)) inside.push_back(n);
        Post(2);  // Cancel
        return true;
      },
  })) << "the dialog ran every step";
  // New added "walls" at the end, Top and Sort changed the order.
  const std::vector<std::string> expected = {"layer 1", "roof", "base", "walls", "|",
                                             "base", "layer 1", "roof", "walls"};
  EXPECT_EQ(inside, expected);
  EXPECT_EQ(Take(list), before);
  EXPECT_EQ(gLayersDialogList, nullptr);
}

// A quit while the dialog is open ends it as Cancel does: the layers as they were.
TEST_F(ShellTest, AQuitInTheLayersDialogRestoresEverythingAsCancelDoes) {
  LayerList* list = gWindowRecords[2].layers;
  ASSERT_NE(list, nullptr);
  AddLayer(list, 0, "roof", kLayerVisible | kLayerGhosted);
  AddLayer(list, 0, "base", kLayerVisible | kLayerLocked);
  const Snapshot before = Take(list);
  std::vector<std::string> sorted;
  ASSERT_TRUE(RunLayersDialog({
      [] { return gDialogDepth == 0 && (Post(14), true); },  // Sort
      [&] {
        if (gDialogDepth != 0) return false;
        sorted = Order(list);
        win32::PostQuitMessage(0);
        return true;
      },
  }));
  win32::MSG quit{};
  // Besides proving that the dialog passed the quit on, PM_REMOVE takes it off the queue, so that
  // no later message loop ends on it.
  EXPECT_TRUE(win32::PeekMessageA(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE))
      << "the quit is left for the program's own loop";
  // The layers started as "layer 1", "roof", "base", so this shows there was a changed order to
  // restore.
  EXPECT_EQ(sorted, (std::vector<std::string>{"base", "layer 1", "roof"}));
  EXPECT_EQ(Take(list), before);
  EXPECT_EQ(gLayersDialogList, nullptr);
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

// The using declaration makes the helper public, so tests that derive from ShellTest can call it.
// No Cubes object is ever made.
struct Cubes : ProjectTest {
  using ProjectTest::BuildUnitCube;
};

TEST_F(ShellTest, CancelInTheObjectsDialogUndoesItsDeletionsAndNewGroups) {
  constexpr std::int16_t kSlot = 2;
  ProjectModel& p = gWindowRecords[kSlot].project;
  // Room is made before the last index is raised, because the new node is written at that index.
  // The result is the node's index, which serves as the parent of further nodes.
  auto node = [&](std::uint8_t kind, std::int32_t parent, std::int32_t item) {
    EXPECT_EQ(GrowGroupNodes(kSlot, 1), 0);
    std::int32_t n = ++*p.lastGroupNode;
    InsertGroupNode(kSlot, p.groupNodes, n, kind, parent, item, -1, 0);
    return n;
  };
  const std::int32_t root = *p.currentGroup;
  const std::int32_t g = node(kNodeGroup2, root, -1);
  const std::int32_t c1 = Cubes::BuildUnitCube(kSlot);
  node(kNodeObject, g, c1);
  const std::int32_t c2 = Cubes::BuildUnitCube(kSlot);
  node(kNodeObject, g, c2);
  // Taken once the group and its two cubes are in place, so the node made by New is expected at
  // lastNode + 1.
  const std::int32_t lastNode = *p.lastGroupNode;
  const std::int32_t start = *gWindowRecords[kSlot].journalEnd;

  bool deleted = false;
  bool added = false;
  int step = 0;
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth != 0) return false;
    switch (step) {
      case 0:
        Post(4);  // New
        break;
      case 1: {
        added = *p.lastGroupNode == lastNode + 1 && p.groupNodes[lastNode + 1].kind == kNodeGroup2;
        // A click on the group's name selects its row.
        const win32::RECT list = dialogtest::ItemScreenRect(gDialogWindows[0], 11);
        const int row = static_cast<int>(RowOfNode(kSlot, root, g));
        host::headless::AdvanceClock(2000);
        // Each level of nesting moves a name 12 pixels right: at depth 1 the click lands 26 + 12 +
        // 8 = 46 pixels into the list. The row is looked up because the new group takes a row as
        // well.
        host::headless::Click(list.left + 26 + 12 * GroupNodeDepth(kSlot, root, g) + 8,
                              list.top + static_cast<int>(kListHeaderHeight + kListRowHeight * row) + 6);
        break;
      }
      case 2:
        Post(5);  // Delete
        break;
      case 3:
        // Deleting the group must free its node and both cubes. This is read before Cancel is
        // posted, as Cancel undoes it.
        deleted = p.groupNodes[g].kind == kNodeFree && !ObjectSlotInUse(&p.objects[c1]) &&
                  !ObjectSlotInUse(&p.objects[c2]);
        Post(2);  // Cancel
        break;
      default:
        return false;
    }
    ++step;
    return true;
  });
  DoOptionsMenu(22);
  host::headless::SetIdleHandler(nullptr);

  ASSERT_EQ(step, 4);
  EXPECT_TRUE(added);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(*gWindowRecords[kSlot].journalEnd, start);
  EXPECT_TRUE(ObjectSlotInUse(&p.objects[c1]));
  EXPECT_TRUE(ObjectSlotInUse(&p.objects[c2]));
  EXPECT_EQ(p.groupNodes[g].kind, kNodeGroup2);
  // The parent is reached through the object's own node index, so the link from object to node is
  // checked together with the one from node to group.
  EXPECT_EQ(p.groupNodes[p.objects[c1].groupNode].parent, g);
  EXPECT_EQ(p.groupNodes[p.objects[c2].groupNode].parent, g);
  EXPECT_EQ(CountGroupsListRows(kSlot, root), 3) << "the new group is gone";
}


// The Objects dialog's list of thirty objects scrolled by dragging its thumb: the thumb
// stays where it was let go and the list shows the rows from there.
TEST_F(ShellTest, DraggingTheObjectsDialogsThumbScrollsItsList) {
  constexpr std::int16_t kSlot = 2;
  ProjectModel& p = gWindowRecords[kSlot].project;
  for (int k = 0; k < 30; ++k) {
    const std::int32_t cube = Cubes::BuildUnitCube(kSlot);
    ASSERT_EQ(GrowGroupNodes(kSlot, 1), 0);
    const std::int32_t n = ++*p.lastGroupNode;
    InsertGroupNode(kSlot, p.groupNodes, n, kNodeObject, *p.currentGroup, cube, -1, 0);
    // Rows of their own, so that a scrolled list looks another.
    const std::string name = "cube " + std::to_string(k * 7);
    SetObjectName(&p.objects[cube], &p.objects[cube].ring, kTagName, name.c_str());
  }
  // Reads a strip 218 pixels wide to the left of the scroll bar. The bar itself is left out, so a
  // moved thumb alone cannot make two readings differ.
  auto list = [](win32::HWND d) {
    win32::RECT bar{};
    win32::GetWindowRect(dialogtest::DialogScrollBar(d), &bar);
    std::vector<std::uint32_t> pixels;
    for (int y = bar.top + 2; y < bar.bottom - 2; ++y)
      for (int x = bar.left - 220; x < bar.left - 2; ++x) pixels.push_back(host::headless::Pixel(x, y));
    return pixels;
  };
  std::vector<std::uint32_t> before, after;
  int value = 0;
  dialogtest::Script script;
  script.Add(dialogtest::kAnyDialog, [&](win32::HWND d) {
    // A fatal assertion in a lambda leaves only the lambda, so the script is not stopped by it.
    ASSERT_NE(dialogtest::DialogScrollBar(d), nullptr);
    before = list(d);
  });
  script.DragThumb(dialogtest::kAnyDialog, 60);
  script.Add(dialogtest::kAnyDialog, [&](win32::HWND d) {
    value = win32::GetScrollPos(dialogtest::DialogScrollBar(d), win32::SB_CTL);
    after = list(d);
    win32::PostMessageA(d, win32::WM_COMMAND, 2, 0);
  });
  script.Install();
  // The choice is only queued here. The dialog opens and runs its script within Pump, so the
  // script has to be installed first.
  ASSERT_TRUE(QueueMenuChoice("Options", {22}));  // Objects...
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  EXPECT_GT(value, 0) << "the thumb went back";
  EXPECT_NE(before, after) << "the list did not scroll";
}

}  // namespace
}  // namespace apptest
