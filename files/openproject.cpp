/*
 * Brings chosen kinds of settings from another project file into an open window. The ends of the
 * window's lists are recorded first; then the file is normally read twice, once into the scratch
 * window to learn its unit system and once into the target with a section mask built from the
 * requested bits. Whatever lies past the recorded ends is new, so unit conversion and the merging
 * of names start there. The steps share the globals gProjectSectionMask and gFileUnitSystem, so
 * their order matters.
 */
#include "files/openproject.h"

#include <cstring>
#include <string>

#include "base/appsettings.h"
#include "base/busy.h"
#include "base/errors.h"
#include "base/filetypes.h"
#include "base/folders.h"
#include "base/streams.h"
#include "base/stringlists.h"
#include "base/unitsystems.h"
#include "files/filedialogs.h"
#include "files/projectfile.h"
#include "files/projectmaterials.h"
#include "files/projectsections.h"
#include "files/readchecks.h"
#include "model/attributes.h"
#include "model/layers.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/projectfonts.h"
#include "model/unitsystems.h"
#include "model/windowmodel.h"
#include "model/windows.h"
#include "toolbox/files.h"
#include "toolbox/stdfile.h"

namespace {

constexpr std::int16_t kOpenFileOperation = 3;
constexpr std::int16_t kReadWriteOperation = 9;
constexpr std::int16_t kProjectRowId = 5;
constexpr std::int32_t kSettingsReadBuffer = 1024;

std::string TextOf(const unsigned char* name) { return std::string(reinterpret_cast<const char*>(name + 1), name[0]); }

}  // namespace

// Records last indices, so the first item a later read appends is the recorded value plus one:
// lastView 4 makes 5 the first new view. The window must have its model, lists and font table
// allocated; the colour table may be null, and colors then stays zeroed.
OpenSnapshot TakeOpenSnapshot(const WindowRecord& w) {
  OpenSnapshot s{};
  const ProjectModel& p = w.project;
  s.lastObject = *p.lastObject;
  s.lastNode = *p.lastGroupNode;
  s.currentGroup = *p.currentGroup;
  s.secondGroup = *p.workingGroup;
  s.lastGroupAttribute = w.groupAttributes->lastLink;
  s.lastView = w.namedViews->lastIndex;
  s.lastPlane = w.namedPlanes->lastIndex;
  s.lastStyle = w.surfaceStyles->lastIndex;
  s.lastLight = w.lights->lastIndex;
  s.lastLayer = w.layers->lastLayer;
  const ProjectFontTable* fonts = FontTableOf(w.fontTable);
  s.fontCounts[0] = fonts->trueTypeCount;
  s.fontCounts[1] = fonts->type1Count;
  s.fontCounts[2] = fonts->otherCount;
  if (w.colorTable) s.colors = *w.colorTable;
  return s;
}

std::int16_t UnitSystemOfWindow(const WindowRecord& w) { return w.unitFormat && w.unitFormat->unitType == 1 ? 1 : 0; }

void SetRecordFile(FileStreamRecord* out, std::int16_t folder, const unsigned char* name) {
  // A length-prefixed name can be 255 bytes long; whatever does not fit in path together with the
  // closing zero is cut off.
  const std::size_t length = name[0] < sizeof out->path - 1 ? name[0] : sizeof out->path - 1;
  std::memcpy(out->path, name + 1, length);
  out->path[length] = 0;
  out->folder = folder;
}

// Each set bit adds its table entry, and entries may overlap: 18 (2 and 16) gives 0x1810 | 0x18000
// = 0x19810. The result is tested against 1 << kind, so renumbering a section means changing the
// entries here.
std::uint32_t SettingsImportMask(std::int16_t bits) {
  static constexpr std::uint32_t kCategoryMasks[6] = {0x8000, 0x1810, 0x120, 0x200, 0x18000, 0x20000};
  std::uint32_t mask = 0;
  for (int i = 0; i < 6; ++i)
    if (bits & (1 << i)) mask |= kCategoryMasks[i];
  return mask;
}

std::int16_t ImportSettingsFromFile(std::int16_t slot, std::int16_t bits, std::int16_t folder,
                                    const unsigned char* name) {
  if (slot < 0 || slot >= gWindowSlotCount || !name) return 0;
  WindowRecord& w = gWindowRecords[slot];
  const OpenSnapshot before = TakeOpenSnapshot(w);
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  SetCurrentFolder(folder);
  FileStreamRecord record{};
  SetRecordFile(&record, folder, name);
  std::int16_t result = 0;
  if (std::int16_t err = OpenFileStream(&record, "rb", kSettingsReadBuffer)) {
    ReportFileError(kOpenFileOperation, err);
    SetCurrentFolder(saved);
    return 0;
  }
  // A first pass into the hidden window only learns the file's unit system.
  gFileUnitSystem = UnitSystemOfWindow(w);
  WindowRecord& scratch = gWindowRecords[kScratchProjectSlot];
  bool read = true;
  // Skipped when the scratch window is not set up or is itself the target; gFileUnitSystem then
  // enters the second read naming the window's own system.
  if (scratch.slotState != kSlotFree && scratch.project.lastObject && slot != kScratchProjectSlot) {
    gProjectSectionMask = 1u << kSectionSettings;
    read = ReadProjectModel(kScratchProjectSlot, &record, 0, 1) != 0;
    ClearWindowModel(kScratchProjectSlot);
    // ReadProjectModel takes the header from the stream's current position, so the second pass has
    // to start from the beginning again.
    if (std::fseek(record.stream, 0, SEEK_SET) != 0) read = false;
  }
  if (read) {
    gProjectSectionMask = SettingsImportMask(bits);
    read = ReadProjectModel(slot, &record, 0, 1) != 0;
  }
  // A failed read needs no undoing here, because ReadProjectModel rolls the window back itself
  // before returning 0.
  if (read) {
    result = 1;
    const auto firstView = static_cast<std::int16_t>(before.lastView + 1);
    const auto firstPlane = static_cast<std::int16_t>(before.lastPlane + 1);
    const auto firstStyle = static_cast<std::int16_t>(before.lastStyle + 1);
    const auto firstLight = static_cast<std::int16_t>(before.lastLight + 1);
    const std::int16_t system = UnitSystemOfWindow(w);
    // The first indices passed are those of the read's additions. This precedes the merges, which
    // work from the same recorded ends.
    if (gFileUnitSystem != system)
      ConvertModelUnits(slot, system, -1, -1, firstView, -1, firstPlane, firstStyle, firstLight, 0);
    const std::string source = TextOf(name);
    if (bits & 0x04) MergeImportedLayers(&w, w.layers, *w.project.lastObject, before.lastLayer, 5);
    if (bits & 0x02) {
      ResolveImportedViews(firstView, w.namedViews, source.c_str());
      NextDefaultViewNumber(w.namedViews);
    }
    if (bits & 0x08) {
      ResolveImportedPlanes(firstPlane, w.namedPlanes, source.c_str());
      NextDefaultPlaneNumber(w.namedPlanes);
    }
    if ((bits & 0x10) && w.colorTable) {
      // The new styles' colours go into the old table, which then stays the window's.
      WindowColorTable readTable = *w.colorTable;
      // The snapshot's copy carries the palette handle from before the read, so the present handle
      // is saved across the assignment and put back.
      const PaletteHandle palette = w.colorTable->palette;
      *w.colorTable = before.colors;
      w.colorTable->palette = palette;
      const ProjectFileMaterials& materials = gProjectFileMaterials.Get();
      if (materials.syncPaletteWithSurfaceStyles) materials.syncPaletteWithSurfaceStyles(slot, &readTable, firstStyle);
      MergeNamedListItems(slot, w.surfaceStyles, *w.project.lastObject, before.lastStyle, 8040, 22, 5);
      if (materials.resolveProjectImageFiles) materials.resolveProjectImageFiles(slot, folder, firstStyle);
      if (materials.syncPaletteWithSurfaceStyles) materials.syncPaletteWithSurfaceStyles(slot, nullptr, 0);
    }
    if (bits & 0x20) {
      MergeNamedListItems(slot, w.lights, *w.project.lastObject, before.lastLight, 3000, 2, -1);
      ValidateCurrentLight(w.lights);
    }
  }
  if (std::int16_t err = CloseFileStream(&record)) {
    ReportFileError(kReadWriteOperation, err);
    result = 0;
  }
  SetCurrentFolder(saved);
  SpinBusyCursor(2);
  return result;
}

std::int16_t ImportProjectSettings(std::int16_t window, std::int16_t bits) {
  SFReply reply{};
  AskOpenFileOfType(&reply, 0, GetIndCString(gSupportNameList, 9), 0, 0, "Select kelv\xF9Q Project File", 0, 0,
                    kProjectRowId, -4000);
  if (!reply.good) return 0;
  return ImportSettingsFromFile(window, bits, reply.vRefNum, reply.fName);
}
