// Files dropped on a window by the host: a window that accepts them (DragAcceptFiles, or the
// WS_EX_ACCEPTFILES style; the nearest such ancestor of the window under the drop) is posted
// WM_DROPFILES with an HDROP in wParam. The names are in the program's Windows form.
#pragma once

#include "platform/win32/user.h"

namespace win32 {

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF answers the file count; a null buffer answers the name's length; otherwise
// copies at most size - 1 characters and a zero and answers the characters copied.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size);
// The drop point in the client coordinates of the receiving window; FALSE when it lay in the
// non-client area.
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
void DragFinish(HDROP drop);

// Special folders. The user's documents (CSIDL_PERSONAL) are the home folder here.
using HRESULT = LONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr int CSIDL_PERSONAL = 0x0005;
// path holds MAX_PATH characters; answers S_OK and the folder in the program's Windows
// form, or E_FAIL (path empty) for another folder or when it cannot be told.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

}  // namespace win32
