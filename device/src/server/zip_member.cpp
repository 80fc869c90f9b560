#include "server/zip_member.h"

#include <zip.h>

#include <ctime>
#include <memory>

namespace zip_member {

namespace {

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

bool SafeMemberName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

// libzip gives the modification time as local calendar time; the MS-DOS
// fields are that calendar time again.
uint32_t DosTime(time_t mtime) {
  std::tm local{};
  if (localtime_r(&mtime, &local) == nullptr || local.tm_year < 80) return 0;
  const auto date = static_cast<uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                          local.tm_mday);
  const auto time =
      static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return (date << 16) | time;
}

}  // namespace

Member ReadMember(const std::vector<uint8_t>& archive, const std::string& name, uint64_t largest) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    throw ZipError("The archive cannot be read");
  }
  std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!zip) {
    zip_source_free(source);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ZipError("The archive cannot be opened: " + text);
  }
  zip_error_fini(&error);

  zip_int64_t index = 0;
  if (!name.empty()) {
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
  if (stat.size > largest) {
    throw ZipError(member.name + " is larger than " + std::to_string(largest) + " bytes");
  }
  member.dos_time = (stat.valid & ZIP_STAT_MTIME) ? DosTime(stat.mtime) : 0;

  std::unique_ptr<zip_file_t, FileCloser> file(
      zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) throw ZipError(member.name + " cannot be opened");
  member.bytes.resize(static_cast<std::size_t>(stat.size));
  std::size_t got = 0;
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
