// kelvq_materialc: builds a predefined-materials file (a material category) from its
// text source.
//   kelvq_materialc -o Category.qmt source.txt
//
// Source: UTF-8 text; "#" starts a comment line. "units english" or "units metric"
// gives the unit system of the texture sizes (english when absent). Each material:
//   material <name>
//   preview sphere | cylinder | cube | plane
//   sizes <s> <t> <solid>
//   layer <colour|reflectance|transparency|displacement> <kind> <shader name>
//     <parameter name> = <value> [<value> <value>]
// A layer lists every parameter of its shader, in the shader's order; each value is a
// 32-bit real and a colour takes three. The names stand for the reader (the tests hold
// them to the program's shader table); the kinds are what is stored.
//
// Output: a material file of version 73, little-endian, reals as doubles: the header,
// the list's first, last and current item, then per material a compressed block
// stored unpacked (the record's first 14752 bytes: links, name, flags, an empty
// preview that the program renders when it first shows the material, and the four
// layers), then the three texture sizes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "buildtools/sourcetool.h"
#include "platform/win32/codepage.h"

namespace {

using sourcetool::Fail;
using sourcetool::Put16;
using sourcetool::Put32;
using sourcetool::Trim;

constexpr long kFileVersion = 73;
constexpr long kRealFormatDouble = 2;
constexpr int kNameSize = 32;
constexpr int kPreviewBytes = 64 * 64 * 3;
constexpr int kParameterBytes = 600;
constexpr int kLayerBytes = 6 + kParameterBytes;
constexpr int kBlockBytes = 2 + 2 + kNameSize + 4 + kPreviewBytes + 4 * kLayerBytes;
constexpr std::uint32_t kSizesLinked = 0x200;
static_assert(kBlockBytes == 14752, "the stored part of a style record");

struct Layer {
  bool given = false;
  long kind = 0;
  std::vector<float> parameters;
};

struct Material {
  std::string name;
  std::uint32_t object = 2;  // a cube, as a new style
  double sizes[3] = {12, 12, 12};
  Layer layers[4];
};

void PutReal(std::string& out, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  Put32(out, static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
  Put32(out, static_cast<std::uint32_t>(bits >> 32));
}

int LayerIndex(const std::string& word) {
  static const char* const kNames[4] = {"colour", "reflectance", "transparency", "displacement"};
  for (int i = 0; i < 4; ++i)
    if (word == kNames[i]) return i;
  return -1;
}

// Reads numbers from text; false when something else is there or none is.
bool Numbers(const std::string& text, std::vector<double>* out) {
  std::istringstream in(text);
  double v = 0;
  while (in >> v) out->push_back(v);
  return in.eof() && !out->empty();
}

std::string Record(const Material& m, long index, long count) {
  std::string r;
  Put16(r, index > 0 ? index - 1 : -1);
  Put16(r, index + 1 < count ? index + 1 : -1);
  std::string name = m.name;
  name.resize(kNameSize, '\0');
  r += name;
  const bool linked = m.sizes[0] == m.sizes[1];
  Put32(r, m.object | (linked ? kSizesLinked : 0));
  r.append(kPreviewBytes, '\0');
  for (int c = 0; c < 4; ++c) {
    const Layer& l = m.layers[c];
    Put16(r, c);
    Put16(r, l.kind);
    Put16(r, 0);
    std::string block;
    for (float f : l.parameters) {
      std::uint32_t bits = 0;
      std::memcpy(&bits, &f, sizeof bits);
      Put32(block, bits);
    }
    block.resize(kParameterBytes, '\0');
    r += block;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, source;
  if (!sourcetool::ReadArguments(argc, argv, "kelvq_materialc -o Category.qmt source.txt", &output, &source)) return 2;
  std::ifstream in(source, std::ios::binary);
  if (!in) return Fail(source, "cannot be read");

  long units = 0;
  std::vector<Material> materials;
  Layer* layer = nullptr;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = source + ":" + std::to_string(number);
    const std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    const std::size_t gap = text.find_first_of(" \t");
    const std::string word = text.substr(0, gap);
    const std::string rest = gap == std::string::npos ? std::string() : Trim(text.substr(gap));
    if (word == "units") {
      if (rest != "english" && rest != "metric") return Fail(where, "units are english or metric");
      units = rest == "metric" ? 1 : 0;
      continue;
    }
    if (word == "material") {
      Material m;
      m.name = win32::Utf8ToCp1252(rest);
      if (m.name.empty() || m.name.size() >= static_cast<std::size_t>(kNameSize))
        return Fail(where, "a material needs a name of 1 to 31 characters");
      materials.push_back(m);
      layer = nullptr;
      continue;
    }
    if (materials.empty()) return Fail(where, "\"" + word + "\" before the first material");
    Material& m = materials.back();
    if (word == "preview") {
      static const char* const kObjects[4] = {"sphere", "cylinder", "cube", "plane"};
      long object = -1;
      for (int i = 0; i < 4; ++i)
        if (rest == kObjects[i]) object = i;
      if (object < 0) return Fail(where, "the preview is a sphere, cylinder, cube or plane");
      m.object = static_cast<std::uint32_t>(object);
    } else if (word == "sizes") {
      std::vector<double> sizes;
      if (!Numbers(rest, &sizes) || sizes.size() != 3 || sizes[0] <= 0 || sizes[1] <= 0 || sizes[2] <= 0)
        return Fail(where, "sizes are three lengths above 0");
      for (int i = 0; i < 3; ++i) m.sizes[i] = sizes[static_cast<std::size_t>(i)];
    } else if (word == "layer") {
      std::istringstream parts(rest);
      std::string component;
      long kind = -1;
      parts >> component >> kind;
      const int c = LayerIndex(component);
      if (c < 0 || !parts || kind < 0 || kind > 32767) return Fail(where, "a layer is its component, a kind and a name");
      if (m.layers[c].given) return Fail(where, "the " + component + " layer is given twice");
      layer = &m.layers[c];
      layer->given = true;
      layer->kind = kind;
    } else if (text.find('=') != std::string::npos) {
      if (!layer) return Fail(where, "a parameter outside a layer");
      std::vector<double> values;
      if (!Numbers(text.substr(text.find('=') + 1), &values) || (values.size() != 1 && values.size() != 3))
        return Fail(where, "a parameter takes one number or three");
      for (double v : values) layer->parameters.push_back(static_cast<float>(v));
      if (layer->parameters.size() * 4 > static_cast<std::size_t>(kParameterBytes))
        return Fail(where, "more parameters than a layer holds");
    } else {
      return Fail(where, "unknown line \"" + word + "\"");
    }
  }
  if (materials.empty()) return Fail(source, "no material");
  if (materials.size() > 32767) return Fail(source, "too many materials");
  for (const Material& m : materials)
    for (const Layer& l : m.layers)
      if (!l.given) return Fail(source, "material \"" + m.name + "\" lacks a layer");

  const long count = static_cast<long>(materials.size());
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((kFileVersion >> shift) & 0xFF));
  Put32(bytes, kRealFormatDouble);
  Put16(bytes, units);
  Put16(bytes, count);
  bytes.push_back(1);  // little-endian fields
  bytes.push_back(1);
  Put16(bytes, 0);  // first, last and current item
  Put16(bytes, count - 1);
  Put16(bytes, 0);
  for (long i = 0; i < count; ++i) {
    const Material& m = materials[static_cast<std::size_t>(i)];
    const std::string record = Record(m, i, count);
    if (record.size() != static_cast<std::size_t>(kBlockBytes)) return Fail(source, "a record of the wrong size");
    Put16(bytes, 0);  // no packing
    Put32(bytes, 1);
    Put32(bytes, static_cast<std::uint32_t>(record.size()));
    Put32(bytes, static_cast<std::uint32_t>(record.size()));
    bytes += record;
    for (double size : m.sizes) PutReal(bytes, size);
  }

  return sourcetool::WriteOutput(output, bytes);
}
