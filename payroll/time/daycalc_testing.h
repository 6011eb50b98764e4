// For tests: a payout of the day calculation over a company database of its
// own, with the host's payroll components registered, and helpers that write
// employees, contracts, time records, payouts and their locks.
#pragma once

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "host/instance_testdb.h"
#include "host/payroll/calendar.h"
#include "host/payroll/components.h"
#include "base/object/sqlhelpers.h"
#include "host/payroll/records.h"
#include "payroll/lists/register.h"
#include "payroll/time/daycalc.h"
#include "varimo/dates.h"
#include "varimo/recordset.h"

namespace paytime::testing {

using host::payroll::Day;
using host::payroll::make_day;

inline DATE D(int y, int m, int d) { return host::payroll::date_of(make_day(y, m, d)); }
// An amount in the currency's ten-thousandths.
inline int64_t Z(double amount) { return std::llround(amount * 10000); }
inline CY Money(double amount) { return CY{Z(amount)}; }

class FakePayout : public TimePayout {
 public:
  payout::ValueRegisters& Registers() override { return registers; }
  db::Connection* Connection() override { return connection.get(); }
  const PayoutPeriod& Period() override { return period; }
  TimeTables& Tables() override { return tables; }
  HRESULT PayoutRow(com::ComPtr<db::Recordset>& rs) override {
    if (FAILED(rowResult)) return rowResult;
    rs = row;
    return S_OK;
  }
  HRESULT ComponentRows(com::ComPtr<db::Recordset>& rs) override {
    rs = componentRows;
    return S_OK;
  }
  HRESULT Components(com::ComPtr<db::Recordset>& rs) override {
    rs = components;
    return S_OK;
  }
  HRESULT AbsenceAttributes(com::ComPtr<db::Recordset>& rs) override {
    rs = absences;
    return S_OK;
  }
  payout::DefinitionSet& ComponentDays(bool generation) override {
    return generation ? generationDays : correctedDays;
  }
  std::vector<payout::SP_ABS_INFO>& ComponentFlags() override { return flags; }
  // Counts the runs; the test sets the slots the driver leaves.
  HRESULT RunHolidayPayDriver(LONG argument) override {
    holidayDriverRuns.push_back(argument);
    return holidayDriverResult;
  }
  // The employee's pension (9.76 %), disability (1.5 %) and sickness
  // (2.45 %) contributions, each rounded.
  HRESULT ContributionSum(CY emRe, CY chWy, CY* sum, LONG decimals, LONG) override {
    auto part = [&](CY base, int64_t rate) {
      CY out{};
      ScaleCurrency(&out, base, CY{rate}, CY{1000000}, decimals);
      return out.int64;
    };
    sum->int64 = part(emRe, 97600) + part(emRe, 15000) + part(chWy, 24500);
    return S_OK;
  }
  payout::GenerationState& Generation() override { return generation; }

  com::ComPtr<db::Connection> connection;
  payout::ValueRegisters registers;
  PayoutPeriod period;
  TimeTables tables;
  com::ComPtr<db::Recordset> row, componentRows, components, absences;
  HRESULT rowResult = S_OK;
  payout::DefinitionSet generationDays;
  payout::DefinitionSet correctedDays;  // the corrected payout's set A
  std::vector<payout::SP_ABS_INFO> flags;
  std::vector<LONG> holidayDriverRuns;
  HRESULT holidayDriverResult = S_OK;
  payout::GenerationState generation;
};

class DayCalcTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    static bool registered = false;
    if (!registered) {
      host::payroll::register_payroll_classes();
      ::payroll::lists::register_list_classes();
    }
    registered = true;
  }
  void SetUp() override { payout.connection = c; }

  void Exec(const std::wstring& sql, const std::vector<com::Variant>& params = {}) {
    c->Execute(sql, params, nullptr, db::adExecuteNoRecords);
  }
  LONG NextId() { return ++next_id_; }

  LONG Employee() {
    host::payroll::EmployeeData e;
    e.first_name = L"Anna";
    e.surname = L"Nowak" + std::to_wstring(NextId());
    e.born = make_day(1985, 4, 2);
    return host::payroll::add_employee(*c, e);
  }
  LONG Contract(LONG employee, Day from, std::optional<Day> to = std::nullopt) {
    host::payroll::ContractData k;
    k.employee = employee;
    k.number = L"U/" + std::to_wstring(NextId());
    k.from = from;
    k.to = to;
    return host::payroll::add_contract(*c, k);
  }
  struct Work {
    LONG minutes = 0, night = 0, paid = 0, paidNight = 0, toSettle = 0, toDeduct = 0, absenceToSettle = 0;
    std::optional<LONG> start, end, attribute;
  };
  void AddWork(LONG employee, DATE day, const Work& w) {
    auto opt = [](const std::optional<LONG>& v) { return v ? com::Variant(int32_t{*v}) : com::Variant::null(); };
    Exec(L"INSERT INTO ecp__Zapis (ecp_Id, ecp_IdPrac, ecp_Data, ecp_DataDo, ecp_RodzajZapisu, ecp_Minuty, ecp_MinutyNocne, "
         L"ecp_NadgodzinyPlatne, ecp_NadgodzinyNocnePlatne, ecp_NadgodzinyDoRozl, ecp_NieobecnoscDoPotr, "
         L"ecp_NieobecnoscDoRozl, ecp_GodzOd, ecp_GodzDo, ecp_IdAtrybutu) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {com::Variant(int32_t{NextId()}), com::Variant(int32_t{employee}), com::Variant::from_date(day),
          com::Variant::from_date(day), com::Variant(int32_t{w.minutes}), com::Variant(int32_t{w.night}),
          com::Variant(int32_t{w.paid}), com::Variant(int32_t{w.paidNight}), com::Variant(int32_t{w.toSettle}),
          com::Variant(int32_t{w.toDeduct}), com::Variant(int32_t{w.absenceToSettle}), opt(w.start), opt(w.end),
          opt(w.attribute)});
  }
  // correction: entered for months already paid, not yet settled
  void AddAbsence(LONG employee, DATE from, DATE to, LONG kind, const wchar_t* code = L"", LONG fixed = 0,
                  LONG variable = 3, LONG percent = 100, bool correction = false) {
    const LONG id = NextId();
    Exec(L"INSERT INTO ecp__Zapis (ecp_Id, ecp_IdPrac, ecp_Data, ecp_DataDo, ecp_RodzajZapisu, ecp_Korekta, "
         L"ecp_KorektaRozliczWyplata) VALUES (?, ?, ?, ?, 1, ?, ?)",
         {com::Variant(int32_t{id}), com::Variant(int32_t{employee}), com::Variant::from_date(from),
          com::Variant::from_date(to), com::Variant(correction), com::Variant(correction)});
    Exec(L"INSERT INTO ecp_Absencja (ecpa_Id, ecpa_IdZapis, ecpa_Rodzaj, ecpa_Kod, ecpa_Procent, ecpa_UrlJakStale, "
         L"ecpa_UrlJakZmienne) VALUES (?, ?, ?, ?, ?, ?, ?)",
         {com::Variant(int32_t{NextId()}), com::Variant(int32_t{id}), com::Variant(int32_t{kind}), com::Variant(code),
          com::Variant::currency(percent * 10000LL), com::Variant(int32_t{fixed}), com::Variant(int32_t{variable})});
  }
  // paidBy: the payout that settled the time records with the correction among them
  void AddCorrection(LONG employee, DATE from, DATE to, bool settled = false, LONG paidBy = 0) {
    Exec(L"INSERT INTO ecp__Zapis (ecp_Id, ecp_IdPrac, ecp_Data, ecp_DataDo, ecp_RodzajZapisu, ecp_Minuty, ecp_Korekta, "
         L"ecp_KorektaRozliczWyplata, ecp_KorektaIdRozliczajacejWyplaty, ecp_IdWyplaty) VALUES (?, ?, ?, ?, 0, 60, 1, 1, ?, ?)",
         {com::Variant(int32_t{NextId()}), com::Variant(int32_t{employee}), com::Variant::from_date(from),
          com::Variant::from_date(to), settled ? com::Variant(int32_t{999}) : com::Variant::null(),
          paidBy ? com::Variant(int32_t{paidBy}) : com::Variant::null()});
  }
  struct PayoutData {
    LONG contract = 0;
    DATE month = 0;
    bool settlesRecords = true, settlesOvertime = false;
    LONG overtimeToSettle = 0, absenceToSettle = 0;
    std::optional<LONG> paySet{};
    CY holidayBase0{};
  };
  // A payroll list of the month with one payout; the payout's id.
  LONG AddPayout(const PayoutData& p) {
    const LONG list = NextId(), id = NextId();
    Exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Miesiac, lp_DataWyplaty) VALUES (?, ?, ?, ?)",
         {com::Variant(int32_t{list}), com::Variant(L"LP/" + std::to_wstring(list)), com::Variant::from_date(p.month),
          com::Variant::from_date(p.month + 9)});
    Exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_IdZestawu, wyp_RozliczaECP, "
         L"wyp_RozliczaNadgodziny, wyp_StatGodzNadlDoRozl, wyp_StatGodzAbsDoRozl, wyp_PodstUrlopSt0) "
         L"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {com::Variant(int32_t{id}), com::Variant(int32_t{list}), com::Variant(int32_t{p.contract}),
          p.paySet ? com::Variant(int32_t{*p.paySet}) : com::Variant::null(), com::Variant(p.settlesRecords),
          com::Variant(p.settlesOvertime), com::Variant(int32_t{p.overtimeToSettle}),
          com::Variant(int32_t{p.absenceToSettle}), com::Variant(p.holidayBase0)});
    return id;
  }
  void AddLock(LONG employee, LONG payoutId, DATE from, DATE to) {
    Exec(L"INSERT INTO ecp_Blokada (ecpb_Id, ecpb_IdPrac, ecpb_IdObiektu, ecpb_RodzajObiektu, ecpb_Od, ecpb_Do) "
         L"VALUES (?, ?, ?, 0, ?, ?)",
         {com::Variant(int32_t{NextId()}), com::Variant(int32_t{employee}), com::Variant(int32_t{payoutId}),
          com::Variant::from_date(from), com::Variant::from_date(to)});
  }
  // Makes the payout the one calculated: its row in memory, its dates.
  void UsePayout(LONG payoutId, LONG employee, LONG contract, DATE contractStart, DATE monthFirst, DATE periodFirst,
                 DATE periodLast) {
    com::ComPtr<db::Recordset> rs;
    ASSERT_EQ(OpenRS(c.get(), rs.put(), L"SELECT * FROM plb_Wyplata WHERE wyp_Id = ?", {com::Variant(int32_t{payoutId})},
                     db::adLockBatchOptimistic),
              S_OK);
    payout.row = rs;
    PayoutPeriod& p = payout.period;
    p.employeeId = employee;
    p.contractId = contract;
    p.contractStart = contractStart;
    p.month = monthFirst;
    p.monthFirst = monthFirst;
    p.monthLast = GetDateOnly(GDO_MONTH_LAST, monthFirst);
    p.periodFirst = periodFirst;
    p.periodLast = periodLast;
  }
  LONG Reg(LONG slot, LONG selector = payout::kGenRegister) { return payout.registers.Long(slot, selector); }
  com::Variant RowValue(const wchar_t* column) { return payout.row->Fields()->Item(column)->Value(); }

  host::testing::TestDatabase db;
  com::ComPtr<db::Connection> c = db.connect();
  FakePayout payout;

 private:
  LONG next_id_ = 5000;
};

}  // namespace paytime::testing
