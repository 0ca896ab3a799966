// A real `vidorel-cli build` on a terminal, into a pipe, and stopped by Ctrl-C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/terminal_text.h"
#include "cli_process.h"
#include "common/app_data.h"
#include "common/text.h"
#include "folders/history_store.h"
#include "folders/imdb_index.h"
#include "folders/markers.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

namespace fs = std::filesystem;
using test_support::cli_environment;
using test_support::exit_code_of;

// Narrow, so that a status line that ignores the terminal's width would run past it.
constexpr int PTY_COLUMNS = 40;
// The build writes this to standard output as it begins a link, so counting it tells how far a run
// has come.
constexpr std::string_view LINK_BEGUN = "در حال پردازش لینک: ";

// Standard output into a file, standard error onto the given descriptor.
pid_t spawn_cli(std::vector<std::string> args, std::vector<std::string> environment, const fs::path& out_file,
                int err_fd) {
  return test_support::spawn(fs::path(VIDOREL_BIN_DIR) / "vidorel-cli", std::move(args),
                             std::move(environment), out_file, err_fd);
}

// Everything that comes out of a descriptor until its other end is closed
// (a pseudo-terminal's master then reads EIO).
std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    // Only an interrupted read is tried again. A result of 0 is the end of a pipe, and any other
    // error, EIO included, ends the loop with what was read so far.
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0)
      out.append(buffer, static_cast<std::size_t>(got));
    else if (got < 0 && errno == EINTR)
      continue;
    else
      return out;
  }
}

// The code stays -1 when the program could not be started, which no check for 0 accepts.
struct Captured {
  int code = -1;
  std::string out, err;
};

class LongRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test's own body from running.
    if (!fs::exists(fs::path(VIDOREL_BIN_DIR) / "vidorel-cli")) GTEST_SKIP() << "vidorel-cli is not built";
    fs::create_directories(appdata_);
    fs::create_directories(library_);
    // Slow enough that every link takes several redraws of the status line.
    standin::Fault slow;
    slow.delay = std::chrono::milliseconds(40);
    // Set on the server before a program starts, so it slows the run from its first request.
    standin_.server().set_fault("*", slow);
    for (const auto& title : standin_.generated_titles())
      links_.push_back("https://www.imdb.com/title/" + title.imdb_id + "/");
  }

  // Extra options go before the links, which come last.
  std::vector<std::string> build_args(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args{"build", "--save-path", library_.string(),
                                  "--yes", "--no-icon",   "--no-trailer"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), links_.begin(), links_.end());
    return args;
  }

  // A whole run with standard error on err_write, read from err_read.
  Captured run(int err_write, int err_read) {
    Captured captured;
    // Takes over both descriptors and closes them on every path. The write end has to be closed
    // here, since read_all would not see the end while this process still held it open.
    const pid_t child =
        spawn_cli(build_args(), cli_environment(appdata_, standin_.base_url()), out_file_, err_write);
    ::close(err_write);
    if (child <= 0) {
      ::close(err_read);
      ADD_FAILURE() << "vidorel-cli did not start";
      return captured;
    }
    // Reading comes before waiting: a child that fills the pipe or terminal buffer would otherwise
    // block on its write while the test waits for its exit.
    captured.err = read_all(err_read);
    ::close(err_read);
    captured.code = exit_code_of(child);
    captured.out = test_support::read_text(out_file_);
    return captured;
  }

  test_support::StandinFixture standin_{{.catalogue = {}, .generated_titles = 12}};
  // Has to stay above the three paths below, as members are initialised in the order they are
  // declared and those are built from it.
  test_support::TempDir work_;
  fs::path appdata_ = work_ / "appdata";
  fs::path library_ = work_ / "library";
  fs::path out_file_ = work_ / "build.out";
  std::vector<std::string> links_;
};

// The status draws between carriage returns, each ending in erase-to-end.
std::vector<std::string> status_draws(const std::string& err) {
  // "\r[1/12] text\x1b[K" yields "[1/12] text", while "\r\x1b[K" yields an empty draw, which
  // stands for an erase.
  std::vector<std::string> draws;
  for (std::size_t at = err.find('\r'); at != std::string::npos; at = err.find('\r', at + 1)) {
    const auto end = err.find("\x1b[K", at);
    // A carriage return with no erase after it belongs to no complete draw, and neither can a
    // later one.
    if (end == std::string::npos) break;
    draws.push_back(err.substr(at + 1, end - at - 1));
  }
  return draws;
}

TEST_F(LongRunsTest, StatusLineOnATerminalCountsTheLinksAndGoes) {
  // The test holds the master side and the program gets the slave as its standard error. O_NOCTTY
  // keeps the terminal from becoming this process's controlling one.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = PTY_COLUMNS;
  // The size is set before the program starts, so it finds 40 columns from its first draw on.
  ASSERT_EQ(::ioctl(slave, TIOCSWINSZ, &size), 0);
  const auto captured = run(slave, master);
  ASSERT_EQ(captured.code, 0) << captured.err;

  const auto draws = status_draws(captured.err);
  ASSERT_FALSE(draws.empty()) << captured.err;
  std::set<std::string> counts;
  bool time_left_shown = false;
  // With 12 links this is "/12]", the end of a counter such as [3/12].
  const std::string total = "/" + std::to_string(links_.size()) + "]";
  for (const auto& draw : draws) {
    if (draw.empty()) continue;  // an erase
    EXPECT_TRUE(common::is_valid_utf8(draw)) << draw;
    // Strictly below 40, so the cursor stays on the same row. Width is measured in columns, since
    // a byte count would be wrong for the Persian text.
    EXPECT_LT(display_columns(draw), PTY_COLUMNS) << draw;
    ASSERT_TRUE(draw.starts_with("[")) << draw;
    EXPECT_NE(draw.find(total), std::string::npos) << draw;
    // Keeps the counter alone, so "[1/12] text" adds "[1/12]" and repeated draws of one link count
    // once.
    counts.insert(draw.substr(0, draw.find(']') + 1));
    time_left_shown = time_left_shown || draw.ends_with(" left");
  }
  EXPECT_TRUE(counts.contains("[1" + total)) << captured.err;
  // Two different counters show that the line moves on with the links and does not stay at the
  // first.
  EXPECT_GE(counts.size(), 2u) << captured.err;
  EXPECT_TRUE(time_left_shown) << captured.err;
  // Gone at the end: an erase is the last thing written.
  EXPECT_TRUE(captured.err.ends_with("\r\x1b[K")) << captured.err;
  // Standard output went to a file, so the control characters of the status line must not appear
  // there.
  EXPECT_EQ(captured.out.find('\r'), std::string::npos);
  EXPECT_EQ(captured.out.find('\x1b'), std::string::npos);
  EXPECT_NE(captured.out.find(" link(s) failed in "), std::string::npos) << captured.out;
}

TEST_F(LongRunsTest, NoStatusLineIntoAPipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // pipe gives the read end first, whereas run takes the write end first.
  const auto captured = run(ends[1], ends[0]);
  ASSERT_EQ(captured.code, 0) << captured.err;
  for (const auto& text : {captured.out, captured.err}) {
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    // The time left is part of the status line too, so it has to be missing along with the control
    // characters.
    EXPECT_EQ(text.find("left"), std::string::npos) << text;
  }
  EXPECT_NE(captured.out.find(LINK_BEGUN), std::string::npos);
}

// Works on output that is still being written: a line cut off in the middle of the text is not
// counted until the rest has arrived.
std::size_t links_begun(const std::string& out) {
  std::size_t count = 0;
  for (auto at = out.find(LINK_BEGUN); at != std::string::npos; at = out.find(LINK_BEGUN, at + 1)) ++count;
  return count;
}

// Ctrl-C in the middle: the link under way is finished and filed, no later
// one is begun, and what is on disk is whole and listed.
TEST_F(LongRunsTest, CtrlCStopsAfterTheLinkUnderWay) {
  // A file and not a pipe, because nothing would read a pipe while the test watches standard
  // output.
  const int err = ::open((work_ / "build.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(err, 0);
  const pid_t child = spawn_cli(build_args(), cli_environment(appdata_, standin_.base_url()), out_file_, err);
  ::close(err);
  ASSERT_GT(child, 0);
  // The second link begun; the exit check only keeps a broken build from
  // holding the test.
  int status = 0;
  // waitpid with WNOHANG gives 0 while the child runs. If the child ends early, this call collects
  // it, the loop stops, and the kill below fails with its message.
  while (links_begun(test_support::read_text(out_file_)) < 2 && ::waitpid(child, &status, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(::kill(child, SIGINT), 0) << "the run ended before it could be stopped";
  // 130 is 128 + 2, SIGINT being signal 2. exit_code_of would give the same for a program killed
  // outright, so the message looked for next shows that the run stopped by itself.
  ASSERT_EQ(exit_code_of(child), 130) << test_support::read_text(work_ / "build.err");
  const auto out = test_support::read_text(out_file_);
  EXPECT_NE(out.find("⏹ اجرا به درخواست کاربر متوقف شد"), std::string::npos)
      << out;
  EXPECT_NE(test_support::read_text(work_ / "build.err").find("Ctrl-C"), std::string::npos);
  // Had all 12 links been begun, the signal would have changed nothing.
  EXPECT_LT(links_begun(out), links_.size()) << out;

  // Points this process at the child's store, so the index and history read next are the ones the
  // stopped run wrote.
  common::set_app_data_dir_for_testing(appdata_ / ".orvanta");
  const Json index = folders::load_imdb_index();
  std::set<std::string> in_history;
  for (const auto& entry : folders::load_history()) in_history.insert(entry.value("imdb_code", ""));
  std::size_t folders = 0;
  for (const auto& entry : fs::directory_iterator(library_)) {
    ++folders;
    const auto& folder = entry.path();
    // The marker still being there would mean the run left a folder half done.
    EXPECT_FALSE(fs::exists(folder / folders::INCOMPLETE_MARKER)) << folder;
    const auto id = common::trim(test_support::read_text(folder / folders::IMDB_ID_MARKER));
    ASSERT_FALSE(id.empty()) << folder;
    // One id may have several items in the index, so the folder has to be among their paths and
    // need not be the first.
    std::set<fs::path> listed;
    for (const auto& item : folders::get_imdb_items(index, id))
      listed.insert(fs::u8path(item.path.value_or("")));
    EXPECT_TRUE(listed.contains(folder)) << id << " is not in the index";
    EXPECT_TRUE(in_history.contains(id)) << id << " is not in the history";
  }
  // Without at least one folder the loop above would have checked nothing.
  EXPECT_GE(folders, 1u);
  EXPECT_EQ(folders, links_begun(out)) << "every link begun is filed, none after";
}

}  // namespace
}  // namespace vidorel::cli
