// Undo, redo, replay and reset. Undoing reads the newest step of a window's
// journal, first writes into the redo journal a step that puts back the
// present state, then restores the saved state; redoing does the same the
// other way. Each step is read and checked whole before the model changes.
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/blocks.h"
#include "base/busy.h"
#include "base/listpalettes.h"
#include "base/menuupdates.h"
#include "base/windowservices.h"
#include "model/grouptools.h"
#include "model/layers.h"
#include "model/lightlist.h"
#include "model/objectattributes.h"
#include "model/picklist.h"
#include "model/undo.h"
#include "model/undoio.h"
#include "model/undonames.h"
#include "model/viewhooks.h"
#include "model/windowupdates.h"
#include "toolbox/dialogs.h"

using namespace undo_detail;

namespace {

// Compound steps may nest; no real operation nests anywhere near this deep.
constexpr int kMaxCompoundDepth = 256;
constexpr std::int16_t kResetAlert = 152;
constexpr std::int16_t kLightNames = 3000;
constexpr std::int16_t kLightNameIndex = 2;

// How a step ended: the journal being read failed (reported here), or the
// journal being written failed (reported by the writer, which restarted it).
enum class Result { kDone, kReadFailed, kWriteFailed };

struct StepOutcome {
  Result result = Result::kDone;
  std::int16_t code = 0;
};

StepOutcome ReadFailure(std::int16_t code) { return {Result::kReadFailed, code}; }
StepOutcome WriteFailure() { return {Result::kWriteFailed, 0}; }

bool ObjectInRange(std::int16_t window, std::int32_t object) {
  return object >= 0 && object <= *gWindowRecords[window].project.lastObject;
}

bool LightInRange(std::int16_t window, std::int32_t light) {
  const NamedList* lights = gWindowRecords[window].lights;
  return lights && lights->items && light >= 0 && light <= lights->lastIndex;
}

bool NodeInRange(std::int16_t window, std::int32_t node) {
  return node >= 0 && node <= *gWindowRecords[window].project.lastGroupNode;
}

// An object restored by undo or redo: back on a live layer, redrawn by the views,
// marked changed.
void RedrawRestoredObject(std::int16_t window, std::int32_t object, std::int16_t draw) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject || object < 0 || object > *w.project.lastObject ||
      !ObjectSlotInUse(&w.project.objects[object]))
    return;
  CheckObjectLayer(window, object);
  if (auto f = gModelViewNotices->redrawObjectForUndo) f(window, object, draw);
  MarkObjectChanged(&w.project.objects[object].changeWord, 2, -1);
  SetProjectModified(&w);
}

// Removes an object's group node (when it has a valid one) and the object.
void RemoveObject(std::int16_t window, std::int32_t object, std::int16_t erase) {
  WindowRecord& w = gWindowRecords[window];
  std::int32_t node = w.project.objects[object].groupNode;
  if (NodeInRange(window, node) && w.project.groupNodes[node].kind == kNodeObject &&
      w.project.groupNodes[node].item == object)
    RemoveGroupNode(w.project.groupNodes, node);
  DeleteObject(window, object, erase);
}

// A window's name bytes, kept to be put back. A compound step's inner steps move the names
// as they are restored, each as if it stood alone; the compound's names are put back before
// its reverse step is written, so that the menu and that step name the compound and the
// steps on either side of it. A step that fails restores nothing and leaves the names too.
class KeptNames {
 public:
  explicit KeptNames(std::int16_t window) : names_(gWindowRecords[window].undoNames) {
    std::memcpy(saved_, names_, sizeof saved_);
  }
  void PutBack() const { std::memcpy(names_, saved_, sizeof saved_); }

 private:
  std::uint8_t* names_;
  std::uint8_t saved_[6];
};

std::int16_t ReadHeader(std::FILE* stream, std::int32_t position, UndoStepHeader* h) {
  std::uint8_t bytes[kUndoStepHeaderSize];
  std::int16_t err = Seek(stream, position);
  if (!err) err = TransferItems(ReadStream, stream, bytes, 1, sizeof bytes);
  if (err) return err;
  DecodeUndoStepHeader(bytes, h);
  // Steps only ever link back to earlier ones, so the walk always ends.
  if (h->backLink < -1 || h->backLink >= position) return kDamagedDataCode;
  return 0;
}

// Reads the header of the step at position; a failure is reported against
// the journal and leaves the model as it was.
bool ReadStepHeader(std::int16_t window, FileStreamRecord* journal, std::int32_t position, UndoStepHeader* h) {
  std::int16_t err = ReadHeader(journal->stream, position, h);
  if (!err) return true;
  FreeBlockScratch();
  SpinBusyCursor(1);
  ReportJournalError(window, journal, err);
  return false;
}

// Records the present state into the redo journal. Without a redo journal
// (it could not be made) undoing still works; only redo is lost.
bool RecordRedo(std::int16_t window, std::uint8_t type, std::int32_t argument,
                const std::vector<std::int32_t>* list = nullptr) {
  if (!gRedoJournalFile.stream) return true;
  return RecordUndoStepInJournal(window, type, argument, &gRedoJournalFile, &gRedoWritePosition, &gRedoLastStep,
                                 list ? list->data() : nullptr, list ? static_cast<std::int32_t>(list->size()) : 0) != 0;
}

// A redo step with a payload of its own: the header, then what write() writes.
template <class Write>
bool WriteRedoStep(std::int16_t window, UndoStepHeader header, std::int32_t argument, std::int32_t second, Write write) {
  if (!gRedoJournalFile.stream) return true;
  std::int16_t err = WriteRedoStepHeader(&header, argument, second);
  if (!err) err = write(gRedoJournalFile.stream);
  if (!err && std::ferror(gRedoJournalFile.stream)) err = StreamErrorCode(gRedoJournalFile.stream);
  if (!err) {
    gRedoWritePosition = Tell(gRedoJournalFile.stream);
    if (gRedoWritePosition < 0) err = ioErr;
  }
  if (err) {
    ReportJournalError(window, &gRedoJournalFile, err);
    return false;
  }
  return true;
}

void RefreshLights(std::int16_t window) {
  RefreshListPalette(kLightsListPalette);
  if (auto f = gModelViewNotices->invalidateLightsInViews) f(window);
}

// Restores the lights list from a scratch list read from a journal.
std::int16_t RestoreLights(std::int16_t window, NamedList* scratch, std::int32_t sun) {
  if (auto f = gModelViewNotices->invalidateLightsInViews) f(window);
  std::int16_t err = PlaceLights(window, scratch, sun);
  RefreshLights(window);
  if (auto fn = gMenuUpdates->updateSelectionMenuItems) fn();  // the lights come back unpicked
  return err;
}

std::int16_t PutLight(std::int16_t window, std::int16_t light, const std::vector<std::uint8_t>& bytes) {
  NamedList* lights = gWindowRecords[window].lights;
  if (auto f = gModelViewNotices->invalidateLightInViews) f(window, NamedItemAt(lights, light), light);
  std::memcpy(NamedItemAt(lights, light), bytes.data(), bytes.size());
  DeselectLight(window, light);
  if (auto f = gModelViewNotices->invalidateLightInViews) f(window, NamedItemAt(lights, light), light);
  RefreshListPalette(kLightsListPalette);
  // The light comes back unpicked: a pick step undone before it saw it still picked.
  if (auto fn = gMenuUpdates->updateSelectionMenuItems) fn();
  return 0;
}

// Records the step that reverses the one being restored: a redo step while
// undoing, an undo step while redoing.
using RecordReverse = bool (*)(std::int16_t window, std::uint8_t type, std::int32_t argument);

bool RecordRedoStep(std::int16_t window, std::uint8_t type, std::int32_t argument) {
  return RecordRedo(window, type, argument);
}

bool RecordUndoStepBack(std::int16_t window, std::uint8_t type, std::int32_t argument) {
  return RecordUndoStep(window, type, argument) != 0;
}

// The steps that undo and redo restore alike: read the saved state whole,
// record the reverse step, then put the saved state back.
StepOutcome RestoreSavedState(std::int16_t W, std::FILE* in, const UndoStepHeader& H, std::int16_t R,
                              RecordReverse record) {
  WindowRecord& w = gWindowRecords[W];
  std::int16_t err = 0;
  switch (H.type) {
    case kStepGroupTree: {
      SavedTree tree;
      if ((err = ReadGroupTree(W, H.second + 1, in, &tree))) return ReadFailure(err);
      if (!record(W, kStepGroupTree, 0)) return WriteFailure();
      PlaceGroupTree(W, &tree);
      return {};
    }
    case kStepObjectChanged: {
      if (!ObjectInRange(W, H.argument)) return ReadFailure(kDamagedDataCode);
      SavedObjects saved;
      if ((err = saved.Read(in, W))) return ReadFailure(err);
      if (!record(W, kStepObjectChanged, H.argument)) return WriteFailure();
      DeleteObject(W, H.argument, R);
      saved.Place(0, W, H.argument);
      if (auto f = gModelViewNotices->redrawObject; R && f) f(W, H.argument, 2);
      return {};
    }
    case kStepCoordinates: {
      if (!ObjectInRange(W, H.argument)) return ReadFailure(kDamagedDataCode);
      SavedCoordinates saved;
      if ((err = ReadCoordinates(in, &w.project.objects[H.argument], &saved))) return ReadFailure(err);
      if (!record(W, kStepCoordinates, H.argument)) return WriteFailure();
      PlaceCoordinates(&w.project.objects[H.argument], saved);
      if (auto f = gModelViewNotices->redrawObject; R && f) f(W, H.argument, 2);
      return {};
    }
    case kStepSelection: {
      std::vector<PickEntry> entries;
      if ((err = ReadPickEntries(in, H.argument, W, &entries))) return ReadFailure(err);
      if (!record(W, kStepSelection, 0)) return WriteFailure();
      if ((err = PlacePickEntries(W, entries, R))) return ReadFailure(err);
      return {};
    }
    case kStepLights:
    case kStepLightsDeleted: {
      if (!w.lights) return ReadFailure(kDamagedDataCode);
      NamedList scratch;
      err = ReadLights(in, H.argument, w.lights, &scratch);
      if (!err && !record(W, H.type, 0)) {
        DisposeNamedList(&scratch);
        return WriteFailure();
      }
      if (!err) err = RestoreLights(W, &scratch, H.second);
      DisposeNamedList(&scratch);
      if (err) return ReadFailure(err);
      return {};
    }
    case kStepLightChanged: {
      if (!LightInRange(W, H.argument)) return ReadFailure(kDamagedDataCode);
      auto light = static_cast<std::int16_t>(H.argument);
      std::vector<std::uint8_t> bytes;
      if ((err = ReadLight(in, w.lights, light, &bytes))) return ReadFailure(err);
      if (!record(W, kStepLightChanged, light)) return WriteFailure();
      PutLight(W, light, bytes);
      return {};
    }
    default:
      return {};
  }
}

std::int16_t UndoStep(std::int16_t window, FileStreamRecord* journal, std::int32_t* end, std::int32_t* newest,
                      std::int16_t redraw, int depth);

StepOutcome UndoByType(std::int16_t W, FileStreamRecord* J, std::int32_t* E, std::int32_t* N, std::int16_t R,
                       const UndoStepHeader& H, const UndoStepHeader& redo, int depth) {
  WindowRecord& w = gWindowRecords[W];
  std::FILE* in = J->stream;
  std::int16_t err = 0;
  switch (H.type) {
    case kStepCreated: {
      if (!ObjectInRange(W, H.argument)) return ReadFailure(kDamagedDataCode);
      std::int32_t counter;
      if ((err = ReadInt32(in, &counter))) return ReadFailure(err);
      const std::int32_t lastNode = *w.project.lastGroupNode;
      bool written = WriteRedoStep(W, redo, H.argument, lastNode, [&](std::FILE* out) {
        std::int16_t e = WriteObject(out, &w.project.objects[H.argument]);
        if (!e) e = WriteGroupTree(W, lastNode + 1, out);
        if (!e) e = WriteInt32(out, *w.objectNameCounter);
        return e;
      });
      if (!written) return WriteFailure();
      RemoveObject(W, H.argument, R);
      *w.objectNameCounter = counter;
      return {};
    }
    case kStepPickedRemoved:
    case kStepPickedChanged: {
      std::vector<std::int32_t> objects;
      if ((err = ReadObjectList(in, H.argument, W, &objects))) return ReadFailure(err);
      SavedObjects saved;
      for (std::size_t k = 0; k < objects.size(); ++k)
        if ((err = saved.Read(in, W))) return ReadFailure(err);
      SavedTree tree;
      if (H.type == kStepPickedRemoved) {
        if ((err = ReadGroupTree(W, H.second + 1, in, &tree))) return ReadFailure(err);
        bool written = WriteRedoStep(W, redo, H.argument, H.second,
                                     [&](std::FILE* out) { return WriteObjectList(out, objects); });
        if (!written) return WriteFailure();
      } else if (!RecordRedo(W, kStepPickedChanged, 0, &objects)) {
        return WriteFailure();
      }
      for (std::size_t k = 0; k < objects.size(); ++k) {
        std::int32_t o = objects[k];
        if (H.type == kStepPickedChanged || ObjectSlotInUse(&w.project.objects[o])) DeleteObject(W, o, R);
        saved.Place(k, W, o);
        if (auto f = gModelViewNotices->redrawObject; R && H.type == kStepPickedChanged && f) f(W, o, 2);
        if (R && H.type == kStepPickedRemoved) RedrawRestoredObject(W, o, gReplayRunning ? 0 : 1);
        SpinBusyCursor(1);
      }
      if (H.type == kStepPickedRemoved) PlaceGroupTree(W, &tree);
      return {};
    }
    case kStepCompound: {
      if (H.argument < 0 || depth >= kMaxCompoundDepth) return ReadFailure(kDamagedDataCode);
      *N = H.backLink;
      const KeptNames names(W);
      for (std::int32_t k = 0; k < H.argument; ++k) {
        // A compound of more steps than the journal holds is damage.
        if (*N == -1) return ReadFailure(kDamagedDataCode);
        if (!UndoStep(W, J, E, N, R, depth + 1)) return {Result::kWriteFailed, 0};
      }
      names.PutBack();
      if (!RecordRedo(W, kStepCompound, H.argument)) return WriteFailure();
      return {};
    }
    case kStepObjectRemoved: {
      if (!ObjectInRange(W, H.argument)) return ReadFailure(kDamagedDataCode);
      SavedObjects saved;
      SavedTree tree;
      if ((err = saved.Read(in, W)) || (err = ReadGroupTree(W, H.second + 1, in, &tree))) return ReadFailure(err);
      if (!WriteRedoStep(W, redo, H.argument, H.second, [](std::FILE*) -> std::int16_t { return 0; }))
        return WriteFailure();
      if (ObjectSlotInUse(&w.project.objects[H.argument])) DeleteObject(W, H.argument, R);
      saved.Place(0, W, H.argument);
      PlaceGroupTree(W, &tree);
      if (R) RedrawRestoredObject(W, H.argument, gReplayRunning ? 0 : 1);
      return {};
    }
    case kStepLightAdded: {
      if (!LightInRange(W, H.argument)) return ReadFailure(kDamagedDataCode);
      auto light = static_cast<std::int16_t>(H.argument);
      void* item = NamedItemAt(w.lights, light);
      bool written = WriteRedoStep(W, redo, light, NamedItemAt(w.lights, light)->previous,
                                   [&](std::FILE* out) { return WriteLight(out, item); });
      if (!written) return WriteFailure();
      if (auto f = gModelViewNotices->invalidateLightInViews) f(W, item, light);
      DeleteNamedItem(W, w.lights, light, kLightNames, kLightNameIndex, -1);
      RefreshListPalette(kLightsListPalette);
      return {};
    }
    default:
      return RestoreSavedState(W, in, H, R, RecordRedoStep);
  }
}

std::int16_t UndoStep(std::int16_t W, FileStreamRecord* J, std::int32_t* E, std::int32_t* N, std::int16_t R,
                      int depth) {
  if (!ValidWindow(W) || !J || !J->stream || !E || !N || !gWindowRecords[W].undoNames) return 0;
  errno = 0;
  SetJournalFileFormat();
  SpinBusyCursor(0);
  FlushStreamKeepPosition(J->stream);
  if (*N == -1) {
    EnableUndoItems(false);
    return 0;
  }
  const std::int32_t oldEnd = *E;
  const std::int32_t position = *N;
  UndoStepHeader H{};
  if (!ReadStepHeader(W, J, position, &H)) return 0;
  *E = position;
  std::uint8_t* names = gWindowRecords[W].undoNames;
  const KeptNames kept(W);
  names[kPreviousUndoName] = names[kUndoName];
  names[kUndoName] = H.previousUndoName;
  names[kPreviousRedoName] = names[kRedoName];
  names[kRedoName] = H.undoName;
  // The name now is the journal's: a tool's name chosen before the undo is no longer
  // waiting for its step, and the name it saved then was the undone step's.
  names[kNamePending] = 0;
  UndoStepHeader redo{H.type, names[kUndoName], names[kPreviousUndoName], names[kRedoName], names[kPreviousRedoName],
                      0, 0, 0, -1};
  EnableRedoItems(true);

  StepOutcome outcome = UndoByType(W, J, E, N, R, H, redo, depth);
  if (outcome.result == Result::kDone && H.type == kStepCompound) {
    if (*N == -1) EnableUndoItems(false);
    SpinBusyCursor(1);
    return 1;
  }
  if (outcome.result == Result::kDone) {
    *N = H.backLink;
    if (*N == -1) EnableUndoItems(false);
    SpinBusyCursor(1);
    CheckDiskSpace();
    FreeBlockScratch();
    return 1;
  }
  FreeBlockScratch();
  SpinBusyCursor(1);
  if (depth == 0) {
    kept.PutBack();
    EnableRedoItems(gRedoLastStep != -1);
  }
  if (outcome.result == Result::kReadFailed) {
    ReportJournalError(W, J, outcome.code);
  } else if (H.type != kStepCompound && gWindowRecords[W].journal == J && *N == position) {
    // Nothing was restored: the step stays the newest one, as it was.
    *E = oldEnd;
  }
  return 0;
}

std::int16_t RedoStep(std::int16_t W, int depth);

StepOutcome RedoByType(std::int16_t W, const UndoStepHeader& H, int depth) {
  WindowRecord& w = gWindowRecords[W];
  std::FILE* in = gRedoJournalFile.stream;
  std::int16_t err = 0;
  switch (H.type) {
    case kStepCreated: {
      if (!ObjectInRange(W, H.argument)) return ReadFailure(kDamagedDataCode);
      SavedObjects saved;
      SavedTree tree;
      std::int32_t counter;
      if ((err = saved.Read(in, W)) || (err = ReadGroupTree(W, H.second + 1, in, &tree)) ||
          (err = ReadInt32(in, &counter)))
        return ReadFailure(err);
      if (!RecordUndoStep(W, kStepCreated, H.argument)) return WriteFailure();
      if (ObjectSlotInUse(&w.project.objects[H.argument])) DeleteObject(W, H.argument, 1);
      saved.Place(0, W, H.argument);
      RedrawRestoredObject(W, H.argument, 1);
      PlaceGroupTree(W, &tree);
      *w.objectNameCounter = counter;
      return {};
    }
    case kStepPickedRemoved: {
      std::vector<std::int32_t> objects;
      if ((err = ReadObjectList(in, H.argument, W, &objects))) return ReadFailure(err);
      if (!RecordUndoStepInJournal(W, kStepPickedRemoved, 0, w.journal, w.journalEnd, w.journalNewest, objects.data(),
                                   static_cast<std::int32_t>(objects.size())))
        return WriteFailure();
      for (std::int32_t o : objects) RemoveObject(W, o, 1);
      return {};
    }
    case kStepPickedChanged: {
      std::vector<std::int32_t> objects;
      if ((err = ReadObjectList(in, H.argument, W, &objects))) return ReadFailure(err);
      SavedObjects saved;
      for (std::size_t k = 0; k < objects.size(); ++k)
        if ((err = saved.Read(in, W))) return ReadFailure(err);
      if (!RecordUndoStepInJournal(W, kStepPickedChanged, 0, w.journal, w.journalEnd, w.journalNewest, objects.data(),
                                   static_cast<std::int32_t>(objects.size())))
        return WriteFailure();
      for (std::size_t k = 0; k < objects.size(); ++k) {
        DeleteObject(W, objects[k], 1);
        saved.Place(k, W, objects[k]);
        if (auto f = gModelViewNotices->redrawObject) f(W, objects[k], 2);
        SpinBusyCursor(1);
      }
      w.recomputeDisplay = 1;
      return {};
    }
    case kStepCompound: {
      if (H.argument < 0 || depth >= kMaxCompoundDepth) return ReadFailure(kDamagedDataCode);
      gRedoLastStep = H.backLink;
      const KeptNames names(W);
      for (std::int32_t k = 0; k < H.argument; ++k) {
        if (gRedoLastStep == -1) return ReadFailure(kDamagedDataCode);
        if (!RedoStep(W, depth + 1)) return {Result::kWriteFailed, 0};
      }
      names.PutBack();
      if (!RecordUndoStep(W, kStepCompound, H.argument)) return WriteFailure();
      return {};
    }
    case kStepObjectRemoved:
      if (!ObjectInRange(W, H.argument)) return ReadFailure(kDamagedDataCode);
      if (!RecordUndoStep(W, kStepObjectRemoved, H.argument)) return WriteFailure();
      RemoveObject(W, H.argument, 1);
      return {};
    case kStepObjectChanged:
    case kStepCoordinates: {
      StepOutcome outcome = RestoreSavedState(W, in, H, 1, RecordUndoStepBack);
      if (outcome.result == Result::kDone) w.recomputeDisplay = 1;
      return outcome;
    }
    case kStepLightAdded: {
      if (!LightInRange(W, H.argument) || H.second < -1 || H.second > w.lights->lastIndex)
        return ReadFailure(kDamagedDataCode);
      auto light = static_cast<std::int16_t>(H.argument);
      std::vector<std::uint8_t> bytes;
      if ((err = ReadLight(in, w.lights, light, &bytes))) return ReadFailure(err);
      if (!RecordUndoStep(W, kStepLightAdded, light)) return WriteFailure();
      NamedList* lights = w.lights;
      if (auto f = gModelViewNotices->invalidateLightInViews) f(W, NamedItemAt(lights, light), light);
      if (NamedItemIsLive(lights, light)) RelinkNamedItem(lights, light, -1, kRelinkUnlinkFirst);
      std::memcpy(NamedItemAt(lights, light), bytes.data(), bytes.size());
      NamedItemAt(lights, light)->previous = -1;
      NamedItemAt(lights, light)->next = -1;
      DeselectLight(W, light);
      auto before = static_cast<std::int16_t>(H.second);
      if (before != light && NamedItemIsLive(lights, before))
        RelinkNamedItem(lights, light, before, kRelinkAfter);
      else
        RelinkNamedItem(lights, light, lights->firstItem, kRelinkBefore);
      if (auto f = gModelViewNotices->invalidateLightInViews) f(W, NamedItemAt(lights, light), light);
      RefreshListPalette(kLightsListPalette);
      return {};
    }
    default:
      return RestoreSavedState(W, in, H, 1, RecordUndoStepBack);
  }
}

std::int16_t RedoStep(std::int16_t W, int depth) {
  if (!ValidWindow(W) || !gRedoJournalFile.stream || !gWindowRecords[W].undoNames) return 0;
  errno = 0;
  SetJournalFileFormat();
  SpinBusyCursor(0);
  FlushStreamKeepPosition(gRedoJournalFile.stream);
  if (gRedoLastStep == -1) {
    EnableRedoItems(false);
    return 0;
  }
  const std::int32_t position = gRedoLastStep;
  const std::int32_t oldWrite = gRedoWritePosition;
  UndoStepHeader H{};
  if (!ReadStepHeader(W, &gRedoJournalFile, position, &H)) return 0;
  gRedoWritePosition = position;
  std::uint8_t* names = gWindowRecords[W].undoNames;
  const KeptNames kept(W);
  names[kPreviousUndoName] = H.undoName;
  names[kUndoName] = H.redoName;
  names[kPreviousRedoName] = names[kRedoName];
  names[kRedoName] = H.previousRedoName;
  names[kNamePending] = 0;

  StepOutcome outcome = RedoByType(W, H, depth);
  if (outcome.result == Result::kDone && H.type == kStepCompound) {
    if (gRedoLastStep == -1) EnableRedoItems(false);
    return 1;
  }
  if (outcome.result == Result::kDone) {
    gRedoLastStep = H.backLink;
    SpinBusyCursor(1);
    if (gRedoLastStep == -1) EnableRedoItems(false);
    CheckDiskSpace();
    FreeBlockScratch();
    return 1;
  }
  FreeBlockScratch();
  SpinBusyCursor(1);
  // Nothing was redone: the Edit menu names the steps it named before.
  if (depth == 0) kept.PutBack();
  if (outcome.result == Result::kReadFailed) {
    ReportJournalError(W, &gRedoJournalFile, outcome.code);
  } else if (H.type != kStepCompound && gRedoLastStep == position) {
    gRedoWritePosition = oldWrite;  // the redo step was not used
  }
  return 0;
}

// Copies the entries of one pick list into another, just cleared; false
// when there is no memory for them.
bool CopyPickEntries(const PickList* from, PickList* to) {
  const std::int32_t count = from->last + 1;
  if (count > 0) {
    if (GrowPickList(to, static_cast<std::int16_t>(count)) != 0) return false;
    std::memcpy(to->entries, from->entries, sizeof(PickEntry) * static_cast<std::size_t>(count));
  }
  to->last = from->last;
  return true;
}

// After each pass of events the window must still be the one being replayed.
bool StillReplaying(std::int16_t window, const FileStreamRecord* journal) {
  return ValidWindow(window) && gWindowRecords[window].slotState != kSlotFree &&
         gWindowRecords[window].journal == journal && journal->stream;
}

}  // namespace

// A step restores the selection it was recorded with before the objects it took away or
// brought: picks of objects that are gone go with them.
std::int16_t UndoLastStep(std::int16_t window, FileStreamRecord* journal, std::int32_t* end, std::int32_t* newest,
                          std::int16_t redraw) {
  const std::int16_t result = UndoStep(window, journal, end, newest, redraw, 0);
  if (ValidWindow(window)) DropRemovedFromPickList(window, gWindowRecords[window].pickList);
  return result;
}

std::int16_t RedoLastStep(std::int16_t window) {
  const std::int16_t result = RedoStep(window, 0);
  if (ValidWindow(window)) DropRemovedFromPickList(window, gWindowRecords[window].pickList);
  return result;
}

void RedoAllSteps(std::int16_t window) {
  while (gRedoLastStep != -1 && RedoLastStep(window)) {
  }
  EnableRedoItems(false);
}

void ReplayJournal(std::int16_t window) {
  if (!ValidWindow(window)) return;
  FileStreamRecord* journal = gWindowRecords[window].journal;
  if (!journal || !journal->stream) return;
  ClearRedoJournal();
  gReplayRunning = 1;
  std::int32_t* newest = gWindowRecords[window].journalNewest;
  std::int32_t* end = gWindowRecords[window].journalEnd;
  const std::int32_t savedNewest = *newest, savedEnd = *end;
  // A failed undo may have restarted the journal: its old positions mean nothing now.
  bool complete = true;
  while (*newest != -1) {
    if (!UndoLastStep(window, journal, end, newest, 1)) {
      complete = false;
      break;
    }
  }
  if (auto pass = gUndoReplayEvents->passEvents; pass && pass(window, false)) complete = false;
  if (!StillReplaying(window, journal)) {
    gReplayRunning = 0;
    return;
  }
  while (complete && gRedoLastStep != -1) {
    if (!RedoLastStep(window)) {
      complete = false;
      break;
    }
    if (auto pass = gUndoReplayEvents->passEvents; pass && pass(window, true)) complete = false;
    if (!StillReplaying(window, journal)) {
      gReplayRunning = 0;
      return;
    }
  }
  // After a failure or an abort the journal stays as it was left, in step with the model.
  if (complete) {
    *newest = savedNewest;
    *end = savedEnd;
  }
  EnableUndoItems(*newest != -1);
  EnableRedoItems(gRedoLastStep != -1);
  gReplayRunning = 0;
}

std::int16_t ResetUndoRedo() {
  if (!ValidWindow(gCurrentWindow)) return 0;
  std::int16_t item = RunAlert(kResetAlert, nullptr, 0);
  if (item != 1) return 0;
  ResetUndoJournal(gCurrentWindow);
  ClearRedoJournal();
  return 1;
}

std::int16_t RememberSelection(std::int16_t window) {
  if (!ValidWindow(window)) return 0;
  WindowRecord& w = gWindowRecords[window];
  PickList* previous = w.previousPickList;
  const PickList* current = w.pickList;
  if (!previous || !current) return 0;
  ClearPickList(window, previous, 0);
  if (!CopyPickEntries(current, previous)) return memFullErr;
  EnableEditItem(kEditSelectPrevious, true);
  return 0;
}

std::int16_t SelectPrevious(std::int16_t window) {
  if (!ValidWindow(window)) return 0;
  WindowRecord& w = gWindowRecords[window];
  PickList* current = w.pickList;
  PickList* previous = w.previousPickList;
  if (!previous || !current) return 0;
  ClearPickList(window, current, 1);
  if (!CopyPickEntries(previous, current)) return memFullErr;
  ClearPickList(window, previous, 0);
  if (window >= kFirstDocumentSlot && w.kind == kModelWindowKind) MarkPickedGroupNodes(window);
  if (auto f = gModelViewNotices->drawPickList) f(window, current, kHighlightColor, 0);
  EnableEditItem(kEditSelectPrevious, false);
  return 0;
}
