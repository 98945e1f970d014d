// The tool dispatcher: every click of the active tool in the current window's
// drawing area becomes one call of that tool's handler, wrapped in the same
// preparation and clean-up (operand check, pending undo name, Undo text, redo
// journal, Edit menu, tool title, busy cursor). SelectTool is its palette side: it
// makes an entry the active tool and prepares the shape input, or applies an entry
// that is an option (object type, pick level, copy mode, macro icon).
#pragma once

#include <cstdint>
#include <new>

#include "model/activetool.h"
#include "model/journalmark.h"
#include "model/picks.h"
#include "model/referenceplanes.h"
#include "toolbox/types.h"
#include "tools/options/inputdialogs.h"

// Install what the palettes, prompts and point input ask of the tools and the main loop
// (ui/toolservices.h), and what Query Object asks of the tools (tools/options/queryhooks.h).
void InstallToolServices();
void InstallQueryRebuilds();
// Makes a palette entry the active tool or applies it as an option; -1 only refreshes.
void SelectTool(std::int16_t id);
// A click of the active tool at the global point; the current window's port is set.
void DispatchToolClick(Point where);
// 1 for the open-shape tools 250-254.
std::int16_t IsOpenShapeTool(std::int16_t id);
// Runs a command or tool step. When memory runs out within it (a container's
// allocation fails), the steps it had journalled go back, the memory alert is shown
// with the id given, and the program goes on with the model as it was.
template <class F>
void RunStepWithinMemory(std::int16_t window, std::int32_t id, F step);
// Where the window's journal, the Edit menu and the object list stand before a step; and
// the step abandoned: its journalled steps undone back to the mark (the redo journal and
// the Edit menu as they were), the objects it made after it gone, the window's planes as
// they were and no tool left waiting for input, followed by the memory alert with
// "ID = id : 0".
struct StepMark {
  JournalMark journal;
  std::int32_t lastObject = -1;
  // Memory alerts shown before the step: one the step's own routines showed is its alert.
  std::uint32_t memoryAlerts = 0;
  // Progress jobs open before the step: those the step opened end with it.
  std::int16_t progressNesting = 0;
  // The window's planes and the strip's states, which a tool changes for its input (the
  // height taken along the plane's z axis) and puts back at its end.
  bool view = false;
  ReferencePlane planes[4];
  std::int16_t activePlane = 0, inputPlane = 0, arbitraryPlaneFlag = 0;
  std::int16_t planeDisplay[4] = {};
  std::int16_t stripChoices[8] = {}, stripStates[8] = {};
  // The selection, when it is short enough to keep here (a mark never allocates).
  static constexpr int kKeptPicks = 32;
  bool picksKept = false;
  std::int16_t pickLast = -1;
  PickEntry picks[kKeptPicks];
};
StepMark MarkStep(std::int16_t window);
void AbandonStepForMemory(std::int16_t window, const StepMark& mark, std::int32_t id);
// True while a tool that has journalled a step of its own still waits for input (a
// shape at its height prompt): Undo or Redo then would take that step from under it.
bool ToolWaitsOnItsOwnStep(std::int16_t window);
// The Change Layer tool: 1 when objects went to the active layer.
std::int16_t DoChangeLayerTool(std::int16_t window, std::int32_t h, std::int32_t v);

template <class F>
void RunStepWithinMemory(std::int16_t window, std::int32_t id, F step) {
  const StepMark mark = MarkStep(window);
  try {
    step();
  } catch (const std::bad_alloc&) {
    AbandonStepForMemory(window, mark, id);
  }
}
