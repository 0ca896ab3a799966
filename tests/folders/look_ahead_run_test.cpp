// A run that looks ahead must leave the library, the stores and the log panel
// exactly as a run taking one step at a time, over a catalogue of films,
// series and collections.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <future>
#include <latch>
#include <map>
#include <stop_token>

#include "common/paths.h"
#include "common/worker_pool.h"
#include "folders/batch_run.h"
#include "folders/history_store.h"
#include "folders/imdb_index.h"
#include "folders/look_ahead.h"
#include "folders/ordered_output.h"
#include "imaging/poster_store.h"
#include "metadata/title_lookup.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t TITLES = 20;

// Puts the four kinds of report into one list, so comparing two runs also compares how lines,
// progress, boxes and questions were interleaved. Each question is answered yes.
struct Recorder : BatchInteraction {
  std::vector<std::string> events;  // lines, progress, boxes and questions in order
  // Called after the line has been stored, on the thread that logs it. It may stay empty, which is
  // why log tests it first.
  std::function<void(std::string_view)> on_line;

  void log(std::string_view line) override {
    events.push_back("log " + std::string(line));
    if (on_line) on_line(line);
  }
  void progress(int value, int maximum) override {
    events.push_back("progress " + std::to_string(value) + "/" + std::to_string(maximum));
  }
  Answer ask(std::string_view title, std::string_view text) override {
    events.push_back("ask " + std::string(title) + ": " + std::string(text));
    return Answer::yes;
  }
  void error(std::string_view title, std::string_view text) override {
    events.push_back("error " + std::string(title) + ": " + std::string(text));
  }
};

// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot loop: "aa" with "a" replaced by "aa" gives "aaaa" and ends. An empty search text would
// match everywhere, so it returns the text unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); !from.empty() && at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Without the moments of the run, which differ from run to run.
Json without_times(Json value) {
  // Keys are matched by substring and dropped with all that lies beneath them, so "updated" and
  // "runtime" go as well as "date" and "time". Objects are rebuilt, arrays are cleaned in place,
  // and other values come back as they are.
  if (value.is_object()) {
    Json kept = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it)
      if (it.key().find("date") == std::string::npos && it.key().find("time") == std::string::npos)
        kept[it.key()] = without_times(it.value());
    return kept;
  }
  if (value.is_array())
    for (auto& item : value) item = without_times(item);
  return value;
}

// Decides how a file is compared: pictures by width and height, other files by their bytes. The
// extension must match in case.
bool is_image(const fs::path& file) {
  const auto extension = file.extension().string();
  return extension == ".jpg" || extension == ".png" || extension == ".ico";
}

// What one run leaves behind, with the library's own path written as <library>.
struct Outcome {
  std::vector<std::string> events;
  std::map<std::string, std::string> files;  // relative path -> bytes, or the size of an image
  std::string index, history, last_movie_info;
  BatchResult result;
};

// Each call starts from a new temporary library and a cleared title memo, so a second run cannot
// draw on titles the first has looked up. What the run leaves is then turned into plain strings
// that can be compared with ==.
Outcome run_once(const std::vector<std::string>& links, bool look_ahead,
                 const std::function<void(BatchOptions&, Recorder&)>& prepare = {}) {
  test_support::ScopedAppData app;
  test_support::TempDir library;
  metadata::clear_title_memo();
  BatchOptions options;
  options.links = links;
  options.save_path = library.path().string();
  options.collection = true;
  options.look_ahead = look_ahead;
  BatchState state;
  Recorder ui;
  // Comes last before the run, so a test can change the defaults above and hook into the recorder
  // while nothing has been logged yet.
  if (prepare) prepare(options, ui);

  Outcome outcome;
  outcome.result = save_movies(options, state, ui);
  const std::string root = library.path().string();
  // The temporary path differs between two runs, so each line naming it would differ too if it
  // were kept.
  for (const auto& line : ui.events) outcome.events.push_back(replaced(line, root, "<library>"));
  for (const auto& entry : fs::recursive_directory_iterator(library.path())) {
    // Folders show up only through the files in them; an empty folder leaves no entry to compare.
    if (!entry.is_regular_file()) continue;
    const auto name = common::path_utf8(fs::relative(entry.path(), library.path()));
    if (is_image(entry.path())) {
      // A picture that Qt cannot decode is a null image and is recorded as 0x0, so a broken file
      // still differs from a good one.
      const QImage image(QString::fromStdString(entry.path().string()));
      outcome.files[name] = std::to_string(image.width()) + "x" + std::to_string(image.height());
    } else {
      outcome.files[name] = replaced(test_support::read_text(entry.path()), root, "<library>");
    }
  }
  outcome.index = replaced(without_times(load_imdb_index()).dump(1), root, "<library>");
  outcome.history = without_times(load_history()).dump(1);
  // Stays an empty string when the run sets no last movie, which then must hold for the other run
  // too.
  if (state.last_movie_info)
    outcome.last_movie_info = replaced(without_times(*state.last_movie_info).dump(1), root, "<library>");
  return outcome;
}

// The step-by-step run is the reference. Equal file counts together with each reference name being
// found mean both runs wrote the same set of names, so files only the look-ahead run left are
// caught as well.
void expect_same(const Outcome& step_by_step, const Outcome& looking_ahead) {
  EXPECT_EQ(looking_ahead.events, step_by_step.events);
  EXPECT_EQ(looking_ahead.files.size(), step_by_step.files.size());
  for (const auto& [name, content] : step_by_step.files) {
    const auto found = looking_ahead.files.find(name);
    // Goes on to the next name instead of reading through the end iterator, so one failure lists
    // all the missing files.
    if (found == looking_ahead.files.end()) {
      ADD_FAILURE() << "missing with look-ahead: " << name;
      continue;
    }
    EXPECT_EQ(found->second, content) << name;
  }
  EXPECT_EQ(looking_ahead.index, step_by_step.index);
  EXPECT_EQ(looking_ahead.history, step_by_step.history);
  EXPECT_EQ(looking_ahead.last_movie_info, step_by_step.last_movie_info);
  EXPECT_EQ(looking_ahead.result.folders_created, step_by_step.result.folders_created);
  EXPECT_EQ(looking_ahead.result.links_failed, step_by_step.result.links_failed);
  EXPECT_EQ(looking_ahead.result.posters_failed, step_by_step.result.posters_failed);
}

class LookAheadRun : public ::testing::Test {
 protected:
  LookAheadRun() : standin_({.catalogue = {}, .generated_titles = TITLES}) {
    // Replaces the wait between poster retries with nothing, so failing posters do not slow the
    // tests.
    imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
    for (const auto& title : standin_.generated_titles())
      links_.push_back("https://www.imdb.com/title/" + title.imdb_id + "/");
    // A little wait on every answer, so the threads of a run really overlap.
    standin_.server().set_fault("*", *standin::parse_fault("delay=3"));
  }
  // The sleeper is set through a free function and would outlast this fixture, so an empty one is
  // handed back here.
  ~LookAheadRun() override { imaging::set_poster_retry_sleeper_for_testing({}); }

  test_support::StandinFixture standin_;
  std::vector<std::string> links_;
};

// Two runs that both did nothing would also be equal, so the reference must first have made more
// than 10 folders, half of TITLES, without a failed link.
TEST_F(LookAheadRun, LeavesWhatARunOneStepAtATimeLeaves) {
  const auto step_by_step = run_once(links_, false);
  ASSERT_GT(step_by_step.result.folders_created, static_cast<int>(TITLES) / 2);
  ASSERT_EQ(step_by_step.result.links_failed, 0);
  expect_same(step_by_step, run_once(links_, true));
}

TEST_F(LookAheadRun, AFailedEarlyLookupIsReportedAtItsTitlesTurn) {
  // The fourth title's lookup is begun while the first is filed; every
  // answer to it is a dropped connection.
  const auto& failing = standin_.generated_titles()[3].imdb_id;
  // The fault stays on the server for both runs, so the reference meets the same dropped
  // connections as the look-ahead run.
  standin_.server().set_fault("/3/find/" + failing, *standin::parse_fault("drop"));
  const auto step_by_step = run_once(links_, false);
  ASSERT_EQ(step_by_step.result.links_failed, 1);
  const auto looking_ahead = run_once(links_, true);
  // Since the events are compared in order, an error box shown as soon as the early lookup failed,
  // before its title's turn, would break this.
  expect_same(step_by_step, looking_ahead);
  // rfind with position 0 tests for a prefix, so log lines that merely mention an error are passed
  // over.
  const auto box = std::find_if(looking_ahead.events.begin(), looking_ahead.events.end(),
                                [](const auto& event) { return event.rfind("error ", 0) == 0; });
  ASSERT_NE(box, looking_ahead.events.end());
  EXPECT_NE(box->find(failing), std::string::npos) << *box;
}

// The stop is requested from inside the log call that first names the second link, which puts it
// at a fixed point of the run rather than at a moment on the clock.
TEST_F(LookAheadRun, AStopEndsTheRunAndItsLookAhead) {
  std::stop_source stop;
  const auto outcome = run_once(links_, true, [&](BatchOptions& options, Recorder& ui) {
    options.stop = stop.get_token();
    // This callback outlives the lambda that sets it, as it is called during the run. It therefore
    // keeps its own copy of the link and refers to stop, which lives in the test body until the
    // run is over.
    ui.on_line = [&, second_link = links_[1]](std::string_view line) {
      if (line.find(second_link) != std::string::npos) stop.request_stop();
    };
  });
  EXPECT_TRUE(outcome.result.stopped);
  const auto stopped = std::find_if(outcome.events.begin(), outcome.events.end(),
                                    [](const auto& event) { return event.find("⏹") != std::string::npos; });
  ASSERT_NE(stopped, outcome.events.end());
  EXPECT_EQ(std::count_if(outcome.events.begin(), outcome.events.end(),
                          [](const auto& event) { return event.find("✅ عملیات موفق") != std::string::npos; }),
            0)
      << "a stopped run does not call itself done";
  // No link after the second was begun, and the look-ahead asked for no
  // title beyond the window it had open when the stop came: the run may be
  // FILLS_AT_ONCE links ahead of what it reported.
  for (const auto& event : outcome.events)
    for (std::size_t i = 2; i < links_.size(); ++i)
      EXPECT_EQ(event.find("در حال پردازش لینک: " + links_[i]), std::string::npos) << event;
  const auto asked = standin_.server().request_log();
  // Index 0 and 1 are the links begun, and the two constants add what may be open beyond them.
  // Were the sum 20, the loop below would start at 20, check nothing and still pass.
  static_assert(2 + FILLS_AT_ONCE + LookAhead::DEPTH < TITLES, "titles left that no window reaches");
  for (std::size_t i = 2 + FILLS_AT_ONCE + LookAhead::DEPTH; i < links_.size(); ++i) {
    const auto& id = standin_.generated_titles()[i].imdb_id;
    EXPECT_TRUE(std::none_of(asked.begin(), asked.end(), [&](const auto& request) {
      return request.find("/3/find/" + id) != std::string::npos;
    })) << id;
  }
}

// Lookups queued behind busy workers are dropped by the stop itself, not
// made once a worker comes free.
TEST_F(LookAheadRun, AStopDropsTheLookupsNoWorkerHasBegun) {
  // Each worker is held by a blocker, the lookups are queued behind them, and the stop comes
  // before the workers are let go. The memo is cleared because a remembered title would need no
  // request and prove nothing.
  test_support::ScopedAppData app;
  metadata::clear_title_memo();
  auto& pool = common::shared_pool();
  const auto workers = static_cast<std::ptrdiff_t>(pool.max_threads());
  std::latch busy(workers);
  std::promise<void> free;
  // A shared future, because all the blockers wait for the same signal and each holds its own
  // copy.
  const auto freed = free.get_future().share();
  std::vector<common::PoolTask<void>> blockers;
  for (std::ptrdiff_t i = 0; i < workers; ++i)
    blockers.push_back(pool.submit([&busy, freed] {
      busy.count_down();
      freed.wait();
    }));
  // Returns once every blocker is running, so no worker is left that could begin a lookup before
  // the stop.
  busy.wait();

  std::stop_source stop;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < LookAhead::DEPTH; ++i) ids.push_back(standin_.generated_titles()[i].imdb_id);
  {
    LookAhead ahead(common::ProxyChoice::direct(), stop.get_token(), true);
    ahead.want(ids);
    // Must come before the workers are freed; the other way round, a worker could begin a lookup
    // before the stop is seen.
    stop.request_stop();
    free.set_value();
    for (auto& blocker : blockers) blocker.get();
    // Once a worker has run a task queued after the lookups, it has passed them.
    const auto test_thread = std::this_thread::get_id();
    // The task may also be run by the thread that waits for it. That says nothing about the queue,
    // so another is submitted until one reports a worker's thread.
    for (bool by_worker = false; !by_worker;)
      by_worker = pool.submit([&] { return std::this_thread::get_id() != test_thread; }).get();
  }
  const auto asked = standin_.server().request_log();
  for (const auto& id : ids)
    EXPECT_TRUE(std::none_of(asked.begin(), asked.end(), [&](const auto& request) {
      return request.find("/3/find/" + id) != std::string::npos;
    })) << id;
}

// A branch's reports wait for their turn, and a question waits for every
// earlier branch, while the run's own thread goes on.
TEST(OrderedOutputTest, ReportsAndQuestionsKeepTheOrderOfOneStepAtATime) {
  // Two promises fix the interleaving: the worker's first line comes before the second title's,
  // and the worker then stays put until the held-back line has been checked.
  Recorder user;
  std::vector<std::string> expected;
  {
    OrderedOutput output(user);
    output.here().log("first title");
    // The branch takes its place in the order here, between the first and the second title,
    // whenever its reports arrive.
    auto branch = output.branch();
    std::promise<void> logged, said_after;
    auto worker = std::async(std::launch::async, [&] {
      branch->log("first title's poster");
      logged.set_value();
      said_after.get_future().wait();
      branch->progress(1, 5);
      branch->error("box", "first title's failure");
      branch->close();
    });
    logged.get_future().wait();
    output.here().log("second title");
    // Reading the events here does not race with the worker, which is waiting for said_after.
    EXPECT_EQ(user.events, (std::vector<std::string>{"log first title", "log first title's poster"}))
        << "the second title's line waits for the first title's branch";
    // Must precede the question: ask returns only after the branch has closed, and the worker
    // closes it only after this signal. Swapped, both threads would wait for ever.
    said_after.set_value();
    EXPECT_EQ(output.here().ask("duplicate", "second title"), Answer::yes);
    worker.get();
    // Called once the branch is closed and before the summary, which must come out as the last
    // event.
    output.finish();
    output.here().log("summary");
  }
  EXPECT_EQ(user.events,
            (std::vector<std::string>{"log first title", "log first title's poster", "progress 1/5",
                                      "error box: first title's failure", "log second title",
                                      "ask duplicate: second title", "log summary"}));
}

}  // namespace
}  // namespace vidorel::folders
