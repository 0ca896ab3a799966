/*
 * Checks how the index command lists and finds titles, and how it reports a store it cannot read.
 * Most tests fill a temporary app data folder through the folders functions, run the command
 * in-process and compare its tab-separated output and exit code. One test starts the built program
 * instead, since an abort there would take down the whole process. Damage to the store is made by
 * hand after a good index has been written.
 */
#include "cli/index_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "command_runner.h"
#include "common/app_data.h"
#include "folders/imdb_index.h"
#include "store/encrypted_store.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

namespace fs = std::filesystem;

CommandRun run(const std::vector<std::string>& args) { return run_command<IndexCommand>(args); }

TEST(IndexCommandTest, ListAndFind) {
  test_support::ScopedAppData app;
  // The first title mixes an object with a bare path string, and the second has a null mode. Both
  // the bare string and the null are printed with "-" as their mode.
  ASSERT_TRUE(folders::save_imdb_index(
      Json{{"tt0111161", {Json{{"path", "/lib/رستگاری"}, {"mode", "dub"}}, "/lib/bare"}},
           {"tt0068646", {Json{{"path", "/lib/Godfather"}, {"mode", nullptr}}}}}));

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  // A valid id that is not listed ends with 1, while text without an id and wrong arguments end
  // with 2. A full title link works like the bare id.
  const Case cases[] = {
      {{"list"}, 0, "tt0111161\tdub\t/lib/رستگاری\ntt0111161\t-\t/lib/bare\ntt0068646\t-\t/lib/Godfather\n"},
      {{"find", "tt0068646"}, 0, "tt0068646\t-\t/lib/Godfather\n"},
      {{"find", "https://www.imdb.com/title/tt0111161/?ref_=tt_ov"},
       0,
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
  test_support::ScopedAppData app;
  test_support::TempDir save;
  fs::create_directory(save / "Heat");
  test_support::write_text(save / "Heat" / ".imdb_id", "tt0113277");
  test_support::write_text(save / "Heat" / ".mode", "sub");
  // The index is empty here, so the match can come only from the .imdb_id file in the folder, and
  // the mode from its .mode file.
  const auto result = run({"find", "tt0113277", "--in", save.path().string()});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "tt0113277\tsub\t" + (save / "Heat").string() + "\t(on disk, not in the index)\n");
  EXPECT_EQ(folders::load_imdb_index(), Json::object());  // only looks
}

TEST(IndexCommandTest, StoreProblemsAreNamed) {
  test_support::ScopedAppData app;
  EXPECT_EQ(run({"list"}).code, 1);  // no index yet
  // Listing only reads, so it must not create a key as a side effect.
  EXPECT_FALSE(fs::exists(app / ".key"));

  folders::add_imdb_to_index("tt1000001", "/lib/A", "sub");
  // The key is spoiled only after the index was written, so an index file exists and the key is
  // the part that fails.
  test_support::write_text(app / ".key", "broken");
  auto result = run({"list"});
  EXPECT_EQ(result.code, 3);
  EXPECT_NE(result.err.find(".key"), std::string::npos);
  // The unreadable key stays as it was; replacing it would cut off the data written with the right
  // one.
  EXPECT_EQ(test_support::read_text(app / ".key"), "broken");

  // Now the index is there but its key is not. This has to be told apart from having no index yet,
  // which ended with 1.
  fs::remove(app / ".key");
  result = run({"find", "tt1000001"});
  EXPECT_EQ(result.code, 3);
  EXPECT_NE(result.err.find("another key"), std::string::npos);
}

TEST(IndexCommandTest, FoldersInPlaceOfStoreFilesAreNamedNotFatal) {
  struct Case {
    const char* folder;
    const char* reason;
  };
  const Case cases[] = {{".key", ".key is a folder"}, {"imdb_index.json", "imdb_index.json is a folder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    test_support::ScopedAppData app;
    // Writing a real entry first makes the folder the only thing wrong with the store.
    ASSERT_TRUE(folders::add_imdb_to_index("tt1000001", "/lib/A", "sub"));
    fs::remove(app / c.folder);
    fs::create_directory(app / c.folder);
    // All three forms have to report the problem with code 3 and print nothing to standard output,
    // the JSON form included.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"list", "--json"}, {"find", "tt1000001"}}) {
      const auto result = run(args);
      EXPECT_EQ(result.code, 3) << args[0];
      EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
      EXPECT_EQ(result.out, "");
    }
    // The command must not clear the folder away to make room for its own file.
    EXPECT_TRUE(fs::is_directory(app / c.folder));
  }
}

// The installed program, not only the command object: a folder as ".key"
// once made it abort.
TEST(IndexCommandTest, TheProgramExitsCleanlyWithAFolderAsKey) {
  const fs::path cli = fs::path(VIDOREL_BIN_DIR) / "vidorel-cli";
  if (!fs::exists(cli)) GTEST_SKIP() << "vidorel-cli is not built";
  test_support::TempDir root;
  const fs::path app = root / ".orvanta";
  fs::create_directory(app);
  // The child gets the parent folder as APPDATA and uses .orvanta inside it; this process is
  // pointed at that same folder directly.
  common::set_app_data_dir_for_testing(app);
  ASSERT_TRUE(folders::add_imdb_to_index("tt1", "/lib/A", "sub"));
  fs::remove(app / ".key");
  fs::create_directory(app / ".key");

  int err_pipe[2];
  ASSERT_EQ(::pipe(err_pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // In the child, standard error goes into the pipe and standard output is dropped. Should execl
  // fail, 127 ends the child and fails the check for 3 below.
  if (child == 0) {
    ::setenv("APPDATA", root.path().c_str(), 1);
    ::dup2(err_pipe[1], 2);
    ::close(err_pipe[0]);
    ::freopen("/dev/null", "w", stdout);
    ::execl(cli.c_str(), "vidorel-cli", "index", "list", nullptr);
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  std::string err;
  char buffer[512];
  // Reads until the end of the pipe, which comes only once every write end is closed; that is why
  // the parent closed its own first. Reading before waitpid also keeps a child with much to say
  // from blocking on a full pipe.
  for (ssize_t got; (got = ::read(err_pipe[0], buffer, sizeof buffer)) > 0;)
    err.append(buffer, static_cast<size_t>(got));
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // WEXITSTATUS has a meaning only after a normal exit, so an end by signal stops the test here.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_NE(err.find(".key is a folder"), std::string::npos) << err;
}

TEST(IndexCommandTest, AnEmptyModeIsShownAsUnknown) {
  test_support::ScopedAppData app;
  // An empty string is a third way to have no mode, beside null and a bare path, and is printed
  // the same way.
  ASSERT_TRUE(folders::save_imdb_index(Json{{"tt1", {Json{{"path", "/lib/A"}, {"mode", ""}}}}}));
  const auto result = run({"list"});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "tt1\t-\t/lib/A\n");
}

}  // namespace
}  // namespace vidorel::cli
