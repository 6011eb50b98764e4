/*
 * Works out every amount of one civil-law contract bill, from the gross down to what the person
 * receives and what the employer pays. Amounts live in the bill's ru_ columns, read with Get and
 * written with Put, while members carry rates, switches and intermediate sums between steps.
 * Recalculate loads the context for the issue date, then runs the stages from the one asked up to
 * 9; each builds on the columns and members left by those before it. GrossUpToEmployeeReceives
 * runs the whole chain repeatedly to find the bill amount that yields a wanted payout.
 */
#include "payroll/bills/calculator.h"

#include "host/rates/law.h"

#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/item.h"
#include "host/itf/rates.h"
#include "host/itf/payroll.h"
#include "payroll/bills/bill.h"
#include "payroll/payout/wyplata.h"
#include "payroll/stages/common.h"
#include "place/vedor_ids.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/money.h"
#include "varimo/sqltext.h"

namespace payroll::bills {

namespace {

using com::ComPtr;
using com::Variant;
using Money = CWyliczanieKwotRachunku::Money;
using stages::detail::kHundred;
using stages::detail::kTwoHundred;
using stages::detail::Max0;
using stages::detail::Round;
using stages::detail::Scale;

DATE make_day(int y, int m, int d) {
  DATE r = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &r);
  return r;
}
com::DateParts parts(DATE d) {
  com::DateParts p{};
  com::parts_from_date(d, &p);
  return p;
}
// Drops the time of day, so that dates can be compared as whole days.
DATE day_only(DATE d) {
  const auto p = parts(d);
  return make_day(p.year, p.month, p.day);
}
DATE month_first(DATE d) {
  const auto p = parts(d);
  return make_day(p.year, p.month, 1);
}
DATE next_month_first(DATE d) {
  const auto p = parts(d);
  return p.month == 12 ? make_day(p.year + 1, 1, 1) : make_day(p.year, p.month + 1, 1);
}
std::wstring sqld(DATE d) { return SqlOkDateW(d); }
std::wstring num(LONG v) { return std::to_wstring(v); }
std::wstring day_text(DATE d) {
  const auto p = parts(d);
  wchar_t b[16];
  swprintf(b, 16, L"%04d-%02d-%02d", p.year, p.month, p.day);
  return b;
}

// The rates of the context, in the order they are asked.
const wchar_t* const kCurrencyRates[] = {
    L"Składka na ubezpieczenie emerytalne", L"Składka na ubezpieczenie rentowe",
    L"Składka na ubezpieczenie rentowe - pracownik", L"Składka na ubezpieczenie rentowe - firma",
    L"Składka na ubezpieczenie chorobowe", L"Składka na ubezpieczenie wypadkowe",
    L"Składka na ubezpieczenie zdrowotne", L"Składka na ubezpieczenie zdrowotne 2", L"Składka na FP od 2019",
    L"Składka na FGŚP", L"Składka na II filar", L"Limit naliczania składek ZUS", L"Limit chorobowego",
    L"Koszty uzyskania przychodu", L"Stopa procentowa podatku", L"Składka na FEP",
    L"Próg podatku dochodowego - 1", L"Składka na SFWON", L"Limit zwolnienia z PIT dla osób do 26 lat"};
const wchar_t* const kLongRates[] = {L"Zaokrąglenie dochodu", L"Zaokrąglenie podatku"};
constexpr wchar_t kMinimumWage[] = L"Płaca minimalna";

// One rate at the date; S_OK only for a value of the asked type.
HRESULT read_rate(IStatutoryRates* rates, const wchar_t* name, DATE at, VARTYPE type, Variant* out) {
  HRESULT hr = rates->PutName(com::Bstr(name));
  if (FAILED(hr)) return hr;
  // The rate object is told the kind of value by number: 0 for currency, 1 for a flag, 2 for a
  // whole number. It must be set before the value is asked.
  if (FAILED(hr = rates->PutValueType(type == VT_CY ? 0 : type == VT_BOOL ? 1 : 2))) return hr;
  hr = rates->GetValueAt(at, 0, out);
  // Success codes other than S_OK, and values of another type, count as failure, so callers can
  // read the union member of the asked type without checking again.
  if (hr != S_OK || out->vt != type) return E_FAIL;
  return S_OK;
}

ComPtr<IStatutoryRates> make_rates(db::Connection* connection) {
  ComPtr<IStatutoryRates> rates;
  com::throw_if_failed(
      CoCreateInstance(CLSID_StatutoryRates, nullptr, CLSCTX_ALL, iid_of<IStatutoryRates>(), rates.put_void()));
  com::throw_if_failed(rates->PutConnection(connection));
  return rates;
}

// A strict flag is set only by VARIANT_TRUE, which is -1; a stored 1 is then off. The loose form
// takes any nonzero value as set.
bool true_flag(VARIANT_BOOL v, bool strict) { return strict ? v == VARIANT_TRUE : v != VARIANT_FALSE; }

}  // namespace

// ---- Accessors ----

CY CWyliczanieKwotRachunku::GetAmount(const wchar_t* column) const {
  // A column that can't be read, is null or isn't currency counts as 0, so the sums below need no
  // null checks. It also means that a wrong column name gives 0, not an error.
  Variant v;
  if (FAILED(bill_->GetFieldVariant(column, &v)) || v.vt != VT_CY) return CY{0};
  return v.cyVal;
}

// Reports failure by its result and doesn't throw, which BillAmountSnapshot's destructor relies
// on. Stages use Put, which throws and so needs a com::guard around it.
HRESULT CWyliczanieKwotRachunku::SetAmount(const wchar_t* column, CY value) {
  return bill_->PutFieldCurrency(column, value);
}

void CWyliczanieKwotRachunku::Put(const wchar_t* column, Money value) {
  com::throw_if_failed(SetAmount(column, CY{value}));
}

CY CWyliczanieKwotRachunku::GetHealthContribution() const {
  return CY{Get(L"ru_UbezpZdrowotne") + Get(L"ru_UbezpZdrowotne2")};
}

// Returns false and leaves the value untouched when the column is unreadable, null or of another
// type. The callers differ: Recalculate and StageAuthorCosts refuse such a bill,
// YouthExemptionApplies takes it as no author costs.
bool CWyliczanieKwotRachunku::Flag(const wchar_t* column, bool* value) const {
  Variant v;
  if (FAILED(bill_->GetFieldVariant(column, &v))) return false;
  switch (v.vt) {
    case VT_BOOL: *value = v.boolVal != VARIANT_FALSE; return true;
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
      *value = v.to_long() != 0;
      return true;
    default: return false;
  }
}

// The bill's own pay, without benefits: base for contributions and the most that the youth
// exemption can cover.
Money CWyliczanieKwotRachunku::BillAmounts() const {
  return Get(L"ru_KwotaRachunku") + Get(L"ru_Akord") + Get(L"ru_Prowizja");
}
// These benefits join the gross unless the bill is marked ru_PIT8C; in that case
// StageEmployeeReceives adds them after tax instead. The same test on pit8c_ must therefore stay
// in step in all the stages that add or remove them.
Money CWyliczanieKwotRachunku::Benefits() const {
  return Get(L"ru_ZasilekChorobowy") + Get(L"ru_ZasilekMacierzynski") + Get(L"ru_ZasilekOpiekunczy") +
         Get(L"ru_SwiadczenieRehab");
}

bool CWyliczanieKwotRachunku::Allowed(LONG operation) const {
  return QueryOperationAllowed(bill_->GetInstanceUnknown().get(), operation) >= 0;
}

ICivilContractData* CWyliczanieKwotRachunku::Contract() {
  ComPtr<ICivilContractData> c;
  com::throw_if_failed(bill_->GetContract(c.put()));
  return c.get();  // the bill keeps it
}

// Loaded at first use and kept for later stages. LoadContext drops it once it has read the
// employee id, so a changed person is loaded afresh.
com::ComPtr<IUnknown> CWyliczanieKwotRachunku::Employee() {
  if (!employee_) {
    ComPtr<IPtxItem> item;
    com::throw_if_failed(CoCreateInstance(CLSID_HostEmployee, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
    com::throw_if_failed(OleRun(item.get()));
    com::throw_if_failed(item->Load(bill_->GetProviderUnknown().get(), Variant(int32_t{employee_id_})));
    employee_ = item.query<IUnknown>();
  }
  return employee_;
}

// Takes the first column of the first row; no row or a null gives 0. The result is in currency
// units of 1/10000, so a plain integer column comes back multiplied by 10000.
Money CWyliczanieKwotRachunku::Scalar(const std::wstring& sql) const {
  auto rs = bill_->GetDataConnection()->Execute(sql);
  if (rs->EndOfFile()) return 0;
  const Variant v(rs->Fields()->Item(LONG{0})->Value());
  return v.is_empty_or_null() ? 0 : v.to_cy().int64;
}

// ---- Context ----

HRESULT CWyliczanieKwotRachunku::LoadStatutoryRates() {
  // The mark is set by CaptureInitialBases, not by LoadContext, so calls made before the first
  // Recalculate read the context each time.
  if (context_loaded_) return S_OK;
  return LoadContext();
}

// Reads everything the stages need that isn't a bill amount. The order matters: the rates need the
// issue date, and the labour fund steps need the date, the employee id, the bill id and the charge
// switches. It doesn't mark the context as loaded; Recalculate still has to capture the initial
// bases.
HRESULT CWyliczanieKwotRachunku::LoadContext() {
  last_error_.clear();
  return com::guard([&]() -> HRESULT {
    // A bill not yet stored keeps -1, so the filters that leave out the bill itself have no stored
    // id to match.
    bill_id_ = -1;
    const LONG state = bill_->GetState();
    if (state == PTX_STATE_EDIT || state == PTX_STATE_LOADED) bill_id_ = bill_->GetObjectIdLong();
    ICivilContractData* c = Contract();
    VARIANT_BOOL s[13] = {};
    com::throw_if_failed(c->GetSwitches(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8], &s[9], &s[10],
                                        &s[11], &s[12]));
    Variant fepText;
    com::throw_if_failed(c->GetBridgingFundText(&fepText));
    charge_pension_ = true_flag(s[0], false);
    charge_disability_ = true_flag(s[1], false);
    charge_sickness_ = true_flag(s[2], false);
    charge_accident_ = true_flag(s[3], false);
    charge_health_ = true_flag(s[4], false);
    charge_fp_ = true_flag(s[5], false);
    charge_fgsp_ = true_flag(s[6], false);
    // The bridging fund is charged only when the contract also carries a text for it; a null text
    // switches it off.
    charge_fep_ = true_flag(s[7], false) && fepText.vt == VT_BSTR;
    no_sickness_cap_ = true_flag(s[8], true);
    health_cap_deductible_only_ = true_flag(s[9], true);
    health_not_deductible_ = true_flag(s[10], true);
    fp_minimum_wage_test_ = charge_fp_ && true_flag(s[12], true) && Allowed(198);

    Variant date;
    com::throw_if_failed(bill_->GetFieldVariant(L"ru_DataWystawienia", &date));
    if (date.vt != VT_DATE) com::throw_error(E_INVALIDARG, L"Rachunek nie ma daty wystawienia.");
    // Kept without the time, because Recalculate compares whole days to notice a changed date.
    issue_date_ = day_only(date.date);
    com::throw_if_failed(c->GetEmployeeId(&employee_id_));
    employee_.reset();

    auto rates = make_rates(bill_->GetDataConnection().get());
    // Paired with kCurrencyRates by position. A rate added, removed or moved in one list must be
    // changed in the other, or values land in the wrong fields without an error.
    Money* fields[] = {&r_.pension, &r_.disability, &r_.disabilityEmployee, &r_.disabilityEmployer, &r_.sickness,
                       &r_.accident, &r_.healthDeductible, &r_.healthRest, &r_.fp, &r_.fgsp, &r_.secondPillar,
                       &r_.annualBaseLimit, &r_.sicknessBaseLimit, &r_.costs, &r_.taxDefault, &r_.fep,
                       &r_.firstThreshold, &r_.sfwon, &r_.youthLimit};
    // Stays false if a rate is missing and the load is abandoned halfway, since the fields then
    // hold a mix of new and old values.
    rates_loaded_ = false;
    for (size_t i = 0; i < std::size(kCurrencyRates); ++i) {
      Variant v;
      if (FAILED(read_rate(rates.get(), kCurrencyRates[i], issue_date_, VT_CY, &v))) {
        *fields[i] = 0;
        // A missing currency rate stops the load, with its name and the day in the message;
        // calculating with 0 would silently drop a contribution or a limit.
        last_error_ = L"Brak stawki ustawowej \"" + std::wstring(kCurrencyRates[i]) + L"\" na dzień " +
                      day_text(issue_date_) + L".";
        com::throw_error(E_FAIL, last_error_);
      }
      *fields[i] = v.cyVal.int64;
    }
    LONG* longs[] = {&r_.incomeRounding, &r_.taxRounding};
    // Unlike the currency rates, a missing rounding rate doesn't stop the load and leaves 0.
    for (size_t i = 0; i < std::size(kLongRates); ++i) {
      Variant v;
      *longs[i] = SUCCEEDED(read_rate(rates.get(), kLongRates[i], issue_date_, VT_I4, &v)) ? v.lVal : 0;
    }
    // PIT act art. 41 sec. 1 as amended by the act of 9 June 2022 (from
    // 2023): a contract taxed by the scale may carry the statement.
    statement_relief_ = 0;
    Variant inParts;
    if (FAILED(read_rate(rates.get(), rates::law::kReliefInParts, issue_date_, VT_BOOL, &inParts))) {
      last_error_ = L"Brak stawki ustawowej \"" + std::wstring(rates::law::kReliefInParts) + L"\" na dzień " +
                    day_text(issue_date_) + L".";
      com::throw_error(E_FAIL, last_error_);
    }
    if (inParts.boolVal != VARIANT_FALSE) {
      Variant contractId;
      com::throw_if_failed(bill_->GetFieldVariant(L"ru_IdUmowy", &contractId));
      // Scalar returns currency units, so the stored whole number is divided back: 2 arrives as
      // 20000 and becomes 2.
      const LONG part = static_cast<LONG>(
          Scalar(L"SELECT ucp_KwotaZmniejszajacaCzesc FROM plb_UmowaCP WHERE ucp_Id = " +
                 num(contractId.is_empty_or_null() ? 0 : contractId.to_long())) / 10000);
      // No rate name for the part means no relief on this contract, and statement_relief_ stays 0.
      // A named rate must exist at the date, or the load fails.
      if (const wchar_t* name = rates::law::ReliefPartRate(part)) {
        Variant v;
        if (FAILED(read_rate(rates.get(), name, issue_date_, VT_CY, &v))) {
          last_error_ = L"Brak stawki ustawowej \"" + std::wstring(name) + L"\" na dzień " + day_text(issue_date_) + L".";
          com::throw_error(E_FAIL, last_error_);
        }
        statement_relief_ = v.cyVal.int64;
      }
    }
    rates_loaded_ = true;
    // Has to follow the switches, because it can only turn the two fund charges off, and it needs
    // the employee id read above.
    HRESULT hr = DecideLabourFundContributions();
    if (FAILED(hr)) return hr;
    if (FAILED(hr = SumMonthlyLabourFundBase(false))) return hr;
    LONG kind = 0;
    CY amount{0}, percent{0};
    VARIANT_BOOL flag = VARIANT_FALSE;
    com::throw_if_failed(c->GetCostSettings(&kind, &amount, &percent, &flag));
    cost_kind_ = kind;
    cost_flag_ = flag != VARIANT_FALSE;
    // Kind 2 means costs given as an amount: StageAuthorCosts then leaves ru_KosztUzysk as it
    // stands. Every other kind is reckoned from the percentage.
    costsFromPercent = kind != 2;
    return S_OK;
  });
}

// Decides from the person and the payroll parameters whether the two labour funds are still
// charged, then reads the opening balance and the remaining personal settings. A missing person is
// an error; missing parameters count as unset.
HRESULT CWyliczanieKwotRachunku::DecideLabourFundContributions() {
  return com::guard([&]() -> HRESULT {
    auto connection = bill_->GetDataConnection();
    auto person = connection->Execute(
        L"SELECT pr_RodzajUbezp, pr_DataUrodzenia, pr_Plec, pr_NieOgraniczajKosztyAutorskie, "
        L"pr_ZwolnienieZeSkladekFPIFGSPOd, pr_ZwolnienieZeSkladekFPIFGSPDo FROM pr_Pracownik WHERE pr_Id = " +
        num(employee_id_));
    if (person->EndOfFile()) com::throw_error(E_FAIL, L"Nie ma pracownika umowy.");
    auto params = connection->Execute(L"SELECT * FROM plb_Parametr");
    auto pv = [&](const wchar_t* c) { return Variant(person->Fields()->Item(c)->Value()); };
    auto gv = [&](const wchar_t* c) {
      return params->EndOfFile() ? Variant() : Variant(params->Fields()->Item(c)->Value());
    };
    auto yes = [](const Variant& v) { return !v.is_empty_or_null() && v.to_long() != 0; };
    if (charge_fp_ || charge_fgsp_) {
      bool charge = true;
      const Variant sex = pv(L"pr_Plec"), born = pv(L"pr_DataUrodzenia");
      // The age test needs the parameter switched on and both sex and birth date known. If one of
      // them is missing, age does not stop the charge.
      if (yes(gv(L"gp_NieNaliczajFPFGSP")) && !sex.is_empty_or_null() && !born.is_empty_or_null()) {
        // Sex 1 takes the limit for women, any other value the one for men.
        const Variant limit = gv(sex.to_long() == 1 ? L"gp_LimitWiekuFPFGSPKobiet" : L"gp_LimitWiekuFPFGSPMezczyzn");
        if (!limit.is_empty_or_null()) {
          const auto b = parts(born.to_date());
          DATE reached = 0;
          // The birthday may not exist in the target year: someone born on 29 February 1960 with a
          // limit of 55 has no such day in 2015, so the 28th is used. Only the month matters in
          // the test below. Reached on 10 March, the limit frees bills dated from 1 April.
          if (!com::date_from_parts(b.year + limit.to_long(), b.month, b.day, 0, 0, 0, &reached))
            reached = make_day(b.year + limit.to_long(), b.month, 28);
          // The funds stop from the first day of the month after the month the
          // age limit is reached (Act on employment promotion, art. 104b); a
          // limit reached on the 1st still pays that month.
          if (next_month_first(reached) <= month_first(issue_date_)) charge = false;
        }
      }
      const Variant from = pv(L"pr_ZwolnienieZeSkladekFPIFGSPOd"), to = pv(L"pr_ZwolnienieZeSkladekFPIFGSPDo");
      // The waiver counts only with both ends given, and both end days belong to it. An open-ended
      // waiver has no effect here.
      if (!from.is_empty_or_null() && !to.is_empty_or_null() && day_only(from.to_date()) <= issue_date_ &&
          issue_date_ <= day_only(to.to_date()))
        charge = false;
      // Combined with the contract's switches, so a fund the contract doesn't charge is never
      // turned on.
      charge_fp_ = charge_fp_ && charge;
      charge_fgsp_ = charge_fgsp_ && charge;
    }
    const Variant start = gv(L"gp_RokStartu");
    opening_balance_used_ = false;
    opening_pension_base_ = opening_author_costs_ = opening_exempt_ = 0;
    // Opening balances stand for amounts from before the system was in use, so they count only in
    // the starting year. Without a row for the person they stay 0, though opening_balance_used_ is
    // set.
    if (!start.is_empty_or_null() && start.to_long() == parts(issue_date_).year) {
      auto bo = connection->Execute(L"SELECT * FROM pr_BO WHERE pbo_IdPracownika=" + num(employee_id_));
      opening_balance_used_ = true;
      if (!bo->EndOfFile()) {
        auto money = [&](const wchar_t* c) {
          const Variant v(bo->Fields()->Item(c)->Value());
          return v.is_empty_or_null() ? Money{0} : v.to_cy().int64;
        };
        opening_pension_base_ = money(L"pbo_PodstEmRe");
        opening_author_costs_ = money(L"pbo_KosztyPrawAutor");
        opening_exempt_ = money(L"pbo_ZwolZPIT");
      }
    }
    // The rounding variant used in StageTaxAdvance applies if the parameter asks for it, or if
    // operation 38 isn't allowed.
    round_health_to_advance_ = yes(gv(L"gp_ZaokraglanieSkladkiZdr")) || !Allowed(38);
    const Variant kind = pv(L"pr_RodzajUbezp");
    insurance_kind_ = kind.is_empty_or_null() ? 0 : kind.to_long();
    no_author_cost_limit_ = yes(pv(L"pr_NieOgraniczajKosztyAutorskie"));
    return S_OK;
  });
}

// Sums the person's pension base and labour fund contributions for the month over payouts and
// other bills. The two variants, other bills and only bills with a lower id, are kept in separate
// members, each with its own mark.
HRESULT CWyliczanieKwotRachunku::SumMonthlyLabourFundBase(bool earlierOnly) {
  // Each variant is queried once and then reused; Recalculate clears both marks when the bill gets
  // another date.
  if (earlierOnly ? month_sums_earlier_done_ : month_sums_done_) return S_OK;
  return com::guard([&]() -> HRESULT {
    // A loaded bill not calculated yet has no context: its date, person and
    // id are read first.
    if (employee_id_ <= 0 || issue_date_ == 0) com::throw_if_failed(LoadContext());
    // BETWEEN includes both ends and a DATE counts days, so one day is taken off the first of the
    // next month: for February 2024 the range is the 1st to the 29th.
    const DATE first = month_first(issue_date_), last = next_month_first(issue_date_) - 1;
    const std::wstring e = num(employee_id_);
    const std::wstring between = sqld(first) + L" AND " + sqld(last);
    Money base = Scalar(L"SELECT ISNULL(SUM(wyp_PodstUbEmerRentOryg),0) FROM plb_Wyplata LEFT JOIN plb_ListaPlac ON "
                        L"wyp_IdListyPlac = lp_Id LEFT JOIN plb_Umowa ON wyp_IdUmowy = up_Id WHERE up_IdPracownika = " +
                        e + L" AND lp_DataWyplaty BETWEEN " + between);
    Money fp = Scalar(L"SELECT ISNULL(SUM(wyp_FP),0) FROM plb_Wyplata LEFT JOIN plb_ListaPlac ON wyp_IdListyPlac = "
                      L"lp_Id LEFT JOIN plb_Umowa ON wyp_IdUmowy = up_Id WHERE up_IdPracownika = " +
                      e + L" AND lp_DataWyplaty BETWEEN " + between);
    std::wstring bills = L" FROM plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP ON ucp_Id = ru_IdUmowy AND "
                         L"ucp_RodzajUmowy = 2 WHERE ucp_IdPracownika = " +
                         e + L" AND ru_DataWystawienia BETWEEN " + between;
    if (earlierOnly) bills += L" AND (ru_Id<" + num(bill_id_) + L")";
    else if (bill_id_ != -1) bills += L" AND (ru_Id<>" + num(bill_id_) + L")";
    // The bill's own stored amounts are left out of the plain variant, because StageContributions
    // adds this run's figures itself; counting both would double the base.
    base += Scalar(L"SELECT ISNULL(SUM(ru_PodstUbEmerRent),0)" + bills);
    fp += Scalar(L"SELECT ISNULL(SUM(ru_FP),0)" + bills);
    if (earlierOnly) {
      month_pension_base_earlier_ = base;
      month_fp_earlier_ = fp;
      month_sums_earlier_done_ = true;
    } else {
      month_pension_base_ = base;
      month_fp_ = fp;
      month_sums_done_ = true;
    }
    return S_OK;
  });
}

// ---- Sums ----

namespace {
// Both helpers end inside an open WHERE clause, so callers append further conditions starting with
// AND.
std::wstring person_bills(LONG employee) {
  return L" FROM plb_RachunekDoUmowyCP INNER JOIN plb_UmowaCP ON ucp_Id = ru_IdUmowy WHERE ucp_IdPracownika = " +
         std::to_wstring(employee);
}
std::wstring person_payouts(LONG employee) {
  return L" FROM plb_Wyplata INNER JOIN plb_Umowa ON wyp_IdUmowy = up_Id INNER JOIN plb_ListaPlac ON "
         L"wyp_IdListyPlac = lp_Id WHERE up_IdPracownika = " +
         std::to_wstring(employee);
}
}  // namespace

// Pension base of the year up to and including the issue date, without this bill. Bases paid from
// the budget during parental benefits count too, as does the opening balance in the starting year.
// StageContributions sets the result against the annual limit.
Money CWyliczanieKwotRachunku::SumYearPensionBase() {
  const std::wstring range = sqld(make_day(parts(issue_date_).year, 1, 1)) + L" AND " + sqld(issue_date_);
  Money s = Scalar(L"SELECT ISNULL(SUM(wyp_PodstUbEmerRent + wyp_BudzetMacPodstEmRe + wyp_BudzetWychPodstEmRe),0)" +
                   person_payouts(employee_id_) + L" AND lp_DataWyplaty BETWEEN " + range);
  s += Scalar(L"SELECT ISNULL(SUM(ru_PodstUbEmerRent + ru_BudzetMacPodstEmRe),0)" + person_bills(employee_id_) +
              L" AND ru_DataWystawienia BETWEEN " + range + L" AND ru_Id <> " + num(bill_id_));
  if (opening_balance_used_) s += opening_pension_base_;
  return s;
}

// The month runs from its first day up to, but not including, the first of the next, so a bill
// with a time on the last day still counts.
Money CWyliczanieKwotRachunku::SumMonthSicknessBase() {
  return Scalar(L"SELECT ISNULL(SUM(ru_PodstUbChorWyp),0)" + person_bills(employee_id_) + L" AND ru_Id <> " +
                num(bill_id_) + L" AND ru_DataWystawienia >= " + sqld(month_first(issue_date_)) +
                L" AND ru_DataWystawienia < " + sqld(next_month_first(issue_date_)));
}

// Relief already used this month by the person's other bills; StageTaxAdvance grants only what
// remains.
Money CWyliczanieKwotRachunku::SumMonthReliefOfOtherBills() {
  return Scalar(L"SELECT ISNULL(SUM(ru_KwotaZmniejszajaca),0)" + person_bills(employee_id_) + L" AND ru_Id <> " +
                num(bill_id_) + L" AND ru_DataWystawienia >= " + sqld(month_first(issue_date_)) +
                L" AND ru_DataWystawienia < " + sqld(next_month_first(issue_date_)));
}

Money CWyliczanieKwotRachunku::SumOtherIncomes(bool monthOnly) {
  const auto p = parts(issue_date_);
  std::wstring sql = L"SELECT ISNULL(SUM(pid_Kwota),0) FROM pr_InneDochody WHERE pid_IdPracownika = " +
                     num(employee_id_) + L" AND pid_Rok = " + num(p.year) + L" AND pid_Typ = 0";
  if (monthOnly) sql += L" AND pid_Miesiac = " + num(p.month);
  return Scalar(sql);
}

// Counts from 1 August 2019, the same day from which YouthExemptionApplies lets the exemption
// work. This bill is left out, because its exempt part is being worked out.
Money CWyliczanieKwotRachunku::SumYearExemptIncome(int year) {
  const std::wstring y = num(year);
  Money s = Scalar(L"SELECT ISNULL(SUM(wyp_PrzychodObjetyZwolnieniemZPIT),0)" + person_payouts(employee_id_) +
                   L" AND lp_DataWyplaty >= '20190801' AND YEAR(lp_DataWyplaty) = " + y);
  s += Scalar(L"SELECT ISNULL(SUM(ru_PrzychodObjetyZwolnieniemZPIT),0)" + person_bills(employee_id_) +
              L" AND ru_DataWystawienia >= '20190801' AND YEAR(ru_DataWystawienia) = " + y + L" AND ru_Id <> " +
              num(bill_id_));
  if (opening_balance_used_) s += opening_exempt_;
  return s;
}

// Adds four sources: the opening balance, separately entered costs, other bills marked as author
// costs, and the 50% costs of payouts. Payouts have no own-bill filter, as this bill is not among
// them.
Money CWyliczanieKwotRachunku::SumYearAuthorCosts() {
  const std::wstring y = num(parts(issue_date_).year);
  Money s = opening_balance_used_ ? opening_author_costs_ : 0;
  s += Scalar(L"SELECT ISNULL(SUM(pka_Kwota),0) FROM pr_KosztyZPrawAutorskich WHERE pka_IdPracownika = " +
              num(employee_id_) + L" AND pka_Rok = " + y);
  s += Scalar(L"SELECT ISNULL(SUM(ru_KosztUzysk),0)" + person_bills(employee_id_) +
              L" AND datepart(year, ru_DataWystawienia) = " + y + L" AND ru_KosztyAutorskie = 1 AND ru_Id <> " +
              num(bill_id_));
  s += Scalar(L"SELECT ISNULL(SUM(wyp_KosztUzysk50),0)" + person_payouts(employee_id_) +
              L" AND datepart(year, lp_DataWyplaty) = " + y);
  return s;
}

// Compares the month's base of other pay, the month's other incomes and this bill's base with the
// minimum wage; equality is enough. With a wage of 4300, other pay of 3000 and a bill of 1300, the
// fund is due. It reads ru_PodstUbEmerRent, so the annual limit must be applied first.
bool CWyliczanieKwotRachunku::ReachesMinimumWage() {
  Money wage = 0, other = 0;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    other = SumOtherIncomes(true);
    CY w{0};
    HRESULT r = stages::ReadStatutoryRate(bill_->GetDataConnection().get(), kMinimumWage, issue_date_, &w);
    wage = w.int64;
    return r;
  });
  // If the wage or the incomes can't be read, the test counts as met and the fund is charged.
  if (FAILED(hr)) return true;
  return wage <= month_pension_base_ + other + Get(L"ru_PodstUbEmerRent");
}

// ---- Driver ----

HRESULT CWyliczanieKwotRachunku::Recalculate(LONG stage) {
  // A re-dated bill is a bill of its new date: its context is loaded anew
  // and it is calculated from the start.
  bool redated = false;
  // Brings the context in line with the bill's date, sets up the health rates for this kind of
  // bill and runs the stages from the given one to the last.
  if (context_loaded_) {
    Variant d;
    if (SUCCEEDED(bill_->GetFieldVariant(L"ru_DataWystawienia", &d)) && d.vt == VT_DATE &&
        day_only(d.date) != issue_date_) {
      // All three marks must fall together: with the month marks left set, the sums of the old
      // month would be reused. Starting at stage 0 is needed because rates, limits and exemptions
      // all hang on the date.
      context_loaded_ = false;
      month_sums_done_ = month_sums_earlier_done_ = false;
      stage = 0;
      redated = true;
    }
  }
  if (!context_loaded_) {
    // Costs typed in this edit stay typed on the new date.
    const bool typedCosts = redated && !costsFromPercent;
    const HRESULT hr = LoadContext();
    if (FAILED(hr)) return hr;
    // LoadContext has just set the flag from the contract, so it is put back here and not earlier.
    if (typedCosts) costsFromPercent = false;
  }
  if (!Flag(L"ru_Ryczalt", &flat_rate_)) return E_INVALIDARG;
  // The copy must be declared before the guard object, which keeps a reference to it and reads it
  // when the function ends.
  const Rates kept = r_;
  // Restores the two health rates on every way out, including early returns and errors. Otherwise
  // a bill switched back from the flat rate would find its deductible rate still at 0.
  struct Unpark {
    Rates& rates;
    const Rates& saved;
    ~Unpark() {
      rates.healthDeductible = saved.healthDeductible;
      rates.healthRest = saved.healthRest;
    }
  } unpark{r_, kept};
  // When nothing may be deducted from tax, the whole contribution moves to the second part: rates
  // of 7.75 and 1.25 become 0 and 9.00. The total is the same, but StageTaxAdvance then has
  // nothing to take off the tax.
  if (flat_rate_ || health_not_deductible_) {
    r_.healthRest += r_.healthDeductible;
    r_.healthDeductible = 0;
  }
  if (!Flag(L"ru_PIT8C", &pit8c_)) return E_INVALIDARG;
  // The deductible part of the date decides whether the law still caps the
  // health contribution at the tax, not the parked rate.
  deducted_ = kept.healthDeductible > 0;
  return com::guard([&]() -> HRESULT {
    // Runs after a fresh load and before any stage, because a run starting later than stage 1 uses
    // members that the skipped stages would have set. It also marks the context as loaded.
    if (!context_loaded_) CaptureInitialBases();
    // A stage outside 0 to 9 recalculates nothing, yet the context has been loaded by now, so such
    // a call can serve to prepare it.
    if (stage < 0 || stage > 9) return S_OK;
    using Fn = HRESULT (CWyliczanieKwotRachunku::*)();
    // The row is the stage number that callers pass, so rows can't be reordered without changing
    // them. Two steps in a row run left to right: costs come before the tax base, and tax before
    // health.
    static const Fn steps[10][2] = {
        {&CWyliczanieKwotRachunku::StageYouthExemption, nullptr},
        {&CWyliczanieKwotRachunku::StageContributions, nullptr},
        {&CWyliczanieKwotRachunku::StagePpk, nullptr},
        {&CWyliczanieKwotRachunku::StageZusTotals, nullptr},
        {&CWyliczanieKwotRachunku::StageAuthorCosts, &CWyliczanieKwotRachunku::StageCostsAndTaxBase},
        {&CWyliczanieKwotRachunku::StageTax, &CWyliczanieKwotRachunku::StageHealthContribution},
        {&CWyliczanieKwotRachunku::StageTaxAdvance, nullptr},
        {&CWyliczanieKwotRachunku::StageNet, nullptr},
        {&CWyliczanieKwotRachunku::StageEmployeeReceives, nullptr},
        {&CWyliczanieKwotRachunku::StageEmployerCost, nullptr}};
    // Starting at 5, for example, keeps the stored contributions and costs and redoes tax, health,
    // advance, net, payout and employer cost. The first failing step ends the run; columns already
    // written stay as they are.
    for (LONG s = stage; s <= 9; ++s)
      for (Fn f : steps[s])
        if (f) {
          const HRESULT hr = (this->*f)();
          if (FAILED(hr)) return hr;
        }
    return S_OK;
  });
}

// ---- Initial capture ----

void CWyliczanieKwotRachunku::ExemptContributions(Money x, Money* secondPillar, Money* pension,
                                                  Money* disability) const {
  *secondPillar = *pension = *disability = 0;
  // Gives the person's contributions on the exempt part x of the base. Dividing by 200 takes half
  // of a rate shared with the employer: for x of 1000, a pension rate of 19.52 and a second pillar
  // rate of 5.84, the whole is 97.60, split into 29.20 and 68.40.
  if (charge_pension_) {
    *secondPillar = Scale(x, r_.secondPillar, kTwoHundred);
    *pension = Scale(x, r_.pension, kTwoHundred) - *secondPillar;
    // Only insurance kind 3 keeps the second pillar apart; for others the split is folded back,
    // giving 97.60 and 0 in that example.
    if (insurance_kind_ != 3) {
      *pension += *secondPillar;
      *secondPillar = 0;
    }
  }
  if (charge_disability_)
    *disability = SplitDisability() ? Scale(x, r_.disabilityEmployee, kHundred) : Scale(x, r_.disability, kTwoHundred);
}

// Tells whether the person and the employer have separate disability rates. Otherwise both pay
// half of the common rate.
bool CWyliczanieKwotRachunku::SplitDisability() const {
  return issue_date_ >= make_day(2007, 7, 1) && Allowed(37);
}

// Rebuilds, from a stored bill's columns, the members that stages 0, 1 and 5 would compute. The
// formulas here must match those stages, or a run from a later stage would differ from a full one.
// For a new bill nothing is restored and only the mark is set.
void CWyliczanieKwotRachunku::CaptureInitialBases() {
  const LONG state = bill_->GetState();
  if (state == PTX_STATE_EDIT || state == PTX_STATE_LOADED) {
    taxable_gross_ = Get(L"ru_BruttoDuze") - Get(L"ru_PrzychodObjetyZwolnieniemZPIT");
    const Money x = Max0(Get(L"ru_PodstUbEmerRent") - taxable_gross_);
    ExemptContributions(x, &exempt_second_pillar_, &exempt_pension_, &exempt_disability_);
    const Money y = Max0(Get(L"ru_PodstUbChorWyp") - (Get(L"ru_PodstUbEmerRent") - x));
    exempt_sickness_ = charge_sickness_ ? Scale(y, r_.sickness, kHundred) : 0;
    health_base_ = Get(L"ru_BruttoMale") - (pit8c_ ? 0 : Benefits());
    exempt_income_net_ = charge_health_ ? Get(L"ru_PrzychodObjetyZwolnieniemZPIT") - Get(L"ru_ZusPracZeZwolnionych") : 0;
    exempt_income_health_ = charge_health_ ? Scale(exempt_income_net_, r_.healthDeductible + r_.healthRest, kHundred) : 0;
  }
  context_loaded_ = true;
}

// ---- Stage 0 ----

bool CWyliczanieKwotRachunku::YouthExemptionApplies() {
  // Flat-rate bills, contracts with the cost flag and bills with author costs are ruled out before
  // the person is loaded. After that, both the person's age status and the contract's admission
  // are needed.
  if (issue_date_ < make_day(2019, 8, 1) || flat_rate_ || cost_flag_) return false;
  bool author = false;
  if (Flag(L"ru_KosztyAutorskie", &author) && author) return false;
  ComPtr<IUnknown> e = Employee();
  auto data = e.query<IEmployeeData>();
  if (!data) com::throw_error(E_NOINTERFACE);
  LONG young = 0, admitted = 0;
  com::throw_if_failed(data->IsYoungExemptAt(issue_date_, &young));
  com::throw_if_failed(Contract()->GetYoungExemptionAdmitted(&admitted));
  return young != 0 && admitted != 0;
}

// The exempt part ends at whichever is used up first: the youth limit, or the first tax threshold,
// which author costs also use up. With a limit of 80000, a threshold of 120000, 75000 already
// exempt and 10000 of author costs, 5000 and 35000 are left, so a bill of 7000 has 5000 exempt.
Money CWyliczanieKwotRachunku::ExemptPortion() {
  youth_eligible_ = YouthExemptionApplies();
  if (!youth_eligible_) return 0;
  const Money y = SumYearExemptIncome(parts(issue_date_).year);
  const Money a = SumYearAuthorCosts();
  const Money rest = Max0(std::min(r_.youthLimit - y, r_.firstThreshold - y - a));
  return std::min(BillAmounts(), rest);
}

HRESULT CWyliczanieKwotRachunku::StageYouthExemption() {
  Put(L"ru_PrzychodObjetyZwolnieniemZPIT", ExemptPortion());
  Put(L"ru_BruttoDuze", BillAmounts() + (pit8c_ ? 0 : Benefits()));
  // Later stages treat any contribution base above this amount as falling on exempt income.
  taxable_gross_ = Get(L"ru_BruttoDuze") - Get(L"ru_PrzychodObjetyZwolnieniemZPIT");
  return S_OK;
}

// ---- Stage 1 ----

HRESULT CWyliczanieKwotRachunku::StageContributions() {
  const Money s = BillAmounts();
  // The labour fund is reckoned on the month as a whole, so other pay joins this bill's. The
  // bill's part is its full pay, before the annual limit.
  const Money g = month_pension_base_ + s;
  // Pension and disability share one base, filled if either is charged; the separate charge
  // switches are tested again for each contribution.
  Put(L"ru_PodstUbEmerRent", charge_pension_ || charge_disability_ ? s : 0);
  Put(L"ru_PodstUbChorWyp", charge_sickness_ ? s : 0);
  Put(L"ru_PodstUbWyp", charge_accident_ ? s : 0);
  // The capital plan's base is the pay that the pension contribution is
  // reckoned on, before the annual limit (PPK act, art. 2 sec. 1 item 40).
  const Money ppkBase = Get(L"ru_PodstUbEmerRent");

  const Money m = Get(L"ru_ZasilekMacierzynski");
  // Contributions on the maternity allowance are taken at the full rate, not at half. The base is
  // written before the annual limit below, which reads it back.
  if (m > 0) {
    Put(L"ru_BudzetMacPodstEmRe", m);
    Put(L"ru_BudzetMacEmer", charge_pension_ ? Scale(m, r_.pension, kHundred) : 0);
    Put(L"ru_BudzetMacRent", !charge_disability_ ? 0
                             : SplitDisability() ? Scale(m, r_.disabilityEmployee + r_.disabilityEmployer, kHundred)
                                                 : Scale(m, r_.disability, kHundred));
  } else {
    for (const wchar_t* c : {L"ru_BudzetMacPodstEmRe", L"ru_BudzetMacEmer", L"ru_BudzetMacRent"}) Put(c, 0);
  }
  const Money a = SumYearPensionBase() + SumOtherIncomes(false) + Get(L"ru_BudzetMacPodstEmRe");
  bool exceeded = false;
  // Only the part of the limit still free this year is charged: with a limit of 200000 and 198000
  // used, a bill of 5000 keeps a base of 2000. Once the limit is passed the base is 0.
  if (a + Get(L"ru_PodstUbEmerRent") > r_.annualBaseLimit) {
    Put(L"ru_PodstUbEmerRent", Max0(r_.annualBaseLimit - a));
    exceeded = true;
  }
  com::throw_if_failed(bill_->PutFieldBool(L"ru_PodstUbEmerRentPrzekroczona", exceeded ? TRUE : FALSE));

  const Money base = Get(L"ru_PodstUbEmerRent");
  // The taxable gross fills the base first and only the excess is exempt. A bill of 5000 with 2000
  // exempt has a taxable gross of 3000 and x of 2000; if the annual limit cuts the base to 4000, x
  // is 1000.
  const Money x = Max0(base - taxable_gross_);
  Money e2 = Scale(base, r_.secondPillar, kTwoHundred);
  Money e1 = Scale(base, r_.pension, kTwoHundred) - e2;
  if (insurance_kind_ != 3) {
    e1 += e2;
    e2 = 0;
  }
  Put(L"ru_ZUSEmer2Prac", charge_pension_ ? e2 : 0);
  Put(L"ru_ZUSEmer1Prac", charge_pension_ ? e1 : 0);
  ExemptContributions(x, &exempt_second_pillar_, &exempt_pension_, &exempt_disability_);
  Put(L"ru_ZUSEmer1Firma", charge_pension_ ? Scale(base, r_.pension, kTwoHundred) : 0);
  if (!charge_disability_) {
    Put(L"ru_ZUSRentPrac", 0);
    Put(L"ru_ZUSRentFirma", 0);
  } else if (SplitDisability()) {
    Put(L"ru_ZUSRentPrac", Scale(base, r_.disabilityEmployee, kHundred));
    Put(L"ru_ZUSRentFirma", Scale(base, r_.disabilityEmployer, kHundred));
  } else {
    const Money half = Scale(base, r_.disability, kTwoHundred);
    Put(L"ru_ZUSRentPrac", half);
    Put(L"ru_ZUSRentFirma", half);
  }
  Money c = Get(L"ru_PodstUbChorWyp");
  if (!no_sickness_cap_) {
    const Money others = SumMonthSicknessBase();
    // The sickness limit is monthly and shared by the person's bills: with a limit of 5000 and
    // 4000 on other bills, a bill of 3000 keeps 1000.
    if (others + c > r_.sicknessBaseLimit) {
      c = Max0(r_.sicknessBaseLimit - others);
      Put(L"ru_PodstUbChorWyp", c);
    }
  }
  Put(L"ru_ZUSChorPrac", charge_sickness_ ? Scale(c, r_.sickness, kHundred) : 0);
  Put(L"ru_ZUSWypFirma", charge_accident_ ? Scale(Get(L"ru_PodstUbWyp"), r_.accident, kHundred) : 0);
  // The same split for sickness, which has its own limit: base less x is the part on taxable pay,
  // and what the sickness base holds beyond it is exempt.
  const Money y = Max0(c - (base - x));
  exempt_sickness_ = charge_sickness_ ? Scale(y, r_.sickness, kHundred) : 0;
  // Reckoned on the whole month less what was already charged, so this bill also catches up on pay
  // that was below the minimum wage earlier. With 3000 uncharged before, 2000 now and joint rates
  // of 2.45, it carries 122.50. The wage test comes after the base has been limited.
  Put(L"ru_FP", charge_fp_ && (!fp_minimum_wage_test_ || ReachesMinimumWage())
                    ? Scale(g, r_.fp + r_.sfwon, kHundred) - month_fp_
                    : 0);
  // This fund takes the full bill pay, while the bridging fund below takes the base after the
  // annual limit.
  Put(L"ru_FGSP", charge_fgsp_ ? Scale(s, r_.fgsp, kHundred) : 0);
  Put(L"ru_FEP", charge_fep_ ? Scale(base, r_.fep, kHundred) : 0);
  Put(L"ru_PodstPPK", ppkBase);
  return S_OK;
}

// ---- Stage 2 ----

HRESULT CWyliczanieKwotRachunku::StagePpk() {
  // Takes the capital plan payments of the employer and the person as percentages of the base kept
  // by stage 1.
  const Money p = Get(L"ru_PodstPPK");
  ComPtr<IUnknown> e = Employee();
  auto ppk = e.query<IEmployeePPK>();
  if (!ppk) com::throw_error(E_NOINTERFACE);
  VARIANT_BOOL takesPart = VARIANT_FALSE;
  HRESULT hr = ppk->IsParticipant(issue_date_, &takesPart);
  if (FAILED(hr)) return hr;
  // The order matches the rates read into r below: employer basic, employer additional, employee
  // basic, employee additional.
  const wchar_t* columns[] = {L"ru_WplataPodstPracodawcyPPK", L"ru_WplataDodatkPracodawcyPPK",
                              L"ru_WplataPodstPracownikaPPK", L"ru_WplataDodatkPracownikaPPK"};
  if (takesPart == VARIANT_FALSE) {
    // Zeros are written so that payments from an earlier run don't remain after the person leaves
    // the plan.
    for (const wchar_t* c : columns) Put(c, 0);
    return S_OK;
  }
  ComPtr<IPtxItem> item;
  com::throw_if_failed(CoCreateInstance(CLSID_CoParametryPPK, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
  com::throw_if_failed(OleRun(item.get()));
  com::throw_if_failed(item->Load(bill_->GetProviderUnknown().get(), Variant(int32_t{1})));
  auto params = item.query<IParametryPPK>();
  if (!params) com::throw_error(E_NOINTERFACE);
  CY r[4] = {};
  // A rate that cannot be read fails the stage rather than paying 0.
  if (FAILED(hr = params->get_WplataPodstawowaPracodawcy(issue_date_, &r[0]))) return hr;
  if (FAILED(hr = ppk->GetEmployerAdditionalRate(issue_date_, &r[1]))) return hr;
  if (FAILED(hr = ppk->GetEmployeeBasicRate(issue_date_, &r[2]))) return hr;
  if (FAILED(hr = ppk->GetEmployeeAdditionalRate(issue_date_, &r[3]))) return hr;
  for (int i = 0; i < 4; ++i) Put(columns[i], Scale(p, r[i].int64, kHundred));
  return S_OK;
}

// ---- Stage 3 ----

HRESULT CWyliczanieKwotRachunku::StageZusTotals() {
  // Only adds up what earlier stages wrote, apart from the exempt contributions, which come from
  // members. The order follows the sums: each total uses the ones above it.
  Put(L"ru_ZUSPrac", Get(L"ru_ZUSEmer1Prac") + Get(L"ru_ZUSEmer2Prac") + Get(L"ru_ZUSRentPrac") + Get(L"ru_ZUSChorPrac"));
  Put(L"ru_ZUSFirma", Get(L"ru_ZUSEmer1Firma") + Get(L"ru_ZUSRentFirma") + Get(L"ru_ZUSWypFirma") + Get(L"ru_FEP") +
                          Get(L"ru_FP") + Get(L"ru_FGSP"));
  Put(L"ru_ZUS", Get(L"ru_ZUSPrac") + Get(L"ru_ZUSFirma"));
  Put(L"ru_ZUSZasilki", Benefits() + Get(L"ru_ZasilekRodzinny") + Get(L"ru_DodatekRodzinny") +
                            Get(L"ru_ZasilekPielegnacyjny"));
  Put(L"ru_ZUSRazem", Get(L"ru_ZUS") - Get(L"ru_ZUSZasilki"));
  Put(L"ru_ZusPracZeZwolnionych", exempt_second_pillar_ + exempt_pension_ + exempt_disability_ + exempt_sickness_);
  // Only contributions on taxable pay lower the taxable amount. With a taxable gross of 3000 and
  // contributions of 500, of which 200 fall on exempt pay, 2700 remains.
  Put(L"ru_BruttoMale", taxable_gross_ - (Get(L"ru_ZUSPrac") - Get(L"ru_ZusPracZeZwolnionych")));
  return S_OK;
}

// ---- Stage 4 ----

HRESULT CWyliczanieKwotRachunku::StageAuthorCosts() {
  author_capped_ = false;
  // Costs typed as an amount are left untouched, and the yearly limit isn't applied to them.
  if (!costsFromPercent) return S_OK;
  const Money k = Max0(Get(L"ru_BruttoMale") - (pit8c_ ? 0 : Benefits()));
  Money c = Scale(k, Get(L"ru_KosztUzyskProcent"), kHundred);
  bool author = false;
  if (!Flag(L"ru_KosztyAutorskie", &author)) return E_INVALIDARG;
  // Author costs and exempt youth income draw on one yearly limit. With a limit of 120000 and
  // 118000 used, costs of 3000 are cut to 2000 and author_capped_ is set.
  if (!no_author_cost_limit_ && author) {
    Money a = SumYearAuthorCosts();
    com::guard([&]() -> HRESULT {
      a += SumYearExemptIncome(parts(issue_date_).year);
      return S_OK;
    });
    Money limit = r_.firstThreshold;
    // For bills dated before 2018 the limit is half of the first threshold.
    if (issue_date_ < make_day(2018, 1, 1)) limit = Round(limit / 2, 2);
    if (c + a > limit) {
      c = Max0(limit - a);
      author_capped_ = true;
    }
  }
  Put(L"ru_KosztUzysk", c);
  return S_OK;
}

// Follows StageAuthorCosts within the stage because it needs the final costs. Costs above the
// revenue give a base of 0 before the employer's payments are added, not a loss.
HRESULT CWyliczanieKwotRachunku::StageCostsAndTaxBase() {
  // The income is the revenue less the costs and the contractor's social
  // contributions, also for a flat-rate bill (PIT act art. 30 sec. 1 item 5a
  // with art. 30 sec. 2a) and when the health contribution is not deducted.
  Money b = Max0(Get(L"ru_BruttoMale") - Get(L"ru_KosztUzysk"));
  // The employer's capital-plan payments are the contractor's income (PIT act
  // art. 11 sec. 1) and join it before the base is rounded (Tax ordinance
  // art. 63 sec. 1 rounds the base, not its parts).
  if (!youth_eligible_) b += Get(L"ru_WplataPodstPracodawcyPPK") + Get(L"ru_WplataDodatkPracodawcyPPK");
  Put(L"ru_PodstawaOpodatkowania", Round(b, r_.incomeRounding));
  return S_OK;
}

// ---- Stage 5 ----

HRESULT CWyliczanieKwotRachunku::StageTax() {
  // A tax amount that isn't derived from the percentage stays as entered.
  if (taxFromPercent) Put(L"ru_Podatek", Scale(Get(L"ru_PodatekProcent"), Get(L"ru_PodstawaOpodatkowania"), kHundred));
  return S_OK;
}

// Writes only the deductible part; StageTaxAdvance adds the rest. The contribution on exempt
// income is kept in a member until stage 8, so that it takes no part in the comparison with the
// tax.
HRESULT CWyliczanieKwotRachunku::StageHealthContribution() {
  health_base_ = Get(L"ru_BruttoMale") - (pit8c_ ? 0 : Benefits());
  Put(L"ru_UbezpZdrowotne", charge_health_ ? Scale(health_base_, r_.healthDeductible, kHundred) : 0);
  exempt_income_net_ = charge_health_ ? Get(L"ru_PrzychodObjetyZwolnieniemZPIT") - Get(L"ru_ZusPracZeZwolnionych") : 0;
  exempt_income_health_ = charge_health_ ? Scale(exempt_income_net_, r_.healthDeductible + r_.healthRest, kHundred) : 0;
  return S_OK;
}

// ---- Stage 6 ----

HRESULT CWyliczanieKwotRachunku::StageTaxAdvance() {
  // The second part is the whole less the first, so the two always add up to the whole. On 100.60
  // with rates of 7.75 and 1.25, rounding to 0.01 gives a whole of 9.05 and a first part of 7.80,
  // leaving 1.25; rounded separately, the second would be 1.26.
  const Money whole = Scale(health_base_, r_.healthDeductible + r_.healthRest, kHundred);
  const Money deductible = Scale(health_base_, r_.healthDeductible, kHundred);
  Put(L"ru_UbezpZdrowotne2", charge_health_ ? whole - deductible : 0);
  rest_cut_ = false;
  const Money tax = Get(L"ru_Podatek");
  // The health contribution is limited to the tax only while part of it is
  // deducted from the tax (Act on health care benefits art. 83 sec. 1, to
  // 2021); from 2022 the full contribution is paid (act of 29.10.2021,
  // Dz.U. 2021 poz. 2105).
  if (deducted_) {
    if (health_cap_deductible_only_) {
      // What the tax can't cover moves to the second part, so the total stays: with tax of 50 and
      // parts of 77.50 and 12.50, they become 50 and 40.
      if (tax < Get(L"ru_UbezpZdrowotne")) {
        Put(L"ru_UbezpZdrowotne2", Get(L"ru_UbezpZdrowotne2") + Get(L"ru_UbezpZdrowotne") - tax);
        Put(L"ru_UbezpZdrowotne", tax);
      }
      // Tells stage 8 not to limit the second part to the tax advance.
      healthCapDone = true;
    } else if (tax < Get(L"ru_UbezpZdrowotne") + Get(L"ru_UbezpZdrowotne2")) {
      // Here both parts together are held to the tax, the second giving way first. Parts of 77.50
      // and 12.50 become 77.50 and 2.50 at a tax of 80, and 60 and 0 at a tax of 60.
      if (tax > Get(L"ru_UbezpZdrowotne")) {
        Put(L"ru_UbezpZdrowotne2", tax - Get(L"ru_UbezpZdrowotne"));
        rest_cut_ = true;
      } else {
        Put(L"ru_UbezpZdrowotne", tax);
        Put(L"ru_UbezpZdrowotne2", 0);
      }
    }
  }
  Money advance = tax - Get(L"ru_UbezpZdrowotne");
  // The statement's part lowers the month's advances of a bill taxed by the
  // scale, never below 0; a flat-rate bill ignores it.
  Money relief = 0;
  // The monthly amount is shared by the person's bills: of 300, with 200 used on others, 100 is
  // left here, and never more than the advance itself.
  if (statement_relief_ > 0 && !flat_rate_)
    relief = std::min(Max0(statement_relief_ - SumMonthReliefOfOtherBills()), Max0(advance));
  Put(L"ru_KwotaZmniejszajaca", relief);
  advance -= relief;
  const Money rounded = Round(advance, r_.taxRounding);
  Put(L"ru_ZaliczkaNaPodatek", rounded);
  if (round_health_to_advance_) {
    // A second part that was cut to fit the tax takes over the rounding difference: an advance of
    // 10.40 rounded to 10 lowers it by 0.40, and 10.60 rounded to 11 raises it by 0.40.
    if (rest_cut_) Put(L"ru_UbezpZdrowotne2", Get(L"ru_UbezpZdrowotne2") - (advance - rounded));
  } else if (advance - rounded > 0) {
    healthCapDone = true;
  }
  return S_OK;
}

// ---- Stage 7 ----

HRESULT CWyliczanieKwotRachunku::StageNet() {
  // Rounded again because a run can begin at this stage, with an advance that stage 6 hasn't
  // rounded.
  Put(L"ru_ZaliczkaNaPodatek", Round(Get(L"ru_ZaliczkaNaPodatek"), r_.taxRounding));
  // Only the first health part is taken off here; the second is deducted in stage 8. Exempt
  // income, which the taxable amount leaves out, returns less its own contributions.
  Put(L"ru_Netto", Get(L"ru_BruttoMale") - Get(L"ru_ZaliczkaNaPodatek") - Get(L"ru_UbezpZdrowotne") -
                       Get(L"ru_WplataPodstPracownikaPPK") - Get(L"ru_WplataDodatkPracownikaPPK") +
                       Get(L"ru_PrzychodObjetyZwolnieniemZPIT") - Get(L"ru_ZusPracZeZwolnionych"));
  return S_OK;
}

// ---- Stage 8 ----

HRESULT CWyliczanieKwotRachunku::StageEmployeeReceives() {
  // The mark holds for one pass: it is used up here, so a later run starting at this stage applies
  // the limit again unless stage 6 sets it.
  if (healthCapDone) healthCapDone = false;
  else if (deducted_ && Get(L"ru_UbezpZdrowotne2") > Get(L"ru_ZaliczkaNaPodatek"))
    Put(L"ru_UbezpZdrowotne2", Get(L"ru_ZaliczkaNaPodatek"));
  // Added after the comparison with the advance, because exempt income carries no tax to compare
  // with.
  Put(L"ru_UbezpZdrowotne2", Get(L"ru_UbezpZdrowotne2") + exempt_income_health_);
  // While part of the contribution is deductible, the second part is also held to the tax that
  // would be due on the whole pay, exempt income included.
  if (deducted_) {
    const Money s = BillAmounts() + (pit8c_ ? 0 : Benefits());
    const Money b = Round(s - Get(L"ru_ZUSPrac") - Get(L"ru_KosztUzysk"), r_.incomeRounding);
    const Money t = Scale(Get(L"ru_PodatekProcent"), b, kHundred);
    if (Get(L"ru_UbezpZdrowotne2") > t) Put(L"ru_UbezpZdrowotne2", t);
  }
  Put(L"ru_NeRazem", Get(L"ru_ZasilekRodzinny") + Get(L"ru_DodatekRodzinny") + Get(L"ru_ZasilekPielegnacyjny") +
                         Get(L"ru_DodatkiNieopodatkowane") + (pit8c_ ? Benefits() : 0) -
                         (Get(L"ru_PotraceniaNetto") + Get(L"ru_UbezpZdrowotne2")));
  Money received = Get(L"ru_Netto") + Get(L"ru_NeRazem");
  // With a net of 1000 and deductions of 1200, the result is -200: the deductions fall to 1000,
  // the additions rise to -1000 and the payout is 0.
  if (received < 0) {
    // The deductions shrink by the shortfall, and what is deducted with
    // them, so that received = net + the additions less the deductions.
    Put(L"ru_PotraceniaNetto", Get(L"ru_PotraceniaNetto") + received);
    Put(L"ru_NeRazem", Get(L"ru_NeRazem") - received);
    received = 0;
  }
  Put(L"ru_PracownikOtrzymuje", received);
  LONG mode = 0;
  CY amount{0}, percent{0};
  HRESULT hr = Contract()->GetTransferSettings(&mode, &amount, &percent);
  if (FAILED(hr)) return hr;
  switch (splitMode) {
    case 0: {
      // The transfer is a percentage plus a fixed amount, at most the whole payout: from 2000,
      // with 50% and 300, 1300 is transferred and 700 paid in cash.
      const Money p = std::min(received, Scale(received, percent.int64, kHundred) + amount.int64);
      Put(L"ru_Przelew", p);
      Put(L"ru_DoReki", received - p);
      break;
    }
    // Cash is the given figure and the transfer takes the remainder; in the next case it is the
    // other way round. The given figure is lowered if the payout no longer covers it, so both
    // always add up to the payout.
    case 1:
      if (Get(L"ru_DoReki") > received) Put(L"ru_DoReki", received);
      Put(L"ru_Przelew", received - Get(L"ru_DoReki"));
      break;
    case 2:
      if (Get(L"ru_Przelew") > received) Put(L"ru_Przelew", received);
      Put(L"ru_DoReki", received - Get(L"ru_Przelew"));
      break;
    default: break;
  }
  return S_OK;
}

// ---- Stage 9 ----

HRESULT CWyliczanieKwotRachunku::StageEmployerCost() {
  // The settlement with the insurer takes this run's health contribution,
  // known only after stage 8.
  Put(L"ru_ZUSRozliczenie", Get(L"ru_ZUSRazem") + Get(L"ru_UbezpZdrowotne") + Get(L"ru_UbezpZdrowotne2"));
  // The taxable amount plus the person's contributions, less those on exempt pay, gives back the
  // taxable gross; exempt income completes it and the benefits come off, since the employer
  // doesn't bear them. What is left is the bill's pay, to which the employer's own charges and the
  // untaxed additions are added.
  Put(L"ru_ObciazeniePracodawcy", Get(L"ru_BruttoMale") + Get(L"ru_ZUSPrac") + Get(L"ru_ZUSFirma") +
                                      Get(L"ru_DodatkiNieopodatkowane") + Get(L"ru_WplataPodstPracodawcyPPK") +
                                      Get(L"ru_WplataDodatkPracodawcyPPK") + Get(L"ru_PrzychodObjetyZwolnieniemZPIT") -
                                      (Get(L"ru_ZusPracZeZwolnionych") + (pit8c_ ? 0 : Benefits())));
  return S_OK;
}

// ---- Gross-up ----

BillAmountSnapshot::BillAmountSnapshot(CWyliczanieKwotRachunku* calculator)
    : calculator_(calculator), saved_(calculator->GetAmount(L"ru_KwotaRachunku")) {}

// Unless disarmed, puts the old amount back and recalculates from stage 0, because the other
// columns still belong to the last amount tried.
BillAmountSnapshot::~BillAmountSnapshot() {
  if (!armed_) return;
  if (SUCCEEDED(calculator_->SetAmount(L"ru_KwotaRachunku", saved_))) calculator_->Recalculate(0);
}

// Searches by halving an interval of bill amounts, which relies on the payout rising with the
// amount. Each attempt is a full recalculation of the real bill. On failure the snapshot restores
// the bill, while near_below_ and near_above_ keep the closest amounts tried on either side for
// the caller.
HRESULT CWyliczanieKwotRachunku::GrossUpToEmployeeReceives(CY target) {
  near_below_ = near_above_ = Near{};
  BillAmountSnapshot snapshot(this);
  auto tryAmount = [&](Money amount, Money* receives) -> HRESULT {
    HRESULT hr = SetAmount(L"ru_KwotaRachunku", CY{amount});
    if (FAILED(hr)) return hr;
    if (FAILED(hr = Recalculate(0))) return hr;
    *receives = Get(L"ru_PracownikOtrzymuje");
    // The nearest amount below is the highest one tried that pays too little; its counterpart is
    // the lowest that pays too much.
    if (*receives < target.int64 && (!near_below_.known || amount > near_below_.amount.int64))
      near_below_ = Near{CY{amount}, CY{*receives}, true};
    if (*receives > target.int64 && (!near_above_.known || amount < near_above_.amount.int64))
      near_above_ = Near{CY{amount}, CY{*receives}, true};
    return S_OK;
  };
  // The midpoint is rounded to two places, so that only amounts that can stand on a bill are
  // tried.
  auto half = [](Money sum) {
    CY out{0};
    com::throw_if_failed(payout::DivRoundCurrency(&out, CY{sum}, CY{2 * stages::detail::kZl}, 2));
    return out.int64;
  };
  return com::guard([&]() -> HRESULT {
    Money low = 0, high = 0, r = 0;
    CY three{0};
    // The upper bound is three times the target: 9000 for a payout of 3000. If even that pays too
    // little, the target is reported as out of range.
    com::throw_if_failed(BroMulRound64C(target, CY{30000}, &three, 2));
    high = three.int64;
    HRESULT hr = tryAmount(low, &r);
    if (FAILED(hr)) return hr;
    // With no bill amount at all the person already receives more than the target, for instance
    // from benefits, so no amount can meet it.
    if (r > target.int64) return RU_E_GROSSUP_RANGE;
    if (FAILED(hr = tryAmount(high, &r))) return hr;
    if (r < target.int64) return RU_E_GROSSUP_RANGE;
    Money mid = half(high + low);
    // Each pass narrows the interval, and it ends at the latest when the bounds are 0.01 apart:
    // the rounded midpoint of 100.00 and 100.01 equals one of them.
    for (;;) {
      // Without an exact hit the bill keeps the amount it started from.
      if (mid == low || mid == high) return RU_E_GROSSUP_NOEXACT;
      if (FAILED(hr = tryAmount(mid, &r))) return hr;
      if (r == target.int64) {
        // From here the found amount and the columns calculated for it stay on the bill.
        snapshot.Disarm();
        return S_OK;
      }
      if (r < target.int64) low = mid;
      else high = mid;
      mid = half(high + low);
    }
  });
}

}  // namespace payroll::bills
