// Opening projects: a project file read into a new window or into an open project
// (progress window with Stop, undo journal closed around the read, the read checked
// and repaired, its libraries and fonts found again), and files named on the command
// line or dropped opened by their type. The application's part of opening, over the
// reading of files/ and the engines' repairs.
#pragma once

#include <cstdint>

struct WindowTitleRecord;

// 0 opened (or refused while a window stays current), -1 failed.
std::int16_t OpenDocument(std::int16_t folder, const unsigned char* name, std::int16_t kind);
// Opens the file by the type its extension gives: a project (or a row of the
// file-type table) through OpenDocument, a palette layout file is loaded, support
// files are passed over; anything else gets alert 154 and -1.
std::int16_t OpenDocumentByType(std::int16_t folder, const unsigned char* name);
// 1 when read; 0 on failure after the error was reported. mode is the reader's
// windows mode; import 1 adds the file to the window's project (one Undo takes it
// back), 0 opens it into a freshly initialised window.
std::int16_t ReadProjectFile(std::int16_t slot, WindowTitleRecord* title, std::int16_t mode, std::int16_t import);

// The live counts of the progress window while a file is read: the stream's
// position (minus the recorded start offset), raising the bytes-read count,
// which never decreases.
std::int32_t ProgressBytesRead();
std::int32_t ProgressBytesSinceStart();
extern std::int32_t gProgressBytesRead;
extern std::int32_t gProgressStartOffset;

constexpr std::int16_t kUnknownFormatAlert = 154;
