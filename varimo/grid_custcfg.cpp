/*
 * Builds the column records of a configurable grid from the fields of a recordset, and saves and
 * reloads its table, list and column records as tagged byte streams. Writer and Reader go through
 * the same visit functions, so one field order defines both directions. The records hold bare text
 * pointers, which stay valid because names_ and texts_ own the characters. A load parses into
 * locals and replaces members only once the whole stream has proved well formed. Visibility
 * travels in a stream of its own and is applied by column id, so it has to be loaded after the
 * columns.
 */
#include "varimo/grid_custcfg.h"

#include "platform/com/error.h"
#include "platform/com/api.h"
#include "platform/db/ado.h"
#include "varimo/rs_stream.h"

namespace {

// Types not listed, integers among them, are treated as text.
LONG KindOf(LONG adoType) {
  switch (adoType) {
    case db::adCurrency:
      return bftCurrency;
    case db::adDate:
    case db::adDBDate:
    case db::adDBTimeStamp:
      return bftDate;
    case db::adBoolean:
      return bftBool;
    default:
      return bftText;
  }
}

}  // namespace

// Names and kinds are collected in locals first, so a failure while reading the fields leaves the
// previous configuration in place.
HRESULT CMapCustGridCfg::SetSql(std::wstring_view sql, db::Recordset* rows) {
  if (!rows) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    auto fields = rows->Fields();
    std::vector<std::wstring> names;
    std::vector<LONG> kinds;
    for (LONG i = 0; i < fields->Count(); ++i) {
      auto f = fields->Item(i);
      names.push_back(f->Name());
      kinds.push_back(KindOf(f->Type()));
    }
    // The view may point into sql_ itself, as it does when GenerateDefaultColumnsInfo calls; a
    // separate string is therefore built before sql_ is overwritten.
    sql_ = std::wstring(sql);
    // The old columns point into the strings released here, so they must be cleared before
    // anything uses them. From here on names_ must not change without rebuilding columns_.
    names_ = std::move(names);
    columns_.clear();
    for (size_t i = 0; i < names_.size(); ++i) {
      // The first field is taken as the row key: loaded, but unavailable, not shown and of width
      // 0. A query must therefore select its key first.
      const bool key = i == 0;
      CBroColInfo col{};
      col.bAvailable = key ? 0 : 1;
      col.bReadOnly = 1;
      col.nKind = kinds[i];
      col.lpszExpression = names_[i].c_str();
      col.lpszCaption = names_[i].c_str();
      col.nWidth = key ? 0 : 100;
      col.bShown = key ? 0 : 1;
      col.bSum = !key && kinds[i] == bftCurrency;
      col.nAlign = kinds[i] == bftCurrency ? 2 : 0;
      // Ids follow field position from 1, leaving out 0, which means no address. Reordering the
      // fields of the query moves ids to other columns, and with them any settings stored by id.
      col.nColumnId = static_cast<LONG>(i) + 1;
      for (auto& clr : col.clrColors) clr = 0xFF000000;
      columns_.push_back(col);
    }
    return S_OK;
  });
}

HRESULT CMapCustGridCfg::GenerateDefaultColumnsInfo(db::Recordset* rows) {
  HRESULT hr = SetSql(sql_, rows);
  if (FAILED(hr)) return hr;
  // Starts at 1 so that the key column stays read-only; with no columns at all the loop does not
  // run.
  for (size_t i = 1; i < columns_.size(); ++i) {
    columns_[i].bReadOnly = 0;
    if (columns_[i].nKind == bftBool) columns_[i].nKind = bftText;
  }
  return S_OK;
}

// ---------------------------------------------------------------- settings streams

namespace {

// Each stream: a four-byte tag of its kind, the format version, the record
// count, then the records' fields in declaration order; numbers as 32-bit
// little-endian, texts as their UTF-16 length (-1 for none) and units.
constexpr uint32_t kVersion = 1;
// Four characters without a terminating zero, to match the array references that tag and header
// take. A different tag per kind makes each load refuse a stream of another kind.
constexpr char kTableTag[4] = {'C', 'G', 'T', 'I'};
constexpr char kListTag[4] = {'C', 'G', 'L', 'I'};
constexpr char kColTag[4] = {'C', 'G', 'C', 'I'};
constexpr char kShownTag[4] = {'C', 'G', 'C', 'V'};

// Serialises the fields that visit passes to it. The operators take non-const references only
// because visit is shared with Reader; they change nothing.
struct Writer {
  std::string bytes;
  void u32(uint32_t v) {
    // Shifting out the low byte first gives the same layout whatever the byte order of the
    // machine.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void operator()(LONG& v) { u32(static_cast<uint32_t>(v)); }
  void operator()(COLORREF& v) { u32(v); }
  void operator()(const wchar_t*& text) {
    if (!text) {
      // Null is stored as length -1, which keeps it apart from an empty text of length 0.
      u32(0xFFFFFFFFu);
      return;
    }
    std::u16string units;
    for (const wchar_t* p = text; *p; ++p) {
      const auto c = static_cast<uint32_t>(*p);
      // Reached only where wchar_t is wider than 16 bits. U+1F600 leaves 0xF600 after the
      // subtraction and becomes the pair D83D DE00.
      if (c >= 0x10000) {
        units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        units.push_back(static_cast<char16_t>(c));
      }
    }
    // The length counts UTF-16 units, not characters, so it can be written only after the
    // conversion.
    u32(static_cast<uint32_t>(units.size()));
    for (char16_t u : units) {
      bytes.push_back(static_cast<char>(u & 0xFF));
      bytes.push_back(static_cast<char>(u >> 8));
    }
  }
  void tag(const char (&t)[4]) {
    bytes.append(t, 4);
    u32(kVersion);
  }
};

// Refers to the caller's bytes, which must outlive it. Errors are sticky: once ok is false it
// stays so, which lets a caller visit all records and test it once at the end.
struct Reader {
  explicit Reader(const std::string& b) : bytes(b) {}
  const std::string& bytes;
  size_t at = 0;
  std::list<std::wstring> texts;   // read texts, spliced in when committed
  bool ok = true;
  uint32_t u32() {
    // Moving to the end makes further reads fail as well. Since at never passes the size, the
    // subtraction cannot wrap.
    if (bytes.size() - at < 4) {
      ok = false;
      at = bytes.size();
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    at += 4;
    return v;
  }
  void operator()(LONG& v) { v = static_cast<LONG>(u32()); }
  void operator()(COLORREF& v) { v = u32(); }
  void operator()(const wchar_t*& text) {
    const uint32_t n = u32();
    text = nullptr;
    if (!ok || n == 0xFFFFFFFFu) return;
    // Halving the bytes left, rather than doubling n, avoids overflow: n = 0x80000000 doubled
    // would be 0 in 32 bits.
    if ((bytes.size() - at) / 2 < n) {
      ok = false;
      return;
    }
    std::wstring out;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t u = static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
      at += 2;
      // The bound on i keeps the look-ahead inside this text, so a high surrogate in last place
      // stays a single unit and does not swallow bytes of the next field.
      if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
        const uint32_t lo = static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
        if (lo >= 0xDC00 && lo < 0xE000) {
          at += 2;
          ++i;
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        }
      }
      out.push_back(static_cast<wchar_t>(u));
    }
    // List elements never move, and splicing relinks them without copying, so this pointer remains
    // valid after the texts pass to the configuration.
    text = texts.emplace_back(std::move(out)).c_str();
  }
  // The tag and version, then the record count (bounded by the bytes left).
  bool header(const char (&t)[4], uint32_t* count) {
    // Twelve bytes are the tag, the version and the count, the least a stream can hold.
    if (bytes.size() < 12 || bytes.compare(0, 4, t, 4) != 0) return ok = false;
    at = 4;
    if (u32() != kVersion) return ok = false;
    *count = u32();
    // Stops an absurd count before the caller sizes a vector by it. In a 12-byte stream 13 is
    // refused here, while 12 passes and fails later when the reads run out.
    if (*count > bytes.size()) return ok = false;
    return ok;
  }
};

// The order of these calls is the stored format. Adding, dropping or swapping a field makes
// existing streams unreadable or misread unless kVersion changes too.
template <class V>
void visit(CBroTableInfo& t, V& v) {
  v(t.nId), v(t.nJoinKind), v(t.nParentId), v(t.lpszAlias), v(t.lpszSource), v(t.lpszKey), v(t.lpszRefColumn);
  v(t.lpszCondition), v(t.bOuter), v(t.nReserved), v(t.lpszCustomCondition);
}

template <class V>
void visit(CBroListInfo& l, V& v) {
  v(l.nOption0), v(l.nOption1), v(l.nOption2), v(l.nOption3), v(l.nOption4), v(l.nOption5), v(l.nOption6);
  v(l.nOption7), v(l.nOption8), v(l.nSortColumn), v(l.nSortAscending), v(l.nRowHeight), v(l.nHeaderHeight);
  v(l.nRowHeaderWidth), v(l.lpszTitle), v(l.clrColor1), v(l.clrColor2), v(l.lpszText1), v(l.lpszText2);
  v(l.nOption19), v(l.lpszText3), v(l.nFrozenColumns), v(l.lpszText4);
  for (auto& r : l.nReserved) v(r);
}

// Every field but bShown, which the visibility stream holds.
template <class V>
void visit(CBroColInfo& c, V& v) {
  v(c.nFlag0), v(c.nFlag1), v(c.bAvailable), v(c.nFlag3), v(c.bReadOnly), v(c.nRole), v(c.nKind);
  v(c.lpszExpression), v(c.lpszCaption), v(c.lpszOrderAsc), v(c.lpszOrderDesc), v(c.bHasAlias), v(c.lpszAlias);
  v(c.nWidth), v(c.lpszFormat), v(c.lpszControl), v(c.nControlId), v(c.nOption17), v(c.nAlign), v(c.nAlign2);
  v(c.bSum), v(c.lpszHeader), v(c.lpszText23), v(c.lpszText24), v(c.lpszText25);
  for (auto& clr : c.clrColors) v(clr);
  v(c.lpszPrintTable), v(c.nTableId), v(c.nColumnId);
  for (auto& r : c.nReserved) v(r);
}

HRESULT write_out(IStream* stream, const std::string& bytes) {
  if (!stream) return E_POINTER;
  ULONG written = 0;
  const HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  // A short write counts as a failure even when the stream itself reports success.
  return written == bytes.size() ? S_OK : STG_E_WRITEFAULT;
}

// The stream's bytes from its position; S_FALSE for a null or empty stream.
HRESULT read_in(IStream* stream, std::string* bytes) {
  if (!stream) return S_FALSE;
  char chunk[4096];
  for (;;) {
    ULONG got = 0;
    const HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
    if (FAILED(hr)) return hr;
    bytes->append(chunk, got);
    // A partly filled chunk marks the end. A stream of exactly 4096 bytes takes a second read,
    // which returns 0.
    if (got < sizeof chunk) break;
  }
  return bytes->empty() ? S_FALSE : S_OK;
}

template <class Save>
HRESULT save_to_rs(db::Recordset* row, const wchar_t* column, Save save) {
  if (!row || !column) return E_POINTER;
  com::ComPtr<IStream> stream;
  // TRUE ties the memory block to the stream, so releasing the stream frees it on every return
  // path.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
  if (FAILED(hr)) return hr;
  hr = save(stream.get());
  if (FAILED(hr)) return hr;
  // Saving leaves the position at the end, where a reader would find nothing.
  hr = stream->Seek(0, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  return StreamToRs(row, column, stream.get());
}

}  // namespace

// Adding to the list leaves earlier elements where they are, so pointers given out before remain
// valid.
const wchar_t* CMapCustGridCfg::Keep(const wchar_t* text) {
  return text ? texts_.emplace_back(text).c_str() : nullptr;
}

void CMapCustGridCfg::SetTables(std::span<const CBroTableInfo> tables) {
  // Works on a copy, so the caller's records keep their own pointers and tables_ is replaced only
  // after every text has been taken over.
  std::vector<CBroTableInfo> copy(tables.begin(), tables.end());
  // A visitor that acts on texts alone; the empty overloads are needed because visit passes
  // numbers and colours too.
  struct { CMapCustGridCfg* self; void operator()(LONG&) {} void operator()(COLORREF&) {}
    void operator()(const wchar_t*& t) { t = self->Keep(t); } } keep{this};
  for (auto& t : copy) visit(t, keep);
  tables_ = std::move(copy);
}

void CMapCustGridCfg::SetListInfo(const CBroListInfo& list) {
  CBroListInfo copy = list;
  struct { CMapCustGridCfg* self; void operator()(LONG&) {} void operator()(COLORREF&) {}
    void operator()(const wchar_t*& t) { t = self->Keep(t); } } keep{this};
  visit(copy, keep);
  list_ = copy;
}

// Changes the first column with the id and returns FALSE when there is none.
BOOL CMapCustGridCfg::SetColumnShown(LONG columnId, bool shown) {
  for (auto& c : columns_) {
    if (c.nColumnId == columnId) {
      c.bShown = shown ? 1 : 0;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CMapCustGridCfg::SetColumnWidth(LONG columnId, LONG width) {
  for (auto& c : columns_) {
    if (c.nColumnId == columnId) {
      c.nWidth = width;
      return TRUE;
    }
  }
  return FALSE;
}

HRESULT CMapCustGridCfg::SaveTableInfo(IStream* stream) const {
  Writer w;
  w.tag(kTableTag);
  w.u32(static_cast<uint32_t>(tables_.size()));
  // Taken by value because visit needs a modifiable record, while this method is const.
  for (CBroTableInfo t : tables_) visit(t, w);
  return write_out(stream, w.bytes);
}

HRESULT CMapCustGridCfg::SaveListInfo(IStream* stream) const {
  Writer w;
  w.tag(kListTag);
  // A constant count gives this stream the common header; LoadListInfo insists on the 1.
  w.u32(1);
  CBroListInfo l = list_;
  visit(l, w);
  return write_out(stream, w.bytes);
}

HRESULT CMapCustGridCfg::SaveColInfo(IStream* stream) const {
  Writer w;
  w.tag(kColTag);
  w.u32(static_cast<uint32_t>(columns_.size()));
  for (CBroColInfo c : columns_) visit(c, w);
  return write_out(stream, w.bytes);
}

// Stores an id and a flag, 8 bytes per column: three columns make 12 + 24 = 36 bytes.
HRESULT CMapCustGridCfg::SaveColVisibility(IStream* stream) const {
  Writer w;
  w.tag(kShownTag);
  w.u32(static_cast<uint32_t>(columns_.size()));
  for (const CBroColInfo& c : columns_) {
    w.u32(static_cast<uint32_t>(c.nColumnId));
    w.u32(c.bShown ? 1 : 0);
  }
  return write_out(stream, w.bytes);
}

HRESULT CMapCustGridCfg::SaveTableInfo(db::Recordset* row, const wchar_t* column) const {
  return save_to_rs(row, column, [&](IStream* s) { return SaveTableInfo(s); });
}
HRESULT CMapCustGridCfg::SaveListInfo(db::Recordset* row, const wchar_t* column) const {
  return save_to_rs(row, column, [&](IStream* s) { return SaveListInfo(s); });
}
HRESULT CMapCustGridCfg::SaveColInfo(db::Recordset* row, const wchar_t* column) const {
  return save_to_rs(row, column, [&](IStream* s) { return SaveColInfo(s); });
}
HRESULT CMapCustGridCfg::SaveColVisibility(db::Recordset* row, const wchar_t* column) const {
  return save_to_rs(row, column, [&](IStream* s) { return SaveColVisibility(s); });
}

HRESULT CMapCustGridCfg::LoadTableInfo(IStream* stream) {
  std::string bytes;
  HRESULT hr = read_in(stream, &bytes);
  // Also returns S_FALSE for a null or empty stream, leaving the current tables as they are.
  if (hr != S_OK) return hr;
  Reader r(bytes);
  uint32_t count = 0;
  if (!r.header(kTableTag, &count)) return STG_E_READFAULT;
  std::vector<CBroTableInfo> tables(count);
  for (auto& t : tables) visit(t, r);
  // Bytes left over are refused like missing ones, since either shows that the layout does not
  // match.
  if (!r.ok || r.at != bytes.size()) return STG_E_READFAULT;
  // The texts move over only after the checks; on failure they vanish with the Reader and no
  // member has changed.
  texts_.splice(texts_.end(), r.texts);
  tables_ = std::move(tables);
  return S_OK;
}

HRESULT CMapCustGridCfg::LoadListInfo(IStream* stream) {
  std::string bytes;
  HRESULT hr = read_in(stream, &bytes);
  if (hr != S_OK) return hr;
  Reader r(bytes);
  uint32_t count = 0;
  if (!r.header(kListTag, &count) || count != 1) return STG_E_READFAULT;
  CBroListInfo list{};
  visit(list, r);
  if (!r.ok || r.at != bytes.size()) return STG_E_READFAULT;
  texts_.splice(texts_.end(), r.texts);
  list_ = list;
  return S_OK;
}

HRESULT CMapCustGridCfg::LoadColInfo(IStream* stream) {
  std::string bytes;
  HRESULT hr = read_in(stream, &bytes);
  if (hr != S_OK) return hr;
  Reader r(bytes);
  uint32_t count = 0;
  if (!r.header(kColTag, &count)) return STG_E_READFAULT;
  std::vector<CBroColInfo> columns(count);
  for (auto& c : columns) {
    c = CBroColInfo{};
    visit(c, r);
  }
  if (!r.ok || r.at != bytes.size()) return STG_E_READFAULT;
  // A column keeps whether it was shown when the id was held before.
  for (auto& c : columns) {
    // The stream has no shown flag, so an id not held before starts as shown. Loaded into a
    // configuration without columns, all of them are shown until LoadColVisibility runs.
    c.bShown = 1;
    for (const auto& old : columns_)
      if (old.nColumnId == c.nColumnId) c.bShown = old.bShown;
  }
  texts_.splice(texts_.end(), r.texts);
  columns_ = std::move(columns);
  return S_OK;
}

HRESULT CMapCustGridCfg::LoadColVisibility(IStream* stream) {
  std::string bytes;
  HRESULT hr = read_in(stream, &bytes);
  if (hr != S_OK) return hr;
  Reader r(bytes);
  uint32_t count = 0;
  if (!r.header(kShownTag, &count)) return STG_E_READFAULT;
  // Pairs are gathered first, so a stream that breaks off midway changes no column.
  std::vector<std::pair<LONG, bool>> shown;
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    const auto id = static_cast<LONG>(r.u32());
    const uint32_t flag = r.u32();
    shown.emplace_back(id, flag != 0);
  }
  if (!r.ok || r.at != bytes.size()) return STG_E_READFAULT;
  // Ids without a column are passed over, and columns the stream does not mention keep their flag.
  for (const auto& [id, on] : shown) SetColumnShown(id, on);
  return S_OK;
}
