#include "index_command.h"

#include <gtest/gtest.h>

#include "command_runner.h"

#include <filesystem>
#include <sstream>

#include "encrypted_store.h"
#include "imdb_index.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

namespace fs = std::filesystem;

CommandRun run(const std::vector<std::string>& args) { return run_command<IndexCommand>(args); }

TEST(IndexCommandTest, ListAndFind) {
  testing::ScopedAppData app;
  ASSERT_TRUE(folders::save_imdb_index(
      Json{{"tt0111161", {Json{{"path", "/lib/رستگاری"}, {"mode", "dub"}}, "/lib/bare"}},
           {"tt0068646", {Json{{"path", "/lib/Godfather"}, {"mode", nullptr}}}}}));

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {{"list"}, 0,
       "tt0111161\tdub\t/lib/رستگاری\ntt0111161\t-\t/lib/bare\ntt0068646\t-\t/lib/Godfather\n"},
      {{"find", "tt0068646"}, 0, "tt0068646\t-\t/lib/Godfather\n"},
      {{"find", "https://www.imdb.com/title/tt0111161/?ref_=tt_ov"}, 0,
       "tt0111161\tdub\t/lib/رستگاری\ntt0111161\t-\t/lib/bare\n"},
      {{"find", "tt9999999"}, 1, ""},
      {{"find", "no id here"}, 2, ""},
      {{}, 2, ""},
      {{"list", "extra"}, 2, ""},
      {{"find"}, 2, ""},
      {{"remove", "tt0111161"}, 2, ""},
  };
  for (const auto& c : cases) {
    const auto result = run(c.args);
    EXPECT_EQ(result.code, c.code) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
  const auto json = run({"list", "--json"});
  EXPECT_EQ(json.code, 0);
  EXPECT_NE(json.out.find("\"path\": \"/lib/رستگاری\""), std::string::npos) << json.out;
}

TEST(IndexCommandTest, FindReportsAnUnlistedFolderOnDisk) {
  testing::ScopedAppData app;
  testing::TempDir save;
  fs::create_directory(save / "Heat");
  testing::write_text(save / "Heat" / ".imdb_id", "tt0113277");
  testing::write_text(save / "Heat" / ".mode", "sub");
  const auto result = run({"find", "tt0113277", "--in", save.path().string()});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "tt0113277\tsub\t" + (save / "Heat").string() + "\t(on disk, not in the index)\n");
  EXPECT_EQ(folders::load_imdb_index(), Json::object());  // only looks
}

TEST(IndexCommandTest, StoreProblemsAreNamed) {
  testing::ScopedAppData app;
  EXPECT_EQ(run({"list"}).code, 1);  // no index yet
  EXPECT_FALSE(fs::exists(app / ".key"));

  folders::add_imdb_to_index("tt1", "/lib/A", "sub");
  testing::write_text(app / ".key", "broken");
  auto result = run({"list"});
  EXPECT_EQ(result.code, 3);
  EXPECT_NE(result.err.find(".key"), std::string::npos);
  EXPECT_EQ(testing::read_text(app / ".key"), "broken");

  fs::remove(app / ".key");
  result = run({"find", "tt1"});
  EXPECT_EQ(result.code, 3);
  EXPECT_NE(result.err.find("another key"), std::string::npos);
}

}  // namespace
}  // namespace vidorel::cli
