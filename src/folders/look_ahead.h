#pragma once

#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "proxy_choice.h"
#include "title_lookup.h"

namespace vidorel::folders {

// Title lookups begun before their turn, so a run waits on the network once
// for several titles. A lookup's outcome, failure included, is handed over
// unchanged when its title's turn comes.
class LookAhead {
 public:
  static constexpr std::size_t DEPTH = 3;

  // enabled false: nothing is begun early and take() looks up on the spot.
  LookAhead(common::ProxyChoice proxy, std::stop_token stop, bool enabled);
  ~LookAhead();  // waits for the lookups under way; their outcomes are dropped
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  // Begins the lookups of the first ids not yet begun or taken while fewer
  // than DEPTH are under way. Nothing begins once a stop is asked.
  void want(const std::vector<std::string>& ids);
  // want() for the ids of links[next] and the few links after it, passing
  // over links without an id and ids done already.
  void want_links(const std::vector<std::string>& links, std::size_t next,
                  const std::function<bool(const std::string& id)>& done);
  // The outcome for the id: the early lookup's, or one made now.
  metadata::LookupOutcome take(const std::string& id);
  // An early lookup no longer needed (the user declined the title).
  void drop(const std::string& id);

 private:
  const common::ProxyChoice proxy_;
  const std::stop_token stop_;
  std::size_t under_way() const;

  const bool enabled_;
  std::map<std::string, std::future<metadata::LookupOutcome>> begun_;
  std::vector<std::future<metadata::LookupOutcome>> dropped_;
  std::set<std::string> taken_;
};

}  // namespace vidorel::folders
