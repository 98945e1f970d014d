// The progress window of long operations: one or two bars, two labels and a Stop
// button. It is made when an operation opens it but comes into view only when the
// operation lasts longer than the show delay (120 ticks). The busy cursor drives it:
// every SpinBusyCursor runs PollProgress, which at most every 11 ticks takes the
// window's own events and redraws the bars when the watched counter moved. Stop and
// Ctrl+'.' set gAbortRequested for UserAborted. Nested opens share the outer window.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

constexpr std::int32_t kProgressShowDelay = 120;
constexpr std::int32_t kProgressLongJob = 18000;  // ticks: a longer job beeps at its close
constexpr std::int16_t kProgressStopDisabled = 255;

using ProgressCountFunction = std::int32_t (*)();

// Whether the window would lie over windows that compose their pictures (then the
// operation runs without it) is asked of WindowServices (base/windowservices.h).

// Opens the window (an inner open only counts); watch installs the poll at each phase.
void OpenProgressWindow(std::int16_t phases, std::int16_t ignored, std::int16_t watch);
void CloseProgressWindow(std::int16_t ignored);
// Ticks before the window shows; 0 shows it at the next poll.
void SetProgressShowDelay(std::int32_t ticks);
std::int32_t ProgressShowDelay();
// The next phase: its counter range, the counter to watch and an optional title
// (length-prefixed, null for none).
void BeginProgressPhase(std::int32_t low, std::int32_t high, const std::int32_t* counter, const unsigned char* label);
void SetProgressPhaseRange(std::int32_t low, std::int32_t high);
// The current phase counts by the function (a stream position, say) instead of its counter;
// a new phase drops it.
void SetProgressPhaseCounter(ProgressCountFunction function);
// 1 when this caller's window is the one shown and has a phase left to begin.
std::int16_t ProgressPhaseAvailable();
std::int32_t GetProgressRangeEnd();
// Fills the bar to the end of the current phase.
void FinishProgressPhase();
// Slot 3 shows the count, slot 4 the label; the text is zero-terminated.
void SetProgressLabel(std::int16_t slot, const char* text);
// A fixed label in slot 4 and, with a value or a function, a live count in slot 3.
void SetProgressCountLabel(const char* text, const std::int32_t* value, ProgressCountFunction function);
// Shows Stop pressed; a highlight other than -1 becomes the Stop state (255 disables Ctrl+'.').
void SetProgressStopState(std::int16_t highlight);
// 1 while Ctrl+'.' may stop the operation (the Stop state is not 255).
std::int16_t ProgressStopEnabled();
// The poll the busy cursor runs.
void PollProgress();

// Called as each phase begins, with its title (length-prefixed, null for none), so that a
// test sees every phase of an operation whose window closes before it returns.
using ProgressPhaseObserver = void (*)(const unsigned char* title);
void SetProgressPhaseObserver(ProgressPhaseObserver observer);

// What the window shows now, for the tests and the shell.
WindowPtr ProgressWindow();
// How many opens of the progress window are not yet closed (nested jobs share one).
std::int16_t ProgressNesting();
std::int16_t ProgressWindowShown();
// The right edge (exclusive) of the first bar's fill, in window pixels.
std::int32_t ProgressBarFillEdge();
std::int16_t ProgressStopState();
