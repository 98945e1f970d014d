/*
 * Exercises the life of window records: the set-up of a project, further windows that join its
 * ring and borrow its blocks, and the release of one window or of the last. InitWindowRecord
 * starts a project of its own, InitSharedWindowRecord adds a window to an existing one,
 * DetachProjectWindow drops a sharer and FreeWindowRecord ends the project. Detaching leaves the
 * ring links to the caller, so the tests relink them before they go on. Further tests cover
 * previews, the projection cache and growing lists, and lowered allocation limits force set-ups to
 * fail.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/picklist.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/projection.h"
#include "scratch_fixture.h"
#include "symbols/library/symboldata.h"
#include "views/projectpoints.h"
#include "views/viewstate.h"

namespace {

class Windows : public ScratchProject {};

TEST_F(Windows, TwoWindowsShareObjectsAndCountersAfterTheArrayMoves) {
  // The slot and the window number are separate: slot 3 gets number 2, one above the first
  // window's 1. With two windows in the ring, each is the other's next.
  ASSERT_EQ(InitSharedWindowRecord(kSlot, 3), 0);
  EXPECT_EQ(window(3).windowNumber, 2);
  EXPECT_EQ(window(kSlot).nextWindow, 3);
  EXPECT_EQ(window(3).nextWindow, kSlot);
  // An object added through the second window is seen by the first.
  ASSERT_EQ(GrowObjectArray(3, 1), 0);
  std::int32_t first = ++*project(3).lastObject;
  // Kept for comparison only; once the array has moved, this pointer must not be dereferenced.
  ObjectRecord* before = project(kSlot).objects;
  EXPECT_EQ(*project(kSlot).lastObject, first);
  // Growing through the first window moves the array; both windows follow.
  ASSERT_EQ(GrowObjectArray(kSlot, 5000), 0);
  // The array has to move for the test to mean anything: had it stayed, the equality below would
  // hold even if window 3 kept a stale pointer.
  EXPECT_NE(project(kSlot).objects, before);
  EXPECT_EQ(project(3).objects, project(kSlot).objects);
  EXPECT_EQ(*project(3).objectCapacity, *project(kSlot).objectCapacity);
  ASSERT_EQ(GrowGroupNodes(3, 1000), 0);
  EXPECT_EQ(project(3).groupNodes, project(kSlot).groupNodes);
  // The shared blocks are one, the view blocks are each window's own.
  EXPECT_EQ(window(3).objectNameCounter, window(kSlot).objectNameCounter);
  EXPECT_EQ(window(3).journal, window(kSlot).journal);
  EXPECT_EQ(window(3).undoNames, window(kSlot).undoNames);
  EXPECT_EQ(window(3).layers, window(kSlot).layers);
  EXPECT_EQ(window(3).lights, window(kSlot).lights);
  EXPECT_NE(window(3).redrawBuffer, window(kSlot).redrawBuffer);
  EXPECT_NE(window(3).pickMarkers, window(kSlot).pickMarkers);
  EXPECT_EQ(window(3).redrawSettings, window(kSlot).redrawSettings);
  EXPECT_EQ(window(3).colorTable, window(kSlot).colorTable);
}

TEST_F(Windows, ANewProjectHasItsRootLayerAndTemplateDefaults) {
  const WindowRecord& w = window();
  EXPECT_EQ(w.windowNumber, 1);
  // A ring of one window links back to itself, so code that walks the ring needs no null check.
  EXPECT_EQ(w.previousWindow, kSlot);
  // A last index of -1 means an empty array. The group nodes start at 0 instead, because the root
  // group already stands at index 0.
  EXPECT_EQ(*project().lastObject, -1);
  EXPECT_EQ(*project().lastGroupNode, 0);
  EXPECT_EQ(*project().currentGroup, 0);
  EXPECT_EQ(project().groupNodes[0].kind, kNodeGroup);
  EXPECT_EQ(project().groupNodes[0].parent, -1);
  EXPECT_STREQ(w.layers->layers[0].name, "layer 1");
  EXPECT_EQ(w.layers->lastLayer, 0);
  EXPECT_EQ(w.layers->capacity, 20);
  EXPECT_EQ(w.pickList->last, -1);
  EXPECT_EQ(w.namedViews->lastIndex, -1);
  EXPECT_EQ(w.namedViews->word, 1);
  // 11 is 8 + 2 + 1, so bits 0, 1 and 3 are set.
  EXPECT_EQ(*project().projectFlags, 11) << "bit 3: 240 colours";
  EXPECT_EQ(w.viewHistoryIndex, -1);
  EXPECT_EQ(w.worldExtent[0], -96000.0);
  // This is pi / 3, an angle of 60 degrees in radians.
  EXPECT_DOUBLE_EQ(w.viewAngles[0], 1.0471975511965976);
  EXPECT_EQ(w.standardView, -1);
  EXPECT_EQ(w.yon, 2000.0);
  EXPECT_EQ(w.lastProjection, -1);
  EXPECT_EQ(w.preHighlight[0], -100);
  EXPECT_EQ(*w.journalNewest, -1);
  EXPECT_EQ(*w.journalEnd, 0);
  EXPECT_EQ(*w.pixelsPerInch, 96.0);
  EXPECT_EQ(w.symbolLibraries->currentLibrary, -1);
  EXPECT_EQ(w.symbolReferences->lastEntry, -1);
  EXPECT_EQ(w.symbolLibraries->styles->itemSize, kSurfaceStyleItemSize);
  EXPECT_EQ(w.lights->itemSize, kLightItemSize);
  EXPECT_NE(w.sceneState, gWindowTemplate->sceneState) << "a copy, not the template's own";
  EXPECT_NE(w.project.projectFlags, gWindowTemplate->project.projectFlags);
}

TEST_F(Windows, FreeSlotsSkipTheHiddenWindowsAndPreferFreedOnes) {
  // The search starts from a known state: with 1 as the highest slot in use and all slots from 2
  // up free, the first answer must be 2.
  gHighestWindowSlot = 1;
  for (std::int16_t s = 2; s < gWindowSlotCount; ++s) gWindowRecords[s].slotState = kSlotFree;
  EXPECT_TRUE(HasFreeWindowSlots(gWindowSlotCount - 2));
  std::int16_t a = FindFreeWindowSlot();
  EXPECT_EQ(a, 2);
  gWindowRecords[a].slotState = kSlotShown;
  std::int16_t b = FindFreeWindowSlot();
  EXPECT_EQ(b, 3);
  gWindowRecords[b].slotState = kSlotShown;
  // Slots 2 and 3 have been handed out, so freeing 2 leaves a gap below the highest; the search
  // must fill it before it goes on to 4.
  gWindowRecords[a].slotState = kSlotFree;
  EXPECT_EQ(FindFreeWindowSlot(), a) << "a freed slot below the highest comes first";
  gWindowRecords[a].slotState = kSlotShown;
  for (std::int16_t s = 4; s < gWindowSlotCount; ++s) {
    EXPECT_EQ(FindFreeWindowSlot(), s);
    gWindowRecords[s].slotState = kSlotShown;
  }
  EXPECT_EQ(FindFreeWindowSlot(), -1);
  EXPECT_FALSE(HasFreeWindowSlots(1));
  // Slots from 3 up are freed again, while slot 2 stays marked as shown.
  for (std::int16_t s = 3; s < gWindowSlotCount; ++s) gWindowRecords[s].slotState = kSlotFree;
}

TEST_F(Windows, WindowNumbersFollowTheHighestInTheRing) {
  ASSERT_EQ(InitSharedWindowRecord(kSlot, 3), 0);
  ASSERT_EQ(InitSharedWindowRecord(3, 4), 0);
  EXPECT_EQ(window(4).windowNumber, 3);
  // Close window 2 of the project (slot 3): the caller relinks the ring.
  DetachProjectWindow(3);
  // Slot 3 is already cleared, so the ring must be closed around it before another window joins; a
  // walk through the old links would enter a free record.
  window(kSlot).nextWindow = 4;
  window(4).previousWindow = kSlot;
  EXPECT_EQ(window(3).slotState, kSlotFree);
  EXPECT_EQ(window(3).project.objects, nullptr);
  ASSERT_EQ(InitSharedWindowRecord(4, 5), 0);
  // The highest number left is 3, in slot 4, so the new window gets 3 + 1 = 4. Counting the two
  // remaining windows and adding one would give 3 a second time.
  EXPECT_EQ(window(5).windowNumber, 4) << "a number freed in the middle is not reused";
  EXPECT_NE(project(kSlot).lastObject, nullptr) << "the project stays";
}

TEST_F(Windows, TheLastWindowTakesTheProjectAndItsJournalFile) {
  // The path is copied because the journal record goes with the project, and the name is still
  // needed to ask whether the file has gone.
  std::string name = window().journal->path;
  EXPECT_STREQ(gRedoJournalFile.path, "undo0000.qsr") << "the redo journal is named at start-up";
  ASSERT_EQ(name, "undo0001.qsr");
  EXPECT_TRUE(JournalFileExists(name.c_str()));
  ASSERT_EQ(InitSharedWindowRecord(kSlot, 3), 0);
  DetachProjectWindow(3);
  // With slot 3 detached, the remaining window must link to itself before it is freed as the last
  // one of its project.
  window(kSlot).nextWindow = window(kSlot).previousWindow = kSlot;
  EXPECT_TRUE(JournalFileExists(name.c_str()));
  FreeWindowRecord(kSlot);
  gCurrentWindow = -1;
  EXPECT_FALSE(JournalFileExists(name.c_str()));
  EXPECT_EQ(window().project.lastObject, nullptr);
  EXPECT_EQ(window().journal, nullptr);
  EXPECT_EQ(window().slotState, kSlotFree);
}

TEST_F(Windows, HiddenWindowsHaveNoJournalAndTheClipboardNoSceneState) {
  ASSERT_EQ(InitWindowRecord(0, kModelWindowKind), 0);
  ASSERT_EQ(InitWindowRecord(1, kModelWindowKind), 0);
  EXPECT_EQ(window(0).sceneState, nullptr);
  EXPECT_NE(window(1).sceneState, nullptr);
  for (std::int16_t s : {0, 1}) {
    EXPECT_STREQ(window(s).journal->path, "");
    EXPECT_EQ(window(s).journal->stream, nullptr);
    EXPECT_EQ(window(s).selectionCriteria, nullptr);
  }
  EXPECT_NE(window().selectionCriteria, nullptr);
  // An answer of 0 here means success without work: the journal has no path and no stream, and no
  // file alert may appear.
  EXPECT_EQ(RecordUndoStep(0, kStepGroupTree, 0), 0) << "the hidden windows record nothing";
  EXPECT_TRUE(FileAlerts().empty());
}

TEST_F(Windows, AFailedSetUpReportsAndFreesTheSlot) {
  win32::SetGlobalAllocLimitForTesting(2000);  // the group-node array cannot be had
  EXPECT_EQ(InitWindowRecord(3, kModelWindowKind), -1);
  // A limit of 0 lifts the restriction. It is lifted before the checks so that later allocations
  // do not fail as well.
  win32::SetGlobalAllocLimitForTesting(0);
  ASSERT_EQ(MemoryAlerts().size(), 1u);
  EXPECT_EQ(MemoryAlerts()[0].a, -1);
  // A set-up that stops half way must leave the slot free and its pointers null, or a later search
  // would skip the slot or find stale blocks.
  EXPECT_EQ(window(3).slotState, kSlotFree);
  EXPECT_EQ(window(3).project.lastObject, nullptr);
  EXPECT_EQ(window(3).journal, nullptr);
}

TEST_F(Windows, AFailedSharedWindowNeverJoinsTheRing) {
  win32::SetGlobalAllocLimitForTesting(150);  // the point marker buffers cannot be had
  EXPECT_EQ(InitSharedWindowRecord(kSlot, 3), -1);
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_TRUE(MemoryAlerts().empty()) << "the caller tells it, once";
  // The existing window may be linked to the new one only after all its buffers are there; here
  // the ring must still be the first window alone.
  EXPECT_EQ(window(kSlot).nextWindow, kSlot);
  EXPECT_EQ(window(kSlot).previousWindow, kSlot);
  EXPECT_EQ(window(3).project.objects, nullptr);
}

TEST_F(Windows, PreviewsAreSharedByTheWindowsOfTheSameKind) {
  ASSERT_EQ(InitSharedWindowRecord(kSlot, 3), 0);
  ASSERT_EQ(InitSharedWindowRecord(kSlot, 4), 0);
  // The kind is changed before the preview begins, because BeginDynamicPreview picks the sharers
  // by their kind.
  window(4).kind = kSecondWindowKind;
  ASSERT_EQ(BeginDynamicPreview(kSlot, 5, 7), 0);
  // The reference is to the buffer inside the window record, so it stays usable after
  // EndDynamicPreview and then shows the cleared pointers.
  PreviewBuffer& own = window(kSlot).dragPreview;
  EXPECT_EQ(*own.active, 1);
  EXPECT_EQ(*own.previewMode, 7);
  // The request for 5 points is rounded up to 10.
  EXPECT_EQ(*own.pointCapacity, 10);
  EXPECT_EQ(window(3).dragPreview.worldPoints, own.worldPoints);
  EXPECT_NE(window(3).dragPreview.screenPoints, own.screenPoints) << "screen points are each window's own";
  EXPECT_NE(window(3).dragPreview.lastCell, own.lastCell);
  EXPECT_EQ(window(3).sharedPreview.lastPoint, own.lastPoint);
  EXPECT_EQ(window(kSlot).sharedPreview.worldPoints, own.worldPoints);
  EXPECT_EQ(window(4).dragPreview.worldPoints, nullptr) << "another kind of window is left alone";
  EXPECT_EQ(window(4).sharedPreview.worldPoints, nullptr);
  // Geometry stored in the window's preview is seen by the sharers.
  PreviewBuffer source;
  ASSERT_EQ(InitPreviewBuffer(&source), 0);
  ASSERT_EQ(GrowPreviewBuffer(&source, 3), 0);
  source.worldPoints[0] = {1, 2, 3};
  // Both last indexes are 0, so the source holds one point and one segment that starts and ends at
  // point 0.
  source.segmentStarts[0] = 0;
  source.segmentEnds[0] = 0;
  *source.lastPoint = 0;
  *source.lastSegment = 0;
  StorePreviewGeometry(kSlot, &source);
  EXPECT_EQ(*window(3).dragPreview.lastPoint, 0);
  EXPECT_EQ(window(3).dragPreview.worldPoints[0].z, 3.0);
  FreePreviewBuffer(&source);
  EndDynamicPreview(kSlot);
  EXPECT_EQ(own.worldPoints, nullptr);
  // Ending the preview must clear the sharers' pointers too, otherwise window 3 would keep
  // addresses of released blocks.
  EXPECT_EQ(window(3).dragPreview.worldPoints, nullptr);
  EXPECT_EQ(window(3).sharedPreview.screenPoints, nullptr);
}

TEST_F(Windows, PreviewGrowthRoundsToTenAndStopsBelowTheSixteenBitLimit) {
  PreviewBuffer b;
  ASSERT_EQ(InitPreviewBuffer(&b), 0);
  ASSERT_EQ(GrowPreviewBuffer(&b, 0), 0);
  // Even a request for 0 gives the first ten points, with their links set to -1.
  EXPECT_EQ(*b.pointCapacity, 10);
  EXPECT_EQ(b.pointLinks[9], -1);
  ASSERT_EQ(GrowPreviewBuffer(&b, 11), 0);
  // The request for 11 is rounded up to 20 and added to the 10 already there, which makes 30.
  EXPECT_EQ(*b.pointCapacity, 30);
  EXPECT_EQ(*b.segmentCapacity, 30);
  *b.lastPoint = 32760;
  // The last index is raised by hand to come near the limit: 32760 + 3 would still fit, but 32760
  // + 10 = 32770 does not. A refusal answers 1 and leaves the capacity alone.
  EXPECT_EQ(GrowPreviewBuffer(&b, 3), 1) << "3 becomes 10 and would pass 32767";
  EXPECT_EQ(*b.pointCapacity, 30);
  EXPECT_EQ(gInternalLimitFlag, 0) << "no limit flag for previews";
  *b.lastPoint = -1;
  FreePreviewBuffer(&b);
}

TEST_F(Windows, ProjectionCacheGrowsAndEachWindowProjectsForItself) {
  ASSERT_EQ(InitSharedWindowRecord(kSlot, 3), 0);
  FreeProjectionCache(kSlot);  // nothing to free yet
  ASSERT_EQ(GrowObjectArray(kSlot, 1), 0);
  std::int32_t o = ++*project().lastObject;
  ASSERT_EQ(ReserveNewObjectArrays(kSlot, o, 1, 1, 3, 3), 0);
  ObjectRecord& obj = project().objects[o];
  obj.points[0] = {0, 0, 0};
  obj.points[1] = {10, 0, 0};
  obj.points[2] = {0, 5, 0};
  obj.lastPoint = 2;
  // A plan view at one model unit per pixel.
  WindowRecord& w = window(kSlot);
  w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
  w.drawingRect = {0, 0, 100, 100};
  const double plan[4] = {0, -100, 100, 0};
  std::memcpy(w.viewRect, plan, sizeof plan);
  // The matrices are derived from the angles and rectangles set above, so they must be rebuilt
  // before anything is projected.
  BuildViewMatrices(&w);
  // The answers differ by case: 2 for a projection made anew, 1 when the cached one still holds,
  // and 0 for an object that does not exist.
  EXPECT_EQ(UpdateObjectProjection(kSlot, o), 2);
  EXPECT_EQ(window(kSlot).projectionCapacity, 40);
  EXPECT_EQ(window(kSlot).lastProjection, -1) << "the drawing code raises the last index";
  window(kSlot).lastProjection = o;
  EXPECT_EQ(UpdateObjectProjection(kSlot, o), 1);
  // The rightmost point lies at x = 10, which is pixel 10 at this scale, and the bounds end one
  // past it at 11.
  EXPECT_EQ(window(kSlot).projections[o].bounds.right, 11);
  EXPECT_EQ(window(3).projections, nullptr) << "the other window has its own cache";
  ProjectionRecord r;
  InitProjectionRecord(&r);
  ASSERT_EQ(GrowProjectedFaceBits(&r, 4), 0);
  EXPECT_EQ(r.faceBitCapacity, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.faceBits[i], 0);
  ASSERT_EQ(GrowProjectedPoints(&r, 0), 0);
  EXPECT_EQ(r.pointCapacity, 1);
  FreeProjectionRecord(&r);
  EXPECT_EQ(r.lastPoint, -1);
  EXPECT_EQ(r.points, nullptr);
  EXPECT_EQ(UpdateObjectProjection(kSlot, o + 1), 0) << "no such object";
}

TEST_F(Windows, ValueListsGrowByTwentyEntries) {
  ShortList list{-1, 0, nullptr};
  ASSERT_EQ(GrorUzeriList(&list), 0);
  EXPECT_EQ(list.capacity, 20);
  ASSERT_EQ(GrorUzeriList(&list), 0);
  EXPECT_EQ(list.capacity, 40);
  DisposePtr(reinterpret_cast<Ptr>(list.values));

  // Appending grows through the same routine: four bytes stand behind every entry.
  ShortList appended{-1, 0, nullptr};
  // The first 20 values fill the first step and the 21st forces the second, so the capacity ends
  // at 40.
  for (std::int16_t v = 0; v < 21; ++v) ASSERT_EQ(AppendShortToList(&appended, v), 1);
  EXPECT_EQ(appended.capacity, 40);
  // Writes the second half of the block, entries 40 to 79, which exists only if four bytes were
  // reserved for each two-byte entry. The 21 stored values lie before it and stay as they are.
  std::memset(appended.values + appended.capacity, 0, sizeof(std::int16_t) * appended.capacity);
  EXPECT_EQ(appended.values[20], 20);
  FreeShortList(&appended);
}

}  // namespace
