// Display-buffer image files: names, the raster layout written through the render
// side, what a stopped render leaves, undoing a failed start, and damaged files.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win32/memory.h"
#include "tests/display/display_fixture.h"
#include "tests/mutation.h"

namespace displaytest {
namespace {

// Bytes are little-endian, and the cast restores the sign, so FF FF reads as -1. There is no
// bounds check: the caller makes sure that at + 1 is inside the vector.
std::int16_t I16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}
std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted
  // by 24 would not fit a signed int.
  return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The fields sit at offsets 0, 2, 6 and 8 from the start of a band, and the packed data follows at
// 12.
struct Band {
  std::int16_t index;
  std::int32_t length;
  std::int16_t rows;
  std::int32_t packed;
};

// The bands of a raster file, walked by their lengths; false when they do not end
// exactly at the end of the file.
bool WalkBands(const std::vector<std::uint8_t>& b, std::vector<Band>* bands) {
  // Bands start after the 120 header bytes and the auxiliary block, whose length is the header's
  // last field, at 116. That field is read unchecked, so callers first assert that the file has at
  // least 120 bytes.
  std::size_t at = 120 + static_cast<std::size_t>(I32(b, 116));
  while (at < b.size()) {
    if (at + 12 > b.size()) return false;
    Band band{I16(b, at), I32(b, at + 2), I16(b, at + 6), I32(b, at + 8)};
    bands->push_back(band);
    // The length leaves out the 2-byte index in front of it. With 100 packed bytes it is 4 + 2 + 4
    // + 100 = 110, and the step is 112, which is the 12 bytes of fields plus the data.
    at += 2 + static_cast<std::size_t>(band.length);
  }
  // A last band that claims more than is left carries the position past the end, so only equality
  // proves that the lengths add up.
  return at == b.size();
}

using ImageFiles = DisplayTest;

TEST_F(ImageFiles, NamesCarryTheSlotInDecimalAndTheImageInHexadecimal) {
  struct Case {
    std::int16_t window, image;
    const char* name;
  };
  // Both numbers are padded to two digits but not cut to two: image 17 gives 11, 255 gives FF, and
  // 256 takes a third digit as 100.
  for (const Case& c : {Case{3, 17, "klvQ0311.img"}, Case{12, 255, "klvQ12FF.img"}, Case{12, 256, "klvQ12100.img"},
                        Case{3, 0, "klvQ0300.img"}}) {
    char name[32];
    DisplayBufferFileName(c.window, c.image, name);
    EXPECT_STREQ(name, c.name);
  }
}

TEST_F(ImageFiles, ARenderIsStoredInBandsShownAsDeliveredAndReplayedIdentically) {
  window().displayMode = kDisplayShadedRender;
  std::uint8_t progress = 0;
  SetPort(window().window);
  // This first start delivers no rows. It only exposes the stream's sizes for 641 pixels of 3
  // bytes: 641 * 3 = 1923 a row, and 25 rows make 48075 a band.
  ASSERT_EQ(BeginDisplayBufferRender(kSlot, &stream_, &copier_, nullptr, 0, 0, &progress), 0);
  EXPECT_EQ(progress, kRenderSizeApplied | kRenderStreamOpen | kRenderCopierReady);
  EXPECT_EQ(stream_.bytesPerRow, 1923);
  EXPECT_EQ(stream_.bytesPerBand, 48075);
  EXPECT_EQ(stream_.packMethod, 4);
  // A band of 48075 bytes is three parts of 16025, and each part gets 127 bytes of headroom.
  EXPECT_EQ(stream_.packCapacity, 3 * (16025 + 127));
  EXPECT_EQ(copier_.stripHeight, 25) << "scale 1";
  // Render below starts again on the same stream and copier, so what this start made has to be
  // given back first, guided by the same progress bits.
  EndDisplayBufferRender(kSlot, &stream_, &copier_, 0, progress);

  // The window is painted black, so matching pixels can only have come from the render. The same
  // is done before the replay.
  EraseWindow();
  ASSERT_EQ(Render(&progress), 0);
  EXPECT_EQ(window().imageValid, 1);
  EXPECT_EQ(window().imageDisplayMode, kDisplayShadedRender);
  const std::vector<std::uint32_t> shown = WindowPixels();
  // Mismatches are counted over all 307680 pixels and checked once, so a bad picture gives one
  // failure instead of one for each pixel.
  std::size_t wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    std::vector<std::uint8_t> row = SyntheticRow(y, kWidth);
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t want = static_cast<std::uint32_t>(row[x * 3]) << 16 | row[x * 3 + 1] << 8 | row[x * 3 + 2];
      if (shown[static_cast<std::size_t>(y) * kWidth + x] != want) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0u) << "the window shows the rows as delivered";

  const std::vector<std::uint8_t> file = FileBytes(0);
  ASSERT_GE(file.size(), 120u);
  EXPECT_EQ(I16(file, 32), 25);
  EXPECT_EQ(I16(file, 36), 4) << "method";
  EXPECT_EQ(I16(file, 38), 3);
  EXPECT_EQ(I32(file, 42), 1923);
  EXPECT_EQ(I32(file, 46), 48075);
  // 480 rows at 25 a band are 19 full bands, or 475 rows, and a last band of 5.
  EXPECT_EQ(I16(file, 50), 20) << "bands counted";
  EXPECT_EQ(I32(file, 116), 0) << "no auxiliary block";
  std::vector<Band> bands;
  ASSERT_TRUE(WalkBands(file, &bands));
  ASSERT_EQ(bands.size(), 20u);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    EXPECT_EQ(bands[i].index, static_cast<std::int16_t>(i));
    EXPECT_EQ(bands[i].rows, i + 1 < bands.size() ? 25 : 5);
    EXPECT_EQ(bands[i].length, 6 + 4 + bands[i].packed) << "the length counts itself, the rows and the data";
  }

  EraseWindow();
  ASSERT_EQ(ReplayDisplayBuffer(kSlot), 0);
  EXPECT_EQ(WindowPixels(), shown) << "a replay leaves the framebuffer byte-identical";
}

// A new base image replaces the old one as soon as its file is made: a render whose
// stream then fails leaves nothing valid to replay, while a failed added image keeps
// the base image.
TEST_F(ImageFiles, ABaseImageThatFailsAfterItsFileWasMadeIsNotValid) {
  window().displayMode = kDisplayShadedRender;
  std::uint8_t progress = 0;
  ASSERT_EQ(Render(&progress), 0);
  ASSERT_EQ(window().imageValid, 1);
  // Slot -1 writes an added image and slot 0 the base image. The added one has to go first: the
  // base pass clears imageValid, after which a kept base image could no longer be shown.
  for (const std::int16_t slot : {-1, 0}) {
    SCOPED_TRACE(slot);
    window().addedImageCount = 0;
    Rect rect{0, 0, 100, 50};
    ASSERT_EQ(OpenImageStreamForWriting(kSlot, &stream_, &rect, 24, 3, 25, slot, 0), 0);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stream_.bytesPerRow), 0x80);
    // The file already exists at this point, so the failure falls between making the file and
    // storing its first band.
    stream_.rowsInBand = 26;  // more rows than the band holds: the stream's own error
    EXPECT_EQ(AddRowToBand(&stream_, row.data()), -108);
    // Validity is checked after the close, when the failed stream is completely finished with.
    CloseImageStream(kSlot, &stream_);
    EXPECT_EQ(window().imageValid, slot == 0 ? 0 : 1);
  }
}

TEST_F(ImageFiles, BandsAreWrittenOnlyWithRowsAndCountedAsTheyComplete) {
  struct Case {
    int height, rows;  // image rows, rows delivered (-1: all, finished)
    std::int16_t bands;
  };
  // At 25 rows a band, 50 finished rows fill two bands and must not add an empty third. 80 rows
  // without the finishing call leave three bands, and the last 5 rows are not stored. 60 finished
  // rows give 25, 25 and a short band of 10.
  for (const Case& c : {Case{50, -1, 2}, Case{80, 80, 3}, Case{60, -1, 3}}) {
    SCOPED_TRACE(c.height);
    Rect region{10, 10, 110, 10 + c.height};
    std::uint8_t progress = 0;
    // Starting from no added images makes each region render image number 1, the file read back
    // below.
    window().addedImageCount = 0;
    ASSERT_EQ(Render(&progress, c.rows, &region), 0);
    EXPECT_EQ(progress, kRenderStreamOpen | kRenderCopierReady) << "a region render applies no image size";
    EXPECT_EQ(window().addedImageCount, 1);
    const std::vector<std::uint8_t> file = FileBytes(1);
    ASSERT_GE(file.size(), 120u);
    EXPECT_EQ(I16(file, 50), c.bands);
    std::vector<Band> bands;
    ASSERT_TRUE(WalkBands(file, &bands));
    EXPECT_EQ(bands.size(), static_cast<std::size_t>(c.bands)) << "no band of 0 rows, no unfinished band";
    if (c.height == 60) {
      EXPECT_EQ(bands.back().rows, 10);
    }
  }
}

TEST_F(ImageFiles, EndingARenderUndoesExactlyWhatItsStartDid) {
  ImageOptions options;
  LoadImageOptions(kSlot, &options);
  // A custom size different from the 641 x 480 window makes applying it, and undoing it, visible
  // in the drawing rectangle.
  options.flags |= kImageUseCustomSize;
  options.width = 320;
  options.height = 240;
  StoreImageOptions(kSlot, options);
  const Rect drawing = window().drawingRect;
  enum Failure { kNone, kMemory, kFolder, kCopier };
  struct Case {
    Failure failure;
    bool region;
    std::int16_t result;
    std::uint8_t progress;
  };
  // Each row gives the failure, whether it is a region render, the result, and the progress bits:
  // 1 for the size applied, 2 for the stream open, 4 for the copier ready. A whole render whose
  // copier fails therefore stops at 1 + 2 = 3, and the same failure for a region at 2, since no
  // size was applied.
  const Case cases[] = {
      {kNone, false, 0, 7},          {kMemory, false, -108, 1}, {kCopier, false, -108, 3},
      {kMemory, true, -108, 0},      {kCopier, true, -108, 2},  {kFolder, true, -35, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.failure << (c.region ? " region" : " whole"));
    std::string gone;
    std::int16_t folder = gScratchFolder;
    // 20000 bytes is less than one band in either kind of render: 320 * 3 * 25 = 24000 for the
    // whole image and 400 * 3 * 25 = 30000 for the region.
    if (c.failure == kMemory) win32::SetGlobalAllocLimitForTesting(20000);
    if (c.failure == kCopier) SetBandCopierFailureForTesting(-108);
    // The folder must exist while its working directory number is obtained. Removing it afterwards
    // leaves a number under which no file can be made.
    if (c.failure == kFolder) {
      gone = scratch_ + "/gone";
      std::filesystem::create_directory(gone);
      ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(gone) + "\\").c_str(), &gScratchFolder), noErr);
      std::filesystem::remove(gone);
    }
    // Both starting values differ from the outcomes to be detected: a valid flag must come from
    // this start, and the count can be seen to drop to 0, stay at 2 or rise to 3.
    window().addedImageCount = 2;
    window().imageValid = 0;
    Rect region{0, 0, 400, 60};  // bands of 30000 bytes
    std::uint8_t progress = 0;
    SetPort(window().window);
    // The region pointer is passed in each case. The count of 0 or 1 is what selects a whole or a
    // region render.
    const std::int16_t result =
        BeginDisplayBufferRender(kSlot, &stream_, &copier_, &region, c.region ? 1 : 0, 0, &progress);
    // The forced failures are lifted before the end call, so the cleanup and the later cases run
    // under normal conditions.
    win32::SetGlobalAllocLimitForTesting(0);
    SetBandCopierFailureForTesting(0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(progress, c.progress);
    if (!c.region && (progress & kRenderSizeApplied)) {
      EXPECT_EQ(window().drawingRect.right, 320) << "rendered at the image size";
    }
    // The end call is made after failed starts too. The progress bits tell it which steps were
    // reached and have to be undone.
    EndDisplayBufferRender(kSlot, &stream_, &copier_, c.region ? 1 : 0, progress);
    gScratchFolder = folder;
    EXPECT_EQ(window().drawingRect.right, drawing.right);
    EXPECT_EQ(window().drawingRect.bottom, drawing.bottom);
    LoadImageOptions(kSlot, &options);
    EXPECT_EQ(options.flags & kImageSizeApplied, 0);
    EXPECT_EQ(stream_.file, nullptr);
    EXPECT_EQ(stream_.bandBuffer, nullptr);
    EXPECT_EQ(stream_.bandWorld, nullptr);
    EXPECT_EQ(copier_.stripWorlds, nullptr);
    if (c.failure == kNone) {
      EXPECT_EQ(window().imageValid, 1);
      EXPECT_EQ(window().addedImageCount, 0) << "a base image drops the added ones";
    } else {
      EXPECT_EQ(window().imageValid, c.failure == kCopier ? 1 : 0) << "only the stream's own error spoils the image";
      if (c.region) {
        EXPECT_EQ(window().addedImageCount, c.failure == kCopier ? 3 : 2);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Damaged files

TEST_F(ImageFiles, DamagedImagesReplayOrFailWithACode) {
  // A raster image with an odd width and two packed bands, and a vector image.
  Rect region{0, 0, 37, 30};
  // 37 pixels of 3 bytes make an odd row of 111 bytes, and 30 rows make bands of 25 and 5. The
  // region render stores image 1, whose bytes are then damaged and written as the base image,
  // number 0.
  std::uint8_t progress = 0;
  window().displayMode = kDisplayLumenField;
  ASSERT_EQ(Render(&progress, -1, &region), 0);
  std::vector<std::uint8_t> raster = FileBytes(1);
  ASSERT_GT(raster.size(), 200u);
  std::vector<std::uint8_t> vector;
  // Each vector record has 10 bytes: two floats, a byte running from 0 to 4, and a zero byte. The
  // file is records alone, with no header.
  for (int i = 0; i < 60; ++i) {
    std::uint8_t record[10] = {};
    const float x = static_cast<float>((i * 37) % 641), y = -static_cast<float>((i * 53) % 480);
    std::memcpy(record, &x, 4);
    std::memcpy(record + 4, &y, 4);
    record[8] = static_cast<std::uint8_t>(i % 5);
    vector.insert(vector.end(), record, record + 10);
  }
  // The base image is shown in the drawing rectangle: as large as the image, so that the
  // copies stay cheap.
  window().drawingRect = Rect{0, 0, 37, 30};
  mutation::Mutator mutate(54, 140);  // the header, rectangles and the first band's fields
  auto variants = [&](const std::vector<std::uint8_t>& good, int count) {
    std::vector<std::vector<std::uint8_t>> out;
    // Besides the mutated copies there are at most 400 truncated ones, from the empty file
    // upwards. The 600 vector bytes are cut at every second length, which gives 300.
    for (std::size_t n = 0; n < good.size(); n += 1 + good.size() / 400) out.emplace_back(good.begin(), good.begin() + n);
    for (int i = 0; i < count; ++i) out.push_back(mutate(good));
    return out;
  };
  int failed = 0, replayed = 0;
  for (const auto& bytes : variants(raster, 900)) {
    WriteFile(0, bytes);
    window().imageDisplayMode = kDisplayLumenField;
    const std::int16_t r = ReplayDisplayBuffer(kSlot);
    (r ? failed : replayed)++;
  }
  // Either outcome is allowed for a single variant. The lower bounds only make sure that the
  // damage reaches both the refusing and the drawing paths.
  EXPECT_GT(failed, 300);
  EXPECT_GT(replayed, 60);
  failed = replayed = 0;
  for (const auto& bytes : variants(vector, 900)) {
    WriteFile(0, bytes);
    window().imageDisplayMode = kDisplayHiddenLine;
    (ReplayDisplayBuffer(kSlot) ? failed : replayed)++;
  }
  EXPECT_GT(replayed, 800) << "damaged segments are skipped or clipped, not fatal";
}

// A raster file's header, rectangle block and auxiliary length as the fields say, then
// the bytes given.
std::vector<std::uint8_t> RasterFile(Rect image, int rowsPerBand, int method, int bytesPerPixel, int bands,
                                     const std::vector<std::uint8_t>& rest = {}) {
  std::vector<std::uint8_t> b;
  auto i16 = [&](int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto i32 = [&](std::int32_t v) {
    // Shifting the unsigned value writes negative coordinates, such as a top of -20000, as their
    // two's complement bytes.
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
  };
  auto rect = [&](Rect r) {
    i32(r.left), i32(r.top), i32(r.right), i32(r.bottom);
  };
  const std::int32_t rowBytes = bytesPerPixel * (image.right - image.left);
  rect(Rect{image.left, image.top, image.right, image.top + rowsPerBand});
  rect(image);
  // Two rectangles of 16 bytes come first, so these five fields start at offset 32, the row and
  // band sizes follow at 42 and 46, and the band count at 50.
  i16(rowsPerBand), i16(24), i16(method), i16(bytesPerPixel), i16(8 * bytesPerPixel);
  i32(rowBytes), i32(rowBytes * rowsPerBand), i16(bands);
  rect(Rect{0, 0, 100, 10});
  rect(image);
  b.insert(b.end(), 32, 0);  // the view-plane corners
  // This field fills bytes 116 to 119 and completes the 120-byte header, so the bytes in rest
  // begin where the first band is expected.
  i32(0);                    // no auxiliary block
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

TEST_F(ImageFiles, HeadersClaimingMoreThanTheFileHoldsAreRefusedBeforeBuffersAreMade) {
  // One band of 100 x 50 raw pixels, for a file with more bands than its image has rows for.
  std::vector<std::uint8_t> band = {0, 0, 0, 0, 0, 0, 25, 0};
  // 25 rows of 100 pixels at 3 bytes. A raw band has no packed length field, so its data follows
  // the row count directly, at offset 8.
  band.insert(band.end(), 25 * 300, 0x40);
  std::vector<std::uint8_t> threeBands;
  // Three bands of 25 rows stand for 75 rows, while the image given with them has only 50.
  for (int i = 0; i < 3; ++i) threeBands.insert(threeBands.end(), band.begin(), band.end());
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    std::int16_t result;
  } cases[] = {
      {"the largest image, 1024 rows a band, no band", RasterFile({0, 0, 32767, 32767}, 1024, 4, 4, 0), 0},
      {"the largest image, bands counted but absent", RasterFile({0, 0, 32767, 32767}, 1024, 4, 4, 16), -1},
      {"a height past 16 bits", RasterFile({0, -20000, 100, 20000}, 25, 1, 3, 0), -1},
      {"more bands than the image's rows", RasterFile({0, 0, 100, 50}, 25, 1, 3, 3, threeBands), -1},
      {"one raw band too short for its rows", RasterFile({0, 0, 32767, 32767}, 1024, 1, 4, 1, band), -1},
  };
  // A destination of 10 rows makes the tallest strips; memory is held to 32 MB.
  window().drawingRect = Rect{0, 0, 100, 10};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(0, c.file);
    window().imageDisplayMode = kDisplayShadedRender;
    EraseWindow();
    const std::vector<std::uint32_t> before = WindowPixels(100, 10);
    // A band of 1024 rows of 32767 four-byte pixels would take 134213632 bytes, four times this
    // limit. The first case can return 0 only if its buffers are not sized from the header's
    // claim.
    win32::SetGlobalAllocLimitForTesting(32 << 20);
    const std::int16_t result = ReplayDisplayBuffer(kSlot);
    win32::SetGlobalAllocLimitForTesting(0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(WindowPixels(100, 10), before) << "nothing is drawn";
  }

  // What the header leaves for the buffers: no taller than the rows the file can hold.
  WriteFile(0, cases[0].file);
  DisplayBufferStream s{};
  ResetImageStream(&s);
  ASSERT_EQ(OpenDisplayBufferFile(kSlot, &s.file), 0);
  ASSERT_EQ(ReadImageHeader(&s), 0);
  // No bytes follow the header, so no rows are stored. The band height then drops from 1024 to 1,
  // not to 0, which leaves a band buffer of one row, 131068 bytes.
  EXPECT_EQ(s.rowsStored, 0);
  EXPECT_EQ(s.rowsPerBand, 1);
  EXPECT_EQ(s.bytesPerBand, 4 * 32767);
  CloseImageStream(kSlot, &s);
}

// A stream that takes the first `room` bytes written to it, then no more, and names
// no cause.
struct FullStream {
  std::size_t room;
  // Once the room is used up this returns 0, which the C library takes as a write error, and errno
  // is left untouched.
  static ssize_t Write(void* cookie, const char*, std::size_t n) {
    auto* s = static_cast<FullStream*>(cookie);
    const std::size_t taken = std::min(n, s->room);
    s->room -= taken;
    return static_cast<ssize_t>(taken);
  }
};

TEST_F(ImageFiles, AShortVectorBlockWriteIsAFailureWhateverErrnoSays) {
  for (const std::size_t room : {std::size_t{0}, std::size_t{25}, std::size_t{500}}) {
    SCOPED_TRACE(room);
    FullStream full{room};
    std::FILE* f = fopencookie(&full, "w", cookie_io_functions_t{nullptr, FullStream::Write, nullptr, nullptr});
    ASSERT_NE(f, nullptr);
    // Without a buffer the short write shows up in the write call itself. With one it could stay
    // hidden until the file is closed.
    std::setvbuf(f, nullptr, _IONBF, 0);
    // The block is made full again on each pass, because the write lowers last to the records that
    // got out.
    gDisplayListBlock.last = kDisplayListBlockRecords - 1;
    const std::int16_t result = WriteDisplayListBlock(f);
    // Records are 10 bytes. Room for 25 bytes holds two whole ones, so last is 1 and the partial
    // third is not counted. No room gives -1, the empty block, and 500 bytes hold the full block
    // of 50.
    EXPECT_EQ(gDisplayListBlock.last, static_cast<std::int16_t>(room / 10 - 1)) << "the records written";
    if (room == 500) {
      EXPECT_EQ(result, 0);
    } else {
      EXPECT_EQ(result, ioErr);
    }
    std::fclose(f);
  }
  // The block is a global, so it is left empty for the tests that follow.
  gDisplayListBlock.last = -1;
}

TEST_F(ImageFiles, AFileEndingInTheHeaderDrawsNothingAndAnEmptyVectorFileIsAtItsEnd) {
  Rect region{0, 0, 64, 40};
  std::uint8_t progress = 0;
  ASSERT_EQ(Render(&progress, -1, &region), 0);
  std::vector<std::uint8_t> raster = FileBytes(1);
  // 30 bytes end inside the second rectangle, before the rows-per-band field at 32.
  raster.resize(30);
  WriteFile(0, raster);
  window().imageDisplayMode = kDisplayShadedRender;
  EraseWindow();
  const std::vector<std::uint32_t> before = WindowPixels(64, 40);
  EXPECT_EQ(ReplayDisplayBuffer(kSlot), -1);
  EXPECT_EQ(WindowPixels(64, 40), before);

  WriteFile(0, {});
  std::FILE* file = nullptr;
  // Opening takes no image number as an argument, so the window's current one is set to the empty
  // file just written.
  window().currentImageNumber = 0;
  ASSERT_EQ(OpenDisplayBufferFile(kSlot, &file), 0);
  // -39 is the toolbox's end-of-file code, which sets a plain end apart from the -1 given above
  // for a cut raster header.
  EXPECT_EQ(ReadDisplayListBlock(file), -39);
  EXPECT_EQ(gDisplayListBlock.last, -1);
  CloseDisplayBufferFile(kSlot, &file, 1);
}

}  // namespace
}  // namespace displaytest
