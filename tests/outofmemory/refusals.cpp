#include "tests/outofmemory/refusals.h"

#include <execinfo.h>
#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/win32/memory.h"

namespace refusals {
namespace {

bool gArmed = false;
bool gPaused = false;
unsigned gKinds = 0;
long gSeen = 0;
long gRefuseAt = 0;
long gAsked = 0;  // the refusal asked for, before any handing on
void* gWhere[40];  // where the refusal fell
int gWhereDepth = 0;
bool gFired = false;
const char* gWithinEntry = nullptr;  // ArmWithin's function, or none
const char* gWithinName = nullptr;
long gWithinNth = 1, gWithinSeen = 0;  // which allocation within it is refused, and those seen

// How far past its entry a return address may lie within one function: a large dialog
// procedure built with the sanitizers runs to tens of kilobytes.
constexpr std::ptrdiff_t kWithinReach = 0x20000;

// Whether the allocation being made is within ArmWithin's function: a return address a
// little past its entry (any address for ArmNamed), named so by the symbolizer (each
// address asked once).
bool WithinFunction() {
  void* frames[32];
  const int n = backtrace(frames, 32);
  static std::unordered_map<const void*, std::string> names;
  for (int i = 1; i < n; ++i) {
    const char* pc = static_cast<const char*>(frames[i]);
    if (gWithinEntry && (pc <= gWithinEntry || pc > gWithinEntry + kWithinReach)) continue;
    auto it = names.find(pc);
    if (it == names.end()) {
      char text[1024] = {};
      __sanitizer_symbolize_pc(const_cast<char*>(pc) - 1, "%f", text, sizeof text - 1);
      // Inlined calls first, each ended by a null character: kept one a line.
      std::string all;
      for (const char* at = text; at < text + sizeof text - 1 && *at; at += std::strlen(at) + 1) all += std::string(at) + "\n";
      it = names.emplace(pc, std::move(all)).first;
    }
    // The name whole: "Open" is not "OpenDialog".
    const std::string_view all = it->second, name = gWithinName;
    for (std::size_t at = 0; at < all.size(); at = all.find('\n', at) + 1) {
      if (!all.substr(at).starts_with(name)) continue;
      const char next = all[at + name.size()];
      if (next == '\n' || next == '(' || next == '<' || next == ' ') return true;
    }
  }
  return false;
}

// Whether the allocation being made is the platform's own: the Win32 stand-in plays the
// system, whose memory is not the program's to run out of (its calls have no failure to
// answer). The first frame that is neither the allocator, the standard library nor this
// file says whose the allocation is.
bool FromPlatform() {
  void* frames[24];
  const int n = backtrace(frames, 24);
  // The same call stack decides the same way: looked up by its return addresses.
  std::uint64_t key = 1469598103934665603ull;
  for (int i = 1; i < n; ++i) key = (key ^ reinterpret_cast<std::uintptr_t>(frames[i])) * 1099511628211ull;
  static std::unordered_map<std::uint64_t, bool> known;
  if (const auto it = known.find(key); it != known.end()) return it->second;
  bool platform = false;
  bool decided = false;
  for (int i = 1; i < n && !decided; ++i) {
    char text[4096] = {};
    __sanitizer_symbolize_pc(static_cast<char*>(frames[i]) - 1, "%f\t%s", text, sizeof text - 1);
    // Inlined calls come first, each ended by a null character.
    for (const char* at = text; at < text + sizeof text - 1 && *at; at += std::strlen(at) + 1) {
      const std::string_view frame(at);
      const std::size_t tab = frame.find('\t');
      const std::string_view function = frame.substr(0, tab);
      const std::string_view file = tab == std::string_view::npos ? "" : frame.substr(tab + 1);
      const bool allocator =
          function.starts_with("std::") || function.starts_with("__gnu_cxx") || function.starts_with("operator new") ||
          function.starts_with("__interceptor") || function.starts_with("__sanitizer") || file.find("/usr/") != file.npos ||
          file.find("libsanitizer") != file.npos || file.find("tests/outofmemory/refusals") != file.npos ||
          file.find("platform/win32/memory.cpp") != file.npos || file.empty() || file == "<null>";
      if (allocator) continue;
      platform = file.find("platform/") != file.npos;
      decided = true;
      break;
    }
  }
  known.emplace(key, platform);
  return platform;
}

// Counts an allocation of the kind; true refuses it. An allocation of the platform's
// where the refusal falls hands it on to the next one.
bool Take(unsigned kind) {
  if (!gArmed || gPaused || !(gKinds & kind)) return false;
  ++gSeen;
  if (gWithinName) {
    if (gFired) return false;
    gPaused = true;
    const bool within = WithinFunction();
    gPaused = false;
    if (!within || ++gWithinSeen < gWithinNth) return false;
    gRefuseAt = gSeen;
  }
  if (gSeen != gRefuseAt) return false;
  gPaused = true;
  const bool platform = FromPlatform();
  gPaused = false;
  if (platform) {
    ++gRefuseAt;
    return false;
  }
  gFired = true;
  gWhereDepth = backtrace(gWhere, 40);
  // SWEEP_TRACE=n: where the n-th allocation was refused.
  if (const char* trace = std::getenv("SWEEP_TRACE"); trace && std::atol(trace) == gAsked) __sanitizer_print_stack_trace();
  return true;
}

bool TakeBlock(win32::SIZE_T) { return Take(kBlocks); }

}  // namespace

void Arm(long refuseAt, unsigned kinds, bool paused) {
  win32::SetGlobalAllocObserverForTesting(TakeBlock);
  gSeen = 0;
  gRefuseAt = gAsked = refuseAt;
  gKinds = kinds;
  gFired = false;
  gPaused = paused;
  gWithinEntry = gWithinName = nullptr;
  gArmed = true;
}

void ArmNamed(const char* name, unsigned kinds, bool paused, long nth) {
  Arm(0, kinds, paused);
  gWithinName = name;
  gWithinNth = nth;
  gWithinSeen = 0;
}

void ArmWithin(const void* entry, const char* name, unsigned kinds, bool paused, long nth) {
  ArmNamed(name, kinds, paused, nth);
  gWithinEntry = static_cast<const char*>(entry);
}

void Disarm() { gArmed = false; }

std::string Where() {
  std::string out;
  const bool was = gPaused;
  gPaused = true;
  for (int i = 2; i < gWhereDepth; ++i) {
    char text[1024] = {};
    __sanitizer_symbolize_pc(static_cast<char*>(gWhere[i]) - 1, "%f %s:%l", text, sizeof text - 1);
    for (const char* at = text; at < text + sizeof text - 1 && *at; at += std::strlen(at) + 1) {
      const std::string_view frame(at);
      if (frame.find("/usr/include") != frame.npos) continue;
      out += "    ";
      out += frame;
      out += "\n";
    }
  }
  gPaused = was;
  return out;
}
long Seen() { return gSeen; }
long SeenWithin() { return gWithinSeen; }
bool Fired() { return gFired; }
long RefusedAt() { return gRefuseAt; }

Pause::Pause() : was_(gPaused) { gPaused = true; }
Pause::~Pause() { gPaused = was_; }
Resume::Resume() : was_(gPaused) { gPaused = false; }
Resume::~Resume() { gPaused = was_; }

}  // namespace refusals

// The program's allocations pass to the C library, one of them refused while armed. The
// replacements pair malloc and free themselves, which GCC takes for a mismatch once inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (refusals::Take(refusals::kNew)) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
