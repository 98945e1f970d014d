// Every dialog and alert number the program's code runs has its dialog in the resources. The
// code is read for the calls that run a dialog or an alert (RunDialog, RunAlert, ShowAlert,
// RunPaletteDialog) and for the routines that hand one of their parameters on to them; the
// numbers given there, written out or as named constants, are looked up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testpaths.h"
#include "toolbox/dialogs.h"

namespace {

namespace fs = std::filesystem;

// A source file with its comments, character and string literals blanked (lines kept).
struct Source {
  std::string path;
  std::string text;
  bool header = false;
};

std::string Blank(const std::string& in) {
  std::string out = in;
  enum { code, line, block, str, chr } state = code;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = in[i], next = i + 1 < in.size() ? in[i + 1] : 0;
    switch (state) {
      case code:
        if (c == '/' && next == '/') state = line, out[i] = ' ';
        else if (c == '/' && next == '*') state = block, out[i] = ' ';
        else if (c == '"') state = str;
        else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(in[i - 1])))) state = chr;
        break;
      case line:
        if (c == '\n') state = code;
        else out[i] = ' ';
        break;
      case block:
        if (c == '*' && next == '/') out[i] = out[i + 1] = ' ', ++i, state = code;
        else if (c != '\n') out[i] = ' ';
        break;
      case str:
      case chr:
        if (c == '\\') {
          out[i] = ' ';
          if (i + 1 < out.size() && in[i + 1] != '\n') out[++i] = ' ';
        } else if ((state == str && c == '"') || (state == chr && c == '\'')) {
          state = code;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
    }
  }
  return out;
}

bool Word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The arguments of the call whose '(' is at `open`, split at top-level commas; empty when
// the parentheses do not close.
std::vector<std::string> Arguments(const std::string& text, std::size_t open, std::size_t* close = nullptr) {
  std::vector<std::string> args(1);
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '[' || c == '{') {
      if (depth++ > 0) args.back() += c;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) {
        if (close) *close = i;
        return args;
      }
      args.back() += c;
    } else if (c == ',' && depth == 1) {
      args.emplace_back();
    } else {
      args.back() += c;
    }
  }
  return {};
}

std::string Trim(std::string s) {
  s.erase(0, s.find_first_not_of(" \t\r\n"));
  s.erase(s.find_last_not_of(" \t\r\n") + 1);
  return s;
}

// The places where `name(` is called (not declared: the name is not preceded by a type).
std::vector<std::size_t> CallsOf(const std::string& text, const std::string& name) {
  std::vector<std::size_t> at;
  for (std::size_t i = text.find(name); i != std::string::npos; i = text.find(name, i + 1)) {
    if (i > 0 && (Word(text[i - 1]) || text[i - 1] == ':' || text[i - 1] == '.' || text[i - 1] == '>')) continue;
    std::size_t j = i + name.size();
    if (j < text.size() && Word(text[j])) continue;
    while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j >= text.size() || text[j] != '(') continue;
    at.push_back(j);
  }
  return at;
}

// The routine whose body holds `at`: its name and parameter names, from the nearest
// definition that starts a line above it.
bool EnclosingRoutine(const std::string& text, std::size_t at, std::string* name, std::vector<std::string>* params) {
  std::size_t lineStart = text.rfind('\n', at);
  while (lineStart != std::string::npos && lineStart > 0) {
    const std::size_t begin = lineStart + 1;
    if (begin < text.size() && (std::isalpha(static_cast<unsigned char>(text[begin])))) {
      const std::size_t open = text.find('(', begin);
      const std::size_t end = text.find('\n', begin);
      if (open != std::string::npos && open < end && open < at) {
        std::size_t close = 0;
        const std::vector<std::string> args = Arguments(text, open, &close);
        std::size_t brace = close + 1;
        while (brace < text.size() && (std::isspace(static_cast<unsigned char>(text[brace])) || Word(text[brace])))
          ++brace;  // const, noexcept
        if (!args.empty() && brace < text.size() && text[brace] == '{') {
          std::size_t n = open;
          while (n > begin && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
          std::size_t s = n;
          while (s > begin && Word(text[s - 1])) --s;
          *name = text.substr(s, n - s);
          params->clear();
          for (const std::string& a : args) {
            std::string p = Trim(a.substr(0, a.find('=')));
            std::size_t e = p.size();
            while (e > 0 && !Word(p[e - 1])) --e;
            std::size_t b = e;
            while (b > 0 && Word(p[b - 1])) --b;
            params->push_back(p.substr(b, e - b));
          }
          return true;
        }
      }
    }
    lineStart = text.rfind('\n', lineStart - 1);
  }
  return false;
}

class DialogIds : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path root = KELVQ_SOURCE_DIR;
    const std::set<std::string> skipped{"tests", "build", "bench", "buildtools", "kernel", "platform", "resources",
                                        "support", ".git", "cmake"};
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && (skipped.count(it->path().filename().string()) || it->path().filename().string()[0] == '.')) {
        it.disable_recursion_pending();
        continue;
      }
      const std::string ext = it->path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(it->path());
      std::stringstream all;
      all << in.rdbuf();
      sources_.push_back({fs::relative(it->path(), root).string(), Blank(all.str()), ext == ".h"});
    }
    // Named constants: every `kName = number;`.
    for (const Source& s : sources_) {
      const std::string& t = s.text;
      for (std::size_t i = t.find('k'); i != std::string::npos; i = t.find('k', i + 1)) {
        if ((i > 0 && Word(t[i - 1])) || i + 1 >= t.size() || !std::isupper(static_cast<unsigned char>(t[i + 1]))) continue;
        std::size_t e = i;
        while (e < t.size() && Word(t[e])) ++e;
        std::size_t j = e;
        while (j < t.size() && t[j] == ' ') ++j;
        if (j >= t.size() || t[j] != '=' || (j + 1 < t.size() && t[j + 1] == '=')) continue;
        ++j;
        while (j < t.size() && t[j] == ' ') ++j;
        std::size_t d = j;
        if (d < t.size() && t[d] == '-') ++d;
        std::size_t f = d;
        while (f < t.size() && std::isdigit(static_cast<unsigned char>(t[f]))) ++f;
        if (f == d || (f < t.size() && t[f] != ';' && t[f] != ',')) continue;
        constants_[t.substr(i, e - i)].insert(std::stol(t.substr(j, f - j)));
      }
    }
  }

  // The dialog numbers an argument names: numbers from 100 up and named constants, in
  // every branch of a choice; false when it names one another way (a variable).
  bool Numbers(const std::string& argument, std::set<long>* out) const {
    std::string a = argument;
    // A choice's condition names no dialog.
    if (const std::size_t q = a.find('?'); q != std::string::npos) a = a.substr(q + 1);
    bool found = false;
    for (std::size_t i = 0; i < a.size();) {
      if (std::isdigit(static_cast<unsigned char>(a[i])) && (i == 0 || !Word(a[i - 1]))) {
        std::size_t e = i;
        while (e < a.size() && Word(a[e])) ++e;
        const long v = std::strtol(a.substr(i, e - i).c_str(), nullptr, 0);
        if (v >= 100) out->insert(v), found = true;
        i = e;
      } else if (Word(a[i]) && (i == 0 || !Word(a[i - 1]))) {
        std::size_t e = i;
        while (e < a.size() && Word(a[e])) ++e;
        auto c = constants_.find(a.substr(i, e - i));
        if (c != constants_.end()) {
          for (long v : c->second)
            if (v >= 100) out->insert(v), found = true;
        }
        i = e;
      } else {
        ++i;
      }
    }
    return found;
  }

  std::vector<Source> sources_;
  std::map<std::string, std::set<long>> constants_;
};

struct Runner {
  std::string name;
  std::size_t argument;
  std::string file;  // where a routine of the code's own is defined, empty for the four
  bool global;       // declared in a header: its callers may be anywhere
};

TEST_F(DialogIds, EveryDialogAndAlertTheCodeRunsIsInTheResources) {
  std::vector<Runner> runners{{"RunDialog", 0, "", true},
                              {"RunAlert", 0, "", true},
                              {"ShowAlert", 0, "", true},
                              {"RunPaletteDialog", 2, "", true}};
  std::map<long, std::string> ids;  // a number and where it is run
  std::set<std::string> known;
  for (std::size_t r = 0; r < runners.size(); ++r) {
    const Runner runner = runners[r];
    known.insert(runner.name);
    for (const Source& s : sources_) {
      if (!runner.global && s.path != runner.file) continue;
      for (std::size_t open : CallsOf(s.text, runner.name)) {
        const std::vector<std::string> args = Arguments(s.text, open);
        if (args.size() <= runner.argument) continue;
        const std::string arg = Trim(args[runner.argument]);
        const std::string where = s.path + ":" + std::to_string(1 + std::count(s.text.begin(), s.text.begin() + open, '\n'));
        std::set<long> numbers;
        if (Numbers(arg, &numbers)) {
          for (long n : numbers) ids.emplace(n, where);
          continue;
        }
        // A parameter handed on: the routine runs what its callers give it.
        std::string routine;
        std::vector<std::string> params;
        if (!EnclosingRoutine(s.text, open, &routine, &params)) continue;
        const auto p = std::find(params.begin(), params.end(), arg);
        if (p == params.end() || known.count(routine)) continue;
        bool declared = false;
        for (const Source& h : sources_)
          if (h.header && !CallsOf(h.text, routine).empty()) declared = true;
        runners.push_back({routine, static_cast<std::size_t>(p - params.begin()), s.path, declared});
        known.insert(routine);
      }
    }
  }
  // The dialogs of the drafting windows, which this program does not have, run nothing.
  const std::set<long> absentByDesign{5037, 5039, 5070};
  std::ostringstream missing;
  for (const auto& [id, where] : ids)
    if (!absentByDesign.count(id) && !FindDialogTemplate(static_cast<std::int32_t>(id)))
      missing << "  " << id << " (run at " << where << ")\n";
  EXPECT_EQ(missing.str(), "") << "dialogs and alerts the code runs that are not in the resources";
  EXPECT_GT(ids.size(), 120u) << "the reading of the code found too few";
  EXPECT_GT(runners.size(), 8u) << "routines that hand a number on";
}

}  // namespace
