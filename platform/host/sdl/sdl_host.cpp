/*
 * Shows the in-memory screen surface in an SDL2 window and turns SDL events into the input calls
 * of the window manager. Start builds the host, registers it with the user layer and gives it the
 * real window size. After that Poll and Wait draw pending events from SDL and pass them to Handle,
 * while Present sends pixels the other way, from the surface through a streaming texture to the
 * window. One host lives at a time, held by Current(), and Stop must run before SDL_Quit because
 * the host owns SDL objects.
 */
#include "platform/host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/win32/clipboard.h"
#include "platform/win32/codepage.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/user_internal.h"

namespace host::sdl {
namespace {

using namespace win32;

// Names a key by its position, whatever the layout prints on it. The extended flag separates keys
// that share a code: 0x1C is Return, and 0x1C extended is the keypad's Enter.
struct ScanCode {
  SDL_Scancode sdl;
  UINT scan;
  bool extended;
};

// SDL's key positions as set-1 scan codes.
constexpr ScanCode kScanCodes[] = {
    {SDL_SCANCODE_A, 0x1E, false},         {SDL_SCANCODE_B, 0x30, false},         {SDL_SCANCODE_C, 0x2E, false},
    {SDL_SCANCODE_D, 0x20, false},         {SDL_SCANCODE_E, 0x12, false},         {SDL_SCANCODE_F, 0x21, false},
    {SDL_SCANCODE_G, 0x22, false},         {SDL_SCANCODE_H, 0x23, false},         {SDL_SCANCODE_I, 0x17, false},
    {SDL_SCANCODE_J, 0x24, false},         {SDL_SCANCODE_K, 0x25, false},         {SDL_SCANCODE_L, 0x26, false},
    {SDL_SCANCODE_M, 0x32, false},         {SDL_SCANCODE_N, 0x31, false},         {SDL_SCANCODE_O, 0x18, false},
    {SDL_SCANCODE_P, 0x19, false},         {SDL_SCANCODE_Q, 0x10, false},         {SDL_SCANCODE_R, 0x13, false},
    {SDL_SCANCODE_S, 0x1F, false},         {SDL_SCANCODE_T, 0x14, false},         {SDL_SCANCODE_U, 0x16, false},
    {SDL_SCANCODE_V, 0x2F, false},         {SDL_SCANCODE_W, 0x11, false},         {SDL_SCANCODE_X, 0x2D, false},
    {SDL_SCANCODE_Y, 0x15, false},         {SDL_SCANCODE_Z, 0x2C, false},         {SDL_SCANCODE_1, 0x02, false},
    {SDL_SCANCODE_2, 0x03, false},         {SDL_SCANCODE_3, 0x04, false},         {SDL_SCANCODE_4, 0x05, false},
    {SDL_SCANCODE_5, 0x06, false},         {SDL_SCANCODE_6, 0x07, false},         {SDL_SCANCODE_7, 0x08, false},
    {SDL_SCANCODE_8, 0x09, false},         {SDL_SCANCODE_9, 0x0A, false},         {SDL_SCANCODE_0, 0x0B, false},
    {SDL_SCANCODE_RETURN, 0x1C, false},    {SDL_SCANCODE_ESCAPE, 0x01, false},    {SDL_SCANCODE_BACKSPACE, 0x0E, false},
    {SDL_SCANCODE_TAB, 0x0F, false},       {SDL_SCANCODE_SPACE, 0x39, false},     {SDL_SCANCODE_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0x0D, false},    {SDL_SCANCODE_LEFTBRACKET, 0x1A, false}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false}, {SDL_SCANCODE_NONUSHASH, 0x2B, false}, {SDL_SCANCODE_SEMICOLON, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 0x28, false}, {SDL_SCANCODE_GRAVE, 0x29, false},    {SDL_SCANCODE_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, 0x34, false},    {SDL_SCANCODE_SLASH, 0x35, false},     {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
    {SDL_SCANCODE_F1, 0x3B, false},        {SDL_SCANCODE_F2, 0x3C, false},        {SDL_SCANCODE_F3, 0x3D, false},
    {SDL_SCANCODE_F4, 0x3E, false},        {SDL_SCANCODE_F5, 0x3F, false},        {SDL_SCANCODE_F6, 0x40, false},
    {SDL_SCANCODE_F7, 0x41, false},        {SDL_SCANCODE_F8, 0x42, false},        {SDL_SCANCODE_F9, 0x43, false},
    {SDL_SCANCODE_F10, 0x44, false},       {SDL_SCANCODE_F11, 0x57, false},       {SDL_SCANCODE_F12, 0x58, false},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true}, {SDL_SCANCODE_SCROLLLOCK, 0x46, false}, {SDL_SCANCODE_PAUSE, 0x45, false},
    {SDL_SCANCODE_INSERT, 0x52, true},     {SDL_SCANCODE_HOME, 0x47, true},       {SDL_SCANCODE_PAGEUP, 0x49, true},
    {SDL_SCANCODE_DELETE, 0x53, true},     {SDL_SCANCODE_END, 0x4F, true},        {SDL_SCANCODE_PAGEDOWN, 0x51, true},
    {SDL_SCANCODE_RIGHT, 0x4D, true},      {SDL_SCANCODE_LEFT, 0x4B, true},       {SDL_SCANCODE_DOWN, 0x50, true},
    {SDL_SCANCODE_UP, 0x48, true},         {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, true}, {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false}, {SDL_SCANCODE_KP_MINUS, 0x4A, false}, {SDL_SCANCODE_KP_PLUS, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true},   {SDL_SCANCODE_KP_1, 0x4F, false},      {SDL_SCANCODE_KP_2, 0x50, false},
    {SDL_SCANCODE_KP_3, 0x51, false},      {SDL_SCANCODE_KP_4, 0x4B, false},      {SDL_SCANCODE_KP_5, 0x4C, false},
    {SDL_SCANCODE_KP_6, 0x4D, false},      {SDL_SCANCODE_KP_7, 0x47, false},      {SDL_SCANCODE_KP_8, 0x48, false},
    {SDL_SCANCODE_KP_9, 0x49, false},      {SDL_SCANCODE_KP_0, 0x52, false},      {SDL_SCANCODE_KP_PERIOD, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false}, {SDL_SCANCODE_APPLICATION, 0x5D, true}, {SDL_SCANCODE_LCTRL, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, 0x2A, false},    {SDL_SCANCODE_LALT, 0x38, false},      {SDL_SCANCODE_LGUI, 0x5B, true},
    {SDL_SCANCODE_RCTRL, 0x1D, true},      {SDL_SCANCODE_RSHIFT, 0x36, false},    {SDL_SCANCODE_RALT, 0x38, true},
    {SDL_SCANCODE_RGUI, 0x5C, true},
};

constexpr UINT kVkProcessKey = 0xE5;  // a key whose character comes as typed text

class SdlHost : public user::Host {
 public:
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0;
  int textureHeight = 0;
  // Makes the next Upload copy the whole surface. A new texture has undefined contents and an
  // exposed window has lost its picture, and neither marks anything dirty on the surface.
  bool forceFull = true;
  Uint64 lastPoll = 0;
  Uint64 lastPresent = 0;
  // The character that the last pressed key yields by its own translation, or 0 for none. SDL
  // reports the same character again as text, and Text uses this to drop the second copy.
  BYTE expectedCharacter = 0;
  std::vector<std::string> drops;
  // Cursors made on first use and kept until the destructor frees them, so switching shapes does
  // not create new ones each time.
  std::map<int, SDL_Cursor*> systemCursors;
  SDL_Cursor* customCursor = nullptr;
  SDL_AudioDeviceID audio = 0;
  bool audioFailed = false;

  // Releases dependents first: the texture belongs to the renderer and the renderer to the window.
  ~SdlHost() override {
    for (auto& [id, c] : systemCursors) SDL_FreeCursor(c);
    if (customCursor) SDL_FreeCursor(customCursor);
    if (audio) SDL_CloseAudioDevice(audio);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }

  // RGB888 in SDL2 takes four bytes a pixel with the top one unused, which fits the 32-bit rows
  // Upload copies. If creation fails the texture is null and Upload answers false.
  void MakeTexture(int width, int height) {
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    textureWidth = width;
    textureHeight = height;
    forceFull = true;
  }

  // A size of zero or less is ignored, so neither the texture nor the screen ever becomes empty
  // through a resize.
  void Resized(int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (width != textureWidth || height != textureHeight) MakeTexture(width, height);
    input::ScreenResized(width, height);
  }

  // Copies what changed on the screen surface into the texture; answers whether anything did.
  bool Upload() {
    gdi::Surface& s = gdi::ScreenSurface();
    RECT dirty = s.TakeDirty();
    if (!s.top || !texture || s.bitsPerPixel != 32) return false;
    if (forceFull) dirty = RECT{0, 0, s.width, s.height};
    forceFull = false;
    dirty.left = std::max<LONG>(dirty.left, 0);
    dirty.top = std::max<LONG>(dirty.top, 0);
    // Surface and texture can differ in size, so the copy stays within both. With a surface 1280
    // wide and a texture 1000 wide, the right edge is at most 1000.
    dirty.right = std::min<LONG>(dirty.right, std::min(s.width, textureWidth));
    dirty.bottom = std::min<LONG>(dirty.bottom, std::min(s.height, textureHeight));
    if (dirty.right <= dirty.left || dirty.bottom <= dirty.top) return false;
    SDL_Rect r{dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top};
    // The source starts at the first dirty pixel: with left 10 that is 40 bytes into the row. The
    // surface's stride as pitch lets SDL skip the rest of each row.
    SDL_UpdateTexture(texture, &r, s.Row(dirty.top) + static_cast<std::ptrdiff_t>(dirty.left) * 4, static_cast<int>(s.stride));
    return true;
  }

  // The time is noted even when nothing changed, so Poll spaces its attempts and not just its
  // successes. When something did change the whole texture is drawn, because SDL does not keep the
  // back buffer after a present.
  void Present() override {
    lastPresent = SDL_GetTicks64();
    if (!Upload()) return;
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }

  void Poll() override {
    Uint64 now = SDL_GetTicks64();
    if (now - lastPoll < 4) return;  // tight loops ask often; the desktop need not be asked each time
    lastPoll = now;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
    if (now - lastPresent >= 16) Present();
  }

  // Presents first, so the user sees the finished drawing while the program sleeps. After the
  // first event it drains the rest of the queue, and it answers true on a timeout as well.
  bool Wait(DWORD timeout, bool) override {
    Present();
    SDL_Event e;
    // 0xFFFFFFFF waits without limit. Other values are capped at the largest int, since a large
    // DWORD would turn negative: 0xFFFFFFFE would become -2.
    int got = timeout == 0xFFFFFFFF ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, static_cast<int>(std::min<DWORD>(timeout, 0x7FFFFFFF)));
    if (got) Handle(e);
    while (SDL_PollEvent(&e)) Handle(e);
    return true;
  }

  // Visibility is applied before the cursor is looked up, so a null or unknown handle still shows
  // or hides the pointer and leaves its shape alone.
  void SetCursor(HCURSOR cursor, bool visible) override {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    user::CursorInfo info{};
    if (!cursor || !user::GetCursorInfo(cursor, &info)) return;
    if (!info.pixels) {
      // An id without a case below keeps the arrow.
      SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
      switch (info.systemId) {
        case 32513: id = SDL_SYSTEM_CURSOR_IBEAM; break;
        case 32514: id = SDL_SYSTEM_CURSOR_WAIT; break;
        case 32515: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
        case 32642: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
        case 32643: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
        case 32644: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
        case 32645: id = SDL_SYSTEM_CURSOR_SIZENS; break;
        case 32640:
        case 32646: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
        case 32648: id = SDL_SYSTEM_CURSOR_NO; break;
        case 32650: id = SDL_SYSTEM_CURSOR_WAITARROW; break;
        default: break;
      }
      // The reference points into the map: a first use inserts null and fills it in. If SDL cannot
      // make the cursor the null stays, and the next call tries again.
      SDL_Cursor*& c = systemCursors[id];
      if (!c) c = SDL_CreateSystemCursor(id);
      if (c) SDL_SetCursor(c);
      return;
    }
    // The surface borrows the cursor's pixels without copying them, so freeing it below leaves
    // them alone. The const_cast only satisfies SDL's signature.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(info.pixels), info.width,
                                                              info.height, 32, info.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_Cursor* c = SDL_CreateColorCursor(surface, info.hotspot.x, info.hotspot.y);
    SDL_FreeSurface(surface);
    if (!c) return;
    SDL_SetCursor(c);
    // The old cursor is freed after the new one is set, because freeing the current cursor would
    // make SDL fall back to its default.
    if (customCursor) SDL_FreeCursor(customCursor);
    customCursor = c;
  }

  // Opens the audio device on the first beep and keeps it. A failure is remembered, so later beeps
  // return at once and do not try again.
  void Beep(DWORD frequency, DWORD duration) override {
    if (audioFailed) return;
    if (!audio) {
      SDL_AudioSpec want{}, have{};
      want.freq = 22050;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      // The last argument, 0, allows no change of format, so SDL converts where the device differs
      // and the wave can rely on 22050 mono 16-bit samples a second.
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
          !(audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0))) {
        audioFailed = true;  // no audio here: beeps are silent
        return;
      }
      // SDL opens a device paused; without this call the queued sound would never play.
      SDL_PauseAudioDevice(audio, 0);
    }
    // A short square wave, queued so that the program goes on at once.
    int samples = static_cast<int>(22050ull * std::min<DWORD>(duration, 2000) / 1000);
    std::vector<Sint16> wave(static_cast<std::size_t>(samples));
    // The period is in samples: at 1000 Hz it is 22.05, so samples 0 to 11 are high and 12 to 22
    // low. A frequency of 0 counts as 1 and avoids a division by zero.
    double period = 22050.0 / std::max<DWORD>(frequency, 1);
    for (int i = 0; i < samples; ++i) wave[i] = std::fmod(i, period) < period / 2 ? 3000 : -3000;
    SDL_QueueAudio(audio, wave.data(), static_cast<Uint32>(wave.size() * sizeof(Sint16)));
  }

  void SetTitle(const char* title) override { SDL_SetWindowTitle(window, Cp1252ToUtf8(title ? title : "").c_str()); }

  void ShowDesktopWindow(int command) override {
    if (command == SW_MINIMIZE)
      SDL_MinimizeWindow(window);
    else if (command == SW_MAXIMIZE)
      SDL_MaximizeWindow(window);
    else {
      SDL_RestoreWindow(window);
      SDL_RaiseWindow(window);
    }
  }

  // Sends a key with its scan code and, where the layout decides it, a virtual key. Keys missing
  // from the table are dropped.
  void Key(const SDL_KeyboardEvent& k, bool down) {
    const ScanCode* sc = nullptr;
    for (const ScanCode& s : kScanCodes)
      if (s.sdl == k.keysym.scancode) sc = &s;
    if (!sc) return;
    // Stays 0 for keys such as Return, F1 and space, whose keycodes match neither branch below;
    // for these the expected character is worked out from the scan code.
    UINT vk = 0;
    SDL_Keycode code = k.keysym.sym;
    // Letters follow the layout, not the position. On a French keyboard the key at the US Q
    // position gives 'a', so it becomes the A key while its scan code stays 0x10.
    if (code >= 'a' && code <= 'z') {
      vk = static_cast<UINT>(code - 'a' + 'A');
    } else if (code >= 0x20 && code < 0x7F && code != ' ') {
      // A key that types here what it types on a US keyboard keeps its US key; any other
      // sends its character as typed text.
      UINT us = MapVirtualKeyA(sc->scan, MAPVK_VSC_TO_VK);
      // At scan code 0x02 a US layout gives '1', which matches, so the key stays '1'. A French
      // layout gives '&' there, which does not match, so the key becomes kVkProcessKey.
      vk = !sc->extended && us && MapVirtualKeyA(us, MAPVK_VK_TO_CHAR) == static_cast<UINT>(code) ? us : kVkProcessKey;
    }
    input::Key(vk, sc->scan, sc->extended, down);
    // A process key expects nothing, so Text enters its character. A release leaves the
    // expectation as it is.
    if (down) expectedCharacter = vk == kVkProcessKey ? 0 : input::CharacterOfKey(vk ? vk : MapVirtualKeyA(sc->scan, MAPVK_VSC_TO_VK));
  }

  void Text(const char* utf8) {
    // A key pressed with Ctrl (not AltGr, which is Ctrl with Alt) types nothing of its own:
    // its character, if it has one, comes from the key's translation.
    if ((GetAsyncKeyState(VK_CONTROL) & 0x8000) && !(GetAsyncKeyState(VK_MENU) & 0x8000)) {
      expectedCharacter = 0;
      return;
    }
    for (char c : Utf8ToCp1252(utf8)) {
      BYTE ch = static_cast<BYTE>(c);
      // Pressing 'a' expects 'a', so the text "a" that follows is dropped. An accented letter
      // composed from a dead key does not match and is entered as a character. Clearing the
      // expectation means one press swallows one character at most.
      if (ch == expectedCharacter) {
        expectedCharacter = 0;  // the key's own translation makes it
        continue;
      }
      input::Character(ch);
    }
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      // Closing is only a request here; the loop goes on until the program itself posts WM_QUIT.
      case SDL_QUIT:
        input::CloseRequested();
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          // SDL sends this event for size changes made by the user and by the program alike, so
          // one case covers both.
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            Resized(e.window.data1, e.window.data2);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            input::AppActivate(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            input::AppActivate(false);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            input::DesktopShown(SW_MINIMIZE);
            break;
          case SDL_WINDOWEVENT_MAXIMIZED:
            input::DesktopShown(SW_MAXIMIZE);
            break;
          case SDL_WINDOWEVENT_RESTORED:
            input::DesktopShown(SW_RESTORE);
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            forceFull = true;
            break;
          case SDL_WINDOWEVENT_CLOSE:
            input::CloseRequested();
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEMOTION:
        input::MouseMove(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // Buttons other than these become -1: they still update the mouse position but press
        // nothing.
        int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        // The position goes first, so the button acts where SDL reported it even if no motion
        // event came before.
        input::MouseMove(e.button.x, e.button.y);
        if (button >= 0) input::MouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEWHEEL: {
        // A flipped wheel reports the opposite sign, which is turned back here. Two notches give 2
        // * 120 = 240, and a purely sideways scroll has y 0 and sends nothing.
        int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (y) input::MouseWheel(y * WHEEL_DELTA);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        Key(e.key, e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT:
        Text(e.text.text);
        break;
      case SDL_DROPFILE:
        // SDL2 hands over the path string, so it is copied and then freed. Paths gather in drops
        // until the drop is complete, to arrive as one list.
        if (e.drop.file) {
          drops.emplace_back(e.drop.file);
          SDL_free(e.drop.file);
        }
        break;
      case SDL_DROPCOMPLETE: {
        // SDL2's drop event carries no position, so the cursor's stands in for it. The swap leaves
        // drops empty for the next drop before the files are handed on.
        POINT at;
        GetCursorPos(&at);
        std::vector<std::string> files;
        files.swap(drops);
        input::DropFiles(at, files);
        break;
      }
      default:
        break;
    }
  }
};

// The desktop's clipboard for the program's text.
struct SdlClipboard : user::ClipboardHost {
  void SetText(const std::string& utf8) override { SDL_SetClipboardText(utf8.c_str()); }
  bool GetText(std::string* utf8) override {
    // SDL reports empty text as no text, so an empty desktop clipboard answers false.
    if (!SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    *utf8 = text;
    SDL_free(text);
    return true;
  }
};

SdlClipboard gClipboard;

// Answers a reference, so Start and Stop assign the pointer through it.
SdlHost*& Current() {
  static SdlHost* host = nullptr;
  return host;
}

}  // namespace

// Without either variable SDL is not asked at all. On success the video subsystem stays
// initialised, and Start finds it ready.
bool DisplayAvailable() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool Start(const char* title, int width, int height) {
  Stop();
  // SDL would otherwise follow the window's close event with SDL_QUIT, and Handle would report the
  // close request twice.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  auto* host = new SdlHost;
  host->window = SDL_CreateWindow(Cp1252ToUtf8(title ? title : "").c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width, height, SDL_WINDOW_RESIZABLE);
  if (host->window) host->renderer = SDL_CreateRenderer(host->window, -1, 0);
  if (host->window && !host->renderer) host->renderer = SDL_CreateRenderer(host->window, -1, SDL_RENDERER_SOFTWARE);
  // Catches a missing window as well as a missing renderer; the destructor skips whatever was not
  // made.
  if (!host->renderer) {
    delete host;
    return false;
  }
  Current() = host;
  user::SetHost(host);
  user::SetClipboardHost(&gClipboard);
  int w = width, h = height;
  // The desktop may grant another size than the one asked for, so the texture and the screen take
  // the actual size.
  SDL_GetWindowSize(host->window, &w, &h);
  host->MakeTexture(w, h);
  input::ScreenResized(w, h);
  // Turns on the SDL_TEXTINPUT events that Text depends on.
  SDL_StartTextInput();
  int x = 0, y = 0;
  // SDL reports motion only when the mouse moves, so the starting position is passed on by hand.
  SDL_GetMouseState(&x, &y);
  input::MouseMove(x, y);
  return true;
}

void Stop() {
  SdlHost* host = Current();
  if (!host) return;
  // The window manager is reset while the host still exists. Both registrations are then removed
  // before the delete, so no pointer to a dead host remains.
  user::Reset();
  user::SetHost(nullptr);
  user::SetClipboardHost(nullptr);
  SDL_StopTextInput();
  delete host;
  Current() = nullptr;
}

bool ReadBack(std::vector<std::uint32_t>& pixels, int& width, int& height) {
  SdlHost* host = Current();
  if (!host) return false;
  host->Upload();
  // Draws even if Upload found nothing new, and reads before presenting, because the back buffer
  // is undefined after a present.
  SDL_RenderCopy(host->renderer, host->texture, nullptr, nullptr);
  if (SDL_GetRendererOutputSize(host->renderer, &width, &height) != 0) return false;
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  int ok = SDL_RenderReadPixels(host->renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4);
  SDL_RenderPresent(host->renderer);
  // The top byte is unused in RGB888 and may come back with any value, so it is cleared to keep
  // the promised 0x00RRGGBB.
  for (auto& p : pixels) p &= 0x00FFFFFF;
  return ok == 0;
}

}  // namespace host::sdl

namespace host {

bool HostStart(const char* title) {
  if (!sdl::DisplayAvailable()) {
    std::puts("kelvQ needs a display and none was found (set DISPLAY or WAYLAND_DISPLAY).");
    return false;
  }
  int width = 1280, height = 800;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    // Takes nine tenths of the usable desktop but at least 640 x 480: 1920 x 1040 gives 1728 x
    // 936. If the bounds cannot be read, 1280 x 800 stays.
    width = std::max(640, usable.w * 9 / 10);
    height = std::max(480, usable.h * 9 / 10);
  }
  if (!sdl::Start(title, width, height)) {
    std::printf("kelvQ could not open its window: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

int HostRun() {
  win32::MSG msg{};
  int code = 0;
  try {
    // GetMessageA answers 0 on WM_QUIT, whose wParam is the exit code. If the input ends with
    // NoMoreInput instead, the code stays 0 and the host is still closed.
    while (win32::GetMessageA(&msg, nullptr, 0, 0)) {
      win32::TranslateMessage(&msg);
      win32::DispatchMessageA(&msg);
    }
    code = static_cast<int>(msg.wParam);
  } catch (const win32::user::NoMoreInput&) {
  }
  HostStop();
  return code;
}

void HostStop() {
  sdl::Stop();
  SDL_Quit();
}

}  // namespace host
