// A BMP that ImageMagick wrote with its default options (a 124-byte header), opened the
// user's way in the started program: File > View Image File... shows its pixels, and
// Edit > Underlay...'s Select Underlay File... lays it under the model window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/underlay.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "tests/views/program_images.h"
#include "tools/materials/imageviewer.h"

namespace apptest {
namespace {

// Drives the started program through scripted menu and dialog steps, then checks what it shows.
// Each test builds a local script, installs it and pumps messages until its steps have run, so the
// results are read only after Pump returns. The fixture puts a fresh copy of the bitmap in a
// temporary folder, and two tests share the steps that type its path into the Open dialog. Two
// tests compare screen pixels with the known picture, and the third reads the dialog's own lists.
constexpr std::int32_t kViewerDialog = 6501;
constexpr std::int32_t kUnderlaySetupDialog = 2926;
constexpr int kShowUnderlay = 4, kSelectUnderlayFile = 21;

class ProgramImages : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    // The name has blanks in it, so the typed path must survive them as well.
    file_ = folder_.path() + "/Made by convert.bmp";
    std::filesystem::copy_file(programimages::PathOf("convert_default.bmp"), file_);
  }
  // The Open dialog: the file's path typed over its name, then Open.
  void OpenTheFile(dialogtest::Script& script) const {
    // Captured by value below, because the step runs during Pump, after this function has
    // returned.
    const std::string path = win32::WindowsPath(file_);
    script.Add(dialogtest::kAnyDialog, [](win32::HWND d) { dialogtest::ClickItem(d, win32::edt1); });
    script.Add(dialogtest::kAnyDialog, [path](win32::HWND d) {
      dialogtest::TypeOverField(path);
      dialogtest::ClickItem(d, win32::IDOK);
    });
  }
  TempFolder folder_;
  std::string file_;
};

TEST_F(ProgramImages, TheViewerShowsImageMagicksDefaultBmp) {
  // Stays -1 if the viewer step never runs or stops at its null check, so the final comparison
  // with 0 fails then too.
  int wrong = -1;
  dialogtest::Script script;
  script.ChooseFromMenuBar(kFileMenu, 12);
  OpenTheFile(script);
  script.Add(kViewerDialog, [&](win32::HWND) {
    ASSERT_NE(gImageViewer, nullptr);
    const ImageViewerRecord& v = *gImageViewer;
    EXPECT_EQ(v.imageBounds.right, programimages::kWidth);
    EXPECT_EQ(v.imageBounds.bottom, programimages::kHeight);
    wrong = 0;
    for (int y = 0; y < programimages::kHeight; ++y)
      for (int x = 0; x < programimages::kWidth; ++x) {
        // Samples the centre of each magnified pixel, away from its edges: at zoom 2, column 3
        // covers offsets 6 and 7 and is read at 3.5 * 2 = 7.
        win32::POINT p{v.imageRect.left + static_cast<int>((x + 0.5) * v.zoom),
                       v.imageRect.top + static_cast<int>((y + 0.5) * v.zoom)};
        win32::ClientToScreen(v.window, &p);
        // Adds one for each mismatch; the mask leaves the top byte out of the comparison.
        wrong += (host::headless::Pixel(p.x, p.y) & 0xFFFFFF) != programimages::PixelAt(programimages::Picture::eight, x, y);
      }
    host::headless::PressKey(win32::VK_ESCAPE);
  });
  script.Install();
  Pump();
  // The script is a local, so the idle handler is cleared before the script goes out of scope.
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EXPECT_EQ(wrong, 0) << "every pixel of the picture on the screen";
  EXPECT_EQ(gImageViewer, nullptr);
}

TEST_F(ProgramImages, ImageMagicksDefaultBmpIsLaidUnderTheModel) {
  dialogtest::Script script;
  script.ChooseFromMenuBar(kEditMenuId, 25);
  script.Add(kUnderlaySetupDialog, [](win32::HWND d) {
    // A click toggles the box, so one that is already checked must be left alone.
    if (!win32::IsDlgButtonChecked(d, kShowUnderlay)) dialogtest::ClickItem(d, kShowUnderlay);
  });
  script.Add(kUnderlaySetupDialog, [](win32::HWND d) { dialogtest::ClickItem(d, kSelectUnderlayFile); });
  // These steps go between two for the setup dialog: its button opens the file dialog, and OK can
  // be clicked only once that has closed.
  OpenTheFile(script);
  script.Add(kUnderlaySetupDialog, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Install();
  Pump();
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  const UnderlayRecord* u = WindowUnderlay(W().underlay);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->show, 1);
  EXPECT_EQ(u->state, kUnderlayLoaded);
  // The picture's magenta and cyan, which nothing else in the window shows.
  win32::RECT r{};
  win32::GetClientRect(W().window, &r);
  win32::POINT origin{0, 0};
  // The client rectangle starts at 0,0, while Pixel takes screen coordinates, so the window's
  // origin is added to each point.
  win32::ClientToScreen(W().window, &origin);
  int magenta = 0, cyan = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const std::uint32_t p = host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF;
      // Only exact colours count; a blended shade at an edge adds nothing.
      magenta += p == 0xFF00FF;
      cyan += p == 0x00FFFF;
    }
  EXPECT_GT(magenta, 20);
  EXPECT_GT(cyan, 20);
}

// File > View Image File...: the Open dialog lists the image formats, the two of them
// together first, and in a folder of many kinds of file shows the images alone.
TEST_F(ProgramImages, TheImageDialogListsTheImageFormatsAndShowsTheImages) {
  // Each temporary stream closes at the end of its statement, so the files are complete before the
  // dialog lists the folder.
  for (const char* name : {"Shot.tga", "House.kvq", "notes.txt"}) std::ofstream(folder_.path() + "/" + name) << "x";
  std::vector<std::string> formats, files;
  // Reads all the strings of a combo box or list box, which need different messages for the same
  // two questions. A count of zero or an error of -1 skips the loop and gives an empty list.
  auto entries = [](win32::HWND d, int item, bool combo) {
    const win32::UINT count = combo ? win32::CB_GETCOUNT : win32::LB_GETCOUNT;
    const win32::UINT text = combo ? win32::CB_GETLBTEXT : win32::LB_GETTEXT;
    std::vector<std::string> out;
    const auto n = win32::SendDlgItemMessageA(d, item, count, 0, 0);
    for (win32::LRESULT i = 0; i < n; ++i) {
      char buffer[260] = "";
      win32::SendDlgItemMessageA(d, item, text, static_cast<win32::WPARAM>(i), reinterpret_cast<win32::LPARAM>(buffer));
      out.emplace_back(buffer);
    }
    return out;
  };
  dialogtest::Script script;
  script.ChooseFromMenuBar(kFileMenu, 12);
  const std::string folder = win32::WindowsPath(folder_.path());
  script.Add(dialogtest::kAnyDialog, [](win32::HWND d) { dialogtest::ClickItem(d, win32::edt1); });
  script.Add(dialogtest::kAnyDialog, [folder](win32::HWND d) {
    dialogtest::TypeOverField(folder);
    dialogtest::ClickItem(d, win32::IDOK);  // a folder typed: the dialog goes there
  });
  script.Add(dialogtest::kAnyDialog, [&](win32::HWND d) {
    formats = entries(d, win32::cmb1, true);
    files = entries(d, win32::lst1, false);
    dialogtest::ClickItem(d, win32::IDCANCEL);
  });
  script.Install();
  Pump();
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EXPECT_EQ(formats, (std::vector<std::string>{"Automatic (*.bmp;*.tga)", "BMP (*.bmp)", "Targa (*.tga)",
                                               "All Files (*.*)"}));
  // Sorted so that the check does not depend on the order in the list box; the formats above are
  // compared in their shown order.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Made by convert.bmp", "Shot.tga"}));
  EXPECT_EQ(gImageViewer, nullptr) << "cancelled: no viewer";
}

}  // namespace
}  // namespace apptest
