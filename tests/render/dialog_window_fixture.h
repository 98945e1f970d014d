// A model window in slot 3 with the program's dialogs served, for tests that open the
// render and view dialogs of that window by their ids.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "base/dialogrunner.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "render/rendersettings.h"
#include "render_fixture.h"
#include "shell/dialogtable.h"
#include "tests/model/fixture_helpers.h"
#include "toolbox/dialogs.h"
#include "ui/dialogkit.h"

// Prepares a model window in slot 3 and makes it the current one, so that a derived test can open
// dialogs that work on the current window. SetUp readies number parsing, units and colours before
// the window record is created, and grows the global record array just when it does not exist yet.
// TearDown removes the idle handler before it frees the record, then leaves no window current. W()
// is valid between the two.
class DialogWindowTest : public RenderTest {
 protected:
  static constexpr std::int16_t kSlot = 3;

  void SetUp() override {
    RenderTest::SetUp();
    SetAlertScript(false);
    SetDialogAnchorToScreen();
    InitNumericCharacters();
    InitClickTimes();
    SetDefaultUnitFormat(kEnglishUnits);
    gCurrentUnitFormat = &gDefaultUnitFormat;
    NewDefaultColorTable();
    if (!gWindowRecords) {
      ASSERT_EQ(GrowWindowRecords(6), 0);
    }
    InitWindowTemplate();
    InstallWindowRenderRecords();
    InitTemplateRenderRecords();
    ASSERT_EQ(InitWindowRecord(kSlot, kModelWindowKind), 0);
    if (gHighestWindowSlot < kSlot) gHighestWindowSlot = kSlot;
    gCurrentWindow = kSlot;
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    FreeWindowRecord(kSlot);
    gCurrentWindow = -1;
    fixturehelp::DisposeDefaultColorTable();
    RenderTest::TearDown();
  }
  static WindowRecord& W() { return gWindowRecords[kSlot]; }
};
