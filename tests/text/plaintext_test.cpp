// Plain text: projection into pixel polylines, the text frame, frames-only display,
// the clipped flag, and drawing that never changes the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/projection.h"
#include "platform/host/headless.h"
#include "platform/win32/user.h"
#include "tests/views/golden_png.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "tests/text/placement_fixture.h"
#include "text/plaintext.h"
#include "views/plaintextdraw.h"
#include "views/viewstate.h"
#include "shell/viewcommands.h"
#include "model/picklist.h"

namespace texttest {
namespace {

class PlainText : public Placement {
 protected:
  void SetUp() override {
    Placement::SetUp();
    WindowRecord& w = window();
    const double view[4] = {-50, -50, 83.33333333333333, 50};
    std::memcpy(w.viewRect, view, sizeof view);
    BuildViewMatrices(&w);
    InitProjectionRecord(&projection_);
  }
  void TearDown() override {
    FreeProjectionRecord(&projection_);
    Placement::TearDown();
  }
  // A plain text at the anchor on the XY plane, its frame to be measured.
  std::int32_t MakePlain(const std::string& text, ModelPoint anchor, std::uint8_t alignment = 0) {
    const std::int32_t o = MakeText(text, 0);
    TextObjectRecord* t = object(o).text;
    t->verticalAlignment = alignment;
    t->depth = -1;
    t->displayFlags |= 2;
    t->placement->points[0] = anchor;
    t->placement->points[4] = {100, 0, 0};
    t->placement->points[5] = {0, 0, 0};
    t->placement->points[6] = {0, 100, 0};
    return o;
  }
  ProjectionRecord projection_{};
};

// Plain texts drawn in a 320 x 200 drawing area against their pictures in tests/data/text.
class PlainTextPictures : public PlainText {
 protected:
  void SetUp() override {
    PlainText::SetUp();
    WindowRecord& w = window();
    w.drawingRect = Rect{0, 0, kWidth, kHeight};
    const double view[4] = {-80, -50, 80, 50};
    std::memcpy(w.viewRect, view, sizeof view);
    // Seen from the top: the texts lie on the XY plane.
    w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
    BuildViewMatrices(&w);
  }
  // Fill in black (by the background), outline in colour 2.
  void ExpectPicture(std::int32_t o, const char* name) {
    object(o).text->height = 30;
    WindowRecord& w = window();
    w.modeOptions[kPlainTextColorByte] = 0x12;
    SetPort(w.window);
    Rect area{0, 0, kWidth, kHeight};
    ClipRect(&area);
    EraseRect(&area);
    ProjectPlainText(kSlot, o, 2, &projection_);
    DrawPlainText(kSlot, o, 2, &projection_);
    win32::POINT origin{0, 0};
    win32::ClientToScreen(w.window, &origin);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF);
    testpng::ExpectGoldenPng("text", name, std::string("text_") + name + ".png", pixels, kWidth, kHeight, 0);
  }
  static constexpr int kWidth = 320, kHeight = 200;
};

TEST_F(PlainText, ProjectionMeasuresTheFrameAndNeverChangesTheText) {
  const std::int32_t o = MakePlain("Text\r", {0, 0, 0});
  for (int i = 0; i < 100; ++i) ProjectPlainText(kSlot, o, -1, &projection_);
  const TextObjectRecord* t = object(o).text;
  EXPECT_EQ(t->characterCount, 5);
  EXPECT_EQ(t->displayFlags & 2, 0);
  EXPECT_GT(t->depth, 0) << "the reference height is cached";
  ASSERT_GT(projection_.lastPoint, 10);
  // The capital T is the text height: the frame hangs from the anchor by it.
  EXPECT_NEAR(t->placement->points[3].y, 0, 1e-6);
  EXPECT_NEAR(t->placement->points[2].y, -10, 0.5);
  EXPECT_LT(t->placement->points[2].x, 1);
  // The first point of every contour is a move; the others are strokes.
  EXPECT_FALSE(PlainTextStrokeBit(&projection_, 0));
  EXPECT_TRUE(PlainTextStrokeBit(&projection_, 1));
  ModelPoint corners[4];
  ASSERT_EQ(TextFrameCorners(&object(o), corners, 1), 1);
  EXPECT_NEAR(corners[1].y, 0, 1e-6);
  EXPECT_NEAR(corners[0].x, t->placement->points[2].x, 1e-9);
}

// A picked plain text centres the view on its frame's corners when the view is set again.
TEST_F(PlainText, AViewCentredOnAPickedTextCentresOnItsFrame) {
  const std::int32_t o = MakePlain("Text\r", {300, 200, 0});
  ProjectPlainText(kSlot, o, -1, &projection_);  // the frame is measured
  ModelPoint corners[4];
  ASSERT_EQ(TextFrameCorners(&object(o), corners, 1), 1);
  std::int16_t entry = 0;
  ASSERT_EQ(AddToPickList(kSlot, window().pickList, 0, 0, 0, 0, kPickObject, o, -1, &entry), 1);
  WindowRecord& w = window();
  w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
  BuildViewMatrices(&w);
  CenterViewOnSelection(kSlot);
  double low[2] = {1e14, 1e14}, high[2] = {-1e14, -1e14};
  for (ModelPoint c : corners) {
    ProjectToView(kSlot, &c);
    low[0] = std::min(low[0], c.x), high[0] = std::max(high[0], c.x);
    low[1] = std::min(low[1], c.y), high[1] = std::max(high[1], c.y);
  }
  EXPECT_NEAR((w.viewRect[0] + w.viewRect[2]) / 2, (low[0] + high[0]) / 2, 1e-6);
  EXPECT_NEAR((w.viewRect[1] + w.viewRect[3]) / 2, (low[1] + high[1]) / 2, 1e-6);
}

// Fit between two points starts the line its first glyph's bearing back (stretched with
// the cells), TrueType as Type 1: each glyph sits in the middle of its stretched cell.
TEST_F(PlainText, FitBetweenPointsTakesTheFirstBearingBack) {
  const std::int32_t object = MakeText("II", 2);
  Build(object);
  const double a0 = advances_[0], b0 = bearings_[0], width = advances_[0] + advances_[1];
  ASSERT_GT(b0, 0.1) << "the I stands off its origin";
  const std::int32_t o = MakePlain("II", {0, 0, 0});
  TextObjectRecord* t = this->object(o).text;
  t->kind = 1;
  t->justification = 3;
  const double f = 2;
  t->placement->points[1] = {f * width, 0, 0};
  ProjectPlainText(kSlot, o, -1, &projection_);
  // The first glyph's left edge: its bearing in the stretched pen, centred in its cell.
  const double expected = b0 - f * b0 + (f - 1) * a0 / 2;
  EXPECT_NEAR(t->placement->points[2].x, expected, 0.02) << "bearing " << b0;
}

TEST_F(PlainText, FramesOnlyShowABoxWithItsDiagonals) {
  const std::int32_t o = MakePlain("Text", {0, 0, 0});
  ProjectPlainText(kSlot, o, -1, &projection_);
  window().modeOptions[kPlainTextModeByte] = 1;
  FreeProjectionRecord(&projection_);
  InitProjectionRecord(&projection_);
  ProjectPlainText(kSlot, o, -1, &projection_);
  ASSERT_EQ(projection_.lastPoint, 8);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(PlainTextStrokeBit(&projection_, k), !(k == 0 || k == 5 || k == 7)) << k;
  // Point 6 is the third corner, the end of the first diagonal.
  EXPECT_EQ(projection_.points[12], projection_.points[4]);
  EXPECT_EQ(projection_.points[13], projection_.points[5]);
  window().modeOptions[kPlainTextModeByte] = 0;
}

TEST_F(PlainText, FarPixelsSetTheClippedFlagAndClampTheBox) {
  const std::int32_t o = MakePlain("T", {100000, 0, 0});
  ProjectPlainText(kSlot, o, -1, &projection_);
  EXPECT_EQ(projection_.clipState, 2);
  EXPECT_LE(projection_.bounds.right, 16384);
  EXPECT_GE(projection_.bounds.left, -16384);
}

TEST_F(PlainText, BottomAlignmentPutsTheLastBaselineThroughTheAnchor) {
  const std::int32_t o = MakePlain("T\rT", {0, 0, 0}, 2);
  ProjectPlainText(kSlot, o, -1, &projection_);
  const TextObjectRecord* t = object(o).text;
  // Two lines of 10 with 2 between: the first baseline 12 up, its top at 22.
  EXPECT_NEAR(t->placement->points[2].y, 0, 1e-6);
  EXPECT_NEAR(t->placement->points[3].y, 22, 1e-6);
}

TEST_F(PlainTextPictures, FilledAndOutlinedFramesOnlyAndTwoLinesAtTheBottom) {
  ExpectPicture(MakePlain("Text", {-70, 20, 0}), "plain_text");
  window().modeOptions[kPlainTextModeByte] = 1;
  FreeProjectionRecord(&projection_);
  InitProjectionRecord(&projection_);
  ExpectPicture(MakePlain("Text", {-70, 20, 0}), "plain_frames");
  window().modeOptions[kPlainTextModeByte] = 0;
  FreeProjectionRecord(&projection_);
  InitProjectionRecord(&projection_);
  ExpectPicture(MakePlain("Two\rLines", {-70, -45, 0}, 2), "plain_bottom");
}

}  // namespace
}  // namespace texttest
