// Window Manager: the layer's start-up and shutdown, the record every window of
// the layer carries (WindowData), document windows as children of the frame
// window that plays the desktop, and the Macintosh window routines over them.
//
// Global coordinates count from the frame's top-left inside its border, below its
// caption; the menu bar lies inside global space at the top.
#pragma once

#include <cstdint>

#include "platform/win32/gdi.h"
#include "toolbox/types.h"

// Window kinds (the kind field of WindowData).
constexpr std::int32_t kKindFrame = 1024;
constexpr std::int32_t kKindOffscreen = 1025;
constexpr std::int32_t kKindScreenPort = 1026;
constexpr std::int32_t kKindPortWithoutDC = 1027;
constexpr std::int32_t kKindDesktopPort = 1028;
constexpr std::int32_t kKindCheckBox = 1029;
constexpr std::int32_t kKindRadioButton = 1030;
constexpr std::int32_t kKindPushButton = 1031;
constexpr std::int32_t kKindHScrollBar = 1032;
constexpr std::int32_t kKindVScrollBar = 1033;
constexpr std::int32_t kKindTextField = 1034;
constexpr std::int32_t kKindList = 1035;
// Kinds below this are the layer's own windows and ports; controls, fields and
// lists keep smaller records, and a window without a record counts as this.
constexpr std::int32_t kFirstChildKind = 1029;

constexpr std::int32_t kFrameRefCon = -777;
constexpr std::int32_t kNoRefCon = -32768;  // GetWRefCon of a window without a record

constexpr std::int32_t kWindowDataDialog = 1;  // flags bit 0: a dialog port

// The layer's record of one window, in one moveable zero-initialised block attached
// to the window's user-data slot.
struct WindowData {
  std::int32_t kind;
  std::int32_t refCon;
  std::int32_t flags;
  win32::HBITMAP savedBitmap;  // offscreen worlds
  win32::HPALETTE palette;
  win32::HCURSOR cursor;  // frame window: the cursor shown over client areas
  win32::HDC dc;
  std::int32_t textMode;
  win32::HGLOBAL penBlock;   // PenState
  win32::HGLOBAL gdiBlock;   // PortGdiState
  void* installedMenus;      // frame window: its installed menus
  win32::HGLOBAL pixelCopy;  // offscreen worlds
  win32::HBITMAP bitmap;     // offscreen worlds
  win32::HGLOBAL dibBlock;   // offscreen worlds
  void* pixels;              // offscreen worlds on a DIB section
  void* accelerators;        // frame window: its accelerator table
  std::int32_t bounds[4];    // offscreen worlds: left, top, width, height
  std::int32_t operationColor;
  Rect zoomRect;  // standard state in global coordinates; empty until set
  Rect clipRect;  // the client rectangle, in device pixels
  win32::HRGN updateRgn;  // saved by BeginUpdate
  std::int32_t updating;
  Rect paintRect;
  std::uint32_t updatesBegun;  // counts BeginUpdate
};

// Start-up, shutdown and records.

using UpdateCallback = void (*)(WindowPtr window);
using QuitCallback = std::int32_t (*)();
using IconNameCallback = const char* (*)(std::int32_t refCon);

// Starts the layer; the class name is also the frame window's title. Null: no frame.
void InitToolbox(const char* frameClassName);
void ShutdownToolbox();
// 1 when a window of the frame class exists (it is brought forward and restored).
std::int32_t BringRunningInstanceForward(const char* frameClassName);

std::int32_t AttachWindowData(WindowPtr window, std::int32_t refCon, std::int32_t dialog, std::int32_t kind);
void DisposeWindowData(WindowPtr window);
// Pins the record; every lock is undone with UnlockWindowData. Null without a record.
WindowData* LockWindowData(WindowPtr window);
void UnlockWindowData(WindowPtr window);
// The kind, -1 without a record.
std::int32_t GetWindowKind(WindowPtr window);
win32::HDC GetWindowDataDC(WindowPtr window);
win32::HPALETTE GetWindowPalette(WindowPtr window);

void SetUpdateCallback(UpdateCallback callback);
UpdateCallback GetUpdateCallback();
void SetQuitCallback(QuitCallback callback);
QuitCallback GetQuitCallback();
void SetIconNameCallback(IconNameCallback callback);
IconNameCallback GetIconNameCallback();

void RedrawFrameWindow();

// Window Manager routines. Rectangles and points are global unless noted.

WindowPtr NewWindow(void* storage, const Rect* bounds, ConstStr255Param title, std::int16_t visible,
                    std::int16_t procID, WindowPtr behind, std::int16_t goAway, std::int32_t refCon);
// Window templates are not read: always null.
WindowPtr GetNewWindow(std::int16_t id, void* storage, WindowPtr behind);
void DisposeWindow(WindowPtr window);
void ShowWindow(WindowPtr window);
void HideWindow(WindowPtr window);
void BringToFront(WindowPtr window);
// behind: null to the bottom, kInFront to the front.
void SendBehind(WindowPtr window, WindowPtr behind);
void HiliteWindow(WindowPtr window, std::int16_t hilite);
void MoveWindow(WindowPtr window, std::int16_t h, std::int16_t v, std::int16_t front);
void SizeWindow(WindowPtr window, std::int16_t width, std::int16_t height, std::int16_t update);
void ZoomWindow(WindowPtr window, std::int16_t part, std::int16_t front);
// limits: left = minimum width, top = minimum height, right = maximum width, bottom =
// maximum height. Answers height << 16 | width, 0 when its block cannot be made.
std::int32_t GrowWindow(WindowPtr window, Point start, const Rect* limits);
void DragWindow(WindowPtr window, Point start, const Rect* limits);
std::int16_t TrackBox(WindowPtr window, Point where, std::int16_t part);
std::int16_t TrackGoAway(WindowPtr window, Point where);
// window: in, the event's window (or null); out, the window the part belongs to.
std::int16_t FindWindow(Point where, WindowPtr* window);
std::int32_t DragGrayRgn(win32::HRGN region, Point start, const Rect* limit, const Rect* slop, std::int16_t axis,
                         void (*action)());
void SetWTitle(WindowPtr window, ConstStr255Param title);
void GetWTitle(WindowPtr window, StringPtr title);
std::int32_t GetWRefCon(WindowPtr window);
void SetWRefCon(WindowPtr window, std::int32_t refCon);
WindowPtr GetNextWindow(WindowPtr window);
// In the window's local coordinates.
Rect* GetPortRect(Rect* out, WindowPtr window);
void DrawGrowIcon(WindowPtr window);
// In the current port's local coordinates.
void InvalRect(const Rect* rect);
void ValidRect(const Rect* rect);
void InvalRgn(win32::HRGN region);
// Scratch regions, overwritten by the next call.
win32::HRGN GetGrayRgn();
win32::HRGN GetWindowStructureRgn(WindowPtr window);
win32::HRGN GetWindowContentRgn(WindowPtr window);
win32::HRGN GetWindowUpdateRgn(WindowPtr window);
void SetWindowStandardState(WindowPtr window, std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom);
void CopyWindowUpdateRgn(WindowPtr window, win32::HRGN region);
void GetWindowUpdateBox(WindowPtr window, Rect* box);
void BeginUpdate(WindowPtr window);
void EndUpdate(WindowPtr window);
// The window's updates begun so far: taken before a handler is given its update event.
std::uint32_t UpdatesBegun(WindowPtr window);
// After a handler that took a window's update without drawing it: validates what is still
// invalid, so the window does not ask for WM_PAINT again at once. A handler that began the
// update (begunBefore differs) had its paint validate what was pending: what was made
// invalid since, as by a dialog closed over the window meanwhile, waits for the next update.
void ValidateUnpaintedUpdate(WindowPtr window, std::uint32_t begunBefore);
void PaintOne(WindowPtr window, win32::HRGN region);
void PaintBehind(WindowPtr window, win32::HRGN region);
void CalcVis(WindowPtr window);
void CalcVisBehind(WindowPtr window, win32::HRGN region);
// Edge bits of the last hit code: 1 right, 2 bottom, 4 left, 8 top.
std::int32_t GetGrowEdges();
std::int32_t GetWindowFrameWidth(std::int16_t procID);
void FillWithCaptionColor(const Rect* rect);
std::int32_t IsNotFrontWindowPalette(win32::HPALETTE palette);

// Requests of EnumLayerWindows.
constexpr std::int32_t kEnumDestroyLayerWindows = 1;
constexpr std::int32_t kEnumDestroyFrame = 2;
constexpr std::int32_t kEnumResetPalette = 3;    // value: the palette
constexpr std::int32_t kEnumFindWorldBitmap = 4;  // value: the bitmap; answers the world
WindowPtr EnumLayerWindows(std::int32_t request, void* value);

// "In front of all" for NewWindow and SendBehind.
inline WindowPtr const kInFront = reinterpret_cast<WindowPtr>(static_cast<std::intptr_t>(-1));

// Layer globals.
extern WindowPtr gFrameWindow;
extern WindowPtr gScreenPort;
extern win32::POINT gGlobalOrigin;  // screen position of global (0, 0)
extern win32::HBRUSH gWindowColorBrush;
extern std::int32_t gBeepFrequency;
extern double gBeepLength;  // the application's beeps last twice this, in milliseconds

// Class names.
constexpr const char* kDefaultFrameClass = "kelvQ_FrameWindow";
constexpr const char* kGenericWindowClass = "GenericWindow";
constexpr const char* kDrawPictureClass = "DrawPicture";
constexpr const char* kUserItemClass = "UserItem";
constexpr const char* kOffscreenWindowClass = "OffscreenWindow";
constexpr const char* kOpenPortClass = "OpenPort";
// The frame class in use.
const char* FrameClassName();
