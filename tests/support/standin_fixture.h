#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/install_config.h"
#include "standin_server.h"
#include "temp_dir.h"

namespace vidorel::test_support {

inline constexpr const char* TEST_TMDB_API_KEY = "0123456789abcdef0123456789abcdef";

// tests/data/standin
std::filesystem::path standin_test_catalogue();

// Options for a stand-in of our own (extra routes before start): the test
// catalogue and the test key.
standin::StandinOptions test_standin_options();

// A self-signed certificate for 127.0.0.1 and localhost, made now with the
// openssl tool; the certificate is its own CA. Nothing when openssl fails.
std::optional<standin::TlsFiles> make_test_certificate(const std::filesystem::path& dir);

struct StandinFixtureOptions {
  std::filesystem::path catalogue = standin_test_catalogue();  // empty: generated titles only
  bool tls = false;
  bool trust_certificate = true;  // with tls: put the test CA in the configuration
  // Replace the wait between TMDB attempts by a recorder (no real sleeping).
  bool record_waits = true;
  // Made-up titles served beside the catalogue's (standin::GeneratedCatalogue).
  std::size_t generated_titles = 0;
};

// The stand-in started in-process on a free loopback port, with the install
// configuration pointing every TMDB and translate address at it and the test
// key set. The previous configuration comes back when the fixture goes.
class StandinFixture {
 public:
  explicit StandinFixture(StandinFixtureOptions options = {});
  ~StandinFixture();
  StandinFixture(const StandinFixture&) = delete;
  StandinFixture& operator=(const StandinFixture&) = delete;

  standin::StandinServer& server() { return *server_; }
  std::string base_url() const { return server_->base_url(); }
  // The generated titles; empty when none were asked for.
  const std::vector<standin::GeneratedTitle>& generated_titles() const;
  // The waits between attempts asked for since the start.
  std::vector<std::chrono::seconds> waits() const;
  const std::optional<standin::TlsFiles>& tls_files() const { return tls_; }

 private:
  TempDir dir_;
  std::optional<standin::TlsFiles> tls_;
  std::unique_ptr<standin::StandinServer> server_;
  common::InstallConfig previous_;
  bool recording_ = false;
  mutable std::mutex waits_mutex_;
  std::vector<std::chrono::seconds> waits_;
};

}  // namespace vidorel::test_support
