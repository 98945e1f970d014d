// An image map's file chosen the user's way (Surface Style Parameters, Options..., Load...,
// the file dialog) that the reader cannot take: the alert names the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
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
#include "tests/render/style_records.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/dialogs.h"
#include "ui/dialogkit.h"

namespace {

constexpr std::int32_t kStyleParameters = 8010;
constexpr std::int32_t kImageMapOptions = 8001;
constexpr std::int32_t kFileErrorAlertId = 134;
constexpr int kColourOptions = 16;
constexpr int kLoad = 7;

class ImageLoadRoad : public DialogWindowTest {
 protected:
  void SetUp() override {
    DialogWindowTest::SetUp();
    if (gLastFileTypeRow < 0) RegisterFileTypes();
  }
  void TearDown() override {
    EmptyTextureCache();
    DialogWindowTest::TearDown();
  }
};

TEST_F(ImageLoadRoad, ADamagedFileChosenWithLoadIsNamed) {
  std::string folder;
  ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("imageload", &folder));
  // A 4 x 4 24-bit picture whose pixels end early: the header reads, the pixels do not.
  std::vector<std::uint8_t> b{'B', 'M'};
  auto le = [&b](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  le(14 + 40 + 48, 4), le(0, 4), le(14 + 40, 4);
  le(40, 4), le(4, 4), le(4, 4), le(1, 2), le(24, 2), le(0, 4), le(48, 4);
  while (b.size() < 14 + 40) b.push_back(0);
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
  dialogtest::Script script;
  script.Add(kStyleParameters, [](win32::HWND d) { dialogtest::ClickItem(d, kColourOptions); });
  script.Add(kImageMapOptions, [](win32::HWND d) { dialogtest::ClickItem(d, kLoad); });
  script.Add(dialogtest::kAnyDialog, [&](win32::HWND d) {
    dialogtest::ClickItem(d, win32::edt1);
    dialogtest::TypeOverField(win32::WindowsPath(folder + "/cracked.bmp"));
    dialogtest::ClickItem(d, win32::IDOK);
  });
  script.Add(kFileErrorAlertId, [&](win32::HWND alert) {
    operation = dialogtest::ItemText(alert, 3);
    cause = dialogtest::ItemText(alert, 7);
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(kImageMapOptions, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
  script.Add(kStyleParameters, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
  script.Install();
  RunDialog(kStyleParameters);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EXPECT_EQ(operation, "Unable to open \"cracked.bmp\" BMP file.");
  EXPECT_FALSE(cause.empty()) << "the reader's cause is given";
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

}  // namespace
