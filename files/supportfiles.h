// The extensions file and finding support files, in their least form until the support
// files land: the extensions file is neither read nor written (the calls are recorded,
// shell/leastcalls.h); OpenSupportFile looks for the long and the short name in the
// support folder and, when asked, tells the user the file is missing and offers the open
// dialog.
#pragma once

#include <cstdint>
#include <cstdio>

void ReadExtensionsFile();
void WriteExtensionsFile();

// The folder the support files are looked for in; -1 until set: then the sub-folder
// "support" of the program's folder, or the program's folder itself without one.
extern std::int16_t gSupportFolder;

// Opens support file nameIndex of the support-file name list with the mode, in the folder
// (-1 the support folder). Not found and ask set: message (list, index) with the file's
// name, then the open dialog for the row. 0, or the library's error number (-43 without
// one). The stream comes back open through stream, else it is closed; folderOut and
// nameOut (256 bytes, a C string) receive where it was found.
std::int16_t OpenSupportFile(std::int16_t rowId, std::int16_t nameIndex, std::int16_t folder,
                             std::int16_t messageList, std::int16_t messageIndex, std::FILE** stream,
                             const char* mode, std::int16_t* folderOut, char* nameOut, std::int16_t ask);
