// Finds every conversion of a real to an integer in the program's code and fails on one
// that is neither a checked conversion (platform/checkedcasts.h) nor a plain cast listed
// as bounded.
//
//   kelvq_floatcasts <checkout> <list> <library or object>...
//
// The conversions are read from the sanitizer build's objects: the compiler guards each
// one it cannot prove in range with a float-cast-overflow check, whose record holds the
// source file, line and column of the conversion, the real's type and the integer's.
// A plain cast of the tree is allowed when <list> holds its file and the text of its
// line (spaces folded), "file | text"; the list's "#" lines are comments. The rounding
// routines of the C library (lround, lrint and their kin), whose answer for NaN or a
// value out of range is not a number of the caller's, are found in the sources.
// Exits 1 with a line for each conversion not allowed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kHelpers = "platform/checkedcasts.h";

struct Site {
  std::string file;  // as the compiler wrote it
  std::uint32_t line = 0, column = 0;
  std::string from, to;
};

template <class T>
T Get(const std::string& b, std::size_t at) {
  T v{};
  if (at + sizeof v <= b.size()) std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

// One relocatable ELF64 object: its float-cast check records.
void ReadObject(const std::string& elf, std::vector<Site>* sites) {
  if (elf.size() < 64 || elf.compare(0, 4, "\x7f" "ELF") != 0 || elf[4] != 2) return;
  const auto shoff = Get<std::uint64_t>(elf, 0x28);
  const auto shentsize = Get<std::uint16_t>(elf, 0x3A), shnum = Get<std::uint16_t>(elf, 0x3C);
  struct Section {
    std::uint32_t type = 0, link = 0, info = 0;
    std::uint64_t offset = 0, size = 0;
  };
  std::vector<Section> sections(shnum);
  for (std::size_t i = 0; i < shnum; ++i) {
    const std::size_t h = shoff + i * shentsize;
    sections[i] = {Get<std::uint32_t>(elf, h + 4), Get<std::uint32_t>(elf, h + 40), Get<std::uint32_t>(elf, h + 44),
                   Get<std::uint64_t>(elf, h + 24), Get<std::uint64_t>(elf, h + 32)};
  }
  struct Symbol {
    std::uint16_t section;
    std::uint64_t value;
  };
  std::vector<Symbol> symbols;
  for (const Section& s : sections) {
    if (s.type != 2) continue;  // the symbol table
    for (std::uint64_t at = s.offset; at + 24 <= s.offset + s.size; at += 24)
      symbols.push_back({Get<std::uint16_t>(elf, at + 6), Get<std::uint64_t>(elf, at + 8)});
  }
  // Where a 64-bit address relocation at (section, offset) points: (section, offset).
  std::map<std::pair<std::uint32_t, std::uint64_t>, std::pair<std::uint16_t, std::uint64_t>> pointers;
  for (const Section& s : sections) {
    if (s.type != 4) continue;  // relocations with addends
    for (std::uint64_t at = s.offset; at + 24 <= s.offset + s.size; at += 24) {
      const auto info = Get<std::uint64_t>(elf, at + 8);
      if ((info & 0xFFFFFFFF) != 1 || (info >> 32) >= symbols.size()) continue;  // R_X86_64_64
      const Symbol& sym = symbols[info >> 32];
      pointers[{s.info, Get<std::uint64_t>(elf, at)}] = {sym.section, sym.value + Get<std::int64_t>(elf, at + 16)};
    }
  }
  auto bytesAt = [&](std::pair<std::uint16_t, std::uint64_t> p) -> std::size_t {
    if (p.first == 0 || p.first >= sections.size() || sections[p.first].type != 1) return std::string::npos;
    return p.second < sections[p.first].size ? sections[p.first].offset + p.second : std::string::npos;
  };
  auto text = [&](std::size_t at) { return at == std::string::npos ? std::string() : std::string(elf.c_str() + at); };
  // A record: file name, line, column, the real's type and the integer's; a type is
  // its kind (0 integer, 1 real), its information and its quoted name.
  for (const auto& [where, target] : pointers) {
    const auto from = pointers.find({where.first, where.second + 16});
    const auto to = pointers.find({where.first, where.second + 24});
    if (from == pointers.end() || to == pointers.end()) continue;
    const std::size_t fromAt = bytesAt(from->second), toAt = bytesAt(to->second), nameAt = bytesAt(target);
    const std::size_t record = bytesAt({static_cast<std::uint16_t>(where.first), where.second});
    if (fromAt == std::string::npos || toAt == std::string::npos || nameAt == std::string::npos ||
        record == std::string::npos)
      continue;
    // An index check's record is laid out alike, with an array type (of reals, say) first.
    if (Get<std::uint16_t>(elf, fromAt) != 1 || Get<std::uint16_t>(elf, toAt) != 0 ||
        text(fromAt + 4).find('[') != std::string::npos)
      continue;
    Site site{text(nameAt), Get<std::uint32_t>(elf, record + 8), Get<std::uint32_t>(elf, record + 12),
              text(fromAt + 4), text(toAt + 4)};
    if (!site.file.empty() && site.line > 0) sites->push_back(site);
  }
}

// A library's members, or one object.
void ReadFile(const std::string& path, std::vector<Site>* sites) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.compare(0, 8, "!<arch>\n") != 0) return ReadObject(bytes, sites);
  for (std::size_t at = 8; at + 60 <= bytes.size();) {
    const std::size_t size = std::strtoull(bytes.substr(at + 48, 10).c_str(), nullptr, 10);
    ReadObject(bytes.substr(at + 60, size), sites);
    at += 60 + size + (size & 1);
  }
}

std::string Fold(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The file from the checkout's root: the longest tail of the written path found there.
std::string InTree(const fs::path& root, std::string file) {
  const std::string written = fs::path(file).lexically_normal().generic_string();
  for (std::size_t at = 0; at != std::string::npos; at = written.find('/', at + 1)) {
    const std::string tail = written.substr(at == 0 && written[0] != '/' ? 0 : at + 1);
    if (!tail.empty() && fs::is_regular_file(root / tail)) return tail;
  }
  return {};
}

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: kelvq_floatcasts <checkout> <list> <library or object>...\n";
    return 2;
  }
  const fs::path root = argv[1];
  std::set<std::string> listed;
  for (const std::string& l : Lines(argv[2]))
    if (!l.empty() && l[0] != '#') {
      const std::size_t bar = l.find(" | ");
      if (bar != std::string::npos) listed.insert(Fold(l.substr(0, bar)) + " | " + Fold(l.substr(bar + 3)));
    }
  std::vector<Site> sites;
  for (int i = 3; i < argc; ++i) ReadFile(argv[i], &sites);

  std::map<std::string, std::vector<std::string>> cache;
  std::set<std::string> faults, allowed, checked;
  std::size_t outside = 0;
  for (const Site& s : sites) {
    const std::string file = InTree(root, s.file);
    if (file.empty()) {
      ++outside;  // the standard library's own
      continue;
    }
    std::vector<std::string>& lines = cache[file];
    if (lines.empty()) lines = Lines(root / file);
    const std::string text = s.line <= lines.size() ? Fold(lines[s.line - 1]) : std::string();
    const std::string place = file + ":" + std::to_string(s.line) + ":" + std::to_string(s.column);
    if (file == kHelpers) {
      checked.insert(place);
    } else if (listed.count(file + " | " + text)) {
      allowed.insert(file + " | " + text);
    } else {
      faults.insert(place + ": " + s.from + " becomes " + s.to +
                    " by a plain conversion; use platform/checkedcasts.h or list it as bounded: " + text);
    }
  }
  // The C library's rounding to an integer, in the program's sources.
  const std::regex rounding(R"(\b(std::)?(l|ll)(round|rint)[fl]?\s*\()");
  const char* folders[] = {"platform", "toolbox", "base", "model", "files", "ui", "views", "display", "input",
                           "tools", "solids", "text", "symbols", "render", "materials", "shell", "kernel", "app"};
  for (const char* folder : folders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string file = fs::relative(e.path(), root).generic_string();
      if (file == kHelpers) continue;
      const std::vector<std::string> lines = Lines(e.path());
      for (std::size_t i = 0; i < lines.size(); ++i)
        if ((lines[i].find("round") != std::string::npos || lines[i].find("rint") != std::string::npos) &&
            std::regex_search(lines[i], rounding))
          faults.insert(file + ":" + std::to_string(i + 1) +
                        ": rounds a real to an integer with the C library, whose answer for NaN or a value out "
                        "of range is no number of the caller's; use RoundToInteger: " + Fold(lines[i]));
    }
  }
  for (const std::string& f : faults) std::cout << f << "\n";
  std::cout << sites.size() << " checked conversions compiled; " << checked.size() << " places in "
            << kHelpers << ", " << allowed.size() << " listed plain casts, " << outside
            << " in the standard library, " << faults.size() << " faults\n";
  return faults.empty() ? 0 : 1;
}
