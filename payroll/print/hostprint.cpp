#include "payroll/print/hostprint.h"

#include <algorithm>

#include "base/object/connection.h"
#include "host/cashdoc.h"
#include "host/htmlfile.h"
#include "host/mail.h"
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
  if (v.vt == VT_CY) return ui::CCurrencyEdit::Format(v.cyVal, 2);
  if (v.vt == VT_DATE) return DayText(v.date);
  if (v.vt == VT_BOOL) return v.boolVal ? L"tak" : L"nie";
  return v.to_wstring();
}

std::wstring KindTitle(LONG kind) {
  switch (kind) {
    case 513: return L"Lista płac";
    case 514: return L"Kasowa lista płac";
    case 516: return L"Odcinki wypłat";
    case 515: return L"Odcinek z wypłaty";
    case 519: return L"Zestawienie za okres";
    case 566: return L"Sumaryczne odcinki wypłat";
    case 132: return L"Dokument kasowy";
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
  current_.definition = kind;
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

HRESULT CHostPrintStandIn::AddDataSource(IUnknown* recordset, BSTR name, BSTR subReport) {
  HR_TRY
    PrintedSource source{com::Bstr(name).str(), com::Bstr(subReport).str(), {}, {}};
    // The rows are read from a copy, so that the caller's position stays.
    ComPtr<db::Recordset> rs = recordset ? ComPtr<IUnknown>(recordset).query<db::Recordset>() : nullptr;
    if (rs && rs->State() != 0) {
      auto copy = rs->Clone();
      auto fields = copy->Fields();
      for (LONG i = 0; i < fields->Count(); ++i) source.columns.push_back(fields->Item(i)->Name());
      if (!copy->BOF() || !copy->EndOfFile()) copy->MoveFirst();
      for (; !copy->EndOfFile(); copy->MoveNext()) {
        std::vector<Variant> row;
        for (LONG i = 0; i < fields->Count(); ++i) row.push_back(copy->Fields()->Item(i)->Value());
        source.rows.push_back(std::move(row));
      }
    }
    sources_.push_back(source.name + (source.subReport.empty() ? L"" : L" / " + source.subReport));
    current_.sources.push_back(std::move(source));
    return S_OK;
  HR_CATCH
}

HRESULT CHostPrintStandIn::SetTextParameter(BSTR name, VARIANT value) {
  params_.emplace_back(com::Bstr(name).str(), Variant(value));
  current_.parameters.emplace_back(com::Bstr(name).str(), Variant(value));
  return S_OK;
}

HRESULT CHostPrintStandIn::SetParameter(BSTR name, VARIANT value) { return SetTextParameter(name, value); }

HRESULT CHostPrintStandIn::SetDateParameter(BSTR name, DATE value) {
  params_.emplace_back(com::Bstr(name).str(), Variant::from_date(value));
  current_.parameters.emplace_back(com::Bstr(name).str(), Variant::from_date(value));
  return S_OK;
}

HRESULT CHostPrintStandIn::SetDataFactory(IUnknown* dataFactory) {
  host_ = dataFactory;
  current_.dataFactory = dataFactory != nullptr;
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
  current_.attachedObject = item != nullptr;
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
  current_.person = employee;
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
  if (kind_ == 515) return h + L"</table>\n" + PayslipSection() + L"</body>\n</html>\n";
  row(L"Rodzaj wydruku", std::to_wstring(kind_));
  if (definition_) row(L"Definicja wydruku", std::to_wstring(definition_));
  if (printDate_) row(L"Data wydruku", DayText(printDate_));
  if (hasObject_) row(L"Identyfikator", std::to_wstring(objectId_));
  for (const auto& [name, value] : params_) row(name, ValueText(value));
  for (const auto& s : sources_) row(L"Źródło danych", s);
  h += L"</table>\n";
  if (kind_ == 301) h += ContractSection();
  if (kind_ == 519 || kind_ == 566) h += SummarySection();
  if (kind_ == 132) h += CashSection();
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
  if (hasObject_ && kind_ != 519 && kind_ != 530 && kind_ != 566 && kind_ != 132 && kind_ != 306 && host_) {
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

com::Variant PrintedSource::First(std::wstring_view column) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (!rows.empty() && com::iequals(columns[i], column)) return rows[0][i];
  return Variant();
}

const PrintedSource* PrintedDocument::Source(std::wstring_view name) const {
  for (const PrintedSource& s : sources)
    if (s.name == name) return &s;
  return nullptr;
}

namespace {

// What the payslip calls the columns of its report views.
std::wstring ColumnLabel(const std::wstring& column) {
  static const std::pair<const wchar_t*, const wchar_t*> kLabels[] = {
      {L"BRUTTO", L"Brutto"},
      {L"BRUTTO_MALE", L"Brutto po składkach"},
      {L"PODSTAWA_EMER_RENT", L"Podstawa składek emerytalnej i rentowej"},
      {L"PODSTAWA_CHOR", L"Podstawa składki chorobowej"},
      {L"EMERYTALNE", L"Składka emerytalna"},
      {L"RENTOWE", L"Składka rentowa"},
      {L"CHOROBOWE", L"Składka chorobowa"},
      {L"RAZEM", L"Składki razem"},
      {L"KOSZTY_UZYSKANIA", L"Koszty uzyskania przychodu"},
      {L"PODSTAWA_OPODATKOWANIA", L"Podstawa opodatkowania"},
      {L"ZALICZKA_NA_PODATEK", L"Zaliczka na podatek"},
      {L"PODSTAWA_ZDROWOTNEGO", L"Podstawa składki zdrowotnej"},
      {L"ZDROWOTNE", L"Składka zdrowotna"},
      {L"NETTO", L"Netto"},
      {L"PO_OPODATKOWANIU", L"Dodatki i potrącenia po opodatkowaniu"},
      {L"DO_WYPLATY", L"Do wypłaty"},
      {L"PRZELEWEM", L"Przelewem"},
      {L"GOTOWKA", L"Gotówką"},
  };
  for (const auto& [name, label] : kLabels)
    if (column == name) return label;
  return column;
}

// The source's columns other than the ids, one line each, from its first row.
std::wstring ColumnsTable(const PrintedSource* s) {
  if (!s || s->rows.empty()) return L"<p>Brak danych.</p>\n";
  std::wstring h = L"<table>\n";
  for (size_t i = 0; i < s->columns.size(); ++i) {
    if (s->columns[i].starts_with(L"ID_")) continue;
    h += L"<tr><th>" + Escaped(ColumnLabel(s->columns[i])) + L"</th><td>" + Escaped(ValueText(s->rows[0][i])) +
         L"</td></tr>\n";
  }
  return h + L"</table>\n";
}

// A component source: NAZWA and WARTOSC of each row.
std::wstring ComponentsTable(const PrintedSource* s) {
  if (!s || s->rows.empty()) return {};
  size_t name = s->columns.size(), value = s->columns.size();
  for (size_t i = 0; i < s->columns.size(); ++i) {
    if (com::iequals(s->columns[i], L"NAZWA")) name = i;
    if (com::iequals(s->columns[i], L"WARTOSC")) value = i;
  }
  if (name == s->columns.size() || value == s->columns.size()) return {};
  std::wstring h = L"<table class=\"skladniki\">\n";
  for (const auto& r : s->rows)
    h += L"<tr><td>" + Escaped(ValueText(r[name])) + L"</td><td>" + Escaped(ValueText(r[value])) + L"</td></tr>\n";
  return h + L"</table>\n";
}

}  // namespace

// The payslip from its sources: the header, the gross part with the taxed
// components, contributions, net, and what is paid with the untaxed ones.
std::wstring CHostPrintStandIn::PayslipSection() const {
  const PrintedDocument& d = current_;
  const PrintedSource* main = d.Source(L"Wyplata");
  std::wstring h = L"<table>\n";
  auto row = [&](const wchar_t* k, const Variant& v) {
    h += L"<tr><th>" + Escaped(k) + L"</th><td>" + Escaped(ValueText(v)) + L"</td></tr>\n";
  };
  if (main) {
    row(L"Pracownik", main->First(L"PRACOWNIK"));
    row(L"Lista płac", main->First(L"lp_Numer"));
    row(L"Miesiąc", main->First(L"MIESIAC"));
    row(L"Data wypłaty", main->First(L"DATA_WYPLATY"));
  }
  if (d.document) row(L"Wypłata", Variant(int32_t{*d.document}));
  h += L"</table>\n<h2>Wynagrodzenie brutto</h2>\n" + ComponentsTable(d.Source(L"SkladnikiPlacoweOpodatkowane")) +
       ColumnsTable(d.Source(L"Brutto"));
  h += L"<h2>Składki ZUS pracownika</h2>\n" + ColumnsTable(d.Source(L"ZUS"));
  h += L"<h2>Od brutto do netto</h2>\n" + ColumnsTable(d.Source(L"Netto"));
  h += L"<h2>Do wypłaty</h2>\n" + ComponentsTable(d.Source(L"SkladnikiPlacoweNieopodatkowane")) +
       ColumnsTable(d.Source(L"DoWyplaty"));
  return h;
}

// 519: the payouts of the lists paid in the pay-date range; 566: each
// employee's payouts of the month "pMiesiac" (by list month with
// "pZaMiesiac", else by pay date; only main payouts with "pTylkoGlowne").
std::wstring CHostPrintStandIn::SummarySection() const {
  auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
  if (!c) return {};
  auto param = [&](const wchar_t* name) {
    Variant v;
    for (const auto& [n, value] : current_.parameters)
      if (n == name) v = value;
    return v;
  };
  com::ComPtr<db::Recordset> rs;
  if (kind_ == 519) {
    std::wstring where = L"1=1";
    std::vector<Variant> args;
    if (current_.firstPayDate) where += L" AND lp.lp_DataWyplaty >= ?", args.push_back(Variant::from_date(*current_.firstPayDate));
    if (current_.lastPayDate) where += L" AND lp.lp_DataWyplaty <= ?", args.push_back(Variant::from_date(*current_.lastPayDate + 0.99999));
    rs = c->Execute(L"SELECT o.lp_Numer, o.PRACOWNIK, o.BRUTTO, o.NETTO, o.DO_WYPLATY FROM "
                    L"vwPavCRListaPlacSzczegolowyOdcinek o INNER JOIN plb_ListaPlac lp ON lp.lp_Id = o.ID_LP WHERE " +
                        where + L" ORDER BY o.lp_Numer, o.ID_WYPLATY",
                    args);
  } else {
    const Variant month = param(L"pMiesiac");
    if (month.vt != VT_DATE) return L"<p>Nie podano miesiąca.</p>\n";
    const bool byListMonth = param(L"pZaMiesiac").vt == VT_BOOL && param(L"pZaMiesiac").boolVal;
    const bool mainOnly = param(L"pTylkoGlowne").vt == VT_BOOL && param(L"pTylkoGlowne").boolVal;
    com::DateParts p;
    com::parts_from_date(month.date, &p);
    const std::wstring column = byListMonth ? L"lp.lp_Miesiac" : L"lp.lp_DataWyplaty";
    rs = c->Execute(L"SELECT o.PRACOWNIK, COUNT(*) AS LICZBA, SUM(o.BRUTTO) AS BRUTTO, SUM(o.NETTO) AS NETTO, "
                    L"SUM(o.DO_WYPLATY) AS DO_WYPLATY FROM vwPavCRListaPlacSzczegolowyOdcinek o "
                    L"INNER JOIN plb_ListaPlac lp ON lp.lp_Id = o.ID_LP INNER JOIN plb_Wyplata w ON w.wyp_Id = o.ID_WYPLATY "
                    L"WHERE YEAR(" + column + L") = ? AND MONTH(" + column + L") = ?" +
                        (mainOnly ? L" AND w.wyp_RozliczaECP = 1" : L"") +
                        L" GROUP BY o.ID_PRACOWNIKA, o.PRACOWNIK ORDER BY o.PRACOWNIK",
                    {Variant(int32_t{p.year}), Variant(int32_t{p.month})});
  }
  std::wstring h = L"<h2>Wypłaty</h2>\n<table>\n<tr>";
  auto f = rs->Fields();
  for (LONG i = 0; i < f->Count(); ++i) h += L"<th>" + Escaped(f->Item(i)->Name()) + L"</th>";
  h += L"</tr>\n";
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    h += L"<tr>";
    for (LONG i = 0; i < f->Count(); ++i) h += L"<td>" + Escaped(ValueText(rs->Fields()->Item(i)->Value())) + L"</td>";
    h += L"</tr>\n";
  }
  return h + L"</table>\n";
}

// The attached cash document's own description.
std::wstring CHostPrintStandIn::CashSection() const {
  ComPtr<IHostCashDocument> described = item_ ? ComPtr<IUnknown>(item_).query<IHostCashDocument>() : nullptr;
  com::Bstr text;
  if (described) described->Describe(text.put());
  return L"<h2>Dokument kasowy</h2>\n<pre>" + Escaped(text.str()) + L"</pre>\n";
}

fs::path CHostPrintStandIn::Folder() const {
  if (!options_.folder.empty()) return options_.folder;
  // The installation's print folder (pavento settings set print.folder).
  try {
    if (auto f = settings::store().get_string(settings::Root::LocalMachine, L"SOFTWARE\\Pavento\\Print", L"Folder");
        f && !f->empty())
      return fs::path(*f);
  } catch (const settings::error&) {
  }
  return settings::default_folder() / "wydruki";
}

PrintedDocument& CHostPrintStandIn::Record(bool series) {
  PrintedDocument d = current_;
  d.inSeries = series;
  journal_.push_back(std::move(d));
  current_.sources.clear();
  sources_.clear();
  return journal_.back();
}

HRESULT CHostPrintStandIn::StartSeries() {
  if (options_.refuseSeries) return S_FALSE;
  series_ = true;
  return S_OK;
}

HRESULT CHostPrintStandIn::PrintInSeries() {
  HR_TRY
    if (!series_) com::throw_error(E_UNEXPECTED, L"Seria wydruków nie została rozpoczęta.");
    return Run();
  HR_CATCH
}

HRESULT CHostPrintStandIn::SendByEmail(VARIANT_BOOL automatically, VARIANT, VARIANT subject, VARIANT message) {
  HR_TRY
    ++sends_;
    if (options_.failSend && sends_ == options_.failSend)
      com::throw_error(E_FAIL, L"Serwer poczty odrzucił wiadomość.");
    auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
    if (!c) com::throw_error(E_UNEXPECTED, L"Nie dołączono źródła danych.");
    com::ComPtr<db::Recordset> rs;
    if (current_.document)
      rs = c->Execute(L"SELECT pr_EMail FROM vwPavCRListaPlacSzczegolowyOdcinek WHERE ID_WYPLATY = ?",
                      {Variant(int32_t{*current_.document})});
    else if (current_.person)
      rs = c->Execute(L"SELECT pr_EMail FROM pr_Pracownik WHERE pr_Id = ?", {Variant(int32_t{*current_.person})});
    else
      com::throw_error(E_INVALIDARG, L"Dokument nie wskazuje odbiorcy.");
    const Variant address = rs->EndOfFile() ? Variant() : rs->Fields()->Item(LONG{0})->Value();
    host::MailMessage m;
    m.to = address.is_empty_or_null() ? L"" : address.to_wstring();
    if (m.to.empty()) com::throw_error(E_INVALIDARG, L"Pracownik nie ma adresu e-mail.");
    m.subject = Variant(subject).is_empty_or_null() ? L"" : Variant(subject).to_wstring();
    m.body = Variant(message).is_empty_or_null() ? L"" : Variant(message).to_wstring();
    const std::string base = "wydruk-" + std::to_string(kind_) +
                             (current_.document ? "-" + std::to_string(*current_.document) : std::string());
    m.attachments.push_back({base + ".html", "text/html; charset=utf-8", com::to_utf8(Document())});
    const bool sent = automatically == VARIANT_TRUE;
    const fs::path outbox = options_.folder.empty() ? settings::default_folder() / "outbox" : Folder() / "outbox";
    const fs::path file = host::write_mail(sent ? outbox : outbox / "drafts", base, m);
    PrintedDocument& d = Record(false);
    d.mailed = true;
    d.sentAutomatically = sent;
    d.to = m.to;
    d.subject = m.subject;
    d.body = m.body;
    d.mail = file;
    return S_OK;
  HR_CATCH
}

namespace {
template <class T, class V>
HRESULT Keep(std::optional<T>& slot, V value) {
  slot = value;
  return S_OK;
}
}  // namespace

HRESULT CHostPrintStandIn::SetFirstMonth(LONG month) { return Keep(current_.firstMonth, month); }
HRESULT CHostPrintStandIn::SetLastMonth(LONG month) { return Keep(current_.lastMonth, month); }
HRESULT CHostPrintStandIn::SetFirstYear(LONG year) { return Keep(current_.firstYear, year); }
HRESULT CHostPrintStandIn::SetLastYear(LONG year) { return Keep(current_.lastYear, year); }
HRESULT CHostPrintStandIn::SetDocumentId(LONG id) { return Keep(current_.document, id); }
HRESULT CHostPrintStandIn::SetFirstPayDate(DATE date) { return Keep(current_.firstPayDate, date); }
HRESULT CHostPrintStandIn::SetLastPayDate(DATE date) { return Keep(current_.lastPayDate, date); }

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
      Record(series_).file = output_;
      return S_OK;
    }
    const fs::path folder = Folder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) com::throw_error(E_FAIL, L"Nie można utworzyć folderu wydruków " + folder.wstring() + L".");
    const std::string base =
        "wydruk-" + std::to_string(kind_) +
        (current_.document ? "-" + std::to_string(*current_.document)
                           : hasObject_ ? "-" + std::to_string(objectId_) : std::string());
    fs::path file = folder / (base + ".html");
    for (int n = 2; fs::exists(file); ++n) file = folder / (base + "-" + std::to_string(n) + ".html");
    Write(file);
    Record(series_).file = file;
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

DWORD InstallHostPrintWith(HostPrintOptions options, std::vector<ComPtr<CHostPrintStandIn>>* made) {
  return com::register_class(components::CLSID_HostPrint, L"Host.Print.1", L"Host.Print",
                             [options = std::move(options), made](REFIID r, void** p) {
                               ComPtr<CHostPrintStandIn> o(new CHostPrintStandIn);
                               o->SetOptions(options);
                               if (made) made->push_back(o);
                               return o->QueryInterface(r, p);
                             });
}

}  // namespace payroll::print
