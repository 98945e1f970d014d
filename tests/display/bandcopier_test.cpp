// Band transfer: strip heights, column pieces, and where scaled strips land.
#include "tests/display/display_fixture.h"

namespace displaytest {
namespace {

class BandCopierTest : public DisplayTest {
 protected:
  // A stream with a band world for an image of the given size, and a copier into the
  // window's top-left destination of the given size.
  void SetUpTransfer(int width, int imageHeight, int destWidth, int destHeight) {
    SetPort(window().window);
    Rect image{0, 0, width, imageHeight};
    ASSERT_EQ(InitImageStream(&stream_, &image, 24, 3, 25, window().colorTable->palette, 1), 0);
    Rect dest{0, 0, destWidth, destHeight};
    ASSERT_EQ(InitBandCopier(&copier_, &dest, &image, 32, 25), 0);
  }
  void TearDown() override {
    DisposeBandCopier(&copier_);
    ReleaseImageStreamBuffers(&stream_);
    DisplayTest::TearDown();
  }
  // Fills the band buffer with rows of one colour and takes them as the current band.
  void Band(int rows, std::uint8_t r, std::uint8_t g, std::uint8_t b, bool last = false) {
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < stream_.bytesPerRow / 3; ++x) {
        std::uint8_t* p = stream_.bandBuffer + y * stream_.bytesPerRow + x * 3;
        p[0] = r, p[1] = g, p[2] = b;
      }
    stream_.rowsInBand = static_cast<std::int16_t>(rows);
    TransferBandToWindow(&stream_, &copier_, last);
  }
  static std::uint32_t At(int x, int y) {
    win32::POINT origin{0, 0};
    win32::ClientToScreen(window().window, &origin);
    return host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF;
  }
};

TEST_F(BandCopierTest, StripsHoldAtLeastABandAndNoMoreThanTheImage) {
  struct Case {
    int imageHeight, destHeight;
    std::int16_t result, strip;
  };
  for (const Case& c : {Case{480, 240, 0, 50}, Case{400, 500, 0, 31}, Case{480, 480, 0, 25}, Case{400, 600, 0, 37},
                        Case{480, 1, 0, 480}, Case{60, 3, 0, 60}}) {
    SCOPED_TRACE(testing::Message() << c.imageHeight << " into " << c.destHeight);
    Rect image{0, 0, 100, c.imageHeight}, dest{0, 0, 100, c.destHeight};
    BandCopier copier{};
    EXPECT_EQ(InitBandCopier(&copier, &dest, &image, 32, 25), c.result);
    EXPECT_EQ(copier.stripHeight, c.strip);
    EXPECT_NE(copier.stripWorlds, nullptr);
    DisposeBandCopier(&copier);
  }
  BandCopier copier{};
  Rect none{0, 0, 100, 0}, image{0, 0, 100, 50};
  EXPECT_EQ(InitBandCopier(&copier, &none, &image, 32, 25), 0) << "stores, shows nothing";
  EXPECT_EQ(copier.stripWorlds, nullptr);
  for (Rect empty : {Rect{0, 0, 0, 50}, Rect{0, 0, 100, 0}, Rect{5, 5, 4, 9}})
    EXPECT_EQ(InitBandCopier(&copier, &image, &empty, 32, 25), kImageBadParameter);
  // Strip heights are 16-bit: an image taller or wider than that is refused, not wrapped.
  Rect small{0, 0, 100, 10};
  for (Rect huge : {Rect{0, -20000, 100, 20000}, Rect{-20000, 0, 20000, 50}}) {
    EXPECT_EQ(InitBandCopier(&copier, &small, &huge, 32, 25), kImageBadParameter);
    EXPECT_EQ(copier.stripWorlds, nullptr);
  }
  // A replayed image's strips are no taller than its bands hold.
  Rect tall{0, 0, 100, 30000};
  for (std::int32_t stored : {0, 60, 30000}) {
    SCOPED_TRACE(stored);
    ASSERT_EQ(InitBandCopier(&copier, &small, &tall, 32, 25, stored), 0);
    EXPECT_EQ(copier.stripHeight, std::max(25, stored));
    EXPECT_DOUBLE_EQ(copier.scale, 10.0 / 30000);
    DisposeBandCopier(&copier);
  }
}

TEST_F(BandCopierTest, WideImagesTravelInEqualColumnPieces) {
  struct Case {
    int width;
    std::int16_t pieces, pieceWidth;
  };
  for (const Case& c : {Case{641, 1, 641}, Case{2048, 1, 2048}, Case{2049, 2, 1025}, Case{3000, 2, 1500},
                        Case{4097, 3, 1366}}) {
    std::int16_t pieces = 0, width = 0;
    ColumnPieces(c.width, &pieces, &width);
    EXPECT_EQ(pieces, c.pieces) << c.width;
    EXPECT_EQ(width, c.pieceWidth) << c.width;
  }
}

TEST_F(BandCopierTest, HalfScaleCollectsTwoBandsIntoOneStrip) {
  EraseWindow();
  SetUpTransfer(100, 480, 100, 240);
  Band(25, 255, 0, 0);
  EXPECT_EQ(copier_.stripsDone, 0);
  EXPECT_EQ(At(50, 5), 0u) << "nothing shown before the strip is full";
  Band(25, 0, 0, 255);
  EXPECT_EQ(copier_.stripsDone, 1);
  EXPECT_EQ(copier_.fill, 0);
  EXPECT_EQ(At(50, 5), 0xFF0000u);
  EXPECT_EQ(At(50, 20), 0x0000FFu);
  EXPECT_EQ(At(50, 26), 0u) << "one strip of 25 destination rows";
}

TEST_F(BandCopierTest, UpScaledStripsLandAtTheirOwnRowsAndKeepTheOverflow) {
  EraseWindow();
  SetUpTransfer(100, 360, 100, 450);
  ASSERT_EQ(copier_.stripHeight, 31);
  Band(25, 255, 0, 0);
  Band(25, 0, 255, 0);
  EXPECT_EQ(copier_.stripsDone, 1);
  EXPECT_EQ(copier_.fill, 19) << "the second band's last 19 rows move to the strip's top";
  EXPECT_EQ(At(50, 38), 0x00FF00u);
  EXPECT_EQ(At(50, 39), 0u) << "the first strip ends at nearest(38.75) = 39";
  for (int band = 2; band < 15; ++band) Band(band == 14 ? 10 : 25, 0, 0, 255, band == 14);
  EXPECT_EQ(copier_.fill, 0);
  EXPECT_EQ(At(50, 449), 0x0000FFu) << "the last partial strip reaches the destination's bottom";
  EXPECT_EQ(At(50, 450), 0u);
}

}  // namespace
}  // namespace displaytest
