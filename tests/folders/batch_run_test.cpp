#include "folders/batch_run.h"

#include <QImage>
#include <cerrno>
#include <cstring>
#include <deque>

#ifdef __linux__
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "common/app_data.h"
#include "common/atomic_file.h"
#include "folders/folder_contents.h"
#include "folders/folder_naming.h"
#include "folders/history_store.h"
#include "folders/imdb_index.h"
#include "folders/markers.h"
#include "imaging/poster_store.h"
#include "imaging/raster.h"
#include "metadata/title_lookup.h"
#include "metadata/tmdb_client.h"
#include "sharing/social_post.h"
#include "standin_fixture.h"
#include "store/encrypted_store.h"
#include "temp_dir.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;
using test_support::read_text;

// Titles of the demo catalogue. The tests rely on their traits: SALT_ROADS is a series with three
// season folders, the two NORTHERN_STAR films belong to one collection of three, and PAPER_HARBOR
// has no poster.
const std::string LANTERN = "https://www.imdb.com/title/tt9000001/";
const std::string SALT_ROADS = "https://www.imdb.com/title/tt9000002/";
const std::string NORTHERN_STAR = "https://www.imdb.com/title/tt9000011/";
const std::string NORTHERN_STAR_2 = "https://www.imdb.com/title/tt9000012/";
const std::string PAPER_HARBOR = "https://www.imdb.com/title/tt9000004/";
// The full name built for LANTERN with default options: both titles, year, rating, genres and the
// suffix for "sub". A change to the naming rules or to the demo record has to be matched here.
const std::string LANTERN_FOLDER =
    "The Lantern Keeper - نگهبان فانوس (2021) ⭐7.6 - [درام, رمزآلود] - زیرنویس";
// Expected once something was made and no title is incomplete. A failed link beside a finished one
// does not suppress it, as the "unknown id" case shows.
const std::string SUCCESS_LINE = "✅ عملیات موفق: پوشه فیلم‌ها ساخته شد!";
const std::string DONE_LINE = "عملیات با موفقیت انجام شد.";
const std::string NOTHING_MADE_LINE = "❌ هیچ پوشه‌ای ساخته نشد.";

// Records what a run shows and answers questions from a list (yes when empty).
struct RecordingInteraction : BatchInteraction {
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, std::string>> errors;
  std::vector<std::pair<std::string, std::string>> questions;
  // Taken from the front, one for each question. Answers left over stay queued for the next run
  // that uses the same object.
  std::deque<Answer> answers;
  // -1 means that no progress has been reported yet.
  int value = -1, maximum = -1;

  void log(std::string_view line) override { lines.emplace_back(line); }
  void progress(int v, int m) override {
    value = v;
    maximum = m;
  }
  Answer ask(std::string_view title, std::string_view text) override {
    questions.emplace_back(title, text);
    // With no answer queued a duplicate is made again, so a test that expects no question has to
    // check that questions is empty.
    if (answers.empty()) return Answer::yes;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void error(std::string_view title, std::string_view text) override { errors.emplace_back(title, text); }

  // Compares the whole line; use line_with when only fragments of it are known.
  bool logged(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The first log line holding every part; "" when none does.
  std::string line_with(std::initializer_list<std::string_view> parts) const {
    // The parts must all stand in one line, in whatever order. Tests for absence compare the
    // result with "".
    for (const auto& line : lines)
      if (std::all_of(parts.begin(), parts.end(),
                      [&](auto part) { return line.find(part) != std::string::npos; }))
        return line;
    return {};
  }
};

class BatchRunTest : public ::testing::Test {
 protected:
  BatchRunTest() : standin_({.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"}) {
    // Poster retries pause through this hook. A no-op keeps the tests that queue up to 30 failing
    // answers from waiting between attempts.
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
    options_.save_path = library_.path().string();
    // Keeps each movie_saved event with both of its arguments, so that tests can count the events
    // as well as look into them.
    options_.movie_saved = [this](const Json& record, const std::string& id) {
      usage_.push_back({{"record", record}, {"imdb_id", id}});
    };
  }

  // Replaces only the links: the other options, state_ and ui_ carry over from an earlier call. A
  // second run() with the same link is therefore skipped as a repeat unless state_ is renewed
  // first. The links stay in options_ for later direct calls of save_movies.
  BatchResult run(std::vector<std::string> links) {
    options_.links = std::move(links);
    return save_movies(options_, state_, ui_);
  }

  // Streamed into assertions so that a failure shows the whole log panel.
  std::string output() const {
    std::string text;
    for (const auto& line : ui_.lines) text += line + "\n";
    return text;
  }

  // Lists every entry directly in the library, plain files included, so a stray file fails the
  // comparisons too. Sorting is needed because directory_iterator gives no fixed order.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(library_.path()))
      names.push_back(common::path_utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

  test_support::ScopedAppData app_;
  test_support::StandinFixture standin_;
  test_support::TempDir library_;
  BatchOptions options_;
  BatchState state_;
  RecordingInteraction ui_;
  std::vector<Json> usage_;
};

// A missing or undecodable file loads as a null image with an empty size, so one isEmpty() check
// covers both.
QSize image_size(const fs::path& file) { return QImage(QString::fromStdString(file.string())).size(); }

// Follows one film from its link to every trace it leaves: markers, index, history, pictures,
// shortcut, log, progress, the state for a later post, and the usage event.
TEST_F(BatchRunTest, AFilmFolderHoldsEverythingTheTitleNeeds) {
  const auto result = run({LANTERN});
  // Calling front() is fine here because gtest evaluates the streamed message only when the
  // assertion fails, and then there is an error to show.
  ASSERT_TRUE(ui_.errors.empty()) << ui_.errors.front().second;
  EXPECT_EQ(result.folders_created, 1);
  EXPECT_EQ(folder_names(), std::vector<std::string>{LANTERN_FOLDER});
  const auto folder = library_.path() / common::utf8_path(LANTERN_FOLDER);

  EXPECT_EQ(read_text(folder / ".imdb_id"), "tt9000001");
  EXPECT_EQ(read_text(folder / ".mode"), "sub");
  const auto items = get_imdb_items(load_imdb_index(), "tt9000001");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].path, common::path_utf8(folder));
  EXPECT_EQ(items[0].mode, "sub");
  EXPECT_EQ(load_history().at(0)["imdb_code"], "tt9000001");

  EXPECT_EQ(image_size(folder / "composite_The Lantern Keeper_1.jpg"), QSize(2024, 1524));
  EXPECT_FALSE(image_size(folder / "The Lantern Keeper_1.jpg").isEmpty());
  const std::string ico = read_text(folder / "foldericon.ico");
  ASSERT_GE(ico.size(), 6u);
  // An ICO file opens with three little-endian 16-bit words: 0, then 1 for an icon, then the
  // number of images, here 7. The explicit length 6 is needed because the literal begins with a
  // zero byte, which would otherwise end the string at once.
  EXPECT_EQ(ico.substr(0, 6), std::string("\0\0\1\0\7\0", 6));
  // The icon is named relative to the folder, so the entry still holds after the folder is moved.
  // The comparison is byte for byte, CRLF line ends included.
  EXPECT_EQ(read_text(folder / "desktop.ini"),
            "[.ShellClassInfo]\r\nIconResource=foldericon.ico,0\r\nConfirmFileOp=0\r\n");
  EXPECT_EQ(
      read_text(folder / common::utf8_path("نگهبان فانوس - تیزر.url")),
      "[InternetShortcut]\r\nURL=https://www.youtube.com/watch?v=vdrLantern1\r\nIconFile=shell32.dll,13\r\n"
      "IconIndex=13\r\n");

  EXPECT_TRUE(ui_.logged("✅ عملیات موفق: پوشه فیلم‌ها ساخته شد!"));
  EXPECT_TRUE(ui_.logged("1 پوستر با موفقیت دانلود شد"));
  EXPECT_TRUE(ui_.logged("فایل تیزر با موفقیت ساخته شد."));
  EXPECT_EQ(ui_.value, ui_.maximum);
  // Both numbers start at -1 and would be equal without a single report; the exact maximum proves
  // that progress was shown.
  EXPECT_EQ(ui_.maximum, 5);

  // Has to be fatal, because the lines below dereference the optional.
  ASSERT_TRUE(state_.last_movie_info);
  EXPECT_EQ((*state_.last_movie_info)["poster_path"], common::path_utf8(folder / "The Lantern Keeper_1.jpg"));
  EXPECT_EQ((*state_.last_movie_info)["mode"], "sub");
  // The record kept in the state must be enough for the sharing code to build a post without
  // another lookup.
  const auto post = sharing::format_post_for_last_movie(*state_.last_movie_info);
  EXPECT_NE(post.find("نگهبان فانوس"), std::string::npos);

  ASSERT_EQ(usage_.size(), 1u) << "one movie_saved event per run";
  EXPECT_EQ(usage_[0]["imdb_id"], "tt9000001");
  EXPECT_EQ(usage_[0]["record"]["title_en"], "The Lantern Keeper");
}

// The dub option shows in three places: the suffix of the main folder, the word "Dub" in the
// season names, and the .mode marker.
TEST_F(BatchRunTest, ASeriesGetsSeasonFoldersWithIcons) {
  options_.dub = true;
  run({SALT_ROADS});
  ASSERT_TRUE(ui_.errors.empty());
  const auto names = folder_names();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].ends_with(" - دوبله")) << names[0];
  const auto folder = library_.path() / common::utf8_path(names[0]);
  for (const char* season : {"Salt Roads Dub S01", "Salt Roads Dub S02", "Salt Roads Dub S03"}) {
    EXPECT_TRUE(fs::exists(folder / season / "foldericon.ico")) << season;
    EXPECT_TRUE(fs::exists(folder / season / "desktop.ini")) << season;
    EXPECT_FALSE(fs::exists(folder / season / ".imdb_id")) << "season folders carry no markers";
  }
  EXPECT_EQ(read_text(folder / ".mode"), "dub");
  EXPECT_EQ((*state_.last_movie_info)["media_type"], "tv");
}

TEST_F(BatchRunTest, ACollectionFilesEachFilmOnce) {
  options_.collection = true;
  run({NORTHERN_STAR, NORTHERN_STAR_2});
  ASSERT_TRUE(ui_.errors.empty());
  // Three folders from two links: the first link's film and the two other films of its collection.
  // That is why the log counts 3 films found but 2 new ones, the first being in work already.
  EXPECT_EQ(folder_names().size(), 3u);
  EXPECT_TRUE(ui_.logged("تعداد 3 فیلم در کالکشن یافت شد."));
  EXPECT_TRUE(ui_.logged("تعداد 2 فیلم جدید برای پردازش در کالکشن یافت شد."));
  // The second link's film came in with the collection: handled already.
  EXPECT_TRUE(ui_.logged("⛔ مورد تکراری رد شد (همان اجرا): tt9000012"));
  for (const char* id : {"tt9000011", "tt9000012", "tt9000013"})
    EXPECT_EQ(get_imdb_items(load_imdb_index(), id).size(), 1u);
  // Collection titles get no composite poster and no trailer shortcut.
  int composites = 0;
  // Walks into the folders because composites lie beside the posters; each match adds 1 to the
  // sum.
  for (const auto& entry : fs::recursive_directory_iterator(library_.path()))
    composites += entry.path().filename().string().starts_with("composite_");
  // The one composite belongs to the film given as a link.
  EXPECT_EQ(composites, 1);

  // A later program run with the collection option: every film is listed.
  BatchState next_run;
  // Set directly because run() would pass state_, in which these films already count as handled.
  options_.links = {NORTHERN_STAR};
  ui_.answers = {Answer::yes};
  save_movies(options_, next_run, ui_);
  // Its films are in the index already: skipped without a question.
  EXPECT_EQ(std::count_if(ui_.lines.begin(), ui_.lines.end(),
                          [](const auto& l) { return l.starts_with("⛔ فیلم کالکشن تکراری (IMDb): "); }),
            2);
  // ui_ still holds the first run's records, so a total of one means that the first run asked
  // nothing and the second asked about the main title alone.
  EXPECT_EQ(ui_.questions.size(), 1u);
  EXPECT_EQ(folder_names().size(), 4u) << "only the main title is made again";
}

// The mode and the custom poster are this run's inputs: a later run in the
// same process without them gets "sub" and the poster from TMDB.
TEST_F(BatchRunTest, EachRunUsesOnlyItsOwnModeAndPoster) {
  QImage red(600, 900, QImage::Format_RGB32);
  red.fill(qRgb(220, 20, 20));
  // The custom poster lies in library_, while both runs save to folders of their own, so it cannot
  // turn up in their listings.
  const auto custom = library_.path() / "custom.jpg";
  ASSERT_TRUE(imaging::save_jpeg(red, custom));
  // JPEG coding shifts colours a little, so the limits are wide around the painted (220, 20, 20).
  // A picture that cannot be loaded counts as not reddish, which is why the second run's poster is
  // first checked to exist.
  const auto reddish = [](const fs::path& file) {
    const QImage image(QString::fromStdString(file.string()));
    if (image.isNull()) return false;
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    return centre.red() > 180 && centre.green() < 70 && centre.blue() < 70;
  };

  // Separate libraries let the second run give the film its usual name without a clash with the
  // first run's folder.
  test_support::TempDir first_library, second_library;
  options_.save_path = first_library.path().string();
  options_.dub = true;
  options_.custom_poster_path = custom;
  const auto first_run = run({LANTERN});
  ASSERT_EQ(first_run.folders.size(), 1u);
  const auto& first = first_run.folders[0];
  EXPECT_TRUE(common::path_utf8(first.filename()).ends_with(" - دوبله"));
  EXPECT_EQ(read_text(first / ".mode"), "dub");
  EXPECT_TRUE(reddish(first / "The Lantern Keeper_1.jpg"));
  EXPECT_FALSE(fs::exists(first / "composite_The Lantern Keeper_1.jpg"))
      << "a custom poster makes no composite";

  // The second run: a film without any poster, then the first film again.
  BatchOptions next;
  // A default BatchOptions carries neither the dub option nor the poster path, and state and
  // interface are new as well. Whatever of the first run still showed would have to come from data
  // kept in the process or on disk.
  next.save_path = second_library.path().string();
  // The film without a poster goes first: had the custom poster been remembered, it would appear
  // there as a .jpg with nothing to overwrite it.
  next.links = {PAPER_HARBOR, LANTERN};
  BatchState next_state;
  RecordingInteraction next_ui;
  const auto result = save_movies(next, next_state, next_ui);
  // Fatal because both entries of result.folders are used by index below; they stand in the order
  // of the links.
  ASSERT_EQ(result.folders_created, 2);
  for (const auto& folder : result.folders) {
    const auto name = common::path_utf8(folder.filename());
    EXPECT_TRUE(name.ends_with(" - زیرنویس")) << name;
    EXPECT_EQ(read_text(folder / ".mode"), "sub") << name;
    // The lantern film was filed by the first run too, as "dub". New filings are appended, so
    // back() is the one from this run.
    EXPECT_EQ(get_imdb_items(load_imdb_index(), read_text(folder / ".imdb_id")).back().mode, "sub") << name;
  }
  const auto& harbor = result.folders[0];
  for (const auto& entry : fs::directory_iterator(harbor))
    EXPECT_FALSE(entry.path().extension() == ".jpg") << common::path_utf8(entry.path());
  const auto& lantern = result.folders[1];
  const auto poster = lantern / "The Lantern Keeper_1.jpg";
  ASSERT_TRUE(fs::exists(poster));
  EXPECT_FALSE(reddish(poster)) << "the first run's custom poster";
  EXPECT_TRUE(fs::exists(lantern / "composite_The Lantern Keeper_1.jpg"));
}

// Three program runs over one title: filed at first, declined after the question in the second,
// and accepted in the third.
TEST_F(BatchRunTest, TheDuplicateQuestionDecides) {
  run({LANTERN});
  const auto first = library_.path() / common::utf8_path(LANTERN_FOLDER);

  BatchState second_program_run;
  ui_.answers = {Answer::no};
  options_.links = {LANTERN};
  save_movies(options_, second_program_run, ui_);
  ASSERT_EQ(ui_.questions.size(), 1u);
  EXPECT_EQ(ui_.questions[0].first, "فیلم تکراری");
  // U+2066 and U+2069 isolate the path as left-to-right text. Without them the bidirectional
  // layout could reorder parts of it inside the Persian message.
  EXPECT_EQ(
      ui_.questions[0].second,
      "این IMDb قبلاً ذخیره شده است:\ntt9000001\n\nموارد یافت‌شده:\n\u2066" +
          common::path_utf8(first) + "\u2069  —  (زیرنویس)\n\nآیا مایلید پوشهٔ جدید ساخته شود؟");
  EXPECT_EQ(folder_names().size(), 1u);
  // Declined, the id still counts as handled in this program run.
  save_movies(options_, second_program_run, ui_);
  EXPECT_TRUE(ui_.logged("⛔ مورد تکراری رد شد (همان اجرا): tt9000001"));

  // A new state forgets that the title was declined, so the question comes again; yes then makes
  // the numbered folder.
  BatchState third_program_run;
  ui_.answers = {Answer::yes};
  save_movies(options_, third_program_run, ui_);
  // The plain name sorts first because it is a prefix of the numbered one.
  EXPECT_EQ(folder_names(), (std::vector<std::string>{LANTERN_FOLDER, LANTERN_FOLDER + " (2)"}));
  EXPECT_EQ(get_imdb_items(load_imdb_index(), "tt9000001").size(), 2u);
}

TEST_F(BatchRunTest, AnUnlistedFolderOnDiskJoinsTheIndex) {
  run({LANTERN});
  // With the index file gone, the lookup has to find the earlier filing by the .imdb_id marker
  // inside the folder.
  fs::remove(app_ / "imdb_index.json");
  BatchState next_run;
  options_.links = {LANTERN};
  save_movies(options_, next_run, ui_);
  // The folder on disk is a filing of the title like one in the index: the
  // user is asked before a second is made beside it.
  ASSERT_EQ(ui_.questions.size(), 1u);
  EXPECT_NE(ui_.questions[0].second.find(LANTERN_FOLDER), std::string::npos) << ui_.questions[0].second;
  const auto items = get_imdb_items(load_imdb_index(), "tt9000001");
  // Two entries after one accepted question: the folder found on disk is entered first and the new
  // one after it.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].path, common::path_utf8(library_.path() / common::utf8_path(LANTERN_FOLDER)));
  EXPECT_EQ(items[1].path, common::path_utf8(library_.path() / common::utf8_path(LANTERN_FOLDER + " (2)")));
}

// Any one request failing through its retries leaves either a failed link
// or a folder that says what it lacks, stays marked and is completed in
// place by the next run: never a silent gap.
TEST_F(BatchRunTest, EachFailedRequestKindIsToldAndTheRerunCompletesTheFolder) {
  // Each row breaks one request of the lantern film. The English details are the only request here
  // whose loss fails the link; the other losses are named in a warning.
  const struct {
    const char* path;
    const char* missing;  // the part the warning names; empty: the link fails
  } cases[] = {
      {"/3/movie/5001?language=en", ""},
      {"/3/movie/5001?language=fa", "جزئیات فارسی"},
      {"/3/movie/5001/images?language=en", "فهرست پوستر‌ها"},
      {"/3/movie/5001/credits?language=fa", "کارگردان و بازیگران"},
      {"/3/movie/5001/videos?language=en", "تیزر‌ها"},
      {"/t/p/w500/lantern_en.jpg", "پوستر دوم"},
      {"/t/p/w185/lantern_cast2.jpg", "عکس بازیگر"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    test_support::TempDir library;
    options_.save_path = library.path().string();
    // The memo and the cache have to be emptied, or the answers fetched for the previous case
    // would serve this one and the fault would not be met. setup_cache() then prepares the cache
    // again after its folder was removed.
    metadata::clear_title_memo();
    fs::remove_all(metadata::cache_dir());
    metadata::setup_cache();
    // The index still lists the previous case's folder; left in place, it could make this run
    // treat the title as a duplicate.
    fs::remove(app_ / "imdb_index.json");
    standin_.server().clear_faults();
    // TMDB requests get three attempts; a picture may be asked for by more
    // than one step, so it stays down.
    standin::Fault down;
    // rfind with position 0 is a prefix test. "/t/p/w500/lantern_en.jpg" gets 30 failing answers,
    // while "/3/movie/5001?language=en" gets 3, just enough to use up one request's attempts.
    down.statuses.assign(std::string_view(c.path).rfind("/t/p/", 0) == 0 ? 30 : 3, 503);
    standin_.server().set_fault(c.path, down);
    // A new state is needed in each case, because the old one would skip the link as already
    // handled.
    ui_ = RecordingInteraction();
    state_ = BatchState();
    auto result = run({LANTERN});
    // Reads the disk anew at each call, so the same lambda serves before and after the rerun.
    const auto folders = [&] {
      std::vector<fs::path> found;
      for (const auto& entry : fs::directory_iterator(library.path())) found.push_back(entry.path());
      return found;
    };
    // Without the English details there is no folder to complete, so the rerun below does not
    // apply to this row.
    if (!*c.missing) {
      EXPECT_EQ(result.links_failed, 1) << output();
      EXPECT_TRUE(folders().empty()) << "no folder named from half a record";
      continue;
    }
    ASSERT_EQ(folders().size(), 1u) << output();
    const auto folder = folders().front();
    EXPECT_EQ(result.links_failed, 0) << output();
    // An incomplete title is counted apart from failed links: the folder exists and is filed, but
    // the run may not log the success line.
    EXPECT_EQ(result.titles_incomplete, 1) << output();
    EXPECT_NE(ui_.line_with({"⚠️", "ناقص ذخیره شد", c.missing}), "") << output();
    EXPECT_FALSE(ui_.logged(SUCCESS_LINE)) << output();
    EXPECT_TRUE(fs::exists(folder / ".incomplete"));

    // The memo and the cache are left alone this time. If the first run had stored its partial
    // record there as a full one, the rerun would still come out incomplete.
    standin_.server().clear_faults();
    ui_ = RecordingInteraction();
    state_ = BatchState();
    result = run({LANTERN});
    EXPECT_TRUE(ui_.questions.empty()) << "an unfinished folder is completed, not asked about";
    EXPECT_EQ(result.titles_incomplete, 0) << output();
    EXPECT_TRUE(ui_.logged(SUCCESS_LINE)) << output();
    EXPECT_EQ(folders(), std::vector<fs::path>{folder}) << "completed in place, its name kept";
    EXPECT_FALSE(fs::exists(folder / ".incomplete"));
    // The same size as in an undisturbed run, so the completed folder ends up with a full
    // composite.
    EXPECT_EQ(image_size(folder / "composite_The Lantern Keeper_1.jpg"), QSize(2024, 1524));
  }
}

// TMDB's count of seasons is bounded by the seasons it lists and by what a
// folder can hold: 10^18 seasons make a few folders, quickly.
TEST(BatchRunHostile, AHugeSeasonCountMakesABoundedNumberOfFolders) {
  test_support::ScopedAppData app;
  test_support::TempDir catalogue, library;
  // An ASSERT inside a lambda leaves only the lambda, not the test. It also requires the lambda to
  // return nothing.
  const auto write = [&](const std::string& path, const Json& doc) {
    const auto file = catalogue.path() / path;
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(common::write_file_atomically(file, common::dump_json(doc, common::COMPACT_LAYOUT)));
  };
  // Maps the IMDb id to series 8, whose details are written anew for each case below.
  write("3/find/tt7000002.json", Json{{"tv_results", Json::array({Json{{"id", 8}}})}});
  Json many = Json::array();
  // Makes 401 entries, seasons 0 to 400, more than the folder limit lets through.
  for (int s = 0; s <= 400; ++s) many.push_back(Json{{"season_number", s}});
  // The first case lists seasons 0 to 3 and expects 3 folders, so season 0 gets none. With no list
  // the huge count is cut to MAX_SEASON_FOLDERS, and a list of 400 numbered seasons meets the same
  // limit.
  const struct {
    const char* name;
    Json seasons;  // the details' seasons list
    std::size_t folders;
  } cases[] = {{"listed three",
                Json::array({Json{{"season_number", 0}}, Json{{"season_number", 1}},
                             Json{{"season_number", 2}}, Json{{"season_number", 3}}}),
                3},
               {"none listed", Json::array(), static_cast<std::size_t>(MAX_SEASON_FOLDERS)},
               {"four hundred listed", many, static_cast<std::size_t>(MAX_SEASON_FOLDERS)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("3/tv/8.json", Json{{"id", 8},
                              {"name", "Endless"},
                              {"first_air_date", "2001-01-01"},
                              {"number_of_seasons", 1000000000000000000LL},
                              {"seasons", c.seasons}});
    // Started after the details are written, and renewed for each case, so that it serves this
    // case's list.
    test_support::StandinFixture standin({.catalogue = catalogue.path()});
    metadata::clear_title_memo();
    fs::remove_all(metadata::cache_dir());
    metadata::setup_cache();
    fs::remove(app / "imdb_index.json");
    // The title has the same name in every case, so the previous folder must go before the next
    // one is counted.
    fs::remove_all(library.path());
    fs::create_directories(library.path());
    BatchOptions options;
    options.save_path = library.path().string();
    options.links = {"tt7000002"};
    options.make_icon = false;
    BatchState state;
    RecordingInteraction ui;
    const auto result = save_movies(options, state, ui);
    ASSERT_EQ(result.folders_created, 1);
    std::size_t seasons = 0;
    // Counts directories alone, because the title folder holds marker files as well.
    for (const auto& entry : fs::directory_iterator(result.folders.front()))
      if (entry.is_directory()) ++seasons;
    EXPECT_EQ(seasons, c.folders);
  }
}

// A run killed between making the folder and marking it leaves it empty;
// the next run takes that folder rather than making "… (2)" beside it. A
// run killed during the fill leaves it marked, and the next run completes it.
TEST_F(BatchRunTest, WhatAKilledRunLeftIsTakenUpByTheNext) {
  const auto folder = library_.path() / common::utf8_path(LANTERN_FOLDER);
  // Plays a run that stopped right after creating the folder: the right name, with no marker and
  // no files.
  fs::create_directories(folder);
  auto result = run({LANTERN});
  EXPECT_EQ(folder_names(), std::vector<std::string>{LANTERN_FOLDER});
  EXPECT_EQ(read_text(folder / ".imdb_id"), "tt9000001");
  EXPECT_FALSE(fs::exists(folder / ".incomplete"));

  // Killed mid-fill: the marker still says the fill is under way.
  ASSERT_TRUE(write_incomplete_marker(folder, FILL_UNDER_WAY));
  // Takes away one finished file, so that the rerun has something to restore and cannot pass by
  // merely deleting the marker.
  fs::remove(folder / "The Lantern Keeper_1.jpg");
  ui_ = RecordingInteraction();
  state_ = BatchState();
  result = run({LANTERN});
  EXPECT_TRUE(ui_.questions.empty());
  EXPECT_EQ(folder_names(), std::vector<std::string>{LANTERN_FOLDER});
  EXPECT_TRUE(fs::exists(folder / "The Lantern Keeper_1.jpg"));
  EXPECT_FALSE(fs::exists(folder / ".incomplete"));
  // Completing a folder must not file it a second time.
  EXPECT_EQ(get_imdb_items(load_imdb_index(), "tt9000001").size(), 1u);
}

// A first poster that never decodes gives way to the title's next poster,
// and the log panel says so.
TEST_F(BatchRunTest, APosterThatNeverComesGivesWayToTheNext) {
  standin::Fault broken;
  broken.statuses.assign(30, 404);
  // The Persian poster is the first choice, and 30 refusals outlast the attempts made for it. The
  // replacement is still saved under the number 1, and the title counts as complete.
  standin_.server().set_fault("/t/p/w500/lantern_fa.jpg", broken);
  const auto result = run({LANTERN});
  const auto folder = library_.path() / common::utf8_path(LANTERN_FOLDER);
  EXPECT_EQ(result.posters_failed, 0) << output();
  EXPECT_EQ(result.titles_incomplete, 0) << output();
  EXPECT_FALSE(image_size(folder / "The Lantern Keeper_1.jpg").isEmpty());
  EXPECT_NE(ui_.line_with({"پوستر دیگری از این عنوان امتحان می‌شود"}), "")
      << output();
  EXPECT_TRUE(ui_.logged(SUCCESS_LINE)) << output();
}

TEST_F(BatchRunTest, BadInputIsReportedAndNothingIsHalfMade) {
  // The first two cases are refused before any title is handled: one blank row stops the valid
  // links beside it, and no link counts as failed. The last two fail link by link, so in "unknown
  // id" the second link still gets its folder.
  struct Case {
    const char* name;
    std::vector<std::string> links;
    std::string save_path;  // "" = the library
    std::string error_title;
    std::string error_part;
    int folders;
    int links_failed;  // each row counts, even when two rows hold the same link
  } cases[] = {
      {"empty row",
       {LANTERN, "  ", SALT_ROADS},
       "",
       "خطا",
       "لطفاً لینک‌های فیلم را وارد کنید.",
       0,
       0},
      {"missing save path",
       {LANTERN},
       "/no/such/folder",
       "خطا",
       "لطفاً یک مسیر معتبر برای ذخیره فایل‌ها انتخاب کنید.",
       0,
       0},
      {"no id",
       {"https://www.imdb.com/chart/top", "https://www.imdb.com/chart/top"},
       "",
       "خطا در پردازش فیلم",
       "کد IMDb از لینک \u2066https://www.imdb.com/chart/top\u2069 استخراج نشد.",
       0,
       2},
      {"unknown id",
       {"tt0000042", LANTERN},
       "",
       "خطا در پردازش فیلم",
       "TMDB فیلم یا سریالی با کد tt0000042 نمی‌شناسد.",
       1,
       1},
  };
  for (const auto& c : cases) {
    test_support::TempDir library;
    RecordingInteraction ui;
    BatchState state;
    // The temporary library exists even when the case uses another path, so the count at the end
    // can show that nothing was made there.
    options_.save_path = c.save_path.empty() ? library.path().string() : c.save_path;
    options_.links = c.links;
    const auto result = save_movies(options_, state, ui);
    EXPECT_EQ(result.links_failed, c.links_failed) << c.name;
    ASSERT_FALSE(ui.errors.empty()) << c.name;
    EXPECT_EQ(ui.errors[0].first, c.error_title) << c.name;
    EXPECT_NE(ui.errors[0].second.find(c.error_part), std::string::npos)
        << c.name << ": " << ui.errors[0].second;
    // Errors of a single link carry a details section, and such a run reaches its closing lines.
    // Refused input does not get that far, so neither is checked for it.
    if (c.error_title == "خطا در پردازش فیلم") {
      EXPECT_NE(ui.errors[0].second.find("\n\nجزئیات خطا:\n"), std::string::npos) << c.name;
      // The closing lines say whether anything was made.
      EXPECT_EQ(ui.logged(DONE_LINE), c.folders > 0) << c.name;
      EXPECT_EQ(ui.logged(SUCCESS_LINE), c.folders > 0) << c.name;
      EXPECT_EQ(ui.logged(NOTHING_MADE_LINE), c.folders == 0) << c.name;
    }
    int made = 0;
    if (fs::exists(library.path()))
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator(library.path())) ++made;
    EXPECT_EQ(made, c.folders) << c.name;
  }
  // The error box sets the link apart; the log file has the same text plain.
  const auto log = read_text(app_ / "orvanta.log");
  EXPECT_NE(log.find(" - ERROR - خطا در پردازش فیلم https://www.imdb.com/chart/top:\n"
                     "کد IMDb از لینک https://www.imdb.com/chart/top استخراج نشد.\n"),
            std::string::npos)
      << log;
}

TEST_F(BatchRunTest, TmdbDownForTheWholeRunReportsEveryTitle) {
  standin::Fault down;
  down.drop_connection = true;
  // The "*" pattern covers every address, so not even the first lookup of a title gets an answer.
  standin_.server().set_fault("*", down);
  const auto result = run({LANTERN, SALT_ROADS});
  EXPECT_EQ(result.links_failed, 2);
  EXPECT_EQ(ui_.errors.size(), 2u);
  EXPECT_TRUE(folder_names().empty());
  EXPECT_EQ(result.folders_created, 0);
  EXPECT_FALSE(ui_.logged(SUCCESS_LINE));
  EXPECT_FALSE(ui_.logged(DONE_LINE));
  ASSERT_FALSE(ui_.lines.empty());
  // Said once for the whole run, not once for each failed link.
  EXPECT_EQ(std::count(ui_.lines.begin(), ui_.lines.end(), NOTHING_MADE_LINE), 1);
  EXPECT_TRUE(usage_.empty()) << "no title list was formed";
}

TEST_F(BatchRunTest, AFailedPosterStillLeavesTheFolder) {
  standin::Fault missing;
  // This title has no other poster to fall back on, so the refusal counts as a failed poster, yet
  // the folder is made and marked. No icon is expected, as there is no picture to make it from.
  missing.statuses.assign(20, 404);
  standin_.server().set_fault("/t/p/w500/orchard_en.jpg", missing);
  const auto result = run({"tt9000003"});
  EXPECT_EQ(result.folders_created, 1);
  EXPECT_EQ(result.posters_failed, 1);
  EXPECT_TRUE(ui_.logged("هیچ پوستری با موفقیت دانلود نشد"));
  const auto folder = library_.path() / common::utf8_path(folder_names().at(0));
  EXPECT_EQ(read_text(folder / ".imdb_id"), "tt9000003");
  EXPECT_FALSE(fs::exists(folder / "foldericon.ico"));
}

TEST_F(BatchRunTest, ACustomNameIsNumberedAcrossTitles) {
  options_.use_custom_name = true;
  // The spaces around the name are there to be trimmed: the folders are "My Films" and "My Films
  // (2)".
  options_.custom_title = "  My Films  ";
  run({LANTERN, PAPER_HARBOR});
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"My Films", "My Films (2)"}));
  EXPECT_EQ(read_text(library_.path() / "My Films (2)" / ".mode"), "sub");
  // A custom name turns the composite poster off, although this film gets one under its own name.
  EXPECT_FALSE(fs::exists(library_.path() / "My Films" / "composite_The Lantern Keeper_1.jpg"));
}

TEST_F(BatchRunTest, TheDirectDownloadGoesIntoEveryMainTitleFolder) {
  options_.collection = true;
  options_.direct_url = "  " + standin_.base_url() + "/t/p/w500/star2.jpg  ";
  run({NORTHERN_STAR, LANTERN});
  int copies = 0;
  // Looks through all folders, so a copy placed with one of the collection's other films would
  // raise the count above 2.
  for (const auto& entry : fs::recursive_directory_iterator(library_.path()))
    copies += entry.path().filename() == "star2.jpg";
  EXPECT_EQ(copies, 2) << "the two main titles, not the collection's other films";
  EXPECT_TRUE(fs::exists(library_.path() / common::utf8_path(LANTERN_FOLDER) / "star2.jpg"));

  // A link that answers 404 is reported; the title folder is still filled.
  test_support::TempDir other;
  // A new library, state and interface keep the failing download apart from the copies counted
  // above.
  options_.save_path = other.path().string();
  options_.collection = false;
  options_.direct_url = standin_.base_url() + "/t/p/w500/missing.jpg";
  BatchState next_run;
  RecordingInteraction ui;
  options_.links = {"tt9000004"};
  save_movies(options_, next_run, ui);
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_NE(ui.errors[0].second.find("404"), std::string::npos) << ui.errors[0].second;
  // Checks the folder after the refusal for a file of that name, whether empty or partly written.
  for (const auto& entry : fs::recursive_directory_iterator(other.path()))
    EXPECT_NE(entry.path().filename(), "missing.jpg") << "a failed download leaves no file";
}

TEST_F(BatchRunTest, TwoTitlesNeverShareAFolder) {
  // 253 bytes: "… (2)" would be past the 255 bytes a file system name may
  // have, so the second folder's name gives up two bytes of the first's.
  options_.use_custom_name = true;
  options_.custom_title = std::string(253, 'n');
  // " (2)" takes 4 bytes, so 251 + 4 gives exactly 255, where 253 + 4 would be 257.
  const std::string numbered = std::string(251, 'n') + " (2)";
  const auto result = run({LANTERN, PAPER_HARBOR});
  EXPECT_EQ(result.folders_created, 2);
  EXPECT_EQ(result.links_failed, 0);
  // The numbered name sorts first: at byte 251 it has a space, which is lower than the other
  // name's "n".
  EXPECT_EQ(folder_names(), (std::vector<std::string>{numbered, options_.custom_title}));
  EXPECT_EQ(read_text(library_.path() / options_.custom_title / ".imdb_id"), "tt9000001")
      << "the first title keeps its folder";
  EXPECT_EQ(read_text(library_.path() / numbered / ".imdb_id"), "tt9000004");
  EXPECT_TRUE(ui_.errors.empty());
  EXPECT_TRUE(ui_.logged(SUCCESS_LINE));
}

TEST_F(BatchRunTest, ASeasonCountThatIsNoWholeNumberIsReported) {
  // Series whose records say "three", 2.5 and nothing as their season count.
  test_support::TempDir catalogue;
  const fs::path demo = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo";
  // Works on a copy, so that the added records do not touch the demo catalogue in the source tree.
  fs::copy(demo, catalogue.path(), fs::copy_options::recursive);
  const std::pair<int, Json> cases[] = {{91, "three"}, {92, 2.5}, {93, nullptr}};
  std::vector<std::string> links;
  for (const auto& [number, count] : cases) {
    // Number 91 becomes series 6091 and IMDb id tt9000091. Everything but the id, the count and
    // the English name is borrowed from series 6001.
    const auto tv = std::to_string(6000 + number);
    const auto id = "tt90000" + std::to_string(number);
    test_support::write_text(
        catalogue.path() / "3" / "find" / (id + ".json"),
        R"({"movie_results": [], "tv_results": [{"id": )" + tv + R"(}], "tv_episode_results": []})");
    fs::copy(demo / "3" / "tv" / "6001", catalogue.path() / "3" / "tv" / tv, fs::copy_options::recursive);
    for (const char* language : {"en", "fa"}) {
      auto doc =
          *common::parse_json(read_text(demo / "3" / "tv" / ("6001." + std::string(language) + ".json")));
      doc["id"] = 6000 + number;
      // Set in both languages, so that neither record offers a usable count to fall back on.
      doc["number_of_seasons"] = count;
      if (std::string(language) == "en") doc["name"] = "Count " + std::to_string(number);
      test_support::write_text(catalogue.path() / "3" / "tv" / (tv + "." + language + ".json"), doc.dump());
    }
    links.push_back(id);
  }
  test_support::StandinFixture series({.catalogue = catalogue.path()});
  const auto result = run(links);
  EXPECT_EQ(result.links_failed, 0);
  EXPECT_EQ(result.folders_created, 3);
  for (const auto& [number, count] : cases) {
    const auto title = "Count " + std::to_string(number);
    EXPECT_NE(ui_.line_with({"❌", "تعداد فصل", title}), "") << title;
  }
  // Season folders are named like "Salt Roads Dub S01", so " S0" would betray one made from a bad
  // count.
  for (const auto& entry : fs::recursive_directory_iterator(library_.path()))
    EXPECT_EQ(common::path_utf8(entry.path().filename()).find(" S0"), std::string::npos)
        << "no season folders: " << entry.path();
}

TEST_F(BatchRunTest, AnUnusableKeyFailsTheLinkAndIsReported) {
  // A folder made for the film outside the index, and a ".key" that holds no key.
  const auto outside = library_.path() / "Lantern made by hand";
  fs::create_directory(outside);
  test_support::write_text(outside / ".imdb_id", "tt9000001");
  // Without a usable key the index cannot be used. The run must then fail the link instead of
  // putting a new key in place of the old file.
  test_support::write_text(app_ / ".key", "not a key");
  const auto result = run({LANTERN});
  EXPECT_EQ(result.links_failed, 1);
  EXPECT_EQ(result.folders_created, 0);
  // The warning has to name the folder, the id and the key file, so that the user can tell which
  // listing failed and why.
  EXPECT_NE(ui_.line_with({"⚠️", common::path_utf8(outside), "tt9000001", ".key"}), "")
      << "the listing of the folder on disk";
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_NE(ui_.errors[0].second.find("فهرست IMDb"), std::string::npos) << ui_.errors[0].second;
  EXPECT_NE(ui_.errors[0].second.find(".key"), std::string::npos) << ui_.errors[0].second;
  EXPECT_EQ(folder_names(), std::vector<std::string>{"Lantern made by hand"})
      << "the unfiled folder is taken back";
  EXPECT_EQ(read_text(app_ / ".key"), "not a key") << "the key file is left as it was";
  EXPECT_TRUE(ui_.logged(NOTHING_MADE_LINE));
}

// A damaged index is kept aside, the user is told once, and the run goes on.
TEST_F(BatchRunTest, ADamagedIndexIsKeptAsideAndTheUserToldOnce) {
  test_support::write_text(app_ / "imdb_index.json", "not a token");
  const auto result = run({LANTERN, "tt9000003"});
  EXPECT_EQ(result.folders_created, 2);
  EXPECT_EQ(read_text(app_ / "imdb_index.json.corrupt"), "not a token");
  const auto notices = std::count_if(ui_.lines.begin(), ui_.lines.end(), [](const std::string& line) {
    return line.find("imdb_index.json.corrupt") != std::string::npos;
  });
  // Two titles are filed in this run, so the index is needed more than once, yet the notice
  // appears a single time.
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(folders::load_imdb_index().size(), 2u) << "the new index holds both titles";
}

// Save folders and app data folders on small tmpfs file systems of their own.
class BatchRunOnSmallDiskTest : public BatchRunTest {
 protected:
  void TearDown() override {
    // A test may have moved the app data folder onto one of the mounted disks; it is pointed back
    // before that disk goes away.
    common::set_app_data_dir_for_testing(app_.path());
#ifdef __linux__
    // Unmounts in reverse order of mounting. TearDown runs before the members are destroyed, so
    // the disks are gone before disks_ removes its folder. MNT_DETACH lets the unmount succeed
    // even if something there is still open.
    for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
#endif
  }

  // A tmpfs of that size mounted on a new folder; "" or the reason it could not be.
  std::string mount_disk(const fs::path& dir, bool read_only, const char* size = "2m") {
#ifdef __linux__
    // Mounting needs rights that an ordinary user lacks, so a refusal comes back as text and the
    // callers turn it into a skipped test, not a failed one.
    fs::create_directories(dir);
    const unsigned long flags = read_only ? MS_RDONLY : 0;
    const std::string data = std::string("size=") + size;
    if (::mount("tmpfs", dir.c_str(), "tmpfs", flags, data.c_str()) != 0)
      return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    // Noted only after the mount succeeded, so TearDown has nothing to undo for a refused one.
    mounted_.push_back(dir);
    return {};
#else
    (void)dir, (void)read_only, (void)size;
    return "tmpfs mounts are a Linux test";
#endif
  }

  // Returns "" when it worked. Elsewhere than on Linux it does nothing, and the tests have been
  // skipped by mount_disk before they get here.
  static std::string remount_read_only(const fs::path& dir) {
#ifdef __linux__
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return std::string("cannot make the tmpfs read-only: ") + std::strerror(errno);
#endif
    return {};
  }

  // Fills the file system with one file, then frees `left` bytes of it again.
  static void fill(const fs::path& dir, std::uintmax_t left = 0) {
    const auto filler = dir / "filler";
#ifdef __linux__
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::vector<char> chunk(1 << 16, 'f');
    // A short write is not the end: the loop goes on until a write stores nothing, so the last
    // partly filled chunk is used up too.
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    // Saved before close(), which may change errno. ENOSPC proves that the loop ended because the
    // disk was full and not for another reason.
    const int full = errno;
    ::close(fd);
    ASSERT_EQ(full, ENOSPC) << std::strerror(full);
#endif
    // Shortening the filler gives back exactly the space asked for: 16 * 1024 leaves room for
    // about 16 KB of new files.
    if (left) fs::resize_file(filler, fs::file_size(filler) - left);
  }

  // How many files of that name lie anywhere under dir.
  static int files_named(const fs::path& dir, const std::string& name) {
    int found = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.path().filename() == name) ++found;
    return found;
  }

  // The run's output, log panel and error boxes together.
  std::string output() const {
    // Hides the base class's version, which leaves out the error boxes; here the system's reason
    // may stand in either place.
    std::string text;
    for (const auto& line : ui_.lines) text += line + "\n";
    for (const auto& [title, body] : ui_.errors) text += title + "\n" + body + "\n";
    return text;
  }

  test_support::TempDir disks_;
  std::vector<fs::path> mounted_;
};

// A full disk and a read-only one, with the words the system gives for each.
struct DiskCase {
  const char* name;
  bool read_only;
  // The text strerror gives on Linux, expected word for word in what the user is shown.
  const char* reason;
};
constexpr DiskCase DISK_CASES[] = {
    {"full", false, "No space left on device"},
    {"read-only", true, "Read-only file system"},
};

TEST_F(BatchRunOnSmallDiskTest, AFullOrReadOnlySaveFolderFailsTheLink) {
  for (const auto& c : DISK_CASES) {
    SCOPED_TRACE(c.name);
    const auto disk = disks_.path() / c.name;
    if (auto refusal = mount_disk(disk, c.read_only); !refusal.empty()) GTEST_SKIP() << refusal;
    // A read-only disk refuses the filler too, and needs none to refuse the title folder.
    if (!c.read_only) fill(disk);
    ui_ = RecordingInteraction();
    state_ = BatchState();
    options_.save_path = disk.string();
    const auto result = run({LANTERN});
    EXPECT_EQ(result.links_failed, 1);
    EXPECT_EQ(result.folders_created, 0);
    EXPECT_NE(output().find(c.reason), std::string::npos) << output();
    EXPECT_TRUE(ui_.logged(NOTHING_MADE_LINE));
    EXPECT_FALSE(ui_.logged(SUCCESS_LINE));
    EXPECT_FALSE(fs::exists(disk / common::utf8_path(LANTERN_FOLDER))) << "no unmarked folder is left behind";
    // A title that has no folder must not be listed either, or the next run would ask about a
    // duplicate that does not exist.
    EXPECT_TRUE(get_imdb_items(load_imdb_index(), "tt9000001").empty());
  }
}

TEST_F(BatchRunOnSmallDiskTest, AFullOrReadOnlyAppDataFolderIsReportedForTheTitle) {
  for (const auto& c : DISK_CASES) {
    SCOPED_TRACE(c.name);
    const auto data = disks_.path() / c.name;
    // Mounted writable in both cases, because the key has to be created on it first. The disk is
    // filled or made read-only only after that.
    if (auto refusal = mount_disk(data, false); !refusal.empty()) GTEST_SKIP() << refusal;
    common::set_app_data_dir_for_testing(data);
    ASSERT_TRUE(store::get_encryption_key())
        << "the key of a user whose disk then filled up or went read-only";
    if (c.read_only) {
      ASSERT_EQ(remount_read_only(data), "");
    } else {
      fill(data);
    }
    ui_ = RecordingInteraction();
    state_ = BatchState();
    const auto result = run({LANTERN});
    EXPECT_EQ(result.links_failed, 1);
    EXPECT_EQ(result.folders_created, 0);
    // The history and the index fail differently: a lost history entry is a warning in the log,
    // while a title that cannot be filed in the index fails the link and its folder is removed.
    EXPECT_NE(ui_.line_with({"⚠️", "تاریخچه", "The Lantern Keeper (tt9000001)", c.reason}), "")
        << output();
    ASSERT_EQ(ui_.errors.size(), 1u) << output();
    EXPECT_NE(ui_.errors[0].second.find("فهرست IMDb"), std::string::npos) << ui_.errors[0].second;
    EXPECT_NE(ui_.errors[0].second.find(c.reason), std::string::npos) << ui_.errors[0].second;
    EXPECT_TRUE(folder_names().empty()) << "the folder that could not be filed is taken back";
    EXPECT_TRUE(ui_.logged(NOTHING_MADE_LINE));
  }
}

TEST_F(BatchRunOnSmallDiskTest, PostersTheDiskRefusesAreFailedPosters) {
  // Room for the folder and its markers, then for less and less of the
  // poster (about 18 KB), the folder icon (about 80 KB) and the composite
  // (about 270 KB), which come in the order composite, poster, icon.
  struct Case {
    std::uintmax_t left_kb;
    std::vector<std::string> refused;  // what the log panel names as refused
    bool poster;
  } cases[] = {
      {16, {"ذخیرهٔ پوستر شماره 1"}, false},
      {64, {"ساخت پوستر ترکیبی", "ساخت آیکون پوشه"}, true},
      {160, {"ساخت پوستر ترکیبی"}, true},
  };
  // With 16 KB free not even the 18 KB poster fits. With 64 KB the composite is refused, the
  // poster fits and leaves about 46 KB, too little for the 80 KB icon. With 160 KB about 142 KB
  // remain after the poster, so the icon fits and only the composite is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left_kb);
    const auto disk = disks_.path() / std::to_string(c.left_kb);
    if (auto refusal = mount_disk(disk, false); !refusal.empty()) GTEST_SKIP() << refusal;
    fill(disk, c.left_kb * 1024);
    ui_ = RecordingInteraction();
    state_ = BatchState();
    options_.save_path = disk.string();
    const auto result = run({LANTERN});
    const auto folder = disk / common::utf8_path(LANTERN_FOLDER);
    EXPECT_EQ(result.links_failed, 0) << output();
    EXPECT_EQ(result.folders_created, 1);
    // Still 1 in the cases where the poster itself was saved: a refused composite makes the title
    // count as well, and two refusals do not count twice.
    EXPECT_EQ(result.posters_failed, 1) << output();
    EXPECT_EQ(read_text(folder / ".imdb_id"), "tt9000001");
    EXPECT_EQ(fs::exists(folder / "The Lantern Keeper_1.jpg"), c.poster);
    for (const auto& what : c.refused)
      EXPECT_NE(ui_.line_with({"❌", what, common::path_utf8(folder), "ناموفق بود: No space left on device"}),
                "")
          << what << "\n"
          << output();
    EXPECT_EQ(files_named(disk, ".write_check"), 0) << "nothing but the title's own files is written";
    // Filed, but not whole: the run says so and never calls itself a success.
    EXPECT_EQ(result.titles_incomplete, 1) << output();
    EXPECT_FALSE(ui_.logged(SUCCESS_LINE)) << output();
    // The closing summary gives the number of incomplete titles, here the single link.
    EXPECT_NE(ui_.line_with({"⚠️", "1 عنوان ناقص است"}), "") << output();
  }
}

TEST_F(BatchRunOnSmallDiskTest, ANearlyFullDiskIsNoReasonForWhatTheNetworkRefused) {
  // Room for every file of the title (about 400 KB), though far from a
  // megabyte: what fails here is the poster server, not the disk.
  struct Case {
    std::vector<std::string> missing;  // image addresses answered with 404
    bool poster;
    int posters_failed;
    std::string missing_line;  // what the title is said to lack
  } cases[] = {
      {{"/t/p/w500/lantern_fa.jpg", "/t/p/w500/lantern_en.jpg"}, false, 1, "پوستر (دریافت نشد)"},
      {{"/t/p/w500/lantern_en.jpg"},
       true,
       0,
       "پوستر دوم (سرور آن را نمی‌شناسد، ⁦HTTP 404⁩)"},
  };
  // With both pictures gone the title lacks its poster and counts as a failed one. With only the
  // English one gone the first poster is saved, nothing counts as failed, and the second poster is
  // named as missing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing.size());
    const auto disk = disks_.path() / std::to_string(c.missing.size());
    if (auto refusal = mount_disk(disk, false); !refusal.empty()) GTEST_SKIP() << refusal;
    // Leaves 640 KB, more than the title needs, so a message that blames the disk would be wrong
    // here.
    fill(disk, 640 * 1024);
    standin::Fault gone;
    gone.statuses.assign(20, 404);
    // The previous case also blocked the Persian poster, which this one needs to be served again.
    standin_.server().clear_faults();
    for (const auto& path : c.missing) standin_.server().set_fault(path, gone);
    ui_ = RecordingInteraction();
    state_ = BatchState();
    options_.save_path = disk.string();
    const auto result = run({LANTERN});
    const auto folder = disk / common::utf8_path(LANTERN_FOLDER);
    EXPECT_EQ(result.folders_created, 1) << output();
    EXPECT_EQ(result.posters_failed, c.posters_failed) << output();
    EXPECT_EQ(fs::exists(folder / "The Lantern Keeper_1.jpg"), c.poster);
    // This is the wording the log uses when the disk refuses a write, so it must not appear for a
    // picture the server did not deliver.
    EXPECT_EQ(ui_.line_with({"ناموفق بود:"}), "") << output();
    EXPECT_EQ(ui_.line_with({"No space left on device"}), "") << output();
    EXPECT_EQ(files_named(disk, ".write_check"), 0);
    EXPECT_EQ(result.titles_incomplete, 1) << output();
    EXPECT_NE(ui_.line_with({"⚠️", "ناقص ذخیره شد", c.missing_line}), "") << output();
    // The marker stays even though the cause was the server, so a later run can complete the
    // folder in place.
    EXPECT_TRUE(fs::exists(folder / ".incomplete"));
  }
}

}  // namespace
}  // namespace vidorel::folders
