/*
 * Checks what really ends up in the log file: the layout of a record, the masking of secrets, the
 * removal of direction marks, appending and writing from several threads. The log is shared by the
 * whole process, so each test opens it on a file in its own folder, writes, closes it and only
 * then reads the text back.
 */
#include "common/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "common/install_config.h"
#include "common/text.h"
#include "temp_dir.h"

namespace vidorel::common {
namespace {

using test_support::read_text;
using test_support::TempDir;

TEST(Log, RecordLayoutAndLevels) {
  TempDir dir;
  const auto file = dir / "orvanta.log";
  ASSERT_TRUE(open_log_file(file));
  log_debug("dropped");
  log_info("🎬 شروع");
  log_warning("careful");
  log_error("line one\nline two");
  close_log_file();
  const std::string text = read_text(file);
  // A date and time with milliseconds after a comma, then the level and the message. DEBUG is
  // missing from the levels because such a record must not be written.
  const std::regex record(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - (INFO|WARNING|ERROR) - .*)");
  std::vector<std::string> lines;
  // Takes only lines that end in a newline, so a last record without one would be missing from the
  // count.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // Three records make four lines: the newline inside the error is kept, and "line two" stands
  // without a time or level of its own.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(std::regex_match(lines[0], record));
  EXPECT_TRUE(lines[0].ends_with(" - INFO - 🎬 شروع"));
  EXPECT_TRUE(lines[1].ends_with(" - WARNING - careful"));
  EXPECT_TRUE(lines[2].ends_with(" - ERROR - line one"));
  EXPECT_EQ(lines[3], "line two");
  EXPECT_EQ(text.find("dropped"), std::string::npos);
}

TEST(Log, PathsShownBetweenIsolatesAreWrittenPlain) {
  TempDir dir;
  const auto file = dir / "orvanta.log";
  const std::string key = "isolated-secret-4711";
  // The secret has to be registered before the record that contains it is logged.
  register_log_secret(key);
  ASSERT_TRUE(open_log_file(file));
  log_error("ساخت پوشه " + ltr_isolated("/media/فیلم‌ها/The Lantern (2021)") + " ناموفق بود");
  // The second mark is opened and never closed, so removal can't depend on finding pairs.
  log_warning("link " + ltr_isolated("https://dl.example/a?key=" + key) + " " + std::string(LRI) + "open");
  close_log_file();
  const std::string text = read_text(file);
  EXPECT_NE(
      text.find(
          " - ERROR - ساخت پوشه /media/فیلم‌ها/The Lantern (2021) ناموفق بود\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("https://dl.example/a?key=**** open\n"), std::string::npos) << text;
  for (const char* mark : {"\u2066", "\u2067", "\u2068", "\u2069"})
    EXPECT_EQ(text.find(mark), std::string::npos) << text;
}

TEST(Log, AppendsAcrossRuns) {
  TempDir dir;
  const auto file = dir / "orvanta.log";
  // The second opening must keep what the first run wrote; a file truncated on opening would lose
  // "first run".
  for (const char* run : {"first run", "second run"}) {
    ASSERT_TRUE(open_log_file(file));
    log_info(run);
    close_log_file();
  }
  const std::string text = read_text(file);
  EXPECT_NE(text.find("first run"), std::string::npos);
  EXPECT_NE(text.find("second run"), std::string::npos);
}

TEST(Log, TheTmdbKeyNeverReachesTheFile) {
  TempDir dir;
  const std::string key = "0123456789abcdef0123456789abcdef";
  test_support::write_text(dir / "vidorel.json", "{\"tmdb_api_key\": \"" + key + "\"}");
  // The test registers no secret itself, so the masking below rests on loading the configuration.
  auto loaded = load_install_config(dir / "vidorel.json");
  ASSERT_TRUE(loaded.config) << loaded.error;
  const auto file = dir / "orvanta.log";
  ASSERT_TRUE(open_log_file(file));
  log_error("GET https://api.example/3/find/tt1?api_key=" + key + "&language=fa failed");
  close_log_file();
  const std::string text = read_text(file);
  EXPECT_EQ(text.find(key), std::string::npos);
  // Only the key is replaced; the parameters around it stay readable.
  EXPECT_NE(text.find("api_key=****&language=fa"), std::string::npos);
}

TEST(Log, WholeRecordsFromManyThreads) {
  TempDir dir;
  const auto file = dir / "orvanta.log";
  ASSERT_TRUE(open_log_file(file));
  std::vector<std::thread> threads;
  // Eight threads with 200 records each give the 1600 lines counted below. The thread number is
  // captured by value because the loop goes on changing t while the threads run.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) log_info("thread " + std::to_string(t) + " record " + std::to_string(i));
    });
  // All threads must be done before the log is closed, or their last records could miss the file.
  for (auto& thread : threads) thread.join();
  close_log_file();
  const std::string text = read_text(file);
  const std::regex record(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - INFO - thread \d record \d+)");
  size_t count = 0;
  // Each line must match the pattern in full, so two records mixed together or joined on one line
  // fail here, and a lost one shows in the count.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++count)
    ASSERT_TRUE(std::regex_match(text.substr(start, end - start), record));
  EXPECT_EQ(count, 1600u);
}

}  // namespace
}  // namespace vidorel::common
