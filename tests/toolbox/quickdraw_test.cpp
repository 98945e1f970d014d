// Ports, pen state, colours and text on a 64 x 64 world.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/toolbox/qd_fixture.h"
#include "toolbox/qdprivate.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"

using namespace qdtest;

namespace {

using QuickDrawPorts = WorldTest;
using QuickDrawPens = WorldTest;

Rect R(int left, int top, int right, int bottom) { return Rect{left, top, right, bottom}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ports

TEST_F(QuickDrawPorts, InitGrafSetsTheStandardPatternsWithTheSetBitDrawingTheBackground) {
  // A set bit draws the background, so more set bits make a lighter pattern: 0x77 has six of eight
  // set, 0xAA four and 0x88 two. By the same rule black is all zeros and white all ones.
  const std::uint8_t gray[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  const std::uint8_t ltGray[8] = {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD};
  const std::uint8_t dkGray[8] = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};
  EXPECT_EQ(std::memcmp(qd.gray.pat, gray, 8), 0);
  EXPECT_EQ(std::memcmp(qd.ltGray.pat, ltGray, 8), 0);
  EXPECT_EQ(std::memcmp(qd.dkGray.pat, dkGray, 8), 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(qd.black.pat[i], 0x00);
    EXPECT_EQ(qd.white.pat[i], 0xFF);
  }
  EXPECT_EQ(gChooserCustomColors[15], win32::RGB(255, 255, 255));
}

TEST_F(QuickDrawPorts, SetPortIgnoresWindowsThatAreGone) {
  GrafPtr port = nullptr;
  GetPort(&port);
  EXPECT_EQ(port, world_);
  EXPECT_EQ(qd.thePort, world_);
  GWorldPtr other = nullptr;
  Rect b = R(0, 0, 8, 8);
  ASSERT_EQ(NewGWorld(&other, 32, &b, nullptr, nullptr, 0), 0);
  DisposeGWorld(other);
  // The handle is stale after DisposeGWorld. SetPort and SetGWorld must both notice this and keep
  // the current port together with its context.
  SetPort(other);
  GetPort(&port);
  EXPECT_EQ(port, world_);
  EXPECT_EQ(gCurrentPortDC, GetWindowDataDC(world_));
  SetGWorld(other, nullptr);
  EXPECT_EQ(CurrentPort(), world_);
}

TEST_F(QuickDrawPorts, DesktopPortDrawsInGlobalCoordinatesWithoutChangingThePort) {
  DesktopPort desktop{};
  OpenPort(&desktop);
  ASSERT_NE(desktop.window, nullptr);
  EXPECT_EQ(CurrentPort(), desktop.window);
  EXPECT_EQ(gCurrentPortDC, desktop.dc);
  // Opening the desktop port redirects CurrentPort and gCurrentPortDC, but qd.thePort goes on
  // naming the world.
  EXPECT_EQ(qd.thePort, world_);
  Point p{123, -45};
  LocalToGlobal(&p);
  EXPECT_EQ(p.h, 123);
  EXPECT_EQ(p.v, -45);
  GlobalToLocal(&p);
  EXPECT_EQ(p.h, 123);
  ClosePort(&desktop);
  EXPECT_EQ(desktop.window, nullptr);
  // The test selects the world again itself after ClosePort, which has cleared the desktop
  // record's window.
  SetPort(world_);
  EXPECT_EQ(CurrentPort(), world_);
}

TEST_F(QuickDrawPorts, ClipStaysOnItsPixelsWhenTheOriginMoves) {
  Rect clip = R(10, 10, 20, 20);
  ClipRect(&clip);
  SetOrigin(5, 0);
  // Local (15, 10) is the pixel that was (10, 10).
  RgnHandle r = NewRgn();
  GetClip(r);
  // Moving the origin to 5 adds 5 to each horizontal coordinate, so the clip's 10 to 20 reads back
  // as 15 to 25.
  EXPECT_EQ(GetRegionBounds(r).left, 15);
  EXPECT_EQ(GetRegionBounds(r).right, 25);
  Rect all = R(-100, -100, 100, 100);
  PaintRect(&all);  // white fill
  ForeColor(blackColor);
  PaintRect(&all);
  SetOrigin(0, 0);
  // The oversized black paint leaves just the 10 x 10 clip, 100 pixels. CountIn lifts the clip
  // while reading, so black outside it would be counted too.
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 100);
  EXPECT_EQ(PixelAt(10, 10), kBlack);
  EXPECT_EQ(PixelAt(9, 10), kWhite);
  win32::DeleteObject(r);
}

TEST_F(QuickDrawPorts, SetClipTakesTheRegionsShapeButGetClipAnswersItsBox) {
  RgnHandle l = NewRgn();
  RgnHandle part = NewRgn();
  // The two bars form an L: a 10 x 30 upright and a 30 x 10 foot that overlap in a 10 x 10 corner.
  Rect a = R(0, 0, 10, 30), b = R(0, 20, 30, 30);
  RectRgn(l, &a);
  RectRgn(part, &b);
  win32::CombineRgn(l, l, part, win32::RGN_OR);
  SetOrigin(-10, -10);  // local (0, 0) is pixel (10, 10)
  SetClip(l);
  ForeColor(blackColor);
  Rect all = R(-10, -10, 54, 54);
  PaintRect(&all);
  RgnHandle answered = NewRgn();
  GetClip(answered);
  Rect box = GetRegionBounds(answered);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 30);
  EXPECT_EQ(box.bottom, 30);
  SetOrigin(0, 0);
  // The upright gives 300 pixels and the foot adds 200 beyond the shared corner, 500 in all.
  // Painting through the answered box would give 900.
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 10 * 30 + 20 * 10);
  EXPECT_EQ(PixelAt(10, 10), kBlack);
  // This pixel is local (15, 5): within the 30 x 30 box but right of the upright and above the
  // foot, so it shows that the shape was clipped and not the box.
  EXPECT_EQ(PixelAt(25, 15), kWhite);  // outside the L
  EXPECT_EQ(PixelAt(35, 35), kBlack);
  for (RgnHandle r : {l, part, answered}) win32::DeleteObject(r);
}

TEST_F(QuickDrawPorts, GetClipOfAnEmptyClipAnswersTheLastRectangleGiven) {
  Rect clip = R(4, 4, 12, 12);
  ClipRect(&clip);
  // A clip that covers nothing: the platform answers an empty box.
  Rect none = R(200, 200, 210, 210);
  RgnHandle off = NewRgn();
  RectRgn(off, &none);
  // Selecting the region straight into the context goes round ClipRect, so the rectangle kept from
  // the last ClipRect is still (4, 4, 12, 12). The region lies wholly outside the 64 x 64 world,
  // which leaves nothing visible.
  win32::SelectClipRgn(gCurrentPortDC, off);
  RgnHandle r = NewRgn();
  GetClip(r);
  Rect box = GetRegionBounds(r);
  EXPECT_EQ(box.left, 4);
  EXPECT_EQ(box.bottom, 12);
  win32::DeleteObject(off);
  win32::DeleteObject(r);
}

TEST_F(QuickDrawPorts, ScratchRegionsAreSharedBetweenCalls) {
  RgnHandle first = GetPortVisRgn(world_);
  RgnHandle second = GetPortVisRgn(world_);
  // Both calls answer one shared region, so a caller should read its bounds before asking again.
  // Unlike the regions from NewRgn, it is not deleted here.
  EXPECT_EQ(first, second);
  Rect box = GetRegionBounds(second);
  EXPECT_EQ(box.right, 64);
  EXPECT_EQ(GetPortClipRgn(world_), GetPortClipRgn(world_));
  EXPECT_EQ(GetPortBitMap(world_), world_);
  EXPECT_EQ(GetPortPixMap(world_), GetGWorldPixMap(world_));
}

TEST_F(QuickDrawPorts, RecordingHooksDrawNothing) {
  OpenRgn();
  // While a region or polygon is open the hooks point at recording targets, so the calls have to
  // go through DrawingHooks to be captured.
  DrawingHooks.MoveTo(gCurrentPortDC, 0, 0, nullptr);
  DrawingHooks.LineTo(gCurrentPortDC, 30, 30);
  Rect r = R(2, 2, 20, 20);
  DrawingHooks.FrameRect(&r);
  RgnHandle region = NewRgn();
  CloseRgn(region);
  // The new world starts white, so a full count of 4096 white pixels proves that no recorded call
  // reached the bitmap.
  EXPECT_EQ(CountIn(0, 0, 64, 64, kWhite), 64 * 64);
  PolyHandle poly = OpenPoly();
  DrawingHooks.MoveTo(gCurrentPortDC, 0, 0, nullptr);
  DrawingHooks.LineTo(gCurrentPortDC, 30, 30);
  ClosePoly();
  EXPECT_EQ(CountIn(0, 0, 64, 64, kWhite), 64 * 64);
  // The normal targets are back.
  DrawingHooks.MoveTo(gCurrentPortDC, 0, 0, nullptr);
  DrawingHooks.LineTo(gCurrentPortDC, 10, 0);
  // LineTo leaves out its end point, so a line from 0 to 10 covers columns 0 to 9.
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 10);
  KillPoly(poly);
  win32::DeleteObject(region);
}

// ---------------------------------------------------------------------------------------------
// Pen and colours

TEST_F(QuickDrawPens, PenNormalThenPaintRectPaintsWhite) {
  ForeColor(redColor);
  Rect all = R(0, 0, 64, 64);
  PaintRect(&all);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kRed), 64 * 64);
  // PenNormal drops the red fill and leaves white, whatever ForeColor had set before.
  PenNormal();
  PaintRect(&all);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kWhite), 64 * 64);
  // All bits of this pattern are clear and draw the foreground, so the fill turns black without a
  // ForeColor.
  PenPat(&qd.black);
  Rect r = R(10, 10, 20, 20);
  PaintRect(&r);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 100);
  PenNormal();
  // ForeColor must come after PenNormal, which would otherwise put the fill back to white.
  ForeColor(blackColor);
  PaintRect(&all);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 64 * 64);
}

TEST_F(QuickDrawPens, StandardGrayPatternOverridesTheForegroundUntilTheNextForeColor) {
  Rect all = R(0, 0, 64, 64);
  ForeColor(redColor);
  PenPat(&qd.gray);
  PaintRect(&all);
  // The standard gray is drawn as one solid grey, not as alternating dots, so all 4096 pixels
  // match and the red set before it does not show.
  EXPECT_EQ(CountIn(0, 0, 64, 64, kGrey), 64 * 64);
  PenNormal();
  PaintRect(&all);
  Rect frame = R(4, 4, 20, 20);
  ForeColor(redColor);
  PenPat(&qd.gray);
  FrameRect(&frame);
  EXPECT_EQ(PixelAt(4, 4), kGrey);
  EXPECT_EQ(PixelAt(19, 10), kGrey);
  // The other order draws red.
  PenNormal();
  PaintRect(&all);
  PenPat(&qd.gray);
  // The later call wins: ForeColor replaces the grey fill that PenPat has just set.
  ForeColor(redColor);
  PaintRect(&all);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kRed), 64 * 64);
}

TEST_F(QuickDrawPens, OtherPatternsDrawClearBitsInTheForegroundAndSetBitsInTheBackground) {
  // The high bit is the leftmost pixel. In 0xF0 columns 0 to 3 are set and draw the white
  // background, columns 4 to 7 are clear and draw black, and the row repeats from column 8.
  Pattern stripes{{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}};
  ForeColor(blackColor);
  PenPat(&stripes);
  Rect r = R(0, 0, 16, 2);
  PaintRect(&r);
  EXPECT_EQ(PixelAt(0, 0), kWhite);
  EXPECT_EQ(PixelAt(3, 1), kWhite);
  EXPECT_EQ(PixelAt(4, 0), kBlack);
  EXPECT_EQ(PixelAt(7, 1), kBlack);
  EXPECT_EQ(PixelAt(8, 0), kWhite);
  EXPECT_EQ(PixelAt(12, 0), kBlack);
  // FillRect takes its pattern without touching the port's fill.
  Pattern checks = qd.gray;
  Rect f = R(20, 20, 28, 22);
  // Here the gray bits are drawn one by one as a checkerboard, where PenPat(&qd.gray) gives a
  // solid grey.
  FillRect(&f, &checks);
  EXPECT_EQ(PixelAt(20, 20), kWhite);  // 0xAA: bit 7 set, background
  EXPECT_EQ(PixelAt(21, 20), kBlack);
  EXPECT_EQ(PixelAt(20, 21), kBlack);  // 0x55
  // Column 40 is a multiple of 8, so the stripes start afresh there: 40 is white and 44 black if
  // FillRect left the pen's pattern in place.
  Rect again = R(40, 0, 48, 1);
  PaintRect(&again);
  EXPECT_EQ(PixelAt(40, 0), kWhite);
  EXPECT_EQ(PixelAt(44, 0), kBlack);
}

TEST_F(QuickDrawPens, FrameRectWithPenSizeThreeByOneDrawsThreePixelEdgesInside) {
  PenSize(3, 1);
  Rect r = R(10, 10, 30, 30);
  FrameRect(&r);
  // Every edge three pixels thick, inside the rectangle.
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 20 * 20 - 14 * 14);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(PixelAt(10 + i, 20), kBlack);
    EXPECT_EQ(PixelAt(29 - i, 20), kBlack);
    EXPECT_EQ(PixelAt(20, 10 + i), kBlack);
    EXPECT_EQ(PixelAt(20, 29 - i), kBlack);
  }
  EXPECT_EQ(PixelAt(13, 20), kWhite);
  EXPECT_EQ(PixelAt(20, 26), kWhite);
  EXPECT_EQ(PixelAt(9, 20), kWhite);
  EXPECT_EQ(PixelAt(30, 20), kWhite);
  PenState state{};
  GetPenState(&state);
  // The pen state still reports the size as it was given, with a height of 1, even though frames
  // are drawn with the width.
  EXPECT_EQ(state.pnSize.h, 3);
  EXPECT_EQ(state.pnSize.v, 1);
}

TEST_F(QuickDrawPens, PaintFrameAndEraseCoverTheSameHundredPixels) {
  Rect r = R(10, 10, 20, 20);
  ForeColor(blackColor);
  PaintRect(&r);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 100);
  EraseRect(&r);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kWhite), 64 * 64);
  FrameRect(&r);
  // A one pixel frame of a 10 x 10 square has 4 x 10 pixels less the 4 corners counted twice,
  // which is 36.
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 36);
  EXPECT_EQ(PixelAt(19, 19), kBlack);
  EXPECT_EQ(PixelAt(11, 11), kWhite);
  // Left equals right, so the rectangle is empty and the black count must stay at 36.
  Rect empty = R(30, 30, 30, 40);
  PaintRect(&empty);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 36);
}

TEST_F(QuickDrawPens, TransferModesReachTheFill) {
  Rect all = R(0, 0, 64, 64);
  ForeColor(blackColor);
  Rect left = R(0, 0, 32, 64);
  // The left half is made black so that the inverting band crosses both colours: black turns white
  // at column 0 and white turns black at column 40.
  PaintRect(&left);
  PenMode(patXor);
  EXPECT_EQ(GetPortPenMode(world_), patXor);
  Rect band = R(0, 0, 64, 8);
  PaintRect(&band);  // inverts
  EXPECT_EQ(PixelAt(0, 0), kWhite);
  EXPECT_EQ(PixelAt(40, 0), kBlack);
  EXPECT_EQ(PixelAt(0, 10), kBlack);
  // patBic paints with the pattern brush by D OR (NOT P).
  PenNormal();
  ForeColor(blackColor);
  // With the whole world black, D adds nothing to D OR (NOT P), so the result is simply NOT P and
  // each pattern bit can be checked on its own.
  PaintRect(&all);
  Pattern stripes{{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}};
  PenPat(&stripes);
  PenMode(patBic);
  Rect r = R(0, 0, 8, 1);
  PaintRect(&r);
  EXPECT_EQ(PixelAt(0, 0), kBlack);  // set bit: background white, NOT white = black
  EXPECT_EQ(PixelAt(4, 0), kWhite);  // clear bit: foreground black, NOT black = white
  PenNormal();
  PenMode(patBic);
  PaintRect(&all);  // no pattern brush: nothing
  EXPECT_EQ(PixelAt(4, 0), kWhite);
}

TEST_F(QuickDrawPens, HidePenAndShowPen) {
  Rect r = R(0, 0, 10, 10);
  ForeColor(blackColor);
  HidePen();
  HidePen();
  PaintRect(&r);
  FrameRect(&r);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kWhite), 64 * 64);
  // One ShowPen undoes both calls to HidePen, so hiding does not nest. While hidden, neither
  // painting nor framing leaves a mark.
  ShowPen();
  PaintRect(&r);
  EXPECT_EQ(CountIn(0, 0, 64, 64, kBlack), 100);
}

TEST(QuickDrawColors, ComponentsRoundToEightBitsAndWidenBack) {
  struct Case {
    std::uint16_t in;
    std::uint8_t out;
  } cases[] = {{0x80FF, 0x81}, {0xFF80, 0xFF}, {0x007F, 0x00}, {0x0080, 0x01}, {0xFFFF, 0xFF}, {0x1234, 0x12}};
  // The results match adding 0x80 and dropping the low byte: 0x80FF becomes 0x817F and gives 0x81.
  // For 0xFF80 the sum would pass 16 bits, so the answer stays at 0xFF instead of wrapping to 0.
  for (const Case& c : cases) EXPECT_EQ(Color16To8(c.in), c.out) << std::hex << c.in;
  // Widening puts 0x7F in the low byte, just under the rounding point, so 0x817F comes back as
  // 0x81 and the round trip is stable.
  EXPECT_EQ(Color8To16(0x81), 0x817F);
  EXPECT_EQ(Color8To16(0x00), 0x007F);
}

TEST_F(QuickDrawPens, ClassicColorsAndTheirFallbacks) {
  RGBColor c{};
  // A number that is no classic colour falls back to black for the foreground and to white for the
  // background.
  ForeColor(12345);
  GetForeColor(&c);
  EXPECT_EQ(c.red, 0x007F);
  BackColor(12345);
  GetBackColor(&c);
  EXPECT_EQ(c.blue, 0xFF7F);
  ForeColor(cyanColor);
  GetForeColor(&c);
  EXPECT_EQ(c.red, Color8To16(0x02));
  EXPECT_EQ(c.green, Color8To16(0xAB));
  EXPECT_EQ(c.blue, Color8To16(0xEB));
  // The components round to 0x81, 0x00 and 0xFF. Reading the pixel back therefore gives the
  // widened 0x817F and not the 0x80FF that was set.
  RGBColor set{0x80FF, 0x0000, 0xFF80};
  SetCPixel(3, 3, &set);
  GetCPixel(3, 3, &c);
  EXPECT_EQ(c.red, 0x817F);
  EXPECT_EQ(c.blue, 0xFF7F);
  RGBForeColor(&set);
  Rect r = R(0, 0, 2, 2);
  PaintRect(&r);
  EXPECT_EQ(PixelAt(0, 0), 0x8100FFu);
  BackColor(blueColor);
  EraseRect(&r);
  EXPECT_EQ(PixelAt(1, 1), 0x0000D4u);
}

// ---------------------------------------------------------------------------------------------
// Text

using QuickDrawText = WorldTest;

TEST_F(QuickDrawText, TextSizeTwelveIsAFifteenPixelFontAndReadsBackTwelve) {
  TextSize(12);
  win32::LOGFONTA lf{};
  win32::GetObjectA(win32::GetCurrentObject(gCurrentPortDC, win32::OBJ_FONT), sizeof lf, &lf);
  // A negative lfHeight asks for a character height in pixels. GetPortTextSize has to turn the 15
  // back into the 12 that was asked for.
  EXPECT_EQ(lf.lfHeight, -15);
  EXPECT_EQ(GetPortTextSize(world_), 12);
  TextSize(0);
  win32::GetObjectA(win32::GetCurrentObject(gCurrentPortDC, win32::OBJ_FONT), sizeof lf, &lf);
  // Size 0 stands for the default, so its font height must equal that of an explicit size 10.
  win32::LONG zero = lf.lfHeight;
  TextSize(10);
  win32::GetObjectA(win32::GetCurrentObject(gCurrentPortDC, win32::OBJ_FONT), sizeof lf, &lf);
  EXPECT_EQ(lf.lfHeight, zero);
  EXPECT_EQ(GetPortTextSize(world_), 10);
}

TEST_F(QuickDrawText, FontFaceAndNumberRoundTrip) {
  std::int16_t arial = 0;
  // The leading byte is the Pascal length. The literal is split because the A would otherwise be
  // read as another hex digit of the escape.
  GetFNum(reinterpret_cast<const unsigned char*>("\x05" "Arial"), &arial);
  TextFont(arial);
  EXPECT_EQ(GetPortTextFont(world_), arial);
  TextFace(bold | italic);
  EXPECT_EQ(GetPortTextFace(world_), bold | italic);
  // The extra bit 8 is not a supported style here and is dropped, so only underline reads back.
  TextFace(underline | 8);
  EXPECT_EQ(GetPortTextFace(world_), underline);
  win32::LOGFONTA lf{};
  win32::GetObjectA(win32::GetCurrentObject(gCurrentPortDC, win32::OBJ_FONT), sizeof lf, &lf);
  // A weight of 600 is heavier than normal but must not read back as bold.
  lf.lfWeight = 600;
  // SelectObject answers the font it replaces, which is free to be deleted once the new one is
  // selected.
  win32::DeleteObject(win32::SelectObject(gCurrentPortDC, win32::CreateFontIndirectA(&lf)));
  EXPECT_EQ(GetPortTextFace(world_) & bold, 0);
  SaveCurrentFont();
  // The larger size is set only to change the font between saving and restoring, so that the
  // restore has something to undo.
  TextSize(30);
  RestoreSavedFont();
  EXPECT_EQ(GetPortTextFace(world_), underline);
}

TEST_F(QuickDrawText, StringWidthStopsAtAZeroByte) {
  TextSize(12);
  // The length byte says 4, but the third character is zero, so only "ab" is measured and d is
  // ignored.
  const unsigned char full[] = "\x04" "ab\0d";
  const unsigned char two[] = "\x02" "ab";
  EXPECT_GT(StringWidth(two), 0);
  EXPECT_EQ(StringWidth(full), StringWidth(two));
  EXPECT_EQ(CharWidth('a') + CharWidth('b'), StringWidth(two));
}

TEST_F(QuickDrawText, DrawStringAdvancesThePenAndInvertingTwiceRestores) {
  TextSize(14);
  ForeColor(blackColor);
  win32::MoveToEx(gCurrentPortDC, 2, 20, nullptr);
  const unsigned char text[] = "\x03" "HHH";
  DrawString(text);
  PenState pen{};
  GetPenState(&pen);
  EXPECT_EQ(pen.pnLoc.h, 2 + StringWidth(text));
  int inked = CountIn(0, 0, 64, 64, kBlack);
  // The exact number of black pixels depends on the font's glyphs, so only a lower bound is
  // checked.
  EXPECT_GT(inked, 10);

  // Mode 2 inverts under the glyphs and leaves the pen where it is.
  Rect all = R(0, 0, 64, 64);
  EraseRect(&all);
  // Rows 30 to 63 are painted black so that the text can be inverted on white above and on black
  // below.
  Rect half = R(0, 30, 64, 64);
  PaintRect(&half);
  TextMode(2);
  win32::MoveToEx(gCurrentPortDC, 2, 36, nullptr);
  DrawString(text);
  GetPenState(&pen);
  EXPECT_EQ(pen.pnLoc.h, 2);
  // A changed pixel is black in the white upper part or white in the black lower part, so the sum
  // counts what was inverted on either ground.
  int changed = CountIn(0, 0, 64, 30, kBlack) + CountIn(0, 30, 64, 64, kWhite);
  EXPECT_GT(changed, 10);
  // As the pen did not move, the second string falls on the same pixels and inverts each of them
  // back.
  DrawString(text);
  EXPECT_EQ(CountIn(0, 0, 64, 30, kWhite), 64 * 30);
  EXPECT_EQ(CountIn(0, 30, 64, 64, kBlack), 64 * 34);
}
