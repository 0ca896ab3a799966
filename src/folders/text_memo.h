/*
 * A list ordered by last use owns the entries and a hash map finds them, both changed together
 * under one mutex. A hit moves its entry to the front; a miss computes, inserts at the front and
 * drops the last entry once over capacity.
 */
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vidorel::folders {

// Remembers the results of a pure text function for the most recently used
// distinct inputs. Safe to share between threads.
template <typename Value>
class TextMemo {
 public:
  explicit TextMemo(std::size_t capacity) : capacity_(capacity) {}

  template <typename Compute>
  Value get(std::string_view key, Compute&& compute) {
    {
      std::lock_guard lock(mutex_);
      if (auto found = index_.find(std::string(key)); found != index_.end()) {
        // Splicing keeps list iterators valid, so the map needs no update.
        order_.splice(order_.begin(), order_, found->second);
        return found->second->second;
      }
    }
    // Computed unlocked: two threads may both miss the same key, and the second check keeps one
    // entry.
    Value value = compute(key);
    std::lock_guard lock(mutex_);
    if (index_.find(std::string(key)) == index_.end()) {
      order_.emplace_front(std::string(key), value);
      index_.emplace(order_.front().first, order_.begin());
      if (order_.size() > capacity_) {
        // The key is read from the last entry, so the map goes first.
        index_.erase(order_.back().first);
        order_.pop_back();
      }
    }
    return value;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return order_.size();
  }

 private:
  using Entry = std::pair<std::string, Value>;
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::list<Entry> order_;
  std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
};

}  // namespace vidorel::folders
