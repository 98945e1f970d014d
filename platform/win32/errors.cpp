/*
 * Holds one last-error code shared by all threads; reading does not clear it.
 */
#include "platform/win32/types.h"

namespace win32 {
namespace {
DWORD gLastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return gLastError; }
void SetLastError(DWORD code) { gLastError = code; }

}  // namespace win32
