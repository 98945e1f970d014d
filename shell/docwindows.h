// Document windows: one window slot shown in a window of the toolbox layer, with a
// drawing rectangle, two scroll bars, a grow box and a strip of icons along its
// bottom edge. Opening, laying out, activating, making current and closing them; the
// project-modified flag; update events of document, palette and dialog windows;
// deferred updates while modal dialogs run; suspend and resume.
#pragma once

#include <cstdint>

#include "base/windowservices.h"
#include "model/windowupdates.h"
#include "toolbox/types.h"

struct EventRecord;
struct WindowRecord;

// The width of the scroll bars and of the strip's height.

extern std::int32_t gSavedModelingToolState[7];
extern std::int16_t gApplicationSuspended;

// Installs the window services the layers below call (base/windowservices.h).
void InstallWindowServices();
// 0, or -1 after reporting.
std::int16_t OpenDocumentWindow(std::int16_t slot);
std::int16_t CreateWindowScrollBars(std::int16_t slot);
// The view rectangle centred on the origin and sized from the drawing rectangle at the
// display scale.
void ActivateDocumentWindow(WindowPtr window, std::int16_t active);
// unitChoice 0 keeps the unit system in force, n + 1 asks for system n.
void MakeWindowCurrent(std::int16_t slot, std::int16_t unitChoice);
void DoWindowDragClick(const EventRecord* event, std::int32_t h, std::int32_t v, WindowPtr window);
void BringDocumentWindowForward(WindowPtr window);
void SwitchWindowKind(std::int16_t kind);
// 1 closed, 0 refused.
std::int16_t CloseDocumentWindow(std::int16_t slot);
void ResumeApplication();
void SuspendApplication();
// The slot a window shows, -1 when it is no document window.
std::int16_t SlotOfWindow(WindowPtr window);
// Shrinks bounds that run past the desktop (right and bottom kept 2 pixels inside),
// keeping their aspect ratio, never below 63 x 63.
void FitBoundsToDesktop(Rect* bounds, const Rect& desktop);
// The window's title: its project's name, then " - n [Model]" with its number within
// the project (string list 2048 item 56).
void UpdateWindowTitle(std::int16_t slot);
void DoUpdateEvent(WindowPtr window);
void SetWindowZoomRect(WindowPtr window);
void ComputeStandardWindowRect(WindowPtr window, Rect* out);
void CheckWindowScreenDepth(std::int16_t slot);
void DragWindowOutline(WindowPtr window, std::int32_t h, std::int32_t v, std::int16_t front);
