#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vidorel::common {

// Remembers values by text key for the most recently used distinct keys,
// the least recently used going first. Safe to share between threads.
template <typename Value>
class LruCache {
 public:
  explicit LruCache(std::size_t capacity) : capacity_(capacity) {}

  // The remembered value, or compute(key) remembered. compute runs outside
  // the lock; when two threads compute one key, the first value stays.
  template <typename Compute>
  Value get(std::string_view key, Compute&& compute) {
    if (auto found = find(key)) return *std::move(found);
    Value value = compute(key);
    std::lock_guard lock(mutex_);
    if (index_.find(std::string(key)) == index_.end()) insert_front(std::string(key), value);
    return value;
  }

  std::optional<Value> find(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(std::string(key));
    if (found == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
  }

  // Remembers value for key, replacing what was there.
  void put(std::string_view key, Value value) {
    std::lock_guard lock(mutex_);
    if (auto found = index_.find(std::string(key)); found != index_.end()) {
      found->second->second = std::move(value);
      order_.splice(order_.begin(), order_, found->second);
      return;
    }
    insert_front(std::string(key), std::move(value));
  }

  void clear() {
    std::lock_guard lock(mutex_);
    index_.clear();
    order_.clear();
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return order_.size();
  }

 private:
  using Entry = std::pair<std::string, Value>;

  void insert_front(std::string key, Value value) {
    order_.emplace_front(std::move(key), std::move(value));
    index_.emplace(order_.front().first, order_.begin());
    if (order_.size() > capacity_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
  }

  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::list<Entry> order_;
  std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
};

}  // namespace vidorel::common
