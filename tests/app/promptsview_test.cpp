// What the Prompts palette shows after many lines: the transcript's rows are read back
// from the screen and from the text edit's own layout.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/headless.h"
#include "platform/win32/user.h"
#include "tests/app/session_fixture.h"
#include "toolbox/controls.h"
#include "toolbox/textedit.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"

namespace apptest {
namespace {

class PromptsView : public ShellWindowTest {};

// After a hundred prompt lines and a tool chosen in the Tools palette, the palette's last
// row shows the tool's prompt with the input field beside it, and the rows above show the
// lines before it in order, none of them blank.
TEST_F(PromptsView, AHundredLinesLeaveTheCurrentPromptOnTheLastRow) {
  for (int i = 0; i < 100; ++i) AppendPromptLine(("Earlier line " + std::to_string(i)).c_str(), 0, 1, 0);
  ASSERT_TRUE(ChooseToolInPalette(230, [] { ShellTest::Pump(); }));  // the rectangle
  Pump();
  const std::vector<PromptRow> rows = VisiblePromptRows();
  ASSERT_GE(rows.size(), 3u);
  const int count = TEGetLineCount(PromptTranscript());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(rows[r].line, count - static_cast<int>(rows.size() - r)) << rows[r].text;
    EXPECT_GT(rows[r].ink, 20) << "a blank row";
  }
  EXPECT_NE(rows[rows.size() - 2].text.find("Rectangle"), std::string::npos) << "the tool's title above its prompt";
  EXPECT_NE(rows.back().text.find("Point"), std::string::npos) << "its prompt: " << rows.back().text;
  EXPECT_EQ(rows[rows.size() - 3].text, "Earlier line 99");
  // The input field stands on the last row, right of the prompt's text.
  Rect view{}, field{};
  TEGetViewRect(PromptTranscript(), &view);
  TEGetViewRect(gPromptField, &field);
  const int lh = TEGetLineHeight(PromptTranscript());
  EXPECT_EQ(field.top, view.top + static_cast<int>(rows.size() - 1) * lh);
  EXPECT_GT(field.left, view.left + 20);

  // The scroll bar stands where the view does: a click on its up arrow shows one line
  // more at the top, the rest moving down a row.
  FloatingPalette* f = FloatingPaletteAt(kPromptsPalette);
  ASSERT_NE(f->scrollBar, nullptr);
  Rect bar{};
  GetControlBounds(f->scrollBar, &bar);
  const win32::POINT up = ScreenPoint(f->window, Point{(bar.left + bar.right) / 2, bar.top + 5});
  host::headless::AdvanceClock(2000);
  host::headless::Click(up.x, up.y);
  Pump();
  const std::vector<PromptRow> scrolled = VisiblePromptRows();
  ASSERT_EQ(scrolled.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(scrolled[r].line, rows[r].line - 1) << "row " << r;
    EXPECT_GT(scrolled[r].ink, 20) << "row " << r;
  }
}

// The transcript scrolled back a line: the input field, which follows the current prompt,
// goes out of sight with it rather than standing over an older line; scrolled forward
// again, it stands beside the prompt once more.
TEST_F(PromptsView, TheInputFieldScrollsWithItsPrompt) {
  for (int i = 0; i < 40; ++i) AppendPromptLine(("Earlier line " + std::to_string(i)).c_str(), 0, 1, 0);
  ASSERT_TRUE(ChooseToolInPalette(230, [] { ShellTest::Pump(); }));  // the rectangle: its prompt takes a point
  Pump();
  Rect view{}, field{};
  TEGetViewRect(PromptTranscript(), &view);
  TEGetViewRect(gPromptField, &field);
  const Rect before = field;
  ASSERT_GT(field.bottom, field.top) << "the field stands beside the prompt";
  FloatingPalette* f = FloatingPaletteAt(kPromptsPalette);
  Rect bar{};
  GetControlBounds(f->scrollBar, &bar);
  auto click = [&](int v) {
    const win32::POINT at = ScreenPoint(f->window, Point{(bar.left + bar.right) / 2, v});
    host::headless::AdvanceClock(2000);
    host::headless::Click(at.x, at.y);
    Pump();
  };
  click(bar.top + 5);  // the up arrow
  TEGetViewRect(gPromptField, &field);
  const bool hidden = field.bottom <= field.top || field.right <= field.left;
  const bool overlaps = field.left < view.right && view.left < field.right && field.top < view.bottom && view.top < field.bottom;
  EXPECT_TRUE(hidden || !overlaps) << "the field stands at " << field.left << ", " << field.top << " over an older line";
  click(bar.bottom - 5);  // the down arrow
  TEGetViewRect(gPromptField, &field);
  EXPECT_EQ(field.top, before.top);
  EXPECT_EQ(field.left, before.left);
}

}  // namespace
}  // namespace apptest
