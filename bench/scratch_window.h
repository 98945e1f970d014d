// A scratch project in window slot 2 with its journal open, as the program keeps one,
// in a folder of its own under /tmp that goes with the object; the program's hooks set.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/arrays.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/win32/paths.h"
#include "shell/startup.h"
#include "toolbox/files.h"

class ScratchWindow {
 public:
  static constexpr std::int16_t kSlot = 2;

  ScratchWindow() {
    // The layers below reach the application's routines (the journal's record writers among
    // them) through the hooks the start-up sets.
    InstallHooks();
    char pattern[] = "/tmp/kelvq-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    host_ = pattern;
    if (InitWorkingDirectories() != 0) std::abort();
    if (GetWorkingDirNumber((win32::WindowsPath(host_) + "\\").c_str(), &gScratchFolder) != noErr) std::abort();
    if (!gWindowRecords && GrowWindowRecords(10) != 0) std::abort();
    if (gHighestWindowSlot < 1) gHighestWindowSlot = 1;
    OpenRedoJournal();
    if (InitWindowRecord(kSlot, kModelWindowKind) != 0) std::abort();
    gWindowRecords[kSlot].slotState = kSlotShown;
    gCurrentWindow = kSlot;
    ReopenUndoJournal(kSlot);
  }
  ~ScratchWindow() {
    FreeWindowRecord(kSlot);
    gCurrentWindow = -1;
    CloseRedoJournal(0);
    ShutdownWorkingDirectories();
    std::filesystem::remove_all(host_);
  }
  ScratchWindow(const ScratchWindow&) = delete;
  ScratchWindow& operator=(const ScratchWindow&) = delete;

 private:
  std::string host_;
};
