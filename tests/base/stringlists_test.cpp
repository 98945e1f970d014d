// Every text the code takes from a numbered string list by a list and an index it names is
// there: the walk reads the program's sources, follows each routine that hands a list and an
// index on to GetIndString (and the routines that hand them on to those), and reads each entry
// a call names with numbers or named constants through the program's own resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "testpaths.h"
#include "tests/base/source_scan.h"
#include "toolbox/resources.h"

namespace {

using sourcescan::Kind;
using sourcescan::SourceFile;
using sourcescan::Token;
using Tokens = std::vector<Token>;
using Values = std::vector<long>;

// Where a reader finds its list (or its index): the call's argument at `arg`, else `fixed`.
struct Source {
  int arg = -1;
  long fixed = 0;
  bool operator<(const Source& o) const { return arg != o.arg ? arg < o.arg : fixed < o.fixed; }
  bool operator==(const Source& o) const { return arg == o.arg && fixed == o.fixed; }
};
struct Slot {
  Source list, index;
  bool operator<(const Slot& o) const { return list == o.list ? index < o.index : list < o.list; }
};
using Readers = std::map<std::string, std::set<Slot>, std::less<>>;

const std::set<std::string, std::less<>> kKeywords = {
    "if",       "for",     "while",  "switch", "return", "sizeof", "catch",   "do",      "else", "static_assert",
    "decltype", "alignof", "delete", "new",    "throw",  "case",   "default", "operator"};

using Constants = std::map<std::string, std::optional<long>, std::less<>>;

bool IsPunct(const Token& t, const char* p) { return t.kind == Kind::punct && t.text() == p; }

std::optional<long> Number(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != '\'') digits += c;
  char* end = nullptr;
  const long value = std::strtol(digits.c_str(), &end, 0);
  // A suffix (u, l) may follow; a real number may not.
  for (const char* c = end; *c; ++c)
    if (*c != 'u' && *c != 'U' && *c != 'l' && *c != 'L') return std::nullopt;
  return value;
}

// The named integer constants of one file: `constexpr T kA = 1, kB = 2;` and the `const`
// form. A name given two values is left out.
void CollectConstants(const Tokens& t, Constants* out) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind != Kind::identifier || (t[i].text() != "constexpr" && t[i].text() != "const")) continue;
    std::size_t j = i + 1;
    while (j < t.size() && !IsPunct(t[j], ";") && !IsPunct(t[j], "=") && !IsPunct(t[j], "(") && !IsPunct(t[j], "{") &&
           !IsPunct(t[j], "["))
      ++j;
    for (;;) {
      if (j >= t.size() || !IsPunct(t[j], "=") || t[j - 1].kind != Kind::identifier) break;
      const std::string name(t[j - 1].text());
      std::size_t k = j + 1;
      bool negative = false;
      if (k < t.size() && IsPunct(t[k], "-")) negative = true, ++k;
      if (k + 1 >= t.size() || t[k].kind != Kind::number || !(IsPunct(t[k + 1], ";") || IsPunct(t[k + 1], ","))) break;
      const std::optional<long> v = Number(t[k].text());
      if (!v) break;
      const long value = negative ? -*v : *v;
      auto found = out->find(name);
      if (found == out->end())
        (*out)[name] = value;
      else if (found->second != value)
        found->second = std::nullopt;
      if (!IsPunct(t[k + 1], ",")) break;
      j = k + 3;  // past ", name"
    }
  }
}

// The named constant arrays of one file: `constexpr T kA[] = {1, 2, 3};`, each element a
// number or a named constant of the file.
using Arrays = std::map<std::string, Values, std::less<>>;
void CollectArrays(const Tokens& t, const Constants& constants, Arrays* out) {
  for (std::size_t i = 0; i + 4 < t.size(); ++i) {
    if (t[i].kind != Kind::identifier || t[i].text() != "constexpr") continue;
    std::size_t j = i + 1;
    while (j < t.size() && !IsPunct(t[j], "[") && !IsPunct(t[j], ";") && !IsPunct(t[j], "=")) ++j;
    if (j >= t.size() || !IsPunct(t[j], "[") || t[j - 1].kind != Kind::identifier) continue;
    const std::string name(t[j - 1].text());
    std::size_t k = sourcescan::Closing(t, j) + 1;
    if (k + 1 >= t.size() || !IsPunct(t[k], "=") || !IsPunct(t[k + 1], "{")) continue;
    const std::size_t close = sourcescan::Closing(t, k + 1);
    Values values;
    bool known = true;
    for (auto [a, b] : sourcescan::Arguments(t, k + 1, close)) {
      std::optional<long> v;
      if (b == a + 1 && t[a].kind == Kind::number) v = Number(t[a].text());
      if (b == a + 1 && t[a].kind == Kind::identifier)
        if (auto f = constants.find(t[a].text()); f != constants.end()) v = f->second;
      if (b == a + 2 && IsPunct(t[a], "-") && t[a + 1].kind == Kind::number)
        if ((v = Number(t[a + 1].text()))) v = -*v;
      if (!v) known = false;
      if (v) values.push_back(*v);
    }
    if (known && !values.empty()) (*out)[name] = values;
  }
}

struct Scope {
  const Constants* local;
  const Constants* global;
  const Arrays* arrays;
  std::optional<long> Constant(std::string_view name) const {
    if (auto f = local->find(name); f != local->end()) return f->second;
    if (auto f = global->find(name); f != global->end()) return f->second;
    return std::nullopt;
  }
};

// The values the tokens [a, b) may have: numbers, named constants, casts, parentheses,
// a choice between two such and sums of them; empty when any part is unknown.
Values Evaluate(const Tokens& t, std::size_t a, std::size_t b, const Scope& scope) {
  if (a >= b) return {};
  // Whole parentheses.
  if (IsPunct(t[a], "(") && sourcescan::Closing(t, a) == b - 1) return Evaluate(t, a + 1, b - 1, scope);
  // A cast.
  if (t[a].kind == Kind::identifier && t[a].text().find("_cast") != std::string::npos && a + 1 < b &&
      IsPunct(t[a + 1], "<")) {
    std::size_t k = a + 2;
    while (k < b && !IsPunct(t[k], ">")) ++k;
    if (k + 1 < b && IsPunct(t[k + 1], "(") && sourcescan::Closing(t, k + 1) == b - 1)
      return Evaluate(t, k + 2, b - 1, scope);
    return {};
  }
  // The top-level operators.
  int depth = 0;
  std::size_t question = 0, colon = 0, plus = 0;
  for (std::size_t i = a; i < b; ++i) {
    if (t[i].kind != Kind::punct) continue;
    const std::string_view p = t[i].text();
    if (p == "(" || p == "[" || p == "{") ++depth;
    if (p == ")" || p == "]" || p == "}") --depth;
    if (depth) continue;
    if (p == "?" && !question) question = i;
    if (p == ":" && question && !colon) colon = i;
    if ((p == "+" || p == "-") && i > a && !question) plus = i;
  }
  if (question && colon) {
    Values x = Evaluate(t, question + 1, colon, scope), y = Evaluate(t, colon + 1, b, scope);
    if (x.empty() || y.empty()) return {};
    x.insert(x.end(), y.begin(), y.end());
    return x;
  }
  if (plus) {
    const Values x = Evaluate(t, a, plus, scope), y = Evaluate(t, plus + 1, b, scope);
    Values sums;
    for (long u : x)
      for (long v : y) sums.push_back(t[plus].text() == "+" ? u + v : u - v);
    return sums;
  }
  if (IsPunct(t[a], "-")) {
    Values x = Evaluate(t, a + 1, b, scope);
    for (long& v : x) v = -v;
    return x;
  }
  // An element of a constant array: any of them.
  if (t[a].kind == Kind::identifier && a + 1 < b && IsPunct(t[a + 1], "[") && sourcescan::Closing(t, a + 1) == b - 1)
    if (auto f = scope.arrays->find(t[a].text()); f != scope.arrays->end()) return f->second;
  // A (qualified) name or a number.
  std::size_t last = b - 1;
  for (std::size_t i = a; i < last; ++i)
    if (!(t[i].kind == Kind::identifier || IsPunct(t[i], "::"))) return {};
  if (t[last].kind == Kind::number) {
    if (last != a) return {};
    const std::optional<long> v = Number(t[last].text());
    return v ? Values{*v} : Values{};
  }
  if (t[last].kind != Kind::identifier) return {};
  const std::optional<long> v = scope.Constant(t[last].text());
  return v ? Values{*v} : Values{};
}

// A single name among the tokens [a, b).
std::string_view SingleName(const Tokens& t, std::size_t a, std::size_t b) {
  return b == a + 1 && t[a].kind == Kind::identifier ? t[a].text() : std::string_view();
}

// The condition of a top-level `c ? a : b` among the tokens [a, b), as text; empty without one.
std::string Condition(const Tokens& t, std::pair<std::size_t, std::size_t> range) {
  int depth = 0;
  std::string condition;
  for (std::size_t i = range.first; i < range.second; ++i) {
    const std::string_view p = t[i].text();
    if (t[i].kind == Kind::punct && (p == "(" || p == "[")) ++depth;
    if (t[i].kind == Kind::punct && (p == ")" || p == "]")) --depth;
    if (depth == 0 && t[i].kind == Kind::punct && p == "?") return condition;
    condition += p;
    condition += ' ';
  }
  return std::string();
}

bool SameChoice(const Tokens& t, std::pair<std::size_t, std::size_t> a, std::pair<std::size_t, std::size_t> b) {
  const std::string condition = Condition(t, a);
  return !condition.empty() && condition == Condition(t, b);
}

struct Definition {
  std::string name;
  std::vector<std::string> params;
  std::size_t bodyOpen, bodyClose;
  bool fileLocal = false;  // in an unnamed namespace: another file's routine of that name is another
};

// Function definitions: a name, its parameters and a body.
std::vector<Definition> Definitions(const Tokens& t) {
  std::vector<Definition> out;
  // The spans of the unnamed namespaces.
  std::vector<std::pair<std::size_t, std::size_t>> unnamed;
  for (std::size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i].kind == Kind::identifier && t[i].text() == "namespace" && IsPunct(t[i + 1], "{"))
      unnamed.emplace_back(i + 1, sourcescan::Closing(t, i + 1));
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    if (t[i].kind != Kind::identifier || !IsPunct(t[i + 1], "(") || kKeywords.count(t[i].text())) continue;
    const Token& before = t[i - 1];
    if (!(before.kind == Kind::identifier || IsPunct(before, "*") || IsPunct(before, "&") || IsPunct(before, ">") ||
          IsPunct(before, "::")))
      continue;
    if (before.kind == Kind::identifier &&
        (before.text() == "return" || before.text() == "else" || before.text() == "new"))
      continue;
    const std::size_t close = sourcescan::Closing(t, i + 1);
    std::size_t k = close + 1;
    while (k < t.size() && t[k].kind == Kind::identifier &&
           (t[k].text() == "const" || t[k].text() == "noexcept" || t[k].text() == "override"))
      ++k;
    if (k >= t.size() || !IsPunct(t[k], "{")) continue;
    Definition d{std::string(t[i].text()), {}, k, sourcescan::Closing(t, k)};
    for (const auto& [open, close] : unnamed) d.fileLocal = d.fileLocal || (i > open && i < close);
    for (auto [a, b] : sourcescan::Arguments(t, i + 1, close)) {
      std::size_t end = b;
      for (std::size_t j = a; j < b; ++j)
        if (IsPunct(t[j], "=") || IsPunct(t[j], "[")) {
          end = j;
          break;
        }
      std::string_view name;
      for (std::size_t j = a; j < end; ++j)
        if (t[j].kind == Kind::identifier) name = t[j].text();
      d.params.emplace_back(name);
    }
    out.push_back(d);
    i = k;  // nested definitions (lambdas) are taken as calls in this body
  }
  return out;
}

struct Call {
  std::size_t at;  // the reader's name token
  std::vector<std::pair<std::size_t, std::size_t>> args;
};

// The calls of readers among the tokens [a, b).
std::vector<Call> Calls(const Tokens& t, std::size_t a, std::size_t b, const Readers& global, const Readers& local) {
  std::vector<Call> out;
  for (std::size_t i = a; i + 1 < b; ++i) {
    if (t[i].kind != Kind::identifier || !IsPunct(t[i + 1], "(")) continue;
    if (!global.count(t[i].text()) && !local.count(t[i].text())) continue;
    out.push_back({i, sourcescan::Arguments(t, i + 1, sourcescan::Closing(t, i + 1))});
  }
  return out;
}

const std::set<Slot>* SlotsOf(std::string_view name, const Readers& global, const Readers& local) {
  if (auto f = local.find(name); f != local.end()) return &f->second;
  if (auto f = global.find(name); f != global.end()) return &f->second;
  return nullptr;
}

struct Named {
  std::string where;
  long list, index;
};

struct Walk {
  std::vector<Named> named;
  int calls = 0;       // calls of readers outside their own definitions
  int unresolved = 0;  // of those, with a list or an index the walk cannot tell
  std::set<std::string> readers;
};

Walk WalkSources() {
  const std::string root = KELVQ_SOURCE_DIR;
  std::vector<std::string> folders;
  for (const std::string& f : sourcescan::LayerFolders(root))
    if (f != "platform" && f != "kernel") folders.push_back(f);
  const std::vector<SourceFile> files = sourcescan::ReadSources(root, folders);

  Constants headerConstants;
  std::vector<Constants> fileConstants(files.size());
  std::vector<Arrays> fileArrays(files.size());
  std::set<std::string, std::less<>> declaredInHeaders;
  for (std::size_t f = 0; f < files.size(); ++f) {
    CollectConstants(files[f].tokens, &fileConstants[f]);
    CollectArrays(files[f].tokens, fileConstants[f], &fileArrays[f]);
    if (!files[f].header) continue;
    CollectConstants(files[f].tokens, &headerConstants);
    const Tokens& t = files[f].tokens;
    // A routine declared in a class or struct body is a member: a file's own routine of the
    // same name stays the file's own.
    std::vector<bool> classBodies;  // per open brace
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      if (IsPunct(t[i], "{")) {
        bool body = false;
        for (std::size_t k = i; k-- > 0 && !body;) {
          if (IsPunct(t[k], ";") || IsPunct(t[k], "{") || IsPunct(t[k], "}") || IsPunct(t[k], ")")) break;
          body = t[k].kind == Kind::identifier && (t[k].text() == "class" || t[k].text() == "struct");
        }
        classBodies.push_back(body);
      } else if (IsPunct(t[i], "}")) {
        if (!classBodies.empty()) classBodies.pop_back();
      } else if (t[i].kind == Kind::identifier && IsPunct(t[i + 1], "(") &&
                 std::find(classBodies.begin(), classBodies.end(), true) == classBodies.end()) {
        declaredInHeaders.emplace(t[i].text());
      }
    }
  }

  // The toolbox's reader, then every routine that hands a list and an index on to a reader.
  Readers global = {{"GetIndString", {Slot{{1, 0}, {2, 0}}}}};
  std::vector<Readers> local(files.size());
  std::vector<std::vector<Definition>> definitions(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) definitions[f] = Definitions(files[f].tokens);
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t f = 0; f < files.size(); ++f) {
      const Tokens& t = files[f].tokens;
      const Scope scope{&fileConstants[f], &headerConstants, &fileArrays[f]};
      for (const Definition& d : definitions[f]) {
        for (const Call& c : Calls(t, d.bodyOpen, d.bodyClose, global, local[f])) {
          for (const Slot& s : *SlotsOf(t[c.at].text(), global, local[f])) {
            auto source = [&](const Source& from, Source* to) {
              if (from.arg < 0) {
                *to = from;
                return true;
              }
              if (from.arg >= static_cast<int>(c.args.size())) return false;
              const auto [a, b] = c.args[from.arg];
              const std::string_view name = SingleName(t, a, b);
              for (std::size_t p = 0; !name.empty() && p < d.params.size(); ++p)
                if (d.params[p] == name) {
                  *to = Source{static_cast<int>(p), 0};
                  return true;
                }
              const Values v = Evaluate(t, a, b, scope);
              if (v.size() != 1) return false;
              *to = Source{-1, v[0]};
              return true;
            };
            Slot derived;
            if (!source(s.list, &derived.list) || !source(s.index, &derived.index)) continue;
            if (derived.list.arg < 0 && derived.index.arg < 0) continue;
            Readers& into = declaredInHeaders.count(d.name) && !d.fileLocal ? global : local[f];
            grew = into[d.name].insert(derived).second || grew;
          }
        }
      }
    }
  }

  Walk walk;
  for (const auto& [name, slots] : global) walk.readers.insert(name);
  for (const Readers& r : local)
    for (const auto& [name, slots] : r) walk.readers.insert(name);
  for (std::size_t f = 0; f < files.size(); ++f) {
    const Tokens& t = files[f].tokens;
    const Scope scope{&fileConstants[f], &headerConstants, &fileArrays[f]};
    for (const Call& c : Calls(t, 0, t.size(), global, local[f])) {
      // A definition's or declaration's own parameter list is not a call.
      const Token& before = t[c.at > 0 ? c.at - 1 : 0];
      if (c.at > 0 && ((before.kind == Kind::identifier && !kKeywords.count(before.text())) || IsPunct(before, "*") ||
                       IsPunct(before, "&") || IsPunct(before, "::")))
        continue;
      for (const Slot& s : *SlotsOf(t[c.at].text(), global, local[f])) {
        auto values = [&](const Source& from) -> Values {
          if (from.arg < 0) return {from.fixed};
          if (from.arg >= static_cast<int>(c.args.size())) return {};
          return Evaluate(t, c.args[from.arg].first, c.args[from.arg].second, scope);
        };
        ++walk.calls;
        const Values lists = values(s.list), indexes = values(s.index);
        if (lists.empty() || indexes.empty()) {
          ++walk.unresolved;
          continue;
        }
        // `c ? listA : listB` with `c ? indexA : indexB` names two entries, not four.
        const bool paired = lists.size() == 2 && indexes.size() == 2 && s.list.arg >= 0 && s.index.arg >= 0 &&
                            SameChoice(t, c.args[s.list.arg], c.args[s.index.arg]);
        for (std::size_t l = 0; l < lists.size(); ++l)
          for (std::size_t i = 0; i < indexes.size(); ++i)
            // List 0 names no list and index 0 no entry (a prompt given as text, or none).
            if ((!paired || l == i) && lists[l] != 0 && indexes[i] > 0)
              walk.named.push_back(
                  {files[f].path + ":" + std::to_string(t[c.at].line) + " " + std::string(t[c.at].text()), lists[l],
                   indexes[i]});
      }
    }
  }
  return walk;
}

std::string Entry(long list, long index) {
  unsigned char text[256] = {};
  GetIndString(text, static_cast<std::int16_t>(list), static_cast<std::int16_t>(index));
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

TEST(StringLists, EveryEntryTheCodeNamesHasText) {
  const Walk walk = WalkSources();
  // The walk must see the routines the program reads its lists through.
  for (const char* reader :
       {"GetIndCString", "GetIndPString", "ShowError", "AskSaveFileName", "AskOpenFileOfType", "OpenSupportFile"})
    EXPECT_TRUE(walk.readers.count(reader)) << reader << " is not known to hand on a list and an index";
  ASSERT_GT(walk.named.size(), 500u);
  std::set<std::pair<long, long>> entries;
  for (const Named& n : walk.named) {
    entries.insert({n.list, n.index});
    EXPECT_FALSE(Entry(n.list, n.index).empty())
        << n.where << " shows STR# " << n.list << "/" << n.index << ", which is empty";
  }
  std::printf("%zu entries named by %d calls through %zu readers; %d calls name a list or an index only at run time\n",
              entries.size(), walk.calls, walk.readers.size(), walk.unresolved);
}

}  // namespace
