#include "build_command.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app_data.h"
#include "atomic_file.h"
#include "folder_naming.h"
#include "history_store.h"
#include "imdb_index.h"
#include "last_movie_store.h"
#include "poster_store.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

namespace fs = std::filesystem;

class BuildCommandTest : public ::testing::Test {
 protected:
  BuildCommandTest() : standin_({.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"}) {
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
  }

  int build(std::vector<std::string> args, const std::string& input = "") {
    std::istringstream in(input);
    out_.str("");
    err_.str("");
    CommandIo io{in, out_, err_, false};
    return BuildCommand().execute(args, io);
  }

  int folder_count() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(library_.path())) ++count;
    return count;
  }

  testing::ScopedAppData app_;
  testing::StandinFixture standin_;
  testing::TempDir library_;
  std::ostringstream out_, err_;
};

TEST_F(BuildCommandTest, ExitCodeSaysWhetherEveryTitleWasFiled) {
  const std::string save = library_.path().string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {"no links", {"--save-path", save}, 2},
      {"no save path", {"tt9000001"}, 2},
      {"unknown option", {"--save-path", save, "--frobnicate", "tt9000001"}, 2},
      {"missing save folder", {"--save-path", save + "/missing", "tt9000001"}, 1},
      {"a link without an id", {"--save-path", save, "tt9000001", "not a link"}, 1},
      {"custom poster that is no image", {"--save-path", save, "--custom-poster", save + "/links.txt", "tt9000004"}, 2},
      {"custom poster missing", {"--save-path", save, "--custom-poster", save + "/none.jpg", "tt9000004"}, 2},
      {"all filed", {"--save-path", save, "tt9000004"}, 0},
  };
  testing::write_text(library_ / "links.txt", "not an image");
  for (const auto& c : cases) EXPECT_EQ(build(c.args), c.code) << c.name << "\n" << err_.str();
  // links.txt, the first link of "a link without an id" and the last case.
  EXPECT_EQ(folder_count(), 3);
}

TEST_F(BuildCommandTest, LinksComeFromAFileOrStandardInput) {
  testing::write_text(library_ / "links.txt", "# demo\nhttps://www.imdb.com/title/tt9000001/\r\n\n  \n");
  fs::create_directory(library_ / "out");
  EXPECT_EQ(build({"--save-path", (library_ / "out").string(), "--links", (library_ / "links.txt").string()}), 0)
      << err_.str();
  EXPECT_EQ(build({"--save-path", (library_ / "out").string(), "--dub", "--links", "-"}, "tt9000004\n"), 0) << err_.str();
  int made = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(library_ / "out")) ++made;
  EXPECT_EQ(made, 2);
  // The last filed title is kept for `vidorel-cli post`.
  auto last = sharing::load_last_movie_info();
  ASSERT_TRUE(last);
  EXPECT_EQ((*last)["title_en"], "Paper Harbor");
  EXPECT_EQ((*last)["mode"], "dub");
}

TEST_F(BuildCommandTest, YesAndNoAnswerTheDuplicateQuestion) {
  const std::string save = library_.path().string();
  ASSERT_EQ(build({"--save-path", save, "tt9000004"}), 0);
  EXPECT_EQ(build({"--save-path", save, "--no", "tt9000004"}), 0);
  EXPECT_NE(out_.str().find("فیلم تکراری"), std::string::npos);
  EXPECT_EQ(folder_count(), 1);
  EXPECT_EQ(build({"--save-path", save, "tt9000004"}, "n\n"), 0) << "asked on standard input";
  EXPECT_EQ(folder_count(), 1);
  EXPECT_EQ(build({"--save-path", save, "--yes", "tt9000004"}), 0);
  EXPECT_EQ(folder_count(), 2);
}

// A run killed half-way leaves complete files, a readable index and history.
TEST_F(BuildCommandTest, AKilledRunLeavesOnlyCompleteFiles) {
  const fs::path cli = fs::path(VIDOREL_BIN_DIR) / "vidorel-cli";
  if (!fs::exists(cli)) GTEST_SKIP() << "vidorel-cli is not built";
  standin::Fault slow;
  slow.delay = std::chrono::milliseconds(40);
  standin_.server().set_fault("*", slow);
  const std::string base = standin_.base_url();
  const std::string save = library_.path().string();
  const std::string appdata = app_.path().string();

  for (int kill_after_ms : {700, 1500}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("APPDATA", appdata.c_str(), 1);
      ::setenv("VIDOREL_TMDB_API_BASE", base.c_str(), 1);
      ::setenv("VIDOREL_TMDB_IMAGE_BASE", base.c_str(), 1);
      ::setenv("VIDOREL_TRANSLATE_BASE", base.c_str(), 1);
      ::setenv("VIDOREL_TMDB_API_KEY", testing::TEST_TMDB_API_KEY, 1);
      ::freopen("/dev/null", "w", stdout);
      ::execl(cli.c_str(), "vidorel-cli", "build", "--save-path", save.c_str(), "--collection", "--yes",
              "tt9000001", "tt9000002", "tt9000011", "tt9000003", nullptr);
      ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kill_after_ms));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
  }

  for (const auto& entry : fs::recursive_directory_iterator(library_.path())) {
    const auto name = entry.path().filename().string();
    if (entry.path().extension() == ".jpg" && !name.starts_with(".")) {
      EXPECT_FALSE(QImage(QString::fromStdString(entry.path().string())).isNull()) << entry.path();
    }
  }
  // The program keeps its data in ".orvanta" under APPDATA.
  const fs::path data = app_.path() / ".orvanta";
  ASSERT_TRUE(fs::exists(data / "film_history.json")) << "the first title is filed well before the first kill";
  std::string text;
  ASSERT_TRUE(common::read_file(data / "film_history.json", text));
  EXPECT_TRUE(common::parse_json(text)) << "history must stay valid JSON";
  ASSERT_TRUE(fs::exists(data / "imdb_index.json"));
  common::set_app_data_dir_for_testing(data);
  EXPECT_FALSE(folders::load_imdb_index().empty()) << "the index must stay readable";
  EXPECT_FALSE(fs::exists(data / "imdb_index.json.corrupt"));
}

}  // namespace
}  // namespace vidorel::cli
