/*
 * Turns the platform's messages into the layer's events for the frame, document windows, picture
 * and user items, ports and dialogs. Document windows and modal dialogs first pass messages
 * through SharedFrameRules, which keeps one FrameState for all documents and another for all
 * dialogs, then handle what it declines in their own switch. Close, maximise and restore are not
 * carried out when they arrive: they are posted as synthetic clicks, and private messages later
 * perform the real command. Dialog commands and filter calls depend on the state stored for the
 * level in gDialogLevels, so a level must be in place before its window is created. Window records
 * are locked through Data, copied from and unlocked before calls that may send further messages.
 */
#include "toolbox/winprocs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/checkedcasts.h"
#include "platform/win32/memory.h"
#include "platform/win32/rect.h"
#include "platform/win32/resources.h"
#include "platform/win32/strings.h"
#include "platform/win32/system.h"
#include "platform/win32/userext.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/menus.h"
#include "toolbox/minimised.h"
#include "toolbox/pictures.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/windows.h"

// While this is not zero, a document window answers WM_PAINT by validating itself without drawing
// or telling the application. A minimised window still paints its icon, because that test comes
// first.
std::int32_t gPaintSuppressed = 0;

namespace {

using namespace win32;

// The state the document windows and the dialogs each keep for themselves.
struct FrameState {
  // Meaningful only while haveFrameClick is true. GetSyntheticClickPoint reuses it so that a
  // posted click lands where the user really pressed.
  POINT lastFrameClick{0, 0};  // screen coordinates of the last frame-area button-down
  bool haveFrameClick = false;
  // Compared with the window at hand both when a size command comes and when limits are asked for,
  // so the limits of one window are not applied to another that shares this state.
  HWND sizingWindow = nullptr;  // armed by GrowWindow
  // Permission for a single size command. The command uses it up, and outside a grow request the
  // arrival of a different message withdraws it.
  bool sizingArmed = false;
  bool inGrowRequest = false;  // inside the default processing of message 2063
  // Set when an accepted size command starts and cleared by the zoom command, not by the end of
  // the sizing. Until then SizeLimits goes on answering with the same limits for that window.
  bool limitsInForce = false;
  Rect limits{0, 0, 0, 0};
  ControlActionProcPtr scrollAction = nullptr;
  // Tells a null action procedure that was handed over from none at all: after a null one the
  // thumb still follows the mouse, and a modal dialog does not treat the bar as one of its
  // template.
  bool scrollActionGiven = false;  // message 2054 arrived
  // Kept after the scroll ends, since the end notification itself names no part and this value is
  // what kMsgScrollEnded reports.
  std::int16_t lastScrollPart = 0;
};

FrameState gDocuments;
FrameState gDialogs;
bool gCursorOverEdit = false;

void Beep() { win32::Beep(static_cast<DWORD>(gBeepFrequency), ClampToInteger<DWORD>(2 * gBeepLength)); }

// Answers the locked record, or null with nothing left locked, so a caller unlocks the handle
// exactly when the result is not null. The handle is written in both cases.
WindowData* Data(HWND window, HGLOBAL* h) {
  *h = reinterpret_cast<HGLOBAL>(GetWindowLongA(window, GWL_USERDATA));
  // The size is tested before a field is read: controls, fields and lists keep smaller blocks in
  // the same slot, and reading them as WindowData would run past their end.
  if (!*h || GlobalSize(*h) < sizeof(WindowData)) return nullptr;
  auto* d = static_cast<WindowData*>(GlobalLock(*h));
  if (d && d->kind >= kFirstChildKind) {
    GlobalUnlock(*h);
    return nullptr;
  }
  return d;
}

// A port's clip rectangle follows its client area, so that an update of a resized window
// reaches all of it.
void FollowClientSize(HWND window, LPARAM size) {
  HGLOBAL h;
  WindowData* d = Data(window, &h);
  if (!d) return;
  d->clipRect = Rect{0, 0, static_cast<SHORT>(LOWORD(size)), static_cast<SHORT>(HIWORD(size))};
  // The record's rectangle is brought up to date even for a window without a device context.
  // SelectClipRgn copies the region, which is why it can be deleted straight after.
  if (d->dc) {
    HRGN clip = CreateRectRgnIndirect(&d->clipRect);
    SelectClipRgn(d->dc, clip);
    DeleteObject(clip);
  }
  GlobalUnlock(h);
}

// Recomputes global (0, 0): the frame's top-left inside its border, below its caption,
// so that the menu bar lies inside global space.
void UpdateGlobalOrigin(HWND frame) {
  RECT r;
  // An icon has no useful client area, so its outer rectangle stands in, moved up by the menu
  // height to keep the same relation to the menu bar.
  if (IsIconic(frame)) {
    GetWindowRect(frame, &r);
    OffsetRect(&r, 0, -GetSystemMetrics(SM_CYMENU));
  } else {
    GetClientRect(frame, &r);
    POINT p{0, 0};
    ClientToScreen(frame, &p);
    OffsetRect(&r, p.x, p.y);
    // The client area begins below the menu bar, so its height is taken off the top. With the
    // client at screen (104, 150) and a menu 20 high, global (0, 0) becomes screen (104, 130), the
    // bounds grow by 20, and the first client row is global 20.
    if (GetMenu(frame)) r.top -= GetSystemMetrics(SM_CYMENU);
  }
  gGlobalOrigin = POINT{r.left, r.top};
  qd.screenBits.bounds = Rect{0, 0, r.right - r.left, r.bottom - r.top};
  if (gScreenPort) {
    HDC dc = GetWindowDataDC(gScreenPort);
    if (dc) {
      // Shifts the screen port's logical origin so that logical (0, 0) falls on the device point
      // gGlobalOrigin. This must be redone whenever the frame moves or resizes, or drawing in the
      // port would stay at the old place. The clip is then opened to the whole 16-bit range.
      SetWindowOrgEx(dc, -gGlobalOrigin.x, -gGlobalOrigin.y, nullptr);
      HRGN clip = CreateRectRgn(-32767, -32767, 32767, 32767);
      SelectClipRgn(dc, clip);
      DeleteObject(clip);
    }
  }
}

// A frame without a record, or with a record whose cursor is null, gives the standard arrow, so
// callers can set the result without testing it.
HCURSOR FrameCursor() {
  HCURSOR cursor = nullptr;
  if (gFrameWindow) {
    HGLOBAL h;
    WindowData* d = Data(gFrameWindow, &h);
    if (d) {
      cursor = d->cursor;
      GlobalUnlock(h);
    }
  }
  return cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW);
}

// Tries the icon named by the application, then, for reference constants below
// gReferenceThreshold, the numbered one, and finally icon 1 of the program. A number that is not
// positive, or whose icon does not load, falls through to the last choice. Windows without a
// record skip both callbacks.
HICON WindowIcon(HWND window) {
  const char* name = nullptr;
  std::int32_t refCon = GetWRefCon(window);
  if (GetIconNameCallback() && refCon != kNoRefCon) name = GetIconNameCallback()(refCon);
  HINSTANCE module = GetModuleHandleA(nullptr);
  // A document window without a named icon shows the one the application numbers for it.
  const MinimisedIconCallback iconCallback = GetMinimisedIconCallback();
  if (!name && iconCallback && refCon != kNoRefCon && refCon < gReferenceThreshold) {
    const std::int16_t number = iconCallback(window);
    if (number > 0)
      if (HICON icon = LoadIconA(module, MAKEINTRESOURCEA(number))) return icon;
  }
  return LoadIconA(module, name ? name : MAKEINTRESOURCEA(1));
}

// Files dropped on the frame: one record per file, posted with their count.
void TakeDroppedFiles(HWND frame, HDROP drop) {
  // The index 0xFFFFFFFF asks for the number of files instead of a name. The drop is all or
  // nothing: one path that cannot be split or registered discards the whole block, so a receiver
  // is not given half-filled records.
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  HGLOBAL block = count ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, count * sizeof(DroppedFileRecord)) : nullptr;
  bool complete = block != nullptr;
  if (block) {
    auto* records = static_cast<DroppedFileRecord*>(GlobalLock(block));
    for (UINT i = 0; i < count && complete; ++i) {
      char path[MAX_PATH + 1] = {};
      DragQueryFileA(drop, i, path, sizeof path);
      const char* slash = std::strrchr(path, '\\');
      std::int16_t folder = 0;
      // The name must leave room for its terminator, hence the refusal at equal length; the strcpy
      // below relies on this test. For C:\docs\a.txt the folder is C:\docs and the name a.txt.
      if (!slash || slash == path || std::strlen(slash + 1) >= sizeof records[i].name) {
        complete = false;
        break;
      }
      std::string folderPath(path, static_cast<std::size_t>(slash - path));
      if (GetWorkingDirNumber(folderPath.c_str(), &folder) != noErr) {
        complete = false;
        break;
      }
      records[i].folder = folder;
      std::strcpy(records[i].name, slash + 1);
    }
    GlobalUnlock(block);
    if (!complete) {
      GlobalFree(block);
      block = nullptr;
    }
  }
  // Releases the drop handle on success and on failure alike. It has to come after the loop, which
  // still reads the paths from it.
  DragFinish(drop);
  if (!block) return;
  if (IsIconic(frame)) win32::ShowWindow(frame, SW_RESTORE);
  // The count travels with the block: a block's size is no record count.
  PostMessageA(frame, kMsgDroppedFiles, count, reinterpret_cast<LPARAM>(block));
}

void DiscardDroppedFiles(HDROP drop) {
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char path[MAX_PATH + 1];
    DragQueryFileA(drop, i, path, sizeof path);
  }
  DragFinish(drop);
}

// Owner-drawn pop-up items of the frame's menus.
void MeasurePopUpItem(HWND frame, MEASUREITEMSTRUCT* item) {
  // An item without an entry keeps the measurements it arrived with. Otherwise the text is
  // measured in the entry's own font and with its one tab stop, as DrawPopUpItem draws it; a text
  // 80 by 16 makes an item 95 wide and 16 high.
  auto* entry = reinterpret_cast<const PopUpDrawEntry*>(item->itemData);
  if (!entry) return;
  HDC dc = GetDC(frame);
  HGDIOBJ old = entry->font ? SelectObject(dc, entry->font) : nullptr;
  INT tab = entry->tabStop;
  DWORD extent = GetTabbedTextExtentA(dc, entry->text, static_cast<int>(std::strlen(entry->text)), 1, &tab);
  if (old) SelectObject(dc, old);
  ReleaseDC(frame, dc);
  item->itemWidth = LOWORD(extent) + 15;
  item->itemHeight = HIWORD(extent);
}

void DrawPopUpItem(DRAWITEMSTRUCT* item) {
  auto* entry = reinterpret_cast<const PopUpDrawEntry*>(item->itemData);
  if (!entry) return;
  HDC dc = item->hDC;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  bool grey = (item->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
  // Grey takes precedence over selection for the text, while the background still shows the
  // selection, so a disabled item under the mouse has grey text on the highlight colour.
  COLORREF text = grey ? GetSysColor(COLOR_GRAYTEXT)
                       : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU);
  COLORREF oldText = SetTextColor(dc, text);
  COLORREF oldBack = SetBkColor(dc, back);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &item->rcItem, brush);
  DeleteObject(brush);
  LONG checkWidth = LOWORD(GetMenuCheckMarkDimensions());
  LONG checkHeight = HIWORD(GetMenuCheckMarkDimensions());
  HGDIOBJ oldFont = entry->font ? SelectObject(dc, entry->font) : nullptr;
  INT tab = entry->tabStop;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  // The last argument makes the tab stop count from the start of the text, past the check mark
  // column, and not from the edge of the device context. Without it the second column would shift
  // against the measured width.
  TabbedTextOutA(dc, item->rcItem.left + checkWidth, item->rcItem.top, entry->text,
                 static_cast<int>(std::strlen(entry->text)), 1, &tab, item->rcItem.left + checkWidth);
  SetBkMode(dc, oldMode);
  if (oldFont) SelectObject(dc, oldFont);
  if (item->itemState & ODS_CHECKED) {
    HBITMAP mark = GetMarkBitmap(entry->mark);
    if (mark) {
      BITMAP info{};
      GetObjectA(mark, sizeof info, &info);
      HDC source = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(source, mark);
      // Centres the mark vertically: in an item 20 high a mark 13 high starts (20 - 13) / 2 = 3
      // pixels down.
      int top = item->rcItem.top + ((item->rcItem.bottom - item->rcItem.top) - checkHeight) / 2;
      // The AND operation leaves the background where the mark's pixels are white and paints black
      // where they are black, so the mark needs no mask.
      StretchBlt(dc, item->rcItem.left, top, checkWidth, checkHeight, source, 0, 0, info.bmWidth, info.bmHeight,
                 SRCAND);
      // The mark is deselected before its context goes, because a bitmap can be selected into only
      // one device context at a time and the next item may need the same one.
      SelectObject(source, old);
      DeleteDC(source);
    }
  }
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

// The returned brush fills the control's background and the background colour fills behind its
// text, so both must come from COLOR_WINDOW. The brush stays the layer's: it is replaced when the
// system colours change, and the caller must not delete it.
LRESULT ControlColors(WPARAM wParam) {
  auto dc = reinterpret_cast<HDC>(wParam);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return reinterpret_cast<LRESULT>(gWindowColorBrush);
}

// The frame size of a window's style: outer size minus content size.
SIZE StyleFrame(HWND window) {
  // An empty content rectangle is grown to its outer size, so what comes back is the frame alone.
  // With borders of 4 and a caption of 20 it becomes (-4, -24, 4, 4), which gives 8 by 28.
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Size limits while the system sizes, moves or maximises a window.
void SizeLimits(HWND window, MINMAXINFO* info, FrameState& state, bool clampToFrame) {
  HGLOBAL h;
  WindowData* d = Data(window, &h);
  if (!d) return;
  Rect zoom = d->zoomRect;
  GlobalUnlock(h);
  SIZE frame = StyleFrame(window);
  // A size command begun by GrowWindow uses its limits. They are content sizes while the platform
  // wants outer ones, so the frame is added: a minimum of 100 by 80 with a frame of 8 by 28 is
  // tracked as 108 by 108.
  if (state.limitsInForce && state.sizingWindow == window) {
    info->ptMinTrackSize = POINT{state.limits.left + frame.cx, state.limits.top + frame.cy};
    info->ptMaxTrackSize = POINT{state.limits.right + frame.cx, state.limits.bottom + frame.cy};
    info->ptMaxSize = info->ptMaxTrackSize;
    return;
  }
  if (!gFrameWindow) return;
  // Without a standard state the maximised size is the frame window's outer size less one caption
  // and one menu bar; the position is left as the platform proposed it.
  if (IsRectEmpty(&zoom)) {
    RECT outer;
    GetWindowRect(gFrameWindow, &outer);
    info->ptMaxSize = POINT{outer.right - outer.left,
                            outer.bottom - outer.top - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYMENU)};
    return;
  }
  RECT r = zoom;
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
  // The standard state is global, but a maximised child is placed in its parent's client
  // coordinates. The rectangle therefore goes from global to screen here and from screen to the
  // frame's client area below.
  OffsetRect(&r, gGlobalOrigin.x, gGlobalOrigin.y);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ScreenToClient(gFrameWindow, &corners[0]);
  ScreenToClient(gFrameWindow, &corners[1]);
  if (!clampToFrame) {
    info->ptMaxPosition = corners[0];
    info->ptMaxSize = POINT{corners[1].x - corners[0].x, corners[1].y - corners[0].y};
    return;
  }
  // The position is pulled inside first and the size is then cut to the room left. Corners (-10,
  // 30) and (700, 500) in a client area of 640 by 400 give position (0, 30), with the width cut
  // from 710 to 640 and the height from 470 to 370.
  POINT position{corners[0].x < 0 ? 0 : corners[0].x, corners[0].y < 0 ? 0 : corners[0].y};
  RECT client;
  GetClientRect(gFrameWindow, &client);
  LONG width = corners[1].x - corners[0].x;
  LONG height = corners[1].y - corners[0].y;
  if (width > client.right - position.x) width = client.right - position.x;
  if (height > client.bottom - position.y) height = client.bottom - position.y;
  info->ptMaxPosition = position;
  info->ptMaxSize = POINT{width, height};
}

// Scroll messages from scroll-bar controls become parts for the action procedure.
LRESULT ScrollMessage(HWND window, WPARAM wParam, LPARAM lParam, FrameState& state, bool toDialog) {
  auto bar = reinterpret_cast<HWND>(lParam);
  std::int16_t part = 0;
  switch (LOWORD(wParam)) {
    case SB_LINEUP:
      part = kPartLineUp;
      break;
    case SB_LINEDOWN:
      part = kPartLineDown;
      break;
    case SB_PAGEUP:
      part = kPartPageUp;
      break;
    case SB_PAGEDOWN:
      part = kPartPageDown;
      break;
    // Both thumb messages carry the position in the high word of wParam. It is read as a signed
    // 16-bit number, so a position of -5 stays negative instead of arriving as 65531.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      part = kPartThumb;
      break;
    // The end of scrolling is posted, so it is handled after this message returns: to the window
    // itself for a dialog, otherwise to the thread's queue. The action procedure is then
    // forgotten, and the next scroll has to bring its own through kMsgScrollAction.
    case SB_ENDSCROLL:
      if (toDialog)
        PostMessageA(window, kMsgScrollEnded, static_cast<WPARAM>(state.lastScrollPart), 0);
      else
        PostThreadMessageA(GetCurrentThreadId(), kMsgScrollEnded, static_cast<WPARAM>(state.lastScrollPart), 0);
      state.scrollAction = nullptr;
      state.scrollActionGiven = false;
      return 0;
    default:
      return 0;
  }
  state.lastScrollPart = part;
  // The thumb goes where it is dragged whether or not an action procedure follows the
  // other parts: the caller reads the value when the drag ends.
  if (part == kPartThumb && (state.scrollAction || state.scrollActionGiven))
    SetScrollPos(bar, SB_CTL, static_cast<SHORT>(HIWORD(wParam)), TRUE);
  if (state.scrollAction) state.scrollAction(bar, part);
  return 0;
}

// The system commands and private messages document windows and modal dialogs share.
// Answers true when handled, with the result in *result.
bool SharedFrameRules(HWND window, UINT message, WPARAM wParam, LPARAM lParam, FrameState& state, bool dialog,
                      WNDPROC defaultProc, LRESULT* result) {
  // The request stays armed only while the grow request's own default processing runs
  // (the platform may first bring the window forward), until the size command comes.
  if (!state.inGrowRequest && (message != WM_SYSCOMMAND || (wParam & 0xFFF0) != SC_SIZE)) state.sizingArmed = false;
  switch (message) {
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      // Non-client messages give screen coordinates, which can be negative on a screen left of or
      // above the main one, so the halves are sign-extended. The point is stored before the
      // default processing, which may itself produce the system command that needs it.
      state.lastFrameClick = POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      state.haveFrameClick = true;
      *result = defaultProc(window, message, wParam, lParam);
      return true;
    case WM_HSCROLL:
    case WM_VSCROLL:
      *result = ScrollMessage(window, wParam, lParam, state, dialog);
      return true;
    case kMsgScrollAction:
      // The procedure may be null. scrollActionGiven records that the message came at all.
      state.scrollAction = reinterpret_cast<ControlActionProcPtr>(lParam);
      state.scrollActionGiven = true;
      *result = 0;
      return true;
    // Goes straight to the default procedure and not back through the window's own, so it does not
    // replace the remembered frame click.
    case kMsgFrameLeftDown:
      *result = defaultProc(window, WM_NCLBUTTONDOWN, wParam, lParam);
      return true;
    case kMsgFrameRightDown:
      *result = defaultProc(window, WM_NCRBUTTONDOWN, wParam, lParam);
      return true;
    case kMsgZoomCommand:
      // Drops the limits of an earlier sizing, so that SizeLimits answers from the standard state.
      // The command is handed to the default procedure directly; as an ordinary WM_SYSCOMMAND a
      // maximise would only be turned into another synthetic click.
      state.limitsInForce = false;
      *result = defaultProc(window, WM_SYSCOMMAND, wParam, lParam);
      return true;
    case kMsgSystemCommand:
      *result = defaultProc(window, WM_SYSCOMMAND, wParam, lParam);
      return true;
    case kMsgGrowRequest: {
      auto block = reinterpret_cast<HGLOBAL>(lParam);
      auto* request = block ? static_cast<GrowRequest*>(GlobalLock(block)) : nullptr;
      if (!request) {
        *result = 0;
        return true;
      }
      // The request is copied and unlocked first, because the default processing below can run a
      // whole sizing loop before it returns. The block is not freed here, so it remains the
      // sender's.
      GrowRequest copy = *request;
      GlobalUnlock(block);
      // Arms the window before the simulated press on its border. The default processing answers
      // that press with a size command, which the WM_SYSCOMMAND case lets through only for this
      // window.
      state.sizingWindow = window;
      state.sizingArmed = true;
      state.limits = copy.limits;
      // The platform's messages already follow the user's button swap.
      state.inGrowRequest = true;
      *result = defaultProc(window, WM_NCLBUTTONDOWN, static_cast<WPARAM>(copy.hitCode),
                            static_cast<LPARAM>(MAKELONG(static_cast<WORD>(copy.start.x), static_cast<WORD>(copy.start.y))));
      // Clears the request again for the case where no size command came; otherwise a later one
      // could pass without a request.
      state.inGrowRequest = false;
      state.sizingArmed = false;
      return true;
    }
    case WM_SYSCOMMAND: {
      // The system uses the low four bits of the command for itself. Sizing by a corner can arrive
      // as 0xF008, which must still compare equal to SC_SIZE, 0xF000.
      WPARAM command = wParam & 0xFFF0;
      if (command == SC_SIZE) {
        if (!state.sizingArmed || state.sizingWindow != window) {
          *result = 1;  // the system sizes a window only for GrowWindow
          return true;
        }
        // Permission is used up and the limits are put in force before the default processing,
        // since the platform asks for the size limits from inside it.
        state.sizingArmed = false;
        state.inGrowRequest = false;
        state.limitsInForce = true;
        *result = defaultProc(window, message, wParam, lParam);
        return true;
      }
      // The window does not change state here. The command is swallowed and posted as a synthetic
      // click, so the application can decide as it would for a real click; the change itself comes
      // back through kMsgZoomCommand.
      if (command == SC_MAXIMIZE || command == SC_RESTORE) {
        PostMessageA(window, kMsgSyntheticClick, command == SC_MAXIMIZE ? 9 : 8,
                     GetSyntheticClickPoint(window, dialog));
        *result = 0;
        return true;
      }
      if (command == SC_CLOSE) {
        PostMessageA(window, kMsgSyntheticClick, kHitSyntheticClose, GetSyntheticClickPoint(window, dialog));
        *result = 0;
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// Called each time the system menu is about to open, because the platform sets the state of these
// entries anew. Sizing and moving by menu are greyed, and Close is rewritten without a grey flag
// and so stays available.
void GreySystemMenu(HWND window, bool minimise) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return;
  if (minimise) EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
  EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
  EnableMenuItem(menu, SC_MOVE, MF_BYCOMMAND | MF_GRAYED);
  ModifyMenuA(menu, SC_CLOSE, MF_BYCOMMAND | MF_STRING, SC_CLOSE, "&Close");
}

// Palette messages of document windows and dialogs.
LRESULT RealizeOwnPalette(HWND window, bool erase) {
  HGLOBAL h;
  WindowData* d = Data(window, &h);
  if (!d) return 0;
  HPALETTE palette = d->palette;
  HDC dc = d->dc;
  GlobalUnlock(h);
  if (!palette || !dc) return 0;
  // The palette is realised as a foreground palette and the former one is then selected back, so
  // the port's context is left as it was found. The window is invalidated whole and painted at
  // once even when no entry changed; the answer is the number of entries that did.
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  UINT changed = RealizePalette(dc);
  SelectPalette(dc, old, TRUE);
  RealizePalette(dc);
  InvalidateRect(window, nullptr, erase ? TRUE : FALSE);
  UpdateWindow(window);
  return static_cast<LRESULT>(changed);
}

// Callers skip this when the window itself caused the change, since answering its own message by
// realising again could set off further rounds.
void FollowPaletteChange(HWND window) {
  HGLOBAL h;
  WindowData* d = Data(window, &h);
  if (!d) return;
  HPALETTE palette = d->palette;
  HDC dc = d->dc;
  std::int32_t kind = d->kind;
  GlobalUnlock(h);
  if (!dc) return;
  // The palette is realised in the background, taking only what the front window leaves free.
  // UpdateColors then matches the pixels already on screen to the new system palette without a
  // repaint; offscreen worlds are left out.
  if (palette && IsNotFrontWindowPalette(palette)) {
    SelectPalette(dc, palette, TRUE);
    RealizePalette(dc);
  }
  if (kind != kKindOffscreen) UpdateColors(dc);
}

std::string WindowText(HWND window) {
  char text[256] = {};
  int n = GetWindowTextA(window, text, sizeof text);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The dialog an item window belongs to, and the level of that dialog.
HWND ItemDialog(HWND item) { return GetParent(item); }

// Whether a picture or user item reports its clicks (its title starts with 'e').
bool ReportsClicks(HWND item) {
  // The first character of the title is a flag and the rest names what is drawn: "e128" is picture
  // 128 reporting clicks, and "eIcon_5" is icon 5 doing the same.
  std::string text = WindowText(item);
  return !text.empty() && text[0] == 'e';
}

// A click on an enabled item reports the item to its dialog; picture items send at once, user
// items post so the dialog handles it after the click.
void ReportEnabledClick(HWND item, bool post) {
  if (!ReportsClicks(item)) return;
  HWND dialog = ItemDialog(item);
  auto id = static_cast<WPARAM>(GetDlgCtrlID(item));
  auto from = reinterpret_cast<LPARAM>(item);
  if (post)
    PostMessageA(dialog, WM_COMMAND, id, from);
  else
    SendMessageA(dialog, WM_COMMAND, id, from);
}

void DrawPictureResource(HWND window, HDC dc, int number) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(MapResourceId(static_cast<std::int16_t>(number))), "METAFILE");
  if (!found) return;
  auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  DWORD size = SizeofResource(nullptr, found);
  if (!data) return;
  RECT client;
  GetClientRect(window, &client);
  constexpr DWORD kFileHeader = 14;
  // Despite the resource type's name, the data may be a whole bitmap file, recognised by its first
  // two bytes. Anything else is taken as a metafile.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    if (size < kFileHeader + sizeof(BITMAPINFOHEADER)) return;
    DWORD pixelsAt;
    // The offset of the pixels stands at byte 10 of the file header and the information header at
    // byte 14. Neither need be aligned for its type, so both are copied out instead of being read
    // through a cast pointer.
    std::memcpy(&pixelsAt, data + 10, 4);
    BITMAPINFOHEADER header;
    std::memcpy(&header, data + kFileHeader, sizeof header);
    // The most negative height is refused because it has no positive counterpart in 32 bits. Other
    // negative heights mean rows stored from the top down, and their magnitude is used below.
    if (header.biSize < sizeof header || header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN)
      return;
    std::int32_t colors = BitmapInfoColorCount(&header);
    std::uint64_t tableEnd = kFileHeader + static_cast<std::uint64_t>(header.biSize) + 4ull * colors;
    std::uint64_t height = header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
    // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 units, so
    // 16 bytes. The 64-bit arithmetic keeps large widths and heights from wrapping.
    std::uint64_t rowBytes = ((static_cast<std::uint64_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    // The order matters: pixelsAt is known not to exceed size before it is subtracted from it,
    // otherwise the unsigned difference would wrap to a huge number and let the last comparison
    // pass.
    if (tableEnd > size || pixelsAt < tableEnd || pixelsAt > size || rowBytes * height > size - pixelsAt) return;
    std::string info(static_cast<std::size_t>(tableEnd - kFileHeader) + 4, '\0');
    std::memcpy(info.data(), data + kFileHeader, static_cast<std::size_t>(tableEnd - kFileHeader));
    std::uint32_t aligned[(sizeof(BITMAPINFOHEADER) + 4 * 256) / 4 + 1] = {};
    std::memcpy(aligned, info.data(), std::min<std::size_t>(sizeof aligned, info.size()));
    auto* bmi = reinterpret_cast<const BITMAPINFO*>(aligned);
    HPALETTE palette = nullptr;
    HPALETTE previous = nullptr;
    // Only 8-bit images with a colour table bring a palette of their own. It has to be selected
    // out of the context again before it is deleted, which is why the previous one is kept.
    if (header.biBitCount == 8 && colors > 0) {
      std::string buffer(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<std::size_t>(colors), '\0');
      auto* log = reinterpret_cast<LOGPALETTE*>(buffer.data());
      log->palVersion = 0x300;
      log->palNumEntries = static_cast<WORD>(colors);
      for (std::int32_t i = 0; i < colors; ++i) {
        const RGBQUAD& q = bmi->bmiColors[i];
        log->palPalEntry[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
      }
      palette = CreatePalette(log);
      if (palette) {
        previous = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
      }
    }
    StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, header.biWidth, static_cast<int>(height),
                  data + pixelsAt, bmi, DIB_RGB_COLORS, SRCCOPY);
    if (previous) SelectPalette(dc, previous, FALSE);
    if (palette) DeleteObject(palette);
    return;
  }
  HMETAFILE metafile = SetMetaFileBitsEx(size, data);
  if (!metafile) return;
  // Metafile records can change many settings of the context, so it is saved whole and restored
  // after playing. The anisotropic mode is set first because viewport extents have no effect in
  // fixed mapping modes; with them the picture stretches to the item's client area.
  int saved = SaveDC(dc);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, client.right, client.bottom, nullptr);
  // Record by record through the picture filter, as DrawPicture plays them.
  gLastMetaRecord = 0;
  EnumMetaFile(dc, metafile, PlayPictureRecord, 0);
  RestoreDC(dc, saved);
  DeleteMetaFile(metafile);
}

}  // namespace

// HWND_TOP means no restriction: there is no frame, the window is not a document of kind 8, or no
// palette exists. Otherwise the answer is the window to insert after.
HWND TopBelowPalettes(HWND window) {
  if (!gFrameWindow || GetWRefCon(window) >= gReferenceThreshold || GetWindowKind(window) != 8) return HWND_TOP;
  // Palettes stay in front of document windows: the highest a document may stand is right
  // below the lowest palette, whatever else (a dialog, a progress window) is in front.
  HWND below = HWND_TOP;
  // Siblings are walked from front to back and the last palette met wins. With the order palette
  // A, document, palette B the answer is B, so the window lands behind both.
  for (HWND w = GetWindow(gFrameWindow, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w != window && GetWRefCon(w) >= gReferenceThreshold) below = w;
  return below;
}

namespace {

// Whether a document placed after `after` would stand in front of a palette.
bool InFrontOfPalettes(HWND window, HWND after) {
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) return TopBelowPalettes(window) != HWND_TOP;
  if (after == HWND_BOTTOM || !after) return false;
  // Looks for a palette further down than the insertion point, which the window would then cover.
  // With the order palette A, document, palette B, inserting after the document answers true and
  // inserting after B answers false.
  bool passed = false;  // `after` seen going down from the top
  for (HWND w = GetWindow(gFrameWindow, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == after) passed = true;
    else if (passed && w != window && GetWRefCon(w) >= gReferenceThreshold) return true;
  }
  return false;
}

}  // namespace

LPARAM GetSyntheticClickPoint(HWND window, bool dialog) {
  const FrameState& state = dialog ? gDialogs : gDocuments;
  POINT p{0, 0};
  // The remembered click counts only if that screen point still shows this window; it may be old
  // or belong to another window sharing the state. Otherwise the middle of the window is used.
  if (state.haveFrameClick && WindowFromPoint(state.lastFrameClick) == window) {
    p = state.lastFrameClick;
  } else {
    RECT r;
    GetWindowRect(window, &r);
    p = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (gFrameWindow) {
      RECT client;
      GetClientRect(gFrameWindow, &client);
      POINT origin{0, 0};
      ClientToScreen(gFrameWindow, &origin);
      OffsetRect(&client, origin.x, origin.y);
      // Keeps the point within the visible client area of the frame, as the middle of a window
      // partly dragged out may lie beyond it. With the right edge at 800, a middle of 900 becomes
      // 798.
      if (p.x < client.left + 1) p.x = client.left + 1;
      if (p.x > client.right - 2) p.x = client.right - 2;
      if (p.y < client.top + 1) p.y = client.top + 1;
      if (p.y > client.bottom - 2) p.y = client.bottom - 2;
    }
  }
  // Each coordinate is packed into 16 bits, so a reader has to sign-extend the halves to get
  // negative screen positions back.
  return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

// ---------------------------------------------------------------------------------------------
// The frame window

LRESULT FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The slot is cleared before a record is attached, so lookups made in the meantime find no
      // record.
      SetWindowLongA(window, GWL_USERDATA, 0);
      DragAcceptFiles(window, TRUE);
      return 0;
    case WM_DESTROY:
      DisposeWindowData(window);
      DragAcceptFiles(window, FALSE);
      return 0;
    case WM_MOVE:
    case WM_SIZE:
      UpdateGlobalOrigin(window);
      break;
    case WM_PAINT: {
      if (IsIconic(window)) break;
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(window, &ps);
      if (!ps.fErase) FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BACKGROUND));
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CLOSE:
      // The close request takes the application's Quit road, which may refuse it.
      PostMessageA(window, kMsgQuit, 0, 0);
      return 0;
    case WM_QUERYENDSESSION:
      if (IsIconic(window)) FlashWindow(window, TRUE);
      // The callback's answer goes straight back to the system: zero refuses the end of the
      // session. Without a callback the session is refused with a message.
      if (GetQuitCallback()) return GetQuitCallback()();
      MessageBoxA(window, "kelv\xB7Q Must First Be Quit", "kelv\xB7Q", MB_OK | MB_ICONHAND);
      return 0;
    case WM_SYSCOLORCHANGE:
      // ControlColors hands this brush out, so it must be rebuilt with the new colour or controls
      // would keep the old background. Dialogs do the same when the message reaches them.
      if (gWindowColorBrush) DeleteObject(gWindowColorBrush);
      gWindowColorBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
      InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_ACTIVATEAPP:
      AppActivatedPaletteHook(wParam ? 1 : 0);
      // Activation of a still minimised frame posts no resume event; the one for that case is
      // posted when the restore command arrives below. Deactivation is reported whether the frame
      // is minimised or not.
      if (!(wParam && IsIconic(window))) PostResume(wParam ? 1 : 0);
      break;
    case WM_SETCURSOR:
      if (LOWORD(lParam) != HTCLIENT) break;
      win32::SetCursor(FrameCursor());
      return 1;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (!item || item->CtlType != ODT_MENU) break;
      MeasurePopUpItem(window, item);
      return 1;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!item || item->CtlType != ODT_MENU) break;
      DrawPopUpItem(item);
      return 1;
    }
    case WM_NCACTIVATE:
      // The default procedure is told the frame is active whatever the message says, so the
      // caption keeps its active look while a dialog has the activation. Answering 1 lets the
      // change itself go on.
      DefWindowProcA(window, message, TRUE, lParam);
      return 1;
    case WM_NCLBUTTONDOWN: {
      // Only a press on the menu bar is of interest. State 1 lets it through to the platform,
      // state 0 beeps and blocks it, and other states block it silently; both blocked cases post
      // kMsgMenuBarBlocked.
      if (wParam != static_cast<WPARAM>(HTMENU) || GetMenuBarState() == 1) break;
      if (GetMenuBarState() == 0) Beep();
      PostMessageA(window, kMsgMenuBarBlocked, 0, 0);
      return 0;
    }
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        PostMessageA(window, kMsgQuit, 0, 0);
        return 0;
      }
      if ((wParam & 0xFFF0) == SC_RESTORE) PostResume(1);
      break;
    case WM_TIMER:
      KillTimer(window, 1);
      return 0;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return ControlColors(wParam);
    case WM_EXITMENULOOP:
      RedrawFrameWindow();
      return 0;
    case WM_DROPFILES:
      TakeDroppedFiles(window, reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_COMMAND:
    case kMsgButtonClick:
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Document windows

LRESULT GenericWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The default procedure is passed in because the same rules also serve dialogs, which have
  // another one. When the rules answer true the message is finished and must not be processed
  // again below.
  if (SharedFrameRules(window, message, wParam, lParam, gDocuments, false, DefWindowProcA, &result)) return result;
  switch (message) {
    case WM_CREATE:
      SetWindowLongA(window, GWL_USERDATA, 0);
      DragAcceptFiles(window, TRUE);
      return 0;
    case WM_DESTROY:
      DisposeWindowData(window);
      DragAcceptFiles(window, FALSE);
      return 0;
    case WM_DROPFILES:
      // Only the frame window opens dropped files.
      DiscardDroppedFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_SIZE:
      FollowClientSize(window, lParam);
      break;
    case WM_PAINT: {
      if (IsIconic(window)) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        SendMessageA(window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        HICON icon = WindowIcon(window);
        if (icon) DrawIcon(dc, 0, 0, icon);
        EndPaint(window, &ps);
        return 0;
      }
      // The empty BeginPaint and EndPaint pair validates the window; returning without it would
      // make the platform ask for the same paint again and again.
      if (gPaintSuppressed) {
        PAINTSTRUCT ps{};
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
      }
      // Nothing is validated on this road or on the posted one: the invalid area has to survive
      // until the application begins its update. As long as it stays invalid, the platform goes on
      // asking for the paint.
      if (GetUpdateCallback()) {
        GetUpdateCallback()(window);
        return 0;
      }
      if (gFrameWindow) PostMessageA(gFrameWindow, kMsgUpdateWindow, reinterpret_cast<WPARAM>(window), 0);
      return 0;
    }
    case WM_ERASEBKGND: {
      if (IsIconic(window)) return 1;
      HGLOBAL h;
      WindowData* d = Data(window, &h);
      if (!d) break;
      Rect clipRect = d->clipRect;
      GlobalUnlock(h);
      auto dc = reinterpret_cast<HDC>(wParam);
      RECT client;
      GetClientRect(window, &client);
      // The background is erased over the whole client area, whatever clip the context carries.
      // The port's own clip rectangle is then selected back for drawing that follows in the same
      // context.
      HRGN clip = CreateRectRgnIndirect(&client);
      SelectClipRgn(dc, clip);
      LRESULT erased = DefWindowProcA(window, message, wParam, lParam);
      SetRectRgn(clip, clipRect.left, clipRect.top, clipRect.right, clipRect.bottom);
      SelectClipRgn(dc, clip);
      DeleteObject(clip);
      return erased;
    }
    case WM_SETCURSOR: {
      auto over = reinterpret_cast<HWND>(wParam);
      if (LOWORD(lParam) != HTCLIENT) break;
      if (over == window) {
        if (GetParent(window) != gFrameWindow) return 1;
        win32::SetCursor(FrameCursor());
        return 1;
      }
      // A child with a class cursor is left to the default processing. For one without, answering
      // 1 ends the matter and the cursor stays as it is.
      if (over && GetClassLongA(over, GCL_HCURSOR)) break;
      return 1;
    }
    case WM_GETMINMAXINFO:
      SizeLimits(window, reinterpret_cast<MINMAXINFO*>(lParam), gDocuments, true);
      return 0;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<LRESULT>(WindowIcon(window));
    case WM_WINDOWPOSCHANGING: {
      // However a document window is restacked, it stays behind the floating palettes.
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!pos || (pos->flags & SWP_NOZORDER) || !gFrameWindow) break;
      // The insertion point is changed in place before the platform applies it, which catches
      // restacking by any road, including a click that activates the window.
      if (InFrontOfPalettes(window, pos->hwndInsertAfter)) pos->hwndInsertAfter = TopBelowPalettes(window);
      break;
    }
    case WM_NCHITTEST: {
      LRESULT hit = DefWindowProcA(window, message, wParam, lParam);
      // Points the platform assigns to no part of the window count as content, so clicks there
      // still arrive as client clicks.
      return hit == HTNOWHERE ? HTCLIENT : hit;
    }
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MOVE) {
        // The default processing runs the entire drag before it returns, so the message posted
        // afterwards tells of a finished move.
        LRESULT moved = DefWindowProcA(window, message, wParam, lParam);
        PostMessageA(window, kMsgWindowMoved, 0, 0);
        return moved;
      }
      break;
    case WM_COMMAND:
      return 0;
    case WM_INITMENUPOPUP:
      if (HIWORD(lParam)) GreySystemMenu(window, false);
      break;
    case WM_QUERYNEWPALETTE:
      return RealizeOwnPalette(window, true);
    case WM_PALETTECHANGED:
      if (reinterpret_cast<HWND>(wParam) != window) FollowPaletteChange(window);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Dialog items

// The item's icon or picture; one that finds no memory is left undrawn this time rather than
// unwinding through the dialog's modal loop, which would leave the dialog half gone.
void PaintPictureItem(HWND window, HDC dc) {
  std::string text = WindowText(window);
  std::string what = text.empty() ? std::string() : text.substr(1);
  HWND dialog = ItemDialog(window);
  if (what.compare(0, 5, "Icon_") == 0) {
    int number = std::atoi(what.c_str() + 5);
    std::int16_t level = GetDialogLevel(dialog);
    // Numbers 0 to 2 stand for the platform's hand, asterisk and exclamation icons. They are drawn
    // only in a dialog that has a level and is not run by MessageBoxDialogProc; other numbers are
    // looked up as icon resources.
    if (number >= 0 && number <= 2) {
      bool ownIcon = level >= 0 && gDialogLevels[level].dialogProc == MessageBoxDialogProc;
      if (level >= 0 && !ownIcon) {
        LPCSTR names[] = {IDI_HAND, IDI_ASTERISK, IDI_EXCLAMATION};
        HICON icon = LoadIconA(nullptr, names[number]);
        if (icon) DrawIcon(dc, 0, 0, icon);
      }
    } else if (IconHandle icon = GetIcon(static_cast<std::int16_t>(number))) {
      RECT r;
      GetWindowRect(window, &r);
      POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
      ScreenToClient(dialog, &corners[0]);
      ScreenToClient(dialog, &corners[1]);
      Rect item{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
      // An item larger than 32 in either direction shows the icon at 32 by 32 in its middle
      // instead of stretched. An item from (100, 20) to (180, 60) has its middle at (140, 40) and
      // plots from (124, 24) to (156, 56).
      if (item.right - item.left > 32 || item.bottom - item.top > 32) {
        int cx = (item.left + item.right) / 2;
        int cy = (item.top + item.bottom) / 2;
        item = Rect{cx - 16, cy - 16, cx + 16, cy + 16};
      }
      PlotIcon(&item, icon);
    }
  } else if (!what.empty()) {
    DrawPictureResource(window, dc, std::atoi(what.c_str()));
  }
}

LRESULT PictureItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(window, &ps);
      try {
        PaintPictureItem(window, dc);
      } catch (const std::bad_alloc&) {
      }
      // Reached after a caught memory failure too, so the paint is completed and the item does not
      // ask for it again at once.
      EndPaint(window, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      ReportEnabledClick(window, false);
      break;
    case WM_NCHITTEST:
      // A picture that only draws lets clicks through to the items and the dialog beneath.
      if (!ReportsClicks(window)) return HTTRANSPARENT;
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT UserItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      // Validated by hand, since the item draws through its dialog's port and not through a paint
      // context of its own. Doing it first also ends the paint when there is no procedure or port.
      ValidateRect(window, nullptr);
      HWND dialog = ItemDialog(window);
      // In a user item the user-data slot holds the drawing procedure, not the handle of a window
      // record.
      auto proc = reinterpret_cast<UserItemProcPtr>(GetWindowLongA(window, GWL_USERDATA));
      HDC dc = GetWindowDataDC(dialog);
      if (!proc || !dc) return 0;
      // The dialog's port is made current only for the call, and the previous port and mapping
      // mode are put back, because the paint can interrupt drawing into another port.
      HDC saved = gCurrentPortDC;
      gCurrentPortDC = dc;
      int mode = GetMapMode(dc);
      SetMapMode(dc, MM_ANISOTROPIC);
      proc(dialog, static_cast<std::int16_t>(GetDlgCtrlID(window)));
      SetMapMode(dc, mode);
      gCurrentPortDC = saved;
      return 0;
    }
    case WM_LBUTTONDOWN:
      ReportEnabledClick(window, true);
      break;
    case WM_NCHITTEST:
      // A user item that only draws (a frame round other items, a preview) lets clicks
      // through to the items and the dialog beneath; the dialog's filter still sees them.
      if (!ReportsClicks(window)) return HTTRANSPARENT;
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT PortWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      DisposeWindowData(window);
      return 0;
    case WM_PAINT:
      // These windows take no part in updates: the area is validated and nothing is drawn or
      // reported.
      ValidateRect(window, nullptr);
      return 0;
    case WM_SETCURSOR:
      return 1;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------
// Dialogs

namespace {

// Runs the platform's default processing of a command with the level in its default
// processing state meanwhile.
LRESULT DefaultWithState(HWND window, std::int16_t level, UINT message, WPARAM wParam, LPARAM lParam) {
  // While the level is in this state DialogCommand ignores further commands, so a notification
  // raised by the dialog's own processing does not re-enter it. The former state returns only if
  // nobody changed it meanwhile; a dialog that began ending keeps its ending state.
  std::int32_t before = gDialogLevels[level].state;
  gDialogLevels[level].state = kDialogDefaultProcessing;
  LRESULT r = DefaultDialogProcessing(window, message, wParam, lParam);
  if (gDialogLevels[level].state == kDialogDefaultProcessing) gDialogLevels[level].state = before;
  return r;
}

bool IsItemOfClass(HWND item, const char* cls) {
  char name[32] = {};
  GetClassNameA(item, name, sizeof name);
  return lstrcmpiA(name, cls) == 0;
}

bool IsEditItem(HWND item) { return IsItemOfClass(item, "Edit"); }

// A row chosen or double-clicked in a list box.
bool IsListChoice(HWND item, WORD notification) {
  // Notification codes are numbered separately by each control class, so the same value from
  // another kind of control means something else. The class is therefore checked as well.
  return (notification == LBN_SELCHANGE || notification == LBN_DBLCLK) && IsItemOfClass(item, "ListBox");
}

void RemoveSelection(HWND edit) { SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0); }

// The commands of a running top dialog (run state 2).
LRESULT DialogCommand(HWND window, WPARAM wParam, LPARAM lParam, bool alert) {
  std::int16_t level = GetDialogLevel(window);
  if (level < 0) {
    DestroyWindow(window);
    return 0;
  }
  // Only the top dialog, and only while running, takes commands. Those raised during
  // initialisation, default processing or ending are dropped here.
  if (level != gDialogDepth || gDialogLevels[level].state != kDialogRunning) return 0;
  WORD notification = HIWORD(wParam);
  auto control = reinterpret_cast<HWND>(lParam);
  bool edit = control && IsEditItem(control);
  if (edit && notification == EN_SETFOCUS) {
    LRESULT r = DefaultWithState(window, level, WM_COMMAND, wParam, lParam);
    // Posted after the dialog's own processing, so the focus change is complete when the event
    // loop sees it. Alerts do not report it.
    if (!alert) PostThreadMessageA(GetCurrentThreadId(), kMsgEditFocus, wParam, lParam);
    return r;
  }
  if (edit && notification == EN_KILLFOCUS) {
    // The dialog checks the field it leaves; it may select the text again to show a fault.
    // Not when the focus goes to Cancel: Cancel puts back whatever the field holds, and a
    // refusal now would take the click away from it.
    RemoveSelection(control);
    HWND cancelItem = GetDlgItem(window, cancel);
    if (cancelItem && GetFocus() == cancelItem) return 0;
    return DefaultWithState(window, level, WM_COMMAND, wParam, lParam);
  }
  // A zero notification is a button click, or a command posted with just an item number, as
  // CallDialogFilter does. Other control notifications go no further, apart from choices in a list
  // box.
  if (notification == 0 || (control && IsListChoice(control, notification)))
    return DefaultWithState(window, level, WM_COMMAND, wParam, lParam);
  return 0;
}

void InitialiseDialog(HWND window, WPARAM wParam, LPARAM lParam, bool alert) {
  std::int16_t level = GetDialogLevel(window);
  if (level < 0) {
    DestroyWindow(window);
    return;
  }
  // The order matters: commands caused by setting up the items are ignored in this state, and the
  // level becomes running only after the dialog's own initialisation has finished and the
  // placeholders are replaced.
  gDialogLevels[level].state = kDialogInitialising;
  ClearItemSlots(window);
  if (!alert) SubclassEditItems(window);
  DefaultDialogProcessing(window, WM_INITDIALOG, wParam, lParam);
  ReplacePlaceholders(window);
  if (alert) CenterOverFrame(window);
  gDialogLevels[level].state = kDialogRunning;
  if (alert) return;
  if (!GetFocus()) SetFocus(window);
  if (auto cursor = reinterpret_cast<HCURSOR>(GetClassLongA(window, GCL_HCURSOR))) win32::SetCursor(cursor);
}

bool AttachDialogRecord(HWND window, std::int32_t kind) {
  if (!AttachWindowData(window, 0, 1, kind)) return false;
  // Kind 1 windows occupy the level at gDialogDepth, so the depth must already have been raised
  // when the window is being created. Modeless dialogs come with another kind and get a record but
  // no level.
  if (gDialogDepth < 0 || kind != 1) return true;
  gDialogWindows[gDialogDepth] = window;
  InstallDialogHook();
  gDialogLevels[gDialogDepth].state = kDialogCreated;
  return true;
}

void DestroyDialog(HWND window) {
  ClearItemSlots(window);
  DisposeWindowData(window);
  gCursorOverEdit = false;
  std::int16_t level = GetDialogLevel(window);
  // Focus goes back to the dialog below only when the destroyed one was on top and not the lowest.
  if (level > 0 && level == gDialogDepth && gDialogWindows[level - 1]) FocusDefaultItem(gDialogWindows[level - 1]);
}

void ResetDialogBelow(HWND window, bool erase) {
  std::int16_t level = GetDialogLevel(window);
  if (level <= 0) return;
  HWND below = gDialogWindows[level - 1];
  // The stored handle may outlast its window, hence both tests. The clip is reset to the full
  // client area before the repaint, so that what the closed dialog covered can be redrawn
  // completely.
  if (!below || !IsWindow(below)) return;
  HDC dc = GetWindowDataDC(below);
  if (dc) {
    RECT client;
    GetClientRect(below, &client);
    HRGN clip = CreateRectRgnIndirect(&client);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
  }
  InvalidateRect(below, nullptr, erase ? TRUE : FALSE);
}

// A scroll bar of the dialog's own (an item of its template) that no TrackControl follows:
// its messages go to the dialog's procedure, and when that leaves them the bar follows the
// mouse by itself, a line, a tenth of its range or to the thumb's place at a time.
LRESULT TemplateScrollBarMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::int16_t level = GetDialogLevel(window);
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(window, DWLP_DLGPROC));
  INT_PTR handled = 0;
  if (proc && level >= 0 && level == gDialogDepth && gDialogLevels[level].state == kDialogRunning) {
    // The level is marked as busy during the call and returned to running only if the procedure
    // left the mark alone, so a dialog ended from inside it stays ended.
    gDialogLevels[level].state = kDialogDefaultProcessing;
    handled = proc(window, message, wParam, lParam);
    if (gDialogLevels[level].state == kDialogDefaultProcessing) gDialogLevels[level].state = kDialogRunning;
  }
  auto bar = reinterpret_cast<HWND>(lParam);
  if (handled || !IsWindow(bar)) return 0;
  int low = 0, high = 0;
  GetScrollRange(bar, SB_CTL, &low, &high);
  int position = GetScrollPos(bar, SB_CTL);
  // A range of 0 to 100 pages by 10. A range of 0 to 5 would give 0, so at least one step is taken
  // and a page click still moves the bar.
  const int page = std::max(1, (high - low) / 10);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: position -= 1; break;
    case SB_LINEDOWN: position += 1; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = static_cast<SHORT>(HIWORD(wParam)); break;
    case SB_TOP: position = low; break;
    case SB_BOTTOM: position = high; break;
    default: return 0;
  }
  // Steps and thumb positions are held within the range, so a line down at the maximum leaves the
  // bar where it is.
  SetScrollPos(bar, SB_CTL, std::clamp(position, low, high), TRUE);
  return 0;
}

}  // namespace

LRESULT ModalDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Takes only scroll messages from a bar that has no layer record, while no control is being
  // tracked and no action procedure was handed over. The others go on to the shared rules below.
  if ((message == WM_VSCROLL || message == WM_HSCROLL) && !gControlTracking && !gDialogs.scrollActionGiven &&
      lParam && GetWindowKind(reinterpret_cast<HWND>(lParam)) < 0)
    return TemplateScrollBarMessage(window, message, wParam, lParam);
  // System commands are held back here and passed to the shared rules in their own case, after
  // minimising has been refused.
  if (message != WM_SYSCOMMAND &&
      SharedFrameRules(window, message, wParam, lParam, gDialogs, true, DefaultDialogProcessing, &result))
    return result;
  switch (message) {
    case WM_NCCREATE:
      // A dialog without its record would run unseen by its level: it is not made, and
      // its runner tells the user.
      if (!AttachDialogRecord(window, 1)) {
        if (gDialogDepth >= 0) gDialogLevels[gDialogDepth].state = kDialogRecordRefused;
        return FALSE;
      }
      break;
    case WM_INITDIALOG:
      InitialiseDialog(window, wParam, lParam, false);
      return TRUE;
    case WM_COMMAND:
      return DialogCommand(window, wParam, lParam, false);
    case WM_SIZE:
      FollowClientSize(window, lParam);
      break;
    case kMsgEditChanged: {
      std::int16_t level = GetDialogLevel(window);
      // The same conditions as for ordinary commands: a change reported by a field of a covered or
      // busy dialog is dropped. Otherwise it reaches the dialog as a WM_COMMAND.
      if (level < 0 || level != gDialogDepth || gDialogLevels[level].state != kDialogRunning) return 0;
      return DefaultWithState(window, level, WM_COMMAND, wParam, lParam);
    }
    case WM_PAINT:
      if (CallDialogFilter(window, message, wParam, lParam)) return 0;
      break;
    case WM_SETCURSOR: {
      auto over = reinterpret_cast<HWND>(wParam);
      bool overEdit = over && over != window && IsEditItem(over);
      if (overEdit) {
        gCursorOverEdit = true;
      } else if (gCursorOverEdit) {
        gCursorOverEdit = false;
        win32::SetCursor(reinterpret_cast<HCURSOR>(GetClassLongA(window, GCL_HCURSOR)));
      }
      WORD hit = LOWORD(lParam);
      // Over the sizing borders the cursor is left alone, so no sizing arrows appear there.
      if (hit >= HTLEFT && hit <= HTBOTTOMLEFT) return 1;
      break;
    }
    case WM_GETMINMAXINFO:
      SizeLimits(window, reinterpret_cast<MINMAXINFO*>(lParam), gDialogs, false);
      return 0;
    case kMsgSyntheticClick:
      // The close box, the system menu's Close or Alt+F4 that the dialog's filter did not
      // take itself: the dialog is cancelled, as its Cancel button would.
      if (wParam == kHitSyntheticClose) return DefaultDialogProcessing(window, WM_CLOSE, 0, 0);
      break;
    case WM_SYSCOMMAND: {
      WPARAM command = wParam & 0xFFF0;
      if (command == SC_MINIMIZE) return 1;
      if (SharedFrameRules(window, message, wParam, lParam, gDialogs, true, DefaultDialogProcessing, &result))
        return result;
      break;
    }
    case WM_INITMENUPOPUP:
      if (HIWORD(lParam)) GreySystemMenu(window, true);
      break;
    case WM_CTLCOLORDLG:
      return ControlColors(wParam);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Labels, check boxes and radio buttons stand on the dialog's own background, unless
      // the dialog's procedure colours them with a brush of its own (one that only sets the
      // text's colour answers the platform's grey); a read-only field keeps the grey.
      auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(window, DWLP_DLGPROC));
      const INT_PTR own = proc ? proc(window, message, wParam, lParam) : 0;
      const auto grey = reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
      if (own && own != grey) return own;
      if (IsEditItem(reinterpret_cast<HWND>(lParam))) {
        if (own) return own;
        break;
      }
      if (!own) return ControlColors(wParam);
      // The dialog's procedure answered the platform's grey, so the text colour it set is kept and
      // only the background colour and brush are replaced.
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(gWindowColorBrush);
    }
    case WM_SYSCOLORCHANGE:
      if (gWindowColorBrush) DeleteObject(gWindowColorBrush);
      gWindowColorBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_QUERYNEWPALETTE:
      RealizeOwnPalette(window, false);
      return 0;
    case WM_PALETTECHANGED:
      if (reinterpret_cast<HWND>(wParam) != window) FollowPaletteChange(window);
      return 0;
    case WM_DESTROY: {
      // The dialog's procedure first: a dialog ended by another road than its end item
      // still has its items and port when it lets go of what it holds.
      LRESULT r = DefaultDialogProcessing(window, message, wParam, lParam);
      DestroyDialog(window);
      return r;
    }
    case WM_NCDESTROY: {
      LRESULT r = DefaultDialogProcessing(window, message, wParam, lParam);
      // Done once the window is being taken down for good, with the lower dialog's background
      // erased as well. An alert does the same without erasing.
      ResetDialogBelow(window, true);
      return r;
    }
    default:
      break;
  }
  return DefaultDialogProcessing(window, message, wParam, lParam);
}

// Alerts share the dialog steps for records, commands and painting but bypass SharedFrameRules, so
// size, zoom and close commands get the platform's default treatment.
LRESULT AlertWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      AttachDialogRecord(window, 1);
      break;
    case WM_INITDIALOG:
      InitialiseDialog(window, wParam, lParam, true);
      return TRUE;
    case WM_COMMAND:
      return DialogCommand(window, wParam, lParam, true);
    case WM_PAINT:
      if (CallDialogFilter(window, message, wParam, lParam)) return 0;
      break;
    case WM_DESTROY:
      DestroyDialog(window);
      break;
    case WM_NCDESTROY: {
      LRESULT r = DefaultDialogProcessing(window, message, wParam, lParam);
      ResetDialogBelow(window, false);
      return r;
    }
    default:
      break;
  }
  return DefaultDialogProcessing(window, message, wParam, lParam);
}

LRESULT ModelessDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Kind 5 keeps AttachDialogRecord from claiming a level, so this window does not disturb the
  // modal dialog that may be running.
  if (message == WM_NCCREATE) AttachDialogRecord(window, 5);
  if (message == WM_DESTROY) DisposeWindowData(window);
  return DefaultDialogProcessing(window, message, wParam, lParam);
}

std::int32_t CallDialogFilter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EventRecord event{};
  MSG msg{window, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), POINT{}};
  DWORD pos = GetMessagePos();
  msg.pt = POINT{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
  UINT primaryDown = WM_LBUTTONDOWN;
  UINT primaryUp = WM_LBUTTONUP;
  // Messages are translated to one of five event kinds; for others the answer is 0 and the caller
  // goes on with its normal processing.
  if (message == WM_PAINT || message == kMsgUpdateWindow) {
    event.what = updateEvt;
    event.message = reinterpret_cast<std::intptr_t>(window);
  } else if (message == WM_CHAR) {
    event.what = keyDown;
    event.message = static_cast<std::intptr_t>(wParam & 0xFF);
  } else if (message == WM_MOUSEMOVE) {
    event.what = nullEvent;
  } else if (message == primaryDown) {
    event.what = mouseDown;
  } else if (message == primaryUp) {
    event.what = mouseUp;
  } else {
    return 0;
  }
  std::int16_t level = -1;
  if (event.what == updateEvt) {
    // An update may belong to a dialog below the top one, so its level is looked up from the
    // window, and a dialog already ending is not asked. Keys and mouse events go to the top level
    // alone.
    if (QualifiesForDialogEvents(window)) level = FindFilterLevel(window);
    if (level >= 0 && gDialogLevels[level].state == kDialogEnding) level = -1;
  } else if (gDialogDepth >= 0 && gDialogLevels[gDialogDepth].filterProc) {
    level = gDialogDepth;
  }
  if (level < 0 || !gDialogLevels[level].filterProc) return 0;
  // Update and key events take the cursor position of the last message.
  if (event.what == mouseDown || event.what == mouseUp || event.what == nullEvent) {
    POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    // Mouse messages give client coordinates while events carry screen ones, so the point is
    // converted before the event fields are filled.
    ClientToScreen(window, &p);
    msg.pt = p;
  }
  FillEventFields(&event, msg);
  event.platformMessage = msg;
  std::int16_t item = -1;
  HWND dialog = gDialogWindows[level];
  // Taken before the filter runs, so that ValidateUnpaintedUpdate can tell whether the filter
  // began the update itself or merely claimed the event.
  const std::uint32_t begun = UpdatesBegun(window);
  std::int16_t handled = gDialogLevels[level].filterProc(dialog, &event, &item);
  if (handled && event.what == updateEvt) ValidateUnpaintedUpdate(window, begun);
  // An item named by the filter is posted as if clicked, so the dialog acts on it after this call
  // returns. The starting value -1 means none was chosen, and gClickAnswered holds the command
  // back.
  if (handled && item >= 0 && !gClickAnswered)
    PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, item)));
  return handled;
}
