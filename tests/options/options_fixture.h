// The started program with Untitled-1 current, and a scripted user for the option
// dialogs: each step runs when its dialog waits on top; the value messages (alerts 2000
// and 2922) that come up in between are read and answered OK. Fields are entered by
// clicking them and filled by typing.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cstring>

#include "base/dialogrunner.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/dialogs.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/sectiondialogs.h"
#include "tools/options/snapdialogs.h"
#include "tools/options/viewdialogs.h"
#include "ui/dialogkit.h"
#include "views/viewnames.h"
#include "views/zoomsettings.h"

namespace optionstest {

// Every setting of the option dialogs back to its value at load (the English lengths).
inline void ResetOptionSettings() {
  gDerivativeSurfaceSource = 0, gSeparateMode = 0, gRevolutionType = 0, gRevolutionOpenSourceSurface = 0;
  gRevolutionOptions = kDefaultRevolutionOptions, gHelixOptions = kDefaultHelixOptions, gHelixScaleLock = 1;
  gSweepOptions = kDefaultSweepOptions, gSpiralStairOptions = kDefaultSpiralStairOptions;
  gScrewBoltOptions = kDefaultScrewBoltOptions, gParallelOptions = kDefaultParallelOptions;
  gTriangulateAllFaces = 0, gTriangulateStrictPlanarity = 0, gTriangulationMethod = 0, gSplitTypeOption = 0;
  for (int i = 0; i < 3; ++i) gMeshDimensions[i] = kDefaultMeshDimension, gMeshAxes[i] = 1;
  gMeshAlignment = 0, gMeshXYZLock = 1, gMeshTriangulate = 0, gMeshDirection = 0;
  gMeshAltitude = gMeshAzimuth = 0.7853981633974483;
  gExtrusionDirection = 0, gOpenSourceSurfaceOption = 0, gNewObjectStatusOption = 1, gOperandStatusOption = 1;
  gSectionType = 0, gContourSpacingMode = 0, gContourStartMode = 0, gOneObjectPerContour = 0, gContoursOnPlane = 0;
  gContourIncrementCount = 10;
  const double lengths[5] = {kDefaultContourIncrement, 0, 0, 0, 0};
  std::memcpy(gSectionLengths, lengths, sizeof lengths);
  gReflectionMode = 0, gReflectionAdjustDirections = 1, gReflectionRelativeToPlane = 0;
  gZoomInFactor = kDefaultZoomInFactor, gZoomOutFactor = kDefaultZoomOutFactor;
  gFitBorderFraction = kDefaultFitBorderFraction, gWindowZoomByCorners = 0, gZoomProportional = 1, gZoomFitOptions = 0;
  gConeOfVisionDetail = 0, gProjection2DType = 0, gUnfoldReposition = 1, gUnfoldTriangulate = 0;
  gUnfoldConnectors = 0, gUnfoldSplitConnectors = 1, gUnfoldSkipOverlapping = 1;
  gUnfoldMargin = kDefaultUnfoldMargin, gUnfoldConnectorWidth = kDefaultUnfoldConnectorWidth;
  for (double& a : gCustomViewAngles) a = 0;
  gEditedNamedView = nullptr;
}

// The bytes of every setting the dialogs edit, the current window's included.
inline std::vector<std::uint8_t> OptionBytes() {
  std::vector<std::uint8_t> out;
  auto add = [&out](const auto& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
  };
  add(gDerivativeSurfaceSource), add(gSeparateMode), add(gRevolutionType), add(gRevolutionOpenSourceSurface);
  add(gRevolutionOptions), add(gHelixOptions), add(gHelixScaleLock), add(gSweepOptions), add(gSpiralStairOptions);
  add(gScrewBoltOptions), add(gParallelOptions);
  add(gTriangulateAllFaces), add(gTriangulateStrictPlanarity), add(gTriangulationMethod), add(gSplitTypeOption);
  add(gMeshDimensions), add(gMeshAxes), add(gMeshAlignment), add(gMeshXYZLock), add(gMeshTriangulate);
  add(gMeshDirection), add(gMeshAltitude), add(gMeshAzimuth), add(gExtrusionDirection), add(gOpenSourceSurfaceOption);
  add(gNewObjectStatusOption), add(gOperandStatusOption);
  add(gSectionType), add(gContourSpacingMode), add(gContourStartMode), add(gOneObjectPerContour);
  add(gContoursOnPlane), add(gContourIncrementCount), add(gSectionLengths);
  add(gReflectionMode), add(gReflectionAdjustDirections), add(gReflectionRelativeToPlane);
  add(gZoomInFactor), add(gZoomOutFactor), add(gFitBorderFraction), add(gWindowZoomByCorners);
  add(gZoomProportional), add(gZoomFitOptions);
  add(gConeOfVisionDetail), add(gProjection2DType), add(gUnfoldReposition), add(gUnfoldTriangulate);
  add(gUnfoldConnectors), add(gUnfoldSplitConnectors), add(gUnfoldSkipOverlapping), add(gUnfoldMargin);
  add(gUnfoldConnectorWidth), add(gCustomViewAngles);
  if (gWindowRecords && gCurrentWindow >= 0) {
    WindowRecord& w = gWindowRecords[gCurrentWindow];
    add(w.snapModule), add(w.viewWords), add(w.modeOptions), add(w.displayDoubles), add(w.radialSnapDistance);
    add(w.displayScale), add(w.viewRect), add(w.clipHitherYon), add(w.viewAngles);
    PerspectiveParameters block{};
    GetPerspectiveParameters(w, &block);
    add(block);
  }
  return out;
}

// Ends the test program when a scripted dialog run has not come back within the limit: a
// modal loop that never goes idle would otherwise hang the suite with no word of where.
class DialogRunWatchdog {
 public:
  explicit DialogRunWatchdog(std::chrono::seconds limit) : thread_([this, limit] { Watch(limit); }) {}
  ~DialogRunWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  DialogRunWatchdog(const DialogRunWatchdog&) = delete;
  DialogRunWatchdog& operator=(const DialogRunWatchdog&) = delete;

 private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, limit, [this] { return done_; })) return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "%s.%s: the dialog run never came back (a modal loop that never goes idle)\n",
                 test ? test->test_suite_name() : "?", test ? test->name() : "?");
    std::fflush(stderr);
    std::_Exit(3);
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;  // last: started once the members it uses exist
};

class OptionsTest : public apptest::ShellTest {
 public:
  using Act = std::function<void(win32::HWND)>;
  struct Step {
    std::int32_t dialog;
    Act act;
  };

 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ResetOptionSettings();
    ASSERT_EQ(gCurrentWindow, 2);
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    ResetOptionSettings();
    ShellTest::TearDown();
  }

  static WindowRecord& window() { return gWindowRecords[2]; }

  // Runs the dialog with the steps; answers what RunDialog answered. Messages shown on
  // the way are in messages_; a dialog nobody expected is cancelled and reported.
  std::int32_t Run(std::int32_t id, std::vector<Step> steps) {
    std::int32_t result = 0;
    RunWith([&] { result = RunDialog(id); }, std::move(steps));
    return result;
  }
  // The same with the dialog opened by the program (a menu command, a palette click).
  void RunWith(const std::function<void()>& open, std::vector<Step> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    messages_.clear();
    failures_.clear();
    host::headless::SetIdleHandler([this] { return Idle(); });
    {
      DialogRunWatchdog watchdog(std::chrono::seconds(120));
      open();
    }
    host::headless::SetIdleHandler(nullptr);
    EXPECT_EQ(next_, steps_.size()) << "steps left";
    EXPECT_TRUE(failures_.empty()) << (failures_.empty() ? "" : failures_[0]);
  }

  // Step makers for one dialog.
  static Step Click(std::int32_t dialog, int item) {
    return {dialog, [item](win32::HWND d) { ClickItem(d, item); }};
  }
  // Enters the field by a click (the focused field is checked), then types its new text.
  static std::vector<Step> Fill(std::int32_t dialog, int item, const std::string& text) {
    return {Click(dialog, item), {dialog, [item, text](win32::HWND d) {
                                    win32::SendDlgItemMessageA(d, item, win32::EM_SETSEL, 0, -1);
                                    host::headless::Type(text);
                                  }}};
  }
  static Step Ok(std::int32_t dialog) { return Click(dialog, ok); }
  static Step Cancel(std::int32_t dialog) { return Click(dialog, cancel); }
  static Step Do(std::int32_t dialog, Act act) { return {dialog, std::move(act)}; }
  // Reads a dialog item's text into out.
  static Step Read(std::int32_t dialog, int item, std::string* out) {
    return Do(dialog, [item, out](win32::HWND d) { *out = Text(d, item); });
  }

  static void ClickItem(win32::HWND dialog, int item) { dialogtest::ClickItem(dialog, item); }
  static std::string Text(win32::HWND dialog, int item) { return dialogtest::ItemText(dialog, item); }
  static bool Checked(win32::HWND dialog, int item) { return dialogtest::ItemChecked(dialog, item); }
  static bool Enabled(win32::HWND dialog, int item) {
    return win32::IsWindowEnabled(win32::GetDlgItem(dialog, item)) != 0;
  }
  static bool Focused(win32::HWND dialog, int item) { return dialogtest::ItemFocused(dialog, item); }
  // The screen as it stands, next to the test program.
  static void Snapshot(const std::string& name) {
    EXPECT_TRUE(host::headless::SavePng(apptest::BuildFolder() + "/" + name + ".png"));
  }

  std::vector<std::string> messages_;
  std::vector<std::string> failures_;

 private:
  bool Idle() {
    if (gDialogDepth < 0) return false;
    win32::HWND top = gDialogWindows[gDialogDepth];
    const std::int32_t id = gDialogLevels[gDialogDepth].dialogId;
    if (!top) return false;
    if (id == 2000 || id == 2922) {
      messages_.push_back(Text(top, id == 2000 ? 2 : 3));
      win32::PostMessageA(top, win32::WM_COMMAND, ok, 0);
      return true;
    }
    if (next_ < steps_.size() && steps_[next_].dialog == id) {
      steps_[next_++].act(top);
      return true;
    }
    failures_.push_back("dialog " + std::to_string(id) + " at step " + std::to_string(next_));
    win32::PostMessageA(top, win32::WM_COMMAND, cancel, 0);
    return true;
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

// A value of a settings block at its offset.
template <class T>
T BlockValue(const std::vector<std::uint8_t>& block, int offset) {
  T v;
  std::memcpy(&v, block.data() + offset, sizeof v);
  return v;
}

// Steps in order from pieces.
inline std::vector<OptionsTest::Step> Steps(std::initializer_list<std::vector<OptionsTest::Step>> pieces) {
  std::vector<OptionsTest::Step> out;
  for (const auto& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

}  // namespace optionstest
