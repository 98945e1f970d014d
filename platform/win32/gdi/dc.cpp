// Device contexts: creation, saved states, mapping, attributes, clipping, device capabilities,
// and the window manager's side of contexts over surfaces.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/win32/gdi/private.h"

namespace win32::gdi {

namespace {

// Far outside the device coordinates in use, yet small enough that shifting such an edge by an
// ordinary offset stays within 32 bits.
constexpr int kHuge = 1 << 27;

// Fills in the handles only; no references are taken here. The caller sets the bitmap if there is
// one, then calls RetainState once the state is complete.
void SelectDefaults(DCState& s) {
  s.pen = Stock(BLACK_PEN);
  s.brush = Stock(WHITE_BRUSH);
  s.font = Stock(SYSTEM_FONT);
  s.palette = Stock(DEFAULT_PALETTE);
}

// Each stored DCState, current or saved, holds one reference to each of its five objects. Every
// copy that is kept needs this call, and every state that is dropped needs ReleaseState, or the
// counts drift apart.
void RetainState(const DCState& s) {
  Retain(s.pen);
  Retain(s.brush);
  Retain(s.font);
  Retain(s.bitmap);
  Retain(s.palette);
}

void ReleaseState(const DCState& s) {
  Release(s.pen);
  Release(s.brush);
  Release(s.font);
  Release(s.bitmap);
  Release(s.palette);
}

// For a memory context the surface argument is ignored: drawing goes to the surface of the
// selected bitmap, which starts as the stock one. References are taken last so that this bitmap is
// counted too.
std::unique_ptr<DC> NewDC(DC::Type type, Surface* surface) {
  auto dc = std::make_unique<DC>();
  dc->type = type;
  dc->surface = surface;
  SelectDefaults(dc->s);
  if (type == DC::Type::Memory) {
    dc->s.bitmap = StockBitmap();
    dc->surface = &FindBitmap(dc->s.bitmap)->surface;
  }
  RetainState(dc->s);
  return dc;
}

// Rounds to nearest, with halves going away from zero, so mirrored coordinates round alike: 5/2
// gives (5+1)/2 = 3 and -5/2 gives -3. A negative den is first moved into num. den must not be
// zero.
LONG RoundDiv(long long num, long long den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  long long q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
  return static_cast<LONG>(q);
}

bool Anisotropic(const DC& dc) { return dc.s.mapMode == MM_ANISOTROPIC; }

// An absent clip means no limit, but a region difference needs something to subtract from. This
// makes the unlimited clip explicit, and from then on the context counts as having a clip.
Region& ClipOrAll(DC& dc) {
  if (!dc.s.clip) dc.s.clip = Region(RECT{-kHuge, -kHuge, kHuge, kHuge});
  return *dc.s.clip;
}

// One table for the whole process, changed in place by SetSystemColor, so a colour read earlier
// can go out of date.
COLORREF gSysColors[31] = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0)};

// The window and the viewport keep the same four kinds of setting; these serve both.
BOOL SetOrg(HDC hdc, POINT DCState::*org, POINT to, LPPOINT previous) {
  // No clip invalidation is needed here: clip regions are stored in device units, so moving an
  // origin affects later conversions but not a clip already set.
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->s.*org;
  dc->s.*org = to;
  return TRUE;
}

BOOL OffsetOrg(HDC hdc, POINT DCState::*org, int dx, int dy, LPPOINT previous) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->s.*org;
  (dc->s.*org).x += dx;
  (dc->s.*org).y += dy;
  return TRUE;
}

BOOL SetExt(HDC hdc, SIZE DCState::*ext, int x, int y, LPSIZE previous) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  // The old extent is reported even when the call then changes nothing or fails on a zero.
  if (previous) *previous = dc->s.*ext;
  // Outside MM_ANISOTROPIC the extents are fixed; the request is ignored but still counts as
  // success.
  if (!Anisotropic(*dc)) return TRUE;
  // Both extents serve as divisors, the window's in ToDevice and the viewport's in ToLogical, so
  // zero must never be stored.
  if (x == 0 || y == 0) return FALSE;
  dc->s.*ext = SIZE{x, y};
  // The cached face depends on the mapping scale and has to be built again.
  dc->face.reset();
  return TRUE;
}

// One saved setting: the old value back, or `invalid` for no DC or a value out of range.
template <class T>
T Exchange(HDC hdc, T DCState::*field, T value, T invalid, bool valid = true) {
  DC* dc = FindDC(hdc);
  // An unknown context and a rejected value look the same to the caller; in both cases the field
  // keeps its value.
  if (!dc || !valid) return invalid;
  T old = dc->s.*field;
  dc->s.*field = value;
  return old;
}

template <class T>
T Setting(HDC hdc, T DCState::*field, T invalid) {
  DC* dc = FindDC(hdc);
  return dc ? dc->s.*field : invalid;
}

template <class T>
BOOL GetSetting(HDC hdc, T DCState::*field, T* out) {
  DC* dc = FindDC(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->s.*field;
  return TRUE;
}

}  // namespace

// An index outside the 31 entries reads as 0, which is black and cannot be told from a real black
// entry.
COLORREF SysColor(int index) { return index >= 0 && index < 31 ? gSysColors[index] : 0; }
COLORREF SystemColor(int index) { return SysColor(index); }
void SetSystemColor(int index, COLORREF color) {
  if (index >= 0 && index < 31) gSysColors[index] = color & 0x00FFFFFF;
}

BitmapObj* SelectedBitmap(const DC& dc) { return dc.type == DC::Type::Memory ? FindBitmap(dc.s.bitmap) : nullptr; }

// Equal extents are enough, whatever their size: 100 over 100 scales by one just as 1 over 1 does.
bool IsIdentityMapping(const DC& dc) {
  return dc.s.windowOrg.x == 0 && dc.s.windowOrg.y == 0 && dc.s.viewportOrg.x == 0 && dc.s.viewportOrg.y == 0 &&
         (!Anisotropic(dc) || (dc.s.windowExt.cx == dc.s.viewportExt.cx && dc.s.windowExt.cy == dc.s.viewportExt.cy));
}

// Shifts by the window origin, scales by viewport over window extent, then adds the viewport
// origin. With a window extent of 100, a viewport extent of 50 and zero origins, x = 30 becomes
// 30*50/100 = 15. The result is relative to the context; dc.origin must still be added to reach
// the surface.
POINT ToDevice(const DC& dc, POINT p) {
  const DCState& s = dc.s;
  if (!Anisotropic(dc) || (s.windowExt.cx == s.viewportExt.cx && s.windowExt.cy == s.viewportExt.cy))
    return POINT{p.x - s.windowOrg.x + s.viewportOrg.x, p.y - s.windowOrg.y + s.viewportOrg.y};
  // The product is formed in 64 bits because coordinate times extent can exceed 32.
  return POINT{s.viewportOrg.x + RoundDiv(static_cast<long long>(p.x - s.windowOrg.x) * s.viewportExt.cx, s.windowExt.cx),
               s.viewportOrg.y + RoundDiv(static_cast<long long>(p.y - s.windowOrg.y) * s.viewportExt.cy, s.windowExt.cy)};
}

// Inverse of ToDevice, with the two extents swapped in the division. Rounding makes it inexact
// when the viewport is coarser than the window: at 100 to 50, x = 31 maps to 16 and comes back as
// 32.
POINT ToLogical(const DC& dc, POINT p) {
  const DCState& s = dc.s;
  if (!Anisotropic(dc) || (s.windowExt.cx == s.viewportExt.cx && s.windowExt.cy == s.viewportExt.cy))
    return POINT{p.x - s.viewportOrg.x + s.windowOrg.x, p.y - s.viewportOrg.y + s.windowOrg.y};
  return POINT{s.windowOrg.x + RoundDiv(static_cast<long long>(p.x - s.viewportOrg.x) * s.windowExt.cx, s.viewportExt.cx),
               s.windowOrg.y + RoundDiv(static_cast<long long>(p.y - s.viewportOrg.y) * s.windowExt.cy, s.viewportExt.cy)};
}

// Extents of opposite sign mirror an axis, so the mapped corners may arrive swapped; sorting them
// keeps left <= right and top <= bottom.
RECT ToDeviceRect(const DC& dc, int left, int top, int right, int bottom) {
  POINT a = ToDevice(dc, POINT{left, top});
  POINT b = ToDevice(dc, POINT{right, bottom});
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Lengths scale without the origins. Under MM_ANISOTROPIC a mirrored axis still gives a positive
// result: width 10 with viewport -2 over window 1 gives 20. In other modes the value passes
// through untouched, sign included.
int ScaleWidth(const DC& dc, int width) {
  if (!Anisotropic(dc)) return width;
  long long v = RoundDiv(static_cast<long long>(width) * dc.s.viewportExt.cx, dc.s.windowExt.cx);
  return static_cast<int>(v < 0 ? -v : v);
}

int ScaleHeight(const DC& dc, int height) {
  if (!Anisotropic(dc)) return height;
  long long v = RoundDiv(static_cast<long long>(height) * dc.s.viewportExt.cy, dc.s.windowExt.cy);
  return static_cast<int>(v < 0 ? -v : v);
}

COLORREF ResolveColor(const DC& dc, COLORREF color) {
  // A high byte of 1 marks a PALETTEINDEX colour, whose low 16 bits select an entry in the
  // selected palette.
  if ((color >> 24) == 0x01) {
    const PaletteObj* pal = FindPalette(dc.s.palette);
    if (!pal) pal = FindPalette(Stock(DEFAULT_PALETTE));
    std::size_t index = color & 0xFFFF;
    if (!pal || pal->entries.empty()) return 0;
    // An index past the end falls back to the first entry instead of failing.
    if (index >= pal->entries.size()) index = 0;
    const PALETTEENTRY& e = pal->entries[index];
    return RGB(e.peRed, e.peGreen, e.peBlue);
  }
  // For any other colour the flag byte is dropped and the RGB part is used directly.
  return color & 0x00FFFFFF;
}

// Must follow every change to the origin, the visible region or the clip, since EffectiveClip
// cannot detect those itself. The region is rebuilt only when next asked for.
void InvalidateClip(DC& dc) { dc.clipValid = false; }

// Returns the drawable area in surface coordinates: the surface bounds cut by the visible region
// and by the selected clip. Null means there is no surface. The pointer refers to a cache inside
// the DC, whose contents change at the next rebuild.
const Region* EffectiveClip(DC& dc) {
  if (!dc.surface) return nullptr;
  // A different surface or a new generation of the same one also makes the cache stale, so those
  // two cases need no InvalidateClip.
  if (dc.clipValid && dc.clipSurface == dc.surface && dc.clipGeneration == dc.surface->generation)
    return &dc.clipRegion;
  Region r(RECT{0, 0, dc.surface->width, dc.surface->height});
  for (const std::optional<Region>* limit : {&dc.visible, &dc.s.clip}) {
    if (!*limit) continue;
    // Both limits are stored relative to the context origin, so a copy is shifted and the stored
    // one stays as it was. With origin (10, 20), a limit spanning x 0 to 100 covers 10 to 110 on
    // the surface.
    Region c = **limit;
    c.Offset(dc.origin.x, dc.origin.y);
    r = Region::Combine(r, c, Region::Op::And);
  }
  dc.clipRegion = std::move(r);
  dc.clipValid = true;
  dc.clipSurface = dc.surface;
  dc.clipGeneration = dc.surface->generation;
  return &dc.clipRegion;
}

// Takes a logical point. surfacePoint is filled in even when the result is false.
bool VisiblePoint(DC& dc, int x, int y, POINT& surfacePoint) {
  const Region* clip = EffectiveClip(dc);
  POINT p = ToDevice(dc, POINT{x, y});
  surfacePoint = POINT{p.x + dc.origin.x, p.y + dc.origin.y};
  return clip && clip->Contains(surfacePoint.x, surfacePoint.y);
}

HDC CreateSurfaceDC(Surface* surface, POINT origin, HRGN visible) {
  if (!surface) return nullptr;
  auto dc = NewDC(DC::Type::Window, surface);
  dc->origin = origin;
  // The region is copied, so the caller keeps its handle. Without a valid region the context is
  // limited by the surface bounds alone.
  if (RegionObj* v = FindRegion(visible)) dc->visible = v->rgn;
  return AddDC(std::move(dc));
}

void SetDCOrigin(HDC hdc, POINT origin) {
  if (DC* dc = FindDC(hdc)) {
    dc->origin = origin;
    InvalidateClip(*dc);
  }
}

POINT GetDCOrigin(HDC hdc) {
  DC* dc = FindDC(hdc);
  return dc ? dc->origin : POINT{0, 0};
}

void SetDCVisibleRegion(HDC hdc, HRGN visible) {
  DC* dc = FindDC(hdc);
  if (!dc) return;
  // A null or unknown handle lifts the limit; it does not make the context invisible.
  if (RegionObj* v = FindRegion(visible))
    dc->visible = v->rgn;
  else
    dc->visible.reset();
  InvalidateClip(*dc);
}

// Each successful call creates a new region that the caller must delete. Null stands for an
// unknown context as well as for one without a visible limit.
HRGN GetDCVisibleRegion(HDC hdc) {
  DC* dc = FindDC(hdc);
  if (!dc || !dc->visible) return nullptr;
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  if (RegionObj* o = FindRegion(r)) o->rgn = *dc->visible;
  return r;
}

Surface* GetDCSurface(HDC hdc) {
  DC* dc = FindDC(hdc);
  return dc ? dc->surface : nullptr;
}

// Returns the attributes to their defaults and discards all saved states. The surface, origin,
// visible region and owner stay.
void ResetDC(HDC hdc) {
  DC* dc = FindDC(hdc);
  if (!dc) return;
  for (const DCState& st : dc->saved) ReleaseState(st);
  dc->saved.clear();
  DCState fresh;
  SelectDefaults(fresh);
  fresh.bitmap = dc->s.bitmap;  // a memory context keeps its bitmap
  // Retained before the old state is released, because both share the bitmap and its count must
  // not reach zero in between.
  RetainState(fresh);
  ReleaseState(dc->s);
  dc->s = std::move(fresh);
  dc->face.reset();
  dc->faceFont = nullptr;
  InvalidateClip(*dc);
}

void SetDCOwner(HDC hdc, void* owner) {
  if (DC* dc = FindDC(hdc)) dc->owner = owner;
}

void* GetDCOwner(HDC hdc) {
  DC* dc = FindDC(hdc);
  return dc ? dc->owner : nullptr;
}

}  // namespace win32::gdi

namespace win32 {

using namespace gdi;

HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void*) {
  if (driver) {
    std::string name(driver);
    // toupper is undefined for negative values, hence the cast through unsigned char. The
    // comparison ignores case, and a null driver also means the display.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name != "DISPLAY") return nullptr;
  }
  return AddDC(NewDC(DC::Type::Display, &ScreenSurface()));
}

HDC CreateCompatibleDC(HDC hdc) {
  // The given context is only checked for validity; nothing is copied from it. Null is accepted.
  if (hdc && !FindDC(hdc)) return nullptr;
  return AddDC(NewDC(DC::Type::Memory, nullptr));
}

BOOL DeleteDC(HDC hdc) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  for (const DCState& st : dc->saved) ReleaseState(st);
  // Copied out because dc must not be used after DestroyDC, while the handles are still needed for
  // the release.
  DCState s = dc->s;
  DestroyDC(hdc);
  ReleaseState(s);
  return TRUE;
}

int SaveDC(HDC hdc) {
  DC* dc = FindDC(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  RetainState(dc->s);
  // The returned level is the new stack depth, counted from 1, and RestoreDC accepts it as it is.
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  int count = static_cast<int>(dc->saved.size());
  // Positive levels are absolute, negative ones count back from the top. With three saved states,
  // -1 gives index 2 and 1 gives index 0; level 0 gives -1 and is refused.
  int index = level < 0 ? count + level : level - 1;
  if (index < 0 || index >= count) return FALSE;
  // States above the target are skipped over for good, so their references are given up.
  for (int i = count - 1; i > index; --i) ReleaseState(dc->saved[static_cast<std::size_t>(i)]);
  // The saved state's references move with it into dc->s, so no Retain is needed; only the
  // replaced state is released below.
  DCState restored = std::move(dc->saved[static_cast<std::size_t>(index)]);
  dc->saved.resize(static_cast<std::size_t>(index));
  DCState old = std::move(dc->s);
  dc->s = std::move(restored);
  // The restored bitmap may differ from the current one, so the drawing surface has to follow it.
  if (dc->type == DC::Type::Memory) {
    if (BitmapObj* bm = FindBitmap(dc->s.bitmap)) {
      bm->selectedIn = dc;
      dc->surface = &bm->surface;
    }
  }
  ReleaseState(old);
  dc->face.reset();
  dc->faceFont = nullptr;
  InvalidateClip(*dc);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  // The handle is only validated. The answers describe the screen, even for a memory context.
  if (!FindDC(hdc)) return 0;
  const Surface& screen = ScreenSurface();
  switch (index) {
    case DRIVERVERSION: return 0x0400;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 dots per inch, as width * 25.4 / 96 in whole numbers: 1024 pixels give
    // 270.
    case HORZSIZE: return screen.width * 254 / 960;
    case VERTSIZE: return screen.height * 254 / 960;
    case HORZRES: return screen.width;
    case VERTRES: return screen.height;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of the 36 by 36 pixel aspect, 36 * 1.414, rounded to 51.
    case ASPECTXY: return 51;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    default: return 0;
  }
}

BOOL GdiFlush() { return TRUE; }

// --- mapping -----------------------------------------------------------------------------------

int SetMapMode(HDC hdc, int mode) {
  DC* dc = FindDC(hdc);
  // Just these two modes are supported; any other is refused with 0 and changes nothing.
  if (!dc || (mode != MM_TEXT && mode != MM_ANISOTROPIC)) return 0;
  int old = dc->s.mapMode;
  dc->s.mapMode = mode;
  // Resetting the extents means that a later switch to MM_ANISOTROPIC starts at a scale of one.
  if (mode == MM_TEXT) {
    dc->s.windowExt = SIZE{1, 1};
    dc->s.viewportExt = SIZE{1, 1};
  }
  dc->face.reset();
  return old;
}

int GetMapMode(HDC hdc) { return Setting(hdc, &DCState::mapMode, 0); }

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  return SetOrg(hdc, &DCState::windowOrg, POINT{x, y}, previous);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT origin) { return GetSetting(hdc, &DCState::windowOrg, origin); }
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
  return OffsetOrg(hdc, &DCState::windowOrg, dx, dy, previous);
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE previous) {
  return SetExt(hdc, &DCState::windowExt, x, y, previous);
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE extent) { return GetSetting(hdc, &DCState::windowExt, extent); }

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  return SetOrg(hdc, &DCState::viewportOrg, POINT{x, y}, previous);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin) { return GetSetting(hdc, &DCState::viewportOrg, origin); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
  return OffsetOrg(hdc, &DCState::viewportOrg, dx, dy, previous);
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE previous) {
  return SetExt(hdc, &DCState::viewportExt, x, y, previous);
}
BOOL GetViewportExtEx(HDC hdc, LPSIZE extent) { return GetSetting(hdc, &DCState::viewportExt, extent); }

BOOL LPtoDP(HDC hdc, LPPOINT points, int count) {
  DC* dc = FindDC(hdc);
  // A null array is accepted when count is zero or less, since nothing is then read. Points are
  // converted in place.
  if (!dc || (count > 0 && !points)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = ToDevice(*dc, points[i]);
  return TRUE;
}

BOOL DPtoLP(HDC hdc, LPPOINT points, int count) {
  DC* dc = FindDC(hdc);
  if (!dc || (count > 0 && !points)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = ToLogical(*dc, points[i]);
  return TRUE;
}

// --- attributes --------------------------------------------------------------------------------

COLORREF SetTextColor(HDC hdc, COLORREF color) { return Exchange(hdc, &DCState::textColor, color, CLR_INVALID); }
COLORREF GetTextColor(HDC hdc) { return Setting(hdc, &DCState::textColor, CLR_INVALID); }
// The colour is stored as given, palette flag included; ResolveColor interprets it against a
// palette.
COLORREF SetBkColor(HDC hdc, COLORREF color) { return Exchange(hdc, &DCState::bkColor, color, CLR_INVALID); }
COLORREF GetBkColor(HDC hdc) { return Setting(hdc, &DCState::bkColor, CLR_INVALID); }
// The braces give the failure value the field's own type, because Exchange deduces one T from all
// its arguments.
UINT SetTextAlign(HDC hdc, UINT align) { return Exchange(hdc, &DCState::textAlign, align, UINT{GDI_ERROR}); }
UINT GetTextAlign(HDC hdc) { return Setting(hdc, &DCState::textAlign, UINT{GDI_ERROR}); }

int SetBkMode(HDC hdc, int mode) {
  return Exchange(hdc, &DCState::bkMode, mode, 0, mode == TRANSPARENT || mode == OPAQUE);
}
int GetBkMode(HDC hdc) { return Setting(hdc, &DCState::bkMode, 0); }

// Valid modes start at 1, which leaves 0 free to report failure.
int SetROP2(HDC hdc, int mode) { return Exchange(hdc, &DCState::rop2, mode, 0, mode >= R2_BLACK && mode <= R2_WHITE); }
int GetROP2(HDC hdc) { return Setting(hdc, &DCState::rop2, 0); }

int SetPolyFillMode(HDC hdc, int mode) {
  return Exchange(hdc, &DCState::polyFillMode, mode, 0, mode == ALTERNATE || mode == WINDING);
}
int GetPolyFillMode(HDC hdc) { return Setting(hdc, &DCState::polyFillMode, 0); }

int SetStretchBltMode(HDC hdc, int mode) {
  return Exchange(hdc, &DCState::stretchMode, mode, 0, mode >= BLACKONWHITE && mode <= HALFTONE);
}
int GetStretchBltMode(HDC hdc) { return Setting(hdc, &DCState::stretchMode, 0); }

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  return SetOrg(hdc, &DCState::brushOrg, POINT{x, y}, previous);
}
BOOL GetBrushOrgEx(HDC hdc, LPPOINT origin) { return GetSetting(hdc, &DCState::brushOrg, origin); }

DWORD SetMapperFlags(HDC hdc, DWORD flags) { return Exchange(hdc, &DCState::mapperFlags, flags, DWORD{GDI_ERROR}); }

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT position) { return GetSetting(hdc, &DCState::position, position); }

// --- clipping ----------------------------------------------------------------------------------

int SelectClipRgn(HDC hdc, HRGN region) {
  DC* dc = FindDC(hdc);
  if (!dc) return ERROR;
  // A null region removes the clip, which is different from selecting an empty region, where
  // nothing can be drawn.
  if (!region) {
    dc->s.clip.reset();
    InvalidateClip(*dc);
    return SIMPLEREGION;
  }
  RegionObj* r = FindRegion(region);
  if (!r) return ERROR;
  // The region is copied and taken as device units without mapping; later changes to the caller's
  // region have no effect here.
  dc->s.clip = r->rgn;
  InvalidateClip(*dc);
  return r->rgn.Complexity();
}

int GetClipBox(HDC hdc, LPRECT rect) {
  DC* dc = FindDC(hdc);
  if (!dc || !rect) return ERROR;
  const Region* clip = EffectiveClip(*dc);
  // A missing surface and a fully clipped context are both reported as an empty box.
  if (!clip || clip->Empty()) {
    SetRectEmpty(rect);
    return NULLREGION;
  }
  RECT box = clip->Box();
  // Back from surface to context coordinates, then to logical units; the corners are sorted
  // afterwards because the mapping may mirror them.
  OffsetRect(&box, -dc->origin.x, -dc->origin.y);
  POINT a = ToLogical(*dc, POINT{box.left, box.top});
  POINT b = ToLogical(*dc, POINT{box.right, box.bottom});
  *rect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return clip->Complexity();
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  DC* dc = FindDC(hdc);
  if (!dc) return ERROR;
  RECT r = ToDeviceRect(*dc, left, top, right, bottom);
  // With no clip yet, the rectangle itself becomes the clip. It is fixed in device units at this
  // moment, so later mapping changes do not move it.
  dc->s.clip = dc->s.clip ? dc->s.clip->Intersect(r) : Region(r);
  InvalidateClip(*dc);
  return dc->s.clip->Complexity();
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  DC* dc = FindDC(hdc);
  if (!dc) return ERROR;
  RECT r = ToDeviceRect(*dc, left, top, right, bottom);
  Region& clip = ClipOrAll(*dc);
  clip = Region::Combine(clip, Region(r), Region::Op::Diff);
  InvalidateClip(*dc);
  return clip.Complexity();
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  DC* dc = FindDC(hdc);
  if (!dc) return ERROR;
  if (!dc->s.clip) return SIMPLEREGION;
  int sx = ScaleWidth(*dc, dx) * (dx < 0 ? -1 : 1);
  int sy = ScaleHeight(*dc, dy) * (dy < 0 ? -1 : 1);
  dc->s.clip->Offset(sx, sy);
  InvalidateClip(*dc);
  return dc->s.clip->Complexity();
}

// Returns 1 with a copy of the selected clip, 0 when none is set, leaving the region untouched,
// and -1 for a bad handle. The visible region is not included.
int GetClipRgn(HDC hdc, HRGN region) {
  DC* dc = FindDC(hdc);
  RegionObj* r = FindRegion(region);
  if (!dc || !r) return -1;
  if (!dc->s.clip) return 0;
  r->rgn = *dc->s.clip;
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  DC* dc = FindDC(hdc);
  POINT p;
  return dc && VisiblePoint(*dc, x, y, p);
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
  DC* dc = FindDC(hdc);
  if (!dc || !rect) return FALSE;
  const Region* clip = EffectiveClip(*dc);
  RECT r = ToDeviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
  OffsetRect(&r, dc->origin.x, dc->origin.y);
  // Any overlap counts; the rectangle need not be wholly inside.
  return clip && clip->Intersects(r);
}

}  // namespace win32
