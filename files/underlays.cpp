// Finding and loading underlay images, and their extent in the view plane.

#include "files/underlay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/errorlatch.h"
#include "base/stringlists.h"
#include "files/filedialogs.h"
#include "base/filetypes.h"
#include "files/images.h"
#include "base/streams.h"
#include "files/supportfiles.h"
#include "model/windows.h"
#include "toolbox/dialogs.h"
#include "toolbox/gworlds.h"
#include "toolbox/stdfile.h"
#include "toolbox/windows.h"

namespace {

constexpr std::int16_t kCancelled = -43;

bool ValidWindow(std::int16_t slot) {
  return gWindowRecords && slot >= 0 && slot < gWindowSlotCount && gWindowRecords[slot].window;
}

bool IsProjectionView(const WindowRecord& w) { return w.standardView >= 0; }

// Whether the file opens in the folder and its extension gives the type.
bool FoundInFolder(const char* name, std::int16_t folder, OSType type) {
  // A file that exists but whose extension yields another type counts as not found, so the search
  // goes on to the next folder.
  OSType creator = 0, found = 0;
  if (GetFileTypeByExtension(name, folder, &creator, &found, 0) != 0) return false;
  return found == type;
}

}  // namespace

std::int16_t SelectUnderlayFile(UnderlayRecord* u) {
  // The record is changed only after a file was chosen; a cancelled dialog leaves it as it was.
  if (!u) return kCancelled;
  SFReply reply{};
  std::int16_t folder = u->folder;
  AskImageFile(&reply, &folder);
  if (!reply.good || reply.fName[0] == 0) return kCancelled;
  char name[256];
  // The reply's name is a Pascal string with its length in the first byte. At most 255 characters
  // follow, which leaves room for the closing zero in name.
  std::memcpy(name, reply.fName + 1, reply.fName[0]);
  name[reply.fName[0]] = 0;
  u->folder = reply.vRefNum;
  SetFileRefStandardFolder(reply.vRefNum, &u->file);
  SetFileRefName(&u->file, name);
  OSType creator = 0, type = u->type;
  GetFileTypeByExtension(name, reply.vRefNum, &creator, &type, 0);
  // The dialog's type wins when it gives one. Otherwise the type found by extension is taken, with
  // the record's former type as the starting value.
  u->type = reply.fType ? reply.fType : type;
  return 0;
}

std::int16_t LoadUnderlay(WindowRecord* window, void* record, Rect* imageRect) {
  UnderlayRecord* u = WindowUnderlay(record);
  if (!window || !u || !u->show) return 0;
  char name[kFileRefBufferSize + 1];
  if (std::int16_t err = GetFileRefName(&u->file, name)) return err;
  if (!FoundInFolder(name, u->folder, u->type)) {
    // The project's folder comes first, when the window has a file, and the support folder second.
    // Here -1 stands for no project folder.
    std::int16_t candidates[2] = {-1, gSupportFolder};
    if (window->hasFile && *window->hasFile && window->title) candidates[0] = TitleRecordOf(*window)->folder;
    bool found = false;
    for (std::int16_t folder : candidates) {
      // Passes over the -1 placeholder, but lets a negative number through when it is the support
      // folder's own.
      if (folder < 0 && folder != gSupportFolder) continue;
      if (FoundInFolder(name, folder, u->type)) {
        u->folder = folder;
        SetFileRefStandardFolder(folder, &u->file);
        SetFileRefName(&u->file, name);
        found = true;
        break;
      }
    }
    if (!found) {
      char text[512];
      const char* format = GetIndCString(2048, 106);
      // Without the string from the list, the alert shows the bare file name.
      std::snprintf(text, sizeof text, format && *format ? format : "%s", name);
      SetAlertText(text);
      const std::int16_t answer = ShowAlert(2001, 1);
      if (answer != ok || SelectUnderlayFile(u) != 0) {
        // The user gave up on the file: the record returns to its initial values with show at 0,
        // so the next load returns at once instead of asking again. This counts as success, not as
        // an error.
        void* cell = u;
        InitUnderlay(&cell);
        return 0;
      }
      if (GetFileRefName(&u->file, name) != 0) return 0;
    }
  }
  SpinBusyCursor(0);
  GWorldPtr image = u->image;
  // Image and state are cleared before the load. If it fails, the record says not loaded, and both
  // ComputeUnderlayExtent and UnderlayExtents leave it alone.
  u->image = nullptr;
  u->state = 0;
  const std::int16_t err = LoadImageFile(&image, nullptr, name, u->folder, u->type, 0);
  if (err) {
    SetCursorKind(0);
    return err;
  }
  u->image = image;
  u->state = kUnderlayLoaded;
  ComputeUnderlayExtent(window, u);
  if (imageRect) GetPortRect(imageRect, image);
  return 0;
}

void ReportUnderlayLoadError(const UnderlayRecord* record, std::int16_t err) {
  if (!record || err == 0 || err == kUserAbortCode) return;
  char name[kFileRefBufferSize + 1] = {};
  // A name that cannot be had, or is empty, is passed as null.
  ReportImageFileError(record->type, err, GetFileRefName(&record->file, name) == 0 && name[0] ? name : nullptr);
}

std::int16_t UnderlayExtents(std::int16_t slot, double box[4], std::int16_t replace) {
  if (!ValidWindow(slot) || !box) return 0;
  const WindowRecord& w = gWindowRecords[slot];
  const UnderlayRecord* u = WindowUnderlay(w.underlay);
  if (!u || !u->show || u->state != kUnderlayLoaded || u->views != kUnderlayInProjection || !IsProjectionView(w))
    return 0;
  if (replace) {
    for (int i = 0; i < 4; ++i) box[i] = u->extent[i];
    return 1;
  }
  // Sides only move outwards: a box of 0, 0, 10, 10 with an extent of -5, 2, 8, 20 becomes -5, 0,
  // 10, 20.
  box[0] = std::fmin(box[0], u->extent[0]);
  box[1] = std::fmin(box[1], u->extent[1]);
  box[2] = std::fmax(box[2], u->extent[2]);
  box[3] = std::fmax(box[3], u->extent[3]);
  return 1;
}
