// No plain credential of the test build may be found in the built program or
// the libraries it is made of: the window program when it is built, the
// service, device and platform libraries, and a probe that links the stored
// arrays. (Tools and test servers are not part of the program.)
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "service/secret_vault.h"

namespace {

namespace fs = std::filesystem;

// Credentials of the test build that cannot occur by chance in a program. The
// user names "tbf" and "quillon" and the host "127.0.0.1" also appear as
// ordinary words and addresses, so they are checked only in stored form.
struct Credential {
  const char* id_name;
  const char* plain;
};
constexpr Credential kCredentials[] = {
    {"sidApiPassword", "pw-test1"},
    {"sidSivrekUser", "sivrek-u"},
    {"sidSivrekPassword", "sivrek-p"},
    {"sidQuillonPassword", "quillon-pw"},
};

bool IsBinary(const std::string& head) {
  return head.rfind(
             "\x7f"
             "ELF",
             0) == 0 ||
         head.rfind("!<arch>", 0) == 0;
}

std::string ReadAll(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::vector<fs::path> BuiltBinaries() {
  std::vector<fs::path> found;
  std::stringstream roots(TBF_SCAN_ROOTS);
  std::string root;
  while (std::getline(roots, root, '|')) {
    std::error_code error;
    if (!fs::is_directory(root, error)) continue;  // the window program may not be built
    for (auto it = fs::recursive_directory_iterator(root, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (error || !it->is_regular_file(error)) continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::string head(8, '\0');
      in.read(head.data(), 8);
      if (IsBinary(head)) found.push_back(it->path());
    }
  }
  found.emplace_back(TBF_SECRETS_PROBE);
  return found;
}

bool IsWordByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
}

// Names the credential found in `bytes` as a word of its own (so "sivrek-p"
// is not found inside "sivrek-pic"), or "" (never the credential itself).
std::string FoundCredential(const std::string& bytes) {
  for (const Credential& credential : kCredentials) {
    const std::string plain = credential.plain;
    for (std::size_t at = bytes.find(plain); at != std::string::npos;
         at = bytes.find(plain, at + 1)) {
      const bool starts = at == 0 || !IsWordByte(bytes[at - 1]);
      const std::size_t end = at + plain.size();
      const bool ends = end == bytes.size() || !IsWordByte(bytes[end]);
      if (starts && ends) return credential.id_name;
    }
  }
  return "";
}

TEST(CredentialScan, NoBuiltBinaryHoldsAPlainCredential) {
  const std::vector<fs::path> binaries = BuiltBinaries();
  EXPECT_GE(binaries.size(), 3u);  // at least the libraries and the probe
  for (const fs::path& binary : binaries) {
    const std::string found = FoundCredential(ReadAll(binary));
    EXPECT_EQ(found, "") << binary << " holds the plain value of " << found;
  }
}

TEST(CredentialScan, TheProbeHoldsTheStoredFormAndTheScanWouldSeeAPlainOne) {
  const std::string probe = ReadAll(TBF_SECRETS_PROBE);
  const auto stored = service::StoredSecret(sidApiPassword);
  ASSERT_FALSE(stored.empty());
  EXPECT_NE(probe.find(std::string(stored.begin(), stored.end())), std::string::npos);

  const test_support::ScratchFolder scratch;
  const fs::path planted = scratch.File("planted.bin");
  {
    std::ofstream out(planted, std::ios::binary);
    out << "\x7f"
           "ELF padding "
        << kCredentials[0].plain << " more";
  }
  EXPECT_EQ(FoundCredential(ReadAll(planted)), "sidApiPassword");
  EXPECT_EQ(FoundCredential("a sivrek-pic32 b"), "");
}

}  // namespace
