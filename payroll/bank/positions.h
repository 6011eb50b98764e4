// Bank positions: the payments that the bank-operations dialog turns into
// cash documents (mode 1), bank operations (mode 2) or printed transfers
// (mode 4), and the dialog's state that loads, selects and merges them.
//
// A position is one row of the positions recordset (CreatePositionsRecordset,
// its fields in kPositionFields): the cash part of a payout or bill, one
// transfer of a payout or bill to one account of the payee, or one payout
// component paid to an institution. The loaders append positions to the
// working recordset; a transfer is split over the contract's transfer rows
// (plb_UmowaPrzelewy, plb_UmowaCPPrzelewy) in the order of their priority,
// then of their id: each row takes its percent of the transfer, relative to
// the sum of the contract's percents, plus its fixed amount, never more than
// is left, and the last row takes what is left, so the shares always add up
// to the transfer. Every position of a load, institution positions
// included, is numbered by one counter (IdPozycji = IdGrupy); IdObiektu is
// the payout, bill or payout component row it pays.
//
// The member recordset holds every loaded position with the group it
// belongs to (IdGrupy); merging makes one working row per payee, account
// and selected state, with the members' sum. Selecting a working row
// carries the choice to its group's members.
//
// Nothing here writes to the database. Queries run on the host instance's
// connection; the loaders and the merge show the instance's progress window
// (IPtxProgress) and close it on every way out. Errors are HRESULTs with the
// thread's error information; rows appended before a failure stay.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/itf/instance.h"
#include "platform/com/com.h"
#include "platform/db/ado.h"
#include "payroll/bank/flex.h"
#include "platform/ui/menu.h"
#include "varimo/dialog.h"
#include "varimo/dlg_cfg.h"
#include "varimo/grid_cnt.h"
#include "varimo/grid_config.h"

namespace ui {
class CWnd;
}
struct IHostPrintComponent;
struct IHostFinancialDocument;
struct IHostBankTransfer;

namespace payroll::bank {

class ProgressSteps;

// The dialog's modes; each is also the settlement bit its run sets.
inline constexpr LONG kModeCash = 1;
inline constexpr LONG kModeBank = 2;
inline constexpr LONG kModeTransfers = 4;

// The field that tells a position was settled in the mode.
inline const wchar_t* SettledField(LONG mode) {
  return mode == kModeCash ? L"BylKW" : mode == kModeBank ? L"BylOperBank" : L"BylDrukPrzelewu";
}

// The category combo's no-choice value.
inline constexpr LONG kNoCategory = static_cast<LONG>(0x80000000u);

// Payee kinds of the field Typ.
inline constexpr LONG kPayeeEmployee = 2;
inline constexpr LONG kPayeeInstitution = 3;

// The id list of an empty choice: it matches no row.
inline constexpr const wchar_t* kNoIds = L"(-98765)";

inline constexpr const wchar_t* kStatusOk = L"Ok";
inline constexpr const wchar_t* kStatusNoAccount = L"Brak rachunku bankowego";
inline constexpr const wchar_t* kNoAccountMessage =
    L"Nie można dodać operacji bankowej, gdyż obiekt nie ma przypisanego rachunku bankowego.";
inline constexpr const wchar_t* kNoAccountCaption = L"Błąd.";
inline constexpr const wchar_t* kMergedTitle = L"Płatność za:";

// The window's controls, templates and commands.
namespace bankdlg {
inline constexpr UINT kBand = 2177, kAccountLabel = 2368, kAccount = 2003, kDate = 1122, kIssuedBy = 2004;
// 2005 is the received-by edit of the cash template and the radio button
// "Zaznaczenie" of the bank templates.
inline constexpr UINT kReceivedBy = 2005, kWayChoice = 2005, kReceivedByEmployee = 2002;
inline constexpr UINT kCategory = 2247, kCategoryLabel = 2371;
inline constexpr UINT kSelectAll = 2359, kDeselectAll = 2257, kSelect = 2258, kDeselect = 2259, kDeselectSettled = 2261;
inline constexpr UINT kMerge = 2376, kShowMerged = 2260, kGrid = 2027, kTotalLabel = 2367, kTotal = 2366;
inline constexpr UINT kHelp = 9;
inline constexpr UINT kWayGroup = 2431, kWayPeriod = 2021, kKindsLabel = 2432, kKinds = 2242, kPeriodLabel = 2029,
                      kPeriod = 2016, kShow = 2262;
inline constexpr UINT kGridMenu = 2064, kShowMergedCommand = 16815;
inline constexpr UINT kTemplateCash = 30119, kTemplateBank = 2061, kTemplateBankEditable = 2415,
                      kTemplateTransfers = 30126, kTemplateTransfersEditable = 30127;
// The preview's template and controls.
inline constexpr UINT kPreviewTemplate = 2063, kPreviewBand = 2023;
// Period kinds and document kinds of the period way.
inline constexpr LONG kPeriodCurrentMonth = 13, kPeriodAnyMonth = 20, kPeriodAny = 18;
inline constexpr LONG kKindPayouts = 1, kKindBills = 2, kKindBoth = 3;
// The right that guards "&Scalaj".
inline constexpr LONG kMergeRight = 51;
inline constexpr const wchar_t* kCfgName = L"PQV.WyplatyRachunki.RachBankDrukPrzelewuDokKasowe";
inline constexpr const wchar_t* kPeriodCaption = L"Przedział czasowy";
inline constexpr const wchar_t* kPeriodMessage = L"Data końcowa musi być późniejsza niż początkowa.";
inline constexpr const wchar_t* kNotMergedCaption = L"Błąd.";
inline constexpr const wchar_t* kNotMergedMessage = L"Dany obiekt nie ma pozycji scalonych.";
}  // namespace bankdlg

// The host interface whose presence picks the second template of a pair.
inline constexpr IID IID_HostEditableCombos = iid_of<IHostRightsBypass>();

struct PositionField {
  const wchar_t* name;
  LONG type;
  LONG size;
  bool mayBeNull;
};
// The fields of the positions recordset, in order.
extern const PositionField kPositionFields[22];

// A new, empty, disconnected positions recordset on a client-side cursor.
com::ComPtr<db::Recordset> CreatePositionsRecordset();

// Whether the text is an id list "(1,2,3)" of whole numbers.
bool IsIdList(std::wstring_view ids);

// The SQL of the positions of the payouts or bills of the id list: mode 1
// the cash query, modes 2 and 4 the transfer query, any other mode "".
std::wstring BuildPayoutPositionsQuery(LONG mode, std::wstring_view ids);
std::wstring BuildBillPositionsQuery(LONG mode, std::wstring_view ids);
// The institution positions of the payouts' components.
std::wstring BuildInstitutionPositionsQuery(std::wstring_view ids);
// The transfer positions of the payouts (by lp_Miesiac) and bills (by
// ru_DataWystawienia) of a period, both days included; "" unless the mode
// is 2 and one kind is chosen.
std::wstring BuildPeriodPositionsQuery(DATE first, DATE last, LONG mode, bool withBills, bool withPayouts);

// The grid's columns and those of the merged-positions preview, with the
// list title "Operacje bankowe" and the table name "Operacje".
std::span<const CBroColInfo> PositionsGridColumns();
std::span<const CBroColInfo> MergedPreviewGridColumns();
inline constexpr const wchar_t* kGridTitle = L"Operacje bankowe";
inline constexpr const wchar_t* kGridTable = L"Operacje";

// The ordering party of a transfer: the company's full name, street,
// postcode and town (the address of type 8), "" when there is none.
HRESULT GetCompanyTransferData(IUnknown* instance, std::wstring& text);
// The payee's name and address at the address history row, "" when the
// row is missing.
HRESULT GetHistoricalAddressData(db::Connection* connection, LONG adrhId, std::wstring& text);

// What the last save run did: the rows selected and done, its result, and
// the message it showed.
struct SaveRunResult {
  LONG selected = 0, done = 0;
  HRESULT result = S_OK;
  std::wstring caption, message;
};

// The bank-operations window. Made with the id list it loads the positions
// of those payouts (rowKind 0) or bills (rowKind 1) at once; made without it
// the positions are loaded by the caller (the command line's run).
class CDopisywanieOperBankDlg : public CPtxDialog {
 public:
  // rowKind 0: opened from the payouts window, 1: from the bills window.
  CDopisywanieOperBankDlg(LONG mode, IUnknown* instance, LONG rowKind = 0, bool employeesOnly = false,
                          bool institutionsOnly = false);
  CDopisywanieOperBankDlg(LONG mode, IUnknown* instance, const std::wstring& ids, ui::CWnd* parent, LONG rowKind,
                          bool employeesOnly, bool institutionsOnly);
  ~CDopisywanieOperBankDlg() override;

  // The template of the mode: the second of a pair when the host answers
  // IID_HostEditableCombos; 0 for a mode that is none of the three.
  static UINT TemplateFor(LONG mode, IUnknown* instance);

  // The window.
  BOOL OnInitDialog() override;
  void AddFlexConstraints() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  // OK runs the save; a run that stops keeps the window open.
  BOOL BeforeUpdate() override;
  void LoadDlgCfg(CDlgCfgStream& stream) override;
  void SaveDlgCfg(CDlgCfgStream& stream) override;
  using CPtxDialog::LoadDlgCfg;
  using CPtxDialog::SaveDlgCfg;

  void FillAccountCombo(CPtxDataExchange& dx, db::Connection* connection);
  void RefreshGrid();
  void OnSelectAll();
  void OnDeselectAll();
  void OnDeselectSettled();
  void OnSelectCurrent();
  void OnDeselectCurrent();
  void OnToggleCurrent();
  void OnSelectionWayClicked();
  // 0 when the radio button "Zaznaczenie" is set, 1 for "Przedział czasowy".
  LONG ReadSelectionWay();
  void ApplySelectionWay();
  // The period link's handler: 0 when the kind was taken, -1 when its
  // dialog was cancelled (the link keeps its choice).
  LRESULT OnPeriodChanged();
  void OnDocumentKindsChanged();
  void OnShowPeriodPositions();
  void UpdateReceivedByState();
  void OnShowMergedLink();
  void OnShowMergedCommand();
  // The grid's context menu (2064): "&Podgląd scalonych", enabled on a row.
  static ui::CMenu GridMenu();
  void ShowGridMenu();
  // The preview of the merged row with the id: S_OK after it was shown,
  // E_FAIL when the row is not there or not merged.
  HRESULT ShowMergedMembers(const VARIANT& id);

  // The window given a new client size, its controls laid out for it.
  void Resize(int width, int height) { flex_.Resize(*this, width, height); }

  CListCnt& Container() { return cnt_; }
  const std::wstring& Title() const { return title_; }
  const std::wstring& GridTitle() const { return gridTitle_; }
  const std::wstring& HelpTopic() const override { return help_; }
  LONG PeriodKind() const { return periodKind_; }
  LONG DocumentKinds() const { return kinds_; }

  // The loaders append to the working recordset.
  HRESULT LoadPayoutPositions(std::wstring_view ids);
  HRESULT LoadBillPositions(std::wstring_view ids);
  HRESULT LoadPositions();
  // The member recordset made a copy of the working one.
  HRESULT CopyWorkingToMembers();

  // Sets (value true or false) or toggles (no value) Wybrany of the working
  // position with the id and of its group's members. A position without an
  // account is never selected: asking to select it shows the message.
  void SelectPosition(LONG id, std::optional<VARIANT_BOOL> value = std::nullopt);
  // "Zaznacz wszystkie": every position with an account is selected, without
  // a message for the others; "Odznacz wszystkie"; "Odznacz Rozliczone": the
  // positions already settled for the dialog's mode (BylKW, BylOperBank or
  // BylDrukPrzelewu) are deselected.
  void SelectAll();
  void DeselectAll();
  void DeselectSettled();
  // The sum of the selected positions' Kwota, kept as the shown total.
  void UpdateSelectedTotal();
  // "LP-<number>" or "Rachunek <number>" of the current working row when it
  // was loaded for a period; raises the matching flag, never clears one.
  void FormatDocumentReference(bool& hasPayout, bool& hasBill, std::wstring& text);
  // Empties both recordsets and switches the merge option off.
  void ClearPositions();
  // The merge option as 4 bytes; 1 when a stream was given, else 0.
  int SaveDlgCfg(CDlgCfgStream* stream) const;
  int LoadDlgCfg(CDlgCfgStream* stream, LONG version);

  // The merge check box's handler: merges or unmerges as it is ticked, when
  // there are members.
  void ApplyMergeOption();
  HRESULT MergePositions();
  HRESULT UnmergePositions();

  // The run of OK: each selected row becomes one cash document, printed
  // (mode 1), one bank operation (mode 2), or one transfer of the printout
  // (mode 4). A document and its sources' marks are one transaction; in
  // mode 4 the sources are marked once the printout is made, each row's
  // marks in one transaction. A document that New, Validate or Save refuses
  // is passed over (the final message counts it). A run that stops shows
  // the error and how many rows were done of how many; the rows done are
  // deselected and flagged settled, so the dialog can stay open. S_OK
  // unless the run stopped.
  HRESULT SavePositions();
  // Sets the mode's settlement bit on every source of the group: through
  // the bill object for bills, else through the payout (the component row
  // for an institution's position). The caller holds the transaction.
  HRESULT MarkGroupSources(bool billSource, LONG mode, LONG group);
  // The final message of a run; returns its text.
  std::wstring ShowSaveSummary(LONG done, LONG selected, LONG mode, HRESULT last, IUnknown* lastDocument);
  // The print object of the run's cash documents (printout 132), held only
  // when its series started; and the printing of one saved document, loaded
  // again by its id. Printing errors are swallowed.
  HRESULT PrepareCashDocumentPrinter(com::ComPtr<IHostPrintComponent>& print);
  void PrintCashDocument(IHostPrintComponent* print, IUnknown* document);
  static constexpr LONG kCashDocumentPrintout = 132;
  // rb_Numer of the account; an error when there is no such account.
  HRESULT GetAccountNumber(LONG accountId, std::wstring& number);
  const SaveRunResult& LastRun() const { return lastRun_; }

  // What the run is given: the document date, the ordering account, the
  // issued-by and received-by texts, the received-by-employee option and
  // the category (kNoCategory: none).
  void SetRunDate(DATE date) { runDate_ = date; }
  void SetAccount(LONG id) { accountId_ = id; }
  LONG Account() const { return accountId_; }
  void SetIssuedBy(std::wstring text) { issuedBy_ = std::move(text); }
  void SetReceivedBy(std::wstring text, bool byEmployee) { receivedBy_ = std::move(text), receivedByEmployee_ = byEmployee; }
  void SetCategory(LONG id) { category_ = id; }

  // What the dialog's controls hold.
  LONG Mode() const { return mode_; }
  LONG RowKind() const { return rowKind_; }
  bool EmployeesOnly() const { return employeesOnly_; }
  bool InstitutionsOnly() const { return institutionsOnly_; }
  // 0 the window's choice, 1 a period.
  LONG SelectionWay() const { return selectionWay_; }
  void SetSelectionWay(LONG way) { selectionWay_ = way; }
  void SetPeriod(DATE first, DATE last) { first_ = first, last_ = last; }
  DATE PeriodFirst() const { return first_; }
  DATE PeriodLast() const { return last_; }
  void SetKinds(bool withPayouts, bool withBills) { withPayouts_ = withPayouts, withBills_ = withBills; }
  bool WithPayouts() const { return withPayouts_; }
  bool WithBills() const { return withBills_; }
  // The merge check box and the option it is read into.
  bool MergeChecked() const { return mergeChecked_; }
  void SetMergeChecked(bool checked) { mergeChecked_ = checked; }
  LONG MergeOption() const { return mergeOption_; }
  CY SelectedTotal() const { return selectedTotal_; }
  // The window that owns the message boxes (none: the application's).
  void SetOwner(ui::CWnd* owner) { owner_ = owner; }

  db::Recordset* Working() const { return working_.get(); }
  db::Recordset* Members() const { return members_.get(); }

 private:
  struct RunRow;
  HRESULT SaveDocuments(const std::vector<RunRow>& rows);
  HRESULT PrintTransfers(IHostBankTransfer* printer, const std::vector<RunRow>& rows);
  HRESULT FillDocument(IHostFinancialDocument* doc, const RunRow& row);
  HRESULT Load(const std::wstring& sql, bool period, bool institutions, ProgressSteps* progress);
  void SelectWhere(bool value, const wchar_t* flag);
  static std::wstring CountText(LONG done, LONG selected, LONG mode);
  void ShowRunMessage(const std::wstring& caption, const std::wstring& text);
  HRESULT StopRun(HRESULT hr, LONG done, LONG selected);
  void FlagDone(const std::vector<LONG>& groups);
  com::ComPtr<db::Connection> Connection() const;
  void SetModeTexts();
  void MapHandlers();
  LONG CurrentId() const;
  void ShowTotal();
  void ShowMergeCheck();
  void EnablePeriodControls(bool enable);

  LONG mode_;
  com::ComPtr<IUnknown> instance_;
  LONG rowKind_;
  bool employeesOnly_, institutionsOnly_;
  LONG selectionWay_ = 0;
  DATE first_ = 0, last_ = 0;
  bool withPayouts_ = true, withBills_ = false;
  bool mergeChecked_ = false;
  LONG mergeOption_ = 0;
  CY selectedTotal_{};
  ui::CWnd* owner_ = nullptr;
  com::ComPtr<db::Recordset> working_, members_;
  DATE runDate_ = 0;
  LONG accountId_ = 0;
  std::wstring issuedBy_, receivedBy_;
  bool receivedByEmployee_ = true;
  LONG category_ = kNoCategory;
  SaveRunResult lastRun_;
  // During a run, the member rows of each group (IdGrupy), read once at the
  // first group marked: the members do not change until the run is over.
  struct GroupMember {
    com::Variant kind;
    LONG component = -1, object = 0;
  };
  bool inRun_ = false;
  std::optional<std::map<LONG, std::vector<GroupMember>>> runMembers_;
  com::ComPtr<db::Recordset> savedWorking_, savedMembers_;
  CListCnt cnt_;
  std::wstring title_, gridTitle_, help_;
  LONG kinds_ = bankdlg::kKindPayouts;
  LONG periodKind_ = bankdlg::kPeriodCurrentMonth;
  std::wstring periodText_ = L"bieżący miesiąc";
  DATE monthFirst_ = 0, monthLast_ = 0;
  FlexLayout flex_;
};

// "Podgląd scalonych wpisów": the members of one merged row, shown only.
class CDopisywanieOperPodgladDlg : public CPtxDialog {
 public:
  CDopisywanieOperPodgladDlg(db::Recordset* members, LONG mode, IUnknown* instance, ui::CWnd* parent);
  ~CDopisywanieOperPodgladDlg() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void AddFlexConstraints() override;

  void Resize(int width, int height) { flex_.Resize(*this, width, height); }

  CListCnt& Container() { return cnt_; }
  db::Recordset* Members() const { return members_.get(); }
  const std::wstring& Title() const { return title_; }
  const std::wstring& HelpTopic() const override { return help_; }

 private:
  com::ComPtr<db::Recordset> members_;
  LONG mode_;
  com::ComPtr<IUnknown> instance_;
  CListCnt cnt_;
  std::wstring title_, help_;
  FlexLayout flex_;
};

}  // namespace payroll::bank
