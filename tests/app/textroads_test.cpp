// Plain text and 3D text in the started program, as a user makes and shows them: the
// placement kind chosen in Options > Modeling Options > Text..., the Place Text tool given
// a typed point and answered in the 3D Text Editor, the window's plain-text display set in
// Options > Display Options... > Plain Text...; the model and the screen are read back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <cstdio>
#include <filesystem>

#include "model/optblocks.h"
#include "model/symboltables.h"
#include "model/viewhooks.h"
#include "platform/win32/paths.h"
#include "tests/app/session_fixture.h"
#include "tests/text/type1_fonts.h"
#include "tests/ui/dialog_script.h"
#include "tools/options/toolstate.h"

namespace apptest {
namespace {

constexpr std::int32_t kDisplayOptions = 5021, kPlainTextDisplay = 5075, kTextPlacement = 2969, kEditor = 2964;
constexpr int kPlainTextButton = 5;
constexpr int kTextSmoothness = 4, kBoundingBox = 5, kOverride = 6, kSmoothnessSlider = 7;

class TextRoads : public SessionTest {
 protected:
  void TearDown() override {
    gTextPlacement = placement_;
    gDefinitionObjectsStatus = definitionStatus_;
    SessionTest::TearDown();
  }
  const std::uint8_t placement_ = gTextPlacement;
  const std::uint8_t definitionStatus_ = gDefinitionObjectsStatus;

  // Runs `start`, then one step each time the loop waits for the user.
  void AnswerInTurn(const std::function<void()>& start, std::vector<std::function<void()>> steps) {
    std::size_t next = 0;
    host::headless::SetIdleHandler([&] {
      if (next >= steps.size()) return false;
      steps[next++]();
      return true;
    });
    start();
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_EQ(next, steps.size()) << "steps left";
  }
  static std::function<void()> ClickDialogItem(int item) {
    return [item] {
      ASSERT_GE(gDialogDepth, 0);
      dialogtest::ClickItem(gDialogWindows[gDialogDepth], item);
    };
  }
  static void TypeIntoField(win32::HWND dialog, int item, const std::string& text) {
    dialogtest::ClickItem(dialog, item);
    ReplaceFieldText(text);
    host::headless::PressKey(win32::VK_TAB);
  }
  // Options > Modeling Options > Text...: the placement kind's radio button (4 + kind), OK.
  void ChoosePlacement(int kind) {
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {17, 31})); },
               {{kTextPlacement, 4 + kind}, {kTextPlacement, 1}});
    ASSERT_EQ(gTextPlacement, kind);
  }
  // The Place Text tool at a typed point; the editor gets the text and the height, then the
  // further steps a user takes there (one each time the loop waits), then OK.
  std::int32_t PlaceText(const std::string& at, const std::string& text, const std::string& height,
                         const std::vector<std::function<void(win32::HWND)>>& more = {}) {
    EXPECT_TRUE(ChooseTool(360));
    dialogtest::Script script;
    script.Add(kEditor, [&](win32::HWND d) {
      TypeIntoField(d, 4, text);
      TypeIntoField(d, 15, height);
    });
    for (const auto& step : more) script.Add(kEditor, step);
    script.Add(kEditor, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Install();
    MoveIntoWindow();
    Give(Typed(at));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << (script.failures.empty() ? "steps left" : script.failures[0]);
    return *W().project.lastObject;
  }
  // The rows of a pop-up of the dialog.
  static std::vector<std::string> PopupRows(win32::HWND d, int item) {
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
  // The steps that choose a row of a pop-up as a user does: a click opens its list, then
  // keys go to the row and Return takes it. `found` tells whether a row reads so.
  static std::vector<std::function<void(win32::HWND)>> ChooseRow(int item, const std::string& row, bool* found) {
    return {[item](win32::HWND d) { dialogtest::ClickItem(d, item); },
            [item, row, found](win32::HWND d) {
              const std::vector<std::string> rows = PopupRows(d, item);
              const auto at = std::find(rows.begin(), rows.end(), row);
              *found = at != rows.end();
              host::headless::PressKey(win32::VK_HOME);
              for (auto k = rows.begin(); k != at && k != rows.end(); ++k) host::headless::PressKey(win32::VK_DOWN);
              host::headless::PressKey(win32::VK_RETURN);
            }};
  }
  // Options > Display Options... > Plain Text...: a mode, and for Override a click on the
  // slider's track at a share of its length; OK twice. The window draws again.
  void PlainTextDisplay(int mode, double along = -1) {
    dialogtest::Script script;
    script.Add(kDisplayOptions, [](win32::HWND d) { dialogtest::ClickItem(d, kPlainTextButton); });
    script.Add(kPlainTextDisplay, [mode](win32::HWND d) { dialogtest::ClickItem(d, mode); });
    if (along >= 0)
      script.Add(kPlainTextDisplay, [along](win32::HWND d) {
        const win32::RECT r = dialogtest::ItemScreenRect(d, kSmoothnessSlider);
        host::headless::AdvanceClock(2000);
        host::headless::Click(r.left + 4 + static_cast<int>(along * (r.right - r.left - 8)), r.bottom - 3);
      });
    script.Add(kPlainTextDisplay, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Add(kDisplayOptions, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
    script.Install();
    ASSERT_TRUE(QueueMenuChoice("Options", {10}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << (script.failures.empty() ? "steps left" : script.failures[0]);
    Pump();
  }
  // Dark pixels of the drawing area (the plain text is drawn in the background's contrast).
  int Ink() const {
    const Rect& d = W().drawingRect;
    const win32::POINT a = ScreenPoint(W().window, Point{d.left, d.top});
    const win32::POINT b = ScreenPoint(W().window, Point{d.right, static_cast<std::int16_t>(d.bottom - 20)});
    const std::vector<win32::RECT> covers = ShownPaletteRects();
    int n = 0;
    for (int y = a.y; y < b.y; ++y)
      for (int x = a.x; x < b.x; ++x) {
        bool covered = false;
        for (const win32::RECT& r : covers) covered = covered || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        if (!covered && PixelBrightness(host::headless::Pixel(x, y)) < 300) ++n;
      }
    return n;
  }
  // Options > Symbols > Symbol Libraries..., New... with the file named, OK; then the
  // definition options replace the objects, Select All and the Create Symbol Definition
  // tool's click with the name offered.
  std::int32_t InstanceOfAll(const std::string& folder) {
    const std::string path = win32::WindowsPath(folder) + "\\Texts.qlb";
    AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 1})); },
                 {ClickDialogItem(4),
                  [path] {
                    const win32::HWND dialog = win32::GetActiveWindow();
                    win32::SetDlgItemTextA(dialog, win32::edt1, path.c_str());
                    win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDOK, 0);
                  },
                  ClickDialogItem(1)});
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 2})); }, {{5079, 10}, {5086, 7}, {5086, 1}, {5079, 1}});
    CtrlKey('A');
    EXPECT_TRUE(ChooseTool(365));
    AnswerInTurn([&] { Give(At({0, 0, 0})); }, {ClickDialogItem(1)});
    return *W().project.lastObject;
  }
};

// A plain text placed while the window shows plain text as boxes keeps a projection of nine
// points; shown with its letters again, its glyphs need more room than that. The letters are
// drawn, and nothing is written past the projection (the sanitizers watch).
TEST_F(TextRoads, PlainTextPlacedAsABoxThenShownWithItsLetters) {
  ChoosePlacement(0);
  PlainTextDisplay(kBoundingBox);
  const std::int32_t o = PlaceText("0,0,0", "HEM", "40");
  ASSERT_NE(W().project.objects[o].text, nullptr);
  ASSERT_EQ(W().projections[o].lastPoint, 8) << "the box and its diagonals";
  PlainTextDisplay(kTextSmoothness);
  EXPECT_GT(W().projections[o].lastPoint, 30) << "the letters' points";
  EXPECT_GT(Ink(), 100);
}

// The window's own smoothness raised from the least to the most: the text's projection is made
// again with several times the points it had.
TEST_F(TextRoads, PlainTextSmoothnessRaisedFromLeastToMost) {
  ChoosePlacement(0);
  PlainTextDisplay(kOverride, 0);
  ASSERT_EQ(W().displayFloat, 4.0f);
  const std::int32_t o = PlaceText("0,0,0", "SOBOS", "40");
  const std::int32_t coarse = W().projections[o].lastPoint;
  ASSERT_GT(coarse, 0);
  PlainTextDisplay(kOverride, 1);
  ASSERT_EQ(W().displayFloat, 32.0f);
  EXPECT_GT(W().projections[o].lastPoint, 2 * coarse);
  EXPECT_GT(Ink(), 100);
}

// A box and then a plain text made into a symbol definition: the instance projects the box
// into a record of its own, then the text into the same record.
TEST_F(TextRoads, PlainTextAfterABoxInASymbolDefinition) {
  TempFolder folder;
  ChooseFromPopout(6, 1);  // extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"160,80,0", "200,120,0", "40"});
  ChoosePlacement(0);
  PlaceText("0,0,0", "HEM", "40");
  const std::int32_t instance = InstanceOfAll(folder.path());
  ASSERT_NE(W().project.objects[instance].symbol, nullptr);
  EXPECT_GT(W().projections[instance].lastPoint, 8 + 30) << "the box's and the letters' points";
}

// A 3D text made a symbol definition and replaced by its instance, seen from the top: hidden
// line and surface render draw the instance's letters, as the wire frame does.
TEST_F(TextRoads, ThreeDTextInASymbolShowsInHiddenLineAndSurfaceRender) {
  TempFolder folder;
  ChoosePlacement(2);
  PlaceText("0,0,0", "HEM", "80");
  const std::int32_t instance = InstanceOfAll(folder.path());
  ASSERT_NE(W().project.objects[instance].symbol, nullptr);
  {
    // The level holds the text as faces: a 3D text's text block is not loaded with it.
    const SymbolReferenceTable* refs = ReferenceTableOf(slot_);
    const SymbolReference& ref = refs->entries[W().project.objects[instance].symbol->reference];
    const SymbolLevel& level = LiveDefinition(slot_, ref.libraryIndex, ref.definitionIndex)->levels[0];
    ASSERT_EQ(level.objectCount, 1);
    EXPECT_EQ(level.objects[0].text, nullptr);
    EXPECT_GE(level.objects[0].lastFace, 0);
  }
  CtrlKey('6');  // View > Top
  const SymbolInstanceRecord s = *W().project.objects[instance].symbol;
  ASSERT_GT(s.boxMaximum.x - s.boxMinimum.x, 10);
  // The instance's box on the screen.
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
  for (int c = 0; c < 8; ++c) {
    const ModelPoint p{s.offset.x + ((c & 1) ? s.boxMaximum.x : s.boxMinimum.x),
                       s.offset.y + ((c & 2) ? s.boxMaximum.y : s.boxMinimum.y),
                       s.offset.z + ((c & 4) ? s.boxMaximum.z : s.boxMinimum.z)};
    const win32::POINT at = ScreenPoint(W().window, Local(p));
    left = std::min(left, static_cast<int>(at.x)), right = std::max(right, static_cast<int>(at.x));
    top = std::min(top, static_cast<int>(at.y)), bottom = std::max(bottom, static_cast<int>(at.y));
  }
  const Rect& d = W().drawingRect;
  const win32::POINT corner = ScreenPoint(W().window, Point{static_cast<std::int16_t>(d.left + 4), static_cast<std::int16_t>(d.top + 4)});
  const auto marked = [&] {
    const std::uint32_t background = host::headless::Pixel(corner.x, corner.y) & 0xFFFFFF;
    int n = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) n += (host::headless::Pixel(x, y) & 0xFFFFFF) != background;
    return n;
  };
  const int wire = marked();
  ASSERT_GT(wire, 50) << "the wire frame draws the letters";
  for (const auto& [key, mode] : {std::pair{'H', kDisplayHiddenLine}, std::pair{'R', kDisplaySurfaceRender}}) {
    SCOPED_TRACE(mode == kDisplayHiddenLine ? "hidden line" : "surface render");
    CtrlKey(key);  // Display > Hidden Line, Surface Render
    EXPECT_EQ(W().displayMode, mode) << "a scene with nothing in it goes back to the wire frame";
    EXPECT_GT(marked(), wire / 2) << "the letters are drawn";
  }
  host::headless::SavePng(BuildFolder() + "/symbol_text_render.png");
}

// Type 1 fonts in the user's PSFONTS folder whose /FontMatrix is damaged: not a number, a
// number past the doubles' range, and finite numbers whose glyphs would scale past them. A
// text placed in each, chosen in the editor's PostScript fonts, either takes the default
// matrix or is not made: no point of the model is other than a finite number.
TEST_F(TextRoads, DamagedType1FontMatricesPutNoNonFiniteNumbersIntoTheModel) {
  const std::string folder = data_.path() + "/kelvq/PSFONTS";
  std::filesystem::create_directories(folder);
  struct Case {
    std::string font, matrix;
    bool made;
  };
  const Case cases[] = {{"KelvqNan", "[nan 0 0 0.001 0 0]", true},
                        {"KelvqInfinite", "[0.001 0 0 1e999 0 0]", true},
                        {"KelvqNanShift", "[0.001 0 0 0.001 -nan 0]", true},
                        {"KelvqFar", "[1e300 0 0 1e-300 0 0]", false}};
  for (const Case& c : cases) {
    type1fixture::FontSpec spec;
    spec.name = c.font;
    spec.matrix = c.matrix;
    spec.glyphs = {type1fixture::Square("A", 10, 200)};
    const std::string bytes = type1fixture::Pfb(spec);
    std::FILE* f = std::fopen((folder + "/" + c.font + ".pfb").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ChoosePlacement(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    const std::int32_t before = *W().project.lastObject;
    bool chosen = false;
    std::vector<std::function<void(win32::HWND)>> steps{[](win32::HWND d) { dialogtest::ClickItem(d, 7); }};
    for (auto& step : ChooseRow(40, c.font, &chosen)) steps.push_back(step);
    PlaceText("0,0,0", "AA", "40", steps);
    EXPECT_TRUE(chosen) << "the font is offered";
    const std::int32_t last = *W().project.lastObject;
    EXPECT_EQ(last > before, c.made);
    for (std::int32_t i = 0; i <= last; ++i) {
      const ObjectRecord& o = W().project.objects[i];
      for (std::int32_t p = 0; p <= o.lastPoint; ++p)
        ASSERT_TRUE(std::isfinite(o.points[p].x) && std::isfinite(o.points[p].y) && std::isfinite(o.points[p].z))
            << "object " << i << " point " << p;
    }
  }
}

// A rounded 3D text placed with the Place Text tool: "Type Of Solid..." rounds its front and
// back edges. Every outline rounded draws the object being rounded again as it goes (a
// redraw of level 2), not only the finished text at the end.
TEST_F(TextRoads, RoundingATextDrawsItAgainAfterEachOutline) {
  constexpr std::int32_t kSolidOptions = 2968;
  using Redraw = void (*)(std::int16_t, std::int32_t, std::int16_t);
  static Redraw original = nullptr;
  static std::vector<std::pair<std::int32_t, std::int16_t>> redraws;
  // The views' own redraw still runs, watched.
  struct Watch {
    static ModelViewNotices Watching() {
      ModelViewNotices notices = gModelViewNotices.Get();
      original = notices.redrawObject;
      redraws.clear();
      notices.redrawObject = [](std::int16_t slot, std::int32_t object, std::int16_t level) {
        redraws.emplace_back(object, level);
        original(slot, object, level);
      };
      return notices;
    }
    InterfaceOverride<ModelViewNotices> fake{gModelViewNotices, Watching()};
  };
  ASSERT_NE(gModelViewNotices->redrawObject, nullptr);
  const std::int32_t before = *W().project.lastObject;
  EXPECT_TRUE(ChooseTool(360));
  bool solid = false;
  dialogtest::Script script;
  script.Add(kEditor, [](win32::HWND d) {
    TypeIntoField(d, 4, "O");
    TypeIntoField(d, 15, "8");
    TypeIntoField(d, 17, "2");
  });
  for (const auto& step : ChooseRow(44, "Solid", &solid)) script.Add(kEditor, step);
  script.Add(kEditor, [](win32::HWND d) { dialogtest::ClickItem(d, 31); });  // Type Of Solid...
  for (const int side : {0, 15}) {
    script.Add(kSolidOptions, [side](win32::HWND d) { dialogtest::ClickItem(d, 5 + side); });  // Rounded
    script.Fill(kSolidOptions, 8 + side, "0.2");
    script.Fill(kSolidOptions, 11 + side, "2");
  }
  script.Add(kSolidOptions, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  script.Add(kEditor, [](win32::HWND d) { dialogtest::ClickItem(d, 1); });
  script.Install();
  MoveIntoWindow();
  {
    Watch watch;
    Give(Typed("0,0,0"));
    Pump();
  }
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(script.Done()) << (script.failures.empty() ? "steps left" : script.failures[0]);
  ASSERT_TRUE(solid);
  const std::int32_t text = *W().project.lastObject;
  ASSERT_EQ(text, before + 1);
  const ObjectRecord& o = W().project.objects[text];
  ASSERT_NE(o.text, nullptr);
  EXPECT_EQ(o.text->frontRounding.style, 1);
  EXPECT_EQ(o.text->backRounding.style, 1);
  // The O's outer outline and its counter, on the front and on the back.
  int rounding = 0;
  for (const auto& [object, level] : redraws) rounding += object != text && level == 2;
  EXPECT_EQ(rounding, 4);
}

}  // namespace
}  // namespace apptest
