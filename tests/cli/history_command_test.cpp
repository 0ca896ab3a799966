/*
 * Runs the history command in-process against a temporary app data folder and compares its output
 * and exit codes with the stored history. Each test starts from two entries saved by the fixture,
 * the second without a second title or a year.
 */
#include "cli/history_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "command_runner.h"
#include "folders/history_store.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

CommandRun run(const std::vector<std::string>& args) { return run_command<HistoryCommand>(args); }

class HistoryCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entry saved last is listed first, so tt0000002 becomes number 1 and tt0000001 number 2.
    folders::save_to_history("الف", "Alpha", "tt0000001", "2001");
    folders::save_to_history("ب", "", "tt0000002", std::nullopt);
  }
  test_support::ScopedAppData app_data_;
};

TEST_F(HistoryCommandTest, ListRequeueRemoveClear) {
  CommandRun listed = run({"list"});
  EXPECT_EQ(listed.code, 0);
  // The dates are set while saving, so the expected text takes them from the store.
  const Json history = folders::load_history();
  EXPECT_EQ(listed.out, "1. ب - " + history[0]["date"].get<std::string>() + "\n2. الف (Alpha) [2001] - " +
                            history[1]["date"].get<std::string>() + "\n");

  // An entry can be named by its id or by its number in the list, counted from 1.
  EXPECT_EQ(run({"requeue", "tt0000001"}).out, "https://www.imdb.com/title/tt0000001/\n");
  EXPECT_EQ(run({"requeue", "1"}).out, "https://www.imdb.com/title/tt0000002/\n");

  EXPECT_EQ(run({"remove", "tt0000002"}).code, 0);
  EXPECT_EQ(folders::load_history().size(), 1u);
  // The entry is already gone, so removing it again is a failure and not a silent success.
  EXPECT_EQ(run({"remove", "tt0000002"}).code, 1);

  EXPECT_EQ(run({"clear"}).code, 0);
  EXPECT_EQ(test_support::read_text(folders::HISTORY_FILE()), "[]");
  EXPECT_EQ(run({"list"}).out, "هیچ فیلمی در تاریخچه ثبت نشده است.\n");
}

TEST_F(HistoryCommandTest, BadArgumentsAndUnknownEntries) {
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{}, 2},
      {{"show"}, 2},
      {{"remove"}, 2},
      {{"list", "extra"}, 2},
      {{"requeue", "tt9999999"}, 1},
      {{"requeue", "0"}, 1},
      {{"remove", "3"}, 1},
  };
  for (const auto& c : cases) {
    const CommandRun result = run(c.args);
    EXPECT_EQ(result.code, c.code) << ::testing::PrintToString(c.args);
    EXPECT_FALSE(result.err.empty());
  }
  // None of the rejected calls may have removed an entry.
  EXPECT_EQ(folders::load_history().size(), 2u);
}

}  // namespace
}  // namespace vidorel::cli
