#include "standin_fixture.h"

#include <cstdlib>
#include <stdexcept>

#include "metadata/title_lookup.h"
#include "metadata/tmdb_client.h"

namespace vidorel::test_support {

std::filesystem::path standin_test_catalogue() {
  return std::filesystem::path(VIDOREL_TEST_DATA_DIR) / "standin";
}

standin::StandinOptions test_standin_options() {
  standin::StandinOptions options;
  options.catalogue = standin_test_catalogue();
  options.api_key = TEST_TMDB_API_KEY;
  return options;
}

std::optional<standin::TlsFiles> make_test_certificate(const std::filesystem::path& dir) {
  standin::TlsFiles files{dir / "standin-cert.pem", dir / "standin-key.pem"};
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
      " -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
      files.private_key.string() + "' -out '" + files.certificate.string() + "' >/dev/null 2>&1";
  // A zero exit status alone is not enough: the certificate must also be on disk.
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(files.certificate)) return std::nullopt;
  return files;
}

StandinFixture::StandinFixture(StandinFixtureOptions options) : previous_(common::install_config()) {
  standin::StandinOptions server_options;
  server_options.catalogue = options.catalogue;
  server_options.api_key = TEST_TMDB_API_KEY;
  server_options.generated_titles = options.generated_titles;
  if (options.tls) {
    tls_ = make_test_certificate(dir_.path());
    if (!tls_) throw std::runtime_error("openssl could not make a test certificate");
    server_options.tls = tls_;
  }
  server_ = std::make_unique<standin::StandinServer>(server_options);
  std::string error;
  // The configuration is still untouched here, which matters because a throwing constructor never
  // runs its destructor.
  if (!server_->start(&error)) throw std::runtime_error("stand-in did not start: " + error);

  common::InstallConfig config = previous_;
  config.tmdb_api_key = TEST_TMDB_API_KEY;
  config.tmdb_api_base = server_->base_url();
  config.tmdb_image_base = server_->base_url();
  config.translate_base = server_->base_url();
  // Overwritten in both cases, so a bundle from the previous configuration cannot leak into the
  // test.
  config.ca_bundle = options.tls && options.trust_certificate ? tls_->certificate.string() : "";
  common::set_install_config(config);
  metadata::clear_title_memo();

  if (options.record_waits) {
    recording_ = true;
    // The recorder holds this, so the destructor must remove it before the members go. Waits are
    // cut to whole seconds: 1500 ms is kept as 1 s.
    metadata::set_tmdb_sleeper([this](std::chrono::milliseconds wait) {
      std::lock_guard lock(waits_mutex_);
      waits_.push_back(std::chrono::duration_cast<std::chrono::seconds>(wait));
    });
  }
}

StandinFixture::~StandinFixture() {
  if (recording_) metadata::set_tmdb_sleeper({});
  metadata::clear_title_memo();
  server_->stop();
  common::set_install_config(previous_);
}

const std::vector<standin::GeneratedTitle>& StandinFixture::generated_titles() const {
  // Static, so the returned reference stays valid when the server has no generated catalogue.
  static const std::vector<standin::GeneratedTitle> none;
  return server_->generated() ? server_->generated()->titles() : none;
}

std::vector<std::chrono::seconds> StandinFixture::waits() const {
  std::lock_guard lock(waits_mutex_);
  return waits_;
}

}  // namespace vidorel::test_support
