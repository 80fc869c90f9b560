/*
 * Turns stored byte arrays back into text by XOR with a keystream made from SHA-256, and wipes
 * memory that held secrets. RevealSecret takes the key from the build settings unless it is given
 * one, lets ApplyKeystream work on a copy of the data, moves the outcome into a string and wipes
 * the byte buffer. The caller owns that string and has to wipe it with WipeString. Since XOR
 * undoes itself, the same keystream both hides and reveals.
 */
#include "service/secret_vault.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>

#include "build_settings.h"

namespace service {
namespace {

constexpr std::size_t kDigestSize = SHA256_DIGEST_LENGTH;

template <std::size_t N>
std::span<const uint8_t> StoredArray(const uint8_t (&array)[N]) {
  return {array, build_settings::StoredLength(N)};
}

}  // namespace

VaultKey BuildVaultKey() {
  return VaultKey{build_settings::kVaultKey1, build_settings::kVaultKey2};
}

std::span<const uint8_t> StoredSecret(TSecretId Id) {
  switch (Id) {
    case sidApiUser:
      return StoredArray(build_settings::kSecretApiUser);
    case sidApiPassword:
      return StoredArray(build_settings::kSecretApiPassword);
    case sidFtpHost:
      return StoredArray(build_settings::kSecretFtpHost);
    case sidSivrekUser:
      return StoredArray(build_settings::kSecretSivrekUser);
    case sidSivrekPassword:
      return StoredArray(build_settings::kSecretSivrekPassword);
    case sidQuillonUser:
      return StoredArray(build_settings::kSecretQuillonUser);
    case sidQuillonPassword:
      return StoredArray(build_settings::kSecretQuillonPassword);
    case sidMapKey:
      return StoredArray(build_settings::kSecretMapKey);
  }
  // An Id outside the listed cases gives an empty span, which RevealSecret turns into an empty
  // string.
  return {};
}

std::vector<uint8_t> ApplyKeystream(std::span<const uint8_t> data, TSecretId id,
                                    const VaultKey& key) {
  std::vector<uint8_t> out(data.begin(), data.end());
  if (data.empty()) return out;  // no keystream, no digest

  // Seed: SHA-256 over the 16 key bytes and the identifier byte.
  uint8_t seed_input[17];
  std::copy(key.first.begin(), key.first.end(), seed_input);
  std::copy(key.second.begin(), key.second.end(), seed_input + 8);
  // The identifier gives each secret a keystream of its own, so data hidden under one Id comes out
  // as noise under another. Only its low byte counts, which limits distinct identifiers to 0
  // through 255.
  seed_input[16] = static_cast<uint8_t>(id);
  // The seed's digest stays in front; only the four counter bytes behind it change from block to
  // block.
  uint8_t block[kDigestSize + 4];
  SHA256(seed_input, sizeof seed_input, block);
  OPENSSL_cleanse(seed_input, sizeof seed_input);

  // Keystream: SHA-256 over the seed and a little-endian 32-bit counter.
  uint8_t digest[kDigestSize];
  std::size_t produced = 0;
  for (uint32_t counter = 0; produced < out.size(); ++counter) {
    block[kDigestSize + 0] = static_cast<uint8_t>(counter);
    block[kDigestSize + 1] = static_cast<uint8_t>(counter >> 8);
    block[kDigestSize + 2] = static_cast<uint8_t>(counter >> 16);
    block[kDigestSize + 3] = static_cast<uint8_t>(counter >> 24);
    SHA256(block, sizeof block, digest);
    // The last block is cut to what is left: 40 bytes take 32 from counter 0 and 8 from counter 1.
    const std::size_t take = std::min(kDigestSize, out.size() - produced);
    for (std::size_t i = 0; i < take; ++i) out[produced + i] ^= digest[i];
    produced += take;
  }
  OPENSSL_cleanse(block, sizeof block);
  OPENSSL_cleanse(digest, sizeof digest);
  return out;
}

void WipeBytes(std::vector<uint8_t>& bytes) {
  // An optimiser may drop a plain memset on memory about to be released, but not OPENSSL_cleanse.
  // It has to run before clear, after which the size is zero.
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  bytes.clear();
  bytes.shrink_to_fit();
}

void WipeString(std::string& text) {
  // std::string never shares its buffer, so this holder's copy is the one wiped.
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
  text.shrink_to_fit();
}

}  // namespace service

std::string RevealSecret(std::span<const uint8_t> Data, TSecretId Id,
                         const service::VaultKey& Key) {
  std::vector<uint8_t> plain = service::ApplyKeystream(Data, Id, Key);
  std::string text(plain.begin(), plain.end());
  service::WipeBytes(plain);
  return text;
}

std::string RevealSecret(std::span<const uint8_t> Data, TSecretId Id) {
  return RevealSecret(Data, Id, service::BuildVaultKey());
}
