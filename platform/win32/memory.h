// Global memory blocks: fixed and moveable, with lock counts.
#pragma once

#include "platform/win32/types.h"

namespace win32 {

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = GMEM_SHARE;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GMEM_DISCARDED = 0x4000;
constexpr UINT GMEM_LOCKCOUNT = 0x00ff;
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalHandle(LPCVOID address);
SIZE_T GlobalSize(HGLOBAL mem);
UINT GlobalFlags(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;
void GlobalMemoryStatus(LPMEMORYSTATUS status);

// Not of the Win32 set: a copy the kernel makes, which answers a bad address (unmapped,
// or not readable or writable as needed) instead of faulting. The bytes copied, fewer
// when the copy met a bad address part way; -1 when it could not start. The ranges must
// not overlap.
std::int64_t CopyMemoryGuarded(void* destination, const void* source, SIZE_T count);

// Test hook: when set, every allocation of at least this many bytes fails
// (0 turns the limit off), so that callers' out-of-memory roads can be tested.
void SetGlobalAllocLimitForTesting(SIZE_T bytes);
// Test hook: the n-th allocation from now fails, once (0 turns it off). Answers how
// many were still to go (0 when the failure has happened or none was set).
int FailGlobalAllocForTesting(int n);
// Test hook: called with the size of every allocation and growth from now on (null
// turns it off); an answer of true refuses that one.
void SetGlobalAllocObserverForTesting(bool (*observer)(SIZE_T bytes));
// Test hook: the block records the heap holds now; a block freed behind its back keeps
// its record, so that a test sees the leak.
SIZE_T GlobalBlockCountForTesting();

}  // namespace win32
