#include "platform/win32/gdi_internal.h"

// Placeholders of calls not written yet.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace win32 {
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData) { return {}; }
HDC CreateCompatibleDC(HDC dc) { return {}; }
BOOL DeleteDC(HDC dc) { return {}; }
int SaveDC(HDC dc) { return {}; }
BOOL RestoreDC(HDC dc, int savedLevel) { return {}; }
int GetDeviceCaps(HDC dc, int index) { return {}; }
BOOL GdiFlush() { return {}; }
DWORD GetObjectType(HGDIOBJ object) { return {}; }
int SetMapMode(HDC dc, int mode) { return {}; }
int GetMapMode(HDC dc) { return {}; }
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) { return {}; }
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) { return {}; }
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous) { return {}; }
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous) { return {}; }
BOOL GetWindowExtEx(HDC dc, LPSIZE extent) { return {}; }
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) { return {}; }
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) { return {}; }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous) { return {}; }
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous) { return {}; }
BOOL GetViewportExtEx(HDC dc, LPSIZE extent) { return {}; }
BOOL LPtoDP(HDC dc, LPPOINT points, int count) { return {}; }
BOOL DPtoLP(HDC dc, LPPOINT points, int count) { return {}; }
COLORREF SetTextColor(HDC dc, COLORREF color) { return {}; }
COLORREF GetTextColor(HDC dc) { return {}; }
COLORREF SetBkColor(HDC dc, COLORREF color) { return {}; }
COLORREF GetBkColor(HDC dc) { return {}; }
int SetBkMode(HDC dc, int mode) { return {}; }
int GetBkMode(HDC dc) { return {}; }
int SetROP2(HDC dc, int mode) { return {}; }
int GetROP2(HDC dc) { return {}; }
int SetPolyFillMode(HDC dc, int mode) { return {}; }
int GetPolyFillMode(HDC dc) { return {}; }
int SetStretchBltMode(HDC dc, int mode) { return {}; }
int GetStretchBltMode(HDC dc) { return {}; }
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) { return {}; }
BOOL GetBrushOrgEx(HDC dc, LPPOINT origin) { return {}; }
UINT SetTextAlign(HDC dc, UINT align) { return {}; }
UINT GetTextAlign(HDC dc) { return {}; }
DWORD SetMapperFlags(HDC dc, DWORD flags) { return {}; }
BOOL GetCurrentPositionEx(HDC dc, LPPOINT position) { return {}; }
int SelectClipRgn(HDC dc, HRGN region) { return {}; }
int GetClipBox(HDC dc, LPRECT rect) { return {}; }
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) { return {}; }
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) { return {}; }
int OffsetClipRgn(HDC dc, int dx, int dy) { return {}; }
int GetClipRgn(HDC dc, HRGN region) { return {}; }
BOOL PtVisible(HDC dc, int x, int y) { return {}; }
BOOL RectVisible(HDC dc, const RECT* rect) { return {}; }
HGDIOBJ GetStockObject(int index) { return {}; }
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) { return {}; }
BOOL DeleteObject(HGDIOBJ object) { return {}; }
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) { return {}; }
HGDIOBJ GetCurrentObject(HDC dc, UINT type) { return {}; }
BOOL UnrealizeObject(HGDIOBJ object) { return {}; }
HPEN CreatePen(int style, int width, COLORREF color) { return {}; }
HPEN CreatePenIndirect(const LOGPEN* pen) { return {}; }
HBRUSH CreateSolidBrush(COLORREF color) { return {}; }
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) { return {}; }
HBRUSH CreatePatternBrush(HBITMAP bitmap) { return {}; }
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) { return {}; }
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) { return {}; }
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap) { return {}; }
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) { return {}; }
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info, UINT usage) { return {}; }
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) { return {}; }
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits) { return {}; }
LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* bits) { return {}; }
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits, BITMAPINFO* info, UINT usage) { return {}; }
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage) { return {}; }
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) { return {}; }
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) { return {}; }
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) { return {}; }
HPALETTE CreatePalette(const LOGPALETTE* palette) { return {}; }
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) { return {}; }
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) { return {}; }
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) { return {}; }
UINT RealizePalette(HDC dc) { return {}; }
BOOL UpdateColors(HDC dc) { return {}; }
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) { return {}; }
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) { return {}; }
BOOL LineTo(HDC dc, int x, int y) { return {}; }
BOOL Polyline(HDC dc, const POINT* points, int count) { return {}; }
BOOL Polygon(HDC dc, const POINT* points, int count) { return {}; }
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons) { return {}; }
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) { return {}; }
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) { return {}; }
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) { return {}; }
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) { return {}; }
COLORREF GetPixel(HDC dc, int x, int y) { return {}; }
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return {}; }
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) { return {}; }
BOOL InvertRect(HDC dc, const RECT* rect) { return {}; }
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) { return {}; }
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop) { return {}; }
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int srcWidth, int srcHeight, DWORD rop) { return {}; }
HRGN CreateRectRgn(int left, int top, int right, int bottom) { return {}; }
HRGN CreateRectRgnIndirect(const RECT* rect) { return {}; }
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) { return {}; }
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode) { return {}; }
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) { return {}; }
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) { return {}; }
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) { return {}; }
int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode) { return {}; }
int OffsetRgn(HRGN region, int dx, int dy) { return {}; }
int GetRgnBox(HRGN region, LPRECT rect) { return {}; }
BOOL PtInRegion(HRGN region, int x, int y) { return {}; }
BOOL RectInRegion(HRGN region, const RECT* rect) { return {}; }
BOOL EqualRgn(HRGN a, HRGN b) { return {}; }
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) { return {}; }
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) { return {}; }
BOOL PaintRgn(HDC dc, HRGN region) { return {}; }
BOOL InvertRgn(HDC dc, HRGN region) { return {}; }
int GetRegionRects(HRGN region, RECT* rects, int max) { return {}; }
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) { return {}; }
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data) { return {}; }
BOOL DeleteMetaFile(HMETAFILE metafile) { return {}; }
BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data) { return {}; }
BOOL PlayMetaFileRecord(HDC dc, HANDLETABLE* table, METARECORD* record, UINT objectCount) { return {}; }
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) { return {}; }
HFONT CreateFontIndirectA(const LOGFONTA* font) { return {}; }
BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics) { return {}; }
BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int count, LPSIZE size) { return {}; }
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) { return {}; }
int GetTextFaceA(HDC dc, int count, LPSTR name) { return {}; }
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) { return {}; }
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) { return {}; }
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) { return {}; }
LONG TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabStops, int tabOrigin) { return {}; }
DWORD GetTabbedTextExtentA(HDC dc, LPCSTR text, int count, int tabCount, const INT* tabStops) { return {}; }
int EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA proc, LPARAM data) { return {}; }
DWORD GetGlyphOutlineA(HDC dc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize, LPVOID buffer, const MAT2* matrix) { return {}; }
}
namespace win32 {
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) { return {}; }
BOOL SetRectEmpty(LPRECT rect) { return {}; }
BOOL CopyRect(LPRECT dest, const RECT* source) { return {}; }
BOOL IsRectEmpty(const RECT* rect) { return {}; }
BOOL EqualRect(const RECT* a, const RECT* b) { return {}; }
BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b) { return {}; }
BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b) { return {}; }
BOOL SubtractRect(LPRECT dest, const RECT* a, const RECT* b) { return {}; }
BOOL OffsetRect(LPRECT rect, int dx, int dy) { return {}; }
BOOL InflateRect(LPRECT rect, int dx, int dy) { return {}; }
BOOL PtInRect(const RECT* rect, POINT point) { return {}; }
}
namespace win32::gdi {
Surface& ScreenSurface() { static Surface s; return s; }
void SetScreenSize(int width, int height) { }
HDC CreateSurfaceDC(Surface* surface, POINT origin, HRGN visible) { return {}; }
void SetDCOrigin(HDC dc, POINT origin) { }
POINT GetDCOrigin(HDC dc) { return POINT{0,0}; }
void SetDCVisibleRegion(HDC dc, HRGN visible) { }
HRGN GetDCVisibleRegion(HDC dc) { return {}; }
Surface* GetDCSurface(HDC dc) { return {}; }
void ResetDC(HDC dc) { }
void SetDCOwner(HDC dc, void* owner) { }
void* GetDCOwner(HDC dc) { return {}; }
void ScrollSurface(Surface& surface, const RECT& area, int dx, int dy, HRGN clip) { }
COLORREF SystemColor(int index) { return {}; }
void SetSystemColor(int index, COLORREF color) { }
}

namespace win32::gdi {
void Surface::MarkDirty(const RECT& r) {}
RECT Surface::TakeDirty() { return RECT{0, 0, 0, 0}; }
void Surface::Allocate32(int w, int h, std::uint32_t fill) {}
}
