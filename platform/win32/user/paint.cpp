// Update regions and WM_PAINT, window device contexts clipped to what of the window shows,
// and scrolling of window contents.
#include <algorithm>

#include "platform/win32/gdi_internal.h"
#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

// Tracks which parts of windows are stale and hands out device contexts that draw only where a
// window shows. Invalidation adds to a window's update region, kept relative to the window's
// top-left corner, and carries the area on to children; validation and BeginPaint take it away.
// NextWindowToPaint searches the window tree for pending paint, while PaintNow sends the messages
// at once. A record list ties DCs to windows and clips, so Refresh can rebuild a DC's visible
// region later. Handlers may destroy windows, so a window is looked up again by handle after a
// message before further use.
struct DcRecord {
  HDC dc = nullptr;
  HWND hwnd = nullptr;
  DWORD flags = 0;  // DCX_WINDOW, DCX_CLIPCHILDREN, DCX_CLIPSIBLINGS
  // Set for the DC a CS_OWNDC window keeps. Release calls leave it alive; it goes only with
  // ReleaseWindowDCs or ResetPaint.
  bool own = false;
  bool hasClip = false;
  Region clip;  // screen coordinates: only this may be drawn (paint and GetDCEx regions)
  // The excluded area is in screen coordinates too, and is subtracted after clip is applied, so it
  // wins where both overlap.
  bool hasExclude = false;
  Region exclude;
};

// Allocated once and never destroyed, so no static destructor tears the list down at exit. Adding
// or erasing a record can move the others: a pointer from Find holds only until the next NewDC or
// Drop.
std::vector<DcRecord>& Records() {
  static std::vector<DcRecord>* records = new std::vector<DcRecord>;
  return *records;
}

DcRecord* Find(HDC dc) {
  for (DcRecord& r : Records())
    if (r.dc == dc) return &r;
  return nullptr;
}

DWORD StyleFlags(const Window* w) {
  DWORD f = 0;
  if (w->style & WS_CLIPCHILDREN) f |= DCX_CLIPCHILDREN;
  f |= w->SiblingClip();
  return f;
}

POINT DcOrigin(const Window* w, DWORD flags) {
  if (flags & DCX_WINDOW) {
    RECT r = WindowScreenRect(w);
    return POINT{r.left, r.top};
  }
  return ClientOrigin(w);
}

// Recomputes origin and visible region from the window's present state, so it must run again
// whenever the window or the record's clips change. A record whose window is gone is left as it
// was.
void Refresh(DcRecord& r) {
  Window* w = W(r.hwnd);
  if (!w || !r.dc) return;
  Region vis;
  if (w->isDesktop) {
    vis = Region(RECT{0, 0, S().screenWidth, S().screenHeight});
  } else {
    vis = VisibleRegion(w, !(r.flags & DCX_WINDOW), (r.flags & DCX_CLIPCHILDREN) != 0, (r.flags & DCX_CLIPSIBLINGS) != 0);
  }
  if (r.hasClip) vis &= r.clip;
  if (r.hasExclude) vis -= r.exclude;
  POINT o = DcOrigin(w, r.flags);
  // The region is built in screen coordinates but the DC wants it relative to its own origin: with
  // the origin at (100,100), a visible corner at (120,130) becomes (20,30).
  vis.Offset(-o.x, -o.y);
  gdi::SetDCOrigin(r.dc, o);
  HRGN rgn = ToHrgn(vis);
  gdi::SetDCVisibleRegion(r.dc, rgn);
  if (rgn) DeleteObject(rgn);
}

HDC NewDC(Window* w, DWORD flags, bool own) {
  POINT o = DcOrigin(w, flags);
  HDC dc = gdi::CreateSurfaceDC(&gdi::ScreenSurface(), o, nullptr);
  if (!dc) return nullptr;
  gdi::SetDCOwner(dc, w->handle);
  DcRecord r;
  r.dc = dc;
  r.hwnd = w->handle;
  r.flags = flags;
  r.own = own;
  Records().push_back(std::move(r));
  Refresh(Records().back());
  return dc;
}

void Drop(HDC dc) {
  auto& recs = Records();
  for (auto it = recs.begin(); it != recs.end(); ++it) {
    if (it->dc == dc) {
      recs.erase(it);
      break;
    }
  }
  DeleteDC(dc);
}

Region ClientArea(const Window* w) { return Region(w->client); }

// Explicit flags beat the window style, and kInvalidateChildren beats kNoChildren. With neither,
// children are included unless the parent has WS_CLIPCHILDREN.
bool DoesChildren(const Window* w, UINT childFlags) {
  if (childFlags & kInvalidateChildren) return true;
  if (childFlags & kNoChildren) return false;
  return !(w->style & WS_CLIPCHILDREN);
}

// Relative to the child's top-left, the area given relative to its parent's top-left.
Region ToChild(const Window* parent, const Window* child, Region r) {
  // A child's rect is relative to the parent's client corner, hence both offsets. With the client
  // at (4,24) and the child at (10,10), a point (50,60) in the parent becomes (36,26) in the
  // child.
  r &= parent->client;
  r.Offset(-(parent->client.left + child->rect.left), -(parent->client.top + child->rect.top));
  return r;
}

void EraseNow(Window* w) {
  if (!w->needErase) return;
  Region area = w->update & ClientArea(w);
  // Cleared before sending, so a handler that asks for the update region with erase set does not
  // start a second erase. The update region itself stays, and WM_PAINT is still due.
  w->needErase = false;
  if (area.Empty()) return;
  POINT o = ClientOrigin(w);
  // From window to screen coordinates: with the client at (4,24) in the window and at (104,124) on
  // screen, the shift is (100,100).
  area.Offset(o.x - w->client.left, o.y - w->client.top);
  HDC dc = AcquireDC(w, StyleFlags(w), &area, nullptr);
  Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  if (dc) ReleaseAcquiredDC(dc);
}

// Depth first, a parent before its children. A hidden window ends the search of its whole subtree,
// but one that merely fails the filter still has its children searched. The desktop itself
// qualifies only without a filter.
Window* SearchPaint(Window* w, HWND filter) {
  if (!(w->style & WS_VISIBLE)) return nullptr;
  if (!w->isDesktop && HwndMatches(filter, w->handle)) {
    SendNcPaintIfNeeded(w);
    if (!W(w->handle)) return nullptr;
    if (NeedsPaint(w)) return w;
  } else if (w->isDesktop && !filter) {
    SendNcPaintIfNeeded(w);
    if (NeedsPaint(w)) return w;
  }
  // Handles are copied first because the frame messages sent deeper down can change the child list
  // or destroy a sibling.
  std::vector<HWND> kids;
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) kids.push_back((*it)->handle);
  for (HWND k : kids) {
    Window* c = W(k);
    if (!c) continue;
    if (Window* found = SearchPaint(c, filter)) return found;
  }
  return nullptr;
}

}  // namespace

// The caller owns the result and must delete it. An empty region gives a valid empty HRGN; null
// means creation failed.
HRGN ToHrgn(const Region& region) {
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  if (!result) return nullptr;
  const auto& rects = region.Rects();
  if (rects.size() == 1) {
    SetRectRgn(result, rects[0].left, rects[0].top, rects[0].right, rects[0].bottom);
    return result;
  }
  HRGN piece = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : rects) {
    SetRectRgn(piece, r.left, r.top, r.right, r.bottom);
    CombineRgn(result, result, piece, RGN_OR);
  }
  if (piece) DeleteObject(piece);
  return result;
}

// Copies the rectangles, so the handle stays the caller's. Null, empty and failed regions all come
// back empty.
Region FromHrgn(HRGN rgn) {
  if (!rgn) return Region();
  int n = GetRegionRects(rgn, nullptr, 0);
  if (n <= 0) return Region();
  std::vector<RECT> rects(static_cast<std::size_t>(n));
  GetRegionRects(rgn, rects.data(), n);
  return Region::FromRects(rects.data(), n);
}

void FillSys(HDC dc, const RECT& r, int colorIndex) {
  if (!dc || RectEmpty(r)) return;
  // FillRect accepts a system colour index plus one in place of a brush handle; the added one
  // keeps index 0 from looking like a null brush.
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(colorIndex + 1)));
}

HDC AcquireDC(Window* w, DWORD flags, const Region* intersectScreen, const Region* excludeScreen) {
  HDC dc = NewDC(w, flags, false);
  if (!dc) return nullptr;
  DcRecord* r = Find(dc);
  if (intersectScreen) {
    r->hasClip = true;
    r->clip = *intersectScreen;
  }
  if (excludeScreen) {
    r->hasExclude = true;
    r->exclude = *excludeScreen;
  }
  // NewDC has already refreshed the DC without clips, so a second pass is needed only when one was
  // given.
  if (intersectScreen || excludeScreen) Refresh(*r);
  return dc;
}

void ReleaseAcquiredDC(HDC dc) {
  if (DcRecord* r = Find(dc); r && !r->own) Drop(dc);
}

void RefreshDCs() {
  for (DcRecord& r : Records()) Refresh(r);
}

// The handles are gathered first because Drop erases from the list being walked.
void ReleaseWindowDCs(Window* w) {
  auto& recs = Records();
  std::vector<HDC> gone;
  for (DcRecord& r : recs)
    if (r.hwnd == w->handle) gone.push_back(r.dc);
  for (HDC dc : gone) Drop(dc);
  w->ownDC = nullptr;
}

void ResetPaint() {
  auto& recs = Records();
  while (!recs.empty()) Drop(recs.back().dc);
}

// The area is relative to the window's top-left corner. Without frame only the client part counts.
// An erase request is only ever added here, so a later call without erase does not cancel an
// earlier one.
void InvalidateWindowRegion(Window* w, const Region& area, bool erase, bool frame, UINT childFlags) {
  if (!VisibleChain(w)) return;
  Region r = area & (frame ? RECT{0, 0, w->Width(), w->Height()} : w->client);
  if (!r.Empty()) {
    w->update |= r;
    WakeQueue();
    if (erase) w->needErase = true;
    if (frame && !(r - ClientArea(w)).Empty()) w->needNcPaint = true;
  }
  if (!DoesChildren(w, childFlags) || (w->style & WS_MINIMIZE)) return;
  for (Window* c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    Region cr = ToChild(w, c, area);
    // Children are always invalidated with frame set, since a child's whole rectangle, border
    // included, lies in the parent's client area.
    if (!cr.Empty()) InvalidateWindowRegion(c, cr, erase, true, childFlags);
  }
}

void ValidateWindowRegion(Window* w, const Region& area, bool frame, UINT childFlags) {
  Region r = area & (frame ? RECT{0, 0, w->Width(), w->Height()} : w->client);
  w->update -= r;
  // A pending erase survives partial validation and is dropped only once nothing is left to
  // update.
  if (w->update.Empty()) w->needErase = false;
  if (!DoesChildren(w, childFlags)) return;
  for (Window* c : w->children) ValidateWindowRegion(c, ToChild(w, c, area), true, childFlags);
}

void InvalidateScreenArea(Window* w, const Region& screen, const Window* exclude) {
  if (!VisibleChain(w) || screen.Empty()) return;
  RECT wr = WindowScreenRect(w);
  Region mine = screen & wr;
  if (mine.Empty()) return;
  // Only what the window can draw on needs its paint; its children get their own parts.
  Region local = mine & VisibleRegion(w, false, (w->style & WS_CLIPCHILDREN) != 0, true);
  local.Offset(-wr.left, -wr.top);
  // kNoChildren stops the normal descent, because the loop below hands children their own share.
  // The excluded window is passed down, so it is skipped with its subtree at any depth.
  InvalidateWindowRegion(w, local, true, true, kNoChildren);
  if (w->style & WS_MINIMIZE) return;
  Region inner = mine & ClientScreenRect(w);
  for (Window* c : w->children)
    if (c != exclude && (c->style & WS_VISIBLE)) InvalidateScreenArea(c, inner, exclude);
}

// Damage that touches only the frame does not count: WM_PAINT covers the client area, and the
// frame goes through WM_NCPAINT.
bool NeedsPaint(const Window* w) {
  if (w->internalPaint) return true;
  return w->update.Intersects(w->client);
}

void SendNcPaintIfNeeded(Window* w) {
  if (!w->needNcPaint) return;
  // Cleared before the send so that a handler reaching this function again does not repeat the
  // message.
  w->needNcPaint = false;
  HWND h = w->handle;
  if (!SameRect(w->client, RECT{0, 0, w->Width(), w->Height()}) && VisibleChain(w))
    Send(w, WM_NCPAINT, 1, 0);
  // The frame is dealt with now, so only client damage stays in the update region.
  if ((w = W(h))) w->update &= ClientArea(w);
}

Window* NextWindowToPaint(HWND filter) { return SearchPaint(Desktop(), filter); }

// Frame, then background, then WM_PAINT, then children. EraseNow clears the erase request, so a
// BeginPaint inside WM_PAINT does not erase again unless something asks anew.
void PaintNow(Window* w, bool erase, bool paint, bool children) {
  HWND h = w->handle;
  SendNcPaintIfNeeded(w);
  if (!(w = W(h))) return;
  if (erase) EraseNow(w);
  if (!(w = W(h))) return;
  if (paint && NeedsPaint(w) && VisibleChain(w)) {
    Send(w, WM_PAINT, 0, 0);
    if (!(w = W(h))) return;
  }
  if (!children) return;
  std::vector<HWND> kids;
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) kids.push_back((*it)->handle);
  for (HWND k : kids)
    if (Window* c = W(k)) PaintNow(c, erase, paint, true);
}

}  // namespace win32::user

namespace win32 {
using namespace user;

HDC GetDC(HWND hwnd) {
  Window* w = hwnd ? W(hwnd) : Desktop();
  if (!w) return nullptr;
  if (w->isDesktop) return NewDC(w, DCX_WINDOW, false);
  if (w->cls && (w->cls->style & CS_OWNDC)) {
    // Created on first use and then shared by later GetDC and BeginPaint calls for this window.
    if (!w->ownDC) w->ownDC = NewDC(w, StyleFlags(w), true);
    return w->ownDC;
  }
  return NewDC(w, StyleFlags(w), false);
}

HDC GetWindowDC(HWND hwnd) {
  Window* w = hwnd ? W(hwnd) : Desktop();
  if (!w) return nullptr;
  return NewDC(w, DCX_WINDOW | w->SiblingClip(), false);
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  Window* w = hwnd ? W(hwnd) : Desktop();
  if (!w) return nullptr;
  DWORD f = flags & (DCX_WINDOW | DCX_CLIPCHILDREN | DCX_CLIPSIBLINGS);
  // The window's own DC is handed out only when the caller wants neither a cached DC, a window DC
  // nor a clip region. It carries the window's style flags, not those passed in.
  if (!(flags & DCX_CACHE) && !(flags & DCX_WINDOW) && w->cls && (w->cls->style & CS_OWNDC) && !clip)
    return GetDC(hwnd);
  Region extra;
  // A region without either region flag is ignored. With both flags it is intersected and then
  // excluded, which leaves nothing to draw on.
  bool useClip = clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN));
  if (useClip) {
    extra = FromHrgn(clip);
    POINT o = DcOrigin(w, f);
    // The caller's region is relative to the DC's origin, whereas records keep screen coordinates.
    extra.Offset(o.x, o.y);
  }
  return AcquireDC(w, f, useClip && (flags & DCX_INTERSECTRGN) ? &extra : nullptr,
                   useClip && (flags & DCX_EXCLUDERGN) ? &extra : nullptr);
}

// An own DC reports success but stays alive; an unknown DC gives 0.
int ReleaseDC(HWND, HDC dc) {
  DcRecord* r = Find(dc);
  if (!r) return 0;
  if (!r->own) Drop(dc);
  return 1;
}

HWND WindowFromDC(HDC dc) {
  DcRecord* r = Find(dc);
  return r && W(r->hwnd) ? r->hwnd : nullptr;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  Window* w = W(hwnd);
  if (!w || !ps) return nullptr;
  *ps = PAINTSTRUCT{};
  SendNcPaintIfNeeded(w);
  if (!(w = W(hwnd))) return nullptr;
  // Area and erase state are saved and then cleared before WM_ERASEBKGND goes out, so anything the
  // handler invalidates stays pending for the next paint.
  Region area = w->update & ClientArea(w);
  bool erase = w->needErase;
  w->update.Clear();
  w->needErase = false;
  w->internalPaint = false;
  POINT o = ClientOrigin(w);
  Region screenArea = area;
  screenArea.Offset(o.x - w->client.left, o.y - w->client.top);
  HDC dc = nullptr;
  if (w->cls && (w->cls->style & CS_OWNDC)) {
    if (!w->ownDC) w->ownDC = NewDC(w, StyleFlags(w), true);
    dc = w->ownDC;
    if (DcRecord* r = Find(dc)) {
      // The own DC outlives this paint, so the clip stays on it until EndPaint removes it.
      r->hasClip = true;
      r->clip = screenArea;
      Refresh(*r);
    }
  } else {
    dc = AcquireDC(w, StyleFlags(w), &screenArea, nullptr);
  }
  ps->hdc = dc;
  Region clientArea = area;
  // rcPaint is in client coordinates: with the client at (4,24), an update corner at (14,34)
  // becomes (10,10).
  clientArea.Offset(-w->client.left, -w->client.top);
  ps->rcPaint = clientArea.Box();
  ps->fErase = FALSE;
  // A zero answer means the handler did not erase, so fErase tells the painter to do it.
  if (erase) ps->fErase = Send(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

// The update region was already emptied by BeginPaint; only the DC is dealt with here.
BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return TRUE;
  DcRecord* r = Find(ps->hdc);
  if (!r) return TRUE;
  if (r->own) {
    r->hasClip = false;
    r->clip.Clear();
    Refresh(*r);
  } else {
    Drop(ps->hdc);
  }
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  // No window: everything on the screen is drawn anew.
  if (!hwnd) return RedrawWindow(nullptr, rect, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | (erase ? RDW_ERASE : 0));
  Window* w = W(hwnd);
  if (!w) return FALSE;
  Region area(rect ? Offset(*rect, w->client.left, w->client.top) : w->client);
  InvalidateWindowRegion(w, area, erase != FALSE, false, 0);
  return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  if (!hwnd) return RedrawWindow(nullptr, nullptr, region, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | (erase ? RDW_ERASE : 0));
  Window* w = W(hwnd);
  if (!w) return FALSE;
  // Built at (0,0) so the shift below suits both the caller's region and the default.
  Region area = region ? FromHrgn(region) : Region(RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top});
  area.Offset(w->client.left, w->client.top);
  InvalidateWindowRegion(w, area, erase != FALSE, false, 0);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = hwnd ? W(hwnd) : Desktop();
  if (!w) return FALSE;
  Region area(rect ? Offset(*rect, w->client.left, w->client.top) : w->client);
  ValidateWindowRegion(w, area, false, 0);
  // Validating the whole client also cancels an internal paint request, which would otherwise keep
  // NeedsPaint true.
  if (!rect) w->internalPaint = false;
  return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
  Window* w = hwnd ? W(hwnd) : Desktop();
  if (!w) return FALSE;
  if (!region) return ValidateRect(hwnd, nullptr);
  Region area = FromHrgn(region);
  area.Offset(w->client.left, w->client.top);
  ValidateWindowRegion(w, area, false, 0);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  Window* w = W(hwnd);
  if (!w) return FALSE;
  Region area = w->update & ClientArea(w);
  if (rect) *rect = Offset(area.Box(), -w->client.left, -w->client.top);
  // The area was taken beforehand, so the result describes the state before the erase handler ran.
  if (erase && !area.Empty()) EraseNow(w);
  return area.Empty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
  Window* w = W(hwnd);
  if (!w || !region) return ERROR;
  Region area = w->update & ClientArea(w);
  Region local = area;
  local.Offset(-w->client.left, -w->client.top);
  // Replaces the contents of the caller's region, which ends up empty if no new one can be built.
  SetRectRgn(region, 0, 0, 0, 0);
  HRGN built = ToHrgn(local);
  if (built) {
    CombineRgn(region, built, nullptr, RGN_COPY);
    DeleteObject(built);
  }
  if (erase && !area.Empty()) EraseNow(w);
  return local.Complexity();
}

// Sends WM_PAINT directly, and to this window only; children are not visited.
BOOL UpdateWindow(HWND hwnd) {
  Window* w = W(hwnd);
  if (!w) return FALSE;
  SendNcPaintIfNeeded(w);
  if ((w = W(hwnd)) && NeedsPaint(w) && VisibleChain(w)) Send(w, WM_PAINT, 0, 0);
  return TRUE;
}

// The flags are applied in a fixed order: invalidate, request internal paint, validate, cancel
// internal paint, and only then send messages, so the immediate paint sees the combined result.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  Window* w = hwnd ? W(hwnd) : Desktop();
  if (!w) return FALSE;
  bool frame = (flags & RDW_FRAME) != 0;
  Region area;
  if (region) {
    area = FromHrgn(region);
    area.Offset(w->client.left, w->client.top);
  } else if (rect) {
    area = Region(Offset(*rect, w->client.left, w->client.top));
  } else {
    area = Region(frame ? RECT{0, 0, w->Width(), w->Height()} : w->client);
  }
  UINT childFlags = (flags & RDW_ALLCHILDREN) ? kInvalidateChildren : (flags & RDW_NOCHILDREN) ? kNoChildren : 0;
  if (flags & RDW_INVALIDATE) {
    InvalidateWindowRegion(w, area, (flags & RDW_ERASE) != 0, frame, childFlags);
    if (frame && !rect && !region && VisibleChain(w)) w->needNcPaint = true;
  }
  if (flags & RDW_INTERNALPAINT) {
    w->internalPaint = true;
    WakeQueue();
  }
  if (flags & RDW_VALIDATE) {
    ValidateWindowRegion(w, area, frame, childFlags);
    if (flags & RDW_NOERASE) w->needErase = false;
    if (flags & RDW_NOFRAME) w->needNcPaint = false;
  }
  if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
  // The same choice as DoesChildren makes, applied to which windows get painted at once.
  bool children = (childFlags & kInvalidateChildren) || (!(childFlags & kNoChildren) && !(w->style & WS_CLIPCHILDREN));
  if (flags & RDW_UPDATENOW)
    PaintNow(w, true, true, children);
  else if (flags & RDW_ERASENOW)
    PaintNow(w, true, false, children);
  return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags) {
  Window* w = W(hwnd);
  if (!w) return ERROR;
  RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  RECT area = scroll ? Intersect(*scroll, client) : client;
  RECT clipRect = clip ? Intersect(*clip, client) : client;
  POINT o = ClientOrigin(w);
  Region vis = VisibleRegion(w, true, (w->style & WS_CLIPCHILDREN) != 0, true);
  vis.Offset(-o.x, -o.y);
  // Only pixels that show can be copied, and only to places that show, hence vis before and after
  // the shift. For a 100x100 client fully visible and dy = -10, moved ends as (0,0)-(100,90).
  Region moved = vis & area;
  moved.Offset(dx, dy);
  moved &= clipRect;
  moved &= vis;
  if (!moved.Empty() && (dx || dy)) {
    Region screenDest = moved;
    screenDest.Offset(o.x, o.y);
    HRGN rgn = ToHrgn(screenDest);
    RECT dest = screenDest.Box();
    // Bounds source and destination together: in that example the source is (0,10)-(100,100) and
    // the span the full client.
    RECT span = (Region(dest) | Region(Offset(dest, -dx, -dy))).Box();
    gdi::ScrollSurface(gdi::ScreenSurface(), span, dx, dy, rgn);
    if (rgn) DeleteObject(rgn);
  }
  // Whatever the copy did not fill needs painting: here the strip (0,90)-(100,100), plus places
  // whose source was hidden.
  Region invalid = Region(Intersect(area, clipRect)) - moved;
  // What was already waiting to be painted inside the area moves with the contents.
  Region areaWin(Offset(area, w->client.left, w->client.top));
  Region pending = w->update & areaWin;
  if (!pending.Empty() && (dx || dy)) {
    w->update -= pending;
    pending.Offset(dx, dy);
    pending &= Region(Offset(clipRect, w->client.left, w->client.top));
    w->update |= pending;
  }
  if (flags & SW_SCROLLCHILDREN) {
    std::vector<HWND> kids;
    for (Window* c : w->children)
      if (!RectEmpty(Intersect(c->rect, area))) kids.push_back(c->handle);
    for (HWND k : kids)
      if (Window* c = W(k))
        SetWindowPosInternal(c, nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  // If the window has gone after the child moves, only this step is skipped; the outputs below are
  // still filled in, in client coordinates.
  if ((w = W(hwnd)) && (flags & SW_INVALIDATE)) {
    Region winInvalid = invalid;
    winInvalid.Offset(w->client.left, w->client.top);
    InvalidateWindowRegion(w, winInvalid, (flags & SW_ERASE) != 0, false, 0);
  }
  if (update) {
    SetRectRgn(update, 0, 0, 0, 0);
    HRGN built = ToHrgn(invalid);
    if (built) {
      CombineRgn(update, built, nullptr, RGN_COPY);
      DeleteObject(built);
    }
  }
  if (updateRect) *updateRect = invalid.Box();
  return invalid.Complexity();
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  // Children move along only when the whole client is scrolled.
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN)) != ERROR;
}

}  // namespace win32
