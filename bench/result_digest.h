// A digest of a result's records, byte for byte, so that a faster road can be
// checked against the results the plain one gave.
#pragma once

#include <cstdint>
#include <cstring>

// FNV-1a over the bytes of the values fed to it.
class ResultDigest {
 public:
  template <typename T>
  void Add(const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 0x100000001B3ull;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};
