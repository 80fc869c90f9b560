#include "store_files.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/store_problem.h"
#include "platform/whole_file.h"

namespace host::store_files {
namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw StoreFailure(FileOperationProblem(path, error));
}

}  // namespace

void MakeFolders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) Fail(path, error.value());
}

void SyncFolder(const std::string& path) {
  if (const int error = platform::SyncFolder(path); error != 0) Fail(path, error);
}

void WriteFileAtomically(const std::string& path, const uint8_t* bytes, std::size_t size) {
  if (const int error = platform::WriteWholeFile(path, bytes, size); error != 0) Fail(path, error);
}

void WriteFileAtomically(const std::string& path, const std::string& text) {
  WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void RenameFolder(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) Fail(to, errno);
  SyncFolder(std::filesystem::path(to).parent_path().string());
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string Sha256Hex(const uint8_t* bytes, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes, size, digest, &length, EVP_sha256(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace host::store_files
