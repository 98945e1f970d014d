// The busy cursor and the user's abort. Long loops call SpinBusyCursor(0) on every
// pass: it reads the tick count once and changes the frame at most every 15 ticks.
// They poll UserAborted, which answers true after Esc, Ctrl+'.' or the progress
// window's Stop button, and then stop and return -999. SetCursorKind sets the
// ordinary cursors the busy cursor returns to.
#pragma once

#include <cstdint>

constexpr std::int16_t kUserAborted = -999;

// The busy cursor's sets: frames first + 1 to last.
constexpr std::int16_t kBusyCursorsFirst = 199;
constexpr std::int16_t kBusyCursorsLast = 207;
constexpr std::int16_t kAltBusyCursorsFirst = 699;
constexpr std::int16_t kAltBusyCursorsLast = 707;
constexpr std::int64_t kBusyFrameTicks = 15;

// Cursor kinds: 0 the arrow, 1 the tool cursor, 2 the fixed cursor 1; -1 after the
// busy cursor ran, so that the next SetCursorKind takes effect.
constexpr std::int16_t kArrowCursorKind = 0;
constexpr std::int16_t kToolCursorKind = 1;
constexpr std::int16_t kFixedCursorKind = 2;

using SpinHook = void (*)();

extern std::uint8_t gAbortRequested;  // the progress window's Stop button
extern std::uint8_t gBusyCursorStyle;  // 0 the first set, 1 the second; a preference
extern std::int16_t gBusyCursorId;     // the frame shown last, or the set's first id
extern std::uint8_t gBusySpinning;
extern std::int16_t gCursorKind;
extern std::int16_t gCursorId;  // what SetCursorKind chose, 0 the arrow
// A cursor id the render set-up shows while it is not 0 (in the tool cursor's place).
extern std::int16_t gCursorOverride;
// Called at the start of every SpinBusyCursor (the progress window's poll while a job
// is watched), and after every frame change. Each setter answers the routine it replaces.
SpinHook SetSpinHook(SpinHook hook);
SpinHook GetSpinHook();
SpinHook SetSpinStepHook(SpinHook hook);
// What the cursor kinds ask of the layers above is in WindowServices (base/windowservices.h).

// Sixtieths of a second since start-up, from the 64-bit millisecond count.
std::int64_t TickCount64();

void SelectBusyCursorSet();
// 0 or 1 start or advance the busy cursor; 2 ends it.
void SpinBusyCursor(std::int16_t mode);
// Answers the extended cursor's switch.
std::int16_t SetCursorKind(std::int16_t kind);
// 1 when the user asked to stop since the last poll. Key messages waiting are taken.
std::int16_t UserAborted();
