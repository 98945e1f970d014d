/*
 * Reads, creates, copies, compacts and finds symbol library files, and keeps a window's table of
 * library slots in step with them. Loading takes a slot, scans the file record by record, applies
 * the stored display order and then binds references. Unloading only marks a slot closed, so the
 * indexes of other libraries hold. The file header and the slot both carry a stamp; index writing
 * and compaction compare them first and give up, after a reload, when they differ. Copying and
 * compacting build a scratch file and rename it over the target once it is complete.
 */
#include "symbols/library/libraryfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/errors.h"
#include "base/streams.h"
#include "base/filerefs.h"
#include "base/filetypes.h"
#include "base/folders.h"
#include "base/progress.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "files/filedialogs.h"
#include "materials/textures.h"
#include "model/namedlists.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/strings.h"
#include "symbols/instancedisplay.h"
#include "symbols/libraries.h"
#include "symbols/library/definitionwriter.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/libraryformat.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
#include "symbols/palettehooks.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/stdfile.h"

// While true, LibraryAlert answers 1 (OK) and ReportLibraryFileError stays silent, so a load
// replaces an open library and an unload goes ahead without a question.
bool gSymbolAlertsSuppressed = false;

namespace {

// The layout is the one BuildEndRecord gives for no positions: a type byte whose top bit marks
// little-endian numbers, a count of 0, two zero bytes and a closing byte. It stands in the file
// until WriteDefinitionIndex puts the real order over it.
constexpr std::uint8_t kEmptyEndRecord[6] = {0x8A, 0, 0, 0, 0, 0x0B};

// The slot a library reloaded after an outside change goes back into: its index is what the
// palette, the current library and the references hold.
std::int16_t gReloadSlot = -1;

// The file-type row of symbol libraries, by its id: its label names the kind of file and
// its error list gives the causes of the library's own codes.
constexpr std::int16_t kLibraryFileRowId = -6;

// Alert `id` with the text; the item hit (1 OK) or 1 when questions are suppressed.
std::int16_t LibraryAlert(std::int16_t id, const std::string& text) {
  if (gSymbolAlertsSuppressed) return 1;
  SetAlertText(text.c_str());
  return ShowAlert(id, 1);
}

std::string HostPathOf(const SymbolLibrary& l) { return LibraryHostPath(l.folder, l.name); }

// A file that cannot be examined counts as 0 bytes.
std::int64_t GetHostFileSize(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

bool HostFileExists(const std::string& host) {
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The slot's name is cut to fit; clearing the array first keeps a closing zero, which strncpy does
// not add when the text fills the space. A folder number without a path leaves the file reference
// with the name only.
void SetLibraryFileRef(SymbolLibrary& l, std::int16_t folder, const char* name) {
  InitFileRef(&l.file);
  SetFileRefName(&l.file, name);
  char path[1024] = {};
  if (GetWorkingDirPath(path, folder) == noErr) SetFileRefFolder(&l.file, path);
  l.folder = folder;
  std::memset(l.name, 0, sizeof l.name);
  std::strncpy(l.name, name, sizeof l.name - 1);
}

// Unique scratch file beside a host path: the stream, its host name in `scratch`.
std::FILE* CreateScratchBeside(const std::string& host, std::string* scratch) {
  // The scratch file lies in the target's own folder because rename cannot cross file systems. A
  // host path without a slash uses the current folder, and "/a.qlb" gives an empty folder part, so
  // the file lands in the root. `scratch` is set only on success, which lets callers test it for
  // empty before deleting.
  const std::size_t slash = host.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string(".") : host.substr(0, slash);
  std::string pattern = folder + "/$$$kvq$$XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  const int fd = mkstemp(buffer.data());
  if (fd < 0) return nullptr;
  KeepReplacedFileMode(fd, host.c_str());
  std::FILE* f = fdopen(fd, "wb+");
  if (!f) {
    close(fd);
    unlink(buffer.data());
    return nullptr;
  }
  *scratch = buffer.data();
  return f;
}

// Finishes a scratch file: flushed to disk and closed; 0 or a write error.
std::int16_t FinishScratch(std::FILE* f) {
  // The order matters: fflush hands the C library's buffer to the system, and fsync then waits for
  // the disk, so a later rename cannot expose a file whose data is still pending. The stream is
  // closed even after an error, and the first error is the one returned.
  std::int16_t err = std::fflush(f) == 0 ? 0 : static_cast<std::int16_t>(dskFulErr);
  if (!err && fsync(fileno(f)) != 0) err = ioErr;
  if (std::fclose(f) != 0 && !err) err = dskFulErr;
  return err;
}

void BuildEndRecord(std::vector<std::uint8_t>* bytes, const std::vector<std::int32_t>& positions, bool little,
                    std::uint8_t type) {
  const std::size_t n = positions.size();
  // Each entry takes 6 bytes, a 16-bit running number and a 32-bit position, between the 3-byte
  // head and a 3-byte tail. Two positions give 18 bytes: entries at 3 and 9, the terminator at 17.
  bytes->assign(6 + 6 * n, 0);
  std::uint8_t* b = bytes->data();
  b[0] = type;
  LibraryPut16(b + 1, static_cast<std::uint16_t>(n), little);
  for (std::size_t i = 0; i < n; ++i) {
    LibraryPut16(b + 3 + 6 * i, static_cast<std::uint16_t>(i), little);
    LibraryPut32(b + 5 + 6 * i, static_cast<std::uint32_t>(positions[i]), little);
  }
  b[3 + 6 * n + 2] = kEndRecordTerminator;
}

std::vector<std::int32_t> DisplayOrderPositions(const SymbolLibrary& l) {
  std::vector<std::int32_t> positions;
  // The count n ends the walk after lastDefinition + 1 steps, so a chain that loops back on itself
  // cannot run forever.
  for (std::int16_t i = l.firstInOrder, n = 0; i >= 0 && i <= l.lastDefinition && n <= l.lastDefinition;
       i = l.definitions[i].next, ++n)
    positions.push_back(l.definitions[i].position);
  return positions;
}

constexpr std::int16_t kLibraryProgressStrings = 1070;
std::int32_t gLibraryBytesRead = 0;        // the load's progress count
std::int32_t gDefinitionsCompacted = 0;    // the compaction's

// Opens the progress window of a library operation: its title is the list item filled with
// the library's name, its count the given counter under the count label.
void OpenLibraryProgress(std::int16_t titleItem, const char* name, std::int16_t countItem, const std::int32_t* counter,
                         std::int32_t high) {
  char text[256];
  std::snprintf(text, sizeof text, GetIndCString(kLibraryProgressStrings, titleItem), name);
  // The title is a length-prefixed string: one byte holds the count, hence the limit of 255
  // characters.
  unsigned char title[256];
  const std::size_t n = std::min<std::size_t>(std::strlen(text), 255);
  title[0] = static_cast<unsigned char>(n);
  std::memcpy(title + 1, text, n);
  OpenProgressWindow(1, 0, 1);
  SetProgressCountLabel(GetIndCString(kLibraryProgressStrings, countItem), counter, nullptr);
  BeginProgressPhase(0, high, counter, title);
}

// Reads the whole file into the slot: headers of definitions and levels, the order.
std::int16_t ReadLibraryRecords(std::int16_t window, std::int16_t slot, std::FILE* f, bool locked) {
  SymbolLibrary* l = &LibraryTableOf(window)->libraries[slot];
  const std::int64_t size = LibraryFileSize(f);
  LibraryHeaderImage header;
  if (std::int16_t err = ReadLibraryHeader(f, &header)) return err;
  l->stamp = header.stamp;
  // Closed and locked describe the slot in this session, so whatever the file says about them is
  // dropped and the lock is set from the test the caller made.
  l->flags = (header.flags & ~(kLibraryClosed | kLibraryLocked)) | (locked ? kLibraryLocked : 0);
  l->endRecord = 0;
  const bool metric = IsMetricProject(window);
  const bool keepThumbnails = window != kClipboardSlot && window != kScratchProjectSlot;
  std::int64_t position = kLibraryHeaderSize;
  std::int64_t truncatedAt = -1;
  std::int16_t stop = 0;
  std::uint8_t record[kDefinitionRecordSize];
  std::int32_t polled = 0;
  // Level records whose heads the definition before them read: the scan steps over them
  // without reading them again (the same lengths, already checked).
  std::int64_t headAt[3] = {-1, -1, -1}, headEnd[3] = {-1, -1, -1};
  // An end record or an unknown record returns from inside the loop. A break means the file
  // stopped short at truncatedAt, and the code below the loop repairs it. Any error code returned
  // from here makes LoadSymbolLibrary unload the slot.
  while (true) {
    gLibraryBytesRead = static_cast<std::int32_t>(position);
    // The user's stop is polled once in 64 rounds to keep the scan quick.
    if ((++polled & 63) == 0 && UserAborted()) return kUserAborted;
    if (position >= size) {
      truncatedAt = position;
      break;
    }
    if (const auto* known = std::find(headAt, headAt + 3, position); known != headAt + 3) {
      position = headEnd[known - headAt];
      continue;
    }
    if (LibraryReadAt(f, position, record, 1)) return kLibraryMalformed;
    const std::uint8_t type = record[0] & 0x7F;
    const bool little = (record[0] & kLittleEndianRecord) != 0;
    if (type == kLevelRecordType || type == kLevelRecordExtended) {
      std::uint8_t lengths[12];
      // One kind of level record has a 4-byte word before its two lengths, the other does not.
      // With that word, a record at 100 has its lengths at 105; lengths of 200 and 50 then put the
      // next record at 105 + 4 + 200 + 50 = 359.
      const std::int64_t at = position + 1 + (type == kLevelRecordType ? 4 : 0);
      if (at + 8 > size || LibraryReadAt(f, at, lengths, 8)) {
        truncatedAt = position;
        break;
      }
      bool doubles = false;
      if (type == kLevelRecordType) {
        LibraryReadAt(f, position + 1, lengths + 8, 4);
        doubles = LibraryGet32(lengths + 8, little) == 2;
      }
      const std::uint32_t first = LibraryGet32(lengths, little), second = LibraryGet32(lengths + 4, little);
      // The sum is made in 64 bits because two 32-bit lengths from a damaged file could wrap round
      // and send the scan backwards.
      const std::int64_t next = at + 4 + std::int64_t{first} + std::int64_t{second};
      if (first < static_cast<std::uint32_t>(doubles ? kLevelFixedDoubles : kLevelFixedExtended))
        return kLibraryMalformed;
      // A record reaching past the end of the file was cut off while being written; its start
      // becomes the place for the new end record.
      if (next > size) {
        truncatedAt = position;
        break;
      }
      position = next;
      continue;
    }
    if (type == kDefinitionRecordType) {
      if (position + kDefinitionRecordSize > size) {
        truncatedAt = position;
        break;
      }
      if (LibraryReadAt(f, position, record, kDefinitionRecordSize)) return kLibraryMalformed;
      DefinitionRecordImage image;
      ParseDefinitionRecord(record, &image);
      // Deleted definitions, and those without the modeling flag, get no slot entry; the scan just
      // moves past them, and past their level records in turn.
      if (!(image.flags & kDefinitionDeleted) && (image.flags & kDefinitionModeling)) {
        std::int16_t index = -1;
        if (StoreDefinitionRecord(window, slot, image.name, image.description, image.flags,
                                  static_cast<std::int32_t>(position), &index))
          return -1;
        // The slot is looked up again after the store instead of trusting a pointer taken before
        // it.
        l = &LibraryTableOf(window)->libraries[slot];
        SymbolDefinition& d = l->definitions[index];
        // The level bits from the record are cleared, and the levels whose heads can be read are
        // entered one by one through SetSymbolLevel below.
        d.flags &= ~kDefinitionLevelBits;
        for (int k = 0; k < 3; ++k) {
          headAt[k] = -1;
          if (image.offsets[k] == -1) continue;
          static LevelHeadImage head;
          const std::int64_t at = LevelRecordPosition(position, k, image.offsets[k]);
          if (ReadLevelHead(f, at, size, &head)) return kLibraryMalformed;
          headAt[k] = at;
          headEnd[k] = head.recordEnd;
          // Points and box corners are brought to the project's units when the level was saved in
          // the other system. In a metric project a non-metric 10 becomes 25.4000508; the opposite
          // factor turns that back into about 10. Only the head's values are converted here, not
          // the level's objects.
          double factor = 1.0;
          if (metric && !(head.flags & kLevelMetric)) factor = 2.54000508;
          if (!metric && (head.flags & kLevelMetric)) factor = 0.39370000000157485;
          auto scaled = [factor](ModelPoint p) { return ModelPoint{p.x * factor, p.y * factor, p.z * factor}; };
          const ModelPoint origin = scaled(head.origin), scalePoint = scaled(head.scalePoint);
          const ModelPoint lo = scaled(head.boxMinimum), hi = scaled(head.boxMaximum);
          const double box[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
          if (SetSymbolLevel(window, slot, index, static_cast<std::int16_t>(k),
                             keepThumbnails ? head.thumbnailSize : 0, head.thumbnail, &origin, &scalePoint, box,
                             head.flags & ~kLevelClearedOnLoad))
            return -1;
        }
      }
      position += kDefinitionRecordSize;
      continue;
    }
    if (type == kEndRecordType) {
      l->endRecord = static_cast<std::int32_t>(position);
      // The result is ignored on purpose of loading what can be used: when the index is
      // unreadable, ReadDefinitionIndex has already rebuilt an order, and the definitions
      // themselves are sound enough to list.
      ReadDefinitionIndex(window, slot, f);
      return 0;
    }
    // An unknown record: what came before stays; nothing may be appended behind it.
    l->flags |= kLibraryLocked;
    // CheckLibraryModifiedOutside works the locked flag out afresh from the file's permissions;
    // this field makes it keep the lock although the file itself is writable.
    l->lockedForSession = 1;
    stop = 0;
    return stop;
  }
  // The file ends without an end record (or inside a record): one goes where that record began.
  if (locked) return 0;
  std::FILE* w = nullptr;
  // Failing to open for writing is not a failed load. The definitions read so far stay usable, and
  // endRecord remains 0, which makes WriteDefinitionIndex refuse to write.
  if (OpenSymbolLibraryStream(window, slot, "rb+", &w)) return 0;
  std::int16_t err = LibraryWriteAt(w, truncatedAt, kEmptyEndRecord, sizeof kEmptyEndRecord);
  // Bytes left behind the new end record are dead space that compaction can remove. With
  // truncatedAt 1000 and a size of 1500, the record ends at 1006 and the flag is set; with a size
  // of 1000 it is not.
  if (!err && truncatedAt + static_cast<std::int64_t>(sizeof kEmptyEndRecord) < size) l->flags |= kLibraryDeadRecords;
  const std::int32_t stamp = LibraryClock();
  if (!err) err = WriteLibraryFlagsAndStamp(w, l->flags & ~kLibraryLocked, &stamp);
  // The buffered end record reaches the file only here.
  if (std::fclose(w) != 0 && !err) err = ioErr;
  if (err) return err;
  // The slot must take the new stamp before the index is written. WriteDefinitionIndex compares it
  // with the file's, and an old value would look like a change from outside and start a reload
  // within this load.
  l->stamp = stamp;
  l->endRecord = static_cast<std::int32_t>(truncatedAt);
  return WriteDefinitionIndex(window, slot);
}

// The folder's path as the program names folders, for a message.
std::string FolderText(std::int16_t folder) {
  // A folder without a path gives an empty string.
  char path[kFullPathLimit + 1] = {};
  return GetWorkingDirPath(path, folder) == noErr ? std::string(path) : std::string();
}

}  // namespace

void ReportLibraryFileError(std::int16_t operation, std::int16_t code, const char* fileName, const char* folder) {
  if (gSymbolAlertsSuppressed) return;
  const FileTypeRow* row = GetFileTypeRow(-1, kLibraryFileRowId);
  std::string kind = row ? row->label : "";
  if (fileName && *fileName) kind = "\"" + std::string(fileName) + "\" " + kind;
  // The reader's version results are positive, but the row's list, like every format's, is
  // read by the negative code: a version too old or too new is told by its own cause.
  if (code == kLibraryTooOld || code == kLibraryTooNew) code = static_cast<std::int16_t>(-code);
  ReportFileErrorNamed(kLibraryFileRowId, kind.c_str(), operation, code, folder);
}

namespace {

// Both are in ticks, sixtieths of a second: a retry every half second for up to ten seconds.
constexpr std::int32_t kBusyRetryTicks = 30, kBusyWaitTicks = 600;

// Codes a wait cannot change: access refused, write permission, permission, a locked volume
// or file, write protection, a missing file. Any other (a busy file) is tried again.
bool OpenCodeIsFinal(std::int16_t code) {
  return code == -5000 || code == wrPermErr || code == -54 || (code >= vLckdErr && code <= fnfErr);
}

// One attempt: the platform's open tells a file someone holds without sharing (busy) from
// one that cannot be opened at all; the stream is then the C library's.
std::int16_t OpenLibraryFileOnce(const std::string& path, const char* mode, std::FILE** stream) {
  // Each of these characters in a C mode string means the stream will write, so the probe asks for
  // write access as well.
  const bool writes = std::strpbrk(mode, "wa+") != nullptr;
  const win32::HANDLE probe =
      win32::CreateFileA(path.c_str(), win32::GENERIC_READ | (writes ? win32::GENERIC_WRITE : 0u),
                         win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE, nullptr, win32::OPEN_EXISTING, 0, nullptr);
  if (probe == win32::INVALID_HANDLE_VALUE) {
    const std::int16_t err = MapFileError();
    // The probe opens existing files only, so with a "w" mode a missing file is expected and the
    // open below creates it. Any other failure ends the attempt with its code.
    if (!(mode[0] == 'w' && err == fnfErr)) return err ? err : static_cast<std::int16_t>(ioErr);
  } else {
    win32::CloseHandle(probe);
  }
  // Cleared first so that an old value is not reported as the cause when the open fails without
  // setting errno; permErr is used then.
  errno = 0;
  *stream = OpenLibraryHostFile(win32::HostPath(path), mode);
  if (*stream) return 0;
  return errno ? CodeOfErrno(errno) : static_cast<std::int16_t>(permErr);
}

}  // namespace

std::int16_t OpenSymbolLibraryStream(std::int16_t window, std::int16_t library, const char* mode, std::FILE** stream) {
  *stream = nullptr;
  // The library's folder is made current only for the open and is put back on the way out, whether
  // or not the open worked. On success the caller owns the stream and must close it.
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return nsvErr;
  std::int16_t previous = 0;
  const bool kept = GetCurrentFolderNumber(&previous) == noErr;
  if (const OSErr err = SetCurrentFolder(l->folder)) return err;
  const std::string path = LibraryWindowsPath(l->folder, l->name);
  std::int16_t err = nsvErr;
  if (!path.empty()) {
    std::int32_t first = 0, now = 0;
    // Delay with 0 just reads the tick clock. The first attempt is always made; a busy file is
    // then tried again until 600 ticks have passed, while a final code ends the loop at once.
    Delay(0, &first);
    while ((err = OpenLibraryFileOnce(path, mode, stream)) != 0 && !OpenCodeIsFinal(err)) {
      Delay(0, &now);
      if (now - first >= kBusyWaitTicks) break;
      Delay(kBusyRetryTicks, nullptr);
    }
  }
  if (kept) SetCurrentFolder(previous);
  return err;
}

std::int16_t CloseSymbolLibraryStream(std::FILE* stream, std::int16_t, bool flush) {
  if (!stream) return 0;
  // The stream is closed even when the flush fails, so it must not be used after this call.
  // Closing may write buffered data too, which is why its result counts.
  const bool flushed = !flush || std::fflush(stream) == 0;
  const bool closed = std::fclose(stream) == 0;
  return flushed && closed ? 0 : static_cast<std::int16_t>(ioErr);
}

// A library that cannot be opened counts as locked, so callers testing for nonzero will not try to
// write to it.
std::int16_t IsLibraryFileLocked(std::int16_t window, std::int16_t library) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return 1;
  return TestFileWritable(l->name, l->folder);
}

// Finds the slot for a library name. An open library of the same name is returned with alreadyOpen
// set and is left untouched for the caller to replace; folders are not compared, so a name can be
// open only once per window. Otherwise a closed slot is reused, or the table grows by one, and the
// slot comes back empty and linked into the name order.
std::int16_t AddLibrarySlot(std::int16_t window, std::int16_t folder, const char* name, std::int16_t* index,
                            bool* alreadyOpen) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  *alreadyOpen = false;
  *index = -1;
  if (!t) return -3;
  std::int16_t closed = -1;
  for (std::int16_t i = 0; i <= t->lastLibrary; ++i) {
    const SymbolLibrary& l = t->libraries[i];
    if (l.flags & kLibraryClosed) {
      if (closed < 0) closed = i;
      continue;
    }
    if (win32::lstrcmpA(l.name, name) == 0) {
      *index = i;
      *alreadyOpen = true;
      return 0;
    }
  }
  // During a reload the library returns to its former slot, even if an earlier one is closed too.
  // With slots 1 and 4 closed and gReloadSlot 4, slot 4 is taken.
  if (gReloadSlot >= 0 && gReloadSlot <= t->lastLibrary && (t->libraries[gReloadSlot].flags & kLibraryClosed))
    closed = gReloadSlot;
  if (closed < 0) {
    const std::int32_t need = t->lastLibrary + 1;
    if (GrowSymbolArray(reinterpret_cast<void**>(&t->libraries), &t->capacity, sizeof(SymbolLibrary), need, 10)) {
      ReportMemoryError(1600, need + 1);
      return -1;
    }
    // lastLibrary is raised only after the array has grown, so a memory failure leaves the table
    // as it was.
    closed = static_cast<std::int16_t>(need);
    t->lastLibrary = closed;
  }
  SymbolLibrary& l = t->libraries[closed];
  // The old arrays must be freed before the memset wipes the pointers to them.
  FreeLibraryDefinitionArrays(&l);
  std::memset(&l, 0, sizeof l);
  SetLibraryFileRef(l, folder, name);
  // Zero is a valid index, so after the memset every index field that means "none" has to be set
  // to -1.
  l.lastDefinition = l.secondLast = l.currentDefinition = l.secondCurrent = l.firstInOrder = l.secondFirst = -1;
  l.nextInNameOrder = -1;
  l.stamp = -1;
  *index = closed;
  LinkLibraryInNameOrder(window, closed, false);
  return 0;
}

// Creates an empty library file, a header followed by an end record with no entries, and makes its
// library the current one. A library already open under the name keeps its slot but loses its
// definitions.
std::int16_t WriteSymbolLibraryHeader(std::int16_t window, std::int16_t folder, const char* name) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t) return -3;
  gInstanceNestingReported = false;
  const std::string host = LibraryHostPath(folder, name);
  if (host.empty()) return nsvErr;
  // The old file is removed before the table is touched, so a refusal here leaves the open
  // libraries as they were.
  if (HostFileExists(host) && unlink(host.c_str()) != 0) {
    ReportLibraryFileError(1, permErr, name);
    return permErr;
  }
  std::int16_t slot = -1;
  bool already = false;
  if (std::int16_t err = AddLibrarySlot(window, folder, name, &slot, &already)) return err;
  if (already) {
    UnloadLibraryDefinitions(window, slot, false, -1);
    UpdateMarkedInstances(window);
    SymbolLibrary& l = LibraryTableOf(window)->libraries[slot];
    FreeLibraryDefinitionArrays(&l);
    l.lastDefinition = l.currentDefinition = l.firstInOrder = -1;
    SetLibraryFileRef(l, folder, name);
  }
  SymbolLibrary& l = LibraryTableOf(window)->libraries[slot];
  // The stamp written to the header is the one kept in the slot; the two must agree or the next
  // check would take the file for one changed elsewhere.
  l.stamp = LibraryClock();
  l.flags = 0;
  l.lockedForSession = 0;
  std::uint8_t bytes[kLibraryHeaderSize + 6];
  BuildLibraryHeader(bytes, 0, l.stamp);
  std::memcpy(bytes + kLibraryHeaderSize, kEmptyEndRecord, 6);
  std::int16_t err = 0;
  std::FILE* f = OpenLibraryHostFile(host, "wb");
  if (!f) err = permErr;
  if (!err) err = LibraryWriteAt(f, 0, bytes, sizeof bytes);
  if (f && std::fclose(f) != 0 && !err) err = dskFulErr;
  // On failure the partly written file is deleted and the slot closed, so neither the disk nor the
  // table keeps half a library.
  if (err) {
    if (f) unlink(host.c_str());
    UnloadSymbolLibrary(window, slot, false);
    ReportLibraryFileError(1, err, name, FolderText(folder).c_str());
    return err;
  }
  // The end record was written straight after the header, so that is where the first index will
  // go.
  l.endRecord = kLibraryHeaderSize;
  t->currentLibrary = slot;
  if (already) ResolveLibraryReferences(window, slot);
  return 0;
}

// Returns 0 when loaded, 3 when the user declines to replace an open library, or an error code.
// After a failed load the slot is closed again, also when it held a library before.
std::int16_t LoadSymbolLibrary(std::int16_t window, std::int16_t folder, const char* name, bool loadLevelsInUse,
                               bool progress) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t) return -3;
  gInstanceNestingReported = false;
  SpinBusyCursor(0);
  std::int16_t slot = -1;
  bool already = false;
  if (std::int16_t err = AddLibrarySlot(window, folder, name, &slot, &already)) return err;
  if (already) {
    if (window != kClipboardSlot &&
        LibraryAlert(173, std::string("Library \"") + name + "\" is Already Loaded.  Do You Want To Replace It ?") != 1)
      return 3;
    // The same slot is emptied and refilled, so its index stays right for those holding it.
    UnloadLibraryDefinitions(window, slot, false, -1);
    SymbolLibrary& l = LibraryTableOf(window)->libraries[slot];
    FreeLibraryDefinitionArrays(&l);
    l.lastDefinition = l.currentDefinition = l.firstInOrder = -1;
    l.flags = 0;
    SetLibraryFileRef(l, folder, name);
  }
  SymbolLibrary& l = LibraryTableOf(window)->libraries[slot];
  l.lockedForSession = 0;
  const bool locked = IsLibraryFileLocked(window, slot) != 0;
  std::FILE* f = nullptr;
  std::int16_t err = OpenSymbolLibraryStream(window, slot, "rb", &f);
  if (f) {
    gLibraryBytesRead = 0;
    if (progress)
      OpenLibraryProgress(69, name, 58, &gLibraryBytesRead, static_cast<std::int32_t>(LibraryFileSize(f)));
    // Set only while the scan runs and cleared before fclose, so no closed stream stays
    // registered.
    SetPositionedReadStream(f);
    err = ReadLibraryRecords(window, slot, f, locked);
    SetPositionedReadStream(nullptr);
    if (progress) CloseProgressWindow(0);
    std::fclose(f);
  }
  if (!err) {
    // References are bound before levels are loaded, because the levels in use are found through
    // them.
    ResolveLibraryReferences(window, slot);
    if (loadLevelsInUse) LoadLevelsInUse(window);
    LibraryTableOf(window)->currentLibrary = slot;
  } else {
    // The user's own refusal or stop needs no message.
    if (err != 3 && err != kUserAborted) ReportLibraryFileError(0, err, name);
    UnloadSymbolLibrary(window, slot, false);
  }
  SpinBusyCursor(2);
  return err;
}

// Compares the file's stamp with the slot's and reloads the library when they differ. Returns 0
// when nothing changed or the reload worked, so a caller that must know about a reload has to
// compare stamps itself, as VerifyOpenLibraries does.
std::int16_t CheckLibraryModifiedOutside(std::int16_t window, std::int16_t library) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return -3;
  // The lock is worked out at each check because permissions can change while the library is open.
  if (IsLibraryFileLocked(window, library) || l->lockedForSession)
    l->flags |= kLibraryLocked;
  else
    l->flags &= ~kLibraryLocked;
  std::FILE* f = nullptr;
  if (std::int16_t err = OpenSymbolLibraryStream(window, library, "rb", &f)) return err;
  std::uint8_t word[4], stored[4];
  std::int16_t err = LibraryReadAt(f, 0, word, 4);
  if (!err) err = LibraryReadAt(f, kLibraryStampOffset, stored, 4);
  std::fclose(f);
  if (err) return kLibraryMalformed;
  // The top bit of the file's first byte tells the byte order in which the stamp was stored.
  const std::int32_t stamp = LibraryStampFromStored(LibraryGet32(stored, (word[0] & 0x80) != 0));
  if (stamp == l->stamp) return 0;
  LibraryAlert(169, std::string("The Library \"") + l->name + "\" Has Been Modified From Outside. It Will Be Reloaded Now.");
  // Folder and name are copied out because AddLibrarySlot clears the slot they live in during the
  // reload.
  const std::int16_t folder = l->folder;
  const std::string name = l->name;
  UnloadLibraryDefinitions(window, library, true, -1);
  // Set only around the load; left set, it would steer a different library into this slot later.
  gReloadSlot = library;
  err = LoadSymbolLibrary(window, folder, name.c_str(), true, true);
  gReloadSlot = -1;
  UpdateMarkedInstances(window);
  return err;
}

// Guards writes that rely on positions held in memory. Returns 0 only when the file is still the
// one that was read.
std::int16_t CheckLibraryStampBeforeWrite(std::int16_t window, std::int16_t library) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return -3;
  std::FILE* f = nullptr;
  if (std::int16_t err = OpenSymbolLibraryStream(window, library, "rb", &f)) return err;
  std::uint8_t word[4], stored[4];
  std::int16_t err = LibraryReadAt(f, 0, word, 4);
  if (!err) err = LibraryReadAt(f, kLibraryStampOffset, stored, 4);
  std::fclose(f);
  if (err) return kLibraryMalformed;
  if (LibraryStampFromStored(LibraryGet32(stored, (word[0] & 0x80) != 0)) == l->stamp) return 0;
  // The caller must give up even when the reload succeeds: the positions and order it was about to
  // write belong to the former file.
  CheckLibraryModifiedOutside(window, library);
  return kLibraryChangedElsewhere;
}

// Closes a library and frees its definitions; the slot stays in the table, marked closed, for
// AddLibrarySlot to reuse. Returns 1 only when the user says no; an index outside the table is
// ignored with 0.
std::int16_t UnloadSymbolLibrary(std::int16_t window, std::int16_t library, bool ask) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t || library < 0 || library > t->lastLibrary) return 0;
  SymbolLibrary& l = t->libraries[library];
  if (ask && !(l.flags & kLibraryClosed) &&
      LibraryAlert(173, std::string("Are You Sure You Want To Unload Library \"") + l.name + "\" ?") != 1)
    return 1;
  // Kept in a local since the slot's arrays are released before the loop that marks the instances
  // of each definition.
  const std::int16_t lastDefinition = l.lastDefinition;
  if (l.flags & kLibraryClosed)
    UnlinkLibraryFromNameOrder(t, library);
  else
    UnloadLibraryDefinitions(window, library, true, -1);
  FreeLibraryDefinitionArrays(&l);
  InitFileRef(&l.file);
  std::memset(l.name, 0, sizeof l.name);
  l.folder = -1;
  l.stamp = -1;
  l.flags = kLibraryClosed;
  l.lockedForSession = 0;
  for (std::int16_t d = 0; d <= lastDefinition; ++d) MarkInstancesOfDefinition(window, library, d, -1);
  UpdateMarkedInstances(window);
  // The current library passes to the nearest open one after this slot, else to the nearest before
  // it. Unloading 2 of 0 to 4 with 3 closed picks 4; with 4 closed as well it picks 1; with none
  // open it stays -1.
  if (t->currentLibrary == library) {
    t->currentLibrary = -1;
    for (std::int16_t i = static_cast<std::int16_t>(library + 1); i <= t->lastLibrary && t->currentLibrary < 0; ++i)
      if (!(t->libraries[i].flags & kLibraryClosed)) t->currentLibrary = i;
    for (std::int16_t i = static_cast<std::int16_t>(library - 1); i >= 0 && t->currentLibrary < 0; --i)
      if (!(t->libraries[i].flags & kLibraryClosed)) t->currentLibrary = i;
  }
  return 0;
}

// Rebuilds the chain of definitions from the end record at endRecord. The definitions must already
// be in the slot, since entries are matched to them by file position.
std::int16_t ReadDefinitionIndex(std::int16_t window, std::int16_t library, std::FILE* f) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return -3;
  const std::int64_t size = LibraryFileSize(f);
  std::uint8_t head[3];
  std::int16_t err = LibraryReadAt(f, l->endRecord, head, 3);
  const bool little = (head[0] & kLittleEndianRecord) != 0;
  std::vector<std::uint8_t> entries;
  std::uint16_t n = 0;
  if (!err && (head[0] & 0x7F) != kEndRecordType) err = kLibraryMalformed;
  if (!err) {
    n = LibraryGet16(head + 1, little);
    // The count comes from the file, so it is checked against the file's size before memory is
    // taken for the entries.
    if (l->endRecord + 3 + 6 * std::int64_t{n} > size) err = kLibraryMalformed;
  }
  if (!err) {
    entries.resize(6 * std::size_t{n});
    if (n) err = LibraryReadAt(f, l->endRecord + 3, entries.data(), entries.size());
  }
  // The existing chain has not been touched yet; a usable order is rebuilt and the error still
  // goes to the caller.
  if (err) {
    RebuildDefinitionOrder(window, library);
    return err;
  }
  std::vector<bool> linked(static_cast<std::size_t>(l->lastDefinition + 1), false);
  l->firstInOrder = -1;
  for (std::int16_t i = 0; i <= l->lastDefinition; ++i) l->definitions[i].next = -1;
  std::int16_t tail = -1;
  auto append = [&](std::int16_t i) {
    if (tail < 0)
      l->firstInOrder = i;
    else
      l->definitions[tail].next = i;
    tail = i;
    linked[static_cast<std::size_t>(i)] = true;
  };
  for (std::uint16_t k = 0; k < n; ++k) {
    const std::int32_t position = static_cast<std::int32_t>(LibraryGet32(entries.data() + 6 * k + 2, little));
    // Only the position of an entry is used, not its running number. For definitions 0 at 300 and
    // 1 at 900, stored positions 900, 300, 900 give the order 1, 0: the repeated 900 finds its
    // definition linked already and is passed over, as is a position that matches nothing.
    for (std::int16_t i = 0; i <= l->lastDefinition; ++i)
      if (!linked[static_cast<std::size_t>(i)] && !(l->definitions[i].flags & kDefinitionDeleted) &&
          l->definitions[i].position == position) {
        append(i);
        break;
      }
  }
  // Live definitions the stored order does not name follow it, by name.
  std::vector<std::int16_t> rest;
  for (std::int16_t i = 0; i <= l->lastDefinition; ++i)
    if (!linked[static_cast<std::size_t>(i)] && !(l->definitions[i].flags & kDefinitionDeleted)) rest.push_back(i);
  // A stable sort keeps definitions of equal name in index order, so the result is the same at
  // each load.
  std::stable_sort(rest.begin(), rest.end(), [l](std::int16_t a, std::int16_t b) {
    return win32::lstrcmpA(l->definitions[a].name, l->definitions[b].name) < 0;
  });
  for (std::int16_t i : rest) append(i);
  return 0;
}

// Writes the current display order over the end record in place. The header and its stamp are not
// touched, so the slot's stamp still matches the file afterwards.
std::int16_t WriteDefinitionIndex(std::int16_t window, std::int16_t library) {
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return -3;
  // An endRecord inside the header means no end record is known for this file, as after a load
  // that met an unknown record; writing there would destroy the header.
  if (l->endRecord < kLibraryHeaderSize || (l->flags & kLibraryLocked)) return kLibraryMalformed;
  if (std::int16_t err = CheckLibraryStampBeforeWrite(window, library)) return err;
  std::FILE* f = nullptr;
  if (std::int16_t err = OpenSymbolLibraryStream(window, library, "rb+", &f)) return err;
  std::uint8_t type = 0;
  // The type byte is read back to make sure an end record really stands here, and is reused so the
  // new record keeps the old one's byte order.
  std::int16_t err = LibraryReadAt(f, l->endRecord, &type, 1);
  if (!err && (type & 0x7F) != kEndRecordType) err = kLibraryMalformed;
  if (!err) {
    std::vector<std::uint8_t> bytes;
    BuildEndRecord(&bytes, DisplayOrderPositions(*l), (type & kLittleEndianRecord) != 0, type);
    err = LibraryWriteAt(f, l->endRecord, bytes.data(), bytes.size());
  }
  if (std::fclose(f) != 0 && !err) err = ioErr;
  return err;
}

// Copies the library's file to a new name and moves the open library over to it. The original file
// stays as it was, and nothing in the table changes until the copy is in place.
std::int16_t SaveSymbolLibraryAs(std::int16_t window, std::int16_t library, std::int16_t folder, const char* name) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return -3;
  const std::string source = HostPathOf(*l);
  const std::string target = LibraryHostPath(folder, name);
  if (target.empty()) return nsvErr;
  struct stat a, b;
  if (source == target) return 0;
  // Two paths can lead to one file, through a link for instance; equal device and inode numbers
  // show that, and the library is then already where it should be.
  if (stat(source.c_str(), &a) == 0 && stat(target.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    return 0;
  std::FILE* in = nullptr;
  if (const std::int16_t err = OpenSymbolLibraryStream(window, library, "rb", &in)) {
    ReportLibraryFileError(1, err, l->name);
    return err;
  }
  // The copy goes to a scratch file so that an existing target stays whole until rename replaces
  // it in one step.
  std::string scratch;
  std::FILE* out = CreateScratchBeside(target, &scratch);
  std::int16_t err = out ? 0 : static_cast<std::int16_t>(permErr);
  std::uint8_t block[1024];
  bool little = true;
  for (std::int64_t at = 0; !err;) {
    const std::size_t n = std::fread(block, 1, sizeof block, in);
    if (n == 0) {
      if (std::ferror(in)) err = ioErr;
      break;
    }
    // The first byte of the first block tells the byte order, needed below to store the new stamp
    // the way the rest of the header is stored.
    if (at == 0) little = (block[0] & 0x80) != 0;
    err = LibraryWriteAt(out, -1, block, n);
    at += static_cast<std::int64_t>(n);
    SpinBusyCursor(1);
  }
  std::fclose(in);
  const std::int32_t stamp = LibraryClock();
  if (!err) {
    std::uint8_t stored[4];
    LibraryPut32(stored, StoredLibraryStamp(stamp), little);
    err = LibraryWriteAt(out, kLibraryStampOffset, stored, 4);
  }
  if (out) {
    const std::int16_t closed = FinishScratch(out);
    if (!err) err = closed;
  }
  if (!err && std::rename(scratch.c_str(), target.c_str()) != 0) err = CodeOfErrno(errno);
  if (err) {
    if (!scratch.empty()) unlink(scratch.c_str());
    ReportLibraryFileError(1, err, name, FolderText(folder).c_str());
    return err;
  }
  // Another open library of this name has just had its file replaced, and names must stay unique
  // among open slots, so it is unloaded.
  for (std::int16_t i = 0; i <= t->lastLibrary; ++i)
    if (i != library && !(t->libraries[i].flags & kLibraryClosed) && win32::lstrcmpA(t->libraries[i].name, name) == 0)
      UnloadSymbolLibrary(window, i, false);
  l = &t->libraries[library];
  // References are renamed first, while l->name still holds the old name they are looked up by.
  RenameLibraryReferences(window, l->name, name);
  SetLibraryFileRef(*l, folder, name);
  l->stamp = stamp;
  // The copy is sound to write to, whatever the old file was.
  l->lockedForSession = 0;
  l->flags &= ~kLibraryLocked;
  if (IsLibraryFileLocked(window, library)) l->flags |= kLibraryLocked;
  // The name has changed, so the slot's place in the name order has to change with it.
  LinkLibraryInNameOrder(window, library, true);
  ResolveLibraryReferences(window, library);
  return 0;
}

namespace {

std::int16_t CompactLibraryFile(std::int16_t window, std::int16_t library, std::int32_t* reduction) {
  *reduction = 0;
  // The reduction tells the outcomes apart: 0 when there is nothing to remove, -1 when the
  // compaction was refused or failed, otherwise the bytes saved.
  SymbolLibrary* l = OpenLibrary(window, library);
  if (!l) return -3;
  if (!(l->flags & kLibraryDeadRecords)) return 0;
  *reduction = -1;
  if (l->flags & kLibraryLocked) return permErr;
  // Each level is read from the old file by its known position, so the file must still be the one
  // in memory.
  if (std::int16_t err = CheckLibraryStampBeforeWrite(window, library)) return err;
  l = OpenLibrary(window, library);
  if (!l) return -3;
  SpinBusyCursor(0);
  const std::string host = HostPathOf(*l);
  const std::int64_t oldSize = GetHostFileSize(host);
  // The compacted file holds the same library: it keeps the old file's dates.
  std::time_t modified = 0, created = 0;
  const bool dated = GetFileDates(l->name, l->folder, &modified, &created) == noErr;
  std::string scratch;
  std::FILE* out = CreateScratchBeside(host, &scratch);
  std::int16_t err = out ? 0 : static_cast<std::int16_t>(permErr);
  const std::int32_t stamp = LibraryClock();
  const std::uint32_t flags = l->flags & ~(kLibraryDeadRecords | kLibraryLocked | kLibraryClosed);
  std::uint8_t header[kLibraryHeaderSize + 6];
  BuildLibraryHeader(header, flags, stamp);
  std::memcpy(header + kLibraryHeaderSize, kEmptyEndRecord, 6);
  if (!err) err = LibraryWriteAt(out, 0, header, sizeof header);
  // Indexed by definition, not by display order; deleted definitions keep 0, which is not used.
  std::vector<std::int32_t> newPositions(static_cast<std::size_t>(l->lastDefinition + 1), 0);
  const std::int16_t live = CountLiveDefinitions(window, library);
  // The level writer keeps the library's flags in the header it patches.
  const std::uint32_t keptFlags = l->flags;
  l->flags = flags;
  std::int32_t endRecord = kLibraryHeaderSize;
  const std::int16_t scratchWindow = kScratchProjectSlot;
  gDefinitionsCompacted = 0;
  OpenLibraryProgress(56, l->name, 59, &gDefinitionsCompacted, live);
  for (std::int16_t d = 0; !err && d <= l->lastDefinition; ++d) {
    // The library is looked up again in each round, as the reading and writing calls below work on
    // the same table.
    l = OpenLibrary(window, library);
    if (l->definitions[d].flags & kDefinitionDeleted) continue;
    std::int32_t position = 0;
    bool first = true;
    for (std::int16_t k = 0; k < 3 && !err; ++k) {
      SymbolDefinition& def = OpenLibrary(window, library)->definitions[d];
      if (!((def.flags >> k) & 1)) continue;
      // The scratch window carries one level at a time; without clearing, the objects of the last
      // level would be written again with this one.
      ClearWindowModel(scratchWindow);
      err = ReadSymbolLevel(window, library, d, k, scratchWindow, 0, false, 0x1E146);
      if (err) break;
      SymbolDefinition& now = OpenLibrary(window, library)->definitions[d];
      const SymbolLevel& v = now.levels[k];
      SymbolLevelWriteRequest r{};
      r.window = window;
      r.source = scratchWindow;
      r.stream = out;
      r.library = library;
      // The first level goes out with definition -1 and position 0, later ones with d and the
      // position the writer gave back. The levels of a definition thus share one position, the one
      // kept in newPositions.
      r.definition = first ? static_cast<std::int16_t>(-1) : d;
      r.level = k;
      r.name = now.name;
      r.definitionFlags = now.flags;
      r.description = now.description;
      TakeLevelHeader(&r, v);
      r.stamp = stamp;
      r.position = position;
      r.copyLibrary = library;
      r.copyDefinition = d;
      r.copyLevel = k;
      r.intoScratch = true;
      r.endRecord = endRecord;
      r.liveCount = live;
      err = WriteSymbolDefinitionLevel(&r);
      // The writer moves the end of the records along; the next level, and finally the index,
      // starts from the value it returns.
      endRecord = r.endRecord;
      position = r.position;
      first = false;
    }
    newPositions[static_cast<std::size_t>(d)] = position;
    ++gDefinitionsCompacted;
    SpinBusyCursor(1);
    if (!err && UserAborted()) err = kUserAborted;
  }
  CloseProgressWindow(0);
  ClearWindowModel(scratchWindow);
  l = OpenLibrary(window, library);
  // Put back before err is tested, so a failed or stopped compaction leaves the flags as they
  // were, the dead-records bit included.
  l->flags = keptFlags;
  if (!err) {
    std::vector<std::int32_t> order;
    // The stored order is the display order in new positions. With new positions 100, 400, 700 for
    // definitions 0, 1, 2 and the chain 2, 0, 1, the record holds 700, 100, 400.
    for (std::int16_t i = l->firstInOrder, n = 0; i >= 0 && i <= l->lastDefinition && n <= l->lastDefinition;
         i = l->definitions[i].next, ++n)
      order.push_back(newPositions[static_cast<std::size_t>(i)]);
    std::vector<std::uint8_t> end;
    BuildEndRecord(&end, order, true, kLittleEndianRecord | kEndRecordType);
    err = LibraryWriteAt(out, endRecord, end.data(), end.size());
  }
  std::int64_t newSize = 0;
  if (out) {
    // Measured while the stream is open, since FinishScratch closes it.
    newSize = LibraryFileSize(out);
    const std::int16_t closed = FinishScratch(out);
    if (!err) err = closed;
  }
  if (!err && std::rename(scratch.c_str(), host.c_str()) != 0) err = CodeOfErrno(errno);
  // Positions, end record and stamp in the slot are still the old ones here, and so is the file,
  // so the library goes on working after a failure.
  if (err) {
    if (!scratch.empty()) unlink(scratch.c_str());
    SpinBusyCursor(2);
    return err;
  }
  // Every level was written in the project's units.
  const std::int32_t unit = IsMetricProject(window) ? kLevelMetric : 0;
  for (std::int16_t d = 0; d <= l->lastDefinition; ++d) {
    SymbolDefinition& def = l->definitions[d];
    if (def.flags & kDefinitionDeleted) continue;
    // From here the new file is in place, and the slot must follow it completely: an old position
    // would point into the wrong record.
    def.position = newPositions[static_cast<std::size_t>(d)];
    for (int k = 0; k < 3; ++k)
      if ((def.flags >> k) & 1) def.levels[k].flags = (def.levels[k].flags & ~kLevelMetric) | unit;
  }
  // Writing the scratch file gave it new dates, so the old ones can be restored only after the
  // rename.
  if (dated) SetFileDates(l->name, l->folder, modified, created);
  l->endRecord = endRecord;
  l->flags &= ~kLibraryDeadRecords;
  l->stamp = stamp;
  *reduction = static_cast<std::int32_t>(oldSize - newSize);
  SpinBusyCursor(2);
  return 0;
}

}  // namespace

// The reduction is 0 when there was nothing to remove, -1 when the compaction was refused or
// failed.
std::int16_t CompactSymbolLibrary(std::int16_t window, std::int16_t library, std::int32_t* reduction) {
  const std::int16_t err = CompactLibraryFile(window, library, reduction);
  // Told here, once, for every caller: memory failures were told as they happened, a
  // cancel needs no word, and a file written elsewhere was told as it was reloaded.
  if (err && err != -1 && err != -3 && err != kUserAborted && err != kLibraryChangedElsewhere) {
    const SymbolLibrary* l = OpenLibrary(window, library);
    ReportLibraryFileError(1, err, l ? l->name : "");
  }
  return err;
}

// Looks in the given folder, then the project's own, then under the library extension, and at last
// asks the user. Returns 0 when found, 1 when the user picked a file, fnfErr otherwise. Folder and
// name are rewritten to match the result, so `name` must have room for 256 bytes.
std::int16_t LocateLibraryFile(std::int16_t window, std::int16_t* folder, char* name, const char* prompt) {
  // A file of another kind under the name is not the library. Files carry no type codes
  // here: the library extension tells the type, else the file's first word must be a
  // library's version word (a library under a wrong extension is offered the right one).
  auto isLibrary = [](std::int16_t in, const char* candidate) {
    const std::string host = LibraryHostPath(in, candidate);
    if (!HostFileExists(host)) return false;
    OSType creator = 0, type = 0;
    if (GetFileTypeAndCreator(candidate, in, &creator, &type, 0) != noErr) return false;
    if (type == FourCC("Qlib")) return true;
    std::FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return false;
    std::uint8_t word[4];
    const bool read = LibraryReadAt(f, 0, word, 4) == 0;
    std::fclose(f);
    // The top bit is the byte-order mark and is masked off. First bytes 80 00 00 05 give version 5
    // and are accepted; a text file starting with letters gives a huge number and is not.
    const std::uint32_t version = LibraryGet32(word, false) & 0x7FFFFFFFu;
    return read && version >= 1 && version <= 255;
  };
  auto look = [&](const char* candidate, std::int16_t* found) {
    if (isLibrary(*folder, candidate)) {
      *found = *folder;
      return true;
    }
    // The second place to look is the project's folder, known only once the project has a file.
    const WindowRecord& w = gWindowRecords[window];
    if (w.hasFile && *w.hasFile && w.title) {
      const std::int16_t projectFolder = TitleRecordOf(w)->folder;
      if (isLibrary(projectFolder, candidate)) {
        *found = projectFolder;
        return true;
      }
    }
    return false;
  };
  std::int16_t found = -1;
  if (look(name, &found)) {
    *folder = found;
    return 0;
  }
  // Any extension is replaced and a missing one added: both "doors.old" and "doors" become
  // "doors.qlb". The length test keeps the result within the caller's buffer.
  std::string renamed = name;
  const std::size_t dot = renamed.find_last_of('.');
  if (dot != std::string::npos) renamed.resize(dot);
  renamed += ".qlb";
  if (renamed != name && renamed.size() < 256 && look(renamed.c_str(), &found)) {
    *folder = found;
    std::strcpy(name, renamed.c_str());
    return 0;
  }
  if (gSymbolAlertsSuppressed) return fnfErr;
  if (LibraryAlert(2922, std::string(prompt) + " File \"" + name + "\" Can not Be Found. Please Locate The File.") != 1)
    return fnfErr;
  SFReply reply{};
  AskOpenFileOfType(&reply, 0, name, 0, 0, "", 0, 0, -6, -4000);
  if (!reply.good) return fnfErr;
  *folder = reply.vRefNum;
  // The dialog returns a length-prefixed name, so the count is in byte 0 and the closing zero has
  // to be added.
  std::memcpy(name, reply.fName + 1, reply.fName[0]);
  name[reply.fName[0]] = 0;
  const WindowRecord& w = gWindowRecords[window];
  // The project now refers to another file, so it counts as changed and will be offered for
  // saving.
  if (w.modified) *w.modified = 1;
  return 1;
}

// Checks that each open library's file can still be found and is unchanged: lost ones are
// unloaded, moved ones followed, altered ones reloaded. The loop can unload as it goes because
// slots are closed, not removed.
void VerifyOpenLibraries(std::int16_t window) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t) return;
  bool changed = false;
  for (std::int16_t i = 0; i <= t->lastLibrary; ++i) {
    t = LibraryTableOf(window);
    SymbolLibrary& l = t->libraries[i];
    if (l.flags & kLibraryClosed) continue;
    char path[1024];
    if (GetWorkingDirPath(path, l.folder) != noErr) {
      UnloadSymbolLibrary(window, i, false);
      changed = true;
      continue;
    }
    std::int16_t folder = l.folder;
    // LocateLibraryFile may rewrite the name, so it works on a copy that can then be compared with
    // the slot's.
    char name[256] = {};
    std::memcpy(name, l.name, strnlen(l.name, 255));
    const std::int16_t located = LocateLibraryFile(window, &folder, name, "Library");
    if (located < 0) {
      UnloadSymbolLibrary(window, i, false);
      changed = true;
      continue;
    }
    // Chosen by the user, or found under the library extension the name lacked: the slot
    // follows the file, else its checks would read the file it no longer is.
    if (located == 1 || win32::lstrcmpA(name, l.name) != 0) {
      // The references are renamed before the slot, whose old name is needed to find them.
      RenameLibraryReferences(window, l.name, name);
      SetLibraryFileRef(l, folder, name);
      LinkLibraryInNameOrder(window, i, true);
      changed = true;
    }
    // A reload, or a failed one that closes the slot, shows only as a different stamp; the return
    // value is 0 for both an unchanged and a reloaded library.
    const std::int32_t stamp = l.stamp;
    CheckLibraryModifiedOutside(window, i);
    t = LibraryTableOf(window);
    if (t->libraries[i].stamp != stamp) changed = true;
  }
  if (const auto redraw = gSymbolsPaletteRoutines->redraw; changed && redraw) redraw();
}

// Loads the libraries a project listed when it was opened and binds its references to them.
// Libraries that cannot be found are skipped, while a failed load stops the loop and is returned.
std::int16_t ReopenProjectLibraries(std::int16_t window) {
  // The list is taken over and the global emptied at once, so nothing called below can use it a
  // second time; it is freed after the loop, also when a load fails.
  PendingSymbolLibraries pending = gPendingSymbolLibraries;
  gPendingSymbolLibraries = {0, nullptr};
  SymbolLibraryTable* t = LibraryTableOf(window);
  std::int16_t result = 0;
  std::int16_t renameAnswer = 0;  // "Apply To All" holds for this project's libraries
  for (std::int16_t k = 0; t && k < pending.count && !result; ++k) {
    const FileRef* ref = &pending.entries[k];
    char name[512] = {};
    GetFileRefName(ref, name);
    name[255] = 0;
    bool open = false;
    // Loading an open name would ask whether to replace it, so a library listed twice is reported
    // and passed over instead.
    for (std::int16_t i = 0; i <= t->lastLibrary; ++i)
      if (!(t->libraries[i].flags & kLibraryClosed) && win32::lstrcmpA(t->libraries[i].name, name) == 0) open = true;
    if (open) {
      ShowError(154, 16);
      continue;
    }
    std::int16_t folder = 0;
    // When the recorded folder cannot be resolved, the search starts from the project's own
    // folder.
    if (CheckFileRefFolder(ref, &folder) != 0) {
      const WindowRecord& w = gWindowRecords[window];
      folder = w.title ? TitleRecordOf(w)->folder : 0;
    }
    char located[256] = {};
    std::memcpy(located, name, strnlen(name, 255));
    if (LocateLibraryFile(window, &folder, located, "Library") < 0) continue;
    // A library found without its extension may be given it; the project then names the new file.
    if (!gSymbolAlertsSuppressed &&
        OfferRenameToExtension(located, folder, FourCC("Qlib"), &renameAnswer) == 1)
      SetProjectModified(&gWindowRecords[window]);
    // Levels are not loaded yet: one may nest definitions from a library further down the list.
    result = LoadSymbolLibrary(window, folder, located, false, false);
    if (result) break;
    t = LibraryTableOf(window);
    std::int16_t slot = -1;
    for (std::int16_t i = 0; i <= t->lastLibrary; ++i)
      if (slot < 0 && !(t->libraries[i].flags & kLibraryClosed) && win32::lstrcmpA(t->libraries[i].name, located) == 0)
        slot = i;
    if (slot < 0) continue;
    // References still carry the name the project stored; they must take the located name before
    // the loop below compares against it.
    RenameLibraryReferences(window, name, located);
    SymbolReferenceTable* refs = ReferenceTableOf(window);
    const SymbolLibrary& l = t->libraries[slot];
    for (std::int16_t e = 0; refs && e <= refs->lastEntry; ++e) {
      SymbolReference& r = refs->entries[e];
      if (win32::lstrcmpA(r.libraryName, located) != 0) continue;
      r.libraryIndex = slot;
      // A reference that has its definition already keeps it; only the library index is refreshed.
      if (r.definitionIndex != -1) continue;
      // The first live definition of the name, as every other binding by name takes.
      for (std::int16_t d = 0; d <= l.lastDefinition && r.definitionIndex == -1; ++d)
        if (!(l.definitions[d].flags & kDefinitionDeleted) && win32::lstrcmpA(l.definitions[d].name, r.definitionName) == 0)
          r.definitionIndex = d;
    }
  }
  if (pending.entries) DisposePtr(reinterpret_cast<Ptr>(pending.entries));
  if (!result) {
    // Run once, when all the libraries are in and nested definitions can be resolved across them.
    LoadLevelsInUse(window);
    SetProjectInstanceDisplays(window);
  }
  return result;
}

// Calls back once for each open library, in slot order, not by name.
void ListSymbolLibraryNames(std::int16_t window, void (*add)(void* context, const char* name), void* context) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t) return;
  for (std::int16_t i = 0; i <= t->lastLibrary; ++i)
    if (!(t->libraries[i].flags & kLibraryClosed)) add(context, t->libraries[i].name);
}

// A null list or a count of 0 or less means every open library; otherwise only those whose names
// are in the list.
void ListSymbolDefinitionNames(std::int16_t window, const char* const* libraries, std::int16_t libraryCount,
                               void (*add)(void* context, const char* name), void* context) {
  SymbolLibraryTable* t = LibraryTableOf(window);
  if (!t) return;
  for (std::int16_t i = 0; i <= t->lastLibrary; ++i) {
    const SymbolLibrary& l = t->libraries[i];
    if (l.flags & kLibraryClosed) continue;
    bool named = libraries == nullptr || libraryCount <= 0;
    for (std::int16_t k = 0; !named && k < libraryCount; ++k) named = win32::lstrcmpA(libraries[k], l.name) == 0;
    if (!named) continue;
    for (std::int16_t d = 0; d <= l.lastDefinition; ++d)
      if (!(l.definitions[d].flags & kDefinitionDeleted)) add(context, l.definitions[d].name);
  }
}

// The file in each open symbol library's textures folder (then its sub-folders), then
// in the library's own folder.
bool FindFileInLibraryFolders(const char* name, std::uint32_t type, std::int16_t* found) {
  const SymbolLibraryTable* t = LibraryTableOf(gCurrentWindow);
  if (!t || !t->libraries) return false;
  for (std::int16_t i = 0; i <= t->lastLibrary; ++i) {
    const SymbolLibrary* library = OpenLibrary(gCurrentWindow, i);
    // A closed slot or one without a folder has nowhere to search. The first library in slot order
    // that has the file wins.
    if (!library || library->folder < 0) continue;
    if (FindInTexturesFolder(name, library->folder, type, found)) return true;
    if (FileInFolder(name, library->folder, type)) {
      *found = library->folder;
      return true;
    }
  }
  return false;
}

void InstallLibraryFileSearch() { gLibraryFileSearch.Install({.findFile = FindFileInLibraryFolders}); }
