/*
 * Lays out the payroll list window in code, fills it from the list's recordset and writes the
 * typed values back there. Pay date handling is split: OnOK asks about a move to another month
 * before it hands over to the base class, and OnSaveData decides whether the date is stored. Both
 * compare year and month of the typed and the stored date under the recalculation mode read once
 * in the constructor, so their conditions must stay in step. Loading and saving likewise share one
 * test for using the income year.
 */
#include "payroll/lists/listadlg.h"

#include "host/itf/instance.h"
#include "payroll/components/probes.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "varimo/dates.h"
#include "varimo/fillers.h"
#include "varimo/rtinstance.h"

namespace payroll::lists {

using com::Variant;
using ::ui::DialogItem;
using ::ui::Kind;

namespace {

constexpr wchar_t kMissingValue[] = L"Brak.";

::ui::DialogTemplate ListTemplate() {
  ::ui::DialogTemplate t;
  t.caption = L"Dane listy płac";
  t.rect = {0, 0, 260, 200};
  auto row = [](int top, int height = 12) { return RECT{90, top, 250, top + height}; };
  // The order matters: it sets the tab order and which field a label's & key reaches, and
  // UDS_AUTOBUDDY pairs the spin with the control just before it, so the spin has to follow the
  // year edit.
  t.controls = {
      {Kind::Static, listdlg::kStrip, L"", 0, RECT{0, 0, 6, 200}},
      {Kind::Static, IDC_STATIC, L"Miesiąc listy płac:", 0, RECT{10, 8, 85, 16}},
      {Kind::Static, listdlg::kMonth, L"Miesiąc listy płac:", 0, row(8, 8)},
      {Kind::Static, listdlg::kPayDateLabel, L"&Data wypłaty:", 0, RECT{10, 22, 85, 30}},
      {Kind::DateEdit, listdlg::kPayDate, L"", WS_TABSTOP, row(20)},
      {Kind::Static, listdlg::kYearLabel, L"Przychód należny za rok:", 0, RECT{10, 38, 85, 46}},
      {Kind::Edit, listdlg::kYear, L"", WS_TABSTOP, row(36, 14)},
      {Kind::Spin, listdlg::kYearSpin, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT, RECT{250, 36, 260, 50}},
      {Kind::Static, listdlg::kNameLabel, L"Naz&wa:", 0, RECT{10, 58, 85, 66}},
      {Kind::Edit, listdlg::kName, L"", WS_TABSTOP, row(56)},
      {Kind::Static, listdlg::kNumberLabel, L"&Numer:", 0, RECT{10, 74, 85, 82}},
      {Kind::Edit, listdlg::kNumber, L"", WS_TABSTOP, row(72)},
      {Kind::Static, IDC_STATIC, L"&Kategoria:", 0, RECT{10, 90, 85, 98}},
      {Kind::ComboBox, listdlg::kCategory, L"", CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, row(88)},
      {Kind::Static, IDC_STATIC, L"Data przekazania &składek ZUS:", 0, RECT{10, 106, 85, 114}},
      {Kind::DateEdit, listdlg::kContributions, L"", WS_TABSTOP, row(104)},
      {Kind::Static, IDC_STATIC, L"Data przekazania &zaliczek:", 0, RECT{10, 122, 85, 130}},
      {Kind::DateEdit, listdlg::kAdvances, L"", WS_TABSTOP, row(120)},
      {Kind::Button, listdlg::kApproved, L"Lista płac zatwierdzona", BS_AUTOCHECKBOX | WS_DISABLED, row(138, 10)},
      {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON, RECT{90, 170, 140, 184}},
      {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", 0, RECT{145, 170, 195, 184}},
      {Kind::Button, ID_HELP, L"Pomoc", 0, RECT{200, 170, 250, 184}}};
  return t;
}

// Year and month of a date; -1 and -1 for an empty or invalid one.
std::pair<int, int> YearMonth(const Variant& value) {
  // The pair -1, -1 makes two empty dates compare as equal, so callers test first against -1
  // before they rely on the date.
  if (value.is_empty_or_null()) return {-1, -1};
  Variant d;
  com::DateParts p{};
  if (FAILED(value.change_type(VT_DATE, &d)) || !com::parts_from_date(d.date, &p)) return {-1, -1};
  return {p.year, p.month};
}

}  // namespace

CListaPlacDlg::CListaPlacDlg(CCoListaPlacPQV& list, ::ui::CWnd* parent)
    : CPtxObjectDlg(list.GetUnknown(), ListTemplate(), parent), list_(list), resizer_(this) {
  SetColorWindowBkgnd(listdlg::kStrip);
  mode_ = ReadPayoutRecalcModeOption();
}

CListaPlacDlg::~CListaPlacDlg() = default;

BOOL CListaPlacDlg::OnInitDialog() {
  RECT r{};
  if (::ui::CWnd* year = GetDlgItem(listdlg::kYear)) year->GetWindowRect(&r);
  // The rectangle is in screen pixels and its height alone is used: a year edit 23 high gives the
  // resizer 30. Setup has to come before OnLoadData, which calls Resize.
  resizer_.Setup(listdlg::kNameLabel, ID_HELP, (r.bottom - r.top) + 7);
  yearMin_ = listdlg::kMinYear;
  yearMax_ = listdlg::kMaxYear;
  if (auto* spin = GetDlgItemAs<::ui::CSpinButtonCtrl>(listdlg::kYearSpin)) spin->SetRange32(yearMin_, yearMax_);
  return CPtxObjectDlg::OnInitDialog();
}

bool CListaPlacDlg::IncomeOfAnotherYear() {
  const Variant flag = CPtxFields(list_.GetRecordset(0).get()).Get(L"lp_CzyPrzychodZaInnyRok");
  if (flag.is_empty_or_null()) return false;
  if (flag.vt == VT_BOOL) return flag.boolVal != VARIANT_FALSE;
  Variant n;
  if (FAILED(flag.change_type(VT_I4, &n))) return false;
  // Numbers count by their low byte: 257 is true, 256 is false.
  return (n.lVal & 0xFF) != 0;
}

void CListaPlacDlg::OnLoadData(CPtxDataExchange& dx) {
  // The combo box needs its items before DLX_CBIdent below can select the stored category.
  CB_FillKategoria(list_.GetDataConnection().get(), dx, listdlg::kCategory, 1, TRUE);
  CPtxFields f(list_.GetRecordset(0).get());
  DLX_Text(dx, listdlg::kName, f, L"lp_Tytul");
  DLX_Text(dx, listdlg::kNumber, f, L"lp_Numer");
  DLX_Text(dx, listdlg::kPayDate, f, L"lp_DataWyplaty");
  DLX_Text(dx, listdlg::kContributions, f, L"lp_DataSkladek");
  DLX_Text(dx, listdlg::kAdvances, f, L"lp_DataZaliczek");
  DLX_CBIdent(dx, listdlg::kCategory, f, L"lp_IdKategorii");
  DLX_Check(dx, listdlg::kApproved, f, L"lp_Zatwierdzona");
  const auto [year, month] = YearMonth(f.Get(L"lp_Miesiac"));
  DLX_Text(dx, listdlg::kMonth, month > 0 ? NazwaMiesiaca(month, 0x15) + L" " + std::to_wstring(year) : std::wstring());
  for (UINT id : {listdlg::kMonth, listdlg::kPayDateLabel, listdlg::kNameLabel, listdlg::kNumberLabel}) SetBold(id);
  const bool other = IncomeOfAnotherYear();
  for (UINT id : {listdlg::kYearLabel, listdlg::kYear, listdlg::kYearSpin}) {
    ::ui::CWnd* c = GetDlgItem(id);
    c->ShowWindow(other ? SW_SHOW : SW_HIDE);
    c->EnableWindow(TRUE);
  }
  resizer_.Resize(other);
  // The hidden year edit is left unfilled; OnSaveData applies the same test, so it is not read
  // back either.
  if (other) DLX_Text(dx, listdlg::kYear, f, L"lp_RokPrzychodu");
}

Variant CListaPlacDlg::StoredPayDate() { return CPtxFields(list_.GetRecordset(0).get()).Get(L"lp_DataWyplaty"); }

bool CListaPlacDlg::TypedPayDate(CPtxDataExchange& dx, Variant* date) {
  return DSX_Text(dx, listdlg::kPayDate, *date, VT_DATE);
}

void CListaPlacDlg::OnSaveData(CPtxDataExchange& dx) {
  CPtxFields f(list_.GetRecordset(0).get());
  DSX_Text(dx, listdlg::kName, f, L"lp_Tytul");
  DSX_Text(dx, listdlg::kNumber, f, L"lp_Numer");

  const Variant stored = StoredPayDate();
  Variant typed;
  if (TypedPayDate(dx, &typed)) {
    const auto before = YearMonth(stored);
    const auto after = YearMonth(typed);
    // Year and month decide here, not the legal window. With 15 January 2024 stored, 31 January
    // goes on to the window check, while 5 February counts as another month even though a January
    // list may be paid until 10 February.
    if (before == after) {
      DATE month = 0;
      com::throw_if_failed(list_.get_Miesiac(&month));
      // Measured against the list's month: for a January list paid on 5 February, 11 February is
      // the same month but lies past the 10th and gives the error. Two empty dates also land here
      // and skip the check.
      if (after.first != -1 && CheckPayDateInAllowedPeriod(month, static_cast<const VARIANT&>(typed).date) == PAY_E_PAYDATEWINDOW)
        dx.AddError(listdlg::kPayDate, listdlg::kOutsideWindow, PAY_E_PAYDATEWINDOW);
      f.Put(L"lp_DataWyplaty", typed);
    } else if (mode_ != 2) {
      dx.AddError(listdlg::kPayDate, listdlg::kOtherMonth);
    } else if (after.first == -1) {
      dx.AddError(listdlg::kPayDate, kMissingValue);
    } else {
      f.Put(L"lp_DataWyplaty", typed);
      // Recorded just for a move to another month. The user is added if the instance answers S_OK;
      // otherwise the date stands without one.
      f.Put(L"lp_ZmianaDatyWyplatyData", Variant::from_date(static_cast<DATE>(CBroOleDateTime::GetCurrentDate())));
      com::ComPtr<IPtxInstance> instance = CRtInstance::GetInstance();
      com::ComPtr<IHostUserInfo> info;
      LONG user = 0;
      if (instance && SUCCEEDED(instance->QueryInterface(IID_IHostUserInfo, info.put_void())) && info &&
          info->GetUserId(&user) == S_OK)
        f.Put(L"lp_ZmianaDatyWyplatyKto", Variant(int32_t{user}));
      else
        com::take_error_description();
    }
  }
  DSX_Text(dx, listdlg::kContributions, f, L"lp_DataSkladek", VT_DATE);
  DSX_Text(dx, listdlg::kAdvances, f, L"lp_DataZaliczek", VT_DATE);
  DSX_CBIdent(dx, listdlg::kCategory, f, L"lp_IdKategorii");
  // The income year of a list of another year's income is saved and checked
  // by the list against its month.
  if (IncomeOfAnotherYear() && DV_MinMaxLong(dx, listdlg::kYear, yearMin_, yearMax_))
    DSX_Text(dx, listdlg::kYear, f, L"lp_RokPrzychodu", VT_I4);
}

void CListaPlacDlg::OnOK() {
  if (mode_ == 2 && !GetReadOnly()) {
    // A trial read with its own error list, which is dropped afterwards; OnSaveData reads the
    // field again with the error list of the save.
    PtxErrorList errors;
    CPtxDataExchange dx(this, true, &errors);
    Variant typed;
    if (TypedPayDate(dx, &typed)) {
      const auto after = YearMonth(typed);
      // An empty date asks nothing: the save refuses it.
      if (after.first != -1 && YearMonth(StoredPayDate()) != after) {
        const std::wstring caption = ::ui::GetAppTitle();
        if (::ui::ShowMessageBox(this, listdlg::kFirstQuestion, caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
          return;
        // The question is reversed: it asks whether to give up the change, so No goes on. Its
        // default button is Yes and the first question's is No, so pressing Enter at either leaves
        // the window open without saving.
        if (::ui::ShowMessageBox(this, listdlg::kSecondQuestion, caption, MB_YESNO | MB_ICONWARNING) != IDNO) return;
      }
    }
  }
  CPtxObjectDlg::OnOK();
}

BOOL CListaPlacDlg::PreTranslateMessage(MSG* msg) {
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && ::ui::GetKeyState(VK_CONTROL) < 0) {
    // Taking the focus from the edited field lets it finish its focus-loss handling before its
    // value is read.
    if (::ui::CWnd* ok = GetDlgItem(IDOK)) ok->SetFocus();
    if (CPtxObjectDlg::PreTranslateMessage(msg)) return TRUE;
    // Enter on the focused OK button: the window is confirmed.
    OnOK();
    return TRUE;
  }
  return CPtxObjectDlg::PreTranslateMessage(msg);
}

LONG CCoListaPlacPQV::ShowDialog(HWND parent) {
  // The window lives on the stack for the modal run and refers to this list, which must stay alive
  // until DoModal returns.
  CListaPlacDlg dlg(*this, ::ui::CWnd::FromHandle(parent));
  return static_cast<LONG>(dlg.DoModal());
}

}  // namespace payroll::lists
