#include "materials/attributes.h"

#include <algorithm>
#include <cstring>

#include "model/groups.h"
#include "model/objects.h"
#include "model/windows.h"

namespace {

constexpr int kNameBytes = 32;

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

std::int16_t writeName(AttributeRing* ring, AttributeStore* store, const AttributeTagTable* table, std::int32_t tag,
                       const char* name) {
  if (!name || !name[0]) {
    if (*ring < 1) return 0;
    return RemoveAttribute(ring, tag, store, table);
  }
  char value[kNameBytes] = {};
  std::strncpy(value, name, kNameBytes - 1);
  return SetAttribute(ring, tag, store, table, value);
}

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
  AttributeRing ring = w.project.groupNodes[node].ring;
  std::int16_t err = writeName(&ring, w.groupAttributes, w.attributeTable, tag, name);
  gWindowRecords[window].project.groupNodes[node].ring = ring;
  return err;
}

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

std::int16_t GetObjectAttributeShort(const ObjectRecord* object, std::int32_t tag) {
  std::int16_t value = 0;
  std::int16_t position;
  if (!object || object->ring < 1 || LookupBuiltInTag(tag, &position) != 2) return 0;
  if (GetAttribute(object->ring, tag, &object->attributes, nullptr, &value) != 0) return 0;
  return value;
}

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
  if (!object || LookupBuiltInTag(tag, &position) > static_cast<std::int16_t>(sizeof value)) return 0;
  if (face >= 0 && face <= object->lastFace && object->faces[face].ring > 0 &&
      GetAttribute(object->faces[face].ring, tag, &object->attributes, nullptr, value) == 0)
    return value[0];
  if (fallback && object->ring > 0 && GetAttribute(object->ring, tag, &object->attributes, nullptr, value) == 0)
    return value[0];
  return 0;
}

void MarkObjectChanged(std::int16_t* changeWord, std::int16_t level, std::int16_t mask) {
  auto word = static_cast<std::uint16_t>(*changeWord);
  for (int shift : {0, 8}) {
    if (!((static_cast<std::uint16_t>(mask) >> shift) & 0xFF)) continue;
    std::uint16_t old = (word >> shift) & 0xFF;
    std::uint16_t now = level == 0 ? 0 : (old == 0 || level < old ? static_cast<std::uint16_t>(level & 0xFF) : old);
    word = static_cast<std::uint16_t>((word & ~(0xFF << shift)) | (now << shift));
  }
  *changeWord = static_cast<std::int16_t>(word);
}

void ConsolidateTextureMappings(ObjectRecord*) {}
