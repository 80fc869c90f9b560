// Zip archives built byte by byte for tests, so that sizes, dates and
// compression can be made wrong on purpose (the reader under test is libzip;
// this writer shares nothing with it).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_zip {

struct Entry {
  std::string name;
  std::vector<uint8_t> data;
  uint16_t dos_date = (45 << 9) | (1 << 5) | 15;   // 15 January 2025
  uint16_t dos_time = (13 << 11) | (33 << 5) | 1;  // 13:33:02
  bool deflate = false;
  // Written into the headers instead of the real uncompressed size.
  std::optional<uint32_t> declared_size;
};

inline Entry Named(std::string name, std::vector<uint8_t> data) {
  Entry entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  return entry;
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

inline void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

inline std::vector<uint8_t> Make(const std::vector<Entry>& entries) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> directory;
  for (const Entry& e : entries) {
    const std::vector<uint8_t> stored = e.deflate ? Deflate(e.data) : e.data;
    const auto crc =
        static_cast<uint32_t>(crc32(0, e.data.data(), static_cast<uInt>(e.data.size())));
    const uint32_t size = e.declared_size.value_or(static_cast<uint32_t>(e.data.size()));
    const auto offset = static_cast<uint32_t>(out.size());
    auto header = [&](std::vector<uint8_t>& to, bool central) {
      Put32(to, central ? 0x02014b50 : 0x04034b50);
      if (central) Put16(to, 20);
      Put16(to, 20);
      Put16(to, 0);
      Put16(to, e.deflate ? 8 : 0);
      Put16(to, e.dos_time);
      Put16(to, e.dos_date);
      Put32(to, crc);
      Put32(to, static_cast<uint32_t>(stored.size()));
      Put32(to, size);
      Put16(to, static_cast<uint32_t>(e.name.size()));
      Put16(to, 0);
      if (central) {
        Put16(to, 0);
        Put16(to, 0);
        Put16(to, 0);
        Put32(to, 0);
        Put32(to, offset);
      }
      to.insert(to.end(), e.name.begin(), e.name.end());
    };
    header(out, false);
    out.insert(out.end(), stored.begin(), stored.end());
    header(directory, true);
  }
  const auto directory_offset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, directory_offset);
  Put16(out, 0);
  return out;
}

}  // namespace test_zip
