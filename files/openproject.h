// Opening files by their type and reading projects, in their least form until
// opening and importing land: a ".kvq" file opens as a project through the
// shell's OpenDocument; a project is read into its window by the project reader
// with none of the checks and imports around it.
#pragma once

#include <cstdint>

struct WindowTitleRecord;

// Opens the file by its type; 0 when a document was opened.
std::int16_t OpenDocumentByType(std::int16_t folder, const unsigned char* name);
// Nonzero when read; 0 on failure after the error was reported. mode is the
// reader's windows mode; import 1 adds the file to the window's project.
std::int16_t ReadProjectFile(std::int16_t slot, WindowTitleRecord* title, std::int16_t mode, std::int16_t import);
// Lets the user choose a project file and imports the kinds of settings the bits
// ask (4 the layers) into the window, merging names; non-zero when something was
// imported. Nothing is imported in this form (the call is recorded).
std::int16_t ImportProjectSettings(std::int16_t window, std::int16_t bits);
