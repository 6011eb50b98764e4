/*
 * Registers the payroll classes so that they can be created by class id or by program id. Two
 * parameter windows come first, through small adapters, and the rest follow from a table that
 * pairs each class id with a name and a create function. The cookies come back in that same order.
 * To add an ordinary class, give it a create function with the common signature and a row in the
 * table.
 */
#include "platform/com/classtable.h"
#include "host/payroll/components.h"
#include "host/payroll/objectlink.h"
#include "host/itf/service.h"

namespace host::payroll {

std::vector<DWORD> register_payroll_classes() {
  // The class id is held by reference, which is enough because the table is used only within this
  // function.
  struct Entry {
    const CLSID& clsid;
    const wchar_t* progid;
    HRESULT (*create)(REFIID, void**);
  };
  const Entry entries[] = {
      {CLSID_HostEmployee, L"Pavento.HostPracownik", &create_employee},
      {CLSID_HostEmploymentContract, L"Pavento.HostUmowa", &create_employment_contract},
      {CLSID_HostCivilContract, L"Pavento.HostUmowaCP", &create_civil_contract},
      {CLSID_HostWorkCalendar, L"Pavento.HostEwidencjaCzasu", &create_work_calendar},
      {CLSID_HostEmployeeTime, L"Pavento.HostCzasPracownika", &create_employee_time},
      {CLSID_HostCalendarObject, L"Pavento.HostKalendarz", &create_calendar_object},
      {CLSID_HostSettlementRecords, L"Pavento.HostRozliczenia", &create_settlement_records},
      {CLSID_HostSettlementPosition, L"Pavento.HostPozycjaRozliczenia", &create_settlement_position},
      {CLSID_HostSeniority, L"Pavento.HostStaz", &create_seniority},
      {CLSID_HostPayTemplate, L"Pavento.HostWzorzecSkladnika", &create_pay_template},
      {CLSID_HostEmployeeSearch, L"Pavento.HostPracownikSzukaj", &create_employee_search},
      {CLSID_HostEmployeeSelection, L"Pavento.HostPracownikWybor", &create_employee_selection},
      {CLSID_HostEmploymentContractSelection, L"Pavento.HostUmowaWybor", &create_contract_selection},
      {CLSID_HostCivilContractSelection, L"Pavento.HostUmowaCPWybor", &create_civil_contract_selection},
      {CLSID_HostInsuranceTitles, L"Pavento.HostTytulyUbezpieczen", &create_insurance_titles},
      {CLSID_HostEmployeeInformer, L"Pavento.HostInformatorOPracowniku", &create_employee_informer},
      {CLSID_HostOtherIncomesRegister, L"Pavento.HostInneDochody", &create_other_incomes_register},
      {CLSID_HostAuthorCostsRegister, L"Pavento.HostKosztyAutorskie", &create_author_costs_register},
      {CLSID_HostObjectLink, L"Pavento.HostPowiazanieObiektu", &create_object_link},
      {CLSID_HostEmployeeLabels, L"Pavento.HostNaklejkiPracownikow", &create_employee_labels},
      {CLSID_HostHolidayData, L"Pavento.HostDaneUrlopowe", &create_holiday_data},
      {CLSID_HostHolidayEquivalents, L"Pavento.HostEkwiwalentyUrlopowe", &create_holiday_equivalents},
      {CLSID_HostCivilWorkingHours, L"Pavento.HostEwidencjaGodzinUCP", &create_civil_working_hours},
  };
  std::vector<DWORD> cookies;
  // The same function makes both parameter windows and needs to be told for which class, so it
  // does not fit the table's signature. The adapter supplies the class id.
  cookies.push_back(com::register_class(CLSID_HostCivilContractParameters, L"Pavento.HostParametryUmowCP.1",
                                        L"Pavento.HostParametryUmowCP", [](REFIID riid, void** ppv) {
                                          return create_parameter_window(CLSID_HostCivilContractParameters, riid, ppv);
                                        }));
  cookies.push_back(com::register_class(CLSID_HostContractParameters, L"Pavento.HostParametryUmowOPrace.1",
                                        L"Pavento.HostParametryUmowOPrace", [](REFIID riid, void** ppv) {
                                          return create_parameter_window(CLSID_HostContractParameters, riid, ppv);
                                        }));
  for (const Entry& e : entries) {
    // The table holds the name without a version. The versioned one is made by adding ".1", so
    // HostUmowa is registered as HostUmowa.1 and HostUmowa.
    const std::wstring vi = e.progid;
    // Copies the function pointer into the lambda. The lambda is called after this function has
    // returned, when a reference to e or to the table would no longer be valid.
    cookies.push_back(com::register_class(e.clsid, vi + L".1", vi, [create = e.create](REFIID riid, void** ppv) {
      return create(riid, ppv);
    }));
  }
  return cookies;
}

}  // namespace host::payroll
