// Style records and the style list: the stored form there and back, bodies of older
// files from a test-only writer and the layer upgrades, damaged records, adding,
// purging, comparing, and the replacement of references.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/blocks.h"
#include "base/byteorder.h"
#include "base/filerefs.h"
#include "files/namedlistrecords.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/styles.h"
#include "materials/textures.h"
#include "materials_fixture.h"
#include "model/colors.h"
#include "tests/model/reported_errors.h"
#include "toolbox/types.h"

namespace {

using StylesTest = MaterialsTest;
using Bytes = std::vector<std::uint8_t>;

// Sets the global byte order and real format for one scope and puts the old values back at its
// end. The destructor also runs when an ASSERT leaves the test early, so later tests do not
// inherit the format.
struct FileFormat {
  FileFormat(std::uint8_t order, std::int32_t real) : savedOrder(gFileByteOrder), savedReal(gFileRealFormat) {
    gFileByteOrder = order;
    gFileRealFormat = real;
  }
  ~FileFormat() {
    gFileByteOrder = savedOrder;
    gFileRealFormat = savedReal;
  }
  std::uint8_t savedOrder;
  std::int32_t savedReal;
};

// Returns what was written to the stream. The length comes from the current position, so the
// stream must stand at its end when this is called. An empty stream gives an empty vector without
// a read.
Bytes StreamBytes(std::FILE* f) {
  std::fflush(f);
  const long n = std::ftell(f);
  Bytes out(static_cast<std::size_t>(n));
  std::rewind(f);
  if (n > 0) {
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
  }
  return out;
}

// Puts the bytes in a temporary file and rewinds it, ready to be read. The caller closes it. Empty
// input gives an empty stream, which the damaged records below can need.
std::FILE* StreamOf(const Bytes& bytes) {
  std::FILE* f = std::tmpfile();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// An image layer of the colour kind "wrapped image" naming a file.
void ImageLayer(ShaderLayer* layer) {
  std::int16_t version = 0;
  GetShaderParameterVersion(0, 1, &version);
  ASSERT_EQ(InitShaderLayer(layer, 0, 1, version), 0);
  ImageMapReference r{};
  InitFileRef(&r.file);
  SetFileRefFolder(&r.file, "C:\\Textures\\");
  SetFileRefName(&r.file, "brick.bmp");
  r.type = FourCC("BMAP");
  r.width = 64, r.height = 32;
  // The crop runs top, left, bottom, right, so the height of 32 comes before the width of 64.
  r.crop[2] = 32, r.crop[3] = 64;
  WriteImageMapReference(r, layer->parameters);
}

TEST_F(StylesTest, FiveStylesGoThroughTheStoredFormAndBack) {
  NamedList* list = W().surfaceStyles;
  AddStyles(5);
  for (std::int16_t i = 0; i < 5; ++i) {
    FillStyle(StyleAt(list, i), static_cast<std::uint32_t>(i + 1), i == 2 ? 1 : 3);
  }
  ImageLayer(&StyleAt(list, 2)->colour);
  // The loaded-image slot is the running program's: written as 0, left out of equality.
  std::memset(StyleAt(list, 2)->colour.parameters + 534, 0x5A, 4);
  // The style is taken out of the linked order before its slot is released, so the links do not
  // lead to a free slot. The stored list then has a hole at 3 among its five records.
  RelinkNamedItem(list, 3, -1, kRelinkUnlinkFirst);
  ReleaseSurfaceStyle(StyleAt(list, 3));
  // The records are copied before the list is written, so the comparison does not depend on what
  // the transfer may do to them.
  std::vector<SurfaceStyle> before(list->items ? 5 : 0);
  for (std::int16_t i = 0; i < 5; ++i) before[static_cast<std::size_t>(i)] = *StyleAt(list, i);

  // One format covers both the write and the read, since it lasts to the end of the test.
  FileFormat format(kLittleEndianFile, kRealFormatDouble);
  std::FILE* f = std::tmpfile();
  ASSERT_EQ(WriteNamedList(list, 73, kPackBytePlanes, f, TransferSurfaceStyle), 0);
  const Bytes written = StreamBytes(f);
  std::fclose(f);

  NamedList back{};
  InitNamedList(&back, kSurfaceStyleItemSize, nullptr);
  InstallSurfaceStyleCallbacks(&back);
  // The storage is grown to five items before the records are read into it.
  ASSERT_EQ(GrowNamedListStorage(&back, 5, 10), 0);
  f = StreamOf(written);
  ASSERT_EQ(ReadNamedList(&back, 73, 5, 0, f, TransferSurfaceStyle), 0);
  std::fclose(f);
  ASSERT_EQ(back.lastIndex, 4);
  // The first and last items show that the linked order came back, which comparing the records by
  // index would not.
  EXPECT_EQ(back.firstItem, list->firstItem);
  EXPECT_EQ(back.lastItem, list->lastItem);
  for (std::int16_t i = 0; i < 5; ++i) {
    const SurfaceStyle& a = before[static_cast<std::size_t>(i)];
    const SurfaceStyle* b = StyleAt(&back, i);
    EXPECT_STREQ(a.header.name, b->header.name) << i;
    EXPECT_EQ(a.flags, b->flags) << i;
    EXPECT_EQ(std::memcmp(a.preview, b->preview, sizeof a.preview), 0) << i;
    // Equality leaves out names, flags and previews and allows tiny differences in size. Those are
    // therefore checked on their own around this line, the solid size exactly.
    EXPECT_EQ(SurfaceStylesEqual(&a, b), 1) << i;
    EXPECT_EQ(a.solidTextureSize, b->solidTextureSize) << i;
  }
  std::uint8_t slot[4];
  std::memcpy(slot, StyleAt(&back, 2)->colour.parameters + 534, 4);
  // The four bytes were 0x5A before the write, so zeros here show that the slot was cleared on the
  // way to the file.
  EXPECT_EQ(slot[0] | slot[1] | slot[2] | slot[3], 0);
  EXPECT_TRUE(StyleAt(&back, 3)->flags & kStyleFreeSlot);
  DisposeNamedList(&back);
}

// A test-only writer of the record bodies older programs wrote.
struct OldRecord {
  Bytes body;
  // Decides how the body is laid out and how many sizes follow it in the stream.
  std::int16_t version;
};

// Builds one stored layer: three 16-bit words for component, kind and version, then a pattern that
// depends on fill. The size must be at least 6 to hold the words. Bytes 6 to 45 are zeroed again,
// so the first ten 4-byte parameters read as 0.
Bytes LayerBytes(std::int16_t component, std::int16_t kind, std::int16_t version, std::size_t size,
                 std::uint8_t fill) {
  Bytes l(size, 0);
  std::memcpy(&l[0], &component, 2);
  std::memcpy(&l[2], &kind, 2);
  std::memcpy(&l[4], &version, 2);
  for (std::size_t i = 6; i < size; ++i) l[i] = static_cast<std::uint8_t>(fill + i % 7);
  // Floats the shaders would read stay small: the first words are plain.
  for (std::size_t i = 6; i < std::min<std::size_t>(size, 46); ++i) l[i] = 0;
  return l;
}

// Builds the 40 bytes that open a record: two link words of -1, the name from byte 4 and the flags
// at 36. The name has 32 bytes, so it may have at most 31 characters if its closing zero is to
// survive.
Bytes Header(const char* name, std::uint32_t flags) {
  Bytes h(40, 0);
  const std::int16_t none = -1;
  std::memcpy(&h[0], &none, 2);
  std::memcpy(&h[2], &none, 2);
  std::memcpy(&h[4], name, std::strlen(name));
  std::memcpy(&h[36], &flags, 4);
  return h;
}

// Writes the body as one compressed block with the sizes as doubles after it, then reads it all
// back through the style transfer. The transfer's code is returned, so callers can check for
// success or refusal.
std::int16_t ReadOld(const OldRecord& r, SurfaceStyle* out, const double* reals) {
  FileFormat format(kLittleEndianFile, kRealFormatDouble);
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(WriteCompressedBlock(0, 1, static_cast<std::int32_t>(r.body.size()), r.body.data(), f), 0);
  // From version 56 on three sizes follow the block, before that two. Writing the wrong number
  // would leave the reader short or with bytes over.
  std::fwrite(reals, 8, r.version >= 56 ? 3 : 2, f);
  std::rewind(f);
  // The record is cleared first, so whatever the transfer does not fill reads as zero.
  std::memset(out, 0, sizeof *out);
  const std::int16_t err = TransferSurfaceStyle(out, r.version, 0, f, ReadStream);
  std::fclose(f);
  return err;
}

TEST_F(StylesTest, BodiesOfOlderFilesAreConvertedAndUpgraded) {
  const double reals[3] = {10, 20, 30};
  // Before 54: the rest of the body shared by four layers (of 134 bytes here).
  Bytes early = Header("Early", 0x0A02);
  // The layers start at byte 8236, which is the 40 bytes of the header and 8196 more. The preview
  // of the middle form has the same length, 4098 words of 2 bytes.
  early.resize(8236, 0x33);
  for (std::int16_t c = 0; c < 4; ++c) {
    // Only component 1 gets kind 1. The check on the reflectance layer then shows that the layers
    // landed in their own places and were not shifted.
    const Bytes l = LayerBytes(c, c == 1 ? 1 : 0, 0, 134, static_cast<std::uint8_t>(c));
    early.insert(early.end(), l.begin(), l.end());
  }
  // 54 to 69: a preview of 5-5-5 words.
  Bytes mid = Header("Middle", 0x0A01);
  // The two bytes form the word 0x7DF1, low byte first. Its top five colour bits are 31, which
  // become 31 << 3 = 248 in the first preview byte.
  for (int i = 0; i < 4098; ++i) mid.push_back(0xF1), mid.push_back(0x7D);  // red 31, green 15, blue 17
  for (std::int16_t c = 0; c < 4; ++c) {
    const Bytes l = LayerBytes(c, c == 1 ? 1 : 0, 0, 134, 9);
    mid.insert(mid.end(), l.begin(), l.end());
  }
  // 70: a full preview, layers of 134 bytes and the three sizes inside.
  Bytes seventy = Header("Seventy", 0x0A00);
  seventy.resize(40 + 12288, 0x44);
  for (std::int16_t c = 0; c < 4; ++c) {
    const Bytes l = LayerBytes(c, c == 1 ? 1 : 0, 0, 134, 5);
    seventy.insert(seventy.end(), l.begin(), l.end());
  }
  // These 24 bytes are the three sizes inside the body, here zeros. The expected 10 and 30 are the
  // doubles after the block, so those are the ones that count.
  seventy.resize(seventy.size() + 24, 0);
  struct Case {
    OldRecord record;
    const char* name;
    bool previewValid;
    double solid;
    std::uint8_t previewByte;
  };
  // Versions 55 and 60 share a body but differ in the solid size. Version 55 has only two sizes,
  // so its solid size takes the first, 10. Version 60 reads the third, 30.
  const Case cases[] = {{{early, 50}, "Early", false, 10, 0},
                        {{mid, 55}, "Middle", true, 10, 31 << 3},
                        {{mid, 60}, "Middle", true, 30, 31 << 3},
                        {{seventy, 70}, "Seventy", true, 30, 0x44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.record.version));
    SurfaceStyle s;
    ASSERT_EQ(ReadOld(c.record, &s, reals), 0);
    EXPECT_STREQ(s.header.name, c.name);
    EXPECT_EQ((s.flags & kStylePreviewValid) != 0, c.previewValid);
    EXPECT_EQ(s.textureSizeS, 10);
    EXPECT_EQ(s.solidTextureSize, c.solid);
    // A 0 in the table means that the preview is not compared, as for the early form, whose
    // preview is not valid.
    if (c.previewByte) {
      EXPECT_EQ(s.preview[0], c.previewByte);
    }
    EXPECT_EQ(s.reflectance.component, 1);
    EXPECT_EQ(s.reflectance.kind, 1);
    // A layer of 134 bytes fills the start of its slot; the rest stays zero.
    EXPECT_EQ(s.colour.parameters[200], 0);
  }
}

TEST_F(StylesTest, DamagedBodiesAreRefused) {
  const double reals[3] = {1, 1, 1};
  struct Case {
    std::size_t length;
    std::int16_t version;
  };
  // Several lengths miss the right one by a single byte. For version 60 that is 40 + 8196 + 4 *
  // 134 = 8772, tried as 8771 and 8773. For version 50 the four layers share what follows byte
  // 8236: 2 bytes cannot be shared out, 5 bytes a layer are fewer than its three words, and 100
  // bytes end before the layers begin.
  const Case cases[] = {{14751, 73}, {14753, 73}, {12887, 70}, {8771, 60}, {8773, 60},
                        {8236 + 2, 50}, {8236 + 4 * 5, 50}, {100, 50}};
  for (const Case& c : cases) {
    // Zero bytes are enough here, since the length alone has to cause the refusal.
    OldRecord r{Bytes(c.length, 0), c.version};
    SurfaceStyle s;
    EXPECT_EQ(ReadOld(r, &s, reals), kDamagedStyleCode) << c.length << " v" << c.version;
  }
  // A layer longer than its slot is cut to the slot.
  Bytes long50 = Header("Long", 0x202);
  // Each of the four layers gets 700 bytes.
  long50.resize(8236 + 4 * 700, 0);
  OldRecord r{long50, 50};
  SurfaceStyle s;
  EXPECT_EQ(ReadOld(r, &s, reals), 0);
}

TEST_F(StylesTest, LayersAreUpgraded) {
  // An image layer of version 1: the 94-byte header becomes an ImageMapReference.
  ShaderLayer image{};
  image.component = 0, image.kind = 1, image.version = 1;
  // The old header is packed: name at 0, folder at 32, then the numbers from 66 on. Several of
  // these are not aligned for their type, which is why they are stored with memcpy.
  std::uint8_t* p = image.parameters;
  std::strcpy(reinterpret_cast<char*>(p), "wall.tga");
  std::strcpy(reinterpret_cast<char*>(p + 32), "D:\\Maps\\");
  const std::uint32_t type = FourCC("TPIC"), date = 123456;
  const std::int32_t folderId = 7, on = 1;
  const std::int16_t width = 128, height = 96, crop[4] = {0, 0, 96, 128};
  std::memcpy(p + 66, &type, 4);
  std::memcpy(p + 70, &folderId, 4);
  std::memcpy(p + 74, &date, 4);
  std::memcpy(p + 78, &width, 2);
  std::memcpy(p + 80, &height, 2);
  std::memcpy(p + 82, crop, 8);
  // The first parameter after the 94 bytes of the header. The upgrade has to move the parameters
  // as well, since the new reference is longer.
  std::memcpy(p + 94, &on, 4);  // the old "tile" word
  UpgradeShaderLayer(&image);
  // Version 1 goes to 3 in a single call, so the steps between are taken in turn.
  EXPECT_EQ(image.version, 3);
  ImageMapReference r{};
  ReadImageMapReference(image.parameters, &r);
  char name[600] = {};
  GetFileRefName(&r.file, name);
  EXPECT_STREQ(name, "wall.tga");
  EXPECT_EQ(r.type, type);
  EXPECT_EQ(r.date, date);
  EXPECT_EQ(r.width, 128);
  EXPECT_EQ(r.crop[3], 128);
  std::int32_t options = 0, word1 = 0;
  float word3 = 0;
  // In the new form the parameters start at 538, so 538, 542 and 550 are the first, second and
  // fourth words.
  std::memcpy(&options, image.parameters + 538, 4);
  std::memcpy(&word1, image.parameters + 542, 4);
  std::memcpy(&word3, image.parameters + 550, 4);
  // The one old word, set to 1, comes out as three option bits.
  EXPECT_EQ(options, 1 | 2 | 4);
  EXPECT_EQ(word1, 1);
  EXPECT_EQ(word3, 1.0f);

  struct Case {
    std::int16_t component, kind, version;
    int at;
    float value;
  };
  // Each row checks one float, so a kind whose upgrade adds several values has a row for each.
  // Rows that start at version 1 test the later step by itself.
  const Case cases[] = {{2, 4, 0, 20, 1.0f},  {4, 1, 0, 16, 1000.0f}, {4, 1, 0, 20, 0.0f}, {4, 1, 1, 32, 0.5f},
                        {4, 2, 0, 24, 1000.0f}, {4, 2, 0, 28, 0.0f},  {4, 2, 1, 40, 0.5f}};
  for (const Case& c : cases) {
    ShaderLayer l{};
    l.component = c.component, l.kind = c.kind, l.version = c.version;
    // The pattern reads as about 12.08 when taken as a float, which is none of the expected
    // values. A match therefore means that the upgrade wrote it.
    std::memset(l.parameters, 0x41, sizeof l.parameters);
    UpgradeShaderLayer(&l);
    float v;
    std::memcpy(&v, l.parameters + c.at, 4);
    EXPECT_EQ(v, c.value) << c.component << "/" << c.kind << " v" << c.version << " at " << c.at;
    std::int16_t current = 0;
    GetShaderParameterVersion(c.component, c.kind, &current);
    EXPECT_EQ(l.version, current);
  }
  // An unknown kind becomes the type's default, logged once as RW.3.
  RecordedErrors().clear();
  SurfaceStyle s;
  InitSurfaceStyle(&s);
  // One kind is above the table and the other below zero, so both ends of the range are tested.
  // Two bad layers in one style still give a single error.
  s.colour.kind = 999;
  s.transparency.kind = -4;
  UpgradeSurfaceStyle(&s, 73);
  EXPECT_EQ(s.colour.kind, 0);
  EXPECT_EQ(s.transparency.kind, 0);
  EXPECT_EQ(RecordedErrors().size(), 1u);
}

TEST_F(StylesTest, AddingAndPurging) {
  NamedList* list = W().surfaceStyles;
  WindowColorTable* palette = W().colorTable;
  const auto added = AddStyles(3);
  EXPECT_EQ(added, (std::vector<std::int16_t>{0, 1, 2}));
  EXPECT_STREQ(StyleAt(list, 0)->header.name, "Style 1");
  EXPECT_STREQ(StyleAt(list, 2)->header.name, "Style 3");
  // The newest style becomes the current one. The palette holds the same choice as a colour
  // number, one higher.
  EXPECT_EQ(list->currentItem, 2);
  EXPECT_EQ(palette->currentColor, 3);
  // A released slot is reused with a palette; without one the list grows.
  RelinkNamedItem(list, 1, -1, kRelinkUnlinkFirst);
  ReleaseSurfaceStyle(StyleAt(list, 1));
  // Slot 1 was just freed, so it is used again and the list does not grow.
  EXPECT_EQ(AddSurfaceStyle(palette, list), 1);
  RelinkNamedItem(list, 1, -1, kRelinkUnlinkFirst);
  ReleaseSurfaceStyle(StyleAt(list, 1));
  const std::int16_t last = list->lastIndex;
  // Slot 1 is free once more, yet without a palette the new style goes to the end. Index 3 is now
  // in use and slot 1 stays free for the refusal below.
  EXPECT_EQ(AddSurfaceStyle(nullptr, list), last + 1);
  // 240 colours in use: refused even with a free slot.
  palette->colorMode = kExtendedColorMode;
  palette->colorCount = 240;
  RecordedErrors().clear();
  EXPECT_EQ(AddSurfaceStyle(palette, list), -1);
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].list, 8099);
  EXPECT_EQ(RecordedErrors()[0].index, 10);
  // The refused call must leave the free slot as it was.
  EXPECT_TRUE(StyleAt(list, 1)->flags & kStyleFreeSlot);
  // The count is brought back in line with the list, since 240 was set only to provoke the
  // refusal.
  palette->colorCount = static_cast<std::int16_t>(list->lastIndex + 1);
  // Purge keeps used styles (object, face, decal) and the last one.
  const std::int32_t i = NewObject(2);
  ASSERT_EQ(SetFaceAttributeShort(&O(i), 1, 3, kTagColor), 0);  // style 2
  DecalList decals{};
  decals.count = 1;
  // Decals hold the style's index itself, while the face above holds a colour number. The 0 here
  // is therefore the first style, and the 3 there is style 2.
  decals.decals[0].style = 0;
  ASSERT_EQ(SetObjectDecals(&O(i), &O(i).ring, &decals), 0);
  ASSERT_EQ(PurgeSurfaceStyles(kSlot, list, 0), 1);
  EXPECT_FALSE(StyleAt(list, 2)->flags & kStyleFreeSlot);
  // Styles 0, 2 and 3 were linked before the purge. Nothing uses 3, so it goes and two are left.
  EXPECT_EQ(CountNamedItems(list), 2) << "the decal's and the face's styles stay";
  // Colour 0 takes the face's colour away and the null list its decal. Nothing is in use now, yet
  // the next purge must leave one style.
  SetFaceAttributeShort(&O(i), 1, 0, kTagColor);
  SetObjectDecals(&O(i), &O(i).ring, nullptr);
  ASSERT_EQ(PurgeSurfaceStyles(kSlot, list, 0), 1);
  EXPECT_EQ(CountNamedItems(list), 1);
}

TEST_F(StylesTest, EqualityIgnoresNamesFlagsPreviewsAndTinySizeChanges) {
  SurfaceStyle a{}, b;
  FillStyle(&a, 7, 3);
  b = a;
  std::strcpy(b.header.name, "Other");
  // Flips bits in the low byte and the one above it, so both the object choice and other flags are
  // shown not to matter.
  b.flags ^= 0x0F03;
  b.preview[100] ^= 0xFF;
  b.textureSizeS += 1e-6;
  EXPECT_EQ(SurfaceStylesEqual(&a, &b), 1);
  // The two sizes bracket the tolerance: a change of 1e-6 passes and one of 2e-6 does not.
  b.textureSizeT += 2e-6;
  EXPECT_EQ(SurfaceStylesEqual(&a, &b), 0);
  // Starting again from a copy of a makes sure that the next difference is the only one.
  b = a;
  b.colour.parameters[4] ^= 1;
  EXPECT_EQ(SurfaceStylesEqual(&a, &b), 0);
  b = a;
  b.reflectance.kind = 2;
  EXPECT_EQ(SurfaceStylesEqual(&a, &b), 0);
  // Bytes past the shader's block do not count.
  b = a;
  b.displacement.parameters[590] ^= 1;
  EXPECT_EQ(SurfaceStylesEqual(&a, &b), 1);
}

TEST_F(StylesTest, ReferencesAreReplacedByMode) {
  struct Case {
    // Replacement and key count styles from 0, while the results are colour numbers from 1. In the
    // first row key 2 means colour 3 and replacement 0 means colour 1, so the object goes from 3
    // to 1 and the others stay. In the shifting mode the replacement is the amount to add: -1
    // turns 3, 5 and 2 into 2, 4 and 1.
    std::int16_t replacement, key, mode;
    std::int16_t objectAfter, faceAfter, decalAfter;  // colour numbers
  };
  // Before: the object's colour 3, face 0 colour 5, face 1 none, decal style 1 (colour 2).
  const Case cases[] = {
      {0, 2, 36, 1, 5, 2},    // references to colour 3 become colour 1
      {-1, 0, 2, 2, 4, 1},    // shifted down one
      {3, 0, 1, 4, 4, 4},     // every one set to colour 4
      {0, 2, 4 | 0x40, 3, 1, 2},  // above colour 3 set to colour 1
      {9, 2, 4 | 0x10, 3, 5, 10},  // below colour 3 set to colour 10
      {9, 2, 4 | 0x40, 3, 3, 2},   // above the key, but limited to the key's colour
      {0, 2, 0, 3, 5, 2},     // other modes change nothing
  };
  // A new object for each row, so no row starts from the results of another.
  for (const Case& c : cases) {
    const std::int32_t i = NewObject(2);
    ObjectRecord& o = O(i);
    SetObjectAttributeShort(&o, 3, kTagColor);
    SetFaceAttributeShort(&o, 0, 5, kTagColor);
    DecalList decals{};
    decals.count = 1;
    decals.decals[0].style = 1;
    SetObjectDecals(&o, &o.ring, &decals);
    // Cleared after the setup, so that what is found later comes from the replacement alone.
    o.changeWord = 0;
    ReplaceStyleReferences(&o, c.replacement, c.key, c.mode);
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    EXPECT_EQ(GetObjectAttributeShort(&o, kTagColor), c.objectAfter);
    EXPECT_EQ(GetFaceAttributeShort(&o, 0, kTagColor, 0), c.faceAfter);
    // A face without a colour must stay without one, even in the mode that sets every reference.
    EXPECT_EQ(GetFaceAttributeShort(&o, 1, kTagColor, 0), 0);
    ASSERT_EQ(GetObjectDecals(&o, o.ring, &decals), 0);
    EXPECT_EQ(decals.decals[0].style + 1, c.decalAfter);
    const bool changed = c.objectAfter != 3 || c.faceAfter != 5 || c.decalAfter != 2;
    // The change word must be set exactly when one of the three references was expected to change,
    // so a call that changes nothing leaves the object unmarked.
    EXPECT_EQ(o.changeWord != 0, changed);
  }
}

TEST_F(StylesTest, MergingBringsStylesOfObjectsWithoutColour) {
  NamedList* list = W().surfaceStyles;
  AddStyles(3);
  // Style 1 gets contents of its own, which sets it apart from the other new styles.
  FillStyle(StyleAt(list, 1), 11, 3);
  NamedList target{};
  InitNamedList(&target, kSurfaceStyleItemSize, nullptr);
  InstallSurfaceStyleCallbacks(&target);
  const std::int32_t source = NewObject(2);
  const std::int32_t copy = NewObject(2);
  // Colour 2 is style 1, the same one that the decal names by its index below.
  SetFaceAttributeShort(&O(source), 1, 2, kTagColor);  // the object itself has no COLR
  DecalList decals{};
  decals.count = 1;
  decals.decals[0].style = 1;
  SetObjectDecals(&O(source), &O(source).ring, &decals);
  ASSERT_EQ(MergeObjectSurfaceStyles(list, W().colorTable, &O(source), &target, nullptr, &O(copy)), 0);
  EXPECT_EQ(CountNamedItems(&target), 1) << "one style for the face and the decal, not two";
  // The copy's references now count in the target list: the style is item 0 there, so the face has
  // colour 1 and the decal index 0.
  EXPECT_EQ(GetFaceAttributeShort(&O(copy), 1, kTagColor, 0), 1);
  ASSERT_EQ(GetObjectDecals(&O(copy), O(copy).ring, &decals), 0);
  EXPECT_EQ(decals.decals[0].style, 0);
  // A colour outside the source list ends the merge with -1.
  SetObjectAttributeShort(&O(source), 40, kTagColor);
  // Colour 40 would be style 39, and the source list has three.
  EXPECT_EQ(MergeObjectSurfaceStyles(list, nullptr, &O(source), &target, nullptr, &O(copy)), -1);
  DisposeNamedList(&target);
}

// A list whose count the stream cannot hold is refused before its items are read.
TEST_F(StylesTest, ACountBeyondTheStreamIsRefusedBeforeAnyItemIsRead) {
  NamedList back{};
  InitNamedList(&back, kSurfaceStyleItemSize, nullptr);
  // There is room for 1000 items, so the refusal cannot come from a lack of storage.
  ASSERT_EQ(GrowNamedListStorage(&back, 1000, 10), 0);
  // The header words and one block header's worth of bytes.
  const Bytes stream = {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  // A count of 2 is refused as well as 1000, so the check weighs the count against the bytes that
  // are there and is not just an upper limit.
  for (std::int16_t count : {1000, 2}) {
    std::FILE* f = StreamOf(stream);
    EXPECT_EQ(ReadNamedList(&back, 73, count, 0, f, TransferSurfaceStyle), kDamagedDataCode) << count;
    // The position is still at the start, so the length was checked without using up the stream.
    EXPECT_EQ(std::ftell(f), 0) << "nothing was read";
    std::fclose(f);
    EXPECT_EQ(back.lastIndex, -1);
  }
  DisposeNamedList(&back);
}

// Damaged style records, read or refused with a code, never beyond their buffers.
TEST_F(StylesTest, MutatedRecordsAreReadOrRefused) {
  NamedList* list = W().surfaceStyles;
  AddStyles(2);
  ImageLayer(&StyleAt(list, 0)->colour);
  FileFormat format(kLittleEndianFile, kRealFormatDouble);
  std::FILE* f = std::tmpfile();
  ASSERT_EQ(WriteNamedList(list, 73, kPackBytePlanes, f, TransferSurfaceStyle), 0);
  const Bytes clean = StreamBytes(f);
  std::fclose(f);
  // A fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 random(74);
  NamedList back{};
  InitNamedList(&back, kSurfaceStyleItemSize, nullptr);
  ASSERT_EQ(GrowNamedListStorage(&back, 2, 10), 0);
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = clean;
    // Between one and eight bytes are overwritten in each round.
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int k = 0; k < changes; ++k) damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
    // Every fifth round is also cut short, to any length from 0 up to one byte less than the
    // whole.
    if (round % 5 == 0) damaged.resize(random() % damaged.size());
    // The list is marked empty again, so that links or items from an earlier round cannot affect
    // this one.
    back.lastIndex = -1;
    back.firstItem = back.lastItem = back.currentItem = -1;
    std::FILE* g = StreamOf(damaged);
    const std::int16_t err = ReadNamedList(&back, 73, 2, 0, g, TransferSurfaceStyle);
    std::fclose(g);
    // Both outcomes are allowed, as some changes still leave a readable record. The count only
    // makes sure that the damage was noticed at least once.
    if (err) ++refused;
  }
  EXPECT_GT(refused, 0);
  DisposeNamedList(&back);
}

}  // namespace

namespace {

// A shader the table does not hold changes nothing: no block of zeros is left behind.
TEST_F(StylesTest, AShaderLayerOfAnUnknownKindKeepsWhatItHad) {
  ShaderLayer layer{};
  std::int16_t version = 0;
  GetShaderParameterVersion(1, 1, &version);
  ASSERT_EQ(InitShaderLayer(&layer, 1, 1, version), 0);
  // The layer holds a valid shader at this point, so a failed call that cleared or partly filled
  // it would show in the comparison.
  const ShaderLayer before = layer;
  EXPECT_EQ(InitShaderLayer(&layer, 1, 99, 0), 1003);
  // Compares the whole layer, so component, kind and version must be untouched along with the
  // parameters.
  EXPECT_EQ(std::memcmp(&layer, &before, sizeof layer), 0);
}

}  // namespace
