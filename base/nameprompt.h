// The text the shared name prompt (dialog 2919) edits: the views, symbols and tools that
// ask for a name set and read it. The prompt itself is tools/options/namedialogs.h.
#pragma once

// The name prompt's text, length-prefixed: the proposed name going in, the entered
// name after OK, empty after Cancel.
extern unsigned char gPromptedName[256];
