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

// The extensions file (version 12): the height lists, the custom height, the
// transformation macros with their steps and slots, the custom view angles
// and the profiles. It is read at start-up from the user's data folder, else
// from the support folder (a legacy "kelvQ.pref" there is adopted under the new
// name), and written at quit into the user's data folder only, through a
// temporary file renamed over the old one; a failed write is reported.
void ReadExtensionsFile();
void WriteExtensionsFile();
// The reading from an open stream: version 0 for a legacy file without a
// version word, else the version is read. Every version 1 to 12 is read; a
// count the file cannot hold, a last index below -1, a bad unit system or
// current profile, or a short read ends the reading with what was sound. A
// height list keeps at most 100 values.
void ReadExtensionsFileStream(std::FILE* stream, std::int32_t version);
// The writing into an open stream; 0, or -36 at the first short write.
[[nodiscard]] std::int16_t WriteExtensionsFileStream(std::FILE* stream);
// Writes the file named (in the current folder) through a temporary file; 0 or the error.
[[nodiscard]] std::int16_t WriteExtensionsFileNamed(const char* name);

// Heights files (version 5): the English and metric height lists alone.
// The lists of the chosen file replace the current ones (sorted largest first, the
// Heights menu rebuilt); 1 when read, 0 otherwise. name is length-prefixed.
std::int16_t ReadHeightsFile(const unsigned char* name, std::int16_t folder);
// The open dialog for a heights file, then ReadHeightsFile; 0 when cancelled.
std::int16_t AskReadHeightsFile();
// The save dialog, then both lists written beside the chosen file and renamed over
// it; 0 when cancelled or not written (a failure is reported), 1 when written.
std::int16_t WriteHeightsFile();
// Writes the heights file named (in the current folder); 0 or the error.
[[nodiscard]] std::int16_t WriteHeightsFileNamed(const char* name);
// One list: 16-bit last index, then the reals of the format (2 doubles, else
// extended reals) in the byte order of gFileByteOrder. At most 100 values are kept;
// a last index below -1 or beyond the list's room is refused (-1). 0, or the error.
std::int16_t ReadHeightList(std::FILE* stream, std::int32_t realFormat, double* list, std::int16_t* last);
