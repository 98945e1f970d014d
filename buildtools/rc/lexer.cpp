/*
 * Turns the text of a resource script into tokens, one ahead of the caller. Scan first lets
 * SkipSpaceAndComments move to the next significant character, then picks the token kind from that
 * character, handing quoted text to ScanString. All of them advance the shared position and line
 * count, so text is read once, front to back. A malformed token throws an Error carrying the
 * script name and line, and there is no recovery after it.
 */
#include "lexer.h"

#include <algorithm>

#include "platform/win32/codepage.h"

namespace rc {
namespace {

// Plain ASCII ranges, independent of the locale. Bytes above 127 fail every test here, so outside
// strings and comments they end in the "unexpected character" error.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

// The digit's value, or -1 for any other character; callers use the sign as their test for "is a
// hexadecimal digit".
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The first token is scanned here so that Peek works at once, which means a script that starts
// badly throws from the constructor.
Lexer::Lexer(std::string file, std::string source) : file_(std::move(file)), src_(std::move(source)) {
  if (src_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;  // byte-order mark
  current_ = Scan();
}

// Hands out the waiting token and scans its successor, so an error in the following token is
// thrown before this one is returned. End is not scanned past: further calls keep returning it.
Token Lexer::Next() {
  Token t = current_;
  if (t.kind != TokenKind::End) current_ = Scan();
  return t;
}

void Lexer::SkipSpaceAndComments() {
  while (pos_ < src_.size()) {
    char c = src_[pos_];
    if (c == '\n') {
      ++line_;
      ++pos_;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++pos_;
    } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
      while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
    } else if (c == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '*') {
      // The opening line is kept because line_ has run on to the end of the file by the time an
      // unclosed comment is noticed.
      int start = line_;
      pos_ += 2;
      while (pos_ + 1 < src_.size() && !(src_[pos_] == '*' && src_[pos_ + 1] == '/')) {
        if (src_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ + 1 >= src_.size()) Fail(start, "comment is not closed");
      pos_ += 2;
    } else {
      break;
    }
  }
}

// The token takes the line it starts on, read after the skipping. At the end of the source the
// default kind, End, goes back with that line.
Token Lexer::Scan() {
  SkipSpaceAndComments();
  Token t;
  t.line = line_;
  if (pos_ >= src_.size()) return t;
  char c = src_[pos_];
  switch (c) {
    case '{': ++pos_; t.kind = TokenKind::LeftBrace; return t;
    case '}': ++pos_; t.kind = TokenKind::RightBrace; return t;
    case ',': ++pos_; t.kind = TokenKind::Comma; return t;
    case '|': ++pos_; t.kind = TokenKind::Bar; return t;
    case '"':
      t.kind = TokenKind::String;
      t.text = ScanString(line_);
      return t;
    default: break;
  }
  // A minus sign belongs to a number just when a digit follows directly; "- 5" fails as an
  // unexpected character.
  bool negative = c == '-' && pos_ + 1 < src_.size() && IsDigit(src_[pos_ + 1]);
  if (IsDigit(c) || negative) {
    std::size_t start = pos_;
    if (negative) ++pos_;
    std::int64_t value = 0;
    // Without the 0x prefix digits are decimal even after a leading zero: 010 is 10.
    if (src_[pos_] == '0' && pos_ + 1 < src_.size() && (src_[pos_ + 1] == 'x' || src_[pos_ + 1] == 'X')) {
      pos_ += 2;
      if (pos_ >= src_.size() || HexValue(src_[pos_]) < 0) Fail(line_, "hexadecimal number has no digits");
      while (pos_ < src_.size() && HexValue(src_[pos_]) >= 0) {
        value = value * 16 + HexValue(src_[pos_++]);
        // Checked after each digit, so value stays far inside 64 bits however long the number is.
        // The limit applies before the sign, which allows -0xFFFFFFFF to 0xFFFFFFFF.
        if (value > 0xFFFFFFFFLL) Fail(line_, "number is too large");
      }
    } else {
      while (pos_ < src_.size() && IsDigit(src_[pos_])) {
        value = value * 10 + (src_[pos_++] - '0');
        if (value > 0xFFFFFFFFLL) Fail(line_, "number is too large");
      }
    }
    // A letter straight after the digits is an error, not a new token: 12ab is reported as '12a'.
    if (pos_ < src_.size() && IsIdentChar(src_[pos_]))
      Fail(line_, "malformed number '" + src_.substr(start, pos_ - start + 1) + "'");
    t.kind = TokenKind::Number;
    t.number = negative ? -value : value;
    return t;
  }
  if (IsIdentStart(c)) {
    std::size_t start = pos_;
    while (pos_ < src_.size() && IsIdentChar(src_[pos_])) ++pos_;
    t.text = src_.substr(start, pos_ - start);
    // BEGIN and END become the same kinds as the braces, so a parser sees one form. The match is
    // case-sensitive: "Begin" stays an identifier.
    if (t.text == "BEGIN") t.kind = TokenKind::LeftBrace;
    else if (t.text == "END") t.kind = TokenKind::RightBrace;
    else t.kind = TokenKind::Identifier;
    return t;
  }
  if (c == '#') Fail(line_, "preprocessor lines are not supported");
  Fail(line_, std::string("unexpected character '") + c + "'");
}

// The text between quotes: UTF-8 converted to Windows-1252; escapes give bytes as they stand.
std::string Lexer::ScanString(int line) {
  ++pos_;  // opening quote
  std::string out;
  std::string run;  // UTF-8 not yet converted
  // Converts the pending plain text as a whole, since a UTF-8 character may span several bytes. A
  // question mark typed in the script is in both counts; a surplus after conversion means a
  // character was lost.
  auto flush = [&] {
    if (run.empty()) return;
    std::string converted = win32::Utf8ToCp1252(run);
    // The converter marks what it cannot map with '?'.
    if (std::count(converted.begin(), converted.end(), '?') != std::count(run.begin(), run.end(), '?'))
      Fail(line, "string holds a character that Windows-1252 cannot represent (or invalid UTF-8)");
    out += converted;
    run.clear();
  };
  while (true) {
    if (pos_ >= src_.size() || src_[pos_] == '\n') Fail(line, "string is not closed on its line");
    char c = src_[pos_++];
    if (c == '"') break;
    if (c != '\\') {
      run.push_back(c);
      continue;
    }
    if (pos_ >= src_.size()) Fail(line, "string is not closed on its line");
    char e = src_[pos_++];
    char byte;
    switch (e) {
      case 'n': byte = '\n'; break;
      case 't': byte = '\t'; break;
      case 'r': byte = '\r'; break;
      case '0': byte = '\0'; break;
      case '\\': byte = '\\'; break;
      case '"': byte = '"'; break;
      case '\'': byte = '\''; break;
      case 'x': {
        // Exactly two digits are taken: \x41 gives 4 * 16 + 1 = 65, and in \x414 the last 4 is
        // ordinary text.
        int hi = pos_ < src_.size() ? HexValue(src_[pos_]) : -1;
        int lo = pos_ + 1 < src_.size() ? HexValue(src_[pos_ + 1]) : -1;
        if (hi < 0 || lo < 0) Fail(line, "\\x needs two hexadecimal digits");
        pos_ += 2;
        byte = static_cast<char>(hi * 16 + lo);
        break;
      }
      default: Fail(line, std::string("unknown escape '\\") + e + "' in string");
    }
    // The text before the escape is converted first to keep the order, and the escape's byte goes
    // straight to out so that it is not read as UTF-8.
    flush();
    out.push_back(byte);
  }
  flush();
  return out;
}

// Wording for error messages. String text is held in Windows-1252 and goes back to UTF-8 here.
std::string Describe(const Token& t) {
  switch (t.kind) {
    case TokenKind::End: return "end of file";
    case TokenKind::Number: return "number " + std::to_string(t.number);
    case TokenKind::String: return "string \"" + win32::Cp1252ToUtf8(t.text) + "\"";
    case TokenKind::Identifier: return "'" + t.text + "'";
    case TokenKind::LeftBrace: return "'{'";
    case TokenKind::RightBrace: return "'}'";
    case TokenKind::Comma: return "','";
    case TokenKind::Bar: return "'|'";
  }
  return "?";
}

}  // namespace rc
