// Mapping between the program's Windows-style names and the host's file names.
//
// The program's names are Windows-1252 text: `\` and `/` both separate, a drive
// prefix ("C:") is ignored, and a name that does not exist exactly is looked up
// ignoring case within its folder, component by component (files made on other
// systems). Host names are UTF-8 with `/`.
//
// Names handed back to the program (current, system and module folders, command-line
// files) take the Windows form: `\` separators, and an absolute path starts with the
// drive "C:" so that code splitting at backslashes or keeping a three-character drive
// root works unchanged ("/home/ann/a.kvq" -> "C:\home\ann\a.kvq", "/" -> "C:\").
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// Host form without touching the file system: converted to UTF-8, drive dropped,
// separators made `/`, repeated separators merged. "C:" alone is the current folder ".".
std::string HostPathSyntax(std::string_view windowsPath);

// Host form with the case-insensitive fallback: each component that does not exist
// exactly is replaced by the entry of its folder that matches it ignoring case (the
// first in byte order when several do). From the first component that matches nothing
// the rest is kept as given, so new files are created under the name asked for.
std::string HostPath(std::string_view windowsPath);

// Windows form of a host name (Windows-1252, `\`, "C:" before an absolute path).
// Characters without a Windows-1252 byte become '?'.
std::string WindowsPath(std::string_view hostPath);

// True when two Windows-1252 names are equal ignoring case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace win32
