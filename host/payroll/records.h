// Making the host's payroll records: employees (with their opening-balance
// row, a default address and, when asked, capital-plan participation),
// employment contracts with their calendar and working-time fraction, and
// absences in the time records. Each runs in one transaction (or the
// caller's); bad input throws com::com_error E_INVALIDARG with a one-line
// text and writes nothing.
#pragma once

#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "host/payroll/calendar.h"
#include "platform/db/ado.h"

namespace host::payroll {

// The object codes of rb__RachBankowy.rb_TypObiektu.
inline constexpr LONG kAccountOfCompany = 0;
inline constexpr LONG kAccountOfEmployee = 1;
inline constexpr LONG kAccountOfInstitution = 3;
// The address types of adr__Ewid.adr_TypAdresu.
inline constexpr LONG kAddressOfEmployee = 3;
inline constexpr LONG kAddressOfInstitution = 5;

// The next id of a table's key: the id counter's (pv_NastepnyId), but past
// the table's rows when the counter is behind them, the counter moved on.
LONG new_id(db::Connection& c, const wchar_t* table, const wchar_t* key);

// A Polish account number as 26 digits: the text may carry a leading "PL"
// and blanks; empty when it is not 26 digits or its check digits are wrong.
std::wstring account_number(std::wstring_view text);
// Whether the text is a Polish postcode "NN-NNN".
bool is_postcode(std::wstring_view text);

struct EmployeeData {
  std::wstring first_name;
  std::wstring surname;
  Day born = 0;
  bool woman = false;
  // Capital-plan participation at the statutory basic rates from this day.
  std::optional<Day> ppk_from;
  // pr_EMail; empty for none.
  std::wstring email;
  // The address; each part may be empty.
  std::wstring street, postcode, town;
  // The primary bank account (26 digits); none when empty.
  std::wstring account;
};
// pr_Pracownik, its pr_BO row, its address (adr__Ewid of type 3, adr_Nazwa
// the full name, with its first adr_Historia row), its entity (pd__Podmiot),
// the participation row and the primary account with its history row; the
// new pr_Id. A postcode or account number of the wrong form is refused.
LONG add_employee(db::Connection& c, const EmployeeData& e);

struct ContractData {
  LONG employee = 0;
  std::wstring number;
  Day from = 0;
  std::optional<Day> to;
  LONG fraction_n = 1, fraction_d = 1;
  LONG calendar = 1;
  LONG kind = 0;  // up_Rodzaj 1 to 6; 0: open-ended without an end, else fixed-term
};
// The kinds of an employment contract by their codes 1 to 6 ("nieokreślony",
// "określony", "okres próbny", "do dnia porodu", "na zastępstwo", "na
// wykonanie zadania"); the code of a text, 0 for none.
const std::vector<std::wstring>& contract_kind_names();
LONG contract_kind_of(std::wstring_view name);
// plb_Umowa and its plb_UmowaKalendarz row; the new up_Id. Refused: an
// unknown employee, a start before the employee's birth, an end before the
// start, a kind outside 1 to 6, an open-ended contract with an end.
LONG add_contract(db::Connection& c, const ContractData& k);
// Refuses (E_INVALIDARG, naming it) another contract of the employee whose
// period meets the contract's.
void require_no_overlapping_contract(db::Connection& c, const ContractData& k);

// A civil-law contract (plb_UmowaCP): kind 1 specific work, 2 mandate;
// amounts and percents in ten-thousandths; no tax: the statutory rate at
// each bill's date. Its bills are numbered by format 10 and printed with
// text 1.
struct CivilContractData {
  LONG employee = 0;
  LONG kind = 2;
  std::wstring number;  // empty: "UCP/<id>"
  Day from = 0;
  std::optional<Day> to;
  int64_t amount = 0;
  bool limit = false;  // the bills are capped at the amount
  bool pension = false, disability = false, sickness = false, accident = false, health = false;
  bool fp = false, fgsp = false, fpFromMinimumWage = false;
  bool youngExemption = false;
  int64_t costPercent = 200000;
  bool authorRights = false;
  std::optional<int64_t> tax;
  int64_t transferPercent = 1000000;
};
// The new ucp_Id. Refused: an unknown employee, a start before the
// employee's birth, an end before the start.
LONG add_civil_contract(db::Connection& c, const CivilContractData& k);

// The kinds of absence `pavento absence add` takes.
struct AbsenceKind {
  const char* name;    // "sickness"
  LONG kind;           // ecpa_Rodzaj
  const wchar_t* code; // the ZUS benefit code, or null
  int percentage;      // paid
};
const std::vector<AbsenceKind>& absence_kinds();
const AbsenceKind* find_absence_kind(std::string_view name);

struct AbsenceData {
  LONG employee = 0;
  Day from = 0, to = 0;
  const AbsenceKind* kind = nullptr;
  // a correction of time records already paid, to be settled by the
  // employee's next payout
  bool correction = false;
};
// An ecp__Zapis absence record with its ecp_Absencja row; the new ecp_Id.
// Refused: an unknown employee, a start before the employee's birth, to
// before from, a period that meets another absence of the employee.
LONG add_absence(db::Connection& c, const AbsenceData& a);

// A day's time worked under a contract (an ecp__Zapis work record of the
// contract's employee), in minutes: the hours of the day, the paid overtime
// beyond them and how much of both was at night.
struct WorkTimeData {
  LONG contract = 0;
  Day day = 0;
  LONG minutes = 0, overtime = 0, night = 0;
};
// The new ecp_Id. Refused: an unknown contract, a day it does not cover, no
// time, more than 24 hours in the day with what is recorded already, more
// night time than time worked.
LONG add_work_time(db::Connection& c, const WorkTimeData& t);

// The names of the seeded deduction components of bailiff attachments and loans.
inline constexpr const wchar_t* kBailiffComponentName = L"Potrącenie komornicze";
inline constexpr const wchar_t* kLoanComponentName = L"Spłata pożyczki";

// A bailiff's attachment (kind 0) or a loan (1) of the contract's employee,
// deducted by its component (type 24) from the amount in instalments (0: as
// much as the payout allows) in the order of priority; the contract's pay
// sets settle such deductions from then on. Amounts in ten-thousandths.
struct AttachmentData {
  LONG contract = 0;
  LONG kind = 0;
  int64_t amount = 0, instalment = 0;
  LONG priority = 1;
  std::wstring description;
};
// The new kp_Id. Refused: an unknown contract, an amount not above zero, an
// instalment above the amount, no deduction component.
LONG add_attachment(db::Connection& c, const AttachmentData& a);

// Sets a host switch (host_Uprawnienie, kind 1) on or off; a switch no row
// names is on.
void set_host_switch(db::Connection& c, LONG number, bool on);

}  // namespace host::payroll
