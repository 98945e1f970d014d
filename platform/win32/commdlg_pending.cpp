// The common dialogs until the stand-in's own land (each part compiles away as soon as
// its source exists): every dialog answers as cancelled, and GetFileTitleA takes the
// name after the last separator.
#include <cstring>

#include "platform/win32/commdlg.h"

namespace win32 {

#if !__has_include("platform/win32/filedlg.cpp")
BOOL GetOpenFileNameA(LPOPENFILENAMEA) { return FALSE; }
BOOL GetSaveFileNameA(LPOPENFILENAMEA) { return FALSE; }

short GetFileTitleA(LPCSTR file, LPSTR title, WORD size) {
  if (!file) return -1;
  const char* name = file;
  for (const char* p = file; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  std::size_t n = std::strlen(name);
  if (n == 0) return -1;
  for (const char* p = name; *p; ++p)
    if (std::strchr("*?\"<>|", *p)) return -1;
  if (!title || size < n + 1) return static_cast<short>(n + 1);
  std::memcpy(title, name, n + 1);
  return 0;
}
#endif

#if !__has_include("platform/win32/colordlg.cpp")
BOOL ChooseColorA(LPCHOOSECOLORA) { return FALSE; }
#endif

}  // namespace win32
