/*
 * Builds the layer's windows and ports on platform windows, most of them children of one frame.
 * The state of a window lives in a memory block whose handle sits in the window's user data:
 * AttachWindowData fills it, Pinned locks it for a scope and DisposeWindowData takes it apart.
 * InitToolbox has to run first, because it registers the classes and makes the scratch regions and
 * the frame. Window positions are global coordinates, which gGlobalOrigin shifts to the screen.
 * Invalidation and outlines go through gCurrentPortDC, which BeginUpdate replaces with the paint's
 * context and EndUpdate puts back.
 */
#include "toolbox/windows.h"

#include <cstring>
#include <map>
#include <vector>

#include "platform/win32/memory.h"
#include "platform/win32/rect.h"
#include "platform/win32/resources.h"
#include "platform/win32/system.h"
#include "platform/win32/user.h"
#include "platform/win32/userext.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/fonts.h"
#include "toolbox/menus.h"
#include "toolbox/stdfile.h"
#include "toolbox/quickdraw.h"
#include "toolbox/textedit.h"
#include "toolbox/winprocs.h"

WindowPtr gFrameWindow = nullptr;
WindowPtr gScreenPort = nullptr;
// Screen position of the global point (0, 0): adding it turns global into screen coordinates,
// subtracting it goes back. With (0, 20) here, global (5, 5) is screen (5, 25).
win32::POINT gGlobalOrigin{0, 0};
win32::HBRUSH gWindowColorBrush = nullptr;
std::int32_t gBeepFrequency = 150;
double gBeepLength = 25.0;

namespace {

constexpr const char* kWindowDataProperty = "kelvQ_WindowData";

win32::ATOM gWindowDataAtom = 0;
// InitToolbox overwrites this text, and ShutdownToolbox needs the same text again to unregister
// the class.
char gFrameClass[256] = "kelvQ_FrameWindow";
UpdateCallback gUpdateCallback = nullptr;
QuitCallback gQuitCallback = nullptr;
IconNameCallback gIconNameCallback = nullptr;

// The scratch regions answered by the region routines, each overwritten by its next call.
win32::HRGN gGrayRgn = nullptr;
win32::HRGN gStructureRgn = nullptr;
win32::HRGN gContentRgn = nullptr;
win32::HRGN gUpdateRgnScratch = nullptr;
win32::HRGN gInvalRgnScratch = nullptr;

// The paints begun by BeginUpdate, ended by EndUpdate.
std::map<WindowPtr, win32::PAINTSTRUCT>& OpenPaints() {
  static std::map<WindowPtr, win32::PAINTSTRUCT> paints;
  return paints;
}

win32::HINSTANCE Instance() { return win32::GetModuleHandleA(nullptr); }

win32::HGLOBAL RecordOf(WindowPtr window) {
  // The user data holds a block handle and not an address, so a caller has to lock it before
  // reading. A destroyed window and one with no record both answer null.
  if (!window || !win32::IsWindow(window)) return nullptr;
  return reinterpret_cast<win32::HGLOBAL>(win32::GetWindowLongA(window, win32::GWL_USERDATA));
}

// The full record of one of the layer's own windows and ports (kind below 1029);
// controls, fields and lists keep smaller records of their own.
class Pinned {
 public:
  explicit Pinned(WindowPtr window) : handle_(RecordOf(window)) {
    // The size is tested before the lock, so that a short child record is not read as a full one.
    // The kind test then turns away a child record that happens to be large enough. Either way
    // data_ stays null, and users must test the object before using the arrow.
    if (!handle_ || win32::GlobalSize(handle_) < sizeof(WindowData)) return;
    data_ = static_cast<WindowData*>(win32::GlobalLock(handle_));
    if (data_ && data_->kind >= kFirstChildKind) {
      win32::GlobalUnlock(handle_);
      data_ = nullptr;
    }
  }
  ~Pinned() {
    if (data_) win32::GlobalUnlock(handle_);
  }
  // A copy would release the same lock a second time.
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;
  WindowData* operator->() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  win32::HGLOBAL handle_ = nullptr;
  WindowData* data_ = nullptr;
};

// The first two fields, which every record of the layer begins with.
bool ReadHead(WindowPtr window, std::int32_t* kind, std::int32_t* refCon) {
  win32::HGLOBAL h = RecordOf(window);
  // Asks for just the eight bytes it reads, so it also serves the controls, fields and lists that
  // Pinned turns away. On failure neither output is written.
  if (!h || win32::GlobalSize(h) < 2 * sizeof(std::int32_t)) return false;
  auto* head = static_cast<std::int32_t*>(win32::GlobalLock(h));
  if (!head) return false;
  if (kind) *kind = head[0];
  if (refCon) *refCon = head[1];
  win32::GlobalUnlock(h);
  return true;
}

void FreeBlock(win32::HGLOBAL h) {
  // Locks still held are dropped first, so a block can be freed while its owner has it pinned;
  // pointers into it are dead afterwards.
  if (!h) return;
  while (win32::GlobalFlags(h) & win32::GMEM_LOCKCOUNT) win32::GlobalUnlock(h);
  win32::GlobalFree(h);
}

bool IsDialogPort(WindowPtr window) {
  Pinned d(window);
  return d && (d->flags & kWindowDataDialog);
}

// The style of a document window by its procID.
void StyleForProcID(std::int16_t procID, bool goAway, win32::DWORD* style, win32::DWORD* exStyle) {
  using namespace win32;
  DWORD s = 0;
  DWORD ex = 0;
  // Just 0, 4 and the default follow goAway: 12 and 16 bring the system menu themselves, and 1, 2,
  // 3 and 5 go without one.
  DWORD sysMenu = goAway ? WS_SYSMENU : 0;
  switch (procID) {
    case 0:
      s = WS_CAPTION | WS_THICKFRAME | WS_HSCROLL | WS_VSCROLL | sysMenu;
      break;
    case 1:
    case 3:
      s = WS_DLGFRAME;
      ex = WS_EX_DLGMODALFRAME;
      break;
    case 2:
      s = WS_BORDER;
      break;
    case 4:
      s = WS_CAPTION | sysMenu;
      break;
    case 5:
      s = WS_CAPTION;
      ex = WS_EX_DLGMODALFRAME;
      break;
    case 12:
      s = WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX;
      break;
    case 16:
      s = WS_CAPTION | WS_SYSMENU;
      break;
    default:
      s = WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | sysMenu;
      break;
  }
  *style = WS_CHILD | WS_CLIPSIBLINGS | s;
  *exStyle = ex;
}

// The frame's client area in screen coordinates.
win32::RECT FrameClientOnScreen() {
  // A client rectangle starts at (0, 0), so moving it by the screen position of the client's
  // origin gives its place on the screen. Without a frame the answer is empty.
  win32::RECT r{0, 0, 0, 0};
  if (!gFrameWindow) return r;
  win32::GetClientRect(gFrameWindow, &r);
  win32::POINT p{0, 0};
  win32::ClientToScreen(gFrameWindow, &p);
  win32::OffsetRect(&r, p.x, p.y);
  return r;
}

win32::RECT ScreenToGlobal(win32::RECT r) {
  win32::OffsetRect(&r, -gGlobalOrigin.x, -gGlobalOrigin.y);
  return r;
}

// Where a window's client area lies on the screen.
win32::RECT ClientOnScreen(WindowPtr window) {
  win32::RECT r{0, 0, 0, 0};
  win32::GetClientRect(window, &r);
  win32::POINT p{0, 0};
  win32::ClientToScreen(window, &p);
  win32::OffsetRect(&r, p.x, p.y);
  return r;
}

// The window that takes over when an active window leaves: the first window in
// z-order, or the one behind the leaving window.
void ActivateAnother(WindowPtr leaving) {
  // The first sibling may be the leaving window itself, in which case the search starts one below
  // it. Hidden windows are passed over, and if none is visible the activation stays as it is.
  WindowPtr next = win32::GetWindow(leaving, win32::GW_HWNDFIRST);
  if (next == leaving) next = win32::GetWindow(leaving, win32::GW_HWNDNEXT);
  while (next && !win32::IsWindowVisible(next)) next = win32::GetWindow(next, win32::GW_HWNDNEXT);
  if (next) win32::SetActiveWindow(next);
}

win32::HPALETTE DefaultPalette() { return static_cast<win32::HPALETTE>(win32::GetStockObject(win32::DEFAULT_PALETTE)); }

// The palette a new port shares: that of the first other child of the frame with a
// positive reference value and a palette of its own.
win32::HPALETTE SharedPalette(WindowPtr window) {
  if (!gFrameWindow) return DefaultPalette();
  for (WindowPtr w = win32::GetWindow(gFrameWindow, win32::GW_CHILD); w; w = win32::GetWindow(w, win32::GW_HWNDNEXT)) {
    // During AttachWindowData the new window can already be a child of the frame, with a record
    // whose palette is not yet set.
    if (w == window) continue;
    Pinned d(w);
    if (d && d->refCon > 0 && d->palette && d->palette != DefaultPalette()) return d->palette;
  }
  return DefaultPalette();
}

struct Collected {
  std::vector<WindowPtr> windows;
};

win32::BOOL CollectWindow(win32::HWND window, win32::LPARAM data) {
  // TRUE keeps the enumeration going; FALSE would end it at this window.
  reinterpret_cast<Collected*>(data)->windows.push_back(window);
  return win32::TRUE;
}

}  // namespace

const char* FrameClassName() { return gFrameClass; }

void SetUpdateCallback(UpdateCallback callback) { gUpdateCallback = callback; }
UpdateCallback GetUpdateCallback() { return gUpdateCallback; }
void SetQuitCallback(QuitCallback callback) { gQuitCallback = callback; }
QuitCallback GetQuitCallback() { return gQuitCallback; }
void SetIconNameCallback(IconNameCallback callback) { gIconNameCallback = callback; }
IconNameCallback GetIconNameCallback() { return gIconNameCallback; }

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void InitToolbox(const char* frameClassName) {
  win32::InstallProgramCursorLoader();
  using namespace win32;
  InitGraf(&qd.thePort);
  InitFonts();

  gWindowDataAtom = GlobalAddAtomA(kWindowDataProperty);
  // strncpy writes no terminator when the name fills the space it is given, so the last byte is
  // set separately.
  std::strncpy(gFrameClass, frameClassName ? frameClassName : kDefaultFrameClass, sizeof gFrameClass - 1);
  gFrameClass[sizeof gFrameClass - 1] = 0;

  HINSTANCE instance = Instance();
  HBRUSH windowColor = GetSysColorBrush(COLOR_WINDOW);
  // The frame's empty area shows the desktop colour, with or without documents.
  HBRUSH desktopColor = GetSysColorBrush(COLOR_BACKGROUND);
  // The frame and generic classes ask for CS_OWNDC, so their windows keep one context whose pen,
  // font and mapping last between calls. The record relies on this when it stores the result of
  // GetDC for the window's whole life.
  struct ClassSpec {
    const char* name;
    UINT style;
    WNDPROC proc;
    HICON icon;
    HBRUSH background;
  } classes[] = {
      {gFrameClass, CS_OWNDC | CS_HREDRAW | CS_VREDRAW, FrameWindowProc, LoadIconA(instance, MAKEINTRESOURCEA(1)),
       desktopColor},
      {kGenericWindowClass, CS_OWNDC | CS_HREDRAW | CS_VREDRAW, GenericWindowProc, nullptr, windowColor},
      {kDrawPictureClass, CS_HREDRAW | CS_VREDRAW, PictureItemProc, nullptr, nullptr},
      {kUserItemClass, CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, UserItemProc, nullptr, nullptr},
      {kOffscreenWindowClass, CS_BYTEALIGNWINDOW, GenericWindowProc, nullptr, windowColor},
      {kOpenPortClass, CS_BYTEALIGNWINDOW, PortWindowProc, nullptr, windowColor},
  };
  for (const ClassSpec& c : classes) {
    WNDCLASSA wc{};
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.cbClsExtra = 4;
    // HiliteWindow keeps its flag in these four bytes of the window, so they must not be dropped.
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.hIcon = c.icon;
    wc.hCursor = nullptr;
    wc.hbrBackground = c.background;
    wc.lpszClassName = c.name;
    RegisterClassA(&wc);
  }

  // The 1 x 1 shape has no meaning. The regions just have to exist, because later calls reshape
  // them in place.
  gGrayRgn = CreateRectRgn(0, 0, 1, 1);
  gStructureRgn = CreateRectRgn(0, 0, 1, 1);
  gContentRgn = CreateRectRgn(0, 0, 1, 1);
  gUpdateRgnScratch = CreateRectRgn(0, 0, 1, 1);
  gInvalRgnScratch = CreateRectRgn(0, 0, 1, 1);
  gWindowColorBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));

  // The screen port: a hidden window drawing in global coordinates on the display.
  gScreenPort = CreateWindowExA(0, kOffscreenWindowClass, "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, instance,
                                nullptr);
  // Without a record the screen port could not be drawn in, so the window is given up and
  // gScreenPort stays null.
  if (gScreenPort && !AttachWindowData(gScreenPort, 0, 0, kKindScreenPort)) {
    DestroyWindow(gScreenPort);
    gScreenPort = nullptr;
  }
  InitFontTable();

  // The platform reports itself as Windows NT: the frame covers the whole screen.
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  // With no class name no frame is made, and NewWindow then answers null.
  if (frameClassName) {
    gFrameWindow = CreateWindowExA(0, gFrameClass, frameClassName,
                                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, width, height, nullptr, nullptr,
                                   instance, nullptr);
    if (gFrameWindow) {
      // The record goes on before the window is first shown and painted, so that code run by those
      // messages can already find it.
      if (AttachWindowData(gFrameWindow, kFrameRefCon, 0, kKindFrame)) {
        win32::ShowWindow(gFrameWindow, SW_SHOWNORMAL);
        UpdateWindow(gFrameWindow);
      }
      gCurrentPortDC = GetWindowDataDC(gFrameWindow);
      SetPort(gFrameWindow);
    }
  }

  InitWorkingDirectories();
  InitStandardFile();
  InitMenus();
  TEInit();
  RegisterDialogClasses();
  gBeepFrequency = 150;
  gBeepLength = 25.0;
}

void ShutdownToolbox() {
  using namespace win32;
  AppActivatedPaletteHook(0);
  for (HRGN* r : {&gGrayRgn, &gStructureRgn, &gContentRgn, &gUpdateRgnScratch, &gInvalRgnScratch}) {
    if (*r) DeleteObject(*r);
    *r = nullptr;
  }
  DisposeGrafGlobals();
  ShutdownMenus();
  if (gWindowColorBrush) DeleteObject(gWindowColorBrush);
  gWindowColorBrush = nullptr;
  // Destroying the frame takes its children along, so the layer's windows are first disposed of
  // one at a time, each in the way its kind needs.
  EnumLayerWindows(kEnumDestroyLayerWindows, nullptr);
  EnumLayerWindows(kEnumDestroyFrame, nullptr);
  gScreenPort = nullptr;
  gCurrentPortDC = nullptr;
  qd.thePort = nullptr;
  HINSTANCE instance = Instance();
  // The platform refuses to unregister a class while a window of it exists, so this comes after
  // all the destroying.
  for (const char* name : {static_cast<const char*>(gFrameClass), kGenericWindowClass, kDrawPictureClass,
                           kUserItemClass, kOffscreenWindowClass, kOpenPortClass})
    UnregisterClassA(name, instance);
  UnregisterDialogClasses();
  if (gWindowDataAtom) GlobalDeleteAtom(gWindowDataAtom);
  gWindowDataAtom = 0;
  OpenPaints().clear();
  ShutdownWorkingDirectories();
}

std::int32_t BringRunningInstanceForward(const char* frameClassName) {
  // The search goes by class name alone. Call this before InitToolbox makes a frame of the same
  // class, or it may find the caller's own window.
  WindowPtr frame = win32::FindWindowA(frameClassName, nullptr);
  if (!frame) return 0;
  WindowPtr popup = win32::GetLastActivePopup(frame);
  win32::BringWindowToTop(frame);
  // Raised after the frame, so that an open dialog ends up above it and not behind it.
  if (popup && popup != frame) win32::BringWindowToTop(popup);
  if (win32::IsIconic(frame)) win32::ShowWindow(frame, win32::SW_RESTORE);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Records

std::int32_t AttachWindowData(WindowPtr window, std::int32_t refCon, std::int32_t dialog, std::int32_t kind) {
  using namespace win32;
  if (!IsWindow(window)) return 0;
  // Cleared first, so that RecordOf finds nothing here if the allocation fails.
  SetWindowLongA(window, GWL_USERDATA, 0);
  // GHND zeroes the block, so fields not set below, such as accelerators, bitmap and updatesBegun,
  // start as null or 0.
  HGLOBAL h = GlobalAlloc(GHND, sizeof(WindowData));
  if (!h) return 0;
  SetWindowLongA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(h));
  auto* d = static_cast<WindowData*>(GlobalLock(h));
  d->kind = kind;
  d->refCon = refCon;

  // The screen and desktop ports draw on the display; every other port on its own
  // window's context.
  HDC dc = nullptr;
  if (kind == kKindDesktopPort || kind == kKindScreenPort)
    dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  else if (kind != kKindPortWithoutDC)
    dc = GetDC(window);
  d->dc = dc;

  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  // A port without a context skips all of this: its record keeps a null context, font selection
  // and palette are left out, and the rest of the record is still filled.
  if (dc) {
    pen = CreatePen(PS_INSIDEFRAME, 1, PALETTERGB(0, 0, 0));
    brush = CreateSolidBrush(PALETTERGB(255, 255, 255));
    // SelectObject answers the object it replaces. For a fresh context that is a stock object, on
    // which DeleteObject has no effect. The new pen and brush stay selected until
    // DisposeWindowData takes them out and deletes them.
    DeleteObject(SelectObject(dc, pen));
    DeleteObject(SelectObject(dc, brush));
    if (kind == kKindDesktopPort || kind == kKindScreenPort) {
      // Makes global coordinates the logical ones. With gGlobalOrigin (0, 20) the window origin is
      // (0, -20), and drawing at (30, 40) lands on screen pixel (30, 60).
      SetWindowOrgEx(dc, -gGlobalOrigin.x, -gGlobalOrigin.y, nullptr);
    } else {
      // One logical unit is one pixel; SetOrigin moves the window origin.
      SetMapMode(dc, MM_ANISOTROPIC);
      // The default mapping mode ignores extents, so the mode has to be set before them.
      SetViewportExtEx(dc, 1, 1, nullptr);
      SetWindowExtEx(dc, 1, 1, nullptr);
    }
    SetBkMode(dc, TRANSPARENT);
    d->textMode = 1;
    SetMapperFlags(dc, 0);

    HFONT font = nullptr;
    if (kind == 0 || kind == kKindFrame) {
      font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    } else {
      LOGFONTA lf{};
      // Eight points in pixels, negative to ask for the height of the characters and not of the
      // cell. At 96 dots per inch, 8 * 96 / 72 is 10 in integers, so the height is -10.
      LONG height = -(8 * GetDeviceCaps(dc, LOGPIXELSY) / 72);
      if (dialog) {
        GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
      } else {
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfClipPrecision = 18;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = FF_SWISS;
        // The structure was zeroed and the last byte is left out of the copy, so a long name is
        // cut and still terminated.
        std::strncpy(lf.lfFaceName, GetApplicationFontFace(), LF_FACESIZE - 1);
      }
      lf.lfHeight = height;
      lf.lfWidth = 0;
      font = CreateFontIndirectA(&lf);
    }
    if (font) SelectObject(dc, font);

    // The palette is borrowed from another port or from the platform. DisposeWindowData deselects
    // it but does not delete it.
    d->palette = SharedPalette(window);
    SelectPalette(dc, d->palette, TRUE);
  }

  PenState pen0{};
  pen0.pnSize = Point{1, 1};
  pen0.pnMode = patCopy;
  // If memory runs out the block stays null and the attach still succeeds, so code that uses
  // penBlock has to test it. The same goes for gdiBlock.
  d->penBlock = GlobalAlloc(GHND, sizeof(PenState));
  if (d->penBlock) {
    std::memcpy(GlobalLock(d->penBlock), &pen0, sizeof pen0);
    GlobalUnlock(d->penBlock);
  }
  // Describes in numbers the pen and brush selected above, a black pen one pixel wide and a solid
  // white brush, and must be changed together with them.
  PortGdiState gdi{};
  gdi.penStyle = PS_INSIDEFRAME;
  gdi.penWidth = Point{1, 0};
  gdi.penColor = PALETTERGB(0, 0, 0);
  gdi.fillStyle = BS_SOLID;
  gdi.fillColor = PALETTERGB(255, 255, 255);
  d->gdiBlock = GlobalAlloc(GHND, sizeof(PortGdiState));
  if (d->gdiBlock) {
    std::memcpy(GlobalLock(d->gdiBlock), &gdi, sizeof gdi);
    GlobalUnlock(d->gdiBlock);
  }

  d->flags = dialog ? kWindowDataDialog : 0;
  d->updating = 0;
  // GetUpdateRgn fills an existing region and does not make one, so BeginUpdate needs this to be
  // there already.
  d->updateRgn = CreateRectRgn(0, 0, 1, 1);
  SetRectEmpty(&d->paintRect);
  GetClientRect(window, &d->clipRect);
  GlobalUnlock(h);
  return 1;
}

void DisposeWindowData(WindowPtr window) {
  using namespace win32;
  HGLOBAL h = RecordOf(window);
  if (!h) return;
  std::int32_t kind = 0;
  if (!ReadHead(window, &kind, nullptr)) return;
  // An offscreen world is handed over whole to DisposeGWorld, so nothing below may touch its
  // record.
  if (kind == kKindOffscreen) {
    DisposeGWorld(window);
    return;
  }
  // The smaller records of controls, fields and lists have none of these members; for them just
  // the block itself is freed at the end.
  if (kind < kFirstChildKind && GlobalSize(h) >= sizeof(WindowData)) {
    auto* d = static_cast<WindowData*>(GlobalLock(h));
    HBRUSH patternBrush = nullptr;
    if (d->gdiBlock) {
      auto* gdi = static_cast<PortGdiState*>(GlobalLock(d->gdiBlock));
      if (gdi) patternBrush = gdi->patternBrush;
      GlobalUnlock(d->gdiBlock);
    }
    HBRUSH deselectedBrush = nullptr;
    if (d->dc) {
      // An object must not be deleted while a context has it selected, so stock objects take the
      // places of the port's own before the deletes.
      HGDIOBJ font = SelectObject(d->dc, GetStockObject(SYSTEM_FONT));
      HGDIOBJ pen = SelectObject(d->dc, GetStockObject(NULL_PEN));
      deselectedBrush = static_cast<HBRUSH>(SelectObject(d->dc, GetStockObject(NULL_BRUSH)));
      SelectPalette(d->dc, DefaultPalette(), TRUE);
      // Stock objects survive DeleteObject.
      DeleteObject(font);
      DeleteObject(pen);
      DeleteObject(deselectedBrush);
    }
    FreeBlock(d->penBlock);
    // The pattern brush may be the very brush that was selected and has just been deleted; the
    // comparison keeps it from being deleted twice.
    if (patternBrush && patternBrush != deselectedBrush) DeleteObject(patternBrush);
    FreeBlock(d->gdiBlock);
    FreeBlock(static_cast<HGLOBAL>(d->accelerators));
    FreeBlock(d->dibBlock);
    FreeBlock(d->pixelCopy);
    // These two kinds got their context from CreateDC and must delete it. The other contexts came
    // from the window through GetDC.
    if (d->dc && (kind == kKindDesktopPort || kind == kKindScreenPort)) DeleteDC(d->dc);
    if (d->updateRgn) DeleteObject(d->updateRgn);
    if (kind == kKindFrame) FreeInstalledMenus(d->installedMenus);
    GlobalUnlock(h);
  }
  // Window handles are reused, so an entry left behind could later be taken for a paint of some
  // other window.
  OpenPaints().erase(window);
  // The handle leaves the window before the block is freed, so that RecordOf cannot answer a dead
  // one.
  SetWindowLongA(window, GWL_USERDATA, 0);
  FreeBlock(h);
}

WindowData* LockWindowData(WindowPtr window) {
  // Neither size nor kind is checked here, so the caller must know that the window carries a full
  // record. Every non-null answer needs one UnlockWindowData, or the block stays locked.
  win32::HGLOBAL h = RecordOf(window);
  return h ? static_cast<WindowData*>(win32::GlobalLock(h)) : nullptr;
}

void UnlockWindowData(WindowPtr window) {
  win32::HGLOBAL h = RecordOf(window);
  if (h) win32::GlobalUnlock(h);
}

std::int32_t GetWindowKind(WindowPtr window) {
  std::int32_t kind = -1;
  // The answer -1 marks a window without a record, such as one the platform made for itself.
  // FindWindow, GetNextWindow and EnumLayerWindows all rely on its being negative.
  return ReadHead(window, &kind, nullptr) ? kind : -1;
}

win32::HDC GetWindowDataDC(WindowPtr window) {
  Pinned d(window);
  // Null can mean that the window has no full record or that its port was made without a context;
  // callers have to allow for both.
  return d ? d->dc : nullptr;
}

win32::HPALETTE GetWindowPalette(WindowPtr window) {
  Pinned d(window);
  return d ? d->palette : nullptr;
}

void RedrawFrameWindow() {
  if (!gFrameWindow) return;
  win32::DrawMenuBar(gFrameWindow);
  // A null rectangle would invalidate the whole client area. The empty one adds no content to
  // repaint, and the children are left out by flag.
  win32::RECT none{0, 0, 0, 0};
  win32::RedrawWindow(gFrameWindow, &none, nullptr,
                      win32::RDW_FRAME | win32::RDW_INVALIDATE | win32::RDW_UPDATENOW | win32::RDW_NOCHILDREN);
}

// ---------------------------------------------------------------------------------------------
// Window Manager routines

WindowPtr NewWindow(void*, const Rect* bounds, ConstStr255Param title, std::int16_t visible, std::int16_t procID,
                    WindowPtr behind, std::int16_t goAway, std::int32_t refCon) {
  using namespace win32;
  if (!bounds || !gFrameWindow) return nullptr;
  // The length byte is at most 255, so the title and its terminator fit in 256 bytes whatever the
  // caller passes.
  char text[256] = {};
  if (title) {
    std::memcpy(text, title + 1, title[0]);
    text[title[0]] = 0;
  }
  DWORD style = 0;
  DWORD exStyle = 0;
  StyleForProcID(procID, goAway != 0, &style, &exStyle);

  // The bounds describe the content, not the border. They are grown by the border and caption of
  // the style, shifted from global to screen, and then made relative to the frame's client area,
  // where a child window's position is measured.
  RECT outer{bounds->left, bounds->top, bounds->right, bounds->bottom};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  OffsetRect(&outer, gGlobalOrigin.x, gGlobalOrigin.y);
  POINT corners[2] = {{outer.left, outer.top}, {outer.right, outer.bottom}};
  ScreenToClient(gFrameWindow, &corners[0]);
  ScreenToClient(gFrameWindow, &corners[1]);

  WindowPtr window = CreateWindowExA(exStyle, kGenericWindowClass, text, style, corners[0].x, corners[0].y,
                                     corners[1].x - corners[0].x, corners[1].y - corners[0].y, gFrameWindow, nullptr,
                                     Instance(), nullptr);
  if (!window) return nullptr;
  // The procID becomes the kind of the record, so it has to stay below kFirstChildKind for Pinned
  // to accept the window.
  if (!AttachWindowData(window, refCon, 0, procID)) {
    DestroyWindow(window);
    return nullptr;
  }
  // kInFront is a marker and not a window, so it is tested before behind is used as one. A null
  // behind means the bottom. The window was created hidden and is shown here, once its record is
  // in place.
  HWND after = behind == kInFront ? TopBelowPalettes(window) : (behind ? behind : HWND_BOTTOM);
  SetWindowPos(window, after, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (visible ? SWP_SHOWWINDOW : 0));
  // The application shows scroll-bar controls of its own.
  if (procID == 0) ShowScrollBar(window, SB_BOTH, FALSE);
  UpdateWindow(window);
  return window;
}

WindowPtr GetNewWindow(std::int16_t, void*, WindowPtr) { return nullptr; }

void DisposeWindow(WindowPtr window) {
  if (!window || !win32::IsWindow(window)) return;
  // The port moves off the window before it dies, to the first other child of the frame or else to
  // the frame. Otherwise the current port and its context would outlive their window.
  if (window == CurrentPort()) {
    WindowPtr next = gFrameWindow ? win32::GetWindow(gFrameWindow, win32::GW_CHILD) : nullptr;
    while (next && next == window) next = win32::GetWindow(next, win32::GW_HWNDNEXT);
    SetPort(next ? next : gFrameWindow);
  }
  // Its controls go with it, records and all: destroying their windows would free only
  // the platform's part.
  for (win32::HWND child = win32::GetWindow(window, win32::GW_CHILD); child;) {
    // Fetched before the disposal, since a destroyed window no longer leads to its sibling.
    const win32::HWND next = win32::GetWindow(child, win32::GW_HWNDNEXT);
    const std::int32_t kind = GetWindowKind(child);
    if (kind >= kKindCheckBox && kind <= kKindVScrollBar) DisposeControl(child);
    child = next;
  }
  win32::DestroyWindow(window);
}

// SW_SHOWNA shows the window without activating it, so the active window keeps its place.
void ShowWindow(WindowPtr window) { win32::ShowWindow(window, win32::SW_SHOWNA); }

void HideWindow(WindowPtr window) {
  if (!window) return;
  // Asked before hiding, because hiding an active window can itself move the activation.
  bool wasActive = win32::GetActiveWindow() == window;
  win32::ShowWindow(window, win32::SW_HIDE);
  if (!wasActive) return;
  if (IsDialogPort(window)) {
    std::int16_t level = GetDialogLevel(window);
    WindowPtr next = nullptr;
    // If the topmost dialog is hidden, the one below it takes over: at level 2 with gDialogDepth 2
    // that is gDialogWindows[1]. If some other dialog is hidden, the topmost one does. When
    // neither gives a window, the first child of the frame and then the frame itself are tried.
    if (level >= 0 && level == gDialogDepth)
      next = level > 0 ? gDialogWindows[level - 1] : nullptr;
    else if (gDialogDepth >= 0)
      next = gDialogWindows[gDialogDepth];
    if (!next && gFrameWindow) next = win32::GetWindow(gFrameWindow, win32::GW_CHILD);
    if (!next) next = gFrameWindow;
    if (next) win32::SetActiveWindow(next);
  } else {
    ActivateAnother(window);
  }
}

void BringToFront(WindowPtr window) {
  win32::SetWindowPos(window, win32::HWND_TOP, 0, 0, 0, 0, win32::SWP_NOMOVE | win32::SWP_NOSIZE | win32::SWP_NOACTIVATE);
}

void SendBehind(WindowPtr window, WindowPtr behind) {
  if (!window) return;
  bool wasActive = win32::GetActiveWindow() == window;
  // Here kInFront means the very top, without the call to TopBelowPalettes that NewWindow makes.
  win32::HWND after = behind == kInFront ? win32::HWND_TOP : (behind ? behind : win32::HWND_BOTTOM);
  win32::SetWindowPos(window, after, 0, 0, 0, 0, win32::SWP_NOMOVE | win32::SWP_NOSIZE | win32::SWP_NOACTIVATE);
  if (wasActive) ActivateAnother(window);
}

void HiliteWindow(WindowPtr window, std::int16_t hilite) {
  if (!window || IsDialogPort(window)) return;
  // The top bit of the window's first extra word remembers whether it is highlighted. FlashWindow
  // switches the caption from one look to the other, so it may be called just on a change; a
  // repeated call with the same state would turn the caption the wrong way.
  auto word = static_cast<std::uint32_t>(win32::GetWindowLongA(window, 0));
  bool was = (word & 0x80000000u) != 0;
  bool now = hilite != 0;
  word = now ? (word | 0x80000000u) : (word & 0x7FFFFFFFu);
  win32::SetWindowLongA(window, 0, static_cast<win32::LONG>(word));
  if (was != now) win32::FlashWindow(window, win32::TRUE);
}

void MoveWindow(WindowPtr window, std::int16_t h, std::int16_t v, std::int16_t front) {
  using namespace win32;
  if (!window || !IsWindow(window)) return;
  RECT outer;
  GetWindowRect(window, &outer);
  RECT client = ClientOnScreen(window);
  // The point says where the client corner goes, but SetWindowPos moves the outer corner, so both
  // get the same shift. With origin 0, client left 110 and outer left 106, an h of 50 gives a
  // shift of -60: the outer left becomes 46 and the client left 50.
  int dx = h + gGlobalOrigin.x - client.left;
  int dy = v + gGlobalOrigin.y - client.top;
  POINT topLeft{outer.left + dx, outer.top + dy};
  HWND parent = GetParent(window);
  // A child's position counts from its parent's client area, that of other windows from the
  // screen.
  if (parent && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) ScreenToClient(parent, &topLeft);
  // Without front, SWP_NOZORDER cancels the HWND_TOP passed below, so order and activation stay as
  // they were.
  UINT flags = SWP_NOSIZE | (front ? 0 : (SWP_NOZORDER | SWP_NOACTIVATE));
  SetWindowPos(window, HWND_TOP, topLeft.x, topLeft.y, 0, 0, flags);
  if (front) SetActiveWindow(window);
}

void SizeWindow(WindowPtr window, std::int16_t width, std::int16_t height, std::int16_t update) {
  using namespace win32;
  if (!window || width == 0 || height == 0) return;
  RECT outer;
  RECT client;
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  // The size asked for is that of the content, so the thickness of the border is measured and
  // added. An outer width of 208 around a client of 200 gives 8, and a request for 300 sets 308.
  int frameW = (outer.right - outer.left) - (client.right - client.left);
  int frameH = (outer.bottom - outer.top) - (client.bottom - client.top);
  SetWindowPos(window, nullptr, 0, 0, width + frameW, height + frameH, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Without update the whole window is marked as painted, which also drops repaints that were
  // pending before the call.
  if (update)
    InvalidateRect(window, nullptr, TRUE);
  else
    ValidateRect(window, nullptr);
}

void ZoomWindow(WindowPtr window, std::int16_t part, std::int16_t front) {
  if (!window) return;
  // Every part other than inZoomOut restores the window.
  win32::WPARAM command = part == inZoomOut ? win32::SC_MAXIMIZE : win32::SC_RESTORE;
  win32::SendMessageA(window, kMsgZoomCommand, command, 0);
  if (front) win32::BringWindowToTop(window);
}

std::int32_t GrowWindow(WindowPtr window, Point start, const Rect* limits) {
  using namespace win32;
  HGLOBAL block = GlobalAlloc(GHND, sizeof(GrowRequest));
  if (!block) return 0;
  auto* request = static_cast<GrowRequest*>(GlobalLock(block));
  request->hitCode = gLastHitCode;
  // Without limits the rectangle keeps the zeros of the fresh block.
  if (limits) request->limits = *limits;
  request->start = POINT{start.h + gGlobalOrigin.x, start.v + gGlobalOrigin.y};
  GlobalUnlock(block);
  // The message carries the block's handle and not an address, so the receiver must lock it.
  // SendMessage returns after the message has been handled, which is why the block can be freed
  // right away.
  SendMessageA(window, kMsgGrowRequest, 0, reinterpret_cast<LPARAM>(block));
  GlobalFree(block);
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  // Height in the high word, width in the low one: a client 300 wide and 200 high answers 200 *
  // 65536 + 300 = 13107500. The size is read after the message, so it is the one in force, changed
  // or not.
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(client.bottom - client.top) << 16) |
                                   static_cast<std::uint16_t>(client.right - client.left));
}

void DragWindow(WindowPtr, Point, const Rect*) {}

std::int16_t TrackBox(WindowPtr, Point, std::int16_t) { return 1; }

std::int16_t TrackGoAway(WindowPtr, Point) { return 1; }

std::int16_t FindWindow(Point where, WindowPtr* window) {
  // A window already in the variable is taken as the one hit and the point is not looked at, so a
  // caller who wants a search has to set it to null first.
  WindowPtr w = window ? *window : nullptr;
  if (!w) w = win32::WindowFromPoint(win32::POINT{where.h + gGlobalOrigin.x, where.v + gGlobalOrigin.y});
  if (window) *window = w;
  if (!w) return inDesk;
  std::int32_t kind = GetWindowKind(w);
  // A window without a record is treated like a control: the answer is its parent, with inContent.
  if (kind < 0) kind = kFirstChildKind;
  if (kind >= kFirstChildKind) {
    if (window) *window = win32::GetParent(w);
    return inContent;
  }
  WindowPtr parent = win32::GetParent(w);
  // A window inside a stacked dialog that is not one itself answers for the dialog.
  if (!IsStackedDialog(w) && parent && IsStackedDialog(parent)) w = parent;
  if (window) *window = w;
  // The part comes from the stored hit code and not from the point, so the answer fits just the
  // hit that set the code.
  switch (gLastHitCode) {
    case 1:
      return inContent;
    case 2:
      return inDrag;
    case 5:
      return inMenuBar;
    case 4:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
      return inGrow;
    case 20:
    case kHitSyntheticClose:
      return inGoAway;
    case 8:
      return inZoomIn;
    case 9:
      return inZoomOut;
    case 3:
      return inSystemMenu;
    default:
      return inContent;
  }
}

std::int32_t DragGrayRgn(win32::HRGN region, Point start, const Rect*, const Rect*, std::int16_t, void (*)()) {
  using namespace win32;
  WindowPtr port = CurrentPort();
  HDC dc = gCurrentPortDC;
  if (!region || !dc) return 0;
  RECT box;
  GetRgnBox(region, &box);
  RECT limit;
  CombineRgn(gGrayRgn, GetGrayRgn(), nullptr, RGN_COPY);
  GetRgnBox(gGrayRgn, &limit);
  // The outline follows the mouse within the frame's client area less 4 pixels on each side, in
  // global coordinates.
  InflateRect(&limit, -4, -4);

  // R2_NOT inverts the pixels, so drawing the same outline a second time restores what was there.
  // Each outline must therefore be drawn exactly twice, the last one once more after the loop.
  int oldRop = SetROP2(dc, R2_NOT);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  auto globalToLocal = [&](POINT p) {
    // Global -> screen -> the port's client -> its logical coordinates.
    p.x += gGlobalOrigin.x;
    p.y += gGlobalOrigin.y;
    ScreenToClient(port, &p);
    DPtoLP(dc, &p, 1);
    return p;
  };
  bool drawn = false;
  RECT outline{};
  auto drawOutline = [&](const RECT& r) { Rectangle(dc, r.left, r.top, r.right, r.bottom); };
  // The region is in the port's local coordinates and the mouse in global ones. Both ends of the
  // movement are converted, so that their difference can shift the box.
  POINT startLocal = globalToLocal(POINT{start.h, start.v});
  POINT last{start.h, start.v};
  UINT primaryUp = WM_LBUTTONUP;  // messages follow the user's button swap
  int primaryKey = ButtonsSwapped() ? VK_RBUTTON : VK_LBUTTON;  // the physical state does not
  SetCapture(port);
  for (;;) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      // With no mouse message waiting, the button itself is asked, so the loop also ends when the
      // release was never delivered here. While it is held, WaitMessage sleeps and does not spin.
      if (!(GetAsyncKeyState(primaryKey) & 0x8000)) break;
      WaitMessage();
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    POINT at = msg.pt;
    at.x -= gGlobalOrigin.x;
    at.y -= gGlobalOrigin.y;
    // Points outside the limit leave the outline where it was. The test of drawn lets the first
    // move show an outline even at the starting point.
    if (msg.message == WM_MOUSEMOVE && PtInRect(&limit, at) && (at.x != last.x || at.y != last.y || !drawn)) {
      if (drawn) drawOutline(outline);
      POINT local = globalToLocal(at);
      outline = box;
      OffsetRect(&outline, local.x - startLocal.x, local.y - startLocal.y);
      drawOutline(outline);
      drawn = true;
      last = at;
    }
    if (msg.message == primaryUp) {
      last = at;
      break;
    }
  }
  if (drawn) drawOutline(outline);
  SetROP2(dc, oldRop);
  SelectObject(dc, oldBrush);
  ReleaseCapture();
  // The release may lie outside the limit, so it is pulled back in. The right and bottom edges are
  // exclusive: with limit.right 796, an x of 900 becomes 795.
  if (last.x < limit.left) last.x = limit.left;
  if (last.x >= limit.right) last.x = limit.right - 1;
  if (last.y < limit.top) last.y = limit.top;
  if (last.y >= limit.bottom) last.y = limit.bottom - 1;
  // Cut to 16 unsigned bits before packing, so that a negative dh does not spill into the high
  // word. A move of 10 right and 3 up gives dh 0x000A and dv 0xFFFD, together 0xFFFD000A.
  auto dh = static_cast<std::uint16_t>(last.x - start.h);
  auto dv = static_cast<std::uint16_t>(last.y - start.v);
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(dv) << 16) | dh);
}

void SetWTitle(WindowPtr window, ConstStr255Param title) {
  if (!window || !title) return;
  char text[256];
  std::memcpy(text, title + 1, title[0]);
  text[title[0]] = 0;
  win32::SetWindowTextA(window, text);
}

void GetWTitle(WindowPtr window, StringPtr title) {
  title[0] = 0;
  if (!window) return;
  // Holds 254 characters and the terminator, so a longer title is cut. The caller's buffer needs
  // 255 bytes with the length byte and must not be null, since its first byte is written before
  // anything is tested.
  char text[255];
  int n = win32::GetWindowTextA(window, text, sizeof text);
  if (n < 0) n = 0;
  if (n > 254) n = 254;
  title[0] = static_cast<unsigned char>(n);
  std::memcpy(title + 1, text, static_cast<std::size_t>(n));
}

std::int32_t GetWRefCon(WindowPtr window) {
  std::int32_t refCon = kNoRefCon;
  // Works for controls and fields too, because it needs just the common head of a record.
  return ReadHead(window, nullptr, &refCon) ? refCon : kNoRefCon;
}

void SetWRefCon(WindowPtr window, std::int32_t refCon) {
  win32::HGLOBAL h = RecordOf(window);
  if (!h || win32::GlobalSize(h) < 2 * sizeof(std::int32_t)) return;
  auto* head = static_cast<std::int32_t*>(win32::GlobalLock(h));
  if (!head) return;
  // Slot 1 is the reference value in every record, as ReadHead expects; a record type with another
  // field there would be damaged.
  head[1] = refCon;
  win32::GlobalUnlock(h);
}

WindowPtr GetNextWindow(WindowPtr window) {
  if (!window || window == gFrameWindow) return nullptr;
  // Siblings without a record are skipped, hidden ones are not.
  for (WindowPtr w = win32::GetWindow(window, win32::GW_HWNDNEXT); w; w = win32::GetWindow(w, win32::GW_HWNDNEXT))
    if (GetWindowKind(w) >= 0) return w;
  return nullptr;
}

Rect* GetPortRect(Rect* out, WindowPtr window) {
  using namespace win32;
  *out = Rect{0, 0, 0, 0};
  if (!window) return out;
  HDC dc = nullptr;
  bool temporary = false;
  {
    Pinned d(window);
    if (d) {
      dc = d->dc;
      // An offscreen port takes its size from the bounds in its record, not from the client area
      // of its window.
      if (d->kind == kKindOffscreen)
        *out = Rect{0, 0, d->bounds[2], d->bounds[3]};
      else
        GetClientRect(window, out);
    } else {
      GetClientRect(window, out);
    }
  }
  // A window with no context in its record borrows one for the conversion and must give it back
  // below.
  if (!dc) {
    dc = GetDC(window);
    temporary = true;
  }
  if (dc) {
    POINT corners[2] = {{out->left, out->top}, {out->right, out->bottom}};
    // The answer is in logical coordinates: with the window origin at (10, 20), a client area of
    // 100 x 50 answers (10, 20, 110, 70).
    DPtoLP(dc, corners, 2);
    *out = Rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    if (temporary) ReleaseDC(window, dc);
  }
  return out;
}

void DrawGrowIcon(WindowPtr window) {
  using namespace win32;
  if (!window) return;
  HWND horizontal = nullptr;
  HWND vertical = nullptr;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    std::int32_t kind = GetWindowKind(child);
    if (kind == kKindHScrollBar) horizontal = child;
    if (kind == kKindVScrollBar) vertical = child;
  }
  // The corner exists just between two scroll bars, so with one or none there is nothing to fill.
  if (!horizontal || !vertical) return;
  RECT h;
  RECT v;
  GetWindowRect(horizontal, &h);
  GetWindowRect(vertical, &v);
  // The corner lies where the column of the vertical bar crosses the row of the horizontal one:
  // left and right come from v, top and bottom from h.
  POINT corners[2] = {{v.left, h.top}, {v.right, h.bottom}};
  ScreenToClient(window, &corners[0]);
  ScreenToClient(window, &corners[1]);
  RECT square{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  RECT client;
  GetClientRect(window, &client);
  if (!IntersectRect(&square, &square, &client)) return;
  HDC dc = GetWindowDataDC(window);
  if (!dc) return;
  POINT logical[2] = {{square.left, square.top}, {square.right, square.bottom}};
  DPtoLP(dc, logical, 2);
  RECT r{logical[0].x, logical[0].y, logical[1].x, logical[1].y};
  FillRect(dc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
}

void InvalRect(const Rect* rect) {
  if (!rect || !gCurrentPortDC) return;
  win32::POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  // The caller's rectangle is logical while the platform expects client pixels. With the window
  // origin at (10, 20), logical (10, 20) becomes pixel (0, 0).
  win32::LPtoDP(gCurrentPortDC, corners, 2);
  win32::RECT r{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  win32::InvalidateRect(CurrentPort(), &r, win32::FALSE);
}

void ValidRect(const Rect* rect) {
  if (!rect || !gCurrentPortDC) return;
  win32::POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  // Must convert in the same way as InvalRect, or validating a rectangle would not cancel its
  // invalidation.
  win32::LPtoDP(gCurrentPortDC, corners, 2);
  win32::RECT r{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  win32::ValidateRect(CurrentPort(), &r);
}

void InvalRgn(win32::HRGN region) {
  using namespace win32;
  if (!region || !gCurrentPortDC) return;
  // The shift is made on a copy, so the caller's region keeps its place. Just the corner of its
  // box is converted and the whole region moved by the difference, which holds because a logical
  // unit is a pixel.
  CombineRgn(gInvalRgnScratch, region, nullptr, RGN_COPY);
  RECT box;
  GetRgnBox(region, &box);
  POINT p{box.left, box.top};
  LPtoDP(gCurrentPortDC, &p, 1);
  OffsetRgn(gInvalRgnScratch, p.x - box.left, p.y - box.top);
  InvalidateRgn(CurrentPort(), gInvalRgnScratch, FALSE);
}

win32::HRGN GetGrayRgn() {
  // The frame's client area, below the menu bar that global space holds at its top.
  win32::RECT r = ScreenToGlobal(FrameClientOnScreen());
  // The caller gets the shared region itself and must not delete it.
  win32::SetRectRgn(gGrayRgn, r.left, r.top, r.right, r.bottom);
  return gGrayRgn;
}

win32::HRGN GetWindowStructureRgn(WindowPtr window) {
  win32::RECT r{0, 0, 0, 0};
  if (window) win32::GetWindowRect(window, &r);
  r = ScreenToGlobal(r);
  win32::SetRectRgn(gStructureRgn, r.left, r.top, r.right, r.bottom);
  return gStructureRgn;
}

win32::HRGN GetWindowContentRgn(WindowPtr window) {
  win32::RECT r = window ? ScreenToGlobal(ClientOnScreen(window)) : win32::RECT{0, 0, 0, 0};
  win32::SetRectRgn(gContentRgn, r.left, r.top, r.right, r.bottom);
  return gContentRgn;
}

win32::HRGN GetWindowUpdateRgn(WindowPtr window) {
  win32::SetRectRgn(gUpdateRgnScratch, 0, 0, 0, 0);
  if (!window) return gUpdateRgnScratch;
  win32::GetUpdateRgn(window, gUpdateRgnScratch, win32::FALSE);
  win32::RECT client = ScreenToGlobal(ClientOnScreen(window));
  // GetUpdateRgn answers in client coordinates, and this shift makes them global.
  // CopyWindowUpdateRgn leaves its answer in client coordinates, so the two cannot be mixed.
  win32::OffsetRgn(gUpdateRgnScratch, client.left, client.top);
  return gUpdateRgnScratch;
}

void SetWindowStandardState(WindowPtr window, std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom) {
  Pinned d(window);
  if (d) d->zoomRect = Rect{left, top, right, bottom};
}

void CopyWindowUpdateRgn(WindowPtr window, win32::HRGN region) {
  if (!window || !region) return;
  {
    Pinned d(window);
    // BeginPaint empties the platform's own update region, so during an update the copy saved by
    // BeginUpdate has to answer.
    if (d && d->updating) {
      win32::CombineRgn(region, d->updateRgn, nullptr, win32::RGN_COPY);
      return;
    }
  }
  win32::GetUpdateRgn(window, region, win32::FALSE);
}

void GetWindowUpdateBox(WindowPtr window, Rect* box) {
  *box = Rect{0, 0, 0, 0};
  win32::HRGN r = win32::CreateRectRgn(0, 0, 0, 0);
  CopyWindowUpdateRgn(window, r);
  win32::GetRgnBox(r, box);
  win32::DeleteObject(r);
}

void BeginUpdate(WindowPtr window) {
  using namespace win32;
  if (!window) return;
  bool dialog = false;
  {
    Pinned d(window);
    if (d) {
      // Has to be copied before BeginPaint, which validates the region.
      GetUpdateRgn(window, d->updateRgn, FALSE);
      d->updating = 1;
      // Lets ValidateUnpaintedUpdate tell whether an update was begun between two moments.
      ++d->updatesBegun;
      dialog = (d->flags & kWindowDataDialog) != 0;
      if (dialog && d->dc) {
        HRGN clip = CreateRectRgnIndirect(&d->clipRect);
        // The context takes a copy of the region, so the original can be deleted at once.
        SelectClipRgn(d->dc, clip);
        DeleteObject(clip);
      }
    }
  }
  GdiFlush();
  PAINTSTRUCT ps{};
  // BeginPaint can send messages to the window's procedure, so the record is unlocked across the
  // call and pinned again after it.
  HDC dc = BeginPaint(window, &ps);
  // EndPaint needs this same structure, so it waits here for EndUpdate. There is one entry per
  // window: a second BeginUpdate before the EndUpdate would overwrite it, so the calls must come
  // in pairs.
  OpenPaints()[window] = ps;
  gCurrentPortDC = dc;
  Pinned d(window);
  if (d) {
    d->paintRect = ps.rcPaint;
    if (d->palette) {
      WindowPtr front = gFrameWindow ? GetWindow(gFrameWindow, GW_CHILD) : nullptr;
      // Dialogs and ports that share the front window's palette realize it in the foreground. The
      // others are forced into the background, so that they do not take the screen's colours from
      // the front window.
      bool foreground = dialog || (front && GetWindowPalette(front) == d->palette);
      SelectPalette(dc, d->palette, foreground ? FALSE : TRUE);
    }
  }
  RealizePalette(dc);
}

void EndUpdate(WindowPtr window) {
  if (!window) return;
  auto& paints = OpenPaints();
  auto it = paints.find(window);
  // Without an open paint, just the updating flag is cleared.
  if (it != paints.end()) {
    win32::HDC paintDC = it->second.hdc;
    win32::EndPaint(window, &it->second);
    paints.erase(it);
    // The paint's context stays current only while it is the port's own.
    if (gCurrentPortDC == paintDC) {
      win32::HDC own = GetWindowDataDC(CurrentPort());
      if (own) gCurrentPortDC = own;
    }
  }
  Pinned d(window);
  if (d) d->updating = 0;
}

std::uint32_t UpdatesBegun(WindowPtr window) {
  if (!window || !win32::IsWindow(window)) return 0;
  Pinned d(window);
  return d ? d->updatesBegun : 0;
}

void ValidateUnpaintedUpdate(WindowPtr window, std::uint32_t begunBefore) {
  // The caller reads UpdatesBegun before the paint is handled and passes it here. If the count has
  // not moved, nobody called BeginUpdate, and the region still pending would bring one paint
  // message after another; validating it ends that.
  if (!window || !win32::IsWindow(window) || UpdatesBegun(window) != begunBefore) return;
  if (win32::GetUpdateRect(window, nullptr, win32::FALSE)) win32::ValidateRect(window, nullptr);
}

void PaintOne(WindowPtr, win32::HRGN) {}
void PaintBehind(WindowPtr, win32::HRGN) {}
void CalcVis(WindowPtr) {}
void CalcVisBehind(WindowPtr, win32::HRGN) {}

std::int32_t GetGrowEdges() {
  // The answers 1, 2, 4 and 8 are separate bits and the others join two of them: code 13 answers
  // 12, the bits of codes 10 and 12.
  switch (gLastHitCode) {
    case 10:
      return 4;
    case 11:
      return 1;
    case 12:
      return 8;
    case 13:
      return 12;
    case 14:
      return 9;
    case 15:
      return 2;
    case 16:
      return 6;
    case 17:
      return 3;
    default:
      return 0;
  }
}

std::int32_t GetWindowFrameWidth(std::int16_t procID) {
  win32::DWORD style = 0;
  win32::DWORD exStyle = 0;
  // The close box adds just a system menu, which the tests below do not look at, so true does as
  // well as false.
  StyleForProcID(procID, true, &style, &exStyle);
  // The thick frame comes first because WS_CAPTION contains the WS_DLGFRAME bit. procID 0 has both
  // and answers the sizing frame, 4 has the caption alone and answers the dialog frame, and 2
  // answers the plain border.
  if (style & win32::WS_THICKFRAME) return win32::GetSystemMetrics(win32::SM_CXFRAME);
  if ((style & win32::WS_DLGFRAME) || (exStyle & win32::WS_EX_DLGMODALFRAME))
    return win32::GetSystemMetrics(win32::SM_CXDLGFRAME);
  return win32::GetSystemMetrics(win32::SM_CXBORDER);
}

void FillWithCaptionColor(const Rect* rect) {
  if (!rect || !gCurrentPortDC) return;
  win32::FillRect(gCurrentPortDC, rect, win32::GetSysColorBrush(win32::COLOR_ACTIVECAPTION));
}

std::int32_t IsNotFrontWindowPalette(win32::HPALETTE palette) {
  WindowPtr front = gFrameWindow ? win32::GetWindow(gFrameWindow, win32::GW_CHILD) : nullptr;
  // Answers 0 for the palette of the frame's first child and 1 otherwise, also when there is no
  // frame or no child.
  return front && GetWindowPalette(front) == palette ? 0 : 1;
}

WindowPtr EnumLayerWindows(std::int32_t request, void* value) {
  using namespace win32;
  if (request == kEnumDestroyFrame) {
    if (gFrameWindow && IsWindow(gFrameWindow)) DestroyWindow(gFrameWindow);
    gFrameWindow = nullptr;
    return nullptr;
  }
  // Collected first: destroying windows must not disturb the walk.
  Collected all;
  EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&all));
  // The thread's enumeration yields top-level windows, so the frame's children, at every depth,
  // are added separately.
  if (gFrameWindow) EnumChildWindows(gFrameWindow, CollectWindow, reinterpret_cast<LPARAM>(&all));
  for (WindowPtr w : all.windows) {
    // Disposing of one window can destroy others further on in the list, such as its children, so
    // each handle is tested again when its turn comes. The frame has a request of its own.
    if (!IsWindow(w) || w == gFrameWindow) continue;
    std::int32_t kind = GetWindowKind(w);
    switch (request) {
      case kEnumDestroyLayerWindows:
        // Windows without a record do not belong to the layer and are left alone.
        if (kind < 0) break;
        if (kind == kKindOffscreen) {
          DisposeGWorld(w);
        } else if (kind >= kKindCheckBox && kind <= kKindVScrollBar) {
          DisposeControl(w);
        } else if (kind == kKindTextField || kind == kKindList) {
          DestroyWindow(w);
        } else if (kind < kFirstChildKind) {
          DisposeWindow(w);
        }
        break;
      case kEnumResetPalette: {
        Pinned d(w);
        // Ports borrow their palettes, so this takes a palette out of every full record and
        // context that uses it before its owner deletes it.
        if (d && d->palette == static_cast<HPALETTE>(value)) {
          d->palette = DefaultPalette();
          if (d->dc) SelectPalette(d->dc, d->palette, TRUE);
        }
        break;
      }
      case kEnumFindWorldBitmap: {
        Pinned d(w);
        // The one request that answers a window; the others end with null.
        if (d && d->kind == kKindOffscreen && d->bitmap == static_cast<HBITMAP>(value)) return w;
        break;
      }
      default:
        break;
    }
  }
  return nullptr;
}
