/*
 * Accepts or rejects a texture mapping by its kind, flags, name and numbers; the packed form is
 * first unpacked into a local record and then goes through the same checks.
 */
#include "model/mappingvalidity.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "model/objectattributes.h"

namespace {

bool MappingNumberSound(double v) { return !std::isnan(v) && v > -1e64 && v < 1e64; }

}  // namespace

std::int16_t IsValidTextureMapping(const TextureMapping* m) {
  if (!m || m->kind < 0 || m->kind > kMappingParametric) return 0;
  // 0x10000 is a defined flag: every value up to the highest defined bit is kept.
  if (static_cast<std::uint32_t>(m->flags) > static_cast<std::uint32_t>(kMappingFlagLimit)) return 0;
  // The name must hold at least one character and end inside its field: no zero byte within
  // kMappingNameSize, or one at the very start, is rejected.
  const void* end = std::memchr(m->name, 0, kMappingNameSize);
  if (!end || end == m->name) return 0;
  for (int i = 0; i < 3; ++i)
    if (!MappingNumberSound(m->origin[i]) || !MappingNumberSound(m->rotation[i])) return 0;
  for (double v : {m->uSize, m->vSize, m->uTiles, m->vTiles})
    if (!MappingNumberSound(v)) return 0;
  return 1;
}

std::int16_t ValidateTextureMapping(const void* packed) {
  if (!packed) return 0;
  TextureMapping m;
  UnpackTextureMapping(static_cast<const std::uint8_t*>(packed), &m);
  return IsValidTextureMapping(&m);
}
