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

#include "buildtools/sourcetool.h"
#include "platform/win32/codepage.h"

namespace {

using sourcetool::Fail;
using sourcetool::Put16;
using sourcetool::Put32;
using sourcetool::Trim;

struct Topic {
  long id = 0;
  std::string title;
  std::string text;
};

}  // namespace

int main(int argc, char** argv) {
  std::string output, source;
  if (!sourcetool::ReadArguments(argc, argv, "kelvq_helpc -o \"help file\" source.txt", &output, &source)) return 2;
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
  return sourcetool::WriteOutput(output, bytes);
}
