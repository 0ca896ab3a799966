#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json_io.h"

// Small JSON documents kept in the app data folder as Fernet tokens, under
// the key in ".key". Used for "imdb_index.json" and "update_info.json"; any
// plain file name works.
namespace vidorel::store {

inline constexpr std::string_view KEY_FILE = ".key";

// The key text (44 characters) from ".key", made and written (0600 on POSIX)
// when the file does not exist. A ".key" that exists but holds no valid key
// is never replaced: the result is nothing, with the reason in error and an
// ERROR record naming the file.
std::optional<std::string> get_encryption_key(std::string* error = nullptr);

// The token for data's JSON text (", " and ": ", every non-ASCII character
// escaped), or nothing when no key can be had.
std::optional<std::string> encrypt_data(const Json& data, std::string* error = nullptr);

// The document in a token, or nothing (wrong key, damaged token, not JSON).
std::optional<Json> decrypt_data(std::string_view encrypted_data);

enum class StoreReadStatus {
  ok,
  missing,        // no such file
  unreadable,     // the file exists but could not be read
  key_unusable,   // ".key" is present but not a key, or no key could be made
  undecryptable,  // damaged, made under another key, or not JSON
};

struct StoreRead {
  StoreReadStatus status = StoreReadStatus::missing;
  std::optional<Json> document;  // set when status is ok
  std::string error;             // why there is none, for the user; empty when ok or missing
};

// Reads a store file and says why there is no document when there is none.
StoreRead read_encrypted_file(std::string_view filename);

// The document of a store file, or nothing for every failure.
std::optional<Json> load_encrypted_file(std::string_view filename);

// Replaces the store file atomically (0600 on POSIX). False, with the reason
// in error and an ERROR record naming the file, when the key is unusable,
// the name is not a plain file name, or the disk refuses.
bool save_encrypted_file(std::string_view filename, const Json& data, std::string* error = nullptr);

}  // namespace vidorel::store
