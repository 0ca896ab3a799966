// The whole demo catalogue as one batch run, cold (empty response cache) and
// warm (title records cached, images fetched again), with latency injected on
// every answer of the stand-in. Comparing the 0 ms and 30 ms runs splits the
// wall time into waiting on the network and everything else (imaging, disk).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "app_data.h"
#include "batch_run.h"
#include "install_config.h"
#include "log.h"
#include "poster_store.h"
#include "settings_store.h"
#include "standin_server.h"
#include "title_lookup.h"

namespace {

namespace fs = std::filesystem;
using namespace vidorel;

struct QuietInteraction : folders::BatchInteraction {
  void log(std::string_view) override {}
  void progress(int, int) override {}
  folders::Answer ask(std::string_view, std::string_view) override { return folders::Answer::yes; }
  void error(std::string_view, std::string_view) override {}
};

fs::path fresh_dir(const char* what) {
  std::random_device device;
  auto dir =
      fs::temp_directory_path() / ("vidorel-bench-" + std::string(what) + "-" + std::to_string(device()));
  fs::create_directories(dir);
  return dir;
}

const std::vector<std::string> DEMO_LINKS = {"tt9000001", "tt9000002", "tt9000011", "tt9000003", "tt9000004"};
constexpr int DEMO_TITLES = 7;  // the collection brings two more films

// Arguments: latency in ms, warm (1) or cold (0).
void BM_DemoBatch(benchmark::State& state) {
  const auto latency = std::chrono::milliseconds(state.range(0));
  const bool warm = state.range(1) != 0;

  standin::StandinOptions options;
  options.catalogue = fs::path(VIDOREL_SOURCE_DIR) / "resources" / "demo";
  standin::StandinServer server(options);
  if (!server.start()) {
    state.SkipWithError("the stand-in did not start");
    return;
  }
  standin::Fault slow;
  slow.delay = latency;
  server.set_fault("*", slow);

  common::InstallConfig config;
  config.tmdb_api_key = server.api_key();
  config.tmdb_api_base = config.tmdb_image_base = config.translate_base = server.base_url();
  common::set_install_config(config);

  const fs::path app = fresh_dir("app");
  common::set_app_data_dir_for_testing(app);
  settings::forget_settings_copy_for_testing();
  QuietInteraction ui;

  auto one_run = [&] {
    const fs::path library = fresh_dir("library");
    folders::BatchOptions batch;
    batch.links = DEMO_LINKS;
    batch.save_path = library.string();
    batch.collection = true;
    folders::BatchState run_state;
    metadata::clear_title_memo();
    folders::save_movies(batch, run_state, ui);
    fs::remove_all(library);
  };
  if (warm) one_run();  // fills the response cache

  const auto requests_before = server.requests_total();
  for (auto _ : state) {
    if (!warm) fs::remove_all(app / "cache");
    fs::remove(app / "imdb_index.json");
    fs::remove(app / "film_history.json");
    const auto start = std::chrono::steady_clock::now();
    one_run();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["requests_per_run"] = (server.requests_total() - requests_before) / runs;
  state.counters["titles"] = DEMO_TITLES;
  server.stop();
  fs::remove_all(app);
}

BENCHMARK(BM_DemoBatch)
    ->ArgNames({"latency_ms", "warm"})
    ->Args({0, 0})
    ->Args({30, 0})
    ->Args({0, 1})
    ->Args({30, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A batch of made-up titles (films, series, films of collections), cold,
// without latency: how the time per title holds as a library grows.
// Argument: the number of titles.
void BM_GeneratedBatch(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  standin::StandinOptions options;
  options.generated_titles = count;
  options.api_key = "0123456789abcdef0123456789abcdef";
  standin::StandinServer server(options);
  if (!server.start()) {
    state.SkipWithError("the stand-in did not start");
    return;
  }
  common::InstallConfig config;
  config.tmdb_api_key = server.api_key();
  config.tmdb_api_base = config.tmdb_image_base = config.translate_base = server.base_url();
  common::set_install_config(config);
  std::vector<std::string> links;
  for (const auto& title : server.generated()->titles()) links.push_back(title.imdb_id);

  const fs::path app = fresh_dir("app");
  common::set_app_data_dir_for_testing(app);
  settings::forget_settings_copy_for_testing();
  QuietInteraction ui;
  for (auto _ : state) {
    fs::remove_all(app / "cache");
    fs::remove(app / "imdb_index.json");
    fs::remove(app / "film_history.json");
    const fs::path library = fresh_dir("library");
    folders::BatchOptions batch;
    batch.links = links;
    batch.save_path = library.string();
    folders::BatchState run_state;
    metadata::clear_title_memo();
    const auto start = std::chrono::steady_clock::now();
    folders::save_movies(batch, run_state, ui);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    fs::remove_all(library);
  }
  state.counters["titles"] = static_cast<double>(count);
  state.counters["titles_per_second"] = benchmark::Counter(
      static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  server.stop();
  fs::remove_all(app);
}

BENCHMARK(BM_GeneratedBatch)
    ->ArgName("titles")
    ->Arg(20)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
