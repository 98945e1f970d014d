// Cursors: the system set and cursors made from pixels; the shape shown is handed to the host.
#include <memory>
#include <vector>

#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

// Keeps two lists of cursor objects, a fixed system set and those made from pixels, and tracks the
// current cursor and the show count. A handle is the address of its object, and lookups compare
// addresses without reading through the handle, so an unknown one is simply not found. The host is
// told when the current cursor changes or when the count crosses between shown and hidden.
struct CursorObject {
  int systemId = 0;
  int width = 32;
  int height = 32;
  POINT hotspot{0, 0};
  std::vector<std::uint32_t> pixels;
};

constexpr int kSystemIds[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                              32643, 32644, 32645, 32646, 32648, 32650, 32651};

// Built on first use and never destroyed, so the handles stay valid until the process ends.
std::vector<std::unique_ptr<CursorObject>>& SystemSet() {
  static auto* set = [] {
    auto* v = new std::vector<std::unique_ptr<CursorObject>>;
    for (int id : kSystemIds) {
      auto c = std::make_unique<CursorObject>();
      c->systemId = id;
      v->push_back(std::move(c));
    }
    return v;
  }();
  return *set;
}

std::vector<std::unique_ptr<CursorObject>>& Made() {
  static auto* made = new std::vector<std::unique_ptr<CursorObject>>;
  return *made;
}

CursorObject* Object(HCURSOR h) {
  for (auto& c : SystemSet())
    if (reinterpret_cast<HCURSOR>(c.get()) == h) return c.get();
  for (auto& c : Made())
    if (reinterpret_cast<HCURSOR>(c.get()) == h) return c.get();
  return nullptr;
}

HCURSOR gCurrent = nullptr;
int gShowCount = 0;
CursorResourceLoader gLoader = nullptr;

}  // namespace

HCURSOR SystemCursor(int id) {
  for (auto& c : SystemSet())
    if (c->systemId == id) return reinterpret_cast<HCURSOR>(c.get());
  return nullptr;
}

void ResetCursors() {
  gCurrent = nullptr;
  gShowCount = 0;
}

// The cursor is visible while the count is 0 or more.
void SetHostCursor() { CurrentHost().SetCursor(gCurrent, gShowCount >= 0); }

HCURSOR CreateCursorFromPixels(int width, int height, POINT hotspot, const std::uint32_t* pixels) {
  if (width <= 0 || height <= 0 || width > 256 || height > 256 || !pixels) return nullptr;
  auto c = std::make_unique<CursorObject>();
  c->width = width;
  c->height = height;
  c->hotspot = hotspot;
  c->pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // The address is taken before ownership moves. It stays good when the list grows, because the
  // list moves pointers and not the objects.
  HCURSOR h = reinterpret_cast<HCURSOR>(c.get());
  Made().push_back(std::move(c));
  return h;
}

// Only made cursors are searched, so passing a system cursor does nothing.
void DestroyCursorObject(HCURSOR cursor) {
  auto& made = Made();
  for (auto it = made.begin(); it != made.end(); ++it) {
    if (reinterpret_cast<HCURSOR>(it->get()) == cursor) {
      // The replacement is chosen and handed to the host before the erase, so neither keeps the
      // handle of a freed object.
      if (gCurrent == cursor) {
        gCurrent = SystemCursor(32512);
        SetHostCursor();
      }
      made.erase(it);
      return;
    }
  }
}

bool GetCursorInfo(HCURSOR cursor, CursorInfo* info) {
  CursorObject* c = Object(cursor);
  if (!c || !info) return false;
  info->systemId = c->systemId;
  info->width = c->width;
  info->height = c->height;
  info->hotspot = c->hotspot;
  // The pixels still belong to the cursor, so the pointer is good only until it is destroyed.
  // System cursors have no pixels and give null.
  info->pixels = c->pixels.empty() ? nullptr : c->pixels.data();
  return true;
}

void SetCursorResourceLoader(CursorResourceLoader loader) { gLoader = loader; }

}  // namespace win32::user

namespace win32 {
using namespace user;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!name) return nullptr;
  if (!instance) {
    // Without an instance only numeric system ids can be found; a string name gives null.
    if (!IS_INTRESOURCE(name)) return nullptr;
    return SystemCursor(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
  }
  if (gLoader) return gLoader(instance, name);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = gCurrent;
  // Null is a valid choice and means no cursor. An unknown handle changes nothing.
  if (cursor && !Object(cursor)) return old;
  gCurrent = cursor;
  if (old != cursor) SetHostCursor();
  return old;
}

HCURSOR GetCursor() { return gCurrent; }

int ShowCursor(BOOL show) {
  int before = gShowCount;
  gShowCount += show ? 1 : -1;
  // The host hears only of a change of sign: going from 0 to -1 hides the cursor, while -1 to -2
  // is just counted.
  if ((before >= 0) != (gShowCount >= 0)) SetHostCursor();
  return gShowCount;
}

}  // namespace win32
