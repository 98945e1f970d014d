// The macro dialogs, the name prompt and the clipboard dialog, run headless: Macro Transformations (2927) with
// its buttons, slots, renaming and Cancel; the definition of a macro's steps (5056) with
// Tab, the type pop-up, dragging and Cancel; the name prompt (2919).
#include <cmath>
#include <cstring>
#include <string>

#include "model/objects.h"
#include "platform/win32/controls.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "toolbox/menus.h"
#include "views/previewpanes.h"
#include "shell/tooldispatch.h"
#include "tests/options/options_fixture.h"
#include "tests/options/query_fixture.h"
#include "tools/edit/macrodialogs.h"
#include "tools/edit/macros.h"
#include "tools/options/namedialogs.h"
#include "tests/ui/held_still.h"

namespace optionstest {
namespace {

constexpr std::int32_t kList = 2927;
constexpr std::int32_t kDefinition = 5056;
constexpr std::int32_t kPrompt = 2919;

class MacroDialogs : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    Clear();
  }
  void TearDown() override {
    Clear();
    OptionsTest::TearDown();
  }
  static void Clear() {
    FreeMacroTable(&gMacroTable);
    for (std::int16_t& s : gMacroIconTable) s = -1;
    gRecordingMacro = gAppliedMacro = gPlaceMacroIndex = -1;
    gPlaceApplyMacro = 0;
  }
  static std::int16_t Add(const char* name, std::initializer_list<MacroStep> steps = {}) {
    if (gMacroTable.last + 1 >= gMacroTable.capacity) {
      EXPECT_EQ(GrowMacroTable(&gMacroTable, 1), 0);
    }
    const auto i = ++gMacroTable.last;
    TransformationMacro& m = gMacroTable.macros[i];
    std::snprintf(m.name, sizeof m.name, "%s", name);
    EXPECT_EQ(GrowMacroSteps(&m, static_cast<std::int16_t>(steps.size())), 0);
    for (const MacroStep& s : steps) m.steps[++m.lastStep] = s;
    ComposeMacroMatrix(&m);
    return i;
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (std::int16_t i = 0; i <= gMacroTable.last; ++i) out.push_back(gMacroTable.macros[i].name);
    return out;
  }
  // A click on a row of the macro list.
  static Step SelectRow(int row) {
    return Do(kList, [row](win32::HWND d) {
      win32::HWND list = win32::GetDlgItem(d, 14);
      win32::RECT r{};
      win32::SendMessageA(list, win32::LB_GETITEMRECT, static_cast<win32::WPARAM>(row), reinterpret_cast<win32::LPARAM>(&r));
      win32::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      win32::ClientToScreen(list, &p);
      host::headless::Click(p.x, p.y);
    });
  }
  // A press on a step list row (first column, left of the values), dialog coordinates.
  static void PressRow(win32::HWND d, int row, bool release = true) {
    const Rect list = StepListRect(d);
    win32::POINT p{list.left + 8, list.top + row * kStepRowHeight + kStepRowHeight / 2};
    win32::ClientToScreen(d, &p);
    host::headless::MoveMouse(p.x, p.y);
    host::headless::PressButton();
    if (release) host::headless::ReleaseButton();
  }
};

TEST_F(MacroDialogs, ANewMacroIsProposedAsTmacOneAndEnablesTheButtons) {
  std::vector<bool> before, after;
  std::string proposed, slot;
  Run(kList, {Do(kList, [&](win32::HWND d) { before = {Enabled(d, 4), Enabled(d, 12), Enabled(d, 13)}; }),
              Click(kList, 11), Do(kPrompt, [&](win32::HWND d) { proposed = Text(d, 4); }), Ok(kPrompt),
              Do(kList,
                 [&](win32::HWND d) {
                   after = {Enabled(d, 4), Enabled(d, 12), Enabled(d, 13)};
                   slot = Text(d, 8);
                 }),
              Ok(kList)});
  EXPECT_EQ(before, std::vector<bool>(3, false));
  EXPECT_EQ(proposed, "Tmac 1");
  EXPECT_EQ(after, std::vector<bool>(3, true));
  EXPECT_EQ(slot, "Tmac 1") << "the first empty slot takes it";
  EXPECT_EQ(Names(), std::vector<std::string>{"Tmac 1"});
  EXPECT_EQ(gMacroIconTable[0], 0);
}

TEST_F(MacroDialogs, RenameUnknownSlotsAndDeleteAreCheckedAndCancelPutsEverythingBack) {
  Add("A"), Add("B"), Add("C");
  gMacroIconTable[0] = 1, gMacroIconTable[1] = 2, gMacroIconTable[2] = 0;
  gPlaceMacroIndex = 2, gPlaceApplyMacro = 1;
  std::vector<std::string> fields;
  std::int16_t placeAfterDelete = 0;
  std::vector<std::int16_t> slotsAfterDelete;
  Run(kList, Steps({{SelectRow(1), Click(kList, 13)},
                    Fill(kPrompt, 4, "A"),
                    {Ok(kPrompt)},
                    Fill(kList, 9, "Nope"),
                    {Ok(kList), SelectRow(0), Click(kList, 4),
                     Do(kList,
                        [&](win32::HWND d) {
                          fields = {Text(d, 8), Text(d, 9), Text(d, 10)};
                          placeAfterDelete = gPlaceMacroIndex;
                          slotsAfterDelete.assign(gMacroIconTable, gMacroIconTable + 3);
                        }),
                     Cancel(kList)}}));
  EXPECT_EQ(messages_, (std::vector<std::string>{
                           "The Transformation Macro \"A\" Already Exists.  Please Choose A Unique Name.",
                           "The Transformation Macro \"Nope\" does not exist."}));
  // Deleting A moved the slots and the place tool's macro down; its slot emptied.
  EXPECT_EQ(fields, (std::vector<std::string>{"B", "C", ""}));
  EXPECT_EQ(slotsAfterDelete, (std::vector<std::int16_t>{0, 1, -1}));
  EXPECT_EQ(placeAfterDelete, 1);
  // Cancel: the table, the slots and the place tool's macro as they were.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(gMacroIconTable[0], 1);
  EXPECT_EQ(gMacroIconTable[1], 2);
  EXPECT_EQ(gMacroIconTable[2], 0);
  EXPECT_EQ(gPlaceMacroIndex, 2);
  EXPECT_EQ(gPlaceApplyMacro, 1);
}

TEST_F(MacroDialogs, CancelWithNoMacrosKeepsTheTablesUnitSystem) {
  // A metric project: the empty table's lengths are metric too.
  constexpr std::int32_t kUnits = 5022, kConversion = 2935;
  Run(kUnits, {Click(kUnits, 6), Ok(kConversion), Ok(kUnits)});
  ASSERT_EQ(gMacroTable.unitSystem, 1);
  Run(kList, {Cancel(kList)});
  EXPECT_EQ(gMacroTable.unitSystem, 1) << "a macro recorded next would be taken as inches";
  Run(kUnits, {Click(kUnits, 5), Ok(kConversion), Ok(kUnits)});
  EXPECT_EQ(gMacroTable.unitSystem, 0);
}

TEST_F(MacroDialogs, ARenameSortsAndOkTakesTheSlotFields) {
  Add("A"), Add("B");
  Run(kList, Steps({{SelectRow(0), Click(kList, 13)}, Fill(kPrompt, 4, "Z"), {Ok(kPrompt)}, Fill(kList, 10, " Z "),
                    {Ok(kList)}}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "Z"}));
  EXPECT_EQ(gMacroIconTable[2], 1);
}

MacroStep S(std::int16_t type, ModelPoint p, double a, double b, double c) { return MacroStep{type, p, {a, b, c}}; }

TEST_F(MacroDialogs, RecordingUnderAnExistingNameAsksAndStartsItAfresh) {
  const std::int16_t old = Add("Lift", {S(kStepMove, {0, 0, 1}, 0, 0, 0), S(kStepMove, {0, 0, 2}, 0, 0, 0)});
  std::int16_t named = 0;
  RunWith([&] { named = NameNewMacro(2, 1); }, Steps({Fill(kPrompt, 4, "Lift"), {Ok(kPrompt)}}));
  EXPECT_EQ(named, 1);
  EXPECT_EQ(messages_, std::vector<std::string>{"Replace Existing Transformation Macro \"Lift\" ?"});
  EXPECT_EQ(gMacroTable.last, 0);
  EXPECT_EQ(gMacroTable.macros[old].lastStep, -1);
  EXPECT_EQ(gRecordingMacro, old);
  EXPECT_EQ(gMacroIconTable[0], old);
  // Without replacing, the same name is refused.
  RunWith([&] { named = NameNewMacro(2, 0); }, Steps({Fill(kPrompt, 4, "Lift"), {Ok(kPrompt)}}));
  EXPECT_EQ(named, 0);
  EXPECT_EQ(messages_, std::vector<std::string>{"The Transformation Macro \"Lift\" Already Exists."});
}

TEST_F(MacroDialogs, DefinitionTabsRoundTypesKeepAnglesStepsDragAndCancelRestores) {
  Add("M", {S(kStepMove, {1, 2, 3}, 0, 0, 0), S(kStepRotateX, {0, 0, 0}, 0.5, 0.2, 0.3),
            S(kStepScale, {0, 0, 0}, 2, 2, 2)});
  gMacroTable.current = 0;
  StepFieldPosition afterAll{}, afterOneMore{};
  std::vector<std::int16_t> types;
  double zAngle = 0;
  std::vector<StepFieldPosition> opened;
  // 13 values: the 13th Tab reaches the last, the 14th wraps to the first.
  std::vector<Step> steps;
  for (int i = 0; i < 13; ++i) steps.push_back(Do(kDefinition, [](win32::HWND) { host::headless::PressKey(0x09); }));
  steps.push_back(Do(kDefinition, [&](win32::HWND) { afterAll = OpenStepField(); }));
  steps.push_back(Do(kDefinition, [](win32::HWND) { host::headless::PressKey(0x09); }));
  steps.push_back(Do(kDefinition, [&](win32::HWND d) {
    afterOneMore = OpenStepField();
    PressRow(d, 2);  // the rotation's name row
  }));
  // The type pop-up's choice: Rotate Around Z.
  steps.push_back(Do(kDefinition, [&](win32::HWND d) { ChooseStepType(d, kStepRotateZ); }));
  steps.push_back(Do(kDefinition, [&](win32::HWND d) {
    const TransformationMacro& m = gMacroTable.macros[0];
    zAngle = m.steps[1].values[2];
    // Press the selected rotation and let go over the scale.
    PressRow(d, 2, false);
    const Rect list = StepListRect(d);
    win32::POINT p{list.left + 8, list.top + 6 * kStepRowHeight + 4};
    win32::ClientToScreen(d, &p);
    host::headless::MoveMouse(p.x, p.y);
    host::headless::ReleaseButton();
  }));
  steps.push_back(Do(kDefinition, [&](win32::HWND) {
    const TransformationMacro& m = gMacroTable.macros[0];
    for (std::int16_t i = 0; i <= m.lastStep; ++i) types.push_back(m.steps[i].type);
  }));
  steps.push_back(Cancel(kDefinition));
  Run(kDefinition, steps);
  EXPECT_EQ(afterAll.step, 2);
  EXPECT_EQ(afterAll.row, 2);
  EXPECT_EQ(afterAll.column, 2);
  EXPECT_EQ(afterOneMore.step, 0);
  EXPECT_EQ(afterOneMore.row, 1);
  EXPECT_EQ(afterOneMore.column, 0);
  EXPECT_DOUBLE_EQ(zAngle, 0.3) << "Rotate Around X made Z keeps its angles";
  EXPECT_EQ(types, (std::vector<std::int16_t>{kStepMove, kStepScale, kStepRotateZ}));
  const TransformationMacro& m = gMacroTable.macros[0];
  ASSERT_EQ(m.lastStep, 2);
  EXPECT_EQ(m.steps[1].type, kStepRotateX) << "cancelled";
  EXPECT_EQ(m.steps[2].type, kStepScale);
}

// A step pressed, dragged a little and held still: the drag waits for the mouse rather
// than looking at the queue over and over, and the release still moves the step.
TEST_F(MacroDialogs, AStepDraggedAndHeldStillWaitsForTheMouse) {
  Add("M", {S(kStepMove, {1, 2, 3}, 0, 0, 0), S(kStepRotateX, {0, 0, 0}, 0.5, 0.2, 0.3),
            S(kStepScale, {0, 0, 0}, 2, 2, 2)});
  gMacroTable.current = 0;
  heldstill::Probe probe;
  std::vector<std::int16_t> types;
  Run(kDefinition, {Do(kDefinition, [](win32::HWND d) { PressRow(d, 2); }),  // selects the rotation
                    Do(kDefinition,
                       [&](win32::HWND d) {
                         // The selected rotation pressed and taken down over the scale.
                         PressRow(d, 2, false);
                         const Rect list = StepListRect(d);
                         win32::POINT p{list.left + 8, list.top + 6 * kStepRowHeight + 4};
                         win32::ClientToScreen(d, &p);
                         host::headless::MoveMouse(p.x, p.y);
                         probe.Held();
                       }),
                    Do(kDefinition, [&](win32::HWND) { probe.AtWait(); }),
                    Do(kDefinition,
                       [&](win32::HWND) {
                         const TransformationMacro& m = gMacroTable.macros[0];
                         for (std::int16_t i = 0; i <= m.lastStep; ++i) types.push_back(m.steps[i].type);
                       }),
                    Cancel(kDefinition)});
  EXPECT_FALSE(probe.spun) << "the drag looked at the input " << probe.kTooMany << " times without waiting";
  EXPECT_TRUE(probe.heldAtWait) << "it waited while the button was held";
  EXPECT_EQ(types, (std::vector<std::int16_t>{kStepMove, kStepScale, kStepRotateX})) << "the release moved the step";
}

// A quit while the Definition dialog is open ends it as Cancel does: the macro keeps the
// steps it had, as absolute steps.
TEST_F(MacroDialogs, AQuitInTheDefinitionPutsTheStepsBackAsCancelDoes) {
  Add("M", {S(kStepMove, {1, 2, 3}, 0, 0, 0), S(kStepScale, {0, 0, 0}, 2, 2, 2)});
  gMacroTable.current = 0;
  const TransformationMacro before = gMacroTable.macros[0];
  const std::vector<MacroStep> steps(before.steps, before.steps + before.lastStep + 1);
  Run(kDefinition, {Click(kDefinition, 4), Do(kDefinition, [](win32::HWND) {
                      EXPECT_EQ(gMacroTable.macros[0].lastStep, 2) << "New appended a step";
                      win32::PostQuitMessage(0);
                    })});
  win32::MSG quit{};
  EXPECT_TRUE(win32::PeekMessageA(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE))
      << "the quit is left for the program's own loop";
  EXPECT_LT(gDialogDepth, 0);
  const TransformationMacro& m = gMacroTable.macros[0];
  ASSERT_EQ(m.lastStep, before.lastStep);
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(std::memcmp(&m.steps[i], &steps[i], sizeof(MacroStep)), 0) << "step " << i;
}

TEST_F(MacroDialogs, DefinitionOkStoresATypedValueAndRecomposes) {
  Add("M", {S(kStepMove, {1, 2, 3}, 0, 0, 0)});
  gMacroTable.current = 0;
  Run(kDefinition, {Do(kDefinition, [](win32::HWND) { host::headless::PressKey(0x09); }),
                    Do(kDefinition, [](win32::HWND) { host::headless::Type("10"); }),
                    Click(kDefinition, 4), Ok(kDefinition)});
  const TransformationMacro& m = gMacroTable.macros[0];
  ASSERT_EQ(m.lastStep, 1) << "New appended a copy of the selected step";
  EXPECT_DOUBLE_EQ(m.steps[0].point.x, 10);
  EXPECT_DOUBLE_EQ(m.matrix.m[3][0], 10) << "recomposed: the new step moves by nothing";
}

// Scale factors typed as values no step can apply are refused; the factors stay and the
// macro stays finite.
TEST_F(MacroDialogs, DefinitionRefusesTypedValuesThatAreNotFinite) {
  Add("M", {S(kStepScale, {0, 0, 0}, 1, 1, 1)});
  gMacroTable.current = 0;
  auto tab = [] { return Do(kDefinition, [](win32::HWND) { host::headless::PressKey(0x09); }); };
  auto type = [](std::string text) { return Do(kDefinition, [text](win32::HWND) { host::headless::Type(text.c_str()); }); };
  Run(kDefinition, {tab(), tab(), tab(), tab(), type("inf"), tab(), type("nan"), tab(), type("1e999"), tab(),
                    Ok(kDefinition)});
  const TransformationMacro& m = gMacroTable.macros[0];
  ASSERT_EQ(m.lastStep, 0);
  EXPECT_DOUBLE_EQ(m.steps[0].values[0], 1);
  EXPECT_DOUBLE_EQ(m.steps[0].values[1], 1);
  EXPECT_DOUBLE_EQ(m.steps[0].values[2], 1);
  for (const auto& row : m.matrix.m)
    for (double v : row) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(MacroDialogs, TheNamePromptTrimsTheProposalAndCancelEmptiesIt) {
  std::string shown, name;
  const struct {
    bool ok;
    const char* expected;
  } cases[] = {{true, "Plan A"}, {false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ok);
    const bool answered = [&] {
      bool result = false;
      RunWith([&] { result = AskPromptedName("Name :", "  Plan A  ", &name); },
              {Do(kPrompt, [&](win32::HWND d) { shown = Text(d, 4); }), c.ok ? Ok(kPrompt) : Cancel(kPrompt)});
      return result;
    }();
    EXPECT_EQ(shown, "Plan A");
    EXPECT_EQ(answered, c.ok);
    EXPECT_EQ(gPromptedName[0], std::strlen(c.expected));
    if (c.ok) {
      EXPECT_EQ(name, "Plan A");
    }
  }
}

}  // namespace
}  // namespace optionstest

namespace optionstest {
namespace {

// The clipboard dialog (2930), opened from the Edit menu.
class ClipboardDialog : public OptionsTest {
 protected:
  static bool PasteEnabled() { return IsMenuItemEnabled(gMenuHandles[kEditMenuIndex], 9); }
};

TEST_F(ClipboardDialog, ClearEmptiesTheClipboardAndAnEmptyOneOffersNothing) {
  WindowRecord& clip = gWindowRecords[kClipboardSlot];
  ASSERT_NE(clip.project.lastObject, nullptr);
  ASSERT_EQ(*clip.project.lastObject, -1);
  std::vector<bool> empty;
  RunWith([] { DoEditMenu(24); },
          {Do(2930, [&](win32::HWND d) { empty = {Enabled(d, 5), PreviewButtonsMaskShown() != 0}; }), Ok(2930)});
  EXPECT_EQ(empty, (std::vector<bool>{false, false}));
  EXPECT_EQ(gCurrentWindow, 2) << "the current window comes back";

  // One object in the clipboard: Clear is offered and empties it, and Paste goes off.
  ASSERT_EQ(GrowObjectArray(kClipboardSlot, 1), 0);
  const std::int32_t o = ++*clip.project.lastObject;
  ASSERT_EQ(ReserveNewObjectArrays(kClipboardSlot, o, 1, 1, 3, 3), 0);
  UpdatePasteItems();
  ASSERT_TRUE(PasteEnabled());
  std::vector<bool> full, cleared;
  RunWith([] { DoEditMenu(24); },
          {Do(2930, [&](win32::HWND d) { full = {Enabled(d, 5), PreviewButtonsMaskShown() != 0}; }),
           Click(2930, 5), Do(2930, [&](win32::HWND d) { cleared = {Enabled(d, 5)}; }), Ok(2930)});
  EXPECT_EQ(full, (std::vector<bool>{true, true}));
  EXPECT_EQ(cleared, std::vector<bool>{false});
  EXPECT_EQ(*clip.project.lastObject, -1);
  EXPECT_TRUE(!clip.lights || clip.lights->lastIndex < 0);
  EXPECT_FALSE(PasteEnabled());
  EXPECT_EQ(gClipboardPreviewWindow, -1);
}

}  // namespace
}  // namespace optionstest

namespace querytest {
namespace {

// The clipboard's preview pane answers its tools: a box copied the user's way shows in
// the pane, the zoom tool's button and a click in the pane zoom about it, Ctrl+2 turns
// it to the second preset view, and the Top view button turns the view and fits it.
class ClipboardPane : public QueryTest {
 protected:
  // The pane's pixels that differ from its background (its inner top-left pixel).
  static int Drawn(win32::HWND d) {
    win32::POINT at{gClipboardPreviewRect.left + 2, gClipboardPreviewRect.top + 2};
    win32::ClientToScreen(d, &at);
    const std::uint32_t background = host::headless::Pixel(at.x, at.y);
    int n = 0;
    for (int y = 0; y < gClipboardPreviewRect.bottom - gClipboardPreviewRect.top - 4; ++y)
      for (int x = 0; x < gClipboardPreviewRect.right - gClipboardPreviewRect.left - 4; ++x)
        if (host::headless::Pixel(at.x + x, at.y + y) != background) ++n;
    return n;
  }
  // A click at a dialog point of the pane's dialog.
  static void ClickAt(win32::HWND d, int h, int v) {
    win32::POINT p{h, v};
    win32::ClientToScreen(d, &p);
    host::headless::Click(p.x, p.y);
  }
  static double ViewWidth() { return gPreviewViewRects[1][2] - gPreviewViewRects[1][0]; }
};

TEST_F(ClipboardPane, ToolsButtonsAndKeysChangeThePreview) {
  Box(10);
  DoEditMenu(16);  // Select All UnGhosted
  DoEditMenu(8);   // Copy
  ASSERT_GE(*gWindowRecords[kClipboardSlot].project.lastObject, 0);
  int shown = 0, zoomed = 0, top = 0;
  double width = 0, zoomedWidth = 0, outWidth = 0, angleA = 0;
  const Rect& pane = gClipboardPreviewRect;
  RunWith([] { DoEditMenu(24); },
          {Do(2930, [&](win32::HWND d) { shown = Drawn(d), width = ViewWidth(); }),
           Do(2930, [&](win32::HWND d) { ClickAt(d, pane.left + 5 * kPreviewButtonPitch + 9, pane.bottom + 9); }),
           Do(2930, [&](win32::HWND d) { ClickAt(d, (pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2); }),
           Do(2930, [&](win32::HWND d) { zoomed = Drawn(d), zoomedWidth = ViewWidth(); }),
           Do(2930, [&](win32::HWND) {
             host::headless::KeyDown(win32::VK_CONTROL);
             host::headless::PressKey('2');
             host::headless::KeyUp(win32::VK_CONTROL);
           }),
           Do(2930, [&](win32::HWND) { outWidth = ViewWidth(), angleA = gPreviewAngles.a; }),
           Do(2930, [&](win32::HWND d) { ClickAt(d, pane.left + 9, pane.bottom + 9); }),
           Do(2930, [&](win32::HWND d) { top = Drawn(d); }), Ok(2930)});
  EXPECT_GT(shown, 20) << "the box is drawn";
  EXPECT_NEAR(zoomedWidth, width * 0.8, 1e-9 * width);
  EXPECT_GT(zoomed, shown) << "nearer, the box covers more of the pane";
  EXPECT_NEAR(angleA, 0.7853981633974483, 1e-9) << "Ctrl+2 turns the pane to 45 by 45 degrees";
  EXPECT_NE(outWidth, zoomedWidth) << "and fits it";
  EXPECT_GT(top, 20);
  EXPECT_NE(top, shown) << "seen from the top";
  EXPECT_EQ(gCurrentWindow, 2);
}

// Show Symbol Instances As Bounding Box keeps its state from one opening to the next, and
// Copy turns it off: the new contents show their instances in full.
TEST_F(ClipboardPane, CopyTurnsTheBoundingBoxesOff) {
  Box(10);
  DoEditMenu(16);  // Select All UnGhosted
  DoEditMenu(8);   // Copy
  auto boxes = [&](bool toggle) {
    bool checked = false;
    std::vector<Step> steps{Do(2930, [&](win32::HWND d) { checked = Checked(d, 6); })};
    if (toggle) steps.push_back(Click(2930, 6));
    steps.push_back(Ok(2930));
    RunWith([] { DoEditMenu(24); }, steps);
    return checked;
  };
  const bool first = boxes(true);
  EXPECT_NE(boxes(false), first) << "the box clicked stays as it was left";
  if (first) boxes(true);  // checked again: instances as boxes
  ASSERT_TRUE(boxes(false));
  DoEditMenu(8);
  EXPECT_FALSE(boxes(false)) << "a copy shows its instances in full";
}

}  // namespace
}  // namespace querytest
