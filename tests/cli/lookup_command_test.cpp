#include "cli/lookup_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "command_runner.h"
#include "common/json_io.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

CommandRun run(const std::vector<std::string>& args) { return run_command<LookupCommand>(args); }

TEST(LookupCommand, PrintsTheRecordAsJsonOrAsLines) {
  test_support::ScopedAppData app;
  test_support::StandinFixture standin;
  const auto json = run({"tt1000001", "--json"});
  ASSERT_EQ(json.code, 0) << json.err;
  const auto record = common::parse_json(json.out);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->at("title_fa"), "فیلم آزمایشی");
  EXPECT_EQ(record->at("collection_id"), 900);
  EXPECT_TRUE(record->at("credits_data").contains("cast"));

  // A link works as well as an id; the second run is answered from the memo.
  const auto lines = run({"https://www.imdb.com/title/tt1000001/"});
  ASSERT_EQ(lines.code, 0) << lines.err;
  EXPECT_NE(lines.out.find("title_en: Test Film\n"), std::string::npos) << lines.out;
  EXPECT_NE(lines.out.find("genres: اکشن, علمی‌تخیلی, Kids\n"), std::string::npos)
      << lines.out;
  EXPECT_EQ(lines.out.find("credits_data"), std::string::npos);
  // The total is cumulative and the first run spent all three requests, so fetching the title
  // again would raise it above 3.
  EXPECT_EQ(standin.server().requests_total(), 3u);

  // Digits typed in Persian or full width name the same title, from the memo.
  for (const char* typed : {"tt۱۰۰۰۰۰۱", "https://www.imdb.com/title/tt１０００００１/"}) {
    const auto again = run({typed, "--json"});
    ASSERT_EQ(again.code, 0) << typed << ": " << again.err;
    EXPECT_EQ(common::parse_json(again.out)->at("title_fa"), "فیلم آزمایشی") << typed;
  }
  EXPECT_EQ(standin.server().requests_total(), 3u);
}

TEST(LookupCommand, FailuresAndBadArguments) {
  test_support::ScopedAppData app;
  test_support::StandinFixture standin;
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  // Code 1 is a well-formed id whose lookup fails. The rows with code 2 are rejected as arguments:
  // none, no id, two ids, an unknown option.
  const Case cases[] = {{{"tt1000006"}, 1},
                        {{}, 2},
                        {{"nonsense"}, 2},
                        {{"tt1000001", "tt1000002"}, 2},
                        {{"tt1000001", "--xml"}, 2}};
  for (const auto& c : cases) {
    const auto result = run(c.args);
    // The row without arguments has no args[0] to name it.
    EXPECT_EQ(result.code, c.code) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_FALSE(result.err.empty());
    EXPECT_TRUE(result.out.empty());
  }
}

}  // namespace
}  // namespace vidorel::cli
