#include "look_ahead.h"

#include <algorithm>

#include "folder_naming.h"
#include "title_lookup.h"

namespace vidorel::folders {

LookAhead::LookAhead(common::ProxyChoice proxy, std::stop_token stop, bool enabled)
    : proxy_(std::move(proxy)), stop_(std::move(stop)), enabled_(enabled) {}

LookAhead::~LookAhead() {
  for (auto& [id, lookup] : begun_) lookup.wait();
  for (auto& lookup : dropped_) lookup.wait();
}

void LookAhead::want(const std::vector<std::string>& ids) {
  if (!enabled_) return;
  for (const auto& id : ids) {
    if (under_way() >= DEPTH || stop_.stop_requested()) return;
    if (begun_.count(id) || taken_.count(id)) continue;
    begun_.emplace(id, std::async(std::launch::async,
                                  [id, proxy = proxy_] { return metadata::lookup_title(id, proxy); }));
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
  return static_cast<std::size_t>(std::count_if(begun_.begin(), begun_.end(), [](const auto& entry) {
    return entry.second.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  }));
}

metadata::LookupOutcome LookAhead::take(const std::string& id) {
  taken_.insert(id);
  const auto found = begun_.find(id);
  if (found == begun_.end()) return metadata::lookup_title(id, proxy_);
  auto lookup = std::move(found->second);
  begun_.erase(found);
  return lookup.get();
}

void LookAhead::drop(const std::string& id) {
  taken_.insert(id);
  const auto found = begun_.find(id);
  if (found == begun_.end()) return;
  dropped_.push_back(std::move(found->second));
  begun_.erase(found);
  // Lookups already over need no keeping.
  std::erase_if(dropped_, [](auto& lookup) {
    return lookup.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
}

}  // namespace vidorel::folders
