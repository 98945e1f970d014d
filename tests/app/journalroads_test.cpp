// Dialogs and name edits that record a journal step while they run, left the user's ways
// (Cancel, Escape, OK with nothing changed): the Edit menu reads as it read before, Undo
// and Redo take back and bring back what they did before, and an existing Redo survives;
// what Undo brings back stands in the drawing as a whole drawing would draw it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/listpalettes.h"
#include "model/attributes.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "tests/app/session_fixture.h"
#include "toolbox/menus.h"

namespace apptest {
namespace {

// What the user can read and do in the Edit menu, and where the journals stand.
struct EditState {
  std::vector<std::string> texts;
  std::vector<bool> enabled;
  std::int32_t newest = -1, end = -1, redoLast = -1, redoWrite = -1;
};

std::string Describe(const EditState& s) {
  std::string out;
  for (std::size_t i = 0; i < s.texts.size(); ++i) out += "\"" + s.texts[i] + (s.enabled[i] ? "\" " : "\" (grey) ");
  return out + "journal " + std::to_string(s.newest) + "/" + std::to_string(s.end) + ", redo " +
         std::to_string(s.redoLast) + "/" + std::to_string(s.redoWrite);
}

class JournalRoads : public SessionTest {
 protected:
  EditState Edit() const {
    EditState s;
    MenuHandle edit = GetMenuHandle(kEditMenu);
    for (std::int16_t item : {kEditUndo, kEditRedo, kEditRedoAll, kEditReplay}) {
      s.texts.push_back(ShownMenuText(kEditMenu, item));
      s.enabled.push_back(IsMenuItemEnabled(edit, item));
    }
    s.newest = *W().journalNewest, s.end = *W().journalEnd;
    s.redoLast = gRedoLastStep, s.redoWrite = gRedoWritePosition;
    return s;
  }

  // Two boxes typed in, the second taken back: Undo and Redo both name a step.
  void TwoBoxesOneUndone() {
    ChooseFromPopout(6, 1);  // Extruded objects
    ChooseFromPopout(7, 0);  // the rectangle
    TypeInput({"0,0,0", "20,20,0", "10"});
    TypeInput({"40,0,0", "60,20,0", "10"});
    ASSERT_EQ(LiveObjects().size(), 2u);
    CtrlKey('Z');
    ASSERT_EQ(LiveObjects().size(), 1u);
    ASSERT_EQ(Trimmed(EditItem(2)), "Redo Extruded Object");
  }

  static std::string Trimmed(std::string s) {
    const std::size_t tab = s.find('\t');
    if (tab != std::string::npos) s.resize(tab);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  std::string ObjectName(std::int32_t o) const {
    char name[64] = {};
    GetObjectName(&W().project.objects[o], W().project.objects[o].ring, kTagName, name);
    return name;
  }
};

// Query Object opened from the Objects palette and left without a change, by Cancel, by
// Cancel after Object Attributes was cancelled inside it, or by OK.
TEST_F(JournalRoads, QueryObjectLeftUnchangedKeepsUndoAndRedo) {
  constexpr std::int32_t kQueryObject = 6005, kAttributes = 6006;
  constexpr int kEditAttributes = 19;
  struct Case {
    const char* what;
    std::vector<DialogClick> clicks;
  };
  const std::vector<Case> cases = {
      {"Cancel", {{kQueryObject, cancel}}},
      {"Edit..., Cancel, Cancel", {{kQueryObject, kEditAttributes}, {kAttributes, cancel}, {kQueryObject, cancel}}},
      {"OK", {{kQueryObject, ok}}},
  };
  TwoBoxesOneUndone();
  const std::int32_t box = LiveObjects()[0];
  const std::string name = ObjectName(box);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const EditState before = Edit();
    RunDialogs([] { ClickObjectsPaletteName(0, true); }, c.clicks);
    Pump();
    EXPECT_EQ(Describe(Edit()), Describe(before));
    EXPECT_EQ(ObjectName(box), name);
  }
  // Redo brings the second box back, and two Undos take both away, as before the dialogs.
  CtrlKey('B');
  EXPECT_EQ(LiveObjects().size(), 2u);
  EXPECT_EQ(Trimmed(EditItem(1)), "Undo Extruded Object");
  EXPECT_EQ(Trimmed(EditItem(2)), "Redo");
  CtrlKey('Z');
  CtrlKey('Z');
  EXPECT_TRUE(LiveObjects().empty());
  EXPECT_EQ(Trimmed(EditItem(1)), "Undo");
  EXPECT_EQ(Trimmed(EditItem(2)), "Redo Extruded Object");
}

// The Query tool on a symbol instance: its Symbol... dialog cancelled, then Query Object
// cancelled. Undo and Redo read as before, their keys with them, and Undo takes back the
// step it names.
TEST_F(JournalRoads, QueryToolOnAnInstanceCancelledTwiceKeepsTheEditItems) {
  constexpr std::int32_t kQueryObject = 6005, kInstance = 5083;
  constexpr int kKindButton = 10;
  TempFolder folder;
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0", "10"});
  const std::int32_t instance = InstanceOfAll(folder.path());
  ASSERT_NE(W().project.objects[instance].symbol, nullptr);
  const EditState before = Edit();
  ASSERT_NE(before.texts[0].find("\tCtrl+Z"), std::string::npos) << before.texts[0];
  ASSERT_TRUE(ChooseTool(345));  // Query
  RunDialogs(
      [&] {
        MoveIntoWindow();
        Give(At({20, 10, 0}));
      },
      {{kQueryObject, kKindButton}, {kInstance, cancel}, {kQueryObject, cancel}});
  EXPECT_EQ(Describe(Edit()), Describe(before));
  ASSERT_TRUE(ChooseTool(kPickToolId));
  CtrlKey('Z');
  EXPECT_FALSE(ObjectSlotInUse(&W().project.objects[instance])) << "Undo took back the instance's step";
}

// A name edit in the Objects palette that ends without a new name records nothing, and the
// Redo kept is still reached by its key while a name field is open.
TEST_F(JournalRoads, ARenameLeftWithoutANewNameRecordsNothing) {
  struct Case {
    const char* what;
    std::function<void()> keys;
  };
  const std::vector<Case> cases = {
      {"typed, then Escape",
       [] {
         host::headless::Type("Crate");
         host::headless::PressKey(win32::VK_ESCAPE);
       }},
      {"Return on the name as it was", [] { host::headless::PressKey(win32::VK_RETURN); }},
  };
  TwoBoxesOneUndone();
  const std::int32_t box = LiveObjects()[0];
  const std::string name = ObjectName(box);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const EditState before = Edit();
    ClickObjectsPaletteName(0, false);
    Pump();
    ASSERT_NE(gPaletteNameField, nullptr) << "the name field opened";
    c.keys();
    Pump();
    EXPECT_EQ(gPaletteNameField, nullptr) << "the field closed";
    EXPECT_EQ(ObjectName(box), name);
    EXPECT_EQ(Describe(Edit()), Describe(before));
  }
  // Ctrl+B with a name field open again reaches the Edit menu.
  ClickObjectsPaletteName(0, false);
  Pump();
  ASSERT_NE(gPaletteNameField, nullptr);
  CtrlKey('B');
  EXPECT_EQ(LiveObjects().size(), 2u) << "the Redo kept from before";
}

// A box ghosted by the Ghost tool and a live box share their front bottom edge. Clear All
// Ghosted taken back by Undo brings the ghost back under the live box, as a whole drawing
// of the window draws it, not over it.
TEST_F(JournalRoads, AGhostBroughtBackByUndoIsDrawnUnderLiveObjects) {
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0", "10"});
  TypeInput({"0,0,0", "20,20,0", "5"});
  ASSERT_EQ(LiveObjects().size(), 2u);
  ASSERT_TRUE(ChooseTool(322));  // Ghost
  Run({At({10, 0, 10})});        // the taller box's top edge
  ASSERT_TRUE(ChooseTool(190));  // Pick
  int ghosted = 0;
  for (std::int32_t o : LiveObjects())
    if (GetObjectAttributeShort(&W().project.objects[o], kTagObjectFlags) & kObjectGhosted) ++ghosted;
  ASSERT_EQ(ghosted, 1) << "one box ghosted";
  // The shared edge as the window draws it with the ghost under the live box.
  const Point edge = ScreenPointOf(slot_, ModelPoint{10, 0, 0});
  const auto around = [&] {
    std::vector<std::uint32_t> out;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) out.push_back(host::headless::Pixel(edge.h + dx, edge.v + dy));
    return out;
  };
  const std::vector<std::uint32_t> drawn = around();

  ASSERT_TRUE(QueueMenuChoice("Edit", {21}));  // Clear All Ghosted
  host::headless::PressKey(win32::VK_RETURN);   // its warning's OK
  Pump();
  ASSERT_EQ(LiveObjects().size(), 1u) << "Clear All Ghosted took the ghost away";
  CtrlKey('Z');
  ASSERT_EQ(LiveObjects().size(), 2u) << "Undo brought it back";
  EXPECT_EQ(around(), drawn) << "the live edge stays over the ghost";
}

}  // namespace
}  // namespace apptest
