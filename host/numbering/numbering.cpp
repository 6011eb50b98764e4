#include "host/numbering/numbering.h"

#include <map>

#include "base/object/connection.h"
#include "host/payroll/calls.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "varimo/dates.h"

namespace host::numbering {

namespace {

using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;

// What a pattern needs of a document, read once per text.
class Data {
 public:
  explicit Data(IUnknown* document) {
    if (!document) com::throw_error(E_POINTER, L"Nie podano dokumentu do numeracji.");
    com::throw_if_failed(document->QueryInterface(iid_of<IDaneNumeracjiPQV>(), data_.put_void()),
                         L"Dokument nie podaje danych numeracji.");
  }
  // The value of a kind; throws the document's failure.
  const Variant& value(LONG kind) {
    const Asked& a = ask(kind);
    if (FAILED(a.hr)) com::throw_error(a.hr, L"Dokument nie podaje wartości numeracji " + std::to_wstring(kind) + L".");
    return a.value;
  }
  com::DateParts date(LONG kind) {
    const Variant& v = value(kind);
    com::DateParts p{};
    if (v.is_empty_or_null() || !com::parts_from_date(v.to_date(), &p))
      com::throw_error(NUM_E_NOVALUE, L"Dokument nie podaje daty numeracji " + std::to_wstring(kind) + L".");
    return p;
  }
  // The month of the counter: YYYYMM of kind 2, 0 when the document has none.
  LONG month() {
    if (ask(2).hr == NUM_E_NOVALUE) return 0;
    const com::DateParts p = date(2);
    return p.year * 100 + p.month;
  }
  const std::wstring& asked() const { return asked_; }

 private:
  struct Asked {
    HRESULT hr = S_OK;
    Variant value;
  };
  const Asked& ask(LONG kind) {
    auto it = values_.find(kind);
    if (it != values_.end()) return it->second;
    Asked a;
    a.hr = data_->GetNumberingValue(kind, &a.value);
    if (SUCCEEDED(a.hr)) {
      if (!asked_.empty()) asked_ += L", ";
      asked_ += std::to_wstring(kind) + L"=" + hp::arg(a.value);
    }
    return values_.emplace(kind, std::move(a)).first->second;
  }
  ComPtr<IDaneNumeracjiPQV> data_;
  std::map<LONG, Asked> values_;
  std::wstring asked_;
};

std::wstring two(int n) { return (n < 10 ? L"0" : L"") + std::to_wstring(n); }

std::wstring pattern_of(db::Connection& c, LONG format) {
  auto rs = c.Execute(L"SELECT hfn_Wzorzec FROM host_FormatNumeracji WHERE hfn_Id = ?", {Variant(int32_t{format})});
  if (rs->EndOfFile()) com::throw_error(E_INVALIDARG, L"Nie ma formatu numeracji " + std::to_wstring(format) + L".");
  return rs->Fields()->Item(LONG{0})->Value().to_wstring();
}

LONG last_taken(db::Connection& c, LONG format, LONG month) {
  auto rs = c.Execute(L"SELECT hln_Ostatni FROM host_LicznikNumeracji WHERE hln_IdFormatu = ? AND hln_Miesiac = ?",
                      {Variant(int32_t{format}), Variant(int32_t{month})});
  return rs->EndOfFile() ? 0 : rs->Fields()->Item(LONG{0})->Value().to_long();
}

void take(db::Connection& c, LONG format, LONG month, LONG n) {
  LONG changed = 0;
  c.Execute(L"UPDATE host_LicznikNumeracji SET hln_Ostatni = ? WHERE hln_IdFormatu = ? AND hln_Miesiac = ?",
            {Variant(int32_t{n}), Variant(int32_t{format}), Variant(int32_t{month})}, &changed);
  if (changed == 0)
    c.Execute(L"INSERT INTO host_LicznikNumeracji (hln_IdFormatu, hln_Miesiac, hln_Ostatni) VALUES (?, ?, ?)",
              {Variant(int32_t{format}), Variant(int32_t{month}), Variant(int32_t{n})});
}

// A text built, with the counter it would take.
struct Built {
  std::wstring text, asked;
  LONG month = 0, number = 0;
  bool counted = false;
};

Built build(db::Connection& c, IUnknown* document, LONG format, LONG n) {
  const std::wstring pattern = pattern_of(c, format);
  Data data(document);
  Built b;
  if (pattern.find(L"{N}") != std::wstring::npos) {
    b.counted = true;
    b.month = data.month();
    b.number = n > 0 ? n : last_taken(c, format, b.month) + 1;
  }
  for (size_t i = 0; i < pattern.size();) {
    const size_t close = pattern[i] == L'{' ? pattern.find(L'}', i) : std::wstring::npos;
    if (close == std::wstring::npos) {
      b.text += pattern[i++];
      continue;
    }
    const std::wstring name = pattern.substr(i + 1, close - i - 1);
    if (name == L"N") b.text += std::to_wstring(b.number);
    else if (name == L"MM") b.text += two(data.date(2).month);
    else if (name == L"RRRR") b.text += std::to_wstring(data.date(2).year);
    else if (name == L"MIESIAC") b.text += varimo::polish_month_name(data.date(2).month, varimo::MonthForm::Nominative);
    else if (name == L"DATA") {
      const com::DateParts p = data.date(3);
      b.text += std::to_wstring(p.year) + L"-" + two(p.month) + L"-" + two(p.day);
    } else if (name == L"TEKST" || name == L"UMOWA") {
      const Variant& t = data.value(name == L"TEKST" ? 7 : 5);
      if (!t.is_empty_or_null()) b.text += t.to_wstring();
    } else {
      b.text += pattern.substr(i, close - i + 1);
    }
    i = close + 1;
  }
  b.asked = data.asked();
  return b;
}

std::wstring answer_of(const Built& b) {
  return hp::arg(com::Bstr(b.text).get()) + (b.asked.empty() ? L"" : L" from " + b.asked);
}

HRESULT give(const std::wstring& text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}

class Numbering final : public com::Object<IPtxNumbering, ISupportErrorInfo> {
 public:
  HRESULT TakeNumber(IUnknown* provider, IUnknown* document, LONG format, BSTR* text) override {
    if (!text) return E_INVALIDARG;
    *text = nullptr;
    return hp::run_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 3, hp::arg(format), [&](std::wstring& answer) {
      auto c = pavento::RequireFactoryConnection(provider);
      const Built b = build(*c, document, format, 0);
      if (b.counted) take(*c, format, b.month, b.number);
      hp::answer(answer, [&] { return answer_of(b); });
      return give(b.text, text);
    });
  }
  HRESULT PreviewNumber(IUnknown* provider, IUnknown* document, LONG format, BSTR* text) override {
    if (!text) return E_INVALIDARG;
    *text = nullptr;
    return hp::run_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 4, hp::arg(format), [&](std::wstring& answer) {
      const Built b = build(*pavento::RequireFactoryConnection(provider), document, format, 0);
      hp::answer(answer, [&] { return answer_of(b); });
      return give(b.text, text);
    });
  }
  HRESULT AssignNumber(IUnknown* provider, IUnknown* document, BSTR column, LONG format, LONG maxLength,
                       LONG flags) override {
    const std::wstring args = hp::args({hp::arg(column), hp::arg(format), hp::arg(maxLength), hp::arg(flags)});
    return hp::run_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 5, args, [&](std::wstring& answer) {
      if (!column || !*column) com::throw_error(E_INVALIDARG, L"Nie podano kolumny numeru.");
      auto c = pavento::RequireFactoryConnection(provider);
      const Built b = build(*c, document, format, 0);
      hp::answer(answer, [&] { return answer_of(b); });
      if (maxLength > 0 && b.text.size() > static_cast<size_t>(maxLength))
        com::throw_error(NUM_E_TOOLONG, L"Nadany numer jest za długi: " + b.text);
      ComPtr<IPtxData> sets;
      com::throw_if_failed(document->QueryInterface(IID_IPtxData, sets.put_void()),
                           L"Dokument nie podaje swoich danych.");
      ComPtr<IUnknown> unk;
      com::throw_if_failed(sets->GetRecordset(0, unk.put()));
      auto rs = unk.query<db::Recordset>();
      if (!rs) com::throw_error(E_NOINTERFACE, L"Dokument nie podaje swoich danych.");
      rs->Fields()->Item(column)->Value(Variant(b.text));
      if (b.counted && takes_) take(*c, format, b.month, b.number);
      return S_OK;
    });
  }
  HRESULT SetTakesNumber(LONG takes) override {
    return hp::run_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 6, hp::arg(takes), [&](std::wstring&) {
      takes_ = takes != 0;
      return S_OK;
    });
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == iid_of<IPtxNumbering>() ? S_OK : S_FALSE;
  }

 private:
  bool takes_ = false;
};

}  // namespace

DWORD register_numbering() {
  return com::register_class(CLSID_PtxNumbering, L"Pavento.HostNumeracja.1", L"Pavento.HostNumeracja",
                             [](REFIID riid, void** ppv) { return com::create_instance<Numbering>(nullptr, riid, ppv); });
}

}  // namespace host::numbering
