// Inside of the data layer: column types, rows kept in memory, value
// conversions, the SQLite side of a connection.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/ado.h"
#include "platform/db/events.h"
#include "platform/db/dialect.h"
#include "platform/settings/utf8.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db::detail {

constexpr LONG kLongSize = 1073741823;  // DefinedSize of ntext, text, image and (max) types

// A column type as ADO reports it.
struct TypeInfo {
  LONG type = adEmpty;   // DataTypeEnum; adEmpty: not known, taken from the values
  VARTYPE vt = VT_EMPTY;
  LONG size = 0;         // DefinedSize
  LONG attributes = 0;   // adFldFixed / adFldLong
};

// From a declared SQL type ("nvarchar(50)", "money", "int"...); adEmpty when unknown.
TypeInfo type_from_decl(std::string_view decl);
// From an ADO type and size (fabricated fields, parameters).
TypeInfo type_from_ado(LONG type, LONG size);
bool is_text(const TypeInfo& t);

struct Column {
  std::wstring name;
  TypeInfo t;
  LONG attributes = 0;
  std::string base_db;      // schema of the base table ("main", "temp")
  std::string base_table;   // empty: an expression or a fabricated field
  std::string base_column;
  bool key = false;         // part of the key UpdateBatch writes by
};

// discarded: a new row deleted or cancelled, or a deleted row once written.
enum class RowStatus : uint8_t { unchanged, added, modified, deleted, discarded };

struct Row {
  uint64_t id = 0;          // the bookmark
  RowStatus status = RowStatus::unchanged;
  std::vector<com::Variant> values;
  std::unique_ptr<std::vector<com::Variant>> original;  // values as read, once changed
  std::vector<bool> changed;  // columns assigned (new rows) or changed (modified rows)
  const std::vector<com::Variant>& originals() const { return original ? *original : values; }
};

// The columns of a table with their index by name. The tables read by one
// statement share one set until a table changes its columns (copied then).
class PAVENTO_API Columns {
 public:
  size_t size() const { return set_ ? set_->cols.size() : 0; }
  bool empty() const { return size() == 0; }
  const Column& operator[](size_t i) const { return set_->cols[i]; }
  std::vector<Column>::const_iterator begin() const { return set_ ? set_->cols.cbegin() : kNone.cbegin(); }
  std::vector<Column>::const_iterator end() const { return set_ ? set_->cols.cend() : kNone.cend(); }
  int find(std::wstring_view name) const;  // case-insensitive; -1 when none
  int find(const wchar_t* name) const;      // the same, of a text ending with a zero
  // The columns to change, this table's own from then on; reindex() after
  // a change of names or of their number.
  std::vector<Column>& edit();
  void reindex();
  void append(Column c);  // indexed with the others
  bool append_new(Column c);  // the same, but false (nothing appended) for a name there is
  // SQL made for these columns by what it was made for (UpdateBatch's
  // statements); let go with every change of the columns.
  std::unordered_map<std::string, std::string>& statements() const { return set_->statements; }

 private:
  // The names by the hashes of their folded characters, open addressing:
  // a slot holds a column's index + 1, 0 when free; a name given twice is
  // found as its first column.
  struct Slot {
    uint32_t hash = 0;
    uint32_t column = 0;  // index + 1; 0: free
  };
  struct Set {
    std::vector<Column> cols;
    std::vector<Slot> slots;     // a power of two, at most half full
    std::wstring names;          // the indexed names one after another,
    std::vector<uint32_t> ends;  // where each column's ends
    std::unordered_map<std::string, std::string> statements;
  };
  void index(size_t i, uint32_t hash, bool known);
  void index(size_t i);
  void grow(size_t columns);  // room in the slots for this many, the indexed ones kept
  void push(Column c, uint32_t hash, bool known);
  int lookup(uint32_t hash, std::wstring_view name) const;
  static const std::vector<Column> kNone;
  std::shared_ptr<Set> set_;
};

// Columns and rows; shared by a recordset and its clones.
struct Table {
  Columns columns;
  std::vector<std::unique_ptr<Row>> rows;  // ascending ids
  uint64_t next_id = 1;
  uint64_t generation = 0;  // bumped when rows are added, deleted or dropped
  std::string base_db, base_table;
  std::vector<std::unique_ptr<Row>> removed;  // kept while clones may still point at them

  int find_column(std::wstring_view name) const { return columns.find(name); }
  Row* find_row(uint64_t id) const;
  Row& add_row();
  void remove_finished();  // discarded rows go to `removed`
  void index_columns() { columns.reindex(); }
  void choose_key();  // primary key columns of the base table, else its first column
};

// Case folding of names and texts (Latin letters, Polish ones included).
wchar_t fold(wchar_t c);
bool iequal(std::wstring_view a, std::wstring_view b);
int icompare(std::wstring_view a, std::wstring_view b);

// UTF-8 at the SQLite edge.
BSTR bstr_from_utf8(const char* s, size_t len);
std::string utf8(std::wstring_view s);
using settings::detail::encode_utf8;  // out has room for 4 bytes a character
std::wstring wide(std::string_view s);

// Dates: ISO text "YYYY-MM-DD HH:MM:SS" (also "YYYYMMDD", a 'T', no time,
// fractions of a second) to an OLE date and back.
bool parse_iso_date(std::string_view text, DATE* out);
bool parse_iso_date(std::wstring_view text, DATE* out);
std::string format_iso_date(DATE d);
size_t format_iso_date(DATE d, char* out);  // 19 characters, no terminator
bool date_from_civil(int y, int m, int d, int hh, int mi, double ss, DATE* out);

// Money: ten-thousandths, exact from decimal text, rounded from a double.
bool cy_from_double(double d, int64_t* out);
bool cy_from_text(std::string_view text, int64_t* out);
double cy_to_double(int64_t v);

// Converts a value to a column's type: S_OK, DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW.
HRESULT convert(const VARIANT& in, const TypeInfo& t, com::Variant& out);
// As convert, throwing DB_E_CANTCONVERTVALUE / DB_E_DATAOVERFLOW naming the column.
void convert_for_column(const VARIANT& in, const Column& c, com::Variant& out);
void check_size(const VARIANT& v, const Column& c);  // DB_E_DATAOVERFLOW for a text too long
bool fits_size(const VARIANT& v, const TypeInfo& t);  // what check_size checks

// Criteria of Filter and Find, and the keys of Sort.
struct Criteria {
  virtual ~Criteria() = default;
  virtual bool match(const Row& row) const = 0;
};
std::unique_ptr<Criteria> parse_criteria(std::wstring_view text, const Table& table, bool single);
struct SortKey {
  int column;
  bool descending;
};
std::vector<SortKey> parse_sort(std::wstring_view text, const Table& table);
int compare_values(const VARIANT& a, const VARIANT& b, const TypeInfo& t);

// What a recordset holds.
// The recordset's connection point of RecordsetEventsVt (also its
// container); counts on the recordset.
class EventPoints final : public IConnectionPointContainer, public IConnectionPoint {
 public:
  explicit EventPoints(Recordset* owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }
  HRESULT EnumConnectionPoints(IUnknown** points) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IUnknown** connections) override;

  bool empty() const { return sinks_.empty(); }
  // FieldChangeComplete to every sink, with the one field.
  void FieldChanged(Field* field);

 private:
  Recordset* owner_;
  std::vector<std::pair<DWORD, com::ComPtr<RecordsetEventsVt>>> sinks_;
  DWORD next_cookie_ = 1;
};

struct RecordsetState {
  std::shared_ptr<Table> table;
  com::ComPtr<Connection> connection;
  bool open = false;
  LONG cursor_location = adUseServer;
  LONG cursor_type = adOpenForwardOnly;
  LONG lock_type = adLockReadOnly;
  bool lock_set = false;

  std::vector<Row*> view;  // visible rows in order
  uint64_t view_generation = 0;
  ptrdiff_t pos = -1;  // index in view; -1 BOF, view.size() EOF
  Row* deleted_current = nullptr;  // current row deleted by this recordset; pos is the row after it

  Row* editing = nullptr;  // row of an edit since the last Update
  RowStatus edit_status = RowStatus::unchanged;
  // In the edit of a row already added or modified: the values the edit
  // replaced, each column's from before its first change (which edit_saved
  // marks), and the row's changed columns before the edit.
  std::vector<std::pair<size_t, com::Variant>> edit_backup;
  std::vector<bool> edit_saved;
  std::vector<bool> edit_changed;

  com::Variant filter;  // as set: VT_BSTR criteria, or VT_I4 group
  std::unique_ptr<Criteria> criteria;
  bool pending_only = false;
  std::wstring sort_text;
  std::vector<SortKey> sort;
  std::unordered_map<const Row*, size_t> view_index;  // built on demand for sorted views
  std::unique_ptr<EventPoints> events;  // made when first asked for

  void require_open() const;
  // Opens on rows of no connection, as a saved recordset opens.
  void open_detached(std::shared_ptr<Table> rows);
  void sync();  // rebuild the view when the rows changed through a clone
  void rebuild(bool keep_position);
  bool visible(const Row& r) const;
  Row* current() const;  // nullptr at BOF/EOF or on a deleted row
  Row& require_current() const;
  ptrdiff_t index_of(const Row* r);
  void finish_edit();
  void require_updatable() const;
};

// Reads the rows of a stepped statement into a table.
struct ConnectionState;
std::shared_ptr<Table> read_rows(ConnectionState& c, sqlite3_stmt* st,
                                 const std::vector<std::string>* hints,
                                 const dialect::Translation* tr = nullptr);
// Reads column i of a statement's current row as the column's type.
void read_value(ConnectionState& c, sqlite3_stmt* st, int i, const Column& col, com::Variant& out);
// Writes the pending changes of the given rows; all or nothing.
void write_rows(ConnectionState& c, Table& t, const std::vector<Row*>& rows);

void save_table(const Table& t, std::vector<uint8_t>& out);
std::shared_ptr<Table> load_table(const uint8_t* data, size_t size);

// A run of a translated text.
struct RunResult {
  std::shared_ptr<Table> rows;   // the last statement that gave rows
  LONG affected = 0;
  std::vector<std::pair<int, com::Variant>> outputs;  // parameter index, value of "SELECT ?=..."
};

struct ConnectionState {
  Connection* self = nullptr;
  sqlite3* db = nullptr;
  std::wstring connection_string, data_source, user_id, extended_properties;
  LONG isolation = adXactReadCommitted;
  LONG command_timeout = 30;
  LONG busy_ms = 5000;
  LONG cursor_location = adUseServer;
  LONG session_id = 0;
  // Prepared statements by SQLite text; the least recently used are let go
  // when there are too many.
  struct CachedStatement {
    sqlite3_stmt* st = nullptr;
    uint64_t used = 0;
  };
  std::unordered_map<std::string, CachedStatement> statements;
  uint64_t statement_uses = 0;
  // The result columns of a cached statement as read_rows makes them, kept
  // while the statement is neither re-prepared by SQLite nor let go.
  struct StatementColumns {
    Columns columns;  // indexed, their key chosen
    std::vector<int> untyped;                 // typed by their values
    std::vector<std::string> hints;           // the hints they were made with
    int reprepares = -1;
    bool keyed = false;                       // kept with their key: the table's base is
    std::string base_db, base_table;
  };
  std::unordered_map<sqlite3_stmt*, StatementColumns> statement_columns;
  void finalize_statements();
  // Declared types the translations asked for, and statements with their slots filled in; both
  // let go when this connection changes the schema.
  std::unordered_map<std::string, std::pair<bool, std::string>> probes;
  std::unordered_map<std::string, std::string> resolved;
  dialect::ProbeFn probe;
  // Texts run on this connection with their translations: a text whose literals are lifted
  // by its lifted text, others by the whole text. A translation keeps the prepared statement
  // of each of its statements while statement_epoch stays as it was.
  struct TextTranslation {
    std::shared_ptr<const dialect::Translation> held;  // null: the lifted text is not to be used
    std::vector<int> places;  // a lifted text's: the places it was checked with
    struct Kept {
      CachedStatement* cached = nullptr;
      bool ddl = false, rollback = false;
    };
    std::vector<Kept> kept;
    uint64_t kept_epoch = 0;
  };
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::wstring_view s) const;
  };
  using TextTranslations =
      std::unordered_map<std::wstring, std::shared_ptr<TextTranslation>, TextHash, std::equal_to<>>;
  TextTranslations translations, lifted_texts;
  dialect::Lifting lifting;  // the last text's literals, when its translation is a lifted one
  std::vector<VARIANT> literal_buffer;  // run's, kept for the next
  std::vector<const VARIANT*> value_buffer;
  // Bumped when a prepared statement is let go or a statement's text may resolve otherwise.
  uint64_t statement_epoch = 1;
  // The text's translation; *lifted is `lifting` when it is the lifted text's, else null.
  std::shared_ptr<TextTranslation> translation_of(std::wstring_view text, const dialect::Lifting** lifted);
  CachedStatement& prepare_cached(const std::string& sql);
  bool catalog_ready = false;
  std::map<std::wstring, Procedure> procedures;  // folded names
  // Rows changed through this connection by table (lower-case names), and
  // changes not told by table (a rollback, a schema change), which count in
  // every table; what TablesStamp is made of.
  uint64_t serial = 0;  // unique to each opening
  // Table names compared with ASCII letters folded, looked up without a copy.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  std::unordered_map<std::string, uint64_t, NameHash, NameEqual> table_changes;
  uint64_t all_changes = 0;
  uint64_t rows_hooked = 0;  // rows the update hook was told of
  // Write transactions ended (committed or rolled back), and the data version
  // read inside the one open then: no other connection commits while this
  // one holds the write lock.
  uint64_t writes_ended = 0;
  uint64_t version_in = UINT64_MAX;  // writes_ended when version was read
  uint64_t version = 0;
  void install_change_hooks();
  void note_unsorted_change() { ++all_changes; }
  void note_unhooked_rows(int64_t total_before, uint64_t hooked_before);

  ~ConnectionState();
  void require_open() const;
  bool in_transaction() const;
  sqlite3_stmt* prepare(const std::string& sql);  // cached; reset by StatementUse
  // keep_prepared: a single statement is kept prepared for the next run of the same text.
  void exec(const char* sql, bool keep_prepared = true);
  [[noreturn]] void fail(int rc, std::string_view sql) const;
  TypeInfo hint_type(const dialect::Translation& tr, const std::string& hint);
  const std::string& statement_sql(const dialect::Translation& tr, const dialect::Statement& s);
  void ensure_catalog();
  void forget_schema();
  void set_up_probe();
  RunResult run(std::wstring_view text, const std::vector<const VARIANT*>& params, bool want_rows);
  const Procedure* find_procedure(std::wstring_view name) const;
};

// Resets a cached statement when its use ends.
struct StatementUse {
  sqlite3_stmt* st;
  explicit StatementUse(sqlite3_stmt* s) : st(s) {}
  ~StatementUse();
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
};

// Buffers for the texts of a statement bound again and again (bound without a copy;
// valid until the next bind of the same place). A deque, so that growing it keeps
// the texts already bound where they are; a buffer grows only, and is not filled.
struct BindBuffers {
  struct Text {
    std::unique_ptr<char[]> data;
    size_t capacity = 0;
  };
  std::deque<Text> texts;
};
// Binds a value as the data layer stores it (dates as ISO text, money as a number).
void bind_value(ConnectionState& c, sqlite3_stmt* st, int index, const VARIANT& v, BindBuffers* buffers = nullptr);

[[noreturn]] void fail(HRESULT hr, std::wstring_view description);

}  // namespace db::detail
