// A scratch folder in /tmp for the journal files, the working directories,
// and a model window in slot 2 that is current with its journal open.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/streams.h"
#include "model/arrays.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "shell/startup.h"
#include "tests/model/reported_errors.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/menus.h"

class ScratchProject : public ::testing::Test {
 protected:
  static constexpr std::int16_t kSlot = 2;

  void SetUp() override {
    char pattern[] = "/tmp/kelvq-journal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    host_ = pattern;
    ASSERT_EQ(InitWorkingDirectories(), 0);
    ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(host_) + "\\").c_str(), &gScratchFolder), noErr);
    if (!gWindowRecords) {
      ASSERT_EQ(GrowWindowRecords(10), 0);
    }
    if (gHighestWindowSlot < 1) gHighestWindowSlot = 1;
    DeleteStaleUndoFiles(gScratchFolder);
    OpenRedoJournal();
    ASSERT_EQ(InitWindowRecord(kSlot, kModelWindowKind), 0);
    gWindowRecords[kSlot].slotState = kSlotShown;
    MakeCurrent(kSlot);
    // The journal stores its steps in the project file's record formats.
    InstallHooks();
        RecordedAlerts().clear();
    ScriptedAlertItems().clear();
    SetAlertScript(true);
    SetDialogScript(true);
    if (!GetMenuHandle(kEditMenu)) GetMenu(kEditMenu);
    gInternalLimitFlag = 0;
  }

  void TearDown() override {
    SetAlertScript(false);
    SetDialogScript(false);
    win32::SetGlobalAllocLimitForTesting(0);
    for (std::int16_t s = 0; s < gWindowSlotCount; ++s) {
      WindowRecord& w = gWindowRecords[s];
      if (!w.project.lastObject) continue;
      // Detach the other windows of a ring, then free the project with its last window.
      while (w.nextWindow != s) {
        std::int16_t other = w.nextWindow;
        std::int16_t after = gWindowRecords[other].nextWindow;
        DetachProjectWindow(other);
        w.nextWindow = after;
        gWindowRecords[after].previousWindow = s;
      }
      FreeWindowRecord(s);
    }
    gCurrentWindow = -1;
    CloseRedoJournal(0);
    ShutdownWorkingDirectories();
    gScratchFolder = -1;
    std::filesystem::remove_all(host_);
  }

  // Makes the window current the way the shell does: the previous journal closes, this one opens.
  static void MakeCurrent(std::int16_t slot) {
    if (gCurrentWindow >= 0 && gCurrentWindow != slot && gWindowRecords[gCurrentWindow].journal)
      CloseUndoJournal(gCurrentWindow);
    gCurrentWindow = slot;
    ReopenUndoJournal(slot);
    ClearRedoJournal();
  }

  bool JournalFileExists(const char* name) const { return std::filesystem::exists(host_ + "/" + name); }

  static WindowRecord& window(std::int16_t slot = kSlot) { return gWindowRecords[slot]; }
  static ProjectModel& project(std::int16_t slot = kSlot) { return gWindowRecords[slot].project; }

  std::string host_;
};
