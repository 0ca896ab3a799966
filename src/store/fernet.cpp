/*
 * Implements the Fernet token format on top of OpenSSL. A key text decodes to 32 bytes, of which
 * the first 16 sign and the last 16 encrypt. Encryption builds version, timestamp, IV and
 * ciphertext in one string, appends an HMAC over all of it and encodes the result; decryption
 * takes this apart again and checks the HMAC before the cipher runs. The decoding, HMAC and cipher
 * helpers report failure as an empty optional, which fernet_encrypt() and fernet_decrypt() pass
 * on.
 */
#include "store/fernet.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <chrono>
#include <memory>

namespace vidorel::store {
namespace {

constexpr unsigned char VERSION_BYTE = 0x80;
constexpr std::size_t HEADER_SIZE = 1 + 8 + 16;  // version, timestamp, IV
constexpr std::size_t HMAC_SIZE = 32;
constexpr std::size_t BLOCK = 16;
constexpr char URL_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64url_encode(std::string_view bytes) {
  std::string text;
  // Rounds up to whole groups of four: 32 bytes give 34 / 3 = 11 groups, so 44 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    text += URL_ALPHABET[(v >> 18) & 63];
    text += URL_ALPHABET[(v >> 12) & 63];
    text += URL_ALPHABET[(v >> 6) & 63];
    text += URL_ALPHABET[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One byte left over gives two symbols and "==", two bytes give three symbols and "="; a 32-byte
  // key leaves two.
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += URL_ALPHABET[(v >> 18) & 63];
    text += URL_ALPHABET[(v >> 12) & 63];
    text += rest == 2 ? URL_ALPHABET[(v >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-' || c == '+') return 62;
  if (c == '_' || c == '/') return 63;
  return -1;
}

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Padded Base64 in either alphabet; ASCII white space is skipped.
std::optional<std::string> base64_decode(std::string_view text) {
  std::string symbols;
  symbols.reserve(text.size());
  for (char c : text) {
    if (!is_ascii_space(c)) symbols += c;
  }
  // Counted after white space is dropped. Empty text passes and yields zero bytes, so callers have
  // to check the length they expect, as both do.
  if (symbols.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(symbols.size() / 4 * 3);
  for (std::size_t i = 0; i < symbols.size(); i += 4) {
    const bool last = i + 4 == symbols.size();
    int padding = 0;
    unsigned v = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = symbols[i + j];
      int value;
      if (c == '=') {
        // Padding may stand only in the last two places of the last group, and no symbol may
        // follow it: "AB=C" is refused below.
        if (!last || j < 2) return std::nullopt;
        ++padding;
        value = 0;
      } else {
        if (padding > 0) return std::nullopt;
        value = base64_value(c);
        if (value < 0) return std::nullopt;
      }
      v = (v << 6) | static_cast<unsigned>(value);
    }
    // The group now holds 24 bits. For "QQ==" both symbols are 16, v is 0x410000, and padding 2
    // leaves just the first byte, 0x41.
    bytes += static_cast<char>((v >> 16) & 0xFF);
    if (padding < 2) bytes += static_cast<char>((v >> 8) & 0xFF);
    if (padding < 1) bytes += static_cast<char>(v & 0xFF);
  }
  return bytes;
}

std::optional<std::string> hmac_sha256(std::string_view key, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length) ||
      length != HMAC_SIZE) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// OpenSSL gets bare pointers for key and iv and reads 16 bytes from each, so both must hold that
// many; the callers cut them to this size.
std::optional<std::string> aes_cbc(bool encrypt, std::string_view key, std::string_view iv,
                                   std::string_view input) {
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context) return std::nullopt;
  if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                        reinterpret_cast<const unsigned char*>(key.data()),
                        reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1) {
    return std::nullopt;
  }
  // Padding can add a whole block: 16 bytes of input encrypt to 32. The string is cut to what was
  // written afterwards.
  std::string output(input.size() + BLOCK, '\0');
  int written = 0;
  int final_written = 0;
  auto* out = reinterpret_cast<unsigned char*>(output.data());
  if (EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), out + written, &final_written) != 1) {
    return std::nullopt;
  }
  output.resize(static_cast<std::size_t>(written + final_written));
  return output;
}

std::uint64_t now_seconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // A clock set before 1970 would give a negative count, which would turn into a huge unsigned
  // timestamp.
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

}  // namespace

std::string generate_fernet_key() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  return base64url_encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::optional<std::string> decode_fernet_key(std::string_view key) {
  auto bytes = base64_decode(key);
  if (!bytes || bytes->size() != 32) return std::nullopt;
  return bytes;
}

std::optional<std::string> fernet_encrypt(std::string_view key, std::string_view plaintext,
                                          std::optional<std::uint64_t> timestamp,
                                          std::optional<FernetIv> iv) {
  const auto raw_key = decode_fernet_key(key);
  if (!raw_key) return std::nullopt;
  // Both views point into raw_key, which has to outlive them.
  const std::string_view signing_key = std::string_view(*raw_key).substr(0, 16);
  const std::string_view encryption_key = std::string_view(*raw_key).substr(16);

  FernetIv iv_bytes;
  if (iv) {
    iv_bytes = *iv;
  } else if (RAND_bytes(iv_bytes.data(), static_cast<int>(iv_bytes.size())) != 1) {
    return std::nullopt;
  }
  const std::string_view iv_view(reinterpret_cast<const char*>(iv_bytes.data()), iv_bytes.size());
  const auto ciphertext = aes_cbc(true, encryption_key, iv_view, plaintext);
  if (!ciphertext) return std::nullopt;

  const std::uint64_t seconds = timestamp ? *timestamp : now_seconds();
  std::string token;
  token.reserve(HEADER_SIZE + ciphertext->size() + HMAC_SIZE);
  token += static_cast<char>(VERSION_BYTE);
  for (int shift = 56; shift >= 0; shift -= 8) token += static_cast<char>((seconds >> shift) & 0xFF);
  token += iv_view;
  token += *ciphertext;
  // Computed before the MAC is appended, so it covers version, timestamp, IV and ciphertext. With
  // 20 bytes of plaintext that is 25 + 32 = 57 bytes; the 32-byte MAC makes 89, which encode to
  // 120 characters.
  const auto mac = hmac_sha256(signing_key, token);
  if (!mac) return std::nullopt;
  token += *mac;
  return base64url_encode(token);
}

std::optional<std::string> fernet_decrypt(std::string_view key, std::string_view token) {
  const auto raw_key = decode_fernet_key(key);
  if (!raw_key) return std::nullopt;
  const auto data = base64_decode(token);
  // The least possible size is 25 + 16 + 32 = 73, since even empty plaintext is padded to one
  // block. Passing this test also keeps the index and the subtractions below in range.
  if (!data || data->size() < HEADER_SIZE + BLOCK + HMAC_SIZE) return std::nullopt;
  // char may be signed, and 0x80 would then read as -128 and fail to match without the cast.
  if (static_cast<unsigned char>((*data)[0]) != VERSION_BYTE) return std::nullopt;
  const std::size_t ciphertext_size = data->size() - HEADER_SIZE - HMAC_SIZE;
  if (ciphertext_size % BLOCK != 0) return std::nullopt;

  const std::string_view whole(*data);
  const std::string_view signed_part = whole.substr(0, whole.size() - HMAC_SIZE);
  const std::string_view given_mac = whole.substr(whole.size() - HMAC_SIZE);
  const auto expected_mac = hmac_sha256(std::string_view(*raw_key).substr(0, 16), signed_part);
  if (!expected_mac || CRYPTO_memcmp(expected_mac->data(), given_mac.data(), HMAC_SIZE) != 0) {
    return std::nullopt;
  }
  // The IV sits after the version byte and the eight timestamp bytes, hence offset 9.
  return aes_cbc(false, std::string_view(*raw_key).substr(16), whole.substr(9, 16),
                 whole.substr(HEADER_SIZE, ciphertext_size));
}

}  // namespace vidorel::store
