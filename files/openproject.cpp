#include "files/openproject.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "files/projectfile.h"
#include "files/streams.h"
#include "model/attributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "shell/errors.h"
#include "shell/leastcalls.h"
#include "shell/menucommands.h"
#include "symbols/libraries.h"
#include "toolbox/files.h"
#include "ui/busy.h"
#include "views/planes.h"

std::int16_t OpenDocumentByType(std::int16_t folder, const unsigned char* name) {
  RecordLeastCall("OpenDocumentByType");
  if (!name || name[0] < 5) return -1;
  std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  std::string extension = text.substr(text.size() - 4);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (extension != ".kvq") return -1;
  return OpenDocument(folder, name, kProjectFileKind);
}

std::int16_t ReadProjectFile(std::int16_t slot, WindowTitleRecord* title, std::int16_t mode, std::int16_t import) {
  RecordLeastCall("ReadProjectFile");
  if (!title || slot < 0 || slot >= gWindowSlotCount) return 0;
  FileStreamRecord record{};
  const std::size_t length = title->name[0] < sizeof record.path - 1 ? title->name[0] : sizeof record.path - 1;
  std::memcpy(record.path, title->name + 1, length);
  record.folder = title->folder;
  SetCurrentFolder(title->folder);
  SpinBusyCursor(0);
  if (std::int16_t err = OpenFileStream(&record, "rb", 32768)) {
    ReportFileError(3, err);
    return 0;
  }
  WindowRecord& w = gWindowRecords[slot];
  if (!import) {
    // The file's tree replaces the new project's root.
    *w.project.lastGroupNode = -1;
    FreeAttributeStore(w.groupAttributes);
  }
  gProjectSectionMask = import ? kImportProjectMask : kOpenProjectMask;
  const std::int32_t lastObject = *w.project.lastObject;
  std::int16_t read = ReadProjectModel(slot, &record, mode, import);
  if (std::int16_t err = CloseFileStream(&record)) {
    ReportFileError(9, err);
    read = 0;
  }
  if (read) {
    std::int16_t s = slot;
    for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
      WindowRecord& x = gWindowRecords[s];
      if (x.activePlane == 3 || x.activePlane == 7) {
        x.arbitraryPlaneFlag = 1;
        ComputePlaneFrame(&x.planes[3]);
      }
      s = x.nextWindow;
      if (s == slot || s < 0 || s >= gWindowSlotCount) break;
    }
    LoadProjectSymbolLibraries(slot);
  } else if (!import) {
    DeleteAllObjects(slot, 1);
  } else {
    for (std::int32_t i = *gWindowRecords[slot].project.lastObject; i > lastObject; --i) DeleteObject(slot, i, 0);
  }
  return read;
}

std::int16_t ImportProjectSettings(std::int16_t, std::int16_t) {
  RecordLeastCall("ImportProjectSettings");
  return 0;
}
