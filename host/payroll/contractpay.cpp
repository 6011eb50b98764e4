/*
 * Writes an employment contract together with the rows that make it pay. The input is checked
 * first; then one transaction adds the contract, fills in its number and tax terms, creates its
 * pay set and hangs the paid components on it. Ids pass from step to step, so the order of the
 * inserts matters.
 */
#include "host/payroll/contractpay.h"

#include "host/payroll/sql.h"
#include "platform/com/error.h"
#include "schema/ids.h"

namespace host::payroll {

namespace {

void run_sql(db::Connection& c, const std::wstring& sql, const std::vector<com::Variant>& params = {}) {
  c.Execute(sql, params, nullptr, db::adExecuteNoRecords);
}

// CY counts ten-thousandths, as the amount does, so nothing is scaled: 50,000,000 is 5000.00.
com::Variant money_value(int64_t amount) {
  CY v{};
  v.int64 = amount;
  return com::Variant(v);
}

// A pay-set component of the contract at a monthly amount from its start.
void add_paid_component(db::Connection& c, LONG contract, LONG set, LONG component, int64_t amount, Day from) {
  // This id ties the three rows together: the set's row and the definition both point to it.
  const LONG own = new_id(c, L"plb_UmowaSkladnik", L"ups_Id");
  run_sql(c, L"INSERT INTO plb_UmowaSkladnik (ups_Id, ups_IdUmowy, ups_IdSkladnika) VALUES (?, ?, ?)",
          {long_value(own), long_value(contract), long_value(component)});
  run_sql(c, L"INSERT INTO plb_UmowaZestawSkladnik (upzs_Id, upzs_IdZestawu, upzs_IdSkladnika) VALUES (?, ?, ?)",
          {long_value(new_id(c, L"plb_UmowaZestawSkladnik", L"upzs_Id")), long_value(set), long_value(own)});
  run_sql(c, L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_IdSkladnikaNaUmowie, "
             L"spd_Typ, spd_Wartosc, spd_DataOd) VALUES (?, ?, 1, ?, 0, ?, ?)",
          {long_value(new_id(c, L"plb_SkladnikDefinicja", L"spd_Id")), long_value(component), long_value(own),
           money_value(amount), com::Variant::from_date(date_of(from))});
}

}  // namespace

LONG add_contract_with_pay(db::Connection& c, const ContractPay& k) {
  if (k.salary <= 0) com::throw_error(E_INVALIDARG, L"the salary must be above zero");
  if (k.costs != 1 && k.costs != 2) com::throw_error(E_INVALIDARG, L"the costs are standard (1) or raised (2)");
  if (k.author_percent < 0 || k.author_percent > 100)
    com::throw_error(E_INVALIDARG, L"the share under author's rights is a percentage from 0 to 100");
  if (k.hourly && k.author_percent > 0)
    com::throw_error(E_INVALIDARG, L"an hourly rate has no share under author's rights");
  if (k.author_percent > 0 && k.author_component <= 0)
    com::throw_error(E_INVALIDARG, L"no component for the share under author's rights");
  LONG id = 0;
  in_transaction(c, [&] {
    id = add_contract(c, k.contract);
    // The default number needs the id, so it is written by an update after the contract is added:
    // id 57 gives U/57.
    const std::wstring number = k.contract.number.empty() ? L"U/" + std::to_wstring(id) : k.contract.number;
    run_sql(c, L"UPDATE plb_Umowa SET up_Numer = ?, up_KosztyUzyskania = ?, up_CzyOdliczacUlge = ? WHERE up_Id = ?",
            {com::Variant(number), long_value(k.costs), com::Variant(k.relief), long_value(id)});
    const LONG set = new_id(c, L"plb_UmowaZestaw", L"upz_Id");
    run_sql(c, L"INSERT INTO plb_UmowaZestaw (upz_Id, upz_IdUmowy, upz_Nazwa) VALUES (?, ?, ?)",
            {long_value(set), long_value(id), com::Variant(L"Wynagrodzenie " + number)});
    // The author's share rounded to the grosz; the base salary the rest.
    const int64_t author = (k.salary * k.author_percent / 100 + 50) / 100 * 100;
    // A salary of 50,000,100 with a share of 50 gives 25,000,050, rounded to 25,000,100; the base
    // gets the other 25,000,000, so no grosz is lost. A part that comes to nothing gets no row,
    // like the base when the share is 100 percent of a whole-grosz salary.
    if (k.salary - author > 0) add_paid_component(c, id, set, k.hourly ? 2 : 1, k.salary - author, k.contract.from);
    if (author > 0) add_paid_component(c, id, set, k.author_component, author, k.contract.from);
  });
  return id;
}

}  // namespace host::payroll
