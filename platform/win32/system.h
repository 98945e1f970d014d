// KERNEL32 system services: tick count, version, command line, thread id.
#pragma once

#include "platform/win32/types.h"

namespace win32 {

// Milliseconds from a monotonic clock (wrapping at 2^32 like Windows), or the virtual
// clock while it is on.
DWORD GetTickCount();
// Turns the virtual clock on at `start` or back off; while on, time moves only through
// AdvanceVirtualTicks, so that tests of delays are exact.
void SetVirtualTickCount(bool enabled, DWORD start);
void AdvanceVirtualTicks(DWORD milliseconds);
// While the virtual clock is on, every reading moves it on by this much (0: it stands),
// so that a loop that waits on the clock sees time pass whatever the machine's load.
void SetVirtualTickStep(DWORD milliseconds);
bool IsVirtualTickCountEnabled();

// The platform reports itself as Windows NT 4.0 (build 1381): top bit clear, major 4,
// minor 0, build in the high word.
DWORD GetVersion();

// The whole command line, program name first. Until a setter runs it is the quoted
// program path alone.
LPSTR GetCommandLineA();
// Builds the command line from main's arguments: the program path in double quotes,
// then each argument. "/p" (any case) stays as it is; every other argument names a file
// and is made absolute against the current folder, normalised ("." and ".." removed)
// and written in the Windows form of paths.h ("C:\home\ann\a.kvq"). Arguments holding a
// blank or a tab are put in double quotes; empty arguments are dropped.
void SetCommandLineArgs(int argc, const char* const* argv);
// Sets the command line text as it stands (Windows-1252).
void SetCommandLineText(LPCSTR line);

DWORD GetCurrentThreadId();

}  // namespace win32
