// The resources of tests/platform/resources/test.rc, compiled into this binary, read back.
#include "platform/win32/resources.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/restemplates.h"
#include "platform/win32/styles.h"
#include "testpaths.h"

using namespace win32;
using ByteVector = std::vector<unsigned char>;

namespace {

// A null module stands for the running program. A missing resource gives an empty vector, which
// the callers' size or content checks then catch.
ByteVector ResourceBytes(LPCSTR name, LPCSTR type) {
  HRSRC r = FindResourceA(nullptr, name, type);
  if (r == nullptr) return {};
  HGLOBAL h = LoadResource(nullptr, r);
  const auto* p = static_cast<const unsigned char*>(LockResource(h));
  return ByteVector(p, p + SizeofResource(nullptr, r));
}

// A number travels in the name pointer itself, which is what MAKEINTRESOURCEA does.
ByteVector ResourceBytes(WORD id, LPCSTR type) { return ResourceBytes(MAKEINTRESOURCEA(id), type); }

// Reads n bytes, lowest first, by starting at the highest: 0x30, 0x01 gives 0x0130 = 304. Reading
// past the end throws through at() and so fails the test.
std::uint32_t Le(const ByteVector& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
  return v;
}

// Every cut-short copy of a well-formed resource is refused by its reader.
template <class Out>
void ExpectEveryPrefixRefused(const ByteVector& bytes, bool (*parse)(const void*, std::size_t, Out&)) {
  // Runs from length 0 to one byte short of the whole. The complete buffer stays behind the
  // pointer, so a reader must go by the length it is given. A fresh result each time keeps one
  // attempt from affecting the next.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    Out out;
    ASSERT_FALSE(parse(bytes.data(), n, out)) << n;
  }
}

ByteVector FileBytes(const std::string& path) {
  // Binary mode keeps the bytes unchanged. The extra parentheses in the next statement stop it
  // from being read as a function declaration. A missing file gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  return ByteVector((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Holds the data files that the script names, so embedded bytes can be compared with their source.
const std::string kScriptDir = KELVQ_SOURCE_DIR + "/tests/platform/resources";

}  // namespace

TEST(Resources, LoadStringCopiesTruncatesAndAnswersZeroForMissingIds) {
  char buf[64];
  // The result counts characters without the terminator.
  EXPECT_EQ(LoadStringA(nullptr, 1, buf, sizeof buf), 12);
  EXPECT_STREQ(buf, "First string");
  // UTF-8 in the script is Windows-1252 in the program.
  EXPECT_EQ(LoadStringA(GetModuleHandleA(nullptr), 2, buf, sizeof buf), 18);
  // The degree sign and the middle dot are one byte each here, which makes 18; in UTF-8 they would
  // take two each.
  EXPECT_STREQ(buf, "45\xB0 \xB7 angle\tcolumn");
  // 65535 is the largest id that fits in 16 bits.
  EXPECT_EQ(LoadStringA(nullptr, 65535, buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "Highest id");

  // Filled with 'x' so that the empty string below proves a terminator was written.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(LoadStringA(nullptr, 3, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(LoadStringA(nullptr, 300, buf, sizeof buf), 0);  // an empty string
  EXPECT_STREQ(buf, "");

  std::memset(buf, 'x', sizeof buf);
  // The size includes the terminator, so 6 leaves room for five characters.
  EXPECT_EQ(LoadStringA(nullptr, 1, buf, 6), 5);
  EXPECT_STREQ(buf, "First");
  // The call may write bytes 0 to 5 only; byte 6 must still hold the filler.
  EXPECT_EQ(buf[6], 'x');
  EXPECT_EQ(LoadStringA(nullptr, 1, buf, 1), 0);
  EXPECT_STREQ(buf, "");
  // With size 0 there is no room even for the terminator.
  EXPECT_EQ(LoadStringA(nullptr, 1, buf, 0), 0);
}

TEST(Resources, FindResourceByNumberAndNameWithoutRegardToCase) {
  HMODULE self = GetModuleHandleA(nullptr);
  ASSERT_NE(self, nullptr);
  HRSRC list = FindResourceA(self, MAKEINTRESOURCEA(128), "STRING");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(128), "string"), list);
  // The loaded handle is already the address of the data, and locking returns it unchanged.
  EXPECT_EQ(LockResource(LoadResource(self, list)), LoadResource(nullptr, list));
  EXPECT_EQ(SizeofResource(self, list), 19u);
  // FALSE is the success answer of this call.
  EXPECT_EQ(FreeResource(LoadResource(self, list)), FALSE);

  // A string name, and a custom type written in lower case in the script.
  HRSRC icon = FindResourceA(nullptr, "documenticon", RT_ICON);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(FindResourceA(nullptr, "DOCUMENTICON", RT_ICON), icon);
  EXPECT_EQ(ResourceBytes(129, "STYL"), (ByteVector{0x01, 0x02}));

  // The type matters: 128 exists as a string list, not as a dialog.
  SetLastError(0);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(128), RT_DIALOG), nullptr);
  // The error tells the two failures apart: here the type exists but has no such name, and below
  // the type itself is unknown.
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(128), "NOSUCHTYPE"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(FindResourceA(nullptr, "128", "STRING"), nullptr);  // a name, not a number
  // The address of a local variable stands in for a handle that belongs to no module.
  EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(&self), MAKEINTRESOURCEA(128), "STRING"), nullptr);
  EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(Resources, StringListAndPatternLayouts) {
  // A 16-bit count comes first, low byte first, then each string as a length byte and its
  // characters with no terminator. The third string is empty and takes just its length byte. The
  // sizes add up to 2 + 6 + 5 + 1 + 5 = 19.
  EXPECT_EQ(ResourceBytes(128, "STRING"),
            (ByteVector{4, 0, 5, 'A', 'l', 'p', 'h', 'a', 4, 'B', 'e', 't', 'a', 0, 4, 'G', 'r', 0xFC, 0xDF}));
  std::vector<std::string> strings;
  ByteVector list = ResourceBytes(128, "STRING");
  ASSERT_TRUE(ParseStringList(list.data(), list.size(), strings));
  EXPECT_EQ(strings, (std::vector<std::string>{"Alpha", "Beta", "", "Gr\xFC\xDF"}));

  // One byte for each of the eight rows of eight pixels.
  EXPECT_EQ(ResourceBytes(4, "PATTERN"), (ByteVector{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}));
}

TEST(Resources, KelvqIconIsACompleteIconFile) {
  ByteVector b = ResourceBytes(128, "KELVQICON");
  // 6 bytes of header, 16 of directory entry, 40 of bitmap header, 8 of colours, then 128 each for
  // image and mask: 326 in all.
  ASSERT_EQ(b.size(), 326u);
  // Header: reserved, type 1, count 1; directory entry: 32 x 32, 2 colours, 1 plane, 1 bit, size, offset 22.
  EXPECT_EQ(ByteVector(b.begin(), b.begin() + 10), (ByteVector{0, 0, 1, 0, 1, 0, 32, 32, 2, 0}));
  EXPECT_EQ(Le(b, 10, 2), 1u);
  EXPECT_EQ(Le(b, 12, 2), 1u);
  // Everything after the first 22 bytes: 326 - 22 = 304.
  EXPECT_EQ(Le(b, 14, 4), 304u);
  EXPECT_EQ(Le(b, 18, 4), 22u);
  // Bitmap information header: height counts image and mask.
  EXPECT_EQ(Le(b, 22, 4), 40u);
  EXPECT_EQ(Le(b, 26, 4), 32u);
  EXPECT_EQ(Le(b, 30, 4), 64u);
  EXPECT_EQ(Le(b, 36, 2), 1u);
  // Colour table: black, white (blue, green, red, 0).
  EXPECT_EQ(ByteVector(b.begin() + 62, b.begin() + 70), (ByteVector{0, 0, 0, 0, 255, 255, 255, 0}));

  IconImage icon;
  ASSERT_TRUE(ParseIconFile(b.data(), b.size(), icon));
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  EXPECT_EQ(icon.colors, (std::vector<COLORREF>{RGB(0, 0, 0), RGB(255, 255, 255)}));
  // The script draws a transparent margin at the top-left, a black frame and a black diagonal.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool transparent = x < 2 || y < 2;
      // The margin takes the first two columns and rows, so the frame runs along 2 and 31 instead
      // of 0 and 31.
      bool black = !transparent && (x == 2 || x == 31 || y == 2 || y == 31 || x == y);
      // The reader delivers rows from the top down, although the bitmap stores them from the
      // bottom up.
      std::size_t i = static_cast<std::size_t>(y) * 32 + x;
      ASSERT_EQ(icon.mask[i], transparent ? 1 : 0) << x << "," << y;
      // Transparent pixels carry colour 0, the same index as black, so only the mask tells the two
      // apart.
      ASSERT_EQ(icon.pixels[i], transparent || black ? 0 : 1) << x << "," << y;
    }
  }
}

TEST(Resources, IconAndCursorImages) {
  ByteVector b = ResourceBytes("DocumentIcon", RT_ICON);
  IconImage icon;
  ASSERT_TRUE(ParseIconImage(b.data(), b.size(), icon));
  EXPECT_EQ(icon.width, 8);
  EXPECT_EQ(icon.height, 4);
  EXPECT_EQ(icon.bitCount, 4);
  ASSERT_EQ(icon.colors.size(), 16u);  // the full table
  EXPECT_EQ(icon.colors[2], RGB(0, 0, 255));
  // Values are indexes into the colour table, eight to a row, with two rows on each line of this
  // list.
  EXPECT_EQ(icon.pixels, (std::vector<BYTE>{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1,
                                            2, 2, 2, 2, 3, 3, 3, 3, 2, 2, 2, 2, 0, 0, 0, 0}));
  // Position 24 is the start of the last row. Its right half is transparent, which the colour
  // index 0 alone would not show.
  EXPECT_EQ(std::vector<BYTE>(icon.mask.begin() + 24, icon.mask.end()), (std::vector<BYTE>{0, 0, 0, 0, 1, 1, 1, 1}));

  b = ResourceBytes(15000, RT_CURSOR);
  CursorImage cursor;
  ASSERT_TRUE(ParseCursorResource(b.data(), b.size(), cursor));
  EXPECT_EQ(cursor.hotX, 7);
  EXPECT_EQ(cursor.hotY, 7);
  EXPECT_EQ(cursor.image.width, 16);
  EXPECT_EQ(cursor.image.height, 16);
  EXPECT_EQ(cursor.image.colors, (std::vector<COLORREF>{RGB(0, 0, 0), RGB(255, 255, 255)}));
  // Mask and colour together choose the effect. Mask 0 paints the colour; mask 1 leaves the screen
  // alone with colour 0 and inverts it with colour 1.
  struct {
    int x, y;
    BYTE mask, color;
  } cases[] = {{0, 0, 1, 1},   // inverted
               {1, 0, 1, 0},   // transparent
               {6, 0, 0, 1},   // white
               {7, 0, 0, 0},   // black
               {15, 7, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(cursor.image.mask[c.y * 16 + c.x], c.mask) << c.x << "," << c.y;
    EXPECT_EQ(cursor.image.pixels[c.y * 16 + c.x], c.color) << c.x << "," << c.y;
  }
}

TEST(Resources, BitmapsAndPictures) {
  ByteVector b = ResourceBytes(128, RT_BITMAP);
  // Header, three colours of four bytes, and three rows of four bytes.
  ASSERT_EQ(b.size(), 40u + 12u + 12u);
  EXPECT_EQ(Le(b, 0, 4), 40u);
  EXPECT_EQ(Le(b, 4, 4), 5u);   // width
  EXPECT_EQ(Le(b, 8, 4), 3u);   // height
  EXPECT_EQ(Le(b, 14, 2), 4u);  // bits per pixel
  // Five pixels at 4 bits need three bytes, and each row is padded to a multiple of four.
  EXPECT_EQ(Le(b, 20, 4), 12u);  // image size: three rows of four bytes
  EXPECT_EQ(Le(b, 32, 4), 3u);   // colours used
  // Each entry is blue, green, red, 0, so these are white, red and black. The indexes in the rows
  // below follow that order: '.' is 0, 'r' is 1 and 'k' is 2.
  EXPECT_EQ(ByteVector(b.begin() + 40, b.begin() + 52), (ByteVector{255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0}));
  // Bottom row first: "..r..", ".r.k.", "r...k".
  EXPECT_EQ(ByteVector(b.begin() + 52, b.end()), (ByteVector{0x00, 0x10, 0x00, 0, 0x01, 0x02, 0x00, 0, 0x10, 0x00, 0x20, 0}));

  ByteVector file = FileBytes(kScriptDir + "/tiny.bmp");
  ASSERT_EQ(file.size(), 70u);
  // A bitmap resource leaves out the 14-byte file header, so the file is compared from byte 14 on.
  EXPECT_EQ(ResourceBytes(129, RT_BITMAP), ByteVector(file.begin() + 14, file.end()));

  b = ResourceBytes(30617, "METAFILE");
  // Unlike the bitmap resources above, this one keeps the file header in front. The pixels then
  // begin at 14 + 40 + 8 = 62.
  ASSERT_EQ(b.size(), 14u + 40u + 8u + 8u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le(b, 2, 4), b.size());
  EXPECT_EQ(Le(b, 10, 4), 62u);  // pixels follow the two colours
  EXPECT_EQ(Le(b, 18, 4), 4u);
  EXPECT_EQ(Le(b, 22, 4), 2u);
  EXPECT_EQ(Le(b, 28, 2), 1u);
  // Four pixels fill the high half of the first byte and the rest is padding: 0x60 is 0110 and
  // 0x90 is 1001.
  EXPECT_EQ(ByteVector(b.begin() + 62, b.end()), (ByteVector{0x60, 0, 0, 0, 0x90, 0, 0, 0}));

  EXPECT_EQ(ResourceBytes(130, "metafile"), (ByteVector{0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x0C, 0, 0, 0, 0, 0}));
}

TEST(Resources, DialogTemplateParsesBack) {
  ByteVector b = ResourceBytes(5001, RT_DIALOG);
  DialogTemplate d;
  ASSERT_TRUE(ParseDialogTemplate(b.data(), b.size(), d));
  // DS_SETFONT goes with the font name and point size checked below.
  EXPECT_EQ(d.style, DS_MODALFRAME | WS_POPUP | WS_SYSMENU | WS_CAPTION | DS_SETFONT);
  EXPECT_EQ(d.exStyle, 0u);
  EXPECT_EQ((std::vector<int>{d.x, d.y, d.cx, d.cy}), (std::vector<int>{10, 20, 180, 90}));
  // The literal is split because a hexadecimal escape takes every hex digit that follows, and 'e'
  // is one.
  EXPECT_EQ(d.caption, "Gr\xF6\xDF" "e");
  EXPECT_EQ(d.className, "PrivateDlgClass");
  EXPECT_EQ(d.fontName, "MS Sans Serif");
  EXPECT_EQ(d.pointSize, 8);
  // Must stop the test when it fails: the loop below uses the item index on the seven expected
  // rows.
  ASSERT_EQ(d.items.size(), 7u);

  const DWORD base = WS_CHILD | WS_VISIBLE;
  // The rows are in script order. The last item lacks WS_VISIBLE and has x = -5, which checks that
  // styles are not forced on and that coordinates keep their sign.
  struct Expected {
    WORD id;
    const char* cls;
    const char* text;
    DWORD style;
    DWORD exStyle;
    int x, y, cx, cy;
  } expected[] = {
      {1, "Button", "OK", base | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 120, 70, 50, 14},
      {2, "Button", "Cancel", base | BS_PUSHBUTTON | WS_TABSTOP, 0, 60, 70, 50, 14},
      {3, "Edit", "", base | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 10, 10, 60, 12},
      {4, "Button", "Snap to ^0", base | BS_AUTOCHECKBOX, 0, 10, 30, 80, 10},
      {5, "Static", "Angle: ^1\xB0", base | SS_LEFT | WS_GROUP, 0, 10, 50, 80, 8},
      {6, "DrawPicture", "e30617", base, WS_EX_CLIENTEDGE, 100, 10, 32, 32},
      {7, "UserItem", "", WS_CHILD, 0, -5, 0, 1, 1},
  };
  for (std::size_t i = 0; i < d.items.size(); ++i) {
    const DialogItemTemplate& it = d.items[i];
    const Expected& e = expected[i];
    // Adds the item's index to any failure in this pass.
    SCOPED_TRACE(i);
    EXPECT_EQ(it.id, e.id);
    EXPECT_EQ(it.className, e.cls);
    EXPECT_EQ(it.text, e.text);
    EXPECT_EQ(it.style, e.style);
    EXPECT_EQ(it.exStyle, e.exStyle);
    EXPECT_EQ((std::vector<int>{it.x, it.y, it.cx, it.cy}), (std::vector<int>{e.x, e.y, e.cx, e.cy}));
  }
}

TEST(Resources, MenuTemplateParsesBack) {
  ByteVector b = ResourceBytes(129, RT_MENU);
  MenuTemplate m;
  ASSERT_TRUE(ParseMenuTemplate(b.data(), b.size(), m));
  ASSERT_EQ(m.items.size(), 2u);
  const MenuTemplateItem& file = m.items[0];
  EXPECT_EQ(file.text, "File");
  EXPECT_EQ(file.flags, MF_POPUP);
  ASSERT_EQ(file.items.size(), 5u);
  // The text stays as written: the tab before the shortcut is kept, and so is the doubled
  // ampersand further down. Neither is interpreted by the reader.
  EXPECT_EQ(file.items[0].text, "New Model\tCtrl+N");
  // 8257 is 0x2041, the command of the 'N' entry in the accelerator table below.
  EXPECT_EQ(file.items[0].id, 8257);
  EXPECT_EQ(file.items[0].flags, 0);
  EXPECT_EQ(file.items[1].flags, MF_CHECKED);
  EXPECT_EQ(file.items[2].flags, MF_SEPARATOR);
  EXPECT_EQ(file.items[2].id, 0);
  EXPECT_EQ(file.items[3].text, "Recent");
  ASSERT_EQ(file.items[3].items.size(), 1u);
  EXPECT_EQ(file.items[3].items[0].id, 8300);
  // A greyed item carries both flags.
  EXPECT_EQ(file.items[3].items[0].flags, MF_GRAYED | MF_DISABLED);
  EXPECT_EQ(file.items[4].text, "Align && Scale Views");
  // A menu without real items holds one separator.
  ASSERT_EQ(m.items[1].items.size(), 1u);
  EXPECT_EQ(m.items[1].items[0].flags, MF_SEPARATOR);
}

TEST(Resources, AcceleratorVersionAndCustomBytes) {
  ByteVector b = ResourceBytes(129, RT_ACCELERATOR);
  // A 16-bit count, then four bytes per entry: the command, low byte first, the key and the flags.
  // Five entries make 2 + 5 * 4 = 22 bytes.
  EXPECT_EQ(b, (ByteVector{5, 0, 0x41, 0x20, 'N', 0, 0x42, 0x20, 'O', 0, 0x8F, 0x20, 96, 0,
                           0x90, 0x20, 'A', 1, 0xD0, 0x20, 0x70, 2}));
  std::vector<AcceleratorEntry> accel;
  ASSERT_TRUE(ParseAcceleratorTable(b.data(), b.size(), accel));
  ASSERT_EQ(accel.size(), 5u);
  // Bytes 0x90, 0x20 are 0x2090 = 8336.
  EXPECT_EQ(accel[3].command, 8336);
  EXPECT_EQ(accel[3].key, 'A');
  EXPECT_EQ(accel[3].flags, kAccelShift);

  b = ResourceBytes(1, "vers");
  // The six leading bytes are copied out next, so a shorter resource must stop the test here.
  ASSERT_GE(b.size(), 6u);
  // Major, minor and bug-fix nibbles, stage, revision, region (big-endian).
  EXPECT_EQ(ByteVector(b.begin(), b.begin() + 6), (ByteVector{2, 0x51, 0x60, 3, 0x01, 0x02}));
  VersionResource v;
  ASSERT_TRUE(ParseVersionResource(b.data(), b.size(), v));
  // The second byte packs two numbers, one to a nibble: 0x51 is minor version 5 and bug-fix 1.
  EXPECT_EQ(v.minor, 5);
  EXPECT_EQ(v.bugFix, 1);
  EXPECT_EQ(v.stage, kVersionStageBeta);
  // The region has its high byte first, unlike the other numbers in these resources.
  EXPECT_EQ(v.region, 0x0102);
  EXPECT_EQ(v.shortVersion, "2.5.1b3");
  EXPECT_EQ(v.longVersion, "kelvQ 2.5.1 beta 3");

  // A resource taken from a file must hold that file's bytes with nothing added or changed.
  EXPECT_EQ(ResourceBytes(32766, "SHDR"), FileBytes(kScriptDir + "/shaders.bin"));
  EXPECT_EQ(ResourceBytes(128, "QSRF"), (ByteVector{0xDE, 0xAD, 0xBE, 0xEF, 0x00}));
}

TEST(Resources, ReadersRejectTruncatedAndDamagedData) {
  // These come from the compiled script, and the tests above show that the readers accept each of
  // them whole. A refusal below is therefore due to the cut or the changed byte.
  ByteVector dialog = ResourceBytes(5001, RT_DIALOG);
  ByteVector menu = ResourceBytes(129, RT_MENU);
  ByteVector accel = ResourceBytes(129, RT_ACCELERATOR);
  ByteVector icon = ResourceBytes(128, "KELVQICON");
  ByteVector cursor = ResourceBytes(15000, RT_CURSOR);
  ByteVector version = ResourceBytes(1, "vers");
  ExpectEveryPrefixRefused<DialogTemplate>(dialog, ParseDialogTemplate);
  ExpectEveryPrefixRefused<MenuTemplate>(menu, ParseMenuTemplate);
  ExpectEveryPrefixRefused<std::vector<AcceleratorEntry>>(accel, ParseAcceleratorTable);
  ExpectEveryPrefixRefused<IconImage>(icon, ParseIconFile);
  ExpectEveryPrefixRefused<CursorImage>(cursor, ParseCursorResource);
  ExpectEveryPrefixRefused<VersionResource>(version, ParseVersionResource);

  // Pop-ups nested without end are refused, not followed.
  ByteVector deep{1, 0};
  // Each round puts one more pop-up, flag 0x10 and text "x", inside the one before, 40 levels in
  // all.
  for (int i = 0; i < 40; ++i) deep.insert(deep.end(), {1, 0, 0x10, 0, 0, 0, 'x', 0});
  deep.insert(deep.end(), {0, 0});
  MenuTemplate m;
  EXPECT_FALSE(ParseMenuTemplate(deep.data(), deep.size(), m));
  // An icon file whose offset points past its end.
  ByteVector badOffset = icon;
  // Byte 18 is the low byte of the image offset, so 22 becomes 255. That is still inside the 326
  // bytes, but an image of 304 bytes starting there would run past the end.
  badOffset[18] = 0xFF;
  IconImage i;
  EXPECT_FALSE(ParseIconFile(badOffset.data(), badOffset.size(), i));
  // A cursor whose hot spot lies outside it.
  ByteVector badHotSpot = cursor;
  // The resource starts with the hot spot's x. The cursor is 16 wide, so 15 is the last valid
  // column.
  badHotSpot[0] = 16;
  CursorImage c;
  EXPECT_FALSE(ParseCursorResource(badHotSpot.data(), badHotSpot.size(), c));
}

// The compiler run on faulty scripts: every error names the script and line and no table is written.
class ResourceCompiler : public ::testing::Test {
 protected:
  // The process id and test name give each test its own directory, so tests running side by side
  // do not share files. It is emptied first, because an out.cpp left from an earlier run would
  // upset the checks that no output exists.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kelvq_rc_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the compiler on the script; answers its exit status and fills its messages.
  int Compile(const std::string& script, std::string& messages) {
    {
      // The inner block closes the stream, and so writes the file out, before the compiler is
      // started. Binary mode keeps line ends and high bytes as given.
      std::ofstream out(dir_ / "bad.rc", std::ios::binary);
      out << script;
    }
    // The quotes keep paths with spaces in one piece for the shell. popen reads only standard
    // output, so the error stream is joined to it.
    std::string cmd = "'" + std::string(KELVQ_RC_PATH) + "' -o '" + (dir_ / "out.cpp").string() + "' '" +
                      (dir_ / "bad.rc").string() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    messages.clear();
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) messages += buf;
    // pclose returns a wait status, not an exit code. A compiler ended by a signal gives -1, which
    // no test accepts.
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path dir_;
};

TEST_F(ResourceCompiler, CompilesAGoodScript) {
  std::string messages;
  // One standard and one custom resource; the custom type's name is then looked for in the output.
  ASSERT_EQ(Compile("STRINGTABLE { 1 \"a\" }\n7 \"QDEF\" { \"00 0C\" }\n", messages), 0) << messages;
  std::ifstream in(dir_ / "out.cpp");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("RegisterResourceTable"), std::string::npos);
  EXPECT_NE(text.find("\"QDEF\""), std::string::npos);
}

TEST_F(ResourceCompiler, ReportsFaultsWithFileAndLine) {
  struct Case {
    const char* script;
    int line;
    const char* message;
  } cases[] = {
      {"STRINGTABLE {\n 1 \"open\n}", 2, "not closed"},
      {"1 PATTERN {\n\".#.#.#.#\"\n\"#.#.\"\n}", 3, "eight pixels"},
      {"1 PATTERN { \".#.#.#.#\" }", 1, "eight rows"},
      {"1 ICON {\nCOLOR \"#\" 0 0 0\n\"##\"\n\"#x\"\n}", 4, "pixel 'x' (row 2, column 2) is not in the legend"},
      {"1 ICON {\nCOLOR \"#\" 0 0 0\n\"##\"\n\"###\"\n}", 4, "row 2 has 3 pixels"},
      {"1 CURSOR {\nINVERT \"~\"\nCOLOR \"r\" 255 0 0\n\"~r\"\n}", 1, "black (0 0 0) or white"},
      {"1 ICON {\nINVERT \"~\"\n\"~\"\n}", 2, "'INVERT' is not a legend line here"},
      {"\n\n5 DIALOG 0, 0, 10, 10 {\n CONTROL \"\", 1, \"Button\", WS_BOGUS, 0, 0, 1, 1\n}", 4, "unknown style name 'WS_BOGUS'"},
      {"5 DIALOG 0, 0, 10 {\n}", 1, "expected dialog height"},
      {"5 DIALOG 0, 0, 10, 10 {\n FROB 1\n}", 2, "'FROB' is not a dialog item"},
      {"1 MENU {\n POPUP \"x\" {\n MENUITEM \"a\"\n }\n}", 4, "expected command id"},
      {"1 SHDR FILE \"missing.bin\"", 1, "cannot find data file 'missing.bin'"},
      {"1 QSRF { \"ABC\" }", 1, "pairs of digits"},
      {"1 QSRF { \"0G\" }", 1, "not a hexadecimal digit"},
      {"1 STRING { \"a\" }\n\n1 \"string\" { \"0b\" }", 3, "already defined at"},
      {"STRINGTABLE { 9 \"\xE4\xB8\xAD\" }", 1, "Windows-1252 cannot represent"},
      {"0 QSRF { }", 1, "out of range 1 to 65535"},
      {"1 ACCELERATORS { \"NO\", 5 }", 1, "one character"},
      {"1 VERSIONINFO { VERSION 1, 16, 0 }", 1, "minor version 16 is out of range 0 to 15"},
      {"1 VERSIONINFO { }", 1, "needs a VERSION line"},
      {"/* open comment\n1 QSRF { }", 1, "comment is not closed"},
      {"#define X 1", 1, "preprocessor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string messages;
    // Exactly 1 means the compiler ran and refused the script; failing to start or crashing gives
    // other values.
    EXPECT_EQ(Compile(c.script, messages), 1);
    // Checks the place and the text separately, so the wording between the two is free to change.
    EXPECT_NE(messages.find("bad.rc:" + std::to_string(c.line) + ": error: "), std::string::npos) << messages;
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    // All cases share one directory, so a table written for one script would also fail the cases
    // after it.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.cpp"));
  }
}

TEST_F(ResourceCompiler, LongStringListEntryIsRefused) {
  std::string messages;
  std::string script = "128 STRING {\n\"" + std::string(256, 'a') + "\"\n}\n";
  EXPECT_EQ(Compile(script, messages), 1);
  EXPECT_NE(messages.find("bad.rc:2: error: "), std::string::npos) << messages;
  EXPECT_NE(messages.find("at most 255"), std::string::npos) << messages;
}
