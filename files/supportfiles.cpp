#include "files/supportfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "files/byteorder.h"
#include "files/filedialogs.h"
#include "files/filetypes.h"
#include "files/folders.h"
#include "files/stringlists.h"
#include "platform/win32/paths.h"
#include "shell/errors.h"
#include "shell/leastcalls.h"
#include "shell/menubar.h"
#include "shell/startup.h"
#include "ui/dialogkit.h"
#include "tools/options/toolstate.h"
#include "toolbox/files.h"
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

namespace {

constexpr std::int16_t kHeightsRow = -4;
constexpr std::int16_t kHeightsNameIndex = 4;
constexpr std::int32_t kHeightsVersion = 5;
constexpr double kInchesToCentimetres = 2.54000508;

bool ReadBytes(void* p, std::size_t n, std::FILE* stream) { return std::fread(p, 1, n, stream) == n; }

void SortDescending(double* values, std::int16_t last) {
  std::sort(values, values + last + 1, [](double a, double b) { return a > b; });
}

}  // namespace

std::int16_t ReadHeightList(std::FILE* stream, std::int32_t realFormat, double* list, std::int16_t* last) {
  std::int16_t index = 0;
  if (!ReadBytes(&index, 2, stream)) return -39;
  if (gFileByteOrder != kLittleEndianFile) SwapInt16(&index);
  if (index < -1 || index >= kHeightListSize) return -1;
  const std::int32_t count = index + 1;
  if (realFormat == kRealFormatDouble) {
    if (!ReadBytes(list, static_cast<std::size_t>(count) * 8, stream)) return -39;
  } else if (std::int16_t err = ReadExtendedReals(list, count, stream)) {
    return err;
  }
  if (gFileByteOrder != kLittleEndianFile) SwapReal8Array(list, count);
  *last = index;
  return 0;
}

std::int16_t ReadHeightsFile(const unsigned char* name, std::int16_t folder) {
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  SetCurrentFolder(folder);
  std::FILE* stream = OpenHere(text, "rb");
  SetCurrentFolder(saved);
  if (!stream) return 0;
  const std::uint8_t savedOrder = gFileByteOrder;
  double lists[2][kHeightListSize];
  std::int16_t lasts[2] = {-1, -1};
  bool keep[2] = {false, false};
  bool ok = false;
  std::int32_t version = 0;
  std::int32_t format = kRealFormatExtended;
  std::uint8_t flag = 0;
  if (ReadBytes(&version, 4, stream)) {
    SwapInt32(&version);  // always big-endian
    gFileByteOrder = 0;
    ok = version >= 1 && version <= kHeightsVersion;
    if (ok && version >= 5) {
      ok = ReadBytes(&flag, 1, stream);
      gFileByteOrder = flag;
    }
    if (ok && version >= 4) {
      ok = ReadBytes(&format, 4, stream);
      if (gFileByteOrder != kLittleEndianFile) SwapInt32(&format);
    }
    if (ok && version >= 3) {
      ok = ReadHeightList(stream, format, lists[0], &lasts[0]) == 0 &&
           ReadHeightList(stream, format, lists[1], &lasts[1]) == 0;
      keep[0] = keep[1] = ok;
    } else if (ok) {
      std::uint8_t metric = 0;
      if (version == 2) ok = ReadBytes(&metric, 1, stream);
      const int which = metric == 1 ? 1 : 0;
      ok = ok && ReadHeightList(stream, format, lists[which], &lasts[which]) == 0;
      keep[which] = ok;
      if (ok && which == 1)
        for (std::int16_t i = 0; i <= lasts[1]; ++i) lists[1][i] *= kInchesToCentimetres;
    }
  }
  gFileByteOrder = savedOrder;
  std::fclose(stream);
  if (!ok) return 0;
  for (int i = 0; i < 2; ++i) {
    if (!keep[i] || !gHeightLists[i].values) continue;
    std::memcpy(gHeightLists[i].values, lists[i], sizeof(double) * static_cast<std::size_t>(lasts[i] + 1));
    gHeightLists[i].last = lasts[i];
    if (gHeightLists[i].current > lasts[i]) gHeightLists[i].current = -1;
    SortDescending(gHeightLists[i].values, lasts[i]);
  }
  RebuildHeightsMenu();
  return 1;
}

std::int16_t AskReadHeightsFile() {
  SFReply reply{};
  AskOpenFileOfType(&reply, 0, nullptr, gSupportNameList, kHeightsNameIndex, nullptr, 2048, 13, kHeightsRow, -4000);
  if (!reply.good) return 0;
  return ReadHeightsFile(reply.fName, reply.vRefNum);
}

std::int16_t WriteHeightsFileNamed(const char* name) {
  const std::string final = win32::HostPath(name);
  const std::string temporary = final + ".tmp";
  std::FILE* stream = std::fopen(temporary.c_str(), "wb");
  if (!stream) return static_cast<std::int16_t>(errno ? errno : -43);
  const std::uint8_t header[9] = {0, 0, 0, kHeightsVersion, kLittleEndianFile, kRealFormatDouble, 0, 0, 0};
  bool ok = std::fwrite(header, 1, sizeof header, stream) == sizeof header;
  for (int i = 0; i < 2 && ok; ++i) {
    const HeightList& list = gHeightLists[i];
    const std::int16_t last = list.values ? list.last : -1;
    ok = std::fwrite(&last, 2, 1, stream) == 1;
    if (ok && last >= 0) ok = std::fwrite(list.values, 8, static_cast<std::size_t>(last + 1), stream) ==
                              static_cast<std::size_t>(last + 1);
  }
  ok = std::fflush(stream) == 0 && !std::ferror(stream) && ok;
  ok = std::fclose(stream) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), final.c_str()) == 0;
  if (!ok) {
    std::remove(temporary.c_str());
    return -36;
  }
  return 0;
}

std::int16_t WriteHeightsFile() {
  SFReply reply{};
  AskSaveFileName(&reply, 0, nullptr, gSupportNameList, kHeightsNameIndex, nullptr, 2048, 14, kHeightsRow);
  if (!reply.good) return 0;
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  SetCurrentFolder(reply.vRefNum);
  const std::string name(reinterpret_cast<const char*>(reply.fName + 1), reply.fName[0]);
  const std::int16_t err = WriteHeightsFileNamed(name.c_str());
  FlushVol(nullptr, reply.vRefNum);
  SetCurrentFolder(saved);
  if (err) {
    ReportFileErrorForFile(kHeightsRow, 1, err);
    return 0;
  }
  return 1;
}
