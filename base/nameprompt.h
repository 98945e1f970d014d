// The text the shared name prompt (dialog 2919) edits: the views, symbols and tools that
// ask for a name set and read it, and AskItemName, which runs it with a label. The prompt
// itself is tools/options/namedialogs.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The name prompt's text, length-prefixed: the proposed name going in, the entered
// name after OK, empty after Cancel.
extern unsigned char gPromptedName[256];

// The one-line name prompt (2919) labelled with a string-list text: the name cut to
// maxLength, empty when cancelled.
std::string AskItemName(std::int16_t list, std::int16_t index, const std::string& proposal, std::size_t maxLength);
