/*
 * Saves a window's project to a file and reads one back, whole or in part. A file is a header, a
 * directory and sections: the writer puts out an empty directory, writes the sections while noting
 * their offsets, then goes back and fills it in, and the reader seeks from entry to entry.
 * gProjectSectionMask chooses the sections in both directions and must be set beforehand. The
 * reader records where the window's lists end and cuts them back on failure or abort. Saving goes
 * through a temporary file that is renamed over the project once complete.
 */
#include "files/projectfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "base/blocks.h"
#include "base/byteorder.h"
#include "files/fieldtransfer.h"
#include "files/objectrecords.h"
#include "files/projectmaterials.h"
#include "files/projectsections.h"
#include "files/readchecks.h"
#include "base/streams.h"
#include "files/windowsetup.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/oldgroups.h"
#include "model/unitsystems.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/paths.h"
#include "platform/win32/strings.h"
#include "model/symboltables.h"
#include "model/projectfonts.h"
#include "toolbox/files.h"

UpwardInterface<ProjectFileMaterials> gProjectFileMaterials("ProjectFileMaterials");

std::int16_t gProjectFileVersion = 73;
std::int32_t gFileProgressCount = 0;
std::int16_t gKeepBackup = 1;
std::int16_t gCompressProjectFiles = 0;
bool gProjectReadAborted = false;
std::uint32_t gProjectSectionMask = kOpenProjectMask;

namespace {

using Byte = std::uint8_t;

constexpr std::int16_t kProjectRow = 5;  // the project row of the file-type table
constexpr std::int16_t kReadWriteError = 9;
constexpr std::int16_t kUnknownFormat = 17;
constexpr std::int16_t kUnrecognisableFormat = 10;
constexpr std::int32_t kIndexWidth = 4;
constexpr char kSecondBlockText[] = "kelvQ project";

// The order the writer writes the sections in.
constexpr std::int16_t kWriteOrder[] = {kSectionWindowSetups, kSectionSettings,    kSectionNamedViews,
                                        kSectionNamedPlanes,  kSectionLayers,      kSectionDisplaySettings,
                                        kSectionFontTable,    kSectionSymbols,     kSectionColorTable,
                                        kSectionGroupTree,    kSectionObjects,     kSectionSurfaceStyles,
                                        kSectionLights};

// When reading, the kind comes straight from the file and may be any 16-bit value. Shifting by a
// negative number or by 32 and more is undefined, so those are refused first; unused directory
// entries carry -1 and drop out here too.
bool InMask(std::int16_t kind) { return kind >= 0 && kind < 32 && (gProjectSectionMask & (1u << kind)) != 0; }

// The abort poll must not disturb the error number a failed transfer left.
bool AbortPolled() {
  const int saved = errno;
  const bool aborted = UserAborted() != 0;
  errno = saved;
  return aborted;
}

// Stores sixteen characters as 16-bit values, high byte first whatever the file's byte order, each
// raised by kVersionCharacterOffset. strncpy pads a short text with zeros, which are written as
// the bare offset. The loop fills 32 bytes of the block.
void EncodeText(const char* text, Byte block[kVersionBlockSize]) {
  char chars[16] = {};
  std::strncpy(chars, text, sizeof chars);
  for (int i = 0; i < 16; ++i) {
    const auto v = static_cast<std::uint16_t>(static_cast<Byte>(chars[i]) + kVersionCharacterOffset);
    block[2 * i] = static_cast<Byte>(v >> 8);
    block[2 * i + 1] = static_cast<Byte>(v);
  }
}

// False when a value is no shifted character.
bool DecodeText(const Byte block[kVersionBlockSize], char text[17]) {
  // A value below the offset or more than 255 above it cannot come from EncodeText, so a foreign
  // file is recognised by its first bytes.
  for (int i = 0; i < 16; ++i) {
    const auto v = static_cast<std::uint16_t>(block[2 * i] << 8 | block[2 * i + 1]);
    if (v < kVersionCharacterOffset || v > kVersionCharacterOffset + 255) return false;
    text[i] = static_cast<char>(v - kVersionCharacterOffset);
  }
  text[16] = 0;
  return true;
}

// A project is large and opens several files: a file grown past its limit counts as a
// full disk, and running out of file handles has its own code.
std::int16_t ProjectCodeOfErrno(int error) {
  switch (error) {
    case EFBIG:
      return dskFulErr;
    case EMFILE:
    case ENFILE:
      return tmfoErr;
    default:
      return CodeOfErrno(error);
  }
}

// ---------------------------------------------------------------------------
// Writing

std::int16_t WriteSection(std::int16_t window, std::int16_t kind, std::FILE* stream, std::int16_t method,
                          std::int32_t* count) {
  WindowRecord& w = gWindowRecords[window];
  *count = -1;
  switch (kind) {
    case kSectionWindowSetups:
      return WriteWindowSetups(window, stream, count);
    case kSectionSettings:
      return TransferProjectSettings(window, gProjectFileVersion, WriteStream, stream, kIndexWidth, 0);
    case kSectionNamedViews:
      *count = w.namedViews->lastIndex + 1;
      return WriteNamedViews(window, stream);
    case kSectionNamedPlanes:
      *count = w.namedPlanes->lastIndex + 1;
      return WriteNamedPlanes(window, stream);
    case kSectionLayers: {
      std::int16_t layers = 0;
      std::int16_t err = WriteLayers(window, stream, &layers);
      *count = layers;
      return err;
    }
    case kSectionDisplaySettings:
      *count = 3;
      return TransferDisplaySettings(window, 3, WriteStream, stream);
    case kSectionFontTable:
      *count = 1;
      return TransferFontTable(window, gProjectFileVersion, WriteStream, stream);
    case kSectionSymbols:
      *count = 1;
      return WriteSymbolSection(window, stream);
    case kSectionColorTable:
      *count = 1;
      return TransferColorTable(w.colorTable, kRealFormatDouble, stream, WriteStream);
    case kSectionGroupTree:
      return WriteGroupTree(window, stream, count);
    case kSectionObjects:
      *count = *w.project.lastObject + 1;
      return WriteAllObjects(window, stream, gProjectFileVersion, kIndexWidth, method);
    case kSectionSurfaceStyles:
      *count = w.surfaceStyles->lastIndex + 1;
      return WriteSurfaceStyles(window, method, stream);
    case kSectionLights:
      *count = w.lights->lastIndex + 1;
      return WriteLights(window, method, stream);
    default:
      return 0;
  }
}

bool ProjectHasText(const WindowRecord& w) {
  for (std::int32_t i = 0; i <= *w.project.lastObject; ++i)
    if (w.project.objects[i].text) return true;
  return false;
}

// Being in the mask is not always enough: the font table also needs a text object, the symbols
// need data, and the objects need a last index of at least 0. A section refused here gets no
// directory entry.
bool SectionWanted(std::int16_t window, std::int16_t kind, std::int16_t writeWindows) {
  const WindowRecord& w = gWindowRecords[window];
  if (!InMask(kind)) return false;
  switch (kind) {
    case kSectionWindowSetups:
      return writeWindows != 0;
    case kSectionFontTable:
      return w.fontTable && FontTableOf(w.fontTable)->state != 0 && ProjectHasText(w);
    case kSectionSymbols:
      return ProjectHasSymbolData(window);
    case kSectionObjects:
      return *w.project.lastObject >= 0;
    default:
      return true;
  }
}

// Serves both directions: t decides whether the fields are stored or filled. The field order is
// the file's layout, and kStoredDirectoryEntrySize has to agree with it, because the reader checks
// the remaining size with that constant.
std::int16_t TransferDirectory(FieldTransfer& t, ProjectDirectoryEntry* entries, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    std::int16_t err = t.I16(&entries[i].kind);
    if (!err) err = t.I16(&entries[i].count);
    if (!err) err = t.I32(&entries[i].offset);
    if (err) return err;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Reading

// What the project held before a read: everything after it is new.
struct ReadSnapshot {
  std::int32_t lastObject;
  std::int32_t lastNode;
  std::int32_t currentGroup;
  std::int32_t workingGroup;
  std::int32_t storeLasts[3];
  std::int16_t lastView;
  std::int16_t lastPlane;
  std::int16_t lastLayer;
  std::int16_t firstLayer;
  std::int16_t layerTail;
  // An append may rewrite the link of the old last layer, so that link is kept along with the
  // ends.
  std::int16_t layerTailNext;
  struct List {
    std::int16_t last, first, tail, current, tailNext;
  } styles, lights;
  std::int16_t references;
  ProjectFontTable fonts;
  std::vector<Byte> colors;
};

ReadSnapshot::List TakeList(const NamedList* list) {
  ReadSnapshot::List s{list->lastIndex, list->firstItem, list->lastItem, list->currentItem, -1};
  // The bounds check matters when the tail is no valid index, as in an empty list; tailNext then
  // stays -1 and RestoreList, testing the same bounds, leaves the links alone.
  if (list->lastItem >= 0 && list->lastItem <= list->lastIndex) s.tailNext = NamedItemAt(list, list->lastItem)->next;
  return s;
}

void RestoreList(NamedList* list, const ReadSnapshot::List& s) {
  list->lastIndex = s.last;
  list->firstItem = s.first;
  list->lastItem = s.tail;
  list->currentItem = s.current;
  if (s.tail >= 0 && s.tail <= s.last) NamedItemAt(list, s.tail)->next = s.tailNext;
}

ReadSnapshot TakeSnapshot(const WindowRecord& w) {
  ReadSnapshot s{};
  const ProjectModel& p = w.project;
  s.lastObject = *p.lastObject;
  s.lastNode = *p.lastGroupNode;
  s.currentGroup = *p.currentGroup;
  s.workingGroup = *p.workingGroup;
  s.storeLasts[0] = w.groupAttributes->lastLink;
  s.storeLasts[1] = w.groupAttributes->lastValue;
  s.storeLasts[2] = w.groupAttributes->lastData;
  s.lastView = w.namedViews->lastIndex;
  s.lastPlane = w.namedPlanes->lastIndex;
  const LayerList* layers = w.layers;
  s.lastLayer = layers->lastLayer;
  s.firstLayer = layers->firstInOrder;
  s.layerTail = -1;
  // Follows the chain to its last layer. The counter n ends the walk after lastLayer + 1 steps, so
  // links that form a ring cannot hold it: with lastLayer 2 at most three layers are visited.
  for (std::int16_t i = layers->firstInOrder, n = 0; i >= 0 && i <= layers->lastLayer && n <= layers->lastLayer;
       i = layers->layers[i].next, ++n)
    s.layerTail = i;
  s.layerTailNext = s.layerTail >= 0 ? layers->layers[s.layerTail].next : -1;
  s.styles = TakeList(w.surfaceStyles);
  s.lights = TakeList(w.lights);
  s.references = w.symbolReferences->lastEntry;
  s.fonts = *FontTableOf(w.fontTable);
  const auto* table = reinterpret_cast<const Byte*>(w.colorTable);
  s.colors.assign(table, table + sizeof(WindowColorTable));
  return s;
}

// Nothing a failed read appended stays: the new objects, nodes, store entries,
// list items and windows, and what a merge changed.
void RollBack(std::int16_t window, const ReadSnapshot& s, std::int16_t merge, const std::vector<std::int16_t>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) ReleaseReadWindow(*it);
  WindowRecord& w = gWindowRecords[window];
  ProjectModel& p = w.project;
  // Works from the top down: with 9 recorded and 14 now, objects 14 to 10 are deleted. The next
  // line covers the case where the last index still lies above the recorded one afterwards.
  for (std::int32_t i = *p.lastObject; i > s.lastObject; --i) DeleteObject(window, i, 0);
  if (*p.lastObject > s.lastObject) *p.lastObject = s.lastObject;
  if (*p.lastGroupNode > s.lastNode) *p.lastGroupNode = s.lastNode;
  *p.currentGroup = s.currentGroup;
  *p.workingGroup = s.workingGroup;
  AttributeStore* store = w.groupAttributes;
  // The ends are only lowered: a store that by now stops short of the recorded index is not
  // stretched over entries it no longer has.
  if (store->lastLink > s.storeLasts[0]) store->lastLink = s.storeLasts[0];
  if (store->lastValue > s.storeLasts[1]) store->lastValue = s.storeLasts[1];
  if (store->lastData > s.storeLasts[2]) store->lastData = s.storeLasts[2];
  if (w.namedViews->lastIndex > s.lastView) w.namedViews->lastIndex = s.lastView;
  if (w.namedPlanes->lastIndex > s.lastPlane) w.namedPlanes->lastIndex = s.lastPlane;
  RestoreList(w.surfaceStyles, s.styles);
  RestoreList(w.lights, s.lights);
  if (w.symbolReferences->lastEntry > s.references) w.symbolReferences->lastEntry = s.references;
  FreePendingSymbolLibraries();
  ProjectFontTable* fonts = FontTableOf(w.fontTable);
  // If the table had state 0 before the read, one set up by the read is freed whole; otherwise
  // each count falls back to the smaller of the present and the recorded one.
  if (s.fonts.state == 0) {
    if (fonts->state != 0) FreeProjectFontTable(window, 1);
  } else {
    fonts->trueTypeCount = fonts->trueTypeCount > s.fonts.trueTypeCount ? s.fonts.trueTypeCount : fonts->trueTypeCount;
    fonts->type1Count = fonts->type1Count > s.fonts.type1Count ? s.fonts.type1Count : fonts->type1Count;
    fonts->otherCount = fonts->otherCount > s.fonts.otherCount ? s.fonts.otherCount : fonts->otherCount;
    fonts->state = s.fonts.state;
  }
  // Layers and colours are put back for a merge only. The byte copy would also bring back the
  // recorded palette handle, so the present one is saved around it.
  if (merge) {
    LayerList* layers = w.layers;
    layers->lastLayer = s.lastLayer;
    layers->firstInOrder = s.firstLayer;
    if (s.layerTail >= 0) layers->layers[s.layerTail].next = s.layerTailNext;
    PaletteHandle palette = w.colorTable->palette;
    std::memcpy(w.colorTable, s.colors.data(), s.colors.size());
    w.colorTable->palette = palette;
  }
}

// One section of the directory.
std::int16_t ReadSection(std::int16_t window, const ProjectDirectoryEntry& e, std::int16_t version,
                         std::int16_t indexWidth, std::int16_t windowsMode, std::int16_t merge, bool withVersion,
                         std::FILE* stream, std::vector<std::int16_t>* remap, std::vector<std::int16_t>* made,
                         bool* stylesRead) {
  WindowRecord& w = gWindowRecords[window];
  switch (e.kind) {
    case kSectionWindowSetups:
      // A section that is unwanted, or that the file's version rules out, returns 0 without
      // touching the stream; the caller seeks to each entry's offset itself, so nothing has to be
      // skipped over.
      if (windowsMode == 0 || version == 43) return 0;
      return ReadWindowSetups(window, windowsMode, withVersion, e.count, stream, made);
    case kSectionSettings:
      return TransferProjectSettings(window, version, ReadStream, stream, indexWidth, merge);
    case kSectionNamedViews:
      return ReadNamedViews(w.namedViews, e.count, version, stream);
    case kSectionOldViews:
      return ReadOldViewRecords(w.namedViews, e.count, stream);
    case kSectionNamedPlanes:
      return ReadNamedPlanes(w.namedPlanes, e.count, version, stream);
    case kSectionLayers:
      return ReadLayers(window, e.count, merge, stream);
    case kSectionDisplaySettings:
      return TransferDisplaySettings(window, e.count, ReadStream, stream);
    case kSectionFontTable:
      return version >= 32 ? TransferFontTable(window, version, ReadStream, stream) : 0;
    // Fills remap, which the objects section then passes on, so the symbols must come earlier in
    // the directory, as kWriteOrder puts them.
    case kSectionSymbols:
      return version >= 39 ? ReadSymbolSection(window, version, stream, remap) : 0;
    case kSectionColorTable:
      return version >= 39 ? ReadWindowColorTable(window, stream) : 0;
    case kSectionGroupTree:
      return version >= 10 ? ReadGroupTree(window, version, indexWidth, e.count, stream) : 0;
    case kSectionObjects:
      return ReadAllObjects(window, stream, version, indexWidth, e.count, remap->empty() ? nullptr : remap->data(),
                            static_cast<std::int32_t>(remap->size()));
    case kSectionSurfaceStyles:
      *stylesRead = true;
      return ReadSurfaceStyles(window, version, e.count, stream);
    case kSectionLights:
      return ReadLights(window, version, e.count, stream);
    default:
      return 0;
  }
}

}  // namespace

// Gives the version times ten: "7.3" becomes 7.3, then 73.5, whose whole part is 73. The added
// half also absorbs the rounding error of the decimal fraction. Text without a leading number
// gives 0.
std::int16_t ProjectVersionNumber(const char* text) {
  // The longest leading part that reads as a number.
  double value = 0;
  const char* p = text;
  while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  if (*p == '.') {
    double scale = 0.1;
    for (++p; *p >= '0' && *p <= '9'; ++p, scale /= 10) value += (*p - '0') * scale;
  }
  const double number = value * 10 + 0.5;
  return ClampToInteger<std::int16_t>(number > 32767 ? 32767 : number);
}

std::int16_t WriteProjectModel(std::int16_t window, std::FILE* stream, std::int16_t writeWindows,
                               std::int16_t method) {
  gFileRealFormat = kRealFormatDouble;
  gFileByteOrder = kLittleEndianFile;
  gFileLongCoordinates = 1;
  const std::int16_t version = ProjectVersionNumber(kProgramVersionText);
  SpinBusyCursor(0);
  FieldTransfer t(WriteStream, stream);
  std::int16_t err = 0;
  ProjectDirectoryEntry directory[kProjectDirectorySize];
  // Unused entries keep kind -1, which InMask refuses, so the reader passes over them.
  for (ProjectDirectoryEntry& e : directory) e = {-1, -1, 0};
  long directoryAt = -1;
  std::int16_t used = 0;
  std::clearerr(stream);
  {
    Byte block[kVersionBlockSize];
    EncodeText(kProgramVersionText, block);
    err = t.Bytes(block, sizeof block);
    EncodeText(kSecondBlockText, block);
    if (!err) err = t.Bytes(block, sizeof block);
    // These version conditions mirror the header in ReadProjectModel one for one; a field added on
    // one side alone would shift everything after it.
    Byte flags[2] = {kLittleEndianFile, 1};
    if (!err && version >= 70) err = t.Bytes(flags, 2);
    std::int32_t realFormat = kRealFormatDouble, width = kIndexWidth;
    if (!err && version >= 43) err = t.I32(&realFormat);
    if (!err && version >= 26) err = t.I32(&width);
    std::int16_t size = kProjectDirectorySize;
    if (!err) err = t.I16(&size);
    if (!err) {
      directoryAt = std::ftell(stream);
      err = TransferDirectory(t, directory, kProjectDirectorySize);
    }
  }
  if (!err && AbortPolled()) return 0;
  // Each of the thirteen kinds occurs once, so at most thirteen directory slots are used; a
  // section added to kWriteOrder needs kProjectDirectorySize to have room for it.
  for (std::int16_t kind : kWriteOrder) {
    if (err) break;
    if (!SectionWanted(window, kind, writeWindows)) continue;
    ProjectDirectoryEntry& e = directory[used++];
    e.kind = kind;
    e.offset = static_cast<std::int32_t>(std::ftell(stream));
    std::int32_t count = -1;
    err = WriteSection(window, kind, stream, method, &count);
    // The entry holds 16 bits, so a larger count is capped: 40000 objects are recorded as 32767.
    e.count = static_cast<std::int16_t>(count > 32767 ? 32767 : count);
    // An abort ends the write with 0 and no message, unlike the errors reported at the end.
    if (err == kUserAbortCode) return 0;
    if (err) break;
    if (kind != kSectionObjects) ++gFileProgressCount;
    if (kind == kSectionObjects) {
      SpinBusyCursor(0);
    } else if (kind != kSectionSurfaceStyles && kind != kSectionLights) {
      if (AbortPolled()) return 0;
      if (kind != kSectionWindowSetups) SpinBusyCursor(0);
    }
  }
  if (!err) {
    // The end is noted before going back to the directory, so that the stream can be left after
    // the last section and not inside the header.
    const long end = std::ftell(stream);
    if (std::ferror(stream) || end < 0 || std::fseek(stream, directoryAt, SEEK_SET) != 0) {
      err = StreamErrorCode(stream);
    } else if (!(err = TransferDirectory(t, directory, kProjectDirectorySize))) {
      if (std::fseek(stream, end, SEEK_SET) != 0 || std::ferror(stream)) err = StreamErrorCode(stream);
    }
  }
  if (err) {
    ReportFileError(kReadWriteError, err);
    return 0;
  }
  return 1;
}

namespace {

// A project that cannot be read is named, with the cause, wherever the reading failed.
void ReportUnreadableProject(const FileStreamRecord* record, std::int16_t code, std::int16_t cause = 0) {
  // The name shown is whatever follows the last slash, backslash or colon: "C:\jobs\plan" is
  // reported as "plan". Without a record it is empty.
  const char* path = record ? record->path : "";
  const char* leaf = path;
  for (const char* c = path; *c; ++c)
    if (*c == '/' || *c == '\\' || *c == ':') leaf = c + 1;
  ReportUnreadableFile(kProjectRow, leaf, code, cause);
}

}  // namespace

std::int16_t ReadProjectModel(std::int16_t window, FileStreamRecord* record, std::int16_t windowsMode,
                              std::int16_t merge) {
  std::FILE* stream = record->stream;
  gProjectReadAborted = false;
  SpinBusyCursor(0);
  FieldTransfer t(ReadStream, stream);
  std::int16_t err = 0;

  // The header, read before anything is decided.
  const long start = std::ftell(stream);
  long fileSize = -1;
  if (start >= 0 && std::fseek(stream, 0, SEEK_END) == 0) fileSize = std::ftell(stream);
  if (start < 0 || fileSize < 0 || std::fseek(stream, start, SEEK_SET) != 0) {
    ReportUnreadableProject(record, StreamErrorCode(stream));
    return 0;
  }
  Byte block[kVersionBlockSize];
  char text[17];
  if ((err = t.Bytes(block, sizeof block))) {
    ReportUnreadableProject(record, err);
    return 0;
  }
  const bool decoded = DecodeText(block, text);
  const std::int16_t version = decoded ? ProjectVersionNumber(text) : 0;
  // The !decoded test has to come first, because text has no closing zero when decoding failed.
  // After that a newer file is refused on either of two grounds, the comparison of the texts or
  // that of the version numbers.
  if (!decoded || win32::lstrcmpA(kProgramVersionText, text) < 0 || version > gProjectFileVersion) {
    ReportUnreadableProject(record, -1, kUnknownFormat);
    return 0;
  }
  const bool withVersion = win32::lstrcmpA(text, kRecordVersionText) >= 0;
  err = t.Bytes(block, sizeof block);
  // These defaults stand for files that lack the fields: below version 43 the real format is 1,
  // and below 26 indices are 2 bytes wide.
  std::int32_t realFormat = 1, indexWidth = 2;
  Byte flags[2] = {0, 0};
  if (!err && version >= 70) err = t.Bytes(flags, 2);
  // Set as soon as the flags are known, because the integers that follow are already in the file's
  // byte order. Files below version 70 have no flags and use 0 for both.
  gFileByteOrder = flags[0];
  gFileLongCoordinates = flags[1];
  if (!err && version >= 43) err = t.I32(&realFormat);
  gFileRealFormat = realFormat;
  if (!err && version >= 26) err = t.I32(&indexWidth);
  std::uint16_t n = 0;
  if (!err) err = t.U16(&n);
  if (!err && (indexWidth != 2 && indexWidth != 4)) err = kDamagedDataCode;
  // The directory must fit in what remains of the file before its entries are read. The vector is
  // sized even after an error, but n has 16 bits and cannot exceed 65535.
  if (!err && !t.Fits(static_cast<std::int64_t>(n) * kStoredDirectoryEntrySize)) err = kDamagedDataCode;
  std::vector<ProjectDirectoryEntry> directory(n);
  if (!err) err = TransferDirectory(t, directory.data(), n);
  if (err) {
    ReportUnreadableProject(record, err);
    return 0;
  }

  WindowRecord& w = gWindowRecords[window];
  // From here on the window may change, so every failure below has to go through RollBack; the
  // earlier ones could simply return.
  const ReadSnapshot before = TakeSnapshot(w);
  const bool hadStyles = w.surfaceStyles->lastIndex >= 0;
  std::vector<std::int16_t> remap;
  std::vector<std::int16_t> made;
  bool stylesRead = false;
  bool aborted = false;
  for (const ProjectDirectoryEntry& e : directory) {
    // An entry pointing outside the file is passed over, not treated as damage. Offsets count from
    // the start of the file, not from the header's position.
    if (e.offset < 0 || e.offset > fileSize) continue;
    if (std::fseek(stream, e.offset, SEEK_SET) != 0) {
      err = StreamErrorCode(stream);
      break;
    }
    if (AbortPolled()) {
      aborted = true;
      break;
    }
    if (!InMask(e.kind)) continue;
    err = ReadSection(window, e, version, static_cast<std::int16_t>(indexWidth), windowsMode, merge, withVersion,
                      stream, &remap, &made, &stylesRead);
    if (err) break;
  }
  // Reached after success, failure and abort alike, since the loop is left by break and not by
  // return.
  FreeBlockScratch();
  if (!err && !aborted) {
    const std::int32_t firstObject = before.lastObject + 1;
    const auto firstView = static_cast<std::int16_t>(before.lastView + 1);
    const auto firstPlane = static_cast<std::int16_t>(before.lastPlane + 1);
    // Older files are brought up to date in a fixed order, each step only while no error has
    // occurred, and the first indices tell the steps where the read's additions begin. In a metric
    // window version 37 goes through the unit conversion and version 38 does not.
    err = ConvertOldObjectAttributes(window, version, firstObject);
    if (!err && version < 38 && w.unitFormat->unitType == 1)
      ConvertModelUnits(window, 1, firstObject, -1, firstView, -1, firstPlane, -1, -1,
                        static_cast<std::int16_t>(merge ? 0 : -1));
    if (!err && version <= 50) err = CreateLightsFromViewSuns(&w, firstView);
    // When the mask includes styles but the file had no such section, they are made from the
    // colour table. The exception is a merge that added no objects to a project with styles, from
    // a file later than version 50: version 60 is left alone there, version 50 still gets styles.
    if (!err && !stylesRead && InMask(kSectionSurfaceStyles) &&
        !(merge && hadStyles && *w.project.lastObject < firstObject && version > 50))
      if (auto create = gProjectFileMaterials->createPaletteSurfaceStyles) err = create(w.colorTable, w.surfaceStyles);
    if (!err && version < 61 && InMask(kSectionGroupTree))
      ConvertOldGroupTree(window, before.lastNode + 1, firstObject, merge);
    // A merge's tree is rebased onto the project's indices afterwards: refused here when it cannot be.
    if (!err && merge && (InMask(kSectionGroupTree) || InMask(kSectionObjects)) &&
        !ImportedGroupTreeRebases(window, before.lastNode, before.lastObject, before.storeLasts[0]))
      err = kDamagedDataCode;
  }
  if (err || aborted) {
    // Lets the caller tell a user's abort, which shows no message, from a failure; both return 0.
    gProjectReadAborted = aborted || err == kUserAbortCode;
    if (err && err != kUserAbortCode) {
      if (err == -2)
        ReportUnreadableProject(record, -2, kUnrecognisableFormat);
      else
        ReportUnreadableProject(record, err);
    }
    RollBack(window, before, merge, made);
    return 0;
  }
  CheckReadWindowLists(window);
  // A merge's objects name the file's layers until the importer has shifted them.
  if (!merge)
    for (std::int32_t i = before.lastObject + 1; i <= *w.project.lastObject; ++i) CheckObjectLayer(window, i);
  return 1;
}

// A dot starts an extension only inside the last path component and not as its first character
// after the slash: "/a/plan.x" gives "/a/plan.bak", "/a.b/plan" gives "/a.b/plan.bak" and
// "/a/.plan" gives "/a/.plan.bak".
std::string ProjectBackupPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? path.substr(0, dot) : path) + ".bak";
}

namespace {

constexpr std::int16_t kRemoveBackupFailed = 18;  // STR# 134: "Unable to remove previous backup file."
constexpr std::int16_t kFileLockedCode = -45;     // STR# 131: "File is locked."

// The file about to be replaced becomes the backup: a second name for it, so that the
// project file itself stays in place until the new one is renamed over it. Where no second
// name can be made the backup is a copy; failing that the save goes on without one.
void KeepProjectBackup(const std::string& target) {
  struct stat existing;
  if (::stat(target.c_str(), &existing) != 0) return;
  const std::string backup = ProjectBackupPath(target);
  // A project itself named .bak would be its own backup, and removing the old backup would delete
  // it, so it gets none.
  if (backup == target) return;
  // The old backup has to go first, because link fails when the new name exists. ENOENT only means
  // that there was none.
  if (std::remove(backup.c_str()) != 0 && errno != ENOENT) {
    ReportFileError(kRemoveBackupFailed, ProjectCodeOfErrno(errno));
    return;
  }
  // After the link both names refer to one file. The later rename gives the project's name to the
  // new file and leaves the old contents under the backup name.
  if (::link(target.c_str(), backup.c_str()) == 0) return;
  std::FILE* in = std::fopen(target.c_str(), "rb");
  std::FILE* out = in ? std::fopen(backup.c_str(), "wb") : nullptr;
  bool copied = in && out;
  char block[8192];
  // fread gives 0 both at the end and on an error, so ferror decides afterwards. The result of
  // fclose counts too, as it writes out the last buffered bytes; an incomplete copy is removed.
  for (std::size_t n; copied && (n = std::fread(block, 1, sizeof block, in)) > 0;) copied = std::fwrite(block, 1, n, out) == n;
  if (in && std::ferror(in)) copied = false;
  if (in) std::fclose(in);
  if (out && std::fclose(out) != 0) copied = false;
  if (out && !copied) std::remove(backup.c_str());
}

}  // namespace

// Returns 0 only after the rename has succeeded. On every failure path the target keeps its old
// contents, since all writing goes to the temporary file.
std::int16_t SaveProjectToFile(std::int16_t slot, std::int16_t folder, const unsigned char* name) {
  if (!name || !name[0]) {
    ReportFileErrorForFile(kProjectRow, 1, bdNamErr);
    return bdNamErr;
  }
  char folderPath[kFullPathLimit + 1];
  if (GetWorkingDirPath(folderPath, folder) != noErr) {
    ReportFileErrorForFile(kProjectRow, 1, nsvErr);
    return nsvErr;
  }
  const std::string target =
      win32::HostPath(std::string(folderPath) + std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  // A project file the user may not write is not replaced behind its back: one message, and
  // the file stays as it is.
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
    ReportFileErrorForFile(kProjectRow, 1, kFileLockedCode);
    return kFileLockedCode;
  }
  // The new file is made beside the old one, so that renaming it over the old one is one step.
  std::string temporary = target + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    // Nothing can be made in the folder: it is the folder the message names.
    const std::int16_t code = ProjectCodeOfErrno(errno);
    ReportFileErrorNamed(kProjectRow, nullptr, 1, code, folderPath);
    return code;
  }
  // mkstemp creates the file for its owner alone, and the rename would carry that mode over to the
  // project.
  KeepReplacedFileMode(fd, target.c_str());
  std::FILE* stream = fdopen(fd, "wb+");
  if (!stream) {
    // The code is taken from errno before close and remove can change it.
    const std::int16_t code = ProjectCodeOfErrno(errno);
    ::close(fd);
    std::remove(temporary.c_str());
    ReportFileErrorForFile(kProjectRow, 1, code);
    return code;
  }
  std::setvbuf(stream, nullptr, _IOFBF, 32768);
  // An import may have left a narrower mask behind, and a save needs the whole open-project set.
  gProjectSectionMask = kOpenProjectMask;
  gFileProgressCount = 0;
  gAbortRequested = 0;
  // Blocks are packed by byte planes alone, whatever the Compress preference says; files
  // whose blocks are also LZW-compressed still read.
  const std::int16_t written = WriteProjectModel(slot, stream, 1, kPackBytePlanes);
  std::int16_t code = 0;
  // fflush hands the buffered bytes to the system and fsync then forces them to disk. Renaming
  // before this could leave the project's name on an incomplete file after a crash.
  if (!written) {
    code = kUserAbortCode;  // a writing failure was reported by the writer
  } else if (std::fflush(stream) != 0 || ::fsync(fileno(stream)) != 0) {
    code = ProjectCodeOfErrno(errno);
  }
  const bool writerFailed = !written;
  if (std::fclose(stream) != 0 && !code) code = ProjectCodeOfErrno(errno);
  // The backup waits until the new file is complete, so a failed write leaves the previous backup
  // untouched.
  if (!code && gKeepBackup) KeepProjectBackup(target);
  if (!code && std::rename(temporary.c_str(), target.c_str()) != 0) code = ProjectCodeOfErrno(errno);
  if (code) {
    std::remove(temporary.c_str());
    // The writer has already reported its own error, and an abort stays silent, so no further
    // message appears; both return -1.
    if (!writerFailed) ReportFileErrorForFile(kProjectRow, 1, code);
    return writerFailed ? static_cast<std::int16_t>(-1) : code;
  }
  return 0;
}
