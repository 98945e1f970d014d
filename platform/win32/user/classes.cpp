// Window classes and the calling of window procedures.
#include <cstring>

#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

// Holds the registered window classes and runs window procedures. Registering copies the caller's
// description into an owned object in S().classes and ties string names to a global atom, so a
// class can be found by name or by atom. Windows point straight at their class object, which is
// why a class with windows can't be removed. The predefined classes are registered only when a
// search through FindClass first fails.
WindowClass* Lookup(LPCSTR name) {
  if (!name) return nullptr;
  for (auto& c : S().classes) {
    if (IS_INTRESOURCE(name)) {
      if (c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))) return c.get();
    } else if (SameNameNoCase(c->name, name)) {
      return c.get();
    }
  }
  return nullptr;
}

}  // namespace

void EnsurePredefinedClasses() {
  if (S().predefinedRegistered) return;
  // The flag is set before registering, so a FindClass reached during registration doesn't start
  // it a second time.
  S().predefinedRegistered = true;
  RegisterPredefinedClasses();
}

WindowClass* FindClass(LPCSTR name) {
  WindowClass* c = Lookup(name);
  // The second lookup happens at most once per registration of the predefined set; after that a
  // miss is final.
  if (!c && !S().predefinedRegistered) {
    EnsurePredefinedClasses();
    c = Lookup(name);
  }
  return c;
}

LRESULT Call(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  ++S().procDepth;
  // The destructor lowers the depth after the procedure returns, and also if an exception leaves
  // it, so the count stays balanced through nested calls.
  struct Leave {
    ~Leave() { --S().procDepth; }
  } leave;
  return proc(hwnd, msg, wParam, lParam);
}

}  // namespace win32::user

namespace win32 {
using namespace user;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  // Extra byte counts must lie between 0 and 40000. The lower bound matters because cbClsExtra is
  // cast to an unsigned size below, where -1 would become a huge allocation.
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 ||
      wc->cbClsExtra > 40000 || wc->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (IS_INTRESOURCE(wc->lpszClassName) ? Lookup(wc->lpszClassName) != nullptr : Lookup(wc->lpszClassName) != nullptr) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_unique<WindowClass>();
  // A class named by an integer uses that number as its atom and gets a printable name, so 5 is
  // stored as "#5". No reference is taken in the atom table for it.
  if (IS_INTRESOURCE(wc->lpszClassName)) {
    c->atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(wc->lpszClassName));
    c->name = "#" + std::to_string(c->atom);
  } else {
    c->name = wc->lpszClassName;
    c->atom = GlobalAddAtomA(wc->lpszClassName);
    // The class isn't in the list yet, so returning here frees it. The error code is the one left
    // by GlobalAddAtomA, for instance for a name longer than 255 characters.
    if (!c->atom) return 0;
  }
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  c->menuName = wc->lpszMenuName;
  c->extra.assign(static_cast<std::size_t>(wc->cbClsExtra), 0);
  c->wndExtra = wc->cbWndExtra;
  // The atom is read before the move, which leaves c empty.
  ATOM atom = c->atom;
  S().classes.push_back(std::move(c));
  return atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  WindowClass* c = Lookup(className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Windows keep a raw pointer to their class, and erasing the entry below would leave it
  // dangling.
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& classes = S().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (it->get() == c) {
      if (!IS_INTRESOURCE(className) || c->atom >= 0xC000) GlobalDeleteAtom(c->atom);
      // Erasing destroys the object c points to, so its atom has to be read before this. The
      // iterator is invalid afterwards, hence the break.
      classes.erase(it);
      break;
    }
  }
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, LPWNDCLASSA wc) {
  WindowClass* c = FindClass(className);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = static_cast<int>(c->extra.size());
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = c->menuName;
  // The caller gets its own pointer back, not the stored name, so it lives as long as the caller's
  // string does.
  wc->lpszClassName = className;
  return TRUE;
}

namespace {

// Reads a class value and, when set is true, replaces it, returning the old value either way. The
// two extra-byte counts and the atom are read only here: a set request leaves them as they are.
ULONG_PTR ClassLong(WindowClass* c, int index, bool set, LONG_PTR value) {
  ULONG_PTR old = 0;
  auto swap = [&](auto& field) {
    old = (ULONG_PTR)(field);
    if (set) field = (std::remove_reference_t<decltype(field)>)(value);
  };
  switch (index) {
    case GCL_MENUNAME: swap(c->menuName); break;
    case GCL_HBRBACKGROUND: swap(c->background); break;
    case GCL_HCURSOR: swap(c->cursor); break;
    case GCL_HICON: swap(c->icon); break;
    case GCL_HMODULE: swap(c->instance); break;
    case GCL_WNDPROC: swap(c->proc); break;
    case GCL_STYLE: swap(c->style); break;
    case GCL_CBWNDEXTRA:
      old = static_cast<ULONG_PTR>(c->wndExtra);
      break;
    case GCL_CBCLSEXTRA:
      old = c->extra.size();
      break;
    case GCW_ATOM:
      old = c->atom;
      break;
    default:
      // Other indexes are byte offsets into the class's extra storage, and all four bytes must
      // fit. With 8 extra bytes, offset 4 is accepted and 5 gives ERROR_INVALID_INDEX.
      if (index >= 0 && static_cast<std::size_t>(index) + 4 <= c->extra.size()) {
        std::int32_t v;
        // memcpy is used because the offset need not be a multiple of four.
        std::memcpy(&v, c->extra.data() + index, 4);
        // Going through an unsigned type stops sign extension: a stored -1 reads as 0xFFFFFFFF.
        old = static_cast<ULONG_PTR>(static_cast<std::uint32_t>(v));
        if (set) {
          v = static_cast<std::int32_t>(value);
          std::memcpy(c->extra.data() + index, &v, 4);
        }
      } else {
        SetLastError(ERROR_INVALID_INDEX);
      }
  }
  return old;
}

}  // namespace

ULONG_PTR GetClassLongA(HWND hwnd, int index) {
  Window* w = W(hwnd);
  if (!w || !w->cls) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return ClassLong(w->cls, index, false, 0);
}

ULONG_PTR SetClassLongA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = W(hwnd);
  if (!w || !w->cls) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return ClassLong(w->cls, index, true, value);
}

int GetClassNameA(HWND hwnd, LPSTR name, int max) {
  Window* w = W(hwnd);
  if (!w || !name || max <= 0) return 0;
  // A window without a class reports a fixed name instead of failing.
  std::string n = w->cls ? w->cls->name : std::string("#32769");
  std::size_t len = n.size() < static_cast<std::size_t>(max - 1) ? n.size() : static_cast<std::size_t>(max - 1);
  std::memcpy(name, n.data(), len);
  name[len] = '\0';
  return static_cast<int>(len);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Call(proc, hwnd, msg, wParam, lParam);
}

}  // namespace win32
