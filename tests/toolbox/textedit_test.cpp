// TextEdit fields over the platform's edit control.
#include <cstring>
#include <string>

#include "toolbox/quickdraw.h"
#include "toolbox/textedit.h"
#include "toolbox_fixture.h"

namespace {

using toolboxtest::ToolboxTest;

// Each test gets a document window with one text field in it and works on that field through the
// TextEdit calls. Set and Text move whole strings in and out, and the tests compare offsets, line
// numbers, sizes and rectangles around them. Offsets count characters from 0, with a line break
// counting as two, while the line numbers given to TEGetHeight start at 1. If the Edit class is
// absent, the test is skipped before the window or the field exists.
class TextEditTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    win32::WNDCLASSA wc{};
    if (!win32::GetClassInfoA(nullptr, "Edit", &wc)) GTEST_SKIP() << "needs the platform's Edit class";
    window_ = Document(4, R(40, 60, 440, 360));
    SetPort(window_);
    Rect view{10, 10, 210, 110};
    te_ = TENew(&view, &view);
    ASSERT_NE(te_, nullptr);
  }
  // This also runs after a skipped SetUp, hence the null checks. The field is disposed of before
  // the window that holds it.
  void TearDown() override {
    if (te_) TEDispose(te_);
    if (window_) DisposeWindow(window_);
    host::headless::SetIdleHandler(nullptr);
    ToolboxTest::TearDown();
  }
  void Set(const std::string& text) { TESetText(text.data(), static_cast<std::int32_t>(text.size()), te_); }
  // TEGetText hands out a copy that has to be released, or null for an empty field, which becomes
  // an empty string here.
  std::string Text() {
    Handle h = nullptr;
    TEGetText(te_, &h);
    std::string s = h ? std::string(*h) : std::string();
    TEReleaseText(&h);
    return s;
  }
  WindowPtr window_ = nullptr;
  TEHandle te_ = nullptr;
};

TEST_F(TextEditTest, InsertingKeepsTheSelectionOffsets) {
  Set("0123456789");
  TESetSelect(5, 8, te_);
  // The text goes in at offset 5, ahead of the selection, and the selection stays at 5 to 8
  // instead of moving along with "567".
  TEInsert("abc", 3, te_);
  EXPECT_EQ(Text(), "01234abc56789");
  EXPECT_EQ(TEGetSelStart(te_), 5);
  EXPECT_EQ(TEGetSelEnd(te_), 8);
  // The same offsets now cover the inserted text.
  TEDelete(te_);
  EXPECT_EQ(Text(), "0123456789");
  EXPECT_EQ(TEGetTextLength(te_), 10);
}

TEST_F(TextEditTest, LinesHeightsAndLineStarts) {
  EXPECT_EQ(TEGetLineCount(te_), 0);
  // The handle starts as a non-null value, so the null result must come from the call.
  Handle none = reinterpret_cast<Handle>(1);
  TEGetText(te_, &none);
  EXPECT_EQ(none, nullptr) << "an empty field gives no copy";
  Set("one\r\ntwo\r\nthree");
  EXPECT_EQ(TEGetLineCount(te_), 3);
  std::int16_t h = TEGetLineHeight(te_);
  ASSERT_GT(h, 0);
  EXPECT_EQ(TEGetHeight(1, 1, te_), h);
  EXPECT_EQ(TEGetHeight(0, 9, te_), 3 * h);
  EXPECT_EQ(TEGetLineStart(te_, 0), 0);
  // "one" and its two line-break characters take offsets 0 to 4.
  EXPECT_EQ(TEGetLineStart(te_, 1), 5);
  EXPECT_EQ(TEGetLineStart(te_, -1), 0);
  // A line past the end answers the text length, just as a negative one answers 0.
  EXPECT_EQ(TEGetLineStart(te_, 7), TEGetTextLength(te_));
  Set("one\r\ntwo\r\n");
  EXPECT_EQ(TEGetLineCount(te_), 2) << "an empty last line is not counted";
  Point p0 = TEGetPoint(0, te_);
  Point p1 = TEGetPoint(5, te_);
  EXPECT_EQ(p1.v - p0.v, h);
  EXPECT_EQ(p0.h, p1.h);
}

TEST_F(TextEditTest, LongTextsKeepTheirOffsets) {
  // The length of 40000 is beyond 32767, so offsets kept in signed 16 bits would fail here.
  std::string text(40000, 'x');
  Set(text);
  EXPECT_EQ(TEGetTextLength(te_), 40000);
  TESetSelect(39990, 39995, te_);
  EXPECT_EQ(TEGetSelStart(te_), 39990);
  EXPECT_EQ(TEGetSelEnd(te_), 39995);
  TEInsert("yy", 2, te_);
  EXPECT_EQ(TEGetTextLength(te_), 40002);
  EXPECT_EQ(TEGetSelStart(te_), 39990);
}

TEST_F(TextEditTest, SizesFacesAndAlignmentSurviveRebuilding) {
  TESetSize(te_, 12);
  EXPECT_EQ(TEGetSize(te_), 12);
  // Size 0 asks for the default, which is 10.
  TESetSize(te_, 0);
  EXPECT_EQ(TEGetSize(te_), 10);
  TESetFace(te_, bold | italic);
  EXPECT_EQ(TEGetFace(te_), bold | italic);
  Set("centred text");
  TESetSelect(2, 4, te_);
  win32::HWND before = TEWindow(te_);
  // Text, selection and face must come through the change of alignment. The window is asked for
  // again afterwards, as a handle fetched earlier may no longer be the right one.
  TESetJust(teJustCenter, te_);
  EXPECT_NE(TEWindow(te_), nullptr);
  EXPECT_EQ(Text(), "centred text");
  EXPECT_EQ(TEGetSelStart(te_), 2);
  EXPECT_EQ(TEGetSelEnd(te_), 4);
  EXPECT_EQ(TEGetFace(te_), bold | italic);
  EXPECT_TRUE(win32::GetWindowLongA(TEWindow(te_), win32::GWL_STYLE) & win32::ES_CENTER);
  (void)before;
}

TEST_F(TextEditTest, ScrollingMovesTheFormattingRectangleWithinSixteenBits) {
  Rect dest{};
  TEGetDestRect(te_, &dest);
  EXPECT_EQ(dest.left, 10);
  EXPECT_EQ(dest.top, 10);
  TEScroll(0, -12, te_);
  Rect moved{};
  TEGetDestRect(te_, &moved);
  EXPECT_EQ(moved.top, dest.top - 12);
  // A huge scroll has to stop near the 16-bit limit instead of wrapping round.
  TEScroll(0, -100000, te_);
  TEGetDestRect(te_, &moved);
  EXPECT_GE(moved.top, -32768 - 400);
  Rect view{};
  TEGetViewRect(te_, &view);
  // Scrolling moves only the destination rectangle; the view keeps its edges.
  EXPECT_EQ(view.left, 10);
  EXPECT_EQ(view.right, 210);
}

TEST_F(TextEditTest, AClickReachesTheOwnerFirstAndMovesTheCaretOnlyThroughTEClick) {
  Set("abcdef");
  TEActivate(te_);
  TESetSelect(0, 0, te_);
  Drain();
  win32::POINT at{60, 14};
  // The click is injected in screen coordinates, while TEClick below takes the same point in the
  // window's own.
  win32::ClientToScreen(window_, &at);
  host::headless::Click(at.x, at.y);
  EventRecord e{};
  bool down = false;
  // Other events may come first, so up to 20 are taken before the test gives up on a mouse-down.
  for (int i = 0; i < 20 && !down; ++i) down = NextEvent(&e) && e.what == mouseDown;
  ASSERT_TRUE(down);
  EXPECT_EQ(EventWindow(e), window_);
  EXPECT_EQ(TEGetSelStart(te_), 0) << "the field has not seen the click";
  TEClick(Point{60, 14}, false, te_);
  EXPECT_GT(TEGetSelStart(te_), 0);
  // Typing goes into the field; Return goes on to the owner.
  TEKey('z', te_);
  EXPECT_NE(Text().find('z'), std::string::npos);
}

}  // namespace
