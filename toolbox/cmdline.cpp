/*
 * Reads the process command line and turns it into a print flag, a file count and single files
 * split into folder and name. Both entry points split the line anew on each call and keep no
 * state. Tokenise drops the program name first, so its path is never taken for a file.
 */
#include "toolbox/cmdline.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/strings.h"
#include "platform/win32/system.h"
#include "toolbox/files.h"

namespace {

constexpr std::size_t kMaxToken = 258;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct Token {
  std::string withQuotes;  // as ParseCommandLine compares it
  std::string text;        // the quotes dropped
};

// Splits the command line after the program name into tokens.
std::vector<Token> Tokenise(const char* line) {
  std::vector<Token> tokens;
  if (!line) return tokens;
  const char* p = line;
  if (*p == '"') {
    // A quoted program name may hold blanks, so go to its closing quote; without one there are no
    // tokens.
    p = std::strchr(p + 1, '"');
    if (!p) return tokens;
  }
  while (*p && !IsBlank(*p)) ++p;
  if (!*p) return tokens;
  while (IsBlank(*p)) ++p;
  while (*p) {
    const char* start = p;
    bool quoted = *p == '"';
    const char* end = start + 1;
    if (quoted) {
      while (*end && *end != '"') ++end;
      if (*end == '"') ++end;  // the closing quote belongs to the token
    } else {
      while (*end && !IsBlank(*end)) ++end;
    }
    std::size_t length = static_cast<std::size_t>(end - start);
    // The limit counts the quotes too. A run of 300 characters without blanks gives tokens of 258
    // and 42.
    bool cut = length > kMaxToken;
    if (cut) length = kMaxToken;
    Token t;
    t.withQuotes.assign(start, length);
    t.text = t.withQuotes;
    if (quoted) {
      t.text.erase(0, 1);
      // A cut token has lost its end, so only a whole one can have a closing quote to drop.
      if (!cut && !t.text.empty() && t.text.back() == '"') t.text.pop_back();
    }
    tokens.push_back(std::move(t));
    p = start + length;
    // A token cut at the limit goes on as the next token.
    if (!cut)
      while (IsBlank(*p)) ++p;
  }
  return tokens;
}

bool IsPrintSwitch(const std::string& s) { return win32::lstrcmpiA(s.c_str(), "/p") == 0; }

}  // namespace

void ParseCommandLine(std::int16_t* printFlag, std::int16_t* fileCount) {
  *printFlag = 0;
  *fileCount = 0;
  for (const Token& t : Tokenise(win32::GetCommandLineA())) {
    if (IsPrintSwitch(t.withQuotes))
      *printFlag = 1;
    else if (*fileCount < 32767)
      ++*fileCount;
  }
}

void GetCommandLineFile(std::int16_t fileNumber, CommandLineFile* file) {
  // Nine bytes cover the folder number and the length byte, which is enough to mark "no file"; the
  // rest of the name is left untouched.
  std::memset(file, 0, 9);
  if (fileNumber < 1) return;
  std::int16_t n = 0;
  for (const Token& t : Tokenise(win32::GetCommandLineA())) {
    if (IsPrintSwitch(t.text)) continue;
    if (++n < fileNumber) continue;
    std::size_t slash = t.text.find_last_of('\\');
    // The folder must be non-empty, so a file directly after a leading backslash is left out as
    // well.
    if (slash == std::string::npos || slash == 0) return;  // a bare name gives no file
    std::string name = t.text.substr(slash + 1);
    if (name.size() > 255) return;
    std::int16_t folder = 0;
    // The record is filled only after the folder is accepted, so a failure leaves it marked empty.
    if (GetWorkingDirNumber(t.text.substr(0, slash).c_str(), &folder) != noErr) return;
    file->folder = folder;
    file->name[0] = static_cast<unsigned char>(name.size());
    std::memcpy(file->name + 1, name.data(), name.size());
    return;
  }
}

void ReleaseCommandLine(std::int16_t) {}
