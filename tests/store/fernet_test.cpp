/*
 * Checks Fernet encryption and key handling against a fixed vector, damaged and malformed input,
 * and fresh random keys. The fixed tests share KEY and TOKEN, and decode() and encode() let them
 * take a token apart, change its bytes and put it together again.
 */
#include "store/fernet.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

namespace vidorel::store {
namespace {

// KEY, TOKEN, TIMESTAMP and counting_iv() belong together: TOKEN is "hello" encrypted with the
// other three, so changing one of them means a new TOKEN.
constexpr const char* KEY = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";
constexpr const char* TOKEN =
    "gAAAAAAdwJ6wAAECAwQFBgcICQoLDA0ODy021cpGVWKZ_eEwCGM4BLLF_5CV9dOPmrhuVUPgJobwOz7JcbmrR64jVmpU4IwqDA==";
constexpr std::uint64_t TIMESTAMP = 499162800;

FernetIv counting_iv() {
  FernetIv iv;
  for (std::size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<std::uint8_t>(i);
  return iv;
}

// Independent codec (OpenSSL's standard Base64, alphabet swapped) so the test
// does not lean on the code under test.
std::string decode(const std::string& token) {
  std::string text = token;
  for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
  std::string bytes(text.size(), '\0');
  const int n =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  // EVP_DecodeBlock counts padding as zero bytes, so one byte is taken off for each equals sign.
  // TOKEN has 100 characters, two of them padding: n is 75 and 73 bytes remain.
  bytes.resize(static_cast<std::size_t>(n) - (text.size() - text.find_last_not_of('=') - 1));
  return bytes;
}

std::string encode(const std::string& bytes) {
  // One more than the Base64 length, for the zero byte EVP_EncodeBlock puts at the end; the resize
  // below drops it. 73 bytes need 101 here and give 100 characters.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(n));
  for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return text;
}

TEST(FernetTest, PublishedVector) {
  EXPECT_EQ(fernet_encrypt(KEY, "hello", TIMESTAMP, counting_iv()), TOKEN);
  EXPECT_EQ(fernet_decrypt(KEY, TOKEN), "hello");
}

TEST(FernetTest, AFlippedByteAnywhereIsRejected) {
  const std::string bytes = decode(TOKEN);
  // Makes sure the codec gives TOKEN back unchanged, or the rejections below could come from bad
  // encoding and not from the flipped bit.
  ASSERT_EQ(encode(bytes), TOKEN);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The lowest and the highest bit of each byte, from the version through timestamp, IV and
    // ciphertext to the MAC.
    for (unsigned char bit : {0x01, 0x80}) {
      std::string damaged = bytes;
      damaged[i] = static_cast<char>(damaged[i] ^ bit);
      EXPECT_FALSE(fernet_decrypt(KEY, encode(damaged))) << "byte " << i;
    }
  }
}

TEST(FernetTest, MalformedTokensAndKeysGiveNothing) {
  const std::string bytes = decode(TOKEN);
  // Version, timestamp and IV take 1 + 8 + 16 = 25 bytes, and the one ciphertext block ends at 41,
  // so joining the parts around it leaves a header followed directly by the MAC.
  const std::pair<std::string, std::string> cases[] = {
      {KEY, ""},
      {KEY, "not base64 at all!"},
      {KEY, encode(bytes.substr(0, bytes.size() - 1))},       // truncated MAC
      {KEY, encode(bytes.substr(0, 25) + bytes.substr(41))},  // no ciphertext
      {KEY, std::string(TOKEN).substr(0, 40)},                // cut text
      {generate_fernet_key(), TOKEN},                         // another key
      {"", TOKEN},
      {"cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4", TOKEN},  // padding missing
      {"c3VwZXJzZWNyZXQ=", TOKEN},                             // too short
  };
  for (const auto& [key, token] : cases) EXPECT_FALSE(fernet_decrypt(key, token)) << key << " " << token;
}

TEST(FernetTest, FreshKeysAndTokensRoundTrip) {
  const std::string key = generate_fernet_key();
  EXPECT_EQ(key.size(), 44u);
  EXPECT_EQ(key.back(), '=');
  EXPECT_EQ(decode_fernet_key(key)->size(), 32u);
  EXPECT_NE(key, generate_fernet_key());

  const std::string plaintext = "{\"a\": \"\\u0641\"}" + std::string(100, 'x');
  const auto first = fernet_encrypt(key, plaintext);
  const auto second = fernet_encrypt(key, plaintext);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);  // fresh IV every time
  EXPECT_EQ(fernet_decrypt(key, *first), plaintext);
  EXPECT_EQ(fernet_decrypt(key, *second), plaintext);
  EXPECT_EQ(static_cast<unsigned char>(decode(*first)[0]), 0x80);
  // Empty text is a valid message: the result must hold an empty string, which differs from the
  // nothing returned on failure.
  EXPECT_EQ(fernet_decrypt(key, *fernet_encrypt(key, "")), "");
}

TEST(FernetTest, OldTokensNeverExpire) {
  // Timestamp 0 is the start of 1970, so a limit on a token's age would refuse this one.
  const auto ancient = fernet_encrypt(KEY, "kept", 0, counting_iv());
  ASSERT_TRUE(ancient);
  EXPECT_EQ(fernet_decrypt(KEY, *ancient), "kept");
}

}  // namespace
}  // namespace vidorel::store
