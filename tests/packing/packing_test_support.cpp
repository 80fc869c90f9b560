#include "packing_test_support.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace app::testing {

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
  // Opening at the end makes tellg return the file size, which sizes the string before seeking
  // back to read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string content(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  return content;
}

std::string RandomBytes(std::size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

std::vector<std::string> ListingOrder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

std::vector<ArchiveEntry> ReadArchive(const std::vector<uint8_t>& bytes) {
  std::vector<ArchiveEntry> entries;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source == nullptr
                       ? nullptr
                       : zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    ADD_FAILURE() << "not a readable zip archive: " << zip_error_strerror(&error);
    if (source != nullptr) zip_source_free(source);
    zip_error_fini(&error);
    return entries;
  }
  zip_error_fini(&error);
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    if (zip_stat_index(archive, index, 0, &stat) != 0) {
      ADD_FAILURE() << "cannot stat entry " << i;
      break;
    }
    ArchiveEntry entry{stat.name, stat.comp_method, std::string(stat.size, '\0'), stat.comp_size};
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) {
      ADD_FAILURE() << "cannot open entry " << entry.name;
      break;
    }
    const zip_int64_t got = zip_fread(file, entry.content.data(), entry.content.size());
    // One more read reaches the end, where libzip checks the CRC.
    char extra = 0;
    const zip_int64_t past_end = zip_fread(file, &extra, 1);
    if (got != static_cast<zip_int64_t>(stat.size) || past_end != 0)
      ADD_FAILURE() << "cannot read entry " << entry.name << ": "
                    << zip_error_strerror(zip_file_get_error(file));
    zip_fclose(file);
    entries.push_back(std::move(entry));
  }
  zip_discard(archive);
  return entries;
}

}  // namespace app::testing
