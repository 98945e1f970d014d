/*
 * Holds program-wide settings as plain globals with their starting values, keeps the event handler
 * behind a setter and getter, and probes a folder by creating a file in it.
 */
#include "base/appsettings.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/folders.h"
#include "toolbox/files.h"

namespace {

constexpr char kScratchFileName[] = "$$$kvq$$.qsr";

EventHandler gEventHandler = nullptr;

}  // namespace

std::int16_t gSupportNameList = kLongSupportNames;
std::uint8_t gStartupAction = 0;
std::int16_t gPaletteFont = 0;
std::int16_t gPaletteTextSize = 9;
std::int16_t gFixedFont = 0;
std::int16_t gFixedTextSize = 9;
void* gGlobalUnderlay = nullptr;

void SetEventHandler(EventHandler handler) { gEventHandler = handler; }
EventHandler CurrentEventHandler() { return gEventHandler; }

std::int16_t TestScratchFolderWritable(std::int16_t folder) {
  std::int16_t saved = 0;
  // When the current folder cannot be read, folder 0 is the one restored below.
  if (GetCurrentFolderNumber(&saved) != noErr) saved = 0;
  std::int16_t result = 1;
  if (SetCurrentFolder(folder) == noErr) {
    std::string path = HostFolderPath(folder);
    if (!path.empty()) {
      path += "/";
      path += kScratchFileName;
      if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fclose(f);
        std::remove(path.c_str());
        result = 0;
      }
    }
  }
  // Drops the error a failed fopen or remove leaves behind.
  errno = 0;
  SetCurrentFolder(saved);
  return result;
}
