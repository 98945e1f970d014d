/*
 * Runs the undo and redo journals on a project in a window slot and compares whole model states as
 * bytes. The fixture's helpers record a step and change the model in the order that kind of step
 * needs. Snapshot then turns the model into a string, and HeaderAt decodes a step's header from
 * the journal file on disk. Steps are chained backwards from the newest one, so the tests follow
 * the newest position, the end position and the back links as well as the model. Later tests
 * damage, replay and reset the journal and check that the menu items follow its state.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/objectrecords.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/undoio.h"
#include "project_fixture.h"
#include "scratch_fixture.h"
#include "shell/tooldispatch.h"
#include "toolbox/sound.h"
#include "tests/toolbox/menu_text.h"

namespace {

// The unit cube of the core model's tests.
struct Cubes : ProjectTest {
  using ProjectTest::BuildUnitCube;
};

// Drives the journal of the window in kSlot. newest() points to the file position of the newest
// step's header, which is -1 when the journal is empty, and end() to the position where the next
// step will be written. The accessors go through the window record on each call, so they stay
// right after the arrays grow or the journal restarts.
class Undo : public ScratchProject {
 protected:
  std::int32_t* newest() { return window().journalNewest; }
  std::int32_t* end() { return window().journalEnd; }
  FileStreamRecord* journal() { return window().journal; }
  std::uint8_t* names() { return window().undoNames; }
  ObjectRecord& object(std::int32_t o) { return project().objects[o]; }
  GroupNode* nodes() { return project().groupNodes; }

  std::int16_t Undo1() { return UndoLastStep(kSlot, journal(), end(), newest(), 1); }

  // A new named cube with its group node in the current group, recorded as created.
  std::int32_t Create(double dx = 0) {
    // The builder is static and reached through Cubes, so ProjectTest's own setup does not run;
    // the cube goes into the window that ScratchProject prepared.
    std::int32_t o = Cubes::BuildUnitCube(kSlot);
    for (std::int32_t p = 0; p <= object(o).lastPoint; ++p) object(o).points[p].x += dx;
    NameObject(kSlot, o, nullptr, 0);
    EXPECT_EQ(GrowGroupNodes(kSlot, 1), 0);
    std::int32_t node = ++*project().lastGroupNode;
    InsertGroupNode(kSlot, nodes(), node, kNodeObject, *project().currentGroup, o, -1, 0);
    // A creation is recorded once the object is complete. The helpers below record first, because
    // their steps must save the state from before the change.
    EXPECT_EQ(RecordUndoStep(kSlot, kStepCreated, o), 1);
    return o;
  }

  void Change(std::int32_t o, double z) {
    ASSERT_EQ(RecordUndoStep(kSlot, kStepObjectChanged, o), 1);
    object(o).points[0].z = z;
    // The colour follows z, so one change touches both the point array and the attributes: z = 5
    // gives colour 50.
    std::int16_t colour = static_cast<std::int16_t>(z * 10);
    SetAttribute(&object(o).ring, kTagColor, &object(o).attributes, window().attributeTable, &colour);
  }

  // Alters nothing but the points, in keeping with the coordinates step it records.
  void Move(std::int32_t o, double dy) {
    ASSERT_EQ(RecordUndoStep(kSlot, kStepCoordinates, o), 1);
    for (std::int32_t p = 0; p <= object(o).lastPoint; ++p) object(o).points[p].y += dy;
  }

  void Delete(std::int32_t o) {
    ASSERT_EQ(RecordUndoStep(kSlot, kStepObjectRemoved, o), 1);
    // The node goes first because its index is read from the object record, which DeleteObject
    // then frees.
    RemoveGroupNode(nodes(), object(o).groupNode);
    DeleteObject(kSlot, o, 1);
  }

  // A new named group under the root holding the given objects.
  void Group(const std::vector<std::int32_t>& objects) {
    // Recorded before the node array grows and the last node index moves, so that undo returns to
    // a tree without the new group.
    ASSERT_EQ(RecordUndoStep(kSlot, kStepGroupTree, 0), 1);
    ASSERT_EQ(GrowGroupNodes(kSlot, 1), 0);
    std::int32_t g = ++*project().lastGroupNode;
    InsertGroupNode(kSlot, nodes(), g, kNodeGroup2, 0, -1, -1, 0);
    for (std::int32_t o : objects) {
      std::int32_t node = object(o).groupNode;
      // Each object keeps its node: it is unlinked and inserted again at the same index under g.
      // Only the group itself takes a new node.
      UnlinkGroupNode(nodes(), node);
      InsertGroupNode(kSlot, nodes(), node, kNodeObject, g, o, -1, 0);
    }
    NameGroupNode(kSlot, g, nullptr, 0);
  }

  void Pick(const std::vector<std::int32_t>& objects) {
    PickList* list = window().pickList;
    ASSERT_EQ(GrowPickList(list, static_cast<std::int16_t>(objects.size() + 1)), 0);
    // last is the index of the last entry, not a count: -1 empties the list, and three objects
    // leave it at 2.
    list->last = -1;
    for (std::int32_t o : objects) {
      PickEntry& e = list->entries[++list->last];
      e = PickEntry{};
      e.kind = kPickObject;
      e.object = o;
      e.subEntity = -1;
      e.link = -1;
    }
  }

  void RemovePicked(const std::vector<std::int32_t>& objects) {
    // The picks must be in place before the step is recorded, since the step takes its objects
    // from the pick list and gets only 0 as its argument. The list is emptied at the end because
    // its entries then name deleted objects.
    Pick(objects);
    ASSERT_EQ(RecordUndoStep(kSlot, kStepPickedRemoved, 0), 1);
    for (std::int32_t o : objects) {
      RemoveGroupNode(nodes(), object(o).groupNode);
      DeleteObject(kSlot, o, 1);
    }
    window().pickList->last = -1;
  }

  // The model as bytes: every object record up to the last slot in use, the
  // group nodes up to the last one in use with the group attributes, and the
  // counters. Undoing a creation keeps the object-name counter where the
  // creation left it (names are never given twice), so comparisons with a
  // state before a creation leave that counter out.
  std::string Snapshot(bool nameCounter = true) {
    std::FILE* f = std::tmpfile();
    std::int32_t lastUsed = -1;
    // Free slots at the end are left out, so a slot that a creation added and its undo freed makes
    // no difference. Free slots between used ones are still written, which means an object that
    // comes back in another slot is noticed.
    for (std::int32_t o = 0; o <= *project().lastObject; ++o)
      if (ObjectSlotInUse(&object(o))) lastUsed = o;
    // The change word tells the views what to redraw; it is not part of the model.
    for (std::int32_t o = 0; o <= lastUsed; ++o) {
      // Cleared just while the record is written and then put back, so taking a snapshot leaves
      // the model as it was.
      std::int16_t change = object(o).changeWord;
      object(o).changeWord = 0;
      EXPECT_EQ(WriteObjectRecord(&object(o), f, 73, 4, 1), 0);
      object(o).changeWord = change;
    }
    std::int32_t lastNode = 0;
    // The search starts from node 0, so at least that node is written even if all later ones are
    // free; lastNode + 1 turns the index into a count.
    for (std::int32_t n = 0; n <= *project().lastGroupNode; ++n)
      if (nodes()[n].kind != kNodeFree) lastNode = n;
    EXPECT_EQ(undo_detail::WriteGroupTree(kSlot, lastNode + 1, f), 0);
    // Without the counter a 0 is written in its place. Both sides of a comparison must therefore
    // be taken with the same flag.
    std::fprintf(f, "%d %d", nameCounter ? *window().objectNameCounter : 0, *window().groupNameCounter);
    std::string bytes(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
  }

  // The file as it stands on disk.
  std::string JournalBytes() {
    // The file is read through a second stream, which would miss bytes still held in the journal's
    // buffer.
    std::fflush(journal()->stream);
    std::FILE* f = std::fopen((host_ + "/" + journal()->path).c_str(), "rb");
    std::string bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<char>(c));
    std::fclose(f);
    return bytes;
  }

  // The position must be the start of a step's header, such as *newest() or the backLink of
  // another header. The file is read again on each call, so the result reflects what was last
  // written.
  UndoStepHeader HeaderAt(std::int32_t position) {
    std::string bytes = JournalBytes();
    UndoStepHeader h{};
    DecodeUndoStepHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()) + position, &h);
    return h;
  }
};

TEST_F(Undo, CreatedObjectIsUndoneAndRedoneIntoTheSameSlot) {
  std::int32_t first = Create();
  std::string before = Snapshot(false);
  std::int32_t counterBefore = *window().objectNameCounter;
  std::int32_t endBefore = *end();
  std::int32_t o = Create(3);
  std::string created = Snapshot();
  // A step begins where the journal ended before it, so the old end becomes the newest position.
  // After the undo the newest position is 0, the start of the first step.
  EXPECT_EQ(*newest(), endBefore);
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditUndo));

  ASSERT_EQ(Undo1(), 1);
  EXPECT_FALSE(ObjectSlotInUse(&object(o)));
  EXPECT_EQ(*end(), endBefore) << "the journal end is back before the step";
  EXPECT_EQ(*newest(), 0);
  EXPECT_EQ(Snapshot(false), before);
  EXPECT_NE(gRedoLastStep, -1);
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditRedo));

  // With the counter at N after the first cube, the second makes it N + 1, the undo leaves it
  // there and this line makes it N + 2. The redo must put back N + 1, so the value has to be kept
  // with the undone step.
  ++*window().objectNameCounter;  // the counter moves on meanwhile
  ASSERT_EQ(RedoLastStep(kSlot), 1);
  EXPECT_TRUE(ObjectSlotInUse(&object(o)));
  EXPECT_EQ(Snapshot(), created) << "same slot, same record, the counter as it was before the undo";
  EXPECT_EQ(*window().objectNameCounter, counterBefore + 1);
  EXPECT_EQ(gRedoLastStep, -1);
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditRedo));
  // And the redone step can be undone again.
  ASSERT_EQ(Undo1(), 1);
  EXPECT_EQ(Snapshot(false), before);
  ASSERT_EQ(Undo1(), 1);
  EXPECT_FALSE(ObjectSlotInUse(&object(first)));
  EXPECT_EQ(*newest(), -1);
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditUndo));
  EXPECT_EQ(Undo1(), 0) << "nothing left";
}

TEST_F(Undo, ACompoundOfThreeStepsUndoesAndRedoesAsOne) {
  std::int32_t o = Create();
  std::string start = Snapshot(false);
  std::int32_t steps = *end();
  Change(o, 5);
  Move(o, 2);
  std::int32_t p = Create(4);
  // The compound step comes after its members and its argument counts them back from there: the
  // change, the move and the creation make 3. One undo then returns the end to its position before
  // the first of them.
  ASSERT_EQ(RecordUndoStep(kSlot, kStepCompound, 3), 1);
  std::string done = Snapshot();
  UndoStepHeader compound = HeaderAt(*newest());
  EXPECT_EQ(compound.type, kStepCompound);
  EXPECT_EQ(compound.argument, 3);

  ASSERT_EQ(Undo1(), 1);
  EXPECT_EQ(Snapshot(false), start) << "one undo takes back all three";
  EXPECT_EQ(*end(), steps);
  EXPECT_FALSE(ObjectSlotInUse(&object(p)));
  ASSERT_EQ(RedoLastStep(kSlot), 1);
  EXPECT_EQ(Snapshot(), done) << "one redo brings back all three";
  EXPECT_EQ(gRedoLastStep, -1);
  EXPECT_EQ(HeaderAt(*newest()).type, kStepCompound) << "re-recorded as one compound step";
  ASSERT_EQ(Undo1(), 1);
  EXPECT_EQ(Snapshot(false), start);
}

TEST_F(Undo, ADiscardedStepLeavesNoTrace) {
  Create();
  std::int32_t endBefore = *end(), newestBefore = *newest();
  std::uint8_t namesBefore[6];
  std::memcpy(namesBefore, names(), 6);
  std::string journalBefore = JournalBytes();
  gActiveToolId = 330;  // Delete
  SetUndoNameForTool(kSlot, gActiveToolId);
  ASSERT_EQ(RecordUndoStep(kSlot, kStepGroupTree, 0), 1);
  // The step is dropped without being undone. The model was not changed after recording, so only
  // the journal positions and the name bytes are checked.
  DiscardLastUndoStep(kSlot);
  gActiveToolId = kPickToolId;
  EXPECT_EQ(*end(), endBefore);
  EXPECT_EQ(*newest(), newestBefore);
  EXPECT_EQ(names()[kUndoName], 72) << "the tool's name is proposed again";
  // The next step overwrites the dropped one and links to the step before.
  ASSERT_EQ(RecordUndoStep(kSlot, kStepGroupTree, 0), 1);
  EXPECT_EQ(*newest(), endBefore);
  EXPECT_EQ(HeaderAt(*newest()).backLink, newestBefore);
  // Only the first journalBefore.size() bytes are compared: the older steps must be intact, while
  // the new step lies after them.
  EXPECT_EQ(JournalBytes().compare(0, journalBefore.size(), journalBefore), 0);
}

TEST_F(Undo, EmptyJournalsChangeNothing) {
  std::int32_t beeps = gBeepCount;
  DiscardLastUndoStep(kSlot);
  // With nothing to discard the call beeps once and shows no file alert.
  EXPECT_EQ(gBeepCount, beeps + 1);
  EXPECT_EQ(Undo1(), 0);
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditUndo));
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditReplay));
  EXPECT_EQ(RedoLastStep(kSlot), 0);
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditRedo));
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditRedoAll));
  EXPECT_TRUE(FileAlerts().empty());
}

TEST_F(Undo, NameBytesTravelWithTheSteps) {
  names()[kUndoName] = 27;  // the newest operation was a Union
  // The tool proposes name 3 while 27 is still the newest operation. The recorded header holds
  // both, its own 3 and the 27 it replaced, which is how undo can show 27 again and hand 3 to the
  // redo name.
  SetUndoNameForTool(kSlot, 210);
  EXPECT_EQ(names()[kUndoName], 3);
  SetUndoMenuText(kSlot, 27);
  std::int32_t o = Create();
  UndoStepHeader h = HeaderAt(*newest());
  EXPECT_EQ(h.undoName, 3);
  EXPECT_EQ(h.previousUndoName, 27);
  EXPECT_EQ(names()[kNamePending], 0);
  ASSERT_EQ(Undo1(), 1);
  EXPECT_EQ(names()[kUndoName], 27);
  EXPECT_EQ(names()[kRedoName], 3);
  SetRedoMenuText(kSlot, names()[kRedoName]);
  EXPECT_EQ(ShownMenuItemText(kEditMenu, kEditRedo), "Redo Extruded Object\tCtrl+B");
  ASSERT_EQ(RedoLastStep(kSlot), 1);
  EXPECT_EQ(names()[kUndoName], 3);
  EXPECT_EQ(names()[kPreviousUndoName], 27);
  SetUndoMenuText(kSlot, names()[kUndoName]);
  EXPECT_EQ(ShownMenuItemText(kEditMenu, kEditUndo), "Undo Extruded Object\tCtrl+Z");
  EXPECT_TRUE(ObjectSlotInUse(&object(o)));
}

TEST_F(Undo, SelectionJoinsTheNewestStepAndComesBackWithIt) {
  std::int32_t a = Create(), b = Create(2);
  std::int32_t stepBefore = *newest();
  Move(a, 1);
  std::int32_t moveStep = *newest();
  Pick({a, b, b});
  // The selection becomes a step of its own, and a compound step of 2 ties it to the move.
  // Following the back links gives compound, selection, move, then the step before, so a single
  // undo takes back both.
  RecordSelectionIntoLastStep(kSlot);
  UndoStepHeader compound = HeaderAt(*newest());
  EXPECT_EQ(compound.type, kStepCompound);
  EXPECT_EQ(compound.argument, 2);
  UndoStepHeader selection = HeaderAt(compound.backLink);
  EXPECT_EQ(selection.type, kStepSelection);
  EXPECT_EQ(selection.argument, 2);
  EXPECT_EQ(selection.backLink, moveStep);
  EXPECT_EQ(HeaderAt(moveStep).backLink, stepBefore);
  // Emptied by hand, so the three entries found afterwards, the repeated b included, can only come
  // from the undo.
  window().pickList->last = -1;
  ASSERT_EQ(Undo1(), 1);
  EXPECT_EQ(window().pickList->last, 2) << "the selection is back";
  EXPECT_EQ(window().pickList->entries[1].object, b);
  EXPECT_EQ(*newest(), stepBefore);
}

TEST_F(Undo, PickedObjectsAreWrittenOnceEach) {
  std::int32_t a = Create(), b = Create(2), c = Create(4);
  std::string before = Snapshot();
  // Of the five entries the second a repeats the one before it and the third names no object,
  // which leaves a, b and c: 3 records.
  Pick({a, a, -1, b, c});
  window().pickList->entries[2].object = -1;
  ASSERT_EQ(RecordUndoStep(kSlot, kStepPickedChanged, 0), 1);
  EXPECT_EQ(HeaderAt(*newest()).argument, 3) << "consecutive entries of one object and negative ones are skipped";
  for (std::int32_t o : {a, b, c}) object(o).points[3].z = 9;
  ASSERT_EQ(Undo1(), 1);
  EXPECT_EQ(Snapshot(), before);
  // b lies between the two removed objects, so the redo below must delete exactly the recorded
  // ones and not a run of slots.
  RemovePicked({a, c});
  ASSERT_EQ(Undo1(), 1);
  EXPECT_EQ(Snapshot(), before);
  ASSERT_EQ(RedoLastStep(kSlot), 1);
  EXPECT_FALSE(ObjectSlotInUse(&object(a)));
  EXPECT_TRUE(ObjectSlotInUse(&object(b)));
}

TEST_F(Undo, RandomOperationsUndoAndRedoByteForByte) {
  // A fixed seed with plain remainders gives the same operations on each run, so a failure can be
  // repeated.
  std::mt19937 random(8);
  std::vector<std::int32_t> live;
  for (int i = 0; i < 6; ++i) live.push_back(Create(i * 2.0));
  // The starting state is the project as it stands; its history is forgotten.
  ResetUndoJournal(kSlot);
  std::string start = Snapshot(false);
  auto any = [&]() { return live[random() % live.size()]; };
  auto drop = [&](std::int32_t o) { live.erase(std::find(live.begin(), live.end(), o)); };
  const int kOperations = 300;
  int steps = 0;
  for (int op = 0; op < kOperations; ++op) {
    int kind = static_cast<int>(random() % 8);
    // With fewer than three objects the operation is a creation. Case 6 removes two, so at least
    // one is left and any() never divides by zero.
    if (live.size() < 3) kind = 0;
    switch (kind) {
      case 0:
      case 1:
        live.push_back(Create(static_cast<double>(random() % 50)));
        break;
      case 2:
        Change(any(), static_cast<double>(random() % 100) / 10);
        break;
      case 3:
        Move(any(), 0.5);
        break;
      case 4: {
        std::int32_t o = any();
        Delete(o);
        drop(o);
        break;
      }
      case 5: {
        std::int32_t a = any(), b = any();
        Group(a == b ? std::vector<std::int32_t>{a} : std::vector<std::int32_t>{a, b});
        break;
      }
      case 6: {
        std::int32_t a = any(), b = any();
        // The same object picked twice would be deleted twice, so the operation becomes a move,
        // which still counts as one step.
        if (a == b) {
          Move(a, -1);
          break;
        }
        RemovePicked({a, b});
        drop(a);
        drop(b);
        break;
      }
      case 7: {
        // One operation of two steps.
        std::int32_t o = any();
        Change(o, 7.5);
        Move(o, 3);
        ASSERT_EQ(RecordUndoStep(kSlot, kStepCompound, 2), 1);
        break;
      }
    }
    // Each operation counts once, even the compound in case 7 with its three records, because one
    // call to undo or redo handles it whole.
    ++steps;
  }
  ASSERT_TRUE(FileAlerts().empty());
  // Taken with the name counter, unlike start: undoing the creations leaves the counter alone, but
  // redoing them must bring it back to this value.
  std::string finish = Snapshot();
  int undone = 0;
  // The assertion also ends the loop: an undo that fails and leaves the journal as it is would
  // otherwise repeat for ever.
  while (*newest() != -1) {
    ASSERT_EQ(Undo1(), 1) << "undo " << undone;
    ++undone;
  }
  EXPECT_EQ(undone, steps);
  EXPECT_EQ(Snapshot(false), start);
  int redone = 0;
  while (gRedoLastStep != -1) {
    ASSERT_EQ(RedoLastStep(kSlot), 1) << "redo " << redone;
    ++redone;
  }
  EXPECT_EQ(redone, steps);
  EXPECT_EQ(Snapshot(), finish);
  EXPECT_TRUE(FileAlerts().empty());
}

TEST_F(Undo, JournalFilesLiveWithTheirWindowsAndStaleOnesAreRemoved) {
  std::string name = journal()->path;
  EXPECT_TRUE(JournalFileExists(name.c_str()));
  EXPECT_NE(journal()->stream, nullptr) << "the current window's journal is open";
  ASSERT_EQ(InitWindowRecord(3, kModelWindowKind), 0);
  EXPECT_STREQ(gWindowRecords[3].journal->path, "undo0002.qsr");
  EXPECT_EQ(gWindowRecords[3].journal->stream, nullptr) << "made closed";
  // Only the current window's journal is kept open, so making slot 3 current closes the one in
  // kSlot and opens the other.
  MakeCurrent(3);
  EXPECT_EQ(journal()->stream, nullptr);
  EXPECT_NE(gWindowRecords[3].journal->stream, nullptr);
  FreeWindowRecord(3);
  gCurrentWindow = -1;
  EXPECT_FALSE(JournalFileExists("undo0002.qsr"));
  MakeCurrent(kSlot);

  // Leftovers of an earlier run: numbers 0-2, 48 and 100 (after 50 misses in a row).
  for (const char* stale : {"undo0003.qsr", "undo0030.qsr", "undo0064.qsr"}) std::fclose(std::fopen((host_ + "/" + stale).c_str(), "wb"));
  // The names carry the number in hexadecimal: 0030 is 48 and 0064 is 100. From 3 to 48 there are
  // 44 missing numbers, so the search goes on; after 48 the numbers 49 to 98 make 50 misses and it
  // stops before reaching 100.
  DeleteStaleUndoFiles(gScratchFolder);
  EXPECT_FALSE(JournalFileExists("undo0003.qsr"));
  EXPECT_FALSE(JournalFileExists("undo0030.qsr"));
  EXPECT_TRUE(JournalFileExists("undo0064.qsr")) << "after 50 missing numbers the search stops";
  EXPECT_EQ(gUndoFileCounter, 0);
  // The counter starts again at 0, skipping names that exist.
  FileStreamRecord record{};
  std::fclose(std::fopen((host_ + "/undo0000.qsr").c_str(), "wb"));
  ASSERT_EQ(ChooseUndoFileName(&record, gScratchFolder), 0);
  EXPECT_STREQ(record.path, "undo0001.qsr");
}

TEST_F(Undo, ATruncatedJournalMakesUndoRefuseCleanly) {
  std::int32_t o = Create();
  Change(o, 4);
  std::string before = Snapshot();
  // Flushed before the cut, or buffered bytes could be written later and fill the file up again.
  std::fflush(journal()->stream);
  // The last 7 bytes of the newest step are gone. Undo must discover this before it changes
  // anything, since the snapshot is expected to match.
  ASSERT_EQ(ftruncate(fileno(journal()->stream), *end() - 7), 0);
  EXPECT_EQ(Undo1(), 0);
  EXPECT_EQ(Snapshot(), before) << "the model is untouched";
  ASSERT_EQ(FileAlerts().size(), 1u);
  EXPECT_EQ(FileAlerts()[0].operation, kUndoJournalError);
  EXPECT_EQ(*newest(), -1) << "the journal starts again empty";
  EXPECT_EQ(*end(), 0);
  EXPECT_TRUE(JournalFileExists(journal()->path));
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditUndo));
  // And it works again.
  Move(o, 1);
  EXPECT_EQ(*newest(), 0);
  EXPECT_EQ(HeaderAt(0).backLink, -1);
  ASSERT_EQ(Undo1(), 1);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(Undo, CountsAndIndicesThatDoNotFitTheModelAreRefused) {
  std::int32_t o = Create();
  struct Patch {
    std::uint8_t type;
    std::int32_t argument;
    std::int32_t second;
  } patches[] = {
      {kStepObjectChanged, 9999, 0},     // no such object
      {kStepGroupTree, 0, 1 << 20},      // more nodes than the array holds
      {kStepPickedRemoved, -5, 0},       // a negative count
      {kStepSelection, 40000, 0},        // more entries than a pick list can hold
      {kStepCompound, 5, 0},             // more steps than the journal holds
      {kStepLightChanged, 3, 0},         // no such light
  };
  for (const Patch& p : patches) {
    // Each pass records a valid step and then overwrites its header on disk. A refused undo
    // empties the journal, so the next pass needs a step of its own.
    ASSERT_EQ(RecordUndoStep(kSlot, kStepGroupTree, 0), 1);
    std::string before = Snapshot();
    std::int32_t at = *newest();
    UndoStepHeader h = HeaderAt(at);
    h.type = p.type;
    h.argument = p.argument;
    h.second = p.second;
    std::uint8_t bytes[kUndoStepHeaderSize];
    EncodeUndoStepHeader(&h, bytes);
    // The direct write below bypasses the stream, so nothing may be left in the buffer that could
    // later cover the patched header.
    std::fflush(journal()->stream);
    ASSERT_EQ(pwrite(fileno(journal()->stream), bytes, sizeof bytes, at), static_cast<ssize_t>(sizeof bytes));
    // Cleared on each pass so that the single alert expected belongs to this patch.
    RecordedAlerts().clear();
    EXPECT_EQ(Undo1(), 0) << int(p.type);
    EXPECT_EQ(Snapshot(), before) << int(p.type);
    EXPECT_EQ(FileAlerts().size(), 1u) << int(p.type);
    EXPECT_EQ(*newest(), -1);
    EXPECT_TRUE(ObjectSlotInUse(&object(o)));
  }
}

TEST_F(Undo, AFailedWriteRestartsTheJournalEmpty) {
  Create();
  // Writes to a stream opened for reading fail.
  std::FILE* writable = journal()->stream;
  std::FILE* readOnly = std::fopen((host_ + "/" + journal()->path).c_str(), "rb");
  journal()->stream = readOnly;
  EXPECT_EQ(RecordUndoStep(kSlot, kStepGroupTree, 0), 0);
  // The swap took this stream out of the journal record, so the test closes it itself. The
  // read-only one is left to the journal, which must come back with a different, writable stream.
  std::fclose(writable);
  ASSERT_EQ(FileAlerts().size(), 1u);
  EXPECT_EQ(FileAlerts()[0].operation, kUndoJournalError);
  EXPECT_EQ(*newest(), -1);
  EXPECT_EQ(*end(), 0);
  ASSERT_NE(journal()->stream, nullptr);
  EXPECT_NE(journal()->stream, readOnly);
  ASSERT_EQ(RecordUndoStep(kSlot, kStepGroupTree, 0), 1);
  EXPECT_EQ(*newest(), 0);
  EXPECT_EQ(HeaderAt(0).backLink, -1);
}

TEST_F(Undo, LightsComeBackInTheirPlace) {
  NamedList* lights = window().lights;
  // Appends an item that is not linked yet, with -1 on both sides; RelinkNamedItem then gives it
  // its place. The header is looked up by index after the storage has grown, as growing may move
  // the items.
  auto add = [&](const char* name) {
    EXPECT_EQ(GrowNamedListStorage(lights, 1, 1), 0);
    auto i = static_cast<std::int16_t>(++lights->lastIndex);
    NamedItemHeader* h = NamedItemAt(lights, i);
    std::strcpy(h->name, name);
    h->previous = h->next = -1;
    return i;
  };
  std::int16_t b = add("B"), c = add("C");
  RelinkNamedItem(lights, b, -1, kRelinkAfter);
  RelinkNamedItem(lights, c, b, kRelinkAfter);
  std::int16_t a = add("A");
  // A is stored after B and C but linked before them, so the order by links differs from the order
  // by index. The redo has to restore the links as well as the item.
  RelinkNamedItem(lights, a, lights->firstItem, kRelinkBefore);
  ASSERT_EQ(RecordUndoStep(kSlot, kStepLightAdded, a), 1);
  ASSERT_EQ(Undo1(), 1);
  EXPECT_EQ(CountNamedItems(lights), 2);
  EXPECT_EQ(lights->firstItem, b);
  ASSERT_EQ(RedoLastStep(kSlot), 1);
  EXPECT_EQ(lights->firstItem, a) << "the first light is first again";
  EXPECT_EQ(NamedItemAt(lights, a)->next, b);
  EXPECT_EQ(NamedItemAt(lights, b)->next, c);
  EXPECT_EQ(lights->lastItem, c);
  // The whole list, changed and put back.
  ASSERT_EQ(RecordUndoStep(kSlot, kStepLightsDeleted, 0), 1);
  DeleteNamedItem(kSlot, lights, c, 3000, 2, -1);
  std::strcpy(NamedItemAt(lights, b)->name, "Renamed");
  ASSERT_EQ(Undo1(), 1);
  EXPECT_EQ(CountNamedItems(lights), 3);
  EXPECT_STREQ(NamedItemAt(lights, b)->name, "B");
  EXPECT_EQ(lights->lastItem, c);
  ASSERT_EQ(RecordUndoStep(kSlot, kStepLightChanged, b), 1);
  std::strcpy(NamedItemAt(lights, b)->name, "Changed");
  ASSERT_EQ(Undo1(), 1);
  EXPECT_STREQ(NamedItemAt(lights, b)->name, "B");
}

std::int16_t gPasses = 0;
// Takes the place of the replay's event handling. The hook receives only a window and a flag, so
// the count is kept outside it.
std::int16_t CountPasses(std::int16_t, bool) {
  ++gPasses;
  return 0;
}
// Frees the window in the middle of a replay, so the replay must not use the window's records
// after this returns.
std::int16_t CloseTheWindow(std::int16_t window, bool) {
  FreeWindowRecord(window);
  gCurrentWindow = -1;
  return 0;
}

TEST_F(Undo, ReplayUndoesAllAndRedoesStepByStep) {
  std::int32_t a = Create();
  Move(a, 2);
  Create(5);
  std::string finish = Snapshot();
  std::int32_t savedEnd = *end(), savedNewest = *newest();
  gPasses = 0;
  {
    const InterfaceOverride<UndoReplayEvents> counting(gUndoReplayEvents, {.passEvents = CountPasses});
    ReplayJournal(kSlot);
  }
  // The journal holds three steps, the creation, the move and the second creation: one pass with
  // all undone and three after the redone steps make 4.
  EXPECT_EQ(gPasses, 4) << "once after undoing all, then after each redone step";
  EXPECT_EQ(Snapshot(), finish);
  // The redone steps are recorded again, and equal positions show that they take up the same space
  // in the journal as before.
  EXPECT_EQ(*end(), savedEnd);
  EXPECT_EQ(*newest(), savedNewest);
  EXPECT_EQ(gReplayRunning, 0);
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditUndo));
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditRedo));
  // Whatever the events do to the window, the replay lets go of it.
  {
    const InterfaceOverride<UndoReplayEvents> closing(gUndoReplayEvents, {.passEvents = CloseTheWindow});
    ReplayJournal(kSlot);
  }
  EXPECT_EQ(gReplayRunning, 0);
  EXPECT_EQ(window().journal, nullptr);
}

TEST_F(Undo, ResetAsksFirstAndEmptiesBothJournals) {
  Create();
  // The answer is queued before the call that shows the alert. Item 2 must leave the journal as it
  // is; item 1 empties it and clears the name shown in the menu.
  ScriptedAlertItems().push_back(2);  // Cancel
  EXPECT_EQ(ResetUndoRedo(), 0);
  EXPECT_NE(*newest(), -1);
  ScriptedAlertItems().push_back(1);  // Reset
  EXPECT_EQ(ResetUndoRedo(), 1);
  EXPECT_EQ(RecordedAlerts().back().id, 152);
  EXPECT_EQ(*newest(), -1);
  EXPECT_EQ(*end(), 0);
  EXPECT_EQ(names()[kUndoName], 0);
  EXPECT_EQ(ShownMenuItemText(kEditMenu, kEditUndo), "Undo\tCtrl+Z");
}

TEST_F(Undo, PreviousSelectionIsRememberedAndTakenBack) {
  std::int32_t a = Create(), b = Create(3);
  Pick({a, b});
  ASSERT_EQ(RememberSelection(kSlot), 0);
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditSelectPrevious));
  Pick({b});
  // The remembered pair replaces the single pick, so last is 1 again. The remembered list is
  // emptied by this, which is why the menu item is disabled afterwards.
  ASSERT_EQ(SelectPrevious(kSlot), 0);
  EXPECT_EQ(window().pickList->last, 1);
  EXPECT_EQ(window().pickList->entries[0].object, a);
  EXPECT_EQ(window().previousPickList->last, -1);
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenu), kEditSelectPrevious));
}

}  // namespace
