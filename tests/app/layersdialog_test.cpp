// The Layers dialog run for real on Untitled-1: New, Top and Sort change the list in
// place, and Cancel puts back exactly what was there.
#include <string>
#include <vector>

#include "model/layerlist.h"
#include "model/layers.h"
#include "platform/win32/dialogs.h"
#include "shell/viewcommands.h"
#include "tests/app/shell_fixture.h"

namespace apptest {
namespace {

// Follows the next links from firstInOrder, so the names come in list order rather than slot
// order. A negative index ends the walk, and the cap of 100 names ends it even if the links form a
// loop.
std::vector<std::string> Order(const LayerList* list) {
  std::vector<std::string> names;
  for (std::int16_t l = list->firstInOrder; l >= 0 && names.size() < 100; l = list->layers[l].next)
    names.emplace_back(list->layers[l].name);
  return names;
}

// Names and flags are held by slot and the order by links, so a layer put back in another slot
// makes two snapshots differ even where the order reads the same.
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
  Snapshot s{{}, {}, Order(list), list->lastLayer, list->activeLayer, list->flags, list->nextNumber};
  // lastLayer is an index, not a count, so the loop includes it.
  for (std::int16_t l = 0; l <= list->lastLayer; ++l) {
    s.names.emplace_back(list->layers[l].name);
    s.flags.push_back(list->layers[l].flags);
  }
  return s;
}

// Posting only queues the command for the topmost dialog, so its effect can be read at a later
// idle call, not straight after.
void Post(std::int16_t item) {
  win32::HWND top = gDialogWindows[gDialogDepth];
  win32::PostMessageA(top, win32::WM_COMMAND, static_cast<win32::WPARAM>(item), 0);
}

TEST_F(ShellTest, CancelInTheLayersDialogRestoresEverything) {
  LayerList* list = gWindowRecords[2].layers;
  ASSERT_NE(list, nullptr);
  AddLayer(list, 0, "roof", kLayerVisible | kLayerGhosted);
  AddLayer(list, 0, "base", kLayerVisible | kLayerLocked);
  list->activeLayer = 1;
  list->flags = kLayersPasteOnActive;
  const Snapshot before = Take(list);

  std::vector<std::string> inside;
  int step = 0;
  // Each idle call does at most one step. Returning false leaves step as it is, so a step whose
  // dialog is not yet at the expected depth is tried again.
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth < 0) return false;
    switch (step) {
      case 0:
        if (gDialogDepth != 0) return false;
        Post(8);  // New...
        break;
      case 1:
        if (gDialogDepth != 1) return false;
        win32::SetDlgItemTextA(gDialogWindows[1], 4, "walls");
        Post(1);
        break;
      case 2:
        // Depth 0 again means the nested dialog has closed, so the order read here includes
        // "walls".
        if (gDialogDepth != 0) return false;
        inside = Order(list);
        Post(9);  // Top
        break;
      case 3:
        Post(14);  // Sort
        break;
      case 4:
        inside.insert(inside.end(), {"|"});
        for (const std::string& n : Order(list)) inside.push_back(n);
        Post(2);  // Cancel
        break;
      default:
        return false;
    }
    ++step;
    return true;
  });
  DoOptionsMenu(11);
  // The handler holds references to this test's locals and must not outlive them.
  host::headless::SetIdleHandler(nullptr);

  ASSERT_EQ(step, 5) << "the dialog ran every step";
  // New added "walls" at the end, Top and Sort changed the order.
  const std::vector<std::string> expected = {"layer 1", "roof", "base", "walls", "|",
                                             "base", "layer 1", "roof", "walls"};
  EXPECT_EQ(inside, expected);
  EXPECT_EQ(Take(list), before);
  EXPECT_EQ(gLayersDialogList, nullptr);
}

}  // namespace
}  // namespace apptest
