// The put-file dialog with the program's prompts, in its least form until the file
// dialogs land: the platform's save dialog with the two texts of the string lists.
#pragma once

#include <cstdint>

struct SFReply;

void AskSaveFileName(SFReply* reply, std::int16_t promptList, std::int16_t promptItem, std::int16_t nameList,
                     std::int16_t nameItem);
