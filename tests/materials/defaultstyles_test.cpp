// The sixteen default surface styles: QSRF 128 is made here on demand
// (KELVQ_UPDATE_GOLDEN=1 rewrites resources/defaultstyles.bin from colours 1-16 of
// QCOL 128, each layer with the running kernel's defaults for its shader, with lit-sphere
// previews), and the program's copy is loaded back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "base/blocks.h"
#include "base/byteorder.h"
#include "model/shaderlayer.h"
#include "materials/stylecolors.h"
#include "materials/styles.h"
#include "model/namedlists.h"
#include "render/kernelstart.h"
#include "testpaths.h"
#include "toolbox/memory.h"
#include "toolbox/resources.h"
#include "ui/stylepalettes.h"

namespace {

// Takes c from 1 and reads three big-endian 16-bit channels, six bytes a colour, after skipping
// sixteen entries: colour 1 starts at byte 96 and colour 16 at 186. A missing or too short
// resource gives mid grey instead of an error.
RGBColor DefaultStylesTestColour(int c) {
  Handle data = nullptr;
  std::int32_t size = 0;
  RGBColor rgb{0x8000, 0x8000, 0x8000};
  if (LoadResourceCopy(FourCC("QCOL"), 128, &data, &size) != 0 || !data) return rgb;
  const auto* b = reinterpret_cast<const std::uint8_t*>(*data);
  const int at = 6 * (16 + c - 1);
  if (at + 6 <= size) {
    rgb.red = static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
    rgb.green = static_cast<std::uint16_t>(b[at + 2] << 8 | b[at + 3]);
    rgb.blue = static_cast<std::uint16_t>(b[at + 4] << 8 | b[at + 5]);
  }
  DisposeHandle(data);
  return rgb;
}

// A sphere lit from the upper left on white, 64 x 64.
void DrawDefaultStyleSphere(const RGBColor& rgb, std::uint8_t* preview) {
  // The vector has length 1 (0.25 + 0.25 + 0.5), so its dot product with the normal is the cosine
  // without further scaling.
  const double light[3] = {-0.5, 0.5, 0.7071067811865476};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* p = preview + 3 * (y * 64 + x);
      // Samples pixel centres on a sphere of radius 30, with y turned round because rows run
      // downwards. Pixel 0, 0 gives nx = -1.05, which lies outside and becomes white.
      const double nx = (x + 0.5 - 32) / 30, ny = (32 - y - 0.5) / 30, r2 = nx * nx + ny * ny;
      if (r2 > 1) {
        p[0] = p[1] = p[2] = 255;
        continue;
      }
      const double nz = std::sqrt(1 - r2);
      const double lambert = std::max(0.0, nx * light[0] + ny * light[1] + nz * light[2]);
      // A fifth of the colour remains where no light falls, and the total never exceeds 1, so the
      // byte below cannot overflow.
      const double shade = 0.2 + 0.8 * lambert;
      const std::uint16_t c[3] = {rgb.red, rgb.green, rgb.blue};
      // Dividing by 257 maps 16 bits exactly onto 8: 65535 becomes 255.
      for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::lround(c[k] / 257.0 * shade));
    }
}

// Builds the styles one by one in stored form, packs them as a single block and returns its bytes,
// or nothing when no temporary file can be had. It needs a running kernel, since the layers take
// their defaults from it.
std::vector<std::uint8_t> MakeDefaultStylesBlock() {
  std::vector<std::uint8_t> stored;
  for (int i = 0; i < kDefaultStyleCount; ++i) {
    auto style = std::make_unique<SurfaceStyle>();
    std::memset(style.get(), 0, sizeof(SurfaceStyle));
    // A layer the kernel's table does not give would be stored without its parameters.
    EXPECT_EQ(InitSurfaceStyle(style.get()), 0);
    const RGBColor rgb = DefaultStylesTestColour(i + 1);
    // The colour goes in after the defaults, which would otherwise overwrite it.
    InitStyleFromColor(&rgb, style.get());
    std::int16_t version = 0;
    GetShaderParameterVersion(1, 3, &version);
    EXPECT_EQ(InitShaderLayer(&style->reflectance, 1, 3, version), 0);
    // The items form a chain by index, with -1 at both ends: the first has previous -1 and the
    // last has next -1.
    style->header.previous = static_cast<std::int16_t>(i - 1);
    style->header.next = static_cast<std::int16_t>(i + 1 < kDefaultStyleCount ? i + 1 : -1);
    std::snprintf(style->header.name, sizeof style->header.name, "Default %d", i + 1);
    style->flags |= kStylePreviewValid;
    DrawDefaultStyleSphere(rgb, style->preview);
    // This has to be the last change to the record, because its fields are no longer in the
    // machine's own order afterwards. Only the leading kStoredStyleBytes are then kept.
    SwapSurfaceStyle(style.get(), 0);  // to big-endian
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(style.get());
    stored.insert(stored.end(), bytes, bytes + kStoredStyleBytes);
  }
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  // A function that returns a value cannot use ASSERT, so it leaves by hand, and the caller's
  // check for an empty block stops the test before the resource is overwritten.
  if (!f) return {};
  EXPECT_EQ(WriteCompressedBlock(kPackLZW, 1, static_cast<std::int32_t>(stored.size()), stored.data(), f), 0);
  // The position after writing is the packed length, so it must be read before the rewind.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::ftell(f)));
  std::rewind(f);
  EXPECT_EQ(std::fread(block.data(), 1, block.size(), f), block.size());
  std::fclose(f);
  return block;
}

TEST(DefaultSurfaceStyles, TheResourceHoldsStyle1To16) {
  // Only the presence of the variable counts, not its value: setting it to 0 also rewrites the
  // file.
  if (std::getenv("KELVQ_UPDATE_GOLDEN")) {
    ASSERT_EQ(InitRenderKernel(), 0);
    const std::vector<std::uint8_t> block = MakeDefaultStylesBlock();
    ASSERT_FALSE(block.empty());
    std::ofstream out(std::string(KELVQ_SOURCE_DIR) + "/resources/defaultstyles.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  }
  LoadDefaultSurfaceStyles();
  NamedList* list = gDefaultSurfaceStyleList;
  ASSERT_NE(list, nullptr);
  // Fatal on purpose, since the loops below index sixteen items without checking them again.
  ASSERT_EQ(CountNamedItems(list), 16);
  EXPECT_EQ(list->firstItem, 0);
  EXPECT_EQ(list->lastItem, 15);
  EXPECT_EQ(list->currentItem, 0);
  for (std::int16_t i = 0; i < 16; ++i) {
    const auto* s = reinterpret_cast<const SurfaceStyle*>(NamedItemAt(list, i));
    EXPECT_STREQ(s->header.name, ("Style " + std::to_string(i + 1)).c_str());
    EXPECT_EQ(s->colour.kind, 0);
    EXPECT_EQ(s->reflectance.kind, 3);
    EXPECT_EQ(s->transparency.kind, 0);
    EXPECT_EQ(s->displacement.component, 3);
    // The preview is white in the corner and the style's colour at the lit centre.
    EXPECT_EQ(s->preview[0], 255);
    // Position and index agree only if the chain runs through the items in order.
    EXPECT_EQ(NamedItemAtPosition(list, i), i);
  }
  // Each style shows its own colour: the lit centres of the sixteen differ.
  std::vector<std::uint32_t> centres;
  for (std::int16_t i = 0; i < 16; ++i) {
    // Row 24, column 24 lies towards the light: the normal is about -0.25, 0.25, 0.94, which gives
    // a shade of about 0.93.
    const std::uint8_t* p = reinterpret_cast<const SurfaceStyle*>(NamedItemAt(list, i))->preview + 3 * (24 * 64 + 24);
    centres.push_back(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
  }
  std::sort(centres.begin(), centres.end());
  // std::unique removes only neighbouring repeats, hence the sort. Twelve distinct values out of
  // sixteen are enough, so up to four repeats pass.
  EXPECT_GE(std::unique(centres.begin(), centres.end()) - centres.begin(), 12);
}

// The default styles as the program loads them, with its kernel running: every layer
// holds that kernel's defaults for its shader, the colour layer its own colour.
TEST(DefaultSurfaceStyles, TheLoadedStylesCarryTheRunningKernelsShaderDefaults) {
  LoadDefaultSurfaceStyles();
  NamedList* list = gDefaultSurfaceStyleList;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(CountNamedItems(list), 16);
  for (std::int16_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const SurfaceStyle* s = StyleAt(list, i);
    const ShaderLayer* layers[4] = {&s->colour, &s->reflectance, &s->transparency, &s->displacement};
    for (const ShaderLayer* layer : layers) {
      ShaderTableEntry* entry = nullptr;
      // A failed lookup must stop the test here, because entry would still be null in the
      // comparison.
      ASSERT_GE(GetShaderEntry(layer->component, layer->kind, &entry), 0);
      // The colour layer's parameters begin with three 4-byte floats holding the style's own
      // colour, so its comparison starts after those 12 bytes. The other layers must match from
      // the first byte.
      const int colour = layer == &s->colour ? 12 : 0;
      EXPECT_EQ(std::memcmp(layer->parameters + colour, entry->layers[0].parameters + colour,
                            static_cast<std::size_t>(entry->totalBytes - colour)),
                0)
          << "layer of component " << layer->component;
    }
    float rgb[3];
    std::memcpy(rgb, s->colour.parameters, sizeof rgb);
    EXPECT_GT(rgb[0] + rgb[1] + rgb[2], 0.1f) << "the style keeps its colour";
  }
}

TEST(DefaultSurfaceStyles, ShortOrDamagedBlocksAreRefused) {
  // These 1000 bytes pack and unpack correctly but are too few for the sixteen styles, so the
  // first refusal is about length. Cutting the packed block in half then tests damaged input.
  std::vector<std::uint8_t> data(1000, 7);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(WriteCompressedBlock(kPackLZW, 1, 1000, data.data(), f), 0);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::ftell(f)));
  std::rewind(f);
  ASSERT_EQ(std::fread(block.data(), 1, block.size(), f), block.size());
  std::fclose(f);
  NamedList* list = nullptr;
  ASSERT_EQ(CreateSurfaceStyleList(&list), 0);
  EXPECT_EQ(BuildDefaultSurfaceStyles(block.data(), static_cast<std::int32_t>(block.size()), list), -1);
  block.resize(block.size() / 2);
  EXPECT_EQ(BuildDefaultSurfaceStyles(block.data(), static_cast<std::int32_t>(block.size()), list), -1);
  // Neither refusal may leave a partly filled list behind.
  EXPECT_EQ(CountNamedItems(list), 0);
  DisposeSurfaceStyleList(&list);
}

}  // namespace
