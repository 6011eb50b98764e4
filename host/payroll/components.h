// The host's payroll components and business objects by class id (itf.h).
// Each records its calls and takes injected failures (calls.h); every answer
// is computed from the company database its source leads to.
#pragma once

#include <optional>
#include <vector>

#include "host/itf/payroll.h"

namespace host::payroll {

// Registers every class in the program's class table; returns the cookies
// of com::register_class.
std::vector<DWORD> register_payroll_classes();

HRESULT create_employee(REFIID riid, void** ppv);
HRESULT create_employment_contract(REFIID riid, void** ppv);
HRESULT create_civil_contract(REFIID riid, void** ppv);
HRESULT create_work_calendar(REFIID riid, void** ppv);
HRESULT create_employee_time(REFIID riid, void** ppv);
HRESULT create_calendar_object(REFIID riid, void** ppv);
HRESULT create_settlement_records(REFIID riid, void** ppv);
HRESULT create_settlement_position(REFIID riid, void** ppv);
HRESULT create_seniority(REFIID riid, void** ppv);
HRESULT create_pay_template(REFIID riid, void** ppv);
HRESULT create_employee_search(REFIID riid, void** ppv);
HRESULT create_employee_selection(REFIID riid, void** ppv);
HRESULT create_contract_selection(REFIID riid, void** ppv);
HRESULT create_civil_contract_selection(REFIID riid, void** ppv);
HRESULT create_insurance_titles(REFIID riid, void** ppv);
HRESULT create_employee_informer(REFIID riid, void** ppv);
HRESULT create_other_incomes_register(REFIID riid, void** ppv);
HRESULT create_author_costs_register(REFIID riid, void** ppv);
// The components of the bills window (billtools.cpp). The parameter window
// records under the class it is made for.
HRESULT create_parameter_window(REFCLSID clsid, REFIID riid, void** ppv);
HRESULT create_employee_labels(REFIID riid, void** ppv);
HRESULT create_holiday_data(REFIID riid, void** ppv);
HRESULT create_holiday_equivalents(REFIID riid, void** ppv);
HRESULT create_civil_working_hours(REFIID riid, void** ppv);

// A selection list of records of one kind: its class, the key column of its
// result, the query of a chosen row's name (the id appended) and what it
// lists (for its messages). The kind must outlive its lists.
// With the table it lists, the list offers only the records its filter
// (SetFilter: a condition on the table, or a query whose first column gives
// the ids) lets through, and a choice outside them is not taken.
struct SelectionKind {
  CLSID clsid;
  const wchar_t* key;
  const wchar_t* nameQuery;
  const wchar_t* what;
  const wchar_t* table = nullptr;
};
HRESULT create_selection(const SelectionKind& kind, REFIID riid, void** ppv);
// What the selection list of the class answers when shown: the ids chosen,
// in order; none (the default) when the user cancels.
void choose_selection(REFCLSID clsid, std::optional<std::vector<LONG>> ids);
// The ids the last list of the class shown offered, in id order (every
// record of its table without a filter); empty before one was shown.
std::vector<LONG> offered_selection(REFCLSID clsid);
// What the employee selection list answers when shown: the ids the user
// chooses, in order; none (the default) when the user cancels.
void choose_employees(std::optional<std::vector<LONG>> ids);
// The same for the employment-contract selection list (up_Id of plb_Umowa).
void choose_contracts(std::optional<std::vector<LONG>> ids);

// Object type of settlement positions for edit locks.
constexpr LONG kSettlementPositionType = 556;

}  // namespace host::payroll
