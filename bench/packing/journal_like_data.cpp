/*
 * Fills a folder with repeatable test data, one file at a time. A single seeded generator first
 * draws a weight per file, then supplies the contents of each file in the order written, so the
 * same seed and shape give the same bytes, and an added or reordered draw changes what follows it.
 * Each file is built whole in memory, as slowly changing records or as plain random bytes, before
 * it goes to disk.
 */
#include "journal_like_data.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {
namespace {

class Random {
 public:
  // Setting the lowest bit keeps the state from being zero, which the shifts and xors would never
  // leave. Seeds 6 and 7 therefore give the same sequence.
  explicit Random(uint64_t seed) : state_(seed | 1) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ull;
  }
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }

 private:
  uint64_t state_;
};

void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// 32-byte position records: time, latitude, longitude, speed, heading,
// satellites, flags and odometer change slowly; 8 bytes are sensor noise.
// Now and then a block of random bytes (an embedded image) or of zeros
// (space the program reserved) sits between the records.
std::vector<uint8_t> JournalLikeBytes(uint64_t size, Random& random) {
  std::vector<uint8_t> out;
  // The loop can overshoot by at most one 65536-byte block, so the buffer never has to grow.
  out.reserve(size + 65536);
  uint32_t time = 700'000'000 + random.Below(1'000'000);
  int32_t latitude = 59'300'000 + static_cast<int32_t>(random.Below(200'000));
  int32_t longitude = 18'000'000 + static_cast<int32_t>(random.Below(200'000));
  uint32_t speed = 50, heading = 90, odometer = random.Below(100'000);
  while (out.size() < size) {
    const uint32_t pick = random.Below(4096);
    if (pick == 0) {
      for (int i = 0; i < 65536 / 8; ++i) PutLe(out, random.Next(), 8);
    } else if (pick == 1) {
      out.resize(out.size() + 32768, 0);
    } else {
      time += 1 + random.Below(3);
      latitude += static_cast<int32_t>(random.Below(41)) - 20;
      longitude += static_cast<int32_t>(random.Below(41)) - 20;
      // Adding 125 modulo 130 is a step of -5 to +5 that stays unsigned: 50 becomes 45 to 55, and
      // 2 can wrap to 127. The heading below does the same with -15 to +15.
      if (random.Below(8) == 0) speed = (speed + random.Below(11) + 125) % 130;
      if (random.Below(16) == 0) heading = (heading + random.Below(31) + 345) % 360;
      odometer += speed / 10;
      PutLe(out, time, 4);
      PutLe(out, static_cast<uint32_t>(latitude), 4);
      PutLe(out, static_cast<uint32_t>(longitude), 4);
      PutLe(out, speed, 2);
      PutLe(out, heading, 2);
      PutLe(out, 6 + random.Below(3), 1);
      PutLe(out, 0x81, 1);
      PutLe(out, odometer, 4);
      PutLe(out, random.Next(), 8);
      PutLe(out, 0, 2);
    }
  }
  // Cuts the last record or block to reach the exact size.
  out.resize(size);
  return out;
}

std::vector<uint8_t> RandomBytes(uint64_t size, Random& random) {
  std::vector<uint8_t> out;
  out.reserve(size + 8);
  while (out.size() < size) PutLe(out, random.Next(), 8);
  out.resize(size);
  return out;
}

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path.string());
  const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Closing comes first so that the file is closed even after a short write, and because buffered
  // data may fail only then.
  if (std::fclose(file) != 0 || written != bytes.size())
    throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

const char* ContentName(DataFolderShape::Content content) {
  return content == DataFolderShape::Content::kIncompressible ? "incompressible" : "journal-like";
}

uint64_t WriteJournalLikeFolder(const std::filesystem::path& folder, const DataFolderShape& shape) {
  Random random(shape.seed);
  const auto bytes = [&](uint64_t size) {
    return shape.content == DataFolderShape::Content::kIncompressible
               ? RandomBytes(size, random)
               : JournalLikeBytes(size, random);
  };
  const int files = shape.top_files + shape.backup_files;
  // File sizes in proportion to weights from 1 to 9.
  std::vector<uint32_t> weights;
  uint64_t weight_sum = 0;
  for (int i = 0; i < files; ++i) weight_sum += weights.emplace_back(1 + random.Below(9));

  std::filesystem::create_directories(folder / "backup");
  const uint64_t category_bytes = 48 * 1024;
  uint64_t written = 0;
  Write(folder / "category.dat", bytes(category_bytes));
  written += category_bytes;
  const uint64_t data_bytes = shape.total_bytes - category_bytes;
  for (int i = 0; i < files; ++i) {
    // Rounds down, so the files together can fall a few bytes short of data_bytes; the sum of
    // actual sizes is returned.
    const uint64_t size = data_bytes * weights[static_cast<size_t>(i)] / weight_sum;
    // Numbering runs on across both places: with 24 top files the first backup is journal-24.bin.
    const bool in_backup = i >= shape.top_files;
    const std::string name =
        (in_backup ? "backup/journal-" : "trips-") + std::to_string(i) + ".bin";
    Write(folder / name, bytes(size));
    written += size;
  }
  return written;
}

}  // namespace bench
