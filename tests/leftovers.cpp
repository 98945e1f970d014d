// Linked into every test program of the application: after each test (its fixture torn
// down) nothing it made may be left for the next. The windows are taken before the test
// starts and again after it ends.
#include "tests/leftovers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/errors.h"
#include "base/progress.h"
#include "model/toolinput.h"
#include "toolbox/dialogs.h"
#include "toolbox/upward.h"
#include "ui/dialogkit.h"

namespace leftovers {

namespace {

win32::BOOL Collect(win32::HWND w, win32::LPARAM list) {
  reinterpret_cast<std::vector<win32::HWND>*>(list)->push_back(w);
  return win32::TRUE;
}

std::string Describe(win32::HWND w) {
  char name[64] = {}, text[64] = {};
  win32::GetClassNameA(w, name, sizeof name);
  win32::GetWindowTextA(w, text, sizeof text);
  return std::string("\"") + text + "\" (" + name + ")";
}

// A press or key the test queued that nothing took: the next test's first window at those
// pixels (or with the focus) would take it as its own. A release or key-up left behind
// after a loop ended on the press is what a user leaves too, and nothing takes it as new.
constexpr win32::UINT kPresses[] = {win32::WM_KEYDOWN,     win32::WM_SYSKEYDOWN,   win32::WM_CHAR,
                                 win32::WM_SYSCHAR,     win32::WM_LBUTTONDOWN,  win32::WM_LBUTTONDBLCLK,
                                 win32::WM_RBUTTONDOWN, win32::WM_RBUTTONDBLCLK, win32::WM_MBUTTONDOWN,
                                 win32::WM_MBUTTONDBLCLK, win32::WM_MOUSEWHEEL, win32::WM_NCLBUTTONDOWN,
                                 win32::WM_NCLBUTTONDBLCLK, win32::WM_NCRBUTTONDOWN, win32::WM_NCMBUTTONDOWN};

std::string QueuedInput() {
  for (win32::UINT message : kPresses) {
    win32::MSG m{};
    if (!win32::PeekMessageA(&m, nullptr, message, message, win32::PM_NOREMOVE)) continue;
    if (m.message == win32::WM_QUIT) return "a quit is left in the queue";
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04x", static_cast<unsigned>(m.message));
    return std::string("input is left in the queue (message ") + hex + ")";
  }
  return {};
}

// Takes what QueuedInput found out of the queue, so that only the test that left it fails.
void DropQueuedInput() {
  win32::MSG m{};
  for (win32::UINT message : kPresses)
    for (int n = 0; n < 1000 && win32::PeekMessageA(&m, nullptr, message, message, win32::PM_REMOVE); ++n)
      if (m.message == win32::WM_QUIT) break;
}

bool Has(const std::vector<win32::HWND>& list, win32::HWND w) { return std::find(list.begin(), list.end(), w) != list.end(); }

// Fails the test that has just ended (its fixture torn down) for what it left.
class AfterEachTest : public ::testing::EmptyTestEventListener {
  // A test program runs the layers it tests with nothing above them: each upward interface
  // starts empty (every routine absent), until a test starts the program or installs a fake.
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    for (UpwardInterfaceBase* i : UpwardInterfaceBase::All())
      if (!i->Installed()) i->InstallEmpty();
  }
  void OnTestStart(const ::testing::TestInfo&) override {
    before_ = Take(AllWindows());
    // A test reads the errors shown while it ran, not those an earlier test provoked.
    RecordedErrors().clear();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    ExpectNothingLeft(before_, AllWindows(), "after the test");
    // A started program's queue goes with it; a test program's own queue lives on.
    if (std::string queued = QueuedInput(); !queued.empty()) {
      ADD_FAILURE() << "after the test, " << queued;
      DropQueuedInput();
    }
    if (const std::int16_t jobs = ProgressNesting(); jobs > 0)
      ADD_FAILURE() << "after the test, " << jobs << " progress job(s) are still open: later jobs nest in them unseen";
    // A request to show the next job's progress at once is taken by the redraw that
    // follows it; left, the next test's first long job shows its window early.
    if (const std::int32_t delay = ProgressShowDelay(); delay != kProgressShowDelay) {
      ADD_FAILURE() << "after the test, the progress window's show delay is left at " << delay << " ticks";
      SetProgressShowDelay(kProgressShowDelay);
    }
  }
  Found before_;
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new AfterEachTest);
  return true;
}();

}  // namespace

std::vector<win32::HWND> AllWindows() {
  std::vector<win32::HWND> tops, all;
  win32::EnumWindows(Collect, reinterpret_cast<win32::LPARAM>(&tops));
  for (win32::HWND top : tops) {
    all.push_back(top);
    win32::EnumChildWindows(top, Collect, reinterpret_cast<win32::LPARAM>(&all));
  }
  return all;
}

std::vector<win32::HWND> ShownTopWindows() {
  std::vector<win32::HWND> tops, shown;
  win32::EnumWindows(Collect, reinterpret_cast<win32::LPARAM>(&tops));
  for (win32::HWND w : tops)
    if (win32::IsWindowVisible(w)) shown.push_back(w);
  return shown;
}

Found Take(const std::vector<win32::HWND>& windows) {
  Found f{windows, {}};
  for (win32::HWND w : windows) f.enabled.push_back(win32::IsWindowEnabled(w) != 0);
  return f;
}

std::vector<std::string> LeftOver(const Found& before, const std::vector<win32::HWND>& now) {
  std::vector<std::string> out;
  if (gToolInputActive) out.push_back("a tool still waits for input");
  if (gDialogDepth >= 0) out.push_back("a dialog is still open (depth " + std::to_string(gDialogDepth) + ")");
  if (gDialogPlacementDepth != 0)
    out.push_back("a dialog's place is still held (depth " + std::to_string(gDialogPlacementDepth) + ")");
  if (win32::HWND captured = win32::GetCapture()) out.push_back("the mouse is still captured by " + Describe(captured));
  for (std::size_t i = 0; i < before.windows.size(); ++i)
    if (before.enabled[i] && win32::IsWindow(before.windows[i]) && !win32::IsWindowEnabled(before.windows[i]))
      out.push_back("a window is left disabled: " + Describe(before.windows[i]));
  for (win32::HWND w : now)
    if (!Has(before.windows, w)) out.push_back("a window is left: " + Describe(w));
  return out;
}

void ExpectNothingLeft(const Found& before, const std::vector<win32::HWND>& now, const char* when) {
  for (const std::string& line : LeftOver(before, now)) ADD_FAILURE() << when << ", " << line;
}

}  // namespace leftovers
