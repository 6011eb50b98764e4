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

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/com.h"
#include "platform/db/ado.h"
#include "varimo/dlg_cfg.h"
#include "varimo/grid_config.h"

namespace ui {
class CWnd;
}

namespace payroll::bank {

class ProgressSteps;

// The dialog's modes; each is also the settlement bit its run sets.
inline constexpr LONG kModeCash = 1;
inline constexpr LONG kModeBank = 2;
inline constexpr LONG kModeTransfers = 4;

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

class CDopisywanieOperBankDlg {
 public:
  // rowKind 0: opened from the payouts window, 1: from the bills window.
  CDopisywanieOperBankDlg(LONG mode, IUnknown* instance, LONG rowKind = 0, bool employeesOnly = false,
                          bool institutionsOnly = false);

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
  HRESULT Load(const std::wstring& sql, bool period, bool institutions, ProgressSteps* progress);
  com::ComPtr<db::Connection> Connection() const;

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
};

}  // namespace payroll::bank
