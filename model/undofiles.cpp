// The journal files: naming, creating, opening and closing them, restarting
// a journal after an error, and dropping the newest step.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/errors.h"
#include "base/folders.h"
#include "model/activetool.h"
#include "model/undo.h"
#include "model/undoio.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "platform/win32/files.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"
#include "toolbox/sound.h"

using namespace undo_detail;

std::int16_t gScratchFolder = -1;
FileStreamRecord gRedoJournalFile{};
// A write position of 0 with a last step of -1 means that there is nothing to redo, whatever bytes
// the file still holds.
std::int32_t gRedoWritePosition = 0;
std::int32_t gRedoLastStep = -1;
std::uint32_t gWindowStepsRecorded = 0;
// The next number to try for a file name. The window journals and the redo journal draw from this
// one counter, so they get different names.
std::int16_t gUndoFileCounter = 0;
std::int32_t gUndoStepCount = 0;
std::int32_t gReplayRunning = 0;
UpwardInterface<UndoReplayEvents> gUndoReplayEvents("UndoReplayEvents");

namespace {

constexpr std::int16_t kLastJournalNumber = 0x7FFF;
// The sweep for old files gives up after this many numbers in a row without a file, so a shorter
// gap in the numbering does not stop it.
constexpr int kStaleMissLimit = 50;

// The number becomes four upper-case hex digits: 26 gives undo001A.qsr. That is 12 characters and
// the terminator, within the 16 bytes that callers must provide.
void FormatJournalName(std::int16_t number, char* name) {
  std::snprintf(name, 16, "undo%04hX.qsr", static_cast<unsigned short>(number));
}

// A file counts as present when its type and creator can be read; the two values themselves are
// dropped.
bool FileExists(const char* name, std::int16_t folder) {
  OSType creator, type;
  return GetFileTypeAndCreator(name, folder, &creator, &type, -1) == noErr;
}

// Deletes the record's file in its folder (nothing when it has no name).
void DeleteJournalFile(const FileStreamRecord* record) {
  if (!record || record->path[0] == 0) return;
  FolderScope scope;
  if (scope.Enter(record->folder) != 0) return;
  // FSDelete takes a length-prefixed name, so the C string is copied behind its length byte:
  // undo001A.qsr is stored after a 12. A path must therefore stay within 255 characters.
  unsigned char name[256];
  std::size_t n = std::strlen(record->path);
  name[0] = static_cast<unsigned char>(n);
  std::memcpy(name + 1, record->path, n);
  FSDelete(name, record->folder);
}

// Ignores the result of fclose and clears the stream, so a second call on the same record does
// nothing.
void CloseQuietly(FileStreamRecord* record) {
  if (record && record->stream) {
    std::fclose(record->stream);
    record->stream = nullptr;
  }
}

// Answers null for a window number out of range as well as for a slot without a journal, so
// callers need a single test.
FileStreamRecord* JournalOf(std::int16_t window) {
  return ValidWindow(window) ? gWindowRecords[window].journal : nullptr;
}

}  // namespace

namespace undo_detail {

void EnableUndoItems(bool enable) {
  EnableEditItem(kEditUndo, enable);
  EnableEditItem(kEditReplay, enable);
}

void EnableRedoItems(bool enable) {
  EnableEditItem(kEditRedo, enable);
  EnableEditItem(kEditRedoAll, enable);
}

}  // namespace undo_detail

// Packs the header byte by byte, so the file does not depend on struct padding or on the machine's
// byte order. Five single bytes and a zero come first, then three 32-bit values at offsets 6, 10
// and 14, low byte first: a back link of 300 is stored at 14 as 2C 01 00 00. The order must match
// DecodeUndoStepHeader.
void EncodeUndoStepHeader(const UndoStepHeader* h, std::uint8_t out[kUndoStepHeaderSize]) {
  out[0] = h->type;
  out[1] = h->undoName;
  out[2] = h->previousUndoName;
  out[3] = h->redoName;
  out[4] = h->previousRedoName;
  out[5] = 0;
  const std::int32_t words[3] = {h->argument, h->second, h->backLink};
  for (int w = 0; w < 3; ++w) {
    auto v = static_cast<std::uint32_t>(words[w]);
    for (int b = 0; b < 4; ++b) out[6 + 4 * w + b] = static_cast<std::uint8_t>(v >> (8 * b));
  }
}

// Reverses the packing without judging the values: four FF bytes come back as -1. Checking the
// back link is left to the caller.
void DecodeUndoStepHeader(const std::uint8_t in[kUndoStepHeaderSize], UndoStepHeader* h) {
  h->type = in[0];
  h->undoName = in[1];
  h->previousUndoName = in[2];
  h->redoName = in[3];
  h->previousRedoName = in[4];
  h->unused = in[5];
  std::int32_t words[3];
  for (int w = 0; w < 3; ++w) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(in[6 + 4 * w + b]) << (8 * b);
    words[w] = static_cast<std::int32_t>(v);
  }
  h->argument = words[0];
  h->second = words[1];
  h->backLink = words[2];
}

// Only a failed allocation gives -1. When the file cannot be made, the journal is abandoned and
// the answer is still 0, so the window can be used without undo. After -1 the blocks that were
// allocated stay in the record, where FreeWindowJournal can release them.
std::int16_t InitWindowJournal(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  w.journal = reinterpret_cast<FileStreamRecord*>(NewPtrClear(sizeof(FileStreamRecord)));
  w.journalEnd = reinterpret_cast<std::int32_t*>(NewPtrClear(sizeof(std::int32_t)));
  w.journalNewest = reinterpret_cast<std::int32_t*>(NewPtrClear(sizeof(std::int32_t)));
  w.undoNames = reinterpret_cast<std::uint8_t*>(NewPtrClear(kUndoNameByteCount));
  MemError();
  if (!w.journal || !w.journalEnd || !w.journalNewest || !w.undoNames) return -1;
  *w.journalNewest = -1;
  *w.journalEnd = 0;
  w.journal->folder = gScratchFolder;
  // These two slots get the records but no file. Their path stays empty, and the other functions
  // take that to mean there is nothing to open, recreate or delete.
  if (slot == kClipboardSlot || slot == kScratchProjectSlot) return 0;
  std::int16_t err = -1;
  {
    FolderScope scope;
    if (scope.Enter(gScratchFolder) != 0)
      err = nsvErr;
    else if (ChooseUndoFileName(w.journal, gScratchFolder) == 0)
      err = CreateUndoFile(w.journal, 0);
  }
  if (err != 0) AbandonUndoJournal(slot, err);
  return 0;
}

void FreeWindowJournal(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  if (w.journal) {
    if (w.journal->stream) {
      // The current window goes through CloseUndoJournal because its Undo text and menu items must
      // be reset too; for another window closing the stream is enough.
      if (slot == gCurrentWindow)
        CloseUndoJournal(slot);
      else
        CloseQuietly(w.journal);
    }
    CloseQuietly(w.journal);
    // Deletion comes after closing, since Windows normally refuses to delete a file that is still
    // open, and before the release below, since it needs the record's path.
    DeleteJournalFile(w.journal);
  }
  // Skips null pointers and clears each one it frees, so a partly allocated slot can be freed and
  // a second call does no harm.
  auto release = [](auto*& p) {
    if (p) DisposePtr(reinterpret_cast<Ptr>(p));
    p = nullptr;
  };
  release(w.journal);
  release(w.journalEnd);
  release(w.journalNewest);
  release(w.undoNames);
}

// Picks a free name but does not create the file. With the counter at 5 and undo0005.qsr present,
// the record gets undo0006.qsr and the counter ends at 7. Answers -1 once the counter reaches its
// limit.
std::int16_t ChooseUndoFileName(FileStreamRecord* record, std::int16_t folder) {
  record->folder = folder;
  record->stream = nullptr;
  for (;;) {
    char name[16];
    FormatJournalName(gUndoFileCounter, name);
    ++gUndoFileCounter;
    if (gUndoFileCounter >= kLastJournalNumber) {
      errno = 0;
      return -1;
    }
    if (!FileExists(name, folder)) {
      std::strcpy(record->path, name);
      errno = 0;
      return 0;
    }
  }
}

// The path is a bare name, so the record's folder has to be current while the file is made. With
// open set the stream is left open for reading and writing an empty file; otherwise the file is
// only created, and ReopenUndoJournal opens it later.
std::int16_t CreateUndoFile(FileStreamRecord* record, std::int16_t open) {
  FolderScope scope;
  if (scope.Enter(record->folder) != 0) return nsvErr;
  std::int16_t err = CreateDataFile(record->path, 1);
  if (err) return err;
  SetScratchFileAttributes(record->path, record->folder);
  if (open) return OpenFileStream(record, "wb+", kJournalBufferSize);
  return 0;
}

void CloseUndoJournal(std::int16_t window) {
  FileStreamRecord* journal = JournalOf(window);
  if (journal && journal->stream) {
    std::int16_t err = CloseFileStream(journal);
    if (err) {
      // A failed close may have lost buffered steps, so the journal starts again empty. The
      // restart also opens the new file, which is why it is closed once more below.
      RestartUndoJournal(window, kUndoFilesError, err);
      // Only the current window's journal stays open.
      CloseQuietly(journal);
    }
  }
  // The Edit menu is the current window's: another window's journal closing (one whose
  // opening failed) leaves it as it is.
  if (window != gCurrentWindow) return;
  SetUndoMenuText(window, 0);
  EnableUndoItems(false);
}

// Answers 1 only when the existing steps are available. After a failure the journal may well be
// open again, but empty, and the answer is 0.
std::int16_t ReopenUndoJournal(std::int16_t window) {
  FileStreamRecord* journal = JournalOf(window);
  if (!journal || journal->path[0] == 0) return 0;
  WindowRecord& w = gWindowRecords[window];
  std::int16_t err;
  {
    FolderScope scope;
    err = scope.Enter(journal->folder);
    // This mode keeps the file's contents, where the one in CreateUndoFile would empty it.
    if (err == 0) err = OpenFileStream(journal, "rb+", kJournalBufferSize);
    // New steps go right after the last valid one, over any bytes left behind by a discarded step.
    if (err == 0) err = Seek(journal->stream, *w.journalEnd);
  }
  if (err != 0) {
    RestartUndoJournal(window, kUndoFilesError, err);
    return 0;
  }
  if (w.kind == kModelWindowKind && *w.journalEnd != 0) EnableUndoItems(true);
  // Undo names the step the journal ends with, not a tool's name proposed for a step it
  // has not taken.
  const std::uint8_t* names = w.undoNames;
  SetUndoMenuText(window, names[kNamePending] ? names[kSavedUndoName] : names[kUndoName]);
  return 1;
}

void ResetUndoJournal(std::int16_t window) {
  FileStreamRecord* journal = JournalOf(window);
  if (!journal) return;
  CloseUndoJournal(window);
  WindowRecord& w = gWindowRecords[window];
  // A journal without a name was abandoned or never had a file, so only its positions and names
  // are reset.
  if (journal->path[0] != 0) {
    DeleteJournalFile(journal);
    std::int16_t err = CreateUndoFile(journal, 1);
    if (err) AbandonUndoJournal(window, err);
  }
  *w.journalNewest = -1;
  *w.journalEnd = 0;
  EnableUndoItems(false);
  std::memset(w.undoNames, 0, kUndoNameByteCount);
  // Makes the next call rebuild the text even if the bare word is thought to be showing already.
  gUndoMenuShown = -1;
  SetUndoMenuText(window, 0);
}

namespace {

// No window has a step to redo now: a name kept would come back with the next undo's
// redo step and name a step that is gone.
void ForgetRedoNames() {
  // The redo journal is shared by all windows, so the names are cleared in every slot.
  for (std::int16_t s = 0; gWindowRecords && s < gWindowSlotCount; ++s)
    if (std::uint8_t* names = gWindowRecords[s].undoNames) names[kRedoName] = names[kPreviousRedoName] = 0;
  SetRedoMenuText(-1, 0);
}

}  // namespace

// Empties the journal by rewinding it, without shortening the file; the old bytes are simply
// overwritten later. If the rewind fails, RestartRedoJournal makes a new file and resets the same
// state.
void ClearRedoJournal() {
  if (gRedoJournalFile.stream && std::fseek(gRedoJournalFile.stream, 0, SEEK_SET) != 0) {
    RestartRedoJournal(kRedoFileReset);
    return;
  }
  gRedoWritePosition = 0;
  gRedoLastStep = -1;
  ForgetRedoNames();
  EnableRedoItems(false);
}

// Run this before any journal is created in the folder: files are matched by name alone, so the
// closed journal of an open window would be deleted too.
void DeleteStaleUndoFiles(std::int16_t folder) {
  {
    FolderScope scope;
    if (scope.Enter(folder) == 0) {
      int misses = 0;
      // With files 0, 1 and 40 the gap of 38 is crossed and the loop ends after number 90. A file
      // further on survives, but ChooseUndoFileName skips names that exist.
      for (std::int32_t number = 0; number < kLastJournalNumber && misses < kStaleMissLimit; ++number) {
        char name[16];
        FormatJournalName(static_cast<std::int16_t>(number), name);
        if (FileExists(name, folder)) {
          win32::DeleteFileA(name);
          misses = 0;
        } else {
          ++misses;
        }
      }
    }
  }
  gUndoFileCounter = 0;
  errno = 0;
}

// Files are deleted by bare name with this folder current, so it must be the one the journals were
// created in.
void DeleteAllUndoFiles(std::int16_t folder) {
  if (ValidWindow(gCurrentWindow)) CloseUndoJournal(gCurrentWindow);
  CloseRedoJournal(0);
  FolderScope scope;
  if (scope.Enter(folder) != 0) return;
  for (std::int16_t s = kFirstDocumentSlot; s <= gHighestWindowSlot && s < gWindowSlotCount; ++s) {
    const FileStreamRecord* journal = gWindowRecords[s].journal;
    if (gWindowRecords[s].slotState == kSlotShown && journal && journal->path[0] != 0) {
      CloseQuietly(gWindowRecords[s].journal);
      win32::DeleteFileA(journal->path);
    }
  }
}

// An error of 0 is an ordinary close and reports nothing. The path is cleared only after the
// deletion that needs it; from then on RestartRedoJournal makes no file until OpenRedoJournal has
// chosen a new name.
void CloseRedoJournal(std::int16_t error) {
  if (error) ReportFileError(kRedoFileUnavailable, error);
  CloseQuietly(&gRedoJournalFile);
  DeleteJournalFile(&gRedoJournalFile);
  gRedoJournalFile.path[0] = 0;
  gRedoWritePosition = 0;
  gRedoLastStep = -1;
  EnableRedoItems(false);
}

// The record is overwritten without closing its stream, so an earlier redo journal must go through
// CloseRedoJournal first.
void OpenRedoJournal() {
  gRedoJournalFile = FileStreamRecord{};
  gRedoWritePosition = 0;
  gRedoLastStep = -1;
  std::int16_t err = ChooseUndoFileName(&gRedoJournalFile, gScratchFolder);
  if (err == 0) err = CreateUndoFile(&gRedoJournalFile, 1);
  if (err) CloseRedoJournal(err);
}

// The record's address tells which journal failed. For the redo journal the window and the error
// code are not used.
void ReportJournalError(std::int16_t window, const FileStreamRecord* journal, std::int16_t error) {
  if (journal == &gRedoJournalFile)
    RestartRedoJournal(kRedoJournalError);
  else
    RestartUndoJournal(window, kUndoJournalError, error);
}

// Drops every step of the window and puts an empty file of the same name in place. Answers 1 when
// that file is open, 0 when there is no journal or it had to be abandoned; in the latter case the
// new failure is reported instead of the original error.
std::int16_t RestartUndoJournal(std::int16_t window, std::int16_t operation, std::int16_t error) {
  FileStreamRecord* journal = JournalOf(window);
  if (!journal) return 0;
  WindowRecord& w = gWindowRecords[window];
  *w.journalNewest = -1;
  *w.journalEnd = 0;
  CloseQuietly(journal);
  if (journal->path[0] == 0) return 0;
  DeleteJournalFile(journal);
  std::int16_t err = CreateUndoFile(journal, 1);
  if (err) {
    AbandonUndoJournal(window, err);
    return 0;
  }
  ReportFileError(operation, error);
  EnableUndoItems(false);
  Seek(journal->stream, 0);
  return 1;
}

void AbandonUndoJournal(std::int16_t window, std::int16_t error) {
  ReportFileError(kUndoFilesUnavailable, error);
  FileStreamRecord* journal = JournalOf(window);
  if (!journal) return;
  WindowRecord& w = gWindowRecords[window];
  if (w.journalNewest) *w.journalNewest = -1;
  if (w.journalEnd) *w.journalEnd = 0;
  CloseQuietly(journal);
  DeleteJournalFile(journal);
  // Without a name the journal is gone for good: nothing reopens or recreates it.
  journal->path[0] = 0;
  // The Edit menu belongs to the current window, so losing another window's journal must not
  // disable its items.
  if (window == gCurrentWindow) EnableUndoItems(false);
}

void RestartRedoJournal(std::int16_t operation) {
  CloseQuietly(&gRedoJournalFile);
  gRedoWritePosition = 0;
  gRedoLastStep = -1;
  ForgetRedoNames();
  // A redo journal without a name has been closed for good, so nothing is recreated or reported.
  if (gRedoJournalFile.path[0] == 0) return;
  DeleteJournalFile(&gRedoJournalFile);
  std::int16_t err = CreateUndoFile(&gRedoJournalFile, 1);
  if (err) {
    CloseRedoJournal(err);
    return;
  }
  ReportFileError(operation, 0);
  EnableRedoItems(false);
}

// Removes the newest step by moving the positions back; its bytes stay in the file. With steps at
// 0 and 120 and the end at 300, the first call leaves the end at 120 and the newest step at 0, and
// the second leaves 0 and -1.
void DiscardLastUndoStep(std::int16_t window) {
  FileStreamRecord* journal = JournalOf(window);
  if (!journal || !journal->stream) return;
  WindowRecord& w = gWindowRecords[window];
  FlushStreamKeepPosition(journal->stream);
  if (*w.journalNewest == -1) {
    SysBeep(2);
    return;
  }
  const std::int32_t position = *w.journalNewest;
  std::uint8_t bytes[kUndoStepHeaderSize];
  std::int16_t err = Seek(journal->stream, position);
  if (!err) err = TransferItems(ReadStream, journal->stream, bytes, 1, sizeof bytes);
  UndoStepHeader h{};
  if (!err) {
    DecodeUndoStepHeader(bytes, &h);
    // A back link must be -1 or lie before its own step, so following the links always ends. For a
    // step at 120, 0 is accepted and 120 is damage.
    if (h.backLink < -1 || h.backLink >= position) err = kDamagedDataCode;
  }
  if (err) {
    ReportJournalError(window, journal, err);
    return;
  }
  *w.journalEnd = position;
  *w.journalNewest = h.backLink;
  std::uint8_t* names = w.undoNames;
  names[kPreviousUndoName] = names[kUndoName];
  names[kUndoName] = h.previousUndoName;
  // A discarded step is not redone: the redo names are those from before it was recorded.
  names[kPreviousRedoName] = h.previousRedoName;
  names[kRedoName] = h.redoName;
  // The menu text has to be set before SetUndoNameForTool, which writes the active tool's name
  // over the one just restored.
  SetUndoMenuText(window, names[kUndoName]);
  SetRedoMenuText(window, names[kRedoName]);
  SetUndoNameForTool(window, gActiveToolId);
  if (*w.journalNewest == -1) EnableUndoItems(false);
}
