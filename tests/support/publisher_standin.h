#pragma once

#include <memory>
#include <string>

#include "publisher_routes.h"
#include "standin_fixture.h"
#include "temp_dir.h"

namespace vidorel::test_support {

// The stand-in as publisher service and site, with an empty catalogue: the
// install configuration points publisher_service and publisher_site at it.
class PublisherStandin {
 public:
  PublisherStandin();

  standin::StandinServer& server() { return fixture_.server(); }
  standin::PublisherState& state() { return *state_; }
  std::string base_url() const { return fixture_.base_url(); }

  // Sets or clears the two addresses in the configuration in force.
  void configure(bool service, bool site);

 private:
  TempDir catalogue_;
  StandinFixture fixture_;
  std::shared_ptr<standin::PublisherState> state_;
};

// Points both publisher addresses at a loopback port where nothing listens.
void configure_unreachable_publisher();

}  // namespace vidorel::test_support
