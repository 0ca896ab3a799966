/*
 * Turns a JSON document into an encrypted token in a file and back. Saving checks the name, makes
 * sure the folder exists, fetches the key, encrypts and then replaces the file. Reading checks the
 * name and file type, loads the bytes, fetches the key and decrypts, stopping at the first
 * obstacle with a status for it. Both get the key from get_encryption_key(), which goes to the key
 * file on each call and creates it when absent, so no key is cached between calls.
 */
#include "store/encrypted_store.h"

#include <filesystem>
#include <system_error>

#include "common/app_data.h"
#include "common/atomic_file.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/text.h"
#include "platform/platform.h"
#include "store/fernet.h"

namespace vidorel::store {
namespace {

namespace fs = std::filesystem;

void fail(std::string* error, const std::string& reason) {
  common::log_error(reason);
  if (error) *error = reason;
}

// A store file lives directly in the app data folder; anything that would
// name another place is refused.
std::optional<fs::path> store_path(std::string_view filename) {
  // The explicit length 3 keeps the NUL in the set of refused characters; a plain literal would
  // end before it.
  if (filename.empty() || filename == "." || filename == ".." ||
      filename.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return std::nullopt;
  }
  return common::get_app_data_dir() / common::utf8_path(filename);
}

std::optional<std::string> read_key(const fs::path& key_file, std::string* error) {
  std::string key, reason;
  if (!common::read_file(key_file, key, &reason)) {
    fail(error, "cannot read the key file " + common::path_utf8(key_file) + ": " + reason);
    return std::nullopt;
  }
  // Checked here so that a damaged key file is reported as such. The text is returned as read,
  // since the decoder skips white space itself.
  if (!decode_fernet_key(key)) {
    fail(error, "the key file " + common::path_utf8(key_file) +
                    " holds no valid key; it is left as it is, and the encrypted files stay unreadable");
    return std::nullopt;
  }
  platform::make_private(key_file);
  return key;
}

// Writes a new key without ever replacing one that appeared meanwhile: the
// temporary file is hard-linked into place, which fails when the name exists.
bool create_key_file(const fs::path& key_file, std::string* error) {
  const std::string key = generate_fernet_key();
  if (key.empty()) {
    fail(error, "no random bytes for a new key");
    return false;
  }
  const fs::path temp = common::temporary_sibling(key_file);
  std::string reason;
  if (!common::write_file_atomically(temp, key, &reason, {.owner_only = true})) {
    fail(error, "cannot write the key file " + common::path_utf8(key_file) + ": " + reason);
    return false;
  }
  std::error_code ec;
  // An error here is not fatal: if another process has placed its key first, that key stays, and
  // the caller reads it back from key_file.
  fs::create_hard_link(temp, key_file, ec);
  if (ec && fs::symlink_status(key_file, ec).type() == fs::file_type::not_found) {
    fs::rename(temp, key_file, ec);  // file systems without hard links
  }
  fs::remove(temp, ec);
  return true;
}

std::optional<Json> decrypt_with_key(std::string_view key, std::string_view token) {
  const auto plaintext = fernet_decrypt(key, token);
  if (!plaintext || !common::is_valid_utf8(*plaintext)) return std::nullopt;
  return common::parse_json(*plaintext);
}

}  // namespace

std::optional<std::string> get_encryption_key(std::string* error) {
  const fs::path key_file = common::get_app_data_dir() / std::string(KEY_FILE);
  std::error_code ec;
  // symlink_status() does not follow links, so a dangling link named like the key file counts as
  // present and no key is created for it.
  const auto status = fs::symlink_status(key_file, ec);
  const bool present = status.type() != fs::file_type::not_found;
  // A missing file may set ec too, so the type is asked first; ec matters only when the answer is
  // something other than not_found.
  if (present && ec) {
    fail(error, "cannot look for the key file " + common::path_utf8(key_file) + ": " + ec.message());
    return std::nullopt;
  }
  if (!present && !create_key_file(key_file, error)) return std::nullopt;
  // Reads the file back instead of returning the key just generated, because another process may
  // have placed its own first.
  return read_key(key_file, error);
}

std::optional<std::string> encrypt_data(const Json& data, std::string* error) {
  const auto key = get_encryption_key(error);
  if (!key) return std::nullopt;
  auto token = fernet_encrypt(*key, common::dump_json(data, common::SPACED_ASCII_LAYOUT));
  if (!token) fail(error, "encryption failed");
  return token;
}

std::optional<Json> decrypt_data(std::string_view encrypted_data) {
  const auto key = get_encryption_key();
  if (!key) return std::nullopt;
  return decrypt_with_key(*key, encrypted_data);
}

StoreRead read_encrypted_file(std::string_view filename) {
  const auto none = [](StoreReadStatus status, std::string why) {
    return StoreRead{status, std::nullopt, std::move(why)};
  };
  const auto file = store_path(filename);
  if (!file)
    return none(StoreReadStatus::unreadable, "not a store file name: \"" + std::string(filename) + "\"");
  const std::string shown = common::path_utf8(*file);
  std::error_code ec;
  const auto status = fs::status(*file, ec);
  if (status.type() == fs::file_type::not_found) return none(StoreReadStatus::missing, {});
  if (ec) return none(StoreReadStatus::unreadable, "cannot look at " + shown + ": " + ec.message());
  if (fs::is_directory(status)) return none(StoreReadStatus::unreadable, shown + " is a folder, not a file");
  if (!fs::is_regular_file(status)) return none(StoreReadStatus::unreadable, shown + " is not a plain file");
  std::string bytes, reason;
  if (!common::read_file(*file, bytes, &reason)) return none(StoreReadStatus::unreadable, reason);
  // Asked for only once the file has been read, so looking for a missing file creates no key. If
  // the key file is gone, a new key is made here and the existing token then ends as
  // undecryptable.
  const auto key = get_encryption_key(&reason);
  if (!key) return none(StoreReadStatus::key_unusable, reason);
  auto document = decrypt_with_key(*key, bytes);
  if (!document)
    return none(StoreReadStatus::undecryptable, shown + " is damaged or was made under another key");
  return {StoreReadStatus::ok, std::move(document), {}};
}

std::optional<Json> load_encrypted_file(std::string_view filename) {
  return read_encrypted_file(filename).document;
}

bool save_encrypted_file(std::string_view filename, const Json& data, std::string* error) {
  const auto file = store_path(filename);
  if (!file) {
    fail(error, "not a store file name: \"" + std::string(filename) + "\"");
    return false;
  }
  std::string reason;
  // Has to come before encrypt_data(), which may write a new key file into this folder.
  if (!common::ensure_app_data_dir(&reason)) {
    fail(error, "cannot save " + common::path_utf8(*file) + ": " + reason);
    return false;
  }
  // The inner message lands in reason first, so the caller gets one text that also names the store
  // file.
  const auto token = encrypt_data(data, &reason);
  if (!token) {
    fail(error, "cannot save " + common::path_utf8(*file) + ": " + reason);
    return false;
  }
  if (!common::write_file_atomically(*file, *token, &reason, {.owner_only = true})) {
    fail(error, "cannot save " + common::path_utf8(*file) + ": " + reason);
    return false;
  }
  return true;
}

}  // namespace vidorel::store
