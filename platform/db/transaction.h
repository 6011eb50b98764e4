// The one way to run work in a transaction: TransactionScope opens a
// transaction of its own on a connection that has none open, and a savepoint
// inside the open one otherwise (the caller's, which the caller commits or
// rolls back). Commit ends the scope's part (COMMIT, or RELEASE of the
// savepoint); a scope left without Commit rolls its part back, so that in
// either case nothing of failed work stays in the database.
//
// RecordsetSnapshot keeps recordsets as they are (rows with their pending
// changes and original values, filter, position, connection) and puts them
// back on Restore: what a failed write leaves of the recordsets it worked on.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/db/ado.h"

namespace db {

class PAVENTO_API TransactionScope {
 public:
  explicit TransactionScope(Connection& connection);
  ~TransactionScope();
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

  // Whether the scope opened the transaction (false: a savepoint in the
  // caller's).
  bool Own() const { return own_; }
  // Ends the scope's part: the commit of its own transaction, or the release
  // of its savepoint. Raises the data layer's failure; the scope's part is
  // then rolled back.
  void Commit();
  // Rolls the scope's part back; nothing once committed or rolled back.
  void Rollback() noexcept;

 private:
  Connection& c_;
  bool own_;
  bool done_ = false;
};

// Runs work in a TransactionScope and commits it when work returns; an
// exception rolls the scope back and goes on.
template <class F>
auto InTransactionScope(Connection& connection, F&& work) {
  TransactionScope scope(connection);
  if constexpr (std::is_void_v<decltype(work())>) {
    work();
    scope.Commit();
  } else {
    auto result = work();
    scope.Commit();
    return result;
  }
}

class PAVENTO_API RecordsetSnapshot {
 public:
  RecordsetSnapshot() = default;
  // Keeps each recordset; a closed one is kept closed.
  explicit RecordsetSnapshot(const std::vector<com::ComPtr<Recordset>>& recordsets);
  // Puts every recordset back as it was kept (the same objects, reopened).
  void Restore() noexcept;

 private:
  struct Entry {
    com::ComPtr<Recordset> rs;
    bool open = false;
    std::shared_ptr<detail::Table> table;  // the rows as copied, else
    std::vector<uint8_t> bytes;            // as saved
    com::Variant filter;
    com::Variant bookmark;
    com::ComPtr<Connection> connection;
  };
  std::vector<Entry> entries_;
};

}  // namespace db
