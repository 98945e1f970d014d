// The software GDI of the stand-in: device contexts, drawing objects, raster operations,
// regions, bitmaps and DIBs, palettes, metafile playback and text.
// Every surface is drawn in memory; the display is 32-bit true colour.
#pragma once

#include "platform/win32/fontengine.h"
#include "platform/win32/rect.h"
#include "platform/win32/types.h"

namespace win32 {

// ---------------------------------------------------------------------------------------------
// Colours

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// The top byte tags the kind of colour: 0x01 says the low 16 bits are a palette index, so
// PALETTEINDEX(5) is 0x01000005. A WORD cannot spill into the tag.
constexpr COLORREF PALETTEINDEX(WORD index) { return 0x01000000u | index; }
// Tag 0x02 keeps the three channels below it; PALETTERGB(255, 0, 0) is 0x020000FF because red sits
// in the low byte. The tag makes it compare unequal to the plain RGB value, so mask the top byte
// before comparing channels.
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }

// ---------------------------------------------------------------------------------------------
// Records

struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // only x is used
  COLORREF lopnColor;
};

// This is the in-memory form, not the one in a metafile: a brush record there stores a 16-bit
// style and hatch around the colour, so its fields have to be widened one by one rather than
// copied as a block.
struct LOGBRUSH {
  UINT lbStyle;
  // For the DIB pattern styles this is not a colour: its low word holds DIB_RGB_COLORS or
  // DIB_PAL_COLORS.
  COLORREF lbColor;
  ULONG_PTR lbHatch;  // BS_PATTERN: the bitmap handle; BS_DIBPATTERNPT: the packed DIB address
};

// Counts the terminating zero, leaving 31 bytes for a name. The font catalog applies the same
// limit as a literal (out.size() < 32) and leaves out families with longer names, so the two have
// to change together.
constexpr int LF_FACESIZE = 32;
constexpr int LF_FULLFACESIZE = 64;

struct LOGFONTA {
  // The sign picks the meaning: positive asks for a cell height, negative for a character height
  // without internal leading, and 0 for a default. Ten points at 96 dpi is 10 * 96 / 72 = 13.3,
  // usually passed as -13.
  LONG lfHeight;
  // 0 lets the width follow from the height; another value stretches or squeezes the average
  // character to it.
  LONG lfWidth;
  // In tenths of a degree, counterclockwise: 900 makes the text run straight up.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  // Two fields in one byte: pitch in the low two bits, family in the high four, so 0x31 is
  // FIXED_PITCH | FF_MODERN. Font matching splits its request the same way (0x03 and 0xF0) and
  // looks at them only when the face name leads to no installed family.
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
using LPLOGFONTA = LOGFONTA*;

// The heights are tied together: tmHeight is tmAscent + tmDescent, and tmHeight -
// tmInternalLeading is the character height that a negative lfHeight asks for. With ascent 13,
// descent 3 and internal leading 3, the cell is 16 high and the characters 13.
struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  // Extra space between lines that lies outside tmHeight; a line step that wants it has to add it.
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  // TMPF_ flags in the low four bits, an FF_ family in the high four. Bit 0 means the opposite of
  // FIXED_PITCH in a LOGFONTA, so the byte cannot be passed back unchanged. A variable-pitch
  // TrueType swiss face has 0x20 + 0x04 + 0x02 + 0x01 = 0x27.
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using LPTEXTMETRICA = TEXTMETRICA*;

// Repeats the fields of TEXTMETRICA in the same order, because the enumeration callback receives
// it through a TEXTMETRICA pointer. A field added or moved in one struct but not in the other
// would make callbacks read wrong values.
struct NEWTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  // This and the two fields after it are in the font's design units, not in pixels.
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};

struct ENUMLOGFONTA {
  // Has to stay the first member: the callback is handed a LOGFONTA pointer and casts it to reach
  // the names behind it.
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  // Style names in the font catalog pass the same 31-byte test as family names or become
  // "Regular", so each of them fits here with its zero.
  BYTE elfStyle[LF_FACESIZE];
};

// The callback gets an ENUMLOGFONTA and a NEWTEXTMETRICA behind these pointers.
using FONTENUMPROCA = int (*)(const LOGFONTA* logFont, const TEXTMETRICA* metrics, DWORD fontType,
                              LPARAM data);

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Bytes from one row to the next, padding included. Device bitmaps round up to 2 bytes and DIB
  // rows to 4: ten monochrome pixels need 10 bits, which makes 2 bytes in the first and 4 in the
  // second.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

// Blue comes first, the reverse of COLORREF and PALETTEENTRY. Read as a little-endian DWORD, pure
// red is 0x00FF0000 here but 0x000000FF as a COLORREF, so converting means swapping the outer
// channels.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFOHEADER {
  // Tells the header kinds apart, so it is read before any other field: 40 for this struct, 12 for
  // BITMAPCOREHEADER, whose later fields have other sizes and offsets.
  DWORD biSize;
  LONG biWidth;
  // Positive means the rows are stored bottom-up, negative top-down; the number of rows is the
  // absolute value.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // May be 0 for BI_RGB, where the size follows from the dimensions: a 24-bit row of 10 pixels is
  // 30 bytes, padded to 32. Run-length data has no such formula and needs the real size.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // 0 means the full table for depths up to 8 bits, so a 4-bit image has 16 entries. The pixels of
  // a packed DIB start after the table: 40 + 16 * 4 = 104 bytes in.
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// The older 12-byte header. Its sizes are unsigned, so it cannot describe a top-down image, and
// its colour table has 3-byte entries instead of RGBQUADs.
struct BITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // First element of a table whose length depends on the header, so sizeof(BITMAPINFO) covers one
  // entry only. BI_BITFIELDS puts three DWORD masks here, and DIB_PAL_COLORS puts 16-bit palette
  // indexes.
  RGBQUAD bmiColors[1];
};

struct DIBSECTION {
  // Being first, it lets the start of a DIBSECTION be read as a plain BITMAP by callers that ask
  // for no more than that.
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  // Red, green and blue masks in that order; 16-bit 5-6-5 pixels have 0xF800, 0x07E0 and 0x001F.
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // Declared with one entry but followed by palNumEntries of them: 256 colours take 4 + 256 * 4 =
  // 1028 bytes.
  PALETTEENTRY palPalEntry[1];
};

// Metafile records sit on 2-byte boundaries in the file image.
#pragma pack(push, 2)
struct METAHEADER {
  WORD mtType;
  WORD mtHeaderSize;  // in words: 9
  WORD mtVersion;
  // The 2-byte packing matters here: three WORDs put this field at offset 6, while natural
  // alignment would move it to 8 and grow the header from 18 bytes to 24, out of step with the
  // file.
  DWORD mtSize;  // in words, header included
  // The number of slots the handle table needs during playback, not the number of objects created,
  // since slots are reused.
  WORD mtNoObjects;
  DWORD mtMaxRecord;
  WORD mtNoParameters;
};

struct METARECORD {
  // The next record starts rdSize * 2 bytes further on. The smallest record is 3 words, this
  // header with no parameters, which is how META_EOF looks.
  DWORD rdSize;  // in words, this header included
  WORD rdFunction;
  // Holds rdSize - 3 words. Parameters are stored last to first, so a LineTo record has y in
  // rdParm[0] and x in rdParm[1].
  WORD rdParm[1];
};
#pragma pack(pop)

struct HANDLETABLE {
  // One slot per live metafile object. A create record fills the lowest free slot, and later
  // select and delete records name objects by slot number alone, so filling slots in another order
  // would select the wrong objects.
  HGDIOBJ objectHandle[1];
};

using MFENUMPROC = int (*)(HDC dc, HANDLETABLE* table, METARECORD* record, int objectCount,
                           LPARAM data);

// ---------------------------------------------------------------------------------------------
// Constants

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
// 9 is not a stock object, so the indexes from 0 to 17 have a gap.
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

// Object types (GetObjectType).
constexpr DWORD OBJ_PEN = 1;
constexpr DWORD OBJ_BRUSH = 2;
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_PAL = 5;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_REGION = 8;
constexpr DWORD OBJ_METAFILE = 9;
constexpr DWORD OBJ_MEMDC = 10;

// Pen styles.
constexpr UINT PS_SOLID = 0;
constexpr UINT PS_DASH = 1;
constexpr UINT PS_DOT = 2;
constexpr UINT PS_DASHDOT = 3;
constexpr UINT PS_DASHDOTDOT = 4;
constexpr UINT PS_NULL = 5;
constexpr UINT PS_INSIDEFRAME = 6;
constexpr UINT PS_STYLE_MASK = 0x0000000F;

// Brush styles.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_DIBPATTERN = 5;
constexpr UINT BS_DIBPATTERNPT = 6;

// Binary raster operations (SetROP2).
constexpr int R2_BLACK = 1;
// Each code minus 1 is a four-bit truth table indexed by pen * 2 + destination. R2_COPYPEN is 13,
// and 12 is binary 1100: set exactly where the pen bit is set. R2_XORPEN gives 6, binary 0110: set
// where the two differ.
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Ternary raster operations: bits 16-23 hold the truth table over pattern, source and destination.
constexpr DWORD SRCCOPY = 0x00CC0020;
// The table can be worked out by applying the operation to pattern 0xF0, source 0xCC and
// destination 0xAA. Source OR destination is 0xCC | 0xAA = 0xEE, and source AND destination is
// 0x88, as in SRCAND.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
// 0xF0 does not change with the source bit, so this operation needs no source context; the same
// holds for PATINVERT, DSTINVERT, BLACKNESS and WHITENESS.
constexpr DWORD PATCOPY = 0x00F00021;
// Pattern OR inverted source OR destination: 0xF0 | 0x33 | 0xAA = 0xFB.
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
// The modes differ only where an outline overlaps itself: the centre of a five-pointed star drawn
// in one stroke is wound twice, so WINDING fills it and ALTERNATE leaves it empty.
constexpr int WINDING = 2;

// Stretch modes.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
// Drops the surplus rows and columns when shrinking. The two modes before it combine them with AND
// or OR, which keeps thin black or white lines but mixes colour values into unrelated ones.
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

// Mapping modes.
constexpr int MM_TEXT = 1;
// Scales each axis on its own: device = (logical - window origin) * viewport extent / window
// extent + viewport origin. With both origins 0, a window extent of 1000 and a viewport extent of
// 200, logical 500 lands on 100.
constexpr int MM_ANISOTROPIC = 8;

// Region results and combine modes.
constexpr int ERROR = 0;
// An empty region is a success and not 0, so a plain truth test detects failure but not emptiness.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = ERROR;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
// The first source minus the second, the one mode where swapping two sources changes the result.
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Device capabilities.
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int DT_PLOTTER = 0;
// Shares its prefix and its value 1 with DT_CENTER, which is a DrawText format; the two belong to
// different calls.
constexpr int DT_RASDISPLAY = 1;
constexpr int RC_BITBLT = 1;
constexpr int RC_BITMAP64 = 8;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;

// Bitmaps and DIBs.
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
// The colour table holds 16-bit indexes into the context's palette, so 16 entries take 32 bytes
// instead of 64 and the pixels of a packed DIB start earlier.
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;

// Text alignment.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
// Includes the bit of TA_RIGHT, so a test with & TA_RIGHT is also true for centred text. Mask with
// TA_CENTER and compare the result; TA_BASELINE contains TA_BOTTOM in the same way.
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// ExtTextOut options.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// DrawText formats.
constexpr UINT DT_TOP = 0x00000000;
// Zero, like DT_TOP: these are the defaults when no other alignment bit is set and cannot be
// tested with &.
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
// Takes effect only together with DT_SINGLELINE, as does DT_BOTTOM.
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
// Turns bits 8-15 of the format into the tab width in characters. The four flags from DT_NOCLIP to
// DT_NOPREFIX lie in those bits and cannot be combined with it.
constexpr UINT DT_TABSTOP = 0x00000080;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;

// Fonts.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_REGULAR = 400;
constexpr LONG FW_MEDIUM = 500;
// Also the threshold for synthetic bold in font matching: a request of 700 resolved to a 400 file
// is emboldened, while a file of 600 is used as it is.
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
// Font matching repeats this value as kSymbolCharset: a request carrying it whose name finds
// nothing tries the symbol families before the sans ones.
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STRING_PRECIS = 1;
constexpr BYTE OUT_CHARACTER_PRECIS = 2;
constexpr BYTE OUT_STROKE_PRECIS = 3;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_DEVICE_PRECIS = 5;
constexpr BYTE OUT_RASTER_PRECIS = 6;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_STROKE_PRECIS = 2;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
// The matcher has its own copies of these family values (kRoman to kDecorative), which have to
// stay equal. For a name it cannot find, FF_ROMAN leads to a serif family and FF_MODERN to a
// monospaced one, even without FIXED_PITCH.
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
// TEXTMETRIC pitch-and-family bits (bit 0 set means variable pitch).
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;
// EnumFontFamilies font types.
constexpr DWORD RASTER_FONTTYPE = 0x0001;
constexpr DWORD DEVICE_FONTTYPE = 0x0002;
constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
constexpr DWORD NTM_REGULAR = 0x00000040;
constexpr DWORD NTM_BOLD = 0x00000020;
constexpr DWORD NTM_ITALIC = 0x00000001;

// System colour indexes (a FillRect brush of index + 1 paints that colour).
constexpr int COLOR_SCROLLBAR = 0;
// The + 1 in a brush value exists because COLOR_SCROLLBAR is 0 and would look like a null handle;
// COLOR_WINDOW is therefore passed as 6.
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;

// Metafile record functions the player knows.
constexpr WORD META_EOF = 0x0000;
constexpr WORD META_SAVEDC = 0x001E;
constexpr WORD META_REALIZEPALETTE = 0x0035;
constexpr WORD META_CREATEPALETTE = 0x00F7;
constexpr WORD META_SETBKMODE = 0x0102;
constexpr WORD META_SETMAPMODE = 0x0103;
constexpr WORD META_SETROP2 = 0x0104;
constexpr WORD META_SETRELABS = 0x0105;
constexpr WORD META_SETPOLYFILLMODE = 0x0106;
constexpr WORD META_SETSTRETCHBLTMODE = 0x0107;
constexpr WORD META_RESTOREDC = 0x0127;
constexpr WORD META_INVERTREGION = 0x012A;
constexpr WORD META_PAINTREGION = 0x012B;
constexpr WORD META_SELECTCLIPREGION = 0x012C;
constexpr WORD META_SELECTOBJECT = 0x012D;
constexpr WORD META_SETTEXTALIGN = 0x012E;
constexpr WORD META_DELETEOBJECT = 0x01F0;
constexpr WORD META_SETBKCOLOR = 0x0201;
constexpr WORD META_SETTEXTCOLOR = 0x0209;
constexpr WORD META_SETWINDOWORG = 0x020B;
constexpr WORD META_SETWINDOWEXT = 0x020C;
constexpr WORD META_SETVIEWPORTORG = 0x020D;
constexpr WORD META_SETVIEWPORTEXT = 0x020E;
constexpr WORD META_OFFSETWINDOWORG = 0x020F;
constexpr WORD META_OFFSETVIEWPORTORG = 0x0211;
// The high byte of a function code gives the nominal count of parameter words, 2 here and 4 for
// META_RECTANGLE. Records with points or text run longer, so rdSize is what gives the real length.
constexpr WORD META_LINETO = 0x0213;
constexpr WORD META_MOVETO = 0x0214;
constexpr WORD META_FILLREGION = 0x0228;
constexpr WORD META_SELECTPALETTE = 0x0234;
constexpr WORD META_CREATEPENINDIRECT = 0x02FA;
constexpr WORD META_CREATEFONTINDIRECT = 0x02FB;
constexpr WORD META_CREATEBRUSHINDIRECT = 0x02FC;
constexpr WORD META_POLYGON = 0x0324;
constexpr WORD META_POLYLINE = 0x0325;
constexpr WORD META_INTERSECTCLIPRECT = 0x0416;
constexpr WORD META_ELLIPSE = 0x0418;
constexpr WORD META_RECTANGLE = 0x041B;
constexpr WORD META_SETPIXEL = 0x041F;
constexpr WORD META_FRAMEREGION = 0x0429;
constexpr WORD META_TEXTOUT = 0x0521;
constexpr WORD META_POLYPOLYGON = 0x0538;
constexpr WORD META_ROUNDRECT = 0x061C;
constexpr WORD META_PATBLT = 0x061D;
constexpr WORD META_ESCAPE = 0x0626;
constexpr WORD META_CREATEREGION = 0x06FF;

// ---------------------------------------------------------------------------------------------
// Device contexts

// "DISPLAY" (or a null driver) makes a context over the whole screen; anything else fails.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
// A memory context holding a 1x1 monochrome bitmap; null or a screen context gives screen format.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Answers the level to hand to RestoreDC, or 0 on failure. Restoring an older level also discards
// the newer ones: after three saves, -2 returns to the second and drops the third.
int SaveDC(HDC dc);
// A negative level counts back from the newest save.
BOOL RestoreDC(HDC dc, int savedLevel);
int GetDeviceCaps(HDC dc, int index);
BOOL GdiFlush();
DWORD GetObjectType(HGDIOBJ object);
DWORD GetObjectType(HDC dc);  // OBJ_DC or OBJ_MEMDC

// Mapping.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous);
BOOL GetWindowExtEx(HDC dc, LPSIZE extent);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous);
BOOL GetViewportExtEx(HDC dc, LPSIZE extent);
// Converts the points in place, so the logical values are lost unless the caller keeps a copy.
BOOL LPtoDP(HDC dc, LPPOINT points, int count);
BOOL DPtoLP(HDC dc, LPPOINT points, int count);

// Attributes.
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetBrushOrgEx(HDC dc, LPPOINT origin);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
DWORD SetMapperFlags(HDC dc, DWORD flags);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT position);

// Clipping (regions are copied when selected; a null region removes the clip).
int SelectClipRgn(HDC dc, HRGN region);
int GetClipBox(HDC dc, LPRECT rect);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
// 1 and the clip copied into the region, 0 when the context has no clip region, -1 on error.
int GetClipRgn(HDC dc, HRGN region);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

// ---------------------------------------------------------------------------------------------
// Objects

HGDIOBJ GetStockObject(int index);
// Answers the object that was selected before, which callers put back before deleting their own.
// For a region the answer is a region result code instead of a handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// An object still selected into a context is deleted once it is deselected; stock objects stay.
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
BOOL UnrealizeObject(HGDIOBJ object);

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);

HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// The brush keeps its own copy of the bitmap's pixels.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// packedDib: a BITMAPINFO followed by its colour table and pixels.
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);

// ---------------------------------------------------------------------------------------------
// Bitmaps and DIBs

// Device bitmaps: rows top-down, each a multiple of 2 bytes.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// The format comes from the bitmap selected into the context. A fresh memory context holds a
// monochrome one, so pass the screen context to get a colour bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// The pixels live as long as the bitmap; *bits receives their address.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* bits);
// With bits null only the header (and colour table) is completed.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits,
              const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);

// ---------------------------------------------------------------------------------------------
// Palettes

HPALETTE CreatePalette(const LOGPALETTE* palette);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
// Palettes are selected here and not through SelectObject; the answer is the previous palette.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// The display is true colour: realizing only answers the number of entries mapped.
UINT RealizePalette(HDC dc);
BOOL UpdateColors(HDC dc);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);

// ---------------------------------------------------------------------------------------------
// Drawing

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
// The end point itself is not drawn.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
// Joins the last point to the first and fills the inside, while Polyline leaves the figure open
// and unfilled.
BOOL Polygon(HDC dc, const POINT* points, int count);
// The points of all polygons follow one another without separators: counts of {4, 3} read seven
// points. They are filled as one figure, so the fill mode decides about overlaps and holes.
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
// The right and bottom edges are excluded: in MM_TEXT, (0, 0, 10, 10) covers pixels 0 to 9 on both
// axes.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
// A brush of (COLOR_xxx + 1) stands for that system colour.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop);

// ---------------------------------------------------------------------------------------------
// Regions (device-pixel rectangle lists)

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// The destination has to be an existing region, whose old contents are replaced; it may also be
// one of the sources.
int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, LPRECT rect);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
BOOL PaintRgn(HDC dc, HRGN region);
BOOL InvertRgn(HDC dc, HRGN region);
// The rectangles of a region, in the canonical banded order (an addition for tests and the
// window manager; not a Win32 call): answers the count and copies up to max of them.
int GetRegionRects(HRGN region, RECT* rects, int max);

// ---------------------------------------------------------------------------------------------
// Metafiles (playback of Windows Metafile Format images)

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data);
BOOL DeleteMetaFile(HMETAFILE metafile);
BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data);
// Meant for the callback of EnumMetaFile, which passes on the table and record it was given;
// create and delete records change that table.
BOOL PlayMetaFileRecord(HDC dc, HANDLETABLE* table, METARECORD* record, UINT objectCount);
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);

// ---------------------------------------------------------------------------------------------
// Text (bytes are Windows-1252)

HFONT CreateFontIndirectA(const LOGFONTA* font);
BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
int GetTextFaceA(HDC dc, int count, LPSTR name);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx);
// Answers the text's height; DT_CALCRECT only measures and adjusts the rectangle.
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
// Answers MAKELONG(width, height) of the text drawn.
LONG TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabStops,
                    int tabOrigin);
// Packed with the height in the high word: 0x00100064 is 16 high and 100 wide.
DWORD GetTabbedTextExtentA(HDC dc, LPCSTR text, int count, int tabCount, const INT* tabStops);
// Without a family: one call per family (its regular style); with one: one call per style.
int EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA proc, LPARAM data);
// Usually called twice: with no buffer it answers the bytes needed, then it fills a buffer of that
// size.
DWORD GetGlyphOutlineA(HDC dc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                       LPVOID buffer, const MAT2* matrix);

}  // namespace win32
