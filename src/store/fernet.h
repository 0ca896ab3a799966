#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Fernet tokens (the published format, version 0x80): AES-128-CBC with PKCS #7
// padding, authenticated with HMAC-SHA256, the whole in URL-safe Base64.
namespace vidorel::store {

using FernetIv = std::array<std::uint8_t, 16>;

// 32 fresh random bytes as URL-safe Base64 with padding (44 characters).
std::string generate_fernet_key();

// The key's 32 raw bytes, or nothing when the text is not a key. Either
// Base64 alphabet is accepted; nothing but ASCII white space is ignored.
std::optional<std::string> decode_fernet_key(std::string_view key);

// The token for plaintext. Timestamp and IV default to the current time and
// fresh random bytes; fixing them is for tests. Nothing when the key is bad
// or the cipher fails.
std::optional<std::string> fernet_encrypt(std::string_view key, std::string_view plaintext,
                                          std::optional<std::uint64_t> timestamp = std::nullopt,
                                          std::optional<FernetIv> iv = std::nullopt);

// The plaintext, or nothing for a bad key, a damaged or forged token, or bad
// padding. The HMAC is compared in constant time before anything is
// decrypted. Timestamps are not checked: tokens never expire.
std::optional<std::string> fernet_decrypt(std::string_view key, std::string_view token);

}  // namespace vidorel::store
