#include "files/filedialogs.h"

#include <cstring>

#include "shell/leastcalls.h"
#include "toolbox/resources.h"
#include "toolbox/stdfile.h"

namespace {

void TextOrListItem(unsigned char* out, const char* text, std::int16_t list, std::int16_t index) {
  if (text) {
    std::size_t n = std::strlen(text);
    if (n > 255) n = 255;
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, text, n);
    return;
  }
  GetIndString(out, list, index);
}

}  // namespace

void AskSaveFileName(SFReply* reply, std::int16_t promptList, std::int16_t promptItem, std::int16_t nameList,
                     std::int16_t nameItem) {
  RecordLeastCall("AskSaveFileName");
  unsigned char prompt[256];
  unsigned char name[256];
  GetIndString(prompt, promptList, promptItem);
  GetIndString(name, nameList, nameItem);
  SFPPutFile(Point{80, 80}, prompt, name, nullptr, reply);
}

std::int16_t AskSaveFileName(SFReply* reply, std::int16_t, const char* defaultName, std::int16_t nameList,
                             std::int16_t nameIndex, const char* prompt, std::int16_t promptList,
                             std::int16_t promptIndex, std::int16_t) {
  RecordLeastCall("AskSaveFileName");
  unsigned char promptText[256];
  unsigned char name[256];
  TextOrListItem(promptText, prompt, promptList, promptIndex);
  TextOrListItem(name, defaultName, nameList, nameIndex);
  SFPPutFile(Point{80, 80}, promptText, name, nullptr, reply);
  return 0;
}

std::int16_t AskOpenFileOfType(SFReply* reply, std::int16_t, const char*, std::int16_t, std::int16_t,
                               const char* prompt, std::int16_t promptList, std::int16_t promptIndex, std::int16_t,
                               std::int16_t) {
  RecordLeastCall("AskOpenFileOfType");
  unsigned char promptText[256];
  TextOrListItem(promptText, prompt, promptList, promptIndex);
  SFGetFile(Point{80, 80}, promptText, nullptr, -1, nullptr, nullptr, reply);
  return 0;
}
