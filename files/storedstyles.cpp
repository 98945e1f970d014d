/*
 * Turns surface styles stored by different file versions into the current layout and brings their
 * shader layers up to date. ConvertStoredStyleBody works on raw bytes: the version picks a layout,
 * the length is checked against it, and the pieces go to their current places. UpgradeSurfaceStyle
 * then needs an item already in that layout, and changes old parameters layer by layer according
 * to each layer's own version. A flag shared by the upgrade functions limits the
 * unsupported-shader error to one for each style or single layer.
 */
#include "files/storedstyles.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/errors.h"
#include "base/filerefs.h"
#include "files/imagereference.h"
#include "model/shaderlayer.h"
#include "model/shadertable.h"

namespace {

using Byte = std::uint8_t;

constexpr std::int16_t kRenderErrors = 8099;
constexpr std::int16_t kUnsupportedShader = 3;
constexpr int kOldImageHeader = 94;

// These helpers copy bytes because the old words start at offset 94 of the parameters, which is
// not a multiple of four.
void PutF(Byte* p, float v) { std::memcpy(p, &v, 4); }
std::int32_t GetW(const Byte* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void PutW(Byte* p, std::int32_t v) { std::memcpy(p, &v, 4); }

// The component and kind pairs whose parameters begin with an image reference. Both the header
// conversion and ClearLoadedImageSlots rely on this list.
bool IsImageShader(std::int16_t component, std::int16_t kind) {
  return (component == 0 && kind == 1) || (component == 2 && kind == 2) || (component == 3 && kind == 1) ||
         (component == 5 && kind == 3);
}

// The old 94-byte image header into an ImageMapReference, the old words after it.
void ConvertOldImageHeader(ShaderLayer* layer) {
  // Works from a copy, because the new reference is written over the same block.
  Byte old[kShaderParameterBlockSize];
  std::memcpy(old, layer->parameters, sizeof old);
  // One byte longer than the stored 32 and zero-filled, so a name that uses all 32 bytes still
  // ends in a null.
  char name[33] = {}, path[33] = {};
  std::memcpy(name, old, 32);
  std::memcpy(path, old + 32, 32);
  ImageMapReference r{};
  InitFileRef(&r.file);
  std::memcpy(&r.file.folder, old + 70, 4);
  if (path[0]) SetFileRefFolder(&r.file, path);
  if (name[0]) SetFileRefName(&r.file, name);
  std::memcpy(&r.type, old + 66, 4);
  std::memcpy(&r.date, old + 74, 4);
  std::memcpy(&r.width, old + 78, 2);
  std::memcpy(&r.height, old + 80, 2);
  std::memcpy(r.crop, old + 82, 8);
  r.folder = 0;
  std::memset(layer->parameters, 0, sizeof layer->parameters);
  WriteImageMapReference(r, layer->parameters);
  // Component 5 has four option words (16 bytes), the others seven (28 bytes); they move from
  // offset 94 to just after the new reference.
  const int words = layer->component == 5 ? 4 : 7;
  std::memcpy(layer->parameters + kImageMapReferenceSize, old + kOldImageHeader, static_cast<std::size_t>(4 * words));
}

// Options that blocks before version 2 lacked, on the old words after the 94-byte header.
void AddOldImageOptions(ShaderLayer* layer) {
  Byte* w = layer->parameters + kOldImageHeader;
  auto word = [&](int i) { return w + 4 * i; };
  switch (layer->component) {
    case 0:
      // A nonzero old word gives 7, a zero one 6.
      PutW(word(0), (GetW(word(0)) ? 1 : 0) | 2 | 4);
      PutW(word(1), 1), PutW(word(2), 1);
      for (int i = 3; i <= 6; ++i) PutF(word(i), 1.0f);
      break;
    case 2:
      // Both old words are read before either is overwritten: word 1 becomes bit 0 and word 0
      // becomes 0x20, so with both set the result is 0x27.
      PutW(word(0), (GetW(word(1)) ? 1 : 0) | (GetW(word(0)) ? 0x20 : 0) | 2 | 4);
      PutW(word(1), 1), PutW(word(2), 1);
      for (int i = 3; i <= 6; ++i) PutF(word(i), 1.0f);
      break;
    case 3:
      // Here the options sit in words 4 to 6; words 0, 1 and 3 keep their old values.
      PutW(word(4), 6);
      PutW(word(5), 1), PutW(word(6), 1);
      PutF(word(2), 1.0f);
      break;
    case 5:
      PutF(word(2), 1.0f);
      PutW(word(3), 0);
      break;
    default:
      break;
  }
}

bool gUnsupportedLogged = false;

// Brings one layer up to date; slot is the style's layer number (0-3), -1 for a
// render-settings layer.
void UpgradeLayer(ShaderLayer* layer, int slot) {
  // In a style the position decides the component: a layer in slot 2 that says 5 becomes 2, before
  // its kind is checked against the table.
  if (slot >= 0 && layer->component != slot) layer->component = static_cast<std::int16_t>(slot);
  if (layer->component < 0 || layer->component > 7) layer->component = 0;
  // A kind the shader table does not hold becomes its type's default.
  if (gShaderTable && layer->component != 6 &&
      (layer->kind < 0 || layer->kind >= ShaderKindCount(layer->component) ||
       GetShaderEntry(layer->component, layer->kind, nullptr) < 0)) {
    if (!gUnsupportedLogged) ShowError(kRenderErrors, kUnsupportedShader);
    gUnsupportedLogged = true;
    // Only components 0 to 3 have an entry in the default table; the others fall back to kind 0.
    const std::int16_t kind = layer->component < 4 ? kDefaultStyleLayerKinds[layer->component] : 0;
    std::int16_t version = 0;
    GetShaderParameterVersion(layer->component, kind, &version);
    InitShaderLayer(layer, layer->component, kind, version);
    // The layer has just been initialised afresh, so no old parameters remain to upgrade.
    return;
  }
  const std::int16_t c = layer->component, k = layer->kind, v = layer->version;
  Byte* p = layer->parameters;
  if (IsImageShader(c, k) && v <= 2) {
    // The options must be added first, while the words are still at offset 94; the conversion then
    // moves them. Version 2 already has them and needs only the conversion.
    if (v < 2) AddOldImageOptions(layer);
    ConvertOldImageHeader(layer);
  } else if (c == 2 && k == 4 && v < 1) {
    PutF(p + 20, 1.0f);
  } else if (c == 4 && k == 1) {
    // The steps add up: version 0 gets both, version 1 only the second.
    if (v < 1) PutF(p + 16, 1000.0f), PutF(p + 20, 0.0f);
    if (v < 2) PutF(p + 32, 0.5f);
  } else if (c == 4 && k == 2) {
    if (v < 1) PutF(p + 20, 0.0f), PutF(p + 28, 0.0f), PutF(p + 24, 1000.0f);
    if (v < 2) PutF(p + 40, 0.5f);
  }
  // Comes last because the layer now matches the current parameters; the tests above used the
  // version it was read with.
  GetShaderParameterVersion(c, k, &layer->version);
}

}  // namespace

// Returns 0 or kDamagedStyleCode. The length is checked before anything is copied, so a damaged
// body leaves the style all zero.
std::int16_t ConvertStoredStyleBody(const std::uint8_t* body, std::int32_t length, std::int16_t version,
                                    std::uint8_t* style, bool bigEndian) {
  std::memset(style, 0, sizeof(SurfaceStyle));
  auto layerSlot = [&](int i) { return style + kStyleLayersAt + kStoredLayerSlot * i; };
  if (version > 70) {
    if (length != kStyleBlockSize) return kDamagedStyleCode;
    std::memcpy(style, body, kStyleBlockSize);
    return 0;
  }
  if (version == 70) {
    if (length != kStyleBody70Size) return kDamagedStyleCode;
    // The 40-byte head and the preview, 4096 pixels of three bytes, already have their current
    // form.
    std::memcpy(style, body, 40 + 12288);
    const Byte* layers = body + 40 + 12288;
    // Old layers lie packed at kOldLayerSize and are spread to the wider spacing of
    // kStoredLayerSlot; bytes not covered stay zero.
    for (int i = 0; i < 4; ++i) std::memcpy(layerSlot(i), layers + kOldLayerSize * i, kOldLayerSize);
    std::memcpy(style + kStyleBlockSize, layers + 4 * kOldLayerSize, 24);
    return 0;
  }
  if (version >= 54) {
    if (length != kStyleBody54Size) return kDamagedStyleCode;
    std::memcpy(style, body, 40);
    // The preview's first 4096 words: 5-bit components widened by three bits.
    Byte* out = style + 40;
    for (std::int32_t i = 0; i < 4096; ++i) {
      const Byte* p = body + 40 + 2 * i;
      // Big-endian bytes 7C 00 give 0x7C00, whose components 31, 0, 0 become 248, 0, 0.
      const auto c = static_cast<std::uint16_t>(bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
      *out++ = static_cast<Byte>(((c >> 10) & 31) << 3);
      *out++ = static_cast<Byte>(((c >> 5) & 31) << 3);
      *out++ = static_cast<Byte>((c & 31) << 3);
    }
    // The stored preview has 4098 words, so the last two are stepped over.
    const Byte* layers = body + 40 + 2 * 4098;
    for (int i = 0; i < 4; ++i) std::memcpy(layerSlot(i), layers + kOldLayerSize * i, kOldLayerSize);
    return 0;
  }
  const std::int32_t rest = length - kStyleBodyEarlyHead;
  // Each of the four layers needs at least six bytes for component, kind and version, and all have
  // equal length. A body shorter than the head gives a negative rest and fails here too.
  if (rest < 4 * 6 || rest % 4 != 0) return kDamagedStyleCode;
  std::memcpy(style, body, kStyleBodyEarlyHead);
  const std::int32_t part = rest / 4;
  // A part longer than a slot is cut so that it cannot run into the next layer; the source still
  // advances by the full part.
  const std::int32_t copied = std::min<std::int32_t>(part, kStoredLayerSlot);
  for (int i = 0; i < 4; ++i)
    std::memcpy(layerSlot(i), body + kStyleBodyEarlyHead + part * i, static_cast<std::size_t>(copied));
  return 0;
}

void ClearLoadedImageSlots(std::uint8_t* block) {
  for (int i = 0; i < 4; ++i) {
    Byte* layer = block + kStyleLayersAt + kStoredLayerSlot * i;
    std::int16_t component, kind;
    std::memcpy(&component, layer, 2);
    std::memcpy(&kind, layer + 2, 2);
    // Six bytes skip component, kind and version. In other kinds of layer these bytes are ordinary
    // parameters and must stay.
    if (IsImageShader(component, kind)) std::memset(layer + 6 + kLoadedImageAt, 0, 4);
  }
}

void UpgradeShaderLayer(void* layer) {
  gUnsupportedLogged = false;
  // With -1 the layer keeps its own component, unless that is outside 0 to 7.
  UpgradeLayer(static_cast<ShaderLayer*>(layer), -1);
}

void UpgradeSurfaceStyle(void* item, std::int16_t version) {
  auto* style = static_cast<SurfaceStyle*>(item);
  gUnsupportedLogged = false;
  // The order matters: the index is passed on as the slot and becomes the layer's component.
  ShaderLayer* layers[4] = {&style->colour, &style->reflectance, &style->transparency, &style->displacement};
  for (int i = 0; i < 4; ++i) UpgradeLayer(layers[i], i);
  if (version < 56) style->solidTextureSize = style->textureSizeS;
  // The preview of the oldest files is no preview of ours.
  if (version < 54) style->flags &= ~kStylePreviewValid;
}
