// The undo journal: before a modeling operation changes the model it appends
// to its window's journal file a step that puts back what it is about to
// change. A journal is a stack on disk: each step is a header and a payload,
// linked back to the step before it; steps are found only through the newest
// position and the back links. Undoing a step writes the step that redoes it
// into one global redo journal.
//
// Records are written field by field, little-endian. Every count and index
// read back is checked against the live arrays before it is used: a journal
// that does not fit the model is a read error, which restarts the journal and
// leaves the model as it is.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolbox/upward.h"

struct FileStreamRecord;

enum UndoStepType : std::uint8_t {
  kStepCreated = 0,          // an object was created
  kStepPickedRemoved = 1,    // the picked objects are about to be removed
  kStepPickedChanged = 2,    // the picked objects are about to be changed
  kStepGroupTree = 3,        // the group tree is about to be changed
  kStepCompound = 4,         // the n steps before it form one operation
  kStepObjectRemoved = 11,   // one object is about to be removed
  kStepObjectChanged = 12,   // one object is about to be changed
  kStepCoordinates = 13,     // one object's coordinates are about to be changed
  kStepSelection = 30,       // the selection
  kStepLights = 40,          // the lights list is about to be changed
  kStepLightAdded = 41,      // a light was added
  kStepLightChanged = 42,    // a light is about to be changed
  kStepLightsDeleted = 43,   // lights are about to be deleted
};

constexpr std::int32_t kUndoStepHeaderSize = 18;

struct UndoStepHeader {
  std::uint8_t type;
  std::uint8_t undoName;          // name byte [1] when written
  std::uint8_t previousUndoName;  // [0]
  std::uint8_t redoName;          // [2]
  std::uint8_t previousRedoName;  // [3]
  std::uint8_t unused;
  std::int32_t argument;
  std::int32_t second;
  std::int32_t backLink;  // header position of the step before, -1 for the oldest
};

void EncodeUndoStepHeader(const UndoStepHeader* header, std::uint8_t out[kUndoStepHeaderSize]);
void DecodeUndoStepHeader(const std::uint8_t in[kUndoStepHeaderSize], UndoStepHeader* header);

// Operation texts of the file-error alert.
constexpr std::int16_t kRedoJournalError = 5;
constexpr std::int16_t kUndoJournalError = 6;
constexpr std::int16_t kUndoFilesError = 13;
constexpr std::int16_t kUndoFilesUnavailable = 14;
constexpr std::int16_t kRedoFileReset = 15;
constexpr std::int16_t kRedoFileUnavailable = 16;

constexpr std::int32_t kJournalBufferSize = 4096;
constexpr std::int16_t kJournalFileVersion = 73;
constexpr std::int16_t kJournalIndexWidth = 4;

// The folder of the journals and the other scratch files: -1 until start-up has
// chosen it.
extern std::int16_t gScratchFolder;
extern FileStreamRecord gRedoJournalFile;
extern std::int32_t gRedoWritePosition;  // where the next redo step goes; 0 empty
extern std::int32_t gRedoLastStep;       // header position of the newest redo step; -1 empty
extern std::int16_t gUndoFileCounter;
extern std::int32_t gUndoStepCount;  // steps of the running operation
extern std::uint32_t gWindowStepsRecorded;  // steps written into a window's own journal, ever
extern std::int32_t gReplayRunning;

// Between the steps of a replay the shell handles the waiting update and
// activate events and the abort key (nothing that could close a window or
// run a command), then waits while the mouse button is held when asked.
// Answers non-zero when the user aborted. The shell installs it at start-up
// (shell/modelinterfaces.h); empty, nothing is handled.
using ReplayEventPass = std::int16_t (*)(std::int16_t window, bool waitWhileButtonDown);
struct UndoReplayEvents {
  // PassReplayEvents (shell/mainloop.h).
  ReplayEventPass passEvents;
};
extern UpwardInterface<UndoReplayEvents> gUndoReplayEvents;

// Window set-up and release: the journal record, its two cells and the name
// bytes; document windows get a journal file (created closed). -1 when memory
// is short (nothing reported).
std::int16_t InitWindowJournal(std::int16_t slot);
// Closes the journal, deletes its file and frees the blocks.
void FreeWindowJournal(std::int16_t slot);

std::int16_t RecordUndoStep(std::int16_t window, std::uint8_t type, std::int32_t argument);
// The same, for an operation that is given up whole when memory runs out: a step whose
// memory is refused leaves the journal as it was and throws std::bad_alloc for the step's
// guard (which undoes back to its mark and tells it once), where RecordUndoStep would
// restart the journal and lose every step before it.
std::int16_t RecordUndoStepWithinMemory(std::int16_t window, std::uint8_t type, std::int32_t argument);
// Whether the window's journal takes steps (it has its file; one given up takes none).
bool JournalTakesSteps(std::int16_t window);
// The step recorded before a change that must be undoable: false only when the journal
// takes steps and this one could not be written (the journal's alert told why); a window
// whose journal was given up records nothing and the change goes on.
bool JournalStep(std::int16_t window, std::uint8_t type, std::int32_t argument);
// The same within a step that is given up whole when memory runs out: a step refused its
// memory throws std::bad_alloc for the step's guard, which undoes back to its mark, instead
// of restarting the journal; false only for the journal's other failures.
bool JournalStepWithinMemory(std::int16_t window, std::uint8_t type, std::int32_t argument);
std::int16_t RecordUndoStepInJournal(std::int16_t window, std::uint8_t type, std::int32_t argument,
                                     FileStreamRecord* journal, std::int32_t* end, std::int32_t* newest,
                                     const std::int32_t* objects, std::int32_t count);
[[nodiscard]] std::int16_t WriteRedoStepHeader(UndoStepHeader* header, std::int32_t argument, std::int32_t second);
std::int16_t TransferGroupTree(std::int16_t window, std::int32_t nodeCount, std::FILE* stream, bool write);
void RecordSelectionIntoLastStep(std::int16_t window);
void RecordSelectionStep(std::int16_t window);
void DiscardLastUndoStep(std::int16_t window);
std::int16_t ChooseUndoFileName(FileStreamRecord* record, std::int16_t folder);
std::int16_t CreateUndoFile(FileStreamRecord* record, std::int16_t open);
void CloseUndoJournal(std::int16_t window);
std::int16_t ReopenUndoJournal(std::int16_t window);
void ResetUndoJournal(std::int16_t window);
void ClearRedoJournal();
void DeleteStaleUndoFiles(std::int16_t folder);
void DeleteAllUndoFiles(std::int16_t folder);
void CloseRedoJournal(std::int16_t error);
// Names and creates the redo journal at start-up.
void OpenRedoJournal();
void ReportJournalError(std::int16_t window, const FileStreamRecord* journal, std::int16_t error);
std::int16_t RestartUndoJournal(std::int16_t window, std::int16_t operation, std::int16_t error);
void AbandonUndoJournal(std::int16_t window, std::int16_t error);
void RestartRedoJournal(std::int16_t operation);

std::int16_t UndoLastStep(std::int16_t window, FileStreamRecord* journal, std::int32_t* end, std::int32_t* newest,
                          std::int16_t redraw);
std::int16_t RedoLastStep(std::int16_t window);
void RedoAllSteps(std::int16_t window);
void ReplayJournal(std::int16_t window);
// 1 when the journals were reset (the user chose Reset), else 0.
std::int16_t ResetUndoRedo();
std::int16_t RememberSelection(std::int16_t window);
std::int16_t SelectPrevious(std::int16_t window);
