// Metafile playback into a rectangle, as pictures are drawn.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/win32/gdi.h"
#include "tests/platform/gdi_canvas.h"

using namespace win32;
using namespace gditest;

namespace {

// Writes a metafile image record by record.
class MetafileWriter {
 public:
  // The object count goes into the header and sets how many handle slots playback gets. It must
  // cover the objects alive at once: 2 for a brush in slot 0 and a pen in slot 1.
  explicit MetafileWriter(WORD objects) : objects_(objects) {}
  // A record's size is counted in words and includes its own three leading words: two for the
  // size, low word first, and one for the function. Two parameters give 5, 0, function, p0, p1.
  void Record(WORD function, std::initializer_list<WORD> params) {
    DWORD size = static_cast<DWORD>(3 + params.size());
    body_.push_back(static_cast<WORD>(size & 0xFFFF));
    body_.push_back(static_cast<WORD>(size >> 16));
    body_.push_back(function);
    body_.insert(body_.end(), params);
  }
  // Adds the end record to the body before copying it out, so call this once per writer; a second
  // call would append a second end record.
  std::vector<BYTE> Bytes() {
    Record(META_EOF, {});
    std::vector<WORD> w{1, 9, 0x300, 0, 0, objects_, 0, 0, 0};
    // The total is in words and takes in the nine header words. One META_LINETO with two
    // parameters gives 9 + 5 + 3 = 17 words, or 34 bytes.
    DWORD total = static_cast<DWORD>(9 + body_.size());
    w[3] = static_cast<WORD>(total & 0xFFFF);
    w[4] = static_cast<WORD>(total >> 16);
    w.insert(w.end(), body_.begin(), body_.end());
    std::vector<BYTE> out(w.size() * 2);
    // Writes each word low byte first, whatever the byte order of the host.
    for (std::size_t i = 0; i < w.size(); ++i) {
      out[2 * i] = static_cast<BYTE>(w[i]);
      out[2 * i + 1] = static_cast<BYTE>(w[i] >> 8);
    }
    return out;
  }

 private:
  WORD objects_;
  std::vector<WORD> body_;
};

// Goes through SHORT so that a negative coordinate keeps its 16-bit pattern: -5 becomes 0xFFFB.
WORD W(int v) { return static_cast<WORD>(static_cast<SHORT>(v)); }

struct Seen {
  std::vector<WORD> functions;
};

// Notes the function before playing the record, so a record that fails to play is still counted.
// Returning 1 keeps the walk going.
int CALLBACK_Play(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data) {
  reinterpret_cast<Seen*>(data)->functions.push_back(record->rdFunction);
  PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
  return 1;
}

}  // namespace

TEST(GdiMetafile, PlaysIntoARectangleAtTheRightPlaceAndSize) {
  // A 100 x 100 unit picture: a red square with a 1-unit black outline and a blue diagonal.
  MetafileWriter mf(2);
  mf.Record(META_SETWINDOWORG, {W(0), W(0)});
  mf.Record(META_SETWINDOWEXT, {W(100), W(100)});
  mf.Record(META_CREATEBRUSHINDIRECT, {BS_SOLID, 0x0000, 0x00FF, 0});  // colour 0x00FF0000: blue
  // Created objects take the lowest free slot, so the brush is 0 and the pen made next is 1.
  // Changing the order of creation changes the numbers used here.
  mf.Record(META_SELECTOBJECT, {0});
  mf.Record(META_CREATEPENINDIRECT, {PS_SOLID, 1, 0, 0x0000, 0x0000});
  mf.Record(META_SELECTOBJECT, {1});
  mf.Record(META_RECTANGLE, {W(100), W(100), W(0), W(0)});  // bottom, right, top, left
  mf.Record(META_DELETEOBJECT, {1});
  mf.Record(META_ESCAPE, {15, 4, 0x4241, 0x4443});  // a comment: skipped
  std::vector<BYTE> bytes = mf.Bytes();
  HMETAFILE h = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetMetaFileBitsEx(h, 0, nullptr), bytes.size());

  Canvas c(80, 70);
  // Window and viewport extents count only in a scalable mapping mode. This is set before SaveDC,
  // so it outlasts the restore below.
  SetMapMode(c.dc(), MM_ANISOTROPIC);
  int saved = SaveDC(c.dc());
  SetViewportOrgEx(c.dc(), 10, 20, nullptr);
  SetViewportExtEx(c.dc(), 50, 40, nullptr);
  Seen seen;
  EXPECT_TRUE(EnumMetaFile(c.dc(), h, CALLBACK_Play, reinterpret_cast<LPARAM>(&seen)));
  RestoreDC(c.dc(), saved);
  // Nine records were written before the end record, so the end record itself does not reach the
  // callback.
  EXPECT_EQ(seen.functions.size(), 9u);
  EXPECT_EQ(seen.functions.front(), META_SETWINDOWORG);
  // The picture covers device pixels 10..59 by 20..59: outline black, inside the brush colour.
  const std::uint32_t fill = 0x0000FF;  // COLORREF 0x00FF0000 is blue
  EXPECT_EQ(c.at(10, 20), kBlack);
  EXPECT_EQ(c.at(59, 59), kBlack);
  EXPECT_EQ(c.at(59, 20), kBlack);
  EXPECT_EQ(c.at(35, 40), fill);
  EXPECT_EQ(c.at(60, 40), kWhite);
  EXPECT_EQ(c.at(35, 60), kWhite);
  EXPECT_EQ(c.at(9, 40), kWhite);
  // The 100 units map to 50 x 40 pixels; the outline takes one pixel on each side, leaving 48 x
  // 38.
  EXPECT_EQ(c.Count(fill), 48 * 38);
  // The context is as it was.
  POINT vp;
  GetViewportOrgEx(c.dc(), &vp);
  EXPECT_EQ(vp.x, 0);
  EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  // The callback can stop the walk.
  EXPECT_FALSE(EnumMetaFile(c.dc(), h, [](HDC, HANDLETABLE*, METARECORD*, int, LPARAM) { return 0; }, 0));
  EXPECT_TRUE(DeleteMetaFile(h));
  EXPECT_FALSE(DeleteMetaFile(h));
}

TEST(GdiMetafile, PolygonsRegionsAndText) {
  MetafileWriter mf(2);
  mf.Record(META_CREATEBRUSHINDIRECT, {BS_SOLID, 0x0000, 0x0000, 0});
  mf.Record(META_SELECTOBJECT, {0});
  mf.Record(META_POLYGON, {3, W(0), W(0), W(8), W(0), W(0), W(8)});
  mf.Record(META_POLYLINE, {2, W(0), W(9), W(9), W(9)});
  // A region of one scan: rows 10..12, columns 2..5.
  mf.Record(META_CREATEREGION, {0, 6, 0, 0, 0, 1, 2, W(2), W(10), W(5), W(12), 2, W(10), W(12), W(2), W(5), 2});
  // Region slot first, then brush slot. The brush holds slot 0, so the region went into slot 1.
  mf.Record(META_FILLREGION, {1, 0});
  std::vector<BYTE> bytes = mf.Bytes();
  HMETAFILE h = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
  ASSERT_NE(h, nullptr);
  Canvas c(12, 14);
  EXPECT_TRUE(PlayMetaFile(c.dc(), h));
  EXPECT_EQ(c.at(1, 1), kBlack);
  // The slanted side runs along x + y = 8, and 7 + 7 lies well beyond it.
  EXPECT_EQ(c.at(7, 7), kWhite);
  EXPECT_EQ(c.at(5, 9), kBlack);
  EXPECT_EQ(c.at(9, 9), kWhite);  // end point left out
  EXPECT_EQ(c.at(2, 10), kBlack);
  EXPECT_EQ(c.at(4, 11), kBlack);
  EXPECT_EQ(c.at(5, 11), kWhite);
  DeleteMetaFile(h);
}

TEST(GdiMetafile, MalformedImagesAreRefused) {
  MetafileWriter mf(0);
  mf.Record(META_LINETO, {W(1), W(1)});
  std::vector<BYTE> good = mf.Bytes();
  // A record claiming more words than remain.
  std::vector<BYTE> bad = good;
  // The header fills bytes 0 to 17, so byte 18 is the low byte of the first record's size: 5 words
  // become 255.
  bad[18] = 0xFF;
  EXPECT_EQ(SetMetaFileBitsEx(static_cast<UINT>(bad.size()), bad.data()), nullptr);
  // No end record.
  std::vector<BYTE> cut(good.begin(), good.end() - 6);
  // The six bytes cut off are the three words of the end record.
  EXPECT_EQ(SetMetaFileBitsEx(static_cast<UINT>(cut.size()), cut.data()), nullptr);
  EXPECT_EQ(SetMetaFileBitsEx(4, good.data()), nullptr);
  // Records whose parameters are short play nothing.
  HMETAFILE h = SetMetaFileBitsEx(static_cast<UINT>(good.size()), good.data());
  ASSERT_NE(h, nullptr);
  Canvas c(2, 2);
  // The count announces 40 points, which need 80 words, yet the record holds one word after the
  // count.
  WORD shortPoly[] = {5, 0, META_POLYGON, 40, 0};
  EXPECT_FALSE(PlayMetaFileRecord(c.dc(), nullptr, reinterpret_cast<METARECORD*>(shortPoly), 0));
  // Asks for slot 3 with no handle table and an object count of 0.
  WORD select[] = {4, 0, META_SELECTOBJECT, 3};
  EXPECT_FALSE(PlayMetaFileRecord(c.dc(), nullptr, reinterpret_cast<METARECORD*>(select), 0));
  DeleteMetaFile(h);
}
