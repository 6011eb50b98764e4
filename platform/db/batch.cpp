// UpdateBatch: the pending rows of a recordset become DELETE, UPDATE and
// INSERT statements by key, in one transaction (or a savepoint of the
// caller's); a row changed or gone since it was read fails the whole batch.
#include <sqlite3.h>

#include <unordered_map>

#include "platform/db/internal.h"

namespace db::detail {

namespace {

std::string quote(std::string_view name) {
  std::string r = "\"";
  for (char c : name) {
    if (c == '"') r += '"';
    r += c;
  }
  r += '"';
  return r;
}

bool is_null(const VARIANT& v) { return v.vt == VT_NULL || v.vt == VT_EMPTY; }

// A condition that the stored value still equals the value read, appended to
// sql unless it is null; appends the value to bind when it needs one.
void same_as(const Column& c, const VARIANT& original, std::vector<const VARIANT*>& binds, std::string* sql) {
  if (!is_null(original)) binds.push_back(&original);
  if (!sql) return;
  std::string col = quote(c.base_column);
  if (is_null(original)) {
    *sql += col + " IS NULL";
    return;
  }
  switch (c.t.vt) {
    case VT_CY: *sql += "round(" + col + ",4) = round(?,4)"; break;
    case VT_DATE: *sql += "abs(julianday(" + col + ") - julianday(?)) < 0.0000116"; break;
    case VT_BOOL: *sql += "(" + col + " <> 0) = ?"; break;
    default: *sql += col + " = ?";
  }
}

std::wstring key_text(const Table& t, const Row& r) {
  std::wstring s;
  for (size_t i = 0; i < t.columns.size(); ++i) {
    if (!t.columns[i].key) continue;
    com::Variant text;
    const VARIANT& v = r.originals()[i];
    if (!s.empty()) s += L", ";
    s += t.columns[i].name + L" = ";
    s += is_null(v) ? L"NULL"
         : SUCCEEDED(VariantChangeType(&text, &v, 0, VT_BSTR)) ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal))
                                                                : L"?";
  }
  return s;
}

struct Writer {
  ConnectionState& c;
  Table& t;
  std::string table;            // quoted, with its schema when not "main"
  std::vector<size_t> columns;  // columns of the base table
  std::vector<size_t> keys;
  BindBuffers buffers;

  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  Writer(ConnectionState& conn, Table& tab) : c(conn), t(tab) {
    table = (t.base_db.empty() || t.base_db == "main" ? std::string() : quote(t.base_db) + ".") + quote(t.base_table);
    for (size_t i = 0; i < t.columns.size(); ++i) {
      const Column& col = t.columns[i];
      if (col.base_table == t.base_table && col.base_db == t.base_db) {
        columns.push_back(i);
        if (col.key) keys.push_back(i);
      }
    }
  }

  void run(const std::string& sql, const std::vector<const VARIANT*>& binds, bool must_touch, const Row& r) {
    sqlite3_stmt* st = c.prepare(sql);
    StatementUse use(st);
    for (size_t i = 0; i < binds.size(); ++i) bind_value(c, st, static_cast<int>(i + 1), *binds[i]);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) c.fail(rc, sql);
    if (must_touch && sqlite3_changes(c.db) == 0)
      fail(DB_E_CONCURRENCYVIOLATION, L"A row of " + wide(t.base_table) + L" (" + key_text(t, r) +
                                          L") was changed or deleted by another user since it was read; "
                                          L"no change of the batch was written.");
  }

  // The statement made for key, made by make(sql) when there is none yet.
  template <class Make>
  const std::string& statement(const std::string& key, Make make) {
    auto& made = t.columns.statements();
    if (auto it = made.find(key); it != made.end()) return it->second;
    if (made.size() >= kStatementsKept) made.clear();
    std::string sql;
    make(sql);
    return made.emplace(key, std::move(sql)).first->second;
  }
  static constexpr size_t kStatementsKept = 64;

  // The key columns' conditions; sql is null when only the binds are wanted.
  void where_key(const Row& r, std::vector<const VARIANT*>& binds, std::string* sql) {
    for (size_t k : keys) {
      if (sql) *sql += k == keys.front() ? " WHERE " : " AND ";
      same_as(t.columns[k], r.originals()[k], binds, sql);
    }
  }

  // Which originals the conditions hold NULL for: their text differs.
  void null_shape(const Row& r, const std::vector<size_t>& of, std::string& key) {
    for (size_t i : of) key += is_null(r.originals()[i]) ? 'n' : 'v';
  }

  void remove(const Row& r) {
    std::string key = "D" + table + '\n';
    null_shape(r, keys, key);
    std::vector<const VARIANT*> binds;
    where_key(r, binds, nullptr);
    run(statement(key, [&](std::string& sql) {
          std::vector<const VARIANT*> ignored;
          sql = "DELETE FROM " + table;
          where_key(r, ignored, &sql);
        }),
        binds, true, r);
  }

  void update(const Row& r) {
    std::vector<size_t> changed;
    for (size_t i : columns)
      if (i < r.changed.size() && r.changed[i]) changed.push_back(i);
    if (changed.empty()) return;  // only columns of no table changed
    std::string key = "U" + table + '\n';
    for (size_t i : changed) key += std::to_string(i) + ',';
    null_shape(r, keys, key);
    null_shape(r, changed, key);
    // SET's values, the keys' originals, then the other changed columns' originals.
    auto conditions = [&](std::vector<const VARIANT*>& binds, std::string* sql) {
      where_key(r, binds, sql);
      for (size_t i : changed) {
        if (t.columns[i].key) continue;
        if (sql) *sql += " AND ";
        same_as(t.columns[i], r.originals()[i], binds, sql);
      }
    };
    std::vector<const VARIANT*> binds;
    for (size_t i : changed) binds.push_back(&r.values[i]);
    conditions(binds, nullptr);
    run(statement(key, [&](std::string& sql) {
          sql = "UPDATE " + table;
          for (size_t i : changed) sql += (i == changed.front() ? " SET " : ", ") + quote(t.columns[i].base_column) + " = ?";
          std::vector<const VARIANT*> ignored;
          conditions(ignored, &sql);
        }),
        binds, true, r);
  }

  void insert(Row& r) {
    std::string key = "I" + table + '\n';
    key.append(columns.size(), '0');  // which columns the row gives
    char* shape = key.data() + key.size() - columns.size();
    bool keys_given = true;
    for (size_t j = 0; j < columns.size(); ++j) {
      size_t i = columns[j];
      if (i < r.changed.size() && r.changed[i]) shape[j] = '1';
      else if (t.columns[i].key) keys_given = false;
    }
    // Kept by the connection, so that the next batch of the same shape is not prepared again.
    const std::string& sql = statement(key, [&](std::string& made) {
      std::string names, marks;
      for (size_t j = 0; j < columns.size(); ++j) {
        if (shape[j] != '1') continue;
        names += names.empty() ? "" : ", ";
        names += quote(t.columns[columns[j]].base_column);
        marks += marks.empty() ? "?" : ", ?";
      }
      made = names.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                           : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    });
    sqlite3_stmt* st = c.prepare(sql);
    {
      StatementUse use(st);
      int place = 0;
      for (size_t j = 0; j < columns.size(); ++j)
        if (shape[j] == '1') bind_value(c, st, ++place, r.values[columns[j]], &buffers);
      int rc = sqlite3_step(st);
      if (rc != SQLITE_DONE) c.fail(rc, sql);
    }
    if (!keys_given) read_back_keys(r);
  }

  // A key left to the database (an INTEGER PRIMARY KEY) is read back.
  void read_back_keys(Row& r) {
    std::string cols;
    for (size_t k : keys) cols += (cols.empty() ? "" : ", ") + quote(t.columns[k].base_column);
    sqlite3_stmt* st = nullptr;
    std::string sql = "SELECT " + cols + " FROM " + table + " WHERE rowid = ?";
    if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);  // a table without rowid: the key stays as given
      return;
    }
    sqlite3_bind_int64(st, 1, sqlite3_last_insert_rowid(c.db));
    if (sqlite3_step(st) == SQLITE_ROW) {
      for (size_t j = 0; j < keys.size(); ++j) {
        com::Variant v;
        read_value(c, st, static_cast<int>(j), t.columns[keys[j]], v);
        r.values[keys[j]] = std::move(v);
      }
    }
    sqlite3_finalize(st);
  }
};

}  // namespace

void write_rows(ConnectionState& c, Table& t, const std::vector<Row*>& rows) {
  c.require_open();
  bool any = false;
  for (const Row* r : rows)
    if (r->status == RowStatus::added || r->status == RowStatus::modified || r->status == RowStatus::deleted) any = true;
  if (!any) return;
  if (t.base_table.empty())
    fail(ADO_E_ILLEGALOPERATION, L"The recordset's fields come from no table of the database; its rows cannot be written.");
  Writer w(c, t);
  if (w.keys.empty()) fail(ADO_E_ILLEGALOPERATION, L"No key column of " + wide(t.base_table) + L" to write the rows by.");
  bool own = !c.in_transaction();
  c.exec(own ? "BEGIN IMMEDIATE" : "SAVEPOINT pavento_batch");
  try {
    for (Row* r : rows)
      if (r->status == RowStatus::deleted) w.remove(*r);
    for (Row* r : rows)
      if (r->status == RowStatus::modified) w.update(*r);
    for (Row* r : rows)
      if (r->status == RowStatus::added) w.insert(*r);
    c.exec(own ? "COMMIT" : "RELEASE pavento_batch");
  } catch (...) {
    c.note_unsorted_change();
    if (own) {
      if (c.in_transaction()) sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
      sqlite3_exec(c.db, "ROLLBACK TO pavento_batch; RELEASE pavento_batch", nullptr, nullptr, nullptr);
    }
    throw;
  }
  for (Row* r : rows) {
    if (r->status == RowStatus::deleted) r->status = RowStatus::discarded;  // gone from the database too
    if (r->status == RowStatus::added || r->status == RowStatus::modified) {
      r->status = RowStatus::unchanged;
      r->original.reset();
      r->changed.clear();
    }
  }
}

}  // namespace db::detail
