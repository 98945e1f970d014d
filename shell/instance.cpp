#include "shell/instance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/win32/user.h"
#include "toolbox/windows.h"

bool gSingleInstanceEnabled = true;

namespace {

constexpr char kComeForward[] = "come forward\n";

int gListener = -1;
std::string gListenerPath;
ino_t gListenerInode = 0;

// A folder of our own: the runtime folder, else a private folder under /tmp that
// belongs to this user and nobody else can enter.
std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return runtime;
  std::string folder = "/tmp/kelvq-" + std::to_string(static_cast<unsigned long>(::getuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return folder;
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// 1 when a copy answered at the path (and was asked to come forward), 0 when none listens.
int AskRunningCopy(const sockaddr_un& address) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  int result = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    // A copy that took the connection runs, whether or not the message gets through.
    (void)::send(fd, kComeForward, sizeof kComeForward - 1, MSG_NOSIGNAL);
    result = 1;
  }
  ::close(fd);
  return result;
}

}  // namespace

std::string SingleInstancePath(const char* frameClassName) {
  std::string folder = RuntimeFolder();
  if (folder.empty()) return {};
  std::string name;
  for (const char* p = frameClassName ? frameClassName : ""; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    name += (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? static_cast<char>(c) : '_';
  }
  return folder + "/" + name;
}

std::int16_t ClaimSingleInstance(const char* frameClassName) {
  // A listener held from before (inherited by a copy started from this one) is let go
  // without taking the name from its owner.
  if (gListener >= 0) ::close(gListener);
  gListener = -1;
  gListenerPath.clear();
  std::string path = SingleInstancePath(frameClassName);
  sockaddr_un address{};
  if (!FillAddress(path, &address)) return kInstanceUnchecked;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (AskRunningCopy(address)) return kInstanceRunning;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return kInstanceUnchecked;
    // Nobody answers: what lies there is left over from a copy that ended without tidying.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 4) == 0) {
      gListener = fd;
      gListenerPath = path;
      gListenerInode = ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
      return kInstanceFirst;
    }
    int error = errno;
    ::close(fd);
    // Another copy started at the same moment and bound first: ask it instead.
    if (error != EADDRINUSE) return kInstanceUnchecked;
  }
  return kInstanceUnchecked;
}

std::int16_t PollSingleInstance() {
  if (gListener < 0) return 0;
  std::int16_t asked = 0;
  for (;;) {
    int client = ::accept4(gListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) break;
    // A later start writes its request before it closes; wait briefly for it.
    char buffer[32] = {};
    std::size_t got = 0;
    for (int tries = 0; tries < 50 && got < sizeof buffer - 1; ++tries) {
      ssize_t n = ::recv(client, buffer + got, sizeof buffer - 1 - got, 0);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        if (std::memchr(buffer, '\n', got)) break;
        continue;
      }
      if (n == 0) break;
      if (errno != EAGAIN && errno != EWOULDBLOCK) break;
      ::usleep(2000);
    }
    ::close(client);
    if (got == sizeof kComeForward - 1 && std::memcmp(buffer, kComeForward, got) == 0) asked = 1;
  }
  return asked;
}

void ReleaseSingleInstance() {
  if (gListener < 0) return;
  ::close(gListener);
  gListener = -1;
  // Only our own socket is removed: a later copy may have taken the name meanwhile.
  struct stat st {};
  if (!gListenerPath.empty() && ::lstat(gListenerPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
      st.st_ino == gListenerInode)
    ::unlink(gListenerPath.c_str());
  gListenerPath.clear();
}

void BringFrameForward() {
  if (!gFrameWindow) return;
  if (win32::IsIconic(gFrameWindow)) win32::ShowWindow(gFrameWindow, win32::SW_RESTORE);
  win32::BringWindowToTop(gFrameWindow);
  win32::ShowWindow(gFrameWindow, win32::SW_SHOW);
}
