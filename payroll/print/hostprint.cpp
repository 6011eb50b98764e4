#include "payroll/print/hostprint.h"

#include <algorithm>

#include "base/object/connection.h"
#include "host/htmlfile.h"
#include "host/texts/itf.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/settings/settings.h"
#include "platform/ui/controls.h"

namespace payroll::print {

namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;

namespace {

std::wstring Escaped(std::wstring_view text) { return host::html_escaped(text); }

std::wstring DayText(DATE d) {
  const std::wstring iso = com::date_to_iso(d);
  return iso.size() >= 10 ? iso.substr(0, 10) : iso;
}

std::wstring ValueText(const Variant& v) {
  if (v.is_empty_or_null()) return L"";
  if (v.vt == VT_DATE) return DayText(v.date);
  if (v.vt == VT_BOOL) return v.boolVal ? L"tak" : L"nie";
  return v.to_wstring();
}

std::wstring KindTitle(LONG kind) {
  switch (kind) {
    case 513: return L"Lista płac";
    case 514: return L"Kasowa lista płac";
    case 516: return L"Odcinki wypłat";
    case 519: return L"Zestawienie za okres";
    case 301: return L"Umowa o pracę";
    case 302: return L"Umowa cywilnoprawna";
    case 306: return L"Rachunek do umowy cywilnoprawnej";
    case 530: return L"Rachunek do umowy cywilnoprawnej";
    default: return L"Wydruk " + std::to_wstring(kind);
  }
}

}  // namespace

HRESULT CHostPrintStandIn::SelectDefinition(LONG kind) {
  kind_ = kind;
  return S_OK;
}

HRESULT CHostPrintStandIn::SelectDefinitionForKind(LONG kind, LONG definition) {
  kind_ = kind;
  definition_ = definition;
  return S_OK;
}

HRESULT CHostPrintStandIn::ChooseDefinition(LONG definition) {
  definition_ = definition;
  return S_OK;
}

HRESULT CHostPrintStandIn::AddDataSource(IUnknown*, BSTR name, BSTR subReport) {
  sources_.push_back(com::Bstr(name).str() + (subReport && *subReport ? L" / " + com::Bstr(subReport).str() : L""));
  return S_OK;
}

HRESULT CHostPrintStandIn::SetTextParameter(BSTR name, VARIANT value) {
  params_.emplace_back(com::Bstr(name).str(), Variant(value));
  return S_OK;
}

HRESULT CHostPrintStandIn::SetParameter(BSTR name, VARIANT value) { return SetTextParameter(name, value); }

HRESULT CHostPrintStandIn::SetDateParameter(BSTR name, DATE value) {
  params_.emplace_back(com::Bstr(name).str(), Variant::from_date(value));
  return S_OK;
}

HRESULT CHostPrintStandIn::SetDataFactory(IUnknown* dataFactory) {
  host_ = dataFactory;
  return S_OK;
}

HRESULT CHostPrintStandIn::SetObjectId(LONG id) {
  objectId_ = id;
  hasObject_ = true;
  return S_OK;
}

HRESULT CHostPrintStandIn::SetPrintDate(DATE date) {
  printDate_ = date;
  return S_OK;
}

HRESULT CHostPrintStandIn::IsPayComponentUsed(LONG componentId, VARIANT_BOOL* used) {
  if (!used) return E_POINTER;
  HR_TRY
    auto c = pavento::RequireFactoryConnection(host_.get());
    auto rs = c->Execute(L"SELECT COUNT(*) FROM plb_WyplataSkladnik WHERE wyps_IdSkladnika = ?",
                         {Variant(int32_t{componentId})});
    *used = rs->Fields()->Item(LONG{0})->Value().to_long() > 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  HR_CATCH
}

HRESULT CHostPrintStandIn::SetPrintOption(LONG option) {
  params_.emplace_back(L"Opcja wydruku", Variant(int32_t{option}));
  return S_OK;
}
HRESULT CHostPrintStandIn::SetTextDictionary(LONG dictionary) {
  params_.emplace_back(L"Słownik treści", Variant(int32_t{dictionary}));
  return S_OK;
}
// The printed object's id names the document.
HRESULT CHostPrintStandIn::SetPrintedItem(IUnknown* item) {
  item_ = item;
  if (ComPtr<IPtxData> data = item ? ComPtr<IUnknown>(item).query<IPtxData>() : ComPtr<IPtxData>()) {
    Variant id;
    if (SUCCEEDED(data->GetId(&id)) && id.vt == VT_I4) SetObjectId(id.lVal);
  }
  return S_OK;
}
HRESULT CHostPrintStandIn::SetTextComponent(IUnknown* texts) {
  texts_ = texts;
  return S_OK;
}
HRESULT CHostPrintStandIn::SetEmployeeId(LONG employee) {
  employee_ = employee;
  params_.emplace_back(L"Pracownik", Variant(int32_t{employee}));
  return S_OK;
}

std::wstring CHostPrintStandIn::Document() const {
  const std::wstring title = KindTitle(kind_);
  std::wstring h = L"<!DOCTYPE html>\n<html lang=\"pl\">\n<head><meta charset=\"utf-8\"><title>" + Escaped(title) +
                   L"</title></head>\n<body>\n<h1>" + Escaped(title) + L"</h1>\n<table>\n";
  auto row = [&](const std::wstring& k, const std::wstring& v) {
    h += L"<tr><th>" + Escaped(k) + L"</th><td>" + Escaped(v) + L"</td></tr>\n";
  };
  row(L"Rodzaj wydruku", std::to_wstring(kind_));
  if (definition_) row(L"Definicja wydruku", std::to_wstring(definition_));
  if (printDate_) row(L"Data wydruku", DayText(printDate_));
  if (hasObject_) row(L"Identyfikator", std::to_wstring(objectId_));
  for (const auto& [name, value] : params_) row(name, ValueText(value));
  for (const auto& s : sources_) row(L"Źródło danych", s);
  h += L"</table>\n";
  if (kind_ == 301) h += ContractSection();
  if (kind_ == 302) h += CivilContractSection();
  if (kind_ == 306) h += CivilBillSection();
  // The text a text component filled for the printed object.
  if (texts_) {
    com::Bstr text;
    auto filler = ComPtr<IUnknown>(texts_).query<IHostTextComponent>();
    if (!filler) com::throw_error(E_NOINTERFACE, L"Komponent treści nie podaje treści.");
    com::throw_if_failed(filler->GetFilledText(text.put()));
    h += L"<h2>Treść</h2>\n<p>" + Escaped(text.str()) + L"</p>\n";
  }
  // The payouts of a printed payroll list.
  if (hasObject_ && kind_ != 519 && kind_ != 530 && kind_ != 306 && host_) {
    if (auto c = pavento::FactoryConnection(host_.get())) {
      auto rs = c->Execute(
          L"SELECT w.wyp_Id, u.up_Numer, w.wyp_Status, w.wyp_Netto FROM plb_Wyplata w "
          L"LEFT JOIN plb_Umowa u ON u.up_Id = w.wyp_IdUmowy WHERE w.wyp_IdListyPlac = ? ORDER BY w.wyp_Id",
          {Variant(int32_t{objectId_})});
      h += L"<h2>Wypłaty</h2>\n<table>\n<tr><th>Wypłata</th><th>Umowa</th><th>Status</th><th>Netto</th></tr>\n";
      for (; !rs->EndOfFile(); rs->MoveNext()) {
        auto f = rs->Fields();
        h += L"<tr>";
        for (LONG i = 0; i < 4; ++i) h += L"<td>" + Escaped(ValueText(f->Item(i)->Value())) + L"</td>";
        h += L"</tr>\n";
      }
      h += L"</table>\n";
    }
  }
  h += L"</body>\n</html>\n";
  return h;
}

// The contract of parameter "IdUmowy" with its components and its text.
std::wstring CHostPrintStandIn::ContractSection() const {
  auto id = std::find_if(params_.begin(), params_.end(), [](const auto& p) { return p.first == L"IdUmowy"; });
  if (id == params_.end() || id->second.is_empty_or_null() || !host_) return {};
  auto c = pavento::FactoryConnection(host_.get());
  if (!c) return {};
  const Variant contractId = id->second;
  auto rs = c->Execute(
      L"SELECT u.up_Numer, p.pr_Nazwisko, p.pr_Imie, u.up_Rodzaj, u.up_DataOd, u.up_DataDo, u.up_EtatLicznik, "
      L"u.up_EtatMianownik, u.up_Rozwiazana, u.up_DataRozwiazania, u.up_PowodRozwiazania, u.up_TytulUbezp, u.up_Tresc "
      L"FROM pl_UmowaOPrace u LEFT JOIN pr_Pracownik p ON p.pr_Id = u.up_IdPracownika WHERE u.up_Id = ?",
      {contractId});
  if (!rs || rs->EndOfFile()) return L"<p>Brak umowy " + Escaped(ValueText(contractId)) + L".</p>\n";
  auto f = rs->Fields();
  auto value = [&](const wchar_t* column) { return ValueText(f->Item(column)->Value()); };
  const std::pair<const wchar_t*, std::wstring> rows[] = {
      {L"Numer umowy", value(L"up_Numer")},
      {L"Pracownik", value(L"pr_Nazwisko") + L" " + value(L"pr_Imie")},
      {L"Rodzaj umowy", value(L"up_Rodzaj")},
      {L"Data początku", value(L"up_DataOd")},
      {L"Data końca", value(L"up_DataDo")},
      {L"Wymiar etatu", value(L"up_EtatLicznik") + L"/" + value(L"up_EtatMianownik")},
      {L"Rozwiązana", value(L"up_Rozwiazana")},
      {L"Data rozwiązania", value(L"up_DataRozwiazania")},
      {L"Powód rozwiązania", value(L"up_PowodRozwiazania")},
      {L"Tytuł ubezpieczenia", value(L"up_TytulUbezp")}};
  std::wstring h = L"<h2>Umowa</h2>\n<table>\n";
  for (const auto& [label, text] : rows)
    h += L"<tr><th>" + Escaped(label) + L"</th><td>" + Escaped(text) + L"</td></tr>\n";
  h += L"</table>\n";
  const Variant text = f->Item(L"up_Tresc")->Value();
  auto parts = c->Execute(L"SELECT ups_NazwaSkladnika, ups_Wartosc, ups_Parametr, ups_DataOd, ups_DataDo "
                          L"FROM pl_UmowaOPraceSkladnik WHERE ups_IdUmowy = ? ORDER BY ups_DataOd, ups_Id",
                          {contractId});
  h += L"<h2>Składniki płacowe</h2>\n<table>\n<tr><th>Składnik</th><th>Wartość</th><th>Parametr</th><th>Od</th>"
       L"<th>Do</th></tr>\n";
  for (; !parts->EndOfFile(); parts->MoveNext()) {
    auto pf = parts->Fields();
    h += L"<tr>";
    for (LONG i = 0; i < 5; ++i) h += L"<td>" + Escaped(ValueText(pf->Item(i)->Value())) + L"</td>";
    h += L"</tr>\n";
  }
  h += L"</table>\n";
  if (!text.is_empty_or_null())
    h += L"<h2>Treść umowy</h2>\n<pre>" + Escaped(ui::CRichEditCtrl::PlainText(text.to_wstring())) + L"</pre>\n";
  return h;
}

void CHostPrintStandIn::Write(const fs::path& file) {
  host::write_html_file(file, Document(), L"wydruku");
  written_ = file;
  host::convert_to_pdf(file);
}

HRESULT CHostPrintStandIn::PrintToFile(BSTR file) {
  HR_TRY
    if (!file || !*file) com::throw_error(E_INVALIDARG, L"Nie podano pliku wydruku.");
    Write(fs::path(com::to_utf8(com::Bstr(file).str())));
    return S_OK;
  HR_CATCH
}

HRESULT CHostPrintStandIn::Run() {
  HR_TRY
    if (!output_.empty()) {
      Write(output_);
      return S_OK;
    }
    const fs::path folder = settings::default_folder() / "wydruki";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) com::throw_error(E_FAIL, L"Nie można utworzyć folderu wydruków " + folder.wstring() + L".");
    const std::string base = "wydruk-" + std::to_string(kind_) + (hasObject_ ? "-" + std::to_string(objectId_) : "");
    fs::path file = folder / (base + ".html");
    for (int n = 2; fs::exists(file); ++n) file = folder / (base + "-" + std::to_string(n) + ".html");
    Write(file);
    return S_OK;
  HR_CATCH
}

DWORD InstallHostPrint() {
  return com::register_class(components::CLSID_HostPrint, L"Host.Print.1", L"Host.Print", [](REFIID r, void** p) {
    return com::create_instance<CHostPrintStandIn>(nullptr, r, p);
  });
}

DWORD InstallHostPrintTo(fs::path file, ComPtr<CHostPrintStandIn>* made) {
  return com::register_class(components::CLSID_HostPrint, L"Host.Print.1", L"Host.Print",
                             [file = std::move(file), made](REFIID r, void** p) {
                               ComPtr<CHostPrintStandIn> o(new CHostPrintStandIn);
                               o->SetOutput(file);
                               if (made) *made = o;
                               return o->QueryInterface(r, p);
                             });
}

}  // namespace payroll::print
