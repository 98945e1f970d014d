// Window, dialog, control and menu-item style bits.
// Resource templates carry them and the window manager reads them, so the values
// live here once. The list is an X-macro so that the resource compiler can look the
// names up as they are written in resource scripts.
#pragma once

#include "platform/win32/types.h"

// The argument is a macro taking a name and a value, applied once per entry. Values repeat, so a
// number alone does not name a style: WS_GROUP and WS_MINIMIZEBOX are both 0x00020000, and the
// control styles reuse the low bits for each control kind. Some entries are sums to keep in step
// with their parts: WS_OVERLAPPEDWINDOW 0x00CF0000 joins WS_CAPTION, WS_SYSMENU, WS_THICKFRAME and
// the two box bits, and LBS_STANDARD 0x00A00003 joins WS_BORDER, WS_VSCROLL, LBS_SORT and
// LBS_NOTIFY. Notes inside the list must be block comments, since a line comment would swallow the
// continued lines after it.
#define KELVQ_STYLE_CONSTANTS(X)       \
  /* window styles */                  \
  X(WS_OVERLAPPED, 0x00000000)         \
  X(WS_POPUP, 0x80000000)              \
  X(WS_CHILD, 0x40000000)              \
  X(WS_MINIMIZE, 0x20000000)           \
  X(WS_VISIBLE, 0x10000000)            \
  X(WS_DISABLED, 0x08000000)           \
  X(WS_CLIPSIBLINGS, 0x04000000)       \
  X(WS_CLIPCHILDREN, 0x02000000)       \
  X(WS_MAXIMIZE, 0x01000000)           \
  X(WS_CAPTION, 0x00C00000)            \
  X(WS_BORDER, 0x00800000)             \
  X(WS_DLGFRAME, 0x00400000)           \
  X(WS_VSCROLL, 0x00200000)            \
  X(WS_HSCROLL, 0x00100000)            \
  X(WS_SYSMENU, 0x00080000)            \
  X(WS_THICKFRAME, 0x00040000)         \
  X(WS_GROUP, 0x00020000)              \
  X(WS_TABSTOP, 0x00010000)            \
  X(WS_MINIMIZEBOX, 0x00020000)        \
  X(WS_MAXIMIZEBOX, 0x00010000)        \
  X(WS_OVERLAPPEDWINDOW, 0x00CF0000)   \
  X(WS_POPUPWINDOW, 0x80880000)        \
  /* extended window styles */         \
  X(WS_EX_DLGMODALFRAME, 0x00000001)   \
  X(WS_EX_NOPARENTNOTIFY, 0x00000004)  \
  X(WS_EX_TOPMOST, 0x00000008)         \
  X(WS_EX_ACCEPTFILES, 0x00000010)     \
  X(WS_EX_TRANSPARENT, 0x00000020)     \
  X(WS_EX_TOOLWINDOW, 0x00000080)      \
  X(WS_EX_WINDOWEDGE, 0x00000100)      \
  X(WS_EX_CLIENTEDGE, 0x00000200)      \
  X(WS_EX_STATICEDGE, 0x00020000)      \
  /* dialog styles */                  \
  X(DS_ABSALIGN, 0x0001)               \
  X(DS_SYSMODAL, 0x0002)               \
  X(DS_3DLOOK, 0x0004)                 \
  X(DS_FIXEDSYS, 0x0008)               \
  X(DS_NOFAILCREATE, 0x0010)           \
  X(DS_LOCALEDIT, 0x0020)              \
  X(DS_SETFONT, 0x0040)                \
  X(DS_MODALFRAME, 0x0080)             \
  X(DS_NOIDLEMSG, 0x0100)              \
  X(DS_SETFOREGROUND, 0x0200)          \
  X(DS_CONTROL, 0x0400)                \
  X(DS_CENTER, 0x0800)                 \
  X(DS_CENTERMOUSE, 0x1000)            \
  /* button styles */                  \
  X(BS_PUSHBUTTON, 0x0000)             \
  X(BS_DEFPUSHBUTTON, 0x0001)          \
  X(BS_CHECKBOX, 0x0002)               \
  X(BS_AUTOCHECKBOX, 0x0003)           \
  X(BS_RADIOBUTTON, 0x0004)            \
  X(BS_3STATE, 0x0005)                 \
  X(BS_AUTO3STATE, 0x0006)             \
  X(BS_GROUPBOX, 0x0007)               \
  X(BS_USERBUTTON, 0x0008)             \
  X(BS_AUTORADIOBUTTON, 0x0009)        \
  X(BS_OWNERDRAW, 0x000B)              \
  X(BS_TYPEMASK, 0x000F)               \
  X(BS_LEFTTEXT, 0x0020)               \
  X(BS_ICON, 0x0040)                   \
  X(BS_BITMAP, 0x0080)                 \
  X(BS_LEFT, 0x0100)                   \
  X(BS_RIGHT, 0x0200)                  \
  X(BS_CENTER, 0x0300)                 \
  X(BS_TOP, 0x0400)                    \
  X(BS_BOTTOM, 0x0800)                 \
  X(BS_VCENTER, 0x0C00)                \
  X(BS_PUSHLIKE, 0x1000)               \
  X(BS_MULTILINE, 0x2000)              \
  X(BS_NOTIFY, 0x4000)                 \
  X(BS_FLAT, 0x8000)                   \
  /* static styles */                  \
  X(SS_LEFT, 0x0000)                   \
  X(SS_CENTER, 0x0001)                 \
  X(SS_RIGHT, 0x0002)                  \
  X(SS_ICON, 0x0003)                   \
  X(SS_BLACKRECT, 0x0004)              \
  X(SS_GRAYRECT, 0x0005)               \
  X(SS_WHITERECT, 0x0006)              \
  X(SS_BLACKFRAME, 0x0007)             \
  X(SS_GRAYFRAME, 0x0008)              \
  X(SS_WHITEFRAME, 0x0009)             \
  X(SS_USERITEM, 0x000A)               \
  X(SS_SIMPLE, 0x000B)                 \
  X(SS_LEFTNOWORDWRAP, 0x000C)         \
  X(SS_OWNERDRAW, 0x000D)              \
  X(SS_BITMAP, 0x000E)                 \
  X(SS_ETCHEDHORZ, 0x0010)             \
  X(SS_ETCHEDVERT, 0x0011)             \
  X(SS_ETCHEDFRAME, 0x0012)            \
  X(SS_TYPEMASK, 0x001F)               \
  X(SS_NOPREFIX, 0x0080)               \
  X(SS_NOTIFY, 0x0100)                 \
  X(SS_CENTERIMAGE, 0x0200)            \
  X(SS_SUNKEN, 0x1000)                 \
  /* edit styles */                    \
  X(ES_LEFT, 0x0000)                   \
  X(ES_CENTER, 0x0001)                 \
  X(ES_RIGHT, 0x0002)                  \
  X(ES_MULTILINE, 0x0004)              \
  X(ES_UPPERCASE, 0x0008)              \
  X(ES_LOWERCASE, 0x0010)              \
  X(ES_PASSWORD, 0x0020)               \
  X(ES_AUTOVSCROLL, 0x0040)            \
  X(ES_AUTOHSCROLL, 0x0080)            \
  X(ES_NOHIDESEL, 0x0100)              \
  X(ES_OEMCONVERT, 0x0400)             \
  X(ES_READONLY, 0x0800)               \
  X(ES_WANTRETURN, 0x1000)             \
  X(ES_NUMBER, 0x2000)                 \
  /* list box styles */                \
  X(LBS_NOTIFY, 0x0001)                \
  X(LBS_SORT, 0x0002)                  \
  X(LBS_NOREDRAW, 0x0004)              \
  X(LBS_MULTIPLESEL, 0x0008)           \
  X(LBS_OWNERDRAWFIXED, 0x0010)        \
  X(LBS_OWNERDRAWVARIABLE, 0x0020)     \
  X(LBS_HASSTRINGS, 0x0040)            \
  X(LBS_USETABSTOPS, 0x0080)           \
  X(LBS_NOINTEGRALHEIGHT, 0x0100)      \
  X(LBS_MULTICOLUMN, 0x0200)           \
  X(LBS_WANTKEYBOARDINPUT, 0x0400)     \
  X(LBS_EXTENDEDSEL, 0x0800)           \
  X(LBS_DISABLENOSCROLL, 0x1000)       \
  X(LBS_NODATA, 0x2000)                \
  X(LBS_NOSEL, 0x4000)                 \
  X(LBS_STANDARD, 0x00A00003)          \
  /* combo box styles */               \
  X(CBS_SIMPLE, 0x0001)                \
  X(CBS_DROPDOWN, 0x0002)              \
  X(CBS_DROPDOWNLIST, 0x0003)          \
  X(CBS_OWNERDRAWFIXED, 0x0010)        \
  X(CBS_OWNERDRAWVARIABLE, 0x0020)     \
  X(CBS_AUTOHSCROLL, 0x0040)           \
  X(CBS_OEMCONVERT, 0x0080)            \
  X(CBS_SORT, 0x0100)                  \
  X(CBS_HASSTRINGS, 0x0200)            \
  X(CBS_NOINTEGRALHEIGHT, 0x0400)      \
  X(CBS_DISABLENOSCROLL, 0x0800)       \
  X(CBS_UPPERCASE, 0x2000)             \
  X(CBS_LOWERCASE, 0x4000)             \
  /* scroll bar styles */              \
  X(SBS_HORZ, 0x0000)                  \
  X(SBS_VERT, 0x0001)                  \
  X(SBS_TOPALIGN, 0x0002)              \
  X(SBS_LEFTALIGN, 0x0002)             \
  X(SBS_BOTTOMALIGN, 0x0004)           \
  X(SBS_RIGHTALIGN, 0x0004)            \
  X(SBS_SIZEBOX, 0x0008)               \
  X(SBS_SIZEGRIP, 0x0010)              \
  /* menu-item flags kept in menu templates */ \
  X(MF_STRING, 0x0000)                 \
  X(MF_ENABLED, 0x0000)                \
  X(MF_UNCHECKED, 0x0000)              \
  X(MF_GRAYED, 0x0001)                 \
  X(MF_DISABLED, 0x0002)               \
  X(MF_CHECKED, 0x0008)                \
  X(MF_POPUP, 0x0010)                  \
  X(MF_MENUBARBREAK, 0x0020)           \
  X(MF_MENUBREAK, 0x0040)              \
  X(MF_SEPARATOR, 0x0800)              \
  X(MF_HELP, 0x4000)

namespace win32 {

// DWORD is unsigned, so WS_POPUP 0x80000000 stays positive. Not every constant is a bit that can
// be tested with a plain AND. The button kinds are numbers within BS_TYPEMASK: BS_AUTORADIOBUTTON
// is 9, which shares bit 0 with BS_DEFPUSHBUTTON 1, so code has to mask with 0x000F and compare
// the whole result. The static kinds work the same way under SS_TYPEMASK 0x001F. Entries of value
// 0, such as WS_OVERLAPPED, BS_PUSHBUTTON or ES_LEFT, can be recognised only by the absence of
// other bits in their field.
#define KELVQ_STYLE_CONSTANT(name, value) constexpr DWORD name = value;
// There is no semicolon here because each expansion ends with its own. The constants have internal
// linkage, as constexpr variables at namespace scope do, so several source files can include this
// header without a clash at link time. A name entered twice in the list stops the build as a
// redefinition, while two names with one value are accepted. The helper macro is undefined right
// after use, but the list macro stays defined, so other code can expand it with a macro of its
// own.
KELVQ_STYLE_CONSTANTS(KELVQ_STYLE_CONSTANT)
#undef KELVQ_STYLE_CONSTANT

}  // namespace win32
