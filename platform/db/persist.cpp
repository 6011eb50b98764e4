// The saved form of a recordset: columns with their base table, then every row
// with its status, changed columns, values and original values. Little-endian.
#include <cstring>

#include "platform/db/internal.h"

namespace db::detail {

namespace {

constexpr char kMagic[4] = {'P', 'V', 'R', 'S'};
// load_table refuses any other number. The fields carry no tags, so a change of their order or
// width needs a new one.
constexpr uint32_t kVersion = 1;

// Appends to the caller's vector. Numbers are written by shifts, lowest byte first, so the form
// does not depend on the machine's byte order.
class Out {
 public:
  explicit Out(std::vector<uint8_t>& b) : b_(b) {}
  void u8(uint8_t v) { b_.push_back(v); }
  void u16(uint16_t v) { le(v, 2); }
  void u32(uint32_t v) { le(v, 4); }
  void u64(uint64_t v) { le(v, 8); }
  void f64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    u64(v);
  }
  // The length goes first as 32 bits, which is how In::bytes knows where the data ends.
  void bytes(const void* p, size_t n) {
    u32(static_cast<uint32_t>(n));
    const auto* c = static_cast<const uint8_t*>(p);
    b_.insert(b_.end(), c, c + n);
  }
  void str(std::string_view s) { bytes(s.data(), s.size()); }
  void wstr(std::wstring_view s) { str(utf8(s)); }

  // The type comes first and decides what follows. Each type written here needs a case in
  // In::value that reads the same number of bytes.
  void value(const VARIANT& v) {
    u16(v.vt);
    switch (v.vt) {
      case VT_EMPTY:
      case VT_NULL: break;
      case VT_I2: u16(static_cast<uint16_t>(v.iVal)); break;
      case VT_BOOL: u16(static_cast<uint16_t>(v.boolVal)); break;
      case VT_I4: u32(static_cast<uint32_t>(v.lVal)); break;
      case VT_I8: u64(static_cast<uint64_t>(v.llVal)); break;
      case VT_UI1: u8(v.bVal); break;
      case VT_R8: f64(v.dblVal); break;
      case VT_DATE: f64(v.date); break;
      case VT_CY: u64(static_cast<uint64_t>(v.cyVal.int64)); break;
      // A null BSTR has length 0 and is saved as an empty text.
      case VT_BSTR: wstr(std::wstring_view(v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal))); break;
      case VT_ARRAY | VT_UI1: {
        void* data = nullptr;
        // These bounds give a length of 0; a null array is therefore saved like an empty one and
        // loads as an array without elements.
        LONG lo = 0, hi = -1;
        if (v.parray) {
          SafeArrayGetLBound(v.parray, 1, &lo);
          SafeArrayGetUBound(v.parray, 1, &hi);
          SafeArrayAccessData(v.parray, &data);
        }
        bytes(data, data ? static_cast<size_t>(hi - lo + 1) : 0);
        if (data) SafeArrayUnaccessData(v.parray);
        break;
      }
      default: {
        // Takes back the two type bytes written above, since the text written instead brings its
        // own VT_BSTR. A VT_R4, for example, has no case here and comes back as a text.
        b_.resize(b_.size() - 2);
        com::Variant text;
        if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR)))
          fail(DB_E_CANTCONVERTVALUE, L"A value of type " + std::to_wstring(v.vt) + L" cannot be saved.");
        value(text);
      }
    }
  }

 private:
  void le(uint64_t v, int n) {
    // For n = 2, 0x0102 is written as 02 01.
    for (int i = 0; i < n; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t>& b_;
};

// Reads in place from the caller's bytes, which must stay valid meanwhile. Every read goes through
// need() first, so data cut short ends in bad() and not in a read past the end.
class In {
 public:
  In(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  uint8_t u8() { need(1); return p_[i_++]; }
  uint16_t u16() { return static_cast<uint16_t>(le(2)); }
  uint32_t u32() { return static_cast<uint32_t>(le(4)); }
  uint64_t u64() { return le(8); }
  double f64() {
    uint64_t v = u64();
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }
  // The view points into the input; str() and wstr() make copies that may outlive it.
  std::string_view bytes() {
    uint32_t n = u32();
    need(n);
    std::string_view r(reinterpret_cast<const char*>(p_ + i_), n);
    i_ += n;
    return r;
  }
  std::string str() { return std::string(bytes()); }
  std::wstring wstr() { return wide(bytes()); }

  com::Variant value() {
    com::Variant v;
    VARTYPE vt = u16();
    switch (vt) {
      case VT_EMPTY: break;
      case VT_NULL: v = com::Variant::null(); break;
      case VT_I2: v = com::Variant(static_cast<int16_t>(u16())); break;
      case VT_BOOL: v = com::Variant(static_cast<int16_t>(u16()) != 0); break;
      case VT_I4: v = com::Variant(static_cast<int32_t>(u32())); break;
      case VT_I8: v.vt = VT_I8; v.llVal = static_cast<int64_t>(u64()); break;
      case VT_UI1: v.vt = VT_UI1; v.bVal = u8(); break;
      case VT_R8: v = com::Variant(f64()); break;
      case VT_DATE: v = com::Variant::from_date(f64()); break;
      case VT_CY: v = com::Variant::currency(static_cast<int64_t>(u64())); break;
      case VT_BSTR: v = com::Variant(wstr()); break;
      case VT_ARRAY | VT_UI1: {
        std::string_view b = bytes();
        SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(b.size()));
        if (!sa) throw std::bad_alloc();
        void* data = nullptr;
        SafeArrayAccessData(sa, &data);
        if (!b.empty()) std::memcpy(data, b.data(), b.size());
        SafeArrayUnaccessData(sa);
        v.vt = VT_ARRAY | VT_UI1;
        // From here the variant owns the array.
        v.parray = sa;
        break;
      }
      // The length of an unknown type's value is unknown as well, so reading cannot go on after
      // it.
      default: bad();
    }
    return v;
  }

  bool at_end() const { return i_ == n_; }
  [[noreturn]] void bad() const {
    fail(E_BAD_FORMAT, L"The data is not a recordset saved by this program, or it is damaged.");
  }

 private:
  void need(size_t k) const {
    // i_ never passes n_, so the difference cannot wrap, while i_ + k could for a large k.
    if (n_ - i_ < k) bad();
  }
  uint64_t le(int n) {
    need(static_cast<size_t>(n));
    uint64_t v = 0;
    for (int k = 0; k < n; ++k) v |= static_cast<uint64_t>(p_[i_ + k]) << (8 * k);
    i_ += static_cast<size_t>(n);
    return v;
  }
  const uint8_t* p_;
  size_t n_;
  size_t i_ = 0;
};

}  // namespace

// Adds the table to the end of out. Row ids are not written, so a bookmark taken before saving
// need not fit the loaded rows.
void save_table(const Table& t, std::vector<uint8_t>& out) {
  Out o(out);
  out.insert(out.end(), kMagic, kMagic + 4);
  o.u32(kVersion);
  o.u32(static_cast<uint32_t>(t.columns.size()));
  for (const Column& c : t.columns) {
    o.wstr(c.name);
    o.u32(static_cast<uint32_t>(c.t.type));
    o.u16(c.t.vt);
    o.u32(static_cast<uint32_t>(c.t.size));
    o.u32(static_cast<uint32_t>(c.t.attributes));
    o.u32(static_cast<uint32_t>(c.attributes));
    o.str(c.base_db);
    o.str(c.base_table);
    o.str(c.base_column);
    o.u8(c.key ? 1 : 0);
  }
  o.str(t.base_db);
  o.str(t.base_table);
  // The count stands before the rows, so they are gone through twice; both loops must skip the
  // same discarded rows.
  uint32_t count = 0;
  for (const auto& r : t.rows)
    if (r->status != RowStatus::discarded) ++count;
  o.u32(count);
  for (const auto& r : t.rows) {
    if (r->status == RowStatus::discarded) continue;
    o.u8(static_cast<uint8_t>(r->status));
    o.u32(static_cast<uint32_t>(r->changed.size()));
    // One bit a column, the lowest first: with 10 columns of which 0 and 9 changed, the bytes are
    // 0x01 and 0x02.
    for (size_t i = 0; i < r->changed.size(); i += 8) {
      uint8_t bits = 0;
      for (size_t k = 0; k < 8 && i + k < r->changed.size(); ++k)
        if (r->changed[i + k]) bits |= static_cast<uint8_t>(1u << k);
      o.u8(bits);
    }
    // No count is written. load_table reads one value for each column, so a row must hold exactly
    // that many.
    for (const auto& v : r->values) o.value(v);
    o.u8(r->original ? 1 : 0);
    if (r->original)
      for (const auto& v : *r->original) o.value(v);
  }
}

// Reads the fields in the order save_table writes them and builds a new table; whatever does not
// fit ends in bad(), with no table returned.
std::shared_ptr<Table> load_table(const uint8_t* data, size_t size) {
  In in(data, size);
  // The size is checked first, so that memcmp has its four bytes.
  if (size < 8 || std::memcmp(data, kMagic, 4) != 0) in.bad();
  for (int i = 0; i < 4; ++i) in.u8();
  if (in.u32() != kVersion) in.bad();
  auto t = std::make_shared<Table>();
  uint32_t ncols = in.u32();
  // Checked before the resize below, so a damaged count cannot ask for a huge allocation.
  if (ncols == 0 || ncols > 4096) in.bad();
  std::vector<Column>& cols = t->columns.edit();
  cols.resize(ncols);
  for (Column& c : cols) {
    c.name = in.wstr();
    c.t.type = static_cast<LONG>(in.u32());
    c.t.vt = in.u16();
    c.t.size = static_cast<LONG>(in.u32());
    c.t.attributes = static_cast<LONG>(in.u32());
    c.attributes = static_cast<LONG>(in.u32());
    c.base_db = in.str();
    c.base_table = in.str();
    c.base_column = in.str();
    c.key = in.u8() != 0;
  }
  t->base_db = in.str();
  t->base_table = in.str();
  uint32_t nrows = in.u32();
  // Nothing is reserved by nrows: a count too high ends in bad() at the first byte that is not
  // there.
  for (uint32_t k = 0; k < nrows; ++k) {
    Row& r = t->add_row();
    uint8_t status = in.u8();
    // Discarded rows are not saved, so deleted is the highest status accepted.
    if (status > static_cast<uint8_t>(RowStatus::deleted)) in.bad();
    r.status = static_cast<RowStatus>(status);
    uint32_t nchanged = in.u32();
    // Either no marks at all or one for each column.
    if (nchanged != 0 && nchanged != ncols) in.bad();
    r.changed.assign(nchanged, false);
    for (uint32_t i = 0; i < nchanged; i += 8) {
      uint8_t bits = in.u8();
      for (uint32_t b = 0; b < 8 && i + b < nchanged; ++b) r.changed[i + b] = (bits >> b) & 1;
    }
    r.values.reserve(ncols);
    for (uint32_t i = 0; i < ncols; ++i) r.values.push_back(in.value());
    if (in.u8()) {
      r.original = std::make_unique<std::vector<com::Variant>>();
      r.original->reserve(ncols);
      for (uint32_t i = 0; i < ncols; ++i) r.original->push_back(in.value());
    }
  }
  // Bytes left over mean the data is damaged, so nothing may be appended to a saved table.
  if (!in.at_end()) in.bad();
  // The names were put straight into the columns from edit(), so finding by name works only after
  // this.
  t->index_columns();
  return t;
}

}  // namespace db::detail
