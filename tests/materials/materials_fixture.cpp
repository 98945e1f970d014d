/*
 * Builds the world the materials tests run in and the helpers they share. An environment
 * registered before main installs the shader, library and style routines and starts the render
 * kernel once; each test then gets its own colour table, window record and working-directory
 * table, which teardown releases again. Helpers fill that window with objects and repeatable
 * styles, or set up the preview pane and dialogs. A row counter can be hooked into the preview
 * driver to watch a render and interrupt it. Much of the state is global, so what a test changes
 * has to be put back here.
 */
#include "materials_fixture.h"

#include <cstring>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errorlatch.h"
#include "base/errors.h"
#include "base/filetypes.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "input/picking.h"
#include "materials/attributes.h"
#include "materials/styles.h"
#include "materials/texturedialogstate.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/snapsettings.h"
#include "platform/host/headless.h"
#include "platform/win32/memory.h"
#include "render/displaydriver.h"
#include "render/kernelstart.h"
#include "render/rendersettings.h"
#include "tools/materials/stylepreviews.h"
#include "shell/dialogtable.h"
#include "symbols/library/libraryfiles.h"
#include "tests/model/fixture_helpers.h"
#include "tests/model/reported_errors.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/windows.h"
#include "tools/materials/shaderdialogs.h"
#include "ui/dialogkit.h"
#include "views/previewpanes.h"

namespace {

// Registration happens while static objects are initialised, and googletest then owns the
// environment and deletes it, so nothing here frees it.
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(
    new fixturehelp::ToolboxEnvironment("kelvQ_MaterialsTests", [] {
      InstallShaderDialogProcs();
      InstallLibraryFileSearch();
      InstallSurfaceStyleListRoutines();
      ASSERT_EQ(InitRenderKernel(), 0);
    }));

// The driver takes plain function pointers without a context argument, so the hooks reach the live
// counter and the original routines through these globals.
PreviewRowCounter* gLivePreviewRowCounter = nullptr;
int (*gPreviewRowCounterPoll)() = nullptr;
void (*gPreviewRowCounterScanline)(int, const void*) = nullptr;

// Rows are counted per block size, with 0 or less counted as 1, so passes at different sizes stay
// separate. The original scanline still runs, and the picture is drawn as usual.
void PreviewRowCounterScanline(int row, const void* pixels) {
  if (gLivePreviewRowCounter) ++gLivePreviewRowCounter->rows[{gPreviewBlockSize <= 0 ? 1 : gPreviewBlockSize, row}];
  gPreviewRowCounterScanline(row, pixels);
}

// Calls the test's stop routine once, when the chosen block size has reached the chosen row. The
// row test is >= because polls need not come at every row. The flag is set before the call, so a
// poll made from inside it goes to the original.
int PreviewRowCounterPoll() {
  PreviewRowCounter* c = gLivePreviewRowCounter;
  if (c && !c->stopped && c->stop && gPreviewBlockSize == c->stopBlock && gPreviewStopRow >= c->stopAfterRow) {
    c->stopped = true;
    return c->stop();
  }
  return gPreviewRowCounterPoll();
}

}  // namespace

// One counter may live at a time: a second would save these hooks as the originals, and they would
// then forward to themselves. The forwarding pointers are set before the hooks go in.
PreviewRowCounter::PreviewRowCounter() {
  poll_ = gPreviewResumeDriver.poll;
  scanline_ = gPreviewResumeDriver.scanline;
  gPreviewRowCounterPoll = poll_;
  gPreviewRowCounterScanline = scanline_;
  gPreviewResumeDriver.poll = PreviewRowCounterPoll;
  gPreviewResumeDriver.scanline = PreviewRowCounterScanline;
  gLivePreviewRowCounter = this;
}

PreviewRowCounter::~PreviewRowCounter() {
  gPreviewResumeDriver.poll = poll_;
  gPreviewResumeDriver.scanline = scanline_;
  gLivePreviewRowCounter = nullptr;
}

void MaterialsTest::SetUp() {
  SetAlertScript(true);
  RenderErrorLatch(kLatchClear, 0, 0);
  RecordedErrors().clear();
  RecordedAlerts().clear();
  // File types and window records outlast a test, so they are set up only by the first one that
  // finds them missing.
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  NewDefaultColorTable();
  if (!gWindowRecords) {
    ASSERT_EQ(GrowWindowRecords(6), 0);
  }
  InitWindowTemplate();
  InstallWindowRenderRecords();
  InitTemplateRenderRecords();
  ASSERT_EQ(InitWindowRecord(kSlot, kModelWindowKind), 0);
  if (gHighestWindowSlot < kSlot) gHighestWindowSlot = kSlot;
  W().slotState = kSlotShown;
  gCurrentWindow = kSlot;
  ASSERT_EQ(InitWorkingDirectories(), 0);
}

void MaterialsTest::TearDown() {
  gPickFaceMethod = 0;  // a test that chose another pick method leaves the default behind
  // What the texture dialogs keep between their openings starts as a run of the program
  // starts it: the preview along z, wireframe, the object and mapping type shown.
  gPreviewAxis = 2;
  gPreviewType = kPreviewWireframe;
  gTextureDialogOptions = kTextureShowObject | kTextureShowMappingType;
  gDecalRepeats[0] = gDecalRepeats[1] = 1;
  FreeWindowRecord(kSlot);
  gCurrentWindow = -1;
  // SetUp makes a new table for each test. The palette is reached through the table and so is
  // disposed first.
  if (gDefaultColorTable) {
    DisposePalette(gDefaultColorTable->palette);
    DisposePtr(reinterpret_cast<Ptr>(gDefaultColorTable));
    gDefaultColorTable = nullptr;
  }
  ShutdownWorkingDirectories();
  SetAlertScript(false);
  // Also covers a test that stopped while its allocation limit was in force.
  win32::SetGlobalAllocLimitForTesting(0);
}

// Makes a row of unit faces along x that share no points. Face 2 has points 8 to 11, with x from 2
// to 3 and y from 0 to 1. Room is reserved for all faces before any is filled in.
std::int32_t MaterialsTest::NewObject(std::int32_t faces) {
  EXPECT_EQ(GrowObjectArray(kSlot, 1), 0);
  const std::int32_t index = ++*W().project.lastObject;
  EXPECT_EQ(ReserveNewObjectArrays(kSlot, index, faces, faces, 4 * faces, 4 * faces), 0);
  ObjectRecord& o = O(index);
  for (std::int32_t f = 0; f < faces; ++f) {
    for (int k = 0; k < 4; ++k) o.points[++o.lastPoint] = ModelPoint{double(f + (k & 1)), double(k >> 1), 0};
    const std::int32_t first = o.lastSegment + 1;
    o.faces[++o.lastFace] = {f, 0, 0};
    o.outlines[++o.lastOutline] = {first, 0, f, f, f};
    // Segments form a ring through their previous and next links, wrapped by % 4: segment 0 has 3
    // before it and 1 after it, and segment 3 leads back to 0.
    for (int k = 0; k < 4; ++k)
      o.segments[first + k] = {4 * f + k, 0, -1, first + (k + 3) % 4, first + (k + 1) % 4, f};
    o.lastSegment += 4;
  }
  return index;
}

void MaterialsTest::PrepareDialogRuns() {
  SetAlertScript(false);
  SetDialogAnchorToScreen();
  InitNumericCharacters();
  InitClickTimes();
  // A click the last test left does not pair with this test's first into a double click.
  ForgetClicks();
  SetDefaultUnitFormat(kEnglishUnits);
  gCurrentUnitFormat = &gDefaultUnitFormat;
}

// Shows 50 units, from -5 to 45, across 200 pixels, so one unit is 4 pixels when a test works out
// where to click. The rectangles are set before the pane is selected.
void MaterialsTest::UseTopPreviewPane() {
  gPreviewPaneRects[1] = Rect{0, 0, 200, 200};
  gPreviewViewRects[1][0] = -5, gPreviewViewRects[1][1] = -5;
  gPreviewViewRects[1][2] = 45, gPreviewViewRects[1][3] = 45;
  gPreviewViewType = 1;
  gPreviewCenterSet = 0;
  SelectPreviewPane(1);
  ObjectSnapTolerance(W()) = 4;
}

std::vector<std::int16_t> MaterialsTest::AddStyles(int n) {
  std::vector<std::int16_t> out;
  for (int i = 0; i < n; ++i) out.push_back(AddSurfaceStyle(W().colorTable, W().surfaceStyles));
  return out;
}

// Fills a style with content that depends only on the seed, so equal seeds give equal bodies. The
// header is put back after the reset because it holds the item's name and its place in the list.
// The numbers are drawn in a fixed order; an extra draw would change all that follow.
void FillStyle(SurfaceStyle* style, std::uint32_t seed, std::int16_t colourKind) {
  const NamedItemHeader header = style->header;
  InitSurfaceStyle(style);
  style->header = header;
  std::uint32_t x = seed * 2654435761u + 1;
  auto next = [&]() {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return x;
  };
  for (auto& b : style->preview) b = static_cast<std::uint8_t>(next());
  std::int16_t version = 0;
  GetShaderParameterVersion(0, colourKind, &version);
  InitShaderLayer(&style->colour, 0, colourKind, version);
  // Colours and reals the shaders read as floats between 0 and 1.
  for (int i = 0; i < 12; ++i) {
    const float v = static_cast<float>(next() % 1000) / 1000.0f;
    // Kind 1 has these twelve floats at byte 538 of its parameters, the other kinds at the start.
    std::memcpy(style->colour.parameters + (colourKind == 1 ? 538 : 0) + 4 * i, &v, 4);
  }
  // Whole sizes from 1 to 50; the added 1 rules out a size of zero.
  style->textureSizeS = 1 + next() % 50;
  style->textureSizeT = 1 + next() % 50;
  style->solidTextureSize = 1 + next() % 50;
}

// Reads every second pixel in both directions, row by row. For a pane of 200 by 200 that is 10,000
// colours, enough to compare two drawings.
std::vector<win32::COLORREF> PreviewPanePixels(win32::HWND d) {
  const Rect r = gPreviewPaneRects[1];
  std::vector<win32::COLORREF> pixels;
  win32::HDC dc = win32::GetDC(d);
  for (int v = r.top; v < r.bottom; v += 2)
    for (int h = r.left; h < r.right; h += 2) pixels.push_back(win32::GetPixel(dc, h, v));
  win32::ReleaseDC(d, dc);
  return pixels;
}

std::vector<std::int16_t> StyleDialogTest::StartStyleDialogs(int n) {
  PrepareDialogRuns();
  const std::vector<std::int16_t> added = AddStyles(n);
  // With no styles added, the list's current item is left as it was.
  if (!added.empty()) W().surfaceStyles->currentItem = added[0];
  gPreviewPass.passes = 1;
  gPreviewPass.multiPass = 0;
  return added;
}

void StyleDialogTest::TearDown() {
  host::headless::SetIdleHandler(nullptr);
  // The edited style is forgotten before the base teardown frees the window record, so no pointer
  // to it carries over into the next test.
  gEditedSurfaceStyle = nullptr;
  MaterialsTest::TearDown();
}
