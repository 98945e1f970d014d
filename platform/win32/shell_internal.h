// The window manager's dropped-file plug-in.
#pragma once

namespace win32::shell {

// Makes files dropped by the host arrive as WM_DROPFILES.
void InstallDropHandler();

}  // namespace win32::shell
