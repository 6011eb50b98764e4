/*
 * Shows and edits the opening balances of employees: the figures for the twelve months before the
 * first payout month. A list window shows the rows of pr_BO, a small dialog moves the first payout
 * month through the company parameters, and a tabbed window edits one employee on four pages. The
 * pages read their month labels from the tabbed window, which must therefore load its own data
 * before they do. Unpaid leave has a further dialog that works directly on the object's second
 * data set and undoes its changes on cancel. InstallOpeningDialogs has to run before the parameter
 * objects can open these windows.
 */
#include "payroll/ui/openingdlg.h"

#include <cmath>
#include <ctime>

#include "base/object/connection.h"
#include "base/object/errorlist.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/instance.h"
#include "host/itf/item.h"
#include "payroll/params/opening.h"
#include "payroll/params/params.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
#include "varimo/dlg_period.h"
#include "varimo/errors.h"
#include "varimo/grid_format.h"

namespace payroll::ui {

using com::ComPtr;
using com::Variant;
using ::ui::DialogTemplate;
using ::ui::Kind;

namespace {

constexpr COLORREF kBoColour = 0xFF000000;
constexpr wchar_t kBoNotSet[] = L"<nieokreślony>";
constexpr wchar_t kBoEmployeeCaption[] = L"Dane wdrożeniowe pracownika.";

// The width also decides the sort of column. Width 0 makes it hidden and unavailable, exactly 150
// makes it text, and every other width, 0 included, makes it currency. A column of another sort
// must override nKind afterwards, and if it was first made as currency, its format and alignment
// too.
CBroColInfo BoColumn(LONG id, const wchar_t* expr, const wchar_t* caption, const wchar_t* header, LONG table,
                   LONG width) {
  CBroColInfo c{};
  c.bAvailable = width > 0;
  c.bReadOnly = 1;
  c.nKind = width == 150 ? bftText : bftCurrency;
  c.lpszExpression = expr;
  c.lpszCaption = caption;
  c.lpszHeader = header;
  c.nWidth = width;
  c.bShown = width > 0;
  c.nTableId = table;
  c.nColumnId = id;
  if (c.nKind == bftCurrency) {
    c.lpszFormat = szFormatCy2Dec;
    c.nAlign = 2;
  }
  for (auto& clr : c.clrColors) clr = kBoColour;
  return c;
}

// The expression names its own alias, so bHasAlias and lpszAlias have to agree with it. Sorting
// goes by the two real columns; the descending order turns round only the surname and leaves first
// names ascending within it.
CBroColInfo BoEmployeeColumn() {
  CBroColInfo c = BoColumn(3, L"(pr_Nazwisko+' '+pr_Imie) AS Pracownik", L"Pracownik", nullptr, 1, 150);
  c.nKind = bftText;
  c.nRole = 3;
  c.bHasAlias = 1;
  c.lpszAlias = L"Pracownik";
  c.lpszOrderAsc = L"pr_Nazwisko,pr_Imie";
  c.lpszOrderDesc = L"pr_Nazwisko DESC,pr_Imie";
  return c;
}

// The table number in each entry refers to kBoTables: 0 is pr_BO and 1 is the employee table that
// supplies the name. The two identifier columns have width 0, so they are carried without being
// shown.
const CBroColInfo kBoColumns[] = {
    BoColumn(1, L"pbo_Id", L"id (1)", nullptr, 0, 0),
    BoColumn(2, L"pbo_IdPracownika", L"id (1)", nullptr, 0, 0),
    BoEmployeeColumn(),
    BoColumn(4, L"pbo_Przychod", L"Przychód", nullptr, 0, 100),
    BoColumn(5, L"pbo_KUP", L"Koszty uzyskania", L"KUP", 0, 100),
    BoColumn(6, L"pbo_Zaliczki", L"Zaliczki na podatek", L"Zaliczki", 0, 100),
    BoColumn(7, L"pbo_PodstEmRe", L"Podstawa EmRe", nullptr, 0, 100),
    BoColumn(8, L"pbo_SklSpol", L"Składki EmRe i Chor", L"EmRe+Chor", 0, 100),
    BoColumn(9, L"pbo_SklZdr", L"Składki zdrowotne odliczane od podatku", L"Zdr1", 0, 100),
    BoColumn(10, L"pbo_SklZdr2", L"Składki zdrowotne nieodliczane od podatku", L"Zdr2", 0, 100),
};

const CBroListInfo kBoList{0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 18, 18, 15, L"Dane wdrożeniowe Pavento", kBoColour,
                         kBoColour, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};

// Table 1 is tied to table 0 by pbo_IdPracownika, matching its key pr_Id.
const CBroTableInfo kBoTables[] = {
    {0, 0, 0, L"DW", L"pr_BO", L"pbo_Id", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"P", L"pr_Pracownik", L"pr_Id", L"pbo_IdPracownika", nullptr, 0, 0, nullptr},
};

// Both "Październik 2005" texts are placeholders that ShowPeriod overwrites while the window
// opens.
DialogTemplate BoListTemplate() {
  DialogTemplate t;
  t.caption = L"Dane wdrożeniowe";
  t.rect = {0, 0, 324, 252};
  t.controls = {{Kind::Static, CDaneWdrozenioweDlg::kPanel, L""},
                {Kind::Button, CDaneWdrozenioweDlg::kGroup, L"Okres obowiązywania danych wdrożeniowych (12 m-cy)",
                 BS_GROUPBOX},
                {Kind::Static, 2054, L"Od:"},
                {Kind::Static, CDaneWdrozenioweDlg::kFrom, L"Październik 2005"},
                {Kind::Static, 2055, L"Do:"},
                {Kind::Static, CDaneWdrozenioweDlg::kTo, L"Październik 2005"},
                {Kind::Hyperlink, CDaneWdrozenioweDlg::kChange, L"Zmień"},
                {Kind::Hyperlink, CDaneWdrozenioweDlg::kEdit, L"Popraw"},
                {Kind::Grid, CDaneWdrozenioweDlg::kGrid},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Zamknij"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

DialogTemplate BoPeriodTemplate() {
  DialogTemplate t;
  t.caption = L"Okres obowiązywania danych wdrożeniowych";
  t.rect = {0, 0, 220, 80};
  t.controls = {{Kind::Static, IDC_STATIC, L"&Od miesiąca:"},
                {Kind::ComboBox, CDaneWdrozenioweDPWDlg::kStartMonth, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::ComboBox, CDaneWdrozenioweDPWDlg::kStartYear, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"&Do miesiąca:"},
                {Kind::ComboBox, CDaneWdrozenioweDPWDlg::kEndMonth, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::ComboBox, CDaneWdrozenioweDPWDlg::kEndYear, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

// The first payout month the database holds, as month and year; false when
// it holds none (or the call fails).
bool BoFirstPayoutMonth(IUnknown* instance, int* year, int* month) {
  // The outputs are written only after every step has succeeded. ShowPeriod relies on this: its
  // zeros survive a failure and lead to the not-set text.
  ComPtr<IDaneWdrozeniowePQV> data;
  if (FAILED(params::CreateDaneWdrozeniowe(nullptr, iid_of<IDaneWdrozeniowePQV>(), data.put_void()))) return false;
  Variant v;
  if (FAILED(data->get_DPW(instance, &v))) return false;
  Variant date;
  com::DateParts p;
  if (v.is_empty_or_null() || FAILED(VariantChangeType(&date, &v, 0, VT_DATE)) ||
      !com::parts_from_date(static_cast<const VARIANT&>(date).date, &p))
    return false;
  *year = p.year;
  *month = p.month;
  return true;
}

// The month before a month: 12 for January.
int BoMonthBefore(int month) { return ((month + 10) % 12) + 1; }

std::wstring BoMonthText(int month, int year) { return NazwaMiesiaca(month) + L" " + std::to_wstring(year); }

// The message goes through the host, so nothing appears when the instance does not offer
// IPtxInstance.
void BoShowToHost(IUnknown* instance, const std::wstring& text, HWND owner) {
  ComPtr<IPtxInstance> host = ComPtr<IUnknown>(instance).query<IPtxInstance>();
  if (host) host->ShowMessage(com::Bstr(kBoEmployeeCaption), com::Bstr(text), owner);
}

}  // namespace

// Takes the first payout month and gives the period's two ends. March 2024 gives March 2023 to
// February 2024, as 2 / 12 is 0. January 2024 gives January 2023 to December 2023: the month
// before is 12, and 12 / 12 takes one year off. Month 0, meaning none stored, gives the not-set
// text twice.
PeriodTexts PeriodTextsFor(int year, int month) {
  if (month < 1 || month > 12) return {kBoNotSet, kBoNotSet};
  const int before = BoMonthBefore(month);
  return {BoMonthText(month, year - 1), BoMonthText(before, year - before / 12)};
}

// ---- the implementation-data window ----------------------------------------------------------

CDaneWdrozenioweDlg::CDaneWdrozenioweDlg(IUnknown* instance, ::ui::CWnd* parent)
    : CPtxDialog(BoListTemplate(), parent), instance_(instance) {
  SetColorWindowBkgnd(kPanel);
  SetFlxProfileSection(L"CDaneWdrozenioweDlg");
  SetBold(kFrom);
  SetBold(kTo);
}

BOOL CDaneWdrozenioweDlg::OnInitDialog() {
  // The column and table counts come from the arrays, so a new entry needs no change here. The
  // configuration is set before Init binds the grid.
  com::throw_if_failed(cnt_.SetConfig(&kBoList, kBoColumns, static_cast<int>(std::size(kBoColumns)), kBoTables,
                                      static_cast<int>(std::size(kBoTables)), instance_.get(), L"CDaneWdrozenioweDlg"));
  cnt_.SetTitle(L"Dane wdrożeniowe Pavento");
  if (auto c = pavento::RequireFactoryConnection(instance_.get())) {
    // The user number stays 0 when the host gives no user information, and the list still gets its
    // connection.
    LONG user = 0;
    ComPtr<IHostUserInfo> info = instance_.query<IHostUserInfo>();
    if (info) info->GetUserId(&user);
    cnt_.SetConnection(c.get(), user);
  }
  cnt_.Init(GetDlgItem(kGrid));
  MapControl(kChange, HLN_CLICKED, [this] { ChangePeriod(); });
  // Editing answers both the click on the link and the command with the same number.
  MapControl(kEdit, HLN_CLICKED, [this] { EditSelected(); });
  MapCommand(kEdit, [this] { EditSelected(); });
  BOOL r = CPtxDialog::OnInitDialog();
  ShowPeriod();
  com::throw_if_failed(cnt_.Refresh());
  GetDlgItem(kChange)->EnableWindow(TRUE);
  return r;
}

void CDaneWdrozenioweDlg::ShowPeriod() {
  int year = 0, month = 0;
  // The result can be ignored because year and month stay 0 on failure, which PeriodTextsFor turns
  // into the not-set text.
  BoFirstPayoutMonth(instance_.get(), &year, &month);
  const PeriodTexts texts = PeriodTextsFor(year, month);
  GetDlgItem(kFrom)->SetWindowText(texts.from);
  GetDlgItem(kTo)->SetWindowText(texts.to);
}

void CDaneWdrozenioweDlg::ChangePeriod() {
  CDaneWdrozenioweDPWDlg dlg(instance_.get(), this);
  if (dlg.DoModal() != IDOK) return;
  ShowPeriod();
  // A new first payout month re-bases the employees' balances when it is saved, so the rows must
  // be read again and not just the two labels.
  com::throw_if_failed(cnt_.Refresh());
}

// Loads the selected employee's object, puts it into the edit state and lets its view do the work.
// Each failing step leaves its text in `why`, and a single place at the end shows it. The list is
// read again only for S_OK; any other success code leaves it as it is.
void CDaneWdrozenioweDlg::EditSelected() {
  Variant id;
  if (!Grid() || !Grid()->GetID(&id) || id.is_empty_or_null()) return;
  ComPtr<params::CCoDaneWdrozeniowePracownikaPQV> o(new CPtxComObject<params::CCoDaneWdrozeniowePracownikaPQV>());
  IPtxItem* item = o->GetItem();
  std::wstring why;
  HRESULT hr = item->Load(instance_.get(), id);
  if (SUCCEEDED(hr)) hr = item->Edit();
  if (FAILED(hr)) {
    why = CGetErrorInfo(hr, item, IID_IPtxItem).Description();
  } else {
    ComPtr<IPtxItemView> view = ComPtr<IUnknown>(o->GetUnknown()).query<IPtxItemView>();
    hr = view ? view->OpenView(nullptr, instance_.get()) : E_NOINTERFACE;
    // The description is fetched at once, before CancelEdit can replace the thread's error
    // information.
    if (FAILED(hr)) why = CGetErrorInfo(hr, view.get(), IID_IPtxItemView).Description();
    // Runs whether the view succeeded or not, so the object does not stay in the edit state.
    item->CancelEdit();
  }
  if (FAILED(hr)) {
    BoShowToHost(instance_.get(), why, Grid() ? Grid()->GetSafeHwnd() : GetSafeHwnd());
    return;
  }
  if (hr == S_OK) com::throw_if_failed(cnt_.Refresh());
}

// ---- the period dialog -------------------------------------------------------------------------

CDaneWdrozenioweDPWDlg::CDaneWdrozenioweDPWDlg(IUnknown* instance, ::ui::CWnd* parent)
    : CPtxDialog(BoPeriodTemplate(), parent), instance_(instance) {
  // The two ends are never independent: changing either one recomputes the payout month in year_
  // and month_, and Select then sets all four lists from it.
  MapControl(kStartMonth, CBN_SELCHANGE, [this] { StartChanged(); });
  MapControl(kStartYear, CBN_SELCHANGE, [this] { StartChanged(); });
  MapControl(kEndMonth, CBN_SELCHANGE, [this] { EndChanged(); });
  MapControl(kEndYear, CBN_SELCHANGE, [this] { EndChanged(); });
}

// year_ and month_ hold the first payout month, not the start of the period shown. Without a
// stored month the current one is proposed.
void CDaneWdrozenioweDPWDlg::OnLoadData(CPtxDataExchange&) {
  if (!BoFirstPayoutMonth(instance_.get(), &year_, &month_)) {
    com::DateParts now;
    com::parts_from_date(com::local_now(), &now);
    year_ = now.year;
    month_ = now.month;
  }
  // The year lists reach five years either way from the loaded year and are not extended later.
  // With 2024 loaded they hold 2019 to 2029, so a start of March 2029 would need an end of
  // February 2030, which the list does not have.
  for (UINT id : {kStartYear, kEndYear}) {
    auto* list = dynamic_cast<::ui::CItemListWnd*>(GetDlgItem(id));
    list->ResetContent();
    // The year itself is stored as the item's data, so Selected returns it whatever the item's
    // position.
    for (int y = year_ - 5; y <= year_ + 5; ++y) list->SetItemData(list->AddString(std::to_wstring(y)), y);
  }
  for (UINT id : {kStartMonth, kEndMonth}) {
    auto* list = dynamic_cast<::ui::CItemListWnd*>(GetDlgItem(id));
    list->ResetContent();
    for (int m = 1; m <= 12; ++m) list->SetItemData(list->AddString(NazwaMiesiaca(m)), m);
  }
  Select();
}

// Returns 0 when nothing is chosen. That is neither a month nor a year on offer, so callers can
// test for it.
int CDaneWdrozenioweDPWDlg::Selected(UINT id) const {
  auto* list = dynamic_cast<::ui::CItemListWnd*>(GetDlgItem(id));
  const int at = list ? list->GetCurSel() : -1;
  return at < 0 ? 0 : static_cast<int>(list->GetItemData(at));
}

// Derives both ends from the payout month. For January 2024 the end month is 12, the end year 2024
// - 12 / 12 = 2023, and the start January 2023.
void CDaneWdrozenioweDPWDlg::Select() {
  const int end = BoMonthBefore(month_);
  const std::pair<UINT, int> wanted[] = {
      {kStartMonth, month_}, {kStartYear, year_ - 1}, {kEndMonth, end}, {kEndYear, year_ - end / 12}};
  for (const auto& [id, data] : wanted) {
    auto* list = dynamic_cast<::ui::CItemListWnd*>(GetDlgItem(id));
    list->SetCurSel(list->FindItemData(static_cast<DWORD_PTR>(data)));
  }
}

// The period starts in the payout month of the year before: a start of October 2023 means payouts
// from October 2024. While one of the two lists has no choice, nothing is recomputed.
void CDaneWdrozenioweDPWDlg::StartChanged() {
  const int month = Selected(kStartMonth), year = Selected(kStartYear);
  if (month == 0 || year == 0) return;
  month_ = month;
  year_ = year + 1;
  Select();
}

void CDaneWdrozenioweDPWDlg::EndChanged() {
  const int month = Selected(kEndMonth), year = Selected(kEndYear);
  if (month == 0 || year == 0) return;
  // The payout month follows the end month. December 2023 gives 12 % 12 + 1 = 1 and 2023 + 12 / 12
  // = 2024, so January 2024; February 2024 gives March 2024.
  month_ = month % 12 + 1;
  year_ = year + month / 12;
  Select();
}

void CDaneWdrozenioweDPWDlg::OnSaveData(CPtxDataExchange& dx) {
  const std::pair<UINT, const wchar_t*> required[] = {{kStartYear, L"Należy wybrac rok początkowy."},
                                                      {kEndYear, L"Należy wybrac rok końcowy."},
                                                      {kStartMonth, L"Należy wybrac miesiąc początkowy."},
                                                      {kEndMonth, L"Należy wybrac miesiąc końcowy."}};
  // All four lists are checked before returning, so the user sees every open choice at once.
  bool missing = false;
  for (const auto& [id, text] : required) {
    if (Selected(id) != 0) continue;
    dx.AddError(id, text);
    missing = true;
  }
  if (missing) return;
  // An unchanged month ends here without a save, because saving would re-base the employees' data
  // for nothing.
  int storedYear = 0, storedMonth = 0;
  if (BoFirstPayoutMonth(instance_.get(), &storedYear, &storedMonth) && storedYear == year_ &&
      storedMonth == month_)
    return;
  // The month goes in through the company parameters, whose save re-bases
  // the employees' opening data.
  ComPtr<params::CCoParametryPavento> o(new CPtxComObject<params::CCoParametryPavento>());
  IPtxItem* item = o->GetItem();
  HRESULT hr = item->Load(instance_.get(), Variant(int32_t{1}));
  // Checked before the object enters the edit state, so this return has no edit to cancel.
  if (SUCCEEDED(hr) && !o->CanChangeFirstPayoutMonth()) {
    dx.AddError(kEndMonth, params::kFirstPayoutMonthLockedText);
    return;
  }
  // Each step runs only if the one before it succeeded, so the first failure reaches the common
  // error branch below with its own code.
  if (SUCCEEDED(hr)) hr = item->Edit();
  if (SUCCEEDED(hr)) hr = o->UstawMiesiacPierwszejWyplaty(year_, month_);
  if (SUCCEEDED(hr)) hr = item->Save();
  if (FAILED(hr)) {
    // The error text is read before CancelEdit, which could otherwise replace it.
    dx.AddError(kEndMonth, CGetErrorInfo(hr, item, IID_IPtxItem).Description(), hr);
    item->CancelEdit();
  }
}

// Connects the parameter objects to their windows, so that they need not know the dialog classes.
// The employee's hook passes on the dialog's raw result. The list's hook gives S_OK for IDOK and
// S_FALSE for any other ending, with the guard turning exceptions into a result code.
void InstallOpeningDialogs() {
  params::SetDialogHook<params::CCoDaneWdrozeniowePracownikaPQV>(
      [](params::CCoDaneWdrozeniowePracownikaPQV& o, HWND parent) -> LONG {
        CDaneWdrozeniowePracDlg dlg(o, ::ui::CWnd::FromHandle(parent));
        return static_cast<LONG>(dlg.DoModal());
      });
  params::CCoDaneWdrozeniowePQV::SetWindow([](IUnknown* instance) -> HRESULT {
    return com::guard([&]() -> HRESULT {
      CDaneWdrozenioweDlg dlg(instance, nullptr);
      return dlg.DoModal() == IDOK ? S_OK : S_FALSE;
    });
  });
}

}  // namespace payroll::ui

// ---- one employee's opening balances ----------------------------------------------------------

namespace payroll::ui {

namespace {

using Sick = CDaneWdrozeniowePracPPChorobowe;
using Holiday = CDaneWdrozeniowePracPPUrlopowe;
using Yearly = CDaneWdrozeniowePracPPRoczne;
using Other = CDaneWdrozeniowePracPPInne;

constexpr wchar_t kBoHasPayouts[] = L"Dla tego pracownika są już naliczone wypłaty.";
constexpr wchar_t kBoZeroNorm[] = L"Dobowy wymiar czasu pracy musi być większy od zera.";
constexpr LONG kBoDay = 480;  // minutes of a stored day of leave

// The index counts from 1, as the columns do: "pbo_UrGodz" and 3 give pbo_UrGodz3. Loops that run
// from 0 must pass i + 1.
std::wstring BoColumnOf(const wchar_t* family, int index) { return family + std::to_wstring(index); }

// A month's labels and its row controls.
void BoAddMonthRow(DialogTemplate& t, int i, const UINT* names, const UINT* years) {
  t.controls.push_back({Kind::Static, names[i], L""});
  t.controls.push_back({Kind::Static, years[i], L""});
}

DialogTemplate BoSickTemplate() {
  DialogTemplate t;
  t.caption = L"Do chorobowego";
  t.rect = {0, 0, 300, 240};
  t.controls = {{Kind::Static, IDC_STATIC, L"Miesiąc pierwszej wypłaty:"}, {Kind::Static, Sick::kHeader, L""}};
  for (int i = 0; i < 12; ++i) {
    BoAddMonthRow(t, i, Sick::kNames, Sick::kYears);
    t.controls.push_back({Kind::CurrencyEdit, Sick::kAmounts[i], L"", WS_TABSTOP});
    t.controls.push_back({Kind::Button, Sick::kInBase[i], L"", BS_AUTOCHECKBOX | WS_TABSTOP});
  }
  t.controls.push_back({Kind::Button, Sick::kIll, L"Chorował(a) w ostatnich 3 miesiącach", BS_AUTOCHECKBOX | WS_TABSTOP});
  t.controls.push_back({Kind::Static, IDC_STATIC, L"Ostatni m-c choroby:"});
  t.controls.push_back({Kind::ComboBox, Sick::kLastMonth, L"", CBS_DROPDOWNLIST | WS_TABSTOP});
  t.controls.push_back({Kind::Static, IDC_STATIC, L"Podstawa:"});
  t.controls.push_back({Kind::CurrencyEdit, Sick::kIllBase, L"", WS_TABSTOP});
  return t;
}

// The working time of a month is one column in minutes but takes two fields here, hours and
// minutes, which the page joins and splits.
DialogTemplate BoHolidayTemplate() {
  DialogTemplate t;
  t.caption = L"Do urlopowego";
  t.rect = {0, 0, 300, 240};
  t.controls = {{Kind::Static, IDC_STATIC, L"Miesiąc pierwszej wypłaty:"}, {Kind::Static, Holiday::kHeader, L""}};
  for (int i = 0; i < 12; ++i) {
    BoAddMonthRow(t, i, Holiday::kNames, Holiday::kYears);
    t.controls.push_back({Kind::CurrencyEdit, Holiday::kFixed[i], L"", WS_TABSTOP});
    t.controls.push_back({Kind::CurrencyEdit, Holiday::kVariable[i], L"", WS_TABSTOP});
    t.controls.push_back({Kind::Edit, Holiday::kHours[i], L"", WS_TABSTOP});
    t.controls.push_back({Kind::Static, IDC_STATIC, L"g"});
    t.controls.push_back({Kind::Edit, Holiday::kMinutes[i], L"", WS_TABSTOP});
    t.controls.push_back({Kind::Static, IDC_STATIC, L"m"});
  }
  return t;
}

// The start-year figures: payouts, bills (each with its total) and the joint ones.
struct BoFigure {
  UINT payout, bill;
  const wchar_t* column;  // the total; the payout and bill columns add "W" and "R"
};
// For the first row, field 2117 is stored in pbo_PrzychodW, field 2121 in pbo_PrzychodR and their
// sum in pbo_Przychod. The order must match the labels in BoYearlyTemplate, which are paired with
// these rows by index.
const BoFigure kBoFigures[] = {{2117, 2121, L"pbo_Przychod"},
                               {2118, 2122, L"pbo_Zaliczki"},
                               {2106, 2119, L"pbo_KUP"},
                               {2116, 2120, L"pbo_SklSpol"}};
// Each of these has one field and one column, without a split into payouts and bills. The order
// must match the `joint` labels.
const std::pair<UINT, const wchar_t*> kBoJoint[] = {{2126, L"pbo_PodstEmRe"},       {2127, L"pbo_SklZdr"},
                                                    {2128, L"pbo_SklZdr2"},         {2225, L"pbo_PodstFEP"},
                                                    {2226, L"pbo_KosztyPrawAutor"}, {2227, L"pbo_ZwolZPIT"}};

DialogTemplate BoYearlyTemplate() {
  const wchar_t* const labels[] = {L"Przychody:", L"Zapłacone zaliczki na podatek dochodowy:",
                                   L"Koszty uzyskania przychodu:", L"Składki pracownika na ubezp. społeczne i chorobowe:"};
  const wchar_t* const joint[] = {L"Podstawa składek na ubezpieczenie emerytalno-rentowe:",
                                  L"Składki na ubezp. zdrowotne odliczane od podatku:",
                                  L"Składki na ubezp. zdrowotne nieodliczane od podatku:",
                                  L"Podstawa składek na Fundusz Emerytur Pomostowych:",
                                  L"Koszty z praw autorskich 50%:",
                                  L"Przychody zwolnione z PIT do 26 lat:"};
  DialogTemplate t;
  t.caption = L"Dane roczne";
  t.rect = {0, 0, 300, 240};
  t.controls = {{Kind::Static, IDC_STATIC, L"Rok rozpoczęcia pracy z programem:"}, {Kind::Static, Yearly::kStartYear, L""}};
  // The same four labels are used twice, first for the payout fields and then for the bill fields.
  for (bool bills : {false, true}) {
    t.controls.push_back({Kind::Button, IDC_STATIC, bills ? L"Rachunki" : L"Wypłaty", BS_GROUPBOX});
    for (size_t i = 0; i < std::size(kBoFigures); ++i) {
      t.controls.push_back({Kind::Static, IDC_STATIC, labels[i]});
      t.controls.push_back({Kind::CurrencyEdit, bills ? kBoFigures[i].bill : kBoFigures[i].payout, L"", WS_TABSTOP});
    }
  }
  t.controls.push_back({Kind::Button, IDC_STATIC, L"Wypłaty i rachunki łącznie", BS_GROUPBOX});
  for (size_t i = 0; i < std::size(kBoJoint); ++i) {
    t.controls.push_back({Kind::Static, IDC_STATIC, joint[i]});
    t.controls.push_back({Kind::CurrencyEdit, kBoJoint[i].first, L"", WS_TABSTOP});
  }
  return t;
}

DialogTemplate BoOtherTemplate() {
  DialogTemplate t;
  t.caption = L"Inne";
  t.rect = {0, 0, 300, 240};
  t.controls = {{Kind::Static, IDC_STATIC, L"Rok rozpoczęcia pracy z programem:"},
                {Kind::Static, Other::kStartYear, L""},
                {Kind::Static, IDC_STATIC, L"&Liczba dni absencji chorobowej:"},
                {Kind::Edit, Other::kSickDays, L"", WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"L&iczba dni wykorzystanego urlopu wypoczynkowego:"},
                {Kind::Edit, Other::kDays, L"", WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"d"},
                {Kind::Edit, Other::kHours, L"", WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"g"},
                {Kind::Edit, Other::kMinutes, L"", WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"m"},
                {Kind::Static, IDC_STATIC, L"&Okresy urlopu bezpłatnego do świadectwa pracy:"},
                {Kind::Hyperlink, Other::kLeave, L"Popraw"},
                {Kind::Static, Other::kLeaveDays, L""},
                {Kind::Static, IDC_STATIC, L"&Dobowy wymiar czasu pracy dla pełnego etatu:"},
                {Kind::TimeEdit, Other::kNorm, L"", WS_TABSTOP},
                {Kind::Button, Other::kContinuation, L"Cią&głość zasiłku chorobowego z poprzedniego roku:",
                 BS_AUTOCHECKBOX | WS_TABSTOP},
                {Kind::Static, IDC_STATIC, L"Okre&sy nieskładkowe do świadectwa pracy:"},
                {Kind::Edit, Other::kPeriods, L"", ES_MULTILINE | WS_TABSTOP}};
  return t;
}

DialogTemplate BoWindowTemplate() {
  DialogTemplate t;
  t.caption = L"Dane wdrożeniowe";
  t.rect = {0, 0, 320, 280};
  t.controls = {{Kind::Tab, AFX_IDC_TAB_CONTROL},
                {Kind::Static, CDaneWdrozeniowePracDlg::kPageArea, L""},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

// Month index i (1..12) of the period before the first payout month, as year and month.
std::pair<int, int> BoRowMonth(int firstYear, int firstMonth, int i) {
  // Months are counted as one running number, so the year changes by itself. For a payout month of
  // March 2024, i = 1 gives 2023 * 12 + 2 = 24278, which is March 2023, and i = 12 gives 24289,
  // which is February 2024.
  const int n = (firstYear - 1) * 12 + firstMonth - 1 + i - 1;
  return {n / 12, n % 12 + 1};
}

// A failed read, an empty value and NULL all come back as 0, so callers cannot tell them from a
// stored zero.
LONG BoLong(params::CCoDaneWdrozeniowePracownikaPQV& o, const std::wstring& column) {
  Variant v;
  if (FAILED(o.GetFieldVariant(column.c_str(), &v)) || v.is_empty_or_null()) return 0;
  return v.to_long();
}

}  // namespace

// The numbers have gaps, for example 2075 is followed by 2087, so a row's control must be taken
// from these tables and not reckoned from the first number. The pages share many of them, so a
// number identifies a control only within its own page.
const UINT Sick::kNames[12] = {2056, 2057, 2058, 2059, 2060, 2061, 2062, 2063, 2064, 2065, 2066, 2067};
const UINT Sick::kYears[12] = {2068, 2069, 2070, 2071, 2072, 2073, 2074, 2075, 2087, 2088, 2089, 2090};
const UINT Sick::kAmounts[12] = {2104, 2105, 2106, 2107, 2108, 2109, 2110, 2111, 2112, 2113, 2114, 2115};
const UINT Sick::kInBase[12] = {2116, 2118, 2119, 2120, 2121, 2123, 2124, 2125, 2127, 2128, 2129, 2130};
const UINT Holiday::kNames[12] = {2056, 2057, 2058, 2059, 2060, 2061, 2062, 2063, 2064, 2065, 2066, 2067};
const UINT Holiday::kYears[12] = {2068, 2069, 2070, 2071, 2072, 2073, 2074, 2075, 2087, 2088, 2089, 2090};
const UINT Holiday::kFixed[12] = {2076, 2077, 2078, 2079, 2080, 2081, 2082, 2083, 2084, 2085, 2086, 2091};
const UINT Holiday::kVariable[12] = {2092, 2093, 2094, 2095, 2096, 2097, 2098, 2099, 2100, 2101, 2102, 2103};
const UINT Holiday::kHours[12] = {2307, 2308, 2309, 2310, 2311, 2312, 2313, 2314, 2315, 2316, 2317, 2318};
const UINT Holiday::kMinutes[12] = {2350, 2351, 2352, 2353, 2354, 2355, 2356, 2357, 2358, 2359, 2360, 2361};

CDaneWdrozeniowePracPage::CDaneWdrozeniowePracPage(CDaneWdrozeniowePracDlg& window,
                                                   params::CCoDaneWdrozeniowePracownikaPQV& object,
                                                   DialogTemplate tmpl)
    : CPtxObjectPropertyPage(object.GetUnknown(), tmpl), window_(window), object_(object) {
  // Every data control marks the page modified, the daily-norm picker aside.
  std::vector<CTRL_ID_TO_CMD> modified;
  for (const ::ui::DialogItem& c : tmpl.controls) {
    // The plain labels all share this number, so it cannot identify a control.
    if (c.id == IDC_STATIC) continue;
    if (c.kind == Kind::Edit || c.kind == Kind::CurrencyEdit) modified.push_back({c.id, EN_CHANGE});
    // The low four bits hold the button's type. Masking them lets the comparison work with
    // WS_TABSTOP set and leaves group boxes out.
    if (c.kind == Kind::Button && (c.style & 0xF) == BS_AUTOCHECKBOX) modified.push_back({c.id, BN_CLICKED});
    if (c.kind == Kind::ComboBox) modified.push_back({c.id, CBN_SELCHANGE});
  }
  SetCtrlIdsForModified(modified.data(), modified.size());
}

// Wraps the recordset of data set 0, the employee's single row, anew on each call.
CPtxFields CDaneWdrozeniowePracPage::Row() const { return CPtxFields(object_.GetRecordset(0).get()); }

void CDaneWdrozeniowePracPage::ShowMonths(const UINT* names, const UINT* years, UINT header) {
  // Without a first payout month all labels are blanked. The numbers BoRowMonth gives in that case
  // are no real months and must not reach NazwaMiesiaca.
  const bool known = window_.FirstMonth() != 0;
  for (int i = 0; i < 12; ++i) {
    const auto [y, m] = BoRowMonth(window_.FirstYear(), window_.FirstMonth(), i + 1);
    GetDlgItem(names[i])->SetWindowText(known ? NazwaMiesiaca(m) : std::wstring());
    GetDlgItem(years[i])->SetWindowText(known ? std::to_wstring(y) : std::wstring());
  }
  GetDlgItem(header)->SetWindowText(
      known ? NazwaMiesiaca(window_.FirstMonth()) + L"  " + std::to_wstring(window_.FirstYear()) : std::wstring());
}

// ---- "Do chorobowego" ----

CDaneWdrozeniowePracPPChorobowe::CDaneWdrozeniowePracPPChorobowe(CDaneWdrozeniowePracDlg& window,
                                                                 params::CCoDaneWdrozeniowePracownikaPQV& object)
    : CDaneWdrozeniowePracPage(window, object, BoSickTemplate()) {
  SetBold(kHeader);
}

BOOL CDaneWdrozeniowePracPPChorobowe::OnInitDialog() {
  MapControl(kIll, BN_CLICKED, [this] { EnableIllness(); });
  BOOL r = CDaneWdrozeniowePracPage::OnInitDialog();
  // Done after the base call, when the check box has received its value.
  EnableIllness();
  return r;
}

// The last month and the base of an illness can be entered only while the object is being edited
// and the box is ticked.
void CDaneWdrozeniowePracPPChorobowe::EnableIllness() {
  const LONG state = object_.GetState();
  const bool editable = state == PTX_STATE_NEW || state == PTX_STATE_EDIT;
  auto* ill = dynamic_cast<::ui::CButton*>(GetDlgItem(kIll));
  const bool on = editable && ill && ill->GetCheck() == BST_CHECKED;
  GetDlgItem(kLastMonth)->EnableWindow(on);
  GetDlgItem(kIllBase)->EnableWindow(on);
}

void CDaneWdrozeniowePracPPChorobowe::OnLoadData(CPtxDataExchange& dx) {
  ShowMonths(kNames, kYears, kHeader);
  // The three months before the first payout month, the earliest (-3) first.
  auto* list = dynamic_cast<::ui::CItemListWnd*>(GetDlgItem(kLastMonth));
  list->ResetContent();
  if (window_.FirstMonth() != 0)
    for (int back = 3; back >= 1; --back) {
      // Adding 12 keeps the number from going negative. For a payout month of February, three
      // months back is (2 - 1 - 3 + 12) % 12 + 1 = 11, so November, and one month back is January.
      const int m = (window_.FirstMonth() - 1 - back + 12) % 12 + 1;
      // The stored value is the distance from the payout month, -3 to -1, and not the month's
      // number. The cast through intptr_t keeps the sign in the wider unsigned item data.
      list->SetItemData(list->AddString(varimo::polish_month_name(m, varimo::MonthForm::Nominative)),
                        static_cast<DWORD_PTR>(static_cast<intptr_t>(-back)));
    }
  const CPtxFields row = Row();
  for (int i = 0; i < 12; ++i) {
    DLX_Text(dx, kAmounts[i], row, BoColumnOf(L"pbo_ChorPodst", i + 1));
    DLX_Check(dx, kInBase[i], row, BoColumnOf(L"pbo_ChorWPodst", i + 1));
  }
  DLX_Check(dx, kIll, row, L"pbo_ChorobaWOst3Mies");
  const LONG last = BoLong(object_, L"pbo_ChorobaMiesiac");
  // Anything outside -3 to -1 selects the latest month. This covers the 0 that BoLong gives for a
  // column without a value.
  DLX_CBIdent(dx, kLastMonth, last >= -3 && last <= -1 ? last : -1);
  DLX_Text(dx, kIllBase, row, L"pbo_ChorobaPodstawa");
  // Loading may have changed the tick, so the two dependent fields are set again, provided the
  // window exists.
  if (IsWindow()) EnableIllness();
}

void CDaneWdrozeniowePracPPChorobowe::OnSaveData(CPtxDataExchange& dx) {
  const CPtxFields row = Row();
  for (int i = 0; i < 12; ++i) {
    DSX_Text(dx, kAmounts[i], row, BoColumnOf(L"pbo_ChorPodst", i + 1), VT_CY);
    DSX_Check(dx, kInBase[i], row, BoColumnOf(L"pbo_ChorWPodst", i + 1));
  }
  DSX_Check(dx, kIll, row, L"pbo_ChorobaWOst3Mies");
  LONG last = 0;
  // The column is written only when the list yields a choice; otherwise the stored month stays.
  if (DSX_CBIdent(dx, kLastMonth, last)) object_.PutFieldVariant(L"pbo_ChorobaMiesiac", Variant(int32_t{last}));
  DSX_Text(dx, kIllBase, row, L"pbo_ChorobaPodstawa", VT_CY);
}

// ---- "Do urlopowego" ----

CDaneWdrozeniowePracPPUrlopowe::CDaneWdrozeniowePracPPUrlopowe(CDaneWdrozeniowePracDlg& window,
                                                               params::CCoDaneWdrozeniowePracownikaPQV& object)
    : CDaneWdrozeniowePracPage(window, object, BoHolidayTemplate()) {
  SetBold(kHeader);
}

void CDaneWdrozeniowePracPPUrlopowe::OnLoadData(CPtxDataExchange& dx) {
  ShowMonths(kNames, kYears, kHeader);
  const CPtxFields row = Row();
  for (int i = 0; i < 12; ++i) {
    DLX_Text(dx, kFixed[i], row, BoColumnOf(L"pbo_UrSklSt", i + 1));
    DLX_Text(dx, kVariable[i], row, BoColumnOf(L"pbo_UrSklZm", i + 1));
    // The column holds minutes in total: 605 is shown as 10 hours and 5 minutes.
    const LONG minutes = BoLong(object_, BoColumnOf(L"pbo_UrGodz", i + 1));
    DLX_Text(dx, kHours[i], LONG{minutes / 60});
    DLX_Text(dx, kMinutes[i], LONG{minutes % 60});
  }
}

void CDaneWdrozeniowePracPPUrlopowe::OnSaveData(CPtxDataExchange& dx) {
  const CPtxFields row = Row();
  for (int i = 0; i < 12; ++i) {
    DSX_Text(dx, kFixed[i], row, BoColumnOf(L"pbo_UrSklSt", i + 1), VT_CY);
    DSX_Text(dx, kVariable[i], row, BoColumnOf(L"pbo_UrSklZm", i + 1), VT_CY);
    // The limit on hours keeps the total within 32 bits: 35791393 * 60 + 59 is just below
    // 0x7FFFFFFF. A wrong entry skips only this month's time, and the loop goes on, so errors in
    // other months are reported too.
    if (!DV_MinMaxLong(dx, kMinutes[i], 0, 59) || !DV_MinMaxLong(dx, kHours[i], 0, 0x7FFFFFFF / 60 - 1)) continue;
    LONG hours = 0, minutes = 0;
    DSX_Text(dx, kHours[i], hours);
    DSX_Text(dx, kMinutes[i], minutes);
    object_.PutFieldVariant(BoColumnOf(L"pbo_UrGodz", i + 1).c_str(), Variant(int32_t{hours * 60 + minutes}));
  }
}

// ---- "Dane roczne" ----

CDaneWdrozeniowePracPPRoczne::CDaneWdrozeniowePracPPRoczne(CDaneWdrozeniowePracDlg& window,
                                                           params::CCoDaneWdrozeniowePracownikaPQV& object)
    : CDaneWdrozeniowePracPage(window, object, BoYearlyTemplate()) {
  SetBold(kStartYear);
}

void CDaneWdrozeniowePracPPRoczne::OnLoadData(CPtxDataExchange& dx) {
  // A start year of 0 means that none is stored, and the label is left blank.
  GetDlgItem(kStartYear)->SetWindowText(window_.StartYear() ? std::to_wstring(window_.StartYear()) : std::wstring());
  const CPtxFields row = Row();
  for (const BoFigure& f : kBoFigures) {
    DLX_Text(dx, f.payout, row, std::wstring(f.column) + L"W");
    DLX_Text(dx, f.bill, row, std::wstring(f.column) + L"R");
  }
  for (const auto& [id, column] : kBoJoint) DLX_Text(dx, id, row, column);
}

void CDaneWdrozeniowePracPPRoczne::OnSaveData(CPtxDataExchange& dx) {
  for (const BoFigure& f : kBoFigures) {
    CY payout{}, bill{};
    DSX_Text(dx, f.payout, payout);
    DSX_Text(dx, f.bill, bill);
    // With an error in either part none of the three columns is written, so the total cannot
    // disagree with its parts.
    if (dx.HasError(f.payout) || dx.HasError(f.bill)) continue;
    CY sum{};
    // Currency values are whole numbers of ten-thousandths, so the sum is exact: 100.50 and 20.25
    // are 1005000 and 202500, giving 1207500, which is 120.75.
    sum.int64 = payout.int64 + bill.int64;
    object_.PutFieldVariant((std::wstring(f.column) + L"W").c_str(), Variant(payout));
    object_.PutFieldVariant((std::wstring(f.column) + L"R").c_str(), Variant(bill));
    object_.PutFieldVariant(f.column, Variant(sum));
  }
  const CPtxFields row = Row();
  for (const auto& [id, column] : kBoJoint) DSX_Text(dx, id, row, column, VT_CY);
}

// ---- "Inne" ----

CDaneWdrozeniowePracPPInne::CDaneWdrozeniowePracPPInne(CDaneWdrozeniowePracDlg& window,
                                                       params::CCoDaneWdrozeniowePracownikaPQV& object)
    : CDaneWdrozeniowePracPage(window, object, BoOtherTemplate()) {
  SetBold(kStartYear);
}

BOOL CDaneWdrozeniowePracPPInne::OnInitDialog() {
  MapControl(kLeave, HLN_CLICKED, [this] { EditLeave(); });
  return CDaneWdrozeniowePracPage::OnInitDialog();
}

void CDaneWdrozeniowePracPPInne::ShowLeaveDays() {
  // Counted from the object's data set, so periods changed in the dialog but not yet saved are
  // included.
  const LONG days = CDaneWdrozenioweUrlopBezplatnyDlg::DayCount(object_);
  GetDlgItem(kLeaveDays)->SetWindowText(days == 1 ? L"(1 dzień)" : L"(" + std::to_wstring(days) + L" dni)");
}

void CDaneWdrozeniowePracPPInne::EditLeave() {
  // The tabbed window saves the object; the periods' dialog only changes it.
  CDaneWdrozenioweUrlopBezplatnyDlg dlg(object_, nullptr);
  dlg.SetSaveOnOK(false);
  dlg.DoModal();
  // The label is refreshed whatever the dialog returned; after a cancel the count comes from the
  // restored periods.
  ShowLeaveDays();
}

void CDaneWdrozeniowePracPPInne::OnLoadData(CPtxDataExchange& dx) {
  ShowLeaveDays();
  GetDlgItem(kStartYear)->SetWindowText(window_.StartYear() ? std::to_wstring(window_.StartYear()) : std::wstring());
  const CPtxFields row = Row();
  DLX_Text(dx, kSickDays, row, L"pbo_DniChorobowe");
  // The norm as loaded is kept, because OnSaveData compares the entry with it.
  norm_ = BoLong(object_, L"pbo_UrlopDobowyWymiar");
  dynamic_cast<::ui::CTimeEdit*>(GetDlgItem(kNorm))->SetTime(norm_);
  // Whole days as stored; the rest of a day in the employee's hours.
  const LONG used = BoLong(object_, L"pbo_UrlopWyp");
  // A norm of 0 cannot be used for scaling, so the stored minutes are then shown as they are.
  const LONG rest = norm_ > 0 ? ScaleDayRemainder(used % kBoDay, norm_) : used % kBoDay;
  // The three numbers are remembered as displayed, so that saving can tell whether the user
  // touched them.
  shown_[0] = used / kBoDay;
  shown_[1] = rest / 60;
  shown_[2] = rest % 60;
  DLX_Text(dx, kDays, shown_[0]);
  DLX_Text(dx, kHours, shown_[1]);
  DLX_Text(dx, kMinutes, shown_[2]);
  DLX_Check(dx, kContinuation, row, L"pbo_CiagloscZasChor");
  DLX_Text(dx, kPeriods, row, L"pbo_OkresyNieskladkowe");
}

void CDaneWdrozeniowePracPPInne::OnSaveData(CPtxDataExchange& dx) {
  const CPtxFields row = Row();
  DSX_Text(dx, kSickDays, row, L"pbo_DniChorobowe", VT_I4);
  LONG norm = 0;
  // The norm divides the leave time further down, so zero stops the page here, before the leave is
  // converted.
  if (!dynamic_cast<::ui::CTimeEdit*>(GetDlgItem(kNorm))->GetTime(norm) || norm <= 0) {
    dx.AddError(kNorm, kBoZeroNorm);
    return;
  }
  // The hours and minutes of a day below the daily norm.
  if (!DV_MinMaxLong(dx, kDays, 0, 9999) || !DV_MinMaxLong(dx, kHours, 0, (norm - 1) / 60)) return;
  LONG days = 0, hours = 0, minutes = 0;
  DSX_Text(dx, kDays, days);
  DSX_Text(dx, kHours, hours);
  // The limit depends on the hours just read: with a norm of 450 and 7 hours it is 449 - 420 = 29
  // minutes, with 6 hours it is 59.
  if (!DV_MinMaxLong(dx, kMinutes, 0, std::min<LONG>(59, norm - 1 - hours * 60))) return;
  DSX_Text(dx, kMinutes, minutes);
  object_.PutFieldVariant(L"pbo_UrlopDobowyWymiar", Variant(int32_t{norm}));
  // The conversion between the employee's hours and stored days rounds, so rewriting an untouched
  // entry could alter the stored value. With a norm of 240, one entered minute equals two stored
  // ones, and an odd stored number cannot be reached from the fields.
  const bool unchanged = norm == norm_ && days == shown_[0] && hours == shown_[1] && minutes == shown_[2];
  if (!unchanged) {
    const LONG rest = hours * 60 + minutes;  // below the norm: less than a stored day
    // Scales to the stored day of 480 minutes and rounds to the nearest by adding half the
    // divisor. For a norm of 420 and 3 hours 30 minutes: (480 * 210 * 2 + 420) / 840 = 240, half a
    // stored day.
    const LONG stored = static_cast<LONG>((int64_t{kBoDay} * rest * 2 + norm) / (int64_t{norm} * 2));
    object_.PutFieldVariant(L"pbo_UrlopWyp", Variant(int32_t{days * kBoDay + stored}));
  }
  DSX_Check(dx, kContinuation, row, L"pbo_CiagloscZasChor");
  DSX_Text(dx, kPeriods, row, L"pbo_OkresyNieskladkowe");
}

// ---- the unpaid-leave periods ----

namespace {

const CBroColInfo kBoLeaveColumns[] = {
    [] {
      CBroColInfo c = BoColumn(1, L"oub_Id", L"Id", L"Id", 0, 0);
      c.nKind = bftText;
      return c;
    }(),
    [] {
      CBroColInfo c = BoColumn(2, L"oub_IdBO", L"IdBo", L"Id BO", 0, 0);
      c.nKind = bftText;
      return c;
    }(),
    [] {
      // BoColumn makes a column of this width a currency one, so the type, the format and the
      // alignment all have to be replaced for a date.
      CBroColInfo c = BoColumn(3, L"oub_DataOd", L"Od", L"Od", 0, 200);
      c.nKind = bftDate;
      c.lpszFormat = szFormatDateLongYear;
      c.nAlign = 0;
      return c;
    }(),
    [] {
      CBroColInfo c = BoColumn(4, L"oub_DataDo", L"Do", L"Do", 0, 200);
      c.nKind = bftDate;
      c.lpszFormat = szFormatDateLongYear;
      c.nAlign = 0;
      return c;
    }(),
};
const CBroListInfo kBoLeaveList{0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 18, 18, 15, L"Okresy urlopów bezpłatnych",
                                kBoColour, kBoColour, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
const CBroTableInfo kBoLeaveTables[] = {
    {0, 0, 0, L"DWUrlopyBezplatne", L"DWUrlopyBezplatne", L"oub_Id", nullptr, nullptr, 0, 0, nullptr}};

DialogTemplate BoLeaveTemplate() {
  using Dlg = CDaneWdrozenioweUrlopBezplatnyDlg;
  DialogTemplate t;
  t.caption = L"Okresy urlopów bezpłatnych";
  t.rect = {0, 0, 217, 178};
  t.controls = {{Kind::Static, Dlg::kPanel, L""},
                {Kind::Hyperlink, Dlg::kAdd, L"Dodaj"},
                {Kind::Hyperlink, Dlg::kEdit, L"Popraw"},
                {Kind::Hyperlink, Dlg::kDelete, L"Usuń"},
                {Kind::Grid, Dlg::kGrid},
                {Kind::Static, Dlg::kLine, L""},
                {Kind::Static, Dlg::kCount, L""},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Cancel"}};
  return t;
}

using Leave = CDaneWdrozenioweUrlopBezplatnyDlg::Period;

// The periods of data set 1, read on a copy of its recordset (its position stays).
std::vector<Leave> BoPeriods(params::CCoDaneWdrozeniowePracownikaPQV& o) {
  std::vector<Leave> out;
  ComPtr<db::Recordset> rs = o.GetRecordset(1)->Clone();
  if (rs->RecordCount() <= 0) return out;
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
    Leave p;
    p.id = rs->Fields()->Item(L"oub_Id")->Value();
    p.from = CBroOleDateTime(rs->Fields()->Item(L"oub_DataOd")->Value());
    p.to = CBroOleDateTime(rs->Fields()->Item(L"oub_DataDo")->Value());
    out.push_back(std::move(p));
  }
  return out;
}

// A copy of data set 1's recordset on the row of the id; null when none.
ComPtr<db::Recordset> BoPeriodRow(params::CCoDaneWdrozeniowePracownikaPQV& o, const VARIANT& id) {
  ComPtr<db::Recordset> rs = o.GetRecordset(1)->Clone();
  if (rs->RecordCount() <= 0) return nullptr;
  // Searches from the first row, as the periods have no fixed order. The clone shares its data
  // with the object's recordset, so a change written through the returned row changes the object's
  // period.
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
    if (rs->Fields()->Item(L"oub_Id")->Value() == Variant(id)) return rs;
  return nullptr;
}

// Writes to whatever row the recordset stands on, so the caller must place it first. Change passes
// a recordset from BoPeriodRow, while Add relies on the new row being the current one.
void BoWritePeriod(db::Recordset* rs, DATE from, DATE to) {
  rs->Fields()->Item(L"oub_DataOd")->Value(Variant::from_date(from));
  rs->Fields()->Item(L"oub_DataDo")->Value(Variant::from_date(to));
  rs->Update();
}

// Drops the time of day, so that periods are compared by whole days.
int64_t BoDay(DATE d) { return static_cast<int64_t>(std::floor(d)); }

}  // namespace

CDaneWdrozenioweUrlopBezplatnyDlg::CDaneWdrozenioweUrlopBezplatnyDlg(params::CCoDaneWdrozeniowePracownikaPQV& object,
                                                                     ::ui::CWnd* parent)
    : CPtxObjectDlg(object.GetUnknown(), BoLeaveTemplate(), parent), object_(object) {
  SetColorWindowBkgnd(kPanel);
  SetFlxProfileSection(L"UrlopBezplatnyDaneWdrozeniowe");
}

CDaneWdrozenioweUrlopBezplatnyDlg::~CDaneWdrozenioweUrlopBezplatnyDlg() = default;

BOOL CDaneWdrozenioweUrlopBezplatnyDlg::OnInitDialog() {
  ComPtr<IUnknown> provider = object_.GetProviderUnknown();
  cnt_.AttachGrid(&grid_);
  // The user's layout and column entries are read on the object's connection.
  if (ComPtr<db::Connection> c = object_.GetConnection()) cnt_.SetConnection(c.get(), object_.GetUserId());
  com::throw_if_failed(cnt_.SetConfig(&kBoLeaveList, kBoLeaveColumns, static_cast<int>(std::size(kBoLeaveColumns)),
                                      kBoLeaveTables, 1, provider.get(), L"Pavento.DaneWdrozenioweUrlopyBezplatne"));
  cnt_.SetTitle(L"Okresy urlopów bezpłatnych");
  MapControl(kAdd, HLN_CLICKED, [this] { Add(); });
  MapControl(kEdit, HLN_CLICKED, [this] { Change(); });
  MapCommand(2256, [this] { Change(); });
  MapControl(kDelete, HLN_CLICKED, [this] { Remove(); });
  // The grid's own notifications for adding, changing and deleting lead to the same three methods
  // as the links.
  MapControl(kGrid, 0x3400, [this] { Add(); });
  MapControl(kGrid, 0x3410, [this] { Change(); });
  MapControl(kGrid, 0x3420, [this] { Remove(); });
  // A time typed into a cell went into the period's row.
  MapControl(kGrid, varimo::kGridCellChanged, [this] {
    SetModified();
    ShowCount();
  });
  BOOL r = CPtxObjectDlg::OnInitDialog();
  // The grid works on the object's own data set rather than on a query, so it shows periods that
  // have not been saved yet.
  com::throw_if_failed(cnt_.SetMainRecordset(object_.GetRecordset(1).get()));
  cnt_.Init(GetDlgItem(kGrid));
  // HandleCancel restores from this copy, so it has to be taken before the user can change
  // anything.
  opened_ = BoPeriods(object_);
  return r;
}

void CDaneWdrozenioweUrlopBezplatnyDlg::OnLoadData(CPtxDataExchange&) { ShowCount(); }

// Adds up the length of each period with both end days counted: 1 to 3 March is a difference of 2
// plus 1, so 3 days. Periods are counted one by one, without regard to overlaps.
LONG CDaneWdrozenioweUrlopBezplatnyDlg::DayCount(params::CCoDaneWdrozeniowePracownikaPQV& object) {
  LONG days = 0;
  try {
    for (const Leave& p : BoPeriods(object)) {
      constexpr double kLimit = 3615897, kHalfSecond = 0.5 / 86400;
      // A date beyond the limit is not used for arithmetic; its period counts as one day.
      if (std::fabs(p.from) > kLimit || std::fabs(p.to) > kLimit) {
        ++days;
        continue;
      }
      const double diff = p.to - p.from;
      // Half a second is added away from zero before the fraction is cut off. A difference stored
      // as slightly under 2 would otherwise be cut to 1 and lose a day.
      days += static_cast<LONG>(std::trunc(diff + (diff < 0 ? -kHalfSecond : kHalfSecond))) + 1;
    }
  } catch (const com::com_error&) {
    // The days counted so far.
  }
  return days;
}

void CDaneWdrozenioweUrlopBezplatnyDlg::ShowCount() {
  GetDlgItem(kCount)->SetWindowText(L"Liczba dni urlopu: " + std::to_wstring(DayCount(object_)));
}

// Adding, changing and removing periods, as well as undoing on cancel, all depend on this test.
bool CDaneWdrozenioweUrlopBezplatnyDlg::Editable() const {
  const LONG state = object_.GetState();
  return state == PTX_STATE_NEW || state == PTX_STATE_EDIT;
}

// Two periods collide when each begins no later than the other ends. 1 to 5 March and 5 to 9 March
// share a day and collide, while 1 to 5 and 6 to 9 do not. A changed period is not compared with
// its own stored row; a new one has no row yet.
bool CDaneWdrozenioweUrlopBezplatnyDlg::Overlaps(const Period& period, bool adding) {
  for (const Leave& other : BoPeriods(object_)) {
    if (!adding && other.id == period.id) continue;
    if (BoDay(period.from) <= BoDay(other.to) && BoDay(period.to) >= BoDay(other.from)) return true;
  }
  return false;
}

// Asks until the period fits or the user gives up. The refused dates stay in `period`, so the next
// round starts from them. On a false result the caller must drop `period`, which may already hold
// such dates.
bool CDaneWdrozenioweUrlopBezplatnyDlg::AskPeriod(Period& period, bool adding) {
  const wchar_t* const refused =
      adding ? L"Nie można dodać urlopu, ponieważ koliduje z istniejącym.\nCzy chcesz wprowadzić inny okres?"
             : L"Nie można zmienić urlopu, ponieważ koliduje z istniejącym.\nCzy chcesz wprowadzić inny okres?";
  for (;;) {
    CDowolnyOkresDlg dlg(period.from, period.to, this);
    if (dlg.DoModal() != IDOK) return false;
    period.from = dlg.GetFrom();
    period.to = dlg.GetTo();
    if (!Overlaps(period, adding)) return true;
    if (::ui::ShowMessageBox(this, refused, GetWindowText(), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  }
}

void CDaneWdrozenioweUrlopBezplatnyDlg::Add() {
  if (!Editable()) return;
  com::guard([&]() -> HRESULT {
    Period period{Variant(), CBroOleDateTime::GetCurrentTime(), CBroOleDateTime::GetCurrentTime()};
    if (!AskPeriod(period, true)) return S_FALSE;
    // The row is created only after the user has settled on a period, so giving up leaves no empty
    // row behind. The new id is needed for telling the grid.
    com::throw_if_failed(object_.AddChildRowWithId(1, &period.id));
    BoWritePeriod(object_.GetRecordset(1).get(), period.from, period.to);
    if (Grid()) Grid()->PostAdd(period.id);
    SetModified();
    return S_OK;
  });
  // Runs after the guard, so the count is right whether the work succeeded, failed or was given
  // up.
  ShowCount();
}

void CDaneWdrozenioweUrlopBezplatnyDlg::Change() {
  if (!Editable()) return;
  com::guard([&]() -> HRESULT {
    Period period;
    if (!Grid() || !Grid()->GetID(&period.id) || period.id.is_empty_or_null()) return S_FALSE;
    // The grid gives only the id, so the period's row is looked up in the data set. If it is no
    // longer there, nothing is done.
    ComPtr<db::Recordset> row = BoPeriodRow(object_, period.id);
    if (!row) return S_FALSE;
    period.from = CBroOleDateTime(row->Fields()->Item(L"oub_DataOd")->Value());
    period.to = CBroOleDateTime(row->Fields()->Item(L"oub_DataDo")->Value());
    if (!AskPeriod(period, false)) return S_FALSE;
    BoWritePeriod(row.get(), period.from, period.to);
    Grid()->PostEdit(period.id);
    SetModified();
    return S_OK;
  });
  ShowCount();
}

void CDaneWdrozenioweUrlopBezplatnyDlg::Remove() {
  if (!Editable()) return;
  com::guard([&]() -> HRESULT {
    Variant id;
    if (!Grid() || !Grid()->GetID(&id) || id.is_empty_or_null()) return S_FALSE;
    // The row leaves the data set first; only then is the grid told and the list read again.
    com::throw_if_failed(object_.DeleteRow(1, id));
    Grid()->PostDel(id);
    return cnt_.Refresh();
  });
  ShowCount();
}

// Changes go straight into the object's data set, so cancelling has to undo them. If the dialog
// opened with A and B and now holds a changed A and a new C, then C is deleted, A gets its old
// dates back and B is added again.
BOOL CDaneWdrozenioweUrlopBezplatnyDlg::HandleCancel() {
  if (!Editable()) return TRUE;
  // The periods as they were when the dialog opened.
  com::guard([&]() -> HRESULT {
    // A separate list of the current periods, so deleting rows does not disturb the loop that goes
    // through them.
    std::vector<Leave> now = BoPeriods(object_);
    for (const Leave& p : now) {
      bool kept = false;
      for (const Leave& o : opened_) kept |= o.id == p.id;
      if (!kept) com::throw_if_failed(object_.DeleteRow(1, p.id));
    }
    for (const Leave& o : opened_) {
      if (ComPtr<db::Recordset> row = BoPeriodRow(object_, o.id)) {
        BoWritePeriod(row.get(), o.from, o.to);
        continue;
      }
      // A period that was removed returns as a new row, so it gets a new id and only its dates are
      // the old ones.
      Variant id;
      com::throw_if_failed(object_.AddChildRowWithId(1, &id));
      BoWritePeriod(object_.GetRecordset(1).get(), o.from, o.to);
    }
    return S_OK;
  });
  return TRUE;
}

// ---- the window ----

CDaneWdrozeniowePracDlg::CDaneWdrozeniowePracDlg(params::CCoDaneWdrozeniowePracownikaPQV& object, ::ui::CWnd* parent)
    : CPtxObjectPropertyDlg(object.GetUnknown(), BoWindowTemplate(), parent, 0, kPageArea),
      sick(*this, object),
      holiday(*this, object),
      yearly(*this, object),
      other(*this, object),
      object_(object) {
  // The pages were built while this window was still under construction, so their constructors may
  // keep the reference to it but must not ask it for months. They do that only when they load.
  AttachPage(&sick);
  AttachPage(&holiday);
  AttachPage(&yearly);
  AttachPage(&other);
}

void CDaneWdrozeniowePracDlg::OnLoadData(CPtxDataExchange& dx) {
  ComPtr<db::Connection> c = object_.GetConnection();
  if (!c) com::throw_if_failed(E_POINTER);
  ComPtr<db::Recordset> rs = c->Execute(L"SELECT gp_McPierwszejWyplaty, gp_RokStartu FROM plb_Parametr");
  // Reset first, so that a reload without a parameter row or a payout month does not keep the
  // earlier values.
  firstYear_ = firstMonth_ = 0;
  startYear_ = 0;
  if (rs && !rs->EndOfFile()) {
    Variant month = rs->Fields()->Item(LONG{0})->Value(), date;
    com::DateParts p;
    if (!month.is_empty_or_null() && SUCCEEDED(VariantChangeType(&date, &month, 0, VT_DATE)) &&
        com::parts_from_date(static_cast<const VARIANT&>(date).date, &p)) {
      firstYear_ = p.year;
      firstMonth_ = p.month;
    }
    Variant year = rs->Fields()->Item(LONG{1})->Value();
    if (!year.is_empty_or_null()) startYear_ = year.to_long();
  }
  const LONG employee = BoLong(object_, L"pbo_IdPracownika");
  // One payout under any of the employee's contracts is enough for the notice.
  rs = c->Execute(L"SELECT up_Id FROM plb_Umowa INNER JOIN plb_Wyplata ON up_Id = wyp_IdUmowy WHERE up_IdPracownika=?",
                  {Variant(int32_t{employee})});
  info_ = rs && !rs->EndOfFile() ? kBoHasPayouts : L"";
  try {
    rs = c->Execute(L"SELECT pr_Nazwisko + ' ' + pr_Imie AS p FROM pr_Pracownik WHERE pr_Id=?",
                    {Variant(int32_t{employee})});
    if (rs && !rs->EndOfFile()) SetWindowText(L"Dane wdrożeniowe - " + rs->Fields()->Item(LONG{0})->Value().to_wstring());
  } catch (const com::com_error&) {
    // The caption stays.
  }
  // Comes last because the pages take the payout month and the start year from this window when
  // they load.
  CPtxObjectPropertyDlg::OnLoadData(dx);
}

// Asks for confirmation when figures were entered for months before the employee's first contract.
// For payouts from March 2024 and a contract from June 2023, the months March to May 2023 are
// searched. Without a payout month, a contract or such figures, it agrees without a question.
HRESULT CDaneWdrozeniowePracDlg::Validate() {
  // Cleared on each attempt, so an earlier refusal does not hide the errors of a later save.
  declined_ = false;
  return com::guard([&]() -> HRESULT {
    if (firstMonth_ == 0) return S_OK;
    ComPtr<db::Connection> c = object_.GetConnection();
    if (!c) return E_POINTER;
    const LONG employee = BoLong(object_, L"pbo_IdPracownika");
    ComPtr<db::Recordset> rs =
        c->Execute(L"SELECT MIN(up_DataOd) FROM plb_Umowa WHERE up_IdPracownika=?", {Variant(int32_t{employee})});
    // MIN over no contracts still returns a row, holding NULL, so the value is tested as well as
    // the row.
    Variant start = rs && !rs->EndOfFile() ? rs->Fields()->Item(LONG{0})->Value() : Variant::null(), date;
    com::DateParts p;
    if (start.is_empty_or_null() || FAILED(VariantChangeType(&date, &start, 0, VT_DATE)) ||
        !com::parts_from_date(static_cast<const VARIANT&>(date).date, &p))
      return S_OK;
    // Uses the same running month number as BoRowMonth. June 2023 is 2023 * 12 + 5 = 24281.
    const int contract = p.year * 12 + p.month - 1;
    const int first = (firstYear_ - 1) * 12 + firstMonth_ - 1;
    // The search ends with the month before the contract or with the twelfth month, whichever is
    // earlier. A contract older than the period puts `last` below `first`, and the loop does not
    // run.
    const int last = std::min(first + 11, contract - 1);
    bool data = false;
    for (int i = 1; first + i - 1 <= last && !data; ++i) {
      // A NULL column holds no data.
      for (const wchar_t* family : {L"pbo_ChorPodst", L"pbo_ChorWPodst", L"pbo_UrSklSt", L"pbo_UrSklZm", L"pbo_UrGodz"}) {
        Variant v;
        // Comparing as currency suits all the column families alike: amounts, flags and minutes
        // each count when they are not zero.
        if (SUCCEEDED(object_.GetFieldVariant(BoColumnOf(family, i).c_str(), &v)) && !v.is_empty_or_null() &&
            v.to_cy().int64 != 0) {
          data = true;
          break;
        }
      }
    }
    if (!data) return S_OK;
    // The month before the contract, for the question's text: 24281 gives 24280 % 12 + 1 = 5, so
    // May. A January contract gives 12.
    const int before = (contract - 1) % 12 + 1;
    const std::wstring text = L"Dane wdrożeniowe (do " + varimo::polish_month_name(before, varimo::MonthForm::Genitive) +
                              L" włącznie) wykraczają\npoza datę początkową obowiązywania umowy.\nW związku z tym nie "
                              L"zostaną one uwzględnione w wypłatach.\n\nCzy na pewno chcesz zapisać dane?";
    // The second button is the default, so pressing Enter does not confirm the save.
    if (::ui::ShowMessageBox(this, text, GetWindowText(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
      return S_OK;
    // The failure code stops the save, and the flag lets ObjectErrors tell this refusal from a
    // real error.
    declined_ = true;
    return E_FAIL;
  });
}

PtxErrorList CDaneWdrozeniowePracDlg::ObjectErrors(HRESULT hr, REFIID iid) {
  // The user said No: the window stays open with nothing more to show.
  if (declined_) return {};
  return CPtxObjectPropertyDlg::ObjectErrors(hr, iid);
}

void CDaneWdrozenioweDlg::AddFlexConstraints() {
  CPtxDialog::AddFlexConstraints();
  namespace f = ::ui;
  // Cleared before filling, so a repeated call does not add the same controls twice. Capture
  // follows once all rules are in.
  flex_.Clear();
  for (UINT id : {kGrid}) flex_.Add(id, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDCANCEL), ID_HELP}) flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace payroll::ui
