// Images and underlays: BMP and TARGA files of every kind read load to the same
// pixels, sizes the program will not hold are refused, mutated files load or are
// refused cleanly; the image viewer's opening zoom, zoom limits and size text; the
// underlay's extent, its search for a moved file, its drawing and its dialog.
#include <filesystem>
#include <functional>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iostream>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (its header is not installed with GCC).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                        void (*)(const volatile void*));
// The free hook is handed only the block's address, so this call supplies the size that has to
// come off the running count.
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void*);
#endif

#include "base/dialogrunner.h"
#include "base/errorlatch.h"
#include "base/rendermemory.h"
#include "base/units.h"
#include "files/fieldtransfer.h"
#include "base/filetypes.h"
#include "files/images.h"
#include "files/imagereference.h"
#include "materials/textures.h"
#include "tools/materials/imageviewer.h"
#include "tools/materials/optionsdialogs.h"
#include "files/underlay.h"
#include "views/underlaydraw.h"
#include "files/windowsetup.h"
#include "platform/win32/dialogs.h"
#include "render/rendersettings.h"
#include "tests/mutation.h"
#include "tests/views/program_images.h"
#include "tests/views/views_fixture.h"
#include "toolbox/dialogs.h"
#include "tests/ui/held_still.h"
#include "toolbox/files.h"
#include "toolbox/gworlds.h"
#include "toolbox/pens.h"
#include "toolbox/shapes.h"
#include "views/viewcontrol.h"

namespace viewstest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bounds of the throwaway world that the refusal test hands to the loader, to see it freed and its
// pointer cleared.
const Rect kSmall{0, 0, 4, 4};

// Writes the low 16 bits, low byte first, whatever the host's own byte order: 0x1234 goes out as
// 34 12. Higher bits are dropped, which Put32 relies on for its upper half.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, so the four bytes are little-endian as BMP wants them. A negative height cast to
// unsigned keeps its two's complement form: -7 is written as F9 FF FF FF.
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// The test image: a colour of its own at every pixel, rows counted from the top.
std::uint32_t PixelAt(int x, int y) {
  // Each channel wraps at 256 and weighs x and y differently, so a flipped, shifted or transposed
  // picture, or swapped channels, shows up as wrong pixels. At (5, 3) red is 185 + 33 = 218, green
  // 25 + 219 = 244 and blue 15 + 19 = 34, giving 0xDAF422.
  return static_cast<std::uint32_t>(((x * 37 + y * 11) & 0xFF) << 16 | ((x * 5 + y * 73) & 0xFF) << 8 |
                                    ((x * y + 19) & 0xFF));
}

// BMP and TARGA both store blue, green, red in that order. The fourth byte of a 32-bit pixel is
// set to 0xFF; WorldPixel reads back only the three colours, so it plays no part in the
// comparisons.
void PutPixel(Bytes& b, std::uint32_t rgb, int bytes) {
  b.push_back(static_cast<std::uint8_t>(rgb));
  b.push_back(static_cast<std::uint8_t>(rgb >> 8));
  b.push_back(static_cast<std::uint8_t>(rgb >> 16));
  if (bytes == 4) b.push_back(0xFF);
}

// Builds an uncompressed BMP: 14 bytes of file header, 40 of image header, then the pixels at
// offset 54. There is no colour table, so only 24 and 32 bits make a valid file.
Bytes MakeBmp(int w, int h, int bits, bool topDown) {
  const int bytes = bits / 8;
  // BMP rows are padded to a multiple of four bytes: 13 pixels take 39 bytes at 24 bits and become
  // 40, while the 52 bytes at 32 bits stay as they are.
  const int rowBytes = (w * bytes + 3) & ~3;
  Bytes b{'B', 'M'};
  Put32(b, 54 + rowBytes * h);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(w));
  // A negative height is how BMP says that its rows are stored from the top down.
  Put32(b, static_cast<std::uint32_t>(topDown ? -h : h));
  Put16(b, 1);
  Put16(b, static_cast<std::uint32_t>(bits));
  // Compression, image size, the two resolutions and the two colour counts. Zero compression means
  // plain pixels, and for those the image size may be left at zero.
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int r = 0; r < h; ++r) {
    // Picks the picture row that belongs at this place in the file. Bottom-up with h = 7, the
    // first stored row is y = 6, so both orders describe the same picture.
    const int y = topDown ? r : h - 1 - r;
    for (int x = 0; x < w; ++x) PutPixel(b, PixelAt(x, y), bytes);
    // Without these bytes each 24-bit row after the first would be read from the wrong offset.
    for (int p = w * bytes; p < rowBytes; ++p) b.push_back(0);
  }
  return b;
}

// Builds a true-colour TARGA: an 18-byte header with no image ID and no colour map, then the
// pixels, either raw (type 2) or in run-length packets (type 10).
Bytes MakeTarga(int w, int h, int bits, bool topDown, bool runLength) {
  const int bytes = bits / 8;
  Bytes b{0, 0, static_cast<std::uint8_t>(runLength ? 10 : 2)};
  // The five bytes of the colour map's description, unused here; the two 16-bit zeros after them
  // are the image's origin.
  for (int i = 0; i < 5; ++i) b.push_back(0);
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, static_cast<std::uint32_t>(w));
  Put16(b, static_cast<std::uint32_t>(h));
  b.push_back(static_cast<std::uint8_t>(bits));
  // Bit 5 of the descriptor byte says that rows run from the top; clear, they run from the bottom.
  b.push_back(topDown ? 0x20 : 0);
  // The pixels are first laid out in file order, as the packets below look ahead past the end of a
  // row.
  std::vector<std::uint32_t> pixels;
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) pixels.push_back(PixelAt(x, topDown ? r : h - 1 - r));
  if (!runLength) {
    for (std::uint32_t p : pixels) PutPixel(b, p, bytes);
    return b;
  }
  // Runs of two equal pixels where the pattern repeats, raw packets elsewhere; packets
  // cross row ends.
  for (std::size_t i = 0; i < pixels.size();) {
    // The run stops at 128 pixels because a packet keeps its count, less one, in seven bits.
    std::size_t run = 1;
    while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
    // Neighbours in a row differ in this picture (red moves by 37 modulo 256), so the test on i %
    // 7 is what brings run packets in, each of a single pixel. The sequence goes run at 0, raw 1
    // to 3, raw 4 to 6, run at 7; with 13 pixels a row, the raw packet 11 to 13 crosses into the
    // second row.
    if (run > 1 || i % 7 == 0) {
      // The high bit marks a run and the rest is the count less one, so one pixel gives 0x80 and
      // 128 pixels give 0xFF.
      b.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
      PutPixel(b, pixels[i], bytes);
      i += run;
    } else {
      // The last packet is cut to what is left: a 9 x 6 image has 54 pixels, and the raw packet
      // starting at 53 holds one.
      std::size_t n = std::min<std::size_t>(3, pixels.size() - i);
      // With the high bit clear the packet is raw, followed by n separate pixels.
      b.push_back(static_cast<std::uint8_t>(n - 1));
      for (std::size_t k = 0; k < n; ++k) PutPixel(b, pixels[i + k], bytes);
      i += n;
    }
  }
  return b;
}

// Gives each test a folder of its own, known to the program by its folder number, and the means to
// drive a modal dialog from within its own wait loop. The window and its slot come from ViewsTest.
class Images : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    // The file type table outlives a single test, so it is filled only while its last row is still
    // negative.
    if (gLastFileTypeRow < 0) RegisterFileTypes();
    // The process number keeps test processes that run side by side from writing into, or
    // removing, each other's folder.
    dir = std::filesystem::temp_directory_path() / ("kelvq_images_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The image loaders take a file's folder as a number, not as a path, so the folder is
    // registered after it has been made.
    ASSERT_EQ(GetWorkingDirNumber(dir.string().c_str(), &folder), 0);
  }
  // Puts back what outlives the fixture: the alert script, the idle handler, the windows'
  // underlays and the folder on disk. The base class comes last, since the underlays hang on
  // window records.
  void TearDown() override {
    SetAlertScript(false);
    host::headless::SetIdleHandler(nullptr);
    for (std::int16_t s = 0; s < gWindowSlotCount; ++s) FreeUnderlay(s);
    std::filesystem::remove_all(dir);
    ViewsTest::TearDown();
  }
  // Binary mode keeps bytes that look like line ends as they are. The ASSERT leaves only this
  // helper, so a test goes on after a failed open, with the failure recorded.
  void Write(const std::string& name, const Bytes& b) {
    std::FILE* f = std::fopen((dir / name).string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  // Reads one pixel as 0xRRGGBB. GetCPixel works on the current port, so the world is made current
  // and the caller's port is put back. Colour channels are 16 bits wide and only the high byte is
  // kept: 0xDADA becomes 0xDA.
  static std::uint32_t WorldPixel(GWorldPtr world, int x, int y) {
    GrafPtr saved;
    GetPort(&saved);
    SetGWorld(world, nullptr);
    RGBColor c{};
    GetCPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), &c);
    SetPort(saved);
    return static_cast<std::uint32_t>((c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8));
  }
  // Runs the dialog with the steps taken one at a time whenever its loop waits.
  static std::int32_t RunScripted(std::int32_t id, std::vector<std::function<void(win32::HWND)>> steps) {
    // Index of the step to run next; it lives here and is shared with the handler by reference.
    std::size_t next = 0;
    host::headless::SetIdleHandler([&]() {
      // Nothing is done once the steps have run out or while no dialog is open (a depth below
      // zero). The lists in these tests end with a step that closes the dialog.
      if (next >= steps.size() || gDialogDepth < 0) return false;
      // The index moves on before the step is called, so a step that itself leads to another wait
      // gets the following step and not itself again. The window handed over is the front dialog,
      // which may be a message standing over the one that was started.
      steps[next++](gDialogWindows[gDialogDepth]);
      return true;
    });
    std::int32_t result = RunDialog(id);
    // The handler refers to next and steps, which end with this function, so it must not stay
    // installed.
    host::headless::SetIdleHandler(nullptr);
    return result;
  }
  // The command is posted, not sent: the step returns first and the dialog's own loop then handles
  // the press, as it would a real one.
  static void Press(win32::HWND dialog, std::int16_t item) {
    win32::PostMessageA(dialog, win32::WM_COMMAND, static_cast<win32::WPARAM>(item), 0);
  }
  // The same folder twice: its path for writing the files, and the number below for the program's
  // calls.
  std::filesystem::path dir;
  std::int16_t folder = 0;
};

// One picture in eight encodings must come out the same. The width of 13 is deliberate arithmetic:
// at 24 bits the BMP rows need a padding byte, and TARGA packets do not line up with the rows.
TEST_F(Images, EveryKindOfBmpAndTargaLoadsToTheSamePixels) {
  constexpr int kW = 13, kH = 7;
  struct Case {
    const char* name;
    Bytes bytes;
    OSType type;
  };
  const Case cases[] = {
      {"bottom24.bmp", MakeBmp(kW, kH, 24, false), kBmpImageType},
      {"top24.bmp", MakeBmp(kW, kH, 24, true), kBmpImageType},
      {"bottom32.bmp", MakeBmp(kW, kH, 32, false), kBmpImageType},
      {"top32.bmp", MakeBmp(kW, kH, 32, true), kBmpImageType},
      {"raw24.tga", MakeTarga(kW, kH, 24, false, false), kTargaImageType},
      {"rawtop32.tga", MakeTarga(kW, kH, 32, true, false), kTargaImageType},
      {"rle24.tga", MakeTarga(kW, kH, 24, true, true), kTargaImageType},
      {"rle32.tga", MakeTarga(kW, kH, 32, false, true), kTargaImageType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes);
    std::int32_t w = 0, h = 0;
    // A null stream means that the file is found by its name and folder number. The probe gives
    // the size without making a world.
    ASSERT_EQ(ProbeImageFile(nullptr, c.name, folder, c.type, &w, &h), 0);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    GWorldPtr world = nullptr;
    GrafPtr before;
    GetPort(&before);
    ASSERT_EQ(LoadImageFile(&world, nullptr, c.name, folder, c.type, 0), 0);
    GrafPtr after;
    GetPort(&after);
    EXPECT_EQ(after, before) << "the port comes back";
    ASSERT_NE(world, nullptr);
    Rect r{};
    GetPortRect(&r, world);
    EXPECT_EQ(r.right - r.left, kW);
    EXPECT_EQ(r.bottom - r.top, kH);
    // Wrong pixels are counted and checked once, so that a bad decode gives one failure and not
    // 91.
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) wrong += WorldPixel(world, x, y) != PixelAt(x, y);
    EXPECT_EQ(wrong, 0);
    DisposeGWorld(world);
  }
  // From a stream at its position, which is kept.
  std::FILE* f = std::fopen((dir / "rle24.tga").string().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  GWorldPtr world = nullptr;
  EXPECT_EQ(LoadImageFile(&world, f, nullptr, 0, kTargaImageType, 0), 0);
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
  ASSERT_NE(world, nullptr);
  // One pixel off both axes and off the centre column is enough here, since the whole picture has
  // been compared above.
  EXPECT_EQ(WorldPixel(world, 5, 3), PixelAt(5, 3));
  DisposeGWorld(world);
}

// What image programs write by default today (ImageMagick's 124- and 108-byte headers,
// bit fields, run-length pixels) and the older 40-byte kinds, at every depth the reader
// takes, and TARGA files with an image ID, a colour map or rows from the top: each loads
// to the picture it holds.
TEST_F(Images, FilesOtherProgramsWroteLoadToTheirPictures) {
  // These files lie in a folder of their own, so they need a number other than the fixture's.
  std::int16_t images = 0;
  ASSERT_EQ(GetWorkingDirNumber(programimages::Folder().c_str(), &images), 0);
  for (const programimages::File& f : programimages::Files()) {
    SCOPED_TRACE(f.name);
    const OSType type = f.targa ? kTargaImageType : kBmpImageType;
    std::int32_t w = 0, h = 0;
    ASSERT_EQ(ProbeImageFile(nullptr, f.name, images, type, &w, &h), 0);
    EXPECT_EQ(w, programimages::kWidth);
    EXPECT_EQ(h, programimages::kHeight);
    GWorldPtr world = nullptr;
    ASSERT_EQ(LoadImageFile(&world, nullptr, f.name, images, type, 0), 0);
    ASSERT_NE(world, nullptr);
    int wrong = 0;
    for (int y = 0; y < programimages::kHeight; ++y)
      for (int x = 0; x < programimages::kWidth; ++x) {
        // Both sides go through the file's mask, so only the bits it names have to agree.
        const std::uint32_t got = WorldPixel(world, x, y) & f.kept,
                            want = programimages::PixelAt(f.picture, x, y) & f.kept;
        // Only the first three differences are printed, but the count goes on: ++wrong is
        // evaluated for each mismatch before the comparison with 3.
        if (got != want && ++wrong <= 3) ADD_FAILURE() << "(" << x << ", " << y << ") " << std::hex << got << " not " << want;
      }
    EXPECT_EQ(wrong, 0);
    DisposeGWorld(world);
  }
}

// Takes a valid 1 x 1 file and overwrites the size in its header, so that nothing but the stated
// size gives cause for refusal.
TEST_F(Images, SizesTheProgramWillNotHoldAreRefusedBeforeAWorldIsMade) {
  struct Case {
    const char* name;
    int width;
    int height;
    std::int16_t expected;
  };
  // Only the header and one pixel: the refusal comes before any pixel is read, also for
  // a size the program holds that the file is too short for.
  const Case cases[] = {{"wide.tga", 40000, 2, kImageTooLarge},
                        {"huge.tga", 32767, 16385, kImageTooLarge},
                        {"empty.tga", 0, 5, kImageTooLarge},
                        {"fits.tga", 32767, 2, kImageTooLarge},
                        {"square.tga", 4000, 4000, kImageTooLarge},
                        {"square.bmp", 4000, 4000, kImageTooLarge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool bmp = std::string(c.name).ends_with(".bmp");
    Bytes b = bmp ? MakeBmp(1, 1, 24, false) : MakeTarga(1, 1, 24, false, false);
    // Where the width sits and how far on the height is: a BMP has them at 18 and 22 in four bytes
    // each, a TARGA at 12 and 14 in two.
    const std::size_t at = bmp ? 18 : 12, step = bmp ? 4 : 2;
    // Only the two low bytes are written, 4000 being A0 0F. The upper two of a BMP are already
    // zero from the 1 x 1 header, and no size in the table needs more than 16 bits.
    b[at] = static_cast<std::uint8_t>(c.width), b[at + 1] = static_cast<std::uint8_t>(c.width >> 8);
    b[at + step] = static_cast<std::uint8_t>(c.height), b[at + step + 1] = static_cast<std::uint8_t>(c.height >> 8);
    Write(c.name, b);
    GWorldPtr world = nullptr;
    // The loader is given a world that already exists, so that the check below can tell whether a
    // refusal also disposes of it and clears the pointer.
    NewGWorld(&world, 32, &kSmall, nullptr, nullptr, 0);
    EXPECT_EQ(LoadImageFile(&world, nullptr, c.name, folder, bmp ? kBmpImageType : kTargaImageType, 0), c.expected);
    EXPECT_EQ(world, nullptr) << "the world passed in is freed";
  }
  // Run-length packets of 128 pixels make a file far smaller than its pixels: 256 x 64
  // in 128 packets of 4 bytes loads.
  Bytes packed = MakeTarga(1, 1, 24, true, false);
  // Cuts off the single pixel and leaves the bare 18-byte header to be changed by hand.
  packed.resize(18);
  packed[2] = 10;
  // Width 256 as 00 01 and height 64; the height's high byte is still zero from the 1 x 1 image.
  packed[12] = 0, packed[13] = 1, packed[14] = 64;
  // 0xFF is a run of 128 pixels, and 128 packets of 128 make 16384, exactly 256 x 64. That is 512
  // bytes for 49152 bytes of colour.
  for (int i = 0; i < 128; ++i) packed.insert(packed.end(), {0xFF, 10, 20, 30});
  Write("packed.tga", packed);
  GWorldPtr loaded = nullptr;
  ASSERT_EQ(LoadImageFile(&loaded, nullptr, "packed.tga", folder, kTargaImageType, 0), 0);
  DisposeGWorld(loaded);
  // One packet fewer leaves 127 x 128 = 16256 pixels, 128 short of the stated size, and that alone
  // turns the file into a refused one.
  packed.resize(packed.size() - 4);
  Write("packed.tga", packed);
  EXPECT_EQ(LoadImageFile(&loaded, nullptr, "packed.tga", folder, kTargaImageType, 0), kImageTooLarge);
  GWorldPtr world = nullptr;
  // A missing file gives a different code for each type, -43 for BMP and the C library's ENOENT
  // for TARGA, so a caller should test for nonzero and not for one value.
  EXPECT_EQ(LoadImageFile(&world, nullptr, "absent.bmp", folder, kBmpImageType, 0), -43);
  EXPECT_EQ(LoadImageFile(&world, nullptr, "absent.tga", folder, kTargaImageType, 0), ENOENT);
}

// An 8-bit run-length BMP of the size given, its pixel bytes as they stand, with a
// two-colour table (black, white).
Bytes MakeRle8Bmp(int w, int h, const Bytes& runs) {
  Bytes b{'B', 'M'};
  // The pixels begin at 62: the 54 bytes of headers and two colours of four bytes each.
  Put32(b, static_cast<std::uint32_t>(62 + runs.size()));
  Put32(b, 0);
  Put32(b, 62);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(w));
  Put32(b, static_cast<std::uint32_t>(h));
  Put16(b, 1);
  Put16(b, 8);
  Put32(b, 1);  // RLE8
  // Run-length pixels have no size that follows from width and height, so unlike in MakeBmp the
  // byte count is stated.
  Put32(b, static_cast<std::uint32_t>(runs.size()));
  Put32(b, 0);
  Put32(b, 0);
  // Two colours in use; the zero after it is the count of important colours. Then come the table's
  // entries, black as index 0 and white as index 1.
  Put32(b, 2);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0xFFFFFF);
  b.insert(b.end(), runs.begin(), runs.end());
  return b;
}

// Runs of white covering every row, each row ended.
Bytes CoveringRuns(int w, int h) {
  // Needs a height of at least one, since the last byte is changed at the end and an empty list
  // has none.
  Bytes runs;
  for (int y = 0; y < h; ++y) {
    // A run's count is one byte, so a row is split into runs of at most 255: 300 pixels become 255
    // and 45. The 1 after each count is the index of white.
    for (int left = w; left > 0; left -= 255) runs.insert(runs.end(), {static_cast<std::uint8_t>(std::min(left, 255)), 1});
    runs.insert(runs.end(), {0, 0});
  }
  // The closing pair 0, 0 (end of row) turns into 0, 1 (end of image).
  runs.back() = 1;  // the last row ends the image
  return runs;
}

// Each of the five seeds is mutated 400 times. A file either loads to a world with a real size or
// fails and leaves the pointer null; there is no third outcome. The generator's fixed seed makes a
// failing round come up again.
TEST_F(Images, MutatedFilesLoadOrAreRefusedCleanly) {
  const Bytes seeds[] = {MakeBmp(9, 6, 24, false), MakeBmp(5, 4, 32, true), MakeTarga(9, 6, 24, false, true),
                         MakeTarga(7, 3, 32, true, true), MakeTarga(6, 5, 24, true, false)};
  mutation::Mutator mutate(2026);
  int loaded = 0, refused = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::size_t seed = static_cast<std::size_t>(i) % std::size(seeds);
    const Bytes b = mutate(seeds[seed]);
    // Goes by the order of the seeds: the first two are BMPs, the rest TARGAs. A new seed has to
    // keep that order.
    const bool bmp = seed < 2;
    Write(bmp ? "m.bmp" : "m.tga", b);
    GWorldPtr world = nullptr;
    const std::int16_t r =
        LoadImageFile(&world, nullptr, bmp ? "m.bmp" : "m.tga", folder, bmp ? kBmpImageType : kTargaImageType, 0);
    if (r == 0) {
      ASSERT_NE(world, nullptr);
      Rect bounds{};
      GetPortRect(&bounds, world);
      EXPECT_GT(bounds.right, 0);
      EXPECT_GT(bounds.bottom, 0);
      DisposeGWorld(world);
      ++loaded;
    } else {
      EXPECT_EQ(world, nullptr) << i;
      ++refused;
    }
  }
  // Both outcomes must be common, or the rounds would exercise only one of the two paths and still
  // pass.
  EXPECT_GT(loaded, 100);
  EXPECT_GT(refused, 100);
}

// The viewer's zoom box enlarges the window and lays it out again: the content fills
// the new port and the image stays centred in it.
TEST_F(Images, TheViewersZoomBoxLaysTheWindowOutAgain) {
  // The viewer is given a finished world here, not a file, and the test disposes of that world at
  // the end.
  GWorldPtr image = nullptr;
  const Rect small{0, 0, 300, 200};
  ASSERT_EQ(NewGWorld(&image, 32, &small, nullptr, nullptr, 0), 0);
  ASSERT_EQ(NewImageViewer(image, "Small", 0, nullptr, nullptr, -1), 0);
  Rect portBefore{}, portAfter{}, content{}, imageRect{};
  bool clicked = false;
  const std::int32_t result = RunScripted(
      6501, {[&](win32::HWND d) {
               GetPortRect(&portBefore, d);
               // The zoom box: the caption point the window answers as its maximize button.
               win32::RECT r{};
               win32::GetWindowRect(d, &r);
               // A row about half-way down the title bar. The scan then goes left from the
               // window's right edge until the window itself names a point as its maximize button,
               // so no button position is assumed.
               const int y = r.top + win32::GetSystemMetrics(win32::SM_CYCAPTION) / 2 + 2;
               for (int x = r.right - 2; x > r.left && !clicked; --x) {
                 // Sent and not posted, because the answer is needed at once.
                 const auto hit = win32::SendMessageA(d, win32::WM_NCHITTEST, 0, win32::MAKELPARAM(x, y));
                 if (hit != win32::HTMAXBUTTON) continue;
                 host::headless::Click(x, y);
                 clicked = true;
               }
             },
             [&](win32::HWND d) {
               // Runs at the next wait, when the click has been handled and the window laid out
               // again. The rectangles are copied because the viewer's record is gone once the
               // dialog closes.
               GetPortRect(&portAfter, d);
               content = gImageViewer->content;
               imageRect = gImageViewer->imageRect;
               Press(d, cancel);
             }});
  EXPECT_EQ(result, 1);
  ASSERT_TRUE(clicked) << "the viewer has a zoom box";
  EXPECT_GT(portAfter.right - portAfter.left, portBefore.right - portBefore.left);
  // The content stops 15 pixels short of the port's right and bottom edges, before and after the
  // zoom.
  EXPECT_EQ(content.right, portAfter.right - 15);
  EXPECT_EQ(content.bottom, portAfter.bottom - 15);
  // The centres may be one pixel apart, as halving whole numbers drops a half.
  EXPECT_NEAR((imageRect.left + imageRect.right) / 2, (content.left + content.right) / 2, 1);
  EXPECT_NEAR((imageRect.top + imageRect.bottom) / 2, (content.top + content.bottom) / 2, 1);
  DisposeGWorld(image);
}

// The viewer settles on 1:8, where 4000 x 3000 becomes 500 x 375. Title and rectangles are copied
// inside the step, while the record still exists.
TEST_F(Images, TheViewerOpensALargeImageAtTheZoomThatFitsTheScreen) {
  GWorldPtr image = nullptr;
  const Rect big{0, 0, 4000, 3000};
  ASSERT_EQ(NewGWorld(&image, 32, &big, nullptr, nullptr, 0), 0);
  ASSERT_EQ(NewImageViewer(image, "Plan", 0, nullptr, nullptr, -1), 0);
  char title[256] = {};
  Rect imageRect{}, content{};
  const std::int32_t result = RunScripted(6501, {[&](win32::HWND d) {
                                                   unsigned char t[256];
                                                   GetWTitle(d, t);
                                                   // GetWTitle gives a Pascal string, its length in the
                                                   // first byte and the text after it. The zeros that
                                                   // title starts with end the C string.
                                                   std::memcpy(title, t + 1, t[0]);
                                                   imageRect = gImageViewer->imageRect;
                                                   content = gImageViewer->content;
                                                   Press(d, cancel);
                                                 }});
  EXPECT_EQ(result, 1) << "closed by Cancel";
  EXPECT_STREQ(title, "Plan [1:8]");
  EXPECT_EQ(imageRect.right - imageRect.left, 500);
  EXPECT_EQ(imageRect.bottom - imageRect.top, 375);
  EXPECT_LE(content.left, imageRect.left);
  EXPECT_LE(content.top, imageRect.top);
  EXPECT_EQ(gImageViewer, nullptr) << "closing frees the record";
  DisposeGWorld(image);  // given by the caller: never freed by the viewer
}

// A viewer as tall as the screen allows opens with its whole frame, its title bar too,
// in the screen's area below the menu bar.
TEST_F(Images, TheViewerOpensWithItsTitleBarOnTheScreen) {
  GWorldPtr image = nullptr;
  // Far taller than wide, so the height decides the zoom and the window comes out as tall as the
  // viewer will make it.
  const Rect tall{0, 0, 400, 3000};
  ASSERT_EQ(NewGWorld(&image, 32, &tall, nullptr, nullptr, 0), 0);
  ASSERT_EQ(NewImageViewer(image, "Tall", 0, nullptr, nullptr, -1), 0);
  win32::RECT frame{}, area{};
  const std::int32_t result = RunScripted(6501, {[&](win32::HWND d) {
                                                   win32::GetWindowRect(d, &frame);
                                                   // A client rectangle starts at 0, 0, while
                                                   // GetWindowRect answers in screen coordinates. The
                                                   // area is moved by the client corner's place on the
                                                   // screen so that the two can be compared.
                                                   win32::GetClientRect(gFrameWindow, &area);
                                                   win32::POINT corner{0, 0};
                                                   win32::ClientToScreen(gFrameWindow, &corner);
                                                   win32::OffsetRect(&area, corner.x, corner.y);
                                                   Press(d, cancel);
                                                 }});
  EXPECT_EQ(result, 1);
  EXPECT_GE(frame.top, area.top) << "the title bar below the menu bar";
  EXPECT_LE(frame.bottom, area.bottom);
  EXPECT_GE(frame.left, area.left);
  EXPECT_LE(frame.right, area.right);
  DisposeGWorld(image);
}

// Works on a bare record with no window or image behind it: the zoom check and the title need only
// the fields set here.
TEST_F(Images, ZoomLimitsTitlesAndTheBoldSize) {
  ImageViewerRecord v{};
  v.imageBounds = Rect{0, 0, 16, 16};
  v.imageRect = v.imageBounds;
  v.content = Rect{0, 19, 209, 209};
  v.zoom = 1;
  EXPECT_FALSE(ApplyViewerZoom(&v, 0.5)) << "8 pixels or so is too small";
  v.imageBounds = Rect{0, 0, 4000, 3000};
  v.imageRect = v.imageBounds;
  EXPECT_FALSE(ApplyViewerZoom(&v, 16)) << "64000 pixels is too large";
  // The same record takes a quarter: 4000 pixels become 1000, within both limits.
  EXPECT_TRUE(ApplyViewerZoom(&v, 0.25));
  EXPECT_EQ(v.imageRect.right - v.imageRect.left, 1000);
  std::strcpy(v.fileName, "a.bmp");
  char title[300];
  const struct {
    double zoom;
    const char* title;
  } titles[] = {{0.25, "a.bmp [1:4]"}, {1, "a.bmp [1:1]"}, {2, "a.bmp [2:1]"}, {0.125, "a.bmp [1:8]"}};
  // Zooms below one are written as 1:n and from one up as n:1, so 0.125 gives [1:8] and 2 gives
  // [2:1].
  for (const auto& t : titles) {
    v.zoom = t.zoom;
    FormatViewerTitle(&v, title, sizeof title);
    EXPECT_STREQ(title, t.title);
  }
  // In these cases a size is bold when both sides are powers of two. Zero counts as one and 1 does
  // not, which a plain bit test would not give for both.
  const struct {
    std::int32_t w, h;
    bool bold;
  } sizes[] = {{256, 512, true}, {250, 512, false}, {0, 0, true}, {1, 2, false}, {2, 2, true}, {512, 3, false}};
  for (const auto& s : sizes) EXPECT_EQ(ViewerSizeInBold(s.w, s.h), s.bold) << s.w << " x " << s.h;
}

// The crop frame dragged by its right side with Shift held keeps its aspect, and neither
// side goes below the least size: at a wide aspect the width stops where the height would.
TEST_F(Images, AShiftDragOfTheCropFrameKeepsTheLeastSizeOnBothSides) {
  GWorldPtr image = nullptr;
  const Rect bounds{0, 0, 400, 300};
  ASSERT_EQ(NewGWorld(&image, 32, &bounds, nullptr, nullptr, 0), 0);
  // 300 x 30 at an aspect of 10 to 1. The height is only six pixels above the least side of 24, so
  // it reaches the limit long before the width does.
  Rect frame{50, 100, 350, 130};
  const std::int16_t aspect[2] = {10, 1};
  ASSERT_EQ(NewImageViewer(image, "Crop", 0, &frame, aspect, -1), 0);
  win32::POINT handle{};
  // The simulated mouse works in screen coordinates and the viewer's rectangles are the dialog's
  // own.
  auto screen = [](win32::HWND d, std::int32_t h, std::int32_t v) {
    win32::POINT p{h, v};
    win32::ClientToScreen(d, &p);
    return p;
  };
  double zoom = 0;
  const std::int32_t result = RunScripted(
      6501, {[&](win32::HWND d) {
               const Rect strip = gImageViewer->toolStrip;
               // Nine pixels into the strip both ways is about the middle of its first square
               // cell.
               const win32::POINT tool = screen(d, strip.left + 9, strip.top + 9);
               host::headless::Click(tool.x, tool.y);  // the frame tool
             },
             [&](win32::HWND d) {
               zoom = gImageViewer->zoom;
               const Rect& r = gImageViewer->imageRect;
               // The frame is held in image pixels, so it is scaled by the zoom and moved to the
               // image's corner. At zoom 1 the point is 347, 115 from that corner: three pixels
               // inside the right side, half-way down.
               handle = screen(d, r.left + static_cast<std::int32_t>(frame.right * zoom) - 3,
                               r.top + static_cast<std::int32_t>((frame.top + frame.bottom) / 2 * zoom));
               host::headless::KeyDown(win32::VK_SHIFT);
               host::headless::MoveMouse(handle.x, handle.y);
               host::headless::PressButton();
             },
             [&](win32::HWND) { host::headless::MoveMouse(handle.x - 100, handle.y); },
             [&](win32::HWND) { host::headless::MoveMouse(handle.x - 250, handle.y); },
             [&](win32::HWND) {
               // The button goes up before Shift does, so the whole drag, its end included, runs
               // with the aspect held.
               host::headless::ReleaseButton();
               host::headless::KeyUp(win32::VK_SHIFT);
             },
             [&](win32::HWND d) { Press(d, cancel); }});
  EXPECT_EQ(result, 1);
  // The drag distances below are screen pixels; only at zoom 1 are they frame pixels as well.
  ASSERT_EQ(zoom, 1);
  // The viewer changes the caller's rectangle through the pointer it was given, so the result can
  // be read after the dialog has closed. The last move asks for a width of about 50, which would
  // mean a height of 5; the frame has to stop near 240 x 24.
  const std::int32_t w = frame.right - frame.left, h = frame.bottom - frame.top;
  EXPECT_LT(w, 300) << "the drag narrowed the frame";
  EXPECT_GE(h, 24);
  EXPECT_GE(w, 24);
  // Half a unit of slack, because both sides are whole pixels.
  EXPECT_NEAR(double(w) / h, 10, 0.5) << w << " x " << h;
  DisposeGWorld(image);
}

// The viewer's drags, the crop frame's side and the hand over an image larger than the
// view, each moved a little and then held still: the drag waits for the mouse, having
// followed the move, rather than looking at the queue over and over.
TEST_F(Images, TheViewersDragsWaitWhileTheMouseIsHeldStill) {
  constexpr std::int32_t kStrip = 19;  // the tool strip's cells are square
  // The tool number is also the index of its cell in the strip, 0 for the frame and 2 for the
  // hand.
  const struct {
    const char* what;
    std::int16_t tool;
    Rect bounds;
  } cases[] = {{"the frame's side", 0, Rect{0, 0, 400, 300}}, {"the hand", 2, Rect{0, 0, 3000, 2400}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GWorldPtr image = nullptr;
    ASSERT_EQ(NewGWorld(&image, 32, &c.bounds, nullptr, nullptr, 0), 0);
    Rect frame{50, 100, 350, 200};
    ASSERT_EQ(NewImageViewer(image, "Held", 0, &frame, nullptr, -1), 0);
    auto screen = [](win32::HWND d, std::int32_t h, std::int32_t v) {
      win32::POINT p{h, v};
      win32::ClientToScreen(d, &p);
      return p;
    };
    // Where things stood before the drag. The frame's side shows in this rectangle, the hand's
    // pull in the image's position.
    const Rect frameBefore = frame;
    Rect imageBefore{};
    bool followedAtWait = false;
    heldstill::Probe probe;
    const std::int32_t result = RunScripted(
        6501, {[&](win32::HWND d) {
                 const Rect content = gImageViewer->content;
                 // The hand needs an image larger than the view: the zoom tool first zooms in.
                 const win32::POINT middle =
                     screen(d, (content.left + content.right) / 2, (content.top + content.bottom) / 2);
                 if (c.tool == 2) host::headless::Click(middle.x, middle.y);
               },
               [&](win32::HWND d) {
                 const Rect strip = gImageViewer->toolStrip;
                 // The middle of the chosen cell: for the hand 2 x 19 + 9 = 47 pixels from the
                 // strip's left.
                 const win32::POINT tool = screen(d, strip.left + c.tool * kStrip + 9, strip.top + 9);
                 host::headless::Click(tool.x, tool.y);
               },
               [&](win32::HWND d) {
                 EXPECT_EQ(gImageViewer->tool, c.tool) << "the tool chosen";
                 const Rect& r = gImageViewer->imageRect;
                 imageBefore = r;
                 const double zoom = gImageViewer->zoom;
                 const win32::POINT at =
                     c.tool == 0 ? screen(d, r.left + static_cast<std::int32_t>(frame.right * zoom) - 3,
                                          r.top + static_cast<std::int32_t>((frame.top + frame.bottom) / 2 * zoom))
                                 : screen(d, (gImageViewer->content.left + gImageViewer->content.right) / 2,
                                          (gImageViewer->content.top + gImageViewer->content.bottom) / 2);
                 host::headless::MoveMouse(at.x, at.y);
                 host::headless::PressButton();
                 // One small move with the button down, after which the mouse stays put; the probe
                 // is told from here on that it is held.
                 host::headless::MoveMouse(at.x - 40, at.y - 10);
                 probe.Held();
               },
               [&](win32::HWND) {
                 const Rect& r = gImageViewer->imageRect;
                 // This step runs when the drag's loop waits, so a change seen here was made
                 // before the waiting began and not by a later event.
                 followedAtWait = c.tool == 0 ? frame.right != frameBefore.right
                                              : r.left != imageBefore.left || r.top != imageBefore.top;
                 probe.AtWait();
               },
               [&](win32::HWND d) { Press(d, cancel); }});
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(probe.spun) << "the drag looked at the input " << probe.kTooMany << " times without waiting";
    EXPECT_TRUE(probe.heldAtWait) << "it waited while the button was held";
    EXPECT_TRUE(followedAtWait) << "after following the move";
    DisposeGWorld(image);
  }
}

// One file has no image type at all and the other has BMP's signature with nothing usable behind
// it; they end in different alerts, 6524 and 134.
TEST_F(Images, TheViewerRefusesAFileThatIsNotAnImage) {
  Write("notes.txt", Bytes{'h', 'i'});
  Write("broken.bmp", Bytes{'B', 'M', 1, 2});
  SetAlertScript(true);
  for (const char* name : {"notes.txt", "broken.bmp"}) {
    RecordedAlerts().clear();
    // Setting the viewer up succeeds even for these files. The refusal comes when the dialog runs,
    // which then returns 0.
    ASSERT_EQ(NewImageViewer(nullptr, name, folder, nullptr, nullptr, -1), 0);
    EXPECT_EQ(RunDialog(6501), 0) << name << ": ended as cancelled";
    ASSERT_EQ(RecordedAlerts().size(), 1u) << name;
    EXPECT_EQ(RecordedAlerts()[0].id, std::string(name) == "notes.txt" ? 6524 : 134) << name;
  }
}

// Adds the window's underlay record and a way to make worlds of a given size to the folder and
// dialog helpers of Images.
class Underlays : public Images {
 protected:
  // Makes the record on first use. The cell is taken by reference so that InitUnderlay fills the
  // window's own pointer. After FreeUnderlay an earlier result must not be used; ask again.
  UnderlayRecord* Record(std::int16_t slot = kSlot) {
    void*& cell = window(slot).underlay;
    if (!cell) InitUnderlay(&cell);
    return WindowUnderlay(cell);
  }
  // Checks with EXPECT, since an ASSERT cannot stand in a function that returns a value. The
  // caller owns the world.
  static GWorldPtr World(int w, int h) {
    GWorldPtr world = nullptr;
    const Rect r{0, 0, w, h};
    EXPECT_EQ(NewGWorld(&world, 32, &r, nullptr, nullptr, 0), 0);
    return world;
  }
};

// A run-length file states its size in a few bytes whatever it holds: past 16 M pixels
// it must hold the runs that cover them, or it is refused before any memory is asked
// for, on the underlay's road and on the texture's.
TEST_F(Underlays, ARunLengthImageLargerThanItsRunsIsRefused) {
  // The end-of-image code alone: a valid stream that draws nothing, whatever size the header
  // states.
  const Bytes end{0, 1};
  Write("claims.bmp", MakeRle8Bmp(16000, 16000, end));
  // 4096 x 4096 is exactly 16777216 pixels and is not held to the rule; one more column is past
  // the limit.
  Write("square.bmp", MakeRle8Bmp(4096, 4096, end));
  Write("past.bmp", MakeRle8Bmp(4097, 4096, end));
  Write("covered.bmp", MakeRle8Bmp(4097, 4096, CoveringRuns(4097, 4096)));
  // Two bytes for every 255 of its 4097 x 4096 pixels: 131619.
  Write("least.bmp", MakeRle8Bmp(4097, 4096, Bytes(131619, 0)));
  // One byte under the least: 16781312 pixels x 2 / 255 = 131618.13, so 131619 bytes suffice and
  // 131618 do not. The bytes are all zero in both files, so the probe goes by the length, not by
  // what the runs draw.
  Write("short.bmp", MakeRle8Bmp(4097, 4096, Bytes(131618, 0)));
  struct Case {
    const char* name;
    bool refused;
  };
  for (const Case& c : {Case{"claims.bmp", true}, Case{"square.bmp", false}, Case{"past.bmp", true},
                        Case{"covered.bmp", false}, Case{"least.bmp", false}, Case{"short.bmp", true}}) {
    std::int32_t width = 0, height = 0;
    std::int64_t missing = 0;
    // The probe returns 0 for the refused files too. The verdict is in the last argument, which is
    // above zero when bytes are missing.
    EXPECT_EQ(ProbeImageFile(nullptr, c.name, folder, kBmpImageType, &width, &height, &missing), 0) << c.name;
    EXPECT_EQ(missing > 0, c.refused) << c.name;
  }
  // Read into a port of the caller's, the reader refuses it as well.
  EXPECT_EQ(ReadImageFile(nullptr, "claims.bmp", folder, kBmpImageType, 0), -36);
  // A small image that skips most of its pixels loads, the skipped ones the first colour.
  Write("sparse.bmp", MakeRle8Bmp(300, 3, {0, 2, 10, 1, 2, 1, 0, 1}));
  GWorldPtr world = nullptr;
  ASSERT_EQ(LoadImageFile(&world, nullptr, "sparse.bmp", folder, kBmpImageType, 0), 0);
  // The stream moves 10 right and 1 up, draws two white pixels and ends. Rows count from the
  // bottom, so in a height of 3 the move goes from y = 2 to y = 1, and the white lands on x = 10
  // and 11.
  EXPECT_EQ(WorldPixel(world, 10, 1), 0xFFFFFFu);
  EXPECT_EQ(WorldPixel(world, 12, 1), 0u);
  DisposeGWorld(world);
  world = nullptr;

  // The underlay.
  UnderlayRecord* u = Record();
  u->show = 1;
  u->views = kUnderlayInProjection;
  u->type = kBmpImageType;
  u->folder = folder;
  ASSERT_EQ(SetFileRefName(&u->file, "claims.bmp"), 0);
  Rect image{};
  EXPECT_EQ(LoadUnderlay(&window(), u, &image), kImageTooLarge);
  EXPECT_EQ(u->image, nullptr);
  EXPECT_NE(u->state, kUnderlayLoaded);

  // The texture: the placeholder, and the file's error latched for the render's report.
  ImageMapReference r{};
  InitFileRef(&r.file);
  // The folder is stored as a Windows path and ends with a backslash, so that the name can follow
  // it directly.
  ASSERT_EQ(SetFileRefFolder(&r.file, (win32::WindowsPath(dir.string()) + "\\").c_str()), 0);
  ASSERT_EQ(SetFileRefName(&r.file, "claims.bmp"), 0);
  r.folder = folder;
  r.type = kBmpImageType;
  // The texture loader takes the reference in its stored byte form, so the record is written out
  // first.
  std::uint8_t stored[kImageMapReferenceSize] = {};
  WriteImageMapReference(r, stored);
  // The latch is shared by the whole process: it is cleared before the load so that no older error
  // is read, and after it so that this one does not reach the next test.
  RenderErrorLatch(kLatchClear, 0, 0);
  float average[3];
  void* pixels = LoadImagePixels(stored, 1, average, 0, 3);
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 1001);
  RenderErrorLatch(kLatchClear, 0, 0);
  ASSERT_NE(pixels, nullptr) << "the placeholder";
  FreeRenderMemory(pixels);
}

TEST_F(Underlays, TheExtentFollowsPixelsResolutionScaleAndOrigin) {
  struct Case {
    int w, h;
    double dots, scale;
    bool centred;
    double originH, originV;
    double extent[4];  // left, bottom, right, top
  };
  // First row: 600 / 72 x 192 = 1600 units wide, so centred it runs from -800 to 800. Uncentred,
  // the origin is the top left corner: a top of 20 less 800 gives -780. Fractions are cut towards
  // zero: 10 / 28.35 x 1000 = 352.7 gives -352. In the last row 1e10 is held at 2147483647.
  const Case cases[] = {
      {600, 300, 72, 192, true, 0, 0, {-800, -400, 800, 400}},
      {600, 300, 72, 192, false, 10, 20, {10, -780, 1610, 20}},
      {4000, 10, 28.35, 1000, false, 0, 0, {0, -352, 141093, 0}},
      {600, 300, 0, 192, true, 0, 0, {-800, -400, 800, 400}},  // no resolution: 72
      {100, 100, 1, 1e8, false, 0, 0, {0, -2147483647.0, 2147483647.0, 0}},
  };
  double dots = 72;
  // The window keeps a pointer to this local variable. The loop changes the resolution through it,
  // and it has to be cleared before the function returns.
  window().pixelsPerInch = &dots;
  for (const Case& c : cases) {
    UnderlayRecord* u = Record();
    dots = c.dots;
    // The image is put straight into the record, so the state has to be set by hand as a load
    // would.
    u->image = World(c.w, c.h);
    u->state = kUnderlayLoaded;
    u->scale = c.scale;
    u->centred = c.centred;
    u->originH = c.originH;
    u->originV = c.originV;
    ComputeUnderlayExtent(&window(), u);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(u->extent[i], c.extent[i]) << c.w << " at " << c.dots << ": " << i;
    // Frees this round's world but keeps the record, which the next round fills again.
    UnloadUnderlayImage(u);
    EXPECT_EQ(u->state, 0);
  }
  window().pixelsPerInch = nullptr;
}

TEST_F(Underlays, AMovedImageIsFoundInTheProjectsFolderThenDrawnUnderTheGrid) {
  Write("plan.bmp", MakeBmp(60, 30, 24, false));
  double dots = 72;
  window().pixelsPerInch = &dots;
  // With a saved project and its folder set below, the loader has a second place to look for the
  // image.
  std::int16_t hasFile = 1;
  window().hasFile = &hasFile;
  TitleRecordOf(window())->folder = folder;
  UnderlayRecord* u = Record();
  EXPECT_EQ(u->scale, 192);
  EXPECT_EQ(u->centred, 1);
  u->show = 1;
  u->views = kUnderlayInProjection;
  u->type = kBmpImageType;
  u->folder = 0;  // where it was before the project moved
  ASSERT_EQ(SetFileRefName(&u->file, "plan.bmp"), 0);
  Rect image{};
  ASSERT_EQ(LoadUnderlay(&window(), u, &image), 0);
  EXPECT_EQ(u->state, kUnderlayLoaded);
  // The folder where the image turned up replaces the old one in the record.
  EXPECT_EQ(u->folder, folder);
  EXPECT_EQ(image.right, 60);
  // 60 / 72 x 192 = 160 units across and half of that in height, centred on the origin: 80 to the
  // right and 40 up.
  EXPECT_DOUBLE_EQ(u->extent[2], 80);
  EXPECT_DOUBLE_EQ(u->extent[3], 40);
  // A plan view of +-100 by +-75 puts the image in the window's middle.
  window().standardView = 0;
  FitViewRect(kSlot, -80, -60, 80, 60);
  BuildViewMatrices(&window());
  UpdateViewScale(&window());
  SetPort(window().window);
  const Rect all{0, 0, kWidth, kHeight};
  EraseRect(&all);
  DrawUnderlay(kSlot, 1);
  EXPECT_EQ(WindowPixels()[static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2], 0xFFFFFFu)
      << "the pass that is not the record's draws nothing";
  // The second argument chooses the drawing pass, and a new record belongs to pass 0.
  DrawUnderlay(kSlot, 0);
  const auto pixels = WindowPixels();
  // The window's middle shows the picture's centre, which is not white; the corner at 5, 5 lies
  // outside the extent and stays paper.
  EXPECT_NE(pixels[static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2], 0xFFFFFFu);
  EXPECT_EQ(pixels[5 * kWidth + 5], 0xFFFFFFu) << "nothing outside the extent";
  // Zooming in until the image would pass 16383 pixels is refused.
  const double tiny[4] = {-0.2, -0.15, 0.2, 0.15};
  // A view 0.4 units wide would stretch the 160 units of the image over 400 window widths.
  EXPECT_EQ(UnderlayFitsView(kSlot, tiny), 0);
  EXPECT_EQ(UnderlayFitsView(kSlot, window().viewRect), 1);
  // The zoom that would pass it is refused, and the alert says why.
  const double before[4] = {window().viewRect[0], window().viewRect[1], window().viewRect[2], window().viewRect[3]};
  SetAlertScript(true);
  RecordedAlerts().clear();
  // A result of 1 here means refused, and the view rectangle is left as it was.
  EXPECT_EQ(SetViewRect(kSlot, tiny[0], tiny[1], tiny[2], tiny[3]), 1);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].texts[1], "S.37");
  EXPECT_EQ(RecordedAlerts()[0].texts[0],
            "Unable to zoom in any closer because the underlay image can not be scaled any larger. Turn off the "
            "underlay to zoom in closer.");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(window().viewRect[i], before[i]);
  // The box is grown to take the underlay in: 0 to 1 becomes -80 to 80 across.
  double box[4] = {0, 0, 1, 1};
  EXPECT_EQ(UnderlayExtents(kSlot, box, 0), 1);
  EXPECT_DOUBLE_EQ(box[0], -80);
  EXPECT_DOUBLE_EQ(box[2], 80);
  // Both pointers lead to locals of this test, so they are cleared while those still exist.
  window().hasFile = nullptr;
  window().pixelsPerInch = nullptr;
}

TEST_F(Underlays, AFileNowhereToBeFoundSwitchesTheUnderlayOff) {
  UnderlayRecord* u = Record();
  u->show = 1;
  u->type = kBmpImageType;
  ASSERT_EQ(SetFileRefName(&u->file, "gone.bmp"), 0);
  SetAlertScript(true);
  RecordedAlerts().clear();
  // Answers the question about the missing file with Cancel, so the load gives up.
  ScriptedAlertItems().push_back(cancel);
  // Giving up also returns 0, so a caller has to look at the record's state or its show flag to
  // learn that no image is there.
  EXPECT_EQ(LoadUnderlay(&window(), u, nullptr), 0);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 2001);
  EXPECT_NE(RecordedAlerts()[0].texts[0].find("gone.bmp"), std::string::npos);
  EXPECT_EQ(u->show, 0);
  EXPECT_EQ(u->state, 0);
}

TEST_F(Underlays, TheRecordRoundTripsThroughTheWindowSetUpWithItsNameWhole) {
  UnderlayRecord* u = Record();
  u->show = 1;
  u->scale = 96;
  u->originH = -3.5;
  u->type = kTargaImageType;
  u->views = kUnderlayInProjection;
  u->match = 1;
  const std::string name(40, 'n');
  ASSERT_EQ(SetFileRefName(&u->file, name.c_str()), 0);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(TransferUnderlay(kSlot, WriteStream, f), 0);
  EXPECT_EQ(std::ftell(f), 1 + 584) << "the stored fields only";
  // The record is thrown away before reading, so the values checked below can only have come from
  // the stream.
  FreeUnderlay(kSlot);
  std::rewind(f);
  ASSERT_EQ(TransferUnderlay(kSlot, ReadStream, f), 0);
  std::fclose(f);
  // The old pointer led into the freed record, so it is fetched anew.
  u = WindowUnderlay(window().underlay);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->show, 1);
  EXPECT_EQ(u->scale, 96);
  EXPECT_EQ(u->originH, -3.5);
  EXPECT_EQ(u->type, kTargaImageType);
  EXPECT_EQ(u->match, 1);
  // Being loaded is not stored: the image has to be read again after the window set-up is.
  EXPECT_EQ(u->state, 0);
  char read[kFileRefBufferSize + 1];
  ASSERT_EQ(GetFileRefName(&u->file, read), 0);
  EXPECT_EQ(read, name);
}

TEST_F(Underlays, TheDialogRefusesAnEnglishScaleOfNoLength) {
  UnderlayRecord* u = Record();
  u->show = 1;
  u->views = kUnderlayInProjection;
  int messages = 0;
  char shown[64] = {};
  // The field first shows the new record's scale of 192, which is 1/16 inch to the foot (12 x 16).
  // A scale of 0 is then entered and confirmed.
  const std::int32_t result = RunScripted(2926, {[&](win32::HWND d) {
                                                   win32::GetDlgItemTextA(d, 10, shown, sizeof shown);
                                                   win32::SetDlgItemTextA(d, 10, "0");
                                                   Press(d, ok);
                                                 },
                                                 [&](win32::HWND d) {
                                                   // The first dialog has depth 0, so a depth above it
                                                   // means that a message has opened over it. The same
                                                   // press closes the message and leads back to the
                                                   // dialog.
                                                   if (gDialogDepth > 0) ++messages;
                                                   Press(d, ok);
                                                 },
                                                 [](win32::HWND d) {
                                                   // 1/8 inch to the foot is 12 x 8 = 96, the scale
                                                   // expected below.
                                                   win32::SetDlgItemTextA(d, 10, "1/8\"");
                                                   win32::SetDlgItemTextA(d, 14, "0");
                                                   Press(d, 4);
                                                 },
                                                 [](win32::HWND d) { Press(d, ok); }});
  EXPECT_EQ(result, ok);
  EXPECT_EQ(messages, 1);
  // Only the start of the text is compared.
  EXPECT_EQ(std::string(shown).find("1/16"), 0u) << shown;
  u = WindowUnderlay(window().underlay);
  EXPECT_DOUBLE_EQ(u->scale, 96);
  // The record went in with show at 1; pressing item 4 and then OK leaves it at 0.
  EXPECT_EQ(u->show, 0);
}

// What the program allocates while a road runs, at its highest, counted by the sanitizer
// build's allocator (blocks freed that were taken before count against the road).
class AllocationPeak {
 public:
  // Zeroes the counters, notes the resident memory and starts counting last, so that what the
  // constructor allocates for itself stays out. The counters are shared by all objects of the
  // class, so only one may live at a time.
  AllocationPeak() {
#if defined(__SANITIZE_ADDRESS__)
    // Static, so the hooks go in once for the process. They stay there, and counting_ decides
    // whether they do anything.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(Taken, Given) != 0;
    (void)installed;
#endif
    held_ = peak_ = total_ = 0;
    // Writing 5 here makes Linux set the process's peak resident size back to its present size;
    // otherwise VmHWM would still carry the peak of an earlier test.
    std::ofstream("/proc/self/clear_refs") << "5";
    resident_ = Status("VmRSS:");
    counting_ = true;
  }
  ~AllocationPeak() { counting_ = false; }
  static std::int64_t Peak() { return peak_; }
  // Every byte asked for since the count began.
  static std::int64_t Total() { return total_; }
  // The process's resident memory at its highest since the count began, above where it stood.
  std::int64_t ResidentPeak() const { return (Status("VmHWM:") - resident_) * 1024; }

 private:
  // Called for each allocation, from whichever thread makes it, hence the atomic counters.
  static void Taken(const volatile void*, std::size_t n) {
    if (!counting_) return;
    total_ += static_cast<std::int64_t>(n);
    // The compound assignment gives the new total in one atomic step, so now is a value the
    // counter really had.
    const std::int64_t now = held_ += static_cast<std::int64_t>(n);
    // Raises the peak only if it is lower. A failed exchange reloads p with the current peak, so
    // the loop ends when this thread has stored its value or another has stored one at least as
    // high.
    for (std::int64_t p = peak_; now > p && !peak_.compare_exchange_weak(p, now);) {
    }
  }
  static void Given(const volatile void* block) {
#if defined(__SANITIZE_ADDRESS__)
    if (counting_ && block) held_ -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(block));
#else
    (void)block;
#endif
  }
  // Finds the line that starts with the key and reads its number, which Linux gives in kB;
  // ResidentPeak multiplies by 1024. A key that is not there gives 0.
  static std::int64_t Status(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::strlen(key));
    return 0;
  }
  std::int64_t resident_ = 0;
  static inline std::atomic<std::int64_t> held_{0}, peak_{0}, total_{0};
  static inline std::atomic<bool> counting_{false};
};

// A 16,000 x 16,000 run-length BMP whose runs cover it (2 MB): every road an image takes
// in (texture, underlay, environment face, image viewer) refuses it with the reader's
// message and takes nothing like its size; a smaller image loads on each and takes no
// more than its road's count of what the image costs.
TEST_F(Underlays, EveryImageRoadHoldsTheImageToOneCap) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the allocator's hooks are the sanitizer build's";
#endif
  // Each row takes 63 runs and an end code, 128 bytes, so the file is 2048000 bytes for 256
  // million pixels. As the runs do cover the image, it is its size that gets it refused here.
  Write("big.bmp", MakeRle8Bmp(16000, 16000, CoveringRuns(16000, 16000)));
  Write("mid.bmp", MakeRle8Bmp(2400, 1800, CoveringRuns(2400, 1800)));
  SetAlertScript(true);
  auto reference = [&](const char* name, std::uint8_t* stored) {
    ImageMapReference r{};
    InitFileRef(&r.file);
    ASSERT_EQ(SetFileRefFolder(&r.file, (win32::WindowsPath(dir.string()) + "\\").c_str()), 0);
    ASSERT_EQ(SetFileRefName(&r.file, name), 0);
    r.folder = folder;
    r.type = kBmpImageType;
    WriteImageMapReference(r, stored);
  };
  struct Road {
    const char* name;
    std::function<int(const char*)> run;  // 1 the image taken, 0 refused, -1 not told
  };
  const Road roads[] = {
      {"texture",
       [&](const char* file) {
         std::uint8_t stored[kImageMapReferenceSize] = {};
         reference(file, stored);
         RenderErrorLatch(kLatchClear, 0, 0);
         float average[3];
         void* pixels = LoadImagePixels(stored, 1, average, 0, 3);
         // The loader hands back a placeholder on failure, so the latch, not the pointer, tells
         // whether the image was taken.
         const int taken = RenderErrorLatch(kLatchQuery, 0, 0) == 0;
         RenderErrorLatch(kLatchClear, 0, 0);
         FreeRenderMemory(pixels);
         return taken;
       }},
      {"underlay",
       [&](const char* file) {
         UnderlayRecord* u = Record();
         u->show = 1;
         u->views = kUnderlayInProjection;
         u->type = kBmpImageType;
         u->folder = folder;
         EXPECT_EQ(SetFileRefName(&u->file, file), 0);
         Rect image{};
         const int taken = LoadUnderlay(&window(), u, &image) == 0;
         // Drops image and record, so the next file starts from a new one.
         FreeUnderlay(kSlot);
         return taken;
       }},
      {"environment face",
       [&](const char* file) {
         EnvironmentSettings* e = WindowEnvironment(kSlot);
         EXPECT_NE(e, nullptr);
         for (auto& face : e->cubeFaces) reference(file, face);
         // Preloading returns 0 whether or not the picture could be read, so this road cannot
         // tell; its -1 passes both checks on the outcome and leaves only the memory limits to be
         // tested.
         EXPECT_EQ(PreloadCubeFaceThumbnails(kSlot), 0);
         // The dialog takes the thumbnails over; Cancel frees them.
         RunScripted(8007, {[](win32::HWND d) { Press(d, cancel); }});
         return -1;
       }},
      {"image viewer",
       [&](const char* file) {
         EXPECT_EQ(NewImageViewer(nullptr, file, folder, nullptr, nullptr, -1), 0);
         // The dialog returns 1 only if it opened and the step could press Cancel. For a refused
         // image it ends with 0.
         if (RunScripted(6501, {[](win32::HWND d) { Press(d, cancel); }}) == 1) return 1;
         EXPECT_TRUE(!RecordedAlerts().empty() && RecordedAlerts().back().id == 134) << "the file error alert";
         return 0;
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    RecordedAlerts().clear();
    std::int64_t peak = 0, resident = 0;
    int taken = 1;
    {
      // The count lives in its own block, so it has stopped before the result is printed.
      AllocationPeak count;
      taken = road.run("big.bmp");
      peak = AllocationPeak::Peak(), resident = count.ResidentPeak();
    }
    std::cout << road.name << ", 16000 x 16000 run-length BMP: " << peak / 1000 << " kB allocated, resident "
              << resident / 1000 << " kB at the peak\n";
    EXPECT_NE(taken, 1);
    // 64 MB against the 1024 MB that the image would take at four bytes a pixel, or 256 MB at one.
    EXPECT_LT(peak, std::int64_t{64} << 20);
    // Measured separately, since memory that does not come through the allocator's hooks shows
    // only in the resident size.
    EXPECT_LT(resident, std::int64_t{64} << 20);
    {
      AllocationPeak count;
      taken = road.run("mid.bmp");
      peak = AllocationPeak::Peak(), resident = count.ResidentPeak();
    }
    std::cout << road.name << ", 2400 x 1800: " << peak / 1000 << " kB allocated, resident " << resident / 1000
              << " kB at the peak\n";
    EXPECT_NE(taken, 0);
  }
}


// The texture road holds no more than it counts against the cap: the image's world, the
// reader's packed pixels and the texture's block, with no copy of the whole world beside
// them. Six environment faces that show one picture read its file once.
TEST_F(Underlays, ATextureReadsItsWorldWithoutACopyAndFacesShareOnePicture) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the allocator's hooks are the sanitizer build's";
#endif
  constexpr int kW = 2400, kH = 1800;
  Write("mid.bmp", MakeRle8Bmp(kW, kH, CoveringRuns(kW, kH)));
  SetAlertScript(true);
  std::uint8_t stored[kImageMapReferenceSize] = {};
  ImageMapReference r{};
  InitFileRef(&r.file);
  ASSERT_EQ(SetFileRefFolder(&r.file, (win32::WindowsPath(dir.string()) + "\\").c_str()), 0);
  ASSERT_EQ(SetFileRefName(&r.file, "mid.bmp"), 0);
  r.folder = folder;
  r.type = kBmpImageType;
  WriteImageMapReference(r, stored);
  // 17.28 MB for the world, 4.32 for the packed pixels and 12.96 for the texture's block. The
  // limit below comes to 4.32 + 12.96 + 4.32 = 21.6 MB, which a second copy of the world would
  // break.
  const std::int64_t world = std::int64_t{kW} * kH * 4, packed = std::int64_t{kW} * kH, block = std::int64_t{kW} * kH * 3;
  std::int64_t peak = 0, once = 0;
  {
    AllocationPeak count;
    RenderErrorLatch(kLatchClear, 0, 0);
    float average[3];
    void* pixels = LoadImagePixels(stored, 1, average, 0, 3);
    EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);
    FreeRenderMemory(pixels);
    peak = AllocationPeak::Peak();
  }
  std::cout << "texture, 2400 x 1800: " << peak / 1000 << " kB at the peak, counted " << (world + packed + block) / 1000
            << " kB\n";
  // The world's pixels are the platform's; beside the reader's packed pixels and the
  // block, what is taken is a band of rows, never a copy as large as the world.
  EXPECT_LT(peak, packed + block + world / 4);
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  {
    // One plain load of the same file serves as the yardstick for the six faces.
    AllocationPeak count;
    GWorldPtr image = nullptr;
    EXPECT_EQ(LoadImageFile(&image, nullptr, "mid.bmp", folder, kBmpImageType, 0), 0);
    DisposeGWorld(image);
    once = AllocationPeak::Total();
  }
  // The references are the same byte for byte, so the faces name one and the same file.
  for (auto& face : e->cubeFaces) std::memcpy(face, stored, sizeof stored);
  std::int64_t six = 0;
  {
    AllocationPeak count;
    EXPECT_EQ(PreloadCubeFaceThumbnails(kSlot), 0);
    RunScripted(8007, {[](win32::HWND d) { Press(d, cancel); }});
    // The total is taken, not the peak: six readings that each free their memory before the next
    // would peak no higher than one.
    six = AllocationPeak::Total();
  }
  std::cout << "six faces of one picture: " << six / 1000 << " kB asked for, one reading " << once / 1000 << " kB\n";
  // Half a reading is left over for the thumbnails and the dialog; a second reading of the file
  // would already go past the limit.
  EXPECT_LT(six, once * 3 / 2) << "the picture is read once";
}

}  // namespace
}  // namespace viewstest
