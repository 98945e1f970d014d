// The program's own sources read as tokens, for the checks that walk every place the code
// does one kind of thing (names a string list, declares a hook slot). Comments, string and
// character literals and preprocessor lines are dropped; what remains is split into
// identifiers, numbers and punctuation, each with its line.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace sourcescan {

enum class Kind : std::uint8_t { identifier, number, punct, literal };

// 16 bytes: a walk keeps the tokens of the whole program at once.
struct Token {
  Token(Kind k, std::string_view t, int l)
      : begin(t.data()), length(static_cast<std::uint32_t>(t.size())), kind(k), line(l) {}
  const char* begin;  // into the file's text
  std::uint32_t length : 24;
  Kind kind : 8;
  std::int32_t line;
  std::string_view text() const { return std::string_view(begin, length); }
};

struct SourceFile {
  std::string path;  // relative to the checkout
  std::unique_ptr<std::string> text;
  std::vector<Token> tokens;
  bool header = false;
};

inline bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
inline bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

inline std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  out.reserve(s.size() / 5);
  int line = 1;
  bool lineStart = true;
  const char* p = s.data();
  const char* const end = p + s.size();
  auto at = [&](const char* q, char c) { return q < end && *q == c; };
  while (p < end) {
    const char c = *p;
    if (c == '\n') {
      ++line, ++p, lineStart = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++p;
      continue;
    }
    if (c == '#' && lineStart) {  // a preprocessor line, with its continuations
      while (p < end && *p != '\n') {
        if (*p == '\\' && at(p + 1, '\n')) ++line, ++p;
        ++p;
      }
      continue;
    }
    lineStart = false;
    if (c == '/' && at(p + 1, '/')) {
      while (p < end && *p != '\n') ++p;
      continue;
    }
    if (c == '/' && at(p + 1, '*')) {
      p += 2;
      while (p + 1 < end && !(p[0] == '*' && p[1] == '/')) line += *p++ == '\n';
      p += 2;
      continue;
    }
    if (c == 'R' && at(p + 1, '"')) {  // a raw string: R"delim( ... )delim"
      const std::size_t open = s.find('(', static_cast<std::size_t>(p - s.data()));
      const std::string close = ")" + std::string(s.substr(p - s.data() + 2, open - (p - s.data()) - 2)) + "\"";
      const std::size_t stop = s.find(close, open);
      const char* q = stop == std::string_view::npos ? end : s.data() + stop + close.size();
      for (const char* k = p; k < q; ++k) line += *k == '\n';
      out.emplace_back(Kind::literal, "\"\"", line);
      p = q;
      continue;
    }
    if (c == '"' || c == '\'') {
      const int first = line;
      ++p;
      while (p < end && *p != c && *p != '\n') p += *p == '\\' ? 2 : 1;
      ++p;
      out.emplace_back(Kind::literal, c == '"' ? "\"\"" : "''", first);
      continue;
    }
    if (IdentStart(c)) {
      const char* q = p;
      while (q < end && IdentChar(*q)) ++q;
      out.emplace_back(Kind::identifier, std::string_view(p, static_cast<std::size_t>(q - p)), line);
      p = q;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      const char* q = p;
      while (q < end &&
             (IdentChar(*q) || *q == '.' || *q == '\'' || ((*q == '+' || *q == '-') && (q[-1] == 'e' || q[-1] == 'E'))))
        ++q;
      out.emplace_back(Kind::number, std::string_view(p, static_cast<std::size_t>(q - p)), line);
      p = q;
      continue;
    }
    const std::size_t length = (c == ':' && at(p + 1, ':')) || (c == '-' && at(p + 1, '>')) ? 2 : 1;
    out.emplace_back(Kind::punct, std::string_view(p, length), line);
    p += length;
  }
  return out;
}

// The folders of the program as LAYERS lists them (the part of each line before its comment,
// after the layer's number), below the checkout.
inline std::vector<std::string> LayerFolders(const std::string& root) {
  std::ifstream in(root + "/LAYERS");
  std::vector<std::string> folders;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string first, word;
    if (!(words >> first) || !std::isdigit(static_cast<unsigned char>(first[0]))) continue;
    while (words >> word) folders.push_back(word);
  }
  return folders;
}

// Every .h and .cpp below the folders, sorted by path.
inline std::vector<SourceFile> ReadSources(const std::string& root, const std::vector<std::string>& folders) {
  std::vector<std::string> paths;
  for (const std::string& folder : folders) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root + "/" + folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      const std::string ext = it->path().extension().string();
      if (it->is_regular_file() && (ext == ".h" || ext == ".cpp"))
        paths.push_back(std::filesystem::relative(it->path(), root).string());
    }
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  std::vector<SourceFile> files;
  for (const std::string& path : paths) {
    std::ifstream in(root + "/" + path, std::ios::binary | std::ios::ate);
    auto text = std::make_unique<std::string>(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(text->data(), static_cast<std::streamsize>(text->size()));
    std::vector<Token> tokens = Tokenize(*text);
    const bool header = path.size() > 2 && path.compare(path.size() - 2, 2, ".h") == 0;
    files.push_back({path, std::move(text), std::move(tokens), header});
  }
  return files;
}

// The index of the token that closes the bracket opened at `open` ("(", "[" or "{"), or the
// end of the tokens.
inline std::size_t Closing(const std::vector<Token>& t, std::size_t open) {
  const std::string_view o = t[open].text();
  const std::string_view c = o == "(" ? ")" : o == "[" ? "]" : "}";
  int depth = 0;
  for (std::size_t i = open; i < t.size(); ++i) {
    if (t[i].kind != Kind::punct) continue;
    if (t[i].text() == o) ++depth;
    if (t[i].text() == c && --depth == 0) return i;
  }
  return t.size();
}

// The arguments between the brackets at open and close, split at the commas outside
// nested brackets and angle brackets of casts: [first, last) token ranges.
inline std::vector<std::pair<std::size_t, std::size_t>> Arguments(const std::vector<Token>& t, std::size_t open,
                                                                  std::size_t close) {
  std::vector<std::pair<std::size_t, std::size_t>> args;
  int depth = 0, angles = 0;
  std::size_t start = open + 1;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (t[i].kind != Kind::punct) continue;
    const std::string_view p = t[i].text();
    if (p == "(" || p == "[" || p == "{") ++depth;
    if (p == ")" || p == "]" || p == "}") --depth;
    // The angle brackets of a cast or template argument list hold no argument commas.
    if (p == "<" && i > 0 && t[i - 1].kind == Kind::identifier &&
        (t[i - 1].text().find("_cast") != std::string::npos || t[i - 1].text() == "function"))
      ++angles;
    if (p == ">" && angles > 0) --angles;
    if (p == "," && depth == 0 && angles == 0) {
      args.emplace_back(start, i);
      start = i + 1;
    }
  }
  if (start < close) args.emplace_back(start, close);
  return args;
}

}  // namespace sourcescan
