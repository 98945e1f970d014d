// What the Prompts palette shows after many lines: the transcript's rows are read back
// from the screen and from the text edit's own layout.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/headless.h"
#include "platform/win32/user.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/controls.h"
#include "toolbox/textedit.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"

namespace apptest {
namespace {

int Brightness(std::uint32_t p) { return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)); }

// One whole row of the transcript's view: the laid-out line the text edit draws there
// (-1: none) and its dark pixels on the screen.
struct Row {
  int line = -1;
  std::string text;
  int ink = 0;
};

std::vector<Row> VisibleRows() {
  TEHandle t = PromptTranscript();
  WindowPtr palette = FloatingPaletteAt(kPromptsPalette)->window;
  Rect view{}, dest{};
  TEGetViewRect(t, &view);
  TEGetDestRect(t, &dest);
  const int lh = TEGetLineHeight(t);
  const int first = static_cast<int>(win32::SendMessageA(TEWindow(t), win32::EM_GETFIRSTVISIBLELINE, 0, 0));
  const std::string all = PromptsTranscriptText();
  const int count = TEGetLineCount(t);
  std::vector<Row> rows;
  for (int top = view.top + 2; top + lh <= view.bottom; top += lh) {
    Row row;
    // The text edit draws line i at its destination's top + (i - first) line heights.
    const int line = first + (top - (dest.top + 2)) / lh;
    if ((top - (dest.top + 2)) % lh == 0 && line >= 0 && line < count) {
      row.line = line;
      const std::int32_t a = TEGetLineStart(t, line), b = TEGetLineStart(t, line + 1);
      row.text = all.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
      while (!row.text.empty() && (row.text.back() == '\n' || row.text.back() == '\r')) row.text.pop_back();
    }
    const win32::POINT at = ScreenPoint(palette, Point{view.left, top});
    for (int y = at.y; y < at.y + lh; ++y)
      for (int x = at.x; x < at.x + (view.right - view.left); ++x) row.ink += Brightness(host::headless::Pixel(x, y)) < 300;
    rows.push_back(row);
  }
  return rows;
}

class PromptsView : public ShellWindowTest {};

// After a hundred prompt lines and a tool chosen in the Tools palette, the palette's last
// row shows the tool's prompt with the input field beside it, and the rows above show the
// lines before it in order, none of them blank.
TEST_F(PromptsView, AHundredLinesLeaveTheCurrentPromptOnTheLastRow) {
  for (int i = 0; i < 100; ++i) AppendPromptLine(("Earlier line " + std::to_string(i)).c_str(), 0, 1, 0);
  ASSERT_TRUE(ChooseToolInPalette(230, [] { ShellTest::Pump(); }));  // the rectangle
  Pump();
  const std::vector<Row> rows = VisibleRows();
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
  const std::vector<Row> scrolled = VisibleRows();
  ASSERT_EQ(scrolled.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(scrolled[r].line, rows[r].line - 1) << "row " << r;
    EXPECT_GT(scrolled[r].ink, 20) << "row " << r;
  }
}

}  // namespace
}  // namespace apptest
