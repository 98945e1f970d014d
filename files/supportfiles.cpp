#include "files/supportfiles.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "files/filedialogs.h"
#include "files/folders.h"
#include "platform/win32/paths.h"
#include "shell/dialogrunner.h"
#include "shell/leastcalls.h"
#include "shell/startup.h"
#include "toolbox/files.h"
#include "toolbox/resources.h"
#include "toolbox/stdfile.h"
#include "ui/dialogkit.h"

std::int16_t gSupportFolder = -1;

namespace {

constexpr std::int16_t kMessageAlert = 2000;

std::string ListText(std::int16_t list, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, list, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::int16_t SupportFolder() {
  if (gSupportFolder >= 0) return gSupportFolder;
  std::int16_t folder = 0;
  if (FindSubFolder("support", 0, &folder) == noErr) return folder;
  return 0;
}

std::FILE* OpenIn(std::int16_t folder, const std::string& name, const char* mode) {
  char path[512];
  if (name.empty() || GetWorkingDirPath(path, folder) != noErr) return nullptr;
  return std::fopen(win32::HostPath(std::string(path) + name).c_str(), mode);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

void ReadExtensionsFile() { RecordLeastCall("ReadExtensionsFile"); }
void WriteExtensionsFile() { RecordLeastCall("WriteExtensionsFile"); }

std::int16_t OpenSupportFile(std::int16_t rowId, std::int16_t nameIndex, std::int16_t folder,
                             std::int16_t messageList, std::int16_t messageIndex, std::FILE** stream,
                             const char* mode, std::int16_t* folderOut, char* nameOut, std::int16_t ask) {
  if (stream) *stream = nullptr;
  if (folder < 0) folder = SupportFolder();
  if (folderOut) *folderOut = folder;
  std::string name = ListText(gSupportNameList, nameIndex);
  std::string candidates[4] = {name, Upper(name), "", ""};
  if (gSupportNameList == kLongSupportNames) {
    candidates[2] = ListText(kShortSupportNames, nameIndex);
    candidates[3] = Upper(candidates[2]);
  }
  errno = 0;
  std::FILE* file = nullptr;
  std::string found = name;
  for (const std::string& candidate : candidates) {
    if ((file = OpenIn(folder, candidate, mode))) {
      found = candidate;
      break;
    }
  }
  int error = errno;
  if (!file && ask) {
    std::string message = ListText(messageList, messageIndex);
    std::string filled;
    for (std::size_t i = 0; i < message.size(); ++i) {
      if (message[i] == '%' && i + 1 < message.size() && message[i + 1] == 's') {
        filled += name;
        ++i;
      } else {
        filled += message[i];
      }
    }
    if (filled.size() > 255) filled.resize(255);
    SetAlertText(filled.c_str());
    RunDialog(kMessageAlert);
    EmptyParamTexts();
    SFReply reply{};
    AskOpenFileOfType(&reply, 0, nullptr, gSupportNameList, 3, nullptr, 2048, 57, rowId, -4000);
    if (reply.good) {
      found.assign(reinterpret_cast<const char*>(reply.fName + 1), reply.fName[0]);
      errno = 0;
      file = OpenIn(reply.vRefNum, found, mode);
      error = errno;
      if (file && folderOut) *folderOut = reply.vRefNum;
    }
  }
  if (nameOut) {
    std::size_t n = found.size() < 255 ? found.size() : 255;
    std::memcpy(nameOut, found.data(), n);
    nameOut[n] = 0;
  }
  if (!file) return static_cast<std::int16_t>(error ? error : -43);
  if (stream)
    *stream = file;
  else
    std::fclose(file);
  return 0;
}
