// The bill of a civil-law contract, CCoRachunekDoUmowyCPPQV: one row of
// plb_RachunekDoUmowyCP (data set 0 "RACH") with its custom fields (data set
// 1, pw_Dane of type -23), made from its contract (the host's civil-law
// contract object, ICivilContractData).
//
// Life cycle (the hooks of CComPtxObject):
//   - New with a contract id (VT_I4 above 0; the bill date is the one
//     SetBillDate gave, else today): every money column 0, the issuing
//     person, the flat-rate switch off, ru_PIT8C against
//     gp_KosztyIPodOdZasRachunki, the contract's defaults, the dates (tax
//     advance the 20th of the next month, contributions by
//     gp_DzienPrzekazaniaSkladek as months × 100 + day, a day the month lacks
//     giving its last day), statuses 0, tax and costs, then a proposed number
//     (a preview: nothing is taken; a contract without a numbering format
//     leaves it to be typed). Any other creation value: E_INVALIDARG.
//   - Validate, in order: the flat-rate limit ("Limit rachunków
//     ryczałtowych" at ru_DataWystawienia; asked only when the bill is new
//     or its amounts or flat-rate switch changed in this edit; No refuses
//     with RU_E_FLATRATELIMIT); a typed number (numbering mode 0, or a bill
//     being edited) must be given and unique, the check binding the number;
//     the issue date not before the contract date; transfer + cash = what
//     the contractor receives (two entries); the custom fields.
//   - Save: a new bill in numbering mode 1 has its final number drawn inside
//     the save's transaction, as the last step before the row is written, so
//     that a refused or failed save takes no number.
//   - CanEdit (S_FALSE refuses, the warning left in the notice fields):
//     approved; posted in any part (whatever the others hold); handed over
//     (1, 2) or sent (4) without host operation 1027. CanDelete: approved,
//     posted, handed over without 1027.
//   - A save of a stored bill that changes more than its approval and markers
//     turns the parts handed over (1) into 2 inside its transaction.
//   - Deletion: the parts handed over (1) become 2 inside it, and the host's
//     accounting is told of the three parts (104, 112, 547) after it.
// IDokImportowalny: a status changes only from the states it may leave
// (SetTransferred from 0, 4, 5; SetImportPending from 0, 5; SetPosted from
// 1, 4; ClearImportState from 1, 2, 4, 5; the import lock 0 <-> 5), under a
// temporary edit lock unless this object holds that bill's; anything else
// answers RU_E_STATUSNOTCHANGED and writes nothing.
// Its amount calculator (CWyliczanieKwotRachunku) derives every amount of
// the row; Recalculate runs it from the stage a change enters.
#pragma once

#include <memory>
#include <string>

#include "base/automation/objectsupport.h"
#include "base/object/custom.h"
#include "host/itf/accounting.h"
#include "host/itf/numbering.h"
#include "host/itf/payroll.h"
#include "payroll/bills/calculator.h"
#include "payroll/bills/faces.h"
#include "payroll/bills/params.h"

namespace payroll::bills {

class CRachDependences;
class CRachunekDlg;

// Edit-lock object type and custom-field type value of bills.
constexpr LONG kBillLockType = 509;
constexpr LONG kBillObjectType = -23;
// Host operations: approving (switch 48 and right 4170); editing or deleting
// a bill handed over to accounting (1027).
constexpr LONG kApproveSwitch = 48;
constexpr LONG kApproveRight = 4170;
constexpr LONG kHandedOverRight = 1027;
// The bill window's page and controls of the error entries.
constexpr LONG kPageMain = 16663;
constexpr LONG kPageAmounts = 16665;
constexpr LONG kCtlNumber = 2117;
constexpr LONG kCtlIssueDate = 1122;
constexpr LONG kCtlGross = 2019;
constexpr LONG kCtlTransfer = 2279;
constexpr LONG kCtlCash = 2020;

// The status column of an accounting part (104, 112, 547); null for another kind.
const wchar_t* StatusColumn(LONG kind);
// The kind of a status column; 0 for another column.
LONG StatusColumnKind(std::wstring_view column);

class CCoRachunekDoUmowyCPPQV
    : public CComPtxObjectWith<qva::CQVASupported<CComPtxObjectPW>, IRachunekDoUmowyCPPQV, IDaneNumeracjiPQV, IDokImportowalny,
                               IRachunekDoUmowyCPKwota, IRachunek_DaneKastela> {
 public:
  CCoRachunekDoUmowyCPPQV();

  // ---- Hooks ----
  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT ReadData() override;
  HRESULT OnBeginEdit() override;
  HRESULT Validate() override;
  HRESULT OnBeforeWrite() override;
  HRESULT OnAfterWrite() override;
  HRESULT CanEdit() override;
  HRESULT CanDelete() override;
  LONG ConfirmDelete(HWND parent) override;
  // The bill's own questions before a deletion: the Labour Fund of other
  // bills and payouts of its month, a bill handed over to accounting. The
  // answer to the question asked (IDNO also when the bill cannot be read);
  // kNoWarning when none applies.
  static constexpr LONG kNoWarning = 0;
  LONG ConfirmDeleteWarnings(HWND parent);
  HRESULT OnDataDeleted() override;
  HRESULT OnAfterDelete() override;
  // After the first write of a new bill: its settlements recorded with the host.
  HRESULT RecordSettlements();
  // The PIT-8C question, then the bill window (its DoModal answer; 2 when
  // the question was answered No).
  LONG ShowDialog(HWND parent) override;
  // The reload registry of the bill's windows (made on first use).
  CRachDependences& GetReloadRegistry();
  // While the window is open: its dependents of the stage reloaded.
  void ReloadPages(LONG stage);
  CRachunekDlg* OpenWindow() const { return open_window_; }
  // While the window is open: its balloon that the author-rights costs were capped.
  void ShowAuthorCostsCappedNotice();
  // For scripts (qvabill.cpp): the open window while it is visible, and the
  // tab handler of its tabs.
  HWND GetAutomationWindow() override;
  com::ComPtr<IUnknown> GetAutomationTabHandler() override;
  // Prints a saved bill with its text (kind 530); 1 printed, 2 not.
  LONG Print(HWND parent) override;
  using CComPtxObject::Print;
  HRESULT GetSqlCalcPrefix(std::wstring& prefix, db::Command* command) override;
  std::wstring GetObjectText() const override;
  const wchar_t* GetCommentColumn() const override { return L"ru_Komentarz"; }

  // ---- Creation (creation.cpp) ----
  // The creation argument of New: a parameter object (IParamTworzeniaRach),
  // a schedule entry (IParamTworzeniaRachHarmonogram), a contract id above
  // 0, or else the creation dialog. S_FALSE: the dialog was cancelled.
  HRESULT ApplyCreationArgument(const VARIANT& creation);
  HRESULT ApplyCreationParams(IParamTworzeniaRach* params);
  // ru_KwotaRachunku := what the contract amount leaves after its bills.
  HRESULT SetRemainingContractAmount();
  HRESULT FillFromScheduleEntry(LONG row);
  HRESULT LoadBenefitRounding();
  // The settle switches, the piece-work and commission amounts, the
  // benefits of the time records and the months of the time records and
  // working hours.
  HRESULT WriteSettlements();
  // The first and last day of the month `months` before the bill's date.
  void GetSettlementPeriod(LONG months, DATE* first, DATE* last) const;
  // A time-record lock of the employee that overlaps the period.
  HRESULT IsTimeRecordPeriodLocked(LONG employee, DATE first, DATE last, bool* locked);
  // The benefits of the time-record period (time_first_ to time_last_).
  struct Benefits {
    CY sickness{0}, maternity{0}, care{0}, rehabilitation{0};
  };
  HRESULT ComputeBenefitsFromTimeRecords(Benefits* benefits);
  // The daily benefit base: an earlier benefit bill of the three months
  // before, else the insured bills of the twelve months before, else this
  // bill's own ru_BruttoMale, a thirtieth each.
  HRESULT ComputeDailyBenefitBase(IWorkCalendar* records, CY* base);
  // S_FALSE and 0 when no earlier benefit bill of the window fits.
  HRESULT GetPreviousBenefitBase(DATE start, DATE end, IWorkCalendar* records, CY* base);
  HRESULT GetInsuredBillsAverageBase(CY* sum, LONG* months);
  // Whether sickness days (not occupational) are paid under continuous
  // sickness insurance after the waiting days; *first moves to the first
  // day paid.
  HRESULT CheckSicknessContinuity(DATE* first, DATE last, bool* payable);
  // Whether occupational sickness days are paid: the contract's accident
  // insurance; *first moves to the contract's start.
  HRESULT CheckContractSicknessCover(DATE* first, DATE last, bool* covered);
  void TimeRecordPeriod(DATE* first, DATE* last) const {
    *first = time_first_;
    *last = time_last_;
  }
  HRESULT GetRozliczaAkordy(VARIANT_BOOL* value);
  HRESULT GetRozliczaProwizje(VARIANT_BOOL* value);
  HRESULT GetRozliczaECP(VARIANT_BOOL* value);
  HRESULT GetRozliczaEwGodz(VARIANT_BOOL* value);
  DATE BillDate() const { return bill_date_; }

  // ---- Operations of the bill ----
  // The date a new bill is made for (its issue date); 0: today.
  void SetBillDate(DATE date) { bill_date_ = date; }
  // Flat-rate taxation on (-1) or off (any other value), from the rate at
  // ru_DataWystawienia; nothing happens when it already is so.
  HRESULT SetFlatRate(VARIANT_BOOL on);
  // Mode 1: the number is drawn at the save; 0: typed. Both show a preview.
  HRESULT ProposeNumber(LONG mode);
  // The number the numbering definition would give now; nothing is written.
  HRESULT PreviewNumber(std::wstring* number);
  LONG NumberingMode() const { return numbering_mode_; }
  LONG NumberingDefinition() const { return numbering_definition_; }
  HRESULT ApplyContractDefaults();
  // After a change of ru_DataWystawienia from `before`: a tax percent that
  // was the one of the old date becomes the one of the new date (S_FALSE:
  // a percent typed by hand stays).
  HRESULT FollowTaxPercent(DATE before);
  HRESULT ApplyTaxAndCostSettings();
  // The contract object (loaded on first use), referenced for the caller.
  HRESULT GetContract(ICivilContractData** contract);
  HRESULT EnsureEmployeeId();
  LONG EmployeeId() const { return employee_id_; }
  HRESULT CountContractTransferSplits(LONG* count);
  HRESULT GetNumber(std::wstring* number);
  HRESULT GetEmploymentSummary(std::wstring* summary);
  HRESULT GetTextTemplate(LONG textId, std::wstring* text);
  // Turns the parts handed over (1) into 2; 1 without a provider.
  HRESULT ResetTransferredStatuses();
  bool IsInEdit() const { return GetState() == PTX_STATE_EDIT; }
  // Recalculates the amounts from the stage (0 to 9; another runs none);
  // the lowest stage ever asked is kept. A failure of the calculation is
  // also left in the object's errors.
  HRESULT Recalculate(LONG stage);
  LONG PendingStage() const { return pending_stage_; }
  CWyliczanieKwotRachunku& Calculator() { return calculator_; }
  // Kind 1: the FP and FS contribution bases of the contractor's earlier
  // payouts and bills of the month; kind 2: their FP and FS contributions.
  // E_FAIL until the calculator summed them, and for another kind.
  HRESULT GetMonthlyLabourFundSums(LONG kind, CY* sum);
  bool TaxFromPercent() const { return tax_from_percent_; }
  bool CostsFromPercent() const { return costs_from_percent_; }
  // Whether stage 5 derives the tax, and stage 4 the costs, from their
  // percent (true) or keeps the typed amount.
  void SetTaxFromPercent(bool on) { tax_from_percent_ = on; }
  void SetCostsFromPercent(bool on) { costs_from_percent_ = on; }

  // IRachunekDoUmowyCPPQV
  HRESULT get_BruttoUmowa(CY* pcyKwota) override;
  HRESULT get_BruttoZUS(CY* pcyKwota) override;
  HRESULT get_TrescRachunku(LONG* plIdTresciRachunku) override;
  HRESULT put_PokazUIDrukowania(VARIANT_BOOL show) override;
  HRESULT DopiszKomentarz(BSTR bstrKomentarz) override;
  HRESULT get_KwotaRachunku(CY* pcyKwota) override;
  HRESULT put_KwotaRachunku(CY cyKwota) override;
  HRESULT get_IdUmowy(LONG* plIdUmowy) override;
  HRESULT Zatwierdz(IUnknown* pDF, LONG lId) override;
  HRESULT AnulujZatwierdzenie(IUnknown* pDF, LONG lId) override;
  HRESULT get_Istnieje_OperBank_WydrPrzelewu_DokKasowy(VARIANT_BOOL* pbIstnieje, LONG lRodzajPola) override;
  HRESULT set_Istnieje_OperBank_WydrPrzelewu_DokKasowy(LONG lRodzajPola) override;

  // IDaneNumeracjiPQV: 2 and 3 ru_DataWystawienia, 5 the contract's text.
  HRESULT GetNumberingValue(LONG kind, VARIANT* value) override;

  // IDokImportowalny
  HRESULT SetTransferred(IUnknown* dataFactory, LONG kind, VARIANT documentId) override;
  HRESULT SetImportPending(IUnknown* dataFactory, LONG kind, VARIANT documentId) override;
  HRESULT SetPosted(IUnknown* dataFactory, LONG kind, VARIANT documentId) override;
  HRESULT GetImportState(IUnknown* dataFactory, LONG kind, VARIANT documentId, LONG* status,
                         VARIANT* accountingId) override;
  HRESULT ClearImportState(IUnknown* dataFactory, LONG kind, VARIANT documentId) override;
  HRESULT SetImportLock(IUnknown* dataFactory, LONG kind, VARIANT documentId, VARIANT_BOOL lock) override;

  // IRachunekDoUmowyCPKwota
  HRESULT PodajWartosc(IUnknown** ppRsWynik) override;
  HRESULT PodajIdPracownika(LONG* plIdPracownika) override;

  // IRachunek_DaneKastela
  HRESULT GetBookingGross(IUnknown* pDF, LONG lId, DATE* pdtData, CY* pcyKwota, VARIANT* pvKategoria,
                          void* pReserved, VARIANT* pvIdAdresu) override;
  HRESULT GetBookingEmployerZus(IUnknown* pDF, LONG lId, DATE* pdtData, DATE* pdtDataSkladek, CY* pcyKwota,
                                VARIANT* pvKategoria, void* pReserved, VARIANT* pvIdAdresu) override;
  HRESULT GetBookingTaxAdvances(IUnknown* pDF, LONG lId, DATE* pdtData, DATE* pdtDataZaliczek, CY* pcyKwota,
                                VARIANT* pvKategoria, void* pReserved, VARIANT* pvIdAdresu) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  HRESULT InitDatesAndStatuses(DATE d);
  HRESULT AssignFinalNumber();
  HRESULT CheckFlatRateLimit();
  HRESULT ChangeImportState(IUnknown* dataFactory, LONG kind, const VARIANT& documentId, LONG status,
                            std::initializer_list<LONG> from);
  HRESULT HasOtherIncomeInMonth(bool* found);
  HRESULT IssueDate(DATE* date);
  // The amounts and switch the flat-rate question looks at.
  HRESULT AmountsKey(CY* gross, bool* flatRate);

  com::ComPtr<ICivilContractData> contract_;
  bool show_print_ui_ = true;
  LONG numbering_mode_ = 0;
  LONG numbering_definition_ = -1;
  LONG employee_id_ = static_cast<LONG>(0x80000000);
  LONG contract_id_ = -1;
  DATE bill_date_ = 0;
  bool tax_from_percent_ = true;
  bool costs_from_percent_ = true;
  LONG pending_stage_ = -1;
  CWyliczanieKwotRachunku calculator_{this};
  // ru_BruttoDuze and ru_Ryczalt when the edit began.
  CY edit_gross_{0};
  bool edit_flat_rate_ = false;
  bool edit_key_known_ = false;
  // The save changes more than the approval and the markers.
  bool changes_record_ = false;
  // The creation settings.
  bool settle_piecework_ = false, settle_commission_ = false, settle_time_ = false, settle_hours_ = false;
  LONG time_months_ = 1, hours_months_ = 0, benefit_rounding_ = 2;
  DATE time_first_ = 0, time_last_ = 0, hours_first_ = 0, hours_last_ = 0;
  com::ComPtr<IUnknown> settlement_;
  std::shared_ptr<CRachDependences> reload_registry_;
  CRachunekDlg* open_window_ = nullptr;
};

}  // namespace payroll::bills
