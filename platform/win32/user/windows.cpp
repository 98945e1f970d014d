// The window tree: creation and destruction, parents and owners, longs, properties, texts,
// geometry and the searches over the tree.
#include <algorithm>
#include <cstring>

#include "platform/win32/gdi_internal.h"
#include "platform/win32/system.h"
#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

// Holds the window tree and the calls that build, search, change and tear it down. Windows are
// owned by a map in the shared state keyed by handle, while parent, owner and child links are
// plain pointers; W turns a handle into a live window or null. Sending a message can run code that
// destroys windows, so the functions here keep handles across a Send and look them up again. A
// freed window moves to a graveyard, which is emptied once no window procedure is running. Child
// lists run from the topmost window to the bottom one, and painting, hit testing and searches rely
// on that order.
class NullHost : public Host {
 public:
  bool Wait(DWORD, bool) override { return false; }
};

LRESULT DesktopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(hwnd, &r);
    FillSys(reinterpret_cast<HDC>(wParam), r, COLOR_BACKGROUND);
    return 1;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Handles count up by 4 and Reset does not rewind them, so a stale handle does not come to name a
// newer window.
HWND NewHandle() {
  State& s = S();
  HWND h = reinterpret_cast<HWND>(s.nextHandle);
  s.nextHandle += 4;
  return h;
}

// A null class name matches every window. A small integer is taken as a class atom; a string is
// looked up, and the resulting class must be the window's own.
bool ClassNameMatches(const Window* w, LPCSTR className) {
  if (!className) return true;
  if (!w->cls) return false;
  if (IS_INTRESOURCE(className)) return w->cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className));
  return FindClass(className) == w->cls;
}

// Lists a window before its own children, as handles, so that a caller can run callbacks and skip
// those that have died since.
void CollectDescendants(const Window* w, std::vector<HWND>& out) {
  for (Window* c : w->children) {
    out.push_back(c->handle);
    CollectDescendants(c, out);
  }
}

// WM_DESTROY goes from the parent down to its children. The handle is looked up again after the
// send because the handler may have finished the window off.
void SendDestroyTree(HWND hwnd) {
  Window* w = W(hwnd);
  if (!w) return;
  Send(w, WM_DESTROY, 0, 0);
  w = W(hwnd);
  if (!w) return;
  std::vector<HWND> children;
  for (Window* c : w->children) children.push_back(c->handle);
  for (HWND c : children) {
    // With the mark set, a DestroyWindow call on this child from a handler returns at once instead
    // of starting a second teardown.
    if (Window* cw = W(c)) cw->destroying = true;
    SendDestroyTree(c);
  }
}

// Detaches the window from everything that refers to it, then retires it without sending a
// message. Resources tied to the handle go first, while the window still resolves; the move out of
// the map comes last.
void FreeWindow(Window* w) {
  State& s = S();
  ReleaseWindowDCs(w);
  KillWindowTimers(w->handle);
  RemoveWindowMessages(w->handle);
  WindowGone(w);
  // A property with an empty name was set by atom and holds no atom reference of its own, so there
  // is nothing to give back.
  for (Property& p : w->props)
    if (!p.name.empty()) GlobalDeleteAtom(p.atom);
  w->props.clear();
  if (w->parent) UnlinkChild(w);
  // Owned windows left behind (their destruction failed) lose their owner.
  for (auto& [h, o] : s.windows)
    if (o->owner == w) o->owner = nullptr;
  if (w->cls) --w->cls->windows;
  if (s.frame == w->handle) s.frame = nullptr;
  // The object outlives its handle: W no longer finds it, but callers further up the stack may
  // still hold the pointer until the graveyard is cleared.
  w->dead = true;
  auto it = s.windows.find(reinterpret_cast<std::uintptr_t>(w->handle));
  if (it != s.windows.end()) {
    s.graveyard.push_back(std::move(it->second));
    s.windows.erase(it);
  }
}

// WM_NCDESTROY goes to the children before their parent, the reverse of WM_DESTROY, so a parent is
// freed after its children have been handled.
void SendNcDestroyTree(HWND hwnd) {
  Window* w = W(hwnd);
  if (!w) return;
  std::vector<HWND> children;
  for (Window* c : w->children) children.push_back(c->handle);
  for (HWND c : children) SendNcDestroyTree(c);
  w = W(hwnd);
  if (!w) return;
  Send(w, WM_NCDESTROY, 0, 0);
  w = W(hwnd);
  if (w) FreeWindow(w);
}

bool CaptionAndFrame(DWORD style) {
  return (style & WS_CAPTION) == WS_CAPTION && (style & WS_THICKFRAME) != 0;
}

POINT DefaultPosition() {
  // Cascade new overlapped windows from the top-left of the screen.
  static int step = 0;
  // The step is caption plus frame, 19 + 4 = 23. Windows land at 0, 23, 46 and so on up to 161 on
  // both axes, and the ninth is back at 0.
  int d = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  POINT p{d * (step % 8), d * (step % 8)};
  ++step;
  return p;
}

// The whole value must fit in the extra bytes: with 8 of them, a 4-byte access at index 4 passes
// and one at 5 fails. Negative indices are refused before the cast to an unsigned type.
int ExtraOffsetOk(const Window* w, int index, int size) {
  return index >= 0 && static_cast<std::size_t>(index) + static_cast<std::size_t>(size) <= w->extra.size();
}

// Serves both reading and writing for the four GetWindowLong and SetWindowLong calls, and returns
// the old value either way. Negative indices name fixed fields; others are byte offsets into the
// extra bytes, where extraSize sets the width of the access.
LONG_PTR WindowLong(Window* w, int index, bool set, LONG_PTR value, int extraSize) {
  LONG_PTR old = 0;
  switch (index) {
    case GWL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      if (set) w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWL_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      if (set) w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWL_HWNDPARENT:
      // For a child this reports the parent and ignores a value to set; SetParent is the call that
      // moves it.
      if (w->IsChild()) return reinterpret_cast<LONG_PTR>(H(w->parent));
      old = reinterpret_cast<LONG_PTR>(H(w->owner));
      if (set) {
        Window* o = W(reinterpret_cast<HWND>(value));
        // Owners are always top-level: naming a child as owner stores the top-level window it sits
        // in.
        w->owner = o ? TopLevelOf(o) : nullptr;
      }
      return old;
    case GWL_ID:
      // Children use this slot for their id, other windows for their menu, just as the menu
      // argument does at creation.
      if (w->IsChild()) {
        old = static_cast<LONG_PTR>(w->id);
        if (set) w->id = static_cast<UINT_PTR>(value);
      } else {
        old = reinterpret_cast<LONG_PTR>(w->menu);
        if (set) w->menu = reinterpret_cast<HMENU>(value);
      }
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
      // The cast through LONG extends the sign, so a style with WS_POPUP set comes back negative
      // when LONG_PTR is 64 bits wide.
      old = static_cast<LONG_PTR>(static_cast<LONG>(field));
      if (set) {
        struct {
          DWORD oldStyle, newStyle;
        } change{field, static_cast<DWORD>(value)};
        HWND h = w->handle;
        // The handler receives a pointer to the change and may edit newStyle; the edited value is
        // what gets stored.
        Send(w, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
        if (!(w = W(h))) return old;
        // The field is picked again because the window was looked up afresh after the send.
        DWORD& target = index == GWL_STYLE ? w->style : w->exStyle;
        target = change.newStyle;
        Send(w, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
      }
      return old;
    }
    case GWL_USERDATA:
      old = w->userData;
      if (set) w->userData = value;
      return old;
    default:
      if (!ExtraOffsetOk(w, index, extraSize)) {
        // Callers can tell a bad offset from a stored 0 only by this error code.
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      if (extraSize == 4) {
        // Copying by bytes allows offsets that are not aligned. The signed type extends the sign
        // of a 32-bit value into the wider result.
        std::int32_t v;
        std::memcpy(&v, w->extra.data() + index, 4);
        old = v;
        if (set) {
          v = static_cast<std::int32_t>(value);
          std::memcpy(w->extra.data() + index, &v, 4);
        }
      } else {
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        if (set) std::memcpy(w->extra.data() + index, &value, sizeof value);
      }
      return old;
  }
}

// Names are compared as atoms. The lookup only finds existing atoms, so asking for an unknown name
// does not create one. The pointer returned goes stale as soon as the list of properties changes.
Property* FindProperty(Window* w, LPCSTR name) {
  ATOM atom = IS_INTRESOURCE(name) ? static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)) : GlobalFindAtomA(name);
  if (!atom) return nullptr;
  for (Property& p : w->props)
    if (p.atom == atom) return &p;
  return nullptr;
}

HWND DeepestAt(Window* parent, POINT pt, bool skipDisabled, bool hitTest, LRESULT* hit);

}  // namespace

State& S() {
  static State* state = new State;  // lives for the run: windows may be torn down at exit
  return *state;
}

// The desktop is made on first use and kept outside the window map, so loops over that map do not
// meet it. It has no class and no parent, and walks up the tree end there.
Window* Desktop() {
  State& s = S();
  if (!s.desktop) {
    s.desktop = std::make_unique<Window>();
    Window* d = s.desktop.get();
    d->isDesktop = true;
    d->handle = NewHandle();
    d->proc = DesktopProc;
    d->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_POPUP;
    d->rect = RECT{0, 0, s.screenWidth, s.screenHeight};
    d->client = d->rect;
    d->text = "";
  }
  return s.desktop.get();
}

// Gives null for a null, unknown or dead handle. The pointer is good until the next call that may
// run a window procedure; after that, ask again.
Window* W(HWND hwnd) {
  if (!hwnd) return nullptr;
  State& s = S();
  Window* d = Desktop();
  if (hwnd == d->handle) return d;
  auto it = s.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
  if (it == s.windows.end() || it->second->dead) return nullptr;
  return it->second.get();
}

Host& CurrentHost() {
  static NullHost none;
  return S().host ? *S().host : none;
}

// Calls the procedure stored in the window, so a subclassed window gets its replacement. The
// message may destroy the window.
LRESULT Send(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!w) return 0;
  return Call(w->proc, w->handle, msg, wParam, lParam);
}

void FreeGraveyard() {
  // At any greater depth a procedure still on the stack may be using a window that has already
  // been freed.
  if (S().procDepth == 0) S().graveyard.clear();
}

// Sums the offsets of the window and its ancestors up to the desktop. A child at 10,10 with no
// border, inside a top-level window at 100,50 whose client area starts at 4,23, has its origin at
// 114,83.
POINT ClientOrigin(const Window* w) {
  POINT p{w->rect.left + w->client.left, w->rect.top + w->client.top};
  for (const Window* x = w->parent; x && !x->isDesktop; x = x->parent) {
    p.x += x->rect.left + x->client.left;
    p.y += x->rect.top + x->client.top;
  }
  if (w->isDesktop) p = POINT{0, 0};
  return p;
}

RECT WindowScreenRect(const Window* w) {
  // The rectangle of a child is relative to its parent's client area, so it needs shifting; that
  // of a top-level window is already on the screen.
  if (w->isDesktop || !w->parent) return w->rect;
  POINT o = ClientOrigin(w->parent);
  return Offset(w->rect, o.x, o.y);
}

RECT ClientScreenRect(const Window* w) {
  POINT o = ClientOrigin(w);
  return RECT{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
}

// One hidden ancestor is enough to hide the window, whatever its own style says.
bool VisibleChain(const Window* w) {
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

// A window counts as its own ancestor here, which lets SetParent refuse a window as its own parent
// with the same test.
bool IsAncestor(const Window* ancestor, const Window* w) {
  for (; w; w = w->parent)
    if (w == ancestor) return true;
  return false;
}

Window* TopLevelOf(Window* w) {
  while (w && w->parent && !w->parent->isDesktop) w = w->parent;
  return w;
}

// Starts from the window's rectangle cut to the screen, then walks up the tree, cutting to the
// client area of each parent and taking away what lies on top. The result is in screen coordinates
// and is empty if an ancestor is hidden.
Region VisibleRegion(const Window* w, bool clientOnly, bool clipChildren, bool clipSiblings) {
  if (!VisibleChain(w)) return Region();
  State& s = S();
  RECT screen{0, 0, s.screenWidth, s.screenHeight};
  RECT r = clientOnly ? ClientScreenRect(w) : WindowScreenRect(w);
  Region vis(Intersect(r, screen));
  bool clipSibs = clipSiblings;
  for (const Window* x = w; x->parent && !vis.Empty(); x = x->parent) {
    const Window* p = x->parent;
    if (!p->isDesktop) vis &= ClientScreenRect(p);
    if (clipSibs || x->IsTopLevel()) {
      for (Window* sib : p->children) {
        // Siblings before this one in the list are above it and cover it; those after it are below
        // and take nothing away.
        if (sib == x) break;
        if (sib->style & WS_VISIBLE) vis -= WindowScreenRect(sib);
      }
    }
    // From here up, the parent's own style decides whether its siblings are cut out. The argument
    // speaks for the first level alone.
    clipSibs = (p->style & WS_CLIPSIBLINGS) != 0;
  }
  if (clipChildren && !vis.Empty())
    for (Window* c : w->children)
      if (c->style & WS_VISIBLE) vis -= WindowScreenRect(c);
  return vis;
}

// Puts the child into its new parent's list at the place insertAfter asks for, without unlinking
// it from an old one; the caller must do that first.
void LinkChild(Window* parent, Window* child, HWND insertAfter) {
  child->parent = parent;
  auto& list = parent->children;
  bool topmost = (child->exStyle & WS_EX_TOPMOST) && parent->isDesktop;
  std::size_t pos = 0;
  if (insertAfter == HWND_BOTTOM) {
    pos = list.size();
    if (parent->isDesktop && !topmost) {
      pos = list.size();
    }
  } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    pos = 0;
  } else {
    auto it = std::find(list.begin(), list.end(), W(insertAfter));
    // The place is just behind the named window: found at index 2, the child goes in at 3. A
    // window that is not in this list sends it to the top.
    pos = it == list.end() ? 0 : static_cast<std::size_t>(it - list.begin()) + 1;
  }
  if (parent->isDesktop) {
    // Topmost windows stay above the others.
    std::size_t firstNormal = 0;
    while (firstNormal < list.size() && (list[firstNormal]->exStyle & WS_EX_TOPMOST)) ++firstNormal;
    // Topmost windows form the front of the desktop's list. With two of them, a normal window
    // asked to the top lands at index 2, and a topmost one asked to the bottom stops there as
    // well.
    if (topmost) pos = std::min(pos, firstNormal);
    else pos = std::max(pos, firstNormal);
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(pos, list.size())), child);
}

void UnlinkChild(Window* child) {
  auto& list = child->parent->children;
  list.erase(std::remove(list.begin(), list.end(), child), list.end());
}

// Searches the top-level windows from the top down and compares the stored text, without sending
// WM_GETTEXT. A null title matches any text.
Window* FindWindowByClassAndTitle(LPCSTR className, LPCSTR title) {
  for (Window* w : Desktop()->children) {
    if (!ClassNameMatches(w, className)) continue;
    if (title && w->text != title) continue;
    return w;
  }
  return nullptr;
}

namespace {

HWND DeepestAt(Window* parent, POINT pt, bool skipDisabled, bool hitTest, LRESULT* hit) {
  // The list is copied because a WM_NCHITTEST handler may change it; the handle test drops windows
  // that have died since.
  for (Window* c : std::vector<Window*>(parent->children)) {
    if (!W(c->handle) || !(c->style & WS_VISIBLE) || !Contains(WindowScreenRect(c), pt)) continue;
    if ((c->style & WS_DISABLED) && skipDisabled) {
      // A disabled top-level window still takes the point, marked as HTERROR, so the click does
      // not fall through to the window behind it.
      if (c->IsTopLevel()) {
        if (hit) *hit = HTERROR;
        return c->handle;
      }
      return nullptr;  // the parent takes what falls on a disabled child
    }
    // Children are tried only inside the client area, so a point on the border or caption belongs
    // to this window. A minimised window shows no children to hit.
    if (!(c->style & WS_MINIMIZE) && Contains(ClientScreenRect(c), pt)) {
      HWND inner = DeepestAt(c, pt, skipDisabled, hitTest, hit);
      if (inner) return inner;
    }
    LRESULT h = hitTest ? Send(c, WM_NCHITTEST, 0, MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y))) : HTCLIENT;
    // A transparent answer sends the search on to the siblings underneath.
    if (h == HTTRANSPARENT) continue;
    if (hit) *hit = h;
    return c->handle;
  }
  return nullptr;
}

}  // namespace

// Always gives a window: where nothing else is hit, the desktop is returned with HTNOWHERE.
HWND WindowAtPoint(POINT pt, LRESULT* hit) {
  HWND h = DeepestAt(Desktop(), pt, true, true, hit);
  if (!h) {
    if (hit) *hit = HTNOWHERE;
    return Desktop()->handle;
  }
  return h;
}

// Brings the module back to an empty state. Windows go first, through the normal teardown and its
// messages, and the classes go after them because windows point at their class.
void Reset() {
  State& s = S();
  std::vector<HWND> tops;
  for (Window* w : Desktop()->children) tops.push_back(w->handle);
  for (HWND h : tops) DestroyWindow(h);
  // Anything left (windows whose destruction was refused along the way) goes too.
  while (!s.windows.empty()) {
    // These windows are freed without messages. FreeWindow takes the entry out of the map, which
    // is what ends the loop.
    Window* w = s.windows.begin()->second.get();
    FreeWindow(w);
  }
  ResetQueue();
  ResetTimers();
  ResetHooks();
  ResetInput();
  ResetPaint();
  ResetCursors();
  while (!s.classes.empty()) {
    WindowClass* c = s.classes.back().get();
    c->windows = 0;
    // Atoms from 0xC000 up are string atoms that hold a reference; lower ones are plain integers
    // with nothing to release.
    if (c->atom >= 0xC000) GlobalDeleteAtom(c->atom);
    s.classes.pop_back();
  }
  s.predefinedRegistered = false;
  s.frame = s.active = s.focus = s.capture = nullptr;
  s.appActive = true;
  s.menuHooks = nullptr;
  s.dropHandler = nullptr;
  s.graveyard.clear();
  // The desktop itself survives a reset and keeps its handle; just its children and its pending
  // painting are dropped.
  Desktop()->children.clear();
  Desktop()->update.Clear();
  Desktop()->needErase = Desktop()->needNcPaint = Desktop()->internalPaint = false;
}

void SetFrameWindow(HWND hwnd) {
  Window* w = W(hwnd);
  // A handle that is not a live top-level window clears the frame instead of being refused.
  S().frame = w && w->IsTopLevel() ? hwnd : nullptr;
  if (!S().frame) return;
  SetWindowPos(hwnd, nullptr, 0, 0, S().screenWidth, S().screenHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  CurrentHost().SetTitle(w->text.c_str());
}

// The stored handle may outlive its window, so it is tested before it is given out.
HWND GetFrameWindow() { return W(S().frame) ? S().frame : nullptr; }

void SetMenuBarHooks(const MenuBarHooks* hooks) { S().menuHooks = hooks; }
void SetDropFilesHandler(DropFilesHandler handler) { S().dropHandler = handler; }
void SetHost(Host* host) { S().host = host; }
Host* GetHost() { return S().host; }

}  // namespace win32::user

namespace win32 {
using namespace user;

// Builds the window in a fixed order: check class and parent, settle style and position, enter it
// in the map and the tree, then send WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE,
// and show it last. Any of these messages may destroy the window, so the handle is looked up after
// each and null is returned if it is gone.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  WindowClass* cls = FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return nullptr;
  }
  Window* parentW = nullptr;
  Window* ownerW = nullptr;
  if (style & WS_CHILD) {
    parentW = W(parent);
    if (!parentW) {
      SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
  } else {
    parentW = Desktop();
    if (parent) {
      Window* p = W(parent);
      if (!p) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      // The parent of a window without WS_CHILD becomes its owner, raised to top level; the
      // desktop counts as no owner.
      ownerW = p->isDesktop ? nullptr : TopLevelOf(p);
    }
  }
  State& s = S();
  bool topLevel = parentW->isDesktop;
  // Overlapped windows always have a caption and clip their siblings.
  if (topLevel && !(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  if (topLevel) style |= WS_CLIPSIBLINGS;
  // x decides for y, and width for height: the second value of a pair is ignored when the first is
  // CW_USEDEFAULT. Popups and children get zeros in place of the cascade.
  if (x == CW_USEDEFAULT || width == CW_USEDEFAULT) {
    if (topLevel && !(style & WS_POPUP)) {
      POINT p = DefaultPosition();
      if (x == CW_USEDEFAULT) {
        x = p.x;
        y = p.y;
      }
      if (width == CW_USEDEFAULT) {
        // An 800 by 600 screen gives a window of 600 by 450.
        width = s.screenWidth * 3 / 4;
        height = s.screenHeight * 3 / 4;
      }
    } else {
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) width = height = 0;
    }
  }
  // While there is no frame window, an unowned top-level window with a full caption and a sizing
  // border takes that role and is stretched over the screen.
  bool becomesFrame = !GetFrameWindow() && topLevel && !ownerW && CaptionAndFrame(style) && !(style & WS_CHILD);
  if (becomesFrame) {
    x = y = 0;
    width = s.screenWidth;
    height = s.screenHeight;
  }

  auto owned = std::make_unique<Window>();
  Window* w = owned.get();
  w->handle = NewHandle();
  w->cls = cls;
  w->proc = cls->proc;
  // These bits are held back until the end, where ShowWindow brings them in; the CREATESTRUCT
  // still carries them as requested.
  w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  w->exStyle = exStyle;
  w->owner = ownerW;
  w->instance = instance;
  if (style & WS_CHILD)
    w->id = reinterpret_cast<UINT_PTR>(menu);
  else
    w->menu = menu;
  w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  w->client = RECT{0, 0, w->Width(), w->Height()};
  ++cls->windows;
  HWND hwnd = w->handle;
  s.windows.emplace(reinterpret_cast<std::uintptr_t>(hwnd), std::move(owned));
  // The window is in the map and the tree before its first message, so a handler can already use
  // its handle.
  LinkChild(parentW, w, HWND_TOP);
  if (becomesFrame) s.frame = hwnd;

  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = w->Width();
  cs.cy = w->Height();
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  // Overlapped and sizable windows keep to their tracking limits from the start.
  if (!(style & WS_CHILD) || (style & WS_THICKFRAME)) {
    MINMAXINFO mmi{};
    MinMaxInfo(w, &mmi);
    if (!(w = W(hwnd))) return nullptr;
    // The maximum is applied first and the minimum after it, so for a sizable window the minimum
    // wins if the two conflict. The frame window is then set back to the full screen whatever the
    // limits say.
    int cx = std::clamp<int>(w->Width(), 0, mmi.ptMaxTrackSize.x);
    int cy = std::clamp<int>(w->Height(), 0, mmi.ptMaxTrackSize.y);
    if (style & WS_THICKFRAME) {
      cx = std::max<int>(cx, mmi.ptMinTrackSize.x);
      cy = std::max<int>(cy, mmi.ptMinTrackSize.y);
    }
    if (becomesFrame) {
      cx = s.screenWidth;
      cy = s.screenHeight;
    }
    w->rect.right = w->rect.left + cx;
    w->rect.bottom = w->rect.top + cy;
    cs.cx = cx;
    cs.cy = cy;
  }

  if (!Send(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // A refused WM_NCCREATE skips WM_DESTROY and goes straight to WM_NCDESTROY. The mark keeps a
    // handler from starting a second teardown.
    if ((w = W(hwnd))) {
      w->destroying = true;
      SendNcDestroyTree(hwnd);
    }
    return nullptr;
  }
  if (!(w = W(hwnd))) return nullptr;
  {
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = w->rect;
    Send(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params.rgrc[0]));
    if (!(w = W(hwnd))) return nullptr;
    RECT c = params.rgrc[0];
    // The handler answers in the coordinates of the window rectangle; the client area is stored
    // relative to its corner. A window at 100,50 answered with 104,73 keeps 4,23. An inverted
    // result becomes empty.
    w->client = RECT{c.left - w->rect.left, c.top - w->rect.top, c.right - w->rect.left, c.bottom - w->rect.top};
    if (w->client.right < w->client.left) w->client.right = w->client.left;
    if (w->client.bottom < w->client.top) w->client.bottom = w->client.top;
  }
  // By now the window has been set up in full, so a refusal here takes the ordinary route through
  // DestroyWindow.
  if (Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!(w = W(hwnd))) return nullptr;
  Send(w, WM_SIZE, SIZE_RESTORED,
       MAKELONG(static_cast<WORD>(w->client.right - w->client.left), static_cast<WORD>(w->client.bottom - w->client.top)));
  if (!(w = W(hwnd))) return nullptr;
  Send(w, WM_MOVE, 0,
       MAKELONG(static_cast<WORD>(w->rect.left + w->client.left), static_cast<WORD>(w->rect.top + w->client.top)));
  if (!(w = W(hwnd))) return nullptr;
  if (becomesFrame) CurrentHost().SetTitle(w->text.c_str());

  if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    // Minimising wins when both bits are given.
    int cmd = (style & WS_MINIMIZE) ? SW_MINIMIZE : SW_MAXIMIZE;
    if (!(style & WS_VISIBLE)) {
      // The state is taken on without showing the window.
      ShowWindow(hwnd, cmd);
      if ((w = W(hwnd))) {
        SetWindowPosInternal(w, nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    } else {
      ShowWindow(hwnd, cmd);
    }
  } else if (style & WS_VISIBLE) {
    ShowWindow(hwnd, SW_SHOW);
  }
  // Showing the window runs handlers too, so it must still exist for its handle to be returned.
  return W(hwnd) ? hwnd : nullptr;
}

// Hides the window, passes activation on, destroys the windows it owns, then sends WM_DESTROY down
// the tree and WM_NCDESTROY back up, freeing windows on the way. The desktop is refused.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = W(hwnd);
  if (!w || w->isDesktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A second call during the teardown reports success and leaves the work to the first.
  if (w->destroying) return TRUE;
  w->destroying = true;
  if (w->style & WS_VISIBLE) {
    UINT flags = SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    // An active window may hand on activation while it is hidden; hiding any other one must not
    // disturb the active window.
    if (S().active != hwnd) flags |= SWP_NOACTIVATE;
    SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, flags);
    if (!(w = W(hwnd))) return TRUE;
  }
  if (S().active == hwnd) ActivateNextAfter(w);
  // Owned windows go first.
  if (w->IsTopLevel()) {
    // Destroying one owned window may take others with it, so handles are collected first; those
    // already gone simply fail.
    std::vector<HWND> owned;
    for (Window* o : Desktop()->children)
      if (o->owner == w) owned.push_back(o->handle);
    for (HWND o : owned) DestroyWindow(o);
  }
  SendDestroyTree(hwnd);
  SendNcDestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return W(hwnd) != nullptr; }

// Climbs only while the windows passed are children, so an owned popup is not a child of its
// owner. A window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  Window* p = W(parent);
  Window* w = W(hwnd);
  if (!p || !w || p == w) return FALSE;
  for (Window* x = w; x && x->IsChild(); x = x->parent)
    if (x->parent == p) return TRUE;
  return FALSE;
}

HWND GetDesktopWindow() { return Desktop()->handle; }

// A child reports its parent and a popup its owner. An overlapped window reports null even if it
// has an owner.
HWND GetParent(HWND hwnd) {
  Window* w = W(hwnd);
  if (!w || w->isDesktop) return nullptr;
  if (w->style & WS_CHILD) return w->parent && !w->parent->isDesktop ? w->parent->handle : nullptr;
  return (w->style & WS_POPUP) ? H(w->owner) : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = W(hwnd);
  if (!w || w->isDesktop) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return H(w->parent);
    case GA_ROOT:
      return H(TopLevelOf(w));
    case GA_ROOTOWNER: {
      Window* r = TopLevelOf(w);
      while (r->owner) r = r->owner;
      return r->handle;
    }
  }
  return nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  Window* w = W(hwnd);
  Window* p = newParent ? W(newParent) : Desktop();
  // Moving a window beneath itself or one of its own descendants would close the tree into a loop.
  if (!w || !p || w->isDesktop || IsAncestor(w, p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND old = H(w->parent);
  bool visible = (w->style & WS_VISIBLE) != 0;
  // A visible window is hidden at its old place and shown at the new one, so both places go
  // through the usual position change. The handle is checked in between because hiding runs
  // handlers.
  if (visible) {
    SetWindowPosInternal(w, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!(w = W(hwnd))) return old;
  }
  UnlinkChild(w);
  LinkChild(p, w, HWND_TOP);
  if (p->isDesktop) w->owner = nullptr;
  // Drawing contexts already handed out depend on the place in the tree and need bringing up to
  // date before the window is shown again.
  RefreshDCs();
  if (visible)
    SetWindowPosInternal(w, nullptr, 0, 0, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  // The first child in the list is the topmost, so GW_HWNDNEXT moves down the stack and
  // GW_HWNDPREV up. Both give null at the ends.
  Window* w = W(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
  if (cmd == GW_OWNER) return H(w->owner);
  if (!w->parent) return nullptr;
  auto& list = w->parent->children;
  auto it = std::find(list.begin(), list.end(), w);
  switch (cmd) {
    case GW_HWNDFIRST:
      return list.front()->handle;
    case GW_HWNDLAST:
      return list.back()->handle;
    case GW_HWNDNEXT:
      return it != list.end() && it + 1 != list.end() ? (*(it + 1))->handle : nullptr;
    case GW_HWNDPREV:
      return it != list.begin() && it != list.end() ? (*(it - 1))->handle : nullptr;
  }
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
  Window* w = hwnd ? W(hwnd) : Desktop();
  if (!w || w->children.empty()) return nullptr;
  return w->children.front()->handle;
}

HWND GetLastActivePopup(HWND owner) {
  Window* w = W(owner);
  if (!w) return nullptr;
  Window* popup = W(w->lastActivePopup);
  // The remembered popup counts only if it still exists, is still owned by this window, is visible
  // and is enabled; otherwise the owner's own handle is the answer.
  if (popup && popup->owner == w && (popup->style & WS_VISIBLE) && !(popup->style & WS_DISABLED)) return popup->handle;
  return owner;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) { return H(FindWindowByClassAndTitle(className, windowName)); }

// Visits all descendants, not just direct children, from a list taken beforehand. Windows
// destroyed by the callback are skipped and new ones are not seen. A callback that returns false
// stops the walk and makes the result FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  Window* p = parent ? W(parent) : Desktop();
  if (!p || !proc) return FALSE;
  std::vector<HWND> all;
  CollectDescendants(p, all);
  for (HWND h : all) {
    if (!W(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

// Windows here belong to one thread, so for the current thread this is the same as EnumWindows and
// for any other id it fails.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (threadId != GetCurrentThreadId() || !proc) return FALSE;
  return EnumWindows(proc, lParam);
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> tops;
  for (Window* w : Desktop()->children) tops.push_back(w->handle);
  for (HWND h : tops) {
    if (!W(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  if (!W(hwnd)) return 0;
  if (processId) *processId = 1;
  return GetCurrentThreadId();
}

LONG_PTR GetWindowLongA(HWND hwnd, int index) {
  Window* w = W(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return WindowLong(w, index, false, 0, 4);
}

// Unlike the reading call, this refuses the desktop, whose procedure and style are therefore out
// of reach here.
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = W(hwnd);
  if (!w || w->isDesktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return WindowLong(w, index, true, value, 4);
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  Window* w = W(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return WindowLong(w, index, false, 0, sizeof(LONG_PTR));
}

// Differs from SetWindowLongA in the width used for the extra bytes, which is that of a pointer;
// the fixed fields are handled alike.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = W(hwnd);
  if (!w || w->isDesktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return WindowLong(w, index, true, value, sizeof(LONG_PTR));
}

WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = W(hwnd);
  if (!w || !ExtraOffsetOk(w, index, 2)) return 0;
  WORD v;
  std::memcpy(&v, w->extra.data() + index, 2);
  return v;
}

// Reaches the extra bytes alone, never the fixed fields. A bad offset returns 0 without setting an
// error.
WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Window* w = W(hwnd);
  if (!w || !ExtraOffsetOk(w, index, 2)) return 0;
  WORD v;
  std::memcpy(&v, w->extra.data() + index, 2);
  std::memcpy(w->extra.data() + index, &value, 2);
  return v;
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = W(hwnd);
  if (!w || !name) return FALSE;
  // Setting an existing property replaces its data and takes no second atom reference, so a single
  // removal is enough to balance it.
  if (Property* p = FindProperty(w, name)) {
    p->data = data;
    return TRUE;
  }
  Property p;
  if (IS_INTRESOURCE(name)) {
    p.atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
  } else {
    p.atom = GlobalAddAtomA(name);
    if (!p.atom) return FALSE;
    // The stored name also marks that this property owns an atom reference, which RemovePropA and
    // FreeWindow give back.
    p.name = name;
  }
  p.data = data;
  w->props.push_back(std::move(p));
  return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  Window* w = W(hwnd);
  if (!w || !name) return nullptr;
  Property* p = FindProperty(w, name);
  return p ? p->data : nullptr;
}

// Returns the data to the caller, who is left to free whatever it refers to.
HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  Window* w = W(hwnd);
  if (!w || !name) return nullptr;
  Property* p = FindProperty(w, name);
  if (!p) return nullptr;
  HANDLE data = p->data;
  if (!p->name.empty()) GlobalDeleteAtom(p->atom);
  w->props.erase(w->props.begin() + (p - w->props.data()));
  return data;
}

// The text travels as WM_SETTEXT, so the window procedure decides what to do with it. A null text
// is sent as an empty one.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  Window* w = W(hwnd);
  if (!w) return FALSE;
  return static_cast<BOOL>(Send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowTextA(HWND hwnd, LPSTR text, int max) {
  Window* w = W(hwnd);
  if (!text || max <= 0) return 0;
  // The buffer is made an empty string before the window is checked, so the caller can read it
  // even after a bad handle.
  text[0] = '\0';
  if (!w) return 0;
  return static_cast<int>(Send(w, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND hwnd) {
  Window* w = W(hwnd);
  if (!w) return 0;
  return static_cast<int>(Send(w, WM_GETTEXTLENGTH, 0, 0));
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = W(hwnd);
  if (!w || !rect) return FALSE;
  *rect = WindowScreenRect(w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = W(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  Window* w = W(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOrigin(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  Window* w = W(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOrigin(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// A null window stands for the screen, whose origin is 0,0. An unknown handle returns 0 and leaves
// the points alone.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Window* w = W(from);
    if (!w) return 0;
    a = ClientOrigin(w);
  }
  if (to) {
    Window* w = W(to);
    if (!w) return 0;
    b = ClientOrigin(w);
  }
  // Mapping from a window whose client origin is 114,83 to one at 100,50 adds 14 and 33. The same
  // shifts are packed into the result, x in the low word and y in the high one.
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

HWND WindowFromPoint(POINT point) {
  if (HWND h = DeepestAt(Desktop(), point, true, true, nullptr)) return h;
  // When no window is hit, the desktop answers for points on the screen and null for points beyond
  // it.
  return Contains(Desktop()->rect, point) ? Desktop()->handle : nullptr;
}

// Looks at direct children alone, from the top down, and sends no hit-test message. The flags pick
// which children to pass over.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  Window* p = W(parent);
  if (!p) return nullptr;
  // The point is in client coordinates, so the window rectangle is shifted to match. Border and
  // caption then lie at negative coordinates and still count as inside.
  RECT bounds = Offset(WindowScreenRect(p), -ClientOrigin(p).x, -ClientOrigin(p).y);
  if (!p->isDesktop && !Contains(bounds, point)) return nullptr;
  POINT o = ClientOrigin(p);
  POINT screen{point.x + o.x, point.y + o.y};
  for (Window* c : std::vector<Window*>(p->children)) {
    if (!W(c->handle)) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (Contains(WindowScreenRect(c), screen)) return c->handle;
  }
  // A point inside the parent that falls on no accepted child belongs to the parent.
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

}  // namespace win32
