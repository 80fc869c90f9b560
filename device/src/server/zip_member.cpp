/*
 * Inflates one member of an in-memory zip through libzip and takes its timestamp by walking the
 * same bytes by hand. ReadMember picks an entry, checks its name and size, gets the raw time for
 * the same index from ReadLocalHeaderTime, and only then allocates and inflates. The hand walk
 * runs from the end record to the directory, along its entries and on to the local header, with
 * Reader checking the bounds of each read. Failures detected here are thrown as ZipError, and the
 * closers release libzip's handles during unwinding.
 */
#include "server/zip_member.h"

#include <zip.h>

#include <memory>

#include "device/base/little_endian.h"

namespace zip_member {

namespace {

struct ArchiveCloser {
  // zip_discard closes the archive without writing anything back.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Also refuses folder entries, since their names end in "/".
bool SafeMemberName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kLongestComment = 0xFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;

// Bounds-checked little-endian reads; anything outside the archive is a broken header.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Fits(uint64_t at, uint64_t length) const {
    // Subtracting avoids overflow: offsets come from the archive and may be any 64-bit value, and
    // at + length could wrap to a small number that seems to fit.
    return at <= bytes_.size() && length <= bytes_.size() - at;
  }
  const uint8_t* At(uint64_t at, uint64_t length) const {
    if (!Fits(at, length)) throw ZipError("The archive's headers lie outside the archive");
    return bytes_.data() + at;
  }
  uint16_t U16(uint64_t at) const { return GetLeU16(At(at, 2)); }
  uint32_t U32(uint64_t at) const { return GetLeU32(At(at, 4)); }
  uint64_t U64(uint64_t at) const { return GetLeU64(At(at, 8)); }
  std::size_t Size() const { return bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
};

// The last end-of-directory record whose comment ends inside the archive.
uint64_t FindEnd(const Reader& zip) {
  if (zip.Size() < kEndSize) throw ZipError("The archive has no end-of-directory record");
  const uint64_t last = zip.Size() - kEndSize;
  const uint64_t first = last > kLongestComment ? last - kLongestComment : 0;
  // Searches backwards from the last place a 22-byte record fits, over at most 65535 comment
  // bytes. The test precedes the decrement, so first itself is tried: a 22-byte archive has last =
  // 0 and checks exactly offset 0.
  for (uint64_t at = last + 1; at-- > first;) {
    if (zip.U32(at) == kEndSignature && at + kEndSize + zip.U16(at + 20) <= zip.Size()) return at;
  }
  throw ZipError("The archive has no end-of-directory record");
}

uint64_t DirectoryOffset(const Reader& zip) {
  const uint64_t end = FindEnd(zip);
  const uint32_t offset = zip.U32(end + 16);
  // The marker means the offset did not fit 32 bits. The 20-byte locator directly before the end
  // record then gives, at its byte 8, the position of the zip64 record, whose byte 48 holds the
  // real offset.
  if (offset != kZip64Marker) return offset;
  if (end < kZip64LocatorSize || zip.U32(end - kZip64LocatorSize) != kZip64LocatorSignature) {
    throw ZipError("The archive's zip64 directory cannot be found");
  }
  const uint64_t end64 = zip.U64(end - kZip64LocatorSize + 8);
  if (zip.U32(end64) != kZip64EndSignature || !zip.Fits(end64, kZip64EndSize)) {
    throw ZipError("The archive's zip64 directory cannot be found");
  }
  return zip.U64(end64 + 48);
}

// The local header offset of a directory entry, from its zip64 field when the
// entry says so. The zip64 field holds only the values marked 0xFFFFFFFF, in
// the order uncompressed size, compressed size, offset.
uint64_t LocalOffset(const Reader& zip, uint64_t entry) {
  const uint32_t offset = zip.U32(entry + 42);
  if (offset != kZip64Marker) return offset;
  // Bytes to pass over before the offset in the zip64 field. With both sizes marked skip is 16, so
  // the field must hold at least 24 bytes; with neither marked the offset comes first.
  uint64_t skip = 0;
  if (zip.U32(entry + 24) == kZip64Marker) skip += 8;
  if (zip.U32(entry + 20) == kZip64Marker) skip += 8;
  uint64_t field = entry + kCentralSize + zip.U16(entry + 28);
  const uint64_t extra_end = field + zip.U16(entry + 30);
  while (field + 4 <= extra_end) {
    const uint16_t id = zip.U16(field);
    const uint16_t length = zip.U16(field + 2);
    if (field + 4 + length > extra_end) break;
    if (id == kZip64ExtraId && skip + 8 <= length) return zip.U64(field + 4 + skip);
    field += 4 + length;
  }
  throw ZipError("A directory entry's zip64 offset is missing");
}

}  // namespace

LocalHeaderTime ReadLocalHeaderTime(std::span<const uint8_t> archive, uint64_t index) {
  const Reader zip(archive);
  uint64_t entry = DirectoryOffset(zip);
  // The signature is tested before the index, so an index past the last entry meets another record
  // and throws. Each step adds at least 46 bytes, so the walk ends at the latest when a read
  // leaves the archive.
  for (uint64_t i = 0;; ++i) {
    if (zip.U32(entry) != kCentralSignature) {
      throw ZipError("The archive's directory has no entry " + std::to_string(index));
    }
    if (i == index) break;
    entry +=
        kCentralSize + uint64_t{zip.U16(entry + 28)} + zip.U16(entry + 30) + zip.U16(entry + 32);
  }
  LocalHeaderTime found;
  const uint16_t name_length = zip.U16(entry + 28);
  const uint8_t* name = zip.At(entry + kCentralSize, name_length);
  found.name.assign(name, name + name_length);
  const uint64_t local = LocalOffset(zip, entry);
  if (zip.U32(local) != kLocalSignature || !zip.Fits(local, kLocalSize)) {
    throw ZipError("The local header of " + found.name + " cannot be found");
  }
  // The date at byte 12 goes into the high half, the time at byte 10 into the low: 0x5821 and
  // 0x6000 give 0x58216000.
  found.dos_time = (uint32_t{zip.U16(local + 12)} << 16) | zip.U16(local + 10);
  return found;
}

Member ReadMember(const std::vector<uint8_t>& archive, const std::string& name, uint64_t largest) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller; libzip reads from it directly, so archive must
  // outlive the handle.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    throw ZipError("The archive cannot be read");
  }
  std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!zip) {
    // A successful open takes over the source, a failed one does not, so it is freed only here.
    // The message is copied before the error that owns it is finalised.
    zip_source_free(source);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ZipError("The archive cannot be opened: " + text);
  }
  zip_error_fini(&error);

  zip_int64_t index = 0;
  if (!name.empty()) {
    // Raw encoding compares and returns the name's stored bytes without conversion, which the
    // comparison with the hand-read name below relies on.
    index = zip_name_locate(zip.get(), name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) throw ZipError("The archive holds no " + name);
  } else if (zip_get_num_entries(zip.get(), 0) < 1) {
    throw ZipError("The archive is empty");
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &stat) != 0 ||
      (stat.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE)) {
    throw ZipError("The archive's directory cannot be read");
  }
  Member member;
  member.name = stat.name;
  if (!SafeMemberName(member.name)) throw ZipError("Refused member name " + member.name);
  member.declared_size = stat.size;
  // A member of exactly largest bytes is accepted. This has to come before the resize, which
  // allocates whatever size the directory declares.
  if (stat.size > largest) {
    throw ZipError(member.name + " is larger than " + std::to_string(largest) + " bytes");
  }
  // The local header's time, which may differ from the directory's and may be no real date.
  const LocalHeaderTime local = ReadLocalHeaderTime(archive, static_cast<uint64_t>(index));
  // libzip and the hand walk locate the directory independently; differing names at one index mean
  // the time would belong to another member.
  if (local.name != member.name) {
    throw ZipError("The archive's directory does not list " + member.name + " where libzip does");
  }
  member.dos_time = local.dos_time;

  // Declared after zip, so it is destroyed first and the file closes before its archive.
  std::unique_ptr<zip_file_t, FileCloser> file(
      zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) throw ZipError(member.name + " cannot be opened");
  member.bytes.resize(static_cast<std::size_t>(stat.size));
  std::size_t got = 0;
  // One read may return less than asked for, hence the loop. An early end (0) and an error
  // (negative) both stop it and show up as a short count below; an empty member skips it and
  // passes.
  while (got < member.bytes.size()) {
    const zip_int64_t n =
        zip_fread(file.get(), member.bytes.data() + got, member.bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != member.bytes.size()) {
    throw ZipError(member.name + ": " + std::to_string(got) + " of " +
                   std::to_string(member.bytes.size()) + " bytes could be read");
  }
  return member;
}

}  // namespace zip_member
