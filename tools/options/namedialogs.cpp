/*
 * Runs three modal dialogs: a name prompt, a confirmation and a preview of the clipboard. The Ask
 * functions set the texts, run a dialog and turn its answer into a bool; the prompted name travels
 * both ways through gPromptedName. The clipboard dialog borrows a free window slot sharing the
 * clipboard's contents, makes it current and draws it in the pane through a view kept relative to
 * the objects' centre. Its functions share clipboard::gState: Open fills it, Fit and DrawPane use
 * it, and Close gives the slot back and restores the former current window.
 */
#include "tools/options/namedialogs.h"

#include <cstring>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/strings.h"
#include "input/pickqueries.h"
#include "model/clipboard.h"
#include "model/colors.h"
#include "model/snapsettings.h"
#include "model/windows.h"
#include "platform/win32/user.h"
#include "symbols/instancedisplay.h"
#include "symbols/library/levelloading.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/options/optiondialogs.h"
#include "ui/colorpalette.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "views/objectdraw.h"
#include "views/previewpanes.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"
#include "views/zoomsettings.h"

std::uint8_t gConfirmAnswer = 0;

namespace {

constexpr std::int16_t kNameField = 4;

// Results are kept per nesting level; a dialog without a level of its own falls back to the
// current depth.
std::int16_t LevelOf(win32::HWND dialog) {
  std::int16_t level = GetDialogLevel(dialog);
  return level >= 0 ? level : gDialogDepth;
}

void Finish(win32::HWND dialog, std::int16_t item, std::int32_t result) { EndDialogWithResult(dialog, item, result); }

}  // namespace

void EndDialogWithResult(win32::HWND dialog, std::int16_t item, std::int32_t result) {
  // The level is looked up from the dialog, so the result is stored before the dialog is ended.
  SetDialogResult(LevelOf(dialog), result);
  EndDialogOnItem(dialog, item);
}

win32::INT_PTR NameDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      char name[256];
      // The proposal arrives as a Pascal string and is trimmed for display; the text entered is
      // passed back untrimmed.
      PascalToCString(gPromptedName, name);
      TrimBlanks(name);
      SetDialogText(dialog, kNameField, name);
      PositionDialog(dialog);
      // Selects the whole text, so that typing replaces the proposal.
      SelIText(dialog, kNameField, 0, 32767);
      // FALSE from WM_INITDIALOG tells Windows not to set the default focus, which keeps the
      // selection made above.
      return win32::FALSE;
    }
    case win32::WM_COMMAND: {
      // While the flag is set, commands are swallowed but still reported as handled.
      if (gIgnoreDialogCommands) return win32::TRUE;
      auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == ok) {
        char name[256];
        GetDialogText(dialog, kNameField, name);
        // Stored before the dialog ends, since the caller reads gPromptedName as soon as RunDialog
        // returns.
        CToPascalString(name, gPromptedName);
        Finish(dialog, ok, ok);
      } else if (item == cancel) {
        // A zero length byte makes the Pascal string empty, so the proposal does not survive a
        // cancel.
        gPromptedName[0] = 0;
        Finish(dialog, cancel, cancel);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

win32::INT_PTR ConfirmDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                 win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG:
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      PositionDialog(dialog);
      EndDialogOnItem(dialog, 0);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == ok || item == cancel) {
        // The answer goes out twice: in this global and as the dialog's result.
        gConfirmAnswer = item == ok ? 1 : 0;
        Finish(dialog, item, item);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

bool AskPromptedName(const char* prompt, const char* proposal, std::string* name) {
  unsigned char label[256] = {}, empty[1] = {0};
  CToPascalString(prompt, label);
  ParamText(label, empty, empty, empty);
  // NameDialogProc reads the proposal while the dialog opens, so it must be in place before
  // RunDialog.
  CToPascalString(proposal, gPromptedName);
  const std::int32_t answer = RunDialog(2919);
  // Clears the placeholder texts on both outcomes, so they do not carry over into a later dialog.
  // After a cancel, name is left untouched.
  EmptyParamTexts();
  if (answer != 1) return false;
  char text[256];
  PascalToCString(gPromptedName, text);
  *name = text;
  return true;
}

bool AskConfirmation(const char* text) {
  SetAlertText(text);
  const std::int32_t answer = RunDialog(2922);
  EmptyParamTexts();
  return answer == 1;
}

// ---------------------------------------------------------------------------------------------
// Dialog 2930: the clipboard

Rect gClipboardPreviewRect{};
std::int16_t gClipboardPreviewWindow = -1;
// Kept relative to the objects' projected centre, not in view coordinates; DrawPane adds the
// centre back.
double gClipboardViewRect[4] = {};
// Set by Fit and cleared by the next DrawPane that has objects to show.
std::uint8_t gClipboardRefit = 0;

namespace clipboard {

constexpr std::int16_t kModeling = 3;
constexpr std::int16_t kDrafting = 4;
constexpr std::int16_t kClear = 5;
constexpr std::int16_t kBoundingBoxes = 6;
constexpr std::int16_t kPane = 7;

// What Close needs in order to undo Open.
struct State {
  // The window that was current before the dialog, or -1.
  std::int16_t remembered = -1;
  std::int16_t slot = -1;
  // Becomes true only once the slot shares the clipboard's record; until then there is nothing to
  // unlink.
  bool linked = false;
};
State gState;

WindowRecord& Clip() { return gWindowRecords[kClipboardSlot]; }

// Leaves the one-pixel frame out, so that erasing and drawing do not touch it.
Rect Inset(const Rect& r) {
  return Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

// lastObject points to the index of the last object; a null pointer or a negative index means
// there are none.
bool HoldsObjects() {
  const WindowRecord& c = Clip();
  return c.project.lastObject && *c.project.lastObject >= 0;
}

// Objects are previewed only for the model window kind; otherwise the pane stays blank and its
// view buttons are off.
bool ShowsObjects() { return Clip().kind == kModelWindowKind && HoldsObjects(); }

// The pane's view type and angles given to the temporary window, and the centre of the
// clipboard's objects as its view sees it.
ModelPoint PaneCentre(WindowRecord& w) {
  double a = 0, b = 0;
  GetPreviewViewAngles(&a, &b);
  w.viewAngles[0] = b;
  w.viewAngles[1] = 0;
  w.viewAngles[2] = a;
  // The projection below depends on these matrices, so they are rebuilt after the angles change.
  BuildViewMatrices(&w);
  ModelPoint centre = gPreviewCenter;
  ProjectToView(gState.slot, &centre);
  return centre;
}

// The pane's view is kept about the objects' centre, so that turning it keeps them in
// sight; the pan and zoom tools move that view (the pane's in gPreviewViewRects[1]).
void Fit() {
  if (gState.slot < 0 || !ShowsObjects()) return;
  WindowRecord& w = gWindowRecords[gState.slot];
  double box[6] = {};
  // If no box can be found, the previous preview centre stays in use.
  if (GetModelBoundingBox(gState.slot, 1, box, nullptr)) {
    // The box holds the three lower bounds and then the three upper ones: x from 2 to 10 gives a
    // middle of 6.
    const ModelPoint middle{(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    SetPreviewCenter(&middle);
  }
  const ModelPoint centre = PaneCentre(w);
  // The lights are part of what the pane fits.
  const std::int16_t options = gZoomFitOptions;
  gZoomFitOptions = static_cast<std::int16_t>(gZoomFitOptions | kZoomFitLights);
  ZoomToExtents(gState.slot);
  // The lights flag was added for this one zoom only; the user's setting is put back.
  gZoomFitOptions = options;
  const double shift[4] = {centre.x, centre.y, centre.x, centre.y};
  // With a fitted rectangle of 90, 40, 130, 70 and a centre at 110, 55, the stored rectangle is
  // -20, -15, 20, 15.
  for (int i = 0; i < 4; ++i) gClipboardViewRect[i] = w.viewRect[i] - shift[i];
  gClipboardRefit = 1;
}

void DrawPane(DialogPtr d, std::int16_t) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  const bool available = ShowsObjects();
  // The eight view buttons; the ninth is never offered.
  DrawPreviewViewButtons(d, &gClipboardPreviewRect, available ? 0xff : 0);
  const Rect inner = Inset(gClipboardPreviewRect);
  // The background of the clipboard's colours (palette entry 4).
  if (available) PmBackColor(4);
  EraseRect(&inner);
  BackColor(whiteColor);
  if (available && gState.slot >= 0) {
    WindowRecord& w = gWindowRecords[gState.slot];
    // A new fit replaces the pane's view once. After that the rectangle changed by the pan and
    // zoom tools is used as it stands.
    if (gClipboardRefit) {
      std::memcpy(gPreviewViewRects[1], gClipboardViewRect, sizeof gClipboardViewRect);
      gClipboardRefit = 0;
    }
    // The centre is projected again with the present angles. If turning moves it to 100, 60, the
    // rectangle -20, -15, 20, 15 becomes 80, 45, 120, 75, and the objects stay in the middle.
    const ModelPoint centre = PaneCentre(w);
    const double shift[4] = {centre.x, centre.y, centre.x, centre.y};
    for (int i = 0; i < 4; ++i) w.viewRect[i] = gPreviewViewRects[1][i] + shift[i];
    // The scale follows from the rectangle just set and must be renewed before drawing.
    UpdateViewScale(&w);
    w.recomputeDisplay = 1;
    ClipRect(&inner);
    DrawModelWireframe(gState.slot);
    // Opens the clipping wide again; otherwise the frame, which lies just outside the inner area,
    // would be cut off.
    const Rect all{-32000, -32000, 32000, 32000};
    ClipRect(&all);
  }
  ForeColor(blackColor);
  FrameRect(&gClipboardPreviewRect);
  ClearPreviewViewButton(&gClipboardPreviewRect);
  SetPort(saved);
}

// These two only adapt DrawPane and Fit to the callback forms the preview functions expect.
void DrawPaneForTool(DialogPtr d, std::int16_t, std::int16_t) { DrawPane(d, kPane); }
void RefitPane(WindowRecord*, std::int16_t) { Fit(); }

// The palettes show the lists of the window made current.
void ShowCurrentWindowInPalettes() {
  UpdateColorsPalette();
  RefreshAllListPalettes();
}

// Back to the window that was current; the temporary window leaves the clipboard's ring
// only when it joined it.
void Close() {
  if (gState.slot >= 0) {
    WindowRecord& w = gWindowRecords[gState.slot];
    if (gState.linked) {
      // The neighbours are read before the detach, so the relinking does not depend on what the
      // record holds afterwards.
      const std::int16_t previous = w.previousWindow, next = w.nextWindow;
      DetachProjectWindow(gState.slot);
      // Joins the neighbours: taking slot 7 out from between 2 and 4 makes 4 follow 2. The range
      // tests skip a missing neighbour.
      if (previous >= 0 && previous < gWindowSlotCount) gWindowRecords[previous].nextWindow = next;
      if (next >= 0 && next < gWindowSlotCount) gWindowRecords[next].previousWindow = previous;
      // Puts back the instance display that Open changed for the preview.
      SetInstanceLevelsShown(kClipboardSlot, 1);
    }
    w.slotState = kSlotFree;
    // The record pointed at the dialog, which is about to go away.
    w.window = nullptr;
    w.previousWindow = w.nextWindow = -1;
  }
  // Restored before the palettes are refreshed, since they show the current window's lists.
  gCurrentWindow = gState.remembered;
  gClipboardPreviewWindow = -1;
  gState = State{};
  ShowCurrentWindowInPalettes();
}

bool Open(DialogPtr d) {
  gState = State{};
  if (!gWindowRecords || gWindowSlotCount <= kClipboardSlot) return false;
  gState.remembered = gCurrentWindow;
  // The clipboard takes the kind of the window the dialog was opened from, read before the
  // temporary slot becomes current; ShowsObjects depends on it.
  if (gCurrentWindow >= 0) Clip().kind = gWindowRecords[gCurrentWindow].kind;
  const std::int16_t slot = FindFreeWindowSlot();
  if (slot < 0) {
    ReportMemoryError(-100, 2);
    return false;
  }
  // Recorded before the record is set up, so that Close can free the slot if that fails.
  gState.slot = slot;
  gCurrentWindow = slot;
  if (InitSharedWindowRecord(kClipboardSlot, slot) != 0) {
    ReportMemoryError(-11, 2);
    return false;
  }
  gState.linked = true;
  ShowCurrentWindowInPalettes();
  gClipboardPreviewWindow = slot;
  GetDialogItemRect(d, kPane, &gClipboardPreviewRect);
  // The preview code keeps panes by index, and the clipboard uses index 1 for its rectangle, its
  // view and its selection.
  gPreviewPaneRects[1] = gClipboardPreviewRect;
  WindowRecord& w = gWindowRecords[slot];
  // No grid, axes or other switches; wire frame on plane 0 with free angles.
  SnapFlags(w) = 0;
  for (std::int16_t& grid : w.planeDisplay) grid = 0;
  w.displayMode = kDisplayWireFrame;
  w.activePlane = 0;
  w.standardView = -1;
  w.recomputeDisplay = 1;
  // The dialog itself serves as the temporary record's window.
  w.window = d;
  const Rect inner = Inset(gClipboardPreviewRect);
  w.drawingRect = win32::RECT{inner.left, inner.top, inner.right, inner.bottom};
  // The pane's own proportions, which the fit keeps.
  const double pane[4] = {static_cast<double>(gClipboardPreviewRect.left), static_cast<double>(gClipboardPreviewRect.top),
                          static_cast<double>(gClipboardPreviewRect.right), static_cast<double>(gClipboardPreviewRect.bottom)};
  std::memcpy(w.viewRect, pane, sizeof pane);
  UpdateViewScale(&w);
  // The pane draws in the clipboard's colours.
  if (w.colorTable && w.colorTable->palette) SetPalette(d, w.colorTable->palette, 0);
  SetInstanceLevelsShown(kClipboardSlot, gClipboardSymbolDetail);
  // The box is the reverse of the setting: checked means symbol detail is off.
  ShowCheckBox(d, kBoundingBoxes, gClipboardSymbolDetail == 0);
  // Comes before Fit, which reads the preview angles through PaneCentre.
  ResetPreviewView(gState.remembered >= 0 ? &gWindowRecords[gState.remembered] : nullptr);
  Fit();
  return true;
}

void Command(DialogPtr d, std::int16_t item) {
  switch (item) {
    case ok:
    case cancel:
      // OK and Cancel end alike, with result 1. Close runs first, so the former window is current
      // again when the caller continues.
      Close();
      Finish(d, ok, 1);
      return;
    case kClear:
      ClearClipboardWindow(kClipboardSlot, Clip().kind);
      SetItemActive(d, kClear, false);
      // The whole dialog is redrawn because the view buttons, not just the pane, have to show that
      // nothing is left.
      win32::InvalidateRect(d, nullptr, win32::TRUE);
      return;
    case kBoundingBoxes:
      gClipboardSymbolDetail = gClipboardSymbolDetail ? 0 : 1;
      ShowCheckBox(d, kBoundingBoxes, gClipboardSymbolDetail == 0);
      // Levels are loaded only when detail has just been turned on and SetInstanceLevelsShown
      // reports true.
      if (SetInstanceLevelsShown(kClipboardSlot, gClipboardSymbolDetail) && gClipboardSymbolDetail)
        LoadLevelsInUse(kClipboardSlot);
      // The extents can differ between the two ways of showing instances, so the view is fitted
      // again.
      Fit();
      RedrawUserItem(d, kPane);
      return;
    default:
      return;
  }
}

}  // namespace clipboard

std::int16_t ClipboardDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  using namespace clipboard;
  // Without a temporary window there is nothing to preview, and the event is handled as in an
  // ordinary dialog.
  if (!event || gState.slot < 0) return DefaultDialogFilter(dialog, event, item);
  std::int16_t handled = 0;
  const Rect& pane = gClipboardPreviewRect;
  if (event->what == updateEvt && EventWindow(*event) == dialog) {
    // The button row lies under the pane's item: it is drawn with the dialog.
    BeginUpdate(dialog);
    DrawDialogTitleRule(dialog);
    GrafPtr saved = CurrentPort();
    SetPort(dialog);
    DrawPreviewViewButtons(dialog, &pane, ShowsObjects() ? 0xff : 0);
    SetPort(saved);
    EndUpdate(dialog);
    // The update has been dealt with here, so it must not reach the default filter as well.
    return 1;
  }
  if (ShowsObjects()) {
    if (event->what == mouseDown) {
      const Point p = DialogEventPoint(dialog, event);
      if (p.h >= pane.left && p.h < pane.right && p.v >= pane.top && p.v < pane.bottom) {
        // Zoom about the click, or pan or turn by dragging.
        SelectPreviewPane(1);
        ClickPreviewPane(dialog, p.h, p.v, &pane, DrawPaneForTool);
        RedrawUserItem(dialog, kPane);
        handled = 1;
      } else if (ClickPreviewViewButton(p.h, p.v, &pane, 0xff)) {
        ApplyPreviewViewButton(&pane, RefitPane);
        RedrawUserItem(dialog, kPane);
        handled = 1;
      }
    } else if (event->what == keyDown &&
               HandlePreviewKey(dialog, event, &pane, RefitPane, DrawPaneForTool)) {
      RedrawUserItem(dialog, kPane);
      handled = 1;
    }
    Point mouse{};
    GrafPtr saved = CurrentPort();
    // GetMouse answers in the coordinates of the current port, so the dialog must be that port
    // while the position is read.
    SetPort(dialog);
    GetMouse(&mouse);
    SetPort(saved);
    TrackPreviewCursor(&gWindowRecords[gState.slot], mouse.h, mouse.v, &pane);
  }
  if (handled) {
    // -1 matches no item of the dialog, so a click used by the preview is not also taken as an
    // item hit.
    if (item) *item = -1;
    return 1;
  }
  return DefaultDialogFilter(dialog, event, item);
}

win32::INT_PTR ClipboardDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                   win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG:
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      HideDialogItem(dialog, clipboard::kModeling);
      HideDialogItem(dialog, clipboard::kDrafting);
      if (!clipboard::Open(dialog)) {
        // Open may have stopped halfway, so Close undoes what was done before the dialog ends with
        // result 0.
        clipboard::Close();
        EndDialogWithResult(dialog, cancel, 0);
        return win32::FALSE;
      }
      // Clear depends only on whether there are objects, even if their window kind is not
      // previewed.
      SetItemActive(dialog, clipboard::kClear, clipboard::HoldsObjects());
      SetDialogUserItem(dialog, clipboard::kPane, clipboard::DrawPane);
      PositionDialog(dialog);
      // The button row lies under the pane item: it is drawn with the dialog.
      SetPort(dialog);
      InvalidatePreviewButtons(&gClipboardPreviewRect);
      return win32::FALSE;
    case win32::WM_COMMAND:
      if (gIgnoreDialogCommands) return win32::TRUE;
      clipboard::Command(dialog, static_cast<std::int16_t>(win32::LOWORD(wParam)));
      return win32::TRUE;
    default:
      return win32::FALSE;
  }
}
