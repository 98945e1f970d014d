// Contexts: mapping modes, saved states, object ownership, palettes and device queries.
#include <gtest/gtest.h>

#include "platform/win32/gdi.h"
#include "platform/win32/gdi_internal.h"
#include "tests/platform/gdi_canvas.h"

using namespace win32;
using namespace gditest;

TEST(GdiDc, AnisotropicMappingWithOriginsAndExtents) {
  Canvas c(60, 60);
  // The mode comes first because MM_TEXT ignores attempts to set the extents.
  EXPECT_EQ(SetMapMode(c.dc(), MM_ANISOTROPIC), MM_TEXT);
  SetWindowOrgEx(c.dc(), 100, 200, nullptr);
  SetWindowExtEx(c.dc(), 1000, 1000, nullptr);
  SetViewportOrgEx(c.dc(), 10, 5, nullptr);
  SetViewportExtEx(c.dc(), 40, -20, nullptr);  // y grows upwards
  // Device x is (x - 100) * 40 / 1000 + 10, so 600 gives 30. Device y is (y - 200) * -20 / 1000 +
  // 5, so 700 gives -5.
  POINT pts[3] = {{100, 200}, {600, 700}, {1100, 1200}};
  LPtoDP(c.dc(), pts, 3);
  EXPECT_EQ(pts[0].x, 10);
  EXPECT_EQ(pts[0].y, 5);
  EXPECT_EQ(pts[1].x, 30);
  EXPECT_EQ(pts[1].y, -5);
  EXPECT_EQ(pts[2].x, 50);
  EXPECT_EQ(pts[2].y, -15);
  // The inverse undoes the same steps: (30 - 10) * 1000 / 40 + 100 is 600 again.
  DPtoLP(c.dc(), pts, 3);
  EXPECT_EQ(pts[1].x, 600);
  EXPECT_EQ(pts[1].y, 700);
  // Drawing goes through the mapping: 250 logical units are 10 pixels.
  SetViewportExtEx(c.dc(), 40, 40, nullptr);
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
  Rectangle(c.dc(), 100, 200, 351, 451);  // device (10, 5) to (20, 15), null pen: one less
  EXPECT_EQ(c.at(10, 5), kBlack);
  EXPECT_EQ(c.at(18, 13), kBlack);
  EXPECT_EQ(c.at(19, 14), kWhite);
  EXPECT_EQ(c.at(9, 5), kWhite);
  // Columns 10 to 18 by rows 5 to 13, 9 times 9.
  EXPECT_EQ(c.Count(kBlack), 81);
  // Back to MM_TEXT: extents reset, origins stay.
  SetMapMode(c.dc(), MM_TEXT);
  SIZE ext;
  GetWindowExtEx(c.dc(), &ext);
  EXPECT_EQ(ext.cx, 1);
  POINT p{100, 200};
  // The scale is now 1:1, so only the origins act: 100 - 100 + 10 and 200 - 200 + 5.
  LPtoDP(c.dc(), &p, 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 5);
  EXPECT_FALSE(SetMapMode(c.dc(), 99));
}

TEST(GdiDc, SaveAndRestoreStates) {
  Canvas c(10, 10);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  // SaveDC returns the depth of the saved stack. Level 1 holds the untouched defaults that the end
  // of the test expects back.
  int level = SaveDC(c.dc());
  EXPECT_EQ(level, 1);
  HGDIOBJ old = SelectObject(c.dc(), red);
  SetViewportOrgEx(c.dc(), 3, 3, nullptr);
  SetTextColor(c.dc(), RGB(1, 2, 3));
  IntersectClipRect(c.dc(), 0, 0, 2, 2);
  // Level 2 captures the red pen, the moved origin, the text colour and the clip. The background
  // colour changes after it, so it is all that the next restore undoes.
  EXPECT_EQ(SaveDC(c.dc()), 2);
  SetBkColor(c.dc(), RGB(9, 9, 9));
  // A negative argument counts back from the newest state; a positive one, as used further down,
  // names an absolute level.
  EXPECT_TRUE(RestoreDC(c.dc(), -1));
  EXPECT_EQ(GetBkColor(c.dc()), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(c.dc()), RGB(1, 2, 3));
  EXPECT_TRUE(RestoreDC(c.dc(), level));
  EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_PEN), old);
  POINT vp;
  GetViewportOrgEx(c.dc(), &vp);
  EXPECT_EQ(vp.x, 0);
  RECT box;
  GetClipBox(c.dc(), &box);
  EXPECT_EQ(box.right, 10);
  EXPECT_FALSE(RestoreDC(c.dc(), 1));  // nothing saved any more
  // Restoring only deselects the pen. The handle stays alive and the test still has to delete it.
  EXPECT_EQ(GetObjectType(red), OBJ_PEN);
  DeleteObject(red);
}

TEST(GdiDc, ObjectsSelectedAreDeletedWhenReleased) {
  Canvas c(4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
  HGDIOBJ old = SelectObject(c.dc(), brush);
  // From here two places hold the brush: the context itself and its saved state. The handle must
  // outlive both.
  SaveDC(c.dc());
  EXPECT_TRUE(DeleteObject(brush));  // still selected: deleted once released
  EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);
  RECT r{0, 0, 1, 1};
  SelectObject(c.dc(), old);
  EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);  // a saved state still holds it
  RestoreDC(c.dc(), -1);
  // The restore made the brush current again, and painting with it shows that it still works after
  // DeleteObject.
  PatBlt(c.dc(), 0, 0, 1, 1, PATCOPY);
  EXPECT_EQ(c.at(0, 0), kGreen);
  // This drops the last hold, so the pending deletion happens now and the handle becomes invalid.
  SelectObject(c.dc(), old);
  EXPECT_EQ(GetObjectType(brush), 0u);
  EXPECT_EQ(SelectObject(c.dc(), brush), nullptr);
  (void)r;
  // Stock objects survive deletion.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
  // A bitmap lives in one memory context at a time.
  HDC other = CreateCompatibleDC(nullptr);
  // The canvas still has its bitmap selected, so the second context is refused and gets null.
  EXPECT_EQ(SelectObject(other, c.bitmap()), nullptr);
  DeleteDC(other);
}

TEST(GdiDc, GetObjectDescribesObjects) {
  LOGPEN lp;
  HPEN pen = CreatePen(PS_INSIDEFRAME, 3, RGB(1, 2, 3));
  // GetObjectA returns the number of bytes it wrote, so each size check also confirms which
  // structure the object fills in.
  EXPECT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, PS_INSIDEFRAME);
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  DeleteObject(pen);
  LOGBRUSH lb;
  EXPECT_EQ(GetObjectA(GetStockObject(NULL_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbStyle, BS_NULL);
  Canvas c(3, 5);
  DIBSECTION ds;
  EXPECT_EQ(GetObjectA(c.bitmap(), sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 3);
  EXPECT_EQ(ds.dsBm.bmHeight, 5);
  // Three pixels of 4 bytes each. The header below keeps the negative top-down height, while
  // bmHeight is reported as positive.
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
  EXPECT_EQ(ds.dsBmih.biHeight, -5);
  EXPECT_NE(ds.dsBm.bmBits, nullptr);
  HBITMAP dev = CreateBitmap(3, 2, 1, 1, nullptr);
  BITMAP bm;
  EXPECT_EQ(GetObjectA(dev, sizeof bm, &bm), static_cast<int>(sizeof bm));
  // Three one-bit pixels fit in one byte, but rows of a device-dependent bitmap are padded to 2
  // bytes. Such a bitmap gives no pointer to its bits either.
  EXPECT_EQ(bm.bmWidthBytes, 2);
  EXPECT_EQ(bm.bmBits, nullptr);
  DeleteObject(dev);
  LOGFONTA lf;
  EXPECT_EQ(GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
}

TEST(GdiDc, PalettesGiveIndexColoursTheirMeaning) {
  // LOGPALETTE declares room for one entry only. The two in more follow it directly in memory and
  // serve as entries 1 and 2.
  struct {
    LOGPALETTE head;
    PALETTEENTRY more[2];
  } lp{};
  lp.head.palVersion = 0x300;
  lp.head.palNumEntries = 3;
  lp.head.palPalEntry[0] = PALETTEENTRY{10, 20, 30, 0};
  lp.more[0] = PALETTEENTRY{255, 0, 0, 0};
  lp.more[1] = PALETTEENTRY{0, 0, 255, 0};
  HPALETTE pal = CreatePalette(&lp.head);
  ASSERT_NE(pal, nullptr);
  WORD count = 0;
  // For a palette GetObjectA writes just the entry count, a 2-byte WORD.
  EXPECT_EQ(GetObjectA(pal, sizeof count, &count), 2);
  EXPECT_EQ(count, 3);
  Canvas c(2, 1);
  HPALETTE old = SelectPalette(c.dc(), pal, TRUE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(c.dc()), 3u);
  SetPixel(c.dc(), 0, 0, PALETTEINDEX(2));
  // Green is not in the palette, so this shows that PALETTERGB is drawn as given on a 32-bit
  // surface instead of being matched to an entry.
  SetPixel(c.dc(), 1, 0, PALETTERGB(0, 255, 0));
  EXPECT_EQ(c.at(0, 0), kBlue);
  EXPECT_EQ(c.at(1, 0), kGreen);
  PALETTEENTRY e[3];
  // Five entries are asked for from index 1, but only 1 and 2 exist, so two are copied and e is
  // large enough.
  EXPECT_EQ(GetPaletteEntries(pal, 1, 5, e), 2u);
  EXPECT_EQ(e[0].peRed, 255);
  PALETTEENTRY green{0, 255, 0, 0};
  // The palette stays selected while entry 2 changes, and the next PALETTEINDEX(2) must already
  // see green.
  EXPECT_EQ(SetPaletteEntries(pal, 2, 1, &green), 1u);
  SetPixel(c.dc(), 0, 0, PALETTEINDEX(2));
  EXPECT_EQ(c.at(0, 0), kGreen);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(250, 5, 5)), 1u);
  SelectPalette(c.dc(), old, TRUE);
  DeleteObject(pal);
}

TEST(GdiDc, DisplayContextAndDeviceCaps) {
  // The screen size is shared by the whole process, so the last line of the test sets it to 1280
  // by 1024 for whatever runs next.
  gdi::SetScreenSize(800, 600);
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(CreateDCA("PRINTER", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 600);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
  // The bottom right pixel, the last one inside an 800 by 600 screen. Reading the surface directly
  // also checks that red ends up in the high byte.
  SetPixel(screen, 799, 599, RGB(1, 2, 3));
  EXPECT_EQ(gdi::ScreenSurface().Row32(599)[799], 0x010203u);
  HDC mem = CreateCompatibleDC(screen);
  EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 32);
  EXPECT_EQ(GetObjectType(mem), OBJ_MEMDC);
  // The bitmap is made from the screen and not from mem, because a new memory context starts with
  // a monochrome bitmap and would yield a one-bit result.
  HBITMAP bm = CreateCompatibleBitmap(screen, 4, 4);
  BITMAP info;
  GetObjectA(bm, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  DeleteObject(bm);
  DeleteDC(mem);
  DeleteDC(screen);
  EXPECT_TRUE(GdiFlush());
  gdi::SetScreenSize(1280, 1024);
}
