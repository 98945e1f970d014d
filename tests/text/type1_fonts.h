// Type 1 font files made by the tests: charstrings written with the number and
// operator encodings, encrypted as the format does (random bytes first), and a
// font program around them in segmented form, or as one unsegmented file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace type1fixture {

inline std::string Num(std::int32_t v) {
  std::string s;
  if (v >= -107 && v <= 107) {
    s += static_cast<char>(v + 139);
  } else if (v >= 108 && v <= 1131) {
    v -= 108;
    s += static_cast<char>(247 + v / 256);
    s += static_cast<char>(v % 256);
  } else if (v >= -1131 && v <= -108) {
    v = -v - 108;
    s += static_cast<char>(251 + v / 256);
    s += static_cast<char>(v % 256);
  } else {
    const auto u = static_cast<std::uint32_t>(v);
    s += static_cast<char>(255);
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((u >> shift) & 0xFF);
  }
  return s;
}

inline std::string Op(int op) { return std::string(1, static_cast<char>(op)); }
inline std::string Esc(int op) { return std::string{static_cast<char>(12), static_cast<char>(op)}; }

inline std::string Nums(std::initializer_list<std::int32_t> values) {
  std::string s;
  for (std::int32_t v : values) s += Num(v);
  return s;
}

// The plain bytes after `random` random bytes, encrypted from key r.
inline std::string Encrypt(const std::string& plain, std::uint16_t r, int random) {
  std::string in;
  for (int i = 0; i < random; ++i) in += static_cast<char>(0x5A + 17 * i);
  in += plain;
  std::string out;
  for (char c : in) {
    const auto p = static_cast<std::uint8_t>(c);
    const auto cipher = static_cast<std::uint8_t>(p ^ (r >> 8));
    out += static_cast<char>(cipher);
    r = static_cast<std::uint16_t>((cipher + r) * 52845u + 22719u);
  }
  return out;
}

struct Glyph {
  std::string name;
  std::string charstring;  // plain
};

struct FontSpec {
  std::string name = "KelvqTest";
  // What follows "/Encoding": "StandardEncoding def", or a whole custom array.
  std::string encoding = "StandardEncoding def";
  bool withMatrix = true;
  std::string matrix = "[0.001 0 0 0.001 0 0]";
  int lenIV = 4;            // the bytes charstrings carry; -1 leaves them unencrypted
  bool writeLenIV = false;  // a /lenIV entry in the private dictionary
  int declaredLenIV = -2;   // the value that entry states, when not lenIV (-2)
  std::vector<std::string> subrs;
  std::vector<Glyph> glyphs;
  // Added to the length written before a charstring's bytes (a lie when not 0).
  int lengthSlip = 0;
};

// The standard flex subroutines 0 to 2.
inline std::vector<std::string> FlexSubrs() {
  return {Nums({3, 0}) + Esc(16) + Esc(17) + Esc(17) + Esc(33) + Op(11), Nums({0, 1}) + Esc(16) + Op(11),
          Nums({0, 2}) + Esc(16) + Op(11)};
}

inline std::string ClearText(const FontSpec& spec) {
  std::string s = "%!PS-AdobeFont-1.0: " + spec.name + " 001.000\n";
  s += "11 dict begin\n/FontInfo 2 dict dup begin\n/FullName (Kelvq Test) readonly def\nend readonly def\n";
  s += "/FontName /" + spec.name + " def\n/PaintType 0 def\n/FontType 1 def\n";
  if (spec.withMatrix) s += "/FontMatrix " + spec.matrix + " readonly def\n";
  s += "/FontBBox {-100 -300 1100 1000} readonly def\n";
  s += "/Encoding " + spec.encoding + "\n";
  s += "currentdict end\ncurrentfile eexec\n";
  return s;
}

inline std::string CharBytes(const FontSpec& spec, const std::string& plain) {
  return spec.lenIV < 0 ? plain : Encrypt(plain, 4330, spec.lenIV);
}

// The eexec part before encryption.
inline std::string PrivateText(const FontSpec& spec) {
  std::string s = "dup /Private 8 dict dup begin\n/RD {string currentfile exch readstring pop} executeonly def\n";
  s += "/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n";
  s += "/BlueValues [-10 0 700 710] def\n/MinFeature {16 16} def\n/password 5839 def\n";
  if (spec.writeLenIV)
    s += "/lenIV " + std::to_string(spec.declaredLenIV == -2 ? spec.lenIV : spec.declaredLenIV) + " def\n";
  if (!spec.subrs.empty()) {
    s += "/Subrs " + std::to_string(spec.subrs.size()) + " array\n";
    for (std::size_t i = 0; i < spec.subrs.size(); ++i) {
      const std::string bytes = CharBytes(spec, spec.subrs[i]);
      s += "dup " + std::to_string(i) + " " + std::to_string(bytes.size()) + " RD " + bytes + " NP\n";
    }
    s += "ND\n";
  }
  s += "2 index /CharStrings " + std::to_string(spec.glyphs.size()) + " dict dup begin\n";
  for (const Glyph& g : spec.glyphs) {
    const std::string bytes = CharBytes(spec, g.charstring);
    s += "/" + g.name + " " + std::to_string(static_cast<int>(bytes.size()) + spec.lengthSlip) + " RD " + bytes +
         " ND\n";
  }
  s += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
  return s;
}

inline std::string Trailer() { return std::string(512, '0') + "\ncleartomark\n"; }

inline std::string Segment(int type, const std::string& data) {
  std::string s{static_cast<char>(0x80), static_cast<char>(type)};
  const auto n = static_cast<std::uint32_t>(data.size());
  for (int shift = 0; shift < 32; shift += 8) s += static_cast<char>((n >> shift) & 0xFF);
  return s + data;
}

inline std::string Pfb(const FontSpec& spec) {
  return Segment(1, ClearText(spec)) + Segment(2, Encrypt(PrivateText(spec), 55665, 4)) + Segment(1, Trailer()) +
         std::string{static_cast<char>(0x80), 3};
}

// One file, clear text and binary eexec part in a row.
inline std::string Unsegmented(const FontSpec& spec) {
  return ClearText(spec) + Encrypt(PrivateText(spec), 55665, 4) + Trailer();
}

// A glyph drawn as a square from (sbx, 0) with side 100 and the given advance.
inline Glyph Square(const std::string& name, int sbx, int wx) {
  return {name, Nums({sbx, wx}) + Op(13) + Nums({0, 0}) + Op(21) + Num(100) + Op(6) + Num(100) + Op(7) +
                    Num(-100) + Op(6) + Op(9) + Op(14)};
}

}  // namespace type1fixture
