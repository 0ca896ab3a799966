// The whole demo catalogue as one batch run, cold (empty response cache) and
// warm (title records cached, images fetched again), with latency injected on
// every answer of the stand-in. Comparing the 0 ms and 30 ms runs splits the
// wall time into waiting on the network and everything else (imaging, disk).
// Generated batches of 20 to 200 titles show how the time per title holds and,
// cold at 100 ms with the look-ahead on and off, how much of the waiting a run
// overlaps, against the floor that TMDB's request limit sets. Batches of films
// only and of series only give the API requests per title of each kind, the
// busiest second and the run's peak threads and resident size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "common/app_data.h"
#include "common/install_config.h"
#include "common/log.h"
#include "folders/batch_run.h"
#include "imaging/poster_store.h"
#include "metadata/title_lookup.h"
#include "settings/settings_store.h"
#include "standin_server.h"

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
  server.generated()->make_images(4);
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

// What one cold run of a batch did, as the stand-in saw it.
struct RunFigures {
  double wall_s = 0;
  std::uint64_t requests = 0;
  std::uint64_t api_requests = 0;  // TMDB API ("/3/..."), the ones the token bucket holds to 40 a second
  std::size_t max_per_second = 0;  // most requests that arrived within any one second
  std::size_t max_api_per_second = 0;
};

// The largest number of arrivals inside any window of one second.
std::size_t busiest_second(const std::vector<std::chrono::steady_clock::time_point>& times) {
  std::size_t best = 0, first = 0;
  for (std::size_t last = 0; last < times.size(); ++last) {
    while (times[last] - times[first] >= std::chrono::seconds(1)) ++first;
    best = std::max(best, last - first + 1);
  }
  return best;
}

constexpr int TMDB_REQUESTS_PER_SECOND = 40;
constexpr auto COLD_LATENCY = std::chrono::milliseconds(100);
// Titles timed alone for the critical path: one cycle of the generated kinds
// (films, series of 1 to 3 seasons, films of collections).
constexpr std::size_t TIMED_ALONE = 10;

// A stand-in with count generated titles, its pictures made beforehand, and
// the programs' app data in a fresh folder.
class GeneratedBench {
 public:
  explicit GeneratedBench(std::size_t count, std::optional<standin::GeneratedKind> only = std::nullopt) {
    standin::StandinOptions options;
    options.generated_titles = count;
    options.generated_kind = only;
    options.api_key = "0123456789abcdef0123456789abcdef";
    server_ = std::make_unique<standin::StandinServer>(options);
    started_ = server_->start();
    if (!started_) return;
    server_->generated()->make_images(4);
    common::InstallConfig config;
    config.tmdb_api_key = server_->api_key();
    config.tmdb_api_base = config.tmdb_image_base = config.translate_base = server_->base_url();
    common::set_install_config(config);
    for (const auto& title : server_->generated()->titles()) links_.push_back(title.imdb_id);
    app_ = fresh_dir("app");
    common::set_app_data_dir_for_testing(app_);
    settings::forget_settings_copy_for_testing();
  }
  ~GeneratedBench() {
    server_->stop();
    std::error_code ec;
    fs::remove_all(app_, ec);
  }
  bool started() const { return started_; }
  const std::vector<std::string>& links() const { return links_; }

  // One run with an empty response cache and title memo, latency on every answer.
  RunFigures cold_run(const std::vector<std::string>& links, bool look_ahead,
                      std::chrono::milliseconds latency) {
    server_->clear_faults();
    if (latency.count() > 0) {
      standin::Fault slow;
      slow.delay = latency;
      server_->set_fault("*", slow);
    }
    fs::remove_all(app_ / "cache");
    fs::remove(app_ / "imdb_index.json");
    fs::remove(app_ / "film_history.json");
    metadata::clear_title_memo();
    const fs::path library = fresh_dir("library");
    folders::BatchOptions batch;
    batch.links = links;
    batch.save_path = library.string();
    batch.look_ahead = look_ahead;
    folders::BatchState run_state;

    const auto arrivals_before = server_->arrivals().size();
    const auto requests_before = server_->requests_total();
    const auto start = std::chrono::steady_clock::now();
    folders::save_movies(batch, run_state, ui_);
    RunFigures figures;
    figures.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.requests = server_->requests_total() - requests_before;
    const auto arrivals = server_->arrivals();
    std::vector<std::chrono::steady_clock::time_point> all, api;
    for (std::size_t i = arrivals_before; i < arrivals.size(); ++i) {
      all.push_back(arrivals[i].at);
      if (std::string_view(arrivals[i].path).starts_with("/3/")) api.push_back(arrivals[i].at);
    }
    figures.api_requests = api.size();
    figures.max_per_second = busiest_second(all);
    figures.max_api_per_second = busiest_second(api);
    fs::remove_all(library);
    return figures;
  }

 private:
  std::unique_ptr<standin::StandinServer> server_;
  bool started_ = false;
  std::vector<std::string> links_;
  fs::path app_;
  QuietInteraction ui_;
};

// The slowest title of one cycle, each alone in a cold batch one step at a
// time with the cold latency: what a run cannot go below however much it
// overlaps. The same for every batch size, so measured once.
double slowest_title_alone_s() {
  static std::optional<double> slowest;
  if (!slowest) {
    GeneratedBench bench(TIMED_ALONE);
    double worst = 0;
    for (const auto& link : bench.links())
      worst = std::max(worst, bench.cold_run({link}, false, COLD_LATENCY).wall_s);
    slowest = worst;
  }
  return *slowest;
}

// A batch of generated titles, cold, with 100 ms before every answer of the
// stand-in (API, images and translation alike), with the look-ahead on or off.
// Besides the wall time: the requests, the busiest second at the stand-in, the
// floor that the 40-a-second limit sets (API requests / 40), the same batch's
// local work (a cold run without latency) and a critical-path estimate,
// max(rate floor, slowest title alone + local work).
// Arguments: the number of titles, look-ahead (1) or one step at a time (0).
void BM_ColdBatch(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const bool look_ahead = state.range(1) != 0;
  const double alone_s = slowest_title_alone_s();
  GeneratedBench bench(count);
  if (!bench.started()) {
    state.SkipWithError("the stand-in did not start");
    return;
  }
  const RunFigures local = bench.cold_run(bench.links(), look_ahead, std::chrono::milliseconds(0));
  RunFigures figures;
  for (auto _ : state) {
    figures = bench.cold_run(bench.links(), look_ahead, COLD_LATENCY);
    state.SetIterationTime(figures.wall_s);
  }
  const double rate_floor_s = static_cast<double>(figures.api_requests) / TMDB_REQUESTS_PER_SECOND;
  state.counters["titles"] = static_cast<double>(count);
  state.counters["wall_s"] = figures.wall_s;
  state.counters["requests"] = static_cast<double>(figures.requests);
  state.counters["api_requests"] = static_cast<double>(figures.api_requests);
  state.counters["max_per_s"] = static_cast<double>(figures.max_per_second);
  state.counters["max_api_per_s"] = static_cast<double>(figures.max_api_per_second);
  state.counters["rate_floor_s"] = rate_floor_s;
  state.counters["local_work_s"] = local.wall_s;
  // Near 40 here, the local work includes waits for the token bucket.
  state.counters["local_max_api_per_s"] = static_cast<double>(local.max_api_per_second);
  state.counters["slowest_alone_s"] = alone_s;
  state.counters["critical_path_s"] = std::max(rate_floor_s, alone_s + local.wall_s);
}

BENCHMARK(BM_ColdBatch)
    ->ArgNames({"titles", "look_ahead"})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({200, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A number from /proc/self/status ("Threads:", "VmHWM:" in kB); 0 when absent.
long status_number(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return 0;
}

// The most threads and the peak resident size of this process while it
// lives. The peak is reset at the start where the kernel lets it be, so
// earlier runs of the program do not count (the stand-in's own do).
class ProcessPeaks {
 public:
  ProcessPeaks() {
    std::ofstream("/proc/self/clear_refs") << "5";
    threads_before_ = status_number("Threads:");
    sampler_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        peak_threads_ = std::max(peak_threads_.load(), status_number("Threads:"));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  void stop() {
    sampler_.request_stop();
    if (sampler_.joinable()) sampler_.join();
  }
  long threads_before() const { return threads_before_; }
  long peak_threads() const { return peak_threads_; }
  double peak_rss_mb() const { return static_cast<double>(status_number("VmHWM:")) / 1024.0; }

 private:
  long threads_before_ = 0;
  std::atomic<long> peak_threads_{0};
  std::jthread sampler_;
};

// Cold batches of films only or of series only, 100 ms before every answer,
// with the look-ahead: the wall time, the API requests per title, the busiest
// second of API requests (never past TMDB's 40), the same batch's local work
// (a cold run without latency) and the process's peak threads
// (the sampler's and the stand-in's included, its count before the run beside)
// and peak resident size (the stand-in's pictures included).
// Arguments: the number of titles, series (1) or films (0).
void BM_ColdKindBatch(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const auto kind = state.range(1) != 0 ? standin::GeneratedKind::series : standin::GeneratedKind::film;
  GeneratedBench bench(count, kind);
  if (!bench.started()) {
    state.SkipWithError("the stand-in did not start");
    return;
  }
  // The same batch without latency: the local work that bounds the run once
  // the requests overlap.
  const RunFigures local = bench.cold_run(bench.links(), true, std::chrono::milliseconds(0));
  RunFigures figures;
  long threads_before = 0, peak_threads = 0;
  double peak_rss_mb = 0;
  for (auto _ : state) {
    ProcessPeaks peaks;
    figures = bench.cold_run(bench.links(), true, COLD_LATENCY);
    peaks.stop();
    threads_before = peaks.threads_before();
    peak_threads = peaks.peak_threads();
    peak_rss_mb = peaks.peak_rss_mb();
    state.SetIterationTime(figures.wall_s);
  }
  state.counters["titles"] = static_cast<double>(count);
  state.counters["wall_s"] = figures.wall_s;
  state.counters["api_requests"] = static_cast<double>(figures.api_requests);
  state.counters["api_per_title"] = static_cast<double>(figures.api_requests) / static_cast<double>(count);
  state.counters["max_api_per_s"] = static_cast<double>(figures.max_api_per_second);
  state.counters["max_per_s"] = static_cast<double>(figures.max_per_second);
  state.counters["rate_floor_s"] = static_cast<double>(figures.api_requests) / TMDB_REQUESTS_PER_SECOND;
  state.counters["local_work_s"] = local.wall_s;
  state.counters["threads_before"] = static_cast<double>(threads_before);
  state.counters["peak_threads"] = static_cast<double>(peak_threads);
  state.counters["peak_rss_mb"] = peak_rss_mb;
}

BENCHMARK(BM_ColdKindBatch)
    ->ArgNames({"titles", "series"})
    ->Args({20, 0})
    ->Args({200, 0})
    ->Args({20, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 200 titles one step at a time take minutes at 100 ms: registered only when
// VIDOREL_BENCH_LONG=1 is set.
[[maybe_unused]] const bool long_cases_registered = [] {
  const char* wanted = std::getenv("VIDOREL_BENCH_LONG");
  if (!wanted || std::string_view(wanted) != "1") return false;
  benchmark::RegisterBenchmark("BM_ColdBatchLong", BM_ColdBatch)
      ->ArgNames({"titles", "look_ahead"})
      ->Args({200, 0})
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  return true;
}();

}  // namespace
