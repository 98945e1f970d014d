// Reusing the display buffer: the check after a view change, the regeneration
// question, stopping a replay, added images, and the vector replay's mapping.
#include <cmath>
#include <cstring>

#include "model/viewhooks.h"
#include "tests/display/display_fixture.h"
#include "views/objectdraw.h"
#include "tests/views/line_recorder.h"

namespace displaytest {
namespace {

// A vector image of segments given in view coordinates (x0, y0, x1, y1), y stored negated,
// in colour 1.
template <std::size_t N>
std::vector<std::uint8_t> VectorImage(const float (&segments)[N][4]) {
  std::vector<std::uint8_t> bytes;
  for (const auto& s : segments)
    for (int end = 0; end < 2; ++end) {
      std::uint8_t record[10] = {};
      const float x = s[2 * end], y = -s[2 * end + 1];
      std::memcpy(record, &x, 4);
      std::memcpy(record + 4, &y, 4);
      record[8] = 1;
      bytes.insert(bytes.end(), record, record + 10);
    }
  return bytes;
}

class Reuse : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    flags_ = window().project.projectFlags;
    ASSERT_NE(flags_, nullptr);
  }
  void AlertBeforeRegeneration(bool on) { *flags_ = on ? (*flags_ | 1) : (*flags_ & ~1); }
  std::int32_t* flags_ = nullptr;
};

TEST_F(Reuse, AViewChangeKeepsAVectorImageThatStillHoldsTheViewElseAsks) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    std::int16_t imageMode, whole, projection;
    double view[4];  // the new view rectangle; the image was made at 0, 0, 100, 100
    bool alert;      // "Alert Before Regeneration"
    std::int16_t answer;  // the alert's button, 0 none expected
    std::int16_t result;
    std::uint8_t modeAfter;
  };
  const Case cases[] = {
      {"whole model, zoom in", 1, 1, 1, 0, {20, 20, 60, 60}, true, 0, 1, 1},
      {"whole model, zoom out", 1, 1, 1, 0, {-50, -50, 150, 150}, true, 0, 1, 1},
      {"part, zoom in inside", 1, 1, 0, 0, {20, 20, 60, 60}, true, 0, 1, 1},
      {"part, zoom out, regenerate", 1, 1, 0, 0, {-50, -50, 150, 150}, true, 1, 0, 1},
      {"part, zoom out, silently", 1, 1, 0, 0, {-50, -50, 150, 150}, false, 0, 0, 1},
      {"perspective asks", 1, 1, 1, 2, {20, 20, 60, 60}, true, 1, 0, 1},
      {"shaded asks", 3, 3, 1, 0, {20, 20, 60, 60}, true, 1, 0, 3},
      {"LumenField to wire frame", 5, 5, 1, 0, {20, 20, 60, 60}, true, 2, 0, 0},
      {"wire frame", 0, 1, 1, 0, {20, 20, 60, 60}, true, 0, 0, 0},
      {"surface render", 2, 2, 1, 0, {20, 20, 60, 60}, true, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowRecord& w = window();
    w.displayMode = c.mode;
    w.imageValid = 1;
    w.imageDisplayMode = c.imageMode;
    w.imageShowsWholeModel = c.whole;
    w.projectionKind = c.projection;
    const double made[4] = {0, 0, 100, 100};
    std::memcpy(w.imageViewRect, made, sizeof made);
    std::memcpy(w.viewRect, c.view, sizeof c.view);
    AlertBeforeRegeneration(c.alert);
    RecordedAlerts().clear();
    if (c.answer) ScriptedAlertItems().push_back(c.answer);
    EXPECT_EQ(CheckDisplayAfterViewChange(kSlot), c.result);
    EXPECT_EQ(window().displayMode, c.modeAfter);
    ASSERT_EQ(RecordedAlerts().size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(RecordedAlerts()[0].id, 141);
      EXPECT_EQ(RecordedAlerts()[0].texts[0], c.mode == 1 ? "Hidden Line" : c.mode == 3 ? "Shaded Render" : "LumenField");
    }
  }
  AlertBeforeRegeneration(false);
  RecordedAlerts().clear();
  EXPECT_EQ(AskRegenerateDisplay(3), 3) << "without the alert the mode regenerates";
  EXPECT_TRUE(RecordedAlerts().empty()) << "and nothing asks";
}

TEST_F(Reuse, AStoppedReplayAnswersAbortedAndTheWindowOffersRegeneration) {
  window().displayMode = kDisplayShadedRender;
  std::uint8_t progress = 0;
  ASSERT_EQ(Render(&progress), 0);
  gAbortRequested = 1;
  EXPECT_EQ(ReplayDisplayBuffer(kSlot), kUserAborted);
  AlertBeforeRegeneration(true);
  ScriptedAlertItems().push_back(2);
  EXPECT_EQ(AskRegenerateDisplay(window().displayMode), 0) << "WireFrame";
}

// Esc during a hidden-line replay stops the drawing and keeps what was drawn: no failure,
// so the window neither asks nor computes the picture again.
TEST_F(Reuse, AStoppedVectorReplayKeepsWhatWasDrawn) {
  WindowRecord& w = window();
  w.displayMode = kDisplayHiddenLine;
  w.imageDisplayMode = kDisplayHiddenLine;
  w.imageValid = 1;
  const float segments[][4] = {{100, 240, 500, 240}};
  WriteFile(0, VectorImage(segments));
  SetPort(w.window);
  gAbortRequested = 1;
  EXPECT_EQ(ReplayDisplayBuffer(kSlot), 0);
  EXPECT_NE(WindowPixels()[240 * kWidth + 300], 0xFFFFFFu) << "the block read before Esc is drawn";
  EXPECT_EQ(window().imageValid, 1);
}

TEST_F(Reuse, RegionRendersAddImagesThatAModelChangeInvalidatesAndDeletes) {
  window().displayMode = kDisplayLumenField;
  const Rect first{10, 20, 110, 70}, second{200, 100, 260, 180};
  std::uint8_t progress = 0;
  ASSERT_EQ(Render(&progress, -1, &first), 0);
  ASSERT_EQ(Render(&progress, -1, &second), 0);
  EXPECT_EQ(window().addedImageCount, 2);
  EXPECT_TRUE(FileExists(1));
  EXPECT_TRUE(FileExists(2));
  // The added images are drawn over the base image.
  EraseWindow();
  EXPECT_EQ(ReplayAddedImages(kSlot), 0);
  const std::vector<std::uint32_t> shown = WindowPixels();
  std::vector<std::uint8_t> row = SyntheticRow(0, 60);
  EXPECT_EQ(shown[100 * kWidth + 200], static_cast<std::uint32_t>(row[0]) << 16 | row[1] << 8 | row[2]);
  EXPECT_EQ(shown[5 * kWidth + 5], 0u);

  // An object of the project redrawn, as every model change does, with the hook the
  // program installs.
  BeginUpdate(window().window);
  EndUpdate(window().window);
  {
    ModelViewNotices notices = gModelViewNotices.Get();
    notices.invalidateDisplayImages = InvalidateDisplayImages;
    const InterfaceOverride<ModelViewNotices> installed(gModelViewNotices, notices);
    RedrawObjectInViews(kSlot, 0, 1);
  }
  Rect box{};
  GetWindowUpdateBox(window().window, &box);
  // Both destinations, one pixel wider and taller, and nothing beyond them.
  EXPECT_EQ(box.left, first.left);
  EXPECT_EQ(box.top, first.top);
  EXPECT_EQ(box.right, second.right + 1);
  EXPECT_EQ(box.bottom, second.bottom + 1);
  EXPECT_EQ(window().addedImageCount, 0);
  EXPECT_FALSE(FileExists(1));
  EXPECT_FALSE(FileExists(2));

  // The next full render starts from image 0 alone.
  ASSERT_EQ(Render(&progress), 0);
  EXPECT_EQ(window().addedImageCount, 0);
  EXPECT_TRUE(FileExists(0));
}

TEST_F(Reuse, TheVectorReplayClipsToTheDrawingRectangleAndSkipsWhatIsNotANumber) {
  WindowRecord& w = window();
  w.displayMode = kDisplayHiddenLine;
  w.imageDisplayMode = kDisplayHiddenLine;
  w.modeOptions[4] = 0;
  // Segments in view coordinates (y stored negated): one across the window and far
  // beyond it, one with a NaN end, one wholly outside.
  const float segments[][4] = {{100, 240, 1e30f, 240}, {50, 50, NAN, 60}, {-5000, -5000, -4000, -4000},
                               {320, 10, 320, 400}};
  WriteFile(0, VectorImage(segments));
  SetPort(w.window);
  ForeColor(whiteColor);
  Rect all{0, 0, kWidth, kHeight};
  PaintRect(&all);
  EXPECT_EQ(ReplayDisplayBuffer(kSlot), 0);
  const std::vector<std::uint32_t> shown = WindowPixels();
  // y up: view y 240 is window row 480 - 240 = 240.
  EXPECT_NE(shown[240 * kWidth + 300], 0xFFFFFFu) << "the long segment is drawn, clipped";
  EXPECT_NE(shown[240 * kWidth + 640], 0xFFFFFFu) << "up to the drawing rectangle's edge";
  EXPECT_NE(shown[(480 - 200) * kWidth + 320], 0xFFFFFFu);
  EXPECT_EQ(shown[10 * kWidth + 10], 0xFFFFFFu);
}

TEST_F(Reuse, SegmentsBetweenFarEndsAreDrawnWithinTheDrawingRectangle) {
  WindowRecord& w = window();
  w.displayMode = kDisplayHiddenLine;
  w.imageDisplayMode = kDisplayHiddenLine;
  w.modeOptions[4] = 0;
  // Both ends near the float's limit: clipping such a segment loses all precision.
  const float segments[][4] = {{-2.5e38f, 240, 1.7e38f, 250},
                               {300, -3.1e38f, 310, 2.9e38f},
                               {-3.3e38f, -3.1e38f, 3.2e38f, 2.7e38f},
                               {1.9e38f, 100, -2.3e38f, 120},
                               {-1e30f, 5e29f, 3e30f, -7e29f}};
  WriteFile(0, VectorImage(segments));
  SetPort(w.window);
  linerecorder::Install();
  const std::int16_t result = ReplayDisplayBuffer(kSlot);
  InstallNormalLineHooks();
  EXPECT_EQ(result, 0);
  EXPECT_GE(linerecorder::gLines.size(), 3u);
  for (const linerecorder::RecordedLine& l : linerecorder::gLines) {
    SCOPED_TRACE(testing::Message() << l.h0 << "," << l.v0 << " to " << l.h1 << "," << l.v1);
    EXPECT_TRUE(l.h0 >= 0 && l.h0 <= kWidth && l.h1 >= 0 && l.h1 <= kWidth);
    EXPECT_TRUE(l.v0 >= 0 && l.v0 <= kHeight && l.v1 >= 0 && l.v1 <= kHeight);
  }
}

}  // namespace
}  // namespace displaytest
