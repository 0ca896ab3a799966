#include "publisher_standin.h"

namespace vidorel::test_support {
namespace {

StandinFixtureOptions options_for(const TempDir& catalogue) {
  StandinFixtureOptions options;
  options.catalogue = catalogue.path();
  return options;
}

}  // namespace

PublisherStandin::PublisherStandin()
    : fixture_(options_for(catalogue_)), state_(standin::publisher_state(fixture_.server())) {
  configure(true, true);
}

void PublisherStandin::configure(bool service, bool site) {
  // Works on a copy of the configuration in force, so the other addresses set by the fixture stay.
  auto config = common::install_config();
  config.publisher_service = service ? base_url() : "";
  config.publisher_site = site ? base_url() : "";
  common::set_install_config(config);
}

void configure_unreachable_publisher() {
  // A port that was just free: bound by the stand-in, which then stops.
  std::string address;
  {
    TempDir empty;
    standin::StandinOptions options;
    options.catalogue = empty.path();
    // Declared after empty, so it is destroyed first and its catalogue folder outlives it.
    standin::StandinServer closed(options);
    if (closed.start()) address = closed.base_url();
  }
  auto config = common::install_config();
  config.publisher_service = address;
  config.publisher_site = address;
  common::set_install_config(config);
}

}  // namespace vidorel::test_support
