#include "payroll/ui/openingdlg.h"

#include <ctime>

#include "base/object/connection.h"
#include "base/object/errorlist.h"
#include "host/itf/instance.h"
#include "host/itf/item.h"
#include "payroll/params/opening.h"
#include "payroll/params/params.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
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

const CBroTableInfo kBoTables[] = {
    {0, 0, 0, L"DW", L"pr_BO", L"pbo_Id", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"P", L"pr_Pracownik", L"pr_Id", L"pbo_IdPracownika", nullptr, 0, 0, nullptr},
};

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

void BoShowToHost(IUnknown* instance, const std::wstring& text, HWND owner) {
  ComPtr<IPtxInstance> host = ComPtr<IUnknown>(instance).query<IPtxInstance>();
  if (host) host->ShowMessage(com::Bstr(kBoEmployeeCaption), com::Bstr(text), owner);
}

}  // namespace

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
  com::throw_if_failed(cnt_.SetConfig(&kBoList, kBoColumns, static_cast<int>(std::size(kBoColumns)), kBoTables,
                                      static_cast<int>(std::size(kBoTables)), instance_.get(), L"CDaneWdrozenioweDlg"));
  cnt_.SetTitle(L"Dane wdrożeniowe Pavento");
  if (auto c = pavento::RequireFactoryConnection(instance_.get())) {
    LONG user = 0;
    ComPtr<IHostUserInfo> info = instance_.query<IHostUserInfo>();
    if (info) info->GetUserId(&user);
    cnt_.SetConnection(c.get(), user);
  }
  cnt_.Init(GetDlgItem(kGrid));
  MapControl(kChange, HLN_CLICKED, [this] { ChangePeriod(); });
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
  BoFirstPayoutMonth(instance_.get(), &year, &month);
  const PeriodTexts texts = PeriodTextsFor(year, month);
  GetDlgItem(kFrom)->SetWindowText(texts.from);
  GetDlgItem(kTo)->SetWindowText(texts.to);
}

void CDaneWdrozenioweDlg::ChangePeriod() {
  CDaneWdrozenioweDPWDlg dlg(instance_.get(), this);
  if (dlg.DoModal() != IDOK) return;
  ShowPeriod();
  com::throw_if_failed(cnt_.Refresh());
}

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
    if (FAILED(hr)) why = CGetErrorInfo(hr, view.get(), IID_IPtxItemView).Description();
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
  MapControl(kStartMonth, CBN_SELCHANGE, [this] { StartChanged(); });
  MapControl(kStartYear, CBN_SELCHANGE, [this] { StartChanged(); });
  MapControl(kEndMonth, CBN_SELCHANGE, [this] { EndChanged(); });
  MapControl(kEndYear, CBN_SELCHANGE, [this] { EndChanged(); });
}

void CDaneWdrozenioweDPWDlg::OnLoadData(CPtxDataExchange&) {
  if (!BoFirstPayoutMonth(instance_.get(), &year_, &month_)) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    year_ = local.tm_year + 1900;
    month_ = local.tm_mon + 1;
  }
  for (UINT id : {kStartYear, kEndYear}) {
    auto* list = dynamic_cast<::ui::CItemListWnd*>(GetDlgItem(id));
    list->ResetContent();
    for (int y = year_ - 5; y <= year_ + 5; ++y) list->SetItemData(list->AddString(std::to_wstring(y)), y);
  }
  for (UINT id : {kStartMonth, kEndMonth}) {
    auto* list = dynamic_cast<::ui::CItemListWnd*>(GetDlgItem(id));
    list->ResetContent();
    for (int m = 1; m <= 12; ++m) list->SetItemData(list->AddString(NazwaMiesiaca(m)), m);
  }
  Select();
}

int CDaneWdrozenioweDPWDlg::Selected(UINT id) const {
  auto* list = dynamic_cast<::ui::CItemListWnd*>(GetDlgItem(id));
  const int at = list ? list->GetCurSel() : -1;
  return at < 0 ? 0 : static_cast<int>(list->GetItemData(at));
}

void CDaneWdrozenioweDPWDlg::Select() {
  const int end = BoMonthBefore(month_);
  const std::pair<UINT, int> wanted[] = {
      {kStartMonth, month_}, {kStartYear, year_ - 1}, {kEndMonth, end}, {kEndYear, year_ - end / 12}};
  for (const auto& [id, data] : wanted) {
    auto* list = dynamic_cast<::ui::CItemListWnd*>(GetDlgItem(id));
    list->SetCurSel(list->FindItemData(static_cast<DWORD_PTR>(data)));
  }
}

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
  month_ = month % 12 + 1;
  year_ = year + month / 12;
  Select();
}

void CDaneWdrozenioweDPWDlg::OnSaveData(CPtxDataExchange& dx) {
  const std::pair<UINT, const wchar_t*> required[] = {{kStartYear, L"Należy wybrac rok początkowy."},
                                                      {kEndYear, L"Należy wybrac rok końcowy."},
                                                      {kStartMonth, L"Należy wybrac miesiąc początkowy."},
                                                      {kEndMonth, L"Należy wybrac miesiąc końcowy."}};
  bool missing = false;
  for (const auto& [id, text] : required) {
    if (Selected(id) != 0) continue;
    dx.AddError(id, text);
    missing = true;
  }
  if (missing) return;
  int storedYear = 0, storedMonth = 0;
  if (BoFirstPayoutMonth(instance_.get(), &storedYear, &storedMonth) && storedYear == year_ &&
      storedMonth == month_)
    return;
  // The month goes in through the company parameters, whose save re-bases
  // the employees' opening data.
  ComPtr<params::CCoParametryPavento> o(new CPtxComObject<params::CCoParametryPavento>());
  IPtxItem* item = o->GetItem();
  HRESULT hr = item->Load(instance_.get(), Variant(int32_t{1}));
  if (SUCCEEDED(hr) && !o->CanChangeFirstPayoutMonth()) {
    dx.AddError(kEndMonth, params::kFirstPayoutMonthLockedText);
    return;
  }
  if (SUCCEEDED(hr)) hr = item->Edit();
  if (SUCCEEDED(hr)) hr = o->UstawMiesiacPierwszejWyplaty(year_, month_);
  if (SUCCEEDED(hr)) hr = item->Save();
  if (FAILED(hr)) {
    dx.AddError(kEndMonth, CGetErrorInfo(hr, item, IID_IPtxItem).Description(), hr);
    item->CancelEdit();
  }
}

void InstallOpeningDialogs() {
  params::CCoDaneWdrozeniowePQV::SetWindow([](IUnknown* instance) -> HRESULT {
    return com::guard([&]() -> HRESULT {
      CDaneWdrozenioweDlg dlg(instance, nullptr);
      dlg.DoModal();
      return S_OK;
    });
  });
}

}  // namespace payroll::ui
