/*
 * Checks how attributes are set, shared, copied, compared and removed. A holder keeps just a ring
 * number, which leads into the store's links; the links lead to reference-counted values, whose
 * bytes lie in the store's data pool. A tag's size comes from the built-in table or from a
 * project's custom table, so a custom tag works only when that table is passed along. The fixture
 * gives each test a fresh store, and rings have no meaning apart from the store they were made in.
 */
#include "model/attributes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/objects.h"
#include "toolbox/memory.h"

namespace {

class Attributes : public ::testing::Test {
 protected:
  void SetUp() override { InitAttributeStore(&store); }
  void TearDown() override { FreeAttributeStore(&store); }

  // Turns a failed lookup into -1, so the tests must not use -1 as a real colour.
  std::int16_t Colour(AttributeRing ring) {
    std::int16_t c = -1;
    return GetAttribute(ring, kTagColor, &store, nullptr, &c) == 0 ? c : -1;
  }
  std::int16_t SetColour(AttributeRing* ring, std::int16_t c) {
    return SetAttribute(ring, kTagColor, &store, nullptr, &c);
  }

  AttributeStore store{};
};

TEST_F(Attributes, BuiltInTagsAndCustomTags) {
  BuildAttributeTagTable();
  ASSERT_NE(gAttributeTags, nullptr);
  EXPECT_EQ(gAttributeTags[12].tag, kTagDecals);
  std::int16_t position;
  // The result is the size of the tag's data in bytes, and 0 means the tag is not built in.
  EXPECT_EQ(LookupBuiltInTag(kTagTextureMapping, &position), 82);
  EXPECT_EQ(position, 10);
  EXPECT_EQ(LookupBuiltInTag(MakeAttributeTag("ABCD"), &position), 0);
  EXPECT_EQ(position, 14);

  AttributeTagTable* table = nullptr;
  ASSERT_EQ(NewAttributeTagTable(&table), 0);
  ASSERT_EQ(FindAttributeTag(table, MakeAttributeTag("SURF"), &position), 0);
  // The table is filled by hand: two slots allocated, with last = 0 marking the first as the one
  // in use. The size of 6 covers "abcde" and its terminator, which is why the bytes read back can
  // be compared as a string.
  table->entries = reinterpret_cast<CustomTagEntry*>(NewPtrClear(sizeof(CustomTagEntry) * 2));
  table->capacity = 2;
  table->last = 0;
  table->entries[0].tag = MakeAttributeTag("SURF");
  table->entries[0].size = 6;
  ASSERT_EQ(FindAttributeTag(table, MakeAttributeTag("SURF"), &position), 1);
  EXPECT_EQ(position, 0);
  // A built-in tag is found as well, but with position -1, so callers must check the position
  // before using it as an index into the custom entries.
  ASSERT_EQ(FindAttributeTag(table, kTagName, &position), 1);
  EXPECT_EQ(position, -1);

  AttributeRing ring = 0;
  const char six[6] = "abcde";
  EXPECT_EQ(SetAttribute(&ring, MakeAttributeTag("SURF"), &store, nullptr, six), attrUnknownTag);
  ASSERT_EQ(SetAttribute(&ring, MakeAttributeTag("SURF"), &store, table, six), 0);
  char out[6];
  ASSERT_EQ(GetAttribute(ring, MakeAttributeTag("SURF"), &store, table, out), 0);
  EXPECT_STREQ(out, "abcde");
  // Without the project's table a custom tag is not understood.
  AttributeStore other{};
  InitAttributeStore(&other);
  AttributeRing copy = 0;
  // The source has its table but the target has none, and that is enough to refuse the copy. The
  // comparison below fails the same way with the table missing on the first side.
  EXPECT_EQ(CopyAttributes(ring, &store, table, &copy, &other, nullptr, kTagAll), attrUnknownTag);
  EXPECT_EQ(CompareAttributes(ring, &store, nullptr, ring, &store, table, kTagAll), attrUnknownTag);
  FreeAttributeStore(&other);
  FreeAttributeTagTable(&table);
  EXPECT_EQ(table, nullptr);
}

TEST_F(Attributes, SetReplaceGetAndRemove) {
  AttributeRing ring = 0;
  ASSERT_EQ(SetColour(&ring, 5), 0);
  // A ring is the link index plus one: the first link has index 0 and gives ring 1, which leaves 0
  // free to mean an empty ring.
  EXPECT_EQ(ring, 1);
  ASSERT_EQ(SetColour(&ring, 9), 0);
  EXPECT_EQ(store.lastLink, 0) << "one link";
  EXPECT_EQ(store.lastValue, 0) << "one value";
  EXPECT_EQ(Colour(ring), 9);

  std::uint8_t flag = 1;
  std::int16_t flags = 3;
  ASSERT_EQ(SetAttribute(&ring, kTagGhost, &store, nullptr, &flag), 0);
  ASSERT_EQ(SetAttribute(&ring, kTagObjectFlags, &store, nullptr, &flags), 0);
  EXPECT_EQ(SetAttribute(&ring, MakeAttributeTag("ZZZZ"), &store, nullptr, &flag), attrUnknownTag);
  char name[32];
  // A known tag that the ring lacks gives attrTagNotSet, while a tag of unknown size gives
  // attrUnknownTag.
  EXPECT_EQ(GetAttribute(ring, kTagName, &store, nullptr, name), attrTagNotSet);

  // Removing one of three keeps the other two, removing the head moves the ring.
  ASSERT_EQ(RemoveAttribute(&ring, kTagColor, &store, nullptr), 0);
  EXPECT_EQ(Colour(ring), -1);
  // The value slot stays in the store with a count of zero after its last holder has gone.
  EXPECT_EQ(store.values[0].refCount, 0);
  std::uint8_t ghost = 0;
  EXPECT_EQ(GetAttribute(ring, kTagGhost, &store, nullptr, &ghost), 0);
  EXPECT_EQ(ghost, 1);
  EXPECT_EQ(GetAttribute(ring, kTagObjectFlags, &store, nullptr, &flags), 0);
  ASSERT_EQ(RemoveAttribute(&ring, kTagGhost, &store, nullptr), 0);
  ASSERT_EQ(RemoveAttribute(&ring, kTagObjectFlags, &store, nullptr), 0);
  EXPECT_EQ(ring, 0);
  EXPECT_EQ(RemoveAttribute(&ring, kTagColor, &store, nullptr), attrUnknownTag) << "empty ring";
}

TEST_F(Attributes, SharedValuesChangeForEveryHolderAndCountReferences) {
  AttributeRing a = 0, b = 0, c = 0;
  std::uint8_t mapping[82] = {1};
  ASSERT_EQ(SetAttribute(&a, kTagTextureMapping, &store, nullptr, mapping), 0);
  ASSERT_EQ(SetColour(&b, 3), 0);
  ASSERT_EQ(ShareAttribute(a, &b, kTagTextureMapping, &store, nullptr), 0);
  ASSERT_EQ(ShareAttribute(a, &c, kTagTextureMapping, &store, nullptr), 0);
  // One value, three holders: the ring that set it and the two it was shared with.
  EXPECT_EQ(store.values[0].refCount, 3);
  // The state tells the holders apart: 1 for the ring the value was shared from, 2 for a ring that
  // received it, 0 for a value with one holder.
  EXPECT_EQ(AttributeShareState(a, kTagTextureMapping, &store, nullptr), 1);
  EXPECT_EQ(AttributeShareState(c, kTagTextureMapping, &store, nullptr), 2);
  EXPECT_EQ(AttributeShareState(b, kTagColor, &store, nullptr), 0);
  EXPECT_EQ(HoldersShareAttribute(a, c, kTagTextureMapping, &store, nullptr), 1);
  EXPECT_EQ(HoldersShareAttribute(b, a, kTagColor, &store, nullptr), 0);

  mapping[0] = 42;
  // Setting through one holder writes into the shared value instead of splitting it off, so a and
  // b see 42 too.
  ASSERT_EQ(SetAttribute(&c, kTagTextureMapping, &store, nullptr, mapping), 0);
  std::uint8_t out[82];
  for (AttributeRing r : {a, b, c}) {
    ASSERT_EQ(GetAttribute(r, kTagTextureMapping, &store, nullptr, out), 0);
    EXPECT_EQ(out[0], 42);
  }
  ASSERT_EQ(RemoveAttribute(&b, kTagTextureMapping, &store, nullptr), 0);
  EXPECT_EQ(store.values[0].refCount, 2);
  EXPECT_EQ(Colour(b), 3);

  // Sharing needs a source ring that has the tag.
  AttributeRing none = 0;
  // An empty source ring and a source without the tag give different codes. In the second case no
  // link may be added, or the failed call would leave a stray one behind.
  EXPECT_EQ(ShareAttribute(0, &none, kTagTextureMapping, &store, nullptr), attrDiffers);
  std::int32_t links = store.lastLink;
  EXPECT_EQ(ShareAttribute(b, &none, kTagTextureMapping, &store, nullptr), attrTagNotSet);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(store.lastLink, links);
}

TEST_F(Attributes, CopyAllOverwritesTargetValuesAndCompare) {
  AttributeRing source = 0, target = 0;
  ASSERT_EQ(SetColour(&source, 4), 0);
  std::uint8_t smoothing[12] = {9, 8, 7};
  ASSERT_EQ(SetAttribute(&source, kTagSmoothing, &store, nullptr, smoothing), 0);
  ASSERT_EQ(SetColour(&target, 1), 0);
  EXPECT_EQ(CompareAttributes(source, &store, nullptr, target, &store, nullptr, kTagColor), attrDiffers);
  // Colour 1 in the target is replaced by 4, and the smoothing it lacked is added.
  ASSERT_EQ(CopyAttributes(source, &store, nullptr, &target, &store, nullptr, kTagAll), 0);
  EXPECT_EQ(Colour(target), 4);
  std::uint8_t out[12] = {};
  ASSERT_EQ(GetAttribute(target, kTagSmoothing, &store, nullptr, out), 0);
  EXPECT_EQ(out[2], 7);
  EXPECT_EQ(CompareAttributes(source, &store, nullptr, target, &store, nullptr, kTagAll), 0);
  EXPECT_EQ(CompareAttributes(source, &store, nullptr, target, &store, nullptr, kTagSmoothing), 0);

  // Copying one tag between stores.
  AttributeStore other{};
  InitAttributeStore(&other);
  AttributeRing there = 0;
  ASSERT_EQ(CopyAttributes(source, &store, nullptr, &there, &other, nullptr, kTagSmoothing), 0);
  std::int16_t colour;
  EXPECT_EQ(GetAttribute(there, kTagColor, &other, nullptr, &colour), attrTagNotSet);
  EXPECT_EQ(GetAttribute(there, kTagSmoothing, &other, nullptr, out), 0);
  FreeAttributeStore(&other);
}

// Rings and counts come from files and journals: a damaged store never leads
// a walk astray or a copy out of the pool.
TEST_F(Attributes, DamagedRingsAreWalkedSafely) {
  AttributeRing a = 0, b = 0;
  ASSERT_EQ(SetColour(&a, 6), 0);
  std::int16_t flags = 1;
  ASSERT_EQ(SetAttribute(&a, kTagObjectFlags, &store, nullptr, &flags), 0);
  ASSERT_EQ(SetColour(&b, 7), 0);

  // A next link out of range ends the walk.
  store.links[0].next = 5000;
  EXPECT_EQ(Colour(a), 6);
  EXPECT_EQ(GetAttribute(a, kTagObjectFlags, &store, nullptr, &flags), attrTagNotSet);
  // A ring that never comes back to its head stops after as many links as there are.
  store.links[0].next = 1;
  store.links[1].next = 2;
  store.links[2].next = 1;
  EXPECT_EQ(GetAttribute(a, kTagName, &store, nullptr, nullptr), attrTagNotSet);
  // A value whose bytes lie beyond the pool is never read.
  store.values[1].offset = store.lastData;
  EXPECT_EQ(GetAttribute(a, kTagObjectFlags, &store, nullptr, &flags), attrTagNotSet);
  // A ring beyond the links names nothing.
  EXPECT_EQ(Colour(9999), -1);
  // Removing a tag that is absent from a ring with links counts as success, unlike removal from an
  // empty ring.
  EXPECT_EQ(RemoveAttribute(&b, kTagName, &store, nullptr), 0);
  // A last index past its capacity refuses to append.
  store.lastLink = store.linkCapacity + 3;
  AttributeRing c = 0;
  EXPECT_EQ(SetColour(&c, 1), attrNoMemory);
  // Puts back the true last index: the three links of a and b fill 0 to 2.
  store.lastLink = 2;
}

TEST_F(Attributes, DuplicateFaceRingsAreCleared) {
  ObjectRecord o;
  InitObjectRecord(&o);
  ASSERT_EQ(GrowObjectFaces(&o, 4), 0);
  o.lastFace = 3;
  o.faces[0].ring = 3;
  o.faces[1].ring = 3;
  o.faces[2].ring = 0;
  o.faces[3].ring = 3;
  // The first face keeps ring 3 and faces 1 and 3 are cleared, which makes 2. Face 2 has no ring
  // and is not counted. Two faces on one ring would otherwise change each other's attributes.
  EXPECT_EQ(ClearDuplicateFaceRings(&o), 2);
  EXPECT_EQ(o.faces[0].ring, 3);
  EXPECT_EQ(o.faces[3].ring, 0);
  FreeObjectData(&o);
}

}  // namespace
