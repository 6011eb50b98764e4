// The extended payout CCoWyplataPQV: one row of plb_Wyplata with its
// pay-component rows and custom fields, its value registers, trace writer
// and calculation driver.
//
// Data sets: 0 "W" plb_Wyplata, 1 "WSB" taxable component rows, 2 "WSN"
// non-taxable rows, 3 "WSP" rows of type 2, 4 "PolaWlasne" pw_Dane.
//
// Generation of a new payout and the calculation stages are attached
// through PayoutHooks; until they are, New refuses and each missing stage
// fails the calculation with E_NOTIMPL.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/object/custom.h"
#include "host/itf/payroll.h"
#include "payroll/payout/days.h"
#include "payroll/payout/driver.h"
#include "payroll/payout/faces.h"
#include "payroll/payout/genstate.h"
#include "payroll/payout/registers.h"
#include "payroll/payout/tracewriter.h"
#include "platform/ui/sheet.h"

class CPtxDialog;

namespace payout {

class CCoWyplataPQV;

constexpr LONG kSetWyplata = 0;
constexpr LONG kSetSkladnikiOpodatkowane = 1;
constexpr LONG kSetSkladnikiNieopodatkowane = 2;
constexpr LONG kSetSkladnikiTyp2 = 3;
constexpr LONG kSetPolaWlasne = 4;

constexpr LONG kWyplataObjectType = -22;

// The parts later code attaches to every payout.
struct PayoutHooks {
  // A new payout from its generator (the creation argument's IUnknown).
  std::function<HRESULT(CCoWyplataPQV&, IUnknown* generator)> generate;
  // After a payout was loaded (its keys and dates are read by then).
  std::function<HRESULT(CCoWyplataPQV&)> after_load;
  // The stage functions of a payout.
  std::function<CalcStages(CCoWyplataPQV&)> stages;
  // Runs the payout's edit window of the kind modally; its modal result.
  std::function<LONG(CCoWyplataPQV&, LONG window, HWND parent)> edit_window;
  // The time-data part of generation: the contract periods with the day
  // table, then the time-record corrections. Without it both stay empty.
  std::function<HRESULT(CCoWyplataPQV&)> time_data;
  // The month sums of the employee's other payouts for a new payout.
  std::function<HRESULT(CCoWyplataPQV&)> month_sums;
  // Those sums cleared but for the declared annual costs and the minutes.
  std::function<HRESULT(CCoWyplataPQV&)> clear_month_sums;
};
// The generation of the payout itself attached to the hooks: a new payout
// from its generator, a loaded one regenerated from its row.
void InstallGeneration(PayoutHooks& hooks);
PayoutHooks& CurrentPayoutHooks();
void SetPayoutHooks(PayoutHooks hooks);
// The settlement of bailiff deductions as the payout's stage function.
void InstallBailiffDeductions(CalcStages& stages, CCoWyplataPQV& payout);

// The edit windows of a payout, chosen by its edit mode.
enum PayoutWindow : LONG {
  kWindowPayout = 0,         // CWyplata2Dlg
  kWindowSickHolidayBases,   // CWyplata2_KwotyDoChorUrlDlg, edit mode 2
  kWindowPayrollCalculator,  // CKalkulatorWyplatDlg, edit mode 3
};
PayoutWindow EditWindowOfMode(LONG editMode);

// A column's bit in wyp_Status and the bits of the amounts before it.
struct StatusBit {
  const wchar_t* column;
  LONG bit;
  LONG mask;
};

// One token of a block expression.
struct SPDW_ITEM {
  LONG type = 0;  // 0 final value, 1 variable, 2 constant, 3 operator, 4 nominal value
  CY amount{};
  LONG number = 0;   // variable id or operator 0 "+", 1 "-", 2 "*", 3 "/", 4 "(", 5 ")"
  std::wstring text;  // component name
};
bool IsBlockOperand(const SPDW_ITEM& token);
// The index of the ")" matching the "(" at open; -1 when there is none.
LONG FindClosingParenthesis(const std::vector<SPDW_ITEM>& tokens, LONG open);
// a / b rounded; DISP_E_DIVBYZERO for b = 0 (out untouched).
HRESULT DivRoundCurrency(CY* out, CY a, CY b, LONG decimals);

// The script variable of a name (exact, case-sensitive) or an id; -1 when
// there is none.
LONG FindScriptVariableByName(const wchar_t* name);
LONG FindScriptVariableById(LONG id);

// A boolean column of a component: only VARIANT true counts as set.
bool IsSetFlag(db::Recordset* rs, const wchar_t* column);

// Evaluation states of the components by name.
inline constexpr LONG kEvalNone = 0;
inline constexpr LONG kEvalRunning = 1;
inline constexpr LONG kEvalDone = 2;
inline constexpr LONG kEvalNoDefinition = 3;

class CCoWyplataPQV : public CComPtxObjectWith<CComPtxObjectPW, IWyplataPQV, IScriptsCtx> {
 public:
  CCoWyplataPQV();
  ~CCoWyplataPQV() override;

  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT ReadData() override;
  // Entering edit takes the employee object into edit; a cancelled edit and
  // a written payout end it.
  HRESULT OnBeginEdit() override;
  HRESULT AfterCancelEdit() override;
  // Written: the bailiff and loan positions summarised, the employee's
  // edit ended.
  HRESULT OnDataWritten() override;
  // The edit window of the edit mode, run modally; 2 when none is attached.
  LONG ShowDialog(HWND parent) override;

  // ---- guards and data callbacks ----
  // Before a write: the time-records rule, the correction stamp (edit
  // mode 1), the list and contract, and no negative amount on a stored
  // payout; the entries stay in the error list.
  HRESULT Validate() override;
  // 0x80040FDB closed month, 0x80041557 not the last payout of the month,
  // 0x80041306 a correction of the last one; S_FALSE with a warning on an
  // approved or booked list, S_OK with one on a list passed to accounting.
  HRESULT CanEdit() override;
  // 0x80040FDC approved list, 0x80040FDD booked list, 0x80040FDE closed
  // month, 0x80041556 not the employee's latest payout.
  HRESULT CanDelete() override;
  // Deleted: the time records, the settled records and the bailiff and
  // loan positions given back; then the list's accounting status.
  HRESULT OnDataDeleted() override;
  // Added: the time records and the records of the payout settled; then
  // the list's accounting status.
  HRESULT OnAfterWrite() override;
  // The sickness-benefit continuity of the corrected payouts: a row per run
  // of records whose periods end in the same year; the benefit days of the
  // payout's own year lose what the corrections added. Throws a com_error.
  void AppendCorrectedBenefitGroups(db::Recordset* continuity, LONG* benefitDays);
  // Each accounting status of the list moves from 1 to 2 (S_FALSE when the
  // object's follow-up option is off; nothing with NieZmieniajStatusuKsiegowego).
  HRESULT UpdateListAccountingStatus();
  // @UmowaId for SQL-computed custom fields, after the base's declarations.
  HRESULT GetSqlCalcPrefix(std::wstring& prefix, db::Command* command) override;

  // ---- bailiff and loan settlement positions (kp_PozycjaDefinicji) ----
  // After a write: positions made for a new payout, changes of a stored
  // one spread over its positions by priority.
  HRESULT SummarizeSettlements();
  // On delete: every position the payout settled removed under locks;
  // 0x80041470 when one is locked elsewhere (nothing removed).
  HRESULT LockSettlementPositions();
  HRESULT SettleBailiffAndLoanPositions(LONG component, CY amount, CY deductedBefore, CY computedBefore,
                                        bool notFound, const VARIANT& payoutId);
  // The payout's bailiff row of the component (data set 2): its final
  // value, or notFound; the data set's filter and row are kept.
  HRESULT SumBailiffDeductions(CY* amount, LONG component, bool* notFound);
  HRESULT UpdateSettlementPositionAmount(LONG positionId, CY deducted, bool joinTransaction);
  HRESULT DeleteSettlementPosition(const VARIANT& positionId, bool joinTransaction);
  // The same, also setting the computed amount when one is given.
  HRESULT WriteSettlementPosition(LONG positionId, CY deducted, const CY* computed, bool joinTransaction);

  // ---- the employee object (set by generation) ----
  void SetEmployeeObject(IUnknown* employee) { employee_ = employee; }
  IUnknown* EmployeeObject() const { return employee_.get(); }
  bool HoldsEmployeeInEdit() const { return employee_in_edit_; }
  HRESULT BeginEmployeeEdit();
  HRESULT EndEmployeeEdit();

  // ---- registers ----
  ValueRegisters& Registers() { return registers_; }
  HRESULT GetRegister(LONG slot, CY* out, LONG selector) const { return registers_.Get(slot, out, selector); }
  CY RegisterCurrency(LONG slot, LONG selector) const { return registers_.Currency(slot, selector); }
  LONG RegisterLong(LONG slot, LONG selector) const { return registers_.Long(slot, selector); }
  LONG RegisterBool(LONG slot, LONG selector) const { return registers_.Bool(slot, selector); }
  SHORT RegisterVariantBool(LONG slot, LONG selector) const { return registers_.VariantBool(slot, selector); }
  HRESULT SetRegister(LONG slot, CY value, LONG selector) { return registers_.Set(slot, value, selector); }
  HRESULT SetRegisterLong(LONG slot, LONG value, LONG selector) { return registers_.SetLong(slot, value, selector); }
  HRESULT SetRegisterBool(LONG slot, LONG value, LONG selector) { return registers_.SetBool(slot, value, selector); }
  HRESULT GetGenerationRegister(LONG slot, CY* out) const { return registers_.Get(slot, out, kGenRegister); }

  CalcTraceXmlWriter& Trace() { return trace_; }

  // ---- held at construction: the in-memory caches of the components, their
  // absence rows, the dated definitions and the definition blocks (closed
  // until the first rows are copied in), and the settlement-records
  // component (null when the host does not give it).
  db::Recordset* ComponentCache() const { return components_.get(); }
  db::Recordset* AbsenceCache() const { return absences_.get(); }
  db::Recordset* DefinitionCache() const { return definitions_.get(); }
  db::Recordset* BlockCache() const { return blocks_.get(); }
  ISettlementRecords* SettlementRecords() const { return settlement_records_.get(); }
  HRESULT SettlementRecordsResult() const { return settlement_records_hr_; }

  // ---- the script runner handed over by the generator ----
  void SetScriptRunner(IUnknown* runner) { script_runner_ = runner; }
  IUnknown* ScriptRunner() const { return script_runner_.get(); }

  // ---- amounts and wyp_Status ----
  static HRESULT FindStatusBit(const wchar_t* column, LONG* bit, LONG* mask);
  // 0 when the column's bit is set in wyp_Status; else a currency value as
  // stored, 0 for anything else. Errors read as 0.
  CY GetAmountField(const wchar_t* column);
  // Raises the column to value when the stored amount is lower (or always
  // with force): 1 when a write was needed, else 0; test only leaves it.
  LONG RaiseAmountField(const wchar_t* column, CY value, bool force, bool testOnly);
  // The negative-amount check of one amount column: 1, 0 or a failure.
  HRESULT SetAmountFieldUnlessFixed(const wchar_t* column, CY value, BOOL force);
  HRESULT SetStatusBits(LONG bits, BOOL set);
  HRESULT IsPrecedingAmountNegative(const wchar_t* column);

  // ---- component rows ----
  // 3 for a parameter (kind 2), else 1 when taxable, else 2.
  static LONG ChooseDataSet(LONG rodzaj, bool taxable);
  // Finds the component in the cache (leaves the cache on its row).
  HRESULT FindCachedComponent(LONG id);
  // The data set of the cached component (the cache on its row).
  HRESULT DataSetOfComponent(LONG id, LONG* set);
  // Caches the component when needed and adds its zeroed row; the row's id.
  // WYP_E_COMPONENTONPAYOUT when its data set has a row of it already.
  HRESULT LoadComponent(const VARIANT& key, LONG* wypsId);
  HRESULT LoadComponentById(LONG id, LONG* wypsId);
  // Adds the values to the component's row (added first when missing); set
  // -1 for the set that holds it or that it belongs to. Without explicit
  // the parts are derived from the component's attributes.
  HRESULT PutComponent(LONG id, LONG set, CY nominal, CY final, CY sick, CY emRe, CY chWy, CY health, BOOL explicitParts,
                       BOOL bailiff, CY fep);
  HRESULT PutComponentAmounts(LONG id, LONG set, CY nominal, CY final, CY sick, CY emRe, CY chWy, CY health, CY fep);
  HRESULT PutComponentValue(LONG id, LONG set, CY value);
  HRESULT GetComponentValues(LONG set, LONG id, CY* nominal, CY* final);
  // The employee's pension, disability and sickness contributions on the
  // bases, by the attributes of the component (all when 0).
  HRESULT SplitComponentBases(CY emRe, CY chWy, CY* pension, CY* disability, CY* sickness, LONG componentId,
                              LONG decimals, LONG selector);
  HRESULT GetComponentContributionSum(CY emRe, CY chWy, CY* sum, LONG componentId, LONG decimals, LONG selector);
  // The part of the value on the days of FEP work.
  CY CalcFepShare(CY value, LONG componentType);
  LONG CountDaysOfType(LONG dayType) const;
  LONG CountFlaggedDaysOfType(LONG dayType) const;
  LONG CountDaysOfTypeWithHours(LONG dayType) const;
  // Mode 0 records with the day flag, 1 with the flag and hours; others none.
  LONG CountDaysWithFlag(bool generationBlock, LONG mode) const;
  // The automatic deduction of the marked taxable components.
  HRESULT ApplyAutoDeductions();

  // ---- definitions and evaluation ----
  // Builds the set's day table from the dated definitions (rows ordered by
  // component, object kind descending, start) and deletes the definitions
  // that fill no day.
  HRESULT GetDatedDefinitions(db::Recordset* definitions, db::Recordset* cache, DefinitionSet& set, DATE periodStart,
                              bool periodStartValid, DATE periodEnd, bool periodEndValid, DATE monthFirst,
                              DATE monthLast);
  // Lists in set A every component of the rows without a definition.
  HRESULT MatchDefinitionsToComponents(db::Recordset* definitions, db::Recordset* rows);
  // The value of the definition at the definitions cache's current row.
  HRESULT EvaluateDefinition(CY* value);
  // Evaluates the component's definitions once per payout and writes its
  // row; S_FALSE when no definition fills a day.
  HRESULT EvaluateComponent(LONG id, CY* nominal, CY* final);
  LONG EvaluationState(const std::wstring& name) const;
  void SetEvaluationState(const std::wstring& name, LONG state) { eval_states_[name] = state; }
  // The component's day entries into its amounts.
  HRESULT AggregateDayAmounts(LONG id, CY* N, CY* V, CY* dV, CY* dE, CY* dC, CY* dS, CY* dH, CY* P);
  LONG GetDefinedDayHours(LONG entryIndex) const;
  LONG CountDefinedDays(LONG id) const;
  LONG SumDefinedDayHours(LONG id) const;
  DefinitionSet& GenerationSet() { return gen_set_; }
  DefinitionSet& DefinitionSetA() { return set_a_; }
  std::vector<SP_ABS_INFO>& AbsenceInfo() { return abs_info_; }
  DayTable& GenerationDays() { return gen_days_; }
  DayTable& CalculationDays() { return calc_days_; }
  std::vector<KOMENTARZ_SP>& ComponentComments() { return comments_; }
  void AddComponentComment(LONG component, std::wstring text, com::Variant value) {
    KOMENTARZ_SP c;
    c.componentId = component;
    c.text = std::move(text);
    c.value = std::move(value);
    comments_.push_back(std::move(c));
  }
  // The time evaluation; a null one puts the default back.
  void SetTimeEvaluation(std::unique_ptr<TimeEvaluation> time);
  TimeEvaluation& Time() { return *time_; }

  // ---- block expressions ----
  HRESULT EvaluateBlocks(std::vector<SPDW_ITEM>& tokens, LONG first, LONG last);
  HRESULT EvaluateBlockOperand(const SPDW_ITEM& token, CY* value);
  HRESULT GetBlockVariableValue(LONG id, CY* value);

  // ---- script context ----
  HRESULT GetComponentValueForScript(const wchar_t* name, CY* value, bool final);
  HRESULT CalcJubileeBase(LONG variable, LONG months, CY* out);
  HRESULT GetGradeRate(LONG variableId, CY* out);
  HRESULT GetSeniorityYears(bool inCompany, LONG* years);
  // The employee's names from the generator input.
  struct EmployeeNames {
    std::wstring first, last, full;
  };
  EmployeeNames& Names() { return names_; }
  // The date of the corrected payout the calculation register holds.
  void SetCorrectionReferenceDate(DATE date, bool valid) {
    correction_date_ = date;
    correction_date_valid_ = valid;
  }
  // Pass member as the calculation sets it (tests of the context set it).
  void SetPass(LONG pass) { pass_ = pass; }

  // IScriptsCtx
  HRESULT WartoscSkladnika(BSTR bstrSkladnik, CY* pVal) override;
  HRESULT WartoscSkladnikaNom(BSTR bstrSkladnik, CY* pVal) override;
  HRESULT WartoscZmiennejCy(BSTR bstrZmienna, CY* pVal) override;
  HRESULT WartoscZmiennejInt(BSTR bstrZmienna, LONG* pVal) override;
  HRESULT WartoscZmiennejBool(BSTR bstrZmienna, VARIANT_BOOL* pVal) override;
  HRESULT WartoscZmiennejDate(BSTR bstrZmienna, DATE* pVal) override;
  HRESULT WartoscZmiennejString(BSTR bstrZmienna, BSTR* pVal) override;
  HRESULT WartoscZapytaniaSQL(BSTR bstrSQL, CY* pCyVal) override;
  HRESULT WartoscZapytaniaSQL_ForXML(BSTR bstrSQL, BSTR* pbstrXml) override;

  // ---- calculation ----
  HRESULT Recalculate(LONG stage, BOOL full);
  // Sets the warning flag for kind 1 with a flag; the third argument is not
  // used. Always S_OK.
  HRESULT MarkCalcWarning(LONG kind, LONG flag, LONG) {
    if (kind == 1 && flag != 0) calc_warning_ = true;
    return S_OK;
  }
  bool CalcWarning() const { return calc_warning_; }

  // ---- bailiff deductions and the amount free from them ----
  // S_FALSE when the payout does not settle them (generation slot 200).
  HRESULT SettleBailiffDeductions();
  // The employee's social contributions on an amount.
  HRESULT CalcEmployeeSocialContributions(CY amount, CY* total);
  // The health contribution on an amount: the part deducted from the tax
  // and the other part.
  HRESULT SplitHealthContribution(CY amount, CY* deductible, CY* other);
  // The tax advance and health contribution on an amount (the health parts
  // as the tax limits them, handed back).
  HRESULT CalcTaxAndHealthOnAmount(CY* deductible, CY* other, CY amount, CY* result);
  // 1 when every day of the month is a maternity, care or listed benefit
  // day; else those days / 30, to 2 decimals.
  HRESULT GetBenefitDaysFraction(CY* fraction);
  // The tax rate (percent) the income falls into.
  HRESULT GetTaxRateForIncome(CY income, CY* rate);
  // The rate the year's tax base of the employee's other payouts (paid in
  // the payout's year, this one left out), raised by 0.01 zł, falls into.
  HRESULT GetApplicableTaxRate(CY* rate);
  HRESULT CalcMaternityBudgetContributions(CY base, bool addStoredBase, bool forThisPayout);

  // ---- components paid by other payers ----
  // What the payer's components make on their own, from a temporary payout
  // that is never saved: net pay less the health contribution not deducted
  // from tax, and big gross; reliefUsed grows by the relief it used.
  HRESULT SettleComponentsPaidByOthers(LONG payer, CY* reliefUsed, CY* net, CY* bigGross);
  HRESULT PutComponentValueForward(LONG id, LONG set, CY value) { return PutComponentValue(id, set, value); }
  HRESULT ClearYearToDateSums();
  // Set on a temporary payout of other payers' components when the payout
  // it serves settles time records: the costs and relief stages then apply.
  bool PaidByOthers() const { return paid_by_others_; }
  void SetPaidByOthers(bool on) { paid_by_others_ = on; }

  // ---- edits of the payout editor ----
  // A new final value of the row wypsId of data set 1, 2 or 3; mode 2
  // rescales the base parts (baseMode) and the sick-pay part (sickMode).
  // Recalculates from stage 2 (set 1) or 10 (set 2); set 3 is not.
  HRESULT SetComponentValue(LONG set, LONG wypsId, CY value, LONG baseMode, LONG sickMode);
  // Deletes the row with its component's cached row and absence rows, and
  // recalculates from stage 2.
  HRESULT DeleteComponent(LONG set, LONG wypsId);
  // The amount typed into the page's control into the column of the payout
  // row, then a recalculation from the stage; failures are shown to the
  // user through the provider, never returned.
  void EditValueFromPage(ui::CPropertyPage* page, UINT control, const wchar_t* column, LONG stage,
                         bool allowNegative);
  // The same for a page of the dialog library (the payout window's pages).
  void EditValueFromPage(CPtxDialog* page, UINT control, const wchar_t* column, LONG stage, bool allowNegative);
  // The rows of data set 11 (the transfer rows splitting the pay over accounts)
  // of the contract object the payout holds; E_POINTER without one.
  HRESULT CountContractDataSetRows(LONG* count);
  // wyp_KosztUzyskDeklRoczne recomputed by the stages' function and written;
  // E_NOTIMPL when the stages have none.
  HRESULT UpdateDeclaredAnnualCosts();
  LONG Pass() const { return pass_; }
  CY PitExemptIncomeOfYear() const { return pit_exempt_; }

  // ---- keys and dates (filled by generation and load) ----
  struct Keys {
    DATE paymentDate = 0;
    bool paymentDateValid = false;
    DATE payoutMonth = 0;
    bool payoutMonthValid = false;
    DATE contractStart = 0, contractEnd = 0;
    bool contractStartValid = false, contractEndValid = false;
    // The payout month clipped to the contract, and the first and last day
    // of the month the period starts in.
    DATE periodStart = 0, periodEnd = 0;
    bool periodStartValid = false, periodEndValid = false;
    DATE monthFirst = 0, monthLast = 0;
    bool monthFirstValid = false, monthLastValid = false;
    LONG employeeId = 0;
    LONG listId = 0;
    LONG contractId = 0;
  };
  Keys& PayoutKeys() { return keys_; }
  // Reads the list's dates and the contract's employee and dates of the
  // payout row, and sets the settlement period from them.
  HRESULT ReadKeys();
  // The settlement period from the payout month and the contract's dates.
  void SetSettlementPeriod();

  // The closed-month test (the host's first open payroll month).
  HRESULT IsInClosedMonth(bool* closed);
  HRESULT IsLastPayoutOfEmployeeInMonth(bool* last);
  // A new payout that settles time records (generation slot 3) fails with
  // 0x80041048 when another payout of its contract in the payout month
  // settles them; S_OK otherwise and for a stored payout.
  HRESULT CheckTimeRecordPayoutUnique();

  // ---- generation ----
  // The whole of a new payout from its generator (the creation argument).
  HRESULT InitNewFromGenerator(const VARIANT& creation);
  // A loaded payout: its generation register rebuilt from the stored row.
  HRESULT AfterLoad();
  HRESULT GenerateNew(const VARIANT& creation);
  HRESULT GenerateFromPaySet(const VARIANT& creation);
  HRESULT GenerateForCalculator(const VARIANT& creation);
  HRESULT LoadContractComponentDefinitions(com::ComPtr<db::Recordset>& target);
  HRESULT LoadGenerationRates();
  HRESULT WriteContractData();
  HRESULT WritePayrollListData();
  HRESULT WriteEmployeeData();
  HRESULT WriteOpeningBalances();
  HRESULT WriteParameters();
  // The tracking sections after the first calculation, stored in wyp_Sledz.
  HRESULT WriteCalculationTrace();
  HRESULT WriteComponentRows(LONG set);
  HRESULT WriteComponentDescription(LONG id);
  HRESULT WriteAmountComments(const wchar_t* name, LONG durationFlag);
  // The context of the current corrected payout in the calculation register.
  HRESULT LoadCalcContext(CalcContextSets* sets);
  // Year so far of the employee up to the date into the selected register.
  HRESULT StorePensionBaseSoFar(LONG employeeId, LONG leaveOut, DATE date, LONG selector);
  HRESULT StoreFepBaseSoFar(LONG employeeId, LONG leaveOut, DATE date, LONG selector);
  HRESULT StoreOtherIncomeSum(LONG employeeId, DATE date, LONG selector);
  HRESULT SumOtherIncomes(CY* sum, LONG employeeId, DATE date, bool monthly);
  // Whether FP and FGŚP are due for the employee at the date; raises a
  // failing query.
  bool IsFpFgspDue(LONG employeeId, DATE date, LONG selector);
  // The employer-paid sick days of the year; raises a failing query.
  LONG EmployerSickDays(LONG employeeId, LONG year, LONG selector);
  GenerationState& Generation() { return gen_; }
  IUnknown* ListObject() const { return list_object_.get(); }
  IUnknown* ContractObject() const { return contract_object_.get(); }
  void SetContractObject(IUnknown* contract) { contract_object_ = contract; }

  // What the calculation stages keep in the payout between their calls.
  std::shared_ptr<void>& StageData() { return stage_data_; }

  LONG EditMode() const { return edit_mode_; }
  LONG Hints() const { return hints_; }
  bool KeepAccountingStatus() const { return keep_accounting_status_; }

  // IWyplataPQV
  HRESULT Oscylator(LONG lIdSP, CY cyDoWyplaty) override;
  HRESULT get_EditMode(WyplataEditMode* pVal) override;
  HRESULT put_EditMode(WyplataEditMode value) override;
  HRESULT SetHint(WyplataHint eHint) override;
  HRESULT ClearHint(WyplataHint eHint) override;
  HRESULT DopiszKomentarz(BSTR bstrKomentarz) override;
  HRESULT put_Komentarz(BSTR text) override;
  HRESULT UsunKomentarz() override;
  HRESULT get_Komentarz(BSTR* bstrKomentarz) override;
  HRESULT get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(VARIANT_BOOL* pbIstnieje, LONG lRodzajPola,
                                                       LONG lData) override;
  HRESULT set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(LONG lRodzajPola, LONG lData) override;
  HRESULT get_NieZmieniajStatusuKsiegowego(VARIANT_BOOL* pVal) override;
  HRESULT put_NieZmieniajStatusuKsiegowego(VARIANT_BOOL value) override;
  HRESULT get_WyplataZMiesiacaZamknietego(VARIANT_BOOL* pVal) override;
  HRESULT get_OstatniaWyplataPracownikaWMiesiacu(VARIANT_BOOL* pVal) override;
  HRESULT WyliczBruttoMaleZPrawAutorskich(CY* pCyBDSum, CY* pCyBMSum, CY* pCySkladkiSum) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  void EditValueFromWindow(ui::CWnd* page, UINT control, const wchar_t* column, LONG stage, bool allowNegative,
                           const std::function<void()>& modified);
  // The variable row of a name for a variable method: E_INVALIDARG for a
  // null out, E_FAIL for no such name, E_INVALIDARG for a payout amount in
  // the taxable pass.
  HRESULT VariableFor(BSTR name, const void* out, LONG* id);
  HRESULT BlockDefinitionValue(LONG definitionId, CY* value);
  HRESULT ScriptDefinitionValue(LONG definitionId, CY* value);
  // Opens a read-only query of the payout's connection.
  HRESULT OpenReadOnly(const std::wstring& sql, com::ComPtr<db::Recordset>& rs);
  // The row of data set n whose wyps_IdSkladnika is the component (the set
  // left on it); the lookup's failure otherwise.
  HRESULT FindComponentRow(LONG set, LONG id);

  // The row and column of a document-kind bit; E_FAIL for no such row.
  HRESULT KindTarget(LONG lData, LONG* set, const wchar_t** column);
  // E_FAIL for a kind other than 1, 2 or 4; else the target's bits.
  HRESULT ReadKindBits(LONG kind, LONG lData, LONG* set, const wchar_t** column, LONG* bits);

  ValueRegisters registers_;
  CalcTraceXmlWriter trace_;
  com::ComPtr<db::Recordset> components_, absences_, definitions_, blocks_;
  com::ComPtr<ISettlementRecords> settlement_records_;
  HRESULT settlement_records_hr_ = S_OK;
  com::ComPtr<IUnknown> script_runner_;
  std::unordered_map<std::wstring, LONG> eval_states_;
  DefinitionSet gen_set_, set_a_;
  std::vector<SP_ABS_INFO> abs_info_;
  DayTable gen_days_{}, calc_days_{};
  std::vector<KOMENTARZ_SP> comments_;
  std::unique_ptr<TimeEvaluation> time_;
  EmployeeNames names_;
  DATE correction_date_ = 0;
  bool correction_date_valid_ = false;
  com::ComPtr<IUnknown> employee_;
  bool employee_in_edit_ = false;
  Keys keys_;
  LONG pass_ = 0;
  bool calc_warning_ = false;
  CY pit_exempt_{};
  LONG edit_mode_ = wemNormalnie;
  LONG hints_ = whNone;
  bool keep_accounting_status_ = false;
  bool paid_by_others_ = false;
  std::shared_ptr<void> stage_data_;
  GenerationState gen_;
  com::ComPtr<IUnknown> list_object_, contract_object_;
  com::ComPtr<IUnknown> generator_;
  // Creates the object by class id, loads it by id; the failure otherwise.
  HRESULT LoadBusinessObject(const CLSID& clsid, LONG id, com::ComPtr<IUnknown>& out);
  HRESULT SelectComponentsForMemory(const std::wstring& idList);
  HRESULT SelectBlocksOfDefinitions();
  HRESULT DropComponentsWithoutDays(bool anyEntry);
  HRESULT BuildDayTable();
  HRESULT WriteSettlementElements();
  void SetSettlementSwitches(const bool on[7], bool writeColumns);
};

}  // namespace payout
