#include "platform/win32/system.h"

#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/strings.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace win32 {
namespace {

std::atomic<bool> gVirtualClock{false};
std::atomic<DWORD> gVirtualTicks{0};

std::string& CommandLine() {
  static std::string* line = new std::string;  // never destroyed: GetCommandLineA's text lives for the run
  return *line;
}

std::string ProgramPath() {
  char path[4096];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

std::string Quoted(const std::string& token) {
  if (token.find_first_of(" \t") == std::string::npos) return token;
  return "\"" + token + "\"";
}

std::string AbsoluteHost(const std::string& arg) {
  std::string path = arg;
  if (path[0] != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd) {
      path = std::string(cwd) + "/" + path;
      std::free(cwd);
    }
  }
  return std::filesystem::path(path).lexically_normal().string();
}

}  // namespace

DWORD GetTickCount() {
  if (gVirtualClock.load()) return gVirtualTicks.load();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
                            static_cast<std::uint64_t>(ts.tv_nsec) / 1000000);
}

void SetVirtualTickCount(bool enabled, DWORD start) {
  gVirtualTicks.store(start);
  gVirtualClock.store(enabled);
}

void AdvanceVirtualTicks(DWORD milliseconds) { gVirtualTicks.fetch_add(milliseconds); }

bool IsVirtualTickCountEnabled() { return gVirtualClock.load(); }

DWORD GetVersion() { return (DWORD{1381} << 16) | (0 << 8) | 4; }

LPSTR GetCommandLineA() {
  std::string& line = CommandLine();
  if (line.empty()) line = "\"" + ProgramPath() + "\"";
  return line.data();
}

void SetCommandLineArgs(int argc, const char* const* argv) {
  std::string line = "\"" + ProgramPath() + "\"";
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || !*argv[i]) continue;
    std::string arg = argv[i];
    std::string token = lstrcmpiA(arg.c_str(), "/p") == 0 ? arg : WindowsPath(AbsoluteHost(arg));
    line += ' ';
    line += Quoted(token);
  }
  CommandLine() = std::move(line);
}

void SetCommandLineText(LPCSTR line) { CommandLine() = line ? line : ""; }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::gettid()); }

}  // namespace win32
