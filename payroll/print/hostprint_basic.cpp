// The print stand-in's sections of the basic payroll's civil-law contract
// (printout 302) and bill (printout 306).
#include <algorithm>

#include "base/object/connection.h"
#include "host/htmlfile.h"
#include "payroll/print/hostprint.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"

namespace payroll::print {

using com::ComPtr;
using com::Variant;

namespace basic_sections {
namespace {

// The empty test comes first, so the later branches read a variant that holds a value. A date is
// cut to the first ten characters of its ISO form, which drops the time of day.
std::wstring Text(const Variant& v) {
  if (v.is_empty_or_null()) return L"";
  if (v.vt == VT_DATE) {
    const std::wstring iso = com::date_to_iso(v.date);
    return iso.size() >= 10 ? iso.substr(0, 10) : iso;
  }
  if (v.vt == VT_BOOL) return v.boolVal ? L"tak" : L"nie";
  // CY counts ten-thousandths, so half a grosz (50) is added away from zero before dividing by
  // 100. 12.3456 is 123456, becomes 123506 and gives 1235, printed as "12.35".
  if (v.vt == VT_CY) {
    // Złoty with two decimals.
    const int64_t cents = (v.cyVal.int64 + (v.cyVal.int64 < 0 ? -50 : 50)) / 100;
    // The sign is taken off before splitting and put back in front, because division and remainder
    // of a negative number would both carry it. -5 grosze gives "-0.05".
    const int64_t a = cents < 0 ? -cents : cents;
    std::wstring frac = std::to_wstring(a % 100);
    // Pads the grosze to two digits; without it 5 grosze would read as ".5".
    if (frac.size() < 2) frac.insert(0, L"0");
    return (cents < 0 ? L"-" : L"") + std::to_wstring(a / 100) + L"." + frac;
  }
  return v.to_wstring();
}

std::wstring Table(const std::vector<std::pair<std::wstring, std::wstring>>& rows) {
  std::wstring h = L"<table>\n";
  for (const auto& [label, text] : rows)
    h += L"<tr><th>" + host::html_escaped(label) + L"</th><td>" + host::html_escaped(text) + L"</td></tr>\n";
  return h + L"</table>\n";
}

// The contract and its person, as rows of labels and texts.
std::vector<std::pair<std::wstring, std::wstring>> ContractRows(db::Connection& c, const Variant& id) {
  // The left join keeps a contract whose employee row is absent; its name parts are then empty
  // text.
  auto rs = c.Execute(
      L"SELECT u.ucp_Numer, p.pr_Nazwisko, p.pr_Imie, u.ucp_Opis, u.ucp_Kwota, u.ucp_Rodzaj, u.ucp_DataOd, "
      L"u.ucp_DataDo, u.ucp_Rozwiazana, u.ucp_DataRozwiazania, u.ucp_PowodRozwiazania, u.ucp_TytulUbezp "
      L"FROM pl_UmowaCP u LEFT JOIN pr_Pracownik p ON p.pr_Id = u.ucp_IdPracownika WHERE u.ucp_Id = ?",
      {id});
  // An empty result means no such contract. The contract section turns it into a message, the bill
  // section leaves the contract part out.
  if (!rs || rs->EndOfFile()) return {};
  auto f = rs->Fields();
  auto v = [&](const wchar_t* column) { return Text(f->Item(column)->Value()); };
  return {{L"Numer umowy", v(L"ucp_Numer")},
          {L"Zleceniobiorca", v(L"pr_Nazwisko") + L" " + v(L"pr_Imie")},
          {L"Opis", v(L"ucp_Opis")},
          {L"Kwota", v(L"ucp_Kwota")},
          {L"Rodzaj umowy", v(L"ucp_Rodzaj")},
          {L"Data początku", v(L"ucp_DataOd")},
          {L"Data końca", v(L"ucp_DataDo")},
          {L"Rozwiązana", v(L"ucp_Rozwiazana")},
          {L"Data rozwiązania", v(L"ucp_DataRozwiazania")},
          {L"Powód rozwiązania", v(L"ucp_PowodRozwiazania")},
          {L"Tytuł ubezpieczenia", v(L"ucp_TytulUbezp")}};
}

}  // namespace
}  // namespace basic_sections

namespace bs = basic_sections;

// The civil-law contract of parameter "IdUmowy".
std::wstring CHostPrintStandIn::CivilContractSection() const {
  auto id = std::find_if(params_.begin(), params_.end(), [](const auto& p) { return p.first == L"IdUmowy"; });
  // Without a contract id or a host the section is empty text, while an id that finds no row gives
  // a visible message.
  if (id == params_.end() || id->second.is_empty_or_null() || !host_) return {};
  auto c = pavento::FactoryConnection(host_.get());
  if (!c) return {};
  const auto rows = bs::ContractRows(*c, id->second);
  if (rows.empty()) return L"<p>Brak umowy " + host::html_escaped(bs::Text(id->second)) + L".</p>\n";
  return L"<h2>Umowa cywilnoprawna</h2>\n" + bs::Table(rows);
}

// The printed bill's row: its contract, then every column with its value.
std::wstring CHostPrintStandIn::CivilBillSection() const {
  // A null item and an item that does not offer IPtxData both end in the same "Brak rachunku"
  // text; a failing GetRecordset throws instead.
  ComPtr<IPtxData> data = item_ ? ComPtr<IUnknown>(item_).query<IPtxData>() : ComPtr<IPtxData>();
  if (!data) return L"<p>Brak rachunku.</p>\n";
  ComPtr<IUnknown> unknown;
  com::throw_if_failed(data->GetRecordset(0, unknown.put()));
  ComPtr<db::Recordset> rs = unknown ? unknown.query<db::Recordset>() : nullptr;
  if (!rs || rs->EndOfFile()) return L"<p>Brak rachunku.</p>\n";
  auto f = rs->Fields();
  std::wstring h;
  // The contract part is optional: with no host, no connection or no contract row the bill's own
  // table is still written.
  if (auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr) {
    const auto rows = bs::ContractRows(*c, f->Item(L"ru_IdUmowy")->Value());
    if (!rows.empty()) h += L"<h2>Umowa</h2>\n" + bs::Table(rows);
  }
  std::vector<std::pair<std::wstring, std::wstring>> rows;
  for (LONG i = 0; i < f->Count(); ++i) rows.emplace_back(f->Item(i)->Name(), bs::Text(f->Item(i)->Value()));
  return h + L"<h2>Rachunek</h2>\n" + bs::Table(rows);
}

}  // namespace payroll::print
