// The put-file and get-file dialogs with the program's prompts, in their least form until
// the file dialogs land: the platform's save and open dialogs with the texts of the string
// lists (a given text before a list's); no file-type row narrows the choice.
#pragma once

#include <cstdint>

struct SFReply;

void AskSaveFileName(SFReply* reply, std::int16_t promptList, std::int16_t promptItem, std::int16_t nameList,
                     std::int16_t nameItem);
// The forms the file-type table's callers use; 0.
std::int16_t AskSaveFileName(SFReply* reply, std::int16_t ignored, const char* defaultName, std::int16_t nameList,
                             std::int16_t nameIndex, const char* prompt, std::int16_t promptList,
                             std::int16_t promptIndex, std::int16_t rowId);
std::int16_t AskOpenFileOfType(SFReply* reply, std::int16_t ignored, const char* defaultName, std::int16_t nameList,
                               std::int16_t nameIndex, const char* prompt, std::int16_t promptList,
                               std::int16_t promptIndex, std::int16_t rowId, std::int16_t dialogId);
