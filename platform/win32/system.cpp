/*
 * Answers the program's clock, version, command line and thread id on the host system.
 * GetTickCount reads the monotonic clock unless gVirtualClock is set; then it answers a shared
 * counter and moves it on by gVirtualStep. The command line is one shared string, filled on first
 * reading or replaced by a setter, and replacing it can invalidate the pointer GetCommandLineA
 * gave out before. SetCommandLineArgs sends file names through HostArgument, AbsoluteHost and
 * WindowsPath before quoting them.
 */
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
std::atomic<DWORD> gVirtualStep{0};

std::string& CommandLine() {
  static std::string* line = new std::string;  // never destroyed: GetCommandLineA's text lives for the run
  return *line;
}

std::string ProgramPath() {
  char path[4096];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // An empty string stands for failure and for a path that fills the buffer.
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

std::string Quoted(const std::string& token) {
  if (token.find_first_of(" \t") == std::string::npos) return token;
  return "\"" + token + "\"";
}

// A name given in the Windows form ("C:\\tmp\\box.kvq") is taken as the paths of this
// system take it: the drive dropped, backslashes as separators.
std::string HostArgument(const std::string& arg) {
  std::string path = arg;
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive) path.erase(0, 2);
  for (char& c : path)
    if (c == '\\') c = '/';
  // An argument of just "C:" is empty by now and becomes the current folder.
  return path.empty() ? std::string(".") : path;
}

std::string AbsoluteHost(const std::string& given) {
  std::string path = HostArgument(given);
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
  // The answer is the count before the step: start 100 and step 10 give 100, then 110.
  if (gVirtualClock.load()) return gVirtualTicks.fetch_add(gVirtualStep.load());
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
                            static_cast<std::uint64_t>(ts.tv_nsec) / 1000000);
}

void SetVirtualTickCount(bool enabled, DWORD start) {
  // The count goes in first, so a reading that sees the clock newly on starts from it.
  gVirtualTicks.store(start);
  gVirtualClock.store(enabled);
}

void AdvanceVirtualTicks(DWORD milliseconds) { gVirtualTicks.fetch_add(milliseconds); }

void SetVirtualTickStep(DWORD milliseconds) { gVirtualStep.store(milliseconds); }

bool IsVirtualTickCountEnabled() { return gVirtualClock.load(); }

// 1381 is 0x565, so the value is 0x05650004.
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
