// Cold title lookups against the in-process stand-in with 30 ms added to
// every answer: wall time and TCP connections, with and without reuse.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

#include "common/app_data.h"
#include "common/http_client.h"
#include "common/install_config.h"
#include "metadata/title_lookup.h"
#include "metadata/tmdb_client.h"
#include "settings/proxy_settings.h"
#include "standin_server.h"

namespace {

using namespace vidorel;

// A fresh stand-in per run (a new port, so the pool starts empty), over TLS
// when asked, with a certificate made now.
class LookupStandin {
 public:
  explicit LookupStandin(bool tls) {
    dir_ =
        std::filesystem::temp_directory_path() / ("vidorel-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
    common::set_app_data_dir_for_testing(dir_);
    standin::StandinOptions options;
    options.catalogue = std::filesystem::path(VIDOREL_SOURCE_DIR) / "tests" / "data" / "standin";
    options.api_key = "0123456789abcdef0123456789abcdef";
    std::string ca;
    if (tls) {
      options.tls = standin::TlsFiles{dir_ / "cert.pem", dir_ / "key.pem"};
      const std::string command =
          "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost"
          " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
          options.tls->private_key.string() + "' -out '" + options.tls->certificate.string() +
          "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl failed");
      ca = options.tls->certificate.string();
    }
    server_ = std::make_unique<standin::StandinServer>(options);
    server_->set_fault("*", *standin::parse_fault("delay=30"));
    std::string error;
    if (!server_->start(&error)) throw std::runtime_error(error);
    auto config = common::install_config();
    config.tmdb_api_key = options.api_key;
    config.tmdb_api_base = config.tmdb_image_base = config.translate_base = server_->base_url();
    config.ca_bundle = ca;
    common::set_install_config(config);
    metadata::setup_cache();
  }
  ~LookupStandin() {
    server_->stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  standin::StandinServer& server() { return *server_; }

  // Memo and cache emptied: the next lookup asks the stand-in.
  void make_cold() {
    metadata::clear_title_memo();
    std::error_code ec;
    std::filesystem::remove(metadata::get_cache_path("movie_info_tt1000001"), ec);
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<standin::StandinServer> server_;
};

void report(benchmark::State& state, std::uint64_t server_connections, std::uint64_t client_connections) {
  const double iterations = static_cast<double>(state.iterations());
  state.counters["tcp_connections"] = static_cast<double>(server_connections);
  state.counters["tcp_connections_per_iteration"] = static_cast<double>(server_connections) / iterations;
  state.counters["client_sockets"] = static_cast<double>(client_connections);
}

// count cold lookups one after the other per iteration, as a batch run makes
// them. One cold lookup: find, then the two details requests in parallel =
// 2 x 30 ms on the critical path.
void run_cold_lookups(benchmark::State& state, int count) {
  LookupStandin standin(state.range(1) != 0);
  common::set_http_connection_reuse(state.range(0) != 0);
  const auto server_before = standin.server().connections_accepted();
  const auto client_before = common::http_connections_opened();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      state.PauseTiming();
      standin.make_cold();
      state.ResumeTiming();
      auto record = metadata::get_movie_or_tv_info("tt1000001", settings::user_proxy());
      if (!record) state.SkipWithError("lookup failed");
      benchmark::DoNotOptimize(record);
    }
  }
  report(state, standin.server().connections_accepted() - server_before,
         common::http_connections_opened() - client_before);
  common::set_http_connection_reuse(true);
}

void BM_ColdLookup(benchmark::State& state) { run_cold_lookups(state, 1); }
BENCHMARK(BM_ColdLookup)
    ->ArgNames({"reuse", "tls"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// With reuse the connections opened for 20 lookups stay at the pool's size.
void BM_Batch20ColdLookups(benchmark::State& state) { run_cold_lookups(state, 20); }
BENCHMARK(BM_Batch20ColdLookups)
    ->ArgNames({"reuse", "tls"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
