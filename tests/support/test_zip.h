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

// MS-DOS date and time fields as zip headers hold them; out-of-range values are kept as given.
constexpr uint16_t DosDate(int year_field, int month, int day) {
  return static_cast<uint16_t>((year_field << 9) | (month << 5) | day);
}
constexpr uint16_t DosTime(int hour, int minute, int second_field) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | second_field);
}

struct Entry {
  std::string name;
  std::vector<uint8_t> data;
  uint16_t dos_date = (45 << 9) | (1 << 5) | 15;   // 15 January 2025
  uint16_t dos_time = (13 << 11) | (33 << 5) | 1;  // 13:33:02
  bool deflate = false;
  // Written into the headers instead of the real uncompressed size.
  std::optional<uint32_t> declared_size;
  // Written into the headers instead of the real CRC-32.
  std::optional<uint32_t> crc;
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

inline void Put64(std::vector<uint8_t>& out, uint64_t value) {
  Put32(out, static_cast<uint32_t>(value));
  Put32(out, static_cast<uint32_t>(value >> 32));
}

// With `zip64`, the directory is found through the zip64 end records and every directory entry
// gives its header offset in a zip64 extra field, as writers do that always use zip64.
inline std::vector<uint8_t> Make(const std::vector<Entry>& entries, bool zip64 = false) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> directory;
  for (const Entry& e : entries) {
    const std::vector<uint8_t> stored = e.deflate ? Deflate(e.data) : e.data;
    const auto crc = e.crc.value_or(
        static_cast<uint32_t>(crc32(0, e.data.data(), static_cast<uInt>(e.data.size()))));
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
      const bool offset_in_extra = central && zip64;
      Put16(to, offset_in_extra ? 12 : 0);
      if (central) {
        Put16(to, 0);
        Put16(to, 0);
        Put16(to, 0);
        Put32(to, 0);
        Put32(to, offset_in_extra ? 0xFFFFFFFF : offset);
      }
      to.insert(to.end(), e.name.begin(), e.name.end());
      if (offset_in_extra) {
        Put16(to, 0x0001);
        Put16(to, 8);
        Put64(to, offset);
      }
    };
    header(out, false);
    out.insert(out.end(), stored.begin(), stored.end());
    header(directory, true);
  }
  const auto directory_offset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  if (zip64) {
    const auto end64_offset = static_cast<uint64_t>(out.size());
    Put32(out, 0x06064b50);
    Put64(out, 44);  // the record's length after this field
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, entries.size());
    Put64(out, entries.size());
    Put64(out, directory.size());
    Put64(out, directory_offset);
    Put32(out, 0x07064b50);
    Put32(out, 0);
    Put64(out, end64_offset);
    Put32(out, 1);
  }
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, zip64 ? 0xFFFF : static_cast<uint32_t>(entries.size()));
  Put16(out, zip64 ? 0xFFFF : static_cast<uint32_t>(entries.size()));
  Put32(out, zip64 ? 0xFFFFFFFF : static_cast<uint32_t>(directory.size()));
  Put32(out, zip64 ? 0xFFFFFFFF : directory_offset);
  Put16(out, 0);
  return out;
}

// `archive` with the local header at `offset` (the first member's at 0) patched to another
// date and time; the central directory keeps the member's own.
inline std::vector<uint8_t> WithLocalTime(std::vector<uint8_t> archive, uint16_t dos_date,
                                          uint16_t dos_time, std::size_t offset = 0) {
  if (archive.size() < offset + 30) throw std::runtime_error("no local header there");
  archive[offset + 10] = static_cast<uint8_t>(dos_time);
  archive[offset + 11] = static_cast<uint8_t>(dos_time >> 8);
  archive[offset + 12] = static_cast<uint8_t>(dos_date);
  archive[offset + 13] = static_cast<uint8_t>(dos_date >> 8);
  return archive;
}

}  // namespace test_zip
