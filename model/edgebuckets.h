// Segments by directed edge, for pairing mates: a counting sort by start point,
// then each point's few sorted by end point and segment number. The segments of
// one edge come out ascending, and a lookup reads the bucket of one point;
// buckets of neighbouring points lie close, where a hash table of edges cost a
// cache miss per segment. Keep one between calls: it keeps its room.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class EdgeBuckets {
 public:
  struct Entry {
    std::int32_t end, segment;
  };

  // ends[s] is segment s's end point, -1 to leave it out; start(s) its start point.
  template <class Start>
  void Build(std::int32_t last, const std::int32_t* ends, Start start) {
    std::int32_t top = -1, listed = 0;
    for (std::int32_t s = 0; s <= last; ++s)
      if (ends[s] >= 0) {
        top = std::max(top, std::max(start(s), ends[s]));
        ++listed;
      }
    Build(last, ends, start, top, listed);
  }
  // The same, told the highest point listed and the count of segments listed.
  template <class Start>
  void Build(std::int32_t last, const std::int32_t* ends, Start start, std::int32_t top, std::int32_t listed) {
    top_ = top;
    repeated_ = false;
    // Point p's bucket is entries_[bucket_[p] .. bucket_[p + 1]) once filled.
    bucket_.assign(static_cast<std::size_t>(top) + 3, 0);
    if (entries_.size() < static_cast<std::size_t>(listed)) entries_.resize(static_cast<std::size_t>(listed));
    for (std::int32_t s = 0; s <= last; ++s)
      if (ends[s] >= 0) ++bucket_[static_cast<std::size_t>(start(s)) + 2];
    for (std::size_t p = 2; p < bucket_.size(); ++p) bucket_[p] += bucket_[p - 1];
    for (std::int32_t s = 0; s <= last; ++s)
      if (ends[s] >= 0) entries_[static_cast<std::size_t>(bucket_[static_cast<std::size_t>(start(s)) + 1]++)] = {ends[s], s};
    for (std::int32_t p = 0; p <= top; ++p) {
      Entry* first = entries_.data() + bucket_[static_cast<std::size_t>(p)];
      Entry* past = entries_.data() + bucket_[static_cast<std::size_t>(p) + 1];
      if (past - first > 24) {
        std::sort(first, past, before);
      } else {
        for (Entry* i = first + 1; i < past; ++i) {
          const Entry x = *i;
          Entry* j = i;
          for (; j > first && before(x, j[-1]); --j) *j = j[-1];
          *j = x;
        }
      }
      for (Entry* i = first + 1; i < past; ++i) repeated_ |= i->end == i[-1].end;
    }
  }

  // Whether two listed segments run along one edge the same way.
  bool Repeated() const { return repeated_; }

  // The listed segments running from one point to the other, ascending: [*first, *past).
  void Edge(std::int32_t from, std::int32_t to, const Entry** first, const Entry** past) const {
    if (from < 0 || from > top_) {
      *first = *past = nullptr;
      return;
    }
    const Entry* i = entries_.data() + bucket_[static_cast<std::size_t>(from)];
    const Entry* z = entries_.data() + bucket_[static_cast<std::size_t>(from) + 1];
    if (z - i > 16)
      i = std::lower_bound(i, z, to, [](const Entry& x, std::int32_t v) { return x.end < v; });
    else
      while (i < z && i->end < to) ++i;
    const Entry* j = i;
    while (j < z && j->end == to) ++j;
    *first = i;
    *past = j;
  }

 private:
  static bool before(const Entry& x, const Entry& y) {
    return x.end < y.end || (x.end == y.end && x.segment < y.segment);
  }
  std::int32_t top_ = -1;
  bool repeated_ = false;
  std::vector<std::int32_t> bucket_;
  std::vector<Entry> entries_;
};
