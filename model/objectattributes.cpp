/*
 * Translates between plain C++ values and the tagged attributes kept in an attribute store, where
 * a ring handle selects the attributes of one holder. An object, its faces, outlines and segments
 * hold rings into the object's single store, while group nodes use a store of their window.
 * Setters take the address of a ring because storing or removing can change the handle, and a ring
 * below 1 means that the holder has no attributes. Scalar setters remove the attribute when the
 * value is 0, which matches getters that answer 0 for a missing one. Mappings and decals pass
 * through a fixed byte layout, and the words of older files must be taken out of the ring fields
 * before attributes are stored there.
 */
#include "model/objectattributes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/attributerecords.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/windows.h"

namespace {

// Stored size of a name including its terminator, so 31 characters are usable.
constexpr int kNameBytes = 32;

// Reads into a local buffer first, so out gets either a terminated name or an empty text. A stored
// but empty name is reported as kNoName, just like a missing one.
std::int16_t readName(AttributeRing ring, const AttributeStore* store, const AttributeTagTable* table,
                      std::int32_t tag, char* out) {
  char value[kNameBytes];
  if (ring < 1 || GetAttribute(ring, tag, store, table, value) != 0) {
    out[0] = 0;
    return kNoName;
  }
  std::memcpy(out, value, kNameBytes);
  out[kNameBytes - 1] = 0;  // a name from a file may lack its terminator
  return out[0] ? 0 : kNoName;
}

// Treats a missing attribute as already removed, so clearing a value twice still answers 0. Other
// errors are passed on.
std::int16_t removeTag(AttributeRing* ring, std::int32_t tag, AttributeStore* store) {
  if (*ring < 1) return 0;
  const std::int16_t err = RemoveAttribute(ring, tag, store, nullptr);
  return err == attrTagNotSet || err == attrUnknownTag ? 0 : err;
}

// Unlike removeTag, this reports an unknown tag when removing, because the tag table given here
// may be a window's own; only an unset tag counts as success.
std::int16_t writeName(AttributeRing* ring, AttributeStore* store, const AttributeTagTable* table, std::int32_t tag,
                       const char* name) {
  if (!name || !name[0]) {
    if (*ring < 1) return 0;
    const std::int16_t err = RemoveAttribute(ring, tag, store, table);
    return err == attrTagNotSet ? 0 : err;
  }
  // Zero-filled so that the byte after a cut name is its terminator and no stray bytes are stored:
  // a name of 40 characters keeps its first 31, followed by 0.
  char value[kNameBytes] = {};
  std::strncpy(value, name, kNameBytes - 1);
  return SetAttribute(ring, tag, store, table, value);
}

// An empty source ring is a success that leaves the target ring as it is; copying does not clear
// what the target already holds.
std::int16_t copyRings(const ObjectRecord* from, const AttributeTagTable* fromTable, ObjectRecord* to,
                       const AttributeTagTable* toTable, AttributeRing fromRing, AttributeRing* toRing) {
  if (fromRing < 1) return 0;
  return CopyAttributes(fromRing, &from->attributes, fromTable, toRing, &to->attributes, toTable, kTagAll);
}

// The last fields are indexes, not counts, so -1 stands for an empty array.
bool storeEmpty(const AttributeStore& s) { return s.lastValue < 0; }

// Answers null for a face outside 0..lastFace, which setValue turns into attrUnknownTag, so the
// face setters need no range check of their own.
AttributeRing* faceRing(ObjectRecord* object, std::int32_t face) {
  if (!object || face < 0 || face > object->lastFace || !object->faces) return nullptr;
  return &object->faces[face].ring;
}

// Reads a face's value of up to 4 bytes, then the object's with fallback; zero-extended.
std::int32_t faceValue(const ObjectRecord* object, std::int32_t face, std::int32_t tag, std::int16_t fallback,
                       int bytes) {
  if (!object) return 0;
  std::int16_t position;
  // The tag's built-in size must equal the width asked for, since GetAttribute writes into a
  // buffer of only 4 bytes and the copy below takes exactly that width.
  if (LookupBuiltInTag(tag, &position) != bytes) return 0;
  std::uint8_t value[4] = {};
  std::int32_t out = 0;
  if (face >= 0 && face <= object->lastFace && object->faces && object->faces[face].ring > 0 &&
      GetAttribute(object->faces[face].ring, tag, &object->attributes, nullptr, value) == 0) {
    std::memcpy(&out, value, static_cast<std::size_t>(bytes));
    // Restores the sign of a short: the bytes FF FF give 65535 in out before the cast and -1 after
    // it.
    if (bytes == 2) out = static_cast<std::int16_t>(out);
    // A stored 0 counts as no value of the face's own, so the search goes on to the object.
    if (out != 0) return out;
  }
  if (!fallback || object->ring < 1) return 0;
  std::memset(value, 0, sizeof value);
  if (GetAttribute(object->ring, tag, &object->attributes, nullptr, value) != 0) return 0;
  out = 0;
  std::memcpy(&out, value, static_cast<std::size_t>(bytes));
  if (bytes == 2) out = static_cast<std::int16_t>(out);
  return out;
}

// ring must belong to this object, because its store is the one changed. With remove set, value is
// not read and may be null.
std::int16_t setValue(ObjectRecord* object, AttributeRing* ring, std::int32_t tag, const void* value, bool remove) {
  if (!object || !ring) return attrUnknownTag;
  if (remove) return removeTag(ring, tag, &object->attributes);
  return SetAttribute(ring, tag, &object->attributes, nullptr, value);
}

// Copies bytes because the packed offsets, such as 42, are not multiples of 4. Narrowing to float
// means that a double does not come back with its full precision.
void putF32(std::uint8_t* p, double v) {
  const auto f = static_cast<float>(v);
  std::memcpy(p, &f, 4);
}
double getF32(const std::uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

// The 82 bytes a mapping and a decal share.
struct MappingFields {
  // Pointers into a caller's TextureMapping or DecalRecord, which let one pair of routines serve
  // both types. They are valid only as long as that record lives.
  std::int32_t* flags;
  char* name;
  double* solid;
  std::int16_t* kind;
  double* origin;
  double* rotation;
  double* sizes[2];
  double* tiles[2];
};

// Fixes the stored layout: flags at 0, name at 4, solid size at 36, kind at 40, origin at 42,
// rotation at 54, sizes at 66 and tiles at 74, ending at byte 82. Only these 82 bytes are cleared
// and written, so a decal's further fields are left to the caller.
void packFields(const MappingFields& f, std::uint8_t* p) {
  std::memset(p, 0, kPackedMappingSize);
  std::memcpy(p, f.flags, 4);
  std::memcpy(p + 4, f.name, kMappingNameSize);
  // Ends an overlong name inside its own field, so a reader cannot run on into the solid size.
  p[4 + kMappingNameSize - 1] = 0;
  putF32(p + 36, *f.solid);
  std::memcpy(p + 40, f.kind, 2);
  for (int i = 0; i < 3; ++i) putF32(p + 42 + 4 * i, f.origin[i]);
  for (int i = 0; i < 3; ++i) putF32(p + 54 + 4 * i, f.rotation[i]);
  putF32(p + 66, *f.sizes[0]);
  putF32(p + 70, *f.sizes[1]);
  putF32(p + 74, *f.tiles[0]);
  putF32(p + 78, *f.tiles[1]);
}

// Mirrors packFields offset by offset; a change to one needs the same change in the other, and
// stored values would then no longer read correctly.
void unpackFields(const std::uint8_t* p, const MappingFields& f) {
  std::memcpy(f.flags, p, 4);
  std::memcpy(f.name, p + 4, kMappingNameSize);
  f.name[kMappingNameSize - 1] = 0;
  *f.solid = getF32(p + 36);
  std::memcpy(f.kind, p + 40, 2);
  for (int i = 0; i < 3; ++i) f.origin[i] = getF32(p + 42 + 4 * i);
  for (int i = 0; i < 3; ++i) f.rotation[i] = getF32(p + 54 + 4 * i);
  *f.sizes[0] = getF32(p + 66);
  *f.sizes[1] = getF32(p + 70);
  *f.tiles[0] = getF32(p + 74);
  *f.tiles[1] = getF32(p + 78);
}

// Needs a non-const record because unpacking writes through the pointers; the packing callers
// therefore pass a local copy.
MappingFields fieldsOf(TextureMapping& m) {
  return {&m.flags, m.name, &m.solidSize, &m.kind, m.origin, m.rotation, {&m.uSize, &m.vSize}, {&m.uTiles, &m.vTiles}};
}
MappingFields fieldsOf(DecalRecord& d) {
  return {&d.flags, d.name, &d.solidSize, &d.kind, d.origin, d.rotation, {&d.uSize, &d.vSize}, {&d.uTiles, &d.vTiles}};
}

}  // namespace

// ring may be that of any holder in the object, such as a face. The object itself must not be
// null.
std::int16_t GetObjectName(const ObjectRecord* object, AttributeRing ring, std::int32_t tag, char* out) {
  return readName(ring, &object->attributes, nullptr, tag, out);
}

std::int16_t SetObjectName(ObjectRecord* object, AttributeRing* ring, std::int32_t tag, const char* name) {
  return writeName(ring, &object->attributes, nullptr, tag, name);
}

// window and node index their arrays unchecked, so both must be valid. The window's own tag table
// is passed along, where object names pass none.
std::int16_t GetGroupName(std::int16_t window, std::int32_t node, std::int32_t tag, char* out) {
  const WindowRecord& w = gWindowRecords[window];
  return readName(w.project.groupNodes[node].ring, w.groupAttributes, w.attributeTable, tag, out);
}

std::int16_t SetGroupName(std::int16_t window, std::int32_t node, std::int32_t tag, const char* name) {
  WindowRecord& w = gWindowRecords[window];
  AttributeRing ring = w.project.groupNodes[node].ring;
  std::int16_t err = writeName(&ring, w.groupAttributes, w.attributeTable, tag, name);
  // The handle is stored back even after an error, so the node keeps whatever ring writeName left
  // in the local copy.
  gWindowRecords[window].project.groupNodes[node].ring = ring;
  return err;
}

// Copies the three arrays entry for entry, so an index means the same in both stores and the ring
// handles can be taken over unchanged.
std::int16_t CloneObjectAttributes(const ObjectRecord* from, ObjectRecord* to) {
  if (storeEmpty(from->attributes)) return 0;
  // Overwriting a filled store would leave the target's existing handles pointing at foreign
  // entries, so this is refused with -1.
  if (!storeEmpty(to->attributes) || to->ring >= 1) return -1;
  // The store is cloned as it stands and every holder takes its ring handle over.
  const AttributeStore& s = from->attributes;
  AttributeStore& t = to->attributes;
  // The room needed is the last index plus one, so a lastLink of 9 asks for 10 links. All three
  // arrays are grown before anything is copied, and a failure returns with the target's rings
  // untouched.
  if (GrowAttributeLinks(&t, s.lastLink + 1) || GrowAttributeValues(&t, s.lastValue + 1) ||
      GrowAttributeData(&t, s.lastData + 1))
    return attrNoMemory;
  // A store read from a file may carry counts without arrays.
  t.lastLink = s.links ? s.lastLink : -1;
  t.lastValue = s.values ? s.lastValue : -1;
  t.lastData = s.data ? s.lastData : -1;
  if (t.lastLink >= 0) std::memcpy(t.links, s.links, sizeof(AttributeLink) * static_cast<std::size_t>(t.lastLink + 1));
  if (t.lastValue >= 0)
    std::memcpy(t.values, s.values, sizeof(AttributeValue) * static_cast<std::size_t>(t.lastValue + 1));
  if (t.lastData >= 0) std::memcpy(t.data, s.data, static_cast<std::size_t>(t.lastData + 1));
  to->ring = from->ring;
  // Only parts present in both objects take a handle: with lastFace 5 in the source and 3 in the
  // target, faces 0 to 3 are set.
  const std::int32_t faces = std::min(from->lastFace, to->lastFace);
  const std::int32_t outlines = std::min(from->lastOutline, to->lastOutline);
  const std::int32_t segments = std::min(from->lastSegment, to->lastSegment);
  for (std::int32_t i = 0; i <= faces; ++i) to->faces[i].ring = from->faces[i].ring;
  for (std::int32_t i = 0; i <= outlines; ++i) to->outlines[i].ring = from->outlines[i].ring;
  for (std::int32_t i = 0; i <= segments; ++i) to->segments[i].ring = from->segments[i].ring;
  return 0;
}

std::int16_t CopyObjectAttributes(std::int16_t sourceWindow, std::int32_t sourceObject, std::int16_t targetWindow,
                                  std::int32_t targetObject, std::int16_t withParts) {
  const WindowRecord& sw = gWindowRecords[sourceWindow];
  const WindowRecord& tw = gWindowRecords[targetWindow];
  const ObjectRecord* from = &sw.project.objects[sourceObject];
  ObjectRecord* to = &tw.project.objects[targetObject];
  if (storeEmpty(from->attributes)) return 0;
  const std::int32_t faces = std::min(from->lastFace, to->lastFace);
  const std::int32_t outlines = std::min(from->lastOutline, to->lastOutline);
  const std::int32_t segments = std::min(from->lastSegment, to->lastSegment);
  // Cloning is possible only within one window, where both objects use the same tag table, and
  // into an empty target. These tests also rule out the -1 that CloneObjectAttributes gives for a
  // filled one.
  if (withParts && sourceWindow == targetWindow && storeEmpty(to->attributes) && to->ring < 1)
    return CloneObjectAttributes(from, to);
  std::int16_t err = copyRings(from, sw.attributeTable, to, tw.attributeTable, from->ring, &to->ring);
  if (!withParts) return err;
  // Each loop stops at the first error; parts copied before it keep their new attributes, as
  // nothing is rolled back.
  for (std::int32_t i = 0; !err && i <= faces; ++i)
    err = copyRings(from, sw.attributeTable, to, tw.attributeTable, from->faces[i].ring, &to->faces[i].ring);
  for (std::int32_t i = 0; !err && i <= outlines; ++i)
    err = copyRings(from, sw.attributeTable, to, tw.attributeTable, from->outlines[i].ring, &to->outlines[i].ring);
  for (std::int32_t i = 0; !err && i <= segments; ++i)
    err = copyRings(from, sw.attributeTable, to, tw.attributeTable, from->segments[i].ring, &to->segments[i].ring);
  return err;
}

// The destination's parts must exist already: a source with lastFace 5 and a firstFace of 12 fills
// the rings of faces 12 to 17. The object's own ring is not copied.
std::int16_t CopyPartAttributes(std::int16_t window, const ObjectRecord* source, ObjectRecord* destination,
                                std::int32_t firstFace, std::int32_t firstOutline, std::int32_t firstSegment) {
  if (storeEmpty(source->attributes)) return 0;
  const AttributeTagTable* table = gWindowRecords[window].attributeTable;
  std::int16_t err = 0;
  for (std::int32_t i = 0; !err && i <= source->lastFace; ++i)
    err = copyRings(source, table, destination, table, source->faces[i].ring, &destination->faces[firstFace + i].ring);
  for (std::int32_t i = 0; !err && i <= source->lastOutline; ++i)
    err = copyRings(source, table, destination, table, source->outlines[i].ring,
                    &destination->outlines[firstOutline + i].ring);
  for (std::int32_t i = 0; !err && i <= source->lastSegment; ++i)
    err = copyRings(source, table, destination, table, source->segments[i].ring,
                    &destination->segments[firstSegment + i].ring);
  return err;
}

// Works out both bytes and lets the mask choose which are stored. With an old word of 0x0302,
// level 1 and mask 0x00FF, fresh is 0x0101, the word becomes 0x0301 and the answer is 0x0300.
std::int16_t MarkObjectChanged(std::int16_t* changeWord, std::int16_t level, std::int16_t mask) {
  if (!changeWord) return 0;
  const auto old = static_cast<std::uint16_t>(*changeWord);
  // Only the low byte of the level counts, so a level of 256 acts as 0 and clears.
  const auto lvl = static_cast<unsigned>(level) & 0xFF;
  auto pick = [&](unsigned current) -> unsigned {
    // A current 0 means that nothing is recorded yet, so it must not win as the lowest level.
    if (lvl == 0) return 0;
    return current == 0 || lvl < current ? lvl : current;
  };
  const unsigned fresh = pick(old & 0xFF) | (pick(old >> 8) << 8);
  const auto m = static_cast<std::uint16_t>(mask);
  *changeWord = static_cast<std::int16_t>((m & fresh) | (old & ~m));
  return static_cast<std::int16_t>(old & ~m);
}

std::uint8_t GetObjectAttributeByte(const ObjectRecord* object, std::int32_t tag) {
  std::uint8_t value = 0;
  std::int16_t position;
  // The size test keeps GetAttribute from writing a longer value over the single byte provided.
  if (!object || object->ring < 1 || LookupBuiltInTag(tag, &position) != 1) return 0;
  if (GetAttribute(object->ring, tag, &object->attributes, nullptr, &value) != 0) return 0;
  return value;
}

std::int16_t SetObjectAttributeByte(ObjectRecord* object, std::uint8_t value, std::int32_t tag) {
  // The ring's address is formed only for a real object; a null one reaches setValue as a null
  // ring and gives attrUnknownTag.
  return setValue(object, object ? &object->ring : nullptr, tag, &value, value == 0);
}

std::int16_t GetObjectAttributeShort(const ObjectRecord* object, std::int32_t tag) {
  std::int16_t value = 0;
  std::int16_t position;
  // Only tags with a 2-byte built-in value fit the variable; others read as 0.
  if (!object || object->ring < 1 || LookupBuiltInTag(tag, &position) != 2) return 0;
  if (GetAttribute(object->ring, tag, &object->attributes, nullptr, &value) != 0) return 0;
  return value;
}

std::int16_t SetObjectAttributeShort(ObjectRecord* object, std::int16_t value, std::int32_t tag) {
  return setValue(object, object ? &object->ring : nullptr, tag, &value, value == 0);
}

std::uint8_t GetFaceAttributeByte(const ObjectRecord* object, std::int32_t face, std::int32_t tag,
                                  std::int16_t fallback) {
  // The width passed here decides which tags are accepted: a tag of another size answers 0, even
  // with fallback.
  return static_cast<std::uint8_t>(faceValue(object, face, tag, fallback, 1));
}

std::int16_t GetFaceAttributeShort(const ObjectRecord* object, std::int32_t face, std::int32_t tag,
                                   std::int16_t fallback) {
  return static_cast<std::int16_t>(faceValue(object, face, tag, fallback, 2));
}

std::int32_t GetFaceAttributeLong(const ObjectRecord* object, std::int32_t face, std::int32_t tag,
                                  std::int16_t fallback) {
  return faceValue(object, face, tag, fallback, 4);
}

std::int16_t SetFaceAttributeByte(ObjectRecord* object, std::int32_t face, std::uint8_t value, std::int32_t tag) {
  // Storing 0 removes the face's value, so a later read with fallback shows the object's value
  // instead of 0.
  return setValue(object, faceRing(object, face), tag, &value, value == 0);
}

std::int16_t SetFaceAttributeShort(ObjectRecord* object, std::int32_t face, std::int16_t value, std::int32_t tag) {
  return setValue(object, faceRing(object, face), tag, &value, value == 0);
}

std::int16_t SetFaceAttributeLong(ObjectRecord* object, std::int32_t face, std::int32_t value, std::int32_t tag) {
  return setValue(object, faceRing(object, face), tag, &value, value == 0);
}

std::int16_t SetObjectFlags(ObjectRecord* object, std::int16_t on, std::int16_t mask) {
  // Reads, changes and rewrites the whole word, so bits outside the mask survive: clearing 0x8 in
  // 0x9 leaves 0x1.
  std::int16_t flags = GetObjectAttributeShort(object, kTagObjectFlags);
  flags = static_cast<std::int16_t>(on ? (flags | mask) : (flags & ~mask));
  return SetObjectAttributeShort(object, flags, kTagObjectFlags);
}

// Leaves record untouched when nothing is stored. A null record only asks whether the holder has
// the attribute.
std::int16_t GetObjectSmoothing(const ObjectRecord* object, AttributeRing ring, SmoothingOptions* record) {
  std::uint8_t bytes[12] = {};
  if (!object || ring < 1 || GetAttribute(ring, kTagSmoothing, &object->attributes, nullptr, bytes) != 0)
    return attrTagNotSet;
  if (record) {
    // Fields are copied one by one to fixed offsets 0, 4, 6 and 8, so the stored 12 bytes do not
    // depend on the struct's layout in memory. SetObjectSmoothing uses the same offsets.
    std::memcpy(&record->flags, bytes, 4);
    std::memcpy(&record->minimumSides, bytes + 4, 2);
    std::memcpy(&record->maximumSides, bytes + 6, 2);
    std::memcpy(&record->creaseAngle, bytes + 8, 4);
  }
  return 0;
}

std::int16_t SetObjectSmoothing(ObjectRecord* object, AttributeRing* ring, const SmoothingOptions* record) {
  std::uint8_t bytes[12] = {};
  if (record) {
    std::memcpy(bytes, &record->flags, 4);
    std::memcpy(bytes + 4, &record->minimumSides, 2);
    std::memcpy(bytes + 6, &record->maximumSides, 2);
    std::memcpy(bytes + 8, &record->creaseAngle, 4);
  }
  return setValue(object, ring, kTagSmoothing, bytes, record == nullptr);
}

void PackTextureMapping(const TextureMapping& mapping, std::uint8_t* packed) {
  TextureMapping m = mapping;
  packFields(fieldsOf(m), packed);
}

void UnpackTextureMapping(const std::uint8_t* packed, TextureMapping* mapping) {
  TextureMapping m{};
  unpackFields(packed, fieldsOf(m));
  if (m.solidSize == 0) m.solidSize = m.uSize;
  // Setting the flag makes this a one-time conversion: once such a mapping is packed again, a
  // later origin other than 0 is kept on reading.
  if (m.kind == kMappingParametric && !(m.flags & (kMappingParametricKeep | kMappingParametricOrigin))) {
    m.origin[0] = m.origin[1] = 0;
    m.flags |= kMappingParametricOrigin;
  }
  *mapping = m;
}

// With a null mapping this only tests for presence; on failure the caller's mapping is left
// unchanged.
std::int16_t GetTextureMapping(const ObjectRecord* object, AttributeRing ring, TextureMapping* mapping) {
  std::uint8_t packed[kPackedMappingSize];
  if (!object || ring < 1 || GetAttribute(ring, kTagTextureMapping, &object->attributes, nullptr, packed) != 0)
    return attrTagNotSet;
  if (mapping) UnpackTextureMapping(packed, mapping);
  return 0;
}

std::int16_t SetTextureMapping(ObjectRecord* object, AttributeRing* ring, const TextureMapping* mapping,
                               AttributeRing other) {
  if (!object || !ring) return attrUnknownTag;
  if (mapping) {
    std::uint8_t packed[kPackedMappingSize];
    PackTextureMapping(*mapping, packed);
    return SetAttribute(ring, kTagTextureMapping, &object->attributes, nullptr, packed);
  }
  // other must be a ring of the same object. A holder that already shares its mapping with other
  // is left alone, and one without any ring goes straight to sharing.
  if (other > 0) {
    // A holder joining a group drops its own value first.
    if (*ring > 0 && !HoldersShareAttribute(other, *ring, kTagTextureMapping, &object->attributes, nullptr))
      removeTag(ring, kTagTextureMapping, &object->attributes);
    else if (*ring > 0)
      return 0;
    return ShareAttribute(other, ring, kTagTextureMapping, &object->attributes, nullptr);
  }
  return removeTag(ring, kTagTextureMapping, &object->attributes);
}

std::int16_t GetTextureMappingShareState(const ObjectRecord* object, AttributeRing ring) {
  if (!object || ring < 1) return 0;
  return AttributeShareState(ring, kTagTextureMapping, &object->attributes, nullptr);
}

std::int16_t SharesTextureMapping(const ObjectRecord* object, AttributeRing a, AttributeRing b) {
  if (!object || a < 1 || b < 1) return 0;
  // Only an answer of exactly 1 counts as sharing, so any other result reads as 0.
  return HoldersShareAttribute(a, b, kTagTextureMapping, &object->attributes, nullptr) == 1 ? 1 : 0;
}

std::int16_t GetObjectDecals(const ObjectRecord* object, AttributeRing ring, DecalList* decals) {
  if (!object || ring < 1) return attrTagNotSet;
  std::uint8_t packed[kPackedDecalsSize];
  if (GetAttribute(ring, kTagDecals, &object->attributes, nullptr, packed) != 0) return attrTagNotSet;
  if (!decals) return 0;
  std::int16_t count;
  std::memcpy(&count, packed, 2);
  if (count < 0 || count > kMaxDecals) count = 0;  // foreign data: nothing trusted
  decals->count = count;
  // Every slot is filled, also those past count, so no decal from an earlier use of the caller's
  // list remains.
  for (int i = 0; i < kMaxDecals; ++i) {
    DecalRecord& d = decals->decals[i];
    d = DecalRecord{};
    // Decals follow the 2-byte count without gaps: the third (i = 2) starts at 2 + 184 = 186, and
    // its horizontalRepeat is at 268.
    const std::uint8_t* p = packed + 2 + kPackedDecalSize * i;
    unpackFields(p, fieldsOf(d));
    std::memcpy(&d.horizontalRepeat, p + 82, 4);
    std::memcpy(&d.verticalRepeat, p + 86, 4);
    std::memcpy(&d.style, p + 90, 2);
  }
  return 0;
}

std::int16_t SetObjectDecals(ObjectRecord* object, AttributeRing* ring, const DecalList* decals) {
  if (!decals) return setValue(object, ring, kTagDecals, nullptr, true);
  std::uint8_t packed[kPackedDecalsSize] = {};
  // The count is limited to the slots there are, so -1 is stored as 0. An empty list is still
  // stored as a value; only a null list removes the attribute.
  const std::int16_t count = std::clamp<std::int16_t>(decals->count, 0, kMaxDecals);
  std::memcpy(packed, &count, 2);
  for (int i = 0; i < count; ++i) {
    DecalRecord d = decals->decals[i];
    std::uint8_t* p = packed + 2 + kPackedDecalSize * i;
    packFields(fieldsOf(d), p);
    // packFields covers bytes 0 to 81 of the slot, and the fields that only a decal has take the
    // remaining ten.
    std::memcpy(p + 82, &d.horizontalRepeat, 4);
    std::memcpy(p + 86, &d.verticalRepeat, 4);
    std::memcpy(p + 90, &d.style, 2);
  }
  return setValue(object, ring, kTagDecals, packed, false);
}

// The object's own word must be converted before those of its faces, because a face's flag bits
// are stored through object->ring, which would otherwise still hold an old word. The word 0xA005
// on the object gives ghosted, smoothing and colour 5.
std::int16_t ConvertAttributeWord(ObjectRecord* object, std::int32_t face) {
  AttributeRing* field = face < 0 ? &object->ring : &object->faces[face].ring;
  // The word is saved and the field zeroed before any setter runs, since the setters would take
  // the old bits for a ring handle. After an error the rest of the word is therefore lost.
  const auto word = static_cast<std::uint16_t>(*field);
  *field = 0;
  std::int16_t err = 0;
  // Ghosted and transparent are flags of the whole object, so one marked face sets them for all of
  // it.
  if (LegacyGhosted(word)) err = SetObjectFlags(object, 1, kObjectGhosted);
  if (!err && LegacyTransparent(word)) err = SetObjectFlags(object, 1, kObjectTransparent);
  if (!err && LegacySmooth(word)) {
    if (face < 0) {
      // The angle of 140 degrees is stored in radians, about 2.443.
      const SmoothingOptions smoothing{6, 4, 0, static_cast<float>(140.0 * M_PI / 180.0)};
      err = SetObjectSmoothing(object, &object->ring, &smoothing);
    } else {
      err = SetFaceAttributeByte(object, face, 1, kTagFaceSmoothing);
    }
  }
  const std::int16_t colour = LegacyColour(word);
  if (!err && face < 0) err = SetObjectAttributeShort(object, colour, kTagColor);
  // A face with colour 0 gets no value of its own, so reads with fallback go on to the object's
  // colour.
  if (!err && face >= 0 && colour != 0) err = SetFaceAttributeShort(object, face, colour, kTagColor);
  return err;
}

// Produces the word that ConvertAttributeWord reads, so it has to run first. For -1005 the
// magnitude loses 1000 and leaves colour 5, the sign sets 0x8000 and the thousand sets 0x4000,
// giving 0xC005.
void ConvertSignedColorNumber(AttributeRing* field) {
  // In 32 bits, so that no magnitude flips a flag bit: the colour keeps its low 12 bits.
  const std::int32_t v = *field;
  // Widened before negating, because the lowest 32-bit value has no positive counterpart in 32
  // bits.
  std::int64_t m = v < 0 ? -static_cast<std::int64_t>(v) : v;
  const bool thousand = m >= 1000;
  if (thousand) m -= 1000;
  std::uint16_t word = SetLegacyColour(0, static_cast<std::int16_t>(m & 0x0FFF));
  word = SetLegacyBit(word, 0x8000, v < 0);
  word = SetLegacyBit(word, 0x4000, thousand);
  *field = static_cast<AttributeRing>(static_cast<std::int16_t>(word));
}
