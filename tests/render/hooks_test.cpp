// The kernel's hooks and the render error latch: memory with the shadow-map
// reserve, messages turned into codes, reports after a render, image file
// errors, and the drawing calls forwarded to the current driver; the scene
// caches emptied between renders.
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "materials/textures.h"
#include "model/namedlists.h"
#include "model/windows.h"
#include "platform/win32/memory.h"
#include "render/displaydriver.h"
#include "base/errorlatch.h"
#include "base/filetypes.h"
#include "files/bmpfile.h"
#include "render/hooks.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "render_fixture.h"
#include "tests/model/reported_errors.h"
#include "toolbox/memory.h"

namespace {

using HooksTest = RenderTest;

// Flattens the recorded reports into pairs of list and index, in the order they were made, so that
// a test can compare the whole sequence at once. An extra, missing or reordered report then fails
// the comparison.
std::vector<std::pair<std::int16_t, std::int16_t>> Errors() {
  std::vector<std::pair<std::int16_t, std::int16_t>> out;
  for (const ErrorReport& r : RecordedErrors()) out.emplace_back(r.list, r.index);
  return out;
}

// The second set replaces code 4 with 1015, so only 1015 is reported. Codes above 1000 go to list
// 8099 with 1000 taken off, which gives index 15. Reporting also empties the latch, so both the
// code and the fatal flag read 0 afterwards.
TEST_F(HooksTest, TheLatchKeepsTheLastErrorUntilItIsReported) {
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);
  RenderErrorLatch(kLatchSet, 4, 0);
  RenderErrorLatch(kLatchSet, 1015, 1);
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 1015);
  EXPECT_EQ(RenderErrorLatch(kLatchFatal, 0, 0), 1);
  RenderErrorLatch(kLatchReport, 0, 0);
  EXPECT_EQ(Errors(), (std::vector<std::pair<std::int16_t, std::int16_t>>{{8099, 15}}));
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);
  EXPECT_EQ(RenderErrorLatch(kLatchFatal, 0, 0), 0);

  // The rows sit on both sides of the split between the lists: 1000 still goes to list 8098 under
  // its own number, while 1001 becomes entry 1 of list 8099. The negative codes here show nothing
  // in the error lists, yet a report must still clear them.
  struct Case {
    std::int16_t code;
    std::int16_t list;  // 0: nothing shown
    std::int16_t index;
  } cases[] = {{4, 8098, 4}, {1000, 8098, 1000}, {1001, 8099, 1}, {-999, 0, 0}, {-2, 0, 0}, {-5, 0, 0}};
  for (const Case& c : cases) {
    // Reports pile up across rows, so the record is emptied first and the comparison sees only
    // this row's report.
    RecordedErrors().clear();
    RenderErrorLatch(kLatchSet, c.code, 0);
    RenderErrorLatch(kLatchReport, 0, 0);
    if (c.list)
      EXPECT_EQ(Errors(), (std::vector<std::pair<std::int16_t, std::int16_t>>{{c.list, c.index}})) << c.code;
    else
      EXPECT_TRUE(Errors().empty()) << c.code;
    EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);
  }
}

// Code -1 raises its alert at the moment it is set, not when the latch is reported. The second set
// adds no further alert, and the later report puts nothing in the error lists.
TEST_F(HooksTest, MemoryIsReportedOnceAndFileErrorsComeFirst) {
  RenderErrorLatch(kLatchSet, -1, 1);
  RenderErrorLatch(kLatchSet, -1, 1);
  ASSERT_EQ(MemoryAlerts().size(), 1u);
  EXPECT_EQ(MemoryAlerts()[0].a, 7000);
  EXPECT_EQ(MemoryAlerts()[0].b, -1);
  RenderErrorLatch(kLatchReport, 0, 0);
  EXPECT_TRUE(Errors().empty());

  // A file error alone is what a query answers; reported, it hides the code.
  RenderErrorLatch(kLatchFileError, -43, 7);
  // With no ordinary code latched, the query falls back to the file error. Once 4 is set the query
  // answers 4, but the report still shows the file alert, with operation 7 and code -43, and drops
  // the 4.
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), -43);
  RenderErrorLatch(kLatchSet, 4, 0);
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 4);
  RenderErrorLatch(kLatchReport, 0, 0);
  ASSERT_EQ(FileAlerts().size(), 1u);
  EXPECT_EQ(FileAlerts()[0].operation, 7);
  EXPECT_EQ(FileAlerts()[0].code, -43);
  EXPECT_TRUE(Errors().empty());
  // Both values must be gone after the report; a file error left behind would make this query
  // answer -43 again.
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);
}

TEST_F(HooksTest, KernelMessagesBecomeRenderCodes) {
  // Rows with a nonzero code expect the fatal flag only at severity 2: type 18 gives 1004 either
  // way, but is fatal only in the row with severity 2. Rows with code 0 are messages that latch
  // nothing, even at severity 2 as for types 4 and 17. Type 7 latches 3 at severity 2 and nothing
  // at severity 0.
  struct Case {
    int type;
    int severity;
    std::int16_t code;
    std::int16_t fatal;
  } cases[] = {
      {1, 1, 4, 0},  {2, 2, 4, 1},     {10, 1, 4, 0},    {5, 1, 1015, 0}, {6, 1, 5, 0},    {7, 2, 3, 1},
      {8, 1, 2, 0},  {9, 1, 6, 0},     {15, 1, 1002, 0}, {18, 2, 1004, 1}, {18, 1, 1004, 0}, {0, 1, 0, 0},
      {3, 1, 0, 0},  {4, 2, 0, 0},     {11, 1, 0, 0},    {14, 1, 0, 0},   {16, 1, 0, 0},   {17, 2, 0, 0},
      {19, 1, 0, 0}, {7, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from an empty latch means that a 0 read below comes from this row and not from what
    // the row before it left.
    RenderErrorLatch(kLatchClear, 0, 0);
    ReportRenderMessage(c.type, c.severity, "text");
    EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), c.code) << "type " << c.type;
    EXPECT_EQ(RenderErrorLatch(kLatchFatal, 0, 0), c.fatal) << "type " << c.type;
  }
  // Message type 18 reported after the render shows RW.4.
  RenderErrorLatch(kLatchClear, 0, 0);
  ReportRenderMessage(18, 1, "Cannot allocate texture map memory");
  RenderErrorLatch(kLatchReport, 0, 0);
  EXPECT_EQ(Errors(), (std::vector<std::pair<std::int16_t, std::int16_t>>{{8099, 4}}));

  // The shadow notices bracket the shadow pass.
  ReportRenderMessage(11, 0, "Computing shadow information");
  EXPECT_EQ(gShadowPassActive, 1);
  ReportRenderMessage(12, 0, "Completed shadow computation");
  EXPECT_EQ(gShadowPassActive, 0);
}

// The code decides where an image file error is shown: 0 shows nothing, -2 goes to the error
// lists, -1 to the memory alert, and codes such as -43 and -39 to the file alert.
TEST_F(HooksTest, ImageFileErrorsAreReportedByTheirKind) {
  ReportImageFileError(kTargaFileType, 0);
  EXPECT_TRUE(Errors().empty());

  // With nothing latched, -2 falls back to entry 1 of list 8099. In the TARGA case below, the
  // latched 1015 takes its place and shows entry 15, and the latch is empty afterwards.
  ReportImageFileError(kBmpFileType, -2);
  EXPECT_EQ(Errors(), (std::vector<std::pair<std::int16_t, std::int16_t>>{{8099, 1}}));

  // The unsupported TARGA kind latched by the reader is what the user sees.
  RecordedErrors().clear();
  RenderErrorLatch(kLatchSet, 1015, 0);
  ReportImageFileError(kTargaFileType, -2);
  EXPECT_EQ(Errors(), (std::vector<std::pair<std::int16_t, std::int16_t>>{{8099, 15}}));
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0);

  RecordedErrors().clear();
  ReportImageFileError(kBmpFileType, -1);
  EXPECT_EQ(MemoryAlerts().size(), 1u);
  EXPECT_TRUE(Errors().empty());

  // File error codes pass through unchanged for both formats, and two calls in a row give two
  // alerts in call order.
  ReportImageFileError(kTargaFileType, -43);
  ReportImageFileError(kBmpFileType, -39);
  ASSERT_EQ(FileAlerts().size(), 2u);
  EXPECT_EQ(FileAlerts()[0].code, -43);
  EXPECT_EQ(FileAlerts()[1].code, -39);

  // A BMP header of a later kind is a format not supported, not an input-output error.
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  // Emptied so that the count of one below covers only the next call.
  RecordedAlerts().clear();
  ReportImageFileError(kBmpFileType, kBmpFormatUnsupported);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].texts[1], "This type of BMP format is not supported.");
}

// The edge cases of the hooks: a negative size gives null, a size of 0 gives a real block that has
// to be freed, and freeing null is accepted. Resizing null gives null, unlike the C library's
// realloc, which would allocate.
TEST_F(HooksTest, MemoryHooksAndTheShadowMapReserve) {
  MemErr = 0;
  EXPECT_EQ(AllocateRenderMemory(-1), nullptr);
  void* empty = AllocateRenderMemory(0);
  EXPECT_NE(empty, nullptr);
  FreeRenderMemory(empty);
  FreeRenderMemory(nullptr);
  EXPECT_EQ(ResizeRenderMemory(nullptr, 10), nullptr);

  void* block = AllocateRenderMemory(8);
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abcdefgh", 8);
  void* grown = ResizeRenderMemory(block, 4000);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(std::memcmp(grown, "abcdefgh", 8), 0);
  // A failed resize leaves the caller's block as it was.
  win32::SetGlobalAllocLimitForTesting(100000);
  // 200000 bytes is over the limit of 100000 set above, so both the resize and the plain
  // allocation must fail.
  EXPECT_EQ(ResizeRenderMemory(grown, 200000), nullptr);
  EXPECT_EQ(AllocateRenderMemory(200000), nullptr);
  // The limit is put back to 0 before the test goes on, so that it does not reach the allocations
  // that follow.
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(std::memcmp(grown, "abcdefgh", 8), 0);
  FreeRenderMemory(grown);

  // Armed, only a request of exactly 4 N² bytes takes the reserve, and only once.
  gShadowMapResolution = 16;
  // With N = 16 the map takes 4 * 16 * 16 = 1024 bytes. The request of 1028 bytes must therefore
  // leave the reserve armed, and the one of 1024 must disarm it.
  gShadowCasterCount = 10;
  gShadowMapReserveArmed = 1;
  void* other = AllocateRenderMemory(4 * 16 * 16 + 4);
  EXPECT_EQ(gShadowMapReserveArmed, 1);
  void* map = AllocateRenderMemory(4 * 16 * 16);
  EXPECT_NE(map, nullptr);
  EXPECT_EQ(gShadowMapReserveArmed, 0);
  // The map must leave the reserve free: a reserve that fails does not stop it.
  gShadowCasterCount = 100000;
  gShadowMapReserveArmed = 1;
  win32::SetGlobalAllocLimitForTesting(100000);
  // The caster count was raised to 100000 so that the reserve cannot be had under the limit, while
  // the 1024 bytes of the map still fit. The map is returned and the reserve disarmed all the
  // same.
  void* second = AllocateRenderMemory(4 * 16 * 16);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(gShadowMapReserveArmed, 0);
  win32::SetGlobalAllocLimitForTesting(0);
  for (void* p : {other, map, second}) FreeRenderMemory(p);

  // Computing a shadow disarms the reserve when the kernel returns.
  EXPECT_EQ(ComputeLightShadow(nullptr, 1), 0);
  EXPECT_EQ(gShadowMapReserveArmed, 0);
}

// A driver that records what the forwarding hooks hand it.
struct Calls {
  // The counters live outside the test because the driver's lambdas capture nothing and so cannot
  // reach its locals. The last row starts at -1, which no forwarded row in the test uses.
  int polls = 0, begins = 0, ends = 0, pens = 0, rows = 0, lines = 0, starts = 0, vertices = 0, stops = 0;
  int lastRow = -1, lastWidth = 0, lastClient = 0;
} gCalls;

TEST_F(HooksTest, DisplayHooksForwardToTheCurrentDriver) {
  gCalls = Calls{};
  LiDisplayDriver d{};
  // Counts the call, then returns 1 through the comma operator, so the test can see that the hook
  // passes the driver's own answer back.
  d.poll = [] { return ++gCalls.polls, 1; };
  d.beginImage = [](int, int, int, int w, int, double, int client) {
    ++gCalls.begins;
    gCalls.lastWidth = w;
    gCalls.lastClient = client;
  };
  d.endImage = [](int) { ++gCalls.ends; };
  d.setPen = [](int) { ++gCalls.pens; };
  d.scanline = [](int row, const void*) { ++gCalls.rows, gCalls.lastRow = row; };
  d.line3D = [](const float*, const float*, int) { ++gCalls.lines; };
  d.polylineBegin = [](int, int) { ++gCalls.starts; };
  d.polylineVertex = [](int, int) { ++gCalls.vertices; };
  d.polylineEnd = [] { ++gCalls.stops; };
  gDisplayDriver = &d;
  EXPECT_EQ(PollDisplayDriver(), 1);
  DisplayDriverBeginImage(0, 0, 0, 77, 5, 1.0, 3);
  DisplayDriverSetPen(8);
  DisplayDriverScanline(4, "rgb");
  float a[4] = {}, b[4] = {};
  DisplayDriverLine3D(a, b, 0);
  DisplayDriverPolylineBegin(0, 0);
  DisplayDriverPolylineVertex(1, 2);
  DisplayDriverPolylineEnd();
  DisplayDriverEndImage(0);
  // Nine hooks were called once, so the counters add up to 9. The checks after it show that the
  // row, the width and the client number arrive in their own argument positions.
  EXPECT_EQ(gCalls.polls + gCalls.begins + gCalls.ends + gCalls.pens + gCalls.rows + gCalls.lines + gCalls.starts +
                gCalls.vertices + gCalls.stops,
            9);
  EXPECT_EQ(gCalls.lastRow, 4);
  EXPECT_EQ(gCalls.lastWidth, 77);
  EXPECT_EQ(gCalls.lastClient, 3);
  // Empty slots and no driver: nothing happens and the poll goes on.
  LiDisplayDriver none{};
  gDisplayDriver = &none;
  EXPECT_EQ(PollDisplayDriver(), 0);
  DisplayDriverScanline(0, "rgb");
  // Besides testing the case without a driver, this drops the pointer to a local driver before the
  // test returns.
  gDisplayDriver = nullptr;
  EXPECT_EQ(PollDisplayDriver(), 0);
}

TEST_F(HooksTest, SceneCachesEmptyAndClearTheirWindows) {
  // The window table may not exist yet; it is grown only when it is missing.
  if (!gWindowRecords) {
    ASSERT_EQ(GrowWindowRecords(6), 0);
  }
  const std::int16_t kSlot = FindFreeWindowSlot();
  ASSERT_GE(kSlot, 2);
  ASSERT_EQ(InitWindowRecord(kSlot, kModelWindowKind), 0);
  gWindowRecords[kSlot].slotState = kSlotShown;  // as the shell shows it
  RenderSceneCache cache;
  InitRenderSceneCache(&cache);
  gWindowRecords[kSlot].renderScene = &cache;
  EXPECT_FALSE(CacheHoldsKernelObjects(kSlot));
  EXPECT_FALSE(AnyWindowHoldsKernelObjects());

  // After a shaded render only palette states are held: that counts.
  LiState* states[2] = {LiCreateState(), LiCreateState()};
  // The cache borrows arrays that live on this test's stack. A capacity is a count and a last
  // field is an index, so two states mean capacity 2 and last 1, and -1 means empty.
  cache.paletteStates = states;
  cache.paletteStatesCapacity = 2;
  cache.paletteStatesLast = 1;
  RenderCacheEntry entries[1] = {{3, -1, 0, 0, nullptr}};
  cache.primitives = entries;
  cache.primitivesCapacity = 1;
  cache.primitivesLast = 0;
  TextureSpaceEntry spaces[1] = {{5, -1, -1, LiCreateTextureSpace("auto axis"), nullptr, 0, -1}};
  cache.textureSpaces = spaces;
  cache.textureSpacesCapacity = 1;
  cache.textureSpacesLast = 0;
  cache.visibleObjects = 9;
  EXPECT_TRUE(CacheHoldsKernelObjects(kSlot));
  EXPECT_TRUE(AnyWindowHoldsKernelObjects());

  // Emptying resets the entries in place, which is why the checks can read the result through the
  // local arrays: handles become null, object and face numbers -1, and the last index -1.
  EmptyRenderSceneCache(&cache);
  EXPECT_EQ(cache.paletteStatesLast, -1);
  EXPECT_EQ(states[0], nullptr);
  EXPECT_EQ(entries[0].object, -1);
  EXPECT_EQ(entries[0].face, -1);
  EXPECT_EQ(spaces[0].space, nullptr);
  EXPECT_EQ(spaces[0].object, -1);
  EXPECT_EQ(cache.visibleObjects, 0);
  EXPECT_EQ(cache.paletteStates, states);  // the arrays stay
  EXPECT_FALSE(CacheHoldsKernelObjects(kSlot));

  // A window whose project lost its objects loses its lights and styles too.
  WindowRecord& w = gWindowRecords[kSlot];
  // Gives the list of lights storage, then marks two entries as used by hand, so that clearing has
  // something to take back to -1.
  ASSERT_EQ(GrowNamedListStorage(w.lights, 2, 2), 0);
  w.lights->lastIndex = 1;
  ClearWindowRenderScene(kSlot);
  EXPECT_EQ(w.lights->lastIndex, -1);
  // A slot of -1 must be accepted quietly.
  ClearWindowRenderScene(-1);

  // The record is detached from the cache before it is freed, since the cache is a local of this
  // test and not the record's to release.
  gWindowRecords[kSlot].renderScene = nullptr;
  FreeWindowRecord(kSlot);
}

TEST_F(HooksTest, TheTextureCacheEmptiesByItsEntries) {
  TextureCacheEntry entries[3] = {};
  // Entries 0 and 2 are in use, while entry 1 is a free slot between them, marked -1. Emptying has
  // to go on past it to reach entry 2.
  entries[0].useClass = entries[2].useClass = 1;
  entries[1].useClass = -1;
  entries[0].pixels = AllocateRenderMemory(64);
  entries[2].pixels = AllocateRenderMemory(8);
  gTextureCache = entries;
  gTextureCacheLast = 2;
  gTextureCacheCapacity = 3;
  // Slot -1 asks about the shared texture cache instead of a window's cache.
  EXPECT_TRUE(CacheHoldsKernelObjects(-1));
  EmptyTextureCache();
  EXPECT_EQ(gTextureCacheLast, -1);
  for (const TextureCacheEntry& e : entries) {
    EXPECT_EQ(e.useClass, -1);
    EXPECT_EQ(e.pixels, nullptr);
  }
  EXPECT_FALSE(CacheHoldsKernelObjects(-1));
  // The global must not keep pointing at the local array once the test returns.
  gTextureCache = nullptr;
  gTextureCacheCapacity = 0;
}

}  // namespace
