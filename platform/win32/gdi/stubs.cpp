/*
 * Metafile and ANSI text calls that ignore their arguments and return a value-initialised result:
 * zero, FALSE or a null handle.
 */
#include "platform/win32/gdi_internal.h"

// Placeholders of calls not written yet.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace win32 {
// Neither this call nor the others here touch their pointer arguments, so data passed in is not
// kept.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) { return {}; }
// The buffer stays unwritten, and the zero result tells the caller that no bytes were copied.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data) { return {}; }
BOOL DeleteMetaFile(HMETAFILE metafile) { return {}; }
// The callback is never invoked, and the same holds for the font enumeration below.
BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data) { return {}; }
BOOL PlayMetaFileRecord(HDC dc, HANDLETABLE* table, METARECORD* record, UINT objectCount) { return {}; }
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) { return {}; }
HFONT CreateFontIndirectA(const LOGFONTA* font) { return {}; }
// Metrics, like the size arguments of the extent calls, keep their previous contents; read them
// only after a nonzero result.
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
}
namespace win32::gdi {
}

namespace win32::gdi {
}
