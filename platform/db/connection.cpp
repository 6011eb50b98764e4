// Connection: a SQLite database opened in WAL mode, statements cached, every
// text passed through the dialect adapter, values bound as parameters.
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "platform/db/dialect.h"
#include "platform/db/internal.h"
#include "platform/db/vfs.h"

namespace db {

using detail::fail;

// Shared by the classes' QueryInterface: IUnknown and the class's own interface id are both
// answered with the same IUnknown pointer. Success adds a reference that the caller must release;
// an unknown id sets *ppv to null.
HRESULT RefCounted::query(REFIID riid, REFIID own, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == own) {
    *ppv = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

namespace {
// The mutex and the map below are function-local statics, made at first use, so a procedure can be
// registered from another file's static initialiser before this file's globals are set up.
std::mutex& registry_mutex() {
  static std::mutex m;
  return m;
}
std::map<std::wstring, Procedure>& registry() {
  static std::map<std::wstring, Procedure> r;
  return r;
}
// The common form of a procedure name as a map key. Registration and find_procedure must both use
// it, or a name registered in one case would not be found in another.
std::wstring folded(std::wstring_view s) {
  std::wstring r(s);
  for (wchar_t& c : r) c = detail::fold(c);
  return r;
}
// Open increments before it reads, so the first connection opened gets session 51.
std::atomic<LONG> g_sessions{50};
std::atomic<uint64_t> g_openings{0};

// Folds the letters A to Z and leaves other bytes alone, so UTF-8 sequences stay intact. It must
// agree with the folding in NameHash and NameEqual, which look up the names stored through it.
std::string lower_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}
}  // namespace

// A second registration under the same folded name replaces the first.
void RegisterProcedure(std::wstring_view name, Procedure procedure) {
  std::lock_guard lock(registry_mutex());
  registry()[folded(name)] = std::move(procedure);
}

namespace detail {

// Reset ends the statement's read and makes it ready for the next binding. Its return code repeats
// the error of the last step, which the caller has already handled, so it is ignored. Clearing the
// bindings matters for texts bound as SQLITE_STATIC: the cached statement outlives their buffers
// and must not keep pointers to them.
StatementUse::~StatementUse() {
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
}

namespace {
inline unsigned char lower(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}
}  // namespace

// 64-bit FNV-1a over the folded bytes. Names that NameEqual holds equal must hash alike, so both
// go through the same lower(). The last line mixes the upper half into the lower, which keeps it
// in play where size_t has 32 bits.
size_t ConnectionState::NameHash::operator()(std::string_view s) const {
  uint64_t h = 0xCBF29CE484222325ull;
  for (char c : s) h = (h ^ lower(c)) * 0x100000001B3ull;
  return static_cast<size_t>(h ^ (h >> 32));
}

bool ConnectionState::NameEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The statements go before the handle: sqlite3_close_v2 with statements left over would keep the
// connection alive behind the scenes until the last was finalized.
ConnectionState::~ConnectionState() {
  finalize_statements();
  dialect::drop_session_global_tables(db);
  if (db) sqlite3_close_v2(db);
}

// The new epoch tells translations that their kept CachedStatement pointers are stale.
// statement_columns is keyed by statement address, and SQLite may give a freed address to a later
// statement, so it must be emptied together with the statements.
void ConnectionState::finalize_statements() {
  ++statement_epoch;
  for (auto& [sql, e] : statements) sqlite3_finalize(e.st);
  statements.clear();
  statement_columns.clear();
}

void ConnectionState::require_open() const {
  if (!db) detail::fail(ADO_E_OBJECTCLOSED, L"The connection is not open.");
}

// Asks SQLite instead of keeping a flag, so a transaction that SQLite itself rolled back after an
// error is seen as ended. It is also true inside a savepoint opened without BEGIN.
bool ConnectionState::in_transaction() const { return db && !sqlite3_get_autocommit(db); }

// Turns an SQLite code into an HRESULT and a message. Open switches extended codes on, so the low
// byte is taken for the primary code: a unique violation, 2067, gives 19, SQLITE_CONSTRAINT. The
// message is read first because a later call on the handle could replace it. Callers rely on this
// not returning.
void ConnectionState::fail(int rc, std::string_view sql) const {
  int primary = rc & 0xFF;
  std::wstring msg = wide(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  HRESULT hr;
  switch (primary) {
    case SQLITE_CONSTRAINT: {
      hr = DB_E_INTEGRITYVIOLATION;
      // A text longer than its column, as SQL Server words it.
      const std::wstring check = L"CHECK constraint failed: " + wide(dialect::kLengthCheck);
      // What follows the marker is read as table:column. "Items:Name" gives table 'Items', column
      // 'Name'; without a colon the whole rest is the table and the column is left empty.
      if (msg.rfind(check, 0) == 0) {
        const std::wstring named = msg.substr(check.size());
        const size_t colon = named.find(L':');
        hr = DB_E_DATAOVERFLOW;
        msg = L"String or binary data would be truncated in table '" + named.substr(0, colon) + L"', column '" +
              (colon == std::wstring::npos ? std::wstring() : named.substr(colon + 1)) + L"'.";
      }
      break;
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      hr = DB_E_TIMEOUT;
      msg = L"The database is locked by another connection; the wait for the lock ended after " +
            std::to_wstring(busy_ms) + L" ms (" + msg + L").";
      break;
    case SQLITE_ERROR:
      // SQLite reports a missing table with the same general code as a syntax error, so the
      // message text has to tell them apart.
      hr = msg.rfind(L"no such table", 0) == 0 ? DB_E_NOTABLE : DB_E_ERRORSINCOMMAND;
      break;
    case SQLITE_RANGE: hr = DB_E_ERRORSINCOMMAND; break;
    case SQLITE_MISMATCH: hr = DB_E_CANTCONVERTVALUE; break;
    case SQLITE_TOOBIG: hr = DB_E_DATAOVERFLOW; break;
    case SQLITE_INTERRUPT: hr = E_ABORT; break;
    case SQLITE_NOMEM: hr = E_OUTOFMEMORY; break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_READONLY: hr = E_ACCESSDENIED; break;
    default: hr = E_FAIL; break;
  }
  if (!sql.empty()) {
    // Long statements are cut to their first 300 bytes to keep the message readable.
    std::wstring text = wide(sql.substr(0, 300));
    msg += L" Statement: " + text + (sql.size() > 300 ? L"..." : L"");
  }
  detail::fail(hr, msg);
}

sqlite3_stmt* ConnectionState::prepare(const std::string& sql) { return prepare_cached(sql).st; }

// Finds the statement by its exact text or prepares it. The use mark set here, from a counter that
// goes up, is what the eviction below ranks by. The returned reference can be kept as long as
// statement_epoch stays the same; a caller that keeps it longer must compare epochs, as run does.
ConnectionState::CachedStatement& ConnectionState::prepare_cached(const std::string& sql) {
  require_open();
  if (auto it = statements.find(sql); it != statements.end()) {
    it->second.used = ++statement_uses;
    return it->second;
  }
  constexpr size_t kKept = 512, kDropped = 128;
  if (statements.size() >= kKept) {
    // The kDropped least recently used go; none of them is in use, the one in use being the newest.
    std::vector<std::pair<uint64_t, const std::string*>> by_use;
    by_use.reserve(statements.size());
    for (const auto& [s, e] : statements) by_use.emplace_back(e.used, &s);
    // A partial ordering is enough: it brings the 128 lowest use marks to the front without
    // sorting all 512. The new statement then makes 385.
    std::nth_element(by_use.begin(), by_use.begin() + kDropped, by_use.end());
    ++statement_epoch;
    // The texts are copied first because by_use points at the map's own keys, which are destroyed
    // as the entries are erased.
    std::vector<std::string> gone;
    for (size_t i = 0; i < kDropped; ++i) gone.push_back(*by_use[i].second);
    for (const std::string& s : gone) {
      auto it = statements.find(s);
      statement_columns.erase(it->second.st);
      sqlite3_finalize(it->second.st);
      statements.erase(it);
    }
  }
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(st);
    fail(rc, sql);
  }
  // SQLite reports success with a null statement for a text that holds only blanks or comments.
  if (!st) detail::fail(DB_E_ERRORSINCOMMAND, L"The command text is empty.");
  // A second statement in one prepared text would never run: refuse the text instead.
  if (tail) {
    // Blanks and semicolons after the first statement are harmless and skipped. For "SELECT 1;
    // SELECT 2" the tail starts at offset 9, the space is skipped, and the message names character
    // 11, counted from 1.
    const char* end = sql.data() + sql.size();
    while (tail < end && (*tail == ' ' || *tail == ';' || *tail == '\n' || *tail == '\t' || *tail == '\r')) ++tail;
    if (tail < end) {
      sqlite3_finalize(st);
      detail::fail(DB_E_ERRORSINCOMMAND, L"The text holds a further statement at character " +
                                              std::to_wstring(tail - sql.data() + 1) + L" that would not run.");
    }
  }
  return statements.emplace(sql, CachedStatement{st, ++statement_uses}).first->second;
}

// Runs a text whose rows nobody wants, and keeps the change counters true around it. The totals
// are taken before the run and compared after it, ahead of the error check, because a text of
// several statements may have changed rows before one of them failed.
void ConnectionState::exec(const char* sql, bool keep_prepared) {
  require_open();
  if (std::strncmp(sql, "ROLLBACK", 8) == 0) note_unsorted_change();  // ROLLBACK TO is told to no hook
  const int64_t before = sqlite3_total_changes64(db);
  const uint64_t hooked = rows_hooked;
  int rc;
  // A text with a semicolon may hold several statements, which prepare would refuse, so it goes to
  // sqlite3_exec.
  if (keep_prepared && !std::strchr(sql, ';')) {
    // One statement, run again and again (BEGIN, COMMIT...): prepared once.
    sqlite3_stmt* st = prepare(sql);
    StatementUse use(st);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  } else {
    char* err = nullptr;
    rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // The separate message is dropped, since fail reads the same error from the connection.
    // Freeing null is allowed.
    sqlite3_free(err);
  }
  note_unhooked_rows(before, hooked);
  if (rc != SQLITE_OK) fail(rc, sql);
}

// Rows changed since that no hook was told of: a table emptied at once, a
// table without rowids.
void ConnectionState::note_unhooked_rows(int64_t total_before, uint64_t hooked_before) {
  // SQLite counts the rows of a DELETE without WHERE but may clear the table without calling the
  // update hook. Ten rows deleted so raise the total by 10 and rows_hooked by 0; as 10 > 0, the
  // change is noted without a table name.
  if (static_cast<uint64_t>(sqlite3_total_changes64(db) - total_before) > rows_hooked - hooked_before)
    note_unsorted_change();
}

// Feeds the counters that StampOf reads. The hooks hold a plain pointer to this state, so the
// state must stay at its address while the handle is open. The serial is new for each opening, so
// stamps from before and after a reopening differ.
void ConnectionState::install_change_hooks() {
  serial = ++g_openings;
  sqlite3_update_hook(
      db,
      [](void* self, int, const char*, const char* table, sqlite3_int64) {
        auto* c = static_cast<ConnectionState*>(self);
        ++c->rows_hooked;
        const std::string_view name(table);
        auto it = c->table_changes.find(name);
        // The lookup ignores ASCII case and makes no string; a lower-case key is built just for
        // the first change of a table.
        if (it == c->table_changes.end()) it = c->table_changes.emplace(lower_ascii(name), 0).first;
        ++it->second;
      },
      this);
  sqlite3_rollback_hook(
      db,
      [](void* self) {
        // Rows counted by the update hook have now gone back to their former values, and SQLite
        // does not say which, so the change is noted for no particular table. The step of
        // writes_ended makes StampOf read the data version again.
        auto* c = static_cast<ConnectionState*>(self);
        c->note_unsorted_change();
        ++c->writes_ended;
      },
      this);
  sqlite3_commit_hook(
      db,
      [](void* self) {
        ++static_cast<ConnectionState*>(self)->writes_ended;
        // Zero lets the commit go on; another value would turn it into a rollback.
        return 0;
      },
      this);
}

// A hint is either a type in words, so that "type:int" yields the declaration "int" after its
// 5-character prefix, or something the dialect resolves by asking the database through the probe.
TypeInfo ConnectionState::hint_type(const dialect::Translation& tr, const std::string& hint) {
  if (hint.rfind("type:", 0) == 0) return type_from_decl(std::string_view(hint).substr(5));
  set_up_probe();
  return type_from_decl(dialect::column_type(tr, hint, probe));
}

// Wraps the dialect's probe in a memory of its answers. Failed probes are remembered too, so
// forget_schema must empty the memory once a table may have appeared or changed. The probe was
// made from the current handle, which is why Close drops it.
void ConnectionState::set_up_probe() {
  if (!probe) {
    auto ask = dialect::probe_on(db);
    probe = [this, ask](const std::string& sql, std::string* decl) {
      auto it = probes.find(sql);
      if (it == probes.end()) {
        if (probes.size() >= 4096) {
          probes.clear();
          ++statement_epoch;
        }
        std::string d;
        const bool ok = ask(sql, &d);
        it = probes.emplace(sql, std::make_pair(ok, std::move(d))).first;
      }
      *decl = it->second.second;
      return it->second.first;
    };
  }
}

// A statement without slots is used as it stands. Others are completed from the schema and kept
// under their text plus the sources, joined by the character 0x1F, so the same text over other
// sources gets its own entry.
const std::string& ConnectionState::statement_sql(const dialect::Translation& tr, const dialect::Statement& s) {
  if (s.slots.empty()) return s.sql;
  std::string key = s.sql;
  for (const std::string& src : tr.sources) (key += '\x1f') += src;
  if (auto it = resolved.find(key); it != resolved.end()) return it->second;
  set_up_probe();
  std::string sql = dialect::resolve(tr, s, probe);
  if (resolved.size() >= 1024) {
    resolved.clear();  // a reference given out lasts one statement of a run
    ++statement_epoch;
  }
  return resolved.emplace(std::move(key), std::move(sql)).first->second;
}

// Called after statements that may alter the schema. What was learned by asking the database is
// dropped, while the prepared statements stay, as SQLite prepares them anew by itself. The new
// epoch makes each translation resolve its statements again, since their text may now come out
// differently.
void ConnectionState::forget_schema() {
  note_unsorted_change();
  ++statement_epoch;
  probes.clear();
  resolved.clear();
  statement_columns.clear();
}

// The emulated catalog: one row for the company database, made once and kept in it.
void ConnectionState::ensure_catalog() {
  if (catalog_ready) return;
  exec("CREATE TABLE IF NOT EXISTS main.pv_database (database_id smallint, name nvarchar(128), "
       "create_date datetime, database_guid uniqueidentifier, family_guid uniqueidentifier)");
  auto guid = [] {
    unsigned char b[16];
    sqlite3_randomness(sizeof b, b);
    // Marks the random bytes as a version 4 GUID: the upper half of byte 6 becomes 4 and the top
    // two bits of byte 8 become 10. A byte FF turns into 4F in the first place and BF in the
    // second.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char out[40];
    std::snprintf(out, sizeof out, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return std::string(out);
  };
  const std::string name = utf8(std::filesystem::path(data_source).stem().wstring());
  const std::string g1 = guid(), g2 = guid();
  // The condition adds the row just when the table is empty, so a database keeps the name and
  // GUIDs of its first use, and the fresh GUIDs are then discarded.
  sqlite3_stmt* st = prepare(
      "INSERT INTO main.pv_database SELECT 5, ?1, pv_getdate(), ?2, ?3 WHERE NOT EXISTS (SELECT 1 FROM main.pv_database)");
  StatementUse use(st);
  sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, g1.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 3, g2.c_str(), -1, SQLITE_TRANSIENT);
  if (int rc = sqlite3_step(st); rc != SQLITE_DONE) fail(rc, "INSERT INTO main.pv_database");
  forget_schema();
  // Set last, so that after a failure above the next call tries again.
  catalog_ready = true;
}

// The connection's own procedures come before the shared ones, so a connection can override a
// shared name. A leading "dbo." is cut after folding, so "DBO.GetItems" and "getitems" reach the
// same entry. Null means not found.
const Procedure* ConnectionState::find_procedure(std::wstring_view name) const {
  std::wstring key = folded(name);
  if (key.rfind(L"dbo.", 0) == 0) key.erase(0, 4);
  if (auto it = procedures.find(key); it != procedures.end()) return &it->second;
  std::lock_guard lock(registry_mutex());
  if (auto it = registry().find(key); it != registry().end()) return &it->second;
  return nullptr;
}

// Binds one value at place i, counted from 1. A variant that refers to another is followed one
// level. With buffers, texts are encoded into memory the caller keeps and SQLite does not copy
// them; without, SQLite takes over or copies what it needs, so v0 may go away after the call.
void bind_value(ConnectionState& c, sqlite3_stmt* st, int i, const VARIANT& v0, BindBuffers* buffers) {
  const VARIANT& v = (v0.vt == (VT_VARIANT | VT_BYREF) && v0.pvarVal) ? *v0.pvarVal : v0;
  int rc;
  VARTYPE vt = v.vt;
  BSTR bstr = v.vt == VT_BSTR ? v.bstrVal : nullptr;
  if (v.vt == (VT_BSTR | VT_BYREF) && v.pbstrVal) {  // a text lent by reference
    vt = VT_BSTR;
    bstr = *v.pbstrVal;
  }
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL: rc = sqlite3_bind_null(st, i); break;
    case VT_I2: rc = sqlite3_bind_int64(st, i, v.iVal); break;
    case VT_I4:
    case VT_INT: rc = sqlite3_bind_int64(st, i, v.lVal); break;
    case VT_I8: rc = sqlite3_bind_int64(st, i, v.llVal); break;
    case VT_UI1: rc = sqlite3_bind_int64(st, i, v.bVal); break;
    case VT_I1: rc = sqlite3_bind_int64(st, i, v.cVal); break;
    case VT_UI2: rc = sqlite3_bind_int64(st, i, v.uiVal); break;
    case VT_UI4:
    case VT_UINT: rc = sqlite3_bind_int64(st, i, v.ulVal); break;
    // VARIANT_TRUE is -1; the database holds 1, the value that same_as compares against after its
    // "<> 0".
    case VT_BOOL: rc = sqlite3_bind_int(st, i, v.boolVal ? 1 : 0); break;
    case VT_R8: rc = sqlite3_bind_double(st, i, v.dblVal); break;
    case VT_R4: rc = sqlite3_bind_double(st, i, v.fltVal); break;
    case VT_CY: rc = sqlite3_bind_double(st, i, cy_to_double(v.cyVal.int64)); break;
    case VT_DATE: {
      char buf[20];
      // buf ends with this block, so SQLite has to make its own copy.
      rc = sqlite3_bind_text(st, i, buf, static_cast<int>(format_iso_date(v.date, buf)), SQLITE_TRANSIENT);
      break;
    }
    case VT_BSTR: {
      std::wstring_view text(bstr ? bstr : L"", SysStringLen(bstr));
      if (buffers) {
        // Resizing moves the Text entries but not the character arrays they own, so pointers
        // already bound at earlier places stay good.
        if (buffers->texts.size() < static_cast<size_t>(i)) buffers->texts.resize(static_cast<size_t>(i));
        BindBuffers::Text& b = buffers->texts[static_cast<size_t>(i - 1)];
        // A wide character needs at most 4 bytes in UTF-8, so that much is reserved before
        // encoding, with 64 as the least: 10 characters get 64 bytes, 20 get 80. A buffer that is
        // large enough is used again for the next row.
        if (b.capacity < text.size() * 4 || !b.data) {
          b.capacity = std::max<size_t>(text.size() * 4, 64);
          b.data = std::make_unique_for_overwrite<char[]>(b.capacity);
        }
        rc = sqlite3_bind_text64(st, i, b.data.get(), encode_utf8(text, b.data.get()), SQLITE_STATIC, SQLITE_UTF8);
        break;
      }
      // The extra byte keeps the request above zero for an empty text; sqlite3_malloc64(0) returns
      // null, which would pass for a lack of memory.
      auto* buf = static_cast<char*>(sqlite3_malloc64(text.size() * 4 + 1));
      if (!buf) throw std::bad_alloc();
      size_t n = encode_utf8(text, buf);
      rc = sqlite3_bind_text64(st, i, buf, n, sqlite3_free, SQLITE_UTF8);  // frees buf, also on failure
      break;
    }
    case VT_ARRAY | VT_UI1: {
      void* data = nullptr;
      LONG lo = 0, hi = -1;
      bool accessed = false;
      if (v.parray) {
        SafeArrayGetLBound(v.parray, 1, &lo);
        SafeArrayGetUBound(v.parray, 1, &hi);
        accessed = SUCCEEDED(SafeArrayAccessData(v.parray, &data));
      }
      // A null pointer would bind NULL, so an array without data is bound through "" as a blob of
      // length 0. The starting bounds 0 and -1 give that length, hi - lo + 1, when there is no
      // array.
      rc = sqlite3_bind_blob(st, i, data ? data : "", hi - lo + 1, SQLITE_TRANSIENT);
      // An empty array has no data but is locked all the same.
      if (accessed) SafeArrayUnaccessData(v.parray);
      break;
    }
    default: {
      com::Variant text;
      if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR)))
        detail::fail(DB_E_CANTCONVERTVALUE, L"A parameter value of type " + std::to_wstring(v.vt) +
                                                L" cannot be passed to the database.");
      // Remaining types, such as decimals, travel as text. The value is now a VT_BSTR, so the call
      // goes one level deep.
      bind_value(c, st, i, text);
      return;
    }
  }
  if (rc != SQLITE_OK) c.fail(rc, sqlite3_sql(st) ? sqlite3_sql(st) : "");
}

// Reads column i of the current row as the column's type.
void read_value(ConnectionState& c, sqlite3_stmt* st, int i, const Column& col, com::Variant& out) {
  // The storage class is asked before a column function that may convert the value, because SQLite
  // leaves the type undefined after a conversion. out must come in owning nothing: its fields are
  // overwritten without being cleared.
  int kind = sqlite3_column_type(st, i);
  if (kind == SQLITE_NULL) {
    out.vt = VT_NULL;
    return;
  }
  auto text_view = [&] {
    // The text is fetched before the length, so that the byte count belongs to the UTF-8 form.
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return std::string_view(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
  };
  auto cant = [&]() {
    fail(DB_E_CANTCONVERTVALUE, L"The value of column '" + col.name + L"' in the database (" +
                                    wide(text_view()) + L") does not fit its type.");
  };
  // Reads a whole number from whatever class SQLite stored and refuses one outside lo to hi, so
  // the casts at the callers lose nothing.
  auto integer = [&](int64_t lo, int64_t hi) -> int64_t {
    int64_t v;
    if (kind == SQLITE_INTEGER) {
      v = sqlite3_column_int64(st, i);
    } else if (kind == SQLITE_FLOAT) {
      // Fractions are cut towards zero: 3.9 gives 3 and -3.9 gives -3. The bounds lie just inside
      // the 64-bit range, where the cast is defined, and the negated test also refuses NaN.
      double d = std::trunc(sqlite3_column_double(st, i));
      if (!(d >= -9.2e18 && d <= 9.2e18)) cant();
      v = static_cast<int64_t>(d);
    } else {
      std::string_view s = text_view();
      // The text must be a number to its last character: "12" passes, while "12a", " 12" and an
      // empty text are refused.
      auto r = std::from_chars(s.data(), s.data() + s.size(), v);
      if (r.ec != std::errc() || r.ptr != s.data() + s.size()) cant();
    }
    if (v < lo || v > hi) cant();
    return v;
  };
  switch (col.t.vt) {
    case VT_I4: out.vt = VT_I4; out.lVal = static_cast<LONG>(integer(INT32_MIN, INT32_MAX)); return;
    case VT_I2: out.vt = VT_I2; out.iVal = static_cast<SHORT>(integer(INT16_MIN, INT16_MAX)); return;
    case VT_UI1: out.vt = VT_UI1; out.bVal = static_cast<BYTE>(integer(0, 255)); return;
    case VT_I8: out.vt = VT_I8; out.llVal = integer(INT64_MIN, INT64_MAX); return;
    case VT_BOOL:
      out.vt = VT_BOOL;
      if (kind == SQLITE_TEXT) {
        std::string_view s = text_view();
        if (s == "true" || s == "True" || s == "TRUE") { out.boolVal = VARIANT_TRUE; return; }
        if (s == "false" || s == "False" || s == "FALSE") { out.boolVal = VARIANT_FALSE; return; }
      }
      // A fraction is compared with 0 directly, since integer() would cut 0.5 to 0 and make it
      // false. Texts other than the spellings above must be whole numbers.
      out.boolVal = (kind == SQLITE_FLOAT ? sqlite3_column_double(st, i) != 0 : integer(INT64_MIN, INT64_MAX) != 0)
                        ? VARIANT_TRUE : VARIANT_FALSE;
      return;
    case VT_CY: {
      int64_t v;
      if (kind == SQLITE_INTEGER) {
        int64_t n = sqlite3_column_int64(st, i);
        // A currency is a 64-bit count of ten-thousandths, so 5 becomes 50000. The limit is tested
        // before multiplying, as an overflow could not be detected reliably afterwards.
        if (n > INT64_MAX / 10000 || n < INT64_MIN / 10000) cant();
        v = n * 10000;
      } else if (kind == SQLITE_FLOAT) {
        if (!cy_from_double(sqlite3_column_double(st, i), &v)) cant();
      } else if (!cy_from_text(text_view(), &v)) {
        cant();
      }
      out.vt = VT_CY;
      out.cyVal.int64 = v;
      return;
    }
    case VT_R8:
      if (kind == SQLITE_TEXT) {
        std::string_view s = text_view();
        double d;
        auto r = std::from_chars(s.data(), s.data() + s.size(), d);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size()) cant();
        out.vt = VT_R8; out.dblVal = d;
        return;
      }
      out.vt = VT_R8;
      out.dblVal = sqlite3_column_double(st, i);
      return;
    case VT_DATE: {
      DATE d;
      // A text must be an ISO date; a number is taken as the DATE value itself.
      if (kind == SQLITE_TEXT) {
        if (!parse_iso_date(text_view(), &d)) cant();
      } else {
        d = sqlite3_column_double(st, i);
      }
      out.vt = VT_DATE;
      out.date = d;
      return;
    }
    case VT_BSTR: {
      std::string_view s = text_view();
      // The type is set after the string exists, so that if the allocation throws, out does not
      // claim to own a string.
      out.bstrVal = bstr_from_utf8(s.data(), s.size());
      out.vt = VT_BSTR;
      return;
    }
    case VT_ARRAY | VT_UI1: {
      const void* p = sqlite3_column_blob(st, i);
      int n = sqlite3_column_bytes(st, i);
      SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(n));
      if (!sa) throw std::bad_alloc();
      void* data = nullptr;
      SafeArrayAccessData(sa, &data);
      // For an empty blob SQLite returns a null pointer, which must not reach memcpy.
      if (n > 0) std::memcpy(data, p, static_cast<size_t>(n));
      SafeArrayUnaccessData(sa);
      out.vt = VT_ARRAY | VT_UI1;
      out.parray = sa;
      return;
    }
    default:  // type from the values: kept as SQLite gives it, settled after the last row
      switch (kind) {
        case SQLITE_INTEGER: out.vt = VT_I8; out.llVal = sqlite3_column_int64(st, i); return;
        case SQLITE_FLOAT: out.vt = VT_R8; out.dblVal = sqlite3_column_double(st, i); return;
        case SQLITE_BLOB: {
          Column as_blob = col;
          as_blob.t.vt = VT_ARRAY | VT_UI1;
          read_value(c, st, i, as_blob, out);
          return;
        }
        default: {
          std::string_view s = text_view();
          out.bstrVal = bstr_from_utf8(s.data(), s.size());
          out.vt = VT_BSTR;
          return;
        }
      }
  }
}

namespace {

// Gives a column typed by its values one type: integers (VT_I4 when all fit),
// doubles when any is fractional, text when any is text.
void settle_column(Table& t, int i) {
  // One pass finds which kinds occur, the next converts what differs. 1 and 2 become VT_I4; 1 and
  // 3000000000 stay 64-bit; 1 and 2.5 become doubles; 1 and "a" become texts. Blobs keep their
  // type when nothing but NULL is beside them, else the column turns to text. With no values at
  // all the column is called an integer.
  bool any_int = false, any_real = false, any_text = false, any_blob = false, all_fit = true;
  for (auto& r : t.rows) {
    const VARIANT& v = r->values[i];
    switch (v.vt) {
      case VT_I8:
        any_int = true;
        if (v.llVal < INT32_MIN || v.llVal > INT32_MAX) all_fit = false;
        break;
      case VT_R8: any_real = true; break;
      case VT_BSTR: any_text = true; break;
      case VT_NULL: break;
      default: any_blob = true; break;
    }
  }
  Column& c = t.columns.edit()[static_cast<size_t>(i)];
  if (any_blob && !any_int && !any_real && !any_text) c.t = type_from_ado(adLongVarBinary, 0);
  else if (any_text || any_blob) c.t = TypeInfo{adVarWChar, VT_BSTR, kLongSize, 0};
  else if (any_real) c.t = type_from_ado(adDouble, 0);
  else if (any_int && !all_fit) c.t = type_from_ado(adBigInt, 0);
  else c.t = type_from_ado(adInteger, 0);
  // With a 64-bit column the values are already VT_I8, and a column of NULLs has nothing to
  // convert.
  if (c.t.vt == VT_I8 || (!any_int && !any_real && !any_text && !any_blob)) return;
  for (auto& r : t.rows) {
    com::Variant& v = r->values[i];
    if (v.vt == VT_NULL || v.vt == c.t.vt) continue;
    com::Variant out;
    if (FAILED(convert(v, c.t, out))) {
      // A value that neither conversion can turn into the column's type becomes NULL; the rest of
      // the result is still delivered.
      if (FAILED(VariantChangeType(&out, &v, 0, c.t.vt))) out = com::Variant::null();
    }
    v = std::move(out);
  }
}

}  // namespace

namespace {

// The result columns of a statement: names, types (declared, else from the
// hints), attributes of the base table's columns.
void describe_columns(ConnectionState& c, sqlite3_stmt* st, const std::vector<std::string>* hints,
                      const dialect::Translation* tr, ConnectionState::StatementColumns& out) {
  // A column's type is sought in order: its declaration, the translation's hint, a view it may
  // come from. adEmpty marks a type not yet found; columns still so marked are listed in untyped,
  // and read_rows settles them from their values.
  int n = sqlite3_column_count(st);
  std::vector<Column>& cols = out.columns.edit();
  cols.assign(static_cast<size_t>(n), Column{});
  out.untyped.clear();
  for (int i = 0; i < n; ++i) {
    Column& col = cols[static_cast<size_t>(i)];
    const char* name = sqlite3_column_name(st, i);
    col.name = wide(name ? name : "");
    const char* decl = sqlite3_column_decltype(st, i);
    if (decl) col.t = type_from_decl(decl);
    if (col.t.type == adEmpty && hints && tr) {
      if (int h = dialect::hint_index(*hints, i, n); h >= 0) col.t = c.hint_type(*tr, (*hints)[static_cast<size_t>(h)]);
    }
    // A computed column of a view read as it stands (by name or "*").
    if (col.t.type == adEmpty && tr && name) {
      c.set_up_probe();
      for (const std::string& from : tr->sources) {
        const std::string v = dialect::view_column_type(from, name, c.probe);
        if (!v.empty()) {
          col.t = type_from_decl(v);
          break;
        }
      }
    }
    if (col.t.type == adEmpty) out.untyped.push_back(i);
    // The setting for an expression, which has no column to write to. It is replaced below when
    // the column is traced to a table.
    col.attributes = adFldMayBeNull | adFldIsNullable;
    // These names are the real table and column behind an alias or view, which UpdateBatch needs
    // to write the rows back. SQLite offers the calls when built with
    // SQLITE_ENABLE_COLUMN_METADATA.
    const char* table = sqlite3_column_table_name(st, i);
    const char* origin = sqlite3_column_origin_name(st, i);
    const char* dbname = sqlite3_column_database_name(st, i);
    if (table && origin) {
      col.base_db = dbname ? dbname : "main";
      col.base_table = table;
      col.base_column = origin;
      int notnull = 0, pk = 0, autoinc = 0;
      if (sqlite3_table_column_metadata(c.db, col.base_db.c_str(), table, origin, nullptr, nullptr, &notnull, &pk,
                                        &autoinc) == SQLITE_OK) {
        col.attributes = adFldUpdatable;
        if (!notnull) col.attributes |= adFldMayBeNull | adFldIsNullable;
        if (pk) col.attributes |= adFldKeyColumn;
      }
    }
    col.attributes |= col.t.attributes;
  }
  out.columns.reindex();
  out.hints = hints ? *hints : std::vector<std::string>{};
  // Remembers how often SQLite had prepared the statement anew at this point; described_columns
  // takes a different count as a sign that the columns may have changed.
  out.reprepares = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
}

}  // namespace

namespace {
// The columns of a stepped statement, described again only when SQLite
// prepared it anew or the hints differ.
ConnectionState::StatementColumns& described_columns(ConnectionState& c, sqlite3_stmt* st,
                                                     const std::vector<std::string>* hints,
                                                     const dialect::Translation* tr, bool* fresh) {
  static const std::vector<std::string> kNoHints;
  ConnectionState::StatementColumns& described = c.statement_columns[st];
  if (described.reprepares != sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0) ||
      described.hints != (hints ? *hints : kNoHints)) {
    // Made aside and moved in when complete, so that a failure halfway does not leave a partial
    // description under matching marks.
    ConnectionState::StatementColumns made;
    describe_columns(c, st, hints, tr, made);
    described = std::move(made);
    *fresh = true;
  }
  return described;
}
}  // namespace

std::shared_ptr<Table> read_rows(ConnectionState& c, sqlite3_stmt* st, const std::vector<std::string>* hints,
                                 const dialect::Translation* tr) {
  auto t = std::make_shared<Table>();
  // Stepped first: a statement SQLite prepares again for a changed schema
  // has its new columns from then on.
  int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) c.fail(rc, sqlite3_sql(st) ? sqlite3_sql(st) : "");
  bool fresh = false;
  ConnectionState::StatementColumns& described = described_columns(c, st, hints, tr, &fresh);
  t->columns = described.columns;
  const int n = static_cast<int>(t->columns.size());
  // The first step was taken above, so the loop reads the current row before it steps on.
  for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
    Row& r = t->add_row();
    r.values.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) read_value(c, st, i, t->columns[static_cast<size_t>(i)], r.values[static_cast<size_t>(i)]);
  }
  if (rc != SQLITE_DONE) c.fail(rc, sqlite3_sql(st) ? sqlite3_sql(st) : "");
  for (int i : described.untyped) settle_column(*t, i);
  t->generation = 0;
  // A description from an earlier run with its key settled spares the search for the key.
  if (!fresh && described.keyed) {
    t->base_db = described.base_db;
    t->base_table = described.base_table;
    return t;
  }
  t->choose_key();
  // Kept for later runs just when every column type is known beforehand. Types settled from values
  // belong to this result and may differ at the next run, so such statements choose their key each
  // time.
  if (fresh && described.untyped.empty()) {
    described.columns = t->columns;  // kept with their key
    described.keyed = true;
    described.base_db = t->base_db;
    described.base_table = t->base_table;
  }
  return t;
}

// Four characters a step, by their low 16 bits (texts differing only above
// them share a hash), in two lanes.
size_t ConnectionState::TextHash::operator()(std::wstring_view s) const {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  auto word = [&](size_t i) {
    return static_cast<uint64_t>(static_cast<uint16_t>(s[i])) |
           static_cast<uint64_t>(static_cast<uint16_t>(s[i + 1])) << 16 |
           static_cast<uint64_t>(static_cast<uint16_t>(s[i + 2])) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(s[i + 3])) << 48;
  };
  // The length enters the start value. Texts then go 8 characters a round, 4 into each lane, and
  // the rest singly into a: 19 characters take two rounds and three single steps, and a text under
  // 8 uses the single steps alone.
  uint64_t a = s.size() * kMul, b = ~a;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    a = (a ^ word(i)) * kMul;
    b = (b ^ word(i + 4)) * kMul;
    a ^= a >> 29;
    b ^= b >> 31;
  }
  for (; i < s.size(); ++i) a = (a ^ static_cast<uint32_t>(s[i])) * kMul;
  uint64_t h = (a ^ (b * 0xC2B2AE3D27D4EB4Full)) * kMul;
  return static_cast<size_t>(h ^ (h >> 32));
}

namespace {
template <class Map, class Value>
Value& remembered(Map& map, std::wstring_view key, Value v) {
  // A full cache is emptied as a whole. The entries are shared pointers, so a translation still
  // held by a run survives.
  if (map.size() >= 1024) map.clear();
  return map.emplace(std::wstring(key), std::move(v)).first->second;
}
}  // namespace

// Looks for the whole text first, then for its lifted form, and translates the whole text when
// neither serves. *lifted is set when the result expects the literals as extra values; it points
// at the connection's one lifting, which the next call overwrites.
std::shared_ptr<ConnectionState::TextTranslation> ConnectionState::translation_of(std::wstring_view text,
                                                                                  const dialect::Lifting** lifted) {
  *lifted = nullptr;
  if (auto it = translations.find(text); it != translations.end()) return it->second;
  // Integer literals after comparisons are bound as parameters of one shared
  // translation when that gives the same statements. Such texts are found by
  // their lifted text: the whole texts come once.
  if (dialect::lift(text, &lifting)) {
    auto it = lifted_texts.find(lifting.text);
    if (it == lifted_texts.end()) {
      dialect::Lifted shared = dialect::translate_lifted(text, lifting);
      if (shared.settled) {
        auto t = std::make_shared<TextTranslation>();
        t->held = std::move(shared.translation);
        t->places = lifting.places;
        // Remembered even when held is null: that entry records that the lifted form does not
        // serve, and later texts of the same form go straight to a whole translation.
        remembered(lifted_texts, lifting.text, t);
        if (t->held) {
          *lifted = &lifting;
          return t;
        }
      } else {
        auto t = std::make_shared<TextTranslation>();  // asked again next time, when it may be found good
        t->held = dialect::translate_shared(text);
        return t;
      }
    } else if (it->second->held && it->second->places == lifting.places) {
      *lifted = &lifting;
      return it->second;
    }
  }
  // Reached when nothing could be lifted, the lifted form is known not to serve, or its places
  // differ from this text's, so that the shared translation would bind the wrong values.
  auto t = std::make_shared<TextTranslation>();
  t->held = dialect::translate_shared(text);
  return remembered(translations, text, std::move(t));
}

RunResult ConnectionState::run(std::wstring_view text, const std::vector<const VARIANT*>& params, bool want_rows) {
  require_open();
  const dialect::Lifting* lifted = nullptr;
  const std::shared_ptr<TextTranslation> found = translation_of(text, &lifted);
  const dialect::Translation& tr = *found->held;
  // The translation counts the lifted literals as parameters, the caller does not. A text with one
  // ? and one lifted 5 has param_count 2 and own_count 1. Surplus values from the caller are
  // accepted.
  const int own_count = tr.param_count - (lifted ? static_cast<int>(lifted->values.size()) : 0);
  if (static_cast<size_t>(own_count) > params.size())
    detail::fail(DB_E_PARAMNOTOPTIONAL, L"No value given for one or more required parameters (the text has " +
                                            std::to_wstring(own_count) + L", " + std::to_wstring(params.size()) +
                                            L" given).");
  // The literals as values (integers: nothing to clear), in buffers kept from
  // run to run; a run inside this one makes its own.
  struct Buffers {
    ConnectionState& c;
    std::vector<VARIANT> literals = std::move(c.literal_buffer);
    std::vector<const VARIANT*> values = std::move(c.value_buffer);
    ~Buffers() {
      c.literal_buffer = std::move(literals);
      c.value_buffer = std::move(values);
    }
  } buffers{*this};
  std::vector<VARIANT>& literals = buffers.literals;
  std::vector<const VARIANT*>& lifted_params = buffers.values;
  literals.clear();
  lifted_params.clear();
  if (lifted) {
    // The literals are complete before the loop below takes their addresses, since growing the
    // vector could move them. A place of 0 or more is the caller's parameter; -1 is the first
    // literal, -2 the second, so places {0, -1} give params[0], literals[0].
    for (int32_t v : lifted->values) {
      VARIANT& lit = literals.emplace_back();
      lit.vt = VT_I4;
      lit.lVal = v;
    }
    for (int place : lifted->places)
      lifted_params.push_back(place >= 0 ? params[static_cast<size_t>(place)] : &literals[static_cast<size_t>(-1 - place)]);
  }
  const std::vector<const VARIANT*>& values = lifted ? lifted_params : params;
  auto own_index = [&](int p) { return lifted ? found->places[static_cast<size_t>(p)] : p; };
  RunResult r;
  bool taken = true;  // the outcome of the last IF test
  for (size_t k = 0; k < tr.statements.size(); ++k) {
    const dialect::Statement& s = tr.statements[k];
    // An isolation level is just recorded for IsolationLevel(); nothing is sent to SQLite here.
    if (s.isolation) {
      isolation = s.isolation;
      continue;
    }
    if ((s.branch == dialect::Branch::then_part && !taken) || (s.branch == dialect::Branch::else_part && taken))
      continue;
    // Done ahead of the epoch test, because making the catalog calls forget_schema, which moves
    // the epoch.
    if (s.catalog) ensure_catalog();
    if (found->kept_epoch != statement_epoch) {
      found->kept.assign(tr.statements.size(), {});
      found->kept_epoch = statement_epoch;
    }
    // A copy, because found->kept may be reassigned below while this statement is being prepared.
    TextTranslation::Kept kept = found->kept[k];
    if (kept.cached) {
      // Skipping prepare_cached must still count as a use, or the eviction could choose a
      // statement that is busy.
      kept.cached->used = ++statement_uses;
    } else {
      const std::string& sql = statement_sql(tr, s);
      kept.cached = &prepare_cached(sql);
      kept.ddl = sql.rfind("CREATE", 0) == 0 || sql.rfind("DROP", 0) == 0 || sql.rfind("ALTER", 0) == 0 ||
                 sql.rfind("INSERT INTO temp.pv_sink", 0) == 0;
      kept.rollback = sql.rfind("ROLLBACK", 0) == 0;
      if (found->kept_epoch != statement_epoch) {  // preparing it let others go
        found->kept.assign(tr.statements.size(), {});
        found->kept_epoch = statement_epoch;
      }
      found->kept[k] = kept;
    }
    sqlite3_stmt* st = kept.cached->st;
    // Resets the statement at the end of this turn of the loop, also on continue or an exception.
    StatementUse use(st);
    for (size_t b = 0; b < s.binds.size(); ++b) {
      // binds[b] names the value for the statement's place b + 1, so one parameter can serve
      // several places and several statements.
      int pi = s.binds[b];
      if (pi < 0 || static_cast<size_t>(pi) >= values.size())
        detail::fail(DB_E_PARAMNOTOPTIONAL, L"No value given for parameter " + std::to_wstring(own_index(pi) + 1) + L".");
      bind_value(*this, st, static_cast<int>(b + 1), *values[static_cast<size_t>(pi)]);
    }
    int ncol = sqlite3_column_count(st);
    if (s.branch == dialect::Branch::test) {
      int rc = sqlite3_step(st);
      if (rc != SQLITE_ROW) fail(rc, s.sql);
      taken = sqlite3_column_int(st, 0) != 0;
      continue;
    }
    if (static_cast<int>(k) == tr.out_statement) {
      // A single row gives the output values. When there is none, each output becomes NULL.
      int rc = sqlite3_step(st);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc, s.sql);
      for (size_t j = 0; j < tr.out_params.size() && static_cast<int>(j) < ncol; ++j) {
        com::Variant v = com::Variant::null();
        if (rc == SQLITE_ROW) {
          bool fresh = false;
          const Column& col = described_columns(*this, st, &s.column_hints, &tr, &fresh).columns[j];
          read_value(*this, st, static_cast<int>(j), col, v);
          // An expression without a type comes as 64 bits and is narrowed when it fits, as
          // settle_column does for rows.
          if (col.t.type == adEmpty && v.vt == VT_I8 && v.llVal >= INT32_MIN && v.llVal <= INT32_MAX)
            v = com::Variant(static_cast<int32_t>(v.llVal));
        }
        r.outputs.emplace_back(own_index(tr.out_params[j]), std::move(v));
      }
      continue;
    }
    if (ncol > 0 && want_rows) {
      // A text with several queries returns the rows of the last one.
      r.rows = read_rows(*this, st, &s.column_hints, &tr);
      continue;
    }
    if (kept.rollback) note_unsorted_change();
    int64_t before = sqlite3_total_changes64(db);
    const uint64_t hooked = rows_hooked;
    int rc;
    // Rows nobody asked for are stepped through all the same, so that the statement runs to its
    // end.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(rc, s.sql);
    // sqlite3_changes64 still holds the previous statement's count after one that changes no rows,
    // such as CREATE, so the total must have moved before it is added. An UPDATE of 3 rows and a
    // DELETE of 2 give 5.
    if (ncol == 0 && !s.own_rows && sqlite3_total_changes64(db) != before) r.affected += static_cast<LONG>(sqlite3_changes64(db));
    note_unhooked_rows(before, hooked);
    if (kept.ddl) forget_schema();
  }
  return r;
}

}  // namespace detail

// ---- Connection

com::ComPtr<Connection> Connection::Create() { return com::ComPtr<Connection>(new Connection()); }

Connection::Connection() : s_(std::make_unique<detail::ConnectionState>()) { s_->self = this; }
Connection::~Connection() = default;

HRESULT Connection::QueryInterface(REFIID riid, void** ppv) { return query(riid, iid_of<Connection>(), ppv); }

namespace {
struct ParsedString {
  std::wstring data_source, user_id, extended;
  std::wstring kept;  // the string without its password
  bool read_only = false;
};
// Splits "key=value;..." into the parts Open uses; when a key is repeated, the later value wins. A
// string without "=" is taken whole as the file name.
ParsedString parse_connection_string(std::wstring_view cs) {
  ParsedString p;
  if (cs.find(L'=') == std::wstring_view::npos) {
    p.data_source = cs;
    p.kept = cs;
    return p;
  }
  size_t i = 0;
  while (i < cs.size()) {
    size_t start = i;
    size_t eq = cs.find(L'=', i);
    if (eq == std::wstring_view::npos) break;
    std::wstring key(cs.substr(i, eq - i));
    key.erase(0, key.find_first_not_of(L" \t"));
    while (!key.empty() && (key.back() == L' ' || key.back() == L'\t')) key.pop_back();
    size_t v = eq + 1;
    while (v < cs.size() && cs[v] == L' ') ++v;
    std::wstring value;
    if (v < cs.size() && (cs[v] == L'"' || cs[v] == L'\'')) {
      wchar_t q = cs[v];
      // A quoted value may hold semicolons: Data Source="a;b.db" names the file a;b.db. A quote
      // left open runs to the end of the string.
      size_t end = cs.find(q, v + 1);
      if (end == std::wstring_view::npos) end = cs.size();
      value = cs.substr(v + 1, end - v - 1);
      i = cs.find(L';', end);
      i = i == std::wstring_view::npos ? cs.size() : i + 1;
    } else {
      size_t end = cs.find(L';', v);
      if (end == std::wstring_view::npos) end = cs.size();
      value = cs.substr(v, end - v);
      while (!value.empty() && value.back() == L' ') value.pop_back();
      i = end + 1;
    }
    if (detail::iequal(key, L"Data Source") || detail::iequal(key, L"Filename")) p.data_source = value;
    else if (detail::iequal(key, L"User ID") || detail::iequal(key, L"UID")) p.user_id = value;
    else if (detail::iequal(key, L"Extended Properties")) p.extended = value;
    else if (detail::iequal(key, L"Mode")) p.read_only = detail::iequal(value, L"Read");
    if (!detail::iequal(key, L"Password") && !detail::iequal(key, L"PWD")) {
      // i may stand one past the end after an unquoted last value, hence the limit. Pairs are
      // copied as written: "Data Source=a.db;Password=...;Mode=Read" is kept as "Data
      // Source=a.db;Mode=Read".
      size_t end = std::min(i, cs.size());
      std::wstring part(cs.substr(start, end - start));
      if (!part.empty() && part.back() != L';') part += L';';
      p.kept += part;
    }
  }
  if (!p.kept.empty() && p.kept.back() == L';') p.kept.pop_back();
  return p;
}
// A file URI of a path, every byte but the unreserved ones escaped.
std::string uri_of_file(const std::string& path, const char* query) {
  // Escaping keeps a "?", "#" or "%" in a file name from being read as part of the URI: /data/a
  // b.db becomes file:/data/a%20b.db, followed by "?" and the query. If no absolute path can be
  // had, the path is used as given.
  std::string absolute = path;
  std::error_code ec;
  if (auto a = std::filesystem::absolute(path, ec); !ec) absolute = a.string();
  std::string uri = "file:";
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char ch : absolute) {
    if (std::isalnum(ch) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      uri += static_cast<char>(ch);
    } else {
      uri += '%';
      uri += hex[ch >> 4];
      uri += hex[ch & 15];
    }
  }
  return uri + "?" + query;
}
}  // namespace

void Connection::Open(std::wstring_view connectionString, std::wstring_view userId, std::wstring_view /*password*/) {
  if (s_->db) fail(ADO_E_ILLEGALOPERATION, L"The connection is already open.");
  ParsedString p = parse_connection_string(connectionString);
  if (p.data_source.empty()) fail(ADO_E_INVALIDARGUMENT, L"The connection string names no data source.");
  std::string path = detail::utf8(p.data_source);
  // A file name, never an SQLite URI.
  if (path.size() >= 5 && detail::iequal(std::wstring_view(p.data_source).substr(0, 5), L"file:")) path = "./" + path;
  sqlite3* db = nullptr;
  // Reading alone does not create a missing file. SQLITE_OPEN_NOMUTEX, added below, leaves out
  // SQLite's own locking, so one connection must not be used by two threads at the same time.
  const int flags = p.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, detail::coalescing_vfs());
  if (rc == SQLITE_OK && p.read_only && p.data_source != L":memory:" &&
      sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // A log-mode file in a folder this process cannot write: its shared-memory
    // file cannot be made. With no log file beside it the file holds every
    // committed change, and it is read as a file that does not change.
    std::error_code ec;
    // An error while looking for the log counts as "it may exist": the immutable reading would
    // miss changes held in a log, so it is chosen just when the log's absence is certain.
    if (!std::filesystem::exists(std::filesystem::path(path + "-wal"), ec) && !ec) {
      sqlite3_close_v2(db);
      db = nullptr;
      rc = sqlite3_open_v2(uri_of_file(path, "immutable=1").c_str(), &db,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, detail::coalescing_vfs());
    }
  }
  if (rc != SQLITE_OK) {
    // SQLite usually provides a handle even when opening fails; the message is taken from it
    // before it is closed.
    std::wstring msg = detail::wide(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    fail(E_FAIL, L"Cannot open the database '" + p.data_source + L"': " + msg + L".");
  }
  // exec works on the state's handle, so it is set before the settings below. If one of them
  // fails, the handler closes it and clears the field, and Open can be called again.
  s_->db = db;
  try {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, s_->busy_ms);
    // SQLite keeps this setting per connection, so it is made at every opening.
    s_->exec("PRAGMA foreign_keys=ON");
    // Statement journals and work tables in memory: they serve a statement's
    // undo and this connection only, never recovery.
    s_->exec("PRAGMA temp_store=MEMORY");
    if (p.data_source != L":memory:" && !p.read_only) {
      s_->exec("PRAGMA journal_mode=WAL");
      // In WAL mode this syncs at checkpoints instead of at each commit: a power failure may lose
      // the latest commits but does not corrupt the database.
      s_->exec("PRAGMA synchronous=NORMAL");
      // No memory map of the file: the reads that cost are the checkpoint's reads
      // of the log, which a map does not cover, and a failed read through a map is
      // a signal instead of an error.
    }
    dialect::register_functions(db);
    s_->install_change_hooks();
  } catch (...) {
    sqlite3_close_v2(db);
    s_->db = nullptr;
    throw;
  }
  s_->connection_string = p.kept;
  s_->data_source = p.data_source;
  // A user given as an argument goes before the one in the connection string.
  s_->user_id = userId.empty() ? p.user_id : std::wstring(userId);
  s_->extended_properties = p.extended;
  s_->session_id = ++g_sessions;
  // The dialect's functions give the session id that @@SPID reads, when they have one.
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT pv_spid()", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    s_->session_id = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
}

// Everything tied to the handle goes before it: statements, remembered schema answers and the
// probe. catalog_ready is cleared because the next Open may name another file. A transaction still
// open is rolled back by SQLite. The connection string and the registered procedures stay.
void Connection::Close() {
  s_->require_open();
  s_->finalize_statements();
  s_->forget_schema();
  s_->probe = nullptr;
  s_->catalog_ready = false;
  dialect::drop_session_global_tables(s_->db);
  sqlite3_close_v2(s_->db);
  s_->db = nullptr;
}

LONG Connection::State() const { return s_->db ? adStateOpen : adStateClosed; }
std::wstring Connection::ConnectionString() const { return s_->connection_string; }

namespace {
com::ComPtr<Recordset> rows_recordset(Connection* conn, std::shared_ptr<detail::Table> t) {
  com::ComPtr<Recordset> rs = Recordset::Create();
  detail::RecordsetState& s = rs->state();
  s.table = std::move(t);
  s.connection = conn;
  s.cursor_location = adUseClient;
  s.cursor_type = adOpenStatic;
  s.lock_type = adLockReadOnly;
  s.open = true;
  s.rebuild(false);
  s.pos = 0;
  return rs;
}
}  // namespace

com::ComPtr<Recordset> Connection::Execute(std::wstring_view text, LONG* recordsAffected, LONG options) {
  return Execute(text, std::vector<com::Variant>{}, recordsAffected, options);
}

com::ComPtr<Recordset> Connection::Execute(std::wstring_view text, const std::vector<com::Variant>& params,
                                           LONG* recordsAffected, LONG options) {
  // The pointers refer to the caller's values, which outlive the run.
  std::vector<const VARIANT*> ptrs;
  ptrs.reserve(params.size());
  for (const auto& p : params) ptrs.push_back(&p);
  bool no_records = options != adOptionUnspecified && (options & adExecuteNoRecords);
  detail::RunResult r = s_->run(text, ptrs, !no_records);
  if (recordsAffected) *recordsAffected = r.affected;
  if (!r.rows) return nullptr;
  return rows_recordset(this, std::move(r.rows));
}

// IMMEDIATE takes the write lock now, so a wait for another writer, up to the busy timeout,
// happens here and not at the first change. Returns 1 as the nesting level, since there is no
// nesting.
LONG Connection::BeginTrans() {
  s_->require_open();
  if (s_->in_transaction())
    fail(XACT_E_XTIONEXISTS, L"A transaction is already open on this connection; nested transactions are not supported.");
  s_->exec("BEGIN IMMEDIATE");
  return 1;
}

void Connection::CommitTrans() {
  s_->require_open();
  if (!s_->in_transaction()) fail(XACT_E_NOTRANSACTION, L"No transaction is open on this connection.");
  s_->exec("COMMIT");
}

void Connection::RollbackTrans() {
  s_->require_open();
  if (!s_->in_transaction()) fail(XACT_E_NOTRANSACTION, L"No transaction is open on this connection.");
  s_->exec("ROLLBACK");
}

bool Connection::InTransaction() const { return s_->in_transaction(); }

// A stamp to compare with an earlier one for the same tables. others changes when another
// connection commits, whatever the table. own adds the unsorted changes to the counts of the named
// tables: 1 unsorted with 3 and 2 makes 6, and one more row written to the first makes 7. A table
// not yet written through this connection adds 0.
Connection::TablesStamp Connection::StampOf(std::span<const std::wstring_view> tables) const {
  s_->require_open();
  TablesStamp stamp;
  stamp.connection = s_->serial;
  // Inside a transaction, the version of its snapshot; read once in a write transaction.
  const bool writing = sqlite3_txn_state(s_->db, "main") == SQLITE_TXN_WRITE;
  if (writing && s_->version_in == s_->writes_ended) {
    stamp.others = s_->version;
  } else {
    static const std::string kDataVersion = "PRAGMA main.data_version";
    sqlite3_stmt* st = s_->prepare(kDataVersion);
    detail::StatementUse use(st);
    if (int rc = sqlite3_step(st); rc != SQLITE_ROW) s_->fail(rc, "PRAGMA main.data_version");
    stamp.others = static_cast<uint64_t>(sqlite3_column_int64(st, 0));
    s_->version = stamp.others;
    // In a write transaction no other connection can commit, so the version holds until
    // writes_ended moves. Otherwise the mark is a value the counter does not reach, which forces a
    // new reading next time.
    s_->version_in = writing ? s_->writes_ended : UINT64_MAX;
  }
  stamp.own = s_->all_changes;
  for (std::wstring_view t : tables) {
    // ASCII names (all of the schema's) as they stand, others through UTF-8.
    char ascii[64];
    bool plain = t.size() <= sizeof ascii;
    for (size_t i = 0; plain && i < t.size(); ++i) {
      plain = static_cast<uint32_t>(t[i]) < 0x80;
      ascii[i] = static_cast<char>(t[i]);
    }
    const std::string other = plain ? std::string() : detail::utf8(t);
    auto it = s_->table_changes.find(plain ? std::string_view(ascii, t.size()) : std::string_view(other));
    if (it != s_->table_changes.end()) stamp.own += it->second;
  }
  return stamp;
}
LONG Connection::IsolationLevel() const { return s_->isolation; }
void Connection::IsolationLevel(LONG level) { s_->isolation = level; }
LONG Connection::CommandTimeout() const { return s_->command_timeout; }
void Connection::CommandTimeout(LONG seconds) {
  if (seconds < 0) fail(ADO_E_INVALIDARGUMENT, L"CommandTimeout cannot be negative.");
  s_->command_timeout = seconds;
}
LONG Connection::BusyTimeout() const { return s_->busy_ms; }
// Takes effect at once on an open connection; on a closed one Open applies it. fail quotes the
// same number when a lock was not obtained in time.
void Connection::BusyTimeout(LONG milliseconds) {
  if (milliseconds < 0) fail(ADO_E_INVALIDARGUMENT, L"BusyTimeout cannot be negative.");
  s_->busy_ms = milliseconds;
  if (s_->db) sqlite3_busy_timeout(s_->db, milliseconds);
}
LONG Connection::CursorLocation() const { return s_->cursor_location; }
void Connection::CursorLocation(LONG location) { s_->cursor_location = location; }
LONG Connection::SessionId() const { return s_->session_id; }

com::Variant Connection::Properties(std::wstring_view name) const {
  if (detail::iequal(name, L"Data Source")) return com::Variant(s_->data_source);
  if (detail::iequal(name, L"Current Catalog") || detail::iequal(name, L"Initial Catalog")) {
    if (s_->data_source.empty() || s_->data_source == L":memory:") return com::Variant(L"");
    // The file name without folder and extension stands for the catalog: /data/company.db gives
    // "company", the same name that ensure_catalog stores.
    return com::Variant(std::filesystem::path(s_->data_source).stem().wstring());
  }
  if (detail::iequal(name, L"User ID")) return com::Variant(s_->user_id);
  // Open keeps no password, so there is none to give; the name is still answered so that asking
  // for it does not fail.
  if (detail::iequal(name, L"Password")) return com::Variant(L"");
  if (detail::iequal(name, L"Extended Properties")) return com::Variant(s_->extended_properties);
  fail(ADO_E_ITEMNOTFOUND, L"The connection has no property '" + std::wstring(name) + L"'.");
}

// Registers for this connection alone, ahead of a shared procedure of the same name. No lock is
// taken, unlike the shared registry.
void Connection::RegisterProcedure(std::wstring_view name, Procedure procedure) {
  s_->procedures[folded(name)] = std::move(procedure);
}

}  // namespace db
