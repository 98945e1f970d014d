// kelvq_helpc: builds the help file from its text source.
//   kelvq_helpc -o "help file" source.txt
//
// Source: UTF-8 text. A line "@id title" starts a topic; the lines after it, up to the
// next topic, are its text. Lines of one paragraph are joined with a blank; an empty
// line starts a new paragraph. Lines starting with "#" are comments.
//
// Output (little-endian): 32 bytes of signature, i32 topic count, then per topic i16 id,
// i16 title length, the title, i16 text length, the text and a terminating zero (counted
// in the text length).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/win32/codepage.h"

namespace {

struct Topic {
  long id = 0;
  std::string title;
  std::string text;
};

void Put16(std::string& out, long v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, long v) {
  Put16(out, v & 0xFFFF);
  Put16(out, (v >> 16) & 0xFFFF);
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

int Fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": error: " << what << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, source;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) output = argv[++i];
    else if (!arg.empty() && arg[0] == '-') source.clear(), output.clear(), i = argc;
    else source = arg;
  }
  if (output.empty() || source.empty()) {
    std::cerr << "usage: kelvq_helpc -o \"help file\" source.txt\n";
    return 2;
  }
  std::ifstream in(source, std::ios::binary);
  if (!in) return Fail(source, "cannot be read");

  std::vector<Topic> topics;
  std::string line;
  bool paragraphOpen = false;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = source + ":" + std::to_string(number);
    if (!line.empty() && line[0] == '#') continue;
    if (!line.empty() && line[0] == '@') {
      std::size_t end = 1;
      if (end < line.size() && line[end] == '-') ++end;
      while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
      if (end == 1 || (end == 2 && line[1] == '-')) return Fail(where, "a topic needs a number");
      Topic t;
      t.id = std::stol(line.substr(1, end - 1));
      if (t.id < -32768 || t.id > 32767) return Fail(where, "topic number out of range");
      t.title = win32::Utf8ToCp1252(Trim(line.substr(end)));
      if (t.title.size() > 255) return Fail(where, "title too long");
      topics.push_back(std::move(t));
      paragraphOpen = false;
      continue;
    }
    std::string text = Trim(line);
    if (topics.empty()) {
      if (text.empty()) continue;
      return Fail(where, "text before the first topic");
    }
    std::string& body = topics.back().text;
    if (text.empty()) {
      paragraphOpen = false;
      continue;
    }
    if (!body.empty()) body += paragraphOpen ? " " : "\r\r";
    body += win32::Utf8ToCp1252(text);
    paragraphOpen = true;
  }

  std::string bytes = "kelvQ help text";
  bytes.resize(32, '\0');
  Put32(bytes, static_cast<long>(topics.size()));
  for (const Topic& t : topics) {
    // The text keeps its terminator inside its length.
    if (t.text.size() + 1 > 32767) return Fail(source, "text of topic " + std::to_string(t.id) + " too long");
    Put16(bytes, t.id);
    Put16(bytes, static_cast<long>(t.title.size()));
    bytes += t.title;
    Put16(bytes, static_cast<long>(t.text.size() + 1));
    bytes += t.text;
    bytes.push_back('\0');
  }
  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(output, "cannot be written");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return Fail(output, "cannot be written");
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::remove(temporary.c_str());
    return Fail(output, "cannot be written");
  }
  return 0;
}
