// What the build-time builders that turn a text source into a support file share: their
// command line, their error line and the little-endian writers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace sourcetool {

// "-o OUTPUT SOURCE": false, after the usage line, when either is missing or an option
// is not known.
inline bool ReadArguments(int argc, char** argv, const char* usage, std::string* output, std::string* source) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) *output = argv[++i];
    else if (!arg.empty() && arg[0] == '-') source->clear(), output->clear(), i = argc;
    else *source = arg;
  }
  if (!output->empty() && !source->empty()) return true;
  std::cerr << "usage: " << usage << "\n";
  return false;
}

inline int Fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": error: " << what << "\n";
  return 1;
}

inline std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

inline void Put16(std::string& out, long v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, static_cast<long>(v & 0xFFFF));
  Put16(out, static_cast<long>(v >> 16));
}

// Writes the bytes to the output by way of a temporary file renamed over it, so that a
// failed build never leaves a half-written file behind: 0, or 1 after the error line.
inline int WriteOutput(const std::string& output, const std::string& bytes) {
  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return Fail(output, "cannot be written");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return Fail(output, "cannot be written");
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::remove(temporary.c_str());
    return Fail(output, "cannot be written");
  }
  return 0;
}

}  // namespace sourcetool
