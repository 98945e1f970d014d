#include "platform/win32/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

namespace win32 {
namespace {

// A moveable block's handle is the address of its header; a fixed block's handle
// is its data address. Both kinds are found again from their data address.
struct Block {
  void* data;
  SIZE_T size;
  UINT flags;
  UINT locks;
  bool moveable;
};

struct Heap {
  std::unordered_map<const void*, Block*> byData;
  std::unordered_map<const void*, Block*> byHandle;
  SIZE_T failAtOrAbove = 0;
  int failCountdown = 0;
  bool (*observer)(SIZE_T) = nullptr;
  SIZE_T records = 0;  // Block records alive, freed only through GlobalFree
};

// A Boolean or a file read allocates and frees work tables of megabytes each
// time; returned to the system at once, they come back page fault by page fault
// (each costly where the machine is virtual). The process keeps up to this much
// freed memory, and blocks below 32 MB come from its heap, not fresh mappings.
void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

Heap& heap() {
  static Heap* h = [] {
    KeepFreedMemoryForReuse();
    return new Heap;  // never destroyed: blocks may be freed during exit
  }();
  return *h;
}

Block* find(HGLOBAL mem) {
  if (!mem) return nullptr;
  auto& h = heap();
  auto it = h.byHandle.find(mem);
  return it == h.byHandle.end() ? nullptr : it->second;
}

bool refused(SIZE_T bytes) {
  Heap& h = heap();
  if (h.observer && h.observer(bytes)) return true;
  if (h.failCountdown > 0 && --h.failCountdown == 0) return true;
  SIZE_T limit = h.failAtOrAbove;
  return limit != 0 && bytes >= limit;
}

// Big blocks (a large model's arrays) ask for huge pages, so that their first
// touch costs one page fault per 2 MB instead of one per 4 KB.
void adviseHugePages(void* data, SIZE_T bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  if (!data || bytes < 2 * kHuge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void* rawAlloc(SIZE_T bytes, bool zero) {
  // A zero-byte block still gets a unique address.
  SIZE_T n = bytes ? bytes : 1;
  void* data = zero ? std::calloc(1, n) : std::malloc(n);
  adviseHugePages(data, n);
  return data;
}

HGLOBAL handleOf(Block* b) { return b->moveable ? static_cast<HGLOBAL>(b) : b->data; }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (refused(bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* data = rawAlloc(bytes, flags & GMEM_ZEROINIT);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The bookkeeping's own memory running out is the block's: nothing is kept.
  auto& h = heap();
  Block* b = nullptr;
  try {
    b = new Block{data, bytes, flags, 0, (flags & GMEM_MOVEABLE) != 0};
    h.byData[data] = b;
    h.byHandle[handleOf(b)] = b;
    ++h.records;
  } catch (const std::bad_alloc&) {
    if (b) h.byData.erase(data);
    delete b;
    std::free(data);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return handleOf(b);
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  Block* b = find(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & GMEM_MODIFY) {
    return mem;  // only attributes change; there are none worth keeping here
  }
  // A fixed block, or a locked moveable one, moves only when GMEM_MOVEABLE allows it.
  bool mayMove = (flags & GMEM_MOVEABLE) || (b->moveable && b->locks == 0);
  if (refused(bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (bytes <= b->size) {
    b->size = bytes;  // shrinking in place keeps the address
    return mem;
  }
  if (!mayMove) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The bookkeeping's room is had before the block moves: once it has, its records are
  // moved over without asking for memory, so that the old address never stays behind.
  auto& h = heap();
  try {
    h.byData.reserve(h.byData.size() + 1);
    h.byHandle.reserve(h.byHandle.size() + 1);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* data = std::realloc(b->data, bytes);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  adviseHugePages(data, bytes);
  if (flags & GMEM_ZEROINIT) std::memset(static_cast<char*>(data) + b->size, 0, bytes - b->size);
  auto byData = h.byData.extract(b->data);
  byData.key() = data;
  h.byData.insert(std::move(byData));
  if (!b->moveable) {
    auto byHandle = h.byHandle.extract(b->data);
    byHandle.key() = data;
    h.byHandle.insert(std::move(byHandle));
  }
  b->data = data;
  b->size = bytes;
  return handleOf(b);
}

LPVOID GlobalLock(HGLOBAL mem) {
  Block* b = find(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (b->moveable && b->locks < GMEM_LOCKCOUNT) ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  Block* b = find(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->moveable) return FALSE;
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  --b->locks;
  if (b->locks == 0) SetLastError(ERROR_SUCCESS);
  return b->locks != 0;
}

HGLOBAL GlobalHandle(LPCVOID address) {
  auto& h = heap();
  auto it = h.byData.find(address);
  if (it == h.byData.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return handleOf(it->second);
}

SIZE_T GlobalSize(HGLOBAL mem) {
  Block* b = find(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

UINT GlobalFlags(HGLOBAL mem) {
  Block* b = find(mem);
  if (!b) return GMEM_INVALID_HANDLE;
  return (b->locks & GMEM_LOCKCOUNT) | (b->flags & GMEM_DISCARDABLE);
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  Block* b = find(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  auto& h = heap();
  h.byHandle.erase(handleOf(b));
  h.byData.erase(b->data);
  std::free(b->data);
  delete b;
  --h.records;
  return nullptr;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (!status) return;
  long pages = sysconf(_SC_PHYS_PAGES);
  long avail = sysconf(_SC_AVPHYS_PAGES);
  long page = sysconf(_SC_PAGESIZE);
  SIZE_T total = pages > 0 && page > 0 ? static_cast<SIZE_T>(pages) * static_cast<SIZE_T>(page) : 0;
  SIZE_T free = avail > 0 && page > 0 ? static_cast<SIZE_T>(avail) * static_cast<SIZE_T>(page) : 0;
  status->dwLength = sizeof(MEMORYSTATUS);
  status->dwMemoryLoad = total ? static_cast<DWORD>(100 - (free * 100) / total) : 0;
  status->dwTotalPhys = total;
  status->dwAvailPhys = free;
  status->dwTotalPageFile = total;
  status->dwAvailPageFile = free;
  status->dwTotalVirtual = total;
  status->dwAvailVirtual = free;
}

std::int64_t CopyMemoryGuarded(void* destination, const void* source, SIZE_T count) {
  // The kernel reads our own memory into our own memory: a fault becomes EFAULT.
  iovec to{destination, count};
  iovec from{const_cast<void*>(source), count};
  const ssize_t copied = process_vm_readv(getpid(), &to, 1, &from, 1, 0);
  return copied < 0 ? -1 : static_cast<std::int64_t>(copied);
}

void SetGlobalAllocLimitForTesting(SIZE_T bytes) { heap().failAtOrAbove = bytes; }
SIZE_T GlobalBlockCountForTesting() { return heap().records; }
void SetGlobalAllocObserverForTesting(bool (*observer)(SIZE_T bytes)) { heap().observer = observer; }
int FailGlobalAllocForTesting(int n) {
  const int left = heap().failCountdown;
  heap().failCountdown = n > 0 ? n : 0;
  return left;
}

}  // namespace win32
