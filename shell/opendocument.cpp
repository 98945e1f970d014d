/*
 * Reads a project file into a window slot, as a fresh project or as an import, and opens a named
 * file according to its type code. ReadProjectFile takes a snapshot of the window's counts first;
 * whatever lies past those counts afterwards came from the file, and the layer, unit, font, undo
 * and clean-up steps rely on that. The model is read while a progress window polls the stream's
 * position through gCountedStream. OpenDocumentByType chooses between a project, a palette layout,
 * a passed-over support file and an alert, then refreshes palettes and menus.
 */
#include "shell/opendocument.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/filetypes.h"
#include "base/folders.h"
#include "base/menuupdates.h"
#include "base/progress.h"
#include "base/streams.h"
#include "base/stringlists.h"
#include "base/unitsystems.h"
#include "base/windowservices.h"
#include "files/openproject.h"
#include "files/projectfile.h"
#include "files/projectsections.h"
#include "files/readchecks.h"
#include "materials/attributes.h"
#include "model/activetool.h"
#include "model/attributes.h"
#include "model/copyname.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/projectfonts.h"
#include "model/undo.h"
#include "model/unitsystems.h"
#include "model/windows.h"
#include "shell/menubar.h"
#include "symbols/library/libraryfiles.h"
#include "text/fonttable.h"
#include "toolbox/devices.h"
#include "toolbox/files.h"
#include "toolbox/windows.h"
#include "ui/palettewindows.h"
#include "ui/stylepalettes.h"
#include "ui/toolpalettes.h"

// The prompts palette's title line (its header brings a text record of another name).
void ShowActiveToolTitle();

std::int32_t gProgressBytesRead = 0;
std::int32_t gProgressStartOffset = 0;

namespace {

constexpr std::int16_t kProgressTexts = 1070;
constexpr std::int16_t kImportingText = 45;
constexpr std::int16_t kOpeningText = 46;
constexpr std::int16_t kBytesReadText = 58;
constexpr std::int16_t kProjectRowId = 5;
constexpr std::int32_t kLargestReadBuffer = 32768;

// The stream the live counts read, while a project is read.
std::FILE* gCountedStream = nullptr;

// Packs four characters into one number, the first in the highest byte: "VDAT" gives 0x56444154.
// The step through unsigned char keeps a character above 127 from spreading its sign into the
// higher bytes.
constexpr OSType Code(const char (&c)[5]) {
  return static_cast<OSType>(static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24 |
                             static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16 |
                             static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8 |
                             static_cast<std::uint32_t>(static_cast<unsigned char>(c[3])));
}

std::string TextOf(const unsigned char* name) { return std::string(reinterpret_cast<const char*>(name + 1), name[0]); }

// Text beyond 255 bytes is cut, since the length has to fit the first byte. No zero is written
// after the text, so the result can't be used as a C string.
void Pascal(const std::string& text, unsigned char out[256]) {
  const std::size_t n = text.size() > 255 ? 255 : text.size();
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text.data(), n);
}

// Measures by seeking to the end and puts the stream back where it was, so it can be called on a
// stream about to be read. A failure gives 0, and a size beyond 32 bits is held at 0x7FFFFFFF.
std::int32_t FileSize(std::FILE* stream) {
  const long at = std::ftell(stream);
  if (at < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(stream);
  std::fseek(stream, at, SEEK_SET);
  return size < 0 ? 0 : (size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(size));
}

// Gives 0 while no project is being read, so the progress counts can be asked for at other times.
std::int32_t CountedPosition() {
  if (!gCountedStream) return 0;
  const long at = std::ftell(gCountedStream);
  return at < 0 ? 0 : (at > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(at));
}

// Brings the palettes up to date after a palette layout file was loaded.
void RefreshToolPalettes() {
  // The active tool goes when the layout removed its entry.
  const ToolEntry* entry =
      gActiveToolId >= 0 && gToolPalettes ? FindPaletteEntry(gMainToolPaletteIndex, gActiveToolId) : nullptr;
  if (entry && !entry->available) gActiveToolId = -1;
  CountAllPaletteTools();
  FitTornOffPalettes();
  EnsureVisiblePopoutChoices();
  SetActiveToolsFromPalette(gMainToolPaletteIndex);
  ShowActiveToolTitle();
  // A null rectangle invalidates the whole client area, and the last argument asks for the
  // background to be erased.
  if (gFrameWindow) win32::InvalidateRect(gFrameWindow, nullptr, 1);
}

}  // namespace

// The count only rises: when the reader seeks back from 900 to 300 it stays at 900, and the bar
// doesn't jump backwards.
std::int32_t ProgressBytesRead() {
  const std::int32_t at = CountedPosition();
  if (at > gProgressBytesRead) gProgressBytesRead = at;
  return gProgressBytesRead;
}

std::int32_t ProgressBytesSinceStart() {
  const std::int32_t at = CountedPosition() - gProgressStartOffset;
  if (at > gProgressBytesRead) gProgressBytesRead = at;
  return gProgressBytesRead;
}

std::int16_t ReadProjectFile(std::int16_t slot, WindowTitleRecord* title, std::int16_t mode, std::int16_t import) {
  if (!title || slot < 0 || slot >= gWindowSlotCount) return 0;
  WindowRecord& w = gWindowRecords[slot];
  // Has to come before anything is read. The last indices it holds are the border between what the
  // project had and what the file adds.
  const OpenSnapshot before = TakeOpenSnapshot(w);
  SetCurrentFolder(title->folder);
  SpinBusyCursor(0);
  CloseUndoJournal(slot);

  FileStreamRecord record{};
  SetRecordFile(&record, title->folder, title->name);
  const std::string name = TextOf(title->name);
  // This size only serves to choose the buffer, a 32nd of the file held between 512 and 32768
  // bytes: 64000 bytes give 2000, 2 MB gives 32768. The progress bar uses the size measured again
  // on the open stream.
  std::int32_t size = GetFileSizeByName(title->folder, record.path);
  std::int32_t buffer = size / 32;
  if (buffer > kLargestReadBuffer) buffer = kLargestReadBuffer;
  if (buffer < 512) buffer = 512;
  std::int16_t read = 0;
  if (std::int16_t err = OpenFileStream(&record, "rb", buffer)) {
    ReportUnreadableFile(kProjectRowId, name.c_str(), err);
  } else {
    size = FileSize(record.stream);
    char label[512];
    std::snprintf(label, sizeof label, GetIndCString(kProgressTexts, import ? kImportingText : kOpeningText),
                  name.c_str());
    unsigned char phaseTitle[256];
    Pascal(label, phaseTitle);
    OpenProgressWindow(1, 0, 1);
    SetProgressShowDelay(0);
    // Reset before the phase begins, because the count never falls by itself: the total of an
    // earlier file would otherwise show from the start.
    gProgressBytesRead = 0;
    gProgressStartOffset = 0;
    gCountedStream = record.stream;
    BeginProgressPhase(0, size, &gProgressBytesRead, phaseTitle);
    SetProgressCountLabel(GetIndCString(kProgressTexts, kBytesReadText), nullptr, ProgressBytesRead);

    if (!import) {
      // The file's tree replaces the new project's root.
      *w.project.lastGroupNode = -1;
      FreeAttributeStore(w.groupAttributes);
    }
    // Starts as the window's own system, so a read that leaves it unchanged leads to no unit
    // conversion further down.
    gFileUnitSystem = UnitSystemOfWindow(w);
    gProjectSectionMask = import ? kImportProjectMask : kOpenProjectMask;
    read = ReadProjectModel(slot, &record, mode, import);
    if (read) {
      std::int16_t s = slot;
      // Follows the project's windows through nextWindow until the chain returns to slot or leaves
      // the valid range. The counter bounds the walk, so a damaged chain that never returns to
      // slot still ends.
      for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
        WindowRecord& x = gWindowRecords[s];
        // Both values are served by the frame of planes[3], which is computed again from what was
        // read.
        if (x.activePlane == 3 || x.activePlane == 7) {
          x.arbitraryPlaneFlag = 1;
          ComputePlaneFrame(&x.planes[3]);
        }
        x.kind = kModelWindowKind;
        s = x.nextWindow;
        if (s == slot || s < 0 || s >= gWindowSlotCount) break;
      }
      ProjectModel& p = w.project;
      if (import) {
        // The rebasing is skipped when the read moved none of the group tree's markers, as there
        // is then nothing to join to the existing tree.
        if (*p.lastGroupNode != before.lastNode || *p.lastObject != before.lastObject ||
            *p.currentGroup != before.currentGroup || *p.workingGroup != before.secondGroup ||
            w.groupAttributes->lastLink != before.lastGroupAttribute)
          RebaseImportedGroupTree(slot, before.lastNode, before.lastObject, before.currentGroup, before.secondGroup,
                                  before.lastGroupAttribute);
        // The imported objects' layers are the file's: onto the layers appended for them.
        MergeImportedLayers(&w, w.layers, before.lastObject, before.lastLayer, 5);
        for (std::int32_t i = before.lastObject + 1; i <= *p.lastObject; ++i)
          if (ObjectSlotInUse(&p.objects[i])) CheckObjectLayer(slot, i);
        // Each range starts one past the snapshot, so the project's own items keep their values:
        // with a last object of 40, conversion begins at object 41. It follows the layer merge and
        // the rebasing.
        const std::int16_t system = UnitSystemOfWindow(w);
        if (gFileUnitSystem != system)
          ConvertModelUnits(slot, system, before.lastObject + 1, before.lastGroupAttribute + 1,
                            static_cast<std::int16_t>(before.lastView + 1), -1,
                            static_cast<std::int16_t>(before.lastPlane + 1),
                            static_cast<std::int16_t>(before.lastStyle + 1),
                            static_cast<std::int16_t>(before.lastLight + 1), 0);
      }
      // The screen's resolution replaces the value held before. Unit system 1 scales it by 0.3937,
      // so 96 pixels per inch become about 37.8.
      if (w.pixelsPerInch)
        *w.pixelsPerInch = GetScreenPixelsPerInch() * (UnitSystemOfWindow(w) == 1 ? 0.3937 : 1.0);
    }
    FinishProgressPhase();
    // The count routine is taken off before the stream closes, because it calls ftell on that
    // stream.
    SetProgressCountLabel("", nullptr, nullptr);
    // A failed close makes the whole read a failure. It is reported only after a successful read,
    // so a read that already failed doesn't bring a second message.
    if (std::int16_t err = CloseFileStream(&record)) {
      if (read) ReportUnreadableFile(kProjectRowId, name.c_str(), err);
      read = 0;
    }
    gCountedStream = nullptr;
    // An opened file's tree replaced the initial root: every node of it is new.
    if (read && !ValidateGroupTree(import ? before.lastNode : -1, slot)) read = 0;
    if (read) {
      SpinBusyCursor(0);
      ValidateReadObjects(before.lastObject, slot);
      SpinBusyCursor(0);
      ValidateColorAttributes(slot);
    }
    CloseProgressWindow(0);
  }

  if (read && !import && w.lights && CountNamedItems(w.lights) == 0) {
    // A project without lights gets the default ones, as a new project does; the
    // ambient light the file gave stays.
    LightListSettings kept = w.lightSettings ? *w.lightSettings : gDefaultLightSettings;
    if (CopyLightList(gDefaultLightList, &gDefaultLightSettings, w.lights, w.lightSettings) == 0 && w.lightSettings) {
      std::memcpy(w.lightSettings->values, kept.values, sizeof kept.values);
      w.lightSettings->level = kept.level;
    }
  }
  if (read) {
    StartNameCountersPastDefaults(slot);
    ReopenProjectLibraries(slot);
    // A table whose state is 0 is left alone; any other is set to 2 before its fonts are resolved.
    ProjectFontTable* fonts = FontTableOf(w.fontTable);
    if (fonts->state != 0) {
      fonts->state = 2;
      ResolveProjectFonts(slot);
    }
    // The new objects' font references count from the file's own fonts, so they are shifted by the
    // font counts the project had before the import.
    if (import)
      OffsetTextFontRefs(slot, before.lastObject + 1, before.fontCounts[0], before.fontCounts[1], before.fontCounts[2]);
  }
  ClearRedoJournal();
  if (read) ReopenUndoJournal(slot);
  SpinBusyCursor(2);

  ProjectModel& p = w.project;
  // A failed import is taken back to the snapshot: the group markers first, then the objects from
  // the last down to the first new one. Slots not in use are skipped, and lastObject is lowered at
  // the end if it still lies too high. A failed open deletes the new window's objects altogether.
  if (!read) {
    if (import) {
      if (*p.lastGroupNode > before.lastNode) *p.lastGroupNode = before.lastNode;
      *p.currentGroup = before.currentGroup;
      *p.workingGroup = before.secondGroup;
      for (std::int32_t i = *p.lastObject; i > before.lastObject; --i)
        if (ObjectSlotInUse(&p.objects[i])) DeleteObject(slot, i, 0);
      if (*p.lastObject > before.lastObject) *p.lastObject = before.lastObject;
    } else {
      DeleteAllObjects(slot, 1);
    }
    return 0;
  }
  if (import) {
    // One Undo takes the whole import back.
    std::int32_t count = 0;
    // Each imported object gets its own step, and a closing step of kind 4 carries their number.
    // Three objects give three steps and a closing 3; a single object is already one Undo and
    // needs no closing step. Only steps that were recorded are counted.
    for (std::int32_t i = before.lastObject + 1; i <= *p.lastObject; ++i)
      if (ObjectSlotInUse(&p.objects[i]) && RecordUndoStep(slot, 0, i)) ++count;
    if (count > 1) RecordUndoStep(slot, 4, count);
  }
  return 1;
}

std::int16_t OpenDocumentByType(std::int16_t folder, const unsigned char* name) {
  if (!name) return -1;
  const std::string text = TextOf(name);
  OSType creator = 0, type = 0;
  if (OSErr err = GetFileTypeAndCreator(text.c_str(), folder, &creator, &type, 0)) {
    // Said as opening the project itself would say it.
    ReportUnreadableFile(kProjectRowId, text.c_str(), err);
    return err;
  }
  std::int16_t rowId = 0;
  // The type code decides alone for a project. An unknown or plain text type says too little, so
  // the extension is looked up, and its row counts only when bit 0 of filterMask is set.
  if (type == Code("VDAT")) {
    rowId = kProjectRowId;
  } else if (type == Code("????") || type == Code("TEXT")) {
    const std::int16_t row = FindFileTypeByExtension(name, folder, -1, 0, 1);
    if (row >= 0 && (gFileTypeRows[row].filterMask & 1)) rowId = gFileTypeRows[row].id;
  }
  std::int16_t result = 0;
  if (rowId) {
    SpinBusyCursor(2);
    const FileTypeRow* row = GetFileTypeRow(-1, rowId);
    // A row without an options dialog opens at once. When the dialog is not confirmed nothing
    // opens and the result stays 0, which callers don't see as a failure.
    if (!row || row->openOptionsDialog <= 0 || RunDialog(row->openOptionsDialog) == ok)
      result = OpenDocument(folder, name, rowId);
  } else {
    const OSType ignored[] = {GetRowType(FindRowById(-11)), Code("QGEO"), Code("Qhlp"),
                              Code("Qicn"), Code("Qext"), Code("Qdef")};
    bool passed = false;
    for (OSType t : ignored) passed = passed || t == type;
    if (passed) {
      // Support files are the program's own: nothing to open.
    } else if (type == Code("Qimn")) {
      if (LoadMenuFile(text.c_str(), folder) == 0) RefreshToolPalettes();
    } else {
      SetAlertText(text.c_str());
      ShowAlert(kUnknownFormatAlert, 0);
      EmptyParamTexts();
      result = -1;
    }
  }
  // Reached after every branch above, also after a refusal or a cancelled dialog; only a null name
  // or an unreadable type returns earlier.
  ClearRedoJournal();
  RefreshAllListPalettes();
  if (gCurrentWindow >= 0) ApplyColorsToPaletteWindows(gCurrentWindow);
  UpdateEditMenuForObjects();
  UpdatePasteItems();
  UpdateSaveRevertItems();
  SpinBusyCursor(2);
  return result;
}
