// Readers of the binary resource layouts the resource compiler writes
// (resources/README.md documents each byte). Every reader checks every size and
// count against the bytes it is given and answers false on anything malformed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace win32 {

constexpr WORD kTemplateVersion = 1;

struct DialogItemTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  WORD id = 0;
  std::string className;  // "Button", "Static", "Edit", ... or a registered class
  std::string text;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  WORD pointSize = 0;                  // 0: the system font
  std::string className;               // empty: the platform's dialog class
  std::string caption;
  std::string fontName;
  std::vector<DialogItemTemplate> items;
};

bool ParseDialogTemplate(const void* data, std::size_t size, DialogTemplate& out);

struct MenuTemplateItem {
  WORD flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, ...
  WORD id = 0;     // command id; 0 for pop-ups and separators
  std::string text;
  std::vector<MenuTemplateItem> items;  // the entries of a pop-up
};

struct MenuTemplate {
  std::vector<MenuTemplateItem> items;  // the menu bar's titles: pop-ups, or plain items
};

bool ParseMenuTemplate(const void* data, std::size_t size, MenuTemplate& out);

// Flags of an accelerator entry: which modifier goes with the key.
constexpr BYTE kAccelCtrl = 0;   // Ctrl with the key's character
constexpr BYTE kAccelShift = 1;  // Shift with the key's character
constexpr BYTE kAccelAlt = 2;    // Alt with the key's virtual-key code

struct AcceleratorEntry {
  WORD command = 0;
  BYTE key = 0;
  BYTE flags = 0;
};

bool ParseAcceleratorTable(const void* data, std::size_t size, std::vector<AcceleratorEntry>& out);

// An icon or cursor image: a colour image and a 1-bit mask, both top-down.
struct IconImage {
  int width = 0;
  int height = 0;  // of the image (the stored header counts image and mask together)
  int bitCount = 0;
  std::vector<COLORREF> colors;  // the colour table
  std::vector<BYTE> pixels;      // colour-table index of each pixel, row by row from the top
  std::vector<BYTE> mask;        // 1 where the pixel is transparent (or inverts, with index 1)
};

// RT_ICON: bitmap information header, colour table, colour image, mask.
bool ParseIconImage(const void* data, std::size_t size, IconImage& out);
// "KELVQICON": a complete icon file holding one image.
bool ParseIconFile(const void* data, std::size_t size, IconImage& out);

struct CursorImage {
  int hotX = 0;
  int hotY = 0;
  IconImage image;
};

// RT_CURSOR: the hot spot, then an icon image.
bool ParseCursorResource(const void* data, std::size_t size, CursorImage& out);

// The "vers" resource read at start-up.
constexpr BYTE kVersionStageDevelopment = 0x20;
constexpr BYTE kVersionStageAlpha = 0x40;
constexpr BYTE kVersionStageBeta = 0x60;
constexpr BYTE kVersionStageFinal = 0x80;

struct VersionResource {
  BYTE major = 0;
  BYTE minor = 0;
  BYTE bugFix = 0;
  BYTE stage = 0;
  BYTE revision = 0;
  WORD region = 0;
  std::string shortVersion;
  std::string longVersion;
};

bool ParseVersionResource(const void* data, std::size_t size, VersionResource& out);

// "STRING": a numbered string list.
bool ParseStringList(const void* data, std::size_t size, std::vector<std::string>& out);

}  // namespace win32
