// Tokens of resource scripts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rc {

// Every error names the script and line it comes from.
class Error : public std::runtime_error {
 public:
  Error(const std::string& file, int line, const std::string& message)
      : std::runtime_error(file + ":" + std::to_string(line) + ": error: " + message) {}
};

enum class TokenKind { End, Number, String, Identifier, LeftBrace, RightBrace, Comma, Bar };

struct Token {
  TokenKind kind = TokenKind::End;
  std::int64_t number = 0;
  std::string text;  // identifiers as written; strings in Windows-1252
  int line = 0;
};

class Lexer {
 public:
  Lexer(std::string file, std::string source);

  const Token& Peek() const { return current_; }
  Token Next();
  const std::string& file() const { return file_; }
  [[noreturn]] void Fail(int line, const std::string& message) const { throw Error(file_, line, message); }

 private:
  Token Scan();
  void SkipSpaceAndComments();
  std::string ScanString(int line);

  std::string file_;
  std::string src_;
  std::size_t pos_ = 0;
  int line_ = 1;
  Token current_;
};

std::string Describe(const Token& t);

}  // namespace rc
