/*
 * Reads, writes and copies the attributes attached to objects, faces, outlines, segments and group
 * nodes. Each of these has a ring, a number below 1 when there are no attributes, which is only
 * meaningful together with the store of its object or window. Names and short values go through
 * the same generic get, set and remove calls, and an empty name or a zero short is kept as no
 * attribute at all. Old packed words are also turned into attributes here:
 * ConvertSignedColorNumber produces such a word, and ConvertAttributeWord replaces it with a ring.
 */
#include "materials/attributes.h"

#include <algorithm>
#include <cstring>

#include "model/groups.h"
#include "model/objects.h"
#include "model/windows.h"
#include "shell/leastcalls.h"

namespace {

constexpr int kNameBytes = 32;

// Any failure of the lookup, whatever its code, becomes an empty string and kNoName. On success a
// full 32 bytes are copied, so `out` needs that much room even for a short name.
std::int16_t readName(AttributeRing ring, const AttributeStore* store, const AttributeTagTable* table,
                      std::int32_t tag, char* out) {
  char value[kNameBytes];
  if (GetAttribute(ring, tag, store, table, value) != 0) {
    out[0] = 0;
    return kNoName;
  }
  std::memcpy(out, value, kNameBytes);
  out[kNameBytes - 1] = 0;  // a name from a file may lack its terminator
  return 0;
}

// A null or empty name removes the attribute, and with no ring there is nothing to remove, so that
// counts as success. If the ring exists but lacks the tag, the result of RemoveAttribute is passed
// on as it is.
std::int16_t writeName(AttributeRing* ring, AttributeStore* store, const AttributeTagTable* table, std::int32_t tag,
                       const char* name) {
  if (!name || !name[0]) {
    if (*ring < 1) return 0;
    return RemoveAttribute(ring, tag, store, table);
  }
  // The zero fill together with copying at most 31 characters leaves the last byte zero and no
  // byte undefined. A name of 40 characters keeps its first 31.
  char value[kNameBytes] = {};
  std::strncpy(value, name, kNameBytes - 1);
  return SetAttribute(ring, tag, store, table, value);
}

// A ring number belongs to its own object's store, so it cannot simply be assigned to the target;
// the attributes are copied across and the target's ring is updated through the pointer. An empty
// source ring leaves the target's attributes as they were.
std::int16_t copyRings(const ObjectRecord* from, const AttributeTagTable* fromTable, ObjectRecord* to,
                       const AttributeTagTable* toTable, AttributeRing fromRing, AttributeRing* toRing) {
  if (fromRing < 1) return 0;
  return CopyAttributes(fromRing, &from->attributes, fromTable, toRing, &to->attributes, toTable, kTagAll);
}

}  // namespace

std::int16_t GetObjectName(const ObjectRecord* object, AttributeRing ring, std::int32_t tag, char* out) {
  return readName(ring, &object->attributes, nullptr, tag, out);
}

std::int16_t SetObjectName(ObjectRecord* object, AttributeRing* ring, std::int32_t tag, const char* name) {
  return writeName(ring, &object->attributes, nullptr, tag, name);
}

std::int16_t GetGroupName(std::int16_t window, std::int32_t node, std::int32_t tag, char* out) {
  const WindowRecord& w = gWindowRecords[window];
  return readName(w.project.groupNodes[node].ring, w.groupAttributes, w.attributeTable, tag, out);
}

std::int16_t SetGroupName(std::int16_t window, std::int32_t node, std::int32_t tag, const char* name) {
  WindowRecord& w = gWindowRecords[window];
  // The ring is changed in a local copy and stored back below, also after an error. Without that
  // store, a ring created for a node's first attribute would be lost.
  AttributeRing ring = w.project.groupNodes[node].ring;
  std::int16_t err = writeName(&ring, w.groupAttributes, w.attributeTable, tag, name);
  gWindowRecords[window].project.groupNodes[node].ring = ring;
  return err;
}

// Copies the object's own ring, then faces, outlines and segments by equal index. The `last`
// fields are highest indices, not counts, so the loops include them: with 5 in the source and 3 in
// the target, faces 0 to 3 are copied. The first error ends the work and leaves what was already
// copied in place.
std::int16_t CopyObjectAttributes(std::int16_t sourceWindow, std::int32_t sourceObject, std::int16_t targetWindow,
                                  std::int32_t targetObject, std::int16_t) {
  const WindowRecord& sw = gWindowRecords[sourceWindow];
  const WindowRecord& tw = gWindowRecords[targetWindow];
  const ObjectRecord* from = &sw.project.objects[sourceObject];
  ObjectRecord* to = &tw.project.objects[targetObject];
  std::int16_t err = copyRings(from, sw.attributeTable, to, tw.attributeTable, from->ring, &to->ring);
  std::int32_t faces = std::min(from->lastFace, to->lastFace);
  for (std::int32_t i = 0; !err && i <= faces; ++i)
    err = copyRings(from, sw.attributeTable, to, tw.attributeTable, from->faces[i].ring, &to->faces[i].ring);
  std::int32_t outlines = std::min(from->lastOutline, to->lastOutline);
  for (std::int32_t i = 0; !err && i <= outlines; ++i)
    err = copyRings(from, sw.attributeTable, to, tw.attributeTable, from->outlines[i].ring, &to->outlines[i].ring);
  std::int32_t segments = std::min(from->lastSegment, to->lastSegment);
  for (std::int32_t i = 0; !err && i <= segments; ++i)
    err = copyRings(from, sw.attributeTable, to, tw.attributeTable, from->segments[i].ring, &to->segments[i].ring);
  return err;
}

std::int16_t CopySurfaceStylesOfObject(std::int16_t, std::int32_t, std::int16_t, std::int32_t) { return 0; }

// The lookup must give 2, the byte size of a short, before GetAttribute may write into `value`; a
// larger attribute would overrun it. A result of 0 can mean a stored zero, a missing attribute or
// a wrong tag.
std::int16_t GetObjectAttributeShort(const ObjectRecord* object, std::int32_t tag) {
  std::int16_t value = 0;
  std::int16_t position;
  if (!object || object->ring < 1 || LookupBuiltInTag(tag, &position) != 2) return 0;
  if (GetAttribute(object->ring, tag, &object->attributes, nullptr, &value) != 0) return 0;
  return value;
}

// The face's own value wins, even when it is a stored 0. Only if the face has none, or its index
// is out of range, does a nonzero `fallback` lead to the object's value.
std::int16_t GetFaceAttributeShort(const ObjectRecord* object, std::int32_t face, std::int32_t tag,
                                   std::int16_t fallback) {
  std::int16_t value = 0;
  std::int16_t position;
  if (!object || LookupBuiltInTag(tag, &position) != 2) return 0;
  if (face >= 0 && face <= object->lastFace && object->faces[face].ring > 0 &&
      GetAttribute(object->faces[face].ring, tag, &object->attributes, nullptr, &value) == 0)
    return value;
  return fallback ? GetObjectAttributeShort(object, tag) : 0;
}

std::uint8_t GetFaceAttributeByte(const ObjectRecord* object, std::int32_t face, std::int32_t tag,
                                  std::int16_t fallback) {
  std::uint8_t value[16] = {};
  std::int16_t position;
  // Tags whose value is larger than the 16-byte buffer are turned away before anything is read
  // into it.
  if (!object || LookupBuiltInTag(tag, &position) > static_cast<std::int16_t>(sizeof value)) return 0;
  if (face >= 0 && face <= object->lastFace && object->faces[face].ring > 0 &&
      GetAttribute(object->faces[face].ring, tag, &object->attributes, nullptr, value) == 0)
    return value[0];
  if (fallback && object->ring > 0 && GetAttribute(object->ring, tag, &object->attributes, nullptr, value) == 0)
    return value[0];
  return 0;
}

// The word holds two separate levels, one per byte, and any mask bit within a byte selects that
// whole byte. Level 0 clears it; otherwise the lower nonzero level stays. With word 0x0305, level
// 4 and mask 0xFFFF, the low byte goes from 5 to 4 and the high byte keeps 3, giving 0x0304.
void MarkObjectChanged(std::int16_t* changeWord, std::int16_t level, std::int16_t mask) {
  if (!changeWord) return;
  auto word = static_cast<std::uint16_t>(*changeWord);
  for (int shift : {0, 8}) {
    if (!((static_cast<std::uint16_t>(mask) >> shift) & 0xFF)) continue;
    unsigned current = (word >> shift) & 0xFF;
    unsigned next = level == 0 ? 0 : (current == 0 || static_cast<unsigned>(level) < current ? level & 0xFF : current);
    word = static_cast<std::uint16_t>((word & ~(0xFFu << shift)) | (next << shift));
  }
  *changeWord = static_cast<std::int16_t>(word);
}

std::int32_t gTextureTransforms = 0;

void TransformTextureMappings(std::int16_t, std::int32_t, const Matrix4*, std::int16_t) { ++gTextureTransforms; }

// Zero is expressed by removing the attribute, which matches GetObjectAttributeShort returning 0
// for a missing one. Removing a tag that was not set therefore counts as success.
std::int16_t SetObjectAttributeShort(ObjectRecord* object, std::int16_t value, std::int32_t tag) {
  if (value == 0) {
    if (object->ring < 1) return 0;
    std::int16_t err = RemoveAttribute(&object->ring, tag, &object->attributes, nullptr);
    return err == attrTagNotSet ? 0 : err;
  }
  return SetAttribute(&object->ring, tag, &object->attributes, nullptr, &value);
}

// Zero removes the face's value, so a later GetFaceAttributeShort with `fallback` shows the
// object's value instead of 0. A null object or a face out of range gives attrUnknownTag.
std::int16_t SetFaceAttributeShort(ObjectRecord* object, std::int32_t face, std::int16_t value, std::int32_t tag) {
  if (!object || face < 0 || face > object->lastFace) return attrUnknownTag;
  AttributeRing* ring = &object->faces[face].ring;
  if (value == 0) {
    if (*ring < 1) return 0;
    std::int16_t err = RemoveAttribute(ring, tag, &object->attributes, nullptr);
    return err == attrTagNotSet ? 0 : err;
  }
  return SetAttribute(ring, tag, &object->attributes, nullptr, &value);
}

// Reads, changes and writes back the whole flag word. When the last bit is cleared the word
// becomes 0 and the attribute itself disappears: flags 2 with mask 2 switched off leaves none.
std::int16_t SetObjectFlags(ObjectRecord* object, std::int16_t on, std::int16_t mask) {
  std::int16_t flags = GetObjectAttributeShort(object, kTagObjectFlags);
  flags = static_cast<std::int16_t>(on ? (flags | mask) : (flags & ~mask));
  return SetObjectAttributeShort(object, flags, kTagObjectFlags);
}

// Carries over the attributes of a part placed inside a larger object of the same window: with
// firstFace 10, source face 2 goes to destination face 12. The destination arrays must already
// reach that far, as no bound is checked. The source object's own ring is not copied.
std::int16_t CopyPartAttributes(std::int16_t window, const ObjectRecord* source, ObjectRecord* destination,
                                std::int32_t firstFace, std::int32_t firstOutline, std::int32_t firstSegment) {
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


void ConsolidateTextureMappings(ObjectRecord*) {}

// Bit 0x8000 sets the ghosted flag, 0x4000 object flag 2, 0x2000 smoothing, and the low 12 bits
// are the colour: 0xA005 means ghosted, smoothed, colour 5. A face's two flag bits also go to the
// object through object->ring, so convert the object's word (negative `face`) before those of its
// faces.
std::int16_t ConvertAttributeWord(ObjectRecord* object, std::int32_t face) {
  AttributeRing* field = face < 0 ? &object->ring : &object->faces[face].ring;
  // The word must be taken out and the field cleared before any attribute is set, because the same
  // field then serves as the ring.
  const auto word = static_cast<std::uint16_t>(*field);
  *field = 0;
  std::int16_t err = 0;
  if (word & 0x8000) err = SetObjectFlags(object, 1, kObjectGhosted);
  if (!err && (word & 0x4000)) err = SetObjectFlags(object, 1, 2);
  if (!err && (word & 0x2000)) {
    if (face < 0) {
      // Smoothing on, its kind, and the crease angle of 140 degrees.
      std::uint8_t record[12] = {};
      // The 12 bytes follow the layout GetObjectSmoothing reads back: flags at 0, sides at 4,
      // angle at 8.
      const std::int32_t kind = 6, steps = 4;
      const float angle = 2.4434609f;
      std::memcpy(record, &kind, 4);
      std::memcpy(record + 4, &steps, 4);
      std::memcpy(record + 8, &angle, 4);
      err = SetAttribute(&object->ring, kTagSmoothing, &object->attributes, nullptr, record);
    } else {
      const std::uint8_t on = 1;
      err = SetAttribute(&object->faces[face].ring, kTagFaceSmoothing, &object->attributes, nullptr, &on);
    }
  }
  const auto color = static_cast<std::int16_t>(word & 0x0FFF);
  if (!err && face < 0) err = SetObjectAttributeShort(object, color, kTagColor);
  if (!err && face >= 0 && color != 0)
    err = SetAttribute(&object->faces[face].ring, kTagColor, &object->attributes, nullptr, &color);
  return err;
}

// The sign is taken off first so that the test for 1000 sees the magnitude: -1005 gives 0x8000,
// then 0x4000, then 5, so 0xC005. The smoothing bit 0x2000 is never set here.
void ConvertSignedColorNumber(AttributeRing* field) {
  std::int32_t number = *field;
  std::uint32_t word = 0;
  if (number < 0) {
    word |= 0x8000;
    number = -number;
  }
  if (number >= 1000) {
    word |= 0x4000;
    number -= 1000;
  }
  *field = static_cast<AttributeRing>(word | (static_cast<std::uint32_t>(number) & 0x0FFF));
}

std::int16_t ValidateTextureMapping(const void*) { return 1; }

void ValidateColorAttributes(std::int16_t) { RecordLeastCall("ValidateColorAttributes"); }

// On failure the result is -1 and `record` is left untouched. The caller chooses the ring, but it
// must belong to this object's store.
std::int16_t GetObjectSmoothing(const ObjectRecord* object, AttributeRing ring, SmoothingRecord* record) {
  std::uint8_t bytes[12] = {};
  if (GetAttribute(ring, kTagSmoothing, &object->attributes, nullptr, bytes) != 0) return -1;
  std::memcpy(&record->flags, bytes, 4);
  std::memcpy(&record->sides, bytes + 4, 4);
  std::memcpy(&record->angle, bytes + 8, 4);
  return 0;
}
