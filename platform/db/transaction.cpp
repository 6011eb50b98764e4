#include "platform/db/transaction.h"

#include "platform/db/internal.h"

namespace db {

// Scopes live on the stack, so the innermost savepoint of this name is always
// the scope's own: one name serves them all, and its statements stay prepared.
TransactionScope::TransactionScope(Connection& connection) : c_(connection), own_(!connection.InTransaction()) {
  if (own_) c_.BeginTrans();
  else c_.state().exec("SAVEPOINT pavento_scope");
}

TransactionScope::~TransactionScope() { Rollback(); }

void TransactionScope::Commit() {
  if (done_) return;
  try {
    if (own_) c_.CommitTrans();
    else c_.state().exec("RELEASE pavento_scope");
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
    else c_.state().exec("ROLLBACK TO pavento_scope; RELEASE pavento_scope");
  } catch (...) {
  }
}

namespace {

// A value as saving and loading it would give it back; false for a kind
// that saving converts.
bool copy_value(const VARIANT& v, com::Variant& out) {
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_R8:
    case VT_DATE:
    case VT_CY: out = com::Variant(v); return true;
    case VT_BOOL: out = com::Variant(v.boolVal != VARIANT_FALSE); return true;
    case VT_BSTR: out = com::Variant(std::wstring_view(v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal))); return true;
    default: return false;
  }
}

bool copy_values(const std::vector<com::Variant>& from, std::vector<com::Variant>& to) {
  to.resize(from.size());
  for (size_t i = 0; i < from.size(); ++i)
    if (!copy_value(from[i], to[i])) return false;
  return true;
}

// The table as a save and a load would give it back, the discarded rows left
// out, but each row keeping its bookmark; null when one of its values needs
// the saved form.
std::shared_ptr<detail::Table> copy_table(const detail::Table& t) {
  auto c = std::make_shared<detail::Table>();
  c->columns = t.columns;
  c->base_db = t.base_db;
  c->base_table = t.base_table;
  c->next_id = t.next_id;
  const size_t ncols = t.columns.size();
  for (const auto& r : t.rows) {
    if (r->status == detail::RowStatus::discarded) continue;
    if (r->values.size() != ncols || (r->original && r->original->size() != ncols)) return nullptr;
    c->rows.push_back(std::make_unique<detail::Row>());
    detail::Row& n = *c->rows.back();
    n.id = r->id;
    n.status = r->status;
    n.changed = r->changed;
    if (!copy_values(r->values, n.values)) return nullptr;
    if (r->original) {
      n.original = std::make_unique<std::vector<com::Variant>>();
      if (!copy_values(*r->original, *n.original)) return nullptr;
    }
  }
  return c;
}

}  // namespace

RecordsetSnapshot::RecordsetSnapshot(const std::vector<com::ComPtr<Recordset>>& recordsets) {
  for (const auto& rs : recordsets) {
    Entry e;
    e.rs = rs;
    e.open = rs->State() == adStateOpen;
    if (e.open) {
      e.filter = rs->Filter();
      e.connection = rs->ActiveConnection();
      detail::RecordsetState& s = rs->state();
      const bool writes_at_once = (s.lock_type == adLockOptimistic || s.lock_type == adLockPessimistic) && s.connection;
      if (s.editing && !writes_at_once) s.finish_edit();  // as saving does
      if (!s.editing) e.table = copy_table(*s.table);
      if (!e.table) rs->Save(e.bytes);  // writes an edit under way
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
      if (e.table) {
        e.rs->state().open_detached(copy_table(*e.table));  // as opening the saved form does
      } else {
        e.rs->Open(e.bytes);
      }
      e.rs->ActiveConnection(e.connection.get());
      e.rs->Filter(e.filter);
      if (!e.bookmark.is_empty()) e.rs->Bookmark(e.bookmark);
    } catch (...) {
    }
  }
}

}  // namespace db
