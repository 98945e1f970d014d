#include "files/filedialogs.h"

#include "shell/leastcalls.h"
#include "toolbox/resources.h"
#include "toolbox/stdfile.h"

void AskSaveFileName(SFReply* reply, std::int16_t promptList, std::int16_t promptItem, std::int16_t nameList,
                     std::int16_t nameItem) {
  RecordLeastCall("AskSaveFileName");
  unsigned char prompt[256];
  unsigned char name[256];
  GetIndString(prompt, promptList, promptItem);
  GetIndString(name, nameList, nameItem);
  SFPPutFile(Point{80, 80}, prompt, name, nullptr, reply);
}
