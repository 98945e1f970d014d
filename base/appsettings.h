// The settings start-up fixes that every layer reads: the support-file names, the interface
// fonts, the global underlay, the event handler. Set in shell/startup.cpp.
#pragma once

#include <cstdint>

struct EventRecord;

// The support-file name lists.
constexpr std::int16_t kShortSupportNames = 2054;
constexpr std::int16_t kLongSupportNames = 2055;

using EventHandler = void (*)(const EventRecord* event);

extern std::int16_t gSupportNameList;
// The handler the main loop and the tools' own loops hand each event they do not take
// themselves: the program's, set at start-up, or the cone of vision's filter while its
// window is open. Null before start-up.
void SetEventHandler(EventHandler handler);
EventHandler CurrentEventHandler();
// Sets the handler for a scope; the one before comes back when the scope ends.
class ScopedEventHandler {
 public:
  explicit ScopedEventHandler(EventHandler handler) : saved_(CurrentEventHandler()) { SetEventHandler(handler); }
  ~ScopedEventHandler() { SetEventHandler(saved_); }
  ScopedEventHandler(const ScopedEventHandler&) = delete;
  ScopedEventHandler& operator=(const ScopedEventHandler&) = delete;

 private:
  EventHandler saved_;
};
// With no document named: 0 a new model, 1 a new draft, 2 the open dialog.
extern std::uint8_t gStartupAction;
// The interface fonts: the palette and splash font with its size, the font of
// fixed-width texts with its size, and the third font.
extern std::int16_t gPaletteFont;
extern std::int16_t gPaletteTextSize;
extern std::int16_t gFixedFont;
extern std::int16_t gFixedTextSize;

// The global underlay record and the shared scratch object.
extern void* gGlobalUnderlay;

// 0 when a scratch file can be made and removed in the folder, else 1.
std::int16_t TestScratchFolderWritable(std::int16_t folder);
