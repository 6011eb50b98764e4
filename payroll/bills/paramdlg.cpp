/*
 * Asks for the contract, the bill date and the records to settle when a bill is generated for a
 * civil-law contract. OnLoadData shows params_ in the controls, and OnSaveData checks the input
 * and writes it back only when there is no error. In between, each change of the contract number
 * runs CheckContract, which looks the contract up and decides through minimum_rate_ whether
 * working hours can be settled. EnableHours combines that with hours_allowed_, the user's right to
 * the hours operation, and is the one place that enables the hours controls.
 */
#include "payroll/bills/paramdlg.h"

#include "base/object/app.h"
#include "base/object/connection.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/lookup.h"
#include "host/itf/payroll.h"
#include "platform/com/error.h"
#include "varimo/dlg_exchange.h"
#include "varimo/fillers.h"

namespace payroll::bills {

namespace {

using com::Variant;
using ::ui::Kind;

constexpr wchar_t kNoContract[] = L"Należy wybrać umowę";
constexpr wchar_t kBadDate[] = L"Wprowadzona data jest niepoprawna";
// 1 January 1900: the first date a bill may have.
constexpr DATE kFirstDate = 2.0;

::ui::DialogTemplate ParamTemplate() {
  using D = CRachunek_ParamTworzeniaDlg;
  ::ui::DialogTemplate t;
  t.caption = L"Parametry generowania rachunku do umowy cywilnoprawnej";
  t.rect = {0, 0, 269, 124};
  // In a Windows dialog the mnemonic of a static text moves the focus to the next control that can
  // take it, so each label has to stay directly before its field. Each month list likewise follows
  // the check box that enables it.
  t.controls = {{Kind::Static, D::kBand, L""},
                {Kind::Static, IDC_STATIC, L"&Umowa:"},
                {Kind::Edit, D::kContract, L"", WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"&Data rachunku:"},
                {Kind::DateEdit, D::kDate, L"", WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"Rozliczaj ewidencje na podaną datę:"},
                {Kind::Button, D::kPiecework, L"&akordów", BS_AUTOCHECKBOX | WS_TABSTOP},
                {Kind::Button, D::kCommission, L"&prowizji", BS_AUTOCHECKBOX | WS_TABSTOP},
                {Kind::Button, D::kTimeRecords, L"a&bsencji", BS_AUTOCHECKBOX | WS_TABSTOP},
                {Kind::ComboBox, D::kTimeRecordMonths, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Button, D::kHours, L"&czasu pracy", BS_AUTOCHECKBOX | WS_TABSTOP},
                {Kind::ComboBox, D::kHoursMonths, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

}  // namespace

CRachunek_ParamTworzeniaDlg::CRachunek_ParamTworzeniaDlg(IUnknown* instance, CreationParams& params,
                                                         ::ui::CWnd* parent)
    : CPtxDialog(ParamTemplate(), parent), instance_(instance), params_(params) {
  SetColorWindowBkgnd(kBand);
  if (instance_) SetSkin(instance_.get());
  // An input added to the dialog needs an entry here with the notification it sends, or its edits
  // do not count as a modification.
  SetCtrlIdsForModified({{kContract, EN_CHANGE},
                         {kDate, EN_CHANGE},
                         {kPiecework, BN_CLICKED},
                         {kCommission, BN_CLICKED},
                         {kTimeRecords, BN_CLICKED},
                         {kHours, BN_CLICKED},
                         {kTimeRecordMonths, CBN_SELCHANGE},
                         {kHoursMonths, CBN_SELCHANGE}});
  MapControl(kContract, EN_CHANGE, [this] { CheckContract(); });
  // The absence months depend on their own check box alone; the hours months depend on two more
  // conditions and therefore go through EnableHours.
  MapControl(kTimeRecords, BN_CLICKED,
             [this] { GetDlgItem(kTimeRecordMonths)->EnableWindow(IsDlgButtonChecked(kTimeRecords) != 0); });
  MapControl(kHours, BN_CLICKED, [this] { EnableHours(); });
}

CRachunek_ParamTworzeniaDlg::~CRachunek_ParamTworzeniaDlg() = default;

void CRachunek_ParamTworzeniaDlg::SubclassControls() {
  CPtxDialog::SubclassControls();
  // The contracts by their numbers.
  contract_.Init(std::make_shared<CSqlSenseSource>(pavento::FactoryConnection(instance_.get()).get(), L"plb_UmowaCP",
                                                   L"ucp_Id", L"ucp_Numer"));
  contract_.SetInstance(instance_.get());
  contract_.Install(GetDlgItem(kContract));
}

// Lets the user pick a contract in the host's selection window and puts its number into the edit.
// The first field of the first returned record is taken as the id, and its text comes from the
// same source that serves typing. A cancelled window, an empty result, a null id, an id the source
// does not know and a COM error all return FALSE before a contract is chosen.
BOOL CContractSenseSub::ShowDictWnd() {
  try {
    com::ComPtr<IPtxLookup> list;
    com::throw_if_failed(CoCreateInstance(CLSID_HostCivilContractSelection, nullptr, CLSCTX_ALL, IID_IPtxLookup,
                                          list.put_void()));
    com::throw_if_failed(OleRun(list.get()));
    com::throw_if_failed(list->Init(instance_.get(), Variant()));
    auto view = list.query<IPtxView>();
    if (!view || view->ShowModal(nullptr, instance_.get()) != S_OK) return FALSE;
    com::ComPtr<IUnknown> unk;
    com::throw_if_failed(list->GetResult(unk.put()));
    auto rs = unk ? unk.query<db::Recordset>() : com::ComPtr<db::Recordset>();
    if (!rs || rs->EndOfFile()) return FALSE;
    const Variant id(rs->Fields()->Item(LONG{0})->Value());
    if (id.is_empty_or_null()) return FALSE;
    auto text = Source().TextOf(id.to_long());
    if (!text) return FALSE;
    Choose(ISenseSource::Record{id.to_long(), *text});
    // Tells the dialog about the choice so that CheckContract runs. It has to follow Choose,
    // because CheckContract reads the number from the edit.
    NotifyParent(EN_CHANGE);
    return TRUE;
  } catch (const com::com_error&) {
    return FALSE;
  }
}

void CRachunek_ParamTworzeniaDlg::OnLoadData(CPtxDataExchange& dx) {
  // The lists are filled once, however often the data is loaded, and before DLX_CBIdent below,
  // which needs the entries to select one.
  if (!months_filled_) {
    CB_Fill_McRozliczanyRachunkiem(dx, kTimeRecordMonths);
    CB_Fill_McRozliczanyRachunkiem(dx, kHoursMonths);
    months_filled_ = true;
  }
  contract_.SetText(params_.contract);
  DLX_Check(dx, kPiecework, params_.piecework);
  DLX_Check(dx, kCommission, params_.commission);
  DLX_Check(dx, kTimeRecords, params_.timeRecords);
  DLX_Text(dx, kDate, Variant::from_date(params_.billDate));
  DLX_CBIdent(dx, kTimeRecordMonths, params_.timeRecordMonths);
  // Without an instance there is nobody to ask and hours count as allowed; otherwise a negative
  // result forbids them. This must be set before EnableHours and CheckContract, which both read
  // it.
  hours_allowed_ = !instance_ || ShowWarningInfoIcon(GetDlgItem(kHours), instance_.get(), kHoursOperation, true) >= 0;
  DLX_Check(dx, kHours, params_.hours);
  DLX_CBIdent(dx, kHoursMonths, params_.hoursMonths);
  minimum_rate_ = false;
  EnableHours();
  GetDlgItem(kTimeRecordMonths)->EnableWindow(params_.timeRecords);
  CheckContract();
}

// With the right and a controlled contract the box is enabled, and its month list only while the
// box is ticked. If either condition fails, both are disabled.
void CRachunek_ParamTworzeniaDlg::EnableHours() {
  const bool on = hours_allowed_ && minimum_rate_;
  GetDlgItem(kHours)->EnableWindow(on);
  GetDlgItem(kHoursMonths)->EnableWindow(on && IsDlgButtonChecked(kHours) != 0);
}

// A contract under minimum-rate control settles its working hours of the
// bill's own month; any other settles none.
void CRachunek_ParamTworzeniaDlg::CheckContract() {
  std::wstring number = GetDlgItem(kContract)->GetWindowText();
  const size_t first = number.find_first_not_of(L" \t\r\n");
  const size_t last = number.find_last_not_of(L" \t\r\n");
  // Cuts surrounding white space: for " UZ/1/2024 " first is 1 and last is 9, so nine characters
  // remain. Text of blanks alone becomes empty and skips the query.
  number = first == std::wstring::npos ? std::wstring() : number.substr(first, last - first + 1);
  bool controlled = false;
  if (!number.empty() && hours_allowed_) {
    try {
      auto c = pavento::FactoryConnection(instance_.get());
      if (c) {
        // The first question mark receives the count and is not among the arguments; the number
        // fills the second. The search goes by number, not id, so it also works while the user is
        // still typing.
        const Variant v = CSqlScalarQuery(c.get(), VT_I4)
                              .Execute(L"SELECT ?=COUNT(*) FROM plb_UmowaCP WHERE ucp_Numer = ? AND "
                                       L"ucp_KontrolujStawkeMinimalna = 1",
                                       {Variant(number)});
        controlled = !v.is_empty_or_null() && v.to_long() > 0;
      }
    } catch (const com::com_error&) {
      // A failed query counts as no control, so editing the number never interrupts the user with
      // an error.
      controlled = false;
    }
  }
  minimum_rate_ = controlled;
  // The tick is decided anew at each change of the number, so one set or cleared by hand lasts
  // only until the next edit.
  CheckDlgButton(kHours, controlled ? BST_CHECKED : BST_UNCHECKED);
  auto* months = GetDlgItemAs<::ui::CComboBox>(kHoursMonths);
  // Selects the entry by its value 0, not by position, so the order of the list may change.
  for (int i = 0; i < months->GetCount(); ++i)
    if (static_cast<LONG>(months->GetItemData(i)) == 0) months->SetCurSel(i);
  // Comes last because it reads both minimum_rate_ and the new state of the box.
  EnableHours();
}

void CRachunek_ParamTworzeniaDlg::OnSaveData(CPtxDataExchange& dx) {
  const Variant chosen = contract_.GetId();
  // Only a VT_I4 id counts as a chosen contract. The error is recorded without returning, so a bad
  // date is reported in the same pass.
  if (chosen.vt != VT_I4) dx.AddError(kContract, kNoContract);
  bool piecework = false, commission = false, timeRecords = false, hours = false;
  DSX_Check(dx, kPiecework, piecework);
  DSX_Check(dx, kCommission, commission);
  DSX_Check(dx, kTimeRecords, timeRecords);
  DATE date = 0;
  // Unreadable text fails in DSX_Text; a readable date must be at least 2.0. Day 1.0, 31 December
  // 1899, is refused and 1 January 1900 is accepted.
  if (!DSX_Text(dx, kDate, date) || date < kFirstDate) dx.AddError(kDate, kBadDate);
  // Start from the present values, so a list that yields no selection keeps its earlier month.
  LONG timeMonths = params_.timeRecordMonths, hoursMonths = params_.hoursMonths;
  DSX_CBIdent(dx, kTimeRecordMonths, timeMonths);
  DSX_Check(dx, kHours, hours);
  DSX_CBIdent(dx, kHoursMonths, hoursMonths);
  // Until here the input is held in local variables, so params_ stays entirely unchanged when
  // anything is wrong.
  if (dx.HasErrors()) return;
  params_.contract = chosen;
  params_.piecework = piecework;
  params_.commission = commission;
  params_.timeRecords = timeRecords;
  params_.billDate = date;
  params_.timeRecordMonths = timeMonths;
  params_.hours = hours;
  params_.hoursMonths = hoursMonths;
}

}  // namespace payroll::bills
