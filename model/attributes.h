// Tagged attributes: rings of links into a store of reference-counted values.
//
// A holder (object, face, outline, segment, group node) keeps one AttributeRing:
// its first link + 1, or 0 when it has no attributes. Values may be shared by
// several holders of one store. Array pointers of a store move on any set or
// share, so callers re-read them after each call.
#pragma once

#include <cstdint>

using AttributeRing = std::int32_t;

// A four-character tag read as a big-endian 32-bit number.
constexpr std::int32_t MakeAttributeTag(const char (&t)[5]) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8) |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(t[3])));
}

constexpr std::int32_t kTagName = MakeAttributeTag("NAME");
constexpr std::int32_t kTagGhost = MakeAttributeTag("GHST");
constexpr std::int32_t kTagTransparent = MakeAttributeTag("TRAN");
constexpr std::int32_t kTagColor = MakeAttributeTag("COLR");
constexpr std::int32_t kTagSmoothing = MakeAttributeTag("SMTH");
constexpr std::int32_t kTagTextureMap = MakeAttributeTag("TMAP");
constexpr std::int32_t kTagLineWeight = MakeAttributeTag("LWGT");
constexpr std::int32_t kTagLineStyle = MakeAttributeTag("LSTY");
constexpr std::int32_t kTagFaceSmoothing = MakeAttributeTag("FSMT");
constexpr std::int32_t kTagShadow = MakeAttributeTag("SHAD");
constexpr std::int32_t kTagTextureMapping = MakeAttributeTag("TXMP");
constexpr std::int32_t kTagObjectFlags = MakeAttributeTag("OATR");
constexpr std::int32_t kTagDecals = MakeAttributeTag("DCAL");
constexpr std::int32_t kTagFaceDecal = MakeAttributeTag("FDCL");
// Stands for every tag in CopyAttributes and CompareAttributes.
constexpr std::int32_t kTagAll = MakeAttributeTag("****");

constexpr int kBuiltInTagCount = 14;

// Results of the attribute routines.
constexpr std::int16_t attrNoMemory = -1;
constexpr std::int16_t attrTagNotSet = -3;
constexpr std::int16_t attrUnknownTag = -4;  // also: empty ring for removal
constexpr std::int16_t attrDiffers = -5;     // also: no ring to share from

struct AttributeTag {
  std::int32_t tag;
  std::int16_t size;
};

struct AttributeLink {
  std::int32_t value;     // index into the values
  std::int32_t previous;  // -1 once removed
  std::int32_t next;      // -1 once removed
};

struct AttributeValue {
  std::int32_t refCount;
  std::int16_t tagPosition;  // -1 - position for a built-in tag, else the custom entry index
  std::int32_t offset;       // into the data pool
};

struct AttributeStore {
  std::int32_t lastLink;  // -1 empty
  std::int32_t linkCapacity;
  AttributeLink* links;
  std::int32_t lastValue;
  std::int32_t valueCapacity;
  AttributeValue* values;
  std::int32_t lastData;  // last byte used in the pool
  std::int32_t dataCapacity;
  std::uint8_t* data;
};

// A project's own tags (50 bytes each as stored): the tag code first, the value
// size in the last two bytes; the bytes between belong to the surface styles.
struct CustomTagEntry {
  std::int32_t tag;
  std::uint8_t body[44];
  std::int16_t size;
};

struct AttributeTagTable {
  std::int16_t last;  // -1 empty
  std::int16_t capacity;
  CustomTagEntry* entries;
};

// The built-in table, built once at start-up.
extern AttributeTag* gAttributeTags;

void BuildAttributeTagTable();
// Size of a built-in tag (0 when unknown); position 0..13, or 14 when not built in.
std::int16_t LookupBuiltInTag(std::int32_t tag, std::int16_t* position);
std::int16_t NewAttributeTagTable(AttributeTagTable** table);
std::int16_t InitAttributeTagTable(AttributeTagTable** table);
void FreeAttributeTagTable(AttributeTagTable** table);
// 1 found (position stored as above), 0 unknown. The custom table may be null.
std::int16_t FindAttributeTag(const AttributeTagTable* table, std::int32_t tag, std::int16_t* position);
// Code and size of a stored tag position; 0 when the position names nothing.
std::int32_t TagAtPosition(const AttributeTagTable* table, std::int16_t position, std::int16_t* size);

void InitAttributeStore(AttributeStore* store);
void FreeAttributeStore(AttributeStore* store);
std::int16_t GrowAttributeLinks(AttributeStore* store, std::int32_t n);
std::int16_t GrowAttributeValues(AttributeStore* store, std::int32_t n);
std::int16_t GrowAttributeData(AttributeStore* store, std::int32_t n);
std::int16_t AppendAttributeLink(std::int32_t* head, AttributeStore* store);

std::int16_t SetAttribute(AttributeRing* ring, std::int32_t tag, AttributeStore* store,
                          const AttributeTagTable* tagTable, const void* data);
std::int16_t GetAttribute(AttributeRing ring, std::int32_t tag, const AttributeStore* store,
                          const AttributeTagTable* tagTable, void* out);
std::int16_t RemoveAttribute(AttributeRing* ring, std::int32_t tag, AttributeStore* store,
                             const AttributeTagTable* tagTable);
std::int16_t ShareAttribute(AttributeRing sourceRing, AttributeRing* targetRing, std::int32_t tag,
                            AttributeStore* store, const AttributeTagTable* tagTable);
std::int16_t AttributeShareState(AttributeRing ring, std::int32_t tag, const AttributeStore* store,
                                 const AttributeTagTable* tagTable);
std::int16_t HoldersShareAttribute(AttributeRing ringA, AttributeRing ringB, std::int32_t tag,
                                   const AttributeStore* store, const AttributeTagTable* tagTable);
std::int16_t CopyAttributes(AttributeRing sourceRing, const AttributeStore* sourceStore,
                            const AttributeTagTable* sourceTable, AttributeRing* targetRing,
                            AttributeStore* targetStore, const AttributeTagTable* targetTable, std::int32_t tag);
std::int16_t CompareAttributes(AttributeRing ringA, const AttributeStore* storeA, const AttributeTagTable* tableA,
                               AttributeRing ringB, const AttributeStore* storeB, const AttributeTagTable* tableB,
                               std::int32_t tag);

struct ObjectRecord;
std::int32_t ClearDuplicateFaceRings(ObjectRecord* object);
