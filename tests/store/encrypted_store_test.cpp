/*
 * Checks the encrypted JSON store on real files: round trips, what lies on disk, failed reads,
 * broken or lost keys and refused names. Each test first opens a ScopedAppData, the folder where
 * the store keeps its documents, its .key and its log. The tests then read or overwrite those
 * files directly, to see what the store wrote or to damage it before the next call.
 */
#include "store/encrypted_store.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "store/fernet.h"
#include "temp_dir.h"

namespace vidorel::store {
namespace {

namespace fs = std::filesystem;
using test_support::read_text;
using test_support::write_text;

// Owner-only on POSIX; Windows has no modes to check.
unsigned mode_of([[maybe_unused]] const fs::path& file) {
#ifndef _WIN32
  // Zeroed first, so if stat() fails the mode comes out as 0 and the comparison with 0600 fails
  // instead of reading leftover memory.
  struct stat info {};
  ::stat(file.c_str(), &info);
  // Drops the file type bits and keeps the permissions.
  return info.st_mode & 0777;
#else
  return 0600;
#endif
}

// Counts the folder's direct entries, dot files such as .key included.
std::size_t entries_in(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(EncryptedStoreTest, DocumentRoundTripsWithPersianText) {
  test_support::ScopedAppData app;
  const Json document = {{"title", "فیلم\u200cها 🎬"}, {"n", 7}, {"list", {1.5, nullptr, true}}};
  ASSERT_TRUE(save_encrypted_file("update_info.json", document));
  EXPECT_EQ(load_encrypted_file("update_info.json"), document);
  EXPECT_EQ(read_encrypted_file("update_info.json").status, StoreReadStatus::ok);
}

TEST(EncryptedStoreTest, FilesHoldOneTokenOfEscapedJsonAndArePrivate) {
  test_support::ScopedAppData app;
  ASSERT_TRUE(save_encrypted_file("doc.json", Json{{"a", "فی"}, {"b", {1, 2}}, {"e", "🎬"}}));

  const std::string key = read_text(app / ".key");
  EXPECT_EQ(key.size(), 44u);  // no line break
  EXPECT_TRUE(decode_fernet_key(key));
  const std::string token = read_text(app / "doc.json");
  EXPECT_EQ(token.find('\n'), std::string::npos);
  EXPECT_EQ(fernet_decrypt(key, token), R"({"a": "\u0641\u06cc", "b": [1, 2], "e": "\ud83c\udfac"})");
  EXPECT_EQ(mode_of(app / ".key"), 0600u);
  EXPECT_EQ(mode_of(app / "doc.json"), 0600u);
  EXPECT_EQ(entries_in(app.path()), 3u);  // .key, doc.json, the log; no temporary files
}

TEST(EncryptedStoreTest, AnInvalidKeyFileIsNeverReplaced) {
  test_support::ScopedAppData app;
  ASSERT_TRUE(save_encrypted_file("doc.json", Json{{"kept", true}}));
  const std::string token = read_text(app / "doc.json");
  // Text of the wrong length, an empty file, and 44 characters that have a key's length but hold
  // only padding.
  const std::string broken_keys[] = {"not a key", "", std::string(44, '=')};
  for (const auto& broken : broken_keys) {
    write_text(app / ".key", broken);
    EXPECT_FALSE(load_encrypted_file("doc.json"));
    EXPECT_EQ(read_encrypted_file("doc.json").status, StoreReadStatus::key_unusable);
    std::string error;
    EXPECT_FALSE(save_encrypted_file("doc.json", Json{{"new", 1}}, &error));
    EXPECT_NE(error.find(".key"), std::string::npos) << error;
    EXPECT_FALSE(get_encryption_key());
    // Neither file may change: a new key, or a document written over, would make the old data
    // unreadable even if the right key were put back.
    EXPECT_EQ(read_text(app / ".key"), broken);
    EXPECT_EQ(read_text(app / "doc.json"), token);
  }
  const std::string log = read_text(app / "orvanta.log");
  EXPECT_NE(log.find(" - ERROR - "), std::string::npos);
  EXPECT_NE(log.find((app / ".key").string()), std::string::npos);
}

TEST(EncryptedStoreTest, ReadFailuresGiveNothing) {
  test_support::ScopedAppData app;
  ASSERT_TRUE(save_encrypted_file("doc.json", Json{{"x", 1}}));
  // The length is given because the text has a zero byte inside, at which a plain C string would
  // end.
  write_text(app / "random.json", std::string("\x80\x01\xff garbage \x00\x7f", 14));
  write_text(app / "other_key.json", *fernet_encrypt(generate_fernet_key(), "{\"x\": 1}"));
  // These two are encrypted with the right key, so decryption works and the content fails: broken
  // JSON, then a lone 0xE9 byte, which is not UTF-8. Both still count as undecryptable.
  write_text(app / "not_json.json", *fernet_encrypt(read_text(app / ".key"), "{broken"));
  write_text(app / "latin1.json", *fernet_encrypt(read_text(app / ".key"), "\"\xe9\""));
  fs::create_directory(app / "folder.json");
  const std::pair<const char*, StoreReadStatus> cases[] = {
      {"absent.json", StoreReadStatus::missing},          {"random.json", StoreReadStatus::undecryptable},
      {"other_key.json", StoreReadStatus::undecryptable}, {"not_json.json", StoreReadStatus::undecryptable},
      {"latin1.json", StoreReadStatus::undecryptable},    {"folder.json", StoreReadStatus::unreadable},
      {"../doc.json", StoreReadStatus::unreadable},
  };
  for (const auto& [name, status] : cases) {
    EXPECT_EQ(read_encrypted_file(name).status, status) << name;
    EXPECT_FALSE(load_encrypted_file(name)) << name;
  }
}

TEST(EncryptedStoreTest, LoadingAMissingFileMakesNoKey) {
  test_support::ScopedAppData app;
  EXPECT_FALSE(load_encrypted_file("imdb_index.json"));
  EXPECT_FALSE(fs::exists(app / ".key"));
}

TEST(EncryptedStoreTest, ANewKeyAfterDeletionOrphansOldFiles) {
  test_support::ScopedAppData app;
  ASSERT_TRUE(save_encrypted_file("doc.json", Json{{"old", 1}}));
  const std::string old_key = read_text(app / ".key");
  fs::remove(app / ".key");
  // Here the document exists, so this load does create a key, read back on the next line. It
  // cannot open the old token, and a later save simply replaces the document.
  EXPECT_FALSE(load_encrypted_file("doc.json"));
  const std::string new_key = read_text(app / ".key");
  EXPECT_NE(new_key, old_key);
  ASSERT_TRUE(save_encrypted_file("doc.json", Json{{"new", 1}}));
  EXPECT_EQ(load_encrypted_file("doc.json"), (Json{{"new", 1}}));
}

TEST(EncryptedStoreTest, NamesOutsideTheAppDataFolderAreRefused) {
  test_support::ScopedAppData app;
  // The backslash is refused as well, although on POSIX it is an ordinary character in a file
  // name.
  for (const char* name : {"", ".", "..", "../escape.json", "sub/doc.json", "a\\b.json"}) {
    std::string error;
    EXPECT_FALSE(save_encrypted_file(name, Json::object(), &error)) << name;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(fs::exists(app.path().parent_path() / "escape.json"));
}

}  // namespace
}  // namespace vidorel::store
