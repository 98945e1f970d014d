// The 3D Text Editor and the text tools in the started program: the dialogs are
// answered by the test, the tools run on Untitled-1.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <set>

#include "base/errors.h"
#include "base/units.h"
#include "model/picklist.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/topology.h"
#include "model/undo.h"
#include "platform/host/headless.h"
#include "platform/win32/memory.h"
#include "shell/defaultsfile.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "ui/prompts.h"
#include "shell/tooldispatch.h"
#include "input/toolinput.h"
#include "tests/input/window_objects.h"
#include "tests/options/options_fixture.h"
#include "tests/text/placement_fixture.h"
#include "tests/text/type1_fonts.h"
#include "text/fonts/type1table.h"
#include "text/fonttable.h"
#include "toolbox/fonts.h"
#include "toolbox/memory.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/textedit.h"
#include "tools/options/editoptions.h"
#include "tools/options/querytool.h"
#include "tools/options/toolstate.h"
#include "tools/edit/curveeditor.h"
#include "tools/text/pathcontrols.h"
#include "tools/text/solidtext.h"
#include "tools/text/textcontrolstool.h"
#include "tools/text/texteditor.h"
#include "tools/text/texttools.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

namespace texttest {
namespace {

using optionstest::OptionsTest;
using optionstest::Steps;

constexpr std::int32_t kEditor = 2964;

std::vector<std::string> PopupRows(win32::HWND d, int item) {
  std::vector<std::string> rows;
  const auto n = win32::SendDlgItemMessageA(d, item, win32::CB_GETCOUNT, 0, 0);
  for (win32::LRESULT i = 0; i < n; ++i) {
    char text[256] = {};
    win32::SendDlgItemMessageA(d, item, win32::CB_GETLBTEXT, static_cast<win32::WPARAM>(i),
                               reinterpret_cast<win32::LPARAM>(text));
    rows.emplace_back(text);
  }
  return rows;
}

class Editor : public OptionsTest {
 protected:
  void TearDown() override {
    gTextPlacement = 2;
    gTextScaling = 0;
    gTextPlainObject = gTextPerCharacter = 0;
    ForgetLastTypedText();
    win32::FailGlobalAllocForTesting(0);
    OptionsTest::TearDown();
    // The started program's font folders: the text fixtures of this program set the list
    // up by hand.
    std::free(gFontFolders.entries);
    gFontFolders = FontFolderList{-1, 0, nullptr};
  }
  // A row of a pop-up chosen as a user does: a click opens its list, keys go to the row
  // and Return takes it.
  static void ChooseRow(win32::HWND d, int popup, int row) {
    ClickItem(d, popup);
    host::headless::PressKey(win32::VK_HOME);
    for (int k = 0; k < row; ++k) host::headless::PressKey(win32::VK_DOWN);
    host::headless::PressKey(win32::VK_RETURN);
  }
  static Step Choose(int popup, int row) {
    return Do(kEditor, [popup, row](win32::HWND d) { ChooseRow(d, popup, row); });
  }
  static std::vector<Step> Type(const std::string& text) {
    return {Do(kEditor, [text](win32::HWND d) {
      win32::SetFocus(win32::GetDlgItem(d, 4));
      win32::SetDlgItemTextA(d, 4, text.c_str());
    })};
  }
  std::int32_t Place(std::vector<Step> steps) {
    std::int32_t result = -1;
    RunWith([&] { result = PlaceTextTool(2, 200, 200); }, std::move(steps));
    return result;
  }
  static std::int32_t LastObject() { return *window().project.lastObject; }
  static bool ErrorReported(std::int16_t index) {
    for (const ErrorReport& e : RecordedErrors())
      if (e.list == 147 && e.index == index) return true;
    return false;
  }
  // Opens a pop-up's list by a click and ends the choice with keys (End: the last row,
  // then Return; an empty list of keys chooses the row the list opened on).
  static std::vector<Step> PickWithKeys(int popup, std::vector<win32::UINT> keys) {
    std::vector<Step> steps{Click(kEditor, popup)};
    keys.push_back(win32::VK_RETURN);
    for (win32::UINT key : keys) steps.push_back(Do(kEditor, [key](win32::HWND) { host::headless::PressKey(key); }));
    return steps;
  }
  // The font the text field shows.
  static win32::LOGFONTA FieldFont(win32::HWND d) {
    win32::LOGFONTA lf{};
    auto font = reinterpret_cast<win32::HFONT>(win32::SendDlgItemMessageA(d, 4, win32::WM_GETFONT, 0, 0));
    if (font) win32::GetObjectA(font, sizeof lf, &lf);
    return lf;
  }
  static std::string PopupText(win32::HWND d, int popup) {
    char text[256] = {};
    const auto row = win32::SendDlgItemMessageA(d, popup, win32::CB_GETCURSEL, 0, 0);
    win32::SendDlgItemMessageA(d, popup, win32::CB_GETLBTEXT, static_cast<win32::WPARAM>(row),
                               reinterpret_cast<win32::LPARAM>(text));
    return text;
  }
  // The family of a text's first style, from the project's font table.
  static std::string TextFamily(std::int32_t o) {
    const TextObjectRecord* t = window().project.objects[o].text;
    const ProjectFontTable* fonts = ProjectFontTableOf(2);
    if (!t || !t->styleRuns || t->styleRuns->lastStyle < 0 || !fonts) return "";
    const std::int16_t entry = t->styleRuns->styles[0].font;
    return entry >= 0 && entry < fonts->trueTypeCount ? fonts->trueTypeFonts[entry].familyName : "";
  }
};

TEST_F(Editor, PlaceTextMakesASolidTextAndUndoTakesItBack) {
  const std::int32_t before = LastObject();
  const std::int32_t o =
      Place(Steps({Type("AB"), {Choose(kEditorObjectTypePopup, 2)}, Fill(kEditor, 17, "6"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  ASSERT_EQ(LastObject(), before + 1);
  const ObjectRecord& r = window().project.objects[o];
  ASSERT_NE(r.text, nullptr);
  EXPECT_EQ(std::string(r.text->characters, 2), "AB");
  EXPECT_EQ(r.text->objectType, 2);
  EXPECT_EQ(r.text->depth, 6);
  std::set<long> depths;
  for (std::int32_t p = 0; p <= r.lastPoint; ++p) depths.insert(std::lround(r.points[p].z * 1000));
  ASSERT_EQ(depths.size(), 2u);
  EXPECT_EQ(*depths.rbegin() - *depths.begin(), 6000);
  for (std::int32_t s = 0; s <= r.lastSegment; ++s) ASSERT_GE(r.segments[s].mate, 0);
  EXPECT_EQ(gLastTypedText, "AB");

  DoMenuCommand(kEditMenuId, 1);
  Pump();
  EXPECT_FALSE(ObjectSlotInUse(&window().project.objects[o]));
}

TEST_F(Editor, AtAPointTheNormalPlaneCodesPlaceOnTheirPlane) {
  // Code 4 tracks along the XY plane's normal; the text is placed on the plane itself and
  // the window keeps its code.
  WindowRecord& w = window();
  SetPort(w.window);
  Point global{200, 200};
  LocalToGlobal(&global);
  ModelPoint onPlane{0, 0, 0};
  TrackCursorPoint(2, global.h, global.v, 1, nullptr, nullptr, &onPlane);
  ASSERT_EQ(w.activePlane, 0);
  w.activePlane = 4;
  BuildViewMatrices(&w);
  std::int32_t o = -1;
  RunWith([&] { o = PlaceTextTool(2, global.h, global.v); }, Steps({Type("A"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  EXPECT_EQ(w.activePlane, 4);
  const TextPlacementBlock* block = w.project.objects[o].text->placement;
  ASSERT_NE(block, nullptr);
  EXPECT_NEAR(block->points[0].x, onPlane.x, 1e-9);
  EXPECT_NEAR(block->points[0].y, onPlane.y, 1e-9);
  EXPECT_NEAR(block->points[0].z, onPlane.z, 1e-9);
  w.activePlane = 0;
  BuildViewMatrices(&w);
}

TEST_F(Editor, EditTextPlacesTheTextAgain) {
  const std::int32_t o = Place(Steps({Type("AB"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  const std::int32_t faces = window().project.objects[o].lastFace;
  std::int16_t edited = 0;
  RunWith([&] { edited = EditTextTool(2, 0, 0, o); }, Steps({Type("ABC"), {Ok(kEditor)}}));
  EXPECT_EQ(edited, 1);
  EXPECT_EQ(window().project.objects[o].text->characterCount, 3);
  EXPECT_GT(window().project.objects[o].lastFace, faces);
  DoMenuCommand(kEditMenuId, 1);
  Pump();
  EXPECT_EQ(window().project.objects[o].lastFace, faces);
}

// Query Object's "Text..." runs the editor on the queried text: OK in both keeps the new
// text in one undo step; Cancel in Query Object takes an accepted edit back.
TEST_F(Editor, QueryObjectEditsItsTextAndCancelTakesItBack) {
  const std::int32_t o = Place(Steps({Type("AB"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  const std::int32_t faces = window().project.objects[o].lastFace;
  gQueryObject = o;
  std::string title;
  EXPECT_EQ(Run(6005, Steps({{Do(6005, [&](win32::HWND d) { title = Text(d, 10); }), Click(6005, 10)},
                             Type("ABC"),
                             {Ok(kEditor), Cancel(6005)}})),
            0);
  EXPECT_EQ(title, "Text...");
  EXPECT_EQ(window().project.objects[o].text->characterCount, 2);
  EXPECT_EQ(window().project.objects[o].lastFace, faces);

  EXPECT_EQ(Run(6005, Steps({{Click(6005, 10)}, Type("ABC"), {Ok(kEditor), Ok(6005)}})), 1);
  EXPECT_EQ(window().project.objects[o].text->characterCount, 3);
  EXPECT_GT(window().project.objects[o].lastFace, faces);
  DoMenuCommand(kEditMenuId, 1);
  Pump();
  EXPECT_EQ(window().project.objects[o].text->characterCount, 2);
  EXPECT_EQ(window().project.objects[o].lastFace, faces);
}

TEST_F(Editor, FieldsAndPopupsFollowTheirRules) {
  // 7 radians is brought within a turn; 11 points is a custom size.
  const std::int32_t o = Place(Steps({Type("A"), Fill(kEditor, 22, "7r"), {Do(kEditor, [](win32::HWND) {})},
                                      {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  const double angle = window().project.objects[o].text->stringAngle;
  EXPECT_NEAR(angle, 7 - 2 * M_PI, 1e-9);
  EXPECT_EQ(SizeItemFor(11), 13);
  EXPECT_EQ(SizeItemFor(12), 3);
  EXPECT_NEAR(NormaliseStringAngle(7), 7 - 2 * M_PI, 1e-12);
  EXPECT_NEAR(NormaliseStringAngle(-7), -7 + 2 * M_PI, 1e-12);
  EXPECT_EQ(NormaliseLineEnds("a\nb\rc\r\nd", 8), "a\r\nb\r\nc\r\nd");
}

TEST_F(Editor, CancelLeavesTheTextAsItWas) {
  const std::int32_t o = Place(Steps({Type("AB"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  const TextObjectRecord before = *window().project.objects[o].text;
  std::int16_t edited = 1;
  RunWith([&] { edited = EditTextTool(2, 0, 0, o); },
          Steps({Type("XYZ"), {Choose(kEditorJustificationPopup, 2)}, {Choose(kEditorObjectTypePopup, 1)},
                 Fill(kEditor, 15, "30"), {Click(kEditor, 26)}, {Cancel(kEditor)}}));
  EXPECT_EQ(edited, 0);
  const TextObjectRecord& after = *window().project.objects[o].text;
  EXPECT_EQ(std::string(after.characters, static_cast<std::size_t>(after.characterCount)), "AB");
  EXPECT_EQ(after.justification, before.justification);
  EXPECT_EQ(after.objectType, before.objectType);
  EXPECT_EQ(after.height, before.height);
  EXPECT_EQ(after.standing, before.standing);
}


// OK on an edited text frees the text it replaced once: a second free finds no block
// (or, its address given out again, frees a live one).
TEST_F(Editor, OkOnAnEditedTextFreesTheOldTextOnce) {
  const std::int32_t o = Place(Steps({Type("AB"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  std::int16_t answer = 0;
  OSErr freed = -1;
  RunWith(
      [&] {
        answer = RunTextEditor(2, o);
        freed = MemError();
      },
      Steps({Type("ABC"), {Ok(kEditor)}}));
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(freed, noErr);
  EXPECT_EQ(std::string(window().project.objects[o].text->characters, 3), "ABC");
}

// Inside Query Object's "Text..." the text stays a text: Plain Object and Per Character
// are dimmed, so the next "Text..." still finds the text. Placed by the tool, the
// editor offers Plain Object.
TEST_F(Editor, QueryObjectKeepsTheTextAText) {
  const std::int32_t o = Place(Steps({Type("AB"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  bool plainOn = true, perCharacterOn = true, placedPlainOn = false;
  gQueryObject = o;
  Run(6005, Steps({{Click(6005, 10), Do(kEditor, [&](win32::HWND d) {
                     plainOn = Enabled(d, 25);
                     perCharacterOn = Enabled(d, 24);
                   })},
                   {Click(kEditor, 25), Ok(kEditor), Click(6005, 10)},
                   Type("ABC"),
                   {Ok(kEditor), Ok(6005)}}));
  EXPECT_FALSE(plainOn);
  EXPECT_FALSE(perCharacterOn);
  ASSERT_NE(window().project.objects[o].text, nullptr);
  EXPECT_EQ(window().project.objects[o].text->characterCount, 3);
  Place(Steps({{Do(kEditor, [&](win32::HWND d) { placedPlainOn = Enabled(d, 25); }), Cancel(kEditor)}}));
  EXPECT_TRUE(placedPlainOn);
}

// The text field shows the text's font, size, style and justification, and follows
// the pop-ups.
TEST_F(Editor, TheFieldShowsTheTextsFontSizeStyleAndJustification) {
  auto bold = [](win32::HWND d) {
    const std::vector<std::string> rows = PopupRows(d, kEditorStylePopup);
    for (std::size_t k = 0; k < rows.size(); ++k)
      if (rows[k] == "Bold") ChooseRow(d, kEditorStylePopup, static_cast<int>(k));
  };
  const std::int32_t o = Place(Steps({Type("AB"),
                                      {Choose(kEditorSizePopup, 6), Do(kEditor, bold),
                                       Choose(kEditorJustificationPopup, 2), Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  const std::string family = TextFamily(o);
  ASSERT_FALSE(family.empty());
  win32::LOGFONTA opened{}, larger{};
  win32::LONG_PTR right = 0, center = 0;
  const auto alignment = [](win32::HWND d) {
    return win32::GetWindowLongA(win32::GetDlgItem(d, 4), win32::GWL_STYLE) & (win32::ES_CENTER | win32::ES_RIGHT);
  };
  RunWith([&] { EditTextTool(2, 0, 0, o); },
          Steps({{Do(kEditor,
                     [&](win32::HWND d) {
                       opened = FieldFont(d);
                       right = alignment(d);
                     }),
                  Choose(kEditorSizePopup, 8), Choose(kEditorJustificationPopup, 1), Do(kEditor,
                                                                                        [&](win32::HWND d) {
                                                                                          larger = FieldFont(d);
                                                                                          center = alignment(d);
                                                                                        }),
                  Cancel(kEditor)}}));
  EXPECT_TRUE(SameFaceName(opened.lfFaceName, family.c_str())) << opened.lfFaceName << " " << family;
  EXPECT_EQ(opened.lfHeight, -32);  // 24 points at 96 pixels per inch
  EXPECT_EQ(opened.lfWeight, win32::FW_BOLD);
  EXPECT_EQ(right, static_cast<win32::LONG_PTR>(win32::ES_RIGHT));
  EXPECT_EQ(larger.lfHeight, -64);
  EXPECT_EQ(center, static_cast<win32::LONG_PTR>(win32::ES_CENTER));
}

// A new text starts with the last text typed, in its font and size.
TEST_F(Editor, ANewTextStartsInTheLastTextsFontAndSize) {
  std::string chosen, offered, offeredSize;
  win32::LOGFONTA field{};
  const std::int32_t first = Place(Steps({Type("AB"), {Do(kEditor, [&](win32::HWND d) {
                                                         const std::vector<std::string> rows = PopupRows(d, kEditorFontPopup);
                                                         const std::string shown = PopupText(d, kEditorFontPopup);
                                                         for (std::size_t k = 0; k < rows.size() && chosen.empty(); ++k)
                                                           if (rows[k] != shown && rows[k].rfind("DejaVu", 0) == 0) {
                                                             chosen = rows[k];
                                                             ChooseRow(d, kEditorFontPopup, static_cast<int>(k));
                                                           }
                                                       }),
                                                       Choose(kEditorSizePopup, 7), Ok(kEditor)}}));
  ASSERT_GE(first, 0);
  ASSERT_FALSE(chosen.empty());
  EXPECT_EQ(TextFamily(first), chosen);
  const std::int32_t second = Place(Steps({{Do(kEditor,
                                                [&](win32::HWND d) {
                                                  offered = PopupText(d, kEditorFontPopup);
                                                  offeredSize = PopupText(d, kEditorSizePopup);
                                                  field = FieldFont(d);
                                                }),
                                             Ok(kEditor)}}));
  ASSERT_GE(second, 0);
  EXPECT_EQ(offered, chosen);
  EXPECT_EQ(offeredSize, "32");
  EXPECT_TRUE(SameFaceName(field.lfFaceName, chosen.c_str())) << field.lfFaceName;
  const TextObjectRecord* t = window().project.objects[second].text;
  EXPECT_EQ(std::string(t->characters, static_cast<std::size_t>(t->characterCount)), "AB");
  EXPECT_EQ(TextFamily(second), chosen);
  EXPECT_EQ(t->styleRuns->styles[0].size, 32);
}

// Custom... and Character... ask again when they are chosen again.
TEST_F(Editor, CustomSizeAndCharacterAskAgainWhenChosenAgain) {
  int sizeAsked = 0, characterAsked = 0;
  const Step sizeShown = Do(2970, [&](win32::HWND) { ++sizeAsked; });
  const Step characterShown = Do(2971, [&](win32::HWND) { ++characterAsked; });
  auto typeCharacter = [](const char* c) {
    return Do(2971, [c](win32::HWND d) {
      win32::SendDlgItemMessageA(d, 4, win32::EM_SETSEL, 0, -1);
      host::headless::Type(c);
    });
  };
  const std::int32_t o = Place(Steps({Type("AB"), PickWithKeys(kEditorSizePopup, {win32::VK_END}),
                                      {sizeShown}, Fill(2970, 4, "11"), {Ok(2970)},
                                      PickWithKeys(kEditorSizePopup, {}), {sizeShown}, Fill(2970, 4, "13"), {Ok(2970)},
                                      PickWithKeys(kEditorHeightBasePopup,
                                                   {win32::VK_HOME, win32::VK_DOWN, win32::VK_DOWN, win32::VK_DOWN}),
                                      {characterShown, typeCharacter("W"), Ok(2971)},
                                      PickWithKeys(kEditorHeightBasePopup, {}),
                                      {characterShown, typeCharacter("Q"), Ok(2971), Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  EXPECT_EQ(sizeAsked, 2);
  EXPECT_EQ(characterAsked, 2);
  const TextObjectRecord* t = window().project.objects[o].text;
  EXPECT_EQ(t->styleRuns->styles[0].size, 13);
  EXPECT_EQ(t->heightBase, 3);
  EXPECT_EQ(t->baseCharacter, 'Q');
}

// A memory failure at OK, wherever it falls, leaves the text and its runs whole: the
// old ones with the editor still open, or the new ones.
TEST_F(Editor, AMemoryFailureAtOkLeavesTheTextWhole) {
  const std::int32_t o = Place(Steps({Type("AB"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    int phase = 0;
    host::headless::SetIdleHandler([&] {
      if (gDialogDepth < 0 || gDialogLevels[gDialogDepth].dialogId != kEditor) return false;
      win32::HWND top = gDialogWindows[gDialogDepth];
      switch (phase++) {
        case 0:
          win32::SetDlgItemTextA(top, 4, n % 2 ? "XYZ" : "UVW");
          return true;
        case 1:
          win32::FailGlobalAllocForTesting(n);
          ClickItem(top, ok);
          return true;
        default:
          win32::FailGlobalAllocForTesting(0);
          ClickItem(top, cancel);
          return true;
      }
    });
    {
      optionstest::DialogRunWatchdog watchdog(std::chrono::seconds(60));
      RunTextEditor(2, o);
    }
    host::headless::SetIdleHandler(nullptr);
    win32::FailGlobalAllocForTesting(0);
    const TextObjectRecord* t = window().project.objects[o].text;
    ASSERT_GT(t->characterCount, 0);
    const std::string text(t->characters, static_cast<std::size_t>(t->characterCount));
    EXPECT_EQ(text.size(), text == "AB" ? 2u : 3u) << text;
    ASSERT_NE(t->styleRuns, nullptr);
    EXPECT_EQ(t->styleRuns->lastStyle, 0);
    ASSERT_EQ(t->styleRuns->lastRun, 1);
    EXPECT_EQ(t->styleRuns->runs[1].first, t->characterCount);
  }
}


// The settings of the last new text outlast the run: Quit keeps them in the defaults
// file and the next start offers them to a new text.
TEST_F(Editor, TheLastTextsSettingsOutlastTheRun) {
  const std::int32_t o = Place(Steps({Type("AB"), Fill(kEditor, 15, "30"), Fill(kEditor, 19, "80"),
                                      {Choose(kEditorJustificationPopup, 2), Choose(kEditorObjectTypePopup, 0),
                                       Choose(kEditorAlignmentPopup, 0), Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  gDefaultsRecord->systemOptions = kOptionsPreviousRun;
  ShutDown();
  StartUp();
  ASSERT_EQ(gCurrentWindow, 2);
  std::string justification, type, alignment;
  std::int32_t next = Place(Steps({{Do(kEditor,
                                        [&](win32::HWND d) {
                                          justification = PopupText(d, kEditorJustificationPopup);
                                          type = PopupText(d, kEditorObjectTypePopup);
                                          alignment = PopupText(d, kEditorAlignmentPopup);
                                        }),
                                     Ok(kEditor)}}));
  ASSERT_GE(next, 0);
  EXPECT_EQ(justification, "Right");
  EXPECT_EQ(type, "Surface");
  EXPECT_EQ(alignment, "Top");
  const TextObjectRecord* t = window().project.objects[next].text;
  EXPECT_DOUBLE_EQ(t->height, 30);
  EXPECT_DOUBLE_EQ(t->widthPercentage, 80);
  EXPECT_EQ(t->objectType, 0);
}


// Plain Object and Per Character chosen in Edit Text's editor: the text becomes one
// object per character, and one Undo brings the text back and takes them away.
TEST_F(Editor, EditTextIntoObjectsPerCharacterIsUndoneAsOne) {
  const std::int32_t o = Place(Steps({Type("AB"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  const std::int32_t last = LastObject();
  std::int16_t edited = 0;
  RunWith([&] { edited = EditTextTool(2, 0, 0, o); },
          Steps({{Click(kEditor, 25), Click(kEditor, 24), Ok(kEditor)}}));
  EXPECT_EQ(edited, 1);
  ProjectModel& p = window().project;
  EXPECT_FALSE(ObjectSlotInUse(&p.objects[o]));
  std::vector<std::int32_t> made;
  for (std::int32_t i = last + 1; i <= *p.lastObject; ++i)
    if (ObjectSlotInUse(&p.objects[i])) made.push_back(i);
  EXPECT_EQ(made.size(), 2u);
  DoMenuCommand(kEditMenuId, 1);
  Pump();
  ASSERT_TRUE(ObjectSlotInUse(&p.objects[o]));
  ASSERT_NE(p.objects[o].text, nullptr);
  EXPECT_EQ(std::string(p.objects[o].text->characters, 2), "AB");
  for (std::int32_t i : made) EXPECT_TRUE(i > *p.lastObject || !ObjectSlotInUse(&p.objects[i])) << i;
}

// An edit whose placement fails (a text along a path grown longer than its path, at
// its natural size) leaves the text as it was: its step is undone, not dropped.
TEST_F(Editor, AFailedEditLeavesTheTextAsItWas) {
  Run(2969, Steps({{Click(2969, 8), Click(2969, 15), Ok(2969)}}));
  ASSERT_EQ(gTextPlacement, 4);
  ASSERT_EQ(gTextScaling, 2);
  MakePathObject(2, {{-60, 0, 0}, {60, 0, 0}}, false);
  const std::int32_t o = Place(Steps({Type("AB"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  const ObjectRecord& r = window().project.objects[o];
  const std::vector<ModelPoint> before(r.points, r.points + r.lastPoint + 1);
  const std::int32_t faces = r.lastFace;
  RecordedErrors().clear();
  std::int16_t edited = 1;
  RunWith([&] { edited = EditTextTool(2, 0, 0, o); }, Steps({Type("ABCDEFGHIJKL"), {Ok(kEditor)}}));
  EXPECT_EQ(edited, 0);
  bool tooLong = false;
  for (const ErrorReport& e : RecordedErrors()) tooLong = tooLong || (e.list == 147 && e.index == 14);
  EXPECT_TRUE(tooLong);
  const ObjectRecord& after = window().project.objects[o];
  ASSERT_NE(after.text, nullptr);
  EXPECT_EQ(std::string(after.text->characters, static_cast<std::size_t>(after.text->characterCount)), "AB");
  EXPECT_EQ(after.lastFace, faces);
  ASSERT_EQ(after.lastPoint + 1, static_cast<std::int32_t>(before.size()));
  EXPECT_EQ(std::memcmp(after.points, before.data(), before.size() * sizeof(ModelPoint)), 0);
}


// A path, or the curve smoothed from it, of more points than a text's control record can
// hold: On Line refuses it with the memory alert naming the step, and no text is left.
TEST_F(Editor, PathsPastTheRecordsLimitAreRefusedWithTheirStep) {
  struct Case {
    std::vector<Step> options;  // Text Placement Options after On Line
    std::int32_t points;        // of the picked open path, along x
    const char* step;
  };
  const Case cases[] = {
      {{}, 40000, "2222 : 11"},
      {Steps({{Click(2969, 19)}, Fill(2969, 21, "0.001")}), 3, "2222 : 16"},
  };
  const std::uint8_t savedBezier = gTextBezierLine;
  const double savedInterval = gTextSmoothInterval;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Run(2969, Steps({{Click(2969, 8)}, c.options, {Ok(2969)}}));
    ASSERT_EQ(gTextPlacement, 4);
    std::vector<ModelPoint> points;
    for (std::int32_t i = 0; i < c.points; ++i)
      points.push_back({-60.0 + 120.0 * i / (c.points - 1), c.points == 3 && i == 1 ? 40.0 : 0.0, 0});
    ClearPickList(2, window().pickList, 1);
    const std::int32_t path = MakePathObject(2, points, false);
    RecordedAlerts().clear();
    EXPECT_EQ(Place(Steps({Type("AB"), {Ok(kEditor)}})), -1);
    EXPECT_EQ(LastObject(), path) << "the new text is removed";
    bool shown = false;
    for (const AlertCall& a : RecordedAlerts())
      shown = shown || (a.id == kMemoryAlert && a.texts[0].find(c.step) != std::string::npos);
    EXPECT_TRUE(shown);
  }
  gTextBezierLine = savedBezier;
  gTextSmoothInterval = savedInterval;
}

// A smoothed path whose memory runs out at each allocation in turn: every growth of the
// curve machinery's buffers and of the record's placement says which one failed.
TEST_F(Editor, EachRefusedGrowthOfASmoothedPathIsNamed) {
  ControlRecord c{};
  c.lastControlPoint = c.lastCurvePoint = -1;
  ASSERT_EQ(GrowControlPoints(&c, 3), 0);
  for (const ModelPoint& p : {ModelPoint{-60, -20, 0}, ModelPoint{0, 40, 0}, ModelPoint{60, -20, 0}})
    c.controlPoints[++c.lastControlPoint] = p;
  std::set<std::string> named;
  bool finished = false;
  for (int k = 1; k <= 80 && !finished; ++k) {
    RecordedAlerts().clear();
    win32::FailGlobalAllocForTesting(k);
    const std::int16_t built = BuildTextPlacementPolyline(2, &c, 1, 4.0);
    const int left = win32::FailGlobalAllocForTesting(0);
    finished = left > 0;
    EXPECT_EQ(built == 1, finished) << k;
    for (const AlertCall& a : RecordedAlerts()) {
      const std::size_t at = a.texts[0].find("2222 : ");
      if (a.id == kMemoryAlert && at != std::string::npos) named.insert(a.texts[0].substr(at + 7, 2));
    }
  }
  EXPECT_TRUE(finished) << "the last try had memory enough";
  EXPECT_EQ(named, (std::set<std::string>{"13", "14", "15", "16"}));
  FreeControlPoints(&c);
  FreeControlAuxPoints(&c);
}

// One character Between Parallel Lines on a path of three points stands between the
// chord of the path and its parallel, not drawn towards the origin.
TEST_F(Editor, OneCharacterBetweenParallelLinesFillsItsBand) {
  Run(2969, Steps({{Click(2969, 9), Ok(2969)}}));
  ASSERT_EQ(gTextPlacement, 5);
  MakePathObject(2, {{40, 0, 0}, {100, 30, 0}, {160, 0, 0}}, false);
  const std::int32_t o = Place(Steps({Type("I"), {Choose(kEditorObjectTypePopup, 0), Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  const ObjectRecord& r = window().project.objects[o];
  ASSERT_GE(r.lastPoint, 0);
  double lowY = 1e30, highY = -1e30, lowX = 1e30;
  for (std::int32_t i = 0; i <= r.lastPoint; ++i) {
    lowX = std::min(lowX, r.points[i].x);
    lowY = std::min(lowY, r.points[i].y);
    highY = std::max(highY, r.points[i].y);
  }
  const double H = r.text->height;
  EXPECT_GT(lowX, 39.9);
  EXPECT_GT(lowY, -0.01);
  EXPECT_NEAR(highY, H, 0.01 * H);
}


// Fonts found again when the font folders change: removing a folder in Font Folders
// rebuilds the font map, and the project's Type 1 fonts point at their new places.
TEST_F(Editor, FontFoldersConfirmedRebuildTheFontMapForTheProjects) {
  texttest::TempFolder a, b;
  auto write = [](const std::string& folder, const std::string& font) {
    type1fixture::FontSpec spec;
    spec.name = font;
    spec.glyphs = {type1fixture::Square("A", 10, 200)};
    const std::string bytes = type1fixture::Pfb(spec);
    std::FILE* f = std::fopen((folder + "/" + font + ".pfb").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  write(a.path(), "KelvqFontA");
  write(b.path(), "KelvqFontB");
  auto* entries = static_cast<FontFolderEntry*>(std::calloc(2, sizeof(FontFolderEntry)));
  const std::string hosts[2] = {a.path(), b.path()};
  for (int i = 0; i < 2; ++i) {
    InitFileRef(&entries[i].ref);
    ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(hosts[i]) + "\\").c_str(), &entries[i].folder), noErr);
    SetFileRefStandardFolder(entries[i].folder, &entries[i].ref);
  }
  std::free(gFontFolders.entries);
  gFontFolders = FontFolderList{1, 2, entries};
  RebuildFontMap();
  ASSERT_EQ(EnsureFontTables(2), 0);
  const ProjectFontTable* fonts = ProjectFontTableOf(2);
  const std::int16_t entryA = FindProjectFontEntry(fonts, kFontKindType1, 0, "KelvqFontA");
  const std::int16_t entryB = FindProjectFontEntry(fonts, kFontKindType1, 0, "KelvqFontB");
  ASSERT_GE(entryA, 0);
  ASSERT_GE(entryB, 0);
  Run(3010, Steps({{Do(3010,
                       [](win32::HWND d) {
                         win32::HWND list = win32::GetDlgItem(d, 5);
                         win32::RECT r{};
                         win32::SendMessageA(list, win32::LB_GETITEMRECT, 0, reinterpret_cast<win32::LPARAM>(&r));
                         win32::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                         win32::ClientToScreen(list, &p);
                         host::headless::Click(p.x, p.y);
                       }),
                    Click(3010, 7), Ok(3010)}}));
  ASSERT_EQ(gFontFolders.lastIndex, 0);
  fonts = ProjectFontTableOf(2);
  ASSERT_NE(gType1FontTable, nullptr);
  EXPECT_EQ(fonts->type1Fonts[entryA].tableIndex, -1);
  EXPECT_EQ(fonts->type1Fonts[entryB].tableIndex, FindType1FontIndex("KelvqFontB"));
  EXPECT_GE(FindType1FontIndex("KelvqFontB"), 0);
}


// While the editor of a new text runs, the drawing skips the new object.
TEST_F(Editor, TheNewTextIsLeftOutOfTheDrawingWhileItsEditorRuns) {
  const std::int32_t before = LastObject();
  std::int32_t skipped = -2;
  const std::int32_t o = Place(Steps({Type("AB"), {Do(kEditor, [&](win32::HWND) { skipped = gObjectBeingEdited; }),
                                                   Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  EXPECT_EQ(skipped, before + 1);
  EXPECT_EQ(gObjectBeingEdited, -1);
}

TEST_F(Editor, PopupsComeFromTheirMenus) {
  std::vector<std::vector<std::string>> seen;
  Place(Steps({Type("A"), {Do(kEditor, [&](win32::HWND d) {
                 for (int item : {kEditorSizePopup, kEditorJustificationPopup, kEditorHeightBasePopup,
                                  kEditorAlignmentPopup, kEditorObjectTypePopup, kEditorDepthAlignmentPopup})
                   seen.push_back(PopupRows(d, item));
               })},
               {Cancel(kEditor)}}));
  const std::vector<std::vector<std::string>> expected = {
      {"7", "9", "10", "12", "14", "18", "24", "32", "48", "64", "72", "96", "144", "Custom..."},
      {"Left", "Center", "Right"},  // Fit is not offered at a point
      {"Font Height", "Uppercase", "Lowercase", "Character...", "String Height"},
      {"Top", "Center", "Bottom"},
      {"Surface", "Surface Solid", "Solid"},
      {"Front", "Middle", "Back"}};
  EXPECT_EQ(seen, expected);

  // Along a path it is.
  gTextPlacement = 4;
  MakePathObject(2, {{-60, 0, 0}, {60, 0, 0}}, false);
  std::vector<std::string> alongPath;
  Place(Steps({Type("A"), {Do(kEditor, [&](win32::HWND d) { alongPath = PopupRows(d, kEditorJustificationPopup); })},
               {Cancel(kEditor)}}));
  EXPECT_EQ(alongPath, (std::vector<std::string>{"Left", "Center", "Right", "Fit"}));
}

// Two Type 1 fonts known by name only: the editor lists them, sorted, and stores the
// project entry of the one chosen.
TEST_F(Editor, Type1FontsFillTheFontPopup) {
  const std::int32_t o = Place(Steps({Type("AB"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  Type1FontTable* saved = gType1FontTable;
  auto* table = reinterpret_cast<Type1FontTable*>(NewPtrClear(sizeof(Type1FontTable)));
  table->fonts = reinterpret_cast<Type1FontRecord*>(NewPtrClear(3 * sizeof(Type1FontRecord)));
  table->fontCount = 2;
  std::strcpy(table->fonts[0].fontName, "Zeta-Bold");
  std::strcpy(table->fonts[1].fontName, "Alpha-Roman");
  table->defaultFont = 0;
  gType1FontTable = table;
  ProjectFontTable* fonts = ProjectFontTableOf(2);
  ASSERT_NE(fonts, nullptr);
  const std::int16_t type1Before = fonts->type1Count;
  fonts->state = 2;
  ASSERT_EQ(SyncProjectFontTable(2), 0);

  std::vector<std::string> trueTypeRows, type1Rows, afterChoice;
  bool styleOn = true;
  std::int16_t edited = 0;
  RunWith([&] { edited = RunTextEditor(2, o); },
          Steps({{Do(kEditor, [&](win32::HWND d) { trueTypeRows = PopupRows(d, kEditorFontPopup); })},
                 {Click(kEditor, 7)},
                 {Do(kEditor, [&](win32::HWND d) {
                   type1Rows = PopupRows(d, kEditorFontPopup);
                   styleOn = win32::IsWindowEnabled(win32::GetDlgItem(d, kEditorStylePopup)) != 0;
                 })},
                 {Choose(kEditorFontPopup, 1)},
                 {Do(kEditor, [&](win32::HWND d) {
                   afterChoice.push_back(std::to_string(
                       win32::SendDlgItemMessageA(d, kEditorFontPopup, win32::CB_GETCURSEL, 0, 0)));
                 })},
                 {Ok(kEditor)}}));
  const TextObjectRecord* r = window().project.objects[o].text;
  const std::int16_t kind = r->fontKind, index = r->fontIndex;
  const std::int16_t zeta = FindProjectFontEntry(fonts, kFontKindType1, 0, "Zeta-Bold");
  fonts->type1Count = type1Before;
  gType1FontTable = saved;
  FreeType1FontTable(&table);

  EXPECT_FALSE(trueTypeRows.empty());
  EXPECT_EQ(type1Rows, (std::vector<std::string>{"Alpha-Roman", "Zeta-Bold"}));
  EXPECT_FALSE(styleOn);
  EXPECT_EQ(afterChoice, std::vector<std::string>{"1"});
  EXPECT_EQ(edited, 1);
  EXPECT_EQ(kind, kFontKindType1);
  ASSERT_GE(zeta, 0);
  EXPECT_EQ(index, zeta);
}

TEST_F(Editor, PathTextKeepsOneLineAfterTheQuestion) {
  // OK on the question keeps the first line; Cancel goes back to the editor.
  std::string line;
  EXPECT_TRUE(FirstLineOf("ab\r\ncd", &line));
  EXPECT_EQ(line, "ab");
  EXPECT_FALSE(FirstLineOf("abcd", &line));
}

TEST_F(Editor, EqualPointsAreRefused) {
  // Text Between Points: a second point on the first that the user cancels makes nothing;
  // the line ended there with a double click is refused with TXT.12.
  Run(2969, Steps({{Click(2969, 7), Ok(2969)}}));
  ASSERT_EQ(gTextPlacement, 3);
  RecordedErrors().clear();
  const std::int32_t objects = *window().project.lastObject;
  ScriptedInputs().push_back({kInputPoint, 1, Point{200, 200}});
  ScriptedInputs().push_back({kInputCancelled, 0, Point{200, 200}});
  SetPort(window().window);
  Point global{200, 200};
  LocalToGlobal(&global);
  EXPECT_EQ(PlaceTextTool(2, global.h, global.v), -1);
  ScriptedInputs().clear();
  EXPECT_EQ(*window().project.lastObject, objects);
  EXPECT_FALSE(ErrorReported(12));
  // Ended by a double click on the first point: the two points agree.
  ScriptedInputs().push_back({kInputPoint, 2, Point{200, 200}});
  EXPECT_EQ(PlaceTextTool(2, global.h, global.v), -1);
  ScriptedInputs().clear();
  EXPECT_EQ(*window().project.lastObject, objects);
  EXPECT_TRUE(ErrorReported(12));
}

// Paths the path kinds refuse with TXT.3: every picked object is checked, since each of
// them is kept, ghosted or deleted by Status Of Objects after the text is placed. With
// "Delete" chosen, nothing is placed and nothing deleted.
TEST_F(Editor, EveryPickMustBeAPathOfTheKindsShape) {
  struct Case {
    const char* what;
    int placement;  // the radio button in Text Placement Options
    bool firstClosed, secondIsCube;
  };
  const Case cases[] = {
      {"On Line: a path and a closed solid", 8, false, true},
      {"Between Parallel Lines: a path and a closed solid", 9, false, true},
      {"Between Lines: an open and a closed path", 10, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(2969, Steps({{Click(2969, c.placement), Click(2969, 25), Click(5051, 10), Ok(5051), Ok(2969)}}));
    ClearPickList(2, window().pickList, 1);
    const std::int32_t path = MakePathObject(2, {{-60, -20, 0}, {0, 20, 0}, {60, -20, 0}}, c.firstClosed);
    std::int32_t other;
    if (c.secondIsCube) {
      other = BuildWindowTestCube(2, 100, 100, 10);
      std::int16_t at = -1;
      AddToPickList(2, window().pickList, 0, 0, 0, 0, 4, other, -1, &at);
    } else {
      other = MakePathObject(2, {{-60, -80, 0}, {0, -40, 0}, {60, -80, 0}}, false);
    }
    RecordedErrors().clear();
    const std::int32_t last = LastObject();
    EXPECT_EQ(Place({}), -1);
    EXPECT_TRUE(ErrorReported(3));
    EXPECT_EQ(LastObject(), last) << "no text";
    EXPECT_TRUE(ObjectSlotInUse(&window().project.objects[path]));
    EXPECT_TRUE(ObjectSlotInUse(&window().project.objects[other])) << "the other pick is not deleted";
    EXPECT_EQ(window().pickList->last, -1);
  }
}

// Between Lines: a click with Place Text on a path picks it, and Escape at the prompt for
// the second path ends the picking with one path, fewer than the kind needs; that path stays
// picked for the next try.
TEST_F(Editor, BetweenLinesWithOnePathKeepsItPicked) {
  Run(2969, Steps({{Click(2969, 10), Ok(2969)}}));
  ClearPickList(2, window().pickList, 1);
  const std::int32_t path = MakePathObject(2, {{-60, -20, 0}, {0, 20, 0}, {60, -20, 0}}, false, false);
  window().project.objects[path].outlines[0].previous = window().project.objects[path].outlines[0].next = 0;
  ASSERT_EQ(GrowGroupNodes(2, 1), 0);
  AddNewObjectToGroupTree(2);
  DrawNewObjectInViews(2, path);
  Pump();
  Point on{0, 0};
  ModelPoint p = window().project.objects[path].points[1];
  WorldToWindowPoint(2, &p, &on);
  SetPort(window().window);
  LocalToGlobal(&on);
  RecordedErrors().clear();
  const std::int32_t last = LastObject();
  bool escaped = false;
  host::headless::SetIdleHandler([&] {
    if (escaped || !gToolInputActive) return false;
    escaped = true;
    host::headless::PressKey(win32::VK_ESCAPE);
    return true;
  });
  SelectTool(360);
  host::headless::AdvanceClock(2000);
  host::headless::Click(on.h + gGlobalOrigin.x, on.v + gGlobalOrigin.y);
  {
    optionstest::DialogRunWatchdog watchdog(std::chrono::seconds(60));
    Pump();
  }
  host::headless::SetIdleHandler(nullptr);
  SelectTool(kPickToolId);
  EXPECT_TRUE(escaped) << "the second path was asked for";
  for (const ErrorReport& e : RecordedErrors()) EXPECT_EQ(e.index, 2) << "error " << e.list << "/" << e.index;
  EXPECT_TRUE(ErrorReported(2));
  EXPECT_EQ(LastObject(), last) << "no text";
  ASSERT_EQ(window().pickList->last, 0);
  EXPECT_EQ(window().pickList->entries[0].object, path);
}

// A solid "O" rounded at the front through Type Of Solid: a radius wider than the letter's
// stroke cannot be rounded in (R.21) and the text says so; a small one rounds
// without a word.
TEST_F(Editor, ARoundingWiderThanTheStrokeIsReported) {
  const std::int32_t o =
      Place(Steps({Type("O"), {Choose(kEditorObjectTypePopup, 2)}, {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  const double height = window().project.objects[o].text->height;
  struct Case {
    double radius;  // of the text's height
    bool reported;
  };
  for (const Case& c : {Case{0.2, true}, Case{0.02, false}}) {
    SCOPED_TRACE(c.radius);
    char depth[kUnitTextSize], radius[kUnitTextSize];
    FormatLength(height, depth, 0);
    FormatLength(c.radius * height, radius, 0);
    RecordedErrors().clear();
    const std::int32_t faces = window().project.objects[o].lastFace;
    std::int16_t edited = 0;
    RunWith([&] { edited = EditTextTool(2, 0, 0, o); },
            Steps({Fill(kEditor, 17, depth),
                   {Click(kEditor, 31), Click(2968, 5)},
                   Fill(2968, 8, radius),
                   Fill(2968, 11, "3"),
                   {Ok(2968), Ok(kEditor)}}));
    EXPECT_EQ(edited, 1);
    // The text's own message: TXT.10 with Adjust Radius/Offset (on here), else TXT.7.
    int r21 = 0, notRounded = 0;
    for (const ErrorReport& e : RecordedErrors()) {
      r21 += e.list == 138 && e.index == 21;
      notRounded += e.list == 147 && (e.index == 7 || e.index == 10);
    }
    EXPECT_EQ(r21 > 0, c.reported);
    EXPECT_EQ(notRounded, c.reported ? 1 : 0);
    if (!c.reported) {
      EXPECT_GT(window().project.objects[o].lastFace, faces) << "rounded";
    }
  }
}

// Edit Text on a Solid text works in the text's own plane and gives the window its planes
// back: the active plane and the arbitrary plane are those the user had.
TEST_F(Editor, EditTextOnASolidTextGivesTheUserHisPlanesBack) {
  WindowRecord& w = window();
  ASSERT_EQ(w.activePlane, 0);
  ModelPoint before[3][2];
  for (int k = 0; k < 3; ++k) before[k][0] = w.planes[3].axes[k].worldStart, before[k][1] = w.planes[3].axes[k].worldEnd;
  const std::int32_t o =
      Place(Steps({Type("AB"), {Choose(kEditorObjectTypePopup, 2)}, Fill(kEditor, 17, "6"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  ASSERT_EQ(w.project.objects[o].text->objectType, 2);
  // Edit Text from its palette place, clicked on a corner of the text.
  SetPort(w.window);
  Point local{0, 0};
  ModelPoint corner = w.project.objects[o].points[0];
  WorldToWindowPoint(2, &corner, &local);
  LocalToGlobal(&local);
  const std::int32_t faces = w.project.objects[o].lastFace;
  RunWith(
      [&] {
        SelectTool(361);
        host::headless::AdvanceClock(2000);
        host::headless::Click(local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y);
        Pump();
        SelectTool(kPickToolId);
      },
      Steps({Type("ABC"), {Ok(kEditor)}}));
  EXPECT_EQ(std::string(w.project.objects[o].text->characters, 3), "ABC") << "the text was edited";
  EXPECT_GT(w.project.objects[o].lastFace, faces);
  EXPECT_EQ(w.activePlane, 0);
  for (int k = 0; k < 3; ++k)
    for (int e = 0; e < 2; ++e) {
      const ModelPoint& p = e ? w.planes[3].axes[k].worldEnd : w.planes[3].axes[k].worldStart;
      EXPECT_NEAR(p.x, before[k][e].x, 1e-9) << k << e;
      EXPECT_NEAR(p.y, before[k][e].y, 1e-9) << k << e;
      EXPECT_NEAR(p.z, before[k][e].z, 1e-9) << k << e;
    }
}

}  // namespace
}  // namespace texttest

namespace texttest {
namespace {

class Controls : public Editor {
 protected:
};

TEST_F(Controls, HitsFindVerticesSegmentsAndWholeLines) {
  Point pixels[3] = {{100, 100}, {200, 100}, {200, 200}};
  TextControlLine line{pixels, 2};
  gTextControlLines = &line;
  gTextControlLastLine = 0;
  struct Case {
    Point where;
    bool shift;
    std::int16_t line, part;
    std::int32_t index;
  } cases[] = {
      {{202, 98}, false, 0, 0, 1},   // a vertex
      {{150, 103}, false, 0, 1, 0},  // a segment
      {{150, 103}, true, 0, 2, 0},   // Shift: the whole line
      {{150, 150}, false, -1, -1, -1},
  };
  for (const Case& c : cases) {
    std::int16_t part = -1;
    std::int32_t index = -1;
    std::int16_t line = -2;
    HitTestTextControlLineParts(0, 0, &line, c.where, c.shift, &part, &index);
    EXPECT_EQ(line, c.line);
    if (c.line < 0) continue;
    EXPECT_EQ(part, c.part);
    EXPECT_EQ(index, c.index);
  }
  gTextControlLines = nullptr;
  gTextControlLastLine = -1;
}

std::string TranscriptText() {
  Handle h = nullptr;
  TEGetText(PromptTranscript(), &h);
  std::string text = h ? std::string(*h) : std::string();
  TEReleaseText(&h);
  return text;
}

void ClearPromptTranscript() {
  TESetText("", 0, PromptTranscript());
  gPromptLine = 0;
}

// On Line and Between Parallel Lines take one path: their click prompt names one path even
// when more objects are picked; Between Lines names two.
TEST_F(Controls, PlaceTextPromptsForThePathsItsKindTakes) {
  struct Case {
    int placement;  // the radio button in Text Placement Options
    const char* shown;
    bool plural;
  } cases[] = {
      {8, "Click To Place Text On Selected Path", false},
      {9, "Click To Place Text On Selected Path", false},
      {10, "Click To Place Text On Selected Paths", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    Run(2969, Steps({{Click(2969, c.placement), Ok(2969)}}));
    ClearPickList(2, window().pickList, 1);
    MakePathObject(2, {{-60, -20, 0}, {0, 20, 0}, {60, -20, 0}}, false);
    MakePathObject(2, {{-60, -80, 0}, {0, -40, 0}, {60, -80, 0}}, false);
    ASSERT_EQ(window().pickList->last, 1);
    ClearPromptTranscript();
    SelectTool(360);
    const std::string text = TranscriptText();
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    EXPECT_EQ(text.find("Selected Paths") != std::string::npos, c.plural) << text;
    SelectTool(kPickToolId);
  }
  ClearPickList(2, window().pickList, 1);
}

TEST_F(Controls, TheCursorTellsThePartUnderIt) {
  const win32::RECT& r = window().drawingRect;
  const std::int16_t x = static_cast<std::int16_t>(r.left + 20), y = static_cast<std::int16_t>(r.top + 20);
  Point first[2] = {{x, y}, {static_cast<std::int16_t>(x + 100), y}};
  Point second[2] = {{x, static_cast<std::int16_t>(y + 80)}, {static_cast<std::int16_t>(x + 100), static_cast<std::int16_t>(y + 80)}};
  TextControlLine lines[2] = {{first, 1}, {second, 1}};
  gTextControlLines = lines;
  gTextControlLastLine = 1;
  auto at = [&](int dx, int dy) { return Point{static_cast<std::int16_t>(x + dx), static_cast<std::int16_t>(y + dy)}; };
  // With no line taken any line shows 3022; with line 0 taken its parts show their
  // cursors and the other line 3022.
  struct Case {
    std::int16_t current;
    Point where;
    bool shift;
    std::int16_t shown;
  } cases[] = {
      {-1, at(1, 2), false, 3022},
      {-1, at(50, 40), false, 0},
      {-1, at(50, 82), true, 3022},
      {0, at(1, 2), false, 3001},
      {0, at(50, 2), false, 3004},
      {0, at(50, 2), true, 3023},
      {0, at(50, 82), false, 3022},
      {0, at(50, 40), false, 0},
      {0, Point{static_cast<std::int16_t>(r.left - 5), y}, false, -1},
      {0, at(1, 2), false, 3001},
  };
  // Each change of part shows the tool's prompt again: the click prompt once the text is picked.
  const std::int16_t tool = gActiveToolId;
  gActiveToolId = 362;
  gPromptStep = 2;
  for (const Case& c : cases) {
    ClearPromptTranscript();
    EXPECT_EQ(ShowTextControlCursor(2, 0, c.current, c.where, c.shift), c.shown) << c.where.h << "," << c.where.v;
    if (c.shown > 0) {
      EXPECT_EQ(host::headless::ShownCursor(), GetCursor(c.shown));
    }
    EXPECT_NE(TranscriptText().find("Click To Edit Controls Of Selected Text"), std::string::npos) << c.shown;
  }
  ClearPromptTranscript();
  ShowTextControlCursor(2, 0, 0, cases[0].where, false);
  EXPECT_EQ(TranscriptText().find("Click To Edit"), std::string::npos) << "the same part: no new prompt";
  gActiveToolId = tool;
  gTextControlLines = nullptr;
  gTextControlLastLine = -1;
}

// A kind-4 text along a three-point line, its vertex 1 dragged 20 pixels to the right by
// posted mouse input; the tool then ends with the key. Answers what the tool answered.
class ControlsDrag : public Controls {
 protected:
  struct PathState {
    std::vector<ModelPoint> points, path;
    std::int32_t journalEnd;
  };
  // Between Lines along two smoothed paths, nothing picked.
  std::int32_t MakeTextBetweenSmoothedLines() {
    const std::uint8_t savedBezier = gTextBezierLine;
    const double savedInterval = gTextSmoothInterval;
    gTextBezierLine = 1;
    gTextSmoothInterval = 4.0;
    gTextPlacement = 6;
    MakePathObject(2, {{-60, -40, 0}, {0, -10, 0}, {60, -40, 0}}, false);
    MakePathObject(2, {{-60, 40, 0}, {0, 70, 0}, {60, 40, 0}}, false);
    const std::int32_t o = Place(Steps({Type(".."), {Ok(kEditor)}}));
    gTextBezierLine = savedBezier;
    gTextSmoothInterval = savedInterval;
    ClearPickList(2, window().pickList, 1);
    return o;
  }
  std::int32_t MakeLineText() {
    gTextPlacement = 4;
    MakePathObject(2, {{-60, -20, 0}, {0, 20, 0}, {60, -20, 0}}, false);
    const std::int32_t o = Place(Steps({Type("ABCD"), {Ok(kEditor)}}));
    ClearPickList(2, window().pickList, 1);
    return o;
  }
  static PathState Take(std::int32_t o) {
    const ObjectRecord& r = window().project.objects[o];
    const ControlRecord& c = r.controls[0];
    return {{r.points, r.points + r.lastPoint + 1},
            {c.curvePoints, c.curvePoints + c.lastCurvePoint + 1},
            *window().journalEnd};
  }
  // Window pixels to the screen.
  static Point ScreenOrigin() {
    SetPort(window().window);
    Point global{0, 0};
    LocalToGlobal(&global);
    return {static_cast<std::int16_t>(global.h + gGlobalOrigin.x), static_cast<std::int16_t>(global.v + gGlobalOrigin.y)};
  }
  // The tool on the picked text, fed by the idle handler already set; the handler goes after.
  static std::int16_t RunTool() {
    std::int16_t result = -1;
    {
      optionstest::DialogRunWatchdog watchdog(std::chrono::seconds(60));
      result = EditTextControlsTool(2, 0, 0);
    }
    host::headless::SetIdleHandler(nullptr);
    return result;
  }
  std::int16_t Drag(std::int32_t o, win32::UINT endKey) {
    std::int16_t at = -1;
    AddToPickList(2, window().pickList, 0, 0, 0, 0, 4, o, -1, &at);
    const Point origin = ScreenOrigin();
    int step = 0;
    Point vertex{0, 0};
    host::headless::SetIdleHandler([&] {
      switch (step++) {
        case 0:
          if (!gTextControlLines || gTextControlLines[0].last < 2) return false;
          vertex = gTextControlLines[0].pixels[1];
          host::headless::AdvanceClock(2000);
          host::headless::MoveMouse(origin.h + vertex.h, origin.v + vertex.v);
          return true;
        case 1:
          // Before a press any line shows the cursor that takes it.
          hoverCursor_ = host::headless::ShownCursor();
          host::headless::PressButton();
          return true;
        case 2:
          host::headless::MoveMouse(origin.h + vertex.h + 10, origin.v + vertex.v);
          return true;
        case 3:
          // Mid-drag: the lines were taken again from the moved path and are on the screen,
          // the dragged vertex marked by a green diamond (its 2-pixel pen reaches right of
          // the top and bottom corners, where nothing else is drawn).
          if (gTextControlLines && gTextControlLines[0].last >= 1) midDragVertex_ = gTextControlLines[0].pixels[1];
          for (int k = 0; k < 2; ++k)
            markPixels_[k] = host::headless::Pixel(origin.h + midDragVertex_.h + 1,
                                                   origin.v + midDragVertex_.v + (k ? 4 : -4)) & 0xFFFFFF;
          backgroundPixel_ = host::headless::Pixel(origin.h + 5, origin.v + 5) & 0xFFFFFF;

          host::headless::MoveMouse(origin.h + vertex.h + 20, origin.v + vertex.v);
          return true;
        case 4:
          host::headless::ReleaseButton();
          return true;
        case 5:
          host::headless::PressKey(endKey);
          return true;
        default:
          return false;
      }
    });
    const std::int16_t result = RunTool();
    EXPECT_GE(step, 6) << "the tool ended before its input ran out";
    dragStart_ = vertex;
    return result;
  }
  Point dragStart_{0, 0}, midDragVertex_{0, 0};
  std::uint32_t markPixels_[2] = {}, backgroundPixel_ = 0;
  win32::HCURSOR hoverCursor_ = nullptr;
};

TEST_F(ControlsDrag, ADraggedVertexMovesThePathAndTheCharactersFollow) {
  const std::int32_t o = MakeLineText();
  ASSERT_GE(o, 0);
  ASSERT_EQ(window().project.objects[o].text->kind & 0x3F, 4);
  const PathState before = Take(o);
  ASSERT_EQ(before.path.size(), 3u);
  EXPECT_EQ(Drag(o, win32::VK_RETURN), 1);
  const PathState after = Take(o);
  ASSERT_EQ(after.path.size(), 3u);
  EXPECT_EQ(after.path[0].x, before.path[0].x);
  EXPECT_EQ(after.path[2].x, before.path[2].x);
  const double moved = std::hypot(after.path[1].x - before.path[1].x, after.path[1].y - before.path[1].y,
                                  after.path[1].z - before.path[1].z);
  EXPECT_GT(moved, 1.0) << "the vertex follows the mouse";
  bool follows = after.points.size() != before.points.size();
  for (std::size_t k = 0; !follows && k < after.points.size(); ++k)
    follows = std::fabs(after.points[k].x - before.points[k].x) + std::fabs(after.points[k].y - before.points[k].y) +
                  std::fabs(after.points[k].z - before.points[k].z) > 1e-6;
  EXPECT_TRUE(follows) << "the characters follow the path";
  EXPECT_GT(after.journalEnd, before.journalEnd) << "one undo step";
  EXPECT_NEAR(midDragVertex_.h, dragStart_.h + 10, 1) << "the lines follow the drag";
  EXPECT_NEAR(midDragVertex_.v, dragStart_.v, 1);
  constexpr std::uint32_t kGreen = 0x006512;  // the classic green of ForeColor
  EXPECT_EQ(markPixels_[0], kGreen) << "the dragged vertex is marked in green";
  EXPECT_EQ(markPixels_[1], kGreen) << "the dragged vertex is marked in green";
  EXPECT_NE(backgroundPixel_, kGreen);
  EXPECT_EQ(hoverCursor_, GetCursor(3022)) << "a line under the cursor can be taken";
}

TEST_F(ControlsDrag, EscapeAfterTheDragRestoresTheObjectThroughUndo) {
  const std::int32_t o = MakeLineText();
  ASSERT_GE(o, 0);
  const PathState before = Take(o);
  EXPECT_EQ(Drag(o, win32::VK_ESCAPE), 0);
  const PathState after = Take(o);
  ASSERT_EQ(after.points.size(), before.points.size());
  ASSERT_EQ(after.path.size(), before.path.size());
  EXPECT_EQ(std::memcmp(after.points.data(), before.points.data(), after.points.size() * sizeof(ModelPoint)), 0);
  EXPECT_EQ(std::memcmp(after.path.data(), before.path.data(), after.path.size() * sizeof(ModelPoint)), 0);
  EXPECT_EQ(after.journalEnd, before.journalEnd);
}

// A kind-4 text along a smoothed three-point path: a click on the curve hands the path
// to the curve editor, where its middle control point is clicked, moved 20 pixels and
// dropped, and a double click away keeps the edit; Return then ends the tool.
TEST_F(ControlsDrag, ASmoothedPathIsEditedByItsControlPointsAndSmoothedAgain) {
  const std::uint8_t savedBezier = gTextBezierLine;
  const double savedInterval = gTextSmoothInterval;
  gTextBezierLine = 1;
  gTextSmoothInterval = 4.0;
  const std::int32_t o = MakeLineText();
  gTextBezierLine = savedBezier;
  gTextSmoothInterval = savedInterval;
  ASSERT_GE(o, 0);
  const ControlRecord& c0 = window().project.objects[o].controls[0];
  ASSERT_EQ(c0.curveType, 6);
  ASSERT_EQ(c0.lastControlPoint, 2);
  ASSERT_GT(c0.lastCurvePoint, 2) << "a smoothed placement";
  const PathState before = Take(o);
  const ModelPoint vertexBefore = c0.controlPoints[1];
  std::int16_t at = -1;
  AddToPickList(2, window().pickList, 0, 0, 0, 0, 4, o, -1, &at);
  const Point origin = ScreenOrigin();
  Point onCurve{0, 0}, control{0, 0};
  int step = 0;
  host::headless::SetIdleHandler([&] {
    switch (step++) {
      case 0: {
        if (!gTextControlLines || gTextControlLines[0].last < 3) return false;
        onCurve = gTextControlLines[0].pixels[gTextControlLines[0].last / 2];
        WorldToWindowPoint(2, &window().project.objects[o].controls[0].controlPoints[1], &control);
        host::headless::AdvanceClock(2000);
        host::headless::Click(origin.h + onCurve.h, origin.v + onCurve.v);
        return true;
      }
      case 1:
        host::headless::MoveMouse(origin.h + control.h, origin.v + control.v);
        return true;
      case 2:
        host::headless::AdvanceClock(2000);
        host::headless::Click(origin.h + control.h, origin.v + control.v);
        return true;
      case 3:
        host::headless::MoveMouse(origin.h + control.h + 20, origin.v + control.v);
        return true;
      case 4:
        host::headless::AdvanceClock(2000);
        host::headless::Click(origin.h + control.h + 20, origin.v + control.v);
        return true;
      case 5:
        host::headless::AdvanceClock(2000);
        for (int k = 0; k < 2; ++k) host::headless::Click(origin.h + control.h + 20, origin.v + control.v + 150);
        return true;
      case 6:
        host::headless::PressKey(win32::VK_RETURN);
        return true;
      default:
        return false;
    }
  });
  const std::int16_t result = RunTool();
  EXPECT_GE(step, 7) << "the tool ended before its input ran out";
  EXPECT_EQ(result, 1);
  const ControlRecord& c = window().project.objects[o].controls[0];
  EXPECT_EQ(c.curveType, 6) << "the path stays smoothed";
  ASSERT_EQ(c.lastControlPoint, 2) << "the vertices are the control points";
  EXPECT_GT(c.controlPoints[1].x - vertexBefore.x, 1.0) << "the control point follows the mouse";
  // The ends stay where the path began and ended.
  for (int k : {0, 2}) {
    EXPECT_EQ(c.controlPoints[k].x, before.path[k ? before.path.size() - 1 : 0].x) << k;
    EXPECT_EQ(c.controlPoints[k].y, before.path[k ? before.path.size() - 1 : 0].y) << k;
  }
  // The placement is the curve smoothed again from the moved control points.
  ControlRecord again{};
  again.lastControlPoint = -1;
  again.lastCurvePoint = -1;
  ASSERT_EQ(GrowControlPoints(&again, 3), 0);
  for (int k = 0; k < 3; ++k) again.controlPoints[++again.lastControlPoint] = c.controlPoints[k];
  again.closedFlag = c.closedFlag;
  ASSERT_EQ(BuildTextPlacementPolyline(2, &again, 1, 4.0), 1);
  ASSERT_EQ(again.lastCurvePoint, c.lastCurvePoint);
  for (int k = 0; k <= c.lastCurvePoint; ++k) {
    EXPECT_NEAR(c.curvePoints[k].x, again.curvePoints[k].x, 1e-9) << k;
    EXPECT_NEAR(c.curvePoints[k].y, again.curvePoints[k].y, 1e-9) << k;
  }
  FreeControlPoints(&again);
  FreeControlAuxPoints(&again);
  const PathState after = Take(o);
  bool follows = after.points.size() != before.points.size();
  for (std::size_t k = 0; !follows && k < after.points.size(); ++k)
    follows = std::fabs(after.points[k].x - before.points[k].x) + std::fabs(after.points[k].y - before.points[k].y) > 1e-6;
  EXPECT_TRUE(follows) << "the characters follow the curve";
  EXPECT_GT(after.journalEnd, before.journalEnd) << "one undo step";
}


// A smoothed path of a fine interval whose control point is dragged far away: the curve
// smoothed again would hold more points than a control record can index. The edit is
// refused with its step, and the path and its placement stay as they were.
TEST_F(ControlsDrag, ASmoothedPathEditedPastTheRecordsLimitIsRefused) {
  const std::uint8_t savedBezier = gTextBezierLine;
  const double savedInterval = gTextSmoothInterval;
  gTextBezierLine = 1;
  gTextSmoothInterval = 0.008;
  const std::int32_t o = MakeLineText();
  gTextBezierLine = savedBezier;
  gTextSmoothInterval = savedInterval;
  ASSERT_GE(o, 0);
  const ControlRecord& c0 = window().project.objects[o].controls[0];
  ASSERT_EQ(c0.curveType, 6);
  ASSERT_GT(c0.lastCurvePoint, 5000) << "a fine placement";
  const PathState before = Take(o);
  const std::vector<ModelPoint> controls(c0.controlPoints, c0.controlPoints + c0.lastControlPoint + 1);
  std::int16_t at = -1;
  AddToPickList(2, window().pickList, 0, 0, 0, 0, 4, o, -1, &at);
  const Point origin = ScreenOrigin();
  Point onCurve{0, 0}, control{0, 0}, far{0, 0};
  RecordedAlerts().clear();
  int step = 0;
  host::headless::SetIdleHandler([&] {
    switch (step++) {
      case 0: {
        if (!gTextControlLines || gTextControlLines[0].last < 3) return false;
        onCurve = gTextControlLines[0].pixels[gTextControlLines[0].last / 2];
        WorldToWindowPoint(2, &window().project.objects[o].controls[0].controlPoints[1], &control);
        // The far point: straight down at the drawing area's bottom.
        far = Point{control.h, static_cast<std::int16_t>(window().drawingRect.bottom - 30)};
        host::headless::AdvanceClock(2000);
        host::headless::Click(origin.h + onCurve.h, origin.v + onCurve.v);
        return true;
      }
      case 1:
        host::headless::MoveMouse(origin.h + control.h, origin.v + control.v);
        return true;
      case 2:
        host::headless::AdvanceClock(2000);
        host::headless::Click(origin.h + control.h, origin.v + control.v);
        return true;
      case 3:
        host::headless::MoveMouse(origin.h + far.h, origin.v + far.v);
        return true;
      case 4:
        host::headless::AdvanceClock(2000);
        host::headless::Click(origin.h + far.h, origin.v + far.v);
        return true;
      case 5:
        host::headless::AdvanceClock(2000);
        for (int k = 0; k < 2; ++k) host::headless::Click(origin.h + far.h + 20, origin.v + far.v + 10);
        return true;
      case 6:
        host::headless::PressKey(win32::VK_RETURN);
        return true;
      default:
        return false;
    }
  });
  RunTool();
  bool shown = false;
  for (const AlertCall& a : RecordedAlerts())
    shown = shown || (a.id == kMemoryAlert && a.texts[0].find("2222 : 19") != std::string::npos);
  EXPECT_TRUE(shown) << "the record's limit is told with its step";
  const ControlRecord& c = window().project.objects[o].controls[0];
  ASSERT_EQ(c.lastControlPoint + 1, static_cast<std::int32_t>(controls.size()));
  for (std::size_t k = 0; k < controls.size(); ++k) {
    EXPECT_EQ(c.controlPoints[k].x, controls[k].x) << k;
    EXPECT_EQ(c.controlPoints[k].y, controls[k].y) << k;
  }
  const PathState after = Take(o);
  ASSERT_EQ(after.path.size(), before.path.size()) << "the placement stays";
  EXPECT_EQ(after.points.size(), before.points.size()) << "the characters stay";
}

// Between Lines along two smoothed paths: while the curve editor edits the first, the
// second stays on the screen.
TEST_F(ControlsDrag, TheOtherLinesStayUpWhileTheCurveEditorRuns) {
  const std::int32_t o = MakeTextBetweenSmoothedLines();
  ASSERT_GE(o, 0);
  const ControlRecord& second = window().project.objects[o].controls[1];
  ASSERT_EQ(second.curveType, 6);
  Point probe{0, 0};
  ModelPoint mid = second.curvePoints[second.lastCurvePoint / 2 + 1];
  WorldToWindowPoint(2, &mid, &probe);
  const Point origin = ScreenOrigin();
  Pump();
  const std::uint32_t before = host::headless::Pixel(origin.h + probe.h, origin.v + probe.v);
  std::uint32_t during = before;
  std::int16_t at = -1;
  AddToPickList(2, window().pickList, 0, 0, 0, 0, 4, o, -1, &at);
  int step = 0;
  host::headless::SetIdleHandler([&] {
    switch (step++) {
      case 0: {
        if (!gTextControlLines || gTextControlLines[0].last < 3) return false;
        const Point onCurve = gTextControlLines[0].pixels[gTextControlLines[0].last / 2];
        host::headless::AdvanceClock(2000);
        host::headless::Click(origin.h + onCurve.h, origin.v + onCurve.v);
        return true;
      }
      case 1:
        // The editor is up (its window redrawn once): the other line is there.
        win32::InvalidateRect(window().window, nullptr, win32::FALSE);
        win32::UpdateWindow(window().window);
        during = host::headless::Pixel(origin.h + probe.h, origin.v + probe.v);
        host::headless::AdvanceClock(2000);
        for (int k = 0; k < 2; ++k) host::headless::Click(origin.h + 5, origin.v + 5);
        return true;
      case 2:
        host::headless::PressKey(win32::VK_RETURN);
        return true;
      default:
        return false;
    }
  });
  const std::int16_t result = RunTool();
  EXPECT_GE(step, 3) << "the tool ended before its input ran out";
  EXPECT_EQ(result, 1);
  EXPECT_NE(during, before) << "the second line is drawn over the picture";
}


// While the curve editor has one smoothed path of a text, the window is updated: the text's
// other control line is drawn again over the new picture, as the edited one is.
TEST_F(ControlsDrag, AWindowUpdateDuringTheCurveEditKeepsTheOtherLinesShown) {
  const std::int32_t o = MakeTextBetweenSmoothedLines();
  ASSERT_GE(o, 0);
  std::int16_t at = -1;
  AddToPickList(2, window().pickList, 0, 0, 0, 0, 4, o, -1, &at);
  const Point origin = ScreenOrigin();
  Point probe{0, 0};
  std::uint32_t shown = 0, afterUpdate = 0, wiped = 0;
  int step = 0;
  host::headless::SetIdleHandler([&] {
    switch (step++) {
      case 0: {
        if (!gTextControlLines || gTextControlLines[0].last < 3) return false;
        const Point onCurve = gTextControlLines[0].pixels[gTextControlLines[0].last / 2];
        host::headless::AdvanceClock(2000);
        host::headless::Click(origin.h + onCurve.h, origin.v + onCurve.v);
        return true;
      }
      case 1: {
        // The second line's middle, between two of its vertices.
        const TextControlLine& l = gTextControlLines[1];
        const Point a = l.pixels[l.last / 2], b = l.pixels[l.last / 2 + 1];
        probe = Point{(a.h + b.h) / 2, (a.v + b.v) / 2};
        shown = host::headless::Pixel(origin.h + probe.h, origin.v + probe.v);
        win32::InvalidateRect(window().window, nullptr, 1);
        return true;
      }
      case 2:
        afterUpdate = host::headless::Pixel(origin.h + probe.h, origin.v + probe.v);
        host::headless::PressKey(win32::VK_ESCAPE);
        return true;
      case 3:
        host::headless::PressKey(win32::VK_ESCAPE);
        return true;
      default:
        return false;
    }
  });
  RunTool();
  Pump();
  wiped = host::headless::Pixel(origin.h + probe.h, origin.v + probe.v);
  EXPECT_GE(step, 3);
  EXPECT_NE(shown, wiped) << "the line was on the screen while the editor ran";
  EXPECT_EQ(afterUpdate, shown) << "and stayed after the update";
}

// Between Lines along two smoothed paths: while the curve editor has the first, a click on
// the second hands the edit over to it; its middle control point is then moved, and the
// first path stays as it was.
TEST_F(ControlsDrag, AClickOnAnotherLineHandsTheCurveEditorOver) {
  const std::int32_t o = MakeTextBetweenSmoothedLines();
  ASSERT_GE(o, 0);
  ASSERT_EQ(window().project.objects[o].controls[1].curveType, 6);
  const ModelPoint firstBefore = window().project.objects[o].controls[0].controlPoints[1];
  const ModelPoint secondBefore = window().project.objects[o].controls[1].controlPoints[1];
  std::int16_t at = -1;
  AddToPickList(2, window().pickList, 0, 0, 0, 0, 4, o, -1, &at);
  const Point origin = ScreenOrigin();
  Point control{0, 0};
  std::int16_t shownOverSecond = -1;
  int step = 0;
  host::headless::SetIdleHandler([&] {
    switch (step++) {
      case 0: {
        if (!gTextControlLines || gTextControlLines[0].last < 3) return false;
        const Point onCurve = gTextControlLines[0].pixels[gTextControlLines[0].last / 2];
        host::headless::AdvanceClock(2000);
        host::headless::Click(origin.h + onCurve.h, origin.v + onCurve.v);
        return true;
      }
      case 1: {
        // The editor has the first path: the second is another line of the text.
        const Point onSecond = gTextControlLines[1].pixels[gTextControlLines[1].last / 2];
        host::headless::MoveMouse(origin.h + onSecond.h, origin.v + onSecond.v);
        return true;
      }
      case 2: {
        shownOverSecond = gCurveEditPart;
        const Point onSecond = gTextControlLines[1].pixels[gTextControlLines[1].last / 2];
        host::headless::AdvanceClock(2000);
        host::headless::Click(origin.h + onSecond.h, origin.v + onSecond.v);
        return true;
      }
      case 3:
        WorldToWindowPoint(2, &window().project.objects[o].controls[1].controlPoints[1], &control);
        host::headless::MoveMouse(origin.h + control.h, origin.v + control.v);
        return true;
      case 4:
        host::headless::AdvanceClock(2000);
        host::headless::Click(origin.h + control.h, origin.v + control.v);
        return true;
      case 5:
        host::headless::MoveMouse(origin.h + control.h + 20, origin.v + control.v);
        return true;
      case 6:
        host::headless::AdvanceClock(2000);
        host::headless::Click(origin.h + control.h + 20, origin.v + control.v);
        return true;
      case 7:
        host::headless::AdvanceClock(2000);
        for (int k = 0; k < 2; ++k) host::headless::Click(origin.h + control.h + 20, origin.v + control.v + 150);
        return true;
      case 8:
        host::headless::PressKey(win32::VK_RETURN);
        return true;
      default:
        return false;
    }
  });
  const std::int16_t result = RunTool();
  EXPECT_GE(step, 9) << "the tool ended before its input ran out";
  EXPECT_EQ(result, 1);
  EXPECT_EQ(shownOverSecond, 11) << "the other line is the part under the cursor";
  const ControlRecord& first = window().project.objects[o].controls[0];
  const ControlRecord& second = window().project.objects[o].controls[1];
  EXPECT_GT(second.controlPoints[1].x - secondBefore.x, 1.0) << "the second path's control point followed the mouse";
  EXPECT_EQ(first.controlPoints[1].x, firstBefore.x);
  EXPECT_EQ(first.controlPoints[1].y, firstBefore.y);
}

// The tool taken from the palette: a click in the window with the text picked starts it,
// and the lines wait for the user (Return ends the tool, keeping the text).
TEST_F(ControlsDrag, AClickWithTheToolStartsItAndTheLinesWait) {
  const std::int32_t o = MakeLineText();
  ASSERT_GE(o, 0);
  std::int16_t at = -1;
  AddToPickList(2, window().pickList, 0, 0, 0, 0, 4, o, -1, &at);
  SelectTool(362);
  SetPort(window().window);
  const win32::RECT& area = window().drawingRect;
  Point global{(area.left + area.right) / 2, (area.top + area.bottom) / 2 + 60};
  LocalToGlobal(&global);
  // A point of the line halfway between two vertices, before and while the tool runs.
  const ControlRecord& c = window().project.objects[o].controls[0];
  ModelPoint half{(c.curvePoints[0].x + c.curvePoints[1].x) / 2, (c.curvePoints[0].y + c.curvePoints[1].y) / 2,
                  (c.curvePoints[0].z + c.curvePoints[1].z) / 2};
  Point probe{0, 0};
  WorldToWindowPoint(2, &half, &probe);
  Point screen = probe;
  LocalToGlobal(&screen);
  Pump();
  const std::uint32_t before = host::headless::Pixel(screen.h + gGlobalOrigin.x, screen.v + gGlobalOrigin.y);
  std::uint32_t during = before;
  bool waited = false;
  host::headless::SetIdleHandler([&] {
    if (waited || !gTextControlLines) return false;
    waited = true;
    during = host::headless::Pixel(screen.h + gGlobalOrigin.x, screen.v + gGlobalOrigin.y);
    host::headless::PressKey(win32::VK_RETURN);
    return true;
  });
  host::headless::AdvanceClock(2000);
  host::headless::Click(global.h + gGlobalOrigin.x, global.v + gGlobalOrigin.y);
  {
    optionstest::DialogRunWatchdog watchdog(std::chrono::seconds(60));
    Pump();
  }
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(waited) << "the tool kept its lines up for the user";
  EXPECT_NE(during, before) << "the lines are on the screen";
  SelectTool(kPickToolId);
}


// The text tools taken from the palette pick what is under the click and go on: Place
// Text On Line opens its editor at the click on the path, and Edit Text Controls shows
// its lines at the click on the text (no further pick is waited for).
TEST_F(Controls, TheClickOnThePathOrTextIsAllTheToolsNeed) {
  Run(2969, Steps({{Click(2969, 8), Ok(2969)}}));
  ASSERT_EQ(gTextPlacement, 4);
  const std::int32_t path = MakePathObject(2, {{-60, -20, 0}, {0, 20, 0}, {60, -20, 0}}, false, false);
  window().project.objects[path].outlines[0].previous = window().project.objects[path].outlines[0].next = 0;
  ASSERT_EQ(GrowGroupNodes(2, 1), 0);
  AddNewObjectToGroupTree(2);
  DrawNewObjectInViews(2, path);
  Pump();
  auto screenOf = [](ModelPoint p) {
    Point local{0, 0};
    WorldToWindowPoint(2, &p, &local);
    SetPort(window().window);
    LocalToGlobal(&local);
    return Point{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
  };
  bool editorShown = false, waitedForAPick = false, linesShown = false;
  const std::int32_t before = LastObject();
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth >= 0 && gDialogLevels[gDialogDepth].dialogId == kEditor && !editorShown) {
      editorShown = true;
      win32::HWND d = gDialogWindows[gDialogDepth];
      win32::SetDlgItemTextA(d, 4, "AB");
      ClickItem(d, ok);
      return true;
    }
    if (gTextControlLines && !linesShown) {
      linesShown = true;
      host::headless::PressKey(win32::VK_RETURN);
      return true;
    }
    if (gToolInputActive && !waitedForAPick) {
      waitedForAPick = true;
      host::headless::PressKey(win32::VK_ESCAPE);
      return true;
    }
    return false;
  });
  SelectTool(360);
  const Point onPath = screenOf(window().project.objects[path].points[1]);
  host::headless::AdvanceClock(2000);
  host::headless::Click(onPath.h, onPath.v);
  {
    optionstest::DialogRunWatchdog watchdog(std::chrono::seconds(60));
    Pump();
  }
  EXPECT_TRUE(editorShown);
  EXPECT_FALSE(waitedForAPick);
  ASSERT_EQ(LastObject(), before + 1);
  const std::int32_t text = LastObject();
  ASSERT_NE(window().project.objects[text].text, nullptr);

  SelectTool(362);
  const Point onText = screenOf(window().project.objects[text].points[0]);
  host::headless::AdvanceClock(2000);
  host::headless::Click(onText.h, onText.v);
  {
    optionstest::DialogRunWatchdog watchdog(std::chrono::seconds(60));
    Pump();
  }
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(linesShown);
  EXPECT_FALSE(waitedForAPick);
  SelectTool(kPickToolId);
}

TEST_F(Controls, TextOffAPathIsRefused) {
  RecordedErrors().clear();
  const std::int32_t o = Place(Steps({Type("AB"), {Ok(kEditor)}}));
  ASSERT_GE(o, 0);
  std::int16_t at = -1;
  AddToPickList(2, window().pickList, 0, 0, 0, 0, 4, o, -1, &at);
  EXPECT_EQ(EditTextControlsTool(2, 0, 0), 0);
  bool txt9 = false;
  for (const ErrorReport& e : RecordedErrors()) txt9 = txt9 || (e.list == 147 && e.index == 9);
  EXPECT_TRUE(txt9);
}

}  // namespace
}  // namespace texttest
