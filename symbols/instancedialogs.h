// The small option dialogs of the Symbols menu and of definition creation: instance
// placement (5080), instance editing (5085), the status of the objects a definition
// is made of (5086), keeping a replaced level's handle (5087), library information
// (5093); the pop-up of open libraries; the options they keep.
#pragma once

#include <cstdint>

#include "model/operationsettings.h"
#include "platform/win32/userext.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/types.h"

// The placement options, stored as one 54-byte block in this order.
struct InstancePlacementOptions {
  std::uint8_t method;        // 0 Pick Origin, 1 and uniform scale, 2 and x, y, z scale
  std::uint8_t colorDisplay;  // 0 Active Color, 1 Best Matching Colors, 2 Definition Colors
  std::int16_t layerDisplay;  // 0 Active Layer, 1 Definition Layers
  std::uint8_t scaleLock;
  std::uint8_t spare;
  double scale[3];
  double rotation[3];  // radians
};
constexpr std::int32_t kPlacementBlockSize = 54;
extern InstancePlacementOptions gInstancePlacementOptions;
extern std::uint8_t gKeepExistingHandle;

// The block in its stored byte order (little-endian) and back.
void StorePlacementOptions(std::uint8_t out[kPlacementBlockSize]);
void LoadPlacementOptions(const std::uint8_t in[kPlacementBlockSize]);

// Appends every open library's name to the menu in name order; mode 1 disables
// locked libraries, 2 those without definitions.
void FillLibraryPopup(std::int16_t window, MenuHandle menu, std::int16_t mode);

win32::INT_PTR PlacementOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
std::int16_t PlacementOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR InstanceEditOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
win32::INT_PTR DefinitionObjectsStatusDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
win32::INT_PTR KeepHandleDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
win32::INT_PTR LibraryInformationDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l);
