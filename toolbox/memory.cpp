#include "toolbox/memory.h"

#include <cstring>

#include "platform/win32/memory.h"

OSErr MemErr = noErr;

namespace {

// Every block is at least this large; small requests get it.
constexpr std::uint32_t kMinimumBlock = 10;

std::uint32_t blockSize(std::uint32_t size) { return size < kMinimumBlock ? kMinimumBlock : size; }

// A pointer block is a moveable global block kept pinned for its whole life;
// its address is the pinned address and finds the block again.
Ptr allocPinned(std::uint32_t size, bool zero) {
  win32::UINT flags = win32::GMEM_MOVEABLE | (zero ? win32::GMEM_ZEROINIT : 0);
  win32::HGLOBAL h = win32::GlobalAlloc(flags, blockSize(size));
  if (!h) return nullptr;
  auto* p = static_cast<Ptr>(win32::GlobalLock(h));
  if (!p) {
    win32::GlobalFree(h);
    return nullptr;
  }
  return p;
}

win32::HGLOBAL blockOf(const void* p) { return p ? win32::GlobalHandle(p) : nullptr; }

void freePinned(Ptr p) {
  win32::HGLOBAL h = blockOf(p);
  if (!h) return;
  win32::GlobalUnlock(h);
  win32::GlobalFree(h);
}

Ptr newPointer(std::uint32_t size, bool zero) {
  Ptr p = allocPinned(size, zero);
  MemErr = p ? noErr : memFullErr;
  return p;
}

}  // namespace

Ptr NewPtr(std::uint32_t size) { return newPointer(size, false); }

Ptr NewPtrClear(std::uint32_t size) { return newPointer(size, true); }

void DisposePtr(Ptr p) {
  win32::HGLOBAL h = blockOf(p);
  if (!h) {
    MemErr = memWZErr;
    return;
  }
  win32::GlobalUnlock(h);
  MemErr = win32::GlobalFree(h) ? memWZErr : noErr;
}

OSErr ResizePtr(Ptr* variable, std::int32_t size) {
  win32::HGLOBAL h = variable ? blockOf(*variable) : nullptr;
  if (!h) return MemErr = memWZErr;
  if (size < 0) return MemErr = memFullErr;
  win32::GlobalUnlock(h);
  win32::HGLOBAL moved = win32::GlobalReAlloc(h, blockSize(static_cast<std::uint32_t>(size)), win32::GMEM_MOVEABLE);
  if (!moved) {
    win32::GlobalLock(h);  // pin the old block again; the variable keeps it
    return MemErr = memFullErr;
  }
  auto* p = static_cast<Ptr>(win32::GlobalLock(moved));
  if (!p) return MemErr = memFullErr;
  *variable = p;
  return MemErr = noErr;
}

void SetPtrSize(Ptr, Size) { MemErr = memFullErr; }

Handle NewHandle(std::uint32_t size) {
  win32::HGLOBAL master = win32::GlobalAlloc(win32::GPTR, sizeof(Ptr));
  if (!master) {
    MemErr = memHandleErr;
    return nullptr;
  }
  Ptr data = allocPinned(size, true);
  if (!data) {
    win32::GlobalFree(master);
    MemErr = memHandleErr;
    return nullptr;
  }
  auto h = static_cast<Handle>(win32::GlobalLock(master));
  *h = data;
  MemErr = noErr;
  return h;
}

Handle NewHandleClear(std::uint32_t size) { return NewHandle(size); }

void SetHandleSize(Handle h, Size size) {
  if (!h || !*h) {
    MemErr = memHandleErr;
    return;
  }
  win32::HGLOBAL block = blockOf(*h);
  if (!block) {
    MemErr = memHandleErr;
    return;
  }
  if (size < 0 || win32::GlobalSize(block) >= static_cast<win32::SIZE_T>(size)) {
    MemErr = noErr;  // never shrinks
    return;
  }
  Ptr p = *h;
  MemErr = ResizePtr(&p, size) == noErr ? noErr : memHandleErr;
  if (MemErr == noErr) *h = p;
}

Size GetHandleSize(Handle h) {
  win32::HGLOBAL block = h ? blockOf(*h) : nullptr;
  if (!block) {
    MemErr = memHandleErr;
    return 0;
  }
  MemErr = noErr;
  return static_cast<Size>(win32::GlobalSize(block));
}

void DisposeHandle(Handle h) {
  if (!h) return;
  freePinned(*h);
  win32::GlobalFree(blockOf(h));
  MemErr = noErr;
}

void HLock(Handle) {}
void HUnlock(Handle) {}
void MoveHHi(Handle) {}
std::int8_t HGetState(Handle) { return 0; }

void BlockMove(const void* source, void* destination, std::int32_t count) {
  MemErr = noErr;
  if (!source || !destination || count <= 0) return;
  const auto* from = static_cast<const char*>(source);
  auto* to = static_cast<char*>(destination);
  // Overlapping ranges lie in one live block: an ordinary move, as through a buffer.
  if (from < to + count && to < from + count) {
    std::memmove(destination, source, static_cast<std::size_t>(count));
    return;
  }
  // A bad address ends the copy where it stands; the program goes on.
  win32::CopyMemoryGuarded(destination, source, static_cast<win32::SIZE_T>(count));
}

OSErr MemError() {
  OSErr e = MemErr;
  MemErr = noErr;
  return e;
}

std::int32_t FreeMem() { return 512000; }

std::int32_t GetFreeMemoryFigure() {
  win32::MEMORYSTATUS status{};
  win32::GlobalMemoryStatus(&status);  // asked, as the platform expects, but not used
  return 100000000;
}
