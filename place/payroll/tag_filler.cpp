/*
 * Replaces <<tag>> marks in an RTF template with values from recordsets, working on bytes in code
 * page 1250. Callers put their records under a group and an item number; FillTags then adds the
 * company and the employee, works out the values the tag table describes and copies the template
 * with the known tags replaced. Sources have to be added before FillTags, because the values are
 * read during that call. TextToStream and StreamToText convert between wide text and such a
 * stream, and FillEmploymentContractText chains all these steps over a UTF-8 stream.
 */
#include "place/payroll/tag_filler.h"

#include <map>

#include "base/object/connection.h"
#include "host/itf/instance.h"
#include "place/payroll/transfers.h"
#include "platform/com/error.h"
#include "platform/com/stream_bytes.h"
#include "varimo/money.h"
#include "varimo/recordset.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

namespace {

// The employee with the address of type 3, the commune's name and the one
// primary bank account in use (every account column NULL without one).
constexpr wchar_t kEmployeeQuery[] =
    L"SELECT pr_Pracownik.*, \nadr_Id, adr_IdObiektu, adr_TypAdresu, adr_Nazwa, adr_NazwaPelna, adr_Telefon, "
    L"adr_Faks, adr_Ulica \n, adr_NrDomu, adr_NrLokalu, adr_Adres, adr_Kod, adr_Miejscowosc, adr_IdWojewodztwo, "
    L"adr_IdPanstwo, adr_NIP \n, adr_Poczta \n, (select gm_Nazwa FROM sl_Gmina Where gm_Id=adr_IdGminy) AS adr_Gmina "
    L"\n, adr_Powiat, adr_Skrytka, adr_Symbol, adr_IdGminy \n,A.* \nFROM pr_Pracownik  \nINNER JOIN adr__Ewid ON "
    L"pr_Id=adr_IdObiektu  \nLEFT JOIN (SELECT * FROM rb__RachBankowy  \nWHERE rb_TypObiektu=";
// Follows the account owner's type; the employee's id goes at the end. The account conditions
// stand inside the subquery so that an employee without such an account still gives a row. In the
// outer WHERE they would drop the employee. An employee without an address of type 3 gives no row,
// as that join is an inner one.
constexpr wchar_t kEmployeeQueryAccounts[] = L" AND rb_Status<>'U' AND rb_Podstawowy=1)  \nAS A ON pr_Id=rb_IdObiektu "
                                             L"WHERE adr_TypAdresu=3 AND pr_Id=";

// The limit is exclusive: 1023 is the highest group or item taken. It bounds how far AddSource can
// grow the vectors.
constexpr LONG kMaxItems = 1024;
constexpr DWORD kStatNoName = 1;  // Stat without the name

void append_rtf_unicode(std::string& out, uint16_t unit) {
  out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
}

// BOF and EndOfFile are true together only for an empty recordset; one alone means that the cursor
// has run off an end.
bool has_rows(db::Recordset* rs) { return rs && rs->State() == db::adStateOpen && !(rs->BOF() && rs->EndOfFile()); }

// The client cursor has to be chosen before opening: it keeps the rows in memory, so they can
// still be read once the connection is taken away.
ComPtr<db::Recordset> open_detached(db::Connection* c, const std::wstring& sql) {
  ComPtr<db::Recordset> rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  com::throw_if_failed(OpenRS(c, rs.get(), sql, db::adOpenStatic, db::adLockReadOnly));
  rs->ActiveConnection(nullptr);
  return rs;
}

std::wstring text_of(const Variant& v) {
  if (v.is_empty_or_null()) return {};
  if (v.vt == VT_CY) return CurrencyTagText(static_cast<const VARIANT&>(v).cyVal);
  Variant s;
  com::throw_if_failed(VariantChangeType(&s, &v, 0, VT_BSTR));
  return s.to_wstring();
}

// NULL has to be ruled out by the caller, since VariantChangeType does not convert it and the
// failure is thrown.
CY currency_of(const Variant& v) {
  Variant c;
  com::throw_if_failed(VariantChangeType(&c, &v, 0, VT_CY));
  return static_cast<const VARIANT&>(c).cyVal;
}

// The pay components' list: one RTF line per row, walked on a clone.
std::string component_lines(db::Recordset* source) {
  std::string out;
  // The clone has a cursor of its own, so the source stays on its row. MoveFirst needs at least
  // one row, which ValueOf has checked.
  ComPtr<db::Recordset> rows = source->Clone(db::adLockReadOnly);
  for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
    auto f = rows->Fields();
    const Variant value = f->Item(L"ups_Wartosc")->Value(), factor = f->Item(L"ups_Parametr")->Value();
    CY amount{};
    // The line shows value times factor: 123.45 with a factor of 5 gives 617.25. A NULL in either
    // counts as zero, so the line still appears, with a zero amount.
    com::throw_if_failed(BroMulRound64C(value.is_empty_or_null() ? CY{} : currency_of(value),
                                        factor.is_empty_or_null() ? CY{} : currency_of(factor), &amount, 2));
    out += "\\tab\t" + RtfEscape(text_of(f->Item(L"ups_NazwaSkladnika")->Value())) + " " +
           RtfEscape(CurrencyTagText(amount)) + "\\par\r\n";
  }
  return out;
}

// For the tag table's own columns NULL is an error that ends the fill, whereas a NULL in a source
// record becomes empty text.
std::wstring field_text(db::Recordset* rs, const wchar_t* column) {
  const Variant v = rs->Fields()->Item(column)->Value();
  if (v.is_empty_or_null()) com::throw_error(DISP_E_TYPEMISMATCH, std::wstring(L"pl_Tag: ") + column + L" is NULL.");
  return text_of(v);
}

LONG field_long(db::Recordset* rs, const wchar_t* column) {
  const Variant v = rs->Fields()->Item(column)->Value();
  Variant l;
  if (v.is_empty_or_null() || FAILED(VariantChangeType(&l, &v, 0, VT_I4)))
    com::throw_error(DISP_E_TYPEMISMATCH, std::wstring(L"pl_Tag: ") + column + L" is not a number.");
  return l.to_long();
}

}  // namespace

std::string RtfEscape(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    switch (c) {
      case L'\\': out += "\\\\"; continue;
      case L'{': out += "\\{"; continue;
      case L'}': out += "\\}"; continue;
      case L'\r':
        // Takes the LF together with its CR, so that CRLF makes one \par and not two; a lone CR or
        // LF makes one as well.
        if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        [[fallthrough]];
      case L'\n': out += "\\par\r\n"; continue;
      default: break;
    }
    // A question mark coming back is read as a character the page lacks, unless the character was
    // itself a question mark.
    const std::string byte = com::to_cp1250(std::wstring_view(&text[i], 1));
    if (byte != "?" || c == L'?') {
      out += byte;
      continue;
    }
    const auto code = static_cast<uint32_t>(c);
    if (code > 0xFFFF) {
      append_rtf_unicode(out, static_cast<uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
      append_rtf_unicode(out, static_cast<uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      append_rtf_unicode(out, static_cast<uint16_t>(code));
    }
  }
  return out;
}

std::wstring CurrencyTagText(CY value) {
  return CLocaleInfo::GetTheLocaleInfo().CurrencyToDispText(value, 2, L"PLN", 0);
}

// NULL or empty text gives an empty stream, not an error. The caller owns the stream returned,
// which stands at its start; on failure the pointer stays null.
HRESULT TextToStream(const Variant& text, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  return com::guard([&]() -> HRESULT {
    std::string bytes;
    if (!text.is_empty_or_null()) {
      // The template's own characters outside the code page become RTF's
      // \uN?; its markup is kept as it is.
      const std::wstring t = text.to_wstring();
      // RtfEscape is reached only for characters the page lacks, so the template's braces and
      // backslashes pass through unescaped.
      for (size_t i = 0; i < t.size(); ++i) {
        const std::string b = com::to_cp1250(std::wstring_view(&t[i], 1));
        bytes += (b != "?" || t[i] == L'?') ? b : RtfEscape(std::wstring_view(&t[i], 1));
      }
    }
    ComPtr<IStream> s;
    // TRUE makes the stream free its memory with its last release.
    com::throw_if_failed(CreateStreamOnHGlobal(nullptr, TRUE, s.put()));
    if (!bytes.empty()) com::throw_if_failed(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr));
    com::throw_if_failed(s->Seek(0, STREAM_SEEK_SET, nullptr));
    *stream = s.detach();
    return S_OK;
  });
}

HRESULT StreamToText(IStream* stream, std::wstring* text) {
  if (!stream || !text) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    *text = com::from_cp1250(com::stream_bytes(stream));
    return S_OK;
  });
}

CRtfTagFiller::CRtfTagFiller(IUnknown* provider, LONG employeeId) : provider_(provider), employee_(employeeId) {}

CRtfTagFiller::~CRtfTagFiller() = default;

// Numbers out of range are ignored without an error, and tags pointing there get empty text. A
// second record for the same place replaces the first; places skipped by the resizing hold null.
void CRtfTagFiller::AddSource(db::Recordset* rs, LONG group, LONG item) {
  if (group < 0 || item < 0 || group >= kMaxItems || item >= kMaxItems) return;
  if (static_cast<size_t>(group) >= groups_.size()) groups_.resize(static_cast<size_t>(group) + 1);
  auto& g = groups_[static_cast<size_t>(group)];
  if (static_cast<size_t>(item) >= g.size()) g.resize(static_cast<size_t>(item) + 1);
  g[static_cast<size_t>(item)] = ComPtr<db::Recordset>(rs);
}

// The numbers come from the tag table and may be anything, hence the check for negatives before
// the casts. The pointer returned is borrowed.
db::Recordset* CRtfTagFiller::Source(LONG group, LONG item) const {
  if (group < 0 || item < 0 || static_cast<size_t>(group) >= groups_.size()) return nullptr;
  const auto& g = groups_[static_cast<size_t>(group)];
  return static_cast<size_t>(item) < g.size() ? g[static_cast<size_t>(item)].get() : nullptr;
}

// Fills item 0 of groups 0 and 1, replacing whatever a caller has put there. tags_ doubles as the
// mark that loading is done and is set last, so after a failure halfway the next call loads
// everything again.
HRESULT CRtfTagFiller::LoadBaseSources() {
  if (tags_) return S_OK;
  ComPtr<db::Connection> c = pavento::FactoryConnection(provider_.get());
  if (!c) return E_POINTER;
  ComPtr<db::Recordset> tags = open_detached(c.get(), L"SELECT * FROM pl_Tag");
  ComPtr<IPtxInstance> instance;
  if (!provider_ || FAILED(provider_->QueryInterface(IID_IPtxInstance, instance.put_void())) || !instance)
    return E_POINTER;
  ComPtr<IUnknown> company;
  HRESULT hr = instance->GetDataObject(kCompanyDataKind, company.put());
  if (FAILED(hr)) return hr;
  ComPtr<db::Recordset> companyRs = company ? company.query<db::Recordset>() : nullptr;
  AddSource(companyRs.get(), 0, 0);
  AddSource(open_detached(c.get(), kEmployeeQuery + std::to_wstring(kAccountOfEmployee) + kEmployeeQueryAccounts +
                                       std::to_wstring(employee_))
                .get(),
            1, 0);
  tags_ = tags;
  return S_OK;
}

// A missing or empty source gives empty text. The components tag is matched without regard to
// case, the two amount tags exactly, so in another casing an amount comes without its words.
std::string CRtfTagFiller::ValueOf(const std::wstring& tag, const std::wstring& column, db::Recordset* source) const {
  if (!has_rows(source)) return {};
  if (com::iequals(tag, kTagComponents)) return component_lines(source);
  // Moves only a cursor that has run off an end; otherwise the row on which the caller left the
  // record is the one read.
  if (source->EndOfFile() || source->BOF()) source->MoveFirst();
  const Variant v = source->Fields()->Item(column.c_str())->Value();
  std::string out = RtfEscape(text_of(v));
  // NULL is left out because currency_of cannot convert it; the tag then stays empty, with no line
  // in words.
  if ((tag == kTagPayAmount || tag == kTagContractAmount) && !v.is_empty_or_null())
    out += "\\par\r\n" + RtfEscape(L"(słownie: " + KwotaSlownie(currency_of(v), 0x15) + L")");
  return out;
}

HRESULT CRtfTagFiller::FillTags(IStream* stream) {
  if (!stream) return E_POINTER;
  ComPtr<IStream> held(stream);
  return com::guard([&]() -> HRESULT {
    HRESULT hr = LoadBaseSources();
    if (FAILED(hr)) return hr;
    if (tags_->State() != db::adStateOpen || tags_->BOF() || tags_->EndOfFile()) return S_OK;

    // Read begins at the stream's current position, so the caller has to hand the stream over at
    // its start. The text is then cut to the bytes really read.
    STATSTG stat{};
    com::throw_if_failed(stream->Stat(&stat, kStatNoName));
    std::string text(static_cast<uint32_t>(stat.cbSize), '\0');
    ULONG got = 0;
    hr = text.empty() ? S_OK : stream->Read(text.data(), static_cast<ULONG>(text.size()), &got);
    // Done before the result is checked, so that a failed read leaves the stream at its start too.
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) return hr;
    text.resize(got);
    if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);

    // Every tag's value, by the tag's bytes as the template holds them; of
    // two rows of one text the lower id, whatever order the rows come in.
    std::map<std::string, std::pair<LONG, std::string>> values;
    for (tags_->MoveFirst(); !tags_->EndOfFile(); tags_->MoveNext()) {
      const std::wstring tag = field_text(tags_.get(), L"tag_Tekst");
      const std::wstring column = field_text(tags_.get(), L"tag_Pole");
      const LONG id = field_long(tags_.get(), L"tag_Id");
      const LONG group = field_long(tags_.get(), L"tag_Grupa"), item = field_long(tags_.get(), L"tag_Ekstra");
      auto [at, added] = values.try_emplace(com::to_cp1250(tag), id, std::string());
      // A row just added already holds its own id, hence the test of added. With ids 7 and then 3
      // the second takes over; with 3 and then 7 it is skipped. The value is worked out whether or
      // not the template uses the tag, so an error in one row ends the fill.
      if (!added && at->second.first <= id) continue;
      at->second = {id, ValueOf(tag, column, Source(group, item))};
    }

    std::string filled;
    filled.reserve(text.size());
    // One pass over the template: inserted values go straight to the output and are not searched,
    // so a street that contains <<imie>> keeps it as text.
    for (size_t i = 0; i < text.size();) {
      if (text.compare(i, 2, "<<") == 0) {
        const size_t close = text.find(">>", i + 2);
        if (close != std::string::npos) {
          // If the text up to the next >> is no known tag, only one character is copied and the
          // search resumes right after it. In <<imie <<a <<imie>> the first two openings fail in
          // this way and the last one is found.
          auto found = values.find(text.substr(i, close + 2 - i));
          if (found != values.end()) {
            filled += found->second.second;
            i = close + 2;
            continue;
          }
        }
      }
      filled += text[i++];
    }

    // The new text is complete before the stream is emptied, so an error up to this point leaves
    // its contents as they were.
    stream->SetSize(0);
    if (!filled.empty()) stream->Write(filled.data(), static_cast<ULONG>(filled.size()), nullptr);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    return S_OK;
  });
}

// Takes the text from UTF-8 to code page 1250, fills it and converts it back. The work is done on
// a stream of its own, and the caller's is rewritten only once every step has succeeded.
HRESULT FillEmploymentContractText(IUnknown* provider, LONG employeeId, db::Recordset* contract,
                                   db::Recordset* components, IStream* text) {
  if (!text) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    const std::string utf8 = com::stream_bytes(text);
    ComPtr<IStream> bytes;
    HRESULT hr = TextToStream(Variant(com::from_utf8(utf8)), bytes.put());
    if (FAILED(hr)) return hr;
    CRtfTagFiller filler(provider, employeeId);
    // Items 0 and 1 of group 2 have to agree with the numbers that the tag table gives for the
    // contract and its components.
    filler.AddSource(contract, 2, 0);
    filler.AddSource(components, 2, 1);
    if (FAILED(hr = filler.FillTags(bytes.get()))) return hr;
    std::wstring filled;
    if (FAILED(hr = StreamToText(bytes.get(), &filled))) return hr;
    const std::string out = com::to_utf8(filled);
    com::throw_if_failed(text->SetSize(0));
    // SetSize does not move the position, which the reading may have left further on; without this
    // Seek the text could be written behind a gap.
    com::throw_if_failed(text->Seek(0, STREAM_SEEK_SET, nullptr));
    if (!out.empty()) com::throw_if_failed(text->Write(out.data(), static_cast<ULONG>(out.size()), nullptr));
    return text->Seek(0, STREAM_SEEK_SET, nullptr);
  });
}

}  // namespace vedor::payroll
