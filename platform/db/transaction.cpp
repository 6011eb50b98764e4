#include "platform/db/transaction.h"

#include <atomic>

#include "platform/db/internal.h"

namespace db {

namespace {
std::atomic<unsigned> g_savepoints{0};
}

TransactionScope::TransactionScope(Connection& connection) : c_(connection), own_(!connection.InTransaction()) {
  if (own_) {
    c_.BeginTrans();
  } else {
    savepoint_ = "pavento_scope_" + std::to_string(++g_savepoints);
    c_.state().exec(("SAVEPOINT " + savepoint_).c_str(), false);
  }
}

TransactionScope::~TransactionScope() { Rollback(); }

void TransactionScope::Commit() {
  if (done_) return;
  try {
    if (own_) c_.CommitTrans();
    else c_.state().exec(("RELEASE " + savepoint_).c_str(), false);
  } catch (...) {
    Rollback();
    throw;
  }
  done_ = true;
}

void TransactionScope::Rollback() noexcept {
  if (done_) return;
  done_ = true;
  try {
    if (!c_.InTransaction()) return;
    if (own_) c_.RollbackTrans();
    else c_.state().exec(("ROLLBACK TO " + savepoint_ + "; RELEASE " + savepoint_).c_str());
  } catch (...) {
  }
}

RecordsetSnapshot::RecordsetSnapshot(const std::vector<com::ComPtr<Recordset>>& recordsets) {
  for (const auto& rs : recordsets) {
    Entry e;
    e.rs = rs;
    e.open = rs->State() == adStateOpen;
    if (e.open) {
      e.filter = rs->Filter();
      e.connection = rs->ActiveConnection();
      rs->Save(e.bytes);
      if (rs->RecordCount() > 0 && !rs->EndOfFile() && !rs->BOF()) e.bookmark = rs->Bookmark();
    }
    entries_.push_back(std::move(e));
  }
}

void RecordsetSnapshot::Restore() noexcept {
  for (Entry& e : entries_) {
    try {
      if (e.rs->State() == adStateOpen) e.rs->Close();
      if (!e.open) continue;
      e.rs->Open(e.bytes);
      e.rs->ActiveConnection(e.connection.get());
      e.rs->Filter(e.filter);
      if (!e.bookmark.is_empty()) e.rs->Bookmark(e.bookmark);
    } catch (...) {
    }
  }
}

}  // namespace db
