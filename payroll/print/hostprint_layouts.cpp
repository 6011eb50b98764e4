// The print stand-in's printouts, each laid out for its reader from what it
// was handed: names, periods, amounts, accounts and signatures, never the
// ids, options or dictionary numbers the calls carry.
#include <algorithm>
#include <map>

#include "base/object/connection.h"
#include "base/object/object.h"
#include "host/cashdoc.h"
#include "host/document.h"
#include "host/itf/texts.h"
#include "payroll/print/hostprint.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/db/stamped_cache.h"
#include "platform/ui/controls.h"
#include "varimo/money.h"

namespace payroll::print {

namespace doc = host::doc;
using com::ComPtr;
using com::Variant;
using doc::Kind;

namespace {

// Empty, null and unconvertible values all become zero, so the callers can add the result to a
// total without testing it first. A value that is already VT_CY is returned unchanged, with no
// conversion.
CY ToCy(const Variant& v) {
  CY c{};
  if (v.is_empty_or_null()) return c;
  if (v.vt == VT_CY) return v.cyVal;
  Variant out;
  if (SUCCEEDED(VariantChangeType(&out, &v, 0, VT_CY))) return out.cyVal;
  return c;
}

// An empty value is formatted here as a zero amount, whereas Shown gives empty text for it. Use
// this for cells that must show an amount, and Shown where a blank is meant.
std::wstring Money(const Variant& v) { return doc::money(ToCy(v)); }

// Zero stands for "no date", both for an empty value and for one that cannot be converted. Callers
// test the result for nonzero before they print a period or add a condition to a query.
DATE ToDate(const Variant& v) {
  if (v.is_empty_or_null()) return 0;
  if (v.vt == VT_DATE) return v.date;
  Variant out;
  if (SUCCEEDED(VariantChangeType(&out, &v, 0, VT_DATE))) return out.date;
  return 0;
}

// Empty and null give empty text, and many layouts rely on that: they test the result with empty()
// to decide whether a field is printed at all.
std::wstring Shown(const Variant& v) {
  if (v.is_empty_or_null()) return L"";
  if (v.vt == VT_CY) return doc::money(v.cyVal);
  if (v.vt == VT_DATE) return doc::day(v.date);
  if (v.vt == VT_BOOL) return v.boolVal ? L"tak" : L"nie";
  return v.to_wstring();
}

CY Plus(CY a, CY b) {
  a.int64 += b.int64;
  return a;
}

// A column that names an id or a key: not for the reader.
bool IsInternal(const std::wstring& column) {
  std::wstring upper;
  for (wchar_t ch : column) upper += static_cast<wchar_t>(std::towupper(ch));
  // The name is compared in upper case, so "id_umowy" is hidden like "ID_UMOWY". "_ID" counts
  // anywhere in the name, so "LISTA_IDENT" is hidden too, while "IDENT" without an underscore
  // stays visible.
  return upper.starts_with(L"ID_") || upper.ends_with(L"_ID") || upper == L"ID" || upper.find(L"_ID") != std::wstring::npos;
}

// The rows of a source by column name.
struct Rows {
  // Not owned: the source must outlive this view of it. Null means that the source was not handed
  // in, and then every lookup behaves as on a source without rows or columns.
  const PrintedSource* s = nullptr;
  // Names match without regard to case and the first match wins. npos tells a column that does not
  // exist from one that exists with an empty value, a difference MoneyFields depends on.
  size_t Index(std::wstring_view column) const {
    if (s)
      for (size_t i = 0; i < s->columns.size(); ++i)
        if (com::iequals(s->columns[i], column)) return i;
    return std::wstring::npos;
  }
  size_t Count() const { return s ? s->rows.size() : 0; }
  // A source, column or row that is not there gives an empty Variant, so layouts can read row 0
  // without checking first. It needs each row to hold as many values as there are columns, since
  // the column's index is used on the row directly.
  Variant Get(size_t row, std::wstring_view column) const {
    const size_t i = Index(column);
    return i == std::wstring::npos || row >= Count() ? Variant() : s->rows[row][i];
  }
};

// Pairs of column and label, as money fields, from the source's first row.
doc::Fields MoneyFields(const std::wstring& caption, const Rows& r,
                        std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> columns) {
  // A label is listed when its column exists in the source, even if the value is null or there is
  // no row; it then shows a zero amount. A column the source does not have is left out, and with
  // no source the caption stands alone.
  doc::Fields f{caption, {}};
  for (const auto& [column, label] : columns)
    if (r.Index(column) != std::wstring::npos) f.fields.push_back({label, Money(r.Get(0, column)), Kind::Money});
  return f;
}

// The components of a source: NAZWA and WARTOSC of each row.
doc::Table ComponentTable(const std::wstring& caption, const Rows& r, const std::wstring& total,
                          const Variant& totalValue) {
  // The total is passed in by the caller and is not the sum of the rows printed here. An empty
  // total label leaves the table without a totals line.
  doc::Table t{caption, {{L"Składnik", Kind::Text}, {L"Kwota", Kind::Money}}, {}, {}};
  for (size_t i = 0; i < r.Count(); ++i) t.rows.push_back({Shown(r.Get(i, L"NAZWA")), Money(r.Get(i, L"WARTOSC"))});
  if (!total.empty()) t.totals = {total, Money(totalValue)};
  return t;
}

ComPtr<db::Recordset> Query(db::Connection& c, const std::wstring& sql, const std::vector<Variant>& args = {}) {
  return c.Execute(sql, args);
}

PrintedSource ReadSource(db::Connection& c, const std::wstring& name, const std::wstring& sql,
                         const std::vector<Variant>& args) {
  // Columns and values are read in the same field order, so rows[r][i] belongs to columns[i], as
  // Rows::Get requires. A query without rows still yields its column names, which lets MoneyFields
  // list them with zero amounts.
  PrintedSource s{name, L"", {}, {}};
  auto rs = Query(c, sql, args);
  auto f = rs->Fields();
  for (LONG i = 0; i < f->Count(); ++i) s.columns.push_back(f->Item(i)->Name());
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    std::vector<Variant> row;
    for (LONG i = 0; i < f->Count(); ++i) row.push_back(rs->Fields()->Item(i)->Value());
    s.rows.push_back(std::move(row));
  }
  return s;
}

// Name and address of an address row: lines of name, street, postal code and city.
std::wstring AddressText(db::Connection& c, const std::wstring& where, const std::vector<Variant>& args) {
  // The condition text is joined into the SQL as it stands, so it should be a fixed text of the
  // code with its values passed as "?" arguments. When several addresses match, the one with the
  // lowest adr_Id is used.
  auto rs = Query(c, L"SELECT adr_NazwaPelna, adr_Nazwa, adr_Adres, adr_Ulica, adr_NrDomu, adr_NrLokalu, adr_Kod, "
                     L"adr_Miejscowosc, adr_NIP FROM adr__Ewid WHERE " + where + L" ORDER BY adr_Id",
                  args);
  if (rs->EndOfFile()) return L"";
  auto f = rs->Fields();
  auto v = [&](const wchar_t* column) { return Shown(f->Item(column)->Value()); };
  std::wstring name = v(L"adr_NazwaPelna");
  if (name.empty()) name = v(L"adr_Nazwa");
  std::wstring street = v(L"adr_Adres");
  // The street is put together from its parts when the ready address line is blank. Street
  // "Długa", house "5" and flat "3" give "Długa 5/3"; without a flat number it is "Długa 5".
  if (street.empty()) {
    street = v(L"adr_Ulica");
    if (!v(L"adr_NrDomu").empty()) street += L" " + v(L"adr_NrDomu");
    if (!v(L"adr_NrLokalu").empty()) street += L"/" + v(L"adr_NrLokalu");
  }
  std::wstring place = v(L"adr_Kod");
  // The blank goes in between only when there is a postal code, so a city alone does not start
  // with a space.
  if (!v(L"adr_Miejscowosc").empty()) place += (place.empty() ? L"" : L" ") + v(L"adr_Miejscowosc");
  // The name takes the first line even when it is empty, while an empty street or place adds no
  // line. FirstLine depends on this: without a name it returns empty text, not the street.
  std::wstring text = name;
  for (const std::wstring& line : {street, place})
    if (!line.empty()) text += L"\n" + line;
  if (!v(L"adr_NIP").empty()) text += L"\nNIP " + v(L"adr_NIP");
  return text;
}

// Text without a line break is returned whole, because find then gives npos and substr takes
// everything.
std::wstring FirstLine(const std::wstring& text) { return text.substr(0, text.find(L'\n')); }

// The employee's primary account in use.
std::wstring EmployeeAccount(db::Connection& c, const Variant& employee) {
  // An employee who is null or has no matching account gives empty text, and the callers then
  // leave the account line out.
  if (employee.is_empty_or_null()) return L"";
  // Accounts with status 'U' are skipped. If more than one primary account remains, the lowest
  // rb_Id wins, so repeated prints pick the same one.
  auto rs = Query(c, L"SELECT rb_Numer FROM rb__RachBankowy WHERE rb_TypObiektu = 1 AND rb_IdObiektu = ? AND "
                     L"rb_Podstawowy = 1 AND rb_Status <> 'U' ORDER BY rb_Id",
                  {employee});
  return rs->EndOfFile() ? L"" : Shown(rs->Fields()->Item(LONG{0})->Value());
}

// Either end may be open: only a start gives "od A", only an end gives "do B", both give "od A do
// B", and neither gives empty text.
std::wstring Period(const Variant& from, const Variant& to) {
  const std::wstring a = Shown(from), b = Shown(to);
  if (b.empty()) return a.empty() ? L"" : L"od " + a;
  return (a.empty() ? L"" : L"od " + a + L" ") + L"do " + b;
}

// Some kinds share a title, such as 303 with 514 and 306 with 530, so the title does not identify
// the kind. An unlisted number gets the plain "Wydruk", matching the generic layout that Model
// uses for it.
std::wstring KindTitle(LONG kind) {
  switch (kind) {
    case 507: return L"Szablon zestawu płacowego";
    case 508: return L"Składnik płacowy";
    case 513: return L"Lista płac";
    case 514: return L"Kasowa lista płac";
    case 515: return L"Odcinek z wypłaty";
    case 516: return L"Odcinki wypłat";
    case 519: return L"Zestawienie list płac";
    case 528: return L"Zestawienie rachunków do umów cywilnoprawnych";
    case 530: return L"Rachunek do umowy cywilnoprawnej";
    case 566: return L"Sumaryczne odcinki wypłat";
    case 132: return L"Dokument kasowy";
    case 301: return L"Umowa o pracę";
    case 302: return L"Umowa cywilnoprawna";
    case 303: return L"Kasowa lista płac";
    case 304: return L"Lista płac";
    case 306: return L"Rachunek do umowy cywilnoprawnej";
    default: return L"Wydruk";
  }
}

}  // namespace

const Variant* CHostPrintStandIn::Param(std::wstring_view name) const {
  // The loop does not stop at a match, so the last value handed in under a name wins. The name
  // must match in case, unlike column names in Rows. The pointer leads into params_ and is valid
  // until that list changes; null means that the parameter was not set.
  const Variant* found = nullptr;
  for (const auto& [n, value] : params_)
    if (n == name) found = &value;
  return found;
}

std::wstring CHostPrintStandIn::Company() const {
  // Without a host or a connection the company is empty text, so a print can still be laid out
  // with a blank employer.
  auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
  if (!c) return L"";
  // The same for every document of a series: read again once an address changes.
  static db::StampedCache<int, std::wstring> company({L"adr__Ewid"}, 16);
  // The cache is used with the single key 0, because the query has no varying argument: it asks
  // for the address of type 8. The query is in the lambda, so it runs when the cache needs the
  // text and not for each document.
  return *company.get(*c, 0, [&] { return AddressText(*c, L"adr_TypAdresu = 8", {}); });
}

std::wstring CHostPrintStandIn::FilledText() const {
  // No text component simply means no text. A component that does not offer the text interface, or
  // that fails to give the text, raises an error, so a print does not silently go out without its
  // content.
  if (!texts_) return L"";
  com::Bstr text;
  auto filler = ComPtr<IUnknown>(texts_).query<IHostTextComponent>();
  if (!filler) com::throw_error(E_NOINTERFACE, L"Komponent treści nie podaje treści.");
  com::throw_if_failed(filler->GetFilledText(text.put()));
  return text.str();
}

// Picks the layout by the selected kind and then adds what is common to them: the filled text, the
// company header and the print-date footer. All kinds give one document except 516, which gives
// one for each payout.
std::vector<doc::Document> CHostPrintStandIn::Model() const {
  std::vector<doc::Document> out;
  switch (kind_) {
    case 515: out.push_back(Payslip(current_)); break;
    case 516: out = ListPayslips(); break;
    case 513:
    case 514: out.push_back(ListModel()); break;
    case 519:
    case 566: out.push_back(SummaryModel()); break;
    case 132: out.push_back(CashModel()); break;
    case 301: out.push_back(ContractModel()); break;
    case 302: out.push_back(CivilContractModel()); break;
    case 303:
    case 304: out.push_back(BasicListModel(kind_ == 303)); break;
    case 306: out.push_back(BasicBillModel()); break;
    case 528: out.push_back(BillsReportModel()); break;
    case 530: out.push_back(BillModel()); break;
    default: out.push_back(GenericModel()); break;
  }
  // Only the list of payslips can come back empty, when there is no connection, no printed object
  // or no payout. The placeholder keeps at least one document in the result, which the out.back()
  // below needs.
  if (out.empty()) {
    doc::Document d;
    d.title = KindTitle(kind_);
    d.Add(doc::Text{L"", L"Brak dokumentów do wydruku."});
    out.push_back(std::move(d));
  }
  // The text a text component filled for the printed object (a bill's own
  // layout takes it in its place).
  if (texts_ && kind_ != 530) out.back().Add(doc::Text{L"Treść", FilledText()});
  // The header takes just the company's name, the first line of its address text. A header or
  // footer that a layout has already set is kept, and a print date of zero leaves the footer out.
  const std::wstring company = FirstLine(Company());
  for (doc::Document& d : out) {
    if (d.header.empty()) d.header = company;
    if (printDate_ && d.footer.empty()) d.footer = L"Data wydruku: " + doc::day(printDate_);
  }
  return out;
}

// ---- payslips ----

doc::Document CHostPrintStandIn::Payslip(const PrintedDocument& d) const {
  // Works for both callers: 515 passes the sources handed in, and ListPayslips passes sources it
  // has read from the views under the same names. A source that is absent does not stop the
  // layout; its fields come out blank or its lines are left out.
  const Rows main{d.Source(L"Wyplata")};
  doc::Document out;
  out.title = L"Odcinek z wypłaty";
  // A month that is absent or unreadable becomes 0, and both the subtitle and the month field are
  // then left out.
  const DATE month = ToDate(main.Get(0, L"MIESIAC"));
  if (month) out.subtitle = L"za " + doc::month_in_words(month);
  out.Add(doc::Parties{{{L"Pracodawca", Company()}, {L"Pracownik", Shown(main.Get(0, L"PRACOWNIK"))}}});
  doc::Fields head{L"", {}};
  // The title follows the number in brackets when there is one: number "12" and title "Premie"
  // give "12 (Premie)".
  std::wstring list = Shown(main.Get(0, L"lp_Numer"));
  if (!Shown(main.Get(0, L"lp_Tytul")).empty()) list += L" (" + Shown(main.Get(0, L"lp_Tytul")) + L")";
  head.fields.push_back({L"Lista płac", list});
  if (month) head.fields.push_back({L"Miesiąc", doc::month_in_words(month)});
  head.fields.push_back({L"Data wypłaty", Shown(main.Get(0, L"DATA_WYPLATY"))});
  if (!Shown(main.Get(0, L"NUMER_UMOWY")).empty()) head.fields.push_back({L"Umowa", Shown(main.Get(0, L"NUMER_UMOWY"))});
  out.Add(std::move(head));

  const Rows gross{d.Source(L"Brutto")};
  // The gross total comes from the "Brutto" source when it has a row, else from the payout's own
  // BRUTTO. It is not added up from the components above it, so the two can be compared on the
  // printout.
  out.Add(ComponentTable(L"Wynagrodzenie brutto", Rows{d.Source(L"SkladnikiPlacoweOpodatkowane")}, L"Razem brutto",
                         gross.Count() ? gross.Get(0, L"BRUTTO") : main.Get(0, L"BRUTTO")));
  out.Add(MoneyFields(L"Składki na ubezpieczenia społeczne pracownika", Rows{d.Source(L"ZUS")},
                      {{L"PODSTAWA_EMER_RENT", L"Podstawa składek emerytalnej i rentowej"},
                       {L"PODSTAWA_CHOR", L"Podstawa składki chorobowej"},
                       {L"EMERYTALNE", L"Składka emerytalna"},
                       {L"RENTOWE", L"Składka rentowa"},
                       {L"CHOROBOWE", L"Składka chorobowa"},
                       {L"RAZEM", L"Składki razem"}}));
  out.Add(MoneyFields(L"Podatek i składka zdrowotna", Rows{d.Source(L"Netto")},
                      {{L"KOSZTY_UZYSKANIA", L"Koszty uzyskania przychodu"},
                       {L"PODSTAWA_OPODATKOWANIA", L"Podstawa opodatkowania"},
                       {L"ZALICZKA_NA_PODATEK", L"Zaliczka na podatek dochodowy"},
                       {L"PODSTAWA_ZDROWOTNEGO", L"Podstawa składki zdrowotnej"},
                       {L"ZDROWOTNE", L"Składka zdrowotna"},
                       {L"NETTO", L"Wynagrodzenie netto"}}));
  // This section appears only when there are such components. It has no totals line, as the empty
  // label tells ComponentTable; their sum is shown as PO_OPODATKOWANIU in the next section.
  const Rows untaxed{d.Source(L"SkladnikiPlacoweNieopodatkowane")};
  if (untaxed.Count()) out.Add(ComponentTable(L"Dodatki i potrącenia po opodatkowaniu", untaxed, L"", Variant()));
  const Rows pay{d.Source(L"DoWyplaty")};
  doc::Fields paid = MoneyFields(L"Do wypłaty", pay,
                                 {{L"PO_OPODATKOWANIU", L"Dodatki i potrącenia po opodatkowaniu"},
                                  {L"DO_WYPLATY", L"Do wypłaty"},
                                  {L"PRZELEWEM", L"Przelewem"},
                                  {L"GOTOWKA", L"Gotówką"}});
  // The account is printed only when something is paid by transfer. The number handed in with the
  // payout comes first; the database is asked for the employee's primary account when that one is
  // blank.
  if (ToCy(pay.Get(0, L"PRZELEWEM")).int64 > 0) {
    std::wstring account = Shown(main.Get(0, L"RACHUNEK"));
    if (account.empty())
      if (auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr)
        account = EmployeeAccount(*c, main.Get(0, L"ID_PRACOWNIKA"));
    if (!account.empty()) paid.fields.push_back({L"Na rachunek", account});
  }
  out.Add(std::move(paid));
  return out;
}

// 516: the payslip of every payout of the printed list, from the report views.
std::vector<doc::Document> CHostPrintStandIn::ListPayslips() const {
  std::vector<doc::Document> out;
  auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
  // An empty result is not an error: Model replaces it with a document saying that there is
  // nothing to print.
  if (!c || !hasObject_) return out;
  // The order set here, by employee and then payout id, is the order of the payslips in the print.
  auto ids = Query(*c, L"SELECT ID_WYPLATY FROM vwPavCRListaPlacSzczegolowyOdcinek WHERE ID_LP = ? ORDER BY PRACOWNIK, ID_WYPLATY",
                   {Variant(int32_t{objectId_})});
  // The ids are all collected first, so the reading of this recordset is finished before the
  // queries for the single payouts run on the same connection.
  std::vector<Variant> payouts;
  for (; !ids->EndOfFile(); ids->MoveNext()) payouts.push_back(ids->Fields()->Item(LONG{0})->Value());
  // The names must stay equal to those Payslip looks up, because a name it cannot find leaves a
  // blank section and raises no error. All seven queries run for each payout, so a list of 100
  // payouts takes 700 of them.
  const std::pair<const wchar_t*, const wchar_t*> views[] = {
      {L"Wyplata", L"SELECT * FROM vwPavCRListaPlacSzczegolowyOdcinek WHERE ID_WYPLATY = ?"},
      {L"ZUS", L"SELECT * FROM vwPavCRListaPlacSzczegolowyOdcinekZUS WHERE ID_WYPLATY = ?"},
      {L"Netto", L"SELECT * FROM vwPavCRListaPlacSzczegolowyOdcinekNetto WHERE ID_WYPLATY = ?"},
      {L"Brutto", L"SELECT * FROM vwPavCRListaPlacSzczegolowyOdcinekBrutto WHERE ID_WYPLATY = ?"},
      {L"SkladnikiPlacoweOpodatkowane",
       L"SELECT NAZWA, WARTOSC FROM vwPavCRListaPlacSzczegolowyOdcinekSkladniki WHERE ID_WYPLATY = ? AND TYP <> 2 AND "
       L"OPODATKOWANY = 1 ORDER BY ID_RECORDU"},
      {L"SkladnikiPlacoweNieopodatkowane",
       L"SELECT NAZWA, WARTOSC FROM vwPavCRListaPlacSzczegolowyOdcinekSkladniki WHERE ID_WYPLATY = ? AND TYP <> 2 AND "
       L"OPODATKOWANY = 0 ORDER BY ID_RECORDU"},
      {L"DoWyplaty", L"SELECT * FROM vwPavCRListaPlacSzczegolowyOdcinekDoWyplaty WHERE ID_WYPLATY = ?"}};
  for (const Variant& id : payouts) {
    // A fresh document for each payout keeps one employee's sources from reaching the next
    // payslip, since a lookup by name would otherwise meet several of the same name.
    PrintedDocument d;
    for (const auto& [name, sql] : views) d.sources.push_back(ReadSource(*c, name, sql, {id}));
    out.push_back(Payslip(d));
  }
  return out;
}

// ---- the extended payroll's lists and summaries (the report views) ----

doc::Document CHostPrintStandIn::ListModel() const {
  // 514 is the cash list and 513 the full one; both read the same query and differ in columns, in
  // the rows they skip and in signatures.
  const bool cash = kind_ == 514;
  doc::Document out;
  const Variant* number = Param(L"pNumerLP");
  out.title = KindTitle(kind_) + (number ? L" " + Shown(*number) : L"");
  // The subtitle is joined from up to three optional parts, and each one adds its comma only when
  // something stands before it. A name "Premie" with a month gives "Premie, za ...", a month alone
  // gives "za ...".
  std::wstring sub;
  if (const Variant* name = Param(L"pNazwaLP"); name && !Shown(*name).empty()) sub = Shown(*name);
  if (const Variant* month = Param(L"pMiesiac"); month && ToDate(*month))
    sub += (sub.empty() ? L"za " : L", za ") + doc::month_in_words(ToDate(*month));
  if (const Variant* paid = Param(L"pDataWyplaty"); paid && ToDate(*paid))
    sub += (sub.empty() ? L"" : L", ") + std::wstring(L"data wypłaty ") + doc::day(ToDate(*paid));
  out.subtitle = sub;
  auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
  // Without a connection or a printed list the document still has its title and subtitle, which
  // come from the parameters, but no table.
  if (!c || !hasObject_) return out;
  // The inner joins mean that a payout is listed only if each of the joined views has a row for
  // it. The joins also rely on one row per payout in those views, as a second one would repeat the
  // payout and count it twice in the totals.
  auto rs = Query(*c,
                  L"SELECT o.PRACOWNIK, o.BRUTTO, z.RAZEM AS ZUS, n.ZDROWOTNE, n.ZALICZKA_NA_PODATEK, o.NETTO, "
                  L"o.DO_WYPLATY, d.PRZELEWEM, d.GOTOWKA FROM vwPavCRListaPlacSzczegolowyOdcinek o "
                  L"INNER JOIN vwPavCRListaPlacSzczegolowyOdcinekZUS z ON z.ID_WYPLATY = o.ID_WYPLATY "
                  L"INNER JOIN vwPavCRListaPlacSzczegolowyOdcinekNetto n ON n.ID_WYPLATY = o.ID_WYPLATY "
                  L"INNER JOIN vwPavCRListaPlacSzczegolowyOdcinekDoWyplaty d ON d.ID_WYPLATY = o.ID_WYPLATY "
                  L"WHERE o.ID_LP = ? ORDER BY o.PRACOWNIK, o.ID_WYPLATY",
                  {Variant(int32_t{objectId_})});
  // Controls whether the cash list shows payouts without cash. The parameter must be a true
  // VT_BOOL; any other type counts as not set. The full list does not look at it.
  const Variant* zeros = Param(L"pBool");
  const bool withZero = zeros && zeros->vt == VT_BOOL && zeros->boolVal;
  doc::Table t;
  if (cash)
    t.columns = {{L"Lp.", Kind::Number}, {L"Pracownik", Kind::Text}, {L"Do wypłaty gotówką", Kind::Money},
                 {L"Podpis pracownika", Kind::Text}};
  else
    t.columns = {{L"Lp.", Kind::Number},      {L"Pracownik", Kind::Text},   {L"Brutto", Kind::Money},
                 {L"Składki ZUS", Kind::Money}, {L"Zdrowotna", Kind::Money},  {L"Zaliczka PIT", Kind::Money},
                 {L"Netto", Kind::Money},       {L"Do wypłaty", Kind::Money}, {L"Przelewem", Kind::Money},
                 {L"Gotówką", Kind::Money}};
  // The order must follow the money columns of the full table, starting with "Brutto", since cells
  // and totals are filled by this index. GOTOWKA is last, at index 7, where the cash list keeps
  // its total too.
  const wchar_t* sums[] = {L"BRUTTO", L"ZUS", L"ZDROWOTNE", L"ZALICZKA_NA_PODATEK", L"NETTO", L"DO_WYPLATY", L"PRZELEWEM", L"GOTOWKA"};
  CY total[8] = {};
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    auto f = rs->Fields();
    if (cash) {
      const CY amount = ToCy(f->Item(L"GOTOWKA")->Value());
      // Skipped before the row is added, so the running number, which is the count of rows plus
      // one, has no gaps.
      if (amount.int64 == 0 && !withZero) continue;
      total[7] = Plus(total[7], amount);
      t.rows.push_back({std::to_wstring(t.rows.size() + 1), Shown(f->Item(L"PRACOWNIK")->Value()), doc::money(amount), L""});
      continue;
    }
    std::vector<std::wstring> row{std::to_wstring(t.rows.size() + 1), Shown(f->Item(L"PRACOWNIK")->Value())};
    for (size_t i = 0; i < 8; ++i) {
      const CY v = ToCy(f->Item(sums[i])->Value());
      total[i] = Plus(total[i], v);
      row.push_back(doc::money(v));
    }
    t.rows.push_back(std::move(row));
  }
  // An empty list gets a sentence in place of the table, and the early return leaves out the
  // signature lines as well.
  if (t.rows.empty()) {
    out.Add(doc::Text{L"", cash ? L"Lista nie ma wypłat gotówką." : L"Lista nie ma wypłat."});
    return out;
  }
  if (cash) {
    t.totals = {L"", L"Razem", doc::money(total[7]), L""};
  } else {
    // The two leading cells stand under "Lp." and "Pracownik", so that each of the eight sums
    // falls under its own money column.
    t.totals = {L"", L"Razem"};
    for (const CY& v : total) t.totals.push_back(doc::money(v));
  }
  out.Add(std::move(t));
  out.Add(doc::Signatures{cash ? std::vector<std::wstring>{L"Sporządził", L"Zatwierdził", L"Wypłacił (kasjer)"}
                               : std::vector<std::wstring>{L"Sporządził", L"Sprawdził", L"Zatwierdził"}});
  return out;
}

// 519: the payouts of the lists paid in the pay-date range (or of the list
// months in "pDataOd" to "pDataDo"); 566: each employee's payouts of the
// month "pMiesiac" (by list month with "pZaMiesiac", else by pay date; only
// main payouts with "pTylkoGlowne").
doc::Document CHostPrintStandIn::SummaryModel() const {
  doc::Document out;
  out.title = KindTitle(kind_);
  auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
  if (!c) return out;
  // A flag counts as set only if the parameter is present, is of type VT_BOOL and is true. A
  // number such as 1 is not taken as true.
  auto flag = [&](const wchar_t* name) {
    const Variant* v = Param(name);
    return v && v->vt == VT_BOOL && v->boolVal;
  };
  com::ComPtr<db::Recordset> rs;
  doc::Table t;
  if (kind_ == 519) {
    // The always-true start lets each later condition be added with " AND " whether or not another
    // came before it.
    std::wstring where = L"1=1", column = L"lp.lp_DataWyplaty";
    std::vector<Variant> args;
    // The range starts from the pay dates set by their own methods. A "pDataOd" parameter replaces
    // the start, and "pDataDo" is looked at only together with it. With "pDataOd" the range
    // applies to the list month, unless "pWedlugDatyWyplaty" asks for the pay date.
    DATE from = current_.firstPayDate.value_or(0), to = current_.lastPayDate.value_or(0);
    if (const Variant* a = Param(L"pDataOd")) {
      from = ToDate(*a);
      if (const Variant* b = Param(L"pDataDo")) to = ToDate(*b);
      if (!flag(L"pWedlugDatyWyplaty")) column = L"lp.lp_Miesiac";
    }
    // The comma ties the argument to its condition, so both are added or neither is. This keeps
    // the "?" marks and the arguments equal in number and order.
    if (from) where += L" AND " + column + L" >= ?", args.push_back(Variant::from_date(from));
    // A day is 1.0 in a DATE, so adding 0.99999 takes in times up to the last second of the end
    // day. With an end of 45000 a value of 45000.5, noon of that day, still falls in the range.
    if (to) where += L" AND " + column + L" <= ?", args.push_back(Variant::from_date(to + 0.99999));
    if (from || to)
      out.subtitle = (column == L"lp.lp_Miesiac" ? L"Listy za okres " : L"Listy wypłacone w okresie ") +
                     Period(from ? Variant::from_date(from) : Variant(), to ? Variant::from_date(to) : Variant());
    rs = Query(*c, L"SELECT o.lp_Numer AS LISTA, o.PRACOWNIK, o.BRUTTO, o.NETTO, o.DO_WYPLATY FROM "
                   L"vwPavCRListaPlacSzczegolowyOdcinek o INNER JOIN plb_ListaPlac lp ON lp.lp_Id = o.ID_LP WHERE " +
                       where + L" ORDER BY o.lp_Numer, o.PRACOWNIK, o.ID_WYPLATY",
               args);
    t.columns = {{L"Lista płac", Kind::Text}, {L"Pracownik", Kind::Text}, {L"Brutto", Kind::Money},
                 {L"Netto", Kind::Money},     {L"Do wypłaty", Kind::Money}};
  } else {
    const Variant* month = Param(L"pMiesiac");
    // The month is required here, and a date that cannot be read counts as absent. The message
    // replaces the table so that no query runs over all months.
    if (!month || !ToDate(*month)) {
      out.Add(doc::Text{L"", L"Nie podano miesiąca."});
      return out;
    }
    const bool byListMonth = flag(L"pZaMiesiac"), mainOnly = flag(L"pTylkoGlowne");
    // Only the year and month of the parameter are used, so any day within the month selects the
    // same payouts.
    com::DateParts p;
    com::parts_from_date(ToDate(*month), &p);
    out.subtitle = (byListMonth ? L"Wypłaty za " : L"Wypłaty w miesiącu ") + doc::month_in_words(ToDate(*month)) +
                   (mainOnly ? L", tylko główne" : L"");
    const std::wstring column = byListMonth ? L"lp.lp_Miesiac" : L"lp.lp_DataWyplaty";
    // Grouping by the employee id as well as the name keeps two employees of the same name on
    // separate lines. The join to plb_Wyplata serves the "main payouts" condition on
    // wyp_RozliczaECP.
    rs = Query(*c,
               L"SELECT o.PRACOWNIK, COUNT(*) AS LICZBA, SUM(o.BRUTTO) AS BRUTTO, SUM(o.NETTO) AS NETTO, "
               L"SUM(o.DO_WYPLATY) AS DO_WYPLATY FROM vwPavCRListaPlacSzczegolowyOdcinek o "
               L"INNER JOIN plb_ListaPlac lp ON lp.lp_Id = o.ID_LP INNER JOIN plb_Wyplata w ON w.wyp_Id = o.ID_WYPLATY "
               L"WHERE YEAR(" + column + L") = ? AND MONTH(" + column + L") = ?" +
                   (mainOnly ? L" AND w.wyp_RozliczaECP = 1" : L"") +
                   L" GROUP BY o.ID_PRACOWNIKA, o.PRACOWNIK ORDER BY o.PRACOWNIK",
               {Variant(int32_t{p.year}), Variant(int32_t{p.month})});
    t.columns = {{L"Pracownik", Kind::Text}, {L"Liczba wypłat", Kind::Number}, {L"Brutto", Kind::Money},
                 {L"Netto", Kind::Money},    {L"Do wypłaty", Kind::Money}};
  }
  CY total[3] = {};
  LONG count = 0;
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    auto f = rs->Fields();
    // Rows are read by position, so both queries above must keep the same shape: two leading
    // columns, then gross, net and amount to pay. For 519 the first two are list and employee, for
    // 566 employee and number of payouts.
    std::vector<std::wstring> row{Shown(f->Item(LONG{0})->Value()), Shown(f->Item(LONG{1})->Value())};
    // Only in 566 is the second column a number; in 519 it holds the employee's name and must not
    // be converted.
    if (kind_ == 566) count += f->Item(LONG{1})->Value().to_long();
    for (LONG i = 0; i < 3; ++i) {
      const CY v = ToCy(f->Item(i + 2)->Value());
      total[i] = Plus(total[i], v);
      row.push_back(doc::money(v));
    }
    t.rows.push_back(std::move(row));
  }
  if (t.rows.empty()) {
    out.Add(doc::Text{L"", L"Brak wypłat w wybranym okresie."});
    return out;
  }
  // The second cell carries the number of payouts for 566 and stays blank for 519, where the
  // column holds names.
  t.totals = {L"Razem", kind_ == 566 ? std::to_wstring(count) : L"", doc::money(total[0]), doc::money(total[1]),
              doc::money(total[2])};
  out.Add(std::move(t));
  return out;
}

// 528: the bills issued in "pDataOd" to "pDataDo".
doc::Document CHostPrintStandIn::BillsReportModel() const {
  doc::Document out;
  out.title = KindTitle(kind_);
  auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
  if (!c) return out;
  const Variant* from = Param(L"pDataOd");
  const Variant* to = Param(L"pDataDo");
  std::wstring where = L"1=1";
  std::vector<Variant> args;
  // A date that is absent, empty or unreadable adds no condition, so that end of the range stays
  // open.
  if (from && ToDate(*from)) where += L" AND ru.ru_DataWystawienia >= ?", args.push_back(Variant::from_date(ToDate(*from)));
  // The added 0.99999 of a day keeps bills with a time of day on the last date in the range.
  if (to && ToDate(*to)) where += L" AND ru.ru_DataWystawienia <= ?", args.push_back(Variant::from_date(ToDate(*to) + 0.99999));
  out.subtitle = L"Rachunki wystawione " + Period(from ? *from : Variant(), to ? *to : Variant());
  // The left joins keep bills whose contract or employee is not found, so their amounts still
  // enter the totals. The loop below reads the columns by position, so a new column belongs at the
  // end of the list.
  auto rs = Query(*c,
                  L"SELECT ru.ru_Numer, ru.ru_DataWystawienia, p.pr_Imie + ' ' + p.pr_Nazwisko AS WYKONAWCA, u.ucp_Numer, "
                  L"ru.ru_BruttoDuze, ru.ru_PracownikOtrzymuje FROM plb_RachunekDoUmowyCP ru "
                  L"LEFT JOIN plb_UmowaCP u ON u.ucp_Id = ru.ru_IdUmowy LEFT JOIN pr_Pracownik p ON p.pr_Id = u.ucp_IdPracownika "
                  L"WHERE " + where + L" ORDER BY ru.ru_DataWystawienia, ru.ru_Numer",
                  args);
  doc::Table t{L"", {{L"Numer", Kind::Text}, {L"Data wystawienia", Kind::Date}, {L"Wykonawca", Kind::Text},
                     {L"Umowa", Kind::Text}, {L"Brutto", Kind::Money}, {L"Do wypłaty", Kind::Money}}, {}, {}};
  CY gross{}, paid{};
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    auto f = rs->Fields();
    // Columns 4 and 5 are ru_BruttoDuze and ru_PracownikOtrzymuje. Both are added up from the
    // values themselves, before formatting turns them into text.
    gross = Plus(gross, ToCy(f->Item(LONG{4})->Value()));
    paid = Plus(paid, ToCy(f->Item(LONG{5})->Value()));
    t.rows.push_back({Shown(f->Item(LONG{0})->Value()), Shown(f->Item(LONG{1})->Value()), Shown(f->Item(LONG{2})->Value()),
                      Shown(f->Item(LONG{3})->Value()), Money(f->Item(LONG{4})->Value()), Money(f->Item(LONG{5})->Value())});
  }
  if (t.rows.empty()) {
    out.Add(doc::Text{L"", L"Brak rachunków w wybranym okresie."});
    return out;
  }
  // The number of bills stands under "Wykonawca": three rows give "3 rachunków".
  t.totals = {L"Razem", L"", std::to_wstring(t.rows.size()) + L" rachunków", L"", doc::money(gross), doc::money(paid)};
  out.Add(std::move(t));
  return out;
}

// ---- the cash document ----

doc::Document CHostPrintStandIn::CashModel() const {
  doc::Document out;
  out.title = L"Dowód wypłaty z kasy";
  // The attached document is optional. If it is null or does not describe itself, the journal text
  // stays empty and the fields come from the saved row, if there is one.
  ComPtr<IHostCashDocument> described = item_ ? ComPtr<IUnknown>(item_).query<IHostCashDocument>() : nullptr;
  com::Bstr journal;
  if (described) described->Describe(journal.put());
  // The operations the document was given, one "SLOT value" a line.
  std::map<std::wstring, std::wstring> given;
  const std::wstring text = journal.str();
  // Each line is split at its first blank, so the value may contain blanks: "73 Zaliczka na
  // poczet" gives slot "73" with "Zaliczka na poczet". A later line for the same slot replaces the
  // earlier one, and a line without a blank is passed over. The min lets the last line end without
  // a line break.
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(L'\n', at), text.size());
    const std::wstring line = text.substr(at, end - at);
    const size_t blank = line.find(L' ');
    if (blank != std::wstring::npos) given[line.substr(0, blank)] = line.substr(blank + 1);
    at = end + 1;
  }
  auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
  std::wstring number, payee;
  CY amount{};
  // Looks with count first, because reading a std::map with [] would insert an empty entry for a
  // slot that was not given.
  auto noted = [&](const wchar_t* slot) { return given.count(slot) ? given[slot] : std::wstring(); };
  std::wstring when = noted(L"5"), title = noted(L"73"), issuedBy = noted(L"42"), receivedBy = noted(L"98");
  Variant address = given.count(L"34") ? Variant(int32_t{std::stoi(given[L"34"])}) : Variant();
  if (given.count(L"18")) {
    // "1234,56" as the stand-in notes it.
    std::wstring a = given[L"18"];
    std::replace(a.begin(), a.end(), L',', L'.');
    Variant v(a), out2;
    if (SUCCEEDED(VariantChangeType(&out2, &v, 0, VT_CY))) amount = out2.cyVal;
  }
  // A saved document: its row.
  if (c && hasObject_) {
    // When the saved row is found it overrides what was noted, including with blank values, and it
    // is the sole source of the document number. If there is no row, the noted values stay in use.
    auto rs = Query(*c, L"SELECT hdf_Numer, hdf_Data, hdf_Kwota, hdf_Tytulem, hdf_Wystawil, hdf_Przyjal, hdf_IdAdresu "
                        L"FROM host_DokumentFinansowy WHERE hdf_Id = ?",
                    {Variant(int32_t{objectId_})});
    if (!rs->EndOfFile()) {
      auto f = rs->Fields();
      number = Shown(f->Item(L"hdf_Numer")->Value());
      when = Shown(f->Item(L"hdf_Data")->Value());
      amount = ToCy(f->Item(L"hdf_Kwota")->Value());
      title = Shown(f->Item(L"hdf_Tytulem")->Value());
      issuedBy = Shown(f->Item(L"hdf_Wystawil")->Value());
      receivedBy = Shown(f->Item(L"hdf_Przyjal")->Value());
      // The address is the exception to that: a null in the row keeps the noted address, so the
      // payee can still be printed.
      if (!f->Item(L"hdf_IdAdresu")->Value().is_empty_or_null()) address = f->Item(L"hdf_IdAdresu")->Value();
    }
  }
  // With no connection or no address id the payee stays blank and the party is still listed.
  if (c && !address.is_empty_or_null()) payee = AddressText(*c, L"adr_Id = ?", {address});
  if (!number.empty()) out.title += L" " + number;
  out.Add(doc::Parties{{{L"Wypłacający", Company()}, {L"Odbiorca", payee}}});
  doc::Fields f{L"", {}};
  if (!when.empty()) f.fields.push_back({L"Data", when});
  // The amount and its wording in words are printed even at zero, while date, title and the two
  // names appear only when they are known.
  f.fields.push_back({L"Kwota", doc::money(amount) + L" zł", Kind::Money});
  f.fields.push_back({L"Słownie", KwotaSlownie(amount)});
  if (!title.empty()) f.fields.push_back({L"Tytułem", title});
  if (!issuedBy.empty()) f.fields.push_back({L"Wystawił", issuedBy});
  if (!receivedBy.empty()) f.fields.push_back({L"Otrzymał", receivedBy});
  out.Add(std::move(f));
  out.Add(doc::Signatures{{L"Wystawił", L"Zatwierdził", L"Wypłacił (kasjer)", L"Kwotę otrzymałem"}});
  return out;
}

// ---- the extended bill ----

namespace {

// Copies the first row of the item's recordset into *keep and returns a view of it, so keep must
// be empty on entry and must outlive the result. An item that is null, lacks the interface, fails
// or has no row gives a view with a count of 0, which callers print as "Brak rachunku".
Rows ItemRow(IUnknown* item, PrintedSource* keep) {
  ComPtr<IPtxData> data = item ? ComPtr<IUnknown>(item).query<IPtxData>() : ComPtr<IPtxData>();
  if (!data) return {};
  ComPtr<IUnknown> unknown;
  if (FAILED(data->GetRecordset(0, unknown.put())) || !unknown) return {};
  ComPtr<db::Recordset> rs = unknown.query<db::Recordset>();
  if (!rs || rs->EndOfFile()) return {};
  auto f = rs->Fields();
  // The row is added before its values, which then go in step with the column names, so both lists
  // end with the same length.
  keep->rows.emplace_back();
  for (LONG i = 0; i < f->Count(); ++i) {
    keep->columns.push_back(f->Item(i)->Name());
    keep->rows.back().push_back(f->Item(i)->Value());
  }
  return Rows{keep};
}

// The bill's amounts, each column with its label, and what is paid how.
void BillAmounts(doc::Document& out, const Rows& bill, std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> rows,
                 const wchar_t* transfer, const wchar_t* paid, const std::wstring& account) {
  out.Add(MoneyFields(L"Rozliczenie", bill, rows));
  doc::Fields pay{L"Wypłata", {}};
  // The cash part is what is left of the amount to pay after the transfer and is not read from the
  // bill: 3000.00 to pay with 2000.00 by transfer leaves 1000.00 in cash.
  const CY total = ToCy(bill.Get(0, paid)), byTransfer = ToCy(bill.Get(0, transfer));
  pay.fields.push_back({L"Do wypłaty", doc::money(total), Kind::Money});
  CY cash = total;
  cash.int64 -= byTransfer.int64;
  pay.fields.push_back({L"Przelewem", doc::money(byTransfer), Kind::Money});
  // The account belongs to the transfer, so it is left out when nothing is transferred or no
  // account is known.
  if (byTransfer.int64 > 0 && !account.empty()) pay.fields.push_back({L"Na rachunek", account});
  pay.fields.push_back({L"Gotówką", doc::money(cash), Kind::Money});
  pay.fields.push_back({L"Słownie do wypłaty", KwotaSlownie(total)});
  out.Add(std::move(pay));
}

}  // namespace

doc::Document CHostPrintStandIn::BillModel() const {
  doc::Document out;
  out.title = KindTitle(530);
  // Declared before the view, because the view points into it and reads it until the document is
  // complete.
  PrintedSource keep;
  const Rows bill = ItemRow(item_.get(), &keep);
  auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
  // The filled text is printed even without a bill. Model leaves the text of kind 530 to this
  // layout, so it has to be added both here and in the full layout below.
  if (!bill.Count() || !c) {
    out.Add(doc::Text{L"", L"Brak rachunku."});
    if (texts_) out.Add(doc::Text{L"Treść", FilledText()});
    return out;
  }
  out.title += L" nr " + Shown(bill.Get(0, L"ru_Numer"));
  // If the contract is not found, its number, period and person stay empty. The bill is then
  // printed with those fields blank, and no account is looked up.
  auto contract = Query(*c, L"SELECT u.ucp_Numer, u.ucp_DataOd, u.ucp_DataDo, u.ucp_IdPracownika FROM plb_UmowaCP u "
                            L"WHERE u.ucp_Id = ?",
                        {bill.Get(0, L"ru_IdUmowy")});
  Variant person;
  std::wstring contractNumber, period;
  if (!contract->EndOfFile()) {
    auto f = contract->Fields();
    person = f->Item(L"ucp_IdPracownika")->Value();
    contractNumber = Shown(f->Item(L"ucp_Numer")->Value());
    period = Period(f->Item(L"ucp_DataOd")->Value(), f->Item(L"ucp_DataDo")->Value());
  }
  std::wstring contractor;
  // The contractor is the address text of the employee; when no address gives any text, the first
  // name and surname from the employee's own row take its place.
  if (!person.is_empty_or_null()) {
    contractor = AddressText(*c, L"adr_TypObiektu = 1 AND adr_IdObiektu = ?", {person});
    if (contractor.empty()) {
      auto p = Query(*c, L"SELECT pr_Imie + ' ' + pr_Nazwisko FROM pr_Pracownik WHERE pr_Id = ?", {person});
      if (!p->EndOfFile()) contractor = Shown(p->Fields()->Item(LONG{0})->Value());
    }
  }
  out.Add(doc::Parties{{{L"Zamawiający", Company()}, {L"Wykonawca", contractor}}});
  out.Add(doc::Fields{L"",
                      {{L"Numer rachunku", Shown(bill.Get(0, L"ru_Numer"))},
                       {L"Data wystawienia", Shown(bill.Get(0, L"ru_DataWystawienia"))},
                       {L"Umowa", contractNumber},
                       {L"Okres umowy", period}}});
  if (texts_) out.Add(doc::Text{L"Treść", FilledText()});
  BillAmounts(out, bill,
              {{L"ru_KwotaRachunku", L"Kwota rachunku"},
               {L"ru_BruttoDuze", L"Przychód (brutto)"},
               {L"ru_ZUSPrac", L"Składki na ubezpieczenia społeczne"},
               {L"ru_KosztUzysk", L"Koszty uzyskania przychodu"},
               {L"ru_PodstawaOpodatkowania", L"Podstawa opodatkowania"},
               {L"ru_ZaliczkaNaPodatek", L"Zaliczka na podatek"},
               {L"ru_UbezpZdrowotne", L"Składka zdrowotna"},
               {L"ru_Netto", L"Netto"}},
              L"ru_Przelew", L"ru_PracownikOtrzymuje", EmployeeAccount(*c, person));
  // The bill's comment (a cap's note, for one) as its own text.
  if (const Variant* comment = Param(L"Komentarz"); comment && !comment->is_empty_or_null()) {
    const std::wstring note = comment->to_wstring();
    if (!note.empty()) out.Add(doc::Text{L"Uwagi", note});
  }
  out.Add(doc::Signatures{{L"Podpis wykonawcy", L"Sprawdzono pod względem merytorycznym", L"Zatwierdzono do wypłaty"}});
  return out;
}

// ---- Vedor's printouts ----

doc::Document CHostPrintStandIn::ContractModel() const {
  doc::Document out;
  out.title = KindTitle(301);
  // The contract comes from the "IdUmowy" parameter and not from the printed object's id. The
  // message below also covers the case of no connection.
  const Variant* id = Param(L"IdUmowy");
  auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
  if (!id || id->is_empty_or_null() || !c) {
    out.Add(doc::Text{L"", L"Nie wskazano umowy."});
    return out;
  }
  auto rs = Query(*c,
                  L"SELECT u.up_Numer, p.pr_Id, p.pr_Nazwisko, p.pr_Imie, u.up_DataOd, u.up_DataDo, u.up_EtatLicznik, "
                  L"u.up_EtatMianownik, u.up_Rozwiazana, u.up_DataRozwiazania, u.up_PowodRozwiazania, u.up_TytulUbezp, "
                  L"u.up_Tresc FROM pl_UmowaOPrace u LEFT JOIN pr_Pracownik p ON p.pr_Id = u.up_IdPracownika WHERE u.up_Id = ?",
                  {*id});
  if (rs->EndOfFile()) {
    out.Add(doc::Text{L"", L"Nie ma takiej umowy."});
    return out;
  }
  auto f = rs->Fields();
  auto v = [&](const wchar_t* column) { return Shown(f->Item(column)->Value()); };
  out.subtitle = L"nr " + v(L"up_Numer");
  // Looks for the employee's address of type 3. A contract without an employee has a null pr_Id,
  // which equals nothing in SQL, so the name fields are used, as for an employee without such an
  // address.
  std::wstring employee = AddressText(*c, L"adr_TypAdresu = 3 AND adr_IdObiektu = ?", {f->Item(L"pr_Id")->Value()});
  if (employee.empty()) employee = v(L"pr_Imie") + L" " + v(L"pr_Nazwisko");
  out.Add(doc::Parties{{{L"Pracodawca", Company()}, {L"Pracownik", employee}}});
  // An empty end date means a contract for an indefinite time. The working time is shown as a
  // fraction of its two columns: 1 and 2 give "1/2".
  doc::Fields terms{L"Warunki umowy",
                    {{L"Numer umowy", v(L"up_Numer")},
                     {L"Pracownik", v(L"pr_Nazwisko") + L" " + v(L"pr_Imie")},
                     {L"Data zawarcia i początku pracy", v(L"up_DataOd")},
                     {L"Okres", v(L"up_DataDo").empty() ? L"na czas nieokreślony" : L"do " + v(L"up_DataDo")},
                     {L"Wymiar etatu", v(L"up_EtatLicznik") + L"/" + v(L"up_EtatMianownik")}}};
  if (!v(L"up_TytulUbezp").empty()) terms.fields.push_back({L"Kod tytułu ubezpieczenia", v(L"up_TytulUbezp")});
  // The type test comes before the value, so that a null flag counts as "not ended" and boolVal is
  // not read from another type.
  if (f->Item(L"up_Rozwiazana")->Value().vt == VT_BOOL && f->Item(L"up_Rozwiazana")->Value().boolVal) {
    terms.fields.push_back({L"Rozwiązana", v(L"up_DataRozwiazania")});
    if (!v(L"up_PowodRozwiazania").empty()) terms.fields.push_back({L"Powód rozwiązania", v(L"up_PowodRozwiazania")});
  }
  out.Add(std::move(terms));
  const Variant text = f->Item(L"up_Tresc")->Value();
  // Components are listed by start date and then by id, so successive rates follow each other in
  // time. If there are none, the table is left out altogether.
  auto parts = Query(*c, L"SELECT ups_NazwaSkladnika, ups_Wartosc, ups_DataOd, ups_DataDo FROM pl_UmowaOPraceSkladnik "
                         L"WHERE ups_IdUmowy = ? ORDER BY ups_DataOd, ups_Id",
                     {*id});
  doc::Table t{L"Składniki wynagrodzenia",
               {{L"Składnik", Kind::Text}, {L"Kwota", Kind::Money}, {L"Od", Kind::Date}, {L"Do", Kind::Date}},
               {},
               {}};
  for (; !parts->EndOfFile(); parts->MoveNext()) {
    auto pf = parts->Fields();
    t.rows.push_back({Shown(pf->Item(LONG{0})->Value()), Money(pf->Item(LONG{1})->Value()), Shown(pf->Item(LONG{2})->Value()),
                      Shown(pf->Item(LONG{3})->Value())});
  }
  if (!t.rows.empty()) out.Add(std::move(t));
  // The stored text goes through the rich edit helper first, so that the document receives its
  // plain text.
  if (!text.is_empty_or_null())
    out.Add(doc::Text{L"Treść umowy", ui::CRichEditCtrl::PlainText(text.to_wstring())});
  out.Add(doc::Signatures{{L"Pracodawca", L"Pracownik"}});
  return out;
}

namespace {

// What the civil-law contract (302) and its bill (306) both print. While found is false the other
// fields are empty; the contract's layout tests it, the bill's layout prints the blanks.
struct CivilContract {
  std::wstring number, person, personAddress, description, period, kindText;
  Variant amount, personId, title, ended, endedOn, reason;
  bool found = false;
};

CivilContract ReadCivilContract(db::Connection& c, const Variant& id) {
  CivilContract k;
  auto rs = Query(c,
                  L"SELECT u.ucp_Numer, p.pr_Id, p.pr_Nazwisko, p.pr_Imie, u.ucp_Opis, u.ucp_Kwota, u.ucp_DataOd, "
                  L"u.ucp_DataDo, u.ucp_Rozwiazana, u.ucp_DataRozwiazania, u.ucp_PowodRozwiazania, u.ucp_TytulUbezp "
                  L"FROM pl_UmowaCP u LEFT JOIN pr_Pracownik p ON p.pr_Id = u.ucp_IdPracownika WHERE u.ucp_Id = ?",
                  {id});
  if (rs->EndOfFile()) return k;
  auto f = rs->Fields();
  auto v = [&](const wchar_t* column) { return Shown(f->Item(column)->Value()); };
  k.found = true;
  k.number = v(L"ucp_Numer");
  k.person = v(L"pr_Nazwisko") + L" " + v(L"pr_Imie");
  k.personId = f->Item(L"pr_Id")->Value();
  // The address falls back to surname and first name when it is empty. A null person id matches no
  // address, so it takes the same path.
  k.personAddress = AddressText(c, L"adr_TypAdresu = 3 AND adr_IdObiektu = ?", {k.personId});
  if (k.personAddress.empty()) k.personAddress = k.person;
  k.description = v(L"ucp_Opis");
  k.amount = f->Item(L"ucp_Kwota")->Value();
  k.period = Period(f->Item(L"ucp_DataOd")->Value(), f->Item(L"ucp_DataDo")->Value());
  k.title = f->Item(L"ucp_TytulUbezp")->Value();
  k.ended = f->Item(L"ucp_Rozwiazana")->Value();
  k.endedOn = f->Item(L"ucp_DataRozwiazania")->Value();
  k.reason = f->Item(L"ucp_PowodRozwiazania")->Value();
  return k;
}

}  // namespace

doc::Document CHostPrintStandIn::CivilContractModel() const {
  doc::Document out;
  out.title = KindTitle(302);
  const Variant* id = Param(L"IdUmowy");
  auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
  // No parameter, a null id, no connection and an unknown id all end in a contract that is not
  // found, and so in the one message below.
  const CivilContract k = id && !id->is_empty_or_null() && c ? ReadCivilContract(*c, *id) : CivilContract{};
  if (!k.found) {
    out.Add(doc::Text{L"", L"Nie ma takiej umowy."});
    return out;
  }
  out.subtitle = L"nr " + k.number;
  out.Add(doc::Parties{{{L"Zleceniodawca", Company()}, {L"Zleceniobiorca", k.personAddress}}});
  doc::Fields f{L"Warunki umowy",
                {{L"Numer umowy", k.number}, {L"Zleceniobiorca", k.person}, {L"Przedmiot umowy", k.description},
                 {L"Okres", k.period}, {L"Wynagrodzenie", Money(k.amount) + L" zł", Kind::Money}}};
  if (!Shown(k.title).empty()) f.fields.push_back({L"Kod tytułu ubezpieczenia", Shown(k.title)});
  // The reason for ending is printed only under a contract marked as ended, even if the column
  // holds a text.
  if (k.ended.vt == VT_BOOL && k.ended.boolVal) {
    f.fields.push_back({L"Rozwiązana", Shown(k.endedOn)});
    if (!Shown(k.reason).empty()) f.fields.push_back({L"Powód rozwiązania", Shown(k.reason)});
  }
  out.Add(std::move(f));
  out.Add(doc::Signatures{{L"Zleceniodawca", L"Zleceniobiorca"}});
  return out;
}

// 303 and 304: the list, its payouts, the employees and the contracts from
// the four sources handed in; the cash list with its denominations.
doc::Document CHostPrintStandIn::BasicListModel(bool cash) const {
  doc::Document out;
  // Everything comes from the sources handed in, with no query for the rows. The views point into
  // current_, and a source that was not handed in behaves as an empty one.
  const Rows list{current_.Source(L"ListaPlac")}, payouts{current_.Source(L"Wyplata")},
      people{current_.Source(L"Pracownik")}, contracts{current_.Source(L"UmowaOPrace")};
  out.title = KindTitle(kind_) + (list.Count() ? L" " + Shown(list.Get(0, L"lp_Numer")) : L"");
  std::wstring sub = list.Count() ? Shown(list.Get(0, L"lp_Tytul")) : L"";
  if (const DATE month = ToDate(list.Get(0, L"lp_Data")))
    sub += (sub.empty() ? L"za " : L", za ") + doc::month_in_words(month);
  if (const DATE paid = ToDate(list.Get(0, L"lp_DataWyplaty")))
    sub += (sub.empty() ? L"" : L", ") + std::wstring(L"data wypłaty ") + doc::day(paid);
  out.subtitle = sub;
  // The list's own row is what decides whether there is a list: without it no payouts are printed,
  // even if some were handed in.
  if (!list.Count()) {
    out.Add(doc::Text{L"", L"Nie ma takiej listy płac."});
    return out;
  }
  // A payout has no name of its own, so it is found through two maps. A payout for contract 7
  // leads to up_Id 7, whose up_IdPracownika 3 leads to pr_Id 3 and that employee's name.
  std::map<LONG, std::wstring> names;
  for (size_t i = 0; i < people.Count(); ++i)
    if (!people.Get(i, L"pr_Id").is_empty_or_null())
      names[people.Get(i, L"pr_Id").to_long()] = Shown(people.Get(i, L"pr_Nazwisko")) + L" " + Shown(people.Get(i, L"pr_Imie"));
  std::map<LONG, std::pair<std::wstring, std::wstring>> byContract;  // name, contract number
  for (size_t i = 0; i < contracts.Count(); ++i) {
    const Variant id = contracts.Get(i, L"up_Id"), person = contracts.Get(i, L"up_IdPracownika");
    // A contract without an id cannot be reached from a payout and is passed over. One without a
    // known employee is kept with an empty name, so its number is still found.
    if (id.is_empty_or_null()) continue;
    auto it = person.is_empty_or_null() ? names.end() : names.find(person.to_long());
    byContract[id.to_long()] = {it == names.end() ? L"" : it->second, Shown(contracts.Get(i, L"up_Numer"))};
  }
  struct Line {
    std::wstring name, contract;
    // The index of the payout in its source, so that the amounts can still be read from there
    // after the lines are sorted.
    size_t row;
  };
  std::vector<Line> lines;
  for (size_t i = 0; i < payouts.Count(); ++i) {
    const Variant contract = payouts.Get(i, L"wyp_IdUmowy");
    // A payout whose contract is null or unknown still gets a line, with an empty name, so its
    // amounts are not lost from the totals.
    auto it = contract.is_empty_or_null() ? byContract.end() : byContract.find(contract.to_long());
    lines.push_back({it == byContract.end() ? L"" : it->second.first, it == byContract.end() ? L"" : it->second.second, i});
  }
  // Lines with an empty name come first. The sort is stable, so several payouts of one employee
  // keep the order in which they were handed in.
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.name < b.name; });
  if (lines.empty()) {
    out.Add(doc::Text{L"", cash ? L"Lista nie ma wypłat gotówką." : L"Lista nie ma wypłat."});
  } else if (cash) {
    doc::Table t{L"", {{L"Lp.", Kind::Number}, {L"Pracownik", Kind::Text}, {L"Do wypłaty gotówką", Kind::Money},
                       {L"Podpis pracownika", Kind::Text}}, {}, {}};
    CY sum{};
    // Every payout is listed, including those with no cash; unlike the cash list 514, there is no
    // parameter here that decides about zero amounts.
    for (const Line& l : lines) {
      const CY amount = ToCy(payouts.Get(l.row, L"wyp_DoReki"));
      sum = Plus(sum, amount);
      t.rows.push_back({std::to_wstring(t.rows.size() + 1), l.name, doc::money(amount), L""});
    }
    t.totals = {L"", L"Razem", doc::money(sum), L""};
    out.Add(std::move(t));
  } else {
    // A printed column may add up several source columns: "Zdrowotna" takes two, so 100.00 and
    // 20.50 are shown as 120.50. A column the source does not have adds zero.
    struct Col {
      const wchar_t* title;
      std::vector<const wchar_t*> columns;
    };
    const Col cols[] = {{L"Brutto", {L"wyp_BruttoDuze"}},
                        {L"Składki ZUS", {L"wyp_ZUSPrac"}},
                        {L"Zdrowotna", {L"wyp_UbezpZdrowotne", L"wyp_UbezpZdrowotne2"}},
                        {L"Zaliczka PIT", {L"wyp_ZaliczkaNaPodatek"}},
                        {L"Netto", {L"wyp_Netto"}},
                        {L"Do wypłaty", {L"wyp_PracownikOtrzymuje"}},
                        {L"Przelewem", {L"wyp_Przelew"}},
                        {L"Gotówką", {L"wyp_DoReki"}}};
    doc::Table t{L"", {{L"Lp.", Kind::Number}, {L"Pracownik", Kind::Text}}, {}, {}};
    // Headings come from the same array as the cells and sums, so a new entry in it extends the
    // table, its rows and its totals together.
    for (const Col& col : cols) t.columns.push_back({col.title, Kind::Money});
    std::vector<CY> sums(std::size(cols));
    for (const Line& l : lines) {
      std::vector<std::wstring> row{std::to_wstring(t.rows.size() + 1), l.name};
      for (size_t k = 0; k < std::size(cols); ++k) {
        CY v{};
        for (const wchar_t* column : cols[k].columns) v = Plus(v, ToCy(payouts.Get(l.row, column)));
        sums[k] = Plus(sums[k], v);
        row.push_back(doc::money(v));
      }
      t.rows.push_back(std::move(row));
    }
    t.totals = {L"", L"Razem"};
    for (const CY& v : sums) t.totals.push_back(doc::money(v));
    out.Add(std::move(t));
  }
  if (cash) {
    // The notes and coins that pay the list out.
    static const std::pair<const wchar_t*, const wchar_t*> kDenominations[] = {
        {L"200", L"200 zł"}, {L"100", L"100 zł"}, {L"50", L"50 zł"},  {L"20", L"20 zł"},  {L"10", L"10 zł"},
        {L"5", L"5 zł"},     {L"2", L"2 zł"},     {L"1", L"1 zł"},    {L"050", L"50 gr"}, {L"020", L"20 gr"},
        {L"010", L"10 gr"},  {L"005", L"5 gr"},   {L"002", L"2 gr"},  {L"001", L"1 gr"}};
    // The counts arrive as parameters named after the denomination, with three digits for grosze:
    // "050" is 50 gr while "50" is 50 zł. Denominations that are absent or zero are left out, and
    // with none left there is no table.
    doc::Table t{L"Nominały do wypłaty", {{L"Nominał", Kind::Text}, {L"Liczba", Kind::Number}}, {}, {}};
    for (const auto& [name, label] : kDenominations)
      if (const Variant* v = Param(name); v && !v->is_empty_or_null() && v->to_long() > 0)
        t.rows.push_back({label, std::to_wstring(v->to_long())});
    if (!t.rows.empty()) out.Add(std::move(t));
  }
  out.Add(doc::Signatures{cash ? std::vector<std::wstring>{L"Sporządził", L"Zatwierdził", L"Wypłacił (kasjer)"}
                               : std::vector<std::wstring>{L"Sporządził", L"Sprawdził", L"Zatwierdził"}});
  return out;
}

// 306: the printed bill with its contract.
doc::Document CHostPrintStandIn::BasicBillModel() const {
  doc::Document out;
  out.title = KindTitle(306);
  PrintedSource keep;
  const Rows bill = ItemRow(item_.get(), &keep);
  auto c = host_ ? pavento::FactoryConnection(host_.get()) : nullptr;
  // The connection is required as well as the bill, because the contract and the account are read
  // from the database.
  if (!bill.Count() || !c) {
    out.Add(doc::Text{L"", L"Brak rachunku."});
    return out;
  }
  out.title += L" nr " + Shown(bill.Get(0, L"ru_Numer"));
  // The result is used without testing found: a bill whose contract is gone is still printed, with
  // the contractor and contract fields blank.
  const CivilContract k = ReadCivilContract(*c, bill.Get(0, L"ru_IdUmowy"));
  out.Add(doc::Parties{{{L"Zamawiający", Company()}, {L"Wykonawca", k.personAddress}}});
  out.Add(doc::Fields{L"",
                      {{L"Numer rachunku", Shown(bill.Get(0, L"ru_Numer"))},
                       {L"Data wystawienia", Shown(bill.Get(0, L"ru_DataWystawienia"))},
                       {L"Umowa", k.number},
                       {L"Przedmiot umowy", k.description},
                       {L"Okres umowy", k.period}}});
  // Three columns are named differently from those of the extended bill: ru_Kwota, ru_KwotaBrutto
  // and ru_KwotaNetto. MoneyFields leaves out a column it does not find, so a name taken from the
  // other layout would drop its line without an error.
  BillAmounts(out, bill,
              {{L"ru_Kwota", L"Kwota rachunku"},
               {L"ru_KwotaBrutto", L"Przychód (brutto)"},
               {L"ru_ZUSPrac", L"Składki na ubezpieczenia społeczne"},
               {L"ru_KosztUzysk", L"Koszty uzyskania przychodu"},
               {L"ru_PodstawaOpodatkowania", L"Podstawa opodatkowania"},
               {L"ru_ZaliczkaNaPodatek", L"Zaliczka na podatek"},
               {L"ru_UbezpZdrowotne", L"Składka zdrowotna"},
               {L"ru_KwotaNetto", L"Netto"}},
              L"ru_Przelew", L"ru_PracownikOtrzymuje", EmployeeAccount(*c, k.personId));
  out.Add(doc::Signatures{{L"Podpis wykonawcy", L"Zatwierdzono do wypłaty"}});
  return out;
}

// ---- any other printout: its parameters and sources without their ids ----

doc::Document CHostPrintStandIn::GenericModel() const {
  doc::Document out;
  out.title = KindTitle(kind_);
  doc::Fields params{L"", {}};
  // Besides the id columns' rule, names starting with "Id", such as "IdUmowy", are hidden from the
  // reader. That test minds the case, so "identyfikator" would be printed. Parameters with empty
  // values are left out.
  for (const auto& [name, value] : params_)
    if (!IsInternal(name) && !name.starts_with(L"Id") && !Shown(value).empty())
      params.fields.push_back({name, Shown(value), value.vt == VT_CY ? Kind::Money : Kind::Text});
  if (!params.fields.empty()) out.Add(std::move(params));
  for (const PrintedSource& s : current_.sources) {
    // Holds the positions of the visible columns. Headings and cells are both built from it, so
    // they stay aligned when hidden columns lie between them.
    std::vector<size_t> shown;
    for (size_t i = 0; i < s.columns.size(); ++i)
      if (!IsInternal(s.columns[i])) shown.push_back(i);
    if (shown.empty() || s.rows.empty()) continue;
    // A single row reads better as labels with values, so it becomes a list of fields; two rows or
    // more become a table.
    if (s.rows.size() == 1) {
      doc::Fields f{s.name, {}};
      for (size_t i : shown)
        f.fields.push_back({s.columns[i], Shown(s.rows[0][i]), s.rows[0][i].vt == VT_CY ? Kind::Money : Kind::Text});
      out.Add(std::move(f));
      continue;
    }
    doc::Table t{s.name, {}, {}, {}};
    // The kind of a column is taken from the value in the first row, which exists because sources
    // without rows were skipped above. A column is set as money when that value is VT_CY, and as
    // text otherwise.
    for (size_t i : shown) t.columns.push_back({s.columns[i], s.rows[0][i].vt == VT_CY ? Kind::Money : Kind::Text});
    for (const auto& r : s.rows) {
      std::vector<std::wstring> row;
      for (size_t i : shown) row.push_back(Shown(r[i]));
      t.rows.push_back(std::move(row));
    }
    out.Add(std::move(t));
  }
  return out;
}

}  // namespace payroll::print
