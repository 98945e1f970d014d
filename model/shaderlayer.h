// One layer of a surface style or of the render settings (a shader named by
// its type and kind, the layout version of its parameters, and the parameters
// packed in the order of the shader's table entry), and the surface style
// that holds four of them: records of a window's style list, which the file
// formats read and write, so they sit with the model.
#pragma once

#include <cstdint>

#include "model/namedlists.h"

constexpr int kShaderParameterBlockSize = 600;
// The first parameter of an image shader: file reference, folder, type, date,
// size, crop and the loaded image, 538 bytes as stored.
constexpr int kImageMapReferenceSize = 538;

struct ShaderLayer {
  std::int16_t component;  // 0 colour .. 3 displacement; 4 foreground, 5 background, 7 environment
  std::int16_t kind;       // within the component, as the shader table orders them
  std::int16_t version;    // layout of the parameter block
  std::uint8_t parameters[kShaderParameterBlockSize];  // unused bytes zero
};
static_assert(sizeof(ShaderLayer) == 606);

// The parameter-block version of a shader's layers now; 0 for shaders whose
// layout never changed.
void GetShaderParameterVersion(std::int16_t component, std::int16_t kind, std::int16_t* version);

struct ShaderTableEntry;
// The shader table's entry of (component, kind): its index, negative when the kind has none.
std::int16_t GetShaderEntry(std::int16_t component, std::int16_t kind, ShaderTableEntry** entry);
// The three words, then the entry's default parameters; 0, or 1003 when the table has no
// entry, the layer then left as it was.
std::int16_t InitShaderLayer(ShaderLayer* layer, std::int16_t component, std::int16_t kind, std::int16_t version);

// The kinds of a new style's four layers.
constexpr std::int16_t kDefaultStyleLayerKinds[4] = {0, 1, 0, 0};

constexpr int kStylePreviewSize = 64 * 64 * 3;

// Style flags: the low byte is the preview object (0 sphere .. 3 plane).
constexpr std::uint32_t kStyleFreeSlot = 0x100;
constexpr std::uint32_t kStyleSizesLinked = 0x200;
constexpr std::uint32_t kStyleUsedInRender = 0x400;
constexpr std::uint32_t kStylePreviewValid = 0x800;

// An item of a window's style list; the first 14752 bytes are stored as they stand.
struct SurfaceStyle {
  NamedItemHeader header;
  std::uint32_t flags;
  std::uint8_t preview[kStylePreviewSize];  // 64 rows of 64 red, green, blue pixels
  ShaderLayer colour;
  ShaderLayer reflectance;
  ShaderLayer transparency;
  ShaderLayer displacement;
  double textureSizeS;
  double textureSizeT;
  double solidTextureSize;
};
static_assert(sizeof(SurfaceStyle) == 14776);
