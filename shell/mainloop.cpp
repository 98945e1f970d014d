/*
 * Takes events from the queue one at a time and turns them into menu commands, palette clicks,
 * tool clicks and typing. MainLoopPass fetches an event and hands it to the installed handler or
 * to DoEvent, which sends it on by kind; without an event it does the idle work. A running tool
 * has its own loop and learns what a press meant through gToolInputInterrupt, which the mouse and
 * key code sets. gKeyFocus decides which text field receives ordinary typing. DoEvent can be
 * re-entered, as when Return in a Coordinates field is turned into a click.
 */
#include "shell/mainloop.h"

#include <utility>

#include "base/busy.h"
#include "base/listpalettes.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "display/lights.h"
#include "input/screendrag.h"
#include "input/toolinput.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "shell/docwindows.h"
#include "shell/growbox.h"
#include "shell/instance.h"
#include "shell/listpalettes.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "shell/startup.h"
#include "shell/tooldispatch.h"
#include "shell/windowstrip.h"
#include "symbols/libraries.h"
#include "toolbox/devices.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "toolbox/windows.h"
#include "tools/edit/topodelete.h"
#include "tools/generate/profiles.h"
#include "ui/coordinates.h"
#include "ui/dialogkit.h"
#include "ui/layerlist.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "views/objectdraw.h"
#include "views/planespalette.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

namespace {

constexpr int kShiftKeyBit = 32;
constexpr int kOptionKeyBit = 34;

// Set while Return in a Coordinates field clicks the current window: the click is the
// window's, whatever palette lies over the mouse.
bool gEntryKeyClick = false;

// The key map is 16 bytes with one bit for each key. Bit 32 is found in byte 32 >> 3 = 4, at
// position 32 & 7 = 0; the mask with 15 keeps the byte index inside the map.
bool KeyMapBit(int bit) {
  KeyMap keys;
  GetKeys(keys);
  return (keys[(bit >> 3) & 15] >> (bit & 7)) & 1;
}

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

WindowRecord* CurrentRecord() { return ValidSlot(gCurrentWindow) ? &gWindowRecords[gCurrentWindow] : nullptr; }

// A change made from a palette (a name typed, Query Object, a row's flag) is a step as a
// tool's is: the Edit menu names it, and the redo journal, stale from then on, goes.
template <class Change>
void AsPaletteStep(Change&& change) {
  // The slot is kept because the change may make another window current; the journal is compared
  // for the window in which the change began.
  const std::int16_t window = gCurrentWindow;
  const auto position = [window] {
    const WindowRecord* w = ValidSlot(window) ? &gWindowRecords[window] : nullptr;
    // A missing journal counter reads as -1, so a window without a journal compares equal before
    // and after.
    return std::pair<std::int32_t, std::int32_t>{w && w->journalNewest ? *w->journalNewest : -1,
                                                 w && w->journalEnd ? *w->journalEnd : -1};
  };
  const auto before = position();
  change();
  // An unmoved journal means nothing undoable happened, such as a letter typed into a name. The
  // redo steps must then survive.
  if (position() == before) return;
  WindowRecord& w = gWindowRecords[window];
  if (w.undoNames) {
    SetUndoMenuText(window, w.undoNames[kUndoName]);
    w.undoNames[kRedoName] = 0;
  }
  ClearRedoJournal();
}

// The right and bottom edges lie outside: with left 10 and right 20, h from 10 to 19 is inside and
// 20 is not.
bool InRect(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// GlobalToLocal converts for the current port, so the window is made the port for the conversion
// only.
Point ToLocal(WindowPtr window, Point global) {
  GrafPtr saved = CurrentPort();
  SetPort(window);
  GlobalToLocal(&global);
  SetPort(saved);
  return global;
}

// Gives the active text field its idle time.
void IdleActiveField() {
  if (gLayerNameField) {
    TEIdle(gLayerNameField);
  } else if (gPlaneNameField) {
    TEIdle(gPlaneNameField);
  } else if (gListNameField) {
    TEIdle(gListNameField);
  } else if (gPromptField && gFloatingPalettes && gFloatingPalettes[2].window) {
    GrafPtr saved = CurrentPort();
    WindowPtr palette = gFloatingPalettes[2].window;
    SetPort(palette);
    // The Prompts field shares its window with other content, so its idle drawing is clipped to
    // the text area and the clip is then widened to the whole port again.
    ClipToPromptsText();
    TEIdle(gPromptField);
    Rect port{};
    GetPortRect(&port, palette);
    ClipRect(&port);
    SetPort(saved);
  }
}

void ContentClick(const EventRecord& e, WindowPtr window, bool primary) {
  // Palettes carry kPaletteRefBase plus their index as the window's reference value; smaller
  // values go on to the document window lookup.
  std::int32_t r = GetWRefCon(window);
  if (gContentClicksHeld) {
    gToolInputInterrupt = 0;
    return;
  }
  if (gScreenDragActive) {
    // The drag takes its clicks through the tool input in its own window's drawing
    // area; nothing else answers a click while it runs (no tool, window switch,
    // scroll or palette), and a click elsewhere stays ignored by the tool input.
    const std::int16_t slot = SlotOfWindow(window);
    // Only a primary click inside the current window's drawing area clears the interrupt. For any
    // other click during the drag the value MouseDown stored stays.
    if (primary && gToolInputActive && slot >= 0 && slot == gCurrentWindow &&
        InRect(gWindowRecords[slot].drawingRect, ToLocal(window, e.where)))
      gToolInputInterrupt = 0;
    return;
  }
  if (r >= kPaletteRefBase) {
    const auto palette = static_cast<std::int16_t>(r - kPaletteRefBase);
    if (palette == kProfilesPalette && !gSyntheticClick && !(e.modifiers & cmdKey) &&
        PaletteHitPart(palette, e.where) == 3) {
      ClickProfilesPalette(&e);
      return;
    }
    AsPaletteStep([&] { DoPaletteClick(palette, &e); });
    return;
  }
  std::int16_t slot = SlotOfWindow(window);
  if (slot < 0) return;
  // A primary click on another document window only brings that window forward; it never doubles
  // as a tool click. If the running tool cannot follow into that window, the tool is interrupted
  // and the current window stays.
  if (primary && gCurrentWindow >= 0 && slot != gCurrentWindow) {
    if (gToolInputActive && (!IsWindowOfProject(gCurrentWindow, slot) || gToolInputKind == 200)) {
      gToolInputInterrupt = 1;
      return;
    }
    MakeWindowCurrent(slot, 0);
    UpdatePaletteClipRegion();
    return;
  }
  if (primary && ScrollBarClick(window, e.where)) {
    if (gToolInputActive) gToolInputInterrupt = 3;
    return;
  }
  WindowRecord& w = gWindowRecords[slot];
  Point local = ToLocal(window, e.where);
  Rect port{};
  GetPortRect(&port, window);
  // The icon strip lies below the drawing area, and its last 65 pixels before the window's right
  // edge do not count: in a port 600 wide only h below 535 can hit an icon.
  if (local.v >= w.drawingRect.bottom && local.h < w.stripRect.right && local.h < port.right - 65) {
    std::int16_t code = HitWindowStripIcon(window, &w.stripRect, e.where, gWindowStripPaletteIndex);
    DoWindowStripIcon(e.where.h, e.where.v, code, 0);
    GrafPtr saved = CurrentPort();
    SetPort(window);
    ClipRect(&gWindowRecords[slot].drawingRect);
    SetPort(saved);
    return;
  }
  // Secondary clicks get as far as the palettes and the icon strip, but never start a tool or feed
  // one a point.
  if (!primary) return;
  bool inside = InRect(w.drawingRect, local);
  // A click in the drawing area gives the keys back to the Prompts palette.
  if (inside) ReleaseCoordinateField();
  if (!gToolInputActive && inside) {
    SetPort(window);
    NoteEntryClick();
    // The click is the tool's first point: a point typed for an earlier tool and not taken
    // by it must not stand in for the click.
    TakeTypedCoordinates(nullptr);
    DispatchToolClick(e.where);
    return;
  }
  // A tool is already running, or the click missed the drawing area. 0 lets the running tool take
  // the click as a point; 2 marks a click outside.
  gToolInputInterrupt = inside ? 0 : 2;
}

void MouseDown(const EventRecord& e) {
  bool primary = e.what == mouseDown;
  RecordMouseDown(&e);
  gShiftDown = KeyMapBit(kShiftKeyBit) ? 1 : 0;
  // Presses count as 2 for a running tool until a branch below decides otherwise: 0 for a point in
  // the drawing area, 3 after scrolling or growing, 1 after the desktop or the close box. It must
  // be set before the branches run.
  if (gToolInputActive) gToolInputInterrupt = 2;
  bool synthetic = e.platformMessage.message == kMsgSyntheticClick;
  // Taken at once: the tool this click starts runs its own loop of clicks.
  const bool entryClick = gEntryKeyClick;
  gEntryKeyClick = false;
  WindowPtr window = synthetic || entryClick ? EventWindow(e) : nullptr;
  // A click made by the Return key skips the hit test, since a palette may lie over the mouse; its
  // window comes from the event itself.
  std::int16_t part = entryClick ? inContent : FindWindow(e.where, &window);
  // The previous flag is restored however this function is left. A click can start a tool that
  // handles further clicks before this one returns, so a plain reset to 0 would be wrong for the
  // outer one.
  struct SyntheticScope {
    std::int16_t saved = gSyntheticClick;
    ~SyntheticScope() { gSyntheticClick = saved; }
  } scope;
  gSyntheticClick = synthetic ? 1 : 0;
  if (!primary && part != inContent) return;
  switch (part) {
    case inDesk:
      SysBeep(16);
      if (gToolInputActive) gToolInputInterrupt = 1;
      break;
    case inMenuBar:
      if (std::int32_t command = MenuSelect(e.where))
        DoMenuCommand(static_cast<std::int16_t>(command >> 16), static_cast<std::int16_t>(command & 0xFFFF));
      break;
    case 2:
      SystemClick(&e, window);
      if (gToolInputActive) gToolInputInterrupt = 1;
      break;
    case inContent:
      ContentClick(e, window, primary);
      break;
    case inDrag:
    case inSystemMenu:
      DoWindowDragClick(&e, e.where.h, e.where.v, window);
      break;
    case inGrow:
      if (GetWRefCon(window) != -1) {
        GrowWindow(SlotOfWindow(window), e.where);
        UpdatePaletteClipRegion();
        if (gToolInputActive) gToolInputInterrupt = 3;
      }
      break;
    case inGoAway: {
      if (!TrackGoAway(window, e.where)) break;
      std::int16_t slot = SlotOfWindow(window);
      // DoWindowsMenu is given no window, so the clicked one is made current before the command
      // runs.
      if (slot >= 0 && slot != gCurrentWindow) MakeWindowCurrent(slot, 0);
      if (gToolInputActive) {
        gToolInputInterrupt = 1;
        break;
      }
      DoWindowsMenu((e.modifiers & optionKey) ? 5 : 4);
      break;
    }
    case inZoomIn:
    case inZoomOut: {
      if (GetWRefCon(window) == -1 || !TrackBox(window, e.where, part)) break;
      std::int16_t slot = SlotOfWindow(window);
      // Switching windows interrupts a running tool with 1, while zooming the window it already
      // works in gives 3, as scrolling does. By the time of the zoom, gCurrentWindow is the
      // clicked window if that has a slot.
      if (slot >= 0 && slot != gCurrentWindow) {
        MakeWindowCurrent(slot, 0);
        if (gToolInputActive) gToolInputInterrupt = 1;
      } else if (gToolInputActive) {
        gToolInputInterrupt = 3;
      }
      ZoomWindowBox(gCurrentWindow, part);
      UpdatePaletteClipRegion();
      break;
    }
    default:
      break;
  }
}

void RunViewKey(const EventRecord& e, std::int16_t command) {
  // The tool is selected in the palette first, unless it is already the view key's tool, and then
  // the command runs as a strip icon would. The last argument, 1 here and 0 in ContentClick, tells
  // a key from a click.
  if (command != gViewKeyTool && gFloatingPalettes) {
    Rect none{0, 0, 0, 0};
    SelectPaletteTool(gFloatingPalettes[0].window, &none, gWindowStripPaletteIndex, command, 0);
  }
  DoWindowStripIcon(e.where.h, e.where.v, command, 1);
}

void CoordinateFieldKey(const EventRecord& e, std::int16_t ch) {
  if (ch == 9) {
    TEHandle field = gCoordinateFields[gCoordinateFieldIndex];
    if (field) TEDeactivate(field);
    // The field typed into is remembered before the index moves on; afterwards the index would
    // name the next field.
    if (gCoordinateFieldEdited) {
      gCoordinateFieldEdited = 0;
      gSavedCoordinateFieldIndex = gCoordinateFieldIndex;
    }
    // Tab goes round the three fields, 0, 1, 2 and back to 0, and selects the next field's whole
    // text so that typing replaces it.
    gCoordinateFieldIndex = static_cast<std::int16_t>((gCoordinateFieldIndex + 1) % 3);
    gCurrentCoordinateField = &gCoordinateFields[gCoordinateFieldIndex];
    if (TEHandle next = *gCurrentCoordinateField) {
      TEActivate(next);
      TESetSelect(0, TEGetTextLength(next), next);
    }
    return;
  }
  if (ch == 13 || ch == 3) {
    gLastEntryKey = ch;
    WindowRecord* w = CurrentRecord();
    Point local = w && w->window ? ToLocal(w->window, e.where) : Point{-1, -1};
    // Return stands for a click at the mouse position, so it needs the mouse over the current
    // window's drawing area. Elsewhere, or without a window, it beeps and the edited mark stays.
    if (w && InRect(w->drawingRect, local)) {
      if (gCoordinateFieldEdited) {
        gCoordinateFieldEdited = 0;
        gSavedCoordinateFieldIndex = gCoordinateFieldIndex;
      }
      EventRecord click = e;
      click.what = mouseDown;
      click.message = reinterpret_cast<std::intptr_t>(w->window);
      // Must be set just before DoEvent: MouseDown reads and clears it at once, so that clicks
      // taken by the tool this one starts are hit-tested normally.
      gEntryKeyClick = true;
      DoEvent(&click);
    } else {
      SysBeep(2);
    }
    return;
  }
  bool allowed = ch == 8;
  // Apart from Backspace, only characters found in the current unit table reach the field; others
  // are dropped silently.
  for (const char* p = gCurrentUnitTable; p && *p && !allowed; ++p)
    if (static_cast<unsigned char>(*p) == static_cast<unsigned char>(ch)) allowed = true;
  if (allowed && gCurrentCoordinateField && *gCurrentCoordinateField) {
    TEKey(ch, *gCurrentCoordinateField);
    gCoordinateFieldEdited = 1;
  }
}

bool CoordinateFieldTyped() { return gKeyFocus == 1 && gCurrentCoordinateField && *gCurrentCoordinateField; }

// Ctrl+A, C, V, X in a name field of a palette; Ctrl+A in the Coordinates field typed into.
std::int16_t FocusedFieldEditKey(std::int16_t ch) {
  // Name fields are asked first. The Coordinates field knows only Select All, so with no name
  // field open Ctrl+C, V and X go on to the menus.
  if (NameFieldEditKey(ch)) return 1;
  if ((ch == 'a' || ch == 'A' || ch == 1) && CoordinateFieldTyped()) {
    TESetSelect(0, TEGetTextLength(*gCurrentCoordinateField), *gCurrentCoordinateField);
    return 1;
  }
  return 0;
}

void PromptFieldKey(std::int16_t ch) {
  // Return and Enter add no text; they only flag the typed coordinates as ready, and do so even
  // when the Prompts palette has no window.
  if (ch == 13 || ch == 3) {
    gCoordinatesTyped = 1;
    return;
  }
  if (!gCoordinateReadout || !gPromptField || !gFloatingPalettes || !gFloatingPalettes[2].window) return;
  GrafPtr saved = CurrentPort();
  WindowPtr palette = gFloatingPalettes[2].window;
  SetPort(palette);
  ClipToPromptsText();
  if (ch == 9)
    SelectNextEntryField(gPromptField);
  else
    TEKey(ch, gPromptField);
  SetCursorVisible(1);
  Rect port{};
  GetPortRect(&port, palette);
  ClipRect(&port);
  SetPort(saved);
}

// Offers a key to its possible takers in a fixed order, and the first one ends the search: view
// keys, Ctrl combinations, Escape, Backspace as Delete, tool shortcuts, an open list name field
// and finally the field that has the focus. Moving a step changes which of two takers wins.
void Keys(const EventRecord& e) {
  std::int16_t ch = static_cast<std::int16_t>(e.message & 0xFF);
  gLastEntryKey = -1;
  gShiftDown = (e.modifiers & shiftKey) ? 1 : 0;
  if (e.modifiers & optionKey) {
    // Shift with Option picks a view command, except for F, which continues to the tests below, as
    // does a key that maps to no command.
    if (LastEventShiftDown() && ch != 'F' && ch != 'f' && gCurrentWindow >= 0) {
      if (std::int16_t command = MapKeyToViewCommand(ch, 1)) {
        RunViewKey(e, command);
        return;
      }
    }
  }
  if (e.modifiers & cmdKey) {
    // A text field being typed into takes its editing keys before the menus do.
    if (!gShiftDown && FocusedFieldEditKey(ch)) return;
    if (!gShiftDown) {
      if (std::int32_t command = MenuKey(ch)) {
        DoMenuCommand(static_cast<std::int16_t>(command >> 16), static_cast<std::int16_t>(command & 0xFFFF));
        return;
      }
    }
    if (ch == 8) {
      DeletePaletteEditItem(gCurrentWindow);
      return;
    }
    if (gCurrentWindow >= 0)
      if (std::int16_t command = MapKeyToViewCommand(ch, gShiftDown)) RunViewKey(e, command);
    return;
  }
  // While a tool or view key is active Escape belongs to it, so an open name field sees Escape
  // only when neither is.
  if (ch == 27 && gCurrentWindow >= 0 && (gToolInputActive || gViewKeyTool != -1)) {
    gToolInputInterrupt = 1;
    return;
  }
  if (ch == 8 && !gToolInputActive && gKeyFocus == -1 && gCurrentWindow >= 0) {
    // The end of the selection stands for the prompt's text here: at 0 there is nothing before it
    // for Backspace to remove, so the key may act on the drawing.
    bool promptEmpty = !gPromptFieldEnabled || !gPromptField || TEGetSelEnd(gPromptField) == 0;
    if (promptEmpty && !gListNameField) {
      if (!(gCoordinateReadout && gPromptFieldEnabled)) {
        if (gCurrentWindowKind == kModelWindowKind) DeleteKeyCommand(gCurrentWindow, e.where);
        SetProjectModified(&gWindowRecords[gCurrentWindow]);
      }
      return;
    }
  }
  // The low byte of the message is the character and the next byte the key code; shortcuts go by
  // the key code, together with the modifiers.
  if (DoToolShortcut(gCurrentWindow, static_cast<std::int16_t>((e.message >> 8) & 0xFF), e.modifiers)) return;
  std::int16_t taken = 0;
  // Return may commit a changed name, which has to become an undo step; for keys that leave the
  // journal alone the wrapper changes nothing.
  AsPaletteStep([&] { taken = HandleListNameFieldKey(ch); });
  if (taken) return;
  switch (gKeyFocus) {
    case -1:
      if (gPromptFieldEnabled) PromptFieldKey(ch);
      break;
    case 2:
      PromptFieldKey(ch);
      break;
    case 1:
      CoordinateFieldKey(e, ch);
      break;
    case 6:
      if (ch == 13 || ch == 3) {
        CommitLayerNameEdit();
      } else if (gLayerNameField) {
        TEKey(ch, gLayerNameField);
        ScrollNameFieldToSelection(gLayerNameField);
      }
      break;
    case 7:
      if (ch == 13 || ch == 3) {
        CommitPlaneNameEdit();
      } else if (gPlaneNameField) {
        TEKey(ch, gPlaneNameField);
        ScrollNameFieldToSelection(gPlaneNameField);
      }
      break;
    default:
      AsPaletteStep([&] { HandleListNameFieldKey(ch); });
      break;
  }
}

void IdleWork() {
  if (gCurrentWindow < 0 || gApplicationSuspended) return;
  // Pending redraws wait while Shift is held, so several changes can share one. Bit 1 redraws the
  // project's windows and bit 2 only its lights; bit 4 counts only along with bit 1. A value of 5
  // redraws the windows and marks the instances, and 3 acts like 1.
  if (gPendingRedraw && !KeyMapBit(kShiftKeyBit)) {
    if (gPendingRedraw & 1) {
      InvalidateProjectWindows(gCurrentWindow, (gPendingRedraw & 4) ? 1 : 0, 0, -1);
      if (gPendingRedraw & 4) {
        WindowRecord& w = gWindowRecords[gCurrentWindow];
        // The object count is the last index plus one, so a last index of 9 gives 10, and a
        // missing index gives 0.
        MarkInstancesShowingLayer(gCurrentWindow, -1, w.project.objects, w.project.lastObject ? *w.project.lastObject + 1 : 0,
                                  nullptr);
      }
    } else if (gPendingRedraw & 2) {
      InvalidateProjectLights(gCurrentWindow);
    }
    gPendingRedraw = 0;
  }
  EventRecord e{};
  // An empty mask matches no event: the call removes nothing from the queue and just supplies the
  // mouse position.
  EventAvail(0, &e);
  Point local{};
  ModelPoint view{}, world{};
  std::int16_t tracked = TrackCursorPoint(gCurrentWindow, e.where.h, e.where.v, 0, &local, &view, &world);
  // A result of 3 runs the tool without a press, with the window as port as for a real click.
  // Lower results above 1 only update the coordinate readout.
  if (tracked == 3) {
    WindowRecord* w = CurrentRecord();
    if (w && w->window) {
      SetPort(w->window);
      DispatchToolClick(e.where);
    }
  } else if (tracked > 1 && gCoordinateReadout) {
    ShowCursorCoordinates(&world, nullptr, 1);
  }
}

}  // namespace

void DoEvent(const EventRecord* event) {
  if (!event) return;
  EventRecord e = *event;
  WindowRecord* current = CurrentRecord();
  if (current && current->window && e.what == mouseDown) {
    Point local = ToLocal(current->window, e.where);
    bool inRegion = gDrawingAreaRegion && win32::PtInRegion(gDrawingAreaRegion, local.h, local.v);
    if (!inRegion)
      SetCursorKind(0);
    else
      SetCursorKind(InRect(current->drawingRect, local) ? 1 : 0);
  }
  IdleActiveField();
  switch (e.what) {
    case platformEvt:
      HandlePlatformMessage(&e);
      break;
    case secondaryMouseDown:
      // The flag is up only while this press is handled, including any tool loop that runs inside
      // it.
      gSecondaryClick = 1;
      MouseDown(e);
      gSecondaryClick = 0;
      break;
    case mouseDown:
      MouseDown(e);
      gSecondaryClick = 0;
      break;
    case mouseUp:
      RecordMouseUp(&e);
      break;
    case keyDown:
    case autoKey:
      Keys(e);
      break;
    case keyUp: {
      std::int16_t ch = static_cast<std::int16_t>(e.message & 0xFF);
      if (ch == 3 || ch == 13) {
        // The release of the key that made a click completes it.
        EventRecord up = e;
        up.what = mouseUp;
        DoEvent(&up);
      }
      break;
    }
    case updateEvt:
      DoUpdateEvent(EventWindow(e));
      break;
    case activateEvt:
      ActivateDocumentWindow(EventWindow(e), static_cast<std::int16_t>(e.modifiers & activeFlag));
      break;
    case 7:
      // The high word of the message holds the result of mounting a disk; zero is success and
      // needs no dialog.
      if ((e.message >> 16) != 0) {
        DILoad();
        DIBadMount(Point{100, 100}, static_cast<std::int32_t>(e.message));
        DIUnload();
      }
      break;
    default:
      break;
  }
  DrawFreeMemoryIndicator(gCurrentWindow);
}

void HandlePlatformMessage(const EventRecord* event) {
  const win32::MSG& m = event->platformMessage;
  switch (m.message) {
    case kMsgMenuCommand: {
      auto w = static_cast<std::uint32_t>(m.wParam & 0xFFFF);
      // The command word packs the item into its low 6 bits and the menu above them: 133 is menu
      // 133 >> 6 = 2, item 133 & 63 = 5. Items therefore cannot exceed 63.
      std::int16_t menu = static_cast<std::int16_t>(w >> 6);
      std::int16_t item = static_cast<std::int16_t>(w & 63);
      if (menu || item) DoMenuCommand(menu, item);
      RedrawFrameWindow();
      break;
    }
    case kMsgDroppedFiles:
      OpenDroppedFiles(event);
      break;
    case kMsgWindowMoved:
      UpdatePaletteClipRegion();
      break;
    case kMsgResume:
      if (m.wParam)
        ResumeApplication();
      else
        SuspendApplication();
      break;
    case kMsgQuit:
      // A close request while Quit runs is not a second Quit.
      if (gQuitting) break;
      DoMenuCommand(kFileMenu, 19);
      ResumeApplication();
      break;
    default:
      break;
  }
  SpinBusyCursor(2);
}

namespace {

// Between the steps of a replay the windows take their updates and activations, so that
// each step shows; a click only pauses the replay (the tools take none while it runs).
void TakeReplayEvents() {
  EventRecord e{};
  // The limit keeps a window that goes on asking for updates from holding up the replay for good.
  for (int i = 0; i < 256 && GetNextEvent(updateActivateMask, &e); ++i) {
    if (EventHandler handler = CurrentEventHandler())
      handler(&e);
    else
      DoEvent(&e);
  }
  // Each pass removes one mouse press or, if there is none, one release, and discards it;
  // otherwise the clicks would reach the tools after the replay.
  for (int i = 0; i < 64 && (GetNextEvent(mDownMask, &e) || GetNextEvent(mUpMask, &e)); ++i) {
  }
}

}  // namespace

std::int16_t PassReplayEvents(std::int16_t, bool waitWhileButtonDown) {
  TakeReplayEvents();
  if (UserAborted()) return 1;
  // A held button pauses the replay here. Windows still update, and an abort is noticed after each
  // wait, giving 1; 0 lets the replay go on.
  while (waitWhileButtonDown && Button()) {
    IdleWait();
    TakeReplayEvents();
    if (UserAborted()) return 1;
  }
  TakeReplayEvents();
  return 0;
}

std::int16_t MainLoopPass() {
  if (PollSingleInstance()) BringFrameForward();
  // Whatever an event or the idle work finds no memory for is given up with the memory
  // alert, as a tool step is, and the loop goes on: never out of the program.
  std::int16_t took = 0;
  RunStepWithinMemory(gCurrentWindow, -1, [&] {
    EventRecord e{};
    if (GetNextEvent(everyEvent, &e)) {
      // Set before the event is handled, so an event given up for lack of memory still counts as
      // taken.
      took = 1;
      if (EventHandler handler = CurrentEventHandler())
        handler(&e);
      else
        DoEvent(&e);
      return;
    }
    IdleWork();
  });
  return took;
}

void RunMainLoop() {
  for (;;) {
    // Waits only after a pass that found no event, so queued events are handled back to back. The
    // loop itself has no exit.
    if (!MainLoopPass()) IdleWait();
  }
}

void InstallTextFieldKeys() { gTextFieldKeys.Install({.keepsKey = TextFieldKeepsKey}); }

// Answers which letters an open field wants, without acting on them. It has to agree with
// FocusedFieldEditKey: with a layer name open V is kept, but with only a Coordinates field in use
// just A is.
bool TextFieldKeepsKey(std::uint8_t character) {
  const bool select = character == 'a' || character == 'A';
  const bool clipboard = character == 'c' || character == 'C' || character == 'v' || character == 'V' ||
                         character == 'x' || character == 'X';
  if (gPaletteNameField || gLayerNameField || gPlaneNameField) return select || clipboard;
  return select && CoordinateFieldTyped();
}
