// Redraw buffers: opening, redirected drawing and its dirty area, timed and update
// copies on the virtual clock, the alert when a buffer cannot be made, and the
// "Window Redraw Buffers" dialog.
#include <functional>

#include "base/dialogrunner.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/system.h"
#include "tests/views/views_fixture.h"
#include "toolbox/dialogs.h"
#include "toolbox/pens.h"
#include "toolbox/shapes.h"

namespace viewstest {
namespace {

// Colours as 0xRRGGBB, the form ScreenAt returns once it has masked off the top byte.
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Starts each test with redraw buffers switched on in the settings but with no buffer opened; a
// test calls Open when it wants one. Drawing then goes through a begin, dirty rectangles and a
// flush or end that copies to the window.
class Redraw : public ViewsTest {
 protected:
  // The base class goes first because the window record and its settings have to exist before the
  // flag can be added.
  void SetUp() override {
    ViewsTest::SetUp();
    window().redrawSettings->flags |= kRedrawBuffersActive;
  }
  // The alert script and the idle handler are global, so they are reset before the base class
  // takes the window down, even when a test stopped at a failed assertion.
  void TearDown() override {
    SetAlertScript(false);
    host::headless::SetIdleHandler(nullptr);
    ViewsTest::TearDown();
  }
  RedrawBuffer* Buffer(std::int16_t slot = kSlot) { return window(slot).redrawBuffer; }
  void Open(std::int16_t slot = kSlot) {
    SetPort(window(slot).window);
    OpenRedrawBuffer(&window(slot), Buffer(slot));
  }
  // A red square drawn into the buffer at (x, y), reported as dirty.
  void DrawSquare(std::int32_t x, std::int32_t y) {
    // A second begin while the buffer is redirected returns -1, so redirection is started just for
    // the first square and later squares join the same drawing.
    if (!(Buffer()->flags & kBufferRedirected)) {
      ASSERT_EQ(BeginRedrawBufferDrawing(&window(), Buffer()), 0);
    }
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    // The square covers x to x + 3, so tests sample one pixel inside it, as at (11, 11) for a
    // square at (10, 10).
    Rect r{x, y, x + 4, y + 4};
    PaintRect(&r);
    AddRedrawBufferDirtyRect(Buffer(), &r);
  }
  // The headless screen is read in screen coordinates, so the window point is converted first.
  static std::uint32_t ScreenAt(std::int32_t x, std::int32_t y) {
    win32::POINT p{x, y};
    win32::ClientToScreen(window().window, &p);
    return host::headless::Pixel(p.x, p.y) & 0xFFFFFF;
  }
};

TEST_F(Redraw, ABufferOpensAtItsDepthAllOutOfDateAndClosesClean) {
  struct Case {
    std::int16_t flags;
    std::int16_t depth;
  };
  // With kRedrawMatchDepth the buffer takes the screen's 32 bits; without it the buffer gets 8.
  for (const Case c : {Case{kRedrawBuffersActive | kRedrawMatchDepth, 32}, Case{kRedrawBuffersActive, 8}}) {
    window().redrawSettings->flags = c.flags;
    Open();
    RedrawBuffer* b = Buffer();
    ASSERT_EQ(b->flags, kBufferOpen);
    EXPECT_EQ(b->screenDepth, 32);
    EXPECT_EQ(b->bufferDepth, c.depth);
    EXPECT_EQ(b->bounds.right, kWidth);
    EXPECT_FALSE(IsRedrawBufferComplete(&window(), b)) << "a new buffer is all out of date";
    CheckRedrawBufferDepth(&window(), b);
    EXPECT_EQ(b->bufferDepth, c.depth) << "the same screen keeps the buffer";
    EXPECT_EQ(UpdateRedrawBufferColors(&window(), b), 0);
    EXPECT_EQ(ReopenRedrawBuffer(&window(), b), 0);
    // Closing resets the record: no world, depth -1 and a dirty rectangle whose left is 32000, the
    // mark of an empty area. Calls that need an open buffer then return -1.
    CloseRedrawBuffer(b);
    EXPECT_EQ(b->world, nullptr);
    EXPECT_EQ(b->bufferDepth, -1);
    EXPECT_EQ(b->dirtyRect.left, 32000);
    EXPECT_EQ(ReopenRedrawBuffer(&window(), b), -1) << "nothing to re-open";
    EXPECT_EQ(BeginRedrawBufferDrawing(&window(), b), -1);
  }
}

TEST_F(Redraw, DrawingIsRedirectedOnlyInWireFrameAndGathersItsDirtyArea) {
  Open();
  RedrawBuffer* b = Buffer();
  EXPECT_EQ(AddRedrawBufferDirtyLine(b, 10, 20, 5, 40), -1) << "not redirected";
  // Redirection is refused in a display mode other than wire frame, even though the buffer is
  // open.
  window().displayMode = kDisplayQuickPaint;
  EXPECT_EQ(BeginRedrawBufferDrawing(&window(), b), -1);
  window().displayMode = kDisplayWireFrame;
  ASSERT_EQ(BeginRedrawBufferDrawing(&window(), b), 0);
  EXPECT_EQ(BeginRedrawBufferDrawing(&window(), b), -1) << "already redirected";
  // The ends are sorted and the box grown by a pixel on each side: x from 5 to 10 becomes 4 to 11,
  // y from 20 to 40 becomes 19 to 41.
  ASSERT_EQ(AddRedrawBufferDirtyLine(b, 10, 20, 5, 40), 0);
  EXPECT_EQ(b->dirtyRect.left, 4);
  EXPECT_EQ(b->dirtyRect.top, 19);
  EXPECT_EQ(b->dirtyRect.right, 11);
  EXPECT_EQ(b->dirtyRect.bottom, 41);
  EXPECT_EQ(b->dirty, 1);
  ASSERT_EQ(EndRedrawBufferDrawing(&window(), b), 0);
  EXPECT_EQ(b->dirty, 0) << "the end copied the dirty area";
  EXPECT_EQ(EndRedrawBufferDrawing(&window(), b), -1);
}

TEST_F(Redraw, TimedCopiesCopyAtMostOncePerIntervalAndSurviveTheCounterWrapping) {
  // The millisecond counter wraps during this test.
  win32::SetVirtualTickCount(true, 0xFFFFFFFFu - 100);
  Open();
  RedrawBuffer* b = Buffer();
  DrawSquare(10, 10);
  // The first timed copy is due at once. The next one comes with no time passed and is refused,
  // which leaves the second square in the buffer.
  EXPECT_EQ(FlushRedrawBuffer(window().window, b, 0), 0);
  EXPECT_EQ(ScreenAt(11, 11), kRed);
  DrawSquare(30, 10);
  EXPECT_EQ(FlushRedrawBuffer(window().window, b, 0), -1) << "within the interval";
  EXPECT_NE(ScreenAt(31, 11), kRed);
  // 300 ms is 300 * 60 / 1000 = 18 ticks, enough for the interval to have run out.
  host::headless::AdvanceClock(300);  // 18 ticks, across the wrap
  EXPECT_EQ(FlushRedrawBuffer(window().window, b, 0), 0);
  EXPECT_EQ(ScreenAt(31, 11), kRed);
  // A dirty area outside the buffer copies nothing, yet the next copy waits again.
  Rect outside{5000, 5000, 5010, 5010};
  AddRedrawBufferDirtyRect(b, &outside);
  host::headless::AdvanceClock(300);
  // The flush still counts as done: it returns 0, empties the dirty area and restarts the
  // interval, so the call right after it is refused.
  EXPECT_EQ(FlushRedrawBuffer(window().window, b, 0), 0);
  EXPECT_EQ(b->dirtyRect.left, 32000);
  EXPECT_EQ(FlushRedrawBuffer(window().window, b, 0), -1);
  // Without "Update Screen During Redraw" the timed copy never happens.
  window().redrawSettings->flags &= ~kRedrawUpdateScreen;
  DrawSquare(50, 10);
  host::headless::AdvanceClock(300);
  EXPECT_EQ(FlushRedrawBuffer(window().window, b, 0), -1);
  EXPECT_NE(ScreenAt(51, 11), kRed);
  ASSERT_EQ(EndRedrawBufferDrawing(&window(), b), 0);
  EXPECT_EQ(ScreenAt(51, 11), kRed) << "the end of the drawing copies";
}

// The buffer calls nest inside the window's own update: BeginUpdate, begin buffer update, end
// buffer update, EndUpdate. The first round brings the buffer up to date, the second uses it to
// restore a damaged area.
TEST_F(Redraw, AnUpdateRepairsTheWindowFromTheBuffer) {
  Open();
  RedrawBuffer* b = Buffer();
  DrawSquare(100, 100);
  ASSERT_EQ(EndRedrawBufferDrawing(&window(), b), 0);
  // The first update copies what the buffer holds and leaves it complete.
  SetPort(window().window);
  InvalRect(&window().drawingRect);
  BeginUpdate(window().window);
  ASSERT_EQ(BeginRedrawBufferUpdate(&window(), b), 0);
  // An update that is already running cannot be begun again.
  EXPECT_EQ(BeginRedrawBufferUpdate(&window(), b), -1);
  ASSERT_EQ(EndRedrawBufferUpdate(&window(), b), 0);
  EndUpdate(window().window);
  EXPECT_TRUE(IsRedrawBufferComplete(&window(), b));
  // Paint over the window directly; an update of that area copies from the buffer.
  Rect damage{90, 90, 120, 120};
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  PaintRect(&damage);
  // Makes sure the black rectangle really covered the square, otherwise finding red afterwards
  // would prove nothing.
  ASSERT_NE(ScreenAt(101, 101), kRed);
  InvalRect(&damage);
  BeginUpdate(window().window);
  ASSERT_EQ(BeginRedrawBufferUpdate(&window(), b), 0);
  EXPECT_EQ(InvalidateViewRect(b, &damage), -1) << "the buffer's invalid area is left alone during an update";
  ASSERT_TRUE(IsRedrawBufferComplete(&window(), b));
  // Inside the update, mode 2 copies although the clock has not been advanced in this test.
  EXPECT_EQ(FlushRedrawBuffer(window().window, b, 2), 0);
  ASSERT_EQ(EndRedrawBufferUpdate(&window(), b), 0);
  EndUpdate(window().window);
  EXPECT_EQ(ScreenAt(101, 101), kRed);
  // (91, 91) lies in the damage but outside the square at 100 to 103, so it must come back as
  // white background, not black.
  EXPECT_EQ(ScreenAt(91, 91), kWhite);
  EXPECT_TRUE(IsRedrawBufferComplete(&window(), b));
}

TEST_F(Redraw, ABufferThatCannotOpenGivesAlert178AndTheWindowIsDrawnDirectly) {
  SetAlertScript(true);
  RecordedAlerts().clear();
  // An empty drawing rectangle leaves no size for a buffer, which forces the failure.
  window().drawingRect = Rect{0, 0, 0, 0};
  Open();
  EXPECT_EQ(Buffer()->flags, 0);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 178);
  EXPECT_EQ(RecordedAlerts()[0].texts[0], "Model");
  // With no buffer open the redirection is refused, so drawing stays on the window itself.
  EXPECT_EQ(BeginRedrawBufferDrawing(&window(), Buffer()), -1);
}

// Runs the dialog with the steps taken one at a time whenever its loop waits.
std::int32_t RunScripted(std::vector<std::function<void(win32::HWND)>> steps) {
  std::size_t next = 0;
  // The handler returns false when the steps are used up or no dialog is open. The index moves on
  // before the step runs, so a step that leads to another wait continues with the next one.
  host::headless::SetIdleHandler([&]() {
    if (next >= steps.size() || gDialogDepth < 0) return false;
    // A step receives the topmost dialog, which may be a message alert lying over the one being
    // tested.
    steps[next++](gDialogWindows[gDialogDepth]);
    return true;
  });
  std::int32_t result = RunDialog(kRedrawBuffersDialog);
  // The handler refers to locals of this function, so it has to be removed before they go out of
  // scope.
  host::headless::SetIdleHandler(nullptr);
  return result;
}

// Posts the click instead of sending it, so the dialog's own loop handles it after the step has
// returned.
void Press(win32::HWND dialog, std::int16_t item) { win32::PostMessageA(dialog, win32::WM_COMMAND, item, 0); }

TEST_F(Redraw, TheDialogOpensTheBuffersOfEveryWindowOfTheProject) {
  window().redrawSettings->flags = kRedrawUpdateScreen | kRedrawMatchDepth;
  ASSERT_EQ(InitSharedWindowRecord(kSlot, 3), 0);
  OpenWindow(3);
  // Handles the events left from opening the second window, so that the update regions checked
  // later can be put down to the dialog.
  Drain();
  char shown[32] = {0};
  // The first step reads the interval shown in item 10 and then clicks item 4, which switches the
  // buffers on; the second confirms.
  std::int32_t result = RunScripted({[&](win32::HWND d) {
                                       win32::GetDlgItemTextA(d, 10, shown, sizeof shown);
                                       Press(d, 4);
                                     },
                                     [](win32::HWND d) { Press(d, ok); }});
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(shown, "0.25") << "15 ticks";
  EXPECT_EQ(window().redrawSettings->flags, kRedrawBuffersActive | kRedrawUpdateScreen | kRedrawMatchDepth);
  for (std::int16_t s : {kSlot, std::int16_t{3}}) {
    EXPECT_EQ(Buffer(s)->flags, kBufferOpen) << s;
    // A window whose buffer was just opened must also be waiting for an update, since the new
    // buffer holds nothing current yet.
    EXPECT_FALSE(EmptyRgn(GetWindowUpdateRgn(window(s).window))) << s;
  }
  EXPECT_EQ(*window().modified, 1);
  // Off again: every buffer of the project closes.
  EXPECT_EQ(RunScripted({[](win32::HWND d) { Press(d, 4); }, [](win32::HWND d) { Press(d, ok); }}), 1);
  for (std::int16_t s : {kSlot, std::int16_t{3}}) EXPECT_EQ(Buffer(s)->flags, 0) << s;
}

// Seconds are turned into ticks of 1/60: 0.25 * 60 = 15 and 2 * 60 = 120, while 0.01 gives 0.6 and
// is stored as 1. Zero, negative, too large and malformed entries are refused and leave the
// setting alone.
TEST_F(Redraw, TheIntervalIsReadInSecondsAndCheckedAgainstItsRange) {
  struct Case {
    const char* text;
    std::int32_t interval;  // 0: refused
  };
  const Case cases[] = {{"0.01", 1}, {"0.25", 15}, {"2", 120}, {"0", 0}, {"-1", 0}, {"35791394", 0}, {"1x5", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    window().redrawSettings->flags = kRedrawBuffersActive | kRedrawUpdateScreen;
    // 30 is not the result of any case, so an interval that changed or stayed can be told apart.
    window().redrawSettings->interval = 30;
    int messages = 0;  // message alerts over the dialog
    // An accepted value closes the dialog after the first step and the other two do not run. A
    // refused one raises a message, which the second step counts and dismisses, and the third step
    // cancels the dialog underneath.
    std::int32_t result = RunScripted({[&](win32::HWND d) {
                                         win32::SetDlgItemTextA(d, 10, c.text);
                                         Press(d, ok);
                                       },
                                       [&](win32::HWND d) {
                                         // Depth 0 is the dialog itself, so a greater depth means
                                         // that a message lies on top of it.
                                         if (gDialogDepth > 0) ++messages;
                                         Press(d, ok);
                                       },
                                       [](win32::HWND d) { Press(d, cancel); }});
    if (c.interval) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(window().redrawSettings->interval, c.interval);
      EXPECT_EQ(messages, 0);
    } else {
      EXPECT_EQ(result, 0) << "the dialog stayed open until Cancel";
      EXPECT_EQ(window().redrawSettings->interval, 30);
      EXPECT_EQ(messages, 1);
    }
  }
}

// Two items are clicked before Cancel, and the flags must end up equal to their starting value. No
// buffer may have been opened along the way.
TEST_F(Redraw, CancelPutsBackTheSettingsAsTheyWere) {
  window().redrawSettings->flags = kRedrawUpdateScreen;
  EXPECT_EQ(RunScripted({[](win32::HWND d) { Press(d, 4); }, [](win32::HWND d) { Press(d, 12); },
                         [](win32::HWND d) { Press(d, cancel); }}),
            0);
  EXPECT_EQ(window().redrawSettings->flags, kRedrawUpdateScreen);
  EXPECT_EQ(Buffer()->flags, 0);
}

}  // namespace
}  // namespace viewstest
