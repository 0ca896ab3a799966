// A whole batch run in a network where only a SOCKS5 proxy leads out: the
// stand-in answers only the proxy (microsocks connecting from 127.0.0.2) and
// drops every direct connection.
#include <gtest/gtest.h>

#include "folders/batch_run.h"
#include "folders/folder_naming.h"
#include "imaging/image_fetch.h"
#include "imaging/poster_store.h"
#include "proxy_fixtures.h"
#include "settings/settings_store.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::folders {
namespace {

namespace fs = std::filesystem;

const char* USER = "vidorel";
const char* PASSWORD = "runPass7";
const char* PROXY_SOURCE = "127.0.0.2";
// The season folders and the second composite expected below come from this title's entry in the
// demo catalogue.
const std::string SALT_ROADS = "https://www.imdb.com/title/tt9000002/";

// Lets a batch run unattended: questions are answered yes, and errors are kept as "title: text"
// for the test to inspect.
struct QuietInteraction : BatchInteraction {
  std::vector<std::string> errors;
  void log(std::string_view) override {}
  void progress(int, int) override {}
  Answer ask(std::string_view, std::string_view) override { return Answer::yes; }
  void error(std::string_view title, std::string_view text) override {
    errors.push_back(std::string(title) + ": " + std::string(text));
  }
};

// Counts occurrences that do not overlap, so "aa" is found twice in "aaaa". The part must not be
// empty, or the search would never advance.
size_t count(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(ImageFetchRun, PostersOfAllKindsComeThroughTheProxyWhenOnlyItLeadsOut) {
  std::string skip;
  auto proxy = test_support::ProxyProcess::microsocks(USER, PASSWORD, skip, PROXY_SOURCE);
  if (!proxy) GTEST_SKIP() << skip;
  // Both runs write to the log in this one directory, so its notes add up across them.
  test_support::ScopedAppData app;
  test_support::StandinFixture standin({.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo"});
  // Pauses between poster attempts become no-ops, so retries cost no waiting time.
  imaging::set_poster_retry_sleeper_for_testing([](std::chrono::milliseconds) {});
  settings::save_user_settings(proxy->user_settings("socks5", USER, PASSWORD));
  standin.server().set_fault("*", *standin::parse_fault(std::string("peer=") + PROXY_SOURCE));

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    test_support::TempDir library;
    BatchOptions options;  // made anew for every run, as the programs do
    options.links = {SALT_ROADS};
    options.save_path = library.path().string();
    options.dub = true;
    BatchState state;
    QuietInteraction ui;
    const auto result = save_movies(options, state, ui);
    // front() is evaluated only if the check fails, when the list has an entry.
    EXPECT_TRUE(ui.errors.empty()) << ui.errors.front();
    EXPECT_EQ(result.links_failed, 0);
    EXPECT_EQ(result.posters_failed, 0);
    // Fatal, because the next line takes the first folder.
    ASSERT_EQ(result.folders.size(), 1u);
    const auto& folder = result.folders[0];
    EXPECT_TRUE(fs::exists(folder / "foldericon.ico"));
    EXPECT_TRUE(fs::exists(folder / "composite_Salt Roads_1.jpg")) << "the second poster came too";
    for (const char* season : {"Salt Roads Dub S01", "Salt Roads Dub S02", "Salt Roads Dub S03"})
      EXPECT_TRUE(fs::exists(folder / season / "foldericon.jpg")) << season;
    // The route belongs to this run's options, so the second run starts direct again instead of
    // inheriting the switch.
    EXPECT_TRUE(options.image_route->through_proxy());
    // One direct attempt per run; after it the run goes through the proxy at once.
    EXPECT_EQ(count(test_support::read_text(app / "orvanta.log"), imaging::PROXY_FALLBACK_NOTE),
              static_cast<size_t>(run));
  }
  // The sleeper hook is shared beyond this test, so the no-op is taken out again.
  imaging::set_poster_retry_sleeper_for_testing({});
}

}  // namespace
}  // namespace vidorel::folders
