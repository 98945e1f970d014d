// The typed attribute layer: mappings packed and unpacked with their rules, shared
// mappings, decals and face masks, the change word, the colour words of old files
// and names.
#include <cstring>
#include <vector>

#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials_fixture.h"
#include "render/rendersettings.h"
#include "symbols/instancestyles.h"

namespace {

using AttributesTest = MaterialsTest;

// Exercises the typed attribute calls on objects made by the fixture, mostly by setting a value,
// reading it back and comparing. An object and each of its faces have a ring that leads to their
// attributes in the object's store; setters take the ring's address, getters its value. Some tests
// go beneath the typed calls to GetAttribute and SetAttribute, to look at the packed bytes or to
// plant values that only a file could hold. This helper's sizes and angles are all exact in single
// precision, so a round trip can be compared for equality.
TextureMapping Mapping(std::int16_t kind, std::int32_t flags, double solid) {
  TextureMapping m{};
  m.flags = flags;
  std::strcpy(m.name, "Wood grain");
  m.kind = kind;
  m.origin[0] = 1.5, m.origin[1] = -2.25, m.origin[2] = 3;
  m.rotation[0] = 0.5, m.rotation[1] = 0.25, m.rotation[2] = -0.125;
  m.uSize = 12, m.vSize = 24, m.uTiles = 2, m.vTiles = 3;
  m.solidSize = solid;
  return m;
}

TEST_F(AttributesTest, MappingsUnpackWithTheirRules) {
  struct Case {
    const char* what;
    std::int16_t kind;
    std::int32_t flags;
    double solid;
    double originX, originY, solidOut;
    std::int32_t flagsOut;
  };
  // Two rules show here. A solid size of 0 comes back as the u size, 12, and -0.0 counts as 0. A
  // parametric mapping with neither 0x800 nor 0x10000 loses its x and y origin and gains 0x800;
  // either flag alone is enough to keep the origin.
  const Case cases[] = {
      {"cubic keeps everything", kMappingCubic, 0x1, 8, 1.5, -2.25, 8, 0x1},
      {"zero solid size reads as u size", kMappingFlat, 0, 0, 1.5, -2.25, 12, 0},
      {"negative zero too", kMappingFlat, 0, -0.0, 1.5, -2.25, 12, 0},
      {"old parametric: origin to 0, flag set", kMappingParametric, 0, 5, 0, 0, 5, 0x800},
      {"parametric with 0x800 kept", kMappingParametric, 0x800, 5, 1.5, -2.25, 5, 0x800},
      {"parametric with 0x10000 kept", kMappingParametric, 0x10000, 5, 1.5, -2.25, 5, 0x10000},
  };
  const std::int32_t i = NewObject(2);
  ObjectRecord& o = O(i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextureMapping in = Mapping(c.kind, c.flags, c.solid);
    // The last argument is a ring to share a mapping with; 0 means the object gets its own. Each
    // case replaces the mapping of the case before on the same object.
    ASSERT_EQ(SetTextureMapping(&o, &o.ring, &in, 0), 0);
    std::uint8_t packed[kPackedMappingSize];
    ASSERT_EQ(GetAttribute(o.ring, kTagTextureMapping, &o.attributes, nullptr, packed), 0);
    float f;
    // Copied out bytewise, since offset 66 is not a multiple of 4 and a float may not be read
    // there directly.
    std::memcpy(&f, packed + 66, 4);
    EXPECT_EQ(f, 12.0f);  // u size at its stored offset, single precision
    // Zeroed for each case, so a field the getter fails to fill cannot pass with the value of an
    // earlier case.
    TextureMapping out{};
    ASSERT_EQ(GetTextureMapping(&o, o.ring, &out), 0);
    EXPECT_STREQ(out.name, "Wood grain");
    EXPECT_EQ(out.kind, c.kind);
    EXPECT_EQ(out.flags, c.flagsOut);
    EXPECT_EQ(out.origin[0], c.originX);
    EXPECT_EQ(out.origin[1], c.originY);
    // The parametric rule leaves z alone: it is 3 in every case, even where x and y become 0.
    EXPECT_EQ(out.origin[2], 3);
    EXPECT_EQ(out.solidSize, c.solidOut);
    EXPECT_EQ(out.rotation[2], -0.125);
    EXPECT_EQ(out.vTiles, 3);
  }
  // No mapping and no ring to share with removes the attribute. The getter then answers
  // attrTagNotSet, and takes a null result when only its presence is asked for.
  ASSERT_EQ(SetTextureMapping(&o, &o.ring, nullptr, 0), 0);
  EXPECT_EQ(GetTextureMapping(&o, o.ring, nullptr), attrTagNotSet);
}

TEST_F(AttributesTest, FacesShareOneMapping) {
  const std::int32_t i = NewObject(3);
  ObjectRecord& o = O(i);
  const TextureMapping a = Mapping(kMappingCubic, 0, 4);
  ASSERT_EQ(SetTextureMapping(&o, &o.faces[0].ring, &a, 0), 0);
  // A null mapping with a ring given shares instead of removing: face 1 now uses the mapping that
  // face 0 holds.
  ASSERT_EQ(SetTextureMapping(&o, &o.faces[1].ring, nullptr, o.faces[0].ring), 0);
  // The state tells the two sides apart: 1 for the face that holds the mapping, 2 for the one that
  // refers to it, 0 for a face with none.
  EXPECT_EQ(GetTextureMappingShareState(&o, o.faces[0].ring), 1);
  EXPECT_EQ(GetTextureMappingShareState(&o, o.faces[1].ring), 2);
  EXPECT_EQ(GetTextureMappingShareState(&o, o.faces[2].ring), 0);
  EXPECT_EQ(SharesTextureMapping(&o, o.faces[0].ring, o.faces[1].ring), 1);
  // A new mapping through the second face changes the first's.
  TextureMapping b = Mapping(kMappingSpherical, 0, 9);
  // The helper always names its mapping "Wood grain", so the new name shows which of the two is
  // read back.
  std::strcpy(b.name, "Marble");
  ASSERT_EQ(SetTextureMapping(&o, &o.faces[1].ring, &b, 0), 0);
  TextureMapping out{};
  ASSERT_EQ(GetTextureMapping(&o, o.faces[0].ring, &out), 0);
  EXPECT_STREQ(out.name, "Marble");
  EXPECT_EQ(out.kind, kMappingSpherical);
}

TEST_F(AttributesTest, DecalsAndFaceMasks) {
  const std::int32_t i = NewObject(2);
  ObjectRecord& o = O(i);
  DecalList list{};
  list.count = 2;
  // The second entry is filled and the first left zero, so the test also covers where an entry
  // after the first is packed.
  list.decals[1].kind = kMappingFlat;
  list.decals[1].solidSize = 0;  // no solid-size rule for decals
  list.decals[1].uSize = 7;
  list.decals[1].horizontalRepeat = 3;
  list.decals[1].verticalRepeat = -1;
  list.decals[1].style = 4;
  std::strcpy(list.decals[1].name, "Logo");
  ASSERT_EQ(SetObjectDecals(&o, &o.ring, &list), 0);
  DecalList out{};
  ASSERT_EQ(GetObjectDecals(&o, o.ring, &out), 0);
  EXPECT_EQ(out.count, 2);
  EXPECT_STREQ(out.decals[1].name, "Logo");
  // Stays 0 although the u size is 7; a texture mapping would have come back with 7 here.
  EXPECT_EQ(out.decals[1].solidSize, 0);
  EXPECT_EQ(out.decals[1].horizontalRepeat, 3);
  EXPECT_EQ(out.decals[1].verticalRepeat, -1);
  EXPECT_EQ(out.decals[1].style, 4);
  // A count a file cannot mean reads as no decals.
  for (std::int16_t bad : {std::int16_t(33), std::int16_t(-1), std::int16_t(32767)}) {
    std::uint8_t packed[kPackedDecalsSize];
    ASSERT_EQ(GetAttribute(o.ring, kTagDecals, &o.attributes, nullptr, packed), 0);
    // The count is the first two bytes of the packed list. Only these are changed, so the entries
    // behind them are still the good ones.
    std::memcpy(packed, &bad, 2);
    ASSERT_EQ(SetAttribute(&o.ring, kTagDecals, &o.attributes, nullptr, packed), 0);
    // When the first bad count is read, out still holds the 2 from above, so the 0 has to come
    // from the getter.
    ASSERT_EQ(GetObjectDecals(&o, o.ring, &out), 0);
    EXPECT_EQ(out.count, 0) << bad;
  }
  // FDCL: -1 excludes every decal (no decal applies); absent means all apply.
  ASSERT_EQ(SetFaceAttributeLong(&o, 0, -1, kTagFaceDecal), 0);
  EXPECT_EQ(GetFaceAttributeLong(&o, 0, kTagFaceDecal, 0), -1);
  // The attribute stores what is excluded, so its complement is the mask of decals that apply: -1
  // becomes 0, none, and an absent value, read as 0, becomes -1, all.
  EXPECT_EQ(~GetFaceAttributeLong(&o, 0, kTagFaceDecal, 0), 0);
  EXPECT_EQ(GetFaceAttributeLong(&o, 1, kTagFaceDecal, 0), 0);
  EXPECT_EQ(~GetFaceAttributeLong(&o, 1, kTagFaceDecal, 0), -1);
  ASSERT_EQ(SetObjectDecals(&o, &o.ring, nullptr), 0);
  EXPECT_EQ(GetObjectDecals(&o, o.ring, nullptr), attrTagNotSet);
}

TEST_F(AttributesTest, ChangeWordKeepsTheLowerLevel) {
  struct Case {
    std::uint16_t before;
    std::int16_t level;
    std::uint16_t mask;
    std::uint16_t after;
    std::uint16_t answer;
  };
  // The word holds two levels, the renderer's in the high byte and the display's in the low one,
  // and the mask picks which to mark. A marked byte takes the new level if it was 0 or higher than
  // that level, so 0x0402 marked with 2 becomes 0x0202; level 0 clears it. The answer is the part
  // of the word outside the mask: 0x0302 with mask 0x00FF answers 0x0300.
  const Case cases[] = {
      {0x0100, 4, 0xFF00, 0x0100, 0x0000},  // renderer 1, level 4: stays 1
      {0x0400, 1, 0xFF00, 0x0100, 0x0000},  // renderer 4, level 1: 1
      {0x0402, 2, 0xFFFF, 0x0202, 0x0000},
      {0x0000, 4, 0xFFFF, 0x0404, 0x0000},
      {0x0302, 0, 0xFF00, 0x0002, 0x0002},  // the renderer byte cleared, the display byte answered
      {0x0302, 1, 0x00FF, 0x0301, 0x0300},
  };
  for (const Case& c : cases) {
    auto word = static_cast<std::int16_t>(c.before);
    const std::int16_t answer = MarkObjectChanged(&word, c.level, static_cast<std::int16_t>(c.mask));
    EXPECT_EQ(static_cast<std::uint16_t>(word), c.after) << std::hex << c.before << " level " << c.level;
    // Compared unsigned, because a 16-bit value with its top bit set would otherwise be widened to
    // a negative number.
    EXPECT_EQ(static_cast<std::uint16_t>(answer), c.answer) << std::hex << c.before;
  }
}

TEST_F(AttributesTest, ColourWordsOfOldFiles) {
  struct Case {
    std::int32_t number;
    std::int16_t colour;
    std::int16_t flags;
  };
  // The sign means ghosted and an added 1000 means transparent: -1005 is colour 5 with both flags.
  // What remains is cut to 12 bits, so 70000 gives 69000 & 0xFFF, which is 3464.
  const Case cases[] = {{-1005, 5, kObjectGhosted | kObjectTransparent},
                        {1007, 7, kObjectTransparent},
                        {-3, 3, kObjectGhosted},
                        {12, 12, 0},
                        // Past 12 bits nothing spills into the flag bits.
                        {70000, static_cast<std::int16_t>((70000 - 1000) & 0xFFF), kObjectTransparent},
                        {-70000, static_cast<std::int16_t>((70000 - 1000) & 0xFFF), kObjectGhosted | kObjectTransparent}};
  for (const Case& c : cases) {
    const std::int32_t i = NewObject(1);
    ObjectRecord& o = O(i);
    // Before conversion the ring field holds the old file's colour number; afterwards it is the
    // ring of the new attributes.
    o.ring = c.number;
    o.faces[0].ring = 0;
    // Must come first: it turns the signed number into the word with flag bits that
    // ConvertAttributeWord takes apart.
    ConvertSignedColorNumber(&o.ring);
    ASSERT_EQ(ConvertAttributeWord(&o, -1), 0);
    EXPECT_EQ(GetObjectAttributeShort(&o, kTagColor), c.colour) << c.number;
    EXPECT_EQ(GetObjectAttributeShort(&o, kTagObjectFlags), c.flags) << c.number;
  }
  // Bit 13 smooths: the object gets its SMTH, a face its FSMT; a face's colour 0 is no colour.
  const std::int32_t i = NewObject(2);
  ObjectRecord& o = O(i);
  o.ring = 0x2000 | 9;
  o.faces[0].ring = 0x2000;
  o.faces[1].ring = 4;
  // The second argument picks the word to convert: -1 for the object's own, otherwise the number
  // of the face.
  ASSERT_EQ(ConvertAttributeWord(&o, -1), 0);
  ASSERT_EQ(ConvertAttributeWord(&o, 0), 0);
  ASSERT_EQ(ConvertAttributeWord(&o, 1), 0);
  SmoothingOptions s{};
  ASSERT_EQ(GetObjectSmoothing(&o, o.ring, &s), 0);
  EXPECT_EQ(s.flags, 6);
  EXPECT_EQ(s.minimumSides, 4);
  EXPECT_EQ(s.maximumSides, 0);
  // The crease angle is in radians: 140 degrees is about 2.443.
  EXPECT_NEAR(s.creaseAngle, 140 * 3.14159265358979 / 180, 1e-6);
  EXPECT_EQ(GetFaceAttributeByte(&o, 0, kTagFaceSmoothing, 0), 1);
  // The last argument says whether a face without a value falls back to the object's. Face 0 has
  // no colour of its own, so 0 gives 0 and 1 gives the object's 9.
  EXPECT_EQ(GetFaceAttributeShort(&o, 0, kTagColor, 0), 0);
  EXPECT_EQ(GetFaceAttributeShort(&o, 0, kTagColor, 1), 9);
  EXPECT_EQ(GetFaceAttributeShort(&o, 1, kTagColor, 0), 4);
}

// A style used through a level's table: colour numbers within the table map through it;
// one past its entries uses no style, however the memory beyond the table reads.
TEST_F(AttributesTest, StylesUsedThroughALevelsTableStopAtItsEnd) {
  const std::int32_t i = NewObject(1);
  ObjectRecord& o = O(i);
  const std::vector<std::int16_t> table = {5, 6, 7};  // colours 1..3 -> styles 4..6
  struct Case {
    std::int16_t colour, style, uses;
  };
  // Colour c looks up entry c - 1, and the style is that entry less 1: colour 2 finds 6 and uses
  // style 5. Its style without a table, 1, must then not count as used. Colours 4 and 200 lie past
  // the three entries and do not fall back to styles 3 and 199 either.
  for (const Case& c : {Case{2, 5, 1}, Case{2, 1, 0}, Case{3, 6, 1}, Case{4, 3, 0}, Case{200, 199, 0}}) {
    ASSERT_EQ(SetObjectAttributeShort(&o, c.colour, kTagColor), 0);
    std::vector<std::int16_t> heap(table);  // exactly its entries, for the sanitizer to watch
    EXPECT_EQ(ObjectUsesSurfaceStyle(kSlot, &o, heap.data(), static_cast<std::int16_t>(heap.size()), c.style), c.uses)
        << c.colour << " " << c.style;
    // With no table at all the colour maps directly, to the style one below it, and no upper limit
    // applies: colour 200 uses style 199.
    EXPECT_EQ(ObjectUsesSurfaceStyle(kSlot, &o, nullptr, 0, static_cast<std::int16_t>(c.colour - 1)), 1) << c.colour;
  }
}

TEST_F(AttributesTest, NamesAndShortsAndFlags) {
  const std::int32_t i = NewObject(1);
  ObjectRecord& o = O(i);
  char name[40];
  // A missing name has its own answer, kNoName, not the attrTagNotSet of the other getters.
  EXPECT_EQ(GetObjectName(&o, o.ring, kTagName, name), kNoName);
  const char* long32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 characters
  ASSERT_EQ(SetObjectName(&o, &o.ring, kTagName, long32), 0);
  ASSERT_EQ(GetObjectName(&o, o.ring, kTagName, name), 0);
  // The stored name takes 32 bytes with its terminator, so the last of the 32 characters, the 5,
  // is dropped.
  EXPECT_EQ(std::strlen(name), 31u);
  EXPECT_EQ(std::string(name), std::string(long32, 31));
  // A stored value without its terminator (from a file) still reads as 31 characters.
  char raw[32];
  std::memset(raw, 'x', sizeof raw);
  // Stored through the untyped call, because SetObjectName would cut the name and end it properly.
  ASSERT_EQ(SetAttribute(&o.ring, kTagName, &o.attributes, nullptr, raw), 0);
  ASSERT_EQ(GetObjectName(&o, o.ring, kTagName, name), 0);
  EXPECT_EQ(std::strlen(name), 31u);
  // COLR and OATR of 0 are removed; flags set and cleared by mask.
  ASSERT_EQ(SetObjectAttributeShort(&o, 7, kTagColor), 0);
  ASSERT_EQ(SetObjectAttributeShort(&o, 0, kTagColor), 0);
  // Asked through the untyped call, since the typed getter's plain number would not tell a removed
  // colour from a stored 0. The name buffer only serves as room for the value.
  EXPECT_EQ(GetAttribute(o.ring, kTagColor, &o.attributes, nullptr, name), attrTagNotSet);
  ASSERT_EQ(SetObjectFlags(&o, 1, kObjectLocked | kObjectGhosted), 0);
  // The second argument sets the masked flags when 1 and clears them when 0. Clearing one flag
  // must leave the other, and clearing the last one removes the attribute.
  ASSERT_EQ(SetObjectFlags(&o, 0, kObjectGhosted), 0);
  EXPECT_EQ(GetObjectAttributeShort(&o, kTagObjectFlags), kObjectLocked);
  ASSERT_EQ(SetObjectFlags(&o, 0, kObjectLocked), 0);
  EXPECT_EQ(GetAttribute(o.ring, kTagObjectFlags, &o.attributes, nullptr, name), attrTagNotSet);
  ASSERT_EQ(SetObjectAttributeByte(&o, 3, kTagShadow), 0);
  EXPECT_EQ(GetObjectAttributeByte(&o, kTagShadow), 3);
}

TEST_F(AttributesTest, CopiesTakeFacesAlong) {
  const std::int32_t a = NewObject(2);
  const std::int32_t b = NewObject(2);
  const std::int32_t c = NewObject(2);
  ASSERT_EQ(SetObjectAttributeShort(&O(a), 3, kTagColor), 0);
  // Face 1 gets a colour different from the object's, so the reads below can tell a face's own
  // value from the object's.
  ASSERT_EQ(SetFaceAttributeShort(&O(a), 1, 5, kTagColor), 0);
  // Same window, empty target: the store is cloned.
  ASSERT_EQ(CopyObjectAttributes(kSlot, a, kSlot, b, 1), 0);
  EXPECT_EQ(GetObjectAttributeShort(&O(b), kTagColor), 3);
  EXPECT_EQ(GetFaceAttributeShort(&O(b), 1, kTagColor, 0), 5);
  // Without parts only the object's own.
  ASSERT_EQ(CopyObjectAttributes(kSlot, a, kSlot, c, 0), 0);
  EXPECT_EQ(GetObjectAttributeShort(&O(c), kTagColor), 3);
  // Read without falling back to the object: 0 shows that the face itself received nothing, though
  // its object now has colour 3.
  EXPECT_EQ(GetFaceAttributeShort(&O(c), 1, kTagColor, 0), 0);
}

}  // namespace
