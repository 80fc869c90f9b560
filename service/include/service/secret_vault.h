// Credentials stored as obfuscated byte arrays and revealed only when handed
// to a network component. Byte i of a stored array is plain byte i XOR byte i
// of a keystream drawn from SHA-256 over the key material and the identifier.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum TSecretId : uint8_t {
  sidApiUser = 0,
  sidApiPassword = 1,
  sidFtpHost = 2,
  sidSivrekUser = 3,
  sidSivrekPassword = 4,
  sidQuillonUser = 5,
  sidQuillonPassword = 6,
  sidMapKey = 7,
};

namespace service {

// The 16 bytes of key material, as the two 8-byte halves of the build.
struct VaultKey {
  std::array<uint8_t, 8> first{};
  std::array<uint8_t, 8> second{};
};

// The key material of this build.
VaultKey BuildVaultKey();
// The stored array of `Id` in this build (empty for an unknown identifier).
std::span<const uint8_t> StoredSecret(TSecretId Id);

// Same XOR both ways: reveals a stored array or obfuscates a plain value.
std::vector<uint8_t> ApplyKeystream(std::span<const uint8_t> data, TSecretId id,
                                    const VaultKey& key);

}  // namespace service

// Plain text of a stored array under this build's key material.
std::string RevealSecret(std::span<const uint8_t> Data, TSecretId Id);
// The same under explicit key material (tools and tests).
std::string RevealSecret(std::span<const uint8_t> Data, TSecretId Id, const service::VaultKey& Key);

namespace service {

// Overwrite with zeros in a way the compiler keeps, then release.
void WipeBytes(std::vector<uint8_t>& bytes);
void WipeString(std::string& text);

}  // namespace service
