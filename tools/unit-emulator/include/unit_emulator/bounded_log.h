// What an emulated unit keeps of what it heard: the last `capacity` entries, and how many there
// were in all. An emulator that runs for hours, or moves whole memories, stays within a fixed
// size; a test or benchmark that wants the entries of one operation asks for those since the
// total it noted before.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace tools::unit_emulator {

// How much an emulated unit keeps: the commands of any one operation on a whole memory (a 16 MiB
// write is 8192), the bytes of any exchange a test looks at, and lines, sentences and speeds.
inline constexpr size_t kHeardCommandsKept = 16384;
inline constexpr size_t kHeardBytesKept = 65536;
inline constexpr size_t kHeardEventsKept = 4096;

template <typename T>
class BoundedLog {
 public:
  explicit BoundedLog(size_t capacity) : capacity_(capacity) {}

  void Add(T entry) {
    entries_.push_back(std::move(entry));
    ++total_;
    if (entries_.size() > capacity_) entries_.pop_front();
  }
  template <typename Iterator>
  void Add(Iterator first, Iterator last) {
    const auto before = entries_.size();
    entries_.insert(entries_.end(), first, last);
    total_ += entries_.size() - before;
    if (entries_.size() > capacity_) {
      entries_.erase(entries_.begin(),
                     entries_.begin() + static_cast<std::ptrdiff_t>(entries_.size() - capacity_));
    }
  }
  // Forgets the kept entries; the total goes on counting.
  void Clear() { entries_.clear(); }

  // The kept entries, oldest first.
  std::vector<T> Entries() const { return {entries_.begin(), entries_.end()}; }
  // The entries added after the total was `total_before`, as far as they are still kept.
  std::vector<T> Since(uint64_t total_before) const {
    const uint64_t added = total_ > total_before ? total_ - total_before : 0;
    const size_t count = added < entries_.size() ? static_cast<size_t>(added) : entries_.size();
    return {entries_.end() - static_cast<std::ptrdiff_t>(count), entries_.end()};
  }
  uint64_t Total() const { return total_; }
  bool Empty() const { return entries_.empty(); }
  const T& Back() const { return entries_.back(); }
  size_t Capacity() const { return capacity_; }

 private:
  size_t capacity_;
  std::deque<T> entries_;
  uint64_t total_ = 0;
};

}  // namespace tools::unit_emulator
