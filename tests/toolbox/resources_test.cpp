/*
 * Checks how typed, numbered resources are looked up and turned into strings, handles, menus,
 * patterns, icons, pictures and cursors, along with a few small helpers. Most lookups are tried
 * with a known id and with one that does not exist, and what a lookup creates is released by the
 * call that suits its kind. Tests that draw use PortTest, which puts a small memory context in
 * gCurrentPortDC without starting the toolbox. The cursor test instead starts and stops the
 * headless host itself.
 */
#include "toolbox/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/host/headless.h"
#include "platform/win32/gdi.h"
#include "platform/win32/user.h"
#include "platform/win32/menus.h"
#include "platform/win32/user_internal.h"

namespace {

// The first byte is the length, so the text is taken by count and needs no terminating zero.
std::string Text(const unsigned char* pascal) { return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]); }

std::string IndString(std::int16_t list, std::int16_t index) {
  unsigned char out[256];
  // The fill makes an unwritten result visible: a length byte left at 0xCC would read as 204
  // characters instead of an empty string.
  std::memset(out, 0xCC, sizeof out);
  GetIndString(out, list, index);
  return Text(out);
}

TEST(ResourcesTest, IndexedStrings) {
  struct Case {
    // An index below 1 is taken as 1, while one past the end of the list answers an empty string.
    std::int16_t list, index;
    const char* text;
  } cases[] = {
      {128, 1, "String 1"},   {128, 2, "String 2"},     {128, 49, "String 49"},
      {128, 50, ""},          {128, 0, "String 1"},     {128, -3, "String 1"},
      {-4000, 1, "Negative id"},  // -4000 & 0x7fff = 28768
      {999, 1, ""},           // no such list
      {130, 1, "ABC"},        {130, 2, ""},  // the second string runs past the end
      {130, 3, ""},           {130, 5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(IndString(c.list, c.index), c.text) << c.list << "," << c.index;
}

TEST(ResourcesTest, CustomResourcesAreCopiedIntoHandles) {
  Handle h = GetResource(FourCC("SHDR"), 0);  // id 0 is resource 32766
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GetHandleSize(h), 12);
  EXPECT_EQ(static_cast<unsigned char>((*h)[0]), 0xDE);
  EXPECT_EQ(static_cast<unsigned char>((*h)[11]), 0x0B);
  (*h)[0] = 0;  // a copy: the program's bytes stay
  // Id 32766 names the same resource as id 0 above, so a fresh handle must still begin with 0xDE
  // although the first copy was overwritten.
  Handle again = GetResource(FourCC("SHDR"), 32766);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(static_cast<unsigned char>((*again)[0]), 0xDE);
  DisposeHandle(h);
  DisposeHandle(again);

  EXPECT_EQ(GetResource(FourCC("SHDR"), 8), nullptr);
  EXPECT_EQ(GetResource(FourCC("FOND"), 1), nullptr);

  Handle copy = nullptr;
  std::int32_t size = -1;
  EXPECT_EQ(LoadResourceCopy(FourCC("SHDR"), 7, &copy, &size), noErr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(size, 1);
  EXPECT_EQ((*copy)[0], 7);
  DisposeHandle(copy);
  // The handle pointer may be null when only the size or the presence of the resource matters.
  EXPECT_EQ(LoadResourceCopy(FourCC("SHDR"), 7, nullptr, &size), noErr);
  // A failed load must reset both outputs: copy still holds the disposed handle and size the
  // earlier 1, and they become null and 0.
  EXPECT_EQ(LoadResourceCopy(FourCC("SHDR"), 9, &copy, &size), resNotFound);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(size, 0);
}

TEST(ResourcesTest, CountingAndIndexing) {
  EXPECT_EQ(CountResources(FourCC("SHDR")), 2);
  EXPECT_EQ(CountResources(FourCC("ALRT")), 2);
  EXPECT_EQ(CountResources(FourCC("DLOG")), 1);
  EXPECT_EQ(CountResources(FourCC("FOND")), 0);
  EXPECT_EQ(CountResources(FourCC("NONE")), 0);

  // In id order: 7 first, then 32766.
  Handle first = GetIndResource(FourCC("SHDR"), 1);
  Handle second = GetIndResource(FourCC("SHDR"), 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ((*first)[0], 7);
  EXPECT_EQ(GetHandleSize(second), 12);
  DisposeHandle(first);
  DisposeHandle(second);
  // Indices start at 1, so with two resources both 3 and 0 are out of range.
  EXPECT_EQ(GetIndResource(FourCC("SHDR"), 3), nullptr);
  EXPECT_EQ(GetIndResource(FourCC("SHDR"), 0), nullptr);

  // Dialogs by index are copies of the template.
  Handle dialog = GetIndResource(FourCC("DLOG"), 1);
  ASSERT_NE(dialog, nullptr);
  EXPECT_GT(GetHandleSize(dialog), 12);
  DisposeHandle(dialog);
}

// A menu asked for by type is the template's menu, with its items and their texts.
TEST(ResourcesTest, MenusByType) {
  // For this type the result is really a menu handle, so it is cast and later freed with
  // DestroyMenu instead of DisposeHandle.
  auto menu = reinterpret_cast<win32::HMENU>(GetResource(FourCC("MENU"), 129));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(win32::GetMenuItemCount(menu), 1);
  win32::HMENU file = win32::GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(win32::GetMenuItemCount(file), 7);
  char text[64] = {};
  // The item is found by its command number, not its position. The tab in its text separates the
  // name from the shortcut.
  win32::GetMenuStringA(file, 8260, text, sizeof text, win32::MF_BYCOMMAND);
  EXPECT_STREQ(text, "Open...\tCtrl+O");
  win32::DestroyMenu(menu);
  EXPECT_EQ(GetResource(FourCC("MENU"), 999), nullptr);
}

TEST(ResourcesTest, StringTableEntries) {
  Handle h = GetResource(FourCC("STR#"), 500);
  ASSERT_NE(h, nullptr);
  // The returned value points straight at the characters, without the second level of pointer that
  // the other handles have, and it is not disposed here.
  EXPECT_STREQ(reinterpret_cast<const char*>(h), "Table string");
  EXPECT_EQ(GetResource(FourCC("STR#"), 501), nullptr);
}

TEST(ResourcesTest, Patterns) {
  Pattern p;
  GetIndPattern(&p, 0, 3);
  EXPECT_EQ(p.pat[0], 0x80);
  EXPECT_EQ(p.pat[7], 0x01);
  GetIndPattern(&p, 1, 3);  // only list 0 exists
  for (std::uint8_t b : p.pat) EXPECT_EQ(b, 0);
  // The bytes are set to 0xFF first, so the zeros found afterwards must have been written by the
  // failing lookup.
  std::memset(p.pat, 0xFF, 8);
  GetIndPattern(&p, 0, 4);
  for (std::uint8_t b : p.pat) EXPECT_EQ(b, 0);
}

// A memory context 8 x 8 with a white background, standing in as the current port.
class PortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = win32::CreateCompatibleDC(nullptr);
    win32::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(win32::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 8;
    // A negative height makes the bitmap top-down, so row 0 is the top row.
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = win32::CreateDIBSection(dc_, &info, win32::DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = win32::SelectObject(dc_, bitmap_);
    win32::RECT all{0, 0, 8, 8};
    // The ground is blue, a colour the icon test does not draw with, so pixels left untouched can
    // be recognised.
    win32::HBRUSH blue = win32::CreateSolidBrush(win32::RGB(0, 0, 255));
    win32::FillRect(dc_, &all, blue);
    win32::DeleteObject(blue);
    gCurrentPortDC = dc_;
  }
  void TearDown() override {
    gCurrentPortDC = nullptr;
    // The old bitmap goes back first, because a bitmap still selected into a context cannot be
    // deleted.
    win32::SelectObject(dc_, old_);
    win32::DeleteObject(bitmap_);
    win32::DeleteDC(dc_);
  }
  // The mask drops the top byte so that the value compares directly with RGB.
  win32::COLORREF Pixel(int x, int y) { return win32::GetPixel(dc_, x, y) & 0xFFFFFF; }

  win32::HDC dc_ = nullptr;
  win32::HBITMAP bitmap_ = nullptr;
  win32::HGDIOBJ old_ = nullptr;
};

TEST_F(PortTest, PlotIconTakesThePortColours) {
  IconHandle icon = GetIcon(129);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(GetIcon(130), nullptr);
  win32::SetTextColor(dc_, win32::RGB(255, 0, 0));
  win32::SetBkColor(dc_, win32::RGB(0, 255, 0));
  Rect r{0, 0, 4, 4};
  PlotIcon(&r, icon);
  EXPECT_EQ(Pixel(0, 0), win32::RGB(255, 0, 0));  // black shows the foreground
  EXPECT_EQ(Pixel(2, 0), win32::RGB(0, 255, 0));  // white shows the background
  EXPECT_EQ(Pixel(3, 3), win32::RGB(0, 255, 0));  // transparent shows the background
  EXPECT_EQ(Pixel(5, 5), win32::RGB(0, 0, 255));  // outside the rectangle: untouched

  // Stretched to twice the size.
  win32::SetTextColor(dc_, win32::RGB(0, 0, 0));
  win32::SetBkColor(dc_, win32::RGB(255, 255, 255));
  Rect big{0, 0, 8, 8};
  PlotIcon(&big, icon);
  // At twice the size, pixel (3, 3) comes from icon pixel (1, 1), which is black, and (4, 0) from
  // (2, 0), which is white.
  EXPECT_EQ(Pixel(3, 3), win32::RGB(0, 0, 0));
  EXPECT_EQ(Pixel(4, 0), win32::RGB(255, 255, 255));
}

TEST_F(PortTest, BitmapPictures) {
  PicHandle pic = GetPicture(200);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ((*pic)->kind, kPictureBitmap);
  EXPECT_EQ((*pic)->picFrame.left, 0);
  EXPECT_EQ((*pic)->picFrame.top, 0);
  EXPECT_EQ((*pic)->picFrame.right, 3);
  EXPECT_EQ((*pic)->picFrame.bottom, 2);
  EXPECT_EQ((*pic)->resourceId, 200);
  ASSERT_NE((*pic)->data, nullptr);
  // The bitmap holds the picture's pixels.
  win32::HDC mem = win32::CreateCompatibleDC(dc_);
  // For a picture of the bitmap kind, data is the bitmap handle itself and can be selected into a
  // context.
  win32::HGDIOBJ old = win32::SelectObject(mem, static_cast<win32::HBITMAP>((*pic)->data));
  EXPECT_EQ(win32::GetPixel(mem, 0, 0) & 0xFFFFFF, win32::RGB(255, 0, 0));
  EXPECT_EQ(win32::GetPixel(mem, 1, 0) & 0xFFFFFF, win32::RGB(0, 255, 0));
  EXPECT_EQ(win32::GetPixel(mem, 1, 1) & 0xFFFFFF, win32::RGB(0, 255, 0));
  // This frees the picture's bitmap from mem before KillPicture is called.
  win32::SelectObject(mem, old);
  win32::DeleteDC(mem);
  KillPicture(pic);
  EXPECT_EQ(GetPicture(299), nullptr);
}

TEST_F(PortTest, MetafilePicturesFrameTheirRecords) {
  struct Case {
    std::int16_t id;
    Rect frame;
  } cases[] = {{201, Rect{0, 0, 70, 65}}, {202, Rect{0, 0, 29, 38}}, {204, Rect{0, 0, 10, 12}}};
  // Each frame must start at (0, 0), so right and bottom are the picture's width and height.
  for (const Case& c : cases) {
    PicHandle pic = GetPicture(c.id);
    ASSERT_NE(pic, nullptr) << c.id;
    EXPECT_EQ((*pic)->kind, kPictureMetafile);
    EXPECT_EQ((*pic)->picFrame.left, c.frame.left) << c.id;
    EXPECT_EQ((*pic)->picFrame.top, c.frame.top) << c.id;
    EXPECT_EQ((*pic)->picFrame.right, c.frame.right) << c.id;
    EXPECT_EQ((*pic)->picFrame.bottom, c.frame.bottom) << c.id;
    KillPicture(pic);
  }
}

TEST(ResourcesTest, SmallServices) {
  unsigned char bits[2] = {0xFF, 0xFF};
  // Bits are numbered from the high end of the first byte: bit 0 is 0x80 there, and bit 9 is 0x40
  // in the second byte, leaving 0x7F and 0xBF.
  BitClr(bits, 0);
  BitClr(bits, 9);
  EXPECT_EQ(bits[0], 0x7F);
  EXPECT_EQ(bits[1], 0xBF);

  win32::BITMAPINFOHEADER h{};
  struct {
    win32::WORD bits;
    win32::DWORD used;
    std::int32_t count;
  } counts[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {24, 0, 0}, {8, 12, 12}};
  for (const auto& c : counts) {
    h.biBitCount = c.bits;
    h.biClrUsed = c.used;
    EXPECT_EQ(BitmapInfoColorCount(&h), c.count);
  }

  // Four characters and the terminating zero.
  char name[5];
  EXPECT_STREQ(FourCharToString(FourCC("SHDR"), name), "SHDR");

  const unsigned char pascal[] = {3, 'a', 'b', 'c'};
  char c[8];
  CopyPascalToC(c, pascal);
  EXPECT_STREQ(c, "abc");

  Rect r{5, 5, 5, 5};
  // Without a template the bounds fall back to a right and bottom of 100.
  GetTemplateBounds(&r, nullptr);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 100);
  EXPECT_EQ(OpenResFile(pascal), 0);

  std::tm t{};
  t.tm_year = 2024 - 1900;
  // Months count from 0 here, so 1 is February, and 2024 is a leap year with a 29th. DateTimeRec
  // counts months from 1.
  t.tm_mon = 1;
  t.tm_mday = 29;
  t.tm_hour = 13;
  t.tm_min = 14;
  t.tm_sec = 15;
  // A value of -1 lets mktime work out daylight saving. It reads the fields as local time, so
  // SecondsToDate must answer local time as well.
  t.tm_isdst = -1;
  DateTimeRec d;
  SecondsToDate(std::mktime(&t), &d);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(d.hour, 13);
  EXPECT_EQ(d.minute, 14);
  EXPECT_EQ(d.second, 15);
  // Days count from Sunday as 1.
  EXPECT_EQ(d.dayOfWeek, 5);  // a Thursday
}

}  // namespace

namespace {

TEST(CursorsTest, CursorsByMacintoshId) {
  host::headless::Start();
  win32::HCURSOR cross = GetCursor(2);
  ASSERT_NE(cross, nullptr);
  // Ids 2 and 3 share one cursor.
  EXPECT_EQ(GetCursor(3), cross);
  EXPECT_EQ(GetCursor(-17768), cross);  // -17768 & 0x7fff is 15000
  win32::user::CursorInfo info{};
  ASSERT_TRUE(win32::user::GetCursorInfo(cross, &info));
  // The hotspot at column 2 is the middle of the 5 pixel width.
  EXPECT_EQ(info.hotspot.x, 2);
  EXPECT_EQ(info.hotspot.y, 2);
  EXPECT_EQ(info.width, 5);

  win32::HCURSOR arrow = GetCursor(0);
  ASSERT_NE(arrow, nullptr);
  EXPECT_NE(arrow, cross);
  EXPECT_EQ(reinterpret_cast<win32::HCURSOR>(GetResource(FourCC("CURS"), 0)), arrow);
  // Ids 1 and 4 answer the system's own text and wait cursors, so they can be compared by handle.
  EXPECT_EQ(GetCursor(1), win32::LoadCursorA(nullptr, win32::IDC_IBEAM));
  EXPECT_EQ(GetCursor(4), win32::LoadCursorA(nullptr, win32::IDC_WAIT));
  EXPECT_EQ(GetCursor(77), nullptr);
  host::headless::Stop();
}

}  // namespace
