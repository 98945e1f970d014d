// The program's resources: lookups over the table the resource compiler generates
// (see resources/README.md for the script format and the binary layouts).
#pragma once

#include <cstddef>

#include "platform/win32/types.h"

namespace win32 {

// Names and types are either 16-bit numbers passed as pointers or strings.
constexpr bool IS_INTRESOURCE(const void* p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }
inline LPSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(id)); }
inline LPSTR MAKEINTRESOURCE(WORD id) { return MAKEINTRESOURCEA(id); }

constexpr WORD kRtCursor = 1;
constexpr WORD kRtBitmap = 2;
constexpr WORD kRtIcon = 3;
constexpr WORD kRtMenu = 4;
constexpr WORD kRtDialog = 5;
constexpr WORD kRtString = 6;
constexpr WORD kRtAccelerator = 9;

inline LPSTR const RT_CURSOR = MAKEINTRESOURCEA(kRtCursor);
inline LPSTR const RT_BITMAP = MAKEINTRESOURCEA(kRtBitmap);
inline LPSTR const RT_ICON = MAKEINTRESOURCEA(kRtIcon);
inline LPSTR const RT_MENU = MAKEINTRESOURCEA(kRtMenu);
inline LPSTR const RT_DIALOG = MAKEINTRESOURCEA(kRtDialog);
inline LPSTR const RT_STRING = MAKEINTRESOURCEA(kRtString);
inline LPSTR const RT_ACCELERATOR = MAKEINTRESOURCEA(kRtAccelerator);

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;

// The program's module: GetModuleHandleA(nullptr). Any other name answers null.
HMODULE GetModuleHandleA(LPCSTR moduleName);

// module may be null (the program) or the program's module handle.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The bytes are the program's own and read-only; callers that change them copy first.
LPVOID LockResource(HGLOBAL resourceData);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL resourceData);

// Copies the string-table entry into buffer (at most size - 1 characters and a zero).
// Answers the number of characters copied; 0 and an empty buffer when the id is missing.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// One resource of a compiled table. A type or name is a number when its string is null.
struct ResourceEntry {
  WORD typeId;
  const char* typeName;
  WORD nameId;
  const char* name;
  const void* data;
  DWORD size;
};

// Called by the generated table at static initialisation. Lookups search the
// registered tables in order; the entries must outlive the program.
bool RegisterResourceTable(const ResourceEntry* entries, std::size_t count);

}  // namespace win32
