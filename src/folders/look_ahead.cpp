/*
 * Runs title lookups early on the shared pool and hands each over when its id's turn comes. An id
 * enters taken_ once it is taken or declined, and want() skips ids in begun_ or taken_, so none is
 * queued early twice. mutex_ guards the containers because the stop callback reaches them from
 * another thread.
 */
#include "folders/look_ahead.h"

#include <algorithm>

#include "folders/folder_naming.h"
#include "metadata/title_lookup.h"

namespace vidorel::folders {

LookAhead::LookAhead(common::ProxyChoice proxy, std::stop_token stop, bool enabled)
    : proxy_(std::move(proxy)), stop_(std::move(stop)), enabled_(enabled) {
  // A stop already asked runs the callback right here, so on_stop_ is declared last, after the
  // members it uses.
  if (enabled_) on_stop_.emplace(stop_, [this] { drop_queued(); });
}

LookAhead::~LookAhead() {
  // Resetting waits for a callback running on another thread, so the members outlive it.
  on_stop_.reset();
  drop_queued();
  // What is left is under way; the handles wait for it as they go.
}

void LookAhead::drop_queued() {
  std::lock_guard lock(mutex_);
  for (auto& [id, lookup] : begun_) lookup.drop();
  for (auto& lookup : dropped_) lookup.drop();
}

void LookAhead::want(const std::vector<std::string>& ids) {
  if (!enabled_) return;
  std::lock_guard lock(mutex_);
  for (const auto& id : ids) {
    if (under_way() >= DEPTH || stop_.stop_requested()) return;
    if (begun_.count(id) || taken_.count(id)) continue;
    begun_.emplace(
        id, common::shared_pool().submit([id, proxy = proxy_] { return metadata::lookup_title(id, proxy); }));
  }
}

void LookAhead::want_links(const std::vector<std::string>& links, std::size_t next,
                           const std::function<bool(const std::string& id)>& done) {
  if (!enabled_) return;
  std::vector<std::string> ids;
  for (std::size_t i = next; i < links.size() && ids.size() <= DEPTH; ++i)
    if (const auto id = extract_imdb_id_from_url(links[i]); id && !done(*id)) ids.push_back(*id);
  want(ids);
}

std::size_t LookAhead::under_way() const {
  return static_cast<std::size_t>(
      std::count_if(begun_.begin(), begun_.end(), [](const auto& entry) { return !entry.second.ready(); }));
}

metadata::LookupOutcome LookAhead::take(const std::string& id) {
  Lookup lookup;
  {
    std::lock_guard lock(mutex_);
    taken_.insert(id);
    const auto found = begun_.find(id);
    if (found != begun_.end()) {
      lookup = std::move(found->second);
      begun_.erase(found);
    }
  }
  // Waiting outside the lock lets a stop drop the other lookups meanwhile.
  lookup.wait();
  if (!lookup.valid() || lookup.dropped()) return metadata::lookup_title(id, proxy_);
  return lookup.get();
}

void LookAhead::drop(const std::string& id) {
  std::lock_guard lock(mutex_);
  taken_.insert(id);
  const auto found = begun_.find(id);
  if (found == begun_.end()) return;
  // When drop() returns false the handle is kept, since destroying it here would wait for the
  // lookup.
  if (!found->second.drop()) dropped_.push_back(std::move(found->second));
  begun_.erase(found);
  // Lookups already over need no keeping.
  std::erase_if(dropped_, [](auto& lookup) { return lookup.ready(); });
}

}  // namespace vidorel::folders
