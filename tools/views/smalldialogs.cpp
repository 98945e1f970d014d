/*
 * Runs three small dialogs: a splash picture, a rename prompt and a query options dialog. The
 * splash loads a picture to suit the screen depth, sizes its window to it, may borrow its palette,
 * and gives both back when a click or key closes it. Its state is held in globals, so one splash
 * can be open at a time. The rename prompt returns the pressed button and its check box in a
 * single number, and the query options are handed to the shared option dialog code.
 */
#include "tools/views/smalldialogs.h"

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/windowservices.h"
#include "platform/win32/gdi.h"
#include "platform/win32/user.h"
#include "toolbox/devices.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/pictures.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "toolbox/windows.h"
#include "tools/options/toolstate.h"
#include "ui/dialogkit.h"

namespace {

constexpr std::int16_t kSplashColourPicture = 30617;
constexpr std::int16_t kSplashMonochromePicture = 30618;
constexpr std::int16_t kApplyToAllItem = 3;
// Added to the item number in the prompt's result: OK, item 1, with the box checked gives 0x8001.
// A caller has to mask this bit off before comparing the item.
constexpr std::int32_t kApplyToAllBit = 0x8000;

// The splash picture while its dialog is open.
PicHandle gSplashPicture = nullptr;
// The dialog's own palette while it draws with the picture's.
PaletteHandle gSplashPriorPalette = nullptr;
// The dialog now using the picture's palette, or null. It tells whether gSplashPriorPalette holds
// something to restore.
win32::HWND gSplashPaletteDialog = nullptr;

// The order matters: the dialog gets its own palette back before the picture's is deleted, and the
// palette goes before the picture that holds it. The result is ok even when the dialog was
// cancelled.
void CloseSplash(win32::HWND dialog) {
  DetachSplashPalette(dialog);
  if (gSplashPicture) {
    if ((*gSplashPicture)->palette) {
      win32::DeleteObject((*gSplashPicture)->palette);
      (*gSplashPicture)->palette = nullptr;
    }
    KillPicture(gSplashPicture);
    gSplashPicture = nullptr;
  }
  std::int16_t level = GetDialogLevel(dialog);
  // A dialog not found among the levels records its result at the current depth.
  if (level < 0) level = gDialogDepth;
  SetDialogResult(level, ok);
  EndDialogOnItem(dialog, ok);
}

// The rename prompt's "Apply To All", per open prompt.
bool gRenameApplyToAll = false;

constexpr OptionDialog kQueryOptions = RadioGroupDialog<&gQueryMode, 4, 7, 0, 0>();

}  // namespace

// Below 2 bits the monochrome picture is tried first, with the colour one as fallback. The result
// may still be null, and the callers check for that.
PicHandle LoadSplashPicture(std::int16_t depth) {
  PicHandle picture = nullptr;
  if (depth < 2) picture = GetPicture(kSplashMonochromePicture);
  if (!picture) picture = GetPicture(kSplashColourPicture);
  return picture;
}

// From 2 to 8 bits the dialog takes over the picture's palette, which must then outlive its use.
// At other depths, or without a dialog, the palette is deleted at once and its pointer cleared, so
// CloseSplash doesn't delete it again.
void UseSplashPalette(DialogPtr dialog, PicHandle picture, std::int16_t depth) {
  if (!picture || !(*picture)->palette) return;
  if (depth >= 2 && depth <= 8 && dialog) {
    // Kept with the picture until the dialog closes; the dialog's own palette comes back then.
    if (gSplashPaletteDialog != dialog) {
      gSplashPriorPalette = GetPalette(dialog);
      gSplashPaletteDialog = dialog;
    }
    SetPalette(dialog, (*picture)->palette, 1);
    ActivatePalette(dialog);
    return;
  }
  win32::DeleteObject((*picture)->palette);
  (*picture)->palette = nullptr;
}

// Acts for the dialog that borrowed the palette and for no other; a second call finds the record
// cleared and does nothing.
void DetachSplashPalette(DialogPtr dialog) {
  if (!dialog || gSplashPaletteDialog != dialog) return;
  SetPalette(dialog, gSplashPriorPalette, 1);
  gSplashPaletteDialog = nullptr;
  gSplashPriorPalette = nullptr;
}

win32::INT_PTR SplashDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t depth = GetDevicePixelDepth(GetMainDevice());
      gSplashPicture = LoadSplashPicture(depth);
      if (gSplashPicture) {
        const Rect& frame = (*gSplashPicture)->picFrame;
        SizeWindow(dialog, static_cast<std::int16_t>(frame.right - frame.left), static_cast<std::int16_t>(frame.bottom - frame.top), 0);
      }
      PositionDialog(dialog);
      UseSplashPalette(dialog, gSplashPicture, depth);
      SetCursorKind(0);
      // No item takes the keys: the dialog itself does.
      win32::SetFocus(dialog);
      // FALSE tells Windows not to move the focus to the first item after it was set by hand.
      return win32::FALSE;
    }
    case win32::WM_COMMAND: {
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == ok || item == cancel) CloseSplash(dialog);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Turns a click or key press into OK, which closes the splash, and paints the picture on updates.
// It returns 1 when the event is dealt with and 0 to let it go on.
std::int16_t SplashDialogItems(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  switch (event->what) {
    case mouseDown:
    case keyDown:
    case autoKey:
      if (item) *item = ok;
      return 1;
    case updateEvt: {
      WindowPtr window = EventWindow(*event);
      // An update for another window goes to the main update handler, if one is set, so windows
      // behind the splash still repaint.
      if (window != dialog) {
        if (auto fn = gWindowServices->doUpdateEvent) fn(window);
        return 1;
      }
      GrafPtr saved = CurrentPort();
      SetPort(dialog);
      BeginUpdate(dialog);
      // DrawDialog repaints at once, which brings this update back: the inner round only
      // draws the picture.
      static bool drawing = false;
      if (!drawing) {
        drawing = true;
        DrawDialog(dialog);
        drawing = false;
      }
      // Drawn after the items and stretched to the whole port, so the picture lies on top of them.
      if (gSplashPicture) {
        Rect port{};
        GetPortRect(&port, dialog);
        DrawPicture(gSplashPicture, &port);
      }
      EndUpdate(dialog);
      SetPort(saved);
      return 1;
    }
    default:
      return 0;
  }
}

win32::INT_PTR RenamePromptProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG:
      // Each prompt starts unchecked; a choice made in an earlier one does not carry over.
      gRenameApplyToAll = false;
      ShowCheckBox(dialog, kApplyToAllItem, 0);
      PositionDialog(dialog);
      SysBeep(2);
      return win32::TRUE;
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == kApplyToAllItem) {
        gRenameApplyToAll = !gRenameApplyToAll;
        ShowCheckBox(dialog, kApplyToAllItem, gRenameApplyToAll ? 1 : 0);
      } else if (item == ok || item == cancel) {
        std::int16_t level = GetDialogLevel(dialog);
        if (level < 0) level = gDialogDepth;
        // The box is reported with Cancel as well as with OK.
        SetDialogResult(level, item | (gRenameApplyToAll ? kApplyToAllBit : 0));
        EndDialogOnItem(dialog, item);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

win32::INT_PTR QueryOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  return RunOptionDialog(kQueryOptions, dialog, message, wParam, lParam);
}
