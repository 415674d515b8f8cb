#pragma once
// A bounded map from texts to values that forgets the value least recently used first: what a
// library keeps of the statements it has run.

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace kest::fusion::sqlite {

template <typename Value>
class LruCache {
 public:
  explicit LruCache(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}
  LruCache(const LruCache&) = delete;
  LruCache& operator=(const LruCache&) = delete;

  // The value kept under the key, now the most recently used; null when there is none.
  Value* Find(const std::string& key) {
    // A library runs the same few texts in turn, most of them long: the ones used last are
    // looked at first, by their lengths and then their bytes, before the key is hashed.
    std::size_t looked = 0;
    for (auto it = entries_.begin(); it != entries_.end() && looked < kRecent; ++it, ++looked) {
      if (it->first.size() != key.size() || it->first != key) continue;
      if (it != entries_.begin()) entries_.splice(entries_.begin(), entries_, it);
      return &it->second;
    }
    if (looked < kRecent) return nullptr;  // all of them looked at
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return &it->second->second;
  }

  // Keeps the value under a key that is not kept yet, forgetting the least recently used one
  // when the cache is full.
  Value& Insert(const std::string& key, Value value) {
    entries_.emplace_front(key, std::move(value));
    index_[key] = entries_.begin();
    if (entries_.size() > capacity_) {
      index_.erase(entries_.back().first);
      entries_.pop_back();
    }
    return entries_.front().second;
  }

  void Clear() {
    index_.clear();
    entries_.clear();
  }
  std::size_t size() const { return entries_.size(); }

 private:
  // How many of the values used last Find compares with the key before it looks it up.
  static constexpr std::size_t kRecent = 6;
  std::size_t capacity_;
  std::list<std::pair<std::string, Value>> entries_;  // most recently used first
  std::unordered_map<std::string, typename std::list<std::pair<std::string, Value>>::iterator>
      index_;
};

}  // namespace kest::fusion::sqlite
