/*
 * Turns Windows-style names into host paths and back. HostPath first applies the purely textual
 * HostPathSyntax, returns at once if the result exists, and otherwise walks the path one component
 * at a time, searching folders for names that differ only in case. WindowsPath goes the other way
 * without looking at the disk. No state is kept between calls, so each lookup sees the folders as
 * they are at that moment.
 */
#include "platform/win32/paths.h"

#include "platform/win32/codepage.h"
#include "platform/win32/strings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

namespace win32 {
namespace {

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool Exists(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out = folder;
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// The entry of `folder` (host form, "" = current) equal to `name` ignoring case.
std::optional<std::string> FindIgnoringCase(const std::string& folder, std::string_view name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::nullopt;
  std::string wanted = Utf8ToCp1252(name);
  std::optional<std::string> best;
  while (dirent* e = ::readdir(dir)) {
    std::string_view entry = e->d_name;
    std::string entry1252 = Utf8ToCp1252(entry);
    // A name with characters outside Windows-1252 cannot be what the program asked for.
    if (!SameNameIgnoringCase(entry1252, wanted) || Cp1252ToUtf8(entry1252) != entry) continue;
    // Taking the smallest name makes the result independent of the order readdir delivers. The
    // name is copied because the next readdir may overwrite the entry.
    if (!best || entry < *best) best = std::string(entry);
  }
  ::closedir(dir);
  return best;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  // Windows-1252 has one byte per character, so names of different length cannot match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerCp1252(static_cast<unsigned char>(a[i])) != LowerCp1252(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string HostPathSyntax(std::string_view windowsPath) {
  std::string_view w = windowsPath;
  if (w.size() >= 2 && w[1] == ':' &&
      ((w[0] >= 'A' && w[0] <= 'Z') || (w[0] >= 'a' && w[0] <= 'z'))) {
    // Only the two prefix characters go: "C:\a" becomes "/a", while "C:a" becomes the relative
    // "a".
    w.remove_prefix(2);
    if (w.empty()) return ".";
  }
  std::string utf8 = Cp1252ToUtf8(w);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    // Working on single bytes is sound here, since no byte of a multi-byte UTF-8 character equals
    // a slash or backslash.
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

std::string HostPath(std::string_view windowsPath) {
  std::string host = HostPathSyntax(windowsPath);
  if (host.empty() || Exists(host)) return host;

  // The parts are views into host, which must stay unchanged until the walk is over.
  std::vector<std::string_view> parts;
  std::string_view rest = host;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out = host[0] == '/' ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string exact = Join(out, parts[i]);
    if (parts[i] == "." || parts[i] == ".." || Exists(exact)) {
      out = std::move(exact);
      continue;
    }
    // out already holds the real spelling of the folders before this part, so the search opens a
    // folder that was found.
    std::optional<std::string> found = FindIgnoringCase(out, parts[i]);
    if (!found) {
      // Nothing matches: keep the rest as asked.
      for (; i < parts.size(); ++i) out = Join(out, parts[i]);
      break;
    }
    out = Join(out, *found);
  }
  // Splitting dropped a trailing slash; it is put back here.
  if (host.size() > 1 && host.back() == '/' && out.back() != '/') out.push_back('/');
  return out;
}

std::string WindowsPath(std::string_view hostPath) {
  std::string out = Utf8ToCp1252(hostPath);
  for (char& c : out)
    if (c == '/') c = '\\';
  // Relative paths get no drive. HostPathSyntax drops the one added here, so an absolute name can
  // make the round trip.
  if (!out.empty() && out[0] == '\\') out.insert(0, "C:");
  return out;
}

}  // namespace win32
