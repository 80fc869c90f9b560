// tbf-vault-encode --id sidApiPassword [--key1 HEX16 --key2 HEX16] < plain.txt
//
// Reads one plain value (the first line of standard input, so it stays out of
// the process list and the shell history) and prints the stored array in hex
// for the matching TBF_SECRET_* build setting. Without --key1/--key2 the key
// material of this build is used.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "service/secret_vault.h"

namespace {

bool ParseKeyHalf(const std::string& hex, std::array<uint8_t, 8>& out) {
  if (hex.size() != 16) return false;
  for (std::size_t i = 0; i < 8; ++i) {
    unsigned value = 0;
    if (std::sscanf(hex.substr(i * 2, 2).c_str(), "%2x", &value) != 1) return false;
    out[i] = static_cast<uint8_t>(value);
  }
  return hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, TSecretId> ids = {{"sidApiUser", sidApiUser},
                                                {"sidApiPassword", sidApiPassword},
                                                {"sidFtpHost", sidFtpHost},
                                                {"sidSivrekUser", sidSivrekUser},
                                                {"sidSivrekPassword", sidSivrekPassword},
                                                {"sidQuillonUser", sidQuillonUser},
                                                {"sidQuillonPassword", sidQuillonPassword},
                                                {"sidMapKey", sidMapKey}};
  CLI::App app{"Turns a plain credential into a stored vault array (hex)"};
  std::string id_name;
  std::string key1;
  std::string key2;
  app.add_option("--id", id_name, "Identifier, such as sidApiPassword")->required();
  app.add_option("--key1", key1, "First half of the key material (16 hex digits)");
  app.add_option("--key2", key2, "Second half of the key material (16 hex digits)");
  CLI11_PARSE(app, argc, argv);

  const auto id = ids.find(id_name);
  if (id == ids.end()) {
    std::cerr << "unknown identifier: " << id_name << "\n";
    return 2;
  }
  service::VaultKey key = service::BuildVaultKey();
  if (!key1.empty() || !key2.empty()) {
    if (!ParseKeyHalf(key1, key.first) || !ParseKeyHalf(key2, key.second)) {
      std::cerr << "--key1 and --key2 must both be 16 hex digits\n";
      return 2;
    }
  }
  std::string plain;
  std::getline(std::cin, plain);
  std::vector<uint8_t> bytes(plain.begin(), plain.end());
  service::WipeString(plain);
  std::vector<uint8_t> stored = service::ApplyKeystream(bytes, id->second, key);
  service::WipeBytes(bytes);
  for (const uint8_t byte : stored) std::printf("%02X", static_cast<unsigned>(byte));
  std::printf("\n");
  return 0;
}
