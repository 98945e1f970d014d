// An image map's file chosen the user's way (Surface Style Parameters, Options..., Load...,
// the file dialog) that the reader cannot take: the alert names the file. A BMP that
// ImageMagick wrote with its default options, chosen the same way as a texture and as a
// background image: it is taken, and its pixels are the texture's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/filerefs.h"
#include "testpaths.h"
#include "materials/styles.h"
#include "base/rendermemory.h"
#include "base/errorlatch.h"
#include "files/imagereference.h"
#include "base/filetypes.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "materials/textures.h"
#include "model/namedlists.h"
#include "model/shaderlayer.h"
#include "model/shadertable.h"
#include "model/windows.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "tests/render/dialog_window_fixture.h"
#include "shell/dialogtable.h"
#include "tests/model/fixture_helpers.h"
#include "tests/views/program_images.h"
#include "tests/render/style_records.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/dialogs.h"
#include "ui/dialogkit.h"

namespace {

// The dialog ids are what a script step waits for and what RunDialog opens, while kColourOptions
// and kLoad are item numbers within a dialog and go to ClickItem.
constexpr std::int32_t kStyleParameters = 8010;
constexpr std::int32_t kImageMapOptions = 8001;
constexpr std::int32_t kFileErrorAlertId = 134;
constexpr int kColourOptions = 16;
constexpr int kLoad = 7;

class ImageLoadRoad : public DialogWindowTest {
 protected:
  void SetUp() override {
    DialogWindowTest::SetUp();
    // A negative row index is taken to mean that no file types are registered yet. Once it is no
    // longer negative, later tests in the same process skip the call.
    if (gLastFileTypeRow < 0) RegisterFileTypes();
  }
  void TearDown() override {
    // The cache is emptied before the base class takes its state down, so a picture loaded by one
    // test is not still held when the next one starts.
    EmptyTextureCache();
    DialogWindowTest::TearDown();
  }
};

TEST_F(ImageLoadRoad, ADamagedFileChosenWithLoadIsNamed) {
  std::string folder;
  ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("imageload", &folder));
  // A 4 x 4 24-bit picture whose pixels end early: the header reads, the pixels do not.
  std::vector<std::uint8_t> b{'B', 'M'};
  // Appends a number low byte first, as BMP headers store it: le(102, 4) gives 102, 0, 0, 0.
  auto le = [&b](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  le(14 + 40 + 48, 4), le(0, 4), le(14 + 40, 4);
  // The fields written here come to 24 bytes, and the loop below fills the remaining 16 of the
  // 40-byte header with zeros. The 48 is four rows of 4 * 3 = 12 bytes, which need no padding to a
  // multiple of four.
  le(40, 4), le(4, 4), le(4, 4), le(1, 2), le(24, 2), le(0, 4), le(48, 4);
  while (b.size() < 14 + 40) b.push_back(0);
  // Ten of the 48 promised pixel bytes are present, less than one row of 12, so the failure comes
  // after the header has been accepted.
  b.resize(b.size() + 10, 0x80);
  {
    std::FILE* f = std::fopen((folder + "/cracked.bmp").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  SurfaceStyle* style = AppendStyleRecord(W().surfaceStyles, "Picture");
  ASSERT_NE(style, nullptr);
  W().surfaceStyles->currentItem = static_cast<std::int16_t>(W().surfaceStyles->lastIndex);
  std::int16_t version = 0;
  GetShaderParameterVersion(0, 1, &version);
  ASSERT_EQ(InitShaderLayer(&style->colour, 0, 1, version), 0);  // wrapped image, the default picture

  std::string operation, cause;
  // The steps follow the nesting of the dialogs: style, image options, file dialog, alert, then
  // back out through image options and style. They must be added in the order in which the dialogs
  // come up.
  dialogtest::Script script;
  script.Add(kStyleParameters, [](win32::HWND d) { dialogtest::ClickItem(d, kColourOptions); });
  script.Add(kImageMapOptions, [](win32::HWND d) { dialogtest::ClickItem(d, kLoad); });
  script.Add(dialogtest::kAnyDialog, [&](win32::HWND d) {
    dialogtest::ClickItem(d, win32::edt1);
    dialogtest::TypeOverField(win32::WindowsPath(folder + "/cracked.bmp"));
    dialogtest::ClickItem(d, win32::IDOK);
  });
  // Both texts are copied out before Return is pressed, because the alert is gone by the time
  // RunDialog comes back and the checks run.
  script.Add(kFileErrorAlertId, [&](win32::HWND alert) {
    operation = dialogtest::ItemText(alert, 3);
    cause = dialogtest::ItemText(alert, 7);
    host::headless::PressKey(win32::VK_RETURN);
  });
  // The refused file leaves the image options open, so the script still has two dialogs to close.
  // Without these steps RunDialog would not return.
  script.Add(kImageMapOptions, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
  script.Add(kStyleParameters, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
  script.Install();
  RunDialog(kStyleParameters);
  // The handler is cleared before the checks, so nothing can call back into the local script and
  // strings after the test ends.
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EXPECT_EQ(operation, "Unable to open \"cracked.bmp\" BMP file.");
  EXPECT_FALSE(cause.empty()) << "the reader's cause is given";
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

// The default BMP of today's image programs (a 124-byte header), copied where the user
// keeps it and chosen with Load... in the image options the road opens.
class ProgramImageRoad : public ImageLoadRoad {
 protected:
  void SetUp() override {
    ImageLoadRoad::SetUp();
    // A failed folder creation ends SetUp here, before the copy could go to a path with an empty
    // folder name.
    ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("programimage", &folder));
    std::filesystem::copy_file(programimages::PathOf("convert_default.bmp"), folder + "/Made by convert.bmp");
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    ImageLoadRoad::TearDown();
  }
  // Load..., the file typed into the Open dialog, then OK in the image options.
  void ChooseTheFile(dialogtest::Script& script, std::int32_t options) {
    // The same dialog id is used twice, once to press Load and once to confirm after the file
    // dialog has closed. The caller adds the step that opens the options before this call and the
    // step that closes the outer dialog after it.
    script.Add(options, [](win32::HWND d) { dialogtest::ClickItem(d, kLoad); });
    script.Add(dialogtest::kAnyDialog, [this](win32::HWND d) {
      dialogtest::ClickItem(d, win32::edt1);
      dialogtest::TypeOverField(win32::WindowsPath(folder + "/Made by convert.bmp"));
      dialogtest::ClickItem(d, win32::IDOK);
    });
    script.Add(options, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  }
  // The reference as the render reads it: the picture, pixel for pixel.
  static void ExpectThePicture(std::uint8_t* reference) {
    // An error left in the latch by earlier work would be counted against this read, so the latch
    // is cleared first.
    RenderErrorLatch(kLatchClear, 0, 0);
    float average[3];
    auto* pixels = static_cast<std::uint8_t*>(LoadImagePixels(reference, 1, average, 0, 3));
    EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0) << "read without a warning";
    RenderErrorLatch(kLatchClear, 0, 0);
    ASSERT_NE(pixels, nullptr);
    int wrong = 0;
    for (int y = 0; y < programimages::kHeight; ++y)
      for (int x = 0; x < programimages::kWidth; ++x) {
        // The rows are packed without padding, three bytes a pixel, so pixel (x, y) starts at (y *
        // kWidth + x) * 3. Bytes 0x12, 0x34, 0x56 become 0x123456 for the comparison.
        const std::uint8_t* p = pixels + (y * programimages::kWidth + x) * 3;
        const std::uint32_t got = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        // Adds one for a pixel that differs, so a wrong picture gives one failure with a count
        // instead of one per pixel.
        wrong += got != programimages::PixelAt(programimages::Picture::eight, x, y);
      }
    EXPECT_EQ(wrong, 0);
    FreeRenderMemory(pixels);
  }
  static std::string NameIn(const std::uint8_t* reference) {
    ImageMapReference r{};
    ReadImageMapReference(reference, &r);
    // The buffer is zeroed and one byte longer than kFileRefBufferSize, so a name that fills the
    // whole size still ends in a zero.
    char name[kFileRefBufferSize + 1] = {};
    GetFileRefName(&r.file, name);
    return name;
  }
  std::string folder;
};

TEST_F(ProgramImageRoad, ImageMagicksDefaultBmpIsTakenAsATexture) {
  SurfaceStyle* style = AppendStyleRecord(W().surfaceStyles, "Picture");
  ASSERT_NE(style, nullptr);
  W().surfaceStyles->currentItem = static_cast<std::int16_t>(W().surfaceStyles->lastIndex);
  std::int16_t version = 0;
  GetShaderParameterVersion(0, 1, &version);
  ASSERT_EQ(InitShaderLayer(&style->colour, 0, 1, version), 0);  // wrapped image
  dialogtest::Script script;
  script.Add(kStyleParameters, [](win32::HWND d) { dialogtest::ClickItem(d, kColourOptions); });
  ChooseTheFile(script, kImageMapOptions);
  script.Add(kStyleParameters, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Install();
  RunDialog(kStyleParameters);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  // The record is looked up again through the list after the dialog has confirmed, so the checks
  // do not depend on the pointer taken before it ran.
  style = reinterpret_cast<SurfaceStyle*>(NamedItemAt(W().surfaceStyles, W().surfaceStyles->currentItem));
  EXPECT_EQ(NameIn(style->colour.parameters), "Made by convert.bmp");
  ExpectThePicture(style->colour.parameters);
}

TEST_F(ProgramImageRoad, ImageMagicksDefaultBmpIsTakenAsABackground) {
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  W().renderSettings.lumenFieldType = 4;
  std::int16_t version = 0;
  GetShaderParameterVersion(kShaderBackground, 3, &version);
  ASSERT_EQ(InitShaderLayer(&e->background, kShaderBackground, 3, version), 0);  // image
  // The layer starts out on another picture, so finding the chosen name at the end shows that the
  // dialog replaced the reference.
  PointReferenceAtBmp(e->background.parameters, std::string(KELVQ_TEST_DATA_DIR) + "/render", "bricks.bmp");
  ShaderTableEntry* entry = nullptr;
  // The options dialog's id is taken from the shader table, where a negative answer means there is
  // no such entry and entry could not be used below.
  ASSERT_GE(GetShaderEntry(kShaderBackground, 3, &entry), 0);
  constexpr int kBackgroundOptions = 10;
  dialogtest::Script script;
  script.Add(8052, [](win32::HWND d) { dialogtest::ClickItem(d, kBackgroundOptions); });
  ChooseTheFile(script, entry->dialogId);
  script.Add(8052, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Install();
  RunDialog(8052);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EXPECT_EQ(e->background.kind, 3);
  EXPECT_EQ(NameIn(e->background.parameters), "Made by convert.bmp");
  ExpectThePicture(e->background.parameters);
}

}  // namespace
