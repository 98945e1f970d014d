/*
 * Checks the path from a chosen tool to the words in the Edit menu. UndoNameForTool turns a tool
 * number and the option globals into a name index, SetUndoNameForTool files that index in the
 * window's name bytes, and the menu functions turn an index into the text of the Undo and Redo
 * items. The table test works on globals alone, while the fixture tests use the window of a
 * scratch project.
 */
#include <gtest/gtest.h>

#include "materials/mappingtools.h"
#include "scratch_fixture.h"
#include "shell/tooldispatch.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/sectiondialogs.h"
#include "tools/options/sphereoptions.h"
#include "tools/options/toolstate.h"
#include "tools/symbols/instancedialogs.h"
#include "tests/toolbox/menu_text.h"

namespace {

class UndoNames : public ScratchProject {
 protected:
  void SetUp() override {
    ScratchProject::SetUp();
    // No name index is -1, so the first menu call of a test rebuilds the text; an index left over
    // from an earlier test could otherwise count as already shown.
    gUndoMenuShown = gRedoMenuShown = -1;
  }
  std::uint8_t* names() { return window().undoNames; }
};

TEST(UndoNameTable, ToolsAndTheirOptions) {
  // A null option marks a row that is looked up by the tool number alone.
  struct Row {
    std::int16_t tool;
    std::int16_t* option;
    std::int16_t value;
    std::uint8_t name;
  };
  // A negative tool number gives its absolute value as the name, -72 to 72, and a tool without a
  // name gives 0. For 316 the extra bit 0x02 moves the name from 68 to 67.
  const Row rows[] = {
      {210, nullptr, 0, 3},
      {-72, nullptr, 0, 72},
      {367, nullptr, 0, 0},
      {999, nullptr, 0, 0},
      {291, &gTransformCopyMode, 3, 109},  // Rotate (Multi-Copy)
      {291, &gTransformCopyMode, 2, 51},   // Rotate (Copy)
      {291, &gTransformCopyMode, 4, 42},   // Rotate
      {233, &gShapeObjectType, 205, 2},
      {316, reinterpret_cast<std::int16_t*>(&gSmoothingOption.flags), 0x40, 68},
      {316, reinterpret_cast<std::int16_t*>(&gSmoothingOption.flags), 0x42, 67},
  };
  for (const Row& r : rows) {
    std::int16_t saved = r.option ? *r.option : 0;
    if (r.option) *r.option = r.value;
    EXPECT_EQ(UndoNameForTool(r.tool), r.name) << r.tool << " option " << r.value;
    if (r.option) *r.option = saved;
  }
  // The options kept in bytes.
  auto byOption = [](std::int16_t tool, auto& option, int value, int name) {
    const auto saved = option;
    // The auto& parameter makes decltype a reference type, so the reference is stripped to cast
    // the int to the variable's own type.
    option = static_cast<std::remove_reference_t<decltype(option)>>(value);
    EXPECT_EQ(UndoNameForTool(tool), name) << tool << " option " << value;
    option = saved;
  };
  byOption(212, gRevolutionType, 3, 161);
  byOption(364, gLineEditOperation, 9, 128);
  byOption(349, gTrimSplitStitchMode, 4, 102);  // Split Two Objects
  byOption(349, gTrimSplitStitchMode, 10, 89);
  byOption(349, gTrimSplitStitchMode, 11, 0);
  byOption(212, gRevolutionType, 6, 0);
  byOption(319, gTextureMapToolFlags, 2, 167);
  byOption(319, gTextureMapToolFlags, 1, 166);
  byOption(374, gSphericalOptions.type, 8, 0);
  byOption(374, gSphericalOptions.type, 7, 147);
  byOption(365, gDefinitionObjectsStatus, 3, 136);
  byOption(365, gDefinitionObjectsStatus, 0, 0);
  byOption(216, gSectionType, 7, 24);
  byOption(305, gSeparateMode, 2, 149);
  byOption(347, gRoundingTypeOption, 1, 132);
  byOption(347, gRoundingTypeOption, 2, 139);
  // The method is tried with the type held at 0. byOption has put the type back to its earlier
  // value, so it is set outright here.
  gRoundingTypeOption = 0;
  byOption(347, gRoundingMethodOption, 2, 135);
  byOption(347, gRoundingMethodOption, 0, 133);
  gRoundingTypeOption = 1;
  gAttachEntireObject = 0;
  gTransformCopyMode = 1;
  EXPECT_EQ(UndoNameForTool(332), 96);
  gTransformCopyMode = 0;
  EXPECT_EQ(UndoNameForTool(332), 95);
  gDeformMode = 2;
  gDeformKind = 6;
  EXPECT_EQ(UndoNameForTool(342), 159);
  gDeformMode = 0;
  gDeformKind = 0;
}

TEST_F(UndoNames, ChoosingToolsProposesNamesAndKeepsTheOneBefore) {
  names()[kUndoName] = 27;  // Union is the newest step
  SetUndoNameForTool(kSlot, 210);
  EXPECT_EQ(names()[kUndoName], 3);
  EXPECT_EQ(names()[kNamePending], 1);
  EXPECT_EQ(names()[kSavedUndoName], 27);
  // A name is already pending, so 4 replaces the proposed 3 without a save; saving again would put
  // 3 over 27, the name of the newest real step.
  SetUndoNameForTool(kSlot, 211);
  EXPECT_EQ(names()[kUndoName], 4);
  EXPECT_EQ(names()[kSavedUndoName], 27) << "the name from before the first choice stays";
  SetUndoNameForTool(kSlot, kPickToolId);
  EXPECT_EQ(names()[kUndoName], 4) << "the pick tool changes no name byte";
  window().kind = kSecondWindowKind;
  SetUndoNameForTool(kSlot, 300);
  EXPECT_EQ(names()[kUndoName], 4) << "only modeling windows";
  window().kind = kModelWindowKind;
}

TEST_F(UndoNames, EditMenuTextsAreRebuiltOnlyWhenTheNameChanges) {
  SetUndoMenuText(kSlot, 3);
  EXPECT_EQ(ShownMenuItemText(kEditMenu, kEditUndo), "Undo Extruded Object\tCtrl+Z");
  unsigned char shown[256];
  GetMenuItemText(GetMenuHandle(kEditMenu), kEditUndo, shown);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(shown + 1), shown[0]), "Undo Extruded Object");
  // The index already shown does not touch the menu: a text put there stays.
  const unsigned char marker[] = "\x06marker";
  // The marker is a length-prefixed string: the first byte is the length, 6, and the hex escape
  // ends there because m is no hex digit.
  SetMenuItemText(GetMenuHandle(kEditMenu), kEditUndo, marker);
  SetUndoMenuText(kSlot, 3);
  EXPECT_EQ(ShownMenuItemText(kEditMenu, kEditUndo), "marker") << "the index already shown does not touch the menu";
  SetUndoMenuTextForLine(kSlot, 4);
  EXPECT_EQ(ShownMenuItemText(kEditMenu, kEditUndo), "Undo Arc\tCtrl+Z");
  SetUndoMenuText(kSlot, 3);
  EXPECT_EQ(ShownMenuItemText(kEditMenu, kEditUndo), "Undo Extruded Object\tCtrl+Z") << "always rebuilt after a line";
  SetRedoMenuText(kSlot, 42);
  EXPECT_EQ(ShownMenuItemText(kEditMenu, kEditRedo), "Redo Rotate \tCtrl+B");
  SetRedoMenuText(-1, 0);
  EXPECT_EQ(ShownMenuItemText(kEditMenu, kEditRedo), "Redo\tCtrl+B");
  window().kind = kSecondWindowKind;
  SetUndoMenuText(kSlot, 5);
  EXPECT_EQ(ShownMenuItemText(kEditMenu, kEditUndo), "Undo\tCtrl+Z") << "other kinds carry no name";
  window().kind = kModelWindowKind;
}

TEST_F(UndoNames, RefreshShowsTheUndoNameAndProposesAgain) {
  names()[kUndoName] = 31;
  names()[kRedoName] = 7;
  gActiveToolId = 301;
  // The menu has to take its text before the new proposal: 31 is shown as Group, then tool 301
  // puts 32 in the name byte and 31 goes to the saved byte.
  RefreshUndoMenuText(kSlot);
  EXPECT_EQ(ShownMenuItemText(kEditMenu, kEditUndo), "Undo Group\tCtrl+Z");
  EXPECT_EQ(names()[kRedoName], 0);
  EXPECT_EQ(names()[kUndoName], 32);
  EXPECT_EQ(names()[kSavedUndoName], 31);
  gActiveToolId = kPickToolId;
}

}  // namespace
