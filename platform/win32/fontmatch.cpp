// Finding fonts: the catalog of installed scalable fonts (from fontconfig), the fixed
// substitutes for Windows family names, and the family list EnumFontFamiliesA reports.

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <tuple>

#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H

#include "platform/checkedcasts.h"
#include "platform/win32/codepage.h"
#include "platform/win32/fontinternal.h"

namespace win32::fonts::detail {
namespace {

constexpr BYTE kFixedPitch = 1;
constexpr BYTE kVariablePitch = 2;
constexpr BYTE kRoman = 0x10;
constexpr BYTE kSwiss = 0x20;
constexpr BYTE kModern = 0x30;
constexpr BYTE kScript = 0x40;
constexpr BYTE kDecorative = 0x50;
constexpr BYTE kSymbolCharset = 2;

// Windows names mapped to metric-compatible families, first installed candidate wins.
// The table comes before the installed families so that a machine that happens to have
// "Arial" still draws with the same font as every other.
struct Substitute {
  const char* name;
  std::array<const char*, 3> candidates;
};
constexpr Substitute kSubstitutes[] = {
    {"Arial", {"Liberation Sans", "DejaVu Sans"}},
    {"Helvetica", {"Nimbus Sans", "Liberation Sans", "DejaVu Sans"}},
    {"Arial Narrow", {"Nimbus Sans Narrow", "Liberation Sans", "DejaVu Sans"}},
    {"Helvetica Narrow", {"Nimbus Sans Narrow", "Liberation Sans", "DejaVu Sans"}},
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}},
    {"Microsoft Sans Serif", {"Liberation Sans", "DejaVu Sans"}},
    {"MS Shell Dlg", {"Liberation Sans", "DejaVu Sans"}},
    {"MS Shell Dlg 2", {"Liberation Sans", "DejaVu Sans"}},
    {"System", {"Liberation Sans", "DejaVu Sans"}},
    {"Small Fonts", {"Liberation Sans", "DejaVu Sans"}},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif"}},
    {"MS Serif", {"Liberation Serif", "DejaVu Serif"}},
    {"Times", {"Nimbus Roman", "Liberation Serif", "DejaVu Serif"}},
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}},
    {"Fixedsys", {"Liberation Mono", "DejaVu Sans Mono"}},
    {"Terminal", {"Liberation Mono", "DejaVu Sans Mono"}},
    {"Courier", {"Nimbus Mono PS", "Liberation Mono", "DejaVu Sans Mono"}},
    {"Symbol", {"Standard Symbols PS"}},
    {"Palatino", {"P052", "DejaVu Serif"}},
    {"Book Antiqua", {"P052", "DejaVu Serif"}},
    {"Bookman Old Style", {"URW Bookman", "DejaVu Serif"}},
    {"Century Schoolbook", {"C059", "DejaVu Serif"}},
    {"New Century Schoolbook", {"C059", "DejaVu Serif"}},
    {"Century Gothic", {"URW Gothic", "DejaVu Sans"}},
    {"Avant Garde", {"URW Gothic", "DejaVu Sans"}},
    {"Zapf Chancery", {"Z003"}},
    {"Zapf Dingbats", {"D050000L"}},
};

// Where a name that is neither substituted nor installed goes, by what the request hints.
constexpr std::array<const char*, 2> kDefaultSans = {"DejaVu Sans", "Liberation Sans"};
constexpr std::array<const char*, 2> kDefaultSerif = {"DejaVu Serif", "Liberation Serif"};
constexpr std::array<const char*, 2> kDefaultMono = {"DejaVu Sans Mono", "Liberation Mono"};
constexpr std::array<const char*, 2> kDefaultSymbol = {"Standard Symbols PS", "DejaVu Sans"};

// The families the program may ask for by their Windows names, listed first by Families()
// whatever is installed: outline or bitmap as on Windows, with Windows' pitch and family.
struct FixedFamily {
  const char* name;
  bool scalable;
  BYTE pitchAndFamily;
};
constexpr FixedFamily kFixedFamilies[] = {
    {"Arial", true, kVariablePitch | kSwiss},
    {"Courier", false, kFixedPitch | kModern},
    {"Courier New", true, kFixedPitch | kModern},
    {"MS Sans Serif", false, kVariablePitch | kSwiss},
    {"Symbol", true, kVariablePitch | kRoman},
    {"System", false, kVariablePitch | kSwiss},
    {"Times New Roman", true, kVariablePitch | kRoman},
};

struct CatalogFamily {
  std::string name;  // Windows-1252, as installed
  std::vector<FontFile> files;
  bool fixedPitch = false;
};

class Catalog {
 public:
  Catalog() { Load(); }
  // fontconfig keeps what it read of its configuration until FcFini.
  ~Catalog() {
    if (initialised_) FcFini();
  }
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;
  const CatalogFamily* Find(const std::string& name) const {
    auto it = families_.find(FamilyKey(name));
    return it == families_.end() ? nullptr : &it->second;
  }
  // Sorted by key: case-insensitive order.
  const std::map<std::string, CatalogFamily>& All() const { return families_; }

 private:
  void Load();
  std::map<std::string, CatalogFamily> families_;
  bool initialised_ = false;
};

int FormatRank(std::string_view format) {
  if (format == "TrueType") return 0;
  if (format == "CFF") return 1;
  if (format == "Type 1") return 2;
  return 3;
}

// fontconfig lists the typographic family first and the legacy (Windows) family last;
// Windows groups faces by the legacy name, so "DejaVu Sans Condensed" is its own family.
std::string LastEnglishValue(FcPattern* pattern, const char* object, const char* langObject) {
  std::string chosen;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
    FcChar8* lang = nullptr;
    bool english = FcPatternGetString(pattern, langObject, i, &lang) != FcResultMatch ||
                   std::string_view(reinterpret_cast<const char*>(lang)).starts_with("en");
    if (english || chosen.empty()) chosen = reinterpret_cast<const char*>(value);
  }
  return chosen;
}

// A name the program can hold: Windows-1252 and within LOGFONT's 32 bytes.
bool ToFaceName(const std::string& utf8, std::string& out) {
  out = Utf8ToCp1252(utf8);
  return !out.empty() && out.size() < 32 && Cp1252ToUtf8(out) == utf8;
}

void Catalog::Load() {
  if (!FcInit()) return;
  initialised_ = true;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_WEIGHT,
                                          FC_SLANT, FC_WIDTH, FC_SPACING, FC_FILE, FC_INDEX,
                                          FC_FONTFORMAT, FC_VARIABLE, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (!set) return;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcBool variable = FcFalse;
    if (FcPatternGetBool(font, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) continue;
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    std::string family;
    if (!ToFaceName(LastEnglishValue(font, FC_FAMILY, FC_FAMILYLANG), family)) continue;

    FontFile entry;
    entry.path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(font, FC_INDEX, 0, &entry.index);
    double weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetDouble(font, FC_WEIGHT, 0, &weight) != FcResultMatch) {
      int w = FC_WEIGHT_REGULAR;
      if (FcPatternGetInteger(font, FC_WEIGHT, 0, &w) == FcResultMatch) weight = w;
    }
    entry.weight = static_cast<int>(RoundToInteger<long>(FcWeightToOpenTypeDouble(weight)));
    if (entry.weight <= 0) entry.weight = 400;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    entry.italic = slant != FC_SLANT_ROMAN;
    double width = FC_WIDTH_NORMAL;
    if (FcPatternGetDouble(font, FC_WIDTH, 0, &width) != FcResultMatch) {
      int w = FC_WIDTH_NORMAL;
      if (FcPatternGetInteger(font, FC_WIDTH, 0, &w) == FcResultMatch) width = w;
    }
    entry.width = static_cast<int>(RoundToInteger<long>(width));
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
    entry.fixedPitch = spacing >= FC_MONO;
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch)
      entry.formatRank = FormatRank(reinterpret_cast<const char*>(format));
    else
      entry.formatRank = FormatRank("");
    if (!ToFaceName(LastEnglishValue(font, FC_STYLE, FC_STYLELANG), entry.style)) entry.style = "Regular";

    CatalogFamily& slot = families_[FamilyKey(family)];
    if (slot.name.empty()) slot.name = family;
    slot.fixedPitch = slot.fixedPitch || entry.fixedPitch;
    slot.files.push_back(std::move(entry));
  }
  FcFontSetDestroy(set);
  // fontconfig's order depends on its cache; the path makes ties machine-independent.
  for (auto& [key, family] : families_) {
    std::sort(family.files.begin(), family.files.end(), [](const FontFile& a, const FontFile& b) {
      return std::tie(a.path, a.index) < std::tie(b.path, b.index);
    });
  }
}

const Catalog& TheCatalog() {
  static const Catalog catalog;
  return catalog;
}

// The face of a family closest to a weight and slant: slant first, then weight, then
// the format (TrueType hinting is the most exact), then normal width, then the path.
const FontFile* BestFile(const CatalogFamily& family, int weight, bool italic) {
  const FontFile* best = nullptr;
  auto rank = [&](const FontFile& f) {
    return std::make_tuple(f.italic != italic, std::abs(f.weight - weight), f.formatRank,
                           std::abs(f.width - 100));
  };
  for (const FontFile& f : family.files)
    if (!best || rank(f) < rank(*best)) best = &f;
  return best;
}

template <std::size_t N>
const CatalogFamily* FirstInstalled(const std::array<const char*, N>& names) {
  for (const char* name : names)
    if (name)
      if (const CatalogFamily* family = TheCatalog().Find(name)) return family;
  return nullptr;
}

const Substitute* FindSubstitute(const std::string& name) {
  std::string key = FamilyKey(name);
  for (const Substitute& s : kSubstitutes)
    if (FamilyKey(s.name) == key) return &s;
  return nullptr;
}

// The family a name stands for, substitutes first; the reported name goes to *reported.
const CatalogFamily* NamedFamily(const std::string& name, std::string* reported) {
  if (name.empty()) return nullptr;
  if (const Substitute* s = FindSubstitute(name)) {
    if (const CatalogFamily* family = FirstInstalled(s->candidates)) {
      *reported = s->name;
      return family;
    }
    return nullptr;
  }
  if (const CatalogFamily* family = TheCatalog().Find(name)) {
    *reported = family->name;
    return family;
  }
  return nullptr;
}

int RequestWeight(int weight) { return weight <= 0 ? 400 : std::clamp(weight, 1, 1000); }

bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

bool Contains(const std::string& key, std::string_view word) { return key.find(word) != std::string::npos; }

}  // namespace

Library::Library() {
  if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
}

Library::~Library() {
  if (ft) FT_Done_FreeType(ft);
}

const std::shared_ptr<Library>& SharedLibrary() {
  static const std::shared_ptr<Library> library = std::make_shared<Library>();
  return library;
}

std::string FamilyKey(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    unsigned char u = static_cast<unsigned char>(c);
    if (IsLetter(u)) c = static_cast<char>(u + 0x20);
  }
  return key;
}

Resolution Resolve(const FontRequest& request) {
  Resolution result;
  int weight = RequestWeight(request.weight);
  const CatalogFamily* family = NamedFamily(request.faceName, &result.reportedName);
  if (!family) {
    BYTE pitch = request.pitchAndFamily & 0x03;
    BYTE kind = request.pitchAndFamily & 0xF0;
    if (request.charSet == kSymbolCharset)
      family = FirstInstalled(kDefaultSymbol);
    else if (pitch == kFixedPitch || kind == kModern)
      family = FirstInstalled(kDefaultMono);
    else if (kind == kRoman)
      family = FirstInstalled(kDefaultSerif);
    if (!family) family = FirstInstalled(kDefaultSans);
    // Without any of the usual families, anything installed beats drawing nothing.
    if (!family && !TheCatalog().All().empty()) family = &TheCatalog().All().begin()->second;
    if (family) result.reportedName = family->name;
  }
  if (!family) return result;
  result.file = BestFile(*family, weight, request.italic);
  result.fakeBold = weight >= 600 && result.file->weight < 600;
  result.fakeItalic = request.italic && !result.file->italic;
  return result;
}

BYTE FamilyClass(FT_Face face, const std::string& familyName, bool fixedPitch) {
  if (fixedPitch) return kModern;
  if (face) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF) {
      switch (os2->sFamilyClass >> 8) {
        case 1: case 2: case 3: case 4: case 5: case 7: return kRoman;
        case 8: return kSwiss;
        case 10: return kScript;
        case 9: case 12: return kDecorative;
        default: break;
      }
      switch (os2->panose[0]) {
        case 2:
          if (os2->panose[1] >= 2 && os2->panose[1] <= 10) return kRoman;
          if (os2->panose[1] >= 11) return kSwiss;
          break;
        case 3: return kScript;
        case 4: case 5: return kDecorative;
        default: break;
      }
    }
  }
  // No classification in the font (Type 1, older tables): go by the name.
  std::string key = FamilyKey(familyName);
  if (Contains(key, "mono") || Contains(key, "courier") || Contains(key, "console")) return kModern;
  if (Contains(key, "symbol") || Contains(key, "dingbat")) return kDecorative;
  if ((Contains(key, "serif") && !Contains(key, "sans")) || Contains(key, "roman") || Contains(key, "times"))
    return kRoman;
  return kSwiss;
}

bool IsSymbolFont(FT_Face face) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && ((os2->sFamilyClass >> 8) == 12 || os2->panose[0] == 5)) return true;
  bool custom = false;
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) return true;
    custom = custom || face->charmaps[i]->encoding == FT_ENCODING_ADOBE_CUSTOM;
  }
  // A Type 1 symbol font has no OS/2 table: its Unicode map lacks the Latin letters.
  return custom && FT_Get_Char_Index(face, 'A') == 0;
}

}  // namespace win32::fonts::detail

namespace win32::fonts {

using namespace detail;

const std::vector<FamilyInfo>& Families() {
  // Order: the Windows names of kFixedFamilies as listed (alphabetical), then every
  // installed scalable family in case-insensitive order of its name, leaving out those
  // already listed. Only the tail depends on the machine.
  static const std::vector<FamilyInfo> families = [] {
    std::vector<FamilyInfo> list;
    std::vector<std::string> listed;
    for (const FixedFamily& f : kFixedFamilies) {
      list.push_back({f.name, f.scalable, f.pitchAndFamily});
      listed.push_back(FamilyKey(f.name));
    }
    const auto& library = SharedLibrary();
    for (const auto& [key, family] : TheCatalog().All()) {
      if (std::find(listed.begin(), listed.end(), key) != listed.end()) continue;
      const FontFile* file = BestFile(family, 400, false);
      FT_Face face = nullptr;
      if (library->ft && FT_New_Face(library->ft, file->path.c_str(), file->index, &face) != 0) face = nullptr;
      BYTE pitch = family.fixedPitch || (face && FT_IS_FIXED_WIDTH(face)) ? kFixedPitch : kVariablePitch;
      BYTE kind = FamilyClass(face, family.name, pitch == kFixedPitch);
      if (face) FT_Done_Face(face);
      list.push_back({family.name, true, static_cast<BYTE>(pitch | kind)});
    }
    return list;
  }();
  return families;
}

std::vector<StyleInfo> FamilyStyles(const std::string& name) {
  std::string reported;
  const CatalogFamily* family = NamedFamily(name, &reported);
  std::vector<StyleInfo> styles;
  if (!family) return styles;
  // One style per name: the same face often comes as TrueType or CFF and as Type 1, whose
  // weights fontconfig may read a little differently; the preferred format's weight holds.
  std::vector<const FontFile*> files;
  for (const FontFile& f : family->files) files.push_back(&f);
  std::stable_sort(files.begin(), files.end(),
                   [](const FontFile* a, const FontFile* b) { return a->formatRank < b->formatRank; });
  for (const FontFile* f : files) {
    bool seen = std::any_of(styles.begin(), styles.end(),
                            [&](const StyleInfo& s) { return s.italic == f->italic && s.name == f->style; });
    if (!seen) styles.push_back({f->style, f->weight, f->italic});
  }
  std::sort(styles.begin(), styles.end(), [](const StyleInfo& a, const StyleInfo& b) {
    return std::tie(a.italic, a.weight, a.name) < std::tie(b.italic, b.weight, b.name);
  });
  return styles;
}

}  // namespace win32::fonts
