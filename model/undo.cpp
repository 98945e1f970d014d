// Writing journal steps: the header and the payload that restores what an
// operation is about to change.
#include "model/undo.h"

#include <cerrno>
#include <new>
#include <vector>

#include "base/busy.h"
#include "model/copyname.h"
#include "model/undoio.h"
#include "model/undonames.h"

using namespace undo_detail;

namespace {

bool KnownStepType(std::uint8_t type) {
  switch (type) {
    case kStepCreated:
    case kStepPickedRemoved:
    case kStepPickedChanged:
    case kStepGroupTree:
    case kStepCompound:
    case kStepObjectRemoved:
    case kStepObjectChanged:
    case kStepCoordinates:
    case kStepSelection:
    case kStepLights:
    case kStepLightAdded:
    case kStepLightChanged:
    case kStepLightsDeleted:
      return true;
    default:
      return false;
  }
}

bool NamesObject(std::uint8_t type) {
  return type == kStepCreated || type == kStepObjectRemoved || type == kStepObjectChanged || type == kStepCoordinates;
}

bool NamesLight(std::uint8_t type) { return type == kStepLightAdded || type == kStepLightChanged; }

// The payload of a step after its header.
std::int16_t WritePayload(std::int16_t window, const UndoStepHeader& h, const std::vector<std::int32_t>& objects,
                          std::FILE* stream) {
  WindowRecord& w = gWindowRecords[window];
  switch (h.type) {
    case kStepCreated:
      // An object drawn before its step was journalled has taken its default name: Undo
      // gives the number back, so that the same step done again names it the same.
      return WriteInt32(stream, ObjectNameCounterBefore(window, h.argument));
    case kStepPickedRemoved:
    case kStepPickedChanged: {
      std::int16_t err = WriteObjectList(stream, objects);
      for (std::size_t k = 0; !err && k < objects.size(); ++k) {
        err = WriteObject(stream, &w.project.objects[objects[k]]);
        SpinBusyCursor(1);
      }
      if (!err && h.type == kStepPickedRemoved) err = WriteGroupTree(window, h.second + 1, stream);
      return err;
    }
    case kStepGroupTree:
      return WriteGroupTree(window, h.second + 1, stream);
    case kStepObjectRemoved: {
      std::int16_t err = WriteObject(stream, &w.project.objects[h.argument]);
      return err ? err : WriteGroupTree(window, h.second + 1, stream);
    }
    case kStepObjectChanged:
      return WriteObject(stream, &w.project.objects[h.argument]);
    case kStepCoordinates:
      return WriteCoordinates(stream, &w.project.objects[h.argument]);
    case kStepSelection:
      return WritePickEntries(stream, w.pickList);
    case kStepLights:
    case kStepLightsDeleted:
      return WriteLights(stream, w.lights);
    case kStepLightChanged:
      return WriteLight(stream, NamedItemAt(w.lights, static_cast<std::int16_t>(h.argument)));
    default:
      return 0;
  }
}

// The name the oldest of the `count` steps ending at `newest` goes back to: a compound that
// closes them goes back to it too, whatever the tool named between them. A nested compound
// already holds its own. False when the journal cannot be read that far.
bool OldestCoveredPreviousName(std::FILE* stream, std::int32_t newest, std::int32_t count, int depth,
                               std::uint8_t* name, std::int32_t* before) {
  constexpr int kDeepest = 256;
  if (depth > kDeepest || count < 0) return false;
  std::int32_t at = newest;
  for (std::int32_t k = 0; k < count; ++k) {
    if (at < 0 || Seek(stream, at)) return false;
    std::uint8_t bytes[kUndoStepHeaderSize];
    if (TransferItems(ReadStream, stream, bytes, 1, sizeof bytes)) return false;
    UndoStepHeader h{};
    DecodeUndoStepHeader(bytes, &h);
    if (h.backLink < -1 || h.backLink >= at) return false;
    *name = h.previousUndoName;
    if (h.type != kStepCompound) {
      at = h.backLink;
    } else {
      std::uint8_t inner = 0;
      if (!OldestCoveredPreviousName(stream, h.backLink, h.argument, depth + 1, &inner, &at)) return false;
    }
  }
  *before = at;
  return true;
}

std::int16_t RecordInto(std::int16_t window, std::uint8_t type, std::int32_t argument, FileStreamRecord* journal,
                        std::int32_t* end, std::int32_t* newest, const std::int32_t* list, std::int32_t count,
                        bool memoryThrows) {
  if (!ValidWindow(window) || !journal || !journal->stream || !end || !newest) return 0;
  WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject || !w.undoNames || !KnownStepType(type)) return 0;
  // A step that names what does not exist is not written.
  if (NamesObject(type) && (argument < 0 || argument > *w.project.lastObject)) return 0;
  if (NamesLight(type) && (!w.lights || argument < 0 || argument > w.lights->lastIndex)) return 0;

  SpinBusyCursor(0);
  SetJournalFileFormat();
  errno = 0;
  std::uint8_t* names = w.undoNames;
  if (names[kNamePending]) {
    names[kPreviousUndoName] = names[kSavedUndoName];
    names[kNamePending] = 0;
  }
  UndoStepHeader h{type, names[kUndoName], names[kPreviousUndoName], names[kRedoName], names[kPreviousRedoName], 0,
                   argument, 0, *newest};
  if (type == kStepCompound && journal == w.journal) {
    std::uint8_t name = 0;
    std::int32_t before = -1;
    if (OldestCoveredPreviousName(journal->stream, *newest, argument, 0, &name, &before)) h.previousUndoName = name;
  }
  std::vector<std::int32_t> objects;
  switch (type) {
    case kStepPickedRemoved:
    case kStepPickedChanged:
      if (list) {
        for (std::int32_t k = 0; k < count; ++k)
          if (list[k] >= 0 && list[k] <= *w.project.lastObject) objects.push_back(list[k]);
      } else {
        objects = PickedObjects(window);
      }
      h.argument = static_cast<std::int32_t>(objects.size());
      h.second = *w.project.lastGroupNode;
      break;
    case kStepGroupTree:
      h.argument = 0;
      h.second = *w.project.lastGroupNode;
      break;
    case kStepObjectRemoved:
    case kStepObjectChanged:
      h.second = *w.project.lastGroupNode;
      break;
    case kStepSelection:
      h.argument = w.pickList ? w.pickList->last : -1;
      break;
    case kStepLights:
    case kStepLightsDeleted:
      h.argument = w.lights ? w.lights->lastIndex + 1 : 0;
      // The sun is an index into the list: the list put back takes its sun back too.
      h.second = w.lightSettings ? w.lightSettings->sunLight : -1;
      break;
    case kStepLightChanged:
      h.second = NamedItemAt(w.lights, static_cast<std::int16_t>(argument))->previous;
      break;
    default:
      break;
  }

  std::FILE* stream = journal->stream;
  std::int16_t err = Seek(stream, *end < 0 ? 0 : *end);
  std::int32_t position = err ? -1 : Tell(stream);
  if (!err && position < 0) err = ioErr;
  // Memory refused while the step is written leaves the journal as it was: the bytes
  // past its end are written over by the next step.
  const std::int32_t newestBefore = *newest;
  try {
    if (!err) {
      *newest = position;
      std::uint8_t bytes[kUndoStepHeaderSize];
      EncodeUndoStepHeader(&h, bytes);
      err = TransferItems(WriteStream, stream, bytes, 1, sizeof bytes);
    }
    if (!err) err = WritePayload(window, h, objects, stream);
  } catch (const std::bad_alloc&) {
    *newest = newestBefore;
    SpinBusyCursor(1);
    throw;
  }
  // Success is the transfer counts and the stream's error indicator, never errno.
  if (!err && std::ferror(stream)) err = StreamErrorCode(stream);
  std::int32_t after = err ? -1 : Tell(stream);
  if (!err && after < 0) err = ioErr;
  SpinBusyCursor(1);
  if (err == memFullErr && memoryThrows) {
    *newest = newestBefore;
    throw std::bad_alloc();
  }
  if (err) {
    ReportJournalError(window, journal, err);
    return 0;
  }
  *end = after;
  if (journal == w.journal) {
    ++gWindowStepsRecorded;
    EnableEditItem(kEditUndo, true);
    EnableEditItem(kEditReplay, true);
  }
  // The step is whole: a look at the free space that finds no memory only skips its warning.
  try {
    CheckDiskSpace();
  } catch (const std::bad_alloc&) {
  }
  return 1;
}

}  // namespace

std::int16_t RecordUndoStep(std::int16_t window, std::uint8_t type, std::int32_t argument) {
  if (!ValidWindow(window)) return 0;
  WindowRecord& w = gWindowRecords[window];
  return RecordInto(window, type, argument, w.journal, w.journalEnd, w.journalNewest, nullptr, 0, false);
}

std::int16_t RecordUndoStepWithinMemory(std::int16_t window, std::uint8_t type, std::int32_t argument) {
  if (!ValidWindow(window)) return 0;
  WindowRecord& w = gWindowRecords[window];
  return RecordInto(window, type, argument, w.journal, w.journalEnd, w.journalNewest, nullptr, 0, true);
}

bool JournalTakesSteps(std::int16_t window) {
  if (!ValidWindow(window)) return false;
  const WindowRecord& w = gWindowRecords[window];
  return w.journal && w.journal->stream && w.journalEnd && w.journalNewest;
}

bool JournalStep(std::int16_t window, std::uint8_t type, std::int32_t argument) {
  return RecordUndoStep(window, type, argument) != 0 || !JournalTakesSteps(window);
}

bool JournalStepWithinMemory(std::int16_t window, std::uint8_t type, std::int32_t argument) {
  return RecordUndoStepWithinMemory(window, type, argument) != 0 || !JournalTakesSteps(window);
}

std::int16_t RecordUndoStepInJournal(std::int16_t window, std::uint8_t type, std::int32_t argument,
                                     FileStreamRecord* journal, std::int32_t* end, std::int32_t* newest,
                                     const std::int32_t* objects, std::int32_t count) {
  return RecordInto(window, type, argument, journal, end, newest, objects, count, false);
}

std::int16_t WriteRedoStepHeader(UndoStepHeader* header, std::int32_t argument, std::int32_t second) {
  header->argument = argument;
  header->second = second;
  header->backLink = gRedoLastStep;
  std::FILE* stream = gRedoJournalFile.stream;
  if (!stream) return fnfErr;
  std::int16_t err = Seek(stream, gRedoWritePosition);
  std::int32_t position = err ? -1 : Tell(stream);
  if (!err && position < 0) err = ioErr;
  if (err) return err;
  gRedoLastStep = position;
  std::uint8_t bytes[kUndoStepHeaderSize];
  EncodeUndoStepHeader(header, bytes);
  err = TransferItems(WriteStream, stream, bytes, 1, sizeof bytes);
  if (!err && std::ferror(stream)) err = StreamErrorCode(stream);
  if (err) return err;
  gRedoWritePosition = Tell(stream);
  return gRedoWritePosition < 0 ? ioErr : 0;
}

std::int16_t TransferGroupTree(std::int16_t window, std::int32_t nodeCount, std::FILE* stream, bool write) {
  if (!ValidWindow(window) || !gWindowRecords[window].project.groupNodes) return kDamagedDataCode;
  if (write) {
    if (nodeCount < 0 || nodeCount > *gWindowRecords[window].project.lastGroupNode + 1) return kDamagedDataCode;
    return WriteGroupTree(window, nodeCount, stream);
  }
  SavedTree tree;
  std::int16_t err = ReadGroupTree(window, nodeCount, stream, &tree);
  if (!err) PlaceGroupTree(window, &tree);
  return err;
}

void RecordSelectionIntoLastStep(std::int16_t window) {
  if (!ValidWindow(window) || gWindowRecords[window].kind != kModelWindowKind) return;
  // The selection joins the last step under that step's name, not under the name of a tool
  // chosen since, which stays waiting for its own step.
  std::uint8_t* names = gWindowRecords[window].undoNames;
  const bool pending = names && names[kNamePending];
  const std::uint8_t toolName = pending ? names[kUndoName] : 0;
  if (pending) names[kUndoName] = names[kSavedUndoName], names[kNamePending] = 0;
  RecordUndoStep(window, kStepSelection, 0);
  RecordUndoStep(window, kStepCompound, 2);
  if (pending) names[kUndoName] = toolName, names[kNamePending] = 1;
}

void RecordSelectionStep(std::int16_t window) {
  if (ValidWindow(window) && gWindowRecords[window].kind == kModelWindowKind) RecordUndoStep(window, kStepSelection, 0);
  ++gUndoStepCount;
}
