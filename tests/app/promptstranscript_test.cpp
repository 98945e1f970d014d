// What the Prompts palette's transcript keeps of a tool's input in the started program:
// each prompt line ends with what the user entered for it, typed or clicked, once; a
// readout the user never confirmed (the tool changed, Escape) is not written in.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/units.h"
#include "model/activetool.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "tests/app/session_fixture.h"
#include "tests/ui/dialog_script.h"

namespace apptest {
namespace {

std::vector<std::string> TranscriptLines() {
  std::vector<std::string> lines;
  const std::string text = PromptsTranscriptText();
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

// What follows the prompt on each line that starts with it, blanks trimmed.
std::vector<std::string> Answers(const std::string& prompt) {
  std::vector<std::string> out;
  for (const std::string& line : TranscriptLines()) {
    if (line.rfind(prompt, 0) != 0) continue;
    std::string rest = line.substr(prompt.size());
    while (!rest.empty() && rest.front() == ' ') rest.erase(rest.begin());
    out.push_back(rest);
  }
  return out;
}

// The comma-separated values of an answer, as lengths or as plain numbers.
std::vector<double> Values(const std::string& answer, bool numbers) {
  std::vector<double> out;
  std::size_t at = 0;
  while (at <= answer.size()) {
    const std::size_t end = std::min(answer.find(',', at), answer.size());
    char text[64] = {};
    std::snprintf(text, sizeof text, "%s", answer.substr(at, end - at).c_str());
    double v = 0;
    if (!(numbers ? ParseNumber(text, &v) : ParseLength(text, &v))) return {};
    out.push_back(v);
    at = end + 1;
  }
  return out;
}

class PromptsTranscript : public SessionTest {
 protected:
  void TearDown() override {
    if (gTransformCopyMode != 0) ChooseTool(280);
    SessionTest::TearDown();
  }
  void Box() {
    ChooseFromPopout(6, 1);  // Extruded objects
    ChooseFromPopout(7, 0);  // the rectangle
    TypeInput({"0,0,0", "20,20,0", "10"});
    ASSERT_EQ(LiveObjects().size(), 1u);
  }
  // The box picked with the Pick tool at a point of its base.
  void PickBox() {
    ASSERT_TRUE(ChooseTool(190));
    Run({At({0, 10, 0})});
    ASSERT_EQ(W().pickList->last, 0);
  }
  // The inputs given while the tool waits, the first starting it; Escape ends it.
  void RunThenEscape(const std::vector<Input>& inputs) {
    MoveIntoWindow();
    std::vector<std::function<void()>> steps;
    for (std::size_t i = 1; i < inputs.size(); ++i) steps.push_back([this, &inputs, i] { Give(inputs[i]); });
    steps.push_back([] { host::headless::PressKey(win32::VK_ESCAPE); });
    RunStepsWhileToolWaits(steps, [&] {
      Give(inputs[0]);
      Pump();
    });
    Pump();
  }
};

constexpr const char* kOrigin = "0'-0\", 0'-0\", 0'-0\"";

// A tool left for another with the cursor in the window, a clicked corner, and a base
// point typed after the operands were picked: the line holds the input, once.
TEST_F(PromptsTranscript, EachLineEndsWithWhatWasEnteredOnce) {
  const std::string corner = "First Corner Point (x,y,z) :";
  ChooseFromPopout(6, 1);
  ChooseFromPopout(7, 0);
  MoveIntoWindow();
  const win32::POINT elsewhere = ScreenPoint(W().window, Local({30, -20, 0}));
  host::headless::MoveMouse(elsewhere.x, elsewhere.y);
  Pump();
  ASSERT_TRUE(ChooseTool(190));
  ASSERT_EQ(Answers(corner).size(), 1u) << Transcript();
  EXPECT_EQ(Answers(corner)[0], "") << "the readout of a tool left is no input: " << Transcript();

  // A corner clicked is what was entered for it; the tool then starts again.
  ChooseFromPopout(7, 0);
  RunStepsWhileToolWaits({[] { host::headless::PressKey(win32::VK_ESCAPE); }}, [this] {
    Give(At({0, 0, 0}));
    Pump();
  });
  Pump();
  ASSERT_EQ(Answers(corner).size(), 3u) << Transcript();
  EXPECT_NE(Answers(corner)[1], "") << "a clicked corner is echoed: " << Transcript();

  Box();
  PickBox();
  ASSERT_TRUE(ChooseTool(294));  // Mirror, with the box picked: the base is asked first
  Run({Typed("0,0,0"), Typed("30,0,0")});
  // The tool starts again after the mirror, asking for the next base.
  const std::vector<std::string> bases = Answers("Base Of Mirror (x,y,z) :");
  ASSERT_EQ(bases.size(), 2u) << Transcript();
  EXPECT_EQ(bases[0], kOrigin) << Transcript();
  EXPECT_EQ(bases[1], "") << Transcript();
  const std::vector<std::string> ends = Answers("End Of Mirror Perpendicular (x,y,z) :");
  ASSERT_EQ(ends.size(), 1u) << Transcript();
  EXPECT_EQ(ends[0], "2'-6\", 0'-0\", 0'-0\"") << Transcript();
}

// Copy mode: each copy's typed values stay on the line that asked for them; Escape adds
// nothing, and the prompt that asked for a further copy stays unanswered.
TEST_F(PromptsTranscript, CopiesKeepTheTypedValuesWhenEscapeEndsTheTool) {
  Box();
  ASSERT_TRUE(ChooseTool(281));  // Copy mode
  ASSERT_EQ(gTransformCopyMode, 1);
  ChooseFromPopout(16, 0);  // Move
  ASSERT_EQ(gActiveToolId, 290);
  RunThenEscape({At({0, 10, 0}), Typed("0,-40,0")});
  EXPECT_EQ(LiveObjects().size(), 2u) << "a copy was made";
  const std::vector<std::string> moves = Answers("Move Object To (x,y,z) :");
  ASSERT_EQ(moves.size(), 2u) << Transcript();
  EXPECT_EQ(moves[0], "0'-0\", -3'-4\", 0'-0\"") << Transcript();
  EXPECT_EQ(moves[1], "") << Transcript();

  ASSERT_TRUE(ChooseTool(294));  // Mirror
  RunThenEscape({At({0, 10, 0}), Typed("0,0,0"), Typed("30,0,0")});
  EXPECT_EQ(LiveObjects().size(), 3u) << "a mirrored copy was made";
  const std::vector<std::string> bases = Answers("Base Of Mirror (x,y,z) :");
  const std::vector<std::string> ends = Answers("End Of Mirror Perpendicular (x,y,z) :");
  ASSERT_EQ(bases.size(), 1u) << Transcript();
  ASSERT_EQ(ends.size(), 2u) << Transcript();
  EXPECT_EQ(bases[0], kOrigin) << Transcript();
  EXPECT_EQ(ends[0], "2'-6\", 0'-0\", 0'-0\"") << Transcript();
  EXPECT_EQ(ends[1], "") << Transcript();
}

// Placement by four points: typed, the origin, the angle and the scale each answer their
// own prompt, once, and the instance takes what was typed (a scale factor left out counts
// as 1); clicked, each prompt keeps what the cursor gave for it.
TEST_F(PromptsTranscript, FourPointPlacementAnswersEachPromptOnItsLine) {
  constexpr std::int32_t kLibraries = 5081, kPlacement = 5080, kDefinitionName = 2919;
  constexpr int kNewLibrary = 4, kFourPoints = 7;
  TempFolder folder;
  const std::string library = win32::WindowsPath(folder.path()) + "\\Parts.qlb";
  dialogtest::Script make;
  make.Add(kLibraries, [](win32::HWND d) { dialogtest::ClickItem(d, kNewLibrary); });
  make.Add(dialogtest::kAnyWait, [&library](win32::HWND) {
    const win32::HWND save = win32::GetActiveWindow();
    win32::SetDlgItemTextA(save, win32::edt1, library.c_str());
    win32::PostMessageA(save, win32::WM_COMMAND, win32::IDOK, 0);
  });
  make.Add(kLibraries, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  make.Install();
  ASSERT_TRUE(QueueMenuChoice("Options", {14, 1}));  // Symbols > Symbol Libraries ...
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(make.Done());

  // The box made a definition: its origin at the plane's origin, its handle at the far corner.
  Box();
  CtrlKey('A');
  ASSERT_TRUE(ChooseTool(365));
  MoveIntoWindow();
  RunDialogs([this] { Give(At({40, 40, 0})); }, {{kDefinitionName, ok}});
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 3})); },  // Symbol Placement ...
             {{kPlacement, kFourPoints}, {kPlacement, ok}});

  ASSERT_TRUE(ChooseTool(366));
  TypeInput({"3',3',0", "45", "1.5"});
  const ObjectRecord* placed = nullptr;
  for (std::int32_t o : LiveObjects())
    if (W().project.objects[o].symbol) placed = &W().project.objects[o];
  ASSERT_NE(placed, nullptr) << "an instance was placed: " << Transcript();

  const std::vector<std::string> origins = Answers("Instance Origin (x,y,z) :");
  ASSERT_FALSE(origins.empty()) << Transcript();
  EXPECT_EQ(origins[0], "3'-0\", 3'-0\", 0'-0\"") << Transcript();
  const std::vector<std::string> angles = Answers("Instance Angle :");
  ASSERT_EQ(angles.size(), 1u) << Transcript();
  EXPECT_EQ(angles[0], "45\xB0") << Transcript();
  const std::vector<std::string> scales = Answers("Instance Scale :");
  ASSERT_EQ(scales.size(), 1u) << Transcript();
  EXPECT_EQ(scales[0], "1.500, 0.000, 0.000") << Transcript();

  const SymbolInstanceRecord& s = *placed->symbol;
  EXPECT_NEAR(s.offset.x, 36, 1e-9);
  EXPECT_NEAR(s.offset.y, 36, 1e-9);
  EXPECT_NEAR(s.rotation.z, std::atan(1.0), 1e-9);
  EXPECT_NEAR(s.scale.x, 1.5, 1e-9);
  EXPECT_NEAR(s.scale.y, 1, 1e-9);
  EXPECT_NEAR(s.scale.z, 1, 1e-9);

  // Clicked, each prompt is answered by what the cursor gave for it: the origin, the
  // angle towards the second point, the factors of the last point.
  const std::size_t before = LiveObjects().size();
  Run({At({60, 60, 0}), At({80, 60, 0}), At({80, 80, 0}), At({90, 90, 0})});
  ASSERT_EQ(LiveObjects().size(), before + 1) << "a second instance: " << Transcript();
  for (const char* prompt : {"Instance Origin (x,y,z) :", "Instance Angle :", "Instance Scale :"}) {
    const std::vector<std::string> answers = Answers(prompt);
    ASSERT_GE(answers.size(), 2u) << prompt << Transcript();
    EXPECT_NE(answers[1], "") << prompt << Transcript();
  }
  const std::string angle = Answers("Instance Angle :")[1];
  EXPECT_EQ(angle.back(), '\xB0') << Transcript();
  EXPECT_EQ(Answers("Instance Scale :")[1].find(','), 5u) << "three factors: " << Transcript();
}

// Move and Scale by clicks, coordinates relative: the distance line ends with the distance
// moved, and the factor line with the factors, not with lengths measured from a click.
TEST_F(PromptsTranscript, ClickedMoveAndScaleEchoTheDistanceAndTheFactors) {
  Box();
  PickBox();
  if (gPromptCoordinateFormat & 1) {  // the Prompts palette's first box, cleared
    Rect box{};
    GetControlBounds(PromptCheckBoxes()[0], &box);
    const win32::POINT at = ScreenPoint(FloatingPaletteAt(kPromptsPalette)->window,
                                        Point{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    host::headless::AdvanceClock(2000);
    host::headless::Click(at.x, at.y);
    Pump();
  }
  ASSERT_EQ(gPromptCoordinateFormat & 1, 0);
  ASSERT_TRUE(ChooseTool(290));  // Move
  Run({At({0, 10, 0}), At({30, -10, 0})});
  const std::vector<std::string> moves = Answers("Distance To Move Object (dx,dy,dz) :");
  ASSERT_FALSE(moves.empty()) << Transcript();
  // Clicks land on pixels: each value within a pixel's length of the click's.
  const std::vector<double> distance = Values(moves[0], false);
  ASSERT_EQ(distance.size(), 3u) << moves[0];
  EXPECT_NEAR(distance[0], 30, 0.5) << moves[0];
  EXPECT_NEAR(distance[1], -20, 0.5) << moves[0];
  EXPECT_EQ(distance[2], 0) << moves[0];

  ASSERT_TRUE(ChooseTool(292));  // Scale: base, reference, then the point that scales
  Run({At({0, 0, 0}), At({100, 100, 0}), At({200, 300, 0})});
  const std::vector<std::string> factors = Answers("Scale Factor (x,y,z) :");
  ASSERT_FALSE(factors.empty()) << Transcript();
  EXPECT_EQ(factors[0].find_first_of("'\""), std::string::npos) << "factors, no lengths: " << factors[0];
  const std::vector<double> f = Values(factors[0], true);
  ASSERT_EQ(f.size(), 3u) << factors[0];
  EXPECT_NEAR(f[0], 2, 0.1) << factors[0];
  EXPECT_NEAR(f[1], 3, 0.1) << factors[0];
  EXPECT_EQ(f[2], 1) << factors[0];
}

}  // namespace
}  // namespace apptest
