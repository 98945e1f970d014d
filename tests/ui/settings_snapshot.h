// Every setting the program keeps across runs, as the bytes its own writers make of them:
// the settings blocks (main options, unit settings of both systems, render defaults, unit
// format), the defaults file, the preferences file of a window, and the extensions file
// (heights, macros and their slots, custom view angles, profiles); and what Undo and Redo
// read and would do: the Edit menu's Undo, Replay, Redo and Redo All items with the journal
// positions behind them. Two snapshots compare block by block, naming the first byte that
// differs, or showing both texts of a part that is text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/preferences.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "files/supportfiles.h"
#include "platform/win32/paths.h"
#include "shell/defaultsfile.h"
#include "shell/mainoptions.h"
#include "shell/prefsfile.h"
#include "shell/settingsfile.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/files.h"
#include "toolbox/menus.h"

namespace settingstest {

struct Part {
  std::string name;
  std::vector<std::uint8_t> bytes;
  bool text = false;
};
// The names of the two parts the Edit menu gives.
constexpr const char* kUndoSide = "the Undo side of the Edit menu and the window's journal";
constexpr const char* kRedoSide = "the Redo side of the Edit menu and the redo journal";
using Snapshot = std::vector<Part>;

inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(std::max(0L, std::ftell(f))));
    std::rewind(f);
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    std::fclose(f);
  }
  return bytes;
}

class SettingsSnapshots {
 public:
  SettingsSnapshots() {
    if (GetWorkingDirNumber((win32::WindowsPath(folder_.path()) + "\\").c_str(), &number_) != noErr) number_ = -1;
  }

  Snapshot Take(std::int16_t slot) {
    Snapshot s;
    std::vector<std::uint8_t> main(kMainOptionBlockSize), english(kUnitSettingsBlockSize),
        metric(kUnitSettingsBlockSize), render(kRenderDefaultsBlockSize);
    GatherMainOptionBlock(main.data());
    GatherBothUnitSettingsBlocks(english.data(), metric.data());
    GatherRenderDefaultsBlock(render.data());
    s.push_back({"the main option block", main});
    s.push_back({"the English unit settings block", english});
    s.push_back({"the metric unit settings block", metric});
    s.push_back({"the render defaults block", render});
    // The defaults file, from a copy of the record so that the program's stays as it is.
    if (gDefaultsRecord && number_ >= 0) {
      auto* record = static_cast<DefaultsRecord*>(std::malloc(sizeof(DefaultsRecord)));
      std::memcpy(record, gDefaultsRecord, sizeof(DefaultsRecord));
      GatherDefaultsRecordBlocks(record);
      FolderSpec* scratch = gSavedScratchFolderSpec ? gSavedScratchFolderSpec : gScratchFolderSpec;
      if (WriteDefaultsFile(record, scratch, "defaults", number_) == 0)
        s.push_back({"the defaults file", FileBytes(folder_.path() + "/defaults")});
      std::free(record);
    }
    // The preferences file the window would save.
    DefaultsRecord* prefs = nullptr;
    if (number_ >= 0 && SetDefaultPreferencesFileSpec(&prefs, number_) == 0) {
      if (WritePreferencesFile(slot, prefs) == 0) {
        for (const auto& e : std::filesystem::directory_iterator(folder_.path()))
          if (e.path().filename() != "defaults") s.push_back({"the preferences file", FileBytes(e.path().string())});
      }
      std::free(prefs);
    }
    if (std::FILE* f = std::tmpfile()) {
      EXPECT_EQ(WriteExtensionsFileStream(f), 0);
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(f)));
      std::rewind(f);
      if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size()) s.push_back({"the extensions file", bytes});
      std::fclose(f);
    }
    AddEditMenu(slot, &s);
    return s;
  }

  // The items as the user reads them (greyed or not), and where the journals stand.
  static void AddEditMenu(std::int16_t slot, Snapshot* s) {
    MenuHandle edit = GetMenuHandle(kEditMenu);
    auto item = [edit](std::int16_t i) {
      return "\"" + apptest::MenuText(kEditMenu, i) + (IsMenuItemEnabled(edit, i) ? "\" " : "\" (grey) ");
    };
    const WindowRecord& w = gWindowRecords[slot];
    const std::string undo = item(kEditUndo) + item(kEditReplay) + "journal " +
                             std::to_string(w.journalNewest ? *w.journalNewest : -1) + "/" +
                             std::to_string(w.journalEnd ? *w.journalEnd : -1);
    const std::string redo = item(kEditRedo) + item(kEditRedoAll) + "redo journal " + std::to_string(gRedoLastStep) +
                             "/" + std::to_string(gRedoWritePosition);
    s->push_back({kUndoSide, std::vector<std::uint8_t>(undo.begin(), undo.end()), true});
    s->push_back({kRedoSide, std::vector<std::uint8_t>(redo.begin(), redo.end()), true});
  }

 private:
  apptest::TempFolder folder_;
  std::int16_t number_ = -1;
};

// What differs between two snapshots, one line a part; empty when nothing does. The parts
// named in `skip` are not compared.
inline std::vector<std::string> Differences(const Snapshot& before, const Snapshot& after,
                                            const std::vector<std::string>& skip = {}) {
  std::vector<std::string> out;
  for (const Part& b : before) {
    if (std::find(skip.begin(), skip.end(), b.name) != skip.end()) continue;
    const Part* a = nullptr;
    for (const Part& p : after)
      if (p.name == b.name) a = &p;
    if (!a) {
      out.push_back(b.name + " could not be written again");
      continue;
    }
    if (a->bytes == b.bytes) continue;
    if (b.text) {
      out.push_back(b.name + " changed from " + std::string(b.bytes.begin(), b.bytes.end()) + " to " +
                    std::string(a->bytes.begin(), a->bytes.end()));
      continue;
    }
    std::size_t first = 0;
    while (first < a->bytes.size() && first < b.bytes.size() && a->bytes[first] == b.bytes[first]) ++first;
    std::size_t last = std::min(a->bytes.size(), b.bytes.size());
    while (last > first && a->bytes[last - 1] == b.bytes[last - 1]) --last;
    char text[160];
    if (a->bytes.size() != b.bytes.size())
      std::snprintf(text, sizeof text, " changed length from %zu to %zu bytes, first at byte %zu", b.bytes.size(),
                    a->bytes.size(), first);
    else
      std::snprintf(text, sizeof text, " changed at bytes %zu to %zu", first, last - 1);
    out.push_back(b.name + text);
  }
  return out;
}

}  // namespace settingstest
