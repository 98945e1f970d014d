// What a test must not leave for the test that runs after it in the same process: a tool
// still waiting for input, a dialog still open or a window it disabled, the mouse still
// captured, a press or key queued that nothing took, a progress job open or its show delay
// changed, windows beyond those it found. A test that leaves any of them fails itself,
// instead of the test that happens to come next.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/user.h"

namespace leftovers {

// Every window there is, each top-level window followed by its descendants.
std::vector<win32::HWND> AllWindows();
// The top-level windows that are shown: dialogs, alerts, palettes (a hidden palette kept
// for later is not a leftover; a project's window is the frame's child and may stay).
std::vector<win32::HWND> ShownTopWindows();

// What is left over against the windows a test found (and whether each was enabled):
// one line per leftover, none when nothing is.
struct Found {
  std::vector<win32::HWND> windows;
  std::vector<bool> enabled;
};
Found Take(const std::vector<win32::HWND>& windows);
std::vector<std::string> LeftOver(const Found& before, const std::vector<win32::HWND>& now);

// Adds a failure to the running test for each leftover.
void ExpectNothingLeft(const Found& before, const std::vector<win32::HWND>& now, const char* when);

}  // namespace leftovers
