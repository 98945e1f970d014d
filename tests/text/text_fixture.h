// A headless screen with the toolbox, a model window in slot 2 shown in a real
// window (its port is current), a per-user data folder of the test's own with an
// empty PSFONTS folder (the first Type 1 font folder), alerts scripted, and the
// font collections unloaded before and after each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/filetypes.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "tests/shell/dialog_hooks.h"
#include "platform/win32/paths.h"
#include "shell/defaultsfile.h"
#include "text/fontlists.h"
#include "text/fonts/glyphstore.h"
#include "text/textbuilder.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/palettes.h"
#include "toolbox/windows.h"

namespace texttest {

// Runs each text test against process-wide toolbox state that it builds up and takes down again.
// SetUp redirects XDG_DATA_HOME before it starts the toolbox and working directories, then fills
// the global window, alert and font state; TearDown releases the font lists, windows and palette
// while the toolbox is still running. The helpers put font files on disk for the code under test
// to find, and pick out the alerts it raised. A derived fixture that holds toolbox memory must
// free it first and then call this TearDown, as the Type 1 tests do.
constexpr std::int16_t kSlot = 2;
constexpr const char* kSystemType1 = "/usr/share/fonts/X11/Type1/";
constexpr const char* kUrwFolder = "/usr/share/fonts/type1/urw-base35/";

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/kelvq-text-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array. On
    // failure path_ stays empty.
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~TempFolder() {
    // The error_code overload reports failure without throwing, which matters inside a destructor.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because the setenv below may invalidate the pointer from getenv. hadData_ tells an
    // unset variable from an empty one.
    savedData_ = old ? old : "";
    hadData_ = old != nullptr;
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    psfonts_ = data_.path() + "/kelvq/PSFONTS";
    std::filesystem::create_directories(psfonts_);
    host::headless::Options options;
    options.width = 1024;
    options.height = 768;
    host::headless::Start(options);
    InitToolbox("kelvQ_TextTest");
    SetUpdateCallback(nullptr);
    InstallDialogRunnerHooks();
    ASSERT_EQ(InitWorkingDirectories(), 0);
    NewDefaultColorTable();
    // The guards here and below let a later test in the same process reuse what an earlier one set
    // up.
    if (gLastFileTypeRow < 0) RegisterFileTypes();
    if (!gWindowRecords) {
      ASSERT_EQ(GrowWindowRecords(10), 0);
    }
    if (gHighestWindowSlot < kSlot) gHighestWindowSlot = kSlot;
    ASSERT_EQ(InitWindowRecord(kSlot, kModelWindowKind), 0);
    WindowRecord& w = gWindowRecords[kSlot];
    Rect bounds{40, 40, 440, 340};
    // A Pascal string: the length byte 5, then the five characters.
    const unsigned char title[] = "\x05" "Model";
    w.window = NewWindow(nullptr, &bounds, title, 1, 2, kInFront, 0, kSlot);
    ASSERT_NE(w.window, nullptr);
    w.slotState = kSlotShown;
    // The window's extents with the origin moved to zero: 440 - 40 = 400 and 340 - 40 = 300.
    w.drawingRect = Rect{0, 0, 400, 300};
    SetPort(w.window);
    gCurrentWindow = kSlot;
    SetAlertScript(true);
    RecordedAlerts().clear();
    ScriptedAlertItems().clear();
    FreeFontLists();
    gFontFolders.lastIndex = -1;
    InitDefaultTextSettings();
    gGlyphOutlineTop = -1;
    gInternalLimitFlag = 0;
  }

  void TearDown() override {
    FreeFontLists();
    gFontFolders.lastIndex = -1;
    SetAlertScript(false);
    gCurrentWindow = -1;
    // Covers every slot, so windows a test opened beyond kSlot are closed too.
    for (std::int16_t s = 0; s < gWindowSlotCount; ++s) {
      WindowRecord& w = gWindowRecords[s];
      if (w.window) DisposeWindow(w.window);
      w.window = nullptr;
      if (w.project.lastObject) FreeWindowRecord(s);
    }
    if (gDefaultColorTable) {
      // The palette goes first, since its handle is read from the block freed next.
      DisposePalette(gDefaultColorTable->palette);
      DisposePtr(reinterpret_cast<Ptr>(gDefaultColorTable));
      gDefaultColorTable = nullptr;
    }
    ShutdownWorkingDirectories();
    ShutdownToolbox();
    host::headless::Stop();
    if (hadData_)
      setenv("XDG_DATA_HOME", savedData_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }

  static WindowRecord& window() { return gWindowRecords[kSlot]; }
  static ObjectRecord& object(std::int32_t i) { return window().project.objects[i]; }

  // A file copied into the test's PSFONTS folder under the given name.
  void AddFont(const std::string& from, const std::string& name) const {
    std::filesystem::copy_file(from, psfonts_ + "/" + name, std::filesystem::copy_options::overwrite_existing);
  }
  void WriteFile(const std::string& folder, const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(folder);
    // "wb" truncates, so a test can write the same name repeatedly and each scan sees just the
    // latest bytes.
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // The folder number of a host folder.
  static std::int16_t FolderNumber(const std::string& host) {
    std::int16_t folder = -1;
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function with a
    // value.
    EXPECT_EQ(GetWorkingDirNumber((win32::WindowsPath(host) + "\\").c_str(), &folder), noErr);
    return folder;
  }

  std::vector<AlertCall> AlertsOf(std::int16_t id) const {
    std::vector<AlertCall> out;
    for (const AlertCall& call : RecordedAlerts())
      if (call.id == id) out.push_back(call);
    return out;
  }

  // Being a member, the folder exists before SetUp and is deleted after TearDown.
  TempFolder data_;
  std::string psfonts_;
  std::string savedData_;
  bool hadData_ = false;
};

}  // namespace texttest
