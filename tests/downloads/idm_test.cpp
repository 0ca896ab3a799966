/*
 * Tests the hand-off of a link to an external download program by putting a shell script named
 * IDMan.exe on PATH and reading back the arguments it was given. The fixture supplies the script's
 * folder, a target folder and a separate app data folder, while a recorder collects what the user
 * would see. A test installs a script first, then calls download_with_idm, then waits for the
 * script's output, which the started process writes in its own time. On Windows a single skipped
 * test is built instead.
 */
#include "downloads/idm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "common/paths.h"
#include "download_recorder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "common/text.h"
#include "temp_dir.h"

namespace vidorel::downloads {
namespace {

#ifdef _WIN32
// The stand-in program below is a shell script, so the Windows start-up path
// is not exercised here.
TEST(IdmTest, StandInNeedsPosix) { GTEST_SKIP(); }
#else

using test_support::read_text;
using test_support::ScopedAppData;
using test_support::TempDir;
using test_support::write_text;

using Recorder = test_support::DownloadRecorder;

// Puts a stand-in "IDMan.exe" first on the search path for the test's life.
class IdmTest : public ::testing::Test {
 protected:
  // PATH is replaced, not extended, so a real IDMan.exe in some other folder of the machine's path
  // cannot be found. The system folders stay because the scripts call mv.
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // Copied before setenv runs, since changing the variable may invalidate the pointer getenv
    // returned.
    saved_path_ = path ? path : "";
    ::setenv("PATH", (bin_.path().string() + ":/usr/bin:/bin").c_str(), 1);
    // The space and the non-ASCII letters show whether the folder reaches the program as one
    // unbroken argument.
    folder_ = target_.path() / common::utf8_path("پوشه فیلم");
    std::filesystem::create_directory(folder_);
  }
  void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

  // A program that writes its arguments, one per line, to args.txt.
  void install_recording_program() {
    // The script writes args.txt.part and renames it when done, so a test that sees args.txt can
    // read it at once without meeting half a list. Quoting "$@" keeps an argument with spaces on
    // one line.
    const auto args = bin_ / "args.txt";
    write_text(bin_ / "IDMan.exe", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                       args.string() + ".part' && mv '" + args.string() + ".part' '" +
                                       args.string() + "'\n");
    ::chmod((bin_ / "IDMan.exe").c_str(), 0755);
  }

  // A program that writes its arguments to args.<its process id>.txt.
  void install_program_recording_each_start() {
    // The $$ stands outside the single quotes, so the shell puts in its process id: process 412
    // writes args.412.part, then renames it to args.412.txt. Starts that overlap therefore don't
    // overwrite one another.
    write_text(bin_ / "IDMan.exe",
               "#!/bin/sh\nout='" + bin_.path().string() +
                   "/args.'$$\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\" && "
                   "mv \"$out.part\" \"$out.txt\"\n");
    ::chmod((bin_ / "IDMan.exe").c_str(), 0755);
  }

  // The "/f" argument of every start recorded so far, once count are there.
  std::vector<std::string> wait_for_file_names(std::size_t count) {
    std::vector<std::string> names;
    // Gives up after 1000 rounds of 10 ms, about ten seconds, and returns what it has, so a start
    // that never happened shows up as a failed comparison and not as a hang.
    for (int i = 0; i < 1000; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
      // Each round rescans the whole folder, so names from the round before would be counted
      // twice.
      names.clear();
      for (const auto& entry : std::filesystem::directory_iterator(bin_.path())) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("args.", 0) != 0 || file.size() < 4 || file.substr(file.size() - 4) != ".txt")
          continue;
        const std::string args = read_text(entry.path());
        // "/f\n" is three characters long, so the position lands on the first letter of the name,
        // which runs to the next line break.
        const auto at = args.find("/f\n") + 3;
        names.push_back(args.substr(at, args.find('\n', at) - at));
      }
      if (names.size() >= count) break;
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string wait_for_arguments() {
    const auto args = bin_ / "args.txt";
    for (int i = 0; i < 1000 && !std::filesystem::exists(args); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return read_text(args);
  }

  ScopedAppData app_data_;
  TempDir bin_;
  TempDir target_;
  std::filesystem::path folder_;
  std::string saved_path_;
};

TEST_F(IdmTest, StartsTheProgramWithTheExactArguments) {
  install_recording_program();
  ASSERT_EQ(find_idm(), bin_ / "IDMan.exe");
  // The space, & and quotes would be split or altered if the link passed through a shell. The link
  // must arrive as it is, while the file name is decoded from its path: movie%20one.mkv becomes
  // "movie one.mkv", without the query.
  const std::string link = "http://127.0.0.1:9/files/movie%20one.mkv?token=a b&x=\"1\"";
  Recorder seen;
  const auto outcome = download_with_idm(link, folder_, seen.reporter());
  ASSERT_TRUE(outcome.ok) << outcome.error;
  const std::string folder = common::path_utf8(folder_);
  EXPECT_EQ(wait_for_arguments(), "/d\n" + link + "\n/p\n" + folder + "\n/f\nmovie one.mkv\n/n\n/q\n");
  // The program gets the plain texts; the user sees them set apart.
  const std::string shown = common::ltr_isolated(folder);
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"📁 پوشه ذخیره (IDM): " + shown,
                                                  "درخواست به IDM ارسال شد: " + common::ltr_isolated(link)}));
  EXPECT_EQ(seen.infos, std::vector<std::string>{"ارسال شد|لینک به IDM ارسال شد.\n\nپوشه ذخیره:\n" + shown});
  EXPECT_TRUE(seen.errors.empty());
}

TEST_F(IdmTest, LinkWithoutADotGetsTheDatedName) {
  install_recording_program();
  Recorder seen;
  // The dot in "id=1.5" belongs to the query and must not count as a file extension.
  ASSERT_TRUE(download_with_idm("http://127.0.0.1:9/get?id=1.5", folder_, seen.reporter()).ok);
  const std::string args = wait_for_arguments();
  const auto name_at = args.find("/f\n") + 3;
  const std::string name = args.substr(name_at, args.find('\n', name_at) - name_at);
  EXPECT_EQ(name.rfind("download_", 0), 0u) << name;
  // The time itself can't be predicted, so just the length is compared: 24 characters.
  EXPECT_EQ(name.size(), std::string("download_20240131_235959").size());
}

// Hand-offs that nothing names ask for a name each: the files come later,
// but no two are asked to land on one name.
TEST_F(IdmTest, NamelessHandOffsInOneSecondAskForDifferentNames) {
  install_program_recording_each_start();
  constexpr std::size_t HAND_OFFS = 3;
  std::vector<std::string> asked;
  for (std::size_t i = 0; i < HAND_OFFS; ++i) {
    Recorder seen;
    const auto outcome =
        download_with_idm("http://127.0.0.1:9/get?id=" + std::to_string(i), folder_, seen.reporter());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.file.parent_path(), folder_);
    asked.push_back(common::path_utf8(outcome.file.filename()));
  }
  std::sort(asked.begin(), asked.end());
  // std::unique finds neighbouring repeats only, hence the sort before it; getting end() back
  // means there were none.
  EXPECT_EQ(std::unique(asked.begin(), asked.end()), asked.end()) << "a name asked for twice";
  for (const auto& name : asked) EXPECT_EQ(name.rfind("download_", 0), 0u) << name;
  EXPECT_EQ(wait_for_file_names(HAND_OFFS), asked);
}

TEST_F(IdmTest, MissingOrBrokenProgram) {
  Recorder missing;
  EXPECT_EQ(find_idm(), std::nullopt);
  EXPECT_FALSE(download_with_idm("http://127.0.0.1:9/a.mkv", folder_, missing.reporter()).ok);
  EXPECT_EQ(
      missing.errors,
      std::vector<std::string>{"IDM پیدا نشد|لطفاً IDM را نصب کنید یا مسیر IDMan.exe را به PATH اضافه کنید."});
  EXPECT_TRUE(missing.lines.empty());

  // Executable but not a program: the start fails and is reported.
  write_text(bin_ / "IDMan.exe", "not a program");
  ::chmod((bin_ / "IDMan.exe").c_str(), 0755);
  Recorder broken;
  // The file has no #! line or binary header, so it is found on the path but the system refuses to
  // run it.
  const auto outcome = download_with_idm("http://127.0.0.1:9/a.mkv", folder_, broken.reporter());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(broken.errors, std::vector<std::string>{"خطا|ارسال به IDM ناموفق بود:\n" + outcome.error});
  EXPECT_TRUE(broken.infos.empty());
  EXPECT_NE(read_text(app_data_ / "orvanta.log").find("ERROR - خطا در ارسال به IDM: "), std::string::npos);
}

TEST_F(IdmTest, InputErrorsStartNothing) {
  // With a working program installed, the errors below can only come from the input.
  install_recording_program();
  Recorder seen;
  EXPECT_FALSE(download_with_idm("", folder_, seen.reporter()).ok);
  EXPECT_FALSE(download_with_idm("http://127.0.0.1:9/a.mkv", folder_ / "missing", seen.reporter()).ok);
  EXPECT_EQ(seen.errors,
            (std::vector<std::string>{"خطا|لطفاً آدرس دانلود را وارد کنید.", "خطا|مسیر ذخیره معتبر نیست."}));
  EXPECT_TRUE(seen.lines.empty());
  EXPECT_FALSE(std::filesystem::exists(bin_ / "args.txt"));
}

#endif  // _WIN32

}  // namespace
}  // namespace vidorel::downloads
