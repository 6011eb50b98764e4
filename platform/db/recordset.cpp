// Recordset: a static client-side cursor over rows kept in memory, with
// filter, sort, bookmarks, edits kept until UpdateBatch, and clones.
#include <algorithm>
#include <new>

#include "platform/db/internal.h"

namespace db {

using detail::fail;
using detail::Row;
using detail::RowStatus;
using detail::Table;

namespace detail {

// ---- Table

const std::vector<Column> Columns::kNone;

namespace {

// Folds as fold() does, Latin letters without a call.
inline uint32_t folded(wchar_t c) {
  if (static_cast<uint32_t>(c) < 0x80)
    return static_cast<uint32_t>(c) + (static_cast<uint32_t>(c - L'A') < 26u ? 32u : 0u);
  return static_cast<uint32_t>(fold(c));
}

inline uint32_t mix(uint32_t h, wchar_t c) { return h * 31u + folded(c); }

inline uint32_t finish(uint32_t h, size_t n) {
  h ^= static_cast<uint32_t>(n);
  h ^= h >> 16;
  h *= 0x45D9F3Bu;
  return h ^ (h >> 16);
}

uint32_t name_hash(std::wstring_view s) {
  uint32_t h = 0;
  for (wchar_t c : s) h = mix(h, c);
  return finish(h, s.size());
}

}  // namespace

int Columns::lookup(uint32_t hash, std::wstring_view name) const {
  if (!set_ || set_->slots.empty()) return -1;
  const Set& s = *set_;
  const size_t mask = s.slots.size() - 1;
  for (size_t i = hash & mask; s.slots[i].column; i = (i + 1) & mask) {
    if (s.slots[i].hash != hash) continue;
    const uint32_t c = s.slots[i].column - 1;
    const uint32_t from = c ? s.ends[c - 1] : 0;
    const std::wstring_view indexed(s.names.data() + from, s.ends[c] - from);
    if (indexed == name || iequal(indexed, name)) return static_cast<int>(c);
  }
  return -1;
}

int Columns::find(std::wstring_view name) const { return lookup(name_hash(name), name); }

int Columns::find(const wchar_t* name) const {
  if (!name) return -1;
  uint32_t h = 0;
  const wchar_t* p = name;
  for (; *p; ++p) h = mix(h, *p);  // hashed while its end is looked for
  const std::wstring_view view(name, static_cast<size_t>(p - name));
  return lookup(finish(h, view.size()), view);
}

void Columns::index(size_t i, uint32_t hash, bool known) {
  Set& s = *set_;
  s.names += s.cols[i].name;
  s.ends.push_back(static_cast<uint32_t>(s.names.size()));
  if (known) return;  // the first of a name stays
  const size_t mask = s.slots.size() - 1;
  size_t at = hash & mask;
  while (s.slots[at].column) at = (at + 1) & mask;
  s.slots[at] = Slot{hash, static_cast<uint32_t>(i + 1)};
}

void Columns::index(size_t i) {
  const std::wstring& name = set_->cols[i].name;
  const uint32_t h = name_hash(name);
  index(i, h, lookup(h, name) >= 0);
}

void Columns::grow(size_t columns) {
  Set& s = *set_;
  size_t n = std::max<size_t>(8, s.slots.size());
  while (n < 2 * columns) n *= 2;
  if (n == s.slots.size()) return;
  // Placed again in the order of their columns, as reindex() places them.
  std::vector<Slot> old;
  old.reserve(s.cols.size());
  for (const Slot& o : s.slots)
    if (o.column) old.push_back(o);
  std::sort(old.begin(), old.end(), [](const Slot& a, const Slot& b) { return a.column < b.column; });
  s.slots.assign(n, Slot{});
  for (const Slot& o : old) {
    size_t at = o.hash & (n - 1);
    while (s.slots[at].column) at = (at + 1) & (n - 1);
    s.slots[at] = o;
  }
}

std::vector<Column>& Columns::edit() {
  if (!set_) {
    set_ = std::make_shared<Set>();
  } else if (set_.use_count() > 1) {
    auto own = std::make_shared<Set>(*set_);
    set_ = std::move(own);
  }
  set_->statements.clear();
  return set_->cols;
}

void Columns::push(Column c, uint32_t hash, bool known) {
  std::vector<Column>& cols = edit();
  cols.push_back(std::move(c));
  if (set_->ends.size() + 1 != cols.size()) {  // the index is behind the columns
    reindex();
    return;
  }
  grow(cols.size());
  index(cols.size() - 1, hash, known);
}

void Columns::append(Column c) {
  const uint32_t h = name_hash(c.name);
  const bool known = lookup(h, c.name) >= 0;
  push(std::move(c), h, known);
}

bool Columns::append_new(Column c) {
  const uint32_t h = name_hash(c.name);
  if (lookup(h, c.name) >= 0) return false;
  push(std::move(c), h, false);
  return true;
}

void Columns::reindex() {
  if (!set_) return;
  Set& s = *set_;
  size_t n = 8;
  while (n < 2 * s.cols.size()) n *= 2;
  s.slots.assign(n, Slot{});
  s.names.clear();
  s.ends.clear();
  for (size_t i = 0; i < s.cols.size(); ++i) index(i);
}

Row* Table::find_row(uint64_t id) const {
  auto it = std::lower_bound(rows.begin(), rows.end(), id, [](const std::unique_ptr<Row>& r, uint64_t v) { return r->id < v; });
  return it != rows.end() && (*it)->id == id ? it->get() : nullptr;
}

Row& Table::add_row() {
  rows.push_back(std::make_unique<Row>());
  rows.back()->id = next_id++;
  return *rows.back();
}

void Table::choose_key() {
  base_db.clear();
  base_table.clear();
  for (const auto& c : columns)
    if (!c.base_table.empty()) {
      base_db = c.base_db;
      base_table = c.base_table;
      break;
    }
  auto of_base = [&](const Column& c) { return !base_table.empty() && c.base_table == base_table && c.base_db == base_db; };
  bool any = false;
  for (const auto& c : columns)
    if (of_base(c) && (c.attributes & adFldKeyColumn)) any = true;
  // Which columns are the key; the columns are changed only when that differs.
  std::vector<bool> key(columns.size(), false);
  bool first = true;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!of_base(columns[i])) continue;
    if (any) key[i] = (columns[i].attributes & adFldKeyColumn) != 0;
    else if (first) key[i] = true;
    first = false;
  }
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].key != key[i]) {
      std::vector<Column>& cols = columns.edit();
      for (size_t j = 0; j < cols.size(); ++j) cols[j].key = key[j];
      return;
    }
}

void Table::remove_finished() {
  auto keep = std::stable_partition(rows.begin(), rows.end(), [](const std::unique_ptr<Row>& r) {
    return r->status != RowStatus::discarded;
  });
  for (auto it = keep; it != rows.end(); ++it) removed.push_back(std::move(*it));
  rows.erase(keep, rows.end());
}

// ---- RecordsetState

void RecordsetState::require_open() const {
  if (!open) fail(ADO_E_OBJECTCLOSED, L"Operation is not allowed when the recordset is closed.");
}

void RecordsetState::require_updatable() const {
  if (lock_type == adLockReadOnly || lock_type == adLockUnspecified)
    fail(ADO_E_READONLY, L"The recordset is read-only; it does not support updating.");
}

bool RecordsetState::visible(const Row& r) const {
  if (r.status == RowStatus::deleted || r.status == RowStatus::discarded) return false;
  if (pending_only && r.status != RowStatus::added && r.status != RowStatus::modified) return false;
  return !criteria || criteria->match(r);
}

void RecordsetState::rebuild(bool keep_position) {
  const Row* cur = nullptr;
  if (keep_position) cur = deleted_current ? deleted_current : current();
  ptrdiff_t old_pos = pos;
  view.clear();
  view.reserve(table->rows.size());
  for (auto& r : table->rows)
    if (visible(*r)) view.push_back(r.get());
  if (!sort.empty()) {
    const auto& cols = table->columns;
    std::stable_sort(view.begin(), view.end(), [&](const Row* a, const Row* b) {
      for (const SortKey& k : sort) {
        const VARIANT& x = a->values[static_cast<size_t>(k.column)];
        const VARIANT& y = b->values[static_cast<size_t>(k.column)];
        int c;
        if (x.vt == VT_NULL || y.vt == VT_NULL) c = (x.vt == VT_NULL && y.vt == VT_NULL) ? 0 : (x.vt == VT_NULL ? -1 : 1);
        else c = compare_values(x, y, cols[static_cast<size_t>(k.column)].t);
        if (c != 0) return k.descending ? c > 0 : c < 0;
      }
      return false;
    });
  }
  view_index.clear();
  view_generation = table->generation;
  if (!keep_position) {
    deleted_current = nullptr;
    pos = 0;
    return;
  }
  if (!cur) {
    pos = std::clamp<ptrdiff_t>(old_pos, -1, static_cast<ptrdiff_t>(view.size()));
    return;
  }
  if (cur != deleted_current) {
    ptrdiff_t i = index_of(cur);
    if (i >= 0) {
      pos = i;
      return;
    }
  }
  // The row is gone from the view: stand on the row after it.
  if (sort.empty()) {
    auto it = std::upper_bound(view.begin(), view.end(), cur->id, [](uint64_t id, const Row* r) { return id < r->id; });
    pos = it - view.begin();
  } else {
    pos = std::min<ptrdiff_t>(old_pos, static_cast<ptrdiff_t>(view.size()));
  }
  if (cur != deleted_current || cur->status != RowStatus::deleted) deleted_current = nullptr;
}

void RecordsetState::sync() {
  if (open && view_generation != table->generation) rebuild(true);
}

Row* RecordsetState::current() const {
  if (deleted_current || pos < 0 || pos >= static_cast<ptrdiff_t>(view.size())) return nullptr;
  return view[static_cast<size_t>(pos)];
}

Row& RecordsetState::require_current() const {
  if (deleted_current) fail(DB_E_DELETEDROW, L"The current record has been deleted.");
  Row* r = current();
  if (!r) fail(ADO_E_BOFEOF, L"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.");
  return *r;
}

ptrdiff_t RecordsetState::index_of(const Row* r) {
  if (sort.empty()) {
    auto it = std::lower_bound(view.begin(), view.end(), r->id, [](const Row* x, uint64_t id) { return x->id < id; });
    return it != view.end() && *it == r ? it - view.begin() : -1;
  }
  if (view_index.empty())
    for (size_t i = 0; i < view.size(); ++i) view_index.emplace(view[i], i);
  auto it = view_index.find(r);
  return it == view_index.end() ? -1 : static_cast<ptrdiff_t>(it->second);
}

void RecordsetState::finish_edit() {
  editing = nullptr;
  edit_backup.clear();
  edit_saved.clear();
  edit_changed.clear();
}

}  // namespace detail

// ---- Recordset

namespace {
using detail::RecordsetState;

bool immediate(const RecordsetState& s) {
  return (s.lock_type == adLockOptimistic || s.lock_type == adLockPessimistic) && s.connection;
}

void write_pending(RecordsetState& s, std::vector<Row*> rows) {
  if (!s.connection) fail(ADO_E_ILLEGALOPERATION, L"The recordset has no active connection to write its changes through.");
  detail::write_rows(s.connection->state(), *s.table, rows);
  s.table->remove_finished();
  ++s.table->generation;
  s.rebuild(true);
}

// Ends the edit of the current row, as moving off it or Update does.
void end_edit(RecordsetState& s) {
  if (!s.editing) return;
  Row* r = s.editing;
  s.finish_edit();
  if (immediate(s)) write_pending(s, {r});
}

void begin_edit(RecordsetState& s, Row& r) {
  if (s.editing == &r) return;
  end_edit(s);
  s.editing = &r;
  s.edit_status = r.status;
  if (r.status == RowStatus::modified || r.status == RowStatus::added) {
    s.edit_saved.assign(r.values.size(), false);
    s.edit_changed = r.changed;
  }
}

void mark_deleted(Row& r) {
  r.status = r.status == RowStatus::added ? RowStatus::discarded : RowStatus::deleted;
}

void put_value(RecordsetState& s, int index, const com::Variant* value, com::Variant* movable) {
  s.require_open();
  s.sync();
  s.require_updatable();
  Row& r = s.require_current();
  const detail::Column& c = s.table->columns[static_cast<size_t>(index)];
  com::Variant v;
  if (movable && movable->vt == c.t.vt) {
    detail::check_size(*movable, c);
    v = std::move(*movable);
  } else {
    detail::convert_for_column(movable ? *movable : *value, c, v);
  }
  begin_edit(s, r);
  size_t n = s.table->columns.size();
  if (r.status == RowStatus::unchanged) {
    r.original = std::make_unique<std::vector<com::Variant>>(r.values);
    r.status = RowStatus::modified;
  }
  if (r.changed.size() != n) r.changed.assign(n, false);
  const auto i = static_cast<size_t>(index);
  if (i < s.edit_saved.size() && !s.edit_saved[i]) {  // kept for CancelUpdate
    s.edit_saved[i] = true;
    s.edit_backup.emplace_back(i, std::move(r.values[i]));
  }
  r.values[i] = std::move(v);
  r.changed[static_cast<size_t>(index)] = true;
}

uint64_t bookmark_id(const VARIANT& v) {
  double d = -1;
  switch (v.vt) {
    case VT_R8: d = v.dblVal; break;
    case VT_I4: d = v.lVal; break;
    case VT_I8: d = static_cast<double>(v.llVal); break;
    default: {
      com::Variant r;
      if (SUCCEEDED(VariantChangeType(&r, &v, 0, VT_R8))) d = r.dblVal;
    }
  }
  if (!(d >= 1)) fail(DB_E_BADBOOKMARK, L"The bookmark is not valid.");
  return static_cast<uint64_t>(d);
}

std::vector<Row*> pending_rows(RecordsetState& s, LONG affect) {
  std::vector<Row*> rows;
  auto pending = [](const Row* r) { return r->status != RowStatus::unchanged; };
  if (affect == adAffectCurrent) {
    Row* r = s.deleted_current ? s.deleted_current : s.current();
    if (r && pending(r)) rows.push_back(r);
  } else if (affect == adAffectGroup) {
    for (Row* r : s.view)
      if (pending(r)) rows.push_back(r);
    if (s.deleted_current) rows.push_back(s.deleted_current);
  } else if (affect == adAffectAll) {
    for (auto& r : s.table->rows)
      if (pending(r.get())) rows.push_back(r.get());
  } else {
    fail(ADO_E_INVALIDARGUMENT, L"The affect argument must be adAffectCurrent, adAffectGroup or adAffectAll.");
  }
  return rows;
}
}  // namespace

com::ComPtr<Recordset> Recordset::Create() { return com::ComPtr<Recordset>(new Recordset()); }

namespace {
constexpr size_t kStateAt =
    (sizeof(Recordset) + alignof(detail::RecordsetState) - 1) / alignof(detail::RecordsetState) * alignof(detail::RecordsetState);
static_assert(alignof(detail::RecordsetState) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}  // namespace

void* Recordset::operator new(std::size_t size) {
  if (size != sizeof(Recordset)) throw std::bad_alloc();
  return ::operator new(kStateAt + sizeof(detail::RecordsetState));
}
void Recordset::operator delete(void* p) { ::operator delete(p); }

Recordset::Recordset() : s_(new (reinterpret_cast<char*>(this) + kStateAt) detail::RecordsetState()) {}
Recordset::~Recordset() { s_->~RecordsetState(); }

HRESULT Recordset::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IID_IConnectionPointContainer) {
    if (!s_->events) s_->events = std::make_unique<detail::EventPoints>(this);
    return s_->events->QueryInterface(riid, ppv);
  }
  return query(riid, iid_of<Recordset>(), ppv);
}

void Recordset::Open(std::wstring_view source, Connection* connection, LONG cursorType, LONG lockType, LONG options) {
  RecordsetState& s = *s_;
  if (s.open) fail(ADO_E_ILLEGALOPERATION, L"Operation is not allowed when the recordset is open.");
  com::ComPtr<Connection> conn = connection ? com::ComPtr<Connection>(connection) : s.connection;
  if (!conn) fail(ADO_E_ILLEGALOPERATION, L"The recordset has no connection to open its source on.");
  std::shared_ptr<Table> rows;
  if (options != adCmdUnspecified && (options & adCmdStoredProc)) {
    com::ComPtr<Command> cmd = Command::Create();
    cmd->ActiveConnection(conn);
    cmd->CommandText(source);
    cmd->CommandType(adCmdStoredProc);
    com::ComPtr<Recordset> r = cmd->Execute();
    if (r) rows = r->s_->table;
  } else {
    rows = conn->state().run(source, {}, true).rows;
  }
  s.connection = conn;
  if (lockType != adLockUnspecified) s.lock_type = lockType;
  if (cursorType != adOpenUnspecified) s.cursor_type = cursorType;
  s.cursor_location = adUseClient;
  if (!rows) return;  // the text gave no rows: the recordset stays closed, as ADO leaves it
  s.table = std::move(rows);
  s.open = true;
  s.rebuild(false);
}

void Recordset::Open() {
  RecordsetState& s = *s_;
  if (s.open) fail(ADO_E_ILLEGALOPERATION, L"Operation is not allowed when the recordset is open.");
  if (!s.table || s.table->columns.empty())
    fail(ADO_E_ILLEGALOPERATION, L"The recordset has neither a source nor appended fields.");
  if (s.lock_type == adLockReadOnly && !s.lock_set) s.lock_type = adLockBatchOptimistic;
  s.cursor_location = adUseClient;
  s.cursor_type = adOpenStatic;
  s.open = true;
  s.rebuild(false);
}

void detail::RecordsetState::open_detached(std::shared_ptr<Table> rows) {
  table = std::move(rows);
  connection = nullptr;
  lock_type = adLockBatchOptimistic;
  cursor_type = adOpenStatic;
  cursor_location = adUseClient;
  open = true;
  rebuild(false);
}

void Recordset::Open(const std::vector<uint8_t>& bytes) {
  RecordsetState& s = *s_;
  if (s.open) fail(ADO_E_ILLEGALOPERATION, L"Operation is not allowed when the recordset is open.");
  s.open_detached(detail::load_table(bytes.data(), bytes.size()));
}

void Recordset::Open(IStream* stream) {
  if (!stream) fail(E_POINTER, L"No stream to open the recordset from.");
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = stream->Read(buf, sizeof buf, &got);
    if (FAILED(hr)) fail(hr, L"The recordset cannot be read from the stream.");
    bytes.insert(bytes.end(), buf, buf + got);
    if (got < sizeof buf || hr == S_FALSE) break;
  }
  Open(bytes);
}

void Recordset::Save(std::vector<uint8_t>& bytes) const {
  s_->require_open();
  end_edit(*s_);
  bytes.clear();
  detail::save_table(*s_->table, bytes);
}

void Recordset::Save(IStream* stream, LONG format) const {
  if (!stream) fail(E_POINTER, L"No stream to save the recordset to.");
  if (format != adPersistADTG && format != adPersistXML)
    fail(ADO_E_INVALIDARGUMENT, L"Unknown persistence format " + std::to_wstring(format) + L".");
  std::vector<uint8_t> bytes;
  Save(bytes);
  size_t done = 0;
  while (done < bytes.size()) {
    ULONG chunk = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, 1u << 30));
    ULONG written = 0;
    HRESULT hr = stream->Write(bytes.data() + done, chunk, &written);
    if (FAILED(hr)) fail(hr, L"The recordset cannot be written to the stream.");
    if (written == 0) fail(STG_E_WRITEFAULT, L"The stream accepted no more bytes.");
    done += written;
  }
}

void Recordset::Close() {
  RecordsetState& s = *s_;
  s.require_open();
  s.finish_edit();
  s.open = false;
  s.table.reset();
  s.view.clear();
  s.view_index.clear();
  s.deleted_current = nullptr;
  s.pos = -1;
  s.filter.clear();
  s.criteria.reset();
  s.pending_only = false;
  s.sort.clear();
  s.sort_text.clear();
}

LONG Recordset::State() const { return s_->open ? adStateOpen : adStateClosed; }

com::ComPtr<Connection> Recordset::ActiveConnection() const { return s_->connection; }
void Recordset::ActiveConnection(Connection* connection) { s_->connection = connection; }
LONG Recordset::CursorLocation() const { return s_->cursor_location; }
void Recordset::CursorLocation(LONG location) {
  if (location != adUseClient && location != adUseServer)
    fail(ADO_E_INVALIDARGUMENT, L"CursorLocation must be adUseClient or adUseServer.");
  s_->cursor_location = location;
}
LONG Recordset::CursorType() const { return s_->open ? adOpenStatic : s_->cursor_type; }
void Recordset::CursorType(LONG cursorType) {
  if (s_->open) fail(ADO_E_ILLEGALOPERATION, L"Operation is not allowed when the recordset is open.");
  s_->cursor_type = cursorType;
}
LONG Recordset::LockType() const { return s_->lock_type; }
void Recordset::LockType(LONG lockType) {
  if (s_->open) fail(ADO_E_ILLEGALOPERATION, L"Operation is not allowed when the recordset is open.");
  if (lockType < adLockReadOnly || lockType > adLockBatchOptimistic)
    fail(ADO_E_INVALIDARGUMENT, L"Unknown lock type " + std::to_wstring(lockType) + L".");
  s_->lock_type = lockType;
  s_->lock_set = true;
}

com::ComPtr<db::Fields> Recordset::Fields() { return com::ComPtr<db::Fields>(&fields_); }

bool Recordset::BOF() const {
  s_->require_open();
  s_->sync();
  return !s_->deleted_current && (s_->pos < 0 || s_->view.empty());
}

bool Recordset::EndOfFile() const {
  s_->require_open();
  s_->sync();
  return !s_->deleted_current && (s_->pos >= static_cast<ptrdiff_t>(s_->view.size()) || s_->view.empty());
}

namespace {
void prepare_move(RecordsetState& s) {
  s.require_open();
  s.sync();
  end_edit(s);
}
}  // namespace

void Recordset::MoveFirst() {
  prepare_move(*s_);
  s_->deleted_current = nullptr;
  s_->pos = 0;
}

void Recordset::MoveLast() {
  prepare_move(*s_);
  s_->deleted_current = nullptr;
  s_->pos = s_->view.empty() ? 0 : static_cast<ptrdiff_t>(s_->view.size()) - 1;
}

void Recordset::MoveNext() {
  RecordsetState& s = *s_;
  prepare_move(s);
  if (s.deleted_current) {
    s.deleted_current = nullptr;
    return;
  }
  if (s.pos >= static_cast<ptrdiff_t>(s.view.size()) || s.view.empty())
    fail(ADO_E_BOFEOF, L"MoveNext past the end: EOF is True.");
  ++s.pos;
}

void Recordset::MovePrevious() {
  RecordsetState& s = *s_;
  prepare_move(s);
  if (s.deleted_current) {
    s.deleted_current = nullptr;
    --s.pos;
    return;
  }
  if (s.pos < 0 || s.view.empty()) fail(ADO_E_BOFEOF, L"MovePrevious before the start: BOF is True.");
  --s.pos;
}

void Recordset::Move(LONG records, const com::Variant& start) {
  RecordsetState& s = *s_;
  prepare_move(s);
  auto size = static_cast<ptrdiff_t>(s.view.size());
  ptrdiff_t base = s.pos;
  bool from_deleted = false;
  if (!start.is_empty() && !start.is_missing()) {
    Row* r = s.table->find_row(bookmark_id(start));
    ptrdiff_t i = r ? s.index_of(r) : -1;
    if (i < 0) fail(DB_E_BADBOOKMARK, L"The start bookmark names no row of the recordset.");
    base = i;
  } else if (s.deleted_current) {
    from_deleted = true;
  } else if ((records > 0 && base >= size) || (records < 0 && base < 0) || (records == 0 && !s.current())) {
    fail(ADO_E_BOFEOF, L"Either BOF or EOF is True: there is no current record to move from.");
  }
  ptrdiff_t target = base + records;
  if (from_deleted && records > 0) --target;  // pos already stands on the row after the deleted one
  s.deleted_current = nullptr;
  s.pos = std::clamp<ptrdiff_t>(target, -1, size);
}

LONG Recordset::RecordCount() const {
  s_->require_open();
  s_->sync();
  return static_cast<LONG>(s_->view.size());
}

LONG Recordset::AbsolutePosition() const {
  RecordsetState& s = *s_;
  s.require_open();
  s.sync();
  if (s.deleted_current || s.view.empty()) return adPosUnknown;
  if (s.pos < 0) return adPosBOF;
  if (s.pos >= static_cast<ptrdiff_t>(s.view.size())) return adPosEOF;
  return static_cast<LONG>(s.pos + 1);
}

void Recordset::AbsolutePosition(LONG position) {
  RecordsetState& s = *s_;
  prepare_move(s);
  if (position < 1 || position > static_cast<LONG>(s.view.size()))
    fail(ADO_E_INVALIDARGUMENT, L"AbsolutePosition " + std::to_wstring(position) + L" is outside 1 to " +
                                    std::to_wstring(s.view.size()) + L".");
  s.deleted_current = nullptr;
  s.pos = position - 1;
}

com::Variant Recordset::Bookmark() const {
  s_->require_open();
  s_->sync();
  return com::Variant(static_cast<double>(s_->require_current().id));
}

void Recordset::Bookmark(const com::Variant& bookmark) {
  RecordsetState& s = *s_;
  prepare_move(s);
  Row* r = s.table->find_row(bookmark_id(bookmark));
  ptrdiff_t i = r ? s.index_of(r) : -1;
  if (i < 0) fail(DB_E_BADBOOKMARK, L"The bookmark names no row visible in the recordset.");
  s.deleted_current = nullptr;
  s.pos = i;
}

LONG Recordset::Status() const {
  RecordsetState& s = *s_;
  s.require_open();
  s.sync();
  if (s.deleted_current) return adRecDeleted;
  switch (s.require_current().status) {
    case RowStatus::added: return adRecNew;
    case RowStatus::modified: return adRecModified;
    default: return adRecUnmodified;
  }
}

LONG Recordset::EditMode() const {
  RecordsetState& s = *s_;
  s.require_open();
  s.sync();
  if (s.deleted_current) return adEditDelete;
  Row* r = s.current();
  if (!r || s.editing != r) return adEditNone;
  return s.edit_status == RowStatus::discarded ? adEditAdd : adEditInProgress;
}

com::Variant Recordset::Filter() const { return s_->filter.is_empty() ? com::Variant(L"") : s_->filter; }

void Recordset::Filter(const com::Variant& criteria) {
  RecordsetState& s = *s_;
  prepare_move(s);
  std::unique_ptr<detail::Criteria> parsed;
  bool pending = false;
  com::Variant stored;
  if (criteria.vt == VT_BSTR) {
    std::wstring_view text(criteria.bstrVal ? criteria.bstrVal : L"", SysStringLen(criteria.bstrVal));
    if (text.find_first_not_of(L" \t") != std::wstring_view::npos) {
      parsed = detail::parse_criteria(text, *s.table, false);
      stored = criteria;
    }
  } else if (!criteria.is_empty_or_null()) {
    com::Variant n;
    if (FAILED(VariantChangeType(&n, &criteria, 0, VT_I4)) || (n.lVal != adFilterNone && n.lVal != adFilterPendingRecords))
      fail(ADO_E_INVALIDARGUMENT, L"Filter takes a criteria text, adFilterNone or adFilterPendingRecords.");
    pending = n.lVal == adFilterPendingRecords;
    if (pending) stored = com::Variant(static_cast<int32_t>(adFilterPendingRecords));
  }
  s.criteria = std::move(parsed);
  s.pending_only = pending;
  s.filter = stored;
  s.rebuild(false);
}

std::wstring Recordset::Sort() const { return s_->sort_text; }

void Recordset::Sort(std::wstring_view columns) {
  RecordsetState& s = *s_;
  prepare_move(s);
  s.sort = detail::parse_sort(columns, *s.table);
  s.sort_text = s.sort.empty() ? std::wstring() : std::wstring(columns);
  s.rebuild(false);
}

void Recordset::Find(std::wstring_view criteria, LONG skipRecords, LONG direction, const com::Variant& start) {
  RecordsetState& s = *s_;
  prepare_move(s);
  if (direction != adSearchForward && direction != adSearchBackward)
    fail(ADO_E_INVALIDARGUMENT, L"Find direction must be adSearchForward or adSearchBackward.");
  auto crit = detail::parse_criteria(criteria, *s.table, true);
  auto size = static_cast<ptrdiff_t>(s.view.size());
  ptrdiff_t i;
  if (!start.is_empty() && !start.is_missing()) {
    if (start.vt == VT_I4 && (start.lVal == 0 || start.lVal == 1 || start.lVal == 2)) {  // BookmarkEnum
      i = start.lVal == 1 ? 0 : start.lVal == 2 ? size - 1 : s.pos;
    } else {
      Row* r = s.table->find_row(bookmark_id(start));
      i = r ? s.index_of(r) : -1;
      if (i < 0) fail(DB_E_BADBOOKMARK, L"The start bookmark names no row of the recordset.");
    }
  } else {
    i = s.pos;
    if (s.deleted_current && direction == adSearchBackward) --i;
  }
  if (i < 0 && direction == adSearchForward) i = 0;
  if (i >= size && direction == adSearchBackward) i = size - 1;
  i += static_cast<ptrdiff_t>(skipRecords) * direction;
  s.deleted_current = nullptr;
  for (; i >= 0 && i < size; i += direction) {
    if (crit->match(*s.view[static_cast<size_t>(i)])) {
      s.pos = i;
      return;
    }
  }
  s.pos = direction == adSearchForward ? size : -1;
}

void Recordset::AddNew() {
  RecordsetState& s = *s_;
  s.require_open();
  s.sync();
  s.require_updatable();
  end_edit(s);
  Row& r = s.table->add_row();
  size_t n = s.table->columns.size();
  r.values.resize(n);
  for (auto& v : r.values) v.vt = VT_NULL;
  r.changed.assign(n, false);
  r.status = RowStatus::added;
  ++s.table->generation;
  s.view.push_back(&r);
  if (!s.sort.empty()) s.view_index.emplace(&r, s.view.size() - 1);
  s.view_generation = s.table->generation;
  s.deleted_current = nullptr;
  s.pos = static_cast<ptrdiff_t>(s.view.size()) - 1;
  s.editing = &r;
  s.edit_status = RowStatus::discarded;  // marks an edit that began with AddNew
}

void Recordset::Update() {
  RecordsetState& s = *s_;
  s.require_open();
  s.sync();
  s.require_updatable();
  end_edit(s);
}

void Recordset::CancelUpdate() {
  RecordsetState& s = *s_;
  s.require_open();
  s.sync();
  if (!s.editing) return;
  Row& r = *s.editing;
  switch (s.edit_status) {
    case RowStatus::discarded: {
      r.status = RowStatus::discarded;
      ++s.table->generation;
      s.finish_edit();
      s.rebuild(false);
      s.pos = static_cast<ptrdiff_t>(s.view.size()) - 1;  // back on the last row
      if (s.view.empty()) s.pos = 0;
      return;
    }
    case RowStatus::unchanged:
      if (r.original) r.values = std::move(*r.original);
      r.original.reset();
      r.changed.clear();
      r.status = RowStatus::unchanged;
      break;
    default:
      for (auto& [i, v] : s.edit_backup) r.values[i] = std::move(v);
      r.changed = std::move(s.edit_changed);
      r.status = s.edit_status;
      break;
  }
  s.finish_edit();
}

void Recordset::Delete(LONG affect) {
  RecordsetState& s = *s_;
  s.require_open();
  s.sync();
  s.require_updatable();
  if (affect == adAffectCurrent) {
    Row& r = s.require_current();
    if (s.editing == &r) s.finish_edit();
    else end_edit(s);
    mark_deleted(r);
    s.view.erase(s.view.begin() + s.pos);
    s.view_index.clear();
    s.deleted_current = &r;
    ++s.table->generation;
    s.view_generation = s.table->generation;
    if (immediate(s)) write_pending(s, {&r});
    return;
  }
  if (affect != adAffectGroup && affect != adAffectAll)
    fail(ADO_E_INVALIDARGUMENT, L"The affect argument must be adAffectCurrent, adAffectGroup or adAffectAll.");
  end_edit(s);
  std::vector<Row*> rows;
  if (affect == adAffectGroup) {
    rows = s.view;
  } else {
    for (auto& r : s.table->rows)
      if (r->status != RowStatus::deleted && r->status != RowStatus::discarded) rows.push_back(r.get());
  }
  for (Row* r : rows) mark_deleted(*r);
  ++s.table->generation;
  s.rebuild(false);
  if (immediate(s)) write_pending(s, rows);
}

void Recordset::UpdateBatch(LONG affect) {
  RecordsetState& s = *s_;
  s.require_open();
  s.sync();
  s.require_updatable();
  end_edit(s);
  std::vector<Row*> rows = pending_rows(s, affect);
  if (!s.connection) fail(ADO_E_ILLEGALOPERATION, L"The recordset has no active connection to write its changes through.");
  write_pending(s, std::move(rows));
}

void Recordset::CancelBatch(LONG affect) {
  RecordsetState& s = *s_;
  s.require_open();
  s.sync();
  s.finish_edit();
  for (Row* r : pending_rows(s, affect)) {
    if (r->status == RowStatus::added || r->status == RowStatus::discarded) {
      r->status = RowStatus::discarded;
      continue;
    }
    if (r->original) r->values = std::move(*r->original);
    r->original.reset();
    r->changed.clear();
    r->status = RowStatus::unchanged;
  }
  s.table->remove_finished();
  ++s.table->generation;
  s.rebuild(false);
}

com::ComPtr<Recordset> Recordset::Clone(LONG lockType) {
  RecordsetState& s = *s_;
  s.require_open();
  s.sync();
  if (lockType != adLockUnspecified && lockType != adLockReadOnly)
    fail(ADO_E_INVALIDARGUMENT, L"A clone is opened with the recordset's lock type or read-only.");
  com::ComPtr<Recordset> c = Recordset::Create();
  RecordsetState& t = *c->s_;
  t.table = s.table;
  t.connection = s.connection;
  t.cursor_location = s.cursor_location;
  t.cursor_type = s.cursor_type;
  t.lock_type = lockType == adLockUnspecified ? s.lock_type : lockType;
  t.lock_set = true;
  t.open = true;
  t.rebuild(false);
  return c;
}

// ---- Fields and Field

HRESULT Fields::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == iid_of<db::Fields>()) {
    *ppv = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
ULONG Fields::AddRef() { return owner_->AddRef(); }
ULONG Fields::Release() { return owner_->Release(); }

LONG Fields::Count() const {
  const auto& t = owner_->s_->table;
  return t ? static_cast<LONG>(t->columns.size()) : 0;
}

Field* Fields::made(size_t i) const {
  if (i - first_count_ >= more_.size()) {
    // The fields up to the last column at once.
    const auto& t = owner_->s_->table;
    const size_t from = first_count_ + more_.size();
    const size_t to = std::max(i + 1, t ? t->columns.size() : 0);
    std::unique_ptr<Field[]> block(new Field[to - from]);
    for (size_t k = from; k < to; ++k) {
      block[k - from].owner_ = owner_;
      block[k - from].index_ = static_cast<int>(k);
    }
    if (first_count_ == 0) {
      first_ = std::move(block);
      first_count_ = to;
      return &first_[i];
    }
    more_.reserve(to - first_count_);
    blocks_.reserve(blocks_.size() + 1);
    for (size_t k = from; k < to; ++k) more_.push_back(&block[k - from]);
    blocks_.push_back(std::move(block));
  }
  return more_[i - first_count_];
}

Field* Fields::Item(LONG index) const {
  const auto& t = owner_->s_->table;
  if (!t || index < 0 || static_cast<size_t>(index) >= t->columns.size())
    fail(ADO_E_ITEMNOTFOUND, L"Item cannot be found in the collection: there is no field at position " +
                                 std::to_wstring(index) + L".");
  return at(index);
}

Field* Fields::Item(std::wstring_view name) const {
  const auto& t = owner_->s_->table;
  int i = t ? t->find_column(name) : -1;
  if (i < 0) fail(ADO_E_ITEMNOTFOUND, L"Item cannot be found in the collection: there is no field '" + std::wstring(name) + L"'.");
  return at(i);
}

Field* Fields::Item(const wchar_t* name) const {
  const auto& t = owner_->s_->table;
  int i = t ? t->columns.find(name) : -1;
  return i < 0 ? Item(std::wstring_view(name ? name : L"")) : at(i);  // the failure as for a view
}

Field* Fields::Item(const VARIANT& index) const {
  if (index.vt == VT_BSTR) return Item(std::wstring_view(index.bstrVal ? index.bstrVal : L"", SysStringLen(index.bstrVal)));
  com::Variant n;
  if (FAILED(VariantChangeType(&n, &index, 0, VT_I4))) fail(ADO_E_INVALIDARGUMENT, L"A field is named by a text or a position.");
  return Item(n.lVal);
}

void Fields::Append(std::wstring_view name, LONG type, LONG definedSize, LONG attributes) {
  detail::RecordsetState& s = *owner_->s_;
  if (s.open) fail(ADO_E_ILLEGALOPERATION, L"Fields can be appended only before the recordset is opened.");
  if (name.empty()) fail(ADO_E_INVALIDARGUMENT, L"A field needs a name.");
  if (!s.table) s.table = std::make_shared<Table>();
  detail::Column c;
  c.name = name;
  c.t = detail::type_from_ado(type, definedSize);
  c.attributes = (attributes == adFldUnspecified ? (adFldUpdatable | adFldMayBeNull | adFldIsNullable) : attributes) |
                 c.t.attributes;
  if (!s.table->columns.append_new(std::move(c)))
    fail(ADO_E_ILLEGALOPERATION, L"The recordset already has a field '" + std::wstring(name) + L"'.");
}

HRESULT Field::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == iid_of<Field>()) {
    *ppv = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}
ULONG Field::AddRef() { return owner_->AddRef(); }
ULONG Field::Release() { return owner_->Release(); }

namespace {
const detail::Column& column_of(const RecordsetState& s, int index) {
  if (!s.table || static_cast<size_t>(index) >= s.table->columns.size())
    fail(ADO_E_OBJECTCLOSED, L"The field belongs to a recordset that no longer has it.");
  return s.table->columns[static_cast<size_t>(index)];
}
}  // namespace

const std::wstring& Field::Name() const { return column_of(*owner_->s_, index_).name; }
LONG Field::Type() const { return column_of(*owner_->s_, index_).t.type; }
LONG Field::DefinedSize() const { return column_of(*owner_->s_, index_).t.size; }
LONG Field::Attributes() const { return column_of(*owner_->s_, index_).attributes; }

com::Variant Field::Value() const { return ValueRef(); }

const com::Variant& Field::ValueRef() const {
  RecordsetState& s = *owner_->s_;
  s.require_open();
  column_of(s, index_);
  s.sync();
  return s.require_current().values[static_cast<size_t>(index_)];
}

void Field::Value(const com::Variant& value) {
  column_of(*owner_->s_, index_);
  put_value(*owner_->s_, index_, &value, nullptr);
  if (auto* e = owner_->s_->events.get(); e && !e->empty()) e->FieldChanged(this);
}

void Field::Value(com::Variant&& value) {
  column_of(*owner_->s_, index_);
  put_value(*owner_->s_, index_, nullptr, &value);
  if (auto* e = owner_->s_->events.get(); e && !e->empty()) e->FieldChanged(this);
}

com::Variant Field::OriginalValue() const {
  RecordsetState& s = *owner_->s_;
  s.require_open();
  column_of(s, index_);
  s.sync();
  const Row& r = s.require_current();
  if (r.status == RowStatus::added) return com::Variant::null();
  return r.originals()[static_cast<size_t>(index_)];
}

}  // namespace db
