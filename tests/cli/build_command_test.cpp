#include "cli/build_command.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <regex>
#include <sstream>
#include <thread>

#include "common/app_data.h"
#include "common/atomic_file.h"
#include "common/paths.h"
#include "folders/folder_naming.h"
#include "folders/history_store.h"
#include "folders/imdb_index.h"
#include "imaging/poster_store.h"
#include "imaging_fixtures.h"
#include "locale_guard.h"
#include "sharing/last_movie_store.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::cli {
namespace {

namespace fs = std::filesystem;

class BuildCommandTest : public ::testing::Test {
 protected:
  // The sleeper is replaced by one that returns at once, so tests that make a poster fail don't
  // sit through the waits between retries.
  BuildCommandTest() : standin_({.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"}) {
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
  }

  // Returns the exit code and leaves the text in out_ and err_. Both are emptied first, so checks
  // after a call see that run alone; a test that needs an earlier run's text must copy it before
  // calling again. Without an input argument, standard input is at its end from the start.
  int build(std::vector<std::string> args, const std::string& input = "") {
    std::istringstream in(input);
    out_.str("");
    err_.str("");
    CommandIo io{in, out_, err_, false};
    return BuildCommand().execute(args, io);
  }

  // Counts each direct entry of the library, plain files included, so a test that puts its own
  // file there must add it to the expected number. Folders inside a title's folder are not
  // counted.
  int folder_count() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(library_.path())) ++count;
    return count;
  }

  test_support::ScopedAppData app_;
  test_support::StandinFixture standin_;
  test_support::TempDir library_;
  std::ostringstream out_, err_;
};

TEST_F(BuildCommandTest, ExitCodeSaysWhetherEveryTitleWasFiled) {
  const std::string save = library_.path().string();
  // The cases share one library and run in the order listed. The two custom poster cases use
  // tt9000004 but are refused, so the last case still files that title as new and not as a
  // duplicate.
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
      {"custom poster that is no image",
       {"--save-path", save, "--custom-poster", save + "/links.txt", "tt9000004"},
       2},
      {"custom poster missing", {"--save-path", save, "--custom-poster", save + "/none.jpg", "tt9000004"}, 2},
      {"all filed", {"--save-path", save, "tt9000004"}, 0},
  };
  // Has to exist before the loop: one case passes it as a custom poster, to be refused for its
  // content and not for being absent.
  test_support::write_text(library_ / "links.txt", "not an image");
  for (const auto& c : cases) EXPECT_EQ(build(c.args), c.code) << c.name << "\n" << err_.str();
  // links.txt, the first link of "a link without an id" and the last case.
  EXPECT_EQ(folder_count(), 3);
}

TEST_F(BuildCommandTest, LinksComeFromAFileOrStandardInput) {
  // Only one of these lines is a link. The comment, the blank line and the line of spaces must be
  // skipped, and the carriage return dropped, or the run would report failed links and not exit
  // with 0.
  test_support::write_text(library_ / "links.txt", "# demo\nhttps://www.imdb.com/title/tt9000001/\r\n\n  \n");
  // The titles go to a subfolder so that links.txt, which lies beside it, is not counted among the
  // folders made.
  fs::create_directory(library_ / "out");
  EXPECT_EQ(build({"--save-path", (library_ / "out").string(), "--links", (library_ / "links.txt").string()}),
            0)
      << err_.str();
  // A links file named "-" means standard input. This run comes second and uses --dub, so its
  // title and mode are the ones expected in the last-movie record below.
  EXPECT_EQ(build({"--save-path", (library_ / "out").string(), "--dub", "--links", "-"}, "tt9000004\n"), 0)
      << err_.str();
  int made = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(library_ / "out")) ++made;
  EXPECT_EQ(made, 2);
  // The last filed title is kept for `vidorel-cli post`.
  auto last = sharing::load_last_movie_info();
  // Stops the test when there is no record, because the next lines dereference it.
  ASSERT_TRUE(last);
  EXPECT_EQ((*last)["title_en"], "Paper Harbor");
  EXPECT_EQ((*last)["mode"], "dub");
}

// --quiet: the run's ordinary lines are gone; warnings, failures and the
// summary, with the time taken, stay.
TEST_F(BuildCommandTest, QuietPrintsOnlyWarningsFailuresAndTheSummary) {
  const std::string save = library_.path().string();
  // Used with regex_match, which must cover the whole text, so any extra line before or after the
  // summary fails the check. The part about incomplete titles is optional, as it is absent from a
  // clean run.
  const std::regex summary(
      R"(\d+ folder\(s\) made; \d+ of \d+ link\(s\) failed(; \d+ title\(s\) incomplete)? in \d+:\d\d\.\n)");
  ASSERT_EQ(build({"--save-path", save, "--quiet", "tt9000004"}), 0) << err_.str();
  EXPECT_TRUE(std::regex_match(out_.str(), summary)) << out_.str();
  EXPECT_EQ(err_.str(), "");

  // The fault holds twenty 404 statuses for one poster path, so that retries meet the same answer
  // and the title is filed without that picture.
  standin::Fault missing;
  missing.statuses.assign(20, 404);
  standin_.server().set_fault("/t/p/w500/orchard_en.jpg", missing);
  // One title that is filed with a gap and one link that fails outright, so both kinds of message
  // have to get through --quiet.
  EXPECT_EQ(build({"--save-path", save, "--quiet", "tt9000003", "not a link"}), 1);
  std::istringstream lines(out_.str());
  std::vector<std::string> shown;
  for (std::string line; std::getline(lines, line);) shown.push_back(line);
  ASSERT_GE(shown.size(), 2u) << out_.str();
  // getline removed the line ending, so it is put back for the pattern, which ends in a newline.
  EXPECT_TRUE(std::regex_match(shown.back() + "\n", summary)) << out_.str();
  // Checks all lines but the last, which is the summary. Writing i + 1 < size() avoids subtracting
  // from an unsigned size.
  for (std::size_t i = 0; i + 1 < shown.size(); ++i)
    EXPECT_TRUE(shown[i].starts_with("⚠️") || shown[i].starts_with("❌")) << shown[i];
  EXPECT_NE(out_.str().find("⚠️"), std::string::npos) << "the missing poster is told";
  EXPECT_NE(err_.str().find("خطا در پردازش فیلم not a link:"), std::string::npos) << err_.str();
}

// The question is answered three ways on one library. After the first folder, --no and a typed "n"
// both leave the count at 1 and still exit with 0, since declining is not a failure; --yes raises
// it to 2.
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

// The core sets paths and links apart for screens; the terminal gets them
// plain, without isolates and without the marks that replace controls.
TEST_F(BuildCommandTest, PathsAndLinksReachTheTerminalPlain) {
  const std::string save = library_.path().string();
  ASSERT_EQ(build({"--save-path", save, "tt9000001"}), 0) << err_.str();
  std::string folder;
  // Just one title has been filed so far, so the loop ends with its folder. The path must be taken
  // before the next run adds a second entry.
  for (const auto& entry : fs::directory_iterator(library_.path())) folder = common::path_utf8(entry.path());
  const std::string direct = standin_.base_url() + "/t/p/w500/star2.jpg";
  // --yes files the same title again, which gives the folder ending in " (2)" expected below,
  // while the bad link supplies the text for the error stream and the exit code 1.
  EXPECT_EQ(build({"--save-path", save, "--yes", "--direct-url", direct, "tt9000001", "not a link"}), 1);
  const std::string out = out_.str(), err = err_.str();
  // Each expected part runs across the border between fixed wording and a path or link, often up
  // to the line break. An invisible mark left at either side would split the text and the search
  // would miss it.
  for (const auto& [text, part] : std::vector<std::pair<std::string, std::string>>{
           {out, "در حال پردازش لینک: tt9000001\n"},
           {out, "\n" + folder + "  —  (زیرنویس)\n"},
           {out, "📁 پوشه ذخیره: " + folder + " (2)\n"},
           {out, "شروع دانلود: " + direct + "\n"},
           {out, "دانلود کامل شد: " + folder + " (2)/star2.jpg\n"},
           {err, "خطا در پردازش فیلم not a link:\nکد IMDb از لینک not a link استخراج نشد.\n"},
       })
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
  // U+2066 to U+2069 are the Unicode isolates, and U+FFFD is the character shown in place of a
  // control.
  for (const auto& text : {out, err}) {
    for (const char* mark : {"\u2066", "\u2067", "\u2068", "\u2069"})
      EXPECT_EQ(text.find(mark), std::string::npos) << text;
    EXPECT_EQ(text.find("\uFFFD"), std::string::npos) << text;
  }
  // Nor does any file written: markers, desktop.ini, the trailer shortcut,
  // the index, the history, the last title and the log.
  std::vector<std::pair<std::string, std::string>> written = {
      {"index", common::dump_json(folders::load_imdb_index(), common::COMPACT_LAYOUT)},
      {"history", common::dump_json(folders::load_history(), common::COMPACT_LAYOUT)},
      {"last title",
       common::dump_json(sharing::load_last_movie_info().value_or(Json()), common::COMPACT_LAYOUT)},
      {"log", test_support::read_text(app_ / "orvanta.log")},
  };
  // Pictures and icons are left out because they are binary, and a byte sequence in them says
  // nothing about text marks.
  for (const auto& entry : fs::recursive_directory_iterator(library_.path()))
    if (entry.is_regular_file() && entry.path().extension() != ".jpg" && entry.path().extension() != ".ico")
      written.emplace_back(common::path_utf8(entry.path()), test_support::read_text(entry.path()));
  // Guards against a loop that passes because it had little to look at: four lists plus at least
  // four text files in each of the two folders make 12.
  EXPECT_GE(written.size(), 12u);  // four lists; markers, desktop.ini and shortcut in two folders
  for (const auto& [name, text] : written) {
    // An empty text would pass the search for marks without proving anything.
    EXPECT_FALSE(text.empty()) << name;
    for (const char* mark : {"\u2066", "\u2067", "\u2068", "\u2069"})
      EXPECT_EQ(text.find(mark), std::string::npos) << name;
  }
}

// A title filed without its poster fails the run; the summary says why.
TEST_F(BuildCommandTest, FailedPostersShowInTheSummaryAndTheExitCode) {
  standin::Fault missing;
  missing.statuses.assign(20, 404);
  standin_.server().set_fault("/t/p/w500/orchard_en.jpg", missing);
  EXPECT_EQ(build({"--save-path", library_.path().string(), "tt9000003"}), EXIT_INCOMPLETE);
  // The expected text stops after "0:" so the seconds may vary, though the run must take less than
  // a minute.
  EXPECT_NE(out_.str().find("1 folder(s) made; 0 of 1 link(s) failed; 1 title(s) incomplete in 0:"),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("⚠️ Quiet Orchard (tt9000003) ناقص ذخیره شد"), std::string::npos)
      << out_.str();

  // With the server whole again the same link completes the folder in place:
  // no question, no second folder, nothing left marked.
  standin_.server().clear_faults();
  // --no would turn down a duplicate, so the finished folder checked below shows that an
  // incomplete title is not treated as one.
  EXPECT_EQ(build({"--save-path", library_.path().string(), "--no", "tt9000003"}), 0) << out_.str();
  EXPECT_EQ(out_.str().find("فیلم تکراری"), std::string::npos) << out_.str();
  ASSERT_EQ(folder_count(), 1);
  // Valid only because the count was just asserted to be 1; the iterator of an empty folder must
  // not be dereferenced. The path is copied, since the iterator is a temporary.
  const auto folder = fs::directory_iterator(library_.path())->path();
  EXPECT_FALSE(fs::exists(folder / ".incomplete"));
  EXPECT_TRUE(fs::exists(folder / "Quiet Orchard_1.jpg"));
}

// The custom poster is checked before anything is made: exit 2, a reason,
// no folder; a whole small image serves.
TEST_F(BuildCommandTest, CustomPosterMustDecodeCompletely) {
  // Kept apart from the library so that the poster files don't change folder_count().
  test_support::TempDir posters;
  const std::string jpeg = test_support::jpeg_bytes(test_support::synthetic_poster(60, 90, 5));
  // FF DA opens the scan data of a JPEG, so header.jpg has the headers and no picture data, and
  // cut.jpg stops half-way. Their headers alone look fine, so only a full decode can refuse them.
  const struct {
    const char* file;
    std::string bytes;
    int code;
  } cases[] = {
      {"header.jpg", jpeg.substr(0, jpeg.find("\xFF\xDA")), 2},
      {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), 2},
      {"drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>", 2},
      {"notes.png", "just text\n", 2},
      {"poster.jpg", jpeg, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    test_support::write_text(posters / c.file, c.bytes);
    // Taken anew for each case, so a check doesn't depend on how many folders earlier cases made.
    const int before = folder_count();
    EXPECT_EQ(build({"--save-path", library_.path().string(), "--yes", "--custom-poster",
                     (posters / c.file).string(), "tt9000004"}),
              c.code)
        << err_.str();
    if (c.code == 2) {
      EXPECT_NE(err_.str().find("cannot be used: "), std::string::npos) << err_.str();
      EXPECT_EQ(folder_count(), before) << "nothing is made";
    } else {
      EXPECT_EQ(folder_count(), before + 1);
    }
  }
}

// A relative save path is resolved once, so the index holds where the folder is.
TEST_F(BuildCommandTest, RelativeSavePathIsStoredAbsolute) {
  fs::create_directories(library_ / "films");
  // The working directory belongs to the whole process. It is put back before the first ASSERT,
  // which could otherwise leave the test early with later tests running inside a deleted folder.
  const fs::path previous = fs::current_path();
  fs::current_path(library_.path());
  const int code = build({"--save-path", "./films/../films/", "tt9000004"});
  fs::current_path(previous);
  ASSERT_EQ(code, 0) << err_.str();
  const auto items = folders::get_imdb_items(folders::load_imdb_index(), "tt9000004");
  ASSERT_EQ(items.size(), 1u);
  ASSERT_TRUE(items[0].path);
  const fs::path stored = common::utf8_path(*items[0].path);
  EXPECT_TRUE(stored.is_absolute()) << *items[0].path;
  // The expected side is canonical because the working directory can come back with symbolic links
  // resolved, for example when the temporary folder is reached through one.
  EXPECT_EQ(stored.parent_path(), fs::weakly_canonical(library_ / "films")) << *items[0].path;
  EXPECT_EQ(items[0].path->find("/./"), std::string::npos);
  EXPECT_EQ(items[0].path->find("/../"), std::string::npos);
}

// Escape sequences, bells and bidi overrides in a link reach the terminal as U+FFFD.
TEST_F(BuildCommandTest, ControlsFromALinkAreNotEchoed) {
  const std::string save = library_.path().string();
  // Some literals are split because a hex escape takes in all hex digits that follow: "\x9b2J"
  // would read the 2 as part of the escape, and "\xae" followed by "evil" would take the e. The
  // lone 9B is also invalid UTF-8, while C2 9B is the same control properly encoded.
  const std::string links[] = {
      "\x1b[31mnot a link\x1b[0m",
      "\x1b]0;title\x07no id\x9b"
      "2J",
      "\xe2\x80\xae"
      "evil\xc2\x9b"
      "1m\x7f\r",
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link);
    EXPECT_EQ(build({"--save-path", save, link}), 1);
    // Both streams are joined, since the link may be echoed in either.
    const std::string printed = out_.str() + err_.str();
    for (const std::string bad : {"\x1b", "\x07", "\x7f", "\r", "\xe2\x80\xae", "\xc2\x9b"})
      EXPECT_EQ(printed.find(bad), std::string::npos) << printed;
    // EF BF BD is U+FFFD in UTF-8. Without this check, a message that dropped the link altogether
    // would pass.
    EXPECT_NE(printed.find("\xEF\xBF\xBD"), std::string::npos) << "the link is still shown: " << printed;
  }
}

// An id typed with Persian digits reaches TMDB, the marker and the index as ASCII.
TEST_F(BuildCommandTest, PersianDigitsInALinkBecomeAsciiEverywhere) {
  ASSERT_EQ(build({"--save-path", library_.path().string(), "https://www.imdb.com/title/tt۹۰۰۰۰۰۴/"}), 0)
      << err_.str();
  ASSERT_EQ(folder_count(), 1);
  const auto folder = *fs::directory_iterator(library_.path());
  EXPECT_EQ(test_support::read_text(folder.path() / ".imdb_id"), "tt9000004");
  EXPECT_EQ(folders::get_imdb_items(folders::load_imdb_index(), "tt9000004").size(), 1u);
  const auto log = standin_.server().request_log();
  // The question mark right after the id makes sure that nothing trails the last digit in the
  // request path.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("/3/find/tt9000004?") != std::string::npos;
  }));
  // Persian digits in UTF-8 start with the byte DB, so neither the raw byte nor its
  // percent-encoded form may turn up in a request.
  for (const auto& line : log) {
    EXPECT_EQ(line.find("\xdb"), std::string::npos) << line;
    EXPECT_EQ(line.find("%DB"), std::string::npos) << line;
  }
}

// The window runs under the user's locale; a run there names the folder with ".".
TEST_F(BuildCommandTest, FolderNameUnderACommaDecimalLocale) {
  test_support::LocaleGuard locale(test_support::COMMA_DECIMAL_LOCALE);
  // Without the comma locale the build would print 7.0 anyway and the test would prove nothing, so
  // it fails here instead of passing.
  ASSERT_TRUE(locale.active()) << test_support::COMMA_DECIMAL_LOCALE
                               << " is missing; scripts/setup generates it";
  ASSERT_EQ(build({"--save-path", library_.path().string(), "tt9000004"}), 0) << err_.str();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(library_.path()))
    names.push_back(common::path_utf8(entry.path().filename()));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(names[0].find("⭐7.0 - "), std::string::npos) << names[0];
}

// A run killed half-way leaves complete files, a readable index and history.
TEST_F(BuildCommandTest, AKilledRunLeavesOnlyCompleteFiles) {
  const fs::path cli = fs::path(VIDOREL_BIN_DIR) / "vidorel-cli";
  if (!fs::exists(cli)) GTEST_SKIP() << "vidorel-cli is not built";
  standin::Fault slow;
  // The delay applies to every path and stretches the run, so that the kills are likely to land in
  // the middle of the work.
  slow.delay = std::chrono::milliseconds(40);
  standin_.server().set_fault("*", slow);
  const std::string base = standin_.base_url();
  const std::string save = library_.path().string();
  const std::string appdata = app_.path().string();

  // The second run starts on whatever the first kill left behind, so it also shows that
  // half-finished data can be built upon. --yes keeps it from stopping at a question about titles
  // already filed.
  for (int kill_after_ms : {700, 1500}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child points the program at the test's app data and server through its environment, then
    // becomes that program. If exec fails, _exit ends the child at once, so it can't carry on as a
    // second copy of the test.
    if (child == 0) {
      ::setenv("APPDATA", appdata.c_str(), 1);
      ::setenv("VIDOREL_TMDB_API_BASE", base.c_str(), 1);
      ::setenv("VIDOREL_TMDB_IMAGE_BASE", base.c_str(), 1);
      ::setenv("VIDOREL_TRANSLATE_BASE", base.c_str(), 1);
      ::setenv("VIDOREL_TMDB_API_KEY", test_support::TEST_TMDB_API_KEY, 1);
      ::freopen("/dev/null", "w", stdout);
      ::execl(cli.c_str(), "vidorel-cli", "build", "--save-path", save.c_str(), "--collection", "--yes",
              "tt9000001", "tt9000002", "tt9000011", "tt9000003", nullptr);
      ::_exit(127);
    }
    // After the kill, waitpid returns only once the child is gone, so nothing is still writing
    // when the next run starts or the files are checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(kill_after_ms));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
  }

  // A .jpg under its final name must decode. Names that start with a dot are left out of this
  // check.
  for (const auto& entry : fs::recursive_directory_iterator(library_.path())) {
    const auto name = entry.path().filename().string();
    if (entry.path().extension() == ".jpg" && !name.starts_with(".")) {
      EXPECT_FALSE(QImage(QString::fromStdString(entry.path().string())).isNull()) << entry.path();
    }
  }
  // The program keeps its data in ".orvanta" under APPDATA.
  const fs::path data = app_.path() / ".orvanta";
  ASSERT_TRUE(fs::exists(data / "film_history.json"))
      << "the first title is filed well before the first kill";
  std::string text;
  ASSERT_TRUE(common::read_file(data / "film_history.json", text));
  EXPECT_TRUE(common::parse_json(text)) << "history must stay valid JSON";
  ASSERT_TRUE(fs::exists(data / "imdb_index.json"));
  // The child kept its data one level below the folder used in-process, so the loader has to be
  // pointed there before it can read the child's index. The look for a .corrupt file comes after
  // the load, so it covers that step too.
  common::set_app_data_dir_for_testing(data);
  EXPECT_FALSE(folders::load_imdb_index().empty()) << "the index must stay readable";
  EXPECT_FALSE(fs::exists(data / "imdb_index.json.corrupt"));
}

}  // namespace
}  // namespace vidorel::cli

namespace vidorel::cli {
namespace {

// The same two titles are run dry, then for real, then dry again. The first listing must match
// what the real run makes, and the last must name the " (2)" folder that a further build would
// use, still without making it.
TEST_F(BuildCommandTest, DryRunListsTheFoldersAndMakesNone) {
  const std::string save = library_.path().string();
  ASSERT_EQ(build({"--save-path", save, "--dry-run", "tt9000001", "tt9000002"}), 0) << err_.str();
  EXPECT_EQ(folder_count(), 0);
  EXPECT_TRUE(folders::get_imdb_items(folders::load_imdb_index(), "tt9000001").empty());
  EXPECT_TRUE(folders::load_history().empty());
  const std::string listed = out_.str();
  // Built as a path and turned back into a string, so it can be searched for in the output and
  // also tested on disk after the real run.
  const std::string lantern =
      (library_.path() /
       common::utf8_path("The Lantern Keeper - نگهبان فانوس (2021) ⭐7.6 - [درام, رمزآلود] - زیرنویس"))
          .string();
  EXPECT_NE(listed.find(lantern), std::string::npos) << listed;
  EXPECT_NE(listed.find("Salt Roads Sub S01/"), std::string::npos) << listed;

  // The build after it files both, under the names the dry run gave.
  ASSERT_EQ(build({"--save-path", save, "tt9000001", "tt9000002"}), 0) << err_.str();
  EXPECT_EQ(folder_count(), 2);
  EXPECT_TRUE(fs::is_directory(lantern));

  // A second dry run names the existing folder as the duplicate.
  ASSERT_EQ(build({"--save-path", save, "--dry-run", "tt9000001"}), 0);
  EXPECT_NE(out_.str().find(lantern + " (2)"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("تکراری"), std::string::npos);
  EXPECT_EQ(folder_count(), 2);
}

}  // namespace
}  // namespace vidorel::cli
