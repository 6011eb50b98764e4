// The month sums of the employee's other payouts and the earlier-payout
// sums, loaded once in the life of a payout.
#include <string_view>

#include "base/object/sqlhelpers.h"
#include "payroll/payout/queries.h"
#include "payroll/payout/slots.h"
#include "payroll/stages/common.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"
#include "varimo/rs_sql.h"

namespace stages {

using namespace detail;
using com::Variant;
namespace slot = payout::slot;

// An alias that was not loaded, or is misspelt, reads as zero and is not inserted. This is what
// lets the earlier-payout set go without the aliases it does not carry.
CY SumSet::operator[](std::wstring_view alias) const {
  auto it = values.find(alias);
  return it == values.end() ? CY{} : it->second;
}

namespace {

// The summed columns: alias, column, in the earlier-payout set too.
struct Summed {
  // The key of the sum in SumSet and also its column name in the SELECT.
  const wchar_t* alias;
  const wchar_t* column;
  // When false, the sum is still selected for the earlier-payout set but not stored there, so
  // reading it gives zero.
  bool earlier;
};
// The order matters: PayoutSumsSelect writes the columns in this order and CalcYearToDateSums
// reads them back by position. A new entry needs no other change for its sum to be loaded.
constexpr Summed kSummed[] = {
    {L"PodstUbEmerRent", L"wyp_PodstUbEmerRent", true},
    {L"PodstUbChorWyp", L"wyp_PodstUbChorWyp", true},
    {L"PodstUbEmerRentOryg", L"wyp_PodstUbEmerRentOryg", true},
    {L"PodstUbFEP", L"wyp_PodstUbFEP", true},
    {L"PodstUbZdr", L"wyp_PodstUbZdr", true},
    {L"PodstUbZdrOdl", L"wyp_PodstUbZdrOdl", false},
    {L"PodstUbZdrNieodlNieogr", L"wyp_PodstUbZdrNieodlNieogr", false},
    {L"ZusEmer1Prac", L"wyp_ZusEmer1Prac", true},
    {L"ZusEmer2Prac", L"wyp_ZusEmer2Prac", true},
    {L"ZusEmer1Firma", L"wyp_ZusEmer1Firma", true},
    {L"ZusRentPrac", L"wyp_ZusRentPrac", true},
    {L"ZusRentFirma", L"wyp_ZusRentFirma", true},
    {L"ZusChorPrac", L"wyp_ZusChorPrac", true},
    {L"ZusWypFirma", L"wyp_ZusWypFirma", true},
    {L"ZusPracOdl", L"wyp_ZUSPracOdl", true},
    {L"FP", L"wyp_FP", true},
    {L"FGSP", L"wyp_FGSP", true},
    {L"FEP", L"wyp_FEP", true},
    {L"UbezpZdrowotne", L"wyp_UbezpZdrowotne", true},
    {L"UbezpZdrowotne2", L"wyp_UbezpZdrowotne2", true},
    {L"UbezpZdrowotneNieodlNieogr", L"wyp_UbezpZdrowotneNieodlNieogr", false},
    {L"BruttoDuze", L"wyp_BruttoDuze", true},
    {L"KosztUzysk", L"wyp_KosztUzysk", true},
    {L"KosztUzyskMc", L"wyp_KosztUzyskMc", true},
    {L"KosztUzyskDeklRoczne", L"wyp_KosztUzyskDeklRoczne", false},
    {L"Podatek", L"wyp_Podatek", true},
    {L"Odliczenia", L"wyp_Odliczenia", true},
    {L"ZaliczkaObliczona", L"wyp_ZaliczkaObliczona", true},
    {L"ZaliczkaNaPodatek", L"wyp_ZaliczkaNaPodatek", true},
    {L"PrzychodObjetyZwolnieniemZPIT", L"wyp_PrzychodObjetyZwolnieniemZPIT", true},
    {L"PodstUbEmReZeZwolnionych", L"wyp_PodstUbEmReZeZwolnionych", true},
    {L"PodstUbChWyZeZwolnionych", L"wyp_PodstUbChWyZeZwolnionych", true},
    {L"PodstUbZdrZeZwolnionych", L"wyp_PodstUbZdrZeZwolnionych", true},
    {L"ZusPracEmReZeZwolnionych", L"wyp_ZusPracEmReZeZwolnionych", true},
    {L"ZusPracChWyZeZwolnionych", L"wyp_ZusPracChWyZeZwolnionych", true},
    {L"ZusPracZdrZeZwolnionych", L"wyp_ZusPracZdrZeZwolnionych", true},
};

// Gives zero both for a result without rows and for a NULL value.
Money Field(db::Recordset* rs, LONG index) {
  return rs->EndOfFile() ? 0 : MoneyValue(rs->Fields()->Item(index)->Value());
}

// The sums of the payouts, one column per kSummed entry in order, then the employer's PPK.
const std::wstring& PayoutSumsSelect() {
  // Built once and reused. The text ends in an open BETWEEN, so the caller must append the two
  // dates first and any further AND conditions after them. Its one placeholder takes the
  // employee's id.
  static const std::wstring text = [] {
    std::wstring sql = L"SELECT ";
    bool comma = false;
    for (const Summed& s : kSummed) {
      sql += comma ? L", " : L"";
      sql += L"ISNULL(SUM(" + std::wstring(s.column) + L"),0) AS " + s.alias;
      comma = true;
    }
    // Stays behind the kSummed columns, because the reader takes it from the first position after
    // them.
    sql += L", ISNULL(SUM(wyp_WplataPodstPracodawcyPPK),0) + ISNULL(SUM(wyp_WplataDodatkPracodawcyPPK),0) AS "
           L"PPKPracodawcy";
    sql += L" FROM plb_Wyplata LEFT JOIN plb_ListaPlac ON wyp_IdListyPlac = lp_Id LEFT JOIN plb_Umowa ON "
           L"wyp_IdUmowy = up_Id WHERE up_IdPracownika = ? AND lp_DataWyplaty BETWEEN ";
    return sql;
  }();
  return text;
}

}  // namespace

// Despite its name it sums one calendar month, that of the given date. The month set covers the
// employee's other payouts, the earlier set those with a lower id. With payouts 5, 7 and 9 in the
// month, payout 7 gets 5 and 9 in the month set but just 5 in the earlier set.
HRESULT CalcYearToDateSums(payout::CCoWyplataPQV& w, DATE date, bool dateValid, bool earlier) {
  StageState& st = State(w);
  SumSet& set = earlier ? st.earlier : st.month;
  // A loaded set is kept as it is, even when the call brings another date or an invalid one.
  if (set.loaded) return S_OK;
  return com::guard([&]() -> HRESULT {
    if (!dateValid) return E_FAIL;
    Payout p(w);
    db::Connection* c = p.Connection();
    const LONG employee = p.Keys().employeeId;
    const std::wstring first = MonthFirstSql(date), last = MonthLastSql(date);
    const std::wstring between = first + L" AND " + last;
    const bool saved = w.GetState() != PTX_STATE_NEW;

    std::wstring sql = PayoutSumsSelect() + between;
    // The ids must follow the order of the question marks: employee first, then the payout. The
    // named lists keep their arrays alive until the end of the block, so they can be handed to
    // several queries.
    std::initializer_list<LONG> own_none = {employee}, own_id = {employee, p.Id()};
    // The earlier set takes lower ids only, while the month set of a saved payout leaves out just
    // the payout itself. A new payout gets no exclusion, and its query then has one placeholder,
    // which is why own_none is passed.
    if (earlier) sql += L" AND (wyp_Id<?)";
    else if (saved) sql += L" AND (wyp_Id<>?)";
    com::ComPtr<db::Recordset> rs = payout::OpenWithIds(c, sql, earlier || saved ? own_id : own_none);
    LONG column = 0;
    for (const Summed& s : kSummed) {
      if (s.earlier || !earlier) set.values[s.alias] = Cy(Field(rs.get(), column));
      // Advances for skipped entries too, since their columns are in the result. Otherwise each
      // later alias would get its neighbour's sum.
      ++column;
    }
    set.values[L"PPKPracodawcy"] = Cy(Field(rs.get(), column));
    // Copied before the bills are added, so PodstUbEmerRentOryg keeps the payouts alone. With 3000
    // from payouts and 1000 from bills, PodstUbEmerRentOrygRach becomes 4000 and
    // PodstUbEmerRentOryg stays 3000. FP has no such twin and takes the bills in directly.
    set.values[L"PodstUbEmerRentOrygRach"] = set.values[L"PodstUbEmerRentOryg"];

    if (payout::HasBills(c, employee)) {
      // Bills are chosen by their issue date in the month, on contracts with ucp_RodzajUmowy = 2.
      // No payout id limits them, so the earlier set receives the same bill sums as the month set.
      com::ComPtr<db::Recordset> bills = payout::OpenWithIds(
          c,
          L"SELECT  ISNULL(SUM(ru_PodstUbEmerRent),0) AS RachPodstUbEmRe, ISNULL(SUM(ru_FP),0) AS RachFP FROM "
          L"plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP ON ucp_Id = ru_IdUmowy AND ucp_RodzajUmowy = 2 WHERE "
          L"ucp_IdPracownika = ? AND (ru_DataWystawienia >= " + first + L" AND ru_DataWystawienia <= " + last + L")",
          {employee});
      set.values[L"PodstUbEmerRentOrygRach"].int64 += Field(bills.get(), 0);
      set.values[L"FP"].int64 += Field(bills.get(), 1);
    }
    // The earlier set ends here. The component and working-time sums below are loaded for the
    // month set alone.
    if (earlier) {
      set.loaded = true;
      return S_OK;
    }

    // The first two sums add every selected row as it stands, while the two CASE sums subtract
    // components with sp_Rodzaj = 1. If sp_Typ 20 has 300 of another sp_Rodzaj and 50 with
    // sp_Rodzaj = 1, WartoscFin gets 350 and WartoscFinAkordProwizja 250. The last %ls receives
    // both dates joined by AND, and the id condition goes on the end to keep the placeholders in
    // order.
    com::ComPtr<db::Recordset> parts = payout::OpenWithIds(
        c, Sql(L"SELECT ISNULL(SUM(wyps_WartoscNom),0) AS WartoscNom, ISNULL(SUM(wyps_WartoscFin),0) AS WartoscFin, "
               L"ISNULL(SUM(CASE WHEN sp_Typ IN (%d, %d) THEN (CASE WHEN sp_Rodzaj = %d THEN -wyps_WartoscFin ELSE "
               L"wyps_WartoscFin END) ELSE 0 END),0) AS WartoscFinAkordProwizja, "
               L"ISNULL(SUM(CASE WHEN sp_Typ = %d THEN (CASE WHEN sp_Rodzaj = %d THEN -wyps_WartoscNom ELSE "
               L"wyps_WartoscNom END) ELSE 0 END),0) AS WartoscNomUzupMin "
               // Inner joins: the conditions below need a row of every table, and the employee's
               // contracts lead the plan instead of a scan of every payout's components.
               L"FROM plb_WyplataSkladnik INNER JOIN plb_Skladnik ON wyps_IdSkladnika = sp_Id INNER JOIN plb_Wyplata "
               L"ON wyps_IdWyplaty = wyp_Id INNER JOIN plb_ListaPlac ON wyp_IdListyPlac = lp_Id INNER JOIN plb_Umowa "
               L"ON wyp_IdUmowy = up_Id WHERE wyps_Opodatkowany = 1 AND wyps_Typ <> 2 AND up_IdPracownika = ? "
               L"AND lp_DataWyplaty BETWEEN %ls AND sp_NieUwzglDoMinimalnej = 0",
               20, 21, 1, 11, 1, between) +
               (saved ? L" AND (wyp_Id<>?)" : L""),
        saved ? own_id : own_none);
    LONG sum = 0;
    // The aliases are matched to the columns by position, so this list must keep the order of the
    // SELECT above.
    for (const wchar_t* a : {L"WartoscNom", L"WartoscFin", L"WartoscFinAkordProwizja", L"WartoscNomUzupMin"})
      set.values[a] = Cy(Field(parts.get(), sum++));

    // The inner query takes the largest figure of each contract and the outer one adds the
    // contracts up, so a contract with several payouts counts once. Two payouts of 160 on one
    // contract and one of 80 on another give 240, not 400. The payout's own contract is left out.
    com::ComPtr<db::Recordset> minutes = payout::OpenWithIds(
        c, L"SELECT ISNULL(SUM(GodzDoPrzepr),0) AS GodzDoPrzeprNaWyplPozaUmowa, ISNULL(SUM(GodzPrzepr),0) AS "
           L"GodzPrzeprNaWyplPozaUmowa FROM (SELECT MAX(wyp_StatGodzDoPrzepr) AS GodzDoPrzepr, "
           L"MAX(wyp_StatGodzPrzepr) AS GodzPrzepr FROM plb_Wyplata INNER JOIN plb_ListaPlac ON "
           L"wyp_IdListyPlac=lp_Id INNER JOIN plb_Umowa ON wyp_IdUmowy=up_Id WHERE (up_IdPracownika=?) AND "
           L"(lp_DataWyplaty BETWEEN " + between + L") AND (up_Id<>?) GROUP BY up_Id) AS A",
        {employee, p.Keys().contractId});
    LONG hours = 0;
    for (const wchar_t* a : {L"GodzDoPrzeprNaWyplPozaUmowa", L"GodzPrzeprNaWyplPozaUmowa"}) {
      // The figures are plain integers, so they are multiplied by kZl to keep their value as
      // currency: 160 is stored as 1600000 and reads as 160.0000.
      set.values[a] =
          Cy(minutes->EndOfFile() ? 0 : Money(Variant(minutes->Fields()->Item(hours)->Value()).to_long()) * kZl);
      ++hours;
    }
    // Set last, so that a load which fails midway is run again by the next call. The repeat starts
    // afresh, because each alias is assigned before anything is added to it.
    set.loaded = true;
    return S_OK;
  });
}

// Zeroes the month set in place and leaves its loaded flag alone, so a later CalcYearToDateSums on
// a loaded set keeps the zeros. The declared yearly costs and the working time from other
// contracts keep their values, and the earlier set is not touched.
HRESULT ClearYearToDateSums(payout::CCoWyplataPQV& w) {
  for (auto& [alias, value] : State(w).month.values)
    if (alias != L"KosztUzyskDeklRoczne" && alias != L"GodzDoPrzeprNaWyplPozaUmowa" &&
        alias != L"GodzPrzeprNaWyplPozaUmowa")
      value = CY{0};
  return S_OK;
}

// Fills the earlier set for the month of the payment date, which GetYearToDateAmount requires
// beforehand. Once that set is loaded, further calls read nothing.
HRESULT RefreshYearToDateSums(payout::CCoWyplataPQV& w) {
  const auto& k = w.PayoutKeys();
  return CalcYearToDateSums(w, k.paymentDate, k.paymentDateValid, true);
}

// Answers 2 when the employee has a payout with a lower id in the same month whose
// wyp_CzyKorygowana is 1, and 1 otherwise. An earlier payout without that mark therefore still
// gives 1. On a failed query *out is not written.
HRESULT FindEarlierPayoutsInMonth(payout::CCoWyplataPQV& w, LONG* out) {
  if (!out) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    Payout p(w);
    const DATE d = p.Keys().paymentDate;
    bool exists = false;
    HRESULT hr = exeExistSql(
        p.Connection(),
        Sql(L"SELECT wyp_CzyKorygowana, lp_DataWyplaty, wyp_Id FROM plb_Wyplata LEFT JOIN plb_Umowa ON wyp_IdUmowy = "
            L"up_Id LEFT JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id WHERE (wyp_Id < %ld) AND (up_IdPracownika = %ld) "
            L"AND (lp_DataWyplaty BETWEEN %ls AND %ls) AND (wyp_CzyKorygowana=1)",
            p.Id(), p.Keys().employeeId, MonthFirstSql(d), MonthLastSql(d)),
        &exists);
    if (FAILED(hr)) return hr;
    *out = exists ? 2 : 1;
    return S_OK;
  });
}

// Hands out one amount by number, from 1 to 39: either a sum of the earlier payouts or a figure of
// this payout itself. Many come in pairs, such as 1 and 2 for the health base, which a caller can
// add to get the month up to and including this payout. It fails with E_FAIL until
// RefreshYearToDateSums has loaded the earlier set.
HRESULT GetYearToDateAmount(payout::CCoWyplataPQV& w, LONG kind, CY* out) {
  const StageState& st = State(w);
  if (!out || !st.earlier.loaded || kind < 1 || kind > 39) return E_FAIL;
  return com::guard([&]() -> HRESULT {
    Payout p(w);
    const SumSet& e = st.earlier;
    // Holds when kIncludeCostsAndRelief is set and kSettleTimeRecords is not. It makes the monthly
    // costs of kind 6 and the tax relief of kind 21 zero.
    const bool noCosts = !p.RB(slot::kSettleTimeRecords) && p.RB(slot::kIncludeCostsAndRelief);
    switch (kind) {
      case 1: *out = e[L"PodstUbZdr"]; break;
      case 2: *out = Cy(p.Raw(L"wyp_PodstUbZdr")); break;
      case 3: *out = e[L"UbezpZdrowotne"]; break;
      case 4: *out = Cy(p.Raw(L"wyp_UbezpZdrowotne")); break;
      case 5: *out = e[L"UbezpZdrowotne2"]; break;
      case 6:
        // The order decides: noCosts wins over the individual tax scale, and that wins over the
        // costs way, which picks no costs, the monthly costs or the raised ones.
        if (noCosts) *out = Cy(0);
        else if (p.RB(slot::kIndividualTaxScale)) *out = Cy(p.R(slot::kIndividualCosts));
        else switch (p.RL(slot::kCostsWay)) {
            case 0: *out = Cy(0); break;
            case 1: *out = Cy(p.R(slot::kMonthlyCosts)); break;
            case 2: *out = Cy(p.R(slot::kMonthlyCostsRaised)); break;
            default: break;
          }
        break;
      case 7: *out = e[L"KosztUzyskMc"]; break;
      case 8: *out = e[L"BruttoDuze"]; break;
      case 9: *out = e[L"ZusEmer1Prac"]; break;
      case 10: *out = e[L"ZusEmer2Prac"]; break;
      case 11: *out = e[L"ZusRentPrac"]; break;
      case 12: *out = e[L"ZusChorPrac"]; break;
      case 13: *out = e[L"KosztUzysk"]; break;
      case 14: *out = Cy(p.Raw(L"wyp_BruttoDuze")); break;
      case 15: *out = Cy(p.Raw(L"wyp_ZusEmer1Prac")); break;
      case 16: *out = Cy(p.Raw(L"wyp_ZusEmer2Prac")); break;
      case 17: *out = Cy(p.Raw(L"wyp_ZusRentPrac")); break;
      case 18: *out = Cy(p.Raw(L"wyp_ZusChorPrac")); break;
      case 19: *out = Cy(p.Raw(L"wyp_KosztUzysk")); break;
      case 20: *out = e[L"Podatek"]; break;
      case 21: *out = noCosts ? Cy(0) : Cy(p.R(slot::kMonthlyTaxRelief)); break;
      case 22: *out = e[L"Odliczenia"]; break;
      case 23: *out = e[L"ZaliczkaObliczona"]; break;
      case 24: *out = e[L"ZaliczkaNaPodatek"]; break;
      case 25: *out = e[L"PodstUbEmerRent"]; break;
      case 26: *out = e[L"ZusEmer1Firma"]; break;
      case 27: *out = e[L"ZusRentFirma"]; break;
      case 28: *out = e[L"PodstUbChorWyp"]; break;
      case 29: *out = e[L"ZusWypFirma"]; break;
      case 30: *out = e[L"PodstUbFEP"]; break;
      case 31: *out = e[L"FEP"]; break;
      case 32: *out = e[L"PodstUbEmerRentOryg"]; break;
      case 33: *out = e[L"FP"]; break;
      case 34: *out = e[L"FGSP"]; break;
      case 35: *out = Cy(p.Raw(L"wyp_ZUSPracOdl")); break;
      case 36: *out = e[L"ZusPracOdl"]; break;
      case 37: *out = e[L"PodstUbEmerRentOrygRach"]; break;
      case 38: *out = e[L"PPKPracodawcy"]; break;
      // Uses Get, so the negative-amount rule applies to both parts, unlike the other stored
      // fields here, which are read with Raw.
      case 39: *out = Cy(p.Get(L"wyp_WplataPodstPracodawcyPPK") + p.Get(L"wyp_WplataDodatkPracodawcyPPK")); break;
    }
    return S_OK;
  });
}

}  // namespace stages
