// The command line: file names to open at start-up and the "/p" switch.
#pragma once

#include <cstdint>

// A file named on the command line: its folder's working-directory number and its
// name as a length-prefixed string. The first nine bytes are zero when there is none.
struct CommandLineFile {
  std::int16_t folder;
  unsigned char name[256];
};

// Print flag 1 when a token is "/p" (any case); count = the other tokens.
void ParseCommandLine(std::int16_t* printFlag, std::int16_t* fileCount);
// The fileNumber-th (1-based) token that is not "/p", split into folder and name.
void GetCommandLineFile(std::int16_t fileNumber, CommandLineFile* file);
// Called once the shell has opened the command-line files; nothing to release.
void ReleaseCommandLine(std::int16_t filesHandled);
