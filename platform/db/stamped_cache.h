// Values read from a connection's tables, kept by key for as long as no row
// of those tables changes (Connection::StampOf): read again after a change
// through the connection, a rollback or another connection's commit. One
// cache serves every connection and thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/db/ado.h"

namespace db {

template <class Key, class Value>
class StampedCache {
 public:
  // tables: names that outlive the cache (literals). At capacity entries
  // the cache starts anew.
  StampedCache(std::initializer_list<std::wstring_view> tables, size_t capacity = 1024)
      : tables_(tables), capacity_(capacity) {}

  // The value of key: the one kept, when its tables are as they were when
  // it was read, else load() read now and kept. load's errors pass through
  // and keep nothing.
  template <class Load>
  std::shared_ptr<const Value> get(Connection& c, const Key& key, Load&& load) {
    const Connection::TablesStamp stamp = c.StampOf(tables_);  // before the reading: never older than it
    std::pair<uint64_t, Key> at{stamp.connection, key};
    {
      std::lock_guard lock(m_);
      auto it = kept_.find(at);
      if (it != kept_.end() && it->second.first == stamp) return it->second.second;
    }
    auto value = std::make_shared<const Value>(load());
    std::lock_guard lock(m_);
    if (kept_.size() >= capacity_) kept_.clear();
    kept_[std::move(at)] = {stamp, value};
    return value;
  }
  // As above for a connection that may be null: then load() is read now and
  // nothing is kept (its reading reports the missing connection).
  template <class Load>
  std::shared_ptr<const Value> get(Connection* c, const Key& key, Load&& load) {
    if (!c) return std::make_shared<const Value>(load());
    return get(*c, key, std::forward<Load>(load));
  }

 private:
  std::vector<std::wstring_view> tables_;
  size_t capacity_;
  std::mutex m_;
  std::map<std::pair<uint64_t, Key>, std::pair<Connection::TablesStamp, std::shared_ptr<const Value>>> kept_;
};

}  // namespace db
