#include "base/object/audit.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cwctype>

#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/xml/xml.h"
#include "schema/ids.h"

namespace pavento::audit {

namespace {

using com::ComPtr;
using com::Variant;

// XML 1.0 names.
bool name_start(wchar_t wc) {
  const uint32_t c = static_cast<uint32_t>(wc);
  return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool name_char(wchar_t wc) {
  const uint32_t c = static_cast<uint32_t>(wc);
  return name_start(wc) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool hex4(std::wstring_view s, size_t at) {
  if (s.size() < at + 4) return false;
  for (size_t i = at; i < at + 4; ++i)
    if (!std::iswxdigit(s[i])) return false;
  return true;
}

// "_xHHHH_" starts at i.
bool escape_at(std::wstring_view s, size_t i) {
  return i + 6 < s.size() && s[i] == L'_' && s[i + 1] == L'x' && hex4(s, i + 2) && s[i + 6] == L'_';
}

// Appends c as "_xHHHH_".
void append_hex(std::wstring& r, uint32_t c) {
  static constexpr wchar_t digits[] = L"0123456789ABCDEF";
  r += L"_x";
  for (int shift = 12; shift >= 0; shift -= 4) r += digits[(c >> shift) & 0xF];
  r += L'_';
}

void check(HRESULT hr) { com::throw_if_failed(hr); }

// A value as the text of its element, as VariantChangeType gives it (none
// for NULL); digits and converted hold what the text is made in.
std::wstring_view value_text(const VARIANT& v, wchar_t (&digits)[com::kCurrencyTextSize], Variant& converted) {
  auto integer = [&](int64_t n) {
    wchar_t* o = digits;
    if (n < 0) *o++ = L'-';
    o += com::digits_text(n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n), o);
    return std::wstring_view(digits, static_cast<size_t>(o - digits));
  };
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL: return {};
    case VT_BSTR: return v.bstrVal ? std::wstring_view(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring_view();
    case VT_CY: return std::wstring_view(digits, com::currency_text(v.cyVal, digits));
    case VT_I2: return integer(v.iVal);
    case VT_I4: return integer(v.lVal);
    case VT_INT: return integer(v.intVal);
    case VT_I8: return integer(v.llVal);
    case VT_UI1: return integer(v.bVal);
    case VT_BOOL: return v.boolVal ? L"-1" : L"0";
    default:
      if (FAILED(VariantChangeType(&converted, &v, VARIANT_NOVALUEPROP, VT_BSTR)) || !converted.bstrVal) return {};
      return std::wstring_view(converted.bstrVal, SysStringLen(converted.bstrVal));
  }
}

std::wstring attribute(IXMLDOMElement* e, const wchar_t* name) {
  Variant v;
  com::Bstr n(name);
  if (e->getAttribute(n, &v) != S_OK || v.vt != VT_BSTR) return {};
  return v.to_wstring();
}

std::wstring node_name(IXMLDOMNode* n) {
  com::Bstr b;
  check(n->get_nodeName(b.put()));
  return b.str();
}

std::wstring node_text(IXMLDOMNode* n) {
  com::Bstr b;
  check(n->get_text(b.put()));
  return b.str();
}

// The element children of a node, in order.
std::vector<ComPtr<IXMLDOMNode>> elements(IXMLDOMNode* parent) {
  std::vector<ComPtr<IXMLDOMNode>> r;
  ComPtr<IXMLDOMNodeList> list;
  check(parent->get_childNodes(list.put()));
  LONG n = 0;
  check(list->get_length(&n));
  for (LONG i = 0; i < n; ++i) {
    ComPtr<IXMLDOMNode> node;
    check(list->get_item(i, node.put()));
    DOMNodeType t = NODE_INVALID;
    check(node->get_nodeType(&t));
    if (t == NODE_ELEMENT) r.push_back(node);
  }
  return r;
}

}  // namespace

namespace {

// A name of ASCII letters, digits and underscores, starting with a letter or
// an underscore, with no "_xHHHH_" and not starting with "xml": written as
// it is. Most columns' names are such.
bool plain_ascii_name(std::wstring_view name) {
  auto letter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); };
  if (name.empty() || !(letter(name[0]) || name[0] == L'_')) return false;
  if (name.size() >= 3 && (name[0] | 0x20) == L'x' && (name[1] | 0x20) == L'm' && (name[2] | 0x20) == L'l') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const wchar_t c = name[i];
    if (letter(c) || (c >= L'0' && c <= L'9')) continue;
    if (c != L'_' || escape_at(name, i)) return false;
  }
  return true;
}

// Appends the encoded name to r.
void append_name(std::wstring& r, std::wstring_view name) {
  if (plain_ascii_name(name)) {
    r += name;
    return;
  }
  if (name.empty()) {
    r += L"_x0000_";
    return;
  }
  for (size_t i = 0; i < name.size(); ++i) {
    wchar_t c = name[i];
    bool ok = i == 0 ? name_start(c) : name_char(c);
    if (c == L':') ok = false;
    if (c == L'_' && escape_at(name, i)) ok = false;  // would read back as an escape
    if (i == 0 && (c == L'x' || c == L'X') && name.size() >= 3 && (name[1] == L'm' || name[1] == L'M') &&
        (name[2] == L'l' || name[2] == L'L'))
      ok = false;  // names starting with "xml" are reserved
    if (ok)
      r += c;
    else
      append_hex(r, static_cast<uint32_t>(c));
  }
}

}  // namespace

std::wstring encode_name(std::wstring_view name) {
  std::wstring r;
  r.reserve(name.size());
  append_name(r, name);
  return r;
}

std::wstring decode_name(std::wstring_view name) {
  std::wstring r;
  for (size_t i = 0; i < name.size(); ++i) {
    if (escape_at(name, i)) {
      uint32_t c = static_cast<uint32_t>(std::stoul(std::wstring(name.substr(i + 2, 4)), nullptr, 16));
      if (c != 0) r += static_cast<wchar_t>(c);
      i += 6;
      continue;
    }
    r += name[i];
  }
  return r;
}

namespace {
// The length of the last snapshot, reserved for the next one with an eighth
// more so that its text does not grow (and the whole be copied).
std::atomic<size_t> lastLength{0};
}  // namespace

std::wstring snapshot(LONG objectType, LONG objectId, const std::vector<std::pair<std::wstring, db::Recordset*>>& tables) {
  return std::wstring(lendable_snapshot(objectType, objectId, tables).view());
}

com::LendableText lendable_snapshot(LONG objectType, LONG objectId,
                                    const std::vector<std::pair<std::wstring, db::Recordset*>>& tables) {
  com::LendableText text;
  xml::TextWriter w;
  w.set_declaration(false);
  w.output() = std::move(text.chars());  // the XML after the room
  w.start_document(true);
  const size_t last = lastLength.load(std::memory_order_relaxed);
  w.output().reserve(std::min<size_t>(last + last / 8, size_t{1} << 20));
  w.attribute(L"typ", std::to_wstring(objectType));
  w.attribute(L"id", std::to_wstring(objectId));
  w.attribute(L"wersja", std::to_wstring(kSnapshotVersion));
  check(w.start(L"obiekt"));
  for (const auto& [name, rs] : tables)
    if (rs && rs->State() == db::adStateOpen && rs->RecordCount() > 0) WriteAuditTablesXml(w, rs, name);
  check(w.end(L"obiekt"));
  check(w.end_document());
  lastLength.store(w.output().size(), std::memory_order_relaxed);
  text.chars() = std::move(w.output());
  return text;
}

Snapshot read_snapshot(std::wstring_view text) {
  ComPtr<IXMLDOMDocument2> doc;
  check(xml::CreateDocument(doc.put()));
  VARIANT_BOOL ok = VARIANT_FALSE;
  com::Bstr t(text);
  HRESULT hr = doc->loadXML(t, &ok);
  if (FAILED(hr) || !ok) com::throw_error(FAILED(hr) ? hr : E_INVALIDARG, L"The audit snapshot is not XML.");
  ComPtr<IXMLDOMElement> root;
  if (doc->get_documentElement(root.put()) != S_OK || node_name(root) != L"obiekt")
    com::throw_error(E_INVALIDARG, L"The audit snapshot has no <obiekt> element.");
  Snapshot s;
  auto number = [&](const wchar_t* name) {
    std::wstring v = attribute(root, name);
    return v.empty() ? 0 : static_cast<LONG>(std::stol(v));
  };
  s.type = number(L"typ");
  s.id = number(L"id");
  s.version = number(L"wersja");
  for (auto& table : elements(root)) {
    Table t;
    t.name = decode_name(node_name(table));
    for (auto& row : elements(table)) {
      std::vector<std::pair<std::wstring, std::wstring>> values;
      for (auto& column : elements(row)) values.emplace_back(decode_name(node_name(column)), node_text(column));
      t.rows.push_back(std::move(values));
    }
    s.tables.push_back(std::move(t));
  }
  return s;
}

void write_entry(db::Connection& c, LONG objectType, LONG objectId, LONG operation, const Variant& userId,
                 std::wstring_view user, com::LendableText& snapshotText, std::wstring_view description) {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) std::snprintf(host, sizeof host, "localhost");
  LONG id = db::reserve_ids(c, L"bro_Szpieg", 1);
  std::vector<Variant> values;
  values.reserve(10);
  values.push_back(Variant(int32_t{id}));
  values.push_back(Variant(int32_t{objectType}));
  values.push_back(Variant(int32_t{objectId}));
  values.push_back(Variant(static_cast<int16_t>(operation)));
  values.push_back(Variant::from_date(com::local_now()));
  values.push_back(userId);
  values.push_back(Variant(std::wstring(user)));
  values.push_back(Variant(com::from_utf8(host)));
  values.push_back(description.empty() ? Variant::null() : Variant(std::wstring(description)));
  // The snapshot lent by reference: its text is bound where it is, not copied.
  BSTR lent = snapshotText.empty() ? nullptr : snapshotText.lend();
  Variant snapshot = Variant::null();
  if (lent) {
    snapshot.vt = VT_BSTR | VT_BYREF;
    snapshot.pbstrVal = &lent;
  }
  values.push_back(std::move(snapshot));
  c.Execute(L"INSERT INTO bro_Szpieg (bsz_Id, bsz_TypObiektu, bsz_IdObiektu, bsz_Operacja, bsz_Czas, "
            L"bsz_IdUzytkownika, bsz_Uzytkownik, bsz_Stanowisko, bsz_Opis, bsz_Dane) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            values, nullptr, db::adExecuteNoRecords);
}

}  // namespace pavento::audit

void WriteAuditTablesXml(xml::TextWriter& writer, db::Recordset* recordset, std::wstring_view table,
                         std::wstring_view row) {
  using namespace pavento::audit;
  if (!recordset) com::throw_error(E_POINTER);
  const std::wstring tableName = encode_name(table), rowName = encode_name(row);
  check(writer.start(tableName));
  // A clone walks the rows the caller's filter lets through; the caller's
  // position stays.
  com::ComPtr<db::Recordset> rs = recordset->Clone();
  rs->Filter(recordset->Filter());
  com::ComPtr<db::Fields> fields = rs->Fields();
  const LONG count = fields->Count();
  // The columns' encoded names one after another, and where each ends.
  std::wstring names;
  std::vector<size_t> ends;
  ends.reserve(static_cast<size_t>(count));
  for (LONG i = 0; i < count; ++i) {
    append_name(names, fields->Item(i)->Name());
    ends.push_back(names.size());
  }
  auto name = [&](LONG i) {
    const size_t from = i ? ends[static_cast<size_t>(i - 1)] : 0;
    return std::wstring_view(names).substr(from, ends[static_cast<size_t>(i)] - from);
  };
  if (rs->RecordCount() > 0) {
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      check(writer.start(rowName));
      for (LONG i = 0; i < count; ++i) {
        // Characters XML cannot hold become U+FFFD.
        wchar_t digits[com::kCurrencyTextSize];
        Variant converted;
        check(writer.element(name(i), value_text(fields->Item(i)->ValueRef(), digits, converted), true));
      }
      check(writer.end());
    }
  }
  check(writer.end());
}
