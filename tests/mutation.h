// Damaged copies of a good file, for the tests that feed a reader thousands of them
// under the sanitizers: each copy takes a few edits of the kinds damage takes (a bit
// flipped, a byte set, a run cut out or copied elsewhere, the file cut short or grown),
// a share of them in the leading bytes and at the offsets the test names, where a
// reader's counts and sizes live. The sequence follows from the seed alone, so that a
// failing round can be run again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mutation {

using Bytes = std::vector<std::uint8_t>;

class Mutator {
 public:
  explicit Mutator(std::uint32_t seed, std::size_t headerBytes = 60) : random_(seed), header_(headerBytes) {}

  // Offsets where a file's structure lives beyond its leading bytes (record heads,
  // counts, lengths), hit as often as the leading bytes are.
  void AddHotOffsets(const std::vector<std::size_t>& offsets) { hot_.insert(hot_.end(), offsets.begin(), offsets.end()); }

  Bytes operator()(const Bytes& base) {
    Bytes b = base;
    const int edits = 1 + static_cast<int>(random_() % 6);
    for (int e = 0; e < edits && !b.empty(); ++e) {
      const std::size_t at = random_() % b.size();
      switch (random_() % 8) {
        case 0:
          b[at] = static_cast<std::uint8_t>(random_());
          break;
        case 1:
          b[at] ^= static_cast<std::uint8_t>(1u << (random_() % 8));
          break;
        case 2:
          b.resize(at);
          break;
        case 3:
          b.insert(b.begin() + static_cast<long>(at), static_cast<std::uint8_t>(random_()));
          break;
        case 4: {  // a run cut out
          const std::size_t n = std::min(b.size() - at, 1 + static_cast<std::size_t>(random_() % 64));
          b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
          break;
        }
        case 5: {  // a run copied over another place, or spliced in there
          const std::size_t n = std::min(b.size() - at, 1 + static_cast<std::size_t>(random_() % 64));
          const Bytes run(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
          const std::size_t to = random_() % b.size();
          if (random_() % 2) {
            b.insert(b.begin() + static_cast<long>(to), run.begin(), run.end());
          } else {
            for (std::size_t k = 0; k < n && to + k < b.size(); ++k) b[to + k] = run[k];
          }
          break;
        }
        default: {
          // Counts and sizes are where a reader is most easily misled: the extreme values
          // of a byte, or a random one, at a leading or named offset.
          std::size_t where = random_() % std::min(b.size(), header_);
          if (!hot_.empty() && random_() % 2) where = hot_[random_() % hot_.size()];
          if (where >= b.size()) break;
          static constexpr std::uint8_t kExtremes[] = {0xFF, 0x80, 0x7F, 0x00};
          b[where] = random_() % 3 ? kExtremes[random_() % 4] : static_cast<std::uint8_t>(random_());
          break;
        }
      }
    }
    return b;
  }

  std::string operator()(const std::string& base) {
    const Bytes b = (*this)(Bytes(base.begin(), base.end()));
    return std::string(b.begin(), b.end());
  }

  // For a test's own choices between its bases or cases.
  std::uint32_t Next() { return static_cast<std::uint32_t>(random_()); }

 private:
  std::mt19937 random_;
  std::size_t header_;
  std::vector<std::size_t> hot_;
};

}  // namespace mutation
