#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "common/proxy_choice.h"
#include "common/worker_pool.h"
#include "metadata/title_lookup.h"

namespace vidorel::folders {

// Title lookups queued on the worker pool before their turn, so a run waits
// on the network once for several titles. A lookup's outcome, failure
// included, is handed over unchanged when its title's turn comes. A stop
// drops the lookups no worker has begun.
class LookAhead {
 public:
  // Enough lookups in flight to keep the rate limit's pace with answers of
  // a tenth of a second and more (three requests a title, two rounds).
  static constexpr std::size_t DEPTH = 8;

  // enabled false: nothing is begun early and take() looks up on the spot.
  LookAhead(common::ProxyChoice proxy, std::stop_token stop, bool enabled);
  ~LookAhead();  // drops the lookups not begun and waits for those under way
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  // Queues the lookups of the first ids not yet queued or taken while fewer
  // than DEPTH are unfinished. Nothing is queued once a stop is asked.
  void want(const std::vector<std::string>& ids);
  // want() for the ids of links[next] and the few links after it, passing
  // over links without an id and ids done already.
  void want_links(const std::vector<std::string>& links, std::size_t next,
                  const std::function<bool(const std::string& id)>& done);
  // The outcome for the id: the early lookup's, or one made now (also for a
  // lookup the stop dropped).
  metadata::LookupOutcome take(const std::string& id);
  // An early lookup no longer needed (the user declined the title).
  void drop(const std::string& id);

 private:
  using Lookup = common::PoolTask<metadata::LookupOutcome>;
  std::size_t under_way() const;
  void drop_queued();

  const common::ProxyChoice proxy_;
  const std::stop_token stop_;
  const bool enabled_;
  // The stop reaches begun_ and dropped_ from the thread that asks for it.
  mutable std::mutex mutex_;
  std::map<std::string, Lookup> begun_;
  std::vector<Lookup> dropped_;
  std::set<std::string> taken_;
  std::optional<std::stop_callback<std::function<void()>>> on_stop_;
};

}  // namespace vidorel::folders
