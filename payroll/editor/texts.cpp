/*
 * Formats payout amounts as text and moves times between a minutes column and a pair of edits.
 * CalculationDescription collects stored amounts and rates, derives a few totals in fixed-point CY
 * arithmetic, and then writes the numbered items through CurrencyText. Many items print a stored
 * field, and the formula in their brackets explains the figure instead of being evaluated. The two
 * time functions mirror each other and share the rule of sixty minutes to the hour.
 */
#include "payroll/editor/texts.h"

#include "payroll/editor/support.h"
#include "payroll/payout/wyplata.h"
#include "payroll/stages/stages.h"
#include "platform/com/error.h"
#include "platform/com/api.h"
#include "platform/db/ado.h"
#include "varimo/money.h"

namespace payroll::editor {

using payout::CCoWyplataPQV;

std::wstring CurrencyText(CY amount) {
  return com::from_utf8(CurrencyFullFormat(amount, CLocaleInfo::GetTheLocaleInfo().DecimalSeparator(), 2, "", 0));
}

namespace {

CY Field(CCoWyplataPQV& w, const wchar_t* column) { return Amount(w, column, payout::kSetWyplata); }

// Works on its own copy, so the caller keeps the unrounded amount; a failed rounding is raised
// instead of returning a half-processed value.
CY Rounded(CY v) {
  com::throw_if_failed(BroRound64C(&v, 0));
  return v;
}

// CY counts ten-thousandths in an int64, so plain integer sums are exact: 12,50 is 125000, and
// adding 0,75 (7500) gives 132500, which prints as 13,25.
CY Add(CY a, CY b) { return CY{a.int64 + b.int64}; }
CY Sub(CY a, CY b) { return CY{a.int64 - b.int64}; }

}  // namespace

std::wstring CalculationDescription(CCoWyplataPQV& w) {
  const CY brutto = Field(w, L"wyp_BruttoDuze"), bruttoExempt = Field(w, L"wyp_BruttoDuzeOdl");
  const CY zus = Field(w, L"wyp_ZUSPrac"), zusDeducted = Field(w, L"wyp_ZUSPracOdl");
  const CY health1 = Field(w, L"wyp_UbezpZdrowotne"), health2 = Field(w, L"wyp_UbezpZdrowotne2");
  const CY costs = Field(w, L"wyp_KosztUzysk");
  const CY employerPpk = Add(Field(w, L"wyp_WplataPodstPracodawcyPPK"), Field(w, L"wyp_WplataDodatkPracodawcyPPK"));
  const CY employeePpk = Add(Field(w, L"wyp_WplataPodstPracownikaPPK"), Field(w, L"wyp_WplataDodatkPracownikaPPK"));
  CY rate38{}, rate39{}, taxRate{};
  com::throw_if_failed(w.GetGenerationRegister(38, &rate38));
  com::throw_if_failed(w.GetGenerationRegister(39, &rate39));
  com::throw_if_failed(w.GetApplicableTaxRate(&taxRate));

  const CY base = Add(brutto, bruttoExempt);
  // The rules of the first half of 2022 the calculation applied.
  const stages::StageState& law = stages::State(w);
  // Gross 5000,00 less deducted contributions 685,50 and costs 250,00, plus an employer payment of
  // 75,20 and no relief, gives 4139,70, shown as 4140,00. The relief is already in CY units.
  // Clamping comes before rounding, so deductions above the gross show zero and not a negative
  // base.
  CY taxBase = Sub(Add(Sub(Sub(brutto, zusDeducted), costs), employerPpk), CY{law.middleClassRelief});
  if (taxBase.int64 < 0) taxBase = CY{0};
  taxBase = Rounded(taxBase);
  const CY advance = Rounded(Field(w, L"wyp_ZaliczkaNaPodatek"));
  // The sign is flipped so that item 16 can be subtracted like the others in item 17: stored
  // values of 100,00 and 50,00 give -150,00, and subtracting that raises what the employee
  // receives by 150,00.
  const CY untaxed = CY{-Add(Field(w, L"wyp_ZUSZasilkiNe"), Field(w, L"wyp_NeFirma")).int64};
  const CY receives = Sub(Sub(Sub(Sub(Sub(Sub(base, zus), health1), advance), health2), untaxed), employeePpk);

  auto t = [](CY v) { return CurrencyText(v); };
  std::wstring s;
  s += L"  1. Składniki opodatkowane - " + t(brutto) + L"\n";
  s += L"  2. Składniki zwolnione z podatku - " + t(bruttoExempt) + L"\n";
  s += L"  3. Podstawa składek na ubezpieczenie społeczne - (1+2) " + t(base) + L"\n";
  s += L"  4. Składki na ubezpieczenie społeczne - (3 * %składek) " + t(zus) + L"\n";
  s += L"  5. Składki na ubezpieczenie społeczne odliczane od dochodu - (1 * %składek) " + t(zusDeducted) + L"\n";
  s += L"  6. Podstawa wymiaru składki na ubezpieczenie zdrowotne - (3-4) " + t(Sub(base, zus)) + L"\n";
  // Items 7, 9 and 15 must agree: the full contribution is health1 plus health2 at the sum of both
  // rates, health1 is the part taken off the tax at rate38, and health2 is the remainder.
  s += L"  7. Składka zdrowotna do pobrania - (6 * " + t(Add(rate39, rate38)) + L"%) " + t(Add(health1, health2)) +
       L"\n";
  s += L"  8. Podstawa wymiaru składki na ubezpieczenie zdrowotne odliczane od podatku - (1-5) " +
       t(Sub(brutto, zusDeducted)) + L"\n";
  s += L"  9. Składka zdrowotna odliczana od podatku - (8 * " + t(rate38) + L"%) " + t(health1) + L"\n";
  s += L"10. Koszty uzyskania przychodu - " + t(costs) + L"\n";
  // The relief is named in the formula just when it is non-zero, matching the subtraction made in
  // taxBase and the extra line after item 17.
  s += L"11. Podstawa opodatkowania (zaokrąglona do pełnych złotych) - (1-5-10+PPK pracodawcy" +
       std::wstring(law.middleClassRelief != 0 ? L"-ulga dla klasy średniej" : L"") + L") " + t(taxBase) + L"\n";
  s += L"12. Podatek naliczony - (11 * " + t(taxRate) + L"%) " + t(Field(w, L"wyp_Podatek")) + L"\n";
  s += L"13. Ulga podatkowa - " + t(Field(w, L"wyp_Odliczenia")) + L"\n";
  s += L"14. Zaliczka na podatek do pobrania (zaokrąglona do pełnych złotych) - (12-13-9) " + t(advance) + L"\n";
  s += L"15. Składka zdrowotna nieodliczana od podatku - (7-9) " + t(health2) + L"\n";
  s += L"16. Składniki nieopodatkowane - " + t(untaxed) + L"\n";
  s += L"17. Pracownik otrzymuje - (1+2-4-9-14-15-16-PPK pracownika) " + t(receives) + L"\n";
  if (law.middleClassRelief != 0) s += L"Ulga dla klasy średniej (odliczona od dochodu) - " + t(CY{law.middleClassRelief}) + L"\n";
  if (!law.advanceRule.empty()) s += law.advanceRule + L"\n";
  s += L"\n";
  s += L"Ewentualne rozbieżnosci w schemacie obliczeń mogą wynikać z występowania innych wypłat w bieżącym miesiącu.";
  return s;
}

void LoadHoursMinutes(CPtxDataExchange& dx, UINT hoursId, UINT minutesId, db::Recordset* rs, const wchar_t* column) {
  try {
    com::Variant v = rs->Fields()->Item(column)->Value();
    // Converting in place lets any column type that can become a 4-byte integer be split; a value
    // that cannot, such as Null, raises here, before either edit is written.
    com::throw_if_failed(VariantChangeType(&v, &v, 0, VT_I4));
    const LONG m = v.lVal;
    // 135 minutes show as 2 and 15; SaveHoursMinutes turns them back into 2 * 60 + 15 = 135.
    DLX_Text(dx, hoursId, LONG{m / 60});
    DLX_Text(dx, minutesId, LONG{m % 60});
  } catch (const com::com_error&) {
  }
}

void SaveHoursMinutes(CPtxDataExchange& dx, UINT hoursId, UINT minutesId, db::Recordset* rs, const wchar_t* column) {
  try {
    LONG h = 0, m = 0;
    // A false result alone does not stop the save; it takes an error recorded for that control.
    // Both edits are read before the column is written, so a bad minutes entry cannot store the
    // hours alone.
    if (!DSX_Text(dx, hoursId, h) && dx.HasError(hoursId)) return;
    if (!DSX_Text(dx, minutesId, m) && dx.HasError(minutesId)) return;
    rs->Fields()->Item(column)->Value(com::Variant(int32_t{h * 60 + m}));
  } catch (const com::com_error&) {
  }
}

}  // namespace payroll::editor
