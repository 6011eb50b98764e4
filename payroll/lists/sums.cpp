// The payroll list's sums for the host: list sums, employees, component
// sums, the booking figures, and amounts split over cost centres and orders.
#include "payroll/lists/sums.h"

#include <cstdio>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "base/object/connection.h"
#include "payroll/lists/lista.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"
#include "varimo/rs_sql.h"

namespace payroll::lists {

namespace {

using com::ComPtr;
using com::Variant;

// Ties a code to the payout amount (a column or an expression over columns) and to the kw_Parametr
// column that holds the number of the coefficient used to split it. The codes have gaps, and two
// codes may share their columns, as 53 and 79 do. The texts go straight into SQL.
constexpr AmountCode kAmountCodes[] = {
    {51, L"wyp_BruttoDuze", L"kwpr_BruttoDuze"},
    {52, L"wyp_BruttoMale", L"kwpr_BruttoMale"},
    {53, L"wyp_ZaliczkaNaPodatek", L"kwpr_ZaliczkaNaPodatek"},
    {79, L"wyp_ZaliczkaNaPodatek", L"kwpr_ZaliczkaNaPodatek"},
    {54, L"wyp_Netto", L"kwpr_Netto"},
    {55, L"wyp_NeFirmaPotracenia", L"kwpr_PotraceniaNieopodatkowane"},
    {56, L"wyp_NeFirmaNaliczenia", L"kwpr_DodatkiNieopodatkowane"},
    {58, L"wyp_PracownikOtrzymuje", L"kwpr_DoWyplatyRazem"},
    {59, L"wyp_Przelew", L"kwpr_DoWyplatyPrzelewem"},
    {60, L"wyp_ZusEmer1Prac", L"kwpr_SklEmPracIFilar"},
    {61, L"wyp_ZusEmer2Prac", L"kwpr_SklEmPracIIFilar"},
    {62, L"wyp_ZusRentPrac", L"kwpr_SklRentPrac"},
    {63, L"wyp_ZusChorPrac", L"kwpr_SklChorobowa"},
    {64, L"(wyp_ZusEmer1Prac+wyp_ZusEmer2Prac+wyp_ZusRentPrac+wyp_ZusChorPrac)", L"kwpr_SklPracRazem"},
    {65, L"wyp_ZusEmer1Firma", L"kwpr_SklEmFirmy"},
    {66, L"wyp_ZusRentFirma", L"kwpr_SklRentFirmy"},
    {67, L"wyp_ZusWypFirma", L"kwpr_SklWypadkowa"},
    {68, L"(wyp_ZusEmer1Firma+wyp_ZusRentFirma+wyp_ZusWypFirma+wyp_FEP)", L"kwpr_SklFirmaRazem"},
    {69, L"wyp_FP", L"kwpr_FP"},
    {70, L"wyp_FGSP", L"kwpr_FGSP"},
    {71, L"wyp_ZUS", L"kwpr_SkladkiZUSRazem"},
    {72, L"wyp_ZUSZasilki", L"kwpr_ZasilkiZUSRazem"},
    {73, L"wyp_ZUSRazem", L"kwpr_SklZUSPoOdlZasilkow"},
    {74, L"wyp_UbezpZdrowotne", L"kwpr_SklZdrOdliczana"},
    {75, L"wyp_UbezpZdrowotne2", L"kwpr_SklZdrNieodliczana"},
    {76, L"(wyp_UbezpZdrowotne+wyp_UbezpZdrowotne2)", L"kwpr_SklZdrowotneRazem"},
    {98, L"wyp_DoReki", L"kwpr_DoWyplatyGotowka"},
    {99, L"wyp_ZUSZasilkiBr", L"kwpr_ZasilkiZUSOpodatkowane"},
    {100, L"wyp_ZUSZasilkiNe", L"kwpr_ZasilkiZUSNieopodatkowane"},
    {158, L"wyp_FEP", L"kwpr_FEP"},
    {330, L"wyp_UbezpZdrowotne + wyp_UbezpZdrowotne2 + wyp_ZUS", L"kwpr_ZdrowotneZUSRazem"},
};

// Takes the list id and then an optional extra grouping key. Grouped by list alone there is one
// row, and PRAC is merely the highest employee id; with ", up_IdPracownika" added there is a row
// per employee and PRAC is that employee. The inner joins give no row for a list without payouts.
constexpr wchar_t kListSums[] =
    L"SELECT\nmax(up_IdPracownika) \t\tAS PRAC,\nsum(wyp_BruttoDuze)\t\tAS WartBruttoDuze,\nsum(wyp_BruttoMale)\t\tAS "
    L"WartBruttoMale,\nsum(wyp_ZaliczkaNaPodatek) \tAS WartZaliczkiNaPodatek,\nsum(wyp_Netto) \t\t\tAS "
    L"WartNetto,\nsum(wyp_NeFirmaPotracenia) AS WartPotracenia,\nsum(wyp_NeFirma)\t\t\tAS "
    L"WartDoplaty,\nsum(wyp_NeFirmaNaliczenia) AS WartDodatki,\nsum(wyp_PracownikOtrzymuje) \tAS "
    L"WartWyplataDlaPrac,\nsum(wyp_Przelew) \t\t\tAS WartKwotaPrzelNaRachunek,\nsum(wyp_DoReki)\t\t\tAS "
    L"WartKwotaGotowka,\nsum(wyp_ZusEmer1Prac)\t \tAS WartZUSPracownikaFundEmI,\nsum(wyp_ZusEmer2Prac)\t \tAS "
    L"WartZUSPracownikaFundEmII,\nsum(wyp_ZusRentPrac)\t \tAS WartZUSPracownikaFundRentowy,\nsum(wyp_ZusChorPrac)\t "
    L"\tAS WartZUSPracownikaFundChorobowy,\nsum(wyp_ZusEmer1Prac+wyp_ZusEmer2Prac+wyp_ZusRentPrac+wyp_ZusChorPrac) AS "
    L"WartZUSPracownika,\nsum(wyp_ZusEmer1Firma)\t \tAS WartZUSPracodawcyFundEmI,\nsum(wyp_ZusRentFirma)\t \tAS "
    L"WartZUSPracodawcyFundRentowy,\nsum(wyp_ZusWypFirma)\t \tAS WartZUSPracodawcyFundWypadkowy,\nsum(wyp_FEP)\t\t\tAS "
    L"WartFunduszEmeryturPomostowych,\nsum(wyp_ZusEmer1Firma+wyp_ZusRentFirma+wyp_ZusWypFirma+wyp_FEP) AS "
    L"WartZUSPracodawcy,\nsum(wyp_Fp) \t\t\tAS WartFundPracowniczy,\nsum(wyp_FGSP)\t \t\tAS "
    L"WartFundGSP,\nsum(wyp_ZUS) \t\t\tAS WartRazemSkladkiZUS,\nsum(wyp_ZUSZasilki) \t\tAS "
    L"WartZasilkiZUS,\nsum(wyp_ZUSZasilkiBr)\t\tAS WartZasilkiZUSOpodatkowane,\nsum(wyp_ZUSZasilkiNe)\t\tAS "
    L"WartZasilkiZUSNieopodatkowane,\nsum(wyp_ZUSRazem)\t\t\tAS WartZUSPoOdliczeniuZasilkow,\nsum(wyp_ZUSFirma) AS "
    L"WartZUSKosztaPracodawcyRazem,\nsum(wyp_UbezpZdrowotne)\tAS WartZdrowotneOdlicz,\nsum(wyp_UbezpZdrowotne2)\tAS "
    L"WartZdrowotneNieodlicz,\nsum(wyp_UbezpZdrowotne+wyp_UbezpZdrowotne2) AS "
    L"WartZdrowotneRazem,\nsum(wyp_UbezpZdrowotne+wyp_UbezpZdrowotne2+wyp_ZUS) AS "
    L"WartZdrowotneZUSRazem,\nsum(wyp_WplataPodstPracodawcyPPK)\tAS "
    L"WartPPKPracodawcaPodstawowa,\nsum(wyp_WplataDodatkPracodawcyPPK) AS "
    L"WartPPKPracodawcaDodatkowa,\nsum(wyp_WplataPodstPracodawcyPPK+wyp_WplataDodatkPracodawcyPPK) AS "
    L"WartPPKPracodawcaRazem,\nsum(wyp_WplataPodstPracownikaPPK)\tAS "
    L"WartPPKPracPodstawowa,\nsum(wyp_WplataDodatkPracownikaPPK) AS "
    L"WartPPKPracDodatkowa,\nsum(wyp_WplataPodstPracownikaPPK+wyp_WplataDodatkPracownikaPPK) AS WartPPKPracRazem, "
    L"\nsum(wyp_WplataPodstPracodawcyPPK+wyp_WplataDodatkPracodawcyPPK+wyp_WplataPodstPracownikaPPK+"
    L"wyp_WplataDodatkPracownikaPPK) AS WartPPKRazem\n\nFROM plb_listaplac \nINNER JOIN plb_wyplata ON "
    L"lp_Id=wyp_Idlistyplac\nINNER JOIN plb_uMOWA ON wyp_IdUmowy=up_Id\nWHERE lp_Id=%ld\nGROUP BY  lp_Id%ls\n";

// Fills a printf pattern of any length. The pattern may hold a % only as part of a placeholder,
// and wide strings are passed as %ls.
std::wstring format(const wchar_t* pattern, auto... args) {
  std::vector<wchar_t> buf(16384);
  // swprintf gives a negative number when the buffer is too small, not the size it needs, so the
  // buffer grows fourfold (16384, 65536 and so on) and the call is repeated.
  for (;;) {
    const int n = std::swprintf(buf.data(), buf.size(), pattern, args...);
    if (n >= 0 && static_cast<size_t>(n) < buf.size()) return std::wstring(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 4);
  }
}

// A statement's rows as a snapshot detached from its connection.
HRESULT snapshot(db::Connection* c, const std::wstring& sql, IUnknown** out) {
  // A list without a data connection ends here, so callers may pass the pointer on unchecked.
  if (!c) return E_FAIL;
  auto rs = db::Recordset::Create();
  HRESULT hr = OpenRS(c, rs.get(), sql, db::adOpenStatic, db::adLockReadOnly);
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    // Cutting the recordset off lets the host keep the rows after the connection is gone. The call
    // may throw, hence the guard around it.
    rs->ActiveConnection(nullptr);
    // Checked after the statement has run, so a failing statement reports its own error even when
    // the result pointer is null.
    if (!out) return E_POINTER;
    *out = static_cast<IUnknown*>(rs.detach());
    // detach() has passed the reference on, and the caller now owns the recordset.
    return S_OK;
  });
}

// The rows of a statement read on the connection (throws).
ComPtr<db::Recordset> rows(db::Connection& c, const std::wstring& sql) {
  // Unlike snapshot(), the rows stay tied to the connection, so they are to be read while the
  // caller still holds it.
  auto rs = db::Recordset::Create();
  const HRESULT hr = OpenRS(&c, rs.get(), sql, db::adOpenStatic, db::adLockReadOnly);
  // Throws to keep the split bodies short; OnSumsConnection() turns the exception back into an
  // HRESULT.
  if (FAILED(hr)) com::throw_error(hr, com::take_error_description());
  return rs;
}

// Currency as a whole number of ten-thousandths, so 12.34 becomes 123400 and sums and differences
// stay exact. NULL counts as 0, which is what SUM gives over no rows.
int64_t money(const VARIANT& v) { return v.vt == VT_EMPTY || v.vt == VT_NULL ? 0 : com::Variant(v).to_cy().int64; }

}  // namespace

// The result points into the constant table, so it stays valid and must not be freed. An unknown
// code gives null, which GetAmountByCode() turns into E_INVALIDARG.
const AmountCode* find_amount_code(LONG code) {
  for (const AmountCode& c : kAmountCodes)
    if (c.code == code) return &c;
  return nullptr;
}

// Supplies the list id for the sums below. An id that is not a VT_I4 is refused with E_FAIL and
// leaves the output untouched, so callers return before any SQL is built.
HRESULT CCoListaPlacPQV::SumsListId(LONG* id) {
  const Variant& v = GetId();
  if (v.vt != VT_I4) return E_FAIL;
  *id = v.lVal;
  return S_OK;
}

// A split's body on the list's connection: E_POINTER for a null result,
// E_FAIL without a connection, a failure raised inside as its HRESULT.
HRESULT CCoListaPlacPQV::OnSumsConnection(IUnknown** ppRs, const std::function<HRESULT(db::Connection&)>& body) {
  if (!ppRs) return E_POINTER;
  // The guard is given the interface id so that a failure is reported under IExListaPlacPQV_Kwoty.
  return com::guard([&]() -> HRESULT {
    // The local pointer holds the connection for as long as the body runs.
    auto c = GetDataConnection();
    return c ? body(*c) : E_FAIL;
  }, iid_of<IExListaPlacPQV_Kwoty>());
}

// ---- IListaPlacKwota ----

HRESULT CCoListaPlacPQV::PodajWartosc(VARIANT_BOOL vbGrupuj, IUnknown** ppRsWynik) {
  LONG id = 0;
  if (HRESULT hr = SumsListId(&id); FAILED(hr)) return hr;
  // The id is cast to long because the pattern uses %ld, while LONG need not be the same type on
  // each platform.
  return snapshot(GetDataConnection().get(),
                  format(kListSums, static_cast<long>(id), vbGrupuj ? L", up_IdPracownika" : L""), ppRsWynik);
}

// Grouping lists an employee once, even with several payouts or contracts on the list.
HRESULT CCoListaPlacPQV::get_Pracownicy(IUnknown** pprsPrac) {
  // Of the sums here only this one looks at the object's state; the others go by the id alone.
  if (GetState() != 3 && GetState() != 2) return E_FAIL;
  LONG id = 0;
  if (HRESULT hr = SumsListId(&id); FAILED(hr)) return hr;
  return snapshot(GetDataConnection().get(),
                  format(L"SELECT up_IdPracownika AS PRAC FROM plb_ListaPlac\nINNER JOIN plb_Wyplata ON "
                         L"lp_Id=wyp_IdListyPlac\nINNER JOIN plb_Umowa ON wyp_IdUmowy=up_Id\nWHERE lp_Id=%ld\nGROUP BY  "
                         L"up_IdPracownika\n",
                         static_cast<long>(id)),
                  pprsPrac);
}

// ---- IWartoscSkladnikaPlacowego ----

HRESULT CCoListaPlacPQV::GetComponentSums(VARIANT_BOOL vbPracownik, IUnknown** ppRs) {
  LONG id = 0;
  if (HRESULT hr = SumsListId(&id); FAILED(hr)) return hr;
  // The flag switches three places of the statement together: the column, the join to plb_Umowa
  // that supplies it, and the grouping key. Leaving out one of them would make the SQL invalid.
  const bool by = vbPracownik != VARIANT_FALSE;
  return snapshot(GetDataConnection().get(),
                  format(L"SELECT %ls wyps_IdSkladnika AS SKLADNIK, SUM(wyps_WartoscFin) AS SUMA\nFROM "
                         L"plb_listaplac\n\nINNER JOIN plb_Wyplata ON lp_Id=wyp_IdListyPlac\nINNER JOIN "
                         L"plb_WyplataSkladnik ON wyp_Id=wyps_IdWyplaty\n%ls\nWHERE lp_Id=%ld\nGROUP BY %ls "
                         L"wyps_IdSkladnika\n",
                         by ? L"up_IdPracownika AS PRAC, " : L"",
                         by ? L"INNER JOIN plb_Umowa ON wyp_IdUmowy=up_Id\n" : L"", static_cast<long>(id),
                         by ? L"up_IdPracownika, " : L""),
                  ppRs);
}

// ---- ILP_DaneKastela ----

namespace {

// The three booking reads: amount is the summed expression, further the
// column of the further date (null for none).
HRESULT booking(IUnknown* pDF, LONG lId, const wchar_t* amount, const wchar_t* further, DATE* month, DATE* pay,
                DATE* furtherDate, CY* sum, VARIANT* category) {
  // The output pointers are checked before the factory, so a call with both missing gets
  // E_INVALIDARG. The further date's pointer is needed only when a column for it is named.
  if (!month || !pay || !sum || !category || (further && !furtherDate)) return E_INVALIDARG;
  if (!pDF) return E_POINTER;
  ComPtr<IPtxDataFactory> factory;
  // An object that is no data factory is treated like a missing one, with E_POINTER; other
  // failures pass through unchanged.
  if (HRESULT hr = pDF->QueryInterface(iid_of<IPtxDataFactory>(), factory.put_void()); FAILED(hr))
    return hr == E_NOINTERFACE ? E_POINTER : hr;
  auto c = pavento::FactoryConnection(factory.get());
  if (!c) return E_FAIL;
  // Each "?=" puts a column into the next output parameter. Their order has to match outs below
  // and the indexes into held.
  std::wstring sql = L"SELECT\n\t?=lp_Miesiac,\n\t?=lp_IdKategorii,\n\t?=lp_Tytul,\n\t?=lp_DataWyplaty,\n\t?=SUM(";
  sql += amount;
  sql += L")";
  if (further) sql += std::wstring(L",\n\t?=") + further;
  // The columns beside the SUM have to be grouping keys. They come from the one list row, so there
  // is still a single group; the further date column must join the keys for the same reason.
  sql += format(L"\nFROM\n\tplb_ListaPlac INNER JOIN plb_Wyplata ON lp_Id=wyp_IdListyPlac\nWHERE lp_Id=%ld\n\tGROUP BY "
                L"lp_Miesiac, lp_DataWyplaty, lp_IdKategorii, lp_Tytul",
                static_cast<long>(lId));
  if (further) sql += std::wstring(L", ") + further;
  sql += L"\n";
  // One entry per "?=" above, in the same order. The sixth serves the further date and is left out
  // of the count when there is none.
  const SqlOutParam outs[] = {{db::adDate, 8}, {db::adInteger, 4}, {db::adVarWChar, 50},
                                      {db::adDate, 8}, {db::adCurrency, 8}, {db::adDate, 8}};
  const LONG count = further ? 6 : 5;
  VARIANT values[6];
  // All six are initialised, even when five are filled, because all six are taken over below.
  for (VARIANT& v : values) VariantInit(&v);
  HRESULT hr = exeSql_GetParams(c.get(), sql, outs, count, values);
  std::vector<Variant> held;
  // The values are taken over before the result is checked, so whatever was filled in is released
  // on the failure path too.
  for (VARIANT& v : values) held.push_back(Variant::attach(v));
  if (FAILED(hr)) return hr;
  Variant d;
  // The outputs are written one after another, so a conversion that fails later leaves the earlier
  // ones already set. Callers should use them only on success.
  if (FAILED(hr = held[0].change_type(VT_DATE, &d))) return hr;
  *month = d.date;
  // Copied as a variant, so a list without a category hands back NULL. VariantCopy clears the
  // target first, so the caller must pass an initialised variant.
  if (FAILED(hr = VariantCopy(category, &held[1]))) return hr;
  if (FAILED(hr = held[3].change_type(VT_DATE, &d))) return hr;
  *pay = d.date;
  Variant cy;
  if (FAILED(hr = held[4].change_type(VT_CY, &cy))) return hr;
  *sum = cy.cyVal;
  if (further) {
    if (FAILED(hr = held[5].change_type(VT_DATE, &d))) return hr;
    *furtherDate = d.date;
  }
  return S_OK;
}

}  // namespace

// Taxable benefits paid by ZUS are taken off the gross before summing: a gross of 5000 with 800 of
// such benefits counts as 4200. There is no further date, so null stands for both its column and
// its pointer.
HRESULT CCoListaPlacPQV::GetBookingGross(IUnknown* pDF, LONG lId, DATE* pdtMiesiac, DATE* pdtDataWyplaty,
                                         CY* pcyKwota, VARIANT* pvKategoria, void*) {
  return booking(pDF, lId, L"wyp_BruttoDuze - wyp_ZUSZasilkiBr", nullptr, pdtMiesiac, pdtDataWyplaty, nullptr,
                 pcyKwota, pvKategoria);
}

// Sums the employer's ZUS cost, and hands back the list's contribution date as the further date.
HRESULT CCoListaPlacPQV::GetBookingEmployerZus(IUnknown* pDF, LONG lId, DATE* pdtMiesiac, DATE* pdtDataWyplaty,
                                               DATE* pdtDataSkladek, CY* pcyKwota, VARIANT* pvKategoria, void*) {
  return booking(pDF, lId, L"wyp_ZUSFirma", L"lp_DataSkladek", pdtMiesiac, pdtDataWyplaty, pdtDataSkladek, pcyKwota,
                 pvKategoria);
}

// Sums the tax advances, with the list's advance date as the further date.
HRESULT CCoListaPlacPQV::GetBookingTaxAdvances(IUnknown* pDF, LONG lId, DATE* pdtMiesiac, DATE* pdtDataWyplaty,
                                               DATE* pdtDataZaliczek, CY* pcyKwota, VARIANT* pvKategoria, void*) {
  return booking(pDF, lId, L"wyp_ZaliczkaNaPodatek", L"lp_DataZaliczek", pdtMiesiac, pdtDataWyplaty, pdtDataZaliczek,
                 pcyKwota, pvKategoria);
}

// ---- IExListaPlacPQV_Kwoty ----

namespace {

// "SUM(ISNULL(kkwp_Wsp1,0)) AS kkwp_SumaWsp1, ..." over each card: a
// coefficient left empty counts as 0.
std::wstring card_sums() {
  // Gives one row per card with ten sums. Joining it beside the positions lets a share be divided
  // by its card's total without a grouping in the outer query.
  std::wstring s = L"(SELECT kkwp_IdKarty";
  for (int k = 1; k <= 10; ++k)
    s += format(L", SUM(ISNULL(kkwp_Wsp%d,0)) AS kkwp_SumaWsp%d", k, k);
  return s + L" FROM kw_Pozycja GROUP BY kkwp_IdKarty)";
}

// The card of the payout's employee for the list's month; a card without
// positions is no card.
constexpr wchar_t kCardJoin[] =
    L"LEFT JOIN kw__Karta ON ((up_IdPracownika=kkw_IdPracownika) AND (YEAR(lp_Miesiac)=YEAR(kkw_Miesiac)) AND "
    L"(MONTH(lp_Miesiac)=MONTH(kkw_Miesiac)) AND EXISTS (SELECT kkwp_Id FROM kw_Pozycja WHERE kkwp_IdKarty=kkw_Id))";
// Each cost centre and each order, plus a NULL row on either side. Used as a cross join, this
// offers every pair, and the WHERE condition then keeps the fitting one. Without the NULL rows, a
// position lacking a cost centre or an order would find no partner and its amount would be lost.
constexpr wchar_t kTargets[] =
    L"((SELECT NULL AS stm_Id) UNION ALL (SELECT stm_Id FROM st_MPK)) AS A, "
    L"((SELECT NULL AS zlpz_Id) UNION ALL (SELECT zlpz_Id FROM zlp__Zlecenie)) AS B";
// The NULL cases are spelled out because NULL = NULL is not true in SQL. A position on cost centre
// 5 without an order keeps just the pair (5, NULL).
constexpr wchar_t kOnPosition[] =
    L"((((kkwp_MPK IS NULL) AND (stm_Id IS NULL)) OR (kkwp_MPK=stm_Id)) AND (((kkwp_Zlecenie IS NULL) AND (zlpz_Id "
    L"IS NULL)) OR (kkwp_Zlecenie=zlpz_Id)))";

// The split of the code's amount a by the coefficient column p, each
// payout's rows apart, added up per employee and target, the largest
// absolute amount of an employee first: a payout not divided (coefficient
// number 0, or no card) whole on no cost centre and no order; else a row per
// card position on its cost centre and order; and when the coefficient adds
// up to 0 over the card, the whole amount on no cost centre and no order
// (the positions' rows then carry 0).
std::wstring amount_split(const AmountCode& code, long id) {
  const wchar_t* p = code.coefficient;
  const wchar_t* a = code.amount;
  // The coefficient number is joined ON 1=1, so it stands beside each payout. This counts on a
  // single row in kw_Parametr: an empty table would leave no rows, and a second one would repeat
  // the amounts.
  const std::wstring from = format(L"  FROM plb_ListaPlac\n  INNER JOIN plb_wyplata ON lp_Id=wyp_Idlistyplac\n  INNER "
                                   L"JOIN plb_Umowa ON wyp_IdUmowy=up_Id\n  INNER JOIN (SELECT %ls FROM kw_Parametr) AS C "
                                   L"ON 1=1\n  ",
                                   p);
  // Swaps the leading LEFT (4 characters) for INNER. The two later parts of the union are about
  // payouts that do have a card.
  std::wstring inner_card = std::wstring(kCardJoin).replace(0, 4, L"INNER");
  std::wstring s = L"SELECT up_IdPracownika, stm_Id, zlpz_Id, KwotaWyliczona FROM\n(SELECT up_IdPracownika, stm_Id, "
                   L"zlpz_Id, SUM(KwotaWyliczona) AS KwotaWyliczona FROM\n (SELECT up_IdPracownika, NULL AS stm_Id, NULL "
                   L"AS zlpz_Id, ";
  s += std::wstring(a) + L" AS KwotaWyliczona\n" + from + kCardJoin;
  s += format(L"\n  WHERE (lp_Id=%ld) AND ((%ls=0) OR (kkw_Id IS NULL))\n UNION ALL\n  SELECT up_IdPracownika, stm_Id, "
              L"zlpz_Id, CASE",
              id, p);
  // The number chosen, 1 to 10, selects the coefficient column. A card total of 0 gives 0 here and
  // so avoids a division by zero. Each share is rounded to 2 places: 100.00 over three equal
  // coefficients gives 33.33 three times, 0.01 short, which GetAmountByCode() puts right.
  for (int k = 1; k <= 10; ++k)
    s += format(L"\n\t WHEN %ls=%d THEN CASE WHEN kkwp_SumaWsp%d=0 THEN 0 ELSE ROUND((%ls*ISNULL(kkwp_Wsp%d,0))/"
                L"kkwp_SumaWsp%d,2) END",
                p, k, k, a, k, k);
  s += L"\n\t END\n" + from + inner_card + L"\n  INNER JOIN kw_Pozycja ON kkwp_IdKarty=kkw_Id\n  INNER JOIN " +
       card_sums() + L" AS D ON kw_Pozycja.kkwp_IdKarty = D.kkwp_IdKarty,\n  " + kTargets + L"\n";
  // The condition on the coefficient keeps out payouts that the first part has already taken
  // whole; the target condition narrows the cross join to the position's own pair.
  s += format(L"  WHERE (lp_Id=%ld) AND (%ls>0) AND %ls\n UNION ALL\n  SELECT up_IdPracownika, NULL, NULL, ", id, p,
              kOnPosition);
  // Joined to the card's totals but not to its positions, so the whole amount appears once per
  // payout and not once per position.
  s += std::wstring(a) + L"\n" + from + inner_card + L"\n  INNER JOIN " + card_sums() + L" AS D ON D.kkwp_IdKarty = kkw_Id\n";
  s += format(L"  WHERE (lp_Id=%ld) AND (", id);
  // Tests only the total that belongs to the chosen coefficient number, since the other nine say
  // nothing about this amount.
  for (int k = 1; k <= 10; ++k) s += format(L"%ls((%ls=%d) AND (kkwp_SumaWsp%d=0))", k > 1 ? L" OR " : L"", p, k, k);
  // GetAmountByCode() depends on this order: an employee's rows have to be adjacent, with the
  // largest absolute amount first. The ids at the end settle ties, so the same row gets the
  // rounding difference each time.
  s += L")\n ) AS E\n GROUP BY up_IdPracownika, stm_Id, zlpz_Id) AS I\nORDER BY up_IdPracownika ASC, "
       L"ABS(KwotaWyliczona) DESC, stm_Id ASC, zlpz_Id ASC";
  return s;
}

// The component split: type 0 whole on the component's own cost centre and
// order; type 1 by the card (the whole value on no cost centre and no order
// without a card, or when the component's coefficient adds up to 0 over it).
std::wstring component_split(long id, bool values) {
  // Shared by the three parts of the union. The card is joined with LEFT here, so components of
  // employees without a card stay in.
  const std::wstring from =
      std::wstring(L"FROM plb_ListaPlac INNER JOIN plb_Wyplata ON lp_Id=wyp_IdListyPlac INNER JOIN plb_WyplataSkladnik "
                   L"ON wyp_Id=wyps_IdWyplaty INNER JOIN plb_Umowa ON wyp_IdUmowy=up_Id ") +
      kCardJoin + L" INNER JOIN plb_Skladnik ON wyps_IdSkladnika=sp_Id ";
  // The card total for the coefficient that the component itself names; unlike amount_split(), the
  // number comes from the component and not from kw_Parametr.
  std::wstring sum_case = L"CASE sp_KWWspolczynnik";
  for (int k = 1; k <= 10; ++k) sum_case += format(L" WHEN %d THEN kkwp_SumaWsp%d", k, k);
  sum_case += L" END";
  std::wstring s = L"(SELECT wyps_IdSkladnika, up_IdPracownika, stm_Id, zlpz_Id";
  // Without values the rows carry keys only, which is enough for GetGroupingKeys(). The other two
  // parts must leave out the same column, as the parts of a union need equal column counts.
  if (values) s += L", wyps_WartoscFin AS KwotaWyliczona";
  s += L" " + from + L", " + kTargets;
  // The component's own cost centre and order are matched like a position's, with the NULL cases
  // written out, so a component without either lands on the NULL pair.
  s += format(L" WHERE (lp_Id=%ld) AND (sp_KWTyp=0) AND ((((sp_KWMPK IS NULL) AND (stm_Id IS NULL)) OR "
              L"(sp_KWMPK=stm_Id)) AND (((sp_KWZlecenie IS NULL) AND (zlpz_Id IS NULL)) OR (sp_KWZlecenie=zlpz_Id)))",
              id);
  s += L" UNION ALL SELECT wyps_IdSkladnika, up_IdPracownika, stm_Id, zlpz_Id";
  if (values) {
    // The order of the tests matters: no card gives the whole value, then a total of 0 gives 0,
    // and only after that is it divided. Without a card the position's columns are NULL too, so
    // the target condition puts the value on no cost centre and no order.
    s += L", CASE WHEN (kkw_Id IS NULL) THEN wyps_WartoscFin WHEN " + sum_case + L"=0 THEN 0 ELSE CASE";
    for (int k = 1; k <= 10; ++k)
      s += format(L" WHEN sp_KWWspolczynnik=%d THEN ROUND((wyps_WartoscFin*ISNULL(kkwp_Wsp%d,0))/kkwp_SumaWsp%d,2)",
                  k, k, k);
    s += L" END END AS KwotaWyliczona";
  }
  // Both joins are LEFT, so that a payout without a card survives to reach the first branch of the
  // CASE.
  s += L" " + from + L"LEFT JOIN kw_Pozycja ON kkwp_IdKarty=kkw_Id LEFT JOIN " + card_sums() +
       L" AS C ON kw_Pozycja.kkwp_IdKarty = C.kkwp_IdKarty, " + kTargets;
  s += format(L" WHERE (lp_Id=%ld) AND (sp_KWTyp=1) AND %ls", id, kOnPosition);
  // The whole value on no cost centre and no order where the card's
  // coefficients add up to 0: its keys are grouping keys too.
  s += std::wstring(L" UNION ALL SELECT wyps_IdSkladnika, up_IdPracownika, NULL, NULL") +
       (values ? L", wyps_WartoscFin " : L" ") +
       std::wstring(from).replace(from.find(L"LEFT JOIN kw__Karta"), 4, L"INNER") + L"INNER JOIN " + card_sums() +
       L" AS C ON C.kkwp_IdKarty = kkw_Id";
  s += format(L" WHERE (lp_Id=%ld) AND (sp_KWTyp=1) AND (", id) + sum_case + L"=0)";
  return s + L") AS D";
}

// Treats any non-zero value as true, not just VARIANT_TRUE.
bool on(VARIANT_BOOL v) { return v != VARIANT_FALSE; }

// Which keys a result is grouped by. It is filled by position, in the order employee, cost centre,
// order.
struct Keys {
  bool employee, centre, order;
};

// An in-memory result: SKLADNIK when asked, the chosen keys, SUMA.
ComPtr<db::Recordset> result_set(const Keys& k, bool component) {
  auto rs = db::Recordset::Create();
  // The recordset has no connection behind it, so it needs the client cursor, and its fields must
  // be appended before Open().
  rs->CursorLocation(db::adUseClient);
  auto f = rs->Fields();
  if (component) f->Append(L"SKLADNIK", db::adInteger, 4);
  if (k.employee) f->Append(L"PRAC", db::adInteger, 4);
  // The cost centre and the order may be NULL, for amounts that belong to none; the employee is
  // always known.
  if (k.centre) f->Append(L"MPK", db::adInteger, 4, db::adFldMayBeNull | db::adFldIsNullable);
  if (k.order) f->Append(L"ZLECENIE", db::adInteger, 4, db::adFldMayBeNull | db::adFldIsNullable);
  f->Append(L"SUMA", db::adCurrency, 8);
  rs->Open();
  return rs;
}

// An absent key is written as NULL, the counterpart of key_of(), so "no cost centre" survives the
// way from the SQL rows to the result.
Variant key_value(const std::optional<LONG>& v) { return v ? Variant(int32_t{*v}) : Variant::null(); }
std::optional<LONG> key_of(const VARIANT& v) {
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) return std::nullopt;
  return Variant(v).to_long();
}

using GroupKey = std::tuple<std::optional<LONG>, std::optional<LONG>, std::optional<LONG>>;

// The component and the keys have to agree with those given to result_set(), because a column is
// written only if it was appended there.
void append(db::Recordset& rs, const Keys& k, const std::optional<LONG>& component, const GroupKey& key, int64_t sum) {
  rs.AddNew();
  auto f = rs.Fields();
  if (component) f->Item(L"SKLADNIK")->Value(Variant(int32_t{*component}));
  if (k.employee) f->Item(L"PRAC")->Value(key_value(std::get<0>(key)));
  if (k.centre) f->Item(L"MPK")->Value(key_value(std::get<1>(key)));
  if (k.order) f->Item(L"ZLECENIE")->Value(key_value(std::get<2>(key)));
  f->Item(L"SUMA")->Value(Variant::currency(sum));
  rs.Update();
}

HRESULT hand_out(ComPtr<db::Recordset> rs, IUnknown** out) {
  if (!out) return E_POINTER;
  // After the appends the last row is current, so the cursor goes back to the start for the
  // reader. MoveFirst() on an empty recordset would raise an error.
  if (rs->RecordCount() > 0) rs->MoveFirst();
  *out = static_cast<IUnknown*>(rs.detach());
  return S_OK;
}

}  // namespace

// Works in three passes: each employee's whole amount, the rounded split, then the split corrected
// to the whole and added up by the chosen keys. The correction is made before grouping, so the
// total is the same whichever keys are asked for.
HRESULT CCoListaPlacPQV::GetAmountByCode(LONG lKod, VARIANT_BOOL vbPracownik, VARIANT_BOOL vbZlecenie,
                                         VARIANT_BOOL vbMpk, IUnknown** ppRs) {
  LONG id = 0;
  if (HRESULT hr = SumsListId(&id); FAILED(hr)) return hr;
  const AmountCode* code = find_amount_code(lKod);
  if (!code) return E_INVALIDARG;
  // Mind the order: the method takes the order flag before the cost centre flag, while Keys has
  // the cost centre first.
  const Keys keys{on(vbPracownik), on(vbMpk), on(vbZlecenie)};
  return OnSumsConnection(ppRs, [&](db::Connection& c) -> HRESULT {
    // Each employee's whole amount over the list.
    std::map<LONG, int64_t> whole;
    auto w = rows(c, format(L"SELECT up_IdPracownika, SUM(%ls) AS SumaStara FROM plb_ListaPlac INNER JOIN plb_Wyplata ON "
                             L"lp_Id=wyp_IdListyPlac INNER JOIN plb_Umowa ON wyp_IdUmowy=up_Id WHERE lp_Id=%ld GROUP BY "
                             L"up_IdPracownika",
                             code->amount, static_cast<long>(id)));
    for (; !w->EndOfFile(); w->MoveNext())
      whole[w->Fields()->Item(LONG{0})->Value().to_long()] = money(w->Fields()->Item(LONG{1})->ValueRef());
    auto split = rows(c, amount_split(*code, static_cast<long>(id)));
    // Per employee, the rows and their sum; the difference goes to the
    // employee's first row (the largest absolute amount).
    struct Row {
      LONG employee;
      std::optional<LONG> centre, order;
      int64_t sum;
    };
    std::vector<Row> all;
    // What the rounded rows add up to per employee. It is complete only once all rows are read, so
    // the correction needs a second loop.
    std::map<LONG, int64_t> computed;
    auto f = split->Fields();
    for (; !split->EndOfFile(); split->MoveNext()) {
      Row r{f->Item(LONG{0})->Value().to_long(), key_of(f->Item(LONG{1})->ValueRef()), key_of(f->Item(LONG{2})->ValueRef()),
            money(f->Item(LONG{3})->ValueRef())};
      computed[r.employee] += r.sum;
      all.push_back(r);
    }
    std::map<GroupKey, int64_t> groups;
    for (size_t i = 0; i < all.size(); ++i) {
      Row& r = all[i];
      // A change of employee marks the first row, which the SQL order makes the largest. With
      // 100.00 split into three times 33.33, the first row becomes 33.34.
      if (i == 0 || all[i - 1].employee != r.employee) r.sum += whole[r.employee] - computed[r.employee];
      // A key not asked for is left empty, so rows that differ only in it fall into one group.
      // With no key chosen there is a single group for the whole list.
      const GroupKey key{keys.employee ? std::optional<LONG>(r.employee) : std::nullopt,
                    keys.centre ? r.centre : std::nullopt, keys.order ? r.order : std::nullopt};
      groups[key] += r.sum;
    }
    auto rs = result_set(keys, false);
    // The map hands the groups out sorted by employee, cost centre and order, with an empty key
    // before any number.
    for (const auto& [key, sum] : groups) append(*rs, keys, std::nullopt, key, sum);
    return hand_out(rs, ppRs);
  });
}

// The database does the grouping here, and one correction covers the whole list, where
// GetAmountByCode() corrects each employee apart.
HRESULT CCoListaPlacPQV::GetComponentSumsGrouped(VARIANT_BOOL vbPracownik, VARIANT_BOOL vbZlecenie, VARIANT_BOOL vbMpk,
                                                 IUnknown** ppRs) {
  LONG id = 0;
  if (HRESULT hr = SumsListId(&id); FAILED(hr)) return hr;
  const Keys keys{on(vbPracownik), on(vbMpk), on(vbZlecenie)};
  return OnSumsConnection(ppRs, [&](db::Connection& c) -> HRESULT {
    // sel and grp must name the same keys. Each starts with a comma because the component always
    // comes before them.
    const std::wstring sel = std::wstring(keys.employee ? L", up_IdPracownika AS PRAC" : L"") +
                             (keys.centre ? L", stm_Id AS MPK" : L"") + (keys.order ? L", zlpz_Id AS ZLECENIE" : L"");
    const std::wstring grp = std::wstring(keys.employee ? L", up_IdPracownika" : L"") + (keys.centre ? L", stm_Id" : L"") +
                             (keys.order ? L", zlpz_Id" : L"");
    // The descending sum puts the largest row first, which is where the correction goes; the ids
    // after it settle ties.
    auto main = rows(c, L"SELECT wyps_IdSkladnika AS SKLADNIK " + sel + L", SUM(KwotaWyliczona) AS SUMA FROM " +
                             component_split(static_cast<long>(id), true) + L" GROUP BY wyps_IdSkladnika " + grp +
                             L" ORDER BY SUMA DESC, wyps_IdSkladnika" + grp);
    // Read straight from the components without the split, so it is free of rounding and serves as
    // the figure to reach.
    auto total = rows(c, format(L"SELECT SUM(wyps_WartoscFin) AS SUMA FROM plb_listaplac INNER JOIN plb_Wyplata ON "
                                 L"lp_Id=wyp_IdListyPlac INNER JOIN plb_WyplataSkladnik ON wyp_Id=wyps_IdWyplaty WHERE "
                                 L"lp_Id=%ld",
                                 static_cast<long>(id)));
    struct Row {
      LONG component;
      GroupKey key;
      int64_t sum;
    };
    std::vector<Row> all;
    int64_t split = 0;
    auto f = main->Fields();
    for (; !main->EndOfFile(); main->MoveNext()) {
      Row r{f->Item(L"SKLADNIK")->Value().to_long(), {}, money(f->Item(L"SUMA")->ValueRef())};
      // Only the columns named in sel exist in the rows, so the keys not chosen are not looked up
      // and stay empty.
      if (keys.employee) std::get<0>(r.key) = key_of(f->Item(L"PRAC")->ValueRef());
      if (keys.centre) std::get<1>(r.key) = key_of(f->Item(L"MPK")->ValueRef());
      if (keys.order) std::get<2>(r.key) = key_of(f->Item(L"ZLECENIE")->ValueRef());
      split += r.sum;
      all.push_back(r);
    }
    // The list-wide difference lands on the row of the largest sum.
    if (!all.empty()) all.front().sum += money(total->Fields()->Item(LONG{0})->ValueRef()) - split;
    auto rs = result_set(keys, true);
    // The rows keep the order of the query, largest sum first, apart from the effect of the
    // correction.
    for (const Row& r : all) append(*rs, keys, r.component, r.key, r.sum);
    return hand_out(rs, ppRs);
  });
}

// Uses the same split as GetComponentSumsGrouped() without its amounts, so the keys found here are
// those its rows can carry.
HRESULT CCoListaPlacPQV::GetGroupingKeys(VARIANT_BOOL vbPracownik, VARIANT_BOOL vbZlecenie, VARIANT_BOOL vbMpk,
                                         IUnknown** ppRs) {
  LONG id = 0;
  if (HRESULT hr = SumsListId(&id); FAILED(hr)) return hr;
  const Keys keys{on(vbPracownik), on(vbMpk), on(vbZlecenie)};
  // Without a key both the column list and the GROUP BY would be empty, which is not valid SQL.
  if (!keys.employee && !keys.centre && !keys.order) return E_INVALIDARG;
  std::wstring sel, grp;
  auto add = [&](bool chosen, const wchar_t* s, const wchar_t* g) {
    if (!chosen) return;
    // The comma operator puts both additions under the one condition, so sel and grp get their
    // separators together.
    if (!sel.empty()) sel += L",", grp += L",";
    sel += s;
    grp += g;
  };
  add(keys.employee, L"up_IdPracownika AS PRAC", L"up_IdPracownika");
  add(keys.centre, L"stm_Id AS MPK", L"stm_Id");
  add(keys.order, L"zlpz_Id AS ZLECENIE", L"zlpz_Id");
  // There is no ORDER BY, so a caller must not count on the order of the rows.
  return snapshot(GetDataConnection().get(),
                  L"SELECT " + sel + L" FROM " + component_split(static_cast<long>(id), false) + L" GROUP BY " + grp,
                  ppRs);
}

}  // namespace payroll::lists
