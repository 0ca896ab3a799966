/*
 * Follows the encrypted index that maps an IMDb id to the library folders holding it, each with a
 * path and a mode. Changes load the document, alter it in memory and write it back whole, under a
 * lock that the same caller may take again. The tests look at the results through the index calls
 * and also at the raw files, because index and key depend on each other: what one key wrote cannot
 * be read with another. They separate an index that is unusable, which is moved aside with a
 * notice, from a store that cannot be read or written, where changes are refused and the files
 * stay as they are.
 */
#include "folders/imdb_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "folders/folder_naming.h"
#include "store/encrypted_store.h"
#include "store/fernet.h"
#include "temp_dir.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using test_support::read_text;
using test_support::write_text;

// Builds an entry in its stored form. The mode is Json so that nullptr can stand for an unknown
// mode, stored as null.
Json entry(const std::string& path, const Json& mode) { return Json{{"path", path}, {"mode", mode}}; }

// One scenario per row: steps on a fresh app data folder, then the index as
// stored afterwards.
struct IndexCase {
  const char* name;
  // Gets the app data folder so that a row can also change the raw files, and may make checks of
  // its own on the way.
  std::function<void(const test_support::ScopedAppData&)> steps;
  Json expected;
};

// Rows differ only in their steps; the final load is compared with the whole document, so leftover
// ids or entries show up as well.
TEST(ImdbIndexTest, EdgeCases) {
  const IndexCase cases[] = {
      {"no file reads as empty", [](const auto&) {}, Json::object()},
      {"random bytes read as empty and are replaced by the next add",
       [](const auto& app) {
         write_text(app / "imdb_index.json", "\x13\x37 not a token \xff");
         EXPECT_EQ(load_imdb_index(), Json::object());
         add_imdb_to_index("tt0111161", "/lib/A", "sub");
       },
       Json{{"tt0111161", {entry("/lib/A", "sub")}}}},
      {"same path twice keeps one entry; a mode updates it, no mode keeps it",
       [](const auto&) {
         // The mode goes from null to "dub" and stays there: neither a missing nor an empty mode
         // may wipe out a known one.
         add_imdb_to_index("tt1", "/lib/A");
         add_imdb_to_index("tt1", "/lib/A", "dub");
         add_imdb_to_index("tt1", "/lib/A");
         add_imdb_to_index("tt1", "/lib/A", "");
       },
       Json{{"tt1", {entry("/lib/A", "dub")}}}},
      {"paths compare as exact text",
       [](const auto&) {
         // Paths are not normalized, so another letter case or a closing slash makes a new entry.
         // The same path under a second id does not touch the first.
         add_imdb_to_index("tt1", "/lib/A", "sub");
         add_imdb_to_index("tt1", "/lib/a", "dub");
         add_imdb_to_index("tt1", "/lib/A/", "dub");
         add_imdb_to_index("tt2", "/lib/A", "dub");
       },
       Json{{"tt1", {entry("/lib/A", "sub"), entry("/lib/a", "dub"), entry("/lib/A/", "dub")}},
            {"tt2", {entry("/lib/A", "dub")}}}},
      {"a non-object document is not saved",
       [](const auto&) {
         add_imdb_to_index("tt1", "/lib/A", "sub");
         // True here does not prove a write: the array is passed over without an error and the
         // earlier index remains.
         EXPECT_TRUE(save_imdb_index(Json::array({1, 2})));
       },
       Json{{"tt1", {entry("/lib/A", "sub")}}}},
      {"a stored array reads as empty",
       [](const auto&) {
         // A failing ASSERT leaves only this lambda; the loop would still go on to compare the
         // index.
         ASSERT_TRUE(store::save_encrypted_file("imdb_index.json", Json::array({"tt1"})));
         EXPECT_EQ(load_imdb_index(), Json::object());
         add_imdb_to_index("tt1", "/lib/B", "dub");
       },
       Json{{"tt1", {entry("/lib/B", "dub")}}}},
      {"deleting .key orphans the index and update notice",
       [](const auto& app) {
         add_imdb_to_index("tt1", "/lib/A", "sub");
         ASSERT_TRUE(store::save_encrypted_file("update_info.json", Json{{"available", true}}));
         // Both files were written under this key, so removing it makes the two unreadable
         // together. The next add works under a new key and starts from an empty index.
         fs::remove(app / ".key");
         EXPECT_EQ(load_imdb_index(), Json::object());
         EXPECT_FALSE(store::load_encrypted_file("update_info.json"));
         add_imdb_to_index("tt2", "/lib/B", "dub");
       },
       Json{{"tt2", {entry("/lib/B", "dub")}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so neither key nor index carries over.
    test_support::ScopedAppData app;
    c.steps(app);
    EXPECT_EQ(load_imdb_index(), c.expected);
  }
}

TEST(ImdbIndexTest, BareTextEntriesTakeTheFolderModeAndAreRewrittenAsObjects) {
  test_support::ScopedAppData app;
  test_support::TempDir library;
  const fs::path folder = library / "Heat - مخمصه";
  fs::create_directory(folder);
  // The newline at the end must not become part of the mode read from this file.
  write_text(folder / ".mode", "dub\n");
  const std::string folder_text = common::path_utf8(folder);
  // The list mixes a bare path, an object with an unknown mode and a number that is no entry at
  // all.
  ASSERT_TRUE(save_imdb_index(
      Json{{"tt0113277", {folder_text, entry("/gone", nullptr), 42}}, {"tt9", {"/elsewhere"}}}));

  const auto items = get_imdb_items(load_imdb_index(), "tt0113277");
  // The number 42 is skipped, so two of three remain, in their stored order. The bare path takes
  // "dub" from the folder's .mode file.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].path, folder_text);
  EXPECT_EQ(items[0].mode, "dub");
  EXPECT_EQ(items[1].path, "/gone");
  EXPECT_FALSE(items[1].mode);

  // Adding rewrites the whole list of this id: the bare path becomes an object with its mode
  // filled in and 42 disappears. The list of tt9 is not touched and keeps its bare text.
  add_imdb_to_index("tt0113277", "/lib/new", "sub");
  EXPECT_EQ(
      load_imdb_index(),
      (Json{{"tt0113277", {entry(folder_text, "dub"), entry("/gone", nullptr), entry("/lib/new", "sub")}},
            {"tt9", {"/elsewhere"}}}));
}

// Odd shapes yield an empty list instead of an error: an unknown id, a value that is not a list, a
// document that is not an object. An object without a path still counts as an item, so callers
// must check path before using it.
TEST(ImdbIndexTest, ItemsOfMissingIdsAndOddDocuments) {
  const Json index = {{"tt1", {Json{{"mode", "sub"}}}}, {"tt2", "not a list"}};
  EXPECT_TRUE(get_imdb_items(index, "tt3").empty());
  EXPECT_TRUE(get_imdb_items(index, "tt2").empty());
  EXPECT_TRUE(get_imdb_items(Json::array(), "tt1").empty());
  const auto items = get_imdb_items(index, "tt1");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FALSE(items[0].path);
  EXPECT_EQ(items[0].mode, "sub");
}

TEST(ImdbIndexTest, PlaintextLayoutIsSpacedAndEscaped) {
  test_support::ScopedAppData app;
  add_imdb_to_index("tt1", "/کتابخانه/فیلم", "dub");
  // Adding the path again without a mode must leave the text as it was.
  add_imdb_to_index("tt1", "/کتابخانه/فیلم");
  EXPECT_EQ(
      store::fernet_decrypt(read_text(app / ".key"), read_text(app / "imdb_index.json")),
      R"({"tt1": [{"path": "/\u06a9\u062a\u0627\u0628\u062e\u0627\u0646\u0647/\u0641\u06cc\u0644\u0645", "mode": "dub"}]})");
}

TEST(ImdbIndexTest, AnIndexThatCannotBeSavedIsNotReplaced) {
  test_support::ScopedAppData app;
  add_imdb_to_index("tt1", "/lib/A", "sub");
  const std::string stored = read_text(app / "imdb_index.json");

  // A key file that exists but holds no valid key is different from a missing one: no new key is
  // made in its place.
  write_text(app / ".key", "broken");
  add_imdb_to_index("tt2", "/lib/B", "dub");  // silent
  EXPECT_EQ(read_text(app / "imdb_index.json"), stored);
  std::string error;
  EXPECT_FALSE(save_imdb_index(Json{{"tt3", Json::array()}}, &error));
  EXPECT_FALSE(error.empty());
  // The old bytes must survive, as they can still be read once the right key is back. For the same
  // reason the broken key is not replaced.
  EXPECT_EQ(read_text(app / "imdb_index.json"), stored);
  EXPECT_EQ(read_text(app / ".key"), "broken");
}

// The file inside would be lost if the add deleted or replaced the folder, so it shows that
// nothing was changed.
TEST(ImdbIndexTest, AnUnreadableIndexIsLeftAlone) {
  test_support::ScopedAppData app;
  fs::create_directory(app / "imdb_index.json");
  write_text(app / "imdb_index.json" / "inside", "x");
  add_imdb_to_index("tt1", "/lib/A", "sub");
  EXPECT_TRUE(fs::is_directory(app / "imdb_index.json"));
  EXPECT_EQ(read_text(app / "imdb_index.json" / "inside"), "x");
}

// Every way an existing index can become unusable; each is kept aside before
// the next save, the user is told once, and a new index starts.
struct UnusableCase {
  const char* name;
  std::function<void(const test_support::ScopedAppData&)> spoil;  // runs on a stored index
  // Both ways have to set the old index aside, since an add may be the first call to meet it.
  bool via_add;  // the event comes from add_imdb_to_index rather than a load
};

TEST(ImdbIndexTest, AnUnusableIndexIsKeptAsideAndTheUserToldOnce) {
  const UnusableCase cases[] = {
      {"damaged bytes",
       [](const auto& app) { write_text(app / "imdb_index.json", "\x13\x37 not a token \xff"); }, false},
      {"made under another valid key",
       [](const auto& app) {
         // This is a well-formed token, but its signature does not match the key in this folder,
         // so only the attempt to decrypt it can reveal the problem.
         write_text(app / "imdb_index.json",
                    *store::fernet_encrypt(store::generate_fernet_key(), R"({"tt9": []})"));
       },
       true},
      {"the key was deleted, so a new one is made", [](const auto& app) { fs::remove(app / ".key"); }, false},
      {"the key was deleted, found by the next add", [](const auto& app) { fs::remove(app / ".key"); }, true},
      {"a stored document that is not an object",
       [](const auto&) { ASSERT_TRUE(store::save_encrypted_file("imdb_index.json", Json::array({"tt1"}))); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScopedAppData app;
    take_index_notice();  // one left by an earlier test of this process
    // Also creates the key, which the rows that delete or bypass it depend on.
    ASSERT_TRUE(add_imdb_to_index("tt1", "/lib/A", "sub"));
    c.spoil(app);
    // Read after spoiling, because the kept copy must equal these bytes and not the index as first
    // stored.
    const std::string spoiled = read_text(app / "imdb_index.json");
    EXPECT_FALSE(take_index_notice());

    if (c.via_add) {
      std::string error;
      // Setting the old index aside does not make the add fail; it goes on and stores its entry in
      // a new index.
      EXPECT_TRUE(add_imdb_to_index("tt2", "/lib/B", "dub", &error)) << error;
    } else {
      EXPECT_EQ(load_imdb_index(), Json::object());
    }
    EXPECT_EQ(read_text(app / "imdb_index.json.corrupt"), spoiled);
    const auto notice = take_index_notice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("imdb_index.json.corrupt"), std::string::npos) << *notice;
    EXPECT_NE(notice->find("فهرست IMDb"), std::string::npos) << *notice;
    EXPECT_FALSE(take_index_notice());  // once

    ASSERT_TRUE(add_imdb_to_index("tt3", "/lib/C", "sub"));
    EXPECT_FALSE(take_index_notice());  // the new index is fine
    Json expected = Json::object();
    // The entry tt1 from before the damage is gone in all rows. A load stores no entry, so tt2 is
    // expected only where an add ran.
    if (c.via_add) expected["tt2"] = {entry("/lib/B", "dub")};
    expected["tt3"] = {entry("/lib/C", "sub")};
    EXPECT_EQ(load_imdb_index(), expected);
    const auto records = test_support::log_records(app);
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const std::string& r) {
      // Searching backwards from position 0 tests whether the record begins with the text.
      return r.rfind("WARNING - ", 0) == 0 && r.find("imdb_index.json.corrupt") != std::string::npos;
    }));
  }
}

// Here the save comes without a load before it, so saving must itself notice the unusable file.
// The second pass damages the index saved by the first, and the first kept copy must not be
// overwritten, hence the suffix ".1".
TEST(ImdbIndexTest, ASecondUnusableIndexGetsTheNextName) {
  test_support::ScopedAppData app;
  for (const char* kept : {"imdb_index.json.corrupt", "imdb_index.json.corrupt.1"}) {
    SCOPED_TRACE(kept);
    write_text(app / "imdb_index.json", std::string("damaged as ") + kept);
    EXPECT_TRUE(save_imdb_index(Json{{"tt1", Json::array()}}));
    EXPECT_EQ(read_text(app / kept), std::string("damaged as ") + kept);
    const auto notice = take_index_notice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find(kept), std::string::npos) << *notice;
  }
  EXPECT_EQ(load_imdb_index(), (Json{{"tt1", Json::array()}}));
}

// Folders and unusable keys where a store file should be: every change is
// refused with a reason, nothing is moved or replaced, nothing throws.
TEST(ImdbIndexTest, FoldersInPlaceOfStoreFilesAreErrors) {
  struct Case {
    const char* folder;
    const char* reason;
  };
  const Case cases[] = {{"imdb_index.json", "imdb_index.json is a folder"}, {".key", ".key is a folder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    test_support::ScopedAppData app;
    ASSERT_TRUE(add_imdb_to_index("tt1", "/lib/A", "sub"));
    const std::string stored = read_text(app / "imdb_index.json");
    // The add above made a regular file under either name; it has to go before a folder can take
    // its place.
    fs::remove_all(app / c.folder);
    fs::create_directory(app / c.folder);
    write_text(app / c.folder / "inside", "x");
    if (std::string(c.folder) == ".key") write_text(app / "imdb_index.json", stored);

    std::string error;
    EXPECT_FALSE(add_imdb_to_index("tt2", "/lib/B", "dub", &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(save_imdb_index(Json{{"tt3", Json::array()}}, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Loading has no way to report the reason and just gives an empty index. Since nothing was set
    // aside, there is no notice either.
    EXPECT_EQ(load_imdb_index(), Json::object());
    EXPECT_FALSE(take_index_notice());
    EXPECT_EQ(read_text(app / c.folder / "inside"), "x");
    // Checked only for the key row; in the other one the index path is itself the folder.
    if (std::string(c.folder) == ".key") {
      EXPECT_EQ(read_text(app / "imdb_index.json"), stored);
    }
    EXPECT_FALSE(fs::exists(app / "imdb_index.json.corrupt"));
  }
}

// Empty, blank and null modes all come back as no value, so callers have one case to handle
// instead of three. The entries themselves are kept.
TEST(ImdbIndexTest, AnEmptyModeIsUnknown) {
  const Json index = {
      {"tt1", {entry("/a", ""), entry("/b", "  "), entry("/c", "dub"), entry("/d", nullptr)}}};
  const auto items = get_imdb_items(index, "tt1");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_FALSE(items[0].mode);
  EXPECT_FALSE(items[1].mode);
  EXPECT_EQ(items[2].mode, "dub");
  EXPECT_FALSE(items[3].mode);
}

TEST(ImdbIndexTest, UpdateAndTheLockNestForACallersOwnChange) {
  test_support::ScopedAppData app;
  ASSERT_TRUE(add_imdb_to_index("tt1", "/lib/A", "sub"));
  {
    std::string error;
    // Held until the end of this block. Saving replaces the whole index, so without one lock
    // around load and save a change made in between by another holder would be lost.
    const auto lock = lock_imdb_index(&error);
    ASSERT_TRUE(lock) << error;
    Json index = load_imdb_index();  // the calls inside take the same lock again
    index["tt2"] = Json::array({entry("/lib/B", "dub")});
    ASSERT_TRUE(save_imdb_index(index));
    // Sees the index just saved and adds to it. Without a mode the new entry is stored with null.
    ASSERT_TRUE(add_imdb_to_index("tt3", "/lib/C"));
  }
  // The lock file stays after the lock is released, so its presence does not mean that the index
  // is locked.
  EXPECT_TRUE(fs::exists(app / ".imdb_index.lock"));
  std::string error;
  // Loads, lets the function change the document and saves it, so the caller needs no lock of its
  // own for a single change.
  EXPECT_TRUE(update_imdb_index([](Json& index) { index.erase("tt1"); }, &error)) << error;
  EXPECT_EQ(load_imdb_index(),
            (Json{{"tt2", {entry("/lib/B", "dub")}}, {"tt3", {entry("/lib/C", nullptr)}}}));

  fs::remove_all(app / "imdb_index.json");
  fs::create_directory(app / "imdb_index.json");
  // When the index cannot be read, the function must not run at all: it would otherwise work on an
  // empty document that does not reflect what is stored.
  bool called = false;
  EXPECT_FALSE(update_imdb_index([&](Json&) { called = true; }, &error));
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace vidorel::folders
