/*
 * Exercises the list of recorded films as it lives on disk: saving, loading, removing and
 * clearing, the reaction to damaged files, and the texts shown for an entry. Saving puts an entry
 * at the front of a JSON array, and loading returns that array or an empty one when the file
 * cannot be used. A damaged file is moved aside under a new name, which leaves one notice that
 * take_history_reset_notice hands over and clears. That notice belongs to the process, not to the
 * folder, so it can outlive the test that caused it.
 */
#include "folders/history_store.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/text.h"
#include "i18n/translations.h"
#include "temp_dir.h"

namespace vidorel::folders {
namespace {

using test_support::read_text;
using test_support::ScopedAppData;
using test_support::write_text;

// GoogleTest builds a new fixture object for each test, so each one starts with its own app data
// folder and no history file.
class HistoryStoreTest : public ::testing::Test {
 protected:
  ScopedAppData app_data_;
};

// Compares the file byte for byte, so a change of indentation, key order, escaping or final
// newline is noticed. A missing year is stored as null, not as an empty string.
TEST_F(HistoryStoreTest, FileLayoutIsIndentedUnescapedWithoutFinalNewline) {
  save_to_history("تلقین", "Inception", "tt1375666", std::string("2010"));
  save_to_history("بی‌سال", "", "tt0000001", std::nullopt);
  const Json history = load_history();
  ASSERT_EQ(history.size(), 2u);
  // The entry saved last comes first. The dates are taken from the loaded list because they depend
  // on the clock; everything else is fixed text.
  const std::string expected =
      "[\n"
      "  {\n"
      "    \"title_fa\": \"بی‌سال\",\n"
      "    \"title_en\": \"\",\n"
      "    \"imdb_code\": \"tt0000001\",\n"
      "    \"year\": null,\n"
      "    \"date\": \"" +
      history[0]["date"].get<std::string>() +
      "\"\n"
      "  },\n"
      "  {\n"
      "    \"title_fa\": \"تلقین\",\n"
      "    \"title_en\": \"Inception\",\n"
      "    \"imdb_code\": \"tt1375666\",\n"
      "    \"year\": \"2010\",\n"
      "    \"date\": \"" +
      history[1]["date"].get<std::string>() +
      "\"\n"
      "  }\n"
      "]";
  EXPECT_EQ(read_text(HISTORY_FILE()), expected);
  EXPECT_EQ(history[0]["date"].get<std::string>().size(), 19u);  // YYYY-MM-DD HH:MM:SS
}

TEST_F(HistoryStoreTest, KeepsTheNewestHundredWithOneEntryPerId) {
  // Runs 101 times, giving tt1000 to tt1100, one more than the limit of 100.
  for (int i = 0; i <= 100; ++i)
    save_to_history("", "Title " + std::to_string(i), "tt" + std::to_string(1000 + i), "");
  Json history = load_history();
  ASSERT_EQ(history.size(), HISTORY_LIMIT);
  EXPECT_EQ(history.front()["imdb_code"], "tt1100");
  EXPECT_EQ(history.back()["imdb_code"], "tt1001");  // tt1000, the first recorded, is gone

  // Replaces the stored file by hand, with an old date that a new save cannot produce and an entry
  // that has only an id.
  write_text(
      HISTORY_FILE(),
      R"([{"title_fa": "", "title_en": "Old", "imdb_code": "tt1050", "year": "", "date": "2000-01-01 00:00:00"}, {"imdb_code": "tt7"}])");
  // Saving a known id replaces its entry and moves it to the front with a new date, so the list
  // still has two. The sparse entry is carried over rather than treated as damage.
  save_to_history("", "Again", "tt1050", "1999");
  history = load_history();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["title_en"], "Again");
  EXPECT_NE(history[0]["date"], "2000-01-01 00:00:00");
  EXPECT_EQ(history[1]["imdb_code"], "tt7");
}

TEST_F(HistoryStoreTest, DamagedFileReadsEmptyAndIsKeptBeforeReplacement) {
  // The contents are an object instead of an array, an array of numbers, JSON cut short, an empty
  // file and bytes that are not UTF-8. An empty file is thus damage, unlike a missing one.
  const char* damaged[] = {"{\"imdb_code\": \"tt1\"}", "[1, 2]", "[{\"a\": 1}", "", "\xff\xfe"};
  // Each damaged file gets its own name; an earlier kept copy is never overwritten.
  const char* kept_names[] = {".corrupt", ".corrupt.1", ".corrupt.2", ".corrupt.3", ".corrupt.4"};
  // Each pass overwrites the good file left by the one before, while the kept copies pile up, so
  // the suffix has to move on every time.
  for (std::size_t i = 0; i < std::size(damaged); ++i) {
    const char* content = damaged[i];
    SCOPED_TRACE(content);
    write_text(HISTORY_FILE(), content);
    EXPECT_TRUE(load_history().empty());
    save_to_history("", "New", "tt42", std::nullopt);
    const Json history = load_history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["imdb_code"], "tt42");
    auto kept = HISTORY_FILE();
    // Appends to the file name itself; the / operator would name a child of the file instead.
    kept += kept_names[i];
    EXPECT_EQ(read_text(kept), content);
  }
  EXPECT_NE(read_text(app_data_ / "orvanta.log").find("ERROR - خطا در بارگذاری تاریخچه: "),
            std::string::npos);
}

// The window and the run show an empty list: the user hears why, once, and
// the old file is kept.
TEST_F(HistoryStoreTest, ADamagedFileIsKeptAsideAtLoadWithOneNotice) {
  // Drops a notice left by an earlier test of this process, which would otherwise be taken for the
  // one expected here.
  take_history_reset_notice();
  const std::string content = "[{\"imdb_code\": \"tt1\"}, oops";
  write_text(HISTORY_FILE(), content);
  EXPECT_TRUE(load_history().empty());
  auto kept = HISTORY_FILE();
  kept += ".corrupt";
  EXPECT_EQ(read_text(kept), content);
  // The damaged file is moved, not copied, so later loads find no file and do not report it again.
  EXPECT_FALSE(std::filesystem::exists(HISTORY_FILE()));

  const auto notice = take_history_reset_notice();
  ASSERT_TRUE(notice.has_value());
  const std::string expected =
      "⚠️ فایل تاریخچه خراب بود و کنار گذاشته شد؛ تاریخچهٔ فیلم\u200cها از نو شروع شد: " +
      kept.string();
  // The message wraps the path in direction isolates for display within Persian text; they are
  // removed to compare the words.
  EXPECT_EQ(common::strip_isolates(*notice), expected);
  EXPECT_EQ(take_history_reset_notice(), std::nullopt);
  EXPECT_TRUE(load_history().empty());
  ASSERT_TRUE(save_to_history("", "New", "tt42", std::nullopt));
  EXPECT_EQ(load_history().size(), 1u);
  EXPECT_EQ(take_history_reset_notice(), std::nullopt);
  EXPECT_EQ(read_text(kept), content);
  const auto records = test_support::log_records(app_data_);
  // Exactly one record, although the history was loaded and saved several times after the reset.
  EXPECT_EQ(std::count(records.begin(), records.end(), "WARNING - " + expected), 1);
}

// A folder under the file's name is not treated as damage to be moved aside. Reading gives an
// empty list, every change reports failure, and the file inside proves that the folder was left
// alone.
TEST_F(HistoryStoreTest, AFolderInPlaceOfTheFileIsAnErrorNotACrash) {
  std::filesystem::create_directory(HISTORY_FILE());
  write_text(HISTORY_FILE() / "inside", "x");
  EXPECT_TRUE(load_history().empty());
  std::string error;
  EXPECT_FALSE(save_to_history("", "New", "tt42", std::nullopt, &error));
  EXPECT_NE(error.find("film_history.json is a folder"), std::string::npos) << error;
  EXPECT_FALSE(clear_history());
  // Zero means that nothing was removed; this call has no separate sign for failure.
  EXPECT_EQ(remove_from_history("tt42"), 0u);
  EXPECT_EQ(read_text(HISTORY_FILE() / "inside"), "x");
}

TEST_F(HistoryStoreTest, ARemovedAppDataFolderIsMadeAgain) {
  std::filesystem::remove_all(app_data_.path());
  std::string error;
  EXPECT_TRUE(save_to_history("", "New", "tt42", std::nullopt, &error)) << error;
  EXPECT_EQ(load_history().size(), 1u);
}

// Having no history yet is normal and must not be logged like a damaged file.
TEST_F(HistoryStoreTest, MissingFileIsEmptyAndSilent) {
  EXPECT_TRUE(load_history().empty());
  EXPECT_EQ(read_text(app_data_ / "orvanta.log"), "");
}

TEST_F(HistoryStoreTest, RemoveDeleteAndClear) {
  save_to_history("الف", "A", "tt1", "2001");
  save_to_history("ب", "B", "tt2", "2002");
  save_to_history("ج", "C", "tt3", "2003");
  // The list is now tt3, tt1, newest first. The count tells the caller whether the id was there,
  // so a second removal gives 0.
  EXPECT_EQ(remove_from_history("tt2"), 1u);
  EXPECT_EQ(remove_from_history("tt2"), 0u);
  Json history = load_history();
  ASSERT_EQ(history.size(), 2u);
  // Index 5 lies outside the two entries and is refused. Index 0 removes tt3, and loading again
  // shows that the change reached the file, not just the list passed in.
  EXPECT_FALSE(delete_history_entry(history, 5));
  EXPECT_TRUE(delete_history_entry(history, 0));
  history = load_history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["imdb_code"], "tt1");
  EXPECT_TRUE(clear_history());
  // Clearing writes an empty array and keeps the file.
  EXPECT_EQ(read_text(HISTORY_FILE()), "[]");
}

// Parts with no value lose their brackets or dash too. A missing title_fa gives the word for
// unknown, but an empty one stays empty: the last row has two blanks, one after "1." and one
// before "[1999]". The year may be text or a number.
TEST(HistoryRowTest, RowsShowOnlyWhatIsThere) {
  struct Case {
    const char* entry;
    const char* row;
  } cases[] = {
      {R"({"title_fa": "عنوان", "title_en": "Title", "imdb_code": "tt1", "year": "2010", "date": "2024-01-31 23:59:59"})",
       "1. عنوان (Title) [2010] - 2024-01-31 23:59:59"},
      {R"({"title_fa": "عنوان", "title_en": "", "imdb_code": "tt1", "year": null, "date": "2024-01-31 23:59:59"})",
       "1. عنوان - 2024-01-31 23:59:59"},
      {R"({"title_en": "Title", "year": "", "date": ""})", "1. نامشخص (Title)"},
      {R"({"title_fa": "", "year": 1999})", "1.  [1999]"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_history_row(1, Json::parse(c.entry)), c.row) << c.entry;
}

TEST(HistoryRequeueTest, LinkAndMessage) {
  EXPECT_EQ(requeue_link(Json::parse(R"({"imdb_code": "tt1375666"})")),
            "https://www.imdb.com/title/tt1375666/");
  // An empty id is treated like a missing one, so no link without an id is built.
  EXPECT_EQ(requeue_link(Json::parse(R"({"imdb_code": ""})")), std::nullopt);
  EXPECT_EQ(requeue_link(Json::parse(R"({"title_fa": "x"})")), std::nullopt);

  const Json with_fa = Json::parse(R"({"title_fa": "تلقین", "title_en": "Inception"})");
  const Json without_fa = Json::parse(R"({"title_en": "Inception"})");
  EXPECT_EQ(added_to_list_message(with_fa), "✅ فیلم به لیست اضافه شد!");
  // The language is shared by the whole process and the messages follow it: the Persian one names
  // no film, the English one uses title_fa and falls back to title_en.
  i18n::set_current_language("en");
  EXPECT_EQ(added_to_list_message(without_fa), "✅ Inception added to list!");
  EXPECT_EQ(added_to_list_message(with_fa), "✅ تلقین added to list!");
  // Later tests expect Persian texts, so the language must be set back. The checks above are all
  // EXPECT, which do not leave the test early and skip this.
  i18n::set_current_language("fa");
}

}  // namespace
}  // namespace vidorel::folders
