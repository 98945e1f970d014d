#include "files/openproject.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "model/windows.h"
#include "platform/win32/paths.h"
#include "shell/errors.h"
#include "shell/leastcalls.h"
#include "shell/menucommands.h"
#include "toolbox/files.h"

std::int16_t OpenDocumentByType(std::int16_t folder, const unsigned char* name) {
  RecordLeastCall("OpenDocumentByType");
  if (!name || name[0] < 5) return -1;
  std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  std::string extension = text.substr(text.size() - 4);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (extension != ".kvq") return -1;
  return OpenDocument(folder, name, kProjectFileKind);
}

std::int16_t ReadProjectFile(std::int16_t, WindowTitleRecord* title, std::int16_t, std::int16_t) {
  RecordLeastCall("ReadProjectFile");
  if (!title) return 0;
  char folderPath[kFullPathLimit + 1];
  if (GetWorkingDirPath(folderPath, title->folder) != noErr) {
    ReportFileError(3, nsvErr);
    return 0;
  }
  std::string path = win32::HostPath(std::string(folderPath) +
                                     std::string(reinterpret_cast<const char*>(title->name + 1), title->name[0]));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    ReportFileError(3, fnfErr);
    return 0;
  }
  std::fclose(f);
  return 1;
}

std::int16_t ImportProjectSettings(std::int16_t, std::int16_t) {
  RecordLeastCall("ImportProjectSettings");
  return 0;
}
