/*
 * Feeds synthetic keys, clicks, window messages and file drops into the message queue and checks
 * the event records the toolbox makes of them. Input is queued first, through host::headless or
 * PostMessageA, and turned into records when NextEvent, GetNextEvent or EventAvail runs, so the
 * expectations follow queue order except where a resume overtakes a click. The fixture opens one
 * document window and drains the queue before the test body, so that the first record taken
 * belongs to the test. Button state, key state, focus and the update callback outlive a single
 * call, which is why tests put them back as they go.
 */
#include <gtest/gtest.h>

#include <vector>

#include <cstring>
#include <string>

#include "platform/win32/memory.h"
#include "platform/win32/user.h"
#include "tests/toolbox/toolbox_fixture.h"
#include "toolbox/files.h"
#include "toolbox/quickdraw.h"

namespace toolboxtest {
namespace {

using namespace win32;

class EventsTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    doc_ = Document(8, R(100, 120, 300, 220));
    Drain();
  }
  void TearDown() override {
    // SwappedButtons leaves the buttons exchanged, and the setting belongs to the system rather
    // than to a window. Undoing it here works even when an ASSERT has ended the test early.
    SwapMouseButton(FALSE);
    ToolboxTest::TearDown();
  }
  // A screen point inside the document's content.
  POINT InDoc(int x = 20, int y = 30) const {
    // Starts in client coordinates; ClientToScreen then rewrites p in place. Tests compare e.where
    // with this point less gGlobalOrigin, because records carry global toolbox coordinates and not
    // screen ones.
    POINT p{x, y};
    ClientToScreen(doc_, &p);
    return p;
  }
  WindowPtr doc_ = nullptr;
};

// Ctrl alone is reported as cmdKey, and Ctrl with Shift as optionKey by itself. The whole high
// byte of the modifiers is compared, so the second press fails if cmdKey or shiftKey is set as
// well; Shift is still reported, through LastEventShiftDown.
TEST_F(EventsTest, CtrlAndCtrlShiftLetters) {
  EventRecord e;
  host::headless::KeyDown(VK_CONTROL);
  host::headless::PressKey('A');
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, keyDown);
  // The letter arrives in upper case although Shift is up, unlike the plain press in the next
  // test, which gives 'b'.
  EXPECT_EQ(e.message & 0xFF, 'A');
  EXPECT_NE(e.message & 0xFF00, 0);  // the scan code
  EXPECT_EQ(e.modifiers & 0xFF00, cmdKey);

  // Ctrl is still held from the first press, so this makes the Ctrl and Shift pair.
  host::headless::KeyDown(VK_SHIFT);
  host::headless::PressKey('A');
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, keyDown);
  EXPECT_EQ(e.message & 0xFF, 'A');
  EXPECT_EQ(e.modifiers & 0xFF00, optionKey);
  EXPECT_TRUE(LastEventShiftDown());
  host::headless::KeyUp(VK_SHIFT);
  host::headless::KeyUp(VK_CONTROL);
  // No character message follows a key taken as a Ctrl key.
  while (NextEvent(&e, everyEvent, 5)) EXPECT_NE(e.what, keyDown);
}

TEST_F(EventsTest, TypedCharactersArrowsAndRepeats) {
  EventRecord e;
  host::headless::PressKey('B');
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, keyDown);
  EXPECT_EQ(e.message & 0xFF, 'b');
  EXPECT_EQ(e.modifiers & 0xFF00, 0);
  // The frame window's key-ups go to its procedure; a document window's become events.
  EXPECT_FALSE(NextEvent(&e, everyEvent, 3));
  // Focus decides who gets the key messages. With the document focused the release becomes a
  // record of its own, so one press now yields two.
  SetFocus(doc_);
  host::headless::PressKey('B');
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, keyDown);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, keyUp);
  // The key-up carries the key's own letter, 'B', where the key-down carried the typed character,
  // 'b'.
  EXPECT_EQ(e.message & 0xFF, 'B');
  // Focus goes back to the frame so that the arrow releases below make no records; a keyUp between
  // the presses would upset the expected order.
  SetFocus(gFrameWindow);

  host::headless::KeyDown(VK_LEFT);
  host::headless::KeyDown(VK_LEFT);  // held: a repeat
  host::headless::KeyUp(VK_LEFT);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, keyDown);
  EXPECT_EQ(e.message & 0xFF, 28);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, autoKey);
  EXPECT_EQ(e.message & 0xFF, 28);
  for (UINT vk : {VK_UP, VK_RIGHT, VK_DOWN}) {
    host::headless::PressKey(vk);
    ASSERT_TRUE(NextEvent(&e));
    // The characters do not run in the order of the virtual keys, so no fixed offset converts
    // them: VK_LEFT 37 gives 28, VK_UP 38 gives 30, VK_RIGHT 39 gives 29 and VK_DOWN 40 gives 31.
    EXPECT_EQ(e.message & 0xFF, vk == VK_UP ? 30 : vk == VK_RIGHT ? 29 : 31);
  }
}

TEST_F(EventsTest, ClicksAndModifiers) {
  POINT p = InDoc();
  host::headless::KeyDown(VK_SHIFT);
  host::headless::Click(p.x, p.y);
  // Shift is up again before any record is taken. The click must still show shiftKey, because the
  // modifiers are those of the moment the click was queued.
  host::headless::KeyUp(VK_SHIFT);
  EventRecord e;
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, mouseDown);
  EXPECT_EQ(EventWindow(e), doc_);
  EXPECT_EQ(e.where.h, p.x - gGlobalOrigin.x);
  EXPECT_EQ(e.where.v, p.y - gGlobalOrigin.y);
  // btnState is set while the button is down: the mouseDown has it and the mouseUp below does not.
  EXPECT_EQ(e.modifiers & (shiftKey | btnState), shiftKey | btnState);
  EXPECT_EQ(e.primaryFlag, 1);
  EXPECT_EQ(gLastHitCode, HTCLIENT);
  WindowPtr found = nullptr;
  EXPECT_EQ(FindWindow(e.where, &found), inContent);
  EXPECT_EQ(found, doc_);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, mouseUp);
  EXPECT_EQ(e.modifiers & btnState, 0);

  // The third argument picks the button. 1 is the right one, which comes out as the secondary
  // kinds with primaryFlag 0.
  host::headless::Click(p.x, p.y, 1);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, secondaryMouseDown);
  EXPECT_EQ(e.primaryFlag, 0);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, secondaryMouseUp);
}

TEST_F(EventsTest, SwappedButtons) {
  SwapMouseButton(TRUE);
  POINT p = InDoc();
  // PressButton takes no position, so the pointer has to be over the document first.
  host::headless::MoveMouse(p.x, p.y);
  host::headless::PressButton(1);  // the right button is the primary one now
  EXPECT_EQ(Button(), 1);
  host::headless::ReleaseButton(1);
  EventRecord e;
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, mouseDown);
  EXPECT_EQ(e.modifiers & btnState, btnState);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, mouseUp);
  // Button 0, the left one, now plays the secondary part.
  host::headless::Click(p.x, p.y, 0);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, secondaryMouseDown);
}

TEST_F(EventsTest, EventAvailSeesAClickWithoutTakingIt) {
  POINT p = InDoc();
  host::headless::Click(p.x, p.y);
  EventRecord e;
  EXPECT_EQ(EventAvail(mUpMask, &e), 1);  // masks are honoured: the up is queued too
  EXPECT_EQ(e.what, mouseUp);
  ASSERT_EQ(EventAvail(mDownMask, &e), 1);
  EXPECT_EQ(e.what, mouseDown);
  EXPECT_EQ(EventWindow(e), doc_);
  // The same question again: the first look must have left the mouseDown in the queue. The
  // NextEvent calls after it then take both halves of the click in order.
  ASSERT_EQ(EventAvail(mDownMask, &e), 1);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, mouseDown);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, mouseUp);
  EXPECT_EQ(EventAvail(mDownMask, &e), 0);
  // When nothing matches, the record is still filled in, as a nullEvent, and does not keep the
  // mouseUp of the call before.
  EXPECT_EQ(e.what, nullEvent);
}

TEST_F(EventsTest, EventAvailLeavesTheModifierKeyAheadOfAKeyQueued) {
  // Ctrl's own key-down lies ahead of the key in the queue: looking takes nothing.
  host::headless::KeyDown(VK_CONTROL);
  host::headless::PressKey(VK_OEM_PERIOD);
  // Ctrl is released before anyone looks, so its down, the period and its up all lie in the queue
  // together.
  host::headless::KeyUp(VK_CONTROL);
  EventRecord e;
  ASSERT_EQ(EventAvail(keyDownMask, &e), 1);
  EXPECT_EQ(e.what, keyDown);
  MSG first;
  // PM_NOREMOVE over the whole key range shows the oldest key message without disturbing the
  // queue.
  ASSERT_TRUE(PeekMessageA(&first, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
  EXPECT_EQ(first.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(first.wParam, static_cast<WPARAM>(VK_CONTROL)) << "Ctrl's key-down is still queued";
  // Key state advances as key messages are taken, not as keys are pressed. EventAvail has taken
  // none, so Ctrl must still read as up.
  EXPECT_EQ(ComputeModifiers(nullptr, false) & cmdKey, 0) << "the key state moved without a message taken";
  // Taken, the key comes with Ctrl held.
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, keyDown);
  EXPECT_EQ(e.message & 0xFF, '.');
  EXPECT_EQ(e.modifiers & 0xFF00, cmdKey);
  while (NextEvent(&e, everyEvent, 5)) EXPECT_NE(e.what, keyDown);
  EXPECT_EQ(ComputeModifiers(nullptr, false) & cmdKey, 0) << "Ctrl's release was taken too";
}

TEST_F(EventsTest, TheActivatingClickComesAfterTheResume) {
  host::headless::SetAppActive(false);
  EventRecord e;
  // The suspend has to be taken first; otherwise it would stand in front of the resume that is
  // checked below.
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, platformEvt);
  EXPECT_EQ(e.platformMessage.message, kMsgResume);
  EXPECT_EQ(e.platformMessage.wParam, 0u);  // suspended
  POINT p = InDoc();
  // The click enters the queue before the activation does, yet the resume must be delivered first,
  // so that the application knows it is in front when it handles the click.
  host::headless::Click(p.x, p.y);
  host::headless::SetAppActive(true);  // the click brings the program forward
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, platformEvt);
  EXPECT_EQ(e.platformMessage.message, kMsgResume);
  EXPECT_EQ(e.platformMessage.wParam, 1u);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, mouseDown);
  EXPECT_EQ(EventWindow(e), doc_);
}

TEST_F(EventsTest, AClickQueuedBeforeTheResumeIsExchangedWithIt) {
  // Posted straight to the document, so the coordinates are client ones, x 5 and y 6. No
  // activation takes place: the order of the two messages is all that is tested.
  PostMessageA(doc_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(5, 6));
  PostResume(1);
  EventRecord e;
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, platformEvt);
  EXPECT_EQ(e.platformMessage.message, kMsgResume);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, mouseDown);
  EXPECT_EQ(EventWindow(e), doc_);
}

// A suspend and a resume queued each behind a click: each click is exchanged with the
// message behind it, so both come to the application after them.
TEST_F(EventsTest, TwoClicksQueuedBeforeTwoResumesBothComeAfterThem) {
  PostMessageA(doc_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(5, 6));
  PostResume(0);
  PostMessageA(doc_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(7, 8));
  PostResume(1);
  std::vector<std::int16_t> kinds;
  EventRecord e;
  while (kinds.size() < 4 && NextEvent(&e)) kinds.push_back(e.what);
  EXPECT_EQ(kinds, (std::vector<std::int16_t>{platformEvt, platformEvt, mouseDown, mouseDown}));
}

TEST_F(EventsTest, AMouseMoveEndsTheScan) {
  POINT p = InDoc();
  host::headless::MoveMouse(p.x, p.y);
  EventRecord e;
  // One GetNextEvent call takes the move, answers 0 and reports a nullEvent with the new position.
  // Callers that want a real event have to ask again.
  EXPECT_EQ(GetNextEvent(everyEvent, &e), 0);
  EXPECT_EQ(e.what, nullEvent);
  EXPECT_EQ(e.where.h, p.x - gGlobalOrigin.x);
  MSG m;
  // The move is gone from the queue, so the next call will not stop at it a second time.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE));
}

// The callback is a plain function pointer and can carry no state, so it records here. The test
// clears the list before installing it.
std::vector<WindowPtr> gUpdated;
// BeginUpdate and EndUpdate mark the window as painted. Without them Windows would go on producing
// paint messages for it and the list would grow past one entry.
void RecordUpdate(WindowPtr w) {
  gUpdated.push_back(w);
  BeginUpdate(w);
  EndUpdate(w);
}

TEST_F(EventsTest, UpdateEventsAndTheUpdateCallback) {
  EventRecord e;
  InvalidateRect(doc_, nullptr, FALSE);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, updateEvt);
  EXPECT_EQ(EventWindow(e), doc_);
  // Validates the window; otherwise the same update would be reported again and the next
  // expectation would fail.
  BeginUpdate(doc_);
  EndUpdate(doc_);
  EXPECT_FALSE(NextEvent(&e, everyEvent, 3));

  gUpdated.clear();
  SetUpdateCallback(RecordUpdate);
  InvalidateRect(doc_, nullptr, FALSE);
  // With a callback installed the paint goes to it and no record reaches the application.
  EXPECT_FALSE(NextEvent(&e, everyEvent, 3));
  ASSERT_EQ(gUpdated.size(), 1u);
  EXPECT_EQ(gUpdated[0], doc_);
  // Message 2051 still makes an update event.
  PostMessageA(gFrameWindow, kMsgUpdateWindow, reinterpret_cast<WPARAM>(doc_), 0);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, updateEvt);
  // The message was posted to the frame, but the record names the window passed in wParam.
  EXPECT_EQ(EventWindow(e), doc_);

  // Without a callback, a paint dispatched by someone else becomes message 2051.
  SetUpdateCallback(nullptr);
  InvalidateRect(doc_, nullptr, FALSE);
  // UpdateWindow sends the paint directly to the window procedure, past the queue and past
  // NextEvent.
  UpdateWindow(doc_);
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, gFrameWindow, kMsgUpdateWindow, kMsgUpdateWindow, PM_NOREMOVE));
}

TEST_F(EventsTest, TheFramesCloseRequestTakesTheQuitRoad) {
  EventRecord e;
  host::headless::CloseDesktopWindow();
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, platformEvt);
  EXPECT_EQ(e.platformMessage.message, kMsgQuit);
  // The default handling of WM_CLOSE destroys the window. Here the request only becomes a kMsgQuit
  // record, and the frame has to live on until the application acts on it.
  EXPECT_TRUE(IsWindow(gFrameWindow));

  PostMessageA(gFrameWindow, WM_CLOSE, 0, 0);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.platformMessage.message, kMsgQuit);
  EXPECT_TRUE(IsWindow(gFrameWindow));
}

TEST_F(EventsTest, MenuCommandsAndPlatformMessages) {
  EventRecord e;
  // A command sent to the frame is renamed to kMsgMenuCommand with its number kept in wParam. The
  // one sent to the document below passes through as WM_COMMAND.
  PostMessageA(gFrameWindow, WM_COMMAND, 8257, 0);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, platformEvt);
  EXPECT_EQ(e.platformMessage.message, kMsgMenuCommand);
  EXPECT_EQ(e.platformMessage.wParam, 8257u);

  PostMessageA(doc_, WM_COMMAND, 5, 0);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, platformEvt);
  EXPECT_EQ(e.platformMessage.message, WM_COMMAND);

  // The lParam holds screen coordinates, unlike a posted WM_LBUTTONDOWN, so where is (150, 160)
  // less the global origin.
  PostMessageA(doc_, kMsgButtonClick, 0, MAKELONG(150, 160));
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, mouseDown);
  EXPECT_EQ(gLastHitCode, 1);
  EXPECT_EQ(e.where.h, 150 - gGlobalOrigin.x);
  EXPECT_EQ(e.where.v, 160 - gGlobalOrigin.y);

  // Moving a window through the system posts 2066 afterwards.
  PostMessageA(doc_, kMsgWindowMoved, 0, 0);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, platformEvt);
  EXPECT_EQ(e.platformMessage.message, kMsgWindowMoved);
}

TEST_F(EventsTest, FilesDroppedOnTheFrameCarryTheirCount) {
  // The point has to miss the document window, because a drop there is ignored, as the end of this
  // test shows.
  POINT onFrame{gGlobalOrigin.x + 600, gGlobalOrigin.y + 400};
  host::headless::DropFiles(onFrame, {"/tmp/kelvq drop/a.kvq", "/tmp/kelvq drop/sub/b.kvq"});
  EventRecord e;
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, platformEvt);
  ASSERT_EQ(e.platformMessage.message, kMsgDroppedFiles);
  ASSERT_EQ(e.platformMessage.wParam, 2u);
  // wParam counts the records and lParam is a global memory handle. Whoever takes the event locks
  // the block to read it, then unlocks and frees it.
  auto block = reinterpret_cast<HGLOBAL>(e.platformMessage.lParam);
  auto* records = static_cast<DroppedFileRecord*>(GlobalLock(block));
  ASSERT_NE(records, nullptr);
  char path[260];
  // A record splits the path: folder is a reference that GetWorkingDirPath turns into a directory
  // ending in a backslash, and name is the bare file name.
  EXPECT_EQ(GetWorkingDirPath(path, records[0].folder), noErr);
  EXPECT_STREQ(path, "C:\\tmp\\kelvq drop\\");
  EXPECT_STREQ(records[0].name, "a.kvq");
  EXPECT_EQ(GetWorkingDirPath(path, records[1].folder), noErr);
  EXPECT_STREQ(path, "C:\\tmp\\kelvq drop\\sub\\");
  EXPECT_STREQ(records[1].name, "b.kvq");
  GlobalUnlock(block);
  GlobalFree(block);

  // Files dropped on a document window are ignored.
  host::headless::DropFiles(InDoc(), {"/tmp/c.kvq"});
  EXPECT_FALSE(NextEvent(&e, everyEvent, 5));
}

TEST_F(EventsTest, KeyMapAndMouse) {
  host::headless::KeyDown(VK_CONTROL);
  host::headless::KeyDown('A');
  EventRecord e;
  NextEvent(&e);
  KeyMap keys;
  GetKeys(keys);
  // Bit n sits in byte n / 8 at position n % 8, lowest bit first: 47 is byte 5, bit 7, and 34 is
  // byte 4, bit 2.
  auto bit = [&](int n) { return (keys[n >> 3] >> (n & 7)) & 1; };
  EXPECT_EQ(bit(0), 1);   // A
  EXPECT_EQ(bit(47), 1);  // Ctrl alone
  EXPECT_EQ(bit(34), 0);
  host::headless::KeyDown(VK_SHIFT);
  // No event is taken after Shift goes down, so the map has to reflect the keys as they are now,
  // not as of the last message read.
  GetKeys(keys);
  EXPECT_EQ(bit(34), 1);  // Ctrl and Shift
  EXPECT_EQ(bit(47), 0);
  EXPECT_EQ(bit(32), 0);  // Shift counts only without Ctrl
  host::headless::KeyUp(VK_SHIFT);
  host::headless::KeyUp('A');
  host::headless::KeyUp(VK_CONTROL);
  Drain();

  // GetMouse answers in the coordinates of the current port, so the document must be the port for
  // (5, 7) to come back.
  SetPort(doc_);
  POINT p = InDoc(5, 7);
  host::headless::MoveMouse(p.x, p.y);
  Point local;
  GetMouse(&local);
  EXPECT_EQ(local.h, 5);
  EXPECT_EQ(local.v, 7);

  EXPECT_EQ(Button(), 0);
  host::headless::PressButton();
  EXPECT_EQ(Button(), 1);
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(e.what, mouseDown);
  EXPECT_EQ(StillDown(), 1);
  // Moves queued before the drag loop polls stay queued, each at its place, for
  // whatever reads them after the poll.
  host::headless::MoveMouse(p.x + 3, p.y);
  EXPECT_EQ(StillDown(), 1);
  host::headless::MoveMouse(p.x + 3, p.y + 4);
  EXPECT_EQ(StillDown(), 1);
  MSG queued;
  // Both moves must come out in order, each with the screen position it was made at, which shows
  // that the polls neither removed nor merged them.
  for (const POINT at : {POINT{p.x + 3, p.y}, POINT{p.x + 3, p.y + 4}}) {
    ASSERT_TRUE(PeekMessageA(&queued, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_EQ(queued.pt.x, at.x);
    EXPECT_EQ(queued.pt.y, at.y);
  }
  // A move past the release belongs to what follows the drag: the poll that sees the
  // release leaves it queued.
  host::headless::MoveMouse(p.x + 6, p.y + 6);
  host::headless::ReleaseButton();
  host::headless::MoveMouse(p.x + 9, p.y + 9);
  EXPECT_EQ(StillDown(), 0);
  int moves = 0;
  while (PeekMessageA(&queued, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) ++moves;
  // One move from before the release and one from after it.
  EXPECT_EQ(moves, 2);
  Drain();
  host::headless::PressButton();
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(StillDown(), 1);
  // A posted release ends the drag as the device's does.
  PostMessageA(doc_, WM_LBUTTONUP, 0, MAKELONG(8, 11));
  // The headless button is still pressed here, so the answer has to come from the queued message.
  EXPECT_EQ(StillDown(), 0);
  Drain();
  // Brings the device back in line with the posted release, so that the next press is a fresh one.
  host::headless::ReleaseButton();
  Drain();
  host::headless::PressButton();
  ASSERT_TRUE(NextEvent(&e));
  EXPECT_EQ(StillDown(), 1);
  host::headless::ReleaseButton();
  EXPECT_EQ(StillDown(), 0);
}

TEST_F(EventsTest, NarrowMasks) {
  EventRecord e;
  POINT p = InDoc();
  host::headless::PressKey('C');
  host::headless::Click(p.x, p.y);
  // Mask 2 takes the click past the queued keys.
  ASSERT_EQ(GetNextEvent(mDownMask, &e), 1);
  EXPECT_EQ(e.what, mouseDown);
  // Mask 4 ends at the mouse move queued before the click; tracking loops ask again.
  ASSERT_TRUE(NextEvent(&e, mUpMask));
  EXPECT_EQ(e.what, mouseUp);
  // The key was passed over by the two mouse masks but not lost.
  ASSERT_EQ(GetNextEvent(keysMask, &e), 1);
  EXPECT_EQ(e.what, keyDown);
  EXPECT_EQ(e.message & 0xFF, 'c');

  InvalidateRect(doc_, nullptr, FALSE);
  ASSERT_EQ(GetNextEvent(updateMask, &e), 1);
  EXPECT_EQ(e.what, updateEvt);
  // Validating the window is what makes the next GetNextEvent answer 0.
  BeginUpdate(doc_);
  EndUpdate(doc_);
  EXPECT_EQ(GetNextEvent(updateMask, &e), 0);
}

}  // namespace
}  // namespace toolboxtest
