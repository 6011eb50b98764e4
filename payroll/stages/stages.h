// The calculation stages 2 to 13 of an extended payout, from the gross pay
// to the employer's cost, and the month sums of the employee's other
// payouts that they settle against. They read and write the payout through
// its data sets and value registers; what they ask outside the payout goes
// through StageEnv.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "payroll/payout/wyplata.h"

struct IStatutoryRates;

namespace stages {

// The host's answers the stages need: the employee object's young
// exemption and capital plan, the employer's basic plan rate and the host
// switches. Every answer is S_OK or a failure that ends the stage.
class StageEnv {
 public:
  virtual ~StageEnv() = default;
  virtual HRESULT IsYoungExempt(DATE at, bool* exempt) = 0;
  virtual HRESULT IsPpkParticipant(DATE at, bool* takesPart) = 0;
  // Percent rates at the date.
  virtual HRESULT EmployerPpkBasicRate(DATE at, CY* rate) = 0;
  virtual HRESULT EmployeePpkRates(DATE at, CY* employerAdditional, CY* employeeBasic, CY* employeeAdditional) = 0;
  // A host operation switch (37 split disability rate, 184 the 2017 scale).
  virtual HRESULT HostSwitch(LONG operation, bool* on) = 0;
  // A statutory rate (value type 0) by its name at the date; E_FAIL when
  // the service holds none then.
  virtual HRESULT Rate(const wchar_t* name, DATE at, CY* value) = 0;
  // A yes/no rate (value type 1) at the date; E_FAIL when there is none.
  virtual HRESULT YesNoRate(const wchar_t* name, DATE at, bool* value) = 0;
};

// A statutory rate from the rates service on the connection.
HRESULT ReadStatutoryRate(IUnknown* connection, const wchar_t* name, DATE at, CY* value);
HRESULT ReadStatutoryYesNo(IUnknown* connection, const wchar_t* name, DATE at, bool* value);

// The employee object the payout holds, the capital plan parameters object
// by its class id and the host's operation switches.
std::shared_ptr<StageEnv> MakeHostEnv(payout::CCoWyplataPQV& payout);

// One set of sums over the employee's other payouts of a month, by alias
// (literal names, kept as views).
struct SumSet {
  std::map<std::wstring_view, CY, std::less<>> values;
  bool loaded = false;
  CY operator[](std::wstring_view alias) const;
};

// What the stages keep in a payout between their calls.
struct StageState {
  SumSet month;    // M: the other payouts of the payment month
  SumSet earlier;  // E: the payouts of the month with a smaller id
  bool young = false;
  CY youngEmRe{}, youngChWy{}, youngZdr{};
  CY youngEmReContribution{}, youngChWyContribution{}, youngZdrContribution{}, youngZdrBase{};
  bool warning = false;
  // The year's PIT-exempt income as the gross stage lowered it.
  bool pitExemptSet = false;
  int64_t pitExempt = 0;
  // The contract's statements of the law of 2022 and 2023, read once.
  bool statementsRead = false;
  int reliefPart = 12;
  bool middleClassStatement = true, noAdvanceLimit = false;
  // What the last calculation gave by those rules, for its description:
  // the month's middle-class relief and the rule that gave the advance.
  int64_t middleClassRelief = 0;
  std::wstring advanceRule;
};
StageState& State(payout::CCoWyplataPQV& payout);

// Fills the stage functions 2 to 13 of the payout; the component passes
// and the holiday-pay amounts are left to their own code.
void FillStages(payout::CCoWyplataPQV& payout, payout::CalcStages& stages, std::shared_ptr<StageEnv> env);

// Installs the stages into the payout hooks, after the stage hook already
// there. makeEnv null: the host's answers.
void Install(payout::PayoutHooks& hooks,
             std::function<std::shared_ptr<StageEnv>(payout::CCoWyplataPQV&)> makeEnv = {});

// Month sums (earlier false) or earlier-payout sums (true) for the month of
// the date; a set loads once in the life of the payout.
HRESULT CalcYearToDateSums(payout::CCoWyplataPQV& payout, DATE date, bool dateValid, bool earlier);
HRESULT RefreshYearToDateSums(payout::CCoWyplataPQV& payout);
// The month sums all 0 but the declared annual costs and the two minute sums.
HRESULT ClearYearToDateSums(payout::CCoWyplataPQV& payout);
// 2 when an earlier payout of the month was corrected, else 1.
HRESULT FindEarlierPayoutsInMonth(payout::CCoWyplataPQV& payout, LONG* out);
// Kinds 1 to 39; E_FAIL for a null out, unloaded earlier sums or another kind.
HRESULT GetYearToDateAmount(payout::CCoWyplataPQV& payout, LONG kind, CY* out);

// The payout editor's tax page: the rate the next grosz of the year's
// income falls into, and the costs declared for the year.
HRESULT GetCurrentTaxRate(payout::CCoWyplataPQV& payout, std::shared_ptr<StageEnv> env, CY* rate);
HRESULT CalcDeclaredAnnualCosts(payout::CCoWyplataPQV& payout, std::shared_ptr<StageEnv> env);

// Adds the amount to the stored maternity budget base of the payout and
// writes the base with its contributions at the payment date.
HRESULT AddMaternityBudgetBase(payout::CCoWyplataPQV& payout, std::shared_ptr<StageEnv> env, CY amount);

// Appends a line to the payout's calculation messages.
HRESULT AppendCalcMessage(payout::CCoWyplataPQV& payout, const wchar_t* text);

// The statutory rates the stages read, from the rates service by their
// names at the date, into the generation register; scale2017 takes the
// relief of the 2017 rules. The first rate without a value fails with
// E_FAIL, a failing reading with its code.
HRESULT LoadCalculationRates(IStatutoryRates* service, DATE at, bool scale2017, payout::ValueRegisters& registers);

}  // namespace stages
