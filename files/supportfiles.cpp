#include "files/supportfiles.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "files/filetypes.h"
#include "files/folders.h"
#include "files/stringlists.h"
#include "platform/win32/paths.h"
#include "shell/leastcalls.h"
#include "shell/startup.h"
#include "ui/dialogkit.h"
#include "toolbox/resources.h"
#include "toolbox/stdfile.h"

std::int16_t gSupportFolder = -1;

namespace {

constexpr std::int16_t kMessageAlert = 2000;

std::int16_t SupportFolder() {
  if (gSupportFolder >= 0) return gSupportFolder;
  std::int16_t folder = 0;
  if (FindSubFolder("support", 0, &folder) == noErr) return folder;
  return 0;
}

std::FILE* OpenHere(const std::string& name, const char* mode) {
  return std::fopen(win32::HostPath(name).c_str(), mode);
}

std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

std::int16_t OpenSupportFile(std::int16_t rowId, std::int16_t nameIndex, std::int16_t folder,
                             std::int16_t messageList, std::int16_t messageIndex, std::FILE** stream,
                             const char* mode, std::int16_t* folderOut, char* nameOut, std::int16_t ask) {
  const std::string name = GetIndCString(gSupportNameList, nameIndex);
  if (folder < 0) folder = SupportFolder();
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  SetCurrentFolder(folder);
  if (folderOut) *folderOut = folder;
  std::string candidates[4] = {name, UpperCase(name)};
  int count = 2;
  if (gSupportNameList == kLongSupportNames) {
    candidates[2] = GetIndCString(kShortSupportNames, nameIndex);
    candidates[3] = UpperCase(candidates[2]);
    count = 4;
  }
  errno = 0;
  std::FILE* file = nullptr;
  std::string found;
  for (int i = 0; i < count && !file; ++i)
    if (!candidates[i].empty() && (file = OpenHere(candidates[i], mode))) found = candidates[i];
  int error = file ? 0 : errno;
  if (!file && ask) {
    char message[512];
    std::snprintf(message, sizeof message, GetIndCString(messageList, messageIndex), name.c_str());
    SetAlertText(message);
    ShowAlert(kMessageAlert, 2);
    SFReply reply{};
    SetFileDialogTypes(0, 0, 0, 0, rowId);
    unsigned char prompt[256];
    GetIndString(prompt, 2048, 57);
    SFPGetFile(Point{80, 80}, prompt, nullptr, -1, nullptr, nullptr, &reply, -4000, nullptr);
    if (reply.good) {
      const std::string chosen(reinterpret_cast<const char*>(reply.fName + 1), reply.fName[0]);
      OSType type = 0, creator = 0;
      if (GetFileTypeAndCreator(chosen.c_str(), reply.vRefNum, &creator, &type, 0) == noErr &&
          type == GetRowType(FindRowById(rowId))) {
        SetCurrentFolder(reply.vRefNum);
        errno = 0;
        if ((file = OpenHere(chosen, mode))) {
          found = chosen;
          if (folderOut) *folderOut = reply.vRefNum;
        } else {
          error = errno;
        }
      }
    }
  }
  SetCurrentFolder(saved);
  if (!file) return static_cast<std::int16_t>(error ? error : -43);
  if (nameOut) std::strcpy(nameOut, found.c_str());
  if (stream)
    *stream = file;
  else
    std::fclose(file);
  return 0;
}

void ReadExtensionsFile() { RecordLeastCall("ReadExtensionsFile"); }
void WriteExtensionsFile() { RecordLeastCall("WriteExtensionsFile"); }
