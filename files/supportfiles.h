// The extensions file, in its least form until its reader and writer land:
// nothing is read or written; the calls are recorded (shell/leastcalls.h).
// Support files are found by their index in the support-file name list,
// tolerating the case of the name and the short names of the oldest platform,
// and a missing one can be located by the user.
#pragma once

#include <cstdint>
#include <cstdio>

// Opens the support file of the name index in the folder (-1 the support folder; made
// current for the time of the call) with the mode: the name, the name in upper case, then with
// the long names in use the short name and that in upper case. Not found and
// ask set: alert 2000 with the message (list and index, formatted with the
// file's name), then the open dialog for a file of the row's type. 0, or the
// library's error number (-43 when there is none). stream null: the file is
// closed again; folderOut and nameOut receive where it was found.
std::int16_t OpenSupportFile(std::int16_t rowId, std::int16_t nameIndex, std::int16_t folder,
                             std::int16_t messageList, std::int16_t messageIndex, std::FILE** stream,
                             const char* mode, std::int16_t* folderOut, char* nameOut, std::int16_t ask);

// The folder the support files are looked for in; -1 until set: then the sub-folder
// "support" of the program's folder, or the program's folder itself without one.
extern std::int16_t gSupportFolder;

void ReadExtensionsFile();
void WriteExtensionsFile();
