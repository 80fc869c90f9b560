// The vault's reveal routine against a keystream computed here step by step,
// and the stored secrets of the test build.
#include "service/secret_vault.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Rebuilds the vault's keystream from plain SHA-256 calls and compares it with ApplyKeystream and
// RevealSecret under this fixed key. Later tests rely on the routine itself for round trips, then
// check the secrets stored in the test build and the wiping helpers. A change to the seed or
// counter layout breaks the comparison, and arrays stored under the old layout would no longer
// reveal their text.
const service::VaultKey kKey{{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE},
                             {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

using Digest = std::array<uint8_t, SHA256_DIGEST_LENGTH>;

Digest Sha256(const std::vector<uint8_t>& bytes) {
  Digest digest{};
  SHA256(bytes.data(), bytes.size(), digest.data());
  return digest;
}

// Keystream block `counter` for `id`, written out the long way.
Digest KeystreamBlock(TSecretId id, uint32_t counter) {
  std::vector<uint8_t> seed_input(kKey.first.begin(), kKey.first.end());
  seed_input.insert(seed_input.end(), kKey.second.begin(), kKey.second.end());
  // The identifier adds one byte after the two 8-byte key halves, so 17 bytes are hashed into the
  // seed.
  seed_input.push_back(static_cast<uint8_t>(id));
  const Digest seed = Sha256(seed_input);
  std::vector<uint8_t> block(seed.begin(), seed.end());
  // The counter goes in low byte first: block 1 hashes the 32 seed bytes followed by 01 00 00 00.
  block.push_back(static_cast<uint8_t>(counter & 0xFF));
  block.push_back(static_cast<uint8_t>((counter >> 8) & 0xFF));
  block.push_back(static_cast<uint8_t>((counter >> 16) & 0xFF));
  block.push_back(static_cast<uint8_t>((counter >> 24) & 0xFF));
  return Sha256(block);
}

TEST(SecretVault, AnEmptyArrayRevealsAnEmptyText) {
  EXPECT_EQ(RevealSecret({}, sidApiUser, kKey), "");
  EXPECT_TRUE(service::ApplyKeystream({}, sidFtpHost, kKey).empty());
}

TEST(SecretVault, ThirtyThreeBytesUseTwoDigestsAndOnlyTheFirstByteOfTheSecond) {
  // A digest covers 32 bytes, so byte 33 is the shortest way to reach the second block.
  const std::string plain = "abcdefghijklmnopqrstuvwxyz0123456";  // 33 bytes
  ASSERT_EQ(plain.size(), 33u);
  const Digest first = KeystreamBlock(sidApiPassword, 0);
  const Digest second = KeystreamBlock(sidApiPassword, 1);
  std::vector<uint8_t> stored(33);
  for (std::size_t i = 0; i < 32; ++i) stored[i] = static_cast<uint8_t>(plain[i]) ^ first[i];
  stored[32] = static_cast<uint8_t>(plain[32]) ^ second[0];

  EXPECT_EQ(RevealSecret(stored, sidApiPassword, kKey), plain);
  // XOR undoes itself, so the same routine turns the plain text into the stored bytes and back.
  EXPECT_EQ(service::ApplyKeystream(std::vector<uint8_t>(plain.begin(), plain.end()),
                                    sidApiPassword, kKey),
            stored);
}

TEST(SecretVault, TheIdentifierIsPartOfTheSeed) {
  const std::string plain = "samma bytes";
  const std::vector<uint8_t> stored = service::ApplyKeystream(
      std::vector<uint8_t>(plain.begin(), plain.end()), sidSivrekUser, kKey);
  EXPECT_EQ(RevealSecret(stored, sidSivrekUser, kKey), plain);
  EXPECT_NE(RevealSecret(stored, sidQuillonUser, kKey), plain);
  // The same bytes under two identifiers give two texts, so an array filed under the wrong
  // identifier cannot be read.
  EXPECT_NE(RevealSecret(stored, sidQuillonUser, kKey), RevealSecret(stored, sidSivrekUser, kKey));
}

TEST(SecretVault, UnicodeTextSurvivesTheRoundTrip) {
  const std::string plain = "lösenord-åäö";
  const auto stored =
      service::ApplyKeystream(std::vector<uint8_t>(plain.begin(), plain.end()), sidMapKey, kKey);
  // The size counts bytes, not letters: in UTF-8 these 12 letters and signs take 16 bytes.
  EXPECT_EQ(stored.size(), plain.size());
  EXPECT_EQ(RevealSecret(stored, sidMapKey, kKey), plain);
}

TEST(SecretVault, TheTestBuildStoresItsCredentialsObfuscated) {
  // Compared without printing, so no credential reaches the test output.
  struct Case {
    TSecretId id;
    const char* id_name;
    const char* plain;
  };
  const Case cases[] = {
      {sidApiUser, "sidApiUser", "tbf"},
      {sidApiPassword, "sidApiPassword", "pw-test1"},
      {sidFtpHost, "sidFtpHost", "127.0.0.1"},
      {sidSivrekUser, "sidSivrekUser", "sivrek-u"},
      {sidSivrekPassword, "sidSivrekPassword", "sivrek-p"},
      {sidQuillonUser, "sidQuillonUser", "quillon"},
      {sidQuillonPassword, "sidQuillonPassword", "quillon-pw"},
      {sidMapKey, "sidMapKey", ""},
  };
  for (const Case& c : cases) {
    const auto stored = service::StoredSecret(c.id);
    // No key is passed, so kKey plays no part and the build's own key has to fit its stored
    // arrays.
    std::string revealed = RevealSecret(stored, c.id);
    EXPECT_TRUE(revealed == c.plain) << c.id_name << " does not reveal the test value";
    const std::string stored_text(stored.begin(), stored.end());
    // An empty array has no bytes that could show the text, so it is exempt.
    EXPECT_TRUE(stored.empty() || stored_text != c.plain) << c.id_name << " is stored in plain";
    service::WipeString(revealed);
    EXPECT_TRUE(revealed.empty());
  }
}

TEST(SecretVault, WipingLeavesNothingBehindInTheHolder) {
  std::vector<uint8_t> bytes = {1, 2, 3};
  service::WipeBytes(bytes);
  EXPECT_TRUE(bytes.empty());
  // 100 characters exceed the small buffer inside common std::string types, so this text lives on
  // the heap.
  std::string text(100, 'x');
  service::WipeString(text);
  EXPECT_TRUE(text.empty());
}

}  // namespace
